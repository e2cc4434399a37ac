// Launchers of the help commands, the RERARID medium initialisation and the utility
// selection for communication data.
#include <string>

#include "app/shell/pages/pagetables.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/store/prmstore.h"
#include "common/codetbl.h"
#include "engine/core/xfm.h"

HelpFn CurrentHelpFn();

namespace {

std::string HelpFile() {
  char* zp = GetZelkPath();
  // The array has to be freed here, so its text is copied into the string before the delete[].
  std::string path = std::string(zp ? zp : "") + "\\Zelk32.HLP";
  delete[] zp;
  return path;
}

HWND WindowOf(CWnd* parent) { return parent ? parent->m_hWnd : nullptr; }

INT_PTR HelpCurrent(CWnd* parent) {
  uint32_t templ = 0;
  // The cast is tried only after the window itself answers as a frame dialog. With another parent,
  // or none, templ stays 0 and the job code alone picks the topic.
  if (parent && ::SendMessageA(parent->m_hWnd, kMsgIsFrameDialog, 0, 0) == kFrameDialogAnswer)
    if (auto* page = dynamic_cast<CPrmDlg*>(parent)) templ = page->DialogId();
  uint32_t ctx = pages::HelpContext(PrmMain(0)->PG, templ);
  // Context 0 means that no topic fits, so the finder opens instead.
  CurrentHelpFn()(WindowOf(parent), HelpFile().c_str(), ctx ? HELP_CONTEXT : HELP_FINDER, ctx);
  return 0;
}
INT_PTR HelpContents(CWnd* parent) {
  CurrentHelpFn()(WindowOf(parent), HelpFile().c_str(), HELP_FINDER, 0);
  return 0;
}
INT_PTR HelpSearch(CWnd* parent) {
  CurrentHelpFn()(WindowOf(parent), HelpFile().c_str(), HELP_PARTIALKEY, reinterpret_cast<uintptr_t>(""));
  return 0;
}
INT_PTR HelpQuit(CWnd* parent) {
  CurrentHelpFn()(WindowOf(parent), HelpFile().c_str(), HELP_QUIT, 0);
  return 0;
}
INT_PTR HelpOnHelp(CWnd* parent) {
  CurrentHelpFn()(WindowOf(parent), nullptr, HELP_HELPONHELP, 0);
  return 0;
}

// The result has two meanings: without a parent it is the address of a new page that the caller
// takes over, with a parent it is the modal result and the page is already deleted.
template <UINT Template>
INT_PTR PageLauncher(CWnd* parent) {
  if (!parent) return reinterpret_cast<INT_PTR>(new CPrmDlg(Template, nullptr));
  auto* dlg = new CPrmDlg(Template, parent);
  INT_PTR r = dlg->DoModal();
  delete dlg;
  return r;
}
INT_PTR MediumPageObject(CWnd*) { return reinterpret_cast<INT_PTR>(new CPrmDlg(121, nullptr)); }

void RegisterPages() {
  CodeTblAdd(0x16000000u, &PageLauncher<121>);
  CodeTblAdd(0x16020000u, &MediumPageObject);
  CodeTblAdd(0x1E000000u, &PageLauncher<1022>);
  CodeTblAdd(0x18000000u, &HelpCurrent);
  CodeTblAdd(0x180000A0u, &HelpContents);
  CodeTblAdd(0x180000A1u, &HelpSearch);
  CodeTblAdd(0x180000A2u, &HelpQuit);
  CodeTblAdd(0x180000A3u, &HelpOnHelp);
}
// Being a namespace-scope object, it hands over RegisterPages during static initialisation,
// without a call from other code here.
CCodeTblReg g_register(RegisterPages);

}  // namespace
