// The RERARID document library SYS@DOC: 962 records of 1024 bytes in 74 groups of 13, a
// header, a directory of 48 slots, and documents that own up to 19 groups. Every record is
// translated from EBCDIC after reading and back before writing, whatever code kind an
// earlier job left, binary fields included.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/core/jobrun.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwstate.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/fields/dblfmt.h"
#include "platterlib/record/record.h"

namespace lwd {

// Manages the document library: opening it, reading its directory into memory, allotting slots and
// groups, and writing a finished document back. A caller reads the directory through LwDocStart,
// may delete or create entries in memory, adds text and ends with LwDocFinish, which brings
// header, index and slot on the volume up to date. The open handle, the record buffers and the
// writer's position are shared through Lib(), so one library and one document are open at a time
// in a run. Changes made by LwDocDelete and LwDocCreate stay in memory until then.
LibState& Lib() { return xfm::JobRun::Current().Part<LibState>(); }

// The pointers are set to null, so repeated calls do no harm, and LwDocFinish can tell from text
// whether a document is being written.
void FreeWriter() {
  LibState& s = Lib();
  delete[] s.index;
  delete[] s.text;
  delete[] s.groups;
  s.index = nullptr;
  s.text = nullptr;
  s.groups = nullptr;
}

void MarkRecord(LwDocDirectory* d, int32_t rec) {
  LibState& s = Lib();
  if (rec < 0 || rec >= kLwRecords) return;
  d->recUsed[rec] = 1;
  // Owners are stored plus one because 0 marks a free group; record 27 belongs to index 2.
  d->owner[rec / 13] = uint8_t(s.slot + 1);
}

}  // namespace lwd

using lwd::Lib;
using lwd::LibState;

namespace {

constexpr const char* kPaperNames[] = {"Ａ４", "Ａ５", "Ａ６", "Ｂ４", "Ｂ５", "Ａ３"};
// Sides in 0.01 mm, in the order of the names above: the first pair is 297 by 210 mm.
constexpr int32_t kSides[6][2] = {{29700, 21000}, {21000, 14850}, {14850, 10500},
                                  {36404, 25703}, {25703, 18192}, {42000, 29700}};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The library mixes both byte orders: the group masks are read high byte first, counts and sizes
// low byte first.
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// A text field to Shift-JIS (internal code, no EBCDIC step).
void Sj(char* out, const uint8_t* field, int16_t n) { inttosj(out, field, n, 0); }
// Reads n bytes from text whatever they hold, so the source must be at least that long, and n must
// stay within the 64 bytes of tmp.
void Int(uint8_t* out, const char* text, int16_t n) {
  char tmp[64] = {};
  std::memcpy(tmp, text, size_t(n));
  sjtoint3(out, tmp, n, 0);
}
void Digits(uint8_t* out, int32_t v, int16_t width) {
  char z[16];
  itoz(z, v, width);
  // Each full-width digit takes two bytes.
  Int(out, z, int16_t(2 * width));
}

}  // namespace

// Turns the document's own record number, counted from 1, into a library record. With n = 15 and
// second group 5 the result is (5 - 1) * 13 + 1 = 53. A group entry of 0 is not allotted yet and
// gives -1.
int32_t LwDocRecNo(int32_t n, const void* groups) {
  if (n < 1 || n > 19 * 13) return -1;
  uint16_t g;
  std::memcpy(&g, static_cast<const uint8_t*>(groups) + 2 * ((n - 1) / 13), 2);
  if (g < 1 || g > kLwGroups) return -1;
  return (int32_t(g) - 1) * 13 + (n - 1) % 13;
}

int16_t LwDocOpen(const lwdprm_s* p, int16_t write) {
  LibState& s = Lib();
  // The handle and buffers exist once per run, so a library still open is closed before they are
  // replaced.
  if (s.open) LwDocClose();
  s.buf = new (std::nothrow) uint8_t[4096];
  s.buf2 = new (std::nothrow) uint8_t[4096];
  auto fail = [&]() -> int16_t {
    delete[] s.buf;
    delete[] s.buf2;
    s.buf = s.buf2 = nullptr;
    return -1;
  };
  if (!s.buf || !s.buf2) return fail();
  ibmhdl_s& h = s.hdl;
  std::memset(&h, 0, sizeof h);
  const int16_t kind = int16_t(ibm_drv_init(p->drive, &h, 65535));
  if (kind < 1) return fail();
  // The kind decides where the data set comes from: kind 1 checks that the drive is ready and uses
  // the fixed name, kind 2 takes the path in the block and sets the record length itself, and the
  // rest use the fixed name with the drive number.
  if (kind == 1) {
    if (fd_rdychk(p->drive, 0) != 0) {
      ibm_drv_term(&h);
      return fail();
    }
    std::memcpy(h.fname, "SYS@DOC ", 9);
  } else if (kind == 2) {
    std::memcpy(h.fname, p->libPath, sizeof p->libPath);
    h.fname[sizeof h.fname - 1] = 0;
    h.reclen = h.blklen = kLwRecLen;
  } else {
    std::memcpy(h.fname, "SYS@DOC ", 9);
    h.ptdrv = p->drive;
  }
  h.opnmode = write ? 6 : 0;
  if (ibm_open(&h) != 0) {
    ibm_drv_term(&h);
    return fail();
  }
  if (h.reclen != kLwRecLen) {
    // Records of another length would not fit the record buffers.
    ibm_close(&h);
    ibm_drv_term(&h);
    return fail();
  }
  s.open = true;
  s.write = write != 0;
  return 0;
}

int16_t LwDocClose() {
  LibState& s = Lib();
  int16_t r = 0;
  // Without an open library the result is 0, and the buffers are released all the same.
  if (s.open) {
    r = ibm_close(&s.hdl);
    ibm_drv_term(&s.hdl);
  }
  s.open = false;
  delete[] s.buf;
  delete[] s.buf2;
  s.buf = s.buf2 = nullptr;
  return r;
}

int16_t LwDocReadRec(uint8_t* buf, int32_t rec) {
  LibState& s = Lib();
  if (!s.open || rec < 0 || rec >= kLwRecords) return -1;
  if (ibm_read(&s.hdl, rec, buf) != 0) return -1;
  _etoan(buf, buf, int16_t(s.hdl.reclen));
  return 0;
}

int16_t LwDocWriteRec(uint8_t* buf, int32_t rec) {
  LibState& s = Lib();
  if (!s.open || rec < 0 || rec >= kLwRecords) return -1;
  // Translates in the caller's buffer, which afterwards holds EBCDIC. It must be filled or read
  // again before it is used as text, as LwDocFinish does before each write.
  _atoen(buf, buf, int16_t(s.hdl.reclen));
  return ibm_write(&s.hdl, rec, buf) != 0 ? -1 : 0;
}

int16_t LwDocStart(const lwdprm_s* p, LwDocDirectory* d, int16_t write, bool* open) {
  if (fd_rdychk(p->drive, 0) != 0) return LW_NOTREADY;
  // The directory read opens the library for reading and closes it again; only then is it opened
  // in the mode the caller wants. *open changes on success alone, so the caller knows whether it
  // has to close.
  const int16_t r = LwDocReadDir(p, d);
  if (r != 0) return r;
  if (LwDocOpen(p, write) != 0) return LW_NOLIB;
  *open = true;
  return 0;
}

int16_t LwDocReadDir(const lwdprm_s* p, LwDocDirectory* d) {
  LibState& s = Lib();
  if (LwDocOpen(p, 0) != 0) {
    uint16_t mk = 0;
    dskfmtchk(p->drive, 0, -1, &mk);
    return LW_NOLIB;
  }
  auto fail = [&](int16_t r) {
    LwDocClose();
    return r;
  };
  uint8_t* b = s.buf;
  if (LwDocReadRec(b, 0) != 0) return fail(LW_READ);
  std::memset(d, 0, 1093);
  d->notClosed = b[14];
  // A nonzero byte 14 in the header refuses the library before any slot is looked at.
  if (d->notClosed) return fail(LW_OPEN);
  d->word1 = Be16(b + 20);
  d->word2 = Be16(b + 22);
  d->inUse = int16_t(Le16(b + 24));
  d->last = b[26];
  Sj(d->level, b + 30, 2);
  Sj(d->media, b + 32, 4);
  for (int g = 0; g < kLwGroups; ++g) {
    const uint16_t mask = Be16(b + 256 + 2 * g);
    // Bit 0x1000 is the first record of the group and bit 0x0001 the thirteenth: mask 0x1800 marks
    // the first two.
    for (int k = 0; k < 13; ++k) d->recUsed[g * 13 + k] = (mask & (0x1000 >> k)) ? 1 : 0;
  }
  // Group 1 holds the header and the directory; with an owner set, LwDocCreate does not give it to
  // a document.
  d->owner[0] = 99;
  int n = 0;
  for (int rec = 1; rec <= 10; ++rec) {
    if (LwDocReadRec(b, rec) != 0) return fail(LW_READ);
    for (int pos = 0; pos < 4; ++pos) {
      const uint8_t* sl = b + pos * 256;
      if (sl[0] == 0) continue;
      // Entries are packed without gaps, so the place in ent and the slot number can differ:
      // record 3, position 2 is slot 10. Deleting must free e.slot, not the index.
      const int slot = 4 * (rec - 1) + pos;
      d->slotUsed[slot] = 1;
      LwDocEntry& e = d->ent[n];
      std::memset(&e, 0, sizeof e);
      e.slot = int16_t(slot);
      Sj(e.name, sl + 100, 10);
      Sj(e.title, sl + 2, 40);
      Sj(e.edition, sl + 52, 4);
      Sj(e.pages, sl + 68, 6);
      e.mark7 = std::memcmp(sl + 42, "1  ", 3) == 0 ? 1 : 0;
      char t[8];
      Sj(t, (sl[44] == ' ' && !e.mark7) ? sl + 60 : sl + 56, 4);
      // A name that is not in the table leaves 0, which is A4.
      e.paper = 0;
      for (int c = 1; c <= 5; ++c)
        if (std::memcmp(t, kPaperNames[c], 4) == 0) e.paper = int16_t(c);
      e.longSide = kSides[e.paper][0];
      e.shortSide = kSides[e.paper][1];
      Sj(t, sl + 64, 2);
      e.landscape = std::memcmp(t, "横", 2) == 0;
      Sj(t, sl + 124, 4);
      e.vertical = std::memcmp(t, "縦書", 4) == 0;
      char z[8];
      Sj(z, sl + 118, 6);
      const int C = ztoi(z, 3);
      Sj(z, sl + 132, 4);
      const int N = ztoi(z, 2);
      Sj(z, sl + 148, 4);
      const int L = ztoi(z, 2);
      Sj(z, sl + 152, 4);
      const int T = ztoi(z, 2);
      // The slot counts full-width characters and lines, the entry read here holds twice that.
      // MakeSlot writes chars and lines without halving them, so an entry read here cannot be
      // handed back to it unchanged.
      e.chars = int16_t(2 * C);
      e.lines = int16_t(2 * N);
      e.topLines = int16_t(T);
      e.leftChars = int16_t(L);
      int32_t top = T * 840, left = L * 380;
      // Margins are kept at 15 mm or more: one line gives 840 and is raised to 1500.
      if (top < 1500) top = 1500;
      if (left < 1500) left = 1500;
      e.top = int16_t(top);
      e.left = int16_t(left);
      // What the text leaves of the page: A4 with 30 lines and 3 lines on top gives 29700 - (25200
      // + 2520) = 1980.
      e.bottom = int16_t(e.longSide - (N * 840 + top));
      e.right = int16_t(e.shortSide - (C * 380 + left));
      for (int k = 0; k < 16; ++k) e.options[k] = sl[160 + k];
      e.b176 = sl[176];
      e.b208 = sl[208];
      e.b209 = sl[209];
      for (int k = 0; k < 19; ++k) {
        const uint8_t g = sl[224 + k];
        // A group number outside the library would index past the owner map.
        if (g > kLwGroups) return fail(LW_READ);
        e.groups[k] = g;
        // These owners are entry numbers, those set by LwDocCreate are slot numbers. The code here
        // tests owners only against 0, so both can stand side by side.
        if (g) d->owner[g - 1] = uint8_t(n + 1);
      }
      if (e.mark7) {
        // Such a slot keeps the 19th group in front, as MakeSlot writes it for format 3. Moving it
        // back to the end restores the order LwDocRecNo counts in.
        const uint16_t first = e.groups[0];
        std::memmove(e.groups, e.groups + 1, 18 * sizeof(uint16_t));
        e.groups[18] = first;
      }
      if (sl[47] == 'F' || e.mark7) {
        const int32_t r = LwDocRecNo(sl[223], e.groups);
        // Read into the second buffer, because b still holds the directory record whose other
        // slots are yet to come.
        if (r < 0 || LwDocReadRec(s.buf2, r) != 0) return fail(LW_READ);
        e.extRec = uint16_t(r);
        const uint8_t* x = s.buf2;
        Sj(e.title, x + 6, 40);
        if (sl[47] == 'F' || sl[49] == 'F') {
          // top, left, bottom, right, lines, characters and the three further values
          uint8_t* w = reinterpret_cast<uint8_t*>(&e) + offsetof(LwDocEntry, top);
          // Writes nine 16-bit values from top onwards, so these fields must stay adjacent and in
          // this order in LwDocEntry.
          for (int k = 0; k < 9; ++k) {
            const int16_t v = int16_t(Le16(x + 46 + 2 * k));
            std::memcpy(w + 2 * k, &v, 2);
          }
          e.longSide = Le16(x + 64);
          e.shortSide = Le16(x + 66);
        }
      }
      ++n;
    }
  }
  d->listed = int16_t(n);
  LwDocClose();
  return 0;
}

int16_t LwDocFind(const LwDocDirectory* d, const char* name) {
  // The count is limited to the size of ent before it is used as a loop bound.
  const int n = d->listed < 0 ? 0 : d->listed > kLwSlots ? kLwSlots : d->listed;
  for (int i = 0; i < n; ++i)
    if (std::memcmp(d->ent[i].name, name, 10) == 0) return int16_t(i);
  return -1;
}

void LwDocDelete(LwDocDirectory* d, int16_t entry) {
  if (entry < 0 || entry >= kLwSlots) return;
  LwDocEntry& e = d->ent[entry];
  // The list of groups ends at the first 0. Records and owners are freed in memory, so that the
  // new document can take them.
  for (int k = 0; k < 19 && e.groups[k]; ++k) {
    const int g = e.groups[k];
    if (g <= kLwGroups) {
      std::memset(d->recUsed + (g - 1) * 13, 0, 13);
      d->owner[g - 1] = 0;
    }
    e.groups[k] = 0;
  }
  if (e.slot >= 0 && e.slot < kLwSlots) {
    d->slotUsed[e.slot] = 0;
    // Remembered for LwDocFinish, which clears this slot on the volume unless it is in use again.
    Lib().released = e.slot;
  }
}

void LwDocNewName(const LwDocDirectory* d, char* name) {
  for (int s = 0; s < kLwSlots; ++s) {
    if (d->slotUsed[s]) continue;
    char media[5] = {};
    std::memcpy(media, d->media, 4);
    char t[32];
    // The first free slot gives the number: media ABCD with slot 4 free becomes ABCD000005. With
    // no slot free the name is ten blanks.
    std::snprintf(t, sizeof t, "%-4.4s0000%02d", media, s + 1);
    std::memcpy(name, t, 10);
    return;
  }
  std::memset(name, ' ', 10);
}

int16_t LwDocUsedPercent(const LwDocDirectory* d) {
  int u = 0;
  for (int g = 0; g < kLwGroups; ++g) u += d->owner[g] != 0;
  // Rounded to the nearest percent and lowered by one. 60 owned groups give 80 and 61 give 81, so
  // the converters' limit of 81 is reached at 61 of the 74.
  return int16_t(int(double(u) / 74.0 * 100.0 + 0.5) - 1);
}

void LwDocEntryNew(LwDocEntry* e, int16_t slot, const char* name) {
  // LwDocCreate has set the first option before this call, so it is carried over the clearing.
  const uint32_t mask = e->options[0];
  std::memset(e, 0, sizeof *e);
  e->options[0] = mask;
  e->slot = slot;
  std::memcpy(e->name, name, 10);
}

int16_t LwDocCreate(LwDocDirectory* d, int16_t* slot) {
  LibState& s = Lib();
  *slot = 0;
  int sl = -1, g = -1;
  for (int i = 0; i < kLwSlots && sl < 0; ++i)
    if (!d->slotUsed[i]) sl = i;
  // Groups are numbered from 1, so the index found here is stored plus one.
  for (int i = 0; i < kLwGroups && g < 0; ++i)
    if (!d->owner[i]) g = i + 1;
  if (sl < 0 || g < 0) return -1;
  lwd::FreeWriter();
  s.groups = new (std::nothrow) uint16_t[19]();
  s.index = new (std::nothrow) uint8_t[1000]();
  s.text = new (std::nothrow) uint8_t[kLwText];
  // Up to this point the directory is untouched, so a failed allocation takes no slot and no
  // group.
  if (!s.groups || !s.index || !s.text) {
    lwd::FreeWriter();
    return -1;
  }
  std::memset(s.text, ' ', kLwText);
  s.slot = int16_t(sl);
  s.groups[0] = uint16_t(g);
  s.nGroups = 1;
  s.curGroup = 0;
  s.inGroup = 2;
  // Text starts at the third record. The first two are marked as used below and are written by
  // LwDocFinish as the index and a record of blanks.
  s.curRec = 3;
  s.fill = 0;
  s.indexLen = 0;
  d->owner[g - 1] = uint8_t(sl + 1);
  d->recUsed[(g - 1) * 13] = 1;
  d->recUsed[(g - 1) * 13 + 1] = 1;
  LwDocIndexAdd(0x80, 2);
  LwDocIndexAdd(0x80, 3);
  std::memset(&d->ent[sl].options, 0, sizeof d->ent[sl].options);
  d->ent[sl].options[0] = 0x80;
  s.runPitch = 0xFFFF;
  s.runCount = 0;
  s.pages = 1;
  s.inPage = 0;
  s.pageFull = false;
  *slot = int16_t(sl);
  return 0;
}

namespace {

void MakeSlot(uint8_t* sl, const LwDocEntry& e, int16_t slot, int16_t format, int16_t pages,
              uint16_t titleRec) {
  // Stored plus one, because LwDocReadDir takes a 0 in this byte for an empty slot.
  sl[0] = uint8_t(slot + 1);
  sl[1] = 0;
  // Format 3 shows this notice in the directory; the real title goes into the extra record
  // LwDocFinish writes.
  if (format == 3)
    Int(sl + 2, "この文書は本プログラムでは扱えません。　", 40);
  else
    Int(sl + 2, e.title, 40);
  std::memcpy(sl + 42, format == 3 ? "1  " : "   ", 3);
  std::memset(sl + 47, ' ', 5);
  Int(sl + 52, e.edition, 4);
  // Names 1 to 4 are written as they are, any other value as A4.
  const char* paper = e.paper >= 1 && e.paper <= 4 ? kPaperNames[e.paper] : kPaperNames[0];
  Int(sl + 56, paper, 4);
  Int(sl + 60, paper, 4);
  Int(sl + 64, e.landscape ? "横" : "縦", 2);
  Digits(sl + 68, pages, 3);
  std::memcpy(sl + 74, format == 3 ? "004" : format == 2 ? "003" : "000", 3);
  sl[77] = 0;
  int16_t y = 0, m = 0, dd = 0;
  getymd(&y, &m, &dd);
  char date[16];
  // The year is brought into 0 to 99 even for a negative value, so that the date keeps its six
  // digits.
  std::snprintf(date, sizeof date, "%02d%02d%02d", (y % 100 + 100) % 100, m % 100, dd % 100);
  std::memcpy(sl + 78, date, 6);
  std::memcpy(sl + 84, date, 6);
  std::memcpy(sl + 90, "0000", 4);
  std::memcpy(sl + 94, date, 6);
  Int(sl + 100, e.name, 10);
  Int(sl + 110, "　　　　", 8);
  char z[8];
  itoz(z, e.chars, 3);
  // The field has three digits but the first is forced to zero, so values above 99 would lose
  // their hundreds.
  z[0] = char(0x82), z[1] = char(0x4F);  // "０" and two digits
  Int(sl + 118, z, 6);
  Int(sl + 124, e.vertical == 1 ? "縦書" : "横書", 4);
  Int(sl + 128, "１", 2);
  Int(sl + 130, "１", 2);
  Digits(sl + 132, e.lines, 2);
  Int(sl + 136, "１", 2);
  Int(sl + 138, "１", 2);
  Int(sl + 140, "００", 4);
  Int(sl + 144, "　　", 4);
  Digits(sl + 148, e.left, 2);
  Digits(sl + 152, e.top, 2);
  sl[156] = format == 3 ? 2 : 1;
  for (int k = 0; k < 16; ++k) sl[160 + k] = uint8_t(e.options[k]);
  sl[176] = 1;
  sl[208] = sl[209] = 0;
  // Fits one byte, since a document has at most 19 * 13 = 247 records.
  sl[223] = format == 3 ? uint8_t(titleRec) : 0;
  uint8_t g[19];
  for (int k = 0; k < 19; ++k) g[k] = uint8_t(e.groups[k]);
  if (format == 3) {
    // The last group goes in front and the other 18 follow; LwDocReadDir turns this round again.
    sl[224] = g[18];
    std::memcpy(sl + 225, g, 18);
  } else {
    std::memcpy(sl + 224, g, 19);
  }
}

int16_t WriteTextRec(LwDocDirectory* d, uint8_t next) {
  LibState& s = Lib();
  uint8_t* r = s.buf;
  std::memset(r, ' ', kLwRecLen);
  // Six header bytes precede the text, with the length low byte first and 0 as next for the last
  // record. The shared buffer is overwritten, so it must hold nothing still needed.
  r[0] = 'T';
  r[1] = uint8_t(s.curRec - 1);
  r[2] = next;
  r[3] = uint8_t(s.fill & 0xFF);
  r[4] = uint8_t(s.fill >> 8);
  r[5] = 0;
  std::memcpy(r + 6, s.text, size_t(s.fill));
  const int32_t rec = LwDocRecNo(s.curRec, s.groups);
  if (rec < 0 || LwDocWriteRec(r, rec) != 0) return -1;
  lwd::MarkRecord(d, rec);
  return 0;
}

}  // namespace

// Writes in a fixed order: remaining text, extra title record, header, index, blank record, the
// cleared old slot and last the new slot. Each step is skipped once one has failed, so an earlier
// failure leaves the new document without a slot. Buffers and the noted old slot are given up in
// both cases.
int16_t LwDocFinish(LwDocDirectory* d, int16_t format) {
  LibState& s = Lib();
  if (!s.text || !s.open) return -1;
  const int16_t slot = s.slot;
  LwDocEntry& e = d->ent[slot];
  int16_t r = 0;
  uint16_t titleRec = 0;
  if (s.fill > 0) {
    if (WriteTextRec(d, 0) != 0) r = -1;
    // The index run still being counted has not been stored yet and would be missing from the
    // index.
    if (r == 0 && s.runCount) {
      if (LwDocIndexAdd(s.runPitch == 1 ? 0x02 : 0, uint8_t(s.runCount)) != 0) r = -1;
      s.runCount = 0;
    }
  }
  if (r == 0 && format == 3) {
    if (LwDocNextRec(d) != 0) {
      r = -1;
    } else {
      titleRec = uint16_t(s.curRec);
      e.extRec = titleRec;
      uint8_t* t = s.buf;
      std::memset(t, 0, 256);
      std::memset(t + 256, ' ', 768);
      t[0] = 'E';
      t[3] = 250;
      Int(t + 6, e.title, 40);
      const int32_t rec = LwDocRecNo(s.curRec, s.groups);
      if (rec < 0 || LwDocWriteRec(t, rec) != 0) r = -1;
      else lwd::MarkRecord(d, rec);
    }
  }
  if (r == 0) {
    std::memcpy(e.groups, s.groups, sizeof e.groups);
    e.slot = slot;
    d->slotUsed[slot] = 1;
    int used = 0;
    for (int k = 0; k < kLwSlots; ++k) used += d->slotUsed[k] != 0;
    d->inUse = int16_t(used);
    uint8_t* h = s.buf;
    // Read again and changed in place, so that header fields not handled here keep their values.
    if (LwDocReadRec(h, 0) != 0) {
      r = -1;
    } else {
      for (int g = 0; g < kLwGroups; ++g) {
        uint16_t mask = 0;
        for (int k = 0; k < 13; ++k)
          if (d->recUsed[g * 13 + k] == 1) mask |= uint16_t(0x1000 >> k);
        h[256 + 2 * g] = uint8_t(mask >> 8);
        h[257 + 2 * g] = uint8_t(mask);
      }
      const uint32_t u = uint32_t(used);
      h[24] = uint8_t(u), h[25] = uint8_t(u >> 8), h[26] = uint8_t(u >> 16);
      h[27] = uint8_t(u >> 24);
      // The same byte is read back as last. The count is small enough that its third byte was 0,
      // so nothing is lost.
      h[26] = uint8_t(slot + 1);
      if (LwDocWriteRec(h, 0) != 0) r = -1;
    }
  }
  if (r == 0) {
    uint8_t* x = s.buf;
    std::memset(x, ' ', kLwRecLen);
    // An empty index still gets one block. 600 bytes make three blocks of 250, 250 and 100.
    const int blocks = s.indexLen == 0 ? 1 : (s.indexLen + 249) / 250;
    e.options[0] = 0;
    for (int k = 0; k < blocks && k < 4; ++k) {
      const int len = s.indexLen - 250 * k < 250 ? s.indexLen - 250 * k : 250;
      uint8_t* blk = x + 256 * k;
      blk[0] = 'C';
      blk[1] = uint8_t(k);
      // Links count from 1: the first block points to 2, and the last one holds 0.
      blk[2] = k == blocks - 1 ? 0 : uint8_t(k + 2);
      blk[3] = uint8_t(len);
      blk[4] = blk[5] = 0;
      std::memcpy(blk + 6, s.index + 250 * k, size_t(len));
      // One bit per block from the top, so three blocks give 0xE0. MakeSlot copies the options, so
      // this has to come before the slot is written.
      e.options[0] |= 0x80u >> k;
    }
    const int32_t rec = LwDocRecNo(1, s.groups);
    if (rec < 0 || LwDocWriteRec(x, rec) != 0) r = -1;
  }
  if (r == 0) {
    uint8_t* bl = s.buf;
    bl[0] = 'I', bl[1] = 0, bl[2] = 0, bl[3] = uint8_t(kLwText & 0xFF);
    bl[4] = uint8_t(kLwText >> 8), bl[5] = 0;
    // 509 full-width blanks of two bytes fill the record exactly after its six header bytes.
    for (int k = 0; k < 509; ++k) bl[6 + 2 * k] = 0x60, bl[7 + 2 * k] = 0x21;
    const int32_t rec = LwDocRecNo(2, s.groups);
    if (rec < 0 || LwDocWriteRec(bl, rec) != 0) r = -1;
  }
  if (r == 0) {
    // The slot a replaced document left is cleared, so that the volume does not list a
    // document whose groups another one now owns.
    const int16_t old = s.released;
    // Nothing is cleared when the new document took over the same slot or the old one is in use
    // again.
    if (old >= 0 && old != slot && !d->slotUsed[old]) {
      uint8_t* dr = s.buf;
      const int32_t rec = old / 4 + 1;
      if (LwDocReadRec(dr, rec) != 0) {
        r = -1;
      } else {
        dr[(old % 4) * 256] = 0;
        if (LwDocWriteRec(dr, rec) != 0) r = -1;
      }
    }
  }
  if (r == 0) {
    uint8_t* dr = s.buf;
    // Four slots share a record, so it is read first and the three neighbours are written back as
    // they were: slot 10 lies in record 3 at byte 512.
    const int32_t rec = slot / 4 + 1;
    if (LwDocReadRec(dr, rec) != 0) {
      r = -1;
    } else {
      MakeSlot(dr + (slot % 4) * 256, e, slot, format, s.pages, titleRec);
      if (LwDocWriteRec(dr, rec) != 0) r = -1;
    }
  }
  s.released = -1;
  lwd::FreeWriter();
  return r;
}
