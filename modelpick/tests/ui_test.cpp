// The wait notice and the result dialog under Wine: caption, texts, buttons, F1; screenshots
// of both go to <build>/screenshots.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include <memory>

#include "common/clock.h"
#include "modelpick/ui/dialogs.h"
#include "platform/devices/simulated.h"
#include "modelpick/ui/resource.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace modelpick {
namespace {

// Makes the folder on every call and ignores the result, since CreateDirectoryA also fails when
// the folder is already there.
std::string Shot(const std::string& name) {
  std::string dir = testsupport::BinaryDir() + "/screenshots";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "/" + name;
}

// The buffer starts zeroed, so a missing control gives an empty string; a text longer than 1023
// bytes comes back cut.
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

// The string is changed between the constructor and Create, so a notice that held a reference to
// it would show the shorter caption and fail the check.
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
  // The queue is emptied before the capture so that the pending paint is done; no modal loop runs
  // here to do it.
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
    // A timer callback must be a plain function, so the lambda can capture nothing; the case, the
    // texts and the screenshot's result pass through statics.
    static Case current;
    current = c;
    static std::string seen[5];
    static bool shot;
    shot = false;
    // Checked from inside the modal loop, once the dialog is up.
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
      // Killed first, so the callback runs once per case even if the capture below handles
      // messages.
      KillTimer(nullptr, id);
      HWND d = FindWindowA(nullptr, "機種タイプ設定");
      if (!d) return;
      const int ids[4] = {IDC_RESULT_LINE1, IDC_RESULT_LINE2, IDC_RESULT_LINE3, IDC_RESULT_LINE4};
      for (int i = 0; i < 4; ++i) seen[i] = Text(d, ids[i]);
      // F1 changes nothing: the dialog stays.
      testsupport::PostKey(VK_F1, d);
      if (current.key == 0) shot = testsupport::CaptureWindowPng(d, Shot("modelpick_110_result.png"));
      // Escape goes to the OK button, a control inside the dialog, and the modal loop turns it
      // into IDCANCEL; the other case posts the command a click on OK would send.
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

// The judgement floppy made through its page on a simulated NT 5 PC: the page driven from a
// timer inside its modal loop, the warning box answered from another thread.
struct PageScript {
  std::vector<std::string> steps;  // per showing: "format", "next", "back", "cancel"
  // Index of the next step; it equals steps.size() once the script is used up, which the test
  // checks after Make.
  size_t at = 0;
  bool shot = false;
  std::string texts[3];
};
// SetTimer passes no user pointer to its callback, so the running script is reached through this
// global; it is null between cases, and DrivePage then does nothing.
PageScript* g_script = nullptr;

// Called on each tick until the timer is killed. A tick that finds no visible page, or no step
// left, changes nothing, so the page may take its time to come up.
void CALLBACK DrivePage(HWND, UINT, UINT_PTR id, DWORD) {
  HWND page = FindWindowA(nullptr, kTitleJudgeFloppy);
  if (!page || !IsWindowVisible(page) || !g_script || g_script->at >= g_script->steps.size()) return;
  // The index moves on before the step is carried out, so a tick arriving during the capture or a
  // click cannot repeat it. With "next", "cancel" the first showing takes step 0 and the showing
  // after the warning takes step 1.
  const std::string step = g_script->steps[g_script->at++];
  g_script->texts[0] = Text(page, IDC_JUDGE_TEXT1);
  g_script->texts[1] = Text(page, IDC_JUDGE_TEXT2);
  g_script->texts[2] = Text(page, IDC_JUDGE_TEXT3);
  if (!g_script->shot) g_script->shot = testsupport::CaptureWindowPng(page, Shot("modelpick_106_judge_floppy.png"));
  if (step == "format") {
    testsupport::ClickButton(page, IDC_JUDGE_FORMAT);
    testsupport::ClickButton(page, IDOK);
  } else if (step == "next") {
    testsupport::ClickButton(page, IDOK);
  } else if (step == "back") {
    testsupport::ClickButton(page, IDC_JUDGE_BACK);
  } else {
    PostMessageA(page, WM_COMMAND, IDCANCEL, 0);
  }
}

TEST(ModelpickUi, JudgementFloppyThroughItsPage) {
  struct Case {
    const char* what;
    bool formatted;
    std::vector<std::string> steps;
    int16_t want;
    size_t warnings;
  };
  const Case cases[] = {
      {"format box set", false, {"format"}, 0, 0},
      {"formatted floppy, next", true, {"next"}, 0, 0},
      {"unformatted, next: warning, then cancel", false, {"next", "cancel"}, 3, 1},
      {"back", true, {"back"}, 1, 0},
  };
  sysclock::SetPauseHook([](uint32_t) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string image = dir.file("a.img");
    std::vector<uint8_t> bytes(1474560, 0);
    if (c.formatted) {
      // A zeroed image counts as unformatted; copying the system area over its first bytes makes a
      // formatted one. This JudgeFloppy builds those bytes and nothing else, hence its null
      // arguments.
      JudgeFloppy proto(nullptr, nullptr, "");
      std::vector<uint8_t> area = proto.SystemArea(1);
      std::copy(area.begin(), area.end(), bytes.begin());
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(image, bytes));
    for (const char* f : {"IPL.SYS", "KERNEL.EXE", "CHK3MODE.EXE"})
      ASSERT_TRUE(testsupport::WriteFileBytes(dir.file(f), std::string(f)));
    devices::SystemConfig cfg;
    cfg.drives[0].kind = devices::DeviceKind::kFloppy35;
    cfg.drives[0].image = image;
    cfg.drives[0].diskette = true;
    auto sim = std::make_unique<devices::SimulatedSystem>(cfg);
    devices::SetSimulated(sim.get());
    testsupport::BoxAnswerer boxes;
    std::string title = "機種タイプ設定ウィザード";
    WinJudgeUi ui(&title);
    JudgeFloppy maker(sim.get(), &SystemFloppyRoot(), dir.path() + "\\");
    PageScript script;
    script.steps = c.steps;
    g_script = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 100, DrivePage);
    bool made = false;
    // Blocks in the page's modal loop, which is also what dispatches DrivePage's timer; the timer
    // therefore has to be set beforehand.
    EXPECT_EQ(maker.Make(&ui, &made), c.want);
    KillTimer(nullptr, timer);
    g_script = nullptr;
    EXPECT_EQ(title, "機種タイプ設定ウィザード");
    EXPECT_EQ(script.at, c.steps.size());
    EXPECT_EQ(script.texts[1], kJudgePageTexts[1]);
    EXPECT_EQ(boxes.Seen().size(), c.warnings);
    if (c.warnings) {
      EXPECT_EQ(boxes.Seen()[0].text, kMsgNoWritableFloppy);
      EXPECT_EQ(boxes.Seen()[0].caption, "機種タイプ設定ウィザード");
    }
    std::vector<uint8_t> config;
    // Compares two truths: CONFIG.SYS can be read from the floppy exactly when Make should have
    // returned 0.
    EXPECT_EQ(sim->ReadRootFile(0, "CONFIG.SYS", &config) == 0, c.want == 0);
    EXPECT_FALSE(sim->VolumeLocked(0));
    // The global pointer is cleared before sim is destroyed at the end of the round.
    devices::SetSimulated(nullptr);
  }
  sysclock::SetPauseHook(nullptr);
}

}  // namespace
}  // namespace modelpick
