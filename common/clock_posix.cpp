/*
 * Reads the time, waits and ticks through the POSIX calls.
 */
#include <time.h>

#include "common/clock.h"

namespace sysclock {

LocalTime LocalFromEpoch(int64_t secondsUtc) {
  time_t t = static_cast<time_t>(secondsUtc);
  struct tm tm = {};
  ::localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

LocalTime SystemNow() { return LocalFromEpoch(static_cast<int64_t>(::time(nullptr))); }

void SystemPause(uint32_t ms) {
  // 1500 ms becomes 1 s and 500,000,000 ns.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal ends nanosleep early with the remaining time in ts, so the loop waits only for the
  // rest.
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

uint64_t TickMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace sysclock
