// Every job code of the record-file families run through ConvertDLL on the sample media
// (samples/): a PTOS sequential file, a LANFILE file and a diskette file exported to each PC
// format and imported back byte for byte, the overwrite questions of both directions, the
// year-2000 family's exports and the year-2000 rewrite.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "engine/core/tests/enginetest.h"
#include "engine/datafile/tests/dftest.h"
#include "samples/tests/media_fixture.h"
#include "platterlib/codes/ebcdic.h"
#include "engine/core/jobrun.h"

namespace {

using Records = std::vector<std::vector<uint8_t>>;

constexpr uint16_t kPtosDevice = 0x0080;  // first PTOS volume of hard disk 0
constexpr uint16_t kFd = 0x90;

// Where a source file lies and how it is named in the job block.
enum Source { kPtos, kDiskette, kLanfile };

// The customer master of both media: number (signed zoned), name, name in kanji, balance
// (packed). The field file describes the first 41 bytes; the rest stays blank.
const std::vector<dftest::Field> kCustomer = {
    {"NO", "SU", 6}, {"NAME", "AK", 20}, {"KNAME", "AK", 10}, {"BALANCE", "SP", 9}};

using dftest::ResetConverters;

class SampleJobs : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetConverters();
    for (const char* f : {"ibmdisk.d88", "ptos.hdd"})
      testsupport::WriteFileBytes(dir.file(f), testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                                            "/samples/" + f));
    auto ini = testsupport::ReadFileBytes(testsupport::BinaryDir() + "/samples/rawfdd.ini");
    ptosimg::UseImages(dir, {std::string(ini.begin(), ini.end())});
    sys.hddEntries = {kPtosDevice};
    sys.letters[kFd] = 'A';
    fld_ = dir.file("cust.fld");
    dftest::UseFields(kCustomer);
    ASSERT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
  }
  void TearDown() override {
    ResetConverters();
    rawfdd::Reset();
    platter::ResetAll();
    EngineTest::TearDown();
  }

  // The job block of one conversion between an office file and a PC file.
  void Job(uint32_t code, Source src, const std::string& office, const std::string& pc,
           uint8_t dm = 1) {
    Defaults(&set_, code);
    qbnprm_s& p = set_.prm;
    optprm_s& o = set_.opt;
    o.IBMFLG = '0';
    o.EOFWRT = '0';
    o.PTOS_HDD = '1';
    o.HDD_NO = kPtosDevice;
    p.SR = 1;
    p.ER = 999999;
    p.DM = dm;
    p.KC = 5;
    p.MR = 80;
    if (src == kLanfile) {
      p.FD = p.PD = 3;
      xfm::PutField(p.DN, office);
      set_.lfsel.count = set_.lfsel.selCount = 1;
    } else {
      p.ID = src == kDiskette ? kFd : 0;
      xfm::PutField(p.IF, office);
      p.IR = src == kDiskette ? 80 : 120;
      p.IB = src == kDiskette ? 240 : 1200;
      xfm::PutField(p.FF, fld_);
      std::memset(set_.fil.name[0], ' ', 17);
      std::memcpy(set_.fil.name[0], office.data(), office.size());
      set_.fil.sel[0] = '1';
      set_.fil.count = set_.fil.selCount = 1;
    }
    xfm::PutField(p.MF, pc);
  }

  uint32_t Run() {
    list_ = std::make_unique<CConvList>(&set_.prm, &set_.opt, &set_.fil, &set_.lfsel, &set_.lwsel);
    host_ = enginetest::MakeHost(&set_, list_.get());
    std::deque<int> answers = Log().answers;  // set by the test for this run
    Log() = enginetest::HostLog();
    Log().answers = answers;
    uint32_t r = ConvertDLL(&host_);
    dftest::NewRun();
    return r;
  }

  // The records of an office file as the record layer reads them.
  static Records Read(Source src, const std::string& name) {
    uint16_t dev = src == kDiskette ? kFd : src == kLanfile ? 3 : 0;
    ibm_drvmod_set(0, src == kDiskette ? 0 : 1, kPtosDevice);
    samplestest::Opened o = samplestest::ReadFile(dev, name, dev);
    EXPECT_EQ(o.open, 0) << name;
    return o.records;
  }

  static enginetest::HostLog& Log() { return enginetest::Log(); }

  PrmSet set_;
  std::unique_ptr<CConvList> list_;
  tagSCRIPTAPIPRM host_{};
  std::string fld_;
};

std::string Hex(const std::vector<uint8_t>& b) { return testsupport::ToHex(b.data(), b.size()); }
std::string Hex(const Records& r) {
  std::string s;
  for (const auto& rec : r) s += testsupport::ToHex(rec.data(), rec.size()) + "\n";
  return s;
}

struct Format {
  uint32_t low;
  const char* ext;
  int outAsk, inAsk;  // messages of an existing PC file and of an existing office file
  int32_t firstRecord;  // of the import: a worksheet's first row holds the names
};
const Format kFormats[] = {
    {1, ".WK1", 510, 512, 2}, {4, ".DBF", 510, 512, 1}, {5, ".CSV", 511, 512, 1},
    {6, ".SDF", 511, 512, 1}, {7, ".DAT", 511, 512, 1}, {8, ".TXT", 511, 512, 1},
    {9, ".DOS", 512, 511, 1},
};

struct Origin {
  Source src;
  uint32_t family;
  const char* file;  // office file, or LANFILE data name
  const char* copy;  // target of the imports (a data name of the same items for LANFILE)
  const char* what;
};

// Standard text takes the price lists (text, kanji and zoned digits only); every other
// format the customer masters and the LANFILE sales data.
const Origin kOrigins[] = {
    {kPtos, 0x81000000u, "CUSTMAST", "CUST", "PTOS"},
    {kDiskette, 0x81000000u, "CUSTMAST", "CUST", "diskette"},
    {kLanfile, 0x82000000u, "SALES", "SALESBK", "LANFILE"},
};

// Export, import into a new file, then both again onto the files now there: the question of
// each direction is asked and answered "delete, then convert", and the records still come
// back byte for byte.
TEST_F(SampleJobs, EveryFormatOutAndBackFromEveryOrigin) {
  for (const Origin& o : kOrigins) {
    for (const Format& f : kFormats) {
      if (o.src == kLanfile && f.low >= 8) continue;  // no LANFILE text or record copies
      SCOPED_TRACE(std::string(o.what) + " " + f.ext);
      const bool text = f.low == 8;
      std::string file = text ? "PRICE" : o.file;
      std::string copy = o.src == kLanfile ? o.copy : (std::string(o.copy) + char('0' + f.low));
      if (text) copy = "PRC" + copy.substr(4);
      Records orig = Read(o.src, o.src == kLanfile ? "LFSALES" : file);
      ASSERT_FALSE(orig.empty());
      std::string pc = dir.file(std::string(o.what) + f.ext);
      Job(o.family | 0x00100000u | f.low, o.src, file, pc);
      if (text) set_.prm.IR = set_.prm.IB = 256;
      ASSERT_EQ(Run(), 0u);
      std::string exported = Hex(testsupport::ReadFileBytes(pc));
      ASSERT_FALSE(exported.empty());
      if (f.low == 5) {  // the fields as the directory and the field file describe them
        auto csv = testsupport::ReadFileBytes(pc);
        std::string first(csv.begin(), csv.begin() + long(std::string(csv.begin(), csv.end()).find('\n') + 1));
        EXPECT_EQ(first, o.src == kLanfile
                             ? "\"S-0001\",\"\x93\x63\x92\x86\x8f\xa4\x8e\x96\",123.45,1500,42,65536\r\n"
                             : "100001,\"TANAKA SHOJI\",\"\x93\x63\x92\x86\x8f\xa4\x8e\x96\",1234500\r\n");
      }

      for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again ? "onto existing files" : "new files");
        if (again) {
          Job(o.family | 0x00100000u | f.low, o.src, file, pc, 0);
          if (text) set_.prm.IR = set_.prm.IB = 256;
          Log().answers = {906};
          ASSERT_EQ(Run(), 0u);
          EXPECT_EQ(Log().messages, std::vector<int>{f.outAsk});
          EXPECT_EQ(Hex(testsupport::ReadFileBytes(pc)), exported);
        }
        // The LANFILE target is one data name for every format: replaced after the first.
        Job(o.family | f.low, o.src, copy, pc, again ? 0 : o.src == kLanfile && &f != kFormats ? 2 : 1);
        set_.prm.SR = f.firstRecord;
        if (text) set_.prm.IR = set_.prm.IB = 256;
        if (again) Log().answers = {906};
        ASSERT_EQ(Run(), 0u);
        if (again) {
          EXPECT_EQ(Log().messages, std::vector<int>{f.inAsk});
        }
        EXPECT_EQ(Hex(Read(o.src, o.src == kLanfile ? "LFCOPY" : copy)), Hex(orig));
      }
    }
  }
}

// The year-2000 family exports as the PTOS family does when no field is a date.
TEST_F(SampleJobs, YearTwoThousandExportsAsThePtosFamily) {
  for (const Format& f : kFormats) {
    if (f.low >= 8) continue;  // no standard text or record copies in this family
    SCOPED_TRACE(f.ext);
    std::string plain = dir.file(std::string("plain") + f.ext), y2k = dir.file(std::string("y2k") + f.ext);
    Job(0x81100000u | f.low, kPtos, "CUSTMAST", plain);
    ASSERT_EQ(Run(), 0u);
    Job(0x87100000u | f.low, kPtos, "CUSTMAST", y2k);
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Hex(testsupport::ReadFileBytes(y2k)), Hex(testsupport::ReadFileBytes(plain)));
  }
}

// The rewrite of the due dates: two-digit years widened by the window (30: 00-29 are
// 2000-2029), on the same drive, so the target is asked for first; the other bytes stay.
TEST_F(SampleJobs, YearTwoThousandRewriteOfTheDueDates) {
  std::string fld = dir.file("due.fld");
  dftest::UseFields({{"NO", "SU", 6}, {"DUE", "NU", 6, 0, 1, 1, 1}});
  ASSERT_EQ(fldsav(fld.c_str()), 0);
  dftest::NewRun();
  Job(0x8710000fu, kPtos, "DUEDATES", "");
  xfm::PutField(set_.prm.FF, fld);
  set_.prm.IR = 16;
  set_.prm.IB = 160;
  set_.prm.CD = 0;
  xfm::PutField(set_.prm.CF, "DUEWIDE");
  set_.prm.y2kRecLen = 18;
  set_.prm.y2kBlkLen = 180;
  set_.opt.AD2000 = 0;
  set_.opt.ADYY1900 = 30;
  Log().answers = {6};
  Records orig = Read(kPtos, "DUEDATES");
  ASSERT_EQ(orig.size(), 4u);
  ASSERT_EQ(Run(), 0u);
  EXPECT_EQ(Log().messages, std::vector<int>{556});
  Records back = Read(kPtos, "DUEWIDE");
  ASSERT_EQ(back.size(), 4u);
  const char* want[] = {"19990415", "20000105", "20051231", "19991231"};
  for (size_t i = 0; i < back.size(); ++i) {
    std::string d(back[i].begin() + 6, back[i].begin() + 14);
    etoan(d.data(), d.data(), 8);
    EXPECT_EQ(d.substr(0, 7), std::string(want[i]).substr(0, 7)) << i;
    EXPECT_EQ(back[i][13] & 0x0F, want[i][7] - '0') << i;
    EXPECT_EQ(Hex(std::vector<uint8_t>(back[i].begin(), back[i].begin() + 6)),
              Hex(std::vector<uint8_t>(orig[i].begin(), orig[i].begin() + 6)));
  }
  EXPECT_FALSE(xfm::Sys().FileExists(xfm::InFolder(dir.path(), "RQX_AD2000")));
}

}  // namespace
