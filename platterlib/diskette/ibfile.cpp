// Files on an IBM-format diskette: one contiguous extent, records packed into blocks of
// whole sectors, one block and one track buffered.
#include <algorithm>
#include <cstring>
#include <new>

#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/ib_internal.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/filecore/position.h"

namespace diskette {

// The buffer must hold the larger of the two block sizes. ib_blckio moves secperblk sectors, while
// ib_ism_read moves a data block of dbl bytes whose sectors fd_shl_red stored in bufsec: 1000
// bytes in 256-byte sectors need 4 sectors, so 1024 bytes.
int32_t BlockBufferBytes(const ibfil_s& f, const ibvol_s& v) {
  return std::max<int32_t>(std::max<int32_t>(f.bufsec, f.secperblk), 1) * v.secsize;
}

// Unsaved changes in either buffer are dropped here, so a caller that wants them kept writes them
// back first, as ib_close does.
void Release(ibfil_s* f) {
  delete[] f->trkbuf;
  delete[] f->blkbuf;
  f->trkbuf = nullptr;
  f->blkbuf = nullptr;
  f->trkfirst = f->trklast = -1;
  // 65535 means no block is loaded, which is why record access refuses block numbers above 65534.
  f->curblk = 65535;
  f->ismblk = -1;
  f->open = 0;
  f->pos = 0;
  f->blkdirty = 0;
  f->trkdirty = 0;
}

namespace {

uint8_t* Label(const ibvol_s& v, int slot) { return v.labels + slot * kIbLabelSize; }

// One bit stands for one block written since ib_open cleared the map: block 10 is bit 2 of byte 1.
// Blocks outside 0 to 4095 read as not written.
bool Written(const ibfil_s& f, int32_t b) {
  return b >= 0 && b < 4096 && (f.written[b >> 3] & (1 << (b & 7)));
}
void MarkWritten(ibfil_s& f, int32_t b) {
  if (b >= 0 && b < 4096) f.written[b >> 3] = static_cast<uint8_t>(f.written[b >> 3] | (1 << (b & 7)));
}

// The track-end rule of block transfers: a block that would run past the end of its track
// starts on the next track instead. Returns the sectors passed over.
int32_t TrackEndSkip(const ibvol_s& v, int32_t lsn, int32_t spb) {
  // With 26 sectors per track and 4-sector blocks, sector 24 is the 25th of its track; 25 + 4 - 1
  // = 28 runs past 26, so 2 sectors are passed over and the block starts at 26. With only cylSkip
  // set, this happens on head 1 alone, where the next track is on another cylinder.
  const State& s = St();
  const int32_t spt = v.spt;
  const int32_t head = (lsn % (2 * spt)) / spt, sec = lsn % spt + 1;
  if (sec + spb - 1 > spt && (s.trackSkip || (s.cylSkip && head == 1))) return spt - sec + 1;
  return 0;
}

// Records in a plain file from its start up to the end sector, walking the blocks with
// the track-end rule.
int32_t WalkRecords(const ibvol_s& v, int32_t start, int32_t end, int32_t spb, int32_t rpb) {
  // Each block begun at or before end adds rpb, and starting at -rpb takes the last of them off
  // again. For a data end of 8, a start of 0 and 4-sector blocks without skips, the steps at 0, 4
  // and 8 give 2 * rpb. A start past the end gives -rpb, which fat_ibf raises to 0.
  int32_t count = -rpb;
  for (int32_t l = start; l <= end;) {
    l += TrackEndSkip(v, l, spb);
    l += spb;
    count += rpb;
  }
  return count;
}

// The label built from the context, whatever the mode.
void BuildLabel(ibfil_s* f, const ibvol_s& v) {
  uint8_t* l = Label(v, f->slot);
  const State& s = St();
  // Blanks go in first, so the fields not set below stay spaces.
  std::memset(l, ' ', kIbLabelSize);
  std::memcpy(l, "HDR1", 4);
  if (f->ismflg) l[4] = 'M';
  NormaliseName(reinterpret_cast<char*>(l + 5), f->name);
  PutDigits(l + 22, 5, f->blklen);
  l[27] = f->itype ? 'R' : f->recperblk > 1 ? 'B' : ' ';
  PutLabelSector(v, l + 28, f->bgnsct);
  l[33] = static_cast<uint8_t>('0' + v.density);
  PutLabelSector(v, l + 34, f->eoesct);
  l[43] = f->itype ? 'I' : (!f->ismflg && f->recperblk == 1 && f->blklen <= v.secsize) ? 'H' : 'E';
  if (f->mltind == 1 || f->mltind == 2) {
    l[44] = f->mltind == 1 ? 'C' : 'L';
    if (f->mltseq) PutDigits(l + 45, 2, f->mltseq);
  }
  Date d = Today();
  PutDigits(l + 47, 2, d.year % 100);
  PutDigits(l + 49, 2, d.month);
  PutDigits(l + 51, 2, d.day);
  PutDigits(l + 53, 4, f->reclen);
  // The bytes between the last record and the data end, which fat_ibf takes off again to recover
  // numrec. Ten 128-byte records at 4 to a block leave 2 places of the third block unused, so the
  // offset is 256.
  int32_t offset = 0;
  if (f->itype) {
    offset = (int32_t{f->eodsct} - f->bgnsct) * v.secsize - int32_t{f->reclen} * f->numrec;
  } else if (f->recperblk > 0) {
    int32_t rem = f->numrec % f->recperblk;
    offset = rem ? (f->recperblk - rem) * f->reclen : 0;
  }
  PutDigits(l + 57, 5, offset);
  l[73] = f->ismflg ? 'D' : s.methodSP ? ' ' : 'S';
  PutLabelSector(v, l + 74, f->eodsct);
}

int16_t Fail(int16_t err, int16_t result = -1) {
  SetErr(err);
  return result;
}

// The sizes of a new plain file's blocks; false when the lengths make no file.
bool PlainLengthsOk(const ibfil_s& f) {
  return f.reclen >= 1 && f.reclen <= f.blklen && f.blklen <= kIbMaxBlock;
}

}  // namespace

int16_t ReleaseBlockBuffer(ibfil_s* f) {
  // The write-back needs curblk to find its sectors, so it comes before the number is forgotten.
  // It normally reaches only the track buffer; the diskette gets the data when another track is
  // needed or at ib_close.
  if (f->blkdirty) {
    if (ib_blckio(f, 1, f->curblk) != 0) return -1;
    f->blkdirty = 0;
  }
  f->curblk = 65535;
  // Indexed data blocks share blkbuf, so their number has to be forgotten along with curblk.
  f->ismblk = -1;
  return 0;
}

int16_t BringBlock(ibfil_s* f, int32_t b, bool readIt) {
  if (f->curblk == b) return 0;
  if (ReleaseBlockBuffer(f) != 0) return -1;
  if (readIt) {
    if (ib_blckio(f, 0, static_cast<uint16_t>(b)) != 0) return -1;
  } else {
    // The places of records not yet written in this block carry the fill character instead of
    // bytes left from the previous block.
    std::memset(f->blkbuf, filchr_get(), static_cast<size_t>(BlockBufferBytes(*f, *Vol(f->dev))));
  }
  // Set only after the contents are in place; a failed read leaves the buffer marked as holding
  // nothing.
  f->curblk = static_cast<uint16_t>(b);
  return 0;
}

}  // namespace diskette

using namespace diskette;

extern "C" {

// Turns the label in the file's slot into extent, lengths and record counts. ib_open and
// ib_lp_open rely on it before they allocate buffers, because it sets the sectors per block.
int16_t fat_ibf(ibfil_s* f) {
  ibvol_s* v = f ? Vol(f->dev) : nullptr;
  if (!v || f->slot < 0 || f->slot >= kIbSlots) return Fail(99);
  const State& s = St();
  const uint8_t* l = Label(*v, f->slot);
  f->ismflg = l[4] == 'M';
  int32_t blk = Digits(l + 22, 5), rec = Digits(l + 53, 4);
  // A label without a record length is taken as one record per block.
  if (rec < 1) rec = blk;
  int32_t start = LabelSector(*v, l + 28), eoe = LabelSector(*v, l + 34), eod = LabelSector(*v, l + 74);
  // While reading, the lengths set in State replace those of the label, and rbSkip moves the start
  // forward by whole sectors.
  if (s.rbOn && f->mode == 0) {
    blk = s.rbBlk;
    rec = s.rbRec;
    start += s.rbSkip;
  }
  f->itype = l[43] == 'I';
  const int32_t offset = Digits(l + 57, 5);
  f->mltind = l[44] == 'L' ? 2 : l[44] == 'C' ? 1 : 0;
  f->mltseq = static_cast<uint8_t>(Digits(l + 45, 2));
  // The label is taken as it stands, but no sector of it may lie off the diskette: every
  // transfer stays on the medium. A reversed extent or data end leaves no record to reach.
  const int32_t disk = DiskEnd(*v);
  // The data end is the sector after the last used one, so it may equal the end of the diskette;
  // the extent end is itself part of the file and may not. Lengths are checked before they are
  // narrowed to 16 bits.
  if (start < 0 || start >= disk || eoe < 0 || eoe >= disk || eod < 0 || eod > disk ||
      blk > 65535 || rec > 65535) {
    f->numrec = f->maxrec = 0;
    return Fail(11);
  }
  f->blklen = static_cast<uint16_t>(blk);
  f->reclen = static_cast<uint16_t>(rec);
  f->bgnsct = static_cast<uint16_t>(start);
  f->eoesct = f->limsct = static_cast<uint16_t>(eoe);
  f->eodsct = static_cast<uint16_t>(eod);
  f->numrec = f->maxrec = 0;
  // Not an error here: the file just has no records, and ib_open refuses the zero length later
  // with 98.
  if (rec < 1) return 0;
  const int32_t ss = v->secsize;
  if (f->itype) {
    f->recperblk = f->secperblk = f->bufsec = 1;
    // Ten 128-byte sectors with an offset of 80 hold (1280 - 80) / 100 = 12 records of 100 bytes.
    f->numrec = std::max<int32_t>(((eod - start) * ss - offset) / rec, 0);
    f->maxrec = std::max<int32_t>((eoe - start + 1) * ss / rec, 0);
    return 0;
  }
  // Blocks take whole sectors: 300 bytes in 128-byte sectors need (300 - 1) / 128 + 1 = 3.
  const int32_t rpb = blk / rec, spb = blk >= 1 ? (blk - 1) / ss + 1 : 1;
  f->recperblk = static_cast<int16_t>(std::min<int32_t>(rpb, 32767));
  f->secperblk = f->bufsec = static_cast<int16_t>(spb);
  if (rpb < 1) return 0;
  if (!s.trackSkip && !s.cylSkip) {
    // Six sectors of 2-sector blocks with 4 records each give 12 places; an offset of 256 with
    // 128-byte records takes 2 off, leaving 10.
    f->numrec = ((eod - start) / spb) * rpb - offset / rec;
    f->maxrec = ((eoe - start + 1) / spb) * rpb;
  } else {
    f->numrec = WalkRecords(*v, start, eod, spb, rpb) - offset / rec;
    f->maxrec = WalkRecords(*v, start, eoe, spb, rpb);
  }
  // A data end or extent end before the start holds nothing, whatever the offset says.
  if (f->numrec < 0) f->numrec = 0;
  if (f->maxrec < 0) f->maxrec = 0;
  return 0;
}

// Changes only the label held in memory. Mode 0 is refused, so a file opened for reading keeps its
// label.
int16_t ibf_fat(ibfil_s* f) {
  ibvol_s* v = f ? Vol(f->dev) : nullptr;
  if (!v || f->mode == 0 || f->slot < 0 || f->slot >= kIbSlots) return -1;
  BuildLabel(f, *v);
  return 0;
}

// Moves the whole track that contains lsn, in either direction. It leaves trkdirty alone; callers
// clear that flag only after a successful write.
int16_t ib_cyldio(ibfil_s* f, int16_t write, uint16_t lsn) {
  ibvol_s* v = Vol(f->dev);
  if (!f->trkbuf || !v) return Fail(99);
  int16_t c = 0, h = 0, s = 0;
  logtoabs(static_cast<int16_t>(v->spt), lsn, &c, &h, &s);
  ibtrack_s t{f->dev, f->trkbuf, v->spt, v->density};
  int e = 0;
  int r = write ? ib_chwrt(t, c, h, &e) : ib_chred(t, c, h, &e);
  if (r != 0) {
    // A failed read may have changed part of the buffer, so it no longer counts as any track.
    // After a failed write the contents are still valid and the range stays.
    if (!write) f->trkfirst = f->trklast = -1;
    return Fail(11);
  }
  f->trkfirst = static_cast<int16_t>(abstolog(static_cast<int16_t>(v->spt), c, h, 1));
  f->trklast = static_cast<int16_t>(f->trkfirst + v->spt - 1);
  return 0;
}

// Goes sector by sector through the one-track buffer, so a request may cross tracks: with 26
// sectors per track, 4 sectors from 24 take two from track 0-25 and two from track 26-51. A write
// also loads the track first, because whole tracks are written back and the neighbouring sectors
// must survive.
static int16_t SectorIo(ibfil_s* f, bool write, uint16_t lsn, uint8_t* buf, int16_t count) {
  ibvol_s* v = Vol(f->dev);
  if (!v || !f->trkbuf) return Fail(99);
  const int32_t ss = v->secsize, limit = DiskEnd(*v);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = int32_t{lsn} + i;
    // Checked for each sector, so the sectors before the limit have already been copied when this
    // fails.
    if (s >= limit) return Fail(11);
    if (s < f->trkfirst || s > f->trklast) {
      // The changed track has to go out before the next one overwrites the buffer.
      if (f->trkdirty) {
        if (ib_cyldio(f, 1, static_cast<uint16_t>(f->trkfirst))) return -1;
        f->trkdirty = 0;
      }
      if (ib_cyldio(f, 0, static_cast<uint16_t>(s))) return -1;
    }
    uint8_t* t = f->trkbuf + (s - f->trkfirst) * ss;
    if (write) {
      std::memcpy(t, buf + i * ss, static_cast<size_t>(ss));
      f->trkdirty = 1;
    } else {
      std::memcpy(buf + i * ss, t, static_cast<size_t>(ss));
    }
  }
  SetErr(0);
  return 0;
}

int16_t ib_blkred(ibfil_s* f, uint16_t lsn, uint8_t* buf, int16_t count) {
  return SectorIo(f, false, lsn, buf, count);
}

int16_t ib_blkwrt(ibfil_s* f, uint16_t lsn, const uint8_t* buf, int16_t count) {
  // The cast is only to share SectorIo, which does not store into buf when writing.
  return SectorIo(f, true, lsn, const_cast<uint8_t*>(buf), count);
}

// Finds a block's first sector and moves the block between blkbuf and the track buffer. With a
// track-end rule on, skipCount in the shared State grows as blocks are passed over, so positions
// depend on the blocks having been visited in ascending order since ib_open.
int16_t ib_blckio(ibfil_s* f, int16_t write, uint16_t block) {
  ibvol_s* v = Vol(f->dev);
  if (!f->blkbuf || !v) return Fail(31);
  State& s = St();
  int32_t lsn = int32_t{f->secperblk} * block + f->bgnsct + s.skipCount;
  if (!s.itemType && (s.trackSkip || s.cylSkip)) {
    int32_t skip = TrackEndSkip(*v, lsn, f->secperblk);
    lsn += skip;
    // Kept for the blocks that follow: they all lie further on by the same number of sectors.
    // Moving the same block again finds it already at the track start and adds nothing.
    s.skipCount += skip;
  }
  // Refused here, since the cast to 16 bits would wrap round to a sector near the start.
  if (lsn > 65535) return Fail(11);
  return write ? ib_blkwrt(f, static_cast<uint16_t>(lsn), f->blkbuf, f->secperblk)
               : ib_blkred(f, static_cast<uint16_t>(lsn), f->blkbuf, f->secperblk);
}

int16_t ib_open(ibfil_s* f) {
  State& s = St();
  s.skipCount = 0;
  if (!f) return Fail(99);
  if (f->open) return Fail(31);
  if (!IsDiskette(f->dev)) return Fail(98);
  if (f->mode != 0) {
    int32_t st = 0;
    // Drive states that may pass are sensed up to four times with a pause after each. Status 16 is
    // repeated as well and, if it stays, gives error 37 below.
    for (int i = 0; i < 4; ++i) {
      st = fdd_sense(f->dev);
      if (st != kStatusNotReady && st != 16) break;
      rawfddio::Pause(1000);
    }
    if ((st & 0xF0) == 0x60) return Fail(2);
    if ((st & 0xF0) == 0x10) return Fail(37);
  }
  char name[17];
  NormaliseName(name, f->name);
  std::memcpy(f->name, name, 17);
  if (f->mode > 6 || static_cast<uint8_t>(name[0]) <= 0x20) return Fail(99);
  if (ib_vload(f->dev) != 0) return -1;
  ibvol_s* v = Vol(f->dev);
  const int32_t ss = v->secsize;

  int16_t slot = ibfil_check(f->dev, name);
  f->existing = 0;
  bool make = true;
  if (slot >= 0) {
    f->slot = slot;
    // For a name that exists, mode 1 fails, 0 and 6 use the file as it is, 3 starts it again
    // inside its old extent, 4 appends, and 2 and 5 replace it. For a missing name, 0 and 6 fail
    // with 33 and the others create it.
    switch (f->mode) {
      case 1:
        return Fail(36);
      case 0:
      case 6:
      case 3:
      case 4:
        if (fat_ibf(f) != 0) return -1;
        f->existing = 1;
        make = false;
        if (f->mode == 3) {
          f->eodsct = f->bgnsct;
          f->numrec = 0;
        } else if (f->mode == 4) {
          // Appending may go past the labelled extent up to this limit. eoesct keeps the old end
          // until ib_close finds that the data went beyond it.
          f->limsct = eoe_ext(f->dev, f->eoesct);
          const int32_t sectors = int32_t{f->limsct} - f->bgnsct + 1;
          if (f->itype) {
            f->maxrec = f->reclen ? sectors * ss / f->reclen : 0;
          } else if (f->secperblk > 0) {
            f->maxrec = f->recperblk * (sectors / f->secperblk);
          }
        }
        break;
      default:  // 2, 5: the old label goes; the new file keeps its slot
        // The label goes before usemap_creat runs, and the free area is read from the volume only
        // after both.
        ib_fatclr(f, slot);
        usemap_creat(f->dev);
        f->existing = 1;
        break;
    }
  }
  if (make) {
    if (f->mode == 0 || f->mode == 6) return Fail(33);
    if (slot < 0) slot = ibfre_check(f->dev);
    if (slot < 0 || v->frelen == 0 || v->fretotal == 0) return Fail(23);
    f->slot = slot;
    f->bgnsct = v->frestart;
    f->eoesct = f->limsct = v->freend;
    f->eodsct = v->frestart;
    f->numrec = 0;
    f->itype = 0;
    f->mltind = f->mltseq = 0;
    if (s.itemType || f->mkitype) {
      if (f->reclen < 1) return Fail(98);
      f->itype = 1;
      f->recperblk = f->secperblk = f->bufsec = 1;
      // Item-type records ignore block borders, so the block is simply one sector.
      f->blklen = static_cast<uint16_t>(ss);
      f->maxrec = (int32_t{f->eoesct} - f->bgnsct + 1) * ss / f->reclen;
    } else {
      if (!PlainLengthsOk(*f)) return Fail(98);
      const int32_t rpb = f->blklen / f->reclen, spb = (f->blklen - 1) / ss + 1;
      f->recperblk = static_cast<int16_t>(rpb);
      f->secperblk = f->bufsec = static_cast<int16_t>(spb);
      // A requested count is rounded up to whole blocks: 10 records at 4 to a block and 2 sectors
      // per block take 3 blocks, so 6 sectors, and maxrec becomes 12. Without a request the file
      // gets the whole free area, and ib_close cuts a new one down to what was used.
      if (f->maxrec >= 1) {
        const int64_t sectors = int64_t{spb} * ((f->maxrec - 1) / rpb + 1);
        if (sectors > v->frelen) return Fail(23);
        f->eoesct = f->limsct = static_cast<uint16_t>(f->bgnsct + sectors - 1);
        f->maxrec = static_cast<int32_t>(sectors / spb) * rpb;
      } else {
        f->maxrec = (v->frelen / spb) * rpb;
        if (f->maxrec < 1) return Fail(23);
      }
    }
  }
  // Also catches labels that fat_ibf accepted with no usable record length, before anything is
  // allocated.
  if (f->reclen < 1 || (!f->itype && f->reclen > f->blklen) || f->blklen > kIbMaxBlock) return Fail(98);

  f->trkbuf = new (std::nothrow) uint8_t[static_cast<size_t>(v->spt) * ss];
  if (!f->trkbuf) return Fail(1);
  f->trkfirst = f->trklast = -1;
  f->curblk = 65535;
  f->ismblk = -1;
  f->open = 1;
  f->pos = f->mode == 4 ? f->numrec : 0;
  f->blkdirty = f->trkdirty = 0;
  // Records below this number were on the diskette at open, so ib_write reads their blocks before
  // changing them. With 10 such records at 4 to a block, block 2 (from record 8) is read, while
  // block 3 (from record 12) starts filled.
  f->datarec = f->existing && (f->mode == 4 || f->mode == 6) ? f->numrec : 0;
  f->idx = shl1::Cursor();
  std::memset(f->written, 0, sizeof f->written);
  // This has to stand between the two allocations: fd_shl_red reads through the track buffer and
  // sets bufsec, which decides the size of the block buffer.
  if (f->existing && f->ismflg && (f->mode == 0 || f->mode == 6)) {
    if (fd_shl_red(f) != 0) {
      Release(f);
      return Fail(11);
    }
  }
  f->blkbuf = new (std::nothrow) uint8_t[static_cast<size_t>(BlockBufferBytes(*f, *v))];
  if (!f->blkbuf) {
    Release(f);
    return Fail(1);
  }
  s.itypeOffset = s.skipBytes;
  SetErr(0);
  return 0;
}

// Closes without writing buffers or label, so changes still in memory are lost.
int16_t ib_dmycls(ibfil_s* f) {
  if (!f || !f->open) return Fail(31);
  Release(f);
  return 0;
}

int16_t ib_close(ibfil_s* f) {
  if (!f || !f->open) return Fail(31);
  if (f->mode == 0) {
    Release(f);
    return 0;
  }
  // The block goes first, because it is written into the track buffer; the other way round, the
  // last block would miss the diskette. A failure at either step still frees the buffers and
  // leaves the label unwritten.
  if (f->blkdirty) {
    if (ib_blckio(f, 1, f->curblk) != 0) {
      Release(f);
      return -1;
    }
    f->blkdirty = 0;
  }
  if (f->trkdirty) {
    if (ib_cyldio(f, 1, static_cast<uint16_t>(f->trkfirst)) != 0) {
      Release(f);
      return -1;
    }
    f->trkdirty = 0;
  }
  // Mode 6 changes records in place, and its label is not rewritten.
  if (f->mode == 6) {
    Release(f);
    return 0;
  }
  ibvol_s* v = Vol(f->dev);
  const State& s = St();
  // Sectors up to the end of the last record's block: 10 records at 4 to a block and 2 sectors per
  // block use 3 * 2 = 6, plus the sectors skipped at track ends. Item-type files count bytes
  // instead: 12 records of 100 bytes fill 10 sectors of 128.
  int32_t used = 0;
  if (f->numrec > 0) {
    if (f->itype) {
      used = (int32_t{f->reclen} * f->numrec + s.itypeOffset - 1) / v->secsize + 1;
    } else {
      used = ((f->numrec - 1) / f->recperblk + 1) * f->secperblk + s.skipCount;
    }
  }
  if (used == 0) {
    Release(f);
    return 0;
  }
  const int32_t eod = f->bgnsct + used;
  f->eodsct = static_cast<uint16_t>(eod);
  // A new file or one replaced in mode 2 is cut to its data, and an appended one grows if it has
  // to; otherwise the extent stays. With start 100 and 6 sectors used, the data end is 106 and the
  // extent end 105.
  if (!f->existing || f->mode == 2 || (f->mode == 4 && eod - 1 > f->eoesct)) {
    f->eoesct = static_cast<uint16_t>(eod - 1);
  }
  BuildLabel(f, *v);
  int16_t r = ib_lblwrt(f->dev, f->slot);
  Release(f);
  return r == 0 ? 0 : -1;
}

int16_t ib_read(ibfil_s* f, int32_t rec, uint8_t* buf) {
  if (!f || !f->open) return Fail(31);
  // An indexed file is exempt, since its numrec comes from the label and not from its index.
  if (!f->ismflg && rec >= f->numrec) return Fail(35);
  // An indexed file is read in place up to the end of its extent, never into the next file's.
  if (f->ismflg && rec >= f->maxrec) return Fail(35);
  if (rec < 0) return Fail(32);
  if (f->itype) {
    int16_t r = itype_red(f, rec, buf);
    if (r == 0) f->pos = rec;
    return r;
  }
  if (f->recperblk < 1) return Fail(98);
  // Record 10 at 4 records to a block is place 2 of block 2.
  const int32_t b = rec / f->recperblk, idx = rec % f->recperblk;
  if (b > 65534) return Fail(35);
  if (BringBlock(f, b, true) != 0) return -1;
  std::memcpy(buf, f->blkbuf + idx * f->reclen, f->reclen);
  // The position is left on the record just read; ib_sread and ib_sread2 move it on.
  f->pos = rec;
  SetErr(0);
  return 0;
}

int16_t ib_write(ibfil_s* f, int32_t rec, const uint8_t* buf) {
  if (!f || !f->open || f->mode == 0) return Fail(31);
  // Code 35 for a full extent is what mlt_ib_swrite waits for to continue on the next diskette.
  if (rec >= f->maxrec) return Fail(35);
  if (rec < 0) return Fail(32);
  if (f->itype) {
    int16_t r = itype_wrt(f, rec, buf);
    if (r == 0) {
      f->pos = rec;
      if (rec + 1 > f->numrec) f->numrec = rec + 1;
    }
    return r;
  }
  if (f->recperblk < 1) return Fail(98);
  const int32_t b = rec / f->recperblk, idx = rec % f->recperblk;
  if (b > 65534) return Fail(35);
  // The other records of a block that holds data are kept: existing data is read,
  // as is a block this open wrote before.
  if (BringBlock(f, b, int64_t{b} * f->recperblk < f->datarec || Written(*f, b)) != 0) return -1;
  std::memcpy(f->blkbuf + idx * f->reclen, buf, f->reclen);
  f->blkdirty = 1;
  // Without this mark, coming back to the block later in the same open would fill it afresh and
  // lose the records put in now.
  MarkWritten(*f, b);
  f->pos = rec;
  if (rec + 1 > f->numrec) f->numrec = rec + 1;
  SetErr(0);
  return 0;
}

int16_t ib_sread(ibfil_s* f, uint8_t* buf) {
  if (!f) return Fail(31);
  // Indexed files of organisation 0 opened for reading follow their index; others go by record
  // number. The position counts up in both cases.
  int16_t r = f->mode == 0 && f->ismflg && f->ismorg == 0 && f->open ? ib_ism_sread(f, buf)
                                                                     : ib_read(f, f->pos, buf);
  if (r == 0) ++f->pos;
  return r;
}

int16_t ib_sread2(ibfil_s* f, uint8_t* buf) {
  if (!f) return Fail(31);
  // Goes by record number even for an indexed file, unlike ib_sread.
  int16_t r = ib_read(f, f->pos, buf);
  if (r == 0) ++f->pos;
  return r;
}

int16_t ib_swrite(ibfil_s* f, const uint8_t* buf) {
  if (!f) return Fail(31);
  int16_t r = ib_write(f, f->pos, buf);
  if (r == 0) ++f->pos;
  return r;
}

// A position no record number can hold is refused (35) and the position stays.
int16_t ib_seek(ibfil_s* f, int32_t offset, int16_t origin) {
  if (!f) return 0;
  int32_t pos = 0;
  if (!filecore::SeekPosition(f->pos, f->numrec, offset, origin, &pos)) return Fail(35);
  f->pos = pos;
  return 0;
}

// Reserves an extent and writes its label without opening the file. The data end equals the start,
// so a later open finds no records.
int16_t ib_alloc(ibfil_s* f) {
  if (!f || f->maxrec < 1 || !PlainLengthsOk(*f)) return Fail(99);
  if (ib_vload(f->dev) != 0) return -1;
  ibvol_s* v = Vol(f->dev);
  char name[17];
  NormaliseName(name, f->name);
  std::memcpy(f->name, name, 17);
  if (ibfil_check(f->dev, name) >= 0) return Fail(36);
  int16_t slot = ibfre_check(f->dev);
  if (slot < 0 || v->frelen == 0 || v->fretotal == 0) return Fail(23);
  const int32_t rpb = f->blklen / f->reclen, spb = (f->blklen - 1) / v->secsize + 1;
  // Rounds up to whole blocks: 10 records at 4 to a block give (10 + 3) / 4 = 3 blocks.
  const int64_t sectors = int64_t{spb} * ((f->maxrec + rpb - 1) / rpb);
  if (sectors > v->frelen) return Fail(23);
  f->slot = slot;
  f->itype = 0;
  f->recperblk = static_cast<int16_t>(rpb);
  f->secperblk = f->bufsec = static_cast<int16_t>(spb);
  f->bgnsct = v->frestart;
  f->eoesct = f->limsct = static_cast<uint16_t>(v->frestart + sectors - 1);
  f->eodsct = v->frestart;
  BuildLabel(f, *v);
  return ib_lblwrt(f->dev, slot) == 0 ? 0 : -1;
}

int16_t ib_unlnk(ibfil_s* f) {
  if (!f) return Fail(99);
  if (ib_vload(f->dev) != 0) return -1;
  char name[17];
  NormaliseName(name, f->name);
  std::memcpy(f->name, name, 17);
  int16_t slot = ibfil_check(f->dev, name);
  if (slot < 0) return Fail(33);
  ib_fatclr(f, slot);
  return ib_lblwrt(f->dev, slot) == 0 ? 0 : -1;
}

int16_t ib_data_unlnk(ibfil_s* f) {
  if (!f) return -1;
  if (ib_vload(f->dev) != 0) return -1;
  ibvol_s* v = Vol(f->dev);
  int16_t slot = ibfil_check(f->dev, "DATA             ");
  if (slot < 0) return -1;
  const uint8_t* l = Label(*v, slot);
  // Only an empty DATA file over the full default extent is removed: its data end must equal its
  // start. Any other DATA file stays, and -1 is returned without setting an error code.
  if (std::memcmp(l + 28, "01001", 5) != 0 || std::memcmp(l + 74, "01001", 5) != 0 ||
      std::memcmp(l + 34, "74126", 5) != 0) {
    return -1;
  }
  ib_fatclr(f, slot);
  return ib_lblwrt(f->dev, slot) == 0 ? 0 : -1;
}

}  // extern "C"
