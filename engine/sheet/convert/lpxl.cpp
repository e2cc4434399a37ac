// LANPLAN sheets and MS-Excel workbooks, one row per call, through the engine's work files.
// The source is opened and checked before the target is touched.
#include "engine/sheet/convert/lpxl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pathutil.h"
#include "engine/core/xfm.h"
#include "engine/formats/biff/xl.h"
#include "engine/sheet/formula/formula.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpaccess.h"
#include "platterlib/codes/textutil.h"

namespace {

constexpr int kXlCols = 256;
// The Excel-to-LANPLAN work file holds, for a row with content, {1, row} and 256 bytes of top
// lines, then {2, row}, then one {3, column} record per cell. ReadLine relies on exactly this
// order.
constexpr uint16_t kTagTops = 1, kTagRow = 2, kTagCell = 3;    // Excel-to-LANPLAN work file
constexpr uint16_t kTagLastRow = 1, kTagWidths = 2;            // the companion work file
// Longest workbook record TempToXl takes back from the work file; a longer one ends the pass with
// 21.
constexpr size_t kRecordRoom = 10000;

// Turns the result of LP_Open into a converter message number. Codes 1 to 5 mean the same on both
// sides; a code without a case, negative ones included, becomes 99.
int16_t MapOpen(int16_t rc) {
  switch (rc) {
    case 1: case 2: case 3: case 4: case 5: return rc;
    case 6: return 7;
    case 7: return 10;
    case 8: return 13;
    default: return 99;
  }
}

// LANPLAN line kinds and Excel border styles.
uint8_t ToXlBorder(uint8_t k) { return k >= 1 && k <= 3 ? k : 0; }
// LANPLAN version 1 only knows line or no line, so a style from 1 to 7 gives 1 there. For the
// other version the table picks the kind: style 5 gives 2, style 4 gives 3. Styles outside 1 to 7
// give no line.
uint8_t ToLpLine(uint8_t style, int lpVersion) {
  if (style < 1 || style > 7) return 0;
  if (lpVersion == 1) return 1;
  static const uint8_t kMap[8] = {0, 1, 2, 3, 3, 2, 1, 3};
  return kMap[style];
}

// The name part of the LANPLAN file name (a PC file's name without folder and extension).
std::string WorkBase(uint16_t device, const char* lpName) {
  std::string n = lpName ? lpName : "";
  if (device == kLpPcFile) {
    char* name = nullptr;
    SplitPath(n.c_str(), nullptr, nullptr, &name, nullptr);
    n = name ? name : "";
    delete[] name;
    // A path written with slashes: its last part (0x2F is never a second byte of Shift-JIS).
    const size_t slash = n.rfind('/');
    if (slash != std::string::npos) n = n.substr(slash + 1);
  }
  // StrTrimRightMb trims in place, so it gets a writable copy with its own terminating NUL.
  std::vector<char> b(n.begin(), n.end());
  b.push_back(0);
  StrTrimRightMb(b.data());
  n = b.data();
  return n.empty() ? "Error" : n;
}

// One cell going into the workbook, with its data.
struct OutCell {
  // The cell's data pointer leads into the vector beside it. Set renews both together; a plain
  // copy of an OutCell would still point into the buffer of the first one.
  XlCell cell{};
  std::vector<char> data;
  void Set(const void* p, size_t n) {
    data.assign(static_cast<const char*>(p), static_cast<const char*>(p) + n);
    // The closing NUL is there for readers of C strings and is not counted in the length.
    data.push_back(0);
    cell.data = data.data();
    cell.length = int16_t(n);
  }
};

// An entry of the LANPLAN-to-Excel list: its work files.
struct Entry {
  std::string name;
  // True while the entry has no work files to read or delete, both before they are created and
  // after pass 1 has used them up.
  bool done = false;
};

// What lives from entry 1 of pass 0 to the last entry of pass 1.
struct Export {
  std::vector<Entry> entries;
  // 0 means no entry is at hand.
  size_t current = 0;  // 1 + the index of the entry at hand
  uint16_t flavour = 7;
  bool begun = false, bookOpen = false, workOpen = false, sheetEnd = false, ended = false;
  XlRow row{};
  std::vector<uint8_t> rec;
  int32_t spoolPos = 0, spoolRow = 0, lastRow = 0, step = 0;
};
Export* ex = nullptr;

// State of one conversion, from LpXlInit to its Term call. The open flags tell ReleaseConv what is
// still held, so whoever closes something early must also clear its flag.
struct Conv {
  lpxlprm prm{};
  std::string lpName, xlPath, sheet;
  int16_t lpVersion = 0;
  uint16_t flavour = 7;
  int32_t startRow = 1, endRow = 16384, rowLimit = 0;
  int startCol = 1, endCol = 512;
  int32_t row = 0, rows = 0, step = 0;
  bool lpOpen = false, workOpen = false, sikiOpen = false, bookOpen = false, created = false;
  int phase = 0;        // Excel to LANPLAN: 0 copying, 1 converting
  uint16_t end = 0;     // 1 the work file read to its end, 2 stopped at a declined diskette
  int32_t lastLine = 0; // Excel to LANPLAN: the row of the line written last
  // The top borders read ahead in the work file: the next row's, or the bottom lines of a
  // line of their own.
  bool topsValid = false, topsAlone = false;
  // Counted from 1 at the first row of the range, not at the top of the workbook sheet.
  int32_t topsRow = 0;
  uint8_t tops[kXlCols] = {};
  // LANPLAN to Excel: for each column the bottom line of the cell in the row above, which becomes
  // the top border of the cell below it.
  uint8_t carried[512] = {};
  ibmhdl_s h{};
  Lp3Sheet s3{};
  Lp5Sheet s5{};
  LpLine line{};
  XlRow xrow{};
  uint8_t widths[kXlCols] = {};
  std::vector<uint8_t> buf, formula;
  Conv() : buf(4096), formula(4096) {}
};
Conv* cv = nullptr;
int32_t g_rowsConverted = 0;

// Deletes the entry's work file and its companion; closing with 1 deletes. A file that does not
// open is passed over, so this also serves an entry with only one of the two.
void DeleteWork(const std::string& name) {
  if (TmpOpen2(name.c_str()) == 0) TmpClose2(1);
  if (TmpOpen2(("ETC_" + name).c_str()) == 0) TmpClose2(1);
}

// Closes and frees whatever the flags say is held. The work file of Excel to LANPLAN is deleted,
// while that of LANPLAN to Excel is kept, because pass 1 still has to read it. A call with nothing
// at hand returns at once.
void ReleaseConv() {
  if (!cv) return;
  if (cv->lpOpen) LP_Close(&cv->h, &cv->line);
  lpsp_alldel(&cv->line);
  if (cv->bookOpen) XL_Close(&cv->xrow);
  XlXfmCls(&cv->xrow);
  if (cv->workOpen) TmpClose2(cv->prm.direction == 1 ? 1 : 0);
  if (cv->sikiOpen) siki_term();
  delete cv;
  cv = nullptr;
}

// Ends the export in whatever state it is: the open work file and those of entries not yet done
// are deleted, and an unfinished workbook is abandoned. XL_End is called only when the job was
// begun but no workbook is open.
void ReleaseExport() {
  if (!ex) return;
  if (ex->workOpen) TmpClose2(1);
  for (Entry& e : ex->entries)
    if (!e.done) DeleteWork(e.name);
  if (ex->bookOpen) XlAbandon();
  else if (ex->begun) XL_End();
  XlXfmCls(&ex->row);
  delete ex;
  ex = nullptr;
}

// Columns count from 1. A column outside the sheet's table or with width 0 takes the sheet's
// default width in version 2, and 10 when that is 0 too or the sheet is version 1.
int LpWidth(const Conv& c, int col) {
  int w = 0;
  if (c.lpVersion == 1) w = col >= 1 && col <= 64 ? c.s3.width[col - 1] : 0;
  else w = col >= 1 && col <= 512 ? c.s5.width[col - 1] : 0;
  if (!w && c.lpVersion == 2) w = c.s5.defWidth;
  return w ? w : 10;
}

// ---------------------------------------------------------------------------------------
// LANPLAN to Excel, pass 0

int16_t OpenLpToXl(Conv& c, const lpxlprm* prm, int16_t continued) {
  c.flavour = prm->format;
  if (c.flavour != 5 && c.flavour != 7) return 34;
  // All entries go into one workbook, so a continued call needs a running export of the same
  // flavour.
  if (continued && (!ex || ex->flavour != c.flavour)) return 99;
  if (!continued) {
    ReleaseExport();
    ex = new (std::nothrow) Export();
    if (!ex) return 5;
    ex->flavour = c.flavour;
    if (XL_Begin() != 0) {
      // A job left over by a run that never ended; this export is a new one.
      XL_End();
      if (XL_Begin() != 0) return 5;
    }
    ex->begun = true;
  }
  // Every entry has its place in the list, so pass 1 finds each by its number; same-named
  // entries keep their work files apart.
  Entry e;
  const std::string base = WorkBase(prm->device, c.lpName.c_str());
  e.name = base;
  auto taken = [&](const std::string& n) {
    for (const Entry& o : ex->entries)
      if (o.name == n) return true;
    return false;
  };
  // Three sheets named SALES get the work files SALES, SALES~2 and SALES~3.
  for (int k = 2; taken(e.name); ++k) e.name = base + "~" + std::to_string(k);
  // Stays true until TmpCreate2 succeeds. If the open fails before that, pass 1 gives this entry
  // an empty sheet instead of looking for a file.
  e.done = true;  // no work files yet
  ex->entries.push_back(e);
  ex->current = ex->entries.size();
  // The sheet before the work file: nothing is written for a sheet that cannot be read.
  int16_t rc = LP_Open(&c.h, &c.lpVersion, 0, prm->device, c.lpName.c_str(), 1);
  // The error returns here leave everything open; LpXlInit's fail cleans up by the flags.
  if (rc) return MapOpen(rc);
  c.lpOpen = true;
  if (LP_ReadS(&c.h, c.lpVersion, &c.s3, &c.s5) != 0) return 11;
  // The workbook layer writes its records through Tmp_Write, so XL_WriteSel in LpToTmp fills the
  // work file created next and not a workbook.
  XlSetSpool(&Tmp_Write);
  if (TmpCreate2(e.name.c_str()) != 0) return 20;
  c.workOpen = true;
  ex->entries.back().done = false;
  if (c.lpVersion == 2) {
    c.endRow = std::min(c.endRow, 8192);
    // A workbook sheet has 256 columns, so the range is cut to that width: from column 100 to 512
    // it ends at 355.
    c.endCol = std::min(std::min(c.endCol, c.startCol + 255), 512);
    c.rowLimit = std::min<int32_t>(c.endRow, c.s5.lastRow);
  } else {
    c.endRow = std::min(c.endRow, 255);
    c.endCol = std::min(c.endCol, 64);
    c.rowLimit = std::min<int32_t>(c.endRow, c.s3.lastRow);
  }
  // The range can become empty only now, after the limits of the sheet version are applied.
  if (c.startCol > c.endCol || c.startRow > c.endRow) return 1;
  std::memset(c.widths, 8, sizeof c.widths);
  // The widths are stored from index 0 for the first column of the range, as the cells are.
  for (int col = c.startCol; col <= c.endCol; ++col) c.widths[col - c.startCol] = uint8_t(LpWidth(c, col));
  return 0;
}

// A LANPLAN cell as the workbook cell at (xc, xr); false when it gives none.
bool ToXlCell(Conv& c, const LpCell& lc, int xc, int xr, OutCell* out) {
  out->cell = XlCell{};
  out->data.clear();
  XlCell& x = out->cell;
  x.align = lc.pos;
  x.kind = lc.style;
  // A negative count means no decimals are given; 10 passes that on to the workbook layer.
  x.decimals = lc.dec >= 0 ? uint8_t(lc.dec) : 10;
  auto text = [&](const uint8_t* p, size_t n) {
    x.type = 1;
    out->Set(p, n);
  };
  auto number = [&](const uint8_t* p) {
    x.type = 2;
    out->Set(p, 8);
  };
  switch (lc.kind) {
    case 1:
      // A blank cell of the sheet (its ruled lines) stays a cell: one blank.
      if (lc.len == 0) text(reinterpret_cast<const uint8_t*>(" "), 1);
      else text(lc.data, lc.len);
      return true;
    case 2:
      if (lc.len != 8) return false;
      number(lc.data);
      return true;
    case 3:
    case 4: {
      if (lc.len < 2) return false;
      // A formula cell is a two-byte length, low byte first, then the tokens, then the stored
      // result. With 20 bytes and a length of 10, the tokens are bytes 2 to 11 and the last 8 are
      // the result.
      const int fl = lc.data[0] | lc.data[1] << 8;
      if (fl + 2 > lc.len) return false;
      const uint8_t* f = lc.data + 2;
      const uint8_t* res = f + fl;
      const int rest = lc.len - 2 - fl;
      // The translation is the formula field (token count and tokens); the stored result
      // follows it, as the workbook layer reads formulas.
      int16_t n = int16_t(c.formula.size()), kind = 0;
      int16_t r = lpstoxls(int16_t(xc), int16_t(xr), int16_t(c.lpVersion - 1), f, int16_t(fl),
                           int16_t(c.flavour), c.formula.data(), &n, &kind);
      if (r == 0 && n >= 2) {
        x.type = lc.kind;
        std::vector<uint8_t> d(c.formula.begin(), c.formula.begin() + n);
        if (rest > 0) d.insert(d.end(), res, res + rest);
        out->Set(d.data(), d.size());
        // For result kinds 1 and 2 the translator's answer overrides the alignment and style taken
        // from the LANPLAN cell.
        if (kind == 1) x.align = 10, x.kind = 3;
        if (kind == 2) x.align = 20, x.kind = 4;
        return true;
      }
      // Result 1 means the buffer holds the formula as text. It goes out as a type 5 cell, unless
      // valueMode 1 asks for values, in which case the stored result below is used.
      if (r == 1 && c.prm.valueMode != 1) {
        x.type = 5;
        out->Set(c.formula.data(), size_t(n));
        return true;
      }
      // The stored result.
      if (lc.kind == 3) {
        if (rest < 2) return false;
        // The text length is cut to the bytes really there: a length of 50 with 12 bytes left
        // gives 10 characters' worth of bytes.
        const int tl = std::min(res[0] | res[1] << 8, rest - 2);
        text(res + 2, size_t(tl));
        return true;
      }
      if (rest < 8) return false;
      number(res);
      return true;
    }
    default:
      return false;
  }
}

// Sets the progress to its end for pass 0 and flushes the work file. 0 tells the caller that no
// rows are left, -1 that the flush failed.
int16_t FinishPass0(Conv& c) {
  c.step = c.rowLimit;
  if (Tmp_Fput() != 0) return -1;
  return 0;
}

}  // namespace

// Each call puts one row of the range into the work file and returns 100, or 0 at the end. Rows
// that give nothing to write because they lie before the range are passed over within the same
// call.
extern "C" int16_t LpToTmp(void) {
  if (!cv || cv->prm.direction != 0 || !cv->workOpen) return 99;
  Conv& c = *cv;
  // Reading starts one row above the range, since that row's bottom lines are the top borders of
  // the first one. With startRow 5, row 4 only fills carried and row 5 becomes workbook row 0.
  const int firstRow = std::max(1, c.startRow - 1);
  for (;;) {
    const int row = ++c.row;
    if (row > c.endRow) return FinishPass0(c);
    if (c.lpVersion == 1) {
      if (row > c.s3.lastRow) return FinishPass0(c);
      if (row < c.s3.firstRow) continue;
    } else {
      // Past the last known row mlt_red_chk is asked for more of the sheet: 1 means there is none,
      // a negative result is a read error. Otherwise s5 has a new last row, and it is tested
      // again.
      while (row > c.s5.lastRow) {
        int16_t rc = mlt_red_chk(&c.h, &c.lpVersion, &c.s5);
        if (rc < 0) return 11;
        if (rc == 1) return FinishPass0(c);
        c.rowLimit = std::min<int32_t>(c.endRow, c.s5.lastRow);
      }
      if (row < c.s5.firstRow) continue;
    }
    // Only version 2 may skip rows here. Version 1 still passes them through LP_ReadD, which
    // answers 2 for them.
    if (row < firstRow && c.lpVersion == 2) continue;
    c.step = row;
    const bool above = row < c.startRow;
    // LANPLAN cells have no right line of their own; it is the left line of the next cell. So each
    // cell is held back one column and written by flush once its neighbour has been read.
    OutCell held;
    int heldCol = -1;
    bool wrote = false;
    auto flush = [&](uint8_t right) -> bool {
      if (heldCol < 0) return true;
      held.cell.right = right;
      const int16_t r = XL_WriteSel(int16_t(heldCol), row - c.startRow, &held.cell, int16_t(c.flavour));
      heldCol = -1;
      wrote = true;
      return r == 0;
    };
    const int maxCol = c.lpVersion == 1 ? 64 : 512;
    int col = 1;
    // Goes one column past the range, because the left line found there is the right border of the
    // last cell.
    for (; col <= c.endCol + 1 && col <= maxCol; ++col) {
      LpCell* cell = &c.line.cell[0];
      int16_t rc = LP_ReadD(&c.h, c.lpVersion, &c.s3, &c.s5, int16_t(col), int16_t(row), cell,
                            int16_t(firstRow));
      if (rc == 2) break;  // (LANPLAN 3) a row before the range, passed over
      if (rc < 0) return 11;
      if (rc == 1) break;
      // Kinds 0 and 5 count as no cell, so their lines are dropped as well.
      const bool hasCell = cell->kind != 0 && cell->kind != 5;
      if (col < c.startCol) {
        // A cell that was read must be freed on every way out of the loop body, as its data
        // belongs to the line.
        lanplan::FreeCell(cell);
        continue;
      }
      if (above) {
        if (col <= c.endCol) c.carried[col - 1] = hasCell ? cell->bottom : 0;
        lanplan::FreeCell(cell);
        continue;
      }
      // This has to come before ToXlCell, which reuses held for the new cell.
      if (!flush(hasCell ? ToXlBorder(cell->left) : 0)) {
        lanplan::FreeCell(cell);
        return 22;
      }
      if (col > c.endCol) {
        lanplan::FreeCell(cell);
        break;
      }
      const int xc = col - c.startCol;
      if (hasCell && ToXlCell(c, *cell, xc, row - c.startRow, &held)) {
        // The top border takes the carried line first; only then does carried get this cell's own
        // bottom line for the next row.
        held.cell.top = ToXlBorder(c.carried[col - 1]);
        held.cell.left = ToXlBorder(cell->left);
        held.cell.bottom = ToXlBorder(cell->bottom);
        c.carried[col - 1] = cell->bottom;
        heldCol = xc;
      } else {
        c.carried[col - 1] = 0;
      }
      lanplan::FreeCell(cell);
    }
    // The row ended early: the lines of the remaining columns end with it.
    for (int k = col; k <= c.endCol && k <= 512; ++k)
      if (k >= 1) c.carried[k - 1] = 0;
    if (above || row < firstRow) continue;
    if (!flush(0)) return 22;
    if (wrote) ++c.rows;
    return 100;
  }
}

extern "C" int16_t LpTmpTerm(const lpxlprm* prm) {
  (void)prm;
  if (!cv) return 0;
  Conv& c = *cv;
  int16_t rc = 0;
  // Saved here because ReleaseConv deletes the counter, and XlRowsConverted is still asked for it
  // afterwards.
  g_rowsConverted = c.rows;
  if (c.lpOpen) {
    LP_Close(&c.h, &c.line);
    c.lpOpen = false;
  }
  if (c.workOpen) {
    if (Tmp_Fput() != 0) rc = 20;
    // Closed with 0, so the file stays for pass 1.
    if (TmpClose2(0) != 0) rc = 20;
    c.workOpen = false;
    if (ex && ex->current) {
      // The companion: the last row and the widths.
      const std::string etc = "ETC_" + ex->entries[ex->current - 1].name;
      // Pass 1 uses this number only for its progress figures.
      int32_t last = c.row;
      bool ok = TmpCreate2(etc.c_str()) == 0;
      ok = ok && Tmp_Write(kTagLastRow, 4, &last) == 0;
      ok = ok && Tmp_Write(kTagWidths, kXlCols, c.widths) == 0;
      if (TmpClose2(0) != 0) ok = false;
      if (!ok) rc = 20;
    }
  }
  if (ex) ex->current = 0;
  ReleaseConv();
  return rc;
}

// ---------------------------------------------------------------------------------------
// LANPLAN to Excel, pass 1

extern "C" int16_t TmpXlInit(const lpxlprm* prm, const char* const* sheets, int16_t entry) {
  if (!prm || !ex || entry < 1 || size_t(entry) > ex->entries.size()) return 99;
  Export& e = *ex;
  ex->current = size_t(entry);
  // Entry 1 creates the workbook with the names of all sheets, so it has to come first. A later
  // entry without an open workbook gets 33.
  if (entry == 1) {
    e.rec.assign(kRecordRoom, 0);
    std::memset(&e.row, 0, sizeof e.row);
    e.row.flavour = e.flavour;
    int16_t r = XL_Write_Init2(prm->xlPath, sheets, &e.row);
    if (r == -1) return 31;
    if (r != 0) return 33;
    e.bookOpen = true;
  }
  if (!e.bookOpen) return 33;
  const std::string name = e.entries[size_t(entry) - 1].name;
  if (e.entries[size_t(entry) - 1].done) {
    // The entry's first pass made nothing: its sheet stays empty, so the workbook stays whole.
    std::memset(e.row.widths, 8, sizeof e.row.widths);
    if (XL_Sheet_Init(entry, &e.row, int16_t(e.flavour)) != 0 || XL_Write_Term() != 0) return 33;
    return 6;
  }
  // The companion: read, then deleted.
  std::memset(e.row.widths, 8, sizeof e.row.widths);
  e.lastRow = 0;
  if (TmpOpen2(("ETC_" + name).c_str()) != 0) return 21;
  bool ok = true;
  // The companion holds exactly two records, the last row and the widths. An unknown tag or a
  // wrong length makes the entry fail with 21.
  for (int k = 0; k < 2 && ok; ++k) {
    uint16_t tag = 0, len = 0;
    uint8_t b[kXlCols];
    ok = Tmp_Read2(&tag, &len) == 0 && len <= sizeof b && Tmp_Read3(b, int16_t(len)) == 0;
    if (!ok) break;
    if (tag == kTagLastRow && len == 4) std::memcpy(&e.lastRow, b, 4);
    else if (tag == kTagWidths && len == kXlCols) std::memcpy(e.row.widths, b, kXlCols);
    else ok = false;
  }
  TmpClose2(1);
  if (!ok) return 21;
  if (TmpOpen2(name.c_str()) != 0) return 20;
  e.workOpen = true;
  e.sheetEnd = e.ended = false;
  e.spoolPos = 0;
  e.spoolRow = -1;
  e.step = 0;
  if (TmpLseek(0, 0) != 0) return 21;
  return XL_Sheet_Init(entry, &e.row, int16_t(e.flavour)) == 0 ? 0 : 33;
}

// Moves the records of one row from the work file into the workbook and returns 100. The call that
// meets the end of the file closes the sheet and still returns 100; the next one returns 0.
extern "C" int16_t TempToXl(void) {
  if (!ex || !ex->workOpen) return 99;
  Export& e = *ex;
  if (e.ended) return 0;
  if (e.sheetEnd) {
    e.ended = true;
    return 0;
  }
  bool any = false;
  for (;;) {
    const int32_t at = e.spoolPos;
    uint16_t type = 0, len = 0;
    int16_t r = Tmp_Read2(&type, &len);
    if (r == 1) {
      e.sheetEnd = true;
      e.step = e.lastRow;
      if (XL_Write_Term() != 0) return 33;
      return 100;
    }
    // Records start with their row and column, hence the minimum of 4 bytes. A STRING record has
    // neither and is exempt.
    if (r != 0 || len > e.rec.size() || (len < 4 && type != 0x0207) || Tmp_Read3(e.rec.data(), int16_t(len)) != 0)
      return 21;
    // Counts the 4 bytes of type and length too: a 14-byte record at 100 puts the next one at 118.
    e.spoolPos += 4 + len;
    const int32_t row = int32_t(byteorder::GetLe16(e.rec.data()));
    // A STRING record (a formula's text result) follows its FORMULA record: same row.
    if (type != 0x0207 && any && row != e.spoolRow) {
      // This record already belongs to the next row. The file goes back to its start, so the next
      // call reads it again as its first.
      if (TmpLseek(at, 0) != at) return 21;
      e.spoolPos = at;
      return 100;
    }
    if (type != 0x0207) {
      e.spoolRow = row;
      e.step = row + 1;
      any = true;
      // Cells beyond the workbook's 256 columns are left out.
      if (byteorder::GetLe16(e.rec.data() + 2) >= kXlCols) continue;
    }
    if (XL_Write_Data(type, len, e.rec.data()) != 0) return 33;
  }
}

extern "C" int16_t TmpXlTerm(const lpxlprm* prm, int16_t last) {
  (void)prm;
  if (!ex) return 0;
  Export& e = *ex;
  int16_t rc = 0;
  if (e.workOpen) {
    TmpClose2(1);
    e.workOpen = false;
  }
  if (e.current) {
    Entry& en = e.entries[e.current - 1];
    if (!en.done) DeleteWork(en.name);
    // Marks the files as gone, so ReleaseExport does not try to delete them again.
    en.done = true;
    e.current = 0;
  }
  if (last) {
    if (e.bookOpen) {
      // XL_Close2 finishes the workbook. Clearing both flags keeps ReleaseExport from abandoning
      // it or ending the job a second time.
      if (XL_Close2() != 0) rc = 33;
      e.bookOpen = false;
      e.begun = false;
    }
    ReleaseExport();
  }
  return rc;
}

// ---------------------------------------------------------------------------------------
// Excel to LANPLAN

namespace {

int16_t OpenXlToLp(Conv& c, const lpxlprm* prm) {
  // The workbook first: the sheet it would replace stays when it cannot be read.
  int16_t v = XL_VerChk(c.xlPath.c_str());
  if (v == -1) return 30;
  if (v < 3 || v > 5) return 34;
  // Begin and end are called only to clear away a job still running, before XL_Open starts its
  // own.
  if (XL_Begin() != 0) {
    XL_End();
    if (XL_Begin() != 0) return 5;
  }
  XL_End();
  if (XL_Open(c.xlPath.c_str(), &c.xrow, 0) != 0) {
    switch (XlLastOpenFailure()) {
      case kXlOpenNotWorkbook: return 34;
      case kXlOpenDamaged: return 32;
      case kXlOpenNoSheet: return 35;
      default: return 30;
    }
  }
  c.bookOpen = true;
  if (c.xrow.flavour != 5 && c.xrow.flavour != 7) return 34;
  const char* sheet = c.sheet.c_str();
  int16_t r = XL_InfoGet(sheet, &c.xrow);
  if (r == -2) return 35;
  if (r != 0) return 32;
  if (XL_FposSet(sheet) != 0) return 35;
  std::memcpy(c.widths, c.xrow.widths, sizeof c.widths);
  const int32_t sheetRows = int32_t(c.xrow.count);
  c.lpVersion = prm->format == 1 ? 1 : 2;
  // Then the work file and the LANPLAN file.
  if (TmpCreate2(WorkBase(prm->device, c.lpName.c_str()).c_str()) != 0) return 20;
  c.workOpen = true;
  int16_t dummy = 0;
  int16_t rc = LP_Open(&c.h, &dummy, 1, prm->device, c.lpName.c_str(), int16_t(c.prm.openMode == 2 ? 2 : 1));
  if (rc) return MapOpen(rc);
  c.lpOpen = true;
  c.line.version = uint16_t(c.lpVersion);
  if (c.lpVersion == 2) {
    lp5init();
    c.s5.volume = 1;
    // The limit is on rows in the target, so it counts from startRow: starting at 10, a LANPLAN 5
    // sheet ends at row 8201 at the latest. The older version holds 255 rows and 64 columns.
    c.endRow = std::min(c.endRow, c.startRow + 8191);
    c.endCol = std::min(c.endCol, 256);
  } else {
    c.endRow = std::min(c.endRow, c.startRow + 254);
    c.endCol = std::min(c.endCol, c.startCol + 63);
  }
  c.endCol = std::min(c.endCol, 256);
  if (c.startCol > c.endCol) return 1;
  for (int col = c.startCol; col <= c.endCol; ++col) {
    uint8_t w = c.widths[col - 1];
    if (!w) w = 10;
    // The range moves to the left edge of the target: with startCol 3, the width of workbook
    // column 3 goes to entry 0.
    if (col - c.startCol < 64) c.s3.width[col - c.startCol] = w;
    c.s5.width[col - c.startCol] = w;
  }
  c.rowLimit = std::min(c.endRow, sheetRows);
  return 0;
}

// Phase 0: one Excel row into the work file. 100 a row done, 0 the copy finished.
int16_t CopyRow(Conv& c) {
  const int row = ++c.row;
  if (row > c.endRow || c.xrow.end) return 0;
  c.step = row;
  c.xrow.row = uint32_t(row);
  if (XL_Read(&c.xrow, c.sheet.c_str()) != 0) return 32;
  const bool last = c.xrow.end != 0;
  // Rows above the range are read one by one and dropped, each counting as a step.
  if (row < c.startRow) return last ? 0 : 100;
  const int maxCells = c.lpVersion == 1 ? 64 : 512;
  uint8_t tops[kXlCols] = {};
  std::vector<uint8_t> cells;
  bool any = false;
  auto put = [&](int k, uint8_t kind, uint8_t pos, uint8_t style, uint8_t dec, uint8_t bottom,
                 uint8_t left, const char* data, int len) {
    // The 12-byte head is tag, column, kind, position, style, decimals, bottom line, left line and
    // data length. ReadLine takes the first 4 bytes and then the other 8 in the same order.
    uint8_t head[12];
    byteorder::PutLe16(head, kTagCell);
    byteorder::PutLe16(head + 2, uint32_t(k));
    head[4] = kind;
    head[5] = pos;
    head[6] = style;
    head[7] = dec;
    head[8] = bottom;
    head[9] = left;
    byteorder::PutLe16(head + 10, uint32_t(len));
    cells.insert(cells.end(), head, head + 12);
    if (len > 0) cells.insert(cells.end(), data, data + len);
    any = true;
  };
  const XlCell* xc = c.xrow.cells;
  auto rightOf = [&](int col) -> uint8_t {  // the right border of the cell left of col
    return col >= 2 && xc[col - 2].type ? xc[col - 2].right : 0;
  };
  int col = c.startCol;
  for (; col <= c.endCol && col - c.startCol < maxCells; ++col) {
    const XlCell& x = xc[col - 1];
    const int k = col - c.startCol;
    tops[k] = ToLpLine(x.type ? x.top : 0, c.lpVersion);
    // LANPLAN keeps only left and bottom lines. A right border therefore becomes the left line of
    // the next cell, unless that cell has a left border itself, and top borders go to tops for the
    // row above.
    uint8_t left = ToLpLine(x.type && x.left ? x.left : rightOf(col), c.lpVersion);
    uint8_t bottom = x.type ? ToLpLine(x.bottom, c.lpVersion) : 0;
    if (x.type >= 1 && x.type <= 4 && x.length > 0) {
      uint8_t dec = x.decimals <= 7 ? x.decimals : 0xFF;
      put(k, x.type, x.align, x.kind, dec, bottom, left, x.data, x.length);
    } else if (bottom || left) {
      // An empty cell that has lines still needs a cell to carry them, so it becomes a text cell
      // with one blank.
      put(k, 1, 1, 0, 0xFF, bottom, left, " ", 1);
    }
  }
  // The cell right of the range carries the range's right border as its left line.
  if (col - c.startCol < maxCells && col <= kXlCols + 1) {
    uint8_t left = ToLpLine(rightOf(col), c.lpVersion);
    if (left) put(col - c.startCol, 1, 1, 0, 0xFF, 0, left, " ", 1);
  }
  bool hasTop = false;
  for (uint8_t t : tops) hasTop = hasTop || t;
  if (any || hasTop) {
    // Rows are renumbered from 1 at the start of the range. Rows with neither cells nor lines
    // leave no record, so the numbers in the work file can have gaps.
    const uint16_t r = uint16_t(row - c.startRow + 1);
    // The tops are written even when all are 0, because the reader finds each new row by them. The
    // cells already carry their own heads and follow as one block.
    if (Tmp_Write2(kTagTops, r, tops, kXlCols) != 0 || Tmp_Write2(kTagRow, r, nullptr, 0) != 0 ||
        (!cells.empty() && Tmp_Write2(-1, 0, cells.data(), int16_t(cells.size())) != 0))
      return 22;
    if (any) ++c.rows;
  }
  return last ? 0 : 100;
}

// Phase 1: reads the next line of the work file into c.line; 0 a line, 1 the end, 21 error.
int16_t ReadLine(Conv& c) {
  lpsp_alldel(&c.line);
  std::memset(c.line.cell, 0, sizeof c.line.cell);
  for (LpCell& x : c.line.cell) x.dec = -1, x.pos = 1;
  uint16_t a = 0, b = 0;
  // Tops are read one row ahead, so when none are waiting the file is at its end.
  if (!c.topsValid) return 1;
  // The line of the row the tops were read for: {2, row} and its cells up to the next tops.
  if (Tmp_Read2(&a, &b) != 0 || a != kTagRow || b != c.topsRow) return 21;
  c.line.row = b;
  c.topsValid = false;
  for (;;) {
    int16_t r = Tmp_Read2(&a, &b);
    if (r == 1) return 0;
    if (r != 0) return 21;
    // The next row's tops end this line. They are kept for Convert, which needs them before this
    // line is written.
    if (a == kTagTops) {
      if (Tmp_Read3(c.tops, kXlCols) != 0) return 21;
      c.topsValid = true;
      c.topsAlone = false;
      c.topsRow = b;
      return 0;
    }
    if (a != kTagCell || b >= kLpColumns) return 21;
    uint8_t head[8];
    if (Tmp_Read3(head, 8) != 0) return 21;
    const int len = head[6] | head[7] << 8;
    if (len > int(c.buf.size())) return 21;
    if (len > 0 && Tmp_Read3(c.buf.data(), int16_t(len)) != 0) return 21;
    LpCell* cell = &c.line.cell[b];
    const uint8_t kind = head[0];
    const uint8_t* d = c.buf.data();
    cell->pos = head[1] ? head[1] : 1;
    cell->style = head[2] <= 3 ? head[2] : 0;
    cell->dec = head[3] <= 7 ? int8_t(head[3]) : int8_t(-1);
    cell->bottom = head[4];
    cell->left = head[5];
    if (kind == 1 || kind == 5) {
      lanplan::SetText(cell, reinterpret_cast<const char*>(d), uint16_t(len));
      cell->kind = kind;
    } else if (kind == 2) {
      if (len != 8) return 21;
      double v;
      std::memcpy(&v, d, 8);
      lanplan::SetNumber(cell, v);
    } else if (kind == 3 || kind == 4) {
      // Token length, tokens, then the stored result.
      if (len < 2) return 21;
      const int tl = d[0] | d[1] << 8;
      if (tl + 2 > len) return 21;
      const uint8_t* res = d + 2 + tl;
      const int rest = len - 2 - tl;
      int16_t n = int16_t(c.formula.size());
      int16_t r2 = xlstolps(int16_t(b + c.startCol - 1), int16_t(c.line.row + c.startRow - 2), d + 2,
                            int16_t(tl), int16_t(c.lpVersion - 1), c.formula.data(), &n);
      const int limit = c.lpVersion == 1 ? 233 : 380;
      // The translation ends with a NUL its length counts; the formula is the bytes before.
      if (r2 == 0 && n >= 1 && c.formula[size_t(n) - 1] == 0) --n;
      // The choices in order: the translated formula if it fits the version's limit, the formula
      // as text if values were not asked for, the stored number or text, and last a blank that
      // only carries the lines.
      if (r2 == 0 && n <= limit) {
        lanplan::SetFormula(cell, c.formula.data(), uint16_t(n));
      } else if (r2 == 1 && c.prm.valueMode != 1) {
        lanplan::SetText(cell, reinterpret_cast<const char*>(c.formula.data()), uint16_t(n));
        cell->kind = 5;
      } else if (kind == 4 && rest >= 8) {
        double v;
        std::memcpy(&v, res, 8);
        lanplan::SetNumber(cell, v);
      } else if (kind == 3 && rest >= 2) {
        const int sl = std::min(res[0] | res[1] << 8, rest - 2);
        lanplan::SetText(cell, reinterpret_cast<const char*>(res + 2), uint16_t(sl));
      } else if (cell->bottom || cell->left) {
        lanplan::SetText(cell, " ", 1);
      }
    } else {
      return 21;
    }
  }
}

// A line whose cells take the given bottom lines: a cell without a line takes its column's,
// a column without a cell gets a one-blank text cell.
void ApplyBottoms(Conv& c, const uint8_t* bottoms) {
  for (int k = 0; k < kXlCols; ++k) {
    if (!bottoms[k]) continue;
    LpCell* cell = &c.line.cell[k];
    if (!cell->bottom) cell->bottom = bottoms[k];
    if (!cell->kind) {
      lanplan::SetText(cell, " ", 1);
      cell->pos = 1;
    }
  }
}

// Writes c.line to the LANPLAN file. A declined diskette sets end to 2, after which Convert keeps
// answering 90. lastLine moves only after a successful write, and Convert uses it to tell whether
// the row above already has a line.
int16_t WriteLine(Conv& c) {
  int16_t rc = LP_WriteD(&c.h, &c.line, &c.s3, &c.s5);
  if (rc == -2) {
    c.end = 2;
    return 90;
  }
  if (rc < 0) return 12;
  if (rc == 1) {
    for (int col = c.startCol; col <= c.endCol; ++col)
      c.s5.width[col - c.startCol] = c.widths[col - 1] ? c.widths[col - 1] : 10;
  }
  c.lastLine = c.line.row;
  return 0;
}

// Switches from copying to converting: flushes, rewinds and reads the first tops, which ReadLine
// expects to be waiting. A range without a single cell record gives 6, even if it has top borders.
int16_t StartPhase1(Conv& c) {
  if (c.rows == 0) return 6;
  if (Tmp_Fput() != 0) return -1;
  if (TmpLseek(0, 0) != 0) return 21;
  c.phase = 1;
  c.step = 0;
  uint16_t a = 0, b = 0;
  int16_t r = Tmp_Read2(&a, &b);
  if (r != 0 || a != kTagTops || Tmp_Read3(c.tops, kXlCols) != 0) return 21;
  c.topsValid = true;
  c.topsAlone = false;
  c.topsRow = b;
  return 0;
}

int16_t Convert(Conv& c) {
  if (c.end == 2) return 90;
  if (c.end) return 0;
  auto finish = [&]() -> int16_t {
    c.end = 1;
    c.step = c.rowLimit;
    // The sheet data goes out last, after all lines are written.
    if (LP_WriteS(&c.h, c.lpVersion, &c.s3, &c.s5) != 0) return 12;
    return 0;
  };
  if (!c.topsValid) return finish();
  // Tops with no line just above them: a line of their own, holding only those lines.
  bool anyTop = false;
  for (uint8_t t : c.tops) anyTop = anyTop || t;
  if (!c.topsAlone && anyTop && c.topsRow >= 2 && c.topsRow - 1 > c.lastLine) {
    c.topsAlone = true;
    lpsp_alldel(&c.line);
    std::memset(c.line.cell, 0, sizeof c.line.cell);
    for (LpCell& x : c.line.cell) x.dec = -1, x.pos = 1;
    c.line.row = uint16_t(c.topsRow - 1);
    ApplyBottoms(c, c.tops);
    c.step = c.line.row;
    int16_t w = WriteLine(c);
    return w ? w : 100;
  }
  int16_t r = ReadLine(c);
  if (r == 21) return 21;
  if (r == 1) return finish();
  // The next row follows directly, so its top lines join this line's bottom lines before it is
  // written.
  if (c.topsValid && c.topsRow == c.line.row + 1) {
    ApplyBottoms(c, c.tops);
    c.topsAlone = true;  // taken by this line
  }
  c.step = c.line.row;
  int16_t w = WriteLine(c);
  return w ? w : 100;
}

}  // namespace

// One step per call, first through the rows of the workbook, then through the lines of the work
// file. The call that finds the copy finished also closes the workbook and converts the first
// line, so 0 is returned only when both phases are done.
extern "C" int16_t XlToLp(void) {
  if (!cv || cv->prm.direction != 1 || !cv->workOpen) return 99;
  Conv& c = *cv;
  if (c.phase == 0) {
    int16_t r = CopyRow(c);
    if (r != 0) return r;
    if (c.bookOpen) {
      XL_Close(&c.xrow);
      c.bookOpen = false;
    }
    r = StartPhase1(c);
    if (r != 0) return r;
  }
  return Convert(c);
}

extern "C" int16_t LpXlTerm(void) {
  if (!cv) return 0;
  Conv& c = *cv;
  int16_t rc = 0;
  if (c.lpOpen) {
    // A failed close means the LANPLAN file may be incomplete. Its 12 takes precedence over a
    // failure to delete the work file.
    if (LP_Close(&c.h, &c.line) != 0) rc = 12;
    c.lpOpen = false;
  }
  if (c.bookOpen) {
    XL_Close(&c.xrow);
    c.bookOpen = false;
  }
  if (c.workOpen) {
    if (TmpClose2(1) != 0 && !rc) rc = 20;
    c.workOpen = false;
  }
  ReleaseConv();
  return rc;
}

// ---------------------------------------------------------------------------------------

extern "C" int16_t LpXlInit(const lpxlprm* prm, int16_t continued) {
  if (!prm) return 99;
  ReleaseConv();
  cv = new (std::nothrow) Conv();
  if (!cv) return 5;
  Conv& c = *cv;
  c.prm = *prm;
  c.lpName = prm->lpName ? prm->lpName : "";
  c.xlPath = prm->xlPath ? prm->xlPath : "";
  c.sheet = prm->sheet ? prm->sheet : "";
  // The pointers are turned to the copies held here, so the caller's strings need not outlive this
  // call.
  c.prm.lpName = c.lpName.c_str();
  c.prm.xlPath = c.xlPath.c_str();
  c.prm.sheet = c.sheet.c_str();
  c.startRow = prm->startRow > 0 ? prm->startRow : 1;
  c.endRow = prm->endRow > 0 ? prm->endRow : 16384;
  c.startCol = prm->startCol >= 1 && prm->startCol <= 512 ? prm->startCol : 1;
  c.endCol = prm->endCol >= 1 && prm->endCol <= 512 ? prm->endCol : 512;
  // The work file is deleted here first, since ReleaseConv would keep it for LANPLAN to Excel. Its
  // entry is marked done, so that pass 1 gives it an empty sheet.
  auto fail = [&](int16_t rc) {
    if (cv && cv->workOpen) {
      TmpClose2(1);
      cv->workOpen = false;
      if (ex && ex->current && cv->prm.direction == 0) {
        ex->entries[ex->current - 1].done = true;
        ex->current = 0;
      }
    }
    ReleaseConv();
    return rc;
  };
  if (c.startRow > c.endRow) return fail(1);
  int16_t rc = prm->direction == 0 ? OpenLpToXl(c, prm, continued) : OpenXlToLp(c, prm);
  if (rc) return fail(rc);
  const bool shift = prm->shift != 0;
  if (siki_init(int16_t(shift ? c.startCol - 1 : 0), int16_t(shift ? c.startRow - 1 : 0),
                prm->direction == 0 ? formula::LpToXlMap() : formula::XlToLpMap()) != 0)
    return fail(5);
  c.sikiOpen = true;
  // Without shift the row count is 0. With it, it is the number of rows from startRow to rowLimit:
  // 5 to 20 gives 16.
  siki_init2(int16_t(shift ? std::max(0, c.rowLimit - c.startRow + 1) : 0));
  // The token layout of the workbook read.
  if (prm->direction == 1) SetMode95(c.xrow.flavour == 5 ? 1 : 0);
  c.phase = 0;
  c.row = 0;
  c.rows = 0;
  c.step = 0;
  return 0;
}

extern "C" int32_t GetRecNo(void) {
  if (cv) return cv->phase == 0 ? cv->step : cv->rowLimit + cv->step;
  if (ex && ex->workOpen) return ex->step;
  return 0;
}

extern "C" int32_t GetRecMax(void) {
  if (cv) return 2 * cv->rowLimit;
  if (ex && ex->workOpen) return ex->lastRow;
  return 0;
}

namespace lanplan {

int32_t XlRowsConverted() { return g_rowsConverted; }
int32_t XlRowsOfEntry() { return cv ? cv->rows : 0; }

void XlDropExport() {
  // The conversion goes first, because its work file must be closed before ReleaseExport opens and
  // deletes the entries' files.
  ReleaseConv();
  ReleaseExport();
}

int16_t XlWorkRewind() {
  if (!cv || !cv->workOpen) return -1;
  // Flushed before the seek, so that what was just written can be read back from the start.
  if (Tmp_Fput() != 0) return -1;
  return TmpLseek(0, 0) == 0 ? 0 : 21;
}

// Points into the current conversion and is valid only until that is released. For LANPLAN to
// Excel entry 0 is the first column of the range, for Excel to LANPLAN the first column of the
// sheet.
const uint8_t* XlWidths() { return cv ? cv->widths : nullptr; }

}  // namespace lanplan
