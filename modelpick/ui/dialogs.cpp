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

}  // namespace modelpick
