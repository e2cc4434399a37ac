// KisyuMst.txt and Kisyu.txt from the judgement set: the same bytes as a maker list and a
// model list, and through the screen's selections.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/screens/fdctype_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto makers = fdctype::ReadMakers(text);
  if (makers.empty() || makers.back().number != fdctype::kJudgementMaker) abort();
  fdctype::Screen s(text, text);
  for (size_t i = 0; i < makers.size() && i < 8; ++i) {
    s.SelectMaker(static_cast<int>(i));
    const int n = static_cast<int>(s.ModelTexts().size());
    for (int m = -1; m <= n && m < 8; ++m) {
      s.SelectModel(m);
      for (int k = 0; k < 5; ++k) s.PressSlot(k);
    }
  }
  if (s.Chosen() <= 0) abort();
  return 0;
}
