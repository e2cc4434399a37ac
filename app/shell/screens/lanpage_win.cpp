/*
 * Fills the tabs of the automation pages. Attaching a tab loads the pages that the table gives for
 * the tab's id, the stored job and the current conditions, then selects the job's own page. Pages
 * other than the editors are created as CLanPageDlg again, so tabs inside them are filled the same
 * way.
 */
#include "app/shell/screens/lanpage_win.h"

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/main/jobtables.h"
#include "app/shell/main/tabcond.h"
#include "app/shell/store/prmstore.h"

CDlgBase* CLanTab::CreatePage(uint32_t dialogId) {
  switch (dialogId) {
    case 114: case 113: case 103: case 123: case 121:
      return CPtosTab::CreatePage(dialogId);  // the editors, as in every tab
    default:
      return new CLanPageDlg(dialogId, this);
  }
}

void CLanTab::LoadPages(int id) {
  for (const pages::PageEntry& e :
       pages::LanTabPages(static_cast<uint32_t>(id), PrmMain(0)->PG, pages::CurrentTabConditions()))
    AddPage(nullptr, e.idd, e.label, pages::DestroyWhenLeft(e.idd) ? 1 : 0);
  SelectFromJobCode();
}

void CLanTab::SelectFromJobCode() {
  if (uint32_t idd = pages::LanTabSelect(static_cast<uint32_t>(id_), PrmMain(0)->PG, pages::CurrentTabConditions()))
    SelectPageById(idd);
}

BOOL CLanPageDlg::OnInitDialog() {
  AttachTab(4025);
  AttachTab(4026);
  return CPrmDlg::OnInitDialog();  // attaches the other tabs, through AttachTab below
}

void CLanPageDlg::AttachTab(int id) {
  if (!Has(id)) return;
  auto* tab = new CLanTab(this, id);
  if (!tab->m_hWnd) {
    delete tab;
    return;
  }
  tab->LoadPages(id);
}

uint32_t CLanPageDlg::GetJobCode() {
  if (!IsWindowVisible()) return 0;
  // The first of the two tabs that exists answers for the page; a page with neither falls back to
  // the base class.
  for (int id : {4025, 4026}) {
    if (HWND t = GetDlgItem(id))
      return pages::LanPageJobCode(static_cast<uint32_t>(::SendMessageA(t, kMsgShownPageId, 0, 0)));
  }
  return CPrmDlg::GetJobCode();
}
