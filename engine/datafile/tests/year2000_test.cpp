// Two-digit years of flagged fields.
#include <gtest/gtest.h>

#include "engine/datafile/tests/dftest.h"
#include "engine/datafile/year2000.h"

namespace {

struct Options {
  uint32_t job;
  uint8_t ad2000;
  int16_t adyy, pivot;
};

class Year2000 : public dftest::Clean {
 protected:
  // SetXfmHost copies the callbacks but keeps ctx as a pointer, so the options are first stored in
  // the fixture, where they outlive this call.
  void Use(const Options& o) {
    opt_ = o;
    datafile::XfmHost h;
    h.ctx = &opt_;
    h.jobCode = [](void* c) { return static_cast<Options*>(c)->job; };
    h.year2000 = [](void* c, uint8_t* a, int16_t* y, int16_t* p) {
      auto* o = static_cast<Options*>(c);
      *a = o->ad2000;
      *y = o->adyy;
      *p = o->pivot;
    };
    datafile::SetXfmHost(&h);
  }
  Options opt_{};
};

TEST_F(Year2000, OnlyFlaggedFieldsOfTheYear2000Family) {
  // Only the low four bits of the top byte count: 0x81 gives 1 and fails, 0x87 gives 7 and passes.
  Use({0x81100005, 0, 0, 0});
  EXPECT_EQ(isAD2000(1), 0);
  Use({0x87100005, 0, 0, 0});
  EXPECT_EQ(isAD2000(1), 1);
  EXPECT_EQ(isAD2000(0), 0);
  Use({0x8710000F, 0, 0, 0});
  EXPECT_EQ(isAD2000(7), 1);
}

// Form 0 puts a century in front: with pivot 50, year 99 gets 19 and year 05 gets 20. Form 1
// subtracts the base year, so with 88 the value 950101 becomes 950101 - 880000 = 70101.
TEST_F(Year2000, CenturyAndRebasedForms) {
  struct Case {
    uint8_t ad2000;
    int16_t adyy, pivot;
    uint16_t d, s;
    double in, out;
  } cases[] = {
      {0, 0, 50, 6, 0, 990101, 19990101}, {0, 0, 0, 6, 0, 990101, 19990101},
      {0, 0, 50, 6, 0, 50101, 20050101},  {0, 0, 50, 4, 0, 4912, 204912},
      {1, 88, 0, 6, 0, 880101, 101},      {1, 88, 0, 6, 0, 871231, 991231},
      {1, 88, 0, 6, 0, 50101, 170101},    {1, 88, 0, 6, 0, 950101, 70101},
      // d = 8, s = 2: p is 10^6, so the year is still the two leading digits.
      {0, 0, 50, 8, 2, 991231.5, 19991231.5},
      // Fewer than two integer digits: there is no year, the value stays.
      {0, 0, 50, 1, 0, 7, 7},             {1, 88, 0, 3, 2, 5.25, 5.25},
  };
  for (const Case& c : cases) {
    Use({0x87100005, c.ad2000, c.adyy, c.pivot});
    // Conv2000 takes digits and decimals from the field table, so each case sets up its own single
    // field before converting.
    dftest::UseFields({{"D", "NU", c.d, c.s}});
    ASSERT_EQ(fldtblchg(0, 0), 0);
    EXPECT_DOUBLE_EQ(Conv2000(c.in, 0), c.out) << c.in << " form " << int(c.ad2000);
  }
}

}  // namespace
