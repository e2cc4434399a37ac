// Stands in for the 9x family's hardware checker: writes C:\FDCREG.SYS whose first line is
// the type in VELMORA_CHK3MD32_RESULT (-1, no type found, when unset), then ends with 0.
// VELMORA_CHK3MD32_RESULT=none writes nothing (a checker that found no answer).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
  char value[64] = "-1";
  DWORD n = GetEnvironmentVariableA("VELMORA_CHK3MD32_RESULT", value, sizeof value);
  if (n >= sizeof value) return 1;
  if (std::strcmp(value, "none") == 0) return 0;
  FILE* f = std::fopen("C:\\FDCREG.SYS", "w");
  if (!f) return 1;
  bool ok = std::fprintf(f, "%s\n", value) > 0;
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
