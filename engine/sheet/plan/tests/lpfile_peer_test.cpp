// tools/mkplan, written from the layouts alone, reads the files our writers
// make.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpfile.h"
#include "testsupport/testsupport.h"

namespace {

// Checks the writers against a separate reader. Each case writes its rows into records in memory,
// one reused line for all rows, then the closing records, saves the bytes to a temporary file and
// compares the text dumped by mkplan with a listing. The sheet struct gathers what the header
// needs while lines are written, so the header comes last. Whole texts are compared, so an extra,
// lost or changed cell in the dump fails the case.
std::string MkplanRead(const std::string& path) {
  std::string cmd = "PYTHONIOENCODING=cp932 python3 '" + testsupport::SourceDir() +
                    "/tools/mkplan' dump '" + path + "'";
  // A failed popen gives null: the loop is skipped, pclose is not called, and the empty text fails
  // the comparison.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  char buf[4096];
  size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

// Fills one line: a kanji text with every ruled line, numbers with styles, a
// formula.
void Fill(LpLine* line, int row, bool v5) {
  lpsp_alldel(line);
  line->row = uint16_t(row);
  line->version = v5 ? 2 : 1;
  const char* kanji = "東京支店";
  lanplan::SetText(&line->cell[0], kanji, uint16_t(std::strlen(kanji)));
  line->cell[0].pos = 4;
  line->cell[0].dec = -1;
  line->cell[0].bottom = v5 ? 3 : 1;
  // Halves are exact in binary, so row 255 dumps as 127.5 with no rounding tail.
  lanplan::SetNumber(&line->cell[1], row * 0.5);
  line->cell[1].style = 1;
  line->cell[1].dec = 2;
  line->cell[1].left = v5 ? 2 : 1;
  const uint8_t f3[] = {0xB1, 2, 1, '*', 0xB1, 3, 1};
  const uint8_t f5[] = {0xB9, 2, 0, 1, 0, '*', 0xB9, 3, 0, 1, 0};
  if (v5)
    lanplan::SetFormula(&line->cell[2], f5, sizeof f5);
  else
    lanplan::SetFormula(&line->cell[2], f3, sizeof f3);
  line->cell[2].dec = -1;
  line->cell[7].kind = 1;  // ruled lines alone: a one-blank text
  line->cell[7].bottom = 1;
  // A decimal count on a text cell: the expected lines for column H show no dec.
  line->cell[7].dec = 3;
}

TEST(PlanPeer, MkplanReadsOurVersion3AndVersion5Files) {
  ASSERT_EQ(lp_init(), 0);
  auto line = std::make_unique<LpLine>();
  std::memset(line.get(), 0, sizeof(LpLine));
  testsupport::TempDir dir;
  // Rows 1 and 255 are the ends of version 3. Rows 124 and 125 meet at the boundary between groups
  // of 124, and 8192 lies in the last of the 67 groups: 8191 / 124 = 66.
  struct {
    bool v5;
    std::vector<int> rows;
    const char* expect;
  } cases[] = {
      {false,
       {1, 255},
       "version 3 flag 0\nwidth B 20\n"
       "A1 text=\"東京支店\" pos=4 bottom=1\nB1 number=0.5 style=1 dec=2 "
       "left=1\n"
       "C1 formula=b102012ab10301 rtext=\" \"\nH1 text=\" \" bottom=1\n"
       "A255 text=\"東京支店\" pos=4 bottom=1\nB255 number=127.5 style=1 dec=2 "
       "left=1\n"
       "C255 formula=b102012ab10301 rtext=\" \"\nH255 text=\" \" bottom=1\n"},
      {true,
       {1, 124, 125, 8192},
       "version 5 flag 0\nvolume multi=0 number=0 mark=0000\nwidth B 20\n"
       "A1 text=\"東京支店\" pos=4 bottom=3\nB1 number=0.5 style=1 dec=2 "
       "left=2\n"
       "C1 formula=b9020001002ab903000100 rtext=\" \"\nH1 text=\" \" bottom=1\n"
       "A124 text=\"東京支店\" pos=4 bottom=3\nB124 number=62.0 style=1 dec=2 "
       "left=2\n"
       "C124 formula=b9020001002ab903000100 rtext=\" \"\nH124 text=\" \" "
       "bottom=1\n"
       "A125 text=\"東京支店\" pos=4 bottom=3\nB125 number=62.5 style=1 dec=2 "
       "left=2\n"
       "C125 formula=b9020001002ab903000100 rtext=\" \"\nH125 text=\" \" "
       "bottom=1\n"
       "A8192 text=\"東京支店\" pos=4 bottom=3\nB8192 number=4096.0 style=1 "
       "dec=2 left=2\n"
       "C8192 formula=b9020001002ab903000100 rtext=\" \"\nH8192 text=\" \" "
       "bottom=1\n"},
  };
  for (const auto& k : cases) {
    lanplan::MemoryRecords out({});
    lp5init();
    static Lp3Sheet s3;
    static Lp5Sheet s5;
    // Static sheets keep their contents between cases, so each case clears them.
    std::memset(&s3, 0, sizeof s3);
    std::memset(&s5, 0, sizeof s5);
    std::memset(s3.width, 10, sizeof s3.width);
    std::memset(s5.width, 10, sizeof s5.width);
    // Only column B differs from the common width 10, and it is the only width the listing
    // expects.
    s3.width[1] = s5.width[1] = 20;
    for (int row : k.rows) {
      Fill(line.get(), row, k.v5);
      ASSERT_EQ(k.v5 ? lanplan::Write5Line(out, line.get(), &s5)
                     : lanplan::Write3Line(out, line.get(), &s3),
                0);
    }
    if (k.v5) {
      ASSERT_EQ(lanplan::Write5End(out, &s5), 0);
      ASSERT_EQ(lanplan::Write5Header(out, &s5, false), 0);
    } else {
      ASSERT_EQ(lanplan::Write3Header(out, &s3), 0);
    }
    std::string path = dir.file(k.v5 ? "five.lp" : "three.lp");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, out.bytes()));
    EXPECT_EQ(MkplanRead(path), k.expect);
  }
  // The line owns the malloc buffers of its cells, and deleting the struct alone would not free
  // them.
  lpsp_alldel(line.get());
  lp_term();
}

}  // namespace
