// Reading every sector of a 1.2 MB D88 through the rawfdd entry points (natively).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/rawfdd/speed_common.h"
#include "platform/rawfdd/rawfdd.h"

namespace {

void ReadWholeDiskette(benchmark::State& state) {
  std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string ini;
  if (!rawfddbench::MakeImage(dir, '/', &ini)) {
    state.SkipWithError("cannot write the image");
    return;
  }
  rawfdd::SetSettingsFile(ini);
  rawfdd::_dbinit(8192);
  std::vector<uint8_t> track(rawfddbench::kSectors * rawfddbench::kSectorBytes);
  for (auto _ : state) {
    // A fresh start: the image is read again, as a program's first access does.
    rawfdd::fdd_init(0x90);
    for (int c = 0; c < rawfddbench::kCylinders; ++c) {
      for (int h = 0; h < rawfddbench::kHeads; ++h) {
        if (rawfdd::dskred(track.data(), static_cast<int32_t>(track.size()), 0x90, 1, 1, c, h, 1, 3) != 0) {
          state.SkipWithError("read failed");
          return;
        }
        benchmark::DoNotOptimize(track.data());
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * 77 * 2 * 8 * 1024);
}
BENCHMARK(ReadWholeDiskette)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
