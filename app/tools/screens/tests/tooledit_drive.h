// Driving the GRID editors of the tools in this process: typing into cells with Enter and
// pressing buttons that answer the message boxes they show.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/tests/framework_test.h"
#include "app/tools/grid/gridclient.h"
#include "testsupport/gui/guidrive.h"

namespace tooledit {

// A hidden owner for the modal editors.
struct EditorParent {
  EditorParent() { wnd.CreateEx(0, "STATIC", "editors parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  ~EditorParent() { wnd.DestroyWindow(); }
  CWnd wnd;
};

inline std::string Title(HWND h) {
  char b[300] = {};
  GetWindowTextA(h, b, sizeof b);
  return b;
}

// A cell's text without its trailing blanks.
inline std::string GridCell(HWND d, int id, int col, int row) {
  char b[400] = {};
  GridGetText(d, id, col, row, b);
  std::string t(b);
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

// The characters of `text` typed into the focused window.
inline void Type(const std::string& text) {
  for (char c : text) {
    PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
    uitest::Pump(10, 300);
  }
}

// The cell (col, row) made current, `text` typed into it and Enter pressed.
inline void Enter(HWND d, int id, int col, int row, const std::string& text) {
  GridSetCurCell(d, id, col, row);
  SetFocus(GetDlgItem(d, id));
  uitest::Pump(20, 500);
  Type(text);
  testsupport::PostKey(VK_RETURN);
  uitest::Pump(20, 1000);
}

// Sends `message` and answers the message boxes it shows, in order; the boxes' numbers (the
// number in brackets of each box's title), and (in *result) what the message returned.
using Answer = std::pair<const char*, int>;  // the box's caption, the button pressed
inline std::vector<int> SendAnswering(HWND d, UINT message, WPARAM wParam, std::vector<Answer> answers,
                                      LRESULT* result = nullptr, const void* lParam = nullptr) {
  auto seen = std::make_shared<std::vector<int>>();
  auto rest = std::make_shared<std::vector<Answer>>(std::move(answers));
  auto step = std::make_shared<std::function<void()>>();
  *step = [seen, rest, step] {
    if (rest->empty()) return;
    uitest::OnDialog(std::string(rest->front().first) + " (", [seen, rest, step](HWND b) {
      const std::string title = Title(b);
      seen->push_back(std::atoi(title.c_str() + title.rfind('(') + 1));
      const int id = rest->front().second;
      rest->erase(rest->begin());
      (*step)();
      if (HWND btn = GetDlgItem(b, id)) SetFocus(btn);
      PostMessageA(b, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    });
  };
  (*step)();
  const LRESULT r = SendMessageA(d, message, wParam, reinterpret_cast<LPARAM>(lParam));
  if (result) *result = r;
  uitest::Pump(30, 1000);
  return *seen;
}

// Presses `button` and answers the message boxes it shows, as SendAnswering.
inline std::vector<int> PressAnswering(HWND d, int button, std::vector<Answer> answers) {
  return SendAnswering(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), std::move(answers));
}

}  // namespace tooledit
