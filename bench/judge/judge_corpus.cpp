// Judging diskette images through the simulated drive: per image the median time of a number
// of judgements and the drive operations (opens, sector reads, ID reads) of one.
//   judge_corpus FOLDER ROUNDS IMAGE...   (images inside FOLDER)
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/clock.h"
#include "judgekit/internal.h"
#include "judgekit/judgekit.h"
#include "judgekit/tests/sim_world.h"
#include "outside/faultbox/faultbox.h"

// The floppy layer's settle waits are counted, not slept: the time shown is the judgement's own.
static uint64_t g_waits = 0;
static void CountWait(uint32_t ms) { g_waits += ms; }

// Monotonic milliseconds (the bench is native only).
static double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: judge_corpus FOLDER ROUNDS IMAGE...\n");
    return 2;
  }
  jksim::World world(argv[1]);
  const int rounds = std::max(1, std::atoi(argv[2]));
  faultbox::StartTestMode({});
  sysclock::SetPauseHook(CountWait);
  for (int i = 3; i < argc; ++i) {
    const std::string ini = std::string("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\n"
                                        "kind = floppy35\ndiskette = ") + argv[i] + "\n";
    if (!world.Use(ini, 23)) {
      std::fprintf(stderr, "%s: devices.ini refused\n", argv[i]);
      return 1;
    }
    std::vector<double> ms;
    int16_t type = 0;
    judgekit::OpCounts ops;
    for (int r = 0; r < rounds; ++r) {
      judgekit::ResetForTests();
      g_waits = 0;
      JudgeResult res[kJudgeRows];
      for (int k = 0; k < kJudgeRows; ++k) res[k] = {static_cast<int16_t>(k), 0, 0};
      FdDiskParm z[3];
      std::memset(z, 0, sizeof z);
      int16_t used = 0;
      const double t0 = NowMs();
      jud_exe_auto(0, &type, z, res, 2, &used);
      const double t1 = NowMs();
      ms.push_back(t1 - t0);
      ops = judgekit::Ops();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-12s type %2d  median %8.3f ms  opens %3u reads %3u idreads %2u  waits %u ms\n",
                argv[i], type, ms[ms.size() / 2], ops.opens, ops.reads, ops.idReads,
                static_cast<unsigned>(g_waits));
  }
  return 0;
}
