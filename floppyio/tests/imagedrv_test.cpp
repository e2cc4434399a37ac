// Image-file drives: mounting, the body layout by zone, bounds, stamps and refusals; and one
// description read the same through a simulated drive (D88, IMD, raw) and as a .BIN.
#include <cstdlib>
#include <cstring>

#include "floppyio/tests/fd_env.h"

namespace fdtest {
namespace {

struct Zone {
  int16_t media, n, spt;
};

// A header with three zones and a body of dataSize bytes; byte i of the body is body(i).
std::vector<uint8_t> Bin(Zone z0, Zone z1, Zone z2, int cylinders, int16_t fdType,
                         int16_t wpType = 0) {
  std::vector<uint8_t> h(512, 0);
  std::memcpy(h.data(), "FDBINKALDERWYNE", 15);
  std::memcpy(h.data() + 16, ".BIN", 4);
  auto put16 = [&](size_t at, int16_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  };
  put16(192, fdType);
  put16(194, wpType);
  Zone zs[3] = {z0, z1, z2};
  for (int i = 0; i < 3; ++i) {
    put16(210 + 64 * i + 2, zs[i].media);
    put16(210 + 64 * i + 4, zs[i].n);
    put16(210 + 64 * i + 6, zs[i].spt);
  }
  uint32_t size = (128u << z0.n) * z0.spt + (128u << z1.n) * z1.spt +
                  (128u << z2.n) * z2.spt * 2 * (cylinders - 1);
  std::memcpy(h.data() + 202, &size, 4);
  for (uint32_t i = 0; i < size; ++i) h.push_back(static_cast<uint8_t>(i / 512 * 3 + i % 512));
  return h;
}
uint8_t BodyByte(uint32_t i) { return static_cast<uint8_t>(i / 512 * 3 + i % 512); }

constexpr Zone k9{4, 2, 9};

class ImageDrive : public FdTest {
 protected:
  void SetUp() override {
    FdTest::SetUp();
    UseIni("[system]\nos = nt5\n");
  }
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = tmp_.file(name);
    EXPECT_TRUE(testsupport::WriteFileBytes(p, bytes));
    return p;
  }
  int16_t Mount(int16_t drive, const std::string& path) {
    return setFdIoMode(drive, 5, path.c_str());
  }
  FdIoCtl ctl_{};
};

TEST_F(ImageDrive, MountingRefusesWhatIsNotAPlainImage) {
  std::vector<uint8_t> good = Bin(k9, k9, k9, 80, 1);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[3] = 'X'; }},
      {"magic without its NUL", [](std::vector<uint8_t>& b) { b[15] = 'Z'; }},
      {"extension", [](std::vector<uint8_t>& b) { b[17] = 'b'; }},
      {"reserved word", [](std::vector<uint8_t>& b) { b[198] = 1; }},
      {"compressed", [](std::vector<uint8_t>& b) { b[200] = 1; }},
      {"short header", [](std::vector<uint8_t>& b) { b.resize(511); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = good;
    c.spoil(b);
    EXPECT_EQ(Mount(0, Put("bad.bin", b)), 1) << c.name;
    EXPECT_EQ(getFileFdInfoByDrive(0, 0, nullptr, nullptr, nullptr), -1) << c.name;
  }
  EXPECT_EQ(Mount(0, tmp_.file("missing.bin")), 1);
  EXPECT_EQ(Mount(0, Put("good.bin", good)), 0);
  EXPECT_EQ(Mount(0, Put("good2.bin", good)), 1);  // the drive has one already
}

TEST_F(ImageDrive, AFifthImageIsRefused) {
  std::string p = Put("a.bin", Bin(k9, k9, k9, 2, 1));
  for (int16_t d = 0; d < 4; ++d) EXPECT_EQ(Mount(d, p), 0) << d;
  EXPECT_EQ(Mount(4, p), 1);
  EXPECT_EQ(clrFdIoMode(1), 0);
  EXPECT_EQ(Mount(4, p), 0);  // a slot is free again
  EXPECT_EQ(releaseFileFd(1), -1);
}

TEST_F(ImageDrive, BodyOffsetsFollowZonesAndSectorNumbers) {
  ASSERT_EQ(Mount(0, Put("a.bin", Bin(k9, k9, k9, 80, 1))), 0);
  std::vector<uint8_t> buf(512 * 18);
  // Skew 2: logical sectors 0 and 1 are sectors 1 and 3, at body offsets 0 and 1024.
  ASSERT_EQ(fd_open(&ctl_, 0, 4, 2, 9, 2), 0);
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 0, 2, buf.data()), 0);
  EXPECT_EQ(buf[0], BodyByte(0));
  EXPECT_EQ(buf[512], BodyByte(1024));
  // Cylinder 1 head 0 starts after the two tracks of cylinder 0.
  ASSERT_EQ(fd_open(&ctl_, 0, 4, 2, 9, 0), 0);
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 18, 1, buf.data()), 0);
  EXPECT_EQ(buf[0], BodyByte(2 * 9 * 512));
  EXPECT_EQ(buf[7], BodyByte(2 * 9 * 512 + 7));
}

TEST_F(ImageDrive, TransfersStayInsideTheBody) {
  std::vector<uint8_t> b = Bin(k9, k9, k9, 2, 1);  // 4 tracks, 18432 bytes
  uint32_t size = 4 * 9 * 512 - 1;                  // the last sector ends one byte past
  std::memcpy(b.data() + 202, &size, 4);
  ASSERT_EQ(Mount(0, Put("a.bin", b)), 0);
  ASSERT_EQ(fd_open(&ctl_, 0, 4, 2, 9, 2), 0);  // skewed: one sector a step
  std::vector<uint8_t> buf(512 * 2, 0xCC);
  // Logical 30 and 31 are sectors 7 and 9 of the last track; sector 9 ends past dataSize.
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 30, 2, buf.data()), 3);
  EXPECT_EQ(buf[0], BodyByte(3 * 9 * 512 + 6 * 512));  // sector 7 came
  EXPECT_EQ(buf[512], 0xCC);                           // the step past the end moved nothing
  ASSERT_EQ(fd_open(&ctl_, 0, 4, 2, 9, 0), 0);
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 0, 35, std::vector<uint8_t>(35 * 512).data()), 0);
  // A body shorter than its dataSize: the short read is 10, never success.
  b.resize(b.size() - 600);
  ASSERT_EQ(Mount(1, Put("short.bin", b)), 0);
  ASSERT_EQ(fd_open(&ctl_, 1, 4, 2, 9, 0), 0);
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 34, 1, buf.data()), 10);
}

TEST_F(ImageDrive, EveryZoneOfATransferIsChecked) {
  // Cylinder 0 has 9 sectors a track, the others 18: a run from cylinder 0 head 1 into
  // cylinder 1 must not read the other geometry's bytes as success.
  ASSERT_EQ(Mount(0, Put("a.bin", Bin(k9, k9, Zone{4, 2, 18}, 3, 1))), 0);
  ASSERT_EQ(fd_open(&ctl_, 0, 4, 2, 9, 0), 0);
  std::vector<uint8_t> buf(512 * 18);
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 9, 9, buf.data()), 0);    // head 1 alone
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 9, 18, buf.data()), 10);  // on into cylinder 1
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 18, 1, buf.data()), 10);
  int16_t media = 0, n = 0, spt = 0;
  EXPECT_EQ(getFileFdInfoByDrive(0, 7, &media, &n, &spt), 0);  // zones above 2 are 2
  EXPECT_EQ(spt, 18);
}

TEST_F(ImageDrive, MediumTypeMustMatchWithTheKnownFixes) {
  struct Case {
    int16_t fdType, wpType, media;
    int16_t want;
  } cases[] = {
      {1, 0, 4, 0},    {1, 0, 5, 10},  {2, 0, 5, 0},   {2, 0, 28, 10},
      {2, 13, 28, 0},  {2, 35, 28, 0}, {7, 2, 5, 0},   {5, 0, 28, 0},
      {3, 0, 4, 0},    {6, 0, 12, 0},  {3, 0, 5, 10},  {7, 0, 10, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Mount(0, Put("a.bin", Bin({c.media, 2, 9}, {c.media, 2, 9}, {c.media, 2, 9}, 2,
                                        c.fdType, c.wpType))),
              0);
    ASSERT_EQ(fd_open(&ctl_, 0, c.media, 2, 9, 0), 0);
    std::vector<uint8_t> buf(512);
    EXPECT_EQ(fd_io(&ctl_, kFdcRead, 0, 1, buf.data()), c.want)
        << c.fdType << "/" << c.wpType << " media " << c.media;
    EXPECT_EQ(clrFdIoMode(0), 0);
  }
}

TEST_F(ImageDrive, WritesStampTheHeaderAtRelease) {
  const sysclock::LocalTime t{2026, 3, 4, 10, 15, 37, 3};
  sysclock::SetFixedTime(&t);
  std::vector<uint8_t> b = Bin({13, 2, 9}, {13, 2, 9}, {13, 2, 9}, 2, 2, 13);
  std::string p = Put("a.bin", b);
  ASSERT_EQ(Mount(0, p), 0);
  ASSERT_EQ(clrFdIoMode(0), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(p), b);  // untouched without writes
  ASSERT_EQ(Mount(0, p), 0);
  ASSERT_EQ(fd_open(&ctl_, 0, 28, 2, 9, 0), 0);  // 2HD with wpType 13 is 1.44 MB
  std::vector<uint8_t> out(512, 0x77);
  EXPECT_EQ(fd_io(&ctl_, kFdcWrite, 10, 1, out.data()), 0);
  ASSERT_EQ(clrFdIoMode(0), 0);
  sysclock::SetFixedTime(nullptr);
  std::vector<uint8_t> now = testsupport::ReadFileBytes(p);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(now.data() + 44)), "2026-03-04");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(now.data() + 56)), "10:15:37");
  EXPECT_EQ(now[192], 5);  // the fix is kept
  EXPECT_EQ(now.size(), b.size());
  EXPECT_EQ(now[512 + 10 * 512], 0x77);
}

TEST_F(ImageDrive, AReadOnlyImageMountsAndRefusesWrites) {
  std::vector<uint8_t> b = Bin(k9, k9, k9, 2, 1);
  std::string p = Put("ro.bin", b);
#ifdef _WIN32
  GTEST_SKIP() << "the file's mode is set natively";
#endif
  ASSERT_EQ(std::system(("chmod a-w '" + p + "'").c_str()), 0);
  // A user the mode does not stop (root) is stopped by the immutable flag, where it exists.
  struct Unlock {
    std::string p;
    ~Unlock() { std::system(("chattr -i '" + p + "' 2>/dev/null").c_str()); }
  } unlock{p};
  if (std::FILE* f = std::fopen(p.c_str(), "r+b")) {
    std::fclose(f);
    std::system(("chattr +i '" + p + "' 2>/dev/null").c_str());
  }
  if (std::FILE* f = std::fopen(p.c_str(), "r+b")) {
    std::fclose(f);
    GTEST_SKIP() << "the file stays writable for this user";
  }
  ASSERT_EQ(Mount(0, p), 0);
  ASSERT_EQ(fd_open(&ctl_, 0, 4, 2, 9, 0), 0);
  std::vector<uint8_t> buf(512);
  EXPECT_EQ(fd_io(&ctl_, kFdcRead, 3, 1, buf.data()), 0);
  EXPECT_EQ(fd_io(&ctl_, kFdcWrite, 3, 1, buf.data()), 7);
  EXPECT_EQ(clrFdIoMode(0), 0);
}

TEST_F(ImageDrive, DrivesWithoutImages) {
  EXPECT_EQ(fd_openFile(&ctl_, 3, 4, 2, 9, 0), 3);
  ctl_.drive = 3;
  std::vector<uint8_t> buf(512);
  EXPECT_EQ(fd_ioFile(&ctl_, kFdcRead, 0, 1, buf.data()), 6);
  EXPECT_EQ(getFileFdInfoByDrive(3, 0, nullptr, nullptr, nullptr), -1);
}

// One description, four files: D88, IMD and raw in a simulated drive, and a .BIN as an image
// drive, read sector by sector through the front end, give the same bytes.
TEST_F(ImageDrive, OneDescriptionReadsTheSameEverywhere) {
#ifdef _WIN32
  GTEST_SKIP() << "tools/mkimage runs natively";
#endif
  std::vector<uint8_t> pattern(1474560);
  for (size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<uint8_t>(i * 13 + i / 512 + i / 9216);
  ASSERT_TRUE(testsupport::WriteFileBytes(tmp_.file("pattern.raw"), pattern));
  const std::string desc = tmp_.file("disk.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(
      desc, std::string("geometry 2hd1440\ndata pattern.raw\n"
                        "sector 0 0 1 hex=82618268826D\nfdtype 5\nmediacode 28\n")));
  const std::string tool = testsupport::SourceDir() + "/tools/mkimage";
  for (const char* ext : {"d88", "imd", "img", "bin"}) {
    std::string out = tmp_.file(std::string("disk.") + ext);
    std::string cmd = "python3 '" + tool + "' '" + desc + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ext;
  }
  std::vector<uint8_t> want = pattern;
  std::memcpy(want.data(), "\x82\x61\x82\x68\x82\x6d", 6);  // "ＢＩＮ" in Shift-JIS
  for (const char* ext : {"d88", "imd", "img", "bin"}) {
    SCOPED_TRACE(ext);
    const std::string file = tmp_.file(std::string("disk.") + ext);
    if (std::string(ext) == "bin") {
      UseIni("[system]\nos = nt5\n");
      ASSERT_EQ(Mount(0, file), 0);
    } else {
      UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\ndiskette = " +
             file + "\n");
      SetPcType(23);
      ASSERT_EQ(attachDisk(0), 0);
      setFdIoMode(0, 0x0F17, "");
    }
    ASSERT_EQ(fd_open(&ctl_, 0, 28, 2, 18, 0), 0);
    std::vector<uint8_t> got(pattern.size());
    for (int lsn = 0; lsn < 2880; ++lsn)
      ASSERT_EQ(fd_io(&ctl_, kFdcRead, static_cast<int16_t>(lsn), 1, got.data() + lsn * 512), 0);
    EXPECT_TRUE(got == want);
    if (std::string(ext) != "bin") detachDisk(0);
  }
}

}  // namespace
}  // namespace fdtest
