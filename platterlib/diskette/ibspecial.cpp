// Item-type files (records as one byte stream over the sectors), indexed files (SHL1 label,
// index blocks, data blocks) and LANPLAN sheet files (header sector read and written whole).
#include <algorithm>
#include <cstring>
#include <new>

#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/ib_internal.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/filecore/shl1.h"

using namespace diskette;

namespace {

int16_t Fail(int16_t err, int16_t result = -1) {
  SetErr(err);
  return result;
}

// The blocks of an indexed file, counted from the sector after its label, inside its extent.
class IsmBlocks final : public shl1::BlockReader {
 public:
  IsmBlocks(ibfil_s* f, const ibvol_s& v) : f_(f), ss_(v.secsize) {}
  // Addresses count from the sector after the label: with bgnsct 100, address 5 is sector 106, and
  // 1000 bytes in 256-byte sectors cover 106 to 109. The last of these must still lie in the
  // extent. buf needs room for whole sectors, not just for bytes.
  bool ReadBlock(uint32_t addr, int32_t bytes, uint8_t* buf) override {
    const int32_t sectors = (bytes - 1) / ss_ + 1;
    const int64_t lsn = int64_t{f_->bgnsct} + 1 + addr;
    if (bytes < 1 || addr >= shl1::kNoBlock || lsn + sectors - 1 > f_->eoesct) return false;
    return ib_blkred(f_, static_cast<uint16_t>(lsn), buf, static_cast<int16_t>(sectors)) == 0;
  }
  // The label sector is not counted; a reversed extent gives 0.
  int32_t Blocks() const override { return std::max(0, int32_t{f_->eoesct} - f_->bgnsct); }

 private:
  // Not owned. The readers are made on the stack for one call and must not outlive the file
  // context.
  ibfil_s* f_;
  int32_t ss_;
};

// Rebuilds the header from the fields fd_shl_red saved, so that function must have run first.
// secbuf cannot serve for this, as it is handed on to the index walk.
shl1::Header HeaderOf(const ibfil_s& f) {
  shl1::Header h;
  h.org = f.ismorg;
  h.drl = f.drl;
  h.dbl = f.dbl;
  h.ibl = f.ibl;
  h.keylen = f.keylen;
  h.firstIdx = f.firstidx;
  return h;
}

// Loads item-type block (sector) b into the block buffer, writing a changed one back first.
int16_t LoadItemBlock(ibfil_s* f, int32_t b) {
  if (b > 65534) return Fail(35);
  // Read even before a write: a record may cover only part of the sector, and the bytes around it
  // must be kept.
  return BringBlock(f, b, true);
}

// The byte walk shared by item-type reading and writing.
int16_t ItemWalk(ibfil_s* f, int32_t rec, uint8_t* data, bool write) {
  ibvol_s* v = Vol(f->dev);
  if (!f->blkbuf || !v) return Fail(31);
  State& s = St();
  const int32_t ss = v->secsize, spt = v->spt;
  // Records follow one another without regard to sectors. With 100-byte records, 128-byte sectors
  // and no offset, record 3 starts at byte 300, which is byte 44 of block 2; 84 bytes fit there
  // and 16 go to block 3.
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
      // True when the rest of the record would end beyond the track. With 26 sectors of 128 bytes,
      // 60 bytes from byte 100 of sector 26 would end in a 27th, so the 28 bytes left in the
      // sector are passed over. The test repeats for each sector, so several may be skipped.
      if (((sec - 1) * ss + left + o - 1) / ss >= spt && (s.trackSkip || (s.cylSkip && head == 1))) {
        // Kept in State so that the records after this one are shifted by the same bytes. As with
        // skipCount, positions therefore depend on going through the file in order.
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
    // The next sector is loaded only while bytes remain, so a record ending exactly on a sector
    // border does not touch the one after it. A changed block is written back by this load.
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
  // The cast only serves the shared walk, which does not store into data when writing.
  return ItemWalk(f, rec, const_cast<uint8_t*>(buf), true);
}

int16_t fd_shl_red(ibfil_s* f) {
  ibvol_s* v = Vol(f->dev);
  if (!v) return -1;
  // Goes through the track buffer, so trkbuf must be allocated already.
  if (ib_blkred(f, f->bgnsct, f->secbuf, 1) != 0) return -1;
  shl1::Header h;
  if (!shl1::ParseHeader(f->secbuf, _etoan, kIbMaxBlock, &h)) return -1;
  f->ismorg = h.org;
  f->ismprm5 = h.p5;
  f->ismprm14 = h.p14;
  f->ismprm15 = h.p15;
  f->drl = h.drl;
  f->dbl = h.dbl;
  f->ibl = h.ibl;
  f->keylen = h.keylen;
  f->shl26 = h.h26;
  f->firstidx = h.firstIdx;
  f->addr32 = h.a32;
  f->addr36 = h.a36;
  f->addr57 = h.a57;
  // ib_open sizes the block buffer from this after the call, so that a whole data block fits.
  f->bufsec = static_cast<int16_t>((f->dbl - 1) / v->secsize + 1);
  f->idx = shl1::Cursor();
  // Other organisations have no index walk to start; ib_sread reads them by record number.
  if (f->ismorg != 0) return 0;
  IsmBlocks blocks(f, *v);
  return shl1::Begin({h, f->idx, f->secbuf, blocks}) == shl1::kOk ? 0 : -1;
}

// 0 loaded; -1 end of the chain; -2 a block outside the extent, unreadable, or a chain
// longer than the extent has blocks (a cycle).
int16_t fd_ism_nxtidx(ibfil_s* f) {
  ibvol_s* v = Vol(f->dev);
  if (!v) return -2;
  IsmBlocks blocks(f, *v);
  shl1::Header h = HeaderOf(*f);
  return static_cast<int16_t>(shl1::NextIndexBlock({h, f->idx, f->secbuf, blocks}));
}

int16_t ib_ism_read(ibfil_s* f, uint32_t addr, int16_t index, uint8_t* buf) {
  if (!f || !f->open || !f->blkbuf) return Fail(31);
  ibvol_s* v = Vol(f->dev);
  // The index is checked against the block layout before it is used as an offset into blkbuf.
  if (!v || !shl1::RecordInBlock(HeaderOf(*f), index)) return Fail(11);
  if (f->ismblk != static_cast<int32_t>(addr)) {
    // Also sets curblk and ismblk to none, so a failed read leaves no block claimed and ib_read
    // cannot take an indexed block for one of its own.
    if (int16_t r = ReleaseBlockBuffer(f)) return r;
    IsmBlocks blocks(f, *v);
    if (!blocks.ReadBlock(addr, f->dbl, f->blkbuf)) return Fail(11);
    f->ismblk = static_cast<int32_t>(addr);
  }
  std::memcpy(buf, f->blkbuf + index * f->drl, f->drl);
  SetErr(0);
  return 0;
}

int16_t ib_ism_sread(ibfil_s* f, uint8_t* buf) {
  if (!f || !f->open) return Fail(31);
  ibvol_s* v = Vol(f->dev);
  if (!v) return Fail(11);
  IsmBlocks blocks(f, *v);
  shl1::Header h = HeaderOf(*f);
  uint32_t block = 0;
  uint8_t index = 0;
  // The index supplies the data block and the place in it, and ib_ism_read fetches the record. The
  // end of the index gives 35, the same code ib_read uses past the last record.
  switch (shl1::NextEntry({h, f->idx, f->secbuf, blocks}, &block, &index)) {
    case shl1::kOk: return ib_ism_read(f, block, index, buf);
    case shl1::kEnd: return Fail(35);
    default: return Fail(11);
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
  // With load 0 the volume must have been set up earlier; otherwise Vol gives null and the open
  // fails with 99.
  if (load && ib_vload(f->dev) != 0) return -1;
  ibvol_s* v = Vol(f->dev);
  if (!v) return Fail(99);
  int16_t slot = ibfil_check(f->dev, name);
  if (slot < 0) return Fail(33);
  f->slot = slot;
  if (fat_ibf(f) != 0) return -1;
  if (f->ismflg || f->itype) return Fail(11);
  // Only files of single 256-byte records are accepted as sheets.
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

// Moves the file's first sector straight between the caller's buffer and the drive, past both file
// buffers. buf must hold one sector.
static int16_t LpTransfer(ibfil_s* f, uint8_t* buf, bool write) {
  if (!f || !f->open) return Fail(31);
  if (f->ismflg || f->itype) return Fail(11);
  ibvol_s* v = Vol(f->dev);
  if (!v) return Fail(11);
  int16_t c = 0, h = 0, s = 0;
  logtoabs(static_cast<int16_t>(v->spt), f->bgnsct, &c, &h, &s);
  uint16_t st = write ? WriteSectors(buf, 1, f->dev, 1, 1, c, h, s, v->density)
                      : ReadSectors(buf, 1, f->dev, 1, 1, c, h, s, v->density, false);
  // These two states are picked out before the general check so that the caller can tell them from
  // a failed transfer.
  if (st == kStatusNotReady) return Fail(2);
  if (write && st == kStatusProtected) return Fail(37);
  if (!StatusOk(st)) return Fail(11);
  SetErr(0);
  return 0;
}

int16_t ib_lp_read(ibfil_s* f, uint8_t* buf) { return LpTransfer(f, buf, false); }
int16_t ib_lp_write(ibfil_s* f, const uint8_t* buf) { return LpTransfer(f, const_cast<uint8_t*>(buf), true); }

// Nothing needs writing back, because ib_lp_write has already gone to the drive.
int16_t ib_lp_close(ibfil_s* f) {
  if (!f || !f->open) return Fail(31);
  Release(f);
  return 0;
}

}  // extern "C"
