// Ruled rows: reading a row into its record, and the blocks of rows widened and written again.
#include <cstdint>
#include <cstring>

#include "docbridge/internal.h"
#include "docbridge/rtfj.h"

namespace docbridge {
namespace {

// The last slot of both the kei and the moji list is kept for the end mark, which leaves 499 for
// contents.
constexpr int kCells = 500, kHeads = 100;
// The textPos of a span that has no text; real positions lie below it.
constexpr uint16_t kNoText = 0xFFFF;

// The pattern code given last by "\kc", "\kt" or "\ky"; it carries over from row to row.
int32_t g_patternCode = 0;

// Span widths of crafted rows can pass 32 bits; they are held at its ends.
int32_t Sat(int64_t v) {
  // The lower end is -INT32_MAX, so a held value can be negated without overflow.
  return v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : static_cast<int32_t>(v);
}

// Kinds in the kei list: 1 to 4 are ruled patterns, 5 to 7 spans, 8 the end of the list. A span is
// recorded in its first column, and the further columns it covers stay at kind 0.
bool IsPattern(const KeiCell& c) { return c.kind >= 1 && c.kind <= 4; }
bool IsSpan(const KeiCell& c) { return c.kind >= 5 && c.kind <= 7; }
// Kind 6 packs two widths into one number: 3002 is 3 and 2, together 5 columns.
int32_t SpanColumns(const KeiCell& c) {
  return c.kind == 6 ? c.span.width / 1000 + c.span.width % 1000 : c.span.width;
}

// The code is a segment number times 100 plus a line type: 1703 is segment number 17 with type 3.
// A whole line sets two bits, 17 being the halves 14 (0x01) and 47 (0x02). Unlisted numbers give
// 0, so no type is stored for them.
uint8_t Segments(int32_t code) {
  switch (code / 100) {
    case 14: return 0x01;
    case 17: return 0x03;
    case 25: return 0x04;
    case 28: return 0x0C;
    case 36: return 0x10;
    case 39: return 0x30;
    case 45: return 0x40;
    case 46: return 0xC0;
    case 47: return 0x02;
    case 56: return 0x80;
    case 58: return 0x08;
    case 69: return 0x20;
    default: return 0;
  }
}

// The line-type groups the segment bits belong to: A, B, C, D.
constexpr uint8_t kGroupBits[4] = {0x15, 0x2A, 0x40, 0x80};

MojiCell Blank() {
  MojiCell c{};
  c.code = 0x20;
  c.width = 1;
  return c;
}

// Codes below 20 are marks, not characters: 1 ends the row, 2 changes column, 3 and 4 open a \knt
// or \kntp group and 5 closes it, 6 and 7 enclose \mck, 8 and 9 are \cnt and \rit, 10 is
// \frmindexm, and 13 to 18 follow the order of the keywords from kHpls on.
MojiCell Mark(uint16_t code, int32_t param = 0) {
  MojiCell c{};
  c.code = code;
  SetMarkParam(&c, param);
  return c;
}

// The moji list of a row being read: its length, and the room left for the end mark.
struct MojiList {
  GyoInfo* row;
  RtfjFile* in;
  int32_t n = 0;
  // Refuses the 500th cell, so moji[n] is there for the end mark. The overflow flag makes
  // nksBlockConv pass the whole block through unchanged.
  bool Add(const MojiCell& c) {
    if (n >= kCells - 1) {
      in->overflow = true;
      return false;
    }
    row->moji[n++] = c;
    return true;
  }
};

// Turns the \cnt or \rit mark of the column just ended into blanks. With 10 columns available and
// 4 used, \cnt puts 3 blanks on either side and \rit puts 6 in front. When option word 16 is set
// the mark stays, and WriteSpanText writes it as a keyword again.
void ResolveAlignment(MojiList& list) {
  RtfjFile* in = list.in;
  if (in->option.word[16] == 0 && in->alignCode != 0 && in->alignIndex >= 0 && in->alignIndex < list.n) {
    int32_t m = in->alignIndex;
    GyoInfo* row = list.row;
    // The mark is the last cell, so there is no text to move and one blank takes its place.
    if (m == list.n - 1) {
      row->moji[m] = Blank();
    } else {
      int32_t k = list.n - m - 1;
      int32_t free = in->availWidth - in->usedWidth;
      if (free < 0) free = 0;
      int32_t left = in->alignCode == kCnt ? free / 2 : free;
      int32_t right = in->alignCode == kCnt ? free / 2 : 0;
      // Tested before the move, so that neither the text nor the blanks pass the slot kept for the
      // end mark.
      if (m + left + k + right > kCells - 1) {
        in->overflow = true;
      } else {
        // The ranges overlap, hence memmove. The mark's own slot is reused: with left = 0 the text
        // moves down one place over it, with left = 1 it stays where it is.
        std::memmove(&row->moji[m + left], &row->moji[m + 1], sizeof(MojiCell) * static_cast<size_t>(k));
        for (int32_t i = 0; i < left; ++i) row->moji[m + i] = Blank();
        for (int32_t i = 0; i < right; ++i) row->moji[m + left + k + i] = Blank();
        list.n = m + left + k + right;
      }
    }
  }
  // Cleared even when nothing was aligned, or the next column would be placed by this one's
  // widths.
  in->alignCode = 0;
  in->alignIndex = 0;
  in->availWidth = 0;
  in->usedWidth = 0;
}

// Drops the plain blanks at the end of a column, those just added for \cnt included; WriteSpanText
// pads the span to its width again. A blank with one of the flags in 0x5ECE stays, and so does the
// row's first cell.
void TrimBlanks(MojiList& list) {
  while (list.n > 1) {
    const MojiCell& c = list.row->moji[list.n - 1];
    if ((c.code != 0x20 && c.code != 0x8140) || (c.flags & 0x5ECE) != 0) break;
    --list.n;
  }
}

// Raises the declared width of a \knt or \kntp group to the width of the text inside it, so that
// the text is not wider than the room counted for it.
void FixKntWidth(GyoInfo* row, int32_t start, int32_t end, const RtfjFile* in) {
  int32_t used = 0;
  for (int32_t i = start + 1; i < end; ++i) used += row->moji[i].width;
  MojiCell& m = row->moji[start];
  int32_t p = MarkParam(m);
  if (m.code == 3) {
    if (p < used) SetMarkParam(&m, used);
  } else if (m.code == 4) {
    // The width is the last three digits: 3004 around text of width 6 becomes 3006. With opt11 at
    // 0 the mark then turns into a plain \knt of width 6.
    if (p % 1000 < used) p = Sat(int64_t{p} + used - p % 1000);
    if (in->opt11 == 0) {
      m.code = 3;
      p %= 1000;
    }
    SetMarkParam(&m, p);
  }
}

// The span rule of "\ke" n (kind 5) and "\kf" p (kind 6).
bool SpanRule(GyoInfo* row, int32_t* cursor, uint8_t kind, int32_t v) {
  int32_t add = kind == 5 ? v : v / 1000 + v % 1000;
  // A negative count would move the cursor backwards.
  if (add < 0) return false;
  int32_t cur = *cursor;
  // With no pattern between, the new width joins the span to the left: "\ke" 3 and then "\ke" 2
  // leave one span of 5 at column 0 and the cursor at 5.
  if (cur > 0 && !IsPattern(row->kei[cur - 1])) {
    for (int32_t s = cur - 1; s >= 0; --s) {
      KeiCell& c = row->kei[s];
      if (IsPattern(c)) break;
      if (!IsSpan(c)) continue;
      // In a kind 6 span a plain width counts in thousands: 3002 and "\ke" 2 give 5002, which is 7
      // columns. A second "\kf" is added as it is, 3002 and 1001 giving 4003.
      if (c.kind == 6)
        c.span.width = Sat(int64_t{c.span.width} + (kind == 5 ? int64_t{v} * 1000 : v));
      else
        c.span.width = Sat(int64_t{c.span.width} + add);
      int64_t next = int64_t{s} + SpanColumns(c);
      // The cursor may reach 499 but not pass it, since ReadCellGroup writes the end cell there.
      if (next < 0 || next > kCells - 1) return false;
      *cursor = static_cast<int32_t>(next);
      return true;
    }
  }
  // Written as a subtraction so that a huge add cannot wrap the sum.
  if (add > kCells - 1 - cur) return false;
  KeiCell& c = row->kei[cur];
  c = KeiCell{};
  c.kind = kind;
  c.span.textPos = kNoText;
  c.span.width = v;
  *cursor = cur + add;
  return true;
}

// Reads the cells up to the closing brace. Pattern and colour keywords gather in tmpl until a
// "\ke" stores it; both "\ke" and "\kf" then clear it. Returns 1 on a read failure and also past
// the limits, the latter with the overflow flag set.
int16_t ReadCellGroup(GyoInfo* row, RtfjFile* in, int32_t* count) {
  int32_t cursor = 0;
  KeiCell tmpl{};
  int16_t prev = 0;
  for (;;) {
    RtfjToken t;
    if (rtfjTokenRead(&t, in) != 0) return 1;
    if (t.code == kClose) break;
    switch (t.code) {
      case kKc: case kKt: case kKy: {
        tmpl.kind = t.code == kKc ? 1 : t.code == kKt ? 3 : 4;
        uint8_t segs = Segments(t.param);
        // Several codes may build one cell: the bits add up, while the type is kept per group, so
        // a later code in the same group replaces the earlier type.
        tmpl.pat.segments |= segs;
        uint8_t type = static_cast<uint8_t>(t.param % 100);
        for (int g = 0; g < 4; ++g)
          if (segs & kGroupBits[g]) tmpl.pat.type[g] = type;
        g_patternCode = t.param;
        break;
      }
      case kKclr: {
        // The colour goes to the groups of the last pattern code, which may have been given in an
        // earlier row.
        uint8_t segs = Segments(g_patternCode);
        for (int g = 0; g < 4; ++g)
          if (segs & kGroupBits[g]) {
            tmpl.pat.colour[g][0] = static_cast<uint8_t>(t.param >> 16);
            tmpl.pat.colour[g][1] = static_cast<uint8_t>(t.param >> 8);
            tmpl.pat.colour[g][2] = static_cast<uint8_t>(t.param);
          }
        break;
      }
      case kKe:
        // Straight after a pattern or colour keyword the number is a repeat count; otherwise it is
        // the width of a span.
        if (prev == kKc || prev == kKt || prev == kKy || prev == kKclr) {
          if (t.param < 0 || t.param > kCells - 1 - cursor) {  // no sum that could wrap
            in->overflow = true;
            return 1;
          }
          for (int32_t i = 0; i < t.param; ++i) row->kei[cursor++] = tmpl;
        } else if (!SpanRule(row, &cursor, 5, t.param)) {
          in->overflow = true;
          return 1;
        }
        tmpl = KeiCell{};
        break;
      case kKf:
        if (!SpanRule(row, &cursor, 6, t.param)) {
          in->overflow = true;
          return 1;
        }
        tmpl = KeiCell{};
        break;
      default:
        break;
    }
    prev = t.code;
  }
  // The checks above hold the cursor to 499 at most, so the end cell fits.
  row->kei[cursor] = KeiCell{};
  row->kei[cursor].kind = 8;
  row->cursor = static_cast<uint16_t>(cursor);
  *count = cursor;
  return 0;
}

// ---- the block passes

struct ColumnTable {
  uint16_t* rows = nullptr;  // rows of 1000: extra widths, then the spans that asked
  int32_t capacity = 0, used = 0;
  ~ColumnTable() {
    if (rows) memFree(rows);
  }
  bool Init() {
    rows = static_cast<uint16_t*>(memAlloc(200 * 1000, sizeof(uint16_t)));
    capacity = rows ? 200 : 0;
    return rows != nullptr;
  }
  bool Grow() {
    // Sizes are in bytes, 1000 two-byte words making 2000 per row. When this fails the old rows
    // stay in place and the destructor frees them.
    void* p = memReAlloc(rows, static_cast<uint32_t>(capacity) * 2000u,
                         static_cast<uint32_t>(capacity + 200) * 2000u);
    if (!p) return false;
    rows = static_cast<uint16_t*>(p);
    capacity += 200;
    return true;
  }
  uint16_t* Row(int32_t r) { return rows + static_cast<size_t>(r) * 1000; }
  bool Request(int32_t c, uint16_t extra, uint16_t start) {
    for (int32_t r = 0;; ++r) {
      if (r == capacity && !Grow()) return false;
      uint16_t* row = Row(r);
      if (row[c] == 0) {
        row[c] = extra;
        row[500 + c] = start;
        if (used < r + 1) used = r + 1;
        return true;
      }
      // Equal requests share a slot under the latest start. That one is the strictest, because
      // Finish can subtract fewer columns widened before it.
      if (row[c] == extra) {
        if (row[500 + c] < start) row[500 + c] = start;
        if (used < r + 1) used = r + 1;
        return true;
      }
    }
  }
  // Goes from left to right, because a span also gains from the columns widened earlier inside it:
  // a request for 5 at column 2 from start 0, with column 1 already widened by 2, leaves 3.
  void Finish(int32_t max) {
    uint16_t* e = Row(0);
    for (int32_t c = 0; c < max && c < kCells; ++c) {
      int32_t best = 0;
      // Request fills a column's slots from row 0 down without gaps, so the first zero ends them.
      for (int32_t r = 0; r < used && Row(r)[c] != 0; ++r) {
        int32_t adj = Row(r)[c];
        for (int32_t k = Row(r)[500 + c]; k < c; ++k) adj -= e[k];
        if (adj > best) best = adj;
      }
      // Written over row 0 only after the requests for this column have been read.
      e[c] = static_cast<uint16_t>(best);
    }
  }
};

// Adds up the widths from pos to the next column change or row end. Inside a \knt or \kntp group
// the declared width counts in place of the characters: a group of 4 around "ab" and then "c"
// gives 5.
int64_t TextWidth(const GyoInfo* row, int32_t pos) {
  int64_t w = 0;
  bool fixed = false;
  for (int32_t i = pos; i < kCells; ++i) {
    const MojiCell& c = row->moji[i];
    if (c.code == 1 || c.code == 2) break;
    if (c.code == 3) {
      w += MarkParam(c);
      fixed = true;
    } else if (c.code == 4) {
      w += MarkParam(c) % 1000;
      fixed = true;
    } else if (c.code == 5) {
      fixed = false;
    } else if (!fixed) {
      w += c.width;
    }
  }
  return w;
}

// Charges a span's shortage to its last column: a span at column 2 with 3 columns and text of
// width 5 asks for 2 more at column 4. A span without text asks for nothing. False means a limit
// was passed.
bool RecordNeeds(const GyoInfo* row, int32_t count, ColumnTable* table) {
  for (int32_t i = 0; i < count; ++i) {
    const KeiCell& s = row->kei[i];
    if (!IsSpan(s)) continue;
    int32_t columns = SpanColumns(s);
    int64_t need = s.span.textPos < kNoText ? TextWidth(row, s.span.textPos) : columns;
    if (columns < need && columns > 0) {
      int32_t c = i + columns - 1;
      int64_t extra = need - columns;
      if (c >= kCells || extra > 0xFFFF) return false;
      if (!table->Request(c, static_cast<uint16_t>(extra), static_cast<uint16_t>(i))) return false;
    }
  }
  return true;
}

// 0 the block was read, 1 a read failure, -1 an end of the input (pending), 2 over the limits.
int16_t BlockScan(RtfjFile* in, GyoInfo* row, ColumnTable* table) {
  // The first pass writes nothing. It reads the rows for their widths and then returns to the
  // start, so that BlockWrite can read the same rows again.
  long start = rtfjTell(in);
  int32_t max = 0;
  int16_t result = 0;
  for (;;) {
    RtfjToken t;
    int16_t r = rtfjTokenPeek(&t, in);
    if (r != 0) {
      result = r;
      break;
    }
    // The token was only peeked at, so it must be read here to be passed; otherwise it belongs to
    // the next row's head.
    if (t.code == kNke || t.code == kPd) {
      rtfjTokenRead(&t, in);
      if (t.code == kNke) break;
      continue;
    }
    int32_t count = 0;
    r = gyoHeadRead(row, in, &count);
    // 2 means \nke stood among the head keywords; the block ends there and the result stays 0.
    if (r == 2) break;
    if (r == 0 && gyoMojiRead(row, in) != 0) r = 1;
    if (r == 0 && !RecordNeeds(row, count, table)) in->overflow = true;
    // Tested before r, because readers that pass a limit also return 1.
    if (in->overflow) {
      result = 2;
      break;
    }
    if (r != 0) {
      result = 1;
      break;
    }
    if (count > max) max = count;
  }
  table->Finish(max);
  rtfjSeek(in, start);
  return result;
}

// Builds the widened row in three steps: the cells with the extra columns put in, then
// neighbouring spans joined, then the text. The output must come zeroed, since only the slots in
// use are written.
void Expand(const GyoInfo* src, GyoInfo* out, const uint16_t* extra) {
  out->kind = src->kind;
  std::memcpy(out->headCode, src->headCode, sizeof out->headCode);
  std::memcpy(out->headParam, src->headParam, sizeof out->headParam);
  int32_t o = 0;
  auto put = [&](const KeiCell& c) {
    if (o < kCells - 1) out->kei[o++] = c;
  };
  int32_t count = src->cursor;
  for (int32_t i = 0; i < count && i < kCells - 1; ++i) {
    const KeiCell& c = src->kei[i];
    int32_t e = extra[i];
    if (e == 0) {
      put(c);
    } else if (IsPattern(c)) {
      uint8_t segs = c.pat.segments;
      // A pattern with bit 0x01 or 0x02 stays in front of the added columns, other segments go
      // behind them, and one without segments is replaced by the blank span, which is why that is
      // e + 1 wide.
      enum { kAfter, kBefore, kBlankMode } mode = segs & 0x03 ? kAfter : segs == 0 ? kBlankMode : kBefore;
      auto filler = [&] {
        // With bit 0x40 the added columns are pattern cells that carry the line on in its type.
        // Otherwise one blank span covers them and takes a single slot, so from here on slots in
        // out need not equal columns.
        if ((segs & 0x40) && mode != kBlankMode) {
          KeiCell f{};
          f.kind = 1;
          f.pat.segments = 0xC0;
          f.pat.type[2] = f.pat.type[3] = c.pat.type[2];
          for (int32_t k = 0; k < e; ++k) put(f);
        } else {
          KeiCell f{};
          f.kind = 5;
          f.span.textPos = kNoText;
          f.span.width = mode == kBlankMode ? e + 1 : e;
          put(f);
        }
      };
      if (mode == kAfter) put(c);
      filler();
      if (mode == kBefore) put(c);
    } else if (IsSpan(c)) {
      KeiCell s = c;
      // In kind 6 the extra goes into the thousands: 3002 widened by 2 becomes 5002.
      s.span.width = Sat(int64_t{s.span.width} + (s.kind == 6 ? int64_t{e} * 1000 : e));
      put(s);
    } else {
      // RecordNeeds charges the last column of a span, which in a wider span is a kind 0 cell; the
      // width itself is in the span's first cell, so that is looked for backwards, as far as the
      // nearest pattern.
      for (int32_t k = o - 1; k >= 0; --k) {
        KeiCell& s = out->kei[k];
        if (IsPattern(s)) break;
        if (IsSpan(s)) {
          s.span.width = Sat(int64_t{s.span.width} + (s.kind == 6 ? int64_t{e} * 1000 : e));
          break;
        }
      }
      put(c);
    }
  }
  out->kei[o] = KeiCell{};
  out->kei[o].kind = 8;
  out->cursor = static_cast<uint16_t>(o);

  // Spans that now lie side by side become one.
  for (int32_t s = 0; s < o;) {
    KeiCell& S = out->kei[s];
    if (!IsSpan(S)) {
      ++s;
      continue;
    }
    int32_t j = s + 1;
    for (; j < o && !IsPattern(out->kei[j]); ++j) {
      KeiCell& T = out->kei[j];
      if (!IsSpan(T)) continue;
      // A plain width before a kind 6 span moves into the thousands: 2 and then 3001 become 5001,
      // and the joined span is kind 6.
      if (T.kind == 6) {
        S.span.width = Sat(int64_t{T.span.width} + int64_t{S.span.width} * 1000);
        S.kind = 6;
      } else {
        S.span.width = Sat(int64_t{S.span.width} + (S.kind == 5 ? int64_t{T.span.width} : int64_t{T.span.width} * 1000));
      }
      // The joined span takes the text of the last span in it that has some.
      if (T.span.textPos < kNoText) S.span.textPos = T.span.textPos;
      // The slot stays as a kind 0 cell, which writes nothing.
      T = KeiCell{};
    }
    s = j;
  }

  // The text, cut into the output's columns.
  int32_t k = 0;
  for (int32_t i = 0; i < o;) {
    KeiCell& c = out->kei[i];
    if (IsPattern(c)) {
      // One column change stands for a whole run of patterns, just as gyoWrite puts out one \ks
      // for a run.
      if (k < kCells - 1) out->moji[k++] = Mark(2);
      while (i < o && IsPattern(out->kei[i])) ++i;
      continue;
    }
    if (IsSpan(c)) {
      uint16_t p = c.span.textPos;
      // The position now points into the output's list. A span without text gets the place where
      // the next mark will stand, so WriteSpanText finds nothing there and only pads.
      c.span.textPos = static_cast<uint16_t>(k);
      if (p < kNoText)
        for (int32_t q = p; q < kCells && src->moji[q].code != 1 && src->moji[q].code != 2 && k < kCells - 1; ++q)
          out->moji[k++] = src->moji[q];
    }
    ++i;
  }
  // The copies above stop at 499, so there is room for the end mark.
  out->moji[k] = Mark(1);
}

// The second pass: reads each row again, widens it by the totals of the first pass and writes it.
// Returns 0 at \nke between rows and 2 when \nke stood among head keywords.
int16_t BlockWrite(RtfjFile* in, RtfjFile* out, GyoInfo* src, GyoInfo* dst, const uint16_t* extra) {
  for (;;) {
    RtfjToken t;
    int16_t r = rtfjTokenPeek(&t, in);
    if (r != 0) return r;
    if (t.code == kNke || t.code == kPd) {
      rtfjTokenRead(&t, in);
      if (t.code == kNke) return 0;
      continue;
    }
    int32_t count = 0;
    r = gyoHeadRead(src, in, &count);
    if (r == 2) {
      // The keywords read before \nke belong to no row, so they are written alone and not lost.
      gyoWrite(src, out, true);
      return r;
    }
    if (r != 0) return r;
    if (gyoMojiRead(src, in) != 0) return 1;
    // Clears what the row before left behind, as Expand fills only the slots it needs.
    std::memset(dst, 0, sizeof *dst);
    Expand(src, dst, extra);
    if (gyoWrite(dst, out, false) != 0) return 1;
  }
}

// ---- writing a row

bool HasAttributes(const MojiCell& c) {
  if (c.code < 20) return false;
  MojiCell x = c;
  x.code = 0;
  x.width = 0;
  x.packed &= ~kPackedUnicode;
  x.flags &= ~kFJis;
  static const MojiCell zero{};
  return std::memcmp(&x, &zero, sizeof x) != 0;
}

// Leaves out the same fields, so characters of different kinds can share one attribute group.
bool SameAttributes(const MojiCell& a, const MojiCell& b) {
  MojiCell x = a, y = b;
  for (MojiCell* c : {&x, &y}) {
    c->code = 0;
    c->width = 0;
    c->packed &= ~kPackedUnicode;
    c->flags &= ~kFJis;
  }
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// Keeps the first failure and writes nothing after it, so callers can string calls together and
// look at failed once.
struct Writer {
  RtfjFile* out;
  int16_t failed = 0;
  void Key(int16_t code, int32_t param = 0) {
    if (!failed) failed = rtfjKeyWrite(code, param, out);
  }
  void Char(uint16_t v) {
    if (!failed) failed = rtfjCharWrite(v, out);
  }
  void Jis(uint16_t v) {
    if (!failed) failed = rtfjJisWrite(v, out);
  }
  void Uni(uint16_t v) {
    if (!failed) failed = rtfjUniWrite(v, out);
  }
};

void Opening(Writer& w, const MojiCell& c) {
  if (c.flags < 2) return;
  uint32_t f = c.flags;
  uint32_t p = c.packed;
  w.Key(kOpen);
  if (f & kFPth) w.Key(kPth, c.size);
  if (f & kFPtz) w.Key(kPtz, c.size);
  if (f & kFTt) w.Key(kTt, c.vScale);
  if (f & kFYk) w.Key(kYk, c.hScale);
  if (f & kFDn) w.Key(kDn);
  if (f & kFUp) w.Key(kUp);
  if (f & kFRb) w.Key(kRb);
  if (f & kFUl) w.Key(kUl, static_cast<int32_t>(p & 31));
  if (f & kFStrk) w.Key(kStrk, static_cast<int32_t>(p >> 10 & 31));
  if (f & kFMsh) w.Key(kMsh, c.mesh);
  if (f & kFB) w.Key(kB);
  if (f & kFI) w.Key(kI);
  if (f & kFOl) w.Key(kOl);
  if (f & kFRvs) w.Key(kRvs);
  if (f & kFKtn) w.Key(kKtn, static_cast<int32_t>(p >> 15 & 0x1FF));
  if (f & kFBtn) w.Key(kBtn);
  if (f & kFRti) w.Key(kRti);
  if (f & kFSdw) w.Key(kSdw);
  if (f & kFClr) w.Key(kClr, static_cast<int32_t>(c.colour));
  if (f & kFFnt) w.Key(kFnt, c.font);
  if (f & kFKkm) w.Key(kKkm, static_cast<int32_t>(p >> 5 & 31));
  if (f & kFUlclr) w.Key(kUlclr, static_cast<int32_t>(c.ulColour));
  if (f & kFMshclr) w.Key(kMshclr, static_cast<int32_t>(c.meshColour));
  if (f & kFStrkclr) w.Key(kStrkclr, static_cast<int32_t>(c.strkColour));
  if (f & kFUpl) w.Key(kUpl, static_cast<int32_t>(p >> 25 & 31));
}

// Called before a cell is written, with the one before it. For bold "ab" and a plain "c" it opens
// a group before "a", writes nothing before "b" and closes before "c". A mark closes the group as
// well.
void AttrChange(Writer& w, const MojiCell& prev, const MojiCell& cur) {
  if (cur.code < 20) {
    if (HasAttributes(prev)) w.Key(kClose);
  } else if (prev.code >= 20) {
    if (SameAttributes(prev, cur)) return;
    if (HasAttributes(prev)) w.Key(kClose);
    Opening(w, cur);
  } else if (HasAttributes(cur)) {
    Opening(w, cur);
  }
}

// The character-set bits decide first. Other two-byte codes are converted, and those in the listed
// ranges go out as JIS; 0x8140 becomes 0x2121, which is in none of them, so it is written as a
// plain character.
void WriteCell(Writer& w, const MojiCell& c) {
  if (c.packed & kPackedUnicode) return w.Uni(c.code);
  if (c.flags & kFJis) return w.Jis(c.code);
  if (c.code >= 0xF040) return w.Jis(c.code);
  uint16_t j = c.code > 0xFF ? SjisToJis(c.code) : 0;
  if ((j >= 0x222F && j < 0x227F) || (j >= 0x2821 && j < 0x2F7F) || j >= 0x7421) return w.Jis(j);
  w.Char(c.code);
}

// Writes the text from pos to the next mark 1 or 2 and fills the rest of the span with spaces:
// "abc" in a width of 10 is followed by 7. A position past the list gives spaces alone, and text
// wider than the span gets none.
void WriteSpanText(Writer& w, const GyoInfo* row, int32_t pos, int64_t width, RtfjFile* out) {
  MojiCell prev{};
  bool fixed = false;
  int32_t i = pos;
  for (; i < kCells; ++i) {
    const MojiCell& c = row->moji[i];
    if (c.code < 20) {
      if (c.code == 1 || c.code == 2) break;
      if (c.code == 8) {
        w.Key(kCnt);
      } else if (c.code == 9) {
        w.Key(kRit);
      } else {
        int32_t p = MarkParam(c);
        // The declared width is taken off once here, and fixed keeps the characters inside the
        // group from being taken off again.
        if (c.code == 4) {
          fixed = true;
          width -= p % 1000;
        } else if (c.code == 3) {
          fixed = true;
          width -= p;
        } else if (c.code == 5) {
          fixed = false;
        }
        AttrChange(w, prev, c);
        switch (c.code) {
          case 3:
            w.Key(kOpen);
            // The mark holds columns while the keyword takes twips, the reverse of the division in
            // gyoMojiRead. The product is formed in 64 bits so it cannot overflow.
            w.Key(kKnt, static_cast<int32_t>(static_cast<int64_t>(p) * rtfjColumnTwips(out)));
            break;
          case 4:
            w.Key(kOpen);
            w.Key(kKntp, p);
            break;
          case 5: case 7: w.Key(kClose); break;
          case 6:
            w.Key(kOpen);
            w.Key(kMck);
            break;
          case 10: w.Key(kFrmindexm, p); break;
          case 13: case 14: case 15: case 16: case 17: case 18:
            // Undoes the mapping at the end of gyoMojiRead, where these keywords became 13 plus
            // their distance from kHpls.
            w.Key(static_cast<int16_t>(kHpls + c.code - 13));
            break;
          default: break;
        }
      }
    } else {
      if (!fixed) width -= c.width;
      AttrChange(w, prev, c);
      if (c.code == 21)
        w.Key(kTb);
      else if (c.code == 22)
        w.Key(kSp);
      else
        WriteCell(w, c);
    }
    prev = c;
  }
  static const MojiCell endMark = Mark(1);
  // Closes a group still open before the padding, so that the spaces do not take on its
  // attributes.
  AttrChange(w, prev, i < kCells ? row->moji[i] : endMark);
  for (int64_t k = 0; k < width && !w.failed; ++k) w.Char(0x20);
}

// The segments of a pattern cell as codes: a whole line only where both halves are there with
// the same type and colour, every other segment by itself; segments without a type are none.
int WriteCodes(Writer& w, const KeiCell& c) {
  static const struct {
    uint8_t bitA, bitB, groupA, groupB;
    int whole, halfA, halfB;
  } kPairs[] = {{0x01, 0x02, 0, 1, 17, 14, 47}, {0x04, 0x08, 0, 1, 28, 25, 58},
                {0x10, 0x20, 0, 1, 39, 36, 69}, {0x40, 0x80, 2, 3, 46, 45, 56}};
  // Kinds 1 and 2 both go out as \kc.
  int16_t key = c.kind == 3 ? kKt : c.kind == 4 ? kKy : kKc;
  int written = 0;
  auto code = [&](int p, int g) {
    uint8_t type = c.pat.type[g];
    if (type == 0) return;
    w.Key(key, p * 100 + type);
    const uint8_t* rgb = c.pat.colour[g];
    int32_t colour = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    if (colour) w.Key(kKclr, colour);
    ++written;
  };
  for (const auto& pr : kPairs) {
    bool a = c.pat.segments & pr.bitA, b = c.pat.segments & pr.bitB;
    // With segments 0x03 and type 3 in both groups this writes 1703; with types 3 and 5 it writes
    // 1403 and 4705.
    if (a && b && c.pat.type[pr.groupA] == c.pat.type[pr.groupB] &&
        std::memcmp(c.pat.colour[pr.groupA], c.pat.colour[pr.groupB], 3) == 0) {
      code(pr.whole, pr.groupA);
    } else {
      if (a) code(pr.halfA, pr.groupA);
      if (b) code(pr.halfB, pr.groupB);
    }
  }
  return written;
}

}  // namespace

// To be called before a new document, or a \kclr ahead of its first pattern code would go by the
// last code of the one before.
void ResetPatternCode() { g_patternCode = 0; }

// Puts an attribute keyword into the template that gyoMojiRead copies for each character, and
// returns 1; for other keywords it returns 0 and changes nothing. attrOpen makes the next closing
// brace clear the whole template.
int16_t mojiAttrApply(const RtfjToken& t, MojiContext* ctx) {
  MojiCell& m = ctx->tmpl;
  int32_t p = t.param;
  uint32_t bit;
  switch (t.code) {
    case 25: case 26: case 27: case 28: case 29: case kUlwv:
      // Without a parameter the keyword's own number serves as the line type: code 27 stores 27.
      m.packed = (m.packed & ~31u) | static_cast<uint32_t>((p != 0 ? p : t.code) & 31);
      bit = kFUl;
      break;
    case kStrk:
      m.packed = (m.packed & ~(31u << 10)) | static_cast<uint32_t>(p & 31) << 10;
      bit = kFStrk;
      break;
    case kMsh: m.mesh = static_cast<int16_t>(p); bit = kFMsh; break;
    case kB: bit = kFB; break;
    case kI: bit = kFI; break;
    case kOl: bit = kFOl; break;
    case kRvs: bit = kFRvs; break;
    case kDn: bit = kFDn; break;
    case kUp: bit = kFUp; break;
    case kBtn: bit = kFBtn; break;
    case kRti: bit = kFRti; break;
    case kSdw: bit = kFSdw; break;
    case kRb: bit = kFRb; break;
    case kYk: m.hScale = static_cast<int16_t>(p); bit = kFYk; break;
    case kTt: m.vScale = static_cast<int16_t>(p); bit = kFTt; break;
    case kKtn:
      m.packed = (m.packed & ~(0x1FFu << 15)) | static_cast<uint32_t>(p & 0x1FF) << 15;
      bit = kFKtn;
      break;
    case kClr: m.colour = static_cast<uint32_t>(p); bit = kFClr; break;
    case kPtz: m.size = static_cast<int16_t>(p); bit = kFPtz; break;
    case kPth: m.size = static_cast<int16_t>(p); bit = kFPth; break;
    case kFnt: m.font = static_cast<int16_t>(p); bit = kFFnt; break;
    case kKkm:
      m.packed = (m.packed & ~(31u << 5)) | static_cast<uint32_t>(p & 31) << 5;
      bit = kFKkm;
      break;
    case kUlclr: m.ulColour = static_cast<uint32_t>(p); bit = kFUlclr; break;
    case kMshclr: m.meshColour = static_cast<uint32_t>(p); bit = kFMshclr; break;
    case kStrkclr: m.strkColour = static_cast<uint32_t>(p); bit = kFStrkclr; break;
    case kUpl:
      m.packed = (m.packed & ~(31u << 25)) | static_cast<uint32_t>(p & 31) << 25;
      bit = kFUpl;
      break;
    default:
      return 0;
  }
  m.flags |= bit;
  ctx->attrOpen = true;
  return 1;
}

// Works out how many columns a character takes and expresses its size through the two scales, in
// steps of 50. The width is needed by gyoMojiRead and TextWidth.
void mojiNormalize(MojiCell* cell, RtfjFile* in) {
  MojiCell kept = *cell;
  if (cell->code == 21 || cell->code == 22) {
    cell->width = 1;
    cell->hScale = cell->vScale = 0;
    cell->flags &= ~(kFYk | kFTt);
    return;
  }
  int32_t size = cell->size;
  if (size == 0 || (size >= 80 && size <= 100)) size = 100;
  bool single = cell->code < 0x100;
  int32_t w = CharWidth(size, cell->hScale, single);
  // Size in half-character steps, 80 to 149 counting as the normal 2. Size 200 without a scale
  // gives 4 and so a vScale of 200; size 100 gives 100, which is under 151 and becomes 0, meaning
  // unscaled.
  int32_t base = size >= 80 && size <= 149 ? 2 : size / 50;
  int32_t v = static_cast<int32_t>(static_cast<int64_t>(base) * (cell->vScale == 0 ? 100 : cell->vScale) / 100);
  if (v < 1) v = 1;
  v *= 50;
  if (v < 151) v = 0;
  cell->vScale = static_cast<int16_t>(v > 32767 ? 32767 : v);
  auto fullWidth = [&] {
    if (single && zqcp932::kFullWidth[cell->code]) cell->code = zqcp932::kFullWidth[cell->code];
  };
  // One column: a two-byte character is squeezed to 50, and a single-byte one stays as it is
  // unless it is scaled in height, when it becomes its full-width form at 50.
  if (w == 1) {
    if (!single) {
      cell->hScale = 50;
    } else if (cell->vScale == 0) {
      cell->hScale = 0;
    } else {
      cell->hScale = 50;
      fullWidth();
    }
  } else if (w == 2) {
    cell->hScale = 0;
    fullWidth();
  } else {
    cell->hScale = static_cast<int16_t>(w * 50 > 32767 ? 32767 : w * 50);
    fullWidth();
  }
  // A width of 3 gives 150, which is brought back to an unscaled character of 2 columns.
  if (cell->hScale == 150) {
    cell->hScale = 0;
    --w;
  } else if (cell->hScale == 100) {
    cell->hScale = 0;
  }
  if (cell->flags & (kFDn | kFUp)) {
    cell->hScale = cell->vScale = 0;
    w = 1;
  }
  // The flags follow the final scales, so Opening writes \tt and \yk just where a scale is left.
  cell->flags = (cell->flags & ~(kFTt | kFYk)) | (cell->vScale ? uint32_t{kFTt} : 0u) | (cell->hScale ? uint32_t{kFYk} : 0u);
  cell->size = 0;
  cell->flags &= ~(kFPth | kFPtz);
  cell->width = static_cast<int16_t>(w);
  // With opt11 set the character keeps its attributes as read, and only the computed width is
  // taken over.
  if (in->opt11 != 0) {
    *cell = kept;
    cell->width = static_cast<int16_t>(w);
  }
}

// Gathers the keywords before \kei or \keig and then has ReadCellGroup fill the cells. 0 is a row
// ready for gyoMojiRead, 1 a failure or too many keywords, 2 the end of the block. Opening braces
// are skipped.
int16_t gyoHeadRead(GyoInfo* row, RtfjFile* in, int32_t* count) {
  std::memset(row, 0, sizeof *row);
  *count = 0;
  int32_t heads = 0;
  for (;;) {
    RtfjToken t;
    if (rtfjTokenRead(&t, in) != 0) return 1;
    if (t.code == kKei || t.code == kKeig) {
      row->kind = static_cast<uint16_t>(t.code);
      return ReadCellGroup(row, in, count);
    }
    if (t.code == kNke) return 2;
    if (t.code == kOpen) continue;
    if (heads == kHeads) {
      in->overflow = true;
      return 1;
    }
    row->headCode[heads] = static_cast<uint16_t>(t.code);
    row->headParam[heads] = t.param;
    ++heads;
  }
}

// Reads the text up to \par into the moji list and ties it to the spans, so gyoHeadRead must have
// filled the cells of the same row first.
int16_t gyoMojiRead(GyoInfo* row, RtfjFile* in) {
  MojiContext ctx{};
  MojiList list{row, in};
  for (;;) {
    RtfjToken t;
    if (rtfjTokenRead(&t, in) != 0) return 1;
    if (t.code == kPar) {
      ResolveAlignment(list);
      row->moji[list.n] = Mark(1);
      return 0;
    }
    if (t.code == kKs) {
      ResolveAlignment(list);
      ctx.colStarted = false;
      // \ks moves on to the next span, past patterns and covered columns, or stops at the end
      // cell.
      while (ctx.cell < kCells - 1 && row->kei[ctx.cell].kind != 8) {
        ++ctx.cell;
        if (IsSpan(row->kei[ctx.cell])) break;
      }
    } else if (t.code != kOpen && t.code != kClose && !ctx.colStarted) {
      ctx.colStarted = true;
      KeiCell& k = row->kei[ctx.cell];
      if (IsSpan(k)) {
        k.span.textPos = static_cast<uint16_t>(list.n);
        // For a kind 6 span only the first of its two widths is there to align in: 3 for 3002.
        in->availWidth = k.kind == 6 ? k.span.width / 1000 : k.span.width;
      }
    }
    switch (t.code) {
      case kChar: case kTb: case kSp: {
        MojiCell c = ctx.tmpl;
        c.code = t.code == kTb ? 21 : t.code == kSp ? 22 : t.value;
        if (t.code == kChar && t.kind == 1) c.flags |= kFJis;
        if (t.code == kChar && t.kind == 2) c.packed |= kPackedUnicode;
        mojiNormalize(&c, in);
        // Has to come after mojiNormalize, which sets the width.
        in->usedWidth += c.width;
        list.Add(c);
        break;
      }
      case kKnt: {
        int32_t col = rtfjColumnTwips(in);
        ctx.kntOpen = true;
        ctx.kntIndex = list.n;
        // From twips to columns; a column size of 0 gives width 0 and no division. The closing
        // brace then raises the width to that of the text.
        list.Add(Mark(3, col > 0 ? t.param / col : 0));
        break;
      }
      case kKntp:
        ctx.kntOpen = true;
        ctx.kntIndex = list.n;
        list.Add(Mark(4, t.param));
        break;
      case kMck:
        ctx.mckOpen = true;
        list.Add(Mark(6));
        break;
      case kKs:
        TrimBlanks(list);
        list.Add(Mark(2));
        break;
      case kOpen:
        break;
      case kClose:
        // A closing brace ends the attributes first, then \knt, then \mck: in a \knt group holding
        // a bold group, the first brace ends the bold and the second the \knt.
        if (ctx.attrOpen) {
          ctx.attrOpen = false;
          ctx.tmpl = MojiCell{};
        } else if (ctx.kntOpen) {
          ctx.kntOpen = false;
          if (list.Add(Mark(5)) && ctx.kntIndex < list.n) FixKntWidth(row, ctx.kntIndex, list.n - 1, in);
        } else if (ctx.mckOpen) {
          ctx.mckOpen = false;
          list.Add(Mark(7));
        }
        break;
      case kCnt: case kRit:
        in->alignCode = t.code;
        // The place is kept because the blanks can be counted only when the column is complete;
        // ResolveAlignment does that at \ks or \par.
        in->alignIndex = list.n;
        list.Add(Mark(t.code == kCnt ? 8 : 9));
        break;
      case kFrmindexm:
        list.Add(Mark(10, t.param));
        break;
      default:
        if (t.code >= kHpls && t.code <= kYkoe)
          list.Add(Mark(static_cast<uint16_t>(13 + t.code - kHpls), t.param));
        else
          mojiAttrApply(t, &ctx);
        break;
    }
  }
}

// Writes the row in the order the readers expect it: head keywords, the braced cell group, then
// the text of the columns. With headOnly it stops after the head.
int16_t gyoWrite(const GyoInfo* row, RtfjFile* out, bool headOnly) {
  Writer w{out};
  for (int i = 0; i < kHeads && row->headCode[i] != 0; ++i)
    if (row->headCode[i] != kCnt && row->headCode[i] != kRit)
      w.Key(static_cast<int16_t>(row->headCode[i]), row->headParam[i]);
  if (headOnly) return w.failed;

  w = Writer{out};
  w.Key(kOpen);
  w.Key(row->kind == kKeig ? kKeig : kKei);
  int32_t end = 0;
  while (end < kCells - 1 && row->kei[end].kind != 8) ++end;
  for (int32_t i = 0; i < end;) {
    const KeiCell& c = row->kei[i];
    if (IsPattern(c)) {
      // Equal neighbours go out as one pattern with a count, three cells of 1703 becoming \kc1703
      // and \ke3.
      int32_t n = 1;
      while (i + n < end && std::memcmp(&row->kei[i + n], &c, sizeof c) == 0) ++n;
      // Without a pattern keyword in front, ReadCellGroup would take the \ke below for the width
      // of a span.
      if (WriteCodes(w, c) == 0) w.Key(kKc);
      w.Key(kKe, n);
      i += n;
      continue;
    }
    // The columns a span covers are kind 0 and write nothing, as its width already counts them.
    if (c.kind == 5 || c.kind == 7) w.Key(kKe, c.span.width);
    if (c.kind == 6) w.Key(kKf, c.span.width);
    ++i;
  }
  w.Key(kClose);

  w = Writer{out};
  // Runs up to and including the end cell, which writes the \par that closes the row.
  for (int32_t i = 0; i <= end;) {
    const KeiCell& c = row->kei[i];
    if (IsPattern(c)) {
      if (row->kind == 0xFFFF)
        w.Char(0x20);
      else
        w.Key(kKs);
      while (i < end && IsPattern(row->kei[i])) ++i;
      continue;
    }
    if (IsSpan(c)) {
      int32_t width = c.kind == 6 ? c.span.width / 1000 + c.span.width % 1000 : c.span.width;
      WriteSpanText(w, row, c.span.textPos, width, out);
    } else if (c.kind == 8) {
      w.Key(kPar);
      w.Key(kPd);
    }
    ++i;
  }
  return w.failed;
}

// Converts one block in two passes: BlockScan finds the extra width of each column, then
// BlockWrite writes the rows with it. Both start at the same input position, to which BlockScan
// returns.
int16_t nksBlockConv(RtfjFile* in, RtfjFile* out) {
  long start = rtfjTell(in);
  GyoInfo* src = static_cast<GyoInfo*>(memAlloc(1, sizeof(GyoInfo)));
  GyoInfo* dst = static_cast<GyoInfo*>(memAlloc(1, sizeof(GyoInfo)));
  ColumnTable table;
  int16_t result;
  // The flag through which the row readers, down to MojiList::Add, report a passed limit to this
  // method.
  in->overflow = false;
  if (!src || !dst || !table.Init()) {
    // A lack of memory takes the same way out as a row past its limits.
    in->overflow = true;
    result = 2;
  } else {
    // The second pass starts from the pattern code the first one started from, so that it
    // reads the block exactly as the first did.
    int32_t pattern = g_patternCode;
    result = BlockScan(in, src, &table);
    g_patternCode = pattern;
  }
  if (in->overflow) {
    // A row past its record's limits: the block goes through unchanged, keywords and all.
    in->overflow = false;
    // Back to the start of the block, so after the \nks written here the caller can read the rows
    // on as ordinary input.
    rtfjSeek(in, start);
    result = rtfjKeyWrite(kNks, 0, out);
  } else if (result == 0) {
    // Row 0 holds the totals once Finish has run, and belongs to the table, which frees it on
    // return.
    result = BlockWrite(in, out, src, dst, table.Row(0));
  }
  if (src) memFree(src);
  if (dst) memFree(dst);
  return result;
}

}  // namespace docbridge
