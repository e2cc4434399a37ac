// After tools/wine-install: the product key, the floppy driver service and the binding of
// the real driver library, with nothing scripted.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/registry.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"

namespace {

TEST(Installed, ProductKeyAndDriverBinding) {
  regkey_s* product = RegKeyTryOpenProduct();
  ASSERT_NE(product, nullptr) << "run tools/wine-install first";
  regkey_s* config = RegKeyOpenSub(product, "Config", 0);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(RegKeyGetDword(config, "Dll"), 9999u);
  EXPECT_EQ(RegKeyGetDword(config, "通信ONLY"), 0u);
  char* path = RegKeyGetStr(config, "PATH");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path[0], 'Z');
  delete[] path;
  RegKeyClose(config);
  RegKeyClose(product);
  char* machine = GetConfigMachine();
  ASSERT_NE(machine, nullptr);
  EXPECT_STREQ(machine, "専用ドライバを使用する");
  delete[] machine;

  EXPECT_EQ(GetFloppyDriverKind(), 4);
  EXPECT_EQ(GetFdcMachineType(), -3);  // the standard driver, not zqflpy.sys
  // Wine reports a Windows after XP: the standard driver gets rawfddXP.
  BeginRAWFDDIO(0);
  EXPECT_EQ(isRAWFDDIO(), 1);
  EXPECT_EQ(rawfddio::BoundLibrary(), 4);
  EXPECT_EQ(GetBufferSize(), 8192);
  EXPECT_EQ(getdevlist()[0], 0x4190);  // unit 0 as drive A:
  EXPECT_EQ(isPC98(), 0);
}

}  // namespace
