/*
 * Checks the builders of paths and file names, shortcut creation, the start of Modelpick and a few
 * small code lookups against exact results. The fixture tests seed settings through the ini
 * writers or WriteProfile, call the function, then compare its buffer, the host's folders, or the
 * host's lists of links and started programs. The temporary folder is settled by the first
 * makeTmpDir of a process and then remembered, so the order of calls around it matters. Settings
 * steer names too, as with the execution flag that moves format files into that folder.
 */
#include <cstring>

#include "sysroster/apps.h"
#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

using Names = SysrosterTest;

// Copies the text into a string before the local buffer goes away. The builder gets no size, so
// its result must fit in 300 bytes with the NUL.
std::string Str(void (*f)(char*)) {
  char b[300];
  f(b);
  return b;
}

TEST_F(Names, FilesBesideTheProgram) {
  std::string prog = tmp_.path() + "/PROG/";
  EXPECT_EQ(Str(exePathMake), prog);
  EXPECT_EQ(Str(dllPathMake), prog);
  EXPECT_EQ(Str(qzrMnuFileNameMake), prog + "QZR.MNU");
  EXPECT_EQ(Str(qzrVerFileNameMake), prog + "QZRVER.MNU");
  EXPECT_EQ(Str(diskMnuFileNameMake), prog + "DISK.MNU");
  EXPECT_EQ(Str(qzvMnuFileNameMake), prog + "QZV.MNU");
  EXPECT_EQ(Str(htmlMnuFileNameMake), prog + "DMU_MANU.CHM");
  EXPECT_EQ(Str(makeIniFileName2), host_.windowsDir + "\\WIN.INI");
  EXPECT_EQ(Str(getWinIconPath), host_.systemDir + "\\SHELL32.DLL");
  EXPECT_EQ(Str(getDeskTopDir), host_.desktopDir + "\\");
  // The lookups below build on these settings, so the writes come first. Version -1 selects the
  // same add-in section as 15.
  iniWriteQzrPath("C:\\QZR", -1);
  iniWriteDocPath("C:\\QZR\\VRNDOC\\A.DOC", -1);
  EXPECT_EQ(Str(getQzrIconPath), std::string("C:\\QZR\\") + sysroster::kQzrResourceLibrary);
  EXPECT_EQ(Str(getSeqFmtDir), "C:\\QZR\\VRNDOC\\SEQFMT");
  char b[300];
  // No shortcut path has been stored, so the answer is derived from the install folder written
  // above.
  iniReadSCPath(b, -1);
  EXPECT_STREQ(b, "C:\\QZR\\SHORTCUT");
}

TEST_F(Names, WorkFilesLiveInAFolderOfTheirOwnProcess) {
  char tmp[300], name[300];
  // The subfolder number has to be set before the first makeTmpDir. The process number appears as
  // eight hex digits, here 00001092, followed by the folder "3".
  makeTmpDirChgPreCall(3);
  makeTmpDir(tmp);
  std::string want = host_.tempDir + "\\QZR$$TMP\\P00001092\\3\\";
  EXPECT_EQ(std::string(tmp), want);
  EXPECT_EQ(host_.Look(tmp), sysroster::Host::kFolder);
  makeTmpDirChgPreCall(5);  // too late for this process
  // The first two numbers are added and padded to five digits, the third becomes a three-digit
  // extension: 1000 + 23 gives 01023, and 5 gives 005.
  makeTmpFileName(1000, 23, 5, name);
  EXPECT_EQ(std::string(name), want + "1$$01023.005");
  // The reset forgets both the folder and the subfolder number, so the next path has the new
  // process number and nothing behind it.
  sysroster::ResetTmpDirForTests();
  host_.processId = 0x1093;
  makeTmpDir(tmp);
  EXPECT_EQ(std::string(tmp), host_.tempDir + "\\QZR$$TMP\\P00001093\\");
  makeMdbTmpFile(name);
  EXPECT_EQ(std::string(name), std::string(tmp) + "FMTTMP.MDB");
}

TEST_F(Names, UnlinkDeletesOnlyTheWorkFilesOfThatThousand) {
  char tmp[300];
  makeTmpDir(tmp);
  std::string t = tmp;
  // 12345 / 1000 is 12, so the names to delete are "1$$12", three more digits, a dot and a
  // three-digit extension. Letters, a missing part or a sixth digit keep a file. The gone array
  // runs parallel to this one.
  const char* files[] = {"1$$12000.001", "1$$12999.123", "1$$12345.000", "1$$13000.001",
                         "1$$12abc.txt", "1$$12.TXT",    "other.dat",    "1$$123456.001"};
  for (const char* f : files) host_.WriteFile(t + f, "x");
  unlinkTmpFile(12345);
  const bool gone[] = {true, true, true, false, false, false, false, false};
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(host_.Look(t + files[i]) == sysroster::Host::kNone, gone[i]) << files[i];
}

TEST_F(Names, WordTempFolderNeedsAnAbsoluteBase) {
  char out[300];
  // This file would be lost if an empty or relative base let the emptying step work on the program
  // folder. It is looked at again after the folder has been emptied.
  host_.WriteFile(tmp_.path() + "/PROG/keep.txt", "x");
  EXPECT_EQ(getWordTempPath(out), 1);  // UnInstPath is empty
  EXPECT_STREQ(out, "");
  host_.WriteProfile(Ini(), "ADD_IN15", "UnInstPath", "LOCAL");
  EXPECT_EQ(getWordTempPath(out), 1);
  std::string base = tmp_.path() + "/SUITE";
  host_.MakeFolder(base);
  host_.WriteProfile(Ini(), "ADD_IN15", "UnInstPath", base.c_str());
  EXPECT_EQ(getWordTempPath(out), 0);  // made
  std::string wt = base + "\\WORDTEMP";
  EXPECT_EQ(std::string(out), wt);
  host_.WriteFile(wt + "\\a.doc", "x");
  host_.WriteFile(wt + "\\b.tmp", "x");
  EXPECT_EQ(getWordTempPath(out), 0);  // emptied
  EXPECT_TRUE(host_.FilesIn(wt).empty());
  EXPECT_EQ(host_.Look(tmp_.path() + "/PROG/keep.txt"), sysroster::Host::kFile);
  EXPECT_EQ(getQzrShtCutPath(out), 0);
  EXPECT_EQ(host_.Look(base + "\\SHTCUT"), sysroster::Host::kFolder);
  EXPECT_EQ(getQzrDocPath(out), 0);
  EXPECT_EQ(std::string(out), base + "\\DOCUMENT");
}

TEST(FmtFiles, FourCharactersBeforeTheExtension) {
  // The position is counted from the end of the name, as if the extension had three letters: the
  // last four characters are dropped and up to four before them are kept. NAME12345678.B loses
  // "78.B" and gives 3456, while A.B has nothing left.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\IMG\\ABCDEFGH.BIN", "C:\\IMG\\FMT$EFGH"},
      {"C:\\IMG\\XYZ.BIN", "C:\\IMG\\FMT$XYZ"},  // short: what there is
      {"C:\\IMG\\ABCDE.BIN", "C:\\IMG\\FMT$BCDE"},
      {"C:\\IMG\\A.B", "C:\\IMG\\FMT$"},
      {"NAME12345678.B", "FMT$3456"},
      {"", "FMT$"},
  };
  for (const auto& c : cases) {
    char out[300];
    getFmtFileFullPath(out, c.first);
    EXPECT_STREQ(out, c.second) << c.first;
  }
}

TEST_F(Names, FormatFileNamesFollowTheDialogSettings) {
  char out[300], tmp[300];
  makeTmpDir(tmp);
  // The binary file's path stored here supplies folder and name for the format files.
  // getTmpCsvFileName works on the path it is given instead.
  iniWriteSeqXfmInfo(0xB3, 0xB4, "", "C:\\IMG\\ABCDEFGH.BIN", 0);
  getFmtFileName(out);
  EXPECT_STREQ(out, "C:\\IMG\\FMT$EFGH.FMT");
  getKoumokuFileName(out);
  EXPECT_STREQ(out, "C:\\IMG\\FMT$EFGH.KOU");
  getTmpCsvFileName(out, "D:\\X\\12345678.DAT");
  EXPECT_STREQ(out, "D:\\X\\FMT$5678.CSV");
  // With the flag set, the stored path no longer counts: both names become FMTTMP in the temporary
  // folder.
  iniWriteQzvExecFlg(1);
  getFmtFileName(out);
  EXPECT_EQ(std::string(out), std::string(tmp) + "FMTTMP.FMT");
  getKoumokuFileName(out);
  EXPECT_EQ(std::string(out), std::string(tmp) + "FMTTMP.KOU");
}

TEST_F(Names, FormatFileVersionIsTheTextUpToItsNul) {
  char tmp[300];
  makeTmpDir(tmp);
  std::string t = tmp;
  std::string sig = "レコードフォーマット";
  // chkFmtFileVer gets bare names and looks in the temporary folder, hence the full path for
  // writing. A NUL or the end of the file ends the compared text, so "rest" does not matter but
  // the added X does.
  host_.WriteFile(t + "ok.fmt", sig + std::string(1, '\0') + "rest");
  host_.WriteFile(t + "bare.fmt", sig);
  host_.WriteFile(t + "more.fmt", sig + "X");
  host_.WriteFile(t + "empty.fmt", "");
  host_.WriteFile(t + "long.fmt", std::string(5000, 'A'));
  EXPECT_EQ(chkFmtFileVer("ok.fmt"), 1);
  EXPECT_EQ(chkFmtFileVer("bare.fmt"), 1);
  EXPECT_EQ(chkFmtFileVer("more.fmt"), 0);
  EXPECT_EQ(chkFmtFileVer("empty.fmt"), 0);
  EXPECT_EQ(chkFmtFileVer("long.fmt"), 0);  // no NUL in 2048 bytes: simply not equal
  EXPECT_EQ(chkFmtFileVer("none.fmt"), 0);
}

TEST(SmallChecks, ImageExtensionsAndHeadLetters) {
  // The whole extension is matched without regard to case, so "jp" finds nothing. A dot in a
  // folder name does not count as the start of an extension.
  const std::pair<const char*, int16_t> img[] = {
      {"a.jpeg", 11}, {"A.BMP", 1}, {"x.tif", 25}, {"x.TIFF", 24}, {"c:\\d.awd", 30},
      {"noext", 0},   {"a.txt", 0}, {"C:\\A.BMP\\NAME", 0}, {"a.jp", 0}};
  for (const auto& c : img) EXPECT_EQ(isImgFile(c.first), c.second) << c.first;
  struct K {
    uint16_t s, d, os, od;
  };
  // As a destination 0xB2 and 0xC0 become 0xB3; 0xBE becomes 'M' on either side. The last pair
  // comes back unchanged.
  for (K k : {K{0xB4, 0xB2, 0xB4, 0xB3}, K{0xB4, 0xC0, 0xB4, 0xB3}, K{0xB4, 0xBE, 0xB4, 'M'},
              K{0xBE, 0xB4, 'M', 0xB4}, K{0x41, 0x42, 0x41, 0x42}}) {
    uint16_t s = 0, d = 0;
    seqXfmKasiraAdjust(k.s, k.d, &s, &d);
    EXPECT_EQ(s, k.os);
    EXPECT_EQ(d, k.od);
  }
}

TEST_F(Names, ShortcutsReportAFailedLink) {
  iniWriteQzrPath("C:\\QZR", -1);
  EXPECT_EQ(makeShortCut(nullptr, "Suite", "Quill", "C:\\QZR\\QZR.EXE", "/x", "C:\\i.ico", 2), 0);
  ASSERT_EQ(host_.links.size(), 1u);
  EXPECT_EQ(host_.links[0].path, host_.desktopDir + "\\Suite\\Quill.lnk");
  EXPECT_EQ(host_.links[0].description, "Quill");
  EXPECT_EQ(host_.links[0].workDir, "C:\\QZR");
  EXPECT_EQ(host_.links[0].iconIndex, 2);
  EXPECT_EQ(host_.Look(host_.desktopDir + "\\Suite"), sysroster::Host::kFolder);
  std::string folder = tmp_.path();
  EXPECT_EQ(SHfolderMakeShortCut(folder.c_str(), "L", "T.EXE", nullptr), 0);
  host_.linksWork = false;
  EXPECT_EQ(makeShortCut(nullptr, "Suite", "Quill", "T.EXE", "", nullptr, 0), 1);
  EXPECT_EQ(SHfolderMakeShortCut(folder.c_str(), "L", "T.EXE", ""), 1);
  host_.printer = false;
  EXPECT_EQ(printerSetChk(), 1);
  host_.printer = true;
  EXPECT_EQ(printerSetChk(), 0);
}

// A mode with the two settings that steer it, and the expected digit. An empty digit still means a
// start, just with nothing between the two quoted paths.
struct LaunchCase {
  int16_t mode;
  int16_t pcType;
  int16_t sdchk;
  const char* digit;  // nullptr: nothing started
};

TEST_F(Names, ModelpickGetsTheDocumentedModeDigit) {
  // With type 5, modes 1 and 3 start the program if sdchk is 1, with digit 9, and are refused
  // otherwise. Mode 2 passes 8 for both types, while 4 and 5 pass a digit for type 5 but none for
  // 9999.
  const LaunchCase cases[] = {
      {0, 9999, 0, ""},  {0, 5, 0, ""},     {1, 9999, 0, ""},  {1, 5, 0, nullptr},
      {1, 5, 1, "9"},    {2, 9999, 0, "8"}, {2, 5, 0, "8"},    {3, 9999, 0, "8"},
      {3, 5, 1, "9"},    {3, 5, 0, nullptr}, {4, 9999, 0, ""}, {4, 5, 0, "2"},
      {5, 9999, 0, ""},  {5, 5, 0, "4"},    {7, 5, 1, "9"},
  };
  std::string program = tmp_.path() + "/PROG/Modelpick.EXE";
  for (const LaunchCase& c : cases) {
    // The host's list grows with each start, so it is emptied to let the size checks below count
    // one case.
    host_.started.clear();
    iniWritePcTypeAndFddType(c.pcType);
    iniWriteSdchkFlg(c.sdchk);
    int16_t r = isModelPickOk(c.mode);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.pcType);
    if (!c.digit) {
      EXPECT_EQ(r, 0);
      EXPECT_TRUE(host_.started.empty());
      continue;
    }
    EXPECT_EQ(r, 1);
    ASSERT_EQ(host_.started.size(), 1u);
    EXPECT_EQ(host_.started[0].app, program);
    EXPECT_EQ(host_.started[0].commandLine,
              "\"" + program + "\" " + c.digit + "\"" + host_.programFile + "\"");
  }
  // Detection ran first.
  EXPECT_EQ(sysroster::Shared()->fdrvInfDone, 1u);
}

TEST_F(Names, AFailedModelpickStartIsReported) {
  host_.startSucceeds = false;
  EXPECT_EQ(isModelPickOk(2), 0);
  EXPECT_EQ(host_.started.size(), 1u);
  // The host has recorded the attempt although it failed. This call hands its text over unchanged
  // as the command line and returns the failure as 2, not as 0.
  EXPECT_EQ(modelPickToAppCall("\"C:\\APP.EXE\""), 2u);
  EXPECT_EQ(host_.started.back().commandLine, "\"C:\\APP.EXE\"");
}

}  // namespace
}  // namespace sysroster_test
