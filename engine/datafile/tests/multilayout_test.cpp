// Choosing the layout of each record of a multi-layout file.
#include <gtest/gtest.h>

#include "engine/datafile/tests/dftest.h"
#include "engine/datafile/fldstate.h"
#include "engine/datafile/recfld.h"
#include "platterlib/codes/ebcdic.h"

namespace {

using dftest::Field;

class MultiLayout : public dftest::Clean {
 protected:
  void SetUp() override {
    dftest::Clean::SetUp();
    a_ = Fld("a.fld", {{"A1", "AK", 4}, {"A2", "NU", 5}});
    b_ = Fld("b.fld", {{"B1", "SP", 7, 2}, {"B2", "AK", 2}, {"B3", "B4", 9}});
    c_ = Fld("c.fld", {{"G", "  ", 0, 0, 1, 4}, {"C1", "AK", 1, 0, 2}});
    ASSERT_EQ(fldinit(), 0);
    ASSERT_EQ(fldtblinit(), 0);
  }
  std::string Fld(const std::string& name, const std::vector<Field>& f) {
    std::string p = dir_.file(name);
    testsupport::WriteFileBytes(p, dftest::FldFile("QB6", f, false));
    return p;
  }
  void Load(const std::vector<std::pair<std::string, std::string>>& layouts, int16_t selpos = 3) {
    std::string m = dir_.file("x.mlt");
    testsupport::WriteFileBytes(m, dftest::MltFile(selpos, layouts));
    ASSERT_EQ(fldlod(m.c_str(), 0), 1);
    ASSERT_EQ(fldtblchg(0, 1), 0);
  }
  static std::vector<uint8_t> Rec(uint8_t sel) {
    std::vector<uint8_t> r(16, 0x40);
    r[2] = sel;
    return r;
  }
  static std::string FirstName() { return std::string(get_tblptr()->ent[0].name, 2); }
  std::string a_, b_, c_;
};

TEST_F(MultiLayout, SelectorsChooseLayouts) {
  Load({{"F1", a_}, {"A", b_}, {"C0", c_}, {"F9", ""}});
  struct Case {
    uint8_t sel;
    int16_t result;
    const char* first;
  } cases[] = {
      {0xF1, 1, "A1"},   // hexadecimal selector
      {0xF1, 0, "A1"},   // same layout: nothing reloaded
      {0xC1, 1, "B1"},   // "A" in the office-computer code
      {0xC0, 1, "C1"},
      {0x00, 1, "A1"},   // no match: the first usable layout
      {0xF9, 2, "A1"},   // no path: skip the record, layout unchanged
      {0xC1, 1, "B1"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> r = Rec(c.sel);
    EXPECT_EQ(MultiFieldChange(r.data(), 0, 1), c.result) << int(c.sel);
    EXPECT_EQ(FirstName(), c.first) << int(c.sel);
  }
  EXPECT_EQ(+get_tblptr()->count, 3);
  EXPECT_EQ(MultiFieldChange(nullptr, 0, 1), 1);  // no record: layout 0
  EXPECT_EQ(FirstName(), "A1");
}

TEST_F(MultiLayout, NumbersOfAlternatingLayoutsAreReadByTheirOwnLayout) {
  // The same bytes read by whichever layout the record chose: each layout's fields are
  // compiled once and kept, and a switch must not leave the other layout's readers live.
  Load({{"F1", a_}, {"F2", b_}});
  std::vector<uint8_t> r = {0x00, 0x12, 0xF1, 0x4C, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0x40,
                            0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
  // a: A1 AK 4 (0-3), A2 NU 5 (4-8); b: B1 SP 7,2 (0-3), B2 AK 2 (4-5), B3 B4 (6-9).
  // B1's third byte is the selector F2 (digits 5 and 2).
  const double a[3] = {0, 12345, 0}, b[3] = {125.24, 0, -202050240};
  for (uint8_t sel : {0xF1, 0xF2, 0xF1, 0xF1, 0xF2, 0xF2, 0xF1}) {
    r[2] = sel;
    ASSERT_GE(MultiFieldChange(r.data(), 0, 1), 0);
    const double* want = sel == 0xF1 ? a : b;
    for (int16_t i = 0; i < 3; ++i) {
      double v = -1;
      EXPECT_EQ(msrec_numset(&v, i, r.data()), 0);
      EXPECT_DOUBLE_EQ(v, want[i]) << int(sel) << " field " << i;
    }
  }
}

TEST_F(MultiLayout, WithoutAMultiLayoutNothingChanges) {
  ASSERT_EQ(fldlod(a_.c_str(), 0), 0);
  std::vector<uint8_t> r = Rec(0xF1);
  EXPECT_EQ(MultiFieldChange(r.data(), 0, 1), 0);
  int16_t n = -1;
  ASSERT_EQ(fldtblchg(0, 1), 0);
  EXPECT_EQ(GetMultiFildCnt(&n, 0, 1), 0);
  EXPECT_EQ(n, 2);
}

TEST_F(MultiLayout, AlternatingLayoutsMatchFreshLoads) {
  Load({{"F1", a_}, {"F2", b_}, {"F3", c_}});
  // What each layout gives when loaded and flattened on its own.
  std::vector<std::vector<uint8_t>> fresh;
  for (const std::string& p : {a_, b_, c_}) {
    fldset_s keep = *get_fldptr();
    ASSERT_EQ(datafile::ReadFieldFile(p.c_str(), get_fldptr(), nullptr), 0);
    fldtblchg(0, 1);
    const uint8_t* t = reinterpret_cast<const uint8_t*>(get_tblptr());
    fresh.emplace_back(t, t + sizeof(fldtbl_s));
    *get_fldptr() = keep;
  }
  // The files go: every switch below must come from what the session kept.
  std::vector<uint8_t> first = Rec(0xF1);
  ASSERT_EQ(MultiFieldChange(first.data(), 0, 1), 1);
  std::remove(a_.c_str());
  std::remove(b_.c_str());
  std::remove(c_.c_str());
  uint8_t order[] = {0xF2, 0xF1, 0xF3, 0xF2, 0xF3, 0xF1, 0xF2};
  for (uint8_t sel : order) {
    std::vector<uint8_t> r = Rec(sel);
    ASSERT_EQ(MultiFieldChange(r.data(), 0, 1), 1) << int(sel);
    const uint8_t* t = reinterpret_cast<const uint8_t*>(get_tblptr());
    EXPECT_EQ(std::vector<uint8_t>(t, t + sizeof(fldtbl_s)), fresh[sel - 0xF1]) << int(sel);
  }
  int16_t n = 0;
  EXPECT_EQ(GetMultiFildCnt(&n, 0, 1), 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(FirstName(), "B1");  // the current layout is back
  // A field file loaded after the multi-layout resets the current layout.
  ASSERT_EQ(fldlod(Fld("d.fld", {{"D1", "AK", 1}}).c_str(), 0), 0);
  EXPECT_EQ(datafile::CurrentLayout(), -1);
}

TEST_F(MultiLayout, BrokenLayoutFails) {
  // Each field fits a record; together they pass its 8,192 bytes.
  std::string big = Fld("big.fld", {{"A", "AK", 5000}, {"B", "AK", 5000}});
  Load({{"F1", a_}, {"F2", big}});
  std::vector<uint8_t> r = Rec(0xF2);
  EXPECT_EQ(MultiFieldChange(r.data(), 0, 1), -2);
  int16_t n = 0;
  EXPECT_EQ(GetMultiFildCnt(&n, 0, 1), -2);
  EXPECT_EQ(mltterm(), 0);
  EXPECT_EQ(MultiFieldChange(r.data(), 0, 1), 0);
}

}  // namespace
