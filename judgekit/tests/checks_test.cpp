// The signature checks that read nothing, the CP/M directory tests and the Mac medium kind over
// block images in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "judgekit/internal.h"

namespace {

using namespace judgekit;

FdDiskParm Zone(int16_t media, int16_t n, int16_t spt) {
  FdDiskParm z;
  std::memset(&z, 0, sizeof z);
  z.media = media;
  z.sizeCode = n;
  z.sectorsPerTrack = spt;
  return z;
}

struct Rows {
  JudgeResult r[kJudgeRows];
  Rows() {
    for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
  }
};

TEST(Checks, CanowordFirstBytePerDensityClass) {
  struct C {
    uint8_t first;
    int16_t media;  // 14 2D, 13 2HD, 12 2DD, 0 none
    int16_t answer, subType;  // subType of the answer's row, -1: none written
  };
  const C cases[] = {
      {0x00, 13, 29, 2},  {0x40, 13, 29, 2},  {0x46, 13, 29, 2}, {0x57, 13, 31, 3},
      {0xCB, 13, 60, 1},  {0x50, 13, 32, 1},  {0x11, 13, 0, -1}, {0x46, 12, 28, -1},
      {0xCB, 12, 61, -1}, {0x50, 12, 32, -1}, {0x46, 14, 33, -1}, {0x99, 14, 0, -1},
      {0x46, 0, 30, -1},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.first) << " on " << c.media);
    Rows rows;
    uint8_t b[1024] = {c.first};
    EXPECT_EQ(chkCanowordId(0, b, Zone(c.media, 3, 8), rows.r), c.answer);
    for (int i = 0; i < kJudgeRows; ++i)
      EXPECT_EQ(rows.r[i].subType, i == c.answer && c.subType >= 0 ? c.subType : 0) << i;
  }
}

TEST(Checks, DosFatMediaBytes) {
  struct C {
    uint8_t b0;
    int16_t media, n;
    int16_t answer, medium;
  };
  const C cases[] = {{0xF0, 12, 2, 42, 19}, {0xFE, 12, 2, 42, 16}, {0xF9, 13, 3, 42, 18},
                     {0xFB, 13, 2, 42, 15}, {0xFD, 13, 3, 42, 16}, {0xFD, 13, 1, 0, 0},
                     {0xFA, 12, 2, 0, 0},   {0xE9, 12, 2, 0, 0}};
  for (const C& c : cases) {
    SCOPED_TRACE(int(c.b0));
    Rows rows;
    uint8_t b[1024] = {c.b0, 0xFF, 0xFF};
    EXPECT_EQ(chkDosFat(0, b, Zone(c.media, c.n, 9), rows.r), c.answer);
    EXPECT_EQ(rows.r[42].medium, c.medium);
  }
  Rows rows;
  uint8_t b[1024] = {0xF9, 0xFF, 0xFE};
  EXPECT_EQ(chkDosFat(0, b, Zone(12, 2, 9), rows.r), 0);
}

TEST(Checks, DirectoriesAndLabels) {
  Rows rows;
  uint8_t b[1024];
  std::memset(b, 0xE5, sizeof b);
  const char* names[] = {"DOC", "GRP", "IMG", "IDX", "ADR"};
  for (int i = 0; i < 5; ++i) std::memcpy(b + 32 * i, names[i], 3);
  // Five present, "TIM" absent: neither four nor nine.
  EXPECT_EQ(chkMini7Dir(0, b, Zone(13, 2, 15), rows.r), 0);
  EXPECT_EQ(rows.r[0].medium, 3);  // the medium rule writes row 0 on no match
  // A label whose extent says cylinder 77 is refused before any read.
  uint8_t label[256];
  std::memset(label, 0x40, sizeof label);
  const uint8_t extent[5] = {0xF7, 0xF7, 0xF0, 0xF0, 0xF1};
  std::memcpy(label + 28, extent, 5);
  Ops() = {};
  EXPECT_EQ(chkLanplanExtent(0, Zone(13, 1, 26), label), 0);
  EXPECT_EQ(Ops().opens, 0u);
  EXPECT_EQ(chkShoinBitTable(reinterpret_cast<const uint8_t*>("#S#H#O#I#N!!#B#I#T!!#T#A#B#L#E")), 1);
  uint8_t ibm[1024] = {0x40, 0xC4, 0xD9, 0xF1};
  EXPECT_EQ(chkIbmLabel(0, ibm, Zone(5, 0, 26)), 44);
  EXPECT_EQ(chkJisIbmLabel(0, ibm, Zone(5, 0, 26)), 0);
}

TEST(Checks, ZoneGeometryFillsOnlyItsBytes) {
  FdDiskParm z;
  std::memset(&z, 0x77, sizeof z);
  const int16_t t[3] = {12, 1, 16};
  setZoneGeometry(&z, t, 3);
  EXPECT_EQ(z.first, 3);
  EXPECT_EQ(z.media, 12);
  int16_t table[44];
  std::memcpy(table, z.rest, sizeof table);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(table[i], i + 1);
  for (int i = 16; i < 44; ++i) EXPECT_EQ(table[i], 0);
}

uint8_t* Entry(uint8_t* s, int i) { return s + 32 * i; }
void Used(uint8_t* e, const char* name, std::initializer_list<uint8_t> blocks) {
  std::memset(e, 0, 32);
  std::memcpy(e + 1, name, 11);
  int i = 16;
  for (uint8_t b : blocks) e[i++] = b;
}

TEST(CpmDirectory, EntriesAndSectors) {
  uint8_t s[512];
  std::memset(s, 0xE5, sizeof s);
  EXPECT_EQ(cpmDirEntries(s, 16), 8);  // the first entry never used: empty, not CP/M
  EXPECT_EQ(cpmDirSector(512, s), 0);
  Used(Entry(s, 0), "HELLO   TXT", {2, 0, 3, 0});
  Used(Entry(s, 1), "A       COM", {4});
  Used(Entry(s, 2), "B       COM", {5, 6, 7});
  EXPECT_EQ(cpmDirEntries(s, 16), 14);
  EXPECT_EQ(cpmDirSector(512, s), 1);
  // A used entry after a never-used one: not a directory.
  Used(Entry(s, 5), "LATE    DAT", {9});
  EXPECT_EQ(cpmDirEntries(s, 16), 0);
  // An erased entry is valid whatever its name holds.
  std::memset(Entry(s, 5), 0xE5, 32);
  Entry(s, 3)[0] = 0xE5;
  Entry(s, 3)[1] = 0x01;
  Entry(s, 3)[2] = 0x02;
  EXPECT_EQ(cpmDirEntries(s, 16), 14);
  // Allocation maps: 02 00 03 00 ascends as 16-bit numbers; 03 00 02 00 in neither reading.
  uint8_t e[32] = {};
  std::memcpy(e + 1, "X       Y  ", 11);
  e[16] = 2; e[18] = 3;
  int16_t kind = -1;
  EXPECT_EQ(cpmDirEntry(e, &kind), 1);
  EXPECT_EQ(kind, 4);
  e[16] = 3; e[18] = 2;
  EXPECT_EQ(cpmBlocks16(e), 0);
  EXPECT_EQ(cpmBlocks8(e), 0);
  const int16_t zeros_then[4] = {0, 5, 0, 0};
  EXPECT_EQ(cpmBlockListOk(zeros_then, 4), 0);
  const int16_t negative[3] = {5, -3, 0};
  EXPECT_EQ(cpmBlockListOk(negative, 3), 0);
  EXPECT_EQ(cpmDirSector(0, s), 0);
  EXPECT_EQ(cpmDirSector(4096, s), 0);
}

// Block images in memory for the Mac medium kind.
std::map<uint32_t, std::vector<uint8_t>>* g_medium = nullptr;
uint32_t g_reads = 0;
int16_t FakeRead(void*, int16_t bytes, uint32_t block, uint8_t* out) {
  ++g_reads;
  if (bytes <= 0 || bytes > 2048) return 1;
  std::vector<uint8_t>& m = (*g_medium)[0];
  const size_t at = size_t{block} * static_cast<size_t>(bytes);
  if (at + bytes > m.size()) return 1;
  std::memcpy(out, m.data() + at, bytes);
  return 0;
}

class MacKind : public ::testing::Test {
 protected:
  void SetUp() override {
    g_medium = &media_;
    media_[0].assign(4 << 20, 0);
    g_reads = 0;
    SetMacReaderForTests(FakeRead);
  }
  void TearDown() override { SetMacReaderForTests(nullptr); }
  std::vector<uint8_t>& M() { return media_[0]; }
  int16_t Kind() {
    int16_t kind = -1;
    macMediaKind(nullptr, &kind);
    return kind;
  }
  std::map<uint32_t, std::vector<uint8_t>> media_;
};

TEST_F(MacKind, UnpartitionedAndBootSectors) {
  M()[1024] = 'B';
  M()[1025] = 'D';
  EXPECT_EQ(Kind(), 1);
  M()[1024 + 0x7C] = 'H';
  M()[1024 + 0x7D] = '+';
  EXPECT_EQ(Kind(), 3);
  M()[0] = 0xEB;
  g_reads = 0;
  EXPECT_EQ(Kind(), 2);
  EXPECT_EQ(g_reads, 2u);
}

TEST_F(MacKind, PartitionedBySizeOfBlocks) {
  struct C {
    uint16_t size;
    int16_t kind;
  };
  // Block sizes read from the medium: only 512, 1024 and 2048 fit the buffers; others and 0
  // answer kind 2 without dividing by zero or reading past a buffer.
  const C cases[] = {{512, 1}, {1024, 1}, {2048, 1}, {0, 2}, {256, 2}, {4096, 2}, {1536, 2},
                     {65535, 2}};
  for (const C& c : cases) {
    SCOPED_TRACE(c.size);
    std::fill(M().begin(), M().end(), 0);
    M()[0] = 'E';
    M()[1] = 'R';
    M()[2] = static_cast<uint8_t>(c.size >> 8);
    M()[3] = static_cast<uint8_t>(c.size);
    M()[2048] = 'P';
    M()[2049] = 'M';
    M()[3 * 1024 * 4] = 'B';  // a master directory block well inside the medium
    M()[3 * 1024 * 4 + 1] = 'D';
    EXPECT_EQ(Kind(), c.kind);
  }
}

TEST_F(MacKind, NoMasterBlockFallsBackAfterItsSearch) {
  g_reads = 0;
  EXPECT_EQ(Kind(), 2);
  EXPECT_EQ(findHfsMdb(nullptr, 512), 0u);
  EXPECT_EQ(findHfsMdb(nullptr, 0), 0u);
  EXPECT_EQ(findHfsMdb(nullptr, 3000), 0u);
}

}  // namespace
