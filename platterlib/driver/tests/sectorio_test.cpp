// Sector and track transfer over a scripted driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platterlib/driver/rawfddio.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/driver/tests/fake_driver.h"

namespace {

using fake::Call;

// Tests check which calls reach the driver and with what arguments, not the data: the fake ignores
// the buffer pointer. Windows and dll are set before Begin installs the host. Calls are logged
// under the plain names, so "dskred" counts reads whichever library is bound.
class SectorIo : public ::testing::Test {
 protected:
  void SetUp() override {
    host.windows = 95;
    host.dll = 1;
    fake::Begin(&host);
  }
  void TearDown() override { fake::End(); }
  void Script(std::function<int32_t(const Call&, uint16_t*)> f) { fake::driver.transfer = std::move(f); }
  std::vector<int32_t> Sectors(const char* name) {
    std::vector<int32_t> out;
    for (const Call& c : fake::driver.Of(name)) out.push_back(c.sector);
    return out;
  }
  fake::Host host;
  std::vector<uint8_t> buf = std::vector<uint8_t>(26 * 1024);
};

// A transfer is cut into calls of as many whole sectors as the driver buffer holds. With 4,096
// bytes and 256-byte sectors, 16 fit: the first call takes sectors 1 to 16, the second starts at
// 17 with the other 10, or 2,560 bytes.
TEST_F(SectorIo, SplitsAtTheDriverBuffer) {
  struct Case {
    // n is the sector size code, 128 << n bytes: 1 gives 256 and 3 gives 1,024.
    int32_t bufferSize, sectors, n;
    std::vector<int32_t> bytes, firsts;
  } cases[] = {
      {4096, 26, 1, {4096, 2560}, {1, 17}},
      {8192, 26, 1, {6656}, {1}},
      {8192, 8, 3, {8192}, {1}},
      {1000, 3, 1, {768}, {1}},            // a buffer below a 1,024-byte sector still gets whole sectors
      {0, 3, 1, {256, 256, 256}, {1, 2, 3}},  // no buffer size: one sector a call, no stall
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bufferSize);
    fake::driver.calls.clear();
    fake::driver.bufferSize = c.bufferSize;
    EXPECT_EQ(retred(buf.data(), c.sectors, 0x90, 1, 1, 2, 0, 1, c.n), 0);
    std::vector<int32_t> bytes;
    for (const Call& call : fake::driver.Of("dskred")) bytes.push_back(call.bytes);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(Sectors("dskred"), c.firsts);
  }
}

// All 26 sectors (6,656 bytes) fit the default 8,192-byte buffer, so the number of calls is the
// number of tries. Status 0x40 is tried eight times both ways, 96 ends the transfer at once, and
// 112 is repeated for reads but not for writes.
TEST_F(SectorIo, RepeatsAndStops) {
  struct Case {
    bool write;
    int32_t status;
    int calls;
    uint16_t result;
  } cases[] = {
      {false, 0x40, 8, 0x40}, {false, 96, 1, 96}, {false, 112, 8, 112}, {false, 16, 1, 16},
      {true, 0x40, 8, 0x40},  {true, 96, 1, 96},  {true, 112, 1, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fake::driver.calls.clear();
    int32_t st = c.status;
    Script([st](const Call&, uint16_t*) { return st; });
    uint16_t r = c.write ? retwrt(buf.data(), 26, 0x90, 1, 1, 1, 0, 1, 1)
                         : retred(buf.data(), 26, 0x90, 1, 1, 1, 0, 1, 1);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(fake::driver.Count(c.write ? "dskwrt" : "dskred"), c.calls);
  }
  // One failure, then success: the transfer goes on.
  fake::driver.calls.clear();
  int n = 0;
  Script([&n](const Call&, uint16_t*) { return n++ == 0 ? 0x40 : 0; });
  EXPECT_EQ(retred(buf.data(), 26, 0x90, 1, 1, 1, 0, 1, 1), 0);
  EXPECT_EQ(fake::driver.Count("dskred"), 2);
}

// Status 96 ends retred after one call, so each dskred counted here is one run of read by
// RepeatNotReady. Five calls have four gaps but only three pauses, and three calls have only one,
// so one of the repeats goes without a pause.
TEST_F(SectorIo, NotReadyRepeatNeedsMachineTypeZero) {
  Script([](const Call&, uint16_t*) { return 96; });
  auto read = [&] { return retred(buf.data(), 1, 0x90, 1, 1, 0, 0, 1, 1); };
  fake::driver.machineType = 3;
  EXPECT_EQ(RepeatNotReady(read), 96);
  EXPECT_EQ(fake::driver.Count("dskred"), 1);
  EXPECT_TRUE(fake::pauses.empty());

  fake::driver.calls.clear();
  fake::driver.machineType = 0;
  EXPECT_EQ(RepeatNotReady(read), 96);
  EXPECT_EQ(fake::driver.Count("dskred"), 5);
  EXPECT_EQ(fake::pauses, (std::vector<uint32_t>{1000, 1000, 1000}));

  // Ready on the third call.
  fake::driver.calls.clear();
  fake::pauses.clear();
  int n = 0;
  Script([&n](const Call&, uint16_t*) { return ++n < 3 ? 96 : 0; });
  EXPECT_EQ(RepeatNotReady(read), 0);
  EXPECT_EQ(fake::driver.Count("dskred"), 3);
  EXPECT_EQ(fake::pauses.size(), 1u);
}

// The track is first read in one call, and some failures lead to a second pass sector by sector.
// For 0x40/0 that is 8 tries and then 26 single reads. For 0x40/0x40 the first single sector uses
// up its own 8 tries and ends the pass with error 11. Status 16 on a single sector is accepted,
// while 96 stops either pass with error 2.
TEST_F(SectorIo, TrackFallsBackToSectors) {
  ibtrack_s t{0x90, buf.data(), 26, 1};
  struct Case {
    int32_t whole, single;  // statuses of the whole-track call and of the single sectors
    int result, err, calls;
  } cases[] = {
      {0, 0, 0, 0, 1},
      {16, 0, 0, 0, 27},     // 16 is read again sector by sector
      {16, 16, 0, 0, 27},
      {0x40, 0, 0, 0, 8 + 26},
      {0x40, 0x40, -1, 11, 8 + 8},
      {96, 0, -1, 2, 1},
      {16, 96, -1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.whole << "/" << c.single);
    fake::driver.calls.clear();
    int32_t whole = c.whole, single = c.single;
    // The length tells the two passes apart: only the whole-track call asks for 6,656 bytes.
    Script([=](const Call& call, uint16_t*) { return call.bytes == 26 * 256 ? whole : single; });
    // A start value no case expects, so an err of 0 proves that ib_chred stores it on success too.
    int err = -5;
    EXPECT_EQ(ib_chred(t, 4, 1, &err), c.result);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(fake::driver.Count("dskred"), c.calls);
  }

  // Unlike in a read, 112 here gives its own error, 37, from the whole track or from a single
  // sector. Statuses 15 and 16 on the whole track still end in success when the single sectors
  // succeed.
  struct WCase {
    int32_t whole, single;
    int result, err;
  } writes[] = {{0, 0, 0, 0}, {15, 0, 0, 0}, {16, 0, 0, 0}, {96, 0, -1, 2},
                {112, 0, -1, 37}, {0x40, 112, -1, 37}, {0x40, 0x40, -1, 11}};
  for (const WCase& c : writes) {
    SCOPED_TRACE(testing::Message() << "write " << c.whole << "/" << c.single);
    int32_t whole = c.whole, single = c.single;
    Script([=](const Call& call, uint16_t*) { return call.bytes == 26 * 256 ? whole : single; });
    int err = -5;
    EXPECT_EQ(ib_chwrt(t, 4, 1, &err), c.result);
    EXPECT_EQ(err, c.err);
  }
}

// The check is one read of a 1,024-byte sector. On failure it returns 65535 and puts the reason in
// err: 2 for status 96, 11 for 0x40.
TEST_F(SectorIo, PcDisketteCheck) {
  int err = -1;
  EXPECT_EQ(ib_1kchk(0x90, &err), 0);
  auto k = fake::driver.Of("dskred");
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].bytes, 1024);
  EXPECT_EQ(k[0].n, 3);
  EXPECT_EQ(k[0].d1, 1);
  EXPECT_EQ(err, 0);
  Script([](const Call&, uint16_t*) { return 96; });
  EXPECT_EQ(ib_1kchk(0x90, &err), 65535);
  EXPECT_EQ(err, 2);
  Script([](const Call&, uint16_t*) { return 0x40; });
  EXPECT_EQ(ib_1kchk(0x90, &err), 65535);
  EXPECT_EQ(err, 11);

  // retred2 on a 1,024-byte-sector diskette: its first failure ends the transfer with 32.
  fake::driver.calls.clear();
  // retred2 reads with dskred2 and checks with dskred, so the name lets the script fail the
  // transfer while the check succeeds.
  Script([](const Call& c, uint16_t*) { return c.name == "dskred" ? 0 : 0x40; });
  EXPECT_EQ(retred2(buf.data(), 7, 0x90, 0, 0, 0, 0, 1, 0), kStatusPcDiskette);
  EXPECT_EQ(fake::driver.Count("dskred2"), 1);
  EXPECT_EQ(fake::driver.Count("dskred"), 1);

  // Not such a diskette: the check runs once, the repeats go on.
  fake::driver.calls.clear();
  Script([](const Call&, uint16_t*) { return 0x40; });
  EXPECT_EQ(retred2(buf.data(), 7, 0x90, 0, 0, 0, 0, 1, 0), 0x40);
  EXPECT_EQ(fake::driver.Count("dskred2"), 8);
  // One call although the check also gets 0x40, which retred would try eight times: the check is
  // not repeated.
  EXPECT_EQ(fake::driver.Count("dskred"), 1);
}

// Position and remaining length follow the driver's count, not the length asked for. Of 896 bytes
// each call moves 384, so the calls ask for 896, 512 and 128 bytes from sectors 1, 4 and 7. The
// alternate flags 0, 1, 0 match the parity of the sectors moved before each call: 0, 3 and 6.
TEST_F(SectorIo, Retred2FollowsBytesDone) {
  // The driver moves at most three sectors a call.
  Script([](const Call& c, uint16_t* done) {
    *done = static_cast<uint16_t>(std::min(c.bytes, 3 * 128));
    return 0;
  });
  EXPECT_EQ(retred2(buf.data(), 7, 0x90, 0, 0, 0, 0, 1, 0), 0);
  EXPECT_EQ(Sectors("dskred2"), (std::vector<int32_t>{1, 4, 7}));
  std::vector<int32_t> alt, bytes;
  for (const Call& c : fake::driver.Of("dskred2")) {
    alt.push_back(c.alternate);
    bytes.push_back(c.bytes);
  }
  EXPECT_EQ(alt, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(bytes, (std::vector<int32_t>{896, 512, 128}));

  // A driver that reports success and moves nothing does not stall the transfer.
  fake::driver.calls.clear();
  Script([](const Call&, uint16_t* done) {
    *done = 0;
    return 0;
  });
  // Success with no progress is given up after eight calls. The test asks only for some status
  // above 16, not for a certain one.
  EXPECT_GT(retred2(buf.data(), 7, 0x90, 0, 0, 0, 0, 1, 0), 16);
  EXPECT_EQ(fake::driver.Count("dskred2"), 8);
}

// The first flag rules cylinder 0 and the second cylinder 1: a set flag turns the one call for
// seven sectors into seven calls.
TEST_F(SectorIo, Retred2SingleSectorFlags) {
  struct {
    int flag0, flag1, cyl;
    int calls;
  } cases[] = {{1, 0, 0, 7}, {1, 0, 1, 1}, {0, 1, 1, 7}, {0, 1, 0, 1}, {0, 0, 0, 1}};
  for (const auto& c : cases) {
    fake::driver.calls.clear();
    SetSingleSectorRead(c.flag0, c.flag1);
    EXPECT_EQ(retred2(buf.data(), 7, 0x90, 0, 0, c.cyl, 0, 1, 0), 0);
    EXPECT_EQ(fake::driver.Count("dskred2"), c.calls) << c.flag0 << c.flag1 << c.cyl;
  }
  fake::driver.calls.clear();
  SetSingleSectorRead(1, 1);
  EXPECT_EQ(retred2(buf.data(), 3, 0x90, 0, 0, 0, 0, 8, 0), 0);
  EXPECT_EQ(Sectors("dskred2"), (std::vector<int32_t>{8, 9, 10}));

  // A driver moving half a sector a call: no call reaches past the 3 sectors asked for.
  fake::driver.calls.clear();
  int32_t pos = 0, past = 0;
  Script([&](const Call& c, uint16_t* done) {
    // past holds the furthest overrun of any call. At pos 320 only 64 bytes are left, so asking
    // for a full 128-byte sector would make it 64 and fail the test.
    past = std::max(past, pos + c.bytes - 3 * 128);
    *done = static_cast<uint16_t>(std::min(c.bytes, 64));
    pos += *done;
    return 0;
  });
  EXPECT_EQ(retred2(buf.data(), 3, 0x90, 0, 0, 0, 0, 1, 0), 0);
  EXPECT_EQ(pos, 3 * 128);
  EXPECT_LE(past, 0);
}

}  // namespace
