// The moving arrow between a page's source and target, and the three-look image buttons of
// the main dialog. Both take the place of a placeholder control of the dialog template.
#pragma once
#include <cstdint>

#include "platform/classlib/classlib.h"

class CAnimBitmap : public CWnd {
 public:
  CAnimBitmap();  // the bitmaps only, no window
  CAnimBitmap(CDialog* parent, int id);
  ~CAnimBitmap() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  bool TimerRunning() const { return timerRunning_ != 0; }
  int StripeOffset() const { return stripeOffset_; }
  // One frame onto a device context (the control's height given).
  void DrawFrame(HDC dc, int height);

 private:
  void BuildBitmaps();
  void RunTimer();

  HBITMAP stripe_ = nullptr;
  HBITMAP mask_ = nullptr;
  HBITMAP frame_ = nullptr;
  HBITMAP output_ = nullptr;
  int32_t firstMessage_ = 1;
  int32_t timerRunning_ = 1;
  int32_t stripeOffset_ = 20;
  int32_t selfDelete_ = 0;
};

class CImageButton : public CWnd {
 public:
  // bitmapId: three looks stacked (normal, mouse over, pressed). group -1: a push button
  // that does not stay pressed. icon (optional) is drawn into each look and destroyed.
  CImageButton(CDialog* parent, int id, int bitmapId, int group, HICON icon);
  ~CImageButton() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  int Look() const { return pressed_ ? 2 : hover_ ? 1 : 0; }
  bool Pressed() const { return pressed_ != 0; }
  int Group() const { return group_; }
  int LastDrawnLook() const { return lastLook_; }

 private:
  void Paint();
  void Repaint();
  void Press();

  HBITMAP bitmap_ = nullptr;
  int32_t selfDelete_ = 1;
  int32_t hover_ = 0;
  int32_t pressed_ = 0;
  int32_t forcePaint_ = 1;
  int32_t focus_ = 0;
  int32_t width_ = 0;
  int32_t lookHeight_ = 0;
  int32_t group_ = -1;
  int32_t lastLook_ = -1;
};

// Takes a template's placeholder: its style and rectangle (parent client coordinates); the
// placeholder gets the id -1 and is hidden. Null when the dialog has no such control.
HWND TakePlaceholder(HWND parent, int id, DWORD* style, RECT* rect);
// Puts a control in its placeholder's place of the focus order (the window order).
void TakeItsPlace(HWND control, HWND placeholder);
