#include "platterlib/codes/ebcdic.h"

#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "common/buffile.h"
#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/codes_state.h"

namespace codes {

const uint8_t kAsciiToEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x15, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x4F, 0x7F, 0x7B, 0xE0, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x4A, 0x5B, 0x5A, 0x5F, 0x6D,
    0x79, 0x57, 0x59, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x70, 0x71, 0x72, 0x73, 0x74,
    0x75, 0x76, 0x77, 0x78, 0x80, 0x8B, 0x9B, 0x9C, 0xA0, 0xAB, 0xB0, 0xC0, 0x6A, 0xD0, 0xA1, 0x07,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x06, 0x17, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x09, 0x0A, 0x1B,
    0x30, 0x31, 0x1A, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3A, 0x3B, 0x04, 0x14, 0x3E, 0xE1,
    0xB1, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56,
    0x58, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90,
    0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9D, 0x9E, 0x9F, 0xA2, 0xA3, 0xA4,
    0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAC, 0xAD, 0xAE, 0xAF, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xDA, 0xDB,
    0xDC, 0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Exactly the inverse of the table above.
const uint8_t kEbcdicToAscii[256] = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x0A, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
    0x20, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,
    0x26, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0x61, 0xB0, 0x62, 0x5D, 0x5C, 0x2A, 0x29, 0x3B, 0x5E,
    0x2D, 0x2F, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0x74, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0x75, 0xBB, 0xBC, 0xBD, 0xBE,
    0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x76, 0x77, 0xCA, 0xCB, 0xCC,
    0x78, 0x7E, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0x79, 0xD6, 0xD7, 0xD8, 0xD9,
    0x7A, 0xA0, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,
    0x24, 0x9F, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

}  // namespace codes

using codes::St;

namespace {

// A built-in table for two bytes at once (made on first use), for runs of at least 8 bytes
// where that gives what a walk byte by byte gives: the output does not begin inside the input
// after its first byte.
std::unique_ptr<uint16_t[]> MakePairs(const uint8_t* table) {
  std::unique_ptr<uint16_t[]> t(new uint16_t[65536]);
  for (int b = 0; b < 256; ++b)
    for (int a = 0; a < 256; ++a) t[b << 8 | a] = uint16_t(table[a] | table[b] << 8);
  return t;
}
bool PairsFit(const void* dst, const void* src, int16_t n) {
  const auto at = reinterpret_cast<uintptr_t>(dst), from = reinterpret_cast<uintptr_t>(src);
  return n >= 8 && (at <= from || at >= from + static_cast<uintptr_t>(n));
}
// Made on first use, out of line: the run that finds none yet is done there, so the usual
// way keeps nothing across a call and saves no registers.
std::atomic<const uint16_t*> g_etoaPairs{nullptr}, g_atoePairs{nullptr};
const uint16_t* MakeBuiltInPairs(std::atomic<const uint16_t*>& slot, const uint8_t* table) {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  if (const uint16_t* t = slot.load(std::memory_order_acquire)) return t;
  const uint16_t* t = MakePairs(table).release();  // kept for the life of the process
  slot.store(t, std::memory_order_release);
  return t;
}
[[gnu::noinline]] void FirstRun(uint8_t* d, const uint8_t* s, int16_t n, const uint8_t* table,
                                std::atomic<const uint16_t*>& slot) {
  codes::TranslateRun(d, s, n, table, MakeBuiltInPairs(slot, table));
}

// A run through a built-in table (its pair table in slot).
inline void Run(void* dst, const void* src, int16_t n, const uint8_t* table,
                std::atomic<const uint16_t*>& slot) {
  if (n <= 0 || !dst || !src) return;
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  const uint16_t* pairs = nullptr;
  if (PairsFit(d, s, n)) {
    pairs = slot.load(std::memory_order_acquire);
    if (!pairs) return FirstRun(d, s, n, table, slot);
  }
  codes::TranslateRun(d, s, n, table, pairs);
}

// A run through a table loaded from a file, byte by byte.
void Run(void* dst, const void* src, int16_t n, const uint8_t* table) {
  if (n <= 0 || !dst || !src) return;
  codes::TranslateRun(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), n, table,
                      nullptr);
}

void Copy(void* dst, const void* src, int16_t n) {
  if (n <= 0 || !dst || !src || dst == src) return;
  std::memmove(dst, src, static_cast<size_t>(n));
}

const uint8_t* AtoeTable2() {
  return St().atoeLoaded ? St().atoeFile : codes::kAsciiToEbcdic;
}
const uint8_t* EtoaTable2() {
  return St().etoaLoaded ? St().etoaFile : codes::kEbcdicToAscii;
}

void SetKind(int16_t kind) {
  if (St().codeKind != kind) codes::TablesChanged();
  St().codeKind = kind;
  St().fillChar = kind == 1 ? 0x20 : 0x40;
}

// One code-table file: magic of 6 bytes then 256 table bytes. The table is replaced only
// when the whole file checks out.
bool LoadTable(const std::string& name, const char* magic, uint8_t* table) {
  CBufFile f;
  if (!f.Open(name.c_str(), osfile::kOpenExisting, osfile::kGenericRead)) return false;
  uint8_t buf[262];
  uint32_t got = f.Read(buf, sizeof buf);
  f.Close();
  if (got != sizeof buf) return false;
  if (std::memcmp(buf, magic, 6) != 0) return false;
  std::memcpy(table, buf + 6, 256);
  return true;
}

constexpr struct Identity {
  uint8_t t[256];
  constexpr Identity() : t() {
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  }
} kIdentity;

}  // namespace

const uint8_t* codes::SingleToPcTable() { return St().codeKind == 0 ? EtoaTable2() : kIdentity.t; }

const uint8_t* codes::MakeSingleToPcBlanked() {
  auto& st = St();
  if (st.singleToPcGen != st.generation) {
    const uint8_t* t = SingleToPcTable();
    for (int i = 0; i < 256; ++i) st.singleToPc[i] = t[i] < 0x20 ? 0x20 : t[i];
    st.singleToPcGen = st.generation;
  }
  return st.singleToPc;
}

const uint16_t* codes::MakeSinglePairsToPc() {
  const uint8_t* single = SingleToPcBlanked();
  auto& st = St();
  if (!st.singlePairsToPc) st.singlePairsToPc = std::make_unique<uint16_t[]>(65536);
  uint16_t* t = st.singlePairsToPc.get();
  for (int b = 0; b < 256; ++b)
    for (int a = 0; a < 256; ++a) t[b << 8 | a] = uint16_t(single[a] | single[b] << 8);
  st.singlePairsToPcGen = st.generation;
  return t;
}

const uint16_t* codes::MakeSinglePairsFromPc() {
  const uint8_t* single = SingleFromPc();
  auto& st = St();
  if (!st.singlePairsFromPc) st.singlePairsFromPc = std::make_unique<uint16_t[]>(65536);
  uint16_t* t = st.singlePairsFromPc.get();
  for (int b = 0; b < 256; ++b)
    for (int a = 0; a < 256; ++a) t[b << 8 | a] = uint16_t(single[a] | single[b] << 8);
  st.singlePairsFromPcGen = st.generation;
  return t;
}

const uint8_t* codes::SingleFromPc() {
  auto& st = St();
  if (st.singleFromPcGen != st.generation) {
    std::memcpy(st.singleFromPc, st.codeKind == 0 ? AtoeTable2() : kIdentity.t, 256);
    st.singleFromPcGen = st.generation;
  }
  return st.singleFromPc;
}

extern "C" {

void code_init(int16_t kind) {
  if (St().codeLock) return;
  SetKind(kind);
}

void code_init2(int16_t kind, int16_t lock) {
  St().codeLock = lock;
  SetKind(kind);
}

int16_t code_chg_get(void) { return St().codeKind; }
int16_t filchr_get(void) { return St().fillChar; }

uint8_t a_i(uint8_t c) { return St().codeKind == 0 ? codes::kAsciiToEbcdic[c] : c; }
uint8_t i_a(uint8_t c) { return St().codeKind == 0 ? codes::kEbcdicToAscii[c] : c; }

void atoen(void* dst, const void* src, int16_t n) {
  if (St().codeKind == 0)
    Run(dst, src, n, codes::kAsciiToEbcdic, g_atoePairs);
  else
    Copy(dst, src, n);
}

void etoan(void* dst, const void* src, int16_t n) {
  if (St().codeKind == 0)
    Run(dst, src, n, codes::kEbcdicToAscii, g_etoaPairs);
  else
    Copy(dst, src, n);
}

void _atoen(void* dst, const void* src, int16_t n) {
  Run(dst, src, n, codes::kAsciiToEbcdic, g_atoePairs);
}
void _etoan(void* dst, const void* src, int16_t n) {
  Run(dst, src, n, codes::kEbcdicToAscii, g_etoaPairs);
}

uint8_t a_i2(uint8_t c) { return St().codeKind == 0 ? AtoeTable2()[c] : c; }
uint8_t i_a2(uint8_t c) { return St().codeKind == 0 ? EtoaTable2()[c] : c; }

void atoen2(void* dst, const void* src, int16_t n) {
  if (St().codeKind == 0)
    Run(dst, src, n, AtoeTable2());
  else
    Copy(dst, src, n);
}

void etoan2(void* dst, const void* src, int16_t n) {
  if (St().codeKind == 0)
    Run(dst, src, n, EtoaTable2());
  else
    Copy(dst, src, n);
}

int16_t code_tblset(const char* folder, int16_t flag) {
  auto& st = St();
  if (flag != 0 || st.etoaLoaded || st.atoeLoaded) codes::TablesChanged();
  st.etoaLoaded = false;
  st.atoeLoaded = false;
  if (flag == 0) return 0;
  std::string dir = folder ? folder : "";
  st.etoaLoaded = LoadTable(dir + "QBNETOA.TBL", "IBETOA", st.etoaFile);
  st.atoeLoaded = LoadTable(dir + "QBNATOE.TBL", "IBATOE", st.atoeFile);
  return 0;
}

}  // extern "C"
