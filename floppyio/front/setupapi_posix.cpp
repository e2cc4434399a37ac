// Natively there is no device installer: only the simulated classes answer.
#include "floppyio/front/setupapi.h"

namespace front {
bool BindSystemSetupApi(SetupApi*) { return false; }
void UnbindSystemSetupApi() {}
}  // namespace front
