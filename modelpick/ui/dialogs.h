// Modelpick's wait notice (dialog 109) and result dialog (dialog 110). Both take the current
// title as caption, make themselves the foreground and active window, empty the message
// queue at the end of their initialisation and swallow F1.
#pragma once
#include <string>

#include "platform/classlib/classlib.h"

namespace modelpick {

// Dispatches every waiting message of the thread.
void PumpMessages();

// The conventions every page and dialog of Modelpick follows.
class ModelpickDialog : public CDialog {
 public:
  using CDialog::CDialog;
  std::string title;  // the current title when the dialog was made
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A one-line modeless window while a slow step runs; no parent, no buttons.
class WaitNotice : public ModelpickDialog {
 public:
  explicit WaitNotice(std::string currentTitle) : ModelpickDialog(109, nullptr) {
    title = std::move(currentTitle);
  }
  BOOL Create() { return CDialog::Create(109, nullptr); }
  void SetText(const std::string& text);
  void ToFront();
  void Centre();
};

// Four lines of text and OK, modal and ownerless.
class ResultDialog : public ModelpickDialog {
 public:
  explicit ResultDialog(std::string currentTitle) : ModelpickDialog(110, nullptr) {
    title = std::move(currentTitle);
  }
  std::string lines[4];
  BOOL OnInitDialog() override;
};

}  // namespace modelpick
