// SYS@BAS access: one library open per process. Block chains and directory chains come
// from the volume and are checked before they are followed or written over: a chain that
// leaves the table, names the directory's own blocks, holds a 0 or runs in a cycle is a
// damaged member (-1), never a loop or a write outside the member.
#include "engine/libraries/sysbas.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/jobrun.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/fields/dblfmt.h"

namespace {

constexpr int kRec = 256;
constexpr int kEntryBase = 3072;
constexpr uint16_t kLast = 0xFFFF;
constexpr int kOldBlockBytes = 1024;

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
uint8_t Bcd(int v) { return uint8_t((v / 10 % 10) << 4 | v % 10); }

struct HandleIo final : sysbas::Io {
  ibmhdl_s* h = nullptr;
  bool Read(int32_t first, int32_t count, uint8_t* buf) override {
    for (int32_t i = 0; i < count; ++i)
      if (ibm_read(h, first + i, buf + size_t(i) * kRec) != 0) return false;
    return true;
  }
  bool Write(int32_t first, int32_t count, const uint8_t* buf) override {
    for (int32_t i = 0; i < count; ++i)
      if (ibm_write(h, first + i, buf + size_t(i) * kRec) != 0) return false;
    return true;
  }
};

struct OldMember {
  uint8_t type = 0;
  uint16_t records = 0;
  uint16_t firstIdx = 0;
};

struct State {
  bool open = false;
  bool viaHandle = false;
  ibmhdl_s hdl{};
  HandleIo hio;
  sysbas::Io* io = nullptr;
  int type = 1;  // 1 new, 0 old
  int rpb = 26;
  int32_t records = 0;  // records of the file, 0 when unknown
  uint16_t dirStart = 0;
  std::vector<uint8_t> dir;     // new type: records 0-51
  std::vector<uint8_t> oldDir;  // old type: records 1-4, then the directory block in use
  std::vector<uint8_t> idx;     // old type: the index block in use
  std::vector<uint8_t> blk;
  int cur = -1;  // new type: entry of the current member
  bool haveOld = false;
  OldMember old;
  bool dirChanged = false, dataWritten = false, writing = false, writeFailed = false;
  int replaced = -1;  // entry freed when the directory switches to the new member
  // reading and writing
  uint16_t block = 0;
  int32_t rec = 0, off = 1, memRecs = 0, recCount = 0, pos = 0;
  int idxNo = 0, idxPos = 0;
  uint16_t idxList[32] = {};
  // listing
  int listNext = 0;
  uint16_t listBlock = kLast;
  int listEntry = 0;
  std::vector<bool> listSeen;  // directory blocks the listing has been through
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (open && viaHandle) {
      ibm_close(&hdl);
      ibm_drv_term(&hdl);
    }
  }
};

// The run's library: a run that ends with it open closes it without writing.
State& S() { return xfm::JobRun::Current().Part<State>(); }

uint8_t* Entry(int e) { return S().dir.data() + kEntryBase + 40 * e; }
uint16_t Table(int b) { return Be16(S().dir.data() + 2 * b); }
void SetTable(int b, uint16_t v) { PutBe16(S().dir.data() + 2 * b, v); }

// Blocks a member may use: after the directory's two, inside the table and the file.
int BlockLimit() {
  State& s = S();
  int lim = kBasBlocks;
  if (s.records > 0 && s.records / 26 < lim) lim = s.records / 26;
  return lim;
}
bool UsableBlock(uint32_t b) { return b >= 2 && b < uint32_t(BlockLimit()); }

// The blocks of a chain from `first`, checked; false when it is damaged.
bool Chain(uint16_t first, std::vector<uint16_t>* out) {
  out->clear();
  uint32_t b = first;
  for (int steps = 0; steps < kBasBlocks; ++steps) {
    if (!UsableBlock(b)) return false;
    out->push_back(uint16_t(b));
    uint16_t next = Table(int(b));
    if (next == kLast) return true;
    b = next;  // a 0 fails UsableBlock
  }
  return false;  // longer than the table: a cycle
}

void Blank(std::vector<uint8_t>& buf) {
  std::fill(buf.begin(), buf.end(), 0);
  for (size_t r = 0; r + 1 < buf.size(); r += kRec) buf[r] = buf[r + 1] = 0xFF;
}

void InternalName(const char* name, uint8_t out[8]) {
  char n[8];
  std::memset(n, ' ', 8);
  for (int i = 0; i < 8 && name[i]; ++i) n[i] = name[i];
  sjtoint(out, n, 8, 1);
}

bool ReadOldBlock(uint32_t d, uint8_t* buf) {
  State& s = S();
  if (s.records > 0 && int64_t(d) + 4 >= s.records) return false;
  return s.io->Read(int32_t(d) + 1, 4, buf);
}

// Marks a directory block as walked; false when the chain comes back to it (a cycle).
bool FirstVisit(std::vector<bool>& seen, uint16_t b) {
  if (seen.empty()) seen.assign(65536, false);
  if (seen[b]) return false;
  seen[b] = true;
  return true;
}

// The entry count of an old-type directory block, or -1 when more than fit.
int OldCount(const uint8_t* b) {
  uint16_t n = Be16(b + 8);
  return n > kBasOldEntriesPerBlock ? -1 : n;
}

void FreeState() {
  State& s = S();
  s.dir.clear();
  s.dir.shrink_to_fit();
  s.oldDir.clear();
  s.idx.clear();
  s.blk.clear();
  s.blk.shrink_to_fit();
  s.open = false;
  s.io = nullptr;
  s.cur = -1;
  s.haveOld = false;
  s.writing = s.writeFailed = s.dirChanged = s.dataWritten = false;
  s.replaced = -1;
}

// After the record layer's open (or for a library held in memory).
int16_t Load(bool oldType, uint16_t dirStart, int32_t records) {
  State& s = S();
  s.type = oldType ? 0 : 1;
  s.records = records;
  s.dirStart = dirStart;
  try {
    if (oldType) {
      s.oldDir.assign(kOldBlockBytes, 0);
      s.idx.assign(kOldBlockBytes, 0);
      s.rpb = 4;
    } else {
      s.dir.assign(kBasDirBytes, 0);
      s.rpb = 26;
    }
  } catch (const std::bad_alloc&) {
    return 1751;
  }
  bool ok =
      oldType ? s.io->Read(1, 4, s.oldDir.data()) : s.io->Read(0, kBasDirRecords, s.dir.data());
  if (!ok) return 1752;
  try {
    s.blk.assign(size_t(s.rpb) * kRec, 0);
  } catch (const std::bad_alloc&) {
    return 1751;
  }
  s.open = true;
  s.cur = -1;
  s.haveOld = false;
  s.dirChanged = s.dataWritten = s.writing = s.writeFailed = false;
  s.replaced = -1;
  s.listNext = 0;
  return 0;
}

bool ReadBlockNew(uint16_t b) { return S().io->Read(26 * int32_t(b), 26, S().blk.data()); }

// Loads the data block of the current index position (old type).
bool ReadOldData() {
  State& s = S();
  uint16_t d = Be16(s.idx.data() + 2 * s.idxPos);
  return ReadOldBlock(d, s.blk.data());
}

// Moves to the next block of the member: 1 moved, 0 the chain ended, -1 a read failed
// or the chain is damaged.
int NextBlock() {
  State& s = S();
  if (s.type == 1) {
    uint16_t next = Table(s.block);
    if (next == kLast) return 0;
    if (!UsableBlock(next)) return -1;
    s.block = next;
    return ReadBlockNew(next) ? 1 : -1;
  }
  if (++s.idxPos > 511) {
    if (++s.idxNo > 31) return 0;
    if (!ReadOldBlock(s.idxList[s.idxNo], s.idx.data())) return -1;
    s.idxPos = 0;
  }
  return ReadOldData() ? 1 : -1;
}

// The next text position's byte: 1 taken, 0 the member ended, -1 failed.
int NextByte(uint8_t* c) {
  State& s = S();
  if (s.off == kRec) {
    ++s.rec;
    s.off = 1;
    if (s.rec < s.memRecs && s.rec % s.rpb == 0) {
      int r = NextBlock();
      if (r <= 0) {
        s.memRecs = s.rec;  // the member ends here
        return r;
      }
    }
  }
  if (s.rec >= s.memRecs) return 0;
  *c = s.blk[size_t(s.rec % s.rpb) * kRec + size_t(s.off)];
  ++s.off;
  return 1;
}

void FillMeb(const uint8_t* e, basmeb_s* m) {
  std::memset(m, 0, sizeof(*m));
  inttosj(m->name, e, 8, 1);
  m->type = e[8];
  m->first = Be16(e + 10);
  m->records = Be16(e + 12);
  std::memcpy(m->created, e + 14, 3);
  std::memcpy(m->updated, e + 17, 3);
  inttosj(m->comment, e + 20, 16, 1);
}

void FillOldMeb(const uint8_t* e, basmeb_s* m) {
  std::memset(m, 0, sizeof(*m));
  inttosj(m->name, e + 1, 8, 1);
  m->type = e[9];
  m->records = Be16(e + 16);
  m->first = Be16(e + 19);
}

// The next listed old-type entry from the listing cursor.
int16_t NextOld(basmeb_s* m) {
  State& s = S();
  for (;;) {
    if (s.listBlock == kLast) return -1;
    int n = OldCount(s.oldDir.data());
    if (n < 0) return -1;
    while (s.listEntry < n) {
      const uint8_t* e = s.oldDir.data() + 10 + 40 * s.listEntry++;
      if (e[0] == 0xFF) continue;
      FillOldMeb(e, m);
      return 0;
    }
    uint16_t next = Be16(s.oldDir.data() + 5);
    if (next == kLast || !FirstVisit(s.listSeen, next)) {
      s.listBlock = kLast;
      return -1;
    }
    if (!ReadOldBlock(next, s.oldDir.data())) {
      s.listBlock = kLast;
      return -1;
    }
    s.listBlock = next;
    s.listEntry = 0;
  }
}

// Ends a member being written: its last block, the chain end and its record count; the
// entry it replaces is freed with it. False when the member could not be stored.
bool FinishWrite(std::vector<uint16_t>* freed) {
  State& s = S();
  if (s.writeFailed) return false;
  if (s.dataWritten && !s.io->Write(26 * int32_t(s.block), 26, s.blk.data())) {
    s.dirChanged = false;
    return false;
  }
  SetTable(s.block, kLast);
  PutBe16(Entry(s.cur) + 12, uint16_t(s.recCount));
  if (s.replaced >= 0) {
    uint8_t* e = Entry(s.replaced);
    if (Chain(Be16(e + 10), freed))
      for (uint16_t b : *freed) SetTable(b, 0);
    else
      freed->clear();  // a damaged old chain keeps its table entries
    e[0] = 0;
    PutBe16(e + 10, 0);
  }
  return true;
}

}  // namespace

namespace sysbas {

int16_t OpenIo(Io* io, bool oldType, uint16_t dirStart, int32_t records) {
  State& s = S();
  if (s.open) return -1;
  s.viaHandle = false;
  s.io = io;
  int16_t r = Load(oldType, dirStart, records);
  if (r != 0) FreeState();
  return r;
}

int16_t ReplaceCurrent(const char* name) {
  State& s = S();
  if (!s.open || s.type != 1 || s.cur < 0 || s.writing) return -1;
  int old = s.cur;
  if (baswrt_init(name) != 0) return -1;
  s.replaced = old;
  return 0;
}

void AbandonWrite() {
  State& s = S();
  if (!s.writing) return;
  s.writeFailed = true;
  s.dirChanged = false;
  s.dataWritten = false;
}

void UpperName(char* name, int n) {
  for (int i = 0; i < n && name[i]; ++i) {
    uint8_t c = uint8_t(name[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') name[i] = char(c - 'a' + 'A');
  }
}

void FreshDirectory(uint8_t* dir, int32_t records) {
  std::memset(dir, 0, kBasDirBytes);
  for (int b = 0; b < kBasBlocks; ++b) PutBe16(dir + 2 * b, kLast);
  int last = records / 26 - 1;
  for (int b = 2; b <= last && b < kBasBlocks; ++b) PutBe16(dir + 2 * b, 0);
}

}  // namespace sysbas

extern "C" {

int16_t open_bas(const void* devblock, int16_t write) {
  State& s = S();
  if (s.open) return -1;
  const auto* dev = static_cast<const basdev_s*>(devblock);
  ibmhdl_s& h = s.hdl;
  int16_t k = int16_t(ibm_drv_init(dev->devcode, &h, 0xFFFF));
  if (k == -2) return 1751;
  if (k < 1) return 1752;
  if (k == 1) {
    if (fd_rdychk(int16_t(dev->devcode), 0) != 0) {
      ibm_drv_term(&h);
      return 1752;
    }
    std::memcpy(h.fname, "SYS@BAS ", 9);
  } else if (k == 2) {
    std::memcpy(h.fname, dev->path, sizeof(h.fname));
    h.fname[sizeof(h.fname) - 1] = 0;
    h.reclen = h.blklen = 256;
  } else {
    std::memcpy(h.fname, "SYS@BAS ", 9);
    h.ptdrv = dev->devcode;
  }
  h.opnmode = write ? 6 : 0;
  if (ibm_open(&h) != 0) {
    int16_t e = ibm_errno(&h);
    ibm_drv_term(&h);
    switch (e) {
      case 1:
        return 1751;
      case 2:
        return 1755;
      case 11:
        return 1752;
      case 23:
        return 1756;
      case 33:
        return 1754;
      case 36:
        return 1757;
      case 99:
        return 1753;
      default:
        return 1760;
    }
  }
  if (h.reclen != kRec) {
    // Records of another length would not fit the directory and block buffers.
    ibm_close(&h);
    ibm_drv_term(&h);
    return 1752;
  }
  bool oldType = h.ismflg == 1;
  uint16_t start = kLast;
  if (oldType) {
    // The first directory block is the label's first index block (bytes 28-30, its low
    // 16 bits); record 0 of an indexed file is that label.
    uint8_t label[kRec];
    if (ibm_read(&h, 0, label) != 0) {
      ibm_close(&h);
      ibm_drv_term(&h);
      return 1752;
    }
    if (label[28] != 0xFF) start = Be16(label + 29);
  }
  s.hio.h = &h;
  s.io = &s.hio;
  s.viaHandle = true;
  int16_t r = Load(oldType, start, h.numrec);
  if (r != 0) {
    ibm_close(&h);
    ibm_drv_term(&h);
    FreeState();
  }
  return r;
}

int16_t close_bas(void) {
  State& s = S();
  if (!s.open) return -1;
  bool failed = false;
  std::vector<uint16_t> freed;
  if (s.type == 1 && s.writing) failed = !FinishWrite(&freed);
  if (s.dirChanged) {
    if (s.io->Write(0, kBasDirRecords, s.dir.data())) {
      // The replaced member's blocks are free now; blank them as a delete does.
      Blank(s.blk);
      for (uint16_t b : freed) s.io->Write(26 * int32_t(b), 26, s.blk.data());
    } else {
      failed = true;
    }
  }
  int16_t r = 0;
  if (s.viaHandle) {
    r = ibm_close(&s.hdl);
    ibm_drv_term(&s.hdl);
  }
  FreeState();
  if (r == 0 && failed) r = -1;
  return r;
}

int16_t get_bastype(void) { return S().open ? int16_t(S().type) : int16_t(-1); }

int16_t sch_meb(const char* name) {
  State& s = S();
  // While a member is written its entry stays the current one.
  if (!s.open || !name || s.writing) return -1;
  s.cur = -1;
  s.haveOld = false;
  uint8_t want[8];
  InternalName(name, want);
  if (s.type == 1) {
    for (int e = 0; e < kBasEntries; ++e) {
      const uint8_t* p = Entry(e);
      if (p[0] != 0 && std::memcmp(p, want, 8) == 0) {
        s.cur = e;
        return p[8];
      }
    }
    return -1;
  }
  std::vector<bool> seen;
  for (uint16_t b = s.dirStart; b != kLast && FirstVisit(seen, b);) {
    if (!ReadOldBlock(b, s.oldDir.data())) return -1;
    int n = OldCount(s.oldDir.data());
    if (n < 0) return -1;
    for (int e = 0; e < n; ++e) {
      const uint8_t* p = s.oldDir.data() + 10 + 40 * e;
      if (p[0] != 0xFF && std::memcmp(p + 1, want, 8) == 0) {
        s.haveOld = true;
        s.old.type = p[9];
        s.old.records = Be16(p + 16);
        s.old.firstIdx = Be16(p + 19);
        return p[9];
      }
    }
    b = Be16(s.oldDir.data() + 5);
  }
  return -1;
}

int16_t basred_init(void) {
  State& s = S();
  if (!s.open || s.writing) return -1;
  if (s.type == 1) {
    if (s.cur < 0) return -1;
    const uint8_t* e = Entry(s.cur);
    std::vector<uint16_t> chain;
    if (!Chain(Be16(e + 10), &chain)) return -1;
    s.block = chain[0];
    s.memRecs = Be16(e + 12);
    if (!ReadBlockNew(s.block)) return -1;
  } else {
    if (!s.haveOld) return -1;
    if (!ReadOldBlock(s.old.firstIdx, s.idx.data())) return -1;
    for (int i = 0; i < 32; ++i) s.idxList[i] = Be16(s.idx.data() + 2 * i);
    s.idxNo = 0;
    s.idxPos = 33;
    s.memRecs = s.old.records;
    if (!ReadOldData()) return -1;
  }
  s.rec = 0;
  s.off = 1;
  return 0;
}

int16_t bas_fgets(char* buf, int16_t max) {
  State& s = S();
  if (!s.open || !buf || max < 0 || s.writing) return -1;
  if (s.type == 1 ? s.cur < 0 : !s.haveOld) return -1;
  int n = 0;
  while (n < max) {
    uint8_t c;
    int r = NextByte(&c);
    if (r < 0) return -1;
    if (r == 0) break;
    if (c == 0x00 || c == 0x0D) continue;
    buf[n++] = char(c);
    if (c == 0x15) break;
  }
  buf[n] = 0;
  inttosj(buf, reinterpret_cast<const uint8_t*>(buf), int16_t(n), 1);
  return int16_t(n);
}

int16_t baswrt_init(const char* name) {
  State& s = S();
  if (!s.open || s.type != 1 || s.writing || !name) return -1;
  int e = 0;
  while (e < kBasEntries && Entry(e)[0] != 0) ++e;
  if (e == kBasEntries) return -1;
  int b = 2;
  while (b < BlockLimit() && Table(b) != 0) ++b;
  if (b >= BlockLimit()) return -1;
  uint8_t* p = Entry(e);
  std::memset(p, 0, 40);
  InternalName(name, p);
  p[8] = 0x40;
  PutBe16(p + 10, uint16_t(b));
  int16_t y = 0, m = 0, d = 0;
  getymd(&y, &m, &d);
  uint8_t date[3] = {Bcd(y % 100), Bcd(m), Bcd(d)};
  std::memcpy(p + 14, date, 3);
  std::memcpy(p + 17, date, 3);
  std::memset(p + 20, 0x40, 16);
  Blank(s.blk);
  s.cur = e;
  s.block = uint16_t(b);
  s.recCount = 0;
  s.pos = 0;
  s.writing = true;
  s.writeFailed = false;
  s.dirChanged = true;
  s.dataWritten = false;
  s.replaced = -1;
  return 0;
}

int16_t bas_fputs(const uint8_t* bytes, int16_t n) {
  State& s = S();
  if (!s.open || !s.writing || s.writeFailed || (n > 0 && !bytes)) return -1;
  const int full = 26 * kRec;
  for (int i = 0; i < n; ++i) {
    if (s.pos == full) {
      int next = 2;
      while (next < BlockLimit() && (Table(next) != 0 || next == s.block)) ++next;
      if (next >= BlockLimit() || !s.io->Write(26 * int32_t(s.block), 26, s.blk.data())) {
        sysbas::AbandonWrite();
        return -1;
      }
      SetTable(s.block, uint16_t(next));
      s.block = uint16_t(next);
      Blank(s.blk);
      s.pos = 0;
    }
    if (s.pos % kRec == 0) {
      s.blk[size_t(s.pos++)] = 0;
      ++s.recCount;
    }
    s.blk[size_t(s.pos++)] = bytes[i];
    s.dataWritten = true;
  }
  return 0;
}

int16_t del_meb(void) {
  State& s = S();
  if (!s.open || s.type != 1 || s.cur < 0 || s.writing) return -1;
  uint8_t* e = Entry(s.cur);
  std::vector<uint16_t> chain;
  if (!Chain(Be16(e + 10), &chain)) return -1;
  Blank(s.blk);
  for (uint16_t b : chain)
    if (!s.io->Write(26 * int32_t(b), 26, s.blk.data())) return -1;
  for (uint16_t b : chain) SetTable(b, 0);
  e[0] = 0;
  PutBe16(e + 10, 0);
  s.cur = -1;
  s.dirChanged = true;
  return 0;
}

int16_t get_first_meb(basmeb_s* m) {
  State& s = S();
  if (!s.open || !m) return -1;
  if (s.type == 1) {
    s.listNext = 0;
    return get_next_meb(m);
  }
  s.listSeen.assign(65536, false);
  s.listSeen[s.dirStart] = true;
  s.listEntry = 0;
  s.listBlock = s.dirStart;
  if (s.dirStart == kLast || !ReadOldBlock(s.dirStart, s.oldDir.data())) {
    s.listBlock = kLast;
    return -1;
  }
  return NextOld(m);
}

int16_t get_next_meb(basmeb_s* m) {
  State& s = S();
  if (!s.open || !m) return -1;
  if (s.type == 0) return NextOld(m);
  while (s.listNext < kBasEntries) {
    const uint8_t* e = Entry(s.listNext++);
    if (e[0] == 0) continue;
    FillMeb(e, m);
    return 0;
  }
  return -1;
}

int16_t bas_sctred(ibmhdl_s* hdl, uint8_t* buf, int32_t first, int16_t count) {
  for (int i = 0; i < count; ++i)
    if (ibm_read(hdl, first + i, buf + size_t(i) * hdl->reclen) != 0) return -1;
  return 0;
}

int16_t bas_sctwrt(ibmhdl_s* hdl, const uint8_t* buf, int32_t first, int16_t count) {
  for (int i = 0; i < count; ++i)
    if (ibm_write(hdl, first + i, buf + size_t(i) * hdl->reclen) != 0) return -1;
  return 0;
}

}  // extern "C"
