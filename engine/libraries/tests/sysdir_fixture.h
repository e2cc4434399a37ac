// A LANFILE directory SYS@DIR built record by record from its layout, for the tests of the
// directory reader and of its callers (the record sessions, the directory list job).
//
// Records are kept in ASCII as the reader sees them after its translation; `Records` and
// `Bytes` give them in EBCDIC as they are stored. 16-bit numbers are little-endian. A
// record never touched is 256 blanks.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platterlib/codes/ebcdic.h"

namespace sysdir {

class Builder {
 public:
  static constexpr int kRec = 256;

  std::vector<uint8_t>& Rec(int32_t n) {
    auto& r = recs_[n];
    if (r.empty()) r.assign(kRec, ' ');
    return r;
  }
  uint8_t* At(int32_t rec, int off) { return Rec(rec).data() + off; }
  void Put(int32_t rec, int off, const char* text) {
    std::memcpy(At(rec, off), text, std::strlen(text));
  }
  void Le(int32_t rec, int off, int16_t v) {
    At(rec, off)[0] = uint8_t(v);
    At(rec, off)[1] = uint8_t(v >> 8);
  }
  // Byte i of the 512-byte header (records 0-1).
  uint8_t* H(int i) { return At(i / kRec, i % kRec); }
  // Byte i of the area that begins at record first.
  uint8_t* Area(int32_t first, int i) { return At(first + i / kRec, i % kRec); }

  // The directory the directory editor creates: the letter "D", 16 free slots, the three
  // descriptors, 16 empty definitions and the end record 155.
  Builder& Fresh() {
    H(0)[0] = 'D';
    for (int i = 0; i < 16; ++i) {
      Slot(i, "", 0);
      *H(2 + 30 * i + 12) = 8;
      Put(2 + 8 * i, 0, "M");
    }
    const int16_t desc[3][2] = {{146, 8}, {130, 4}, {138, 8}};
    for (int d = 0; d < 3; ++d) {
      uint8_t* p = H(482 + 6 * d);
      p[0] = 0;
      p[1] = ' ';
      p[2] = uint8_t(desc[d][0]);
      p[3] = uint8_t(desc[d][0] >> 8);
      p[4] = uint8_t(desc[d][1]);
      p[5] = uint8_t(desc[d][1] >> 8);
    }
    for (int32_t r = 130; r <= 154; ++r) Rec(r);
    Put(155, 0, "##EOD LANFILE4 REV=04.000 COMN    A 610601");
    return *this;
  }

  // Header slot i alone: data name (its bytes as stored) and status. (Slots run across
  // the two header records, so every byte goes by its header offset.)
  void Slot(int i, const std::string& name, int8_t status) {
    int s = 2 + 30 * i;
    for (int b = 0; b < 8; ++b) *H(s + b) = uint8_t(b < int(name.size()) ? name[size_t(b)] : ' ');
    *H(s + 8) = uint8_t(status);
    int16_t def = int16_t(2 + 8 * i);
    *H(s + 10) = uint8_t(def);
    *H(s + 11) = uint8_t(def >> 8);
  }
  // A basic entry in slot i with its definition at record 2 + 8i.
  void Basic(int i, const std::string& name, int8_t status, int16_t items, int16_t reclen,
             const std::string& file = "DATA") {
    Slot(i, name, status);
    int32_t def = 2 + 8 * i;
    Put(def, 0, "M");
    std::memset(At(def, 2), ' ', 8);
    std::memcpy(At(def, 2), file.data(), file.size() < 8 ? file.size() : 8);
    Le(def, 10, items);
    Le(def, 12, reclen);
  }
  // Item k of basic entry i: digits and decimals at 12/13 and at 16/17, attribute letters
  // at 14 and 18.
  void Item(int i, int k, const char* name, int8_t d, int8_t f, char a, char b = ' ',
            int8_t d2 = 0, int8_t f2 = 0) {
    auto at = [&](int off) { return Area(2 + 8 * i, 48 + 20 * k + off); };
    for (int c = 0; c < 10 && name[c]; ++c) *at(c) = uint8_t(name[c]);
    *at(12) = uint8_t(d);
    *at(13) = uint8_t(f);
    *at(14) = uint8_t(a);
    *at(16) = uint8_t(d2);
    *at(17) = uint8_t(f2);
    *at(18) = uint8_t(b);
  }
  // The number of extension groups (record 158, byte 201).
  void Groups(int8_t n) { At(158, 201)[0] = uint8_t(n); }
  // Extension slot k of group j (directory index 16 (j + 1) + k).
  void Extension(int j, int k, const std::string& name, int8_t status, int16_t defrec,
                 const std::string& file) {
    int32_t first = 208 + 163 * j;
    for (int r = 0; r < 3; ++r) Rec(first + r);
    // A slot may run across two records of the group.
    auto at = [&](int off) { return Area(first, 44 * k + off); };
    auto put = [&](int off, const std::string& t) {
      for (int b = 0; b < 8; ++b) *at(off + b) = uint8_t(b < int(t.size()) ? t[size_t(b)] : ' ');
    };
    put(4, name);
    *at(12) = uint8_t(status);
    *at(14) = uint8_t(defrec);
    *at(15) = uint8_t(defrec >> 8);
    put(34, file);
  }

  // Records 0..count-1 as stored (EBCDIC).
  std::vector<std::vector<uint8_t>> Records(int32_t count) const {
    std::vector<std::vector<uint8_t>> out;
    for (int32_t r = 0; r < count; ++r) {
      out.emplace_back(size_t(kRec));
      Stored(r, out.back().data());
    }
    return out;
  }
  std::vector<uint8_t> Bytes(int32_t count) const {
    std::vector<uint8_t> out(size_t(count) * kRec);
    for (int32_t r = 0; r < count; ++r) Stored(r, out.data() + size_t(r) * kRec);
    return out;
  }
  // Record rec as stored, into out (256 bytes).
  void Stored(int32_t rec, uint8_t* out) const {
    std::vector<uint8_t> r(size_t(kRec), ' ');
    auto it = recs_.find(rec);
    if (it != recs_.end()) r = it->second;
    atoen(out, r.data(), kRec);
  }

  // A record reader for lanfdir::ParseDirectory; records from `fail` on cannot be read.
  static bool Read(void* ctx, int32_t rec, uint8_t* out) {
    auto* b = static_cast<Builder*>(ctx);
    if (rec >= b->fail) return false;
    b->Stored(rec, out);
    return true;
  }
  int32_t fail = 1 << 30;

 private:
  std::map<int32_t, std::vector<uint8_t>> recs_;
};

}  // namespace sysdir
