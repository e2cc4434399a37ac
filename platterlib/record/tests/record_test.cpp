// The record-file interface over diskette images, PC files and PTOS volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "platform/media/media.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"

namespace {

using ptosimg::Disk;
using ptosimg::Image;
using ptosimg::Volume;

class Record : public ::testing::Test {
 protected:
  void SetUp() override { platter::ResetAll(); }
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  // hd0: two PTOS volumes on a disk of secLen-byte sectors; fd0: a copy of a diskette fixture.
  void Media(uint16_t secLen, const std::string& diskette = "") {
    Disk d;
    d.secLen = secLen;
    Volume a;
    a.freeAreas = {{0, 300}};
    Volume b = a;
    b.firstCyl = 12;
    b.lastCyl = 23;
    d.volumes = {a, b};
    Image img(d);
    hdd_ = dir_.file("disk.hdd");
    testsupport::WriteFileBytes(hdd_, img.WithHeader());
    std::vector<std::string> sections = {ptosimg::HardDisk(0, hdd_)};
    if (!diskette.empty()) {
      fdd_ = dir_.file("fd.d88");
      testsupport::WriteFileBytes(fdd_, testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                                   "/diskette-fixtures/" + diskette + ".d88"));
      sections.push_back("[fd0]\nletter = A\nimage = " + fdd_ + "\n");
      blank_ = dir_.file("blank.d88");
      testsupport::WriteFileBytes(blank_, testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                                    "/diskette-fixtures/blank.d88"));
      sections.push_back("[fd1]\nletter = B\nimage = " + blank_ + "\n");
    }
    ptosimg::UseImages(dir_, sections);
  }
  static void Name(ibmhdl_s& h, const char* n) { std::snprintf(h.fname, sizeof(h.fname), "%s", n); }

  testsupport::TempDir dir_;
  std::string hdd_, fdd_, blank_;
};

TEST_F(Record, DevicesAndSwitches) {
  Media(256);
  EXPECT_EQ(ibm_drv_check(42), -1);
  EXPECT_EQ(ibm_drv_check(2), -1);
  EXPECT_EQ(ibm_drv_check(0x93), 1);
  EXPECT_EQ(ibm_drv_check(0x94), -1);
  const uint16_t* list = ibm_drvmod_set(1, 0, 0);
  EXPECT_EQ(list[0], 0);  // hard disks are listed only with PTOS on
  EXPECT_EQ(ibm_drv_check(42), 2);
  list = ibm_drvmod_set(1, 1, 0x0180);
  ASSERT_EQ(list[0], 0x0080);
  ASSERT_EQ(list[1], 0x0180);
  EXPECT_EQ(list[2], 0);
  EXPECT_EQ(ibm_drv_check(2), 3);
  uint16_t dev = 0;
  EXPECT_EQ(ptos_hdd_get(&dev), 1);
  EXPECT_EQ(dev, 0x0180);
  // The current partition vanishes: the first one listed takes its place.
  ibm_drvmod_set(1, 1, 0x0280);
  EXPECT_EQ(ptos_hdd_check(), 0);
  ptos_hdd_get(&dev);
  EXPECT_EQ(dev, 0x0080);

  ibmhdl_s h;
  EXPECT_EQ(ibm_drv_init(0x94, &h, 65535), 65535);
  EXPECT_EQ(ibm_read(&h, 0, nullptr), -12);
  EXPECT_EQ(ibm_errno(&h), 99);
  ASSERT_EQ(ibm_drv_init(42, &h, 65535), 2);
  // A key copied into the field of another kind of context finds nothing.
  ibmhdl_s forged = h;
  forged.drvkind = 3;
  forged.ptv = forged.ptf = h.mibf;
  EXPECT_EQ(record::Ptv(&forged), nullptr);
  EXPECT_EQ(record::Ptf(&forged), nullptr);
  uint8_t rec[256];
  EXPECT_LT(ibm_read(&forged, 0, rec), 0);
  EXPECT_EQ(ibm_data_unlink(&h), 0);
  EXPECT_EQ(ibm_alloc(&h), -1);
  EXPECT_EQ(ibm_drv_term(&h), 0);
}

TEST_F(Record, FourPtosPartitionsADisk) {
  Disk d;
  Image img(d);
  for (int e = 0; e < 5; ++e) {
    img.Table()[size_t(e) * 32 + 1] = 0xA0;
    img.Table()[size_t(e) * 32 + 10] = uint8_t(1 + e);
    img.Table()[size_t(e) * 32 + 14] = uint8_t(1 + e);
  }
  hdd_ = dir_.file("five.hdd");
  testsupport::WriteFileBytes(hdd_, img.WithHeader());
  ptosimg::UseImages(dir_, {ptosimg::HardDisk(1, hdd_)});
  const uint16_t* list = ibm_drvmod_set(0, 1, 0x81);
  std::vector<uint16_t> got;
  for (int i = 0; list[i]; ++i) got.push_back(list[i]);
  EXPECT_EQ(got, (std::vector<uint16_t>{0x81, 0x181, 0x281, 0x381}));
}

// One file through ibm_* only: open the source, create the target, copy every record.
int32_t Copy(uint16_t fromDev, const char* from, uint16_t fromDrv, uint16_t toDev, const char* to,
             uint16_t toDrv, uint16_t reclen, uint16_t blklen, uint16_t inBlk = 0) {
  ibmhdl_s in, out;
  EXPECT_EQ(ibm_drv_init(fromDev, &in, 65535), ibm_drv_check(fromDev));
  std::snprintf(in.fname, sizeof(in.fname), "%s", from);
  in.ptdrv = fromDrv;
  in.opnmode = 0;
  in.reclen = reclen;
  in.blklen = inBlk ? inBlk : blklen;
  EXPECT_EQ(ibm_open(&in), 0) << ibm_errno(&in);
  EXPECT_EQ(ibm_drv_init(toDev, &out, 65535), ibm_drv_check(toDev));
  std::snprintf(out.fname, sizeof(out.fname), "%s", to);
  out.ptdrv = toDrv;
  out.opnmode = 1;
  out.reclen = in.reclen;
  out.blklen = blklen;
  out.maxrec = 0;
  EXPECT_EQ(ibm_open(&out), 0) << ibm_errno(&out);
  std::vector<uint8_t> rec(in.reclen);
  int32_t n = 0;
  while (ibm_sread(&in, rec.data()) == 0) {
    EXPECT_EQ(ibm_swrite(&out, rec.data()), 0) << ibm_errno(&out);
    ++n;
  }
  EXPECT_EQ(ibm_errno(&in), 35);
  EXPECT_EQ(n, int32_t(in.numrec));
  EXPECT_EQ(ibm_close(&in), 0);
  EXPECT_EQ(ibm_close(&out), 0);
  EXPECT_EQ(ibm_drv_term(&in), 0);
  EXPECT_EQ(ibm_drv_term(&out), 0);
  return n;
}

std::vector<std::vector<uint8_t>> ReadAll(uint16_t dev, const char* name, uint16_t drv) {
  ibmhdl_s h;
  ibm_drv_init(dev, &h, 65535);
  std::snprintf(h.fname, sizeof(h.fname), "%s", name);
  h.ptdrv = drv;
  h.reclen = h.blklen = 80;
  std::vector<std::vector<uint8_t>> out;
  if (ibm_open(&h) == 0) {
    std::vector<uint8_t> rec(h.reclen);
    while (ibm_sread(&h, rec.data()) == 0) out.push_back(rec);
    EXPECT_EQ(int32_t(out.size()), int32_t(h.numrec));
    ibm_close(&h);
  }
  ibm_drv_term(&h);
  return out;
}

// The data sectors of a diskette file, straight from its image.
std::vector<uint8_t> ImageSectors(const std::string& image, int cyl, int head, int first, int count) {
  media::FloppyDrive drive;
  std::vector<uint8_t> out;
  if (drive.InsertFile(image) != media::ImageError::kOk) return out;
  std::vector<uint8_t> buf(256);
  for (int s = first; s < first + count; ++s) {
    if (drive.Read(media::Request::At(uint16_t(cyl), uint8_t(head), uint8_t(s), 1, media::Encoding::MFM),
                   buf.data()) != media::Status::kOk) {
      return {};
    }
    out.insert(out.end(), buf.begin(), buf.end());
  }
  return out;
}

TEST_F(Record, CopyAcrossAllThreeFileSystems) {
  for (uint16_t secLen : {256, 512}) {
    SCOPED_TRACE(secLen);
    Media(secLen, "blocked");
    ibm_drvmod_set(1, 1, 0x0180);
    std::string pc = dir_.file("sales" + std::to_string(secLen) + ".dat");
    auto original = ReadAll(0x90, "SALES", 0);
    ASSERT_EQ(original.size(), 7u);
    EXPECT_EQ(Copy(0x90, "SALES", 0, 2, "sales", 2, 80, 256), 7);
    EXPECT_EQ(ReadAll(2, "SALES", 2), original);
    EXPECT_EQ(Copy(2, "SALES", 2, 42, pc.c_str(), 0, 80, 160), 7);
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(pc);
    ASSERT_EQ(bytes.size(), 7u * 80);
    for (size_t i = 0; i < 7; ++i) {
      EXPECT_TRUE(std::equal(original[i].begin(), original[i].end(), bytes.begin() + long(i * 80)));
    }
    // Back to a diskette: the empty one in drive B, once its default label is gone.
    ibmhdl_s h;
    ASSERT_EQ(ibm_drv_init(0x91, &h, 65535), 1);
    ASSERT_EQ(ibm_data_unlink(&h), 0);
    ibm_drv_term(&h);
    EXPECT_EQ(Copy(42, pc.c_str(), 0, 0x91, "BACK", 0, 80, 256, 160), 7);
    EXPECT_EQ(ReadAll(0x91, "BACK", 0), original);
    // The same blocks, fill included, in the same place as on the source diskette.
    std::vector<uint8_t> from = ImageSectors(fdd_, 1, 0, 1, 3), to = ImageSectors(blank_, 1, 0, 1, 3);
    ASSERT_EQ(from.size(), 768u);
    EXPECT_EQ(to, from);
    rawfdd::Reset();
  }
}

// Ending a handle whose file is still open closes the file first: records written and not
// yet on the medium are kept, the buffers freed (the sanitizer build reports a leak).
TEST_F(Record, EndingAHandleClosesItsOpenFile) {
  Media(512, "blocked");
  ibm_drvmod_set(1, 1, 0x0080);
  {
    ibmhdl_s h;
    ASSERT_EQ(ibm_drv_init(0x91, &h, 65535), 1);
    ASSERT_EQ(ibm_data_unlink(&h), 0);
    ibm_drv_term(&h);
  }
  std::string pc = dir_.file("kept.dat");
  const struct {
    uint16_t dev;
    std::string name;
    uint16_t drv;
  } files[] = {{0x91, "KEPT", 0}, {1, "KEPT", 1}, {42, pc, 0}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.dev);
    ibmhdl_s h;
    ibm_drv_init(file.dev, &h, 65535);
    Name(h, file.name.c_str());
    h.ptdrv = file.drv;
    h.opnmode = 1;
    h.reclen = h.blklen = 80;
    h.maxrec = 0;
    ASSERT_EQ(ibm_open(&h), 0) << ibm_errno(&h);
    std::vector<uint8_t> rec(80, 0xC1);
    for (int i = 0; i < 5; ++i) {
      rec[0] = uint8_t(0xF0 + i);
      ASSERT_EQ(ibm_swrite(&h, rec.data()), 0);
    }
    EXPECT_EQ(ibm_drv_term(&h), 0);
    auto back = ReadAll(file.dev, file.name.c_str(), file.drv);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[4][0], 0xF4);
  }
}

// Seeks reckon in 64 bits: a position that no record number can hold is refused (35) on
// each file system, and the position stays where it was.
TEST_F(Record, SeeksOutsideRecordNumbersAreRefused) {
  Media(256, "blocked");
  ibm_drvmod_set(1, 1, 0x0180);
  std::string pc = dir_.file("sales.dat");
  ASSERT_EQ(Copy(0x90, "SALES", 0, 2, "SALES", 2, 80, 256), 7);
  ASSERT_EQ(Copy(0x90, "SALES", 0, 42, pc.c_str(), 0, 80, 256), 7);
  struct Seek {
    int32_t offset;
    int16_t origin;
    int16_t result;
  } seeks[] = {
      {3, 0, 0},          {INT32_MAX, 1, -1}, {-4, 1, -1}, {INT32_MIN, 2, -1},
      {-8, 2, -1},        {INT32_MAX - 7, 2, 0},  // the last position a record number holds
      {1, 1, -1},         {-1, 2, 0},
  };
  const struct {
    uint16_t dev;
    std::string name;
    uint16_t drv;
  } files[] = {{0x90, "SALES", 0}, {2, "SALES", 2}, {42, pc, 0}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.dev);
    const std::vector<std::vector<uint8_t>> all = ReadAll(file.dev, file.name.c_str(), file.drv);
    ASSERT_EQ(all.size(), 7u);
    ibmhdl_s h;
    ibm_drv_init(file.dev, &h, 65535);
    Name(h, file.name.c_str());
    h.ptdrv = file.drv;
    h.opnmode = 0;
    h.reclen = h.blklen = 80;
    if (file.dev == 0x90) h.blklen = 256;
    ASSERT_EQ(ibm_open(&h), 0);
    ASSERT_EQ(int32_t(h.numrec), 7);
    std::vector<uint8_t> rec(80);
    ASSERT_EQ(ibm_sread(&h, rec.data()), 0);
    for (const Seek& k : seeks) {
      SCOPED_TRACE(std::to_string(k.offset) + "/" + std::to_string(k.origin));
      EXPECT_EQ(ibm_seek(&h, k.offset, k.origin), k.result);
      if (k.result != 0) {
        EXPECT_EQ(ibm_errno(&h), 35);
      }
    }
    // -1 from the record count: the last record.
    ASSERT_EQ(ibm_sread(&h, rec.data()), 0);
    EXPECT_EQ(rec, all[6]);
    ASSERT_EQ(ibm_seek(&h, 2, 0), 0);
    ASSERT_EQ(ibm_sread(&h, rec.data()), 0);
    EXPECT_EQ(rec, all[2]);
    ibm_close(&h);
    ibm_drv_term(&h);
  }
}

// Runs of a file read in order: PC files and PTOS sequential files give the records in
// place, as many as ibm_sread would give one by one, and 35 at the end; diskettes and PC
// files open for update give none (1), their position untouched.
TEST_F(Record, RunsGiveWhatSequentialReadsGive) {
  Media(256, "blocked");
  ibm_drvmod_set(1, 1, 0x0180);
  std::string pc = dir_.file("sales.dat");
  ASSERT_EQ(Copy(0x90, "SALES", 0, 2, "SALES", 2, 80, 256), 7);
  ASSERT_EQ(Copy(0x90, "SALES", 0, 42, pc.c_str(), 0, 80, 240), 7);
  const struct {
    uint16_t dev;
    std::string name;
    uint16_t drv, opnmode;
    int16_t result;  // of the first run
  } files[] = {{0x90, "SALES", 0, 0, 1}, {2, "SALES", 2, 0, 0}, {42, pc, 0, 0, 0},
               {42, pc, 0, 3, 1}};
  for (const auto& file : files) {
    SCOPED_TRACE(std::to_string(file.dev) + "/" + std::to_string(file.opnmode));
    const std::vector<std::vector<uint8_t>> all = ReadAll(file.dev, file.name.c_str(), file.drv);
    ASSERT_EQ(all.size(), 7u);
    ibmhdl_s h;
    ibm_drv_init(file.dev, &h, 65535);
    Name(h, file.name.c_str());
    h.ptdrv = file.drv;
    h.opnmode = file.opnmode;
    h.reclen = 80;
    h.blklen = file.dev == 42 ? 240 : 256;
    ASSERT_EQ(ibm_open(&h), 0) << ibm_errno(&h);
    std::vector<uint8_t> rec(80);
    ASSERT_EQ(ibm_sread(&h, rec.data()), 0);
    EXPECT_EQ(rec, all[0]);
    const uint8_t* r = nullptr;
    int32_t n = -1, len = -1;
    std::vector<std::vector<uint8_t>> got = {rec};
    int16_t res;
    while ((res = ibm_sread_run(&h, &r, &n, &len)) == 0) {
      ASSERT_EQ(len, 80);
      ASSERT_GT(n, 0);
      for (int32_t i = 0; i < n; ++i) got.emplace_back(r + i * len, r + (i + 1) * len);
    }
    if (file.result == 1) {
      EXPECT_EQ(res, 1);
      EXPECT_EQ(n, 0);
      ASSERT_EQ(ibm_sread(&h, rec.data()), 0);  // the second record: nothing moved
      EXPECT_EQ(rec, all[1]);
    } else {
      EXPECT_EQ(res, -1);
      EXPECT_EQ(ibm_errno(&h), 35);
      EXPECT_EQ(got, all);
      ASSERT_EQ(ibm_seek(&h, 5, 0), 0);
      ASSERT_EQ(ibm_sread_run(&h, &r, &n, &len), 0);
      EXPECT_GE(n, 1);  // the rest of its block on PTOS, of the file on the PC
      EXPECT_LE(n, 2);
      EXPECT_EQ(std::vector<uint8_t>(r, r + 80), all[5]);
    }
    ibm_close(&h);
    ibm_drv_term(&h);
  }
}

// Open, create, delete and sheet open on a handle whose file is open leave that file alone.
TEST_F(Record, AnOpenFileKeepsItsNameAndLengths) {
  Media(256, "blocked");
  ibm_drvmod_set(1, 0, 0);
  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(0x90, &h, 65535), 1);
  Name(h, "SALES");
  h.reclen = 80;
  h.blklen = 256;
  h.opnmode = 4;
  ASSERT_EQ(ibm_open(&h), 0);
  EXPECT_EQ(ibm_lp_open(&h, 0), -1);
  EXPECT_EQ(ibm_errno(&h), 31);
  Name(h, "OTHER");
  h.reclen = h.blklen = 512;
  EXPECT_EQ(ibm_unlink(&h), -1);
  EXPECT_EQ(ibm_errno(&h), 31);
  EXPECT_EQ(ibm_alloc(&h), -1);
  EXPECT_EQ(ibm_open(&h), -1);
  EXPECT_EQ(ibm_errno(&h), 31);
  std::vector<uint8_t> rec(80, 0xF8);
  EXPECT_EQ(ibm_swrite(&h, rec.data()), 0);
  EXPECT_EQ(ibm_close(&h), 0);
  ibm_drv_term(&h);
  auto all = ReadAll(0x90, "SALES", 0);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[7], rec);

  std::string pc = dir_.file("three.dat");
  testsupport::WriteFileBytes(pc, std::vector<uint8_t>{'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                                       'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b',
                                                       'c', 'c', 'c', 'c', 'c', 'c', 'c', 'c', 'c', 'c'});
  ASSERT_EQ(ibm_drv_init(42, &h, 65535), 2);
  Name(h, pc.c_str());
  h.reclen = h.blklen = 10;
  ASSERT_EQ(ibm_open(&h), 0);
  h.reclen = h.blklen = 20;
  EXPECT_EQ(ibm_open(&h), -1);
  EXPECT_EQ(ibm_errno(&h), 31);
  std::vector<uint8_t> buf(20, 0);
  ASSERT_EQ(ibm_read(&h, 1, buf.data()), 0);
  EXPECT_EQ(buf, (std::vector<uint8_t>{'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b',
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ibm_close(&h), 0);
  ibm_drv_term(&h);
}

TEST_F(Record, PtosHandleCreatesAndDeletes) {
  Media(512);
  ibm_drvmod_set(0, 1, 0x0080);
  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(1, &h, 65535), 3);
  Name(h, "alloc1");
  h.ptdrv = 1;
  h.reclen = 100;
  h.blklen = 200;
  h.maxrec = 9;
  ASSERT_EQ(ibm_alloc(&h), 0);
  EXPECT_STREQ(h.fname, "ALLOC1");
  h.opnmode = 6;
  ASSERT_EQ(ibm_open(&h), 0);
  EXPECT_EQ(int32_t(h.maxrec), 10);  // five blocks of two
  EXPECT_EQ(int32_t(h.numrec), 0);
  EXPECT_EQ(int32_t(h.eoesct) - int32_t(h.bgnsct) + 1, 5);
  ASSERT_EQ(ibm_close(&h), 0);
  h.opnmode = 4;
  ASSERT_EQ(ibm_open(&h), 0);
  std::vector<uint8_t> rec(100, 0xF1);
  for (int i = 0; i < 3; ++i) {
    rec[0] = uint8_t(i);
    ASSERT_EQ(ibm_swrite(&h, rec.data()), 0);
  }
  ASSERT_EQ(ibm_close(&h), 0);
  h.opnmode = 0;
  ASSERT_EQ(ibm_open(&h), 0);
  EXPECT_EQ(int32_t(h.numrec), 3);
  ASSERT_EQ(ibm_seek(&h, -1, 2), 0);
  ASSERT_EQ(ibm_sread(&h, rec.data()), 0);
  EXPECT_EQ(rec[0], 2);
  ASSERT_EQ(ibm_close(&h), 0);
  EXPECT_EQ(ibm_unlink(&h), 0);
  EXPECT_EQ(ibm_open(&h), -1);
  EXPECT_EQ(ibm_errno(&h), 33);
  EXPECT_EQ(ibm_drv_term(&h), 0);
  // The volume's tables reached the disk at the end of the handle: reopen and look.
  ASSERT_EQ(ibm_drv_init(1, &h, 65535), 3);
  EXPECT_EQ(record::Ptv(&h)->lblCount, 0);
  EXPECT_EQ(record::Ptv(&h)->fretbl[5], 44);  // 0..299 free again, one entry
  EXPECT_EQ(record::Ptv(&h)->fretbl[6], 0xFF);
  ibm_drv_term(&h);
  // No PTOS partition at that number: the handle is not made.
  ibm_drvmod_set(0, 1, 0x0280);
  EXPECT_EQ(ibm_drv_init(1, &h, 65535), 65535);
  EXPECT_EQ(uint32_t(h.ptv), 0u);
}

TEST_F(Record, ItemTypeRequestOfADisketteHandle) {
  Media(256, "blank");
  ibm_drvmod_set(0, 1, 0x0080);
  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(0x91, &h, 65535), 1);
  ASSERT_EQ(ibm_data_unlink(&h), 0);
  Name(h, "ITEMS");
  h.reclen = h.blklen = 100;
  h.opnmode = 1;
  ASSERT_EQ(ibm_itype_set(&h, 1), 0);
  ASSERT_EQ(ibm_open(&h), 0);
  EXPECT_EQ(int(h.blklen), 256);  // one sector a block
  EXPECT_EQ(ibm_itype_set(&h, 0), -1);  // not while a file is open
  EXPECT_EQ(ibm_errno(&h), 31);
  std::vector<uint8_t> stream;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> rec(100, uint8_t(0xF1 + i));
    rec[99] = 0xC1;
    ASSERT_EQ(ibm_swrite(&h, rec.data()), 0);
    stream.insert(stream.end(), rec.begin(), rec.end());
  }
  ASSERT_EQ(ibm_close(&h), 0);
  ibm_drv_term(&h);
  // The records run on over the sectors: record 2 is bytes 200-255 of the first and 0-43 of
  // the second.
  std::vector<uint8_t> data = ImageSectors(blank_, 1, 0, 1, 2);
  ASSERT_EQ(data.size(), 512u);
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), data.begin()));
  ASSERT_EQ(ibm_drv_init(0x91, &h, 65535), 1);
  Name(h, "ITEMS");
  h.opnmode = 0;
  ASSERT_EQ(ibm_open(&h), 0);
  EXPECT_EQ(int(h.blklen), 256);
  EXPECT_EQ(int32_t(h.numrec), 3);
  EXPECT_EQ(int32_t(h.eodsct - h.bgnsct), 2);
  ibm_close(&h);
  ibm_drv_term(&h);

  // Handles of the other kinds have no diskette-file context.
  ASSERT_EQ(ibm_drv_init(1, &h, 65535), 3);
  EXPECT_EQ(ibm_itype_set(&h, 1), -1);
  ibm_drv_term(&h);
}

TEST_F(Record, PtosFileDateOfTheOpenFile) {
  Media(512, "blank");
  ibm_drvmod_set(0, 1, 0x0080);
  sysclock::LocalTime day{1999, 4, 12, 10, 0, 0, 0};
  sysclock::SetFixedTime(&day);
  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(1, &h, 65535), 3);
  EXPECT_EQ(ibm_ptfdate(&h), -1);  // nothing open yet
  Name(h, "DATED");
  h.ptdrv = 1;
  h.reclen = h.blklen = 80;
  h.opnmode = 1;
  ASSERT_EQ(ibm_open(&h), 0);
  EXPECT_EQ(ibm_ptfdate(&h), 0);  // made by this open: its label comes at the close
  std::vector<uint8_t> rec(80, 0xF1);
  ASSERT_EQ(ibm_swrite(&h, rec.data()), 0);
  ASSERT_EQ(ibm_close(&h), 0);
  sysclock::SetFixedTime(nullptr);
  EXPECT_EQ(ibm_ptfdate(&h), -1);
  h.opnmode = 0;
  ASSERT_EQ(ibm_open(&h), 0);
  EXPECT_EQ(ibm_ptfdate(&h), 990412);
  ibm_close(&h);
  ibm_drv_term(&h);
  ASSERT_EQ(ibm_drv_init(0x90, &h, 65535), 1);
  EXPECT_EQ(ibm_ptfdate(&h), -1);  // not a PTOS handle
  ibm_drv_term(&h);
}

}  // namespace
