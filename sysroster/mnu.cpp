// Readers of the menu and configuration files.
#include "sysroster/mnu.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "sysroster/drives.h"
#include "sysroster/helpers/zqhelp.h"
#include "sysroster/host.h"
#include "sysroster/names.h"
#include "sysroster/zqini.h"

namespace sysroster {
namespace {

constexpr size_t kLine = 259;
constexpr size_t kShort = 127;
constexpr size_t kMaxFile = 1u << 20;

// The row index is the application number. Row 15 shares the title and window keys of row 0 and
// differs only in its exe key.
const QzrAppKeys kKeys[33] = {
    {"#QZR_TITLE", "#QZR_EXE", "#QZR_WND"},
    {"#QZRSET_TITLE", "#QZRSET_EXE", "#QZRSET_WND"},
    {"#QZRIMG_TITlE", "#QZRIMG_EXE", "#QZRIMG_WND"},
    {"#QZRCNV_TITlE", "#QZRCNV_EXE", "#QZRCNV_WND"},
    {"#QZRCPY_TITlE", "#QZRCPY_EXE", "#QZRCPY_WND"},
    {"#QZRFMT_TITLE", "#QZRFMT_EXE", "#QZRFMT_WND"},
    {"#QZRCHK_TITLE", "#QZRCHK_EXE", "#QZRCHK_WND"},
    {"#QZRMAC_TITLE", "#QZRMAC_EXE", "#QZRMAC_WND"},
    {"#QZRBIN_TITLE", "#QZRBIN_EXE", "#QZRBIN_WND"},
    {"#QZRDOC_TITLE", "#QZRDOC_EXE", "#QZRDOC_WND"},
    {"#QXS_TITLE", "#QXS_EXE", "#QXS_WND"},
    {"#QZRUT_TITLE", "#QZRUT_EXE", "#QZRUT_WND"},
    {"#QZRHLP_TITLE", "#QZRHLP_EXE", "#QZRHLP_WND"},
    {"#QZVDLG_TITLE", "#QZVDLG_EXE", "#QZVDLG_WND"},
    {"#QZRINS_TITLE", "#QZRINS_EXE", "#QZRINS_WND"},
    {"#QZR_TITLE", "#QZR2_EXE", "#QZR_WND"},
    {"#QZR16_TITLE", "#QZR16_EXE", "#QZR16_WND"},
    {"#QZR17_TITLE", "#QZR17_EXE", "#QZR17_WND"},
    {"#QZR18_TITLE", "#QZR18_EXE", "#QZR18_WND"},
    {"#QZR19_TITLE", "#QZR19_EXE", "#QZR19_WND"},
    {"#QZR20_TITLE", "#QZR20_EXE", "#QZR20_WND"},
    {"#QZR21_TITLE", "#QZR21_EXE", "#QZR21_WND"},
    {"#QZR22_TITLE", "#QZR22_EXE", "#QZR22_WND"},
    {"#QZR23_TITLE", "#QZR23_EXE", "#QZR23_WND"},
    {"#QZR24_TITLE", "#QZR24_EXE", "#QZR24_WND"},
    {"#QZR25_TITLE", "#QZR25_EXE", "#QZR25_WND"},
    {"#QZR26_TITLE", "#QZR26_EXE", "#QZR26_WND"},
    {"#QZR27_TITLE", "#QZR27_EXE", "#QZR27_WND"},
    {"#QZR28_TITLE", "#QZR28_EXE", "#QZR28_WND"},
    {"#QZR29_TITLE", "#QZR29_EXE", "#QZR29_WND"},
    {"#QZR30_TITLE", "#QZR30_EXE", "#QZR30_WND"},
    {"#QZR31_TITLE", "#QZR31_EXE", "#QZR31_WND"},
    {"#QZR32_TITLE", "#QZR32_EXE", "#QZR32_WND"},
};

// Set after the first attempt even when the file could not be read, so a missing KISYU.MNU is not
// looked for again.
bool g_kisyuLoaded = false;
KisyuTables g_kisyu;

// Writes at most size bytes with the NUL and cuts a longer text; by default the buffer must hold
// up to 260. A null out is skipped, so callers may pass null for a result they don't want.
void Out(char* out, const std::string& s, size_t size = kLine + 1) {
  if (!out) return;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

bool ReadBeside(const char* name, std::string* text) {
  char path[262];
  exePathMake(path);
  std::string p = std::string(path) + name;
  return GetHost().ReadFile(p, text, kMaxFile);
}

bool IsComment(const std::string& l) { return !l.empty() && l[0] == ';'; }

// Fields of a KISYU.MNU row, split at "%" or "~".
std::vector<std::string> Fields(const std::string& row) {
  // Starting with one empty field means f[0] exists for any row. The row 61%AB%C gives 61, AB and
  // C.
  std::vector<std::string> f(1);
  for (size_t i = 0; i < row.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(row[i]);
    // The second byte of a double-byte character can equal ~, so both bytes are copied together
    // and not tested as separators.
    if (zqhelp::IsLead(c) && i + 1 < row.size()) {
      f.back() += row.substr(i, 2);
      ++i;
    } else if (c == '%' || c == '~') {
      f.emplace_back();
    } else {
      f.back() += static_cast<char>(c);
    }
  }
  return f;
}

std::string MnuValue(const QzrMnu& m, const char* key) {
  auto it = m.values.find(key);
  return it == m.values.end() ? std::string() : it->second;
}

bool LoadQzr(QzrMnu* m) {
  std::string text;
  if (!ReadBeside("QZR.MNU", &text)) return false;
  *m = ParseQzrMnu(text);
  return true;
}

// Line n (0-based) of QZRVER.MNU, empty lines skipped, cut to max characters.
bool VersionLine(int n, size_t max, std::string* out) {
  std::string text;
  if (!ReadBeside("QZRVER.MNU", &text)) return false;
  MnuLines lines(text);
  std::string l;
  int i = 0;
  out->clear();
  while (lines.Next(kLine, &l)) {
    if (l.empty()) continue;
    if (i++ == n) {
      *out = l.substr(0, max);
      break;
    }
  }
  // True even when the file has fewer lines, leaving *out empty; false means only that the file
  // could not be read, and callers then use 0.00.
  return true;
}

std::string Title(int16_t appNo, int versionLine, size_t versionMax) {
  QzrMnu m;
  const QzrAppKeys* k = QzrAppKeyRow(appNo);
  std::string t;
  if (k && LoadQzr(&m)) t = MnuValue(m, k->title);
  if (t.empty()) return "NO TITLE";
  if (versionLine >= 0 && TitleHasVersion(appNo)) {
    std::string v;
    if (!VersionLine(versionLine, versionMax, &v)) v = "0.00";
    t += v;
  }
  return t;
}

int16_t DiskRows(const std::string& text, MnuDiskInfo* rows) {
  const char* marker;
  switch (getWinVerEX()) {
    case 2: marker = "#DISK32"; break;
    case 3: marker = "#DISK"; break;
    case 4: marker = "#FLOPW2K"; break;
    default: return -1;
  }
  return ParseDiskMnu(text, marker, rows);
}

bool ContainsLetter(const std::string& letters, uint8_t head) {
  return letters.find(static_cast<char>(head)) != std::string::npos;
}

}  // namespace

// limit counts the newline too, and a longer line comes out in pieces: with limit 127, 200
// characters and a newline give 127 and then 73. An empty line returns true with empty text, so
// false means the end alone.
bool MnuLines::Next(size_t limit, std::string* line) {
  if (pos_ >= text_.size()) return false;
  size_t nl = text_.find('\n', pos_);
  size_t end = nl == std::string::npos ? text_.size() : nl + 1;
  if (end - pos_ > limit) end = pos_ + limit;
  *line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (!line->empty() && line->back() == '\n') {
    line->pop_back();
    if (!line->empty() && line->back() == '\r') line->pop_back();
  }
  return true;
}

const QzrAppKeys* QzrAppKeyRow(int16_t appNo) {
  return appNo >= 0 && appNo < 33 ? &kKeys[appNo] : nullptr;
}

bool TitleHasVersion(int16_t n) {
  return n == 0 || (n >= 1 && n <= 10) || n == 13 || n == 15 || n == 19 || n == 20 || n == 21 ||
         n == 23 || n == 25 || n == 26 || n == 29;
}

// A # line is a key and the next usable line its value, whatever that line begins with; when a key
// comes twice the later value stays. #WEB_PAGE and #WP open blocks that run to #END or the end of
// the text.
QzrMnu ParseQzrMnu(const std::string& text) {
  QzrMnu m;
  MnuLines lines(text);
  std::string l, pendingKey;
  while (true) {
    std::string key = pendingKey;
    pendingKey.clear();
    if (key.empty()) {
      if (!lines.Next(kLine, &l)) break;
      if (l.empty() || IsComment(l)) continue;
      key = l;
    }
    if (key == "#WEB_PAGE") {
      while (lines.Next(kLine, &l) && l != "#END")
        if (!l.empty() && !IsComment(l)) m.web.push_back(l);
      continue;
    }
    if (key == "#WP") {
      std::vector<std::string> entry;
      while (lines.Next(kShort, &l) && l != "#END") {
        if (l.empty() || IsComment(l)) continue;
        entry.push_back(l);
        // Six lines make one entry. The fifth gives its first 4 characters as a section, the sixth
        // its characters 5 to 8, so ABCDEFGH gives EFGH. An entry cut off by #END adds nothing.
        if (entry.size() < 6) continue;
        m.wpSections.push_back(entry[4].substr(0, 4));
        if (entry[5].size() >= 8) m.wpSections.push_back(entry[5].substr(4, 4));
        entry.clear();
      }
      continue;
    }
    if (key[0] != '#') continue;
    // The value is the next line that is neither empty nor a comment.
    while (lines.Next(kLine, &l)) {
      if (l.empty() || IsComment(l)) continue;
      m.values[key] = l;
      break;
    }
  }
  return m;
}

KisyuTables ParseKisyuMnu(const std::string& text) {
  KisyuTables t;
  MnuLines lines(text);
  std::string l;
  int section = 0;  // 1 #TYPEWP, 2 #TYPEWPW, 3 #TYPEWPF
  while (lines.Next(kLine, &l)) {
    if (l.empty() || l[0] == ';' || l[0] == '/') continue;
    if (l == "#TYPEWP") { section = 1; continue; }
    if (l == "#TYPEWPW") { section = 2; continue; }
    if (l == "#TYPEWPF") { section = 3; continue; }
    if (l == "#END" || l[0] == '#') { section = 0; continue; }
    std::vector<std::string> f = Fields(l);
    // In #TYPEWPW the row 61%AB%C becomes type 61 with AB and C; in #TYPEWP the C is dropped. Rows
    // past the section's limit of 10, 10 or 16 are ignored.
    int type = std::atoi(f[0].c_str());
    if (section == 1 && t.wp.size() < 10)
      t.wp.push_back({type, f.size() > 1 ? f[1] : std::string()});
    else if (section == 2 && t.wpw.size() < 10)
      t.wpw.push_back({type, f.size() > 1 ? f[1] : std::string(), f.size() > 2 ? f[2] : std::string()});
    else if (section == 3 && t.wpf.size() < 16)
      t.wpf.push_back(type);
  }
  return t;
}

// rows must have room for 100 entries; later rows are read but not stored, and the result is the
// count stored.
int16_t ParseDiskMnu(const std::string& text, const char* marker, MnuDiskInfo* rows) {
  MnuLines lines(text);
  std::string l;
  bool in = false;
  int16_t n = 0;
  while (lines.Next(in ? kShort : kLine, &l)) {
    if (l.empty() || IsComment(l)) continue;
    if (!in) {
      in = l == marker;
      continue;
    }
    if (l == "#END") break;
    if (n >= 100) continue;
    MnuDiskInfo& r = rows[n++];
    // Zeroing first keeps the name NUL-ended, as the copy leaves its last byte free, and makes
    // absent numbers 0.
    std::memset(&r, 0, sizeof r);
    size_t comma = l.find(',');
    std::string name = l.substr(0, comma);
    std::memcpy(r.name, name.data(), std::min<size_t>(name.size(), sizeof r.name - 1));
    // For the row X,23,80 the name is X, num[0] is 23 and num[1] is 80; then no comma is left and
    // the loop stops. A tenth number is ignored.
    for (int i = 0; i < 9 && comma != std::string::npos; ++i) {
      size_t next = l.find(',', comma + 1);
      std::string field = l.substr(comma + 1, next == std::string::npos ? std::string::npos
                                                                          : next - comma - 1);
      r.num[i] = static_cast<uint16_t>(std::atoi(field.c_str()));
      comma = next;
    }
  }
  return n;
}

// Lines starting with a semicolon are entries here, unlike in the other parsers. *ended tells a
// list closed by #END from one that ran to the end of the text.
std::vector<std::string> ParseQzvList(const std::string& text, const char* marker, bool* ended) {
  std::vector<std::string> out;
  *ended = false;
  MnuLines lines(text);
  std::string l;
  bool in = false;
  while (lines.Next(in ? kShort : kLine, &l)) {
    if (l.empty()) continue;
    if (!in) {
      in = l == marker;
      continue;
    }
    if (l == "#END") {
      *ended = true;
      break;
    }
    out.push_back(l);
  }
  return out;
}

void ResetKisyuForTests() {
  g_kisyuLoaded = false;
  g_kisyu = KisyuTables();
}

}  // namespace sysroster

using namespace sysroster;

extern "C" {

void getExeTitleForMnu(char* out, int16_t appNo) {
  QzrMnu m;
  const QzrAppKeys* k = QzrAppKeyRow(appNo);
  Out(out, k && LoadQzr(&m) ? MnuValue(m, k->title) : std::string());
}

void getExeTitleForMnu2(char* out, int16_t appNo) { Out(out, Title(appNo, 0, 7)); }
void getExeTitleForMnu3(char* out, int16_t appNo) { Out(out, Title(appNo, 1, 23)); }

void getExeNameForMnu(char* out, int16_t appNo) {
  QzrMnu m;
  const QzrAppKeys* k = QzrAppKeyRow(appNo);
  Out(out, k && LoadQzr(&m) ? MnuValue(m, k->exe) : std::string());
}

void getExeWndForMnu(char* out, int16_t appNo) {
  QzrMnu m;
  const QzrAppKeys* k = QzrAppKeyRow(appNo);
  std::string w = k && LoadQzr(&m) ? MnuValue(m, k->wnd) : std::string();
  Out(out, w.empty() ? "$-$##$_$" : w);
}

int16_t getWebUrlMnu(char* a, char* b, char* c, char* d, char* e) {
  QzrMnu m;
  if (!LoadQzr(&m)) return -1;
  char* outs[5] = {a, b, c, d, e};
  for (size_t i = 0; i < 5 && i < m.web.size(); ++i) Out(outs[i], m.web[i]);
  return 0;
}

int16_t getWebUrlMnu2(int16_t n, char* out) {
  QzrMnu m;
  if (!out || !LoadQzr(&m)) return -1;
  // n counts from 1. Beyond the list the function still returns 0 and leaves out as it was.
  if (n >= 1 && static_cast<size_t>(n) <= m.web.size()) Out(out, m.web[n - 1]);
  return 0;
}

void delAllWpOptionCom(const char* folder) {
  if (!folder) return;
  std::string f = folder;
  if (f.empty() || f.back() != '\\') f += '\\';
  std::string text;
  if (!GetHost().ReadFile(f + "QZR.MNU", &text, kMaxFile)) return;
  for (const std::string& s : ParseQzrMnu(text).wpSections) delWpOptionCom(s.c_str());
}

void getQzrVerStr(char* out) {
  std::string v;
  Out(out, VersionLine(0, 7, &v) ? v : "0.00", 8);
}

void getQzrDetailVerStr(char* out) {
  std::string v;
  Out(out, VersionLine(1, 23, &v) ? v : "0.00", 24);
}

// 0 means the head byte, or for list 2 just the type, is in the table; 1 covers both a miss and a
// drive or table that can't be used.
int16_t chkPcTypeWpList(uint8_t head, const char* drivePath, int16_t list, int16_t column) {
  if (!drivePath) return 1;
  char letter = drivePath[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return 1;
  uint16_t code = getdrvInf(static_cast<uint16_t>(letter - 'A'));
  if (code != 1 && code != 2 && code != 4 && code != 8) return 1;
  if (!g_kisyuLoaded) {
    std::string text;
    if (ReadBeside("KISYU.MNU", &text)) g_kisyu = ParseKisyuMnu(text);
    g_kisyuLoaded = true;
  }
  // Drive codes 2 and 8 are looked up under the fixed type 61, codes 1 and 4 under the type
  // iniReadPcTypeAndFddType gives.
  int type = (code == 8 || code == 2) ? 61 : iniReadPcTypeAndFddType();
  if (list == 1) {
    if (g_kisyu.wpw.empty()) return 1;
    for (const auto& r : g_kisyu.wpw)
      if (r.type == type && ContainsLetter(column == 0 ? r.col0 : r.col1, head)) return 0;
    return 1;
  }
  if (list == 2) {
    if (g_kisyu.wpf.empty()) return 1;
    for (int t : g_kisyu.wpf)
      if (t == type) return 0;
    return 1;
  }
  for (const auto& r : g_kisyu.wp)
    if (r.type == type && ContainsLetter(r.letters, head)) return 0;
  return 1;
}

int16_t mnuDiskInfoRead(MnuDiskInfo* rows) {
  std::string text;
  if (!rows || !ReadBeside("DISK.MNU", &text)) return -1;
  return DiskRows(text, rows);
}

int16_t mnuDiskInfoReadForInst(MnuDiskInfo* rows, const char* path) {
  std::string text;
  if (!rows || !path || !GetHost().ReadFile(path, &text, kMaxFile)) return -1;
  return DiskRows(text, rows);
}

int16_t nowSettingMnuDiskInfoRead(MnuDiskInfo* row) {
  if (!row) return 0;
  std::memset(row, 0, sizeof *row);
  // This default row stays when the file can't be read, where n is -1 and the loop does not run,
  // or when no row has the type; the first match replaces it whole.
  row->num[0] = 23;
  row->num[5] = 1;
  std::vector<MnuDiskInfo> rows(100);
  int16_t n = mnuDiskInfoRead(rows.data());
  uint16_t type = static_cast<uint16_t>(iniReadPcTypeAndFddType());
  for (int16_t i = 0; i < n; ++i) {
    if (rows[i].num[0] == type) {
      *row = rows[i];
      break;
    }
  }
  return 0;
}

int16_t getMojiCodeStr(int16_t kind, int16_t n, char* out) {
  std::string text;
  if (!ReadBeside("QZV.MNU", &text)) return -1;
  bool ended = false;
  std::vector<std::string> list = ParseQzvList(text, kind == 0 ? "#KNJCODE" : "#ANKCODE", &ended);
  if (n < 0 || static_cast<size_t>(n) >= list.size()) return 0;
  Out(out, list[n], 128);
  // 1 marks the last entry of a list that #END closed: of three entries, n = 2 gives 1 and n = 1
  // gives 0. An index outside the list also gives 0, with out untouched.
  return ended && static_cast<size_t>(n) + 1 == list.size() ? 1 : 0;
}

int16_t fnameMmojiChk(const char* name) {
  if (!name) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    // The second byte of a double-byte character may equal a backslash or |, so it is not tested.
    // A lead byte at the very end stops the check, which keeps p from stepping over the NUL.
    if (zqhelp::IsLead(*p)) {
      if (!p[1]) break;
      ++p;
      continue;
    }
    if (std::strchr("\\/:,;*?\"<>|", *p)) return 1;
  }
  return 0;
}

}  // extern "C"
