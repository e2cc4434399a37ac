// The judgement corpus: images made by outside tools and stated with tools/mkimage, each in a
// simulated drive and judged by jud_exe_auto. Every row names its deciding mark: the same image
// without that mark answers the row's fallback, so a right answer cannot come from the wrong
// sector.
#include "judgekit/tests/jk_env.h"

namespace jktest {
namespace {

struct Row {
  const char* name;
  const char* tool;  // an outside maker writing raw.img (%s: its path), or ""
  const char* desc;  // tools/mkimage statements of the image (the tool's bytes: data raw.img)
  const char* mark;  // statements that put the deciding mark on
  const char* unmark;  // statements that take it off again ("" : the mark is simply absent)
  int16_t type, medium, subType;  // subType -1: not compared
  const char* zones;              // "" : not compared
  int16_t fallback;
};

// Track layouts.
#define T2DD9 "media 2dd; track 0-79 0-1 mfm n=2 count=9 rate=250; "
#define T2DD8 "media 2dd; track 0-79 0-1 mfm n=2 count=8 rate=250; "
#define T2DD256 "media 2dd; track 0-79 0-1 mfm n=1 count=16 rate=250; "
#define T2HD1K "media 2hd; track 0-76 0-1 mfm n=3 count=8; "
#define T2HD15 "media 2hd; track 0-79 0-1 mfm n=2 count=15; "
#define TIBM "media 2hd; track 0-76 0-1 mfm n=1 count=26; track 0 0 fm n=0 count=26; "
#define TOASYS "media 2hd; track 0-76 0-1 mfm n=3 count=8; track 0 0 fm n=0 count=26; " \
               "track 0 1 mfm n=1 count=26; "

const Row kRows[] = {
    // FAT floppies from the outside makers.
    {"fat144_mkfs", "mkfs.fat -C -M 0xF0 %s 1440", "geometry 2hd1440; data raw.img", "",
     "sector 0 0 2 hex=000000", 42, 19, -1, "28 28 28 2 2 2 18 18 18", 0},
    {"fat144_mformat", "mformat -C -i %s -f 1440 -m 0xF0 ::", "geometry 2hd1440; data raw.img",
     "", "sector 0 0 2 hex=000000", 42, 19, -1, "28 28 28 2 2 2 18 18 18", 0},
    {"fat720_mkfs", "mkfs.fat -C -M 0xF9 %s 720", "geometry 2dd720; data raw.img", "",
     "sector 0 0 2 hex=000000", 42, 18, -1, "12 12 12 2 2 2 9 9 9", 0},
    {"fat640_mformat", "mformat -C -i %s -t 80 -h 2 -s 8 -m 0xFB ::", T2DD8 "data raw.img", "",
     "sector 0 0 2 hex=000000", 42, 17, -1, "12 12 12 2 2 2 8 8 8", 0},
    {"fat1200_mkfs", "mkfs.fat -C -M 0xF9 %s 1200", T2HD15 "data raw.img", "",
     "sector 0 0 2 hex=000000", 48, 15, -1, "13 13 13 2 2 2 15 15 15", 0},
    {"fat1232_mformat", "mformat -C -i %s -t 77 -h 2 -s 8 -S 3 -m 0xFE ::", T2HD1K "data raw.img",
     "", "sector 0 0 2 hex=000000", 42, 16, -1, "13 13 13 3 3 3 8 8 8", 0},
};

class CorpusRow : public JudgeTest, public ::testing::WithParamInterface<Row> {
 protected:
  std::string Image(const Row& row, bool marked) {
    std::string desc = row.desc;
    if (*row.tool) {
      std::string raw = tmp_.file("raw.img");
      std::remove(raw.c_str());
      std::string cmd = row.tool;
      cmd.replace(cmd.find("%s"), 2, Q(raw));
      EXPECT_TRUE(Sh(cmd)) << cmd;
      // mkimage reads data relative to its description's folder: the test folder.
    }
    desc += std::string("; ") + (marked ? row.mark : row.unmark);
    return Mk(std::string(row.name) + (marked ? "" : "_off") + ".d88", desc);
  }
};

TEST_P(CorpusRow, JudgedWithAndWithoutItsMark) {
  const Row& row = GetParam();
  std::string on = Image(row, true);
  Drive(on.substr(on.find_last_of('/') + 1));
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
  std::printf("%s: result %d type %d medium %d sub %d used %d zones %s | %s", row.name, v.result,
              v.type, v.medium, v.subType, v.used, Zones(v).c_str(), faultbox::LogText().c_str());

  judgekit::ResetForTests();
  faultbox::StartTestMode({});
  std::string off = Image(row, false);
  Drive(off.substr(off.find_last_of('/') + 1));
  Verdict w = Judge();
  EXPECT_EQ(w.type, row.fallback) << "without the mark";
  std::printf("  off: result %d type %d zones %s\n", w.result, w.type, Zones(w).c_str());
}

INSTANTIATE_TEST_SUITE_P(Images, CorpusRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jktest
