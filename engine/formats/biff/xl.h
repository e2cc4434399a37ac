// The MS-Excel workbook layer: one workbook job at a time, rows handed in and out as a
// buffer of 256 typed cells. Results are 16-bit: 0 success, -1 failure or no job, -2 the
// second kind of failure each function names.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// One cell. Process-only (it holds a real pointer, so it is larger than its 32-bit form).
struct XlCell {
  uint8_t type;      // 0 empty, 1 text, 2 number, 3 formula with a text result, 4 formula
                     // with a number result, 5 blank with a border
  uint8_t align;     // 1 general, 2 left, 3 right, 4 centre; writing also 10 date, 20 time
  uint8_t kind;      // 0 plain, 1 thousands, 2 yen, 3 yen and thousands; date/time style
  uint8_t decimals;  // 0-9; 0xFF read: none from the format; 10 or more written: none given
  uint8_t top, left, bottom, right;  // line styles 0-7
  int16_t length;
  char* data;        // new[]-allocated, followed by a NUL; freed by XlXfmCls
};
struct XlRow {
  uint16_t reserved;
  uint16_t flavour;  // 5 BIFF5, 7 BIFF8
  uint16_t end;      // 1 when the reader met the end of the sheet
  uint16_t spare;    // keeps the row number on a 4-byte boundary
  uint32_t row;      // 1-based row number (32 bits, so BIFF8's row 65,536 has its number)
  uint32_t count;    // cell records of the row; after XL_InfoGet the sheet's row bound
  uint8_t widths[256];
  XlCell cells[256];
};
#pragma pack(pop)

struct XlXfNode {
  uint16_t font, format;
  uint8_t align, top, left, bottom, right;
};
struct XlFmtNode {
  uint16_t index;
  uint8_t kind, decimals;
};

extern "C" {

int16_t XL_VerChk(const char* path);
int16_t XL_Open(const char* path, XlRow* row, int16_t mode);
int16_t XL_InfoGet(const char* sheet, XlRow* row);
int16_t XL_FposSet(const char* sheet);
int16_t GetSheet(int16_t next, char* name);
int16_t XL_Read(XlRow* row, const char* sheet);
void XlXfmCls(XlRow* row);
// -1 when a workbook being written could not be completed (nothing of it is left).
int16_t XL_Close(XlRow* row);
int16_t XL_Begin();
int16_t XL_Write_Init2(const char* path, const char* const* sheets, XlRow* row);
int16_t XL_Write_Init(const char* path, const char* sheet, XlRow* row);
int16_t XL_Sheet_Init(int16_t sheet, XlRow* row, int16_t flavour);
// -2 when the row lies beyond the last row of the flavour (or is row 0): nothing of the row
// is written.
int16_t XL_Write(XlRow* row);
int16_t XL_WriteSel(int16_t column, int32_t rowIndex, XlCell* cell, int16_t flavour);
int16_t XL_Write_Data(uint16_t type, uint16_t length, const void* data);
int16_t XL_Write_Term();
int16_t XL_Close2();  // as XL_Close
int16_t XL_End();
XlXfNode* GetXlXfTbl(int16_t index);

// Services of the spreadsheet converters that the layer uses.
int32_t GetSheetName(const char* path, char* name);
int32_t ChkHani(int32_t kind, const char* first, const char* last);
void SetMode95(int32_t flag);

}  // extern "C"

// Highest 0-based row index of each flavour.
constexpr int32_t kXlLastRow5 = 16383, kXlLastRow8 = 65535;

// Where spooled cell records go while a workbook is collected (direct flag 0): the engine's
// temporary-file layer. Same framing as the stream; 0 or -1.
using XlSpoolFn = int16_t (*)(uint16_t type, uint16_t length, const void* data);
void XlSetSpool(XlSpoolFn fn);

// Installs the layer's services to the engine core: the spool, the cell-range check and
// the sheet lists.
void RegisterWorkbookHooks();

// Ends the layer's job, dropping a workbook being written (a cancelled export): the file of
// its name stays as it was.
void XlAbandon();

// The row scans of XL_Write and XlXfmCls on their plain path even where the processor has
// AVX2 (tests and the fuzz target compare both).
void XlScanBaseline(bool on);

// Why the last XL_Open for reading failed, so that callers can tell a file that is not a
// workbook from a damaged one and from one that cannot be opened.
enum XlOpenFailure : int32_t { kXlOpenNone = 0, kXlOpenCannot, kXlOpenNotWorkbook, kXlOpenDamaged, kXlOpenNoSheet };
XlOpenFailure XlLastOpenFailure();

// The formula translator's flavour switch (1 BIFF5 token layout, 0 BIFF8).
int32_t XlMode95();

class CBufStream;
// Reading a bare workbook stream (no compound file around it): the fuzz targets' way in.
int16_t XL_OpenStream(CBufStream* stream, int biff8, XlRow* row);
