// Ids of the test screens and the helpers the screen tests share.
#pragma once
#define IDD_KEYS 300
#define IDC_K_NAME 2001
#define IDC_K_R1 2002
#define IDC_K_R2 2003
#define IDC_K_R3 2004
#define IDC_K_EDIT 2005
#define IDC_K_COMBO 2006
#define IDC_K_LIST 2007
#define IDC_K_TAB 2008
#define IDC_K_AFTER 2009
#define IDD_KPAGE 310
#define IDC_P_EDIT1 2101
#define IDC_P_START 2102
#define IDC_P_EDIT2 2103
#define IDD_PROBEINPUT 320

#ifndef RC_INVOKED
#include <functional>
#include <string>

#include "platform/classlib/classlib.h"

namespace uitest {
// Dispatches this thread's messages through the class library's pre-translation until
// the queue has been quiet for quietMs (or maxMs passed).
void Pump(unsigned quietMs = 60, unsigned maxMs = 3000);
// Runs `action` once on the next visible dialog of this thread whose title starts with
// `title` (from a thread timer, so it works inside any modal loop). Arming another before
// that dialog showed, or the end of the test, gives the action up.
void OnDialog(const std::string& title, std::function<void(HWND)> action);
// The folder screenshots are kept in (made on first use).
std::string ScreenshotPath(const std::string& name);
}  // namespace uitest
#endif
