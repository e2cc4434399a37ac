// The options screen as a popup: what it shows and disables, the range check that stays on
// its field, message 535 and its answers, and Esc. The special options screen: its two
// pages over the product's Convert key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "testsupport/gui/guidrive.h"

namespace {

// At most 255 bytes come back. The buffer starts zeroed, so a control the dialog lacks reads as an
// empty text.
std::string ItemText(HWND d, int id) {
  char t[256] = {};
  GetDlgItemTextA(d, id, t, sizeof t);
  return t;
}
bool Checked(HWND d, int id) { return SendDlgItemMessageA(d, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// IsWindowEnabled is FALSE for a null handle, so a missing control counts as disabled too.
bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
// Sent: returns once the button's handler has run. For a button that opens a modal box that would
// be after the box is answered, so such buttons go through PostClick.
void Click(HWND d, int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }
// Posted: returns at once, and the click is handled after the calling callback has ended. Used
// where the click closes the screen or raises a question.
void PostClick(HWND d, int id) { PostMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }

// The options live in the shared blocks PrmOpt(0) and PrmMain(0), which outlast a test, so SetUp
// writes the fields these tests rely on before each one.
class OptionsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FindLauncher(0x1C000000u), nullptr);
    optprm_s* o = PrmOpt(0);
    // Flags are the characters '0' and '1', not numbers. The loop goes over addresses so that it
    // writes into the block itself.
    for (char* f : {&o->IBMFLG, &o->PTOS_HDD, &o->EOFWRT, &o->FAT256, &o->FATJIS, &o->TRKFLG, &o->CLDFLG})
      *f = '0';
    o->DKCHG = '1';
    o->IBM_RECSIZ = 80;
    o->IBM_BLKSIZ = 800;
    o->SKIP_SCT = 0;
    o->ITYPE = '0';
    o->DCOD = '2';
    o->AD2000 = 1;
    o->ADYY = 88;
    o->ADYY1900 = 50;
    // These three decide which controls are enabled; they are fixed here so that the result does
    // not depend on the machine running the test.
    PrmMain(0)->rawFddIo = 0;
    PrmMain(0)->osKind = 4;
    PrmMain(0)->ptosHddPresent = 0;
  }
  // The screen as a popup, run modally; `first` acts on it once it shows.
  INT_PTR Run(std::function<void(HWND)> first) {
    auto* dlg = reinterpret_cast<CDlgBase*>(FindLauncher(0x1C020000u)(nullptr));
    // Registered before DoModal, which returns only when the screen has closed. The callback, or
    // one it registers, has to bring that about, or the run never ends.
    uitest::OnDialog("オプション設定", std::move(first));
    INT_PTR r = dlg->DoModal();
    delete dlg;
    return r;
  }
};

TEST_F(OptionsScreen, ShowsTheOptionsAndClosesUnchangedWithoutAsking) {
  const optprm_s before = *PrmOpt(0);
  // The expectations sit inside the callback; this flag shows that they were reached at all.
  bool seen = false;
  INT_PTR r = Run([&](HWND d) {
    seen = true;
    EXPECT_TRUE(Checked(d, 10301));
    EXPECT_TRUE(Checked(d, 10314));
    EXPECT_TRUE(Checked(d, 10319));
    // Lengths are right-aligned in four places: 80 shows as two spaces and "80", 800 as one space
    // and "800".
    EXPECT_EQ(ItemText(d, 10320), "  80");
    EXPECT_EQ(ItemText(d, 10321), " 800");
    EXPECT_EQ(ItemText(d, 10322), "   0");
    EXPECT_TRUE(Checked(d, 10330));
    EXPECT_EQ(ItemText(d, 10331), "88");
    EXPECT_EQ(ItemText(d, 10332), "50");
    EXPECT_FALSE(Enabled(d, 10332));
    EXPECT_TRUE(Enabled(d, 10331));
    // No floppy driver, the NT family, no PTOS partition.
    for (int id : {10301, 10302, 10304, 10305, 10310, 10311}) EXPECT_FALSE(Enabled(d, id)) << id;
    for (int id : {10307, 10312, 10314, 10320, 10324, 10328}) EXPECT_TRUE(Enabled(d, id)) << id;
    EXPECT_EQ(SendDlgItemMessageA(d, 10332, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendDlgItemMessageA(d, 10331, CB_GETCOUNT, 0, 0), 3);
    // Forcing off disables the lengths.
    Click(d, 10318);
    EXPECT_FALSE(Enabled(d, 10320));
    // Back to the choice the screen opened with, so that the close below counts as unchanged.
    Click(d, 10319);
    EXPECT_TRUE(Enabled(d, 10320));
    testsupport::PumpMessages(nullptr, 100, 500);
    EXPECT_TRUE(testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("options-101.png")));
    PostClick(d, 7008);  // 535 here would hang the run: nothing changed, nothing asked
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(PrmOpt(0)->IBM_RECSIZ, before.IBM_RECSIZ);
}

// A range error stays on its field with the edits kept and nothing taken; 535's Cancel
// stays, No takes the old options back and closes.
TEST_F(OptionsScreen, RangeErrorStaysThenCancelAndNo) {
  std::string told;
  bool focused = false, stayed = false, kept = false;
  // The steps are nested callbacks: 9999 and the start of closing, the range message, the screen
  // again with 120, Cancel, the screen once more, then No. Each callback registers the next one.
  INT_PTR r = Run([&](HWND d) {
    SetDlgItemTextA(d, 10320, "9999");
    Click(d, 10325);  // ITYPE changed too
    // The outer callback has returned by the time this one runs, so its parameter is copied. The
    // flags may be taken by reference: they live in the test body until Run returns.
    uitest::OnDialog("Velmora32", [&, d](HWND m) {
      told = ItemText(m, 0xFFFF);
      Click(m, IDOK);
      uitest::OnDialog("オプション設定", [&](HWND d2) {
        // GetFocus sees only windows of the calling thread, so this holds only if the callback
        // runs on the screen's own thread.
        focused = GetFocus() == GetDlgItem(d2, 10320);
        // Edits stay in the controls until they are taken: button 10325 is on while ITYPE still
        // holds '0'.
        kept = ItemText(d2, 10320) == "9999" && Checked(d2, 10325) && PrmOpt(0)->ITYPE == '0';
        SetDlgItemTextA(d2, 10320, "120");
        uitest::OnDialog("確認", [&, d2](HWND m2) {
          // 2 is IDCANCEL; the answers further down are 7, IDNO, and 6, IDYES.
          Click(m2, 2);  // Cancel: the screen stays, the options as they were
          uitest::OnDialog("オプション設定", [&](HWND d3) {
            stayed = PrmOpt(0)->ITYPE == '0' && PrmOpt(0)->IBM_RECSIZ == 80;
            uitest::OnDialog("確認", [](HWND m3) { Click(m3, 7); });  // No
            // The edits are still on the screen after Cancel, so closing asks a second time.
            PostClick(d3, 7008);
          });
        });
        PostClick(d2, 7008);
      });
    });
    PostClick(d, 7008);
  });
  EXPECT_EQ(told, "ＰＴＯＳデータレコード長の範囲が違います");
  EXPECT_TRUE(focused);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(stayed);
  // No also ends with IDOK, so the result does not tell whether the options were taken; the two
  // checks below do.
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(PrmOpt(0)->ITYPE, '0');
  EXPECT_EQ(PrmOpt(0)->IBM_RECSIZ, 80);
}

// The block length reports its own fault; Yes takes the new options; Esc on an unchanged
// screen closes it.
TEST_F(OptionsScreen, BlockLengthTextYesAndEsc) {
  std::string told;
  INT_PTR r = Run([&](HWND d) {
    SetDlgItemTextA(d, 10321, "0");
    uitest::OnDialog("Velmora32", [&, d](HWND m) {
      told = ItemText(m, 0xFFFF);
      Click(m, IDOK);
      uitest::OnDialog("オプション設定", [&](HWND d2) {
        SetDlgItemTextA(d2, 10321, "1600");
        Click(d2, 10329);  // four-digit years
        uitest::OnDialog("確認", [](HWND m2) { Click(m2, 6); });
        PostClick(d2, 7008);
      });
    });
    PostClick(d, 7008);
  });
  EXPECT_EQ(told, "ＰＴＯＳデータブロック長の範囲が違います");
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(PrmOpt(0)->IBM_BLKSIZ, 1600);
  EXPECT_EQ(PrmOpt(0)->AD2000, 0);

  // WM_COMMAND with IDCANCEL is what the dialog manager sends for Esc. The screen opens on the
  // options just taken, so nothing differs and no question comes.
  r = Run([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(r, IDCANCEL);
}

// Searches all descendants, since the fields sit on a page inside the dialog where GetDlgItem does
// not look. Hidden controls are skipped, so a non-null result also proves that the field's page is
// the one shown.
HWND Inner(HWND d, int id) {
  struct Find {
    int id;
    HWND found;
  } f{id, nullptr};
  EnumChildWindows(
      d,
      [](HWND c, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        if (GetDlgCtrlID(c) != f->id || !IsWindowVisible(c)) return TRUE;
        f->found = c;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}
std::string TextOf(HWND h) {
  char t[256] = {};
  GetWindowTextA(h, t, sizeof t);
  return t;
}
// Typed into a field of the shown page and left.
void Type(HWND d, int id, const char* text) {
  HWND e = Inner(d, id);
  // A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_NE(e, nullptr) << id;
  SetWindowTextA(e, text);
  // SetWindowText moves no focus, so the notification of leaving the field is sent by hand to the
  // edit's parent, as the edit itself would do.
  SendMessageA(GetParent(e), WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(e));
}

// Works on the real registry key: SetUp saves its values, empties it and writes three known ones;
// TearDown puts the saved values back.
class SpecialOptionsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen opens the product key where the program finds it: below HKLM when the prefix
    // has it there, else below HKCU.
    HKEY root = HKEY_CURRENT_USER, probe = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora 32A", 0, KEY_READ, &probe) == ERROR_SUCCESS) {
      root = HKEY_LOCAL_MACHINE;
      RegCloseKey(probe);
    }
    root_ = root;
    // Needs root_ set and has to come before the delete, or there would be nothing left to save.
    Keep();
    RegDeleteTreeA(root, "Software\\Velmora 32A\\Convert");
    ASSERT_EQ(RegCreateKeyA(root, "Software\\Velmora 32A\\Convert", &key_), ERROR_SUCCESS);
    SetDword("Alloc", 8192);
    SetDword("PC98", 1);
    // The size 3 counts the closing NUL of "FB".
    RegSetValueExA(key_, "IbmSignSet", 0, REG_SZ, reinterpret_cast<const BYTE*>("FB"), 3);
  }
  void TearDown() override {
    // Closed before the delete: a deleted key lingers while a handle is open, and creating it
    // again could fail.
    RegCloseKey(key_);
    // Put the prefix's Convert values back as they were for the tests after this one.
    RegDeleteTreeA(root_, "Software\\Velmora 32A\\Convert");
    HKEY k = nullptr;
    if (!kept_.empty() && RegCreateKeyA(root_, "Software\\Velmora 32A\\Convert", &k) == ERROR_SUCCESS) {
      for (const Kept& v : kept_)
        RegSetValueExA(k, v.name.c_str(), 0, v.type, v.data.data(), DWORD(v.data.size()));
      RegCloseKey(k);
    }
  }
  // Type and raw bytes, so that a value of whatever type goes back unchanged.
  struct Kept {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
  };
  void Keep() {
    kept_.clear();
    HKEY k = nullptr;
    if (RegOpenKeyExA(root_, "Software\\Velmora 32A\\Convert", 0, KEY_READ, &k) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
      char name[256];
      BYTE data[1024];
      // Both lengths are in and out: the call overwrites them with the actual sizes, so they are
      // set afresh for each value.
      DWORD nameLen = sizeof name, dataLen = sizeof data, type = 0;
      if (RegEnumValueA(k, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
      kept_.push_back({std::string(name, nameLen), type, std::vector<BYTE>(data, data + dataLen)});
    }
    RegCloseKey(k);
  }
  HKEY root_ = HKEY_CURRENT_USER;
  std::vector<Kept> kept_;
  void SetDword(const char* name, DWORD v) {
    RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  DWORD Dword(const char* name) {
    // The query leaves this marker in place when the value does not exist, which lets a test tell
    // "never written" from 0.
    DWORD v = 0xDEAD, size = sizeof v;
    RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    return v;
  }
  void Run(std::function<void(HWND)> first) {
    ASSERT_NE(FindLauncher(0x25000000u), nullptr);
    auto* dlg = reinterpret_cast<CDlgBase*>(FindLauncher(0x25000000u)(nullptr));
    uitest::OnDialog("特殊ｵﾌﾟｼｮﾝ設定", std::move(first));
    dlg->DoModal();
    delete dlg;
  }
  HKEY key_ = nullptr;
};

TEST_F(SpecialOptionsScreen, TwoPagesThen535AndTheValuesWritten) {
  std::string shownAlloc, firstButtons, secondButtons;
  bool escKeptIt = false, noKeptIt = false;
  Run([&](HWND d) {
    shownAlloc = TextOf(Inner(d, 12000));
    firstButtons = TextOf(GetDlgItem(d, 11312)) + "|" + TextOf(GetDlgItem(d, 11310));
    testsupport::PumpMessages(nullptr, 100, 500);
    EXPECT_TRUE(testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("spopt-134.png")));
    // The field counts units of 1024: the stored 8192 shows as "8", and "4" is written as 4096.
    Type(d, 12000, "4");
    // G is no hexadecimal digit; it is expected to count as 0 in its place, giving 0x7021.
    Type(d, 12001, "7G21");
    // Sent, not posted, so that it has been handled before the next line looks at the window.
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);  // Esc: nothing happens
    escKeptIt = IsWindowVisible(d) != FALSE;
    // Button 11310 only turns the page here, so it can be sent. On the second page the same button
    // is OK and raises the question, so there it is posted.
    Click(d, 11310);
    EXPECT_NE(Inner(d, 12005), nullptr);
    secondButtons = TextOf(GetDlgItem(d, 11312)) + "|" + TextOf(GetDlgItem(d, 11310));
    EXPECT_EQ(TextOf(Inner(d, 12005)), "FB");
    testsupport::PumpMessages(nullptr, 100, 500);
    EXPECT_TRUE(testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("spopt-135.png")));
    Type(d, 12006, "1");
    uitest::OnDialog("確認", [&, d](HWND m) {
      Click(m, 7);  // No: nothing written, page 135 stays
      uitest::OnDialog("特殊ｵﾌﾟｼｮﾝ設定", [&](HWND d2) {
        // The 4 typed on the first page has not reached the registry yet: writing waits for Yes.
        noKeptIt = Inner(d2, 12005) != nullptr && Dword("Alloc") == 8192;
        uitest::OnDialog("確認", [&](HWND m2) {
          Click(m2, 6);
          uitest::OnDialog("確認", [](HWND done) { Click(done, IDOK); });  // "設定しました"
        });
        PostClick(d2, 11310);
      });
    });
    PostClick(d, 11310);
  });
  EXPECT_EQ(shownAlloc, "8");
  EXPECT_EQ(firstButtons, "CANCEL(&C)|NEXT(&N) =>");
  EXPECT_EQ(secondButtons, "<= BACK(&B)|ＯＫ(&O)");
  EXPECT_TRUE(escKeptIt);
  EXPECT_TRUE(noKeptIt);
  EXPECT_EQ(Dword("Alloc"), 4096u);
  EXPECT_EQ(Dword("InternalGaijiStart"), 0x7021u);
  EXPECT_EQ(Dword("SignMode"), 1u);
  EXPECT_EQ(Dword("PC98"), 1u);  // carried over
  char sign[8] = {};
  DWORD size = sizeof sign;
  RegQueryValueExA(key_, "IbmSignSet", nullptr, nullptr, reinterpret_cast<BYTE*>(sign), &size);
  EXPECT_STREQ(sign, "FB");
}

TEST_F(SpecialOptionsScreen, CancelAndBackWriteNothing) {
  Run([&](HWND d) {
    Type(d, 12000, "2");
    Click(d, 11310);
    // On the second page 11312 goes back; on the first the same button cancels and closes the
    // screen, hence the posted click below.
    Click(d, 11312);  // back to 134
    EXPECT_NE(Inner(d, 12000), nullptr);
    PostClick(d, 11312);  // CANCEL
  });
  EXPECT_EQ(Dword("Alloc"), 8192u);
  EXPECT_EQ(Dword("SignMode"), 0xDEADu);  // never written
}

}  // namespace
