/*
 * Runs CAccessDB against database files made in temporary directories, checking return values,
 * error codes and the bytes on disk. Template supplies an empty database in either Jet format, and
 * kFields supplies the columns that most tests draw on. Where a result must have reached the file,
 * the test closes the database and reads it again through a second object or as raw bytes. The
 * cases cover round trips of values, creation rules, calls out of order, field limits and
 * transactions.
 */
#include "engine/formats/access/accessdb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/jet/bytes.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;

// At most 64 bytes are copied into a zeroed structure, so the name keeps its closing NUL.
AcsFieldDef Def(const char* name, uint16_t type, uint32_t size) {
  AcsFieldDef d{};
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = type;
  d.size = size;
  return d;
}

// A database made the way the converter finds one: an empty Jet 3 or Jet 4 template.
std::string Template(const TempDir& dir, int jet) {
  std::string path = dir.file(jet == 3 ? "t3.mdb" : "t4.mdb");
  CDaoDatabase db;
  db.Create(path.c_str(), ";LANGID=0x0411;CP=932;COUNTRY=0", jet == 3 ? dbVersion30 : dbVersion40);
  db.Close();
  return path;
}

// The order matters: SetFieldValue and GetFieldValue address these columns by position, and later
// tests take single text columns as kFields + 8. Fixed types give their width in bytes, text gives
// its longest length, and the last two have no limit and give 0.
const AcsFieldDef kFields[] = {
    Def("論理", 1, 1),  Def("バイト", 2, 1), Def("整数", 3, 2),   Def("長整数", 4, 4),
    Def("通貨", 5, 8),  Def("単精度", 6, 4), Def("倍精度", 7, 8), Def("日付", 8, 8),
    Def("氏名", 10, 20), Def("画像", 11, 0), Def("備考", 12, 0),
};
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);

// The parameter is the Jet format, 3 or 4, handed on to Template.
class AccessRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(AccessRoundTrip, EveryFieldTypeSurvivesCloseAndReopen) {
  TempDir dir;
  std::string path = Template(dir, GetParam());
  // More than 3000 bytes do not fit one 2048-byte page of Jet 3, and the double-byte tail shows
  // whether the end of the text survives.
  const std::string memo = std::string(3000, 'x') + "終わり";
  {
    CAccessDB db;
    ASSERT_EQ(db.Open(path.c_str(), 0), 1) << db.GetLastError();
    ASSERT_EQ(db.CreateTable("売上表", kFields, kFieldCount), 1) << db.GetLastError() << " " << db.GetLastDaoError();
    ASSERT_EQ(db.OpenRecordset(dbOpenDynaset), 1);
    // The two rows differ in the Boolean and in the memo, which the second row leaves unset so
    // that a null can be read back.
    for (int r = 0; r < 2; ++r) {
      ASSERT_EQ(db.AddNew(), 1);
      // DAO's true is -1. The value goes in as a Long and must come back as a Boolean variant.
      EXPECT_EQ(db.SetFieldValue(0, COleVariant::Long(r == 0 ? -1 : 0)), 1);
      EXPECT_EQ(db.SetFieldValue(1, COleVariant::Byte(255)), 1);
      EXPECT_EQ(db.SetFieldValue(2, COleVariant::Short(-32768)), 1);
      EXPECT_EQ(db.SetFieldValue(3, COleVariant::Long(2147483647)), 1);
      // Currency is kept as an integer scaled by 10000, so 12.75 is read back below as 127500.
      EXPECT_EQ(db.SetFieldValue(4, COleVariant::Double(12.75)), 1);
      EXPECT_EQ(db.SetFieldValue(5, COleVariant::Single(0.5f)), 1);
      EXPECT_EQ(db.SetFieldValue(6, COleVariant::Double(-1.25e300)), 1);
      // Days count from 30 December 1899: 36526 is 1 January 2000, and the half is noon, so both
      // date and time are checked.
      EXPECT_EQ(db.SetFieldValue(7, COleVariant::Date(36526.5)), 1);
      EXPECT_EQ(db.SetFieldValue(8, COleVariant("山田　太郎ｶﾅ")), 1);
      // The length is given because the data starts with a NUL, at which a plain C string would
      // end.
      EXPECT_EQ(db.SetFieldValue(9, COleVariant::Binary(std::string("\0\1\2\xFF", 4))), 1);
      if (r == 0) {
        EXPECT_EQ(db.SetFieldValue(10, COleVariant(memo)), 1);
      }
      ASSERT_EQ(db.Update(), 1) << db.GetLastDaoError();
    }
    EXPECT_EQ(db.Close(), 1);
  }
  // A second object carries nothing over from the first, so what it reads comes from the file.
  CAccessDB db;
  ASSERT_EQ(db.Open(path.c_str(), 0), 1);
  char name[65] = "?";
  ASSERT_EQ(db.GetTable(name, sizeof name, 1), 1);
  EXPECT_STREQ(name, "売上表");
  // The only user table has been listed, so the next step reports the end and empties the name.
  // The system tables do not show up.
  EXPECT_EQ(db.GetTable(name, sizeof name, 2), 0);
  EXPECT_STREQ(name, "");
  ASSERT_EQ(db.OpenTable("売上表"), 1);
  EXPECT_EQ(db.GetFieldCount(), kFieldCount);
  EXPECT_EQ(db.GetRecordCount(), 2);
  AcsFieldDef def{};
  for (int i = 0; i < kFieldCount; ++i) {
    // Mode 1 starts the listing at the first field and mode 2 carries on from there.
    ASSERT_EQ(db.GetField(&def, i == 0 ? 1 : 2), 1);
    EXPECT_STREQ(def.name, kFields[i].name);
    // The structure is packed and EXPECT_EQ takes its arguments by reference, so the casts make
    // aligned copies of the members.
    EXPECT_EQ(uint16_t(def.type), uint16_t(kFields[i].type));
    EXPECT_EQ(uint32_t(def.size), uint32_t(kFields[i].size)) << def.name;
  }
  // The cursor now stands past the eleventh field.
  EXPECT_EQ(db.GetField(&def, 2), 0);
  AcsFieldDef byName = Def("氏名", 0, 0);
  ASSERT_EQ(db.GetField(&byName, 0), 1);
  EXPECT_EQ(uint16_t(byName.type), 10);
  EXPECT_EQ(uint32_t(byName.size), 20u);

  ASSERT_EQ(db.OpenRecordset(dbOpenDynaset), 1);
  ASSERT_EQ(db.Move(0, 0), 1);
  COleVariant* v;
  ASSERT_NE(v = db.GetFieldValue(0), nullptr);
  EXPECT_EQ(v->vt, COleVariant::kBool);
  EXPECT_EQ(v->boolVal, -1);
  EXPECT_EQ(db.GetFieldValue(1)->bVal, 255);
  EXPECT_EQ(db.GetFieldValue(2)->iVal, -32768);
  EXPECT_EQ(db.GetFieldValue(3)->lVal, 2147483647);
  // v points to the variant shared by all reads by index, so it must be checked before the next
  // such read replaces its content.
  v = db.GetFieldValue(4);
  EXPECT_EQ(v->vt, COleVariant::kCy);
  EXPECT_EQ(v->cyVal, 127500);  // four decimals kept
  EXPECT_EQ(db.GetFieldValue(5)->fltVal, 0.5f);
  EXPECT_EQ(db.GetFieldValue(6)->dblVal, -1.25e300);
  EXPECT_EQ(db.GetFieldValue(7)->date, 36526.5);
  EXPECT_EQ(db.GetFieldValue(8)->bytes, "山田　太郎ｶﾅ");
  EXPECT_EQ(db.GetFieldValue(9)->bytes, std::string("\0\1\2\xFF", 4));
  EXPECT_EQ(db.GetFieldValue(10)->bytes, memo);
  EXPECT_EQ(db.GetFieldValue("備考")->bytes, memo);
  // One step on from record 1 gives record 2, the row without a memo; another step runs off the
  // end.
  ASSERT_EQ(db.Move(1, 1), 2);
  EXPECT_EQ(db.GetFieldValue(0)->boolVal, 0);
  EXPECT_TRUE(db.GetFieldValue(10)->IsNull());
  EXPECT_EQ(db.Move(1, 1), 0);
  EXPECT_EQ(db.GetLastError(), kAcsMoveFailed);

  EXPECT_EQ(db.DeleteTable("売上表"), 0);  // a table is open
  EXPECT_EQ(db.GetLastError(), kAcsTableOpen);
  // The recordset is still open here; CloseTable closes it first.
  ASSERT_EQ(db.CloseTable(), 1);
  ASSERT_EQ(db.DeleteTable("売上表"), 1);
  // Mode 0 only reads the name, which is why the const_cast does no harm and the size may be 0.
  EXPECT_EQ(db.GetTable(const_cast<char*>("売上表"), 0, 0), 0);
  ASSERT_EQ(db.Close(), 1);
  // Opening the file afresh shows that the deletion was written and not just held in memory.
  CAccessDB again;
  ASSERT_EQ(again.Open(path.c_str(), 0), 1);
  EXPECT_EQ(again.GetTable(name, sizeof name, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Jet, AccessRoundTrip, ::testing::Values(3, 4),
                         [](const auto& info) { return "Jet" + std::to_string(info.param); });

TEST(AccessOpen, CreatesOnlyInAnEmptyFileAndRefusesWhatIsNoDatabase) {
  TempDir dir;
  CAccessDB db;
  std::string missing = dir.file("none.mdb");
  // The create flag does not help when there is no file at all.
  EXPECT_EQ(db.Open(missing.c_str(), 1), 0);
  EXPECT_EQ(db.GetLastError(), kAcsCannotRead);
  EXPECT_FALSE(jet::FileExists(missing));

  std::string junk = dir.file("junk.mdb");
  // A file with content that is no database must be refused, not overwritten, even though create
  // is set.
  ASSERT_TRUE(testsupport::WriteFileBytes(junk, std::string(8192, 'j')));
  EXPECT_EQ(db.Open(junk.c_str(), 1), 0);
  EXPECT_EQ(db.GetLastError(), kAcsOpenFailed);
  EXPECT_EQ(db.GetLastDaoError(), jet::kErrBadFormat);
  EXPECT_EQ(testsupport::ReadFileBytes(junk).size(), 8192u);  // left as it was

  std::string fresh = dir.file("new.mdb");
  // A file of zero bytes is the one case here in which Open creates a database.
  ASSERT_TRUE(testsupport::WriteFileBytes(fresh, std::string()));
  ASSERT_EQ(db.Open(fresh.c_str(), 1), 1) << db.GetLastError() << " " << db.GetLastDaoError();
  // The object already has this database open, and a second Open is refused without closing it.
  EXPECT_EQ(db.Open(fresh.c_str(), 1), 0);
  EXPECT_EQ(db.GetLastError(), kAcsOpenFailed);
  char name[65] = "x";
  EXPECT_EQ(db.GetTable(name, sizeof name, 1), 0);  // only the catalog
  EXPECT_STREQ(name, "");
  ASSERT_EQ(db.Close(), 1);

  // New databases carry the Japanese locale: sort order 0x0411 and code page 932.
  std::vector<uint8_t> b = testsupport::ReadFileBytes(fresh);
  // One Jet 4 page is 4096 bytes, enough for the header fields read below.
  ASSERT_GE(b.size(), 4096u);
  EXPECT_EQ(b[0x14], 1);  // Jet 4 (DAO 3.6)
  // The header is stored masked from 0x18 on. The 128 bytes reach up to 0x97 and so cover both
  // 0x3C and 0x6E, while the version byte at 0x14 lies before them and is read as it is.
  jet::MaskHeader(b.data() + 0x18, 128);
  EXPECT_EQ(jet::Le16(b.data() + 0x3C), 932);
  EXPECT_EQ(jet::Le16(b.data() + 0x6E), 0x0411);
}

TEST(AccessTables, ExistingNameAndOperationsOutOfOrderGiveTheirCodes) {
  TempDir dir;
  std::string path = Template(dir, 4);
  CAccessDB db;
  struct Case { const char* what; std::function<int()> op; int32_t err; };
  const Case before[] = {
      {"open table", [&] { return db.OpenTable("A"); }, kAcsNoDatabase},
      {"create table", [&] { return db.CreateTable("A", kFields, 1); }, kAcsNoDatabase},
      {"get table", [&] { return db.GetTable(nullptr, 0, 1); }, kAcsNoDatabase},
      {"delete table", [&] { return db.DeleteTable("A"); }, kAcsNoDatabase},
      {"open recordset", [&] { return db.OpenRecordset(2); }, kAcsTableOpen},
      {"close recordset", [&] { return db.CloseRecordset(); }, kAcsNoRecordset},
      {"close table", [&] { return db.CloseTable(); }, kAcsNoTable},
      {"add fields", [&] { return db.AddFields(kFields, 1); }, kAcsNoTable},
      {"get field", [&] { AcsFieldDef d{}; return db.GetField(&d, 1); }, kAcsNoTable},
      {"move", [&] { return db.Move(0, 0); }, kAcsNoRecordset},
      {"add new", [&] { return db.AddNew(); }, kAcsNoRecordset},
      {"update", [&] { return db.Update(); }, kAcsNoRecordset},
      {"delete", [&] { return db.Delete(); }, kAcsDeleteFailed},
      {"set value", [&] { return db.SetFieldValue(0, COleVariant::Long(1)); }, kAcsNoRecordset},
      {"field count", [&] { return db.GetFieldCount(); }, kAcsNoTable},
      {"record count", [&] { return db.GetRecordCount(); }, kAcsNoTable},
  };
  // No database is open yet, so each call must fail on its own precondition and replace the code
  // left by the case before it.
  for (const Case& c : before) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.op(), 0);
    EXPECT_EQ(db.GetLastError(), c.err);
  }
  EXPECT_EQ(db.GetFieldValue(0), nullptr);
  EXPECT_EQ(db.GetLastError(), kAcsNoRecordset);
  ASSERT_EQ(db.Open(path.c_str(), 0), 1);
  EXPECT_EQ(db.OpenTable("無い表"), 0);
  // A table that does not exist is an answer and not an error: the result is 0 but the code stays
  // clear.
  EXPECT_EQ(db.GetLastError(), kAcsOk);
  ASSERT_EQ(db.CreateTable("Table1", kFields, 3), 1);
  // The name is free, but Table1 is still open after its creation and only one table may be.
  EXPECT_EQ(db.CreateTable("Other", kFields, 1), 0);
  EXPECT_EQ(db.GetLastError(), kAcsTableOpen);
  ASSERT_EQ(db.CloseTable(), 1);
  // A name in use (whatever its case) is told apart from success.
  EXPECT_EQ(db.CreateTable("TABLE1", kFields, 1), 0);
  EXPECT_EQ(db.GetLastError(), kAcsTableExists);
  ASSERT_EQ(db.OpenTable("table1"), 1);
  ASSERT_EQ(db.OpenRecordset(2), 1);
  EXPECT_EQ(db.OpenRecordset(2), 0);
  EXPECT_EQ(db.GetLastError(), kAcsRecordsetOpen);
  EXPECT_EQ(db.Move(0, 0), 0);  // no record
  EXPECT_EQ(db.GetLastError(), kAcsMoveFailed);
  // Without AddNew or Edit there is no record to write to, and the engine refuses the value.
  EXPECT_EQ(db.SetFieldValue(0, COleVariant::Bool(true)), 0);  // no AddNew
  EXPECT_EQ(db.GetLastError(), kAcsSetValueFailed);
  EXPECT_EQ(db.GetLastDaoError(), jet::kErrUpdateWithoutEdit);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(db.AddNew(), 1);
    ASSERT_EQ(db.SetFieldValue(2, COleVariant::Short(int16_t(i))), 1);
    ASSERT_EQ(db.Update(), 1);
  }
  struct MoveCase { int count, mode, result; };
  // Each row is count, mode and expected result over three records. The order matters for mode 1,
  // which starts where the row before stopped: {1, 0} stands on record 2, {1, 1} moves to 3, and
  // the last {1, 1} runs off the end. {3, 2} steps back past the first record.
  const MoveCase moves[] = {{2, 0, 3}, {0, 0, 1}, {0, 2, 3}, {2, 2, 1}, {3, 0, 0}, {3, 2, 0}, {1, 0, 2}, {1, 1, 3}, {1, 1, 0}};
  for (const MoveCase& m : moves) {
    SCOPED_TRACE(std::to_string(m.count) + "," + std::to_string(m.mode));
    EXPECT_EQ(db.Move(m.count, m.mode), m.result);
    EXPECT_EQ(db.GetLastError(), m.result ? kAcsOk : kAcsMoveFailed);
  }
  // Values the field cannot hold fail the set, not the whole record.
  ASSERT_EQ(db.AddNew(), 1);
  // One more than a Byte field can hold.
  EXPECT_EQ(db.SetFieldValue(1, COleVariant::Long(256)), 0);
  EXPECT_EQ(db.SetFieldValue(2, COleVariant("abc")), 0);
  EXPECT_EQ(db.GetLastDaoError(), jet::kErrTypeMismatch);
  // Text that reads as a number is converted, blanks included, and the refused values before it
  // have not spoiled the new record.
  EXPECT_EQ(db.SetFieldValue(2, COleVariant(" 12 ")), 1);
  ASSERT_EQ(db.Update(), 1);
  EXPECT_EQ(db.Close(), 1);
}

TEST(AccessTables, TextLongerThanItsFieldIsRefused) {
  TempDir dir;
  for (int jet : {3, 4}) {
    SCOPED_TRACE(jet);
    std::string path = Template(dir, jet);
    CAccessDB db;
    ASSERT_EQ(db.Open(path.c_str(), 0), 1);
    AcsFieldDef f = Def("名", 10, 4);
    ASSERT_EQ(db.CreateTable("T", &f, 1), 1);
    ASSERT_EQ(db.OpenRecordset(2), 1);
    ASSERT_EQ(db.AddNew(), 1);
    // Four characters fit Jet 4's field of four; Jet 3 counts the eight bytes.
    EXPECT_EQ(db.SetFieldValue(0, COleVariant("日本語文")), jet == 4 ? 1 : 0);
    // Two characters or four bytes, so this fits under both ways of counting.
    EXPECT_EQ(db.SetFieldValue(0, COleVariant("日本")), 1);
    // Five single-byte characters are one too many in either format.
    EXPECT_EQ(db.SetFieldValue(0, COleVariant("abcde")), 0);
    EXPECT_EQ(db.GetLastDaoError(), jet::kErrFieldTooSmall);
    // The refused text leaves the record open for editing, so Update still succeeds.
    ASSERT_EQ(db.Update(), 1);
    ASSERT_EQ(db.Close(), 1);
  }
}

TEST(AccessFile, ChangesReachTheFileOnlyWhenTheDatabaseCloses) {
  TempDir dir;
  std::string path = Template(dir, 3);
  std::vector<uint8_t> before = testsupport::ReadFileBytes(path);
  {
    CAccessDB db;
    ASSERT_EQ(db.Open(path.c_str(), 0), 1);
    ASSERT_EQ(db.CreateTable("T", kFields + 8, 1), 1);
    ASSERT_EQ(db.OpenRecordset(2), 1);
    ASSERT_EQ(db.AddNew(), 1);
    ASSERT_EQ(db.SetFieldValue(0, COleVariant("値")), 1);
    ASSERT_EQ(db.Update(), 1);
    // Even after Update the file holds its old bytes; the new row exists only in the open
    // database.
    EXPECT_EQ(testsupport::ReadFileBytes(path), before);
  }  // the destructor closes
  EXPECT_NE(testsupport::ReadFileBytes(path), before);
  EXPECT_FALSE(jet::FileExists(path + ".~jt"));
  CAccessDB db;
  ASSERT_EQ(db.Open(path.c_str(), 0), 1);
  ASSERT_EQ(db.OpenTable("T"), 1);
  EXPECT_EQ(db.GetRecordCount(), 1);
}

TEST(AccessFile, AnUncommittedRunLeavesTheTableAsItWas) {
  TempDir dir;
  std::string path = Template(dir, 4);
  // The lambda returns void, as ASSERT needs; a failure inside it ends only the lambda, not the
  // test.
  auto append = [&](CAccessDB& db, int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(db.AddNew(), 1);
      ASSERT_EQ(db.SetFieldValue(0, COleVariant("行")), 1);
      ASSERT_EQ(db.Update(), 1);
    }
  };
  {
    CAccessDB db;
    ASSERT_EQ(db.Open(path.c_str(), 0), 1);
    ASSERT_EQ(db.CreateTable("T", kFields + 8, 1), 1);
    ASSERT_EQ(db.OpenRecordset(2), 1);
    append(db, 2);
    ASSERT_EQ(db.Close(), 1);
  }
  const std::vector<uint8_t> before = testsupport::ReadFileBytes(path);
  struct Case { const char* what; bool commit, rollback; int rows; };
  // The table starts with two rows and each case adds three, so only the commit ends with 5.
  const Case cases[] = {{"close without commit", false, false, 2},
                        {"rollback", false, true, 2},
                        {"commit", true, false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      CAccessDB db;
      ASSERT_EQ(db.Open(path.c_str(), 0), 1);
      ASSERT_EQ(db.BeginTrans(), 1);
      // A second BeginTrans is refused but leaves the first one in force, as the commit further
      // down shows.
      EXPECT_EQ(db.BeginTrans(), 0);
      EXPECT_EQ(db.GetLastError(), kAcsBeginTransFailed);
      ASSERT_EQ(db.OpenTable("T"), 1);
      ASSERT_EQ(db.OpenRecordset(2), 1);
      append(db, 3);
      if (c.commit) {
        EXPECT_EQ(db.CommitTrans(), 1);
      }
      if (c.rollback) {
        EXPECT_EQ(db.Rollback(), 1);
        // The count drops back at once, while the table and the recordset are still open.
        EXPECT_EQ(db.GetRecordCount(), 2);
      }
      if (c.commit || c.rollback) {  // nothing is pending any more
        EXPECT_EQ(db.Rollback(), 0);
        EXPECT_EQ(db.GetLastError(), kAcsEndTransFailed);
      }
      // In the first case the three rows are still uncommitted at this point, and closing drops
      // them.
      ASSERT_EQ(db.Close(), 1);
    }
    if (!c.commit) {
      // The comparison covers the whole file, so an abandoned run may not even leave changed pages
      // behind.
      EXPECT_EQ(testsupport::ReadFileBytes(path), before);
    }
    CAccessDB db;
    ASSERT_EQ(db.Open(path.c_str(), 0), 1);
    ASSERT_EQ(db.OpenTable("T"), 1);
    EXPECT_EQ(db.GetRecordCount(), c.rows);
  }
}

}  // namespace
