// Shared by the kanji tests: a fresh code state per test and the generated kanji tables.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/kanji.h"
#include "testsupport/testsupport.h"

namespace codestest {

// The folder of the deliverables (JIS.TBL, IBM.TBL), ending in a separator.
inline std::string TableFolder() {
  std::string bin = testsupport::BinaryDir();
  char sep = bin.find('\\') != std::string::npos ? '\\' : '/';
  return bin + sep + "bin" + sep;
}

// Upper-case hex digits without separators.
inline std::string Hex(const void* p, size_t n) {
  std::string out;
  for (char c : testsupport::ToHex(static_cast<const uint8_t*>(p), n))
    if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
inline std::string Hex(const std::string& s) { return Hex(s.data(), s.size()); }
inline std::string Bytes(const std::string& hex) {
  auto v = testsupport::FromHex(hex);
  return std::string(v.begin(), v.end());
}
inline std::string HexOf(const std::string& hex) { return Hex(Bytes(hex)); }

// A .KTB: header, block A (sorted by Shift-JIS), block B (sorted by office code), settings.
struct KtbEntry {
  uint16_t sjis, office;
};
std::vector<uint8_t> MakeKtb(std::vector<KtbEntry> entries, int countField = -1,
                             bool settings = true);

class CodesTest : public ::testing::Test {
 protected:
  void SetUp() override { codes::ResetState(); }
  void TearDown() override { codes::ResetState(); }
  void LoadTables() { ASSERT_EQ(kan_init(TableFolder().c_str()), 0) << TableFolder(); }
};

}  // namespace codestest
