// Field files from Access tables and Access tables from field files.
#include <gtest/gtest.h>

#include "common/osfile.h"
#include "engine/datafile/access/tests/acstest.h"
#include "engine/core/jobrun.h"

namespace {

using acstest::Column;
using acstest::Def;
using dftest::Field;

// At file scope because Capture is a plain function with no object to keep state in; SetUp empties
// it so no test sees another's notices.
std::vector<std::string> g_notices;
void Capture(const char* text, const char* caption) {
  g_notices.push_back(std::string(caption) + "|" + text);
}

class FieldMapping : public acstest::Fixture {
 protected:
  void SetUp() override {
    acstest::Fixture::SetUp();
    g_notices.clear();
    // Set again for each test, since the base fixture's TearDown takes the notice function off.
    datafile::SetAccessNotice(Capture);
  }
  // The definition records of a field file.
  std::vector<fldrec_s> Records(const std::string& fld) {
    EXPECT_EQ(fldinit(), 0);
    EXPECT_EQ(fldlod(fld.c_str(), 1), 0);
    // The records are copied out of the live field set, so the caller can go on reading them after
    // the next run has begun.
    std::vector<fldrec_s> out(get_fldptr()->rec, get_fldptr()->rec + get_fldptr()->count);
    dftest::NewRun();
    return out;
  }
};

TEST_F(FieldMapping, TableToFieldFile) {
  std::string db = FromTemplate(7);
  // Names of 12 and 11 bytes: cut at 10 without splitting a double-byte character.
  acstest::MakeTable(db, "得意先", {Def("あいうえおか", 10, 20), Def("日付", 8, 8), Def("備考", 12, 0),
                                    Def("Aあいうえお", 10, 255), Def("金額", 5, 8), Def("済", 1, 1),
                                    Def("区分", 2, 1), Def("数", 3, 2), Def("番号", 4, 4),
                                    Def("率", 6, 4), Def("値", 7, 8), Def("画像", 11, 0)});
  std::string fld = dir_.file("out.fld");
  ASSERT_EQ(AccessToField(fld.c_str(), db.c_str(), "得意先"), 1);
  // Columns of an unsupported type are left out with a notice; the call still succeeds and sets no
  // error.
  EXPECT_EQ(osfile::LastError(), 0u);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0], "確認|次のフィールドの型は未対応です。\n\n日付, 備考, 画像");
  std::vector<fldrec_s> recs = Records(fld);
  struct Want {
    // A std::string, not a char pointer, because the second name holds a zero: it is 11 bytes, a
    // cut at 10 would halve its last character, so 9 bytes stay and a zero fills the tenth.
    std::string name;
    const char* attr;
    uint16_t digits;
  } want[] = {{std::string("あいうえお"), "AK", 20}, {std::string("Aあいうえ\0", 10), "AK", 255},
              {"金額", "SU", 15}, {"済", "NU", 1}, {"区分", "NU", 3}, {"数", "SU", 5},
              {"番号", "SU", 10}, {"率", "SU", 10}, {"値", "SU", 15}};
  // Nine of the twelve columns remain. This must stop the test on a mismatch, as the loop indexes
  // want by the record's number.
  ASSERT_EQ(recs.size(), std::size(want));
  for (size_t i = 0; i < recs.size(); ++i) {
    // A full name has no terminating zero, so all 10 bytes are taken by length and the expected
    // name is padded with zeros to match.
    std::string name(recs[i].name, 10);
    std::string w = want[i].name;
    w.resize(10, '\0');
    EXPECT_EQ(name, w) << i;
    EXPECT_EQ(std::string(recs[i].attr, 2), want[i].attr) << i;
    // The unary plus makes an int copy, so a byte-sized member prints as a number and no reference
    // is bound to the record.
    EXPECT_EQ(+recs[i].digits, want[i].digits) << i;
    EXPECT_EQ(+recs[i].decimals, 0) << i;
    EXPECT_EQ(+recs[i].level, 1) << i;
    EXPECT_EQ(+recs[i].repeat, 1) << i;
  }
  EXPECT_EQ(+recs[0].ibmlen, 20);  // lengths derived
}

TEST_F(FieldMapping, TableToFieldFileFailures) {
  std::string db = FromTemplate(2000);
  acstest::MakeTable(db, "日付だけ", {Def("日付", 8, 8)});
  std::string wide(300, 'x');
  std::vector<AcsFieldDef> tooLong;
  for (int i = 0; i < 40; ++i) tooLong.push_back(Def(("T" + std::to_string(i)).c_str(), 10, 255));
  acstest::MakeTable(db, "長い", tooLong);  // 40 x 255 bytes: a record over 8,192
  struct Case {
    std::string fld, db, table;
    uint32_t code;
  } cases[] = {
      {dir_.file("a.fld"), dir_.file("none.mdb"), "日付だけ", 2},
      {dir_.file("a.fld"), db, "ない", 3},
      {dir_.file("a.fld"), db, "長い", 4},
      {dir_.file("a.fld"), db, "日付だけ", 5},
      {dir_.file("no/such/dir/a.fld"), db, "長い", 4},
  };
  // The codes tell apart a missing database (2), a missing table (3), a record too long (4) and a
  // table with no usable column (5). The last case is wrong twice and expects 4: the record length
  // is judged before the output path matters.
  for (const Case& c : cases) {
    EXPECT_EQ(AccessToField(c.fld.c_str(), c.db.c_str(), c.table.c_str()), 0) << c.table;
    EXPECT_EQ(osfile::LastError(), c.code) << c.table;
  }
  acstest::MakeTable(db, "短い", {Def("名", 10, 4)});
  // This table passes the earlier checks, so only the folder that does not exist can fail, with 6.
  EXPECT_EQ(AccessToField(dir_.file("no/such/dir/a.fld").c_str(), db.c_str(), "短い"), 0);
  EXPECT_EQ(osfile::LastError(), 6u);
  // A failure puts the live field set back.
  dftest::UseFields({{"KEEP", "AK", 3}});
  EXPECT_EQ(AccessToField(dir_.file("b.fld").c_str(), db.c_str(), "日付だけ"), 0);
  EXPECT_EQ(std::string(get_fldptr()->rec[0].name, 4), "KEEP");
  EXPECT_EQ(+get_fldptr()->count, 1);
}

TEST_F(FieldMapping, FieldFileToTable) {
  std::string db = FromTemplate(5);
  // SKIP makes no column and neither does the group G, but G repeats twice, so the field inside it
  // makes two. The nameless field is called after its place, Field3.
  std::string fld = SaveFields({{"AMOUNT", "NU", 7}, {"amount", "SU", 5, 2}, {"", "AK", 12},
                    {"SKIP", "SK", 3}, {"G", "  ", 0, 0, 1, 2}, {"氏名", "N1", 8, 0, 2},
                    {"AMOUNT2", "NU", 3}, {"[X.Y]", "BK", 2}, {"AMOUNT", "NP", 5},
                    {"MV", "MV", 3}, {"BD", "BD", 4}, {"B", "B4", 9}});
  // A writable buffer, because the cleaned name is handed back in it: brackets, dot and
  // exclamation mark go, the inner dot leaves a space, and the ends are trimmed.
  char name[65] = " [得意先.一覧]! ";
  ASSERT_EQ(FieldToAccess(db.c_str(), name, fld.c_str()), 1) << osfile::LastError();
  EXPECT_STREQ(name, "得意先 一覧");
  std::vector<Column> want = {
      {"AMOUNT", 7, 8}, {"amount1", 7, 8}, {"Field3", 10, 12}, {"氏名", 10, 8},
      {"氏名1", 10, 8}, {"AMOUNT2", 7, 8}, {"X Y", 10, 2}, {"AMOUNT3", 7, 8},
      {"MV", 10, 3}, {"BD", 10, 4}, {"B", 7, 8}};
  // A repeated name takes a counter, counting on past names already taken (amount1, AMOUNT2).
  std::vector<Column> got = acstest::Columns(db, "得意先 一覧");
  // Names clash regardless of case: amount becomes amount1, so the last AMOUNT finds 1 and 2 both
  // taken and gets 3.
  EXPECT_EQ(got, want);
  // An existing table of that name is replaced.
  acstest::MakeTable(db, "置換", {Def("古い", 4, 4)}, {{COleVariant::Long(1)}});
  char again[65] = "置換";
  ASSERT_EQ(FieldToAccess(db.c_str(), again, fld.c_str()), 1);
  EXPECT_EQ(acstest::Columns(db, "置換"), want);
  // Rows also answers empty for a table it cannot open; the column check before it rules that out.
  EXPECT_TRUE(acstest::Rows(db, "置換").empty());
}

TEST_F(FieldMapping, FieldFileToTableFailures) {
  std::string db = FromTemplate(2000);
  std::vector<Field> many;
  // One more than the 255 columns an Access table can hold.
  for (int i = 0; i < 256; ++i) many.push_back({"F", "NU", 1});
  struct Case {
    std::vector<Field> fields;
    const char* table;
    uint32_t code;
  } cases[] = {
      {{{"A", "AK", 300}}, "T", 12},
      {{{"A", "AK", 3}, {"X", "NX", 4}}, "T", 10},
      {{{"K", "NK", 4}}, "T", 10},
      {{{"S", "SK", 4}}, "T", 5},
      {{{"A", "AK", 3}}, "[.]", 13},
      {many, "T", 8},
  };
  for (const Case& c : cases) {
    std::string fld = SaveFields(c.fields);
    // Filled afresh for each case, since FieldToAccess may rewrite the name it is given.
    char name[65];
    std::snprintf(name, sizeof name, "%s", c.table);
    EXPECT_EQ(FieldToAccess(db.c_str(), name, fld.c_str()), 0) << c.code;
    EXPECT_EQ(osfile::LastError(), c.code);
  }
  char name[65] = "T";
  EXPECT_EQ(FieldToAccess(db.c_str(), name, dir_.file("none.fld").c_str()), 0);
  EXPECT_EQ(osfile::LastError(), 7u);
  std::string fld = SaveFields({{"A", "AK", 3}});
  EXPECT_EQ(FieldToAccess(dir_.file("none.mdb").c_str(), name, fld.c_str()), 0);
  EXPECT_EQ(osfile::LastError(), 2u);
  // Columns gives an empty list for a table it cannot open, which is the expected outcome here.
  EXPECT_TRUE(acstest::Columns(db, "T").empty());  // nothing was created on the way
}

}  // namespace
