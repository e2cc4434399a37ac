// The screens of the diskette tools and editors, as their launchers create them.
// Windows build only.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/pages/prmdlg.h"
#include "app/tools/core/pages.h"
#include "app/tools/grid/grid.h"
#include "app/tools/grid/gridclient.h"
#include "engine/core/prmblock.h"

// A screen of this family: a framework page on its template.
class CToolDlg : public CPrmDlg {
 public:
  CToolDlg(UINT templ, CWnd* parent) : CPrmDlg(templ, parent) {}

 protected:
  // The GRID's notifications (WM_COMMAND from the GRID control `gridId`), OK (7008) and the
  // screen's own buttons; the rest goes to the framework.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The GRID's edit reports navigation keys only; Space, which the lists toggle with, is
  // taken here before it reaches the hidden edit and reported as a GRN_KEY.
  BOOL PreTranslateMessage(MSG* msg) override;
  int LastKey() const;
  virtual void OnGrid(int code) {}
  virtual bool OnButton(int id) { return false; }  // true: handled
  // Subclasses the GRID placeholder `id` (once) and defines it; false when it cannot be.
  bool DefineGrid(int id, int cols, int rows, std::vector<GridTag> tags);
  HWND Grid() const { return ::GetDlgItem(m_hWnd, gridId_); }
  CGrid grid_;
  int gridId_ = 0;
  bool spaceKey_ = false;
};

CToolDlg* NewLwDocList(CWnd* parent, bool exclusive);
CToolDlg* NewFileSel(CWnd* parent, filprm_s* files, bool single);
CToolDlg* NewLfDirList(CWnd* parent, lfselprm* sel, bool single);
CToolDlg* NewCatalog(CWnd* parent);
CToolDlg* NewTypeView(CWnd* parent);
CToolDlg* NewDump(int mode, CWnd* parent);
CToolDlg* NewKanjiEdit(CWnd* parent);

// The special-kanji editor's file dialogs (open or save; a .ktb or a text file), starting
// from `start`; true with *path set when the user chose a file. Tests replace it; null puts
// the system's dialogs back.
using KanjiPathFn = bool (*)(HWND owner, bool save, bool text, const std::string& start, std::string* path);
void SetKanjiPathFn(KanjiPathFn fn);

// ---- Drawing and printing, shared by the screens ----------------------------------------

// An owner-drawn cell of a GRID (WM_DRAWITEM with the cell's GridDrawInfo): the item filled
// with the cell's background, each text line at the cell's text place, clipped to its clip
// rectangle, one height of "X" below the one before.
void DrawGridCellLines(const DRAWITEMSTRUCT& d);

// The two frames of the tool prints: the views' (type view, catalogue, dump) and the
// editors' (field information, multi-layout: the driver makes the copies; special kanji).
struct ToolPrint {
  const char* docName;  // "VUDUVU32-Doc" or "DIRORE-Doc"
  DWORD dialogFlags;    // PD_RETURNDC, or PD_RETURNDC with PD_NOSELECTION,
                        // PD_USEDEVMODECOPIESANDCOLLATE and PD_HIDEPRINTTOFILE
  int glyphWidth;       // 0.01 mm: 192 the views, 175 the editors
  bool editor;          // the focus goes back to `grid` after the dialog
  // The page routine over the sink with the paper size of the chosen printer (DEVMODE
  // paper code, 0 when there is none): the pages printed, or -1 when the sink stopped.
  std::function<int(toolprint::LineSink&, int16_t paper)> pages;
};
constexpr DWORD kViewPrintFlags = PD_RETURNDC;
constexpr DWORD kEditorPrintFlags = PD_RETURNDC | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
ToolPrint ViewPrint(std::function<int(toolprint::LineSink&, int16_t)> pages);
// The field-information and multi-layout prints (kanji: false gives the special-kanji print's
// PD_RETURNDC alone).
ToolPrint EditorPrint(std::function<int(toolprint::LineSink&, int16_t)> pages, bool driverCopies = true);

// The frame: the printer dialog, the print job, the copies the dialog asks of the program
// (with PD_RETURNDC alone), the device cleaned up. A failing StartDoc, StartPage, EndPage
// or EndDoc stops the job and shows message 138. Answers 1 printed, 0 cancelled, -1 failed.
int RunToolPrint(HWND owner, HWND grid, const ToolPrint& job);

// The printer dialog the frame runs (PrintDlgA); tests replace it, null puts it back.
using ToolPrintDlgFn = BOOL(WINAPI*)(LPPRINTDLGA);
void SetToolPrintDlgFn(ToolPrintDlgFn fn);

// The column-0 texts of GRID rows `from` to `to` (inclusive; clipped to the GRID's rows).
std::vector<std::string> GridColumnTexts(HWND dlg, int gridId, int from, int to);

// ---- The LANFILE directory, field-information and multi-layout editors ----------------

// The table editors (special kanji, LANFILE directory, field information, multi-layout): the
// close question `QueryClose` (0: the screen may close) asked by OK, Esc, the close box and
// the tools tab (0x606); rows 1 to the marked rows (the entry row) marked whole by a drag
// over `markCols` columns; the entry row's navigation rules; and, for the editors that use
// them (not the LANFILE one), the cell change, 行削除 and 全クリア's question.
class CEditorDlg : public CToolDlg {
 public:
  CEditorDlg(UINT templ, CWnd* parent, int markCols) : CToolDlg(templ, parent), markCols_(markCols) {}

 protected:
  virtual int QueryClose() = 0;
  int OnQueryLeavePage() override { return QueryClose(); }
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The last row a drag marks (the entry row unless the editor counts otherwise).
  virtual int MarkedRows() { return entryRow_; }
  // GRN_DRAGSTART toggles the mark of the row under the cursor (columns 0 to markCols - 1; a
  // row past the marked rows only loses the current cell's mark); GRN_DRAGEND puts the cursor
  // into column 1 of that row, kept within rows 1 to the marked rows. True when `code` was one.
  bool DragMarks(int code);
  // A click, Down, Right or Page Down: refused (true, the cursor kept) past the entry row, and
  // in the entry row past the frontier unless CellFilled(col, row) says the cell holds something.
  static bool MovesOn(int key) { return key == 1 || key == VK_DOWN || key == VK_RIGHT || key == VK_NEXT; }
  bool RefusedMove(int toCol, int toRow);
  virtual bool CellFilled(int col, int row) { return false; }
  void Refuse() { GridSetCurCell(m_hWnd, gridId_, kGridCurrent, kGridCurrent); }
  // GRN_CHANGING, the cursor leaving the current cell (col, row) for the notified one: a
  // refused move (MovesOn, RefusedMove) ends there; otherwise the editor takes the cell it
  // leaves (CellLeft), and with Enter the input of that cell (CellEntered).
  void Changing();
  virtual void CellLeft(int col, int row) {}
  virtual void CellEntered(int col, int row, int toCol, int toRow) {}
  // 行削除: message 506. No puts the focus back into the GRID. Yes deletes the rows marked in
  // column 0, bottom up, or else the current row, the entry row moving up one for each, and
  // hands the row that was current to RowsDeleted, which refills the table; with
  // `focusFirst` the focus goes into the GRID before the rows go.
  void DeleteRows(bool focusFirst = false);
  virtual void RowsDeleted(int cur) {}
  // 全クリア's question 507: no puts the focus back into the GRID (false); yes focuses it and
  // cuts the table back to `rows` rows, the heading included (true: the editor clears them).
  bool ClearAllAsked(int rows);
  // The GRID's rows, the heading row included.
  int Rows() const { return static_cast<int>(GridGetSize(m_hWnd, gridId_).row); }
  int frontier_ = 1, entryRow_ = 1;

 private:
  int markCols_;
  bool closing_ = false;
};

CToolDlg* NewLfDirEdit(CWnd* parent);
CToolDlg* NewFldEdit(CWnd* parent);
CToolDlg* NewMltEdit(CWnd* parent);
// The engine's field set and conversion table, allocated when missing: 0, or 62 (message
// shown) when they cannot be.
int FldEngineTables();

// The field and multi-layout editors' file dialogs (open or save; a .fld, or a .mlt when
// `mlt`), starting from `start`; true with *path set when the user chose a file. Tests
// replace it; null puts the system's dialogs back.
using LayoutPathFn = bool (*)(HWND owner, bool save, bool mlt, const std::string& start, std::string* path);
void SetLayoutPathFn(LayoutPathFn fn);
bool LayoutPath(HWND owner, bool save, bool mlt, const std::string& start, std::string* path);

// Before an editor rewrites its rows: the cursor onto the row-number label (0, 1), so that
// no GRID editor is open on a cell being rewritten (a new attribute of the current cell
// hands its open editor the empty text under it, and the editor then stores that).
inline void ToolParkCursor(HWND dlg, int id) { GridSetCurCell(dlg, id, 0, 1); }

// One GRM_SETATTRS record (mode 0x1000 down a column, 0x2000 along a row) and the end word.
void ToolSetAttrs(HWND dlg, int id, int32_t mode, int32_t col, int32_t row, int32_t count, uint32_t attr,
                  uint32_t background, uint32_t text);
// The editors' cells: the row-number cell of the current row and the heading of the current
// column filled with `lit` and written in yellow; label cells outside columns 0 and
// `plainFrom` onward struck through with `strike` when given; the highlighted heading cells
// redrawn when the current cell moved.
void ToolDrawEditorCell(HWND dlg, int id, const DRAWITEMSTRUCT& d, HBRUSH lit, HPEN strike, int plainFrom);
