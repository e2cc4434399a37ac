// SUL/JML library members to and from standard text files, and the type view of SUL/JML
// members. A line of a member is a length byte (through the one-byte code table) and that
// many bytes of text in the office computer's code. SUL members run downward from their
// first record, their lines running on across records; JML members run upward, three
// lines of 80 bytes to a record.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/libraries/libxfm.h"
#include "engine/libraries/membertext.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"

namespace {

using namespace membertext;

constexpr int kRec = 256;
constexpr int kOut = 1024;  // converted bytes of one line at most

struct LibWork {
  int32_t direction = 0;
  ibmhdl_s hdl{};
  bool prepared = false, opened = false;
  CBufFile* text = nullptr;
  std::vector<char> line1, line2;
  int32_t eofwrt = 0;
  int16_t kanji = 1;
  int32_t index = 0;
  uint8_t name[8] = {};
  bool jml = false;
  bool started = false;
  int32_t lines = 0;
  // Reading: records, not pointers.
  int32_t first = 0, last = 0, cur = 0, pos = 0, inRec = 0;
  bool load = true;
  uint8_t rec[2 * kRec] = {};
  // Writing: pointers (record number - 1).
  int16_t type = 1;
  int32_t top = 0, needed = 0, limit = 0, wfirst = 0, low = 0, high = 0, written = 0, fill = 0;
  uint8_t acc[2 * kRec + 2] = {};
};

void CloseLibrary(LibWork& w, int16_t* result);
// The run's conversion: a run that ends before LBasXfmTerm gives up its text file, closes
// the library and frees its blocks.
struct LibRun {
  LibWork* work = nullptr;
  libdir_s* dir = nullptr;
  uint8_t* tbl1 = nullptr;
  uint8_t* tbl2 = nullptr;
  LibRun() = default;
  LibRun(const LibRun&) = delete;
  LibRun& operator=(const LibRun&) = delete;
  ~LibRun() {
    if (work) {
      DropText(work->text);
      CloseLibrary(*work, nullptr);
    }
    delete work;
    delete dir;
    std::free(tbl1);
    std::free(tbl2);
  }
};
LibRun& Run() { return xfm::JobRun::Current().Part<LibRun>(); }

// A name of up to 8 characters, blank-filled, NUL after it.
void Name8(char out[9], const char* src, size_t n) {
  std::memset(out, ' ', 8);
  out[8] = 0;
  for (size_t i = 0; i < n && i < 8 && src[i]; ++i) out[i] = src[i];
}

bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The length of a converted line without its trailing blanks; full-width blanks (0x81 0x40)
// too when `wide`.
int32_t TrimLine(const char* s, int32_t n, bool wide) {
  int32_t end = 0;
  for (int32_t i = 0; i < n;) {
    uint8_t c = uint8_t(s[i]);
    int32_t len = IsLead(c) && i + 1 < n ? 2 : 1;
    bool blank = len == 1 ? c == ' ' : wide && c == 0x81 && uint8_t(s[i + 1]) == 0x40;
    i += len;
    if (!blank) end = i;
  }
  return end;
}

void CountLine(libxfmprm_s* prm) {
  membertext::CountLine(&prm->lines);
  ++Run().work->lines;
}

void SetCurrent(libxfmprm_s* prm, int32_t v) { std::memcpy(&prm->current, &v, sizeof v); }

void CloseLibrary(LibWork& w, int16_t* result) {
  if (w.opened && ibm_close(&w.hdl) != 0 && result && *result == 0) *result = LX_LIBWOPEN;
  if (w.prepared) ibm_drv_term(&w.hdl);
  w.opened = w.prepared = false;
}

void Unwind() {
  if (Run().work) {
    DropText(Run().work->text);
    CloseLibrary(*Run().work, nullptr);
  }
  LpXfmTerm2();
  etcknj_bufterm();
}

int16_t OpenLibrary(libxfmprm_s* prm, bool write) {
  LibWork& w = *Run().work;
  ibmhdl_s& h = w.hdl;
  std::memset(&h, 0, sizeof h);
  int16_t kind = int16_t(ibm_drv_init(prm->devcode, &h, 0xFFFF));
  if (kind == -2) return LX_NOMEM;
  if (kind < 1) return write ? LX_LIBWOPEN : LX_LIBUNREAD;
  w.prepared = true;
  char name[9];
  Name8(name, prm->libname, sizeof prm->libname);
  if (kind == 1) {
    if (fd_rdychk(int16_t(prm->devcode), 0) != 0) return write ? LX_LIBWOPEN : LX_LIBUNREAD;
    std::memcpy(h.fname, name, 9);
  } else if (kind == 2) {
    std::memcpy(h.fname, prm->path, sizeof prm->path);
    h.fname[sizeof h.fname - 1] = 0;
    h.reclen = h.blklen = kRec;
    h.ismflg = 1;
    h.ismorg = 1;
    h.ismprm[0] = 1;
  } else if (kind == 3) {
    std::memcpy(h.fname, name, 9);
    h.ptdrv = prm->devcode;
  } else {
    return LX_BADDEV;
  }
  h.opnmode = write ? 6 : 0;
  if (ibm_open(&h) != 0) {
    switch (ibm_errno(&h)) {
      case 99: return LX_BADDEV;
      case 33: return LX_NOTFOUND;
      case 2: return LX_NOTREADY;
      case 11: return write ? LX_LIBWOPEN : LX_LIBUNREAD;
      case 1: return LX_NOMEM;
      case 23: return write ? LX_LIBFULL : LX_OTHER;
      case 36: return write ? LX_EXISTS : LX_OTHER;
      default: return LX_OTHER;
    }
  }
  w.opened = true;
  w.jml = h.ismprm[0] == 6;
  return 0;
}

int FindMember(const uint8_t want[8]) {
  for (int i = 0; i < Run().dir->loaded; ++i)
    if (std::memcmp(Run().dir->meb[i].name, want, 8) == 0) return i;
  return -1;
}

int16_t PrepareRead(int16_t direction, libxfmprm_s* prm, const std::string& path) {
  LibWork& w = *Run().work;
  if (lodlib(&w.hdl, Run().dir, Run().tbl1, Run().tbl2) != 0) return LX_DIRUNREAD;
  int i = FindMember(w.name);
  if (i < 0) return LX_LIBMEBNOTFOUND;
  w.index = i;
  const libmeb_s& m = Run().dir->meb[i];
  w.first = int32_t(m.first) + 1;
  w.last = w.jml ? w.first + int32_t(m.records) - 1 : w.first - int32_t(m.records) + 1;
  w.kanji = m.kanji ? 2 : 1;
  if (direction != 3) {
    bool exists = ms_chk(path.c_str()) == 1;
    if (exists && prm->mode == 1) return LX_TEXTEXISTS;
    w.text = ms_open(path.c_str(), exists && prm->mode == 3 ? 2 : 1);
    if (!w.text) return LX_TEXTCREATE;
  }
  if (!Alloc(w.line1, prm->size1 ? prm->size1 : 8192) ||
      !Alloc(w.line2, prm->size2 ? prm->size2 : 8192))
    return LX_NOMEM;
  w.eofwrt = prm->eofwrt;
  SetCurrent(prm, 0);
  std::memset(&prm->lines, 0, sizeof prm->lines);
  return 0;
}

// Bytes of one SUL line as stored: its length without trailing blanks (type 2: all of it),
// converted; the stored text is 1 to 80 bytes.
int16_t SulBytes(LibWork& w, const char* line, uint8_t* out, int16_t outLen) {
  int16_t n = int16_t(strnlen(line, 8192));
  if (w.type != 2) n = nospclen(line, n);
  return sjtoib(out, line, n, outLen, w.kanji);
}

// Measures the text (lines for JML, stored bytes for SUL) and reopens it for the conversion.
int16_t Measure(libxfmprm_s* prm, const std::string& path, int32_t* measure) {
  LibWork& w = *Run().work;
  std::vector<char> line(8193);
  std::vector<uint8_t> out(kRec + 1);
  int32_t total = 0;
  for (;;) {
    std::memset(line.data(), 0, line.size());
    int16_t n = ms_fgets(w.text, line.data(), 8192);
    if (n == MS_LINE_TOO_LONG) return LX_LONGLINE;
    if (n < 0) return LX_TEXTOPEN;
    if (n == 0) break;  // the end, as the line reader of the conversion sees it
    if (w.jml) {
      ++total;
    } else {
      int16_t b = SulBytes(w, line.data(), out.data(), kRec);
      total += std::clamp<int32_t>(b, 1, 80) + 1;
    }
  }
  DropText(w.text);
  w.text = ms_open(path.c_str(), 0);
  if (!w.text) return LX_TEXTOPEN;
  (void)prm;
  *measure = total;
  return 0;
}

int16_t PrepareWrite(libxfmprm_s* prm, const std::string& path) {
  LibWork& w = *Run().work;
  w.text = ms_open(path.c_str(), 0);
  if (!w.text) return LX_TEXTOPEN;
  int16_t type;
  std::memcpy(&type, &prm->type, sizeof type);
  w.type = type;
  if (lodlib(&w.hdl, Run().dir, Run().tbl1, Run().tbl2) != 0)
    return type < 1 || type > 4 ? LX_NOTLIB1 : LX_NOTLIB2;
  if (w.jml ? type != 5 && type != 6 : type < 1 || type > 4) return LX_BADTYPE;
  libdir_s& d = *Run().dir;
  const bool jml = w.jml;
  auto high = [jml](const libmeb_s& m) { return int32_t(jml ? m.last : m.first); };
  auto low = [jml](const libmeb_s& m) { return int32_t(jml ? m.first : m.last); };
  std::stable_sort(d.meb, d.meb + d.loaded,
                   [&](const libmeb_s& a, const libmeb_s& b) { return high(a) > high(b); });
  int i = FindMember(w.name);
  if (i < 0) {
    i = d.loaded;
    if (i >= kLibMembers) return LX_LIBFULL;
  } else if (prm->mode == 1) {
    return LX_EXISTS;
  }
  w.index = i;
  int32_t measure = 0;
  int16_t r = Measure(prm, path, &measure);
  if (r != 0) return r;
  if (measure < 1) return LX_EMPTYTEXT;
  w.needed = jml ? (measure - 1) / 3 + 1 : (measure - 1) / kRec + 1;
  // The new member goes into a gap that no listed member uses, the one it replaces
  // included: that member stays whole until the directory switches to the new one.
  int32_t top = w.hdl.numrec - 2;
  for (int k = 0; k < d.loaded; ++k) {
    if (top - high(d.meb[k]) >= w.needed) break;
    top = std::min(top, low(d.meb[k]) - 1);
  }
  w.top = top;
  // Nor may it reach the directory, as large as it becomes with this member.
  int32_t members = i == d.loaded ? d.loaded + 1 : d.loaded;
  w.limit = std::max<int32_t>(d.dirrecs, sullib::DirectoryRecords(members)) + 2;
  if (!Alloc(w.line1, prm->size1 ? prm->size1 : 8192) ||
      !Alloc(w.line2, prm->size2 ? prm->size2 : 8192))
    return LX_NOMEM;
  SetCurrent(prm, 0);
  std::memset(&prm->lines, 0, sizeof prm->lines);
  return 0;
}

// One text line into line2: 1, 0 at the end, or a result code.
int16_t ReadText(libxfmprm_s* prm) {
  LibWork& w = *Run().work;
  int32_t counter;
  std::memcpy(&counter, &prm->current, sizeof counter);
  std::memset(w.line2.data(), 0, w.line2.size());
  int16_t size = int16_t(std::min<size_t>(w.line2.size() - 1, 8192));
  int16_t r = dos_red(0, w.text, w.line2.data(), size, 0, 2147483647, &counter);
  SetCurrent(prm, counter);
  if (r == 0) return 0;
  if (r == 3) return LX_LONGLINE;
  if (r != 1) return LX_TEXTOPEN;
  return 1;
}

bool ReadRecord(int32_t rec, uint8_t* out) { return ibm_read(&Run().work->hdl, rec, out) == 0; }

// Writes the record the SUL writer stands at; false with the code in *r.
bool PutSulRecord(int16_t* r) {
  LibWork& w = *Run().work;
  if (w.cur < w.limit || w.cur <= w.top - w.needed) {
    *r = LX_LIBFULL;
    return false;
  }
  if (ibm_write(&w.hdl, w.cur + 1, w.acc) != 0) {
    *r = LX_LIBWRITE;
    return false;
  }
  w.low = w.cur;
  ++w.written;
  --w.cur;
  return true;
}

bool PutJmlRecord(int16_t* r) {
  LibWork& w = *Run().work;
  if (w.cur > w.top) {
    *r = LX_LIBFULL;
    return false;
  }
  if (ibm_write(&w.hdl, w.cur + 1, w.acc) != 0) {
    *r = LX_LIBWRITE;
    return false;
  }
  w.high = w.cur;
  ++w.written;
  ++w.cur;
  w.inRec = 0;
  std::memset(w.acc, 0, sizeof w.acc);
  return true;
}

// Goes to record `rec` of the member being read, from its start; it is loaded when a line
// is taken from it.
void ToRecord(LibWork& w, int32_t rec) {
  w.cur = rec;
  w.pos = 0;
  w.inRec = 0;
  w.load = true;
}

// The first read of a member starts at its first record.
void StartReading(LibWork& w) {
  if (w.started) return;
  ToRecord(w, w.first);
  w.started = true;
}

// Loads the current SUL record and the one after it (one lower), so that a line crossing
// into it lies whole in the buffer.
bool LoadSulPair(LibWork& w) {
  std::memset(w.rec, 0, sizeof w.rec);
  if (!ReadRecord(w.cur, w.rec)) return false;
  if (w.cur > w.last && w.cur > 1 && !ReadRecord(w.cur - 1, w.rec + kRec)) return false;
  return true;
}

// The next SUL line of the member being read: 1 with the line in out/len, 2 a record's
// unused rest (nothing to show), 0 at the member's end, -4 a record that cannot be read.
int NextSulLine(LibWork& w, char* out, int32_t* len) {
  StartReading(w);
  if (w.cur < w.last || w.cur < 1) return 0;
  if (w.load) {
    if (!LoadSulPair(w)) return -4;
    w.load = false;
  }
  int n = i_a(w.rec[w.pos]);
  if (n == 0) {
    ToRecord(w, w.cur - 1);
    return 2;
  }
  *len = ibtosj(out, w.rec + w.pos + 1, int16_t(n), kOut, w.kanji);
  w.pos += 1 + n;
  if (w.pos >= kRec) {
    --w.cur;
    w.pos -= kRec;
    w.load = true;
  }
  return 1;
}

// The next JML line: as NextSulLine; 3 a length byte of 0 (the record's end).
int NextJmlLine(LibWork& w, char* out, int32_t* len) {
  StartReading(w);
  if (w.cur > w.last || w.cur < 1) return 0;
  if (w.load) {
    std::memset(w.rec, 0, sizeof w.rec);
    if (!ReadRecord(w.cur, w.rec)) return -4;
    w.load = false;
  }
  const int at = 81 * w.inRec;
  int n = i_a(w.rec[at]);
  if (n == 0) {
    ToRecord(w, w.cur + 1);
    return 3;
  }
  n = std::min(n, kRec - at - 1);
  *len = ibtosj(out, w.rec + at + 1, int16_t(n), kOut, w.kanji);
  if (++w.inRec == 3) ToRecord(w, w.cur + 1);
  return 1;
}

}  // namespace

namespace libxfm {

int32_t ReadMemberForView(AddLineFn add, void* ctx) {
  if (!Run().work) return -4;
  LibWork& w = *Run().work;
  char out[kOut + 4];
  for (;;) {
    int32_t len = 0;
    int r = w.jml ? NextJmlLine(w, out, &len) : NextSulLine(w, out, &len);
    if (r == -4) return -4;
    if (r == 0) return 0;
    if (r != 1) continue;
    len = TrimLine(out, len, false);
    out[len] = 0;
    if (!add(ctx, out, len)) return 0;
  }
}

}  // namespace libxfm

extern "C" {

int16_t LpXfmInit2(void) {
  if (Run().work) return 1;
  Run().work = new (std::nothrow) LibWork;
  return Run().work ? 0 : 1;
}

void LpXfmTerm2(void) {
  delete Run().work;
  Run().work = nullptr;
  LpLibTerm();
}

int16_t LpLibInit(void) {
  if (Run().dir) return 1;
  Run().dir = new (std::nothrow) libdir_s;
  Run().tbl1 = static_cast<uint8_t*>(std::calloc(kRec, 1));
  Run().tbl2 = static_cast<uint8_t*>(std::calloc(kRec, 1));
  if (Run().dir && Run().tbl1 && Run().tbl2) {
    std::memset(Run().dir, 0, sizeof *Run().dir);
    return 0;
  }
  LpLibTerm();
  return 1;
}

void LpLibTerm(void) {
  delete Run().dir;
  std::free(Run().tbl1);
  std::free(Run().tbl2);
  Run().dir = nullptr;
  Run().tbl1 = Run().tbl2 = nullptr;
}

void* LBasXfmPointerGet(void) { return Run().work; }
void* LBasSulPointerGet(void) { return Run().dir; }
void* LBasTbl1PointerGet(void) { return Run().tbl1; }
void* LBasTbl2PointerGet(void) { return Run().tbl2; }

int16_t LBasXfmInit(int16_t direction, libxfmprm_s* prm) {
  sysbas::UpperName(prm->member, 8);
  if (LpXfmInit2() != 0) return LX_NOMEM;
  if (LpLibInit() != 0) {
    LpXfmTerm2();
    return LX_NOMEM;
  }
  LibWork& w = *Run().work;
  const bool write = direction == 1;
  w.direction = write ? 1 : 0;
  w.kanji = int16_t(prm->kanji - '0');
  etcknj_bufinit(nullptr, int16_t(prm->knj[0]), prm->knj[1], prm->knj[2], 0);
  char m8[9];
  Name8(m8, prm->member, 8);
  sjtoint(w.name, m8, 8, 1);
  std::string path = Trimmed(prm->textpath, sizeof prm->textpath);
  int16_t kind = ibm_drv_check(prm->devcode);
  int16_t r = 0;
  if (fd_rdychk(int16_t(prm->devcode), write ? 3 : 4) != 0) r = LX_NOTREADY;
  if (r == 0) r = OpenLibrary(prm, write);
  if (r == 0) r = write ? PrepareWrite(prm, path) : PrepareRead(direction, prm, path);
  if (r != 0) {
    Unwind();
    return r;
  }
  PutField(prm->trimpath, sizeof prm->trimpath, path);
  PutField(prm->trimlib, sizeof prm->trimlib, Trimmed(prm->libname, 8));
  if (kind < 1 || kind > 3) return LBasXfmTerm(LX_BADDEV, 0);
  return 0;
}

int16_t LibtoDosXfm(libxfmprm_s* prm) {
  sysbas::UpperName(prm->member, 8);
  if (!Run().work || Run().work->direction != 0) return 0;
  LibWork& w = *Run().work;
  char out[kOut + 4];
  int32_t len = 0;
  int r = w.jml ? NextJmlLine(w, out, &len) : NextSulLine(w, out, &len);
  SetCurrent(prm, w.cur);
  if (r == -4) return LX_LIBUNREAD;
  if (r == 0 || r == 3) return 0;  // a JML length byte of 0 ends the member
  if (r == 2) return 1;
  len = TrimLine(out, len, true);
  out[len++] = '\r';
  out[len++] = '\n';
  if (WriteText(w.text, out, int16_t(len)) != 0) return LX_TEXTWRITE;
  CountLine(prm);
  return 1;
}

int16_t DostoLibXfm(libxfmprm_s* prm) {
  sysbas::UpperName(prm->member, 8);
  if (!Run().work || Run().work->direction != 1) return 0;
  LibWork& w = *Run().work;
  if (!w.started) {
    w.started = true;
    w.fill = 0;
    w.written = 0;
    std::memset(w.acc, 0, sizeof w.acc);
    if (w.jml) {
      w.wfirst = w.top - w.needed + 1;
      if (w.wfirst < w.limit) return LX_LIBFULL;
      w.cur = w.wfirst;
      w.inRec = 0;
    } else {
      w.cur = w.top;
    }
  }
  int16_t r = ReadText(prm);
  if (r != 1) return r;
  const char* line = w.line2.data();
  if (w.jml) {
    int16_t n = int16_t(strnlen(line, 8192));
    if (n > 80) return LX_LONGLINE;
    uint8_t* at = w.acc + 81 * w.inRec;
    at[0] = a_i(80);
    std::memset(at + 1, 0, 80);
    sjtoib(at + 1, line, n, 80, w.kanji);
    if (++w.inRec == 3 && !PutJmlRecord(&r)) return r;
  } else {
    uint8_t* at = w.acc + w.fill;
    int16_t n = SulBytes(w, line, at + 1, kRec);
    if (n <= 0) {
      at[1] = 0x40;
      n = 1;
    }
    if (n > 80) return LX_LONGLINE;
    at[0] = a_i(uint8_t(n));
    w.fill += 1 + n;
    while (w.fill >= kRec) {
      if (!PutSulRecord(&r)) return r;
      std::memmove(w.acc, w.acc + kRec, size_t(w.fill - kRec));
      w.fill -= kRec;
      std::memset(w.acc + w.fill, 0, sizeof w.acc - size_t(w.fill));
    }
  }
  CountLine(prm);
  return 1;
}

int16_t DostoLibXfmTerm(libxfmprm_s* prm) {
  if (!Run().work || Run().work->direction != 1) return LX_LIBWRITE;
  LibWork& w = *Run().work;
  int16_t r = 0;
  if (!w.started) return LX_EMPTYTEXT;
  if (w.jml) {
    if (w.inRec > 0 && !PutJmlRecord(&r)) return r;
  } else if (w.fill > 0) {
    if (!PutSulRecord(&r)) return r;
    w.fill = 0;
  }
  if (w.written == 0) return LX_EMPTYTEXT;
  libdir_s& d = *Run().dir;
  libmeb_s m;
  std::memset(&m, 0, sizeof m);
  std::memcpy(m.name, w.name, 8);
  int32_t lowEnd;
  if (w.jml) {
    m.first = uint16_t(w.wfirst);
    m.last = uint16_t(w.high);
    lowEnd = w.wfirst;
  } else {
    m.first = uint16_t(w.top);
    m.last = uint16_t(w.low);
    lowEnd = w.low;
  }
  m.records = uint16_t(w.written);
  m.lines = uint16_t(w.lines);
  atoen(m.version, "0001", 4);
  m.blanks[0] = m.blanks[1] = 0x40;
  static const uint8_t kSulType[5] = {0, 1, 0, 2, 3};
  m.type = w.jml ? (w.type == 5 ? 0x80 : 0) : kSulType[w.type];
  m.kanji = w.kanji == 2 ? 1 : 0;
  if (w.index == d.loaded) {
    ++d.loaded;
    d.count = d.loaded;
  }
  d.meb[w.index] = m;
  if (lowEnd < int32_t(d.lowest)) d.lowest = uint16_t(lowEnd);
  if (savlib(&w.hdl, &d, Run().tbl1, Run().tbl2) != 0) return LX_LIBWRITE;
  (void)prm;
  return 0;
}

int16_t DosEofWrite(void) { return WriteEof(Run().work ? Run().work->text : nullptr); }

int16_t LBasXfmTerm(int16_t result, int32_t lines) {
  if (!Run().work) return result;
  LibWork& w = *Run().work;
  if (w.direction == 1) {
    w.line1.clear();
    w.line2.clear();
    DropText(w.text);
    CloseLibrary(w, &result);
  } else {
    result = CloseWritten(w.text, w.eofwrt != 0, result);
    w.line1.clear();
    w.line2.clear();
    CloseLibrary(w, nullptr);
  }
  if (result == 0 && lines < 1) result = LX_NOTHING;
  LpXfmTerm2();
  etcknj_bufterm();
  return result;
}

}  // extern "C"
