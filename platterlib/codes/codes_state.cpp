#include "platterlib/codes/codes_state.h"

#include "platterlib/codes/codes_internal.h"

namespace codes {

constinit State g_state;

// The generation goes on counting, so that nothing made from the old tables is taken for
// current.
void ResetState() {
  const uint32_t generation = g_state.generation;
  g_state = State();
  g_state.generation = generation + 1;
}

void TablesChanged() { ++g_state.generation; }

}  // namespace codes
