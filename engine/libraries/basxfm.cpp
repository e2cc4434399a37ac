// BASIC members of SYS@BAS to and from standard text files: one line of the member to one
// CR LF line of the text file, and back.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/libraries/libxfm.h"
#include "engine/libraries/membertext.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"

namespace {

using namespace membertext;

constexpr size_t kOldBufBytes = 4 * 256;  // one block of the old type

struct BasWork {
  int32_t direction = 0;
  uint8_t devkind = 0;
  CBufFile* text = nullptr;
  std::vector<char> rbuf, wbuf;
  int32_t eofwrt = 0;
  bool libOpen = false;
  bool replacing = false;
  bool dropped = false;  // the member being written is not to be stored
};

// The run's conversion: a run that ends before BasXfmTerm gives up its text file and
// frees its blocks (the library is closed with the run's library state).
struct BasRun {
  BasWork* work = nullptr;
  uint8_t* nbas = nullptr;
  uint8_t* obas = nullptr;
  BasRun() = default;
  BasRun(const BasRun&) = delete;
  BasRun& operator=(const BasRun&) = delete;
  ~BasRun() {
    if (work) DropText(work->text);
    delete work;
    std::free(nbas);
    std::free(obas);
  }
};
BasRun& Run() { return xfm::JobRun::Current().Part<BasRun>(); }

bool BlankField(const char* field) { return field[0] == 0 || field[0] == ' '; }

void MemberName(basxfmprm_s* prm, char out[9]) {
  sysbas::UpperName(prm->member, 8);
  std::memset(out, 0, 9);
  std::memcpy(out, prm->member, 8);
}

// open_bas codes as the conversion reports them.
int16_t OpenCode(int16_t r, bool write) {
  switch (r) {
    case 1751: return LX_NOMEM;
    case 1752: return LX_BASUNREAD;
    case 1753: return LX_BADDEV;
    case 1754: return LX_NOSYSBAS;
    case 1755: return LX_NOTREADY;
    case 1756: return LX_NOROOM;
    case 1757: return write ? LX_EXISTS : LX_OTHER;
    default: return LX_OTHER;
  }
}

// Frees what an init took after it failed.
void Unwind() {
  if (Run().work) {
    DropText(Run().work->text);
    if (Run().work->libOpen) {
      if (Run().work->direction == 1) sysbas::AbandonWrite();
      close_bas();
    }
  }
  BasXfmTerm2();
  LpBasTerm();
  etcknj_bufterm();
}

int16_t PrepareWrite(basxfmprm_s* prm, const std::string& path) {
  BasWork& w = *Run().work;
  if (!Alloc(w.wbuf, prm->wrtsize ? prm->wrtsize : 8192)) return LX_NOMEM;
  w.text = ms_open(path.c_str(), 0);
  if (!w.text) return LX_TEXTREAD;
  int16_t r = open_bas(prm, 1);
  if (r != 0) return OpenCode(r, true);
  w.libOpen = true;
  if (get_bastype() == 0) return LX_OLDTYPE;
  char name[9];
  MemberName(prm, name);
  if (sch_meb(name) >= 0) {
    if (prm->mode == 1) return LX_EXISTS;
    // The new member is written beside the old one, which stays whole until the directory
    // switches to the new one.
    if (sysbas::ReplaceCurrent(name) != 0) return LX_EXISTS;
    w.replacing = true;
  } else if (baswrt_init(name) != 0) {
    return LX_MEBWRITE;
  }
  prm->linecount = 0;
  prm->lines = 0;
  return 0;
}

int16_t PrepareRead(int16_t direction, basxfmprm_s* prm, const std::string& path) {
  BasWork& w = *Run().work;
  if (direction != 3 && prm->mode == 1 && ms_chk(path.c_str()) == 1) return LX_TEXTEXISTS;
  int16_t r = open_bas(prm, 0);
  if (r != 0) return OpenCode(r, false);
  w.libOpen = true;
  char name[9];
  MemberName(prm, name);
  int16_t type = sch_meb(name);
  if (type < 0) return LX_MEBNOTFOUND;
  if (type & 0x80) return LX_BINARY;
  if (direction != 3) {
    w.text = ms_open(path.c_str(), 1);
    if (!w.text) return LX_TEXTCREATE;
  }
  if (!Alloc(w.rbuf, prm->redsize ? prm->redsize : 8192) ||
      !Alloc(w.wbuf, prm->wrtsize ? prm->wrtsize : 8192))
    return LX_NOMEM;
  if (basred_init() != 0) return LX_BASUNREAD;
  w.eofwrt = prm->eofwrt;
  prm->linecount = 0;
  prm->lines = 0;
  return 0;
}

}  // namespace

namespace libxfm {

void BasCancelled() {
  if (Run().work && Run().work->direction == 1 && Run().work->replacing) {
    sysbas::AbandonWrite();
    Run().work->dropped = true;
  }
}

}  // namespace libxfm

extern "C" {

int16_t BasXfmInit2(void) {
  if (Run().work) return 1;
  Run().work = new (std::nothrow) BasWork;
  return Run().work ? 0 : 1;
}

void BasXfmTerm2(void) {
  delete Run().work;
  Run().work = nullptr;
}

int16_t LpBasInit(void) {
  if (Run().nbas || Run().obas) return 1;
  Run().nbas = static_cast<uint8_t*>(std::calloc(kBasDirBytes, 1));
  Run().obas = static_cast<uint8_t*>(std::calloc(kOldBufBytes, 1));
  if (Run().nbas && Run().obas) return 0;
  LpBasTerm();
  return 1;
}

void LpBasTerm(void) {
  std::free(Run().nbas);
  std::free(Run().obas);
  Run().nbas = Run().obas = nullptr;
}

void* BasXfmPointerGet(void) { return Run().work; }
void* BasNBasPointerGet(void) { return Run().nbas; }
void* BasOBasPointerGet(void) { return Run().obas; }

int16_t BasXfmInit(int16_t direction, basxfmprm_s* prm) {
  sysbas::UpperName(prm->member, 8);
  if (BasXfmInit2() != 0) return LX_NOMEM;
  if (LpBasInit() != 0) {
    BasXfmTerm2();
    return LX_NOMEM;
  }
  BasWork& w = *Run().work;
  w.direction = direction == 1 ? 1 : 0;
  int16_t kind = ibm_drv_check(prm->devcode);
  w.devkind = uint8_t(kind);
  etcknj_bufinit(nullptr, int16_t(prm->kanji[0]), prm->kanji[1], prm->kanji[2], 0);
  int16_t r = 0;
  std::string path = Trimmed(prm->textpath, sizeof prm->textpath);
  if (fd_rdychk(int16_t(prm->devcode), direction == 1 ? 3 : 4) != 0)
    r = LX_NOTREADY;
  else if (BlankField(prm->member))
    r = LX_NOMEMBER;
  else if (direction != 3 && BlankField(prm->textpath))
    r = LX_NOTEXTNAME;
  else
    r = direction == 1 ? PrepareWrite(prm, path) : PrepareRead(direction, prm, path);
  if (r != 0) {
    Unwind();
    return r;
  }
  PutField(prm->trimpath, sizeof prm->trimpath, path);
  PutField(prm->trimmember, sizeof prm->trimmember, Trimmed(prm->member, 8));
  if (kind < 1 || kind > 3) return BasXfmTerm(LX_BADDEV, 0);
  return 0;
}

int16_t BastoDosXfm(basxfmprm_s* prm) {
  char name[9];
  MemberName(prm, name);
  if (!Run().work || Run().work->rbuf.size() < 1026) return 0;
  char* line = Run().work->rbuf.data();
  int16_t n = bas_fgets(line, 1023);
  // A member whose chain breaks off is unreadable, not shorter.
  if (n < 0) return LX_BASUNREAD;
  if (n == 0) return 0;
  if (line[n - 1] == '\n') {
    line[n - 1] = '\r';
    line[n++] = '\n';
  }
  if (WriteText(Run().work->text, line, n) != 0) return LX_TEXTWRITE;
  CountLine(&prm->lines);
  return 1;
}

int16_t DostoBasXfm(basxfmprm_s* prm) {
  char name[9];
  MemberName(prm, name);
  if (!Run().work || !Run().work->text) return 0;
  std::vector<char>& buf = Run().work->wbuf;
  std::memset(buf.data(), 0, buf.size());
  const int16_t size = int16_t(buf.size() - 1 > 8192 ? 8192 : buf.size() - 1);
  int32_t counter;
  std::memcpy(&counter, &prm->linecount, sizeof counter);
  int16_t r = dos_red(0, Run().work->text, buf.data(), size, 0, 2147483647, &counter);
  std::memcpy(&prm->linecount, &counter, sizeof counter);
  if (r == 0) return 0;
  // A line that cannot be read would leave the member short.
  if (r != 1) return LX_TEXTREAD;
  int16_t len = nospclen(buf.data(), int16_t(strnlen(buf.data(), size_t(size))));
  std::vector<uint8_t> out(size_t(len) + 2);
  sjtoint(out.data(), buf.data(), len, 1);
  out[size_t(len)] = 0x0D;
  out[size_t(len) + 1] = 0x15;
  if (bas_fputs(out.data(), int16_t(len + 2)) != 0) return LX_MEBWRITE;
  CountLine(&prm->lines);
  return 1;
}

int16_t BasEofWrite(void) { return WriteEof(Run().work ? Run().work->text : nullptr); }

int16_t BasXfmTerm(int16_t result, int32_t lines) {
  if (!Run().work) return result;
  BasWork& w = *Run().work;
  const bool ok = result == 0 || result == 1 || result == -1;
  if (w.direction == 1) {
    w.wbuf.clear();
    DropText(w.text);
    // A member that failed part-way is not stored: the directory stays as it was.
    if (!ok) {
      sysbas::AbandonWrite();
      w.dropped = true;
    }
    // The library is closed all the same; a member to be stored that was not is a failure.
    if (w.libOpen && close_bas() != 0 && !w.dropped) result = LX_MEBWRITE;
  } else {
    result = CloseWritten(w.text, w.eofwrt != 0, result);
    w.rbuf.clear();
    w.wbuf.clear();
    if (w.libOpen) close_bas();
  }
  w.libOpen = false;
  if (result == 0 && lines < 1) result = LX_NOTHING;
  BasXfmTerm2();
  LpBasTerm();
  etcknj_bufterm();
  return result;
}

}  // extern "C"
