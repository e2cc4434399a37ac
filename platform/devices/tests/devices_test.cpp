/*
 * Checks the simulated drives and the simulated Windows system built from them. The ini tests turn
 * text into a SystemConfig and look at its fields; the SCSI tests build one SimDevice from a
 * DriveConfig and send it command blocks, judging the status byte, the sense bytes and the image
 * file on disk. The last tests put a whole SimulatedSystem on a configuration and ask it for
 * drives, registry values, device names and handles. Image files live in temporary folders, and
 * each test builds its own configuration, so no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/devices/simulated.h"
#include "platform/media/media.h"
#include "testsupport/testsupport.h"

namespace {

using devices::DeviceKind;

// One text mixes the accepted spellings: a section named with or without a colon and in either
// case, a key in either case, and a comment after a value.
TEST(DevicesIni, ReadsTheDriveTable) {
  devices::SystemConfig cfg;
  std::string why;
  ASSERT_TRUE(devices::ParseDevicesIni(
      "; drives\n[system]\nos = nt4\nkeyboard = pc98\n"
      "[a]\nkind = floppy35\ndiskette = disks/a.d88   ; a diskette\n"
      "[B:]\nKind = ls240\nimage = C:\\img\\ls.img\nprotect = 1\nmediumtype = 0x31\n"
      "[Q]\nkind = usbfdu\nrevision = 4.00\nmediatypes = 5, 2\n",
      "/base", &cfg, &why))
      << why;
  EXPECT_EQ(cfg.os.platform, 2u);
  EXPECT_EQ(cfg.os.major, 4u);
  EXPECT_EQ(cfg.keyboardSubtype, 0x0D01);
  EXPECT_EQ(cfg.drives[0].kind, DeviceKind::kFloppy35);
  // The relative path is joined to the base folder given to the parser, and the blanks and the
  // comment behind it are dropped.
  EXPECT_EQ(cfg.drives[0].image, "/base/disks/a.d88");
  EXPECT_TRUE(cfg.drives[0].diskette);
  // A path that starts with a drive letter is absolute, so "/base" is not put in front of it.
  EXPECT_EQ(cfg.drives[1].image, "C:\\img\\ls.img");
  EXPECT_TRUE(cfg.drives[1].protect);
  EXPECT_EQ(cfg.drives[1].mediumType, 0x31);
  // Drives are indexed by letter from A = 0, so section [Q] fills entry 16.
  EXPECT_EQ(cfg.drives[16].revision, "4.00");
  EXPECT_EQ(cfg.drives[16].mediaTypes, (std::vector<uint32_t>{5, 2}));
}

TEST(DevicesIni, WindowsKinds) {
  struct Case {
    const char* text;
    uint32_t platform, major, minor;
    const char* service;
  };
  // The service text follows from the system's name unless a service key sets it: "95b" gives " B"
  // with its leading blank. Quotes in the ini keep such a blank, as the last row shows with " A".
  const Case cases[] = {
      {"os = 95", 1, 4, 0, ""},        {"os = 95b", 1, 4, 0, " B"},
      {"os = 98", 1, 4, 10, ""},       {"os = me", 1, 4, 90, ""},
      {"os = nt4", 2, 4, 0, ""},       {"os = nt5", 2, 5, 1, ""},
      {"os = nt4\nservice = Service Pack 6", 2, 4, 0, "Service Pack 6"},
      {"os = 95\nservice = \" A\"", 1, 4, 0, " A"},
  };
  for (const Case& c : cases) {
    devices::SystemConfig cfg;
    std::string why;
    ASSERT_TRUE(devices::ParseDevicesIni(std::string("[system]\n") + c.text + "\n", "", &cfg, &why))
        << c.text << why;
    EXPECT_EQ(cfg.os.platform, c.platform) << c.text;
    EXPECT_EQ(cfg.os.major, c.major) << c.text;
    EXPECT_EQ(cfg.os.minor, c.minor) << c.text;
    EXPECT_EQ(cfg.os.service, c.service) << c.text;
  }
}

// Every text carries one flaw, named beside it. The parser has to refuse the text and also leave a
// reason in why, instead of skipping what it does not know.
TEST(DevicesIni, RefusesWhatItDoesNotUnderstand) {
  const char* bad[] = {
      "kind = zip\n",                    // before any section
      "[A]\nkind = tape\n",              // unknown kind
      "[AA]\nkind = zip\n",              // unknown section
      "[A]\nspeed = 3\n",                // unknown key
      "[A]\nprotect = maybe\n",          // not a flag
      "[A]\nmediumtype = 300\n",         // not a byte
      "[A]\nimage =\n",                  // no path
      "[system]\nos = dos\n",            // unknown system
      "[A\nkind = zip\n",                // broken section
      "[A]\nmediatypes = 1,,2\n",        // broken list
  };
  for (const char* text : bad) {
    devices::SystemConfig cfg;
    std::string why;
    EXPECT_FALSE(devices::ParseDevicesIni(text, "", &cfg, &why)) << text;
    EXPECT_FALSE(why.empty());
  }
  // A missing file gives a null system, not one without drives.
  EXPECT_EQ(devices::LoadSimulatedSystem("/no/such/devices.ini"), nullptr);
}

// Sends command blocks to a device and keeps the sense bytes for the check that follows.
class SimScsi : public ::testing::Test {
 protected:
  uint8_t Run(devices::SimDevice& d, std::vector<uint8_t> cdb, uint8_t* buf, uint32_t len,
              bool in = true) {
    // Tests write just the leading bytes of a command; the rest become zeros up to 12 bytes.
    // {0x00} is thus a full TEST UNIT READY.
    cdb.resize(12);
    return d.Execute(cdb.data(), static_cast<uint8_t>(cdb.size()), in, buf, len, sense_, 18);
  }
  // Packs sense key, code and qualifier into one number, one byte each: key 2, code 3A, qualifier
  // 00 read as 0x023A00.
  uint32_t Sense() const { return uint32_t{sense_[2]} << 16 | uint32_t{sense_[12]} << 8 | sense_[13]; }
  testsupport::TempDir tmp_;
  uint8_t sense_[18] = {};
};

TEST_F(SimScsi, InquiryStringsByKind) {
  struct Case {
    DeviceKind kind;
    uint8_t type;
    const char* vendor;
    const char* product;
  };
  for (Case c : {Case{DeviceKind::kLs240, 0, "MATSHITA", "LS-240"},
                 Case{DeviceKind::kUsbFdu, 0, "Y-E DATA", "USB-FDU"},
                 Case{DeviceKind::kZip, 0, "IOMEGA", "ZIP"},
                 Case{DeviceKind::kMo, 7, "", ""},
                 Case{DeviceKind::kCdrom, 5, "", ""}}) {
    devices::DriveConfig cfg;
    cfg.kind = c.kind;
    devices::SimDevice d(cfg);
    EXPECT_TRUE(d.IsScsi());
    uint8_t inq[128] = {};
    ASSERT_EQ(Run(d, {0x12, 0, 0, 0, 128}, inq, 128), 0);
    EXPECT_EQ(inq[0], c.type);
    // The comparison covers as many bytes as the expected text has, so whatever pads a short name
    // such as "ZIP" is not checked.
    EXPECT_EQ(std::memcmp(inq + 8, c.vendor, std::strlen(c.vendor)), 0);
    EXPECT_EQ(std::memcmp(inq + 16, c.product, std::strlen(c.product)), 0);
    // INQUIRY just succeeded on the same empty drive; TEST UNIT READY needs a medium and ends with
    // status 2, check condition.
    EXPECT_EQ(Run(d, {0x00}, nullptr, 0), 2);  // no medium
    EXPECT_EQ(Sense(), 0x023A00u);
  }
  devices::DriveConfig floppy;
  floppy.kind = DeviceKind::kFloppy35;
  EXPECT_FALSE(devices::SimDevice(floppy).IsScsi());
}

TEST_F(SimScsi, BlockImageReadWriteAndCapacity) {
  std::string img = tmp_.file("zip.img");
  testsupport::WriteFileBytes(img, std::vector<uint8_t>(8 * 512, 0));
  devices::DriveConfig cfg;
  cfg.kind = DeviceKind::kZip;
  cfg.image = img;
  devices::SimDevice d(cfg);
  uint8_t cap[8];
  ASSERT_EQ(Run(d, {0x25}, cap, 8), 0);
  // READ CAPACITY returns the address of the last block, not the number of blocks, high byte
  // first: 8 blocks give 7 in the lowest byte. The block length follows in the same order, 512 =
  // 0x0200, which puts the 2 in byte 6.
  EXPECT_EQ(cap[3], 7);
  EXPECT_EQ(cap[6], 2);  // 512-byte blocks
  std::vector<uint8_t> buf(1024, 0x77);
  // Bytes 2 to 5 hold the first block and bytes 7 and 8 the count, so this writes blocks 6 and 7,
  // the last two of the image.
  ASSERT_EQ(Run(d, {0x2A, 0, 0, 0, 0, 6, 0, 0, 2}, buf.data(), 1024, false), 0);
  // The device is still alive here, so the write must have reached the file without waiting for
  // the destructor.
  EXPECT_EQ(testsupport::ReadFileBytes(img)[6 * 512], 0x77);
  EXPECT_EQ(Run(d, {0x28, 0, 0, 0, 0, 7, 0, 0, 2}, buf.data(), 1024), 2);  // runs past the end
  EXPECT_EQ(Sense(), 0x052100u);
  // Four blocks need 2048 bytes and the buffer has 1024; the command fails instead of returning a
  // part.
  EXPECT_EQ(Run(d, {0x28, 0, 0, 0, 0, 0, 0, 0, 4}, buf.data(), 1024), 2);  // buffer too small
  EXPECT_EQ(Run(d, {0xC1}, buf.data(), 2), 2);  // a Zip drive knows no LS commands
  EXPECT_EQ(Sense(), 0x052000u);
}

TEST_F(SimScsi, MediumChangeRaisesOneUnitAttention) {
  std::string img = tmp_.file("ls.img");
  testsupport::WriteFileBytes(img, std::vector<uint8_t>(4 * 512, 1));
  devices::DriveConfig cfg;
  cfg.kind = DeviceKind::kLs240;
  devices::SimDevice d(cfg);
  // The drive was configured without an image, so this insertion is the change that the next
  // commands report.
  d.ChangeMedium(img, false);
  uint8_t inq[128];
  EXPECT_EQ(Run(d, {0x12}, inq, 128), 0);  // INQUIRY does not take the attention
  // The first TEST UNIT READY reports the change as 06/28/00 and thereby clears it; the second one
  // succeeds.
  EXPECT_EQ(Run(d, {0x00}, nullptr, 0), 2);
  EXPECT_EQ(Sense(), 0x062800u);
  EXPECT_EQ(Run(d, {0x00}, nullptr, 0), 0);
  uint8_t ms[24];
  ASSERT_EQ(Run(d, {0x5A, 0, 1, 0, 0, 0, 0, 0, 24}, ms, 24), 0);
  EXPECT_EQ(ms[2], 0x26);  // a large medium
  EXPECT_EQ(Run(d, {0xC1}, inq, 2), 0);
  // With a last argument of 2, the injected error meets the next two TEST UNIT READY commands, and
  // the third succeeds again.
  d.InjectSense(0x00, 3, 0x11, 0, 2);
  EXPECT_EQ(Run(d, {0x00}, nullptr, 0), 2);
  EXPECT_EQ(Run(d, {0x00}, nullptr, 0), 2);
  EXPECT_EQ(Run(d, {0x00}, nullptr, 0), 0);
  // Failed commands are logged too: INQUIRY, three TEST UNIT READY after the injection and two
  // before, MODE SENSE and 0xC1 make 8. Changing the medium and injecting sense add nothing.
  EXPECT_EQ(d.Log().size(), 8u);
}

TEST_F(SimScsi, DisketteInAnLsDrive) {
  media::FloppyImage im = media::NewFloppyImage(media::ImageFormat::kRaw,
                                                *media::RawGeometryByName("2hd1440"), 0xE5);
  std::string path = tmp_.file("fd.img");
  ASSERT_EQ(media::SaveFloppyImage(im, path), media::ImageError::kOk);
  devices::DriveConfig cfg;
  cfg.kind = DeviceKind::kLs240;
  cfg.image = path;
  cfg.diskette = true;
  devices::SimDevice d(cfg);
  uint8_t cap[8];
  ASSERT_EQ(Run(d, {0x25}, cap, 8), 0);
  // A 1.44 MB diskette has 80 * 2 * 18 = 2880 sectors, so the last address is 2879, or 0x0B3F,
  // which takes two bytes.
  EXPECT_EQ((cap[2] << 8) | cap[3], 2879);
  std::vector<uint8_t> buf(512, 0x42);
  // With 18 sectors on a track, block 19 is the second sector of the second track: cylinder 0,
  // head 1, and sector 2 because sectors count from 1.
  ASSERT_EQ(Run(d, {0x2A, 0, 0, 0, 0, 19, 0, 0, 1}, buf.data(), 512, false), 0);  // C0 H1 R2
  // Cleared so that the 0x42 found below must come from the drive and not from the earlier write.
  std::fill(buf.begin(), buf.end(), 0);
  ASSERT_EQ(Run(d, {0x28, 0, 0, 0, 0, 19, 0, 0, 1}, buf.data(), 512), 0);
  EXPECT_EQ(buf[0], 0x42);
  EXPECT_EQ(testsupport::ReadFileBytes(path)[19 * 512], 0x42);  // saved at once
  uint8_t ms[24];
  ASSERT_EQ(Run(d, {0x5A, 0, 1, 0, 0, 0, 0, 0, 24}, ms, 24), 0);
  // The same drive reported 0x26 for a large medium, so this byte follows the medium and not the
  // drive.
  EXPECT_EQ(ms[2], 0x24);
}

TEST(SimSystem, AnswersTheDetectionQueries) {
  devices::SystemConfig cfg;
  cfg.drives[0].kind = DeviceKind::kFloppy35;
  cfg.drives[1].kind = DeviceKind::kFloppy35;
  cfg.drives[1].usb = true;
  cfg.drives[2].kind = DeviceKind::kFixed;
  cfg.drives[17].kind = DeviceKind::kCdrom;
  devices::SimulatedSystem s(cfg);
  // One bit for each configured letter, A being bit 0 and R bit 17.
  EXPECT_EQ(s.LogicalDrives(), (1u << 0) | (1u << 1) | (1u << 2) | (1u << 17));
  EXPECT_EQ(s.DriveType(0), devices::kDriveRemovable);
  EXPECT_EQ(s.DriveType(17), devices::kDriveCdrom);
  EXPECT_EQ(s.DriveType(5), devices::kDriveNoRoot);
  EXPECT_EQ(s.ShellDriveName(0), "3.5 インチ FD (A:)");
  std::vector<uint8_t> v;
  ASSERT_TRUE(s.RegistryValue("SYSTEM\\MountedDevices", "\\DosDevices\\B:", &v));
  std::string text;
  // The value holds two bytes for each character, low byte first. Taking every second byte is
  // enough because the compared part is ASCII.
  for (size_t i = 0; i < v.size(); i += 2) text += static_cast<char>(v[i]);
  EXPECT_EQ(text.substr(0, 12), "\\??\\USBSTOR#");
  EXPECT_FALSE(s.RegistryValue("SYSTEM\\MountedDevices", "\\DosDevices\\C:", &v));
  EXPECT_TRUE(s.RegistryValue("SYSTEM\\CurrentControlSet\\Enum\\FDC\\GENERIC_FLOPPY_DRIVE\\6&2a0b8f1f&0&0",
                              "Class", &v));
  EXPECT_FALSE(s.Open(5, false));
  EXPECT_TRUE(s.Open(0, true));
  devices::PassThrough req;
  // Opening drive 0 for SCSI succeeds even so; it is the request that gets refused.
  EXPECT_FALSE(s.Send(req));  // a floppy on the controller is no SCSI device
}

}  // namespace

namespace {

TEST(DevicesIni, FloppyDriverAndClassKeys) {
  devices::SystemConfig cfg;
  std::string why;
  ASSERT_TRUE(devices::ParseDevicesIni(
      "[system]\nos = 95\nservice = B\nfloppydriver = zqflpy\ndriverversion = 0x102\nvxds = 0\n"
      "floppyservice = zqflpy\nfloppyimagepath = zq.sys\nfdcdesc = FDC\n"
      "[A]\nkind = floppy35\nthreemode = 1\nattachfails = 1\ndosdevice = \\Device\\Floppy7\n",
      "", &cfg, &why))
      << why;
  EXPECT_EQ(cfg.os.platform, 1u);
  EXPECT_EQ(cfg.os.minor, 0u);
  // A service key is taken as written, without the leading blank that "95b" would bring.
  EXPECT_EQ(cfg.os.service, "B");
  EXPECT_TRUE(cfg.zqflpy);
  EXPECT_EQ(cfg.driverVersion, 0x102u);
  EXPECT_FALSE(cfg.vxds);
  EXPECT_EQ(cfg.floppyClass.service, "zqflpy");
  EXPECT_EQ(cfg.floppyClass.imagePath, "zq.sys");
  EXPECT_EQ(cfg.fdcClass.description, "FDC");
  EXPECT_TRUE(cfg.drives[0].threeMode);
  EXPECT_TRUE(cfg.drives[0].attachFails);
  EXPECT_EQ(cfg.drives[0].dosDevice, "\\Device\\Floppy7");
  // The reason argument can be left out. Both texts are refused for their value, although the keys
  // are known.
  EXPECT_FALSE(devices::ParseDevicesIni("[system]\nfloppydriver = other\n", "", &cfg));
  EXPECT_FALSE(devices::ParseDevicesIni("[A]\nthreemode = 2\n", "", &cfg));
}

TEST(DevicesPaths, VolumeViewsAndNames) {
  testsupport::TempDir tmp;
  std::vector<uint8_t> cd(2048 * 4);
  // Each 2048-byte block is filled with its number plus one, so the first byte read tells which
  // block it came from.
  for (size_t i = 0; i < cd.size(); ++i) cd[i] = static_cast<uint8_t>(i / 2048 + 1);
  ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("cd.iso"), cd));
  devices::SystemConfig cfg;
  ASSERT_TRUE(devices::ParseDevicesIni(
      "[A]\nkind = floppy35\n[B]\nkind = usbfdu\n[C]\nkind = fixed\n[R]\nkind = cdrom\n"
      "image = cd.iso\n[S]\nkind = cdrom\n",
      tmp.path(), &cfg));
  devices::SimulatedSystem sim(cfg);
  struct Name {
    // Numbers run separately for each class of drive in letter order. The USB drive shares the
    // floppy count and becomes Floppy1, while C: starts its own class at 1.
    const char* drive;
    const char* want;
  } names[] = {{"a:", "\\Device\\Floppy0"}, {"B:", "\\Device\\Floppy1"},
               {"c:", "\\Device\\HarddiskVolume1"}, {"r:", "\\Device\\CdRom0"},
               {"s:", "\\Device\\CdRom1"}};
  for (const auto& n : names) {
    std::string t;
    uint32_t e = 0;
    ASSERT_TRUE(sim.DosDeviceName(n.drive, &t, &e)) << n.drive;
    EXPECT_EQ(t, n.want);
  }
  std::string t;
  uint32_t e = 0;
  EXPECT_FALSE(sim.DosDeviceName("q:", &t, &e));
  EXPECT_EQ(e, devices::kErrFileNotFound);
  // The CD's raw view in 2048-byte blocks; offsets off a block are refused; writes need access.
  uint32_t h = 0;
  // The access word asks for reading alone, which is why the write further down is refused.
  ASSERT_EQ(sim.Open("\\\\.\\R:", 0x80000000u, 3, 3, 0, &h), 0u);
  std::vector<uint8_t> buf(4096);
  int64_t at = 0;
  // Byte 2048 is the start of the second block, so the read returns the blocks filled with 2 and
  // 3.
  ASSERT_EQ(sim.Seek(h, 2048, &at), 0u);
  uint32_t done = 0;
  EXPECT_EQ(sim.Read(h, buf.data(), 4096, &done), 0u);
  EXPECT_EQ(done, 4096u);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[2048], 3);
  // The position is now 6144 of 8192 bytes. The read succeeds with the 2048 bytes left, and done
  // is what shows the short count.
  EXPECT_EQ(sim.Read(h, buf.data(), 4096, &done), 0u);  // one block left
  EXPECT_EQ(done, 2048u);
  EXPECT_EQ(sim.Write(h, buf.data(), 2048, &done), devices::kErrAccessDenied);
  // 512 is a multiple of a common sector size but not of the CD's 2048; the read is what fails on
  // it.
  sim.Seek(h, 512, &at);
  EXPECT_EQ(sim.Read(h, buf.data(), 2048, &done), devices::kErrInvalidParameter);
  EXPECT_EQ(sim.Close(h), 0u);
  EXPECT_EQ(sim.Close(h), devices::kErrInvalidHandle);
  EXPECT_NE(sim.Open("\\\\.\\Q:", 0, 3, 3, 0, &h), 0u);   // no such drive
  EXPECT_NE(sim.Open("\\\\.\\vwin32", 0, 0, 0, 0, &h), 0u);  // not Windows 9x
  // Without the family's driver every private request is refused.
  ASSERT_EQ(sim.Open("\\\\.\\A:", 0, 3, 3, 0, &h), 0u);
  EXPECT_EQ(sim.Control(h, 0x7383F, nullptr, 0, nullptr, 0, nullptr), devices::kErrInvalidFunction);
  // The handle on A: is the one left: R: was closed, and the failed opens must not leave a handle
  // behind.
  EXPECT_EQ(sim.OpenHandles(), 1u);
}

}  // namespace
