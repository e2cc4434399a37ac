/*
 * Runs a progress meter as a start, add, end sequence over one shared state. meterStart stores the
 * total that meterAdd needs to scale each position before it reaches the window functions. In test
 * mode the same three calls bypass the window and append events instead, and the answer comes from
 * cancelAt.
 */
#include "outside/meter/meter.h"

#include <cstdio>
#include <cstdlib>

namespace meter {

// The window side: meter_win.cpp on Windows, nothing natively.
void WindowOpen(int16_t total, const char* title, const char* text);
bool WindowMove(int16_t perMille);  // true when the user cancelled
void WindowClose();

namespace {
struct State {
  bool test = false;
  int16_t cancelAt = -1;
  int16_t total = 0;
  bool open = false;
  std::vector<Event> log;
  std::string logPath;
};
State& S() {
  static State s;
  return s;
}
void Append(const Event& e) {
  State& s = S();
  s.log.push_back(e);
  if (s.logPath.empty()) return;
  if (FILE* f = std::fopen(s.logPath.c_str(), "ab")) {
    if (e.what == 'S')
      std::fprintf(f, "start %d\n", e.value);
    else if (e.what == 'A')
      std::fprintf(f, "add %d -> %d\n", e.value, e.answer);
    else
      std::fprintf(f, "end\n");
    std::fclose(f);
  }
}
}  // namespace

// Position 50 of 200 gives 50 * 1000 / 200 = 250. A total of zero or less counts as full, which
// also keeps the division from seeing a zero; a negative position of a positive total gives 0.
int16_t FillPerMille(int16_t position, int16_t total) {
  if (total <= 0 || position >= total) return position > 0 || total <= 0 ? 1000 : 0;
  if (position <= 0) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(position) * 1000 / total);
}

void StartTestMode(int16_t cancelAt) {
  State& s = S();
  s.test = true;
  s.cancelAt = cancelAt;
  s.log.clear();
}
// Replaces the whole state, so the log path, the total and the open flag go back to their defaults
// too.
void StopTestMode() { S() = State{}; }
const std::vector<Event>& Log() { return S().log; }

void StartTestModeFromEnvironment() {
  StartTestModeFrom(std::getenv("VELMORA_METER_CANCEL_AT"), std::getenv("VELMORA_METER_LOG"));
}

void StartTestModeFrom(const char* at, const char* log) {
  if (!at && !log) return;
  // atoi turns text without a leading number into 0, which cancels from position 0 on.
  StartTestMode(at ? static_cast<int16_t>(std::atoi(at)) : -1);
  if (log) S().logPath = log;
}

}  // namespace meter

extern "C" void meterStart(int16_t total, const char* title, const char* text) {
  auto& s = meter::S();
  s.total = total;
  s.open = true;
  if (s.test) {
    meter::Append({'S', total, 0, title ? title : "", text ? text : ""});
    return;
  }
  meter::WindowOpen(total, title ? title : "", text ? text : "");
}

extern "C" int16_t meterAdd(int16_t position) {
  auto& s = meter::S();
  int16_t answer = 0;
  if (s.test) {
    // With cancelAt 50, position 49 answers 0 and 50 answers 1. Each call is judged on its own, so
    // a later, lower position answers 0 again.
    answer = s.cancelAt >= 0 && position >= s.cancelAt ? 1 : 0;
    meter::Append({'A', position, answer, {}, {}});
    return answer;
  }
  // Without a meterStart before it, or after meterEnd, the call does nothing and reports no
  // cancel.
  if (!s.open) return 0;
  return meter::WindowMove(meter::FillPerMille(position, s.total)) ? 1 : 0;
}

extern "C" void meterEnd() {
  auto& s = meter::S();
  if (s.test) meter::Append({'E', 0, 0, {}, {}});
  else if (s.open) meter::WindowClose();
  s.open = false;
}
