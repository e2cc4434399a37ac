// ZelkMCR: runs one macro file (or .AUT record) through scriptapi and prints what the
// library reports: each phase on a line of its own, then the result. Exit code 0 only on
// success, else the result code.
#include <windows.h>

#include <cstdio>
#include <cstdint>

#include "scriptapi/scriptapi.h"

namespace {

int32_t SCRIPTAPI_CALL OnPhase(int32_t phase, intptr_t value) {
  const char* text = reinterpret_cast<const char*>(value);
  switch (phase) {
    case kPhaseJob: std::printf("phase 0: job 0x%08X\n", unsigned(uint32_t(value))); break;
    case kPhaseTitle: std::printf("phase 1: %s\n", text ? text : ""); break;
    case kPhaseStop: std::printf("phase 2: stop %d\n", int(value)); break;
    case kPhaseLine: std::printf("phase 3: line %d\n", int(value)); break;
    case kPhaseErrorLine: std::printf("phase 4: %s\n", text ? text : ""); break;
    case kPhaseCaret: std::printf("phase 5: %s\n", text ? text : ""); break;
    case kPhaseScreen: std::printf("phase 6: screen %s\n", value ? "on" : "off"); break;
    default: std::printf("phase %d: %lld\n", int(phase), static_cast<long long>(value)); break;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ZelkMCR FILE (a macro file or an .AUT record)\n");
    return 2;
  }
  int32_t begin = ConvBegin();
  std::printf("ConvBegin: %d\n", int(begin));
  SetMacroPhase(&OnPhase);
  int32_t result = ConvMacro(argv[1]);
  ConvEnd();
  std::printf("result: %d\n", int(result));
  std::fflush(stdout);
  return result == 0 ? 0 : int(result);
}
