// The record-file interface: handles, dispatch by kind, the device list and the switches.
#include "platterlib/record/record.h"

#include <cstdio>
#include <new>
#include <cstring>
#include <vector>

#include "common/cp932.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/ptos/ptos.h"

namespace record {
namespace {

// Gives three kinds of record file one set of calls, with a handle whose drvkind picks the layer
// that does the work. ibm_drv_init makes the contexts and puts their keys in the handle; the other
// calls turn those keys back into pointers through a process-wide table, and ibm_drv_term closes,
// frees and clears them. Opening copies the handle's name and lengths into the context and, on
// success, the real figures back. The switches and the device list are shared by all handles, so
// ibm_drvmod_set comes before ibm_drv_init for PC and PTOS files.
constexpr uint16_t kOneDiskette = 65535;

struct State {
  // ptosDev names the partition that PTOS handles open: disk in the low byte, partition number in
  // the high byte, so 0x0180 is the second PTOS partition of disk 0x80.
  uint16_t pcOn = 0, ptosOn = 0, ptosDev = 0;
  // One value for the process, replaced by each successful diskette ibm_drv_init; it isn't kept
  // per handle.
  uint16_t multi = 0;
  // Ends with a 0. A list holding nothing else counts as not yet built, which is how other code
  // asks getdevlist2 for a fresh one.
  std::vector<uint16_t> devlist{0};
};

// Handle keys: index + 1. Outside State and initialised before any code runs, so the look-up
// every record call makes reads it directly.
struct Entry {
  // Null marks a free slot, which Keep may hand out again.
  void* p;
  uint8_t kind;
};
constinit std::vector<Entry> g_handles;

State& St() {
  static State s;
  return s;
}

// A key names one context of one kind: a key copied into the wrong field of a handle finds
// nothing instead of a context of another type.
enum class Kind : uint8_t { Diskette = 1, PcFile, PtosVolume, PtosFile };

// Stores a context and returns its key. The first free slot is reused before the table grows: with
// keys 1 to 3 given out and 2 dropped, the next context gets key 2. Keys start at 1, so the zeroed
// fields of a new handle name nothing.
uint32_t Keep(void* p, Kind kind) {
  auto& t = g_handles;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!t[i].p) {
      t[i] = {p, static_cast<uint8_t>(kind)};
      return uint32_t(i + 1);
    }
  }
  t.push_back({p, static_cast<uint8_t>(kind)});
  return uint32_t(t.size());
}

// Every record call looks its contexts up: kept inline.
inline void* Lookup(uint32_t key, Kind kind) {
  auto& t = g_handles;
  // The range test has to come before the indexing. Key 0 and keys past the end give nullptr, as
  // does a key whose slot holds another kind.
  return key >= 1 && key <= t.size() && t[key - 1].kind == static_cast<uint8_t>(kind) ? t[key - 1].p : nullptr;
}

void Drop(uint32_t key, Kind kind) {
  auto& t = g_handles;
  // Emptying the slot sets kind to 0, which no Kind value uses, so the old key finds nothing. The
  // context itself isn't freed here; that is up to the caller.
  if (key >= 1 && key <= t.size() && t[key - 1].kind == static_cast<uint8_t>(kind)) t[key - 1] = {};
}

// Any value but 65535 selects the mlt_ functions, and those have no counterpart here for reading,
// writing or seeking by record number.
bool Multi() { return St().multi != kOneDiskette; }

// a-z upper-cased in place; double-byte characters left alone. Windows paths ignore case;
// natively a PC file's path keeps its case or it names another file.
void UpperName(ibmhdl_s* h) {
#ifndef _WIN32
  if (h->drvkind == 2) return;
#endif
  char* s = h->fname;
  size_t n = sizeof(h->fname);
  for (size_t i = 0; i < n && s[i];) {
    // The second byte of a CP932 character can fall in the range a-z: 0x83 0x61 would turn into
    // 0x83 0x41, another character. A lead byte with nothing after it is passed over as a single
    // byte.
    if (cp932::IsLead(s[i]) && i + 1 < n && s[i + 1]) {
      i += 2;
      continue;
    }
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = char(s[i] - 'a' + 'A');
    ++i;
  }
}

// The first 17 bytes of the name, blank-padded after its end.
void NameTo17(char* out, const char* fname) {
  // A longer name is cut and no NUL is added. "SALES" gives 5 letters and 12 blanks.
  size_t n = 0;
  while (n < 17 && fname[n]) {
    out[n] = fname[n];
    ++n;
  }
  while (n < 17) out[n++] = ' ';
}

// The handle's NUL-ended name as the PTOS layer's 8 blank-padded bytes.
void NameTo8(char* out, const char* fname) {
  int n = 0;
  while (n < 8 && fname[n]) {
    out[n] = fname[n];
    ++n;
  }
  while (n < 8) out[n++] = ' ';
}

// The name and lengths of an open file stay as they were: its buffers were sized from them
// and its label is rewritten from them at close.
bool IbOpen(const ibfil_s* f) {
  // The error number is set here so that ibm_errno gives 31 after the caller's plain -1.
  if (!f->open) return false;
  ibmio_errno_set(31);
  return true;
}

void CopyIbIn(ibmhdl_s* h, ibfil_s* f, bool ism) {
  NameTo17(f->name, h->fname);
  f->reclen = h->reclen;
  f->blklen = h->blklen;
  f->maxrec = h->maxrec;
  f->mode = h->opnmode;
  // ibm_alloc passes false, which leaves the context's index fields as they were.
  if (ism) {
    f->ismflg = h->ismflg;
    f->ismorg = h->ismorg;
  }
}

void CopyIbOut(ibmhdl_s* h, const ibfil_s* f) {
  h->bgnsct = f->bgnsct;
  h->eoesct = f->eoesct;
  h->eodsct = f->eodsct;
  h->reclen = h->ireclen = f->reclen;
  h->blklen = h->iblklen = f->blklen;
  h->numrec = f->numrec;
  h->maxrec = f->maxrec;
  h->ismflg = f->ismflg;
  // For an indexed file the ireclen and iblklen set above are replaced by the context's drl and
  // dbl, while reclen and blklen stay. The first parameter is filled only for organisation 1 and
  // is 0 otherwise.
  if (f->ismflg) {
    h->iblklen = f->dbl;
    h->ireclen = f->drl;
    h->ismorg = f->ismorg;
    h->ismprm[0] = f->ismorg == 1 ? f->ismprm5 : 0;
    h->ismprm[1] = f->ismprm14;
    h->ismprm[2] = f->ismprm15;
  }
}

void CopyPtOut(ibmhdl_s* h, const ptfil_s* f) {
  h->reclen = h->ireclen = uint16_t(f->reclen);
  // The block length is worked out from records per block: 2 records of 100 bytes give 200.
  h->blklen = h->iblklen = uint16_t(f->rpb * f->reclen);
  h->numrec = f->count;
  h->maxrec = f->capacity;
  h->bgnsct = f->first;
  h->eoesct = f->last;
  h->eodsct = f->eod;
  h->ismflg = f->ismflg;
  h->ismorg = f->ismorg;
  if (f->ismflg) {
    h->iblklen = f->dblklen;
    h->ireclen = f->dreclen;
    h->ismprm[0] = f->ismorg == 1 ? f->ism5 : 0;
    h->ismprm[1] = f->ism14;
    h->ismprm[2] = f->ism15;
  }
}

}  // namespace

// The casts in these four look-ups hold because Lookup returns a pointer only when the slot was
// stored under the same Kind.
ibfil_s* Ibf(const ibmhdl_s* h) { return static_cast<ibfil_s*>(Lookup(h->ibf, Kind::Diskette)); }
mibfil_s* Mibf(const ibmhdl_s* h) { return static_cast<mibfil_s*>(Lookup(h->mibf, Kind::PcFile)); }
ptvol_s* Ptv(const ibmhdl_s* h) { return static_cast<ptvol_s*>(Lookup(h->ptv, Kind::PtosVolume)); }
ptfil_s* Ptf(const ibmhdl_s* h) { return static_cast<ptfil_s*>(Lookup(h->ptf, Kind::PtosFile)); }

void ResetState() {
  auto& t = g_handles;
  std::vector<Entry> keep;
  keep.swap(t);  // contexts belong to their handles; tests end them with ibm_drv_term
  St() = State();
}

}  // namespace record

using namespace record;

extern "C" {

// Returns a pointer into the shared list, good only until the list is next rebuilt or reset. A
// list with entries is returned as it stands, so a change of disks shows only after the list has
// been cut back to its lone 0.
uint16_t* getdevlist2(void) {
  auto& s = record::St();
  if (s.devlist.size() > 1) return s.devlist.data();
  s.devlist.clear();
  const uint16_t* list = getdevlist();
  std::vector<uint8_t> buf(1024);
  for (int i = 0; list && i < 26 && list[i] != 0; ++i) {
    uint16_t e = list[i];
    // Diskette entries are taken over whole, high byte included, whether PTOS is on or not.
    if ((e & 0xF0) == 0x90) {
      s.devlist.push_back(e);
      continue;
    }
    if (!s.ptosOn) continue;
    uint16_t secLen = 0;
    // A disk whose table can't be read is left out, and the rest are still listed.
    if (pt_getptt(int16_t(e), buf.data(), nullptr, &secLen, nullptr, nullptr, nullptr) != 0) continue;
    int k = 0;
    for (int j = 0; j < secLen / 32 && k < 4; ++j) {
      // Table entries are 32 bytes long, and k counts only those with 0xA0 in their second byte,
      // up to four. Five such entries on disk 0x81 give 0x81, 0x181, 0x281 and 0x381.
      if (buf[size_t(j) * 32 + 1] == 0xA0) s.devlist.push_back(uint16_t((e & 0xFF) | (k++ << 8)));
    }
  }
  s.devlist.push_back(0);
  return s.devlist.data();
}

uint16_t* ibm_drvmod_set(uint16_t pcFiles, uint16_t ptos, uint16_t ptosDevice) {
  auto& s = record::St();
  s.pcOn = pcFiles;
  // Must compare before ptosOn is overwritten. The list depends on this switch but not on pcFiles
  // or ptosDevice, so only a change here discards it.
  if (ptos != s.ptosOn) s.devlist.assign(1, 0);
  s.ptosOn = ptos;
  if (ptos) s.ptosDev = ptosDevice;
  return getdevlist2();
}

// Maps a device number to the kind of handle: 0x90 to 0x93 always count as diskettes, while 42 and
// 0 to 3 count only when their switch is on.
int16_t ibm_drv_check(uint16_t dev) {
  if (dev >= 0x90 && dev <= 0x93) return 1;
  if (dev == kDevPcFile && record::St().pcOn) return 2;
  if (dev <= 3 && record::St().ptosOn) return 3;
  return -1;
}

// Returns the kind (1, 2 or 3), 65534 when memory runs out or ibv_init fails with error 1, and
// 65535 for other failures. The handle is wiped first, keys included, so one still in use must go
// through ibm_drv_term before it is passed here again.
uint16_t ibm_drv_init(uint16_t dev, ibmhdl_s* h, uint16_t multi) {
  std::memset(h, 0, sizeof(*h));
  int16_t kind = ibm_drv_check(dev);
  // A refused device becomes kind 0, which sends later calls to their default branches; casting -1
  // would have stored 255.
  h->drvkind = kind > 0 ? uint8_t(kind) : 0;
  if (kind == 1) {
    auto* f = new (std::nothrow) ibfil_s();
    if (!f) return 65534;
    f->dev = dev;
    if (ibv_init(dev) != 0) {
      delete f;
      return ibmio_errno() == 1 ? 65534 : 65535;
    }
    h->ibf = Keep(f, Kind::Diskette);
    record::St().multi = multi;
    return 1;
  }
  if (kind == 2) {
    auto* f = new (std::nothrow) mibfil_s();
    if (!f) return 65534;
    h->mibf = Keep(f, Kind::PcFile);
    return 2;
  }
  if (kind == 3) {
    auto* v = new (std::nothrow) ptvol_s();
    auto* f = new (std::nothrow) ptfil_s();
    if (!v || !f) {
      delete v;
      delete f;
      return 65534;
    }
    // The volume comes from the ptosDev switch. dev only selects the kind, so 0 to 3 all open the
    // same partition.
    if (pt_vopen(record::St().ptosDev, v) != 0) {
      delete v;
      delete f;
      h->drvkind = 0;
      return 65535;
    }
    // Keys are given out only once the volume is open, so a failed start leaves nothing in the
    // table.
    h->ptv = Keep(v, Kind::PtosVolume);
    h->ptf = Keep(f, Kind::PtosFile);
    return 3;
  }
  return 65535;
}

int16_t ibm_drv_term(ibmhdl_s* h) {
  int16_t r = 0;
  // A file still open is closed as ibm_close would close it: its unwritten block reaches the
  // medium and its buffers go back to the layer that allocated them.
  switch (h->drvkind) {
    case 1:
      if (ibfil_s* f = Ibf(h)) {
        // ibm_close finds the context through the handle's key, so the keys can be dropped only
        // after this. A failed close is remembered in r and the teardown goes on.
        if (f->open && ibm_close(h) != 0) r = -1;
        ibv_term(f->dev);
        delete f;
      }
      break;
    case 2:
      if (mibfil_s* f = Mibf(h)) {
        if (f->open && mib_close(f) != 0) r = -1;
        delete f;
      }
      break;
    case 3: {
      ptvol_s* v = Ptv(h);
      ptfil_s* f = Ptf(h);
      // The file goes first because closing it still needs the open volume.
      if (v && f && f->isOpen && pt_fclose(v, f) != 0) r = -1;
      if (v && pt_vclose(v) != 0) r = -1;
      delete v;
      delete f;
      break;
    }
    default:
      return -1;
  }
  // All four can be dropped whatever the kind, since a key of 0 matches no slot.
  Drop(h->ibf, Kind::Diskette);
  Drop(h->mibf, Kind::PcFile);
  Drop(h->ptv, Kind::PtosVolume);
  Drop(h->ptf, Kind::PtosFile);
  // With the keys gone, a second ibm_drv_term on the handle finds no context and returns 0.
  h->ibf = h->mibf = h->ptv = h->ptf = 0;
  return r;
}

// The name is upper-cased in the handle itself, so the caller sees the change: "alloc1" comes back
// as "ALLOC1". The handle's lengths and counts are updated only when the open succeeds.
int16_t ibm_open(ibmhdl_s* h) {
  UpperName(h);
  switch (h->drvkind) {
    case 1: {
      ibfil_s* f = Ibf(h);
      if (!f) return -1;
      if (IbOpen(f)) return -1;
      CopyIbIn(h, f, true);
      fdd_init(f->dev);
      int16_t r = Multi() ? mlt_ib_open(f) : ib_open(f);
      // After a successful open, the matching fdd_motor call is left to ibm_close.
      if (r == 0) CopyIbOut(h, f);
      else fdd_motor(f->dev, 0);
      return r;
    }
    case 2: {
      mibfil_s* f = Mibf(h);
      if (!f) return -1;
      if (f->open) return mib_open(f);  // 31, the open file untouched
      std::memcpy(f->name, h->fname, sizeof(f->name));
      f->reclen = h->reclen;
      f->blklen = h->blklen;
      f->mode = int16_t(h->opnmode);
      int16_t r = mib_open(f);
      if (r == 0) {
        // Only the ireclen and iblklen pair takes the opened file's lengths; reclen and blklen
        // keep what the caller set, unlike on the other two kinds.
        h->ireclen = f->reclen;
        h->iblklen = f->blklen;
        h->numrec = f->numrec;
        h->maxrec = f->maxrec;
        // A PC file has no sectors to report, so the handle gets a fixed range from 0 to the
        // largest int32_t.
        h->bgnsct = 0;
        h->eoesct = h->eodsct = 0x7FFFFFFF;
      }
      return r;
    }
    case 3: {
      ptvol_s* v = Ptv(h);
      ptfil_s* f = Ptf(h);
      if (!v || !f) return -1;
      int16_t r = pt_fopen(h->fname, int16_t(h->ptdrv), v, f, int16_t(h->opnmode),
                           int16_t(h->reclen), int16_t(h->blklen), h->ismflg, h->ismorg);
      if (r == 0) CopyPtOut(h, f);
      return r;
    }
    default:
      return -1;
  }
}

// Creates a file without opening it, for diskettes and PTOS volumes; a PC handle gets -1.
int16_t ibm_alloc(ibmhdl_s* h) {
  UpperName(h);
  if (h->drvkind == 1) {
    ibfil_s* f = Ibf(h);
    if (!f || IbOpen(f)) return -1;
    CopyIbIn(h, f, false);
    return ib_alloc(f);
  }
  if (h->drvkind == 3) {
    if (!Ptv(h) || !Ptf(h)) return -1;
    return pt_alloc(h->fname, int16_t(h->ptdrv), Ptv(h), Ptf(h), int16_t(h->reclen),
                    int16_t(h->blklen), h->maxrec, h->ismflg, h->ismorg);
  }
  return -1;
}

int16_t ibm_close(ibmhdl_s* h) {
  switch (h->drvkind) {
    case 1: {
      ibfil_s* f = Ibf(h);
      if (!f) return -1;
      // The result is held in r so that fdd_motor is called whether the close worked or not.
      int16_t r = Multi() ? mlt_ib_close(f) : ib_close(f);
      fdd_motor(f->dev, 0);
      return r;
    }
    case 2: return Mibf(h) ? mib_close(Mibf(h)) : -1;
    case 3: return Ptf(h) ? pt_fclose(Ptv(h), Ptf(h)) : -1;
    default: return -1;
  }
}

int16_t ibm_sread(ibmhdl_s* h, uint8_t* b) {
  switch (h->drvkind) {
    case 1: {
      ibfil_s* f = Ibf(h);
      return f ? (Multi() ? mlt_ib_sread(f, b) : ib_sread(f, b)) : -1;
    }
    case 2: {
      mibfil_s* f = Mibf(h);
      return f ? mib_sread(f, b) : -1;
    }
    case 3: {
      ptfil_s* f = Ptf(h);
      return f ? pt_sread(b, Ptv(h), f) : -1;
    }
    default: return -1;
  }
}

int16_t ibm_sread_run(ibmhdl_s* h, const uint8_t** records, int32_t* count, int32_t* reclen) {
  *records = nullptr;
  *count = 0;
  *reclen = 0;
  switch (h->drvkind) {
    case 2: {
      mibfil_s* f = Mibf(h);
      if (!f) return -1;
      // Tested before anything is read, so a caller told 1 can carry on with ibm_sread from the
      // same record.
      if (!f->open || f->mode != 0) return 1;
      *reclen = f->reclen;
      return mib_sread_run(f, records, count) == 0 ? 0 : -1;
    }
    case 3: {
      ptfil_s* f = Ptf(h);
      if (!f) return -1;
      if (!f->buf || f->mode != 0 || f->ismflg) return 1;
      *reclen = f->reclen;
      return pt_sread_run(records, count, Ptv(h), f) == 0 ? 0 : -1;
    }
    default: return 1;
  }
}

// Differs from ibm_sread only for PTOS files and for diskettes outside multi mode; the other cases
// make the same call.
int16_t ibm_sread2(ibmhdl_s* h, uint8_t* b) {
  switch (h->drvkind) {
    case 1: {
      ibfil_s* f = Ibf(h);
      return f ? (Multi() ? mlt_ib_sread(f, b) : ib_sread2(f, b)) : -1;
    }
    case 2: {
      mibfil_s* f = Mibf(h);
      return f ? mib_sread(f, b) : -1;
    }
    case 3: {
      ptfil_s* f = Ptf(h);
      return f ? pt_sread2(b, Ptv(h), f) : -1;
    }
    default: return -1;
  }
}

int16_t ibm_swrite(ibmhdl_s* h, const uint8_t* b) {
  switch (h->drvkind) {
    case 1: {
      ibfil_s* f = Ibf(h);
      return f ? (Multi() ? mlt_ib_swrite(f, b) : ib_swrite(f, b)) : -1;
    }
    case 2: {
      mibfil_s* f = Mibf(h);
      return f ? mib_swrite(f, b) : -1;
    }
    case 3: {
      ptfil_s* f = Ptf(h);
      return f ? pt_swrite(b, Ptv(h), f) : -1;
    }
    default: return -1;
  }
}

int16_t ibm_read(ibmhdl_s* h, int32_t rec, uint8_t* b) {
  switch (h->drvkind) {
    // Reading by record number isn't offered in multi mode: -11 says so, while -12 means the
    // handle has no context.
    case 1: return Multi() ? -11 : (Ibf(h) ? ib_read(Ibf(h), rec, b) : -12);
    case 2: return Mibf(h) ? mib_read(Mibf(h), rec, b) : -12;
    case 3: {
      ptfil_s* f = Ptf(h);
      return f ? pt_read(rec, b, Ptv(h), f) : -12;
    }
    default: return -12;
  }
}

int16_t ibm_write(ibmhdl_s* h, int32_t rec, const uint8_t* b) {
  switch (h->drvkind) {
    case 1: return Multi() || !Ibf(h) ? -1 : ib_write(Ibf(h), rec, b);
    case 2: return Mibf(h) ? mib_write(Mibf(h), rec, b) : -1;
    case 3: {
      ptfil_s* f = Ptf(h);
      return f ? pt_write(rec, b, Ptv(h), f) : -1;
    }
    default: return -1;
  }
}

// Origin 0 counts from the start, 1 from the current position and 2 from the record count. With 7
// records, offset -1 and origin 2 lead to record 6, the last one. Diskette and PC failures are all
// reduced to -1.
int16_t ibm_seek(ibmhdl_s* h, int32_t offset, int16_t origin) {
  switch (h->drvkind) {
    case 1:
      if (Multi() || !Ibf(h)) return -1;
      return ib_seek(Ibf(h), offset, origin) == 0 ? 0 : -1;
    case 2:
      if (!Mibf(h)) return -1;
      return mib_seek(Mibf(h), offset, origin) == 0 ? 0 : -1;
    case 3: return Ptf(h) ? pt_seek(Ptv(h), Ptf(h), offset, origin) : -1;
    default: return -1;
  }
}

int16_t ibm_unlink(ibmhdl_s* h) {
  UpperName(h);
  switch (h->drvkind) {
    case 1:
      // Refused while a file is open, because the next line would overwrite the name that its
      // label is rewritten from.
      if (!Ibf(h) || IbOpen(Ibf(h))) return -1;
      NameTo17(Ibf(h)->name, h->fname);
      return ib_unlnk(Ibf(h));
    case 2:
      if (!Mibf(h)) return -1;
      std::memcpy(Mibf(h)->name, h->fname, sizeof(h->fname));
      return mib_unlnk(Mibf(h));
    case 3: {
      if (!Ptv(h)) return -1;
      char nm[8];
      // The name travels in a local buffer, so the handle's PTOS file context isn't touched and
      // only the volume is needed.
      NameTo8(nm, h->fname);
      return pt_unlink(Ptv(h), int16_t(h->ptdrv), nm);
    }
    default: return -1;
  }
}

// Acts on diskettes only. PC and PTOS handles report success with nothing done.
int16_t ibm_data_unlink(ibmhdl_s* h) {
  switch (h->drvkind) {
    case 1: return Ibf(h) ? ib_data_unlnk(Ibf(h)) : -1;
    case 2:
    case 3: return 0;
    default: return -1;
  }
}

// Each layer keeps its own error number, not one per handle, so read it before another call on the
// same kind of file replaces it.
int16_t ibm_errno(ibmhdl_s* h) {
  switch (h->drvkind) {
    case 1: return ibmio_errno();
    case 2: return ms_ibmio_errno();
    case 3: return pt_ibmio_errno();
    default: return 99;
  }
}

int16_t ibm_itype_set(ibmhdl_s* h, int16_t itype) {
  ibfil_s* f = h && h->drvkind == 1 ? Ibf(h) : nullptr;
  if (!f || IbOpen(f)) return -1;
  f->mkitype = itype != 0 ? 1 : 0;
  return 0;
}

int32_t ibm_ptfdate(const ibmhdl_s* h) {
  const ptfil_s* f = h && h->drvkind == 3 ? Ptf(h) : nullptr;
  // The isOpen test keeps the date of a file already closed from being returned.
  if (!f || !f->isOpen) return -1;
  return f->date;
}

int16_t ibm_lp_open(ibmhdl_s* h, int16_t load) {
  UpperName(h);
  if (h->drvkind == 1 && Ibf(h)) {
    if (IbOpen(Ibf(h))) return -1;
    NameTo17(Ibf(h)->name, h->fname);
    // Whatever opnmode the handle holds, the context's mode is set to 0. On a PTOS handle the load
    // argument has no effect.
    Ibf(h)->mode = 0;
    return ib_lp_open(Ibf(h), load);
  }
  if (h->drvkind == 3 && Ptf(h)) return pt_lp_fopen(h->fname, int16_t(h->ptdrv), Ptv(h), Ptf(h));
  return -1;
}

int16_t ibm_lp_read(ibmhdl_s* h, uint8_t* b) {
  if (h->drvkind == 1 && Ibf(h)) return ib_lp_read(Ibf(h), b);
  if (h->drvkind == 3 && Ptf(h)) return pt_lp_read(b, Ptv(h), Ptf(h));
  return -1;
}

// Writing exists for diskettes only; a PTOS handle can open and read this way but gets -1 here.
int16_t ibm_lp_write(ibmhdl_s* h, const uint8_t* b) {
  if (h->drvkind == 1 && Ibf(h)) return ib_lp_write(Ibf(h), b);
  return -1;
}

int16_t ibm_lp_close(ibmhdl_s* h) {
  if (h->drvkind == 1 && Ibf(h)) return ib_lp_close(Ibf(h));
  if (h->drvkind == 3 && Ptf(h)) return pt_lp_fclose(Ptf(h));
  return -1;
}

int16_t GetFddDrv(int16_t dev) {
  if (dev >= 0x90 && dev <= 0x93) {
    const uint16_t* list = getdevlist();
    for (int i = 0; list && i < 26 && list[i]; ++i) {
      // The low byte identifies the device and the high byte is the answer: an entry 0x4190 gives
      // 0x41 for device 0x90. Without a match the result is '?'.
      if ((list[i] & 0xFF) == dev) return int16_t(list[i] >> 8);
    }
  }
  return '?';
}

// Reduces a failed probe to a code that depends on mode. Error 2 gives -2 in every mode; after
// that mode 0 accepts anything, and mode 4 reports only a probe result of -4. In the remaining
// modes error 37 gives -3 and a probe result other than -4 gives -2. A probe result of -4 with
// some other error thus gives -4 in modes 3 and 4, and 0 in mode 1.
int16_t fd_rdychk(int16_t dev, int16_t mode) {
  if (dev < 0x90 || dev > 0x93) return 0;
  int16_t t = ib_probemach(uint16_t(dev));
  if (t == 0) return 0;
  fdd_motor(dev, 0);
  int16_t e = ibmio_errno();
  if (e == 2) return -2;
  if (mode == 0) return 0;
  if (mode == 4) return t == -4 ? -4 : 0;
  if (e == 37) return -3;
  if (t != -4) return -2;
  if (mode == 3) return -4;
  return 0;
}

void ibm_SingleSecterRead_init(void) {
  uint32_t v0 = 0, v1 = 0;
  record::ReadSingleSectorValues(&v0, &v1);
  // Only the exact value 1 switches a setting on; a missing value reads as 0 and leaves it off.
  SetSingleSectorRead(v0 == 1, v1 == 1);
}

// Passes the count to both the item-type and the PC-file layer; PTOS files aren't affected.
void skip_byte(int16_t count) {
  itype_skip_byte(count);
  mib_skip_byte(count);
}

// Returns the PTOS switch, and the chosen device through devno unless that is null.
int16_t ptos_hdd_get(uint16_t* devno) {
  if (devno) *devno = record::St().ptosDev;
  return int16_t(record::St().ptosOn);
}

// Makes sure the chosen partition still exists. If it is gone, the first PTOS partition listed
// replaces it: with 0x0280 chosen and only 0x0080 and 0x0180 present, 0x0080 is taken and the
// result is 0.
int16_t ptos_hdd_check(void) {
  auto& s = record::St();
  if (!s.ptosOn) return -1;
  // Forces getdevlist2 to read the partition tables again; the kept list would still show a
  // partition that has since gone.
  s.devlist.assign(1, 0);
  const uint16_t* list = getdevlist2();
  uint16_t firstPtos = 0;
  bool any = false;
  for (int i = 0; list[i]; ++i) {
    uint8_t low = uint8_t(list[i] & 0xFF);
    if (low >= 144 && low <= 147) continue;
    if (list[i] == s.ptosDev) return 0;
    if (!any) {
      any = true;
      firstPtos = list[i];
    }
  }
  if (!any) {
    // With no PTOS partition left the switch goes off, so ibm_drv_check refuses devices 0 to 3
    // until ibm_drvmod_set turns it on again.
    s.ptosOn = 0;
    s.devlist.assign(1, 0);
    return -1;
  }
  s.ptosDev = firstPtos;
  return 0;
}

}  // extern "C"
