// The sample medium set: every file of the IBM-format diskette and of the PTOS hard disk is
// listed and read through the record interface, and its EBCDIC and kanji fields are checked.
#include <memory>

#include "platterlib/codes/kanjifld.h"
#include "samples/tests/media_fixture.h"

namespace {

using samplestest::Ebc;
using samplestest::Has;

struct SampleFile {
  uint16_t dev;       // 0x90, or the PTOS drive number
  uint16_t devno;     // PTOS device number (0 for the diskette)
  std::string name;
  int32_t records;    // as ibm_sread gives them
  uint16_t reclen;
  bool indexed;
  size_t textAt;      // an EBCDIC text of the first and last record
  std::string firstText, lastText;
  int kanjiAt;        // a JEF kanji field of the first record (-1 none), 4 characters
  std::string kanji;  // Shift-JIS
};

const SampleFile kFiles[] = {
    {0x90, 0, "CUSTMAST", 5, 80, false, 6, "TANAKA SHOJI", "NAGOYA KIKAI", 26, "田中商事"},
    {0x90, 0, "PRICE", 3, 256, false, 0, "A-1001", "B-2001", 8, "鉛筆一本"},
    {0x90, 0, "ORDERS", 4, 32, true, 0, "0101", "0305", 10, "帳簿大判"},
    {0, 0x0080, "CUSTMAST", 12, 120, false, 6, "TANAKA SHOJI", "MATSUMOTO INSATSU", 26, "田中商事"},
    {0, 0x0080, "PRICE", 3, 256, false, 0, "A-1001", "B-2001", 8, "鉛筆一本"},
    {0, 0x0080, "ORDERS", 5, 64, true, 0, "000101", "000999", 12, "帳簿大判"},
    {0, 0x0080, "DUEDATES", 4, 16, false, 0, "", "", -1, ""},
    {1, 0x0080, "PRICE", 25, 40, false, 0, "STOCK-0000", "STOCK-0024", -1, ""},
    {3, 0x0080, "SYS@DIR", 156, 256, false, 0, "D", "##EOD LANFILE4", -1, ""},
    {3, 0x0080, "LFSALES", 4, 32, false, 0, "S-0001", "S-0004", -1, ""},
    {2, 0x0180, "ARCHIVE", 8, 80, false, 0, "ARCHIVE RECORD 00", "ARCHIVE RECORD 07", 17, "保存"},
    // The LANPLAN sheets: 256-byte records, the signature in the first.
    {0x90, 0, "PLAN3", 18, 256, false, 0, "@PLAN ", "", -1, ""},
    {0, 0x0080, "PLAN5", 16, 256, false, 0, "@PLAN5", "", -1, ""},
};

class Samples : public samplestest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    for (const char* f : {"ibmdisk.d88", "rerarid.d88", "ptos.hdd", "rawfdd.ini"})
      Copy(std::string("samples/") + f, f);
    ptosimg::UseImages(dir_, {std::string(reinterpret_cast<const char*>(
                                  testsupport::ReadFileBytes(dir_.file("rawfdd.ini")).data()),
                              testsupport::ReadFileBytes(dir_.file("rawfdd.ini")).size())});
  }
};

TEST_F(Samples, DevicesAndListings) {
  const uint16_t* list = ibm_drvmod_set(0, 1, 0x0080);
  std::vector<uint16_t> devices;
  for (int i = 0; list[i]; ++i) devices.push_back(list[i]);
  EXPECT_EQ(devices, (std::vector<uint16_t>{uint16_t('A' << 8 | 0x90), uint16_t('B' << 8 | 0x91),
                                             uint16_t('C' << 8 | 0x92), 0x0080, 0x0180}));

  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(0x90, &h, 65535), 1);
  ASSERT_EQ(ib_vload(0x90), 0);
  std::vector<std::string> names;
  const ibvol_s& v = ibvol_get()[0];
  for (int s = 0; s < kIbSlots; ++s) {
    const char* l = reinterpret_cast<const char*>(v.labels + s * kIbLabelSize);
    if (std::memcmp(l, "HDR1", 4) == 0) names.emplace_back(l + 5, 17);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"CUSTMAST         ", "PRICE            ",
                                             "ORDERS           ",
                                             "PLAN3            "}));
  EXPECT_EQ(ibm_drv_term(&h), 0);

  // Drive B: the RERARID diskette, its document library the only file.
  ASSERT_EQ(ibm_drv_init(0x91, &h, 65535), 1);
  ASSERT_EQ(ib_vload(0x91), 0);
  names.clear();
  const ibvol_s& rv = ibvol_get()[1];
  for (int s = 0; s < kIbSlots; ++s) {
    const char* l = reinterpret_cast<const char*>(rv.labels + s * kIbLabelSize);
    if (std::memcmp(l, "HDR1", 4) == 0) names.emplace_back(l + 5, 17);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SYS@DOC          "}));
  EXPECT_EQ(ibm_drv_term(&h), 0);

  std::vector<std::string> ptos;
  for (uint16_t devno : {0x0080, 0x0180}) {
    ibm_drvmod_set(0, 1, devno);
    ASSERT_EQ(ibm_drv_init(0, &h, 65535), 3);
    const ptvol_s* vol = record::Ptv(&h);
    for (int i = 0; i < vol->lblCount; ++i) {
      const uint8_t* e = vol->lblEntry + i * 16;
      ptos.push_back(std::string(reinterpret_cast<const char*>(e), 8) + char('0' + e[9]) + char(e[15]));
    }
    EXPECT_EQ(ibm_drv_term(&h), 0);
  }
  EXPECT_EQ(ptos, (std::vector<std::string>{"CUSTMAST0S", "PRICE   0S", "ORDERS  0I", "DUEDATES0S",
                                            "PRICE   1S",
                                            "SYS@DIR 3S", "LFSALES 3S",
                                            "PLAN5   0S",
                                            "ARCHIVE 2S"}));
}

TEST_F(Samples, EveryFileReads) {
  for (const SampleFile& f : kFiles) {
    SCOPED_TRACE(f.name + " on " + std::to_string(f.dev) + "/" + std::to_string(f.devno));
    ibm_drvmod_set(0, f.devno ? 1 : 0, f.devno);
    samplestest::Opened o = samplestest::ReadFile(f.dev, f.name, f.dev);
    ASSERT_EQ(o.open, 0) << ibm_errno(&o.h);
    EXPECT_EQ(o.h.ismflg != 0, f.indexed);
    EXPECT_EQ(int32_t(o.h.ireclen), f.reclen);
    ASSERT_EQ(int32_t(o.records.size()), f.records);
    EXPECT_TRUE(Has(o.records.front(), f.textAt, Ebc(f.firstText)));
    EXPECT_TRUE(Has(o.records.back(), f.textAt, Ebc(f.lastText)));
    if (f.kanjiAt >= 0) {
      const size_t n = f.kanji.size() + 2;  // with the shift codes
      char out[64] = {};
      ASSERT_GE(ibtosj(out, o.records.front().data() + f.kanjiAt, int16_t(n), int16_t(n), 5), 0);
      EXPECT_NE(std::string(out, n).find(f.kanji), std::string::npos) << std::string(out, n);
    }
  }
}

// A label's end of extent is the area's last sector, its end of data the first sector after
// the data: a file whose area the data fills (ORDERS: its header, one index block and two
// data blocks) ends its data one sector past its extent; PRICE's larger area does not.
TEST_F(Samples, PtosLabelsEndTheirDataAfterTheLastUsedSector) {
  const struct {
    const char* name;
    int32_t first, last, eod;
  } cases[] = {
      {"CUSTMAST", 0, 9, 10},
      {"PRICE   ", 10, 29, 13},
      {"ORDERS  ", 30, 33, 34},
  };
  ibm_drvmod_set(0, 1, 0x0080);
  auto vol = std::make_unique<ptvol_s>();
  ASSERT_EQ(pt_vopen(0x0080, vol.get()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t index = -1;
    ASSERT_EQ(pt_fchk(vol.get(), 0, c.name, 0, &index), 0);
    uint8_t label[128];
    ASSERT_EQ(pt_lblred(label, index, vol.get()), 0);
    ptfil_s f{};
    ASSERT_EQ(get_ptosf(&f, label), 0);
    EXPECT_EQ(f.first, c.first);
    EXPECT_EQ(f.last, c.last);
    EXPECT_EQ(f.eod, c.eod);
  }
  EXPECT_EQ(pt_vclose(vol.get()), 0);
}

// Indexed files come in key order on both file systems.
TEST_F(Samples, IndexedFilesInKeyOrder) {
  const struct {
    uint16_t dev, devno;
    size_t keylen;
    std::vector<std::string> keys;
  } cases[] = {
      {0x90, 0, 4, {"0101", "0150", "0204", "0305"}},
      {0, 0x0080, 6, {"000101", "000150", "000204", "000305", "000999"}},
  };
  for (const auto& c : cases) {
    ibm_drvmod_set(0, c.devno ? 1 : 0, c.devno);
    samplestest::Opened o = samplestest::ReadFile(c.dev, "ORDERS", c.dev);
    ASSERT_EQ(o.records.size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_TRUE(Has(o.records[i], 0, Ebc(c.keys[i]))) << i;
  }
}

}  // namespace
