// The wait notice and the result dialog under Wine: caption, texts, buttons, F1; screenshots
// of both go to <build>/screenshots.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "modelpick/ui/dialogs.h"
#include "modelpick/ui/resource.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace modelpick {
namespace {

std::string Shot(const std::string& name) {
  std::string dir = testsupport::BinaryDir() + "/screenshots";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "/" + name;
}

std::string Text(HWND dlg, int id) {
  char b[1024] = {};
  GetDlgItemTextA(dlg, id, b, sizeof b);
  return b;
}

std::string Caption(HWND w) {
  char b[256] = {};
  GetWindowTextA(w, b, sizeof b);
  return b;
}

TEST(ModelpickUi, WaitNoticeKeepsTheTitleOfItsMaking) {
  std::string title = "機種タイプ設定ウィザード（判定用フロッピー作成）";
  WaitNotice wait(title);
  title = "機種タイプ設定ウィザード";  // the title changes later; the notice keeps its own
  ASSERT_TRUE(wait.Create());
  EXPECT_EQ(wait.GetParent(), nullptr);
  EXPECT_TRUE(wait.IsWindowVisible());
  wait.SetText("『判定用フロッピー』を作成中です。\n　　　　しばらくお待ちください...");
  wait.Centre();
  wait.ToFront();
  testsupport::PumpMessages(wait.m_hWnd);
  EXPECT_EQ(Caption(wait.m_hWnd), "機種タイプ設定ウィザード（判定用フロッピー作成）");
  EXPECT_EQ(Text(wait.m_hWnd, IDC_WAIT_TEXT), "『判定用フロッピー』を作成中です。\n　　　　しばらくお待ちください...");
  EXPECT_TRUE(testsupport::CaptureWindowPng(wait.m_hWnd, Shot("modelpick_109_wait.png")));
  wait.DestroyWindow();
}

TEST(ModelpickUi, ResultDialogLinesAndItsEnds) {
  struct Case {
    const char* what;
    UINT key;  // 0: the OK button
    INT_PTR want;
  };
  for (Case c : {Case{"OK", 0, IDOK}, Case{"Escape", VK_ESCAPE, IDCANCEL}}) {
    SCOPED_TRACE(c.what);
    ResultDialog dlg("機種タイプ設定");
    dlg.lines[0] = "すべてのアプリケーションを終了させて、作成したフロッピーを挿入したままコンピュータを再起動してください。";
    dlg.lines[1] = "";
    dlg.lines[2] = "コンピュータが再起動されます。\n「機種タイプ設定」にて情報の取得を行ってください。";
    dlg.lines[3] = "";
    static Case current;
    current = c;
    static std::string seen[5];
    static bool shot;
    shot = false;
    // Checked from inside the modal loop, once the dialog is up.
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      HWND d = FindWindowA(nullptr, "機種タイプ設定");
      if (!d) return;
      const int ids[4] = {IDC_RESULT_LINE1, IDC_RESULT_LINE2, IDC_RESULT_LINE3, IDC_RESULT_LINE4};
      for (int i = 0; i < 4; ++i) seen[i] = Text(d, ids[i]);
      // F1 changes nothing: the dialog stays.
      testsupport::PostKey(VK_F1, d);
      if (current.key == 0) shot = testsupport::CaptureWindowPng(d, Shot("modelpick_110_result.png"));
      if (current.key) testsupport::PostKey(current.key, GetDlgItem(d, IDOK));
      else PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), c.want);
    EXPECT_EQ(seen[0], dlg.lines[0]);
    EXPECT_EQ(seen[1], "");
    EXPECT_EQ(seen[2], dlg.lines[2]);
    if (c.key == 0) {
      EXPECT_TRUE(shot);
    }
  }
}

}  // namespace
}  // namespace modelpick
