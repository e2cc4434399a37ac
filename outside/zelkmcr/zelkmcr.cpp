// ZelkMCR: runs one macro file (or .AUT record) through scriptapi and prints what the
// library reports: each phase on a line of its own, then the result. Given the engine's log
// of failed entries (the macro's LOG), it prints each failed entry of this run with its
// catalogue message. With --cells it then reads the cells of the source the macro set up
// through the cell reader (PlanBegin, PlanGet until the end, PlanWidth of each column seen,
// PlanEnd), as an outside program does, and prints each. Exit code 0 only on success, else
// the result code.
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

// What PlanGet hands out beside the text (20 bytes).
#pragma pack(push, 1)
struct CellAttr {
  int32_t top, left, bottom, right;
  uint16_t text, position;
};
#pragma pack(pop)
static_assert(sizeof(CellAttr) == 20, "the cell reader's attributes");

// The cells of the current source, one a line; the first failing result, or 0.
int32_t PrintCells() {
  int32_t begin = PlanBegin();
  std::printf("PlanBegin: %d\n", int(begin));
  int32_t got = 0, lastColumn = -1;
  if (begin == 0) {
    int32_t column = 0, row = 0;
    char text[258];
    CellAttr a{};
    while ((got = PlanGet(&column, &row, text, &a)) == 1) {
      text[sizeof text - 1] = 0;
      std::printf("cell %d,%d \"%s\" borders %d %d %d %d text %u position %u\n", int(column),
                  int(row), text, int(a.top), int(a.left), int(a.bottom), int(a.right),
                  unsigned(a.text), unsigned(a.position));
      if (column > lastColumn) lastColumn = column;
    }
    std::printf("PlanGet: %d\n", int(got));
    for (int32_t c = 0; c <= lastColumn; ++c) std::printf("width %d: %d\n", int(c), int(PlanWidth(c)));
  }
  int32_t end = PlanEnd();
  std::printf("PlanEnd: %d\n", int(end));
  std::fflush(stdout);
  return begin ? begin : got ? got : end;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = nullptr;
  bool cells = false;
  int at = 1;
  for (; at + 1 < argc; ++at) {
    if (std::strcmp(argv[at], "--log") == 0 && at + 2 < argc) {
      log = argv[++at];
    } else if (std::strcmp(argv[at], "--cells") == 0) {
      cells = true;
    } else {
      break;
    }
  }
  if (argc != at + 1) {
    std::fprintf(stderr, "usage: ZelkMCR [--log LOGFILE] [--cells] FILE (a macro file or an .AUT record)\n");
    return 2;
  }
  const long logFrom = LogSize(log);  // this run's failures are the lines it adds
  int32_t begin = ConvBegin();
  std::printf("ConvBegin: %d\n", int(begin));
  SetMacroPhase(&OnPhase);
  int32_t result = ConvMacro(argv[at]);
  if (cells && result == 0) result = PrintCells();
  ConvEnd();
  if (log) PrintFailures(log, logFrom);
  std::printf("result: %d\n", int(result));
  std::fflush(stdout);
  return result == 0 ? 0 : int(result);
}
