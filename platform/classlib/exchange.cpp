/*
 * Carries out the list view, radio group and icon helpers and the DDX functions by messages and
 * dialog-item calls, so the controls themselves hold the data. CExchangeDialog::UpdateData makes a
 * CDataExchange and passes it to DoDataExchange, which calls a DDX function for each member. Each
 * DDX function covers both directions and picks one by saving(). The dialog's window must exist by
 * then.
 */
#include "platform/classlib/exchange.h"

#include <vector>

namespace {
void InitListViews() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  done = true;
}
}  // namespace

// iSubItem ties the column to the sub-item number that SetItemText and GetItemText use. Answers
// the new column's index, or -1 on failure.
int CListCtrl::InsertColumn(int i, const char* heading, int width) {
  InitListViews();
  LVCOLUMNA c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  c.pszText = const_cast<char*>(heading);
  c.cx = width;
  c.iSubItem = i;
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c)));
}

// Answers the index the row really got, which in a sorting list can differ from i, or -1 on
// failure.
int CListCtrl::InsertItem(int i, const char* text) {
  LVITEMA it{};
  it.mask = LVIF_TEXT;
  it.iItem = i;
  it.pszText = const_cast<char*>(text);
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemText(int i, int column, const char* text) {
  LVITEMA it{};
  it.iSubItem = column;
  it.pszText = const_cast<char*>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it)));
}

// The buffer includes the terminator, so a text longer than 1023 bytes comes back cut. The message
// answers the number of characters copied, and 0 gives an empty string.
std::string CListCtrl::GetItemText(int i, int column) const {
  std::vector<char> buf(1024, '\0');
  LVITEMA it{};
  it.iSubItem = column;
  it.pszText = buf.data();
  it.cchTextMax = static_cast<int>(buf.size());
  int n = static_cast<int>(SendMessage(LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it)));
  return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

// Item index -1 addresses all rows. The first message has state 0 under the mask, which clears
// selection and focus everywhere, and the second sets both bits on row i. The final FALSE asks for
// the whole row to be visible, so a partly shown row is scrolled too.
void CListCtrl::SelectRow(int i) {
  LVITEMA none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  LVITEMA it{};
  it.state = it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&it));
  SendMessage(LVM_ENSUREVISIBLE, i, FALSE);
}

void CheckRadio(CWnd* dlg, int first, int last, int checked) {
  ::CheckRadioButton(dlg->m_hWnd, first, last, checked);
}

// Stops at the first checked button. 0 stands for none, so it cannot serve as an id in the group.
int CheckedRadio(const CWnd* dlg, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(dlg->m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}

BOOL SetWindowIcon(CWnd* wnd, UINT iconId) {
  HINSTANCE inst = ClasslibResourceHandle();
  HICON big = static_cast<HICON>(::LoadImageA(inst, MAKEINTRESOURCEA(iconId), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON),
                                              ::GetSystemMetrics(SM_CYICON), 0));
  HICON small = static_cast<HICON>(::LoadImageA(inst, MAKEINTRESOURCEA(iconId), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON),
                                                ::GetSystemMetrics(SM_CYSMICON), 0));
  // The big icon decides success: with an unknown id nothing is sent and the window keeps its
  // icons. A missing small icon is replaced by the big one.
  if (!big) return FALSE;
  wnd->SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  wnd->SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small ? small : big));
  return TRUE;
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  HWND h = ::GetDlgItem(dx->dialog()->m_hWnd, id);
  if (dx->saving()) {
    // One byte more than the length, for the terminator: "abc" needs 4.
    std::vector<char> buf(static_cast<size_t>(::GetWindowTextLengthA(h)) + 1, '\0');
    ::GetWindowTextA(h, buf.data(), static_cast<int>(buf.size()));
    value = buf.data();
  } else {
    ::SetWindowTextA(h, value.c_str());
  }
}

// The member holds the button state itself, not a bool, so BST_INDETERMINATE of a three-state box
// passes through in both directions.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->saving())
    value = static_cast<int>(::IsDlgButtonChecked(dx->dialog()->m_hWnd, id));
  else
    ::CheckDlgButton(dx->dialog()->m_hWnd, id, static_cast<UINT>(value));
}

// With ids 21 to 23, a checked 23 is saved as index 2, and loading index 2 checks 21 + 2 = 23.
void DDX_Radio(CDataExchange* dx, int first, int last, int& index) {
  if (dx->saving()) {
    int id = CheckedRadio(dx->dialog(), first, last);
    index = id ? id - first : -1;
  } else if (index >= 0 && first + index <= last) {
    CheckRadio(dx->dialog(), first, last, first + index);
  } else {
    // An index outside the group, such as -1 or 5 in a group of three, clears every button, so the
    // next save gives -1.
    for (int id = first; id <= last; ++id) ::CheckDlgButton(dx->dialog()->m_hWnd, id, BST_UNCHECKED);
  }
}
