// The hint window with shortened times: the hint of the control under the mouse, placed
// below it, sized to its lines, hidden for a control without a hint and after a while,
// and a poller thread that ends with the object.
#include <gtest/gtest.h>

#include <memory>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/framework/hintwnd.h"
#include "app/shell/tests/framework_test.h"

namespace {

HWND FindHint() { return FindWindowA("Static", "Zelk hint"); }

// Pumps until pred() holds or maxMs passed.
template <typename F>
bool PumpUntil(F pred, unsigned maxMs = 5000) {
  DWORD start = GetTickCount();
  while (!pred()) {
    if (GetTickCount() - start > maxMs) return false;
    uitest::Pump(5, 50);
  }
  return true;
}

void PointAt(HWND ctl) {
  RECT r;
  GetWindowRect(ctl, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST(HintWindow, ShowsTheHintOfTheControlUnderTheMouse) {
  HintTimings t;
  t.pollMs = 10;
  t.delayMs = 150;
  t.nextDelayMs = 40;
  t.hideAfterMs = 1500;
  SetHintTimings(t);
  auto* dlg = new CDlgBase;  // modeless: deletes itself
  ASSERT_TRUE(dlg->CreateModeless(IDD_KEYS, nullptr));
  SetWindowPos(dlg->m_hWnd, HWND_TOPMOST, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  uitest::Pump();
  HWND name = dlg->GetDlgItem(IDC_K_NAME), twoLines = dlg->GetDlgItem(IDC_K_EDIT),
       none = dlg->GetDlgItem(IDC_K_LIST);
  auto hint = std::make_unique<CHintWnd>(dlg);
  HWND h = FindHint();
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(IsWindowVisible(h));

  PointAt(name);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(h) != FALSE; })) << "no hint";
  RECT c, r1;
  GetWindowRect(name, &c);
  GetWindowRect(h, &r1);
  EXPECT_EQ(r1.left, c.left + 5);
  EXPECT_EQ(r1.top, c.bottom + 5);
  EXPECT_EQ(hint->CurrentWindow(), name);

  PointAt(none);  // no string for this control: the hint goes
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(h); }));

  PointAt(twoLines);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(h) && hint->CurrentWindow() == twoLines; }));
  RECT r2;
  GetWindowRect(h, &r2);
  EXPECT_GT(r2.bottom - r2.top, r1.bottom - r1.top + 4);  // two lines tall
  EXPECT_GT(r2.right - r2.left, r1.right - r1.left);      // sized to the longer line
  // Resting on, it goes after a while of its own.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(h); }, 6000));

  hint.reset();  // stops the poller and destroys the window
  EXPECT_FALSE(IsWindow(h));
  dlg->DestroyWindow();
  uitest::Pump();
  SetHintTimings(HintTimings{});
  SetCursorPos(0, 0);
}

}  // namespace
