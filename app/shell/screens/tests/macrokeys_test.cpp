/*
 * Checks the macro writer's tables of keys and values against the automation library's own table,
 * so that the writer cannot offer a line the library does not list.
 */
#include "app/shell/screens/macrowriter.h"

#include <gtest/gtest.h>

#include <set>

#include "scriptapi/paramkeys.h"

namespace {

TEST(MacroWriterKeys, EveryKeyAndValueIsOneTheLibraryAccepts) {
  std::set<std::pair<std::string, std::string>> fixed;
  std::set<std::string> free;
  for (const scriptapi::ConvParamRow* r = scriptapi::ConvParamTable; r->key; ++r) {
    // A negative code marks a key with a free value; any other row allows one fixed value, so such
    // a key may have several rows.
    if (r->code < 0) free.insert(r->key);
    else fixed.insert({r->key, r->value});
  }
  for (const auto& [k, v] : macro::FixedValues()) {
    EXPECT_TRUE(fixed.count({k, v})) << k << " " << v;
  }
  std::set<std::string> drives = {"ID", "BD", "FD", "PD", "CD"};
  for (const std::string& k : macro::FreeKeys()) {
    if (drives.count(k)) {
      for (const char* v : {"FDD0", "FDD1", "HDD0", "HDD1"})
        EXPECT_TRUE(fixed.count({k, v})) << k << " " << v;
    } else if (k != "OPT-HDD_NO") {  // read by the library from its own "IDE-HDDd-p" form
      EXPECT_TRUE(free.count(k)) << k;
    }
  }
}

}  // namespace
