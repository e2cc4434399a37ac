/*
 * Gives out the time and the pauses, from a test's replacements when they are set and from the
 * platform's functions otherwise.
 */
#include "common/clock.h"

#include <atomic>

namespace sysclock {
namespace {
LocalTime g_fixed;
std::atomic<bool> g_hasFixed{false};
std::atomic<PauseHook> g_pauseHook{nullptr};
}  // namespace

// The system's own clock and wait, in clock_win.cpp / clock_posix.cpp.
LocalTime SystemNow();
void SystemPause(uint32_t ms);

LocalTime Now() { return g_hasFixed ? g_fixed : SystemNow(); }

void SetFixedTime(const LocalTime* t) {
  if (t) g_fixed = *t;
  g_hasFixed = t != nullptr;
}

void Pause(uint32_t ms) {
  // Loaded once, so the pointer tested is the one called.
  if (PauseHook h = g_pauseHook.load()) {
    h(ms);
    return;
  }
  SystemPause(ms);
}

void SetPauseHook(PauseHook hook) { g_pauseHook = hook; }

}  // namespace sysclock
