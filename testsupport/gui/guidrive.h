// Driving real windows in tests under Wine: pumping messages, posting keys, screenshots.
#pragma once
#include <windows.h>

#include <string>

namespace testsupport {

// Dispatches queued messages (through IsDialogMessage for `dialog` when given) until the
// queue has been empty for `quietMs` milliseconds or `maxMs` have passed.
void PumpMessages(HWND dialog = nullptr, DWORD quietMs = 50, DWORD maxMs = 2000);

// Posts a key press and release to the window that has the focus (or to `target`).
void PostKey(UINT vk, HWND target = nullptr);

// Saves what the display shows of the window, frame included, as a PNG file.
bool CaptureWindowPng(HWND hwnd, const std::string& path);

}  // namespace testsupport
