/*
 * Checks how installed applications are recognised from their registered open command, version and
 * internal name, and the small table, parameter and help calls around that. The fixture tests fill
 * a fake host with registry values, file versions and windows, call the library, then read back
 * its results or what the host recorded, such as warnings and help requests. Plain TEST cases need
 * no host, because they only parse text or read the built-in table. Row numbers in the
 * expectations are positions in that table, so inserting a row shifts them.
 */
#include <cstring>

#include "sysroster/apps.h"
#include "sysroster/helpers/zqhelp.h"
#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

class Apps : public SysrosterTest {
 protected:
  // Registers one program the way the lookups expect it. The key is in capitals, with an empty
  // value name after the last bar: class A.b gives 0|A.B\SHELL\OPEN\COMMAND|. Versions are filed
  // under the path in capitals, so a lookup must use capitals as well.
  void Install(const char* docClass, const char* exe, const char* version, const char* internal) {
    host_.registry[std::string("0|") + Upper(std::string(docClass) + "\\shell\\open\\command") +
                   "|"] = std::string("\"") + exe + "\" \"%1\"";
    host_.versions[Upper(exe)] = {version, internal};
  }
  static std::string Upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  }
};

// The quotes and arguments are dropped and the extension comes back in small letters. The dot in
// the folder A.B must not be taken for the extension, and a command without a dot is refused.
TEST(AppCommand, ProgramFileFromTheOpenCommand) {
  char out[300];
  EXPECT_TRUE(sysroster::ProgramOfCommand("\"C:\\APP\\X.EXE\" \"%1\"", out, sizeof out));
  EXPECT_STREQ(out, "C:\\APP\\X.exe");
  EXPECT_TRUE(sysroster::ProgramOfCommand("C:\\A.B\\WORD.EXE /n", out, sizeof out));
  EXPECT_STREQ(out, "C:\\A.B\\WORD.exe");
  EXPECT_FALSE(sysroster::ProgramOfCommand("NODOT", out, sizeof out));
}

TEST_F(Apps, FirstInstalledRowOfEachGroup) {
  Install("JXW.Document.8", "C:\\TARO\\TARO13.EXE", "1.0.2", "taro13");
  Install("Excel.Sheet.8", "C:\\OFF\\EXCEL.EXE", "9.0.1", "EXCEL");
  Install("OASYS2文書", "C:\\OAS\\OASYS.EXE", "V4.0L", "OASYSE");
  // Zeroing the counter first makes the final check cover just this test's allocations:
  // freeAppInfo has to bring it back to 0, and freeing null must not disturb it.
  memCntReset();
  uint16_t n = 0;
  AppInfoRec* recs = createAppInfo(&n);
  ASSERT_NE(recs, nullptr);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(recs[0].row, 0);  // rows 0 and 5 share the class; row 0 reports for group 0
  EXPECT_STREQ(recs[0].path, "C:\\TARO\\TARO13.exe");
  EXPECT_EQ(recs[1].row, 15);  // Excel 9.0
  EXPECT_EQ(recs[2].row, 30);  // "V4.0" needs all four characters
  EXPECT_EQ(recs[2].testMode, 0);
  freeAppInfo(recs);
  freeAppInfo(nullptr);
  EXPECT_EQ(memCntGet(), 0u);
  EXPECT_EQ(kasiraToAppExist(0xD6, 1), 1);
  EXPECT_EQ(kasiraToAppExist(0xCC, 1), 0);
  EXPECT_EQ(kasiraToAppExist(1, 0), 1);
}

// Each row says how many leading characters of the version count. V1.5 passes row 23 because only
// "V1" is compared, but fails row 30, which compares all of "V4.0".
TEST_F(Apps, VersionPrefixLengthDecides) {
  Install("OASYS2文書", "C:\\OAS\\OASYS.EXE", "V1.5", "OASYSE");
  char path[300];
  EXPECT_TRUE(sysroster::AppRowInstalled(23, path, sizeof path));  // "V10.0" compared by 2
  EXPECT_FALSE(sysroster::AppRowInstalled(30, path, sizeof path));
  Install("Word.Document.8", "C:\\W\\WINWORD.EXE", "11.0", "WinWord");
  EXPECT_TRUE(sysroster::AppRowInstalled(8, path, sizeof path));
  EXPECT_FALSE(sysroster::AppRowInstalled(11, path, sizeof path));  // msword expected
  Install("123Worksheet", "C:\\L\\123W.EXE", "9.8", "anything");
  EXPECT_TRUE(sysroster::AppRowInstalled(37, path, sizeof path));  // no name test
  // Index 39 is one past the last row, so it counts as not installed.
  EXPECT_FALSE(sysroster::AppRowInstalled(39, path, sizeof path));
}

TEST(AppTable, RowsByCodeAndHeadLetter) {
  // The position is both input and output, and a negative start is accepted. The table has 39
  // rows, 0 to 38; without the four rows 8 to 11, 35 remain.
  int16_t pos = -3;
  int count = 0;
  while (const DefAppInfo* r = kasira1ToDefAppInfo(&pos, 1)) {
    EXPECT_EQ(r->code, 1);
    ++count;
  }
  EXPECT_EQ(count, 35);  // rows 8-11 have other codes
  pos = 0;
  const DefAppInfo* r = kasira2ToDefAppInfo(&pos, 0xD7);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, getDefAppInfo(36));
  // The position is left one past the match at row 36, ready for the next search.
  EXPECT_EQ(pos, 37);
  EXPECT_STREQ(getDefAppInfo(22)->docClass, "Access.Application.7");
  EXPECT_STREQ(getDefAppInfo(22)->displayName, "MS-Access");
  EXPECT_EQ(getDefAppInfo(39), nullptr);
  EXPECT_EQ(getDefAppInfo(-1), nullptr);
}

TEST(AppTable, GroupsAndModes) {
  EXPECT_STREQ(getWpGrpName(0), "");
  EXPECT_STREQ(getWpGrpName(45), "");
  EXPECT_STREQ(getWpGrpName(49), "");
  EXPECT_STREQ(getWpGrpName(5), "一太郎");
  EXPECT_STREQ(getWpGrpNameInst('a'), "イメージファイル変換");
  EXPECT_STREQ(getWpGrpNameInst(0), "");
  EXPECT_EQ(getWpGrpNoInst('\\'), 34);
  EXPECT_EQ(getWpGrpNoInst('!'), 0);
  // With the second argument 1, the high byte becomes 0x0F and the low byte stays: 0x0203 gives
  // 0x0F03, and 23 (0x17) gives 0x0F17. The values 5 and 1 pass through unchanged.
  EXPECT_EQ(setFdIoModeParmAdjust(0x0203, 1), 0x0F03);
  EXPECT_EQ(setFdIoModeParmAdjust(5, 1), 5);
  EXPECT_EQ(setFdIoModeParmAdjust(1, 1), 1);
  EXPECT_EQ(setFdIoModeParmAdjust(23, 0), 23);
  EXPECT_EQ(setFdIoModeParmAdjust(23, 1), 0x0F17);
  EXPECT_EQ(isWpDllWin32SOk(202), 0);
  EXPECT_EQ(isWpDllWin32SOk(204), 1);
}

TEST_F(Apps, AutoRepairParameterAndHelp) {
  // The outputs start at 9, so the zero in valid proves that the call wrote it.
  uint16_t valid = 9, value = 9;
  uint8_t code = 9;
  EXPECT_EQ(getAutoRepParm(&valid, &code, &value), 0);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(setAutoRepParm(7, 300), 7);
  EXPECT_EQ(getAutoRepParm(&valid, &code, &value), 7);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(value, 300);
  clrAutoRepParm();
  EXPECT_EQ(getAutoRepParm(&valid, &code, &value), 0);
  callHelpImg(42);
  ASSERT_EQ(host_.help.size(), 1u);
  EXPECT_EQ(host_.help[0].first, tmp_.path() + "/PROG/QZR.CHM");
  EXPECT_EQ(host_.help[0].second, 42);
  iniWritePcTypeAndFddType(23);
  EXPECT_EQ(getSetFdIoModeParm(1), 0x0F17);
}

TEST_F(Apps, ImagingToolkitVersions) {
  EXPECT_EQ(checkLeadTools10(), -2);
  host_.registry["0|CLSID\\{00100000-B1BA-11CE-ABC6-F5B2E79D9E3F}\\INPROCSERVER32|"] =
      "C:\\LT\\LTOCX10N.OCX";
  // The control is now registered, but the host has no version for its file, which gives a
  // different code from no registration at all.
  EXPECT_EQ(checkLeadTools10(), -1);
}

TEST_F(Apps, SuiteProgramsAreWaitedFor) {
  auto qzr = testsupport::ReadFileBytes(testsupport::SourceDir() + "/sysroster/tests/data/QZR.MNU");
  testsupport::WriteFileBytes(Prog("QZR.MNU"), qzr);
  auto ver =
      testsupport::ReadFileBytes(testsupport::SourceDir() + "/sysroster/tests/data/QZRVER.MNU");
  testsupport::WriteFileBytes(Prog("QZRVER.MNU"), ver);
  EXPECT_EQ(isMoveBrightquillApp(0), 0);
  // Each pair is a window class and a title. One entry is found by its class and the other by its
  // title, so the loop needs two rounds.
  host_.windows = {{"QZRMAINWND", ""}, {"", "Bright Quill5.20.00"}};
  EXPECT_EQ(isMoveBrightquillApp(0), 1);
  quillExeEndLoop();
  ASSERT_EQ(host_.warnings.size(), 2u);  // one box per close the user made
  EXPECT_EQ(host_.warnings[0],
            "ブライトクイル機種タイプ設定|Bright Quillを終了させてOKボタンを押してください。");
  EXPECT_EQ(host_.pauses, (std::vector<uint32_t>{300, 300}));
  EXPECT_EQ(isMoveBrightquillApp(0), 0);
}

TEST_F(Apps, VersionStrings) {
  host_.versions["C:\\A.EXE"] = {"1.2.3", "ANAME"};
  char v[300] = "x", i[300] = "x";
  EXPECT_GT(GetVersionStringCom(0, 0, "C:\\A.EXE", v, i), 0u);
  EXPECT_STREQ(v, "1.2.3");
  EXPECT_STREQ(i, "ANAME");
  // An unknown file returns 0 and must also empty both buffers, which still hold the strings of
  // the call before.
  EXPECT_EQ(GetVersionStringCom(0, 0, "C:\\B.EXE", v, i), 0u);
  EXPECT_STREQ(v, "");
  EXPECT_STREQ(i, "");
}

}  // namespace
}  // namespace sysroster_test
