/*
 * Turns client points and Shift-JIS text into INPUT records and injects them through SendInput.
 * Records that belong together go in one call, so no other input gets between them. Success means
 * that every record was inserted, not that a window has handled it.
 */
#include "testsupport/gui/realinput.h"

#include <vector>

namespace testsupport {
namespace {

bool Send(std::vector<INPUT>& in) {
  return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

INPUT Mouse(HWND hwnd, int x, int y, DWORD flags) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Absolute coordinates divide the primary screen into 65536 steps; half the width is added for
  // rounding. On a screen 1024 wide, x 512 becomes 32768.
  in.mi.dx = static_cast<LONG>((p.x * 65536 + w / 2) / w);
  in.mi.dy = static_cast<LONG>((p.y * 65536 + h / 2) / h);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
  return in;
}

bool One(HWND hwnd, int x, int y, DWORD flags) {
  std::vector<INPUT> in{Mouse(hwnd, x, y, flags)};
  return Send(in);
}

}  // namespace

bool MouseMoveTo(HWND hwnd, int x, int y) { return One(hwnd, x, y, 0); }
bool MousePress(HWND hwnd, int x, int y) { return One(hwnd, x, y, MOUSEEVENTF_LEFTDOWN); }
bool MouseRelease(HWND hwnd, int x, int y) { return One(hwnd, x, y, MOUSEEVENTF_LEFTUP); }
bool MouseClick(HWND hwnd, int x, int y) {
  std::vector<INPUT> in{Mouse(hwnd, x, y, MOUSEEVENTF_LEFTDOWN), Mouse(hwnd, x, y, MOUSEEVENTF_LEFTUP)};
  return Send(in);
}
// Two full clicks at one point; the system joins them if they fall within its double-click time.
bool MouseDoubleClick(HWND hwnd, int x, int y) { return MouseClick(hwnd, x, y) && MouseClick(hwnd, x, y); }

bool TypeText(const std::string& sjis) {
  int n = MultiByteToWideChar(932, 0, sjis.data(), static_cast<int>(sjis.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(932, 0, sjis.data(), static_cast<int>(sjis.size()), w.data(), n);
  std::vector<INPUT> in;
  for (wchar_t c : w) {
    INPUT k{};
    k.type = INPUT_KEYBOARD;
    k.ki.wScan = static_cast<WORD>(c);
    k.ki.dwFlags = KEYEVENTF_UNICODE;
    in.push_back(k);
    k.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    in.push_back(k);
  }
  // Empty text counts as typed, without calling SendInput with no records.
  return in.empty() || Send(in);
}

}  // namespace testsupport
