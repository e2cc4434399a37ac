/*
 * Keeps a grid's cells in one contiguous byte block and does the text, number, list, colour and
 * merge work on them. Define reads a tag list into settings, then BuildStore lays out rows of
 * equal byte size; each cell is a 4-byte attribute word, a display length byte, a line count byte
 * and its text. Accessors reach a cell through Header, and FindMerge maps merged cells to their
 * anchor. Operations that read or reshape the current cell first commit the open editor's text,
 * and changes are reported through hooks such as CellChanged, Relayout and RowsChanged.
 */
#include "app/tools/grid/gridstore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/shell/framework/strhelp.h"
#include "common/cp932.h"

namespace {

// Marks an unused entry in colors_. In the records given to SetAttrs the same value stands for the
// grid's default colour.
constexpr GridColor kFreeSlot = 0x80000000;
constexpr uint32_t kFitWidth = 0x2000, kFitHeight = 0x1000, kFitWidthOnce = 0x200,
                   kFitHeightOnce = 0x100;

// Bytes of text that fit in n bytes without splitting a double-byte character.
size_t WholeChars(const char* text, size_t n) {
  // Stops at the terminator as well as at n, so the result never exceeds the string's length. Two
  // double-byte characters with n = 3 give 2, because the second would need byte 4.
  size_t i = 0;
  while (i < n && text[i]) {
    size_t len = cp932::CharLen(text + i);
    if (i + len > n) break;
    i += len;
  }
  return i;
}

// Upper case of the single-byte letters; trail bytes of double-byte characters stay.
void UpperSjis(char* text) {
  for (size_t i = 0; text[i];) {
    size_t len = cp932::CharLen(text + i);
    if (len == 1 && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
    i += len;
  }
}

// Widths and lengths are kept in single bytes, so larger values are cut to 255 before the
// narrowing cast.
int32_t ClampU8(GridTag v) { return static_cast<int32_t>(std::min<GridTag>(v, 255)); }

}  // namespace

CGridStore::CGridStore() {
  // The colour table is filled here and not in Reset, so colour indices already handed out keep
  // their meaning across a new Define.
  std::fill(std::begin(colors_), std::end(colors_), kFreeSlot);
  Reset();
}

// Puts sizes, positions, merges and layout values back to their defaults. lists_ and colors_ are
// not touched, so they carry over into the next definition.
void CGridStore::Reset() {
  columns_.clear();
  rowTable_.clear();
  cells_.clear();
  rows_ = cols_ = 0;
  cur_ = aimed_ = GridCell{};
  remembered_ = previous_ = GridCell{0, 0};
  hPos_ = vPos_ = 0;
  // The values to keep are copied out of set_ into a fresh Settings before set_ is overwritten; a
  // new setting that must outlive Define has to be added to this group.
  Settings fresh;
  // These survive a new definition.
  fresh.cursorPen = set_.cursorPen;
  fresh.gridPen = set_.gridPen;
  fresh.savedPen = set_.savedPen;
  fresh.pensSet = set_.pensSet;
  fresh.font = set_.font;
  fresh.listFont = set_.listFont;
  fresh.highlightText = set_.highlightText;
  fresh.windowColor = set_.windowColor;
  fresh.windowColorSet = set_.windowColorSet;
  set_ = fresh;
  linesPerCell_ = 1;
  marginH_ = 10;
  marginV_ = 6;
  fitFlags_ = 0;
  variableHeights_ = false;
  rowTextSize_ = 0;
  merges_.clear();
  cellArea_ = hArea_ = vArea_ = GridRect{};
}

// Returns 1 on success and 0 on an unknown tag or when storage can't be had; in both failures the
// grid is left with 0 rows and 0 columns.
int CGridStore::Define(const GridDefinition& def) {
  // The current cell is given up while the old storage and sizes still exist; after Reset its
  // position would refer to nothing. A default GridCell means no cell.
  if (rows_ > 0) MoveCurrent(GridCell{});
  Reset();
  StoreRebuilt();
  // The size packs rows in the high 16 bits and columns in the low 16: 0x000A0005 gives 10 rows
  // and 5 columns.
  rows_ = activeRows_ = static_cast<int32_t>(def.size >> 16);
  cols_ = activeCols_ = static_cast<int32_t>(def.size & 0xFFFF);
  // Set ahead of the tag walk so that GT_HIGHLIGHT can override it.
  set_.highlightBk = sysHighlight_;
  fill_.clear();

  const GridTag* widths = nullptr;
  const GridTag* lengths = nullptr;
  // Returns the start of a zero-terminated list and leaves p just past the zero, at the next tag.
  // The list is not copied; BuildStore reads it through this pointer before Define returns.
  auto skipList = [](const GridTag*& p) {
    const GridTag* list = p;
    while (*p) ++p;
    ++p;
    return list;
  };
  // -99 keeps the current margin. -999 sets it to 0 and raises the repeated fit flag, -888 does
  // the same and raises the once flag too. Anything else is the margin itself.
  auto margin = [&](GridTag raw, int32_t& m, uint32_t every, uint32_t once) {
    int32_t v = static_cast<int32_t>(raw);
    if (v == -99) return;
    if (v == -999 || v == -888) {
      m = 0;
      fitFlags_ |= every | (v == -888 ? once : 0);
      return;
    }
    m = v;
  };
  // Takes style, width and colour, three values, and records in pensSet that this pen was given.
  auto pen = [&](const GridTag*& p, GridPenSpec& spec, uint32_t bit) {
    spec.style = p[0];
    spec.width = p[1];
    spec.color = static_cast<GridColor>(p[2]);
    set_.pensSet |= bit;
    p += 3;
  };
  const GridTag* p = def.tags;
  // Each case must consume exactly the values that belong to its tag, or the next value would be
  // read as a tag. A null list skips the walk and leaves the defaults.
  for (bool walking = p != nullptr; walking;) {
    GridTag tag = *p++;
    switch (tag) {
      case GT_END: walking = false; break;
      case GT_NOP: break;
      case GT_WIDTHS: widths = skipList(p); break;
      case GT_LENGTHS: lengths = skipList(p); break;
      case GT_FIXED:
        set_.fixedCols = static_cast<int32_t>(p[0]);
        set_.fixedRows = static_cast<int32_t>(p[1]);
        p += 2;
        break;
      case GT_MARGINS:
        margin(p[0], marginH_, kFitWidth, kFitWidthOnce);
        margin(p[1], marginV_, kFitHeight, kFitHeightOnce);
        p += 2;
        break;
      case GT_TEXTCOLOR: set_.textColor = static_cast<GridColor>(*p++); break;
      case GT_BKCOLOR: set_.bkColor = static_cast<GridColor>(*p++); break;
      case GT_ATTR: set_.defAttr = static_cast<GridCellAttr>(*p++); break;
      case GT_CURSORPEN: pen(p, set_.cursorPen, 1); break;
      case GT_GRIDPEN: pen(p, set_.gridPen, 2); break;
      case GT_DEFWIDTH: set_.defWidth = std::max(1, ClampU8(*p++)); break;
      case GT_LISTFONT: set_.listFont = *p++; break;
      case GT_FONT: set_.font = *p++; break;
      case GT_WINDOWCOLOR:
        set_.windowColor = static_cast<GridColor>(*p++);
        set_.windowColorSet = true;
        break;
      case GT_STARTCELL:
        set_.start = GridCell{static_cast<int32_t>(p[0]), static_cast<int32_t>(p[1])};
        remembered_ = set_.start;
        p += 2;
        break;
      case GT_FILL: {
        const char* s = reinterpret_cast<const char*>(*p++);
        size_t n = s ? std::strlen(s) : 0;
        // Repeats the string until 255 bytes are filled, the longest text one line of a cell can
        // hold. "ab" becomes "abab..." ending in "a"; a null or empty string leaves no fill.
        fill_.clear();
        while (n && fill_.size() < 255) fill_.append(s, std::min(n, 255 - fill_.size()));
        break;
      }
      case GT_LISTROWS: set_.listRows = static_cast<int32_t>(*p++); break;
      case GT_TABLEAVES: set_.tabLeaves = static_cast<int32_t>(*p++); break;
      case GT_SKIPLABELS: set_.skipLabels = static_cast<int32_t>(*p++); break;
      case GT_LISTRECALL: set_.listRecall = static_cast<int32_t>(*p++); break;
      case GT_ENTERMODE: enterMode_ = static_cast<int32_t>(*p++); break;
      case GT_DRAGSHAPE: dragShape_ = static_cast<int32_t>(*p++); break;
      case GT_SCROLLUNIT: set_.scrollUnit = std::max(1, static_cast<int32_t>(*p++)); break;
      case GT_HIGHLIGHT:
        set_.highlightBk = static_cast<GridColor>(p[0]);
        set_.highlightText = static_cast<GridColor>(p[1]);
        set_.highlightSet = true;
        p += 2;
        break;
      case GT_SAVEDPEN: pen(p, set_.savedPen, 4); break;
      case GT_SPINOWNERDRAW: set_.spinOwnerDraw = static_cast<int32_t>(*p++); break;
      case GT_LISTOWNERDRAW: set_.listOwnerDraw = static_cast<int32_t>(*p++); break;
      case GT_LINES: set_.linesPerCell = static_cast<int32_t>(*p++); break;
      // The number of values after an unknown tag can't be known, so the walk can't go on and the
      // definition is refused.
      default:
        rows_ = cols_ = activeRows_ = activeCols_ = 0;
        return 0;
    }
  }
  // Copied after the walk because GT_STARTCELL may have changed the start cell.
  previous_ = set_.start;
  // Zero lines would give cells no text at all.
  linesPerCell_ = set_.linesPerCell = std::clamp(set_.linesPerCell, 1, kMaxLines);
  // Looked up only now, when the final highlight colour is known; the lookup may take a slot in
  // the colour table.
  highlightIndex_ = ColorIndex(set_.highlightBk);
  return BuildStore(widths, lengths);
}

// Needs rows_, cols_, linesPerCell_ and fill_ to be set by Define. Widths and lengths may be null.
int CGridStore::BuildStore(const GridTag* widths, const GridTag* lengths) {
  try {
    columns_.assign(static_cast<size_t>(cols_), GridColumn{});
    rowTable_.assign(static_cast<size_t>(rows_), GridRow{});
  } catch (const std::bad_alloc&) {
    rows_ = cols_ = activeRows_ = activeCols_ = 0;
    return 0;
  }
  initAttr_ = set_.defAttr;
  // The background index sits at bit 12 of the attribute word and the text index at bit 16. An
  // index of 0 means the colour table is full, and then the bits from defAttr stay.
  if (int32_t bi = ColorIndex(set_.bkColor)) initAttr_ = (initAttr_ & ~gridattr::kBack) | (bi << 12);
  if (int32_t ti = ColorIndex(set_.textColor)) initAttr_ = (initAttr_ & ~gridattr::kText) | (ti << 16);

  rowTextSize_ = 0;
  const GridTag* w = widths;
  const GridTag* l = lengths;
  for (auto& c : columns_) {
    int32_t width = set_.defWidth;
    // The pointer stops at the terminating zero, so columns beyond a short list get the default
    // width. Widths {5, 10, 0} with a default of 8 give 5, 10, 8, 8 for four columns.
    if (w && *w) width = std::max(1, ClampU8(*w++));
    int32_t length = width;
    // The stored length is never below the display width, so the text shown at that width always
    // has room.
    if (l && *l) length = std::max(width, ClampU8(*l++));
    c.width = static_cast<uint8_t>(width);
    c.textLength = static_cast<uint8_t>(length);
    rowTextSize_ += length * linesPerCell_;
  }
  cells_.clear();
  // Emptied first so that Grow fills the whole block with zeros, leaving no text of an earlier
  // grid behind.
  if (!Grow(RowBytes() * static_cast<size_t>(rows_), static_cast<size_t>(rows_))) {
    columns_.clear();
    rowTable_.clear();
    rows_ = cols_ = activeRows_ = activeCols_ = 0;
    return 0;
  }
  for (int32_t r = 0; r < rows_; ++r) {
    rowTable_[static_cast<size_t>(r)].offset = static_cast<uint32_t>(RowBytes() * static_cast<size_t>(r));
    for (int32_t c = 0; c < cols_; ++c) {
      uint8_t* h = Header(c, r);
      std::memcpy(h, &initAttr_, 4);
      h[4] = columns_[static_cast<size_t>(c)].width;
      h[5] = 0;
      // With a width list the fill covers only the display width, otherwise the whole text length.
      // Either way it stays within the first line.
      size_t n = widths ? columns_[static_cast<size_t>(c)].width : columns_[static_cast<size_t>(c)].textLength;
      std::memcpy(h + 6, fill_.data(), std::min(n, fill_.size()));
    }
  }
  Relayout();
  return 1;
}

// Resizes the cell block and row table together; returns false if the limit is exceeded or memory
// runs out. Pointers from Header or CellText must be fetched again afterwards, since the block may
// move. A blockLimit_ of 0 means no limit.
bool CGridStore::Grow(size_t cellBytes, size_t rowCount) {
  if (blockLimit_ && cellBytes > blockLimit_) return false;
  try {
    // Capacity at least doubles, so adding rows one by one doesn't reallocate each time. Both
    // reserves come before either resize: a failed allocation then leaves both sizes unchanged.
    if (cellBytes > cells_.capacity()) cells_.reserve(std::max(cellBytes, cells_.capacity() * 2));
    if (rowCount > rowTable_.capacity()) rowTable_.reserve(std::max(rowCount, rowTable_.capacity() * 2));
    cells_.resize(cellBytes, 0);
    rowTable_.resize(rowCount);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Columns differ in text size, so the position within a row is found by adding up the cells to the
// left, 6 header bytes plus text for each. The cost grows with the column number.
size_t CGridStore::CellOffset(int32_t col, int32_t row) const {
  size_t off = rowTable_[static_cast<size_t>(row)].offset;
  for (int32_t c = 0; c < col; ++c) off += 6 + static_cast<size_t>(CellTextSize(c));
  return off;
}

// Null for a position outside the grid; the accessors below turn that into 0 or null for their
// callers.
uint8_t* CGridStore::Header(int32_t col, int32_t row) {
  return Inside(col, row) ? cells_.data() + CellOffset(col, row) : nullptr;
}
const uint8_t* CGridStore::Header(int32_t col, int32_t row) const {
  return Inside(col, row) ? cells_.data() + CellOffset(col, row) : nullptr;
}

GridCellAttr CGridStore::GetAttr(int32_t col, int32_t row) const {
  const uint8_t* h = Header(col, row);
  if (!h) return 0;
  GridCellAttr a;
  // Copied bytewise because cells follow each other without padding, so the word may lie at an
  // unaligned address.
  std::memcpy(&a, h, 4);
  return a;
}

void CGridStore::PutAttr(int32_t col, int32_t row, GridCellAttr attr) {
  if (uint8_t* h = Header(col, row)) std::memcpy(h, &attr, 4);
}

int32_t CGridStore::GetLength(int32_t col, int32_t row) const {
  const uint8_t* h = Header(col, row);
  return h ? h[4] : 0;
}

// 0 means the cell isn't split into lines; SetLines stores a count of 1 as 0 too.
int32_t CGridStore::GetLines(int32_t col, int32_t row) const {
  const uint8_t* h = Header(col, row);
  return h ? h[5] : 0;
}

char* CGridStore::CellText(int32_t col, int32_t row) {
  uint8_t* h = Header(col, row);
  return h ? reinterpret_cast<char*>(h + 6) : nullptr;
}
const char* CGridStore::CellText(int32_t col, int32_t row) const {
  const uint8_t* h = Header(col, row);
  return h ? reinterpret_cast<const char*>(h + 6) : nullptr;
}

// Reads count bytes starting at the given cell and runs on into the columns to its right, up to
// the grid's edge. dest needs count + 1 bytes for the terminator.
void CGridStore::ReadCellText(char* dest, int32_t col, int32_t row, int32_t count) const {
  size_t out = 0;
  for (int32_t c = col; count > 0 && Inside(c, row); ++c) {
    int32_t n = std::min<int32_t>(count, Column(c).textLength);
    std::memcpy(dest + out, CellText(c, row), static_cast<size_t>(n));
    out += static_cast<size_t>(n);
    count -= n;
  }
  dest[out] = 0;
}

// Spreads count bytes over the cell and its right-hand neighbours, using only the first textLength
// bytes of each. src must hold count bytes; no terminator is added, so callers clear or pad the
// rest.
void CGridStore::WriteCellText(const char* src, int32_t col, int32_t row, int32_t count) {
  for (int32_t c = col; count > 0 && Inside(c, row); ++c) {
    int32_t n = std::min<int32_t>(count, Column(c).textLength);
    std::memcpy(CellText(c, row), src, static_cast<size_t>(n));
    src += n;
    count -= n;
  }
}

int32_t CGridStore::MergedTextLength(int32_t col, int32_t row) const {
  // FindMerge overwrites its arguments with the anchor, so copies are passed and col stays the
  // cell asked about. For a cell inside the merge the sum covers only the columns from there to
  // the merge's right edge.
  int32_t oc = col, orow = row;
  int32_t m = FindMerge(oc, orow);
  if (m < 0) return Column(col).textLength;
  int32_t sum = 0;
  for (int32_t c = col; c <= merges_[static_cast<size_t>(m)].lastCol; ++c) sum += Column(c).textLength;
  return sum;
}

// Kind 3 pads with blanks, 4 with zeros, and 5 groups the digits with commas; other kinds give an
// empty string. out needs the display length plus one byte.
void CGridStore::NumberText(char* out, int32_t col, int32_t row, int32_t value) const {
  GridCellAttr a = GetAttr(col, row);
  int32_t w = GetLength(col, row);
  int32_t kind = static_cast<int32_t>(a & gridattr::kKind);
  bool hex = (a & gridattr::kHex) != 0;
  char fmt[16];
  char buf[320];
  buf[0] = 0;
  uint32_t bits = static_cast<uint32_t>(value);
  if (kind == 3 || kind == 4) {
    // The width is first printed into a format string, which then formats the value: kind 4 with
    // width 6 makes "%06d", so 42 becomes 000042.
    std::snprintf(fmt, sizeof fmt, kind == 3 ? (hex ? "%%%dx" : "%%%dd") : (hex ? "%%0%dx" : "%%0%dd"), w);
    if (hex)
      std::snprintf(buf, sizeof buf, fmt, bits);
    else
      std::snprintf(buf, sizeof buf, fmt, value);
  } else if (kind == 5) {
    std::snprintf(fmt, sizeof fmt, "%%%dd", w);
    std::snprintf(buf, sizeof buf, fmt, value);
    // Commas from the right: the part to the left moves one place left into a leading
    // blank; a field without room loses its leading digits.
    int32_t digits = 0;
    // With width 9, "  1234567" first becomes " 1234,567" and then "1,234,567". A comma is added
    // only if a digit stands to the left, so 123 gets none. The extra step of i passes over the
    // new comma.
    for (int32_t i = static_cast<int32_t>(std::strlen(buf)) - 1; i >= 0; --i) {
      if (buf[i] == ' ' || buf[i] == '-') break;
      if (++digits % 3 == 0 && i > 0 && buf[i - 1] != ' ' && buf[i - 1] != '-') {
        std::memmove(buf, buf + 1, static_cast<size_t>(i - 1));
        buf[i - 1] = ',';
        --i;
      }
    }
  }
  if (a & gridattr::kUpper) UpperSjis(buf);
  // Runs after formatting so that a zero is replaced by blanks over the full display length,
  // whatever padding was used.
  if (kind >= 3 && kind <= 5 && (a & gridattr::kZeroBlank) && value == 0) {
    std::memset(buf, ' ', static_cast<size_t>(w));
    buf[w] = 0;
  }
  size_t n = std::min<size_t>(std::strlen(buf), static_cast<size_t>(w));
  std::memcpy(out, buf, n);
  out[n] = 0;
}

void CGridStore::FormatNumber(int32_t col, int32_t row, int32_t value) {
  if (!Inside(col, row)) return;
  char text[320];
  NumberText(text, col, row, value);
  // Clears the old digits first, since a shorter number would leave the tail of a longer one. No
  // CellChanged call is made here.
  std::memset(CellText(col, row), 0, Column(col).textLength);
  WriteCellText(text, col, row, std::min<int32_t>(static_cast<int32_t>(std::strlen(text)), MergedTextLength(col, row)));
}

void CGridStore::SetText(int32_t col, int32_t row, const char* text) {
  if (!Inside(col, row)) return;
  if (!text) text = "";
  // In a merge the display length can exceed the cell's own text length, so the larger one is
  // used, limited to what the merged columns hold.
  int32_t n = std::max<int32_t>(Column(col).textLength, GetLength(col, row));
  n = std::min(n, MergedTextLength(col, row));
  // The zero-filled buffer is written at its full size n, so a shorter text also clears what the
  // old one left behind.
  std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
  std::memcpy(buf.data(), text, WholeChars(text, static_cast<size_t>(n)));
  WriteCellText(buf.data(), col, row, n);
  CellChanged(col, row);
}

// Each row's strings end with a null, and a further null ends the list: {"a", "b", null, "c",
// null, null} fills two rows. A row without strings therefore ends the list as well.
void CGridStore::SetTexts(int32_t col, int32_t row, const char* const* list) {
  if (!Inside(col, row) || !list) return;
  const char* const* p = list;
  for (int32_t r = row; *p && r < rows_; ++r) {
    // Strings beyond the last column are skipped but still consumed, so the next row starts at its
    // own first string.
    for (int32_t c = col; *p; ++p, ++c)
      if (c < cols_) SetText(c, r, *p);
    ++p;
  }
}

// The editor's text is committed first if this is the current cell, so the caller gets what the
// user sees. buffer needs the column's text length plus one byte.
int32_t CGridStore::GetText(int32_t col, int32_t row, char* buffer) {
  if (!Inside(col, row)) return 0;
  if (cur_ == GridCell{col, row}) CommitCurrent();
  ReadCellText(buffer, col, row, Column(col).textLength);
  return static_cast<int32_t>(std::strlen(buffer));
}

int32_t CGridStore::GetNumber(int32_t col, int32_t row) {
  if (!Inside(col, row)) return 0;
  if (cur_ == GridCell{col, row}) CommitCurrent();
  char text[300];
  ReadCellText(text, col, row, Column(col).textLength);
  char* o = text;
  // Commas are squeezed out in place: "1,234" reads as 1234. Without this strtol would stop at the
  // first comma.
  for (char* s = text; *s; ++s)
    if (*s != ',') *o++ = *s;
  *o = 0;
  // Hex text is rewritten as decimal so that one strtol call serves both forms; text without
  // leading digits yields 0.
  if (GetAttr(col, row) & gridattr::kHex) {
    UpperSjis(text);
    std::snprintf(text, sizeof text, "%ld", HexToLong(text));
  }
  return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

// Bits 8 to 11 of word choose list 1 to 15, the same position the list number has in a cell's
// attribute word; 0 is ignored. strings alternates code and text up to a null.
void CGridStore::SetList(uint32_t word, const char* const* strings) {
  int32_t number = static_cast<int32_t>((word >> 8) & 0xF);
  if (number == 0) return;
  std::vector<char>& list = lists_[number - 1];
  list.clear();
  for (const char* const* p = strings; p && *p; ++p) {
    // Pairs are packed as consecutive terminated strings with one more zero at the end: "01",
    // "Red" is stored as 01\0Red\0\0. SetCode and GetCode stop at an empty code, which is how they
    // find that end.
    list.insert(list.end(), *p, *p + std::strlen(*p) + 1);
    if (!p[1]) {  // a code without its text
      list.push_back(0);
      break;
    }
    ++p;
    list.insert(list.end(), *p, *p + std::strlen(*p) + 1);
  }
  list.push_back(0);
  lastChoice_[number - 1] = 0;
}

const std::vector<char>* CGridStore::List(int32_t number) const {
  return number >= 1 && number <= 15 ? &lists_[number - 1] : nullptr;
}

// Puts the code and text of the matching pair into the cell as one string. The result is 0 whether
// or not a pair matched.
int32_t CGridStore::SetCode(int32_t col, int32_t row, const char* code) {
  if (!Inside(col, row)) return 0;
  GridCellAttr a = GetAttr(col, row);
  int32_t number = static_cast<int32_t>((a & gridattr::kList) >> 8);
  if (number && !(a & gridattr::kDragSelect) && code) {
    const std::vector<char>& list = lists_[number - 1];
    for (size_t i = 0; i < list.size() && list[i];) {
      const char* c = &list[i];
      const char* t = c + std::strlen(c) + 1;
      // Compares only as many bytes as the stored code has, so the first pair whose code begins
      // the given string wins. With codes 1 and 12, list order decides what 12 finds.
      if (std::strncmp(code, c, std::strlen(c)) == 0) {
        std::string both = std::string(c) + t;
        both.resize(WholeChars(both.c_str(), Column(col).textLength));
        SetText(col, row, both.c_str());
        return 0;
      }
      i = static_cast<size_t>(t - list.data()) + std::strlen(t) + 1;
    }
  }
  CellRestyled(col, row);  // no pair matched: the text stands
  return 0;
}

// Returns the length of the code found, 0 if none matches, and -1 if the cell has no list or is a
// drag-select cell.
int32_t CGridStore::GetCode(int32_t col, int32_t row, char* buffer) {
  if (!Inside(col, row)) return 0;
  if (cur_ == GridCell{col, row}) CommitCurrent();
  buffer[0] = 0;
  GridCellAttr a = GetAttr(col, row);
  int32_t number = static_cast<int32_t>((a & gridattr::kList) >> 8);
  if (!number || (a & gridattr::kDragSelect)) return -1;
  char text[300];
  ReadCellText(text, col, row, Column(col).textLength);
  size_t len = std::strlen(text);
  // Stored text ends at its first zero byte, so it is padded with blanks to the display length; a
  // code such as "A " then still matches a cell holding just "A".
  size_t want = static_cast<size_t>(GetLength(col, row));
  while (len < want && len + 1 < sizeof text) text[len++] = ' ';
  text[len] = 0;
  UpperSjis(text);
  const std::vector<char>& list = lists_[number - 1];
  for (size_t i = 0; i < list.size() && list[i];) {
    const char* c = &list[i];
    const char* t = c + std::strlen(c) + 1;
    size_t cl = std::strlen(c);
    if (std::strncmp(text, c, cl) == 0) {
      std::memcpy(buffer, c, cl + 1);
      return static_cast<int32_t>(cl);
    }
    i = static_cast<size_t>(t - list.data()) + std::strlen(t) + 1;
  }
  return 0;
}

// Returns a 1-based index that fits the four bits an attribute word has for it. An unknown colour
// takes the first free slot and is reported through ColorAdded; 0 means all 15 slots are taken.
int32_t CGridStore::ColorIndex(GridColor color) {
  for (int32_t i = 0; i < 15; ++i)
    if (colors_[i] == color) return i + 1;
  for (int32_t i = 0; i < 15; ++i)
    if (colors_[i] == kFreeSlot) {
      colors_[i] = color;
      ColorAdded(i);
      return i + 1;
    }
  return 0;
}

GridColor CGridStore::GetColor(int32_t index) const {
  if (index == 0) return set_.bkColor;
  return index >= 1 && index <= 15 ? colors_[index - 1] : 0;
}

// Applies records of seven 32-bit words up to a zero word; a single word of 1 is passed over.
// Records that start outside the grid are skipped.
void CGridStore::SetAttrs(const uint32_t* words) {
  if (!words) return;
  for (const uint32_t* p = words; *p;) {
    if (*p == 1) {
      ++p;
      continue;
    }
    GridAttrRecord r;
    std::memcpy(&r, p, sizeof r);
    p += 7;
    if (!Inside(r.col, r.row)) continue;
    int32_t bi = ColorIndex(r.background == kFreeSlot ? set_.bkColor : r.background);
    int32_t ti = ColorIndex(r.text == kFreeSlot ? set_.textColor : r.text);
    GridCellAttr word = r.attr;
    if (bi) word = (word & ~gridattr::kBack) | (static_cast<uint32_t>(bi) << 12);
    if (ti) word = (word & ~gridattr::kText) | (static_cast<uint32_t>(ti) << 16);
    // Mode 0x2000 runs along the row, any other mode down the column. A negative or too large
    // count runs to the grid's edge.
    bool alongRow = r.mode == 0x2000;
    int32_t limit = alongRow ? cols_ - r.col : rows_ - r.row;
    int32_t count = r.count < 0 || r.count > limit ? limit : r.count;
    // The open editor's text goes into its cell under the old word (a label takes none).
    int32_t at = alongRow ? cur_.col - r.col : cur_.row - r.row;
    if ((alongRow ? cur_.row == r.row : cur_.col == r.col) && at >= 0 && at < count) CommitCurrent();
    bool hitCurrent = false;
    for (int32_t i = 0; i < count; ++i) {
      int32_t c = alongRow ? r.col + i : r.col, row = alongRow ? r.row : r.row + i;
      PutAttr(c, row, word);
      if (cur_ == GridCell{c, row}) hitCurrent = true;
      CellRestyled(c, row);
    }
    // Called once after the whole run, when all the new words are already stored.
    if (hitCurrent) CurrentAttrChanged(alongRow);
  }
}

void CGridStore::SetLineText(int32_t col, int32_t row, int32_t line, const char* text) {
  if (!Inside(col, row) || !text) return;
  int32_t lines = std::max(1, GetLines(col, row));
  if (line < 1 || line > lines || line > linesPerCell_) return;
  int32_t tl = Column(col).textLength;
  std::memcpy(CellText(col, row) + (line - 1) * tl, text, WholeChars(text, static_cast<size_t>(tl)));
}

void CGridStore::SetLength(int32_t col, int32_t row, int32_t length) {
  if (!Inside(col, row)) return;
  // -1 asks for the longest possible length. It is replaced before the clamp, which would
  // otherwise turn it into 0. The limit of 255 comes from the single header byte.
  if (length == -1) length = 32767;
  length = std::clamp(length, 0, std::min<int32_t>(MergedTextLength(col, row), 255));
  Header(col, row)[4] = static_cast<uint8_t>(length);
  CellReshaped(col, row);
}

// The cell with the most lines sets the height: 3 lines with a character height of 16 and a margin
// of 6 give 66 pixels. If no cell in the row is split, the height goes back to 0.
void CGridStore::RowHeightFromLines(int32_t row) {
  int32_t most = 0;
  for (int32_t c = 0; c < cols_; ++c) {
    int32_t lines = GetLines(c, row);
    int32_t oc = c, orow = row;
    int32_t m = FindMerge(oc, orow);
    if (m >= 0 && lines) {
      const GridMergeRange& g = merges_[static_cast<size_t>(m)];
      // A merge over several rows has their height to use, so each row beyond the first takes one
      // line off: 4 lines over 2 rows count as 3 here.
      lines = std::max(1, lines - (g.lastRow - g.firstRow));
    }
    most = std::max(most, lines);
  }
  GridRow& r = rowTable_[static_cast<size_t>(row)];
  r.pixelHeight = most ? most * (charHeight_ + marginV_) : 0;
  if (r.pixelHeight) variableHeights_ = true;
}

void CGridStore::SetLines(int32_t col, int32_t row, int32_t lines) {
  if (!Inside(col, row) || lines < 0 || lines > linesPerCell_) return;
  if (cur_ == GridCell{col, row}) CommitCurrent();  // the editor's lines go in under the old shape
  Header(col, row)[5] = static_cast<uint8_t>(lines == 1 ? 0 : lines);
  RowHeightFromLines(row);
  Relayout();
  CellReshaped(col, row);
}

void CGridStore::SetRowHeight(int32_t row, int32_t pixels) {
  if (row < 0 || row >= rows_) return;
  rowTable_[static_cast<size_t>(row)].pixelHeight = std::max(0, pixels);
  variableHeights_ = true;
  Relayout();
}

void CGridStore::SetColWidth(int32_t col, int32_t pixels) {
  if (col < 0 || col >= cols_) return;
  columns_[static_cast<size_t>(col)].pixelWidth = std::max(0, pixels);
  Relayout();
}

// -1, 0xFFFF or the row count itself append. Returns the new row count, or -1 if the limit or
// memory is exceeded, in which case no row is added.
int32_t CGridStore::InsertRows(int32_t row, int32_t count) {
  bool append = row == -1 || row == 0xFFFF || row == rows_;
  if (append) row = rows_;
  if (row < 0 || row > rows_ || count <= 0) return rows_;
  // Past 65,535 rows no MAKELONG address reaches the new ones.
  if (static_cast<int64_t>(rows_) + count > kMaxRows) return -1;
  if (cur_.row == row && cur_.col >= 0) CommitCurrent();
  size_t rowBytes = RowBytes();
  size_t oldBytes = rowBytes * static_cast<size_t>(rows_);
  int32_t oldRows = rows_;
  if (!Grow(oldBytes + rowBytes * static_cast<size_t>(count), static_cast<size_t>(rows_ + count)))
    return -1;
  // Fetched after Grow, which may have moved the block. memmove is needed because the old and new
  // places of the rows can overlap.
  uint8_t* base = cells_.data();
  size_t at = rowBytes * static_cast<size_t>(row);
  std::memmove(base + at + rowBytes * static_cast<size_t>(count), base + at, oldBytes - at);
  std::move_backward(rowTable_.begin() + row, rowTable_.begin() + oldRows, rowTable_.begin() + oldRows + count);
  rows_ += count;
  for (int32_t r = row; r < rows_; ++r)
    rowTable_[static_cast<size_t>(r)].offset = static_cast<uint32_t>(rowBytes * static_cast<size_t>(r));
  // New rows take the headers of the row that held their place (the last row when appending).
  int32_t model = append ? oldRows - 1 : row + count;
  for (int32_t r = row; r < row + count; ++r) {
    rowTable_[static_cast<size_t>(r)].pixelHeight = model >= 0 ? rowTable_[static_cast<size_t>(model)].pixelHeight : 0;
    for (int32_t c = 0; c < cols_; ++c) {
      uint8_t* h = Header(c, r);
      const GridColumn& col = Column(c);
      if (model >= 0) {
        std::memcpy(h, Header(c, model), 6);
      } else {
        std::memcpy(h, &initAttr_, 4);
        h[4] = col.width;
        h[5] = 0;
      }
      // The model cell may show a longer text across a merge that the new row isn't part of, so
      // its display length is cut to the column's own.
      h[4] = std::min(h[4], col.textLength);
      std::memset(h + 6, 0, static_cast<size_t>(CellTextSize(c)));
      std::memcpy(h + 6, fill_.data(), std::min<size_t>(fill_.size(), h[4]));
    }
  }
  if (!append)
    for (auto& m : merges_)
      if (m.firstRow >= row) {
        m.firstRow += count;
        m.lastRow += count;
      }
  activeRows_ += count;
  Relayout();
  RowsChanged(row, append && count == 1);
  return rows_;
}

// A negative count, or one past the end, deletes through the last row. Returns the rows that
// remain.
int32_t CGridStore::DeleteRows(int32_t row, int32_t count) {
  if (row < 0 || row >= rows_) return rows_;
  if (count < 0 || count > rows_ - row) count = rows_ - row;
  if (count == 0) return rows_;
  GridCell keep = cur_;
  // The current cell is left before any bytes move, while its row still exists. Its position is
  // kept in keep for remembered_ and for BringBack at the end.
  MoveCurrent(GridCell{});
  if (keep.col >= 0) remembered_ = keep;
  size_t rowBytes = RowBytes();
  uint8_t* base = cells_.data();
  std::memmove(base + rowBytes * static_cast<size_t>(row), base + rowBytes * static_cast<size_t>(row + count),
               rowBytes * static_cast<size_t>(rows_ - row - count));
  rowTable_.erase(rowTable_.begin() + row, rowTable_.begin() + row + count);
  rows_ -= count;
  cells_.resize(rowBytes * static_cast<size_t>(rows_));
  // All rows have the same byte size, so the offsets follow from the row number once the gap is
  // closed.
  for (int32_t r = 0; r < rows_; ++r)
    rowTable_[static_cast<size_t>(r)].offset = static_cast<uint32_t>(rowBytes * static_cast<size_t>(r));
  std::vector<GridMergeRange> kept;
  for (auto m : merges_) {
    // A merge whose anchor row is deleted goes away; one below moves up. Deleting 3 rows at row 2
    // drops a merge starting at row 4 and moves one at rows 6 to 7 to rows 3 to 4.
    if (m.firstRow >= row && m.firstRow < row + count) continue;
    if (m.firstRow >= row + count) {
      m.firstRow -= count;
      m.lastRow -= count;
    }
    m.lastRow = std::min(m.lastRow, rows_ - 1);
    kept.push_back(m);
  }
  merges_ = kept;
  activeRows_ = std::min(std::max(0, activeRows_ - count), rows_);
  Relayout();
  if (keep.col >= 0) BringBack(keep);
  RowsChanged(row, false);
  return rows_;
}

// Makes the cell current again after a size change, pulled back to the last active row and column
// if needed. If it can't be entered the search goes on from there, and without a result no cell
// becomes current.
void CGridStore::BringBack(GridCell cell) {
  if (activeRows_ <= 0 || activeCols_ <= 0) return;
  cell.row = std::min(cell.row, activeRows_ - 1);
  cell.col = std::min(cell.col, activeCols_ - 1);
  if (IsEnterable(cell.col, cell.row)) {
    MoveCurrent(cell);
    return;
  }
  GridCell next = FindNextCell(cell, 1, kEnterWrapAll, kKeyLeft);
  if (next.col >= 0) MoveCurrent(next);
}

// 0xFFFF selects the full size in that direction; other values are limited to the grid. The
// current cell is left before the layout changes and brought back afterwards, since it may now lie
// outside the active area.
void CGridStore::SetActiveSize(int32_t cols, int32_t rows) {
  activeCols_ = cols == 0xFFFF ? cols_ : std::clamp(cols, 0, cols_);
  activeRows_ = rows == 0xFFFF ? rows_ : std::clamp(rows, 0, rows_);
  GridCell keep = cur_;
  if (keep.col >= 0) MoveCurrent(GridCell{});
  Relayout();
  if (keep.col >= 0) BringBack(keep);
}

// Stores an editor's text by the cell's kind: numbers are reformatted, unsplit cells take one run
// of text, split cells one slot a line. Labels are left alone. Unlike SetText it doesn't call
// CellChanged.
void CGridStore::CommitText(int32_t col, int32_t row, const char* text) {
  if (!Inside(col, row) || !text) return;
  GridCellAttr a = GetAttr(col, row);
  if (a & gridattr::kLabel) return;
  std::memset(CellText(col, row), 0, static_cast<size_t>(CellTextSize(col)));
  int32_t kind = static_cast<int32_t>(a & gridattr::kKind);
  if (kind >= 3 && kind <= 5) {
    std::string s(text);
    // Hex input is turned into decimal first, so "ff" becomes "255" and the parsing below handles
    // both forms; FormatNumber then writes it as hex again where the kind does so.
    if (a & gridattr::kHex) {
      UpperSjis(s.data());
      char dec[24];
      std::snprintf(dec, sizeof dec, "%ld", HexToLong(s.c_str()));
      s = dec;
    }
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    // Parsed as 64 bits and then clamped, so 3,000,000,000 is stored as 2147483647 instead of
    // wrapping to a negative number.
    FormatNumber(col, row, static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)));
    return;
  }
  int32_t lines = std::min(std::max(1, GetLines(col, row)), linesPerCell_);
  if (GetLines(col, row) == 0) {
    int32_t room = MergedTextLength(col, row);
    WriteCellText(text, col, row, static_cast<int32_t>(WholeChars(text, static_cast<size_t>(room))));
    return;
  }
  // One slot a line; a piece longer than the display length wraps into the next slot.
  std::string all(text);
  // The added breaks make sure the search below finds one for each piece, even when the text has
  // none.
  for (int32_t i = 0; i < lines; ++i) all += "\r\n";
  int32_t shown = GetLength(col, row);
  int32_t tl = Column(col).textLength;
  size_t pos = 0;
  for (int32_t slot = 0; slot < lines && pos < all.size(); ++slot) {
    size_t brk = all.find("\r\n", pos);
    size_t piece = brk - pos;
    size_t take = WholeChars(all.c_str() + pos, std::min<size_t>(piece, static_cast<size_t>(std::min(shown, tl))));
    std::memcpy(CellText(col, row) + slot * tl, all.data() + pos, take);
    // A piece that was cut goes on in the next slot, a finished one skips its two-byte break. With
    // a display length of 5 and 3 lines, "abcdefg", break, "hi" fills the slots with "abcde", "fg"
    // and "hi".
    pos = take < piece ? pos + take : brk + 2;
    if (take == 0 && piece > 0) pos = brk + 2;  // a display length of 0 takes nothing
  }
}

void CGridStore::Merge(int32_t col, int32_t row, int32_t cols, int32_t rows) {
  if (!Inside(col, row) || cols <= 0 || rows <= 0) return;
  // Added up in 64 bits, so a huge cols or rows value means up to the edge and can't overflow.
  int32_t lastCol = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(col) + cols - 1, cols_ - 1));
  int32_t lastRow = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(row) + rows - 1, rows_ - 1));
  // Earlier merges that touch the requested range are removed first, and this holds even if no new
  // merge is stored below.
  merges_.erase(std::remove_if(merges_.begin(), merges_.end(),
                               [&](const GridMergeRange& m) {
                                 return m.firstCol <= lastCol && m.lastCol >= col && m.firstRow <= lastRow &&
                                        m.lastRow >= row;
                               }),
                merges_.end());
  // The stored range is limited to the active area; if the anchor lies outside it, or the table is
  // full, the call ends with only the removal done.
  lastCol = std::min(lastCol, activeCols_ - 1);
  lastRow = std::min(lastRow, activeRows_ - 1);
  if (col > lastCol || row > lastRow) return;
  if (static_cast<int32_t>(merges_.size()) < kMaxMerges) merges_.push_back(GridMergeRange{col, row, lastCol, lastRow});
}

// Returns the merge's index and replaces col and row with its anchor cell, or returns -1 and
// leaves both as they were. The index is good only until merges_ changes.
int32_t CGridStore::FindMerge(int32_t& col, int32_t& row) const {
  for (size_t i = 0; i < merges_.size(); ++i) {
    const GridMergeRange& m = merges_[i];
    if (col >= m.firstCol && col <= m.lastCol && row >= m.firstRow && row <= m.lastRow) {
      col = m.firstCol;
      row = m.firstRow;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void CGridStore::MergeOrigin(int32_t& col, int32_t& row) const { FindMerge(col, row); }

int32_t CGridStore::MergeCount() const { return static_cast<int32_t>(merges_.size()); }

// 0 means no entry, 1 an ordinary cell or a merge's anchor, 2 a cell covered by a merge anchored
// elsewhere. For a merge over columns 2 to 4, column 2 gives 1 and column 3 gives 2. Labels are
// refused only when skipLabels is set.
int32_t CGridStore::IsEnterable(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= activeCols_ || row >= activeRows_) return 0;
  if (set_.skipLabels && (GetAttr(col, row) & gridattr::kLabel)) return 0;
  int32_t oc = col, orow = row;
  if (FindMerge(oc, orow) >= 0 && (oc != col || orow != row)) return 2;
  return 1;
}

// Counts two bytes for the line break between each pair of lines: 3 lines of 10 need 30 + 4 = 34.
// A count of 0 is an unsplit cell, whose limit is its display length.
int32_t CGridStore::EditLimit(int32_t displayLength, int32_t lines) {
  return lines > 0 ? displayLength * lines + 2 * (lines - 1) : displayLength;
}

int32_t CGridStore::SpinDigits(int32_t displayLength) {
  // The spin editor's value buffer holds 19 digits.
  return std::clamp(displayLength, 1, kMaxSpinDigits);
}
