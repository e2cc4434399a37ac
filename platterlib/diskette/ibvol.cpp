// The volume of an IBM-format diskette: index track, labels, use map and settings.
#include <cstring>
#include <ctime>
#include <new>

#include "common/clock.h"
#include "common/cp932.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/diskette/ib_internal.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/fields/fldxfm.h"

namespace diskette {

// The module's single State, built at the first call; settings, last error, volumes and the
// listing position are shared through it.
State& St() {
  static State s;
  return s;
}

namespace {

// The reset also clears loaded, so Vol gives null for the unit until ibv_init allocates again.
void FreeVol(ibvol_s& v) {
  delete[] v.index;
  delete[] v.labels;
  delete[] v.usemap;
  v = ibvol_s{};
}


int Unit(uint16_t dev) { return dev & 0x0F; }

// density must be 1, 2 or 3, since it indexes both tables unchecked; 2, for example, gives
// 512-byte sectors, 15 to a track. ib_vload tests the digit from the diskette before it calls
// this.
void SetGeometry(ibvol_s& v, int density) {
  static const uint16_t sizes[] = {256, 512, 1024}, spts[] = {26, 15, 8};
  v.density = static_cast<uint16_t>(density);
  v.secsize = sizes[density - 1];
  v.spt = spts[density - 1];
}

// A transfer status as the volume layer reports it.
int16_t IoResult(uint16_t st, bool write) {
  if (st == kStatusNotReady) {
    SetErr(2);
    return -1;
  }
  // Protection counts only for writes; on a read that status falls through to StatusOk.
  if (write && st == kStatusProtected) {
    SetErr(37);
    return -1;
  }
  if (!StatusOk(st)) {
    SetErr(11);
    return -1;
  }
  return 0;
}

// Index read status: 96 gives -2, other failures -1.
int16_t IndexResult(uint16_t st) {
  // The -2 makes ib_vload give up at once, while -1 lets it probe for the other index mode.
  if (st == kStatusNotReady) {
    SetErr(2);
    return -2;
  }
  if (!StatusOk(st)) {
    SetErr(11);
    return -1;
  }
  return 0;
}

int16_t Recalibrate(uint16_t dev) {
  if (Unit(dev) > 4) {
    SetErr(99);
    return -2;
  }
  if (recalibrate(dev) != 0) {
    SetErr(11);
    return -2;
  }
  return 0;
}

// A label in the form it has on the diskette: name in internal code, EBCDIC for code kind 0.
void ToDisketteForm(uint8_t* label) {
  // The name goes first: after _atoen the whole label is EBCDIC, and sjtoint would no longer get
  // the text it works on. ib_vload undoes the two steps in reverse order.
  sjtoint(label + 5, reinterpret_cast<const char*>(label + 5), 17, 0);
  if (St().codeKind == 0) _atoen(label, label, kIbLabelSize);
}

}  // namespace

// Null for a device that is not a diskette or a unit without ibv_init, so a caller holding the
// pointer can rely on the three buffers being allocated.
ibvol_s* Vol(uint16_t dev) {
  if (!IsDiskette(dev)) return nullptr;
  ibvol_s& v = St().vol[Unit(dev)];
  return v.loaded ? &v : nullptr;
}

// Other characters are skipped and do not end the number: " 1024" gives 1024, "1 2" gives 12 and a
// blank field gives 0.
int32_t Digits(const uint8_t* p, int n) {
  int32_t v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i] - '0');
  }
  return v;
}

// Fills from the right with leading zeros and drops digits that do not fit: in two places 7 is
// "07" and 123 is "23". Negative values become zeros.
void PutDigits(uint8_t* p, int n, int32_t v) {
  if (v < 0) v = 0;
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>('0' + v % 10);
    v /= 10;
  }
}

// The field is two digits of cylinder, one of head and two of sector, counted from 1. At 26
// sectors a track "01001" gives 52 and "74126" gives 26 + 3848 + 26 - 1 = 3899. A blank field
// gives -1, which usemap_creat rejects.
int32_t LabelSector(const ibvol_s& v, const uint8_t* p) {
  int32_t cyl = Digits(p, 2), head = Digits(p + 2, 1), sec = Digits(p + 3, 2);
  return v.spt * head + 2 * v.spt * cyl + sec - 1;
}

// Inverse of LabelSector: at 26 sectors a track, 3899 splits into 3899 / 52 = 74, 51 / 26 = 1 and
// 25 + 1 = 26, written "74126".
void PutLabelSector(const ibvol_s& v, uint8_t* p, int32_t lsn) {
  int32_t track = 2 * v.spt;
  PutDigits(p, 2, lsn / track);
  PutDigits(p + 2, 1, (lsn % track) / v.spt);
  PutDigits(p + 3, 2, lsn % v.spt + 1);
}

// out gets exactly 17 bytes, blank-padded and without a terminator: "sales" becomes SALES and 12
// blanks. A control character, the ending null included, stops the copy.
void NormaliseName(char* out, const char* in) {
  std::memset(out, ' ', 17);
  for (int i = 0; i < 17;) {
    auto c = static_cast<uint8_t>(in[i]);
    // A double-byte pair is copied whole because its second byte can lie in the a-z range and must
    // not be upper-cased. A lead byte in the last place has no room for its partner and is copied
    // alone.
    if (cp932::IsLead(c) && i + 1 < 17) {
      out[i] = in[i];
      out[i + 1] = in[i + 1];
      i += 2;
      continue;
    }
    if (c < 0x20) break;
    out[i++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
}

// Cylinder 0 holds the index and labels, so data starts at cylinder 1, which is sector 52 at 26 a
// track.
int32_t DataFirst(const ibvol_s& v) { return 2 * v.spt; }
// An exclusive end: data stops with cylinder 74, so at 26 sectors a track the last data sector is
// 3899.
int32_t DataEnd(const ibvol_s& v) { return 2 * v.spt * 75; }
int32_t DiskEnd(const ibvol_s& v) { return 2 * v.spt * kIbCylinders; }

// Creation dates are the user's local date.
Date Today() {
  sysclock::LocalTime t = sysclock::Now();
  return {t.year, t.month, t.day};
}

uint16_t ReadSectors(uint8_t* buf, int32_t count, uint16_t dev, int d1, int d2, int cyl, int head,
                     int sector, int n, bool index) {
  return RepeatNotReady([&] {
    return index ? retred2(buf, count, dev, d1, d2, cyl, head, sector, n)
                 : retred(buf, count, dev, d1, d2, cyl, head, sector, n);
  });
}

uint16_t WriteSectors(const uint8_t* buf, int32_t count, uint16_t dev, int d1, int d2, int cyl,
                      int head, int sector, int n) {
  return RepeatNotReady([&] { return retwrt(buf, count, dev, d1, d2, cyl, head, sector, n); });
}

void ResetState() {
  State& s = St();
  // The buffers must go before the assignment below, which overwrites the pointers to them.
  for (ibvol_s& v : s.vol) FreeVol(v);
  s = State{};
}


}  // namespace diskette

using namespace diskette;

extern "C" {

void ibm_init(int16_t codeKind, int16_t indexMode) {
  St().codeKind = codeKind;
  St().indexMode = indexMode;
}
int16_t ib_codget(void) { return St().codeKind; }
int16_t ib_slnget(void) { return St().indexMode; }
ibvol_s* ibvol_get(void) { return St().vol; }

// Two zeros switch the setting off. A missing block length takes the record length, so (80, 0)
// means blocks of 80. A block shorter than its record, such as (300, 256), gives error 98 and
// leaves the earlier setting in force.
int16_t rbsiz_init(int16_t reclen, int16_t blklen, int16_t skip) {
  State& s = St();
  if (reclen == 0 && blklen == 0) {
    s.rbOn = false;
    s.rbRec = s.rbBlk = s.rbSkip = 0;
    s.err = 0;
    return 0;
  }
  if (blklen < 1) blklen = reclen;
  if (reclen < 1 || blklen < reclen) {
    s.err = 98;
    return -1;
  }
  s.rbOn = true;
  s.rbRec = reclen;
  s.rbBlk = blklen;
  s.rbSkip = skip;
  s.err = 0;
  return 0;
}

int16_t rbsiz_get(int16_t* reclen, int16_t* blklen) {
  if (reclen) *reclen = St().rbRec;
  if (blklen) *blklen = St().rbBlk;
  return St().rbOn ? 1 : 0;
}

void ibm_itype(int16_t itype, int16_t trackSkip, int16_t cylSkip) {
  State& s = St();
  s.itemType = itype;
  s.trackSkip = trackSkip;
  // A track skip without a cylinder skip implies a cylinder skip of 1: (1, 0) is stored as 1 and
  // 1.
  s.cylSkip = trackSkip != 0 && cylSkip == 0 ? 1 : cylSkip;
  s.skipCount = 0;
}

void itype_skip_byte(int16_t n) { St().skipBytes = n < 1 ? 0 : n; }
void SetMethodSP(int16_t flag) { St().methodSP = flag; }
int16_t ibmio_errno(void) { return St().err; }
void ibmio_errno_set(int16_t n) { St().err = n; }

// Same numbering as LabelSector. 65535 reports an unsupported track length; the position itself is
// not range-checked.
uint16_t abstolog(int16_t spt, int16_t cyl, int16_t head, int16_t sector) {
  if (spt != 8 && spt != 15 && spt != 26) return 65535;
  return static_cast<uint16_t>(spt * head + 2 * spt * cyl + sector - 1);
}

// Inverse of abstolog: at 26 sectors a track, 79 is cylinder 1, head 1, sector 2. Outputs the
// caller does not need may be null.
int16_t logtoabs(int16_t spt, uint16_t lsn, int16_t* cyl, int16_t* head, int16_t* sector) {
  if (spt != 8 && spt != 15 && spt != 26) return -1;
  if (cyl) *cyl = static_cast<int16_t>(lsn / (2 * spt));
  if (head) *head = static_cast<int16_t>((lsn % (2 * spt)) / spt);
  if (sector) *sector = static_cast<int16_t>(lsn % spt + 1);
  return 0;
}

// Builds an empty label as plain text. Its DDR1 mark makes the slot free to ibfre_check and keeps
// usemap_creat from counting it, although its extent spans the whole data area.
void _ib_fatclr(uint8_t* label, int16_t density, int16_t slot) {
  if (density < 1 || density > 3) density = 1;
  std::memset(label, ' ', kIbLabelSize);
  std::memcpy(label, "DDR1", 4);
  std::memcpy(label + 5, "DATA", 4);
  if (slot != 0) {
    // Slot 1 becomes DATA09 and slot 18 DATA26, the numbers of the sectors that hold them; slot 0
    // stays plain DATA.
    const int n = (slot + 8) % 100;
    label[9] = static_cast<uint8_t>('0' + n / 10);
    label[10] = static_cast<uint8_t>('0' + n % 10);
  }
  static const char* const blk[] = {"  256", "  512", " 1024"};
  static const char fmt[] = {'H', 'E', 'E'};
  static const char* const eoe[] = {"74126", "74115", "74108"};
  std::memcpy(label + 22, blk[density - 1], 5);
  label[43] = static_cast<uint8_t>(fmt[density - 1]);
  std::memcpy(label + 28, "01001", 5);
  label[33] = static_cast<uint8_t>('0' + density);
  std::memcpy(label + 34, eoe[density - 1], 5);
  if (slot == 0) std::memcpy(label + 74, "01001", 5);
}

// Changes the label in memory only; ib_lblwrt or ib_vsave puts it on the diskette.
void ib_fatclr(ibfil_s* f, int16_t slot) {
  ibvol_s* v = f ? Vol(f->dev) : nullptr;
  if (!v || slot < 0 || slot >= kIbSlots) return;
  _ib_fatclr(v->labels + slot * kIbLabelSize, static_cast<int16_t>(v->density), slot);
}

int16_t ibv_init(uint16_t dev) {
  if (!IsDiskette(dev)) {
    SetErr(98);
    return -1;
  }
  ibvol_s& v = St().vol[dev & 0x0F];
  // Allocating again would lose the buffers in use, so the unit must go through ibv_term first.
  if (v.loaded) {
    SetErr(99);
    return -1;
  }
  v.index = new (std::nothrow) uint8_t[kIbIndexImage]();
  v.labels = new (std::nothrow) uint8_t[kIbSlots * kIbLabelSize];
  v.usemap = new (std::nothrow) uint8_t[kIbMapSize]();
  if (!v.index || !v.labels || !v.usemap) {
    delete[] v.index;
    delete[] v.labels;
    delete[] v.usemap;
    v = ibvol_s{};
    SetErr(1);
    return -1;
  }
  for (int s = 0; s < kIbSlots; ++s) _ib_fatclr(v.labels + s * kIbLabelSize, 1, static_cast<int16_t>(s));
  SetGeometry(v, 1);
  // Must be set before usemap_creat, which finds the volume through Vol. Density 1 is only a
  // starting geometry until ib_vload reads the real one.
  v.loaded = 1;
  usemap_creat(dev);
  return 0;
}

int16_t ibv_term(uint16_t dev) {
  if (!IsDiskette(dev)) return -1;
  ibvol_s& v = St().vol[dev & 0x0F];
  delete[] v.index;
  delete[] v.labels;
  delete[] v.usemap;
  v = ibvol_s{};
  fdd_motor(dev, 1);
  fdd_motor(dev, 0);
  return 0;
}

// Sectors 1-7 of cylinder 0, head 0 fill the index and sectors 8-26 fill label slots 0-18.
int16_t ib_idxred(uint16_t dev) {
  ibvol_s* v = Vol(dev);
  if (!v) {
    SetErr(99);
    return -2;
  }
  if (int16_t r = Recalibrate(dev)) return r;
  if (int16_t r = IndexResult(ReadSectors(v->index, 7, dev, 0, 0, 0, 0, 1, 0, true))) return r;
  return IndexResult(ReadSectors(v->labels, 19, dev, 0, 0, 0, 0, 8, 0, true));
}

int16_t ib_idxred2(uint16_t dev) {
  ibvol_s* v = Vol(dev);
  if (!v) {
    SetErr(99);
    return -2;
  }
  if (int16_t r = Recalibrate(dev)) return r;
  uint8_t buf[256];
  for (int s = 1; s <= 26; ++s) {
    if (int16_t r = IndexResult(ReadSectors(buf, 1, dev, 1, 1, 0, 0, s, 1, true))) return r;
    // Only the first half of each 256-byte sector is kept. Sector 7 lands at index + 768, where
    // ib_vload looks for VOL1, and sector 8 becomes slot 0.
    uint8_t* to = s <= 7 ? v->index + (s - 1) * 128 : v->labels + (s - 8) * 128;
    std::memcpy(to, buf, 128);
  }
  return 0;
}

// Head 1 packs two 128-byte labels into each 256-byte sector, so 26 sectors fill 52 slots, 19 to
// 70.
int16_t ib_lblred2(uint16_t dev) {
  ibvol_s* v = Vol(dev);
  if (!v) {
    SetErr(99);
    return -2;
  }
  if (int16_t r = Recalibrate(dev)) return r;
  uint8_t* to = v->labels + 19 * kIbLabelSize;
  return IndexResult(ReadSectors(to, 26, dev, 0, 1, 0, 1, 1, 1, true));
}

// Reads the index in the current mode, probes for another mode if that fails, then takes code kind
// and density from the volume label and turns index and labels into the text form the lookups
// compare. Label changes not yet saved are overwritten.
int16_t ib_vload(uint16_t dev) {
  ibvol_s* v = Vol(dev);
  if (!v) {
    SetErr(99);
    return -1;
  }
  State& s = St();
  int16_t used = s.indexMode;
  int16_t r = used == 1 ? ib_idxred2(dev) : ib_idxred(dev);
  if (r == -2) return -1;
  if (r != 0) {
    int e = 0;
    if (ib_1kchk(dev, &e) == 0) {
      SetErr(11);
      return -1;
    }
    bool found = false;
    uint8_t buf[256];
    // Up to eight rounds try sector 7 in both ways, and the first that succeeds sets indexMode for
    // later reads and writes. A drive that is not ready ends the search, as another mode cannot
    // help.
    for (int i = 0; i < 8 && !found; ++i) {
      if (recalibrate(dev) != 0) {
        SetErr(11);
        return -1;
      }
      uint16_t st = ReadSectors(buf, 1, dev, 0, 0, 0, 0, 7, 0, false);
      if (st == kStatusNotReady) {
        SetErr(2);
        return -1;
      }
      if (StatusOk(st)) {
        s.indexMode = 0;
        found = true;
        break;
      }
      st = ReadSectors(buf, 1, dev, 1, 1, 0, 0, 7, 1, false);
      if (st == kStatusNotReady) {
        SetErr(2);
        return -1;
      }
      if (StatusOk(st)) {
        s.indexMode = 1;
        found = true;
      }
    }
    if (!found) {
      s.indexMode = 0;
      SetErr(11);
      return -1;
    }
    // The index is read again only if the probe found a different mode; if it confirms the one
    // that just failed, that failure is returned.
    if (s.indexMode != used) {
      r = s.indexMode == 1 ? ib_idxred2(dev) : ib_idxred(dev);
      if (r != 0) return r;
    } else {
      return r;
    }
  }
  if (int16_t r2 = ib_lblred2(dev)) return r2;

  // Compared before any translation: raw ASCII "VOL1" means code kind 1, and anything else is
  // taken as EBCDIC, kind 0.
  s.codeKind = std::memcmp(v->index + 768, "VOL1", 4) == 0 ? 1 : 0;
  fldxfm_init(s.codeKind, -1);
  code_init(s.codeKind);
  if (s.codeKind == 0) _etoan(v->index, v->index, kIbIndexImage);
  const uint8_t* vol1 = v->index + 768;
  // The digit check keeps the index into the SetGeometry tables within range.
  if (vol1[71] != 'M' || vol1[75] < '1' || vol1[75] > '3') {
    SetErr(21);
    return -1;
  }
  SetGeometry(*v, vol1[75] - '0');
  if (s.codeKind == 0) _etoan(v->labels, v->labels, kIbSlots * kIbLabelSize);
  // The gaiji mode is shared, so it is set to 0 just for the name conversions and put back after
  // the loop.
  int16_t oldGaiji = SetGaijiMode(0);
  for (int slot = 0; slot < kIbSlots; ++slot) {
    uint8_t* l = v->labels + slot * kIbLabelSize;
    if (std::memcmp(l, "HDR1", 4) != 0 && std::memcmp(l, "DDR1", 4) != 0) {
      _ib_fatclr(l, 1, static_cast<int16_t>(slot));
    } else {
      char name[17];
      inttosj(name, l + 5, 17, 0);
      std::memcpy(l + 5, name, 17);
    }
  }
  SetGaijiMode(oldGaiji);
  // Needs the final geometry and translated labels, since it compares "HDR1" as text and turns
  // extents into sectors with spt.
  usemap_creat(dev);
  SetErr(0);
  return 0;
}

int16_t ib_vsave(uint16_t dev) {
  ibvol_s* v = Vol(dev);
  if (!v) {
    SetErr(99);
    return -1;
  }
  const bool ebcdic = St().codeKind == 0;
  if (ebcdic) _atoen(v->index, v->index, kIbIndexImage);
  for (int slot = 0; slot < kIbSlots; ++slot) {
    uint8_t* l = v->labels + slot * kIbLabelSize;
    sjtoint(l + 5, reinterpret_cast<const char*>(l + 5), 17, 0);
  }
  if (ebcdic) _atoen(v->labels, v->labels, kIbSlots * kIbLabelSize);
  if (St().indexMode == 1) {
    uint8_t buf[256];
    for (int s = 1; s <= 26; ++s) {
      const uint8_t* from = s <= 7 ? v->index + (s - 1) * 128 : v->labels + (s - 8) * 128;
      std::memcpy(buf, from, 128);
      // Both halves carry the same 128 bytes; ib_idxred2 reads back the first.
      std::memcpy(buf + 128, from, 128);
      if (int16_t r = IoResult(WriteSectors(buf, 1, dev, 1, 1, 0, 0, s, 1), true)) return r;
    }
  } else {
    if (int16_t r = IoResult(WriteSectors(v->index, 7, dev, 0, 0, 0, 0, 1, 0), true)) return r;
    if (int16_t r = IoResult(WriteSectors(v->labels, 19, dev, 0, 0, 0, 0, 8, 0), true)) return r;
  }
  if (int16_t r = IoResult(WriteSectors(v->labels + 19 * kIbLabelSize, 26, dev, 1, 1, 0, 1, 1, 1), true)) return r;
  SetErr(0);
  return 0;
}

int16_t ib_vsave2(uint16_t dev) { return ib_vsave(dev); }

int16_t ib_lblwrt(uint16_t dev, int16_t slot) {
  ibvol_s* v = Vol(dev);
  if (!v) {
    SetErr(99);
    return -1;
  }
  if (slot < 0 || slot >= kIbSlots) {
    SetErr(11);
    return -1;
  }
  uint8_t buf[256];
  uint16_t st;
  if (slot <= 18) {
    std::memcpy(buf, v->labels + slot * kIbLabelSize, 128);
    // Converts a copy, so the label in memory stays in text form for later lookups.
    ToDisketteForm(buf);
    if (St().indexMode == 1) {
      std::memcpy(buf + 128, buf, 128);
      st = WriteSectors(buf, 1, dev, 1, 1, 0, 0, slot + 8, 1);
    } else {
      st = WriteSectors(buf, 1, dev, 0, 0, 0, 0, slot + 8, 0);
    }
  } else {
    // Two labels share a sector here, so the neighbour is written along with the slot. Slot 22
    // gives first = 21 and sector 2, which holds slots 21 and 22.
    int first = 19 + 2 * ((slot - 19) / 2);
    std::memcpy(buf, v->labels + first * kIbLabelSize, 256);
    ToDisketteForm(buf);
    ToDisketteForm(buf + 128);
    st = WriteSectors(buf, 1, dev, 1, 1, 0, 1, (slot - 19) / 2 + 1, 1);
  }
  if (int16_t r = IoResult(st, true)) return r;
  SetErr(0);
  return 0;
}

// Returns the first HDR1 slot whose name matches after NormaliseName, so case does not matter. -1
// means no match and sets no error.
int16_t ibfil_check(uint16_t dev, const char* name) {
  ibvol_s* v = Vol(dev);
  if (!v || !name) return -1;
  char want[17];
  NormaliseName(want, name);
  for (int s = 0; s < kIbSlots; ++s) {
    const uint8_t* l = v->labels + s * kIbLabelSize;
    if (std::memcmp(l, "HDR1", 4) == 0 && std::memcmp(l + 5, want, 17) == 0) return static_cast<int16_t>(s);
  }
  return -1;
}

int16_t ibfre_check(uint16_t dev) {
  ibvol_s* v = Vol(dev);
  if (!v) return -1;
  for (int s = 0; s < kIbSlots; ++s) {
    if (std::memcmp(v->labels + s * kIbLabelSize, "HDR1", 4) != 0) return static_cast<int16_t>(s);
  }
  return -1;
}

// Marks the extents of the HDR1 labels, then scans the data area for free runs. It must run again
// after labels change, or the free figures and eoe_ext work from the old map.
int16_t usemap_creat(uint16_t dev) {
  ibvol_s* v = Vol(dev);
  if (!v) {
    SetErr(99);
    return -2;
  }
  std::memset(v->usemap, 0, kIbMapSize);
  for (int s = 0; s < kIbSlots; ++s) {
    const uint8_t* l = v->labels + s * kIbLabelSize;
    if (std::memcmp(l, "HDR1", 4) != 0) continue;
    int32_t b = LabelSector(*v, l + 28), e = LabelSector(*v, l + 34);
    // A blank or reversed extent occupies nothing.
    if (b < 0 || e < b) continue;
    for (int32_t i = b; i <= e && i < kIbMapSize; ++i) v->usemap[i] = 1;
  }
  const int32_t first = DataFirst(*v), end = DataEnd(*v);
  int32_t bestStart = first, bestLen = 0, total = 0;
  for (int32_t i = first; i < end;) {
    if (v->usemap[i]) {
      ++i;
      continue;
    }
    int32_t j = i;
    while (j < end && !v->usemap[j]) ++j;
    total += j - i;
    // The strict comparison keeps the earliest of equally long runs. With only 52 and 53 used at
    // density 1, the run is 54 to 3899, length 3846.
    if (j - i > bestLen) {
      bestLen = j - i;
      bestStart = i;
    }
    i = j;
  }
  v->frestart = static_cast<uint16_t>(bestStart);
  // With no free sector both start and end are the first data sector, so only frelen, then 0,
  // tells a full diskette.
  v->freend = static_cast<uint16_t>(bestLen ? bestStart + bestLen - 1 : first);
  v->frelen = static_cast<uint16_t>(bestLen);
  v->fretotal = static_cast<uint16_t>(total);
  return 0;
}

// Moves the end over the free sectors directly behind it: from 53 with the next used sector at 60
// it returns 59. It returns eoe unchanged if the next sector is taken or the volume is not loaded.
uint16_t eoe_ext(uint16_t dev, uint16_t eoe) {
  ibvol_s* v = Vol(dev);
  if (!v) return eoe;
  int32_t s = int32_t{eoe} + 1;
  const int32_t end = DataEnd(*v);
  while (s < end && s < kIbMapSize && !v->usemap[s]) ++s;
  return static_cast<uint16_t>(s - 1);
}

int16_t ib_get_next(char* name) {
  State& s = St();
  if (s.iterUnit > 3) {
    SetErr(99);
    return -1;
  }
  ibvol_s& v = s.vol[s.iterUnit];
  if (!v.loaded) {
    SetErr(99);
    return -1;
  }
  for (int slot = s.iterSlot + 1; slot < kIbSlots; ++slot) {
    const uint8_t* l = v.labels + slot * kIbLabelSize;
    if (std::memcmp(l, "HDR1", 4) == 0) {
      if (name) std::memcpy(name, l + 5, 17);
      s.iterSlot = slot;
      SetErr(0);
      return 0;
    }
  }
  // Parks the position past the last slot, so further calls keep giving -2 until ib_get_first
  // starts again.
  s.iterSlot = kIbSlots;
  SetErr(33);
  return -2;
}

int16_t ib_get_first(uint16_t dev, char* name) {
  if (ib_vload(dev) != 0) return -1;
  St().iterUnit = dev & 0x0F;
  // One before slot 0, because ib_get_next starts at iterSlot + 1.
  St().iterSlot = -1;
  return ib_get_next(name);
}

int16_t ib_probemach(uint16_t dev) {
  if (!IsDiskette(dev)) {
    SetErr(98);
    return -1;
  }
  uint16_t kind = 1;
  uint16_t st = RepeatNotReady([&] { return static_cast<uint16_t>(dskfmtchk(dev, 0, 0, &kind)); });
  const bool ibmKind = kind == 0 || kind == 1;
  // Not ready and protected are sorted out before the general failure test, which would otherwise
  // turn both into -1. A protected diskette still reports its kind: -3 for kinds 0 and 1, -4 for
  // others.
  if ((st & 0xF0) == 0x60) {
    SetErr(2);
    return -2;
  }
  if ((st & 0xF0) == 0x70) {
    SetErr(37);
    return ibmKind ? -3 : -4;
  }
  if (st != 0) {
    SetErr(11);
    return -1;
  }
  if (!ibmKind) {
    SetErr(11);
    return -4;
  }
  SetErr(0);
  return 0;
}

}  // extern "C"
