// The control file of the input box.
#include "engine/core/bridge.h"
#include "engine/core/tests/enginetest.h"

namespace enginetest {
namespace {

TEST(ControlFile, IdsUpToTheFirstZero) {
  uint32_t ids[3] = {5001, 5003, 0x12345678};
  std::vector<uint8_t> bytes = xfm::ControlFileBytes(ids, 3);
  ASSERT_EQ(bytes.size(), 2048u);
  // Each id takes four bytes, so the second starts at byte 4, and 5003 is 0x138B.
  EXPECT_EQ(bytes[4], 0x8B);  // 5003 little-endian
  EXPECT_EQ(bytes[5], 0x13);
  EXPECT_EQ(xfm::ParseControlFile(bytes.data(), bytes.size()),
            (std::vector<uint32_t>{5001, 5003, 0x12345678}));
  // 2048 bytes hold 512 words, none of them zero here, yet only 511 ids may come back.
  std::vector<uint8_t> full(2048, 0x11);
  EXPECT_EQ(xfm::ParseControlFile(full.data(), full.size()).size(), 511u);
  // Three bytes are less than one id.
  EXPECT_TRUE(xfm::ParseControlFile(full.data(), 3).empty());
}

}  // namespace
}  // namespace enginetest
