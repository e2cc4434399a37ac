// The main dialog: direction and family buttons choose the container page shown in the page
// area; the menu offers every job code as a command.
#pragma once
#include <cstdint>

#include "app/shell/pages/prmdlg.h"

class CPageHost;
class CHintWnd;

class CMainDlg : public CPrmDlg {
 public:
  explicit CMainDlg(CWnd* parent);
  ~CMainDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override {}  // Esc never closes the main dialog
  void OnCtlCommand(int id, int code) override;
  LRESULT OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  CDlgBase* CreateSubPage(UINT dialogId, HWND requester) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CPageHost* PageArea() const { return host_; }
  int CurrentFamily() const { return curFamily_; }

 private:
  void Press(int id);
  int Pressed(int groupMember);
  void MoveToJob(uint32_t code);
  void OnClose();

  int32_t dirFollow_ = 1;
  int32_t curFamily_ = 0;
  CPageHost* host_ = nullptr;
  CHintWnd* hint_ = nullptr;
  int32_t titleClose_ = 1;
  int32_t noDrives_ = 0;
};

INT_PTR MainDialogLauncher(CWnd* parent);
