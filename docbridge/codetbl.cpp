// Code-substitution tables: five slots loaded from text files, searched by source code.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "docbridge/docbridge.h"
#include "docbridge/internal.h"

namespace {

// Loads code pairs from text tables into five slots and answers lookups by binary search, with 0
// for a code that has no entry. Slots 0 and 1 are filled by explicit calls. Slots 2 to 4 are
// filled by their first search, from the path and tag that rt_codeset kept, so rt_codeset has to
// run before them. All slots, the kept strings and the switches live in the one global g.
constexpr uint16_t kCapacity = 4000;
// A row whose target converts to this code is left out, so searching its source gives 0.
constexpr uint16_t kNoSubstitute = 0x222E;
constexpr size_t kLineBytes = 290;  // 289 bytes of line and the terminator

struct Entry {
  uint16_t src, dst;
};

struct Slot {
  Entry* entries = nullptr;
  uint16_t count = 0;
  uint16_t capacity = 0;
  bool loaded = false;  // lazy slots 2 to 4
};

struct Tables {
  Slot slots[5];
  char keptPath[264] = {};
  char keptTag[12] = {};
  bool noOp = false;
  uint16_t ek2Jms = 0, jms2ek = 0;
  ~Tables() {
    for (Slot& s : slots)
      if (s.entries) memFree(s.entries);
  }
};
Tables g;

void Free(Slot& s) {
  if (s.entries) memFree(s.entries);
  s.entries = nullptr;
  s.count = 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// All four digits must lie within the line; on failure out keeps its old value.
bool Hex4(const char* line, size_t len, size_t at, uint16_t* out) {
  if (at + 4 > len) return false;
  uint16_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    int d = HexDigit(line[at + i]);
    if (d < 0) return false;
    v = static_cast<uint16_t>(v << 4 | d);
  }
  *out = v;
  return true;
}

enum Notation { kJis, kSjis, kKuten, kOrg, kUnknown };

Notation NotationOf(const char* line, size_t len, size_t at) {
  if (at + 4 > len) return kUnknown;
  const char* t = line + at;
  if (!std::memcmp(t, "JIS_", 4)) return kJis;
  if (!std::memcmp(t, "SJIS", 4)) return kSjis;
  if (!std::memcmp(t, "KUTE", 4)) return kKuten;
  if (!std::memcmp(t, "ORG_", 4)) return kOrg;
  return kUnknown;
}

// Brings a code to JIS by its column's notation. JIS_ and ORG_ values pass unchanged, as does a
// value that cannot be converted.
uint16_t ToJis(Notation n, uint16_t v) {
  if (n == kSjis) {
    uint16_t j = docbridge::SjisToJis(v);
    return j ? j : v;
  }
  if (n == kKuten) {
    // The decimal digits were read as hex, one per nibble: 1601 is 0x1601, gives ku 16 and ten 1,
    // and becomes 0x3021.
    int d[4] = {v >> 12, v >> 8 & 15, v >> 4 & 15, v & 15};
    for (int x : d)
      if (x > 9) return v;
    int ku = d[0] * 10 + d[1], ten = d[2] * 10 + d[3];
    if (ku < 1 || ku > 94 || ten < 1 || ten > 94) return v;
    return static_cast<uint16_t>((ku + 0x20) << 8 | (ten + 0x20));
  }
  return v;
}

int16_t Load(Slot& s, const char* path, const char* tag) {
  // The old table goes first, so after any failure the slot is empty rather than stale.
  Free(s);
  s.capacity = kCapacity;
  s.entries = static_cast<Entry*>(memAlloc(kCapacity, sizeof(Entry)));
  if (!s.entries) return -1;
  FILE* f = path ? std::fopen(path, "rt") : nullptr;
  if (!f) {
    Free(s);
    return -3;
  }
  char line[kLineBytes];
  int stage = 0;  // 0 header, 1 notations, 2 data
  size_t column = 0;
  Notation srcN = kUnknown, dstN = kUnknown;
  bool data = false, bad = false;
  while (!bad && std::fgets(line, sizeof line, f)) {
    size_t len = std::strlen(line);
    while (len && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
    if (len == 0 || line[0] == ';') continue;
    if (stage == 0) {
      // The position of the tag in the header line fixes the target column. The notation line and
      // the data rows are read at that same byte offset, with the source at offset 0.
      const char* at = std::strstr(line, tag ? tag : "");
      if (!at) bad = true;
      column = static_cast<size_t>(at - line);
      stage = 1;
    } else if (stage == 1) {
      srcN = NotationOf(line, len, 0);
      dstN = NotationOf(line, len, column);
      if (srcN == kUnknown || dstN == kUnknown) bad = true;
      stage = 2;
    } else {
      uint16_t a, b;
      if (!Hex4(line, len, 0, &a) || !Hex4(line, len, column, &b)) {
        bad = true;
        break;
      }
      // Set before the row can be dropped, so a table whose rows all lack a substitute still
      // loads, with no entries.
      data = true;
      a = ToJis(srcN, a);
      b = ToJis(dstN, b);
      if (b == kNoSubstitute) continue;
      if (s.count == s.capacity) {
        bad = true;  // more entries than a slot holds
        break;
      }
      s.entries[s.count++] = {a, b};
    }
  }
  std::fclose(f);
  if (!bad && data) {
    // Search depends on this order. Sorting also puts equal sources side by side, and one
    // duplicate after conversion rejects the whole table.
    std::sort(s.entries, s.entries + s.count, [](const Entry& x, const Entry& y) { return x.src < y.src; });
    for (uint16_t i = 1; i < s.count && !bad; ++i)
      if (s.entries[i].src == s.entries[i - 1].src) bad = true;
  }
  if (bad || !data) {
    Free(s);
    return -2;
  }
  return 0;
}

uint16_t Search(const Slot& s, uint16_t code) {
  if (!s.entries || !s.count) return 0;
  const Entry* end = s.entries + s.count;
  const Entry* e = std::lower_bound(static_cast<const Entry*>(s.entries), end, code, [](const Entry& x, uint16_t c) { return x.src < c; });
  return e != end && e->src == code ? e->dst : 0;
}

// Slots 2 and 3 name their file by the kept path with its last 8 characters replaced.
int16_t LoadLazy(int slot) {
  if (!g.keptPath[0]) return -1;
  if (slot != 4) {
    size_t len = std::strlen(g.keptPath);
    if (len < 8) return -1;
    // Exactly 8 bytes are replaced without a NUL, so the old terminator still ends the path:
    // ABCD.TBL becomes JEF_.TBL.
    std::memcpy(g.keptPath + len - 8, slot == 2 ? "JEF_.TBL" : "IBM_.TBL", 8);
  }
  int16_t r = Load(g.slots[slot], g.keptPath, slot == 4 ? "JEF_" : g.keptTag);
  // Marked only on success, so after a failed load the next search tries the file again.
  if (r == 0) g.slots[slot].loaded = true;
  return r;
}

uint16_t SearchLazy(int slot, uint16_t code) {
  if (!g.slots[slot].loaded) LoadLazy(slot);
  return Search(g.slots[slot], code);
}

void CopyCut(char* out, size_t size, const char* in) {
  std::strncpy(out, in ? in : "", size - 1);
  // strncpy writes no terminator when it cuts the text, so the last byte is set here.
  out[size - 1] = 0;
}

}  // namespace

namespace docbridge {

// One lead byte covers two JIS rows, and a trail from 0x9F up belongs to the second. For 0x889F, h
// goes from 0x17 to 0x2F and then 0x30, l from 0x9E to 0x21, giving 0x3021. Results outside 0x2121
// to 0x7E7E return 0.
uint16_t SjisToJis(uint16_t s) {
  uint8_t hi = s >> 8, lo = s & 0xFF;
  if (!IsLead(hi) || !IsTrail(lo)) return 0;
  int h = hi <= 0x9F ? hi - 0x71 : hi - 0xB1;
  h = h * 2 + 1;
  // Trail bytes skip 0x7F, so those above it move down by one to close the gap.
  int l = lo > 0x7F ? lo - 1 : lo;
  if (l >= 0x9E) {
    l -= 0x7D;
    ++h;
  } else {
    l -= 0x1F;
  }
  int j = h << 8 | l;
  return j >= 0x2121 && j <= 0x7E7E && l >= 0x21 && l <= 0x7E ? static_cast<uint16_t>(j) : 0;
}

}  // namespace docbridge

extern "C" {

int16_t rt_codesetQzr(const char* path, const char* tag) { return Load(g.slots[0], path, tag); }

int16_t rt_codeset(const char* path, const char* tag) {
  g.noOp = false;
  // The lazy slots came from the previous path, so they are emptied and must load again from the
  // new one.
  for (int i = 1; i < 5; ++i) {
    Free(g.slots[i]);
    g.slots[i].loaded = false;
  }
  // Kept before the load and whatever its result, so slots 2 to 4 can still be tried when slot 1
  // fails.
  CopyCut(g.keptPath, sizeof g.keptPath, path);
  CopyCut(g.keptTag, sizeof g.keptTag, tag);
  return Load(g.slots[1], path, tag);
}

void rt_codeclrQzr() { Free(g.slots[0]); }

// The kept path and tag stay, so a later search in slots 2 to 4 loads its table again.
void rt_codeclr() {
  g.noOp = false;
  for (int i = 2; i < 5; ++i) {
    Free(g.slots[i]);
    g.slots[i].loaded = false;
  }
  Free(g.slots[1]);
}

void rt_codeclrAll() {
  for (Slot& s : g.slots) Free(s);
}

uint16_t rt_codesrchQzr(uint16_t code) { return Search(g.slots[0], code); }
// While noOp is set the code comes back unchanged; the other slots ignore the switch.
uint16_t rt_codesrch(uint16_t code) { return g.noOp ? code : Search(g.slots[1], code); }
uint16_t rt_codesrchJEF(uint16_t code) { return SearchLazy(2, code); }
uint16_t rt_codesrchIBM(uint16_t code) { return SearchLazy(3, code); }
uint16_t rt_codesrchToJEF(uint16_t code) { return SearchLazy(4, code); }

void rtcdKnjNoRtn(int16_t flag) { g.noOp = flag != 0; }
void rt_codesrchNopSet() { g.noOp = true; }
void rt_codesrchNopReturn() { g.noOp = false; }

uint16_t ek2JmsCodeTblSearch(uint16_t flag) { return g.ek2Jms = flag; }
uint16_t jms2ekCodeTblSearch(uint16_t flag) { return g.jms2ek = flag; }
uint16_t isEk2JmsCodeTblSearch() { return g.ek2Jms; }
uint16_t isJms2ekCodeTblSearch() { return g.jms2ek; }

// Returns 1 for codes in these ranges: 0x7421 gives 1, while 0x7420 and 0x3021 give 0.
int16_t isSearchCode(uint16_t c) {
  return c < 0x2121 || (c >= 0x222F && c <= 0x227E) || (c >= 0x2474 && c <= 0x247E) ||
         (c >= 0x2821 && c <= 0x2F7E) || c > 0x7420;
}

int32_t WritePrivateProfileStringX() { return 0; }

}  // extern "C"
