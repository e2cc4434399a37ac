// Allocating an empty file area, renaming a file on a diskette or a PTOS volume, and the
// engine's Shift-JIS-aware upper-casing of names and PC text files.
#include <cstring>
#include <new>

#include "common/cp932.h"
#include "engine/core/jobrun.h"
#include "engine/datafile/session.h"
#include "engine/utilities/ptosvol.h"
#include "engine/utilities/utilities.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace {
// Upper-casing goes on across calls of one run: the last call ended after a lead byte.
struct UpperRun {
  bool trail = false;
};
bool& Trail() { return xfm::JobRun::Current().Part<UpperRun>().trail; }
}  // namespace

namespace utl {
// Without this, a lead byte at the end of one text would make the next xfm_struprn call pass over
// its first byte.
void ResetUpper() { Trail() = false; }
}

// Works in place and steps over double-byte characters whole, because a Shift-JIS trail byte can
// have the value of a lower-case letter: the pair 83 61 stays as it is, while a single 61 becomes
// 41. A lead byte in the last position is remembered, and the next call then starts at index 1.
extern "C" void xfm_struprn(char* s, int16_t n) {
  int i = 0;
  if (Trail() && n > 0) i = 1;
  Trail() = false;
  while (i < n) {
    if (cp932::IsLead(s[i])) {
      if (i + 1 >= n) {
        Trail() = true;
        return;
      }
      i += 2;
      continue;
    }
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = char(s[i] - 'a' + 'A');
    ++i;
  }
}

extern "C" int16_t IBAlc_Main(ibalcprm_s* blk) {
  ibmhdl_s* h = new (std::nothrow) ibmhdl_s;
  if (!h) return 302;
  std::memset(h, 0, sizeof(*h));
  int16_t r = 0;
  if (fd_rdychk(int16_t(blk->drive), 3) != 0) {
    r = 309;
  } else if (blk->name[0] == ' ') {
    r = 308;
  } else {
    uint16_t kind = ibm_drv_init(blk->drive, h, 65535);
    if (int16_t(kind) < 1) {
      r = int16_t(kind) == -2 ? 302 : 305;
    } else {
      ibm_data_unlink(h);
      if (!utl::SetOfficeName(*h, kind, blk->name, blk->drive)) r = 301;
      if (r == 0) {
        h->reclen = blk->reclen;
        h->blklen = blk->blklen;
        h->maxrec = blk->count;
        h->opnmode = 1;
        // The error number is read through the handle, so it is turned into a 3xx result before
        // ibm_drv_term and the delete below.
        if (ibm_alloc(h) != 0) {
          switch (ibm_errno(h)) {
            case 1: r = 302; break;
            case 99: r = 301; break;
            case 2: r = 307; break;
            case 36: r = 303; break;
            case 11: r = 305; break;
            case 23: r = 306; break;
            default: r = 310; break;
          }
        }
      }
      ibm_drv_term(h);
    }
  }
  delete h;
  return r;
}

namespace {

bool Blank4(const char* s) {
  for (int i = 0; i < 4; ++i)
    if (s[i] != ' ') return false;
  return true;
}

// Renames by changing the label in the loaded index and saving the index; the file's data is not
// touched. Once ibv_init has succeeded, every path runs through ibv_term, so a new check belongs
// inside the if chain and not in an early return.
int16_t ibren_fd(ibrenprm_s* b) {
  const uint16_t d = b->drive;
  if (d < 0x90 || d > 0x93) return -1;
  if (fd_rdychk(int16_t(d), 3) != 0) return -2;
  if (ibv_init(d) != 0) return -1;
  int16_t r = 0;
  if (ib_vload(d) != 0) {
    r = -2;
  } else {
    int16_t slot = ibfil_check(d, b->oldname);
    if (slot < 0) {
      r = -3;
    } else if (ibfil_check(d, b->newname) >= 0) {
      // A file renamed to the name it already has ends here too, since the lookup finds the file
      // itself.
      r = -4;
    } else {
      nullspc(b->newname, 17);
      // The low digit of the drive selects the volume (0x92 gives 2), and the name takes 17 bytes
      // from offset 5 of the label.
      std::memcpy(ibvol_get()[d & 0x0F].labels + slot * kIbLabelSize + 5, b->newname, 17);
      r = ib_vsave(d) == 0 ? 0 : -5;
    }
  }
  ibv_term(d);
  return r;
}

int16_t ibren_pt(ibrenprm_s* b) {
  ptvol_s* v = utl::OpenPtos();
  if (!v) return -5;
  nullspc(b->newname, 17);
  int16_t r = 0;
  if (pt_rename(v, int16_t(b->drive), b->oldname, b->newname) != 0) {
    // The error is fetched before the volume is closed, and a failed close replaces the result
    // only when the rename itself went well.
    switch (pt_ibmio_errno()) {
      case 33: r = -3; break;
      case 36: r = -4; break;
      case 11: r = -5; break;
      default: r = -99; break;
    }
  }
  // Closing writes the label table back.
  if (utl::ClosePtos(v) != 0 && r == 0) r = -5;
  return r;
}

}  // namespace

extern "C" int16_t IBRenMain(ibrenprm_s* b) {
  if (b->drive == 32 || Blank4(b->oldname) || Blank4(b->newname)) return -1;
  return ibm_drv_check(b->drive) == 3 ? ibren_pt(b) : ibren_fd(b);
}

extern "C" int16_t msupr(ibxfmprm_s* prm) {
  // The conversion context is made for this run and dropped after it, so that the next run
  // (or the next conversion) finds none.
  if (lpibxfm_init() == 1) return 1404;
  struct Context {
    ~Context() { lpibxfm_term(); }
  } context;
  if (!ibxfm_getxfm()) return 1404;
  char* buf = new (std::nothrow) char[8193];
  if (!buf) return 1404;
  buf[8192] = 0;
  CBufFile* f = ms_open(prm->pcpath, 3);
  if (!f) {
    delete[] buf;
    return 1200;
  }
  int16_t r = 0;
  uint32_t p = 0;
  for (;;) {
    uint32_t n = f->Read(buf, 8192);
    if (n < 1 || n == uint32_t(-1)) break;
    xfm_struprn(buf, int16_t(n));
    // The bytes go back over the place they were read from, which also leaves the file positioned
    // for the next read. A file of 10000 bytes is handled as 8192 bytes at 0 and 1808 at 8192; a
    // character split between the two is carried over by xfm_struprn.
    if (f->Seek(int32_t(p), 0) == uint32_t(-1) || f->Write(buf, n) != n) {
      r = 1205;
      break;
    }
    p += n;
  }
  ms_close(f, 1);
  delete[] buf;
  return r;
}
