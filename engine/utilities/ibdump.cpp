// The dump reader behind the file-dump viewer: one sector of a file's extent or one record
// at a time, from a diskette, a PTOS volume or a PC record file.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/utilities/ptosvol.h"
#include "engine/core/jobrun.h"
#include "engine/utilities/utilities.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace {

// Keeps one file open with a current position and hands out the sector or record at that position.
// IBDumpInit stores the Dump with the run only once every step has succeeded, so a failed start
// leaves none behind. IBDumpSeek moves the position, reads the unit into buf and copies it out,
// until IBDumpTerm or the end of the run closes the file. The position counts from 0 while first
// and last count from 1, so unit 1 is position 0. Without an open dump, seeking and asking for the
// size both answer -6.
struct Dump {
  ibmhdl_s h{};
  int16_t keep1 = 0, keep2 = 0;
  int16_t mode = 1;  // 1 sectors, 2 records
  int32_t first = 1, last = 1;
  std::vector<uint8_t> buf;
  int32_t pos = 0;
  int32_t secsize = 256;
  ptvol_s* vol = nullptr;
  uint16_t dev = 0;  // sector mode on a PTOS volume
};
void Release(Dump* d) {
  ibm_close(&d->h);
  ibm_drv_term(&d->h);
  utl::ClosePtos(d->vol);
  delete d;
}
// The run's dump; a run that ends before IBDumpTerm closes its file and gives its drive back.
struct DumpRun {
  Dump* d = nullptr;
  DumpRun() = default;
  DumpRun(const DumpRun&) = delete;
  DumpRun& operator=(const DumpRun&) = delete;
  ~DumpRun() {
    if (d) Release(d);
  }
};
Dump*& Cur() { return xfm::JobRun::Current().Part<DumpRun>().d; }

}  // namespace

extern "C" void IBDumpTerm(void) {
  Dump* d = Cur();
  if (!d) return;
  Cur() = nullptr;
  Release(d);
}

extern "C" int16_t IBDumpInit(uint16_t dev, const char* office, const char* pc, uint16_t reclen,
                              uint16_t blklen, int16_t keep1, int16_t mode, int32_t first,
                              int32_t last, int16_t keep2) {
  // A run has one dump at a time: the one before is closed even if the new file then fails to
  // open.
  IBDumpTerm();
  Dump* d = new (std::nothrow) Dump;
  if (!d) return -4;
  ibmhdl_s& h = d->h;
  uint16_t kind = ibm_drv_init(dev, &h, 65535);
  if (int16_t(kind) < 1) {
    delete d;
    return int16_t(kind) == -2 ? -4 : -2;
  }
  std::memset(h.fname, 0, sizeof(h.fname));
  if (kind == 1) {
    if (fd_rdychk(int16_t(dev), 0) != 0) {
      ibm_drv_term(&h);
      delete d;
      return -2;
    }
    std::memcpy(h.fname, office, 17);
  } else if (kind == 2) {
    std::strncpy(h.fname, pc ? pc : "", sizeof(h.fname) - 1);
    h.reclen = reclen;
    h.blklen = blklen;
    // A PC file is read by records, whatever mode was asked for.
    mode = 2;
  } else {
    std::memcpy(h.fname, office, 8);
    h.ptdrv = dev;
  }
  h.opnmode = 0;
  if (ibm_open(&h) != 0) {
    ibm_drv_term(&h);
    delete d;
    return -3;
  }
  // The unit buffer holds the longest unit: a record (up to 32,767 bytes) or a sector.
  try {
    d->buf.assign(std::max<size_t>(8193, size_t(h.reclen) + 1), 0);
  } catch (const std::bad_alloc&) {
    ibm_close(&h);
    ibm_drv_term(&h);
    delete d;
    return -5;
  }
  d->keep1 = keep1;
  d->dev = dev;
  d->keep2 = keep2;
  d->mode = mode == 2 ? 2 : 1;
  d->first = first < 1 ? 1 : first;
  d->last = last;
  if (d->mode == 2) {
    const int32_t count = h.numrec;
    d->last = std::min(d->last, count);
  } else {
    if (kind == 1) d->secsize = ibvol_get()[dev & 0x0F].secsize;
    // Counts the sectors up to the end of data, so the unused rest of the extent stays hidden.
    // Seven 80-byte records, three to a 256-byte sector, fill 3 sectors, and a last of 999999
    // becomes 3.
    const int32_t shown = h.eodsct - h.bgnsct;
    d->last = std::min(d->last, shown);
    if (kind == 3 && !(d->vol = utl::OpenPtos())) {
      ibm_close(&h);
      ibm_drv_term(&h);
      delete d;
      return -2;
    }
  }
  d->pos = d->first - 1;
  Cur() = d;
  return 0;
}

extern "C" int32_t IBDumpSeek(int32_t where, void* buffer, int32_t size) {
  Dump* d = Cur();
  if (!d) return -6;
  int64_t p = d->pos;
  switch (where) {
    case -5: break;
    case -4: p = d->last - 1; break;
    case -3: p -= 1; break;
    case -2: p += 1; break;
    case -1: p = d->first - 1; break;
    default: p = where; break;
  }
  // This comes before the range checks: with first 1 and last 0, the upper check would leave pos
  // at -1.
  if (d->last < d->first) {  // nothing to show
    d->pos = d->first - 1;
    return -7;
  }
  if (p < d->first - 1) {
    d->pos = d->first - 1;
    return -7;
  }
  // Past the end the position rests on the last unit, so a following -5 reads that one again.
  if (p > d->last - 1) {
    d->pos = d->last - 1;
    return -7;
  }
  // The position moves before the read, so a caller can step on past a unit that failed.
  d->pos = int32_t(p);
  int32_t unit;
  if (d->mode == 1) {
    int16_t r;
    if (d->h.drvkind == 1) {
      const ibvol_s& v = ibvol_get()[d->dev & 0x0F];
      int16_t c = 0, hd = 0, s = 0;
      if (logtoabs(int16_t(v.spt), uint16_t(d->h.bgnsct + d->pos), &c, &hd, &s) != 0) return -7;
      uint16_t st = retred(d->buf.data(), 1, d->dev, 1, 1, c, hd, s, v.density);
      if (st == kStatusNotReady) return -7;
      if (!StatusOk(st)) return -8;
    } else {
      ptvol_s* v = d->vol;
      // The extent's sectors are counted from behind the volume's index area, hence the added
      // idxSize.
      r = pt_sct_red(d->buf.data(), v, v->idxSize + d->h.bgnsct + d->pos);
      if (r != 0) return pt_ibmio_errno() == 11 ? -8 : -7;
    }
    unit = d->secsize;
  } else {
    if (ibm_seek(&d->h, d->pos, 0) != 0 || ibm_sread(&d->h, d->buf.data()) != 0) return -7;
    unit = d->h.reclen;
  }
  // Copies at most one unit, cut to the caller's size; with a null buffer the unit is still read.
  if (buffer && size > 0) std::memcpy(buffer, d->buf.data(), size_t(std::min(size, unit)));
  return d->pos;
}

extern "C" int32_t IBDumpGetSize(void) {
  if (!Cur()) return -6;
  return Cur()->mode == 1 ? Cur()->secsize : Cur()->h.reclen;
}
