// The input box of Zelk32.exe in its automation mode, driven from this process as the engine
// drives it: the control file names the fields, the window shows them, typed values and the
// closing button reach Zelk32.PRM and the result.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/automation/autownd.h"
#include "common/clock.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace uitest {
std::string ScreenshotPath(const std::string& name);
}

namespace {

std::string WinFolderFile(const char* name) {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\" + name;
}
std::string TempFile(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + name;
}

void WriteControlFile(const std::vector<uint32_t>& ids) {
  std::vector<uint8_t> b(2048, 0);
  for (size_t i = 0; i < ids.size(); ++i) std::memcpy(&b[4 * i], &ids[i], 4);
  ASSERT_TRUE(testsupport::WriteFileBytes(TempFile("Zelk32.~CTL"), b));
}

// The visible control with that id anywhere below the window (inside its pages too).
HWND VisibleItem(HWND top, int id) {
  struct Find {
    int id;
    HWND found;
  } f{id, nullptr};
  EnumChildWindows(
      top,
      [](HWND c, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        if (GetDlgCtrlID(c) == f->id && IsWindowVisible(c)) f->found = c;
        return f->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// Waits until the window shows that control.
HWND WaitVisibleItem(HWND top, int id) {
  DWORD start = GetTickCount();
  HWND h;
  while (!(h = VisibleItem(top, id)) && GetTickCount() - start < 20000) sysclock::Pause(20);
  return h;
}

struct Child {
  int id;
  std::string text;
  RECT rc;  // client coordinates of the box
};

std::vector<Child> Children(HWND box) {
  std::vector<Child> out;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    Child k{GetDlgCtrlID(c), std::string(256, '\0'), {}};
    k.text.resize(static_cast<size_t>(GetWindowTextA(c, k.text.data(), 256)));
    GetWindowRect(c, &k.rc);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&k.rc), 2);
    out.push_back(k);
  }
  return out;
}

class InputBoxProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k), ERROR_SUCCESS);
    RegCloseKey(k);
    DeleteFileA(WinFolderFile("Zelk32.PRM").c_str());
    std::string exe = testsupport::BinaryDir() + "/bin/Zelk32.exe";
    for (char& ch : exe) if (ch == '/') ch = '\\';
    std::string cmd = "\"" + exe + "\" forDLL:VelmoraInputBoxTest";
    STARTUPINFOA si{sizeof si};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_));
    DWORD start = GetTickCount();
    while (!(auto_ = FindWindowA("VelmoraInputBoxTest", "Zelk32")) && GetTickCount() - start < 30000)
      sysclock::Pause(20);
    ASSERT_NE(auto_, nullptr);
  }
  void TearDown() override {
    if (auto_) PostMessageA(auto_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi_.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    DeleteFileA(TempFile("Zelk32.~CTL").c_str());
    DeleteFileA(WinFolderFile("ZelkaddIn").c_str());
  }
  static LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(w, m, wp, lp, SMTO_BLOCK, 10000, &r);
    return static_cast<LRESULT>(r);
  }
  // The screen of the request: a visible dialog of the child with its OK and Cancel.
  HWND OpenBox(uint32_t request, uint32_t code = 0x21000000) {
    PostMessageA(auto_, kAutoRun, request, code);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 20000) {
      for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w;
           w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // The parameter input answers OK through 7006 "実行(&R)".
        const int ok = code == 0x24000000 ? 7006 : 1;
        if (pid == pi_.dwProcessId && IsWindowVisible(w) && GetDlgItem(w, ok) && GetDlgItem(w, 2) &&
            (code != 0x22000000 || GetDlgItem(w, 7005)))
          return w;
      }
      sysclock::Pause(20);
    }
    return nullptr;
  }
  LRESULT WaitDone(uint32_t request) {
    DWORD start = GetTickCount();
    LRESULT s;
    while ((s = Send(auto_, kAutoBusy)) != static_cast<LRESULT>((request << 16) | 2) &&
           GetTickCount() - start < 20000)
      sysclock::Pause(10);
    return s;
  }
  // A top-level window of the child with that title.
  HWND Titled(const char* title) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 20000) {
      if (HWND w = FindWindowA(nullptr, title)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == pi_.dwProcessId && IsWindowVisible(w)) return w;
      }
      sysclock::Pause(20);
    }
    return nullptr;
  }
  // The titles of the child's visible windows, for a failure's message.
  std::string Titles() {
    std::string out;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      char t[128] = {};
      if (pid == pi_.dwProcessId && IsWindowVisible(w) && GetWindowTextA(w, t, sizeof t)) out += std::string(t) + "|";
    }
    return out;
  }
  std::vector<uint8_t> SavedPrm() { return testsupport::ReadFileBytes(WinFolderFile("Zelk32.PRM")); }

  PROCESS_INFORMATION pi_{};
  HWND auto_ = nullptr;
};

TEST_F(InputBoxProcess, ThreeFieldsTypedValueAndOk) {
  WriteControlFile({5000, 5001, 5002});
  HWND box = OpenBox(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Send(auto_, kAutoBusy), (1 << 16) | 1);  // open: the engine keeps polling
  testsupport::PumpMessages(nullptr, 200, 1000);
  EXPECT_TRUE(testsupport::CaptureWindowPng(box, uitest::ScreenshotPath("inputbox-5000-5002.png")));

  std::vector<Child> kids = Children(box);
  auto find = [&](int id, const char* text) -> const Child* {
    for (const Child& c : kids)
      if ((c.id == id || (id == -1 && c.id == 0xFFFF)) && (!text || c.text == text)) return &c;
    return nullptr;
  };
  const Child* captions[] = {find(-1, "PTOSﾄﾞﾗｲﾌﾞ"), find(-1, "PTOSﾌｧｲﾙ名"),
                             find(-1, "漢字ｺｰﾄﾞ")};
  const Child *drive = find(5000, nullptr), *name = find(5001, nullptr), *browse = find(5007, "参照"),
              *kc = find(5002, nullptr), *ok = find(1, "ＯＫ(&O)"), *cancel = find(2, "ｷｬﾝｾﾙ(&C)");
  for (const Child* c : captions) ASSERT_NE(c, nullptr);
  for (const Child* c : {drive, name, browse, kc, ok, cancel}) ASSERT_NE(c, nullptr);
  // Three lines, captions at the left; the fields after the caption column.
  EXPECT_EQ(captions[0]->rc.left, 10);
  EXPECT_LT(captions[0]->rc.top, captions[1]->rc.top);
  EXPECT_LT(captions[1]->rc.top, captions[2]->rc.top);
  EXPECT_GT(drive->rc.left, captions[0]->rc.right);
  EXPECT_EQ(drive->rc.left, name->rc.left);
  EXPECT_GT(browse->rc.left, name->rc.right);
  // The drive line is the widest (the picker took the button's place, and keeps it hidden):
  // OK ends at its right edge, Cancel to OK's left, both below the last line.
  LONG widest = 0, widestTop = 0;
  for (const Child& c : kids) {
    if (c.id == 1 || c.id == 2 || c.rc.right <= widest) continue;
    widest = c.rc.right;
    widestTop = c.rc.top;
  }
  EXPECT_EQ(widestTop, drive->rc.top);
  EXPECT_EQ(ok->rc.right, widest);
  EXPECT_LT(cancel->rc.right, ok->rc.left);
  EXPECT_EQ(cancel->rc.top, ok->rc.top);
  EXPECT_GT(ok->rc.top, captions[2]->rc.bottom);
  // The kanji-code list holds the codes.
  EXPECT_EQ(Send(GetDlgItem(box, 5002), CB_GETCOUNT), 10);

  // A typed name, stored when the field is left, then OK.
  HWND edit = GetDlgItem(box, 5001);
  Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("TYPED"));
  Send(box, WM_COMMAND, MAKEWPARAM(5001, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
  PostMessageA(GetDlgItem(box, 1), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitDone(1), (1 << 16) | 2);
  EXPECT_EQ(Send(auto_, kAutoResult), 1);
  std::vector<uint8_t> prm = SavedPrm();
  ASSERT_GE(prm.size(), 2u + 2420u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&prm[2 + 14]), 5), "TYPED");
  uint32_t result;
  std::memcpy(&result, &prm[2 + 2416], 4);
  EXPECT_EQ(result, 1u);
}

TEST_F(InputBoxProcess, CancelEscAndNoControlFile) {
  // No control file: OK and Cancel only. Cancel answers 2 and what was stored is saved.
  DeleteFileA(TempFile("Zelk32.~CTL").c_str());
  HWND box = OpenBox(1);
  ASSERT_NE(box, nullptr);
  std::vector<Child> kids = Children(box);
  ASSERT_EQ(kids.size(), 2u);
  PostMessageA(GetDlgItem(box, 2), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitDone(1), (1 << 16) | 2);
  EXPECT_EQ(Send(auto_, kAutoResult), 2);

  // A field named twice is laid out once; Esc answers 2 with the value left in the field.
  WriteControlFile({5003, 5003, 5203});
  box = OpenBox(2);
  ASSERT_NE(box, nullptr);
  int records = 0;
  for (const Child& c : Children(box)) records += c.id == 5003;
  EXPECT_EQ(records, 1);
  HWND rec = GetDlgItem(box, 5003);
  Send(rec, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("80"));
  Send(box, WM_COMMAND, MAKEWPARAM(5003, EN_KILLFOCUS), reinterpret_cast<LPARAM>(rec));
  Send(box, WM_COMMAND, IDCANCEL, 0);  // what Esc sends
  EXPECT_EQ(WaitDone(2), (2 << 16) | 2);
  EXPECT_EQ(Send(auto_, kAutoResult), 2);
  std::vector<uint8_t> prm = SavedPrm();
  ASSERT_GE(prm.size(), 2u + 2420u);
  int16_t ir;
  std::memcpy(&ir, &prm[2 + 32], 2);
  EXPECT_EQ(ir, 80);
}

// A field shows the value the engine sent in Zelk32.PRM; Cancel leaves it as it was.
TEST_F(InputBoxProcess, FieldShowsTheEnginesValue) {
  DeleteFileA(TempFile("Zelk32.~CTL").c_str());
  HWND box = OpenBox(1);  // a first request leaves a whole Zelk32.PRM to start from
  ASSERT_NE(box, nullptr);
  PostMessageA(GetDlgItem(box, 2), BM_CLICK, 0, 0);
  ASSERT_EQ(WaitDone(1), (1 << 16) | 2);
  std::vector<uint8_t> prm = SavedPrm();
  ASSERT_EQ(prm.size(), 20707u);
  const uint32_t csv = 0x81100005;
  std::memcpy(&prm[2 + 2139], &csv, 4);
  std::memset(&prm[2 + 37], 0, 256);
  std::memcpy(&prm[2 + 37], "C:\\DATA\\OUT.CSV", 15);
  ASSERT_TRUE(testsupport::WriteFileBytes(WinFolderFile("Zelk32.PRM"), prm));
  WriteControlFile({6000});
  box = OpenBox(2);
  ASSERT_NE(box, nullptr);
  char text[300] = {};  // another process's edit: its text by WM_GETTEXT, not its caption
  Send(GetDlgItem(box, 6000), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "C:\\DATA\\OUT.CSV");
  PostMessageA(GetDlgItem(box, 2), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitDone(2), (2 << 16) | 2);
  std::vector<uint8_t> after = SavedPrm();
  ASSERT_EQ(after.size(), 20707u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&after[2 + 37]), "C:\\DATA\\OUT.CSV");
}

// The text input shows the job's page in the frame; OK answers 1, Cancel 2; a job no page
// shows gets message 239 and answers 2.
TEST_F(InputBoxProcess, TextInputShowsTheJobsPage) {
  DeleteFileA(TempFile("Zelk32.~CTL").c_str());
  HWND box = OpenBox(1);  // a first request leaves a whole Zelk32.PRM to start from
  ASSERT_NE(box, nullptr);
  PostMessageA(GetDlgItem(box, 2), BM_CLICK, 0, 0);
  ASSERT_EQ(WaitDone(1), (1 << 16) | 2);
  std::vector<uint8_t> prm = SavedPrm();
  ASSERT_EQ(prm.size(), 20707u);
  auto setJob = [&](uint32_t pg, char ibmflg) {
    std::memcpy(&prm[2 + 2139], &pg, 4);
    prm[2 + 3345] = static_cast<uint8_t>(ibmflg);
    ASSERT_TRUE(testsupport::WriteFileBytes(WinFolderFile("Zelk32.PRM"), prm));
  };

  setJob(0x82100006, '0');  // LANFILE to SDF
  HWND text = OpenBox(2, 0x22000000);
  ASSERT_NE(text, nullptr);
  testsupport::PumpMessages(nullptr, 200, 1000);
  EXPECT_TRUE(testsupport::CaptureWindowPng(text, uitest::ScreenshotPath("textinput-82100006.png")));
  char caption[128] = {};
  GetWindowTextA(text, caption, sizeof caption);
  EXPECT_STRNE(caption, "");  // the job's name
  EXPECT_STRNE(caption, "入力ボックス");
  // The container in the frame holds the source page's directory name field and the
  // target's file name.
  HWND found[2] = {};
  EnumChildWindows(
      text,
      [](HWND c, LPARAM lp) -> BOOL {
        HWND* f = reinterpret_cast<HWND*>(lp);
        if (!IsWindowVisible(c)) return TRUE;
        if (GetDlgCtrlID(c) == 5101) f[0] = c;
        if (GetDlgCtrlID(c) == 6000) f[1] = c;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(found));
  EXPECT_NE(found[0], nullptr);
  EXPECT_NE(found[1], nullptr);
  // Only the job's source and target are offered: one page in each tab.
  for (int id : {4000, 4001}) {
    HWND tab = VisibleItem(text, id);
    ASSERT_NE(tab, nullptr) << id;
    EXPECT_EQ(Send(tab, TCM_GETITEMCOUNT), 1) << id;
  }
  PostMessageA(GetDlgItem(text, 2), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitDone(2), (2 << 16) | 2);
  EXPECT_EQ(Send(auto_, kAutoResult), 2);

  setJob(0, '0');
  PostMessageA(auto_, kAutoRun, 3, 0x22000000);
  HWND msg = nullptr;
  DWORD start = GetTickCount();
  while (!(msg = FindWindowA(nullptr, "Message (239)")) && GetTickCount() - start < 20000) sysclock::Pause(20);
  ASSERT_NE(msg, nullptr);
  HWND button = nullptr;
  while (!(button = GetDlgItem(msg, 1)) && GetTickCount() - start < 20000) sysclock::Pause(5);
  PostMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(WaitDone(3), (3 << 16) | 2);
  EXPECT_EQ(Send(auto_, kAutoResult), 2);
}

// The parameter input: the communication-data sources with IBMFLG '1', the standard ones once
// the options screen has switched it; "戻る(&B)" answers 2, "実行(&R)" asks 515 and answers 1
// only on Yes; ZelkaddIn and Zelk32.PRM are written each time, and the next request starts
// from ZelkaddIn.
TEST_F(InputBoxProcess, ParameterInputSourcesOptionsAndAnswers) {
  const std::string addIn = WinFolderFile("ZelkaddIn");
  DeleteFileA(addIn.c_str());
  DeleteFileA(TempFile("Zelk32.~CTL").c_str());
  HWND box = OpenBox(1);  // a first request leaves a whole Zelk32.PRM to start from
  ASSERT_NE(box, nullptr);
  PostMessageA(GetDlgItem(box, 2), BM_CLICK, 0, 0);
  ASSERT_EQ(WaitDone(1), (1 << 16) | 2);
  std::vector<uint8_t> prm = SavedPrm();
  ASSERT_EQ(prm.size(), 20707u);
  const uint32_t lanfile = 0x02000000;  // the cell reader's source: a LANFILE
  std::memcpy(&prm[2 + 2139], &lanfile, 4);
  prm[2 + 3345] = '1';
  prm[2 + 37] = 0;                                   // MF empty: "a" is put in
  std::memcpy(&prm[2 + 1702], "SHEET", 6);           // SN given: kept
  ASSERT_TRUE(testsupport::WriteFileBytes(WinFolderFile("Zelk32.PRM"), prm));

  HWND d = OpenBox(2, 0x24000000);
  ASSERT_NE(d, nullptr);
  char caption[64] = {};
  GetWindowTextA(d, caption, sizeof caption);
  EXPECT_STREQ(caption, "パラメータ入力");
  // Communication data: page 2601 with its three sources, the LANFILE one shown.
  HWND tab = WaitVisibleItem(d, 4026);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(Send(tab, TCM_GETITEMCOUNT), 3);
  EXPECT_EQ(Send(tab, TCM_GETCURSEL), 1);
  EXPECT_NE(WaitVisibleItem(d, 5503), nullptr);  // the directory file of 2606
  EXPECT_EQ(VisibleItem(d, 4025), nullptr);
  testsupport::PumpMessages(nullptr, 200, 1000);
  EXPECT_TRUE(testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("prminput-131.png")));

  // The options screen switches to standard data: the standard sources are shown.
  PostMessageA(GetDlgItem(d, 10807), BM_CLICK, 0, 0);
  HWND options = Titled("オプション設定");
  ASSERT_NE(options, nullptr);
  // Once it shows the communication data it was opened with.
  DWORD shown = GetTickCount();
  while (Send(GetDlgItem(options, 10302), BM_GETCHECK) != BST_CHECKED && GetTickCount() - shown < 20000)
    sysclock::Pause(20);
  // Its machine-type button shows screen 136 over the list of this Windows version; Cancel
  // goes back to the options.
  PostMessageA(options, WM_COMMAND, MAKEWPARAM(10328, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(options, 10328)));
  HWND machine = Titled("機種の設定");
  ASSERT_NE(machine, nullptr) << Titles();
  EXPECT_GT(Send(GetDlgItem(machine, 12100), LB_GETCOUNT), 0);
  testsupport::PumpMessages(nullptr, 200, 1000);
  EXPECT_TRUE(testsupport::CaptureWindowPng(machine, uitest::ScreenshotPath("machtype-136.png")));
  PostMessageA(machine, WM_COMMAND, IDCANCEL, 0);
  DWORD gone = GetTickCount();
  while (IsWindow(machine) && GetTickCount() - gone < 20000) sysclock::Pause(20);
  EXPECT_FALSE(IsWindow(machine));
  Send(GetDlgItem(options, 10302), BM_SETCHECK, BST_UNCHECKED);
  Send(GetDlgItem(options, 10301), BM_SETCHECK, BST_CHECKED);
  PostMessageA(options, WM_COMMAND, MAKEWPARAM(7008, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(options, 7008)));
  HWND ask = Titled("確認 (535)");
  ASSERT_NE(ask, nullptr) << Titles();
  PostMessageA(GetDlgItem(ask, IDYES), BM_CLICK, 0, 0);
  HWND plain = WaitVisibleItem(d, 4025);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Send(plain, TCM_GETCURSEL), 1);      // LANFILE again
  EXPECT_NE(WaitVisibleItem(d, 5100), nullptr);  // the directory drive of 2603
  EXPECT_EQ(VisibleItem(d, 4026), nullptr);

  PostMessageA(GetDlgItem(d, 2), BM_CLICK, 0, 0);  // 戻る
  EXPECT_EQ(WaitDone(2), (2 << 16) | 2);
  EXPECT_EQ(Send(auto_, kAutoResult), 2);
  std::vector<uint8_t> saved = SavedPrm(), kept = testsupport::ReadFileBytes(addIn);
  ASSERT_EQ(saved.size(), 20707u);
  EXPECT_EQ(kept, saved);
  uint32_t result;
  std::memcpy(&result, &saved[2 + 2416], 4);
  EXPECT_EQ(result, 2u);
  EXPECT_EQ(saved[2 + 37], 'a');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved[2 + 1702])), "SHEET");
  EXPECT_EQ(saved[2 + 3345], '0');

  // The next request starts from ZelkaddIn, here a LANPLAN in a PC file (communication
  // data), whatever the engine sends (standard data).
  std::vector<uint8_t> addInBytes = kept;
  const uint32_t lanplan = 0x03000000;
  std::memcpy(&addInBytes[2 + 2139], &lanplan, 4);
  addInBytes[2 + 3345] = '1';
  std::memcpy(&addInBytes[2 + 1405], "C:\\windows\\win.ini", 19);
  ASSERT_TRUE(testsupport::WriteFileBytes(addIn, addInBytes));
  prm[2 + 3345] = '0';
  ASSERT_TRUE(testsupport::WriteFileBytes(WinFolderFile("Zelk32.PRM"), prm));
  d = OpenBox(3, 0x24000000);
  ASSERT_NE(d, nullptr);
  HWND comm = WaitVisibleItem(d, 4026);
  ASSERT_NE(comm, nullptr);
  EXPECT_EQ(Send(comm, TCM_GETCURSEL), 0);  // LANPLAN(通信)
  EXPECT_NE(WaitVisibleItem(d, 10104), nullptr);
  PostMessageA(d, WM_COMMAND, MAKEWPARAM(7006, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 7006)));
  ask = Titled("確認 (515)");
  ASSERT_NE(ask, nullptr) << Titles();
  PostMessageA(GetDlgItem(ask, IDNO), BM_CLICK, 0, 0);  // No: the screen stays
  DWORD start = GetTickCount();
  while (FindWindowA(nullptr, "確認 (515)") && GetTickCount() - start < 20000) sysclock::Pause(20);
  EXPECT_EQ(Send(auto_, kAutoBusy), (3 << 16) | 1);
  EXPECT_TRUE(IsWindowVisible(d));
  PostMessageA(d, WM_COMMAND, MAKEWPARAM(7006, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 7006)));
  ask = Titled("確認 (515)");
  ASSERT_NE(ask, nullptr) << Titles();
  PostMessageA(GetDlgItem(ask, IDYES), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitDone(3), (3 << 16) | 2);
  EXPECT_EQ(Send(auto_, kAutoResult), 1);
  EXPECT_EQ(testsupport::ReadFileBytes(addIn), SavedPrm());
  DeleteFileA(addIn.c_str());
}

}  // namespace
