// The page routines of the tool prints.
#include "app/tools/core/pages.h"

#include <cstdio>
#include <cstdlib>

#include "app/tools/core/picture.h"

namespace toolprint {
namespace {

// Converts millimetres to the sink's unit, rounding halves away from zero because the cast alone
// would truncate; mm(17.5) is 1750.
constexpr int32_t mm(double v) { return int32_t(v * 100 + (v >= 0 ? 0.5 : -0.5)); }
constexpr int32_t kPitch = 500;

std::string Format(const char* fmt, const std::string& a) {
  // The 256 bytes beyond the argument leave room for the format's fixed text; the format must hold
  // exactly one %s.
  std::vector<char> buf(a.size() + 256);
  std::snprintf(buf.data(), buf.size(), fmt, a.c_str());
  return buf.data();
}

std::string PageNumber(const char* fmt, int page) {
  char buf[160];
  std::snprintf(buf, sizeof(buf), fmt, page);
  return buf;
}

const std::string& Cell(const std::vector<std::string>& row, size_t i) {
  // A row shorter than its column count reads as empty cells; the static string keeps the returned
  // reference valid after the call.
  static const std::string empty;
  return i < row.size() ? row[i] : empty;
}

// Pages of `perPage` rows (at least one page); `head(page)` writes the headings and
// `row(i, line)` row i on line `line` of its page.
template <class Head, class Row>
int Paginate(LineSink& s, size_t count, size_t perPage, Head head, Row row) {
  int page = 0;
  size_t next = 0;
  // The test stands at the end so that a print without rows still gets one page with its headings.
  do {
    ++page;
    if (!s.StartPage()) return -1;
    head(page);
    for (size_t line = 0; line < perPage && next < count; ++line, ++next) row(next, line);
    if (!s.EndPage()) return -1;
  } while (next < count);
  return page;
}

// Column 0 is not looked at, so a row holding only its item number counts as empty. Numbers are
// compared by value, so "0" and "0.00" are no data either.
bool HasData(const std::vector<std::string>& r) {
  if (!Cell(r, 1).empty() || !Cell(r, 2).empty()) return true;
  for (size_t c = 3; c <= 8; ++c)
    if (std::atof(Cell(r, c).c_str()) != 0) return true;
  return false;
}

}  // namespace

int LinesPerPage(int16_t paper, bool catalogue) {
  // Catalogue rows start at 40 mm instead of the type view's 25 mm; with 47 and 50 lines at a 5 mm
  // pitch, both have their last line at 270 mm.
  if (paper == kPaperA4) return catalogue ? 47 : 50;
  return 40;
}

int TypeViewPages(LineSink& s, int16_t paper, const std::string& fileName,
                  const std::vector<std::string>& rows) {
  return Paginate(
      s, rows.size(), size_t(LinesPerPage(paper)),
      [&](int page) {
        s.Text(mm(12), mm(10),
               PageNumber("* * * * *     ＰＴＯＳ（ＩＢＭ標準）ファイルタイプ     * * * * *    %d頁",
                          page));
        s.Text(mm(18), mm(17.5), Format("ﾌｧｲﾙ名 = %s", fileName));
      },
      [&](size_t i, size_t line) { s.Text(mm(14), mm(25) + kPitch * int32_t(line), rows[i]); });
}

int CataloguePages(LineSink& s, int16_t paper, const std::vector<std::string>& heading,
                   const std::vector<std::string>& rows) {
  const double ys[4] = {17.5, 25, 30, 35};
  return Paginate(
      s, rows.size(), size_t(LinesPerPage(paper, true)),
      [&](int page) {
        s.Text(mm(10), mm(10),
               PageNumber("* * * * *        ＰＴＯＳ（ＩＢＭ標準）ディレクトリ一覧       * * * * *    %d 頁",
                          page));
        for (size_t k = 0; k < 4; ++k) s.Text(mm(10), mm(ys[k]), Cell(heading, k));
      },
      [&](size_t i, size_t line) { s.Text(mm(10), mm(40) + kPitch * int32_t(line), rows[i]); });
}

int DumpPages(LineSink& s, int16_t paper, const DumpHead& h,
              const std::vector<std::string>& heading, const std::vector<std::string>& rows) {
  // Built once before paging, as it is the same on each page; snprintf cuts a long file name to
  // the buffer. The block is 0-based, so block 0 is printed as 1.
  char second[600];
  if (h.mode == 1) {
    std::snprintf(second, sizeof(second), "ﾌｧｲﾙ名= %s ﾚｺｰﾄﾞNo= %i", h.file.c_str(),
                  int(h.block + 1));
  } else {
    std::snprintf(second, sizeof(second), "ﾌｧｲﾙ名 = %s   %s   %s%i", h.file.c_str(),
                  h.ebcdic ? "ﾀﾞﾝﾌﾟｷｬﾗｸﾀ = EBCDIC" : "ﾀﾞﾝﾌﾟｷｬﾗｸﾀ = ASCII",
                  h.bySector ? "ﾀﾞﾝﾌﾟｾｸﾀNO = " : "ﾀﾞﾝﾌﾟﾚｺｰﾄﾞNO = ", int(h.block + 1));
  }
  const char* title = h.mode == 1 ? "* * * * *     ＤＯＳ ファイルダンプ     * * * * *"
                                  : "* * * * *     ＰＴＯＳ（ＩＢＭ標準）ファイルダンプ     * * * * *";
  return Paginate(
      s, rows.size(), size_t(LinesPerPage(paper)),
      [&](int) {
        // Dump pages carry no page number, which is why this heading routine ignores its argument.
        s.Text(mm(18), mm(10), title);
        s.Text(mm(18), mm(17.5), second);
        s.Text(mm(10), mm(25), Cell(heading, 0));
        s.Text(mm(10), mm(30), Cell(heading, 1));
      },
      [&](size_t i, size_t line) { s.Text(mm(10), mm(35) + kPitch * int32_t(line), rows[i]); });
}

int FieldPages(LineSink& s, int16_t paper, const std::string& fileName, double recordLength,
               const std::vector<std::vector<std::string>>& rows) {
  size_t lpp = size_t(LinesPerPage(paper));
  // Page numbers appear only when the rows need more than one page: on A4, 50 rows print without a
  // number and 51 rows print with one on both pages.
  bool numbered = rows.size() > lpp;
  // Copied into a string because the formatter's static buffer is overwritten by its next call. A
  // length of 80 gives "  80"; one above 9999 does not fit and leaves "####".
  std::string total = picture::FormatPicture("####", recordLength, 0);
  const double xs[9] = {10, 25, 46, 56, 72, 85, 97, 112, 127};
  return Paginate(
      s, rows.size(), lpp,
      [&](int page) {
        if (numbered) s.Text(mm(120), mm(10), PageNumber("%d 頁", page));
        s.Text(mm(10), mm(5), "フィールド情報設定");
        s.Text(mm(50), mm(5), Format("ﾌｧｲﾙ名[ %s ]", fileName));
        s.Text(mm(50), mm(10), Format("総IBM桁数[ %4.4s ]ﾊﾞｲﾄ", total));
        s.Text(mm(10), mm(20),
               "項目№   項目名     属性   桁数 小数点以下 ﾚﾍﾞﾙ  繰返し  IBM桁数 DOS桁数");
      },
      [&](size_t i, size_t line) {
        // A skipped row still uses up its line, so the rows after it keep their place on the page.
        if (!HasData(rows[i])) return;
        for (size_t c = 0; c < 9; ++c)
          s.Text(mm(xs[c]), mm(25) + kPitch * int32_t(line), Cell(rows[i], c));
      });
}

int MultiLayoutPages(LineSink& s, int16_t paper, const std::string& fileName,
                     const std::string& selector, const std::vector<std::vector<std::string>>& rows) {
  size_t lpp = size_t(LinesPerPage(paper));
  bool numbered = rows.size() > lpp;
  // Only the selector's first four characters are read, and an empty selector prints as 0,
  // right-aligned in four places.
  std::string at = picture::FormatPicture("####", std::atof(selector.substr(0, 4).c_str()), 0);
  const double xs[3] = {10, 25, 35};
  return Paginate(
      s, rows.size(), lpp,
      [&](int page) {
        if (numbered) s.Text(mm(120), mm(10), PageNumber("%d 頁", page));
        s.Text(mm(10), mm(5), "＊＊＊ マルチフィールド　ファイル情報設定 ＊＊＊");
        s.Text(mm(20), mm(10), Format("ファイル名[ %s ]", fileName));
        s.Text(mm(20), mm(15), Format("区分位置[ %s ]ﾊﾞｲﾄ目", at));
        s.Text(mm(10), mm(20), "№   コード   フィールドファイル名");
      },
      [&](size_t i, size_t line) {
        for (size_t c = 0; c < 3; ++c)
          s.Text(mm(xs[c]), mm(30) + kPitch * int32_t(line), Cell(rows[i], c));
      });
}

int KanjiPages(LineSink& s, int16_t paper, int inputCode, const std::string& fileName,
               const std::vector<std::vector<std::string>>& rows) {
  size_t lpp = size_t(LinesPerPage(paper));
  bool numbered = rows.size() > lpp;
  // An input code other than these three leaves `form` null, and the page then omits that heading
  // line.
  const char* form = inputCode == '1'   ? "シフトＪＩＳ使用"
                     : inputCode == '2' ? "ＪＩＳコード使用"
                     : inputCode == '3' ? "区点コード使用"
                                        : nullptr;
  const char* heading = "№ 漢字 MS-DOS側  ｵﾌｺﾝ汎用機側";
  const double left[5] = {5, 17, 28, 40, 50}, right[5] = {75, 87, 98, 110, 120};
  // A page takes two columns of `lpp` rows, filled left column first, hence twice the lines per
  // page.
  return Paginate(
      s, rows.size(), 2 * lpp,
      [&](int page) {
        if (numbered) s.Text(mm(120), mm(10), PageNumber("%d 頁", page));
        s.Text(mm(10), mm(5), "特殊漢字テーブル設定");
        if (form) s.Text(mm(10), mm(10), form);
        s.Text(mm(10), mm(15), "ﾌｧｲﾙ名:");
        s.Text(mm(25), mm(15), fileName);
        s.Text(mm(10), mm(25), heading);
      },
      [&](size_t i, size_t line) {
        bool second = line >= lpp;
        // The right column gets its heading only when its first row arrives, so a page that fills
        // just the left half shows one heading.
        if (line == lpp) s.Text(mm(80), mm(25), heading);
        const double* xs = second ? right : left;
        int32_t y = mm(30) + kPitch * int32_t(second ? line - lpp : line);
        const std::vector<std::string>& r = rows[i];
        // The arrow is a fixed text between the third and fourth cells, so four row cells fill
        // five print positions.
        const std::string cells[5] = {Cell(r, 0), Cell(r, 1), Cell(r, 2), "<->", Cell(r, 3)};
        for (size_t c = 0; c < 5; ++c) s.Text(mm(xs[c]), y, cells[c]);
      });
}

namespace {

// Keeps each page's texts and hands the page on `copies` times at its end.
class RepeatedPages : public LineSink {
 public:
  RepeatedPages(LineSink& out, int copies) : out_(out), copies_(copies) {}
  bool StartPage() override {
    // Nothing reaches the real sink here; the page is only collected. A failing printer therefore
    // shows up at EndPage, which replays the texts in the order they came.
    texts_.clear();
    return true;
  }
  void Text(int32_t x, int32_t y, const std::string& text) override { texts_.push_back({x, y, text}); }
  bool EndPage() override {
    for (int c = 0; c < copies_; ++c) {
      if (!out_.StartPage()) return false;
      for (const Placed& t : texts_) out_.Text(t.x, t.y, t.text);
      if (!out_.EndPage()) return false;
    }
    return true;
  }

 private:
  struct Placed {
    int32_t x, y;
    std::string text;
  };
  LineSink& out_;
  int copies_;
  std::vector<Placed> texts_;
};

}  // namespace

int PrintCopies(LineSink& s, int copies, bool collate, const std::function<int(LineSink&)>& pages) {
  if (copies < 1) copies = 1;
  // Uncollated copies wrap the sink, so `pages` runs once and three pages in two copies come out
  // as 1, 1, 2, 2, 3, 3. The routine counts each page once, so its result is multiplied to 6.
  if (!collate && copies > 1) {
    RepeatedPages each(s, copies);
    const int n = pages(each);
    return n < 0 ? -1 : n * copies;
  }
  int total = 0;
  for (int c = 0; c < copies; ++c) {
    // Each collated copy runs the whole routine again, so page numbers restart at 1.
    const int n = pages(s);
    if (n < 0) return -1;
    total += n;
  }
  return total;
}

}  // namespace toolprint
