// Client functions of the GRID: the screen's dialog and the GRID's control id first;
// column = row = -999 stands for the current cell. Windows build only.
#pragma once

#include <windows.h>

#include <cstdint>

// The halves are unsigned, so compare them with 65535; a test for a negative value never succeeds.
struct GridPair {
  uint32_t col, row;  // unsigned 16-bit halves (65535 for none)
};

// Counts only when col and row both hold it; with one alone the pair is passed on unchanged.
constexpr int kGridCurrent = -999;

// Overwrites col and row with the current cell when both are kGridCurrent, at the cost of one
// message to the control; other values stay as they are.
void GridResolveCell(HWND dlg, int id, int& col, int& row);
void GridSetText(HWND dlg, int id, int col, int row, const char* text);
void GridSetNumber(HWND dlg, int id, int col, int row, int32_t value);
LRESULT GridSetCode(HWND dlg, int id, int col, int row, const char* code);
LRESULT GridSelect(HWND dlg, int id, int col, int row, int on);
// The call passes the buffer's address without a size, so the caller must provide room for the
// whole text.
int GridGetText(HWND dlg, int id, int col, int row, char* buffer);
int32_t GridGetNumber(HWND dlg, int id, int col, int row);
int GridGetCode(HWND dlg, int id, int col, int row, char* buffer);
int GridIsSelected(HWND dlg, int id, int col, int row);
GridPair GridGetCurCell(HWND dlg, int id);
int GridSetCurCell(HWND dlg, int id, int col, int row);
int GridGetLastKey(HWND dlg, int id);
void GridSetColors(HWND dlg, int id, int col, int row, COLORREF text, COLORREF background);
void GridSetStyle(HWND dlg, int id, int col, int row, uint32_t flags);
LRESULT GridSetLabel(HWND dlg, int id, int col, int row, int on);
// row is a plain index here and in the other functions that take a row or a column alone:
// kGridCurrent is not resolved.
int GridInsertRows(HWND dlg, int id, int row, int count);
int GridDeleteRows(HWND dlg, int id, int row, int count);
GridPair GridGetSize(HWND dlg, int id);
void GridShowCell(HWND dlg, int id, int col, int row);
void GridRedrawCell(HWND dlg, int id, int col, int row);
uint32_t GridGetAttr(HWND dlg, int id, int col, int row);
void* GridGetEditPlace(HWND dlg, int id);
void GridSetRowHeight(HWND dlg, int id, int row, int pixels);
void GridSetColWidth(HWND dlg, int id, int col, int pixels);
void GridSetLines(HWND dlg, int id, int col, int row, int lines);
int GridGetLines(HWND dlg, int id, int col, int row);
int GridIsDragAnchor(HWND dlg, int id);
void GridSetLength(HWND dlg, int id, int col, int row, int length);
// col and row name a cell and may both be kGridCurrent; cols and rows are not resolved.
void GridMerge(HWND dlg, int id, int col, int row, int cols, int rows);
void GridSetLineText(HWND dlg, int id, int col, int row, int line, const char* text);
GridPair GridGetNotifyCell(HWND dlg, int id);
int GridIsCellVisible(HWND dlg, int id, int col, int row);
void GridSetActiveSize(HWND dlg, int id, int cols, int rows);
GridPair GridGetActiveSize(HWND dlg, int id);
int GridGetRowHeight(HWND dlg, int id, int row);
GridPair GridHitTest(HWND dlg, int id, int x, int y);
