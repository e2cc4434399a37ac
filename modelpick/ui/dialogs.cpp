#include "modelpick/ui/dialogs.h"

#include "modelpick/ui/resource.h"

namespace modelpick {

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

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
  const std::string before = *title_;
  *title_ = kTitleJudgeFloppy;
  JudgeFloppyPage page(*title_);
  for (int i = 0; i < 3; ++i) page.texts[i] = kJudgePageTexts[i];
  page.format = *format ? 1 : 0;
  INT_PTR r = page.DoModal();
  *title_ = before;
  if (r == IDCANCEL || r == -1) return 3;
  *format = page.format != 0;
  return page.code;
}

void WinJudgeUi::Warn(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), title_->c_str(), MB_OK | MB_SYSTEMMODAL | MB_ICONWARNING);
}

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
  PumpMessages();
}

void WinJudgeUi::EndWait() {
  if (!wait_) return;
  wait_->DestroyWindow();
  delete wait_;
  wait_ = nullptr;
}

}  // namespace modelpick
