// The Access converter over the record session: office files on a PTOS volume, a diskette
// and in PC files exported into databases made from each template and imported back.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "engine/datafile/access/tests/acstest.h"
#include "engine/datafile/recfld.h"
#include "platterlib/codes/kanji.h"
#include "engine/core/jobrun.h"

namespace {

using acstest::Def;
using dftest::Field;
using dftest::kFd;
using dftest::kPtos;
constexpr uint16_t kPcFile = 42;

// Every attribute the converter carries both ways (DL has no entry; BK is written as blanks).
const std::vector<Field> kLayout = {
    {"CODE", "AK", 6}, {"漢字1", "N1", 4}, {"KJ2", "N2", 4}, {"KJ3", "N3", 4}, {"KJ4", "N4", 4},
    {"QTY", "NU", 5}, {"AMT", "SU", 7, 2}, {"PK", "NP", 5}, {"SPK", "SP", 7, 2}, {"B1", "B1", 3},
    {"B2", "B2", 5}, {"BI", "BI", 5}, {"B4", "B4", 9}, {"BL", "BL", 9}, {"B3", "B3", 7},
    {"I3", "I3", 7}, {"BK", "BK", 2}, {"MV", "MV", 3}, {"DL", "DL", 2}, {"BD", "BD", 6}};
constexpr uint16_t kRecLen = 128;

// A record of the current table from texts and numbers, over the office blank.
std::vector<uint8_t> Record(const std::vector<std::string>& texts, const std::vector<double>& nums,
                            int16_t kanji = 3) {
  std::vector<uint8_t> rec(kRecLen, 0x40);
  EXPECT_EQ(ibrec_init(rec.data(), kanji), 0);
  const fldtbl_s* t = get_tblptr();
  size_t ti = 0, ni = 0;
  for (int i = 0; i < t->count; ++i) {
    int8_t a = t->ent[i].attr;
    if ((a >= FA_AK && a <= FA_N4) || a == FA_MV || a == FA_BD) {
      const std::string& s = texts.at(ti++);
      EXPECT_EQ(ibrec_strset(rec.data(), int16_t(i), s.data(), int16_t(s.size()), kanji, 0), 0) << i;
    } else if (a >= FA_NU && a <= FA_I3) {
      EXPECT_EQ(ibrec_numset(rec.data(), int16_t(i), nums.at(ni++)), 0) << i;
    }
  }
  return rec;
}

std::vector<uint8_t> Original(int r) {
  char code[8], bd[8];
  std::snprintf(code, sizeof code, "C%05d", r);
  std::snprintf(bd, sizeof bd, "%06d", r * 37);
  const char* kanji[] = {"漢字", "変換", "亜井"};
  return Record({code, kanji[r % 3], kanji[(r + 1) % 3], kanji[(r + 2) % 3], "表示",
                 std::string("\x01\x7F") + char('0' + r), bd},
                {double(r * 7), (r - 50) * 1.25, double(r * 11), (50 - r) * 2.5, double(r % 100 - 50),
                 double(r * 3 - 100), double(r * 3 - 100), double(r * 100003 - 7),
                 double(r * 100003 - 7), double(r * 1000), double(r * 1000)});
}

class AccessConverter : public acstest::Fixture {
 protected:
  // Writes records of a layout to an office file and keeps its field file.
  std::vector<std::vector<uint8_t>> Originals(uint16_t dev, const std::string& name,
                                              const std::vector<Field>& layout, int n,
                                              std::vector<uint8_t> (*make)(int), int deleted = 0) {
    fld_ = SaveFields(layout);
    dftest::UseFields(layout);
    EXPECT_EQ(fldtblchg(3, 1), 0);
    EXPECT_EQ(kan_init(data_.c_str()), 0);
    std::vector<std::vector<uint8_t>> recs;
    for (int r = 1; r <= n; ++r) recs.push_back(make(r));
    if (deleted) recs[size_t(deleted - 1)][0] = 0xFF;
    kan_term();
    dftest::NewRun();
    WriteOffice(dev, name, kRecLen, 256, recs);
    return recs;
  }
  // A job on this medium: PC record files are named by their path.
  ibxfmprm_s OfficeJob(uint16_t dev, const std::string& name, const std::string& db, uint8_t dm = 1) {
    ibxfmprm_s p = Job(dev, dev == kPcFile ? "" : name, db, fld_, dm);
    if (dev == kPcFile) {
      std::snprintf(p.commpath, sizeof p.commpath, "%s", name.c_str());
      p.commreclen = p.commblklen = kRecLen;
    }
    p.reclen = kRecLen;
    p.blklen = 256;
    return p;
  }
  std::string OfficeName(uint16_t dev, const std::string& name) {
    return dev == kPcFile ? dir_.file(name + ".dat") : name;
  }
  std::string fld_;
};

class RoundTrip : public AccessConverter, public ::testing::WithParamInterface<std::tuple<uint16_t, int>> {};

TEST_P(RoundTrip, ExportAndImportGiveTheRecordsBack) {
  auto [dev, version] = GetParam();
  std::string orig = OfficeName(dev, "ORIG"), copy = OfficeName(dev, "COPY");
  auto recs = Originals(dev, orig, kLayout, 6, Original, 3);  // the deleted record 3 is not exported
  std::string db = FromTemplate(version);
  ibxfmprm_s p = OfficeJob(dev, orig, db);
  ASSERT_EQ(Run(0, p, "取引明細"), 0);
  EXPECT_EQ(+p.convcount, 5);

  // The table was made from the field file and holds the values.
  auto cols = acstest::Columns(db, "取引明細");
  ASSERT_EQ(cols.size(), 19u);
  EXPECT_EQ(cols[1], (acstest::Column{"漢字1", 10, 4}));
  auto rows = acstest::Rows(db, "取引明細");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], "C00001");
  EXPECT_EQ(rows[0][1], "変換");
  EXPECT_EQ(rows[0][6], "-61.25");
  EXPECT_EQ(rows[2][0], "C00004");  // record 3 passed by
  EXPECT_EQ(rows[0][16], "  ");     // BK

  ibxfmprm_s q = OfficeJob(dev, copy, db);
  ASSERT_EQ(Run(1, q, "取引明細"), 0);
  auto back = ReadOffice(dev, copy, dev == kPcFile ? kRecLen : 0);
  recs.erase(recs.begin() + 2);
  ASSERT_EQ(back.size(), recs.size());
  for (size_t k = 0; k < recs.size(); ++k)
    EXPECT_EQ(testsupport::ToHex(back[k].data(), back[k].size()),
              testsupport::ToHex(recs[k].data(), recs[k].size()))
        << k;
}

INSTANTIATE_TEST_SUITE_P(MediaAndTemplates, RoundTrip,
                         ::testing::Combine(::testing::Values(kPtos, kFd, kPcFile),
                                            ::testing::Values(5, 7, 2000)));

// An existing table: a Date column between two Text columns, Currency, Boolean, Long, Byte.
const std::vector<AcsFieldDef> kSales = {Def("名前", 10, 10), Def("日付", 8, 8), Def("備考", 10, 10),
                                         Def("金額", 5, 8), Def("済", 1, 1), Def("番号", 4, 4),
                                         Def("小", 2, 1)};
const std::vector<Field> kSalesFields = {{"NAME", "AK", 6}, {"NOTE", "AK", 4}, {"AMT", "SU", 5, 2},
                                         {"FLAG", "NU", 1}, {"NO", "NU", 9}, {"SMALL", "NU", 3}};

std::vector<uint8_t> Sale(int r) {
  if (r == 1) return Record({"ABC", "メ"}, {12.75, 1, 123456789, 200});
  return Record({"DEF", ""}, {-3.5, 2, 5, 0});
}

struct Asked {
  std::vector<int> messages;
  int answer = 6;
};

class ExistingTable : public AccessConverter {
 protected:
  void SetUp() override {
    AccessConverter::SetUp();
    host_.ctx = &asked_;
    host_.ask = [](void* c, int m) {
      auto* a = static_cast<Asked*>(c);
      a->messages.push_back(m);
      return a->answer;
    };
    datafile::SetXfmHost(&host_);
    db_ = FromTemplate(2000);
    acstest::MakeTable(db_, "売上", kSales,
                       {{COleVariant("既存"), COleVariant::Date(40000), COleVariant("x"),
                         COleVariant::Currency(10000), COleVariant::Bool(true), COleVariant::Long(7),
                         COleVariant::Byte(1)}});
  }
  datafile::XfmHost host_;
  Asked asked_;
  std::string db_;
};

TEST_F(ExistingTable, AppendsSteppingOverDatesAndKeepsCurrencyDecimals) {
  Originals(kPtos, "SALES", kSalesFields, 2, Sale);
  ibxfmprm_s p = OfficeJob(kPtos, "SALES", db_, 3);
  ASSERT_EQ(Run(0, p, "売上"), 0);
  EXPECT_TRUE(asked_.messages.empty());  // every field fits its column
  auto rows = acstest::Rows(db_, "売上");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "既存");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"ABC   ", "<null>", "メ  ", "cy127500", "-1", "123456789", "200"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"DEF   ", "<null>", "    ", "cy-35000", "0", "5", "0"}));

  // Back from the second table record to the second: ER ends the import.
  asked_.answer = 6;
  ibxfmprm_s q = OfficeJob(kPtos, "BACK", db_);
  q.startrec = 2;
  q.endrec = 2;
  ASSERT_EQ(Run(1, q, "売上"), 0);
  // Fewer office digits than Long and Byte hold: the overflow question on import.
  EXPECT_EQ(asked_.messages, std::vector<int>{545});
  auto back = ReadOffice(kPtos, "BACK");
  ASSERT_EQ(back.size(), 1u);
  dftest::UseFields(kSalesFields);
  ASSERT_EQ(fldtblchg(3, 1), 0);
  double v[4];
  for (int i = 0; i < 4; ++i) msrec_numset(&v[i], int16_t(i + 2), back[0].data());
  EXPECT_EQ(v[0], 12.75);
  EXPECT_EQ(v[1], 1);  // -1 in the table
  EXPECT_EQ(v[2], 123456789);
  EXPECT_EQ(v[3], 200);
  char text[2][16] = {};
  ASSERT_EQ(kan_init(data_.c_str()), 0);
  ASSERT_EQ(msrec_strset(text[0], 0, back[0].data(), 3), 0);
  ASSERT_EQ(msrec_strset(text[1], 1, back[0].data(), 3), 0);
  kan_term();
  EXPECT_EQ(std::string(text[0], 6), "ABC   ");  // the Date column took no office field
  EXPECT_EQ(std::string(text[1], 4), "メ  ");
}

TEST_F(ExistingTable, LayoutsAreCompared) {
  struct Case {
    std::vector<Field> fields;
    uint8_t dm;
    int answer;
    int16_t result;
    size_t asked;
  } cases[] = {
      {kSalesFields, 1, 6, 2011, 0},  // the table exists and a new one was asked for
      {{{"N", "NU", 3}}, 3, 6, 2009, 0},  // a number against Text
      {{{"A", "AK", 6}, {"B", "AK", 4}, {"C", "NU", 5}, {"F", "SU", 1}}, 3, 6, 2009, 0},  // signed into Boolean
      {{{"A", "AK", 6}, {"B", "AK", 4}, {"C", "NU", 5}, {"F", "NU", 1}, {"G", "NU", 11}}, 3, 7, 2010, 1},
      {{{"A", "AK", 6}, {"B", "AK", 4}, {"C", "NU", 5}, {"F", "NU", 1, 1}}, 3, 7, 2010, 1},  // decimals
      {{{"A", "AK", 6}, {"B", "AK", 4}, {"C", "NU", 5}, {"F", "NU", 1}, {"G", "NU", 11}}, 3, 6, 0, 1},
      {{{"A", "AK", 6}, {"B", "AK", 4}, {"C", "NU", 5}, {"F", "NU", 1}, {"G", "NU", 5}, {"H", "NU", 3},
        {"I", "AK", 1}}, 3, 6, 2009, 0},  // more office fields than columns
  };
  int n = 0;
  for (const Case& c : cases) {
    asked_.messages.clear();
    asked_.answer = c.answer;
    std::string name = "IN" + std::to_string(++n);
    Originals(kPtos, name, c.fields, 1, [](int) { return std::vector<uint8_t>(kRecLen, 0x40); });
    auto before = testsupport::ReadFileBytes(db_);
    ibxfmprm_s p = OfficeJob(kPtos, name, db_, c.dm);
    EXPECT_EQ(Run(0, p, "売上"), c.result) << c.fields.size();
    EXPECT_EQ(asked_.messages.size(), c.asked) << c.fields.size();
    if (c.result) {
      EXPECT_EQ(testsupport::ReadFileBytes(db_), before);
    }
  }
}

TEST_F(ExistingTable, ImportFailures) {
  Originals(kPtos, "SALES", kSalesFields, 1, Sale);
  acstest::MakeTable(db_, "空", kSales);
  std::string empty = dir_.file("empty.mdb");
  testsupport::WriteFileBytes(empty, std::string());
  struct Case {
    std::string db, table;
    uint16_t reclen;
    int16_t result;
  } cases[] = {
      {dir_.file("none.mdb"), "売上", kRecLen, 2001},
      {empty, "売上", kRecLen, 2004},
      {db_, "ない", kRecLen, 2012},
      {db_, "空", kRecLen, 1406},
      {db_, "売上", 20, 2000},  // office records shorter than the fields
  };
  for (const Case& c : cases) {
    ibxfmprm_s q = OfficeJob(kPtos, "BACK", c.db, 2);
    q.reclen = q.blklen = c.reclen;
    EXPECT_EQ(Run(1, q, c.table.c_str()), c.result) << c.table;
    EXPECT_EQ(ibxfm_getxfm(), nullptr);
  }
  EXPECT_TRUE(testsupport::ReadFileBytes(empty).empty());  // an import writes nothing
}

TEST_F(ExistingTable, ReplaceRecreatesTheTableFromTheFieldFile) {
  Originals(kPtos, "SALES", {{"品名", "AK", 8}, {"数", "NU", 4}}, 2, [](int r) {
    return Record({r == 1 ? "りんご" : "みかん"}, {double(r * 10)});
  });
  ibxfmprm_s p = OfficeJob(kPtos, "SALES", db_, 2);
  ASSERT_EQ(Run(0, p, "売上"), 0);
  EXPECT_EQ(acstest::Columns(db_, "売上"), (std::vector<acstest::Column>{{"品名", 10, 8}, {"数", 7, 8}}));
  EXPECT_EQ(acstest::Rows(db_, "売上"),
            (std::vector<std::vector<std::string>>{{"りんご  ", "10"}, {"みかん  ", "20"}}));
}

// Currency holds 922,337,203,685,477.5807 at most: more than 15 digits before the point
// ask the overflow question, and a value beyond the range is the field's error (the run
// leaves the table as it was), never a wrapped amount.
TEST_F(ExistingTable, CurrencyBeyondItsRangeIsRefused) {
  acstest::MakeTable(db_, "通貨", {Def("額", 5, 8)});
  struct Case {
    double value;
    int16_t result;
    const char* stored;
  } const cases[] = {
      {922337203685477, 0, "cy9223372036854770000"},
      {-922337203685477, 0, "cy-9223372036854770000"},
      {922337203685478, 1407, nullptr},
      {-922337203685478, 1407, nullptr},
      {-100000000000000000.0, 1407, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "CY" + std::to_string(++n);
    static double value;
    value = c.value;
    Originals(kPtos, name, {{"AMT", "SU", 18}}, 1, [](int) { return Record({}, {value}); });
    asked_.messages.clear();
    asked_.answer = 6;
    auto before = testsupport::ReadFileBytes(db_);
    ibxfmprm_s p = OfficeJob(kPtos, name, db_, 3);
    EXPECT_EQ(Run(0, p, "通貨"), c.result) << c.value;
    EXPECT_EQ(asked_.messages, std::vector<int>{545}) << c.value;  // 18 digits may not fit
    if (c.stored) {
      auto rows = acstest::Rows(db_, "通貨");
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.back()[0], c.stored);
    } else {
      EXPECT_EQ(testsupport::ReadFileBytes(db_), before) << c.value;
    }
  }
}

// Amounts of 16 to 18 digits go to Currency and back digit for digit (no double between):
// the office record read back equals the one written.
TEST_F(ExistingTable, CurrencyKeepsEveryDigitBothWays) {
  acstest::MakeTable(db_, "高額", {Def("額", 5, 8), Def("小", 5, 8), Def("負", 5, 8)});
  static const std::vector<Field> fields = {{"AMT", "SU", 18, 4}, {"SMALL", "NP", 17, 2}, {"NEG", "SP", 18, 3}};
  static const char* const texts[] = {"12345678901234.5678", "922337203685477.58", "-922337203685477.579"};
  auto make = [](int) {
    std::vector<uint8_t> rec(kRecLen, 0x40);
    EXPECT_EQ(ibrec_init(rec.data(), 3), 0);
    for (int16_t i = 0; i < 3; ++i)
      EXPECT_EQ(datafile::SetNumberText(rec.data(), i, texts[i], int16_t(std::strlen(texts[i])), false), 0) << i;
    return rec;
  };
  auto recs = Originals(kPtos, "BIG", fields, 1, make);
  ibxfmprm_s p = OfficeJob(kPtos, "BIG", db_, 3);
  ASSERT_EQ(Run(0, p, "高額"), 0);
  auto rows = acstest::Rows(db_, "高額");
  ASSERT_EQ(rows.size(), 1u);
  // Through a double these were 123456789012345680, 9223372036854775808 (out of range) and
  // -9223372036854775808.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"cy123456789012345678", "cy9223372036854775800",
                                               "cy-9223372036854775790"}));
  ibxfmprm_s q = OfficeJob(kPtos, "BIGBACK", db_);
  ASSERT_EQ(Run(1, q, "高額"), 0);
  auto back = ReadOffice(kPtos, "BIGBACK");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(testsupport::ToHex(back[0].data(), kRecLen), testsupport::ToHex(recs[0].data(), kRecLen));
}

// Every field an export can give a value is written: texts without kanji (NK) and as
// hexadecimal pairs (BP) into Text columns, the zero-filled numbers (NZ, SZ, N0, S0) into
// number columns; the layout check holds them to their columns like the others.
TEST_F(ExistingTable, TextsWithoutKanjiHexPairsAndZeroFilledNumbersAreWritten) {
  acstest::MakeTable(db_, "他", {Def("NK", 10, 6), Def("BP", 10, 4), Def("NZ", 7, 8), Def("SZ", 7, 8),
                                 Def("N0", 4, 4), Def("S0", 5, 8)});
  static const std::vector<Field> fields = {{"NK", "NK", 6}, {"BP", "BP", 2}, {"NZ", "NZ", 5},
                                            {"SZ", "SZ", 5, 2}, {"N0", "N0", 5}, {"S0", "S0", 7, 2}};
  auto make = [](int) {
    std::vector<uint8_t> rec(kRecLen, 0x40);
    EXPECT_EQ(ibrec_init(rec.data(), 3), 0);
    EXPECT_EQ(ibrec_strset(rec.data(), 0, "AB12", 4, 3, 0), 0);
    EXPECT_EQ(ibrec_strset(rec.data(), 1, "1F2E", 4, 3, 0), 0);
    // The zero-filled forms take no value in, so their bytes are laid here: zoned 42 and
    // -3.25 (the sign over the last digit), packed 12345 and -1234.5.
    const std::vector<std::vector<uint8_t>> bytes = {{0xF0, 0xF0, 0xF0, 0xF4, 0xF2},
                                                     {0xF0, 0xF0, 0xF3, 0xF2, 0xD5},
                                                     {0x12, 0x34, 0x5F},
                                                     {0x01, 0x23, 0x45, 0x0D}};
    const fldtbl_s* t = get_tblptr();
    for (size_t i = 0; i < bytes.size(); ++i) {
      const fldent_s e = t->ent[i + 2];
      EXPECT_EQ(size_t(e.ibmlen), bytes[i].size()) << i;
      std::memcpy(rec.data() + e.offset, bytes[i].data(), bytes[i].size());
    }
    return rec;
  };
  Originals(kPtos, "OTHER", fields, 1, make);
  ibxfmprm_s p = OfficeJob(kPtos, "OTHER", db_, 3);
  ASSERT_EQ(Run(0, p, "他"), 0);
  auto rows = acstest::Rows(db_, "他");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"AB12  ", "1F2E", "42", "-3.25", "12345", "cy-12345000"}));

  // Each against a column of the other kind: the layouts do not match, the file stays.
  struct Case {
    std::vector<Field> fields;
    const char* table;
  } cases[] = {
      {{{"N", "NK", 4}}, "通貨"},  // a text into Currency
      {{{"B", "BP", 4}}, "通貨"},
      {{{"Z", "NZ", 4}}, "文字"},  // a number into Text
      {{{"Z", "SZ", 1}}, "真偽"},  // signed into Boolean
  };
  acstest::MakeTable(db_, "通貨", {Def("額", 5, 8)});
  acstest::MakeTable(db_, "文字", {Def("字", 10, 4)});
  acstest::MakeTable(db_, "真偽", {Def("済", 1, 1)});
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "MIS" + std::to_string(++n);
    Originals(kPtos, name, c.fields, 1, [](int) { return std::vector<uint8_t>(kRecLen, 0x40); });
    auto before = testsupport::ReadFileBytes(db_);
    ibxfmprm_s q = OfficeJob(kPtos, name, db_, 3);
    EXPECT_EQ(Run(0, q, c.table), 2009) << n;
    EXPECT_EQ(testsupport::ReadFileBytes(db_), before) << n;
  }
}

// A run that fails or is cancelled leaves the database file as it was.
TEST_F(ExistingTable, CancelledRunsLeaveTheDatabase) {
  Originals(kPtos, "SALES", kSalesFields, 2, Sale);
  std::string fresh = FromTemplate(7, "fresh.mdb");
  struct Case {
    std::string db;
    uint8_t dm;
    int after;
  } cases[] = {{db_, 3, 1}, {db_, 2, 1}, {fresh, 1, 0}, {fresh, 1, 2}};
  for (const Case& c : cases) {
    auto before = testsupport::ReadFileBytes(c.db);
    ibxfmprm_s p = OfficeJob(kPtos, "SALES", c.db, c.dm);
    EXPECT_EQ(Run(0, p, "売上", c.after, 85), 85);
    EXPECT_EQ(testsupport::ReadFileBytes(c.db), before) << int(c.dm) << " " << c.after;
  }
  // A field that cannot be set ends the run the same way.
  auto before = testsupport::ReadFileBytes(db_);
  ibxfmprm_s p = OfficeJob(kPtos, "SALES", db_, 3);
  EXPECT_EQ(Run(0, p, "売上", 1, 2007), 2007);
  EXPECT_EQ(testsupport::ReadFileBytes(db_), before);
  // The same run to its end writes.
  ibxfmprm_s q = OfficeJob(kPtos, "SALES", db_, 3);
  EXPECT_EQ(Run(0, q, "売上"), 0);
  EXPECT_EQ(acstest::Rows(db_, "売上").size(), 3u);
}

// A table record that matches no layout of a multi-layout file is passed by: the import goes
// on with the next record instead of reading the same one again.
TEST_F(AccessConverter, ImportPassesRecordsWithoutALayout) {
  std::string a = SaveFields({{"K", "AK", 1}, {"V", "NU", 3}}, "a.fld");
  std::string mlt = dir_.file("s.mlt");
  testsupport::WriteFileBytes(mlt, dftest::MltFile(1, {{"A", a}, {"B", ""}}));
  std::string db = FromTemplate(2000);
  acstest::MakeTable(db, "T", {Def("K", 10, 1), Def("V", 7, 8)},
                     {{COleVariant("A"), COleVariant::Double(1)},
                      {COleVariant("B"), COleVariant::Double(2)},
                      {COleVariant("A"), COleVariant::Double(3)}});
  ibxfmprm_s q = Job(kPtos, "OUT", db, mlt);
  q.reclen = q.blklen = 4;
  ASSERT_EQ(Run(1, q, "T"), 0);
  auto back = ReadOffice(kPtos, "OUT");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(testsupport::ToHex(back[0].data(), 4), testsupport::ToHex(std::vector<uint8_t>{0xC1, 0xF0, 0xF0, 0xF1}.data(), 4));
  EXPECT_EQ(testsupport::ToHex(back[1].data(), 4), testsupport::ToHex(std::vector<uint8_t>{0xC1, 0xF0, 0xF0, 0xF3}.data(), 4));
}

TEST_F(AccessConverter, TemplateCopy) {
  std::string db = dir_.file("t.mdb");
  for (int v : {5, 7, 2000}) {
    ASSERT_EQ(ibacs_template(data_.c_str(), v, db.c_str()), 0);
    const char* name = v == 5 ? "Access95.dat" : v == 7 ? "Access97.dat" : "Access2K.dat";
    EXPECT_EQ(testsupport::ReadFileBytes(db), testsupport::ReadFileBytes(data_ + name));
  }
  // A missing template is reported, and the target is left alone.
  std::string other = dir_.file("u.mdb");
  EXPECT_EQ(ibacs_template(dir_.file("nowhere").c_str(), 7, other.c_str()), 2004);
  EXPECT_FALSE(jet::FileExists(other));
  EXPECT_EQ(ibacs_template(data_.c_str(), 7, dir_.file("no/such/dir/x.mdb").c_str()), 2004);
}

}  // namespace
