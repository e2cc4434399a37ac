// Every name of XFM.def is exported by the engine DLL that the programs load.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/testsupport.h"

namespace {

TEST(XfmExports, EveryDefNameResolves) {
  auto names = testsupport::DefExportNames(testsupport::BinaryDir() + "\\engine\\XFM.def");
  HMODULE dll = LoadLibraryA((testsupport::BinaryDir() + "\\bin\\XFM.dll").c_str());
  ASSERT_NE(dll, nullptr);
  for (const auto& n : names) EXPECT_NE(GetProcAddress(dll, n.c_str()), nullptr) << n;
  EXPECT_NE(GetProcAddress(dll, "XfmVersion"), nullptr);
  FreeLibrary(dll);
}

}  // namespace
