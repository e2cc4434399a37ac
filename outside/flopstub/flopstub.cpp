// Stands in for the outside floppy back ends FLOPWNT.DLL and FLOPW95.DLL: every call appends
// "<library> <name> <first argument>" to the file named by VELMORA_FLOPSTUB_LOG and answers
// 0 (getFdOpenIoSts: VELMORA_FLOPSTUB_STATUS, a hex number, 0 when unset).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef FLOPSTUB_NAME
// A build that defines this name beforehand gets its own library name in the log lines, so one
// source can serve several libraries.
#define FLOPSTUB_NAME "FLOPSTUB"
#endif

namespace {

// Appends one line and closes the file again, so the log is readable between calls. A log that
// can't be opened is ignored and the caller still gets its normal answer.
void Note(const char* name, long arg) {
  char log[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("VELMORA_FLOPSTUB_LOG", log, sizeof log);
  // The call returns 0 for an unset variable and the needed size when the buffer is too small;
  // neither leaves a usable path.
  if (n == 0 || n >= sizeof log) return;
  if (FILE* f = std::fopen(log, "ab")) {
    std::fprintf(f, "%s %s %ld\n", FLOPSTUB_NAME, name, arg);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

// Note returns void, so the comma operator runs it first and then yields 0 as the result. The
// leading pointer is skipped and cmd is logged instead.
int16_t fd_io(void*, int16_t cmd, int16_t, int16_t, void*) { return Note("fd_io", cmd), 0; }
int16_t fd_open(void*, int16_t d, int16_t, int16_t, int16_t, int16_t) { return Note("fd_open", d), 0; }
int16_t fd_close(void*) { return Note("fd_close", 0), 0; }
int16_t setFdIoMode(int16_t d, int16_t, const char*) { return Note("setFdIoMode", d), 0; }
int16_t clrFdIoMode(int16_t d) { return Note("clrFdIoMode", d), 0; }
uint32_t getFdOpenIoSts() {
  Note("getFdOpenIoSts", 0);
  char b[32];
  DWORD n = GetEnvironmentVariableA("VELMORA_FLOPSTUB_STATUS", b, sizeof b);
  // The text is read as base 16, so "1F" gives 31; an unset, empty or overlong value gives 0.
  return n && n < sizeof b ? static_cast<uint32_t>(std::strtoul(b, nullptr, 16)) : 0;
}
int16_t clrFdOpenIoSts() { return Note("clrFdOpenIoSts", 0), 0; }
int16_t Recalibrate(int16_t d) { return Note("Recalibrate", d), 0; }
int16_t fdreset(int16_t d) { return Note("fdreset", d), 0; }
int16_t tomcatReset(int16_t d) { return Note("tomcatReset", d), 0; }
int16_t setFdFmtMode(int16_t d, int16_t) { return Note("setFdFmtMode", d), 0; }
int16_t clrFdFmtMode(int16_t d) { return Note("clrFdFmtMode", d), 0; }
int16_t fd_fmt(void*) { return Note("fd_fmt", 0), 0; }
int16_t getFmtSts() { return Note("getFmtSts", 0), 0; }
// The value behind the pointer is left untouched, so a caller sees what it stored there itself.
int16_t fmtOpen(int16_t d, uint32_t*) { return Note("fmtOpen", d), 0; }
int16_t fmtClose(uint32_t h) { return Note("fmtClose", static_cast<long>(h)), 0; }
int16_t readId(int16_t d, int16_t, void*, void*) { return Note("readId", d), 0; }
int16_t readIdOpen(int16_t d, int16_t) { return Note("readIdOpen", d), 0; }
int16_t readIdClose() { return Note("readIdClose", 0), 0; }
int16_t startDisk() { return Note("startDisk", 0), 0; }
int16_t stopDisk() { return Note("stopDisk", 0), 0; }
int16_t attachDisk(int16_t d) { return Note("attachDisk", d), 0; }
int16_t detachDisk(int16_t d) { return Note("detachDisk", d), 0; }
// Both arguments share one logged number: 1 and 2 appear as 12. The second must stay within 0 to 9
// to be told apart.
int16_t chgRpmWin(int16_t d, int16_t s) { return Note("chgRpmWin", d * 10 + s), 0; }
int16_t chgFddSpdSet(int16_t d, int16_t s) { return Note("chgFddSpdSet", d * 10 + s), 0; }

}  // extern "C"
