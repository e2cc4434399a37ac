// Files of a PTOS volume: look-up, open and close, records through a one-block buffer,
// creation with a size, delete, rename, indexed files in key order, LANPLAN first sectors.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/cp932.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/filecore/position.h"
#include "platterlib/filecore/shl1.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/ptos_internal.h"

using namespace ptos;

namespace {

// Stores the error code and hands back the result, so a failing path is one statement. A path that
// returns -1 without it leaves the code already stored.
int16_t Fail(int16_t err, int16_t result = -1) {
  St().err = err;
  return result;
}

// Pads with blanks to eight characters and cuts a longer name; the result has no terminating zero.
// "ABC" becomes ABC and five blanks, and a null name becomes all blanks.
void FormatName(char out[8], const char* name) {
  int n = 0;
  while (n < 8 && name && name[n]) {
    out[n] = name[n];
    ++n;
  }
  while (n < 8) out[n++] = ' ';
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Sectors per block, rounded up: a block of 300 bytes takes 2 sectors, one of 256 takes 1. A block
// therefore starts on a sector boundary.
int32_t Spb(const ptfil_s* f) { return (f->blklen + 255) / 256; }

// Counts whole blocks only, with both ends of the area included. Sectors 10 to 19 with 512-byte
// blocks of 4 records give 10 / 2 * 4 = 20 records; a leftover sector that cannot hold a block
// adds nothing.
int32_t CapacityOf(const ptfil_s* f, int64_t first, int64_t last) {
  if (f->rpb < 1 || last < first) return 0;
  int64_t c = (last - first + 1) / Spb(f) * f->rpb;
  return int32_t(std::min<int64_t>(c, 0x7FFFFFFF));
}

// The file record's buffers: new[] and delete[] only, here and wherever a record is ended.
void FreeBuffers(ptfil_s* f) {
  // Each pointer is nulled after its delete, so a second call does no harm and pt_read can tell a
  // record without a buffer.
  delete[] f->buf;
  f->buf = nullptr;
  delete[] f->ahead;
  f->ahead = nullptr;
  f->aheadCap = f->aheadCount = 0;
  f->nextLeft = 0;  // nothing of the window is left to read in order
  delete[] f->written;
  f->written = nullptr;
  f->writtenBlocks = 0;
}

// Block 10 is bit 2 of byte 1. A block beyond the map counts as not written.
bool Written(const ptfil_s* f, int32_t b) {
  return b >= 0 && b < f->writtenBlocks && (f->written[b / 8] & (1 << (b % 8)));
}

// Files are addressed from the sector after the volume's index area. The sum is made in 64 bits so
// that a large block number cannot wrap before the callers check its range.
int64_t BlockSector(const ptvol_s* v, const ptfil_s* f, int32_t b) {
  return int64_t(v->idxSize) + f->first + int64_t(b) * Spb(f);
}

int16_t BlkRed(ptfil_s* f, ptvol_s* v, int32_t b) {
  // A new file's blocks that never reached the disk read as fill, not as what lay there.
  if (!f->exists && !Written(f, b)) {
    std::memset(f->buf, 0x40, size_t(f->blklen));
    return 0;
  }
  int64_t s = BlockSector(v, f, b);
  if (s < 0 || s > 0x7FFFFFFF) return -1;
  int32_t spb = Spb(f);
  // The buffer is sized in whole sectors, so the run fits.
  return ReadRun(f->buf, v, int32_t(s), spb);
}

// The bit is set only after the write has succeeded, so BlkRed goes on giving fill for a new
// file's block that failed to reach the disk.
int16_t BlkWrt(ptfil_s* f, ptvol_s* v, int32_t b) {
  int64_t s = BlockSector(v, f, b);
  if (s < 0 || s > 0x7FFFFFFF) return -1;
  if (WriteRun(f->buf, v, int32_t(s), Spb(f)) != 0) return -1;
  if (b >= 0 && b < f->writtenBlocks) f->written[b / 8] |= uint8_t(1 << (b % 8));
  return 0;
}

// Brings block b into the buffer (writing a dirty other block back); fresh: for writing.
int16_t Fetch(ptfil_s* f, ptvol_s* v, int32_t b) {
  if (f->bufBlock == b) return 0;
  // If the write-back fails, the buffer keeps its block and stays dirty, so the changes are still
  // there for another try.
  if (f->dirty && f->bufBlock >= 0) {
    if (BlkWrt(f, v, f->bufBlock) != 0) return -1;
    f->dirty = 0;
  }
  if (BlkRed(f, v, b) != 0) {
    // A failed read may have left part of another block in the buffer. With -1 no block number
    // matches, and the next call reads again.
    f->bufBlock = -1;
    return -1;
  }
  f->bufBlock = b;
  return 0;
}

// Blocks a sequential read moves in one transfer: whole tracks of the disk, and at least
// 256 KB, counted in whole blocks.
int32_t AheadBlocks(const ptvol_s* v, const ptfil_s* f) {
  // With 512-byte blocks and tracks shorter than 256 KB, this gives 262144 / 512 = 512 blocks. A
  // block larger than the transfer size still gets a window of one.
  const int64_t track = int64_t(v->spt) * v->secLen;
  const int64_t bytes = std::max<int64_t>(int64_t(256) << 10, track);
  const int64_t perBlock = int64_t(Spb(f)) * 256;
  return int32_t(std::max<int64_t>(1, bytes / perBlock));
}

// Block b of a file opened for reading, out of the read-ahead window: read in order, the
// blocks from b on come in one transfer, as many as the window holds and the file has
// records for; read out of order, b alone. Null when the disk fails.
const uint8_t* AheadBlock(ptfil_s* f, ptvol_s* v, int32_t b) {
  const int64_t perBlock = int64_t(Spb(f)) * 256;
  if (f->aheadCount > 0 && b >= f->aheadFirst && b - f->aheadFirst < f->aheadCount)
    return f->ahead + (b - f->aheadFirst) * perBlock;
  // The window is allocated at the first block needed, so a file that is opened but never read
  // this way costs no large buffer.
  if (!f->ahead) {
    f->aheadCap = AheadBlocks(v, f);
    f->ahead = new (std::nothrow) uint8_t[size_t(f->aheadCap * perBlock)];
    if (!f->ahead) {
      f->aheadCap = 0;
      return nullptr;
    }
  }
  // Blocks that hold records, the last perhaps partly filled: 10 records at 4 a block make 3.
  const int32_t blocks = int32_t((int64_t(f->count) + f->rpb - 1) / f->rpb);
  // aheadNext is zero after an open, so a first read at block 0 already counts as reading in
  // order.
  const int32_t n = b == f->aheadNext ? std::max(1, std::min(f->aheadCap, blocks - b)) : 1;
  // The window is declared empty before the transfer, so a failed read cannot leave old block
  // numbers standing over half-replaced bytes.
  f->aheadCount = 0;
  f->nextLeft = 0;  // the window is read again
  const int64_t s = BlockSector(v, f, b);
  if (s < 0 || s + int64_t(n) * Spb(f) > 0x7FFFFFFF) return nullptr;
  if (ReadRun(f->ahead, v, int32_t(s), n * Spb(f)) != 0) return nullptr;
  f->aheadFirst = b;
  f->aheadCount = n;
  f->aheadNext = b + n;
  return f->ahead;
}

// The blocks of an indexed file, counted from the sector after its label; index and data
// blocks lie inside the file's area.
class IsmBlocks final : public shl1::BlockReader {
 public:
  IsmBlocks(ptvol_s* v, ptfil_s* f) : v_(v), f_(f) {}
  // The length is rounded up to whole sectors, and the buffer must have room for them. With first
  // 100 and last 149 there are 49 sectors: address 0 is sector 101 of the file area, and address
  // 48 is the last one accepted.
  bool ReadBlock(uint32_t addr, int32_t bytes, uint8_t* buf) override {
    const int32_t n = (bytes + 255) / 256;
    if (n < 1 || int64_t(addr) + n > Blocks()) return false;
    return ReadRun(buf, v_, int32_t(v_->idxSize + int64_t(f_->first) + 1 + addr), n) == 0;
  }
  int32_t Blocks() const override { return std::max<int32_t>(0, f_->last - f_->first); }

 private:
  ptvol_s* v_;
  ptfil_s* f_;
};

// Rebuilds the header from the fields pt_shl_red saved, so it is of use only after that call has
// succeeded.
shl1::Header HeaderOf(const ptfil_s* f) {
  shl1::Header h;
  h.org = f->ismorg;
  h.drl = f->dreclen;
  h.dbl = f->dblklen;
  h.ibl = f->iblklen;
  h.keylen = f->keylen;
  h.firstIdx = uint32_t(f->firstIdx);
  return h;
}

}  // namespace

extern "C" {

// Mode 0 succeeds when the file is there, any other mode when it is not. The name must be eight
// characters padded with blanks, as FormatName makes it. The index is filled in only on a match
// and may be null; no error code is set here.
int16_t pt_fchk(ptvol_s* vol, int16_t drive, const char* name, int16_t mode, int16_t* index) {
  for (int i = 0; i < vol->lblCount; ++i) {
    const uint8_t* e = vol->lblEntry + i * 16;
    if (e[9] != uint8_t(drive)) continue;
    bool same = true;
    for (int k = 0; k < 8 && same; ++k) {
      // A kanji's two bytes match exactly: a trail byte is no letter.
      if (cp932::IsLead(e[k]) && k + 1 < 8) {
        same = e[k] == uint8_t(name[k]) && e[k + 1] == uint8_t(name[k + 1]);
        ++k;
      } else {
        same = Upper(char(e[k])) == Upper(name[k]);
      }
    }
    if (!same) continue;
    if (index) *index = int16_t(i);
    return mode == 0 ? 0 : -1;
  }
  return mode == 0 ? -1 : 0;
}

// Fills the file record from a label as it lies on disk, in EBCDIC. Returns -1 when it is no file
// label and -2 when its lengths cannot be used; the callers turn these into different error codes.
// f->mode must be set before the call.
int16_t get_ptosf(ptfil_s* f, const uint8_t* raw) {
  uint8_t l[128];
  _etoan(l, raw, 128);
  if (l[0] != 'H') return -1;
  const char* c = reinterpret_cast<const char*>(l);
  f->ismflg = l[4] == 'M';
  inttosj(f->name, l + 5, 8, 0);
  f->drive = uint8_t(l[21] - '0');
  int32_t rf = atoln(c + 53, 4), bl = atoln(c + 22, 5);
  // Lengths forced through the shared state replace the label's own, but only for reading, so they
  // cannot find their way into a label written at close.
  bool forced = St().forced && f->mode == 0;
  if (forced) {
    rf = St().fReclen;
    bl = St().fBlklen;
  }
  f->unused = atoln(c + 57, 5);
  f->date = atoln(c + 47, 6);
  f->first = get_xadr(l + 27) + (forced ? St().fOffset : 0);
  f->last = get_xadr(l + 33);
  f->eod = get_xadr(l + 73);
  // A record length of 0 in the label means one record per block, so the block length serves for
  // both.
  int32_t rl = rf == 0 ? bl : rf;
  // Lengths beyond a 16-bit block offset, or a record longer than its block, are refused.
  if (rf < 0 || rl < 1 || bl < rl || bl > kMaxBlock || f->first < 0) return -2;
  f->reclenField = uint16_t(rf);
  f->blklen = bl;
  f->reclen = rl;
  f->rpb = int16_t(bl / rl);
  // The label gives the unused tail of the last block in bytes: 256 bytes with 128-byte records
  // are 2 records. The cap at one block guards against a damaged field.
  f->unusedRecs = int16_t(std::min<int32_t>(std::max<int32_t>(f->unused, 0) / rl, f->rpb));
  f->capacity = CapacityOf(f, f->first, f->last);
  // eod is the sector after the last used block. With first 100, eod 106, 512-byte blocks and 4
  // records a block, 2 of them unused, the count is 6 / 2 * 4 - 2 = 10. The clamp keeps a damaged
  // label from giving a negative count or one beyond the area.
  int64_t cnt = (int64_t(f->eod) - f->first) / Spb(f) * f->rpb - f->unusedRecs;
  f->count = int32_t(std::clamp<int64_t>(cnt, 0, f->capacity));
  f->extEnd = f->last;
  return 0;
}

// Works on a label in ASCII; the caller translates it afterwards. For an existing file only the
// end, unused and extent fields are replaced, so the buffer must already hold the old label and
// the rest of it survives.
int16_t set_ptosf(uint8_t* l, ptvol_s* vol, ptfil_s* f) {
  char* c = reinterpret_cast<char*>(l);
  if (!f->exists) {
    std::memset(l, ' ', 128);
    std::memcpy(l, "HDR1", 4);
    if (f->ismflg) l[4] = 'M';
    sjtoint(l + 5, f->name, 8, 0);
    l[21] = char('0' + f->drive);
    ltoan(c + 22, f->blklen, 5);
    set_xadr(l + 27, f->first, vol->wide);
    int32_t d = Today();
    itoan(c + 47, int16_t(d / 10000 % 100), 2);
    itoan(c + 49, int16_t(d / 100 % 100), 2);
    itoan(c + 51, int16_t(d % 100), 2);
    // The field stays blank when a record fills its block, the case get_ptosf handles as a record
    // length of 0.
    if (f->reclen != f->blklen) ltoan(c + 53, f->reclen, 4);
  }
  int32_t unused = 0;
  // The inverse of what get_ptosf does: 10 records of 128 bytes at 4 a block leave 2 free, so 256
  // bytes are stored.
  if (f->rpb > 0 && f->count % f->rpb) unused = (f->rpb - f->count % f->rpb) * f->reclen;
  if (f->rpb == 1 || unused == 0) std::memset(l + 57, ' ', 5);
  else ltoan(c + 57, unused, 5);
  int32_t rpb = f->rpb > 0 ? f->rpb : 1;
  // Rounds up to whole blocks: 10 records at 4 a block are 3 blocks, which at 2 sectors each from
  // sector 100 put the end at 106.
  int32_t eod = int32_t((int64_t(rpb) + f->count - 1) / rpb * Spb(f) + f->first);
  f->eod = eod;
  set_xadr(l + 73, eod, vol->wide);
  // Records added in mode 4 may have run past the old extent. In the other modes the area keeps
  // its size, however few records it holds.
  if (f->exists && f->mode == 4 && eod - 1 > f->last) f->last = eod - 1;
  set_xadr(l + 33, f->last, vol->wide);
  return 0;
}

static int16_t FopenBody(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* f, int16_t mode,
                         int16_t reclen, int16_t blklen, int16_t ismflg, int16_t ismorg) {
  // Mode 0 reads an existing file and mode 6 updates one; 1 creates and refuses an existing name;
  // 2 and 5 delete an existing file and start anew; 3 empties an existing file and 4 appends to
  // it, and both create it when it is absent.
  if (mode < 0 || mode > 6) return Fail(98);
  char nm[8];
  FormatName(nm, name);
  // Buffers from an earlier use are released before the record is cleared, or they would leak. A
  // record used for the first time must therefore be filled with zeros by the caller.
  FreeBuffers(f);
  std::memset(f, 0, sizeof(*f));
  f->mode = uint8_t(mode);
  // Zero would mean that block 0 is already loaded, and Fetch would hand out an empty buffer.
  f->bufBlock = -1;
  f->ismBlock = -1;
  f->exists = 1;
  if (mode != 0 && !ClaimWriter(vol)) return -1;
  int16_t idx = -1;
  bool found = pt_fchk(vol, drive, nm, 0, &idx) == 0;
  if (!found) {
    if (mode == 0 || mode == 6) return Fail(33);
    f->exists = 0;
  } else if (mode == 1) {
    return Fail(36);
  } else if (mode == 2 || mode == 5) {
    // The deletion comes before the searches below, so the old file's label slot and sectors are
    // free for the new one to take.
    if (pt_unlink(vol, drive, nm) != 0) return Fail(36);
    f->exists = 0;
  }
  f->mode = uint8_t(mode);
  if (f->exists) {
    f->index = idx;
    uint8_t lbl[128];
    if (pt_lblred(lbl, idx, vol) != 0) return Fail(33);
    int16_t g = get_ptosf(f, lbl);
    if (g == -1) return Fail(33);
    if (g != 0) return Fail(98);
    // Only the count is dropped: the file keeps its area, and writing may go up to the old
    // capacity.
    if (mode == 3) f->count = 0;
    if (mode == 4) {
      // Appending may run on past the file's last sector as far as extEnd. The added sectors are
      // marked as used only at close, once it is known how many were needed.
      f->extEnd = uuaext_sch(vol, f->last);
      f->capacity = CapacityOf(f, f->first, f->extEnd);
      f->pos = f->count;
    }
    if ((mode == 0 || mode == 6) && f->ismflg) {
      if (pt_shl_red(vol, f) != 0) return Fail(11);
    }
  } else {
    if (reclen < 1 || blklen < reclen) return Fail(98);
    int16_t slot = f_lblsch(vol);
    if (slot < 0) return Fail(23);
    int32_t len = 0;
    // With no size known yet, the new file is lent the whole area found. Nothing is marked as used
    // until FcloseBody cuts it to the blocks written.
    int32_t area = uuafre_sch(vol, 0, &len);
    if (area < 0) return Fail(23);
    f->index = slot;
    f->first = area;
    f->last = f->extEnd = area + len - 1;
    std::memcpy(f->name, nm, 8);
    f->drive = uint8_t(drive);
    f->reclen = reclen;
    f->rpb = int16_t(blklen / reclen);
    // The block is cut to whole records: 100-byte records in 256-byte blocks give 2 a block and a
    // length of 200.
    f->blklen = f->rpb * reclen;
    f->reclenField = f->reclen == f->blklen ? 0 : uint16_t(reclen);
    f->capacity = CapacityOf(f, f->first, f->last);
    f->ismflg = ismflg ? 1 : 0;
    f->ismorg = uint8_t(ismorg);
    f->dblklen = f->iblklen = uint16_t(f->blklen);
    // One bit per block with one block to spare, all zero at first, so that BlkRed gives fill for
    // blocks never written.
    int32_t blocks = f->capacity / f->rpb + 1;
    f->written = new (std::nothrow) uint8_t[size_t(blocks) / 8 + 1]();
    if (!f->written) return Fail(11);
    f->writtenBlocks = blocks;
  }
  int32_t size = f->blklen;
  // pt_ism_read loads data blocks into this same buffer, so it must hold the longest of the
  // lengths. Rounding to whole sectors matters because transfers fill whole sectors.
  if (f->ismflg) size = std::max({size, int32_t(f->dblklen), int32_t(f->iblklen)});
  size = (size + 255) / 256 * 256;
  f->buf = new (std::nothrow) uint8_t[size_t(size)]();
  if (!f->buf) {
    FreeBuffers(f);
    return Fail(11);
  }
  St().err = 0;
  return 0;
}

static int16_t FcloseBody(ptvol_s* vol, ptfil_s* f) {
  if (f->mode == 0) {
    FreeBuffers(f);
    return 0;
  }
  // Data goes out before the label, so a failed write here leaves the label without a count for
  // records that never arrived.
  if (f->dirty && f->bufBlock >= 0) {
    if (BlkWrt(f, vol, f->bufBlock) != 0) {
      FreeBuffers(f);
      return Fail(11);
    }
    f->dirty = 0;
  }
  // Mode 6 leaves the label as it was read.
  if (f->mode == 6) {
    FreeBuffers(f);
    return 0;
  }
  uint8_t lbl[128];
  if (f->exists) {
    if (pt_lblred(lbl, f->index, vol) != 0) {
      FreeBuffers(f);
      return -2;
    }
    // The label is translated in place, changed and translated back, which preserves the fields
    // set_ptosf does not touch.
    _etoan(lbl, lbl, 128);
    int32_t oldLast = f->last;
    set_ptosf(lbl, vol, f);
    _atoen(lbl, lbl, 128);
    if (f->last > oldLast) {
      uuause_set(vol, oldLast + 1, f->last);
      vol->uuaChanged = 1;
    }
  } else {
    // A new file without records leaves no trace: neither its label nor its sectors have been
    // recorded so far.
    if (f->count < 1) {
      FreeBuffers(f);
      return 0;
    }
    if (lbltbl_add(vol, f) != 0) {
      FreeBuffers(f);
      return -1;
    }
    vol->lblChanged = 1;
    // Gives back the unused part of the borrowed area: 10 records at 4 a block, 2 sectors each
    // from sector 100, end at 105. This must come before set_ptosf and uuause_set, which both take
    // the extent from f->last.
    f->last = int32_t((int64_t(f->rpb) + f->count - 1) / f->rpb * Spb(f) + f->first - 1);
    set_ptosf(lbl, vol, f);
    _atoen(lbl, lbl, 128);
    uuause_set(vol, f->first, f->last);
    vol->uuaChanged = 1;
  }
  int16_t w = pt_lblwrt(lbl, f->index, vol);
  FreeBuffers(f);
  if (w != 0) return Fail(11);
  St().err = 0;
  return 0;
}

int16_t pt_read(int32_t rec, uint8_t* buffer, ptvol_s* vol, ptfil_s* f) {
  if (!f->buf) return Fail(31);
  if (rec < 0 || rec >= f->count) return Fail(35);
  if (f->mode == 0 && !f->ismflg) {
    // Nothing is written through a file opened for reading: its blocks come from the window,
    // and a reader going on in order finds the next record without dividing.
    const uint8_t* at;
    // nextAt points just behind the record read last, and nextLeft tells how many more its block
    // holds. Both hold good only while the window stays unchanged, so AheadBlock and FreeBuffers
    // reset nextLeft.
    if (rec == f->nextRec && f->nextLeft > 0 && f->nextAt) {
      at = f->nextAt;
      --f->nextLeft;
    } else {
      const uint8_t* block = AheadBlock(f, vol, rec / f->rpb);
      if (!block) {
        f->nextLeft = 0;
        return Fail(11);
      }
      at = block + (rec % f->rpb) * f->reclen;
      // Record 5 at 4 a block is the second of its block, so 4 - 1 - 1 = 2 follow it.
      f->nextLeft = f->rpb - rec % f->rpb - 1;
    }
    std::memcpy(buffer, at, size_t(f->reclen));
    f->nextRec = rec + 1;
    f->nextAt = at + f->reclen;
    // The position is left on the record just read, not after it; pt_sread and pt_sread2 do the
    // stepping.
    f->pos = rec;
    St().err = 0;
    return 0;
  }
  // In a mode that writes, records come from the buffer pt_write changes, so one not yet on disk
  // is read as last written.
  if (Fetch(f, vol, rec / f->rpb) != 0) return Fail(11);
  std::memcpy(buffer, f->buf + (rec % f->rpb) * f->reclen, size_t(f->reclen));
  f->pos = rec;
  St().err = 0;
  return 0;
}

int16_t pt_write(int32_t rec, const uint8_t* buffer, ptvol_s* vol, ptfil_s* f) {
  if (f->mode == 0 || !f->buf) return Fail(31);
  if (rec < 0 || rec >= f->capacity) return Fail(35);
  // The block is read before it is changed, so its other records survive. It goes to disk later,
  // when Fetch needs the buffer for another block or at close.
  if (Fetch(f, vol, rec / f->rpb) != 0) return Fail(11);
  std::memcpy(f->buf + (rec % f->rpb) * f->reclen, buffer, size_t(f->reclen));
  f->dirty = 1;
  // Rewriting an earlier record leaves the count alone; writing beyond the end takes in the
  // records skipped over as well.
  if (rec + 1 > f->count) f->count = rec + 1;
  f->pos = rec;
  St().err = 0;
  return 0;
}

int16_t pt_sread(uint8_t* buffer, ptvol_s* vol, ptfil_s* f) {
  // The next record of the block in hand, as pt_read would find it, without the call.
  if (f->pos == f->nextRec && f->nextLeft > 0 && f->mode == 0 && !f->ismflg && f->buf &&
      f->nextAt && f->pos < f->count) {
    std::memcpy(buffer, f->nextAt, size_t(f->reclen));
    --f->nextLeft;
    f->nextAt += f->reclen;
    // The position and nextRec move together, which keeps the test above true for the following
    // record. A seek elsewhere parts them, and the read goes through pt_read.
    f->nextRec = ++f->pos;
    St().err = 0;
    return 0;
  }
  int16_t r;
  // Here the index cursor decides which record comes next and the position merely counts, so
  // pt_seek does not move such a reader. Other organisations are read in block order.
  if (f->ismflg && f->ismorg == 0 && f->mode == 0) {
    r = pt_ism_sread(buffer, vol, f);
    if (r == 0) ++f->pos;
    return r;
  }
  r = pt_read(f->pos, buffer, vol, f);
  if (r == 0) ++f->pos;
  return r;
}

// Hands out a pointer into the read-ahead window instead of copying. It holds only until a later
// read refills the window or the buffers are freed.
int16_t pt_sread_run(const uint8_t** records, int32_t* count, ptvol_s* vol, ptfil_s* f) {
  *records = nullptr;
  *count = 0;
  if (!f->buf || f->mode != 0 || f->ismflg) return Fail(31);
  const int32_t rec = f->pos;
  if (rec < 0 || rec >= f->count) return Fail(35);
  const int32_t b = rec / f->rpb;
  const uint8_t* block = AheadBlock(f, vol, b);
  f->nextLeft = 0;  // a record read after the run finds its place anew
  if (!block) return Fail(11);
  // The rest of the current block comes first. With two 128-byte records a block and blocks 0 to 9
  // in the window, record 3 gives 1 here and 8 * 2 = 16 more below, 17 in all, up to record 19.
  int64_t n = f->rpb - rec % f->rpb;
  // Blocks that fill their sectors exactly lie end to end in the window: the run goes on to
  // the window's last block.
  if (int64_t(f->rpb) * f->reclen == int64_t(Spb(f)) * 256)
    n += int64_t(f->aheadFirst + f->aheadCount - 1 - b) * f->rpb;
  // The last block may be only partly filled, so the run stops at the file's count.
  n = std::min<int64_t>(n, int64_t(f->count) - rec);
  *records = block + (rec % f->rpb) * f->reclen;
  *count = int32_t(n);
  f->pos = int32_t(rec + n);
  St().err = 0;
  return 0;
}

// Goes by record number even for an indexed file, where pt_sread may follow the keys.
int16_t pt_sread2(uint8_t* buffer, ptvol_s* vol, ptfil_s* f) {
  int16_t r = pt_read(f->pos, buffer, vol, f);
  if (r == 0) ++f->pos;
  return r;
}

// The position moves only on success, so a failed write can be repeated; at the end of the
// capacity it fails with 35.
int16_t pt_swrite(const uint8_t* buffer, ptvol_s* vol, ptfil_s* f) {
  int16_t r = pt_write(f->pos, buffer, vol, f);
  if (r == 0) ++f->pos;
  return r;
}

// A position no record number can hold is refused (35) and the position stays.
int16_t pt_seek(ptvol_s*, ptfil_s* f, int32_t offset, int16_t whence) {
  int32_t pos = 0;
  if (!filecore::SeekPosition(f->pos, f->count, offset, whence, &pos)) return Fail(35);
  f->pos = pos;
  return 0;
}

// The sectors and the block in the buffer stay as they are. The label learns of the new count only
// if the close writes it.
int16_t pt_fclr(ptfil_s* f) {
  f->count = 0;
  return 0;
}

static int16_t AllocBody(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* f, int16_t reclen,
                         int16_t blklen, int32_t count, int16_t ismflg, int16_t ismorg) {
  char nm[8];
  FormatName(nm, name);
  // Unlike an open, this writes the label at once and leaves no buffer, so the file must be opened
  // before its records can be read or written.
  FreeBuffers(f);
  std::memset(f, 0, sizeof(*f));
  f->bufBlock = -1;
  f->ismBlock = -1;
  if (!ClaimWriter(vol)) return -1;
  if (pt_fchk(vol, drive, nm, 1, nullptr) != 0) return Fail(36);
  if (reclen < 1 || blklen < reclen || count < 0) return Fail(98);
  f->reclen = reclen;
  f->rpb = int16_t(blklen / reclen);
  f->blklen = f->rpb * reclen;
  // The area is sized in blocks of the length asked for, before it is cut to whole records.
  int64_t sectors = (int64_t(f->rpb) + count - 1) / f->rpb * ((int32_t(blklen) + 255) / 256);
  // For 5 records of 100 bytes in blocks of 260, there are 2 records a block, so 3 blocks of 2
  // sectors make 6. The limit also keeps the narrowing casts below exact.
  if (sectors > 0xFFFFFF) return Fail(23);
  int16_t slot = f_lblsch(vol);
  int32_t len = 0;
  int32_t area = uuafre_sch(vol, int32_t(sectors), &len);
  if (slot < 0 || area < 0) return Fail(23);
  f->index = slot;
  f->first = area;
  // A count of 0 gives no sectors and a last sector just before the first. CapacityOf makes that 0
  // records, and nothing is marked as used below.
  f->last = int32_t(area + sectors - 1);
  f->extEnd = f->last;
  std::memcpy(f->name, nm, 8);
  f->drive = uint8_t(drive);
  f->reclenField = f->reclen == f->blklen ? 0 : uint16_t(reclen);
  f->ismflg = ismflg ? 1 : 0;
  f->ismorg = uint8_t(ismorg);
  f->capacity = CapacityOf(f, f->first, f->last);
  if (lbltbl_add(vol, f) != 0) return -1;
  vol->lblChanged = 1;
  uint8_t lbl[128];
  set_ptosf(lbl, vol, f);
  _atoen(lbl, lbl, 128);
  if (pt_lblwrt(lbl, f->index, vol) != 0) return Fail(11);
  if (sectors > 0) {
    uuause_set(vol, f->first, f->last);
    vol->uuaChanged = 1;
  }
  St().err = 0;
  return 0;
}

// The name must be padded to eight characters, since nothing here formats it.
int16_t pt_unlink(ptvol_s* vol, int16_t drive, const char* name) {
  if (!ClaimWriter(vol)) return -1;
  int16_t idx = -1;
  if (pt_fchk(vol, drive, name, 0, &idx) != 0) return Fail(33);
  uint8_t lbl[128];
  if (pt_lblred(lbl, idx, vol) != 0) return Fail(33);
  uint8_t a[128];
  _etoan(a, lbl, 128);
  if (a[0] != 'H') return Fail(33);
  // The extent is taken now because the label is overwritten below, and the sectors must still be
  // freed afterwards.
  int32_t first = get_xadr(a + 27), last = get_xadr(a + 33);
  uint8_t* e = vol->lblEntry + idx * 16;
  // The entry holds the label's sector number, high byte first, and label slots begin at sector
  // 13. It has to be read before the entries are moved.
  int slot = ((e[13] << 8) | e[14]) - 13;
  std::memset(a, ' ', 128);
  std::memcpy(a, "DDR1", 4);
  std::memcpy(a + 5, "DATA", 4);
  std::memcpy(a + 22, "00256", 5);
  set_xadr(a + 27, 0, vol->wide);
  set_xadr(a + 33, 0, vol->wide);
  set_xadr(a + 73, 0, vol->wide);
  _atoen(a, a, 128);
  // The disk label changes first; if that fails, the table and bitmap in memory still show the
  // file.
  if (pt_lblwrt(a, idx, vol) != 0) return Fail(11);
  // Closes the gap, since pt_fchk searches just the first lblCount entries; the entry left over at
  // the end is cleared.
  std::memmove(e, e + 16, size_t(vol->lblCount - idx - 1) * 16);
  std::memset(vol->lblEntry + (vol->lblCount - 1) * 16, 0, 16);
  --vol->lblCount;
  // Bits run from the high end here: slot 10 is mask 0x20 of byte 1.
  if (slot >= 0 && slot < 2048) vol->bitmap[slot / 8] &= uint8_t(~(0x80 >> (slot % 8)));
  vol->lblChanged = 1;
  vol->uuaChanged = 1;
  if (first >= 0 && uuafre_set(vol, first, last) != 0) return -1;
  St().err = 0;
  return 0;
}

int16_t pt_rename(ptvol_s* vol, int16_t drive, const char* oldName, const char* newName) {
  if (!ClaimWriter(vol)) return -1;
  // The new name is tested first, so renaming a file to its own name, even in other letter case,
  // fails with 36. Both names must be padded to eight characters.
  if (pt_fchk(vol, drive, newName, 1, nullptr) != 0) return Fail(36);
  int16_t idx = -1;
  if (pt_fchk(vol, drive, oldName, 0, &idx) != 0) return Fail(33);
  uint8_t lbl[128];
  if (pt_lblred(lbl, idx, vol) != 0) return Fail(11);
  char nm[8];
  std::memcpy(nm, newName, 8);
  // The label is still in EBCDIC, hence the last argument of 1; set_ptosf passes 0 because its
  // label is translated later.
  sjtoint(lbl + 5, nm, 8, 1);
  if (pt_lblwrt(lbl, idx, vol) != 0) return Fail(11);
  vol->lblChanged = 1;
  // The table follows only after the disk write has succeeded, so the two do not disagree about
  // the name.
  std::memcpy(vol->lblEntry + idx * 16, newName, 8);
  St().err = 0;
  return 0;
}

// Reads the index header from the file's first sector and sets the cursor to its start. No error
// code is stored here; FopenBody reports 11.
int16_t pt_shl_red(ptvol_s* vol, ptfil_s* f) {
  uint8_t* b = f->idxbuf;
  if (pt_sct_red(b, vol, vol->idxSize + f->first) != 0) return -1;
  shl1::Header h;
  if (!shl1::ParseHeader(b, etoan, kMaxBlock, &h)) return -1;
  f->ismorg = h.org;
  f->ism5 = h.p5;
  f->ism14 = h.p14;
  f->ism15 = h.p15;
  f->dreclen = h.drl;
  f->dblklen = h.dbl;
  f->iblklen = h.ibl;
  f->keylen = h.keylen;
  f->ism26 = h.h26;
  f->firstIdx = int32_t(h.firstIdx);
  f->ism32 = int32_t(h.a32);
  f->ism36 = int32_t(h.a36);
  f->ism57 = int32_t(h.a57);
  f->idx = shl1::Cursor();
  f->idx.next = 0;
  // Only organisation 0 is read in key order, so the others need no index block loaded.
  if (f->ismorg != 0) return 0;
  IsmBlocks blocks(vol, f);
  return shl1::Begin({h, f->idx, f->idxbuf, blocks}) == shl1::kOk ? 0 : -1;
}

// Any result but kOk becomes -1 without an error code, so the end and a damaged index look alike
// here; pt_ism_sread keeps them apart.
int16_t pt_ism_nxtidx(ptvol_s* vol, ptfil_s* f) {
  IsmBlocks blocks(vol, f);
  shl1::Header h = HeaderOf(f);
  return shl1::NextIndexBlock({h, f->idx, f->idxbuf, blocks}) == shl1::kOk ? 0 : -1;
}

int16_t pt_ism_read(ptvol_s* vol, ptfil_s* f, int32_t block, int16_t rec, uint8_t* buffer) {
  shl1::Header h = HeaderOf(f);
  if (!shl1::RecordInBlock(h, rec)) return Fail(11);
  // ismBlock remembers which data block the buffer holds, so entries that point into the same
  // block cost one read. A failed read forgets it, because the buffer may be half replaced.
  if (f->ismBlock != block) {
    IsmBlocks blocks(vol, f);
    if (block < 0 || !blocks.ReadBlock(uint32_t(block), f->dblklen, f->buf)) {
      f->ismBlock = -1;
      return Fail(11);
    }
    f->ismBlock = block;
  }
  std::memcpy(buffer, f->buf + rec * f->dreclen, f->dreclen);
  St().err = 0;
  return 0;
}

// A damaged index (a block outside the file, unreadable, or a chain that loops) is an error,
// not the end of the file.
int16_t pt_ism_sread(uint8_t* buffer, ptvol_s* vol, ptfil_s* f) {
  IsmBlocks blocks(vol, f);
  shl1::Header h = HeaderOf(f);
  uint32_t block = 0;
  uint8_t index = 0;
  switch (shl1::NextEntry({h, f->idx, f->idxbuf, blocks}, &block, &index)) {
    case shl1::kOk: return pt_ism_read(vol, f, int32_t(block), index, buffer);
    case shl1::kEnd: return Fail(35);
    default: return Fail(11);
  }
}

static int16_t LpFopenBody(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* f) {
  char nm[8];
  FormatName(nm, name);
  FreeBuffers(f);
  std::memset(f, 0, sizeof(*f));
  f->bufBlock = -1;
  f->ismBlock = -1;
  f->exists = 1;
  int16_t idx = -1;
  if (pt_fchk(vol, drive, nm, 0, &idx) != 0) return Fail(33);
  uint8_t lbl[128];
  if (pt_lblred(lbl, idx, vol) != 0) return Fail(33);
  int16_t g = get_ptosf(f, lbl);
  if (g == -1) return Fail(33);
  // get_ptosf sets ismflg before it checks the lengths, so an indexed file is reported with 11
  // even if its lengths are refused too.
  if (f->ismflg) return Fail(11);
  if (g != 0 || f->reclen != 256 || f->blklen != 256) return Fail(98);
  f->index = idx;
  f->buf = new (std::nothrow) uint8_t[256]();
  if (!f->buf) return Fail(11);
  return 0;
}

// Reads the file's first sector afresh on each call, whatever the record count says. The caller's
// buffer needs 256 bytes.
int16_t pt_lp_read(uint8_t* buffer, ptvol_s* vol, ptfil_s* f) {
  if (f->ismflg || !f->buf) return Fail(11);
  if (pt_sct_red(f->buf, vol, vol->idxSize + f->first) != 0) return Fail(11);
  std::memcpy(buffer, f->buf, 256);
  St().err = 0;
  return 0;
}

int16_t pt_lp_fclose(ptfil_s* f) {
  FreeBuffers(f);
  f->isOpen = 0;
  St().err = 0;
  return 0;
}

// A context with an open file is not opened or allocated again: that would drop its buffer
// and its unwritten block.
int16_t pt_fopen(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* f, int16_t mode,
                 int16_t reclen, int16_t blklen, int16_t ismflg, int16_t ismorg) {
  if (f->isOpen) return Fail(31);
  int16_t r = FopenBody(name, drive, vol, f, mode, reclen, blklen, ismflg, ismorg);
  // Set after the body has run, because the body clears the whole record.
  if (r == 0) f->isOpen = 1;
  return r;
}

int16_t pt_fclose(ptvol_s* vol, ptfil_s* f) {
  int16_t r = FcloseBody(vol, f);
  // Cleared even after a failed close: the buffers are gone by then, and the record may be opened
  // again.
  f->isOpen = 0;
  return r;
}

int16_t pt_alloc(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* f, int16_t reclen,
                 int16_t blklen, int32_t count, int16_t ismflg, int16_t ismorg) {
  if (f->isOpen) return Fail(31);
  // isOpen stays 0, so the same record can go straight to pt_fopen.
  return AllocBody(name, drive, vol, f, reclen, blklen, count, ismflg, ismorg);
}

int16_t pt_lp_fopen(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* f) {
  if (f->isOpen) return Fail(31);
  int16_t r = LpFopenBody(name, drive, vol, f);
  if (r == 0) f->isOpen = 1;
  return r;
}

}  // extern "C"
