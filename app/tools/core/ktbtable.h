// The special-kanji table file (.ktb) as the editor writes and imports it: DOS-side code
// forms, the stored office-code forms, the writer and the text import.
#pragma once
#include <cstdint>
#include <vector>

namespace ktb {

constexpr int kMaxEntries = 2000;
constexpr int kTableBytes = 8009;  // header 5, 2000 slots of 4, trailer 4

struct Entry {
  uint16_t dos;     // Shift-JIS double-byte code, c1 * 256 + c2
  uint16_t office;  // office-computer code (JIS in the editor, stored form in a file)
};

// Office-code form of the trailer.
enum Form : uint8_t { kAsEntered = 0, kNecInternal = 1, kJipse = 2 };
// The DOS input code of the editor: '1' Shift-JIS, '2' JIS, '3' kuten.
enum Input : int { kSjis = '1', kJis = '2', kKuten = '3' };

bool IsSjisDouble(uint32_t v);
// The arithmetic conversions; 0 for a code that is no valid double-byte code.
uint16_t SjisToJis(uint32_t v);
uint16_t JisToSjis(uint32_t v);
// JIS to the kuten digits read as hexadecimal (0x3021 gives 0x1601); a value whose row or
// cell lies below 0x20 stays. Kuten (decimal ku * 100 + ten) to JIS.
uint32_t JisToKuten(uint32_t v);
uint32_t KutenToJis(uint32_t v);
// Between the input codes; 0 or equal codes leave the value as it is.
uint32_t ConvertDosCode(int from, int to, uint32_t value);

// A JIS office code in the stored form, and back.
uint16_t ToStored(uint16_t jis, uint8_t form);
uint16_t ToJis(uint16_t stored, uint8_t form);

// The editor's checks of an entered DOS code. A character cell (its first two bytes as
// c1 * 256 + c2): 0 when nothing was entered (0x2020 or less), 106 when it is no Shift-JIS
// double-byte character, else 0 with *dos set. A code cell in the input code: 106 unless
// it converts to a Shift-JIS double-byte character.
int CheckCharacterCell(const char* cell, uint16_t* dos);
int CheckCodeCell(uint32_t number, int input, uint16_t* dos);

// The working table counts as changed when its slots, brought into the stored form of
// the reference table's trailer, differ from the reference slots.
bool Changed(const Entry* working, const Entry* reference, int n, uint8_t form);

// Rows of the GRID after a load of n entries: row count, frontier column, entry row.
struct Sizing {
  int rows, frontier, entryRow;
};
Sizing SizeFor(int n);

// The entries a write takes: 1 + the index of the last valid DOS code (0 when none).
// *bad is the first slot below that count whose DOS code is invalid, or -1.
int WriteCount(const Entry* slots, int n, int* bad);

// The file's bytes for n entries given with JIS office codes; `written` gets the entries as
// stored, in ascending order of the DOS code.
std::vector<uint8_t> BuildFile(const Entry* entries, int n, uint8_t form,
                               std::vector<Entry>* written);
// Writes the file beside `path` and renames it over, so a failure leaves the old table.
// 0, or -1 when no entry is valid or any create, write, flush, close or rename fails.
int WriteFile(const char* path, const Entry* entries, int n, uint8_t form,
              std::vector<Entry>* written);

// One import line: the DOS code in `input` and the office code (hexadecimal JIS). False for
// a line without two values or whose DOS code is no Shift-JIS double-byte character.
bool ParseLine(const char* line, int len, int input, Entry* out);
// Line source of the import: the next line's length (CR LF removed), 0 at the end, -1 when
// the file cannot be read further.
using LineReader = int (*)(void* ctx, char* buf, int size);
// Reads lines until the end, an empty line or 2000 entries. -1 for a line starting with NUL
// or a failed read (out untouched), else the entry count.
int ImportLines(LineReader next, void* ctx, int input, std::vector<Entry>* out);
// The same over a text file (-1 when it cannot be opened or read to its end).
int ImportText(const char* path, int input, std::vector<Entry>* out);

}  // namespace ktb
