// Stands in for Modelpick: writes the command line it was started with to the file named
// by VELMORA_STUB_LOG and ends.
#include <windows.h>

#include <cstdio>

int main() {
  char log[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("VELMORA_STUB_LOG", log, sizeof log);
  if (n == 0 || n >= sizeof log) return 1;
  FILE* f = std::fopen(log, "wb");
  if (!f) return 1;
  std::fputs(GetCommandLineA(), f);
  std::fclose(f);
  return 0;
}
