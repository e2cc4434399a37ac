// The multi-layout editor's checks: a layout row's code and the whole table before saving.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mltcheck {

enum Code { kBad = 0, kPlain = 1, kHex = 2 };  // kPlain drawn black, kHex blue
Code CheckCode(const std::string& cell);

struct Row {
  std::string code, file;
};
struct Verdict {
  int message;  // 0, 109, 92 or 111
  int row;      // the row (1-based) whose code cell gets the cursor; 0 for the selector
};
// selector: the selector edit's number; rows: layout rows 1 to 20.
Verdict ValidateTable(int32_t selector, const std::vector<Row>& rows);

}  // namespace mltcheck
