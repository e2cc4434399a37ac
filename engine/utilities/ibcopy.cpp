// Copying one office-computer file record by record: between diskettes on the diskette
// layer itself, otherwise through the record-file interface.
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/utilities/utilities.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/record/record.h"

namespace {

// Copies a file in steps driven by the caller: IBCopy_Init opens the source, then creates and
// opens the target, each IBCopy_act moves one record, and IBCopy_term closes both. The state
// between calls is a single ibcopy_s owned by the current job run, so one copy is active at a time
// and a new Init ends the earlier one. When both drives check as kind 1 the ib_ calls are used
// directly; other pairs go through the ibm_ calls, except that two drives of kind 3 are refused.
struct ibcopy_s {
  int16_t method = 0;  // 0 record interface, 1 diskette layer
  ibmhdl_s src{}, dst{};
  ibfil_s sf{}, df{};
  std::vector<uint8_t> buf;
  // Counts from 1 and is the record to be copied next. With a srccount of 3, IBCopy_act returns
  // 110 three times and 0 on the fourth call; an empty source gives 0 at once.
  int32_t next = 1;
  int32_t srccount = 0;
};
void Release(ibcopy_s* c);
// The run's copy; a run that ends before IBCopy_term closes its files and gives its drives
// back.
struct CopyRun {
  ibcopy_s* c = nullptr;
  CopyRun() = default;
  CopyRun(const CopyRun&) = delete;
  CopyRun& operator=(const CopyRun&) = delete;
  ~CopyRun() {
    if (c) Release(c);
  }
};
ibcopy_s*& Cur() { return xfm::JobRun::Current().Part<CopyRun>().c; }

bool IsFdd(uint16_t d) { return d >= 0x90 && d <= 0x93; }

// The buffer holds the longest record of the source (records reach 32,767 bytes on PTOS).
bool SizeBuffer(ibcopy_s& c, uint32_t reclen) {
  // One byte more than the record is kept, and never less than 8193: a record length of 8192 gives
  // 8193, and 32767 gives 32768. The exception is caught here so that it does not leave through
  // the extern "C" entry points.
  try {
    c.buf.assign(reclen > 8192 ? reclen + 1 : 8193, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// On failure this must give back everything it has taken, because IBCopy_Init then just deletes
// the ibcopy_s, which closes nothing by itself.
int16_t ibcopy_recinit(ibcopy_s& c, ibcopyprm_s* b) {
  uint16_t sk = ibm_drv_init(b->srcdrv, &c.src, 65535);
  if (int16_t(sk) < 1) return int16_t(sk) == -2 ? 102 : 105;
  uint16_t dk = ibm_drv_init(b->dstdrv, &c.dst, 65535);
  if (int16_t(dk) < 1) {
    ibm_drv_term(&c.src);
    return int16_t(dk) == -2 ? 102 : 105;
  }
  // Closes the source only if told that it is open, and never the target; a caller that has the
  // target open closes it first.
  auto fail = [&](int16_t r, bool srcOpen) {
    if (srcOpen) ibm_close(&c.src);
    ibm_drv_term(&c.dst);
    ibm_drv_term(&c.src);
    return r;
  };
  if ((sk != 1 && sk != 3) || (dk != 1 && dk != 3)) return fail(101, false);
  utl::SetOfficeName(c.src, sk, b->srcname, b->srcdrv);
  c.src.opnmode = 0;
  if (ibm_open(&c.src) != 0) return fail(104, false);
  ibm_data_unlink(&c.dst);
  utl::SetOfficeName(c.dst, dk, b->dstname, b->dstdrv);
  c.dst.opnmode = 0;
  c.dst.reclen = c.dst.blklen = 0;
  // This open only tests whether the target exists. An existing file is refused in mode 1 and
  // deleted otherwise; if the open fails, only error 33 lets the copy go on.
  if (ibm_open(&c.dst) == 0) {
    ibm_close(&c.dst);
    if (b->mode == 1) return fail(106, true);
    if (ibm_unlink(&c.dst) != 0) return fail(106, true);
  } else if (ibm_errno(&c.dst) != 33) {
    return fail(105, true);
  }
  c.dst.reclen = c.src.reclen;
  c.dst.blklen = c.src.blklen;
  c.dst.maxrec = c.src.maxrec;
  c.dst.numrec = c.src.numrec;
  c.dst.ismflg = c.src.ismflg;
  c.dst.ismorg = c.src.ismorg;
  c.dst.opnmode = 1;
  if (ibm_alloc(&c.dst) != 0) return fail(105, true);
  c.dst.opnmode = 3;
  if (ibm_open(&c.dst) != 0) return fail(105, true);
  c.srccount = c.src.numrec;
  if (!SizeBuffer(c, c.src.reclen)) {
    ibm_close(&c.dst);
    return fail(102, true);
  }
  return 0;
}

int16_t ibcopy_fdinit(ibcopy_s& c, ibcopyprm_s* b) {
  if (!IsFdd(b->srcdrv) || !IsFdd(b->dstdrv)) return 101;
  // With both files on one drive the volume is initialised once, and so must be terminated once.
  const bool two = b->srcdrv != b->dstdrv;
  c.sf.dev = b->srcdrv;
  std::memcpy(c.sf.name, b->srcname, 17);
  c.sf.mode = 0;
  if (ibv_init(b->srcdrv) != 0) return 104;
  if (ib_open(&c.sf) != 0) {
    ibv_term(b->srcdrv);
    return 104;
  }
  auto fail = [&](int16_t r) {
    ib_close(&c.sf);
    if (two) ibv_term(b->dstdrv);
    ibv_term(b->srcdrv);
    return r;
  };
  c.df.dev = b->dstdrv;
  if (two) {
    // The fail helper cannot serve here: it would terminate the target drive, which was not
    // initialised.
    if (ibv_init(b->dstdrv) != 0) {
      ib_close(&c.sf);
      ibv_term(b->srcdrv);
      return 104;
    }
    ib_data_unlnk(&c.df);
  }
  std::memcpy(c.df.name, b->dstname, 17);
  c.df.mode = 0;
  if (ib_open(&c.df) == 0) {
    ib_close(&c.df);
    if (b->mode == 1) return fail(106);
    if (ib_unlnk(&c.df) != 0) return fail(106);
  }
  // The open that tested for an old target may have filled in c.df, so the new file starts from an
  // empty structure with just its drive and name.
  ibfil_s fresh{};
  fresh.dev = b->dstdrv;
  std::memcpy(fresh.name, b->dstname, 17);
  c.df = fresh;
  c.df.reclen = c.sf.reclen;
  c.df.blklen = c.sf.blklen;
  c.df.recperblk = c.sf.recperblk;
  c.df.secperblk = c.sf.secperblk;
  c.df.numrec = c.sf.numrec;
  c.df.maxrec = c.sf.maxrec;
  c.df.ismflg = c.sf.ismflg;
  c.df.ismorg = c.sf.ismorg;
  c.df.mode = 1;
  if (ib_alloc(&c.df) != 0) return fail(105);
  c.df.mode = 3;
  if (ib_open(&c.df) != 0) {
    switch (ibmio_errno()) {
      case 36: return fail(106);
      case 23: return fail(107);
      case 1: return fail(102);
      default: return fail(105);
    }
  }
  c.srccount = c.sf.numrec;
  if (!SizeBuffer(c, c.sf.reclen)) {
    ib_close(&c.df);
    return fail(102);
  }
  return 0;
}

// Only the end of the file (35) ends the copy; any other read failure is a read error, so
// that a copy cut short is never reported as complete.
int16_t ReadFailure(int16_t err) { return err == 35 ? 0 : 104; }

}  // namespace

extern "C" int16_t IBCopy_Init(ibcopyprm_s* b) {
  if (Cur()) IBCopy_term();
  if (fd_rdychk(int16_t(b->srcdrv), 0) != 0) return 111;
  int16_t sk = ibm_drv_check(b->srcdrv);
  if (fd_rdychk(int16_t(b->dstdrv), 3) != 0) return 111;
  int16_t dk = ibm_drv_check(b->dstdrv);
  if (sk == 3 && dk == 3) return 103;
  nullspc(b->srcname, 17);
  nullspc(b->dstname, 17);
  xfm_struprn(b->srcname, 17);
  xfm_struprn(b->dstname, 17);
  if (b->srcname[0] == ' ' || b->dstname[0] == ' ') return 112;
  // The names were brought to the same form above, so "abc" and "ABC" count as one file. Without
  // this check, replacing the target would delete the source before it is read.
  if (b->srcdrv == b->dstdrv && std::memcmp(b->srcname, b->dstname, 17) == 0) return 109;
  ibcopy_s* c = new (std::nothrow) ibcopy_s;
  if (!c) return 102;
  int16_t r;
  if (sk == 1 && dk == 1) {
    c->method = 1;
    r = ibcopy_fdinit(*c, b);
  } else {
    c->method = 0;
    r = ibcopy_recinit(*c, b);
  }
  if (r != 0) {
    delete c;
    return r;
  }
  Cur() = c;
  return 0;
}

// Returns 110 after a copied record and 0 at the end; other values are errors. The files stay open
// in either case until IBCopy_term or the end of the run.
extern "C" int16_t IBCopy_act(void) {
  ibcopy_s* c = Cur();
  if (!c) return 101;
  if (c->srccount < c->next) return 0;
  uint8_t* buf = c->buf.data();
  if (c->method == 1) {
    if (ib_sread2(&c->sf, buf) != 0) return ReadFailure(ibmio_errno());
    if (ib_swrite(&c->df, buf) != 0) return 108;
  } else {
    if (ibm_sread2(&c->src, buf) != 0) return ReadFailure(ibm_errno(&c->src));
    if (ibm_swrite(&c->dst, buf) != 0) return 108;
  }
  ++c->next;
  return 110;
}

namespace {
void Release(ibcopy_s* c) {
  if (c->method == 1) {
    ib_close(&c->sf);
    ib_close(&c->df);
    if (c->df.dev != c->sf.dev) ibv_term(c->df.dev);
    ibv_term(c->sf.dev);
  } else {
    ibm_close(&c->src);
    ibm_close(&c->dst);
    ibm_drv_term(&c->dst);
    ibm_drv_term(&c->src);
  }
  delete c;
}
}  // namespace

extern "C" int16_t IBCopy_term(void) {
  ibcopy_s* c = Cur();
  if (!c) return 0;
  // Cleared before the release so that the destructor of CopyRun cannot release the same copy
  // again.
  Cur() = nullptr;
  Release(c);
  return 0;
}
