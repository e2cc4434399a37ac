// The progress meter meter.dll: a window with a bar up to a total and a cancel button. Positions
// past the total show a full bar. A test mode logs the calls and cancels at a scripted position.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
void meterStart(int16_t total, const char* title, const char* text);
// Non-zero when the user has cancelled.
int16_t meterAdd(int16_t position);
void meterEnd();
}

namespace meter {

struct Event {
  char what;  // 'S' start (value = total), 'A' add (value = position), 'E' end
  int16_t value;
  int16_t answer;
  std::string title, text;  // start only
};

// Test mode: no window; meterAdd answers 1 from the first position at or past cancelAt
// (-1: never).
void StartTestMode(int16_t cancelAt);
void StopTestMode();
const std::vector<Event>& Log();
// The bar's fill in per mille for a position (0 to 1000; a position past the total is 1000).
int16_t FillPerMille(int16_t position, int16_t total);
// The DLL reads VELMORA_METER_CANCEL_AT and appends its log to VELMORA_METER_LOG.
void StartTestModeFromEnvironment();
// The same from the two values (nullptr: not set).
void StartTestModeFrom(const char* first, const char* log);

}  // namespace meter
