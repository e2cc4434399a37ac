/*
 * Connects the controls of the parameter dialogs with the shared parameter blocks and carries out
 * their buttons. The binding table decides how LoadCtl shows a block value and how StoreCtl writes
 * it back; after a store, a broadcast makes the pages reload the affected controls. Before a job
 * starts, the shown page supplies its code for PG, pending edits are flushed by moving the focus,
 * and the pages check their values. The pick methods run a list screen through RunJobCode and then
 * copy its selection from the selection blocks into the parameter block. Help and outside programs
 * go through replaceable function pointers.
 */
#include "app/shell/pages/prmdlg.h"

#include <cstring>
#include <memory>

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/drivepicker.h"
#include "app/shell/controls/imagebtn.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/main/jobtables.h"
#include "app/shell/main/tabcond.h"
#include "app/shell/main/tabs.h"
#include "app/shell/pages/binding.h"
#include "app/shell/pages/fieldrules.h"
#include "app/shell/pages/fieldtext.h"
#include "app/shell/pages/pagetables.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/startup/zelkapp.h"
#include "app/shell/store/prmstore.h"
#include "engine/formats/access/accessdb.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "engine/core/xfm.h"
#include "engine/formats/biff/xl.h"
#include "platterlib/driver/rawfddio.h"

namespace {

using pages::BindKind;

int SystemHelp(HWND window, const char* file, UINT command, uintptr_t data) {
  return ::WinHelpA(window, file, command, data) ? 1 : 0;
}
HelpFn g_help = SystemHelp;

// Returns as soon as the process is created. Closing the two handles does not end the program, it
// only gives up this side's hold on it.
bool SystemStart(const std::string& program, const std::string& commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION pi{};
  std::string line = commandLine;  // CreateProcess may write into it
  if (!::CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}
StartFn g_start = SystemStart;

// Covers the dialog numbers that GetStartDialogId can give, so a new start dialog outside 104 to
// 111 must be added here as well.
bool IsStartDialog(uint32_t id) { return id >= 104 && id <= 111; }

// Returns at most 511 bytes, and an empty text for a null window, so callers need not check
// whether the control exists.
std::string WindowText(HWND h) {
  char b[512] = {};
  if (h) ::GetWindowTextA(h, b, sizeof b);
  return b;
}

// A missing key or value gives an empty text, which DaoSetupCommand treats as having no folder.
// The value is an array that has to be freed here, and each key is closed only if it was opened.
std::string ConfigString(const char* name) {
  std::string r;
  if (regkey_s* product = RegKeyTryOpenProduct()) {
    if (regkey_s* config = RegKeyOpenSub(product, "Config", 0)) {
      if (char* v = RegKeyGetStr(config, name)) {
        r = v;
        delete[] v;
      }
      RegKeyClose(config);
    }
    RegKeyClose(product);
  }
  return r;
}

// Has the shape of a callback: ShowRadio gets it together with the dialog's window handle as ctx,
// and so can ask which buttons the template really has.
bool HasIdOf(void* ctx, uint32_t id) { return ::GetDlgItem(static_cast<HWND>(ctx), static_cast<int>(id)) != nullptr; }

// The kinds are cleared first, so a slot that GetShell leaves alone reads as 0, which the viewer
// list skips.
void ShellKinds(const qbnprm_s* prm, int32_t kinds[4]) {
  kinds[0] = kinds[1] = kinds[2] = kinds[3] = 0;
  GetShell(prm->MF, static_cast<int32_t>(prm->PG & 0xFF), &kinds[0], &kinds[1], &kinds[2], &kinds[3]);
}

}  // namespace

// Null puts the system function back, so the pointer can be called without a check.
void SetHelpFn(HelpFn fn) { g_help = fn ? fn : SystemHelp; }
HelpFn CurrentHelpFn() { return g_help; }
void SetStartFn(StartFn fn) { g_start = fn ? fn : SystemStart; }

CPrmDlg::CPrmDlg(UINT dialogId, CWnd* parent)
    : CTabPageDlg(dialogId, parent), m_pPrm(PrmMain(0)), m_pOpt(PrmOpt(0)) {
  m_hIcon = ::LoadIconA(GetResInstance(), MAKEINTRESOURCEA(15000));
}

std::string CPrmDlg::Text(int id) const { return WindowText(GetDlgItem(id)); }

void CPrmDlg::SetText(int id, const std::string& text) {
  if (HWND h = GetDlgItem(id)) ::SetWindowTextA(h, text.c_str());
}

// The receiving pages answer with LoadCtl, which ignores an id that the page does not have.
void CPrmDlg::ReloadEverywhere(int id) { Broadcast(kMsgReloadCtl, static_cast<WPARAM>(id), 0, nullptr); }

// The address of a local variable travels in the message, so it must be handled before the call
// returns. The result 0 means that no page supplied a code; callers then keep or use PG.
uint32_t CPrmDlg::QueryJobCode() {
  uint32_t code = 0;
  Broadcast(kMsgQueryJobCode, 0, reinterpret_cast<LPARAM>(&code), nullptr);
  return code;
}

void CPrmDlg::UpdatePg() {
  if (uint32_t code = QueryJobCode()) m_pPrm->PG = code;
}

// An edit field is stored when it loses the focus. Taking the focus away and giving it back
// therefore brings a half-finished entry into the block before a check or a job reads it.
void CPrmDlg::RefreshFocus() {
  HWND focus = ::GetFocus();
  if (!focus) return;
  ::SetFocus(nullptr);
  ::SetFocus(focus);
}

int CPrmDlg::RunJobCode(uint32_t code) {
  RefreshFocus();
  ScreenLauncher launcher = FindLauncher(code);
  if (!launcher) {
    ShowMessage(239);
    return IDCANCEL;
  }
  // The launcher gets this page as its parent, so a page launcher runs modally and its result fits
  // an int; without a parent it would return an address.
  return static_cast<int>(launcher(this));
}

int CPrmDlg::CheckPages() { return Broadcast(kMsgCheckPage, 0, 0, nullptr) != 0 ? 1 : 0; }

// A hidden page has no code, so the shown one decides. On a page with a format tab, the code also
// depends on the sub-page shown there.
uint32_t CPrmDlg::GetJobCode() {
  if (!IsWindowVisible()) return 0;
  uint32_t tab = pages::FormatTabOf(dialogId_);
  if (!tab) return pages::PageJobCode(dialogId_, false, 0);
  HWND t = GetDlgItem(static_cast<int>(tab));
  uint32_t sel = t ? static_cast<uint32_t>(::SendMessageA(t, kMsgShownPageId, 0, 0)) : 0;
  return pages::PageJobCode(dialogId_, t != nullptr, sel);
}

// Does nothing when the template lacks the control. The object is deleted here only if it got no
// window.
void CPrmDlg::AttachTab(int id) {
  if (!Has(id)) return;
  auto* tab = new CPtosTab(this, id);
  if (!tab->m_hWnd) {
    delete tab;
    return;
  }
  tab->LoadPages(id);
}

CDlgBase* CPrmDlg::CreateSubPage(UINT dialogId, HWND requester) {
  CWnd* parent = CWnd::FromHandlePermanent(requester);
  return new CPrmDlg(dialogId, parent ? parent : this);
}

// The order matters: tabs, drive pickers and list entries must exist before the LoadCtl calls at
// the end, which select values in them. Several values of the block are also corrected on the way,
// such as SHELL.
BOOL CPrmDlg::OnInitDialog() {
  CTabPageDlg::OnInitDialog();
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  HICON small = static_cast<HICON>(::LoadImageA(GetResInstance(), MAKEINTRESOURCEA(15021), IMAGE_ICON, 16, 16, 0));
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  const bool child = IsChildWindow();
  if (child)
    for (int id : {7008, 7003, 7005})
      if (HWND h = GetDlgItem(id)) ::ShowWindow(h, SW_HIDE);
  for (int id = 4000; id <= 4024; ++id) AttachTab(id);
  AttachTab(4027);
  AttachTab(4028);
  for (int id : {5500, 5503, 5508, 6000, 6001, 11301, 11321, 6301, 6205, 5001, 5006, 9007, 9015, 5301, 5101,
                 5400, 5401, 5402, 11700, 10104, 10105, 9008, 9014, 10100, 10101, 11400, 11401, 9016, 9017,
                 5003, 5004, 5506, 5507, 5509, 5510, 6700, 11500, 12200, 12201, 6817, 6818, 6819, 6820}) {
    HWND h = GetDlgItem(id);
    if (!h) continue;
    // The same id may be an edit field on one template and a combo box on another, so the limit is
    // sent in both forms.
    int n = pages::TextLimit(static_cast<uint32_t>(id), dialogId_);
    ::SendMessageA(h, EM_LIMITTEXT, static_cast<WPARAM>(n), 0);
    ::SendMessageA(h, CB_LIMITTEXT, static_cast<WPARAM>(n), 0);
  }
  // For a combo box the window height includes the dropped list, so 200 gives the list room to
  // open; the width stays as it was.
  for (int id : {5002, 6204, 6205, 6300, 6301, 10112}) {
    HWND h = GetDlgItem(id);
    if (!h) continue;
    RECT r{};
    ::GetWindowRect(h, &r);
    ::SetWindowPos(h, nullptr, 0, 0, r.right - r.left, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The second number is the byte offset of the drive's 16-bit position in the parameter block. A
  // change to the start of qbnprm_s must be followed here.
  const std::pair<int, size_t> pickers[] = {{5000, 0}, {5100, 4}, {5102, 6}, {5300, 8}, {5005, 2}};
  for (const auto& [id, posOffset] : pickers) {
    if (!Has(id)) continue;
    auto* picker = new CDrivePicker(this, id);
    int16_t pos;
    std::memcpy(&pos, reinterpret_cast<const uint8_t*>(m_pPrm) + posOffset, 2);
    bool disksOnly = dialogId_ == 2107 || dialogId_ == 2108 || dialogId_ == 2109;
    picker->SetDrives(disksOnly ? 1 : 0, CDrivePicker::DeviceList(), pos);
  }
  if (HWND kc = GetDlgItem(5002)) {
    // The choice is exchanged with ShowKanjiIndex and StoreKanjiIndex as a list position, so the
    // order of these entries carries meaning.
    for (const char* t : {"漢字変換しない", "ＮＥＣ 内部", "ＮＥＣ JIPS(E)", "ＩＢＭ 標準", "富士通 JEF(9P)",
                          "富士通 JEF(12P)", "日立 KEIS", "三菱 MELCOM", "SHARP HAYAC", "ＪＩＳ 標準"})
      ::SendMessageA(kc, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  if (Has(8000)) new CAnimBitmap(this, 8000);
  if (Has(5307) && m_pPrm->osKind > 1 && isPC98()) ::ShowWindow(GetDlgItem(5307), SW_HIDE);
  if (IsStartDialog(dialogId_)) {
    // A start dialog without the viewer list cannot show a viewer chosen earlier, so the choice is
    // cleared and cannot act unseen.
    if (!Has(10112)) m_pPrm->SHELL = 0;
    if (child)
      for (int id : {7002, 7003, 7005})
        if (HWND h = GetDlgItem(id)) ::ShowWindow(h, SW_HIDE);
  }
  if (HWND list = GetDlgItem(10112)) {
    ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("起動しない"));
    int32_t kinds[4];
    ShellKinds(m_pPrm, kinds);
    // Empty kinds get no entry, so a list position is not a slot number. ShowViewer and
    // StoreViewer are given the kinds as well, to translate between the two.
    for (int32_t k : kinds)
      if (k) ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetShellTitle(k)));
    ::SendMessageA(list, CB_SETCURSEL, 0, 0);
    const uint32_t pg = m_pPrm->PG;
    // The viewer list stays only for codes with the direction bit and a low byte other than 0x0F:
    // 0x83100005 keeps it, 0x83000005 hides it and clears SHELL.
    if (!(pg & 0x00100000u) || (pg & 0xFFu) == 0x0F) {
      ::ShowWindow(list, SW_HIDE);
      if (HWND label = GetDlgItem(10113)) ::ShowWindow(label, SW_HIDE);
      m_pPrm->SHELL = 0;
    }
  }
  if (Has(10106)) {
    const uint32_t pg = m_pPrm->PG, fd = pg & 0xFF100000u;
    // The mask keeps the direction bit, so 0x81000003 counts here and 0x81100003 does not; the
    // latter keeps control 10109 only through the list below.
    const bool toOffice = fd == 0x81000000u || fd == 0x82000000u;
    if (!toOffice && pg != 0x8710000Fu) ::ShowWindow(GetDlgItem(10110), SW_HIDE);
    const uint32_t appendable[] = {0x81100003u, 0x81100005u, 0x81100006u, 0x81100007u, 0x81100008u,
                                   0x82100003u, 0x82100005u, 0x82100006u, 0x82100007u, 0x83100005u,
                                   0x87100003u, 0x87100005u, 0x87100006u, 0x87100007u, 0x8710000Fu};
    bool keep = toOffice;
    for (uint32_t c : appendable) keep = keep || c == pg;
    if (!keep) ::ShowWindow(GetDlgItem(10109), SW_HIDE);
  }
  for (int i = 0; i < focusCount_; ++i) {
    HWND h = GetDlgItem(focusList_[i]);
    if (h && ::IsWindowEnabled(h)) LoadCtl(focusList_[i]);
  }
  // Loaded by name because the loop above skips controls that are disabled or not on the focus
  // list.
  LoadCtl(5103);
  LoadCtl(5001);
  return TRUE;
}

// Leaves at once when the page lacks the control or the id has no binding, which is what allows a
// reload to be broadcast to pages of different kinds.
void CPrmDlg::LoadCtl(int id) {
  HWND h = GetDlgItem(id);
  const pages::Binding* b = pages::FindBinding(static_cast<uint32_t>(id));
  if (!h || !b) return;
  switch (b->kind) {
    case BindKind::Drive:
      ::SendMessageA(h, kMsgDriveSelectValue, static_cast<WPARAM>(pages::ShowDrive(*m_pPrm, *b)), 0);
      break;
    case BindKind::KanjiList:
      ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(pages::ShowKanjiIndex(*m_pPrm)), 0);
      break;
    case BindKind::SheetList: case BindKind::TableList: {
      // The list gets just the stored name as its single entry, so the data file need not be
      // opened here. The full list is read when the user drops it down.
      std::string entry = pages::ShowListEntry(*m_pPrm, *b);
      ::SendMessageA(h, CB_RESETCONTENT, 0, 0);
      ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
      ::SendMessageA(h, CB_SETCURSEL, 0, 0);
      break;
    }
    case BindKind::ViewerList: {
      int32_t kinds[4];
      ShellKinds(m_pPrm, kinds);
      ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(pages::ShowViewer(*m_pPrm, kinds)), 0);
      break;
    }
    case BindKind::Radio: {
      const pages::RadioGroup* g = pages::RadioGroupOf(static_cast<uint32_t>(id));
      // Any id of the group may be passed in. ShowRadio names the one button that is on, and all
      // the others on the page are cleared with it.
      uint16_t on = pages::ShowRadio(*m_pPrm, static_cast<uint32_t>(id), HasIdOf, m_hWnd);
      for (uint16_t member : g->ids)
        if (HWND m = GetDlgItem(member)) ::SendMessageA(m, BM_SETCHECK, member == on ? BST_CHECKED : BST_UNCHECKED, 0);
      if (HWND mdb = GetDlgItem(6306)) {
        auto* app = dynamic_cast<CConvApp*>(ClasslibGetApp());
        ::ShowWindow(mdb, app && app->DaoAvailable ? SW_SHOW : SW_HIDE);
      }
      break;
    }
    case BindKind::Check: {
      uint8_t v = reinterpret_cast<const uint8_t*>(m_pPrm)[b->offset];
      ::SendMessageA(h, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
      // The log file field can be used only while its check box is on; RunCheck and Browse apply
      // the same condition.
      if (id == 11322)
        if (HWND log = GetDlgItem(11321)) ::EnableWindow(log, v ? TRUE : FALSE);
      break;
    }
    default:
      ::SetWindowTextA(h, pages::ShowText(*m_pPrm, *b).c_str());
      break;
  }
}

// Writes one control into the blocks and then lets the pages show the result. The value e collects
// what the binding functions report: whether something was stored, which other controls depend on
// it, and whether the PC file name has to be completed.
void CPrmDlg::StoreCtl(int id, int code) {
  HWND h = GetDlgItem(id);
  const pages::Binding* b = pages::FindBinding(static_cast<uint32_t>(id));
  if (!h || !b) return;
  pages::StoreEffect e;
  switch (b->kind) {
    case BindKind::Label:
      return;
    case BindKind::Drive:
      pages::StoreDrive(*m_pPrm, *b, static_cast<int32_t>(::SendMessageA(h, kMsgDriveGetValue, 0, 0)),
                        static_cast<int32_t>(::SendMessageA(h, kMsgDriveGetIndex, 0, 0)));
      e.stored = true;
      break;
    case BindKind::KanjiList: {
      LRESULT sel = ::SendMessageA(h, CB_GETCURSEL, 0, 0);
      // Without a selection the block keeps its old value.
      if (sel < 0) return;
      pages::StoreKanjiIndex(*m_pPrm, static_cast<int32_t>(sel));
      e.stored = true;
      break;
    }
    case BindKind::SheetList: case BindKind::TableList: {
      LRESULT sel = ::SendMessageA(h, CB_GETCURSEL, 0, 0), count = ::SendMessageA(h, CB_GETCOUNT, 0, 0);
      if (sel < 0) return;
      char text[256] = {};
      // CB_GETLBTEXT takes no buffer size, so the length is asked first. An entry of 256 bytes or
      // more is passed on as an empty text.
      if (::SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) < static_cast<LRESULT>(sizeof text))
        ::SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
      e = pages::StoreList(*m_pPrm, *b, static_cast<int32_t>(sel), static_cast<int32_t>(count), text);
      break;
    }
    case BindKind::ViewerList: {
      int32_t kinds[4];
      ShellKinds(m_pPrm, kinds);
      pages::StoreViewer(*m_pPrm, static_cast<int32_t>(::SendMessageA(h, CB_GETCURSEL, 0, 0)), kinds);
      e.stored = true;
      break;
    }
    case BindKind::Radio:
      e = pages::StoreRadio(*m_pPrm, static_cast<uint32_t>(id), ::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    case BindKind::Check:
      e = pages::StoreCheck(*m_pPrm, *b, ::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    default: {
      // An edit stores when it loses the focus; a click (code 0) means nothing to it.
      if (code != 0x200 && code != 4 && code != 8) return;
      pages::Blocks blocks{*m_pPrm, *PrmFilSel(), *PrmLfSel(), *PrmLwSel()};
      e = pages::StoreText(blocks, *b, Text(id));
      break;
    }
  }
  if (!e.stored && e.reload.empty()) return;
  ReloadEverywhere(id);
  for (uint16_t other : e.reload)
    if (other != id) ReloadEverywhere(other);
  // Comes after the reloads, because the completion starts from the text that field 6000 shows by
  // then.
  if (e.completePcName) CompletePcFileName(0);
}

// A forced run follows a change of tab, an unforced one follows a store or leaving the field. An
// empty result means that the name stays; otherwise the new text is shown here first and then
// reloaded on the pages.
void CPrmDlg::CompletePcFileName(int force) {
  if (!Has(6000)) return;
  uint32_t job = QueryJobCode();
  if (!job) job = m_pPrm->PG;
  if (auto r = pages::CompletePcFileName(*m_pPrm, *m_pOpt, job, force != 0, Text(6000))) {
    SetText(6000, *r);
    ReloadEverywhere(6000);
  }
}

void CPrmDlg::OnTabChanged() { CompletePcFileName(1); }

void CPrmDlg::OnCtlNotify(int id, int code) {
  HWND h = GetDlgItem(id);
  if (!h) return;
  const pages::Binding* b = pages::FindBinding(static_cast<uint32_t>(id));
  // The selection is posted, not sent, so it takes effect after the control has finished handling
  // the focus change.
  if (code == EN_SETFOCUS && b) {
    ::PostMessageA(h, EM_SETSEL, 0, -1);
    return;
  }
  if (code != EN_KILLFOCUS || !b) return;
  if (auto r = pages::LeaveFieldText(static_cast<uint32_t>(id), Text(id), *m_pPrm)) SetText(id, *r);
  if (id == 6000 && IsWindowVisible()) CompletePcFileName(0);
}

// Stops at the first problem, shows its message, moves the focus to the control at fault and
// returns 1. A CheckParam message about a control that this page lacks is passed over here, since
// this page has nowhere to put the focus.
int CPrmDlg::RunCheck() {
  uint32_t ctl = 0;
  uint32_t msg = CheckParam(m_pPrm, m_pOpt, PrmFilSel(), PrmLfSel(), PrmLwSel(), &ctl);
  if (msg && Has(static_cast<int>(ctl))) {
    ShowMessage(static_cast<int32_t>(msg));
    ::SetFocus(GetDlgItem(static_cast<int>(ctl)));
    return 1;
  }
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(m_pPrm);
  // A first byte up to 0x20 means an empty or blank name. The bytes are read unsigned, so a
  // Shift-JIS lead byte does not count as a small value.
  if (Has(11301) && raw[pages::kMacroFileOffset] <= 0x20) {
    ShowMessage(243);
    ::SetFocus(GetDlgItem(11301));
    return 1;
  }
  if (Has(11321) && raw[pages::kMacroLogOffset] && raw[pages::kMacroLogFileOffset] <= 0x20) {
    ShowMessage(243);
    ::SetFocus(GetDlgItem(11321));
    return 1;
  }
  return 0;
}

LRESULT CPrmDlg::OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgCheckPage:
      // Hidden pages report no error, so the user is not stopped by a field that cannot be seen.
      return IsWindowVisible() ? RunCheck() : 0;
    case kMsgReloadCtl:
      LoadCtl(static_cast<int>(wParam));
      return 0;
    case kMsgQueryJobCode: {
      uint32_t code = GetJobCode();
      // Without a code the caller's variable stays untouched, so a page that has none cannot
      // overwrite another page's answer.
      if (!code) return 0;
      *reinterpret_cast<uint32_t*>(lParam) = code;
      return 1;
    }
    case kMsgDriveReload:
      for (int id : {5000, 5005, 5100, 5102, 5300})
        if (HWND h = GetDlgItem(id)) ::SendMessageA(h, kMsgDriveReload, 0, 0);
      return CTabPageDlg::OnFrameMessage(message, wParam, lParam);
    default:
      return CTabPageDlg::OnFrameMessage(message, wParam, lParam);
  }
}

BOOL CPrmDlg::PreTranslateMessage(MSG* msg) {
  // Alt+Down works like pressing the button that belongs to the focused field: on 5101 it runs
  // 5104, the LANFILE pick. Returning TRUE uses up the key, so the control does not also react to
  // it.
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_DOWN) {
    HWND focus = ::GetFocus();
    if (focus && ::GetParent(focus) == m_hWnd) {
      uint32_t job = QueryJobCode();
      if (!job) job = m_pPrm->PG;
      if (uint32_t companion = pages::CompanionOf(static_cast<uint32_t>(::GetDlgCtrlID(focus)), job)) {
        OnCtlCommand(static_cast<int>(companion), 0);
        return TRUE;
      }
    }
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    // The focus is then in a window inside a control rather than in a listed field. The message
    // asks it to take its choice before the base class handles Enter.
    if (focus && ::IsChild(m_hWnd, focus) && !IsInFocusList(::GetDlgCtrlID(focus)))
      ::SendMessageA(focus, kMsgDriveTakeChoice, 0, 0);
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    OnCtlCommand(7005, 0);
    return TRUE;
  }
  return CTabPageDlg::PreTranslateMessage(msg);
}

LRESULT CPrmDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam) {
        for (int i = 0; i < focusCount_; ++i) {
          HWND h = GetDlgItem(focusList_[i]);
          if (h && ::IsWindowEnabled(h)) ::SendMessageA(h, kMsgPageShown, 0, 0);
        }
      } else if (dialogId_ != 1021 && IsWindowVisible()) {
        UpdatePg();
      }
      break;
    case WM_ERASEBKGND: {
      RECT r = ClientRect();
      ::FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(::GetStockObject(LTGRAY_BRUSH));
    case WM_COMMAND:
      if (LOWORD(wParam) == 0xE146) return 1;
      break;
    default:
      break;
  }
  return CTabPageDlg::WindowProc(message, wParam, lParam);
}

void CPrmDlg::OnOK() {
  // A child page never closes anything by itself, and a top dialog closes only if OnQueryLeavePage
  // returns 0.
  if (!IsChildWindow() && OnQueryLeavePage() == 0) EndTopDialog(IDOK);
}

// Puts the chosen path into the window of the field, not into the block; it is stored once the
// field loses the focus again.
BOOL CPrmDlg::Browse(int button) {
  auto b = pages::BrowseButtonOf(static_cast<uint32_t>(button), m_pPrm->PG);
  if (!b || !Has(b->field)) return FALSE;
  if (button == 11323 && !reinterpret_cast<const uint8_t*>(m_pPrm)[pages::kMacroLogOffset]) return FALSE;
  pages::BrowseDialog d = pages::MakeBrowseDialog(*b, pages::CutMb(Text(b->field), 255));
  DWORD flags = OFN_HIDEREADONLY | (b->open ? OFN_FILEMUSTEXIST : 0);
  CFileDialog dlg(b->open ? TRUE : FALSE, d.pattern.c_str(), d.initial.c_str(), flags, d.filter.c_str(), this);
  dlg.m_ofn.lpstrTitle = b->title;
  if (dlg.DoModal() != IDOK) return FALSE;
  HWND field = GetDlgItem(b->field);
  ::SetWindowTextA(field, pages::CutMb(dlg.GetPathName(), 255).c_str());
  ::SendMessageA(field, EM_SETSEL, 0, -1);
  ::SetFocus(field);
  return TRUE;
}

// Borrows the shared file selection for a list screen and writes the picked name into the field
// that belongs to the button. Buttons 5007 and 5200 use the defaults, IF and field 5001.
void CPrmDlg::PickOfficeFile(int button) {
  filprm_s* fil = PrmFilSel();
  // The copy brings back the earlier selection when the user cancels. For 5008 and 5403 it is also
  // restored after a successful pick, because only the name is needed from them.
  auto saved = std::make_unique<filprm_s>(*fil);
  const uint16_t savedId = m_pPrm->ID;
  UpdatePg();
  // The list screen's flags: the volume's files (1) or library members (0), and one name
  // only or several.
  m_pPrm->carried2412 = (button == 5404 || button == 5405) ? 0 : 1;
  const bool single = button == 5008 || button == 5403 || dialogId_ == 2602 || dialogId_ == 2604;
  m_pPrm->rsv2143 = single ? 1 : 0;
  if (button == 5008 || button == 5403) std::memset(fil, 0, sizeof *fil);
  // The list screen is pointed at the drive in CD through ID; the saved ID is put back at the end
  // on every path.
  if (button == 5008) m_pPrm->ID = m_pPrm->CD;
  int r = RunJobCode(0x13000000);
  if (r == 1) {
    int selected = 0, first = -1;
    for (int i = 0; i < fil->count && i < kFilNames; ++i)
      if (fil->sel[i] == '1') {
        if (first < 0) first = i;
        ++selected;
      }
    // One selected entry gives its own name without trailing blanks; any other number gives the
    // label for several files.
    std::string name = selected == 1 && first >= 0 ? pages::TrimRightBlanks(pages::FieldString(fil->name[first], 17))
                                                   : std::string("複数ﾌｧｲﾙ");
    if (button == 5008 || button == 5403) m_pPrm->multiFile = selected == 1 ? 0 : 1;
    int field = 5001;
    char* dest = m_pPrm->IF;
    size_t width = sizeof m_pPrm->IF;
    switch (button) {
      case 5008: field = 5006; dest = m_pPrm->CF; width = sizeof m_pPrm->CF; break;
      case 5403: field = 5400; dest = m_pPrm->SF; width = sizeof m_pPrm->SF; break;
      case 5404: field = 5401; dest = m_pPrm->SM; width = sizeof m_pPrm->SM; break;
      case 5405: field = 5402; dest = m_pPrm->BF; width = sizeof m_pPrm->BF; break;
      default: break;
    }
    pages::PutFieldText(dest, width, name);
    // The block gets as much of the name as its field holds, while these fields show at most 8
    // bytes: "ABCDEFGHIJ" appears as "ABCDEFGH".
    std::string shown = (button == 5200 || button >= 5403) ? pages::CutMb(name, 8) : name;
    SetText(field, shown);
    if (HWND f = GetDlgItem(field)) {
      ::SendMessageA(f, EM_SETSEL, 0, -1);
      ::SetFocus(f);
    }
  } else {
    *fil = *saved;
  }
  if (button == 5008 || button == 5403) *fil = *saved;
  m_pPrm->ID = savedId;
}

void CPrmDlg::PickLanfile() {
  UpdatePg();
  m_pPrm->rsv2143 = dialogId_ == 2603 ? 1 : 0;
  if (RunJobCode(0x12000000) == 1) {
    lfselprm* lf = PrmLfSel();
    // Cleared before counting, so the kind of an earlier pick does not remain when several entries
    // are selected.
    m_pPrm->entryKind = 0;
    int selected = 0, first = -1;
    for (int i = 0; i < lf->count && i < kLfEntries; ++i)
      if (lf->ent[i].selected) {
        if (first < 0) first = i;
        ++selected;
      }
    std::string label;
    if (selected == 1) {
      // The label shown to the user comes from name2, while DN gets the text of name. With up to 8
      // bytes and two brackets the label just fits the cut at 10.
      std::string name = pages::TrimRightBlanks(pages::FieldString(lf->ent[first].name2, 8));
      label = "(" + name + ")";
      m_pPrm->entryKind = lf->ent[first].kind;
      pages::PutFieldText(m_pPrm->DN, sizeof m_pPrm->DN, pages::TrimRightBlanks(pages::FieldString(lf->ent[first].name, 8)));
      m_pPrm->multiFile = 0;
    } else {
      label = "(複数ﾌｧｲﾙ)";
      pages::PutFieldText(m_pPrm->DN, sizeof m_pPrm->DN, "複数ﾌｧｲﾙ");
      m_pPrm->multiFile = 1;
    }
    pages::PutFieldText(m_pPrm->carried1686, sizeof m_pPrm->carried1686, pages::CutMb(label, 10));
    LoadCtl(5103);
    LoadCtl(11700);
    ReloadEverywhere(5103);
    LoadCtl(5101);
    if (HWND f = GetDlgItem(5101)) {
      ::SendMessageA(f, EM_SETSEL, 0, -1);
      ::SetFocus(f);
    }
    // Posted, so the button runs after this pick has finished and the block is complete.
    if (Has(11704)) PostMessage(WM_COMMAND, 11704, 0);
  }
}

// Follows the same pattern as PickLanfile with its own selection block. On cancel it returns
// before BN or multiFile is touched.
void CPrmDlg::PickDocument() {
  UpdatePg();
  if (RunJobCode(0x11000000) != 1) return;
  lwselprm* lw = PrmLwSel();
  int selected = 0, first = -1;
  for (int i = 0; i < lw->count && i < kLwEntries; ++i)
    if (lw->ent[i].selected) {
      if (first < 0) first = i;
      ++selected;
    }
  if (selected == 1) {
    pages::PutFieldText(m_pPrm->BN, sizeof m_pPrm->BN, pages::FieldString(lw->ent[first].name, 10));
    m_pPrm->multiFile = 0;
  } else {
    pages::PutFieldText(m_pPrm->BN, sizeof m_pPrm->BN, "複数ﾌｧｲﾙ");
    m_pPrm->multiFile = 1;
  }
  LoadCtl(5301);
  if (HWND f = GetDlgItem(5301)) {
    ::SendMessageA(f, EM_SETSEL, 0, -1);
    ::SetFocus(f);
  }
}

void CPrmDlg::FillSheetList(int id) {
  HWND h = GetDlgItem(id);
  ::SendMessageA(h, CB_RESETCONTENT, 0, 0);
  if (IsFileExist(m_pPrm->MF)) {
    char name[256] = {};
    // The first call names the workbook and the later ones pass null to go on with it; 100 means
    // that another name was delivered.
    if (GetSheetName(m_pPrm->MF, name) == 100) {
      ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id == 6204 ? "全シート" : ""));
      do {
        name[sizeof name - 1] = 0;
        ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        std::memset(name, 0, sizeof name);
      } while (GetSheetName(nullptr, name) == 100);
    }
  }
  std::string stored = pages::FieldString(m_pPrm->SN, sizeof m_pPrm->SN);
  LRESULT n = ::SendMessageA(h, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char t[256] = {};
    if (::SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof t)) continue;
    ::SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
    // Selects the first entry that begins with the stored name, whatever the case of its ASCII
    // letters. An empty stored name matches the first entry.
    if (::_strnicmp(t, stored.c_str(), stored.size()) == 0) {
      ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      break;
    }
  }
}

void CPrmDlg::FillTableList(int id) {
  HWND h = GetDlgItem(id);
  ::SendMessageA(h, CB_RESETCONTENT, 0, 0);
  if (IsFileExist(m_pPrm->MF)) {
    ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id == 6300 ? "全テーブル" : ""));
    auto db = std::make_unique<CAccessDB>();
    if (db->Open(m_pPrm->MF, 0) == 1) {
      char name[256] = {};
      // Mode 1 fetches the first table and mode 2 each following one. The entry for all tables is
      // added before this, so it is there even if the database does not open.
      for (int mode = 1; db->GetTable(name, 255, mode) == 1; mode = 2) {
        name[255] = 0;
        ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      }
    }
  }
  std::string stored = pages::FieldString(m_pPrm->TBL, sizeof m_pPrm->TBL);
  LRESULT n = ::SendMessageA(h, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char t[256] = {};
    if (::SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof t)) continue;
    ::SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
    if (std::strncmp(t, stored.c_str(), stored.size()) == 0) {
      ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      break;
    }
  }
}

void CPrmDlg::StartOutside(const std::string& program, const std::string& commandLine) {
  g_start(program, commandLine);  // the page neither waits nor reads a result
}

// Central place for the page's buttons, whether pressed, posted or called from other methods.
// Those that start a job generally bring PG and the pending edits up to date first, so that the
// check and the job see the same values.
void CPrmDlg::OnCtlCommand(int id, int code) {
  switch (id) {
    case 7001: {
      UpdatePg();
      RefreshFocus();
      if (CheckPages()) return;
      uint32_t start = pages::GetStartDialogId(m_pPrm->PG);
      // Without a start dialog the run command is posted at once; otherwise the dialog's own
      // button 7002 passes it on.
      if (!start) {
        PostMessage(WM_COMMAND, 7000, 0);
        return;
      }
      pages::PresetStartValues(*m_pPrm, m_pPrm->PG);
      CPrmDlg dlg(start, this);
      dlg.DoModal();
      return;
    }
    case 7002: {
      RefreshFocus();
      if (CheckPages()) return;
      UpdatePg();
      HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
      if (!owner) owner = GetParent();
      // The run belongs to the owner, not to this start dialog. As the command is posted, the
      // owner handles it only after this handler has ended the dialog.
      if (owner) ::PostMessageA(owner, WM_COMMAND, 7000, 0);
      EndTopDialog(2);
      return;
    }
    case 7003:
      EndTopDialog(2);
      return;
    case 7004:
      UpdatePg();
      RefreshFocus();
      if (CheckPages()) return;
      PrmSetMultiFlag();
      if (!PrmSave(nullptr)) ShowMessage(26);
      RunJobCode(0x17000000);
      return;
    case 7005:
      UpdatePg();
      RunJobCode(0x18000000);
      return;
    case 7000:
      UpdatePg();
      PrmSetMultiFlag();
      if (!PrmSave(nullptr)) ShowMessage(26);  // the run uses the blocks in memory
      // Jobs of the 0x06 family without the direction bit are started by their own code, the
      // others through 0x19000000: 0x06000024 runs itself, 0x83100005 does not.
      RunJobCode((m_pPrm->PG & 0xFF100000u) == 0x06000000u ? m_pPrm->PG : 0x19000000u);
      return;
    case 7008:
      if (dialogId_ == 102) return;
      RefreshFocus();
      if (CheckPages()) return;
      // Sent, not posted, so the run is over before OnOK closes the dialog.
      if (dialogId_ == 121) SendMessage(WM_COMMAND, 7000, 0);
      OnOK();
      return;
    case 6821: {
      uint32_t job = QueryJobCode();
      if (!job) job = m_pPrm->PG;
      // Passes the request to the real browse button. Job 0x83100005 has low byte 5 and the
      // direction bit, which leads to 6617, the save button for CSV.
      OnCtlCommand(static_cast<int>(pages::PcBrowseButton(job)), 0);
      return;
    }
    case 5007: case 5200: case 5008: case 5403: case 5404: case 5405:
      PickOfficeFile(id);
      return;
    case 5104:
      PickLanfile();
      return;
    case 5105:
      UpdatePg();
      RunJobCode(0x14000000);
      ReloadEverywhere(5101);
      ReloadEverywhere(5100);
      if (HWND f = GetDlgItem(5101)) ::SetFocus(f);
      return;
    case 5306:
      PickDocument();
      return;
    case 5307:
      RunJobCode(0x16000000);
      if (HWND f = GetDlgItem(5301)) ::SetFocus(f);
      ReloadEverywhere(5300);
      return;
    case 6003: {
      RefreshFocus();
      std::string ext;
      char* e = nullptr;
      if (SplitPath(m_pPrm->FF, nullptr, nullptr, nullptr, &e)) ext = pages::UpperSingle(e);
      delete[] e;
      // The extension of the field file picks the editor; the comparison with ".MLT" works because
      // the extension was turned to capitals.
      uint32_t editor = ext == ".MLT" ? 0x82 : 0x81;
      if (editor == 0x81 && (m_pPrm->PG & 0xFF) == 3 && IsFileExist(m_pPrm->MF)) {
        bool hasTable = false;
        {
          // The inner block destroys the database object before the question and job 0x93, which
          // come after it.
          auto db = std::make_unique<CAccessDB>();
          if (db->Open(m_pPrm->MF, 0) == 1) {
            char name[256] = {};
            pages::PutFieldText(name, 65, pages::FieldString(m_pPrm->TBL, sizeof m_pPrm->TBL));
            hasTable = db->GetTable(name, 255, 0) == 1;
          }
        }
        if (hasTable && ShowMessage(546) == 6) {
          if (char* zp = GetZelkPath()) {
            std::string tmp = std::string(zp) + "\\~TMP.FLD";
            delete[] zp;
            // The temporary name is used only if it fits FF together with its NUL; a cut path
            // would name a different file.
            if (tmp.size() < sizeof m_pPrm->FF) {
              pages::PutFieldText(m_pPrm->FF, sizeof m_pPrm->FF, tmp);
              ::DeleteFileA(tmp.c_str());
              uint32_t pg = m_pPrm->PG;
              // Job 0x93 runs with its own code in PG. The saved value is put back right after it,
              // because the editor and later steps need the real job.
              m_pPrm->PG = 0x93;
              RunJobCode(0x93);
              m_pPrm->PG = pg;
            }
          }
        }
      }
      RunJobCode(editor);
      ReloadEverywhere(6001);
      if (HWND f = GetDlgItem(6001)) {
        ::SendMessageA(f, EM_SETSEL, 0, -1);
        ::SetFocus(f);
      }
      return;
    }
    case 6204: case 6205:
      // The list is read anew each time it drops down, so it follows a change of the data file.
      if (code == CBN_DROPDOWN) FillSheetList(id);
      return;
    case 6300: case 6301:
      if (code == CBN_DROPDOWN) FillTableList(id);
      return;
    case 6307: {
      std::string folder = ConfigString("Install");
      auto cmd = pages::DaoSetupCommand(folder);
      if (!cmd) {
        ShowMessage(239);  // no installation folder: never a Setup.exe of the search path
        return;
      }
      std::string text = folder + "Setup.exe を起動します\nよろしいですか？";
      if (::MessageBoxA(m_hWnd, text.c_str(), "確認", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
      StartOutside(cmd->program, cmd->commandLine);
      EndTopDialog(0);
      return;
    }
    case 11319: {
      const char* editor = GetShellFlnm(6);
      auto c = pages::EditorCommand(editor ? editor : "", pages::FieldString(m_pPrm->macroName, 256));
      StartOutside(c.program, c.commandLine);
      return;
    }
    case 11324: {
      char* zp = GetZelkPath();
      std::string path = zp ? zp : "";
      delete[] zp;
      auto c = pages::MacroRunnerCommand(path, pages::FieldString(m_pPrm->macroName, 256));
      StartOutside(c.program, c.commandLine);
      return;
    }
    default:
      // The browse table decides whether an id is a browse button, so a new table row works
      // without a new case here; unknown ids are ignored.
      if (pages::BrowseButtonOf(static_cast<uint32_t>(id), m_pPrm->PG)) Browse(id);
      return;
  }
}
