/*
 * Draws the meter window and notices a cancel without a message loop of its own. WindowOpen
 * creates the window, and each WindowMove stores the fill, requests a repaint and pumps waiting
 * messages, through which MeterProc paints and sets the cancel flag. The window therefore reacts
 * only while its thread handles messages.
 */
#include <windows.h>

#include "outside/meter/meter.h"

namespace meter {

void WindowClose();

namespace {

HWND g_window = nullptr;
// Stays set until the next WindowOpen, so every later WindowMove on this window keeps reporting
// the cancel.
bool g_cancelled = false;
int16_t g_fill = 0;
constexpr int kCancelId = 100;

LRESULT CALLBACK MeterProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kCancelId) g_cancelled = true;
      return 0;
    case WM_CLOSE:
      g_cancelled = true;
      // Returning here keeps DefWindowProc from destroying the window, so g_window stays valid
      // until WindowClose.
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT bar = {16, 44, 316, 64};
      FrameRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // The fill lies one pixel inside the frame: at 500 its right edge is 17 + 298 * 500 / 1000 =
      // 166, at 1000 it is 315.
      RECT fill = {17, 45, 17 + (298 * g_fill) / 1000, 63};
      HBRUSH blue = CreateSolidBrush(RGB(0, 0, 160));
      FillRect(dc, &fill, blue);
      DeleteObject(blue);
      EndPaint(w, &ps);
      return 0;
    }
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// Handles what is already queued and returns without waiting, so the caller's work goes on.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

}  // namespace

void WindowOpen(int16_t, const char* title, const char* text) {
  if (g_window) WindowClose();
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MeterProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "VelmoraMeter";
  RegisterClassA(&wc);  // a second registration fails harmlessly
  g_cancelled = false;
  g_fill = 0;
  g_window = CreateWindowExA(WS_EX_TOPMOST, "VelmoraMeter", title, WS_CAPTION | WS_VISIBLE,
                             CW_USEDEFAULT, CW_USEDEFAULT, 340, 140, nullptr, nullptr, inst,
                             nullptr);
  if (!g_window) return;
  CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE, 16, 12, 300, 24, g_window, nullptr,
                  inst, nullptr);
  CreateWindowExA(0, "BUTTON", "キャンセル", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 126, 72, 88,
                  26, g_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)), inst,
                  nullptr);
  Pump();
}

bool WindowMove(int16_t perMille) {
  if (!g_window) return false;
  g_fill = perMille;
  InvalidateRect(g_window, nullptr, FALSE);
  // Runs before the flag is read, so a click already waiting counts in this very call.
  Pump();
  return g_cancelled;
}

void WindowClose() {
  if (g_window) DestroyWindow(g_window);
  g_window = nullptr;
  Pump();
}

}  // namespace meter
