// A FAT volume made by mkfs.fat and mcopy, written sector by sector through every access
// path onto a blank diskette: fsck.fat finds nothing wrong and mcopy reads the file back.
#include <cstdlib>
#include <fstream>

#include "floppyio/tests/fd_env.h"

namespace fdtest {
namespace {

// The shell's own "command -v" ends with 0 only if the tool can be found, so nothing is run to
// find out.
bool Have(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Gives the raw status of system(), in which only 0, for success, is meant to be compared.
int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

using FatPeer = FdTest;

TEST_F(FatPeer, MkfsVolumeThroughEveryPath) {
  if (!Have("mkfs.fat") || !Have("fsck.fat") || !Have("mcopy"))
    GTEST_SKIP() << "dosfstools and mtools are needed";
  const std::string vol = tmp_.file("vol.img"), text = tmp_.file("hello.txt");
  {
    std::ofstream f(text, std::ios::binary);
    // The 900 lines come to 43090 bytes, which fill 85 sectors, so a sector lost or misplaced
    // within the file shows when it is read back.
    for (int i = 0; i < 900; ++i) f << "line " << i << " of the file written through the paths\r\n";
  }
  ASSERT_EQ(Shell("mkfs.fat -C -n VELMORA '" + vol + "' 1440"), 0);
  ASSERT_EQ(Shell("mcopy -i '" + vol + "' '" + text + "' ::HELLO.TXT"), 0);
  std::vector<uint8_t> bytes = testsupport::ReadFileBytes(vol);
  // 1440 blocks of 1024 bytes are 2880 sectors of 512, just what the write loop below takes from
  // this buffer.
  ASSERT_EQ(bytes.size(), 1474560u);
  const std::vector<uint8_t> wantBytes = testsupport::ReadFileBytes(text);
  const std::string want(wantBytes.begin(), wantBytes.end());

  struct P {
    const char* name;
    const char* kind;
  } paths[] = {{"special", "floppy35"}, {"rawusb", "usbfloppy"}, {"ls120", "ls120old"},
               {"ls240", "ls240"},      {"usbfdu", "usbfdu"}};
  for (const P& p : paths) {
    SCOPED_TRACE(p.name);
    // Each path gets its own diskette filled with 0xF6, so nothing written through an earlier path
    // can hide a failure.
    const std::string disk = Diskette(std::string(p.name) + ".imd", Geometry("2hd1440"), 0xF6);
    UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = " + std::string(p.kind) +
           "\ndiskette = " + disk + "\n");
    SetPcType(23);
    ASSERT_EQ(attachDisk(0), 0);
    setFdIoMode(0, 0x0F17, "");
    FdIoCtl c{};
    ASSERT_EQ(fd_open(&c, 0, 28, 2, 18, 0), 0);
    // One sector a call, so a failure names its sector; the last number, 2879, fits the 16-bit
    // argument.
    for (int lsn = 0; lsn < 2880; ++lsn)
      ASSERT_EQ(fd_io(&c, kFdcWrite, static_cast<int16_t>(lsn), 1, bytes.data() + lsn * 512), 0)
          << lsn;
    detachDisk(0);
    // The image is opened from its file next, so the simulated drives must first write out what
    // they still hold.
    sim_->FlushAll();
    // The diskette as a plain sector image, for the outside tools.
    media::FloppyImage img;
    ASSERT_EQ(media::OpenFloppyImage(disk, media::OpenOptions(), &img), media::ImageError::kOk);
    std::vector<uint8_t> raw;
    ASSERT_EQ(media::WriteRaw(img.disk(), Geometry("2hd1440"), &raw), media::ImageError::kOk);
    const std::string out = tmp_.file(std::string(p.name) + ".img");
    ASSERT_TRUE(testsupport::WriteFileBytes(out, raw));
    // With -n fsck.fat only checks and repairs nothing, so the copy below reads the volume as the
    // path wrote it.
    EXPECT_EQ(Shell("fsck.fat -n '" + out + "'"), 0);
    const std::string back = tmp_.file(std::string(p.name) + ".txt");
    ASSERT_EQ(Shell("mcopy -n -i '" + out + "' ::HELLO.TXT '" + back + "'"), 0);
    std::vector<uint8_t> got = testsupport::ReadFileBytes(back);
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
  }
}

}  // namespace
}  // namespace fdtest
