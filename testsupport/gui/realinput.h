// Real input for tests under Wine: the mouse and typed characters through SendInput, so
// that GetAsyncKeyState and the system's double-click timing see them as a user's.
#pragma once
#include <windows.h>

#include <string>

namespace testsupport {

// The pointer to a client point of `hwnd` (screen coordinates are worked out here).
bool MouseMoveTo(HWND hwnd, int x, int y);
bool MousePress(HWND hwnd, int x, int y);
bool MouseRelease(HWND hwnd, int x, int y);
bool MouseClick(HWND hwnd, int x, int y);
bool MouseDoubleClick(HWND hwnd, int x, int y);
// Types Shift-JIS text into the focused window; a double-byte character goes as one
// character, which an ANSI window receives as its two bytes.
bool TypeText(const std::string& sjis);

}  // namespace testsupport
