#include "platterlib/codes/codes_state.h"

namespace codes {

constinit State g_state;

void ResetState() { g_state = State(); }

}  // namespace codes
