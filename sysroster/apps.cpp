// Applications the family converts to, found through their document classes and version
// resources; the suite's running programs; help; small tables.
#include "sysroster/apps.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sysroster/helpers/zqhelp.h"
#include "sysroster/host.h"
#include "sysroster/mnu.h"
#include "sysroster/names.h"
#include "sysroster/zqini.h"

namespace sysroster {
namespace {

// Finds which of a fixed table of applications are installed, drives the suite's own program
// windows, and answers small lookups. Detection runs from a table row to the open command of its
// document class in the registry, then to the program path, and last to the version strings inside
// that program. The exported lookups share that table and its probe, AppRowInstalled, while
// registry, version, window and help access go through GetHost(). The automatic-repair parameter
// is the one piece of changeable state kept here between calls. The array below gives the display
// names by group number, 0 to 6.
const char* const kGroupName[7] = {"一太郎", "MS-Word", "MS-Excel", "MS-Access",
                                   "OASYS for Win", "WordPro", "1-2-3 for Win"};

// Fills DefAppInfo by position, so a change to the field order in the header must be matched here.
// The display name is taken from kGroupName by group, and flags is fixed at 0.
#define ROW(code, kasira, group, cls, internal, ver, len, mode, lang, cp) \
  {code, kasira, group, cls, kGroupName[group], internal, ver, len, mode, 0, lang, cp}

// Row order matters: createAppInfo keeps the first installed row of each group, so a more specific
// version must stand before a looser one. For example "N9.1", compared over 4 characters, comes
// before "N9", compared over 2, which would also accept a 9.1 program. The row count 39 is written
// out again in the loops and bounds below and has to change together with the table.
const DefAppInfo kApps[39] = {
    ROW(1, 0xCB, 0, "JXW.Document.8", "TARO13", "1.0", 1, 1, 0, 0),
    ROW(1, 0xCB, 0, "JXW.Document.8", "TARO12", "1.0", 1, 1, 0, 0),
    ROW(1, 0xCB, 0, "JXW.Document.8", "TARO11", "1.0", 1, 1, 0, 0),
    ROW(1, 0xCB, 0, "JXW.Document.8", "TARO10", "1.0", 1, 1, 0, 0),
    ROW(1, 0xCB, 0, "JXW.Document.8", "TARO9", "1.0", 1, 1, 0, 0),
    ROW(1, 0xCB, 0, "JXW.Document.8", "TARO", "2.0", 1, 1, 0, 0),
    ROW(1, 0xCB, 0, "JXW.Document.8", "TLite2", "1.0", 1, 1, 0, 0),
    ROW(1, 0xCB, 0, "TaroDocumentFile", "TaroLite", "1.0", 1, 1, 0, 0),
    ROW(5, 0xCC, 1, "Word.Document.8", "WinWord", "11.0", 2, 1, 0, 0),
    ROW(4, 0xCC, 1, "Word.Document.8", "WinWord", "10.0", 2, 1, 0, 0),
    ROW(2, 0xCC, 1, "Word.Document.8", "WinWord", "9.0", 1, 1, 0, 0),
    ROW(3, 0xCC, 1, "Word.Document.8", "msword", "8.0", 1, 1, 0x409, 0),
    ROW(1, 0x41, 1, "Word.Document.6", "msword", "7.0", 1, 1, 0x409, 0x4E4),
    ROW(1, 0xD6, 2, "Excel.Sheet.8", "Excel", "11.0", 2, 1, 0, 0),
    ROW(1, 0xD6, 2, "Excel.Sheet.8", "Excel", "10.0", 2, 1, 0, 0),
    ROW(1, 0xD6, 2, "Excel.Sheet.8", "Excel", "9.0", 1, 1, 0, 0),
    ROW(1, 0xD6, 2, "Excel.Sheet.8", "Excel", "8.0", 1, 1, 0x409, 0x4E4),
    ROW(1, 0xD5, 2, "Excel.Sheet.5", "EXCEL", "7.0", 1, 1, 0x409, 0x4E4),
    ROW(1, 0xDB, 3, "Access.Application.11", "MSACCESS", "11.0", 2, 1, 0, 0),
    ROW(1, 0xDB, 3, "Access.Application.10", "MSACCESS", "10.0", 2, 1, 0, 0),
    ROW(1, 0xDB, 3, "Access.Application.9", "MSACCESS", "9.0", 1, 1, 0, 0),
    ROW(1, 0xD2, 3, "Access.Application.8", "MSACCESS", "8.0", 1, 1, 0, 0),
    ROW(1, 0xD2, 3, "Access.Application.7", "MSACCESS", "7.0", 1, 1, 0x409, 0x4E4),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V10.0", 2, 1, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V9.0", 2, 1, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V8.0", 2, 1, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V7.0", 2, 1, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V6.0", 2, 1, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V5.0", 2, 1, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V4.1", 4, 1, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSE", "V4.0", 4, 0, 0, 0),
    ROW(1, 0x56, 4, "OASYS2文書", "OASYSJRE", "V2.0", 2, 1, 0, 0),
    ROW(1, 0xC2, 5, "WordPro.Document", "WORDPRO", "98", 2, 1, 0, 0),
    ROW(1, 0xC2, 5, "WordPro.Document", "WORDPRO", "97", 2, 0, 0, 0),
    ROW(1, 0xC1, 5, "WordPro.Document", "WORDPRO", "96", 2, 0, 0, 0),
    ROW(1, 0x66, 6, "123Worksheet", "", "N9.1", 4, 1, 0, 0),
    ROW(1, 0xD7, 6, "123Worksheet", "", "N9", 2, 1, 0, 0),
    ROW(1, 0xD7, 6, "123Worksheet", "", "9", 1, 1, 0, 0),
    ROW(1, 0xD7, 6, "123Worksheet", "", "6", 1, 1, 0, 0),
};

struct Group {
  const char* name;
  uint8_t code;
};
// The index is the group number that callers hold, so entries must keep their places; 42 to 48 are
// blank. Code 0 marks a group that has no code and cannot be found by one. The letters do not
// follow the index strictly ('W' is at 24, 'V' at 25), so a number has to be searched for, not
// calculated.
const Group kGroups[49] = {
    {"", 0},
    {"標準コンポーネント", 0},
    {"ＭＳ－Ｗｏｒｄ", 'A'},
    {"ＭＳ－Ｅｘｃｅｌ", 'B'},
    {"ＭＳ－Ａｃｃｅｓｓ", 0},
    {"一太郎", 'C'},
    {"ＯＡＳＹＳ for Win", 'D'},
    {"文豪ＤＰ / RERARID for Win", 'E'},
    {"ＤＯＳ文書プログラムⅢ", 'F'},
    {"松 / 新松", 'G'},
    {"１－２－３", 'H'},
    {"ＷｏｒｄＰｒｏ", 'I'},
    {"ＨＴＭＬ", 'J'},
    {"ＯＡＳＹＳ （富士通）", 'K'},
    {"ＲＵＰＯ （東芝）", 'L'},
    {"トスワード （東芝）", 'M'},
    {"トスワード 3000 （東芝）", 'N'},
    {"キヤノワード α / ＣＷ （キヤノン）", 'O'},
    {"キヤノワード ＮＸ / Ｊ （キヤノン）", 'P'},
    {"書院 （シャープ）", 'Q'},
    {"リポート(リコー) / ワードパル(日立)", 'R'},
    {"Ｕ１－ＰＲＯ・スララ （松下）", 'S'},
    {"サンワード(三洋)/ワープロエース(ミノルタ)", 'T'},
    {"カシオワード・Darwin （カシオ）", 'U'},
    {"文豪mini５ （ＮＥＣ）", 'W'},
    {"文豪ＪＸ （ＮＥＣ）", 'V'},
    {"文豪mini７ （ＮＥＣ）", 'X'},
    {"ビジネス文豪 （ＮＥＣ）", 'Y'},
    {"ＬＡＮＷＯＲＤ （ＮＥＣ）", 'Z'},
    {"ＬＡＮＰＬＡＮ （ＮＥＣ）", 0},
    {"ＬＡＮＦＩＬＥ （ＮＥＣ）", 0},
    {"ＣＳＶ、ＳＹＬＫ", 0},
    {"Ｊアドレスファイル", 0},
    {"Macintosh ＭＳ－Ｗｏｒｄ", '['},
    {"Macintosh ＭＳ－Ｅｘｃｅｌ", '\\'},
    {"Macintosh 一太郎", ']'},
    {"ＩＢＭシーケンシャルファイル", 0},
    {"特許JIS40/10形式", 0},
    {"イメージファイル変換", 'a'},
    {"Macintosh EGWORD", '^'},
    {"Macintosh/Windows クラリスワークス", '_'},
    {"Macintosh AppleWorks", '`'},
    {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},
};

struct AutoRep {
  uint16_t valid = 0;
  uint8_t code = 0;
  uint16_t value = 0;
};
// One record for the whole process: a second set replaces the first, and valid stays 0 until
// setAutoRepParm has run.
AutoRep g_autoRep;

// Changes ASCII letters only, independent of the locale, so that "WinWord" and "WINWORD" compare
// equal.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Copies with truncation and always ends the text with a zero byte; a null out is ignored. size
// must be at least 1, because size - 1 is unsigned. Callers that leave size out promise a buffer
// of 260 bytes.
void Out(char* out, const std::string& s, size_t size = 260) {
  if (!out) return;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

// Stands in for a window name or title that is not known, so a search gets this text instead of an
// empty string.
const char kNoName[] = "$-$##$_$";

// Gives the text by which a suite program's window is looked up: its title, or its window name. An
// unknown number, or an empty title, yields kNoName.
std::string Key(int16_t appNo, bool title) {
  const QzrAppKeys* k = QzrAppKeyRow(appNo);
  if (!k) return kNoName;
  char b[262];
  if (title) {
    getExeTitleForMnu(b, appNo);
    if (!b[0]) return kNoName;
    std::string t = b;
    // Some programs carry the suite version at the end of their title, so the search text needs it
    // too.
    if (TitleHasVersion(appNo)) {
      char v[8];
      getQzrVerStr(v);
      t += v;
    }
    return t;
  }
  getExeWndForMnu(b, appNo);
  return b;
}

// Resumable search: *pos is the row to start from, and after a hit it is the row after the hit.
// With *pos 0 and kasira 0xD6 the calls return rows 13, 14, 15 and 16, then null with *pos at 39.
// A negative position starts at row 0. Just the low byte of value is compared.
const DefAppInfo* NextRow(int16_t* pos, bool byKasira, int16_t value) {
  if (!pos) return nullptr;
  int16_t i = *pos < 0 ? 0 : *pos;
  for (; i < 39; ++i) {
    const DefAppInfo& r = kApps[i];
    if ((byKasira ? r.kasira : r.code) == static_cast<uint8_t>(value)) {
      *pos = static_cast<int16_t>(i + 1);
      return &r;
    }
  }
  *pos = 39;
  return nullptr;
}

}  // namespace

// For a command such as "C:\Office\WINWORD.EXE" /n the result is C:\Office\WINWORD.exe: cutting at
// the dot also removes the closing quote and the arguments. Without a dot it returns false and
// leaves out untouched.
bool ProgramOfCommand(const char* command, char* out, size_t size) {
  std::string c = command ? command : "";
  size_t b = c.find_first_not_of('"');
  c = b == std::string::npos ? std::string() : c.substr(b);
  size_t dot = c.rfind('.');
  if (dot == std::string::npos) return false;
  Out(out, c.substr(0, dot) + ".exe", size);
  return true;
}

// A row counts as installed when its document class has an open command, and the program named
// there carries the row's internal name and version. out is written on success alone, so callers
// must not read it after false.
bool AppRowInstalled(int row, char* out, size_t size) {
  if (row < 0 || row >= 39) return false;
  const DefAppInfo& r = kApps[row];
  Host& h = GetHost();
  std::string cmd;
  if (!h.RegString(0, std::string(r.docClass) + "\\shell\\open\\command", "", &cmd)) return false;
  char program[262];
  if (!ProgramOfCommand(cmd.c_str(), program, sizeof program)) return false;
  std::string ver, internal;
  h.VersionStrings(program, r.language, r.codePage, &ver, &internal);
  // The 1-2-3 rows have no internal name and are told apart by version alone.
  if (r.internalName[0] && Upper(internal) != Upper(r.internalName)) return false;
  if (r.version[0]) {
    // Compares a prefix, so build numbers do not matter: "11.0" with length 2 accepts any version
    // beginning with "11". Two-digit versions need the 2, since a length of 1 would let "10.0"
    // match "11.0" as well.
    if (std::strncmp(ver.c_str(), r.version, static_cast<size_t>(r.compareLength)) != 0)
      return false;
  }
  Out(out, program, size);
  return true;
}

}  // namespace sysroster

using namespace sysroster;

extern "C" {

const DefAppInfo* getDefAppInfo(int16_t row) {
  return row >= 0 && row < 39 ? &kApps[row] : nullptr;
}

// Set *position to 0 before the first call and pass it back unchanged to get the next match. Many
// rows share code 1, so one code can lead to several applications.
const DefAppInfo* kasira1ToDefAppInfo(int16_t* position, int16_t code) {
  return NextRow(position, false, code);
}

const DefAppInfo* kasira2ToDefAppInfo(int16_t* position, int16_t kasira) {
  return NextRow(position, true, kasira);
}

// which 0 compares value with code, anything else with kasira. Each matching row is probed in the
// registry until one is installed, so the answer is 1 if any of them is.
int16_t kasiraToAppExist(uint16_t value, int16_t which) {
  char path[262];
  for (int i = 0; i < 39; ++i) {
    uint8_t b = which == 0 ? kApps[i].code : kApps[i].kasira;
    if (b == static_cast<uint8_t>(value) && AppRowInstalled(i, path, sizeof path)) return 1;
  }
  return 0;
}

// Returns one record per installed group, to be released with freeAppInfo. Null means the
// allocation failed; with nothing installed the array is still returned and *count is 0. Records
// from *count onwards are not filled in.
AppInfoRec* createAppInfo(uint16_t* count) {
  if (count) *count = 0;
  auto* recs = static_cast<AppInfoRec*>(memAlloc(39, sizeof(AppInfoRec)));
  if (!recs) return nullptr;
  uint16_t n = 0;
  // Indexed by group, so a group number above 6 in the table would need a larger array here and in
  // kGroupName.
  bool seen[7] = {};
  for (int i = 0; i < 39; ++i) {
    const DefAppInfo& r = kApps[i];
    // Checked before the probe, so later rows of a group already found cost no registry or file
    // access.
    if (seen[r.group]) continue;
    char path[262];
    if (!AppRowInstalled(i, path, sizeof path)) continue;
    seen[r.group] = true;
    AppInfoRec& a = recs[n++];
    a.code = r.code;
    a.kasira = r.kasira;
    a.row = static_cast<int16_t>(i);
    a.testMode = r.testMode;
    a.flags = r.flags;
    Out(a.path, path, sizeof a.path);
  }
  if (count) *count = n;
  return recs;
}

void freeAppInfo(AppInfoRec* array) {
  if (array) memFree(array);
}

uint8_t setAutoRepParm(uint8_t code, uint16_t value) {
  g_autoRep = {1, code, value};
  return code;
}

// Any of the three pointers may be null. The code is returned even when nothing is set, in which
// case it is 0, so valid is what tells the two cases apart.
uint8_t getAutoRepParm(uint16_t* valid, uint8_t* code, uint16_t* value) {
  if (valid) *valid = g_autoRep.valid;
  if (code) *code = g_autoRep.code;
  if (value) *value = g_autoRep.value;
  return g_autoRep.code;
}

void clrAutoRepParm() { g_autoRep = AutoRep(); }

// All four exported help calls end here and open the same help file in the program's folder; the
// context number alone selects the page.
static void Help(int32_t context) {
  char dir[262];
  exePathMake(dir);
  GetHost().HtmlHelpContext(std::string(dir) + "QZR.CHM", context);
}
void callHelp(int32_t context) { Help(context); }
void callHelpVrn(int32_t context) { Help(context); }
void callHelpQxs(int32_t context) { Help(context); }
void callHelpImg(int32_t context) { Help(context); }

// Modes 0, 1 and 5, or a flag of 0, pass through unchanged. Otherwise bits 8 to 11 are all set and
// the rest kept: mode 2 becomes 0x0F02.
int16_t setFdIoModeParmAdjust(int16_t mode, int16_t flag) {
  if (mode == 0 || mode == 1 || mode == 5 || flag == 0) return mode;
  uint16_t m = static_cast<uint16_t>(mode);
  m = static_cast<uint16_t>(m | 0x0F00);
  return static_cast<int16_t>(m);
}

int16_t getSetFdIoModeParm(int16_t flag) {
  return setFdIoModeParmAdjust(iniReadPcTypeAndFddType(), flag);
}

// Returns 0 when all 34 files have the listed versions, -1 at the first that differs, and -2 when
// the control is not registered.
int16_t checkLeadTools10() {
  static const char* const kFiles[34][2] = {
      {"LFAVI10N.DLL", "10.0.0.003"}, {"LFAWD10N.DLL", "10.0.0.006"},
      {"LFBMP10N.DLL", "10.0.0.005"}, {"LFCAL10N.DLL", "10.0.0.003"},
      {"LFCMP10N.DLL", "10.0.0.005"}, {"LFEPS10N.DLL", "10.0.0.003"},
      {"LFFAX10N.DLL", "10.0.0.003"}, {"LFFPX10N.DLL", "10.0.0.006"},
      {"LFGIF10N.DLL", "10.0.0.003"}, {"LFICA10N.DLL", "10.0.0.003"},
      {"LFIMG10N.DLL", "10.0.0.003"}, {"LFLMA10N.DLL", "10.0.0.003"},
      {"LFLMB10N.DLL", "10.0.0.003"}, {"LFMAC10N.DLL", "10.0.0.003"},
      {"LFMSP10N.DLL", "10.0.0.003"}, {"LFPCD10N.DLL", "10.0.0.003"},
      {"LFPCT10N.DLL", "10.0.0.003"}, {"LFPCX10N.DLL", "10.0.0.003"},
      {"LFPNG10N.DLL", "10.0.0.008"}, {"LFPSD10N.DLL", "10.0.0.003"},
      {"LFRAS10N.DLL", "10.0.0.003"}, {"LFTGA10N.DLL", "10.0.0.003"},
      {"LFTIF10N.DLL", "10.0.0.006"}, {"LFWFX10N.DLL", "10.0.0.003"},
      {"LFWMF10N.DLL", "10.0.0.007"}, {"LFWPG10N.DLL", "10.0.0.003"},
      {"LTDIS10N.DLL", "10.0.0.005"}, {"LTDLG10N.DLL", "10.0.0.007"},
      {"LTEFX10N.DLL", "10.0.0.003"}, {"LTFIL10N.DLL", "10.0.0.008"},
      {"LTIMG10N.DLL", "10.0.0.003"}, {"LTKRN10N.DLL", "10.0.0.008"},
      {"LTTWN10N.DLL", "10.0.0.005"}, {"LTOCX10N.OCX", "10.0.0.003"},
  };
  Host& h = GetHost();
  std::string server;
  if (!h.RegString(0, "CLSID\\{00100000-B1BA-11CE-ABC6-F5B2E79D9E3F}\\InprocServer32", "",
                   &server))
    return -2;
  // Keeps the trailing separator. If the path has none, find_last_of gives npos, npos + 1 wraps to
  // 0 and the folder is empty.
  std::string folder = server.substr(0, server.find_last_of("\\/") + 1);
  for (const auto& f : kFiles) {
    std::string ver, internal;
    h.VersionStrings(folder + f[0], 0, 0, &ver, &internal);
    // The whole version text must be equal, so a newer build is refused just like an older one or
    // one that cannot be read.
    if (ver != f[1]) return -1;
  }
  return 0;
}

int16_t isMoveBrightquillApp(int16_t appNo) {
  return GetHost().WindowExists(Key(appNo, false), Key(appNo, true)) ? 1 : 0;
}

// Two separate requests, one by window name and one by title, each with the other text left empty.
void setActiveAppNo(int16_t appNo) {
  Host& h = GetHost();
  h.BringForward(Key(appNo, false), std::string());
  h.BringForward(std::string(), Key(appNo, true));
}

// Asks the user to close each listed program in turn and returns when none of them is found any
// more. There is no way to cancel: OK merely repeats the check, so the caller is held until the
// window is gone.
void quillExeEndLoop() {
  static const int16_t kApps2[] = {0, 3, 4, 5, 7, 9, 10, 11, 21, 25};
  Host& h = GetHost();
  for (int16_t n : kApps2) {
    while (isMoveBrightquillApp(n)) {
      // Brought forward again after the pause and before the box, so the user sees the program
      // that has to be closed.
      setActiveAppNo(n);
      h.Pause(300);
      setActiveAppNo(n);
      char title[262];
      getExeTitleForMnu(title, n);
      h.WarningBox(std::string(title) + "を終了させてOKボタンを押してください。",
                   "ブライトクイル機種タイプ設定");
    }
  }
}

// Both output buffers must hold 260 bytes, or may be null. A null file, or a result of 0, gives
// empty texts, so no partial values reach the caller.
uint32_t GetVersionStringCom(uint16_t language, uint16_t codePage, const char* file,
                             char* fileVersion, char* internalName) {
  std::string v, i;
  uint32_t n = file ? GetHost().VersionStrings(file, language, codePage, &v, &i) : 0;
  if (!n) v.clear(), i.clear();
  Out(fileVersion, v);
  Out(internalName, i);
  return n;
}

int16_t isWpDllWin32SOk(int32_t converter) {
  return converter == 202 || converter == 203 ? 0 : 1;
}

// Numbers outside 1 to 48 give an empty text, as do the blank entries, so the result is never
// null.
const char* getWpGrpName(int16_t number) {
  if (number < 1 || number > 48) return "";
  return kGroups[number].name;
}

const char* getWpGrpNameInst(uint8_t code) {
  if (code == 0) return "";
  for (int i = 1; i < 49; ++i)
    if (kGroups[i].code == code) return kGroups[i].name;
  return "";
}

// Reverse of the code column: 'C' gives 5. The result 0 means no such group, which is why the
// search starts at 1.
int16_t getWpGrpNoInst(uint8_t code) {
  if (code == 0) return 0;
  for (int i = 1; i < 49; ++i)
    if (kGroups[i].code == code) return static_cast<int16_t>(i);
  return 0;
}

}  // extern "C"
