// LANPLAN sheets to MS-Excel workbooks and back, through work files of the engine's
// temporary folder. LANPLAN to Excel runs in two passes over a conversion list: each entry's
// cells go into a work file of workbook cell records, then one workbook is built with a sheet
// per entry. Excel to LANPLAN copies the sheet's rows into a work file, then writes the
// LANPLAN lines from it (the top borders of a row becoming the bottom lines of the row above).
#pragma once
#include <cstdint>

extern "C" {
struct lpxlprm {
  uint16_t direction;  // 0 LANPLAN to workbook, 1 workbook to LANPLAN
  uint16_t device;
  const char* lpName;
  const char* xlPath;
  const char* sheet;   // direction 1: the sheet to read; empty for the first with cells
  uint16_t format;     // direction 0: 5 Excel 95 (BIFF5), 7 Excel 97 (BIFF8); direction 1: 1
                       // LANPLAN 3, else LANPLAN 5
  int32_t startRow, endRow;  // 1-based
  uint16_t startCol, endCol;
  uint16_t openMode;   // 2 replaces an existing LANPLAN file, else creates
  uint16_t shift;      // formula shift: references move with the range's corner
  uint8_t valueMode;   // 1 keeps the value of a formula without an exact translation
};

// Results: 0 done, 100 call again, the LANPLAN converters' codes otherwise (1 bad range, 2
// the LANPLAN file exists, 5 memory, 6 nothing converted, 7 no LANPLAN file, 11/12 LANPLAN
// read/write, 13 not a LANPLAN sheet, 20-22 work file, 30-35 workbook, 90 a declined
// diskette, 99 not open).
// continued: 0 for the first entry of a list, 1 for the later ones.
int16_t LpXlInit(const lpxlprm* prm, int16_t continued);
int16_t XlToLp(void);
int16_t LpXlTerm(void);
int16_t LpToTmp(void);
int16_t LpTmpTerm(const lpxlprm* prm);
// sheets: every entry's sheet name, a null pointer after the last.
int16_t TmpXlInit(const lpxlprm* prm, const char* const* sheets, int16_t entry);
int16_t TempToXl(void);
int16_t TmpXlTerm(const lpxlprm* prm, int16_t last);
// Progress: the current row while copying, the step counter while converting; the maximum is
// twice the row limit. 0 when no conversion is open.
int32_t GetRecNo(void);
int32_t GetRecMax(void);
}

namespace lanplan {
// Rows of the range that held cells in the entry converted last (pass 0), and in the one
// still open.
int32_t XlRowsConverted();
int32_t XlRowsOfEntry();
// Ends an export that gets no pass 1 (or whose pass 1 was cancelled): every entry's work
// files are deleted and a workbook being written is dropped (a file of its name stays as it
// was).
void XlDropExport();
// The Plan cell reader's use of the first pass: the open work file of cell records
// (rewound), and the sheet's column widths.
int16_t XlWorkRewind();
const uint8_t* XlWidths();
}  // namespace lanplan
