// Shared side of the tests of exports into the hand-made indexed databases (tools/mkmdb OUT
// 3|4 indexed, built into <build>/jet-fixtures): the database copied into the test's folder,
// office records of 商品's layout, an export run, and a few fields of its pages.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/osfile_fault.h"
#include "engine/datafile/access/tests/acstest.h"
#include "engine/datafile/recfld.h"
#include "platform/jet/bytes.h"
#include "platterlib/codes/kanji.h"
#include "engine/core/jobrun.h"

namespace idxtest {

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif
constexpr uint16_t kRecLen = 64;
constexpr uint32_t kItemsDef = 4;  // 商品's definition page

struct Item {
  int32_t id;
  std::string name;
  int16_t qty;
  double price;
};

inline bool FileThere(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

class Indexed : public acstest::Fixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    acstest::Fixture::SetUp();
    version_ = GetParam();
    std::string src = testsupport::BinaryDir() + kSep + "jet-fixtures" + kSep + "indexed" +
                      std::to_string(version_) + ".mdb";
    db_ = dir_.file("user.mdb");
    ASSERT_TRUE(testsupport::WriteFileBytes(db_, testsupport::ReadFileBytes(src))) << src;
    fields_ = {{"ID", "NU", 9}, {"NAME", "AK", 20}, {"QTY", "NU", 4}, {"PRICE", "SU", 7, 2}};
    fld_ = SaveFields(fields_);
  }

  // An office file of 商品's layout on the PTOS volume.
  void Items(const std::string& name, const std::vector<Item>& items) {
    dftest::UseFields(fields_);
    ASSERT_EQ(fldtblchg(3, 1), 0);
    ASSERT_EQ(kan_init(data_.c_str()), 0);
    std::vector<std::vector<uint8_t>> recs;
    for (const Item& it : items) {
      std::vector<uint8_t> rec(kRecLen, 0x40);
      ASSERT_EQ(ibrec_init(rec.data(), 3), 0);
      ASSERT_EQ(ibrec_numset(rec.data(), 0, double(it.id)), 0);
      ASSERT_EQ(ibrec_strset(rec.data(), 1, it.name.data(), int16_t(it.name.size()), 3, 0), 0);
      ASSERT_EQ(ibrec_numset(rec.data(), 2, double(it.qty)), 0);
      ASSERT_EQ(ibrec_numset(rec.data(), 3, it.price), 0);
      recs.push_back(rec);
    }
    kan_term();
    dftest::NewRun();
    WriteOffice(dftest::kPtos, name, kRecLen, 256, recs);
  }

  // The office file exported into 商品 (outmode 3 appends, 2 replaces the table).
  int16_t Export(const std::string& name, uint8_t outmode) {
    ibxfmprm_s p = Job(dftest::kPtos, name, db_, fld_, outmode);
    p.reclen = kRecLen;
    p.blklen = 256;
    return Run(0, p, "商品");
  }

  uint32_t Page() const { return version_ == 4 ? 4096 : 2048; }
  bool SamePage(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t pg) const {
    size_t at = size_t(pg) * Page();
    return a.size() >= at + Page() && b.size() >= at + Page() &&
           std::equal(a.begin() + at, a.begin() + at + Page(), b.begin() + at);
  }
  // 商品's physical and logical index counts.
  std::pair<uint32_t, uint32_t> IndexCounts(const std::vector<uint8_t>& img) const {
    const jet::Layout& L = jet::LayoutOf(version_ == 4);
    const uint8_t* d = img.data() + size_t(kItemsDef) * Page();
    return {jet::Le32(d + L.tdNumRealIdx), jet::Le32(d + L.tdNumIdx)};
  }
  uint32_t RowCount(const std::vector<uint8_t>& img) const {
    const jet::Layout& L = jet::LayoutOf(version_ == 4);
    return jet::Le32(img.data() + size_t(kItemsDef) * Page() + L.tdRows);
  }

  int version_ = 4;
  std::string db_, fld_;
  std::vector<dftest::Field> fields_;
};

}  // namespace idxtest
