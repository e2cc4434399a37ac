/*
 * Checks the conversion of epoch seconds to local time in two zones, then the overrides for the
 * current time and for pausing. Both tests change process-wide state: the zone is left at UTC0,
 * and the clock overrides are cleared with null.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// tzset makes the C runtime reload its zone data after TZ has changed.
void SetTz(const char* tz) {
#ifdef _WIN32
  _putenv_s("TZ", tz);
  _tzset();
#else
  setenv("TZ", tz, 1);
  tzset();
#endif
}

TEST(Clock, LocalTimeNotUtc) {
  // 2024-02-29 15:30 UTC is already 1 March in Japan.
  SetTz("JST-9");
  sysclock::LocalTime t = sysclock::LocalFromEpoch(1709220600);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 30);
  SetTz("UTC0");
  t = sysclock::LocalFromEpoch(1709220600);
  EXPECT_EQ(t.month * 100 + t.day, 229);
  EXPECT_EQ(t.hour, 15);
}

TEST(Clock, FixedTimeAndPauseHook) {
  const sysclock::LocalTime day = {2030, 12, 31, 23, 59, 58, 2};
  sysclock::SetFixedTime(&day);
  EXPECT_EQ(sysclock::Now().year, 2030);
  EXPECT_EQ(sysclock::Now().second, 58);
  sysclock::SetFixedTime(nullptr);
  EXPECT_GE(sysclock::Now().year, 2024);

  // Static, because a lambda without captures cannot use an ordinary local variable.
  static uint32_t waited = 0;
  sysclock::SetPauseHook([](uint32_t ms) { waited += ms; });
  uint64_t before = sysclock::TickMs();
  sysclock::Pause(5000);
  EXPECT_EQ(waited, 5000u);
  EXPECT_LT(sysclock::TickMs() - before, 1000u);  // nothing slept
  sysclock::SetPauseHook(nullptr);
}

}  // namespace
