// The automation mode's input screens: the input box (124), the fields the macro named laid
// out at run time from the control file; the text input (125), the job's whole page; and the
// parameter input (131), the source of the macro's cell reader. All are bound to the blocks
// like the fields of any page.
#include <windows.h>

#include <string>
#include <vector>

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/pagehost.h"
#include "app/shell/framework/hintwnd.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/screens/inputbox_core.h"
#include "app/shell/screens/lanpage_win.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/startup/launcher.h"
#include "platterlib/record/record.h"

namespace {

constexpr UINT kDlgInputBox = 124, kDlgTextInput = 125, kDlgPrmInput = 131;
constexpr const char* kAddInFile = "ZelkaddIn";

// The job's display name as the window's caption, when the program names jobs.
void JobCaption(HWND wnd) {
  if (ScreenLauncher name = FindLauncher(0x91u)) {
    if (char* text = reinterpret_cast<char*>(name(nullptr))) {
      ::SetWindowTextA(wnd, text);
      delete[] text;
    }
  }
}

std::string ControlFilePath() {
  char dir[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathA(MAX_PATH, dir);
  std::string p(dir, n <= MAX_PATH ? n : 0);
  if (!p.empty() && p.back() == '\\') p.pop_back();
  return p + "\\Zelk32.~CTL";
}

// What the three screens share: the hint window, and their answer in the blocks' result:
// 1 after OK once the fields pass their checks (and `Confirmed`), 2 on Esc, Cancel and the
// close box. IDOK and IDCANCEL reach OnOK and OnCancel only.
class CInputDlg : public CPrmDlg {
 public:
  using CPrmDlg::CPrmDlg;
  ~CInputDlg() override { delete hint_; }

  void OnOK() override {
    RefreshFocus();  // the focused field stores its value
    if (CheckPages()) return;  // the page showed the fault and focused its field
    if (!Confirmed()) return;
    m_pPrm->result = 1;
    EndTopDialog(1);
  }
  void OnCancel() override {
    m_pPrm->result = 2;
    EndTopDialog(2);
  }
  void OnCtlCommand(int id, int code) override {
    if (id == IDOK || id == IDCANCEL) return;
    CPrmDlg::OnCtlCommand(id, code);
  }

 protected:
  virtual bool Confirmed() { return true; }
  void ShowHints() { hint_ = new CHintWnd(this); }

 private:
  CHintWnd* hint_ = nullptr;
};

class CInputBoxDlg : public CInputDlg {
 public:
  explicit CInputBoxDlg(CWnd* parent) : CInputDlg(kDlgInputBox, parent) {}

  BOOL OnInitDialog() override {
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    SIZE cell{8, 16};
    if (HDC dc = ::GetDC(m_hWnd)) {
      HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
      ::GetTextExtentPoint32A(dc, "X", 1, &cell);
      if (old) ::SelectObject(dc, old);
      ::ReleaseDC(m_hWnd, dc);
    }
    inputbox::Layout layout(cell.cx, cell.cy, ::GetSystemMetrics(SM_CYSCREEN));
    layout.AddAll(inputbox::ReadControlFile(ControlFilePath().c_str()));
    for (const inputbox::Control& c : layout.Controls()) {
      HWND h = ::CreateWindowExA(0, c.windowClass, c.text.c_str(), WS_CHILD | c.style, c.rc.left,
                                 c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                 ::GetModuleHandleA(nullptr), nullptr);
      if (h) ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    CPrmDlg::OnInitDialog();  // pickers, lists, limits, and every field's value

    RECT win{}, client{};
    ::GetWindowRect(m_hWnd, &win);
    ::GetClientRect(m_hWnd, &client);
    const inputbox::Rect at = inputbox::PlaceWindow(
        layout.ExtentWidth(), layout.ExtentHeight(),
        (win.right - win.left) - (client.right - client.left),
        (win.bottom - win.top) - (client.bottom - client.top), ::GetSystemMetrics(SM_CXSCREEN),
        ::GetSystemMetrics(SM_CYSCREEN));
    ::SetWindowPos(m_hWnd, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);

    ibm_drvmod_set(1, m_pOpt->PTOS_HDD == '1' ? 1 : 0, m_pOpt->HDD_NO);
    ShowHints();
    JobCaption(m_hWnd);
    return TRUE;
  }
};

class CTextInputDlg : public CInputDlg {
 public:
  explicit CTextInputDlg(CWnd* parent) : CInputDlg(kDlgTextInput, parent) {}

  BOOL OnInitDialog() override {
    CPrmDlg::OnInitDialog();
    ibm_drvmod_set(1, m_pOpt->PTOS_HDD == '1' ? 1 : 0, m_pOpt->HDD_NO);
    ShowHints();
    host_ = new CPageHost(this, 10800);
    const uint32_t page = inputbox::TextInputPage(m_pPrm->PG, m_pOpt->IBMFLG);
    if (!page) {
      // No page shows this job: say so and answer as cancelled.
      ShowMessage(239);
      m_pPrm->result = 2;
      EndTopDialog(2);
      return TRUE;
    }
    host_->AddPage(nullptr, page, 0);
    host_->SelectPageById(page, 0);
    JobCaption(m_hWnd);
    return TRUE;
  }
  CDlgBase* CreateSubPage(UINT dialogId, HWND requester) override {
    if (dialogId == 101) {
      if (ScreenLauncher options = FindLauncher(0x1C020000u))
        return reinterpret_cast<CDlgBase*>(options(nullptr));
    }
    // The job's pages only: the tabs offer nothing but the job's source and target.
    CWnd* parent = CWnd::FromHandlePermanent(requester);
    return new CLanPageDlg(dialogId, parent ? parent : this);
  }

 private:
  CPageHost* host_ = nullptr;  // deletes itself with its window
};

// The parameter input: the source of the macro's cell reader (PTOS sequential file, LANFILE
// or LANPLAN with its range), kept between requests in ZelkaddIn in the Windows folder.
class CPrmInputDlg : public CInputDlg {
 public:
  explicit CPrmInputDlg(CWnd* parent) : CInputDlg(kDlgPrmInput, parent) {}

  BOOL OnInitDialog() override {
    PrmLoad(kAddInFile);  // the last request's values, when there was one
    CPrmDlg::OnInitDialog();
    ibm_drvmod_set(1, m_pOpt->PTOS_HDD == '1' ? 1 : 0, m_pOpt->HDD_NO);
    // The cell reader needs a name to start from; a name already given stays.
    if (m_pPrm->MF[0] == '\0') m_pPrm->MF[0] = 'a';
    if (m_pPrm->SN[0] == '\0') m_pPrm->SN[0] = 'a';
    m_pOpt->MSG = 1;
    ShowHints();
    host_ = new CPageHost(this, 11900);
    host_->AddPage(nullptr, 2600, 0);
    host_->AddPage(nullptr, 2601, 0);
    ShowSources();
    return TRUE;
  }
  CDlgBase* CreateSubPage(UINT dialogId, HWND requester) override {
    CWnd* parent = CWnd::FromHandlePermanent(requester);
    return new CLanPageDlg(dialogId, parent ? parent : this);
  }
  void OnCtlCommand(int id, int code) override {
    if (id == IDOK || id == IDCANCEL) return;
    if (id == kRun) {
      OnOK();
      return;
    }
    if (id == kOptions && code == BN_CLICKED) {
      RunJobCode(0x1C000000u);
      Broadcast(kMsgDriveReload, 0, 0, nullptr);  // the drive pickers reload their devices
      ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      ShowSources();
    } else if (id == kSpecialKanji && code == BN_CLICKED) {
      RunJobCode(0x83u);
    }
    CPrmDlg::OnCtlCommand(id, code);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY) {
      // Whatever the answer: the next request starts from these values.
      PrmSave(kAddInFile);
      PrmSave(nullptr);
    }
    return CPrmDlg::WindowProc(message, wParam, lParam);
  }

 private:
  static constexpr int kRun = 7006, kSpecialKanji = 11901, kOptions = 10807;
  bool Confirmed() override { return ShowMessage(515) == IDYES; }  // No: stays open as entered
  void ShowSources() { host_->SelectPageById(m_pOpt->IBMFLG == '1' ? 2601 : 2600, 0); }

  CPageHost* host_ = nullptr;  // deletes itself with its window
};

// Without a parent the screen itself, for its caller to run; with one it runs here.
template <class Dlg>
INT_PTR Launch(CWnd* parent) {
  auto* dlg = new Dlg(parent);
  if (!parent) return reinterpret_cast<INT_PTR>(dlg);
  dlg->DoModal();
  delete dlg;
  return 0;
}

void RegisterInputScreens() {
  CodeTblAdd(0x21000000u, &Launch<CInputBoxDlg>);
  CodeTblAdd(0x22000000u, &Launch<CTextInputDlg>);
  CodeTblAdd(0x24000000u, &Launch<CPrmInputDlg>);
}
CCodeTblReg g_register(RegisterInputScreens);

}  // namespace
