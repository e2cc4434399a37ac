// The screen-test harness: a dialog from a UTF-8 resource script, driven under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/gui/guidrive.h"
#include "testsupport/gui/probe_dialog.h"
#include "testsupport/testsupport.h"

namespace {

// TRUE for WM_INITDIALOG lets the dialog manager place the first focus; FALSE for the rest leaves
// them to its default handling. Nothing here destroys the dialog on WM_CLOSE.
INT_PTR CALLBACK ProbeProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Each test gets a fresh dialog, shown and focused on its first control, with the queue drained
// before the test body runs.
class GuiHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROBE), nullptr, ProbeProc, 0);
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOW);
    SetForegroundWindow(dlg_);
    SetFocus(GetDlgItem(dlg_, IDC_FIRST));
    testsupport::PumpMessages(dlg_);
  }
  void TearDown() override {
    // Null when creation failed or when the test has destroyed the dialog itself.
    if (dlg_) DestroyWindow(dlg_);
    testsupport::PumpMessages();
  }
  HWND dlg_ = nullptr;
};

TEST_F(GuiHarness, TabMovesFocusAndCaptionIsShiftJis) {
  ASSERT_EQ(GetFocus(), GetDlgItem(dlg_, IDC_FIRST));
  testsupport::PostKey(VK_TAB);
  testsupport::PumpMessages(dlg_);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, IDC_SECOND));

  char caption[64] = {};
  GetWindowTextA(dlg_, caption, sizeof caption);
  // The literal is compiled to Shift-JIS; spell the bytes out as well.
  EXPECT_STREQ(caption, "変換テスト画面");
  EXPECT_EQ(std::string(caption), "\x95\xCF\x8A\xB7\x83\x65\x83\x58\x83\x67\x89\xE6\x96\xCA");

  PostMessageA(dlg_, WM_CLOSE, 0, 0);
  testsupport::PumpMessages(dlg_);
  // WM_CLOSE alone does not end a modeless dialog with this procedure, so the test destroys it.
  DestroyWindow(dlg_);
  EXPECT_FALSE(IsWindow(dlg_));
  dlg_ = nullptr;
}

TEST_F(GuiHarness, Screenshot) {
  // Paints frame and children at once, because the capture copies what the screen shows.
  RedrawWindow(dlg_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
  testsupport::PumpMessages(dlg_, 200);
  std::string png = testsupport::BinaryDir() + std::string("/screenshots/probe_dialog.png");
  // The result is ignored since the folder may exist already.
  CreateDirectoryA((testsupport::BinaryDir() + std::string("/screenshots")).c_str(), nullptr);
  ASSERT_TRUE(testsupport::CaptureWindowPng(dlg_, png));
  EXPECT_GT(testsupport::ReadFileBytes(png).size(), 1000u);
}

}  // namespace
