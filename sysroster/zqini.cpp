// ZQLIB.INI accessors. Every call builds its file and section names afresh; writers flush
// the system's INI cache with a second call (section, key and value absent) unless marked
// otherwise.
#include "sysroster/zqini.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "sysroster/helpers/zqhelp.h"
#include "sysroster/host.h"

namespace sysroster {
namespace {

// Version 15 is kept in ZQLIB.INI. Passing -1 as a version selects it wherever the number goes
// through Ver().
constexpr int32_t kCurrent = 15;
// Raised only in makeQzvSectionOnFile and used as the upper bound in delQzvSectionOnFile. While it
// is 0, that deletion loop does nothing.
int g_maxHenkan = 0;  // highest per-file section number used by this process

int32_t Ver(int32_t v) { return v == -1 ? kCurrent : v; }

// Copies at most size - 1 bytes and then terminates, so longer text is cut. A null out is ignored,
// which lets callers pass optional buffers straight through. The size must be at least 1 because
// size - 1 is unsigned, and the default expects a buffer of 260 bytes.
void Out(char* out, const std::string& s, size_t size = 260) {
  if (!out) return;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

// The separator is added only when the folder lacks one. An empty folder still gets it, so the
// result then starts with a backslash.
std::string WinFile(const char* name) {
  std::string w = GetHost().WindowsDir();
  if (w.empty() || w.back() != '\\') w += '\\';
  return w + name;
}

std::string Current() { return WinFile("ZQLIB.INI"); }

// The 262 bytes leave room for the 260 that Out can fill, terminator included.
std::string OldFile(int32_t ver) {
  char b[262];
  makeIniFileNameOld(b, ver);
  return b;
}

std::string AddIn(int32_t ver) {
  char b[64];
  makeAddInSection(b, ver);
  return b;
}

// Readers marked "old file" read the older release's file for any version but 15.
std::string AddInFile(int32_t ver) { return Ver(ver) == kCurrent ? Current() : OldFile(ver); }

// The location depends on the stored QzrPath of the version, so each call first reads the add-in
// section through iniReadQzrPath.
std::string InstFile(int32_t ver) {
  char b[262];
  makeInstDirQzrIniFileName(b, ver);
  return b;
}

// Worked out from the INI contents on each call. A change to Osrc1moji, ExecFlg or HenkanNo in the
// 0000 section therefore moves later per-file reads and writes to another section.
std::string PerFile() {
  char b[128];
  makeQzvSectionOnFile(b);
  return b;
}

const char kQzv0[] = "QZVDlG_INFO_0000";

int32_t ReadInt(const std::string& file, const std::string& sec, const char* key, int32_t def) {
  return GetHost().ProfileInt(file, sec.c_str(), key, def);
}

std::string ReadText(const std::string& file, const std::string& sec, const char* key,
                     const char* def, uint32_t size) {
  return GetHost().ProfileString(file, sec.c_str(), key, def, size);
}

// Follows the Windows profile convention: a null value removes the key, and a null key removes the
// whole section. Callers use this for deletion, so null must not be replaced by an empty string
// here. With flush false the write is left to the system's cache until a later flush.
void Write(const std::string& file, const std::string& sec, const char* key, const char* value,
           bool flush = true) {
  Host& h = GetHost();
  h.WriteProfile(file, sec.c_str(), key, value);
  if (flush) h.WriteProfile(file, nullptr, nullptr, nullptr);
}

void WriteInt(const std::string& file, const std::string& sec, const char* key, int32_t v,
              bool flush = true) {
  // The longest value, -2147483648, takes 11 characters plus the terminator, so 16 bytes are
  // enough.
  char b[16];
  std::snprintf(b, sizeof b, "%d", v);
  Write(file, sec, key, b, flush);
}

// Keeps only the low byte. Zero becomes an empty string, which FirstByte turns back into 0.
std::string Char1(uint16_t c) {
  return c ? std::string(1, static_cast<char>(c)) : std::string();
}

// The cast to unsigned matters: codes such as 0xB4 would come out negative from a signed char and
// fail the comparisons made by callers.
uint16_t FirstByte(const std::string& s) {
  return s.empty() ? 0 : static_cast<uint8_t>(s[0]);
}

}  // namespace

void ResetQzvForTests() { g_maxHenkan = 0; }

}  // namespace sysroster

using namespace sysroster;

extern "C" {

void makeIniFileName(char* out) { Out(out, Current()); }

// Here -1 becomes 15 and gives QZR15.INI, not ZQLIB.INI; choosing the current file is left to
// callers such as AddInFile.
void makeIniFileNameOld(char* out, int32_t ver) {
  int32_t v = Ver(ver);
  char name[32];
  // The listed versions 75, 85, 90 and 104 are all above 13, so without their own cases they would
  // fall into the numbered form, for example QZR85.INI.
  switch (v) {
    case 12: std::strcpy(name, "QZR12.INI"); break;
    case 11: std::strcpy(name, "QZR11.INI"); break;
    case 10: std::strcpy(name, "QZR10.INI"); break;
    case 90: std::strcpy(name, "QZR9.INI"); break;
    case 85:
    case 75:
    case 104: std::strcpy(name, "QZR.INI"); break;
    default:
      // Version 14 gives QZR14.INI, while an unlisted lower number such as 9 gives plain QZR.INI.
      if (v >= 13)
        std::snprintf(name, sizeof name, "QZR%d.INI", v);
      else
        std::strcpy(name, "QZR.INI");
  }
  Out(out, WinFile(name));
}

// Uses the QzrPath stored for the version as the folder. Since iniReadQzrPath reads an older
// release's own file, version 12 takes its folder from QZR12.INI, but the file name appended is
// ZQLIB.INI for each version.
void makeInstDirQzrIniFileName(char* out, int32_t ver) {
  char path[262];
  iniReadQzrPath(path, ver);
  std::string p = path;
  if (p.empty() || p.back() != '\\') p += '\\';
  Out(out, p + "ZQLIB.INI");
}

// Version 5 has no suffix, 15 gives ADD_IN15, and 104 gives ADD_IN_Z4 because 100 is subtracted.
// Some functions below spell out ADD_IN15 directly, so the format has to stay in step with them.
void makeAddInSection(char* out, int32_t ver) {
  int32_t v = Ver(ver);
  if (v == 5)
    std::strcpy(out, "ADD_IN");
  else if (v < 100)
    std::sprintf(out, "%s%d", "ADD_IN", v);
  else
    std::sprintf(out, "%s_Z%d", "ADD_IN", v - 100);
}

// Unlike the add-in sections, an underscore precedes the plain number: 15 gives PC_TYPE_15 and 104
// gives PC_TYPE_Z4. The two builders cannot share one format without losing existing entries.
void makePcTypeSection(char* out, int32_t ver) {
  int32_t v = Ver(ver);
  if (v == 5)
    std::strcpy(out, "PC_TYPE");
  else if (v < 100)
    std::sprintf(out, "%s_%d", "PC_TYPE", v);
  else
    std::sprintf(out, "%s_Z%d", "PC_TYPE", v - 100);
}

// Must produce the same text as kQzv0, because the fixed-section accessors use that constant
// directly.
void makeQzvSection(char* out) { std::sprintf(out, "%s_%04d", "QZVDlG_INFO", 0); }

// Picks a numbered section only when the stored source code is 0xB4 and ExecFlg is 0; otherwise
// the shared 0000 section is used. With HenkanNo stored as 0012 the name is QZVDlG_INFO_0012 and
// g_maxHenkan rises to at least 12. The caller's buffer must hold 64 bytes.
void makeQzvSectionOnFile(char* out) {
  std::string file = Current();
  std::string src = ReadText(file, kQzv0, "Osrc1moji", "", 20);
  int32_t exec = ReadInt(file, kQzv0, "ExecFlg", 0);
  if (FirstByte(src) == 0xB4 && exec == 0) {
    // The number is kept as stored; a section name stays short whatever the file holds.
    std::string no = ReadText(file, kQzv0, "HenkanNo", "", 128).substr(0, 32);
    std::snprintf(out, 64, "%s_%s", "QZVDlG_INFO", no.c_str());
    int n = std::atoi(no.c_str());
    // The cap keeps the later deletion loop within four-digit numbers, even if the file holds
    // something like 50000.
    if (n > g_maxHenkan) g_maxHenkan = std::min(n, 9999);
    return;
  }
  makeQzvSection(out);
}

const char* getlpszOptionSection() { return "OPTION"; }

// The section argument is expanded inside both bodies, so an expression such as PerFile() runs on
// each call and not once at start-up. Values are narrowed to 16 bits on reading.
#define ZQ_INT(reader, writer, section, key, def)                                  \
  int16_t reader() {                                                               \
    return static_cast<int16_t>(ReadInt(Current(), section, key, def));            \
  }                                                                                \
  void writer(int16_t v) { WriteInt(Current(), section, key, v); }

// The last argument is what the reader returns when the key is absent, so switches with 1 there
// count as on until a 0 is written.
ZQ_INT(iniReadChgRpmSts, iniWriteChgRpmSts, "CHGRPM", "chgRpmSts", 1)
ZQ_INT(getNortonErrIni, setNortonErrIni, "QZR_ZQ_OPT", "nrtnErr", 1)
ZQ_INT(getComFileErrIni, setComFileErrIni, "QZR_ZQ_OPT", "comErr", 1)
ZQ_INT(getDiskTypeAskIni, setDiskTypeAskIni, "PC_TYPE", "diskask", 1)
ZQ_INT(iniReadPc98Type, iniWritePc98Type, "PC98", "type", 0)
ZQ_INT(iniReadLongFileNameFlg, iniWriteLongFileNameFlg, "OPTION", "longFileName", 1)
ZQ_INT(iniReadMainFrmType, iniWriteMainFrmType, "RESOURCE_TYPE", "type", 0)
ZQ_INT(iniReadNetFlg, iniWriteNetFlg, "ZQ_INFO", "netFlg", 1)
ZQ_INT(iniReadMacNetFlgSrc, iniWriteMacNetFlgSrc, "ZQ_INFO", "macNetSrc", 0)
ZQ_INT(iniReadMacNetFlgDst, iniWriteMacNetFlgDst, "ZQ_INFO", "macNetDst", 0)
ZQ_INT(iniReadSdchkFlg, iniWriteSdchkFlg, "SDCHK", "normal", 0)
ZQ_INT(iniReadBackPcType, iniWriteBackPcType, "PC_TYPE_BACKUP", "OmachineType", 9999)
ZQ_INT(iniReadChk3ModeInfo, iniWriteChk3ModeInfo, "PC_TYPE_BACKUP", "chk3ModeInfo", 1)
ZQ_INT(isIniReadLeadExec, iniWriteLeadExec, "Lead", "Exec", 1)
ZQ_INT(getMacDosFirstFlg, setMacDosFirstFlg, "MAC_DOS_CPY", "macDosFirst", 0)
ZQ_INT(getQzvDlgStsSysroster, iniWriteDlgStsSysroster, kQzv0, "DlgSts", 1)

#define ZQ_PCTYPE(reader, writer, key)                                                       \
  int16_t reader() {                                                                         \
    char s[64];                                                                              \
    makePcTypeSection(s, -1);                                                                \
    return static_cast<int16_t>(ReadInt(Current(), s, key, 0));                              \
  }                                                                                          \
  void writer(int16_t v) {                                                                   \
    char s[64];                                                                              \
    makePcTypeSection(s, -1);                                                                \
    WriteInt(Current(), s, key, v);                                                          \
  }

ZQ_PCTYPE(iniReadPcTypeAndFddType, iniWritePcTypeAndFddType, "OmachineType")
ZQ_PCTYPE(iniReadOtherKishuType, iniWriteOtherKishuType, "OotherType")
ZQ_PCTYPE(iniReadMakerType, iniWriteMakerType, "OmakerType")
ZQ_PCTYPE(iniReadKishuType, iniWriteKishuType, "OkisyuType")

#define ZQ_INT_NF(reader, writer, section, key, def)                               \
  int16_t reader() {                                                               \
    return static_cast<int16_t>(ReadInt(Current(), section, key, def));            \
  }                                                                                \
  void writer(int16_t v) { WriteInt(Current(), section, key, v, false); }

ZQ_INT_NF(iniReadQzvExecFlg, iniWriteQzvExecFlg, kQzv0, "ExecFlg", 0)
ZQ_INT_NF(iniReadEditChkFlg, iniWriteEditChkFlg, kQzv0, "EditCheck", 1)
ZQ_INT_NF(iniReadQzvKnjNo, iniWriteQzvKnjNo, PerFile(), "knjNo", 0)
ZQ_INT_NF(iniReadQzvAnkNo, iniWriteQzvAnkNo, PerFile(), "ankNo", 0)
ZQ_INT_NF(iniReadQzvKikoFlg, iniWriteQzvKikoFlg, PerFile(), "kiko", 0)
ZQ_INT_NF(iniReadRecLen, iniWriteRecLen, PerFile(), "RecLen", 0)
ZQ_INT_NF(iniReadBlockLen, iniWriteBlockLen, PerFile(), "BlockLen", 0)
ZQ_INT_NF(iniReadDateFmt, iniWriteDateFmt, PerFile(), "DataFmt", 0)
ZQ_INT_NF(iniReadNumOption, iniWriteNumOption, PerFile(), "NumInfo", 0)
ZQ_INT(iniReadOutKouInfo, iniWriteOutKouInfo, PerFile(), "OutKouInfo", 0)

#define ZQ_TEXT(reader, writer, section, key, size, flush)                         \
  void reader(char* out) { Out(out, ReadText(Current(), section, key, "", size), size); } \
  void writer(const char* v) { Write(Current(), section, key, v, flush); }

ZQ_TEXT(iniReadGrpName, iniWriteGrpName, "GRP", "grpName", 260, false)
ZQ_TEXT(iniReadBinFileName, iniWriteBinFileName, "BINFILE_85", "binfname", 256, true)
ZQ_TEXT(readQxsXfmStr, writeQxsXfmStr, kQzv0, "QxsXfmStr", 128, false)
ZQ_TEXT(iniReadQzvHenkanNo, iniWriteQzvHenkanNo, kQzv0, "HenkanNo", 128, false)
ZQ_TEXT(readFmtFileName, writeFmtFileName, PerFile(), "FmtName", 256, true)
ZQ_TEXT(readAccessTblName, writeAccessTblName, PerFile(), "AcssTblName", 256, true)
ZQ_TEXT(readAccessFileName, writeAccessFileName, PerFile(), "AcssFileName", 256, true)
ZQ_TEXT(readWarekiInfo, writeWarekiInfo, PerFile(), "WarekiInfo", 256, true)
ZQ_TEXT(readWarekiTbl, writeWarekiTbl, PerFile(), "WarekiTbl", 256, true)

// Read and reset: a value one program sets is taken by the first reader.
int32_t iniReadNoHeadBinRecSize() {
  // The value has to be fetched before the key is overwritten. Zero is also the default, so a
  // second call looks the same as a key that was never set.
  int32_t v = ReadInt(Current(), "BIN_DLL_INFO", "NoHeadBinRecSize", 0);
  WriteInt(Current(), "BIN_DLL_INFO", "NoHeadBinRecSize", 0, false);
  return v;
}
void iniWriteNoHeadBinRecSize(int32_t v) {
  WriteInt(Current(), "BIN_DLL_INFO", "NoHeadBinRecSize", v, false);
}
int32_t iniReadNoHeadBinBlockSize() {
  // Uses its own key, so taking the block size leaves the record size in place, and the other way
  // round.
  int32_t v = ReadInt(Current(), "BIN_DLL_INFO", "NoHeadBinBlockSize", 0);
  WriteInt(Current(), "BIN_DLL_INFO", "NoHeadBinBlockSize", 0, false);
  return v;
}
void iniWriteNoHeadBinBlockSize(int32_t v) {
  WriteInt(Current(), "BIN_DLL_INFO", "NoHeadBinBlockSize", v, false);
}

// [ADD_IN<ver>]: "old" readers read the older release's file.
#define ZQ_ADDIN(reader, writer, key, def, old)                                                \
  void reader(char* out, int32_t ver) {                                                        \
    Out(out, ReadText(old ? AddInFile(ver) : Current(), AddIn(ver), key, def, 260));           \
  }                                                                                            \
  void writer(const char* v, int32_t ver) { Write(Current(), AddIn(ver), key, v); }

// With true as the last argument, reading version 12 looks in QZR12.INI under ADD_IN12. The
// writers go to ZQLIB.INI for each version, so only the section name changes there. A null value
// passed to a writer removes the key, which iniWriteAddinInfo relies on.
ZQ_ADDIN(iniReadQzrPath, iniWriteQzrPath, "QzrPath", "", true)
ZQ_ADDIN(iniReadQzvPath, iniWriteQzvPath, "QzvPath", "", true)
ZQ_ADDIN(iniReadVrnfExe, iniWriteVrnfExe, "VrnfExe", kVrnfExeDefault, false)
ZQ_ADDIN(iniReadQzrExec, iniWriteQzrExec, "QzrExec", "QZREXEC.EXE", false)
ZQ_ADDIN(iniReadDocPath, iniWriteDocPath, "DocPath", "", true)
ZQ_ADDIN(iniReadConvFileName, iniWriteConvFileName, "ConvFileName", "", false)
ZQ_ADDIN(iniReadDocumentName, iniWriteDocumentName, "DocumentName", "", false)
ZQ_ADDIN(iniReadExecPath, iniWriteExecPath, "ExecPath", ".", false)
ZQ_ADDIN(iniReadUnChkUt, iniWriteUnChkUt, "UnChkUt", "", false)
ZQ_ADDIN(iniReadChkUtTempPath, iniWriteChkUtTempPath, "ChkUtTempPath", "", false)

void iniReadLacalQzrPath(char* out, int32_t ver) {
  // Chooses its file as the QzrPath reader does: ZQLIB.INI for -1 or 15, the older release's file
  // otherwise.
  Out(out, ReadText(AddInFile(ver), AddIn(ver), "UnInstPath", "", 260));
}

int16_t iniReadConvWpFlg(int32_t ver) {
  // Returns the character code, not the digit's value: the default text 6 comes back as 54 (0x36).
  return static_cast<int16_t>(FirstByte(ReadText(Current(), AddIn(ver), "ConvWpFlg", "6", 20)));
}
void iniWriteConvWpFlg(int16_t code, int32_t ver) {
  // Stores the low byte as one character, the counterpart of the reader: code 54 is written as 6,
  // and code 0 as an empty value.
  Write(Current(), AddIn(ver), "ConvWpFlg", Char1(static_cast<uint16_t>(code)).c_str());
}

int16_t iniReadConvSts(int32_t ver) {
  return static_cast<int16_t>(ReadInt(Current(), AddIn(ver), "ConvSts", 1));
}
void iniWriteConvSts(int16_t v, int32_t ver) { WriteInt(Current(), AddIn(ver), "ConvSts", v); }

// The section is fixed to version 15, so this status is not kept per version.
void iniWriteExecSts(int16_t v) { WriteInt(Current(), "ADD_IN15", "ExecSts", v); }

int32_t iniReadConvTime(int32_t ver) {
  // Goes through text and atoi, which keeps the sign: a stored -42 is returned as -42, and text
  // that is not a number gives 0.
  return std::atoi(ReadText(Current(), AddIn(ver), "ConvTime", "0", 30).c_str());
}
void iniWriteConvTime(int32_t v, int32_t ver) { WriteInt(Current(), AddIn(ver), "ConvTime", v); }

void iniReadChkUtKisyu(char* out, int32_t ver) {
  Out(out, ReadText(Current(), AddIn(ver), "ChkUtKisyu", "", 260));
}
void iniWriteChkUtKisyu(int32_t v, int32_t ver) {
  // Written as a number but handed back as text by iniReadChkUtKisyu, so 12 is read as the string
  // "12".
  WriteInt(Current(), AddIn(ver), "ChkUtKisyu", v);
}

int16_t iniReadExclVer() {
  return static_cast<int16_t>(ReadInt(Current(), "ADD_IN15", "ExclVer", 1));
}

void iniWriteOrgFileName(const char* v, int32_t ver) {
  Write(Current(), AddIn(ver), "OrgFileName", v);
}

// [INST_INFO]
int16_t readUnInstSts(int32_t ver) {
  std::string file = ver == kCurrent ? Current() : OldFile(ver);
  std::string v = ReadText(file, "INST_INFO", "UnInstSts", "", 30);
  // An absent or empty entry gives -1, which keeps it apart from a stored 0.
  return v.empty() ? -1 : static_cast<int16_t>(std::atoi(v.c_str()));
}
void writeUnInstSts(int16_t v, int32_t ver) {
  // The file choice must match readUnInstSts, or a status written for an older version would not
  // be found again.
  WriteInt(ver == kCurrent ? Current() : OldFile(ver), "INST_INFO", "UnInstSts", v);
}

void iniReadUnInstFile(char* out, int32_t ver) {
  // The entry lives in the installation folder's own ZQLIB.INI, so QzrPath for this version has to
  // be set before this call can find it.
  Out(out, ReadText(InstFile(ver), "INST_INFO", "UnInstFile", "", 260));
}
void iniWriteUnInstFile(const char* v, int32_t ver) {
  // The target is resolved through QzrPath at the time of the call; changing that path later makes
  // the readers look in a different file.
  Write(InstFile(ver), "INST_INFO", "UnInstFile", v);
}
void iniReadQzrTempPath(char* out, int32_t ver) {
  Out(out, ReadText(InstFile(ver), "INST_INFO", "QzrTempPath", "", 260));
}
void iniWriteQzrTempPath(const char* v, int32_t ver) {
  Write(InstFile(ver), "INST_INFO", "QzrTempPath", v);
}

// [QZVDlG_INFO_0000]
void iniReadSeqXfmInfo(uint16_t* src, uint16_t* dst, char* fileName, char* binName,
                       uint16_t* driveNo) {
  std::string f = Current();
  // The number outputs are optional and need their own null checks, whereas Out does that check
  // for the two text buffers.
  if (src) *src = FirstByte(ReadText(f, kQzv0, "Osrc1moji", "", 20));
  if (dst) *dst = FirstByte(ReadText(f, kQzv0, "Odst1moji", "", 20));
  Out(fileName, ReadText(f, kQzv0, "FileName", "", 260));
  Out(binName, ReadText(f, kQzv0, "BinName", "", 260));
  if (driveNo) *driveNo = static_cast<uint16_t>(ReadInt(f, kQzv0, "DriveNo", 0));
}

void iniWriteSeqXfmInfo(uint16_t src, uint16_t dst, const char* fileName, const char* binName,
                        uint16_t driveNo) {
  std::string f = Current();
  Write(f, kQzv0, "Osrc1moji", Char1(src).c_str(), false);
  Write(f, kQzv0, "Odst1moji", Char1(dst).c_str(), false);
  // Null is turned into an empty string because a null value would remove the key instead of
  // blanking it.
  Write(f, kQzv0, "FileName", fileName ? fileName : "", false);
  Write(f, kQzv0, "BinName", binName ? binName : "", false);
  // Only this last write flushes, covering the four before it. If the order changes, the flush
  // must stay on the final write.
  WriteInt(f, kQzv0, "DriveNo", driveNo);
}

void iniReadFileTypeSD(uint16_t* src, uint16_t* dst) {
  std::string f = Current();
  // These are the same two keys that iniReadSeqXfmInfo reads, so either writer's codes are seen by
  // both readers.
  if (src) *src = FirstByte(ReadText(f, kQzv0, "Osrc1moji", "", 20));
  if (dst) *dst = FirstByte(ReadText(f, kQzv0, "Odst1moji", "", 20));
}

void iniWriteFileTypeSD(uint16_t src, uint16_t dst) {
  std::string f = Current();
  // Changing the source code can also switch the section that PerFile() selects, since that choice
  // tests this key for 0xB4. FileName, BinName and DriveNo keep their earlier values.
  Write(f, kQzv0, "Osrc1moji", Char1(src).c_str(), false);
  Write(f, kQzv0, "Odst1moji", Char1(dst).c_str());
}

void iniReadFileType(int16_t* style, int16_t* subStyle) {
  // Cleared first because dlgStyleGetSysroster leaves its outputs untouched for a pair it does not
  // recognise; without this the caller would see old contents.
  if (style) *style = 0;
  if (subStyle) *subStyle = 0;
  uint16_t s = 0, d = 0;
  iniReadFileTypeSD(&s, &d);
  dlgStyleGetSysroster(s, d, style, subStyle);
}

void iniReadQzvBinFileName(char* out) { Out(out, ReadText(Current(), kQzv0, "BinName", "", 260)); }

// Per-file section
int32_t readRecordStart() {
  // A missing key reads as 0 through the default text, the same result as a stored 0.
  return std::atoi(ReadText(Current(), PerFile(), "RecSt", "0", 256).c_str());
}
void writeRecordStart(int32_t v) { WriteInt(Current(), PerFile(), "RecSt", v); }
int32_t readRecordEnd() {
  return std::atoi(ReadText(Current(), PerFile(), "RecEd", "0", 256).c_str());
}
void writeRecordEnd(int32_t v) { WriteInt(Current(), PerFile(), "RecEd", v); }

void iniReadQzvDateInfo(int16_t* a, int16_t* b, int16_t* c, int16_t* d, uint8_t* ch) {
  std::string v = ReadText(Current(), PerFile(), "DateInfo", "", 20);
  // Zeroed beforehand because sscanf stops at the first field that does not match. The text 7,8
  // gives 7, 8, 0, 0 and a zero character, and a missing entry gives all zeros.
  int n[4] = {0, 0, 0, 0};
  char k = 0;
  std::sscanf(v.c_str(), "%d,%d,%d,%d,%c", &n[0], &n[1], &n[2], &n[3], &k);
  if (a) *a = static_cast<int16_t>(n[0]);
  if (b) *b = static_cast<int16_t>(n[1]);
  if (c) *c = static_cast<int16_t>(n[2]);
  if (d) *d = static_cast<int16_t>(n[3]);
  if (ch) *ch = static_cast<uint8_t>(k);
}

void iniWriteQzvDateInfo(int16_t a, int16_t b, int16_t c, int16_t d, uint8_t ch) {
  char v[64];
  // Values 1, 2, 3, 4 and Y are stored as 1,2,3,4,Y, the layout the reader's sscanf expects. A
  // zero ch is written as a space, since a zero byte would end the string at that point.
  std::snprintf(v, sizeof v, "%d,%d,%d,%d,%c", a, b, c, d, ch ? static_cast<char>(ch) : ' ');
  Write(Current(), PerFile(), "DateInfo", v);
}

// Further operations
void iniWriteAddinInfo(const char* path, int32_t ver) {
  // Versions from 100 up keep just a QzvPath; the QzrPath, DocPath and program entries below are
  // not touched for them.
  if (Ver(ver) >= 100) {
    iniWriteQzvPath(path, ver);
    return;
  }
  // Runs before the null test on purpose of order: a null path removes QzrPath here, and the block
  // below then removes the three entries that go with it.
  iniWriteQzrPath(path, ver);
  std::string f = Current(), s = AddIn(ver);
  if (!path) {
    Write(f, s, "DocPath", nullptr);
    Write(f, s, "VrnfExe", nullptr);
    Write(f, s, "QzrExec", nullptr);
    return;
  }
  char doc[262];
  // DocPath is written only if the join reports 0; on failure the earlier entry stays as it was
  // and the remaining entries are still written.
  if (pathJoin(doc, path, "VRNDOC") == 0) iniWriteDocPath(doc, ver);
  // These two values equal the defaults of their readers, so a reader gets the same names whether
  // the entries exist or not.
  iniWriteVrnfExe(kVrnfExeDefault, ver);
  iniWriteQzrExec("QZREXEC.EXE", ver);
}

void delWpOptionCom(const char* section) {
  // The check is needed because Write takes a std::string, which cannot be built from a null
  // pointer.
  if (!section) return;
  // With the key null, the whole section goes, not just one entry.
  Write(Current(), section, nullptr, nullptr);
}

void delQzvSectionOnFile() {
  // Starts at 1, so the shared 0000 section survives. If the highest number seen was 3, sections
  // 0001 to 0003 are all removed, including numbers this process did not use itself. The counter
  // is not lowered, so a repeat call goes over the same range.
  for (int i = 1; i <= g_maxHenkan; ++i) {
    char s[64];
    std::snprintf(s, sizeof s, "%s_%04d", "QZVDlG_INFO", i);
    Write(Current(), s, nullptr, nullptr);
  }
}

// Maps a source and destination code pair to a style, and writes nothing when no rule matches, so
// callers must preset the outputs. Direction matters: 0xB4 to 0xB3 gives style 0, while 0xB3 to
// 0xB4 gives 1.
void dlgStyleGetSysroster(uint16_t src, uint16_t dst, int16_t* style, int16_t* subStyle) {
  static const uint16_t kToForeign[] = {0x37, 0x38, 0xB3, 0x4D, 0xBE, 0xD4,
                                        0xD5, 0xD6, 0x51, 0x57, 0x32, 0xD2};
  if (src == 0xB4 || src == 0xB5) {
    // A destination outside the table falls through to the later tests, which need other source
    // codes, so the outputs stay as they were.
    for (uint16_t d : kToForeign) {
      if (d == dst) {
        if (style) *style = 0;
        return;
      }
    }
  }
  if (src == 0xB3 && (dst == 0xB4 || dst == 0xB5)) {
    if (style) *style = 1;
    return;
  }
  if ((src == 0x4D || src == 0xBE) && (dst == 0xB4 || dst == 0xB5)) {
    if (style) *style = 2;
    // This is the only case that sets subStyle; for the others the caller's preset value remains.
    if (subStyle) *subStyle = 0;
  }
}

}  // extern "C"
