// Large media, CD-ROM, MO and Zip drives, drives judged without a read, the probes by machine
// type, and the error pairs of the failure paths as the Faultbox log holds them.
#include "judgekit/tests/jk_env.h"

namespace jktest {
namespace {

class Media : public JudgeTest {
 protected:
  // A block image made by an outside maker in the test folder.
  std::string Block(const std::string& name, const std::string& maker, uint32_t mb) {
    std::string cmd = "truncate -s " + std::to_string(mb) + "M " + Q(name) + " && " + maker + " " + Q(name);
    EXPECT_TRUE(Make(cmd)) << cmd;
    return name;
  }
  void BlockDrive(const char* kind, const std::string& image, const std::string& extra = "") {
    UseIni(std::string("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n[E]\n"
                       "kind = ") + kind + "\nimage = " + image + "\n" + extra);
    SetPcType(23);
  }
};

struct Large {
  const char* name;
  const char* kind;
  const char* maker;  // "" : none (raw zero blocks)
  uint32_t mb;
  const char* extra;  // devices.ini lines
  int16_t type, medium;
};

TEST_F(Media, BlockMediaByDriveAndVolume) {
  const Large rows[] = {
      {"ls240_hfs120", "ls240", "hformat -l J", 16, "mediumtype = 0x31\n", 59, 22},
      {"ls240_hfs240", "ls240", "hformat -l J", 16, "mediumtype = 0x32\n", 59, 23},
      {"ls240_fat240", "ls240", "mkfs.fat", 16, "mediumtype = 0x32\n", 42, 23},
      {"ls240_big", "ls240", "hformat -l J", 16, "mediumtype = 0x30\n", 59, 24},
      {"ls240_32m", "ls240", "", 32, "mediumtype = 0x28\n", 42, 21},
      {"ls240_16m", "ls240", "", 2, "mediumtype = 0x26\n", 42, 20},
      {"mo_hfs", "mo", "hformat -l J", 16, "", 59, 0},
      {"mo_fat", "mo", "mkfs.fat", 16, "", 42, 0},
      {"zip_hfs", "zip", "hformat -l J", 16, "", 59, 0},
      {"zip_fat", "zip", "mkfs.fat", 16, "", 42, 0},
  };
  for (const Large& r : rows) {
    SCOPED_TRACE(r.name);
    std::string img = std::string(r.name) + ".img";
    if (*r.maker)
      Block(img, r.maker, r.mb);
    else
      ASSERT_TRUE(Sh("truncate -s " + std::to_string(r.mb) + "M " + Q(tmp_.file(img))));
    BlockDrive(r.kind, img, r.extra);
    judgekit::ResetForTests();
    Verdict v = Judge(4, 2, true);
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(v.type, r.type);
    EXPECT_EQ(v.medium, r.medium);
  }
}

// HFS wrapping an HFS Plus volume: the embedded signature at 0x7C of the master directory block.
TEST_F(Media, HfsPlusWrapperAnswers63) {
  std::string img = Block("wrap.img", "hformat -l J", 16);
  std::vector<uint8_t> bytes = testsupport::ReadFileBytes(tmp_.file(img));
  ASSERT_EQ(bytes[1024], 'B');
  bytes[1024 + 0x7C] = 'H';
  bytes[1024 + 0x7D] = '+';
  testsupport::WriteFileBytes(tmp_.file(img), bytes);
  BlockDrive("mo", img);
  Verdict v = Judge(4, 2, true);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, 63);
  // 63 has no name row: the name accessor says "不明".
  JudgeResult r[kJudgeRows] = {};
  char out[64];
  getFdTypeJudge(v.type, r, out);
  EXPECT_STREQ(out, "不明\r");
}

TEST_F(Media, CdRomHybridAndPlainIso) {
  std::string dir = tmp_.file("cd");
  ASSERT_TRUE(Sh("mkdir -p " + Q(dir) + " && echo hello > " + Q(dir + "/README.TXT")));
  ASSERT_TRUE(Sh("genisoimage -quiet -hfs -part -V J -o " + Q(tmp_.file("hybrid.iso")) + " " +
                 Q(dir)));
  ASSERT_TRUE(Sh("xorriso -outdev " + Q(tmp_.file("plain.iso")) + " -map " + Q(dir) + " /"));
  // The CD path mounts the HFS partition, then the CD check sees the Apple driver descriptor
  // and the ISO 9660 descriptor: only a descriptor alone (kind 1) is a Mac CD, so the hybrid
  // answers 42; with its ISO descriptor taken away it answers 59.
  BlockDrive("cdrom", "hybrid.iso");
  Verdict v = Judge(4, 2, true);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, 42);
  EXPECT_EQ(v.medium, 25);
  std::vector<uint8_t> iso = testsupport::ReadFileBytes(tmp_.file("hybrid.iso"));
  ASSERT_EQ(std::memcmp(iso.data() + 16 * 2048 + 1, "CD001", 5), 0);
  ASSERT_EQ(iso[0], 'E');
  iso[16 * 2048 + 1] = 'X';
  testsupport::WriteFileBytes(tmp_.file("maconly.iso"), iso);
  BlockDrive("cdrom", "maconly.iso");
  v = Judge(4, 2, true);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, 59);
  EXPECT_EQ(v.medium, 25);
  // No HFS volume to mount: 42, and the CD medium code is not reached.
  BlockDrive("cdrom", "plain.iso");
  v = Judge(4, 2, true);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, 42);
  EXPECT_EQ(v.medium, 0);
}

TEST_F(Media, FixedDiskAnswersMsdosWithoutARead) {
  UseIni("[system]\nos = nt5\n[A]\nkind = floppy35\n[C]\nkind = fixed\n");
  SetPcType(23);
  judgekit::Ops() = {};
  Verdict v = Judge(2);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, 42);
  EXPECT_EQ(v.medium, 0);
  EXPECT_EQ(judgekit::Ops().opens + judgekit::Ops().reads, 0u);
}

TEST_F(Media, SecondFloppyOnNt4AnswersZeroWithoutARead) {
  std::string img = Mk("b.d88", "geometry 2hd1440");
  UseIni("[system]\nos = nt4\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n[B]\nkind = floppy35\n"
         "diskette = b.d88\n");
  SetPcType(60);
  Verdict v = Judge(1);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, 0);
  EXPECT_EQ(judgekit::Ops().opens, 0u);
  EXPECT_EQ(faultbox::LogText(), "");
}

TEST_F(Media, DriveOutsideTheTableIsRefused) {
  UseIni("[system]\nos = nt5\n[A]\nkind = floppy35\n");
  for (int16_t d : {int16_t(-1), int16_t(26), int16_t(32767)}) {
    Verdict v = Judge(d);
    EXPECT_EQ(v.result, 1);
  }
  EXPECT_EQ(judgekit::Ops().opens, 0u);
}

// The drive reports no medium: medium-type byte 0 gives (15, 2) and 2. With the drive empty the
// floppy layer refuses to attach it, and that failure (24) is passed through unreported.
TEST_F(Media, Ls240WithoutMediumReportsNotReady) {
  Mk("hd.d88", "geometry 2hd1440");
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n[E]\nkind = ls240\n"
         "diskette = hd.d88\nmediumtype = 0x00\n");
  SetPcType(23);
  Verdict v = Judge(4);
  EXPECT_EQ(v.result, 2);
  EXPECT_EQ(faultbox::LogText(), "15,2\n");
  faultbox::StartTestMode({});
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n[E]\nkind = ls240\n");
  SetPcType(23);
  v = Judge(4);
  EXPECT_EQ(v.result, 24);
  EXPECT_EQ(faultbox::LogText(), "");
}

// A 2HD diskette in an LS-240 drive refuses 2DD; a 2DD one refuses 2HD.
TEST_F(Media, Ls240DensityModeMustFitTheMedium) {
  Mk("hd.d88", "geometry 2hd1440");
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n[E]\nkind = ls240\n"
         "diskette = hd.d88\nmediumtype = 0x22\n");
  SetPcType(23);
  Verdict v = Judge(4, 0);
  EXPECT_EQ(v.result, 1);
  EXPECT_EQ(faultbox::LogText(), "1,2\n");
  faultbox::StartTestMode({});
  v = Judge(4, 7);
  EXPECT_EQ(v.result, 1);
  EXPECT_EQ(faultbox::LogText(), "1,2\n");
}

TEST_F(Media, MediumTypeBytesGiveTheirKinds) {
  struct K {
    uint8_t byte;
    int16_t kind, medium, result;
  };
  const K ks[] = {{0x10, 2, 0, 0}, {0x11, 2, 0, 0},  {0x22, 1, 0, 0},  {0x23, 1, 0, 0},
                  {0x24, 0, 0, 0}, {0x26, 7, 20, 0}, {0x28, 7, 21, 0}, {0x30, 8, 24, 0},
                  {0x31, 8, 22, 0}, {0x32, 8, 23, 0}, {0x00, 9, 0, 22}, {0x77, 9, 0, 0}};
  Mk("hd.d88", "geometry 2hd1440");
  for (const K& k : ks) {
    SCOPED_TRACE(k.byte);
    char line[40];
    std::snprintf(line, sizeof line, "mediumtype = 0x%02X\n", k.byte);
    UseIni(std::string("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n[E]\n"
                       "kind = ls240\ndiskette = hd.d88\n") + line);
    SetPcType(23);
    int16_t kind = -1, medium = -1;
    EXPECT_EQ(judgekit::LargeMediumKind(4, &kind, &medium), k.result);
    EXPECT_EQ(kind, k.kind);
    EXPECT_EQ(medium, k.medium);
  }
}

// A failed attach, detach or startDisk is reported once with its pair.
TEST_F(Media, FailurePathsReportTheirPairs) {
  Mk("a.d88", "geometry 2hd1440");
  Drive("a.d88", "floppy35", 0);  // machine type 0 on NT 5: the floppy layer refuses to attach
  Verdict v = Judge(0);
  EXPECT_EQ(v.result, 1);
  ASSERT_EQ(faultbox::Log().size(), 1u);
  EXPECT_EQ(faultbox::Log()[0].group, 12);
  EXPECT_EQ(faultbox::Log()[0].number, getAttachErr());
  EXPECT_NE(getAttachErr(), 0);
}

}  // namespace
}  // namespace jktest
