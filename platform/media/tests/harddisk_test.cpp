// Hard-disk images: our header or a told geometry, CHS and LBA addressing, bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "media_test_util.h"

using namespace media;

namespace {

TEST(MediaHardDisk, CreateOpenReadWriteBySectorSize) {
  for (uint16_t size : {256, 512}) {
    SCOPED_TRACE(size);
    testsupport::TempDir dir;
    const std::string path = dir.file("disk.hdd");
    const HddGeometry g{size, 20, 4, 17};
    ASSERT_EQ(HardDiskImage::Create(path, g), ImageError::kOk);
    EXPECT_EQ(mediatest::Bytes(path).size(), kHddHeaderBytes + 20u * 4 * 17 * size);
    HardDiskImage hdd;
    ASSERT_EQ(hdd.Open(path), ImageError::kOk);
    EXPECT_EQ(hdd.geometry().sectorSize, size);
    EXPECT_EQ(hdd.geometry().cylinders, 20);
    EXPECT_EQ(hdd.geometry().heads, 4);
    EXPECT_EQ(hdd.geometry().sectors, 17);

    // A run across the end of a track and of a cylinder.
    std::vector<uint8_t> out(3u * size), in(3u * size);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_EQ(hdd.WriteChs(2, 3, 15, 3, out.data()), Status::kOk);
    ASSERT_EQ(hdd.Read((2 * 4 + 3) * 17 + 15, 3, in.data()), Status::kOk);
    EXPECT_EQ(in, out);
    EXPECT_EQ(hdd.ChsToLba(3, 0, 0), (3 * 4 + 0) * 17);
    hdd.Close();
    // In place: the bytes are in the file at once, after the header.
    std::vector<uint8_t> file = mediatest::Bytes(path);
    EXPECT_EQ(0, std::memcmp(file.data() + kHddHeaderBytes + ((2 * 4 + 3) * 17 + 15) * size,
                             out.data(), out.size()));
  }
}

// Reads in order, out of order, short and long, through and around the read-ahead window,
// with writes into it: every read gives what the disk holds at that moment.
TEST(MediaHardDisk, ReadsGiveTheDiskAsWrittenWhateverTheirOrderAndLength) {
  testsupport::TempDir dir;
  const std::string path = dir.file("disk.hdd");
  const HddGeometry g{512, 64, 4, 32};  // 8,192 sectors, 4 MB
  const uint32_t total = 64 * 4 * 32;
  ASSERT_EQ(HardDiskImage::Create(path, g), ImageError::kOk);
  HardDiskImage hdd;
  ASSERT_EQ(hdd.Open(path), ImageError::kOk);
  std::vector<uint8_t> disk(size_t(total) * 512);
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>(i / 512 * 13 + i % 251);
  ASSERT_EQ(hdd.Write(0, total, disk.data()), Status::kOk);
  struct Step {
    bool write;
    uint32_t lba, count;
  };
  const Step steps[] = {
      {false, 0, 1},       {false, 1, 1},       {false, 2, 4},     // short, in order: the window
      {false, 6, 63},      {false, 69, 64},     {false, 133, 200},  // 31.5 KB, 32 KB, longer
      {false, 3000, 128},  {false, 3128, 128},  {false, 3256, 1},   // out of order, then on
      {true, 3300, 10},    {false, 3257, 100},  {false, 3357, 3},   // a write inside the window
      {true, 3700, 100},   {false, 3360, 400},  {false, 3760, 2000},  // one across its end
      {false, 5760, 2},    {false, 2, 2},       {false, 4, 1},        // on, back, on
      {false, 4096, 2100},                                           // past any window
      {false, total - 3, 1}, {false, total - 2, 2},                 // to the last sector
  };
  std::vector<uint8_t> got;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.write ? "write " : "read ") << s.lba << "+" << s.count);
    uint8_t* at = disk.data() + size_t(s.lba) * 512;
    if (s.write) {
      for (size_t i = 0; i < size_t(s.count) * 512; ++i) at[i] = static_cast<uint8_t>(~at[i]);
      ASSERT_EQ(hdd.Write(s.lba, s.count, at), Status::kOk);
      continue;
    }
    got.assign(size_t(s.count) * 512, 0xEE);
    ASSERT_EQ(hdd.Read(s.lba, s.count, got.data()), Status::kOk);
    EXPECT_EQ(0, std::memcmp(got.data(), at, got.size()));
  }
  EXPECT_EQ(hdd.Read(total - 1, 2, got.data()), Status::kBadRequest);
}

// A driver's 8 KB pieces through the whole disk, twice, with writes behind and ahead of the
// reads between the passes: the memory given back behind a long read comes back as the disk
// now holds it.
TEST(MediaHardDisk, PiecesInOrderThroughTheWholeDiskTwice) {
  testsupport::TempDir dir;
  const std::string path = dir.file("disk.hdd");
  const HddGeometry g{512, 64, 4, 32};  // 4 MB: several megabytes given back behind a pass
  const uint32_t total = 64 * 4 * 32, piece = 16;
  ASSERT_EQ(HardDiskImage::Create(path, g), ImageError::kOk);
  HardDiskImage hdd;
  ASSERT_EQ(hdd.Open(path), ImageError::kOk);
  std::vector<uint8_t> disk(size_t(total) * 512);
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>(i / 512 * 29 + i % 241);
  ASSERT_EQ(hdd.Write(0, total, disk.data()), Status::kOk);
  std::vector<uint8_t> got(size_t(piece) * 512);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (uint32_t lba = 0; lba < total; lba += piece) {
      ASSERT_EQ(hdd.Read(lba, piece, got.data()), Status::kOk);
      ASSERT_EQ(0, std::memcmp(got.data(), disk.data() + size_t(lba) * 512, got.size())) << lba;
      if (pass == 1 && lba == 4096) {
        // Behind the read (given back) and ahead of it.
        for (uint32_t at : {100u, 6000u}) {
          uint8_t* d = disk.data() + size_t(at) * 512;
          for (size_t i = 0; i < 3 * 512; ++i) d[i] = static_cast<uint8_t>(d[i] ^ 0x5A);
          ASSERT_EQ(hdd.Write(at, 3, d), Status::kOk);
        }
      }
    }
  }
  ASSERT_EQ(hdd.Read(96, piece, got.data()), Status::kOk);  // the write behind, read again
  EXPECT_EQ(0, std::memcmp(got.data(), disk.data() + 96 * 512, got.size()));
  ASSERT_EQ(hdd.Read(112, piece, got.data()), Status::kOk);
  EXPECT_EQ(0, std::memcmp(got.data(), disk.data() + 112 * 512, got.size()));
}

TEST(MediaHardDisk, AnImageCutShortUnderAnOpenDiskGivesReadErrorsNotAFault) {
  testsupport::TempDir dir;
  const std::string path = dir.file("disk.hdd");
  const HddGeometry g{512, 64, 4, 32};  // 4 MB
  const uint32_t total = 64 * 4 * 32, piece = 16, cut = 3000;
  ASSERT_EQ(HardDiskImage::Create(path, g), ImageError::kOk);
  HardDiskImage hdd;
  ASSERT_EQ(hdd.Open(path), ImageError::kOk);
  std::vector<uint8_t> disk(size_t(total) * 512);
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>(i / 512 * 13 + i % 251);
  ASSERT_EQ(hdd.Write(0, total, disk.data()), Status::kOk);
  std::vector<uint8_t> got(size_t(piece) * 512);
  uint32_t lba = 0;
  for (; lba < 1024; lba += piece) ASSERT_EQ(hdd.Read(lba, piece, got.data()), Status::kOk);
  // Another program cuts the image while the disk is open.
  std::error_code ec;
  std::filesystem::resize_file(path, kHddHeaderBytes + uint64_t(cut) * 512, ec);
  if (ec) GTEST_SKIP() << "the system keeps an open file's size: " << ec.message();
  int failed = 0;
  for (; lba < total; lba += piece) {
    const Status st = hdd.Read(lba, piece, got.data());
    if (lba + piece <= cut) {
      ASSERT_EQ(st, Status::kOk) << lba;
      ASSERT_EQ(0, std::memcmp(got.data(), disk.data() + size_t(lba) * 512, got.size())) << lba;
    } else {
      ASSERT_EQ(st, Status::kIoError) << lba;
      ++failed;
    }
  }
  EXPECT_GT(failed, 0);
  // What is still there reads as before.
  ASSERT_EQ(hdd.Read(0, piece, got.data()), Status::kOk);
  EXPECT_EQ(0, std::memcmp(got.data(), disk.data(), got.size()));
}

TEST(MediaHardDisk, AddressesOutsideTheDiskAreRefused) {
  testsupport::TempDir dir;
  const std::string path = dir.file("disk.hdd");
  ASSERT_EQ(HardDiskImage::Create(path, HddGeometry{512, 10, 2, 8}), ImageError::kOk);
  HardDiskImage hdd;
  ASSERT_EQ(hdd.Open(path), ImageError::kOk);
  std::vector<uint8_t> b(4 * 512);
  struct Case {
    uint16_t c, h, s;
    uint32_t count;
    Status want;
  } cases[] = {
      // Sectors count from 0: 0-7 on a track of 8.
      {0, 0, 0, 1, Status::kOk},          {9, 1, 7, 1, Status::kOk},
      {0, 0, 8, 1, Status::kSectorNotFound}, {0, 2, 0, 1, Status::kSectorNotFound},
      {10, 0, 0, 1, Status::kSectorNotFound},
      {9, 1, 6, 2, Status::kOk},          {9, 1, 6, 3, Status::kBadRequest},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hdd.ReadChs(c.c, c.h, c.s, c.count, b.data()), c.want)
        << c.c << "/" << c.h << "/" << c.s << " x" << c.count;
  EXPECT_EQ(hdd.Read(160, 1, b.data()), Status::kBadRequest);
  EXPECT_EQ(hdd.Read(UINT64_MAX, 2, b.data()), Status::kBadRequest);

  hdd.SetWriteProtect(true);
  EXPECT_EQ(hdd.Write(0, 1, b.data()), Status::kWriteProtected);
  hdd.SetWriteProtect(false);
  hdd.SetMediumPresent(false);
  EXPECT_EQ(hdd.Read(0, 1, b.data()), Status::kNotReady);
  EXPECT_EQ(hdd.WriteChs(0, 0, 0, 1, b.data()), Status::kNotReady);
}

TEST(MediaHardDisk, BareImageWithToldGeometry) {
  testsupport::TempDir dir;
  const std::string path = dir.file("bare.img");
  ASSERT_EQ(HardDiskImage::Create(path, HddGeometry{256, 30, 2, 32}, /*bare=*/true), ImageError::kOk);
  HardDiskImage hdd;
  // Without a header the sector size must be told.
  EXPECT_EQ(hdd.Open(path), ImageError::kBadHeader);
  HddOpenOptions o;
  o.told = HddGeometry{256, 0, 2, 32};  // cylinders from the size
  ASSERT_EQ(hdd.Open(path, o), ImageError::kOk);
  EXPECT_EQ(hdd.geometry().cylinders, 30);
  o.told = HddGeometry{300, 0, 2, 32};
  EXPECT_EQ(hdd.Open(path, o), ImageError::kBadGeometry);
  o.told = HddGeometry{256, 31, 2, 32};
  EXPECT_EQ(hdd.Open(path, o), ImageError::kTruncated);
  o.told = HddGeometry{256, 30, 2, 32};
  o.readOnly = true;
  ASSERT_EQ(hdd.Open(path, o), ImageError::kOk);
  uint8_t b[256] = {};
  EXPECT_EQ(hdd.Write(0, 1, b), Status::kWriteProtected);
}

TEST(MediaHardDisk, BadHeadersAreRefused) {
  testsupport::TempDir dir;
  const std::string path = dir.file("disk.hdd");
  ASSERT_EQ(HardDiskImage::Create(path, HddGeometry{512, 4, 2, 8}), ImageError::kOk);
  const std::vector<uint8_t> good = mediatest::Bytes(path);
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    ImageError want;
  } cases[] = {
      {"sector size 1024", 9, 4, ImageError::kBadGeometry},
      {"no heads", 12, 0, ImageError::kBadGeometry},
      {"more cylinders than data", 10, 5, ImageError::kTruncated},
      {"data offset past the end", 19, 0x10, ImageError::kBadOffset},
      {"data offset inside the header", 17, 0, ImageError::kBadOffset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    b[c.at] = c.value;
    ASSERT_TRUE(testsupport::WriteFileBytes(path, b));
    HardDiskImage hdd;
    std::string why;
    EXPECT_EQ(hdd.Open(path, HddOpenOptions(), &why), c.want);
    EXPECT_FALSE(hdd.IsOpen());
  }
  ASSERT_TRUE(testsupport::WriteFileBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + 100)));
  HardDiskImage hdd;
  EXPECT_EQ(hdd.Open(path), ImageError::kTruncated);
  EXPECT_EQ(hdd.Open(dir.file("none.hdd")), ImageError::kIo);
  // A headed image opened with a told geometry keeps the header's; a told size must agree.
  ASSERT_TRUE(testsupport::WriteFileBytes(path, good));
  HddOpenOptions told;
  told.told = HddGeometry{512, 0, 16, 63};
  ASSERT_EQ(hdd.Open(path, told), ImageError::kOk);
  EXPECT_EQ(hdd.geometry().heads, 2);
  told.told.sectorSize = 256;
  EXPECT_EQ(hdd.Open(path, told), ImageError::kBadGeometry);
  EXPECT_EQ(HardDiskImage::Create(path, HddGeometry{1024, 4, 2, 8}), ImageError::kBadGeometry);
}

}  // namespace

namespace {

// A bare image of a disk past 4 GB (sparse: only its last sector holds data) opens, is sized
// and addressed in 64 bits in both builds; the 32-bit seek refuses such a size in both.
TEST(MediaHardDisk, ImagesBeyondFourGigabytes) {
  testsupport::TempDir dir;
  const std::string path = dir.file("big.img");
  const uint64_t cyls = 8400, perCyl = 16ull * 63 * 512, size = cyls * perCyl;  // 4.3 GB
  ASSERT_GT(size, 0x100000000ull);
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kCreateAlways,
                                  osfile::kGenericRead | osfile::kGenericWrite);
  ASSERT_NE(h, nullptr);
  uint8_t last[512];
  std::memset(last, 0x5A, sizeof last);
  uint32_t done = 0;
  ASSERT_TRUE(osfile::WriteAt(h, size - 512, last, 512, &done));
  uint64_t end = 0;
  EXPECT_TRUE(osfile::Seek64(h, 0, osfile::kFileEnd, &end));
  EXPECT_EQ(end, size);
  ASSERT_EQ(osfile::Seek(h, 100, osfile::kFileBegin), 100u);
  EXPECT_EQ(osfile::Seek(h, 0, osfile::kFileEnd), osfile::kInvalid);
  EXPECT_TRUE(osfile::Seek64(h, 0, osfile::kFileCurrent, &end));
  EXPECT_EQ(end, 100u);  // a refused seek leaves the position
  osfile::Close(h);

  HardDiskImage hdd;
  HddOpenOptions o;
  o.told = HddGeometry{512, 0, 16, 63};
  ASSERT_EQ(hdd.Open(path, o), ImageError::kOk);
  EXPECT_EQ(hdd.geometry().cylinders, cyls);
  std::vector<uint8_t> b(512);
  const uint64_t lastLba = hdd.geometry().TotalSectors() - 1;
  ASSERT_EQ(hdd.Read(lastLba, 1, b.data()), Status::kOk);
  EXPECT_EQ(b[0], 0x5A);
  EXPECT_EQ(b[511], 0x5A);
  b.assign(512, 0xA5);
  ASSERT_EQ(hdd.WriteChs(uint16_t(cyls - 1), 15, 61, 1, b.data()), Status::kOk);
  hdd.Close();
  h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(osfile::ReadAt(h, size - 1024, last, 512, &done));
  EXPECT_EQ(done, 512u);
  EXPECT_EQ(last[0], 0xA5);
  osfile::Close(h);
}

}  // namespace
