// The fixed-choice pages of the automation input screens: each tab offers only the page of
// the stored job (or, for 4025 and 4026, the three sources of the parameter input), and a
// page holding 4025 or 4026 answers the job code of its selected source.
#pragma once
#include "app/shell/main/tabs.h"
#include "app/shell/pages/prmdlg.h"

class CLanTab : public CPtosTab {
 public:
  CLanTab(CDlgBase* parent, int id) : CPtosTab(parent, id) {}
  CDlgBase* CreatePage(uint32_t dialogId) override;
  void LoadPages(int id) override;
  void SelectFromJobCode() override;
};

class CLanPageDlg : public CPrmDlg {
 public:
  CLanPageDlg(UINT dialogId, CWnd* parent) : CPrmDlg(dialogId, parent) {}
  BOOL OnInitDialog() override;
  void AttachTab(int id) override;
  uint32_t GetJobCode() override;
};
