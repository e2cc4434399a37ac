/*
 * Times reading a group of figure records back and growing a record list in two ways. The reading
 * benchmark works on AB1.TMP in an in-memory file system, which is written through the library's
 * own writer and kept until another size is asked for. It then opens that file, restricts the
 * supported types and walks the group once per iteration. The two list benchmarks touch no file:
 * they append one blank record at a time and free the block inside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "figwright/internal.h"
#include "figwright/ldfs.h"

namespace {

figwright::MemoryFileSystem& setOf(int figures) {
  static figwright::MemoryFileSystem fs;
  static int made = -1;
  // Installed ahead of the early return because BM_ReadGroup takes the file system out again when
  // it finishes, even though the files stay.
  figwright::SetFileSystem(&fs);
  if (made == figures) return fs;
  fs.files.clear();
  ldContext* w = ld_open("AB1.TMP", 0, 1);
  ld_wStart(0, w);
  for (int i = 0; i < figures; ++i) {
    ldInfo r{};
    // Lines, rectangles and ellipses in turn; the consumer below draws none of the latter two.
    r.type = static_cast<int16_t>(i % 3 == 0 ? 2 : i % 3 == 1 ? 3 : 5);
    // Figure 10 runs from (10, 5) to (510, 305) with zValue 3.
    r.x1 = i;
    r.y1 = i / 2;
    r.x2 = i + 500;
    r.y2 = i / 2 + 300;
    r.zValue = i % 7;
    ld_wZukei(w, &r);
  }
  ld_wEnd(w);
  ld_close(w);
  made = figures;
  return fs;
}

void BM_ReadGroup(benchmark::State& st) {
  const int figures = static_cast<int>(st.range(0));
  setOf(figures);
  ldContext* c = ld_open("AB1.TMP", 0, 0);
  const uint16_t types[] = {0, 2, 13, 14};
  ld_setSupZukeiPat(4, types, c);
  int64_t recs = 0;
  for (auto _ : st) {
    ldInfo r{};
    int32_t n = ld_rFirst(c, &r, 0);
    while (ld_rNext(c, &r) == 0) {
    }
    ld_rFlash(&r);
    // The rate rests on what ld_rFirst returns, not on a count of the ld_rNext calls.
    recs += n;
  }
  ld_close(c);
  figwright::SetFileSystem(nullptr);
  st.counters["records"] = benchmark::Counter(static_cast<double>(recs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadGroup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The list as the reader builds it: geometric growth underneath.
void BM_ListGeometric(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  ldInfo r{};
  for (auto _ : st) {
    fw::RecList l;
    for (int i = 0; i < n; ++i) l.append(&r, 1);
    benchmark::DoNotOptimize(l.recs);
    fw::ldInfoBlockFree(l.take(), false);
  }
}
// The same list reallocated to exactly its new length at every record.
void BM_ListExactLength(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  ldInfo r{};
  for (auto _ : st) {
    ldInfo* b = nullptr;
    // The address of b is passed because growing the block can move it.
    for (int i = 0; i < n; ++i) fw::ldInfoBlockAppend(&b, &r, 1);
    benchmark::DoNotOptimize(b);
    fw::ldInfoBlockFree(b, false);
  }
}
BENCHMARK(BM_ListGeometric)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListExactLength)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
