/*
 * Reads and writes Excel BIFF5 and BIFF8 workbooks a row at a time, with one job holding the book,
 * the shared texts and the format lists. For writing, XL_Write or XL_WriteSel turns cells into
 * records and collects XFs, formats and texts; XL_Write_Init2 puts these into the globals, and
 * XL_Sheet_Init, XL_Write_Data and XL_Write_Term then make each sheet. For reading, XL_InfoGet
 * loads the same tables from the file, XL_FposSet goes back to the sheet and XL_Read decodes
 * ascending rows. Closing ends the job, and a new one is refused until then.
 */
#include "engine/formats/biff/xl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The AVX2 scan is compiled through target attributes, so the rest of the file needs no AVX2
// option; UsedGroups chooses at run time.
#define XL_SCAN_AVX2 1
#endif

#include "common/byteorder.h"
#include "common/cp932.h"
#include "common/osfile.h"
#include "engine/formats/biff/olestr.h"
#include "engine/formats/biff/sst.h"
#include "engine/formats/biff/xlbook.h"
#include "engine/sheet/formula/formula.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/fields/dblfmt.h"
#include "engine/core/jobrun.h"

namespace {


// The data bytes a record of the BIFF5 (and older) forms holds at most.
constexpr int32_t kBiff5RecordMax = 2080;

// The tokens of a shared formula. XL_InfoGet collects them, and Decode puts them in place of the
// short reference that a member cell carries.
struct ShrFmla {
  int16_t firstCol;
  uint16_t firstRow;
  std::string tokens;
};

// One workbook job per process.
struct Job {
  std::unique_ptr<XlBook> book;
  std::unique_ptr<SstTable> sst;
  std::unique_ptr<SstReader> reader;
  // 1 while reading from the start of the book, when an EOF record ends the globals and the sheet
  // is still to come; 0 once placed on a sheet, when EOF ends the sheet.
  int wholeBook = 0;
  // 1 when the record in the buffer belongs to a later row than the one just read; the next
  // XL_Read decodes it before reading on.
  int pending = 0;
  // Nonzero sends cell records straight into the book; 0 sends them to the spool function.
  int direct = 0;
  // In writing, entry i is XF number 21 + i. In reading, the list holds the file's XF records from
  // the first, so the position is the XF number itself.
  std::vector<XlXfNode> xfs;
  // In writing, entry i has the format index 176 + i; in reading, only formats that ParseFormat
  // accepts are listed, with the index from the file.
  std::vector<XlFmtNode> fmts;
  std::vector<ShrFmla> shr;
  uint16_t recType = 0, recLen = 0;
  int lastCol = -1;  // column of the cell decoded last (a STRING follows its FORMULA)
  const XlSheetNode* lastSheet = nullptr;  // GetSheet's place
};

// The run's workbook job and why its last open for reading failed.
struct JobPart {
  Job job;
  // Kept outside Job, so that it outlasts the EndJob that follows a failed open.
  XlOpenFailure openFailure = kXlOpenNone;
};
// Inline: the record entries look it up once a call.
[[gnu::always_inline]] inline JobPart& Part() { return xfm::JobRun::Current().Part<JobPart>(); }
// The highest 0-based row met so far. XL_Write and XL_WriteSel raise it for the sheet header,
// Decode for the row number that XL_Read gives at the end of a sheet.
int32_t g_highRow = 0;
XlSpoolFn g_spool = nullptr;

bool HaveJob() { return Part().job.book || Part().job.sst || Part().job.reader; }

void FreeLists() {
  Part().job.xfs.clear();
  Part().job.fmts.clear();
  Part().job.shr.clear();
}

// Drops the job's objects and lists without calling Close on the book; a caller that needs the
// result of closing must take it first. Direct writing is off again afterwards.
void EndJob() {
  Part().job.book.reset();
  Part().job.sst.reset();
  Part().job.reader.reset();
  FreeLists();
  Part().job.wholeBook = Part().job.pending = Part().job.direct = 0;
  Part().job.lastSheet = nullptr;
}

// Replaces the cell's data with a copy and a closing NUL. The old data is freed first, so the
// source must not lie inside it. The length is a signed 16-bit field, hence the cut at 32,767
// bytes.
void SetCellData(XlCell* c, const void* data, size_t n) {
  delete[] c->data;
  n = std::min<size_t>(n, 0x7FFF);
  c->data = new char[n + 1];
  if (n) std::memcpy(c->data, data, n);
  c->data[n] = 0;
  c->length = static_cast<int16_t>(n);
}

// ---------------------------------------------------------------------------------------
// Row scans: which groups of eight cells hold any byte other than zero (bit g for cells
// 8g to 8g + 7), so that XL_Write and XlXfmCls pass over the empty ones. 32 bytes a step
// where the processor has AVX2, 16 (or 8) otherwise.

static_assert(sizeof(XlCell) * 8 == 144, "eight cells are nine 128-bit words");
// A cell is 18 bytes, so a group is 144, and 32 groups cover the 256 cells with one bit each. Cell
// 20, for example, belongs to bit 2.
constexpr size_t kGroupBytes = sizeof(XlCell) * 8;

uint32_t UsedGroupsPlain(const XlCell* cells) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(cells);
  uint32_t used = 0;
  for (uint32_t g = 0; g < 32; ++g, bytes += kGroupBytes) {
#if defined(__SSE2__)
    // The nine words are combined as a tree, so that no load waits for the one before.
    __m128i w[9];
    for (size_t k = 0; k < 9; ++k) w[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    const __m128i a = _mm_or_si128(_mm_or_si128(w[0], w[1]), _mm_or_si128(w[2], w[3]));
    const __m128i b = _mm_or_si128(_mm_or_si128(w[4], w[5]), _mm_or_si128(w[6], w[7]));
    const __m128i all = _mm_or_si128(_mm_or_si128(a, b), w[8]);
    // The compare gives 0xFF for each zero byte, so the mask is 0xFFFF only when all sixteen
    // combined bytes are zero.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128())) != 0xFFFF) used |= 1u << g;
#else
    uint64_t any = 0;
    for (size_t k = 0; k < kGroupBytes / 8; ++k) {
      uint64_t w;
      std::memcpy(&w, bytes + 8 * k, 8);
      any |= w;
    }
    if (any) used |= 1u << g;
#endif
  }
  return used;
}

#if XL_SCAN_AVX2
// One group: four 32-byte words and a 16-byte one.
__attribute__((target("avx2"))) inline bool GroupUsedAvx2(const unsigned char* bytes) {
  const __m256i* p = reinterpret_cast<const __m256i*>(bytes);
  const __m256i ab = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1)),
                                     _mm256_or_si256(_mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3)));
  // The 256-bit result is folded into its two halves so that the last word can be loaded as 16
  // bytes; a 32-byte load at offset 128 would run past the group.
  const __m128i all = _mm_or_si128(_mm_or_si128(_mm256_castsi256_si128(ab), _mm256_extracti128_si256(ab, 1)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 128)));
  return !_mm_testz_si128(all, all);
}

// Two groups (nine 32-byte words) at a time, each on its own only when the two are not both
// empty.
__attribute__((target("avx2"))) uint32_t UsedGroupsAvx2(const XlCell* cells) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(cells);
  uint32_t used = 0;
  // Two groups are 288 bytes, exactly nine 32-byte words, so the last step ends with cell 255 and
  // reads nothing beyond the row.
  for (uint32_t g = 0; g < 32; g += 2, bytes += 2 * kGroupBytes) {
    const __m256i* p = reinterpret_cast<const __m256i*>(bytes);
    const __m256i a = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1)),
                                      _mm256_or_si256(_mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3)));
    const __m256i b = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(p + 4), _mm256_loadu_si256(p + 5)),
                                      _mm256_or_si256(_mm256_loadu_si256(p + 6), _mm256_loadu_si256(p + 7)));
    const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_loadu_si256(p + 8));
    if (_mm256_testz_si256(all, all)) continue;
    if (GroupUsedAvx2(bytes)) used |= 1u << g;
    if (GroupUsedAvx2(bytes + kGroupBytes)) used |= 2u << g;
  }
  return used;
}

// Runs during static initialisation, through g_haveAvx2, so the processor data is set up
// explicitly before it is asked for.
bool DetectAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool g_haveAvx2 = DetectAvx2();
#endif
// When set, UsedGroups takes the plain scan even on a processor with AVX2; both scans give the
// same bits.
bool g_scanBaseline = false;

inline uint32_t UsedGroups(const XlCell* cells) {
#if XL_SCAN_AVX2
  if (g_haveAvx2 && !g_scanBaseline) return UsedGroupsAvx2(cells);
#endif
  return UsedGroupsPlain(cells);
}

// ---------------------------------------------------------------------------------------
// Reading

// Number kind and decimals of a format text; false for General, dates and the like.
bool ParseFormat(const uint8_t* p, size_t n, uint8_t* kind, uint8_t* decimals) {
  // Decimals are the zeros directly after the latest point; another character ends the count. A
  // comma gives kind 1, the byte 0x5C kind 2, both in either order kind 3. So "#,##0.00" gives
  // kind 1 and 2 decimals.
  enum { kNone, kDigits, kAfterPoint } s = kNone;
  uint8_t k = 0, d = 0;
  bool zero = false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    if (b == '0') {
      zero = true;
      if (s == kNone) s = kDigits;
      else if (s == kAfterPoint) ++d;
    } else if (b == '.' && s != kNone) {
      s = kAfterPoint;
      d = 0;
    } else {
      if (s == kAfterPoint) s = kDigits;
      if (b == ',') k = k == 0 ? 1 : k == 2 ? 3 : k;
      else if (b == 0x5C) k = k == 0 ? 2 : k == 1 ? 3 : k;
      else if (b == 'E' || b == '%') return false;
    }
  }
  // Without a single 0 the text is not a number format. The outputs are written only on success,
  // so the caller's values stand otherwise.
  if (!zero) return false;
  *kind = k;
  *decimals = d;
  return true;
}

// Reduces a four-bit BIFF8 line style to the values 0, 1, 3 and 5 used in cells: thick (5) stays
// 5, dotted (4) becomes 3, and styles 8 to 15 become 1. BIFF5 styles do not pass through here.
uint8_t Biff5Border(unsigned s) {
  switch (s) {
    case 0: return 0;
    case 1: case 6: return 1;
    case 2: case 5: return 5;
    case 3: case 4: case 7: return 3;
    default: return 1;
  }
}

// Carries alignment, borders and, for numbers, kind and decimals from an XF to the cell. It needs
// the lists of XL_InfoGet; an XF number beyond them leaves the cell as Decode prepared it.
void ApplyXf(XlCell* c, uint16_t xf, bool number) {
  if (xf >= Part().job.xfs.size()) return;
  const XlXfNode& n = Part().job.xfs[xf];
  // The file counts general 0, left 1, centre 2, right 3, while cells use 1, 2, 4 and 3;
  // WriteCustomXfs maps them back. Style 6, centred across a selection, is taken as centred.
  // Others leave the alignment at 0.
  switch (n.align) {
    case 0: c->align = 1; break;
    case 1: c->align = 2; break;
    case 2: case 6: c->align = 4; break;
    case 3: c->align = 3; break;
    default: break;
  }
  c->top = n.top;
  c->left = n.left;
  c->bottom = n.bottom;
  c->right = n.right;
  if (!number) return;
  // The built-in formats are implicit in both flavours: BIFF8 workbooks store no FORMAT
  // record for "0.00" either.
  switch (n.format) {
    case 1: c->kind = 0; c->decimals = 0; return;
    case 2: c->kind = 0; c->decimals = 2; return;
    case 3: case 23: case 24: case 37: case 38: case 41: c->kind = 1; c->decimals = 0; return;
    case 4: case 25: case 26: case 39: case 40: case 43: c->kind = 1; c->decimals = 2; return;
    case 5: case 6: case 42: c->kind = 3; c->decimals = 0; return;
    case 7: case 8: case 44: c->kind = 3; c->decimals = 2; return;
    default: break;
  }
  // A format that is not listed, such as a date, leaves kind 0 and decimals 0xFF, which NumberXf
  // takes as no number format.
  for (const auto& f : Part().job.fmts)
    if (f.index == n.format) {
      c->kind = f.kind;
      c->decimals = f.decimals;
      return;
    }
}

// The text of a BIFF8 or BIFF5 string at p (count, [option byte,] characters) within n bytes.
bool ReadString(const uint8_t* p, uint32_t n, bool biff8, std::string* out) {
  if (n < 2) return false;
  uint32_t count = byteorder::GetLe16(p);
  if (!biff8) {
    if (count > n - 2) return false;
    *out = Part().job.book->Biff5Text(p + 2, count);
    return true;
  }
  // Two bytes have no room for the option byte; that is accepted only for a count of 0.
  if (n < 3) {
    if (count == 0) {
      out->clear();
      return true;
    }
    return false;
  }
  uint8_t opt = p[2];
  bool wide = opt & 1;
  // The characters start after the option byte, plus 2 bytes when the text has formatting runs and
  // 4 when it has extended data.
  uint32_t skip = 3 + (opt & 8 ? 2 : 0) + (opt & 4 ? 4 : 0);
  if (skip > n) return false;
  // The count is in characters, not bytes. With n = 10 and wide characters, skip is 3 and (10 - 3)
  // / 2 = 3 characters fit; a count of 4 is refused.
  uint32_t avail = (n - skip) / (wide ? 2 : 1);
  if (count > avail) return false;
  *out = Biff8Chars(p + skip, count, wide);
  return true;
}

// Null goes to the start of the book, an empty name to the first sheet with cells, another name to
// that sheet. Returns -2 for an unknown name and -1 when there is no job or no sheet with cells.
int16_t FposSet(const char* sheet) {
  XlBook* b = Part().job.book.get();
  if (!b) return -1;
  // A record held back belongs to the old position and must not be decoded at the new one.
  Part().job.pending = 0;
  if (!sheet) {
    b->Seek(0);
    Part().job.wholeBook = 1;
    return 0;
  }
  const XlSheetNode* node = nullptr;
  if (!*sheet) {
    for (const auto& n : b->Sheets())
      if (n.hasCells) {
        node = &n;
        break;
      }
    if (!node) return -1;
  } else {
    node = b->FindSheet(sheet);
    if (!node) return -2;
  }
  b->Seek(node->bofPos);
  Part().job.wholeBook = 0;
  return 0;
}

// The record's data goes to the book's buffer, its type and length to the job. The caller must
// have checked that there is a book.
int ReadNext() {
  XlBook* b = Part().job.book.get();
  return b->ReadRecord(&Part().job.recType, &Part().job.recLen);
}

// Decodes the record in the buffer for 0-based row r: 0 used or passed over, 1 belongs to a
// later row.
int Decode(XlRow* row, int32_t r) {
  XlBook* b = Part().job.book.get();
  const uint8_t* d = b->Buffer();
  const uint16_t type = Part().job.recType;
  const uint32_t len = Part().job.recLen;
  if (len > XlBook::kRecordMax) return 0;
  const bool biff8 = b->Biff8();
  switch (type) {
    case 0x0201: case 0x0203: case 0x027E: case 0x0204: case 0x0006: case 0x00BD: case 0x00BE:
      break;
    case 0x00FD:
      if (!biff8) return 0;
      break;
    case 0x0207: {
      // The text result of the formula decoded last.
      if (len <= 2 || Part().job.lastCol < 0) return 0;
      // A STRING record has no row or column of its own, so it goes to the cell decoded last, and
      // only if that is a formula without a numeric result (type 3).
      XlCell* c = &row->cells[Part().job.lastCol];
      if (c->type != 3 || c->length < 2) return 0;
      std::string text;
      if (!ReadString(d, len, biff8, &text)) return 0;
      // The cell holds the token length, the tokens and a text length. The first two are kept and
      // the rest rebuilt: with 5 token bytes and the text "AB" the data becomes 7 + 2 + 2 = 11
      // bytes.
      uint32_t t = std::min<uint32_t>(byteorder::GetLe16(reinterpret_cast<uint8_t*>(c->data)),
                                      static_cast<uint32_t>(c->length) - 2);
      std::string data(c->data, 2 + t);
      text.resize(std::min<size_t>(text.size(), 0x7FFF - 4 - data.size()));
      uint8_t n[2];
      byteorder::PutLe16(n, static_cast<uint32_t>(text.size()));
      data.append(reinterpret_cast<char*>(n), 2);
      data += text;
      SetCellData(c, data.data(), data.size());
      return 0;
    }
    default:
      return 0;
  }
  if (len < 6) return 0;
  const int32_t rr = byteorder::GetLe16(d);
  const uint32_t col = byteorder::GetLe16(d + 2);
  const uint16_t xf = byteorder::GetLe16(d + 4);
  // Raised before the row is compared, so rows passed over and the later row that ends this one
  // count as well.
  g_highRow = std::max(g_highRow, rr);
  // Cells of earlier rows are dropped, not kept, so the caller must ask for rows in ascending
  // order.
  if (rr < r) return 0;
  if (rr > r) return 1;
  auto cellAt = [&](uint32_t cc) -> XlCell* {
    if (cc >= 256) return nullptr;
    XlCell* c = &row->cells[cc];
    // 0xFF means no format, and it stays when the XF gives none. The type is left alone, so a
    // blank without borders remains type 0 although the cell is no longer all zeros.
    c->align = 0;
    c->kind = 0;
    c->decimals = 0xFF;
    return c;
  };
  auto number = [&](XlCell* c, double v, uint16_t x) {
    chkdbl(&v);
    c->type = 2;
    SetCellData(c, &v, 8);
    ApplyXf(c, x, true);
  };
  XlCell* c = nullptr;
  switch (type) {
    case 0x027E:  // RK
      if (len != 10 || !(c = cellAt(col))) return 0;
      {
        double v = 0;
        rktonum(&v, d + 6);
        number(c, v, xf);
      }
      break;
    case 0x0203:  // NUMBER
      if (len != 14 || !(c = cellAt(col))) return 0;
      {
        double v;
        std::memcpy(&v, d + 6, 8);
        number(c, v, xf);
      }
      break;
    case 0x00BD: {  // MULRK: as many entries as the record holds
      if (len <= 4 || len < 6) return 0;
      uint32_t last = byteorder::GetLe16(d + len - 2);
      // Six bytes go to row, first column and last column; each entry is an XF and a 4-byte RK. A
      // length of 24 holds (24 - 6) / 6 = 3 entries.
      uint32_t held = (len - 6) / 6;
      for (uint32_t i = 0; i < held && col + i <= last; ++i) {
        if (!(c = cellAt(col + i))) break;
        double v = 0;
        rktonum(&v, d + 6 + 6 * i);
        number(c, v, byteorder::GetLe16(d + 4 + 6 * i));
      }
      // A text result cannot belong to a run of numbers, so a STRING after this is passed over.
      Part().job.lastCol = -1;
      break;
    }
    case 0x0204: {  // LABEL
      if (len <= 8 || !(c = cellAt(col))) return 0;
      std::string text;
      if (!ReadString(d + 6, len - 6, biff8, &text)) return 0;
      c->type = 1;
      SetCellData(c, text.data(), text.size());
      ApplyXf(c, xf, false);
      break;
    }
    case 0x00FD: {  // LABELSST: the whole shared text
      if (len < 10 || !(c = cellAt(col))) return 0;
      // The texts are those that XL_InfoGet fed to the reader; an index it has no text for gives
      // an empty text cell.
      const std::string* t = Part().job.reader->Text(byteorder::GetLe32(d + 6));
      c->type = 1;
      SetCellData(c, t ? t->data() : "", t ? t->size() : 0);
      ApplyXf(c, xf, false);
      break;
    }
    case 0x0201:  // BLANK
      if (len != 6 || !(c = cellAt(col))) return 0;
      ApplyXf(c, xf, false);
      // A blank counts as a cell only for its borders: it becomes type 5 holding one space, which
      // WriteCell can turn into a BLANK again.
      if (c->top || c->left || c->bottom || c->right) {
        c->type = 5;
        SetCellData(c, " ", 1);
      }
      break;
    case 0x00BE: {  // MULBLANK
      if (len <= 4 || len < 6) return 0;
      uint32_t last = byteorder::GetLe16(d + len - 2);
      uint32_t held = (len - 6) / 2;
      for (uint32_t i = 0; i < held && col + i <= last; ++i) {
        if (!(c = cellAt(col + i))) break;
        ApplyXf(c, byteorder::GetLe16(d + 4 + 2 * i), false);
        if (c->top || c->left || c->bottom || c->right) {
          c->type = 5;
          SetCellData(c, " ", 1);
        }
      }
      Part().job.lastCol = -1;
      break;
    }
    case 0x0006: {  // FORMULA
      if (len <= 22 || !(c = cellAt(col))) return 0;
      uint32_t t = byteorder::GetLe16(d + 20);
      // The fixed part of the record is 22 bytes, and the tokens must fit into what is left.
      if (t > len - 22) return 0;  // tokens beyond the record
      std::string tokens(reinterpret_cast<const char*>(d + 22), t);
      // A member of a shared formula holds just a 5-byte token, 0x01 with the row and column of
      // the shared formula. The collected tokens replace it; without a match it stays as it is.
      if ((byteorder::GetLe16(d + 14) & 8) && t >= 5 && d[22] == 0x01) {
        uint16_t fr = byteorder::GetLe16(d + 23);
        int16_t fc = static_cast<int16_t>(byteorder::GetLe16(d + 25));
        for (const auto& s : Part().job.shr)
          if (s.firstRow == fr && s.firstCol == fc) {
            tokens = s.tokens;
            break;
          }
      }
      uint8_t tl[2];
      byteorder::PutLe16(tl, static_cast<uint32_t>(tokens.size()));
      std::string data(reinterpret_cast<char*>(tl), 2);
      data += tokens;
      // 0xFFFF in the last two result bytes marks a result that is not a number. Byte 6 equal to 1
      // means a boolean.
      if (byteorder::GetLe16(d + 12) == 0xFFFF) {
        c->type = 3;
        if (d[6] == 1) {
          data.append("\x05\x00", 2);
          // TRUE is padded with a space so that both words match the length of 5 written before
          // them.
          data += d[8] ? "TRUE " : "FALSE";
        } else {
          // A text length of 0 for now; a STRING record that follows puts the text in.
          data.append("\x00\x00", 2);
        }
        SetCellData(c, data.data(), data.size());
        ApplyXf(c, xf, false);
      } else {
        double v;
        std::memcpy(&v, d + 6, 8);
        chkdbl(&v);
        c->type = 4;
        // The value stands behind the tokens: 5 token bytes give 2 + 5 + 8 = 15 bytes of data.
        data.append(reinterpret_cast<char*>(&v), 8);
        SetCellData(c, data.data(), data.size());
        ApplyXf(c, xf, true);
      }
      break;
    }
    default:
      return 0;
  }
  // The column has passed cellAt by now, so it is below 256 and the STRING case can use it as an
  // index.
  if (type != 0x00BD && type != 0x00BE) Part().job.lastCol = static_cast<int>(col);
  // Counts records rather than cells: a MULRK with three numbers adds 1.
  ++row->count;
  return 0;
}

// ---------------------------------------------------------------------------------------
// Writing

bool HasBorder(const XlCell* c) { return c->top || c->left || c->bottom || c->right; }

// Gives the XF number for a text: 15 for the default, 21 and up for a listed one, -2 when the
// alignment value 10 or 20 asks for a date or time format and NumberXf must decide. New
// combinations are appended and never reordered, since numbers already spooled refer to their
// positions.
int32_t TextXf(Job& j, const XlCell* c) {
  if (c->align == 10 || c->align == 20) return -2;  // number XF
  if (c->align == 2 || c->align == 3 || c->align == 4 || (c->align == 1 && HasBorder(c))) {
    for (size_t i = 0; i < j.xfs.size(); ++i) {
      const XlXfNode& n = j.xfs[i];
      if (n.align == c->align && n.top == c->top && n.left == c->left && n.bottom == c->bottom &&
          n.right == c->right)
        return static_cast<int32_t>(21 + i);
    }
    j.xfs.push_back({0, 0, c->align, c->top, c->left, c->bottom, c->right});
    return static_cast<int32_t>(21 + j.xfs.size() - 1);
  }
  return 15;
}

int32_t NumberXf(Job& j, const XlCell* c, int flavour) {
  int32_t f = -1;
  bool custom = false;
  uint8_t kind = c->kind, dec = c->decimals;
  // Alignment 10 means a date and 20 a time, with kind as a 1-based choice from the table. Date
  // kind 3 gives format 14 and time kind 8 gives 45; a kind outside the table gives 14 or 21.
  if (c->align == 10) {
    static const int32_t date[11] = {57, 58, 14, 31, 55, 56, 30, 15, 16, 17, 22};
    f = kind >= 1 && kind <= 11 ? date[kind - 1] : 14;
  } else if (c->align == 20) {
    static const int32_t time[10] = {18, 19, 20, 21, 32, 33, 22, 45, 47, 46};
    f = kind >= 1 && kind <= 10 ? time[kind - 1] : 21;
  } else if (kind == 1) {
    // Built-in formats exist for 0 and 2 decimals; other counts need a format of their own.
    // Decimals of 10 and more count as not given, so kind 1 with 10 becomes format 3 and with 1 a
    // custom one.
    if (dec == 0 || dec >= 10) f = 3;
    else if (dec == 2) f = 4;
    else custom = true;
  } else if (kind == 2) {
    if (dec >= 10) dec = 0;
    custom = true;
  } else if (kind == 3) {
    if (dec == 0 || dec >= 10) f = 5;
    else if (dec == 2) f = 7;
    else custom = true;
  } else {
    // A plain number without a format needs an XF of its own only to carry borders.
    if (dec >= 10) {
      if (!HasBorder(c)) return 15;
      f = 0;
    } else if (dec == 0) {
      f = 1;
    } else if (dec == 2) {
      f = 2;
    } else {
      custom = true;
    }
  }
  if (custom) {
    // The macro cell reader spools with flavour 0, in the BIFF5 forms.
    if (flavour != 0 && flavour != 5 && flavour != 7) return -1;
    // Equal kind and decimals share one format. The position gives the index, so the third
    // distinct format is 178.
    size_t i = 0;
    for (; i < j.fmts.size(); ++i)
      if (j.fmts[i].kind == kind && j.fmts[i].decimals == dec) break;
    if (i == j.fmts.size())
      j.fmts.push_back({static_cast<uint16_t>(176 + i), kind, dec});
    f = static_cast<int32_t>(176 + i);
  }
  for (size_t i = 0; i < j.xfs.size(); ++i) {
    const XlXfNode& n = j.xfs[i];
    if (n.format == f && n.top == c->top && n.left == c->left && n.bottom == c->bottom &&
        n.right == c->right)
      return static_cast<int32_t>(21 + i);
  }
  j.xfs.push_back({0, static_cast<uint16_t>(f), 0, c->top, c->left, c->bottom, c->right});
  return static_cast<int32_t>(21 + j.xfs.size() - 1);
}

// The default XF (15) of a plain cell, found without the searches: a text of general or no
// alignment, a number of no format; else TextXf's or NumberXf's answer.
inline bool NoBorder(const XlCell* c) { return !(c->top | c->left | c->bottom | c->right); }
inline int32_t TextXfOf(Job& j, const XlCell* c) {
  if (c->align == 0 || (c->align == 1 && NoBorder(c))) return 15;
  return TextXf(j, c);
}
// The shortcut must cover only cells for which NumberXf itself would answer 15; a change to one
// has to be made in the other.
inline int32_t NumberXfOf(Job& j, const XlCell* c, int flavour) {
  if (c->decimals >= 10 && (c->kind == 0 || c->kind > 3) && c->align != 10 && c->align != 20 && NoBorder(c))
    return 15;
  return NumberXf(j, c, flavour);
}

// nospclen's answer, without its call for a text that ends in a character other than a
// blank (or the lead byte of a double-byte character).
inline int16_t TextLengthOf(const char* data, int16_t length) {
  if (length > 0) {
    const uint8_t last = static_cast<uint8_t>(data[length - 1]);
    // 0x40 is the second byte of the double-byte blank 0x81 0x40, so a text ending in it goes to
    // nospclen. A last byte in the lead range may be a trail byte, and that is left to nospclen
    // too.
    if (last > 0x20 && last != 0x40 && !cp932::IsLead(last)) return length;
  }
  return nospclen(data, length);
}

// Inline: one call a cell record.
[[gnu::always_inline]] inline int16_t EmitRecord(Job& j, uint16_t type, uint16_t length, const void* data) {
  // Direct records are written at once and their cells noted for the sheet's dimensions. Spooled
  // ones are noted later, when XL_Write_Data copies them in. With neither a direct job nor a spool
  // function the cell fails.
  if (j.direct) {
    XlBook* b = j.book.get();
    if (!b) return -1;
    if (b->WriteRecord(type, length, data)) return -1;
    if (length >= 4 && type != 0x0207) {  // a STRING record names no cell
      const uint8_t* p = static_cast<const uint8_t*>(data);
      b->NoteCell(byteorder::GetLe16(p), byteorder::GetLe16(p + 2));
    }
    return 0;
  }
  return g_spool ? g_spool(type, length, data) : -1;
}

// A formula cell (type 3 or 4): FORMULA and, for a text result, the STRING after it. Out of
// line: rare beside texts and numbers.
[[gnu::noinline]] int16_t WriteFormula(Job& j, const uint8_t* rec, const XlCell* cell, int16_t flavour) {
  const char* data = cell->data ? cell->data : "";
  // A formula without data writes nothing and is no error.
  if (cell->length <= 0) return 0;
  int32_t xf = cell->type == 3 ? TextXf(j, cell) : NumberXf(j, cell, flavour);
  // A type 3 cell may carry a date or time alignment, which TextXf passes on with -2.
  if (xf == -2) xf = NumberXf(j, cell, flavour);
  if (xf < 0) return -1;
  // The formula data: token length and tokens, as far as the cell holds them.
  uint32_t m = cell->length >= 2
                   ? std::min<uint32_t>(2 + byteorder::GetLe16(reinterpret_cast<const uint8_t*>(data)),
                                        static_cast<uint32_t>(cell->length))
                   : static_cast<uint32_t>(cell->length);
  // BIFF3 and BIFF4 lack the four unused bytes ahead of the token length, so it stands at 16
  // instead of 20. In BIFF8, 5 token bytes give 20 + 7 = 27 bytes.
  bool old = flavour == 3 || flavour == 4;
  uint32_t head = old ? 16 : 20;
  if (head + m > XlBook::kRecordMax) return -1;
  std::vector<uint8_t> out(head + m, 0);
  std::memcpy(out.data(), rec, 4);
  byteorder::PutLe16(out.data() + 4, static_cast<uint32_t>(xf));
  byteorder::PutLe16(out.data() + 14, 0x0001);
  std::memcpy(out.data() + head, data, m);
  // A result after the tokens (as XL_Read hands formulas out) goes in as the cached value;
  // the option word still asks for recalculation.
  const uint8_t* res = reinterpret_cast<const uint8_t*>(data) + m;
  const uint32_t rest = static_cast<uint32_t>(cell->length) - m;
  // The STRING record of a text result: count, option byte, up to 255 characters.
  uint8_t str[3 + 2 * 255];
  uint32_t strLen = 0;
  // Without a full 8-byte value the result stays zero from the vector's fill.
  if (cell->type == 4 && rest >= 8) {
    std::memcpy(out.data() + 6, res, 8);
  } else if (cell->type == 3 && rest >= 2 && !old) {
    uint32_t tl = std::min<uint32_t>(byteorder::GetLe16(res), rest - 2);
    // An empty text or one above 255 bytes is not cached; the record then keeps a zero result.
    if (tl > 0 && tl < 256) {
      out[6] = 0;  // a text result, in the STRING record that follows
      // The same 0xFFFF mark that Decode looks for.
      out[12] = out[13] = 0xFF;
      const char* text = reinterpret_cast<const char*>(res + 2);
      bool high = false;
      for (uint32_t i = 0; i < tl; ++i) high = high || (static_cast<uint8_t>(text[i]) & 0x80);
      // BIFF8 takes bytes up to 0x7F as they are, with option byte 0, but other characters need
      // UTF-16. A Shift-JIS text gives no more units than bytes, so 255 bytes need at most 3 + 510
      // in str.
      if (flavour == 7 && high) {
        char16_t w[256];
        int units = OleStr::AnsiToWide(w, text, static_cast<int>(tl));
        str[0] = static_cast<uint8_t>(units);
        str[1] = static_cast<uint8_t>(units >> 8);
        str[2] = 1;
        strLen = 3;
        for (int i = 0; i < units; ++i) {
          str[strLen++] = static_cast<uint8_t>(w[i]);
          str[strLen++] = static_cast<uint8_t>(w[i] >> 8);
        }
      } else {
        str[0] = static_cast<uint8_t>(tl);
        str[1] = 0;
        strLen = 2;
        // BIFF5 strings have no option byte: the text follows the count directly.
        if (flavour == 7) str[strLen++] = 0;
        std::memcpy(str + strLen, text, tl);
        strLen += tl;
      }
    }
  }
  uint16_t type = flavour == 3 ? 0x0206 : flavour == 4 ? 0x0406 : 0x0006;
  if (EmitRecord(j, type, static_cast<uint16_t>(out.size()), out.data())) return -1;
  // The STRING has to follow its FORMULA directly, as nothing in it names the cell.
  if (strLen) return EmitRecord(j, 0x0207, static_cast<uint16_t>(strLen), str);
  return 0;
}

// The record (or records) of one cell of a checked row and column.
// The bytes of a text cell that go into the shared strings: up to a NUL inside it.
size_t WholeText(const XlCell* c) {
  // The length must not be negative, which WriteCell sees to before calling. The result has to
  // agree with the length from SstTable::HashToNul, as either may be used for the same text.
  const char* data = c->data ? c->data : "";
  return static_cast<size_t>(std::find(data, data + c->length, '\0') - data);
}

// The shared-string length and hash of a BIFF8 text cell, when the caller has them.
struct TextKey {
  size_t whole;
  uint32_t hash;
};

// Builds the record from the 0-based row and column and the XF, then hands it to EmitRecord. A
// cell with nothing to write returns 0 like a written one; -1 means that no XF could be given, the
// text did not fit or the record was not taken.
[[gnu::always_inline]] inline int16_t WriteCell(Job& j, int16_t column, int32_t rowIndex, XlCell* cell, int16_t flavour,
                  const TextKey* key = nullptr) {
  uint8_t rec[32];
  byteorder::PutLe16(rec, static_cast<uint32_t>(rowIndex));
  byteorder::PutLe16(rec + 2, static_cast<uint32_t>(column));
  const char* data = cell->data ? cell->data : "";
  switch (cell->type) {
    case 1:
    case 5: {
      if (cell->length <= 0) return 0;
      int32_t xf = TextXfOf(j, cell);
      if (xf == -2) xf = NumberXf(j, cell, flavour);
      if (xf < 0) return -1;
      byteorder::PutLe16(rec + 4, static_cast<uint32_t>(xf));
      // The length without closing blanks decides between text and blank. BIFF5 stores just that
      // much, while BIFF8 stores the blanks too.
      int16_t n = TextLengthOf(data, cell->length);
      if (flavour == 7 && n > 0) {
        // The whole text, up to a NUL inside it.
        const size_t whole = key ? key->whole : WholeText(cell);
        int32_t idx = key ? j.sst->Add(data, whole, key->hash) : j.sst->Add(data, whole);
        if (idx < 0) return -1;
        // The index goes in as four little-endian bytes: 300 becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i) rec[6 + i] = static_cast<uint8_t>(idx >> (8 * i));
        return EmitRecord(j, 0x00FD, 10, rec);
      }
      // A text of blanks alone, such as the single space of a type 5 cell, becomes a BLANK that
      // still carries the XF and its borders.
      if (n <= 0) return EmitRecord(j, 0x0201, 6, rec);
      // The count is 16 bits: a text of 256 bytes and more is one LABEL as well, as long as
      // the record stays within a BIFF5 record (2,080 data bytes).
      if (8 + n > kBiff5RecordMax) return -1;
      // Eight bytes are row, column, XF and count, so up to 2,072 bytes of text fit.
      uint8_t out[kBiff5RecordMax];
      std::memcpy(out, rec, 6);
      byteorder::PutLe16(out + 6, static_cast<uint32_t>(n));
      std::memcpy(out + 8, data, static_cast<size_t>(n));
      return EmitRecord(j, 0x0204, static_cast<uint16_t>(8 + n), out);
    }
    case 2: {
      // A number is exactly the 8 bytes of a double; other lengths are passed over without an
      // error.
      if (cell->length != 8) return 0;
      int32_t xf = NumberXfOf(j, cell, flavour);
      if (xf < 0) return -1;
      byteorder::PutLe16(rec + 4, static_cast<uint32_t>(xf));
      std::memcpy(rec + 6, data, 8);
      return EmitRecord(j, 0x0203, 14, rec);
    }
    case 3:
    case 4:
      return WriteFormula(j, rec, cell, flavour);
    default:
      return 0;
  }
}

// Kind 3 with 1 decimal gives the quoted byte 0x5C, then "#,##0.0"; ParseFormat reads that back as
// kind 3 and 1 decimal. The longest text is 18 bytes, well within the record buffer of
// WriteCustomFormats.
std::string CustomFormatText(uint8_t kind, uint8_t dec) {
  std::string t;
  if (kind == 2 || kind == 3) t += "\x22\x5C\x22";
  if (kind == 1 || kind == 3) t += "#,##";
  t += "0";
  if (dec >= 1 && dec <= 9) {
    t += '.';
    t.append(dec, '0');
  }
  return t;
}

int WriteCustomFormats(XlBook* b) {
  for (const auto& f : Part().job.fmts) {
    std::string t = CustomFormatText(f.kind, f.decimals);
    uint8_t rec[64];
    byteorder::PutLe16(rec, f.index);
    uint16_t len;
    // BIFF8 has a 2-byte count and an option byte before the text, BIFF5 a 1-byte count.
    if (b->Biff8()) {
      byteorder::PutLe16(rec + 2, static_cast<uint32_t>(t.size()));
      rec[4] = 0;
      std::memcpy(rec + 5, t.data(), t.size());
      len = static_cast<uint16_t>(5 + t.size());
    } else {
      rec[2] = static_cast<uint8_t>(t.size());
      std::memcpy(rec + 3, t.data(), t.size());
      len = static_cast<uint16_t>(3 + t.size());
    }
    if (b->WriteRecord(0x041E, len, rec)) return -1;
  }
  return 0;
}

// Writes the XFs in list order. They must follow the built-in ones directly, as cell records
// already refer to them as 21 + position.
int WriteCustomXfs(XlBook* b) {
  for (const auto& x : Part().job.xfs) {
    bool border = x.top || x.left || x.bottom || x.right;
    uint16_t attr = (x.format ? 0x0400 : 0) | (x.font ? 0x0800 : 0);
    uint8_t rec[20] = {};
    byteorder::PutLe16(rec, x.font);
    byteorder::PutLe16(rec + 2, x.format);
    byteorder::PutLe16(rec + 4, 0x0001);
    if (!b->Biff8()) {
      uint16_t al = 0x0020;
      if (x.align == 2) al |= 0x1001;
      else if (x.align == 3) al |= 0x1003;
      else if (x.align == 4) al |= 0x1002;
      al |= attr;
      if (al & 7) al |= 0x1000;
      if (border) al |= 0x2000;
      uint16_t w10 = 0, w12 = 0, w14 = 0;
      // Top goes to bits 0 to 2 of word 12, left to bits 3 to 5 and right to bits 6 to 8; bottom
      // goes to word 10. Top 1, left 3 and right 5 give 1 + 24 + 320 = 0x0159, plus the flag
      // 0x8000. XL_InfoGet takes them apart the same way.
      if (x.top) { w12 |= x.top; w12 |= 0x8000; }
      if (x.left) { w12 |= x.left << 3; w14 |= 0x0040; }
      if (x.bottom) { w10 |= x.bottom << 6; w10 |= 0x8000; }
      if (x.right) { w12 |= x.right << 6; w14 |= 0x2000; }
      byteorder::PutLe16(rec + 6, al);
      byteorder::PutLe16(rec + 8, 0x20C0);
      byteorder::PutLe16(rec + 10, w10);
      byteorder::PutLe16(rec + 12, w12);
      byteorder::PutLe16(rec + 14, w14);
      if (b->WriteRecord(0x00E0, 16, rec)) return -1;
    } else {
      uint8_t al = 0x20;
      if (x.align == 2) al |= 1;
      else if (x.align == 3) al |= 3;
      else if (x.align == 4) al |= 2;
      if (al & 7) attr |= 0x1000;
      if (border) attr |= 0x2000;
      rec[6] = al;
      rec[7] = 0;
      byteorder::PutLe16(rec + 8, attr);
      // Four bits a side, left lowest and bottom highest: left 1 and top 3 give 0x0301.
      byteorder::PutLe16(rec + 10, static_cast<uint32_t>((x.left & 15) | (x.right & 15) << 4 | (x.top & 15) << 8 |
                                            (x.bottom & 15) << 12));
      byteorder::PutLe16(rec + 12, (x.left ? 0x0040 : 0) | (x.right ? 0x2000 : 0));
      byteorder::PutLe16(rec + 14, (x.top ? 0x0040 : 0) | (x.bottom ? 0x2000 : 0));
      byteorder::PutLe16(rec + 16, 0);
      byteorder::PutLe16(rec + 18, 0x20C0);
      if (b->WriteRecord(0x00E0, 20, rec)) return -1;
    }
  }
  return 0;
}

// Writes the part of the book before the sheets. The formats, XFs and shared texts are taken as
// they stand, so spooled cells must all have gone through XL_Write first; entries added later do
// not reach the file.
int WriteGlobals(int flavour) {
  XlBook* b = Part().job.book.get();
  if (flavour != 5 && flavour != 7) return -2;
  if (b->WriteBookHeader() || b->WriteBuiltinFormats() || WriteCustomFormats(b) ||
      b->WriteBuiltinXfs() || WriteCustomXfs(b) || b->WriteStyles())
    return -2;
  if (flavour == 7) {
    uint16_t type = 0, len = 0;
    int more = 0;
    // The table hands out its records one by one, and each answer is passed back in until it is 0.
    // At least one record is written, even for a book without texts.
    do {
      more = Part().job.sst->NextRecord(more, &type, &len);
      if (b->WriteRecord(type, len, Part().job.sst->Record())) return -2;
    } while (more);
  }
  return b->WriteEof() ? -2 : 0;
}

// A null row counts as flavour 0, which WriteGlobals refuses, so the call cannot succeed without a
// row.
int16_t WriteInit(const char* path, const char* const* names, XlRow* row) {
  if (!Part().job.book || !Part().job.sst) return -1;
  if (Part().job.book->Create(path, names, row ? row->flavour : 0) != 0) return -1;
  return static_cast<int16_t>(WriteGlobals(row ? row->flavour : 0));
}

bool FileExists(const char* path) {
  osfile::Handle h = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (h) {
    osfile::Close(h);
    return true;
  }
  // A file that is there but cannot be opened still exists.
  uint32_t e = osfile::LastError();
  return e != osfile::kErrFileNotFound && e != osfile::kErrPathNotFound;
}

int16_t OpenCommon(XlRow* row) {
  row->flavour = 5;
  row->end = 0;
  row->row = 0;
  if (Part().job.book->Biff8()) {
    SetMode95(0);
    row->flavour = 7;
  } else {
    SetMode95(1);
  }
  if (FposSet(nullptr) != 0) {
    EndJob();
    return -1;
  }
  // With -1, a book in which no cell is met ends with row number 0.
  g_highRow = -1;
  Part().job.pending = 0;
  Part().job.lastCol = -1;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------

int16_t XL_OpenStream(CBufStream* stream, int biff8, XlRow* row) {
  // The caller states the flavour here. Unlike XL_Open, this leaves the stored reason of the last
  // failed open alone.
  if (HaveJob() || !row) return -1;
  Part().job.sst = std::make_unique<SstTable>();
  Part().job.reader = std::make_unique<SstReader>();
  Part().job.book = std::make_unique<XlBook>();
  if (Part().job.book->OpenStreamRead(stream, biff8) != 0) {
    EndJob();
    return -1;
  }
  return OpenCommon(row);
}

void XlSetSpool(XlSpoolFn fn) { g_spool = fn; }

XlOpenFailure XlLastOpenFailure() { return Part().openFailure; }

void XlScanBaseline(bool on) { g_scanBaseline = on; }

void XlAbandon() {
  if (Part().job.book) Part().job.book->Abandon();
  EndJob();
}
int32_t XlMode95() { return formula::Mode95(); }

extern "C" {

// Each entry catches what its work throws (a memory shortage above all): nothing crosses
// into a C caller.

int16_t XL_VerChk(const char* path) try {
  osfile::Handle h = path ? osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead) : nullptr;
  if (!h) return -1;
  uint8_t b[2];
  uint32_t got = 0;
  bool ok = osfile::Read(h, b, 2, &got);
  osfile::Close(h);
  if (!ok || got < 2) return -2;
  // Compares the first two bytes of the compound file signature. 5 therefore means a compound
  // file, whatever BIFF form is inside; -2 is a file under two bytes and -3 another kind of file.
  return b[0] == 0xD0 && b[1] == 0xCF ? 5 : -3;
} catch (...) {
  return -1;
}

// Mode 0 opens for reading. Other modes prepare for writing: a units digit of 1 refuses an
// existing file with -2, and the tens digit turns on direct writing. Mode 11 does both. The
// workbook itself is made later, by XL_Write_Init or XL_Write_Init2.
int16_t XL_Open(const char* path, XlRow* row, int16_t mode) try {
  if (HaveJob() || !row) return -1;
  Part().job.sst = std::make_unique<SstTable>();
  Part().job.reader = std::make_unique<SstReader>();
  Part().job.book = std::make_unique<XlBook>();
  if (mode == 0) {
    Part().openFailure = kXlOpenNone;
    if (int r = Part().job.book->OpenRead(path)) {
      // Must be read before EndJob, which destroys the book.
      const int32_t status = Part().job.book->result;
      Part().openFailure = r == 1    ? kXlOpenNoSheet
                      : r == -2 ? kXlOpenNotWorkbook
                      : status == cfb::kErrInvalidHeader ? kXlOpenNotWorkbook
                      : status == cfb::kErrCorrupt || status == cfb::kErrReadFault ? kXlOpenDamaged
                                                                                   : kXlOpenCannot;
      EndJob();
      return -1;
    }
    return OpenCommon(row);
  }
  if (!path) {
    EndJob();
    return -1;
  }
  if (!FileExists(path)) {
    // Prove that the file can be made, and leave nothing behind.
    osfile::Handle h = osfile::Open(path, osfile::kCreateNew, osfile::kGenericWrite);
    if (!h) {
      EndJob();
      return -1;
    }
    osfile::Close(h);
    std::remove(path);
  } else if (mode % 10 == 1) {
    EndJob();
    return -2;
  }
  Part().job.direct = mode / 10;
  g_highRow = 0;
  Part().job.pending = 0;
  return 0;
} catch (...) {
  return -1;
}

int16_t XL_FposSet(const char* sheet) { return FposSet(sheet); }

// Reads from the start of the book through the globals and then the chosen sheet up to its EOF,
// gathering XFs, formats, shared texts, column widths and the row bound. The position is then past
// the cells, so XL_FposSet has to come before XL_Read.
int16_t XL_InfoGet(const char* sheet, XlRow* row) try {
  XlBook* b = Part().job.book.get();
  if (!b || !row) return -1;
  const bool biff8 = b->Biff8();
  // The bounds of the two forms, used when the sheet has no dimensions record.
  row->count = biff8 ? 65536 : 16384;
  std::memset(row->widths, 0, sizeof row->widths);
  if (FposSet(nullptr) != 0) return -1;
  // Without this a second call would append the XFs again, after those of the first.
  FreeLists();
  Part().job.reader->Reset();
  bool feeding = false;
  while (true) {
    if (ReadNext() != 0) return -1;
    const uint16_t type = Part().job.recType;
    const uint32_t len = Part().job.recLen;
    const uint8_t* d = b->Buffer();
    if (len > XlBook::kRecordMax) {
      feeding = false;
      continue;
    }
    // A CONTINUE record is taken only straight after the shared strings or another part of them;
    // the same type also continues other records.
    if (biff8 && (type == 0x00FC || (type == 0x003C && feeding))) {
      Part().job.reader->Feed(d, len);
      feeding = true;
      continue;
    }
    feeding = false;
    switch (type) {
      case 0x000A:
        // The first EOF closes the globals and leads on to the sheet, where FposSet turns
        // wholeBook off; the next EOF is the sheet's own.
        if (!Part().job.wholeBook) return 0;
        if (sheet) {
          int16_t r = FposSet(sheet);
          if (r != 0) return r == -2 ? -2 : -1;
        } else if (FposSet("") != 0) {
          return -1;
        }
        break;
      case 0x0200:
        // The end row is 16 bits at offset 2 in BIFF5 and 32 bits at offset 4 in BIFF8.
        if (!biff8 && len >= 4) row->count = byteorder::GetLe16(d + 2);
        if (biff8 && len >= 8) row->count = byteorder::GetLe32(d + 4);
        break;
      case 0x0055:
        if (len >= 1) std::memset(row->widths, d[0], sizeof row->widths);
        break;
      case 0x007D: {
        if (len < 10) break;
        uint32_t first = byteorder::GetLe16(d), last = std::min<uint32_t>(byteorder::GetLe16(d + 2), 255);
        // Widths are in 1/256 of a character. The 2,901 that XL_Sheet_Init writes for width 10
        // gives 2,719 here, and 2,719 / 256 = 10.
        int32_t v = static_cast<int32_t>(byteorder::GetLe16(d + 4)) - 182;
        uint8_t w = v <= 0 ? 0 : static_cast<uint8_t>(std::min(v / 256, 255));
        // A hidden column reads as width 0, which is also how XL_Sheet_Init is told to hide one.
        if (d[8] == 1) w = 0;
        for (uint32_t c = first; c <= last; ++c) row->widths[c] = w;
        break;
      }
      case 0x04BC: {
        if (len < 10) break;
        uint32_t t = byteorder::GetLe16(d + 8);
        if (t > len - 10) break;
        Part().job.shr.push_back({static_cast<int16_t>(static_cast<int8_t>(d[4])), byteorder::GetLe16(d),
                             std::string(reinterpret_cast<const char*>(d + 10), t)});
        break;
      }
      case 0x041E:
      case 0x001E: {
        // BIFF8: index, 2-byte count, option byte; BIFF5 (0x041E): index, 1-byte count;
        // the old form 0x001E: count byte only.
        uint8_t kind = 0, dec = 0;
        // Index and 1-byte count for 0x041E, the count alone for the old form.
        size_t skip = type == 0x041E ? 3 : 1;
        std::string text;
        if (type == 0x041E && biff8) {
          if (len < 2 || !ReadString(d + 2, len - 2, true, &text)) break;
        } else {
          if (len < skip) break;
          text = b->Biff5Text(d + skip, static_cast<uint32_t>(len - skip));
        }
        if (ParseFormat(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &kind, &dec))
          Part().job.fmts.push_back({static_cast<uint16_t>(len >= 2 ? byteorder::GetLe16(d) : 0), kind, dec});
        break;
      }
      case 0x00E0: {
        XlXfNode n = {};
        if (len >= 8) {
          n.font = byteorder::GetLe16(d);
          n.format = byteorder::GetLe16(d + 2);
          n.align = byteorder::GetLe16(d + 6) & 7;
        }
        if (!biff8 && len >= 14) {
          uint16_t w12 = byteorder::GetLe16(d + 12), w10 = byteorder::GetLe16(d + 10);
          n.top = w12 & 7;
          n.left = (w12 >> 3) & 7;
          n.right = (w12 >> 6) & 7;
          n.bottom = (w10 >> 6) & 7;
        } else if (biff8 && len >= 12) {
          uint16_t w = byteorder::GetLe16(d + 10);
          n.left = Biff5Border(w & 15);
          n.right = Biff5Border((w >> 4) & 15);
          n.top = Biff5Border((w >> 8) & 15);
          n.bottom = Biff5Border((w >> 12) & 15);
        }
        // Added even when the record is too short to fill it, since leaving one out would shift
        // the numbers of all that follow.
        Part().job.xfs.push_back(n);
        break;
      }
      default:
        break;
    }
  }
} catch (...) {
  return -1;
}

// Gives the sheets with cells one at a time: next 0 starts from the first, otherwise the search
// goes on after the last one given. Returns 1 after the last sheet. The name buffer needs 32
// bytes, 31 and the NUL.
int16_t GetSheet(int16_t next, char* name) try {
  XlBook* b = Part().job.book.get();
  if (!b) return -1;
  auto& sheets = b->Sheets();
  size_t i = 0;
  if (next && Part().job.lastSheet) {
    for (; i < sheets.size(); ++i)
      if (&sheets[i] == Part().job.lastSheet) break;
    ++i;
  }
  for (; i < sheets.size(); ++i) {
    if (!sheets[i].hasCells) continue;
    Part().job.lastSheet = &sheets[i];
    if (name) {
      size_t n = std::min<size_t>(sheets[i].name.size(), 31);
      // Never end on the first byte of a double-byte character.
      size_t k = 0;
      // A lead byte at position 30 would need byte 31 as well, so the name then ends after 30
      // bytes.
      while (k < n) {
        size_t step = cp932::IsLead(sheets[i].name[k]) ? 2 : 1;
        if (k + step > n) break;
        k += step;
      }
      std::memcpy(name, sheets[i].name.data(), k);
      name[k] = 0;
    }
    return 0;
  }
  Part().job.lastSheet = nullptr;
  return 1;
} catch (...) {
  return -1;
}

// Takes a 1-based row number and collects its cells until a record of a later row or the sheet's
// EOF. A row without cells comes back cleared with result 0. At EOF the cells found are still in
// the row, end is 1 and the row number is replaced by the highest one met.
int16_t XL_Read(XlRow* row, const char* sheet) try {
  XlBook* b = Part().job.book.get();
  if (!b || !row) return -1;
  XlXfmCls(row);
  const int32_t r = static_cast<int32_t>(row->row) - 1;
  // The STRING of a formula in a row passed over must not land in this one.
  Part().job.lastCol = -1;
  while (true) {
    if (!Part().job.pending && ReadNext() != 0) return -1;
    Part().job.pending = 0;
    if (Part().job.recType == 0x000A && Part().job.recLen <= XlBook::kRecordMax) {
      if (!Part().job.wholeBook) {
        row->end = 1;
        row->row = static_cast<uint32_t>(g_highRow + 1);
        return 0;
      }
      // The globals have ended without a sheet being chosen, so the named sheet, or the first one
      // with cells, is taken now.
      if (FposSet(sheet ? sheet : "") != 0) return -1;
      continue;
    }
    if (Decode(row, r) == 1) {
      Part().job.pending = 1;
      return 0;
    }
  }
} catch (...) {
  return -1;
}

// Frees the cells' data and clears the cells; flavour, row number, widths and end stay. A new row
// must be zeroed before its first use here, since nonzero bytes are taken for cells that own their
// data.
void XlXfmCls(XlRow* row) try {
  if (!row) return;
  row->count = 0;
  // Rows hold a few cells of their 256: eight cells at a time whose bytes are all zero
  // already are passed over; the others have their data freed and are cleared.
  for (uint32_t used = UsedGroups(row->cells); used; used &= used - 1) {
    XlCell* c = row->cells + 8 * __builtin_ctz(used);
    for (int k = 0; k < 8; ++k) delete[] c[k].data;
#if defined(__SSE2__)
    // Nine stores (a memset of this size can become a slow string store).
    unsigned char* bytes = reinterpret_cast<unsigned char*>(c);
    for (size_t k = 0; k < 9; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * k), _mm_setzero_si128());
#else
    std::memset(static_cast<void*>(c), 0, kGroupBytes);
#endif
  }
} catch (...) {
}

int16_t XL_Close(XlRow* row) try {
  XlXfmCls(row);
  const int r = Part().job.book ? Part().job.book->Close() : 0;
  EndJob();
  // Only the result -2 of closing is reported, as -1; others count as success.
  return r == -2 ? -1 : 0;
} catch (...) {
  return -1;
}

// Refused while another job is open, so a job has to be ended even after a failure. Cell records
// go to the spool function from here on.
int16_t XL_Begin() try {
  if (HaveJob()) return -1;
  Part().job.sst = std::make_unique<SstTable>();
  Part().job.reader = std::make_unique<SstReader>();
  Part().job.book = std::make_unique<XlBook>();
  Part().job.direct = 0;
  return 0;
} catch (...) {
  return -1;
}

int16_t XL_Write_Init2(const char* path, const char* const* sheets, XlRow* row) try {
  // A caller with no cells gathered beforehand may start here; the globals then hold no custom
  // formats or XFs.
  if (!HaveJob()) XL_Begin();
  return WriteInit(path, sheets, row);
} catch (...) {
  return -1;
}

int16_t XL_Write_Init(const char* path, const char* sheet, XlRow* row) try {
  // The one-sheet form. It also sets the text mode from the flavour but starts no job, so XL_Open
  // or XL_Begin must have come first.
  SetMode95(row && row->flavour == 5 ? 1 : 0);
  const char* names[2] = {sheet, nullptr};
  return WriteInit(path, names, row);
} catch (...) {
  return -1;
}

int16_t XL_Sheet_Init(int16_t sheet, XlRow* row, int16_t flavour) try {
  XlBook* b = Part().job.book.get();
  if (!b || !row) return -1;
  // The sheet number is 1-based here and 0-based in the book.
  if (b->WriteSheetHeader(sheet - 1, 0, g_highRow)) return -1;
  // Runs of equal widths other than the default 8 become COLINFO records.
  auto colinfo = [&](int first, int last, int w) -> int {
    uint16_t width, option = 0;
    if (w == 0) {
      width = 0;
      option = 1;
    } else if (flavour == 5 || flavour == 7) {
      // Width 10 gives 11 * 256 + 85 = 2,901, which XL_InfoGet turns back into 10.
      width = static_cast<uint16_t>((w + 1) * 256 + 0x55);
    } else if (flavour == 4) {
      width = static_cast<uint16_t>(w * 256 + 0xE3);
    } else if (flavour == 3) {
      width = w + 1 < 256 ? static_cast<uint16_t>((w + 1) * 256) : 0xFFA0;
    } else {
      return -1;
    }
    uint8_t rec[12] = {};
    byteorder::PutLe16(rec, first);
    byteorder::PutLe16(rec + 2, last);
    byteorder::PutLe16(rec + 4, width);
    byteorder::PutLe16(rec + 6, 15);
    byteorder::PutLe16(rec + 8, option);
    return b->WriteRecord(0x007D, 12, rec);
  };
  int open = -1, openW = 0;
  // Widths 8, 12, 12, 20, 8 give one record for columns 1 to 2 and one for column 3. A run ends at
  // the default or at another width, and the last is closed after the loop.
  for (int c = 0; c < 256; ++c) {
    int w = row->widths[c];
    if (w == 8) {
      if (open >= 0 && colinfo(open, c - 1, openW)) return -2;
      open = -1;
    } else if (open < 0) {
      open = c;
      openW = w;
    } else if (w != openW) {
      if (colinfo(open, c - 1, openW)) return -2;
      open = c;
      openW = w;
    }
  }
  if (open >= 0 && colinfo(open, 255, openW)) return -2;
  return 0;
} catch (...) {
  return -1;
}

// Writes a single cell. Unlike in XL_Write the row is 0-based; a bad column gives -1 and a bad row
// -2.
int16_t XL_WriteSel(int16_t column, int32_t rowIndex, XlCell* cell, int16_t flavour) try {
  if (!HaveJob() || !cell) return -1;
  if (column < 0 || column > 255) return -1;
  const int32_t lastRow = flavour == 5 ? kXlLastRow5 : kXlLastRow8;
  if (rowIndex < 0 || rowIndex > lastRow) return -2;
  g_highRow = std::max(g_highRow, rowIndex);
  return WriteCell(Part().job, column, rowIndex, cell, flavour);
} catch (...) {
  return -1;
}

int16_t XL_Write(XlRow* row) try {
  if (!HaveJob() || !row) return -1;
  const int32_t lastRow = row->flavour == 5 ? kXlLastRow5 : kXlLastRow8;
  const int32_t index = static_cast<int32_t>(row->row) - 1;
  // The row number is 1-based, so 0 becomes -1 and is refused.
  if (index < 0 || index > lastRow) return -2;
  Job& j = Part().job;
  const int16_t flavour = static_cast<int16_t>(row->flavour);
  bool any = false;
  for (uint32_t used = UsedGroups(row->cells); used; used &= used - 1) {
    // Eight empty cells at a time are passed over.
    const int g = 8 * __builtin_ctz(used);
    uint8_t types = 0;
    for (int c = g; c < g + 8; ++c) types |= row->cells[c].type;
    // A group can be in use without a typed cell: a blank without borders, once read, leaves
    // decimals 0xFF behind.
    if (!types) continue;
    // BIFF8 texts: their shared-string places are asked for first, so that the table's
    // cache misses of the eight cells overlap.
    TextKey keys[8];
    // Tells which keys are filled in; the others hold no usable value, and WriteCell gets null for
    // them.
    uint8_t hashed = 0;
    if (flavour == 7 && j.sst) {
      for (int k = 0; k < 8; ++k) {
        const XlCell& cell = row->cells[g + k];
        // The same cells for which WriteCell writes nothing, so no hash is spent on them.
        if ((cell.type != 1 && cell.type != 5) || cell.length <= 0) continue;
        keys[k].hash = SstTable::HashToNul(cell.data ? cell.data : "", static_cast<size_t>(cell.length),
                                           &keys[k].whole);
        j.sst->Prefetch(keys[k].hash);
        hashed |= static_cast<uint8_t>(1u << k);
      }
    }
    for (int c = g; c < g + 8; ++c) {
      if (row->cells[c].type == 0) continue;
      // Raised at the first typed cell only, so that an empty row does not extend the sheet.
      if (!any) g_highRow = std::max(g_highRow, index);
      any = true;
      const int k = c - g;
      if (WriteCell(j, static_cast<int16_t>(c), index, &row->cells[c], flavour,
                    hashed & (1u << k) ? &keys[k] : nullptr))
        return -1;
    }
  }
  return 0;
} catch (...) {
  return -1;
}

// Copies a spooled record into the current sheet, so XL_Sheet_Init must have come before. The
// cell's position is noted here because the spool path of EmitRecord does not do it.
int16_t XL_Write_Data(uint16_t type, uint16_t length, const void* data) try {
  XlBook* b = Part().job.book.get();
  if (!b) return -1;
  if (b->WriteRecord(type, length, data)) return -1;
  // Shared texts and numbers first: most of a sheet's records.
  const bool cell = type == 0x00FD || type == 0x0203 || (type != 0x0207 && type != 0x04BC && XlIsCellRecord(type));
  if (cell && length >= 4) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    b->NoteCell(byteorder::GetLe16(p), byteorder::GetLe16(p + 2));
  }
  return 0;
} catch (...) {
  return -1;
}

int16_t XL_Write_Term() try {
  XlBook* b = Part().job.book.get();
  if (!b) return -1;
  // The header was written before the cells, so the dimensions can be filled in only now, from the
  // positions noted.
  if (b->PatchDimensions()) return -1;
  return b->WriteEof() ? -1 : 0;
} catch (...) {
  return -1;
}

int16_t XL_Close2() try {
  // The result is taken before XL_End, which destroys the book.
  const int r = Part().job.book ? Part().job.book->Close() : 0;
  XL_End();
  return r == -2 ? -1 : 0;
} catch (...) {
  return -1;
}

int16_t XL_End() try {
  EndJob();
  return 0;
} catch (...) {
  return -1;
}

// Custom XFs start at 21, so index 21 is the first entry, and lower or unused numbers give null.
// The pointer goes into a vector: it is valid only until another XF is added or the job ends.
XlXfNode* GetXlXfTbl(int16_t index) try {
  if (index < 21 || static_cast<size_t>(index - 21) >= Part().job.xfs.size()) return nullptr;
  return &Part().job.xfs[index - 21];
} catch (...) {
  return nullptr;
}

}  // extern "C"
