// List jobs of the selection screens: the files of a volume, the LANFILE directory and the
// RERARID documents.
#include <cstring>

#include "engine/core/hostcb.h"
#include "engine/datafile/xfmprm.h"
#include "engine/libraries/lanfdir.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/utilities/ptosvol.h"
#include "engine/utilities/utilities.h"
#include "engine/utilities/utlenv.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

// The block is passed as raw bytes, so UtlLwList must place each value at the offset that is read
// here.
extern "C" int32_t LANW_List(void* block, void* list);

namespace {

// Overwrites the handle's file name with the candidate, zero-padded, and asks getplan. The handle
// must already be set up by ibm_drv_init, and lp_init must have succeeded.
bool IsPlan(ibmhdl_s* h, const char* name, int n) {
  std::memset(h->fname, 0, sizeof(h->fname));
  std::memcpy(h->fname, name, size_t(n));
  return getplan(h, nullptr, nullptr) == 0;
}

}  // namespace

// Returns 0 with the names and their count, -1 for a drive that cannot be used, 2 for no matching
// file, 3 for an unreadable diskette and 4 if lp_init fails. The count is set only at the very
// end, so it stays 0 on a failure after the list is cleared.
extern "C" int32_t utl_fillist(qbnprm_s* prm, filprm_s* fil, int16_t lanplanOnly) {
  const uint16_t drive = prm->ID;
  int16_t kind = ibm_drv_check(drive);
  if (kind != 1 && kind != 3) return -1;
  ibmhdl_s h;
  std::memset(&h, 0, sizeof(h));
  if (int16_t(ibm_drv_init(drive, &h, 65535)) < 1) return -1;
  if (lanplanOnly && lp_init() != 0) {
    // The drive is already initialised here, so this early return has to release it itself.
    ibm_drv_term(&h);
    return 4;
  }
  std::memset(fil->name, 0, sizeof(fil->name));
  fil->count = 0;
  int32_t n = 0, r = 0;
  // Entries were zeroed before, so an 8- or 17-byte name is followed by zeros. Names beyond
  // kFilNames are dropped without an error.
  auto add = [&](const char* name, int len) {
    if (n >= kFilNames) return;
    std::memcpy(fil->name[n], name, size_t(len));
    ++n;
  };
  if (kind == 3) {
    h.ptdrv = drive;
    ptvol_s* v = utl::OpenPtos();
    for (int i = 0; v && i < v->lblCount && n < kFilNames; ++i) {
      const uint8_t* e = v->lblEntry + i * 16;
      // A label entry has 16 bytes: the name in the first 8 and the drive number in byte 9. Labels
      // of other drives are passed over.
      if (e[9] != uint8_t(drive)) continue;
      char name[8];
      std::memcpy(name, e, 8);
      if (lanplanOnly && !IsPlan(&h, name, 8)) continue;
      add(name, 8);
    }
    utl::ClosePtos(v);
    if (n == 0) r = 2;
  } else if (fd_rdychk(int16_t(drive), 0) != 0) {
    r = 3;
  } else {
    char name[18] = {};
    int16_t k = ib_get_first(drive, name);
    if (k != 0) {
      r = k == -2 ? 2 : 3;
      uint16_t mk = 0;
      dskfmtchk(drive, 0, -1, &mk);
    } else {
      for (; k == 0; k = ib_get_next(name)) {
        if (lanplanOnly && !IsPlan(&h, name, 17)) continue;
        add(name, 17);
      }
      if (n == 0) r = 2;
    }
  }
  if (lanplanOnly) lp_term();
  ibm_drv_term(&h);
  if (r != 0) return r;
  fil->count = n;
  return 0;
}

uint32_t UtlFileList() {
  CUtlEnv env;
  return env.MapResult(utl_fillist(env.prm, env.fil, int16_t(env.prm->listFilter)));
}

uint32_t UtlLfDir() {
  CUtlEnv env;
  ibxfmprm_s* p = new ibxfmprm_s;
  std::memset(p, 0, sizeof(*p));
  p->lanfile = 1;
  // With IBMFLG '1' the directory comes from a PC file named by MDN, with records and blocks of
  // 256; otherwise FD and PD give the drives.
  if (env.opt->IBMFLG == '1') {
    p->lfdirdrive = kDevPcFile;
    p->lfdatadrive = kDevPcFile;
    p->commreclen = 256;
    p->commblklen = 256;
    std::memcpy(p->lfdirpath, env.prm->MDN, sizeof(env.prm->MDN));
  } else {
    p->lfdirdrive = env.prm->FD;
    p->lfdatadrive = env.prm->PD;
  }
  std::memcpy(p->lfdataname, env.prm->DN, sizeof(p->lfdataname));
  p->lfdirindex = -1;
  int16_t r = loddir(p, static_cast<lfdirbuf_s*>(CurLfDir()));
  delete p;
  // Every failure of loddir becomes the one message 189, without going through MapResult.
  return r != 0 ? 189 : 0;
}

uint32_t UtlLwList() {
  CUtlEnv env;
  uint8_t block[1088] = {};
  // Byte 0 takes the device, and for a PC file the path starts at byte 11.
  if (env.opt->IBMFLG == '1') {
    block[0] = kDevPcFile;
    std::memcpy(block + 11, env.prm->MIF, sizeof(env.prm->MIF));
  } else {
    block[0] = uint8_t(env.prm->BD);
  }
  return env.MapResult(LANW_List(block, CurLwDoc()));
}
