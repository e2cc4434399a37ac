#include "outside/meter/meter.h"

namespace meter {
// No screen natively: the meter is silent and never cancels.
void WindowOpen(int16_t, const char*, const char*) {}
bool WindowMove(int16_t) { return false; }
void WindowClose() {}
}  // namespace meter
