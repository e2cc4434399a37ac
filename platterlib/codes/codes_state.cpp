#include "platterlib/codes/codes_state.h"

#include "platterlib/codes/codes_internal.h"

namespace codes {

constinit State g_state;

void ResetState() { g_state = State(); }

void TablesChanged() { ++g_state.generation; }

}  // namespace codes
