#include "platterlib/codes/kanji.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "common/buffile.h"
#include "common/cp932.h"
#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/textutil.h"

using codes::St;

namespace {

constexpr uint8_t kGeta1 = 0x81, kGeta2 = 0xAC;  // 〓

struct ShiftCodes {
  uint8_t in[3];
  uint8_t out[3];
  int16_t len;
};

// Indexed by kind 0-10; kind 10's shift-in carries the run's byte count in its third byte.
constexpr ShiftCodes kShift[11] = {
    {{}, {}, 0},
    {{}, {}, 0},
    {{0x3F, 0x75}, {0x3F, 0x76}, 2},
    {{0x0E}, {0x0F}, 1},
    {{0x38}, {0x29}, 1},
    {{0x28}, {0x29}, 1},
    {{0x0A, 0x42}, {0x0A, 0x41}, 2},
    {{0x0A, 0xF0}, {0x0A, 0xF1}, 2},
    {{0x1C, 0x2D, 0x00}, {0x1C, 0x2E, 0x00}, 3},
    {{0x1B, 0x4B}, {0x1B, 0x48}, 2},
    {{0x1B, 0x81, 0x00}, {}, 3},
};

struct SpecialPair {
  uint16_t office, sjis;
  bool oneWay;  // office -> Shift-JIS only
};

constexpr SpecialPair kIbmSpecial[] = {{0x676B, 0x8D82, true}};

constexpr SpecialPair kJefSpecial[] = {
    {0x76A8, 0x879A}, {0x76A9, 0x8790}, {0x76AA, 0x8791}, {0x76BC, 0x876F}, {0x76BD, 0x8770},
    {0x76BE, 0x8771}, {0x76C0, 0x8775}, {0x76C4, 0x8772}, {0x76C5, 0x8773}, {0x76C6, 0x8774},
    {0x76D9, 0x8762}, {0x76DA, 0x875F}, {0x76DB, 0x8761}, {0x76DC, 0x8760}, {0x76DE, 0x8763},
    {0x76E0, 0x8764}, {0x76E1, 0x8765}, {0x76E2, 0x8766}, {0x76E3, 0x876A}, {0x76E4, 0x876B},
    {0x76E5, 0x8760}, {0x76E6, 0x8769}, {0x76E7, 0x8768}, {0x76E9, 0x876D}, {0x76F4, 0x8783},
    {0x76F6, 0x8784}, {0x76FA, 0x8782}, {0x78CB, 0x878C}, {0x78CF, 0x878B}, {0x78D5, 0x878A},
    // 77C9-77DC <-> 8740-8753 and 77DE-77E7 <-> 8754-875D, in step.
    {0x77C9, 0x8740}, {0x77CA, 0x8741}, {0x77CB, 0x8742}, {0x77CC, 0x8743}, {0x77CD, 0x8744},
    {0x77CE, 0x8745}, {0x77CF, 0x8746}, {0x77D0, 0x8747}, {0x77D1, 0x8748}, {0x77D2, 0x8749},
    {0x77D3, 0x874A}, {0x77D4, 0x874B}, {0x77D5, 0x874C}, {0x77D6, 0x874D}, {0x77D7, 0x874E},
    {0x77D8, 0x874F}, {0x77D9, 0x8750}, {0x77DA, 0x8751}, {0x77DB, 0x8752}, {0x77DC, 0x8753},
    {0x77DE, 0x8754}, {0x77DF, 0x8755}, {0x77E0, 0x8756}, {0x77E1, 0x8757}, {0x77E2, 0x8758},
    {0x77E3, 0x8759}, {0x77E4, 0x875A}, {0x77E5, 0x875B}, {0x77E6, 0x875C}, {0x77E7, 0x875D},
};
static_assert(sizeof kJefSpecial / sizeof kJefSpecial[0] == 60);

uint16_t Code(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void Put(uint8_t* p, uint16_t c) {
  p[0] = static_cast<uint8_t>(c >> 8);
  p[1] = static_cast<uint8_t>(c & 0xFF);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsSjisDouble(uint16_t c) { return cp932::IsLead(static_cast<uint8_t>(c >> 8)) && IsTrail(c & 0xFF); }
bool IsSubstRow(uint8_t row) { return row >= 0x29 && row <= 0x2B; }

// JIS.TBL index of an IBM code, -1 outside the table.
int JisTblIndex(uint8_t a, uint8_t b) {
  if (a < 0x41 || a > 0x68 || b < 0x41 || b > 0xFE) return -1;
  return 190 * (a - 0x41) + (b - 0x41);
}

// IBM.TBL index of a Shift-JIS code, -1 outside the table.
int IbmTblIndex(uint8_t a, uint8_t b) {
  if (!cp932::IsLead(a) || !IsTrail(b)) return -1;
  int r = a < 0xA0 ? a - 0x81 : a - 0xC1;
  int c = b < 0x7F ? b - 0x40 : b - 0x41;
  int idx = 188 * r + c;
  return idx < codes::kIbmTblEntries ? idx : -1;
}

// Reads exactly n bytes of the file at name into buf.
int16_t ReadTable(const std::string& name, uint16_t* table, int entries, int16_t noOpen,
                  int16_t tooShort) {
  CBufFile f;
  if (!f.Open(name.c_str(), osfile::kOpenExisting, osfile::kGenericRead)) return noOpen;
  std::string raw(static_cast<size_t>(entries) * 2, '\0');
  uint32_t got = f.Read(raw.data(), static_cast<uint32_t>(raw.size()));
  f.Close();
  if (got != raw.size()) return tooShort;
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  for (int i = 0; i < entries; ++i) table[i] = Le16(p + 2 * i);
  return 0;
}

const SpecialPair* SpecialTable(int16_t kind, size_t* count) {
  if (kind == KC_IBM) {
    *count = sizeof kIbmSpecial / sizeof kIbmSpecial[0];
    return kIbmSpecial;
  }
  if (kind == KC_JEF9 || kind == KC_JEF12) {
    *count = sizeof kJefSpecial / sizeof kJefSpecial[0];
    return kJefSpecial;
  }
  *count = 0;
  return nullptr;
}

}  // namespace

namespace codes {

bool KanLoaded() { return St().kanLoaded; }

ShiftBytes Shift(int16_t kind) {
  if (kind < 2 || kind > 10) return {nullptr, nullptr, 0};
  return {kShift[kind].in, kShift[kind].out, kShift[kind].len};
}

int16_t ShiftLen(int16_t kind) { return (kind >= 2 && kind <= 10) ? kShift[kind].len : 0; }

int16_t InCheck(const uint8_t* p, int32_t avail, int16_t kind) {
  int16_t len = ShiftLen(kind);
  if (len == 0 || avail < len || !p) return 0;
  if (kind == KC_JISCOUNT) {
    if (p[0] != 0x1B || p[1] != 0x81) return 0;
    St().runCount = p[2];
    return 3;
  }
  return std::memcmp(p, kShift[kind].in, static_cast<size_t>(len)) == 0 ? len : 0;
}

int16_t OutCheck(const uint8_t* p, int32_t avail, int16_t kind) {
  if (kind == KC_JISCOUNT) {
    St().runCount -= 2;
    return St().runCount < 0 ? 3 : 0;
  }
  int16_t len = ShiftLen(kind);
  if (len == 0 || avail < len || !p) return 0;
  return std::memcmp(p, kShift[kind].out, static_cast<size_t>(len)) == 0 ? len : 0;
}

bool InternalFirst(uint8_t a) {
  return (a >= 0x60 && a <= 0x7C) || a == 0x7E || (a >= 0x80 && a <= 0x9F) || a >= 0xE0;
}

uint8_t InternalToRow(uint8_t a) {
  if (a >= 0x60 && a <= 0x7C) return static_cast<uint8_t>(a - 0x3F);
  if (a == 0x7E) return 0x3E;
  if (a >= 0x80 && a <= 0x9F) return static_cast<uint8_t>(a - 0x41);
  if (a >= 0xE0) return static_cast<uint8_t>(a - 0x81);
  return a;
}

uint8_t RowToInternal(uint8_t row) {
  if (row >= 0x21 && row <= 0x3D) return static_cast<uint8_t>(row + 0x3F);
  if (row == 0x3E) return 0x7E;
  if (row >= 0x3F && row <= 0x5E) return static_cast<uint8_t>(row + 0x41);
  if (row >= 0x5F && row <= 0x7E) return static_cast<uint8_t>(row + 0x81);
  return row;
}

// Office gaiji relocation: 0 = leave the code, 1 = moved into *code, 2 = make it 〓.
int GaijiRelocate(uint16_t* code) {
  auto& st = St();
  if (st.officeGaijiStart == 0 || *code < st.officeGaijiStart) return 0;
  if (st.gaijiHandling == 2) return 2;
  *code = static_cast<uint16_t>(*code - st.officeGaijiStart + st.pcGaijiStart);
  return 1;
}

namespace {

// Special kanji entries found by the table's own search, the pair each key converts to
// (direction 0: searched by the office codes, 1: by the Shift-JIS codes).
template <typename Put>
void KtbOverrides(int16_t direction, Put put) {
  const auto& st = St();
  if (st.gaijiMode == 0 || !st.ktb) return;
  const uint8_t* t = st.ktb.get();
  int n = Le16(t + 3);
  if (n > codes::kKtbMaxEntries) n = codes::kKtbMaxEntries;
  const int keyOff = direction == 0 ? 2 : 0;
  for (int i = 0; i < n; ++i) {
    const uint16_t key = Le16(t + 5 + 4 * i + keyOff);
    uint8_t code[2] = {static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
    // The search may miss an entry of a table out of order; the tables miss it likewise.
    if (etcknj_xfm(code, direction == 0 ? 1 : 0)) put(key, code);
  }
}

uint16_t Stored(const uint8_t* pair) {
  uint16_t v;
  std::memcpy(&v, pair, 2);
  return v;
}

uint16_t Blanked(uint16_t v) {
  uint8_t p[2];
  std::memcpy(p, &v, 2);
  if (p[0] < 0x20) p[0] = 0x20;
  if (p[1] < 0x20) p[1] = 0x20;
  return Stored(p);
}

// kstm_tosj or kstm_fromsj of every pair: what depends only on the kind, the kanji tables and
// (to Shift-JIS) the substitution flag, kept while those stay, so that a change of the special
// kanji or the gaiji mode costs a copy.
const uint16_t* Base(int16_t kind, int direction, bool blanked) {
  auto& st = St();
  const int subst = direction == 0 && st.substitute == 1 ? 1 : 0;
  State::Pairs& slot = direction == 0 ? st.toSjisBase[kind][subst][blanked] : st.fromSjisBase[kind];
  if (slot.table && slot.generation == st.kanGeneration) return slot.table.get();
  std::unique_ptr<uint16_t[]> t(new uint16_t[65536]);
  auto convert = [&](uint8_t a, uint8_t b) {
    const uint8_t in[2] = {a, b};
    uint8_t out[2];
    if (direction == 0)
      kstm_tosj(out, in, kind);
    else
      kstm_fromsj(out, in, kind);
    t[a | b << 8] = blanked ? Blanked(Stored(out)) : Stored(out);
  };
  if (direction == 0 && kind == KC_IBM) {
    // IBM kanji: a code outside JIS.TBL, but for the blank row, converts as 0000 does.
    convert(0, 0);
    std::fill(t.get(), t.get() + 65536, t[0]);
    for (int b = 0; b < 256; ++b) convert(0x40, static_cast<uint8_t>(b));
    for (int a = 0x41; a <= 0x68; ++a)
      for (int b = 0x41; b <= 0xFE; ++b) convert(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
  } else {
    for (int c = 0; c < 65536; ++c) convert(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8));
  }
  slot.table = std::move(t);
  slot.generation = st.kanGeneration;
  return slot.table.get();
}

// The base, then the kind's built-in pairs, then the special-kanji table in use.
std::unique_ptr<uint16_t[]> Make(int16_t kind, int direction, bool blanked) {
  std::unique_ptr<uint16_t[]> t(new uint16_t[65536]);
  std::memcpy(t.get(), Base(kind, direction, blanked), 65536 * sizeof(uint16_t));
  auto put = [&](uint16_t key, const uint8_t* code) {  // key: first byte high
    t[(key >> 8) | (key & 0xFF) << 8] = blanked ? Blanked(Stored(code)) : Stored(code);
  };
  size_t n;
  const SpecialPair* sp = SpecialTable(kind, &n);
  for (size_t i = n; i-- > 0;) {  // the first pair of a code wins
    if (direction == 1 && sp[i].oneWay) continue;
    uint8_t code[2];
    Put(code, direction == 0 ? sp[i].sjis : sp[i].office);
    put(direction == 0 ? sp[i].office : sp[i].sjis, code);
  }
  KtbOverrides(int16_t(direction), put);
  return t;
}

const uint16_t* Cached(State::Pairs& slot, int16_t kind, int direction, bool blanked) {
  const uint32_t gen = St().generation;
  if (slot.generation != gen || !slot.table) {
    slot.table = Make(kind, direction, blanked);
    slot.generation = gen;
  }
  return slot.table.get();
}

}  // namespace

const uint16_t* ToSjisPairs(int16_t kind) {
  if (kind < 2 || kind > 10) return nullptr;
  return Cached(St().toSjis[kind], kind, 0, false);
}

const uint16_t* MakeToSjisPairsBlanked(int16_t kind) {
  if (kind < 2 || kind > 10) return nullptr;
  return Cached(St().toSjisBlanked[kind], kind, 0, true);
}

const uint16_t* MakeFromSjisPairs(int16_t kind) {
  if (kind < 2 || kind > 10) return nullptr;
  return Cached(St().fromSjis[kind], kind, 1, false);
}

}  // namespace codes

extern "C" {

int16_t kan_init(const char* folder) {
  auto& st = St();
  if (st.kanLoaded) return 0;
  std::unique_ptr<uint16_t[]> jis(new (std::nothrow) uint16_t[codes::kJisTblEntries]);
  if (!jis) return -1;
  std::unique_ptr<uint16_t[]> ibm(new (std::nothrow) uint16_t[codes::kIbmTblEntries]);
  if (!ibm) return -2;
  std::string dir = folder ? folder : "";
  int16_t rc = ReadTable(dir + "JIS.TBL", jis.get(), codes::kJisTblEntries, -3, -4);
  if (rc == 0) rc = ReadTable(dir + "IBM.TBL", ibm.get(), codes::kIbmTblEntries, -5, -6);
  if (rc != 0) return rc;
  codes::TablesChanged();
  ++st.kanGeneration;
  st.jisTbl = std::move(jis);
  st.ibmTbl = std::move(ibm);
  st.kanLoaded = true;
  return 0;
}

int16_t kan_term(void) {
  auto& st = St();
  if (st.kanLoaded) {
    codes::TablesChanged();
    ++st.kanGeneration;
  }
  st.jisTbl.reset();
  st.ibmTbl.reset();
  st.kanLoaded = false;
  return 0;
}

int16_t extknj_init(void) {
  auto& st = St();
  if (st.ktb) return 0;
  codes::TablesChanged();
  st.ktb.reset(new (std::nothrow) uint8_t[codes::kKtbSize]());
  return st.ktb ? 0 : -1;
}

int16_t extknj_term(void) {
  codes::TablesChanged();
  St().ktb.reset();
  return 0;
}

// Whoever takes the table may change it: the conversion tables are made again.
uint8_t* get_knjptr(void) {
  codes::TablesChanged();
  return St().ktb.get();
}

int16_t knjlod(const char* file, int16_t block) {
  auto& st = St();
  if (!st.ktb || !file) return -1;
  CBufFile f;
  if (!f.Open(file, osfile::kOpenExisting, osfile::kGenericRead)) return -1;
  // Everything is read into a scratch copy; the table changes only when the file is whole.
  uint8_t fresh[codes::kKtbSize] = {};
  if (f.Read(fresh, 5) != 5) return -1;
  if (std::memcmp(fresh, "ETK", 3) != 0) return -2;
  uint32_t count = Le16(fresh + 3);
  if (count > static_cast<uint32_t>(codes::kKtbMaxEntries)) return -1;  // does not fit the table
  uint32_t bytes = 4 * count;
  uint32_t pos = 5 + (block ? bytes : 0);
  f.Seek(static_cast<int32_t>(pos), 0);
  if (bytes && f.Read(fresh + 5, bytes) != bytes) return -1;
  pos += 2 * bytes;
  if (f.GetSize() > pos) {
    f.Seek(static_cast<int32_t>(pos), 0);
    if (f.Read(fresh + codes::kKtbSettings, 4) != 4) return -1;
  }
  codes::TablesChanged();
  std::memcpy(st.ktb.get(), fresh, codes::kKtbSize);
  return 0;
}

int16_t etcknj_bufinit(const char* file, int16_t mode, uint16_t officeStart, uint16_t pcStart,
                       int16_t handling) {
  auto& st = St();
  codes::TablesChanged();
  st.gaijiHandling = handling;
  st.officeGaijiStart = officeStart;
  st.pcGaijiStart = pcStart ? pcStart : (handling ? 0x7F21 : 0x7621);
  if (mode == 0) {
    st.gaijiMode = 0;
    return 0;
  }
  st.gaijiMode = (mode == 1 || mode == 2) ? 1 : 2;
  int16_t block = (mode & 1) ? 0 : 1;  // block A serves Shift-JIS -> office
  if (extknj_init() != 0) {
    st.gaijiMode = 0;
    return 0;
  }
  if (knjlod(file, block) != 0) {
    st.gaijiMode = 0;
    return -1;
  }
  return 0;
}

int16_t etcknj_bufterm(void) {
  auto& st = St();
  if (st.ktb || st.gaijiMode != 0) codes::TablesChanged();
  st.officeGaijiStart = 0;
  st.pcGaijiStart = 0x7621;
  st.gaijiHandling = 0;
  extknj_term();
  st.gaijiMode = 0;
  return 0;
}

int16_t etcknj_xfm(uint8_t* code, int16_t direction) {
  const uint8_t* t = St().ktb.get();
  if (!t || !code) return 0;
  int n = Le16(t + 3);
  if (n > codes::kKtbMaxEntries) n = codes::kKtbMaxEntries;  // the table in memory may be edited
  if (n < 1) return 0;
  uint16_t key = Code(code);
  int keyOff = direction == 0 ? 0 : 2;
  int low = 0, high = n;
  for (;;) {
    int mid = (low + high) / 2;
    const uint8_t* e = t + 5 + 4 * mid;
    uint16_t v = Le16(e + keyOff);
    if (v == key) {
      Put(code, Le16(e + (2 - keyOff)));
      return 1;
    }
    if (high - low < 2) return 0;
    if (key >= v)
      low = mid;
    else
      high = mid;
  }
}

int16_t SetGaijiMode(int16_t mode) {
  int16_t old = St().gaijiMode;
  if (old != mode) codes::TablesChanged();
  St().gaijiMode = mode;
  return old;
}

int16_t nxfm_set(int16_t flag) {
  if (St().substitute != flag) codes::TablesChanged();
  St().substitute = flag;
  return 0;
}

int16_t nxfm_get(void) { return St().substitute; }

int16_t kstm_spcl(int16_t direction, uint8_t* office, uint8_t* sjis, int16_t kind) {
  size_t n;
  const SpecialPair* t = SpecialTable(kind, &n);
  for (size_t i = 0; i < n; ++i) {
    if (direction == 1) {
      if (!t[i].oneWay && t[i].sjis == Code(sjis)) {
        Put(office, t[i].office);
        return 1;
      }
    } else if (t[i].office == Code(office)) {
      Put(sjis, t[i].sjis);
      return 1;
    }
  }
  return 0;
}

int16_t kstmxfm(int16_t direction, uint8_t* office, uint8_t* sjis, int16_t kind) {
  if (St().gaijiMode != 0 && St().ktb) {
    uint8_t code[2];
    std::memcpy(code, direction == 1 ? sjis : office, 2);
    // The table is searched by its Shift-JIS codes (0) or by its office codes (1).
    if (etcknj_xfm(code, direction == 1 ? 0 : 1)) {
      std::memcpy(direction == 1 ? office : sjis, code, 2);
      return 1;
    }
  }
  return kstm_spcl(direction, office, sjis, kind);
}

int16_t kiolen(int16_t kind) { return codes::ShiftLen(kind); }

int16_t kio_in_chk(const uint8_t* p, int16_t kind) { return codes::InCheck(p, 3, kind); }
int16_t kio_out_chk(const uint8_t* p, int16_t kind) { return codes::OutCheck(p, 3, kind); }

int16_t kio_in_set(uint8_t* dst, int16_t kind) {
  int16_t len = codes::ShiftLen(kind);
  if (len && dst) std::memcpy(dst, kShift[kind].in, static_cast<size_t>(len));
  return len;
}

int16_t kio_out_set(uint8_t* dst, int16_t kind) {
  if (kind == KC_JISCOUNT) return 0;
  int16_t len = codes::ShiftLen(kind);
  if (len && dst) std::memcpy(dst, kShift[kind].out, static_cast<size_t>(len));
  return len;
}

void kstm_tosj(uint8_t* sjis, const uint8_t* office, int16_t kind) {
  const auto& st = St();
  const bool subst = st.substitute == 1;
  uint8_t a = office[0], b = office[1];
  if (kind == KC_JIPSE) {
    a = codes::kEbcdicToAscii[a];
    b = codes::kEbcdicToAscii[b];
  }
  if (kind == KC_IBM) {
    if (!st.kanLoaded || a == 0x40) {
      Put(sjis, 0x8140);
      return;
    }
    int idx = JisTblIndex(a, b);
    if (idx < 0) {
      Put(sjis, subst ? 0x81AC : 0x8140);
      return;
    }
    uint16_t c = st.jisTbl[idx];
    if (subst) {
      if (!IsSjisDouble(c)) {
        c = 0x81AC;
      } else {
        uint8_t r = static_cast<uint8_t>(c >> 8), cl = static_cast<uint8_t>(c);
        sjs2jis(&r, &cl);
        if (IsSubstRow(r)) c = 0x81AC;
      }
    }
    Put(sjis, c);
    return;
  }
  if (kind >= KC_JEF9 && kind <= KC_MELCOM) {
    if (a == 0x40 && b == 0x40) a = b = 0xA1;
    if (subst && (a < 0xA1 || a > 0xFE || b < 0xA1 || b > 0xFE)) {
      Put(sjis, 0x81AC);
      return;
    }
    a = static_cast<uint8_t>(a - 0x80);
    b = static_cast<uint8_t>(b - 0x80);
  } else if (kind == KC_JIPSE || kind == KC_HAYAC || kind == KC_JIS || kind == KC_JISCOUNT) {
    if (subst && (a < 0x21 || a > 0x7E || b < 0x21 || b > 0x7E)) {
      Put(sjis, 0x81AC);
      return;
    }
  }
  if (subst && IsSubstRow(a)) {
    Put(sjis, 0x81AC);
    return;
  }
  jis2sjs(&a, &b);
  sjis[0] = a;
  sjis[1] = b;
}

void kstm_fromsj(uint8_t* office, const uint8_t* sjis, int16_t kind) {
  const auto& st = St();
  if (kind == KC_IBM) {
    if (!st.kanLoaded) {
      Put(office, 0x4040);
      return;
    }
    int idx = IbmTblIndex(sjis[0], sjis[1]);
    uint16_t c = idx < 0 ? 0xFFFF : st.ibmTbl[idx];
    if ((c >> 8) == 0xFF) c = st.ibmTbl[0];
    Put(office, c);
    return;
  }
  uint8_t a = sjis[0], b = sjis[1];
  sjs2jis(&a, &b);
  switch (kind) {
    case KC_JIPSE:
      a = codes::kAsciiToEbcdic[a];
      b = codes::kAsciiToEbcdic[b];
      break;
    case KC_JEF9:
    case KC_JEF12:
    case KC_KEIS:
      if (a == 0x21 && b == 0x21) {
        a = b = 0x40;
        break;
      }
      [[fallthrough]];
    case KC_MELCOM:
      a = static_cast<uint8_t>(a + 0x80);
      b = static_cast<uint8_t>(b + 0x80);
      break;
    default:
      break;
  }
  office[0] = a;
  office[1] = b;
}

void jis2sjs_g(uint8_t* first, uint8_t* second) {
  if (*second >= 0xA1 && *second <= 0xFE) {
    *first = 0x81;
    *second = 0x94;
    return;
  }
  uint16_t code = static_cast<uint16_t>(*first << 8 | *second);
  if (codes::GaijiRelocate(&code) == 2) {
    *first = kGeta1;
    *second = kGeta2;
    return;
  }
  *first = static_cast<uint8_t>(code >> 8);
  *second = static_cast<uint8_t>(code & 0xFF);
  jis2sjs(first, second);
}

}  // extern "C"
