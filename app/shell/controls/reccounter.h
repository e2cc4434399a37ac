// The six-digit record counter of the progress dialogs. It stores every value at once but
// asks for a repaint at most once per interval, so counting a record costs one tick read.
#pragma once
#include <cstdint>

#include "app/shell/controls/counterfmt.h"
#include "platform/classlib/classlib.h"

constexpr int32_t kCounterRedrawNow = static_cast<int32_t>(0x80000000u);

// Where the counter reads its milliseconds (tests put their own clock here; null: the
// system's).
using CounterTickSource = uint64_t (*)();
void SetCounterTickSource(CounterTickSource source);

class CRecordCounter : public CWnd {
 public:
  CRecordCounter(CWnd* parent, int id, int bitmapId);
  ~CRecordCounter() override;
  void SetValue(int32_t value);
  void SetInterval(uint32_t ms) { interval_ = ms; }
  int32_t Value() const { return value_; }
  int32_t Paints() const { return paints_; }  // for tests: how often it painted
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void Paint();
  HBITMAP bitmap_ = nullptr;
  int32_t value_ = 0;
  int32_t cellWidth_ = 0;
  int32_t cellHeight_ = 0;
  HPEN pen_ = nullptr;
  uint64_t lastRequest_ = 0;
  uint32_t interval_ = 200;
  int32_t paints_ = 0;
};
