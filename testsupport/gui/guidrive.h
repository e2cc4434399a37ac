// Driving real windows in tests under Wine: pumping messages, posting keys, screenshots.
#pragma once
#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Dispatches queued messages (through IsDialogMessage for `dialog` when given) until the
// queue has been empty for `quietMs` milliseconds or `maxMs` have passed.
void PumpMessages(HWND dialog = nullptr, DWORD quietMs = 50, DWORD maxMs = 2000);

// Posts a key press and release to the window that has the focus (or to `target`).
void PostKey(UINT vk, HWND target = nullptr);

// Saves what the display shows of the window, frame included, as a PNG file.
bool CaptureWindowPng(HWND hwnd, const std::string& path);

// Presses a dialog button as a click would (BM_CLICK); the handler runs before it returns.
bool ClickButton(HWND dialog, int id);

// Another process's windows (a program under test started by CreateProcess).
// A visible top-level dialog of that process with this caption that holds the control id
// (0xFFFF: a message box's text), waited for while the process runs; nullptr once it ended or
// after timeoutMs. Without a process (one another program started), any process's.
HWND WaitForDialog(HANDLE process, const std::string& caption, int id, DWORD timeoutMs = 60000);
// A visible top-level window of that process (any window class) whose title starts with
// `title` and that holds the control `id` (any window for 0), waited for while the process
// runs; nullptr once it ended or after timeoutMs.
HWND WaitForWindow(HANDLE process, const std::string& title, int id = 0, DWORD timeoutMs = 30000);
// The visible control `id` anywhere below `top` (inside its pages too), waited for; nullptr
// after timeoutMs.
HWND WaitForControl(HWND top, int id, DWORD timeoutMs = 20000);
// A control's text.
std::string ControlText(HWND dialog, int id);
// A list view's rows and its first selected row (-1 for none).
int ListRowCount(HWND dialog, int id);
int SelectedListRow(HWND dialog, int id);
// Selects a list view's row by keys (Home, then Down), as a user would; true when it is
// then the selected row.
bool SelectListRow(HWND dialog, int id, int row);

// Answers the system message boxes of this process by caption from a thread of its own,
// while the test's thread sits in their modal loops; records each box's caption and text.
class BoxAnswerer {
 public:
  struct Box {
    std::string caption, text;
    int button;  // the button pressed
  };
  BoxAnswerer();
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // Answers for boxes with this caption, used in order; the last one stays. A caption with
  // no answer gets IDYES, else IDOK.
  void Answer(const std::string& caption, int button);
  void Answer(const std::string& caption, const std::vector<int>& buttons);
  std::vector<Box> Seen();
  void Clear();

 private:
  void Run();
  HANDLE stop_;  // set by the destructor
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, std::vector<int>> answers_;
  std::vector<Box> seen_;
  std::vector<HWND> pressed_;
};

}  // namespace testsupport
