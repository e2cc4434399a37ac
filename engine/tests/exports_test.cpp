// Every name of XFM.def is exported by the engine DLL that the programs load.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

std::vector<std::string> DefNames(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> names;
  std::string line;
  bool inExports = false;
  while (std::getline(f, line)) {
    size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos || line[b] == ';') continue;
    std::string word = line.substr(b, line.find_first_of(" \t\r=@", b) - b);
    if (word == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (word == "LIBRARY") continue;
    if (inExports && !word.empty()) names.push_back(word);
  }
  return names;
}

TEST(XfmExports, EveryDefNameResolves) {
  std::string def = testsupport::BinaryDir() + "\\engine\\XFM.def";
  std::vector<std::string> names = DefNames(def);
  HMODULE dll = LoadLibraryA((testsupport::BinaryDir() + "\\bin\\XFM.dll").c_str());
  ASSERT_NE(dll, nullptr);
  for (const auto& n : names) EXPECT_NE(GetProcAddress(dll, n.c_str()), nullptr) << n;
  EXPECT_NE(GetProcAddress(dll, "XfmVersion"), nullptr);
  FreeLibrary(dll);
}

}  // namespace
