#include "platterlib/codes/ebcdic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/kanjifld.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::FromHex;

class EbcdicTest : public ::testing::Test {
 protected:
  void SetUp() override { codes::ResetState(); }
  void TearDown() override { codes::ResetState(); }
};

std::vector<uint8_t> TableFile(const char* magic, uint8_t fill, size_t size = 262) {
  std::vector<uint8_t> v(size, fill);
  if (size) std::memcpy(v.data(), magic, std::min<size_t>(6, size));
  return v;
}

TEST_F(EbcdicTest, BuiltInTablesAreInversePermutations) {
  bool seen[256] = {};
  for (int i = 0; i < 256; ++i) {
    uint8_t e = codes::kAsciiToEbcdic[i];
    EXPECT_FALSE(seen[e]) << i;
    seen[e] = true;
    EXPECT_EQ(codes::kEbcdicToAscii[e], i);
  }
  struct { uint8_t ebcdic, ascii; } rows[] = {
      {0x40, 0x20}, {0x4B, 0x2E}, {0xC1, 0x41}, {0x57, 0x61}, {0x81, 0xB1}, {0xF0, 0x30},
      {0x59, 0x62}, {0xB0, 0x7A}, {0xE0, 0x24}, {0x4F, 0x21}, {0xFF, 0xFF}, {0x00, 0x00}};
  for (auto r : rows) {
    EXPECT_EQ(i_a(r.ebcdic), r.ascii) << std::hex << int(r.ebcdic);
    EXPECT_EQ(a_i(r.ascii), r.ebcdic) << std::hex << int(r.ascii);
  }
}

// All 256 codes both ways against the table as described (tests/data/ebcdic_builtin.hex),
// through the tables and through the byte routines; test fixtures are built with these.
TEST_F(EbcdicTest, BuiltInTablesMatchTheDescribedTableEverywhere) {
  const std::vector<uint8_t> file = testsupport::ReadFileBytes(
      testsupport::SourceDir() + "/platterlib/codes/tests/data/ebcdic_builtin.hex");
  const std::vector<uint8_t> ref = FromHex(std::string(file.begin(), file.end()));
  ASSERT_EQ(ref.size(), 256u);
  int wrong = 0;
  for (int pc = 0; pc < 256; ++pc) {
    const uint8_t e = ref[size_t(pc)];
    uint8_t a = uint8_t(pc), b = 0, back = 0;
    atoen(&b, &a, 1);
    etoan(&back, &e, 1);
    if (codes::kAsciiToEbcdic[pc] != e || codes::kEbcdicToAscii[e] != pc || a_i(uint8_t(pc)) != e ||
        i_a(e) != pc || b != e || back != pc) {
      ADD_FAILURE() << std::hex << "PC " << pc << " <-> EBCDIC " << int(e);
      ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(EbcdicTest, CodeKindAndLock) {
  uint8_t in[4] = {0xC1, 0xC2, 0xF1, 0x40}, out[4];
  etoan(out, in, 4);
  EXPECT_EQ(testsupport::ToHex(out, 4), testsupport::ToHex(FromHex("41 42 31 20").data(), 4));
  EXPECT_EQ(filchr_get(), 0x40);

  code_init(1);
  EXPECT_EQ(code_chg_get(), 1);
  EXPECT_EQ(filchr_get(), 0x20);
  etoan(out, in, 4);
  EXPECT_EQ(0, std::memcmp(out, in, 4));  // passes unchanged
  EXPECT_EQ(i_a(0xC1), 0xC1);
  _etoan(out, in, 4);                      // labels convert whatever the kind
  EXPECT_EQ(out[0], 0x41);

  code_init2(0, 1);
  code_init(1);                            // locked: ignored
  EXPECT_EQ(code_chg_get(), 0);
  EXPECT_EQ(filchr_get(), 0x40);
  code_init2(1, 0);
  EXPECT_EQ(code_chg_get(), 1);
  code_init(2);
  EXPECT_EQ(filchr_get(), 0x40);           // only kind 1 has the PC blank

  // In place and n <= 0.
  code_init(0);
  uint8_t buf[3] = {0x41, 0x42, 0x43};
  atoen(buf, buf, 3);
  EXPECT_EQ(buf[0], 0xC1);
  atoen(buf, buf, 0);
  atoen(buf, buf, -5);
  EXPECT_EQ(buf[2], 0xC3);
}

TEST_F(EbcdicTest, CodeTableFiles) {
  testsupport::TempDir dir;
  std::string folder = dir.file("");  // ends in the separator
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> etoa;  // none: no file
    std::optional<std::vector<uint8_t>> atoe;
    bool etoaLoaded, atoeLoaded;
  } cases[] = {
      {"both good", TableFile("IBETOA", 0x11), TableFile("IBATOE", 0x22), true, true},
      {"etoa 261 bytes", TableFile("IBETOA", 0x11, 261), TableFile("IBATOE", 0x22), false, true},
      {"long files: first 262 bytes", TableFile("IBETOA", 0x11, 300), TableFile("IBATOE", 0x22, 1000), true, true},
      {"magic of the other direction", TableFile("IBATOE", 0x11), TableFile("IBETOA", 0x22), false, false},
      {"missing etoa", std::nullopt, TableFile("IBATOE", 0x22), false, true},
      {"empty files", TableFile("", 0, 0), TableFile("", 0, 0), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir.file("QBNETOA.TBL").c_str());
    std::remove(dir.file("QBNATOE.TBL").c_str());
    if (c.etoa) testsupport::WriteFileBytes(dir.file("QBNETOA.TBL"), *c.etoa);
    if (c.atoe) testsupport::WriteFileBytes(dir.file("QBNATOE.TBL"), *c.atoe);
    EXPECT_EQ(code_tblset(folder.c_str(), 1), 0);
    EXPECT_EQ(i_a2(0xC1), c.etoaLoaded ? 0x11 : 0x41);
    EXPECT_EQ(a_i2(0x41), c.atoeLoaded ? 0x22 : 0xC1);
    uint8_t in[2] = {0xC1, 0xF0}, out[2];
    etoan2(out, in, 2);
    EXPECT_EQ(out[1], c.etoaLoaded ? 0x11 : 0x30);
    // The suffix-less routines never use the files.
    EXPECT_EQ(i_a(0xC1), 0x41);
  }
  // Flag 0 unloads; code kind 1 passes bytes unchanged even with tables loaded.
  testsupport::WriteFileBytes(dir.file("QBNETOA.TBL"), TableFile("IBETOA", 0x11));
  code_tblset(folder.c_str(), 1);
  code_init(1);
  EXPECT_EQ(i_a2(0xC1), 0xC1);
  code_init(0);
  EXPECT_EQ(i_a2(0xC1), 0x11);
  code_tblset(folder.c_str(), 0);
  EXPECT_EQ(i_a2(0xC1), 0x41);
}

}  // namespace

// The run routines take two bytes a lookup on longer runs: every length, in place, and with
// the output overlapping the input either way, they give what a walk byte by byte gives.
TEST_F(EbcdicTest, RunsGiveWhatAByteByByteWalkGives) {
  using Run = void (*)(void*, const void*, int16_t);
  static uint8_t blanked[256];  // ibtosj's rule: what comes out below 0x20 is a blank
  for (int i = 0; i < 256; ++i)
    blanked[i] = codes::kEbcdicToAscii[i] < 0x20 ? 0x20 : codes::kEbcdicToAscii[i];
  struct {
    const char* name;
    Run run;
    const uint8_t* table;
    int16_t kind;  // code kind in force (1: the routines copy)
  } cases[] = {
      {"etoan", etoan, codes::kEbcdicToAscii, 0},   {"atoen", atoen, codes::kAsciiToEbcdic, 0},
      {"_etoan", _etoan, codes::kEbcdicToAscii, 1}, {"_atoen", _atoen, codes::kAsciiToEbcdic, 1},
      {"etoan2", etoan2, codes::kEbcdicToAscii, 0}, {"etoan, copy", etoan, nullptr, 1},
      {"ibtosj kind 0", [](void* d, const void* s, int16_t n) {
         ibtosj(static_cast<char*>(d), static_cast<const uint8_t*>(s), n, n, 0);
       }, blanked, 0},
      {"FieldToSjis kind 0", [](void* d, const void* s, int16_t n) {
         static codes::FieldToSjis conv;  // tables held across calls, as a record loop does
         conv.Convert(static_cast<char*>(d), static_cast<const uint8_t*>(s), n, n, 0);
       }, blanked, 0},
  };
  std::vector<uint8_t> bytes(64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (const auto& c : cases) {
    code_init2(c.kind, 0);
    for (int16_t n = 0; n <= 40; ++n) {
      for (int shift : {0, -1, 1, -9, 9, 64}) {  // output at input + shift (64: apart)
        std::vector<uint8_t> mine(bytes.size() + 160), walk;
        std::memcpy(mine.data() + 80, bytes.data(), bytes.size());
        walk = mine;
        uint8_t* s = walk.data() + 80;
        uint8_t* d = s + shift;
        if (!c.table) std::memmove(d, s, static_cast<size_t>(n));
        else
          for (int k = 0; k < n; ++k) d[k] = c.table[s[k]];
        c.run(mine.data() + 80 + shift, mine.data() + 80, n);
        ASSERT_EQ(mine, walk) << c.name << " n=" << n << " shift=" << shift;
      }
    }
  }
}
