// Stands in for the floppy driver installer: appends its command line to the file named by
// VELMORA_STUB_LOG and ends with the exit code in VELMORA_FLPYDI_EXIT (decimal; 0 unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  char log[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("VELMORA_STUB_LOG", log, sizeof log);
  if (n && n < sizeof log) {
    if (FILE* f = std::fopen(log, "ab")) {
      std::fprintf(f, "FLPYDI %s\n", GetCommandLineA());
      std::fclose(f);
    }
  }
  char code[32];
  n = GetEnvironmentVariableA("VELMORA_FLPYDI_EXIT", code, sizeof code);
  return n && n < sizeof code ? static_cast<int>(std::strtoul(code, nullptr, 10)) : 0;
}
