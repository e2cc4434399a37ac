// Which floppy driver the service's ImagePath names.
#include <gtest/gtest.h>

#include "common/registry.h"

namespace {

TEST(MachType, DriverKindOfImagePath) {
  struct Case {
    const char* path;
    int kind;
    bool zq;
  } cases[] = {
      {"System32\\DRIVERS\\NECPFLPY.SYS", 2, false},
      {"system32\\drivers\\necpflpy.sys", 2, false},
      {"System32\\DRIVERS\\FjFlpy.sys", 3, false},
      {"System32\\DRIVERS\\zqflpy.sys", 4, true},
      {"System32\\DRIVERS\\ZQFLPY.SYS", 4, true},
      {"System32\\DRIVERS\\flpydisk.sys", 4, false},
      {"", 4, false},
      {nullptr, 4, false},
      // A trail byte that looks like a capital letter is not lower-cased into a match.
      {"\x83" "NECPFLPY.SYS", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "(null)");
    EXPECT_EQ(FloppyDriverKindOfImagePath(c.path), c.kind);
    EXPECT_EQ(ImagePathIsZqflpy(c.path), c.zq);
  }
}

}  // namespace
