// The judgement corpus: images made by outside tools and stated with tools/mkimage, each in a
// simulated drive and judged by jud_exe_auto. Every row names its deciding mark: the same image
// without that mark answers the row's fallback, so a right answer cannot come from the wrong
// sector.
#include "judgekit/tests/corpus_fixture.h"

namespace jktest {
namespace {

using jkcorpus::Row;
using jkcorpus::kRows;

class CorpusRow : public CorpusImages {};

TEST_P(CorpusRow, JudgedWithAndWithoutItsMark) {
  const Row& row = GetParam();
  std::string on = Image(row, true);
  Drive(on.substr(on.find_last_of('/') + 1), "floppy35", row.pc);
  Verdict v = Judge();
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, row.type);
  EXPECT_EQ(v.medium, row.medium);
  if (row.subType >= 0) {
    EXPECT_EQ(v.subType, row.subType);
  }
  if (*row.zones) {
    EXPECT_EQ(Zones(v), row.zones);
  }

  judgekit::ResetForTests();
  faultbox::StartTestMode({});
  std::string off = Image(row, false);
  Drive(off.substr(off.find_last_of('/') + 1), "floppy35", row.pc);
  Verdict w = Judge();
  EXPECT_EQ(w.type, row.fallback) << "without the mark";
}

INSTANTIATE_TEST_SUITE_P(Images, CorpusRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });


// The OASYS model bytes at offset 37 of sector 7, row by row, on the 2DD OASYS layout.
class OasysModels : public JudgeTest {};

TEST_F(OasysModels, EveryModelRow) {
  struct M {
    const char* hex;
    int16_t type, subType, medium;
  };
  const M models[] = {
      {"82D5C9", 8, 2, 2},   {"D8D5C9", 8, 2, 2},   {"D1D5C9", 8, 2, 2},   {"E7D5C9", 8, 2, 2},
      {"C7D5D3", 8, 4, 2},   {"E6D5C9", 8, 5, 2},   {"D4D5C2", 8, 6, 2},   {"D4D5C4", 8, 6, 2},
      {"D4D5C9", 8, 6, 2},   {"D4D5D2", 8, 6, 2},   {"C8D5C2", 8, 7, 2},   {"C8D5C8", 8, 7, 2},
      {"C8D5D3", 8, 7, 2},   {"D2D5D3", 8, 7, 2},   {"C6D5C1", 8, 8, 2},   {"C6D5C9", 8, 8, 2},
      {"C6D5D2", 8, 8, 2},   {"C5D5C1", 8, 9, 2},   {"C5D5C9", 8, 9, 2},   {"C5D5D2", 8, 9, 2},
      {"D7D5C9", 8, 10, 2},  {"D7D5D2", 8, 10, 2},  {"E3D5C9", 8, 11, 2},  {"E3D5D2", 8, 11, 2},
      {"E4D5C9", 8, 11, 2},  {"E4D5D2", 8, 11, 2},  {"83D5C9", 8, 11, 2},  {"84D5C9", 9, 3, 6},
      {"D3C640", 10, 12, 13}, {"D3C740", 10, 12, 13}, {"D3E240", 10, 13, 13}, {"81E2C1", 10, 1, 13},
      {"81E2C2", 10, 1, 13}, {"A3E2C1", 10, 1, 13}, {"A3D9C2", 10, 1, 13}, {"A3D9C3", 10, 1, 13},
      {"D4E2C8", 10, 1, 13}, {"D4E2D1", 10, 1, 13}, {"D4E5F0", 10, 1, 13}, {"D4E5F1", 10, 1, 13},
      {"404040", 10, 1, 13},  // no row matches: the last row
  };
  for (const M& m : models) {
    SCOPED_TRACE(m.hex);
    Mk("o.d88", std::string("media 2dd; track 0-79 0-1 mfm n=3 count=5 rate=250; "
                            "track 0 0-1 mfm n=1 count=16 rate=250; "
                            "sector 0 0 4 at=16 hex=D6C1E2C4D6C3; sector 0 0 7 at=37 hex=") +
                    m.hex);
    Drive("o.d88");
    judgekit::ResetForTests();
    Verdict v = Judge(0, 0);
    EXPECT_EQ(v.type, m.type);
    EXPECT_EQ(v.subType, m.subType);
    EXPECT_EQ(v.medium, m.medium);
  }
}

}  // namespace
}  // namespace jktest
