// The clock of the office-computer line: today's date and time (local), pauses and a
// millisecond tick. Tests fix the time and replace the pause, so nothing depends on the
// day a test runs or sleeps.
#pragma once
#include <cstdint>

namespace sysclock {

struct LocalTime {
  int year;    // e.g. 2026
  int month;   // 1-12
  int day;     // 1-31
  int hour, minute, second;
  int weekday;  // 0 = Sunday
};

// The local date and time now (or the fixed time a test set).
LocalTime Now();
// Tests: a fixed time (nullptr: the real clock again).
void SetFixedTime(const LocalTime* t);
// The local time of a moment given in seconds since 1970 (UTC), by the time zone in force.
LocalTime LocalFromEpoch(int64_t secondsUtc);

// Waits ms milliseconds (or calls the test's hook instead).
void Pause(uint32_t ms);
using PauseHook = void (*)(uint32_t ms);
void SetPauseHook(PauseHook hook);  // nullptr: really wait

// Milliseconds from an arbitrary start, for timing work.
uint64_t TickMs();

}  // namespace sysclock
