// Floppy to image and back over the simulated drives: the header by the judgement, the body
// as the source's sectors, and a copy written back equal sector for sector.
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/osfile_fault.h"
#include "common/pathutil.h"
#include "judgekit/binconv.h"
#include "judgekit/images.h"
#include "judgekit/sfmt.h"
#include "judgekit/tests/jk_env.h"
#include "platform/media/image.h"
#include "sysroster/apps.h"
#include "sysroster/mnu.h"
#include "sysroster/names.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Sectors = std::map<std::tuple<int, int, int, int>, Bytes>;  // c, h, r, n -> data

const sysclock::LocalTime kClock{2001, 2, 3, 10, 5, 7, 6};

class BinConv : public jktest::JudgeTest {
 protected:
  void SetUp() override {
    JudgeTest::SetUp();
    sysclock::SetFixedTime(&kClock);
    judgekit::fmt::ResetForTests();
    SetNativeCurrentDirectory("C:\\");
  }
  void TearDown() override {
    judgekit::fmt::ResetForTests();
    sysclock::SetFixedTime(nullptr);
    SetNativeCurrentDirectory("C:\\");
    JudgeTest::TearDown();
  }
  std::string BlankD88(const std::string& name, bool hd, bool protect = false,
                       const char* geometry = nullptr) {
    // D88 has no 1.44 MB medium: that one is a raw image, formatted 0xE5.
    const bool raw = geometry && std::string(geometry) == "2hd1440";
    media::FloppyImage img = media::NewFloppyImage(
        raw ? media::ImageFormat::kRaw : media::ImageFormat::kD88,
        *media::RawGeometryByName(geometry ? geometry : hd ? "2hd1200" : "2dd720"));
    if (!raw) img.disk().tracks.clear();
    img.disk().writeProtected = protect;
    std::string p = tmp_.file(name);
    EXPECT_EQ(media::SaveFloppyImage(img, p), media::ImageError::kOk);
    return p;
  }
  // Two drives: A: the source, B: a blank diskette.
  void Drives(const std::string& a, const std::string& b) {
    UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\ndiskette = " + a +
           "\n[B]\nkind = floppy35\n" + (b.empty() ? "" : "diskette = " + b + "\n"));
    SetPcType(23);
    // This machine type's row: 2HD and the further formats may be written.
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp_.path() + "/PROG/DISK.MNU",
                                            std::string("#FLOPW2K\r\nStandard 3.5,23,0,0,0,0,1,0,1,1\r\n#END\r\n")));
  }
  // A special-format floppy made by sfmt onto a blank diskette in A:.
  std::string Special(int16_t f, int16_t d, bool hd, const char* geometry = nullptr) {
    const std::string name = geometry ? "src.img" : "src.d88";
    std::string p = BlankD88(name, hd, false, geometry);
    Drives(name, "");
    MnuDiskInfo row{};
    nowSettingMnuDiskInfoRead(&row);
    attachDisk(0);
    chgRpmAuto(&row, 0, hd ? 1 : 0);
    char vol[4] = "";
    EXPECT_EQ(sfmt(23, getSetFdIoModeParm(hd ? 1 : 0), f, 0, d, 0, 0, "", vol, 0), 0);
    detachDisk(0);
    sim_->FlushAll();
    return p;
  }
  Sectors Read(const std::string& path) {
    sim_->FlushAll();
    media::FloppyImage img;
    EXPECT_EQ(media::OpenFloppyImage(path, media::OpenOptions(), &img), media::ImageError::kOk);
    Sectors s;
    for (const auto& t : img.disk().tracks)
      for (const auto& x : t.sectors) s[{t.cyl, t.head, x.id.r, x.id.n}] = x.data;
    return s;
  }
  Bytes BodyOf(const Sectors& s, const BinHead& h) {
    Bytes out;
    for (int c = 0; c < 80; ++c)
      for (int hd = 0; hd < 2; ++hd) {
        const BinZone& z = h.zone[c > 0 ? 2 : hd];
        for (int r = 1; r <= z.spt; ++r) {
          auto it = s.find({c, hd, r, z.n});
          if (it == s.end()) return out;
          out.insert(out.end(), it->second.begin(), it->second.end());
        }
      }
    return out;
  }
  int16_t Copy(int16_t drive, const std::string& bin, BinHead* h, int16_t meter = 0) {
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->binMagic, binhead::kMagic, sizeof binhead::kMagic);
    std::memcpy(h->binExt, ".BIN", 5);
    JudgeResult r[kJudgeRows];
    for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
    return fdBinConv(drive, bin.c_str(), h, r, "", "", 2, meter);
  }
};

TEST_F(BinConv, SpecialFormatsToImageAndBack) {
  struct Case {
    const char* name;
    int16_t f, d;
    bool hd;
    int16_t fdType, wpType;
    const char* geometry = nullptr;
  } cases[] = {{"TJW2 2DD", 0, 0, false, 1, 1}, {"TJW2 2HD", 0, 1, true, 2, 1},
               {"TCT 2HD", 1, 1, true, 2, 4},   {"F1DC 2HD", 7, 2, true, 2, 34},
               {"F1DC 2DD", 7, 3, false, 3, 34},
               // Mixed zones: an FM index track of 128-byte sectors, then 256 or 1,024 bytes.
               {"TST", 2, 0, false, 1, 5},      {"TBG 2DD", 9, 1, false, 1, 9},
               {"TMR1", 5, 0, true, 2, 11},     {"TSW 2DD", 12, 1, false, 3, 26},
               // The system floppies, the Mac volume and TOA (an FM index track on 2HD).
               // (The Mac judgement names medium 3, whose FD type is 2.)
               {"TBT 2HD system", 4, 1, true, 2, 8}, {"TBJ", 20, 0, true, 2, 18},
               {"TCT 2HD system", 1, 3, true, 2, 17}, {"MAC_FMT", 18, 0, false, 2, 35, "2hd1440"},
               {"TOA 2DD", 19, 1, false, 1, 3},      {"TOA 2HD", 19, 2, true, 2, 3}};
  // TOA's template files in the program folder.
  char dir[300] = {};
  exePathMake(dir);
  ASSERT_TRUE(testsupport::WriteFileBytes(std::string(dir) + "POA2DDF.DAT", Bytes(184320, 0x3C)));
  ASSERT_TRUE(testsupport::WriteFileBytes(std::string(dir) + "BOA2HDF.DAT", Bytes(410624, 0xC3)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string src = Special(c.f, c.d, c.hd, c.geometry);
    Sectors source = Read(src);
    const std::string srcName = c.geometry ? "src.img" : "src.d88";
    const std::string dstName = c.geometry ? "dst.img" : "dst.d88";
    std::string dst = BlankD88(dstName, c.hd, false, c.geometry);
    Drives(srcName, dstName);
    std::string bin = tmp_.file("copy.bin");
    BinHead h;
    ASSERT_EQ(Copy(0, bin, &h), 0);
    BinHead onDisk;
    ASSERT_EQ(getBinFileInfo(bin.c_str(), &onDisk), kBinOk);
    EXPECT_EQ(0, std::memcmp(&h, &onDisk, 512));
    EXPECT_EQ(h.fdType, c.fdType);
    EXPECT_EQ(h.wpType, c.wpType);
    EXPECT_EQ(h.headSum, [&] {
      BinHead x = h;
      // The sum is taken before the stamp.
      std::memset(x.makeDate, 0, 12);
      std::memset(x.makeTime, 0, 10);
      return judgekit::BinHeadSum(x);
    }());
    Bytes img = testsupport::ReadFileBytes(bin);
    ASSERT_EQ(img.size(), 512u + h.dataSize);
    EXPECT_TRUE(Bytes(img.begin() + 512, img.end()) == BodyOf(source, h));
    // Back onto the blank diskette in B:, read back as it goes.
    ASSERT_EQ(binFdConv(bin.c_str(), 1, 0, "", "", 0, 1), 0);
    Sectors copy = Read(dst);
    EXPECT_TRUE(copy == source) << copy.size() << " " << source.size();
    // The one-drive copy: first half to an image, second half onto the diskette.
    const std::string dst2Name = c.geometry ? "dst2.img" : "dst2.d88";
    std::string dst2 = BlankD88(dst2Name, c.hd, false, c.geometry);
    Drives(srcName, dst2Name);
    JudgeResult r[kJudgeRows];
    for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
    std::string tmpBin = tmp_.file("one.bin");
    ASSERT_EQ(oneDriveCopyFirst(0, tmpBin.c_str(), r, "", "", 2), 0);
    ASSERT_EQ(oneDriveCopySecond(1, tmpBin.c_str(), "", "", 1), 0);
    EXPECT_TRUE(Read(dst2) == source);
  }
}

TEST_F(BinConv, FatFloppiesToImageAndBack) {
  struct Case {
    const char* name;
    const char* make;  // mkfs.fat arguments
    const char* geometry;
    int16_t fdType, wpType;
    uint32_t dataSize;
  } cases[] = {{"1.44 MB", "-M 0xF0 src.img 1440", "2hd1440", 5, 27, 1474560},
               {"720 KB", "-M 0xF9 src.img 720", "2dd720", 3, 27, 737280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(tmp_.file("src.img").c_str());
    ASSERT_TRUE(jktest::Sh("cd " + jktest::Q(tmp_.path()) + " && mkfs.fat -C " + c.make));
    Bytes raw = testsupport::ReadFileBytes(tmp_.file("src.img"));
    const std::string dstName = std::string("dst.") + (c.fdType == 5 ? "img" : "d88");
    BlankD88(dstName, false, false, c.geometry);
    Drives("src.img", dstName);
    std::string bin = tmp_.file("fat.bin");
    BinHead h;
    ASSERT_EQ(Copy(0, bin, &h), 0);
    EXPECT_EQ(h.fdType, c.fdType);
    EXPECT_EQ(h.wpType, c.wpType);
    EXPECT_EQ(static_cast<uint32_t>(h.dataSize), c.dataSize);
    Bytes img = testsupport::ReadFileBytes(bin);
    EXPECT_TRUE(Bytes(img.begin() + 512, img.end()) == raw);
    // The copy on the image drive: its FD type code (3 for the 720 KB floppy) is kept, and
    // the drive serves its sectors as the floppy's.
    ASSERT_EQ(setFdIoMode(25, kModeImage, bin.c_str()), 0);
    FdIoCtl ctl{};
    const int16_t media = c.fdType == 5 ? 28 : 12, spt = c.fdType == 5 ? 18 : 9;
    ASSERT_EQ(fd_open(&ctl, 25, media, 2, spt, 1), 0);
    Bytes track(static_cast<size_t>(spt) * 2 * 512);
    EXPECT_EQ(fd_io(&ctl, kFdcRead, static_cast<int16_t>(spt * 2 * 40), static_cast<int16_t>(spt * 2), track.data()), 0);
    EXPECT_TRUE(track == Bytes(raw.begin() + static_cast<long>(track.size()) * 40,
                               raw.begin() + static_cast<long>(track.size()) * 41));
    fd_close(&ctl);
    // Judged through the image drive as the MS-DOS floppy it was.
    jktest::Verdict v = Judge(25);
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(v.type, 42);
    clrFdIoMode(25);
    EXPECT_EQ(getBinFdType(bin.c_str()), c.fdType);
    ASSERT_EQ(binFdConv(bin.c_str(), 1, 0, "", "", 0, 1), 0);
    Sectors copy = Read(tmp_.file(dstName));
    Bytes back = BodyOf(copy, h);
    EXPECT_TRUE(back == raw) << back.size();
  }
}

TEST_F(BinConv, SameDriveCancelAndRefusals) {
  std::string src = Special(0, 0, false);
  Drives("src.d88", "");
  BinHead h;
  // The image on the floppy's own drive, by letter or by the current directory.
  EXPECT_EQ(Copy(0, "A:\\X.BIN", &h), 1);
  SetNativeCurrentDirectory("A:\\");
  std::string rel = tmp_.file("rel.bin");
  EXPECT_EQ(Copy(0, rel, &h), 1);
  EXPECT_TRUE(testsupport::ReadFileBytes(rel).empty());
  EXPECT_EQ(Copy(0, "\\\\server\\share\\x.bin", &h), 1);
  SetNativeCurrentDirectory("C:\\");
  EXPECT_EQ(isSameDrive(0, 0), 1);
  EXPECT_EQ(isSameDrive(0, 26), 1);
  EXPECT_EQ(isSameDrive(-1, 3), 1);
  EXPECT_EQ(isSameDrive(2, 3), 0);
  // A header that would skip the judgement.
  std::memset(&h, 0, sizeof h);
  h.wpType = 3;
  JudgeResult r[kJudgeRows];
  for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
  EXPECT_EQ(fdBinConv(0, tmp_.file("w.bin").c_str(), &h, r, "", "", 2, 0), 1);
  // Cancelled in the meter: the partial image keeps the caller's header, result 5; an earlier
  // file at the path is not replaced by it.
  meter::StopTestMode();
  meter::StartTestMode(0);
  std::string part = tmp_.file("part.bin");
  EXPECT_EQ(Copy(0, part, &h, 1), 5);
  Bytes p = testsupport::ReadFileBytes(part);
  ASSERT_GT(p.size(), 512u);
  EXPECT_EQ(static_cast<uint32_t>(binhead::Get32(p.data(), binhead::kDataSize)), 0u);
  ASSERT_TRUE(testsupport::WriteFileBytes(part, std::string("old")));
  EXPECT_EQ(Copy(0, part, &h, 1), 5);
  EXPECT_EQ(testsupport::ReadFileBytes(part), Bytes({'o', 'l', 'd'}));
  meter::StopTestMode();
  meter::StartTestMode(-1);
  // A failing write of the image leaves no file.
  std::string failed = tmp_.file("failed.bin");
  {
    osfile::fault::Scope f(osfile::kOpWrite, 3);
    EXPECT_EQ(Copy(0, failed, &h), 1);
  }
  EXPECT_TRUE(testsupport::ReadFileBytes(failed).empty());
}

// A write-protected diskette and an empty drive are answered as such for every layout,
// TST's FM cylinder 0 (written by its own path) included; the diskette is left unwritten.
TEST_F(BinConv, WriteProtectedAndEmptyDrivesAnsweredForEveryLayout) {
  struct Case {
    const char* name;
    int16_t f, d;
    bool hd;
  } cases[] = {{"TJW2 2DD", 0, 0, false}, {"TST", 2, 0, false}, {"TJW2 2HD", 0, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Special(c.f, c.d, c.hd);
    Drives("src.d88", "");
    std::string bin = tmp_.file("copy.bin");
    BinHead h;
    ASSERT_EQ(Copy(0, bin, &h), 0);
    std::string wp = BlankD88("wp.d88", c.hd, true);
    Drives("src.d88", "wp.d88");
    EXPECT_EQ(binFdConv(bin.c_str(), 1, 0, "", "", 0, 1), 7);
    EXPECT_TRUE(Read(wp).empty());
    Drives("src.d88", "");
    int16_t r = binFdConv(bin.c_str(), 1, 0, "", "", 0, 1);
    EXPECT_TRUE(r == 6 || r == 2) << r;
  }
}

TEST_F(BinConv, WritingBackRefusesBadHeadersAndReportsTheDrive) {
  std::string src = Special(0, 1, true);
  std::string dst = BlankD88("dst.d88", true);
  Drives("src.d88", "dst.d88");
  std::string bin = tmp_.file("a.bin");
  BinHead h;
  ASSERT_EQ(Copy(0, bin, &h), 0);
  Bytes good = testsupport::ReadFileBytes(bin);
  struct Bad {
    const char* name;
    size_t at;
    uint8_t value;
  } bad[] = {{"N over 3", 342, 4}, {"29 sectors", 344, 29}, {"track over 9,216", 340 + 4, 19},
             {"archive version", 200, 1}, {"reserved", 198, 1}, {"ext", 17, 'X'}};
  for (const Bad& b : bad) {
    Bytes x = good;
    x[b.at] = b.value;
    if (std::string(b.name) == "track over 9,216") x[342] = 3;  // 19 x 1,024
    std::string p = tmp_.file("bad.bin");
    ASSERT_TRUE(testsupport::WriteFileBytes(p, x));
    EXPECT_EQ(binFdConv(p.c_str(), 1, 0, "", "", 0, 0), 1) << b.name;
    // Nothing was formatted.
    media::FloppyImage img;
    sim_->FlushAll();
    ASSERT_EQ(media::OpenFloppyImage(dst, media::OpenOptions(), &img), media::ImageError::kOk);
    EXPECT_TRUE(img.disk().tracks.empty()) << b.name;
  }
  // The image on the target's own drive.
  EXPECT_EQ(binFdConv("B:\\A.BIN", 1, 0, "", "", 0, 0), 1);
  // Write-protected target; no diskette.
  BlankD88("wp.d88", true, true);
  Drives("src.d88", "wp.d88");
  EXPECT_EQ(binFdConv(bin.c_str(), 1, 0, "", "", 0, 0), 7);
  Drives("src.d88", "");
  int16_t r = binFdConv(bin.c_str(), 1, 0, "", "", 0, 0);
  EXPECT_TRUE(r == 6 || r == 2) << r;
  // Cancel while writing.
  BlankD88("dst3.d88", true);
  Drives("src.d88", "dst3.d88");
  meter::StopTestMode();
  meter::StartTestMode(0);
  EXPECT_EQ(binFdConv(bin.c_str(), 1, 0, "", "", 1, 0), 5);
  meter::StopTestMode();
  meter::StartTestMode(-1);
}

}  // namespace
