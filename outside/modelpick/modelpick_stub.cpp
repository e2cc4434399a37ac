// Stands in for Modelpick in its driver-check mode: appends its command line to the file
// named by VELMORA_STUB_LOG and ends with the exit code in VELMORA_MODELPICK_EXIT (hex;
// 0 when unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  char log[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("VELMORA_STUB_LOG", log, sizeof log);
  if (n && n < sizeof log) {
    if (FILE* f = std::fopen(log, "ab")) {
      std::fprintf(f, "%s\n", GetCommandLineA());
      std::fclose(f);
    }
  }
  char code[32];
  n = GetEnvironmentVariableA("VELMORA_MODELPICK_EXIT", code, sizeof code);
  return n && n < sizeof code ? static_cast<int>(std::strtoul(code, nullptr, 16)) : 0;
}
