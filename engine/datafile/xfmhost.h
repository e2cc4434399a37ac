// What the record converters ask of the engine around them: the current job code and
// options, and questions to the user. The engine core fills it; until then the defaults
// answer job code 0, options 0 and "no" to every question.
#pragma once
#include <cstdint>

namespace datafile {

struct XfmHost {
  // Job code of the current parameter block (`qbnprm_s`).
  uint32_t (*jobCode)(void* ctx) = nullptr;
  // Year-2000 options AD2000, ADYY and ADYY1900 of the option block.
  void (*year2000)(void* ctx, uint8_t* ad2000, int16_t* adyy, int16_t* adyy1900) = nullptr;
  // Shows a catalogue message with yes/no buttons; 6 is yes.
  int (*ask)(void* ctx, int message) = nullptr;
  void* ctx = nullptr;
};

// The run's host (nullptr puts the defaults back).
void SetXfmHost(const XfmHost* host);
const XfmHost& CurrentXfmHost();

uint32_t HostJobCode();
void HostYear2000(uint8_t* ad2000, int16_t* adyy, int16_t* adyy1900);
int HostAsk(int message);

}  // namespace datafile
