// The HFS layer's drive access: floppies and USB floppy units (access kinds 0 and 4) and image
// drives read their blocks through fd_open/fd_io in the 1.44 MB geometry; the block media
// (LS-240, MO, Zip, CD-ROM) through the ATAPI device that attachDisk opened, in their own
// block size (2048 bytes on a CD). Word and Excel files are classified by docbridge.
#include <cstring>
#include <memory>
#include <vector>

#include "docbridge/docbridge.h"
#include "floppyio/front/front.h"
#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"

namespace front {
namespace {

// Gives the HFS code one block-numbered view of two kinds of drive. At load time g_registrar hands
// over g_access and the document classifiers; after that Open picks FloppyBlocks or AtapiBlocks,
// reads and writes go through the object it returned, and Close deletes it. Both classes count in
// units of hfs::kBlock, check the range first, then split the request into pieces the lower layer
// can take. AtapiBlocks moves its data through the ATAPI layer's transfer buffer.
constexpr int16_t kNoDevice = 6;

class FloppyBlocks : public hfs::BlockDevice {
 public:
  explicit FloppyBlocks(const FdIoCtl& ctl) : ctl_(ctl) {}
  // The object holds its own copy of the control block, so deleting the object is what ends the
  // fd_open made in Open.
  ~FloppyBlocks() override { fd_close(&ctl_); }
  int16_t Read(uint32_t block, uint32_t count, uint8_t* out) override {
    return Move(kFdcRead, block, count, out);
  }
  int16_t Write(uint32_t block, uint32_t count, const uint8_t* in) override {
    return Move(kFdcWrite, block, count, const_cast<uint8_t*>(in));
  }
  uint32_t BlockCount() const override { return 2880; }
  bool ReadOnly() const override { return false; }

 private:
  int16_t Move(int16_t cmd, uint32_t block, uint32_t count, uint8_t* buf) {
    // Subtracting instead of adding keeps the test right where block + count would wrap in 32
    // bits. Block 2879 with count 2 fails, as 1 block remains.
    if (block > 2880 || count > 2880 - block) return kFdNoImage;
    // One track at most per call: fd_io counts sectors in 16 bits.
    while (count > 0) {
      // Each piece ends at a track boundary: block 20 with count 30 moves 16 blocks, then 14 from
      // block 36.
      uint32_t n = 18 - block % 18;
      if (n > count) n = count;
      int16_t r = fd_io(&ctl_, cmd, static_cast<int16_t>(block), static_cast<int16_t>(n), buf);
      if (r != 0) return r;
      block += n;
      count -= n;
      buf += n * hfs::kBlock;
    }
    return 0;
  }
  FdIoCtl ctl_;
};

class AtapiBlocks : public hfs::BlockDevice {
 public:
  AtapiBlocks(int16_t drive, uint32_t deviceBlock, uint32_t deviceBlocks)
      : drive_(drive), bs_(deviceBlock), blocks_(deviceBlocks) {}
  int16_t Read(uint32_t block, uint32_t count, uint8_t* out) override {
    if (block > BlockCount() || count > BlockCount() - block) return kFdNoImage;
    const uint32_t per = bs_ / hfs::kBlock;
    while (count > 0) {
      // With a per of 4, block 5 and count 6 give first 1, skip 1 and devs 2. Of the 8 blocks
      // read, 7 lie after the skip, and n is cut to the 6 asked for.
      uint32_t first = block / per, skip = block % per;
      uint32_t devs = (skip + count + per - 1) / per;
      uint32_t room = sysroster::kAtaspiBufferBytes / bs_;
      if (devs > room) devs = room;
      uint32_t s = ZqAspiRead(static_cast<uint16_t>(drive_), static_cast<int16_t>(bs_), first, devs);
      if (s != 0) return zq_ATASPI_ErrCdChg(s);
      uint32_t n = devs * per - skip;
      if (n > count) n = count;
      std::memcpy(out, ZqAspiGetBuffer() + skip * hfs::kBlock, n * hfs::kBlock);
      out += n * hfs::kBlock;
      block += n;
      count -= n;
    }
    return 0;
  }
  int16_t Write(uint32_t block, uint32_t count, const uint8_t* in) override {
    if (ReadOnly()) return kFdWriteProtected;
    if (block > BlockCount() || count > BlockCount() - block) return kFdNoImage;
    while (count > 0) {
      uint32_t n = sysroster::kAtaspiBufferBytes / hfs::kBlock;
      if (n > count) n = count;
      std::memcpy(ZqAspiGetBuffer(), in, n * hfs::kBlock);
      uint32_t s = ZqAspiWrite(static_cast<uint16_t>(drive_), static_cast<int16_t>(hfs::kBlock), block, n);
      if (s != 0) return zq_ATASPI_ErrCdChg(s);
      in += n * hfs::kBlock;
      block += n;
      count -= n;
    }
    return 0;
  }
  uint32_t BlockCount() const override { return blocks_ * (bs_ / hfs::kBlock); }
  // Writing a part of a larger device block would need a read first, so such media are read-only.
  // It also lets Write pass block on as the device address unchanged.
  bool ReadOnly() const override { return bs_ != hfs::kBlock; }

 private:
  int16_t drive_;
  uint32_t bs_, blocks_;
};

class FrontDriveAccess : public hfs::DriveAccess {
 public:
  bool IsImageDrive(int16_t drive) override { return getFdIoMode32(drive) == kModeImage; }
  hfs::BlockDevice* Open(int16_t drive, int16_t kind, int16_t, int16_t, int16_t,
                         int16_t* err) override {
    *err = 0;
    if (kind == 0 || kind == 4 || IsImageDrive(drive)) {
      FdIoCtl ctl{};
      int16_t r = fd_open(&ctl, drive, 28, 2, 18, 0);
      if (r != 0) {
        *err = r;
        return nullptr;
      }
      return new FloppyBlocks(ctl);
    }
    // READ CAPACITY on the drive the ATAPI layer holds open.
    uint8_t cap[8] = {};
    // 0xFFFFFFFF stands for no open ATAPI drive and becomes kNoDevice; other nonzero statuses are
    // translated.
    uint32_t s = zq_ATASPI_Parm_Get() ? zq_ATASPI_Control(0x25, cap, 8) : 0xFFFFFFFFu;
    if (s != 0) {
      *err = s == 0xFFFFFFFFu ? kNoDevice : zq_ATASPI_ErrCdChg(s);
      return nullptr;
    }
    // Both fields are big-endian, and the first is the address of the last block, hence last + 1
    // below.
    uint32_t last = uint32_t{cap[0]} << 24 | uint32_t{cap[1]} << 16 | uint32_t{cap[2]} << 8 | cap[3];
    uint32_t bs = uint32_t{cap[4]} << 24 | uint32_t{cap[5]} << 16 | uint32_t{cap[6]} << 8 | cap[7];
    if (bs != 512 && bs != 2048) {
      *err = kFdUnsupported;
      return nullptr;
    }
    return new AtapiBlocks(drive, bs, last + 1);
  }
  int16_t Close(hfs::BlockDevice* dev) override {
    delete dev;
    return 0;
  }
};

// Must stay above g_registrar: objects in one source file are constructed in order, and the
// registrar hands out this address.
FrontDriveAccess g_access;

struct Registrar {
  Registrar() {
    hfs::SetDriveAccess(&g_access);
    hfs::SetContentClassifiers(wrdVerChk, exclVerChk);
  }
};
Registrar g_registrar;

}  // namespace

void HandDriveMapToMacLayer() { macSetDriveMapExp(getPtrdrvMap()); }

}  // namespace front
