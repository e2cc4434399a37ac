// The MS-Excel record converter: office records to and from one sheet of a workbook, one
// record a row, one field a column. Exports run in two passes (records to a spool of cell
// records per list entry, then every spool into one workbook); imports read one sheet.
// Results are the converter's 16-bit codes: 0 done, 1 one step done (call again).
#pragma once
#include <cstdint>
#include <string>

#include "engine/formats/biff/xl.h"
#include "engine/datafile/xfmprm.h"

extern "C" {
int16_t ExcelInit(int16_t direction, ibxfmprm_s* prm, xlsprm_s* xls, int16_t notFirst);
int16_t XLtoIB_Xfm(ibxfmprm_s* prm, xlsprm_s* xls);
int16_t IBtoXL_Xfm(ibxfmprm_s* prm, xlsprm_s* xls);
int16_t ExcelTerm(int16_t result, int32_t count, ibxfmprm_s* prm, xlsprm_s* xls);
// Second pass; `sheets` is the list's sheet names, a null pointer after the last.
int16_t TmpXlInitCsv(ibxfmprm_s* prm, xlsprm_s* xls, const char* const* sheets, int16_t entry);
int16_t TempToXlCsv(ibxfmprm_s* prm, xlsprm_s* xls);
int16_t TmpXlTermCsv(ibxfmprm_s* prm, int16_t last);
int16_t IBtoXL_MltStop(ibxfmprm_s* prm, const char* sheet);

// The macro cell reader over the export side.
int16_t IbGetInit(ibxfmprm_s* prm, xlsprm_s* xls);
int16_t IbGetInit2(void);
int16_t IbGet(int32_t* column, int32_t* row, char* text);
void IbGetTerm(void);
int16_t IbGetWidth(int16_t column);
}  // extern "C"

namespace xlconv {
// Converter result codes.
enum : int16_t {
  XC_SHORTREC = 151, XC_NOTBOOK = 152, XC_READ = 153, XC_WRITE = 154, XC_SHEET = 155,
  XC_WORK = 156, XC_WORKREAD = 157, XC_SPOOL = 158
};
// 1 when the second pass of the current export created its workbook (what a cancelled
// export may delete); kept until the next export starts.
bool WorkbookCreated();
// The spool's name of an entry (trailing blanks cut); a later entry of the same export
// with this name has "~2", "~3" ... added.
std::string WorkName(const ibxfmprm_s* prm);
// Deletes the work files of every entry of the export and ends the workbook layer's job:
// the end of an export that gets no second pass.
void DropWork();
// A cancelled second pass: the workbook being written is dropped (a file of its name stays
// as it was) and the layer's job ends.
void DropBook();
}  // namespace xlconv

namespace xlconv {
// The module state the macro cell reader shares with the converter.
XlRow* Row();
int16_t Header();
bool& WorkOpen();
bool& ConvOpen();
const uint8_t* Widths();
void ClearFlags();
void DropRow();
}  // namespace xlconv
