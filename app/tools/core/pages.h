// The page routines of the tool prints over a line sink: what each print writes where
// (positions in 0.01 mm from the top-left of the printable area), page by page. The
// screens hand in what their GRID shows; the Windows frame turns the sink into GDI calls.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace toolprint {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // false stops the print (a failing printer)
  virtual bool StartPage() = 0;
  virtual void Text(int32_t x, int32_t y, const std::string& text) = 0;
  virtual bool EndPage() = 0;
};

constexpr int16_t kPaperA4 = 9;
// 50 lines on A4, else 40; the catalogue 47 on A4.
int LinesPerPage(int16_t paper, bool catalogue = false);

// Each returns the pages printed, or -1 when the sink stopped the print.
int TypeViewPages(LineSink& s, int16_t paper, const std::string& fileName,
                  const std::vector<std::string>& rows);
// heading: rows 0 to 3 of the listing; rows: the listing lines after them.
int CataloguePages(LineSink& s, int16_t paper, const std::vector<std::string>& heading,
                   const std::vector<std::string>& rows);

struct DumpHead {
  int mode;          // 0 office-computer file, 1 PC file
  bool ebcdic;       // DC 1
  bool bySector;     // DD 1
  std::string file;  // IF, or MF in mode 1
  int32_t block;     // 0-based
};
int DumpPages(LineSink& s, int16_t paper, const DumpHead& head,
              const std::vector<std::string>& heading, const std::vector<std::string>& rows);

// rows: the trimmed cells of rows 1 to the entry row (columns 0 to 8); a row with data has
// a name, an attribute or a non-zero number in columns 3 to 8.
int FieldPages(LineSink& s, int16_t paper, const std::string& fileName, double recordLength,
               const std::vector<std::vector<std::string>>& rows);
// rows: columns 0, 1 and 2 of rows 1 to the entry row; selector: the selector edit's text.
int MultiLayoutPages(LineSink& s, int16_t paper, const std::string& fileName,
                     const std::string& selector, const std::vector<std::vector<std::string>>& rows);
// rows: columns 0, 1, 2 and 4 of rows 1 to the entry row; inputCode '1', '2' or '3'.
int KanjiPages(LineSink& s, int16_t paper, int inputCode, const std::string& fileName,
               const std::vector<std::vector<std::string>>& rows);

// The copies the printer dialog asked the program for: collated, the whole print again for
// each copy; otherwise every page `copies` times before the next. `pages` is one of the
// routines above over the sink it is given. Returns the pages printed in all, or -1 as soon
// as the sink stopped the print.
int PrintCopies(LineSink& s, int copies, bool collate, const std::function<int(LineSink&)>& pages);

}  // namespace toolprint
