// Diskette-to-diskette copy in two passes: every track of the source into memory, then onto
// the target (formatted first when the user agrees), on two drives or on one with a swap.
//
// The target's index goes on with empty labels before any data track is written, and with
// the source's labels only once every track is on the target: a copy that stops part-way
// leaves a target without files rather than with labels over half-written data.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/hostcb.h"
#include "engine/core/jobrun.h"
#include "engine/utilities/utilities.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/record/record.h"

namespace utl {
std::string& SafetyNote();
}

namespace {

struct DCopy {
  uint16_t src = 0, dst = 0;
  std::vector<uint8_t> index, labels;  // the source's, memory form
  std::vector<uint8_t> image;          // 156 tracks
  std::vector<uint8_t> cyl0[2];        // the source's index cylinder as it stands
  std::vector<uint8_t> srcTrack, dstTrack;
  int16_t codeKind = 0, indexMode = 0;
  uint16_t secsize = 0, spt = 0, sizeCode = 1, density = 1;
  int pass = 1;
  bool endPass = false, formatted = false;
  int lastCyl = 76;
  uint16_t srcKind = 0, dstKind = 0;
  bool askKind = false, askGeometry = false;
  bool srcUp = false, dstUp = false;
  bool indexWritten = false;  // the target holds the source's index with empty labels
};
void Release(DCopy& c);
// The run's diskette copy; a run that ends before IBDCpy_term gives its drives back.
struct DCopyRun {
  DCopy* c = nullptr;
  DCopyRun() = default;
  DCopyRun(const DCopyRun&) = delete;
  DCopyRun& operator=(const DCopyRun&) = delete;
  ~DCopyRun() {
    if (!c) return;
    Release(*c);
    delete c;
  }
};
DCopy*& Cur() { return xfm::JobRun::Current().Part<DCopyRun>().c; }

bool IsFdd(int16_t d) { return d >= 0x90 && d <= 0x93; }
size_t TrackSize(const DCopy& c) { return size_t(c.secsize) * c.spt; }

// Asks the user; 0 to go on, or the code. A user who keeps agreeing without changing
// anything is asked again, up to a bound.
int16_t ibdcpy_ask(DCopy& c, int16_t code) {
  int msg = 0;
  switch (code) {
    case -2: msg = 536; break;
    case -3: msg = 537; break;
    case -7: msg = 538; break;
    case -100: msg = 539; break;
    case -4: msg = 540; break;
    case -101: msg = 541; break;
    default: return code;
  }
  if ((code == -4 && c.askKind) || (code == -101 && c.askGeometry)) return 0;
  if (code == -101) {
    c.askGeometry = true;
    c.askKind = false;
  } else if (code == -4) {
    c.askKind = true;
    c.askGeometry = false;
  } else if (code == -3 || code == -7) {
    c.askKind = c.askGeometry = false;
  }
  if (CbMessage(msg) == 6) return 0;
  if (code == -4) c.askKind = false;
  if (code == -101) c.askGeometry = false;
  return code;
}

constexpr int kMaxAsks = 64;

bool LoadGeometry(DCopy& c, uint16_t dev, uint16_t* secsize, uint16_t* spt) {
  if (ibv_init(dev) != 0) return false;
  bool ok = ib_vload(dev) == 0;
  if (ok) {
    ibvol_s* v = ibvol_get() + (dev & 0x0F);
    *secsize = v->secsize;
    *spt = v->spt;
  }
  ibv_term(dev);
  (void)c;
  return ok;
}

int16_t ibdcpy_srcchk(DCopy& c) {
  for (int asks = 0; asks < kMaxAsks; ++asks) {
    uint16_t kind = 0;
    int32_t st = dskfmtchk(c.src, 0, 0, &kind);
    c.srcKind = kind;
    if ((st & 0xF0) == 0x60) {
      if (int16_t r = ibdcpy_ask(c, -2)) return r;
      fdd_init(c.src);
      continue;
    }
    if (kind != 0 && kind != 1) {
      if (ibdcpy_ask(c, -100)) return -100;
      continue;
    }
    if (st != 0 && st != 0x70) {
      if (ibdcpy_ask(c, -100)) return -6;
      continue;
    }
    if (c.src != c.dst) {
      uint16_t ss = 0, spt = 0;
      if (!LoadGeometry(c, c.src, &ss, &spt)) {
        if (ibdcpy_ask(c, -100)) return -6;
        continue;
      }
      c.secsize = ss;
      c.spt = spt;
    }
    return 0;
  }
  return -6;
}

int16_t ibdcpy_dstchk(DCopy& c) {
  for (int asks = 0; asks < kMaxAsks; ++asks) {
    uint16_t kind = 0;
    int32_t st = dskfmtchk(c.dst, 0, 0, &kind);
    c.dstKind = kind;
    if ((st & 0xF0) == 0x60) {
      if (int16_t r = ibdcpy_ask(c, -3)) return r;
      fdd_init(c.dst);
      continue;
    }
    if ((st & 0xF0) == 0x70) {
      if (int16_t r = ibdcpy_ask(c, -7)) return r;
      fdd_init(c.dst);
      continue;
    }
    if (!c.askKind && kind != 0 && kind != 1) {
      if (int16_t r = ibdcpy_ask(c, -4)) return r;
      continue;
    }
    if (st != 0) return -8;
    if (c.askKind || c.askGeometry) return 0;
    if (kind == c.srcKind) {
      if (c.src == c.dst && c.pass == 1) return 0;
      uint16_t ss = 0, spt = 0;
      if (LoadGeometry(c, c.dst, &ss, &spt) && ss == c.secsize && spt == c.spt) return 0;
    }
    if (int16_t r = ibdcpy_ask(c, -101)) return r;
  }
  return -8;
}

int16_t ibdcpy_fmt0(DCopy& c) {
  int16_t m = c.indexMode;
  if (recalibrate(c.dst) != 0) return -8;
  int tries = 0;
  for (;;) {
    int32_t r = dskfmt(c.dst, m, m, 0, 0, 0x40, m);
    if (r == 0) break;
    if (r != 262) return -8;
    if (++tries >= 10) {
      recalibrate(c.dst);
      return -8;
    }
  }
  if (dskfmt(c.dst, 1, 1, 0, 1, 0x40, 1) != 0) return 980;
  c.formatted = true;
  return 0;
}

int16_t ibdcpy_fmtcyl(DCopy& c, int cyl) {
  for (int head = 0; head < 2; ++head)
    if (dskfmt(c.dst, 1, 1, cyl, head, 0x40, c.sizeCode) != 0 && cyl <= c.lastCyl) return -8;
  return 0;
}

// The source's index onto the target's volume entry, with its labels or with empty ones.
int16_t PutIndex(DCopy& c, bool withLabels) {
  ibvol_s* v = ibvol_get() + (c.dst & 0x0F);
  std::memcpy(v->index, c.index.data(), kIbIndexImage);
  if (withLabels) {
    std::memcpy(v->labels, c.labels.data(), c.labels.size());
  } else {
    for (int s = 0; s < kIbSlots; ++s) _ib_fatclr(v->labels + s * kIbLabelSize, int16_t(c.density), int16_t(s));
  }
  ibm_init(c.codeKind, c.indexMode);  // written in the source's code and index form
  return ib_vsave(c.dst) == 0 ? 0 : -8;
}

int16_t ibdcpy_rdsetup(DCopy& c) {
  if (int16_t r = ibdcpy_srcchk(c)) return r;
  if (ibv_init(c.src) != 0) return -1;
  c.srcUp = true;
  if (ib_vload(c.src) != 0) return -6;
  ibvol_s* v = ibvol_get() + (c.src & 0x0F);
  c.secsize = v->secsize;
  c.spt = v->spt;
  c.density = v->density;
  c.sizeCode = c.secsize == 512 ? 2 : c.secsize == 1024 ? 3 : 1;
  c.codeKind = ib_codget();
  c.indexMode = ib_slnget();
  try {
    c.srcTrack.assign(TrackSize(c), 0);
    c.index.assign(v->index, v->index + kIbIndexImage);
    c.labels.assign(v->labels, v->labels + kIbSlots * kIbLabelSize);
    c.image.assign(TrackSize(c) * 156, 0);
    c.cyl0[0].assign(26 * (c.indexMode == 1 ? 256 : 128), 0);
    c.cyl0[1].assign(26 * 256, 0);
  } catch (const std::bad_alloc&) {
    return -5;
  }
  // Cylinder 0 is copied as it stands, so that the target's index is the source's to the byte.
  const int16_t m = c.indexMode;
  if (!StatusOk(retred(c.cyl0[0].data(), 26, c.src, m, m, 0, 0, 1, m)) ||
      !StatusOk(retred(c.cyl0[1].data(), 26, c.src, 1, 1, 0, 1, 1, 1)))
    return -6;
  return 0;
}

int16_t ibdcpy_wrsetup(DCopy& c) {
  if (c.src == c.dst) fdd_init(c.dst);  // the diskette was changed
  if (int16_t r = ibdcpy_dstchk(c)) return r;
  try {
    c.dstTrack.assign(TrackSize(c), 0);
  } catch (const std::bad_alloc&) {
    return -5;
  }
  if (c.askKind || c.askGeometry) {
    if (ibv_init(c.dst) != 0) return -1;
    c.dstUp = true;
    if (ibdcpy_fmt0(c) != 0) return -8;
    ibvol_s* v = ibvol_get() + (c.dst & 0x0F);
    v->density = c.density;
    v->secsize = c.secsize;
    v->spt = c.spt;
    if (PutIndex(c, false) != 0) return -8;
    ibv_term(c.dst);
    c.dstUp = false;
  }
  if (ibv_init(c.dst) != 0) return -1;
  c.dstUp = true;
  if (ib_vload(c.dst) != 0) return -8;
  if (PutIndex(c, false) != 0) return -8;
  c.indexWritten = true;
  return 0;
}

void Release(DCopy& c) {
  if (c.srcUp) ibv_term(c.src);
  if (c.dstUp) ibv_term(c.dst);
  c.srcUp = c.dstUp = false;
}

}  // namespace

extern "C" int16_t IBDCpy_term2(void) {
  if (Cur()) {
    Cur()->index.clear();
    Cur()->labels.clear();
  }
  return 0;
}

extern "C" int16_t IBDCpy_term(void) {
  if (!Cur()) return 0;
  Release(*Cur());
  delete Cur();
  Cur() = nullptr;
  return 0;
}

extern "C" int16_t IBDCpy_init(ibjob3_s* blk) {
  IBDCpy_term();
  utl::SafetyNote().clear();
  if (!IsFdd(blk->a) || !IsFdd(blk->b)) return -1;
  DCopy* c = new (std::nothrow) DCopy;
  if (!c) return -5;
  c->src = uint16_t(blk->a);
  c->dst = uint16_t(blk->b);
  Cur() = c;
  int16_t r = ibdcpy_srcchk(*c);
  if (r == 0 && c->src != c->dst) r = ibdcpy_dstchk(*c);
  if (r != 0) IBDCpy_term();
  return r;
}

extern "C" int16_t IBDCpy_act(ibjob3_s* blk) {
  DCopy* cp = Cur();
  if (!cp) return -1;
  DCopy& c = *cp;
  if (c.endPass && c.pass == 2) {
    blk->c = 999;
    return 100;
  }
  if (blk->c < 0 || blk->c > 76) return -1;
  if (blk->c == 0) {
    int16_t r = c.pass == 1 ? ibdcpy_rdsetup(c) : ibdcpy_wrsetup(c);
    if (r != 0) {
      if (c.pass == 2 && c.indexWritten) utl::SafetyNote() = "コピー先ディスケットのファイルは登録されていません";
      return r;
    }
  }
  ++blk->c;
  if (blk->c == 77) {  // end of the read pass
    if (c.srcUp) ibv_term(c.src);
    c.srcUp = false;
    c.pass = 2;
    blk->c = 0;
    return -500;
  }
  const int cyl = blk->c;
  auto fail = [&](int16_t r) {
    if (c.pass == 2) utl::SafetyNote() = "コピー先ディスケットのファイルは登録されていません";
    return r;
  };
  if (c.pass == 2 && c.formatted && ibdcpy_fmtcyl(c, cyl) != 0) return fail(-4);
  for (int head = 0; head < 2; ++head) {
    uint8_t* slot = c.image.data() + (2 * cyl + head) * TrackSize(c);
    if (c.pass == 1) {
      if (!StatusOk(retred(c.srcTrack.data(), c.spt, c.src, 1, 1, cyl, head, 1, c.density))) {
        // The last two cylinders are spares: an unreadable one is left out of the copy.
        if (cyl > 74) {
          if (cyl < c.lastCyl + 1) c.lastCyl = cyl - 1;
          continue;
        }
        return -6;
      }
      std::memcpy(slot, c.srcTrack.data(), TrackSize(c));
    } else {
      if (cyl > c.lastCyl) continue;
      std::memcpy(c.dstTrack.data(), slot, TrackSize(c));
      if (!StatusOk(retwrt(c.dstTrack.data(), c.spt, c.dst, 1, 1, cyl, head, 1, c.density)))
        return fail(-8);
    }
  }
  if (c.pass == 1) return int16_t(cyl * 50 / 76);
  if (cyl == 76) {
    const int16_t m = c.indexMode;
    if (!StatusOk(retwrt(c.cyl0[0].data(), 26, c.dst, m, m, 0, 0, 1, m)) ||
        !StatusOk(retwrt(c.cyl0[1].data(), 26, c.dst, 1, 1, 0, 1, 1, 1)))
      return fail(-8);
    c.endPass = true;
  }
  return int16_t((cyl * 5 + 380) * 10 / 76);
}
