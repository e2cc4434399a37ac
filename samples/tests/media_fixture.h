// Shared by the tests of the fixture maker and of the sample media: the layers' state reset,
// and the images served by the driver linked into the test program.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"

namespace samplestest {

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    Reset();
  }
  static void Reset() { platter::ResetAll(); }
  // Copies a built image into the test's folder (tests may write to it).
  std::string Copy(const std::string& built, const std::string& name) {
    std::string to = dir_.file(name);
    testsupport::WriteFileBytes(to, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/" + built));
    return to;
  }
  testsupport::TempDir dir_;
};

inline std::vector<uint8_t> Ebc(const std::string& s) {
  std::vector<uint8_t> out;
  for (char c : s) out.push_back(codes::kAsciiToEbcdic[uint8_t(c)]);
  return out;
}

// True when rec holds want at offset at.
inline bool Has(const std::vector<uint8_t>& rec, size_t at, const std::vector<uint8_t>& want) {
  return at + want.size() <= rec.size() && std::equal(want.begin(), want.end(), rec.begin() + long(at));
}

struct Opened {
  int16_t open = -1;
  ibmhdl_s h{};
  std::vector<std::vector<uint8_t>> records;
};

// Opens a file of the device for reading and reads every record with ibm_sread.
inline Opened ReadFile(uint16_t dev, const std::string& name, uint16_t drive) {
  Opened o;
  if (ibm_drv_init(dev, &o.h, 65535) != ibm_drv_check(dev)) return o;
  std::snprintf(o.h.fname, sizeof(o.h.fname), "%s", name.c_str());
  o.h.ptdrv = drive;
  o.h.opnmode = 0;
  o.h.reclen = o.h.blklen = 1;
  o.open = ibm_open(&o.h);
  if (o.open == 0) {
    std::vector<uint8_t> rec(o.h.ireclen ? o.h.ireclen : o.h.reclen);
    for (int i = 0; i < 100000 && ibm_sread(&o.h, rec.data()) == 0; ++i) o.records.push_back(rec);
    EXPECT_EQ(ibm_errno(&o.h), 35) << name;
    if (!o.h.ismflg) {
      EXPECT_EQ(int32_t(o.records.size()), int32_t(o.h.numrec)) << name;
    }
    ibm_close(&o.h);
  }
  ibm_drv_term(&o.h);
  return o;
}

}  // namespace samplestest
