// Field set, field table and the choice of layout per record.
#include "engine/datafile/fldtbl.h"

#include <cstring>
#include <new>

#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldstate.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/textutil.h"
#include "engine/core/jobrun.h"

namespace datafile {
namespace {

const char kCodes[FA_COUNT][3] = {"  ", "AK", "N1", "N2", "N3", "N4", "NU", "SU", "NP", "SP",
                                  "B1", "B2", "BI", "B4", "BL", "B3", "I3", "BK", "MV", "DL",
                                  "BD", "NZ", "SZ", "N0", "S0", "SK", "NX", "SX", "NK", "BP"};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

void BlankSet(fldset_s* s) {
  std::memset(s, 0, sizeof(*s));
  for (auto& r : s->rec) {
    std::memset(r.name, ' ', sizeof(r.name));
    r.attr[0] = r.attr[1] = ' ';
  }
}

// Flattening of the set into the table.
class Flattener {
 public:
  Flattener(const fldset_s& s, fldtbl_s& t, uint16_t kanji, int16_t sk)
      : s_(s), t_(t), sk_(sk) {
    int16_t k = kiolen(int16_t(kanji));
    shift_ = kanji == 10 ? k : 2 * k;
    for (int i = 0; i < s.count; ++i) attr_[i] = int8_t(fldattr(s.rec[i].attr));
  }
  int Run() {
    for (int i = 0; i < s_.count; ++i) {
      if (attr_[i] == FA_GROUP) {
        int last = Group(i, 1);
        if (last < 0) return -1;
        i = last;
      } else if (Elementary(i) < 0) {
        return -1;
      }
    }
    return 0;
  }
  int32_t offset() const { return offset_; }

 private:
  // Each occurrence walked counts, made or not, so that repeats of empty groups or of
  // unknown fields cannot spin for ever.
  bool Spend() { return ++steps_ <= kStepsMax; }

  int Elementary(int i) {
    const fldrec_s& r = s_.rec[i];
    for (int n = 0; n < r.repeat; ++n) {
      if (t_.count >= kFldEntMax || !Spend()) return -1;
      int8_t a = attr_[i];
      if (a < 0) continue;
      if (n == 0 && CheckFieldRecord(r) != 0) return -1;
      int32_t len = r.ibmlen;
      // Digits past 32,767 make the 16-bit length negative; it would run the offsets back.
      if (len < 0) return -1;
      if (a == FA_N1 || a == FA_N2 || a == FA_N3) len += shift_;
      if (a == FA_DL) {
        offset_ += len;
        if (offset_ > 0x7FFF) return -1;  // the record length is a 16-bit field
        continue;
      }
      fldent_s& e = t_.ent[t_.count];
      e.attr = a;
      e.digits = r.digits;
      e.decimals = r.decimals;
      e.pclen = r.pclen;
      e.ibmlen = uint16_t(len);
      e.offset = int16_t(offset_);
      e.y2k = r.y2k;
      std::memcpy(e.name, r.name, sizeof(e.name));
      if (!(a == FA_SK && sk_ != 0)) offset_ += len;
      ++t_.count;
      if (offset_ > kFldRecLenMax) return -1;
    }
    return 0;
  }

  // The index of the group's last member, or -1.
  int Group(int g, int depth) {
    if (depth > kFldGroupDepthMax) return -1;
    int end = g + 1;
    while (end < s_.count && s_.rec[end].level > s_.rec[g].level) ++end;
    for (int n = 0; n < s_.rec[g].repeat; ++n) {
      if (!Spend()) return -1;
      for (int i = g + 1; i < end; ++i) {
        if (attr_[i] == FA_GROUP) {
          int last = Group(i, depth + 1);
          if (last < 0) return -1;
          i = last;
        } else if (Elementary(i) < 0) {
          return -1;
        }
      }
    }
    return end - 1;
  }

  static constexpr int32_t kStepsMax = 1000000;
  const fldset_s& s_;
  fldtbl_s& t_;
  int16_t sk_;
  int32_t shift_;
  int32_t offset_ = 0;
  int32_t steps_ = 0;
  int8_t attr_[kFldRecMax];
};

int16_t Build(fldset_s* set, fldtbl_s* tbl, uint16_t kanji, int16_t sk) {
  TableChanged();
  fldcnt_get();
  std::memset(tbl, 0, sizeof(*tbl));
  Flattener f(*set, *tbl, kanji, sk);
  int r = f.Run();
  tbl->reclen = int16_t(f.offset() > 0x7FFF ? 0x7FFF : f.offset());
  if (r < 0) return -1;
  return tbl->count > 0 ? 0 : -2;
}

// The office-computer byte a selector stands for.
int SelectorValue(const mltent_s& e) {
  auto blank = [](char c) { return c == ' ' || c == 0; };
  if (!blank(e.sel[0]) && !blank(e.sel[1])) return atoxn(e.sel, 2) & 0xFF;
  return a_i2(uint8_t(e.sel[0]));
}

// Digits an attribute can hold: numbers 18, binaries their widest value (-128, -32768,
// 16777215, -2147483648 without the sign), BCD what its reader takes (256 bytes), texts and
// columns the record.
int MaxDigits(int a) {
  switch (a) {
    case FA_NU: case FA_SU: case FA_NP: case FA_SP: case FA_NZ: case FA_SZ: case FA_N0:
    case FA_S0: case FA_NX: case FA_SX:
      return 18;
    case FA_B1: return 3;
    case FA_B2: case FA_BI: return 5;
    case FA_B3: case FA_I3: return 8;
    case FA_B4: case FA_BL: return 10;
    case FA_BD: return 512;
    case FA_BP: return 256;
    case FA_AK: case FA_N1: case FA_N2: case FA_N3: case FA_N4: case FA_BK: case FA_MV:
    case FA_DL: case FA_SK: case FA_NK:
      return kFldRecLenMax;
    default: return -1;  // groups and unknown attributes carry no digits of their own
  }
}

bool DecimalsKept(int a) {
  return (a >= FA_NU && a <= FA_SP) || (a >= FA_NZ && a <= FA_S0) || a == FA_NX ||
         a == FA_SX || a == FA_BD || a == FA_BP;
}

}  // namespace

int16_t CheckFieldRecord(const fldrec_s& r) {
  int a = fldattr(r.attr);
  int max = MaxDigits(a);
  if (max < 0) return 0;
  if (r.digits > max) return -1;
  if (DecimalsKept(a) && r.decimals > r.digits) return -1;
  return 0;
}

int16_t CheckFieldEntry(const fldent_s& e) {
  int max = MaxDigits(e.attr);
  if (max < 0) return 0;
  // Tables made by other means (the LANFILE directory) may show a binary wider than its
  // widest value and more decimals than digits; what must hold is what sizes buffers.
  if (e.attr >= FA_B1 && e.attr <= FA_I3) max = 18;
  if (e.digits > max) return -1;
  // Decimals place the point of numbers (BCD keeps them without using them).
  if (DecimalsKept(e.attr) && e.attr != FA_BD && e.attr != FA_BP && e.decimals > 18) return -1;
  // Widths as the attribute derives them at most (kanji shift codes come on top of the
  // office length of N1-N3).
  fldrec_s r{};
  getfldattr(e.attr, r.attr);
  r.digits = e.digits;
  r.decimals = e.decimals;
  DeriveLengths(r);
  if (e.pclen > r.pclen) return -1;
  const int shift = (e.attr >= FA_N1 && e.attr <= FA_N3) ? 8 : 0;
  if (e.ibmlen > r.ibmlen + shift && e.attr != FA_SK) return -1;
  // Numbers and BCD are read by their digits: the field must hold that many bytes.
  const bool byDigits = (e.attr >= FA_NU && e.attr <= FA_I3) || (e.attr >= FA_NZ && e.attr <= FA_S0) ||
                        e.attr == FA_NX || e.attr == FA_SX || e.attr == FA_BD || e.attr == FA_BP;
  if (byDigits && e.ibmlen < r.ibmlen) return -1;
  if (e.offset < 0 || e.offset + e.ibmlen > kFldRecLenMax) return -1;
  return 0;
}

uint32_t TableSerial() { return Fs().serial; }

void TableChanged() {
  FieldState& s = Fs();
  s.serial = ++s.nextSerial;
  s.liveKept = -1;
  s.live = nullptr;
}

FieldOp* FieldState::LiveOps() {
  if (live) return live;
  std::vector<FieldOp>& v = liveKept >= 0 && liveKept < kMltMax ? kept[liveKept].ops : ops;
  if (v.empty()) v.resize(kFldEntMax);
  return live = v.data();
}

int16_t DeriveLengths(fldrec_s& r) {
  int a = fldattr(r.attr);
  int d = r.digits;
  auto point = [&] { return r.decimals ? 1 : 0; };
  int len, pc;
  switch (a) {
    case FA_GROUP: case FA_SK: r.decimals = 0; len = 0; pc = 0; break;
    case FA_AK: case FA_N1: case FA_N2: case FA_N3: case FA_N4: case FA_BK: case FA_MV:
    case FA_DL: case FA_NK:
      r.decimals = 0; len = d; pc = d; break;
    case FA_NU: case FA_NZ: case FA_NX: len = d; pc = d + point(); break;
    case FA_SU: case FA_SZ: case FA_SX: len = d; pc = d + 1 + point(); break;
    case FA_NP: case FA_N0: len = d / 2 + 1; pc = d + point(); break;
    case FA_SP: case FA_S0: len = d / 2 + 1; pc = d + 1 + point(); break;
    case FA_B1: r.decimals = 0; len = 1; pc = d + 1; break;
    case FA_B2: case FA_BI: r.decimals = 0; len = 2; pc = d + 1; break;
    case FA_B4: case FA_BL: r.decimals = 0; len = 4; pc = d + 1; break;
    case FA_B3: case FA_I3: r.decimals = 0; len = 3; pc = d + 1; break;
    case FA_BD: len = d / 2; pc = d; break;
    case FA_BP: len = d; pc = 2 * d; break;
    default: return -1;
  }
  r.ibmlen = int16_t(len);
  r.pclen = uint16_t(pc);
  return 0;
}

FieldState& Fs() { return xfm::JobRun::Current().Part<FieldState>(); }

// The run's field state for the layout switch: the one the table cache kept while it
// holds, else looked up.
static FieldState& SwitchFs() {
  const TableCache& c = t_table;
  if (Holds(c)) [[likely]]
    return *c.state;
  return Fs();
}

std::atomic<uint32_t> g_tableGen{1};
thread_local constinit TableCache t_table;

void TablesMoved() {
  uint32_t g = g_tableGen.fetch_add(1, std::memory_order_relaxed) + 1;
  if (g == 0) g_tableGen.fetch_add(1, std::memory_order_relaxed);  // 0 names an empty cache
}

// Out of line, so that the lookups that find the table kept save no registers.
[[gnu::noinline]] fldtbl_s* FindTable() {
  FieldState& s = Fs();  // makes the run's field state: its end bumps the generation
  fldtbl_s* t = s.tbl;
  t_table.run = xfm::runs::current;
  // No table is not kept: while the cache holds, its table is there.
  t_table.gen = t ? g_tableGen.load(std::memory_order_relaxed) : 0;
  t_table.tbl = t;
  t_table.state = &s;
  t_table.ibm = -1;
  t_table.gate = 0;
  return t;
}

FieldState::~FieldState() {
  TablesMoved();
  delete set;
  delete tbl;
  delete[] work;
  delete mlt;
}

uint8_t* FieldWorkBuffer() { return Fs().work; }
mltinf_s* MultiLayout() { return Fs().mlt; }
int16_t& CurrentLayout() { return Fs().cur; }

void ForgetLayouts() {
  FieldState& s = Fs();
  s.live = nullptr;  // a kept layout's compiled fields go with it
  s.liveKept = -1;
  for (auto& k : s.kept) k = KeptLayout();
}

// The live set as a fresh load of layout k leaves it: the slots read, zero after them.
static void PutSet(FieldState& s, const KeptLayout& k) {
  std::memcpy(s.set, k.set.get(), 5 + size_t(k.recs) * sizeof(fldrec_s));
  if (s.setRecs > k.recs)
    std::memset(&s.set->rec[k.recs], 0, size_t(s.setRecs - k.recs) * sizeof(fldrec_s));
  s.setRecs = k.recs;
}

// Layout i built before for this kanji kind and SK flag: the set and entries as that build
// left them, the compiled fields kept with the layout.
static int16_t PutBack(FieldState& s, KeptLayout& k, int i) {
  PutSet(s, k);
  s.set->count = k.setCount;  // what fldcnt_get finds in the same slots
  fldtbl_s* t = s.tbl;
  const int16_t old = t->count;
  t->count = k.count;
  t->reclen = k.reclen;
  if (k.count) std::memcpy(t->ent, k.ents.data(), k.ents.size() * sizeof(fldent_s));
  if (old > k.count) std::memset(&t->ent[k.count], 0, size_t(old - k.count) * sizeof(fldent_s));
  s.serial = k.serial;
  s.liveKept = i;
  s.live = k.ops.empty() ? nullptr : k.ops.data();
  return k.result < 0 ? -2 : 0;
}

// Layout i parsed (the first time) and built for the kanji kind and SK flag.
[[gnu::noinline]] static int16_t BuildLayout(FieldState& s, KeptLayout& k, int i,
                                             uint16_t kanji, int16_t skflag) {
  if (!k.parsed) {
    k.set.reset(new (std::nothrow) fldset_s);
    if (!k.set) return -1;
    int n = 0;
    if (ReadFieldFile(s.mlt->ent[i].path, k.set.get(), &n) != 0) {
      k.set.reset();
      return -1;
    }
    k.recs = n;
    k.parsed = true;
    k.built = false;
  }
  PutSet(s, k);
  k.result = Build(s.set, s.tbl, kanji, skflag);
  k.count = s.tbl->count;
  k.reclen = s.tbl->reclen;
  k.ents.assign(s.tbl->ent, s.tbl->ent + s.tbl->count);
  k.serial = s.serial;
  k.setCount = s.set->count;
  k.kanji = kanji;
  k.skflag = skflag;
  k.built = true;
  k.ops.clear();  // compiled again as read
  s.liveKept = i;
  s.live = nullptr;
  return k.result < 0 ? -2 : 0;
}

// InstallLayout in the field state s: the layout switch's usual case in line.
static inline int16_t Install(FieldState& s, int i, uint16_t kanji, int16_t skflag) {
  if (!s.mlt || i < 0 || i >= kMltMax || !s.set || !s.tbl) return -1;
  KeptLayout& k = s.kept[i];
  if (k.parsed && k.built && k.kanji == kanji && k.skflag == skflag) [[likely]]
    return PutBack(s, k, i);
  return BuildLayout(s, k, i, kanji, skflag);
}

int16_t InstallLayout(int i, uint16_t kanji, int16_t skflag) {
  return Install(SwitchFs(), i, kanji, skflag);
}

}  // namespace datafile

using datafile::Fs;

extern "C" {

int16_t fldinit(void) {
  auto& s = Fs();
  if (s.set) return 0;
  s.set = new (std::nothrow) fldset_s;
  if (!s.set) return -1;
  datafile::BlankSet(s.set);
  s.setRecs = kFldRecMax;
  return 0;
}

int16_t fldterm(void) {
  auto& s = Fs();
  delete s.set;
  s.set = nullptr;
  s.setRecs = kFldRecMax;
  mltterm();
  return 0;
}

fldset_s* get_fldptr(void) { return Fs().set; }

int16_t fldtblinit(void) {
  auto& s = Fs();
  if (s.tbl) return 0;
  s.tbl = new (std::nothrow) fldtbl_s;
  s.work = new (std::nothrow) uint8_t[kFldWorkSize];
  if (!s.tbl || !s.work) {
    delete s.tbl;
    delete[] s.work;
    s.tbl = nullptr;
    s.work = nullptr;
    return -1;
  }
  std::memset(s.tbl, 0, sizeof(*s.tbl));
  std::memset(s.work, 0, kFldWorkSize);
  datafile::TablesMoved();
  datafile::TableChanged();
  for (auto& k : s.kept) k.built = false;
  return 0;
}

int16_t fldtblterm(void) {
  auto& s = Fs();
  delete s.tbl;
  delete[] s.work;
  s.tbl = nullptr;
  s.work = nullptr;
  datafile::TablesMoved();
  return 0;
}

fldtbl_s* get_tblptr(void) { return datafile::CurrentTable(); }

int16_t fldattr(const char* code) {
  if (!code) return -1;
  char a = datafile::Upper(code[0]), b = datafile::Upper(code[1]);
  for (int i = 0; i < FA_COUNT; ++i)
    if (datafile::kCodes[i][0] == a && datafile::kCodes[i][1] == b) return int16_t(i);
  return -1;
}

void getfldattr(int16_t number, char* code) {
  if (!code || number < 0 || number >= FA_COUNT) return;
  code[0] = datafile::kCodes[number][0];
  code[1] = datafile::kCodes[number][1];
}

int16_t fldcnt_get(void) {
  fldset_s* s = Fs().set;
  if (!s) return 0;
  int16_t n = 0;
  for (int i = kFldRecMax - 1; i >= 0; --i) {
    const fldrec_s& r = s->rec[i];
    bool emptyTop = r.level == 1 && r.attr[0] == ' ' && r.attr[1] == ' ';
    if (r.level >= 1 && r.repeat >= 1 && !emptyTop) {
      n = int16_t(i + 1);
      break;
    }
  }
  s->count = n;
  return n;
}

int16_t fldopt_1(int16_t index) {
  fldset_s* s = Fs().set;
  if (!s || index < 0 || index >= kFldRecMax) return -1;
  return datafile::DeriveLengths(s->rec[index]);
}

int16_t fldtblchg(uint16_t kanji, int16_t skflag) {
  auto& s = Fs();
  if (!s.set || !s.tbl) return -2;
  return datafile::Build(s.set, s.tbl, kanji, skflag);
}

int16_t tblfldchg(void) {
  auto& s = Fs();
  if (!s.set || !s.tbl) return 0;
  std::memset(s.set, 0, sizeof(*s.set));
  s.setRecs = kFldRecMax;
  int n = s.tbl->count;
  if (n > kFldRecMax) n = kFldRecMax;  // the set has 256 slots
  if (n < 0) n = 0;
  for (int i = 0; i < n; ++i) {
    const fldent_s& e = s.tbl->ent[i];
    fldrec_s& r = s.set->rec[i];
    getfldattr(e.attr, r.attr);
    std::memcpy(r.name, e.name, sizeof(r.name));
    r.digits = e.digits;
    r.decimals = e.decimals;
    r.level = 1;
    r.repeat = 1;
    fldopt_1(int16_t(i));
  }
  s.set->count = int16_t(n);
  return 0;
}

}  // extern "C"

namespace {

// MultiFieldChange's whole path.
[[gnu::noinline]] int16_t ChooseLayout(const uint8_t* record, uint16_t kanji, int16_t skflag) {
  auto& s = datafile::SwitchFs();
  mltinf_s* m = s.mlt;
  if (!m) return 0;
  int count = m->count < 0 ? 0 : (m->count > kMltMax ? kMltMax : m->count);
  int chosen = 0;
  if (record) {
    int pos = m->selpos;
    int byte = (pos >= 1 && pos <= kFldRecLenMax) ? record[pos - 1] : -1;
    chosen = -1;
    for (int i = 0; i < count && chosen < 0; ++i)
      if (m->ent[i].kind != 0 && datafile::SelectorValue(m->ent[i]) == byte) chosen = i;
    if (chosen < 0)
      for (int i = 0; i < count && chosen < 0; ++i)
        if (m->ent[i].kind == 1) chosen = i;
    if (chosen < 0) return -1;
  }
  if (m->ent[chosen].kind == 9) return 2;
  if (chosen == s.cur) return 0;
  if (m->ent[chosen].kind != 1) return -1;
  s.cur = -1;
  int16_t r = datafile::Install(s, chosen, kanji, skflag);
  if (r < 0) return r;
  s.cur = int16_t(chosen);
  return 1;
}

}  // namespace

extern "C" {

int16_t MultiFieldChange(const uint8_t* record, uint16_t kanji, int16_t skflag) {
  // One field file in the field state kept: nothing to choose, and nothing saved for it.
  const datafile::TableCache& c = datafile::t_table;
  if (datafile::Holds(c) && !c.state->mlt) [[likely]] return 0;
  return ChooseLayout(record, kanji, skflag);
}

int16_t GetMultiFildCnt(int16_t* count, uint16_t kanji, int16_t skflag) {
  auto& s = Fs();
  if (!s.mlt) {
    if (count) *count = s.tbl ? s.tbl->count : 0;
    return 0;
  }
  int n = s.mlt->count < 0 ? 0 : (s.mlt->count > kMltMax ? kMltMax : s.mlt->count);
  int16_t best = 0;
  int first = -1;
  for (int i = 0; i < n; ++i) {
    if (s.mlt->ent[i].kind != 1) continue;
    if (first < 0) first = i;
    if (i == s.cur) continue;
    int16_t r = datafile::InstallLayout(i, kanji, skflag);
    if (r < 0) return r;
    if (s.tbl->count > best) best = s.tbl->count;
  }
  // Back to the layout that was current (or, with none chosen, the one the load left).
  int back = s.cur >= 0 ? s.cur : first;
  if (back >= 0) {
    int16_t r = datafile::InstallLayout(back, kanji, skflag);
    if (r < 0) return r;
    if (s.tbl->count > best) best = s.tbl->count;
  }
  if (count) *count = best;
  return 0;
}

int16_t mltterm(void) {
  auto& s = Fs();
  delete s.mlt;
  s.mlt = nullptr;
  s.cur = -1;
  datafile::ForgetLayouts();
  return 0;
}

}  // extern "C"
