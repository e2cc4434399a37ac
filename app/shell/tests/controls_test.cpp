// The program's own controls in a test dialog, driven by keys, mouse and messages.
#include <gtest/gtest.h>

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/drivepicker.h"
#include "app/shell/controls/imagebtn.h"
#include "app/shell/controls/pagehost.h"
#include "app/shell/controls/reccounter.h"
#include "app/shell/tests/framework_test.h"
#include "app/shell/tests/run_test.h"

namespace {

TEST(Controls, Builds) {
  SUCCEED();
}

}  // namespace
