// Screens are started by 32-bit command codes through the module's code table. A launcher
// takes the parent window: with none it creates the screen object and answers it (the
// caller runs or embeds it); with one it runs the screen modally, deletes it and answers
// the modal result. Answers are pointer-sized: a 64-bit object address must fit.
#pragma once
#include <cstdint>

#include "common/codetbl.h"
#include "platform/classlib/classlib.h"

using ScreenLauncher = INT_PTR (*)(CWnd* parent);
using PlanStepLauncher = INT_PTR (*)(CWnd* parent, uint32_t step);  // 0x23000000

inline ScreenLauncher FindLauncher(uint32_t code) {
  return reinterpret_cast<ScreenLauncher>(CodeTblGet(code));
}
