// A readable notation for formula bytes in the tests, turned into bytes here.
//
// LANPLAN: + - * / ^ & = < > ( ) , :  the bytes themselves;  @HH function code HH;  AND OR;
//   NAMEn named range n;  n:V number;  "TEXT" string;  A1 cell (B1 form in LANPLAN 3, B9 in
//   LANPLAN 5);  A1:B2 range;  xHH any byte;  NUL.
// Excel (after the count word, which is added): C:r,c cell;  A:r1,r2,c1,c2 area;  i:V integer;
//   n:V number;  s:"TEXT" string;  f:N function;  fv:K,N function with count;  + - * / ^ & <
//   <= = >= > <> u+ u- () %;  xHH any byte.
// Lotus (count word and end code added): C:dc,dr cell by offsets;  R:dc1,dr1,dc2,dr2 range;
//   i:V;  n:V;  s:"TEXT";  F:HH function;  F:HH,k with count byte;  + - * / ^ = <> <= >= < >
//   #AND# #OR# #NOT# & u- u+ ();  xHH.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platterlib/codes/kanjifld.h"
#include "platterlib/fields/dblfmt.h"

namespace notation {

using Bytes = std::vector<uint8_t>;

// A quote switches a flag that makes spaces ordinary characters, and the quotes stay in the token
// for Quoted to find. So A1 "a b" + gives three tokens, and an unclosed quote runs to the end of
// the line.
inline std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    size_t j = i;
    bool q = false;
    while (j < s.size() && (q || s[j] != ' ')) {
      if (s[j] == '"') q = !q;
      ++j;
    }
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}
// Low byte first, and only the low 16 bits survive: 0x0102 goes out as 02 01, and -1 as FF FF.
inline void P16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void PD(Bytes& b, double v) {
  uint8_t d[8];
  std::memcpy(d, &v, 8);
  b.insert(b.end(), d, d + 8);
}
inline std::vector<int> Nums(const std::string& s) {
  std::vector<int> v;
  std::stringstream ss(s);
  std::string x;
  while (std::getline(ss, x, ',')) v.push_back(std::atoi(x.c_str()));
  return v;
}
// Takes the text between the first and the last quote, so quotes in between stay part of the
// string.
inline std::string Quoted(const std::string& t) {
  size_t a = t.find('"'), z = t.rfind('"');
  return t.substr(a + 1, z - a - 1);
}
// Needs one or two capitals and then nothing but digits. The column counts from 1 in base 26: AB12
// gives column 1*26+2 = 28 and row 12. col is overwritten even when the result is false.
inline bool CellRef(const std::string& t, int& col, int& row) {
  size_t i = 0;
  col = 0;
  while (i < t.size() && t[i] >= 'A' && t[i] <= 'Z') col = col * 26 + (t[i++] - 'A' + 1);
  if (i == 0 || i > 2 || i >= t.size()) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  row = std::atoi(t.c_str() + i);
  return true;
}

// The order of the tests decides what a token means: single characters go first, so + and : are
// plain bytes, and n: is tested before the range branch, which also looks for a colon. No end byte
// is added; a case that needs one says NUL.
inline Bytes Lp(const std::string& s, int version) {
  Bytes b;
  // Coordinates go out 1-based, as CellRef gives them, column first. Version 0 writes one byte
  // each, so A1 is B1 01 01; other versions write words, B9 01 00 01 00.
  auto ref = [&](int c, int r) {
    if (version) {
      b.push_back(0xB9);
      P16(b, c);
      P16(b, r);
    } else {
      b.push_back(0xB1);
      b.push_back(uint8_t(c));
      b.push_back(uint8_t(r));
    }
  };
  for (const std::string& t : Split(s)) {
    int c, r, c2, r2;
    if (t.size() == 1) {
      b.push_back(uint8_t(t[0]));
    } else if (t[0] == '@') {
      b.push_back('@');
      b.push_back(uint8_t(std::strtol(t.c_str() + 1, nullptr, 16)));
    } else if (t == "AND") {
      b.push_back(0xA4);
    } else if (t == "OR") {
      b.push_back(0xA5);
    } else if (t == "NUL") {
      b.push_back(0);
    } else if (t.compare(0, 4, "NAME") == 0) {
      b.push_back(0xC0);
      b.push_back(uint8_t(std::atoi(t.c_str() + 4)));
    } else if (t.compare(0, 2, "n:") == 0) {
      double v = std::atof(t.c_str() + 2);
      uint8_t m[8];
      dbltolp(&v, m);
      b.push_back(0x1F);
      if (version) P16(b, 0);
      b.insert(b.end(), m, m + 8);
    } else if (t[0] == '"') {
      std::string sj = Quoted(t);
      // The spare byte keeps the buffer from being empty for an empty string, where the conversion
      // is skipped. As many bytes are copied below as went in, so the converted text has to keep
      // its length.
      std::vector<uint8_t> ic(sj.size() + 1);
      if (!sj.empty()) sjtoint(ic.data(), sj.data(), int16_t(sj.size()), 0);
      b.push_back(0x22);
      if (version) P16(b, int(sj.size()));
      else b.push_back(uint8_t(sj.size()));
      b.insert(b.end(), ic.begin(), ic.begin() + long(sj.size()));
    } else if (t[0] == 'x') {
      b.push_back(uint8_t(std::strtol(t.c_str() + 1, nullptr, 16)));
    } else if (t.find(':') != std::string::npos &&
               CellRef(t.substr(0, t.find(':')), c, r) && CellRef(t.substr(t.find(':') + 1), c2, r2)) {
      // Both halves carry the cell code: in version 0, A1:B2 becomes B1 01 01 3A B1 02 02.
      ref(c, r);
      b.push_back(':');
      ref(c2, r2);
    } else if (CellRef(t, c, r)) {
      ref(c, r);
    } else {
      throw std::runtime_error("bad LANPLAN token " + t);
    }
  }
  return b;
}

// biff8 picks the width of the coordinates and the string header, layout3 the width of function
// numbers. The body is collected first because the count word in front holds its length, without
// the word itself.
inline Bytes Xl(const std::string& s, bool biff8, bool layout3 = false) {
  Bytes b;
  static const struct { const char* n; uint8_t c; } ops[] = {
      {"+", 0x03}, {"-", 0x04}, {"*", 0x05}, {"/", 0x06}, {"^", 0x07}, {"&", 0x08}, {"<", 0x09},
      {"<=", 0x0A}, {"=", 0x0B}, {">=", 0x0C}, {">", 0x0D}, {"<>", 0x0E}, {"u+", 0x12},
      {"u-", 0x13}, {"%", 0x14}, {"()", 0x15}};
  for (const std::string& t : Split(s)) {
    bool done = false;
    // Whole tokens are compared, so < cannot match the start of <=. The flag is needed because a
    // continue in here would only go on with the operator table.
    for (const auto& o : ops)
      if (t == o.n) {
        b.push_back(o.c);
        done = true;
      }
    if (done) continue;
    std::string a = t.substr(t.find(':') + 1);
    if (t.compare(0, 2, "C:") == 0) {
      auto v = Nums(a);
      b.push_back(0x44);
      if (biff8) {
        P16(b, v[0]);
        // The top two bits mark row and column as relative. BIFF8 keeps them in the column word,
        // earlier layouts in the row word: C:0,1 gives 44 00 00 01 C0 or 44 00 C0 01.
        P16(b, v[1] | 0xC000);
      } else {
        P16(b, v[0] | 0xC000);
        b.push_back(uint8_t(v[1]));
      }
    } else if (t.compare(0, 2, "A:") == 0) {
      auto v = Nums(a);
      b.push_back(0x25);
      if (biff8) {
        P16(b, v[0]);
        P16(b, v[1]);
        P16(b, v[2] | 0xC000);
        P16(b, v[3] | 0xC000);
      } else {
        P16(b, v[0] | 0xC000);
        P16(b, v[1] | 0xC000);
        b.push_back(uint8_t(v[2]));
        b.push_back(uint8_t(v[3]));
      }
    } else if (t.compare(0, 2, "i:") == 0) {
      b.push_back(0x1E);
      P16(b, std::atoi(a.c_str()));
    } else if (t.compare(0, 2, "n:") == 0) {
      b.push_back(0x1F);
      PD(b, std::atof(a.c_str()));
    } else if (t.compare(0, 2, "s:") == 0) {
      std::string q = Quoted(a);
      b.push_back(0x17);
      b.push_back(uint8_t(q.size()));
      // BIFF8 strings carry a flag byte after the length; 0 says one byte per character.
      if (biff8) b.push_back(0);
      b.insert(b.end(), q.begin(), q.end());
    } else if (t.compare(0, 3, "fv:") == 0) {
      auto v = Nums(t.substr(3));
      b.push_back(0x42);
      b.push_back(uint8_t(v[0]));
      if (layout3) b.push_back(uint8_t(v[1]));
      else P16(b, v[1]);
    } else if (t.compare(0, 2, "f:") == 0) {
      b.push_back(0x41);
      if (layout3) b.push_back(uint8_t(std::atoi(a.c_str())));
      else P16(b, std::atoi(a.c_str()));
    } else if (t[0] == 'x') {
      b.push_back(uint8_t(std::strtol(t.c_str() + 1, nullptr, 16)));
    } else {
      throw std::runtime_error("bad Excel token " + t);
    }
  }
  Bytes out;
  P16(out, int(b.size()));
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The count word covers the end code 03 but not itself: i:1 gives 04 00 05 01 00 03.
inline Bytes Wj(const std::string& s) {
  Bytes b;
  static const struct { const char* n; uint8_t c; } ops[] = {
      {"+", 0x09}, {"-", 0x0A}, {"*", 0x0B}, {"/", 0x0C}, {"^", 0x0D}, {"=", 0x0E},
      {"<>", 0x0F}, {"<=", 0x10}, {">=", 0x11}, {"<", 0x12}, {">", 0x13}, {"#AND#", 0x14},
      {"#OR#", 0x15}, {"#NOT#", 0x16}, {"u-", 0x08}, {"u+", 0x17}, {"&", 0x18}, {"()", 0x04}};
  // An offset keeps its low 14 bits under a set top bit, the form that Coord in wjsiki.cpp reads:
  // 2 gives 8002 and -1 gives BFFF.
  auto rel = [&](int off) { P16(b, 0x8000 | (off & 0x3FFF)); };
  for (const std::string& t : Split(s)) {
    bool done = false;
    for (const auto& o : ops)
      if (t == o.n) {
        b.push_back(o.c);
        done = true;
      }
    if (done) continue;
    std::string a = t.substr(t.find(':') + 1);
    if (t.compare(0, 2, "C:") == 0) {
      auto v = Nums(a);
      b.push_back(0x01);
      rel(v[0]);
      rel(v[1]);
    } else if (t.compare(0, 2, "R:") == 0) {
      auto v = Nums(a);
      b.push_back(0x02);
      for (int x : v) rel(x);
    } else if (t.compare(0, 2, "i:") == 0) {
      b.push_back(0x05);
      P16(b, std::atoi(a.c_str()));
    } else if (t.compare(0, 2, "n:") == 0) {
      b.push_back(0x00);
      PD(b, std::atof(a.c_str()));
      // With this zero the number takes nine bytes after its code, and WjScan steps over all nine.
      b.push_back(0);
    } else if (t.compare(0, 2, "s:") == 0) {
      std::string q = Quoted(a);
      b.push_back(0x06);
      b.insert(b.end(), q.begin(), q.end());
      b.push_back(0);
    } else if (t.compare(0, 2, "F:") == 0) {
      auto c = a.find(',');
      // The function code is hex and strtol stops at the comma; the count after it is decimal.
      // F:50,2 gives 50 02.
      b.push_back(uint8_t(std::strtol(a.c_str(), nullptr, 16)));
      if (c != std::string::npos) b.push_back(uint8_t(std::atoi(a.c_str() + c + 1)));
    } else if (t[0] == 'x') {
      b.push_back(uint8_t(std::strtol(t.c_str() + 1, nullptr, 16)));
    } else {
      throw std::runtime_error("bad Lotus token " + t);
    }
  }
  b.push_back(0x03);
  Bytes out;
  P16(out, int(b.size()));
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace notation
