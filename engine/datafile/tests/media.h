// Sample media of the session tests: a PTOS volume on hd0, an empty IBM-format diskette in
// drive 0x90, PC files enabled; and office-computer files written onto them.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "engine/datafile/tests/dftest.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"

namespace dftest {

constexpr uint16_t kFd = 0x90;
constexpr uint16_t kPtos = 1;  // PTOS drive number of the volume's files

// The path ends in a separator, and Prm copies it into datadir as it is. The separator follows the
// style of the build path, so the two are not mixed.
inline std::string TableFolder() {
  std::string bin = testsupport::BinaryDir();
  char sep = bin.find('\\') != std::string::npos ? '\\' : '/';
  return bin + sep + "bin" + sep;
}

// Tests write a file with WriteOffice, convert it with a block from Prm, and read the result back
// with ReadOffice. Both file helpers go through the record layer and the images mounted in SetUp.
class Media : public Clean {
 protected:
  // The base goes first, and the layers are reset before the images are mounted, so that no state
  // from an earlier test in the process is used with the new volume.
  void SetUp() override {
    Clean::SetUp();
    ptos::ResetState();
    pcrec::ResetState();
    diskette::ResetState();
    record::ResetState();
    ptosimg::Disk d;
    d.secLen = 256;
    ptosimg::Volume v;
    v.lastCyl = 23;
    v.freeAreas = {{0, 600}};
    d.volumes = {v};
    ptosimg::Image img(d);
    std::string hdd = dir_.file("disk.hdd");
    testsupport::WriteFileBytes(hdd, img.WithHeader());
    std::string fd = dir_.file("fd.d88");
    // The blank diskette is copied into the test's folder, so writes leave the shared fixture
    // unchanged.
    testsupport::WriteFileBytes(fd, testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                              "/diskette-fixtures/blank.d88"));
    ptosimg::UseImages(dir_, {ptosimg::HardDisk(0, hdd), "[fd0]\nletter = A\nimage = " + fd + "\n"});
    ibm_drvmod_set(1, 1, 0x0080);
  }
  void TearDown() override {
    Clean::TearDown();
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    record::ResetState();
    diskette::ResetState();
    ptos::ResetState();
    pcrec::ResetState();
  }
  // The padding also cuts: under kind 1 a name of 20 characters keeps its first 17. Kind 2 names
  // stay as given, ended by the zeros of the memset.
  static void Name(ibmhdl_s& h, uint16_t kind, const std::string& name) {
    std::memset(h.fname, 0, sizeof(h.fname));
    std::string n = name;
    if (kind == 1) n.resize(17, ' ');
    if (kind == 3) n.resize(8, ' ');
    std::memcpy(h.fname, n.data(), n.size() < 255 ? n.size() : 255);
    h.ptdrv = kPtos;
  }
  // Writes records as a new file through the record layer.
  static void WriteOffice(uint16_t dev, const std::string& name, uint16_t reclen, uint16_t blklen,
                          const std::vector<std::vector<uint8_t>>& recs) {
    ibmhdl_s h;
    uint16_t kind = ibm_drv_init(dev, &h, 65535);
    // A failed ASSERT returns from this helper only, which is why it is void; the calling test
    // runs on.
    ASSERT_GE(kind, 1);
    ASSERT_LE(kind, 3);
    ibm_data_unlink(&h);
    Name(h, kind, name);
    h.reclen = reclen;
    h.blklen = blklen;
    // The new file is sized for exactly the records given.
    h.maxrec = int32_t(recs.size());
    h.opnmode = 1;
    ASSERT_EQ(ibm_open(&h), 0) << ibm_errno(&h);
    for (const auto& r : recs) ASSERT_EQ(ibm_swrite(&h, r.data()), 0) << ibm_errno(&h);
    ASSERT_EQ(ibm_close(&h), 0);
    ibm_drv_term(&h);
  }
  // A file that does not open gives an empty result, the same as one without records, so callers
  // should check the count.
  static std::vector<std::vector<uint8_t>> ReadOffice(uint16_t dev, const std::string& name,
                                                      uint16_t reclen = 0) {
    ibmhdl_s h;
    uint16_t kind = ibm_drv_init(dev, &h, 65535);
    Name(h, kind, name);
    h.reclen = h.blklen = reclen;
    h.opnmode = 0;
    std::vector<std::vector<uint8_t>> out;
    if (ibm_open(&h) == 0) {
      // The buffer is sized after the open, because a reclen of 0 leaves the length to be filled
      // in from the file.
      std::vector<uint8_t> rec(h.reclen);
      while (ibm_sread(&h, rec.data()) == 0) out.push_back(rec);
      ibm_close(&h);
    }
    ibm_drv_term(&h);
    return out;
  }
  // A conversion block for a file of this medium.
  ibxfmprm_s Prm(uint16_t dev, const std::string& name, char kanji = '3') {
    ibxfmprm_s p;
    std::memset(&p, 0, sizeof(p));
    p.drive = dev;
    std::string n = name;
    // The name fills all 17 bytes with blanks and has no terminator.
    n.resize(17, ' ');
    std::memcpy(p.ibmfile, n.data(), 17);
    p.kanji = kanji;
    p.startrec = 1;
    // This lies far above the record counts of the tests, so the whole file is converted.
    p.endrec = 999999;
    p.outmode = 1;
    p.recbufsize = 8192;
    p.pcbufsize = 8192;
    p.lfdirindex = -1;
    std::snprintf(p.datadir, sizeof(p.datadir), "%s", TableFolder().c_str());
    return p;
  }
};

}  // namespace dftest
