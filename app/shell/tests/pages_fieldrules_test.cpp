// Field rules on leaving a field, and the PC file name built for the chosen format.
#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/pages/fieldrules.h"
#include "app/shell/pages/fieldtext.h"
#include "common/pathutil.h"

namespace {

using pages::CompletePcFileName;
using pages::LeaveFieldText;

// For a field reached through a pointer, such as the one RememberedExt returns, whose size has to
// be passed by hand.
void Put(char* f, size_t n, const std::string& s) { pages::PutFieldText(f, n, s); }
// Takes the size from the array type, so it works only on true array fields; a pointer has lost
// that size and needs the overload above.
template <size_t N>
void Put(char (&f)[N], const std::string& s) {
  pages::PutFieldText(f, N, s);
}

// Holds the parameter blocks that the rules read and change. Stored values are put into prm first,
// then a rule runs, so calls within one test see what earlier calls left behind.
class FieldRulesTest : public ::testing::Test {
 protected:
  // Zeroed blocks make each text field an empty string. IBMFLG is a character flag, so off is the
  // digit '0' and not a zero byte. PcFileNameByFormat calls this again for each row.
  void SetUp() override {
    std::memset(&prm, 0, sizeof prm);
    std::memset(&opt, 0, sizeof opt);
    opt.IBMFLG = '0';
  }
  // An empty result means the rule leaves the text alone, so the typed text comes back. A test
  // through this helper can't tell "no rule applied" from "the rule gave the same text". The new
  // text is not put back into prm here.
  std::string Leave(uint32_t id, const std::string& text) {
    auto r = LeaveFieldText(id, text, prm);
    return r ? *r : text;
  }
  qbnprm_s prm;
  optprm_s opt;
};

TEST_F(FieldRulesTest, NumbersAndNames) {
  // Numbers are right-aligned to a width that depends on the field: 5003 pads to 4, 9008 to 6,
  // 9016 to 5 with the sign counted. Text that is no number becomes 0. Name fields are upper-cased
  // and lose trailing blanks, while 6205 keeps its blank.
  const std::tuple<uint32_t, const char*, const char*> cases[] = {
      {5003, "12", "  12"},     {5003, "x", "   0"},          {9008, "7", "     7"},
      {9016, "-3", "   -3"},    {6820, "5", " 5"},            {10101, "1234567", "1234567"},
      {5001, "custmast  ", "CUSTMAST"}, {5101, "ldir", "LDIR"}, {10104, "a1", "A1"},
      // Double-byte characters stay as they are, a trail byte in a-z included.
      {5001, "ａb顧客 ", "ａB顧客"},
      {11500, "ab", "AB"},      {6205, "sheet1 ", "sheet1 "},  // not a name field
  };
  for (const auto& [id, typed, left] : cases) EXPECT_EQ(Leave(id, typed), left) << id << " " << typed;
}

// A name without drive goes into the folder of the value stored before.
TEST_F(FieldRulesTest, PathsKeepThePreviousFolder) {
  Put(prm.FF, "C:\\FLD\\OLD.FLD");
  Put(prm.MIF, "D:\\COMM\\IN.TXT");
  Put(prm.macroName, "C:\\MCR\\A.MCR");
  // Field 6001 accepts .fld and .mlt in either case and puts .fld in place of anything else, while
  // 5500 keeps the extension typed. A drive or a \\server start makes the path complete, so the
  // stored folder is not used.
  const std::tuple<uint32_t, const char*, const char*> cases[] = {
      {6001, "NEW.FLD", "C:\\FLD\\NEW.FLD"},
      {6001, "sub\\NEW.mlt", "C:\\FLD\\NEW.mlt"},  // a folder typed is dropped
      {6001, "NEW.txt", "C:\\FLD\\NEW.fld"},
      {6001, "NEW", "C:\\FLD\\NEW.fld"},
      {6001, "E:\\X\\A.FLD", "E:\\X\\A.FLD"},
      {6001, "\\\\srv\\share\\A.FLD", "\\\\srv\\share\\A.FLD"},
      {5500, "DATA.CSV", "D:\\COMM\\DATA.CSV"},
      {11301, "RUN.txt", "C:\\MCR\\RUN.mcr"},
      {11301, "E:\\", ""},  // no name: empty
  };
  for (const auto& [id, typed, left] : cases) EXPECT_EQ(Leave(id, typed), left) << id << " " << typed;
}

TEST_F(FieldRulesTest, CommunicationFileGetsAName) {
  Put(prm.MIF, "D:\\COMM\\IN.TXT");
  Put(prm.MF, "C:\\OUT\\CUST.CSV");
  // The typed folder wins over the one in MIF, and the missing name is the base name from MF with
  // .txt: CUST.CSV gives CUST.txt.
  EXPECT_EQ(Leave(5500, "D:\\NEW\\"), "D:\\NEW\\CUST.txt");
  EXPECT_EQ(+prm.multiFile, 0);
  Put(prm.MF, "C:\\OUT\\*.CSV");
  std::string cwd = CurrentDirectory();
  // The root of a drive already ends in a backslash, so one is added only where it is missing.
  if (cwd.empty() || cwd.back() != '\\') cwd += '\\';
  EXPECT_EQ(Leave(5500, ""), cwd + "*.txt");  // the current folder: nothing was typed
  // The flag follows the completed name, not the typed text: nothing was typed, but the * taken
  // over from MF sets it. A ? counts as well, and a plain name clears it again.
  EXPECT_EQ(+prm.multiFile, 1);
  EXPECT_EQ(Leave(5500, "D:\\COMM\\A?.TXT"), "D:\\COMM\\A?.TXT");
  EXPECT_EQ(+prm.multiFile, 1);
  EXPECT_EQ(Leave(5500, "D:\\COMM\\A.TXT"), "D:\\COMM\\A.TXT");
  EXPECT_EQ(+prm.multiFile, 0);
}

// A path that would reach 256 bytes stays as typed.
TEST_F(FieldRulesTest, NoPathOf256Bytes) {
  // 3 + 240 + 1 = 244 bytes, so the 18 bytes typed below would make 262 when joined to it.
  std::string folder = "C:\\" + std::string(240, 'd') + "\\";
  Put(prm.FF, folder + "OLD.FLD");
  std::string typed = std::string(14, 'n') + ".FLD";  // 258 bytes with the folder
  std::string r1 = Leave(6001, typed);
  EXPECT_LT(r1.size(), 256u);
  // Only the length and the absence of the stored folder are checked here, not the exact text left
  // in the field.
  EXPECT_EQ(r1.find(folder), std::string::npos);
  Put(prm.MIF, folder + "A.TXT");
  std::string open = "C:\\" + std::string(247, 'e') + "\\";  // 251 bytes; +name+".txt" too long
  Put(prm.MF, "C:\\OUT\\LONGNAME.CSV");
  std::string r = Leave(5500, open);
  EXPECT_LT(r.size(), 256u);
  EXPECT_EQ(r, open);
}

// One row of the table for CompletePcFileName: the state before the call, its arguments, and the
// state expected after it.
struct PcCase {
  const char* what;
  // The low byte picks the format and with it the remembered extension, 05 for CSV and 06 for SDF.
  // Where a row names a direction, bit 0x00100000 is set for "to PC" and clear for "from PC".
  uint32_t job;
  const char* typed;
  const char* remembered;  // CSV's (or the format's) remembered extension before
  // When true, a typed extension gives way to the remembered one and is not remembered itself:
  // A.dat with .csv stays .csv.
  bool force;
  const char* shown;       // nullptr: nothing completed
  // Compared only for formats that have a remembered extension; for the others the empty string is
  // a filler.
  const char* rememberedAfter;
};

TEST_F(FieldRulesTest, PcFileNameByFormat) {
  const PcCase cases[] = {
      {"bare name, remembered CSV", 0x81100005u, "C:\\OUT\\A", ".csv", false, "C:\\OUT\\A.csv", ".csv"},
      {"typed extension kept and remembered", 0x81100005u, "C:\\OUT\\A.dat", ".csv", false, "C:\\OUT\\A.dat", ".dat"},
      {"forced: the remembered one", 0x81100005u, "C:\\OUT\\A.dat", ".csv", true, "C:\\OUT\\A.csv", ".csv"},
      {"lone dot: no extension", 0x81100005u, "C:\\OUT\\A.", ".csv", false, "C:\\OUT\\A", ""},
      {"folder: office-computer name", 0x81100005u, "C:\\OUT\\", ".csv", false, "C:\\OUT\\CUSTMAST.csv", ".csv"},
      {"drive only", 0x81100005u, "C:", ".csv", false, "C:\\CUSTMAST.csv", ".csv"},
      {"SDF's own memory", 0x81100006u, "C:\\OUT\\A", ".sdf", false, "C:\\OUT\\A.sdf", ".sdf"},
      {"Excel to PC", 0x81100002u, "C:\\OUT\\A.csv", "", false, "C:\\OUT\\A.xls", ""},
      {"Excel from PC", 0x81000002u, "C:\\IN\\A.XLSX", "", false, "C:\\IN\\A.xls", ""},
      {"Access", 0x82100003u, "C:\\OUT\\A", "", false, "C:\\OUT\\A.mdb", ""},
      {"dBASE", 0x82000004u, "C:\\OUT\\A.txt", "", false, "C:\\OUT\\A.dbf", ""},
      {"Lotus to PC follows WJ", 0x81100001u, "C:\\OUT\\A.wj3", "", false, "C:\\OUT\\A.wj2", ""},
      {"Lotus from PC keeps .WJ", 0x81000001u, "C:\\IN\\A.WJ3", "", false, "C:\\IN\\A.WJ3", ""},
      {"Lotus from PC other", 0x81000001u, "C:\\IN\\A.WK1", "", false, "C:\\IN\\A.wj2", ""},
      {"Ichitaro to PC", 0x8410000Au, "C:\\OUT\\", "", false, "C:\\OUT\\ABCD000001.jaw", ""},
      {"Ichitaro from PC keeps .J", 0x8400000Au, "C:\\IN\\A.jsw", "", false, "C:\\IN\\A.jsw", ""},
      {"RTF", 0x8410000Bu, "C:\\OUT\\A.doc", "", false, "C:\\OUT\\A.rtf", ""},
      {"LANFILE: directory name", 0x82100005u, "C:\\OUT\\", ".csv", false, "C:\\OUT\\LDIR.csv", ".csv"},
      {"LANPLAN to CSV", 0x83100005u, "C:\\OUT\\", ".csv", false, "C:\\OUT\\CUSTMAST.csv", ".csv"},
      {"SUL/JML member", 0x8510000Du, "C:\\OUT\\", "", false, "C:\\OUT\\MEM1", ""},
      {"BASIC program", 0x8510000Eu, "C:\\OUT\\", "", false, "C:\\OUT\\PROG", ""},
      {"year 2000: no base name", 0x87100005u, "", ".csv", false, nullptr, ".csv"},
      {"PC to office computer: none", 0x81000005u, "", ".csv", false, nullptr, ".csv"},
      {"other format keeps the typed one", 0x06000023u, "C:\\A.BIN", "", false, "C:\\A.BIN", ""},
  };
  for (const PcCase& c : cases) {
    // A call stores its result in prm, so without a fresh start a row could pass on the name or
    // extension of the row before.
    SetUp();
    // Different values show in the result which field a base name came from. The blanks that pad
    // some of them must not reach the file name: "CUSTMAST    " gives CUSTMAST.csv.
    Put(prm.IF, "CUSTMAST    ");
    Put(prm.DN, "LDIR");
    Put(prm.BN, "ABCD000001");
    Put(prm.SM, "MEM1    ");
    Put(prm.BF, "PROG");
    Put(prm.pcExt[2], ".TXT");  // standard text, for the members
    prm.WJ = 2;
    prm.JV = 3;
    // Points into prm itself, or is null for a format that remembers no extension. It is set after
    // SetUp, which would wipe it, and read again after the call.
    char* mem = pages::RememberedExt(prm, c.job & 0xFF);
    if (mem) Put(mem, 11, c.remembered);
    auto r = CompletePcFileName(prm, opt, c.job, c.force, c.typed);
    if (!c.shown) {
      EXPECT_FALSE(r.has_value()) << c.what;
      // With nothing completed, MF must still be empty as SetUp left it. The plus promotes the
      // char to int, so a failure prints a number.
      EXPECT_EQ(+prm.MF[0], 0) << c.what;
    } else {
      // ASSERT stops the whole test, later rows included, because reading an empty optional below
      // would be undefined.
      ASSERT_TRUE(r.has_value()) << c.what;
      EXPECT_EQ(*r, c.shown) << c.what;
      EXPECT_STREQ(prm.MF, c.shown) << c.what;
    }
    if (mem) {
      EXPECT_EQ(pages::FieldString(mem, 11), c.rememberedAfter) << c.what;
    }
  }
}

TEST_F(FieldRulesTest, SwitchingFormatsRestoresTheirExtensions) {
  Put(prm.pcExt[1], ".csv");
  Put(prm.pcExt[0], ".sdf");
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x81100005u, false, "C:\\OUT\\A.tsv"), "C:\\OUT\\A.tsv");
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x81100006u, true, "C:\\OUT\\A.tsv"), "C:\\OUT\\A.sdf");
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x81100006u, false, "C:\\OUT\\A.fix"), "C:\\OUT\\A.fix");
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x81100005u, true, "C:\\OUT\\A.fix"), "C:\\OUT\\A.tsv");
}

TEST_F(FieldRulesTest, CommunicationDataBaseNames) {
  opt.IBMFLG = '1';
  Put(prm.MIF, "D:\\COMM\\SALES.TXT");
  Put(prm.BN, "ABCD000002");
  Put(prm.pcExt[1], ".csv");
  // With IBMFLG at '1' the base name comes from MIF, without its folder and extension: SALES. The
  // same job with the flag at '0' gives the directory name in the table above.
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x82100005u, false, "C:\\OUT\\"), "C:\\OUT\\SALES.csv");
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x84100008u, false, "C:\\OUT\\"), "C:\\OUT\\ABCD000002");
}

// Kanji names: a base name ending in a trail byte 0x5C is not a folder, and extensions
// are cut on a character boundary.
TEST_F(FieldRulesTest, KanjiNamesStayWhole) {
  Put(prm.IF, "顧客表");
  Put(prm.pcExt[1], ".csv");
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x81100005u, false, "C:\\出力\\"), "C:\\出力\\顧客表.csv");
  // The typed text ends in a 0x5C byte that belongs to the kanji. Taken for a backslash, it would
  // bring in the base name from IF.
  EXPECT_EQ(*CompletePcFileName(prm, opt, 0x81100005u, false, "C:\\出力\\表"), "C:\\出力\\表.csv");
  // An extension of more than 10 bytes: cut to 10 without splitting its kanji.
  auto r = CompletePcFileName(prm, opt, 0x81100005u, false, "C:\\A.ｱ表表表表表");
  ASSERT_TRUE(r.has_value());
  // In Shift-JIS the dot and the half-width kana take one byte each and a kanji two, so 12 bytes
  // are typed and 10 stay: dot, kana and four kanji. The name shown is cut in the same way as the
  // remembered extension.
  EXPECT_EQ(*r, "C:\\A.ｱ表表表表");
  EXPECT_EQ(pages::FieldString(prm.pcExt[1], 11), ".ｱ表表表表");
}

TEST_F(FieldRulesTest, PcFileNameNeverReaches256Bytes) {
  Put(prm.pcExt[1], ".csv");
  // A known old value, so that the check after the first call proves MF was really overwritten.
  Put(prm.MF, "C:\\KEEP.CSV");
  std::string folder = "C:\\" + std::string(248, 'd') + "\\";  // 252 bytes
  Put(prm.IF, "CUSTMAST");
  // Folder plus name would be 260: the text stays and is what MF gets.
  auto r = CompletePcFileName(prm, opt, 0x81100005u, false, folder);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, folder);
  EXPECT_EQ(std::string(prm.MF), folder);
  // A text already too long for MF leaves MF alone.
  std::string longText = folder + std::string(10, 'x');
  // 262 bytes typed. MF must still hold the folder stored by the call before, so this check
  // depends on that order.
  EXPECT_FALSE(CompletePcFileName(prm, opt, 0x81100005u, false, longText).has_value());
  EXPECT_EQ(std::string(prm.MF), folder);
}

}  // namespace
