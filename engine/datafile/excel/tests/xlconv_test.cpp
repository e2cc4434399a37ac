// The MS-Excel record converter and the macro cell reader over sample media: exports of
// two list entries into one workbook in both flavours, imports back to the same records,
// and the cells the reader hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "common/codetbl.h"
#include "common/osfile_fault.h"
#include "common/settings.h"
#include "engine/core/hostcb.h"
#include "engine/core/engine_state.h"
#include "engine/core/xfm.h"
#include "engine/formats/biff/tests/xlkit.h"
#include "engine/formats/biff/xl.h"
#include "engine/datafile/excel/xlconv.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/tests/media.h"
#include "platform/cfb/cfb.h"
#include "platterlib/codes/kanji.h"
#include "engine/core/jobrun.h"

extern uint32_t (*g_ChkHani)(int32_t sheetKind, const char* first, const char* last);

namespace {

using dftest::Field;

// Text, kanji, whole number, "0.00", three decimals (a custom format), and a blank field.
const std::vector<Field> kFields = {{"CODE", "AK", 6},   {"NAME", "N1", 4},
                                    {"QUANTITY01", "NU", 5, 0}, {"AMT", "SU", 7, 2},
                                    {"RATE", "NU", 7, 3}, {"PAD", "BK", 2}};
constexpr uint16_t kRecLen = 48;

struct Values {
  std::string code, name;
  double qty, amt, rate;
};

std::string Sjis(const char* s) { return s; }
using Cells = std::map<std::pair<int, int>, xlkit::ReadCell>;
xlkit::ReadCell Cell(Cells& m, int r, int c) { return m[{r, c}]; }
size_t Has(const Cells& m, int r, int c) { return m.count({r, c}); }

class XlConv : public dftest::Media {
 protected:
  void SetUp() override {
    dftest::Media::SetUp();
    store_.tempFolder = dir_.path();
    settings::SetStore(&store_);
    dftest::NewRun();
  }
  void TearDown() override {
    dftest::NewRun();
    settings::SetStore(nullptr);
    dftest::Media::TearDown();
  }

  // The field file and an office file of these values.
  std::vector<std::vector<uint8_t>> Office(const std::string& file, const std::vector<Values>& v,
                                           const std::vector<Field>& fields = kFields) {
    dftest::UseFields(fields);
    EXPECT_EQ(fldtblchg(3, 1), 0);
    EXPECT_LE(get_tblptr()->reclen, kRecLen);
    EXPECT_EQ(kan_init(dftest::TableFolder().c_str()), 0);
    std::vector<std::vector<uint8_t>> recs;
    for (const Values& x : v) {
      std::vector<uint8_t> rec(kRecLen, 0x40);
      EXPECT_EQ(ibrec_init(rec.data(), 3), 0);
      EXPECT_EQ(ibrec_strset(rec.data(), 0, x.code.data(), int16_t(x.code.size()), 3, 0), 0);
      EXPECT_EQ(ibrec_strset(rec.data(), 1, x.name.data(), int16_t(x.name.size()), 3, 0), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 2, x.qty), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 3, x.amt), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 4, x.rate), 0);
      recs.push_back(rec);
    }
    WriteOffice(dftest::kPtos, file, kRecLen, 256, recs);
    kan_term();
    fld_ = dir_.file("t.fld");
    EXPECT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
    return recs;
  }

  ibxfmprm_s Job(const std::string& file, const std::string& book) {
    ibxfmprm_s p = Prm(dftest::kPtos, file);
    p.fldflag = 1;
    std::snprintf(p.fldpath, sizeof p.fldpath, "%s", fld_.c_str());
    std::snprintf(p.pcpath, sizeof p.pcpath, "%s", book.c_str());
    return p;
  }
  static xlsprm_s Block(const std::string& sheet, uint8_t flavour) {
    xlsprm_s x;
    std::memset(&x, 0, sizeof x);
    std::memcpy(x.keys, sheet.data(), sheet.size());
    x.ev = flavour;
    return x;
  }

  struct Entry {
    std::string file, sheet;
  };
  // Pass 0 for every entry (result of the last step of each), as the export job drives it.
  void FirstPass(const std::vector<Entry>& list, const std::string& book, uint8_t flavour) {
    for (size_t i = 0; i < list.size(); ++i) {
      ibxfmprm_s p = Job(list[i].file, book);
      xlsprm_s x = Block(list[i].sheet, flavour);
      ASSERT_EQ(ExcelInit(0, &p, &x, i > 0), 0);
      int16_t r;
      while ((r = IBtoXL_Xfm(&p, &x)) == 1) {
      }
      ASSERT_EQ(r, 0);
      ASSERT_EQ(ExcelTerm(0, p.convcount, &p, &x), 0);
    }
  }
  void SecondPass(const std::vector<Entry>& list, const std::string& book, uint8_t flavour) {
    std::vector<const char*> names;
    for (const Entry& e : list) names.push_back(e.sheet.c_str());
    names.push_back(nullptr);
    for (size_t i = 0; i < list.size(); ++i) {
      ibxfmprm_s p = Job(list[i].file, book);
      xlsprm_s x = Block(list[i].sheet, flavour);
      ASSERT_EQ(TmpXlInitCsv(&p, &x, names.data(), int16_t(i + 1)), 0);
      int steps = 0;
      while (TempToXlCsv(&p, &x) == 1) ++steps;
      EXPECT_GT(steps, 1);
      ASSERT_EQ(TmpXlTermCsv(&p, i + 1 == list.size()), 0);
    }
  }
  void Export(const std::vector<Entry>& list, const std::string& book, uint8_t flavour) {
    FirstPass(list, book, flavour);
    SecondPass(list, book, flavour);
  }
  // Imports one sheet into a new office file; the converter's final result.
  int16_t Import(const std::string& book, const std::string& sheet, const std::string& file) {
    ibxfmprm_s p = Job(file, book);
    p.reclen = kRecLen;
    p.blklen = 256;
    xlsprm_s x = Block(sheet, 0);
    int16_t r = ExcelInit(1, &p, &x, 0);
    if (r != 0) {
      ExcelTerm(r, 0, &p, &x);
      return r;
    }
    while ((r = XLtoIB_Xfm(&p, &x)) == 1) {
    }
    return ExcelTerm(r, p.convcount, &p, &x);
  }

  settings::MemoryStore store_;
  std::string fld_;
};

const std::vector<Values> kSales = {
    {"A001", "\x8a\xbf\x8e\x9a", 12, 1234.5, 0.125}, {"A002", "", 7, -8.25, 12.5},
    {"      ", "\x8d\xdd\x8c\xc9", 0, 0, 3.001}};
const std::vector<Values> kStock = {{"B1", "X", 99999, 0.01, 0}, {"B2", "YZ", 1, 2, 4.999}};
const std::string kSheet1 = "\x94\x84\x8f\xe3";  // 売上
const std::string kSheet2 = "\x8d\xdd\x8c\xc9";  // 在庫

class XlConvBoth : public XlConv, public ::testing::WithParamInterface<int> {};

// Two entries into one workbook, read by our reader; then each sheet back into records
// byte for byte the originals.
TEST_P(XlConvBoth, TwoEntriesOneWorkbookAndBack) {
  const uint8_t flavour = uint8_t(GetParam());
  auto sales = Office("SALES", kSales);
  auto stock = Office("STOCK", kStock);
  const std::string book = dir_.file("out.xls");
  Export({{"SALES", kSheet1}, {"STOCK", kSheet2}}, book, flavour);
  EXPECT_TRUE(xlconv::WorkbookCreated());

  std::vector<xlkit::ReadSheet> sheets;
  int got = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &got), 0);
  EXPECT_EQ(got, flavour);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, kSheet1);
  EXPECT_EQ(sheets[1].name, kSheet2);
  auto& c = sheets[0].cells;
  const char* head[] = {"CODE", "NAME", "QUANTITY01", "AMT", "RATE", "PAD"};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Cell(c, 0, k).data, head[k]) << k;
  EXPECT_EQ(Cell(c, 1, 0).data, "A001");
  EXPECT_EQ(Cell(c, 1, 1).data, Sjis("\x8a\xbf\x8e\x9a"));
  EXPECT_EQ(Has(c, 2, 1), 0u);  // a blank kanji field leaves no cell
  EXPECT_EQ(Has(c, 3, 0), 0u);  // nor does a blank text
  EXPECT_EQ(Has(c, 1, 5), 0u);  // nor a BK field
  EXPECT_DOUBLE_EQ(xlkit::AsNumber(Cell(c, 1, 3)), 1234.5);
  EXPECT_DOUBLE_EQ(xlkit::AsNumber(Cell(c, 2, 4)), 12.5);
  EXPECT_EQ(Cell(c, 1, 2).decimals, 0);
  EXPECT_EQ(Cell(c, 1, 3).decimals, 2);  // "0.00"
  EXPECT_EQ(Cell(c, 1, 4).decimals, 3);  // custom format
  EXPECT_EQ(sheets[0].widths[0], 6);
  EXPECT_EQ(sheets[0].widths[2], 10);  // raised to the name
  EXPECT_EQ(Cell(sheets[1].cells, 2, 0).data, "B2");
  EXPECT_DOUBLE_EQ(xlkit::AsNumber(Cell(sheets[1].cells, 1, 2)), 99999);

  // Work files are gone.
  EXPECT_NE(TmpOpen2("SALES"), 0);
  EXPECT_NE(TmpOpen2("ETC_STOCK"), 0);

  ASSERT_EQ(Import(book, kSheet1, "BACK1"), 0);
  ASSERT_EQ(Import(book, kSheet2, "BACK2"), 0);
  auto back1 = ReadOffice(dftest::kPtos, "BACK1"), back2 = ReadOffice(dftest::kPtos, "BACK2");
  // The header row of field names becomes a record too: the names stored in the fields.
  ASSERT_EQ(back1.size(), sales.size() + 1);
  ASSERT_EQ(back2.size(), stock.size() + 1);
  for (size_t k = 0; k < sales.size(); ++k)
    EXPECT_EQ(testsupport::ToHex(back1[k + 1].data(), kRecLen), testsupport::ToHex(sales[k].data(), kRecLen)) << k;
  for (size_t k = 0; k < stock.size(); ++k)
    EXPECT_EQ(testsupport::ToHex(back2[k + 1].data(), kRecLen), testsupport::ToHex(stock[k].data(), kRecLen)) << k;

  // Kept for the outside readers when asked.
  if (const char* keep = std::getenv("XLCONV_KEEP")) {
    std::string to = std::string(keep) + (flavour == 5 ? "/conv5.xls" : "/conv8.xls");
    testsupport::WriteFileBytes(to, testsupport::ReadFileBytes(book));
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, XlConvBoth, ::testing::Values(5, 7));

struct Got {
  int32_t col, row;
  std::string text;
};
std::vector<Got> AllCells() {
  std::vector<Got> out;
  int32_t c = -1, r = -1;
  char text[258];
  int16_t g;
  while ((g = IbGet(&c, &r, text)) == 1) out.push_back({c, r, text});
  EXPECT_EQ(g, 0);
  return out;
}

// The macro reader: names of row 0 with an apostrophe, numbers in "%f" (the three-decimal
// field spools although its format is a custom one), blank texts leave no cell.
// Column widths are the fields' PC widths: N2 with its shift codes beside it, a number
// at its width, each raised to its name.
TEST_F(XlConv, ColumnWidthsTakeTheShiftCodes) {
  const std::vector<Field> fields = {{"CODE", "AK", 6}, {"K", "N2", 4}, {"Q", "NU", 5, 0},
                                     {"AMOUNT_TOT", "SU", 7, 2}, {"R", "NU", 7, 3}};
  Office("SALES", kSales, fields);
  const std::string book = dir_.file("w.xls");
  Export({{"SALES", kSheet1}}, book, 7);
  std::vector<xlkit::ReadSheet> sheets;
  int got = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &got), 0);
  ASSERT_EQ(sheets.size(), 1u);
  // NU 7,3 shows 8 places (its point); SU 7,2 gives way to its ten-letter name.
  const int expect[] = {6, 4 + datafile::ShiftWidth(3), 5, 10, 8};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(sheets[0].widths[k], expect[k]) << k;
}

// An N2 text cell is the text alone, not the blanks its PC form shows for the shift-in
// code; the import gives the records back as they were.
TEST_F(XlConv, KanjiTextsLeaveTheirShiftBlanksOut) {
  const std::vector<Field> fields = {{"CODE", "AK", 6}, {"K", "N2", 4}, {"Q", "NU", 5, 0},
                                     {"A", "SU", 7, 2}, {"R", "NU", 7, 3}};
  auto recs = Office("SALES", kSales, fields);
  const std::string book = dir_.file("k.xls");
  Export({{"SALES", kSheet1}}, book, 7);
  std::vector<xlkit::ReadSheet> sheets;
  int got = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &got), 0);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Cell(sheets[0].cells, 1, 1).data, Sjis("\x8a\xbf\x8e\x9a"));
  EXPECT_EQ(Has(sheets[0].cells, 2, 1), 0u);
  EXPECT_EQ(Cell(sheets[0].cells, 3, 1).data, Sjis("\x8d\xdd\x8c\xc9"));
  ASSERT_EQ(Import(book, kSheet1, "BACK"), 0);
  auto back = ReadOffice(dftest::kPtos, "BACK");
  ASSERT_EQ(back.size(), recs.size() + 1);
  for (size_t k = 0; k < recs.size(); ++k)
    EXPECT_EQ(testsupport::ToHex(back[k + 1].data(), kRecLen), testsupport::ToHex(recs[k].data(), kRecLen)) << k;
}

// The zero-filled numbers NZ, SZ, N0 and S0 are number cells like the others (the import sets
// nothing from them). The records are built over their twins of the same bytes.
TEST_F(XlConv, ZeroFilledNumbersAreNumberCells) {
  Office("SALES", kSales,
         {{"CODE", "AK", 6}, {"NAME", "N1", 4}, {"Q", "NU", 5, 0}, {"A", "SP", 7, 2}, {"R", "SU", 7, 3}});
  dftest::UseFields({{"CODE", "AK", 6}, {"NAME", "N1", 4}, {"Q", "NZ", 5, 0}, {"A", "S0", 7, 2}, {"R", "SZ", 7, 3}});
  ASSERT_EQ(fldtblchg(3, 1), 0);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  const std::string book = dir_.file("z.xls");
  Export({{"SALES", kSheet1}}, book, 7);
  std::vector<xlkit::ReadSheet> sheets;
  int got = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &got), 0);
  ASSERT_EQ(sheets.size(), 1u);
  for (size_t r = 0; r < kSales.size(); ++r) {
    SCOPED_TRACE(r);
    const double want[] = {kSales[r].qty, kSales[r].amt, kSales[r].rate};
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(Has(sheets[0].cells, int(r) + 1, c + 2), 1u) << c;
      EXPECT_DOUBLE_EQ(xlkit::AsNumber(Cell(sheets[0].cells, int(r) + 1, c + 2)), want[c]) << c;
    }
  }
}

TEST_F(XlConv, MacroReaderHandsOutTheSpooledCells) {
  Office("SALES", kSales);
  ibxfmprm_s p = Job("SALES", "");
  xlsprm_s x;
  std::memset(&x, 0, sizeof x);
  ASSERT_EQ(IbGetInit(&p, &x), 0);
  EXPECT_EQ(XlMode95(), 1);
  int n = 0;
  int16_t r;
  while ((r = IbGetInit2()) == 1) ++n;
  ASSERT_EQ(r, 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(IbGetWidth(2), 10);
  EXPECT_EQ(IbGetWidth(200), 8);
  std::vector<Got> cells = AllCells();
  std::vector<std::string> want = {
      "'CODE", "'NAME", "'QUANTITY01", "'AMT", "'RATE", "'PAD",
      "'A001", "'\x8a\xbf\x8e\x9a", "12.000000", "1234.500000", "0.125000",
      "'A002", "7.000000", "-8.250000", "12.500000",
      "'\x8d\xdd\x8c\xc9", "0.000000", "0.000000", "3.001000"};
  ASSERT_EQ(cells.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(cells[k].text, want[k]) << k;
  EXPECT_EQ(cells[8].row, 1);
  EXPECT_EQ(cells[8].col, 2);
  EXPECT_EQ(cells[15].col, 1);  // the blank code of row 3 has no cell
  IbGetTerm();
  EXPECT_EQ(XlMode95(), 0);
  EXPECT_NE(TmpOpen2("SALES"), 0);  // the spool is gone
  EXPECT_NE(TmpOpen2("ETC_SALES"), 0);  // and no set-up file was made
}

// No record in the range: the first step ends, and only the header row is there.
TEST_F(XlConv, MacroReaderOverNoRecords) {
  Office("SALES", kSales);
  ibxfmprm_s p = Job("SALES", "");
  p.startrec = 4;
  xlsprm_s x;
  std::memset(&x, 0, sizeof x);
  ASSERT_EQ(IbGetInit(&p, &x), 0);
  EXPECT_EQ(IbGetInit2(), 0);
  EXPECT_EQ(AllCells().size(), 6u);  // the header row only
  IbGetTerm();
}

// Rows a flavour holds: the range is cut to them, and a row past the last is reported
// (message 71, record overflow) instead of wrapping onto the header row.
TEST_F(XlConv, RowsBeyondTheFlavourAreCutAndReported) {
  Office("SALES", kSales);
  struct Case {
    uint8_t flavour;
    int32_t start, end, wantEnd, convertedBefore;
  } cases[] = {{5, 1, 70000, 16384, 16384}, {7, 1, 70000, 65536, 65536},
               {7, 100, 200, 200, 65535}, {0, 5, 999999, 65540, 65536}};
  for (const Case& k : cases) {
    ibxfmprm_s p = Job("SALES", dir_.file("x.xls"));
    p.startrec = k.start;
    p.endrec = k.end;
    xlsprm_s x = Block("S", k.flavour);
    ASSERT_EQ(ExcelInit(0, &p, &x, 0), 0);
    EXPECT_EQ(+p.endrec, k.wantEnd) << int(k.flavour);
    p.startrec = 1;
    p.convcount = k.convertedBefore;  // the sheet is full up to here
    EXPECT_EQ(IBtoXL_Xfm(&p, &x), xlconv::XC_SHORTREC) << int(k.flavour);
    ExcelTerm(0, 0, &p, &x);
    dftest::NewRun();
  }
}

// A cancel after the first pass ends every entry: work files deleted, the layer's job over,
// and a workbook that was there before the run is left alone (the run did not make it).
TEST_F(XlConv, CancelAfterTheFirstPassKeepsAnExistingWorkbook) {
  Office("SALES", kSales);
  Office("STOCK", kStock);
  const std::string book = dir_.file("keep.xls");
  testsupport::WriteFileBytes(book, std::vector<uint8_t>{'o', 'l', 'd'});
  FirstPass({{"SALES", kSheet1}, {"STOCK", kSheet2}}, book, 7);
  EXPECT_EQ(TmpOpen2("ETC_STOCK"), 0);
  TmpClose2(0);
  for (int16_t e = 1; e <= 2; ++e) {
    ibxfmprm_s p = Job(e == 1 ? "SALES" : "STOCK", book);
    EXPECT_EQ(TmpXlTermCsv(&p, e == 2), 0);
  }
  EXPECT_FALSE(xlconv::WorkbookCreated());
  for (const char* w : {"SALES", "ETC_SALES", "STOCK", "ETC_STOCK"}) EXPECT_NE(TmpOpen2(w), 0) << w;
  EXPECT_EQ(testsupport::ReadFileBytes(book).size(), 3u);
  EXPECT_EQ(XL_Begin(), 0);  // no job left running
  XL_End();
}

// One office file twice in a list: each entry has work files of its own, so both sheets
// get their records; after a cancel the second pass's end deletes the files of both.
TEST_F(XlConv, OneFileTwiceInOneList) {
  Office("SALES", kSales);
  const std::string book = dir_.file("twice.xls");
  Export({{"SALES", kSheet1}, {"SALES", kSheet2}}, book, 7);
  std::vector<xlkit::ReadSheet> sheets;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets), 0);
  ASSERT_EQ(sheets.size(), 2u);
  for (auto& s : sheets) {
    EXPECT_EQ(Cell(s.cells, 1, 0).data, "A001") << s.name;
    EXPECT_DOUBLE_EQ(xlkit::AsNumber(Cell(s.cells, 3, 4)), 3.001) << s.name;
  }
  for (const char* w : {"SALES", "ETC_SALES", "SALES~2", "ETC_SALES~2"}) EXPECT_NE(TmpOpen2(w), 0) << w;

  FirstPass({{"SALES", kSheet1}, {"SALES", kSheet2}, {"SALES", "S3"}}, book, 5);
  for (const char* w : {"SALES", "ETC_SALES~2", "SALES~3"}) {
    EXPECT_EQ(TmpOpen2(w), 0) << w;
    TmpClose2(0);
  }
  for (int16_t e = 1; e <= 3; ++e) {
    ibxfmprm_s p = Job("SALES", book);
    EXPECT_EQ(TmpXlTermCsv(&p, e == 3), 0);
  }
  for (const char* w : {"SALES", "ETC_SALES", "SALES~2", "ETC_SALES~2", "SALES~3", "ETC_SALES~3"})
    EXPECT_NE(TmpOpen2(w), 0) << w;
}

// Import failures, each with the workbook layer left free for the next job.
TEST_F(XlConv, ImportFailures) {
  Office("SALES", kSales);
  const std::string book = dir_.file("in.xls");
  Export({{"SALES", kSheet1}}, book, 7);
  const std::string text = dir_.file("plain.xls");
  testsupport::WriteFileBytes(text, std::vector<uint8_t>{'a', 'b', 'c', 'd'});
  // Graded: a compound file's signature over other bytes, and a compound file without a
  // workbook stream, are no workbook; a workbook whose FAT lies outside it is damaged.
  const std::string header = dir_.file("header.xls"), other = dir_.file("other.xls"),
                    damaged = dir_.file("damaged.xls");
  std::vector<uint8_t> sig = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  sig.resize(1024, 0x55);
  testsupport::WriteFileBytes(header, sig);
  {
    cfb::File f;
    cfb::Stream* st = nullptr;
    ASSERT_EQ(f.Create(other.c_str()), cfb::kOk);
    ASSERT_EQ(f.CreateStream(u"Other", &st), cfb::kOk);
    uint32_t put = 0;
    st->Write("x", 1, &put);
    ASSERT_EQ(f.Close(), cfb::kOk);
  }
  std::vector<uint8_t> bytes = testsupport::ReadFileBytes(book);
  for (int i = 0; i < 4; ++i) bytes[76 + i] = uint8_t(0xFFFFFF00u >> (8 * i));
  testsupport::WriteFileBytes(damaged, bytes);
  struct Case {
    std::string path, sheet;
    int16_t want;
  } cases[] = {{dir_.file("none.xls"), kSheet1, 1200},
               {text, kSheet1, xlconv::XC_NOTBOOK},
               {header, kSheet1, xlconv::XC_NOTBOOK},
               {other, kSheet1, xlconv::XC_NOTBOOK},
               {damaged, kSheet1, xlconv::XC_READ},
               {book, "NOSUCH", xlconv::XC_SHEET}};
  for (const Case& k : cases) {
    EXPECT_EQ(Import(k.path, k.sheet, "BACK"), k.want) << k.path;
    EXPECT_EQ(XL_Begin(), 0);
    XL_End();
  }
}

// What the layer serves the engine core with: cell records to the temporary file, the
// range check and the sheet list of a workbook.
TEST_F(XlConv, EngineCoreHooks) {
  Office("SALES", kSales);
  Office("STOCK", kStock);
  const std::string book = dir_.file("list.xls");
  Export({{"SALES", kSheet1}, {"STOCK", kSheet2}}, book, 5);
  std::vector<std::string> names;
  ASSERT_TRUE(xfm::Lists().sheets);
  EXPECT_TRUE(xfm::Lists().sheets(book.c_str(), &names));
  EXPECT_EQ(names, (std::vector<std::string>{kSheet1, kSheet2}));
  EXPECT_FALSE(xfm::Lists().sheets(dir_.file("none.xls").c_str(), &names));
  ASSERT_TRUE(g_ChkHani);
  EXPECT_EQ(g_ChkHani(3, "A1", "IV65536"), 0u);
  EXPECT_NE(g_ChkHani(3, "B2", "A1"), 0u);
}

// The jobs through the job table, with a host that records and answers.
struct JobHost {
  std::deque<int> answers;
  std::vector<int> asked;
  bool cancel = false;
};
JobHost* g_jobHost = nullptr;

class XlJobs : public XlConv {
 protected:
  void SetUp() override {
    XlConv::SetUp();
    g_jobHost = &jh_;
    set_ = PrmSet{};
    host_ = tagSCRIPTAPIPRM{};
    host_.IsCancel = [] { return int32_t(g_jobHost->cancel ? 1 : 0); };
    host_.PhaseInit = [] {};
    host_.PhaseConv = [] {};
    host_.PhaseTerm = [] {};
    host_.SetPos = [](int32_t) {};
    host_.Message = [](int32_t n) {
      g_jobHost->asked.push_back(n);
      if (g_jobHost->answers.empty()) return int32_t(2);
      int a = g_jobHost->answers.front();
      g_jobHost->answers.pop_front();
      return int32_t(a);
    };
    host_.prm = &set_.prm;
    host_.opt = &set_.opt;
    xfm::JobRun::Current().host = &host_;
    set_.opt.IBMFLG = '0';
    set_.opt.EOFWRT = '0';
    // The jobs take the kanji tables from "<program folder>\Data\".
    const std::string zelk = dir_.file("zelk");
    store_.strings["Config\\PATH"] = zelk;
    const std::string data = zelk + "\\Data\\";  // natively part of one file name
#ifdef _WIN32
    std::filesystem::create_directories(data);
#endif
    for (const char* t : {"JIS.TBL", "IBM.TBL"})
      testsupport::WriteFileBytes(data + t, testsupport::ReadFileBytes(dftest::TableFolder() + t));
  }
  void TearDown() override {
    xfm::JobRun::Current().host = nullptr;
    xfm::ResetEngineState();
    g_jobHost = nullptr;
    XlConv::TearDown();
  }
  void Entry(uint32_t code, const std::string& office, const std::string& sheet,
             const std::string& book, uint8_t ev, uint8_t dm) {
    qbnprm_s& p = set_.prm;
    p.PG = code;
    p.ID = dftest::kPtos;
    std::memset(p.IF, 0, sizeof p.IF);
    std::memcpy(p.IF, office.data(), office.size());
    std::snprintf(p.MF, sizeof p.MF, "%s", book.c_str());
    std::snprintf(p.FF, sizeof p.FF, "%s", fld_.c_str());
    std::memset(p.SN, 0, sizeof p.SN);
    std::memcpy(p.SN, sheet.data(), sheet.size());
    p.EV = ev;
    p.DM = dm;
    p.KC = 3;
    p.SR = 1;
    p.ER = 999999;
    p.IR = kRecLen;
    p.IB = 256;
  }
  // Both passes of a two-entry export, as the engine calls them; the results in order.
  std::vector<uint32_t> ExportJob(const std::string& book, uint8_t dm, bool cancelInPassOne) {
    auto h = reinterpret_cast<uint32_t (*)(int32_t, int32_t, int32_t)>(CodeTblGet(0x81100002u));
    EXPECT_NE(h, nullptr);
    std::vector<uint32_t> out;
    if (!h) return out;
    const char* files[] = {"SALES", "STOCK"};
    const std::string sheets[] = {kSheet1, kSheet2};
    for (int32_t e = 1; e <= 2; ++e) {
      Entry(0x81100002u, files[e - 1], sheets[e - 1], book, 5, dm);
      out.push_back(h(e, 2, 0));
    }
    int32_t pass = 1;
    for (int32_t e = 1; e <= 2; ++e) {
      Entry(0x81100002u, files[e - 1], sheets[e - 1], book, 5, dm);
      out.push_back(h(e, 2, pass));
      if (cancelInPassOne) {
        jh_.cancel = true;
        pass = 2;
      }
    }
    return out;
  }

  JobHost jh_;
  PrmSet set_;
  tagSCRIPTAPIPRM host_;
};

TEST_F(XlJobs, ExportTwoEntriesAndImportASheet) {
  Office("STOCK", kStock);
  auto sales = Office("SALES", kSales);
  const std::string book = dir_.file("job.xls");
  EXPECT_EQ(ExportJob(book, 0, false), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_TRUE(jh_.asked.empty());  // no workbook there: nothing to ask
  std::vector<xlkit::ReadSheet> sheets;
  int flavour = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &flavour), 0);
  EXPECT_EQ(flavour, 7);  // version key 5
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[1].name, kSheet2);

  auto in = reinterpret_cast<uint32_t (*)()>(CodeTblGet(0x81000002u));
  ASSERT_NE(in, nullptr);
  Entry(0x81000002u, "BACK", kSheet1, book, 5, 1);
  EXPECT_EQ(in(), 0u);
  auto back = ReadOffice(dftest::kPtos, "BACK");
  ASSERT_EQ(back.size(), sales.size() + 1);
  EXPECT_EQ(testsupport::ToHex(back[3].data(), kRecLen), testsupport::ToHex(sales[2].data(), kRecLen));
  Entry(0x81000002u, "BACK2", "NOSUCH", book, 5, 1);
  EXPECT_EQ(in(), 30u);  // wrong sheet name
}

// A last entry that fails in the first pass: the engine runs no second pass, so the work
// files of the entries before it go at once, and so does the layer's job.
TEST_F(XlJobs, FailedLastEntryLeavesNoWorkFiles) {
  Office("SALES", kSales);
  const std::string book = dir_.file("none.xls");
  auto h = reinterpret_cast<uint32_t (*)(int32_t, int32_t, int32_t)>(CodeTblGet(0x81100002u));
  ASSERT_NE(h, nullptr);
  Entry(0x81100002u, "SALES", kSheet1, book, 5, 0);
  EXPECT_EQ(h(1, 2, 0), 0u);
  EXPECT_EQ(TmpOpen2("SALES"), 0);
  TmpClose2(0);
  Entry(0x81100002u, "NOSUCH", kSheet2, book, 5, 0);
  EXPECT_NE(h(2, 2, 0), 0u);
  for (const char* w : {"SALES", "ETC_SALES", "NOSUCH", "ETC_NOSUCH"}) EXPECT_NE(TmpOpen2(w), 0) << w;
  EXPECT_EQ(XL_Begin(), 0);
  XL_End();
  EXPECT_FALSE(xfm::Sys().FileExists(book));
}

// An existing workbook: the question is asked; "append" (907) goes on and writes the list's
// sheets; a cancel while they are written, or before the second pass, leaves the user's
// file as it was (the workbook is written beside it and never put in its place).
TEST_F(XlJobs, ExistingWorkbookAskedAndCancelled) {
  Office("STOCK", kStock);
  Office("SALES", kSales);
  const std::string book = dir_.file("there.xls");
  testsupport::WriteFileBytes(book, std::vector<uint8_t>{'o', 'l', 'd'});
  jh_.answers = {907};
  EXPECT_EQ(ExportJob(book, 0, false), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(jh_.asked, (std::vector<int>{510}));
  std::vector<xlkit::ReadSheet> sheets;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets), 0);
  EXPECT_EQ(sheets.size(), 2u);

  // Refused: message 28, nothing written, the file stays.
  testsupport::WriteFileBytes(book, std::vector<uint8_t>{'o', 'l', 'd'});
  jh_.answers = {2};
  std::vector<uint32_t> r = ExportJob(book, 0, false);
  EXPECT_EQ(r[0], 28u);
  EXPECT_EQ(testsupport::ReadFileBytes(book).size(), 3u);

  // Cancelled while the book is written: the half-made workbook goes, the file stays.
  jh_.answers = {907};
  ExportJob(book, 0, true);
  EXPECT_EQ(testsupport::ReadFileBytes(book), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(xfm::Sys().FileExists(book + ".~cf"));
  // The same with no file there: none is left.
  std::remove(book.c_str());
  jh_.cancel = false;
  ExportJob(book, 0, true);
  EXPECT_FALSE(xfm::Sys().FileExists(book));
  EXPECT_FALSE(xfm::Sys().FileExists(book + ".~cf"));

  // Cancelled before the second pass: the engine runs the second pass with 2 (as after a
  // cancel) and the workbook that was there is kept.
  testsupport::WriteFileBytes(book, std::vector<uint8_t>{'o', 'l', 'd'});
  jh_.answers = {907};
  jh_.cancel = false;
  auto h = reinterpret_cast<uint32_t (*)(int32_t, int32_t, int32_t)>(CodeTblGet(0x81100002u));
  Entry(0x81100002u, "SALES", kSheet1, book, 5, 0);
  EXPECT_EQ(h(1, 1, 0), 0u);
  jh_.cancel = true;
  EXPECT_EQ(h(1, 1, 2), 0u);
  EXPECT_EQ(testsupport::ReadFileBytes(book).size(), 3u);
  EXPECT_NE(TmpOpen2("SALES"), 0);
}

std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The disk fails at each step of a two-entry export in turn (the spools, the workbook's
// streams, its tables and directory, the flush, the close, the rename), for a full disk
// and for a failing device: an entry ends with the failure, the workbook that was there is
// as it was, and no file is left that was not there before.
TEST_F(XlJobs, AFailureAtEachStepLeavesTheFileAsItWas) {
  Office("STOCK", kStock);
  Office("SALES", kSales);
  const std::string book = dir_.file("full.xls");
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  auto h = reinterpret_cast<uint32_t (*)(int32_t, int32_t, int32_t)>(CodeTblGet(0x81100002u));
  ASSERT_NE(h, nullptr);
  // As the engine runs it: the second pass only after a last entry that went through.
  auto run = [&]() {
    std::vector<uint32_t> out;
    const char* files[] = {"SALES", "STOCK"};
    const std::string sheets[] = {kSheet1, kSheet2};
    for (int32_t e = 1; e <= 2; ++e) {
      Entry(0x81100002u, files[e - 1], sheets[e - 1], book, 5, 2);
      out.push_back(h(e, 2, 0));
    }
    if (out.back() != 0) return out;
    for (int32_t e = 1; e <= 2; ++e) {
      Entry(0x81100002u, files[e - 1], sheets[e - 1], book, 5, 2);
      out.push_back(h(e, 2, 1));
    }
    return out;
  };
  uint32_t steps = 0;
  {
    osfile::fault::Scope count(osfile::fault::kAnyOp, 0);
    ASSERT_EQ(run(), (std::vector<uint32_t>{0, 0, 0, 0}));
    steps = osfile::fault::Seen();
  }
  ASSERT_GT(steps, 10u);
  std::remove(book.c_str());
  // What is under the test's folder; the run's own folder may be there, but empty.
  auto left = [&]() {
    std::vector<std::string> all = FilesUnder(dir_.path());
    const std::string runFolder = xfm::JobRun::Current().TempFolder();
    all.erase(std::remove(all.begin(), all.end(), runFolder), all.end());
    return all;
  };
  const std::vector<std::string> before = left();
  for (uint32_t error : {osfile::kErrDiskFull, osfile::kErrGenFailure}) {
    for (uint32_t n = 1; n <= steps; ++n) {
      for (bool existing : {false, true}) {
        if (existing) {
          ASSERT_TRUE(testsupport::WriteFileBytes(book, old));
        }
        std::vector<uint32_t> r;
        {
          osfile::fault::Scope fail(osfile::fault::kAnyOp, n, error);
          r = run();
        }
        const std::string at = "step " + std::to_string(n) + " of " + std::to_string(steps);
        uint32_t first = 0;
        for (uint32_t x : r)
          if (first == 0) first = x;
        if (first == 0) {
          // Only a call that loses nothing may fail unnoticed (the close of a spool that
          // was read): then the workbook is whole.
          std::vector<xlkit::ReadSheet> sheets;
          EXPECT_EQ(xlkit::ReadWorkbook(book, &sheets), 0) << at;
          EXPECT_EQ(sheets.size(), 2u) << at;
          std::remove(book.c_str());
        } else {
          // The first failing entry ends with a write error: of a work file (76), of the
          // workbook (29), or the workbook could not be made (26).
          EXPECT_TRUE(first == 76 || first == 29 || first == 26) << at << ": " << first;
          if (existing) {
            EXPECT_EQ(testsupport::ReadFileBytes(book), old) << at;
          }
        }
        if (existing) std::remove(book.c_str());
        EXPECT_EQ(left(), before) << at;
        dftest::NewRun();
      }
    }
  }
}
}  // namespace
