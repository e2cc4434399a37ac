// The conditions the page lists depend on, read from the blocks, the registry and the
// machine; tests may fix them.
#pragma once
#include "app/shell/main/jobtables.h"

namespace pages {
TabConditions CurrentTabConditions();
// Fixes the conditions (null: read them again each time).
void SetTabConditions(const TabConditions* fixed);
}  // namespace pages
