// Item-type files (records as one byte stream over the sectors), indexed files (SHL1 label,
// index blocks, data blocks) and LANPLAN sheet files (header sector read and written whole).
#include <algorithm>
#include <cstring>
#include <new>

#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/ib_internal.h"
#include "platterlib/driver/sectorio.h"

using namespace diskette;

namespace {

int16_t Fail(int16_t err, int16_t result = -1) {
  SetErr(err);
  return result;
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be24(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

constexpr uint32_t kNoBlock = 0xFFFFFF;

// Loads item-type block (sector) b into the block buffer, writing a changed one back first.
int16_t LoadItemBlock(ibfil_s* f, int32_t b) {
  if (b > 65534) return Fail(35);
  if (f->curblk == b) return 0;
  if (f->blkdirty) {
    if (ib_blckio(f, 1, f->curblk) != 0) return -1;
    f->blkdirty = 0;
  }
  f->ismblk = -1;
  if (ib_blckio(f, 0, static_cast<uint16_t>(b)) != 0) {
    f->curblk = 65535;
    return -1;
  }
  f->curblk = static_cast<uint16_t>(b);
  return 0;
}

// The byte walk shared by item-type reading and writing.
int16_t ItemWalk(ibfil_s* f, int32_t rec, uint8_t* data, bool write) {
  ibvol_s* v = Vol(f->dev);
  if (!f->blkbuf || !v) return Fail(31);
  State& s = St();
  const int32_t ss = v->secsize, spt = v->spt;
  const int64_t p = int64_t{f->reclen} * rec + s.itypeOffset;
  if (p < 0 || p / ss > 65534) return Fail(35);
  if (int16_t r = LoadItemBlock(f, static_cast<int32_t>(p / ss))) return r;
  int32_t o = static_cast<int32_t>(p - int64_t{f->curblk} * ss);
  int32_t room = ss - o, left = f->reclen, done = 0;
  // A record longer than a track cannot keep off the track end.
  const bool skipRule = (s.trackSkip || s.cylSkip) && f->reclen <= spt * ss;
  while (left > 0) {
    if (skipRule && room > 0) {
      const int32_t lsn = f->bgnsct + f->curblk + s.skipCount;
      const int32_t head = (lsn % (2 * spt)) / spt, sec = lsn % spt + 1;
      if (((sec - 1) * ss + left + o - 1) / ss >= spt && (s.trackSkip || (s.cylSkip && head == 1))) {
        s.itypeOffset += room;
        room = 0;
      }
    }
    if (room > 0) {
      const int32_t n = std::min(left, room);
      if (write) {
        std::memcpy(f->blkbuf + o, data + done, static_cast<size_t>(n));
        f->blkdirty = 1;
      } else {
        std::memcpy(data + done, f->blkbuf + o, static_cast<size_t>(n));
      }
      done += n;
      o += n;
      left -= n;
      room -= n;
    }
    if (room == 0 && left > 0) {
      if (int16_t r = LoadItemBlock(f, f->curblk + 1)) return r;
      room = ss;
      o = 0;
    }
  }
  SetErr(0);
  return 0;
}

}  // namespace

extern "C" {

int16_t itype_red(ibfil_s* f, int32_t rec, uint8_t* buf) { return ItemWalk(f, rec, buf, false); }

int16_t itype_wrt(ibfil_s* f, int32_t rec, const uint8_t* buf) {
  return ItemWalk(f, rec, const_cast<uint8_t*>(buf), true);
}

int16_t fd_shl_red(ibfil_s* f) {
  ibvol_s* v = Vol(f->dev);
  if (!v) return -1;
  const int32_t ss = v->secsize;
  if (ib_blkred(f, f->bgnsct, f->secbuf, 1) != 0) return -1;
  const uint8_t* b = f->secbuf;
  uint8_t head[5];
  _etoan(head, b, 5);
  if (std::memcmp(head, "SHL1", 4) != 0) return -1;
  f->ismprm5 = 0;
  switch (head[4]) {
    case 'I': f->ismorg = 0; break;
    case 'B':
      f->ismorg = 1;
      f->ismprm5 = b[5];
      break;
    case 'A': f->ismorg = 2; break;
    default: return -1;
  }
  f->ismprm14 = b[14];
  f->ismprm15 = b[15];
  f->drl = Be16(b + 18);
  f->dbl = Be16(b + 20);
  f->ibl = Be16(b + 22);
  f->keylen = Be16(b + 24);
  f->shl26 = Be16(b + 26);
  f->firstidx = b[28] == 0xFF ? kNoBlock : Be24(b + 28);
  f->addr32 = Be24(b + 32);
  f->addr36 = Be24(b + 36);
  f->addr57 = Be24(b + 57);
  // Data blocks fit the block buffer and hold whole records.
  if (f->drl < 1 || f->dbl < f->drl || f->dbl > kIbMaxBlock) return -1;
  f->bufsec = static_cast<int16_t>((f->dbl - 1) / ss + 1);
  if (f->ismorg != 0) return 0;
  // Index blocks fit the sector buffer and hold at least one entry.
  if (f->ibl > kIbSectorBuffer || int32_t{f->keylen} + 13 > f->ibl) return -1;
  f->nextidx = f->firstidx;
  f->idxsteps = 0;
  if (fd_ism_nxtidx(f) != 0) return -1;
  f->idxcur = static_cast<uint16_t>(5 - f->keylen);
  return 0;
}

// 0 loaded; -1 end of the chain; -2 a block outside the extent, unreadable, or a chain
// longer than the extent has blocks (a cycle).
int16_t fd_ism_nxtidx(ibfil_s* f) {
  ibvol_s* v = Vol(f->dev);
  if (!v || f->ibl < 1 || f->ibl > kIbSectorBuffer) return -2;
  const int32_t sectors = (f->ibl - 1) / v->secsize + 1;
  const int32_t maxSteps = (int32_t{f->eoesct} - f->bgnsct) / sectors + 1;
  for (;;) {
    if (f->nextidx >= kNoBlock) return -1;
    if (++f->idxsteps > maxSteps) return -2;
    const int64_t lsn = int64_t{f->bgnsct} + 1 + f->nextidx;
    if (lsn + sectors - 1 > f->eoesct) return -2;
    if (ib_blkred(f, static_cast<uint16_t>(lsn), f->secbuf, static_cast<int16_t>(sectors)) != 0) return -2;
    f->nextidx = Be24(f->secbuf + 5);
    if (f->secbuf[0] != 0xFF) return 0;
  }
}

int16_t ib_ism_read(ibfil_s* f, uint32_t addr, int16_t index, uint8_t* buf) {
  if (!f || !f->open || !f->blkbuf) return Fail(31);
  ibvol_s* v = Vol(f->dev);
  if (!v || f->drl < 1) return Fail(11);
  const int32_t sectors = (f->dbl - 1) / v->secsize + 1;
  if (index < 0 || (int32_t{index} + 1) * f->drl > f->dbl) return Fail(11);
  const int64_t lsn = int64_t{f->bgnsct} + 1 + addr;
  if (addr >= kNoBlock || lsn + sectors - 1 > f->eoesct) return Fail(11);
  if (f->ismblk != static_cast<int32_t>(addr)) {
    if (f->blkdirty) {
      if (ib_blckio(f, 1, f->curblk) != 0) return -1;
      f->blkdirty = 0;
    }
    f->curblk = 65535;
    f->ismblk = -1;
    if (ib_blkred(f, static_cast<uint16_t>(lsn), f->blkbuf, static_cast<int16_t>(sectors)) != 0) return -1;
    f->ismblk = static_cast<int32_t>(addr);
  }
  std::memcpy(buf, f->blkbuf + index * f->drl, f->drl);
  SetErr(0);
  return 0;
}

int16_t ib_ism_sread(ibfil_s* f, uint8_t* buf) {
  if (!f || !f->open) return Fail(31);
  if (f->ismend) return Fail(35);
  const int32_t step = int32_t{f->keylen} + 4;
  const int32_t limit = std::min<int32_t>(f->ibl, kIbSectorBuffer);
  int32_t cur = static_cast<int16_t>(f->idxcur);
  for (;;) {
    cur += step;
    f->idxcur = static_cast<uint16_t>(cur);
    if (cur >= 0 && cur + step <= limit && f->secbuf[cur] != 0xFF) {
      const uint8_t* e = f->secbuf + cur + f->keylen;
      const uint32_t addr = Be24(e);
      if (f->secbuf[0] != 0) return ib_ism_read(f, addr, e[3], buf);
      f->nextidx = addr;  // a higher-level block: down to the block it points to
    }
    int16_t r = fd_ism_nxtidx(f);
    if (r == -1) {
      f->ismend = 1;
      return Fail(35);
    }
    if (r != 0) return Fail(11);
    cur = 5 - f->keylen;
  }
}

int16_t ib_lp_open(ibfil_s* f, int16_t load) {
  if (!f) return Fail(99);
  if (f->open) return Fail(31);
  if (!IsDiskette(f->dev)) return Fail(98);
  char name[17];
  NormaliseName(name, f->name);
  std::memcpy(f->name, name, 17);
  if (f->mode != 0 || static_cast<uint8_t>(name[0]) <= 0x20) return Fail(99);
  if (load && ib_vload(f->dev) != 0) return -1;
  ibvol_s* v = Vol(f->dev);
  if (!v) return Fail(99);
  int16_t slot = ibfil_check(f->dev, name);
  if (slot < 0) return Fail(33);
  f->slot = slot;
  if (fat_ibf(f) != 0) return -1;
  if (f->ismflg || f->itype) return Fail(11);
  if (f->reclen != 256 || f->blklen != 256) return Fail(98);
  f->trkbuf = new (std::nothrow) uint8_t[static_cast<size_t>(v->spt) * v->secsize];
  if (!f->trkbuf) return Fail(1);
  f->trkfirst = f->trklast = -1;
  f->curblk = 65535;
  f->ismblk = -1;
  f->open = 1;
  f->pos = 0;
  f->blkdirty = f->trkdirty = 0;
  f->blkbuf = new (std::nothrow) uint8_t[static_cast<size_t>(BlockBufferBytes(*f, *v))];
  if (!f->blkbuf) {
    Release(f);
    return Fail(1);
  }
  St().itypeOffset = St().skipBytes;
  SetErr(0);
  return 0;
}

static int16_t LpTransfer(ibfil_s* f, uint8_t* buf, bool write) {
  if (!f || !f->open) return Fail(31);
  if (f->ismflg || f->itype) return Fail(11);
  ibvol_s* v = Vol(f->dev);
  if (!v) return Fail(11);
  int16_t c = 0, h = 0, s = 0;
  logtoabs(static_cast<int16_t>(v->spt), f->bgnsct, &c, &h, &s);
  uint16_t st = write ? WriteSectors(buf, 1, f->dev, 1, 1, c, h, s, v->density)
                      : ReadSectors(buf, 1, f->dev, 1, 1, c, h, s, v->density, false);
  if (st == kStatusNotReady) return Fail(2);
  if (write && st == kStatusProtected) return Fail(37);
  if (!StatusOk(st)) return Fail(11);
  SetErr(0);
  return 0;
}

int16_t ib_lp_read(ibfil_s* f, uint8_t* buf) { return LpTransfer(f, buf, false); }
int16_t ib_lp_write(ibfil_s* f, const uint8_t* buf) { return LpTransfer(f, const_cast<uint8_t*>(buf), true); }

int16_t ib_lp_close(ibfil_s* f) {
  if (!f || !f->open) return Fail(31);
  Release(f);
  return 0;
}

}  // extern "C"
