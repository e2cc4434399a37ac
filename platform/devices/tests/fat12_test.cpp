#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/devices/fat12.h"
#include "platform/devices/simulated.h"
#include "platform/media/drive.h"
#include "testsupport/testsupport.h"

namespace {

using devices::Fat12ReadRootFile;
using devices::Fat12WriteRootFile;

// A volume in memory: a 1.44 MB FAT12 file system as a DOS format leaves it (or any bytes).
struct MemVolume {
  std::vector<uint8_t> bytes;
  explicit MemVolume(uint32_t rootEntries = 224, uint32_t totalSectors = 2880) {
    bytes.assign(size_t{totalSectors} * 512, 0);
    const uint8_t bpb[] = {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, uint8_t(rootEntries),
                           uint8_t(rootEntries >> 8), uint8_t(totalSectors),
                           uint8_t(totalSectors >> 8), 0xF0, 0x09, 0x00, 0x12, 0x00, 0x02};
    std::memcpy(&bytes[11], bpb, sizeof bpb);
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    for (size_t fat : {512u, 512u * 10})
      std::memcpy(&bytes[fat], "\xF0\xFF\xFF", 3);
  }
  devices::VolumeIo Io() {
    return [this](bool write, uint64_t off, uint8_t* buf, uint32_t n) -> uint32_t {
      if (off + n > bytes.size()) return devices::kErrSectorNotFound;
      if (write) std::memcpy(&bytes[off], buf, n);
      else std::memcpy(buf, &bytes[off], n);
      return 0;
    };
  }
  std::vector<uint8_t> Read(const std::string& name, uint32_t* err) {
    std::vector<uint8_t> d;
    *err = Fat12ReadRootFile(Io(), name, &d);
    return d;
  }
};

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

TEST(Fat12, WritesReplacesAndReadsRootFiles) {
  MemVolume v;
  devices::Fat12Stamp stamp{0x5A91, 0x6000};
  // Sizes around a cluster's 512 bytes, and an empty file.
  for (size_t n : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{70000}}) {
    SCOPED_TRACE(n);
    auto data = Bytes(n, static_cast<uint8_t>(n));
    ASSERT_EQ(Fat12WriteRootFile(v.Io(), "file.bin", data, stamp), 0u);
    uint32_t err = 1;
    EXPECT_EQ(v.Read("FILE.BIN", &err), data);
    EXPECT_EQ(err, 0u);
  }
  // Replacing freed the old clusters: the whole data area can still be filled.
  ASSERT_EQ(Fat12WriteRootFile(v.Io(), "FILE.BIN", {}, stamp), 0u);
  ASSERT_EQ(Fat12WriteRootFile(v.Io(), "BIG", Bytes(2847u * 512, 3), stamp), 0u);
  EXPECT_EQ(Fat12WriteRootFile(v.Io(), "MORE", Bytes(513, 1), stamp), devices::kErrDiskFull);
  // Entry fields: name, archive attribute, stamp, first cluster 2, size.
  const uint8_t* e = &v.bytes[19 * 512];
  EXPECT_EQ(std::string(e, e + 11), "FILE    BIN");
  EXPECT_EQ(e[11], 0x20);
  EXPECT_EQ(e[24] | e[25] << 8, 0x5A91);
  // Both FATs are the same.
  EXPECT_EQ(0, std::memcmp(&v.bytes[512], &v.bytes[512 * 10], 9 * 512));
}

TEST(Fat12, RefusesWhatItCannotDo) {
  devices::Fat12Stamp stamp;
  uint32_t err = 0;
  {
    MemVolume v;
    for (const char* name : {"", ".SYS", "NINECHARS.X", "A.ABCD", "A.B.C", "SP CE", "A*B", "日本"})
      EXPECT_EQ(Fat12WriteRootFile(v.Io(), name, {1}, stamp), devices::kErrInvalidName) << name;
    v.Read("NONE.TXT", &err);
    EXPECT_EQ(err, devices::kErrFileNotFound);
  }
  {
    // A root folder of 16 entries takes 16 files, not 17.
    MemVolume v(16);
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(Fat12WriteRootFile(v.Io(), "F" + std::to_string(i), {1}, stamp), 0u);
    EXPECT_EQ(Fat12WriteRootFile(v.Io(), "F16", {1}, stamp), devices::kErrDiskFull);
    EXPECT_EQ(Fat12WriteRootFile(v.Io(), "F15", {2}, stamp), 0u);
  }
  {
    // No file system, and parameter blocks that hold no FAT12 one.
    MemVolume zero;
    std::fill(zero.bytes.begin(), zero.bytes.end(), 0);
    EXPECT_EQ(Fat12WriteRootFile(zero.Io(), "A", {1}, stamp), devices::kErrUnrecognizedVolume);
    MemVolume fat16(224, 65000);
    zero.Read("A", &err);
    EXPECT_EQ(err, devices::kErrUnrecognizedVolume);
    fat16.Read("A", &err);
    EXPECT_EQ(err, devices::kErrUnrecognizedVolume);
  }
  {
    // A chain that ends before the file's size, or leaves the volume, is refused.
    MemVolume v;
    ASSERT_EQ(Fat12WriteRootFile(v.Io(), "CHAIN", Bytes(1500, 0), stamp), 0u);
    v.bytes[512 + 4] = 0xF0;  // cluster 3 -> 0xFFF: the end, one cluster early
    v.bytes[512 + 5] = 0xFF;
    v.Read("CHAIN", &err);
    EXPECT_EQ(err, devices::kErrFileCorrupt);
    v.bytes[19 * 512 + 26] = 0x00;  // first cluster 0xF00, beyond the last one
    v.bytes[19 * 512 + 27] = 0x0F;
    v.Read("CHAIN", &err);
    EXPECT_EQ(err, devices::kErrFileCorrupt);
    v.bytes[19 * 512 + 31] = 0x10;  // a size larger than the volume
    v.Read("CHAIN", &err);
    EXPECT_EQ(err, devices::kErrFileCorrupt);
  }
}

// The volume requests of a simulated 1.44 MB drive, as a disk tool sends them.
TEST(SimulatedVolume, LockMediaTypesAndFormat) {
  testsupport::TempDir dir;
  std::string image = dir.file("a.img");
  ASSERT_TRUE(testsupport::WriteFileBytes(image, std::vector<uint8_t>(1474560, 0x11)));
  devices::SystemConfig cfg;
  cfg.drives[0].kind = devices::DeviceKind::kFloppy35;
  cfg.drives[0].image = image;
  cfg.drives[0].diskette = true;
  devices::SimulatedSystem sim(cfg);
  uint32_t rw = 0, ro = 0, got = 0;
  ASSERT_EQ(sim.Open("\\\\.\\A:", 0xC0000000u, 3, 3, 0, &rw), 0u);
  ASSERT_EQ(sim.Open("\\\\.\\a:", 0x80000000u, 3, 3, 0, &ro), 0u);

  // Lock: one holder; the other handle can neither lock nor unlock; closing releases it.
  EXPECT_EQ(sim.Control(rw, 0x90018, nullptr, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(sim.Control(rw, 0x90018, nullptr, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(sim.Control(ro, 0x90018, nullptr, 0, nullptr, 0, nullptr), devices::kErrAccessDenied);
  EXPECT_EQ(sim.Control(ro, 0x9001C, nullptr, 0, nullptr, 0, nullptr), 158u);
  EXPECT_TRUE(sim.VolumeLocked(0));
  EXPECT_EQ(sim.WriteRootFile(0, "A", {1}), devices::kErrAccessDenied);
  EXPECT_EQ(sim.Control(rw, 0x90020, nullptr, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(sim.Control(rw, 0x9001C, nullptr, 0, nullptr, 0, nullptr), 0u);
  EXPECT_FALSE(sim.VolumeLocked(0));
  EXPECT_EQ(sim.Control(ro, 0x90018, nullptr, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(sim.Close(ro), 0u);
  EXPECT_FALSE(sim.VolumeLocked(0));

  // Media types: one 24-byte geometry each; a buffer too small for them all is refused.
  uint8_t list[624] = {};
  ASSERT_EQ(sim.Control(rw, 0x70C00, nullptr, 0, list, sizeof list, &got), 0u);
  ASSERT_EQ(got, 48u);
  const uint32_t want[2][5] = {{80, 5, 2, 9, 512}, {80, 2, 2, 18, 512}};
  for (int i = 0; i < 2; ++i)
    for (int f = 0; f < 5; ++f) {
      const uint8_t* p = list + i * 24 + (f == 0 ? 0 : 4 + 4 * f);
      EXPECT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24), want[i][f]);
    }
  EXPECT_EQ(sim.Control(rw, 0x70C00, nullptr, 0, list, 47, &got), devices::kErrInsufficientBuffer);

  // Format: bounds of the media type's geometry; the track comes back filled with F6.
  auto format = [&](uint32_t h, uint32_t type, uint32_t c0, uint32_t c1, uint32_t h0, uint32_t h1) {
    uint32_t p[5] = {type, c0, c1, h0, h1};
    uint8_t bad[4];
    return sim.Control(h, 0x7C018, p, sizeof p, bad, sizeof bad, &got);
  };
  EXPECT_EQ(format(rw, 2, 79, 79, 0, 1), 0u);
  EXPECT_EQ(format(rw, 2, 80, 80, 0, 1), devices::kErrInvalidParameter);
  EXPECT_EQ(format(rw, 2, 0, 0, 0, 2), devices::kErrInvalidParameter);
  EXPECT_EQ(format(rw, 2, 5, 4, 0, 1), devices::kErrInvalidParameter);
  EXPECT_EQ(format(rw, 9, 0, 0, 0, 1), devices::kErrInvalidParameter);
  uint8_t sector[512];
  uint32_t done = 0;
  ASSERT_EQ(sim.Device(0)->RawIo(false, uint64_t{79 * 36 + 35} * 512, sector, 512, &done), 0u);
  EXPECT_EQ(sector[0], 0xF6);
  ASSERT_EQ(sim.Device(0)->RawIo(false, uint64_t{78 * 36} * 512, sector, 512, &done), 0u);
  EXPECT_EQ(sector[0], 0x11);
  ASSERT_EQ(sim.Open("\\\\.\\A:", 0x80000000u, 3, 3, 0, &ro), 0u);
  EXPECT_EQ(format(ro, 2, 0, 0, 0, 1), devices::kErrAccessDenied);
  EXPECT_EQ(sim.Close(rw), 0u);
  EXPECT_EQ(sim.Close(ro), 0u);

  // Root files need a file system; a protected medium refuses the write.
  EXPECT_EQ(sim.WriteRootFile(0, "A", {1}), devices::kErrUnrecognizedVolume);
  sim.Device(0)->Floppy()->SetWriteProtect(true);
  EXPECT_EQ(sim.WriteRootFile(0, "A", {1}), devices::kErrUnrecognizedVolume);
  EXPECT_EQ(sim.WriteRootFile(5, "A", {1}), devices::kErrNotReady);
}

TEST(SimulatedVolume, RootFilesReachTheImageFile) {
  testsupport::TempDir dir;
  std::string image = dir.file("a.img");
  MemVolume blank;
  ASSERT_TRUE(testsupport::WriteFileBytes(image, blank.bytes));
  devices::SystemConfig cfg;
  cfg.drives[0].kind = devices::DeviceKind::kFloppy35;
  cfg.drives[0].image = image;
  cfg.drives[0].diskette = true;
  {
    devices::SimulatedSystem sim(cfg);
    ASSERT_EQ(sim.WriteRootFile(0, "FDCREG.SYS", {'1', '2', '\r', '\n'}), 0u);
    // The file is in the image at once, not only when the system goes.
    MemVolume onDisk;
    onDisk.bytes = testsupport::ReadFileBytes(image);
    uint32_t err = 1;
    EXPECT_EQ(onDisk.Read("FDCREG.SYS", &err), (std::vector<uint8_t>{'1', '2', '\r', '\n'}));
    sim.Device(0)->Floppy()->SetWriteProtect(true);
    EXPECT_EQ(sim.WriteRootFile(0, "X", {1}), devices::kErrWriteProtect);
    std::vector<uint8_t> d;
    EXPECT_EQ(sim.ReadRootFile(0, "fdcreg.sys", &d), 0u);
    EXPECT_EQ(d.size(), 4u);
  }
}

}  // namespace
