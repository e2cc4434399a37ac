#include "outside/faultbox/faultbox.h"

namespace faultbox {
// No screen natively: the dialog goes on (0) unless a test script answers.
int16_t ShowDialog(int16_t, int16_t, const char*) { return 0; }
}  // namespace faultbox
