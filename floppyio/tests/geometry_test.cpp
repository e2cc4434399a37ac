// The interface's records and arithmetic, and the front end's own decisions.
#include <cstring>

#include "floppyio/tests/fd_env.h"
#include "sysroster/apps.h"

namespace fdtest {
namespace {

// Checks the sector arithmetic and the front end's own decisions. The geometry tests build a
// control block with Ctl, which fills its sector table through skewfact, and pass it straight to
// ltop, ptol and availRepeat. The FdFront tests describe a machine with UseIni, and some set its
// type with SetPcType, before they attach or open a drive. The open status and each drive's mode
// outlive the call that set them, so the order of calls within a test matters.
FdIoCtl Ctl(int16_t media, int16_t n, int16_t spt, int16_t skew) {
  FdIoCtl c;
  std::memset(&c, 0, sizeof c);
  c.mediaCode = media;
  c.sizeCode = n;
  c.sectorsPerTrack = spt;
  skewfact(spt, skew, c.sectorTable);
  return c;
}

TEST(FdGeometry, SkewTables) {
  struct Case {
    int16_t spt, skew;
    std::vector<int16_t> want;
  } cases[] = {
      {9, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {9, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {9, 2, {1, 3, 5, 7, 9, 2, 4, 6, 8}},
      {9, 3, {1, 4, 7, 2, 5, 8, 3, 6, 9}},
      {8, 2, {1, 3, 5, 7, 2, 4, 6, 8}},
      {1, 5, {1}},
  };
  for (const auto& c : cases) {
    int16_t t[28] = {};
    skewfact(c.spt, c.skew, t);
    EXPECT_EQ(std::vector<int16_t>(t, t + c.spt), c.want) << c.spt << "/" << c.skew;
  }
}

// Every logical sector of every medium code, size, track length and skew comes back.
TEST(FdGeometry, PtolUndoesLtopEverywhere) {
  // Only bit 2 of the code decides the head count below: 4, 5, 12, 13, 14 and 28 give two heads,
  // the others one.
  const int16_t medias[] = {0, 1, 4, 5, 8, 9, 10, 12, 13, 14, 28};
  for (int16_t media : medias)
    for (int16_t n = 0; n <= 3; ++n)
      for (int16_t spt = 1; spt <= 28; ++spt)
        for (int16_t skew : {0, 1, 2, 3, 5, 27}) {
          FdIoCtl c = Ctl(media, n, spt, skew);
          // Every number 1..spt is in the table once.
          std::vector<int> seen(spt + 1, 0);
          for (int i = 0; i < spt; ++i) {
            ASSERT_GE(c.sectorTable[i], 1);
            ASSERT_LE(c.sectorTable[i], spt);
            ++seen[c.sectorTable[i]];
          }
          for (int r = 1; r <= spt; ++r) ASSERT_EQ(seen[r], 1) << spt << "/" << skew;
          int heads = (media & 4) ? 2 : 1;
          // The largest case, 80 * 2 * 28 = 4480 sectors, still fits the int16_t that ltop takes.
          int total = 80 * heads * spt;
          for (int lsn = 0; lsn < total; ++lsn) {
            FdChs a;
            ASSERT_EQ(ltop(&c, static_cast<int16_t>(lsn), &a), 0);
            ASSERT_LT(a.head, heads);
            ASSERT_EQ(ptol(&c, &a), lsn) << media << " " << n << " " << spt << " " << skew;
          }
        }
}

TEST(FdGeometry, LtopWithoutSectorsPerTrack) {
  FdIoCtl c = Ctl(4, 2, 0, 0);
  // Starts at 7 so that the checks show ltop overwriting all three fields even though it returns
  // -1.
  FdChs a{7, 7, 7};
  EXPECT_EQ(ltop(&c, 5, &a), -1);
  EXPECT_EQ(a.cylinder, 0);
  EXPECT_EQ(a.head, 1);
  EXPECT_EQ(a.sector, 1);
}

TEST(FdGeometry, OneTransferTakesAtMostATrackAnd4096Bytes) {
  struct Case {
    int16_t n, spt, skew, sector, count, want;
  } cases[] = {
      {3, 8, 0, 1, 8, 4},     // 1024-byte sectors: 4
      {2, 18, 0, 1, 18, 8},   // 512: 8
      {0, 26, 0, 1, 26, 26},  // 128: the track
      {0, 28, 0, 1, 40, 28},  // the rest of the track, under 32
      {2, 9, 0, 7, 5, 3},     // from sector 7 of 9: 3 left
      {2, 9, 2, 1, 5, 1},     // skewed: one at a time
      {1, 16, 0, 1, 16, 16},  // 256 x 16 = 4096
  };
  // The result is bounded by both the rest of the track and 4096 bytes: size code 3 means 128 << 3
  // = 1024 bytes, so 4 sectors of the 8 asked for.
  for (const auto& c : cases) {
    FdIoCtl ctl = Ctl(4, c.n, c.spt, c.skew);
    FdChs a{0, 0, c.sector};
    EXPECT_EQ(availRepeat(&ctl, &a, c.count), c.want) << c.n << " " << c.spt << " " << c.sector;
  }
}

TEST(FdGeometry, TwoDdModeIsBits8To11Clear) {
  EXPECT_EQ(isDosv2DD(0x0017), 1);
  EXPECT_EQ(isDosv2DD(0x0F17), 0);
  EXPECT_EQ(isDosv2DD(0x0100), 0);
  // 0x7017 has bits 12 to 14 set and still counts as 2DD, because only the 0x0F00 bits are tested.
  EXPECT_EQ(isDosv2DD(0x7017), 1);
}

using FdFront = FdTest;

TEST_F(FdFront, AttachErrorsByStatus) {
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n");
  // 254: refused by the machine type, 169: the setup program's warning, 167 other.
  SetPcType(0);
  EXPECT_EQ(attachDisk(0), 1);
  // The status code sits in the high 16 bits of the word.
  EXPECT_EQ(getFdOpenIoSts() >> 16, 254u);
  EXPECT_EQ(getAttachErr(), 6);
  clrFdOpenIoSts();
  EXPECT_EQ(getAttachErr(), 3);  // status 0
}

// FixedStatus takes no argument, so each case hands it its status through this variable.
uint32_t g_status = 0;
uint32_t FixedStatus() { return g_status; }

TEST_F(FdFront, AttachErrorOfEveryStatus) {
  FdBackEnd be = w2k::Table();
  be.getFdOpenIoSts = FixedStatus;
  front::BindBackEnd(be);
  struct Case {
    uint32_t status;
    int16_t want;
  } cases[] = {{164, 2}, {178, 5}, {254, 6}, {169, 8}, {167, 3}, {168, 3}, {0, 3}, {0x1A9, 8}};
  for (const auto& c : cases) {
    // The low word is filler that must not affect the result. Of the high word only the low byte
    // counts: 0x1A9 ends in 0xA9 = 169, so it maps to 8 as 169 does.
    g_status = c.status << 16 | 0x0A0B;
    EXPECT_EQ(getAttachErr(), c.want) << c.status;
  }
  // Puts the real table back for later tests. The loop uses EXPECT, not ASSERT, so a mismatch
  // still gets here.
  front::BindBackEnd(w2k::Table());
}

TEST_F(FdFront, ModeWordsFromTheMachineType) {
  struct Case {
    int16_t type, flag, want;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {5, 1, 5}, {23, 1, 0x0F17}, {23, 0, 23}, {61, 1, 0x0F3D}};
  // With the flag set, types 23 and 61 gain 0x0F00 (23 = 0x17 becomes 0x0F17), while 0, 1 and 5
  // pass unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(setFdIoModeParmAdjust(c.type, c.flag), c.want) << c.type << "/" << c.flag;
  SetPcType(23);
  EXPECT_EQ(getSetFdIoModeParm(1), 0x0F17);
  for (int16_t code : {42, 71, 170, 183, 201, 211, 215, 221, 225, 241, 242})
    EXPECT_EQ(isAutoMode32(code), 1) << code;
  // Many of these sit just outside an accepted code, such as 169 and 184 around 170 and 183, so a
  // range widened by one fails here.
  for (int16_t code : {0, 41, 169, 184, 200, 216, 220, 226, 240, 243})
    EXPECT_EQ(isAutoMode32(code), 0) << code;
}

TEST_F(FdFront, ImageModeWithoutAnImageGoesToTheImageLayer) {
  UseIni("[system]\nos = nt5\n[A]\nkind = floppy35\n");
  EXPECT_EQ(setFdIoMode(0, 5, ""), 0);  // forwarded to the back end
  EXPECT_EQ(getFdIoMode32(0), 5);
  FdIoCtl c{};
  // Mode 5 alone routes the open to the image layer, which answers 3 because the drive has no
  // image.
  EXPECT_EQ(fd_open(&c, 0, 28, 2, 18, 0), 3);
  EXPECT_EQ(setFdIoMode(0, 5, tmp_.file("none.bin").c_str()), 1);
  EXPECT_EQ(getFdIoMode32(0), 5);
  EXPECT_EQ(clrFdIoMode(0), 0);
  EXPECT_EQ(getFdIoMode32(0), 5);  // release leaves the table
}

TEST_F(FdFront, TracksLongerThanTheTableAreRefused) {
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n");
  FdIoCtl c{};
  EXPECT_EQ(fd_open(&c, 0, 28, 2, 28, 0), 0);
  EXPECT_EQ(fd_open(&c, 0, 28, 2, 29, 0), 2);
  // Calls the back end directly, so the limit must hold there too and not just in the front end.
  EXPECT_EQ(w2k::FdOpen(&c, 0, 28, 0, 64, 0), 2);
  EXPECT_EQ(fd_open(&c, 0, 28, 2, -1, 0), 2);
}

TEST_F(FdFront, HeadLetterPairIsRememberedAfterAttach) {
  UseIni("[system]\nos = nt5\n[C]\nkind = fixed\n");
  // Nonzero starting values prove that the lookup writes zeros when no pair has been remembered.
  uint8_t h = 9;
  int16_t v = 9;
  lookWpKashira(&h, &v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(attachDiskQzr(2, 1, nullptr, 42, 7), 0);
  lookWpKashira(&h, &v);
  EXPECT_EQ(h, 0);  // flag set: nothing done
  SetPcType(23);
  // With the flag 0 the attach stores the pair 42 and 7, which the next lookup returns.
  EXPECT_EQ(attachDiskQzr(2, 0, nullptr, 42, 7), 0);
  lookWpKashira(&h, &v);
  EXPECT_EQ(h, 42);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(detachDiskQzr(2, 1), 0);
}

}  // namespace
}  // namespace fdtest
