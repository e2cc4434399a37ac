// The rows of the file type view: a record's display text cut into rows of 80 bytes
// without splitting a double-byte character, and a library member's NUL-ended lines.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace typeview {

// The GRID's rows end at 65,535; a view stops there.
constexpr size_t kMaxRows = 65535;

// Appends the rows of one record's text (an empty text gives one blank row) while `rows`
// holds fewer than `limit`; false when the limit cut the text short.
bool AddRecord(const char* text, size_t length, std::vector<std::string>& rows,
               size_t limit = kMaxRows);
// Appends the rows of a member's block of NUL-ended lines: a line past 80 bytes goes on
// over further rows, an empty line gives an empty row. False when the limit was reached.
bool AddMemberLines(const char* block, size_t size, std::vector<std::string>& rows,
                    size_t limit = kMaxRows);

}  // namespace typeview
