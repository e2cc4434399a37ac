// Lotus 1-2-3 worksheet records.
#include "engine/formats/lotus/wjrec.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/jobrun.h"
#include "engine/core/pcline.h"
#include "engine/sheet/formula/formula.h"
#include "platterlib/pcfile/msfile.h"

namespace {

// Moves Lotus worksheet records between a file and a wjbuf_s, one worksheet row at a time.
// wj_spread collects the sheet-wide records, wj_read fills the cells of one row and stops in front
// of the next, and wj_write turns a row back into cell records and ruled lines. The lotus_ writers
// lay out one record each and send it through Put; a sheet starts with lotus_init and ends with
// lotus_term. The per-run state here holds the record buffers and the bounds and count of the
// lines written, which lotus_lin updates and wj_init and wj_term reset.
struct WriterState {
  uint8_t* rec = nullptr;   // 8,193 bytes
  char* text = nullptr;     // 1,025 bytes of translated formula text
  // Inverted bounds stand for no lines: the first line written lowers col1 and row1 and raises
  // col2 and row2, with no separate first-time case.
  int16_t col1 = 0x7FFF, row1 = 0x7FFF, col2 = -1, row2 = -1, count = 0;
  // Record buffers of the reader when no writer state is made.
  uint8_t spread[kWjRecMax];
  uint8_t own[kWjRecMax + 1];
  WriterState() = default;
  WriterState(const WriterState&) = delete;
  WriterState& operator=(const WriterState&) = delete;
  ~WriterState() {
    delete[] rec;
    delete[] text;
  }
};
// One per run.
WriterState& W() { return xfm::JobRun::Current().Part<WriterState>(); }

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// One record: head, then the data.
int16_t Put(CBufFile* file, uint16_t op, const uint8_t* data, uint16_t len) {
  uint8_t head[4];
  Put16(head, op);
  Put16(head + 2, len);
  if (!file || xfm::PcWrite(file, head, 4) != 4) return -1;
  // The longest record built here is a formula of 254 bytes, so the length fits the int16_t.
  if (len && xfm::PcWrite(file, data, int16_t(len)) != int16_t(len)) return -1;
  return 0;
}

// The head of a cell record: format, column, row.
void CellHead(uint8_t* d, int16_t format, int16_t col, int16_t row) {
  d[0] = uint8_t(format);
  Put16(d + 1, uint16_t(col));
  Put16(d + 3, uint16_t(row));
}

// A double kept as its 8 bytes, little-endian.
void PutDouble(uint8_t* p, double v) {
  uint64_t u;
  // Copying the bits and then shifting them out gives the same file bytes whatever the byte order
  // of the host.
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(u >> (8 * i));
}
double GetDouble(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// Reads one record head and its data into buf; 1 read, 0 clean end of file, -1 short or
// failed read, -2 a length the buffer does not take.
int ReadRecord(CBufFile* file, uint16_t* op, uint16_t* len, uint8_t* buf) {
  uint8_t head[4];
  uint32_t got = file->Read(head, 4);
  // Nothing at all at a record boundary is a normal end; 1 to 3 bytes mean the head was cut.
  if (got == 0) return 0;
  if (got != 4) return -1;
  *op = Get16(head);
  *len = Get16(head + 2);
  // Has to come before the data is read, since buf may hold no more than kWjRecMax bytes.
  if (*len > kWjRecMax) return -2;
  if (*len && file->Read(buf, *len) != *len) return -1;
  return 1;
}

// Codes other than 3 and 4 become left aligned; the label case of wj_read maps the same characters
// back.
uint8_t Prefix(uint8_t pos) {
  if (pos == 3) return '"';
  if (pos == 4) return '^';
  return '\'';
}

// The formula of a formula record (count word at data byte 14) as LANPLAN bytes, or with
// text mode 2 as its text when it has no LANPLAN form; otherwise the cell keeps its value.
void TranslateFormula(wjcell_s& c, const uint8_t* d, uint16_t len, int16_t fmode, int col, int row,
                      int16_t textmode) {
  // 16 bytes are the cell head (5), the value (8), one more byte and the count word. A record of
  // 20 bytes can thus hold a formula of at most 4.
  if (len < 16) return;
  const uint16_t count = Get16(d + 14);
  if (16u + count > len) return;  // the formula runs past its record
  uint8_t out[1100];
  // Goes into wjstolps as the room in out and is read afterwards as the length produced.
  int16_t n = sizeof out;
  int16_t r = wjstolps(fmode, int16_t(col), int16_t(row), d + 14, &n, out);
  if (r == 1 && textmode == 2) {
    c.kind = WC_FORMULA_TEXT;
    // Text may be cut to the cell's 160 bytes. Formula bytes may not, so a longer formula leaves
    // the number that wj_read stored before the call.
    c.len = uint8_t(n < kWjCellData ? n : kWjCellData);
    std::memcpy(c.data, out, c.len);
  } else if (r == 0 && n <= kWjCellData) {
    c.kind = WC_FORMULA;
    c.len = uint8_t(n);
    std::memcpy(c.data, out, size_t(n));
  }
}

}  // namespace

namespace sheet {
void ResetWj() { wj_term(); }
}  // namespace sheet

extern "C" {

int16_t wj_init(void) {
  wj_term();
  // wj_term has just freed the old buffers and reset the line bounds, so calling wj_init again for
  // another sheet does not leak.
  W().rec = new (std::nothrow) uint8_t[kWjRecMax + 1]();
  W().text = new (std::nothrow) char[1025]();
  if (!W().rec || !W().text) {
    wj_term();
    return -1;
  }
  return 0;
}

int16_t wj_term(void) {
  WriterState& w = W();
  delete[] w.rec;
  delete[] w.text;
  // Null pointers make a second call harmless and send wj_read to the buffer inside the state.
  w.rec = nullptr;
  w.text = nullptr;
  w.col1 = w.row1 = 0x7FFF;
  w.col2 = w.row2 = -1;
  w.count = 0;
  return 0;
}

int16_t wj_verchk(const char* path) {
  CBufFile f;
  if (!path || !f.Open(path, osfile::kOpenExisting, osfile::kGenericRead)) return -1;
  uint8_t b[6];
  uint32_t got = f.Read(b, 6);
  f.Close();
  if (got != 6) return -2;
  // The first record must be a beginning record with two data bytes: a version code of 0-2, then
  // 6. The result is the code plus one, so code 1 gives 2; -1 means not opened, -2 too short, -3
  // not such a worksheet.
  if (Get16(b) != WJ_BOF || Get16(b + 2) != 2 || b[5] != 6 || b[4] > 2) return -3;
  return int16_t(b[4] + 1);
}

// Reads from the current position up to the end record, so the file has to be moved back before
// wj_read can find the cells.
int16_t wj_spread(CBufFile* file, wjbuf_s* wj) {
  if (!file || !wj) return -1;
  std::memset(wj->width, 0, sizeof(wj->width));
  std::memset(wj->line, 0, sizeof(wj->line));
  // Column 0 is a real column, so a zeroed entry would pass for a line at the first cell.
  for (wjline_s& l : wj->line) l.col1 = 0xFFFF;
  wj->version = 2;
  uint8_t* buf = W().spread;
  int lines = 0;
  for (;;) {
    uint16_t op, len;
    int r = ReadRecord(file, &op, &len, buf);
    if (r == 0) return 0;  // no end record: what was there counts
    if (r < 0) return -1;
    if (op == WJ_EOF) return 0;
    if (op == WJ_BOF && len >= 1) {
      // Codes 1 and 2 become versions 2 and 3, anything else version 1. Without a beginning record
      // the version stays 2.
      wj->version = buf[0] == 1 ? 2 : buf[0] == 2 ? 3 : 1;
    } else if (op == WJ_WINDOW && len >= 8) {
      uint16_t dw = Get16(buf + 6);
      // Sets every column at once, so a column's own width counts only if its record comes after
      // this one.
      if (dw >= 1 && dw <= 76) std::memset(wj->width, dw, sizeof(wj->width));
    } else if (op == WJ_COLW && len >= 3) {
      uint16_t c = Get16(buf);
      if (c < kWjCols) wj->width[c] = buf[2];
    } else if (op == WJ_LINE && len >= 11 && lines < kWjLines) {
      // Once kWjLines entries are filled, further line records are skipped without an error.
      wjline_s& l = wj->line[lines++];
      l.col1 = Get16(buf);
      l.row1 = Get16(buf + 2);
      l.col2 = Get16(buf + 4);
      l.row2 = Get16(buf + 6);
      // Byte 9 holds two kinds: 0x12 gives rowkind 1 and frame 2. The flag in byte 8 is not kept.
      l.rowkind = uint8_t(buf[9] >> 4);
      l.frame = uint8_t(buf[9] & 0x0F);
      l.colkind = uint8_t(buf[10] & 0x0F);
    }
  }
}

// Returns the number of records taken from the row wj->row, or -1 or -2 on failure. Rows must
// ascend in the file: a record of an earlier row is passed over, one of a later row ends the read.
int16_t wj_read(CBufFile* file, wjbuf_s* wj, int16_t fmode, int16_t level, int16_t textmode) {
  if (!file || !wj) return -1;
  // Level 1 translates formulas directly, level 2 with the rewrites; any other level keeps
  // their stored value. fmode is the LANPLAN version the formulas are written for.
  kanlevel(level == 1 ? 0 : level == 2 ? 1 : -1, int16_t(wj->version));
  std::memset(wj->cell, 0, sizeof(wj->cell));
  const int want = int(wj->row) - 1;  // 0-based
  int last = want;
  int count = 0;
  uint8_t* buf = W().rec;
  if (!buf) buf = W().own;
  for (;;) {
    // Taken before the head is read, so that the record of a later row can be read again from its
    // start by the next call.
    uint32_t at = file->GetPos();
    uint16_t op, len;
    int r = ReadRecord(file, &op, &len, buf);
    if (r == 0 || (r == 1 && op == WJ_EOF)) {  // a sheet cut short ends like its end record
      wj->end = 1;
      break;
    }
    if (r == -2) return -2;
    if (r < 0) return -1;
    if (op != WJ_INTEGER && op != WJ_NUMBER && op != WJ_LABEL && op != WJ_FORMULA &&
        op != WJ_STRING)
      continue;
    if (len < 5) return -2;
    uint16_t col = Get16(buf + 1);
    int row = Get16(buf + 3);
    if (col >= kWjCols) return -2;
    if (row < want) continue;
    last = row;
    if (row > want) {
      if (file->Seek(int32_t(at), 0) != at) return -1;
      break;
    }
    wjcell_s& c = wj->cell[col];
    uint8_t fmt = buf[0];
    c.pos = 0;
    c.dec = 255;
    uint8_t type = uint8_t(fmt & 0x70);
    if (type == 0x40) c.pos = 1;
    if (type == 0x20) c.pos = 3;
    // Reverses the format byte built in wj_write: 0xA2 has type 0x20, giving pos 3 and 2 decimals.
    // For types 5 to 7 the low bits are no decimal count, so dec stays 255.
    if ((type >> 4) < 5) c.dec = uint8_t(fmt & 0x0F);
    switch (op) {
      case WJ_INTEGER: {
        if (len < 7) return -2;
        c.kind = WC_NUMBER;
        c.len = 8;
        // Integers are widened to a double too, so a WC_NUMBER cell has one layout whichever
        // record it came from.
        PutDouble(c.data, double(int16_t(Get16(buf + 5))));
        break;
      }
      case WJ_NUMBER:
      case WJ_FORMULA: {
        if (len < 13) return -2;
        double v = GetDouble(buf + 5);
        int e = 0;
        if (!std::isfinite(v)) {
          v = 0;
        } else if (v != 0) {
          std::frexp(v, &e);
          // frexp returns a fraction from 0.5 up to 1, so e - 1 is the power of two of the leading
          // bit. 2^127 gives 127 and is kept; 2^128 gives 128 and becomes 0, as do infinities and
          // NaN.
          if (e - 1 < -128 || e - 1 > 127) v = 0;
        }
        c.kind = WC_NUMBER;
        c.len = 8;
        PutDouble(c.data, v);
        if (op == WJ_FORMULA && (level == 1 || level == 2)) TranslateFormula(c, buf, len, fmode, col, row, textmode);
        break;
      }
      case WJ_LABEL: {
        if (len < 6) return -2;
        // Besides the text a label has 8 bytes: the cell head, the alignment character and two at
        // the end. A length of 13 leaves 5 characters.
        int n = len - 8;
        if (n < 0) n = 0;
        if (n > kWjCellData) n = kWjCellData;
        if (n > len - 6) n = len - 6;
        c.kind = WC_TEXT;
        c.len = uint8_t(n);
        c.pos = buf[5] == '"' ? 3 : buf[5] == '^' ? 4 : 2;
        std::memcpy(c.data, buf + 6, size_t(n));
        break;
      }
      case WJ_STRING: {
        // This record carries the text result of a formula. It replaces the number stored for the
        // formula, but not a translated formula.
        if (c.kind == WC_FORMULA || c.kind == WC_FORMULA_TEXT) break;
        int n = len - 6;
        if (n < 0) n = 0;
        if (n > kWjCellData) n = kWjCellData;
        if (n > len - 5) n = len - 5;
        c.kind = WC_TEXT;
        c.len = uint8_t(n);
        std::memcpy(c.data, buf + 5, size_t(n));
        break;
      }
    }
    // Counts records, not cells: a formula followed by its text result adds two.
    ++count;
  }
  // After a stop at a later row this is that row's number, even if cells were read. Asked for row
  // 5 with the next record in row 10, wj->row becomes 10, so a caller that needs the 5 must save
  // it first, and the next call reads row 10.
  wj->row = uint16_t(last + 1);
  return int16_t(count);
}

int16_t wj_write(CBufFile* file, wjbuf_s* wj) {
  if (!file || !wj) return -1;
  bool any = false;
  for (const wjcell_s& c : wj->cell) any = any || c.kind != WC_EMPTY;
  // A row without cell contents writes nothing, its ruled lines included.
  if (!any) return 0;
  const int16_t row = int16_t(wj->row - 1);
  for (int16_t col = 0; col < kWjCols; ++col) {
    const wjcell_s& c = wj->cell[col];
    int fmt;
    if (c.pos == 1) fmt = 0xC0;
    else if (c.pos == 2 || c.pos == 3) fmt = 0xA0;
    else if (c.pos == 'c') fmt = 0xF2;
    else if (c.pos == 'b') fmt = 0xFC;
    else fmt = c.dec < 255 ? 0x80 : 0xFF;
    // Puts the decimals in the low four bits: pos 1 with 2 decimals gives 0xC2. The codes for 'c'
    // and 'b' use those bits themselves and must stay whole.
    if (c.dec < 255 && c.pos != 'c' && c.pos != 'b') fmt = (fmt & 0xF0) | (c.dec & 0x0F);
    switch (c.kind) {
      case WC_TEXT:
      case WC_FORMULA_TEXT: {
        int n = c.len > kWjCellData ? kWjCellData : c.len;
        while (n > 0 && c.data[n - 1] == ' ') --n;
        // A text of nothing but spaces gets no record.
        if (n == 0) break;
        uint8_t pos = c.pos >= 2 && c.pos <= 4 ? c.pos : 2;
        if (lotus_sdt(file, col, row, reinterpret_cast<const char*>(c.data), int16_t(n), 0xFF,
                      pos) != 0)
          return -1;
        break;
      }
      case WC_NUMBER: {
        double v = GetDouble(c.data);
        // Whole numbers from -32768 to 32767 take the shorter integer record: 3.0 does, 40000 and
        // 2.5 do not.
        int16_t r = (v == std::floor(v) && v >= -32768 && v <= 32767)
                        ? lotus_idt(file, col, row, int16_t(v), int16_t(fmt))
                        : lotus_ddt(file, col, row, v, int16_t(fmt));
        if (r != 0) return -1;
        break;
      }
      case WC_FORMULA:
      case WC_FORMULA_NUM: {
        // WC_FORMULA drops the comma or currency style and the decimals, WC_FORMULA_NUM keeps
        // them: pos 1 with 2 decimals goes out as 0x80 for the first and 0xC2 for the second.
        if (c.kind == WC_FORMULA) {
          if (c.pos == 'c') fmt = 0xF2;
          else if (c.pos == 'b') fmt = 0xFC;
          else fmt = c.dec < 255 ? 0x80 : 0xFF;
        }
        if (c.len >= 1 && lotus_cal(file, col, row, 0.0, c.data, c.len, int16_t(fmt)) != 0)
          return -1;
        break;
      }
      default: break;
    }
  }
  // Ruled lines: runs of equal non-zero kinds under the cells, then at their left.
  for (int pass = 0; pass < 2; ++pass) {
    // Kinds 1, 1, 0, 2 in columns 0 to 3 give one line over columns 0-1 with flag 1 and one at
    // column 3 with flag 0.
    int col = 0;
    while (col < kWjCols) {
      uint8_t k = pass == 0 ? wj->cell[col].under : wj->cell[col].left;
      if (k == 0) {
        ++col;
        continue;
      }
      int end = col;
      while (end + 1 < kWjCols && (pass == 0 ? wj->cell[end + 1].under : wj->cell[end + 1].left) == k)
        ++end;
      int16_t flag = end > col ? 1 : 0;
      int16_t r = pass == 0 ? lotus_lin(file, int16_t(col), row, int16_t(end), row, flag, k, 0, 0)
                            : lotus_lin(file, int16_t(col), row, int16_t(end), row, flag, 0, 0, k);
      if (r != 0) return -1;
      // Version 1 gets an extra one-cell line of kind 15 right after each run. It must precede the
      // next run, which may start in that same column, and it counts in the bounds and the count
      // as well.
      if (wj->version == 1 && end + 1 < 255) {
        int16_t c2 = int16_t(end + 1);
        r = pass == 0 ? lotus_lin(file, c2, row, c2, row, 0, 15, 0, 0)
                      : lotus_lin(file, c2, row, c2, row, 0, 0, 0, 15);
        if (r != 0) return -1;
      }
      col = end + 1;
    }
  }
  return 0;
}

// Gives the totals since the last wj_init or wj_term without clearing them; a null pointer skips
// its value. With no lines written, the first corner is 32767 and the second -1.
int16_t wj_keisiz_get(int16_t* col1, int16_t* row1, int16_t* col2, int16_t* row2, int16_t* count) {
  if (col1) *col1 = W().col1;
  if (row1) *row1 = W().row1;
  if (col2) *col2 = W().col2;
  if (row2) *row2 = W().row2;
  if (count) *count = W().count;
  return 0;
}

int16_t lotus_init(CBufFile* file, int16_t version) {
  // The inverse of wj_verchk: version 2 is written as code 1, version 3 as 2, any other as 0,
  // followed by the 6 that wj_verchk demands.
  uint8_t d[2] = {uint8_t(version == 2 ? 1 : version == 3 ? 2 : 0), 6};
  return Put(file, WJ_BOF, d, 2);
}

int16_t lotus_term(CBufFile* file) { return Put(file, WJ_EOF, nullptr, 0); }

int16_t lotus_wdt(CBufFile* file, int16_t col, int16_t width) {
  uint8_t d[3];
  Put16(d, uint16_t(col));
  d[2] = uint8_t(width);
  return Put(file, WJ_COLW, d, 3);
}

int16_t lotus_wdt2(CBufFile* file, const wjbuf_s* wj) {
  if (!wj) return -1;
  // Columns of width 0 or 10 get no record.
  for (int16_t c = 0; c < kWjCols; ++c)
    if (wj->width[c] != 0 && wj->width[c] != 10 && lotus_wdt(file, c, wj->width[c]) != 0)
      return -1;
  return 0;
}

int16_t lotus_lin(CBufFile* file, int16_t col1, int16_t row1, int16_t col2, int16_t row2,
                  int16_t flag, int16_t rowkind, int16_t frame, int16_t colkind) {
  if (col1 < W().col1) W().col1 = col1;
  if (row1 < W().row1) W().row1 = row1;
  if (col2 > W().col2) W().col2 = col2;
  if (row2 > W().row2) W().row2 = row2;
  // Bounds and count are updated before the write, so a line whose write fails is included.
  ++W().count;
  uint8_t d[11];
  Put16(d, uint16_t(col1));
  Put16(d + 2, uint16_t(row1));
  Put16(d + 4, uint16_t(col2));
  Put16(d + 6, uint16_t(row2));
  d[8] = uint8_t(flag & 1);
  d[9] = uint8_t(rowkind << 4 | (frame & 0x0F));
  d[10] = uint8_t(colkind & 0x0F);
  return Put(file, WJ_LINE, d, 11);
}

int16_t lotus_sdt(CBufFile* file, int16_t col, int16_t row, const char* text, int16_t len,
                  int16_t format, int16_t pos) {
  if (len < 1) return 0;
  // 240 characters with the 6 bytes before and the 2 after them fill d exactly.
  if (len > 240 || !text) return -1;
  uint8_t d[248];
  CellHead(d, format, col, row);
  d[5] = Prefix(uint8_t(pos));
  std::memcpy(d + 6, text, size_t(len));
  d[6 + len] = 0;
  d[7 + len] = 0;
  return Put(file, WJ_LABEL, d, uint16_t(len + 8));
}

int16_t lotus_idt(CBufFile* file, int16_t col, int16_t row, int16_t value, int16_t format) {
  uint8_t d[8];
  CellHead(d, format, col, row);
  Put16(d + 5, uint16_t(value));
  // wj_read needs only the 7 bytes before this one.
  d[7] = 2;
  return Put(file, WJ_INTEGER, d, 8);
}

int16_t lotus_ddt(CBufFile* file, int16_t col, int16_t row, double value, int16_t format) {
  uint8_t d[14];
  CellHead(d, format, col, row);
  PutDouble(d + 5, value);
  d[13] = 0;
  return Put(file, WJ_NUMBER, d, 14);
}

int16_t lotus_cal(CBufFile* file, int16_t col, int16_t row, double value, const uint8_t* formula,
                  int16_t len, int16_t format) {
  if (len < 1) return 0;
  if (len > 240 || !formula) return -1;
  uint8_t d[254];
  CellHead(d, format, col, row);
  PutDouble(d + 5, value);
  d[13] = 0;
  // Lands at data byte 14, where the reader expects the count word, so the bytes passed in have to
  // begin with it.
  std::memcpy(d + 14, formula, size_t(len));
  return Put(file, WJ_FORMULA, d, uint16_t(len + 14));
}

}  // extern "C"
