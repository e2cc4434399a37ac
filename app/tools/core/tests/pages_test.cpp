// The page routines of the tool prints: every text at its place, page breaks by paper,
// the page numbers, and a failing printer stopping the print.
#include "app/tools/core/pages.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace toolprint;

// One recorded text with the page it fell on; the recorder keeps these in the order of the calls.
struct Placed {
  int page;
  int32_t x, y;
  std::string text;
};

class Recorder : public LineSink {
 public:
  bool StartPage() override {
    // The count rises before the test, so a refused page counts as well: with failPage 2 the
    // second call returns false and pages stays at 2. The default -1 matches no page.
    ++pages;
    return pages != failPage;
  }
  void Text(int32_t x, int32_t y, const std::string& t) override { out.push_back({pages, x, y, t}); }
  bool EndPage() override { return true; }
  // texts at (x, y) on a page
  std::vector<std::string> At(int page, int32_t x, int32_t y) const {
    // All the texts at the place are collected, so a comparison with a one-element vector also
    // shows that nothing was printed there twice. An empty result means no text at all, which
    // differs from a vector holding an empty string.
    std::vector<std::string> r;
    for (const Placed& p : out)
      if (p.page == page && p.x == x && p.y == y) r.push_back(p.text);
    return r;
  }
  size_t OnPage(int page) const {
    size_t n = 0;
    for (const Placed& p : out) n += p.page == page;
    return n;
  }
  int pages = 0;
  int failPage = -1;
  std::vector<Placed> out;
};

// The numbering starts at 0, so n lines end with L(n-1), and L40 is the first line of a second
// page where a page holds 40.
std::vector<std::string> Lines(int n, const char* stem = "L") {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(stem + std::to_string(i));
  return v;
}

TEST(ToolPrint, ViewsPageByPaper) {
  // A4 takes 50 rows and paper 1 takes 40; both are tried exactly full and with one row more. No
  // rows at all still give one page.
  struct Case { int16_t paper; int rows; int pages; } cases[] = {
      {kPaperA4, 50, 1}, {kPaperA4, 51, 2}, {1, 40, 1}, {1, 41, 2}, {0, 0, 1}};
  for (const Case& c : cases) {
    Recorder r;
    EXPECT_EQ(TypeViewPages(r, c.paper, "CUSTMAST", Lines(c.rows)), c.pages) << c.rows;
    EXPECT_EQ(r.At(1, 1800, 1750), std::vector<std::string>{"ﾌｧｲﾙ名 = CUSTMAST"});
    if (c.rows) {
      EXPECT_EQ(r.At(1, 1400, 2500), std::vector<std::string>{"L0"});
      // Row k of a page lies at 2500 + 500 * k, so the last row of a 50-row page is at 27000. It
      // is filled only when there are at least as many rows as fit.
      int lpp = LinesPerPage(c.paper);
      EXPECT_EQ(r.At(1, 1400, 2500 + 500 * (lpp - 1)).size(), c.rows >= lpp ? 1u : 0u);
    }
    // The page number ends its text: the last three bytes are one digit and the two bytes of 頁.
    // This works for page counts of one digit only.
    EXPECT_EQ(r.At(c.pages, 1200, 1000)[0].substr(r.At(c.pages, 1200, 1000)[0].size() - 3),
              std::to_string(c.pages) + "頁");
  }
  Recorder cat;
  std::vector<std::string> head = {"H0", "H1", "H2", "H3"};
  // The headings come again on page 2, the last of them at 3500 and the first line under it at
  // 4000. That line is L47, so page 1 took 47 of the 48.
  EXPECT_EQ(CataloguePages(cat, kPaperA4, head, Lines(48)), 2);
  EXPECT_EQ(cat.At(2, 1000, 3500), std::vector<std::string>{"H3"});
  EXPECT_EQ(cat.At(2, 1000, 4000), std::vector<std::string>{"L47"});
  // The recorder goes on counting from the print before, while the expected 2 covers this call
  // alone.
  EXPECT_EQ(CataloguePages(cat, 1, head, Lines(41)), 2);

  Recorder dump;
  // The last value counts from 0 and is printed from 1, so 2 appears as 3 in the heading below.
  DumpHead h{0, true, true, "SALES", 2};
  EXPECT_EQ(DumpPages(dump, kPaperA4, h, {"HEAD", "RULE"}, Lines(16)), 1);
  EXPECT_EQ(dump.At(1, 1800, 1750),
            std::vector<std::string>{"ﾌｧｲﾙ名 = SALES   ﾀﾞﾝﾌﾟｷｬﾗｸﾀ = EBCDIC   ﾀﾞﾝﾌﾟｾｸﾀNO = 3"});
  EXPECT_EQ(dump.At(1, 1000, 3000), std::vector<std::string>{"RULE"});
  EXPECT_EQ(dump.At(1, 1000, 3500), std::vector<std::string>{"L0"});
  Recorder pc;
  // With 1 in the first value the heading takes its other form, and index 0 is printed as record
  // 1.
  DumpHead m1{1, false, false, "C:\\A.TXT", 0};
  DumpPages(pc, 1, m1, {"HEAD", "RULE"}, Lines(1));
  EXPECT_EQ(pc.At(1, 1800, 1750), std::vector<std::string>{"ﾌｧｲﾙ名= C:\\A.TXT ﾚｺｰﾄﾞNo= 1"});
  EXPECT_EQ(pc.At(1, 1800, 1000), std::vector<std::string>{"* * * * *     ＤＯＳ ファイルダンプ     * * * * *"});
}

TEST(ToolPrint, FieldInformationPages) {
  auto rows = [](int n) {
    std::vector<std::vector<std::string>> v;
    for (int i = 1; i <= n; ++i)
      v.push_back({std::to_string(i), "F" + std::to_string(i), "SU", "5", "0", "1", "1", "5", "6"});
    return v;
  };
  // 39 fields: entry row 40 (empty) on one page of either paper, no number.
  for (int16_t paper : {kPaperA4, int16_t(1)}) {
    auto v = rows(39);
    // The row for the next entry has only its number filled in. It brings the count to 40, which
    // still fits one page on both papers.
    v.push_back({"40", "", "", "", "", "", "", "", ""});
    Recorder r;
    EXPECT_EQ(FieldPages(r, paper, "CUST.FLD", 123, v), 1);
    EXPECT_TRUE(r.At(1, 12000, 1000).empty());
    // The total is set to the right in five places: 123 gets two blanks before it, and 0 further
    // down gets four.
    EXPECT_EQ(r.At(1, 5000, 1000), std::vector<std::string>{"総IBM桁数[  123 ]ﾊﾞｲﾄ"});
    EXPECT_EQ(r.At(1, 2500, 2500 + 500 * 38), std::vector<std::string>{"F39"});
    EXPECT_TRUE(r.At(1, 1000, 2500 + 500 * 39).empty());  // the empty entry row
  }
  // With 40 fields the entry row is the 41st and opens a second page, although nothing of it is
  // printed there.
  auto v = rows(40);
  v.push_back({"41", "", "", "", "", "", "", "", ""});
  Recorder r;
  EXPECT_EQ(FieldPages(r, 1, "CUST.FLD", 0, v), 2);
  EXPECT_EQ(r.At(2, 12000, 1000), std::vector<std::string>{"2 頁"});
  EXPECT_EQ(r.OnPage(2), 5u);  // only the four headings and the page number
  EXPECT_EQ(r.At(1, 12700, 2500), std::vector<std::string>{"6"});
  EXPECT_EQ(r.At(1, 5000, 1000), std::vector<std::string>{"総IBM桁数[    0 ]ﾊﾞｲﾄ"});

  Recorder mlt;
  // Here a row without a name is still printed: its number appears, and its empty name is sent as
  // an empty text, which the last check tells from no text.
  std::vector<std::vector<std::string>> lay = {{"1", "A", "A.FLD"}, {"2", "", ""}};
  EXPECT_EQ(MultiLayoutPages(mlt, kPaperA4, "X.MLT", "0", lay), 1);
  EXPECT_EQ(mlt.At(1, 2000, 1500), std::vector<std::string>{"区分位置[    0 ]ﾊﾞｲﾄ目"});
  EXPECT_EQ(mlt.At(1, 3500, 3000), std::vector<std::string>{"A.FLD"});
  EXPECT_EQ(mlt.At(1, 1000, 3500), std::vector<std::string>{"2"});
  EXPECT_EQ(mlt.At(1, 2500, 3500), std::vector<std::string>{""});
}

TEST(ToolPrint, SpecialKanjiBlocks) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 60; ++i) rows.push_back({std::to_string(i), "亜", "889F", "3021"});
  Recorder r;
  EXPECT_EQ(KanjiPages(r, kPaperA4, '3', "T.KTB", rows), 1);
  EXPECT_EQ(r.At(1, 12000, 1000), std::vector<std::string>{"1 頁"});
  EXPECT_EQ(r.At(1, 1000, 1000), std::vector<std::string>{"区点コード使用"});
  EXPECT_EQ(r.At(1, 2500, 1500), std::vector<std::string>{"T.KTB"});
  // The left block ends with row 50 at 27500; row 51 starts again at the top, 7000 further right.
  // Row 60 is therefore the tenth of the right block, at 7500.
  EXPECT_EQ(r.At(1, 500, 3000 + 500 * 49), std::vector<std::string>{"50"});
  EXPECT_EQ(r.At(1, 7500, 3000), std::vector<std::string>{"51"});
  EXPECT_EQ(r.At(1, 11000, 3000 + 500 * 9), std::vector<std::string>{"<->"});
  EXPECT_EQ(r.At(1, 12000, 3000 + 500 * 9), std::vector<std::string>{"3021"});
  EXPECT_EQ(r.At(1, 8000, 2500).size(), 1u);  // the right block's heading
  Recorder small;
  // Twelve rows fill only part of the left block, so the right block gets no heading either.
  rows.resize(12);
  EXPECT_EQ(KanjiPages(small, 1, '9', "", rows), 1);
  EXPECT_TRUE(small.At(1, 12000, 1000).empty());
  EXPECT_TRUE(small.At(1, 1000, 1000).empty());  // no code form for another value
  EXPECT_TRUE(small.At(1, 8000, 2500).empty());
  // The added rows are empty vectors without any column, so this case also shows that only the
  // number of rows decides the page count: 81 is one more than two blocks of 40.
  rows.resize(81);
  EXPECT_EQ(KanjiPages(small, 1, '1', "", rows), 2);
}

TEST(ToolPrint, FailingPrinterStops) {
  Recorder r;
  r.failPage = 2;
  // A hundred rows would need three pages at 40 each. The refused second page gives -1, and the
  // recorder's count shows that no third was started.
  EXPECT_EQ(TypeViewPages(r, 1, "X", Lines(100)), -1);
  EXPECT_EQ(r.pages, 2);
}

// Copies asked of the program: collated the print repeats whole, else each page repeats;
// a printer failing in a copy stops there.
TEST(ToolPrint, CopiesCollatedOrPageByPage) {
  auto print = [](LineSink& s) { return TypeViewPages(s, 1, "X", Lines(50)); };  // 2 pages
  // The first row of a page tells which page of the print it is a copy of; at(0) throws if a page
  // came out without one.
  auto firstRows = [](const Recorder& r) {
    std::vector<std::string> v;
    for (int p = 1; p <= r.pages; ++p) v.push_back(r.At(p, 1400, 2500).at(0));
    return v;
  };
  Recorder collated;
  // The result counts the copies too: three times two pages.
  EXPECT_EQ(PrintCopies(collated, 3, true, print), 6);
  EXPECT_EQ(firstRows(collated), (std::vector<std::string>{"L0", "L40", "L0", "L40", "L0", "L40"}));
  Recorder each;
  EXPECT_EQ(PrintCopies(each, 2, false, print), 4);
  EXPECT_EQ(firstRows(each), (std::vector<std::string>{"L0", "L0", "L40", "L40"}));
  EXPECT_EQ(each.OnPage(2), each.OnPage(1));
  EXPECT_EQ(each.At(2, 1200, 1000), each.At(1, 1200, 1000));  // the page number of the page copied
  Recorder one;
  // Zero copies print like one.
  EXPECT_EQ(PrintCopies(one, 0, false, print), 2);
  for (bool collate : {true, false}) {
    Recorder failing;
    // The third page started is the first page of the second copy when collated, and the first
    // copy of page 2 when not. Both orders have to stop there.
    failing.failPage = 3;
    EXPECT_EQ(PrintCopies(failing, 2, collate, print), -1) << collate;
    EXPECT_EQ(failing.pages, 3) << collate;
  }
}

}  // namespace

