/*
 * Shows one catalogue entry as a modal dialog and returns the pressed button's answer.
 * Initialisation finds the entry, lays it out for the dialog font, creates the buttons and sizes
 * the window around them. A button's control id is its answer, so the id of a click goes straight
 * through EndTopDialog to ShowMessage. Entry, layout and button arrays share one index, capped at
 * ten, and own painting and shared mnemonics work only once found_ is true.
 */
#include "app/shell/framework/msgdlg.h"

#include <cctype>
#include <cstdio>

#include "common/cp932.h"

namespace {
int32_t g_lastMessageNo = 0;

LPCSTR IconOf(uint32_t style) {
  // These bits are the icon part of a MessageBox style; a combination not listed, such as 0x50,
  // shows no icon.
  switch (style & 0x70) {
    case 0x10: return IDI_HAND;
    case 0x20: return IDI_QUESTION;
    case 0x30: return IDI_EXCLAMATION;
    case 0x40: return IDI_ASTERISK;
    default: return nullptr;
  }
}
}  // namespace

CMsgDlg::CMsgDlg(int32_t number) : number_(number) {}
CMsgDlg::~CMsgDlg() = default;

BOOL CMsgDlg::OnInitDialog() {
  CDlgBase::OnInitDialog();
  if (MsgCatalogueCount() == 0 || !(found_ = FindMessage(number_, &entry_))) {
    char text[64];
    if (MsgCatalogueCount() == 0)
      std::snprintf(text, sizeof text, "%s", kMsgCatalogueEmpty);
    else
      std::snprintf(text, sizeof text, "(%d)%s", number_, kMsgNotFound);
    MessageBoxA(m_hWnd, text, "Error", MB_OK);
    // Posted, so the dialog closes after its initialisation has finished.
    PostMessage(WM_CLOSE);
    return TRUE;
  }
  style_ = entry_.style;
  char title[300];
  std::snprintf(title, sizeof title, "%s (%d)", entry_.caption, number_);
  SetWindowText(title);

  CClientDC dc(this);
  HGDIOBJ old = dc.SelectObject(GetFont());
  // The length 2 is the byte count of one full-width character in code page 932; its size is the
  // unit of the layout.
  SIZE a = dc.GetTextExtent("あ", 2);
  dc.SelectObject(old);
  layout_ = LayoutMessage(entry_, a.cx, a.cy);

  // buttons_ has ten slots; further entries get no button.
  size_t k = entry_.buttons.size() < 10 ? entry_.buttons.size() : 10;
  for (size_t i = 0; i < k; ++i) {
    const MsgRect& r = layout_.buttons[i];
    buttons_[i] = std::make_unique<CButton>();
    buttons_[i]->Create(entry_.buttons[i].label, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                        RECT{r.left, r.top, r.right, r.bottom}, this,
                        static_cast<UINT>(entry_.buttons[i].answer));
  }
  RECT wr, cr;
  GetWindowRect(m_hWnd, &wr);
  GetClientRect(m_hWnd, &cr);
  // The layout gives the client size, so the frame is added: a 300 layout in a window of 106 with
  // a client width of 100 makes 306.
  int w = layout_.width + (wr.right - wr.left) - (cr.right - cr.left);
  int h = layout_.height + (wr.bottom - wr.top) - (cr.bottom - cr.top);
  // Centred on the screen's work area.
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - w) / 2,
               work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  // The base class built its list before these buttons existed, so it has to be built again.
  BuildFocusList();
  MessageBeep(style_ & 0x70);
  return TRUE;  // the framework focuses the first button
}

BOOL CMsgDlg::OnCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != 0) return TRUE;
  int id = LOWORD(wParam);
  // Enter arrives as IDOK and is replaced by the id of the focused button. Neither the base class
  // nor its hooks see the command.
  if (id == IDOK) id = ::GetDlgCtrlID(::GetFocus());
  EndTopDialog(id);
  return TRUE;
}

LRESULT CMsgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && found_) {
    Paint();
    return 0;
  }
  return CDlgBase::WindowProc(message, wParam, lParam);
}

namespace {
// The key of a label's first "&", upper case, or 0.
UINT MnemonicOf(const char* label) {
  for (const char* p = label; p && *p; p += cp932::CharLen(p))
    if (*p == '&') return static_cast<UINT>(std::toupper(static_cast<unsigned char>(p[1])));
  return 0;
}
}  // namespace

bool CMsgDlg::SharedMnemonic(UINT key) {
  // The mask keeps the value within the range toupper accepts.
  key = static_cast<UINT>(std::toupper(static_cast<int>(key & 0xFF)));
  if (key == 0) return false;
  HWND match[10];
  int n = 0, focused = -1;
  HWND focus = ::GetFocus();
  for (size_t i = 0; i < entry_.buttons.size() && i < 10; ++i) {
    // A label without "&" gives 0, which never matches because a zero key was refused above.
    if (!buttons_[i] || !buttons_[i]->m_hWnd || MnemonicOf(entry_.buttons[i].label) != key) continue;
    if (buttons_[i]->m_hWnd == focus) focused = n;
    match[n++] = buttons_[i]->m_hWnd;
  }
  // A key with a single owner is left to the normal mnemonic search, which presses the button.
  if (n < 2) return false;
  // With two matches and the focus on the second, (1 + 1) % 2 goes back to the first; with the
  // focus on neither, -1 + 1 also gives the first.
  HWND next = match[(focused + 1) % n];
  ::SetFocus(next);
  // The default frame follows the focus, as the dialog manager does when tabbing.
  for (size_t i = 0; i < 10; ++i)
    if (buttons_[i] && buttons_[i]->m_hWnd)
      ::SendMessageA(buttons_[i]->m_hWnd, BM_SETSTYLE, buttons_[i]->m_hWnd == next ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  return true;
}

BOOL CMsgDlg::PreTranslateMessage(MSG* msg) {
  bool alt = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  bool plain = msg->message == WM_CHAR;
  // WM_SYSKEYDOWN carries a virtual key, not a character; Alt alone (0x12), for example, is
  // dropped here.
  if (msg->message == WM_SYSKEYDOWN && !std::isalnum(static_cast<int>(msg->wParam & 0x7F))) alt = false;
  // Asked before the base class, whose search would press the first match. TRUE also stops
  // translation, so no WM_SYSCHAR follows to move the focus twice.
  if ((alt || plain) && found_ && SharedMnemonic(static_cast<UINT>(msg->wParam))) return TRUE;
  return CDlgBase::PreTranslateMessage(msg);
}

void CMsgDlg::Paint() {
  CPaintDC dc(this);
  if (LPCSTR icon = IconOf(style_)) dc.DrawIcon(16, 16, LoadIconA(nullptr, icon));
  HGDIOBJ old = dc.SelectObject(GetFont());
  dc.SetBkMode(TRANSPARENT);
  // The text is drawn with the font the layout was measured with; another font could overrun this
  // rectangle.
  RECT r{layout_.text.left, layout_.text.top, layout_.text.right, layout_.text.bottom};
  dc.DrawText(entry_.text, -1, &r, DT_LEFT | DT_NOPREFIX);
  dc.SelectObject(old);
}

int ShowMessage(int32_t number) {
  // Set before the dialog opens, so the number can be read while the message is showing.
  g_lastMessageNo = number;
  CMsgDlg dlg(number);
  INT_PTR r = dlg.DoModal();
  // A dialog that could not be shown counts as Esc.
  return r < 0 ? 2 : static_cast<int>(r);
}

int32_t GetLastMessageNo() { return g_lastMessageNo; }
