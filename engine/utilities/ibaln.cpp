// Diskette reorganisation: the files' extents move down one after another from the first
// data sector, so that the free space ends in one piece.
//
// The diskette stays readable at every point: each file is read whole before any of it is
// written, the index is written after each file has moved (so every label matches its
// data), and a move that fails part-way writes the file's own sectors back where they were
// when the label on the disk still points there.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/utilities/utilities.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/record/record.h"

namespace utl {
std::string& SafetyNote();
}

namespace {

struct Entry {
  char name[17];
  int16_t slot;
  uint16_t start, eod, end;
};

struct Reorg {
  uint16_t drive = 0;
  std::vector<Entry> files;
  std::vector<uint8_t> index, labels;  // memory form, as loaded
  uint16_t nextFree = 0;
  uint16_t spt = 0, density = 0, secsize = 0;
};
// The run's reorganisation; a run that ends before IBAln_term gives its drive back.
struct AlnRun {
  Reorg* r = nullptr;
  AlnRun() = default;
  AlnRun(const AlnRun&) = delete;
  AlnRun& operator=(const AlnRun&) = delete;
  ~AlnRun() {
    if (!r) return;
    ibv_term(r->drive);
    delete r;
  }
};
Reorg*& Cur() { return xfm::JobRun::Current().Part<AlnRun>().r; }

uint16_t Addr(const uint8_t* l, int at, uint16_t spt) {
  const char* p = reinterpret_cast<const char*>(l + at);
  return abstolog(int16_t(spt), atoin(p, 2), atoin(p + 2, 1), atoin(p + 3, 2));
}

void PutAddr(uint8_t* l, int at, uint16_t spt, uint16_t lsn) {
  int16_t c = 0, h = 0, s = 0;
  logtoabs(int16_t(spt), lsn, &c, &h, &s);
  char* p = reinterpret_cast<char*>(l + at);
  itoan(p, c, 2);
  itoan(p + 2, h, 1);
  itoan(p + 3, s, 2);
}

void Release() {
  if (!Cur()) return;
  ibv_term(Cur()->drive);
  delete Cur();
  Cur() = nullptr;
}

// A run of sectors from one logical sector on, split where it crosses into the next track.
template <typename Io>
uint16_t Run(uint8_t* buf, int count, uint16_t first, const Reorg& r, Io io) {
  int16_t c, h, s;
  logtoabs(int16_t(r.spt), first, &c, &h, &s);
  int left = r.spt - s + 1;
  if (count <= left) return io(buf, count, c, h, s);
  if (uint16_t st = io(buf, left, c, h, s); !StatusOk(st)) return st;
  logtoabs(int16_t(r.spt), uint16_t(first + left), &c, &h, &s);
  return io(buf + left * r.secsize, count - left, c, h, s);
}

uint16_t ibaln_red(uint8_t* buf, int count, uint16_t first, const Reorg& r) {
  return Run(buf, count, first, r, [&](uint8_t* b, int n, int c, int h, int s) {
    return retred(b, n, r.drive, 1, 1, c, h, s, r.density);
  });
}
uint16_t ibaln_wrt(uint8_t* buf, int count, uint16_t first, const Reorg& r) {
  return Run(buf, count, first, r, [&](uint8_t* b, int n, int c, int h, int s) {
    return retwrt(b, n, r.drive, 1, 1, c, h, s, r.density);
  });
}

// Writes `n` sectors from `first` on in runs no longer than a track.
bool WriteAll(uint8_t* data, int n, uint16_t first, const Reorg& r) {
  for (int done = 0; done < n;) {
    int chunk = std::min<int>(r.spt, n - done);
    if (!StatusOk(ibaln_wrt(data + done * r.secsize, chunk, uint16_t(first + done), r))) return false;
    done += chunk;
  }
  return true;
}

bool SaveIndex(Reorg& r) {
  ibvol_s* v = ibvol_get() + (r.drive & 0x0F);
  std::memcpy(v->index, r.index.data(), kIbIndexImage);
  std::memcpy(v->labels, r.labels.data(), r.labels.size());
  return ib_vsave(r.drive) == 0;
}

bool LabelBefore(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  bool ha = std::memcmp(a.data(), "HDR1", 4) == 0, hb = std::memcmp(b.data(), "HDR1", 4) == 0;
  if (ha != hb) return ha;
  if (!ha) return false;
  return std::memcmp(a.data() + 28, b.data() + 28, 5) < 0;
}

void Note(const char* name, bool restored) {
  std::string& n = utl::SafetyNote();
  if (restored) {
    n = "ディスケットの整理を中断しました（ファイルはすべて読めます）";
  } else if (!name) {
    n = "ディスケットの整理を中断しました（読めないファイルがある可能性があります）";
  } else {
    n = "ディスケットの整理を中断しました（ファイル ";
    n.append(name, 17);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    n += " が読めない可能性があります）";
  }
}

// Where the label of a file stands on the diskette after an index write that failed: the
// index goes out in three runs, so the disk may hold the old label or the new one.
enum class OnDisk { kOld, kNew, kUnknown };
OnDisk LabelOnDisk(const Reorg& r, const Entry& e, uint16_t oldStart, uint16_t newStart) {
  if (ib_vload(r.drive) != 0) return OnDisk::kUnknown;
  const uint8_t* l = ibvol_get()[r.drive & 0x0F].labels + e.slot * kIbLabelSize;
  if (std::memcmp(l, "HDR1", 4) != 0 || std::memcmp(l + 5, e.name, 17) != 0) return OnDisk::kUnknown;
  const uint16_t at = Addr(l, 28, r.spt);
  if (at == oldStart) return OnDisk::kOld;
  if (at == newStart) return OnDisk::kNew;
  return OnDisk::kUnknown;
}

}  // namespace

extern "C" int16_t IBAln_init(ibjob3_s* blk) {
  Release();
  utl::SafetyNote().clear();
  const uint16_t d = uint16_t(blk->a);
  if (d < 0x90 || d > 0x93) return -1;
  if (fd_rdychk(int16_t(d), 3) != 0) return -5;
  if (ibv_init(d) != 0) return -3;
  if (ib_vload(d) != 0) {
    ibv_term(d);
    return -2;
  }
  Reorg* r = new (std::nothrow) Reorg;
  if (!r) {
    ibv_term(d);
    return -3;
  }
  r->drive = d;
  Cur() = r;
  ibvol_s* v = ibvol_get() + (d & 0x0F);
  r->spt = v->spt;
  r->density = v->density;
  r->secsize = v->secsize;
  r->index.assign(v->index, v->index + kIbIndexImage);
  r->labels.assign(v->labels, v->labels + kIbSlots * kIbLabelSize);
  char name[18] = {};
  blk->c = 0;
  for (int16_t k = ib_get_first(d, name); k == 0 && r->files.size() < size_t(kIbSlots);
       k = ib_get_next(name)) {
    int16_t slot = ibfil_check(d, name);
    if (slot < 0) continue;
    const uint8_t* l = r->labels.data() + slot * kIbLabelSize;
    Entry e{};
    std::memcpy(e.name, name, 17);
    e.slot = slot;
    e.start = Addr(l, 28, r->spt);
    e.end = Addr(l, 34, r->spt);
    e.eod = Addr(l, 74, r->spt);
    // A label whose extent runs backwards or into the index is left where it is.
    if (e.end < e.start || e.start == 65535) continue;
    r->files.push_back(e);
  }
  blk->c = int16_t(r->files.size());
  if (r->files.empty()) {
    Release();
    return 99;
  }
  return 0;
}

extern "C" int16_t IBAln_act(ibjob3_s* blk) {
  Reorg* r = Cur();
  if (!r) return -1;
  if (blk->b < 0 || blk->b >= blk->c || blk->c != int16_t(r->files.size())) {
    Release();
    return -99;
  }
  if (blk->b == 0) {
    std::stable_sort(r->files.begin(), r->files.end(),
                     [](const Entry& a, const Entry& b) { return int16_t(a.start) < int16_t(b.start); });
    r->nextFree = abstolog(int16_t(r->spt), 1, 0, 1);
  }
  Entry& e = r->files[size_t(blk->b)];
  if (e.start < r->nextFree) {
    // Overlaps a file already placed: it stays.
    r->nextFree = std::max<uint16_t>(r->nextFree, uint16_t(e.end + 1));
  } else if (e.start == r->nextFree) {
    r->nextFree = uint16_t(e.end + 1);
  } else {
    const int n = e.end - e.start + 1;
    std::vector<uint8_t> data;
    try {
      data.assign(size_t(n) * r->secsize, 0);
    } catch (const std::bad_alloc&) {
      Release();
      return -3;
    }
    for (int done = 0; done < n;) {
      int chunk = std::min<int>(r->spt, n - done);
      if (!StatusOk(ibaln_red(data.data() + done * r->secsize, chunk, uint16_t(e.start + done), *r))) {
        Note(e.name, true);  // nothing of this file was written yet
        Release();
        return -2;
      }
      done += chunk;
    }
    const uint16_t oldStart = e.start, target = r->nextFree;
    const bool overlaps = oldStart <= target + n - 1;
    uint8_t* l = r->labels.data() + e.slot * kIbLabelSize;
    std::vector<uint8_t> oldLabel(l, l + kIbLabelSize);
    const Entry oldEntry = e;
    if (!WriteAll(data.data(), n, target, *r)) {
      // The index still holds the old label; where the new place overlaps the old one the
      // file's own sectors go back.
      Note(e.name, !overlaps || WriteAll(data.data(), n, oldStart, *r));
      Release();
      return -4;
    }
    const int delta = target - oldStart;
    e.start = target;
    e.end = uint16_t(e.end + delta);
    e.eod = uint16_t(e.eod + delta);
    PutAddr(l, 28, r->spt, e.start);
    PutAddr(l, 34, r->spt, e.end);
    PutAddr(l, 74, r->spt, e.eod);
    if (!SaveIndex(*r)) {
      // The data stand whole at the new place; which label the disk holds decides whether
      // the old place must be made whole again.
      bool readable = false;
      switch (LabelOnDisk(*r, e, oldStart, target)) {
        case OnDisk::kNew: readable = true; break;
        case OnDisk::kOld:
          std::memcpy(l, oldLabel.data(), kIbLabelSize);
          e = oldEntry;
          readable = !overlaps || WriteAll(data.data(), n, oldStart, *r);
          break;
        case OnDisk::kUnknown: readable = false; break;
      }
      Note(e.name, readable);
      Release();
      return -4;
    }
    r->nextFree = uint16_t(e.end + 1);
  }
  ++blk->b;
  if (blk->b < blk->c) return 0;
  std::vector<std::vector<uint8_t>> slots(kIbSlots);
  for (int s = 0; s < kIbSlots; ++s)
    slots[size_t(s)].assign(r->labels.begin() + s * kIbLabelSize, r->labels.begin() + (s + 1) * kIbLabelSize);
  std::stable_sort(slots.begin(), slots.end(), LabelBefore);
  const std::vector<uint8_t> unsorted = r->labels;
  for (int s = 0; s < kIbSlots; ++s)
    std::memcpy(r->labels.data() + s * kIbLabelSize, slots[size_t(s)].data(), kIbLabelSize);
  if (!SaveIndex(*r)) {
    // A sorted index written in part may hold a label twice and lose another: the labels
    // go back in the order the disk had after the last move.
    r->labels = unsorted;
    Note(nullptr, SaveIndex(*r));
    Release();
    return -4;
  }
  Release();
  return 99;
}

extern "C" int16_t IBAln_term(ibjob3_s*) {
  Release();
  return 0;
}
