// The family's paths: the program folder and the files beside it, the per-process temporary
// folder and its numbered work files, the suite's folders and shortcuts.
#include "sysroster/names.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "sysroster/drives.h"
#include "sysroster/helpers/zqhelp.h"
#include "sysroster/host.h"
#include "sysroster/zqini.h"

namespace sysroster {
namespace {

// Builds paths as std::string and copies the results into the caller's buffers through Out. Host
// tells where the program, system and temporary folders are, the iniRead calls give the configured
// ones, and Folder and WithYen cut or complete these before a name is added. g_tmp keeps the
// process's temporary folder: the first makeTmpDir call creates it, and the work-file functions
// build on it, so a sub-folder number has to be set before that call. The link and launch
// functions put such paths together and hand them to Host.
std::string g_tmp;      // built on the first request of the process
uint16_t g_tmpSub = 0;  // sub-folder number, taken only before that

// Copies at most size - 1 bytes and always ends them with a NUL; with the default that is 259
// bytes, which fits the 262-byte buffers used here. A null out is ignored.
void Out(char* out, const std::string& s, size_t size = 260) {
  if (!out) return;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

// getFileNamePtr points into the copy, so its distance from the start is the folder's length. What
// remains is the text before the file name, which is why callers append a name directly.
std::string Folder(const std::string& file) {
  std::string f = file;
  char* p = &f[0];
  f.resize(static_cast<size_t>(getFileNamePtr(p) - p));
  return f;
}

// Adds the separator only where one is missing. An empty path stays empty, so a name added to it
// becomes relative instead of pointing at the root.
std::string WithYen(std::string p) {
  if (!p.empty() && p.back() != '\\' && p.back() != '/') p += '\\';
  return p;
}

std::string ExeFolder() { return Folder(GetHost().ProgramFile()); }

std::string UnInstPath() {
  char b[262];
  iniReadLacalQzrPath(b, -1);
  return b;
}

// Accepts a drive letter with a separator, a leading double backslash or a leading slash. "C:WORK"
// and "\WORK" fail, as both depend on the current drive or folder.
bool IsAbsolute(const std::string& p) {
  return (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) ||
         (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') || (!p.empty() && p[0] == '/');
}

// UnInstPath + name, made when missing; 0, or makeDirAll's result.
int16_t SuiteFolder(const char* name, char* out) {
  std::string p = WithYen(UnInstPath()) + name;
  // The path is handed out before the folder is made, so the caller has it even when makeDirAll
  // fails.
  Out(out, p);
  if (GetHost().Look(p) == Host::kFolder) return 0;
  return makeDirAll(p.c_str());
}

// Positions past the end count as "no digit", so a short string gives false instead of being read
// beyond its end.
bool Digits(const std::string& s, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i)
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Changes ASCII letters only; other bytes pass through whatever the locale is.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

void ResetTmpDirForTests() {
  g_tmp.clear();
  g_tmpSub = 0;
}

}  // namespace sysroster

using namespace sysroster;

extern "C" {

void exePathMake(char* out) { Out(out, ExeFolder()); }
void dllPathMake(char* out) { Out(out, Folder(GetHost().LibraryFile())); }
void qzrMnuFileNameMake(char* out) { Out(out, ExeFolder() + "QZR.MNU"); }
void qzrVerFileNameMake(char* out) { Out(out, ExeFolder() + "QZRVER.MNU"); }
void diskMnuFileNameMake(char* out) { Out(out, ExeFolder() + "DISK.MNU"); }
void qzvMnuFileNameMake(char* out) { Out(out, ExeFolder() + "QZV.MNU"); }
void htmlMnuFileNameMake(char* out) { Out(out, ExeFolder() + "DMU_MANU.CHM"); }
void makeIniFileName2(char* out) { Out(out, WithYen(GetHost().WindowsDir()) + "WIN.INI"); }

// The document path goes through Folder first, so SEQFMT is put in place of whatever
// getFileNamePtr takes as its last name.
void getSeqFmtDir(char* out) {
  char doc[262];
  iniReadDocPath(doc, -1);
  Out(out, Folder(doc) + "SEQFMT");
}

void getQzrIconPath(char* out) {
  char qzr[262];
  iniReadQzrPath(qzr, -1);
  Out(out, WithYen(qzr) + kQzrResourceLibrary);
}

void getWinIconPath(char* out) { Out(out, WithYen(GetHost().SystemDir()) + "SHELL32.DLL"); }

void iniReadSCPath(char* out, int32_t ver) {
  char qzr[262];
  iniReadQzrPath(qzr, ver);
  Out(out, WithYen(qzr) + "SHORTCUT");
}

int16_t getQzrShtCutPath(char* out) { return SuiteFolder("SHTCUT", out); }
int16_t getQzrDocPath(char* out) { return SuiteFolder("DOCUMENT", out); }

// Empties the suite's Word work folder. Only an absolute UnInstPath is used: an empty one
// would name a WORDTEMP folder in whatever the current folder is.
int16_t getWordTempPath(char* out) {
  std::string base = UnInstPath();
  if (!IsAbsolute(base)) {
    Out(out, "");
    return 1;
  }
  std::string p = WithYen(base) + "WORDTEMP";
  Out(out, p);
  Host& h = GetHost();
  // An existing folder is kept and only the files FilesIn lists are deleted. The result is then 0
  // whatever the deletions gave; otherwise it is makeDirAll's.
  if (h.Look(p) == Host::kFolder) {
    for (const std::string& f : h.FilesIn(p)) h.DeleteFile(p + "\\" + f);
    return 0;
  }
  return makeDirAll(p.c_str());
}

void getDeskTopDir(char* out) { Out(out, WithYen(GetHost().DesktopDir())); }

// One folder per process under the temporary folder, so work files of two programs never
// meet.
void makeTmpDir(char* out) {
  // Only the first call builds and creates the folder; later calls return the stored path without
  // looking at the disk. Process 0x1A2C with sub number 3 gives "QZR$$TMP\P00001A2C\3\" under the
  // temporary folder.
  if (g_tmp.empty()) {
    Host& h = GetHost();
    char pid[16];
    std::snprintf(pid, sizeof pid, "P%08X", h.ProcessId());
    std::string p = WithYen(h.TempDir()) + "QZR$$TMP\\" + pid + "\\";
    if (g_tmpSub) p += std::to_string(g_tmpSub) + "\\";
    makeDirAll(p.c_str());
    g_tmp = p;
  }
  Out(out, g_tmp);
}

// base 12000, add 34 and ext 5 give "1$$12034.005" in the process's folder. The widths are
// minimums, so only numbers up to 99999 and extensions up to 999 keep the 12-character form
// unlinkTmpFile looks for.
void makeTmpFileName(int32_t base, int16_t add, int16_t ext, char* out) {
  char tmp[262];
  makeTmpDir(tmp);
  char b[300];
  std::snprintf(b, sizeof b, "%s%s%05d.%03d", tmp, "1$$", base + add, ext);
  Out(out, b);
}

// The work files of one thousand numbers, by their exact names.
void unlinkTmpFile(int32_t number) {
  // Asking for the folder creates it if nothing has done so yet, and keeps the deletion inside
  // this process's own files.
  char tmp[262];
  makeTmpDir(tmp);
  char prefix[16];
  // number 12345 gives the prefix "1$$12", which covers 1$$12000 to 1$$12999 with every
  // three-digit extension. The last three digits of number play no part.
  std::snprintf(prefix, sizeof prefix, "1$$%02d", (number / 1000) % 100);
  Host& h = GetHost();
  for (const std::string& f : h.FilesIn(tmp)) {
    // 1$$ + five digits + "." + three digits
    if (f.size() != 12 || f.compare(0, 5, prefix) != 0 || !Digits(f, 5, 3) || f[8] != '.' ||
        !Digits(f, 9, 3))
      continue;
    h.DeleteFile(std::string(tmp) + f);
  }
}

// Works only before the first makeTmpDir call; once g_tmp is set, the number is no longer read.
void makeTmpDirChgPreCall(uint16_t sub) { g_tmpSub = sub; }
// Clears the number only. A folder already built with it stays in use for the rest of the process.
void makeTmpDirChgReturn() { g_tmpSub = 0; }

// Gives a path without extension, which the callers add. "C:\D\ABCDEFGH.BIN" becomes
// "C:\D\FMT$EFGH". The last four characters are dropped by position, as a dot and three letters
// would be, without looking for a dot.
void getFmtFileFullPath(char* out, const char* path) {
  if (!out) return;
  std::string p = path ? path : "";
  std::string folder = Folder(p);
  std::string name = p.substr(folder.size());
  // The four characters 8 to 5 places before the end; a shorter name gives what there is.
  size_t from = name.size() >= 8 ? name.size() - 8 : 0;
  // For a six-character name such as "AB.BIN", from is 0 and to is 2, leaving "AB". Below four
  // characters both are 0 and the name is just "FMT$".
  size_t to = name.size() >= 4 ? name.size() - 4 : 0;
  Out(out, folder + "FMT$" + name.substr(from, to > from ? to - from : 0));
}

void getFmtFileName(char* out) {
  // With the flag set, the file has a fixed name in the process's folder; otherwise its name is
  // derived from the configured binary file and it lies beside that. getKoumokuFileName chooses
  // the same way, so both files of a pair end up in one folder.
  if (iniReadQzvExecFlg()) {
    char tmp[262];
    makeTmpDir(tmp);
    Out(out, std::string(tmp) + "FMTTMP.FMT");
    return;
  }
  char bin[262], full[262];
  iniReadQzvBinFileName(bin);
  getFmtFileFullPath(full, bin);
  Out(out, std::string(full) + ".FMT");
}

void getKoumokuFileName(char* out) {
  if (iniReadQzvExecFlg()) {
    char tmp[262];
    makeTmpDir(tmp);
    Out(out, std::string(tmp) + "FMTTMP.KOU");
    return;
  }
  char bin[262], full[262];
  iniReadQzvBinFileName(bin);
  getFmtFileFullPath(full, bin);
  Out(out, std::string(full) + ".KOU");
}

void getTmpCsvFileName(char* out, const char* name) {
  char full[262];
  getFmtFileFullPath(full, name);
  Out(out, std::string(full) + ".CSV");
}

void makeMdbTmpFile(char* out) {
  char tmp[262];
  makeTmpDir(tmp);
  Out(out, std::string(tmp) + "FMTTMP.MDB");
}

// name is taken relative to the process's temporary folder. A null name and an unreadable or empty
// file give 0, the same as a wrong text.
int16_t chkFmtFileVer(const char* name) {
  if (!name) return 0;
  char tmp[262];
  makeTmpDir(tmp);
  std::string text;
  if (!GetHost().ReadFile(std::string(tmp) + name, &text, 2048) || text.empty()) return 0;
  // Only the text before the first NUL is compared, and it must match entirely: a line end after
  // the mark already makes the result 0.
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text == "レコードフォーマット" ? 1 : 0;
}

// Returns the 1-based place in kExt, so ".BMP" gives 1, ".PNG" 19 and ".AWD" 30. Callers may rely
// on these numbers, so the order must stay; 0 means no match.
int16_t isImgFile(const char* name) {
  static const char* const kExt[30] = {
      ".BMP", ".CAL", ".CMP", ".DCX", ".EPS", ".FPX", ".FXS", ".GIF", ".ICA", ".IMG",
      ".JPEG", ".JPG", ".MAC", ".MSP", ".PCD", ".PCT", ".PCX", ".PIT", ".PNG", ".PSD",
      ".RAS", ".RLE", ".TGA", ".TIFF", ".TIF", ".WMF", ".WPG", ".ICO", ".CUR", ".AWD"};
  if (!name) return 0;
  // getExtPtr needs a writable string, hence the copy.
  std::string n = name;
  std::string ext = Upper(getExtPtr(&n[0]));
  for (int i = 0; i < 30; ++i)
    if (ext == kExt[i]) return static_cast<int16_t>(i + 1);
  return 0;
}

// The sense is reversed: 0 means a default printer exists, 1 that there is none.
int16_t printerSetChk() { return GetHost().HasDefaultPrinter() ? 0 : 1; }

void seqXfmKasiraAdjust(uint16_t src, uint16_t dst, uint16_t* outSrc, uint16_t* outDst) {
  // At most one rule applies, and it changes one side only: 0xB4 to 0xB2 becomes 0xB4 to 0xB3,
  // while 0xBE to 0xB4 becomes 'M' to 0xB4. Other pairs pass through unchanged.
  if (src == 0xB4 && (dst == 0xB2 || dst == 0xC0)) dst = 0xB3;
  else if (src == 0xB4 && dst == 0xBE) dst = 'M';
  else if (src == 0xBE && dst == 0xB4) src = 'M';
  if (outSrc) *outSrc = src;
  if (outDst) *outDst = dst;
}

int16_t makeShortCut(void*, const char* folderName, const char* linkName, const char* target,
                     const char* arguments, const char* iconFile, int16_t iconIndex) {
  if (!linkName || !target) return 1;
  Host& h = GetHost();
  std::string folder = WithYen(h.DesktopDir()) + (folderName ? folderName : "");
  // The result is not looked at; if the folder cannot be used, that shows in MakeLink's result.
  // With a null folderName this is the desktop itself.
  h.MakeFolder(folder);
  char qzr[262];
  iniReadQzrPath(qzr, -1);
  std::string link = WithYen(folder) + linkName + ".lnk";
  return h.MakeLink(link, target, arguments ? arguments : "", linkName, qzr,
                    iconFile ? iconFile : "", iconIndex)
             ? 0
             : 1;
}

// Unlike makeShortCut, takes the full folder path and does not create the folder. Both return 0
// for success and 1 for failure or a missing argument.
int16_t SHfolderMakeShortCut(const char* folder, const char* linkName, const char* target,
                             const char* arguments) {
  if (!folder || !linkName || !target) return 1;
  char qzr[262];
  iniReadQzrPath(qzr, -1);
  std::string link = WithYen(folder) + linkName + ".lnk";
  return GetHost().MakeLink(link, target, arguments ? arguments : "", linkName, qzr, "", 0) ? 0
                                                                                          : 1;
}

// Modelpick gets its mode digit right before the caller's path; both paths are quoted so a
// blank in a folder name cannot change what is started.
int16_t isModelPickOk(int16_t mode) {
  drvInf();
  bool unset = iniReadPcTypeAndFddType() == 9999;
  const char* digit = "";
  // Stays true unless a type is set and the check flag is off in mode 3 or an unlisted mode. Those
  // two differ only while the type is unset: mode 3 then sends "8", the unlisted modes no digit.
  bool start = true;
  switch (mode) {
    case 0: break;
    case 2: digit = "8"; break;
    case 3:
      if (unset) digit = "8";
      else if (iniReadSdchkFlg()) digit = "9";
      else start = false;
      break;
    case 4: if (!unset) digit = "2"; break;
    case 5: if (!unset) digit = "4"; break;
    default:
      if (!unset) {
        if (iniReadSdchkFlg()) digit = "9";
        else start = false;
      }
  }
  // A start left out on purpose gives 0, just like a failed one; 1 means that Modelpick was
  // started.
  if (!start) return 0;
  Host& h = GetHost();
  std::string program = ExeFolder() + "Modelpick.EXE";
  // In mode 2 the part after the program reads 8"C:\X\APP.EXE", with no blank between digit and
  // quote.
  std::string line = "\"" + program + "\" " + digit + "\"" + h.ProgramFile() + "\"";
  return h.StartProgram(program, line) ? 1 : 0;
}

uint32_t modelPickToAppCall(const char* commandLine) {
  if (!commandLine) return 0;
  return GetHost().WinExecLine(commandLine);
}

}  // extern "C"
