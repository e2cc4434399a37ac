// Makes databases for the outside checks and the benchmark:
//   jetgen template OUT 3|4          an empty database (Japanese locale)
//   jetgen sample OUT 3|4 ROWS       table 社員 with every field type, ROWS rows
//   jetgen dump IN                   every user table as text, one value a line
// The values of row i are those of tools/check/jet_peer.py.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/jet/dao.h"

namespace {
// Builds Jet test databases through the DAO wrapper classes and reads them back. main picks one of
// three jobs from the argument count and the first word; the helpers let CDaoException travel up
// to main, where Fail prints it and supplies exit code 1. Row contents depend only on the row
// number, so two runs with the same arguments write the same values.
int Fail(const CDaoException& e) {
  std::fprintf(stderr, "jetgen: DAO error %d %s\n", e.m_lErrorCode, e.m_strDescription.c_str());
  return 1;
}

// Rows 0, 10, 20 and so on get 800 repeats of a three-character word, 2400 characters on top of
// the prefix, so long memo values are covered as well as short ones.
std::string Memo(long i) {
  std::string s = "メモ" + std::to_string(i);
  if (i % 10 == 0)
    for (int k = 0; k < 800; ++k) s += "長い値";
  return s;
}

int Sample(const char* out, int ver, long rows) {
  CDaoDatabase db;
  db.Create(out, ";LANGID=0x0411;CP=932;COUNTRY=0", ver == 3 ? dbVersion30 : dbVersion40);
  CDaoTableDef td(&db);
  td.Create("社員");
  // The order of these calls fixes the field indexes 0 to 11 used by SetFieldValue below; a field
  // inserted here shifts the later ones.
  td.CreateField("番号", dbLong, 4);
  td.CreateField("氏名", dbText, 20);
  td.CreateField("在籍", dbBoolean, 1);
  td.CreateField("区分", dbByte, 1);
  td.CreateField("点数", dbInteger, 2);
  td.CreateField("給与", dbCurrency, 8);
  td.CreateField("比率", dbSingle, 4);
  td.CreateField("金額", dbDouble, 8);
  td.CreateField("入社日", dbDate, 8);
  td.CreateField("備考", dbMemo, 0);
  td.CreateField("画像", dbLongBinary, 0);
  td.CreateField("住所", dbText, 255);
  td.Append();
  CDaoRecordset rs(&db);
  rs.Open(&td, dbOpenDynaset);
  for (long i = 0; i < rows; ++i) {
    rs.AddNew();
    rs.SetFieldValue(0, COleVariant::Long(int32_t(i + 1)));
    rs.SetFieldValue(1, COleVariant("山田太郎" + std::to_string(i % 100)));
    rs.SetFieldValue(2, COleVariant::Bool(i % 2 == 0));
    rs.SetFieldValue(3, COleVariant::Byte(uint8_t(i % 256)));
    // Stays in int16 range: row 0 gives -30000, row 59999 gives 29999, and row 60000 starts over.
    rs.SetFieldValue(4, COleVariant::Short(int16_t(i % 60000 - 30000)));
    // Currency is an integer scaled by 10000, so row 2 stores 27500, which is 2.75.
    rs.SetFieldValue(5, COleVariant::Currency(int64_t(i) * 10000 + 7500));
    rs.SetFieldValue(6, COleVariant::Single(float(i % 1000) / 4));
    rs.SetFieldValue(7, COleVariant::Double(double(i) * 0.5));
    rs.SetFieldValue(8, COleVariant::Date(45000 + i % 1000));
    rs.SetFieldValue(9, COleVariant(Memo(i)));
    // Rows divisible by 7 leave the field unset. Row 8 gets 30 bytes of 'I'.
    if (i % 7) rs.SetFieldValue(10, COleVariant::Binary(std::string(size_t(i % 7) * 30, char('A' + i % 26))));
    std::string addr = "大阪" + std::to_string(i);
    // Every third row holds 120 characters, 240 bytes in code page 932, close to the field's limit
    // of 255.
    if (i % 3 == 0) {
      addr.clear();
      for (int k = 0; k < 40; ++k) addr += "東京都";
    }
    rs.SetFieldValue(11, COleVariant(addr));
    rs.Update();
  }
  rs.Close();
  td.Close();
  db.Close();
  return 0;
}

int Dump(const char* in) {
  CDaoDatabase db;
  db.Open(in);
  for (int t = 0; t < db.GetTableDefCount(); ++t) {
    CDaoTableDefInfo ti;
    db.GetTableDefInfo(t, ti);
    if (ti.m_lAttributes & dbSystemObject) continue;
    CDaoTableDef td(&db);
    td.Open(ti.m_strName.c_str());
    std::printf("table %s %d\n", ti.m_strName.c_str(), td.GetRecordCount());
    CDaoRecordset rs(&db);
    rs.Open(&td);
    long n = 0;
    // Counts by walking to the end, so the figure is independent of GetRecordCount above; an empty
    // table prints 0.
    for (; !rs.IsEOF(); rs.MoveNext()) ++n;
    std::printf("rows %ld\n", n);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && !std::strcmp(argv[1], "template")) {
      CDaoDatabase db;
      // Any version argument other than 3 selects the version 4 format.
      db.Create(argv[2], ";LANGID=0x0411;CP=932;COUNTRY=0", std::atoi(argv[3]) == 3 ? dbVersion30 : dbVersion40);
      db.Close();
      return 0;
    }
    if (argc == 5 && !std::strcmp(argv[1], "sample")) return Sample(argv[2], std::atoi(argv[3]), std::atol(argv[4]));
    if (argc == 3 && !std::strcmp(argv[1], "dump")) return Dump(argv[2]);
  } catch (const CDaoException& e) {
    return Fail(e);
  }
  std::fprintf(stderr, "usage: jetgen template OUT 3|4 | sample OUT 3|4 ROWS | dump IN\n");
  // Exit code 2 marks a bad command line, as against 1 for a database error.
  return 2;
}
