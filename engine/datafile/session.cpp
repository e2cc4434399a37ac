// Opening and closing the two sides of a record conversion.
#include "engine/datafile/session.h"

#include "engine/datafile/fldstate.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/osfile.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/xfmhost.h"
#include "engine/libraries/lanfdir.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/fields/fldxfm.h"
#include "platterlib/pcfile/msfile.h"
#include "engine/core/jobrun.h"
#include "engine/core/pcline.h"

namespace datafile {
namespace {

// Opens and closes both ends of a record conversion and moves single records in between.
// ibxfm_init works out the mode, creates the context, loads the field and kanji tables, and calls
// OpenRead or OpenWrite, which open the files and finish with Buffers. ibm_red and ibm_wrt then
// handle one record at a time on an open handle, and ibxfm_term closes both sides and turns late
// errors into the final result. The static helpers work directly on the context held in this
// run-wide state, so lpibxfm_init has to come before them.
struct SessionState {
  ibxfmctx_s* ctx = nullptr;
  bool pcfile = true;   // this session opens the PC-side file itself
  bool single = false;  // the office file is one diskette, no continuation volumes
  bool comm = false;    // the office file is a named communication-data PC file
  void* hwnd = nullptr;
  SessionState() = default;
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;
  ~SessionState();
};
// One session per run.
SessionState& G() { return xfm::JobRun::Current().Part<SessionState>(); }

// Third argument of ibm_drv_init. Reading chooses by the single flag, deleting an old file uses
// kOneVolume, and writing uses kMultiVolume.
constexpr uint16_t kMultiVolume = 0, kOneVolume = 65535;

// Existence is tested by opening for reading, so a file that cannot be opened counts as absent.
bool PcFileExists(const char* path) {
  osfile::Handle h = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  osfile::Close(h);
  return true;
}

// Copies n bytes of a fixed field into a NUL-ended text without its trailing blanks.
void Trimmed(char* dst, size_t cap, const char* src, size_t n) {
  size_t len = strnlen(src, n);
  while (len > 0 && src[len - 1] == ' ') --len;
  // A text that is too long is cut to cap - 1 bytes, which keeps room for the closing NUL.
  if (len >= cap) len = cap - 1;
  std::memcpy(dst, src, len);
  dst[len] = 0;
}

void UpperInPlace(char* s, size_t n) {
  for (size_t i = 0; i < n && s[i];) {
    uint8_t c = uint8_t(s[i]);
    // Shift-JIS pairs are stepped over whole, because a trail byte may lie in the range of a to z:
    // 83 61 must not become 83 41. A lead byte with nothing after it is passed as a single byte
    // and stays unchanged.
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < n && s[i + 1]) {
      i += 2;
      continue;
    }
    if (c >= 'a' && c <= 'z') s[i] = char(c - 'a' + 'A');
    ++i;
  }
}

// The kind reported by ibm_drv_init decides which parameter names the file and how long it is: 17
// characters for kind 1, 8 plus the drive for kind 3, a path for kind 2.
void FillName(ibmhdl_s& h, uint8_t kind, const ibxfmprm_s& p) {
  std::memset(h.fname, 0, sizeof(h.fname));
  if (kind == 1) {
    std::memcpy(h.fname, p.ibmfile, 17);
  } else if (kind == 3) {
    std::memcpy(h.fname, p.ibmfile, 8);
    h.ptdrv = p.drive;
  } else if (kind == 2) {
    std::memcpy(h.fname, p.commpath, 255);
  }
}

void PcLengths(ibmhdl_s& h, const ibxfmprm_s& p) {
  h.reclen = p.commreclen;
  h.blklen = p.commblklen;
  if (p.lanfile) {
    h.reclen = uint16_t(lfrlen(int16_t(h.reclen)));
    // The block length is derived from the record length just adjusted above, so the order matters
    // and commblklen has no effect here.
    h.blklen = uint16_t(lfblen(int16_t(h.reclen)));
  }
}

// Undoes a failed ibxfm_init once the files are closed. The buffers go first because only the
// context points to them; those never allocated are null, which delete[] accepts.
void DropContext() {
  if (!G().ctx) return;
  delete[] G().ctx->recbuf;
  delete[] G().ctx->pcbuf;
  lpibxfm_term();
}

void ReleaseTables() {
  fldterm();
  fldtblterm();
}

// Runs after the office file is open, since the record lengths in the handle are needed. If only
// one allocation succeeds, that buffer stays in the context and DropContext frees it.
int16_t Buffers(ibxfmprm_s* p) {
  ibxfmctx_s* c = G().ctx;
  // The record layer reads whole records of the opened file into this buffer, whatever
  // the converter asked for.
  size_t rec = p->recbufsize;
  // The larger length wins: a request for 128 bytes on a file with 256-byte records allocates 257,
  // the last byte being a spare zero.
  if (c->hdl.reclen > rec) rec = c->hdl.reclen;
  if (c->hdl.ireclen > rec) rec = c->hdl.ireclen;
  c->recbuf = new (std::nothrow) uint8_t[rec + 1];
  c->pcbuf = new (std::nothrow) char[size_t(p->pcbufsize) + 1];
  if (!c->recbuf || !c->pcbuf) return XR_NOMEM;
  std::memset(c->recbuf, 0, rec + 1);
  std::memset(c->pcbuf, 0, size_t(p->pcbufsize) + 1);
  c->endmark = p->endmark;
  p->reccount = 0;
  p->convcount = 0;
  return 0;
}

// For a handle whose ibm_open succeeded. After a failed open the callers use ibm_drv_term alone.
void CloseOffice() {
  ibm_close(&G().ctx->hdl);
  ibm_drv_term(&G().ctx->hdl);
}

void ClosePc(int16_t flag) {
  if (G().ctx->pcfile) xfm::PcClose(G().ctx->pcfile, flag);
  // Cleared so that a later cleanup does not close the same file again.
  G().ctx->pcfile = nullptr;
}

int16_t OpenRead(ibxfmprm_s* p) {
  ibmhdl_s& h = G().ctx->hdl;
  uint16_t kind = ibm_drv_init(p->drive, &h, G().single ? kOneVolume : kMultiVolume);
  if (kind == 65534) return XR_NOMEM;
  // Only kinds 1 to 3 can be opened; 65534 was already taken out above as lack of memory.
  if (kind < 1 || kind > 3) return XR_UNREADABLE;
  FillName(h, uint8_t(kind), *p);
  if (kind == 2) PcLengths(h, *p);
  h.opnmode = 0;
  if (ibm_open(&h) != 0) {
    int16_t e = ibm_errno(&h);
    ibm_drv_term(&h);
    switch (e) {
      case 99: return XR_BADKIND;
      case 33:
        // 9998 never leaves the session: it tells the loop in ibxfm_init to call OpenRead again.
        // That works because ibm_drv_term has already run, so the next try starts from
        // ibm_drv_init.
        if (p->lanfile && HostAsk(547) == 6) return 9998;
        return XR_NOTFOUND;
      case 2: return XR_NOTREADY;
      case 1: return XR_NOMEM;
      default: return XR_UNREADABLE;
    }
  }
  if (G().pcfile) {
    // Mode 2 is used only when the PC file exists and outmode is 3. With outmode 1 an existing
    // file ends the open, and the office file opened above has to be closed again.
    int16_t mode = 1;
    if (PcFileExists(p->pcpath)) {
      if (p->outmode == 1) {
        CloseOffice();
        return XR_PCEXISTS;
      }
      if (p->outmode == 3) mode = 2;
    }
    G().ctx->pcfile = xfm::PcOpen(p->pcpath, mode);
    if (!G().ctx->pcfile) {
      CloseOffice();
      return XR_PCCREATE;
    }
  }
  if (int16_t r = Buffers(p)) {
    ClosePc(1);
    CloseOffice();
    return r;
  }
  return 0;
}

// The PC file is the input here and is opened first, so a missing one is reported before anything
// on the office side is deleted or created.
int16_t OpenWrite(ibxfmprm_s* p) {
  if (G().pcfile) {
    G().ctx->pcfile = xfm::PcOpen(p->pcpath, 0);
    if (!G().ctx->pcfile) return XR_PCNOTFOUND;
  }
  auto fail = [&](int16_t r) {
    ClosePc(1);
    return r;
  };
  // An outmode above 4 is treated as 2, so 7 also deletes the old file first.
  uint16_t om = p->outmode > 4 ? 2 : p->outmode;
  if (om == 2) {
    // The old file is removed through a handle of its own, ended before the real one is set up.
    ibmhdl_s old;
    uint16_t kind = ibm_drv_init(p->drive, &old, kOneVolume);
    if (kind == 65534) return fail(XR_NOMEM);
    if (kind < 1 || kind > 3) return fail(XR_IBMWRITE);
    if (kind != 2) FillName(old, uint8_t(kind), *p);
    ibm_unlink(&old);
    ibm_drv_term(&old);
  }
  ibmhdl_s& h = G().ctx->hdl;
  uint16_t kind = ibm_drv_init(p->drive, &h, kMultiVolume);
  if (kind == 65534) return fail(XR_NOMEM);
  if (kind < 1 || kind > 3) return fail(XR_IBMWRITE);
  if (kind == 1 && fd_rdychk(int16_t(p->drive), 0) != 0) {
    ibm_drv_term(&h);
    return fail(XR_NOTREADY);
  }
  ibm_data_unlink(&h);
  FillName(h, uint8_t(kind), *p);
  if (kind == 2) {
    PcLengths(h, *p);
  } else {
    h.reclen = p->reclen;
    h.blklen = p->blklen;
  }
  h.opnmode = om;
  // Kanji code "I" keeps records by item type: a diskette file the open creates is labelled
  // an item-type file, also its parts on further diskettes.
  if (kind == 1 && p->kanji == 'I') ibm_itype_set(&h, 1);
  if (ibm_open(&h) != 0) {
    int16_t e = ibm_errno(&h);
    ibm_drv_term(&h);
    switch (e) {
      case 1: return fail(XR_NOMEM);
      case 99: return fail(XR_BADKIND);
      case 2: return fail(XR_NOTREADY);
      case 36: return fail(XR_IBMEXISTS);
      case 23: return fail(XR_NOROOM);
      default: return fail(XR_IBMWRITE);
    }
  }
  // The open succeeded, so refusing this file needs the full CloseOffice and not just
  // ibm_drv_term.
  if (h.ismflg) {
    CloseOffice();
    return fail(XR_IBMWRITE);
  }
  if (int16_t r = Buffers(p)) {
    CloseOffice();
    return fail(r);
  }
  return 0;
}

// Finds the data name in the directory, builds the field table from its entry and points p at the
// data file. Once the directory buffer exists there is no early return: r holds the failure, later
// steps are skipped, and dirbuf_term is reached on each path.
int16_t PrepareLanfile(uint32_t dir, ibxfmprm_s* p) {
  if (fd_rdychk(int16_t(p->lfdirdrive), dir == 1 ? 3 : 4) != 0) return XR_NOTREADY;
  lfdirbuf_s* d = dirbuf_init();
  if (!d) return XR_NOMEM;
  int16_t r = 0;
  if (loddir(p, d) != 0) r = XR_LFDIR;
  if (r == 0) {
    UpperInPlace(p->lfdataname, sizeof(p->lfdataname));
    UpperInPlace(p->ibmfile, sizeof(p->ibmfile));
    char name[9];
    size_t n = strnlen(p->lfdataname, 8);
    // Names are compared over 8 blank-padded bytes, so "ab" is looked up as "AB" and six blanks.
    std::memset(name, ' ', 8);
    std::memcpy(name, p->lfdataname, n);
    name[8] = 0;
    std::memcpy(p->lfdataname, name, 8);
    int16_t idx = p->lfdirindex;
    // The caller's index is only a hint. It is kept if it is in range, its entry has status 1 and
    // the name matches; otherwise the directory is searched.
    if (idx >= 0 && (idx >= kLfDirEntries || d->ent[idx].status != 1 ||
                     std::memcmp(d->ent[idx].dataname, name, 8) != 0))
      idx = -1;
    if (idx < 0) idx = dirsrh(d, name);
    p->lfdirindex = idx;
    if (idx < 0) r = XR_LFNAME;
  }
  // The tables must exist before dirtofld fills the one from get_tblptr.
  if (r == 0 && (fldinit() != 0 || fldtblinit() != 0)) r = XR_NOMEM;
  if (r == 0 && dirtofld(p, d, get_tblptr()) != 0) r = XR_LFDIR;
  TableChanged();  // the directory wrote the table's entries
  if (r == 0 && p->lfdatadrive != p->lfdirdrive &&
      fd_rdychk(int16_t(p->lfdatadrive), dir == 1 ? 3 : 4) != 0)
    r = XR_NOTREADY;
  if (r == 0) {
    // From here on p->drive and p->ibmfile mean the data file, and the ready check and opens in
    // ibxfm_init rely on that.
    p->drive = p->lfdatadrive;
    std::memset(p->ibmfile, ' ', 17);
    p->ibmfile[17] = 0;
    std::memcpy(p->ibmfile, d->ent[p->lfdirindex].filename, 8);
    if (dir == 1) {
      p->reclen = uint16_t(lfrlen(get_tblptr()->reclen));
      p->blklen = uint16_t(lfblen(int16_t(p->reclen)));
    }
  }
  dirbuf_term(d);
  return r;
}

}  // namespace

// '3' and 'I' both give 3, so code that must tell them apart has to look at the character itself.
// '0' gives 0 and 'T' gives 10.
int16_t KanjiKind(char c) {
  if (c == 'I') return 3;
  if (c == 'T') return 10;
  return int16_t(c - '0');
}

bool SingleVolume() { return G().single; }
void* ExecWindow() { return G().hwnd; }


// A run that ends with its session open closes both sides (what was written stays).
SessionState::~SessionState() {
  if (ctx) ibxfm_term(0, 0);
}

}  // namespace datafile

using namespace datafile;

extern "C" {

// Returns 1 both when a context already exists, which is left alone, and when memory runs out.
int16_t lpibxfm_init(void) {
  if (G().ctx) return 1;
  G().ctx = new (std::nothrow) ibxfmctx_s;
  TablesMoved();  // What_IBM may change: the field routines read it once
  if (!G().ctx) return 1;
  // Null pointers and zero lengths let the cleanup code run on a half-built session.
  std::memset(G().ctx, 0, sizeof(*G().ctx));
  return 0;
}

// Frees only the structure. The buffers and files it points to must be released first, as
// DropContext and ibxfm_term do.
int16_t lpibxfm_term(void) {
  delete G().ctx;
  G().ctx = nullptr;
  TablesMoved();
  return 0;
}

ibxfmctx_s* ibxfm_getxfm(void) { return G().ctx; }

int16_t lfflg_set(ibxfmprm_s* prm) {
  if (prm) prm->lanfile = 1;
  return 0;
}

int16_t What_IBM(void) { return G().ctx && G().comm ? 1 : 0; }

void SetXfmExecHWindow(void* hwnd) { G().hwnd = hwnd; }

// Mode 0 reads the office file and other modes write it, after two adjustments: 3 becomes a
// one-volume read without a PC file, and from 10 up the last digit is the mode and no PC file is
// opened, so 10 reads and 11 writes.
int16_t ibxfm_init(int16_t mode, ibxfmprm_s* p) {
  if (!p) return XR_BADKIND;
  // Every session starts from several volumes; only the record view asks for one.
  G().pcfile = true;
  G().single = false;
  if (mode == 3) {
    mode = 0;
    G().single = true;
    G().pcfile = false;
  } else if (mode >= 10) {
    mode = int16_t(mode % 10);
    G().pcfile = false;
  }
  if (lpibxfm_init() == 1) return XR_NOMEM;
  ibxfmctx_s* c = G().ctx;
  c->kanji = uint16_t(KanjiKind(p->kanji));
  if (mode == 0) {
    c->direction = 0;
    // Refuses before any table is loaded or drive checked. OpenRead tests again when it opens the
    // file.
    if (p->outmode == 1 && G().pcfile && PcFileExists(p->pcpath)) {
      DropContext();
      return XR_PCEXISTS;
    }
  } else {
    c->direction = 1;
  }
  // These flags record what has been started, so fail releases just that. tables is set before its
  // init calls so that a partly finished init is released too.
  bool tables = false, kanjiLoaded = false, gaiji = false;
  auto fail = [&](int16_t r) {
    DropContext();
    if (tables) ReleaseTables();
    if (kanjiLoaded) kan_term();
    if (gaiji) etcknj_bufterm();
    return r;
  };
  if (p->lanfile) {
    tables = true;
    if (int16_t r = PrepareLanfile(c->direction, p)) return fail(r);
  } else if (p->fldflag == 1) {
    tables = true;
    if (fldinit() != 0 || fldtblinit() != 0) return fail(XR_NOMEM);
    if (fldlod(p->fldpath, 0) < 0) return fail(XR_FLDFILE);
    if (fldtblchg(c->kanji, int16_t(mode + 1)) < 0) return fail(XR_FLDINFO);
  }
  lanf_init(p->lanfile ? 1 : 0);
  if (p->kanji == '3' || p->kanji == 'I') {
    if (kan_init(p->datadir) != 0) return fail(XR_KANJI);
    kanjiLoaded = true;
  }
  int16_t gmode = p->gaijiflag == 0 ? 0 : (c->direction == 0 ? 2 : 1);
  etcknj_bufinit(p->gaijipath, gmode, p->gaijiofc, p->gaijidos, int16_t(p->gaijimode));
  gaiji = true;
  if (fd_rdychk(int16_t(p->drive), c->direction == 1 ? 3 : 4) != 0) return fail(XR_NOTREADY);
  int16_t r;
  if (c->direction == 0) {
    do r = OpenRead(p);
    while (r == 9998);
  } else {
    r = OpenWrite(p);
  }
  if (r != 0) return fail(r);
  Trimmed(p->pcpathcopy, sizeof(p->pcpathcopy), p->pcpath, 255);
  switch (c->hdl.drvkind) {
    case 1: Trimmed(p->dispname, sizeof(p->dispname), p->ibmfile, 17); break;
    case 2: Trimmed(p->dispname, sizeof(p->dispname), p->commpath, 255); break;
    default: Trimmed(p->dispname, sizeof(p->dispname), p->ibmfile, 8); break;
  }
  G().comm = int8_t(p->commpath[0]) > 0x20;
  TablesMoved();
  return 0;
}

// Without a context the result comes back unchanged, so a second call does no harm. An error while
// closing replaces a result of 0 but not an earlier failure.
int16_t ibxfm_term(int16_t result, int32_t count) {
  G().hwnd = nullptr;
  ibxfmctx_s* c = G().ctx;
  if (!c) return result;
  delete[] c->recbuf;
  delete[] c->pcbuf;
  c->recbuf = nullptr;
  c->pcbuf = nullptr;
  if (c->direction == 0) {
    // The end mark must go out before PcClose, and only to a file this session opened itself.
    if (c->pcfile && G().pcfile && c->endmark && (result == 0 || result == 1401)) {
      if (xfm::PcWrite(c->pcfile, "\x1A", 1) != 1) result = XR_PCWRITE;
    }
    if (c->pcfile && xfm::PcClose(c->pcfile, 0) != 0 && result == 0) result = XR_PCWRITE;
    c->pcfile = nullptr;
    ibm_close(&c->hdl);
    ibm_drv_term(&c->hdl);
  } else {
    if (c->pcfile) xfm::PcClose(c->pcfile, 1);
    c->pcfile = nullptr;
    if (ibm_close(&c->hdl) != 0 && result == 0) result = XR_IBMWRITE;
    ibm_drv_term(&c->hdl);
  }
  // Tested after the closes, so a close error takes precedence over an empty conversion.
  if (result == 0 && count < 1) result = XR_NOTHING;
  lpibxfm_term();
  ReleaseTables();
  kan_term();
  etcknj_bufterm();
  G().comm = false;
  TablesMoved();
  return result;
}

int16_t ibm_wrt(ibmhdl_s* hdl, const uint8_t* record) {
  if (ibm_swrite(hdl, record) == 0) return 0;
  switch (ibm_errno(hdl)) {
    case 3: return 2;
    case 35: return 5;
    default: return 4;
  }
}

// Returns 1 with a record in the buffer, 0 at the end of the range or file, 2 or 3 on errors. With
// start 3, end 5 and a counter of 0, the first call reads and drops records 1 and 2 and delivers
// 3; after record 5 the next call returns 0 without reading.
int16_t ibm_red(ibmhdl_s* hdl, uint8_t* record, int32_t start, int32_t end, int32_t* counter,
                int16_t all) {
  // The counter is usually the packed field of ibxfmprm_s, so it may sit at any address.
  int32_t n;
  std::memcpy(&n, counter, sizeof(n));
  int16_t r;
  for (;;) {
    if (n >= end) {
      r = 0;
      break;
    }
    if (ibm_sread(hdl, record) != 0) {
      int16_t e = ibm_errno(hdl);
      r = e == 3 ? 2 : e == 35 ? 0 : 3;
      break;
    }
    ++n;
    // A skipped record has already been counted, so start and end refer to positions in the file
    // and not to delivered records.
    if (!all && record[0] == 0xFF) continue;
    if (n < start) continue;
    if (n <= end) {
      r = 1;
      break;
    }
    n = end;
    r = 0;
    break;
  }
  // Written back on every way out, since the next call continues from this count.
  std::memcpy(counter, &n, sizeof(n));
  return r;
}

}  // extern "C"
