// Probemach's dialog logic: start-up, the machine-type check, the test matrix, the type
// buttons and the driver restore.
#include "probemach/probe.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/osfile.h"
#include "platterlib/driver/rawfddio.h"

namespace probemach {
namespace {

constexpr int32_t kOkLimit = 16;  // library statuses of 16 or less are success
// Above kOkLimit, so a mismatch in TestCell takes the same failure path as a library error and
// shows as ff.
constexpr int32_t kCompareFailed = 255;
// Holds the largest track in kSets: 1024 bytes × 8 sectors = 8192. A longer row needs this raised,
// since TestCell moves a whole track at once.
constexpr size_t kBufferBytes = 8192;

// Track numbers count both sides, so track 15 is cylinder 7, head 1. The first set's second row
// starts at track 1 because track 0 belongs to the row above it, in another sector size. Rows in a
// set must stay four, matching the loops over rows and cells.
const MediaRow kSets[3][4] = {
    {{"2HD 128×26 MF 0-0", 0x90, 1, 0, 0, 128, 26, 0, 0},
     {"2HD 256×26    0-7", 0x90, 1, 1, 1, 256, 26, 1, 15},
     {"2HD 256×26   8-19", 0x90, 1, 1, 1, 256, 26, 16, 39},
     {"2HD 256×26  20-73", 0x90, 1, 1, 1, 256, 26, 40, 153}},
    {{"2HD 128×26 MF 0-7", 0x90, 1, 0, 0, 128, 26, 0, 15},
     {"2HD 256×26   8-15", 0x90, 1, 1, 1, 256, 26, 16, 31},
     {"2HD 512×15  16-23", 0x90, 1, 1, 2, 512, 15, 32, 47},
     {"2HD 1024×8  24-31", 0x90, 1, 1, 3, 1024, 8, 48, 63}},
    {{"2DD 256×16  0-7", 0x10, 1, 1, 1, 256, 16, 0, 15},
     {"2DD 512× 8  8-15", 0x10, 1, 1, 2, 512, 8, 16, 31},
     {"2DD 512× 9 16-23", 0x10, 1, 1, 9, 512, 9, 32, 47},
     {"2DD 1024×5 24-31", 0x10, 1, 1, 3, 1024, 5, 48, 63}},
};

const char* const kOpNames[3] = {"Format", "Write", "Read"};

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  return buf;
}

bool ReadWhole(const std::string& path, std::string* out, size_t limit) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  out->clear();
  char buf[4096];
  bool ok = true;
  // The size is tested before each 4096-byte read, which bounds the memory used; a file longer
  // than limit comes back cut and still counts as read.
  while (out->size() < limit) {
    uint32_t done = 0;
    if (!osfile::Read(h, buf, sizeof(buf), &done)) {
      ok = false;
      break;
    }
    if (done == 0) break;
    out->append(buf, done);
  }
  return osfile::Close(h) && ok;
}

// Written beside the file and renamed over it, so a failure leaves the old one whole.
bool WriteBeside(const std::string& path, const std::string& tmp, const std::string& bytes) {
  osfile::Handle h = osfile::Open(tmp.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return false;
  uint32_t done = 0;
  bool ok = bytes.empty() ||
            (osfile::Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), &done) &&
             done == bytes.size());
  // Flush and Close stand to the left of && so that they run even after a failed write; the bytes
  // are flushed before the rename makes them the real file.
  ok = osfile::Flush(h) && ok;
  ok = osfile::Close(h) && ok;
  if (ok) ok = osfile::MoveOver(tmp.c_str(), path.c_str());
  if (!ok) osfile::Remove(tmp.c_str());
  return ok;
}

bool SameNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The [Data] values of Probemach.INI.
struct IniText {
  // Lines are held as read, without line ends, so Set changes one entry and leaves comments, other
  // keys and other sections in place. With duplicate sections or keys, the first one found counts.
  std::vector<std::string> lines;

  // Index of the section line, or -1.
  int Section(const char* name) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string l = Trim(lines[i]);
      if (l.size() >= 2 && l.front() == '[' && l.back() == ']' &&
          SameNoCase(Trim(l.substr(1, l.size() - 2)), name)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // Index of the key's line in the section starting at sec, or -1.
  int Key(int sec, const char* key) const {
    // The search ends at the next line opening with '['. A line such as ";Type=4" does not match,
    // as its key text is ";Type".
    for (size_t i = static_cast<size_t>(sec) + 1; i < lines.size(); ++i) {
      std::string l = Trim(lines[i]);
      if (!l.empty() && l.front() == '[') break;
      size_t eq = l.find('=');
      if (eq != std::string::npos && SameNoCase(Trim(l.substr(0, eq)), key)) return static_cast<int>(i);
    }
    return -1;
  }
  std::string Get(const char* key, const char* def) const {
    int sec = Section("Data");
    int k = sec < 0 ? -1 : Key(sec, key);
    // A key that is present with no value gives an empty string rather than def; IntOf then
    // supplies the default.
    if (k < 0) return def;
    const std::string& l = lines[static_cast<size_t>(k)];
    return Trim(l.substr(l.find('=') + 1));
  }
  void Set(const char* key, const std::string& value) {
    int sec = Section("Data");
    if (sec < 0) {
      lines.push_back("[Data]");
      sec = static_cast<int>(lines.size()) - 1;
    }
    int k = Key(sec, key);
    std::string line = std::string(key) + "=" + value;
    if (k >= 0) {
      lines[static_cast<size_t>(k)] = line;
    } else {
      // A new key goes after the section's last non-blank line. With "[Data]", "Type=4", "",
      // "[X]", at runs forward from 1 to 3, the next section, then back over the blank line to 2,
      // so the gap before "[X]" stays.
      size_t at = static_cast<size_t>(sec) + 1;
      while (at < lines.size() && Trim(lines[at]).rfind('[', 0) != 0) ++at;
      while (at > static_cast<size_t>(sec) + 1 && Trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<long>(at), line);
    }
  }
  static IniText Of(const std::string& text) {
    IniText t;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      // The last line may lack a newline; pos then moves past the end and the loop stops.
      if (end == std::string::npos) end = text.size();
      std::string l = text.substr(pos, end - pos);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      t.lines.push_back(l);
      pos = end + 1;
    }
    return t;
  }
  std::string Bytes() const {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
  }
};

int32_t IntOf(const std::string& s, int32_t def) {
  std::string t = Trim(s);
  // DecimalOf uses -1 for failure, so the sign is taken off first: "-1" becomes 1 and then -1,
  // while "--1" fails and gives def.
  bool neg = !t.empty() && t[0] == '-';
  int32_t v = DecimalOf(neg ? t.substr(1) : t);
  if (v < 0) return def;
  return neg ? -v : v;
}

}  // namespace

SettingsValues ParseSettingsText(const std::string& text) {
  IniText ini = IniText::Of(text);
  SettingsValues v;
  // Each default stands twice: as text for a missing key and as a number for a value that does not
  // parse.
  v.type = IntOf(ini.Get("Type", "199"), 199);
  v.os = IntOf(ini.Get("OS", "0"), 0);
  v.nx = IntOf(ini.Get("NX", "-1"), -1);
  return v;
}

// Type and NX alone are set; an OS entry already in the text is kept as it was.
std::string UpdateSettingsText(const std::string& text, int32_t type, int32_t nx) {
  IniText ini = IniText::Of(text);
  ini.Set("Type", std::to_string(type));
  ini.Set("NX", std::to_string(nx));
  return ini.Bytes();
}

int32_t JudgementType(const std::string& text) {
  // Just the first line counts, up to 255 characters: "12\r\nabc" gives 12, and a first line with
  // anything but digits after trimming gives -1.
  size_t end = text.find_first_of("\r\n");
  return DecimalOf(text.substr(0, std::min<size_t>(end == std::string::npos ? text.size() : end, 255)));
}

const MediaRow* MediaSet(int set) { return set >= 0 && set < 3 ? kSets[set] : nullptr; }

int OsCodeOfVersion(uint32_t v) {
  // The layout is GetVersion's: top bit set for the 9x family, major in the low byte, minor in the
  // next. A value ending in 0x0105 gives major 5, minor 1 and so 105; 5.2 gives 5, and 6.x gives
  // 99.
  if (v & 0x80000000u) return 1;
  uint32_t major = v & 0xFF, minor = (v >> 8) & 0xFF;
  switch (major) {
    case 3: return 3;
    case 4: return 4;
    case 5: return minor == 1 ? 105 : 5;
    default: return 99;
  }
}

const char* OsName(int os) {
  switch (os) {
    case 1: return "Windows9x/Me";
    case 3: return "WindowsNT3.51";
    case 4: return "WindowsNT4.0";
    case 5: return "Windows2000";
    case 105: return "WindowsXP";
    default: return "UnKnown Win";
  }
}

const char* VersionForType(int32_t t) {
  if (t == 1) return "3.1.2.2";
  if (t >= 2 && t <= 6) return "2.0.0.0";
  if (t >= 7 && t <= 10) return "2.2.0.0";
  if (t >= 11 && t <= 16) return "3.1.1.1";
  if (t > 16) return "おにゅー";
  return "";
}

std::vector<TypeRow> TypeList9x() {
  // Row 0 holds 0, which MachineTypeCheck reads as "go through the list". Type 4 sits at row 1, so
  // row numbers and types differ; type 1 comes last and is tried last.
  std::vector<TypeRow> rows{{"全て", 0}};
  for (int t = 4; t <= 16; ++t) rows.push_back({Format("マシンタイプ-%2d", t), t});
  rows.push_back({"マシンタイプ- 1", 1});
  return rows;
}

std::vector<TypeRow> TypeListNt() { return {{"専用ドライバ使用", 199}}; }

// The text carries cylinder, head and sector, so a sector read from the wrong place fails the
// comparison. Cylinder 3, head 1, s = 0 of 26 starts "03-01 01 / 26".
std::string SectorPattern(int cyl, int head, int s, const MediaRow& row) {
  return Format("%02d-%02d %02d / %2d   %d %d(%4d) %s", cyl, head, s + 1, row.sectors, row.mfm,
                row.code, row.length, "");
}

int32_t DecimalOf(const std::string& text) {
  std::string t = Trim(text);
  // Nine digits at most keep the sum within int32_t (999999999), so the loop cannot overflow.
  if (t.empty() || t.size() > 9) return -1;
  int32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

Probe::Probe(Host& host, View& view)
    : host_(host), view_(view), writeBuf_(kBufferBytes), readBuf_(kBufferBytes) {}

void Probe::ReadSettingsFile() {
  std::string text;
  if (!ReadWhole(settingsPath_, &text, 64 * 1024)) text.clear();
  SettingsValues v = ParseSettingsText(text);
  storedType_ = v.type;
  settingsOs_ = v.os;
  nx_ = v.nx;
}

bool Probe::WriteSettingsFile() {
  std::string text;
  // The file is read again rather than rebuilt from the fields, so entries this program does not
  // know survive.
  if (!ReadWhole(settingsPath_, &text, 64 * 1024)) text.clear();
  if (WriteBeside(settingsPath_, settingsPath_ + ".~new", UpdateSettingsText(text, storedType_, nx_))) {
    return true;
  }
  host_.Tell("Probemach.INI に書き込めませんでした。", "エラー");
  return false;
}

void Probe::OnInit() {
  SetProbemach(1);
  shift_ = host_.ShiftHeld();
  if (!host_.Ask("このチェックプログラムは、フロッピーディスクにテスト用データを\n"
                 "書き込みますので、既存のデータは一切読めなくなります。\n"
                 "十分に注意し、重要なフロッピーディスクは絶対に使用しないで下さい。\n\n\n"
                 "準備は、よろしいですか？",
                 "Probemach からの警告 !!")) {
    view_.Close();
    return;
  }
  std::string cur = host_.CurrentFolder();
  settingsPath_ = cur + (cur.empty() || cur.back() == '\\' || cur.back() == '/' ? "" : "\\") +
                  "Probemach.INI";
#ifndef _WIN32
  for (char& c : settingsPath_) {
    if (c == '\\') c = '/';
  }
#endif
  ReadSettingsFile();
  osCode_ = OsCodeOfVersion(host_.WindowsVersion());

  view_.Show(IDC_DETAIL, shift_);
  view_.Show(IDC_FROMSEL, shift_ && Is9x());
  view_.Show(IDC_ABORT, false);
  if (isPC98()) {
    nx_ = -1;
    view_.Show(IDC_TYPELIST, false);
    view_.Show(IDC_DETAIL, false);
    view_.SetText(IDC_MACHINE, "PC-9801 ｼﾘｰｽﾞ");
    detail_ = true;
  } else {
    // Set first so that ToggleDetail takes its closing branch, which sets the button text, the
    // window height and the flag to false together.
    detail_ = true;
    ToggleDetail();
    nx_ = 0;
    view_.SetText(IDC_MACHINE, "PC/AT互換機");
    if (Is9x()) {
      storedType_ = GetMachineType();
      rows_ = TypeList9x();
    } else {
      std::string dll = host_.ProgramFolder();
      if (!dll.empty() && dll.back() != '\\' && dll.back() != '/') dll += '\\';
      dll += "RAWFDDNTV.DLL";
#ifndef _WIN32
      for (char& c : dll) {
        if (c == '\\') c = '/';
      }
#endif
      osfile::Handle h = osfile::Open(dll.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
      ntvPresent_ = h != nullptr;
      if (h) osfile::Close(h);
      fdcType_ = host_.GetFdcMachineType();
      iniType_ = host_.ReadOmachineType();
      // A negative fdcType_ means the driver gave no type; iniType_ is then used, and 0 there
      // hides the type controls altogether.
      if (fdcType_ >= 0) {
        view_.SetText(IDC_DRIVERLINE, "専用ドライバ がインストール済みです。");
        view_.SetText(IDC_TYPEEDIT, std::to_string(fdcType_));
      } else if (iniType_ != 0) {
        view_.SetText(IDC_DRIVERLINE, "専用ドライバ がインストールされていません。");
        view_.SetText(IDC_TYPEEDIT, std::to_string(iniType_));
      } else {
        view_.SetText(IDC_DRIVERLINE, "専用ドライバ が使用出来ません。");
        for (int id : {IDC_TYPEEDIT, IDC_TYPELABEL, IDC_SETTYPE, IDC_SETFROMFD}) view_.Show(id, false);
      }
      rows_ = TypeListNt();
    }
    view_.ListClear(IDC_TYPELIST);
    int select = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
      view_.ListAdd(IDC_TYPELIST, rows_[i].name);
      if (rows_[i].value == storedType_ && select == 0) select = static_cast<int>(i);
    }
    view_.ListSelect(IDC_TYPELIST, select);
  }
  // The type controls belong to the NT family's special driver.
  if (Is9x()) {
    for (int id : {IDC_DRIVERLINE, IDC_TYPEEDIT, IDC_TYPELABEL, IDC_SETTYPE, IDC_SETFROMFD}) {
      view_.Show(id, false);
    }
  }
  // On the NT family nx_ is non-zero here just for PC-98, as the PC/AT branch has set it to 0.
  if (!Is9x() && nx_ != 0) view_.Enable(IDC_OP_FORMAT, false);

  // The first match wins, so an answering special driver takes precedence over RAWFDDNTV.DLL being
  // present. With 0 no library is begun and started_ is not set.
  int library = 0;
  if (Is9x()) library = 1;
  else if (fdcType_ >= 0) library = 4;
  else if (nx_ != 0) library = 2;
  else if (ntvPresent_) library = 3;
  if (library != 0) {
    BeginRAWFDDIO(library);
    started_ = true;
  }

  view_.ListClear(IDC_DRIVELIST);
  int drives = 0;
  // The list ends at 0. An entry counts when the high half of its low byte is 9, as in 0x90 or
  // 0x91.
  for (const uint16_t* d = getdevlist(); d && *d; ++d) {
    if (((*d & 0xFF) >> 4) == 0x9) view_.ListAdd(IDC_DRIVELIST, Format("FDD%d", drives++));
  }
  view_.ListSelect(IDC_DRIVELIST, 0);
  driveIndex_ = 0;
  driveCode_ = 0x90;

  view_.SetText(IDC_OS, OsName(osCode_));
  view_.SetText(IDC_BUFSIZE, Format("BuffSize = %d", GetBufferSize()));
  view_.SetChecked(IDC_SET_IBM, true);
  view_.SetChecked(IDC_OP_READ, true);
  SetupMediaSet(0);
  view_.Centre();
}

void Probe::ToggleDetail() {
  // detail_ tells the state before the click; it also decides in OnStart between the matrix and
  // the machine-type check.
  if (detail_) {
    view_.SetText(IDC_DETAIL, "詳細ﾁｪｯｸ(&C) >>");
    view_.Enable(IDC_FROMSEL, true);
    view_.SetExpanded(false);
    detail_ = false;
  } else {
    view_.SetText(IDC_DETAIL, "<< 詳細ﾁｪｯｸ(&C)");
    view_.Enable(IDC_FROMSEL, false);
    view_.SetExpanded(true);
    detail_ = true;
  }
}

void Probe::SetupMediaSet(int set) {
  const MediaRow* rows = MediaSet(set);
  if (!rows) return;
  mediaSet_ = set;
  view_.SetChecked(IDC_SET_IBM, set == 0);
  view_.SetChecked(IDC_SET_2HD, set == 1);
  view_.SetChecked(IDC_SET_2DD, set == 2);
  for (int r = 0; r < 4; ++r) {
    view_.SetText(IDC_ROW1 + r, rows[r].label);
    view_.SetChecked(IDC_ROW1 + r, r < 2 || set != 0);
    // Cells run row by row, three to a row: row 2, op 1 is IDC_CELL + 7, the same sum TestCell
    // uses.
    for (int op = 0; op < 3; ++op) view_.SetText(IDC_CELL + r * 3 + op, "");
  }
}

void Probe::OnCommand(int id) {
  switch (id) {
    case IDC_DRIVELIST: {
      int sel = view_.ListSelection(IDC_DRIVELIST);
      driveIndex_ = sel < 0 ? 0 : sel;
      driveCode_ = 0x90 | driveIndex_;
      break;
    }
    case IDC_START: OnStart(); break;
    case IDC_END: view_.Close(); break;
    // Arrives while a test is still on the stack, through PumpAndPoll; the loops notice the flag
    // between tracks or rows.
    case IDC_ABORT: abort_ = true; break;
    case IDC_DETAIL: ToggleDetail(); break;
    case IDC_SETTYPE: SetTypeFromEdit(); break;
    case IDC_SETFROMFD: SetTypeFromFloppy(); break;
    // The set chosen takes effect at once: its rows are set up as at start-up.
    case IDC_SET_IBM: SetupMediaSet(0); break;
    case IDC_SET_2HD: SetupMediaSet(1); break;
    case IDC_SET_2DD: SetupMediaSet(2); break;
    default: break;
  }
}

void Probe::OnDestroy() {
  // No library is bound for a dialog that never started (the warning answered No).
  if (isRAWFDDIO()) dbend();
  EndRAWFDDIO();
}

void Probe::OnStart() {
  int sel = view_.ListSelection(IDC_TYPELIST);
  // No selection, the empty list of a PC-98 and the "all" row give 0, which leaves the stored type
  // and the file alone.
  int32_t value = sel >= 0 && static_cast<size_t>(sel) < rows_.size() ? rows_[static_cast<size_t>(sel)].value : 0;
  bool restart = false;
  if (value == 199 && storedType_ != 199) restart = RestoreDriver();
  if (value != 0) {
    storedType_ = value;
    WriteSettingsFile();
  }
  if (restart) {
    if (const char* step = host_.EnableShutdownPrivilege()) {
      host_.Tell("再起動に失敗しました\nマシンを再起動させて下さい", step);
      return;
    }
    host_.Restart();
    view_.Close();
    return;
  }
  if (detail_) TestMatrix();
  else MachineTypeCheck();
}

// Floppy.org goes beside Floppy.sys under a name of its own, is renamed over it and only
// then deleted, so a failure part-way leaves both files whole.
bool Probe::RestoreDriver() {
  if (!host_.Ask("ドライバを元の状態に戻しますので、マシンを再起動します。\nよろしいですか？", "確認")) {
    return false;
  }
  std::string dir = host_.SystemFolder() + "\\drivers\\";
#ifndef _WIN32
  for (char& c : dir) {
    if (c == '\\') c = '/';
  }
#endif
  const std::string sys = dir + "Floppy.sys", org = dir + "Floppy.org", tmp = dir + "Floppy.~sy";
  std::string bytes;
  // The order matters: the backup is read before Floppy.sys is touched, and the read-only
  // attribute is cleared before the rename.
  bool ok = ReadWhole(org, &bytes, 16u << 20) && host_.MakeWritable(sys) && WriteBeside(sys, tmp, bytes);
  if (!ok) {
    host_.Tell("ドライバを元の状態に戻せません", "エラー");
    return false;
  }
  osfile::Remove(org.c_str());  // the driver is back either way
  return true;
}

// Messages are still handled during a test, so Start is disabled to stop a second one beginning
// inside the first.
void Probe::Buttons(bool running) {
  view_.Show(IDC_ABORT, running);
  view_.Enable(IDC_START, !running);
  view_.Enable(IDC_END, !running);
  view_.Enable(IDC_DETAIL, !running);
}

void Probe::PumpAndPoll() { host_.Pump(); }

// Returns 1 when all three flags are set. Flag 1: a 256-byte MFM sector on cylinder 1 reads with
// this type. Flag 4: a 128-byte sector on cylinder 0 then reads with mfm 0. Flag 2: on 9x, the
// first read fails under type 9999 or the row's value is 0; elsewhere it is set without a test.
// Both reads good and the 9999 read failing give 1 + 4 + 2 = 7, "(OK)"; 3 shows no mark, the rest
// "(NG)".
int Probe::CheckRow(int row, int* flagsOut) {
  const TypeRow& r = rows_[static_cast<size_t>(row)];
  view_.ListSetRow(IDC_TYPELIST, row, r.name + " : Check");
  view_.ListSelect(IDC_TYPELIST, row);
  int flags = 0;
  uint8_t buf[256];
  SetMachineType(r.value);
  fdd_motor(0x90, 1);
  if (dskred(buf, 256, 0x90, 0, 1, 1, 0, 1, 1) <= kOkLimit) {
    flags |= 1;
    if (dskred(buf, 128, 0x90, 0, 0, 0, 0, 1, 0) <= kOkLimit) flags |= 4;
  }
  fdd_motor(0x90, 0);
  if (Is9x()) {
    if (flags & 1) {
      SetMachineType(9999);
      fdd_motor(0x90, 1);
      int32_t st = dskred(buf, 256, 0x90, 0, 1, 1, 0, 1, 1);
      fdd_motor(0x90, 0);
      if (r.value == 0 || st > kOkLimit) flags |= 2;
    }
  } else {
    flags |= 2;
  }
  const char* mark = flags == 7 ? "(OK)" : flags == 3 ? "" : "(NG)";
  view_.ListSetRow(IDC_TYPELIST, row, Format("%s : %s %02X", r.name.c_str(), mark, flags));
  if (flagsOut) *flagsOut = flags;
  return flags == 7 ? 1 : 0;
}

void Probe::MachineTypeCheck() {
  abort_ = false;
  Buttons(true);
  view_.SetText(IDC_STATUS1, "● チェック中です。");
  view_.SetText(IDC_STATUS2, "");
  view_.SetText(IDC_STATUS3, "");
  int sel = view_.ListSelection(IDC_TYPELIST);
  if (sel < 0) sel = 0;
  int passed = -1;
  if (!rows_.empty()) {
    bool fromSel = view_.Checked(IDC_FROMSEL);
    if (fromSel || rows_[static_cast<size_t>(sel)].value == 0) {
      // Row 0 is the "all" entry, so a full run starts at 1; with IDC_FROMSEL ticked and row 5
      // chosen it starts at 5. Either run ends at the first row that passes.
      int first = fromSel && sel > 0 ? sel : 1;
      for (int r = first; r < static_cast<int>(rows_.size()); ++r) {
        PumpAndPoll();
        if (abort_) break;
        if (CheckRow(r)) {
          passed = r;
          break;
        }
      }
    } else if (CheckRow(sel)) {
      passed = sel;
    }
  }
  if (passed >= 0) {
    view_.SetText(IDC_STATUS1, "● この機種では、IBM標準フォーマットを扱えます。");
    view_.SetText(IDC_STATUS2, "OKとなったマシンタイプをVelmora32のオプション-[機種設定]に設定して下さい。");
    if (Is9x()) {
      view_.SetText(IDC_STATUS3, std::string("このマシンタイプはVelmora32のバージョン ") +
                                     VersionForType(rows_[static_cast<size_t>(passed)].value) +
                                     "以降にて設定可能です。");
    }
  } else {
    view_.SetText(IDC_STATUS1, "● この機種では、IBM標準フォーマットを扱えません。");
  }
  host_.Tell(abort_ ? "中止しました" : "終了しました", "Message");
  Buttons(false);
}

// Returns -1 on the first track that fails, otherwise 0, also when stopped by Abort, so MatrixPass
// checks abort_ itself. Both ways out of the loop switch the motor off.
int Probe::TestCell(int rowIndex, int op, bool readOnly) {
  const MediaRow& row = MediaSet(mediaSet_)[rowIndex];
  if (row.sectors == 0) return 0;
  const int cell = IDC_CELL + rowIndex * 3 + op;
  // Base 0x90 with drive 1 gives 0x91, and 0x10 gives 0x11; bit 0x80 picks the density label.
  const int32_t drive = row.base + driveIndex_;
  const char* density = (drive & 0x80) ? "2HD" : "2DD";
  const char* enc = row.mfm ? "MFM" : "MF";
  const int32_t bytes = row.length * row.sectors;
  view_.SetText(IDC_LOG, "");
  fdd_init_rpm(drive, row.code);
  fdd_init(drive);
  fdd_motor(drive, 1);
  for (int t = row.firstTrack; t <= row.lastTrack && !abort_; ++t) {
    const int cyl = t / 2, head = t % 2;
    view_.SetText(IDC_LOG, Format("%s  %s   %2d  %2d  %2d  %4d\t%s", density, enc, cyl, head, 1,
                                  row.length, "処理中"));
    // The pattern is built whatever the op, as a read may be compared with it. Bytes after the
    // text and its terminator stay zero.
    std::memset(writeBuf_.data(), 0, writeBuf_.size());
    for (int s = 0; s < row.sectors; ++s) {
      std::string p = SectorPattern(cyl, head, s, row);
      std::memcpy(writeBuf_.data() + static_cast<size_t>(s) * row.length, p.c_str(),
                  std::min<size_t>(p.size() + 1, static_cast<size_t>(row.length)));
    }
    view_.SetText(IDC_STATUS2, Format("FDD #%d %s Test ･･･", driveIndex_, kOpNames[op]));
    int32_t st = 0;
    if (op == 0) {
      st = dskfmt(drive, row.mode, row.mfm, cyl, head, 32, row.code);
    } else if (op == 1) {
      st = dskwrt(writeBuf_.data(), bytes, drive, row.mode, row.mfm, cyl, head, 1, row.code);
    } else {
      std::memset(readBuf_.data(), 0, readBuf_.size());
      st = dskred(readBuf_.data(), bytes, drive, row.mode, row.mfm, cyl, head, 1, row.code);
      if (!readOnly && st <= kOkLimit &&
          std::memcmp(readBuf_.data(), writeBuf_.data(), static_cast<size_t>(bytes)) != 0) {
        st = kCompareFailed;
      }
    }
    view_.SetText(IDC_LOG, Format("%s  %s   %2d  %2d  %2d  %4d\t%02x", density, enc, cyl, head, 1,
                                  row.length, static_cast<unsigned>(st)));
    view_.SetText(cell, Format("CC:%2d H:%d Stu:%02x", cyl, head, static_cast<unsigned>(st)));
    PumpAndPoll();
    if (st > kOkLimit) {
      fdd_motor(drive, 0);
      return -1;
    }
  }
  if (!abort_) view_.SetText(cell, "Test Ok");
  fdd_motor(drive, 0);
  return 0;
}

// A read is compared with the pattern only when this pass wrote the track: after a format
// alone the track holds the fill bytes, and a healthy diskette must not fail.
bool Probe::MatrixPass(bool readOnly) {
  // Format is dropped on the NT family when nx_ is non-zero, whatever the box that OnInit disabled
  // shows.
  const bool ops[3] = {view_.Checked(IDC_OP_FORMAT) && !(!Is9x() && nx_ != 0),
                       view_.Checked(IDC_OP_WRITE), view_.Checked(IDC_OP_READ)};
  for (int r = 0; r < 4; ++r) {
    if (!view_.Checked(IDC_ROW1 + r)) continue;
    // A row goes through its ticked operations over its whole track range before the next row
    // starts.
    for (int op = 0; op < 3; ++op) {
      if (!ops[op]) continue;
      PumpAndPoll();
      if (abort_) return false;
      if (TestCell(r, op, readOnly) != 0) return false;
      if (abort_) return false;
    }
  }
  return true;
}

void Probe::TestMatrix() {
  abort_ = false;
  Buttons(true);
  if (Is9x() && nx_ == 0) {
    int sel = view_.ListSelection(IDC_TYPELIST);
    if (sel >= 0 && static_cast<size_t>(sel) < rows_.size()) SetMachineType(rows_[static_cast<size_t>(sel)].value);
  }
  view_.SetText(IDC_STATUS1, "● チェック中です。");
  view_.SetText(IDC_STATUS2, "");
  view_.SetText(IDC_STATUS3, "");
  // Ctrl wins over Shift. Ctrl repeats past failures until 64 passes have failed, Shift repeats
  // until the first failure, and with neither there is one pass; Abort ends all three.
  const bool ctrl = host_.CtrlHeld();
  const bool repeat = !ctrl && host_.ShiftHeld();
  const bool readOnly = !view_.Checked(IDC_OP_WRITE);
  if (ctrl) {
    int failed = 0;
    for (int pass = 1; failed < 64 && !abort_; ++pass) {
      host_.DrawOnScreen(Format("Test Count = %3d  (Err=%d)", pass, failed));
      // An aborted pass also returns false and must not count as an error.
      if (!MatrixPass(readOnly) && !abort_) ++failed;
    }
  } else if (repeat) {
    for (int pass = 1; !abort_; ++pass) {
      host_.DrawOnScreen(Format("Test Count = %3d  ", pass));
      if (!MatrixPass(readOnly)) break;
    }
  } else {
    MatrixPass(readOnly);
  }
  Buttons(false);
  view_.SetText(IDC_STATUS1, "");
  view_.SetText(IDC_STATUS2, "");
  view_.SetText(IDC_STATUS3, "");
  host_.Tell(abort_ ? "中止しました" : "終了しました", "Message");
}

void Probe::StoreType(int32_t type) {
  int r = host_.SetFdcMachineType(type);
  // WriteOmachineType is reached only when the driver setter returns non-zero, and it signals
  // success with non-zero, the other way round.
  bool ok = r == 0 || host_.WriteOmachineType(type) != 0;
  if (!ok) {
    host_.Tell("機種タイプを設定出来ませんでした。\n設定値を元に戻します。", "エラー");
    view_.SetText(IDC_TYPEEDIT, std::to_string(fdcType_ >= 1 ? fdcType_ : iniType_));
    return;
  }
  // fdcType_ follows only when the driver took the value and had given a type at start-up;
  // iniType_ changes in both cases.
  if (r == 0 && fdcType_ >= 0) fdcType_ = type;
  iniType_ = type;
  view_.SetText(IDC_TYPEEDIT, std::to_string(type));
  host_.Tell("設定が完了しました。", "確認");
}

void Probe::SetTypeFromEdit() {
  if (!host_.Ask("専用ドライバの機種タイプを変更します。\nよろしいですか？", "確認")) return;
  int32_t v = DecimalOf(view_.Text(IDC_TYPEEDIT));
  // Text that is not a number comes back as -1 and fails here too; 9999 is kept out, being the
  // type CheckRow sets for its comparison read.
  if (v < 1 || v > 9998) {
    host_.Tell("機種タイプが異常のため、設定値を元に戻します。", "確認");
    view_.SetText(IDC_TYPEEDIT, std::to_string(fdcType_ >= 1 ? fdcType_ : iniType_));
    return;
  }
  StoreType(v);
}

void Probe::SetTypeFromFloppy() {
  if (!host_.Ask("作成した機種判定用 FD から専用ドライバの機種タイプを設定します。\n"
                 "機種判定用 FD をフロッピードライブ ( A ドライブ ) にセットして下さい。\n\n"
                 "準備はよろしいですか？",
                 "確認")) {
    return;
  }
  std::string text;
  if (!ReadWhole(host_.JudgementFile(), &text, 4096)) {
    host_.Tell("機種判定用 FD ではありません。", "確認");
    return;
  }
  int32_t v = JudgementType(text);
  // The limits are the same as for a typed value, and -1 from an unreadable first line falls
  // outside them.
  if (v < 1 || v > 9998) {
    host_.Tell("機種タイプが正しく読み込めませんでした。", "確認");
    return;
  }
  StoreType(v);
}

}  // namespace probemach
