// LANPLAN formulas to Excel token streams and back, and their dumps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/formats/biff/olestr.h"
#include "engine/sheet/formula/core.h"
#include "engine/sheet/formula/formula.h"
#include "engine/sheet/formula/tables.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/fields/dblfmt.h"

namespace formula {
namespace {

// Translates cell formulas between LANPLAN bytes and Excel token streams, and falls back to a
// readable text where no translation exists. Both ways run through token lists: the input is
// scanned, brought into postfix order, rewritten call by call by XlRule or LpRule, and written by
// XlPut or LpPut. siki_init must come before a translation, with the function map of the wanted
// direction; the BIFF version of SetMode95 is kept apart from it. The two translators return 0 for
// translated bytes, 1 for a dump in the same buffer and -1 for failure.
constexpr int kTextArea = 768;  // the dump text, without its NUL
// Longest LANPLAN formula in bytes that lpstoxls accepts; 769 bytes give -1 without a dump.
constexpr int kFormulaMax = 768;

struct State {
  bool ready = false;
  // Zero-based. With originCol 2, column 5 becomes column 3, while column 1 would turn negative
  // and makes the formula a dump.
  int originCol = 0, originRow = 0;
  int16_t mode = 0;
  // Borrowed, not copied, so the table must outlive its use. Its first word, 59 or 233, tells
  // which direction it serves.
  const int16_t* map = nullptr;
};
State g;
// Nonzero reads Excel tokens as BIFF5, zero as BIFF8. It stands outside State, so siki_init and
// siki_term leave it alone.
int32_t g_mode95 = 0;

// ---- LANPLAN dump -------------------------------------------------------------------------

bool Add(std::string& s, const std::string& piece, int cap) {
  s += piece;
  return int(s.size()) <= cap;
}

}  // namespace

// Walks the bytes once and appends one piece of text per item. A zero byte or an item cut off by n
// ends the walk, and the text so far still counts as success: "+" and a number code with one byte
// behind it dump as "+". Once the walk has begun, false means that the text passed cap. dir picks
// the table that function names come from.
bool LpDump(const uint8_t* f, int n, int version, Dir dir, std::string& text, int cap) {
  text.clear();
  if (cap > kTextArea) cap = kTextArea;
  if (!f || n < 2) return Add(text, "??", cap);
  int p = 0;
  char b[64];
  while (p < n) {
    uint8_t c = f[p];
    // This test must stay ahead of the strchr below, which would find a zero byte as the end of
    // its own list.
    if (c == 0) break;
    if (c == 0x20) {
      ++p;
      continue;
    }
    std::string piece;
    if (c == 0x1F) {
      // A nonzero version has two more bytes between the code and the number, so the item takes 11
      // bytes instead of 9.
      int at = p + 1 + (version ? 2 : 0);
      if (at + 8 > n) break;
      double v;
      dbltoms(f + at, &v);
      piece = Dtoa(v);
      p = at + 8;
    } else if (c == 0x22) {
      int len, at;
      if (version) {
        if (p + 3 > n) break;
        // The length field is two bytes wide here, of which the Lotus direction reads the low one;
        // the text begins at p + 3 in both.
        len = dir == Dir::Lotus ? f[p + 1] : Get16(f + p + 1);
        at = p + 3;
      } else {
        if (p + 2 > n) break;
        len = f[p + 1];
        at = p + 2;
      }
      if (at + len > n) break;
      std::string sj(size_t(len), '\0');
      if (len) inttosj(&sj[0], f + at, int16_t(len), 0);
      piece = "\"" + sj + "\"";
      p = at + len;
    } else if (std::strchr("#&()*+,-/:<=>^", c)) {
      piece = char(c);
      ++p;
    } else if (c == '@') {
      if (p + 1 >= n) break;
      uint8_t code = f[p + 1];
      const char* name = nullptr;
      if (dir == Dir::Excel) {
        int r = FindLpByCode(code);
        if (r >= 0) name = kLpFunc[r].name;
      } else {
        int r = FindWjFuncByLp(code);
        if (r >= 0) name = kWj[r].lpName;
      }
      if (name && *name) {
        piece = name;
      } else {
        std::snprintf(b, sizeof b, "[%02X]", code);
        piece = b;
      }
      p += 2;
    } else if (c == 0xA4 || c == 0xA5) {
      piece = c == 0xA4 ? "AND" : "OR";
      ++p;
    } else if (c == 0xB1 || c == 0xB9 || c == 0xB2 || c == 0xBA || c == 0xD0 || c == 0xD8 ||
               c == 0xB3 || c == 0xBB || c == 0xD1 || c == 0xD9) {
      // Five of the ten reference codes carry two-byte coordinates, so a full cell reference takes
      // 5 bytes with B9 and 3 with B1.
      const int w = (c == 0xB9 || c == 0xBA || c == 0xBB || c == 0xD8 || c == 0xD9) ? 2 : 1;
      auto get = [&](int at) { return w == 2 ? int(Get16(f + at)) : int(f[at]); };
      if (c == 0xB1 || c == 0xB9) {
        if (p + 1 + 2 * w > n) break;
        // Stored coordinates are one-based. CellName gives an empty text outside its limits, so
        // row 0 or row 8193 adds nothing to the dump, but its bytes are still passed over.
        piece = CellName(get(p + 1), get(p + 1 + w), 512, 8192);
        p += 1 + 2 * w;
      } else {
        if (p + 1 + w > n) break;
        int v = get(p + 1);
        bool own = c == 0xD0 || c == 0xD8 || c == 0xD1 || c == 0xD9;
        bool isCol = c == 0xB2 || c == 0xBA || c == 0xD0 || c == 0xD8;
        if (isCol) {
          std::string l = ColLetters(v);
          if (!l.empty()) piece = (own ? "##" : "#") + l;
        } else {
          std::snprintf(b, sizeof b, own ? "##%d" : "#%d", v);
          piece = b;
        }
        p += 1 + w;
      }
    } else if (c == 0xC0) {
      if (p + 1 >= n) break;
      std::snprintf(b, sizeof b, "NAME%d", f[p + 1]);
      piece = b;
      p += 2;
    } else {
      std::snprintf(b, sizeof b, "[??%02X]", c);
      piece = b;
      ++p;
    }
    if (!Add(text, piece, cap)) return false;
  }
  return true;
}

namespace {

// outLen comes in as the room including the NUL and goes out as the length without it: 11
// characters need 12, and with less nothing is written.
bool CopyText(const std::string& s, char* out, int16_t* outLen) {
  if (!out || !outLen || int(s.size()) + 1 > *outLen) return false;
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  *outLen = int16_t(s.size());
  return true;
}

// ---- LANPLAN to Excel ---------------------------------------------------------------------

Tok XlFuncTok(int row, int args) {
  Tok t;
  t.kind = K_FUNC;
  t.xl = kXlFunc[row].number;
  t.xlRow = int16_t(row);
  t.min = kXlFunc[row].min;
  t.max = kXlFunc[row].max;
  t.name = kXlFunc[row].name;
  t.args = uint8_t(args);
  t.list = args > 0;
  return t;
}
// XlPut picks the final form from num, not from O_INTEGER, so 65535 made here still goes out as an
// eight-byte number.
Tok XlInt(double v) {
  Tok t;
  t.kind = K_OPERAND;
  t.opnd = O_INTEGER;
  t.lp = 0x1F;
  t.xl = 0x1E;
  t.num = v;
  return t;
}
Tok UnaryMinus() {
  Tok t;
  t.kind = K_OP;
  t.unary = true;
  t.prec = 7;
  t.lp = '-';
  t.xl = 0x13;
  t.lotus = 0x08;
  t.name = "-";
  return t;
}
Tok UnaryPlus() {
  Tok t = UnaryMinus();
  t.lp = '+';
  t.xl = 0x12;
  t.lotus = 0x17;
  t.name = "+";
  return t;
}

bool IsNumberOperand(const Tok& t) {
  return t.kind == K_OPERAND && (t.opnd == O_NUMBER || t.opnd == O_INTEGER);
}

// Negates one argument (lanplan: the LANPLAN side's extra cases).
List Negate(List a, bool lanplan) {
  // a is in postfix order and must hold at least one token, or back() has nothing to read. A
  // single token or a closed group can take a minus directly behind it.
  if (a.size() == 1 || (!a.empty() && a.back().kind == K_PAREN)) {
    if (a.size() == 1 && IsNumberOperand(a[0])) {
      // Zero and a filled-in default stay as they are: @07 ( A1 ) ends in i:0 without a minus
      // token.
      if (a[0].filler || a[0].num == 0) return a;
      // A number from Excel's eight-byte token changes its own sign: 2.5 becomes -2.5, which LpPut
      // can write as a minus and 2.5. An integer token gets a separate unary minus.
      if (lanplan && a[0].fromXlNumber) {
        a[0].num = -a[0].num;
        return a;
      }
    }
    a.push_back(UnaryMinus());
    return a;
  }
  Tok& last = a.back();
  if (last.kind == K_OP && last.unary && last.lp == '+') {
    last = UnaryMinus();
  } else if (last.kind == K_OP && last.unary && last.lp == '-') {
    // Two minuses cancel, and the parenthesis between them goes too: B1 C1 + () u- becomes B1 C1 +
    // again.
    a.pop_back();
    if (!a.empty() && a.back().kind == K_PAREN) a.pop_back();
  } else {
    // Without the parenthesis token, negating B1 + C1 would read as -B1+C1 in the written formula.
    a.push_back(Close());
    a.push_back(UnaryMinus());
  }
  return a;
}

// One call during a rule pass: the postfix list, the index of the call and the ranges of its
// arguments, last token included. The ranges describe the list before Replace, so arguments must
// be copied with A beforehand.
struct Args {
  List& post;
  int& fi;
  std::vector<Arg>& args;
  List A(size_t k) const {
    return List(post.begin() + args[k].start, post.begin() + args[k].end + 1);
  }
  bool SingleFiller(size_t k) const {
    return args[k].start == args[k].end && post[size_t(args[k].start)].filler;
  }
  // Replaces the call by the arguments given and the tail tokens.
  bool Replace(const std::vector<List>& as, const List& tail) {
    List r;
    for (const List& a : as) r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), tail.begin(), tail.end());
    int from = args.empty() ? fi : args[0].start;
    if (!Splice(post, from, fi, r)) return false;
    // The caller's index moves to the last token put in, which is the call itself when the tail is
    // {f}.
    fi = from + int(r.size()) - 1;
    return true;
  }
};

// Rearranges the arguments where the two programs order or sign them differently, chosen by Excel
// function number. Returning 1 gives up the translation for a dump; a call with another argument
// count passes unchanged.
int XlRule(List& post, int& fi, std::vector<Arg>& args, void*) {
  Tok f = post[size_t(fi)];
  Args a{post, fi, args};
  const size_t n = args.size();
  switch (f.xl) {
    // The digit count has the opposite sign in Excel: @08 ( A1 , n:2 ) becomes A1, 2, unary minus,
    // function 27.
    case 27: case 212: case 213:
      if (n == 2 && !a.Replace({a.A(0), Negate(a.A(1), false)}, {f})) return 1;
      break;
    case 29:
      // The second and third arguments trade places. If the third was left out, the second serves
      // twice: @0D ( A1:B2 , n:2 ) gives 2 and 2.
      if (n == 3) {
        bool ok = a.SingleFiller(2) ? a.Replace({a.A(0), a.A(1), a.A(1)}, {f})
                                    : a.Replace({a.A(0), a.A(2), a.A(1)}, {f});
        if (!ok) return 1;
      }
      break;
    case 31:
      if (n == 3 && a.SingleFiller(2)) post[size_t(args[2].start)].num = 240;
      break;
    case 56: case 57: case 59:
      // The first argument moves to the end with its sign changed, so A1, B1, C1 become B1, C1,
      // -A1.
      if (n == 3 && !a.Replace({a.A(1), a.A(2), Negate(a.A(0), false)}, {f})) return 1;
      break;
    case 62:
      if (n == 2 && !a.Replace({a.A(1), a.A(0)}, {f})) return 1;
      break;
    case 65:
      // One token replaces one, so fi stays valid: @11 without a list becomes function 74.
      if (!f.list) post[size_t(fi)] = XlFuncTok(kXlRowNow, 0);
      break;
    case 67: case 68: case 69:
      if (n == 1 && a.SingleFiller(0) && !a.Replace({{XlFuncTok(kXlRowNow, 0)}}, {f})) return 1;
      break;
    case 70:
      if (n == 1) {
        // x ends up as DATEVALUE of the argument. The added 2 makes it a call with two arguments,
        // and XlPut writes f.args as its count.
        List x = a.A(0);
        x.push_back(XlFuncTok(kXlRowDatevalue, 1));
        f.args = 2;
        if (!a.Replace({x, {XlInt(2)}}, {f})) return 1;
      }
      break;
    case 102:
      if (n == 3 && a.SingleFiller(2)) post[size_t(args[2].start)].num = 1;
      break;
    default: break;
  }
  return 0;
}

// Excel ranks "&" above the comparisons, LANPLAN below them: a comparison under "&" gets the
// parenthesis token, so that the formula's text in Excel groups as its tokens do.
bool ParenComparisonsUnderConcat(List& post) {
  // A finished operand of the postfix walk: end is the index of its last token, cmp says that this
  // token is a comparison.
  struct Sub {
    int end;
    bool cmp;
  };
  std::vector<Sub> st;
  std::vector<int> after;  // token indexes to put a parenthesis behind
  for (int i = 0; i < int(post.size()); ++i) {
    const Tok& t = post[size_t(i)];
    size_t need = t.kind == K_OPERAND ? 0 : t.kind == K_PAREN ? 1 : t.kind == K_OP ? (t.unary ? 1 : 2)
                                                              : t.kind == K_FUNC ? t.args : 0;
    if (st.size() < need) return false;
    // Looks at the two direct operands of "&". One already closed by a parenthesis token was
    // pushed with cmp false, so it is not wrapped twice. A1 & B1 = C1 is A1 B1 C1 = &, and gets
    // its token behind index 3.
    if (t.kind == K_OP && t.xl == 0x08)
      for (size_t k = st.size() - 2; k < st.size(); ++k)
        if (st[k].cmp) after.push_back(st[k].end);
    st.resize(st.size() - need);
    bool cmp = t.kind == K_OP && !t.unary && t.xl >= 0x09 && t.xl <= 0x0E;
    st.push_back(Sub{i, cmp});
  }
  if (after.empty()) return true;
  if (post.size() + after.size() > size_t(kMaxTokens)) return false;
  // The merge below needs rising positions. A right operand with its own "&" is finished first and
  // records its later positions before those of the left operand.
  std::sort(after.begin(), after.end());
  List out;
  size_t a = 0;
  for (int i = 0; i < int(post.size()); ++i) {
    out.push_back(post[size_t(i)]);
    while (a < after.size() && after[a] == i) {
      out.push_back(Close());
      ++a;
    }
  }
  post.swap(out);
  return true;
}

// The token stream after its count word; false: not translatable.
bool XlPut(const List& post, int layout, Out& o) {
  const bool biff8 = layout == 7;
  o.Put16(0);
  for (const Tok& t : post) {
    // Thirty numbers of nine bytes and 29 operators would make 299 bytes; such a formula stops
    // here and is dumped.
    if (o.n - 2 > 255) return false;
    auto fnum = [&](uint16_t v) {
      if (layout == 3) o.Put(uint8_t(v));
      else o.Put16(v);
    };
    switch (t.kind) {
      case K_FUNC: {
        const XlFunc& x = kXlFunc[t.xlRow];
        if (x.min == x.max) {
          o.Put(0x41);
        } else {
          o.Put(0x42);
          o.Put(t.args);
        }
        fnum(x.number);
        break;
      }
      case K_OP:
        // AND and OR are functions in Excel, where codes 0F and 10 mean intersection and union.
        // The postfix operands already stand where a two-argument call needs them.
        if (t.xl == 0x0F || t.xl == 0x10) {
          o.Put(0x42);
          o.Put(2);
          fnum(t.xl == 0x0F ? 36 : 37);
        } else {
          o.Put(uint8_t(t.xl));
        }
        break;
      case K_PAREN: o.Put(0x15); break;
      case K_OPERAND:
        switch (t.opnd) {
          case O_NUMBER: case O_INTEGER:
            // Whole numbers from 0 to 32767 take the three-byte token; 32768, 2.5 and negative
            // values take nine bytes.
            if (t.filler || (t.num >= 0 && t.num <= 32767 && t.num == std::floor(t.num))) {
              o.Put(0x1E);
              o.Put16(uint16_t(t.num));
            } else {
              uint8_t d[8];
              PutDouble(d, t.num);
              o.Put(0x1F);
              o.Bytes(d, 8);
            }
            break;
          case O_STRING: {
            std::string sj(t.str.size(), '\0');
            if (!sj.empty())
              inttosj(&sj[0], reinterpret_cast<const uint8_t*>(t.str.data()), int16_t(sj.size()), 0);
            o.Put(0x17);
            bool high = false;
            for (char ch : sj) high = high || (uint8_t(ch) & 0x80);
            // BIFF8 stores characters, not Shift-JIS bytes: one byte above 7F turns the whole
            // string into 16-bit units, and the length counts those units. Two kanji, four bytes,
            // give length 2.
            if (biff8 && high) {
              std::vector<char16_t> w(sj.size() + 1);
              int units = OleStr::AnsiToWide(w.data(), sj.data(), int(sj.size()));
              o.Put(uint8_t(units));
              o.Put(1);
              for (int i = 0; i < units; ++i) o.Put16(uint16_t(w[size_t(i)]));
            } else {
              o.Put(uint8_t(sj.size()));
              if (biff8) o.Put(0);
              o.Bytes(sj.data(), sj.size());
            }
            break;
          }
          case O_CELL:
            o.Put(0x44);
            // The top two bits mark row and column as relative. BIFF8 keeps them in the column
            // word, the other layouts in the row word.
            if (biff8) {
              o.Put16(uint16_t(t.r1));
              o.Put16(uint16_t(t.c1 | 0xC000));
            } else {
              o.Put16(uint16_t(t.r1 | 0xC000));
              o.Put(uint8_t(t.c1));
            }
            break;
          case O_AREA: {
            int c1 = std::min(t.c1, t.c2), c2 = std::max(t.c1, t.c2);
            int r1 = std::min(t.r1, t.r2), r2 = std::max(t.r1, t.r2);
            o.Put(0x25);
            if (biff8) {
              o.Put16(uint16_t(r1));
              o.Put16(uint16_t(r2));
              o.Put16(uint16_t(c1 | 0xC000));
              o.Put16(uint16_t(c2 | 0xC000));
            } else {
              o.Put16(uint16_t(r1 | 0xC000));
              o.Put16(uint16_t(r2 | 0xC000));
              o.Put(uint8_t(c1));
              o.Put(uint8_t(c2));
            }
            break;
          }
          default: return false;
        }
        break;
      default: return false;
    }
  }
  if (!o.ok) return false;
  o.p[0] = uint8_t(o.n - 2);
  o.p[1] = uint8_t((o.n - 2) >> 8);
  return true;
}

// ---- Excel to LANPLAN ---------------------------------------------------------------------

// Reads a token stream into the postfix list: the count of tokens, -1 unreadable, -2 no
// LANPLAN form.
int XlScan(const uint8_t* tk, int n, int col, int row, bool dump, List& post) {
  post.clear();
  const bool biff5 = g_mode95 != 0;
  int p = 0;
  auto cell = [&](int& c, int& r) {
    if (dump) return c < 65536 && r < 65536;
    c -= g.originCol;
    r -= g.originRow;
    return c >= 0 && r >= 0 && c < 256 && r < 8192;
  };
  // A relative coordinate of a shared formula, by the reference's flags.
  auto relCol = [&](int v, bool rel) {
    if (!rel) return v;
    // Adding 255 acts as a step back of one: from column 1 it gives 256, which wraps to column 0.
    int c = (col + v) & 0xFFFF;
    if (c > 255) c -= 256;
    return c;
  };
  auto relRow = [&](int v, bool rel) {
    if (!rel) return v;
    int r = (row + v) & 0xFFFF;
    // BIFF5 rows are 14 bits wide and wrap there; BIFF8 rows are 16 bits.
    if (biff5 && r > 16383) r -= 16384;
    return r;
  };
  while (p < n && int(post.size()) < kMaxTokens) {
    const uint8_t code = tk[p];
    // Operand tokens come in three classes that differ in the upper bits. Folding turns 24, 44 and
    // 64 all into 24, so one case serves the three; codes below 20 stay as they are.
    const uint8_t base = code >= 0x20 ? uint8_t((code & 0x1F) | 0x20) : code;
    Tok t;
    t.kind = K_OPERAND;
    t.xl = base;
    auto need = [&](int k) { return p + k <= n; };
    switch (base) {
      case 0x19: {
        if (!need(4)) return -1;
        uint8_t opt = tk[p + 1];
        p += 4;
        // These options do not change the formula's value and are passed over. Option 10 is
        // Excel's short form of a one-argument SUM and becomes an ordinary call below.
        if (opt == 0x01 || opt == 0x02 || opt == 0x08 || opt == 0x40) continue;
        if (opt != 0x10) return -1;
        t.kind = K_FUNC;
        t.xl = 4;
        t.args = 1;
        t.xlRow = int16_t(kXlRowSum);
        break;
      }
      case 0x21: case 0x22: {
        int k = base == 0x21 ? 3 : 4;
        if (!need(k)) return -1;
        uint16_t num = base == 0x21 ? Get16(tk + p + 1) : uint16_t(Get16(tk + p + 2) & 0x7FFF);
        int r = FindXlByNumber(num);
        if (r < 0) return -1;
        t.kind = K_FUNC;
        t.xl = num;
        t.xlRow = int16_t(r);
        t.args = base == 0x21 ? kXlFunc[r].min : uint8_t(tk[p + 1] & 0x7F);
        p += k;
        break;
      }
      case 0x14: {
        ++p;
        if (int(post.size()) + 2 > kMaxTokens) return -2;
        // Percent is written as a division: A1% becomes A1, 100, "/". One token turns into two,
        // hence the check for room above.
        Tok h = XlInt(100);
        post.push_back(h);
        t.kind = K_OP;
        t.lp = '/';
        t.xl = 0x06;
        t.prec = 5;
        t.name = "/";
        break;
      }
      case 0x16:
        ++p;
        t = XlInt(0);
        break;
      case 0x17: {
        if (!need(2)) return -1;
        int len = tk[p + 1];
        t.opnd = O_STRING;
        t.lp = 0x22;
        if (biff5) {
          if (!need(2 + len)) return -1;
          t.str.assign(reinterpret_cast<const char*>(tk + p + 2), size_t(len));
          p += 2 + len;
        } else {
          if (!need(3)) return -1;
          uint8_t opt = tk[p + 2];
          int bytes = opt ? 2 * len : len;
          if (!need(3 + bytes)) return -1;
          if (opt) {
            std::vector<char16_t> w(size_t(len) + 1);
            for (int i = 0; i < len; ++i) w[size_t(i)] = char16_t(Get16(tk + p + 3 + 2 * i));
            std::vector<char> sj(size_t(2 * len) + 1);
            int got = OleStr::WideToAnsi(sj.data(), w.data(), len);
            t.str.assign(sj.data(), size_t(got));
          } else {
            t.str.assign(reinterpret_cast<const char*>(tk + p + 3), size_t(len));
          }
          p += 3 + bytes;
        }
        break;
      }
      case 0x1E:
        if (!need(3)) return -1;
        t = XlInt(Get16(tk + p + 1));
        p += 3;
        break;
      case 0x1F:
        if (!need(9)) return -1;
        t.opnd = O_NUMBER;
        t.lp = 0x1F;
        t.fromXlNumber = true;
        t.num = GetDouble(tk + p + 1);
        p += 9;
        break;
      case 0x24: case 0x2C: case 0x25: case 0x2D: {
        const bool area = base == 0x25 || base == 0x2D;
        const bool rel = base == 0x2C || base == 0x2D;
        const int k = area ? (biff5 ? 7 : 9) : (biff5 ? 4 : 5);
        if (!need(k)) return -1;
        const uint8_t* d = tk + p + 1;
        int rw[2], cl[2];
        bool rRel[2], cRel[2];
        const int corners = area ? 2 : 1;
        // The row words of both corners come first, then the columns. BIFF5 has 14 bits of row
        // with the relative flags above them and one-byte columns.
        for (int i = 0; i < corners; ++i) {
          uint16_t w = Get16(d + 2 * i);
          if (biff5) {
            rw[i] = w & 0x3FFF;
            rRel[i] = (w & 0x8000) != 0;
            cRel[i] = (w & 0x4000) != 0;
            cl[i] = d[2 * corners + i];
          } else {
            uint16_t cw = Get16(d + 2 * corners + 2 * i);
            rw[i] = w;
            rRel[i] = (cw & 0x8000) != 0;
            cRel[i] = (cw & 0x4000) != 0;
            cl[i] = cw & 0xFF;
          }
          // Tokens 2C and 2D hold offsets from the formula's own cell where the flags say
          // relative; in 24 and 25 the numbers are positions whatever the flags.
          if (rel) {
            rw[i] = relRow(biff5 ? (rw[i] & 0x3FFF) : rw[i], rRel[i]);
            cl[i] = relCol(cl[i], cRel[i]);
          }
          if (!cell(cl[i], rw[i])) {
            if (!dump) return -2;
            return -2;
          }
        }
        t.lp = 0xB1;
        t.opnd = area ? O_AREA : O_CELL;
        t.c1 = cl[0];
        t.r1 = rw[0];
        if (area) {
          t.c2 = cl[1];
          t.r2 = rw[1];
        }
        p += k;
        break;
      }
      default: {
        int r = -1;
        for (int i = 14; i <= 30; ++i)
          if (kOps[i].xl == code) {
            r = i;
            break;
          }
        if (r < 0) return -1;
        // Intersection and union have no LANPLAN operator.
        if ((code == 0x0F || code == 0x10) && !dump) return -2;
        t.kind = kOps[r].kind;
        t.prec = kOps[r].prec;
        t.lp = kOps[r].lp;
        t.name = kOps[r].name2;
        t.unary = code == 0x12 || code == 0x13;
        if (t.kind == K_PAREN) t = Close();
        ++p;
        break;
      }
    }
    if (t.kind == K_FUNC) {
      const XlFunc& x = kXlFunc[t.xlRow];
      if (dump) {
        t.name = x.name;
        t.min = x.min;
        t.max = x.max;
      } else {
        if (!g.map || g.map[0] != 233) return -2;
        // Entries are the target row plus 1. The entry -2 makes the whole stream unreadable, while
        // -1 means no counterpart and lets the caller fall back to the dump.
        int16_t e = g.map[1 + t.xlRow];
        if (e == -2) return -1;
        if (e < 0 || e - 1 >= kLpCount) return -2;
        const LpFunc& l = kLpFunc[e - 1];
        t.lp = l.code;
        t.lpRow = int16_t(e - 1);
        t.min = l.min;
        t.max = l.max;
        t.name = l.name;
      }
    }
    post.push_back(t);
  }
  return int(post.size());
}

// Undoes the rearrangements of XlRule, chosen by LANPLAN code. Arguments are copied up front, as
// Replace overwrites the tokens they come from.
int LpRule(List& post, int& fi, std::vector<Arg>& args, void*) {
  Tok f = post[size_t(fi)];
  Args a{post, fi, args};
  const size_t n = args.size();
  std::vector<List> all;
  for (size_t k = 0; k < n; ++k) all.push_back(a.A(k));
  switch (f.lp) {
    case 0x07: case 0x08: case 0x09:
      if (n >= 2) {
        all[1] = Negate(all[1], true);
        if (!a.Replace(all, {f})) return 1;
      }
      break;
    case 0x0D:
      if (n >= 3) {
        std::swap(all[1], all[2]);
        if (!a.Replace(all, {f})) return 1;
      }
      break;
    case 0x14: case 0x15: case 0x16: case 0x23: {
      if (n < 1) break;
      const List& x = all[0];
      // An @11 call or a single text already is a date. Anything else is taken as an Excel day
      // number and becomes @13 ( "1900/01/01" , number - 2 ), a date plus a count of days.
      bool date = x.back().kind == K_FUNC && x.back().lp == 0x11;
      bool str = x.size() == 1 && x[0].kind == K_OPERAND && x[0].opnd == O_STRING;
      if (date || str) break;
      Tok s;
      s.kind = K_OPERAND;
      s.opnd = O_STRING;
      s.lp = 0x22;
      s.xl = 0x17;
      s.str = "1900/01/01";
      Tok minus;
      minus.kind = K_OP;
      minus.lp = '-';
      minus.xl = 0x04;
      minus.prec = 4;
      minus.name = "-";
      Tok d;
      d.kind = K_FUNC;
      d.lp = 0x13;
      d.lpRow = kLpRowDcnt;
      d.min = d.max = 2;
      d.args = 2;
      d.list = true;
      d.name = kLpFunc[kLpRowDcnt].name;
      List nx{s};
      nx.insert(nx.end(), x.begin(), x.end());
      // Excel numbers 1900/01/01 as day 1 and counts a 29 February 1900. Day 61, 1 March, lies 59
      // days after 1900/01/01, hence minus 2.
      nx.push_back(XlInt(2));
      nx.push_back(minus);
      nx.push_back(d);
      all[0] = nx;
      if (!a.Replace(all, {f})) return 1;
      break;
    }
    case 0x1B:
      if (n == 1) {
        f.args = 2;
        if (!a.Replace({{XlInt(0)}, all[0]}, {f})) return 1;
      } else if (n >= 2) {
        std::swap(all[0], all[1]);
        if (!a.Replace(all, {f})) return 1;
      }
      break;
    case 0x1E: case 0x1F: case 0x20:
      if (n >= 3) {
        List A0 = all[0], A1 = all[1], C = Negate(all[2], true);
        // The third argument moves to the front with its sign changed: A1, B1, C1 become - C1, A1,
        // B1.
        all[0] = C;
        all[1] = A0;
        all[2] = A1;
        if (!a.Replace(all, {f})) return 1;
      }
      break;
    default: break;
  }
  return 0;
}

}  // namespace

// LANPLAN bytes of an infix list, NUL-ended; false: not translatable.
bool LpPut(const List& in, int version, Out& o, bool splitSign) {
  auto number = [&](double v) {
    uint8_t m[8];
    dbltolp(&v, m);
    o.Put(0x1F);
    if (version) o.Put16(0);
    o.Bytes(m, 8);
  };
  auto corner = [&](int c, int r) {
    if (c < 0 || r < 0) return false;
    if (version) {
      if (c + 1 > 0xFFFF || r + 1 > 0xFFFF) return false;
      o.Put(0xB9);
      o.Put16(uint16_t(c + 1));
      o.Put16(uint16_t(r + 1));
    } else {
      // LANPLAN 3 keeps column and row in one byte each.
      if (c + 1 > 255 || r + 1 > 255) return false;
      o.Put(0xB1);
      o.Put(uint8_t(c + 1));
      o.Put(uint8_t(r + 1));
    }
    return true;
  };
  for (const Tok& t : in) {
    switch (t.kind) {
      case K_OPERAND:
        switch (t.opnd) {
          case O_STRING: {
            if (t.str.size() > 255) return false;
            std::vector<uint8_t> ic(t.str.size() + 1);
            if (!t.str.empty()) sjtoint(ic.data(), t.str.data(), int16_t(t.str.size()), 0);
            o.Put(0x22);
            o.Put(uint8_t(t.str.size()));
            if (version) o.Put(0);
            o.Bytes(ic.data(), t.str.size());
            break;
          }
          case O_NUMBER: case O_INTEGER:
            // With splitSign, -2.5 is written as a minus and 2.5; without it the sign stays inside
            // the stored number.
            if (splitSign && t.num < 0) {
              o.Put('-');
              number(-t.num);
            } else {
              number(t.num);
            }
            break;
          case O_CELL:
            if (!corner(t.c1, t.r1)) return false;
            break;
          case O_AREA:
            if (!corner(t.c1, t.r1)) return false;
            o.Put(':');
            if (!corner(t.c2, t.r2)) return false;
            break;
          default: return false;
        }
        break;
      case K_OP:
        // An operator without a code of its own goes out as the two characters of its name, such
        // as < and =.
        if (t.lp == 0) {
          if (std::strlen(t.name) != 2) return false;
          o.Text(t.name);
        } else {
          o.Put(uint8_t(t.lp));
        }
        break;
      case K_FUNC:
        if (t.lp == 0) return false;
        o.Put('@');
        o.Put(uint8_t(t.lp));
        break;
      case K_GROUP: o.Put(uint8_t(t.lp)); break;
      case K_PAREN: o.Put(')'); break;
      default: return false;
    }
  }
  o.Put(0);
  return o.ok;
}

int32_t Mode95() { return g_mode95; }
const int16_t* LpToXlMap() { return kLpToXl; }
const int16_t* XlToLpMap() { return kXlToLp; }

}  // namespace formula

using namespace formula;

extern "C" {

void SetMode95(int32_t flag) { g_mode95 = flag; }

int16_t siki_init(int16_t originCol, int16_t originRow, const int16_t* map) {
  siki_term();
  g.ready = true;
  g.originCol = originCol;
  g.originRow = originRow;
  g.map = map;
  g.mode = 0;
  return 0;
}

int16_t siki_init2(int16_t mode) {
  g.mode = mode;
  return 0;
}

int16_t siki_term(void) {
  g = State{};
  return 0;
}

int16_t lpsikdmp(const uint8_t* formula, int16_t length, int16_t version, char* out,
                 int16_t* outLen) {
  try {
    if (!outLen || !out) return -1;
    std::string s;
    if (!LpDump(formula, length, version, Dir::Excel, s, *outLen - 1)) return -1;
    if (!CopyText(s, out, outLen)) return -1;
    return length < 2 ? -1 : 0;
  } catch (...) {
    return -1;
  }
}

int16_t lpstoxls(int16_t col, int16_t row, int16_t version, const uint8_t* formula, int16_t length,
                 int16_t layout, uint8_t* out, int16_t* outLen, int16_t* kind) {
  try {
    if (!g.ready || !g.map || !formula || !out || !outLen || length < 0 || length > kFormulaMax)
      return -1;
    int16_t k0 = 0;
    if (!kind) kind = &k0;
    *kind = 0;
    LpScanHooks h{Dir::Excel, version, col, row, g.originCol, g.originRow, layout, kind, g.map};
    List in, post;
    int r = ScanLp(formula, length, h, in);
    if (r < 0) return -1;
    // From here on a nonzero r skips the remaining steps and ends in the dump; only a negative
    // scan result fails at once.
    if (r == 0) r = ToPost(in, post, true);
    if (r == 0) r = RulePass(post, XlRule, nullptr);
    if (r == 0 && !ParenComparisonsUnderConcat(post)) r = 1;
    if (r == 0) {
      Out o(out, *outLen);
      if (XlPut(post, layout, o)) {
        *outLen = int16_t(o.n);
        return 0;
      }
    }
    // outLen still holds the caller's room, as it changes only on success. The dump overwrites
    // whatever XlPut left in out.
    int16_t cap = *outLen;
    if (lpsikdmp(formula, length, version, reinterpret_cast<char*>(out), &cap) != 0) return -1;
    *outLen = cap;
    return 1;
  } catch (...) {
    return -1;
  }
}

int16_t xlsikdmp(int16_t col, int16_t row, const uint8_t* tokens, int16_t length, char* out,
                 int16_t* outLen) {
  try {
    if (!tokens || length < 0 || !out || !outLen) return -1;
    List post, in;
    int r = XlScan(tokens, length, uint16_t(col), uint16_t(row), true, post);
    if (r < 0) return -1;
    if (r == 0) return -2;
    if (ToInfix(post, in, nullptr, false) != 0) return -2;
    Tok plus = UnaryPlus();
    if (!in.empty() && in[0].kind == K_OPERAND) in.insert(in.begin(), plus);
    std::string s;
    char b[32];
    for (const Tok& t : in) {
      std::string piece;
      switch (t.kind) {
        case K_OPERAND:
          switch (t.opnd) {
            case O_STRING: piece = "\"" + t.str + "\""; break;
            case O_INTEGER:
              std::snprintf(b, sizeof b, "%d", int(t.num));
              piece = b;
              break;
            case O_NUMBER: piece = Dtoa(t.num); break;
            case O_CELL:
              piece = CellName(t.c1 + 1, t.r1 + 1, 256, 16384);
              if (piece.empty()) return -3;
              break;
            case O_AREA: {
              std::string a1 = CellName(t.c1 + 1, t.r1 + 1, 256, 16384);
              std::string a2 = CellName(t.c2 + 1, t.r2 + 1, 256, 16384);
              if (a1.empty() || a2.empty()) return -3;
              piece = a1 + ":" + a2;
              break;
            }
            default: return -3;
          }
          break;
        case K_FUNC:
          piece = t.name;
          if (!t.list) piece += "()";
          break;
        case K_OP: case K_GROUP: case K_PAREN: piece = t.name; break;
        default: return -5;
      }
      s += piece;
      if (int(s.size()) > kTextArea) return -1;
    }
    return CopyText(s, out, outLen) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int16_t xlstolps(int16_t col, int16_t row, const uint8_t* tokens, int16_t length, int16_t version,
                 uint8_t* out, int16_t* outLen) {
  try {
    if (!g.ready || !g.map || !tokens || length < 0 || !out || !outLen) return -1;
    List post, in;
    int r = XlScan(tokens, length, uint16_t(col), uint16_t(row), false, post);
    if (r == -1) return -1;
    bool ok = r > 0 && RulePass(post, LpRule, nullptr) == 0;
    if (ok) {
      Tok plus = UnaryPlus();
      if (ToInfix(post, in, &plus, true) != 0) return -1;
      Out o(out, *outLen);
      if (LpPut(in, version, o, true)) {
        *outLen = int16_t(o.n);
        return 0;
      }
    }
    int16_t cap = *outLen;
    // Reads the tokens afresh, because post may already be rewritten by LpRule and carries LANPLAN
    // names and shifted cells.
    if (xlsikdmp(col, row, tokens, length, reinterpret_cast<char*>(out), &cap) != 0) return -1;
    *outLen = cap;
    return 1;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
