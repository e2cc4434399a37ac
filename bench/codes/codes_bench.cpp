// IBM kanji (kind 3) records to Shift-JIS and back: a generated stream of 120-byte records
// mixing single-byte EBCDIC with kanji runs (64 MB unless told).
//   codes_bench [benchmark options]            in-process throughput (Google Benchmark): ibtosj
//                                              and sjtoib over the stream, the record loops'
//                                              converters over its first 128 KB and over all of it
//   codes_bench --dump DIR [MB]                writes the stream (records.ebc) and its
//                                              Shift-JIS form (records.sjis)
//   codes_bench --convert ibm2sj|sj2ibm IN OUT one whole run over a file of records, as a
//                                              converter does it, for timing beside iconv
// With CODES_BENCH_BASELINE set, the whole-field converters take their baseline build where
// the processor has the AVX2/BMI2 one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"

namespace {

constexpr int kRecLen = 120;
size_t g_records = (size_t(64) << 20) / kRecLen;

struct Streams {
  std::vector<uint8_t> ebcdic;  // g_records * kRecLen
  std::vector<char> sjis;       // the same records in Shift-JIS, kRecLen bytes each
};

uint32_t Next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

const Streams& Data() {
  static Streams d = [] {
    Streams st;
    if (kan_init(VELMORA_BIN_DIR) != 0) {
      std::fprintf(stderr, "JIS.TBL / IBM.TBL not found in %s\n", VELMORA_BIN_DIR);
      std::exit(1);
    }
    // Single bytes both code sets agree on (blank, A-Z, 0-9) and level-1 kanji.
    static const uint8_t kSingle[] = {0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
                                      0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xE2,
                                      0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xF0, 0xF1, 0xF2,
                                      0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9};
    st.ebcdic.resize(g_records * kRecLen);
    uint32_t seed = 0x12345678;
    for (size_t r = 0; r < g_records; ++r) {
      uint8_t* rec = st.ebcdic.data() + r * kRecLen;
      int i = 0;
      while (i < kRecLen) {
        int singles = 3 + Next(seed) % 13;
        for (int k = 0; k < singles && i < kRecLen; ++k) rec[i++] = kSingle[Next(seed) % sizeof kSingle];
        int kanji = 2 + Next(seed) % 9;
        if (i + 2 + 2 * kanji > kRecLen) kanji = (kRecLen - i - 2) / 2;
        if (kanji <= 0) break;
        rec[i++] = 0x0E;
        for (int k = 0; k < kanji; ++k) {
          // 4541-54FD: kanji, those that come back from Shift-JIS (IBM.TBL ends at EAA4, so
          // the IBM extensions in FA-FC do not), so that both directions compare with iconv.
          uint8_t pair[2], sj[2], back[2];
          do {
            pair[0] = static_cast<uint8_t>(0x45 + Next(seed) % 0x10);
            pair[1] = static_cast<uint8_t>(0x41 + Next(seed) % 0xBD);
            kstm_tosj(sj, pair, KC_IBM);
            kstm_fromsj(back, sj, KC_IBM);
          } while (std::memcmp(pair, back, 2) != 0);
          rec[i++] = pair[0];
          rec[i++] = pair[1];
        }
        rec[i++] = 0x0F;
      }
      while (i < kRecLen) rec[i++] = 0x40;
    }
    st.sjis.resize(g_records * kRecLen);
    for (size_t r = 0; r < g_records; ++r)
      ibtosj(st.sjis.data() + r * kRecLen, st.ebcdic.data() + r * kRecLen, kRecLen, kRecLen, KC_IBM);
    return st;
  }();
  return d;
}

void BM_IbmToSjis(benchmark::State& state) {
  const Streams& d = Data();
  std::vector<char> out(kRecLen);
  for (auto _ : state) {
    for (size_t r = 0; r < g_records; ++r) {
      ibtosj(out.data(), d.ebcdic.data() + r * kRecLen, kRecLen, kRecLen, KC_IBM);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.ebcdic.size());
}

void BM_SjisToIbm(benchmark::State& state) {
  const Streams& d = Data();
  std::vector<uint8_t> out(kRecLen);
  for (auto _ : state) {
    for (size_t r = 0; r < g_records; ++r) {
      sjtoib(out.data(), d.sjis.data() + r * kRecLen, kRecLen, kRecLen, KC_IBM);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.sjis.size());
}

// The record loops' converters over the first records only (range(0) KB of them, kept in
// the cache) and over the whole stream: the gap between the two is the memory traffic.
template <bool kToSjis>
void BM_Field(benchmark::State& state) {
  const Streams& d = Data();
  const size_t records =
      state.range(0) ? std::min(g_records, size_t(state.range(0)) * 1024 / kRecLen) : g_records;
  std::vector<uint8_t> out(records * kRecLen);
  codes::FieldToSjis toSj;
  codes::FieldFromSjis fromSj;
  for (auto _ : state) {
    for (size_t r = 0; r < records; ++r) {
      if (kToSjis)
        toSj.Convert(reinterpret_cast<char*>(out.data() + r * kRecLen), d.ebcdic.data() + r * kRecLen,
                     kRecLen, kRecLen, KC_IBM);
      else
        fromSj.Convert(out.data() + r * kRecLen, d.sjis.data() + r * kRecLen, kRecLen, kRecLen,
                       KC_IBM);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * records * kRecLen));
}
void BM_FieldToSjis(benchmark::State& state) { BM_Field<true>(state); }
void BM_FieldFromSjis(benchmark::State& state) { BM_Field<false>(state); }

BENCHMARK(BM_FieldToSjis)->Arg(4)->Arg(128)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FieldFromSjis)->Arg(128)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IbmToSjis)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SjisToIbm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every record of IN through the record loops' converters into OUT: 8 MB pieces of IN
// mapped (their pages entered at once) and unmapped in turn, converted a megabyte at a time
// into one output buffer and written, so memory stays flat whatever the file's size and the
// input is not copied first.
int Convert(const char* way, const char* in, const char* out) {
  const bool toSjis = std::strcmp(way, "ibm2sj") == 0;
  if (!toSjis && std::strcmp(way, "sj2ibm") != 0) return 2;
  if (kan_init(VELMORA_BIN_DIR) != 0) return 1;
  int fd = open(in, O_RDONLY);
  if (fd < 0) return 1;
  int ofd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (ofd < 0) return 1;
  struct stat st;
  if (fstat(fd, &st) != 0) return 1;
  const size_t records = static_cast<size_t>(st.st_size) / kRecLen * kRecLen;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t kChunk = (size_t(1) << 20) / kRecLen * kRecLen;  // whole records
  constexpr size_t kPiece = 8 * kChunk;  // mapped at a time (fewer unmaps than 1 MB)
  std::unique_ptr<uint8_t[]> dst(new uint8_t[kChunk]);  // not cleared
  codes::FieldToSjis toSj;
  codes::FieldFromSjis fromSj;
  for (size_t piece = 0; piece < records; piece += kPiece) {
    const size_t bytes = std::min(kPiece, records - piece);
    const size_t from = piece / page * page, lead = piece - from;
    void* map = mmap(nullptr, lead + bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd,
                     static_cast<off_t>(from));
    if (map == MAP_FAILED) return 1;
    const uint8_t* const mapped = static_cast<const uint8_t*>(map) + lead;
    for (size_t base = 0; base < bytes; base += kChunk) {
      const size_t whole = std::min(kChunk, bytes - base);
      const uint8_t* src = mapped + base;
      // The record loops' converters, which the CSV, SDF and text converters run (the same
      // bytes as ibtosj and sjtoib).
      for (size_t at = 0; at < whole; at += kRecLen) {
        if (toSjis)
          toSj.Convert(reinterpret_cast<char*>(dst.get() + at), src + at, kRecLen, kRecLen,
                       KC_IBM);
        else
          fromSj.Convert(dst.get() + at, reinterpret_cast<const char*>(src + at), kRecLen,
                         kRecLen, KC_IBM);
      }
      for (size_t at = 0; at < whole;) {
        ssize_t k = write(ofd, dst.get() + at, whole - at);
        if (k <= 0) return 1;
        at += size_t(k);
      }
    }
    munmap(map, lead + bytes);
  }
  if (close(ofd) != 0) return 1;
  close(fd);
  return 0;
}

bool WriteAll(const std::string& path, const void* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("CODES_BENCH_BASELINE")) codes::ForceBaselineSimd(true);
  if (argc == 5 && std::strcmp(argv[1], "--convert") == 0) return Convert(argv[2], argv[3], argv[4]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--dump") == 0) {
    if (argc == 4) g_records = size_t(std::atof(argv[3]) * (1 << 20)) / kRecLen;
    const Streams& d = Data();
    std::string dir = argv[2];
    bool ok = WriteAll(dir + "/records.ebc", d.ebcdic.data(), d.ebcdic.size()) &&
              WriteAll(dir + "/records.sjis", d.sjis.data(), d.sjis.size());
    return ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
