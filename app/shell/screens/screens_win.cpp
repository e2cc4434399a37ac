// The machine-type screen (136), the floppy-controller type screen (138), the set-up at
// start and the macro writer's entry, over the window-free cores of this folder.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/hardcopy/hardcopy.h"
#include "app/shell/screens/fdctype_core.h"
#include "app/shell/screens/machtype_core.h"
#include "app/shell/screens/macrowriter.h"
#include "app/shell/screens/screenids.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/startup/zelkapp.h"
#include "app/shell/store/prmstore.h"
#include "common/codetbl.h"
#include "common/registry.h"
#include "engine/core/xfm.h"
#include "platform/system/system.h"
#include "platterlib/driver/rawfddio.h"

namespace {

// The size passed to GetDlgItemTextA includes the closing null, hence max + 1: with max 9, the
// buffer has 10 bytes for up to 9 characters. A missing control or empty text gives an empty
// string.
std::string ItemText(HWND dlg, int id, int max = 1024) {
  std::string s(static_cast<size_t>(max) + 1, '\0');
  int n = GetDlgItemTextA(dlg, id, s.data(), max + 1);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

// A file that cannot be opened gives nullopt, while an empty file gives an empty string, so the
// cores can tell the two apart. Binary mode keeps the bytes as they are on disk.
std::optional<std::string> ReadWhole(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

std::string Resource(const char* type, const char* name) {
  HINSTANCE inst = GetResInstance();
  HRSRC r = FindResourceA(inst, name, type);
  if (!r) return std::string();
  HGLOBAL g = LoadResource(inst, r);
  const void* p = g ? LockResource(g) : nullptr;
  // Resource data has no closing null to rely on, so the length comes from SizeofResource. The
  // bytes are copied into the string.
  return p ? std::string(static_cast<const char*>(p), SizeofResource(inst, r)) : std::string();
}

// --- floppy-controller type (138) ---

class CFdcTypeDlg : public CDlgBase {
 public:
  CFdcTypeDlg() : CDlgBase(kDlgFdcType, nullptr) {}
  // core_ exists only once OnInitDialog has run; before that the answer is kNone.
  int32_t Chosen() const { return core_ ? core_->Chosen() : fdctype::kNone; }

  BOOL OnInitDialog() override {
    CDlgBase::OnInitDialog();
    // The core must exist before any control is filled, because the lists, the selections and the
    // visible parts are all taken from it.
    core_.emplace(ReadWhole("KisyuMst.txt"), ReadWhole("Kisyu.txt"));
    HWND makers = GetDlgItem(kFdcMakers);
    // The combo index is passed to the core as it is, so the entries must stay in the order they
    // are added; a sorted combo would select the wrong maker.
    for (const fdctype::Maker& m : core_->Makers())
      ::SendMessageA(makers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.text.c_str()));
    ::SendMessageA(makers, CB_SETCURSEL, core_->MakerIndex(), 0);
    Show();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kFdcMakers && code == CBN_SELCHANGE) {
      // A new maker goes through Show, which refreshes the mode, the model list and the slots; a
      // new model below refreshes only the slots.
      core_->SelectMaker(static_cast<int>(::SendMessageA(GetDlgItem(id), CB_GETCURSEL, 0, 0)));
      Show();
      return TRUE;
    }
    if (id == kFdcModels && code == CBN_SELCHANGE) {
      core_->SelectModel(static_cast<int>(::SendMessageA(GetDlgItem(id), CB_GETCURSEL, 0, 0)));
      ShowSlots();
      return TRUE;
    }
    for (int k = 0; k < 5; ++k) {
      if (id == kFdcSlotButtons[k] && code == BN_CLICKED) {
        core_->PressSlot(k);
        // The core decides whether a press completes the choice. Until it reports kOk, the dialog
        // stays open.
        if (core_->Ended() == fdctype::Screen::End::kOk) EndDialog(IDOK);
        return TRUE;
      }
    }
    if (id == kFdcFromFloppy && code == BN_CLICKED) {
      if (MessageBoxA(m_hWnd, "作成した機種判定用 FD から専用ドライバの機種タイプを設定します。\n機種判定用 FD をフロッピードライブ ( A ドライブ ) にセットして下さい。\n\n準備はよろしいですか？",
                      "確認", MB_YESNO) != IDYES)
        return TRUE;
      using N = fdctype::Screen::Note;
      // A floppy or file that cannot be read arrives as nullopt, and the core turns that into one
      // of the notes shown below.
      N note = core_->ReadJudgementFloppy(ReadWhole("a:\\FDCREG.SYS"));
      MessageBoxA(m_hWnd,
                  note == N::kNotJudgementFd ? "機種判定用 FD ではありません。"
                  : note == N::kTypeRead     ? "機種タイプが正しく取得されました。"
                                             : "機種タイプが正しく読み込めませんでした。",
                  "確認", MB_OK);
      // Tested after the message box, so the user sees the outcome before the dialog closes.
      if (core_->Ended() == fdctype::Screen::End::kOk) EndDialog(IDOK);
      return TRUE;
    }
    return CDlgBase::OnCommand(wParam, lParam);
  }

 private:
  // Judgement mode swaps the model list and the slots for the single floppy button. The hidden
  // controls are still filled, so their contents follow the core in both modes.
  void Show() {
    const bool judge = core_->JudgementMode();
    for (int id : {kFdcModelLabel, kFdcModels, kFdcGroup}) ::ShowWindow(GetDlgItem(id), judge ? SW_HIDE : SW_SHOW);
    for (int k = 0; k < 5; ++k)
      for (int id : {kFdcSlotLabels[k], kFdcSlotValues[k], kFdcSlotButtons[k]})
        ::ShowWindow(GetDlgItem(id), judge ? SW_HIDE : SW_SHOW);
    ::ShowWindow(GetDlgItem(kFdcFromFloppy), judge ? SW_SHOW : SW_HIDE);
    // The list is emptied first because Show runs again for each maker picked, and the old models
    // would otherwise stay in front of the new ones.
    HWND models = GetDlgItem(kFdcModels);
    ::SendMessageA(models, CB_RESETCONTENT, 0, 0);
    for (const std::string& t : core_->ModelTexts())
      ::SendMessageA(models, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    ::SendMessageA(models, CB_SETCURSEL, core_->ModelSelection(), 0);
    ShowSlots();
  }
  // A slot's value and its button share one enabled state, so a slot that is off can be neither
  // edited nor pressed.
  void ShowSlots() {
    for (int k = 0; k < 5; ++k) {
      SetDlgItemTextA(m_hWnd, kFdcSlotValues[k], core_->SlotTexts()[k].c_str());
      ::EnableWindow(GetDlgItem(kFdcSlotValues[k]), core_->SlotEnabled()[k]);
      ::EnableWindow(GetDlgItem(kFdcSlotButtons[k]), core_->SlotEnabled()[k]);
    }
  }
  // Optional because the core is built from files that are read only when the dialog opens.
  std::optional<fdctype::Screen> core_;
};

// --- machine type (136) and the set-up ---

class WinMachineHost : public machtype::MachineHost {
 public:
  // Config is opened below the product key. If either is missing, config_ stays null, and from
  // then on string reads give nullopt, number reads give 0 and writes give false.
  explicit WinMachineHost(HWND owner) : owner_(owner) {
    product_ = RegKeyTryOpenProduct();
    config_ = product_ ? RegKeyOpenSub(product_, "Config", 0) : nullptr;
  }
  ~WinMachineHost() override {
    RegKeyClose(config_);
    RegKeyClose(product_);
  }
  // Needed because the host is a member of the dialog and is built before the dialog has a window.
  void SetOwner(HWND w) { owner_ = w; }
  bool ConfigPresent() override { return config_ != nullptr; }
  std::optional<std::string> GetStr(const char* n) override {
    if (!config_) return std::nullopt;
    char* v = RegKeyGetStr(config_, n);
    if (!v) return std::nullopt;
    // The text is copied so that the new[] buffer from the registry call can be freed here.
    std::string s = v;
    delete[] v;
    return s;
  }
  uint32_t GetDword(const char* n) override { return config_ ? RegKeyGetDword(config_, n) : 0; }
  // False means either that Config is not open or that the write was refused; the caller cannot
  // tell which.
  bool SetStr(const char* n, const std::string& v) override {
    return config_ && RegKeySetStr(config_, n, v.c_str()) != 0;
  }
  bool SetDword(const char* n, uint32_t v) override {
    return config_ && RegKeySetDword(config_, n, v) != 0;
  }
  // The leading :: matters in these methods: without it, the name would find the method itself and
  // the call would never end.
  int32_t GetFdcMachineType() override { return ::GetFdcMachineType(); }
  int32_t ReadOmachineType() override { return ::ReadOmachineType(); }
  int32_t SetFdcMachineType(int32_t t) override { return ::SetFdcMachineType(t); }
  int32_t WriteOmachineType(int32_t t) override { return ::WriteOmachineType(t); }
  int32_t GetFloppyDriverKind() override { return ::GetFloppyDriverKind(); }
  int32_t DriverMachineType() override { return ::GetMachineType(); }
  // Changes only the parameter blocks in memory; writing them out is the separate step SavePrm.
  void SetFloppyFlags(bool used, char ibmflg) override {
    PrmMain(0)->rawFddIo = used ? 1 : 0;
    PrmOpt(0)->IBMFLG = ibmflg;
  }
  bool SavePrm() override { return PrmSave(nullptr) != 0; }
  bool RunScreen() override {
    // The screen is reached through its code in the launcher table, and false means that no
    // launcher is registered for it.
    ScreenLauncher l = FindLauncher(0x27000000u);
    if (!l) return false;
    l(nullptr);
    return true;
  }
  void Message(const std::string& t, const std::string& caption) override {
    MessageBoxA(owner_, t.c_str(), caption.c_str(), MB_OK);
  }
  bool AskYesNo(const std::string& t, const std::string& caption) override {
    return MessageBoxA(owner_, t.c_str(), caption.c_str(), MB_YESNO) == IDYES;
  }
  // An empty type, a missing resource or a failed load all give nullopt. The name is upper-cased
  // in a local copy, the type is used as given, and the bytes are copied so the caller owns them.
  std::optional<std::vector<uint8_t>> DriverImage(const std::string& type, const std::string& name) override {
    if (type.empty()) return std::nullopt;
    std::string n = name;
    CharUpperA(n.data());
    HINSTANCE inst = GetResInstance();
    HRSRC r = FindResourceA(inst, n.c_str(), type.c_str());
    if (!r) return std::nullopt;
    HGLOBAL g = LoadResource(inst, r);
    const uint8_t* p = g ? static_cast<const uint8_t*>(LockResource(g)) : nullptr;
    if (!p) return std::nullopt;
    return std::vector<uint8_t>(p, p + SizeofResource(inst, r));
  }
  void SetMachineType(int32_t t) override { ::SetMachineType(t); }
  void Motor(bool on) override { fdd_motor(0x90, on ? 1 : 0); }
  // Only the result of dskred goes back to the caller; the bytes stay in the static buffer, which
  // all hosts share. True selects 256 and 1 in the call, false selects 128 and 0.
  int32_t ReadSector(bool mfm, int32_t cyl, int32_t n) override {
    static uint8_t buf[8192];
    return dskred(buf, mfm ? 256 : 128, 0x90, 0, mfm ? 1 : 0, cyl, 0, 1, n);
  }

 private:
  // May be null, in which case the message boxes have no owner window.
  HWND owner_;
  regkey_s* product_ = nullptr;
  regkey_s* config_ = nullptr;
};

// The resource type is a name but the resource itself is a number, which MAKEINTRESOURCEA packs
// into the pointer argument.
std::string TypeList() { return Resource("TYPELIST", MAKEINTRESOURCEA(kTypeListId)); }

// Carries user actions to machtype::Screen and its state back to the controls. The core works
// through host_, so host_ is declared before it and is destroyed after it.
class CMachTypeDlg : public CDlgBase {
 public:
  CMachTypeDlg(CWnd* parent) : CDlgBase(kDlgMachType, parent), host_(nullptr) {}

  BOOL OnInitDialog() override {
    CDlgBase::OnInitDialog();
    // Has to precede the building of the core, so that a message raised from there already has
    // this window as its owner.
    host_.SetOwner(m_hWnd);
    core_.emplace(host_, sysapi::Sys(), TypeList());
    SetDlgItemTextA(m_hWnd, kMachWindows, core_->WinText().c_str());
    SetDlgItemTextA(m_hWnd, kMachCurrent, core_->CurrentText().c_str());
    HWND list = GetDlgItem(kMachList);
    // The selection travels as a plain index, so the list box must keep this order, as with the
    // maker combo.
    for (const std::string& t : core_->List())
      ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    ::SendMessageA(list, LB_SETCURSEL, core_->Selection(), 0);
    // Both rectangles are in screen coordinates, so the new height is a difference: a line ending
    // at 420 in a window starting at 100 gives 320. The width stays the same.
    if (core_->BoxShown()) {
      SetDlgItemTextA(m_hWnd, kMachFdcType, core_->BoxText().c_str());
    } else {
      // The dialog ends at the line above the dedicated-driver section.
      RECT line, win;
      ::GetWindowRect(GetDlgItem(kMachLine), &line);
      ::GetWindowRect(m_hWnd, &win);
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, win.right - win.left, line.bottom - win.top,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    return TRUE;
  }
  void OnOK() override { Finish(core_->Ok()); }
  void OnCancel() override { Finish(core_->Cancel()); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kMachList && code == LBN_SELCHANGE) {
      core_->Select(static_cast<int>(::SendMessageA(GetDlgItem(id), LB_GETCURSEL, 0, 0)));
      return TRUE;
    }
    if (id == kMachFdcType && code == EN_CHANGE) {
      // Setting the box text from code also raises EN_CHANGE on a single-line edit, so the core
      // gets its own text back here. At most 9 characters are read.
      core_->SetBoxText(ItemText(m_hWnd, kMachFdcType, 9));
      return TRUE;
    }
    if (id == kMachPickType && code == BN_CLICKED) {
      CFdcTypeDlg pick;
      const INT_PTR r = pick.DoModal();
      // The core is told of a cancelled pick too, with false, and the box is then redrawn from
      // whatever text the core holds.
      core_->TypeChosen(r == IDOK, pick.Chosen());
      SetDlgItemTextA(m_hWnd, kMachFdcType, core_->BoxText().c_str());
      return TRUE;
    }
    return CDlgBase::OnCommand(wParam, lParam);
  }

 private:
  // The selection is set again from the core, because the core has the last word on it. An end
  // that is neither kOk nor kCancel leaves the dialog open.
  void Finish(machtype::Screen::End e) {
    ::SendMessageA(GetDlgItem(kMachList), LB_SETCURSEL, core_->Selection(), 0);
    if (e == machtype::Screen::End::kOk) EndDialog(IDOK);
    else if (e == machtype::Screen::End::kCancel) EndDialog(IDCANCEL);
  }
  WinMachineHost host_;
  std::optional<machtype::Screen> core_;
};

// Without a parent the caller gets the dialog unrun and owns it. With one, the dialog's own result
// is returned, and the options screen compares that with IDOK.
INT_PTR MachTypeLauncher(CWnd* parent) {
  auto* dlg = new CMachTypeDlg(parent);
  if (!parent) return reinterpret_cast<INT_PTR>(dlg);
  INT_PTR r = dlg->DoModal();
  delete dlg;
  return r;
}

INT_PTR MachineSetupLauncher(CWnd*) {
  WinMachineHost host(nullptr);
  // The screen of the set-up runs modally without a parent.
  class Host : public WinMachineHost {
   public:
    Host() : WinMachineHost(nullptr) {}
    // The launcher for 0x27000000 only builds the dialog when it gets no parent, so the set-up
    // runs it modally here itself.
    bool RunScreen() override {
      CMachTypeDlg dlg(nullptr);
      dlg.DoModal();
      return true;
    }
  } h;
  return machtype::RunMachineTypeSetup(h, sysapi::Sys(), TypeList());
}

// The macro writer of the wizard: a file name and a mode, not a parent window.
int WriteMacroEntry(const char* fileName, int newFile) {
  PrmSetMultiFlag();
  // The main block comes from index 1, the working copy, but the options below come from index 0.
  qbnprm_s* work = PrmMain(1);
  macro::Env env;
  env.programName = [](uint32_t c) {
    char* n = GetProgramName(c);
    // A null name becomes an empty string, and delete[] on null does nothing, so both cases take
    // the same path.
    std::string s = n ? n : "";
    delete[] n;
    return s;
  };
  env.pg = [](uint32_t c) { return std::string(GetPG(c)); };
  // The defaults must be filled in before WriteMacro is given env.
  GetInitPrm(nullptr, &env.defaults);
  macro::Blocks b{work, PrmOpt(0), PrmFilSel(), PrmLfSel(), PrmLwSel()};
  return macro::WriteMacro(fileName, newFile, b, env);
}

void RegisterScreens() {
  CodeTblAdd(0x27000000u, &MachTypeLauncher);
  CodeTblAdd(0x28000000u, &MachineSetupLauncher);
  // Functions of different signatures share this table, so a caller has to use the one that
  // belongs to the code: 0x92 takes a file name and an int, not a parent window.
  CodeTblAdd(0x92u, &WriteMacroEntry);
  SetHardCopyHook(&HardCopy);  // F8 and Print Screen on every screen of the program
}
CCodeTblReg g_register(RegisterScreens);

}  // namespace
