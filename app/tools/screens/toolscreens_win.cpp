// The diskette tools and editors of Zelk32: their screens and the launchers under which
// the shell, the conversion pages and the tools tab start them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "common/codetbl.h"
#include "common/pathutil.h"
#include "engine/core/prmblock.h"
#include "app/tools/grid/gridclient.h"
#include "platform/classlib/commdlg.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/record/record.h"


// ---- The LANFILE directory, field-information and multi-layout editors ----------------

void ToolSetAttrs(HWND dlg, int id, int32_t mode, int32_t col, int32_t row, int32_t count, uint32_t attr,
                  uint32_t background, uint32_t text) {
  // The record lives on the stack, which is enough because SendDlgItemMessage returns after the
  // GRID has handled the message.
  const uint32_t words[8] = {static_cast<uint32_t>(mode), static_cast<uint32_t>(col), static_cast<uint32_t>(row),
                             static_cast<uint32_t>(count), attr, background, text, 0};
  ::SendDlgItemMessageA(dlg, id, GRM_SETATTRS, 0, reinterpret_cast<LPARAM>(words));
}

void ToolDrawEditorCell(HWND dlg, int id, const DRAWITEMSTRUCT& d, HBRUSH lit, HPEN strike, int plainFrom) {
  auto* info = reinterpret_cast<GridDrawInfo*>(d.itemData);
  if (!info) return;
  // With the current cell at column 3, row 5, the cells (0, 5) and (3, 0) are lit. The row > 0
  // test keeps the corner cell from being lit as a row number while the current row is the
  // heading.
  const bool on = (info->col == 0 && info->row == info->curRow && info->row > 0) ||
                  (info->row == 0 && info->col == info->curCol);
  HBRUSH back = on ? lit : info->background;
  if (back) ::FillRect(d.hDC, &d.rcItem, back);
  ::SetBkMode(d.hDC, TRANSPARENT);
  if (on) ::SetTextColor(d.hDC, RGB(255, 255, 0));
  // The first text line alone is drawn here. A null one becomes an empty text, so strlen never
  // gets a null pointer.
  const char* t = info->text[0] ? info->text[0] : "";
  ::ExtTextOutA(d.hDC, info->textX, info->textY, ETO_CLIPPED, &info->textRect, t, static_cast<UINT>(std::strlen(t)),
                nullptr);
  // With plainFrom 4, columns 1 to 3 can be struck through, and then only where bit 0x40 is set in
  // the cell's attribute.
  if (strike && (info->attr & 0x40) && info->row > 0 && info->col > 0 && info->col < plainFrom) {
    // The pen belongs to the caller. The old one is selected back so that the device context does
    // not keep hold of it.
    HGDIOBJ old = ::SelectObject(d.hDC, strike);
    const int y = (d.rcItem.top + d.rcItem.bottom) / 2;
    ::MoveToEx(d.hDC, d.rcItem.left + 5, y, nullptr);
    ::LineTo(d.hDC, d.rcItem.right - 5, y);
    ::SelectObject(d.hDC, old);
  }
  // The flag is cleared before the redraws are asked for, so a later draw that finds the same
  // record does not ask for them again.
  if (info->previousRecorded) {
    info->previousRecorded = 0;
    if (info->curCol != info->prevCol) {
      // Both headings are redrawn: the new column's to be lit, the old column's to lose the
      // highlight. The row numbers below follow the same rule.
      GridRedrawCell(dlg, id, info->curCol, 0);
      GridRedrawCell(dlg, id, info->prevCol, 0);
    }
    if (info->curRow != info->prevRow) {
      GridRedrawCell(dlg, id, 0, info->curRow);
      GridRedrawCell(dlg, id, 0, info->prevRow);
    }
  }
}

namespace {
const char kFldFilter[] = "ﾌｨｰﾙﾄﾞ情報(*.fld)|*.fld|全てのﾌｧｲﾙ(*.*)|*.*||";
const char kMltFilter[] = "ﾏﾙﾁﾚｲｱｳﾄ情報(*.mlt)|*.mlt|全てのﾌｧｲﾙ(*.*)|*.*||";

bool SystemLayoutPath(HWND owner, bool save, bool mlt, const std::string& start, std::string* path) {
  // The first argument is TRUE for an open dialog and FALSE for a save dialog. Saving asks before
  // overwriting; opening accepts existing files only.
  CFileDialog dlg(save ? FALSE : TRUE, mlt ? "*.mlt" : "*.fld", start.c_str(),
                  OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST), mlt ? kMltFilter : kFldFilter,
                  nullptr);
  dlg.m_ofn.hwndOwner = owner;
  dlg.m_ofn.lpstrTitle = mlt ? "ﾏﾙﾁﾚｲｱｳﾄ情報設定" : "ﾌｨｰﾙﾄﾞ情報設定";
  // On cancel *path keeps what the caller had in it.
  if (dlg.DoModal() != IDOK) return false;
  *path = dlg.GetPathName();
  return true;
}
// Never null: it starts with the system's dialogs and SetLayoutPathFn puts them in place of a
// null, so LayoutPath calls it unchecked.
LayoutPathFn g_layoutPathFn = &SystemLayoutPath;
}  // namespace

void SetLayoutPathFn(LayoutPathFn fn) { g_layoutPathFn = fn ? fn : &SystemLayoutPath; }
bool LayoutPath(HWND owner, bool save, bool mlt, const std::string& start, std::string* path) {
  return g_layoutPathFn(owner, save, mlt, start, path);
}

namespace {

// The code under which RunListing finds the listing launcher; which list to make travels
// separately, in the main block's PG.
constexpr uint32_t kListRunCode = 0x19000000u;

// With a parent the screen runs modally and is deleted; without one the caller gets it.
INT_PTR RunOrAnswer(CDialog* dlg, CWnd* parent, bool answerModal) {
  if (!parent) return reinterpret_cast<INT_PTR>(dlg);
  const INT_PTR r = dlg->DoModal();
  delete dlg;
  // The selection lists pass the dialog's result on; the editors and views answer 0 however they
  // were closed.
  return answerModal ? r : 0;
}

// The code settings of the diskette layer from the options, as the record views need them.
void CodeSettingsFromOptions() {
  const optprm_s* o = PrmOpt(0);
  // The options hold digits as characters, so '1' becomes 1.
  const int16_t fatJis = static_cast<int16_t>(o->FATJIS - '0');
  ibm_init(fatJis, static_cast<int16_t>(o->FAT256 - '0'));
  // A DCOD of '2' is passed as 0 with the second argument 0; another digit goes through as its
  // value with a 1, so '1' gives code_init2(fatJis, 1).
  if (o->DCOD == '2') code_init2(fatJis, 0);
  else code_init2(static_cast<int16_t>(o->DCOD - '0'), 1);
}

// Runs the listing job under `listCode` with the parent; the job code of the main block is
// put back on every path, so Zelk32.PRM never keeps the list job. True when listed.
bool RunListing(CWnd* parent, uint32_t listCode) {
  qbnprm_s* p = PrmMain(0);
  const uint32_t saved = p->PG;
  p->PG = listCode;
  // A launcher is given the parent alone, so PG has to hold the list job before it runs.
  ScreenLauncher run = FindLauncher(kListRunCode);
  if (!run) {
    p->PG = saved;
    ShowMessage(239);
    return false;
  }
  const INT_PTR r = run(parent);
  p->PG = saved;
  return r == 0;
}

// Keeps a count usable as a start index: -1 gives 0, and max + 5 gives max.
int32_t Bounded(int32_t n, int32_t max) { return n < 0 ? 0 : (n > max ? max : n); }

INT_PTR LaunchLwDocList(CWnd* parent) {
  lwselprm* sel = PrmLwSel();
  // Without an earlier selection the whole block starts from zero; otherwise its contents are kept
  // for the listing.
  if (sel->selCount == 0) std::memset(sel, 0, sizeof *sel);
  if (!RunListing(parent, 0x11000000u)) return 0;
  // Entries past the listed count lose their mark, so none is left over from an earlier, longer
  // list.
  for (int32_t i = Bounded(sel->count, kLwEntries); i < kLwEntries; ++i) sel->ent[i].selected = 0;
  // RunListing has put PG back, so this tests the caller's job and not the list code. The mask
  // drops the low 20 bits: 0x84100005 is not exclusive, 0x84000000 is.
  const bool exclusive = (PrmMain(0)->PG & 0xFF100000u) != 0x84100000u;
  return RunOrAnswer(NewLwDocList(parent, exclusive), parent, true);
}

// The list job for the file selection, from the job family and the job's low byte.
uint32_t FileListJob(uint32_t pg, uint16_t* lanplanOnly) {
  // Bits 24 to 27 choose the family and the low byte refines it: 0x06000042 is family 6 with 'B',
  // which gives 0x1F000000. A family without a case keeps its own code as the list job.
  const uint32_t family = pg & 0x0F000000u;
  const char low = static_cast<char>(pg & 0xFFu);
  uint32_t job = pg;
  switch (family) {
    case 0x01000000u:
    case 0x07000000u:  // year-2000 PTOS lists as PTOS; its own code would start a conversion
      job = 0x13000000u;
      break;
    case 0x03000000u:
      job = 0x13000000u;
      *lanplanOnly = 1;
      break;
    case 0x05000000u: job = (pg & 0xFFu) == 13 ? 0x1F000000u : 0x20000000u; break;
    case 0x06000000u:
      job = (low == 'B' || low == 'C') ? 0x1F000000u
            : (low == 'b' || low == 'c') ? 0x20000000u
                                         : 0x13000000u;
      break;
    default: break;
  }
  return job;
}

INT_PTR LaunchFileSel(CWnd* parent) {
  qbnprm_s* p = PrmMain(0);
  filprm_s* files = PrmFilSel();
  if (files->selCount == 0) std::memset(files, 0, sizeof *files);
  ibm_SingleSecterRead_init();
  // FileListJob sets the filter to 1 for one family and otherwise leaves it alone, so it must be
  // cleared first.
  p->listFilter = 0;
  uint32_t job = FileListJob(p->PG, &p->listFilter);
  // This replaces the list job but not the filter set above.
  if (p->carried2412 != 0) job = 0x13000000u;
  if (!RunListing(parent, job)) return 0;
  // These marks are the characters '0' and up, not numbers as in the other two lists.
  for (int32_t i = Bounded(files->count, kFilNames); i < kFilNames; ++i) files->sel[i] = '0';
  // One file at a time unless PG has bit 0x00100000 and rsv2143 is 0; the low byte 0x26 below
  // overrules both.
  bool single = (p->PG & 0x00100000u) == 0 || p->rsv2143 != 0;
  if ((p->PG & 0xFFu) == 0x26u) single = false;  // the file delete takes several
  return RunOrAnswer(NewFileSel(parent, files, single), parent, true);
}

INT_PTR LaunchLfDirList(CWnd* parent) {
  lfselprm* sel = PrmLfSel();
  if (sel->selCount == 0) std::memset(sel, 0, sizeof *sel);
  if (!RunListing(parent, 0x12000000u)) return 0;
  for (int32_t i = Bounded(sel->count, kLfEntries); i < kLfEntries; ++i) sel->ent[i].selected = 0;
  const qbnprm_s* p = PrmMain(0);
  bool single = (p->PG & 0x00100000u) == 0;
  // Either condition forces single selection, even when PG allows several.
  if (PrmOpt(0)->IBMFLG == '1' || p->rsv2143 != 0) single = true;
  return RunOrAnswer(NewLfDirList(parent, sel, single), parent, true);
}

INT_PTR LaunchLfDirEdit(CWnd* parent) { return RunOrAnswer(NewLfDirEdit(parent), parent, false); }
// The page variants create the screen and hand it over without running it, even with a parent; the
// caller owns the pointer.
INT_PTR LfDirEditPage(CWnd* parent) { return reinterpret_cast<INT_PTR>(NewLfDirEdit(parent)); }
// The field editor's engine tables come first: without them there is no editor (62).
INT_PTR LaunchFldEdit(CWnd* parent) {
  if (FldEngineTables() != 0) return 62;
  return RunOrAnswer(NewFldEdit(parent), parent, false);
}
INT_PTR FldEditPage(CWnd* parent) {
  if (FldEngineTables() != 0) return 0;  // no page
  return reinterpret_cast<INT_PTR>(NewFldEdit(parent));
}
INT_PTR LaunchMltEdit(CWnd* parent) { return RunOrAnswer(NewMltEdit(parent), parent, false); }
INT_PTR MltEditPage(CWnd* parent) { return reinterpret_cast<INT_PTR>(NewMltEdit(parent)); }
INT_PTR KanjiEditLaunch(CWnd* parent) { return RunOrAnswer(NewKanjiEdit(parent), parent, false); }
INT_PTR KanjiEditPageLaunch(CWnd* parent) { return reinterpret_cast<INT_PTR>(NewKanjiEdit(parent)); }

INT_PTR CatalogLaunch(CWnd* parent) {
  // The code settings are taken from the options at each launch, before the screen is created, so
  // changed options take effect the next time.
  CodeSettingsFromOptions();
  return RunOrAnswer(NewCatalog(parent), parent, false);
}
INT_PTR TypeViewLaunch(CWnd* parent) {
  CodeSettingsFromOptions();
  return RunOrAnswer(NewTypeView(parent), parent, false);
}
INT_PTR DumpViewLaunch(CWnd* parent) {
  CodeSettingsFromOptions();
  return RunOrAnswer(NewDump(0, parent), parent, false);
}
INT_PTR DosDumpLaunch(CWnd* parent) { return RunOrAnswer(NewDump(1, parent), parent, false); }

void RegisterTools() {
  CodeTblAdd(0x11000000u, &LaunchLwDocList);
  CodeTblAdd(0x12000000u, &LaunchLfDirList);
  CodeTblAdd(0x13000000u, &LaunchFileSel);
  CodeTblAdd(0x14000000u, &LaunchLfDirEdit);
  // Bit 0x00020000 marks the page variant of an editor: 0x81 runs the field editor modally,
  // 0x20081 answers its page.
  CodeTblAdd(0x14020000u, &LfDirEditPage);
  CodeTblAdd(0x81u, &LaunchFldEdit);
  CodeTblAdd(0x20081u, &FldEditPage);
  CodeTblAdd(0x82u, &LaunchMltEdit);
  CodeTblAdd(0x20082u, &MltEditPage);
  CodeTblAdd(0x83u, &KanjiEditLaunch);
  CodeTblAdd(0x20083u, &KanjiEditPageLaunch);
  for (uint32_t code : {0x06000021u, 0x06000041u, 0x06000061u}) CodeTblAdd(code, &CatalogLaunch);
  for (uint32_t code : {0x06000022u, 0x06000042u, 0x06000062u}) CodeTblAdd(code, &TypeViewLaunch);
  CodeTblAdd(0x06000023u, &DumpViewLaunch);
  CodeTblAdd(0x26000000u, &DosDumpLaunch);
}
CCodeTblReg g_register(RegisterTools);

}  // namespace

void CEditorDlg::OnCancel() {
  // While the close box is being handled, closing_ is set and a cancel arriving here does not ask
  // the question again.
  if (closing_ || QueryClose() == 0) CToolDlg::OnCancel();
}

LRESULT CEditorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063 still compares
  // equal to SC_CLOSE, 0xF060.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    closing_ = true;
    if (QueryClose() == 0) CToolDlg::OnCancel();
    closing_ = false;
    // The message ends here whatever the answer, so the default handling cannot close the screen
    // after a refusal.
    return 0;
  }
  return CToolDlg::WindowProc(message, wParam, lParam);
}

bool CEditorDlg::DragMarks(int code) {
  if (code != GRN_DRAGSTART && code != GRN_DRAGEND) return false;
  const int row = static_cast<int>(GridGetCurCell(m_hWnd, gridId_).row);
  const int last = MarkedRows();
  if (code == GRN_DRAGSTART) {
    if (row <= last) {
      // Column 0 decides for the whole row, so its columns end up alike; DeleteRows later reads
      // the mark from column 0 too.
      const int on = GridIsSelected(m_hWnd, gridId_, 0, row) ? 0 : 1;
      for (int c = 0; c < markCols_; ++c) GridSelect(m_hWnd, gridId_, c, row, on);
    } else {
      GridSelect(m_hWnd, gridId_, kGridCurrent, kGridCurrent, 0);
    }
  } else {
    // With 5 as the last row, a drag ending in row 8 goes to row 5, and one ending in the heading
    // goes to row 1.
    const int to = row > last ? last : row;
    GridSetCurCell(m_hWnd, gridId_, 1, to < 1 ? 1 : to);
  }
  return true;
}

bool CEditorDlg::RefusedMove(int toCol, int toRow) {
  // With entry row 4 and frontier 2, row 5 is refused outright, (2, 4) is allowed, and (3, 4) is
  // allowed only if that cell is filled.
  if (toRow > entryRow_ || (toRow == entryRow_ && toCol > frontier_ && !CellFilled(toCol, toRow))) {
    Refuse();
    return true;
  }
  return false;
}

void CEditorDlg::Changing() {
  const GridPair cur = GridGetCurCell(m_hWnd, gridId_);
  const GridPair to = GridGetNotifyCell(m_hWnd, gridId_);
  const int col = static_cast<int>(cur.col), row = static_cast<int>(cur.row);
  const int toCol = static_cast<int>(to.col), toRow = static_cast<int>(to.row);
  const int key = LastKey();
  // Must come before CellLeft: a refused move keeps the cursor in its cell, which is then not
  // taken as left.
  if (MovesOn(key) && RefusedMove(toCol, toRow)) return;
  CellLeft(col, row);
  if (key == VK_RETURN) CellEntered(col, row, toCol, toRow);
}

bool CEditorDlg::ClearAllAsked(int rows) {
  if (ShowMessage(507) != IDYES) {
    ::SetFocus(Grid());
    return false;
  }
  ::SetFocus(Grid());
  // With 10 rows and `rows` 2, eight rows go from row 2 on, leaving the heading and row 1.
  if (Rows() > rows) GridDeleteRows(m_hWnd, gridId_, rows, Rows() - rows);
  return true;
}

void CEditorDlg::DeleteRows(bool focusFirst) {
  // Read before the question and the deletions, since deleting rows can move the cursor.
  const int cur = static_cast<int>(GridGetCurCell(m_hWnd, gridId_).row);
  if (ShowMessage(506) != IDYES) {
    ::SetFocus(Grid());
    return;
  }
  if (focusFirst) ::SetFocus(Grid());
  bool any = false;
  // Deleting a row shifts the ones below it up. Going from the bottom, with rows 2 and 4 marked, 4
  // goes first and 2 keeps its number. The heading, row 0, is never reached.
  for (int r = Rows() - 1; r >= 1; --r)
    if (GridIsSelected(m_hWnd, gridId_, 0, r)) {
      GridDeleteRows(m_hWnd, gridId_, r, 1);
      --entryRow_;
      any = true;
    }
  // With nothing marked and the cursor in the heading no row is deleted, but RowsDeleted is still
  // called.
  if (!any && cur >= 1) {
    GridDeleteRows(m_hWnd, gridId_, cur, 1);
    --entryRow_;
  }
  // `cur` is the row number from before the deletions, so it may now lie past the last row.
  RowsDeleted(cur);
}
