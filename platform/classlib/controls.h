// Control wrappers: each adds the messages of its window kind. Create makes a new control;
// SubclassDlgItem takes over one of a template. Owner-drawn kinds get DrawItem and
// MeasureItem through the parent's reflection.
#pragma once
#include <string>

#include "platform/classlib/wnd.h"

#include <commctrl.h>

class CControl : public CWnd {
 public:
  BOOL Create(const char* className, const char* text, DWORD style, const RECT& r, CWnd* parent,
              UINT id, DWORD exStyle = 0);
};

// With BS_OWNERDRAW in its style a button is painted through DrawItem; other styles paint
// themselves.
class CButton : public CControl {
 public:
  BOOL Create(const char* text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create("Button", text, style, r, parent, id);
  }
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  // Changes the mark without sending the parent a click notification.
  void SetCheck(int state) { SendMessage(BM_SETCHECK, state); }
  // OnChildNotify reports the message as handled even with this empty body, so an owner-drawn
  // button needs an override to show anything.
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CControl {
 public:
  // Labels that are not looked up by id can share the default 0xFFFF; pass another id to find one
  // later.
  BOOL Create(const char* text, DWORD style, const RECT& r, CWnd* parent, UINT id = 0xFFFF) {
    return CControl::Create("Static", text, style, r, parent, id);
  }
};

class CEdit : public CControl {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create("Edit", "", style, r, parent, id, WS_EX_CLIENTEDGE);
  }
  // Positions count from 0 and the end is exclusive: (2, 5) selects three characters, and (0, -1)
  // selects all the text.
  void SetSel(int start, int end) { SendMessage(EM_SETSEL, start, end); }
  // Limits what the user can enter, not text that the program sets.
  void LimitText(int n) { SendMessage(EM_LIMITTEXT, n); }
};

class CListBox : public CControl {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create("ListBox", "", style, r, parent, id, WS_EX_CLIENTEDGE);
  }
  // Returns the new item's index, which in a sorted list need not be the last, or a negative value
  // on failure.
  int AddString(const char* s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  // LB_ERR (-1) when nothing is selected in a single-selection list.
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  // Passing -1 clears the selection, and LB_ERR then comes back although nothing failed.
  int SetCurSel(int i) { return static_cast<int>(SendMessage(LB_SETCURSEL, i)); }
  std::string GetText(int i) const;
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  // An override sets itemHeight; the system asks once for a fixed-height list and once per item
  // for a variable-height one.
  virtual void MeasureItem(MEASUREITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CComboBox : public CControl {
 public:
  // For the drop-down styles the height in r takes in the opened list, not just the closed box.
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create("ComboBox", "", style, r, parent, id);
  }
  int AddString(const char* s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  // The parent gets no CBN_SELCHANGE for this, so the caller must update whatever depends on the
  // selection.
  int SetCurSel(int i) { return static_cast<int>(SendMessage(CB_SETCURSEL, i)); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  virtual void MeasureItem(MEASUREITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CTabCtrl : public CControl {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create(WC_TABCONTROLA, "", style, r, parent, id);
  }
  int InsertItem(int i, const char* text);
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Returns the tab selected before, or -1. The parent gets no TCN_SELCHANGE, so the caller has to
  // switch pages itself.
  int SetCurSel(int i) { return static_cast<int>(SendMessage(TCM_SETCURSEL, i)); }
  // The display area for pages inside a window rectangle (client coordinates).
  void AdjustRect(BOOL larger, RECT* r) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(r)); }
};

class CProgressCtrl : public CControl {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create(PROGRESS_CLASSA, "", style, r, parent, id);
  }
  // The limits travel as full 32-bit values, so a range such as 0 to 100000 works.
  void SetRange(int lo, int hi) { SendMessage(PBM_SETRANGE32, lo, hi); }
  // Returns the position before the change, not the new one.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, pos)); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

class CScrollBar : public CControl {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create("ScrollBar", "", style, r, parent, id);
  }
  // SB_CTL addresses the control itself rather than a scroll bar in a window's frame; the leading
  // :: picks the Windows function over the method of the same name.
  void SetScrollRange(int lo, int hi, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, lo, hi, redraw); }
  // Returns the previous position; a value outside the range is brought to its nearest end.
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
};

// Loads the common controls (tab, progress) once.
void ClasslibInitCommonControls();
