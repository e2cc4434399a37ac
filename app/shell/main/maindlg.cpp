/*
 * Runs the main dialog: the family and direction buttons together decide which container page
 * host_ shows, while menu commands either jump to a job or open a screen. OnInitDialog builds the
 * buttons and pages, then presses the buttons that match the saved PG, so startup takes the same
 * path as a click. OnCtlCommand is the centre of that path and updates curFamily_ once a page
 * change was accepted. dirFollow_ is zero while code presses a direction button itself, which
 * keeps that press from pressing the family button again.
 */
#include "app/shell/main/maindlg.h"

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/drivepicker.h"
#include "app/shell/controls/imagebtn.h"
#include "app/shell/controls/pagehost.h"
#include "app/shell/framework/hintwnd.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/main/jobtables.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "platterlib/driver/rawfddio.h"

namespace {
// Paired by index with kFamilyBitmaps, so 10807 gets 15010 and 10806 gets 15009; an entry added to
// one array needs its partner in the other.
constexpr int kFamilyButtons[] = {10810, 10801, 10802, 10803, 10804, 10805, 10807, 10806};
constexpr int kFamilyBitmaps[] = {15023, 15004, 15005, 15006, 15007, 15008, 15010, 15009};
}  // namespace

CMainDlg::CMainDlg(CWnd* parent) : CPrmDlg(100, parent) {}

CMainDlg::~CMainDlg() { delete hint_; }

void CMainDlg::Press(int id) {
  if (HWND h = GetDlgItem(id)) ::SendMessageA(h, kMsgPressButton, 0, 0);
}

// One member stands for its whole group: asking 10801 yields the id of whichever family button is
// down. The result is 0 when the control is missing.
int CMainDlg::Pressed(int groupMember) {
  HWND h = GetDlgItem(groupMember);
  return h ? static_cast<int>(::SendMessageA(h, kMsgPressedInGroup, 0, 0)) : 0;
}

BOOL CMainDlg::OnInitDialog() {
  CPrmDlg::OnInitDialog();
  if (m_pOpt->IBMFLG != '1') {
    const uint16_t* devices = CDrivePicker::DeviceList();
    if (!devices || devices[0] == 0) {
      ShowMessage(269);
      // Lets OnClose end the dialog even when its question is answered no. The close is posted, so
      // it is handled after this function has returned.
      noDrives_ = 1;
      PostMessage(WM_CLOSE);
      return FALSE;
    }
  }
  // The machine-type setup: a screen that had to be shown ends the program.
  if (ScreenLauncher setup = FindLauncher(0x28000000)) {
    if (setup(this) == 0) {
      ::MessageBoxA(m_hWnd, "設定の変更により Velmora32 を終了します。\nもう一度 Velmora32 を起動させて下さい。",
                    "確認", MB_OK | MB_ICONINFORMATION);
      ::PostQuitMessage(0);
      return FALSE;
    }
  }
  CDrivePicker::ChangeDriveMode(1, static_cast<uint16_t>(m_pOpt->PTOS_HDD == '1' ? 1 : 0), m_pOpt->HDD_NO);
  hint_ = new CHintWnd(this);
  if (HMENU menu = ::GetMenu(m_hWnd)) {
    HMENU utility = ::GetSubMenu(menu, 1);
    // Without the low-level floppy driver the commands that need it are grayed, the first three by
    // position and the others by id.
    if (m_pPrm->rawFddIo == 0) {
      for (int i = 0; i < 3; ++i) ::EnableMenuItem(utility, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
      ::EnableMenuItem(menu, 16077, MF_BYCOMMAND | MF_GRAYED);
      ::EnableMenuItem(menu, 16078, MF_BYCOMMAND | MF_GRAYED);
    }
    if (m_pPrm->osKind > 1 && isPC98()) {
      for (UINT c : {16056u, 16057u, 16077u}) ::EnableMenuItem(menu, c, MF_BYCOMMAND | MF_GRAYED);
    }
  }
  host_ = new CPageHost(this, 10800);
  for (uint32_t id = 1001; id <= 1021; ++id) host_->AddPage(nullptr, id, 0);
  host_->AddPage(nullptr, 1023, 0);
  host_->AddPage(nullptr, 1024, 0);
  host_->AddPage(nullptr, 101, 1);
  for (size_t i = 0; i < sizeof kFamilyButtons / sizeof kFamilyButtons[0]; ++i)
    new CImageButton(this, kFamilyButtons[i], kFamilyBitmaps[i], 1, nullptr);
  ::EnableWindow(GetDlgItem(7001), FALSE);
  ::EnableWindow(GetDlgItem(7004), FALSE);
  new CImageButton(this, pages::kBtnToPc, 15014, 2, nullptr);
  new CImageButton(this, pages::kBtnToPtos, 15015, 2, nullptr);

  const uint32_t pg = m_pPrm->PG;
  // The direction is pressed before the family because the family branch of OnCtlCommand reads it
  // to pick the container page.
  dirFollow_ = 0;
  Press(static_cast<int>(pages::StartDirectionButton(pg)));
  dirFollow_ = 1;
  uint32_t family = pages::StartFamilyButton(pg, m_pOpt->IBMFLG == '1');
  if (family == pages::kBtnY2k) Press(pages::kBtnToPc);
  if (family) Press(static_cast<int>(family));
  return TRUE;
}

CDlgBase* CMainDlg::CreateSubPage(UINT dialogId, HWND requester) {
  if (dialogId == 101) {
    if (ScreenLauncher options = FindLauncher(0x1c020000))
      return reinterpret_cast<CDlgBase*>(options(this));
  }
  return CPrmDlg::CreateSubPage(dialogId, requester);
}

void CMainDlg::MoveToJob(uint32_t code) {
  // Leaving the options page can be refused, and then PG and the buttons stay as they were. Other
  // pages are left without being asked.
  if (curFamily_ == pages::kBtnOption) {
    if (host_->SelectPage(CPageHost::kNone, 1)) return;
  } else {
    host_->SelectPage(CPageHost::kNone, 0);
  }
  // PG must be set before the buttons are pressed, because the tabs read it to choose their page.
  // Bit 0x00100000 of the code gives the direction.
  m_pPrm->PG = code;
  dirFollow_ = 0;
  Press((code & 0x00100000u) ? pages::kBtnToPc : pages::kBtnToPtos);
  dirFollow_ = 1;
  if (uint32_t family = pages::MoveFamilyButton(code)) Press(static_cast<int>(family));
}

void CMainDlg::OnCtlCommand(int id, int code) {
  if (id == 7001 || id == 7004 || id == 7005 || id == 7000) {
    CPrmDlg::OnCtlCommand(id, code);
    return;
  }
  // host_ is still null when startup stopped early, so nothing but the exit command is served
  // here.
  if (!host_) {
    if (id == 16079 && ShowMessage(555) == 6) EndDialog(0);
    return;
  }
  const bool comm = m_pOpt->IBMFLG == '1';
  int refused = 0;
  const bool family = (id >= 10801 && id <= 10806) || id == 10810;
  if (family) {
    if (curFamily_ == pages::kBtnOption) {
      refused = host_->SelectPage(CPageHost::kNone, 1);
      if (!refused) Broadcast(kMsgDriveReload, 0, 0, nullptr);
    }
    if (!refused) {
      ::EnableWindow(GetDlgItem(7001), TRUE);
      ::EnableWindow(GetDlgItem(7004), TRUE);
      bool toPc = Pressed(pages::kBtnToPc) == pages::kBtnToPc;
      refused = host_->SelectPageById(pages::ContainerPage(static_cast<uint32_t>(id), toPc, comm), 1);
      if (!refused && id == pages::kBtnY2k) {
        dirFollow_ = 0;
        Press(pages::kBtnToPc);
        dirFollow_ = 1;
      }
    }
  } else if (id == pages::kBtnOption) {
    ::EnableWindow(GetDlgItem(7001), FALSE);
    ::EnableWindow(GetDlgItem(7004), FALSE);
    refused = host_->SelectPageById(101, 1);
  } else if (id == pages::kBtnToPc || id == pages::kBtnToPtos) {
    if (dirFollow_) {
      // Pressing the family again makes the branch above choose the container page for the new
      // direction. Options and utility keep their page.
      int pressed = Pressed(10801);
      if (pressed && pressed != pages::kBtnOption && pressed != pages::kBtnUtility) Press(pressed);
    }
  }
  if (refused) {
    // The page stayed, so its family button is pressed again to match it.
    if (curFamily_) Press(curFamily_);
    return;
  }
  curFamily_ = Pressed(10801);
  if (family || id == pages::kBtnOption)
    ::SetWindowTextA(GetDlgItem(7001), id == pages::kBtnUtility ? "処理開始(&S)" : "変換開始(&S)");
  if (uint32_t job = pages::MenuJobCode(static_cast<uint32_t>(id))) {
    MoveToJob(job);
    return;
  }
  const uint32_t current = QueryJobCode();
  switch (id) {
    case 16076:
      RefreshFocus();
      m_pPrm->PG = current;
      if (!CheckPages()) RunJobCode(0x17000000);
      break;
    case 16069: case 16070: case 16071: {
      // Command 16070 gives 0x81 + 1 = 0x82. Just the low byte is compared, so a current job of
      // 0x20082 counts as already open.
      uint32_t editor = 0x81u + static_cast<uint32_t>(id - 16069);
      if ((current & 0xFFu) != editor) RunJobCode(editor);
      break;
    }
    case 16077:
      if ((current & 0xFFu) != 0x2B) RunJobCode(0x16000000);
      break;
    case 16078:
      // The mask keeps the top byte and the direction bit: 0x14020000 reduces to 0x14000000 and is
      // skipped, while 0x14100000 opens the screen.
      if ((current & 0xFF100000u) != 0x14000000u) RunJobCode(0x14000000);
      break;
    case 16072:
      if ((current & 0xFF100000u) != 0x1C000000u) {
        RunJobCode(0x1c000000);
        Broadcast(kMsgDriveReload, 0, 0, nullptr);
        Invalidate();
        if (curFamily_) Press(curFamily_);
      }
      break;
    case 16073: RunJobCode(0x180000a0); break;
    case 16080: RunJobCode(0x18000000); break;
    case 16081: RunJobCode(0x180000a3); break;
    case 16079:
      if (ShowMessage(555) == 6) EndDialog(0);
      break;
    default:
      break;
  }
}

LRESULT CMainDlg::OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgTabShownPage) {
    // wParam is the dialog id of the page now shown. These four disable button 7001; on the
    // options page the button is left as it is.
    bool editor = wParam == 113 || wParam == 114 || wParam == 103 || wParam == 123;
    if (curFamily_ != pages::kBtnOption) ::EnableWindow(GetDlgItem(7001), editor ? FALSE : TRUE);
  }
  return CPrmDlg::OnFrameMessage(message, wParam, lParam);
}

void CMainDlg::OnClose() {
  bool yes = ShowMessage(555) == 6;
  if (!yes && !noDrives_) return;
  if (yes) {
    // PG is updated before PrmSave so that the saved block holds the current job. A zero code
    // keeps the previous PG.
    if (uint32_t code = QueryJobCode()) m_pPrm->PG = code;
    if (PrmSave(nullptr)) {
      PrmNoSaveAtExit();
    } else {
      ShowMessage(26);  // the exit save tries again
    }
    RunJobCode(0x180000a2);
  }
  EndDialog(IDCANCEL);
}

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_PAINT:
      if (titleClose_) {
        // Cleared before the message is sent, so the title window is looked for on the first paint
        // and not again.
        titleClose_ = 0;
        if (HWND title = ::FindWindowA("Velmora32_Title", nullptr)) ::SendMessageA(title, WM_CLOSE, 0, 0);
      }
      break;
    case WM_DESTROY:
      delete hint_;
      // The destructor deletes hint_ too, so the pointer must be cleared here.
      hint_ = nullptr;
      break;
    default:
      break;
  }
  return CPrmDlg::WindowProc(message, wParam, lParam);
}

INT_PTR MainDialogLauncher(CWnd* parent) {
  // Without a parent the caller receives the new dialog object itself and takes over its lifetime;
  // with one, the dialog runs modally and its result is returned.
  if (!parent) return reinterpret_cast<INT_PTR>(new CMainDlg(nullptr));
  auto* dlg = new CMainDlg(parent);
  INT_PTR r = dlg->DoModal();
  delete dlg;
  return r;
}
