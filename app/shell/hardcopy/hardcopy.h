// F8 and Print Screen on every screen: asks, prints and answers 0 when the user declined,
// else 1 (also when the print dialog was cancelled).
#pragma once
#include "app/shell/hardcopy/hardcopy_core.h"

int HardCopy();

namespace hardcopy {
// What the text block records, read from the registry, the system and the driver library.
Facts GatherFacts();
}  // namespace hardcopy
