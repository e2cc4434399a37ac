// The text of a RERARID document: two-byte units in a chain of text records, read one at a
// time, written a line at a time with the document index built alongside; and the small
// conversions the converters share.
#include <cstring>

#include "common/cp932.h"
#include "engine/core/jobrun.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwstate.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/textutil.h"

using lwd::Lib;
using lwd::LibState;

namespace {

// One bit per document record number, so n must be 0 to 255; the one-byte links keep to that.
// Record 13 is bit 5 of byte 1.
bool Seen(LibState& s, int32_t n) { return (s.seen[n >> 3] >> (n & 7)) & 1; }
void See(LibState& s, int32_t n) { s.seen[n >> 3] |= uint8_t(1 << (n & 7)); }

}  // namespace

namespace {
// The run's parameter block of the document converters.
struct BlockPart {
  lwdprm_s block{};
};
}  // namespace

lwdprm_s* LwdBlock() { return &xfm::JobRun::Current().Part<BlockPart>().block; }

// Looks through the groups in list order for the first record marked 'T' and leaves it in s.buf,
// where LwDocTextGet starts reading. A zero group number ends the list.
int16_t LwDocTextOpen(LwDocDirectory* d, int16_t entry) {
  LibState& s = Lib();
  s.next = 0xFFFF;
  std::memset(s.seen, 0, sizeof s.seen);
  if (entry < 0 || entry >= kLwSlots || !s.buf) return -1;
  const LwDocEntry& e = d->ent[entry];
  for (int i = 0; i < 19 && e.groups[i]; ++i) {
    const int g = e.groups[i];
    if (g > kLwGroups) return -1;
    for (int k = 0; k < 13; ++k) {
      // Group numbers start at 1 and a group is 13 records: group 2 is file records 13 to 25, and
      // group 74 ends at 961.
      if (LwDocReadRec(s.buf, (g - 1) * 13 + k) != 0) return -1;
      if (s.buf[0] != 'T') continue;
      const int32_t count = s.buf[3] | (s.buf[4] << 8);
      if (count > kLwText) return -1;
      // Document records count from 1 across the group list: the first record of the third group
      // is 27. Marking it here lets the reader notice a chain that comes back to the start.
      See(s, i * 13 + k + 1);
      s.next = s.buf[2];
      s.pos = 0;
      // Drops an odd last byte, so that the reader always takes whole units: 7 becomes 6.
      s.count = count & ~1;
      return 0;
    }
  }
  return -1;
}

int16_t LwDocTextNext(LwDocDirectory* d, int16_t entry, bool dropHalf, uint8_t* a, uint8_t* b) {
  for (;;) {
    int16_t r = LwDocTextGet(d, entry, a, b);
    if (r == -2 || r == -1) return r;
    if (*a == 0xA8 || *a == 0xA9) continue;
    if (*a != 0x67 || *b != 0xF3) return r;
    if (dropHalf) continue;
    // The marked unit is read raw and replaced whatever it holds. If the text ends or fails at
    // this point, that result is returned instead of a blank.
    r = LwDocTextGet(d, entry, a, b);
    if (r == -2 || r == -1) return r;
    *a = 0x6A, *b = 0x21;
    return r;
  }
}

int16_t LwDocTextGet(LwDocDirectory* d, int16_t entry, uint8_t* a, uint8_t* b) {
  LibState& s = Lib();
  if (entry < 0 || entry >= kLwSlots || !s.buf) return -2;
  // A loop, because a record with no text must be passed over to reach the next one.
  while (s.pos >= s.count) {
    if (s.next == 0 || s.next == 0xFFFF) return -1;
    const int32_t n = s.next;
    const int32_t rec = LwDocRecNo(n, d->ent[entry].groups);
    // A chain that leaves the document's groups, comes back to a record it has read, or
    // holds more than a record's text would never end: it is a read error.
    if (rec < 0 || Seen(s, n) || LwDocReadRec(s.buf, rec) != 0 || s.buf[0] != 'T') {
      // With the link cleared, a further call returns -1 without reading the record again.
      s.next = 0;
      return -2;
    }
    See(s, n);
    const int32_t count = s.buf[3] | (s.buf[4] << 8);
    if (count > kLwText) {
      s.next = 0;
      return -2;
    }
    s.next = s.buf[2];
    s.count = count & ~1;
    s.pos = 0;
  }
  *a = s.buf[6 + s.pos];
  *b = s.buf[7 + s.pos];
  s.pos += 2;
  return 0;
}

int16_t LwDocIndexAdd(uint8_t a, uint8_t b) {
  LibState& s = Lib();
  // The index holds at most 1,000 bytes, which is 500 two-byte entries.
  if (!s.index || s.indexLen >= 1000) return -1;
  s.index[s.indexLen++] = a;
  s.index[s.indexLen++] = b;
  return 0;
}

int16_t LwDocNextRec(LwDocDirectory* d) {
  LibState& s = Lib();
  if (!s.groups) return -1;
  // inGroup runs from 0 to 12. After the last record the lowest free group is taken; 19 groups
  // give at most 247 records, so a record number fits in one byte.
  if (s.inGroup + 1 >= 13) {
    if (s.nGroups >= 19) return -1;
    int g = -1;
    for (int i = 0; i < kLwGroups && g < 0; ++i)
      if (!d->owner[i]) g = i + 1;
    if (g < 0) return -1;
    s.groups[s.nGroups++] = uint16_t(g);
    // The owner is stored as slot + 1, because 0 marks a free group.
    d->owner[g - 1] = uint8_t(s.slot + 1);
    s.curGroup = int16_t(s.nGroups - 1);
    s.inGroup = 0;
  } else {
    ++s.inGroup;
  }
  ++s.curRec;
  return 0;
}

// Returns 24 for a missing buffer or a failed write, and 25 when groups or index space run out. A
// full record is written only when another unit arrives, so the last record of the text stays in
// s.text.
int16_t LwDocPutCode(LwDocDirectory* d, uint8_t a, uint8_t b, int16_t count) {
  LibState& s = Lib();
  if (!s.text) return 24;
  if (s.fill >= kLwText) {
    uint8_t* r = s.buf;
    std::memset(r, ' ', 1024);
    r[0] = 'T';
    // Links to the previous and next document records; record 1 has 0 as its back link.
    r[1] = uint8_t(s.curRec - 1);
    r[2] = uint8_t(s.curRec + 1);
    // The length is stored low byte first: 1018 is 0x03FA, so 0xFA and then 0x03.
    r[3] = uint8_t(kLwText & 0xFF);
    r[4] = uint8_t(kLwText >> 8);
    r[5] = 0;
    std::memcpy(r + 6, s.text, kLwText);
    const int32_t rec = LwDocRecNo(s.curRec, s.groups);
    if (rec < 0 || LwDocWriteRec(r, rec) != 0) return 24;
    lwd::MarkRecord(d, rec);
    if (LwDocNextRec(d) != 0) return 25;
    std::memset(s.text, ' ', kLwText);
    s.fill = 0;
    // The lines counted so far are entered before the 0x80 entry that names the new record, so a
    // run does not extend across records.
    if (s.runCount) {
      if (LwDocIndexAdd(s.runPitch == 1 ? 0x02 : 0, uint8_t(s.runCount)) != 0) return 25;
      s.runCount = 0;
    }
    if (LwDocIndexAdd(0x80, uint8_t(s.curRec)) != 0) return 25;
  }
  // Counted after any record change, so a line that opens on a new record belongs to that record's
  // run. A count of 0 stores the unit without counting a line.
  if (count && a == 0x67 && b == 0x74) ++s.runCount;
  s.text[s.fill++] = a;
  s.text[s.fill++] = b;
  return 0;
}

int16_t LwDocPutLine(LwDocDirectory* d, const uint8_t* line, int32_t n, int16_t pitch,
                     int16_t pageBreak, int16_t linesPerPage) {
  LibState& s = Lib();
  // 0xFFFF means that no run has a pitch yet; this line then sets it.
  if (s.runPitch == 0xFFFF) s.runPitch = uint16_t(pitch);
  int16_t r = LwDocPutCode(d, 0x67, 0x74, 1);
  if (r) return r;
  for (int32_t i = 0; i + 1 < n; i += 2) {
    r = LwDocPutCode(d, line[i], line[i + 1], 1);
    if (r) return r;
    // This unit ends the line, and anything after it in the buffer is not written.
    if (line[i] == 0x67 && line[i + 1] == 0x59) break;
  }
  if (s.pageFull) {
    s.pageFull = false;
    s.inPage = 0;
    ++s.pages;
  }
  // A line of pitch 1 takes two lines of the page, so 20 of them fill a page of 40.
  s.inPage += pitch == 1 ? 2 : 1;
  if (s.inPage >= linesPerPage) s.pageFull = true;
  if (pageBreak == 1) {
    if (s.runCount && LwDocIndexAdd(0x40, uint8_t(s.runCount)) != 0) return 25;
    s.runCount = 0;
    s.runPitch = 0xFFFF;
    s.pageFull = true;
    return 0;
  }
  if (uint16_t(pitch) == s.runPitch) return 0;
  const uint8_t f = s.runPitch == 1 ? 0x02 : 0;
  // The new run takes over this line and the one before it. Five lines of pitch 0 followed by one
  // of pitch 1 make runCount 6: an entry for 4 is added and the new run starts at 2.
  s.runCount -= 2;
  if (s.runCount >= 1 && LwDocIndexAdd(f, uint8_t(s.runCount)) != 0) return 25;
  s.runCount = 2;
  s.runPitch = uint16_t(pitch);
  return 0;
}

int16_t LwDocPageCount() { return Lib().pages; }

// Ruled-line pieces to Shift-JIS.
int16_t LwdKeisenCell(uint8_t* out, uint16_t c) {
  // Set first, so that a code with no piece returns -1 with a full-width blank in out.
  out[0] = 0x81, out[1] = 0x40;
  if (c < 161 || c > 214) return -1;
  // Codes 188 to 214 repeat the shapes of 161 to 187: 190 becomes 163.
  if (c > 187) c = uint16_t(c - 27);
  uint8_t v = 0;
  switch (c) {
    case 161: v = 0xA2; break;
    case 162: v = 0xA4; break;
    case 163: v = 0xAE; break;
    case 164: v = 0xB2; break;
    case 165: v = 0xB6; break;
    case 166: v = 0xBA; break;
    case 169: case 174: case 179: case 185: v = 0xBE; break;
    case 171: case 175: case 181: case 187: v = 0xC6; break;
    case 167: case 172: case 176: case 182: v = 0xCE; break;
    case 168: case 173: case 178: case 184: v = 0xD6; break;
    case 170: case 177: case 180: case 183: case 186: v = 0xDE; break;
    default: return -1;
  }
  out[0] = 0x86, out[1] = v;
  return 0;
}

int LwdJisRow(uint8_t a) {
  // The ranges join without a gap: 0x60 to 0x7C give 0x21 to 0x3D, 0x7E gives 0x3E, 0x80 to 0x9F
  // give 0x3F to 0x5E, and 0xE0 to 0xFF give 0x5F to 0x7E.
  if (a >= 0x60 && a <= 0x7C) return a - 0x3F;
  if (a == 0x7E) return 0x3E;
  if (a >= 0x80 && a <= 0x9F) return a - 0x41;
  if (a >= 0xE0) return a - 0x81;
  return -1;
}

int16_t LwdKeisenCode(uint8_t* out, uint16_t c) {
  if (c >= 161 && c <= 214) return LwdKeisenCell(out, c);
  out[0] = 0x81, out[1] = 0x40;
  if (c < 36 || c > 111) return -1;
  uint8_t v;
  // The two shapes alternate in pairs: 36 and 37 give 0xA2, 38 and 39 give 0xA4.
  if (c <= 47) v = ((c - 36) & 2) ? 0xA4 : 0xA2;
  else if (c <= 51) v = 0xAE;
  else if (c <= 55) v = 0xB2;
  else if (c <= 59) v = 0xB6;
  else if (c <= 63) v = 0xBA;
  else if (c <= 71) v = 0xBE;
  else if (c <= 79) v = 0xC6;
  else if (c <= 87) v = 0xCE;
  else if (c <= 95) v = 0xD6;
  else v = 0xDE;
  out[0] = 0x86, out[1] = v;
  return 0;
}

// Fills exactly n bytes and adds no terminator. Input stops at a byte below 0x20, so in must end
// with one unless the output fills first. "AB" with n 5 gives two full-width letters and one
// space.
void LwdHanToZen(char* out, const char* in, int32_t n) {
  int32_t o = 0, i = 0;
  while (o < n) {
    const uint8_t c = uint8_t(in[i]);
    if (c < 0x20) break;
    if (cp932::IsLead(c)) {
      if (o + 2 > n || uint8_t(in[i + 1]) < 0x20) break;
      out[o++] = char(c);
      out[o++] = in[i + 1];
      i += 2;
    } else {
      if (o + 2 > n) break;
      lwd_han2zen(c, out + o);
      o += 2;
      ++i;
    }
  }
  for (; o + 1 < n; o += 2) out[o] = char(0x81), out[o + 1] = char(0x40);
  if (o < n) out[o] = ' ';
}

int16_t LwdTrimBlank(char* text, int32_t n) {
  // Forwards by characters, so that a trail byte 0x81 before '@' is never taken for the
  // first half of a full-width blank.
  int32_t end = 0, i = 0;
  while (i < n) {
    const uint8_t c = uint8_t(text[i]);
    if (cp932::IsLead(c) && i + 1 < n) {
      if (!(c == 0x81 && uint8_t(text[i + 1]) == 0x40)) end = i + 2;
      i += 2;
    } else {
      if (c != ' ') end = i + 1;
      ++i;
    }
  }
  // A text of blanks only leaves end at 0 and is not cut; one without trailing blanks gets no
  // terminator.
  if (end > 0 && end < n) text[end] = 0;
  return 0;
}

// A half-width run is rounded up to an even number of columns before a full-width character and at
// the end: three half-width letters and one full-width character take 3 + 1 + 2 = 6.
int32_t LwdLineWidth(const uint8_t* t, const uint8_t* attr, int32_t n) {
  int32_t cols = 0, run = 0;
  auto close = [&]() {
    if (run & 1) ++cols;
    run = 0;
  };
  for (int32_t i = 0; i < n;) {
    const uint8_t c = t[i];
    if (c == 0x1D) {
      if (run & 1) ++cols;
      i += 2;
    } else if (cp932::IsLead(c) && i + 1 < n) {
      close();
      cols += 2;
      i += 2;
    } else {
      if (attr && attr[i] && (run & 1)) ++cols;
      ++cols;
      ++run;
      ++i;
    }
  }
  close();
  return cols;
}

// Appends at pos and returns the new position; out needs room for up to eight more bytes. For a =
// 0x49 the second bytes are 0x71, 0xD2 and 0xD8; shortForm 1 leaves out the last.
int32_t LwdAttrCodes(uint8_t a, uint8_t* out, int32_t pos, int16_t shortForm) {
  auto put = [&](uint8_t b) {
    out[pos++] = 0x67;
    out[pos++] = b;
  };
  if (a & 0x01) put(0x71);
  if ((a & 0x06) == 0x06) put(0xD5);
  else if ((a & 0x06) != 0) put(0xD6);
  if ((a & 0x18) == 0x08) put(0xD2);
  else if ((a & 0x18) == 0x10) put(0xD1);
  if (shortForm == 1) return pos;
  switch (a & 0xE0) {
    case 0x40: put(0xD8); break;
    case 0x80: put(0xDA); break;
    case 0xC0: put(0x4D); break;
    case 0x20: put(0x4C); break;
    case 0x60: put(0x50); break;
    case 0xA0: put(0x52); break;
    case 0xE0: put(0x54); break;
    default: break;
  }
  return pos;
}

void LwdKanjiStart(const lwdprm_s* p, int16_t mode) {
  // One byte longer than kanjiFile, so the name is terminated even when the field is full.
  char file[258] = {};
  std::memcpy(file, p->kanjiFile, sizeof p->kanjiFile);
  // Unless kanjiFlag is 1, mode 0 is passed on in place of the caller's mode.
  etcknj_bufinit(file, p->kanjiFlag == 1 ? mode : 0, atoxn(p->internalGaiji, 4),
                 atoxn(p->dosGaiji, 4), int16_t(p->kanjiOption));
}

void LwdKanjiEnd() { etcknj_bufterm(); }
