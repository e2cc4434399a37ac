// The message dialog under Wine: answers for Enter, Esc and each button, the layout of a
// short and a long message, the report of a missing number, and screenshots of a sample.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/tests/framework_test.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

std::string Text(HWND h) {
  char b[300] = {};
  GetWindowTextA(h, b, sizeof b);
  return b;
}

TEST(MessageDialog, EnterEscAndButtonsAnswer) {
  struct Case {
    int number;
    const char* title;
    UINT key;     // 0: click the button with this answer instead
    int button;
    int answer;
  } cases[] = {
      {84, "Message (84)", VK_RETURN, 0, 1},
      {84, "Message (84)", VK_ESCAPE, 0, 2},
      {508, "読込 (508)", VK_RETURN, 0, 6},   // the first button has the focus
      {508, "読込 (508)", 0, 7, 7},
      {534, "２重登録時の処置 (534)", 0, 908, 908},
      {502, "保存 (502)", VK_ESCAPE, 0, 2},
  };
  for (const Case& c : cases) {
    std::string title;
    uitest::OnDialog(c.title, [&](HWND dlg) {
      title = Text(dlg);
      if (c.key) {
        // To the focus, or to the dialog should another program hold the focus meanwhile.
        testsupport::PostKey(c.key, GetFocus() ? GetFocus() : dlg);
      } else {
        PostMessageA(GetDlgItem(dlg, c.button), BM_CLICK, 0, 0);
      }
    });
    EXPECT_EQ(ShowMessage(c.number), c.answer) << c.number;
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(GetLastMessageNo(), c.number);
  }
}

TEST(MessageDialog, ButtonsOfAnEntryInItsOrder) {
  std::vector<std::string> labels;
  uitest::OnDialog("読込 (508)", [&](HWND dlg) {
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) labels.push_back(Text(c));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 6));
    PostMessageA(dlg, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(ShowMessage(508), 2);
  EXPECT_EQ(labels, (std::vector<std::string>{"はい(&Y)", "いいえ(&N)"}));
}

TEST(MessageDialog, UnknownNumberIsReportedAndAnswersCancel) {
  std::string report;
  uitest::OnDialog("Error", [&](HWND box) {
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      std::string t = Text(c);
      if (t.find("メッセージ") != std::string::npos) report = t;
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(ShowMessage(67), 2);
  EXPECT_EQ(report, "(67)メッセージが見つかりません");
}

struct Shape {
  RECT window{}, client{};
  std::vector<RECT> buttons;  // client coordinates
};

Shape ShapeOf(HWND dlg) {
  Shape s;
  GetWindowRect(dlg, &s.window);
  GetClientRect(dlg, &s.client);
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    s.buttons.push_back(r);
  }
  return s;
}

Shape Show(int number, const char* title, const char* png) {
  Shape s;
  uitest::OnDialog(title, [&](HWND dlg) {
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
    s = ShapeOf(dlg);
    if (png) testsupport::CaptureWindowPng(dlg, uitest::ScreenshotPath(png));
    PostMessageA(dlg, WM_CLOSE, 0, 0);
  });
  ShowMessage(number);
  return s;
}

TEST(MessageDialog, LongAndShortMessagesAreLaidOutAroundTextAndButtons) {
  Shape s = Show(84, "Message (84)", nullptr);
  Shape l = Show(550, "!! 注意 !!", nullptr);
  ASSERT_EQ(s.buttons.size(), 1u);
  ASSERT_EQ(l.buttons.size(), 3u);
  int sw = s.client.right, sh = s.client.bottom, lw = l.client.right, lh = l.client.bottom;
  EXPECT_GT(lw, sw);
  EXPECT_GT(lh, sh);
  // The long one has four lines where the short one has one: three more line heights.
  int line = s.buttons[0].bottom - s.buttons[0].top - 10;
  EXPECT_EQ(lh - sh, 3 * line);
  // Buttons: one row, 8 apart, centred, 16 above the bottom edge.
  for (const Shape* x : {&s, &l}) {
    const RECT& first = x->buttons.front();
    const RECT& last = x->buttons.back();
    EXPECT_EQ(x->client.bottom - last.bottom, 6) << "lh + 16 below the row's top";
    EXPECT_LE(std::abs(first.left - (x->client.right - last.right)), 1);
    for (size_t i = 1; i < x->buttons.size(); ++i) {
      EXPECT_EQ(x->buttons[i].left, x->buttons[i - 1].right + 8);
      EXPECT_EQ(x->buttons[i].top, first.top);
    }
  }
  // The frame around the client area is the system's, the same for both.
  EXPECT_EQ((s.window.right - s.window.left) - sw, (l.window.right - l.window.left) - lw);
}

TEST(MessageDialog, Screenshots) {
  struct Sample {
    int number;
    const char* title;
    const char* png;
  } samples[] = {
      {84, "Message (84)", "message_084.png"},
      {193, "確認 (193)", "message_193.png"},
      {502, "保存 (502)", "message_502.png"},
      {534, "２重登録時の処置 (534)", "message_534.png"},
      {536, "IBMﾃﾞｨｽｸｺﾋﾟｰ (536)", "message_536.png"},
      {550, "!! 注意 !!", "message_550.png"},
  };
  for (const Sample& s : samples) {
    Show(s.number, s.title, s.png);
    EXPECT_GT(testsupport::ReadFileBytes(uitest::ScreenshotPath(s.png)).size(), 1000u) << s.png;
  }
}

}  // namespace
