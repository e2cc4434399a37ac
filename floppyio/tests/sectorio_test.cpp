// Sector I/O through every access path (the special driver on a floppy drive, the raw volume
// of a USB floppy and of an LS-120, the LS-240's vendor commands, the USB-FDU library, an
// image drive) over the media the family meets, and the faults each path reports.
#include <cstring>
#include <functional>

#include "floppyio/tests/fd_env.h"

namespace fdtest {
namespace {

struct Path {
  const char* name;
  const char* kind;  // devices.ini kind of drive A:
  bool image;        // an image drive instead
};
const Path kPaths[] = {
    {"special", "floppy35", false}, {"rawusb", "usbfloppy", false}, {"ls120", "ls120old", false},
    {"ls240", "ls240", false},      {"usbfdu", "usbfdu", false},    {"image", "floppy35", true},
};

struct Medium {
  const char* name;
  const char* geometry;
  int16_t media, n, spt;
  bool hd;  // 2HD mode
};
const Medium kMedia[] = {
    {"1.44MB", "2hd1440", 28, 2, 18, true},  {"720KB", "2dd720", 12, 2, 9, false},
    {"pc98", "2hd1232", 13, 3, 8, true},     {"ibm2hd", "ibm2hd", 13, 1, 26, true},
    {"2dd256", "2dd256", 12, 1, 16, false},
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed + i / 251);
  return v;
}

// A .BIN image of a geometry: header, then the tracks with every byte 0xE5.
std::string MakeBin(const std::string& path, const media::RawGeometry& g, int16_t fdType,
                    int16_t media, int16_t wpType = 0, bool body = true) {
  std::vector<uint8_t> h(512, 0);
  std::memcpy(h.data(), "FDBINKALDERWYNE", 15);
  std::memcpy(h.data() + 16, ".BIN", 4);
  auto put16 = [&](size_t at, int16_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  };
  put16(192, fdType);
  put16(194, wpType);
  const int16_t n0 = g.fmTrack0 ? 0 : g.n, s0 = g.fmTrack0 ? 26 : g.sectors;
  const int16_t zones[3][3] = {{g.fmTrack0 ? static_cast<int16_t>(9) : media, n0, s0},
                               {media, g.n, g.sectors},
                               {media, g.n, g.sectors}};
  for (int z = 0; z < 3; ++z)
    for (int k = 0; k < 3; ++k) put16(210 + z * 64 + 2 + k * 2, zones[z][k]);
  uint32_t size = (128u << n0) * s0 + (128u << g.n) * g.sectors * (g.cylinders * g.heads - 1);
  std::memcpy(h.data() + 202, &size, 4);
  if (body) h.resize(512 + size, 0xE5);
  EXPECT_TRUE(testsupport::WriteFileBytes(path, h));
  return path;
}

class SectorIo : public FdTest {
 protected:
  // Drive A: of the path holding a blank diskette of the medium, attached, in its mode.
  void Mount(const Path& p, const Medium& m, const std::string& extra = "") {
    const media::RawGeometry& g = Geometry(m.geometry);
    std::string ini = "[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = " +
                      std::string(p.kind) + "\n" + extra;
    if (!p.image) {
      image_ = Diskette("a.imd", g);
      ini += "diskette = a.imd\n";
    }
    UseIni(ini);
    SetPcType(23);
    if (p.image) {
      image_ = MakeBin(tmp_.file("a.bin"), g, m.hd ? (m.media == 28 ? 5 : 2) : 1, m.media);
      ASSERT_EQ(setFdIoMode(0, 5, image_.c_str()), 0);
      return;
    }
    ASSERT_EQ(attachDisk(0), 0) << p.name;
    setFdIoMode(0, static_cast<int16_t>(m.hd ? 0x0F17 : 0x0017), "");
  }
  int16_t Open(const Medium& m) { return fd_open(&ctl_, 0, m.media, m.n, m.spt, 0); }
  int16_t Io(int16_t cmd, int16_t lsn, int16_t count, std::vector<uint8_t>* buf) {
    return fd_io(&ctl_, cmd, lsn, count, buf->data());
  }
  // The sector as the diskette image file holds it now.
  std::vector<uint8_t> OnDisk(uint16_t cyl, uint8_t head, uint8_t r, uint8_t n) {
    sim_->FlushAll();
    media::FloppyImage img;
    EXPECT_EQ(media::OpenFloppyImage(image_, media::OpenOptions(), &img), media::ImageError::kOk);
    const media::Track* t = img.disk().FindTrack(cyl, head);
    if (t)
      for (const auto& s : t->sectors)
        if (s.id.r == r && s.id.n == n) return s.data;
    return {};
  }

  FdIoCtl ctl_{};
  std::string image_;
};

// What each path gives for each medium: write and read back cylinder 1, format and read
// back, and an ID read.
TEST_F(SectorIo, EveryPathOverEveryMedium) {
  struct Want {
    int16_t transfer, format, readId;
  };
  // Rows: paths in kPaths order; columns: media in kMedia order. -2: not asked.
  const Want want[6][5] = {
      // 1.44MB      720KB        pc98         ibm2hd       2dd256
      {{0, 0, 0},    {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0}},    // special
      {{0, 21, 22},  {0, 21, 22}, {0, 21, 22}, {12, 21, 22}, {12, 21, 22}},  // raw USB floppy
      {{0, 21, 22},  {0, 21, 22}, {0, 21, 22}, {12, 21, 22}, {12, 21, 22}},  // LS-120, raw
      {{0, 0, 22},   {0, 0, 22},  {0, 0, 22},  {0, 0, 22},  {0, 0, 22}},   // LS-240
      {{0, 0, 22},   {0, 0, 22},  {0, 0, 22},  {0, 0, 22},  {0, 0, 22}},   // USB-FDU
      {{0, -2, -2},  {0, -2, -2}, {0, -2, -2}, {0, -2, -2}, {0, -2, -2}},  // image
  };
  for (int pi = 0; pi < 6; ++pi) {
    for (int mi = 0; mi < 5; ++mi) {
      const Path& p = kPaths[pi];
      const Medium& m = kMedia[mi];
      SCOPED_TRACE(std::string(p.name) + " " + m.name);
      Mount(p, m);
      ASSERT_EQ(Open(m), 0);
      const Want& w = want[pi][mi];
      const int heads = 2;
      const int16_t first = static_cast<int16_t>(m.spt * heads);  // cylinder 1, head 0
      const size_t bytes = (128u << m.n) * m.spt * heads;
      std::vector<uint8_t> out = Pattern(bytes, static_cast<uint8_t>(pi * 5 + mi));
      std::vector<uint8_t> in(bytes, 0);
      EXPECT_EQ(Io(kFdcWrite, first, static_cast<int16_t>(m.spt * heads), &out), w.transfer);
      EXPECT_EQ(Io(kFdcRead, first, static_cast<int16_t>(m.spt * heads), &in), w.transfer);
      EXPECT_EQ((getFdOpenIoSts() >> 8) & 0xFF, static_cast<uint32_t>(w.transfer & 0xFF));
      if (w.transfer == 0) {
        EXPECT_EQ(in, out);
        if (!p.image) {
          // On the medium: cylinder 1 head 1, last sector.
          std::vector<uint8_t> last(out.end() - (128 << m.n), out.end());
          EXPECT_EQ(OnDisk(1, 1, static_cast<uint8_t>(m.spt), static_cast<uint8_t>(m.n)), last);
        }
      }
      if (w.format != -2) {
        uint32_t fh = 0;
        ASSERT_EQ(fmtOpen(0, &fh), 0);
        FdFmtReq f{0, m.media, m.n, 2, 1, 0x5A, m.spt, fh};
        EXPECT_EQ(fd_fmt(&f), w.format);
        EXPECT_EQ(getFmtSts(), w.format);
        if (w.format == 0) {
          const int16_t at = static_cast<int16_t>(m.spt * (2 * 2 + 1));
          std::vector<uint8_t> track((128u << m.n) * m.spt, 0);
          EXPECT_EQ(Io(kFdcRead, at, m.spt, &track), 0);
          EXPECT_EQ(track, std::vector<uint8_t>(track.size(), 0x5A));
        }
      }
      if (w.readId != -2) {
        ASSERT_EQ(readIdOpen(0, 0), 0);
        int16_t req[4] = {1, 0, m.media, 0};
        uint8_t ans[20] = {};
        EXPECT_EQ(readId(0, 0, req, ans), w.readId);
        if (w.readId == 0) {
          for (int at : {2, 4, 6}) EXPECT_EQ(ans[at] | ans[at + 1] << 8, 0) << at;
          EXPECT_EQ(ans[14], m.n);
        }
        EXPECT_EQ(readIdClose(), 0);
      }
      fd_close(&ctl_);
      detachDisk(0);
      clrFdIoMode(0);
    }
  }
}

// The IBM 2HD index track: FM 128-byte sectors on cylinder 0 head 0, read as its own zone.
TEST_F(SectorIo, IbmIndexTrackIsFm) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.name);
    Mount(p, kMedia[3]);
    FdIoCtl c{};
    ASSERT_EQ(fd_open(&c, 0, 9, 0, 26, 0), 0);
    std::vector<uint8_t> track(26 * 128, 0);
    int16_t want = std::string(p.name) == "special" || std::string(p.name) == "ls240" ||
                           std::string(p.name) == "image"
                       ? 0
                       : std::string(p.name) == "usbfdu" ? 24 : 12;
    EXPECT_EQ(fd_io(&c, kFdcRead, 0, 26, track.data()), want);
    if (want == 0) EXPECT_EQ(track, std::vector<uint8_t>(track.size(), 0xE5));
    detachDisk(0);
    clrFdIoMode(0);
  }
}

// Faults per path; the image drive's are in the image tests.
TEST_F(SectorIo, FaultsEachPathReports) {
  enum Fault { kCrc, kMissing, kNoMedium, kProtected, kDensity, kMode, kChanged };
  struct Case {
    Fault fault;
    const char* name;
    int16_t want[5];  // special, raw USB, LS-120, LS-240, USB-FDU
  } cases[] = {
      {kCrc, "data CRC error", {23, -1, -1, 24, 24}},
      {kMissing, "missing sector", {10, -1, -1, 12, 12}},
      {kNoMedium, "no medium", {6, -1, -1, 2, 6}},
      {kProtected, "write-protected", {7, -1, -1, 7, 7}},
      {kDensity, "720 KB read as 1.44 MB", {10, 0, 0, 12, 14}},
      {kMode, "2HD medium in 2DD mode", {10, 12, 12, 12, 12}},
      {kChanged, "medium changed", {0, 0, 0, 0, 17}},  // the LS-240 meets it in the wait
  };
  for (const auto& c : cases) {
    for (int pi = 0; pi < 5; ++pi) {
      const Path& p = kPaths[pi];
      SCOPED_TRACE(std::string(p.name) + ": " + c.name);
      Medium m = c.fault == kDensity ? kMedia[1] : c.fault == kMode ? kMedia[2] : kMedia[0];
      Mount(p, m, c.fault == kProtected ? "protect = 1\n" : "");
      media::FloppyDrive* f = Floppy(0);
      if (c.fault == kCrc || c.fault == kMissing) {
        media::Track* t = f->disk()->FindTrack(1, 0);
        ASSERT_NE(t, nullptr);
        if (c.fault == kCrc) {
          t->sectors[4].dataCrcError = true;
        } else {
          t->sectors.erase(t->sectors.begin() + 4);
        }
      }
      if (c.fault == kNoMedium) f->SetMediumPresent(false);
      if (c.fault == kChanged) sim_->Device(0)->ChangeMedium(image_, true);
      if (c.fault == kDensity) m = kMedia[0];
      if (c.fault == kMode) setFdIoMode(0, 0x0017, "");
      int16_t open = Open(m);
      int16_t cmd = c.fault == kProtected ? kFdcWrite : kFdcRead;
      std::vector<uint8_t> buf(1024 * 18, 0);
      int16_t r = open != 0 ? open : Io(cmd, 36, 18, &buf);
      EXPECT_EQ(r, c.want[pi]);
      detachDisk(0);
    }
  }
}

TEST_F(SectorIo, RawPathRefusesSmallSectorsWithoutTouchingTheMedium) {
  Mount(kPaths[1], kMedia[4]);
  ASSERT_EQ(Open(kMedia[4]), 0);
  sim_->Opens().clear();
  std::vector<uint8_t> buf(256 * 16, 0x11);
  EXPECT_EQ(Io(kFdcWrite, 32, 16, &buf), 12);
  EXPECT_EQ(OnDisk(1, 0, 1, 1), std::vector<uint8_t>(256, 0xE5));
}

TEST_F(SectorIo, RawPathReopensForAnotherDrive) {
  image_ = Diskette("a.d88", Geometry("2hd1440"));
  Diskette("b.d88", Geometry("2hd1440"), 0x42);
  UseIni("[system]\nos = nt5\n[A]\nkind = usbfloppy\ndiskette = a.d88\n[B]\nkind = usbfloppy\n"
         "diskette = b.d88\n");
  SetPcType(23);
  ASSERT_EQ(attachDisk(0), 0);
  FdIoCtl b{};
  ASSERT_EQ(fd_open(&b, 1, 28, 2, 18, 0), 0);
  std::vector<uint8_t> buf(512, 0);
  EXPECT_EQ(fd_io(&b, kFdcRead, 40, 1, buf.data()), 0);
  EXPECT_EQ(buf, std::vector<uint8_t>(512, 0x42));
}

// A second open at the same geometry (each HFS call opens the drive anew) reads on every path.
TEST_F(SectorIo, ReopenAtTheSameGeometryReads) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.name);
    Mount(p, kMedia[0]);
    std::vector<uint8_t> buf(512);
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(Open(kMedia[0]), 0);
      EXPECT_EQ(Io(kFdcRead, 2, 1, &buf), 0) << round;
      fd_close(&ctl_);
    }
    if (p.image) clrFdIoMode(0);
    else detachDisk(0);
  }
}

TEST_F(SectorIo, AddressMarkRetryFlipsWordEightUntilAWrite) {
  Mount(kPaths[3], kMedia[0]);
  ASSERT_EQ(Open(kMedia[0]), 0);
  devices::SimDevice* d = sim_->Device(0);
  d->InjectSense(0xC8, 3, 0x13, 0);
  d->ClearLog();
  std::vector<uint8_t> buf(512, 0);
  EXPECT_EQ(Io(kFdcRead, 0, 1, &buf), 0);
  std::vector<uint8_t> marks;
  for (const auto& cdb : d->Log())
    if (cdb[0] == 0xC8) marks.push_back(cdb[4]);
  EXPECT_EQ(marks, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(Io(kFdcRead, 1, 1, &buf), 0);  // the flipped value stays
  EXPECT_EQ(d->Log().back()[4], 1);
  EXPECT_EQ(Io(kFdcWrite, 1, 1, &buf), 0);
  EXPECT_EQ(zq_ATASPI_Parm_Get()[8], 0u);
}

TEST_F(SectorIo, SpecialPathChecksDensityUnlessTheModeIsFive) {
  Mount(kPaths[0], kMedia[2]);
  setFdIoMode(0, 0x0017, "");  // 2DD mode, 2HD medium
  ASSERT_EQ(Open(kMedia[2]), 0);
  std::vector<uint8_t> buf(1024, 0);
  EXPECT_EQ(Io(kFdcRead, 0, 1, &buf), 10);
  // Mode 5 in the back end's table (the front end sends the drive to no image here).
  w2k::SetFdIoMode(0, 5, "");
  ctl_.ioMode = 0x0017;
  EXPECT_EQ(w2k::FdIo(&ctl_, kFdcRead, 0, 1, buf.data()), 0);
}

TEST_F(SectorIo, FormatOfAnUnsupportedMediumCode) {
  Mount(kPaths[0], kMedia[0]);
  FdFmtReq f{0, 10, 2, 0, 0, 0, 9, 0};
  EXPECT_EQ(fd_fmt(&f), 10);
  EXPECT_EQ(getFmtSts(), 10);
}

}  // namespace
}  // namespace fdtest
