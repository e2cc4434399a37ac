// The special options screen (133) with its two pages (134, 135): the Convert values of the
// product key, written only when the second page is confirmed.
#include <windows.h>

#include <string>

#include "app/shell/controls/pagehost.h"
#include "app/shell/framework/hintwnd.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/screens/machtype_core.h"
#include "app/shell/screens/screenids.h"
#include "app/shell/screens/spopt_core.h"
#include "app/shell/startup/launcher.h"
#include "common/registry.h"

namespace {

// The two buttons change meaning with the page: kNext is OK on the second page and kBack is Cancel
// on the first.
constexpr int kNext = 11310, kBack = 11312, kFrame = 12008;

// Convert below the product key, opened, never created.
class ConvertKey : public spopt::Values {
 public:
  // key_ is null when either the product key or Convert is missing. Load can still run and then
  // yields zeros and empty text.
  ConvertKey() {
    product_ = RegKeyTryOpenProduct();
    key_ = product_ ? RegKeyOpenSub(product_, "Convert", 0) : nullptr;
  }
  ~ConvertKey() override {
    if (key_) RegKeyClose(key_);
    if (product_) RegKeyClose(product_);
  }
  bool Open() const { return key_ != nullptr; }
  bool GetDword(const char* name, uint32_t* v) override {
    // False only when the key is not open; otherwise the result of RegKeyGetDword is taken as it
    // comes.
    if (!key_) return false;
    *v = RegKeyGetDword(key_, name);
    return true;
  }
  bool GetString(const char* name, std::string* v) override {
    char* s = key_ ? RegKeyGetStr(key_, name) : nullptr;
    if (!s) return false;
    *v = s;
    delete[] s;
    return true;
  }
  bool SetDword(const char* name, uint32_t v) override {
    return key_ && RegKeySetDword(key_, name, v) != 0;
  }
  bool SetString(const char* name, const std::string& v) override {
    return key_ && RegKeySetStr(key_, name, v.c_str()) != 0;
  }

 private:
  regkey_s* product_ = nullptr;
  regkey_s* key_ = nullptr;
};

// The dialog and both pages work on this one set, so an edit on the first page is still there when
// the second one saves. Edits that are not saved stay here until the next dialog is built.
spopt::Settings g_settings;  // process-wide, reloaded by every construction

// One class serves both pages; the dialog id decides which of the fields exist in it.
class CSpOptPage : public CPrmDlg {
 public:
  CSpOptPage(UINT dialogId, CWnd* parent) : CPrmDlg(dialogId, parent) {}

  BOOL OnInitDialog() override {
    CPrmDlg::OnInitDialog();
    // Goes through the fields of both pages; an id that is not on this page has no window and is
    // skipped.
    for (const spopt::Field* f = spopt::kFields; f->id; ++f) {
      if (HWND h = GetDlgItem(f->id)) ::SendMessageA(h, EM_LIMITTEXT, static_cast<WPARAM>(f->limit), 0);
    }
    return TRUE;
  }
  void OnCtlNotify(int id, int code) override {
    if (id >= 12000 && id <= 12012 && code == EN_SETFOCUS)
      if (HWND h = GetDlgItem(id)) ::SendMessageA(h, EM_SETSEL, 0, -1);
    CPrmDlg::OnCtlNotify(id, code);
  }
  void StoreCtl(int id, int code) override {
    if (id < 12000 || id > 12012) return CPrmDlg::StoreCtl(id, code);
    // Typing 12 into 12000 stores 12288; the reload then writes back the normal form, so "012"
    // becomes "12".
    spopt::Store(&g_settings, id, Text(id));
    ReloadEverywhere(id);  // the number rewritten in its places
  }
  void LoadCtl(int id) override {
    if (id < 12000 || id > 12012) return CPrmDlg::LoadCtl(id);
    SetText(id, spopt::Shown(g_settings, id));
  }
};

// Holds the two pages and the button row. Edits go straight into g_settings, and the registry is
// written only from the second page after a Yes.
class CSpOptDlg : public CPrmDlg {
 public:
  explicit CSpOptDlg(CWnd* parent) : CPrmDlg(IDD_SPOPT, parent) {
    g_settings = spopt::Settings();
    // This key is open only while the constructor runs; saving opens its own.
    ConvertKey key;
    g_settings = spopt::Load(key);
  }
  ~CSpOptDlg() override { delete hint_; }

  BOOL OnInitDialog() override {
    CPrmDlg::OnInitDialog();
    hint_ = new CHintWnd(this);
    host_ = new CPageHost(this, kFrame);
    // Both pages have to be added before Show, which selects them by these ids.
    host_->AddPage(nullptr, IDD_SPOPT_1, 0);
    host_->AddPage(nullptr, IDD_SPOPT_2, 0);
    Show(IDD_SPOPT_1);
    return TRUE;
  }
  CDlgBase* CreateSubPage(UINT dialogId, HWND requester) override {
    // If the requesting window has no CWnd of its own, the page gets this dialog as its parent.
    CWnd* parent = CWnd::FromHandlePermanent(requester);
    return new CSpOptPage(dialogId, parent ? parent : this);
  }
  void OnCancel() override {}  // Esc leaves the screen open
  void OnOK() override {}      // Enter reaches the buttons through their commands

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
      // Closing the window ends the dialog without a save. The launcher is optional: if none is
      // registered under this code, the step is skipped.
      if (ScreenLauncher help = FindLauncher(0x180000A2u)) help(this);
      EndTopDialog(0);
      return 0;
    }
    return CPrmDlg::WindowProc(message, wParam, lParam);
  }

  void OnCtlCommand(int id, int code) override {
    if ((id != kNext && id != kBack) || code != BN_CLICKED) return CPrmDlg::OnCtlCommand(id, code);
    // Has to come before the page changes or the values are saved, or the last edit would be
    // missing from g_settings.
    RefreshFocus();  // the field being edited is stored
    if (id == kBack) {
      if (shown_ == IDD_SPOPT_1) EndTopDialog(0);
      else Show(IDD_SPOPT_1);
      return;
    }
    if (shown_ == IDD_SPOPT_1) {
      Show(IDD_SPOPT_2);
      return;
    }
    // Any answer but Yes returns to the second page with the edits kept.
    if (ShowMessage(535) != IDYES) return;
    ConvertKey key;
    // On failure the dialog stays open and g_settings is unchanged, so the user can press OK
    // again, which opens the key anew.
    if (!key.Open() || !spopt::Save(key, g_settings)) {
      // Nothing is said to be set when the key could not take it.
      ::MessageBoxA(m_hWnd, machtype::kWriteRefused, "エラー", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    ::MessageBoxA(m_hWnd, "設定しました", "確認", MB_OK);
    EndTopDialog(0);
  }

 private:
  void Show(uint32_t page) {
    // OnCtlCommand reads shown_ to decide what the buttons do, so it must change together with the
    // page and the captions.
    shown_ = page;
    host_->SelectPageById(page, 1);
    const bool first = page == IDD_SPOPT_1;
    SetText(kBack, first ? "CANCEL(&C)" : "<= BACK(&B)");
    SetText(kNext, first ? "NEXT(&N) =>" : "ＯＫ(&O)");
  }

  CHintWnd* hint_ = nullptr;
  CPageHost* host_ = nullptr;
  uint32_t shown_ = IDD_SPOPT_1;
};

// With no parent, the unrun dialog goes to the caller, who then owns it; otherwise it runs
// modally, is deleted and gives 0.
INT_PTR SpecialOptionsLauncher(CWnd* parent) {
  auto* dlg = new CSpOptDlg(parent);
  if (!parent) return reinterpret_cast<INT_PTR>(dlg);
  dlg->DoModal();
  delete dlg;
  return 0;
}

void RegisterSpecialOptions() { CodeTblAdd(0x25000000u, &SpecialOptionsLauncher); }
CCodeTblReg g_register(RegisterSpecialOptions);

}  // namespace
