// Modelpick's wait notice (dialog 109) and result dialog (dialog 110). Both take the current
// title as caption, make themselves the foreground and active window, empty the message
// queue at the end of their initialisation and swallow F1.
#pragma once
#include <string>

#include "modelpick/core/app.h"
#include "modelpick/core/judge_floppy.h"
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

// The judgement-floppy page (dialog 106): three texts, the format box; Next 0, Back 1,
// Cancel (or Escape, the close box) 3.
class JudgeFloppyPage : public ModelpickDialog {
 public:
  explicit JudgeFloppyPage(std::string currentTitle) : ModelpickDialog(106, nullptr) {
    title = std::move(currentTitle);
  }
  std::string texts[3];
  int format = 0;     // the check box, in and out
  int16_t code = 3;   // the action
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The recommended machine types dialog (dialog 108) over a list page's state: OK 0, the
// wizard button 4, Cancel (or Escape, the close box) 3.
class RecommendedTypesDialog : public ModelpickDialog {
 public:
  RecommendedTypesDialog(std::string currentTitle, ListPage* page)
      : ModelpickDialog(108, nullptr), page_(page) {
    title = std::move(currentTitle);
  }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Widths();
  void Refresh();
  void ReadSelection();
  ListPage* page_;
  CListCtrl list_;
  int unit_ = 0;  // the width unit of the columns
};

// The criteria page (dialog 101): Next 0, Cancel (or Escape, the close box) 3.
class CriteriaDialog : public ModelpickDialog {
 public:
  CriteriaDialog(std::string currentTitle, CriteriaPage* page) : ModelpickDialog(101, nullptr), page_(page) {
    title = std::move(currentTitle);
  }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CriteriaPage* page_;
};

// The computer page (dialog 102): Next 0 (11 with no row), Back 1, the check-list button 6.
class ComputerDialog : public ModelpickDialog {
 public:
  ComputerDialog(std::string currentTitle, ComputerPage* page) : ModelpickDialog(102, nullptr), page_(page) {
    title = std::move(currentTitle);
  }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  ComputerPage* page_;
  CListCtrl list_;
};

// The check-list page (dialog 103): makers, series, models; Next 0 (11 with no model), Back 1.
class ModelsDialog : public ModelpickDialog {
 public:
  ModelsDialog(std::string currentTitle, ModelPage* page) : ModelpickDialog(103, nullptr), page_(page) {
    title = std::move(currentTitle);
  }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void ShowGroups();
  void ShowModels();
  ModelPage* page_;
  CListCtrl list_;
};

// The device page (dialog 104): Next 0, Back 1, another drive 2.
class DeviceDialog : public ModelpickDialog {
 public:
  DeviceDialog(std::string currentTitle, DevicePage* page) : ModelpickDialog(104, nullptr), page_(page) {
    title = std::move(currentTitle);
  }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadDrive();
  DevicePage* page_;
};

// The automatic-judgement page (dialog 105): Next 0, the back button 1, make floppy 5.
class AutoJudgeDialog : public ModelpickDialog {
 public:
  AutoJudgeDialog(std::string currentTitle, AutoJudgePage* page) : ModelpickDialog(105, nullptr), page_(page) {
    title = std::move(currentTitle);
  }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  AutoJudgePage* page_;
};

// Runs a page modally; Escape, the close box or a dialog that could not be made give 3.
template <class Dialog, class Page>
void RunPage(const std::string& title, Page* page) {
  Dialog d(title, page);
  const INT_PTR r = d.DoModal();
  if (r == IDCANCEL || r == -1) page->code = kPageClosed;
}

// The maker's page, warning box and wait notice on screen.
class WinJudgeUi : public JudgeUi {
 public:
  // title: the current title, which the page replaces while it is up.
  explicit WinJudgeUi(std::string* title) : title_(title) {}
  ~WinJudgeUi() override { EndWait(); }
  int16_t ShowPage(bool* format) override;
  void Warn(const std::string& text) override;
  void ShowWait(const std::string& text) override;
  void EndWait() override;

 private:
  std::string* title_;
  WaitNotice* wait_ = nullptr;
};

}  // namespace modelpick
