// What the formula translators share: the token, the LANPLAN reader, the conversion to
// postfix, the argument bookkeeping, and postfix back to infix with the parentheses that
// LANPLAN's precedences need.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace formula {

enum : uint8_t { K_END = 0, K_OPERAND = 1, K_PAREN = 2, K_OP = 3, K_FUNC = 4, K_GROUP = 9 };
enum : uint8_t { O_NONE, O_NUMBER, O_INTEGER, O_STRING, O_CELL, O_AREA };

struct Tok {
  uint8_t kind = K_END;
  uint16_t lp = 0;     // LANPLAN code
  uint16_t xl = 0;     // Excel token code, or the BIFF function number
  uint16_t lotus = 0;  // Lotus code
  uint8_t prec = 0;
  bool unary = false;
  uint8_t opnd = O_NONE;
  bool filler = false;
  bool fromXlNumber = false;  // a 0x1F number of an Excel stream
  bool list = false;          // function written with an argument list
  uint8_t args = 0;           // function: the call's argument count
  uint8_t rowArgs = 0;        // Lotus row count (255 any)
  uint8_t min = 0, max = 0;   // argument counts of the target function
  int16_t lpRow = -1, xlRow = -1, wjRow = -1;
  double num = 0;
  std::string str;  // string characters
  const char* name = "";
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
};
using List = std::vector<Tok>;

constexpr int kMaxTokens = 256;

// Bounded output.
struct Out {
  uint8_t* p;
  int cap;
  int n = 0;
  bool ok = true;
  Out(uint8_t* b, int c) : p(b), cap(c) {}
  void Put(uint8_t b) {
    if (n < cap) p[n++] = b;
    else ok = false;
  }
  void Put16(uint16_t v) {
    Put(uint8_t(v));
    Put(uint8_t(v >> 8));
  }
  void Bytes(const void* d, size_t k) {
    for (size_t i = 0; i < k; ++i) Put(static_cast<const uint8_t*>(d)[i]);
  }
  void Text(const char* s) {
    while (*s) Put(uint8_t(*s++));
  }
};

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
double GetDouble(const uint8_t* p);
void PutDouble(uint8_t* p, double v);

// Column letters (1-based column), empty outside 1 to 512.
std::string ColLetters(int col);
// A1-style name of a 1-based cell, empty outside the limits given.
std::string CellName(int col, int row, int maxCol, int maxRow);
std::string Dtoa(double v);

enum class Dir { Excel, Lotus };

// Per-direction behaviour of the LANPLAN reader. Results of the hooks: 0 ok, 1 not
// translatable, -1 failure.
struct LpScanHooks {
  Dir dir;
  int version;           // 0 LANPLAN 3, 1 LANPLAN 5
  int col, row;          // the formula's own cell, 0-based
  int originCol, originRow;
  int layout;            // Excel layout
  int16_t* kind;         // Excel result kind
  const int16_t* map;    // LANPLAN-to-Excel function map
};

// Reads a LANPLAN formula into an infix list. 0, 1 not translatable, -1 failure.
int ScanLp(const uint8_t* f, int n, const LpScanHooks& h, List& out);
// Infix to postfix. adjust: fillers and surplus removal against the Excel counts.
// 0, or 1 not translatable.
int ToPost(const List& in, List& out, bool adjust);

// Argument ends of the rule passes.
struct Arg {
  int start, end;  // inclusive token range
};
// Calls fn(index, args) at each function of the postfix list; fn may replace the tokens from
// args[0].start (or the function itself) through the function: it answers the new list of
// those tokens (0) or 1 (fail). Operator and operand counts are checked. 0 or 1.
using RuleFn = int (*)(List& post, int& fi, std::vector<Arg>& args, void* ctx);
int RulePass(List& post, RuleFn fn, void* ctx);
// Splices: the tokens from `from` through `to` replaced by `with`; fails past 256 tokens.
bool Splice(List& post, int from, int to, const List& with);

// Postfix to infix with the parentheses needed to keep the grouping.
//  lead: put a unary plus in front of a first operand (tok is its template)
//  adjust: drop arguments beyond a function's max and pad to its min with zero numbers
// 0, or -1.
int ToInfix(const List& post, List& in, const Tok* lead, bool adjust);

// Renders LANPLAN formula bytes as text; false when it does not fit in cap - 1 bytes.
bool LpDump(const uint8_t* f, int n, int version, Dir dir, std::string& text, int cap);

// LANPLAN bytes of an infix list, NUL-ended; splitSign writes a negative number as "-" and
// its magnitude. False: not translatable.
bool LpPut(const List& in, int version, Out& o, bool splitSign);

// Text tokens of the infix list.
Tok Group(char c);   // "(" or ","
Tok Close();         // ")"

}  // namespace formula
