// List views, radio groups, icons and the exchange between a dialog's members and its
// controls (UpdateData / DoDataExchange).
#pragma once
#include <string>

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

// A report-style list view (SysListView32): columns, rows of texts, one selected row.
class CListCtrl : public CControl {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CControl::Create(WC_LISTVIEWA, "", style | LVS_REPORT, r, parent, id, WS_EX_CLIENTEDGE);
  }
  int InsertColumn(int i, const char* heading, int width);
  int InsertItem(int i, const char* text);
  BOOL SetItemText(int i, int column, const char* text);
  std::string GetItemText(int i, int column) const;
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  // The first selected row, -1 for none.
  int GetSelectedRow() const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  // Selects and focuses one row (the others lose the selection) and scrolls it into view.
  void SelectRow(int i);
  void SetExtendedStyle(DWORD style) { SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, style, style); }
};

// Radio groups of consecutive ids.
void CheckRadio(CWnd* dlg, int first, int last, int checked);
// The id of the checked button of the group, 0 for none.
int CheckedRadio(const CWnd* dlg, int first, int last);

// An icon of the resource module as the window's big and small icon.
BOOL SetWindowIcon(CWnd* wnd, UINT iconId);

// One exchange between a dialog's members and its controls: saving reads the controls into
// the members, loading writes the members into the controls.
class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, bool save) : dlg_(dlg), save_(save) {}
  bool saving() const { return save_; }
  CWnd* dialog() const { return dlg_; }

 private:
  CWnd* dlg_;
  bool save_;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Check(CDataExchange* dx, int id, int& value);  // BST_UNCHECKED / BST_CHECKED
// The index of the checked button among first..last, -1 for none.
void DDX_Radio(CDataExchange* dx, int first, int last, int& index);

// A dialog with member exchange: UpdateData(TRUE) reads the controls, FALSE fills them.
class CExchangeDialog : public CDialog {
 public:
  using CDialog::CDialog;
  BOOL UpdateData(BOOL save = TRUE) {
    CDataExchange dx(this, save != FALSE);
    DoDataExchange(&dx);
    return TRUE;
  }
  virtual void DoDataExchange(CDataExchange*) {}
};
