// Shared parts of the formula translators.
#include "engine/sheet/formula/core.h"

#include <cstring>

#include "engine/sheet/formula/tables.h"
#include "engine/sheet/plan/lanplan.h"
#include "platterlib/fields/dblfmt.h"

namespace formula {

// Turns LANPLAN formula bytes into a list of tokens, and lists from infix to postfix and back, for
// both the Excel and the Lotus direction. ScanLp reads the bytes into an infix list, and ToPost
// reorders it with an operator stack while it counts each call's arguments. RulePass then walks a
// postfix list and hands each function's argument ranges to a callback, which can swap tokens with
// Splice. ToInfix rebuilds a tree from postfix and writes it out with the parentheses the
// precedences call for. A nonzero result means the list is not to be used.
double GetDouble(const uint8_t* p) {
  uint64_t u = 0;
  // Assembling the value by shifts fixes the stored order as low byte first, whatever the byte
  // order of the host.
  for (int i = 0; i < 8; ++i) u |= uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}
void PutDouble(uint8_t* p, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(u >> (8 * i));
}

std::string ColLetters(int col) {
  std::string s;
  if (col < 1 || col > 512) return s;
  if (col <= 26) {
    s += char('A' + col - 1);
  } else {
    // Column 27 gives 0 / 26 and 26 % 26, so AA; column 53 gives 26 / 26 and 52 % 26, so BA.
    s += char('A' + (col - 27) / 26);
    s += char('A' + (col - 1) % 26);
  }
  return s;
}

std::string CellName(int col, int row, int maxCol, int maxRow) {
  if (col < 1 || col > maxCol || row < 1 || row > maxRow) return std::string();
  return ColLetters(col) + std::to_string(row);
}

std::string Dtoa(double v) {
  char b[platter::kDtoaMax + 8];
  dtoa(v, b);
  return b;
}

Tok Group(char c) {
  Tok t;
  t.kind = K_GROUP;
  t.lp = uint8_t(c);
  t.name = c == '(' ? "(" : ",";
  return t;
}
Tok Close() {
  Tok t;
  // ToPost copies a grouping ")" into the postfix list, so this token carries its Excel and Lotus
  // codes, unlike the "(" and "," of Group.
  t.kind = K_PAREN;
  t.lp = ')';
  t.xl = 0x15;
  t.lotus = 0x04;
  t.prec = 255;
  t.name = ")";
  return t;
}

namespace {

bool IsRefByte(uint8_t b) {
  return b == 0xB1 || b == 0xB2 || b == 0xB3 || b == 0xD0 || b == 0xD1 || b == 0xB9 ||
         b == 0xBA || b == 0xBB || b == 0xD8 || b == 0xD9;
}
bool IsWordRef(uint8_t b) { return b == 0xB9 || b == 0xBA || b == 0xBB || b == 0xD8 || b == 0xD9; }

// One reference item at p; 0-based coordinates, absent ones the formula's own. False when
// the bytes run past the end.
bool ReadRef(const uint8_t* f, int n, int& p, int ownCol, int ownRow, int& col, int& row) {
  uint8_t b = f[p++];
  const int w = IsWordRef(b) ? 2 : 1;
  // Coordinates are stored 1-based, so a stored 0 comes out as -1 and is left for the caller's
  // range check. The width, one byte or two, follows from the reference byte.
  auto get = [&](int& v) {
    if (p + w > n) return false;
    v = w == 2 ? Get16(f + p) : f[p];
    p += w;
    --v;
    return true;
  };
  // Both start as the formula's own position because the one-axis forms below overwrite just one
  // of them.
  col = ownCol;
  row = ownRow;
  switch (b) {
    case 0xB1: case 0xB9: return get(col) && get(row);
    case 0xB2: case 0xD0: case 0xBA: case 0xD8: return get(col);
    default: return get(row);
  }
}

// Excel side of a reference: the origin taken off, inside Excel's and LANPLAN's limits.
bool XlCell(const LpScanHooks& h, int& col, int& row) {
  // The caller's values are shifted in place even when the answer is false, so a refused cell must
  // not be used afterwards.
  col -= h.originCol;
  row -= h.originRow;
  // Left of or above the converted range the cell would name another cell of the sheet.
  if (col < 0 || row < 0) return false;
  return col < 256 && row < 8192;
}

}  // namespace

int ScanLp(const uint8_t* f, int n, const LpScanHooks& h, List& out) {
  out.clear();
  if (n < 2) return 1;
  int p = 0;
  // A "+" that opens the formula is a prefix and yields no token.
  if (f[0] == '+') p = 1;
  // unaryPos tells a sign from a binary plus or minus; operandPos tells whether "(" may open a
  // group here. Both hold at the start and after an operator, "(" or ",".
  bool unaryPos = true, operandPos = true;
  int open = 0;
  while (p < n && int(out.size()) < kMaxTokens) {
    uint8_t b = f[p];
    if (b == 0) break;
    if (b == 0x20) {
      ++p;
      continue;
    }
    Tok t;
    if (b == '@') {
      if (p + 1 >= n) return 1;
      uint8_t code = f[p + 1];
      p += 2;
      t.kind = K_FUNC;
      t.lp = code;
      if (h.dir == Dir::Excel) {
        int row = FindLpByCode(code);
        if (row < 0) return -1;
        if (!h.map || h.map[0] != 59) return 1;
        // Slot 0 holds the 59 checked above, so table row r is at 1 + r. Entries count from 1: an
        // entry of 5 means kXlFunc[4].
        int16_t e = h.map[1 + row];
        if (e == -2) return -1;
        if (e < 0 || e - 1 >= kXlCount) return 1;
        const XlFunc& x = kXlFunc[e - 1];
        if (h.layout == 3 && x.number > 255) return 1;
        t.xl = x.number;
        t.name = x.name;
        t.lpRow = int16_t(row);
        t.xlRow = int16_t(e - 1);
        t.min = x.min;
        t.max = x.max;
        // The first function that sets the result kind wins, since later ones find it nonzero.
        if (h.kind && *h.kind == 0) {
          if (code == 0x11 || code == 0x13) *h.kind = 1;
          else if (code == 0x25) *h.kind = 2;
        }
      } else {
        int row = FindWjFuncByLp(code);
        if (row < 0) return 1;
        t.lotus = kWj[row].lotus;
        t.rowArgs = kWj[row].args;
        t.wjRow = int16_t(row);
        t.name = kWj[row].lotusName;
      }
      // The "(" of a call is swallowed here and the list flag stands for it, so no group token
      // follows the function. It still counts in open, because its ")" is read as an ordinary
      // token.
      if (p < n - 1 && f[p] == '(') {
        t.list = true;
        // A placeholder; ToPost writes the real count when the call closes.
        t.args = 255;
        ++p;
        ++open;
        unaryPos = operandPos = true;
      } else {
        // A function without a list is a complete operand, so a "-" after it is binary.
        unaryPos = operandPos = false;
      }
      out.push_back(t);
      continue;
    }
    if (b == 0xC0) {
      if (h.dir == Dir::Lotus || p + 1 >= n) return 1;
      int16_t c1, r1, c2, r2;
      int k = LP_GetName(f[p + 1], &c1, &r1, &c2, &r2);
      p += 2;
      if (k != 1 && k != 2) return 1;
      t.kind = K_OPERAND;
      // From here on the name passes for a plain reference. A negative coordinate from the lookup
      // means the formula's own column or row.
      t.lp = 0xB1;
      int a = c1 < 0 ? h.col : c1, r = r1 < 0 ? h.row : r1;
      if (!XlCell(h, a, r)) return 1;
      t.c1 = a;
      t.r1 = r;
      if (k == 2) {
        a = c2 < 0 ? h.col : c2;
        r = r2 < 0 ? h.row : r2;
        if (!XlCell(h, a, r)) return 1;
        t.opnd = O_AREA;
        t.xl = 0x25;
        t.c2 = a;
        t.r2 = r;
      } else {
        t.opnd = O_CELL;
        t.xl = 0x44;
      }
      out.push_back(t);
      unaryPos = operandPos = false;
      continue;
    }
    // Operators and operands by their LANPLAN byte.
    if (h.dir == Dir::Excel) {
      int r = -1;
      for (int i = 0; i < kOpCount; ++i)
        if (kOps[i].lp == b) {
          r = i;
          break;
        }
      if (r < 0) return 1;
      t.kind = kOps[r].kind;
      t.prec = kOps[r].prec;
      t.xl = kOps[r].xl;
      t.lp = b;
      t.name = kOps[r].name2;
    } else {
      int r = FindWjOtherByLp(b);
      if (r < 0) return 1;
      t.kind = kWj[r].kind;
      t.prec = kWj[r].prec;
      t.lotus = kWj[r].lotus;
      t.lp = b;
      t.name = kWj[r].lotusName;
    }
    if (b == 0x1F) {
      // Version 1 has two more bytes between the code and the number: with p at 4 the eight bytes
      // start at 7, otherwise at 5.
      int at = p + 1 + (h.version ? 2 : 0);
      if (at + 8 > n) return 1;
      dbltoms(f + at, &t.num);
      t.opnd = O_NUMBER;
      t.lotus = 0x00;
      p = at + 8;
      unaryPos = operandPos = false;
    } else if (b == 0x22) {
      int len, at;
      if (h.version) {
        if (p + 3 > n) return 1;
        len = Get16(f + p + 1);
        at = p + 3;
      } else {
        if (p + 2 > n) return 1;
        len = f[p + 1];
        at = p + 2;
      }
      // Version 1 has a two-byte length, so it can state more than the 255 characters accepted
      // here.
      if (len > 255 || at + len > n) return 1;
      t.opnd = O_STRING;
      t.str.assign(reinterpret_cast<const char*>(f + at), size_t(len));
      p = at + len;
      unaryPos = operandPos = false;
    } else if (IsRefByte(b)) {
      const bool word = IsWordRef(b);
      int c1, r1;
      if (!ReadRef(f, n, p, h.col, h.row, c1, r1)) return 1;
      t.opnd = O_CELL;
      t.c1 = c1;
      t.r1 = r1;
      if (p < n && f[p] == ':') {
        ++p;
        // Both corners of an area must have the same coordinate width; a byte reference paired
        // with a word one is refused.
        if (p >= n || !IsRefByte(f[p]) || IsWordRef(f[p]) != word) return 1;
        int c2, r2;
        if (!ReadRef(f, n, p, h.col, h.row, c2, r2)) return 1;
        t.opnd = O_AREA;
        t.c2 = c2;
        t.r2 = r2;
      }
      if (h.dir == Dir::Excel) {
        if (!XlCell(h, t.c1, t.r1)) return 1;
        if (t.opnd == O_AREA && !XlCell(h, t.c2, t.r2)) return 1;
        t.xl = t.opnd == O_AREA ? 0x25 : 0x44;
      } else {
        if (t.c1 < 0 || t.r1 < 0 || (t.opnd == O_AREA && (t.c2 < 0 || t.r2 < 0))) return 1;
        t.lotus = t.opnd == O_AREA ? 0x02 : 0x01;
      }
      unaryPos = operandPos = false;
    } else {
      ++p;
      // The table row describes the binary operator, so precedence and target codes are replaced
      // for a sign. unaryPos stays true after it, which lets "--A" scan as two signs.
      if ((b == '+' || b == '-') && unaryPos) {
        t.unary = true;
        t.prec = 7;
        t.xl = b == '+' ? 0x12 : 0x13;
        t.lotus = b == '+' ? 0x17 : 0x08;
      } else if (b == '<' || b == '=' || b == '>') {
        uint8_t nx = p < n ? f[p] : 0;
        int code = -1;  // 0 <=, 1 >=, 2 <>
        // Either order of the two characters is accepted, so "=<" reads as "<=" and "><" as "<>".
        if ((b == '<' && nx == '=') || (b == '=' && nx == '<')) code = 0;
        else if ((b == '>' && nx == '=') || (b == '=' && nx == '>')) code = 1;
        else if ((b == '<' && nx == '>') || (b == '>' && nx == '<')) code = 2;
        if (code >= 0) {
          ++p;
          // No single LANPLAN byte stands for the pair. Kind and precedence stay those of the
          // first character.
          t.lp = 0;
          t.xl = code == 0 ? 0x0A : code == 1 ? 0x0C : 0x0E;
          t.lotus = code == 0 ? 0x10 : code == 1 ? 0x11 : 0x0F;
          t.name = code == 0 ? "<=" : code == 1 ? ">=" : "<>";
        }
      } else if (b == '(') {
        // After an operand it would open the second list of a list form.
        if (!operandPos) return 1;
        ++open;
      } else if (b == ')') {
        if (--open < 0) return 1;
      }
      const bool isOp = t.kind == K_OP;
      unaryPos = operandPos = isOp || b == '(' || b == ',';
    }
    out.push_back(t);
  }
  // Function lists and plain groups share this count, so either kind left open makes the formula
  // untranslatable.
  if (open != 0) return 1;
  return 0;
}

// Operands go straight to the output, while operators, groups and calls wait on the stack. For
// calls, counter is the number of commas seen and starts holds the output index where each
// argument begins.
int ToPost(const List& in, List& out, bool adjust) {
  struct Frame {
    Tok t;
    int counter = 0;
    std::vector<size_t> starts;
  };
  std::vector<Frame> st;
  out.clear();
  auto filler = [] {
    Tok f;
    f.kind = K_OPERAND;
    f.opnd = O_INTEGER;
    f.lp = 0x1F;
    f.xl = 0x1F;
    f.filler = true;
    return f;
  };
  auto close = [&](Frame& fr) {
    int count = fr.counter + 1;
    if (adjust) {
      while (count < fr.t.min) {
        // Recording a start for each filler keeps starts in step with count.
        fr.starts.push_back(out.size());
        out.push_back(filler());
        ++count;
      }
      if (fr.t.max != 255)
        while (count > fr.t.max) {
          // Arguments lie one after another at the end of the output, so cutting at a start
          // removes the last one whole. With a max of 2 and three arguments, the output shrinks to
          // starts[2].
          out.resize(fr.starts[size_t(count - 1)]);
          --count;
        }
    }
    fr.t.args = uint8_t(count > 255 ? 255 : count);
    out.push_back(fr.t);
  };
  for (const Tok& t : in) {
    switch (t.kind) {
      case K_OPERAND: out.push_back(t); break;
      case K_OP: {
        if (!st.empty() && st.back().t.kind == K_OP) {
          const Tok& top = st.back().t;
          // An operator of equal precedence also comes off first, so A-B-C becomes A B - C - and
          // groups to the left. Precedence 7 on both sides is the exception: in "--A" the first
          // sign has to wait until its operand is out.
          if (top.prec > t.prec) {
            while (!st.empty() && st.back().t.kind == K_OP && st.back().t.prec >= t.prec) {
              out.push_back(st.back().t);
              st.pop_back();
            }
          } else if (top.prec == t.prec && !(top.prec == 7 && t.prec == 7)) {
            out.push_back(top);
            st.pop_back();
          }
        }
        Frame fr;
        fr.t = t;
        st.push_back(fr);
        break;
      }
      case K_FUNC: {
        if (t.list) {
          Frame fr;
          fr.t = t;
          fr.starts.push_back(out.size());
          st.push_back(fr);
        } else {
          Tok f = t;
          f.args = 0;
          // A call without a list gets its minimum arguments as fillers ahead of it; function
          // number 65 is left without them.
          if (adjust && t.xl != 65) {
            for (int i = 0; i < t.min; ++i) out.push_back(filler());
            f.args = t.min;
          }
          out.push_back(f);
        }
        break;
      }
      case K_GROUP: {
        if (t.lp == '(') {
          Frame fr;
          fr.t = t;
          st.push_back(fr);
          break;
        }
        while (!st.empty() && st.back().t.kind == K_OP) {
          out.push_back(st.back().t);
          st.pop_back();
        }
        // A comma belongs to the innermost open bracket, which must be a call; inside a plain
        // group it is refused.
        if (st.empty() || st.back().t.kind != K_FUNC) return 1;
        ++st.back().counter;
        st.back().starts.push_back(out.size());
        break;
      }
      case K_PAREN: {
        while (!st.empty() && st.back().t.kind == K_OP) {
          out.push_back(st.back().t);
          st.pop_back();
        }
        if (st.empty()) return 1;
        if (st.back().t.kind == K_FUNC) {
          close(st.back());
        } else {
          // The parenthesis stays in the postfix list as a token of its own, so ToInfix can write
          // it back where it stood.
          out.push_back(t);
        }
        st.pop_back();
        break;
      }
      default: return 1;
    }
    if (out.size() > 253) return 1;
  }
  // A call still open at the end is closed as if its ")" had come, but an open group is an error.
  while (!st.empty()) {
    if (st.back().t.kind == K_OP) out.push_back(st.back().t);
    else if (st.back().t.kind == K_FUNC) close(st.back());
    else return 1;
    st.pop_back();
  }
  return out.size() > 253 ? 1 : 0;
}

bool Splice(List& post, int from, int to, const List& with) {
  size_t newSize = post.size() - size_t(to - from + 1) + with.size();
  // Checked before anything changes, so a refused splice leaves the list as it was. Both ends
  // count: replacing 2 through 4 with one token makes ten tokens eight.
  if (newSize > size_t(kMaxTokens)) return false;
  post.erase(post.begin() + from, post.begin() + to + 1);
  post.insert(post.begin() + from, with.begin(), with.end());
  return true;
}

int RulePass(List& post, RuleFn fn, void* ctx) {
  // One entry per finished value, the index of its last token; a value begins right after the end
  // of the one below it.
  std::vector<int> ends;
  for (int i = 0; i < int(post.size()); ++i) {
    const Tok& t = post[size_t(i)];
    switch (t.kind) {
      case K_OPERAND: ends.push_back(i); break;
      case K_PAREN:
        if (ends.empty()) return 1;
        // The parenthesis becomes part of the value it encloses, so an argument's range takes it
        // in.
        ends.back() = i;
        break;
      case K_OP: {
        size_t need = t.unary ? 1 : 2;
        if (ends.size() < need) return 1;
        ends.resize(ends.size() - need);
        ends.push_back(i);
        break;
      }
      case K_FUNC: {
        // Copied out because the callback may change the list, after which t can no longer be
        // relied on.
        size_t n = t.args;
        if (ends.size() < n || ends.size() > 128 + n) return 1;
        size_t base = ends.size() - n;
        std::vector<Arg> args;
        for (size_t k = 0; k < n; ++k) {
          // For A B + C and a two-argument function, ends is 2 and 3, which gives the ranges 0 to
          // 2 and 3 to 3.
          int start = base + k == 0 ? 0 : ends[base + k - 1] + 1;
          args.push_back(Arg{start, ends[base + k]});
        }
        int fi = i;
        if (fn && fn(post, fi, args, ctx) != 0) return 1;
        ends.resize(base);
        ends.push_back(fi);
        // The callback moves fi to where the function now stands, and the walk goes on after it,
        // so replaced tokens are not visited again.
        i = fi;
        break;
      }
      default: return 1;
    }
  }
  return ends.size() == 1 ? 0 : 1;
}

namespace {

// A token's index in the postfix list, with the indices of its operand nodes from left to right.
struct Node {
  int t;
  std::vector<int> kids;
};

// Writes the tree to the infix list by recursion. It holds references to the caller's lists, so
// they must outlive it.
struct Emitter {
  const List& post;
  std::vector<Node>& nodes;
  List& in;
  bool adjust;
  bool IsBinary(int n) const {
    const Tok& t = post[size_t(nodes[size_t(n)].t)];
    return t.kind == K_OP && !t.unary;
  }
  int Prec(int n) const { return post[size_t(nodes[size_t(n)].t)].prec; }
  void Wrapped(int n, bool wrap) {
    if (wrap) in.push_back(Group('('));
    Emit(n);
    if (wrap) in.push_back(Close());
  }
  void Emit(int n) {
    Node& nd = nodes[size_t(n)];
    Tok t = post[size_t(nd.t)];
    switch (t.kind) {
      case K_OPERAND: in.push_back(t); break;
      case K_PAREN:
        in.push_back(Group('('));
        Emit(nd.kids[0]);
        in.push_back(t);
        break;
      case K_OP:
        if (t.unary) {
          in.push_back(t);
          // A sign binds just the next operand, so a binary operation under it needs parentheses.
          // A K_PAREN child is not binary and is not wrapped twice.
          Wrapped(nd.kids[0], IsBinary(nd.kids[0]));
        } else {
          // The left side is wrapped when it binds less tightly, the right side also at equal
          // precedence. So (A-B)-C comes out as A-B-C, while A-(B-C) keeps its parentheses.
          Wrapped(nd.kids[0], IsBinary(nd.kids[0]) && Prec(nd.kids[0]) < t.prec);
          in.push_back(t);
          Wrapped(nd.kids[1], IsBinary(nd.kids[1]) && Prec(nd.kids[1]) <= t.prec);
        }
        break;
      case K_FUNC: {
        std::vector<int> kids = nd.kids;
        int pad = 0;
        if (adjust) {
          if (t.max != 255 && kids.size() > t.max) kids.resize(t.max);
          if (kids.size() < t.min) pad = int(t.min - kids.size());
        }
        t.list = !kids.empty() || pad > 0;
        t.args = uint8_t(kids.size() + size_t(pad));
        in.push_back(t);
        // Without arguments the function stands alone, with no empty brackets.
        if (!t.list) break;
        in.push_back(Group('('));
        for (size_t k = 0; k < kids.size(); ++k) {
          if (k) in.push_back(Group(','));
          Emit(kids[k]);
        }
        for (int k = 0; k < pad; ++k) {
          // The first pad needs no comma when the call had no arguments of its own.
          if (k || !kids.empty()) in.push_back(Group(','));
          Tok z;
          z.kind = K_OPERAND;
          z.opnd = O_NUMBER;
          z.lp = 0x1F;
          z.xl = 0x1F;
          in.push_back(z);
        }
        in.push_back(Close());
        break;
      }
      default: break;
    }
  }
};

}  // namespace

int ToInfix(const List& post, List& in, const Tok* lead, bool adjust) {
  in.clear();
  std::vector<Node> nodes;
  std::vector<int> st;
  for (int i = 0; i < int(post.size()); ++i) {
    const Tok& t = post[size_t(i)];
    size_t need;
    switch (t.kind) {
      case K_OPERAND: need = 0; break;
      case K_PAREN: need = 1; break;
      case K_OP: need = t.unary ? 1 : 2; break;
      case K_FUNC: need = t.args; break;
      default: return -1;
    }
    if (st.size() < need) return -1;
    Node nd{i, {}};
    // The top entries of the stack are the operands, already in left-to-right order.
    nd.kids.assign(st.end() - long(need), st.end());
    st.resize(st.size() - need);
    nodes.push_back(nd);
    st.push_back(int(nodes.size() - 1));
  }
  if (st.size() != 1) return -1;
  Emitter e{post, nodes, in, adjust};
  e.Emit(st[0]);
  // A formula that begins with a sign, a function or a parenthesis gets no lead token.
  if (lead && !in.empty() && in[0].kind == K_OPERAND) in.insert(in.begin(), *lead);
  return in.size() > 253 ? -1 : 0;
}

}  // namespace formula
