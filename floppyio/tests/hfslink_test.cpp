// The HFS layer over the front end's drives: a volume hfsutils made, on a simulated floppy (raw
// and D88), in a USB-FDU unit, as an image drive (.BIN), on MO, Zip and LS-240 block media and,
// made by genisoimage, on a CD of 2048-byte blocks; listed and copied out through the exported
// calls.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"
#include "floppyio/tests/fd_env.h"
#include "floppyio/tests/hfs_home.h"

namespace fdtest {
namespace {

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}
int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

using HfsLink = FdTest;

TEST_F(HfsLink, VolumesOnFloppyImageDriveAndCd) {
  if (!Have("hformat") || !Have("hcopy") || !Have("genisoimage"))
    GTEST_SKIP() << "hfsutils and genisoimage are needed";
  const std::string text = tmp_.file("hello.txt");
  {
    std::ofstream f(text, std::ios::binary);
    for (int i = 0; i < 700; ++i) f << "line " << i << " of a Mac file\r";
  }
  const std::vector<uint8_t> want = testsupport::ReadFileBytes(text);
  const std::string vol = tmp_.file("vol.img");
  ASSERT_TRUE(testsupport::WriteFileBytes(vol, std::vector<uint8_t>(1474560, 0)));
  const HfsHome hfs;
  ASSERT_EQ(Shell(hfs.Shell("hformat -l Velmora '" + vol + "'")), 0);
  ASSERT_EQ(Shell(hfs.Shell("hmount '" + vol + "' && hcopy -r '" + text + "' :Hello && humount")), 0);
  const std::string desc = tmp_.file("bin.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(
      desc, "geometry 2hd1440\ndata " + vol + "\nfdtype 5\nmediacode 28\n"));
  // The same volume as an image drive's .BIN and as a D88 diskette.
  const std::string bin = tmp_.file("vol.bin");
  for (const std::string& out : {bin, tmp_.file("vol.d88")})
    ASSERT_EQ(Shell("python3 '" + testsupport::SourceDir() + "/tools/mkimage' '" + desc + "' '" +
                    out + "'"),
              0);
  host_.MakeFolder(tmp_.path() + "/cd");
  ASSERT_EQ(Shell("cp '" + text + "' '" + tmp_.path() + "/cd/Hello'"), 0);
  const std::string iso = tmp_.file("cd.iso");
  ASSERT_EQ(Shell("genisoimage -quiet -hfs -part -V Velmora -o '" + iso + "' '" + tmp_.path() +
                  "/cd'"),
            0);

  // Block media: an 800 KB volume on an MO disk, a 4 MB one in an LS-240 and a 2 MB one on a
  // Zip disk, 512-byte blocks.
  for (const auto& [file, bytes] : {std::pair<const char*, size_t>{"mo.img", 819200},
                                    std::pair<const char*, size_t>{"ls.img", 4194304},
                                    std::pair<const char*, size_t>{"zip.img", 2097152}}) {
    const std::string img = tmp_.file(file);
    ASSERT_TRUE(testsupport::WriteFileBytes(img, std::vector<uint8_t>(bytes, 0)));
    ASSERT_EQ(Shell(hfs.Shell("hformat -l Block '" + img + "'")), 0);
    ASSERT_EQ(Shell(hfs.Shell("hmount '" + img + "' && hcopy -r '" + text + "' :Hello && humount")), 0);
  }

  struct Case {
    const char* name;
    const char* drives;  // devices.ini lines
    int16_t drive;
    bool image;
    const char* blocks;  // a block image to write into and check with hfsutils
  } cases[] = {
      {"floppy", "[A]\nkind = floppy35\ndiskette = vol.img\n", 0, false, nullptr},
      {"floppy d88", "[A]\nkind = floppy35\ndiskette = vol.d88\n", 0, false, nullptr},
      {"usb-fdu", "[Q]\nkind = usbfdu\ndiskette = vol.img\n", 16, false, nullptr},
      {"zip", "[Z]\nkind = zip\nimage = zip.img\n", 25, false, "zip.img"},
      {"image drive", "", 0, true, nullptr},
      {"cd", "[R]\nkind = cdrom\nimage = cd.iso\n", 17, false, nullptr},
      {"mo", "[M]\nkind = mo\nimage = mo.img\n", 12, false, "mo.img"},
      {"ls240", "[B]\nkind = ls240\nimage = ls.img\n", 1, false, "ls.img"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseIni(std::string("[system]\nos = nt5\nfloppydriver = zqflpy\n") + c.drives);
    SetPcType(23);
    if (c.image) {
      ASSERT_EQ(setFdIoMode(c.drive, 5, bin.c_str()), 0);
    } else {
      ASSERT_EQ(attachDisk(c.drive), 0);
      setFdIoMode(c.drive, 0x0F17, "");
    }
    ASSERT_EQ(startDisk(), 0);
    ASSERT_EQ(macMountExp(c.drive), 0);
    ASSERT_EQ(macDirExp(c.drive), 0);
    std::vector<uint8_t> entries(hfs::kEntrySize * 64);
    int16_t n = macListExp(c.drive, entries.data(), 0, nullptr);
    ASSERT_GE(n, 1);
    bool found = false;
    for (int16_t i = 0; i < n; ++i) {
      const uint8_t* e = entries.data() + i * hfs::kEntrySize;
      if (std::string(reinterpret_cast<const char*>(e + 4)) != "Hello") continue;
      uint16_t num;
      std::memcpy(&num, e + 2, 2);
      const std::string out = tmp_.file(std::string("out-") + c.name);
      ASSERT_EQ(mac2dosExp(c.drive, static_cast<int16_t>(num), out.c_str()), 0);
      EXPECT_EQ(testsupport::ReadFileBytes(out), want);
      found = true;
    }
    EXPECT_TRUE(found);
    if (c.blocks) {
      // Written through the ATAPI device, read back by hfsutils from the medium's file.
      ASSERT_EQ(dos2macExp(c.drive, text.c_str(), "Written", "TEXT", "ttxt"), 0);
      const std::string back = tmp_.file(std::string("back-") + c.name);
      EXPECT_EQ(Shell(hfs.Shell("hmount '" + tmp_.file(c.blocks) + "' && hcopy -r :Written '" + back +
                                "' && humount")),
                0);
      EXPECT_EQ(testsupport::ReadFileBytes(back), want);
    }
    EXPECT_EQ(macUmountExp(c.drive), 0);
    if (c.image) clrFdIoMode(c.drive);
    else detachDisk(c.drive);
  }
}

std::string Output(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The process's HOME for the test's lifetime.
struct ScopedHome {
  explicit ScopedHome(const std::string& home) {
    if (const char* h = std::getenv("HOME")) was = h;
    setenv("HOME", home.c_str(), 1);
  }
  ~ScopedHome() {
    if (was.empty()) unsetenv("HOME");
    else setenv("HOME", was.c_str(), 1);
  }
  std::string was;
};

// Two callers at once, each with an HfsHome: each sees only the volume it formatted and
// mounted, and the user's damaged ~/.hcwd (on which hformat aborts) touches neither and stays
// as it was.
TEST(HfsHomes, TwoCallersKeepTheirOwnCurrentVolume) {
  if (!Have("hformat") || !Have("hcopy") || !Have("hvol")) GTEST_SKIP() << "hfsutils are needed";
  testsupport::TempDir user, work;
  std::string junk;
  for (int i = 0; i < 40; ++i) junk += "/x/" + std::string(300, 'a') + ".img\t2\t0\t:\n";
  ASSERT_TRUE(testsupport::WriteFileBytes(user.file(".hcwd"), junk));
  const ScopedHome home(user.path());
  const std::string a = work.file("a.img"), b = work.file("b.img"), note = work.file("note");
  for (const std::string& img : {a, b})
    ASSERT_TRUE(testsupport::WriteFileBytes(img, std::vector<uint8_t>(1474560, 0)));
  ASSERT_TRUE(testsupport::WriteFileBytes(note, std::string("a note\r")));
  ASSERT_NE(Shell("hformat -l One '" + a + "'"), 0) << "hformat no longer trips on a damaged ~/.hcwd";
  std::string homes[2];
  {
    const HfsHome one, two;
    homes[0] = one.path();
    homes[1] = two.path();
    ASSERT_EQ(Shell(one.Shell("hformat -l One '" + a + "'")), 0);
    ASSERT_EQ(Shell(two.Shell("hformat -l Two '" + b + "'")), 0);
    ASSERT_EQ(Shell(one.Shell("hcopy -r '" + note + "' :OnlyOne")), 0);
    EXPECT_NE(Output(one.Shell("hvol")).find("Volume name is \"One\""), std::string::npos);
    EXPECT_NE(Output(two.Shell("hvol")).find("Volume name is \"Two\""), std::string::npos);
    EXPECT_NE(Output(one.Shell("hls")).find("OnlyOne"), std::string::npos);
    EXPECT_EQ(Output(two.Shell("hls")).find("OnlyOne"), std::string::npos);
    EXPECT_EQ(Shell(one.Shell("humount")), 0);
    EXPECT_EQ(Shell(two.Shell("humount")), 0);
    EXPECT_NE(homes[0], homes[1]);
  }
  for (const std::string& h : homes) EXPECT_NE(Shell("test -e '" + h + "'"), 0) << h << " left behind";
  const std::vector<uint8_t> left = testsupport::ReadFileBytes(user.file(".hcwd"));
  EXPECT_EQ(std::string(left.begin(), left.end()), junk);
}

}  // namespace
}  // namespace fdtest
