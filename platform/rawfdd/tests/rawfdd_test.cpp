// The rawfdd entry points over images named in a settings file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/media.h"
#include "platform/rawfdd/rawfdd.h"
#include "testsupport/testsupport.h"

namespace {

using namespace rawfdd;

// Checks the settings parser directly and the driver through its entry points. The driver tests
// create image files in a temporary folder, write a settings file beside them and start the driver
// with _dbinit, then compare the statuses and data of reads, writes and formats. Several reopen
// the image through the media library, which shows that a change reached the file and not just the
// driver's memory. The driver's state is shared by the whole process, so the fixture resets it
// around each test.
TEST(RawfddSettings, Parse) {
  Settings s;
  std::string why;
  ASSERT_TRUE(ParseSettings("; sample\n[fd0]\nimage = a.d88\nletter = a\n\n[FD1]\nimage =\n"
                            "letter=B\nprotect=1\n[hd0]\nimage=/abs/disk.hdd\nsectorsize=256\n"
                            "heads=4\nsectors=32\n# end\n",
                            "base", &s, &why))
      << why;
  ASSERT_EQ(s.devices.size(), 3u);
  EXPECT_EQ(s.devices[0].device, 0x90);
  EXPECT_EQ(s.devices[0].letter, 'A');
#ifdef _WIN32
  EXPECT_EQ(s.devices[0].image, "base\\a.d88");
#else
  EXPECT_EQ(s.devices[0].image, "base/a.d88");
#endif
  EXPECT_EQ(s.devices[1].device, 0x91);
  EXPECT_EQ(s.devices[1].image, "");
  EXPECT_TRUE(s.devices[1].protect);
  EXPECT_EQ(s.devices[2].device, 0);
  EXPECT_EQ(s.devices[2].image, "/abs/disk.hdd");
  EXPECT_EQ(s.devices[2].sectorSize, 256);

  struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"image=a\n", "line 1: key before the first section"},
      {"[fd4]\n", "line 1: unknown device (fd0-fd3, hd0-hd3)"},
      {"[fd0]\n[fd0]\n", "line 2: device given twice"},
      {"[fd0\n", "line 1: section without ]"},
      {"[fd0]\nletter=AB\n", "line 2: letter: one letter A-Z"},
      {"[fd0]\nletter=1\n", "line 2: letter: one letter A-Z"},
      {"[fd0]\nprotect=yes\n", "line 2: protect: 0 or 1"},
      {"[hd0]\nsectorsize=1024\n", "line 2: sectorsize: 256 or 512"},
      {"[hd0]\nheads=99999999999\n", "line 2: heads: 1-255"},
      {"[fd0]\nformat=scp\n", "line 2: format: auto, d88, imd, raw or hdd"},
      {"[fd0]\ncolour=red\n", "line 2: unknown key"},
      {"[fd0]\njust text\n", "line 2: expected key = value"},
  };
  for (const auto& b : bad) {
    Settings out;
    // One entry is put in beforehand so that a failed parse can be seen to leave the caller's
    // value alone.
    out.devices.resize(1);
    EXPECT_FALSE(ParseSettings(b.text, "", &out, &why)) << b.text;
    EXPECT_EQ(why, b.why);
    EXPECT_EQ(out.devices.size(), 1u);  // left as it was
  }
  // The line is over the 4096-byte limit, so it is refused before its key is looked at.
  EXPECT_FALSE(ParseSettings("[fd0]\nimage=" + std::string(5000, 'x') + "\n", "", &s, &why));
}

// Holds the temporary folder and the helpers that fill it. A test saves its images first, then
// calls Settings with text that names them by bare file name. Those names resolve against the
// folder of the settings file, which is the same one.
class Rawfdd : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // Runs before tmp_ is destroyed, so the driver lets go of its images before their folder is
  // removed.
  void TearDown() override { Reset(); }

  std::string Save(const std::string& name, media::FloppyImage img) {
    std::string path = tmp_.file(name);
    EXPECT_EQ(media::SaveFloppyImage(img, path), media::ImageError::kOk);
    return path;
  }
  std::string Blank(const std::string& name, const char* geometry, uint8_t fill = 0xE5) {
    return Save(name, media::NewFloppyImage(media::ImageFormat::kD88,
                                            *media::RawGeometryByName(geometry), fill));
  }
  // Writes the text as the settings file and starts the driver on it. Within the fixture this name
  // hides the struct rawfdd::Settings. A failed assertion here leaves only this helper, and the
  // calling test goes on.
  void Settings(const std::string& text) {
    std::string ini = tmp_.file("rawfdd.ini");
    ASSERT_TRUE(testsupport::WriteFileBytes(ini, text));
    SetSettingsFile(ini);
    // Init must return 0 even for settings the parser refuses. ControllerModel relies on that and
    // looks for an empty device list instead.
    ASSERT_EQ(_dbinit(8192), 0);
  }
  testsupport::TempDir tmp_;
};

// Four diskette units cover a normal medium, no medium, a missing image and a protected drive. One
// hard disk has no image file behind it.
TEST_F(Rawfdd, DeviceListAndSense) {
  Blank("ibm.d88", "8mfm256");
  Settings("[fd0]\nimage=ibm.d88\nletter=A\n[fd1]\nletter=B\n[fd2]\nimage=missing.d88\n"
           "[fd3]\nimage=ibm.d88\nprotect=1\nletter=D\n[hd1]\nimage=none.hdd\n");
  const uint16_t* list = getdevlist();
  std::vector<uint16_t> got;
  for (; *list; ++list) got.push_back(*list);
  // The high byte is the drive letter and the low byte the device code: 'A' is 0x41, so unit 0x90
  // gives 0x4190. Unit 0x92 has no letter and keeps a zero there. Devices whose image is missing
  // are listed too, and hard disk 1 appears as 0x81.
  EXPECT_EQ(got, (std::vector<uint16_t>{0x4190, 0x4291, 0x0092, 0x4493, 0x0081}));
  // The letter is found in lower case although the list holds it in upper case.
  EXPECT_EQ(getdvno('b'), 0x91);
  EXPECT_EQ(GetBufferSize(), 8192);

  struct {
    int32_t device;
    int32_t sense, fmtchk, kind;
  } cases[] = {
      {0x90, kOk, kOk, 0},            // an IBM diskette: FM index track
      {0x91, kNotReady, kNotReady, 9}, // no medium: kind untouched
      {0x92, kNotReady, kNotReady, 9}, // the image is missing
      {0x93, kSenseProtected, kProtected, 0},
      {0x80, kNoDevice, kNoDevice, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(fdd_sense(c.device), c.sense);
    // Starts at 9 in each round, so a call that leaves kind untouched shows as 9.
    uint16_t kind = 9;
    EXPECT_EQ(dskfmtchk(c.device, 0, 0, &kind), c.fmtchk);
    EXPECT_EQ(kind, c.kind);
  }
  uint8_t buf[256];
  EXPECT_EQ(dskred(buf, 256, 0x91, 1, 1, 0, 0, 1, 1), kNotReady);
  EXPECT_EQ(dskwrt(buf, 256, 0x93, 1, 1, 1, 0, 1, 1), kProtected);
  // The protect switch stops writes only; the same sector still reads.
  EXPECT_EQ(dskred(buf, 256, 0x93, 1, 1, 1, 0, 1, 1), kOk);
  // Moving the head home succeeds without a medium, unlike the read above.
  EXPECT_EQ(recalibrate(0x91), kOk);
  EXPECT_EQ(hdd_sense(0x81, nullptr, nullptr, nullptr, nullptr, nullptr), kNotReady);
}

// Reads must match the track's encoding, size code and sector numbers exactly. The medium has FM
// sectors of 128 bytes on cylinder 0, head 0, and MFM sectors of 256 bytes on the other tracks.
TEST_F(Rawfdd, StrictReads) {
  Blank("ibm.d88", "8mfm256", 0x40);
  Settings("[fd0]\nimage=ibm.d88\n");
  std::vector<uint8_t> buf(26 * 256);
  struct {
    const char* what;
    int32_t bytes, d1, d2, cyl, head, sector, n;
    int32_t status;
  } cases[] = {
      {"index track FM 128", 26 * 128, 0, 0, 0, 0, 1, 0, kOk},
      {"index track read as MFM", 128, 1, 1, 0, 0, 1, 0, kNoAddressMark},
      // the pair: first flag for cylinder 0 head 0, second for every other track
      {"index head 1 with the pair 0,1", 26 * 256, 0, 1, 0, 1, 1, 1, kOk},
      {"index head 1 with the pair 0,0", 256, 0, 0, 0, 1, 1, 1, kNoAddressMark},
      {"index head 0 with the pair 0,1", 128, 0, 1, 0, 0, 1, 0, kOk},
      {"data track MFM 256", 26 * 256, 1, 1, 1, 0, 1, 1, kOk},
      {"data track read as FM", 256, 0, 0, 1, 0, 1, 1, kNoAddressMark},
      {"data track with the pair 0,1", 256, 0, 1, 1, 0, 1, 1, kOk},
      {"wrong size code", 512, 1, 1, 1, 0, 1, 2, kNotFound},
      {"partial sector", 100, 1, 1, 1, 0, 1, 1, kBadRequest},
      {"no bytes", 0, 1, 1, 1, 0, 1, 1, kBadRequest},
      {"sector 0", 256, 1, 1, 1, 0, 0, 1, kBadRequest},
      {"head 2", 256, 1, 1, 1, 2, 1, 1, kBadRequest},
      {"size code 9", 256, 1, 1, 1, 0, 1, 9, kBadRequest},
      {"past the last cylinder", 256, 1, 1, 77, 0, 1, 1, kNoAddressMark},
  };
  // The byte count must be a positive multiple of the sector size, which is 128 shifted left by
  // the size code: code 1 gives 256, so 100 bytes are refused. The row with code 2 asks for a
  // whole 512-byte sector, passes that check and fails only because the track holds no such
  // sector.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dskred(buf.data(), c.bytes, 0x90, c.d1, c.d2, c.cyl, c.head, c.sector, c.n), c.status);
  }
  EXPECT_EQ(dskred(buf.data(), 256, 0x94, 1, 1, 1, 0, 1, 1), kNoDevice);
  EXPECT_EQ(dskred(nullptr, 256, 0x90, 1, 1, 1, 0, 1, 1), kBadRequest);
}

TEST_F(Rawfdd, WritesReachTheImageAndRunAcrossTracks) {
  std::string path = Blank("data.d88", "8mfm256");
  Settings("[fd0]\nimage=data.d88\n");
  // 30 sectors from cylinder 3, head 0, sector 1: 26 there, then 4 on head 1.
  std::vector<uint8_t> out(30 * 256), in(30 * 256);
  // 7 * i repeats every 256 bytes, so alone it would make all sectors equal. Adding i / 256 makes
  // sector k start with the value k, and a swapped or repeated sector shows.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 256);
  EXPECT_EQ(dskwrt(out.data(), 30 * 256, 0x90, 1, 1, 3, 0, 1, 1), kOk);
  // A fresh start reads the image file again.
  EXPECT_EQ(fdd_init(0x90), kOk);
  uint16_t done = 0;
  EXPECT_EQ(dskred2(in.data(), 30 * 256, 0x90, 1, 1, 3, 0, 1, 1, 0, &done), kOk);
  // The count is in bytes, not sectors: 7680 for the 30 sectors.
  EXPECT_EQ(done, 30 * 256);
  EXPECT_EQ(in, out);
  // Sector 27 of head 0 is sector 1 of head 1; past head 1 comes the next cylinder.
  std::vector<uint8_t> one(256);
  EXPECT_EQ(dskred(one.data(), 256, 0x90, 1, 1, 3, 0, 27, 1), kOk);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 26 * 256, out.begin() + 27 * 256), one);

  media::FloppyImage img;
  ASSERT_EQ(media::OpenFloppyImage(path, media::OpenOptions(), &img), media::ImageError::kOk);
  const media::Track* t = img.disk().FindTrack(3, 1);
  ASSERT_NE(t, nullptr);
  // The list counts from 0 and sector numbers from 1, so entry 3 is sector 4, the last one
  // written. Its data starts at byte 29 * 256 of the buffer.
  EXPECT_EQ(t->sectors[3].id.r, 4);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 29 * 256, out.end()), t->sectors[3].data);
}

// A sector whose ID cannot be read still ends its track: reading up to it must fail there,
// not go on into the next track.
TEST_F(Rawfdd, BadIdAtTheEndOfTheTrack) {
  media::FloppyImage img = media::NewFloppyImage(media::ImageFormat::kD88,
                                                 *media::RawGeometryByName("8mfm256"), 0xE5);
  // Entry 25 is the track's 26th and last sector.
  img.disk().TrackAt(2, 0).sectors[25].idCrcError = true;
  Save("badid.d88", std::move(img));
  Settings("[fd0]\nimage=badid.d88\n");
  std::vector<uint8_t> buf(26 * 256);
  EXPECT_EQ(dskred(buf.data(), 26 * 256, 0x90, 1, 1, 2, 0, 1, 1), kIdCrc);
  EXPECT_EQ(dskred(buf.data(), 256, 0x90, 1, 1, 2, 0, 26, 1), kIdCrc);
  // The damaged sector still counts towards the track's 26, so 27 is the first of head 1. If it
  // were left out of the count, sector 26 would already fall on the next track and the two reads
  // above would succeed.
  EXPECT_EQ(dskred(buf.data(), 256, 0x90, 1, 1, 2, 0, 27, 1), kOk);  // head 1, sector 1
}

// Changes both sides of cylinder 0 from 1,024-byte sectors to the layout that dskfmtchk reports as
// kind 0, then checks the result through the driver and in the file.
TEST_F(Rawfdd, FormatRewritesTheTrack) {
  std::string path = Blank("f.d88", "2hd1232");
  Settings("[fd0]\nimage=f.d88\n");
  std::vector<uint8_t> buf(26 * 256);
  uint16_t kind = 9;
  EXPECT_EQ(dskfmtchk(0x90, 0, 0, &kind), kOk);
  EXPECT_EQ(kind, 2);  // 1,024-byte sectors: not an office-computer diskette
  EXPECT_EQ(dskfmt(0x90, 0, 0, 0, 0, 0x40, 0), kOk);   // FM 26 x 128
  EXPECT_EQ(dskfmt(0x90, 1, 1, 0, 1, 0x40, 1), kOk);   // MFM 26 x 256
  // A refused format must leave the track as it was. The read of head 1 further down depends on
  // the format done just before this one.
  EXPECT_EQ(dskfmt(0x90, 1, 1, 0, 1, 0x40, 7), kBadRequest);
  EXPECT_EQ(dskfmtchk(0x90, 0, 0, &kind), kOk);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(dskred(buf.data(), 26 * 128, 0x90, 0, 0, 0, 0, 1, 0), kOk);
  EXPECT_EQ(buf[0], 0x40);
  // Head 0 now holds FM sectors only, so an MFM read finds no address mark there, not merely a
  // missing sector.
  EXPECT_EQ(dskred(buf.data(), 1024, 0x90, 1, 1, 0, 0, 1, 3), kNoAddressMark);
  EXPECT_EQ(dskred(buf.data(), 26 * 256, 0x90, 1, 1, 0, 1, 1, 1), kOk);

  media::FloppyImage img;
  ASSERT_EQ(media::OpenFloppyImage(path, media::OpenOptions(), &img), media::ImageError::kOk);
  const media::Track* t = img.disk().FindTrack(0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sectors.size(), 26u);
  EXPECT_EQ(t->sectors[0].encoding, media::Encoding::FM);
  EXPECT_EQ(t->sectors[0].id.n, 0);
}

TEST_F(Rawfdd, HardDisk) {
  std::string path = tmp_.file("disk.hdd");
  // The geometry is 256-byte sectors, 10 cylinders, 4 heads and 32 sectors a track, as hdd_sense
  // must report below.
  ASSERT_EQ(media::HardDiskImage::Create(path, media::HddGeometry{256, 10, 4, 32}),
            media::ImageError::kOk);
  Settings("[hd0]\nimage=disk.hdd\n");
  uint16_t x = 9, len = 0, cyl = 0, heads = 0, secs = 0;
  EXPECT_EQ(hdd_sense(0x80, &x, &len, &cyl, &heads, &secs), kOk);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(len, 256);
  EXPECT_EQ(cyl, 10);
  EXPECT_EQ(heads, 4);
  EXPECT_EQ(secs, 32);
  std::vector<uint8_t> out(2 * 256, 0x5A), in(256);
  // Marks the second sector of the run, so the read below can tell it from the first.
  out[256] = 0xA5;
  // Hard-disk sectors count from 0. Sector 40 of cylinder 1, head 0 is sector 8 of head 1:
  // the run goes on across tracks.
  EXPECT_EQ(dskwrt(out.data(), 512, 0, 0, 0, 1, 0, 40, 0), kOk);
  // The write started at sector 40, which is 40 - 32 = 8 on head 1, so its second sector is 9.
  // Writing as device 0 and reading as 0x80 also shows that both codes reach the same disk.
  EXPECT_EQ(dskred(in.data(), 256, 0x80, 0, 0, 1, 1, 9, 0), kOk);
  EXPECT_EQ(in[0], 0xA5);
  // Sector 0 of cylinder 0 is the image's first sector.
  out[0] = 0x11;
  EXPECT_EQ(dskwrt(out.data(), 256, 0, 0, 0, 0, 0, 0, 0), kOk);
  Reset();  // the driver holds the image without sharing
  std::vector<uint8_t> file = testsupport::ReadFileBytes(path);
  ASSERT_EQ(file.size(), media::kHddHeaderBytes + 10u * 4 * 32 * 256);
  // Sectors lie in the file by cylinder, then head, then sector. A cylinder has 4 * 32 = 128 of
  // them, so sector 41 of cylinder 1 is number 169 after the header.
  EXPECT_EQ(file[media::kHddHeaderBytes + (1 * 4 * 32 + 41) * 256], 0xA5);
  EXPECT_EQ(file[media::kHddHeaderBytes], 0x11);
  // Reset dropped the units, so the driver has to be started again before the refusals can be
  // tried.
  Settings("[hd0]\nimage=disk.hdd\n");
  EXPECT_EQ(dskred(in.data(), 100, 0, 0, 0, 0, 0, 1, 0), kBadRequest);
  EXPECT_EQ(dskred(in.data(), 256, 0, 0, 0, 0, 4, 1, 0), kBadRequest);  // no head 4
  EXPECT_EQ(dskred(in.data(), 256, 0, 0, 0, 0, 0, -1, 0), kBadRequest);
  // Only failure is required here; the test leaves the status open.
  EXPECT_NE(dskred(in.data(), 256, 0, 0, 0, 10, 0, 0, 0), kOk);  // past the disk
}

// The pair 1, 0 (a mode value of 1 with the FM flag) formats an FM index track; 1, 1 an MFM one.
TEST_F(Rawfdd, DensityPairOnTheIndexTrack) {
  std::string path = Blank("p.d88", "2hd1232");
  Settings("[fd0]\nimage=p.d88\n");
  // The medium starts with 1,024-byte sectors, so the encodings found below come from these
  // formats. In the three calls the second value of the pair matches the encoding laid down, on
  // either head: 0 gives FM and 1 gives MFM.
  EXPECT_EQ(dskfmt(0x90, 1, 0, 0, 0, 0x20, 0), kOk);
  EXPECT_EQ(dskfmt(0x90, 1, 0, 0, 1, 0x20, 0), kOk);
  EXPECT_EQ(dskfmt(0x90, 1, 1, 1, 0, 0x20, 1), kOk);
  media::FloppyImage img;
  ASSERT_EQ(media::OpenFloppyImage(path, media::OpenOptions(), &img), media::ImageError::kOk);
  struct {
    uint16_t cyl;
    uint8_t head;
    media::Encoding enc;
  } want[] = {{0, 0, media::Encoding::FM}, {0, 1, media::Encoding::FM}, {1, 0, media::Encoding::MFM}};
  for (const auto& w : want) {
    const media::Track* t = img.disk().FindTrack(w.cyl, w.head);
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->sectors.empty());
    EXPECT_EQ(t->sectors[0].encoding, w.enc) << w.cyl << "/" << int(w.head);
  }
}

// Units answer in 2DD mode at 0x10-0x13; a medium reads only in its own mode.
TEST_F(Rawfdd, TwoDdModeAndSizeCode9) {
  Blank("dd.d88", "2dd720", 0x33);
  Blank("hd.d88", "8mfm256", 0x44);
  // The same two units are reached as 0x90 and 0x91 or as 0x10 and 0x11. Only the code in the call
  // chooses the mode, so neither unit needs a setting for it.
  Settings("[fd0]\nimage=dd.d88\n[fd1]\nimage=hd.d88\n");
  std::vector<uint8_t> buf(9 * 512);
  struct {
    const char* what;
    int32_t device, bytes, d1, d2, cyl, n;
    int32_t status;
  } cases[] = {
      {"2DD medium, 2DD mode, code 2", 0x10, 9 * 512, 1, 1, 1, 2, kOk},
      {"2DD medium, 2DD mode, code 9", 0x10, 9 * 512, 1, 1, 1, 9, kOk},
      {"2DD medium, 2HD mode", 0x90, 512, 1, 1, 1, 2, kNoAddressMark},
      {"2DD medium, code 9 in 2HD mode", 0x90, 512, 1, 1, 1, 9, kBadRequest},
      {"2HD medium, 2DD mode", 0x11, 256, 1, 1, 1, 1, kNoAddressMark},
      {"2HD medium, 2HD mode", 0x91, 256, 1, 1, 1, 1, kOk},
      {"no unit behind 0x14", 0x14, 256, 1, 1, 1, 1, kNoDevice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dskred(buf.data(), c.bytes, c.device, c.d1, c.d2, c.cyl, 0, 1, c.n), c.status);
  }
  // Formatting with code 9 lays nine 512-byte sectors (ID N 2).
  EXPECT_EQ(dskfmt(0x10, 1, 1, 5, 1, 0x55, 9), kOk);
  // Reading back with code 2 what was formatted with code 9 shows that the sectors carry an
  // ordinary N of 2 in their IDs.
  EXPECT_EQ(dskred(buf.data(), 9 * 512, 0x10, 1, 1, 5, 1, 1, 2), kOk);
  // The last byte of the ninth sector proves that the fill reached the end of the track.
  EXPECT_EQ(buf[9 * 512 - 1], 0x55);
  // The track is head 1 and has nine sectors, so the tenth lies on cylinder 6, head 0.
  EXPECT_EQ(dskred(buf.data(), 512, 0x10, 1, 1, 5, 1, 10, 2), kOk);  // sector 10: next head's 1
  EXPECT_EQ(fdd_sense(0x10), kOk);
}

// The simulated controller and driver: which machine types manage FM tracks and 360 rpm
// media on each library, what the generic type reads, and a 2-mode drive.
TEST_F(Rawfdd, ControllerModel) {
  Blank("ibm.d88", "8mfm256");     // 360 rpm, FM index side, MFM elsewhere
  Blank("dd.d88", "2dd720");       // 300 rpm
  // The case table picks a text by its position here, so a new one belongs at the end. Each text
  // goes in front of the device sections, which start with their own header and so end the model
  // section.
  const char* models[] = {
      "",                                                               // 0 no model: all reads
      "[model]\nfm = none\n",                                           // 1
      "[model]\nfm = 7, 11\n",                                          // 2
      "[model]\nhd = 4 5\nrawfddxp.hd = all\n",                         // 3
      "[model]\ngeneric = mfm\n",                                       // 4
      "[model]\ndrive = 2mode\n",                                       // 5
      "[model]\nanswers = 5\nrawfddxp.answers = all\n",                  // 6
  };
  struct {
    int model;
    const char* library;
    int32_t type;
    int32_t fmRead, mfmRead, ddRead;  // index side FM, cylinder 1 MFM, the 2DD medium
  } cases[] = {
      {0, "rawfdd32", 9999, kOk, kOk, kOk},
      {0, "rawfddnt", 7, kOk, kOk, kOk},
      {1, "rawfdd32", 7, kNoAddressMark, kOk, kOk},
      {1, "rawfdd32", 9999, kOk, kOk, kOk},  // the generic type goes by its own key
      {2, "rawfdd32", 7, kOk, kOk, kOk},
      {2, "rawfdd32", 11, kOk, kOk, kOk},
      {2, "rawfddntv", 8, kNoAddressMark, kOk, kOk},
      {3, "rawfdd32", 5, kOk, kOk, kOk},
      {3, "rawfdd32", 6, kNoAddressMark, kNoAddressMark, kOk},  // the 2DD medium still reads
      {3, "rawfddXP", 6, kOk, kOk, kOk},
      {4, "rawfddnt", 9999, kNoAddressMark, kOk, kOk},
      {4, "rawfddnt", 3, kOk, kOk, kOk},
      {5, "rawfdd32", 7, kNoAddressMark, kNoAddressMark, kOk},
      {5, "rawfdd32", 9999, kNoAddressMark, kNoAddressMark, kOk},
      {6, "rawfdd32", 5, kOk, kOk, kOk},
      {6, "rawfdd32", 4, kNoAddressMark, kNoAddressMark, kNoAddressMark},
      {6, "rawfdd32", 9999, kOk, kOk, kOk},  // the generic type goes by its own key
      {6, "rawfddXP", 4, kOk, kOk, kOk},
  };
  uint8_t buf[512];
  // Type 9999 is not held to the lists for fm and answers, but the 2-mode drive stops it as it
  // does the others: with model 5 it reads only the 300 rpm medium.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " " + c.library + " " + std::to_string(c.type));
    Settings(std::string(models[c.model]) + "[fd0]\nimage=ibm.d88\n[fd1]\nimage=dd.d88\n");
    // The name and the type are set after _dbinit and still take effect, so the driver must
    // consult the model at each access and not just at start.
    SetLibraryName(c.library);
    SetMachineType(c.type);
    EXPECT_EQ(dskred(buf, 128, 0x90, 0, 0, 0, 0, 1, 0), c.fmRead);
    EXPECT_EQ(dskred(buf, 256, 0x90, 0, 1, 1, 0, 1, 1), c.mfmRead);
    // Writes and formats are held to the same rules as reads, so they share the expected status.
    EXPECT_EQ(dskwrt(buf, 256, 0x90, 1, 1, 1, 0, 1, 1), c.mfmRead);
    // Lays the index track down again as FM with 128-byte sectors, so the image keeps its layout
    // for the next case.
    EXPECT_EQ(dskfmt(0x90, 1, 0, 0, 0, 0x20, 0), c.fmRead);
    // Unit 1 is addressed in 2DD mode, where size code 9 is allowed.
    EXPECT_EQ(dskred(buf, 512, 0x11, 1, 1, 1, 0, 1, 9), c.ddRead);
  }

  // The second header spoils the whole file. The list then begins with its closing zero.
  Settings("[model]\nfm = 7\n[model]\n");  // a file the driver does not understand: no devices
  EXPECT_EQ(getdevlist()[0], 0);
  // An unknown library name in the model also costs the valid fd0 section after it.
  Settings("[model]\nrawfdd99.fm = 7\n[fd0]\n");
  EXPECT_EQ(getdevlist()[0], 0);
}

TEST(RawfddSettings, ModelKeys) {
  Settings s;
  std::string why;
  // Keys, library prefixes and the drive value are accepted in any case.
  ASSERT_TRUE(ParseSettings("[model]\ndrive=2MODE\nfm = 7 11\nrawfddntv.fm = none\nhd=all\n"
                            "RAWFDDXP.generic = fm\n", "", &s, &why)) << why;
  EXPECT_TRUE(s.model.present);
  EXPECT_TRUE(s.model.twoMode);
  // rawfdd32 has no key of its own here, so it takes the plain list.
  EXPECT_EQ(s.model.library[0].fm.types, (std::vector<int32_t>{7, 11}));
  EXPECT_FALSE(s.model.library[2].fm.all);
  // "none" is kept as a set that is not all and has no types, replacing the plain list and not
  // adding to it.
  EXPECT_TRUE(s.model.library[2].fm.types.empty());
  EXPECT_TRUE(s.model.library[3].genericFm);
  EXPECT_FALSE(s.model.library[3].genericMfm);
  // No plain generic key is given, so the libraries other than rawfddXP keep the default, which
  // reads both encodings.
  EXPECT_TRUE(s.model.library[1].genericMfm);
  struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"[model]\ndrive=5mode\n", "line 2: drive: 2mode or 3mode"},
      {"[model]\nfm=7 x\n", "line 2: machine types: all, none or a list of 0-9999"},
      {"[model]\nfm=10000\n", "line 2: machine types: all, none or a list of 0-9999"},
      {"[model]\nfm=,\n", "line 2: machine types: all, none or a list of 0-9999"},
      {"[model]\ngeneric=some\n", "line 2: generic: all, mfm, fm or none"},
      {"[model]\nx.fm=1\n", "line 2: unknown library (rawfdd32, rawfddnt, rawfddntv, rawfddxp)"},
      {"[model]\nimage=a\n", "line 2: unknown key"},
      {"[model]\n[model]\n", "line 2: model given twice"},
  };
  // The row "fm=," covers a list of separators only, and "image=a" shows that device keys are not
  // accepted inside the model section.
  for (const auto& b : bad) {
    Settings out;
    EXPECT_FALSE(ParseSettings(b.text, "", &out, &why)) << b.text;
    EXPECT_EQ(why, b.why);
  }
  EXPECT_EQ(LibraryIndex("RawFddXP"), 3);
  // The whole name must match; a common beginning is not enough.
  EXPECT_EQ(LibraryIndex("rawfdd"), -1);
}

TEST(RawfddEntries, FoundByName) {
  // Comparing the pointers shows that the XP name is the same function, not a copy that might
  // drift apart.
  EXPECT_EQ(FindEntry("dskredXP"), FindEntry("dskred"));
  EXPECT_EQ(FindEntry("dskfmtXP"), FindEntry("dskfmt"));
  EXPECT_NE(FindEntry("_dbinit"), nullptr);
  EXPECT_NE(FindEntry("ChkDriver"), nullptr);
  // An unknown name gives null, so a caller must check the result before calling through it.
  EXPECT_EQ(FindEntry("nothing"), nullptr);
}

}  // namespace
