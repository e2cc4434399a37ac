// Every name of platterlib.def is exported by the DLL that the programs load.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/testsupport.h"

namespace {

TEST(PlatterlibExports, EveryDefNameResolves) {
  auto names = testsupport::DefExportNames(testsupport::BinaryDir() + "\\platterlib\\platterlib.def");
  HMODULE dll = LoadLibraryA((testsupport::BinaryDir() + "\\bin\\platterlib.dll").c_str());
  ASSERT_NE(dll, nullptr);
  for (const auto& n : names) EXPECT_NE(GetProcAddress(dll, n.c_str()), nullptr) << n;
  EXPECT_NE(GetProcAddress(dll, "PlatterlibVersion"), nullptr);
  FreeLibrary(dll);
}

}  // namespace
