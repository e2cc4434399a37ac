// Formatting an IBM-format diskette (the medium, then a fresh index track; or the labels
// only) and deleting one file from a diskette or a PTOS volume.
#include <cstring>
#include <new>

#include "engine/utilities/utilities.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/diskette/diskette.h"
#include "common/clock.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"

namespace {

// Formatting takes three steps on one drive: IBFmtInit readies it and formats cylinder 0,
// IBFmtMain formats one cylinder per call, and IBFmtTerm writes the index and closes the volume.
// Kinds 1 to 3 choose the density. Kinds 8 and 9 keep the medium, so IBFmtInit returns before
// formatting and IBFmtTerm rewrites only the ids, or the ids and labels. When a step answers 980
// it has already closed the volume. IBDel_Main stands apart and works through a record handle of
// its own.
bool IsFdd(uint16_t d) { return d >= 0x90 && d <= 0x93; }

int16_t ib_fmtlbl(uint16_t drive, uint16_t kind, const char* volid, const char* owner) {
  ibvol_s* v = ibvol_get() + (drive & 0x0F);
  if (kind == 8 || kind == 9) {
    if (ib_vload(drive) != 0) return -1;
  } else {
    if (kind < 1 || kind > 3) return -1;
    uint8_t* ix = v->index;
    std::memset(ix, ' ', kIbIndexImage);
    // The index image is made of 128-byte sectors. The first five hold 80 blanks and 48 zero bytes
    // each; VOL1, at 6 * 128 = 768, is sector 7.
    for (int s = 0; s < 5; ++s) std::memset(ix + s * 128 + 80, 0, 48);
    if (kind == 1) std::memcpy(ix + 128 + 72, "256", 3);
    std::memcpy(ix + 4 * 128, "ERMAP", 5);
    uint8_t* vol1 = ix + 6 * 128;
    std::memcpy(vol1, "VOL1", 4);
    vol1[71] = 'M';
    vol1[75] = uint8_t('0' + kind);
    vol1[79] = 'W';
    // Indexed by kind - 1, so kind 2 gives 512-byte sectors, 15 to a track.
    static const uint16_t sizes[] = {256, 512, 1024}, spts[] = {26, 15, 8};
    v->density = kind;
    v->secsize = sizes[kind - 1];
    v->spt = spts[kind - 1];
  }
  if (kind != 8) {
    // Empty labels take the volume's density; a quick format keeps the one it read.
    for (int s = 0; s < kIbSlots; ++s)
      _ib_fatclr(v->labels + s * kIbLabelSize, int16_t(v->density), int16_t(s));
  }
  uint8_t* vol1 = v->index + 6 * 128;
  sjtoint(vol1 + 4, volid, 6, 0);
  sjtoint(vol1 + 37, owner, 14, 0);
  return ib_vsave2(drive);
}

}  // namespace

extern "C" int16_t IBFmtInit(ibfmtvol_s* vol, ibfmtprm_s* fmt, int16_t indexFlag, int16_t fill) {
  const uint16_t d = vol->drive;
  if (!IsFdd(d)) return 981;
  ibv_term(d);
  sysclock::Pause(2500);
  fdd_init(d);
  sysclock::Pause(500);
  if (fd_rdychk(int16_t(d), 2) != 0) return 982;
  sysclock::Pause(1500);
  if (ibv_init(d) != 0) return 982;
  if (fmt->kind == 8 || fmt->kind == 9) return 0;
  sysclock::Pause(1500);
  fdd_init(d);
  sysclock::Pause(500);
  sysclock::Pause(1500);
  // Only result 262 is tried again, after the drive and volume are set up anew; the 62nd one gives
  // up. Other errors end the format at once.
  for (int tries = 1;; ++tries) {
    // indexFlag gives head 0 256-byte sectors instead of 128-byte FM ones; head 1 gets 256-byte
    // sectors either way.
    int32_t r = indexFlag ? dskfmt(d, 1, 1, 0, 0, fill, 1) : dskfmt(d, 0, 0, 0, 0, fill, 0);
    sysclock::Pause(200);
    if (r == 0) break;
    if (r != 262) {
      ibv_term(d);
      return 980;
    }
    if (tries >= 62) {
      recalibrate(d);
      ibv_term(d);
      return 980;
    }
    fdd_init(d);
    sysclock::Pause(100);
    ibv_init(d);
  }
  dskfmt(d, 1, 1, 0, 1, fill, 1);
  sysclock::Pause(200);
  return 0;
}

extern "C" int16_t IBFmtMain(uint16_t drive, int16_t cyl, ibfmtprm_s* fmt, int16_t fill) {
  for (int head = 0; head < 2; ++head) {
    if (dskfmt(drive, 1, 1, cyl, head, fill, fmt->kind) != 0) {
      // A failed spare still counts as done; if head 0 fails, head 1 is not tried.
      if (cyl == 75 || cyl == 76) return 0;  // the spare cylinders
      ibv_term(drive);
      return 980;
    }
  }
  return 0;
}

extern "C" int16_t IBFmtTerm(uint16_t drive, ibfmtprm_s* fmt) {
  if (!ibvol_get()[drive & 0x0F].loaded && ibv_init(drive) != 0) return 983;
  int16_t r = ib_fmtlbl(drive, fmt->kind, fmt->volid, fmt->owner);
  ibv_term(drive);
  if (r != 0) {
    recalibrate(drive);
    return 983;
  }
  return 0;
}

extern "C" int16_t IBDel_Main(ibdelprm_s* blk) {
  ibmhdl_s* h = new (std::nothrow) ibmhdl_s;
  if (!h) return 502;
  std::memset(h, 0, sizeof(*h));
  int16_t r = 0;
  if (fd_rdychk(int16_t(blk->drive), 3) != 0) {
    r = 507;
  } else if (blk->name[0] == ' ') {
    r = 506;
  } else {
    uint16_t kind = ibm_drv_init(blk->drive, h, 65535);
    if (int16_t(kind) < 1) {
      r = int16_t(kind) == -2 ? 502 : 504;
    } else {
      // A refused name skips the unlink, but the drive is still given back below.
      if (!utl::SetOfficeName(*h, kind, blk->name, blk->drive)) r = 501;
      if (r == 0 && ibm_unlink(h) != 0) {
        switch (ibm_errno(h)) {
          case 33: r = 503; break;
          case 2: r = 505; break;
          case 11: r = 504; break;
          default: r = 508; break;
        }
      }
      ibm_drv_term(h);
    }
  }
  delete h;
  return r;
}
