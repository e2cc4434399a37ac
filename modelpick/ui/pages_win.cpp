// The wizard pages 101 to 105 on screen.
#include <windows.h>
#include <commctrl.h>

#include "modelpick/ui/dialogs.h"
#include "modelpick/ui/resource.h"

namespace modelpick {

namespace {

// The width unit of the list columns: the sample text's width in the list's font.
int ColumnUnit(CListCtrl& list) {
  const char sample[] = "PC98-NX VALUESTAR NX ｼﾘｰｽﾞ";
  const int w = static_cast<int>(list.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(sample)));
  // A sample 234 pixels wide gives 234 * 100 / 156 = 150. A failed measurement gives 0, and with
  // it columns of no width.
  return w > 0 ? w * 100 / 156 : 0;
}

struct Column {
  const char* head;
  int format, width;  // width in hundredths of the unit
};

void AddColumns(CListCtrl& list, const Column* cols, int n) {
  const int unit = ColumnUnit(list);
  for (int i = 0; i < n; ++i) {
    LVCOLUMNA c{};
    c.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.fmt = cols[i].format;
    c.pszText = const_cast<char*>(cols[i].head);
    // Multiplied before dividing, to lose less to rounding: with a unit of 150, width 330 gives
    // 495 and width 35 gives 52. Width 0 makes a column that holds text but is not seen.
    c.cx = unit * cols[i].width / 100;
    c.iSubItem = i;
    list.SendMessage(LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
  }
}

// Needs at least one cell, since the first becomes the item itself. The other cells use the row
// InsertItem returned, not the one asked for.
void AddRow(CListCtrl& list, int i, const std::vector<std::string>& cells) {
  const int row = list.InsertItem(i, cells[0].c_str());
  for (size_t c = 1; c < cells.size(); ++c) list.SetItemText(row, static_cast<int>(c), cells[c].c_str());
}

void Show(HWND dlg, int id, bool show) { ::ShowWindow(::GetDlgItem(dlg, id), show ? SW_SHOW : SW_HIDE); }
void Enable(HWND dlg, int id, bool on) { ::EnableWindow(::GetDlgItem(dlg, id), on); }

// The position in this table is the value of the page's option, so the order ties the controls to
// the stored choice when they are checked and when they are read.
const int kOptionIds[5] = {IDC_DEV_OPT0, IDC_DEV_OPT1, IDC_DEV_OPT2, IDC_DEV_OPT3, IDC_DEV_OPT4};

}  // namespace

// The criteria page copies its members into the controls last, after the caption, the
// foreground and the message pump.
BOOL CriteriaDialog::OnInitDialog() {
  ModelpickDialog::OnInitDialog();
  SetDlgItemTextA(m_hWnd, IDC_CRIT_TEXT, page_->text.c_str());
  CheckDlgButton(m_hWnd, IDC_CRIT_AUTO, page_->autoJudge ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hWnd, IDC_CRIT_THREE, page_->threeMode ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// The boxes are read on OK, before the dialog ends and its controls go away; Cancel leaves both
// settings of the page unchanged.
BOOL CriteriaDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      page_->autoJudge = IsDlgButtonChecked(m_hWnd, IDC_CRIT_AUTO) == BST_CHECKED;
      page_->threeMode = IsDlgButtonChecked(m_hWnd, IDC_CRIT_THREE) == BST_CHECKED;
      page_->code = kPageNext;
      EndDialog(IDOK);
      return TRUE;
    case IDCANCEL:
      page_->code = kPageClosed;
      EndDialog(IDCANCEL);
      return TRUE;
    default:
      return ModelpickDialog::OnCommand(wParam, lParam);
  }
}

BOOL ComputerDialog::OnInitDialog() {
  SetDlgItemTextA(m_hWnd, IDC_COMP_TEXT, page_->text.c_str());
  Show(m_hWnd, IDC_COMP_CHECKLIST, page_->showListButton);
  list_.SubclassDlgItem(IDC_COMP_LIST, this);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // Only the first column has a width; the others carry their cells unseen.
  const Column cols[8] = {{"機種（型式）", LVCFMT_LEFT, 330}, {"2HD", LVCFMT_CENTER, 0},
                          {"自動優先区分", LVCFMT_LEFT, 0},    {"推奨機種タイプ番号#1", LVCFMT_LEFT, 0},
                          {"推奨機種タイプ番号#2", LVCFMT_LEFT, 0}, {"推奨機種タイプ番号#3", LVCFMT_LEFT, 0},
                          {"推奨機種タイプ番号#4", LVCFMT_LEFT, 0}, {"推奨機種タイプ番号#5", LVCFMT_LEFT, 0}};
  AddColumns(list_, cols, 8);
  // The rows may be null or empty; the list then stays empty and selected is not touched.
  if (page_->rows && page_->rows->count()) {
    list_.DeleteAllItems();
    for (uint16_t i = 0; i < page_->rows->count(); ++i) {
      AddRow(list_, i, ComputerCells((*page_->rows)[i]));
      // A preselected value that matches no row selects nothing and leaves selected alone.
      if (i == page_->preselected) {
        list_.SelectRow(i);
        page_->selected = i;
      }
    }
  }
  // A starting value: the double click and the buttons write their own code over it.
  page_->code = kPageNext;
  return ModelpickDialog::OnInitDialog();
}

// A double click records the row, or kPageNothingSelected when no row is selected, but does not
// end the dialog; the user still has to press a button.
BOOL ComputerDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
  if (n->idFrom == IDC_COMP_LIST && n->code == NM_DBLCLK) {
    const int row = list_.GetSelectedRow();
    if (row < 0) page_->code = kPageNothingSelected;
    else page_->selected = static_cast<uint16_t>(row);
  }
  return ModelpickDialog::OnNotify(wParam, lParam, result);
}

BOOL ComputerDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      // Next gets the row as the list reports it, negative for no selection, and settles the
      // result from it; that is why no code is written here.
      page_->Next(list_.GetSelectedRow());
      EndDialog(IDOK);
      return TRUE;
    case IDC_COMP_CHECKLIST:
      page_->code = kPageCheckList;
      EndDialog(IDOK);
      return TRUE;
    case IDC_PAGE_BACK:
      page_->code = kPageBack;
      EndDialog(IDOK);
      return TRUE;
    case IDCANCEL:
      page_->code = kPageClosed;
      EndDialog(IDCANCEL);
      return TRUE;
    default:
      return ModelpickDialog::OnCommand(wParam, lParam);
  }
}

BOOL ModelsDialog::OnInitDialog() {
  SetDlgItemTextA(m_hWnd, IDC_MODELS_TEXT, page_->texts[0].c_str());
  SetDlgItemTextA(m_hWnd, IDC_MODELS_NOTE, page_->texts[1].c_str());
  // Comes before the lists are filled, because the rows to select and the flags that show groups,
  // models and columns are read from the page below.
  page_->Init();
  HWND brands = ::GetDlgItem(m_hWnd, IDC_MODELS_BRAND);
  ::SendMessageA(brands, CB_RESETCONTENT, 0, 0);
  const MachineDb& db = *page_->db;
  for (uint16_t i = 0; i < db.brands.count(); ++i) {
    // CB_ADDSTRING returns the row where the entry landed, which differs from i if the box sorts;
    // the brand's number is attached to that row.
    const int at = static_cast<int>(::SendMessageA(brands, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(db.brands[i].name)));
    ::SendMessageA(brands, CB_SETITEMDATA, at, db.brands[i].number);
  }
  ::SendMessageA(brands, CB_SETCURSEL, page_->brandRow, 0);
  list_.SubclassDlgItem(IDC_MODELS_LIST, this);
  ShowGroups();
  if (page_->columns) {
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The five visible columns take 180 + 35 + 55 + 35 + 55 = 360 hundredths, 3.6 units in all.
    const Column cols[12] = {{"機種（型式）", LVCFMT_LEFT, 180}, {"2HD", LVCFMT_CENTER, 35},
                             {"2HD単密", LVCFMT_CENTER, 55},     {"2DD", LVCFMT_CENTER, 35},
                             {"2DD単密", LVCFMT_CENTER, 55},     {"自動優先区分", LVCFMT_LEFT, 0},
                             {"推奨機種タイプ番号#1", LVCFMT_LEFT, 0}, {"推奨機種タイプ番号#2", LVCFMT_LEFT, 0},
                             {"推奨機種タイプ番号#3", LVCFMT_LEFT, 0}, {"推奨機種タイプ番号#4", LVCFMT_LEFT, 0},
                             {"推奨機種タイプ番号#5", LVCFMT_LEFT, 0}, {"推奨モード確認区分", LVCFMT_LEFT, 0}};
    AddColumns(list_, cols, 12);
  }
  // Follows AddColumns, since the cells after the first need their columns to be shown in.
  ShowModels();
  return ModelpickDialog::OnInitDialog();
}

// Rebuilds the box from the database each time. It is cleared before groupsShown is tested, so a
// page without groups shows an empty box and not the former brand's entries.
void ModelsDialog::ShowGroups() {
  HWND groups = ::GetDlgItem(m_hWnd, IDC_MODELS_GROUP);
  ::SendMessageA(groups, LB_RESETCONTENT, 0, 0);
  if (!page_->groupsShown) return;
  const MachineDb& db = *page_->db;
  for (uint16_t i = 0; i < db.groups.count(); ++i) {
    const int at = static_cast<int>(::SendMessageA(groups, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(db.groups[i].name)));
    ::SendMessageA(groups, LB_SETITEMDATA, at, db.groups[i].number);
  }
  ::SendMessageA(groups, LB_SETCURSEL, page_->groupRow, 0);
}

// Works like ShowGroups: cleared first, then filled only if the page shows models. A negative
// modelRow means that no model is selected.
void ModelsDialog::ShowModels() {
  list_.DeleteAllItems();
  if (!page_->modelsShown) return;
  const MachineDb& db = *page_->db;
  for (uint16_t i = 0; i < db.machines.count(); ++i) AddRow(list_, i, ModelCells(db.machines[i]));
  if (page_->modelRow >= 0) list_.SelectRow(page_->modelRow);
}

BOOL ModelsDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
  if (n->idFrom == IDC_MODELS_LIST && n->code == NM_DBLCLK) page_->ReadSelection(list_.GetSelectedRow());
  return ModelpickDialog::OnNotify(wParam, lParam, result);
}

BOOL ModelsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), note = HIWORD(wParam);
  // A notification other than a changed selection falls through to the switch and from there to
  // the base class.
  if (id == IDC_MODELS_BRAND && note == CBN_SELCHANGE) {
    HWND brands = ::GetDlgItem(m_hWnd, IDC_MODELS_BRAND);
    const LRESULT at = ::SendMessageA(brands, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is chosen; the page and the lists then stay as they are.
    if (at >= 0) {
      // The page is given the brand's number from the item data, not the row. Both lists are
      // rebuilt because a new brand changes the series and with them the models.
      page_->ChooseBrand(static_cast<uint16_t>(::SendMessageA(brands, CB_GETITEMDATA, at, 0)));
      ShowGroups();
      ShowModels();
    }
    return TRUE;
  }
  if (id == IDC_MODELS_GROUP && note == LBN_SELCHANGE) {
    HWND groups = ::GetDlgItem(m_hWnd, IDC_MODELS_GROUP);
    const LRESULT at = ::SendMessageA(groups, LB_GETCURSEL, 0, 0);
    if (at >= 0) {
      // A series affects the models alone, so the group box is left standing with its selection.
      page_->ChooseGroup(static_cast<uint16_t>(::SendMessageA(groups, LB_GETITEMDATA, at, 0)));
      ShowModels();
    }
    return TRUE;
  }
  switch (id) {
    case IDOK:
      // Back and Cancel write their code here; for Next the selected row, or a negative number, is
      // handed to ReadSelection instead.
      page_->ReadSelection(list_.GetSelectedRow());
      EndDialog(IDOK);
      return TRUE;
    case IDC_PAGE_BACK:
      page_->code = kPageBack;
      EndDialog(IDOK);
      return TRUE;
    case IDCANCEL:
      page_->code = kPageClosed;
      EndDialog(IDCANCEL);
      return TRUE;
    default:
      return ModelpickDialog::OnCommand(wParam, lParam);
  }
}

BOOL DeviceDialog::OnInitDialog() {
  HWND h = m_hWnd;
  SetDlgItemTextA(h, IDC_DEV_TEXT, page_->text.c_str());
  const DeviceView v = ViewOfDevicePage(*page_);
  SetDlgItemTextA(h, IDC_DEV_SUPER, v.superDisk.c_str());
  SetDlgItemTextA(h, IDC_DEV_USB, v.usb.c_str());
  // A label is greyed when there is no drive text to go with it.
  Enable(h, IDC_DEV_SUPER_LABEL, !v.superDisk.empty());
  Enable(h, IDC_DEV_USB_LABEL, !v.usb.empty());
  for (int id : {IDC_DEV_DRIVE_LABEL, IDC_DEV_DRIVE}) Enable(h, id, v.enabled);
  for (int id : kOptionIds) Enable(h, id, v.enabled);
  HWND combo = ::GetDlgItem(h, IDC_DEV_DRIVE);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // Holds the drive number, not a row. With listDrives 2, 0 and listSelected 0 it becomes 2; the
  // sorted box shows A: and C:, and the search below finds 2 at row 1.
  int select = -1;
  for (size_t i = 0; i < v.listDrives.size(); ++i) {
    // Drive 0 becomes "A:", drive 2 "C:".
    const char text[3] = {static_cast<char>('A' + v.listDrives[i]), ':', 0};
    const int at = static_cast<int>(::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    ::SendMessageA(combo, CB_SETITEMDATA, at, v.listDrives[i]);
    if (static_cast<int>(i) == v.listSelected) select = v.listDrives[i];
  }
  // The list is sorted: the chosen drive is found by its data.
  for (int i = 0, n = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0)); i < n; ++i)
    if (static_cast<int>(::SendMessageA(combo, CB_GETITEMDATA, i, 0)) == select) ::SendMessageA(combo, CB_SETCURSEL, i, 0);
  // An option of -1 leaves all five unchecked.
  for (int i = 0; i < 5; ++i) CheckDlgButton(h, kOptionIds[i], page_->option == i ? BST_CHECKED : BST_UNCHECKED);
  return ModelpickDialog::OnInitDialog();
}

// Takes the drive number from the item data because sorting makes the row differ from it; -1
// stands for no choice.
void DeviceDialog::ReadDrive() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_DEV_DRIVE);
  const LRESULT at = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  page_->drive = at < 0 ? -1 : static_cast<int16_t>(::SendMessageA(combo, CB_GETITEMDATA, at, 0));
}

BOOL DeviceDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Choosing another drive ends the dialog at once with its own code, so that the caller can act
  // on the new drive. The drive is stored first; the option buttons are not read on this way out.
  if (id == IDC_DEV_DRIVE && HIWORD(wParam) == CBN_SELCHANGE) {
    ReadDrive();
    page_->code = kPageDriveChanged;
    EndDialog(IDOK);
    return TRUE;
  }
  switch (id) {
    case IDOK:
      InvalidateRect(m_hWnd, nullptr, TRUE);
      // Reset first, so that -1 remains when no option is checked.
      page_->option = -1;
      for (int i = 0; i < 5; ++i)
        if (IsDlgButtonChecked(m_hWnd, kOptionIds[i]) == BST_CHECKED) page_->option = i;
      ReadDrive();
      page_->code = kPageNext;
      EndDialog(IDOK);
      return TRUE;
    case IDC_PAGE_BACK:
      page_->code = kPageBack;
      EndDialog(IDOK);
      return TRUE;
    case IDCANCEL:
      page_->code = kPageClosed;
      EndDialog(IDCANCEL);
      return TRUE;
    default:
      return ModelpickDialog::OnCommand(wParam, lParam);
  }
}

BOOL AutoJudgeDialog::OnInitDialog() {
  SetDlgItemTextA(m_hWnd, IDC_AUTO_TEXT1, page_->texts[0].c_str());
  SetDlgItemTextA(m_hWnd, IDC_AUTO_TEXT2, page_->texts[1].c_str());
  Show(m_hWnd, IDC_AUTO_MAKE, page_->makeFloppy);
  // The button is labelled either back or cancel, but both labels lead to kPageBack.
  SetDlgItemTextA(m_hWnd, IDC_AUTO_BACK, page_->backLabel ? "戻る(&B)" : "ｷｬﾝｾﾙ(&B)");
  return ModelpickDialog::OnInitDialog();
}

BOOL AutoJudgeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The three buttons set this and share the exit below with IDOK. Cancel returns on its own,
  // because its dialog result must be IDCANCEL, and the default branch returns before code is
  // used.
  int16_t code;
  switch (LOWORD(wParam)) {
    case IDOK: code = kPageNext; break;
    case IDC_AUTO_BACK: code = kPageBack; break;
    case IDC_AUTO_MAKE: code = kPageMakeFloppy; break;
    case IDCANCEL:
      page_->code = kPageClosed;
      EndDialog(IDCANCEL);
      return TRUE;
    default:
      return ModelpickDialog::OnCommand(wParam, lParam);
  }
  page_->code = code;
  EndDialog(IDOK);
  return TRUE;
}

}  // namespace modelpick
