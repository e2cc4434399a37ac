/*
 * Creates the control windows and answers the owner-draw messages that a parent hands back to its
 * children. Creation takes one shared path, which loads the common controls before the window is
 * made. OnChildNotify turns a reflected message into a DrawItem or MeasureItem call; it returns
 * TRUE with the reply in result when it took the message, and FALSE otherwise.
 */
#include "platform/classlib/controls.h"

#include <vector>

void ClasslibInitCommonControls() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  done = true;
}

BOOL CControl::Create(const char* className, const char* text, DWORD style, const RECT& r,
                      CWnd* parent, UINT id, DWORD exStyle) {
  ClasslibInitCommonControls();
  // The rectangle's corners become a size: left 10 and right 110 give width 100. For a child
  // window the menu argument carries the control's id.
  BOOL ok = CreateEx(exStyle, className, text, style | WS_CHILD, r.left, r.top, r.right - r.left,
                     r.bottom - r.top, SafeHwnd(parent),
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
  // A new control starts out with the system font, so it is given the parent's; FALSE skips the
  // redraw.
  if (ok && parent) SetFont(parent->GetFont(), FALSE);
  return ok;
}

BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return FALSE;
  DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  *result = TRUE;
  return TRUE;
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  } else if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
  } else {
    return FALSE;
  }
  *result = TRUE;
  return TRUE;
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  } else if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
  } else {
    return FALSE;
  }
  *result = TRUE;
  return TRUE;
}

std::string CListBox::GetText(int i) const {
  LRESULT n = SendMessage(LB_GETTEXTLEN, i);
  // A bad index gives an empty string, just as an empty item does.
  if (n == LB_ERR) return {};
  // LB_GETTEXTLEN leaves out the closing NUL, hence the extra byte.
  std::vector<char> b(static_cast<size_t>(n) + 1);
  SendMessage(LB_GETTEXT, i, reinterpret_cast<LPARAM>(b.data()));
  return b.data();
}

int CTabCtrl::InsertItem(int i, const char* text) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(text);
  return static_cast<int>(SendMessage(TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item)));
}
