// Decodes 1,000,000 records of three packed fields and a 10-byte EBCDIC name to doubles and
// PC text, from memory and from a file read through the PC file layer, with the layout's
// readers and the name's code table taken once (as the record converters do). The file and
// BM_DecodeMemoryColumns decode each block's records a run at a time: each number field of
// the run through its column reader, then the names; BM_DecodeMemory reads record by record
// through the fields' readers; BM_DecodeMemoryByCalls goes through p_im and etoan, the length,
// decimals and code kind looked at on every call.
//   fields_bench --write-data=PATH [N] writes the records (N of them, 1,000,000 unless
//                                    given) and exits
//   fields_bench --check=PATH        decodes PATH once and prints the sums and last name
//   fields_bench --data=PATH [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platterlib/codes/ebcdic.h"
#include "platterlib/fields/fldxfm.h"
#include "platterlib/pcfile/msfile.h"

namespace {

// Layout: amount S9(7)V99 packed (5 bytes), count S9(9) packed (5), rate S9(4)V9(3)
// packed (4), name X(10) EBCDIC.
constexpr int kRecord = 24;
constexpr int kRecords = 1000000;
int g_records = kRecords;  // those --write-data writes

struct Sums {
  double a = 0, b = 0, c = 0;
  uint64_t text = 0;
  char last[11] = {};
};

std::vector<uint8_t> MakeRecords() {
  std::vector<uint8_t> data(static_cast<size_t>(kRecord) * g_records);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
  fldxfm_init2(0, 0, 0);
  for (int r = 0; r < g_records; ++r) {
    uint8_t* p = data.data() + static_cast<size_t>(r) * kRecord;
    double a = (static_cast<double>(next() % 1000000000) - 500000000) / 100.0;
    double b = static_cast<double>(next() % 1000000000) - 500000000;
    double c = (static_cast<double>(next() % 10000000) - 5000000) / 1000.0;
    p_mi(p, a, 9, 2, 1);
    p_mi(p + 5, b, 9, 0, 1);
    p_mi(p + 10, c, 7, 3, 1);
    char name[10];
    for (char& ch : name) ch = letters[next() % 37];
    code_init2(0, 0);
    atoen(p + 14, name, 10);
  }
  return data;
}

// The layout's readers, compiled once as the record converters compile theirs: the numbers'
// readers (one field, and a run of records' fields) and the name's code table (null: the code
// kind passes bytes unchanged).
struct Readers {
  platter::NumberReader a = nullptr, b = nullptr, c = nullptr;
  platter::NumberColumnReader runA = nullptr, runB = nullptr, runC = nullptr;
  const uint8_t* name = nullptr;
};
Readers g_readers;

inline void Tally(Sums& s, double a, double b, double c, const char* name) {
  s.a += a;
  s.b += b;
  s.c += c;
  s.text += static_cast<uint8_t>(name[0]) + static_cast<uint8_t>(name[9]);
  std::memcpy(s.last, name, 11);
}

inline void DecodeName(const uint8_t* p, char* name) {
  if (const uint8_t* t = g_readers.name) {
    for (int i = 0; i < 10; ++i) name[i] = static_cast<char>(t[p[14 + i]]);
  } else {
    std::memcpy(name, p + 14, 10);
  }
  name[10] = 0;
}

inline void DecodeRecord(const uint8_t* p, Sums& s) {
  const double a = g_readers.a(p), b = g_readers.b(p + 5), c = g_readers.c(p + 10);
  char name[11];
  DecodeName(p, name);
  Tally(s, a, b, c, name);
}

// Records a run: their values (6 KB) and bytes stay in the first-level cache between the
// column readers and the names.
constexpr int kRun = 256;

// `count` (at most kRun) records from p: the number fields of the run through the column
// readers, then each record's name and values.
inline void DecodeRun(const uint8_t* p, int count, Sums& s) {
  double a[kRun], b[kRun], c[kRun];
  g_readers.runA(p, kRecord, size_t(count), a);
  g_readers.runB(p + 5, kRecord, size_t(count), b);
  g_readers.runC(p + 10, kRecord, size_t(count), c);
  for (int r = 0; r < count; ++r) {
    char name[11];
    DecodeName(p + r * kRecord, name);
    Tally(s, a[r], b[r], c[r], name);
  }
}

// Whole records from a block of `bytes`, a run at a time.
inline void DecodeBlock(const uint8_t* p, size_t bytes, Sums& s) {
  const size_t records = bytes / kRecord;
  for (size_t r = 0; r < records; r += kRun) {
    const int count = int(std::min<size_t>(kRun, records - r));
    DecodeRun(p + r * kRecord, count, s);
  }
}

// The same through the documented entry points, a field's length and decimals each call.
inline void DecodeRecordByCalls(const uint8_t* p, Sums& s) {
  double a, b, c;
  p_im(&a, p, 9, 2);
  p_im(&b, p + 5, 9, 0);
  p_im(&c, p + 10, 7, 3);
  char name[11];
  etoan(name, p + 14, 10);
  name[10] = 0;
  Tally(s, a, b, c, name);
}

std::string g_dataPath;

uint8_t _etoan_byte(uint8_t c) {
  uint8_t out;
  _etoan(&out, &c, 1);
  return out;
}

void Setup() {
  fldxfm_init2(0, 0, 0);
  code_init2(0, 0);
  g_readers = {platter::PackedReader(9, 2),       platter::PackedReader(9, 0),
               platter::PackedReader(7, 3),       platter::PackedColumnReader(9, 2),
               platter::PackedColumnReader(9, 0), platter::PackedColumnReader(7, 3),
               code_chg_get() == 0 ? codes::kEbcdicToAscii : nullptr};
}

bool DecodeFile(const std::string& path, Sums& sums) {
  Sums s;  // kept in registers while the records go by
  CBufFile* f = ms_open(path.c_str(), 0);
  if (!f) return false;
  // Whole records in blocks of 32 KB or so, as the converters read: one call of the file
  // layer a block, not one a record.
  constexpr int kBlock = 32760 / kRecord * kRecord;
  uint8_t block[kBlock];
  for (;;) {
    const int16_t got = ms_read(f, block, kBlock);
    if (got < 0) {
      ms_close(f, 1);
      return false;
    }
    DecodeBlock(block, size_t(got), s);
    if (got < kBlock) break;
  }
  ms_close(f, 1);
  sums = s;
  return true;
}

void BM_DecodeMemory(benchmark::State& state) {
  static const std::vector<uint8_t> data = MakeRecords();
  Setup();
  for (auto _ : state) {
    Sums s;
    for (int r = 0; r < kRecords; ++r) DecodeRecord(data.data() + static_cast<size_t>(r) * kRecord, s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * kRecords * kRecord);
}
BENCHMARK(BM_DecodeMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeMemoryColumns(benchmark::State& state) {
  static const std::vector<uint8_t> data = MakeRecords();
  Setup();
  for (auto _ : state) {
    Sums s;
    DecodeBlock(data.data(), data.size(), s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * kRecords * kRecord);
}
BENCHMARK(BM_DecodeMemoryColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeMemoryByCalls(benchmark::State& state) {
  static const std::vector<uint8_t> data = MakeRecords();
  Setup();
  for (auto _ : state) {
    Sums s;
    for (int r = 0; r < kRecords; ++r) DecodeRecordByCalls(data.data() + static_cast<size_t>(r) * kRecord, s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DecodeMemoryByCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeFile(benchmark::State& state) {
  if (g_dataPath.empty()) {
    state.SkipWithError("no --data=PATH");
    return;
  }
  Setup();
  for (auto _ : state) {
    Sums s;
    if (!DecodeFile(g_dataPath, s)) {
      state.SkipWithError("cannot open the data file");
      return;
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--write-data=", 0) == 0) {
      if (i + 1 < argc) g_records = std::atoi(argv[i + 1]);  // records, 1,000,000 unless given
      if (g_records < 1 || g_records > kRecords) return 2;
      std::vector<uint8_t> data = MakeRecords();
      FILE* f = std::fopen(arg.substr(13).c_str(), "wb");
      if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) return 1;
      return std::fclose(f) == 0 ? 0 : 1;
    }
    if (arg.rfind("--check=", 0) == 0) {
      Setup();
      Sums s;
      if (!DecodeFile(arg.substr(8), s)) return 1;
      std::printf("%.2f %.0f %.3f %s\n", s.a, s.b, s.c, s.last);
      return 0;
    }
    if (arg == "--etoa-table") {  // the built-in EBCDIC -> PC table, for the COBOL program
      for (int c = 0; c < 256; ++c) std::printf("%02X", _etoan_byte(static_cast<uint8_t>(c)));
      std::printf("\n");
      return 0;
    }
    if (arg.rfind("--data=", 0) == 0) {
      g_dataPath = arg.substr(7);
      continue;
    }
    rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
