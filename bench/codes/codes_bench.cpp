// IBM kanji (kind 3) records to Shift-JIS and back: a generated 64 MB stream of 120-byte
// records mixing single-byte EBCDIC with kanji runs. `--dump DIR` writes the stream
// (records.ebc) and its Shift-JIS form (records.sjis) for the side-by-side iconv run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"

namespace {

constexpr int kRecLen = 120;
constexpr size_t kStreamBytes = 64u << 20;
constexpr size_t kRecords = kStreamBytes / kRecLen;

struct Streams {
  std::vector<uint8_t> ebcdic;  // kRecords * kRecLen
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
    st.ebcdic.resize(kRecords * kRecLen);
    uint32_t seed = 0x12345678;
    for (size_t r = 0; r < kRecords; ++r) {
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
          rec[i++] = static_cast<uint8_t>(0x45 + Next(seed) % 0x10);  // 4541-54FD: kanji
          rec[i++] = static_cast<uint8_t>(0x41 + Next(seed) % 0xBD);
        }
        rec[i++] = 0x0F;
      }
      while (i < kRecLen) rec[i++] = 0x40;
    }
    st.sjis.resize(kRecords * kRecLen);
    for (size_t r = 0; r < kRecords; ++r)
      ibtosj(st.sjis.data() + r * kRecLen, st.ebcdic.data() + r * kRecLen, kRecLen, kRecLen, KC_IBM);
    return st;
  }();
  return d;
}

void BM_IbmToSjis(benchmark::State& state) {
  const Streams& d = Data();
  std::vector<char> out(kRecLen);
  for (auto _ : state) {
    for (size_t r = 0; r < kRecords; ++r) {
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
    for (size_t r = 0; r < kRecords; ++r) {
      sjtoib(out.data(), d.sjis.data() + r * kRecLen, kRecLen, kRecLen, KC_IBM);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.sjis.size());
}

BENCHMARK(BM_IbmToSjis)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SjisToIbm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

bool WriteAll(const std::string& path, const void* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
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
