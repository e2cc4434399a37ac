// The line-information dump, byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "docbridge/docbridge.h"
#include "docbridge/tests/dump_rows.h"
#include "testsupport/testsupport.h"

namespace {

class Dump : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TMPDIR", dir_.path().c_str(), 1); }
  void TearDown() override { unsetenv("TMPDIR"); }
  std::string Read() {
    auto b = testsupport::ReadFileBytes(dir_.file("gyoinfo.tmp"));
    return std::string(b.begin(), b.end());
  }
  testsupport::TempDir dir_;
};

TEST_F(Dump, SampleRowByItsOffsets) {
  auto bytes = dumprows::SampleRow();
  // The title holds %d with no argument behind it, so it has to be copied as text and not used as
  // a format.
  EXPECT_EQ(gyoInfoFileWrite("表%d", reinterpret_cast<const GyoInfo*>(bytes.data())), 0);
  EXPECT_EQ(Read(), dumprows::SampleDump());
}

TEST_F(Dump, EdgesOfTheLists) {
  GyoInfo* row = new GyoInfo{};
  row->kei[0].kind = 8;
  row->moji[0].code = 1;
  EXPECT_EQ(gyoInfoFileWrite("", row), 0);
  EXPECT_EQ(Read(), "タイトル:\n罫線行の指定がない\n000 end\n\n\n000 ctrl:改行   0\n");
  // Lists without their end run to index 499; the second dump replaces the first.
  *row = GyoInfo{};
  row->kind = 0xFFFF;
  for (auto& c : row->kei) c.kind = 2;
  for (auto& m : row->moji) m.code = 'x';
  EXPECT_EQ(gyoInfoFileWrite("t", row), 0);
  std::string d = Read();
  // Offset 11 is the length of the title line in a double-byte encoding: 8 bytes of katakana, the
  // colon, "t" and the newline.
  EXPECT_EQ(d.find("MS-WORD->RTFJ用に用意->罫線行だが通常行としてRTFJに出力\n"), 11u);
  EXPECT_NE(d.find("499 罫線だが罫線がないID->MS-WORD用に用意\n000 moji:x"), std::string::npos);
  EXPECT_NE(d.find("499 moji:x "), std::string::npos);
  EXPECT_EQ(d.find("500 "), std::string::npos);
  delete row;
  // A dump that cannot be written whole: 1.
  unlink(dir_.file("gyoinfo.tmp").c_str());
  // The old dump is unlinked first because symlink fails on an existing name.
  ASSERT_EQ(symlink("/dev/full", dir_.file("gyoinfo.tmp").c_str()), 0);
  auto bytes = dumprows::SampleRow();
  EXPECT_EQ(gyoInfoFileWrite("x", reinterpret_cast<const GyoInfo*>(bytes.data())), 1);
  // No folder to write in: 1.
  setenv("TMPDIR", dir_.file("no/such").c_str(), 1);
  GyoInfo empty{};
  EXPECT_EQ(gyoInfoFileWrite("x", &empty), 1);
  setenv("TMPDIR", ("/" + std::string(300, 'd')).c_str(), 1);
  EXPECT_EQ(gyoInfoFileWrite("x", &empty), 1);
}

}  // namespace
