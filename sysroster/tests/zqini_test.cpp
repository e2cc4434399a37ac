/*
 * Checks how settings are read from and written to ZQLIB.INI and the files of older releases:
 * defaults, round trips, section names by version, flushing, and values that vanish once read.
 * Tests on the ZqIni fixture run against the file host's own profile routines and, on Windows,
 * also against the system's, over the same temporary folders. Tables of function pointers take the
 * plain accessors through one loop, and IniValue reads the raw key so that a reader and writer
 * wrong in the same way are still caught. The last tests call the dialog style lookup, the ini
 * parser and the file writer directly, without that parameter.
 */
#include <cstring>

#include "sysroster/inifile.h"
#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

// The file host's own profile routines, and on Windows also the system's (GetPrivateProfile*
// and WritePrivateProfileString of the library's Windows host) over the same folders.
class ProfileApiHost : public sysroster::FileHost {
 public:
  // Just the three profile calls are redirected; looking up folders and writing whole files stay
  // with FileHost. The file name has to be a full path, because the Windows routines look for a
  // bare name in the real Windows folder.
  std::string ProfileString(const std::string& file, const char* section, const char* key,
                            const char* def, uint32_t size) override {
    return sysroster::SystemHost().ProfileString(file, section, key, def, size);
  }
  int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                     int32_t def) override {
    return sysroster::SystemHost().ProfileInt(file, section, key, def);
  }
  bool WriteProfile(const std::string& file, const char* section, const char* key,
                    const char* value) override {
    // A call with a null section is the flush request. This override bypasses the counting in
    // FileHost, so without this line the flush test would see no change under the system routines.
    if (!section) ++flushes;
    return sysroster::SystemHost().WriteProfile(file, section, key, value);
  }
};

// Runs a test once per profile implementation. The bool parameter is true for the system's
// routines and false for the file host's own.
class ZqIni : public SysrosterTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The base setup comes first, because it lays out the folders in host_ that are copied below.
    SysrosterTest::SetUp();
    if (GetParam()) {
      // Assigns the FileHost part alone, so api_ works on the same folders while its overrides
      // stay in force. It replaces host_ as the active host afterwards; the base TearDown unsets
      // either one.
      static_cast<sysroster::FileHost&>(api_) = host_;
      sysroster::SetHost(&api_);
    }
  }
  // Tests go through this for flush counts and profile calls, since host_ is not the active host
  // when the parameter is true. Folder names and whole-file writes are the same through host_.
  sysroster::FileHost& H() { return GetParam() ? api_ : host_; }
  ProfileApiHost api_;
};

#ifdef _WIN32
// The system's profile routines exist on Windows alone, so other platforms instantiate just the
// false case. The name function makes a failing variant readable in the test's name.
INSTANTIATE_TEST_SUITE_P(Profile, ZqIni, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "SystemRoutines" : "FileHost");
                         });
#else
INSTANTIATE_TEST_SUITE_P(Profile, ZqIni, testing::Values(false),
                         [](const testing::TestParamInfo<bool>&) { return std::string("FileHost"); });
#endif

// A 16-bit setting: its reader and writer, the value expected while the key is missing, and the
// place in ZQLIB.INI where the writer must put it.
struct IntAccessor {
  const char* name;
  int16_t (*read)();
  void (*write)(int16_t);
  int16_t def;
  const char* section;
  const char* key;
};

// The rows run one after another on the same ini file, so no two may share both section and key,
// or the later one would not see its default. The section names are those of a fresh system:
// version 15, and dialog section 0000 because no conversion number is stored.
const IntAccessor kInts[] = {
    {"chgRpmSts", iniReadChgRpmSts, iniWriteChgRpmSts, 1, "CHGRPM", "chgRpmSts"},
    {"nrtnErr", getNortonErrIni, setNortonErrIni, 1, "QZR_ZQ_OPT", "nrtnErr"},
    {"comErr", getComFileErrIni, setComFileErrIni, 1, "QZR_ZQ_OPT", "comErr"},
    {"diskask", getDiskTypeAskIni, setDiskTypeAskIni, 1, "PC_TYPE", "diskask"},
    {"pc98", iniReadPc98Type, iniWritePc98Type, 0, "PC98", "type"},
    {"longFileName", iniReadLongFileNameFlg, iniWriteLongFileNameFlg, 1, "OPTION", "longFileName"},
    {"resource", iniReadMainFrmType, iniWriteMainFrmType, 0, "RESOURCE_TYPE", "type"},
    {"netFlg", iniReadNetFlg, iniWriteNetFlg, 1, "ZQ_INFO", "netFlg"},
    {"macNetSrc", iniReadMacNetFlgSrc, iniWriteMacNetFlgSrc, 0, "ZQ_INFO", "macNetSrc"},
    {"macNetDst", iniReadMacNetFlgDst, iniWriteMacNetFlgDst, 0, "ZQ_INFO", "macNetDst"},
    {"sdchk", iniReadSdchkFlg, iniWriteSdchkFlg, 0, "SDCHK", "normal"},
    {"backup", iniReadBackPcType, iniWriteBackPcType, 9999, "PC_TYPE_BACKUP", "OmachineType"},
    {"chk3Mode", iniReadChk3ModeInfo, iniWriteChk3ModeInfo, 1, "PC_TYPE_BACKUP", "chk3ModeInfo"},
    {"lead", isIniReadLeadExec, iniWriteLeadExec, 1, "Lead", "Exec"},
    {"macDos", getMacDosFirstFlg, setMacDosFirstFlg, 0, "MAC_DOS_CPY", "macDosFirst"},
    {"pcType", iniReadPcTypeAndFddType, iniWritePcTypeAndFddType, 0, "PC_TYPE_15", "OmachineType"},
    {"other", iniReadOtherKishuType, iniWriteOtherKishuType, 0, "PC_TYPE_15", "OotherType"},
    {"maker", iniReadMakerType, iniWriteMakerType, 0, "PC_TYPE_15", "OmakerType"},
    {"kisyu", iniReadKishuType, iniWriteKishuType, 0, "PC_TYPE_15", "OkisyuType"},
    {"dlgSts", getQzvDlgStsSysroster, iniWriteDlgStsSysroster, 1, "QZVDlG_INFO_0000", "DlgSts"},
    {"execFlg", iniReadQzvExecFlg, iniWriteQzvExecFlg, 0, "QZVDlG_INFO_0000", "ExecFlg"},
    {"editCheck", iniReadEditChkFlg, iniWriteEditChkFlg, 1, "QZVDlG_INFO_0000", "EditCheck"},
    {"knjNo", iniReadQzvKnjNo, iniWriteQzvKnjNo, 0, "QZVDlG_INFO_0000", "knjNo"},
    {"ankNo", iniReadQzvAnkNo, iniWriteQzvAnkNo, 0, "QZVDlG_INFO_0000", "ankNo"},
    {"kiko", iniReadQzvKikoFlg, iniWriteQzvKikoFlg, 0, "QZVDlG_INFO_0000", "kiko"},
    {"recLen", iniReadRecLen, iniWriteRecLen, 0, "QZVDlG_INFO_0000", "RecLen"},
    {"blockLen", iniReadBlockLen, iniWriteBlockLen, 0, "QZVDlG_INFO_0000", "BlockLen"},
    {"dataFmt", iniReadDateFmt, iniWriteDateFmt, 0, "QZVDlG_INFO_0000", "DataFmt"},
    {"numInfo", iniReadNumOption, iniWriteNumOption, 0, "QZVDlG_INFO_0000", "NumInfo"},
    {"outKou", iniReadOutKouInfo, iniWriteOutKouInfo, 0, "QZVDlG_INFO_0000", "OutKouInfo"},
};

TEST_P(ZqIni, NumbersDefaultAndRoundTrip) {
  for (const IntAccessor& a : kInts) {
    SCOPED_TRACE(a.name);
    // The default can be seen only before the first write, so this check has to stay ahead of the
    // writes.
    EXPECT_EQ(a.read(), a.def);
    a.write(7);
    EXPECT_EQ(a.read(), 7);
    // Reads the key itself, which pins the section, the key name and the plain decimal form.
    EXPECT_EQ(IniValue(a.section, a.key), "7");
    a.write(1234);
    EXPECT_EQ(a.read(), 1234);
  }
}

// A text setting whose reader fills a caller's buffer without being told its size.
struct TextAccessor {
  const char* name;
  void (*read)(char*);
  void (*write)(const char*);
  const char* section;
  const char* key;
};

const TextAccessor kTexts[] = {
    {"grp", iniReadGrpName, iniWriteGrpName, "GRP", "grpName"},
    {"bin", iniReadBinFileName, iniWriteBinFileName, "BINFILE_85", "binfname"},
    {"qxs", readQxsXfmStr, writeQxsXfmStr, "QZVDlG_INFO_0000", "QxsXfmStr"},
    {"henkan", iniReadQzvHenkanNo, iniWriteQzvHenkanNo, "QZVDlG_INFO_0000", "HenkanNo"},
    {"fmt", readFmtFileName, writeFmtFileName, "QZVDlG_INFO_0000", "FmtName"},
    {"acssTbl", readAccessTblName, writeAccessTblName, "QZVDlG_INFO_0000", "AcssTblName"},
    {"acssFile", readAccessFileName, writeAccessFileName, "QZVDlG_INFO_0000", "AcssFileName"},
    {"warekiInfo", readWarekiInfo, writeWarekiInfo, "QZVDlG_INFO_0000", "WarekiInfo"},
    {"warekiTbl", readWarekiTbl, writeWarekiTbl, "QZVDlG_INFO_0000", "WarekiTbl"},
};

TEST_P(ZqIni, TextsDefaultAndRoundTrip) {
  for (const TextAccessor& a : kTexts) {
    SCOPED_TRACE(a.name);
    // The buffer starts non-empty, so a reader that left it untouched on a missing key would fail
    // the next check.
    char b[300] = "x";
    a.read(b);
    EXPECT_STREQ(b, "");
    // The characters take more than one byte, and in Shift-JIS the second byte of the last one has
    // the code of a backslash. The text must come back byte for byte.
    a.write("C:\\文書\\表.DAT");
    a.read(b);
    EXPECT_STREQ(b, "C:\\文書\\表.DAT");
    EXPECT_EQ(IniValue(a.section, a.key), "C:\\文書\\表.DAT");
  }
}

// A text setting kept per release: the extra argument is the version, which selects the section.
struct AddInText {
  const char* name;
  void (*read)(char*, int32_t);
  void (*write)(const char*, int32_t);
  const char* key;
  const char* def;
};

const AddInText kAddIn[] = {
    {"qzrPath", iniReadQzrPath, iniWriteQzrPath, "QzrPath", ""},
    {"qzvPath", iniReadQzvPath, iniWriteQzvPath, "QzvPath", ""},
    {"vrnf", iniReadVrnfExe, iniWriteVrnfExe, "VrnfExe", sysroster::kVrnfExeDefault},
    {"qzrExec", iniReadQzrExec, iniWriteQzrExec, "QzrExec", "QZREXEC.EXE"},
    {"docPath", iniReadDocPath, iniWriteDocPath, "DocPath", ""},
    {"convFile", iniReadConvFileName, iniWriteConvFileName, "ConvFileName", ""},
    {"document", iniReadDocumentName, iniWriteDocumentName, "DocumentName", ""},
    {"execPath", iniReadExecPath, iniWriteExecPath, "ExecPath", "."},
    {"unChkUt", iniReadUnChkUt, iniWriteUnChkUt, "UnChkUt", ""},
    {"chkUtTemp", iniReadChkUtTempPath, iniWriteChkUtTempPath, "ChkUtTempPath", ""},
};

TEST_P(ZqIni, AddInTextsUseTheVersionSection) {
  for (const AddInText& a : kAddIn) {
    SCOPED_TRACE(a.name);
    char b[300];
    a.read(b, -1);
    EXPECT_STREQ(b, a.def);
    // Written under -1 and read under 15, which shows that both lead to ADD_IN15.
    a.write("D:\\SUITE", -1);
    a.read(b, 15);
    EXPECT_STREQ(b, "D:\\SUITE");
    EXPECT_EQ(IniValue("ADD_IN15", a.key), "D:\\SUITE");
  }
}

TEST_P(ZqIni, FreshSystemDefaults) {
  EXPECT_EQ(iniReadPcTypeAndFddType(), 0);
  EXPECT_EQ(iniReadBackPcType(), 9999);
  EXPECT_EQ(readUnInstSts(15), -1);
  // This setting is a character, so the default is the code of '6' and not the number 6.
  EXPECT_EQ(iniReadConvWpFlg(-1), '6');
  EXPECT_EQ(iniReadConvSts(-1), 1);
  EXPECT_EQ(iniReadConvTime(-1), 0);
  EXPECT_EQ(iniReadExclVer(), 1);
  EXPECT_EQ(readRecordStart(), 0);
  EXPECT_EQ(iniReadNoHeadBinRecSize(), 0);
  char b[300];
  iniReadLacalQzrPath(b, -1);
  EXPECT_STREQ(b, "");
  EXPECT_STREQ(getlpszOptionSection(), "OPTION");
  // Nothing was written by reading but the read-and-reset key.
  EXPECT_EQ(IniValue("PC_TYPE_15", "OmachineType"), "<none>");
}

TEST_P(ZqIni, SectionsByVersion) {
  struct Case {
    int32_t ver;
    const char *addIn, *pcType, *old;
  };
  // Section suffixes: 5 has none, -1 counts as 15, and numbers above 100 lose the hundred and gain
  // a Z, so 104 gives _Z4 and 112 gives _Z12. The others append the number as it is, without an
  // underscore after ADD_IN but with one after PC_TYPE.
  const Case cases[] = {{5, "ADD_IN", "PC_TYPE", "QZR.INI"},
                        {15, "ADD_IN15", "PC_TYPE_15", "QZR15.INI"},
                        {-1, "ADD_IN15", "PC_TYPE_15", "QZR15.INI"},
                        {104, "ADD_IN_Z4", "PC_TYPE_Z4", "QZR.INI"},
                        {112, "ADD_IN_Z12", "PC_TYPE_Z12", "QZR112.INI"},
                        {12, "ADD_IN12", "PC_TYPE_12", "QZR12.INI"},
                        {11, "ADD_IN11", "PC_TYPE_11", "QZR11.INI"},
                        {10, "ADD_IN10", "PC_TYPE_10", "QZR10.INI"},
                        {90, "ADD_IN90", "PC_TYPE_90", "QZR9.INI"},
                        {85, "ADD_IN85", "PC_TYPE_85", "QZR.INI"},
                        {75, "ADD_IN75", "PC_TYPE_75", "QZR.INI"},
                        {13, "ADD_IN13", "PC_TYPE_13", "QZR13.INI"},
                        {9, "ADD_IN9", "PC_TYPE_9", "QZR.INI"}};
  for (const Case& c : cases) {
    char a[64], p[64], o[300];
    makeAddInSection(a, c.ver);
    makePcTypeSection(p, c.ver);
    // The old file's name follows its own rule: 10 to 13, 15 and 112 appear in it, 90 shortens to
    // 9, and 5, 9, 75, 85 and 104 share QZR.INI.
    makeIniFileNameOld(o, c.ver);
    EXPECT_STREQ(a, c.addIn) << c.ver;
    EXPECT_STREQ(p, c.pcType) << c.ver;
    EXPECT_EQ(std::string(o), host_.windowsDir + "\\" + c.old) << c.ver;
  }
  char f[300];
  makeIniFileName(f);
  EXPECT_EQ(std::string(f), host_.windowsDir + "\\ZQLIB.INI");
  // With no conversion number stored, the section falls back to number 0000.
  makeQzvSection(f);
  EXPECT_STREQ(f, "QZVDlG_INFO_0000");
}

TEST_P(ZqIni, OlderReleasesAreReadFromTheirOwnFiles) {
  host_.WriteFile(host_.windowsDir + "/QZR12.INI",
                  "[ADD_IN12]\nQzrPath=C:\\OLD12\nUnInstPath=C:\\LOCAL12\nDocPath=C:\\D12\n"
                  "[INST_INFO]\nUnInstSts=3\n");
  host_.WriteFile(host_.windowsDir + "/QZR.INI", "[ADD_IN85]\nQzrPath=C:\\OLD85\n");
  host_.WriteFile(host_.windowsDir + "/QZR15.INI", "[INST_INFO]\nUnInstSts=7\n");
  // The ADD_IN12 entry here is a decoy: version 12 has to be read from QZR12.INI, so C:\WRONG must
  // not turn up.
  host_.WriteFile(Ini(), "[ADD_IN15]\nQzrPath=C:\\NOW\n[ADD_IN12]\nQzrPath=C:\\WRONG\n"
                         "[INST_INFO]\nUnInstSts=2\n");
  char b[300];
  iniReadQzrPath(b, 12);
  EXPECT_STREQ(b, "C:\\OLD12");
  iniReadQzrPath(b, 85);
  EXPECT_STREQ(b, "C:\\OLD85");
  iniReadQzrPath(b, -1);
  EXPECT_STREQ(b, "C:\\NOW");
  // This reader takes the UnInstPath key, not QzrPath, so the answer is LOCAL12 and not OLD12.
  iniReadLacalQzrPath(b, 12);
  EXPECT_STREQ(b, "C:\\LOCAL12");
  iniReadDocPath(b, 12);
  EXPECT_STREQ(b, "C:\\D12");
  // For this status -1 and 15 are different: 15 reads the current ZQLIB.INI and gets 2, while -1
  // reads QZR15.INI and gets 7.
  EXPECT_EQ(readUnInstSts(15), 2);
  EXPECT_EQ(readUnInstSts(-1), 7);
  EXPECT_EQ(readUnInstSts(12), 3);
  writeUnInstSts(5, 12);
  EXPECT_EQ(readUnInstSts(12), 5);
  // Writers always go to the current file.
  iniWriteQzrPath("C:\\NEW12", 12);
  EXPECT_EQ(IniValue("ADD_IN12", "QzrPath"), "C:\\NEW12");
}

TEST_P(ZqIni, InstallFolderCopy) {
  host_.MakeFolder(tmp_.path() + "/SUITE");
  std::string suite = tmp_.path() + "\\SUITE";
  // Has to come first: the uninstall file name below goes to the ZQLIB.INI in the install folder,
  // and that folder is found through this setting.
  iniWriteQzrPath(suite.c_str(), -1);
  iniWriteUnInstFile("UNINST.LOG", -1);
  iniWriteQzrTempPath("C:\\T", -1);
  char b[300];
  iniReadUnInstFile(b, -1);
  EXPECT_STREQ(b, "UNINST.LOG");
  iniReadQzrTempPath(b, -1);
  EXPECT_STREQ(b, "C:\\T");
  // Read through the active host, since the entry sits in the install folder's file, out of reach
  // of IniValue. The check after it confirms that the copy in the Windows folder has no such key.
  EXPECT_EQ(H().ProfileString(suite + "\\ZQLIB.INI", "INST_INFO", "UnInstFile", "", 300),
            "UNINST.LOG");
  EXPECT_EQ(IniValue("INST_INFO", "UnInstFile"), "<none>");
}

TEST_P(ZqIni, ReadAndResetValuesAreTakenOnce) {
  iniWriteNoHeadBinRecSize(128);
  iniWriteNoHeadBinBlockSize(4096);
  // The first read hands out 128 and resets the key, so a caller has to keep the value: a second
  // read gives 0. The block size is a separate key and survives the reads of the record size.
  EXPECT_EQ(iniReadNoHeadBinRecSize(), 128);
  EXPECT_EQ(iniReadNoHeadBinRecSize(), 0);
  EXPECT_EQ(iniReadNoHeadBinBlockSize(), 4096);
  EXPECT_EQ(iniReadNoHeadBinBlockSize(), 0);
}

TEST_P(ZqIni, WritersFlushUnlessMarked) {
  // Counts from here, so flushes during setup do not matter. The first three writers add none, and
  // the two at the end add one each.
  int before = H().flushes;
  iniWriteGrpName("G");
  iniWriteQzvExecFlg(0);
  iniWriteNoHeadBinRecSize(1);
  EXPECT_EQ(H().flushes, before);
  iniWriteChgRpmSts(0);
  iniWriteQzrPath("X", -1);
  EXPECT_EQ(H().flushes, before + 2);
}

TEST_P(ZqIni, CharacterAndCompoundValues) {
  iniWriteConvWpFlg('A', -1);
  EXPECT_EQ(iniReadConvWpFlg(-1), 'A');
  // The value lies outside the 16-bit range, so it would come back changed if any step narrowed
  // it.
  iniWriteConvTime(-123456, -1);
  EXPECT_EQ(iniReadConvTime(-1), -123456);
  // Written as a number but read back as text.
  iniWriteChkUtKisyu(61, -1);
  char b[300];
  iniReadChkUtKisyu(b, -1);
  EXPECT_STREQ(b, "61");
  iniWriteSeqXfmInfo(0xB4, 'M', "A.DOC", "C:\\IMG\\X.BIN", 3);
  uint16_t s = 0, d = 0, drive = 0;
  char f[300], bin[300];
  iniReadSeqXfmInfo(&s, &d, f, bin, &drive);
  EXPECT_EQ(s, 0xB4);
  EXPECT_EQ(d, 'M');
  EXPECT_STREQ(f, "A.DOC");
  EXPECT_STREQ(bin, "C:\\IMG\\X.BIN");
  EXPECT_EQ(drive, 3);
  // The binary file name stored by iniWriteSeqXfmInfo is the same setting this reader returns, so
  // changing one changes the other.
  iniReadQzvBinFileName(b);
  EXPECT_STREQ(b, "C:\\IMG\\X.BIN");
  iniWriteQzvDateInfo(1, -2, 3, 4, 'Y');
  int16_t v[4];
  uint8_t ch = 0;
  iniReadQzvDateInfo(&v[0], &v[1], &v[2], &v[3], &ch);
  EXPECT_EQ(v[1], -2);
  EXPECT_EQ(v[3], 4);
  EXPECT_EQ(ch, 'Y');
  writeRecordStart(-5);
  // Close to the 32-bit limit of 2147483647, and with the negative start it shows that record
  // numbers are signed 32-bit values.
  writeRecordEnd(2000000000);
  EXPECT_EQ(readRecordStart(), -5);
  EXPECT_EQ(readRecordEnd(), 2000000000);
  // The default of netFlg is 1 but applies to a missing key; text without leading digits reads as
  // 0. In "12abc" the digits up to the first letter count, giving 12.
  H().WriteProfile(Ini(), "ZQ_INFO", "netFlg", "yes");
  H().WriteProfile(Ini(), "PC98", "type", "12abc");
  EXPECT_EQ(iniReadNetFlg(), 0);  // not a number
  EXPECT_EQ(iniReadPc98Type(), 12);
}

TEST_P(ZqIni, PerFileSectionsFollowTheConversionNumber) {
  // The source and target types and a cleared execution flag are needed before the conversion
  // number takes effect. With "0003" stored, knjNo and FmtName then go to QZVDlG_INFO_0003, while
  // HenkanNo itself stays in section 0000.
  iniWriteFileTypeSD(0xB4, 0xB3);
  iniWriteQzvExecFlg(0);
  iniWriteQzvHenkanNo("0003");
  iniWriteQzvKnjNo(9);
  writeFmtFileName("F.FMT");
  EXPECT_EQ(IniValue("QZVDlG_INFO_0003", "knjNo"), "9");
  EXPECT_EQ(IniValue("QZVDlG_INFO_0003", "FmtName"), "F.FMT");
  for (int i = 1; i <= 3; ++i) {
    char sec[32];
    std::snprintf(sec, sizeof sec, "QZVDlG_INFO_%04d", i);
    H().WriteProfile(Ini(), sec, "k", "v");
  }
  H().WriteProfile(Ini(), "QZVDlG_INFO_0004", "k", "v");
  // The stored number 0003 is the upper bound: sections 0001 and 0003 are gone afterwards, while
  // 0004 and the dialog's own 0000 remain.
  delQzvSectionOnFile();
  EXPECT_EQ(IniValue("QZVDlG_INFO_0001", "k"), "<none>");
  EXPECT_EQ(IniValue("QZVDlG_INFO_0003", "knjNo"), "<none>");
  EXPECT_EQ(IniValue("QZVDlG_INFO_0004", "k"), "v");
  EXPECT_EQ(IniValue("QZVDlG_INFO_0000", "HenkanNo"), "0003");
  // Another source, or a running conversion, uses the dialog's own section.
  iniWriteQzvExecFlg(1);
  iniWriteQzvKnjNo(4);
  EXPECT_EQ(IniValue("QZVDlG_INFO_0000", "knjNo"), "4");
}

TEST_P(ZqIni, AddinInfoAndOptionSections) {
  // One call fills several keys: DocPath is the given folder with VRNDOC appended, and the two
  // program names get their defaults.
  iniWriteAddinInfo("C:\\QZR", -1);
  EXPECT_EQ(IniValue("ADD_IN15", "QzrPath"), "C:\\QZR");
  EXPECT_EQ(IniValue("ADD_IN15", "DocPath"), "C:\\QZR\\VRNDOC");
  EXPECT_EQ(IniValue("ADD_IN15", "VrnfExe"), sysroster::kVrnfExeDefault);
  EXPECT_EQ(IniValue("ADD_IN15", "QzrExec"), "QZREXEC.EXE");
  // A null folder removes the keys instead of storing empty texts, so readers are back at their
  // defaults.
  iniWriteAddinInfo(nullptr, -1);
  EXPECT_EQ(IniValue("ADD_IN15", "DocPath"), "<none>");
  EXPECT_EQ(IniValue("ADD_IN15", "QzrExec"), "<none>");
  // For version 104 the folder is stored as QzvPath, and QzrPath stays absent.
  iniWriteAddinInfo("C:\\QZV", 104);
  EXPECT_EQ(IniValue("ADD_IN_Z4", "QzvPath"), "C:\\QZV");
  EXPECT_EQ(IniValue("ADD_IN_Z4", "QzrPath"), "<none>");
  H().WriteProfile(Ini(), "OPT1", "a", "1");
  delWpOptionCom("OPT1");
  EXPECT_EQ(IniValue("OPT1", "a"), "<none>");
}

TEST(DlgStyle, PairsGiveStyles) {
  struct Case {
    uint16_t src, dst;
    int16_t style, sub;
  };
  // Sources 0xB4 and 0xB5 give style 0 with the targets listed, 0xB3 towards either of them gives
  // 1, and 'M' or 0xBE towards them gives 2 with sub style 0. Pairs that match nothing end at -1
  // for both.
  const Case cases[] = {{0xB4, 0x37, 0, -1}, {0xB5, 0xD2, 0, -1}, {0xB4, 'M', 0, -1},
                        {0xB3, 0xB4, 1, -1}, {0xB3, 0xB5, 1, -1}, {'M', 0xB4, 2, 0},
                        {0xBE, 0xB5, 2, 0},  {0xB4, 0xB4, -1, -1}, {0x41, 0x42, -1, -1}};
  for (const Case& c : cases) {
    int16_t style = -1, sub = -1;
    dlgStyleGetSysroster(c.src, c.dst, &style, &sub);
    EXPECT_EQ(style, c.style) << c.src << "," << c.dst;
    EXPECT_EQ(sub, c.sub) << c.src << "," << c.dst;
  }
}

TEST(IniDoc, ReadsTheWayTheProfileRoutinesDo) {
  // A key ahead of the first section cannot be reached, blanks around a section name and quotes
  // around a value are dropped, and a line starting with a semicolon holds no key. Of two equal
  // keys the first one counts. The last line needs no line end.
  sysroster::IniDoc d = sysroster::IniDoc::Parse(
      "top=1\r\n[ Sec ]\r\n; note=1\r\nKey = \"quoted value\" \r\nkey=second\r\n=x\r\n[other]\nk=v");
  std::string v;
  EXPECT_FALSE(d.Get("", "top", &v));
  EXPECT_TRUE(d.Get("SEC", "KEY", &v));
  EXPECT_EQ(v, "quoted value");
  EXPECT_FALSE(d.Get("sec", "note", &v));
  EXPECT_TRUE(d.Get("other", "k", &v));
  d.Set("sec", "new", "n");
  // Removes just the first of the two equal keys, which uncovers the second.
  d.DeleteKey("sec", "key");
  EXPECT_TRUE(d.Get("sec", "key", &v));  // the second one now
  EXPECT_EQ(v, "second");
  d.DeleteSection("OTHER");
  // Parsing the written text again shows that the changes reach the output and not just the object
  // in memory.
  sysroster::IniDoc again = sysroster::IniDoc::Parse(d.Text());
  EXPECT_TRUE(again.Get("sec", "new", &v));
  EXPECT_FALSE(again.HasSection("other"));
  // A sign and digits are read up to the first other character; with no digits at the start the
  // result is 0.
  EXPECT_EQ(sysroster::ProfileNumber("-12x"), -12);
  EXPECT_EQ(sysroster::ProfileNumber("x12"), 0);
  EXPECT_EQ(sysroster::ProfileNumber(""), 0);
}

// A file that cannot take the place it is written to is a failure, and no ".new" is left.
TEST_F(SysrosterTest, FileWriteOntoAFolderFails) {
  const std::string target = tmp_.path() + "/WINDOWS/TAKEN";
  ASSERT_TRUE(host_.MakeFolder(target));
  EXPECT_FALSE(host_.WriteFile(target, "data"));
  // A missing parent folder is not created but makes the write fail. The write after it goes to an
  // existing folder and succeeds, so the failures come from the targets.
  EXPECT_FALSE(host_.WriteFile(tmp_.path() + "/MISSING/FILE.INI", "data"));
  EXPECT_TRUE(host_.WriteFile(tmp_.path() + "/WINDOWS/FILE.INI", "data"));
  EXPECT_EQ(host_.Look(target + ".new"), sysroster::Host::kNone);
}

}  // namespace
}  // namespace sysroster_test
