// The multi-layout editor's checks.
#include "app/tools/core/mltcheck.h"

#include "app/tools/core/fldcheck.h"

namespace mltcheck {
namespace {
bool Hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
}  // namespace

// The trimmed text's first two characters alone decide: "A" is plain, "F1" is hex, and "G1" is bad
// because G is no hex digit.
Code CheckCode(const std::string& cell) {
  std::string t = fldcheck::Trimmed(cell);
  if (t.empty() || t[0] == ' ') return kBad;
  if (t.size() == 1 || t[1] == ' ') return kPlain;
  return Hex(t[0]) && Hex(t[1]) ? kHex : kBad;
}

// Finds the last filled row, then checks codes upwards from it, so a gap counts as bad: rows 1 and
// 3 filled, row 2 empty, gives {111, 2}.
Verdict ValidateTable(int32_t selector, const std::vector<Row>& rows) {
  if (selector < 1 || selector > 8192) return {109, 0};
  int last = 0;
  for (int r = int(rows.size() < 20 ? rows.size() : 20); r >= 1; --r) {
    const Row& row = rows[size_t(r - 1)];
    if (!fldcheck::Trimmed(row.code).empty() || !fldcheck::Trimmed(row.file).empty()) {
      last = r;
      break;
    }
  }
  if (last == 0) return {92, 1};
  for (int r = last; r >= 1; --r)
    if (CheckCode(rows[size_t(r - 1)].code) == kBad) return {111, r};
  return {0, 0};
}

}  // namespace mltcheck
