// The macro creation wizard (120): the macro file name with the job's start dialog (126), the
// macro's switches (127), and the written macro with its editor and test run (130). Next from
// 127 writes the job through the macro writer (0x92); Back from 130 puts the macro back as
// the wizard wrote it.
#include <windows.h>

#include <string>

#include "app/shell/controls/pagehost.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/pages/binding.h"
#include "app/shell/pages/fieldtext.h"
#include "app/shell/pages/pagetables.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/screens/screenids.h"
#include "app/shell/startup/launcher.h"
#include "common/pathutil.h"

namespace {

constexpr int kTitle = 11300, kFrame = 11309, kNext = 11310, kBack = 11312, kStartFrame = 11307,
              kNameShown = 11313, kAppend = 11314, kLog = 11322, kLogFile = 11321;

std::string MacroFile(const qbnprm_s* p) { return pages::FieldString(p->macroName, 256); }
uint8_t* Raw(qbnprm_s* p) { return reinterpret_cast<uint8_t*>(p); }

// The job's start dialog inside page 126, without its buttons: its values become the
// macro's range keys, HS, DM and SHELL.
class CStartPage : public CPrmDlg {
 public:
  using CPrmDlg::CPrmDlg;
  BOOL OnInitDialog() override {
    pages::PresetStartValues(*m_pPrm, m_pPrm->PG);
    CPrmDlg::OnInitDialog();
    for (int id : {7002, 7003, 7005})
      if (HWND h = GetDlgItem(id)) ::ShowWindow(h, SW_HIDE);
    return TRUE;
  }
};

class CMacroWizPage : public CPrmDlg {
 public:
  using CPrmDlg::CPrmDlg;
  BOOL OnInitDialog() override {
    const uint32_t id = DialogId();
    if (id == IDD_MACROWIZ_OPTIONS) {
      // Appending is offered only to a macro that exists; a new one starts without a log.
      const std::string name = MacroFile(m_pPrm);
      const bool exists = !name.empty() && IsFileExist(name.c_str());
      m_pPrm->mainFlags[0] = exists ? 1 : 0;
      if (!exists) Raw(m_pPrm)[pages::kMacroLogOffset] = 0;
    }
    CPrmDlg::OnInitDialog();
    SetText(kNameShown, MacroFile(m_pPrm));
    if (id == IDD_MACROWIZ_OPTIONS && !m_pPrm->mainFlags[0]) {
      if (HWND h = GetDlgItem(kAppend)) ::EnableWindow(h, FALSE);
      if (!Raw(m_pPrm)[pages::kMacroLogOffset])
        if (HWND h = GetDlgItem(kLogFile)) ::EnableWindow(h, FALSE);
    }
    if (id == IDD_MACROWIZ_NAME) {
      if (uint32_t start = pages::GetStartDialogId(m_pPrm->PG)) {
        auto* host = new CPageHost(this, kStartFrame);  // deletes itself with its window
        host->AddPage(nullptr, start, 0);
        host->SelectPageById(start, 0);
      }
    }
    return TRUE;
  }
  CDlgBase* CreateSubPage(UINT dialogId, HWND requester) override {
    CWnd* parent = CWnd::FromHandlePermanent(requester);
    return new CStartPage(dialogId, parent ? parent : this);
  }
};

class CMacroWizDlg : public CPrmDlg {
 public:
  explicit CMacroWizDlg(CWnd* parent) : CPrmDlg(IDD_MACROWIZ, parent) {}
  ~CMacroWizDlg() override {
    if (!backup_.empty()) ::DeleteFileA(backup_.c_str());
  }

  BOOL OnInitDialog() override {
    CPrmDlg::OnInitDialog();
    if (ScreenLauncher name = FindLauncher(0x91u)) {
      if (char* text = reinterpret_cast<char*>(name(nullptr))) {
        SetText(kTitle, text);
        delete[] text;
      }
    }
    host_ = new CPageHost(this, kFrame);
    host_->AddPage(nullptr, IDD_MACROWIZ_NAME, 0);
    host_->AddPage(nullptr, IDD_MACROWIZ_OPTIONS, 0);
    host_->AddPage(nullptr, IDD_MACROWIZ_DONE, 1);
    host_->SelectPageById(IDD_MACROWIZ_NAME, 0);
    if (HWND b = GetDlgItem(kBack)) ::EnableWindow(b, FALSE);
    return TRUE;
  }
  CDlgBase* CreateSubPage(UINT dialogId, HWND requester) override {
    CWnd* parent = CWnd::FromHandlePermanent(requester);
    return new CMacroWizPage(dialogId, parent ? parent : this);
  }
  void OnOK() override { OnCtlCommand(kNext, 0); }  // Enter is Next on every page

  void OnCtlCommand(int id, int code) override {
    CPrmDlg::OnCtlCommand(id, code);
    uint32_t next = page_;
    if (id == kNext) {
      if (page_ == IDD_MACROWIZ_DONE) {
        EndTopDialog(0);
        return;
      }
      RefreshFocus();
      if (CheckPages()) return;  // the page showed its fault
      if (page_ == IDD_MACROWIZ_NAME) {
        next = IDD_MACROWIZ_OPTIONS;
      } else {
        switch (Write()) {
          case Outcome::kStay: return;
          case Outcome::kEnd: EndTopDialog(0); return;
          case Outcome::kWritten: next = IDD_MACROWIZ_DONE; break;
        }
      }
    } else if (id == kBack) {
      if (page_ == IDD_MACROWIZ_DONE) {
        Restore();
        next = IDD_MACROWIZ_OPTIONS;
      } else if (page_ == IDD_MACROWIZ_OPTIONS) {
        next = IDD_MACROWIZ_NAME;
      }
    }
    if (next != page_) Show(next);
  }

  // The name of the copy Back restores from, empty before the first write (for the tests).
  const std::string& Backup() const { return backup_; }

 private:
  enum class Outcome { kStay, kEnd, kWritten };

  Outcome Write() {
    using Writer = int (*)(const char*, int);
    auto write = reinterpret_cast<Writer>(CodeTblGet(0x92u));
    if (!write) {
      ShowMessage(239);
      return Outcome::kWritten;  // nothing written; the last page follows all the same
    }
    const std::string name = MacroFile(m_pPrm);
    char *drive = nullptr, *dir = nullptr, *base = nullptr, *ext = nullptr;
    std::string folder;
    if (SplitPath(name.c_str(), &drive, &dir, &base, &ext)) folder = std::string(drive ? drive : "") + (dir ? dir : "");
    delete[] drive;
    delete[] dir;
    delete[] base;
    delete[] ext;
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    if (!folder.empty() && ::GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (ShowMessage(548) != IDYES) return Outcome::kStay;
      if (!MakeDirTree(name.c_str())) return Outcome::kStay;
    }
    if (!write(name.c_str(), m_pPrm->mainFlags[0] ? 0 : 1)) {
      ShowMessage(242);
      return Outcome::kEnd;
    }
    // The copy that Back puts back: a file of its own beside the macro (never NAME.BAK, which
    // may be the user's), made once and refreshed on every write.
    if (backup_.empty()) {
      char temp[MAX_PATH] = {};
      const std::string in = folder.empty() ? "." : folder;
      if (::GetTempFileNameA(in.c_str(), "mcw", 0, temp)) backup_ = temp;
    }
    if (!backup_.empty() && !::CopyFileA(name.c_str(), backup_.c_str(), FALSE)) {
      ::DeleteFileA(backup_.c_str());
      backup_.clear();  // nothing to put back: Back leaves the macro as it is
    }
    return Outcome::kWritten;
  }

  void Restore() {
    if (backup_.empty()) return;
    const std::string name = MacroFile(m_pPrm);
    if (!::CopyFileA(backup_.c_str(), name.c_str(), FALSE)) ShowMessage(242);
  }

  void Show(uint32_t page) {
    page_ = page;
    host_->SelectPageById(page, 0);
    if (CDlgBase* shown = host_->ShownPage()) {
      if (HWND first = ::GetNextDlgTabItem(shown->m_hWnd, nullptr, FALSE)) ::SetFocus(first);
    }
    if (HWND b = GetDlgItem(kBack)) ::EnableWindow(b, page != IDD_MACROWIZ_NAME);
    SetText(kNext, page == IDD_MACROWIZ_DONE ? "終了(&X)" : "次へ(&N) >>");
    if (page == IDD_MACROWIZ_DONE)
      if (HWND n = GetDlgItem(kNext)) ::SetFocus(n);
  }

  uint32_t page_ = IDD_MACROWIZ_NAME;
  std::string backup_;
  CPageHost* host_ = nullptr;  // deletes itself with its window
};

INT_PTR MacroWizardLauncher(CWnd* parent) {
  auto* dlg = new CMacroWizDlg(parent);
  if (!parent) return reinterpret_cast<INT_PTR>(dlg);
  INT_PTR r = dlg->DoModal();
  delete dlg;
  return r;
}

void RegisterMacroWizard() { CodeTblAdd(0x17000000u, &MacroWizardLauncher); }
CCodeTblReg g_register(RegisterMacroWizard);

}  // namespace
