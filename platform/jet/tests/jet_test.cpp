/*
 * Builds small Jet 3 and Jet 4 databases through the DAO classes, or opens ready-made ones, and
 * checks both layers: jet::Read, ReadKept and Write on a file's bytes, and the CDao classes on the
 * file itself. Sample supplies the image that the round-trip, damage and kept-row tests start
 * from, so their expected values repeat its lengths and fill characters. The JetFormat tests run
 * once for each version. The tests at the end need no such image: they cover text compression and
 * records that do not fit a page.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/jet/bytes.h"
#include "platform/jet/dao.h"
#include "platform/jet/jetdb.h"
#include "platform/jet/jetint.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;

// A small database: one table with a Text(255) column long enough for Jet 3's jump table,
// and a memo long enough for a chain of long-value pages.
std::vector<uint8_t> Sample(const TempDir& dir, int options) {
  std::string path = dir.file(options == dbVersion30 ? "s3.mdb" : "s4.mdb");
  CDaoDatabase db;
  db.Create(path.c_str(), ";LANGID=0x0411;CP=932;COUNTRY=0", options);
  CDaoTableDef td(&db);
  td.Create("表");
  td.CreateField("A", dbText, 255);
  td.CreateField("B", dbText, 255);
  td.CreateField("C", dbMemo, 0);
  td.CreateField("D", dbLong, 4);
  td.Append();
  CDaoRecordset rs(&db);
  rs.Open(&td);
  for (int i = 0; i < 3; ++i) {
    rs.AddNew();
    // Length and letter both depend on the row (200 a's, 201 b's, 202 c's), so a row mixed up with
    // another or cut by one byte shows. With B's 250 bytes a row passes 255, more than a one-byte
    // offset can count.
    rs.SetFieldValue(0, COleVariant(std::string(200 + i, char('a' + i))));
    rs.SetFieldValue(1, COleVariant(std::string(250, 'z')));
    // 9,000 bytes need at least three pages of 4,096 or five of 2,048, so the value is chained in
    // both versions.
    rs.SetFieldValue(2, COleVariant(std::string(9000 + i, char('0' + i))));
    rs.SetFieldValue(3, COleVariant::Long(i));
    rs.Update();
  }
  rs.Close();
  // The bytes are read after the close, because it is the close that brings the changes into the
  // file.
  db.Close();
  return testsupport::ReadFileBytes(path);
}

// The parameter is the DAO version option itself, handed straight to Create; tests that need 3 or
// 4, or a page size, derive it from that.
class JetFormat : public ::testing::TestWithParam<int> {};

TEST_P(JetFormat, LongRowsAndChainedValuesReadBack) {
  TempDir dir;
  std::vector<uint8_t> b = Sample(dir, GetParam());
  jet::Database db;
  std::string where;
  ASSERT_EQ(jet::Read(b.data(), b.size(), db, &where), jet::kErrNone) << where;
  EXPECT_EQ(db.version, GetParam() == dbVersion30 ? jet::Version::Jet3 : jet::Version::Jet4);
  ASSERT_EQ(db.tables.size(), 1u);
  const jet::Table& t = *db.tables[0];
  EXPECT_EQ(t.name, "表");
  ASSERT_EQ(t.rows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const jet::Row& r = t.rows[size_t(i)];
    // Row values hold text in its stored form, which differs by version, so it goes through
    // StoredToText before it is compared.
    EXPECT_EQ(jet::StoredToText(db.version, r[0].s), std::string(200 + i, char('a' + i)));
    EXPECT_EQ(jet::StoredToText(db.version, r[1].s), std::string(250, 'z'));
    EXPECT_EQ(jet::StoredToText(db.version, r[2].s), std::string(9000 + i, char('0' + i)));
    EXPECT_EQ(r[3].i, i);
  }
  // Written again, the file reads back the same.
  std::vector<uint8_t> again;
  ASSERT_EQ(jet::Write(db, again), jet::kErrNone);
  jet::Database db2;
  ASSERT_EQ(jet::Read(again.data(), again.size(), db2), jet::kErrNone);
  // Stored bytes are compared here, without conversion. This is the longest memo, so its chain has
  // been read, written and read once more.
  EXPECT_EQ(db2.tables[0]->rows[2][2].s, t.rows[2][2].s);
}

TEST_P(JetFormat, DamagedPagesGiveAnErrorCode) {
  TempDir dir;
  const std::vector<uint8_t> good = Sample(dir, GetParam());
  const bool j4 = GetParam() == dbVersion40;
  const uint32_t pg = j4 ? 4096 : 2048;
  const jet::Layout& L = jet::LayoutOf(j4);
  const uint32_t tdef = 3;  // the user table's definition follows the catalog's
  struct Case {
    const char* what;
    // Gets the whole image by reference, so that a case can shorten it as well as change bytes.
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t err;
  };
  const Case cases[] = {
      {"not a database", [](auto& b) { b[4] = 'X'; }, jet::kErrBadFormat},
      {"a later format", [](auto& b) { b[0x14] = 2; }, jet::kErrBadFormat},
      {"encoded pages", [](auto& b) { b[0x3E] ^= 1; }, jet::kErrBadFormat},
      {"cut to two pages", [&](auto& b) { b.resize(2 * pg); }, jet::kErrCorrupt},
      {"catalog not a definition", [&](auto& b) { b[2 * pg] = 0x01; }, jet::kErrCorrupt},
      {"definition chain loops", [&](auto& b) { jet::Put32(&b[tdef * pg + 4], tdef); }, jet::kErrCorrupt},
      {"definition chain leaves the file", [&](auto& b) { jet::Put32(&b[tdef * pg + 4], 0x7FFFFF); }, jet::kErrCorrupt},
      {"catalog names the header page as a table",
       [&](auto& b) {
         // The catalog's data pages are found by content, not by number: type 1 in the first byte
         // and, at offset 4, the owning definition, page 2.
         for (size_t p = 3; p * pg < b.size(); ++p) {
           uint8_t* page = &b[p * pg];
           if (page[0] != 1 || jet::Le32(page + 4) != 2) continue;
           uint32_t last = jet::Le16(page + L.dataRowCount) - 1;  // the user table's row
           // Row offsets are two bytes each; the low 13 bits give the row's start in the page, so
           // the bits above them are masked off.
           uint32_t at = jet::Le16(page + L.dataFirstRow + 2 * last) & 0x1FFF;
           // The row begins with its column count, one byte in Jet 3 and two in Jet 4, and Id
           // comes right after it. The low 24 bits written here are 0, the header page.
           jet::Put32(page + at + (j4 ? 2 : 1), 0x01000000);  // Id: page 0
         }
       },
       jet::kErrCorrupt},
      {"column count past the page", [&](auto& b) { jet::Put16(&b[tdef * pg + L.tdNumCols], 4000); }, jet::kErrCorrupt},
      {"a Long kept among the variable columns, as long as a text",
       [&](auto& b) {
         // Column entries come after those of the real indexes. Sample makes no index, so D, the
         // fourth column, is simply three entries past the start.
         uint8_t* col = &b[tdef * pg + L.tdColsStart + 3 * L.colSize];  // D, after A, B, C
         // Without the fixed flag D is looked up among the variable values, and slot 0 leads it to
         // A's 200 or more bytes, where a Long has four.
         col[L.cFlags] &= uint8_t(~jet::kColFixed);
         jet::Put16(col + L.cVar, 0);  // A's bytes
       },
       jet::kErrCorrupt},
      {"usage map outside the file", [&](auto& b) { jet::Put32(&b[tdef * pg + L.tdUsedMap], 0x7FFFFF00); }, jet::kErrCorrupt},
      {"usage map of an unknown kind",
       [&](auto& b) {
         // The pointer holds a page number above a row number in the low byte: 0x0102 would be row
         // 2 of page 1.
         uint32_t ptr = jet::Le32(&b[tdef * pg + L.tdUsedMap]);
         uint8_t* page = &b[(ptr >> 8) * pg];
         uint32_t at = jet::Le16(page + L.dataFirstRow + 2 * (ptr & 0xFF)) & 0x1FFF;
         // The map's first byte tells its kind, and with it how the rest is to be read.
         page[at] = 7;
       },
       jet::kErrCorrupt},
      {"row count past the page",
       [&](auto& b) {
         // 65,535 rows would need 131,070 bytes of offsets alone, far past either page size.
         for (size_t p = 4; p * pg < b.size(); ++p)
           if (b[p * pg] == 1 && jet::Le32(&b[p * pg + 4]) == tdef) jet::Put16(&b[p * pg + L.dataRowCount], 0xFFFF);
       },
       jet::kErrCorrupt},
      {"long-value chain points at itself",
       [&](auto& b) {
         for (size_t p = 4; p * pg < b.size(); ++p) {
           uint8_t* page = &b[p * pg];
           // Long-value pages are data pages too, but carry the letters LVAL where others name
           // their owning definition.
           if (page[0] != 1 || std::memcmp(page + 4, "LVAL", 4) != 0) continue;
           for (uint32_t r = 0; r < jet::Le16(page + L.dataRowCount); ++r) {
             uint32_t at = jet::Le16(page + L.dataFirstRow + 2 * r) & 0x1FFF;
             // Each piece of a chained value opens with a pointer to the next, 0 in the last. Only
             // the nonzero ones are turned back on themselves, so a reader that merely followed
             // them would never end.
             if (jet::Le32(page + at) != 0) jet::Put32(page + at, uint32_t(p << 8 | r));
           }
         }
       },
       jet::kErrCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that damage does not add up and each error has one cause.
    std::vector<uint8_t> b = good;
    // The label selects this branch, so it must stay the same text as in the table above.
    if (std::string(c.what) == "encoded pages") {
      // the key lies under the header mask: change it in the clear
      jet::MaskHeader(b.data() + 0x18, L.headerMask);
      b[0x3E] ^= 1;
      // The same call that took the mask off puts it back, leaving the flipped bit as the one
      // difference from the good file.
      jet::MaskHeader(b.data() + 0x18, L.headerMask);
    } else {
      c.damage(b);
    }
    jet::Database db;
    EXPECT_EQ(jet::Read(b.data(), b.size(), db), c.err);
    // Rows left in the image are checked at open all the same.
    jet::Database kept;
    // The image goes in by shared pointer because the rows stay in it after the call.
    EXPECT_EQ(jet::ReadKept(std::make_shared<const std::vector<uint8_t>>(b), kept), c.err);
  }
}

// An opened database leaves the rows in the file's bytes until a change needs them: reads,
// edits, deletions, additions, a new column and a rolled-back transaction behave as on
// rows of its own, and the file written is the same.
TEST_P(JetFormat, RowsLeftInTheFileBehaveAsCopiedOnes) {
  TempDir dir;
  std::vector<uint8_t> b = Sample(dir, GetParam());
  auto text = [](int i) { return std::string(200 + i, char('a' + i)); };
  {
    jet::Database copied, kept;
    ASSERT_EQ(jet::Read(b.data(), b.size(), copied), jet::kErrNone);
    ASSERT_EQ(jet::ReadKept(std::make_shared<const std::vector<uint8_t>>(b), kept), jet::kErrNone);
    ASSERT_TRUE(kept.tables[0]->stored);
    // Makes sure the rows really were left in the image; otherwise the comparison of the two
    // written files would prove nothing.
    EXPECT_TRUE(kept.tables[0]->rows.empty());
    std::vector<uint8_t> w1, w2;
    ASSERT_EQ(jet::Write(copied, w1), jet::kErrNone);
    ASSERT_EQ(jet::Write(kept, w2), jet::kErrNone);
    EXPECT_EQ(w1, w2);
  }
  std::string path = dir.file("kept.mdb");
  testsupport::WriteFileBytes(path, b);
  CDaoDatabase db;
  db.Open(path.c_str());
  CDaoTableDef td(&db);
  td.Open("表");
  CDaoRecordset rs(&db);
  rs.Open(&td);
  // Counts from the first record still present and leaves the recordset on the record it read, so
  // the steps below position it again before they edit or delete.
  auto at = [&](int pos, int field) {
    rs.MoveFirst();
    if (pos) rs.Move(pos);
    COleVariant v;
    rs.GetFieldValue(field, v);
    return field == 3 ? std::to_string(v.lVal) : v.bytes;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(at(i, 0), text(i));
    EXPECT_EQ(at(i, 2), std::string(9000 + i, char('0' + i)));
  }

  // Changes inside a transaction, rolled back: the stored rows come back.
  db.m_pWorkspace->BeginTrans();
  rs.MoveFirst();
  rs.Delete();
  EXPECT_EQ(rs.GetRecordCount(), 2);
  db.m_pWorkspace->Rollback();
  EXPECT_EQ(rs.GetRecordCount(), 3);
  // The count alone would not show which row came back, so the first one's text is checked too.
  EXPECT_EQ(at(0, 0), text(0));

  // Edit the middle row, delete the first, add one, then a new column.
  rs.MoveFirst();
  rs.Move(1);
  EXPECT_EQ(rs.GetFieldValue(0).bytes, text(1));
  rs.Edit();
  rs.SetFieldValue(3, COleVariant::Long(42));
  rs.Update();
  // Only D was set: the edited row must keep its text, and the row after it must be untouched.
  EXPECT_EQ(at(1, 3), "42");
  EXPECT_EQ(at(1, 0), text(1));
  EXPECT_EQ(at(2, 0), text(2));
  rs.MoveFirst();
  rs.Delete();
  // After Delete the current record is the deleted one, so a move is needed before anything can be
  // read.
  rs.MoveNext();
  EXPECT_EQ(rs.GetFieldValue(0).bytes, text(1));
  rs.AddNew();
  rs.SetFieldValue(0, COleVariant("new"));
  rs.SetFieldValue(3, COleVariant::Long(7));
  rs.Update();
  rs.Close();
  // The column is added while rows without it exist; they are expected to read back as null in it.
  td.CreateField("E", dbLong, 4);
  td.Close();
  db.Close();

  std::vector<uint8_t> again = testsupport::ReadFileBytes(path);
  jet::Database back;
  ASSERT_EQ(jet::Read(again.data(), again.size(), back), jet::kErrNone);
  const jet::Table& t = *back.tables[0];
  ASSERT_EQ(t.cols.size(), 5u);
  ASSERT_EQ(t.rows.size(), 3u);
  const char* first[] = {"b", "c", "n"};
  // Sample's row 0 was deleted, row 1 had D set to 42, row 2 kept its 2, and the added row with 7
  // comes last.
  const int64_t d[] = {42, 2, 7};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(jet::StoredToText(back.version, t.rows[i][0].s).substr(0, 1), first[i]);
    EXPECT_EQ(t.rows[i][3].i, d[i]);
    EXPECT_TRUE(t.rows[i][4].null);
  }
  // Index 1 is now Sample's row 2, whose memo of 9,002 characters was never edited and must
  // survive the rewriting.
  EXPECT_EQ(jet::StoredToText(back.version, t.rows[1][2].s), std::string(9002, '2'));
}

// The instantiation also covers JetFormat tests defined further down; the last argument ends their
// names in Jet3 or Jet4 instead of an index.
INSTANTIATE_TEST_SUITE_P(Jet, JetFormat, ::testing::Values(dbVersion30, dbVersion40),
                         [](const auto& info) { return info.param == dbVersion30 ? "Jet3" : "Jet4"; });

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// The hand-made files of tools/mkmdb: deleted and moved rows, a deleted and an added
// column, index metadata, every kind of long value, a type 1 usage map.
TEST_P(JetFormat, HandMadeDatabaseReadsAsTheFormatDescribes) {
  const int v = GetParam() == dbVersion30 ? 3 : 4;
  std::string path = testsupport::BinaryDir() + kSep + "jet-fixtures" + kSep + "hand" + std::to_string(v) + ".mdb";
  CDaoDatabase db;
  db.Open(path.c_str());
  EXPECT_EQ(db.Model().version, v == 3 ? jet::Version::Jet3 : jet::Version::Jet4);
  EXPECT_EQ(db.Model().langId, 0x0411);
  ASSERT_EQ(db.GetTableDefCount(), 1);  // the query row names no table
  CDaoTableDef td(&db);
  td.Open("品目");
  CDaoFieldInfo fi;
  td.GetFieldInfo(4, fi);
  EXPECT_EQ(fi.m_strName, "備考");
  EXPECT_EQ(fi.m_nType, dbMemo);
  td.GetFieldInfo(1, fi);
  EXPECT_EQ(fi.m_lSize, 50);
  // Three values stand for null: a null name, a price below -5000 and an empty memo. Prices are in
  // ten-thousandths, as in a currency variant, so 127500 is 12.75.
  struct Want { int32_t id; const char* name; int64_t price; bool stock; std::string memo; };
  // There is no id 2, and the count of six checked below leaves no room for an extra row.
  const Want want[] = {{1, "abc日本def", 127500, true, "短いメモ"},
                       {3, "移動した行", -5000, false, std::string(300, 'L')},
                       {4, "古い行", 0, true, ""},
                       {5, nullptr, -10000, false, [] { std::string s; for (int i = 0; i < 50; ++i) s += "ABCDEFGHIJ"; return s; }()},
                       {6, "j", 10000, true, std::string(240, 'm')},
                       {7, "二頁目", 10000, true, ""}};
  CDaoRecordset rs(&db);
  rs.Open(&td);
  ASSERT_EQ(rs.GetRecordCount(), 6);
  for (const Want& w : want) {
    SCOPED_TRACE(w.id);
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldValue(0).lVal, w.id);
    COleVariant name = rs.GetFieldValue("名前");
    EXPECT_EQ(name.IsNull(), w.name == nullptr);
    EXPECT_EQ(name.bytes, w.name ? w.name : "");
    COleVariant price = rs.GetFieldValue(2);
    EXPECT_EQ(price.IsNull(), w.price < -5000);
    // Null is turned into -10000, the table's mark for it, so one comparison serves both cases;
    // -5000 (-0.5) is still a real price.
    EXPECT_EQ(price.IsNull() ? -10000 : price.cyVal, w.price);
    // A true variant boolean is -1, not 1.
    EXPECT_EQ(rs.GetFieldValue(3).boolVal, w.stock ? -1 : 0);
    COleVariant memo = rs.GetFieldValue(4);
    EXPECT_EQ(memo.IsNull(), w.memo.empty());
    EXPECT_EQ(memo.bytes, w.memo);
    rs.MoveNext();
  }
  EXPECT_TRUE(rs.IsEOF());
}

TEST(JetText, Jet4TextIsCompressedOnlyWhenThatIsShorter) {
  struct Case { std::u16string text; bool compressed; };
  // Plain storage takes two bytes a character: 6 for "abc", 18 for the nine-character mixed text.
  // U+0100 has a low byte of 0, and the empty text cannot get any shorter.
  const Case cases[] = {{u"abc", true}, {u"日本", false}, {u"aaaa日bbbb", true}, {u"\u0100x", false}, {u"", false}};
  for (const Case& c : cases) {
    std::string ucs2;
    // Low byte first, so U+0100 becomes 00 01.
    for (char16_t ch : c.text) { ucs2.push_back(char(ch & 0xFF)); ucs2.push_back(char(ch >> 8)); }
    std::string stored = jet::CompressText(ucs2);
    EXPECT_EQ(stored.size() < ucs2.size(), c.compressed);
    // ExpandText gets only the bytes, so it has to tell from them whether the text was compressed.
    EXPECT_EQ(jet::ExpandText(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()), ucs2);
  }
}

TEST(JetDao, RecordTooLargeForAPageIsRefusedAtUpdate) {
  TempDir dir;
  std::string path = dir.file("big.mdb");
  CDaoDatabase db;
  db.Create(path.c_str(), ";LANGID=0x0411;CP=932", dbVersion40);
  CDaoTableDef td(&db);
  td.Create("T");
  for (int i = 0; i < 10; ++i) td.CreateField(("F" + std::to_string(i)).c_str(), dbText, 255);
  td.Append();
  CDaoRecordset rs(&db);
  rs.Open(&td);
  rs.AddNew();
  std::string kanji;
  for (int k = 0; k < 255; ++k) kanji += "漢";
  // 255 characters respect each field's size; it is the sum, 10 fields of 510 bytes, that exceeds
  // a 4,096-byte page.
  for (int i = 0; i < 10; ++i) rs.SetFieldValue(i, COleVariant(kanji));
  try {
    rs.Update();
    FAIL() << "a 5,100-byte record was taken";
  } catch (const CDaoException& e) {
    EXPECT_EQ(e.m_lErrorCode, jet::kErrRecordTooLarge);
  }
  // A refused Update must not leave a partly added record behind.
  EXPECT_EQ(rs.GetRecordCount(), 0);
  db.Close();
}

// Jet 3 rows of many short fields: the jump table may end in one dummy entry; a row whose
// tail would need two is refused rather than written unreadable.
TEST(JetDao, Jet3RowsOfManyNarrowFields) {
  TempDir dir;
  struct Case { int fields; bool fits; };
  for (const Case& c : {Case{200, true}, Case{250, false}}) {
    SCOPED_TRACE(c.fields);
    std::string path = dir.file("narrow" + std::to_string(c.fields) + ".mdb");
    CDaoDatabase db;
    db.Create(path.c_str(), ";LANGID=0x0411;CP=932", dbVersion30);
    CDaoTableDef td(&db);
    td.Create("T");
    for (int i = 0; i < c.fields; ++i) td.CreateField(("F" + std::to_string(i)).c_str(), dbText, 1);
    td.Append();
    CDaoRecordset rs(&db);
    rs.Open(&td);
    rs.AddNew();
    for (int i = 0; i < c.fields; ++i) rs.SetFieldValue(i, COleVariant(std::string(1, char('A' + i % 26))));
    try {
      rs.Update();
      // Reached only when Update did not throw, so 200 fields must come here and 250 must end in
      // the handler.
      EXPECT_TRUE(c.fits);
    } catch (const CDaoException& e) {
      EXPECT_FALSE(c.fits);
      EXPECT_EQ(e.m_lErrorCode, jet::kErrRecordTooLarge);
    }
    db.Close();
    CDaoDatabase back;
    back.Open(path.c_str());
    CDaoTableDef bt(&back);
    bt.Open("T");
    // The file is opened afresh: the refused row must be missing there too, and the table still
    // readable.
    ASSERT_EQ(bt.GetRecordCount(), c.fits ? 1 : 0);
    if (c.fits) {
      CDaoRecordset br(&back);
      br.Open(&bt);
      // Steps of 37 reach fields 0, 37, 74, 111, 148 and 185, whose letters A, L, W, H, S and D
      // all differ, so a shifted offset is noticed.
      for (int i = 0; i < c.fields; i += 37) EXPECT_EQ(br.GetFieldValue(i).bytes, std::string(1, char('A' + i % 26)));
    }
  }
}

}  // namespace
