// LANPLAN sheets and Lotus 1-2-3 worksheets, one row per call. The source is opened and
// checked before the target is touched; a worksheet this run created and left without a
// row is removed again.
#include "engine/sheet/convert/lp123.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/buffile.h"
#include "common/osfile.h"
#include "engine/sheet/formula/formula.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpaccess.h"
#include "platterlib/pcfile/msfile.h"

namespace {

// The area keisetinit measures over the ruled-line entries and keiset walks row by row. Columns
// and rows are 0-based, and row1 lies one above the topmost entry because a frame's top edge is
// stored as the under line of the row before it. A count of 0 means there is nothing to draw.
struct Bounds {
  int count = 0;
  int col1 = 0, col2 = 0, row1 = 0, row2 = 0;
};

// The state of one run, from lp123_init to lp123_term. `file` serves direction 1 (worksheet to
// LANPLAN) and `out` direction 0; they are never both open. The s3 and s5 headers are carried side
// by side and lpVersion tells which one applies.
struct Conv {
  lp123prm prm{};
  int32_t row = 0;  // the current LANPLAN or worksheet row (1-based)
  // Counts rows that reached the target, not rows looked at. Both directions answer 6 while it is
  // 0, and Release uses it to decide whether a created worksheet stays.
  int32_t written = 0;
  int32_t startRow = 1, endRow = 0;
  int startCol = 1, endCol = 0;
  int16_t lpVersion = 0;  // 1 or 2
  // `created` is set only when the worksheet did not exist before ms_open, so Release never
  // removes a file that was there earlier. `begun` keeps the worksheet's opening records from
  // being written a second time.
  bool lpOpen = false, created = false, begun = false, declined = false;
  uint16_t end = 0;  // worksheet to LANPLAN: 1 finished, 2 stopped at a declined diskette
  std::string path;
  std::unique_ptr<CBufFile> file;  // reading
  CBufFile* out = nullptr;         // writing, through the shared line buffer
  ibmhdl_s h{};
  Lp3Sheet s3{};
  Lp5Sheet s5{};
  LpLine line{};
  wjbuf_s wj{};
  uint8_t formula[4097] = {};
};
// One run at a time. Release deletes it, so a reference taken from *cv must not be used after that
// call.
Conv* cv = nullptr;
Bounds bounds;

// Tests by opening for reading, so a file that cannot be opened that way counts as absent.
bool Exists(const char* path) {
  osfile::Handle h = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  osfile::Close(h);
  return true;
}

// Turns an LP_Open code into this module's own. From 6 up the codes are moved, since 6 is what a
// run without a written row answers here; for example 6 becomes 7 and 8 becomes 13.
int16_t MapOpen(int16_t rc) {
  switch (rc) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return rc;
    case 6:
      return 7;
    case 7:
      return 10;
    case 8:
      return 13;
    default:
      return 99;
  }
}

// Undoes whatever lp123_init got done, so it may run after a failure at any stage. The worksheet
// has to be closed before it is removed, and the path is read from cv, so the delete comes last.
void Release() {
  if (!cv) return;
  if (cv->lpOpen) LP_Close(&cv->h, &cv->line);
  lpsp_alldel(&cv->line);
  if (cv->file) cv->file->Close();
  if (cv->out) ms_close(cv->out, 1);
  if (cv->created && cv->written == 0) osfile::Remove(cv->path.c_str());
  delete cv;
  cv = nullptr;
  wj_term();
  free_kanbuf();
}

// LANPLAN line kinds to the worksheet's and back.
uint8_t ToWjLine(uint8_t k) { return k == 1 ? 1 : k == 2 ? 8 : k == 3 ? 2 : 0; }
// For version 2 this reverses ToWjLine: 1 goes to 1 and back, 2 to 8 and back, 3 to 2 and back.
// The other worksheet kinds fall to the nearest group, and a version 1 sheet knows only line or no
// line.
uint8_t ToLpLine(uint8_t k, int version) {
  if (k == 0 || k == 15) return 0;
  if (version == 1) return 1;
  if (k >= 3 && k <= 6) return 1;
  if (k == 2) return 3;
  if (k >= 7) return 2;
  return 1;
}

}  // namespace

// Prepares `bounds` for keiset and must run after wj_spread has filled the entries. Returns the
// last row with a line, or -1 when there is none. Entries are put in ascending order in place,
// since keiset relies on col1 <= col2 and row1 <= row2.
extern "C" int16_t keisetinit(wjbuf_s* wj, int16_t version) {
  bounds = Bounds{};
  bool any = false;
  for (wjline_s& l : wj->line) {
    if (l.col1 == 0xFFFF) break;
    if (l.col1 > l.col2) std::swap(l.col1, l.col2);
    if (l.row1 > l.row2) std::swap(l.row1, l.row2);
    // 0 and 15 both mean no line here. An entry with nothing else does not widen the bounds but is
    // still counted, because in keiset a 15 can blank out a line set by an earlier entry.
    bool line = (l.rowkind && l.rowkind != 15) || (l.frame && l.frame != 15) ||
                (l.colkind && l.colkind != 15);
    if (line) {
      if (!any || l.col1 < bounds.col1) bounds.col1 = l.col1;
      if (!any || l.col2 > bounds.col2) bounds.col2 = l.col2;
      if (!any || l.row1 < bounds.row1) bounds.row1 = l.row1;
      if (!any || l.row2 > bounds.row2) bounds.row2 = l.row2;
      any = true;
    }
    ++bounds.count;
  }
  if (!any) {
    bounds.count = 0;
    return -1;
  }
  // Makes room for the top edge: entries on rows 5 to 7 give bounds 4 to 7. An entry starting on
  // row 0 would give -1, which the clamp brings back to 0, so its top edge has no row to go to.
  bounds.row1 -= 1;
  int maxCol = version == 1 ? 63 : 255, maxRow = version == 1 ? 255 : 8191;
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  bounds.col1 = clamp(bounds.col1, 0, maxCol);
  bounds.col2 = clamp(bounds.col2, 0, maxCol);
  bounds.row1 = clamp(bounds.row1, 0, maxRow);
  bounds.row2 = clamp(bounds.row2, 0, maxRow);
  return int16_t(bounds.row2);
}

// Adds the lines of row wj->row to its cells. Answers 1 when a cell got a line, 0 when this row
// has none, and -1 when no later row can have any, which is how wjtolp_xfm knows to stop after the
// last data.
extern "C" int16_t keiset(wjbuf_s* wj, int16_t version) {
  if (!bounds.count) return -1;
  int r = wj->row - 1;
  if (r < bounds.row1) return 0;
  if (r > bounds.row2) return -1;
  for (int i = 0; i < bounds.count && i < kWjLines; ++i) {
    const wjline_s& l = wj->line[i];
    if (l.col1 == 0xFFFF) break;
    if (r < int(l.row1) - 1 || r > l.row2) continue;
    for (int c = bounds.col1; c <= bounds.col2; ++c) {
      if (c < l.col1 || c > l.col2) continue;
      wjcell_s& cell = wj->cell[c];
      // The row just above the entry takes only the frame's top edge, as its under line; row and
      // column lines start at row1 itself.
      if (r == int(l.row1) - 1) {
        if (l.frame) cell.under = l.frame;
        continue;
      }
      if (l.rowkind) cell.under = l.rowkind;
      if (l.colkind) {
        cell.left = l.colkind;
        if (wj->version == 1 && c < 255) wj->cell[c + 1].left = l.colkind;
      }
      if (l.frame) {
        if (c == l.col1) cell.left = l.frame;
        if (r == l.row2) cell.under = l.frame;
        // A cell has no right line of its own, so the right edge becomes the left line of the next
        // column. That is also why the pass below runs to col2 + 1.
        if (c == l.col2 && c + 1 < 256) wj->cell[c + 1].left = l.frame;
      }
    }
  }
  int16_t result = 0;
  for (int c = bounds.col1; c <= bounds.col2 + 1 && c < 256; ++c) {
    wjcell_s& cell = wj->cell[c];
    // The 15s are cleared only now, after all entries had their turn, so that a later 15 can
    // override an earlier line.
    if (cell.under == 15) cell.under = 0;
    if (cell.left == 15) cell.left = 0;
    if (!cell.under && !cell.left) continue;
    cell.under = ToLpLine(cell.under, version);
    cell.left = ToLpLine(cell.left, version);
    // wjtolp_xfm passes over empty cells, so a line on one would be lost; a single blank as text
    // carries it across.
    if (cell.kind == WC_EMPTY) {
      cell.kind = WC_TEXT;
      cell.len = 1;
      cell.data[0] = ' ';
      cell.dec = 255;
    }
    result = 1;
  }
  return result;
}

// Opens both ends of a run and settles its limits; any earlier run is released first. Returns 0 or
// an error code, and after an error nothing stays open, so the row calls then answer 99.
extern "C" int16_t lp123_init(const lp123prm* prm) {
  Release();
  cv = new (std::nothrow) Conv();
  if (!cv) return 5;
  if (wj_init() != 0 || get_kanbuf() != 0) {
    Release();
    return 5;
  }
  Conv& c = *cv;
  c.prm = *prm;
  c.path = prm->wjPath ? prm->wjPath : "";
  c.startRow = prm->startRow > 0 ? prm->startRow : 1;
  c.endRow = prm->endRow > 0 ? prm->endRow : 8192;
  c.startCol = prm->startCol ? prm->startCol : 1;
  c.endCol = prm->endCol ? prm->endCol : 512;
  auto fail = [](int16_t rc) {
    Release();
    return rc;
  };
  if (prm->direction == 1) {
    // The worksheet first: the sheet it would replace stays when it cannot be read.
    int16_t v = wj_verchk(c.path.c_str());
    if (v == -1) return fail(40);
    if (v < 0) return fail(44);
    c.file.reset(new (std::nothrow) CBufFile());
    if (!c.file || !c.file->Open(c.path.c_str(), osfile::kOpenExisting, osfile::kGenericRead))
      return fail(40);
    if (wj_spread(c.file.get(), &c.wj) != 0) return fail(42);
    // wj_spread has moved through the file; the row reader needs it from the start again.
    if (c.file->Seek(0, 0) != 0) return fail(42);
    c.lpVersion = prm->version == 1 ? 1 : 2;
    int16_t dummy = 0;
    int16_t rc = LP_Open(&c.h, &dummy, 1, prm->device, prm->lpName, int16_t(prm->openMode));
    if (rc) return fail(MapOpen(rc));
    c.lpOpen = true;
    c.line.version = uint16_t(c.lpVersion);
    if (keisetinit(&c.wj, c.lpVersion) >= 0) {
      c.s3.flags |= 1;
      c.s5.flag |= 1;
    }
    if (c.lpVersion == 2) {
      lp5init();
      c.s5.volume = 1;
      // Limits are inclusive: version 2 takes 8192 rows from startRow on, version 1 takes 255 rows
      // and 64 columns. With startCol 10, version 1 ends at column 73.
      if (c.endRow > c.startRow + 8191) c.endRow = c.startRow + 8191;
      if (c.endCol > 256) c.endCol = 256;
    } else {
      if (c.endRow > c.startRow + 254) c.endRow = c.startRow + 254;
      if (c.endCol > c.startCol + 63) c.endCol = c.startCol + 63;
    }
    for (int col = c.startCol; col <= c.endCol && col <= 256; ++col) {
      uint8_t w = c.wj.width[col - 1];
      if (!w) w = 10;
      // The first converted column becomes column 1 of the sheet, so widths shift by startCol. The
      // test keeps the shifted index within the 64 columns of a version 1 header.
      if (col - c.startCol < 64) c.s3.width[col - c.startCol] = w;
      c.s5.width[col - c.startCol] = w;
    }
  } else {
    int16_t rc = LP_Open(&c.h, &c.lpVersion, 0, prm->device, prm->lpName, 1);
    if (rc) return fail(MapOpen(rc));
    c.lpOpen = true;
    if (LP_ReadS(&c.h, c.lpVersion, &c.s3, &c.s5) != 0) return fail(11);
    // Has to be asked before ms_open, which may create the file.
    bool exists = Exists(c.path.c_str());
    if (exists && prm->openMode == 1) return fail(2);
    c.wj.version = prm->version == 1 ? 1 : prm->version == 2 ? 2 : 3;
    bool append = exists && prm->openMode == 3;
    c.out = ms_open(c.path.c_str(), append ? 3 : 1);
    if (!c.out) return fail(41);
    c.created = !exists;
    if (append) {
      // Rows go before the end record: a reader stops there.
      uint32_t size = c.out->GetSize();
      uint8_t tail[4] = {};
      // The end record is the four bytes 1 0 0 0. When it is found, writing starts on top of it
      // and lotus_term closes the sheet anew; otherwise the rows go after the last byte.
      if (size >= 4 && c.out->Seek(int32_t(size - 4), 0) == size - 4 && c.out->Read(tail, 4) == 4 &&
          tail[0] == 1 && tail[1] == 0 && tail[2] == 0 && tail[3] == 0)
        c.out->Seek(int32_t(size - 4), 0);
      else
        c.out->Seek(0, 2);
      c.begun = true;  // the worksheet has its beginning already
    }
    if (c.lpVersion == 2) {
      if (c.endRow > 8192) c.endRow = 8192;
      if (c.endCol > c.startCol + 255) c.endCol = c.startCol + 255;
      if (c.endCol > 512) c.endCol = 512;
    } else {
      if (c.endRow > 255) c.endRow = 255;
      if (c.endCol > 64) c.endCol = 64;
    }
    for (int col = c.startCol; col <= c.endCol && col - c.startCol < kWjCols; ++col) {
      uint8_t w = c.lpVersion == 1 ? (col <= 64 ? c.s3.width[col - 1] : 10) : c.s5.width[col - 1];
      c.wj.width[col - c.startCol] = w ? w : 10;
    }
  }
  c.row = 0;
  c.written = 0;
  return 0;
}

namespace {

// One LANPLAN cell into a worksheet cell.
void ToWjCell(const LpCell& lc, wjcell_s* out, int wjCol, int wjRow) {
  // Converts one cell for column wjCol and row wjRow, both 0-based. A formula that cannot be
  // carried over is replaced by its stored result, so the cell keeps its value.
  Conv& c = *cv;
  std::memset(out, 0, sizeof *out);
  out->dec = 255;
  auto text = [&](const uint8_t* p, int n, uint8_t kind) {
    out->kind = kind;
    out->len = uint8_t(n > kWjCellData ? kWjCellData : n);
    std::memcpy(out->data, p, out->len);
  };
  auto number = [&](double v) {
    out->kind = WC_NUMBER;
    out->len = 8;
    std::memcpy(out->data, &v, 8);
  };
  auto style = [&]() {
    out->pos = lc.style;
    out->dec = lc.dec >= 0 && lc.dec < 8 ? uint8_t(lc.dec) : 255;
  };
  switch (lc.kind) {
    case 1:
      out->pos = lc.pos;
      text(lc.data, lc.len, WC_TEXT);
      break;
    case 2:
      style();
      if (lc.len == 8) {
        double v;
        std::memcpy(&v, lc.data, 8);
        number(v);
      }
      break;
    case 3:
    case 4: {
      // A formula cell holds a two-byte length, the formula, then its result. With length 5 the
      // formula fills bytes 2 to 6, and the result starts at 7: a double for kind 4, or for kind 3
      // a two-byte length and the text from byte 9.
      int fl = lc.data[0] | lc.data[1] << 8;
      const uint8_t* f = lc.data + 2;
      if (lc.kind == 3)
        out->pos = lc.pos;
      else
        style();
      int16_t level = int16_t(c.prm.level);
      kanlevel(level == 1 ? 0 : level == 2 ? 1 : -1, int16_t(c.wj.version));
      int16_t n = int16_t(sizeof c.formula - 1), kind = 0;
      // The length is passed as a signed 16-bit number, so anything above 0x7FFF skips the
      // translation and falls through to the stored result.
      int16_t r = fl <= 0x7FFF ? lpstowjs(int16_t(c.lpVersion - 1), int16_t(wjCol), int16_t(wjRow),
                                          int16_t(fl), f, &n, c.formula, &kind)
                               : -1;
      if (r == 1 && c.prm.textMode == 2) {
        text(c.formula, int(std::strlen(reinterpret_cast<char*>(c.formula))), WC_FORMULA_TEXT);
      } else if (r == 0 && n <= kWjCellData) {
        out->kind = lc.kind == 3 ? WC_FORMULA : WC_FORMULA_NUM;
        out->len = uint8_t(n);
        std::memcpy(out->data, c.formula, size_t(n));
        if (kind == 1) out->pos = 'c';
        if (kind == 2) out->pos = 'b';
      } else if (lc.kind == 3) {
        int tl = lc.data[2 + fl] | lc.data[3 + fl] << 8;
        text(lc.data + 4 + fl, tl, WC_TEXT);
      } else {
        double v;
        std::memcpy(&v, lc.data + 2 + fl, 8);
        number(v);
      }
      break;
    }
    default:
      break;
  }
  out->under = ToWjLine(lc.bottom);
  out->left = ToWjLine(lc.left);
}

// Without a written row no end is written either, and Release later removes the worksheet if this
// run created it.
int16_t EndWorksheet(int16_t result) {
  Conv& c = *cv;
  if (c.written == 0) return 6;
  if (lotus_term(c.out) != 0) return 43;
  return result;
}

}  // namespace

// Handles one source row per call: 100 means call again, anything else ends the run. A row without
// cells also answers 100 but is neither written nor counted.
extern "C" int16_t lptowj_xfm(void) {
  if (!cv || cv->prm.direction != 0) return 99;
  Conv& c = *cv;
  if (!c.begun) {
    if (lotus_init(c.out, int16_t(c.wj.version)) != 0) return 43;
    if (lotus_wdt2(c.out, &c.wj) != 0) return 43;
    c.begun = true;
  }
  for (;;) {
    int row = ++c.row;
    if (row > c.endRow) return EndWorksheet(c.declined ? 90 : 0);
    if (c.lpVersion == 1) {
      if (row > c.s3.lastRow) return EndWorksheet(0);
      if (row < c.s3.firstRow) continue;
    } else {
      // A version 2 sheet may continue on another volume. mlt_red_chk is given the header to
      // renew, so the row is tested again against lastRow until it fits or no volume is left.
      while (row > c.s5.lastRow) {
        int16_t rc = mlt_red_chk(&c.h, &c.lpVersion, &c.s5);
        if (rc < 0) return 11;
        if (rc == 1) {
          bool declined = c.s5.multi && c.s5.mark != 0xFFFF;
          return EndWorksheet(declined ? 90 : 0);
        }
      }
      if (row < c.s5.firstRow || row < c.startRow) continue;
    }
    std::memset(c.wj.cell, 0, sizeof c.wj.cell);
    bool skipped = false, any = false;
    // Reading starts at column 1 even when startCol is higher; the columns before it are read,
    // freed and dropped.
    for (int col = 1; col <= c.endCol; ++col) {
      LpCell* cell = &c.line.cell[0];
      int16_t rc = LP_ReadD(&c.h, c.lpVersion, &c.s3, &c.s5, int16_t(col), int16_t(row), cell,
                            int16_t(c.startRow));
      if (rc == 2) {
        skipped = true;
        break;
      }
      if (rc < 0) return 11;
      if (rc == 1) break;
      int wc = col - c.startCol;
      if (wc >= 0 && wc < kWjCols && cell->kind && cell->kind != 5) {
        // Rows and columns are moved so that startRow and startCol land on the first ones. With
        // startRow 5, source row 10 is passed as 5 here and written below as worksheet row 6.
        ToWjCell(*cell, &c.wj.cell[wc], wc, row - c.startRow);
        any = true;
      }
      lanplan::FreeCell(cell);
    }
    if (skipped || row < c.startRow) continue;
    if (any) {
      c.wj.row = uint16_t(row - c.startRow + 1);
      if (wj_write(c.out, &c.wj) != 0) return 43;
      ++c.written;
    }
    return 100;
  }
}

// Writes at most one sheet row per call and answers 100 for it; unlike lptowj_xfm it runs on past
// empty rows within the call. Once `end` is set, further calls only repeat the outcome, 0 or 90.
extern "C" int16_t wjtolp_xfm(void) {
  if (!cv || cv->prm.direction != 1) return 99;
  Conv& c = *cv;
  auto finish = [&](int16_t result) -> int16_t {
    if (c.written == 0) return 6;
    // The sheet header goes out last, after all its rows.
    if (LP_WriteS(&c.h, c.lpVersion, &c.s3, &c.s5) != 0) return 12;
    return result;
  };
  if (c.end == 2) return 90;
  if (c.end) return 0;
  for (;;) {
    int row = ++c.row;
    if (row > c.endRow) {
      c.end = 1;
      return finish(0);
    }
    c.wj.row = uint16_t(row);
    int16_t lines;
    // The cell data has ended, but ruled lines may reach further down; such rows are built from
    // blank cells until keiset answers -1.
    if (c.wj.end) {
      std::memset(c.wj.cell, 0, sizeof c.wj.cell);
      lines = keiset(&c.wj, c.lpVersion);
      if (lines < 0) {
        c.end = 1;
        return finish(0);
      }
    } else {
      // The reader answers the cells it found and moves the row on past them.
      if (wj_read(c.file.get(), &c.wj, int16_t(c.lpVersion - 1), int16_t(c.prm.level),
                  int16_t(c.prm.textMode)) < 0)
        return 42;
      // keiset works from wj.row, so the row that wj_read moved on has to be put back first.
      c.wj.row = uint16_t(row);
      lines = keiset(&c.wj, c.lpVersion);
    }
    if (row < c.startRow) continue;
    // Must come before the memset, which would wipe what the previous row's cells still hold.
    lpsp_alldel(&c.line);
    std::memset(c.line.cell, 0, sizeof c.line.cell);
    // The row carries its own number, so empty rows left out below remain as gaps in the sheet.
    c.line.row = uint16_t(row - c.startRow + 1);
    int maxCells = c.lpVersion == 1 ? 64 : 512;
    bool any = false;
    for (int col = c.startCol; col <= c.endCol && col <= 256; ++col) {
      int k = col - c.startCol;
      if (k >= maxCells) break;
      const wjcell_s& w = c.wj.cell[col - 1];
      LpCell* cell = &c.line.cell[k];
      cell->dec = -1;
      cell->pos = 1;
      if (w.kind == WC_EMPTY) continue;
      cell->bottom = w.under;
      cell->left = w.left;
      cell->dec = w.dec < 8 ? int8_t(w.dec) : int8_t(-1);
      switch (w.kind) {
        case WC_TEXT:
        case WC_FORMULA_TEXT:
          lanplan::SetText(cell, reinterpret_cast<const char*>(w.data), w.len);
          cell->kind = w.kind == WC_TEXT ? 1 : 5;
          cell->pos = w.pos ? w.pos : 1;
          cell->dec = -1;
          break;
        case WC_NUMBER:
        case WC_FORMULA_NUM: {
          double v;
          std::memcpy(&v, w.data, 8);
          lanplan::SetNumber(cell, v);
          cell->style = w.pos <= 3 ? w.pos : 0;
          break;
        }
        case WC_FORMULA:
          lanplan::SetFormula(cell, w.data, w.len);
          cell->style = w.pos <= 3 ? w.pos : 0;
          break;
        default:
          continue;
      }
      any = true;
    }
    (void)lines;
    if (!any) continue;
    int16_t rc = LP_WriteD(&c.h, &c.line, &c.s3, &c.s5);
    // The next diskette was declined: this row is not counted, but the header is still written for
    // the rows before it.
    if (rc == -2) {
      c.end = 2;
      return finish(90);
    }
    if (rc < 0) return 12;
    if (rc == 1) {
      // After a 1 the widths in s5 are set again from the worksheet, by the same shift and default
      // of 10 as in lp123_init.
      for (int col = c.startCol; col <= c.endCol && col <= 256; ++col)
        c.s5.width[col - c.startCol] = c.wj.width[col - 1] ? c.wj.width[col - 1] : 10;
    }
    ++c.written;
    return 100;
  }
}

// Ends the run and reports what only shows at closing: 43 for the worksheet, 12 for the sheet.
// Each handle is cleared once closed so that Release does not close it again.
extern "C" int16_t lp123_term(void) {
  if (!cv) return 0;
  int16_t rc = 0;
  if (cv->file) {
    cv->file->Close();
    cv->file.reset();
  }
  if (cv->out) {
    if (ms_close(cv->out, 0) != 0) rc = 43;
    cv->out = nullptr;
  }
  if (cv->lpOpen) {
    // A failed close matters only when the sheet was the target; after mere reading it is ignored.
    if (LP_Close(&cv->h, &cv->line) != 0 && cv->prm.direction == 1) rc = 12;
    cv->lpOpen = false;
  }
  Release();
  return rc;
}

// The source row the run has reached, counting skipped and empty ones; 0 before the first row or
// without a run.
extern "C" int32_t lp123_RecNo(void) { return cv ? cv->row : 0; }
