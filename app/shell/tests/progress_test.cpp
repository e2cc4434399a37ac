// The run: RunJob, the progress dialog and its callbacks.
#include <gtest/gtest.h>

#include "app/shell/run/progressdlg.h"
#include "app/shell/run/runjob.h"
#include "app/shell/tests/framework_test.h"

namespace {

TEST(Progress, Builds) { SUCCEED(); }

}  // namespace
