// Drives Zelk32.exe from outside the process as a user at the keyboard would: for each
// conversion it writes the starting Zelk32.PRM, starts the program, picks the drive with the
// arrow keys, types the office-computer file name, chooses the kanji code, types the field
// file and the target, presses start, answers the start dialog and the end message, and
// closes the program with its close box, keeping a copy of the Zelk32.PRM it saved. Before
// the conversions it types the faults the checks before a run must find; between and after
// them it runs copy, rename, delete, diskette copy (A to B), reorganise (A) and format (C)
// from the utility pages.
//
// usage: zelk32_drive ZELK32_EXE RESULTS MACROS SCREENS
//   RESULTS  folder of the converted files (fd-custmast.csv ...) and the saved parameter
//            files (fd-custmast.csv.prm ...); RESULTS\import gets the files to import
//   MACROS   folder of the field files fd-custmast.fld and hd-custmast.fld
//   SCREENS  folder of a PNG of each step
// Every folder is a Windows path. Exit code 0 when every step ended as expected.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/controls/ctlmsg.h"
#include "common/clock.h"
#include "engine/core/prmfile.h"
#include "engine/core/xfm.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

std::string WindowsPrm() {
  char dir[MAX_PATH] = {};
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\Zelk32.PRM";
}

std::string TextOf(HWND h) {
  char b[300] = {};
  DWORD_PTR r = 0;
  SendMessageTimeoutA(h, WM_GETTEXT, sizeof b, reinterpret_cast<LPARAM>(b), SMTO_BLOCK, 5000, &r);
  return b;
}

LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, m, wp, lp, SMTO_BLOCK, 10000, &r);
  return static_cast<LRESULT>(r);
}

// Polls until `done` holds, for at most `ms` milliseconds.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 20000) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > ms) return false;
    sysclock::Pause(20);
  }
}

struct Search {
  DWORD pid;
  const char* prefix;
  HWND found;
};
BOOL CALLBACK EachTop(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != s->pid || !IsWindowVisible(h)) return TRUE;
  std::string t = TextOf(h);
  if (t.compare(0, std::strlen(s->prefix), s->prefix) == 0) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
HWND TopWindow(DWORD pid, const char* prefix) {
  Search s{pid, prefix, nullptr};
  EnumWindows(EachTop, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Any visible top-level window of the process other than `except`.
struct Other {
  DWORD pid;
  HWND except;
  HWND found;
  bool withList;  // only a window holding a list box
};
BOOL CALLBACK EachOther(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Other*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == s->pid && h != s->except && IsWindowVisible(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD) &&
      (!s->withList || FindWindowExA(h, nullptr, "ListBox", nullptr))) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

struct ById {
  int id;
  HWND found;
};
BOOL CALLBACK EachChild(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<ById*>(lp);
  if (GetDlgCtrlID(h) == s->id && IsWindowVisible(h)) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
// The visible control `id` anywhere under `top` (the pages sit in containers and tabs).
HWND Control(HWND top, int id) {
  ById s{id, nullptr};
  EnumChildWindows(top, EachChild, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND ButtonWithText(HWND dlg, const char* text) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (TextOf(c) == text) return c;
  return nullptr;
}

// The keyboard focus of the program's thread on `h`, as a click would put it.
void FocusOn(HWND h) {
  DWORD them = GetWindowThreadProcessId(h, nullptr), us = GetCurrentThreadId();
  AttachThreadInput(us, them, TRUE);
  SetFocus(h);
  AttachThreadInput(us, them, FALSE);
}
HWND FocusOf(HWND h) {
  GUITHREADINFO gi{sizeof gi};
  return GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &gi) ? gi.hwndFocus : nullptr;
}

void PostKeyTo(HWND h, UINT vk) {
  PostMessageA(h, WM_KEYDOWN, vk, 1);
  PostMessageA(h, WM_KEYUP, vk, 0xC0000001u);
}

// Replaces the text of an edit (or of a combo box's edit) by typing `text`.
bool TypeInto(HWND field, const std::string& text) {
  HWND edit = field;
  char cls[32] = {};
  GetClassNameA(field, cls, sizeof cls);
  if (_stricmp(cls, "ComboBox") == 0) edit = FindWindowExA(field, nullptr, "Edit", nullptr);
  if (!edit) return false;
  FocusOn(edit);
  PostMessageA(edit, EM_SETSEL, 0, -1);
  PostMessageA(edit, WM_CLEAR, 0, 0);
  for (unsigned char ch : text) PostMessageA(edit, WM_CHAR, ch, 1);
  return WaitFor([&] { return TextOf(edit) == text; }, 10000);
}

enum Source { kDiskette, kPtos, kLanfile, kRerarid };

struct Job {
  const char* name;    // result file in RESULTS (the step's name for an import)
  uint32_t pg;
  Source src;
  const char* office;  // the office-computer name typed; none for a wildcard import
  const char* pc;      // the PC file typed, when not RESULTS\name
  int rows;            // entries of the progress dialog's list
  int message = 84;    // the message the run ends with
};

// The rows of the visible conversion list of the progress dialog.
int ListRows(HWND progress) {
  int rows = -1;
  for (HWND l = nullptr; progress && (l = FindWindowExA(progress, l, "ListBox", nullptr)) != nullptr;)
    if (IsWindowVisible(l)) rows = std::max(rows, static_cast<int>(Send(l, LB_GETCOUNT)));
  return rows;
}

// Moves the drive picker with the arrow keys, one at a time, until it shows `value`.
bool PickDrive(HWND picker, int32_t value) {
  FocusOn(picker);
  for (UINT vk : {VK_LEFT, VK_RIGHT}) {
    for (int i = 0; i < 10; ++i) {
      if (Send(picker, kMsgDriveGetValue) == value) return true;
      int32_t before = static_cast<int32_t>(Send(picker, kMsgDriveGetIndex));
      PostKeyTo(picker, vk);
      if (!WaitFor([&] { return Send(picker, kMsgDriveGetIndex) != before; }, 1000)) break;  // at the end
    }
  }
  return Send(picker, kMsgDriveGetValue) == value;
}

// The machine series the set-up program recorded. Format and diskette copy are offered on
// the NT family only on some machines (an FMV among them); the run says it is one while
// those pages are driven.
bool SetSeries(const char* series) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora 32A\\Config", 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(k, "Series", 0, REG_SZ, reinterpret_cast<const BYTE*>(series),
                          static_cast<DWORD>(std::strlen(series) + 1));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

// A fault the checks before a run find: the job set up whole in Zelk32.PRM, one field
// spoiled by keys (in the start dialog when `inStart`), the message and the control that
// gets the focus.
struct CheckCase {
  const char* what;
  uint32_t pg;
  Source src;
  int field;
  const char* typed;
  int message;
  int focus;
  bool inStart;
};

// A utility run from its page: the drive (5000), the file name when the page has one, the
// second name (copy 5006, rename 9007), the second drive (5005, the same unless named), a
// radio button pressed and the volume and owner ids of a format.
struct UtilityJob {
  const char* what;
  uint32_t pg;
  const char* name;
  int secondId = 0;
  const char* second = nullptr;
  int32_t drive = 0x90;
  int32_t target = 0;
  int radio = 0;
  const char* volume = nullptr;
  const char* owner = nullptr;
};

// A screen that is not built yet, reached from a page: the menu command that shows the
// page, then its start button (with the start dialog's caption when it has one) or the
// button `button`, and the field file typed first when `fieldFile` is named.
struct UnbuiltCase {
  const char* what;
  uint32_t menu;
  int button;             // 0: the start button 7001
  const char* startDialog;
  const char* fieldFile;
};

class Driver {
 public:
  Driver(std::string exe, std::string results, std::string macros, std::string screens)
      : exe_(std::move(exe)), results_(std::move(results)), macros_(std::move(macros)), screens_(std::move(screens)) {}

  bool Run(const Job& job);
  bool Check(const struct CheckCase& c);
  bool Utility(const struct UtilityJob& u);
  int Unbuilt(const UnbuiltCase* cases, size_t n);

 private:
  bool Fail(const Job& job, const std::string& what) {
    std::printf("%s: %s\n", job.name, what.c_str());
    std::fflush(stdout);
    return false;
  }
  // The window is the program's: asking it to paint now would wait for its thread, which may
  // sit in a modal loop inside its own paint (the progress dialog runs the engine and asks
  // its questions there) until this driver answers. So the window is only invalidated, and
  // the picture taken once it has painted or after a while.
  void Shot(HWND w, const std::string& name) {
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
    WaitFor(
        [&] {
          bool painted = !GetUpdateRect(w, nullptr, FALSE);
          for (HWND c = GetWindow(w, GW_CHILD); c && painted; c = GetWindow(c, GW_HWNDNEXT))
            painted = !GetUpdateRect(c, nullptr, FALSE);
          return painted;
        },
        2000);
    testsupport::CaptureWindowPng(w, screens_ + "\\" + std::to_string(++step_) + "-" + name + ".png");
  }
  bool Close(PROCESS_INFORMATION& pi, HWND main);

  std::string exe_, results_, macros_, screens_;
  int step_ = 0;
};

bool Driver::Close(PROCESS_INFORMATION& pi, HWND main) {
  PostMessageA(main, WM_CLOSE, 0, 0);
  HWND ask = nullptr;
  if (!WaitFor([&] { return (ask = TopWindow(pi.dwProcessId, "終了確認")) != nullptr; })) return false;
  HWND yes = nullptr;
  if (!WaitFor([&] { return (yes = ButtonWithText(ask, "はい(&Y)")) != nullptr; })) return false;
  PostMessageA(yes, BM_CLICK, 0, 0);
  return WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
}

bool Driver::Run(const Job& job) {
  const std::string target = job.pc ? job.pc : results_ + "\\" + job.name;
  const std::string fld = macros_ + (job.src == kPtos ? "\\hd-custmast.fld" : "\\fd-custmast.fld");
  if (!job.pc) DeleteFileA(target.c_str());
  // What the options screen and the list screens would set: the PTOS disk, the record and
  // block lengths, the version choices, the table, one LANFILE data chosen; messages shown,
  // no viewer afterwards. The drives start on B, for the arrow keys to move.
  PrmSet set{};
  GetInitPrm(&set.prm, &set.opt);
  set.prm.PG = job.pg;
  set.prm.ID = set.prm.FD = set.prm.PD = set.prm.BD = 0x91;
  set.prm.IR = job.src == kPtos ? 120 : 80;
  set.prm.IB = job.src == kPtos ? 1200 : 240;
  set.prm.KC = 0;
  set.prm.WJ = 2;
  set.prm.EV = 5;
  set.prm.AV = 9;
  std::strcpy(set.prm.TBL, "CUSTMAST");
  set.prm.DM = 2;
  set.prm.SHELL = 0;
  // Rows (and for LANPLAN cells) of an earlier run: the start dialog sets its own before it
  // opens.
  set.prm.SR = 3;
  set.prm.ER = 4;
  if ((job.pg & 0x0F000000u) == 0x03000000u) {
    std::strcpy(set.prm.SH, "B2");
    std::strcpy(set.prm.SO, "C3");
  }
  set.opt.IBMFLG = '0';
  set.opt.MSG = 1;
  set.opt.PTOS_HDD = job.src == kDiskette ? '0' : '1';
  set.opt.HDD_NO = job.src == kDiskette ? 0 : 0x80;
  if (job.src == kLanfile) set.lfsel.count = set.lfsel.selCount = 1;
  if (!PrmFileWrite(WindowsPrm().c_str(), set)) return Fail(job, "cannot write " + WindowsPrm());

  std::string cmd = "\"" + exe_ + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail(job, "cannot start " + exe_);
  struct Ender {
    PROCESS_INFORMATION& pi;
    ~Ender() {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  } ender{pi};
  HWND main = nullptr;
  if (!WaitFor([&] { return (main = TopWindow(pi.dwProcessId, "Velmora32")) != nullptr; }, 30000))
    return Fail(job, "no main dialog");
  const bool lanfile = job.src == kLanfile;
  // The office-computer side: drive, name and kanji code, or the LANFILE directory and data
  // drives and the data name.
  const bool rerarid = job.src == kRerarid;
  const int pickerId = lanfile ? 5100 : rerarid ? 5300 : 5000, nameId = lanfile ? 5101 : rerarid ? 5301 : 5001;
  HWND picker = nullptr, name = nullptr, mf = nullptr;
  if (!WaitFor([&] {
        picker = Control(main, pickerId), name = Control(main, nameId), mf = Control(main, 6000);
        return picker && name && mf;
      }))
    return Fail(job, "the page lacks a field");
  SetForegroundWindow(main);
  Shot(main, std::string(job.name) + "-page");

  const int32_t drive = job.src == kDiskette || rerarid ? 0x90 : lanfile ? 3 : 0;
  if (!PickDrive(picker, drive)) return Fail(job, "the arrow keys do not reach drive " + std::to_string(drive));
  if (lanfile) {
    HWND data = Control(main, 5102);
    if (!data || !PickDrive(data, drive)) return Fail(job, "the data drive is not reached");
  }
  if (*job.office && !TypeInto(name, job.office)) return Fail(job, "the name does not take the keys");
  HWND kanji = lanfile || rerarid ? nullptr : Control(main, 5002);
  HWND ff = lanfile || rerarid ? nullptr : Control(main, 6001);
  if (kanji) {
    // F4 opens the kanji list; the arrow keys move in it and Enter takes JEF(12P).
    FocusOn(kanji);
    if (!WaitFor([&] { return FocusOf(main) == kanji; }, 5000)) return Fail(job, "the kanji list takes no focus");
    PostKeyTo(kanji, VK_F4);
    PostKeyTo(kanji, VK_HOME);
    for (int i = 0; i < 5; ++i) PostKeyTo(kanji, VK_DOWN);
    PostKeyTo(kanji, VK_RETURN);
    if (!WaitFor([&] { return Send(kanji, CB_GETCURSEL) == 5; }, 5000))
      return Fail(job, "the kanji list stays on entry " + std::to_string(Send(kanji, CB_GETCURSEL)));
  }
  if (ff && !TypeInto(ff, fld)) return Fail(job, "the field file does not take the keys");
  if (!TypeInto(mf, target)) return Fail(job, "the target does not take the keys");
  FocusOn(name);  // leaving the target stores it
  Shot(main, std::string(job.name) + "-filled");

  PostMessageA(Control(main, 7001), BM_CLICK, 0, 0);
  HWND start = nullptr;
  if (!WaitFor([&] { return (start = TopWindow(pi.dwProcessId, "開始行・終了行 設定")) != nullptr; })) {
    Other o{pi.dwProcessId, main, nullptr, false};
    EnumWindows(EachOther, reinterpret_cast<LPARAM>(&o));
    return Fail(job, "no start dialog" + (o.found ? ", instead \"" + TextOf(o.found) + "\"" : std::string()));
  }
  // The rows the start dialog set, shown whatever an earlier run stored.
  auto shown = [&](int id) {
    std::string t = TextOf(Control(start, id));
    t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  if (Control(start, 10100) && !WaitFor([&] { return shown(10100) == "1" && shown(10101) == "999999"; }, 5000))
    return Fail(job, "the start dialog shows rows \"" + shown(10100) + "\" to \"" + shown(10101) + "\"");
  Shot(start, std::string(job.name) + "-start");
  PostMessageA(Control(start, 7002), BM_CLICK, 0, 0);
  // The progress dialog, then the end message.
  HWND end = nullptr;
  bool progressShot = false;
  HWND progress = nullptr;  // the progress dialog: the window with the conversion list
  int rows = -1;
  if (!WaitFor(
          [&] {
            if ((end = TopWindow(pi.dwProcessId, "Message (")) != nullptr) return true;
            if ((end = TopWindow(pi.dwProcessId, "エラー")) != nullptr) return true;  // the system's own box
            if (!progress) {
              Other o{pi.dwProcessId, main, nullptr, true};
              EnumWindows(EachOther, reinterpret_cast<LPARAM>(&o));
              progress = o.found;
            }
            if (progress && !progressShot) {
              Shot(progress, std::string(job.name) + "-progress");
              progressShot = true;
            }
            if (progress) rows = std::max(rows, ListRows(progress));
            return false;
          },
          60000))
    return Fail(job, "no end message");
  std::string title = TextOf(end);
  const std::string said = TextOf(FindWindowExA(end, nullptr, "Static", nullptr));
  rows = std::max(rows, ListRows(progress));
  Shot(end, std::string(job.name) + "-end");
  HWND ok = nullptr;
  for (HWND c = GetWindow(end, GW_CHILD); c && !ok; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (_stricmp(cls, "Button") == 0) ok = c;
  }
  if (ok) PostMessageA(ok, BM_CLICK, 0, 0);
  WaitFor([&] { return !IsWindow(end) || !IsWindowVisible(end); }, 10000);
  // After a failure the progress dialog stays for the user to read; its button closes it.
  if (progress && IsWindow(progress) && IsWindowVisible(progress)) {
    if (HWND done = ButtonWithText(progress, "終了(&X)")) PostMessageA(done, BM_CLICK, 0, 0);
    WaitFor([&] { return !IsWindow(progress) || !IsWindowVisible(progress); }, 10000);
  }
  if (!Close(pi, main)) return Fail(job, "the close box does not end the program");
  const std::string keep = results_ + "\\" + job.name + ".prm";
  if (!CopyFileA(WindowsPrm().c_str(), keep.c_str(), FALSE)) return Fail(job, "cannot keep " + WindowsPrm());
  const std::string want = "Message (" + std::to_string(job.message) + ")";
  if (title != want) return Fail(job, "ended with \"" + title + "\"" + (said.empty() ? "" : " (" + said + ")") + ", not " + want);
  if (rows != job.rows) return Fail(job, "the list held " + std::to_string(rows) + " rows");
  std::printf("%s: %d list row%s, ended with message %d, parameters kept in %s\n", job.name, rows,
              rows == 1 ? "" : "s", job.message, keep.c_str());
  std::fflush(stdout);
  return true;
}

bool Driver::Check(const CheckCase& c) {
  const std::string target = results_ + "\\check.out";
  DeleteFileA(target.c_str());
  PrmSet set{};
  GetInitPrm(&set.prm, &set.opt);
  set.prm.PG = c.pg;
  const bool lanfile = c.src == kLanfile;
  set.prm.ID = 0x90;
  set.prm.FD = set.prm.PD = 3;
  std::strcpy(set.prm.IF, "CUSTMAST");
  std::strcpy(set.prm.DN, "SALES");
  set.prm.IR = 80;
  set.prm.IB = 240;
  set.prm.KC = 5;
  std::strcpy(set.prm.FF, (macros_ + "\\fd-custmast.fld").c_str());
  std::strcpy(set.prm.MF, target.c_str());
  set.prm.EV = 5;
  set.prm.DM = 2;
  set.opt.IBMFLG = '0';
  set.opt.MSG = 1;
  set.opt.PTOS_HDD = '1';
  set.opt.HDD_NO = 0x80;
  if (lanfile) set.lfsel.count = set.lfsel.selCount = 1;
  const Job job{c.what, c.pg, c.src, "", nullptr, 0};
  if (!PrmFileWrite(WindowsPrm().c_str(), set)) return Fail(job, "cannot write " + WindowsPrm());
  const std::vector<uint8_t> before = testsupport::ReadFileBytes(WindowsPrm());

  std::string cmd = "\"" + exe_ + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail(job, "cannot start " + exe_);
  struct Ender {
    PROCESS_INFORMATION& pi;
    ~Ender() {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  } ender{pi};
  HWND main = nullptr;
  if (!WaitFor([&] { return (main = TopWindow(pi.dwProcessId, "Velmora32")) != nullptr; }, 30000))
    return Fail(job, "no main dialog");
  HWND other = nullptr;
  if (!WaitFor([&] { return (other = Control(main, lanfile ? 5101 : 5001)) != nullptr && Control(main, 6000); }))
    return Fail(job, "the page lacks a field");
  SetForegroundWindow(main);
  if (!c.inStart) {
    HWND field = Control(main, c.field);
    if (!field) return Fail(job, "no control " + std::to_string(c.field));
    if (!TypeInto(field, c.typed)) return Fail(job, "the field does not take the keys");
    FocusOn(other == field ? Control(main, 6000) : other);  // leaving it stores it
  }
  PostMessageA(Control(main, 7001), BM_CLICK, 0, 0);
  HWND top = main;
  if (c.inStart) {
    HWND start = nullptr;
    if (!WaitFor([&] { return (start = TopWindow(pi.dwProcessId, "開始行・終了行 設定")) != nullptr; }))
      return Fail(job, "no start dialog");
    HWND field = Control(start, c.field);
    if (!field || !TypeInto(field, c.typed)) return Fail(job, "the start dialog's field does not take the keys");
    FocusOn(Control(start, 7002));
    PostMessageA(Control(start, 7002), BM_CLICK, 0, 0);
    top = start;
  }
  HWND box = nullptr;
  if (!WaitFor([&] { return (box = TopWindow(pi.dwProcessId, "Message (")) != nullptr; }))
    return Fail(job, "no message");
  const std::string title = TextOf(box);
  const bool started = !c.inStart && TopWindow(pi.dwProcessId, "開始行・終了行 設定") != nullptr;
  Shot(box, std::string("check-") + c.what);
  for (HWND k = GetWindow(box, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(k, cls, sizeof cls);
    if (_stricmp(cls, "Button") == 0) {
      PostMessageA(k, BM_CLICK, 0, 0);
      break;
    }
  }
  WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000);
  HWND focus = nullptr;
  WaitFor([&] { return (focus = FocusOf(top)) != nullptr && GetDlgCtrlID(focus) == c.focus; }, 5000);
  const int focusId = focus ? GetDlgCtrlID(focus) : 0;
  const bool saved = testsupport::ReadFileBytes(WindowsPrm()) != before;
  const bool written = GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (c.inStart) PostMessageA(Control(top, 7003), BM_CLICK, 0, 0);
  WaitFor([&] { return !c.inStart || !IsWindow(top); }, 10000);
  Close(pi, main);
  const std::string want = "Message (" + std::to_string(c.message) + ")";
  if (title != want) return Fail(job, "showed \"" + title + "\", not \"" + want + "\"");
  if (focusId != c.focus) return Fail(job, "focus on " + std::to_string(focusId) + ", not " + std::to_string(c.focus));
  if (started || saved || written) return Fail(job, "a run went on (start dialog, save or target)");
  std::printf("check %s: message %d, focus on %d, nothing saved or run\n", c.what, c.message, c.focus);
  std::fflush(stdout);
  return true;
}

bool Driver::Utility(const UtilityJob& u) {
  PrmSet set{};
  GetInitPrm(&set.prm, &set.opt);
  set.prm.PG = u.pg;
  set.prm.ID = set.prm.CD = 0x91;
  set.prm.DM = 2;
  set.opt.IBMFLG = '0';
  set.opt.MSG = 1;
  const Job job{u.what, u.pg, kDiskette, u.name, nullptr, 1};
  if (!PrmFileWrite(WindowsPrm().c_str(), set)) return Fail(job, "cannot write " + WindowsPrm());
  std::string cmd = "\"" + exe_ + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail(job, "cannot start " + exe_);
  struct Ender {
    PROCESS_INFORMATION& pi;
    ~Ender() {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  } ender{pi};
  HWND main = nullptr;
  if (!WaitFor([&] { return (main = TopWindow(pi.dwProcessId, "Velmora32")) != nullptr; }, 30000))
    return Fail(job, "no main dialog");
  HWND picker = nullptr, name = nullptr;
  if (!WaitFor([&] { return (picker = Control(main, 5000)) != nullptr && (!u.name || (name = Control(main, 5001)) != nullptr); }))
    return Fail(job, "the page lacks a field");
  SetForegroundWindow(main);
  Shot(main, std::string(u.what) + "-page");
  if (!PickDrive(picker, u.drive)) return Fail(job, "the arrow keys do not reach drive " + std::to_string(u.drive));
  if (HWND second = Control(main, 5005))
    if (!PickDrive(second, u.target ? u.target : u.drive)) return Fail(job, "the second drive is not reached");
  if (u.name && !TypeInto(name, u.name)) return Fail(job, "the name does not take the keys");
  if (u.secondId) {
    HWND f = Control(main, u.secondId);
    if (!f || !TypeInto(f, u.second)) return Fail(job, "the second name does not take the keys");
  }
  if (u.radio) {
    HWND r = Control(main, u.radio);
    if (!r) return Fail(job, "no button " + std::to_string(u.radio));
    FocusOn(r);
    PostMessageA(r, BM_CLICK, 0, 0);
    if (!WaitFor([&] { return Send(r, BM_GETCHECK) == BST_CHECKED; }, 5000)) return Fail(job, "the button stays off");
  }
  for (const auto& [id, typed] : {std::pair<int, const char*>{9014, u.volume}, {9015, u.owner}}) {
    if (!typed) continue;
    HWND f = Control(main, id);
    if (!f || !TypeInto(f, typed)) return Fail(job, "field " + std::to_string(id) + " does not take the keys");
  }
  FocusOn(picker);
  Shot(main, std::string(u.what) + "-filled");
  PostMessageA(Control(main, 7001), BM_CLICK, 0, 0);
  HWND start = nullptr;
  if (!WaitFor([&] { return (start = TopWindow(pi.dwProcessId, "処理開始")) != nullptr; })) return Fail(job, "no start dialog");
  Shot(start, std::string(u.what) + "-start");
  PostMessageA(Control(start, 7002), BM_CLICK, 0, 0);
  HWND end = nullptr;
  if (!WaitFor([&] { return (end = TopWindow(pi.dwProcessId, "Message (")) != nullptr; }, 60000))
    return Fail(job, "no end message");
  const std::string title = TextOf(end);
  Shot(end, std::string(u.what) + "-end");
  for (HWND k = GetWindow(end, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(k, cls, sizeof cls);
    if (_stricmp(cls, "Button") == 0) {
      PostMessageA(k, BM_CLICK, 0, 0);
      break;
    }
  }
  WaitFor([&] { return !IsWindow(end) || !IsWindowVisible(end); }, 10000);
  if (!Close(pi, main)) return Fail(job, "the close box does not end the program");
  if (title != "Message (84)") return Fail(job, "ended with \"" + title + "\"");
  std::printf("%s: ended with message 84\n", u.what);
  std::fflush(stdout);
  return true;
}

// One program run: each case shows its page by the menu, presses its button and must reach its
// screen (or a message of the screen's own), never 239. Returns the number of cases that did not.
int Driver::Unbuilt(const UnbuiltCase* cases, size_t n) {
  PrmSet set{};
  GetInitPrm(&set.prm, &set.opt);
  set.prm.PG = 0x06000021u;
  set.prm.ID = set.prm.CD = set.prm.BD = 0x90;
  set.prm.FD = set.prm.PD = 3;
  std::strcpy(set.prm.IF, "CUSTMAST");
  std::strcpy(set.prm.DN, "SALES");
  std::strcpy(set.prm.BN, "DOC 000001");
  std::memcpy(set.prm.SF, "SULFILE ", 8);
  std::memcpy(set.prm.SM, "MEMBER  ", 8);
  std::memcpy(set.prm.BF, "BASFILE ", 8);
  set.prm.IR = 80;
  set.prm.IB = 240;
  std::strcpy(set.prm.FF, (macros_ + "\\fd-custmast.fld").c_str());
  std::strcpy(set.prm.MF, (results_ + "\\unbuilt.csv").c_str());
  set.prm.DM = 2;
  set.opt.IBMFLG = '0';
  set.opt.MSG = 1;
  set.lfsel.count = set.lfsel.selCount = 1;
  const Job job{"unbuilt screens", 0, kDiskette, "", nullptr, 0};
  if (!PrmFileWrite(WindowsPrm().c_str(), set)) return Fail(job, "cannot write " + WindowsPrm()), static_cast<int>(n);
  std::string cmd = "\"" + exe_ + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail(job, "cannot start " + exe_), static_cast<int>(n);
  struct Ender {
    PROCESS_INFORMATION& pi;
    ~Ender() {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  } ender{pi};
  HWND main = nullptr;
  if (!WaitFor([&] { return (main = TopWindow(pi.dwProcessId, "Velmora32")) != nullptr; }, 30000))
    return Fail(job, "no main dialog"), static_cast<int>(n);
  SetForegroundWindow(main);
  int failed = 0;
  for (size_t i = 0; i < n; ++i) {
    const UnbuiltCase& c = cases[i];
    const Job one{c.what, 0, kDiskette, "", nullptr, 0};
    Send(main, WM_COMMAND, c.menu, 0);  // shows the page; nothing modal
    HWND button = nullptr;
    if (!WaitFor([&] { return (button = Control(main, c.button ? c.button : 7001)) != nullptr; }, 10000)) {
      Fail(one, "no button " + std::to_string(c.button));
      ++failed;
      continue;
    }
    if (c.fieldFile) {
      HWND ff = Control(main, 6001);
      if (!ff || !TypeInto(ff, c.fieldFile)) {
        Fail(one, "the field file does not take the keys");
        ++failed;
        continue;
      }
      FocusOn(Control(main, 6000));  // leaving it stores it
    }
    PostMessageA(button, BM_CLICK, 0, 0);
    if (c.startDialog) {
      HWND start = nullptr;
      if (!WaitFor([&] { return (start = TopWindow(pi.dwProcessId, c.startDialog)) != nullptr; })) {
        Fail(one, std::string("no start dialog ") + c.startDialog);
        ++failed;
        continue;
      }
      PostMessageA(Control(start, 7002), BM_CLICK, 0, 0);
    }
    // The screen itself, or a message of its own (a list over a medium that holds nothing to
    // list); never 239.
    HWND box = nullptr;
    if (!WaitFor([&] {
          Other o{pi.dwProcessId, main, nullptr, false};
          EnumWindows(EachOther, reinterpret_cast<LPARAM>(&o));
          return (box = o.found) != nullptr;
        })) {
      Fail(one, "no screen and no message");
      ++failed;
      continue;
    }
    sysclock::Pause(300);  // let it finish opening
    const std::string title = TextOf(box);
    Shot(box, std::string("screen-") + c.what);
    // A message box is answered by its first button, a screen closed like Esc would.
    bool message = title.rfind("Message (", 0) == 0;
    if (message) {
      for (HWND k = GetWindow(box, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(k, cls, sizeof cls);
        if (_stricmp(cls, "Button") == 0) {
          PostMessageA(k, BM_CLICK, 0, 0);
          break;
        }
      }
    } else {
      PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    }
    // Screens that Esc leaves open (the dump view) end by their 戻る button.
    if (!message && !WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 3000)) {
      for (HWND k = GetWindow(box, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
        if (TextOf(k).rfind("戻る", 0) == 0) {
          PostMessageA(k, BM_CLICK, 0, 0);
          break;
        }
    }
    if (!WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000))
      PostMessageA(box, WM_CLOSE, 0, 0);
    WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000);
    // A list that found nothing may show its screen after the message: close what is left.
    WaitFor([&] {
      Other o{pi.dwProcessId, main, nullptr, false};
      EnumWindows(EachOther, reinterpret_cast<LPARAM>(&o));
      if (o.found) PostMessageA(o.found, WM_COMMAND, IDCANCEL, 0);
      return o.found == nullptr;
    }, 10000);
    if (title == "Message (239)") {
      Fail(one, "answered Message (239): the screen is not reached");
      ++failed;
      continue;
    }
    std::printf("%s: opens \"%s\"\n", c.what, title.c_str());
    std::fflush(stdout);
  }
  if (!Close(pi, main)) {
    Fail(job, "the close box does not end the program");
    ++failed;
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zelk32_drive ZELK32_EXE RESULTS MACROS SCREENS\n");
    return 2;
  }
  CreateDirectoryA(argv[4], nullptr);
  HKEY k;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k) == ERROR_SUCCESS) RegCloseKey(k);
  const std::string results = argv[2], import = results + "\\import";
  const std::string wild = import + "\\IMP*.CSV";
  const Job jobs[] = {
      {"fd-custmast.csv", 0x81100005u, kDiskette, "CUSTMAST", nullptr, 1},
      {"fd-custmast.dbf", 0x81100004u, kDiskette, "CUSTMAST", nullptr, 1},
      {"fd-custmast.wj2", 0x81100001u, kDiskette, "CUSTMAST", nullptr, 1},
      {"fd-custmast.xls", 0x81100002u, kDiskette, "CUSTMAST", nullptr, 1},
      {"fd-custmast.mdb", 0x81100003u, kDiskette, "CUSTMAST", nullptr, 1},
      {"hd-custmast.csv", 0x81100005u, kPtos, "CUSTMAST", nullptr, 1},
      {"hd-sales.xls", 0x82100002u, kLanfile, "SALES", nullptr, 1},
      // LANPLAN: the sheet PLAN3 of drive A (a LANPLAN 3 sheet) to CSV.
      {"fd-lanplan.csv", 0x83100005u, kDiskette, "PLAN3", nullptr, 1},
      // RERARID: a document of drive A (the page gives the target its .jbw); the job runs, and
      // drive A holds no SYS@DOC: "no RERARID volume" (18).
      {"fd-rerarid.jbw", 0x8410000Au, kRerarid, "DOC 000001", nullptr, 1, 18},
      // Both CSV files into new files of the diskette (IMPA, IMPB), then each out again.
      {"fd-import", 0x81000005u, kDiskette, "", wild.c_str(), 2},
      {"fd-impa.csv", 0x81100005u, kDiskette, "IMPA", nullptr, 1},
      {"fd-impb.csv", 0x81100005u, kDiskette, "IMPB", nullptr, 1},
  };
  // The checks before a run, fault by fault. (A target left empty is completed on leaving,
  // so it never reaches the check.)
  const CheckCase checks[] = {
      {"name-empty", 0x81100005u, kDiskette, 5001, "", 243, 5001, false},
      {"field-file-empty", 0x81100005u, kDiskette, 6001, "", 243, 6001, false},
      {"field-file-wildcard", 0x81100005u, kDiskette, 6001, "C:\\VelmoraSamples\\macros\\*.fld", 249, 6001, false},
      {"record-length-0", 0x81000005u, kDiskette, 5003, "0", 240, 5003, false},
      {"block-below-record", 0x81000005u, kDiskette, 5004, "40", 241, 5004, false},
      {"data-name-empty", 0x82100002u, kLanfile, 5101, "", 243, 5101, false},
      {"lanfile-import-wildcard", 0x82000005u, kLanfile, 6000, "C:\\VelmoraSamples\\*.csv", 249, 6000, false},
      {"last-before-first", 0x81100005u, kDiskette, 10101, "0", 251, 10100, true},
  };
  Driver d(argv[1], argv[2], argv[3], argv[4]);
  int failed = 0;
  for (const CheckCase& c : checks)
    if (!d.Check(c)) ++failed;
  // Every screen the pages reach opens from its page: the utilities with screens of their own,
  // the list screens and the field editors.
  const std::string mlt = std::string(argv[3]) + "\\LAYOUTS.MLT";
  const UnbuiltCase unbuilt[] = {
      {"catalogue 0x06000021", 16049, 0, nullptr, nullptr},
      {"file type 0x06000022", 16050, 0, "ﾀｲﾌﾟ範囲指定", nullptr},
      {"dump 0x06000023", 16051, 0, "処理開始", nullptr},
      {"SUL/JML catalogue 0x06000041", 16059, 0, nullptr, nullptr},
      {"SUL/JML members 0x06000042", 16060, 0, nullptr, nullptr},
      {"BASIC catalogue 0x06000061", 16064, 0, nullptr, nullptr},
      {"BASIC programs 0x06000062", 16065, 0, nullptr, nullptr},
      {"file list 0x13000000", 16005, 5007, nullptr, nullptr},
      {"LANFILE directory list 0x12000000", 16010, 5104, nullptr, nullptr},
      {"LANFILE directory editor 0x14000000", 16038, 5105, nullptr, nullptr},
      {"RERARID document list 0x11000000", 16020, 5306, nullptr, nullptr},
      {"field editor 0x81", 16005, 6003, nullptr, nullptr},
      {"layout editor 0x82", 16005, 6003, nullptr, mlt.c_str()},
  };
  failed += d.Unbuilt(unbuilt, sizeof unbuilt / sizeof unbuilt[0]);
  // The utilities on the diskette, each effect read back by exporting the file again.
  const UtilityJob utilities[] = {
      {"copy", 0x06000024u, "CUSTMAST", 5006, "CUSTCOPY"},
      {"rename", 0x06000025u, "CUSTCOPY", 9007, "CUSTREN"},
  };
  const UtilityJob removal{"delete", 0x06000026u, "CUSTREN"};
  for (const UtilityJob& u : utilities)
    if (!d.Utility(u)) ++failed;
  if (!d.Run({"fd-custren.csv", 0x81100005u, kDiskette, "CUSTREN", nullptr, 1})) ++failed;
  if (!d.Utility(removal)) ++failed;
  // Deleted: the export finds no such file.
  if (!d.Run({"fd-deleted.csv", 0x81100005u, kDiskette, "CUSTREN", nullptr, 1, 37})) ++failed;
  for (const Job& j : jobs) {
    if (j.pc == wild.c_str()) {
      // The files to import: the diskette's and the hard disk's customers as exported.
      CreateDirectoryA(import.c_str(), nullptr);
      if (!CopyFileA((results + "\\fd-custmast.csv").c_str(), (import + "\\IMPA.CSV").c_str(), FALSE) ||
          !CopyFileA((results + "\\hd-custmast.csv").c_str(), (import + "\\IMPB.CSV").c_str(), FALSE)) {
        std::printf("%s: no CSV files to import\n", j.name);
        ++failed;
        continue;
      }
    }
    if (!d.Run(j)) ++failed;
  }
  // The whole diskette: IMPA deleted leaves a gap before IMPB; drive A copied to the blank
  // diskette of drive B, then reorganised; the sample diskette of drive C formatted. The
  // images are read back afterwards (app/shell/tests/diskette_peer.py).
  UtilityJob whole[] = {
      {"delete-impa", 0x06000026u, "IMPA"},
      {"diskette-copy", 0x06000029u, nullptr},
      {"reorganise", 0x0600002Au, nullptr},
      {"format", 0x06000028u, nullptr},
  };
  whole[1].target = 0x91;
  whole[3].drive = 0x92;
  whole[3].radio = 9010;  // 512-byte sectors: the tracks change
  whole[3].volume = "NEWVOL";
  whole[3].owner = "VELMORA";
  if (!SetSeries("FMV")) {
    std::printf("cannot set the machine series\n");
    ++failed;
  }
  for (const UtilityJob& u : whole)
    if (!d.Utility(u)) ++failed;
  SetSeries("PCAT");
  // IMPB moved down: exported again, it is still the file imported.
  if (!d.Run({"fd-impb-moved.csv", 0x81100005u, kDiskette, "IMPB", nullptr, 1})) ++failed;
  return failed ? 1 : 0;
}
