// PTOS volumes: discovery on the disk, the volume record, labels, the label table, the label
// bitmap, the free-area table and 256-byte sector I/O over 256- or 512-byte disks.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "common/clock.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/ptos_internal.h"

namespace ptos {

// Opens a PTOS partition as a volume, keeps its tables in memory while it is in use and writes
// changed ones back at close. pt_vopen fills the geometry first, because each later sector access
// goes through HddIo, which turns partition-relative sectors into cylinder, head and sector. On
// 512-byte disks, single 256-byte sectors pass through a one-sector write-back cache, while the
// tables and whole-sector runs bypass it. Free-area changes are made in a work copy and stored
// back sorted. A process-wide map records which volume record may write, and pt_vclose flushes and
// gives up that claim.
constinit State g_state;

namespace {
// Volumes held by a writer: device number -> the record that changes it.
std::map<uint16_t, ptvol_s*>& Writers() {
  // The key is the full device number, partition number included, so two partitions of one disk
  // can each have their own writer.
  static std::map<uint16_t, ptvol_s*> w;
  return w;
}

// Erases the claim only if this record holds it; closing a record that merely read the volume must
// not free another record's claim.
void ReleaseWriter(ptvol_s* vol) {
  auto it = Writers().find(vol->devno);
  if (it != Writers().end() && it->second == vol) Writers().erase(it);
}

uint32_t Get24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
void Put24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v);
}

// Size of the whole disk, not of the partition. The first cast makes the full product 64-bit.
uint64_t Capacity(const ptvol_s* vol) {
  return uint64_t(vol->secLen) * vol->diskCyls * vol->heads * vol->spt;
}

// Sectors 416.. and 480.. straight to the disk, not through the cache.
int16_t TableIo(ptvol_s* vol, bool write, uint8_t* buf, int32_t first, int32_t pieces,
                int32_t pieceBytes) {
  // The label table moves as two pieces of 6656 bytes, 26 sectors each, at 416 and 442; the bitmap
  // and free areas as two of 2560 bytes, at 480 and 490. All four starts are even, so on 512-byte
  // disks each piece begins on a disk sector boundary.
  for (int32_t i = 0; i < pieces; ++i) {
    int32_t sct = first + i * (pieceBytes / 256);
    if (HddIo(buf + i * pieceBytes, vol, sct, write, pieceBytes) != 0) return -1;
  }
  return 0;
}

int16_t LblTblIo(ptvol_s* vol, bool write) {
  return TableIo(vol, write, vol->lbltbl, 416, 2, kLblTblBytes / 2);
}
int16_t UuaTblIo(ptvol_s* vol, bool write) {
  return TableIo(vol, write, vol->uua, 480, 2, kUuaBytes / 2);
}

// Compares only the start sector. It is stored high byte first, so byte order equals numeric
// order: 00 01 FF sorts before 00 02 00.
int UuaCmp(const void* a, const void* b) { return std::memcmp(a, b, 3); }

// The free-area table into the work copy, sorted.
void LoadWork(ptvol_s* vol) {
  // A first byte of FF ends the table, so entries must stay packed with no gap between them.
  int n = 0;
  while (n < kFreTblMax && vol->fretbl[n * 6] != 0xFF) ++n;
  std::memcpy(vol->work, vol->fretbl, size_t(n) * 6);
  vol->workCount = uint16_t(n);
  if (n > 1) std::qsort(vol->work, size_t(n), 6, UuaCmp);
}

// Writes the work copy back packed and sorted, dropping entries whose length was set to 0. Only
// memory changes: pt_vclose writes the table to disk if uuaChanged is set, and that flag is left
// to the caller.
void StoreWork(ptvol_s* vol) {
  std::memset(vol->fretbl, 0xFF, kFreTblBytes);
  int out = 0;
  for (int i = 0; i < vol->workCount; ++i) {
    const uint8_t* e = vol->work + i * 6;
    if (Get24(e + 3) == 0) continue;
    std::memcpy(vol->fretbl + out * 6, e, 6);
    ++out;
  }
  if (out >= 2) std::qsort(vol->fretbl, size_t(out), 6, UuaCmp);
}

// Finds a label from the number in bytes 13-14 of its table entry. Numbers count from 1 with two
// 128-byte labels to a sector: 13 gives sector 6, first half; 14 gives sector 6, second half; 832
// gives sector 415, the last one allowed.
int16_t SectorLabelOf(const ptvol_s* vol, int16_t index, int32_t* sector, int* half) {
  if (index < 0 || index >= vol->lblCount) return -1;
  const uint8_t* e = vol->lblEntry + index * 16;
  int32_t l = (int32_t(e[13]) << 8) | e[14];
  // Labels lie between the volume label and the label table.
  if (l < 13 || (l - 1) / 2 >= 416) return -1;
  *sector = (l - 1) / 2;
  *half = (l % 2) ? 0 : 128;
  return 0;
}

}  // namespace

// Forgets all writer claims without flushing or closing the records that held them.
void ResetState() {
  St() = State();
  Writers().clear();
}

// The first change to a volume takes the claim and later calls by the same record succeed at once.
// Another record gets error 31 until the holder goes through pt_vclose.
bool ClaimWriter(ptvol_s* vol) {
  auto& w = Writers();
  auto it = w.find(vol->devno);
  if (it == w.end()) {
    w[vol->devno] = vol;
    return true;
  }
  if (it->second == vol) return true;
  St().err = 31;
  return false;
}

int16_t HddRw(bool write, uint8_t* buf, int32_t bytes, int32_t dev, int32_t cyl, int32_t head,
              int32_t sector, int kind) {
  int32_t unit = kind == 2 ? 512 : 256;
  int32_t per = GetBufferSize() / unit;
  // A driver buffer smaller than one sector would otherwise make the chunk 0 and the loop endless.
  if (per < 1) per = 1;
  int32_t chunk = unit * per;
  // With a 4096-byte buffer and 512-byte sectors, 10240 bytes go as 8, 8 and 4 sectors. A failure
  // stops the loop, but the chunks before it have already been transferred.
  while (bytes > 0) {
    int32_t n = bytes < chunk ? bytes : chunk;
    // Hard-disk sectors count from 0; the driver goes on across tracks by itself.
    int32_t r = write ? dskwrt(buf, n, dev, 0, 0, cyl, head, sector, 0)
                      : dskred(buf, n, dev, 0, 0, cyl, head, sector, 0);
    if (r != 0) return int16_t(r);
    buf += n;
    bytes -= n;
    sector += per;
  }
  return 0;
}

// One transfer of whole disk sectors from a PTOS sector (for 512-byte disks, from the
// physical sector holding it).
int16_t HddIo(uint8_t* buf, ptvol_s* vol, int32_t sector, bool write, int32_t bytes) {
  if (sector < 0 || bytes <= 0 || vol->spc == 0 || vol->spt == 0) return -1;
  uint32_t unit = vol->secLen == 512 ? 512 : 256;
  // On 512-byte disks an odd sector is rounded down, so the transfer starts 256 bytes before it.
  // ReadRun, WriteRun and LoadCache therefore pass even sectors here.
  uint64_t rel = vol->secLen == 512 ? uint64_t(sector) / 2 : uint64_t(sector);
  uint64_t abs = vol->firstPhys + rel;
  uint64_t lastAbs = abs + (uint64_t(bytes) + unit - 1) / unit - 1;
  uint64_t cyl = abs / vol->spc;
  uint64_t endCyl = uint64_t(vol->firstCyl) + vol->partCyls;
  // Both the first and the last sector must lie in the partition, so a long transfer cannot run on
  // into the next one. Example with 2 heads, 32 sectors a track and first cylinder 1, on a
  // 256-byte disk: sector 100 is absolute 164, that is cylinder 2, head 1, sector 4.
  if (cyl < vol->firstCyl || cyl >= endCyl || lastAbs / vol->spc >= endCyl) return -1;
  int32_t head = int32_t((abs % vol->spc) / vol->spt);
  int32_t sct = int32_t(abs % vol->spt);
  return HddRw(write, buf, bytes, vol->dev, int32_t(cyl), head, sct, unit == 512 ? 2 : 1) == 0 ? 0
                                                                                              : -1;
}

// The dirty mark is cleared only after a successful write, so a failed flush keeps the data and a
// later flush tries again.
int16_t FlushCache(ptvol_s* vol) {
  if (vol->secLen != 512 || !vol->cacheDirty || vol->cacheNo < 0) return 0;
  if (HddIo(vol->cache, vol, vol->cacheNo, true, 512) != 0) return -1;
  vol->cacheDirty = 0;
  return 0;
}

// The disk sector holding PTOS sector `sector` into the cache. The cache is keyed by the
// disk sector (its even PTOS sector), so the two halves of one disk sector share one read.
int16_t LoadCache(ptvol_s* vol, int32_t sector) {
  const int32_t key = sector & ~1;
  if (vol->cacheNo == key) return 0;
  // The cache has room for one disk sector, so unwritten data must reach the disk before the new
  // sector overwrites it.
  if (FlushCache(vol) != 0) return -1;
  if (HddIo(vol->cache, vol, key, false, 512) != 0) {
    // A failed read may have left part of the buffer changed, so it no longer counts as any
    // sector.
    vol->cacheNo = -1;
    return -1;
  }
  vol->cacheNo = key;
  return 0;
}

// Runs on 512-byte disks: a half disk sector at either end goes through the cache, the
// whole disk sectors between move in one transfer straight to or from the caller.
int16_t ReadRun(uint8_t* buf, ptvol_s* vol, int32_t sector, int32_t count) {
  if (count <= 0) return 0;
  if (sector < 0) return -1;
  if (vol->secLen != 512) return HddIo(buf, vol, sector, false, count * 256);
  if (sector & 1) {
    if (LoadCache(vol, sector) != 0) return -1;
    std::memcpy(buf, vol->cache + 256, 256);
    buf += 256;
    ++sector;
    --count;
  }
  const int32_t whole = count / 2;
  if (whole > 0) {
    // What the cache holds unwritten may lie inside the run: the disk gets it first.
    const int32_t end = sector + whole * 2;
    if (vol->cacheDirty && vol->cacheNo >= sector && vol->cacheNo < end && FlushCache(vol) != 0)
      return -1;
    if (HddIo(buf, vol, sector, false, whole * 512) != 0) return -1;
    buf += whole * 512;
    sector = end;
    count -= whole * 2;
  }
  if (count == 1) {
    if (LoadCache(vol, sector) != 0) return -1;
    std::memcpy(buf, vol->cache, 256);
  }
  return 0;
}

int16_t WriteRun(const uint8_t* buf, ptvol_s* vol, int32_t sector, int32_t count) {
  if (count <= 0) return 0;
  if (sector < 0) return -1;
  if (vol->secLen != 512) {
    return HddIo(const_cast<uint8_t*>(buf), vol, sector, true, count * 256);
  }
  if (sector & 1) {
    if (pt_sct_wrt(buf, vol, sector) != 0) return -1;
    buf += 256;
    ++sector;
    --count;
  }
  const int32_t whole = count / 2;
  if (whole > 0) {
    const int32_t end = sector + whole * 2;
    if (!ClaimWriter(vol)) return -1;
    if (HddIo(const_cast<uint8_t*>(buf), vol, sector, true, whole * 512) != 0) return -1;
    // A cached copy of a sector just written is stale now.
    if (vol->cacheNo >= sector && vol->cacheNo < end) {
      // Dropping unwritten data is right here: the transfer replaced both halves of that disk
      // sector, and a later flush would put the old bytes over the new ones.
      vol->cacheNo = -1;
      vol->cacheDirty = 0;
    }
    buf += whole * 512;
    sector = end;
    count -= whole * 2;
  }
  if (count == 1 && pt_sct_wrt(buf, vol, sector) != 0) return -1;
  return 0;
}

// Gives YYMMDD as a number without leading zeros: 9 March 2005 is 50309.
int32_t Today() {
  sysclock::LocalTime t = sysclock::Now();
  return (t.year % 100) * 10000 + t.month * 100 + t.day;
}

}  // namespace ptos

using namespace ptos;

extern "C" {

int16_t pt_ibmio_errno(void) { return St().err; }

// Two zeros switch the forced sizes off. A block length below 1 takes the record length, so 80 and
// 0 become 80 and 80. A rejected call returns 98 in the error code and leaves the earlier setting
// in force.
int16_t pt_rbsiz_init(int16_t reclen, int16_t blklen, int16_t offset) {
  State& s = St();
  if (reclen == 0 && blklen == 0) {
    s.forced = false;
    s.fReclen = s.fBlklen = s.fOffset = 0;
    return 0;
  }
  if (reclen >= 1) {
    if (blklen < 1) blklen = reclen;
    if (blklen >= reclen) {
      s.forced = true;
      s.fReclen = reclen;
      s.fBlklen = blklen;
      s.fOffset = offset;
      return 0;
    }
  }
  s.err = 98;
  return -1;
}

// The buffer must hold one disk sector, up to 512 bytes. The output pointers may be null. They are
// filled before the table is read, so after -2 the geometry is valid although the table is not;
// after -1 nothing was stored.
int16_t pt_getptt(int16_t dev, uint8_t* buffer, uint16_t* first, uint16_t* secLen,
                  uint16_t* cyls, uint16_t* heads, uint16_t* spt) {
  uint16_t v[5] = {};
  if (hdd_sense(dev, &v[0], &v[1], &v[2], &v[3], &v[4]) != 0 || (v[1] != 256 && v[1] != 512)) {
    St().err = 2;
    return -1;
  }
  if (first) *first = v[0];
  if (secLen) *secLen = v[1];
  if (cyls) *cyls = v[2];
  if (heads) *heads = v[3];
  if (spt) *spt = v[4];
  // The table is the disk's second sector; the first holds the boot loader.
  if (dskred(buffer, v[1], dev, 0, 0, 0, 0, 1, 0) != 0) {
    St().err = 2;
    return -2;
  }
  return 0;
}

// Chooses by whole-disk capacity, with steps at 60, 120 and 270 MiB. On 512-byte disks an odd
// count goes up by one to fill whole disk sectors: 731 becomes 732, 1082 stays.
int16_t pt_idxsct_opt(ptvol_s* vol) {
  uint64_t cap = Capacity(vol);
  int16_t n;
  if (cap < 62914560ull) n = 731;
  else if (cap < 125829120ull) n = 1082;
  else if (cap < 283115520ull) n = 1271;
  else n = 2291;
  if (vol->secLen == 512 && (n & 1)) ++n;
  return n;
}

// Disks over 250 MiB use the binary address form. On smaller ones, an X at the first address of
// the first label also turns it on; a decimal label never turns it off. Needs lblCount and the
// label table loaded, since pt_lblred looks the label up there.
int16_t pt_adrflgchk(ptvol_s* vol) {
  vol->wide = Capacity(vol) > 262144000ull ? 1 : 0;
  if (vol->lblCount >= 1) {
    uint8_t lbl[128];
    if (pt_lblred(lbl, 0, vol) == 0) {
      _etoan(lbl, lbl, 128);
      if (lbl[0] == 'H' && lbl[27] == 'X') vol->wide = 1;
    }
  }
  return 0;
}

// The low byte of devno is the disk, the high byte selects among its PTOS partitions, counted from
// 0: 0x0105 is the second one on device 5. Only the first four are considered.
int16_t pt_vopen(uint16_t devno, ptvol_s* vol) {
  uint8_t dev = uint8_t(devno & 0xFF);
  int want = devno >> 8;
  // Everything held before is lost, so a record with unwritten changes must be closed first. The
  // pointers set next point into the record itself; a plain copy of the record would still point
  // into the original.
  std::memset(vol, 0, sizeof(*vol));
  vol->lblEntry = vol->lbltbl + 16;
  vol->bitmap = vol->uua;
  vol->fretbl = vol->uua + 256;
  vol->cacheNo = -1;
  vol->devno = devno;
  std::vector<uint8_t> buf(1024);
  uint16_t first = 0, secLen = 0, cyls = 0, heads = 0, spt = 0;
  int16_t r = pt_getptt(dev, buf.data(), &first, &secLen, &cyls, &heads, &spt);
  if (r != 0) return r;
  if (heads == 0 || spt == 0) {
    St().err = 2;
    return -1;
  }
  int entries = secLen / 32, seen = 0;
  const uint8_t* hit = nullptr;
  for (int i = 0; i < entries && seen < 4; ++i) {
    const uint8_t* e = buf.data() + i * 32;
    // Partitions of other kinds are skipped without being counted.
    if (e[1] != 0xA0) continue;
    if (seen == want) {
      hit = e;
      break;
    }
    ++seen;
  }
  if (!hit) {
    St().err = 98;
    return -1;
  }
  // Cylinder numbers are stored low byte first, and the last cylinder belongs to the partition: 1
  // and 10 make 10 cylinders.
  uint16_t c0 = uint16_t(hit[10] | (hit[11] << 8)), c1 = uint16_t(hit[14] | (hit[15] << 8));
  // A partition that ends before it starts, or beyond the disk, is no volume.
  if (c1 < c0 || c1 >= cyls) {
    St().err = 98;
    return -1;
  }
  vol->dev = dev;
  vol->firstCyl = c0;
  vol->secLen = secLen;
  vol->diskCyls = cyls;
  vol->partCyls = uint16_t(c1 - c0 + 1);
  vol->heads = heads;
  vol->spt = spt;
  vol->spc = uint16_t(heads * spt);
  // spc has 16 bits; a larger product would have been cut short and give wrong disk addresses.
  if (vol->spc == 0 || uint32_t(heads) * spt > 0xFFFF) {
    St().err = 2;
    return -1;
  }
  vol->partBytes = uint64_t(heads) * secLen * vol->partCyls * spt;
  vol->firstPhys = uint64_t(c0) * vol->spc;

  uint8_t lbl[256];
  if (pt_sct_red(lbl, vol, 3) != 0) {
    St().err = 11;
    return -1;
  }
  _etoan(lbl, lbl, 128);
  vol->lblSlots = atoin(reinterpret_cast<char*>(lbl + 12), 3);
  if (vol->lblSlots < 0) vol->lblSlots = 0;
  vol->idxSize = atoin(reinterpret_cast<char*>(lbl + 85), 4);
  if (vol->idxSize < 1 || vol->idxSize >= 10000) vol->idxSize = pt_idxsct_opt(vol);

  if (UuaTblIo(vol, false) != 0) {
    St().err = 11;
    return -1;
  }
  vol->uuaChanged = 0;
  if (LblTblIo(vol, false) != 0) {
    St().err = 11;
    return -1;
  }
  int32_t count = (int32_t(vol->lbltbl[0]) << 8) | vol->lbltbl[1];
  // The table holds no more than 831 entries; a larger count is a damaged volume.
  if (count > kLblTblMax) {
    St().err = 11;
    return -1;
  }
  vol->lblCount = int16_t(count);
  // In memory the name and the type byte are held converted. Bytes 8 to 14, among them the binary
  // label number, must stay as they are on disk.
  for (int i = 0; i < count; ++i) {
    uint8_t* e = vol->lblEntry + i * 16;
    _etoan(e, e, 8);
    _etoan(e + 15, e + 15, 1);
    inttosj(reinterpret_cast<char*>(e), e, 8, 0);
  }
  vol->lblChanged = 0;
  pt_adrflgchk(vol);
  vol->opened = 1;
  St().err = 0;
  return 0;
}

// Writes in the order cached sector, bitmap and free areas, label table; after one failure the
// later steps are skipped. The claim is released and the record marked closed even then.
int16_t pt_vclose(ptvol_s* vol) {
  int16_t result = 0;
  if (vol->secLen == 512 && vol->cacheDirty) {
    if (FlushCache(vol) != 0) {
      St().err = 11;
      result = -1;
    }
  }
  if (result == 0 && vol->uuaChanged) {
    vol->uuaChanged = 0;
    if (UuaTblIo(vol, true) != 0) {
      St().err = 11;
      result = -1;
    }
  }
  if (result == 0 && vol->lblChanged) {
    // Cleared before the names are converted in place, so a second close cannot convert them
    // twice. After this the table is in disk form, and the record needs pt_vopen before further
    // use.
    vol->lblChanged = 0;
    for (int i = 0; i < vol->lblCount; ++i) {
      uint8_t* e = vol->lblEntry + i * 16;
      char name[8];
      std::memcpy(name, e, 8);
      sjtoint(e, name, 8, 0);
      _atoen(e, e, 8);
      _atoen(e + 15, e + 15, 1);
    }
    vol->lbltbl[0] = uint8_t(uint16_t(vol->lblCount) >> 8);
    vol->lbltbl[1] = uint8_t(vol->lblCount);
    if (LblTblIo(vol, true) != 0) {
      St().err = 11;
      result = -1;
    }
  }
  ReleaseWriter(vol);
  vol->opened = 0;
  if (result == 0) St().err = 0;
  return result;
}

// Hands out the 128 bytes as they are on disk, in EBCDIC; converting them is up to the caller, as
// pt_adrflgchk does.
int16_t pt_lblred(uint8_t* label, int16_t index, ptvol_s* vol) {
  int32_t sct;
  int half;
  if (SectorLabelOf(vol, index, &sct, &half) != 0) return -1;
  uint8_t s[256];
  if (pt_sct_red(s, vol, sct) != 0) return -1;
  std::memcpy(label, s + half, 128);
  return 0;
}

// Two labels share a sector, so the sector is read first to keep the other one.
int16_t pt_lblwrt(uint8_t* label, int16_t index, ptvol_s* vol) {
  int32_t sct;
  int half;
  if (SectorLabelOf(vol, index, &sct, &half) != 0) return -1;
  uint8_t s[256];
  if (pt_sct_red(s, vol, sct) != 0) return -1;
  std::memcpy(s + half, label, 128);
  return pt_sct_wrt(s, vol, sct);
}

// Returns the lowest free slot but does not reserve it; until lbltbl_add sets the bit, another
// search finds the same one. Bits run from the high end: slot 10 is byte 1, mask 0x20. Slot 819
// has label number 832, in sector 415, the last before the table.
int16_t f_lblsch(ptvol_s* vol) {
  // Slots whose labels would fall on the label table are not used.
  int slots = vol->lblSlots < 820 ? vol->lblSlots : 820;
  for (int s = 0; s < slots; ++s) {
    if (!(vol->bitmap[s / 8] & (0x80 >> (s % 8)))) return int16_t(s);
  }
  return -1;
}

// Takes the label slot in fil->index and replaces it with the table index. The entry goes in at
// the slot's position, or at the end if the table is shorter: slot 5 with 3 entries lands at index
// 3. Entries from there on move up by one, so indexes taken earlier for them no longer fit.
int16_t lbltbl_add(ptvol_s* vol, ptfil_s* fil) {
  int slot = fil->index;
  if (vol->lblCount >= kLblTblMax || slot < 0 || slot >= 820) {
    St().err = 23;
    return -1;
  }
  int at = slot < vol->lblCount ? slot : vol->lblCount;
  uint8_t* e = vol->lblEntry + at * 16;
  std::memmove(e + 16, e, size_t(vol->lblCount - at) * 16);
  std::memset(e, 0x40, 16);
  std::memcpy(e, fil->name, 8);
  e[9] = fil->drive;
  e[13] = uint8_t((slot + 13) >> 8);
  e[14] = uint8_t(slot + 13);
  e[15] = fil->ismflg ? (fil->ismorg == 1 ? 'B' : 'I') : 'S';
  ++vol->lblCount;
  // Set, not flip: a bit already set must stay set.
  vol->bitmap[slot / 8] |= uint8_t(0x80 >> (slot % 8));
  fil->index = int16_t(at);
  return 0;
}

// Gives sectors first to last back, merging with adjoining free areas; they must not already be
// free. With areas 100 (length 10) and 120 (length 5), freeing 110 to 119 bridges both: the first
// becomes length 25, the second gets length 0 and StoreWork drops it.
int16_t uuafre_set(ptvol_s* vol, int32_t first, int32_t last) {
  if (last < first) return 0;
  LoadWork(vol);
  int n = vol->workCount, which = -1, kind = 0;  // 1 before, 2 after, 3 bridge
  for (int i = 0; i < n; ++i) {
    uint8_t* e = vol->work + i * 6;
    int64_t f = Get24(e), len = Get24(e + 3), E = f + len - 1;
    int64_t N = i + 1 < n ? int64_t(Get24(e + 6)) : 0xFFFFFF;
    int k = 0;
    if (int64_t(last) + 1 == f) k = 1;
    if (E + 1 == first) k = 2;
    if (E + 1 == first && int64_t(last) + 1 == N) k = 3;
    if (k) {
      which = i;
      kind = k;
      break;
    }
  }
  uint32_t size = uint32_t(last - first + 1);
  if (kind == 0) {
    // A full table cannot take one more entry: refuse rather than overrun the copy.
    if (n >= kFreTblMax) {
      St().err = 23;
      return -1;
    }
    // Appended at the end whatever its address; StoreWork sorts it into place.
    uint8_t* e = vol->work + n * 6;
    Put24(e, uint32_t(first));
    Put24(e + 3, size);
    vol->workCount = uint16_t(n + 1);
  } else {
    uint8_t* e = vol->work + which * 6;
    uint32_t old = Get24(e + 3);
    if (kind == 1) {
      Put24(e, uint32_t(first));
      Put24(e + 3, size + old);
    } else if (kind == 2) {
      Put24(e + 3, old + size);
    } else {
      uint8_t* nx = e + 6;
      Put24(e + 3, old + size + Get24(nx + 3));
      Put24(nx + 3, 0);
    }
  }
  StoreWork(vol);
  return 0;
}

// Takes sectors only from the front of a free area, so first must be exactly where one starts;
// otherwise -1 and the table is unchanged. Using 200 to 219 of an area at 200 with length 50
// leaves 220 with length 30.
int16_t uuause_set(ptvol_s* vol, int32_t first, int32_t last) {
  LoadWork(vol);
  if (last < first) return 0;
  uint32_t n = uint32_t(last - first + 1);
  for (int i = 0; i < vol->workCount; ++i) {
    uint8_t* e = vol->work + i * 6;
    if (Get24(e) != uint32_t(first)) continue;
    uint32_t len = Get24(e + 3);
    if (len < n) return -1;  // more than the free area holds
    if (len == n) {
      Put24(e + 3, 0);
    } else {
      Put24(e, uint32_t(first) + n);
      Put24(e + 3, len - n);
    }
    StoreWork(vol);
    return 0;
  }
  return -1;
}

// With sectors of 1 or more, returns the start of the first area large enough and leaves *length
// alone. With 0 or less, returns the largest area, the earlier one on a tie, and its size in
// *length. Nothing is reserved; uuause_set does that.
int32_t uuafre_sch(ptvol_s* vol, int32_t sectors, int32_t* length) {
  int32_t best = -1, bestLen = 0;
  for (int i = 0; i < kFreTblMax; ++i) {
    const uint8_t* e = vol->fretbl + i * 6;
    if (e[0] == 0xFF) break;
    int32_t f = int32_t(Get24(e)), len = int32_t(Get24(e + 3));
    if (sectors >= 1) {
      if (len >= sectors) return f;
    } else if (len > bestLen) {
      best = f;
      bestLen = len;
    }
  }
  if (sectors >= 1) return -1;
  if (length) *length = best < 0 ? 0 : bestLen;
  return bestLen >= 1 ? best : -1;
}

// Tells how far a file ending at last could grow in place: with a free area at 200 of length 50,
// 199 gives 249. Without an adjoining area it returns last itself.
int32_t uuaext_sch(ptvol_s* vol, int32_t last) {
  LoadWork(vol);
  for (int i = 0; i < vol->workCount; ++i) {
    const uint8_t* e = vol->work + i * 6;
    if (int64_t(Get24(e)) == int64_t(last) + 1) return last + int32_t(Get24(e + 3));
  }
  return last;
}

int16_t pt_sct_red(uint8_t* buffer, ptvol_s* vol, int32_t sector) {
  if (sector < 0) return -1;
  if (vol->secLen != 512) return HddIo(buffer, vol, sector, false, 256);
  if (LoadCache(vol, sector) != 0) return -1;
  std::memcpy(buffer, vol->cache + (sector & 1) * 256, 256);
  return 0;
}

int16_t pt_sct_wrt(const uint8_t* buffer, ptvol_s* vol, int32_t sector) {
  if (sector < 0 || !ClaimWriter(vol)) return -1;
  if (vol->secLen != 512) return HddIo(const_cast<uint8_t*>(buffer), vol, sector, true, 256);
  // The disk sector is loaded first because the other half must survive. The new half reaches the
  // disk only when another sector needs the cache, a run read covers it or the volume closes, so a
  // write error can show up in a later call.
  if (LoadCache(vol, sector) != 0) return -1;
  std::memcpy(vol->cache + (sector & 1) * 256, buffer, 256);
  vol->cacheDirty = 1;
  return 0;
}

// Expects a label already converted from EBCDIC. That conversion also changed the four binary
// bytes of the X form, so they are converted back before being joined, high byte first: 00 01 E2
// 40 is 123456.
int32_t get_xadr(const uint8_t* field) {
  if (field[0] == 'X') {
    uint8_t raw[6];
    _atoen(raw, field, 6);
    return int32_t((uint32_t(raw[2]) << 24) | (uint32_t(raw[3]) << 16) | (uint32_t(raw[4]) << 8) |
                   raw[5]);
  }
  return atoln(reinterpret_cast<const char*>(field), 6);
}

// The decimal form has six digits and ends at 999999; the wide form stores 1000000 as X, 0 and the
// bytes 00 0F 42 40, which then go through the conversion.
int16_t set_xadr(uint8_t* field, int32_t value, int16_t wide) {
  if (wide) {
    uint32_t v = uint32_t(value);
    field[0] = 'X';
    field[1] = 0;
    field[2] = uint8_t(v >> 24);
    field[3] = uint8_t(v >> 16);
    field[4] = uint8_t(v >> 8);
    field[5] = uint8_t(v);
    // The label goes back to EBCDIC as a whole; this keeps the binary bytes.
    _etoan(field + 1, field + 1, 5);
    return 0;
  }
  return ltoan(reinterpret_cast<char*>(field), value, 6);
}

}  // extern "C"
