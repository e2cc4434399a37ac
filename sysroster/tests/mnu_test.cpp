/*
 * Checks the functions that read the .MNU text files: program titles and versions, web addresses,
 * machine types, disk rows and code set names. The Mnu fixture copies sample files into the
 * program folder of the test host, and tests delete or replace single files there to see what a
 * missing one gives. The parsers are also called directly on texts built in the test, for limits
 * the sample files do not show. Results depend on shared state as well, namely the drive table,
 * the machine type in the ini file and the simulated Windows version, so a test sets these before
 * it calls.
 */
#include <cstring>

#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

class Mnu : public SysrosterTest {
 protected:
  void SetUp() override {
    SysrosterTest::SetUp();
    for (const char* f : {"QZR.MNU", "QZRVER.MNU", "KISYU.MNU", "DISK.MNU", "QZV.MNU"}) {
      auto b = testsupport::ReadFileBytes(testsupport::SourceDir() + "/sysroster/tests/data/" + f);
      // An empty read stops the setup here, so a sample file that was not found cannot pass for a
      // parser result.
      ASSERT_FALSE(b.empty()) << f;
      testsupport::WriteFileBytes(Prog(f), b);
    }
  }
  std::string Call(void (*f)(char*, int16_t), int16_t n) {
    char b[300];
    // The fill leaves no zero byte in the buffer, so the function under test has to write its own
    // terminator.
    std::memset(b, 'x', sizeof b);
    f(b, n);
    return b;
  }
};

TEST_F(Mnu, ProgramKeysTakeTheNextRealLine) {
  EXPECT_EQ(Call(getExeTitleForMnu, 0), "Bright Quill");
  EXPECT_EQ(Call(getExeNameForMnu, 0), "QZR.EXE");
  EXPECT_EQ(Call(getExeWndForMnu, 0), "QZRMAINWND");
  EXPECT_EQ(Call(getExeTitleForMnu, 25), "Image Tool");  // the last occurrence wins
  EXPECT_EQ(Call(getExeTitleForMnu, 2), "Images");       // spelt _TITlE
  EXPECT_EQ(Call(getExeTitleForMnu, 15), "Bright Quill");
  EXPECT_EQ(Call(getExeTitleForMnu, 33), "");
  EXPECT_EQ(Call(getExeWndForMnu, 11), "$-$##$_$");
}

TEST_F(Mnu, TitlesWithVersions) {
  EXPECT_EQ(Call(getExeTitleForMnu2, 11), "Utilities");
  // The version follows the title with no space between them, and entry 11 above gets none at all.
  EXPECT_EQ(Call(getExeTitleForMnu2, 25), "Image Tool5.20.00");
  EXPECT_EQ(Call(getExeTitleForMnu3, 0), "Bright Quill5.20 Rev.3 (2004/04) bu");
  EXPECT_EQ(Call(getExeTitleForMnu2, 7), "NO TITLE");
  char v[32];
  // The function is not told the buffer's size. The longer text below needs 24 bytes with its NUL,
  // which v holds.
  getQzrVerStr(v);
  EXPECT_STREQ(v, "5.20.00");  // 7 characters at most
  getQzrDetailVerStr(v);
  EXPECT_STREQ(v, "5.20 Rev.3 (2004/04) bu");  // 23 at most
  // Without the version file the short form falls back to "0.00", and titles that carry a version
  // show that text too.
  host_.DeleteFile(Prog("QZRVER.MNU"));
  getQzrVerStr(v);
  EXPECT_STREQ(v, "0.00");
  EXPECT_EQ(Call(getExeTitleForMnu2, 25), "Image Tool0.00");
}

TEST_F(Mnu, WebPageLines) {
  char a[300] = "", b[300] = "", c[300] = "", d[300] = "?";
  // Null outputs are skipped. An address the file does not have leaves its buffer alone, as the
  // "?" in d shows, and the result is still 0.
  EXPECT_EQ(getWebUrlMnu(a, nullptr, c, d, nullptr), 0);
  EXPECT_STREQ(a, "http://www.example.jp/");
  EXPECT_STREQ(c, "http://www.example.jp/faq/");
  EXPECT_STREQ(d, "?");
  EXPECT_EQ(getWebUrlMnu2(2, b), 0);
  EXPECT_STREQ(b, "http://www.example.jp/support/");
  // With a single output there is nothing to skip, so null is an error here.
  EXPECT_EQ(getWebUrlMnu2(1, nullptr), -1);
  host_.DeleteFile(Prog("QZR.MNU"));
  EXPECT_EQ(getWebUrlMnu(a, b, c, d, a), -1);
  EXPECT_EQ(Call(getExeTitleForMnu, 0), "");
}

TEST_F(Mnu, OptionSectionsOfTheWpEntriesAreDeleted) {
  // KEEP is the control: only sections named by the entries may go, and the rest of the ini file
  // must survive.
  for (const char* s : {"OAS1", "OAS2", "RUP1", "KEEP"}) host_.WriteProfile(Ini(), s, "k", "v");
  std::string folder = tmp_.path() + "\\PROG";
  delAllWpOptionCom(folder.c_str());
  EXPECT_EQ(IniValue("OAS1", "k"), "<none>");
  EXPECT_EQ(IniValue("OAS2", "k"), "<none>");
  EXPECT_EQ(IniValue("RUP1", "k"), "<none>");
  EXPECT_EQ(IniValue("KEEP", "k"), "v");
}

TEST(MnuParse, KisyuRowsSplitAtPercentAndTilde) {
  // In "61%ABC~D" the number before % is the type, the text up to ~ the first column and the rest
  // the second.
  sysroster::KisyuTables t = sysroster::ParseKisyuMnu(
      "#TYPEWPW\n61%ABC~D\n#END\n#TYPEWP\n" + std::string(12, '\0') + "\n#END\n");
  ASSERT_EQ(t.wpw.size(), 1u);
  EXPECT_EQ(t.wpw[0].type, 61);
  EXPECT_EQ(t.wpw[0].col0, "ABC");
  EXPECT_EQ(t.wpw[0].col1, "D");
  std::string many = "#TYPEWPF\n";
  // Twenty rows are offered and sixteen kept. No #END follows, so the end of the text closes the
  // block.
  for (int i = 0; i < 20; ++i) many += std::to_string(i) + "\n";
  EXPECT_EQ(sysroster::ParseKisyuMnu(many).wpf.size(), 16u);
}

TEST_F(Mnu, HeadLettersByMachineTypeAndDrive) {
  DrvInfShared* s = sysroster::Shared();
  // The table is indexed by drive letter from A, so the entries stand for A:, B: and C:.
  s->DrvTypeTbl[0] = {1, 1};  // A: floppy
  s->DrvTypeTbl[1] = {1, 2};  // B: USB floppy
  s->DrvTypeTbl[2] = {1, 0x20};
  iniWritePcTypeAndFddType(23);
  // A result of 0 means the head letter is listed for that drive and 1 means it is not. An empty
  // path, a drive of another type and a letter without an entry all give 1 as well.
  struct Case {
    uint8_t head;
    const char* path;
    int16_t list, column, result;
  };
  const Case cases[] = {
      {'B', "a:\\", 0, 0, 0}, {'X', "A:\\", 0, 0, 1}, {'X', "B:\\", 0, 0, 0},  // 61 for USB
      {'E', "A:", 1, 0, 0},   {'F', "A:", 1, 1, 0},   {'F', "A:", 1, 0, 1},
      {'D', "B:", 1, 7, 0},   {'A', "A:", 2, 0, 0},   {'A', "B:", 2, 0, 1},
      {'A', "C:\\", 0, 0, 1}, {'A', "", 0, 0, 1},     {'A', "Z:", 0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chkPcTypeWpList(c.head, c.path, c.list, c.column), c.result)
        << c.head << " " << c.path << " list " << c.list;
}

TEST_F(Mnu, MissingKisyuFileLeavesTheTablesEmpty) {
  host_.DeleteFile(Prog("KISYU.MNU"));
  sysroster::Shared()->DrvTypeTbl[0] = {1, 1};
  // The result is the same 1 as for a letter that is not listed, so callers cannot tell a missing
  // file from a mismatch.
  EXPECT_EQ(chkPcTypeWpList('A', "A:", 1, 0), 1);
  EXPECT_EQ(chkPcTypeWpList('A', "A:", 2, 0), 1);
  EXPECT_EQ(chkPcTypeWpList('A', "A:", 0, 0), 1);
}

TEST_F(Mnu, DiskRowsOfTheRunningWindows) {
  // The reader gets no array size and may store up to 100 rows, so a smaller array would be
  // overrun.
  std::vector<MnuDiskInfo> rows(100);
  EXPECT_EQ(mnuDiskInfoRead(rows.data()), 3);  // NT 5: #FLOPW2K
  EXPECT_STREQ(rows[0].name, "Standard 3.5");
  EXPECT_EQ(rows[0].num[0], 23);
  EXPECT_EQ(rows[0].num[8], 8);
  EXPECT_EQ(rows[1].num[1], 0);  // missing numbers are 0
  EXPECT_EQ(std::strlen(rows[2].name), 37u);
  // The Windows version is looked at on each call, so changing it here selects another block of
  // the same file.
  sim_->config().os = {2, 4, 0};
  EXPECT_EQ(mnuDiskInfoRead(rows.data()), 1);
  EXPECT_STREQ(rows[0].name, "NT4 drive");
  sim_->config().os = {1, 4, 10};
  EXPECT_EQ(mnuDiskInfoRead(rows.data()), 1);
  EXPECT_STREQ(rows[0].name, "9x drive");
  sim_->config().os = {0, 3, 10};
  EXPECT_EQ(mnuDiskInfoRead(rows.data()), -1);
  EXPECT_EQ(mnuDiskInfoReadForInst(rows.data(), "nowhere.mnu"), -1);
}

TEST_F(Mnu, DiskBlockKeepsAHundredRows) {
  std::string text = "#FLOPW2K\n";
  for (int i = 0; i < 120; ++i) text += "row" + std::to_string(i) + "," + std::to_string(i) + "\n";
  text += "#END\n";
  host_.WriteFile(tmp_.file("BIG.MNU"), text);
  std::vector<MnuDiskInfo> rows(100);
  EXPECT_EQ(mnuDiskInfoReadForInst(rows.data(), tmp_.file("BIG.MNU").c_str()), 100);
  // Row 99 holding 99 shows that the first hundred rows are kept and the last twenty dropped.
  EXPECT_EQ(rows[99].num[0], 99);
}

TEST_F(Mnu, RowOfTheCurrentMachineType) {
  MnuDiskInfo r;
  iniWritePcTypeAndFddType(61);
  EXPECT_EQ(nowSettingMnuDiskInfoRead(&r), 0);
  EXPECT_STREQ(r.name, "USB floppy");
  // No row has type 77. The record then gets an empty name and preset numbers, so nothing of the
  // USB row read before is left in it.
  iniWritePcTypeAndFddType(77);
  nowSettingMnuDiskInfoRead(&r);
  EXPECT_STREQ(r.name, "");
  EXPECT_EQ(r.num[0], 23);
  EXPECT_EQ(r.num[5], 1);
}

TEST_F(Mnu, CodeSetNames) {
  char b[200] = "untouched";
  EXPECT_EQ(getMojiCodeStr(0, 0, b), 0);
  EXPECT_STREQ(b, "JIS");
  EXPECT_EQ(getMojiCodeStr(0, 2, b), 1);  // the last before #END
  EXPECT_STREQ(b, "EUC");
  std::strcpy(b, "untouched");
  // Past the end the result is 0, as for a name with more to follow; only the untouched buffer
  // shows that nothing was found.
  EXPECT_EQ(getMojiCodeStr(0, 3, b), 0);
  EXPECT_STREQ(b, "untouched");
  // The last name is recognised by the #END after it, so in this list even the final entry returns
  // 0.
  EXPECT_EQ(getMojiCodeStr(1, 1, b), 0);  // no #END closes this list
  EXPECT_STREQ(b, "EBCDIC");
  host_.DeleteFile(Prog("QZV.MNU"));
  EXPECT_EQ(getMojiCodeStr(1, 0, b), -1);
}

TEST(MnuParse, LongLinesComeInPieces) {
  std::string text = std::string(300, 'a') + "\r\nb\r\n";
  sysroster::MnuLines lines(text);
  std::string l;
  ASSERT_TRUE(lines.Next(259, &l));
  // The 300 letters come as 259 and then 300 - 259 = 41. The line break is dropped, and the one at
  // the end of the text starts no further line.
  EXPECT_EQ(l.size(), 259u);
  ASSERT_TRUE(lines.Next(259, &l));
  EXPECT_EQ(l, std::string(41, 'a'));
  ASSERT_TRUE(lines.Next(259, &l));
  EXPECT_EQ(l, "b");
  EXPECT_FALSE(lines.Next(259, &l));
}

TEST(FileNameCharacters, DoubleByteTrailBytesAreNotSeparators) {
  EXPECT_EQ(fnameMmojiChk("\x95\x5C.TXT"), 0);  // a character whose second byte is 0x5C
  // The second byte, 0x7C, is the code of "|", which is refused when it stands alone.
  EXPECT_EQ(fnameMmojiChk("\x83\x7C"), 0);
  for (const char* bad : {"A\\B", "A/B", "C:", "A,B", "A;B", "*", "?", "\"", "<", ">", "|"})
    EXPECT_EQ(fnameMmojiChk(bad), 1) << bad;
  EXPECT_EQ(fnameMmojiChk("PLAIN.TXT"), 0);
  EXPECT_EQ(fnameMmojiChk("\x95"), 0);  // a cut character ends the scan
}

}  // namespace
}  // namespace sysroster_test
