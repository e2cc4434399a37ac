// The hint window: a small yellow window under the control the mouse rests on, showing
// the string resource whose id is the control's id. A poller thread of its own watches
// the mouse, so screens need no code for it beyond creating and deleting the object.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/classlib/classlib.h"

struct HintTimings {
  uint32_t pollMs = 100;        // between looks at the mouse
  uint32_t delayMs = 1000;      // resting time before a hint shows
  uint32_t nextDelayMs = 300;   // the same while a hint is shown
  uint32_t hideAfterMs = 5000;  // from arriving on the control
};
// Tests shorten the times; screens use the defaults.
void SetHintTimings(const HintTimings& t);

class CHintWnd : public CWnd {
 public:
  explicit CHintWnd(CWnd* owner);
  ~CHintWnd() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override {}  // the screen deletes the object

  // What the poller last decided (for tests).
  HWND CurrentWindow() const { return current_.load(); }

 private:
  static DWORD WINAPI PollerEntry(void* self);
  void Poll();
  HWND WindowUnderCursor() const;

  HANDLE thread_ = nullptr;
  CBrush brush_;
  std::atomic<HWND> current_{nullptr};
  HFONT font_ = nullptr;
  char text_[2000] = {};
  std::atomic<bool> stop_{false};
  HintTimings t_;
};
