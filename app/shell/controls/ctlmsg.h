// Messages between the program's own controls, their dialogs and pages. Each number has one
// meaning throughout the program.
#pragma once
#include <cstdint>

// CtlMessage
constexpr uint32_t kMsgHidingPage = 0x0506;      // a page is being hidden (broadcast)
constexpr uint32_t kMsgShownPageId = 0x0503;     // page host: dialog id of the shown page
constexpr uint32_t kMsgCreatePage = 0x0504;      // page host: wParam dialog id -> page object
constexpr uint32_t kMsgShownPageWnd = 0x0720;    // page host: window of the shown page
constexpr uint32_t kMsgReleaseGroup = 0x0730;    // image button: wParam group
constexpr uint32_t kMsgPressButton = 0x0731;     // image button: press it
constexpr uint32_t kMsgPressedInGroup = 0x0732;  // image button: wParam group, lParam 0 ask all

// DriveMessage
constexpr uint32_t kMsgDriveSelectIndex = 0x1900;
constexpr uint32_t kMsgDriveSelectValue = 0x1901;
constexpr uint32_t kMsgDriveGetIndex = 0x1902;
constexpr uint32_t kMsgDriveGetValue = 0x1903;
constexpr uint32_t kMsgDriveTakeChoice = 0x1904;
constexpr uint32_t kMsgDriveReload = 0x1905;
