// The HFS layer over the front end's drives: a volume hfsutils made, on a simulated floppy (raw
// and D88), in a USB-FDU unit, as an image drive (.BIN), on MO, Zip and LS-240 block media and,
// made by genisoimage, on a CD of 2048-byte blocks; listed and copied out through the exported
// calls.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"
#include "floppyio/tests/fd_env.h"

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
  const std::string env = "HOME='" + tmp_.path() + "' ";
  ASSERT_EQ(Shell(env + "hformat -l Velmora '" + vol + "'"), 0);
  ASSERT_EQ(Shell(env + "hmount '" + vol + "' && " + env + "hcopy -r '" + text + "' :Hello && " +
                  env + "humount"),
            0);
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
    ASSERT_EQ(Shell(env + "hformat -l Block '" + img + "'"), 0);
    ASSERT_EQ(Shell(env + "hmount '" + img + "' && " + env + "hcopy -r '" + text + "' :Hello && " +
                    env + "humount"),
              0);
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
      EXPECT_EQ(Shell(env + "hmount '" + tmp_.file(c.blocks) + "' && " + env + "hcopy -r :Written '" +
                      back + "' && " + env + "humount"),
                0);
      EXPECT_EQ(testsupport::ReadFileBytes(back), want);
    }
    EXPECT_EQ(macUmountExp(c.drive), 0);
    if (c.image) clrFdIoMode(c.drive);
    else detachDisk(c.drive);
  }
}

}  // namespace
}  // namespace fdtest
