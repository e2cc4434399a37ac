/*
 * Finds the floppy machine type for this computer in a text list and stores the choice through the
 * MachineHost. Load parses the list and looks for the row that fits the running Windows and the
 * stored Machine name. RunMachineTypeSetup settles what it can from that state and calls RunScreen
 * where a choice remains. A Screen offers rows of this Windows; Ok stores the selection through
 * OkOnce and passes types without a leading "/" on to ReplaceDriver. Rows are found again by
 * display name, so names must be unique within one Windows version.
 */
#include "app/shell/screens/machtype_core.h"

#include <cstdio>
#include <cstring>

#include "common/cp932.h"

namespace machtype {
namespace {

// Lowers ASCII letters only. A double-byte character is skipped whole, because its second byte can
// lie in the range of A to Z and changing it would make another character.
std::string Lower(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (cp932::IsLead(s[i]) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
  }
  return s;
}
bool SameNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

uint16_t SeriesCode(const std::string& t) {
  const std::string l = Lower(t);
  return l == "pc98" ? kPC98 : l == "fmv" ? kFMV : l == "98nx" ? k98NX : l == "pcat" ? kPCAT : 0;
}
// Gives the same codes as WinCode, so that a row can be compared with the running system; "winuk"
// is its 999. An unknown name gives 0, which WinCode does not return, so such a row matches no
// Windows.
uint16_t WinOf(const std::string& t) {
  static const struct { const char* n; uint16_t c; } w[] = {
      {"win95", 95}, {"nt351", 351}, {"nt400", 400}, {"w2000", 500}, {"winxp", 510},
      {"winvista", 600}, {"win7", 610}, {"winuk", 999}};
  const std::string l = Lower(t);
  for (const auto& x : w) {
    if (l == x.n) return x.c;
  }
  return 0;
}
uint16_t LibOf(const std::string& t) {
  const std::string l = Lower(t);
  return l == "rawfdd32" ? 1 : l == "rawfddnt" ? 2 : l == "rawfddntv" ? 3 : l == "rawfddxp" ? 4 : 0;
}

// The number after "/" (atoi).
int32_t TypeNumber(const std::string& type) {
  // Reading starts behind the first character, so "/205" gives 205 and a lone "/" gives 0.
  // Clamping after each digit keeps v far below the 64-bit limit however many digits follow.
  int64_t v = 0;
  size_t i = 1;
  bool neg = false;
  if (i < type.size() && (type[i] == '-' || type[i] == '+')) neg = type[i++] == '-';
  for (; i < type.size() && type[i] >= '0' && type[i] <= '9'; ++i) {
    v = v * 10 + (type[i] - '0');
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return static_cast<int32_t>(neg ? -v : v);
}

constexpr char kEndText[] = "設定の変更により Velmora32 を終了します。\nもう一度 Velmora32 を起動させて下さい。";

uint32_t DllForKind(int32_t kind) { return kind == 2 ? 2 : kind == 3 ? 3 : 4; }

}  // namespace

const char kWriteRefused[] = "設定を書き込めませんでした。\n設定は変更されていません。";

// Reads only what stands between double quotes. A row ends at a carriage return, with or without a
// line feed, or with the text. Missing fields become empty; fields past the fifth and rows past
// 1024 are dropped. "98NX","win95","/205","rawfdd32","X" gives series k98NX, windows 95, type
// /205, library 1 and display X.
std::vector<TypeRow> ParseTypeList(const std::string& text) {
  std::vector<TypeRow> rows;
  std::vector<std::string> fields;
  std::string cur;
  bool inField = false, any = false;
  auto endRow = [&]() {
    if (any && rows.size() < 1024) {
      fields.resize(5);
      TypeRow r;
      r.series = SeriesCode(fields[0]);
      r.windows = WinOf(fields[1]);
      r.type = fields[2];
      r.library = LibOf(fields[3]);
      r.display = fields[4];
      rows.push_back(r);
    }
    fields.clear();
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inField) {
      if (cp932::IsLead(c) && i + 1 < text.size()) {
        cur += c;
        cur += text[++i];
      } else if (c == '"') {
        inField = false;
        if (fields.size() < 5) fields.push_back(cur.substr(0, 255));
      } else {
        cur += c;
      }
    } else if (c == '"') {
      inField = true;
      any = true;
      cur.clear();
    } else if (c == '\r') {
      endRow();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  endRow();
  return rows;
}

uint16_t WinCode(const sysapi::WinVersion& v) {
  if (!v.nt) return 95;
  switch (v.major) {
    case 3: return 351;
    case 4: return 400;
    case 5: return v.minor == 1 ? 510 : 500;
    case 6: return v.minor == 1 ? 610 : 600;
    default: return 999;
  }
}

const char* WinName(uint16_t code) {
  switch (code) {
    case 95: return "Windows95/98";
    case 351: return "WindowsNT 3.51";
    case 400: return "WindowsNT 4.00";
    case 500: return "Windows2000";
    case 510: return "WindowsXP";
    case 600: return "Windows Vista";
    case 610: return "Windows 7";
    default: return "UnKnown Win";
  }
}

const char* SeriesName(uint16_t s) {
  switch (s) {
    case kPC98: return "PC98";
    case kFMV: return "FMV";
    case k98NX: return "98NX";
    case kPCAT: return "PCAT";
    default: return "";
  }
}

State Load(MachineHost& h, sysapi::System& sys, const std::string& typelist) {
  State s;
  s.rows = ParseTypeList(typelist);
  s.win = WinCode(sys.Version());
  s.series = (sys.KeyboardSubtype() & 0xFF00) ? kPC98 : kNoSeries;
  if (!h.ConfigPresent()) return s;
  if (auto v = h.GetStr("Series")) s.series = SeriesCode(*v);
  s.fmvKit = h.GetStr("FMV-NTKit").has_value();
  if (auto m = h.GetStr("Machine")) {
    for (size_t i = 0; i < s.rows.size(); ++i) {
      // The Windows code must match too: a name stored under another Windows leaves current unset
      // unless this one has a row of the same name, and the setup then runs again.
      if (s.rows[i].windows == s.win && SameNoCase(s.rows[i].display, *m)) {
        s.current = static_cast<int>(i);
        break;
      }
    }
  }
  return s;
}

// Returns 1 when the type is already known, is settled here or an error was reported, and 0 once
// RunScreen has returned true. PC98 is settled first; for the rest the Windows version decides
// where a type is looked for.
int RunMachineTypeSetup(MachineHost& h, sysapi::System& sys, const std::string& typelist) {
  State s = Load(h, sys, typelist);
  if (s.current >= 0) return 1;
  if (!h.ConfigPresent()) {
    h.Message("レジストリに必要な情報が存在しません\nVelmora32 を再インストールして下さい。", "エラー");
    return 1;
  }
  // Every write is checked; a refused one is reported and nothing further is changed, so
  // the next start tries again.
  bool ok = true;
  auto str = [&](const char* n, const std::string& v) { ok = ok && h.SetStr(n, v); };
  auto dw = [&](const char* n, uint32_t v) { ok = ok && h.SetDword(n, v); };
  auto done = [&](bool driver, char ibmflg) {
    if (!ok) {
      h.Message(kWriteRefused, "エラー");
      return 1;
    }
    h.SetFloppyFlags(driver, ibmflg);
    if (!h.SavePrm()) h.Message(kWriteRefused, "エラー");
    return 1;
  };
  if (s.series == kPC98) {
    if (s.win == 95) {
      str("Machine", "PC-98シリーズ(Win95/98)");
      str("DriverName", "/0");
      dw("Dll", 1);
    } else {
      str("Machine", s.win == 351 ? "PC-98シリーズ(NT3.51)" : "PC-98シリーズ(NT4.0)");
      str("DriverName", "/0");
      dw("Dll", 2);
    }
    str("Series", "PC98");
    dw("通信ONLY", 0);
    dw("MTYPE", 0);
    return done(true, '0');
  }
  // The old value is read before the next line clears it, because the Windows 95 branch depends on
  // it: 9999 takes the type from MTYPE, 0 asks the driver, and anything else leaves type at 0 and
  // goes on to the row count.
  const uint32_t dllWas = h.GetDword("Dll");
  dw("Dll", 0);
  if (s.win == 95) {
    int32_t type = 0;
    if (dllWas == 9999) type = static_cast<int32_t>(h.GetDword("MTYPE"));
    else if (dllWas == 0) type = h.DriverMachineType();
    if (type != 0 && (dllWas == 9999 || dllWas == 0)) {
      char text[64];
      std::snprintf(text, sizeof text, "マシンタイプ - %2d", type);
      str("Machine", text);
      str("Series", "PCAT");
      dw("Dll", 1);
      if (!ok) h.Message(kWriteRefused, "エラー");
      return 1;
    }
  } else if (s.win == 351 || s.win == 400) {
    str("Machine", "標準のドライバを使用する");
    str("DriverName", "/0");
    dw("Dll", 2);
    str("Series", "PCAT");
    dw("通信ONLY", 0);
    dw("MTYPE", 0);
    return done(true, '1');
  } else {
    const int32_t fdc = h.GetFdcMachineType();
    // An answer from 0 to 9998 counts as a type. After a negative one ReadOmachineType must give a
    // nonzero value, and 9999 or more goes on to the row count.
    if ((fdc >= 0 && fdc <= 9998) || (fdc < 0 && h.ReadOmachineType() != 0)) {
      str("Machine", "専用ドライバを使用する");
      str("DriverName", "/0");
      dw("Dll", DllForKind(h.GetFloppyDriverKind()));
      str("Series", "PCAT");
      dw("通信ONLY", 0);
      dw("MTYPE", 0);
      return done(true, '0');
    }
  }
  if (!ok) {
    h.Message(kWriteRefused, "エラー");
    return 1;
  }
  int nx = 0, fmv = 0, at = 0;
  for (const TypeRow& r : s.rows) {
    if (r.windows != s.win) continue;
    if (r.series == k98NX) ++nx;
    if (r.series == kFMV && s.fmvKit) ++fmv;
    if (r.series == kPCAT) ++at;
  }
  // The screen opens only if some series has two or more rows for this Windows. With nx 1, fmv 0
  // and at 1 the setup stores communication only; nx 2 alone is enough to open the screen.
  if (nx <= 1 && fmv <= 1 && at <= 1) {
    dw("通信ONLY", 1);
    str("Series", "");
    dw("Dll", 0);
    str("Machine", "通信データのみ");
    str("DriverName", "");
    return done(false, '1');
  }
  if (!h.RunScreen()) {
    h.Message("この機能は使用できません", "エラー");
    return 1;
  }
  return 0;
}

// Both sector reads under the type must answer 16 or less. The first read is then repeated under
// 9999 and must answer more, which shows that the type made the disk readable; type 0 is spared
// this. For type 5 the answers 0, 0, 17 pass and 0, 0, 16 do not. After a good first read the host
// is left at 9999.
bool TestMachineType(MachineHost& h, int32_t type) {
  h.SetMachineType(type);
  h.Motor(true);
  const bool first = h.ReadSector(true, 1, 1) <= 16;
  const bool second = first && h.ReadSector(false, 0, 0) <= 16;
  h.Motor(false);
  bool third = false;
  if (first) {
    h.SetMachineType(9999);
    h.Motor(true);
    const int32_t r = h.ReadSector(true, 1, 1);
    h.Motor(false);
    third = type == 0 || r > 16;
  }
  return first && second && third;
}

Screen::Screen(MachineHost& h, sysapi::System& sys, const std::string& typelist)
    : h_(h), sys_(sys), st_(Load(h, sys, typelist)) {
  winText_ = WinName(st_.win);
  if (st_.current >= 0) currentText_ = st_.rows[st_.current].display;
  for (size_t i = 0; i < st_.rows.size(); ++i) {
    const TypeRow& r = st_.rows[i];
    if (r.windows != st_.win) continue;
    if (r.series == kFMV && !(st_.win == 95 || st_.fmvKit || r.type.compare(0, 1, "/") == 0))
      continue;
    // list_ and rowOf_ grow together, so one index serves both; sel_ is such an index, or -1 for
    // an empty list.
    list_.push_back(r.display);
    rowOf_.push_back(static_cast<int>(i));
  }
  sel_ = list_.empty() ? -1 : 0;
  if (st_.current >= 0) {
    for (size_t i = 0; i < list_.size(); ++i) {
      if (SameNoCase(list_[i], currentText_)) {
        sel_ = static_cast<int>(i);
        break;
      }
    }
  }
  if (st_.win >= 500 && h_.GetFloppyDriverKind() == 4) {
    const int32_t t = h_.ReadOmachineType();
    if (t > 0) {
      boxOpening_ = t;
      boxText_ = std::to_string(t);
      boxShown_ = true;
    }
  }
}

void Screen::TypeChosen(bool ok, int32_t type) {
  // 9999 is the other screen's "nothing chosen": it never reaches the box.
  if (ok && type > 0 && type < 9999) boxText_ = std::to_string(type);
}

// Takes the result of writes already made and shows the refusal at most once until OkOnce clears
// refused_. Callers join their writes with &&, so the first refusal stops the rest.
bool Screen::Write(bool ok) {
  if (!ok && !refused_) {
    refused_ = true;
    h_.Message(kWriteRefused, "エラー");
  }
  return ok;
}

// Tries the rows of this Windows typed /200 to /299 with the machine type n - 200, so /205 tests
// 5, and stops at the first that passes. sel_ moves to a row before its test, so on success it
// already stands where OkOnce and Ok read it.
bool Screen::AutoJudge() {
  if (!h_.AskYesNo("自動判定を行うには、１ＭＢのＩＢＭ標準フォーマットＦＤが必要です。\nＩＢＭ標準フォーマットされたＦＤをセットして下さい。\nなお、「自動判定」は数分かかる場合があります。\n\n準備はよろしいですか？",
                   "確認"))
    return false;
  for (size_t i = 0; i < st_.rows.size(); ++i) {
    const TypeRow& r = st_.rows[i];
    if (r.windows != st_.win || r.type.compare(0, 1, "/") != 0) continue;
    const int32_t n = TypeNumber(r.type);
    if (n < 200 || n > 299) continue;
    for (size_t k = 0; k < rowOf_.size(); ++k) {
      if (SameNoCase(list_[k], r.display)) {
        sel_ = static_cast<int>(k);
        break;
      }
    }
    if (TestMachineType(h_, n - 200)) return true;
  }
  return false;
}

// One round of Ok. kStay keeps the window open, kDone ends the rounds, and kAgain asks for another
// because the detection moved sel_. *changed is set but not cleared here, so a change in the first
// round survives the second.
Screen::Step Screen::OkOnce(bool* changed) {
  if (sel_ < 0 || sel_ >= static_cast<int>(list_.size())) return Step::kDone;
  const std::string text = list_[sel_];
  const auto stored = h_.GetStr("Machine");
  if (!(stored && *stored == text)) *changed = true;
  const TypeRow* row = nullptr;
  for (const TypeRow& r : st_.rows) {
    if (r.windows == st_.win && SameNoCase(r.display, text)) {
      row = &r;
      break;
    }
  }
  if (!row) return Step::kStay;  // no row of this Windows: nothing is chosen
  // The dedicated-driver box is checked before anything is written.
  int32_t box = 0;
  if (boxShown_) {
    // Nine digits are the most that surely fit box: 999999999 is below 2147483647. An empty text
    // gives 0.
    const std::string t = boxText_.substr(0, 9);
    for (char c : t) {
      if (c < '0' || c > '9') {
        h_.Message("設定した機種タイプが正しくありません。\n機種タイプを再度設定して下さい。", "確認");
        return Step::kStay;
      }
    }
    for (char c : t) box = box * 10 + (c - '0');
  }
  refused_ = false;
  const uint32_t dll = st_.win >= 500 ? DllForKind(h_.GetFloppyDriverKind()) : row->library;
  if (!Write(h_.SetStr("Series", SeriesName(row->series)) && h_.SetDword("Dll", dll) &&
             h_.SetDword("通信ONLY", 0)))
    return Step::kStay;
  h_.SetFloppyFlags(true, '0');
  if (row->type.compare(0, 1, "/") != 0) return Step::kDone;  // the driver replacement
  if (!Write(h_.SetStr("Machine", row->display) && h_.SetStr("DriverName", "")))
    return Step::kStay;
  const int32_t n = TypeNumber(row->type);
  bool again = false;
  // Type 101 is the automatic detection. Machine is emptied first, so a declined or failed
  // detection leaves no name stored; after a success the next round stores the row found.
  if (n == 101) {
    if (!Write(h_.SetStr("Machine", ""))) return Step::kStay;
    if (!AutoJudge()) return Step::kStay;
    const std::string& sel = list_[sel_];
    h_.Message("自動判定の結果、" + sel + " で動作が可能です。\n" + sel + " に設定します。", "自動判定");
    again = true;
  } else if (n == 103) {
    if (!Write(h_.SetDword("通信ONLY", 1))) return Step::kStay;
    h_.SetFloppyFlags(false, '1');
  } else if (n != 100) {
    // Types 200 to 299 are stored without their offset: /205 gives MTYPE 5, while /7 gives 7. Type
    // 100 leaves MTYPE as it was.
    if (!Write(h_.SetDword("MTYPE", static_cast<uint32_t>(n >= 200 && n <= 299 ? n - 200 : n))))
      return Step::kStay;
  }
  if (boxShown_ && box != boxOpening_) {
    // After a negative answer WriteOmachineType is the second way to keep the value, and only when
    // both fail is a refusal reported. boxOpening_ then follows box, so a second round does not
    // write it again.
    if (h_.SetFdcMachineType(box) < 0 && !h_.WriteOmachineType(box)) {
      Write(false);
      return Step::kStay;
    }
    boxOpening_ = box;
    *changed = true;
  }
  return again ? Step::kAgain : Step::kDone;
}

Screen::End Screen::Ok() {
  bool changed = false;
  for (;;) {
    if (sel_ < 0 || sel_ >= static_cast<int>(list_.size())) return End::kOk;
    Step s = OkOnce(&changed);
    if (s == Step::kStay) return End::kOpen;
    if (s == Step::kAgain) continue;
    break;
  }
  const std::string text = list_[sel_];
  for (const TypeRow& r : st_.rows) {
    if (r.windows == st_.win && SameNoCase(r.display, text) && r.type.compare(0, 1, "/") != 0) {
      End e = End::kOpen;
      ReplaceDriver(r, changed, &e);
      return e;
    }
  }
  if (!h_.SavePrm()) {
    h_.Message(kWriteRefused, "エラー");
    return End::kOpen;
  }
  return changed ? End::kOk : End::kCancel;
}

// Asks separately about the list and the box, and a No to either keeps the window open. With no
// Machine stored the first question is skipped.
Screen::End Screen::Cancel() {
  const auto stored = h_.GetStr("Machine");
  if (stored && sel_ >= 0 && sel_ < static_cast<int>(list_.size()) && *stored != list_[sel_] &&
      !h_.AskYesNo("設定した機種設定が反映されません。\nよろしいですか？", "確認"))
    return End::kOpen;
  if (boxShown_ && boxText_ != std::to_string(boxOpening_) &&
      !h_.AskYesNo("設定した機種タイプが反映されません。\nよろしいですか？", "確認"))
    return End::kOpen;
  return End::kCancel;
}

// The dedicated driver in place of the system's. Everything that can be checked is checked
// before a file changes (the privilege of the restart, the image); the files come first, the
// registry after them, and the restart only when every step went through.
Screen::Step Screen::ReplaceDriver(const TypeRow& row, bool changed, End* end) {
  const std::string dir = sys_.SystemFolder() + "\\drivers\\";
  const std::string sysPath = dir + "Floppy.sys", orgPath = dir + "Floppy.org";
  const bool restore = SameNoCase(row.type, "Restore");
  auto record = [&](const std::string& driverName) {
    return Write(h_.SetStr("Machine", row.display) && h_.SetStr("DriverName", driverName));
  };
  *end = End::kOpen;
  // Without Floppy.org there is nothing to put back, so only the names are stored and no restart
  // follows.
  if (restore && !sys_.Exists(orgPath)) {
    if (record("") && Write(h_.SavePrm())) *end = End::kOk;
    return Step::kDone;
  }
  if (!h_.AskYesNo("ドライバを書き換えますので、マシンを再起動します。\nよろしいですか？", "確認"))
    return Step::kDone;
  const sysapi::PrivilegeStep p = sys_.EnableShutdownPrivilege();
  if (p != sysapi::kPrivOk) {
    static const char* const captions[] = {"", "OpenProcessToken error", "LookupPrivilegeValue error",
                                           "AdjustTokenPrivileges error"};
    h_.Message("再起動に失敗しました\nマシンを再起動させて下さい", captions[p]);
    return Step::kDone;
  }
  if (restore) {
    sys_.SetNormalAttributes(sysPath);
    if (!sys_.CopyOver(orgPath, sysPath)) {
      h_.Message("ドライバを元の状態に戻せません", "エラー");
      return Step::kDone;
    }
    sys_.Delete(orgPath);  // one left behind holds the same system driver
    if (!record("")) return Step::kDone;
  } else {
    const char* resType = st_.win == 351 ? "NT351" : st_.win == 400 ? "NT400" : st_.win == 95 ? "WIN95" : "";
    auto image = h_.DriverImage(resType, row.type);
    if (!image) {
      h_.Message("ドライバが見つかりません", row.type);
      return Step::kDone;
    }
    // Floppy.org is never overwritten: it keeps the driver that stood before the first
    // replacement, whatever an attribute change answers.
    const bool saveNow = !sys_.Exists(orgPath);
    if (saveNow && !sys_.CopyOver(sysPath, orgPath)) {
      h_.Message("ドライバを退避できません", orgPath);
      return Step::kDone;
    }
    sys_.SetNormalAttributes(sysPath);
    if (!sys_.WriteOver(sysPath, *image)) {
      // Only a copy made in this run is removed. An older Floppy.org must stay, since its
      // existence tells both a restore and later replacements that the first driver is kept there.
      if (saveNow) sys_.Delete(orgPath);  // the system driver still stands
      h_.Message("書き込みに失敗しました", sysPath);
      return Step::kDone;
    }
    if (!record(row.type)) return Step::kDone;
  }
  if (!Write(h_.SavePrm())) return Step::kDone;
  sys_.Restart();
  *end = changed ? End::kOk : End::kCancel;
  return Step::kDone;
}

}  // namespace machtype
