/*
 * Puts the wait notice, the result dialog, the judgement-floppy page and the recommended types
 * list on screen. The dialogs with controls to set fill them first and then call
 * ModelpickDialog::OnInitDialog, which sets the caption, takes the foreground and pumps messages.
 * Buttons store an action code and end the modal loop; IDOK tells the caller to use that code,
 * IDCANCEL stands for a closed page. WinJudgeUi works on the caller's title string: ShowPage swaps
 * it for a while, Warn and ShowWait read it, and ShowWait and EndWait own the one notice.
 */
#include "modelpick/ui/dialogs.h"

#include "modelpick/ui/resource.h"

namespace modelpick {

// Returns as soon as the queue is empty, without waiting. Messages go straight to their windows
// here and do not pass through PreTranslateMessage.
void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Derived classes in this file call this last: the pump at its end can already paint the window,
// so controls filled later would first be seen empty.
BOOL ModelpickDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(title.c_str());
  SetForegroundWindow(m_hWnd);
  SetActiveWindow(m_hWnd);
  PumpMessages();
  return TRUE;  // the system places the focus
}

BOOL ModelpickDialog::PreTranslateMessage(MSG* msg) {
  // F1 asks for no help here.
  if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_F1) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

// F1 in a dialog also arrives as WM_HELP, sent to the window whichever loop fetched the key, so
// PreTranslateMessage alone would not catch it.
LRESULT ModelpickDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) return TRUE;
  return CDialog::WindowProc(message, wParam, lParam);
}

void WaitNotice::SetText(const std::string& text) {
  SetDlgItemTextA(m_hWnd, IDC_WAIT_TEXT, text.c_str());
}

void WaitNotice::ToFront() {
  SetForegroundWindow(m_hWnd);
  SetActiveWindow(m_hWnd);
}

// Keeps the size and centres on the primary screen: a notice 300 wide on a screen 1024 wide goes
// to x = (1024 - 300) / 2 = 362.
void WaitNotice::Centre() {
  RECT r = WindowRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  MoveWindow((GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h);
}

BOOL ResultDialog::OnInitDialog() {
  const int ids[4] = {IDC_RESULT_LINE1, IDC_RESULT_LINE2, IDC_RESULT_LINE3, IDC_RESULT_LINE4};
  for (int i = 0; i < 4; ++i) SetDlgItemTextA(m_hWnd, ids[i], lines[i].c_str());
  return ModelpickDialog::OnInitDialog();
}

BOOL JudgeFloppyPage::OnInitDialog() {
  const int ids[3] = {IDC_JUDGE_TEXT1, IDC_JUDGE_TEXT2, IDC_JUDGE_TEXT3};
  for (int i = 0; i < 3; ++i) SetDlgItemTextA(m_hWnd, ids[i], texts[i].c_str());
  CheckDlgButton(m_hWnd, IDC_JUDGE_FORMAT, format ? BST_CHECKED : BST_UNCHECKED);
  return ModelpickDialog::OnInitDialog();
}

BOOL JudgeFloppyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Next and Back both keep the state of the box and end with IDOK; code alone tells them apart.
  // Cancel below leaves format as it was.
  if (id == IDOK || id == IDC_JUDGE_BACK) {
    format = IsDlgButtonChecked(m_hWnd, IDC_JUDGE_FORMAT) == BST_CHECKED;
    code = id == IDOK ? 0 : 1;
    EndDialog(IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    code = 3;
    EndDialog(IDCANCEL);
    return TRUE;
  }
  return ModelpickDialog::OnCommand(wParam, lParam);
}

int16_t WinJudgeUi::ShowPage(bool* format) {
  // The shared title is put back right after the modal loop, before any return, so a warning shown
  // afterwards carries the wizard's own caption again.
  const std::string before = *title_;
  *title_ = kTitleJudgeFloppy;
  JudgeFloppyPage page(*title_);
  for (int i = 0; i < 3; ++i) page.texts[i] = kJudgePageTexts[i];
  page.format = *format ? 1 : 0;
  INT_PTR r = page.DoModal();
  *title_ = before;
  // -1 is DoModal's answer when the dialog could not be made; it counts as closed, and the
  // caller's format is left untouched.
  if (r == IDCANCEL || r == -1) return 3;
  *format = page.format != 0;
  return page.code;
}

void WinJudgeUi::Warn(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), title_->c_str(), MB_OK | MB_SYSTEMMODAL | MB_ICONWARNING);
}

// Replaces a notice that is still up, so there is at most one. If the window cannot be made, wait_
// goes back to null and the work goes on without a notice.
void WinJudgeUi::ShowWait(const std::string& text) {
  EndWait();
  wait_ = new WaitNotice(*title_);
  if (!wait_->Create()) {
    delete wait_;
    wait_ = nullptr;
    return;
  }
  wait_->SetText(text);
  wait_->ToFront();
  wait_->ShowWindow(SW_SHOW);
  // The caller's slow step may run no message loop, so the notice has to be painted now.
  PumpMessages();
}

// May be called with no notice up, as ShowWait and the destructor do.
void WinJudgeUi::EndWait() {
  if (!wait_) return;
  wait_->DestroyWindow();
  delete wait_;
  wait_ = nullptr;
}

}  // namespace modelpick

namespace modelpick {

namespace {

const char kMsgThreeModeOff[] =
    "「３モードドライバを使用する」を解除しました。\n2HDのフロッピーに正常にアクセスできない場合があります。\n"
    "（通常はチェックをしたままにしてください）";

}  // namespace

BOOL RecommendedTypesDialog::OnInitDialog() {
  SetWindowIcon(this, IDI_MODELPICK);
  HWND h = m_hWnd;
  ::ShowWindow(::GetDlgItem(h, IDC_TYPES_WIZARD), page_->showSecond ? SW_SHOW : SW_HIDE);
  for (int id : {IDC_TYPES_THREE_USE, IDC_TYPES_THREE_GROUP, IDC_TYPES_THREE_TEXT})
    ::EnableWindow(::GetDlgItem(h, id), page_->showThreeMode);
  for (int id : {IDC_TYPES_DRIVE, IDC_TYPES_DRIVE_LABEL})
    ::ShowWindow(::GetDlgItem(h, id), page_->showDrive ? SW_SHOW : SW_HIDE);
  SetDlgItemTextA(h, IDC_TYPES_DRIVE, page_->driveText.c_str());
  SetDlgItemTextA(h, IDC_TYPES_THREE_TEXT, page_->threeModeText.c_str());
  CheckDlgButton(h, IDC_TYPES_THREE_USE, page_->speedSwitch ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(h, IDC_TYPES_ONLY_RECOMMENDED, page_->mode ? BST_CHECKED : BST_UNCHECKED);
  list_.SubclassDlgItem(IDC_TYPES_LIST, this);
  list_.DeleteAllItems();
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const char sample[] = "PC98-NX VALUESTAR NX ｼﾘｰｽﾞ";
  const int w = static_cast<int>(list_.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(sample)));
  // Scales the columns with the font: a sample 156 pixels wide gives a unit of 100, one of 195
  // gives 125.
  unit_ = w > 0 ? w * 100 / 156 : 0;
  const char* heads[5] = {"機種タイプ", "推奨順位", "2HD初期化", "2DD初期化", "機種タイプ番号"};
  const int formats[5] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_RIGHT};
  for (int i = 0; i < 5; ++i) {
    LVCOLUMNA c{};
    c.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.fmt = formats[i];
    c.pszText = const_cast<char*>(heads[i]);
    c.iSubItem = i;
    list_.SendMessage(LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
  }
  // The columns were inserted with cx 0, so they have no width until this call.
  Widths();
  Refresh();
  return ModelpickDialog::OnInitDialog();
}

// With a unit of 100 the name column is 220 wide and the rank 100, or 0 when all types are listed.
// The last three columns are filled but have no width.
void RecommendedTypesDialog::Widths() {
  const int widths[5] = {unit_ * 220 / 100, page_->mode ? unit_ : 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) list_.SendMessage(LVM_SETCOLUMNWIDTH, i, widths[i]);
}

void RecommendedTypesDialog::Refresh() {
  page_->explanation = page_->mode ? kMsgListRecommended : kMsgListAll;
  list_.DeleteAllItems();
  const auto& rows = page_->rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = list_.InsertItem(static_cast<int>(i), rows[i].name.c_str());
    // The rank is simply the position in the list, counted from 1.
    const std::string rank = std::to_string(i + 1), number = std::to_string(rows[i].type);
    list_.SetItemText(row, 1, rank.c_str());
    list_.SetItemText(row, 2, rows[i].sd2hd == 0 ? "単密○" : "単密×");
    list_.SetItemText(row, 3, rows[i].sd2dd == 0 ? "単密○" : "単密×");
    list_.SetItemText(row, 4, number.c_str());
    if (i == page_->selected) list_.SelectRow(row);
  }
  SetDlgItemTextA(m_hWnd, IDC_TYPES_TEXT, page_->explanation.c_str());
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// With no row selected the page keeps its earlier selection.
void RecommendedTypesDialog::ReadSelection() {
  const int row = list_.GetSelectedRow();
  if (row >= 0) page_->selected = static_cast<uint16_t>(row);
}

BOOL RecommendedTypesDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
  if (n->idFrom == IDC_TYPES_LIST && n->code == NM_DBLCLK) ReadSelection();
  return ModelpickDialog::OnNotify(wParam, lParam, result);
}

BOOL RecommendedTypesDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_TYPES_ONLY_RECOMMENDED: {
      // The selection follows its type into the other list.
      ReadSelection();
      const auto& before = page_->rows();
      // The type is copied before mode changes, because rows() may answer with another list
      // afterwards. A type at row 4 of one list and row 1 of the other moves selected from 4 to 1;
      // one missing from the new list leaves kNoType.
      const uint16_t type = page_->selected < before.size() ? before[page_->selected].type : kNoType;
      page_->mode = page_->mode ? 0 : 1;
      if (page_->modeChanged) page_->modeChanged(page_->mode);
      Widths();
      page_->selected = kNoType;
      const auto& after = page_->rows();
      for (size_t i = 0; type != kNoType && i < after.size(); ++i)
        if (after[i].type == type) {
          page_->selected = static_cast<uint16_t>(i);
          break;
        }
      Refresh();
      return TRUE;
    }
    case IDC_TYPES_THREE_USE:
      // speedSwitch holds the state and the box is set from it at the end, so the two agree
      // however the control reacts to the click. The warning comes when switching off, not when
      // switching on.
      if (page_->speedSwitch) {
        page_->speedSwitch = 0;
        MessageBoxA(m_hWnd, kMsgThreeModeOff, title.c_str(), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
      } else {
        page_->speedSwitch = 1;
      }
      CheckDlgButton(m_hWnd, IDC_TYPES_THREE_USE, page_->speedSwitch ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case IDOK:
      ReadSelection();
      page_->code = 0;
      EndDialog(IDOK);
      return TRUE;
    // Leaves without reading the list, so selected keeps its last stored value; IDOK keeps RunPage
    // from overwriting the code.
    case IDC_TYPES_WIZARD:
      page_->code = 4;
      EndDialog(IDOK);
      return TRUE;
    case IDCANCEL:
      page_->code = 3;
      EndDialog(IDCANCEL);
      return TRUE;
    default:
      return ModelpickDialog::OnCommand(wParam, lParam);
  }
}

}  // namespace modelpick
