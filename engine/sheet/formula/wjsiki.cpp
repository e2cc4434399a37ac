// LANPLAN formulas to Lotus 1-2-3 formula bytes and back, with the function rewrites of
// formula mode 1.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/sheet/formula/core.h"
#include "engine/sheet/formula/formula.h"
#include "engine/sheet/formula/tables.h"
#include "platterlib/codes/kanjifld.h"

namespace formula {
namespace {

constexpr int kWjFormulaMax = 1024;
constexpr int kWjTextMax = 1024;

// One state for the whole process, shared by both directions. The version here is that of the
// worksheet, where 3 allows more functions in the rewrites; the version argument of lpstowjs and
// wjstolps is a separate value that concerns the LANPLAN bytes.
struct WjState {
  int16_t mode = 0;     // 0 direct, 1 with the rewrites, -1 off
  int16_t version = 2;  // worksheet version
  int16_t mark = 0;     // date/time mark of the rewrites
  bool bufs = false;
};
WjState w;

// ---- tokens -------------------------------------------------------------------------------

Tok LF(uint16_t lotus, int args) {
  // The table index is used unchecked here and in LPF and Op, so a code or name given to them must
  // have a row in kWj.
  int r = FindWjByLotus(lotus);
  Tok t;
  t.kind = K_FUNC;
  t.lotus = lotus;
  t.lp = kWj[r].lp;
  t.rowArgs = kWj[r].args;
  t.wjRow = int16_t(r);
  t.name = kWj[r].lotusName;
  t.args = uint8_t(args);
  t.list = args > 0;
  return t;
}
Tok LPF(const char* name, int args) {
  int r = FindWjFuncByLpName(name);
  Tok t;
  t.kind = K_FUNC;
  t.lp = kWj[r].lp;
  t.lotus = kWj[r].lotus;
  t.rowArgs = kWj[r].args;
  t.wjRow = int16_t(r);
  t.name = kWj[r].lpName;
  t.args = uint8_t(args);
  t.list = args > 0;
  return t;
}
Tok Num(double v) {
  Tok t;
  t.kind = K_OPERAND;
  t.opnd = O_NUMBER;
  t.lp = 0x1F;
  t.lotus = 0x00;
  t.num = v;
  return t;
}
Tok Int(double v) {
  Tok t = Num(v);
  t.opnd = O_INTEGER;
  t.lotus = 0x05;
  return t;
}
Tok Str(const char* s) {
  Tok t;
  t.kind = K_OPERAND;
  t.opnd = O_STRING;
  t.lp = 0x22;
  t.lotus = 0x06;
  t.str = s;
  return t;
}
Tok Op(uint16_t lotus) {
  int r = FindWjByLotus(lotus);
  Tok t;
  t.kind = kWj[r].kind;
  t.lp = kWj[r].lp;
  t.lotus = lotus;
  t.prec = kWj[r].prec;
  t.name = kWj[r].lotusName;
  t.unary = lotus == 0x08 || lotus == 0x17 || lotus == 0x16;
  return t;
}
enum : uint16_t { L_NEG = 0x08, L_ADD = 0x09, L_SUB = 0x0A, L_MUL = 0x0B, L_DIV = 0x0C,
                  L_POW = 0x0D, L_EQ = 0x0E, L_LT = 0x12, L_GT = 0x13, L_PLUS = 0x17 };

List Cat(std::initializer_list<List> parts) {
  List r;
  for (const List& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}
// (x): wrapped in a parenthesis token unless it is one item.
List P(List x) {
  // In postfix the parenthesis token follows what it encloses: (a+b) is a, b, +, ().
  if (x.size() > 1) x.push_back(Close());
  return x;
}
bool IsConst(const Tok& t) {
  return t.kind == K_OPERAND && (t.opnd == O_NUMBER || t.opnd == O_INTEGER);
}
// Adds n to an argument; n = 0 negates it.
List AddN(List x, int n) {
  if (n == 0) {
    if (x.size() == 1 || x.back().kind == K_PAREN) {
      x.push_back(Op(L_NEG));
    } else if (x.back().kind == K_OP && x.back().lotus == L_PLUS) {
      x.back() = Op(L_NEG);
    } else if (x.back().kind == K_OP && x.back().lotus == L_NEG) {
      // The argument is already negated, so its minus is taken off, together with a parenthesis
      // under it: the negation of -(a+b) is a+b.
      x.pop_back();
      if (!x.empty() && x.back().kind == K_PAREN) x.pop_back();
    } else {
      x.push_back(Close());
      x.push_back(Op(L_NEG));
    }
    return x;
  }
  // Constants are folded, so a written 3 with n = -1 gives a plain 2 and not 3-1. The lookup
  // rewrite in ToLotusRule relies on this to recognise a constant.
  if (x.size() == 1 && IsConst(x[0])) {
    x[0].num += n;
    return x;
  }
  // A signed constant is folded to one token too: -3 with n = 1 gives -2.
  if (x.size() == 2 && IsConst(x[0]) && x[1].kind == K_OP &&
      (x[1].lotus == L_NEG || x[1].lotus == L_PLUS)) {
    Tok c = x[0];
    if (x[1].lotus == L_NEG) c.num = -c.num;
    c.num += n;
    return {c};
  }
  if (x.size() > 1) x.push_back(Close());
  x.push_back(Int(std::abs(n)));
  x.push_back(Op(n > 0 ? L_ADD : L_SUB));
  return x;
}
List Neg(const List& x) { return AddN(x, 0); }

// The arguments are copied out of the list on construction, because Replace overwrites the stretch
// they lie in and some rewrites use an argument more than once. Arg.end is inclusive, hence the +
// 1.
struct Call {
  List& post;
  int& fi;
  std::vector<Arg>& args;
  std::vector<List> a;
  Call(List& p, int& f, std::vector<Arg>& ar) : post(p), fi(f), args(ar) {
    for (const Arg& x : ar) a.emplace_back(p.begin() + x.start, p.begin() + x.end + 1);
  }
  List All() const {
    List r;
    for (const List& x : a) r.insert(r.end(), x.begin(), x.end());
    return r;
  }
  // Swaps everything from the first argument to the function token for the new list and leaves fi
  // on its last token. With arguments from 2, the function at 5 and seven new tokens, fi becomes
  // 8. A call without arguments replaces just its own token; 1 means that Splice refused.
  int Replace(const List& with) {
    int from = args.empty() ? fi : args[0].start;
    if (!Splice(post, from, fi, with)) return 1;
    fi = from + int(with.size()) - 1;
    return 0;
  }
};

// Column span of a range that ends an argument, 0 otherwise.
int Span(const List& b) {
  // Counts from 0, as the column offset of 0x55 does: A1:C5 gives 2, the offset of its last
  // column.
  const Tok& t = b.back();
  if (t.kind == K_OPERAND && t.opnd == O_AREA) return std::abs(t.c2 - t.c1);
  return 0;
}

// A function goes over unchanged only if it has a Lotus code and its argument count fits; 255 in
// the table stands for a variable count. A result of 1 makes lpstowjs fall back to text.
int Direct(const Tok& f) {
  if (f.lotus == 0) return 1;
  if (f.rowArgs != 255 && f.rowArgs != f.args) return 1;
  return 0;
}

int CheckRule(List& post, int& fi, std::vector<Arg>&, void*) { return Direct(post[size_t(fi)]); }

// LANPLAN to Lotus rewrites.
int ToLotusRule(List& post, int& fi, std::vector<Arg>& args, void*) {
  const Tok f = post[size_t(fi)];
  Call c(post, fi, args);
  const size_t n = args.size();
  const bool v3 = w.version == 3;
  // Just under one, so that after @INT whole numbers stay put while fractions move up: 2 +
  // 0.99999999 is cut to 2, but 2.1 + 0.99999999 to 3.
  const double kNine = 0.99999999;
  auto& a = c.a;
  switch (f.lp) {
    case 0x06:
      if (n != 2) return 1;
      return c.Replace(Cat({P(a[1]), {Num(100), Op(L_MUL)}, a[0], {LF(0x50, 1), Op(L_DIV)}}));
    case 0x07:
      if (n == 1) return Direct(f);
      if (n != 2) return 1;
      // The digits argument has the opposite sign in Lotus, here and in the next two cases.
      // Without 0x8E the value is scaled, cut by @INT and scaled back: 1234 with digits 2 gives
      // 12.34, then 12, then 1200.
      if (v3) return c.Replace(Cat({a[0], Neg(a[1]), {LF(0x8E, 2)}}));
      return c.Replace(Cat({P(a[0]), {Num(10)}, Neg(a[1]), {Op(L_POW), Op(L_MUL), LF(0x22, 1), Num(10)},
                            Neg(a[1]), {Op(L_POW), Op(L_DIV)}}));
    case 0x08:
      if (n == 1) return c.Replace(Cat({a[0], {Num(0), LF(0x3F, 2)}}));
      if (n == 2) return c.Replace(Cat({a[0], Neg(a[1]), {LF(0x3F, 2)}}));
      return 1;
    case 0x09:
      if (n != 1 && n != 2) return 1;
      if (v3) {
        if (n == 1) return c.Replace(Cat({a[0], {LF(0x8F, 1)}}));
        return c.Replace(Cat({a[0], Neg(a[1]), {LF(0x8F, 2)}}));
      }
      // The test on the sign moves negative values down by the amount that positive ones move up,
      // so both are rounded away from zero.
      return c.Replace(Cat({P(a[0]), {Num(0), Op(L_LT)}, P(a[0]),
                            {Num(kNine), Op(L_SUB), LF(0x22, 1)}, P(a[0]),
                            {Num(kNine), Op(L_ADD), LF(0x22, 1), LF(0x3B, 3)}}));
    case 0x0C: case 0x10: {
      if (n != 2 && n != 3) return 1;
      const int span = Span(a[1]);
      if (n == 2) return c.Replace(Cat({a[0], a[1], {Num(span), LF(0x55, 3)}}));
      // LANPLAN counts columns from 1, Lotus from 0. A constant 1 turns into 0 and is then
      // replaced by the last column, the same result as leaving the argument out; an expression is
      // only shifted.
      List k = AddN(a[2], -1);
      if (IsConst(k.back()) && k.back().num == 0) k.back().num = span;
      return c.Replace(Cat({a[0], a[1], k, {LF(0x55, 3)}}));
    }
    case 0x0D: {
      if (n == 3) return c.Replace(Cat({a[0], AddN(a[1], -1), AddN(a[2], -1), {LF(0x62, 3)}}));
      if (n != 2) return 1;
      const Tok& r = a[0].back();
      // The single index has to land in the right place, column before row: in a one-column range
      // it is the row, in a one-row range the column, and the other offset is 0. Otherwise it
      // serves as both.
      const bool range = r.kind == K_OPERAND && r.opnd == O_AREA;
      if (range && r.c1 == r.c2) return c.Replace(Cat({a[0], {Num(0)}, AddN(a[1], -1), {LF(0x62, 3)}}));
      if (range && r.r1 == r.r2) return c.Replace(Cat({a[0], AddN(a[1], -1), {Num(0)}, {LF(0x62, 3)}}));
      return c.Replace(Cat({a[0], AddN(a[1], -1), AddN(a[1], -1), {LF(0x62, 3)}}));
    }
    case 0x0F:
      if (n != 2) return 1;
      // Works out (value - 0x83) / 0x87 * 10 + 50, with both functions taken over the first
      // argument, so a value equal to 0x83 scores 50.
      return c.Replace(Cat({a[1], a[0], {LF(0x83, 1), Op(L_SUB), Close()}, a[0],
                            {LF(0x87, 1), Op(L_DIV), Close(), Num(10), Op(L_MUL), Num(50), Op(L_ADD)}}));
    case 0x11:
      // The mark may be set before the count is checked, since lpstowjs passes it on only if the
      // whole pass succeeds.
      w.mark = 1;
      if (n == 0) return c.Replace({LF(0x37, 0), LF(0x22, 1)});
      if (n == 3) return c.Replace(Cat({c.All(), {LF(0x36, 3)}}));
      return 1;
    case 0x12:
      if (n != 2) return 1;
      // The result is a plain number, so a mark left by a date call inside the arguments is
      // cleared.
      w.mark = 0;
      return c.Replace(Cat({a[0], {LF(0x4D, 1)}, a[1], {LF(0x4D, 1), Op(L_SUB), LF(0x21, 1)}}));
    case 0x13:
      if (n != 2) return 1;
      w.mark = 1;
      return c.Replace(Cat({a[0], {LF(0x4D, 1)}, P(a[1]), {Op(L_ADD)}}));
    case 0x14: case 0x15: case 0x16: {
      const uint16_t to = f.lp == 0x14 ? 0x3E : f.lp == 0x15 ? 0x3D : 0x3C;
      if (n == 0) return c.Replace({LF(0x37, 0), LF(0x22, 1), LF(0x4D, 1), LF(to, 1)});
      if (n != 1) return 1;
      return c.Replace(Cat({a[0], {LF(0x4D, 1), LF(to, 1)}}));
    }
    case 0x17:
      if (n < 1) return 1;
      return c.Replace(Cat({c.All(), {LF(0x52, int(n))}, c.All(), {LF(0x84, int(n)), Op(L_SUB)}}));
    case 0x18:
      if (n < 1) return 1;
      if (v3) return c.Replace(Cat({c.All(), {LF(0x94, int(n))}}));
      // Without 0x94 the result is 0x23(c/(c-1)) * 0x87, where c is 0x84 of the arguments; c = 5
      // puts 5/4 = 1.25 under 0x23.
      return c.Replace(Cat({c.All(), {LF(0x84, int(n))}, c.All(),
                            {LF(0x84, int(n)), Num(1), Op(L_SUB), Close(), Op(L_DIV), LF(0x23, 1)},
                            c.All(), {LF(0x87, int(n)), Op(L_MUL)}}));
    case 0x1C: case 0x1D:
      if (n != 3) return 1;
      // Compound growth or its inverse: 100, 0.1 and 2 give 100*1.1^2 = 121 for 0x1C, and 0x1D
      // takes 121 back to 100.
      return c.Replace(Cat({P(a[0]), P(AddN(a[1], 1)), P(a[2]),
                            {Op(L_POW), Op(f.lp == 0x1C ? L_MUL : L_DIV)}}));
    case 0x21: {
      if (n != 3) return 1;
      // Built from the inside out; each part ends in a parenthesis, so that the next operator
      // takes it as one item. The result is a0 * (a1 / ((a1+1)^a2 - 1)): 21, 0.1 and 2 give
      // 21*0.1/0.21 = 10.
      List z2 = Cat({P(AddN(a[1], 1)), P(a[2]), {Op(L_POW), Close()}});
      List z3 = Cat({z2, {Num(1), Op(L_SUB), Close()}});
      List z4 = Cat({P(a[1]), z3, {Op(L_DIV), Close()}});
      return c.Replace(Cat({P(a[0]), z4, {Op(L_MUL)}}));
    }
    case 0x22: case 0x23:
      if (n != 1) return 1;
      return c.Replace(Cat({a[0], {LF(0x4D, 1), LF(f.lp == 0x22 ? 0x7E : 0x8A, 1)}}));
    case 0x24:
      if (n != 2 && n != 3) return 1;
      // Times are fractions of a day, so the second minus the first, times 24, is in hours: 0.75 -
      // 0.25 gives 12.
      return c.Replace(Cat({a[1], {LF(0x4E, 1)}, a[0],
                            {LF(0x4E, 1), Op(L_SUB), Close(), Num(24), Op(L_MUL)}}));
    case 0x25:
      if (n != 2) return 1;
      w.mark = 2;
      return c.Replace(Cat({a[0], {LF(0x4E, 1)}, P(a[1]), {Num(24), Op(L_DIV), Op(L_ADD)}}));
    case 0x26:
      // Positions count from 1 in LANPLAN and from 0 in Lotus, so 3 becomes 2. A missing length
      // becomes 240.
      if (n == 2) return c.Replace(Cat({a[0], AddN(a[1], -1), {Num(240), LF(0x49, 3)}}));
      if (n == 3) return c.Replace(Cat({a[0], AddN(a[1], -1), a[2], {LF(0x49, 3)}}));
      return 1;
    case 0x28:
      if (n < 1) return 1;
      return c.Replace(Cat({a[0], {Num(0), LF(0x48, 2)}}));
    default: return Direct(f);
  }
}

// Lotus to LANPLAN rewrites.
int ToLanplanRule(List& post, int& fi, std::vector<Arg>& args, void*) {
  const Tok f = post[size_t(fi)];
  Call c(post, fi, args);
  const size_t n = args.size();
  const bool v3 = w.version == 3;
  auto& a = c.a;
  switch (f.lotus) {
    case 0x24:
      if (n != 1) return 1;
      // A quotient of two logarithms gives base 10 whatever base @LOG uses: 100 gives 2.
      return c.Replace(Cat({a[0], {LPF("@LOG", 1), Int(10), LPF("@LOG", 1), Op(L_DIV)}}));
    case 0x33: case 0x34: return c.Replace({Int(f.lotus == 0x34 ? 1 : 0), Close()});
    case 0x36:
      if (n != 3) return 1;
      return c.Replace(Cat({c.All(), {LPF("@DATE", 3)}}));
    case 0x37: {
      // Only as the argument of @INT.
      size_t nx = size_t(fi) + 1;
      // Returning 0 leaves the token where it is, so that the case for 0x22 can replace the pair
      // with @DATE without arguments. Elsewhere 1 fails the pass, and wjstolps gives the formula
      // as text.
      if (nx < post.size() && post[nx].kind == K_FUNC && post[nx].lotus == 0x22 && post[nx].args == 1)
        return 0;
      return 1;
    }
    case 0x22:
      if (n == 1 && a[0].size() == 1 && a[0][0].kind == K_FUNC && a[0][0].lotus == 0x37)
        return c.Replace({LPF("@DATE", 0)});
      return f.lp ? 0 : 1;
    case 0x38: case 0x39: case 0x3A:
      if (n == 4) {
        Tok g = f;
        g.args = 3;
        return c.Replace(Cat({a[0], a[1], a[2], {g}}));
      }
      return 0;
    case 0x3E: case 0x3D: case 0x3C: case 0x8A: {
      if (n != 1) return 1;
      const char* to = f.lotus == 0x3E ? "@DYY" : f.lotus == 0x3D ? "@DYM" : f.lotus == 0x3C ? "@DYD" : "@DAYW";
      const Tok& e = a[0].back();
      if (e.kind == K_FUNC && (e.lp == 0x11 || e.lotus == 0x36))
        return c.Replace(Cat({a[0], {LPF(to, 1)}}));
      // A day number is turned into a date by counting from 1900/01/01. Two are taken off because
      // that day is number 1 and Lotus also counts a 29 February 1900: 36526 leaves 36524 days,
      // which is 2000/01/01.
      return c.Replace(Cat({{Str("1900/01/01")}, AddN(a[0], -2), {LPF("@DCNT", 2), LPF(to, 1)}}));
    }
    case 0x3F:
      if (n != 2) return 1;
      return c.Replace(Cat({a[0], Neg(a[1]), {LPF("@RND", 2)}}));
    case 0x48:
      if (n != 2) return 1;
      return c.Replace(Cat({a[0], {LPF("@STR", 1)}}));
    case 0x49:
      if (n != 3 && n != 4) return 1;
      return c.Replace(Cat({a[0], AddN(a[1], 1), a[2], {LPF("@MID", 3)}}));
    case 0x55:
      if (n != 3) return 1;
      return c.Replace(Cat({a[0], a[1], AddN(a[2], 1), {LPF("@LUP", 3)}}));
    case 0x62:
      if (n != 3) return 1;
      return c.Replace(Cat({a[0], AddN(a[1], 1), AddN(a[2], 1), {LPF("@MAT", 3)}}));
    case 0x68:
      if (n != 2 && n != 3) return 1;
      return c.Replace(Cat({a[0], {Int(1)}, a[1], {LPF("@MID", 3)}}));
    case 0x69:
      if (n != 2 && n != 3) return 1;
      // The start is length - count + 1: for five characters and a count of 2 it is 4, so the last
      // two are taken.
      return c.Replace(Cat({a[0], a[0], {LPF("@LEN", 1)}, P(a[1]), {Op(L_SUB), Int(1), Op(L_ADD)},
                            a[1], {LPF("@MID", 3)}}));
    case 0x71:
      if (n != 2) return 1;
      return c.Replace(Cat({a[0], a[1], {Op(L_EQ), Int(1), Int(0), LPF("@IF", 3)}}));
    case 0x74:
      if (n != 3) return 1;
      // Works out (a0/a1)^(1/a2) - 1: 121, 100 and 2 give 1.21^0.5 - 1 = 0.1.
      return c.Replace(Cat({P(a[0]), P(a[1]), {Op(L_DIV), Close(), Int(1)}, P(a[2]),
                            {Op(L_DIV), Close(), Op(L_POW), Int(1), Op(L_SUB)}}));
    case 0x76:
      if (n != 3) return 1;
      return c.Replace(Cat({P(a[1]), P(a[2]), {Op(L_DIV), LPF("@LOG", 1)}, a[0],
                            {Int(1), Op(L_ADD), LPF("@LOG", 1), Op(L_DIV)}}));
    case 0x77:
      if (n != 3) return 1;
      return c.Replace(Cat({P(a[0]), P(a[1]), {Op(L_SUB), Close()}, P(a[2]), {Op(L_DIV)}}));
    case 0x78:
      if (n != 4) return 1;
      // Works out (a0-a1) * (a2-a3+1) over a2*(a2+1)/2: 1000, 100, 5 and 1 give 900*5/15 = 300.
      return c.Replace(Cat({P(a[0]), P(a[1]), {Op(L_SUB), Close()}, P(a[2]), P(a[3]),
                            {Op(L_SUB), Int(1), Op(L_ADD), Close(), Op(L_MUL)}, P(a[2]), a[2],
                            {Int(1), Op(L_ADD), Close(), Op(L_MUL), Int(2), Op(L_DIV), Close(),
                             Op(L_DIV)}}));
    case 0x8C:
      if (n != 4) return 1;
      return c.Replace(Cat({P(a[2]), P(a[3]), {Op(L_SUB), Close()}, P(a[0]), {Op(L_MUL)}, P(a[2]),
                            {Op(L_DIV)}, P(a[1]), {Op(L_MUL)}}));
    case 0x8D:
      if (!v3 || n != 1) return 1;
      return c.Replace(Cat({a[0], {Int(0), Op(L_GT), Int(1)}, a[0],
                            {Int(0), Op(L_LT), Num(-1), Int(0), LPF("@IF", 3), LPF("@IF", 3)}}));
    case 0x8E: case 0x8F: {
      if (!v3 || (n != 1 && n != 2)) return 1;
      const char* to = f.lotus == 0x8E ? "@INT" : "@UP";
      if (n == 1) return c.Replace(Cat({a[0], {LPF(to, 1)}}));
      return c.Replace(Cat({a[0], Neg(a[1]), {LPF(to, 2)}}));
    }
    case 0x91:
      if (!v3 || n != 1) return 1;
      // Divides by 180 and multiplies by pi, so 180 gives pi; the next case does the reverse.
      return c.Replace(Cat({P(a[0]), {Int(180), Op(L_DIV), LPF("@PI", 0), Op(L_MUL)}}));
    case 0x92:
      if (!v3 || n != 1) return 1;
      return c.Replace(Cat({P(a[0]), {LPF("@PI", 0), Op(L_DIV), Int(180), Op(L_MUL)}}));
    case 0x93: case 0x95:
      if (!v3 || n < 1) return 1;
      return c.Replace(Cat({c.All(), {LPF("@SDV2", int(n)), Int(2), Op(L_POW)}}));
    case 0x94: case 0x96:
      if (!v3 || n < 1) return 1;
      return c.Replace(Cat({c.All(), {LPF("@SDV2", int(n))}}));
    default: return f.lp ? 0 : 1;
  }
}

// ---- Lotus bytes --------------------------------------------------------------------------

uint16_t Rel(int offset) { return uint16_t(0x8000 | (offset & 0x3FFF)); }

// Writes a two-byte count, the tokens and the end code 03. On false the buffer may hold part of a
// formula, and lpstowjs then writes the text form over it.
bool WjPut(const List& post, int col, int row, Out& o) {
  o.Put16(0);
  for (const Tok& t : post) {
    if (o.n - 2 > 240) return false;
    switch (t.kind) {
      case K_FUNC: {
        o.Put(uint8_t(t.lotus));
        int r = FindWjByLotus(t.lotus);
        // WjScan reads the count byte under the same test on the table, so the two must stay in
        // step.
        if (r >= 0 && kWj[r].args == 255) o.Put(t.args);
        break;
      }
      case K_OP: o.Put(uint8_t(t.lotus)); break;
      case K_PAREN: o.Put(0x04); break;
      case K_OPERAND:
        switch (t.opnd) {
          case O_NUMBER: case O_INTEGER:
            // The value alone decides, not the token's type: 5 takes two bytes after its code,
            // while 2.5 and 40000 take the double and a zero byte.
            if (t.num >= -32768 && t.num <= 32767 && t.num == std::floor(t.num)) {
              o.Put(0x05);
              o.Put16(uint16_t(int16_t(t.num)));
            } else {
              uint8_t d[8];
              PutDouble(d, t.num);
              o.Put(0x00);
              o.Bytes(d, 8);
              o.Put(0);
            }
            break;
          case O_CELL:
            o.Put(0x01);
            o.Put16(Rel(t.c1 - col));
            o.Put16(Rel(t.r1 - row));
            break;
          case O_AREA:
            o.Put(0x02);
            o.Put16(Rel(t.c1 - col));
            o.Put16(Rel(t.r1 - row));
            o.Put16(Rel(t.c2 - col));
            o.Put16(Rel(t.r2 - row));
            break;
          case O_STRING: {
            std::string sj(t.str.size(), '\0');
            if (!sj.empty())
              inttosj(&sj[0], reinterpret_cast<const uint8_t*>(t.str.data()), int16_t(sj.size()), 0);
            if (sj.find('\0') != std::string::npos) return false;  // would end the text early
            o.Put(0x06);
            o.Bytes(sj.data(), sj.size());
            o.Put(0);
            break;
          }
          default: return false;
        }
        break;
      default: return false;
    }
  }
  o.Put(0x03);
  // The limit of 160 includes the two count bytes, whereas the count stored below covers only the
  // tokens and the end code.
  if (!o.ok || o.n > 160) return false;
  o.p[0] = uint8_t(o.n - 2);
  o.p[1] = uint8_t((o.n - 2) >> 8);
  return true;
}

// Words below 8192 are absolute, 8000 to 9FFF are forward offsets, and the rest are offsets from
// C000, so BFFF is -1. The sum wraps at 256 columns or 8192 rows: column 250 with offset 10 gives
// 4. A sum below zero keeps its sign.
int Coord(uint16_t word, int own, bool isCol) {
  int v;
  if (word < 8192) return word;
  if (word >= 0x8000 && word <= 0x9FFF) v = own + (word - 0x8000);
  else v = own + int16_t(uint16_t(word - 0xC000));
  int mag = std::abs(v) & (isCol ? 0xFF : 0x1FFF);
  return v < 0 ? -mag : mag;
}

// Lotus bytes (without the count word) into a postfix list: the token count, or -1.
int WjScan(const uint8_t* b, int n, int col, int row, List& post) {
  post.clear();
  int p = 0;
  // The end code, the end of the bytes or kMaxTokens ends the scan, whichever comes first; a
  // formula without an end code is accepted.
  while (p < n && int(post.size()) < kMaxTokens) {
    const uint8_t code = b[p];
    if (code == 0x03) break;
    int r = FindWjByLotus(code);
    if (r < 0) return -1;
    const WjRow& x = kWj[r];
    ++p;
    Tok t;
    t.kind = x.kind;
    t.lp = x.lp;
    t.lotus = code;
    t.prec = x.prec;
    t.name = x.lotusName;
    t.wjRow = int16_t(r);
    if (x.kind == K_OPERAND) {
      switch (code) {
        case 0x00:
          if (p + 9 > n) return -1;
          t.opnd = O_NUMBER;
          t.num = GetDouble(b + p);
          p += 9;
          break;
        case 0x01: case 0x02: {
          const int k = code == 0x01 ? 4 : 8;
          if (p + k > n) return -1;
          t.opnd = code == 0x01 ? O_CELL : O_AREA;
          t.lp = 0xB1;
          t.c1 = Coord(Get16(b + p), col, true);
          t.r1 = Coord(Get16(b + p + 2), row, false);
          if (code == 0x02) {
            t.c2 = Coord(Get16(b + p + 4), col, true);
            t.r2 = Coord(Get16(b + p + 6), row, false);
          }
          p += k;
          break;
        }
        case 0x05:
          if (p + 2 > n) return -1;
          t.opnd = O_INTEGER;
          t.num = int16_t(Get16(b + p));
          p += 2;
          break;
        case 0x06: {
          // The text must end with a zero inside the formula; without one its length cannot be
          // found and the scan fails.
          const void* z = std::memchr(b + p, 0, size_t(n - p));
          if (!z) return -1;
          int len = int(static_cast<const uint8_t*>(z) - (b + p));
          t.opnd = O_STRING;
          t.str.assign(reinterpret_cast<const char*>(b + p), size_t(len));
          p += len + 1;
          break;
        }
        default: return -1;
      }
    } else if (x.kind == K_PAREN) {
      t = Close();
    } else if (x.kind == K_OP) {
      t.unary = code == 0x08 || code == 0x17 || code == 0x16;
    } else if (x.kind == K_FUNC) {
      t.rowArgs = x.args;
      if (x.args == 255) {
        if (p + 1 > n) return -1;
        t.args = b[p++];
      } else {
        t.args = x.args;
      }
      t.list = t.args > 0;
    } else {
      return -1;
    }
    post.push_back(t);
  }
  return int(post.size());
}

bool WjDump(const List& in, std::string& s, int cap) {
  char b[32];
  for (const Tok& t : in) {
    std::string piece;
    if (t.kind == K_OPERAND) {
      switch (t.opnd) {
        case O_NUMBER: piece = Dtoa(t.num); break;
        case O_INTEGER:
          std::snprintf(b, sizeof b, "%d", int(t.num));
          piece = b;
          break;
        case O_STRING: piece = "\"" + t.str + "\""; break;
        case O_CELL: piece = CellName(t.c1 + 1, t.r1 + 1, 512, 8192); break;
        case O_AREA:
          piece = CellName(t.c1 + 1, t.r1 + 1, 512, 8192) + ".." + CellName(t.c2 + 1, t.r2 + 1, 512, 8192);
          break;
        default: return true;
      }
    } else if (t.kind == K_END) {
      return true;
    } else {
      piece = t.name;
    }
    s += piece;
    if (int(s.size()) > cap) return false;
  }
  return true;
}

Tok LeadPlus() { return Op(L_PLUS); }

// outLen is the room on entry and the text length on return, not counting the closing zero, for
// which there must be room as well.
bool CopyOut(const std::string& s, uint8_t* out, int16_t* outLen) {
  if (!out || !outLen || int(s.size()) + 1 > *outLen) return false;
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  *outLen = int16_t(s.size());
  return true;
}

}  // namespace
}  // namespace formula

using namespace formula;

extern "C" {

// Sets the state for later calls in both directions: mode -1 makes them refuse, and 1 turns on the
// rewrites.
int16_t kanlevel(int16_t mode, int16_t version) {
  w.mode = mode;
  w.version = version;
  return 0;
}

int16_t get_kanbuf(void) {
  w.bufs = true;
  return 0;
}

int16_t free_kanbuf(void) {
  w.bufs = false;
  return 0;
}

// Returns 0 with formula bytes, 1 with the formula as text when the bytes cannot be made, and -1
// on failure. outLen carries the room in and the length out.
int16_t lpstowjs(int16_t version, int16_t col, int16_t row, int16_t length, const uint8_t* formula,
                 int16_t* outLen, uint8_t* out, int16_t* kind) {
  try {
    if (w.mode == -1 || !formula || !out || !outLen || length < 0 || length > kWjFormulaMax)
      return -1;
    LpScanHooks h{Dir::Lotus, version, col, row, 0, 0, 0, nullptr, nullptr};
    List in, post;
    int r = ScanLp(formula, length, h, in);
    if (r < 0) return -1;
    if (r == 0) r = ToPost(in, post, false);
    if (r == 0) {
      if (w.mode == 1) {
        w.mark = 0;
        r = RulePass(post, ToLotusRule, nullptr);
        if (r == 0 && kind) *kind = w.mark;
      } else {
        r = RulePass(post, CheckRule, nullptr);
      }
    }
    if (r == 0) {
      Out o(out, *outLen);
      if (WjPut(post, col, row, o)) {
        *outLen = int16_t(o.n);
        return 0;
      }
    }
    // The text is made from the original bytes, since post may be half rewritten by now. cap
    // leaves a byte for the closing zero.
    std::string s;
    int cap = *outLen - 1 < kWjTextMax ? *outLen - 1 : kWjTextMax;
    if (!LpDump(formula, length, version, Dir::Lotus, s, cap)) return -1;
    return CopyOut(s, out, outLen) ? 1 : -1;
  } catch (...) {
    return -1;
  }
}

// Here the formula starts with its own count word, while lpstowjs is given a length. The result is
// 0 for LANPLAN bytes, 1 for Lotus text and -1 for failure, which includes a formula without
// tokens.
int16_t wjstolps(int16_t version, int16_t col, int16_t row, const uint8_t* formula,
                 int16_t* outLen, uint8_t* out) {
  try {
    if (w.mode == -1 || !formula || !out || !outLen) return -1;
    const int n = Get16(formula);
    const uint8_t* b = formula + 2;
    List post, in;
    int r = WjScan(b, n, col, row, post);
    if (r < 1) return -1;
    bool ok = w.mode != 1 || RulePass(post, ToLanplanRule, nullptr) == 0;
    if (ok) {
      Tok lead = LeadPlus();
      if (ToInfix(post, in, &lead, false) != 0) return -1;
      Out o(out, *outLen);
      if (LpPut(in, version, o, false)) {
        *outLen = int16_t(o.n);
        return 0;
      }
    }
    // The rule pass may have changed post, so the bytes are scanned again before the text in Lotus
    // terms is made.
    if (WjScan(b, n, col, row, post) < 1) return -1;
    Tok lead = LeadPlus();
    if (ToInfix(post, in, &lead, false) != 0) return -1;
    std::string s;
    int cap = *outLen - 1 < kWjTextMax ? *outLen - 1 : kWjTextMax;
    if (!WjDump(in, s, cap)) return -1;
    return CopyOut(s, out, outLen) ? 1 : -1;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
