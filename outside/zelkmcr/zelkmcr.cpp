// ZelkMCR: runs one macro file (or .AUT record) through scriptapi and prints what the
// library reports: each phase on a line of its own, then the result. Given the engine's log
// of failed entries (the macro's LOG), it prints each failed entry of this run with its
// catalogue message. Exit code 0 only on success, else the result code.
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/catalogue/msgcat.h"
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

long LogSize(const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n < 0 ? 0 : n;
}

// The log's lines from `from` on ("PG","file",result): one line each with the catalogue's
// text of the result.
void PrintFailures(const char* path, long from) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return;
  std::fseek(f, from, SEEK_SET);
  if (MsgCatalogueCount() == 0) MsgCatalogueFill();
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    size_t mid = l.find("\",\"");
    size_t last = l.rfind("\",");
    if (l.size() < 2 || l[0] != '"' || mid == std::string::npos || last == std::string::npos || last < mid) {
      std::printf("failed entry: %s\n", l.c_str());
      continue;
    }
    std::string job = l.substr(1, mid - 1), file = l.substr(mid + 3, last - mid - 3);
    int result = std::atoi(l.c_str() + last + 2);
    char text[kMsgTextBuffer] = {};
    GetMessageText(result, text);
    std::printf("failed entry: job %s, file %s, result %d: %s\n", job.c_str(), file.c_str(), result, text);
  }
  std::fclose(f);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = nullptr;
  int at = 1;
  if (argc == 4 && std::strcmp(argv[1], "--log") == 0) {
    log = argv[2];
    at = 3;
  }
  if (argc != at + 1) {
    std::fprintf(stderr, "usage: ZelkMCR [--log LOGFILE] FILE (a macro file or an .AUT record)\n");
    return 2;
  }
  const long logFrom = LogSize(log);  // this run's failures are the lines it adds
  int32_t begin = ConvBegin();
  std::printf("ConvBegin: %d\n", int(begin));
  SetMacroPhase(&OnPhase);
  int32_t result = ConvMacro(argv[at]);
  ConvEnd();
  if (log) PrintFailures(log, logFrom);
  std::printf("result: %d\n", int(result));
  std::fflush(stdout);
  return result == 0 ? 0 : int(result);
}
