// LANPLAN 3 and 5 sheet files record by record. Every length, count and
// position taken from a file is checked before it is used: damage gives a
// negative code, never a read outside a record or a walk without end.
#include "engine/sheet/plan/lpfile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/sheet/plan/lanplan.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/fields/dblfmt.h"

namespace lanplan {
namespace {

constexpr int kRec = 256;

// Words in the records are little-endian whatever the host: bytes 0x06 0x02 give 518.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Internal code (ASCII side) to Shift-JIS; the same length.
std::string ToSjis(const uint8_t* p, int n) {
  std::string out(size_t(n), '\0');
  if (n > 0) inttosj(out.data(), p, int16_t(n), 0);
  return out;
}

// The conversion gets a buffer one byte longer than the text, which is then cut back to n bytes,
// the length of the input.
std::vector<uint8_t> ToInternal(const char* s, int n) {
  std::vector<uint8_t> out(size_t(n) + 1, 0);
  if (n > 0) sjtoint(out.data(), s, int16_t(n), 0);
  out.resize(size_t(n));
  return out;
}

// The extra zero byte makes even an empty text a real block, so a null pointer can only mean that
// memory ran out. The block is released with free.
uint8_t* Alloc(size_t n) { return static_cast<uint8_t*>(std::calloc(n + 1, 1)); }

// --- reading cursor, shared by both versions (one sheet open at a time)
// --------------
struct Cursor {
  uint8_t rec[kRec] = {};
  int32_t recNo = -1;  // the record in `rec`
  int pos = kRec;      // read position in it
  // Rows of this version are reached only by reading on, so this moves forward and is set by
  // Read3Header alone.
  int32_t next = 0;    // LANPLAN 3: the next record of the stream
  // The row block being read.
  int row = 0;
  uint8_t bits[2] = {};  // LANPLAN 3: bits[0]; LANPLAN 5: [0] columns 257-512, [1] 1-256
  int nextCol = 1;       // the first column of the block not yet consumed
  bool open = false;
};
// The place in the sheet lives here between calls, since cells are fetched one at a time. Both
// header readers reset it, so reading another sheet's header loses the place in the first.
Cursor cur;

// LANPLAN 5 write state.
struct Writer5 {
  uint8_t buf[kRec] = {};
  // 0 means that no record has been begun. Packer5 starts a record at 2, behind its two head
  // bytes.
  int pos = 0;
  // Records 0 to 9 are kept for the header, the sections and the directory of Write5Header.
  int32_t next = 10;
  // Matches no group, so the first line written opens one.
  int group = -1;
  bool failed = false;
};
Writer5 w5;

// LANPLAN 3 packer.
struct Writer3 {
  uint8_t buf[kRec] = {};
  int pos = 0;
  // Records 0 to 15 are filled by Write3Header; the row stream starts at 16.
  int32_t rec = 16;
  bool failed = false;
};
Writer3 w3;

// --- cells
// ---------------------------------------------------------------------------

void DecodeHead(const uint8_t* h, LpCell* c, bool v5) {
  // Reads head bytes 0 to 3, and byte 5 for LANPLAN 5. Bits 0x10 and 0x08 of byte 1 add up to the
  // style: both set give 3.
  c->pos = h[0] & 7;
  c->style = uint8_t(((h[1] & 0x10) ? 1 : 0) + ((h[1] & 0x08) ? 2 : 0));
  // Byte 2 counts only when bit 0x02 says so; -1 stands for no decimals given, which Head turns
  // back into a clear bit.
  c->dec = (h[1] & 0x02) ? int8_t(h[2] & 7) : int8_t(-1);
  uint8_t lines = h[3] & 0xE0;
  // Only three patterns of the top three bits are taken as lines: 0x80 bottom, 0x20 left, 0xA0
  // both. With any other pattern both stay 0.
  bool bottom = lines == 0x80 || lines == 0xA0;
  bool left = lines == 0x20 || lines == 0xA0;
  c->bottom = bottom ? 1 : 0;
  c->left = left ? 1 : 0;
  if (v5) {
    // LANPLAN 5 refines a line already found: the low half of byte 5 for the bottom, the high half
    // for the left. Values other than 2 and 3 leave the plain 1, so 0x32 gives bottom 2 and left
    // 3.
    uint8_t b = h[5] & 15, l = h[5] >> 4;
    if (bottom && (b == 2 || b == 3)) c->bottom = b;
    if (left && (l == 2 || l == 3)) c->left = l;
  }
}

// Builds the data block of a formula cell: length word, formula, then either length word and
// result text (kind 3) or an 8-byte double (kind 4). A 5-byte formula with a 3-byte text takes 5 +
// 3 + 4 = 12 bytes. Callers keep the sum within 16 bits and test data for null, because a failed
// allocation leaves kind and len set.
void FillFormula(LpCell* c, const uint8_t* f, int fl, const std::string* rtext, double value) {
  if (rtext) {
    c->kind = 3;
    c->len = uint16_t(fl + int(rtext->size()) + 4);
    c->data = Alloc(c->len);
    if (!c->data) return;
    Put16(c->data, uint16_t(fl));
    if (fl) std::memcpy(c->data + 2, f, size_t(fl));
    Put16(c->data + 2 + fl, uint16_t(rtext->size()));
    if (!rtext->empty()) std::memcpy(c->data + 4 + fl, rtext->data(), rtext->size());
  } else {
    c->kind = 4;
    c->len = uint16_t(fl + 10);
    c->data = Alloc(c->len);
    if (!c->data) return;
    Put16(c->data, uint16_t(fl));
    if (fl) std::memcpy(c->data + 2, f, size_t(fl));
    std::memcpy(c->data + 2 + fl, &value, 8);
  }
}

}  // namespace

// The cell must be zeroed or own a block from Alloc, since its pointer is freed. Afterwards kind
// is 0, an empty cell.
void FreeCell(LpCell* c) {
  std::free(c->data);
  std::memset(c, 0, sizeof(*c));
}

// Replaces the data and keeps position, style and lines. The old block is freed before the copy,
// so s must not point into it.
void SetText(LpCell* c, const char* s, uint16_t n) {
  std::free(c->data);
  c->data = Alloc(n);
  c->len = c->data ? n : 0;
  c->kind = 1;
  if (c->data && n) std::memcpy(c->data, s, n);
}

// The number is kept as the host's own double; dbltolp and dbltoms convert at the file's edge.
void SetNumber(LpCell* c, double v) {
  std::free(c->data);
  c->data = Alloc(8);
  c->len = c->data ? 8 : 0;
  c->kind = 2;
  if (c->data) std::memcpy(c->data, &v, 8);
}

// The bytes are stored as handed in, without the length words that FillFormula adds.
void SetFormula(LpCell* c, const uint8_t* f, uint16_t n) {
  std::free(c->data);
  c->data = Alloc(n);
  c->len = c->data ? n : 0;
  c->kind = 3;
  if (c->data && n) std::memcpy(c->data, f, n);
}

// Cuts a Shift-JIS text to at most limit bytes without splitting a double-byte character. Two such
// characters with a limit of 3 give 2: the second would end at 4.
int CutOnCharacter(const char* s, int n, int limit) {
  if (n <= limit) return n;
  int i = 0;
  while (i < limit) {
    uint8_t b = uint8_t(s[i]);
    // 0x81 to 0x9F and 0xE0 to 0xFC open a two-byte character in Shift-JIS.
    int w = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    if (i + w > limit) break;
    i += w;
  }
  return i;
}

// The whole record is converted, binary fields included, so the parsers see the ASCII side and
// Write has to convert the whole record back.
bool VolumeRecords::Read(int32_t rec, uint8_t* out) {
  if (rec < 0 || ibm_read(h_, rec, out) != 0) return false;
  etoan(out, out, kRec);
  return true;
}

namespace {
// The highest record written with success since the last reset. LP_Close puts its end record right
// behind it.
int32_t highest = -1;
}
void ResetHighestWritten() { highest = -1; }
// The first record behind the row data, counting one still being filled: next 12 with pos 40 gives
// 13.
int32_t NextRecord5() { return w5.next + (w5.pos > 0 ? 1 : 0); }
int32_t HighestWritten() { return highest; }

bool VolumeRecords::Write(int32_t rec, const uint8_t* in) {
  uint8_t e[kRec];
  // Converts into a copy, because the writers go on filling the same buffer after a write.
  atoen(e, in, kRec);
  if (rec < 0 || ibm_write(h_, rec, e) != 0) return false;
  if (rec > highest) highest = rec;
  return true;
}

bool MemoryRecords::Read(int32_t rec, uint8_t* out) {
  // The sum is done in 64 bits so that a large record number cannot wrap. A cut-off last record is
  // refused: 600 bytes hold records 0 and 1 only.
  if (rec < 0 || (uint64_t(rec) + 1) * kRec > bytes_.size()) return false;
  etoan(out, bytes_.data() + size_t(rec) * kRec, kRec);
  return true;
}

bool MemoryRecords::Write(int32_t rec, const uint8_t* in) {
  // Keeps the array to 65,536 records of 256 bytes, 16 MB at most.
  if (rec < 0 || rec > 0xFFFF) return false;
  size_t need = (size_t(rec) + 1) * kRec;
  // Records passed over by a jump forward are filled with zero bytes.
  if (bytes_.size() < need) bytes_.resize(need, 0);
  atoen(bytes_.data() + size_t(rec) * kRec, in, kRec);
  return true;
}

// Turns the header's 3 or 5 into the 1 or 2 that the calls use as version; a header of neither
// kind gives -1, the same as a failed read.
int Version(Records& r) {
  uint8_t rec[kRec];
  if (!r.Read(0, rec)) return -1;
  int v = HeaderVersion(rec);
  return v == 3 ? 1 : v == 5 ? 2 : -1;
}

// --- LANPLAN 3 reading
// ---------------------------------------------------------------

int Read3Header(Records& r, Lp3Sheet* s) {
  // Sheet, cursor and name table are cleared first, so a failure further on leaves nothing of the
  // previous sheet behind.
  std::memset(s, 0, sizeof(*s));
  cur = Cursor{};
  ClearNames();
  uint8_t rec[kRec];
  if (!r.Read(0, rec)) return -1;
  // The words at 65, 69, 81 and 83 are the width record, the name record, the first row record and
  // the count of row records, where Write3Header puts them.
  uint16_t widthRec = Get16(rec + 65), nameRec = Get16(rec + 69);
  uint16_t first = Get16(rec + 81);
  s->records = Get16(rec + 83);
  uint8_t tab[2 * kRec];
  if (!r.Read(1, tab)) return -2;
  if (!r.Read(2, tab + kRec)) return -3;
  // Records 1 and 2 form one table of 256 words, entry i for row i + 1; 0 marks a row that is not
  // stored.
  for (int i = 0; i < 256; ++i) s->rowRec[i] = Get16(tab + 2 * i);
  for (int row = 1; row <= 255; ++row) {
    if (!s->rowRec[row - 1]) continue;
    if (!s->firstRow) s->firstRow = uint16_t(row);
    s->lastRow = uint16_t(row);
  }
  // A name pointer of 0 means a sheet without a name table, which is no error.
  if (nameRec > 0) {
    uint8_t names[3 * kRec];
    if (!r.Read(nameRec, names)) return -11;
    // 518 is the table's own length: 6 head bytes and 32 entries of 16.
    if (Get16(names) != 518) return -12;
    if (names[2] != 'N') return -13;
    if (names[3] != ' ') return -14;
    if (names[5] != 16) return -15;
    int count = names[4] > 32 ? 32 : names[4];
    int have = 1;
    int stored = 0;
    // Counts the used entries found, not the slots passed, so gaps in the table do not hide later
    // names.
    for (int e = 0; e < 32 && stored < count; ++e) {
      int off = 6 + 16 * e;
      // Fetches the table's records only as entries need them. Entry 15 covers bytes 246 to 261
      // and so pulls in the second record; the records lie side by side in names, so such an entry
      // can be read in one piece.
      while (off + 16 > have * kRec) {
        if (have == 3 || !r.Read(nameRec + have, names + have * kRec)) return -16;
        ++have;
      }
      const uint8_t* p = names + off;
      if (!(p[0] & 1)) continue;
      std::string name = ToSjis(p + 4, 8);
      while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
      // Bit 1 marks a single cell; its end is stored as 0xFFFF, the form LP_GetName tests for.
      bool one = p[0] & 2;
      AddName(p[1], name.c_str(), p[12], p[13], one ? 0xFFFF : p[14], one ? 0xFFFF : p[15]);
      ++stored;
    }
  }
  if (!r.Read(widthRec, rec)) return -4;
  std::memcpy(s->width, rec + 2, 64);
  // The cursor starts with pos at the record's end, so the first Next3 call loads this record.
  cur.next = first;
  return 0;
}

namespace {

// The next piece's first byte of a LANPLAN 3 stream: on a zero byte or at the
// record's end the stream goes on at the next record.
int Next3(Records& r, uint8_t* b) {
  // A zero byte can stand for the end of a record because Pack3 fills the rest with zeros and the
  // pieces written open with 0x1D, 0x1E or a head byte from 0x90 up.
  if (cur.pos >= kRec || cur.recNo < 0 || cur.rec[cur.pos] == 0) {
    if (!r.Read(cur.next, cur.rec)) return -4;
    cur.recNo = cur.next++;
    cur.pos = 0;
    // Without this, a run of zero records would be taken for pieces or searched on and on.
    if (cur.rec[0] == 0) return -4;  // a record that opens with nothing
  }
  *b = cur.rec[cur.pos++];
  return 0;
}

// Bytes of the piece now being read; pieces never cross a record.
bool Take3(const uint8_t** p, int n) {
  // The length comes from the file, so the piece is checked against the record's end before the
  // pointer is handed out. It points into cur.rec and holds only until the next record is loaded.
  if (n < 0 || cur.pos + n > kRec) return false;
  *p = cur.rec + cur.pos;
  cur.pos += n;
  return true;
}

// Reads one cell piece: head, data by type and the closing 0x1D. With keep false it takes the same
// bytes but allocates nothing, which is how Skip3 passes over columns. A lone 0x1D is an empty
// cell.
int ReadCell3(Records& r, LpCell* cell, bool keep) {
  uint8_t b0;
  int rc = Next3(r, &b0);
  if (rc) return rc;
  if (b0 == 0x1D) return 0;
  const uint8_t* h;
  if (!Take3(&h, 4)) return -5;
  // This version stores five head bytes; the two zeros fill up the seven of the shared layout.
  uint8_t head[7] = {b0, h[0], h[1], h[2], h[3], 0, 0};
  LpCell c{};
  DecodeHead(head, &c, false);
  // Bits 5 and 6 give the type: 0x90 is 0 (text), 0xA1 is 1 (number), 0xD1 is 2 (formula).
  int type = (b0 >> 5) & 3;
  const uint8_t* p;
  if (type == 0) {
    if (!Take3(&p, 1)) return -5;
    int n = p[0];
    if (!Take3(&p, n)) return -5;
    if (keep) {
      std::string t = ToSjis(p, n);
      SetText(&c, t.data(), uint16_t(n));
    }
  } else if (type == 1) {
    if (!Take3(&p, 8)) return -5;
    double v;
    dbltoms(p, &v);
    if (keep) SetNumber(&c, v);
  } else if (head[4] & 7) {
    const uint8_t *f, *t;
    // Eight bytes of value, passed over for a text result, and the formula's length in the ninth.
    if (!Take3(&p, 9)) return -5;
    int fl = p[8];
    if (!Take3(&f, fl) || !Take3(&p, 1)) return -5;
    int tl = p[0];
    if (!Take3(&t, tl)) return -5;
    if (keep) {
      std::string text = ToSjis(t, tl);
      FillFormula(&c, f, fl, &text, 0);
    }
  } else {
    const uint8_t* f;
    if (!Take3(&p, 9)) return -5;
    double v;
    dbltoms(p, &v);
    int fl = p[8];
    if (!Take3(&f, fl)) return -5;
    if (keep) FillFormula(&c, f, fl, nullptr, v);
  }
  // A piece that does not end in 0x1D means the stream is out of step. The data is still owned
  // here and is freed before leaving.
  if (!Take3(&p, 1) || p[0] != 0x1D) {
    std::free(c.data);
    return -5;
  }
  // The block now belongs to the caller's cell, which Read3Cell has emptied beforehand.
  if (keep) {
    *cell = c;
    if (!cell->data) return -6;
  }
  return 0;
}

// Consumes the columns of the open row block before `col`.
int Skip3(Records& r, int col) {
  // Each of the eight bits stands for 8 columns: column 12 is under bit (12 - 1) / 8 = 1, mask
  // 0x40. A set bit means a piece for each of its 8 columns, a clear bit means no bytes at all.
  while (cur.open && cur.nextCol < col && cur.nextCol <= 64) {
    int c = cur.nextCol++;
    if (!(cur.bits[0] & (0x80 >> ((c - 1) / 8)))) continue;
    LpCell dummy{};
    int rc = ReadCell3(r, &dummy, false);
    if (rc) return rc;
  }
  if (cur.nextCol > 64) cur.open = false;
  return 0;
}

}  // namespace

// The stream runs forward only, so rows must be asked for in stored order and columns in rising
// order. 1 means no such cell or row, 0 with an emptied cell means nothing stored there, a
// negative code means damage. Column 1 always opens a new row block.
int Read3Cell(Records& r, Lp3Sheet* s, int col, int row, LpCell* cell) {
  if (col > 64) return 1;
  if (col < 1 || row < 1 || row > 255) return 1;
  FreeCell(cell);
  if (col != 1 && cur.row == row && !cur.open) return 0;  // the row was read to its end
  if (col == 1 || cur.row != row) {
    // A row not read to its end is consumed first, so the stream stays in step.
    int rc = Skip3(r, 65);
    if (rc) return rc;
    // Tested before a byte of the next block is taken, so asking for a row that is not stored
    // leaves the stream at the next row head.
    if (!s->rowRec[row - 1]) return 1;
    uint8_t b;
    rc = Next3(r, &b);
    if (rc) return rc;
    if (b != 0x1E) return -2;
    const uint8_t* p;
    if (!Take3(&p, 2)) return -2;
    // The block found is not the row asked for, as happens when a stored row in between was left
    // out. LP_ReadD reads such earlier rows and drops them.
    if (p[0] != uint8_t(row)) return -3;
    cur.bits[0] = p[1];
    cur.row = row;
    cur.nextCol = 1;
    cur.open = true;
  }
  int rc = Skip3(r, col);
  if (rc) return rc;
  // A column already passed cannot be fetched again and comes back empty.
  if (!cur.open || cur.nextCol != col) return 0;
  // Moved on before the bitmap is tested, so a column without a piece counts as consumed too.
  cur.nextCol = col + 1;
  if (cur.nextCol > 64) cur.open = false;
  if (!(cur.bits[0] & (0x80 >> ((col - 1) / 8)))) return 0;
  return ReadCell3(r, cell, true);
}

// Stops at the first column that reports no more; a row that is not stored therefore gives 0, the
// same as a row read in full.
int Read3Line(Records& r, LpLine* line, Lp3Sheet* s) {
  for (int c = 1; c <= 64; ++c) {
    int rc = Read3Cell(r, s, c, line->row, &line->cell[c - 1]);
    if (rc > 0) return 0;
    if (rc < 0) return int16_t(rc);
  }
  return 0;
}

// --- LANPLAN 3 writing
// ---------------------------------------------------------------

namespace {

// Puts a piece into the record whole, or writes the record and starts the next. At 250, a 10-byte
// piece would end at 260, so it goes to the start of the next record and bytes 250 to 255 stay
// zero, which Next3 reads as the record's end.
bool Pack3(Records& r, const uint8_t* p, int n) {
  if (n > kRec) return false;
  if (w3.pos + n > kRec) {
    if (!r.Write(w3.rec, w3.buf)) return false;
    ++w3.rec;
    std::memset(w3.buf, 0, kRec);
    w3.pos = 0;
  }
  std::memcpy(w3.buf + w3.pos, p, size_t(n));
  w3.pos += n;
  return true;
}

// The reverse of DecodeHead. It fills five bytes, or seven for LANPLAN 5, so h needs that room.
// Style 3 sets both bits, 0x18.
void Head(const LpCell& c, uint8_t b0, uint8_t* h, bool v5) {
  h[0] = b0;
  h[1] = uint8_t((c.style == 1 ? 0x10 : c.style == 2 ? 0x08 : c.style == 3 ? 0x18 : 0));
  h[2] = 0;
  if (c.dec >= 0 && c.dec < 8) {
    h[1] |= 0x02;
    h[2] = uint8_t(c.dec);
  }
  h[3] = uint8_t((c.bottom ? 0x80 : 0) | (c.left ? 0x20 : 0));
  h[4] = 0;
  if (v5) {
    // Byte 5 only carries the values 2 and 3; a plain line is told by byte 3 alone.
    uint8_t b = (c.bottom == 2 || c.bottom == 3) ? c.bottom : 0;
    uint8_t l = (c.left == 2 || c.left == 3) ? c.left : 0;
    h[5] = uint8_t(b | l << 4);
    h[6] = 0;
  }
}

// A ruled-line cell without data becomes a one-blank text cell in the caller's
// line.
void BlankForLines(LpCell* c) {
  // Cells of kind 0 are left alone, so lines set on them are not written.
  if (c->kind != 0 && c->len == 0 && (c->bottom || c->left)) {
    SetText(c, " ", 1);
    c->dec = -1;
  }
}

}  // namespace

// Packs one row: head, then the pieces of each 8-column group in use. Rows are expected in rising
// order, since lastRow takes the newest row and the reader cannot go back. lp5init must have reset
// the packer before the first row of a sheet.
int Write3Line(Records& r, LpLine* line, Lp3Sheet* s) {
  int row = line->row;
  if (row < 1 || row > 255) return -1;
  uint8_t bitmap = 0;
  for (int c = 0; c < 64; ++c)
    if (line->cell[c].kind) bitmap |= uint8_t(0x80 >> (c / 8));
  if (!bitmap) {
    // A row without cells leaves no bytes in the stream; the 0 in the table tells the reader so.
    s->rowRec[row - 1] = 0;
    return 0;
  }
  if (!s->firstRow) s->firstRow = uint16_t(row);
  s->lastRow = uint16_t(row);
  uint8_t rh[3] = {0x1E, uint8_t(row), bitmap};
  if (!Pack3(r, rh, 3)) return -1;
  // Taken after the head is packed, because Pack3 may have moved on to a new record for it.
  s->rowRec[row - 1] = uint16_t(w3.rec);
  for (int c = 0; c < 64; ++c) {
    // A used group writes all of its 8 columns, the empty ones as a lone 0x1D, because the reader
    // tells columns apart only by counting pieces.
    if (!(bitmap & (0x80 >> (c / 8)))) continue;
    LpCell* cell = &line->cell[c];
    uint8_t piece[kRec];
    int n = 0;
    if (cell->kind == 0) {
      piece[n++] = 0x1D;
    } else {
      BlankForLines(cell);
      uint8_t* h = piece;
      if (cell->kind == 1 || cell->kind == 5) {
        // Positions outside 1 to 7 become 1, as the head has only three bits for them.
        Head(*cell, uint8_t(0x90 + (cell->pos >= 1 && cell->pos <= 7 ? cell->pos : 1)), h, false);
        // The longest text piece is 5 + 1 + 76 + 1 = 83 bytes.
        int len = CutOnCharacter(reinterpret_cast<const char*>(cell->data), cell->len, 76);
        std::vector<uint8_t> t = ToInternal(reinterpret_cast<const char*>(cell->data), len);
        n = 5;
        piece[n++] = uint8_t(len);
        std::memcpy(piece + n, t.data(), size_t(len));
        n += len;
      } else if (cell->kind == 2 || cell->kind == 4) {
        Head(*cell, 0xA1, h, false);
        double v = 0;
        if (cell->len >= 8) std::memcpy(&v, cell->data, 8);
        n = 5;
        dbltolp(&v, piece + n);
        n += 8;
      } else if (cell->kind == 3) {
        // A formula longer than the layout holds is never cut (it would be
        // damaged): the converters keep such formulas as text before they reach
        // here.
        if (cell->len > 233) return -1;
        // At 233 bytes the piece is 5 + 8 + 1 + 233 + 2 + 1 = 250 bytes, still within one record
        // as Pack3 demands.
        Head(*cell, 0xD1, h, false);
        // Marks a text result; ReadCell3 tests these three bits to choose the layout.
        h[4] = 7;
        n = 5;
        std::memset(piece + n, 0, 8);
        n += 8;
        piece[n++] = uint8_t(cell->len);
        std::memcpy(piece + n, cell->data, cell->len);
        n += cell->len;
        // The result text is a single blank, one length byte and one character.
        piece[n++] = 1;
        piece[n++] = ' ';
      } else {
        // A cell of an unknown kind is written as empty to keep the column count right.
        piece[n++] = 0x1D;
        if (!Pack3(r, piece, n)) return -1;
        continue;
      }
      piece[n++] = 0x1D;
    }
    if (!Pack3(r, piece, n)) return -1;
  }
  // The partly filled record is written now and rewritten by the next line.
  if (w3.pos > 0 && !r.Write(w3.rec, w3.buf)) return -1;
  // Rows start at record 16, so a stream still in its first record counts 1.
  s->records = uint16_t(w3.rec - 15);
  return 0;
}

// Writes records 0 to 15 around the row stream. It comes after the last Write3Line, because the
// row table and the record count are only complete then.
int Write3Header(Records& r, Lp3Sheet* s) {
  uint8_t rec[kRec];
  auto put = [&](int n) { return r.Write(n, rec); };
  bool empty = s->records == 0;
  std::memset(rec, 0, kRec);
  std::memcpy(rec, "@PLAN ", 6);
  std::memset(rec + 6, ' ', 6);
  std::memcpy(rec + 18, "R 3.00", 6);
  std::memset(rec + 25, ' ', 6);
  // Pairs of first record and count: 4 to 8, 9, 10 to 12 and 13 to 15, the blocks written below.
  const uint16_t ptr[] = {4, 5, 9, 1, 10, 3, 13, 3};
  for (int i = 0; i < 8; ++i) Put16(rec + 61 + 2 * i, ptr[i]);
  Put16(rec + 81, 16);
  // An empty sheet still claims one row record, the zero record 16 written at the end.
  Put16(rec + 83, empty ? 1 : s->records);
  if (!put(0)) return -1;
  for (int k = 0; k < 2; ++k) {
    std::memset(rec, 0, kRec);
    for (int i = 0; i < 128; ++i) Put16(rec + 2 * i, s->rowRec[128 * k + i]);
    if (!put(1 + k)) return -1;
  }
  std::memset(rec, 0, kRec);
  if (!put(3)) return -1;
  std::memset(rec, 0, kRec);
  rec[0] = 1, rec[2] = 1, rec[32] = uint8_t(s->flags & 1), rec[33] = '@', rec[34] = 255;
  rec[35] = 10, rec[36] = 4, rec[37] = rec[38] = 1;
  std::memset(rec + 40, ' ', 80);
  std::memset(rec + 121, 128, 4);
  rec[128] = 'd', rec[144] = 6, rec[147] = 2, rec[192] = 145;
  if (!put(4)) return -1;
  std::memset(rec, 0, kRec);
  rec[0] = 1, rec[2] = 136, rec[3] = 255, rec[4] = 1, rec[5] = 2, rec[6] = 4, rec[8] = 2;
  std::memset(rec + 10, ' ', 76);
  rec[86] = 'm', rec[87] = 8, rec[89] = 2, rec[90] = 1;
  std::memset(rec + 97, 1, 4);
  std::memcpy(rec + 101, "L1N", 3);
  rec[104] = 1;
  std::memset(rec + 105, 2, 3);
  std::memset(rec + 108, 1, 4);
  std::memset(rec + 154, 1, 4);
  rec[158] = rec[159] = 1;
  if (!put(5)) return -1;
  for (int k = 0; k < 3; ++k) {
    std::memset(rec, 0, kRec);
    rec[0] = 'C';
    Put16(rec + 1, 15);
    rec[5] = 1, rec[6] = 31, rec[7] = 2;
    std::memcpy(rec + 8, "PLNCAT0", 7);
    rec[15] = uint8_t('1' + k);
    rec[16] = 4, rec[17] = 1;
    if (!put(6 + k)) return -1;
  }
  std::memset(rec, 0, kRec);
  Put16(rec, 231);
  int used = -1, lead = 0;
  for (int c = 0; c < 64; ++c) {
    // Widths outside 1 to 76 are written as 10; the caller's table is not changed.
    uint8_t w = s->width[c] >= 1 && s->width[c] <= 76 ? s->width[c] : 10;
    rec[2 + c] = w;
    // Counts the leading columns that fit into 76 positions with one between neighbours. Width 10
    // throughout takes 11 * 7 - 1 = 76, so lead is 7. It stops at the first column that does not
    // fit, and column 1 always counts.
    if (lead == c && (lead == 0 || used + 1 + w <= 76)) {
      used += 1 + w;
      ++lead;
    }
  }
  rec[66] = 4, rec[67] = rec[68] = 1, rec[77] = rec[78] = 1, rec[79] = 'P', rec[80] = 20;
  rec[81] = rec[82] = 1, rec[83] = 2, rec[84] = 4, rec[85] = uint8_t(lead < 1 ? 1 : lead);
  rec[86] = 19, rec[87] = 'M', rec[88] = 19, rec[90] = rec[91] = 1, rec[92] = 2, rec[93] = 5;
  rec[94] = rec[2], rec[96] = rec[97] = 1, rec[98] = 2, rec[99] = 4;
  rec[213] = (s->flags & 1) ? 0xC0 : 0xC3;
  rec[214] = (s->flags & 1) ? 0xF0 : 0xF3;
  rec[215] = 255, rec[223] = 1;
  if (!put(9)) return -1;
  uint8_t stream[3 * kRec] = {};
  // An empty name table in the form Read3Header expects: count 0, slots numbered 1 to 32 with the
  // use bit clear.
  Put16(stream, 518);
  stream[2] = 'N', stream[3] = ' ', stream[4] = 0, stream[5] = 16;
  for (int e = 0; e < 32; ++e) stream[6 + 16 * e + 1] = uint8_t(e + 1);
  for (int k = 0; k < 3; ++k) {
    std::memcpy(rec, stream + k * kRec, kRec);
    if (!put(10 + k)) return -1;
  }
  std::memset(stream, 0, sizeof stream);
  // Built like the name table, with entries of 22 bytes: 6 + 32 * 22 = 710.
  Put16(stream, 710);
  stream[2] = 'X', stream[3] = ' ', stream[5] = 22;
  for (int e = 0; e < 32; ++e) stream[6 + 22 * e + 1] = uint8_t(e + 1);
  for (int k = 0; k < 3; ++k) {
    std::memcpy(rec, stream + k * kRec, kRec);
    if (!put(13 + k)) return -1;
  }
  if (empty) {
    std::memset(rec, 0, kRec);
    if (!put(16)) return -1;
  }
  return 0;
}

// --- LANPLAN 5 reading
// ---------------------------------------------------------------

namespace {

// A section's byte stream: its first record whole, the further ones from
// offset 2.
struct SectionReader {
  Records& r;
  int32_t rec;
  int32_t last;  // the last record the pointer grants
  uint8_t buf[kRec];
  int pos = 0;
  bool Start() {
    if (!r.Read(rec, buf)) return false;
    pos = 0;
    return true;
  }
  bool Byte(uint8_t* b) {
    if (pos >= kRec) {
      // Stops at the last record granted, so a damaged item length cannot lead the walk through
      // the rest of the volume.
      if (rec >= last || !r.Read(++rec, buf)) return false;
      // Further records repeat the two tag bytes, which are not part of the stream.
      pos = 2;
    }
    *b = buf[pos++];
    return true;
  }
  bool Bytes(uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) {
      uint8_t b;
      if (!Byte(&b)) return false;
      // With a null out the bytes are only passed over.
      if (out) out[i] = b;
    }
    return true;
  }
  // An item head: false when the stream ends first. Item 0 ends the section.
  bool Item(uint8_t* num, uint16_t* len) {
    uint8_t h[3];
    if (!Byte(&h[0])) return false;
    *num = h[0];
    // Leaves len as it was; callers start it at 0.
    if (!h[0]) return true;
    if (!Bytes(h + 1, 2)) return false;
    *len = Get16(h + 1);
    return true;
  }
};

// The high byte of a tag is the section's number in the header: 1097 is 4 * 256 + 73 and belongs
// to section 4.
int OpenSection(SectionReader& sr, uint16_t tag, int shortRead, int badTag) {
  uint8_t t[2];
  if (!sr.Bytes(t, 2)) return shortRead;
  return Get16(t) == tag ? 0 : badTag;
}

}  // namespace

// Reads the header, then sections 1, 4, 5 and 8 where the header points to them, and ends with the
// row index. Each failure has its own code. Sections 2 and 3 are only noted.
int Read5Header(Records& r, Lp5Sheet* s) {
  std::memset(s, 0, sizeof(*s));
  cur = Cursor{};
  ClearNames();
  s->defWidth = 10;
  // The widths for a sheet without section 4, and for columns beyond a shorter table.
  std::memset(s->width, 10, sizeof s->width);
  uint8_t rec[kRec];
  if (!r.Read(0, rec)) return -1;
  if (rec[137] != 0) return -2;
  s->multi = rec[25];
  s->volume = Get16(rec + 26);
  s->mark = Get16(rec + 28);
  s->firstRow = Get16(rec + 38);
  s->lastRow = Get16(rec + 40);
  s->one[0] = s->one[1] = 1;
  // 15 pointers of five bytes: number, first record, count. Numbers 1 to 6 go to slots 0 to 5 and
  // 8 goes to slot 6; others are ignored, and of two equal numbers the later wins.
  for (int i = 0; i < 15; ++i) {
    const uint8_t* p = rec + 61 + 5 * i;
    int slot = p[0] >= 1 && p[0] <= 6 ? p[0] - 1 : p[0] == 8 ? 6 : -1;
    if (slot < 0) continue;
    s->section[slot].first = Get16(p + 1);
    s->section[slot].count = Get16(p + 3);
  }
  auto reader = [&](int slot) {
    const Lp5Section& p = s->section[slot];
    // A count of 0 is read as 1. First record 5 with count 3 grants records 5 to 7.
    int32_t count = p.count ? p.count : 1;
    return SectionReader{r, p.first, int32_t(p.first) + count - 1, {}};
  };
  if (s->section[0].first) {
    SectionReader sr = reader(0);
    if (!sr.Start()) return -5;
    int rc = OpenSection(sr, 329, -6, -7);
    if (rc) return rc;
    // Looks for item 2 and passes over the items before it. Reaching the section's end without it
    // is an error, and since every item uses up bytes the loop ends.
    for (;;) {
      uint8_t num;
      uint16_t len = 0;
      if (!sr.Item(&num, &len) || !num) return -8;
      if (num == 2) {
        uint8_t d[6];
        if (len < 6 || !sr.Bytes(d, 6)) return -8;
        s->flag = d[0] & 1;
        s->defWidth = d[5];
        break;
      }
      if (!sr.Bytes(nullptr, len)) return -8;
    }
  }
  if (s->section[3].first) {
    SectionReader sr = reader(3);
    if (!sr.Start()) return -9;
    int rc = OpenSection(sr, 1097, -10, -11);
    if (rc) return rc;
    uint8_t num;
    uint16_t len = 0;
    if (!sr.Item(&num, &len) || num != 1) return -12;
    // More than 512 widths are cut to the table's size, fewer leave the default in the rest.
    int n = len > 512 ? 512 : len;
    if (!sr.Bytes(s->width, n)) return -12;
  }
  if (s->section[4].first) {
    SectionReader sr = reader(4);
    if (!sr.Start()) return -21;
    int rc = OpenSection(sr, 1353, -22, -23);
    if (rc) return rc;
    uint8_t num, h[3];
    uint16_t len = 0;
    if (!sr.Item(&num, &len) || num != 1 || len != 3 || !sr.Bytes(h, 3) || h[0] != ' ' ||
        h[2] != 20)
      return -24;
    int count = h[1] > 32 ? 32 : h[1];
    if (count > 0) {
      if (!sr.Item(&num, &len)) return -25;
      if (num != 2) return -26;
      int stored = 0;
      // The item length bounds the walk and the count ends it early; unused entries are passed
      // over without counting.
      for (int e = 0; e < len / 20 && stored < count; ++e) {
        uint8_t p[20];
        if (!sr.Bytes(p, 20)) return -27;
        if (!(p[0] & 1)) continue;
        std::string name = ToSjis(p + 4, 8);
        while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
        bool one = p[0] & 2;
        AddName(p[1], name.c_str(), Get16(p + 12), Get16(p + 14), one ? 0xFFFF : Get16(p + 16),
                one ? 0xFFFF : Get16(p + 18));
        ++stored;
      }
      // Fails only when the table has fewer slots than names announced. Enough slots with too few
      // in use is accepted.
      if (stored < count && len / 20 < count) return -27;
    }
  }
  if (s->section[6].first) {
    SectionReader sr = reader(6);
    sr.last = sr.rec + 1;  // the directory is 272 bytes: at most two records
    if (!sr.Start()) return -13;
    int rc = OpenSection(sr, 2121, -14, -15);
    if (rc) return rc;
    uint8_t num;
    uint16_t len = 0;
    if (!sr.Item(&num, &len)) return -16;
    if (num == 1) {
      int n = len / 4;
      if (n > kLp5Groups) return -16;
      for (int e = 0; e < n; ++e) {
        uint8_t d[4];
        if (!sr.Bytes(d, 4)) return -16;
        uint16_t g = Get16(d), rn = Get16(d + 2);
        // The group number becomes an array index below, so it is checked first.
        if (g < 1 || g > kLp5Groups) return -16;
        s->dir[g - 1] = Lp5Dir{g, rn};
      }
    }
    for (int g = 0; g < kLp5Groups; ++g) {
      // A group without a record holds no rows, and its entries stay 0.
      if (!s->dir[g].rec) continue;
      if (!r.Read(s->dir[g].rec, rec)) return -17;
      if (rec[0] != 'L') return -18;
      // An index record is L, the group number and 124 words, 3 + 248 = 251 bytes. Group index 1,
      // entry 0 is row 125.
      for (int i = 0; i < 124; ++i) s->rowRec[g * 124 + i] = Get16(rec + 3 + 2 * i);
    }
  }
  // When the header leaves out either row, both are worked out from the index.
  if (!s->firstRow || !s->lastRow) {
    s->firstRow = s->lastRow = 0;
    for (int row = 1; row <= 8192; ++row) {
      if (!s->rowRec[row - 1]) continue;
      if (!s->firstRow) s->firstRow = uint16_t(row);
      s->lastRow = uint16_t(row);
    }
  }
  return 0;
}

namespace {

// One byte of a LANPLAN 5 stream; pieces run on into the next record at
// offset 2.
bool Byte5(Records& r, uint8_t* b) {
  if (cur.pos >= kRec) {
    if (cur.recNo < 0 || cur.recNo >= 0xFFFF || !r.Read(cur.recNo + 1, cur.rec)) return false;
    ++cur.recNo;
    // Row data goes on only in C and D records; running into an index record or anything else ends
    // the read as damage.
    if (cur.rec[0] != 'C' && cur.rec[0] != 'D') return false;
    cur.pos = 2;
  }
  *b = cur.rec[cur.pos++];
  return true;
}

bool Skip5(Records& r, int n) {
  uint8_t b;
  for (int i = 0; i < n; ++i)
    if (!Byte5(r, &b)) return false;
  return true;
}

bool Word5(Records& r, uint16_t* v) {
  uint8_t d[2];
  if (!Byte5(r, &d[0]) || !Byte5(r, &d[1])) return false;
  *v = Get16(d);
  return true;
}

// One bit covers 32 columns. Column 40 is bit 39 / 32 = 1, mask 0x40 of bits[1]; column 300 is bit
// 43 / 32 = 1 of bits[0].
bool Bit5(int col) {
  if (col <= 256) return cur.bits[1] & (0x80 >> ((col - 1) / 32));
  return cur.bits[0] & (0x80 >> ((col - 257) / 32));
}

// The LANPLAN 5 form of ReadCell3, with seven head bytes and 16-bit lengths. Pieces may cross
// records here, so the bytes are gathered in vectors instead of being pointed to. c.data is set
// last, so only the check of the closing byte has anything to free.
int ReadCell5(Records& r, LpCell* cell, bool keep) {
  uint8_t h[7];
  if (!Byte5(r, &h[0])) return -8;
  if (h[0] == 0x1D) return 0;
  for (int i = 1; i < 7; ++i)
    if (!Byte5(r, &h[i])) return -9;
  LpCell c{};
  DecodeHead(h, &c, true);
  int type = (h[0] >> 5) & 3;
  std::vector<uint8_t> f, t;
  uint16_t n;
  uint8_t m[8];
  if (type == 0) {
    if (!Word5(r, &n)) return -10;
    // ToSjis hands the length on as a signed 16-bit number.
    if (n > 0x7FFF) return -11;
    t.resize(n);
    for (auto& b : t)
      if (!Byte5(r, &b)) return -11;
    if (keep) {
      std::string s = ToSjis(t.data(), n);
      SetText(&c, s.data(), n);
    }
  } else if (type == 1) {
    if (!Skip5(r, 2)) return -12;
    for (auto& b : m)
      if (!Byte5(r, &b)) return -13;
    double v;
    dbltoms(m, &v);
    if (keep) SetNumber(&c, v);
  } else if (h[4] & 7) {
    // Two bytes and the eight-byte value, which says nothing for a text result.
    if (!Skip5(r, 10)) return -14;
    if (!Word5(r, &n)) return -15;
    f.resize(n);
    for (auto& b : f)
      if (!Byte5(r, &b)) return -16;
    if (!Word5(r, &n)) return -17;
    // Result texts go through a 1,024-byte buffer.
    if (n > 1024) return -18;
    t.resize(n);
    for (auto& b : t)
      if (!Byte5(r, &b)) return -18;
    if (keep) {
      // The block's length, both length words included, must fit the cell's 16-bit len.
      if (f.size() + t.size() + 4 > 0xFFFF) return -18;
      std::string s = ToSjis(t.data(), n);
      FillFormula(&c, f.data(), int(f.size()), &s, 0);
    }
  } else {
    if (!Skip5(r, 2)) return -19;
    for (auto& b : m)
      if (!Byte5(r, &b)) return -20;
    if (!Word5(r, &n)) return -21;
    // FillFormula adds 10 bytes, the length word and the double, and the sum must stay within 16
    // bits.
    if (n > 0xFFFF - 10) return -22;
    f.resize(n);
    for (auto& b : f)
      if (!Byte5(r, &b)) return -22;
    double v;
    dbltoms(m, &v);
    if (keep) FillFormula(&c, f.data(), int(f.size()), nullptr, v);
  }
  uint8_t close;
  if (!Byte5(r, &close) || close != 0x1D) {
    std::free(c.data);
    return -23;
  }
  if (keep) {
    if (!c.data) return -24;
    *cell = c;
  }
  return 0;
}

// Consumes the columns of the open row block before `col`; past column 512 the
// block ends.
int Skip5Cols(Records& r, int col) {
  // Asked for 513 it reads the block to its end, which is how Read5Cell steps over whole rows.
  while (cur.open && cur.nextCol < col) {
    int c = cur.nextCol++;
    if (Bit5(c)) {
      LpCell dummy{};
      int rc = ReadCell5(r, &dummy, false);
      if (rc) return rc;
    }
    if (cur.nextCol > 512) cur.open = false;
  }
  return 0;
}

int RowHead5(Records& r) {
  uint8_t b, h[3];
  if (!Byte5(r, &b)) return -5;
  if (b != 0x1E) return -5;
  if (!Byte5(r, &h[0])) return -6;
  if (!Byte5(r, &h[1]) || !Byte5(r, &h[2])) return -7;
  // The number is the row's place in its group, 0 to 123, so row 125 is stored as 0. cur.row holds
  // this place, not the sheet's row.
  if (h[0] >= 124) return -6;
  cur.row = h[0];
  cur.bits[0] = h[1];
  cur.bits[1] = h[2];
  cur.nextCol = 1;
  cur.open = true;
  return 0;
}

}  // namespace

// Column 1 looks up the row and opens its block, so rows can be read in any order; the columns
// then follow in rising order. Return codes are as for Read3Cell.
int Read5Cell(Records& r, Lp5Sheet* s, int col, int row, LpCell* cell) {
  if (col > 512 || col < 1 || row < 1 || row > 8192) return 1;
  FreeCell(cell);
  // Rows 1 and 125 both give 0, so a row must be started at column 1: the test for further columns
  // cannot tell two groups apart.
  int want = (row - 1) % 124;
  if (col == 1) {
    uint16_t rec = s->rowRec[row - 1];
    if (!rec) return 1;
    if (!r.Read(rec, cur.rec)) return -1;
    cur.recNo = rec;
    if (cur.rec[0] != 'C' && cur.rec[0] != 'D') return -2;
    if (cur.rec[1] < 2) return -3;
    // The index names only a record. Its second byte is the offset of the first row head that
    // begins in it; values below 2 would point into the record's own head.
    cur.pos = cur.rec[1];
    // Walk whole row blocks forward to the row; a group holds at most 124 of
    // them.
    for (int walked = 0;; ++walked) {
      if (walked > 124) return -4;
      int rc = RowHead5(r);
      if (rc) return rc;
      if (cur.row == want) break;
      rc = Skip5Cols(r, 513);
      if (rc) return rc;
    }
  } else if (!cur.open || cur.row != want) {
    return 0;  // the row's block was left or never opened: nothing more in it
  }
  int rc = Skip5Cols(r, col);
  if (rc) return rc;
  if (!cur.open || cur.nextCol != col) return 0;
  cur.nextCol = col + 1;
  if (cur.nextCol > 512) cur.open = false;
  if (!Bit5(col)) return 0;
  return ReadCell5(r, cell, true);
}

int Read5Line(Records& r, LpLine* line, Lp5Sheet* s) {
  // A line takes in columns 1 to 256; Read5Cell reaches the ones up to 512.
  for (int c = 1; c <= 256; ++c) {
    int rc = Read5Cell(r, s, c, line->row, &line->cell[c - 1]);
    if (rc > 0) return 0;
    if (rc < 0) return rc;
  }
  return 0;
}

// --- LANPLAN 5 writing
// ---------------------------------------------------------------

namespace {

// The piece and row-head rules over the write state; `dry` counts without
// writing.
struct Packer5 {
  Records* r;
  uint8_t* buf;
  int* pos;
  int32_t* next;
  bool dry;
  int32_t moved = 0;
  bool Put(const uint8_t* p, int n, bool rowHead) {
    for (int i = 0; i < n; ++i) {
      // True at 0, nothing begun, and at 256, a full record. A full one is written only when
      // another byte arrives. A 10-byte piece at 254 leaves 2 bytes there and puts 8 from offset 2
      // of the next record.
      if (*pos % kRec == 0) {
        if (*pos > 0) {
          if (!dry && !r->Write(*next, buf)) return false;
          ++*next;
          // Counts the records finished, the figure lp5_write_chk works with.
          ++moved;
        }
        if (!dry) {
          std::memset(buf, 0, kRec);
          // D when a piece begins with the record, C when one is carried over into it.
          buf[0] = i == 0 ? 'D' : 'C';
        }
        *pos = 2;
      }
      if (!dry) {
        // Only the first row head in a record is noted; offsets start at 2, so 0 means none yet.
        if (rowHead && i == 0 && buf[1] == 0) buf[1] = uint8_t(*pos);
        buf[*pos] = p[i];
      }
      ++*pos;
    }
    return true;
  }
  bool Flush() {
    if (*pos > 0) {
      if (!dry) {
        // Clears what is left of the record before it is written; at 0 there is no record and none
        // is written.
        std::memset(buf + *pos, 0, size_t(kRec - *pos));
        if (!r->Write(*next, buf)) return false;
      }
      ++*next;
      ++moved;
    }
    *pos = 0;
    return true;
  }
};

// Gives 0 with the piece in out, 1 for a cell without one, which the caller writes as a lone 0x1D,
// and -1 for a formula too long to store.
int CellBytes5(LpCell* cell, std::vector<uint8_t>* out) {
  uint8_t h[7];
  out->clear();
  if (cell->kind == 1 || cell->kind == 5) {
    Head(*cell, uint8_t(0x90 + (cell->pos >= 1 && cell->pos <= 7 ? cell->pos : 1)), h, true);
    out->assign(h, h + 7);
    int len = CutOnCharacter(reinterpret_cast<const char*>(cell->data), cell->len, 158);
    std::vector<uint8_t> t = ToInternal(reinterpret_cast<const char*>(cell->data), len);
    out->push_back(uint8_t(len));
    out->push_back(uint8_t(len >> 8));
    out->insert(out->end(), t.begin(), t.end());
  } else if (cell->kind == 2 || cell->kind == 4) {
    Head(*cell, 0xA1, h, true);
    out->assign(h, h + 7);
    double v = 0;
    if (cell->len >= 8) std::memcpy(&v, cell->data, 8);
    uint8_t m[8];
    dbltolp(&v, m);
    out->push_back(0);
    out->push_back(0);
    out->insert(out->end(), m, m + 8);
  } else if (cell->kind == 3) {
    // Longer formulas are refused, never cut. BlankForLines may already have changed the cell in
    // the caller's line.
    if (cell->len > 380) return -1;
    Head(*cell, 0xD1, h, true);
    h[4] = 7;
    out->assign(h, h + 7);
    // Stands for the two bytes and the value that ReadCell5 passes over when the result is a text.
    out->insert(out->end(), 10, 0);
    out->push_back(uint8_t(cell->len));
    out->push_back(uint8_t(cell->len >> 8));
    out->insert(out->end(), cell->data, cell->data + cell->len);
    out->push_back(1);
    out->push_back(0);
    out->push_back(' ');
  } else {
    return 1;
  }
  out->push_back(0x1D);
  return 0;
}

}  // namespace

// Packs one row into the current record and notes where its head lies. Rows must come in rising
// order: going back to an earlier group would give that group a new index record. Write5End and
// then Write5Header complete the sheet.
int Write5Line(Records& r, LpLine* line, Lp5Sheet* s) {
  int row = line->row;
  if (row < 1 || row > 8192) return -1;
  if (!s->firstRow) s->firstRow = uint16_t(row);
  s->lastRow = uint16_t(row);
  Packer5 pk{&r, w5.buf, &w5.pos, &w5.next, false};
  int g = (row - 1) / 124;
  if (g != w5.group) {
    // A group starts on a fresh record, so the last record of the group before is written out
    // first.
    if (!pk.Flush()) return -1;
    w5.group = g;
    // Sets a record aside for the group's index, which Write5End fills once the rows are placed.
    // In a new sheet the index is record 10 and the data begins at 11.
    s->dir[g] = Lp5Dir{uint16_t(g + 1), uint16_t(w5.next)};
    ++w5.next;
  }
  uint8_t bitmap = 0;
  for (int c = 0; c < 256; ++c)
    if (line->cell[c].kind) bitmap |= uint8_t(0x80 >> (c / 32));
  if (!bitmap) {
    s->rowRec[row - 1] = 0;
    return 0;
  }
  // The head goes into the record being filled, or the next one when this one
  // is full.
  s->rowRec[row - 1] = uint16_t(w5.pos > 0 && w5.pos < kRec ? w5.next
                                : w5.pos                    ? w5.next + 1
                                                            : w5.next);
  // The third byte covers columns 257 to 512, which a line does not hold, hence 0.
  uint8_t rh[4] = {0x1E, uint8_t((row - 1) % 124), 0, bitmap};
  if (!pk.Put(rh, 4, true)) return -1;
  std::vector<uint8_t> piece;
  for (int c = 0; c < 256; ++c) {
    if (!(bitmap & (0x80 >> (c / 32)))) continue;
    LpCell* cell = &line->cell[c];
    if (cell->kind) BlankForLines(cell);
    int rc = cell->kind ? CellBytes5(cell, &piece) : 1;
    // The row head and earlier pieces are already packed, so a line that fails here is left
    // unfinished in the stream.
    if (rc < 0) return -1;
    if (rc > 0) piece.assign(1, 0x1D);
    if (!pk.Put(piece.data(), int(piece.size()), false)) return -1;
  }
  return 0;
}

// Runs after the last line and before Write5Header, which needs the count set here. Any failed
// write gives 35.
int Write5End(Records& r, Lp5Sheet* s) {
  Packer5 pk{&r, w5.buf, &w5.pos, &w5.next, false};
  if (!pk.Flush()) return 35;
  // Counts index records too: index at 10 and data in 11 and 12 leave next at 13, so 3.
  s->records = uint16_t(w5.next - 10);
  uint8_t rec[kRec];
  for (int g = 0; g < kLp5Groups; ++g) {
    if (!s->dir[g].group) continue;
    std::memset(rec, 0, kRec);
    rec[0] = 'L';
    Put16(rec + 1, s->dir[g].group);
    for (int i = 0; i < 124; ++i) Put16(rec + 3 + 2 * i, s->rowRec[g * 124 + i]);
    if (!r.Write(s->dir[g].rec, rec)) return 35;
  }
  return 0;
}

namespace {

// Writes a section from its first record on: the tag, the items, zero fill.
bool WriteSection(Records& r, int32_t first, uint16_t tag,
                  const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& items) {
  std::vector<uint8_t> st = {uint8_t(tag), uint8_t(tag >> 8)};
  // Each item is its number, a 16-bit length and its bytes. The zero fill behind the last one
  // reads as item 0, the section's end.
  for (const auto& it : items) {
    st.push_back(it.first);
    st.push_back(uint8_t(it.second.size()));
    st.push_back(uint8_t(it.second.size() >> 8));
    st.insert(st.end(), it.second.begin(), it.second.end());
  }
  uint8_t rec[kRec] = {};
  int pos = 0;
  int32_t n = first;
  for (uint8_t b : st) {
    // Tested before a byte is placed, so a stream of exactly 256 bytes does not start a second
    // record. Further records repeat the tag and hold 254 bytes of the stream each.
    if (pos == kRec) {
      if (!r.Write(n++, rec)) return false;
      uint8_t keep[2] = {rec[0], rec[1]};
      std::memset(rec, 0, kRec);
      rec[0] = keep[0], rec[1] = keep[1];
      pos = 2;
    }
    rec[pos++] = b;
  }
  return r.Write(n, rec);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(uint8_t(b));
  return out;
}

void Add16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

}  // namespace

// Writes records 0 to 9 from the finished sheet. With continues set, the volume is marked as
// followed by another. The caller's width table is changed on the way.
int Write5Header(Records& r, Lp5Sheet* s, bool continues) {
  using Items = std::vector<std::pair<uint8_t, std::vector<uint8_t>>>;
  // Directory: entries with a record to the front, in group order.
  Lp5Dir dir[kLp5Groups] = {};
  int n = 0;
  // Groups without rows are left out, so the directory has no gaps.
  for (int g = 0; g < kLp5Groups; ++g)
    if (s->dir[g].rec) dir[n++] = s->dir[g];
  uint8_t rec[kRec] = {};
  std::memcpy(rec, "@PLAN5", 6);
  std::memcpy(rec + 6, "900101123124", 12);
  std::memcpy(rec + 18, "R 5.00", 6);
  // The volume fields are filled only for a sheet on several volumes: 0 at 28 says another
  // follows, 0xFFFF that this is the last. Otherwise they stay zero and mlt_red_chk asks for no
  // further volume.
  if (continues || s->volume > 1) {
    rec[25] = 1;
    Put16(rec + 26, s->volume ? s->volume : 1);
    Put16(rec + 28, continues ? 0 : 0xFFFF);
    std::memcpy(rec + 30, "123124", 6);
    Put16(rec + 36, 0x1234);
  }
  Put16(rec + 38, s->firstRow);
  Put16(rec + 40, s->lastRow);
  rec[42] = 'V', rec[43] = 'M';
  // Number, first record, count of each fixed section. The counts must cover what WriteSection
  // produces, since the reader stops at the last record granted.
  const uint16_t ptr[][3] = {{1, 1, 2}, {2, 3, 1}, {3, 4, 1}, {4, 5, 3}};
  for (int i = 0; i < 4; ++i) {
    rec[61 + 5 * i] = uint8_t(ptr[i][0]);
    Put16(rec + 62 + 5 * i, ptr[i][1]);
    Put16(rec + 64 + 5 * i, ptr[i][2]);
  }
  if (n) {
    rec[81] = 8;
    Put16(rec + 82, 8);
    // The two directory records and all the row records behind them.
    Put16(rec + 84, uint16_t(s->records + 2));
  }
  if (!r.Write(0, rec)) return -1;
  std::vector<uint8_t> it2 = {uint8_t(s->flag & 1)};
  Add16(it2, 512);
  Add16(it2, 8192);
  it2.push_back(10);
  it2.push_back(4);
  Add16(it2, 1);
  Add16(it2, 1);
  Add16(it2, 0);
  it2.push_back(0);
  it2.insert(it2.end(), 255, ' ');
  it2.push_back(0);
  it2.insert(it2.end(), 4, 128);
  it2.push_back(2);
  if (!WriteSection(r, 1, 329,
                    Items{{1, Bytes({1, 1, 1})},
                          {2, it2},
                          {3, Bytes({145, 0, 0, 0, 0, 0, 0})},
                          {4, Bytes({1, 18, 4, 0})},
                          {5, std::vector<uint8_t>(20, 0)}}))
    return -1;
  std::vector<uint8_t> ones = Bytes({1, 0, 1, 0, 1, 0, 1, 0});
  std::vector<uint8_t> i4 = {0};
  i4.insert(i4.end(), 76, ' ');
  i4.push_back(2);
  i4.insert(i4.end(), ones.begin(), ones.end());
  i4.push_back(7);
  std::vector<uint8_t> i6;
  for (int k = 0; k < 5; ++k) {
    i6.insert(i6.end(), ones.begin(), ones.end());
    i6.push_back(0);
  }
  for (int b : {2, 2, 1, 2}) i6.push_back(uint8_t(b));
  if (!WriteSection(r, 3, 585,
                    Items{{1, Bytes({'L', '1', 'N', 1, 0, 0x00, 0x20, 1, 136, 0})},
                          {2, Bytes({2, 1, 2, 1})},
                          {3, Bytes({4, 0})},
                          {4, i4},
                          {5, ones},
                          {6, i6},
                          {7, Bytes({0, 0, 1})},
                          {8, Bytes({'m', 8, 0})},
                          {9, Bytes({1, 2, 0, 1, 7, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0})}}))
    return -1;
  Items cat;
  for (int k = 0; k < 3; ++k)
    cat.push_back({uint8_t(k + 1), Bytes({'C', 0x10, 0, 0, 0, 0, 1, 0x1F, 2, 'P', 'L', 'N', 'C',
                                          'A', 'T', '0', '1' + k, 4, 1})});
  if (!WriteSection(r, 4, 841, cat)) return -1;
  std::vector<uint8_t> widths(256);
  int used = -1, lead = 0;
  for (int c = 0; c < 256; ++c) {
    uint8_t w = s->width[c] >= 1 && s->width[c] <= 158 ? s->width[c] : 10;
    widths[size_t(c)] = w;
    // As in Write3Header, with a limit of 74: columns of width 10 take 11 * 6 - 1 = 65 positions
    // and a seventh would end at 76, so lead is 6.
    if (lead == c && (lead == 0 || used + 1 + w <= 74)) {
      used += 1 + w;
      ++lead;
    }
  }
  // The caller's table is brought in line with what is stored: bad widths and the columns beyond
  // 256 become 10.
  for (int c = 0; c < 512; ++c) s->width[c] = c < 256 ? widths[size_t(c)] : 10;
  std::vector<uint8_t> i3 = Bytes({1, 1, 'P', 20});
  Add16(i3, 1);
  Add16(i3, 1);
  i3.push_back(2);
  i3.push_back(6);
  Add16(i3, uint16_t(lead < 1 ? 1 : lead));
  Add16(i3, 19);
  for (int b : {int('K'), 19, 0, 5}) i3.push_back(uint8_t(b));
  Add16(i3, 1);
  Add16(i3, 1);
  i3.push_back(2);
  i3.push_back(7);
  i3.push_back(widths[0]);
  i3.push_back(0);
  Add16(i3, 1);
  Add16(i3, 1);
  i3.push_back(2);
  i3.push_back(6);
  Add16(i3, 0);
  Add16(i3, 0);
  i3.insert(i3.end(), 4, 0);
  Items w = {{1, widths}, {2, Bytes({4, 1, 1})}, {3, i3}};
  for (int k = 4; k <= 10; ++k) w.push_back({uint8_t(k), std::vector<uint8_t>(40, 0)});
  w.push_back({11, std::vector<uint8_t>(4, 0)});
  w.push_back({12, std::vector<uint8_t>(4, 0)});
  std::vector<uint8_t> i13(30, 0);
  i13[0] = 255;
  i13[15] = 1;
  w.push_back({13, i13});
  w.push_back({14, Bytes({0})});
  if (!WriteSection(r, 5, 1097, w)) return -1;
  // Without rows the header has no directory pointer, and record 8 is written as zeros.
  if (!n) {
    std::memset(rec, 0, kRec);
    return r.Write(8, rec) ? 0 : -1;
  }
  std::vector<uint8_t> d;
  for (int i = 0; i < n; ++i) {
    Add16(d, dir[i].group);
    Add16(d, dir[i].rec);
  }
  // The item's length counts the entries; 268 bytes follow it whatever the
  // count.
  std::vector<uint8_t> st = {uint8_t(2121 & 0xFF), uint8_t(2121 >> 8), 1};
  Add16(st, uint16_t(4 * n));
  st.insert(st.end(), d.begin(), d.end());
  // 268 bytes are 67 entries of 4, enough for 8,192 rows in groups of 124. With the 5 bytes before
  // them the stream is 273 bytes long.
  st.resize(5 + 268, 0);
  uint8_t r8[2][kRec] = {};
  std::memcpy(r8[0], st.data(), kRec);
  // The second record repeats the tag and takes the 17 bytes left over, from offset 2 on.
  r8[1][0] = r8[0][0], r8[1][1] = r8[0][1];
  std::memcpy(r8[1] + 2, st.data() + kRec, st.size() - kRec);
  if (!r.Write(8, r8[0]) || !r.Write(9, r8[1])) return -1;
  return 0;
}

}  // namespace lanplan

// --- the C calls
// --------------------------------------------------------------------------

using lanplan::VolumeRecords;

// Frees and zeroes the cells but keeps the line's row and version. The cells must be zeroed or own
// their data.
extern "C" int16_t lpsp_alldel(LpLine* line) {
  for (auto& c : line->cell) lanplan::FreeCell(&c);
  return 0;
}

// On -1 the version is left as it was.
extern "C" int16_t getlpver(ibmhdl_s* hdl, int16_t* version) {
  VolumeRecords r(hdl);
  int v = lanplan::Version(r);
  if (v < 0) return -1;
  *version = int16_t(v);
  return 0;
}

extern "C" int16_t lp3_spread(ibmhdl_s* hdl, Lp3Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Read3Header(r, sheet));
}
extern "C" int16_t lp3_read2(ibmhdl_s* hdl, Lp3Sheet* sheet, int16_t col, int16_t row,
                             LpCell* cell) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Read3Cell(r, sheet, col, row, cell));
}
// Each C call makes its own VolumeRecords, which is harmless because the place in the stream is
// kept in the shared cursor and writers.
extern "C" int16_t lp3_read(ibmhdl_s* hdl, LpLine* line, Lp3Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Read3Line(r, line, sheet));
}
extern "C" int16_t lp3_write(ibmhdl_s* hdl, LpLine* line, Lp3Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Write3Line(r, line, sheet));
}
extern "C" int16_t lp3_spwrite(ibmhdl_s* hdl, Lp3Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Write3Header(r, sheet));
}
// Resets the writers of both versions. It has to run before the first line of a sheet or of a
// further volume; lp_init calls it, and so does the change of diskettes.
extern "C" int16_t lp5init(void) {
  lanplan::w5 = {};
  lanplan::w3 = {};
  return 0;
}
extern "C" int16_t lp5_spread(ibmhdl_s* hdl, Lp5Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Read5Header(r, sheet));
}
extern "C" int16_t lp5_read2(ibmhdl_s* hdl, Lp5Sheet* sheet, int16_t col, int16_t row,
                             LpCell* cell) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Read5Cell(r, sheet, col, row, cell));
}
extern "C" int16_t lp5_read(ibmhdl_s* hdl, LpLine* line, Lp5Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Read5Line(r, line, sheet));
}
extern "C" int16_t lp5_write(ibmhdl_s* hdl, LpLine* line, Lp5Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Write5Line(r, line, sheet));
}
// Due after the last lp5_write and before lp5_spwrite, which uses the record count it sets.
extern "C" int16_t lp5term(ibmhdl_s* hdl, Lp5Sheet* sheet) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Write5End(r, sheet));
}
extern "C" int16_t lp5_spwrite(ibmhdl_s* hdl, Lp5Sheet* sheet, int16_t continues) {
  VolumeRecords r(hdl);
  return int16_t(lanplan::Write5Header(r, sheet, continues != 0));
}

// Estimates the records a line will need by running Packer5 dry on copies of the write state, so
// nothing is written or moved. LP_WriteD compares the result with the room left on a diskette.
extern "C" int16_t lp5_write_chk(LpLine* line) {
  using namespace lanplan;
  int pos = w5.pos;
  int32_t next = w5.next;
  Packer5 pk{nullptr, nullptr, &pos, &next, true};
  int row = line->row;
  int g = row >= 1 ? (row - 1) / 124 : 0;
  if (g != w5.group) {
    pk.Flush();
    // The record that Write5Line sets aside for the index of a new group.
    ++next;
    ++pk.moved;
  }
  auto count = [&](int n) {
    // Only the length matters in a dry run, so zeros stand for the real bytes.
    std::vector<uint8_t> z(size_t(n), 0);
    pk.Put(z.data(), n, false);
  };
  // The row head has 4 bytes; it is counted as 6, also for a line without cells.
  count(6);
  uint8_t bitmap = 0;
  for (int c = 0; c < 256; ++c)
    if (line->cell[c].kind) bitmap |= uint8_t(0x80 >> (c / 32));
  for (int c = 0; c < 256; ++c) {
    if (!(bitmap & (0x80 >> (c / 32)))) continue;
    const LpCell& cell = line->cell[c];
    switch (cell.kind) {
      case 0:
        count(1);
        break;
      case 1:
      case 5:
        // 7 head bytes, 2 of length, the text and the closing byte.
        count(9 + (cell.len < 158 ? cell.len : 158) + 1);
        break;
      case 2:
      case 4:
        count(18);
        break;
      default:
        // Counts 2 bytes more than the 23 plus length that CellBytes5 builds for a formula.
        count(25 + (cell.len < 380 ? cell.len : 380));
        break;
    }
  }
  // One more for the record left partly filled. A first line with a single number in column 1
  // packs into one data record, so with the index record it gives 1 + 1 = 2.
  return int16_t(pk.moved + 1);
}
