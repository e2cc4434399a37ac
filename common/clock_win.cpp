/*
 * Reads the time, waits and ticks through the Windows API and its C runtime.
 */
#include <windows.h>

#include <time.h>

#include "common/clock.h"

namespace sysclock {

LocalTime SystemNow() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wDayOfWeek};
}

LocalTime LocalFromEpoch(int64_t secondsUtc) {
  __time64_t t = secondsUtc;
  struct tm tm = {};
  _localtime64_s(&tm, &t);
  // tm counts years from 1900 and months from 0; SYSTEMTIME in SystemNow needs no such shift.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

void SystemPause(uint32_t ms) { ::Sleep(ms); }

uint64_t TickMs() { return ::GetTickCount64(); }

}  // namespace sysclock
