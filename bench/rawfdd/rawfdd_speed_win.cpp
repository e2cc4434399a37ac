// Reading every sector of a 1.2 MB D88 through the exports of rawfddXP.dll, as the binding
// calls them; prints milliseconds (best of the runs) for the first read with the image load
// and for a read with the image already in memory.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/rawfdd/speed_common.h"

namespace {

using Dbinit = int32_t (*)(int32_t);
using Init = int32_t (*)(int32_t);
using Read = int32_t (*)(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof(tmp), tmp);
  std::string dir = argc > 1 ? argv[1] : std::string(tmp);
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  std::string ini;
  if (!rawfddbench::MakeImage(dir, '\\', &ini)) {
    std::fprintf(stderr, "cannot write the image in %s\n", dir.c_str());
    return 1;
  }
  SetEnvironmentVariableA("RAWFDD_INI", ini.c_str());
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof(exe));
  std::string dll(exe);
  dll = dll.substr(0, dll.find_last_of('\\') + 1) + "rawfddXP.dll";
  HMODULE m = LoadLibraryExA(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) {
    std::fprintf(stderr, "cannot load %s\n", dll.c_str());
    return 1;
  }
  // Through a pointer to a function of no arguments: FARPROC's own type says nothing of theirs.
  auto entry = [m](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(m, name)); };
  auto dbinit = reinterpret_cast<Dbinit>(entry("_dbinit"));
  auto init = reinterpret_cast<Init>(entry("fdd_init"));
  auto read = reinterpret_cast<Read>(entry("dskredXP"));
  if (!dbinit || !init || !read) return 1;
  dbinit(8192);
  std::vector<uint8_t> track(rawfddbench::kSectors * rawfddbench::kSectorBytes);
  auto readAll = [&] {
    for (int c = 0; c < rawfddbench::kCylinders; ++c) {
      for (int h = 0; h < rawfddbench::kHeads; ++h) {
        if (read(track.data(), static_cast<int32_t>(track.size()), 0x90, 1, 1, c, h, 1, 3) != 0) return false;
      }
    }
    return true;
  };
  double bestCold = 1e9, bestWarm = 1e9;
  for (int run = 0; run < 10; ++run) {
    double t0 = Now();
    init(0x90);  // the image is read again
    if (!readAll()) return 1;
    double t1 = Now();
    if (!readAll()) return 1;
    double t2 = Now();
    bestCold = std::min(bestCold, t1 - t0);
    bestWarm = std::min(bestWarm, t2 - t1);
  }
  std::printf("image %s\n", (dir + "\\bench.d88").c_str());
  std::printf("rawfdd read of 1232 sectors with image load: %.2f ms\n", bestCold);
  std::printf("rawfdd read of 1232 sectors, image in memory: %.2f ms\n", bestWarm);
  return 0;
}
