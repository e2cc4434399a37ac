// The simulated drive: reads fail for the wrong geometry as a controller's do; writes,
// formats, protection and "no medium"; changes reach the file only through Flush.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "media_test_util.h"

using namespace media;
using mediatest::Bytes;
using mediatest::Fixture;

namespace {

// Exercises FloppyDrive through its public calls and checks the returned statuses, the data and
// the image file. The fixture copies a prepared D88 image into a temporary directory for each test
// and inserts the copy, so tests may write and flush without touching the original or each other.
// That image mixes encodings, deleted marks, CRC errors, foreign IDs and absent tracks, and the
// expected values depend on its exact content. Tests of saving reopen the file in a second drive,
// which sees what was written and not what the first holds in memory. The later groups use raw and
// blank media instead.
class MediaDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("mixed.d88");
    ASSERT_TRUE(testsupport::WriteFileBytes(path_, Bytes(Fixture("mixed.d88"))));
    ASSERT_EQ(drive_.InsertFile(path_), ImageError::kOk);
  }
  // Takes the position and the sought ID separately, so a test can look for an ID that does not
  // match the track it is on.
  Status Read(uint16_t cyl, uint8_t head, SectorId id, Encoding enc,
              DataRate rate = DataRate::kDrive, bool deleted = false) {
    Request q;
    q.cyl = cyl;
    q.head = head;
    q.id = id;
    q.encoding = enc;
    q.rate = rate;
    q.deleted = deleted;
    // Refilled with 0xCC before each read, so data left by an earlier call cannot pass for new. A
    // size code without a length still gets one byte, which keeps the pointer usable for requests
    // expected to fail.
    buf_.assign(SectorBytes(id.n) ? SectorBytes(id.n) : 1, 0xCC);
    return drive_.Read(q, buf_.data());
  }

  testsupport::TempDir dir_;
  std::string path_;
  FloppyDrive drive_;
  std::vector<uint8_t> buf_;
};

constexpr Encoding FM = Encoding::FM, MFM = Encoding::MFM;

TEST_F(MediaDrive, ReadsOnlyWhatTheControllerWouldFind) {
  struct Case {
    const char* what;
    uint16_t cyl;
    uint8_t head;
    // The ID is compared as recorded, apart from the position. On track 1/0 the sector with R 6 is
    // marked cylinder 9, head 1: asking for {9, 1, 6, 2} finds it, while {1, 0, 6, 2} differs in
    // both and gives kSectorNotFound. With R 1 the cylinder alone differs, hence kWrongCylinder.
    SectorId id;
    Encoding enc;
    DataRate rate;
    // The kind of data mark asked for. A mismatch gives kDeletedData in both directions, so a
    // normal sector read as deleted reports it too.
    bool deleted;
    Status want;
  } cases[] = {
      {"FM index sector", 0, 0, {0, 0, 1, 0}, FM, DataRate::kDrive, false, Status::kOk},
      {"rate told and right", 0, 0, {0, 0, 26, 0}, FM, DataRate::k500, false, Status::kOk},
      {"MFM on the FM track", 0, 0, {0, 0, 1, 0}, MFM, DataRate::kDrive, false, Status::kWrongDensity},
      {"wrong data rate", 0, 1, {0, 1, 1, 1}, MFM, DataRate::k250, false, Status::kWrongDensity},
      {"wrong size code", 0, 0, {0, 0, 1, 1}, FM, DataRate::kDrive, false, Status::kSectorNotFound},
      {"sector past the track", 0, 0, {0, 0, 27, 0}, FM, DataRate::kDrive, false, Status::kSectorNotFound},
      {"sector 0", 0, 1, {0, 1, 0, 1}, MFM, DataRate::kDrive, false, Status::kSectorNotFound},
      {"ID of another cylinder", 1, 0, {2, 0, 1, 2}, MFM, DataRate::kDrive, false, Status::kWrongCylinder},
      {"foreign ID asked for", 1, 0, {9, 1, 6, 2}, MFM, DataRate::kDrive, false, Status::kOk},
      {"foreign ID under its place", 1, 0, {1, 0, 6, 2}, MFM, DataRate::kDrive, false, Status::kSectorNotFound},
      {"absent track", 2, 0, {2, 0, 1, 2}, MFM, DataRate::kDrive, false, Status::kNoAddressMark},
      {"past the medium", 80, 1, {80, 1, 1, 1}, MFM, DataRate::kDrive, false, Status::kNoAddressMark},
      {"head 2", 0, 2, {0, 2, 1, 1}, MFM, DataRate::kDrive, false, Status::kBadRequest},
      {"size code 8", 0, 0, {0, 0, 1, 8}, FM, DataRate::kDrive, false, Status::kBadRequest},
      {"deleted mark", 0, 0, {0, 0, 3, 0}, FM, DataRate::kDrive, false, Status::kDeletedData},
      {"deleted mark asked for", 0, 0, {0, 0, 3, 0}, FM, DataRate::kDrive, true, Status::kOk},
      {"normal mark, deleted asked", 0, 0, {0, 0, 2, 0}, FM, DataRate::kDrive, true, Status::kDeletedData},
      {"data CRC", 0, 1, {0, 1, 4, 1}, MFM, DataRate::kDrive, false, Status::kDataCrcError},
      {"no data field", 1, 0, {1, 0, 5, 2}, MFM, DataRate::kDrive, false, Status::kNoDataMark},
      {"ID CRC", 1, 1, {1, 1, 2, 3}, MFM, DataRate::kDrive, false, Status::kIdCrcError},
      {"1024-byte sector", 1, 1, {1, 1, 8, 3}, MFM, DataRate::kDrive, false, Status::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.cyl, c.head, c.id, c.enc, c.rate, c.deleted), c.want);
  }
}

TEST_F(MediaDrive, DataComesWithSuccessAndWithDataErrors) {
  ASSERT_EQ(Read(1, 1, {1, 1, 8, 3}, MFM), Status::kOk);
  EXPECT_EQ(buf_, std::vector<uint8_t>(1024, 0xF6));
  ASSERT_EQ(Read(0, 1, {0, 1, 4, 1}, MFM), Status::kDataCrcError);
  // The buffer is filled even though the status is an error, so a caller can still use the damaged
  // data.
  EXPECT_EQ(0, std::memcmp(buf_.data(), "bad data", 8));
  ASSERT_EQ(Read(1, 0, {1, 0, 3, 2}, MFM), Status::kOk);
  // The expected bytes begin with a zero, so they are compared with a fixed length and not as a
  // string.
  EXPECT_EQ(0, std::memcmp(buf_.data(), "\x00\x11\x22\x33\xE5", 5));
}

TEST_F(MediaDrive, NoMediumMakesEveryCallNotReady) {
  drive_.SetMediumPresent(false);
  uint8_t b[256] = {};
  SectorId id;
  // Starts at a value no run here would give, so the zero below shows that ReadSectors sets the
  // count even when it fails at once.
  uint32_t done = 9;
  EXPECT_FALSE(drive_.Sense().ready);
  EXPECT_EQ(Read(0, 0, {0, 0, 1, 0}, FM), Status::kNotReady);
  EXPECT_EQ(drive_.Write(Request::At(0, 1, 1, 1, MFM), b), Status::kNotReady);
  EXPECT_EQ(drive_.ReadSectors(Request::At(0, 1, 1, 1, MFM), 2, b, &done), Status::kNotReady);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(drive_.ReadId(0, 0, FM, DataRate::kDrive, &id), Status::kNotReady);
  EXPECT_EQ(drive_.FormatTrack(5, 0, MFM, DataRate::kDrive, 1, 26, 0), Status::kNotReady);
  EXPECT_EQ(drive_.Recalibrate(), Status::kNotReady);
  EXPECT_TRUE(drive_.TrackIds(0, 0, FM).empty());
  // The image stays in the drive while the medium is marked absent, so the same sector reads again
  // without a new insert.
  drive_.SetMediumPresent(true);
  EXPECT_TRUE(drive_.Sense().ready);
  EXPECT_EQ(Read(0, 0, {0, 0, 1, 0}, FM), Status::kOk);
  drive_.Eject();
  EXPECT_EQ(Read(0, 0, {0, 0, 1, 0}, FM), Status::kNotReady);
  // With nothing inserted there is nothing to save, and that counts as success.
  EXPECT_EQ(drive_.Flush(), Status::kOk);
}

TEST_F(MediaDrive, WriteProtectionFromSwitchTabOrReadOnlyFile) {
  const std::vector<uint8_t> data(256, 0x5A);
  struct Case {
    const char* what;
    // Changes one source of protection on a drive that already holds the image, so each case shows
    // that its source is enough alone.
    std::function<void(FloppyDrive&)> protect;
  } cases[] = {
      {"drive switch", [](FloppyDrive& d) { d.SetWriteProtect(true); }},
      {"medium tab", [](FloppyDrive& d) { d.disk()->writeProtected = true; }},
      {"read-only image", [](FloppyDrive& d) { d.image()->readOnly = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new drive for each case, because the setting of the case before would otherwise still
    // protect it.
    FloppyDrive d;
    ASSERT_EQ(d.InsertFile(path_), ImageError::kOk);
    c.protect(d);
    EXPECT_TRUE(d.WriteProtected());
    EXPECT_TRUE(d.Sense().writeProtected);
    EXPECT_EQ(d.Write(Request::At(0, 1, 1, 1, MFM), data.data()), Status::kWriteProtected);
    EXPECT_EQ(d.FormatTrack(0, 1, MFM, DataRate::kDrive, 1, 26, 0), Status::kWriteProtected);
    uint8_t b[256];
    EXPECT_EQ(d.Read(Request::At(0, 1, 1, 1, MFM), b), Status::kOk);
    // The refused write carried 0x5A; seeing that here would mean it got through.
    EXPECT_EQ(b[0], 0x00);
    // A refused call must leave the image unchanged, or a later Flush would have something to
    // save.
    EXPECT_FALSE(d.image()->dirty);
  }
  // The protect flag of a D88 header.
  FloppyDrive d;
  ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file("two.d88"), Bytes(Fixture("two.d88"))));
  ASSERT_EQ(d.InsertFile(dir_.file("two.d88")), ImageError::kOk);
  // No switch was set and no flag touched here: the protection comes from the loaded file alone.
  EXPECT_TRUE(d.WriteProtected());
}

TEST_F(MediaDrive, WritesReachTheFileOnlyOnFlush) {
  std::vector<uint8_t> data(256);
  // A rising pattern from 0 to 255 shows a shifted or shortened sector, which a constant fill
  // would hide.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  Request q = Request::At(0, 1, 4, 1, MFM);  // the sector with a data CRC error
  ASSERT_EQ(drive_.Write(q, data.data()), Status::kOk);
  // The request is reused for the next sector, this time to be written with a deleted mark.
  q.id.r = 5;
  q.deleted = true;
  ASSERT_EQ(drive_.Write(q, data.data()), Status::kOk);
  EXPECT_EQ(drive_.Write(Request::At(1, 0, 5, 2, MFM), std::vector<uint8_t>(512, 7).data()),
            Status::kOk);  // a sector without data field gets one
  EXPECT_EQ(drive_.Write(Request::At(0, 1, 27, 1, MFM), data.data()), Status::kSectorNotFound);
  const std::vector<uint8_t> before = Bytes(Fixture("mixed.d88"));
  // Three writes have succeeded by now, yet the file still equals the fixture: the changes live in
  // memory.
  EXPECT_EQ(Bytes(path_), before);
  EXPECT_TRUE(drive_.image()->dirty);
  ASSERT_EQ(drive_.Flush(), Status::kOk);
  EXPECT_FALSE(drive_.image()->dirty);
  EXPECT_NE(Bytes(path_), before);

  FloppyDrive again;
  ASSERT_EQ(again.InsertFile(path_), ImageError::kOk);
  uint8_t b[512];
  // The sector had a data CRC error in the fixture. Reading it as kOk shows that the write cleared
  // the error and that this survived the save.
  EXPECT_EQ(again.Read(Request::At(0, 1, 4, 1, MFM), b), Status::kOk);
  EXPECT_EQ(0, std::memcmp(b, data.data(), 256));
  Request del = Request::At(0, 1, 5, 1, MFM);
  // The deleted mark went through the file as well: a normal request reports it, and one asking
  // for deleted data succeeds.
  EXPECT_EQ(again.Read(del, b), Status::kDeletedData);
  del.deleted = true;
  EXPECT_EQ(again.Read(del, b), Status::kOk);
  EXPECT_EQ(again.Read(Request::At(1, 0, 5, 2, MFM), b), Status::kOk);
  // The last byte of the 512 shows that the new data field was stored at full length.
  EXPECT_EQ(b[511], 7);
}

TEST_F(MediaDrive, SectorRunsStopAtTheFirstFailure) {
  std::vector<uint8_t> b(26 * 256);
  uint32_t done = 0;
  EXPECT_EQ(drive_.ReadSectors(Request::At(0, 1, 1, 1, MFM), 26, b.data(), &done),
            Status::kDataCrcError);
  EXPECT_EQ(done, 4u);  // sectors 1-3, and 4 whose data came with the error
  // Sector 4 is the fourth of the run, so its data begins at 3 * 256 = 768. The run stops there
  // but keeps what it has read.
  EXPECT_EQ(0, std::memcmp(b.data() + 3 * 256, "bad data", 8));
  // Sectors 5 to 26 are 22, the rest of the track after the damaged one.
  EXPECT_EQ(drive_.ReadSectors(Request::At(0, 1, 5, 1, MFM), 22, b.data(), &done), Status::kOk);
  EXPECT_EQ(done, 22u);
  EXPECT_EQ(drive_.ReadSectors(Request::At(0, 1, 20, 1, MFM), 8, b.data(), &done),
            Status::kSectorNotFound);
  // Sectors 20 to 26 make seven; the eighth would be 27, which the track lacks.
  EXPECT_EQ(done, 7u);
  std::vector<uint8_t> w(3 * 256, 0x77);
  EXPECT_EQ(drive_.WriteSectors(Request::At(0, 1, 25, 1, MFM), 3, w.data(), &done),
            Status::kSectorNotFound);
  // Writes count the same way: 25 and 26 are done before 27 is missed.
  EXPECT_EQ(done, 2u);
}

TEST_F(MediaDrive, ReadIdComesRoundInTrackOrder) {
  SectorId id;
  std::vector<uint8_t> seen;
  // The track has six IDs, so the seventh call shows the return to the first.
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(drive_.ReadId(1, 0, MFM, DataRate::kDrive, &id), Status::kOk);
    seen.push_back(id.r);
  }
  // The order is that of the recorded track, which is interleaved, and not that of the sector
  // numbers.
  EXPECT_EQ(seen, (std::vector<uint8_t>{1, 3, 5, 2, 4, 6, 1}));
  EXPECT_EQ(drive_.ReadId(1, 0, FM, DataRate::kDrive, &id), Status::kWrongDensity);
  EXPECT_EQ(drive_.ReadId(2, 0, MFM, DataRate::kDrive, &id), Status::kNoAddressMark);
  // The ID with a CRC error is never reported.
  EXPECT_EQ(drive_.TrackIds(1, 1, MFM).size(), 7u);
  EXPECT_EQ(drive_.TrackIds(0, 0, FM).size(), 26u);
  EXPECT_TRUE(drive_.TrackIds(0, 0, MFM).empty());
}

TEST_F(MediaDrive, FormatRewritesTheTrackInTheNewLayout) {
  // Turns the FM track of 26 sectors of 128 bytes into MFM with eight of 1024.
  ASSERT_EQ(drive_.FormatTrack(0, 0, MFM, DataRate::kDrive, 3, 8, 0x4E), Status::kOk);
  // The old FM IDs are gone, but the track is not blank, so the answer is kWrongDensity and not
  // kNoAddressMark.
  EXPECT_EQ(Read(0, 0, {0, 0, 1, 0}, FM), Status::kWrongDensity);
  EXPECT_EQ(Read(0, 0, {0, 0, 8, 3}, MFM), Status::kOk);
  EXPECT_EQ(buf_, std::vector<uint8_t>(1024, 0x4E));
  EXPECT_EQ(Read(0, 0, {0, 0, 9, 3}, MFM), Status::kSectorNotFound);
  // An absent track can be formatted, and FM at 128 bytes fits 26 sectors.
  ASSERT_EQ(drive_.FormatTrack(2, 0, FM, DataRate::kDrive, 0, 26, 0xE5), Status::kOk);
  EXPECT_EQ(Read(2, 0, {2, 0, 26, 0}, FM), Status::kOk);
  // More than a revolution holds.
  EXPECT_EQ(drive_.FormatTrack(2, 1, MFM, DataRate::kDrive, 3, 10, 0), Status::kBadRequest);
  // In MFM these 26 sectors of 256 bytes would fit; FM holds about half as much in a revolution.
  EXPECT_EQ(drive_.FormatTrack(2, 1, FM, DataRate::kDrive, 1, 26, 0), Status::kBadRequest);
  // A single sector would fit by count, so this refusal is about size code 8 itself.
  EXPECT_EQ(drive_.FormatTrack(2, 1, MFM, DataRate::kDrive, 8, 1, 0), Status::kBadRequest);
  // The three refused formats must leave the track absent, not partly written.
  EXPECT_EQ(Read(2, 1, {2, 1, 1, 3}, MFM), Status::kNoAddressMark);
  ASSERT_EQ(drive_.Flush(), Status::kOk);
  FloppyDrive again;
  ASSERT_EQ(again.InsertFile(path_), ImageError::kOk);
  // Both new layouts come back from the saved file, including the track that the image did not
  // have before.
  EXPECT_EQ(again.TrackIds(0, 0, MFM).size(), 8u);
  EXPECT_EQ(again.TrackIds(2, 0, FM).size(), 26u);
}

TEST(MediaDriveRaw, AFormatARawImageCannotHoldFailsTheFlush) {
  testsupport::TempDir dir;
  const std::string path = dir.file("disk.img");
  FloppyImage img = NewFloppyImage(ImageFormat::kRaw, *RawGeometryByName("2hd1232"), 0xE5);
  ASSERT_EQ(SaveFloppyImage(img, path), ImageError::kOk);
  const std::vector<uint8_t> before = Bytes(path);
  FloppyDrive d;
  ASSERT_EQ(d.InsertFile(path), ImageError::kOk);
  EXPECT_EQ(d.CurrentRate(), DataRate::k500);
  // Eight sectors of 1024 bytes in MFM are just what the 2hd1232 geometry has on a track, so the
  // raw writer accepts them.
  ASSERT_EQ(d.FormatTrack(3, 1, MFM, DataRate::kDrive, 3, 8, 0x00), Status::kOk);
  ASSERT_EQ(d.Flush(), Status::kOk);  // same layout: fine
  ASSERT_EQ(d.FormatTrack(3, 1, MFM, DataRate::kDrive, 1, 26, 0x00), Status::kOk);
  // The drive takes the 26-sector layout, but WriteRaw wants eight sectors on that track and
  // refuses, which shows up at the flush.
  EXPECT_EQ(d.Flush(), Status::kIoError);
  // Only the size is compared: the first flush already replaced one track's 0xE5 bytes with zeros,
  // so the content rightly differs from before.
  EXPECT_EQ(Bytes(path).size(), before.size());
}

TEST(MediaDriveStandard, SectorsPerTrackOfTheUsualFormats) {
  struct Case {
    MediaKind kind;
    Encoding enc;
    uint8_t n;
    // Zero stands for a combination without a standard layout, as with an unknown medium; the fit
    // check below is skipped for it.
    uint32_t want;
  } cases[] = {
      {MediaKind::k8Inch, FM, 0, 26},  {MediaKind::k8Inch, MFM, 1, 26},
      {MediaKind::k8Inch, MFM, 2, 15}, {MediaKind::k2HD, MFM, 3, 8},
      {MediaKind::k2HD, MFM, 2, 15},   {MediaKind::k2HD144, MFM, 2, 18},
      {MediaKind::k2DD, MFM, 2, 9},    {MediaKind::k2D, MFM, 1, 16},
      {MediaKind::k2HD, MFM, 0, 0},    {MediaKind::kUnknown, MFM, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StandardSectorsPerTrack(c.kind, c.enc, c.n), c.want)
        << static_cast<int>(c.kind) << " " << +c.n;
    // Every standard layout fits a revolution of its medium.
    if (c.want) {
      Disk d = MakeUnformattedDisk(c.kind);
      // The IDs are all alike, since what matters here is how many there are and their size code.
      std::vector<SectorId> ids(c.want, SectorId{0, 0, 1, c.n});
      EXPECT_TRUE(SectorsFit(c.enc, d.rate, d.rpm, ids));
    }
  }
}

}  // namespace

namespace {

// A 3-mode drive set to one speed finds nothing on a medium recorded at the other.
TEST(MediaDriveSpindle, ASetSpeedReadsOnlyMediaOfThatSpeed) {
  struct Case {
    const char* geometry;
    // The speed in rpm given to SetSpindle. With 0 the 360 rpm medium is still expected to read.
    uint16_t spindle;
    bool reads;
  } cases[] = {
      {"2hd1232", 0, true},   {"2hd1232", 360, true}, {"2hd1232", 300, false},
      {"2hd1440", 300, true}, {"2hd1440", 360, false}, {"2dd720", 300, true},
  };
  for (const auto& c : cases) {
    const RawGeometry* g = RawGeometryByName(c.geometry);
    ASSERT_NE(g, nullptr) << c.geometry;
    FloppyDrive d;
    // The image goes in straight from memory, so no file is involved.
    d.Insert(NewFloppyImage(ImageFormat::kRaw, *g, 0xE5));
    d.SetSpindle(c.spindle);
    std::vector<uint8_t> buf(SectorBytes(g->n));
    Status st = d.Read(Request::At(1, 0, 1, g->n, g->encoding), buf.data());
    EXPECT_EQ(st == Status::kOk, c.reads) << c.geometry << " at " << c.spindle;
    // The list of IDs has to agree with the read: at the wrong speed the track shows none at all,
    // not just unreadable data.
    EXPECT_EQ(d.TrackIds(1, 0, g->encoding).empty(), !c.reads) << c.geometry;
  }
}

}  // namespace
