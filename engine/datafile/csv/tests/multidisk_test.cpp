// A diskette file continued over several diskettes, run through ConvertDLL as the main
// program runs a list: exported to PC formats with the next diskette put into the drive at
// each request, imported back onto diskettes that run full, and the request answered "No".
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "engine/core/tests/enginetest.h"
#include "engine/datafile/tests/dftest.h"
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "samples/tests/media_fixture.h"
#include "engine/core/jobrun.h"

namespace {

using Records = std::vector<std::vector<uint8_t>>;

constexpr uint16_t kPtosDevice = 0x0080;
constexpr uint16_t kFd = 0x90;
constexpr uint16_t kRecLen = 80, kBlkLen = 240;  // three records a 256-byte sector
constexpr int kRecords = 14;
constexpr int32_t kNo = 7;
// Sectors of the blank diskette's data area once its default file is gone.
constexpr int32_t kDataSectors = 3848;

// Order number (signed zoned), customer (EBCDIC), amount (signed packed), quantity (3-byte
// binary) and count (3-byte little-endian): 37 bytes; the rest of the record stays blank.
const std::vector<dftest::Field> kOrder = {{"NO", "SU", 6},
                                           {"CUSTOMER", "AK", 20},
                                           {"AMOUNT", "SP", 9},
                                           {"QTY", "B3", 7},
                                           {"COUNT", "I3", 8}};

using dftest::ResetConverters;

// Records the layout above describes, with 3-byte values on both sides of 2^23 and signs
// of both kinds.
Records Orders() {
  const uint32_t qty[] = {0, 1, 8388607, 8388608, 9999999, 4660};
  const uint32_t count[] = {16777215, 0, 8388608, 12345678, 255, 65536, 10000000};
  Records out;
  for (int i = 0; i < kRecords; ++i) {
    std::vector<uint8_t> r(kRecLen, 0x40);
    const bool minus = i % 3 == 1;
    std::string no = std::to_string(200000 + 37 * i);
    for (int k = 0; k < 6; ++k) r[size_t(k)] = uint8_t(0xF0 | (no[size_t(k)] - '0'));
    r[5] = uint8_t((minus ? 0xD0 : 0xC0) | (r[5] & 0x0F));
    std::vector<uint8_t> name = samplestest::Ebc("CUSTOMER " + std::to_string(i + 1));
    std::copy(name.begin(), name.end(), r.begin() + 6);
    // Nine digits in five bytes, the sign in the last half byte.
    std::string amount = std::to_string(100000000 + 123457 * i).substr(0, 9);
    for (int k = 0; k < 9; ++k) {
      uint8_t d = uint8_t(amount[size_t(k)] - '0');
      uint8_t& b = r[size_t(26 + k / 2)];
      b = k % 2 == 0 ? uint8_t(d << 4) : uint8_t(b | d);
    }
    r[30] = uint8_t(r[30] | (minus ? 0x0D : 0x0C));
    uint32_t q = qty[i % 6], c = count[i % 7];
    r[31] = uint8_t(q >> 16), r[32] = uint8_t(q >> 8), r[33] = uint8_t(q);
    r[34] = uint8_t(c), r[35] = uint8_t(c >> 8), r[36] = uint8_t(c >> 16);
    out.push_back(r);
  }
  return out;
}

std::string Hex(const Records& r) {
  std::string s;
  for (const auto& rec : r) s += testsupport::ToHex(rec.data(), rec.size()) + "\n";
  return s;
}

// The PC of the engine tests, whose operator puts in the diskette a swap box asks for.
struct SwapSystem : enginetest::FakeSystem {
  std::string onSwapBox;  // the image put in
  int MessageBox(const std::string& text, const std::string& caption, unsigned kind) override;
};

class MultiDisketteJobs;
MultiDisketteJobs* g_test = nullptr;
int32_t (*g_message)(int32_t) = nullptr;

class MultiDisketteJobs : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetConverters();
    hdd_ = dir.file("ptos.hdd");
    testsupport::WriteFileBytes(hdd_, testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                                 "/samples/ptos.hdd"));
    ptosimg::UseImages(dir, {Settings("")});
    pc_.hddEntries = {kPtosDevice};
    pc_.letters[kFd] = 'A';
    xfm::SetSystem(&pc_);
    fld_ = dir.file("order.fld");
    dftest::UseFields(kOrder);
    ASSERT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
    g_test = this;
  }
  void TearDown() override {
    g_test = nullptr;
    ResetConverters();
    rawfdd::Reset();
    platter::ResetAll();
    EngineTest::TearDown();
  }

  std::string Settings(const std::string& image) const {
    return "[fd0]\nletter = A\nimage = " + image + "\n\n" + ptosimg::HardDisk(0, hdd_);
  }

 public:
  // Puts an image into diskette drive A, as the operator changes the diskette.
  void Insert(const std::string& image) {
    testsupport::WriteFileBytes(dir.file("rawfdd.ini"), Settings(image));
    rawfdd::dbinit();
  }

 protected:

  // A blank diskette whose free data area holds only `sectors` sectors.
  std::string Diskette(const std::string& as, int32_t sectors) {
    std::string img = dir.file(as + ".d88");
    testsupport::WriteFileBytes(img, testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                                "/diskette-fixtures/blank.d88"));
    Insert(img);
    ibm_drvmod_set(0, 0, kPtosDevice);
    ibmhdl_s h{};
    EXPECT_EQ(ibm_drv_init(kFd, &h, 65535), 1);
    ibm_data_unlink(&h);
    std::snprintf(h.fname, sizeof(h.fname), "%-17s", "FILLER");
    h.reclen = h.blklen = 256;
    h.maxrec = kDataSectors - sectors;
    EXPECT_EQ(ibm_alloc(&h), 0);
    ibm_drv_term(&h);
    return img;
  }

  // Writes the records as one file over the diskettes, the next one put in at each request.
  void WriteOver(const std::vector<std::string>& disks, const std::string& name, const Records& recs) {
    Insert(disks[0]);
    ibm_drvmod_set(0, 0, kPtosDevice);
    ibmhdl_s h{};
    ASSERT_EQ(ibm_drv_init(kFd, &h, 0), 1);
    std::snprintf(h.fname, sizeof(h.fname), "%-17s", name.c_str());
    h.reclen = kRecLen;
    h.blklen = kBlkLen;
    h.opnmode = 1;
    ASSERT_EQ(ibm_open(&h), 0) << ibm_errno(&h);
    size_t next = 1;
    for (const auto& r : recs) {
      while (ibm_swrite(&h, r.data()) != 0) {
        ASSERT_EQ(ibm_errno(&h), 3);
        ASSERT_LT(next, disks.size());
        Insert(disks[next++]);
      }
    }
    ASSERT_EQ(next, disks.size());
    ASSERT_EQ(ibm_close(&h), 0);
    ibm_drv_term(&h);
  }

  // The records as ORDERS over three diskettes with room for six records each (6 + 6 + 2).
  std::vector<std::string> Source(const Records& recs) {
    std::vector<std::string> src = {Diskette("src1", 2), Diskette("src2", 2), Diskette("src3", 2)};
    WriteOver(src, "ORDERS", recs);
    return src;
  }

  // Reads a file over the diskettes; how many records each diskette held.
  Records ReadOver(const std::vector<std::string>& disks, const std::string& name,
                   std::vector<int>* perDisk, bool oneDiskette = false) {
    Insert(disks[0]);
    ibm_drvmod_set(0, 0, kPtosDevice);
    Records out;
    ibmhdl_s h{};
    EXPECT_EQ(ibm_drv_init(kFd, &h, oneDiskette ? 65535 : 0), 1);
    std::snprintf(h.fname, sizeof(h.fname), "%-17s", name.c_str());
    h.opnmode = 0;
    h.reclen = h.blklen = 1;
    EXPECT_EQ(ibm_open(&h), 0) << name;
    size_t next = 1;
    perDisk->assign(1, 0);
    std::vector<uint8_t> rec(kRecLen);
    for (int guard = 0; guard < 100; ++guard) {
      if (ibm_sread(&h, rec.data()) == 0) {
        out.push_back(rec);
        ++perDisk->back();
        continue;
      }
      if (ibm_errno(&h) != 3 || next >= disks.size()) break;
      Insert(disks[next++]);
      perDisk->push_back(0);
    }
    EXPECT_EQ(ibm_errno(&h), 35) << name;
    ibm_close(&h);
    ibm_drv_term(&h);
    return out;
  }

  // The job block of one conversion between the diskette file and a PC file.
  void Job(uint32_t code, const std::string& office, const std::string& pc) {
    Defaults(&set_, code);
    qbnprm_s& p = set_.prm;
    set_.opt.IBMFLG = '0';
    set_.opt.EOFWRT = '0';
    set_.opt.PTOS_HDD = '1';
    set_.opt.HDD_NO = kPtosDevice;
    p.SR = 1;
    p.ER = 999999;
    p.DM = 1;
    p.KC = 5;
    p.MR = 80;
    p.ID = kFd;
    xfm::PutField(p.IF, office);
    p.IR = kRecLen;
    p.IB = kBlkLen;
    xfm::PutField(p.FF, fld_);
    std::memset(set_.fil.name[0], ' ', 17);
    std::memcpy(set_.fil.name[0], office.data(), office.size());
    set_.fil.sel[0] = '1';
    set_.fil.count = set_.fil.selCount = 1;
    xfm::PutField(p.MF, pc);
  }

  // Runs the job; each next-diskette request answered other than "No" puts the next of
  // `next` into the drive.
  uint32_t Run(std::deque<std::string> next, std::deque<int> answers = {}) {
    next_ = std::move(next);
    list_ = std::make_unique<CConvList>(&set_.prm, &set_.opt, &set_.fil, &set_.lfsel, &set_.lwsel);
    for (const auto& [office, pc] : moreEntries_) list_->Add(office.c_str(), pc.c_str(), 0, nullptr);
    host_ = enginetest::MakeHost(&set_, list_.get());
    g_message = host_.Message;
    host_.Message = [](int32_t n) {
      int32_t a = g_message(n);
      if ((n == 518 || n == 519) && a != kNo && !g_test->next_.empty()) {
        g_test->Insert(g_test->next_.front());
        g_test->next_.pop_front();
      }
      return a;
    };
    enginetest::Log() = enginetest::HostLog();
    enginetest::Log().answers = std::move(answers);
    uint32_t r = ConvertDLL(&host_);
    dftest::NewRun();
    EXPECT_TRUE(next_.empty()) << next_.size() << " diskettes not asked for";
    return r;
  }
  static std::vector<int> Asked() { return enginetest::Log().messages; }

  std::string hdd_, fld_;
  std::deque<std::string> next_;
  SwapSystem pc_;
  std::vector<std::pair<std::string, std::string>> moreEntries_;  // office file, PC file
  PrmSet set_;
  std::unique_ptr<CConvList> list_;
  tagSCRIPTAPIPRM host_{};
};

int SwapSystem::MessageBox(const std::string& text, const std::string& caption, unsigned kind) {
  int a = FakeSystem::MessageBox(text, caption, kind);
  if (caption == "フロッピーの入れ替え" && !onSwapBox.empty()) g_test->Insert(onSwapBox);
  return a;
}

struct Format {
  uint32_t low;
  const char* ext;
};
const Format kFormats[] = {{5, ".CSV"}, {6, ".SDF"}, {9, ".DOS"}};

// The import writes onto diskettes with room for nine records (9 + 5), so each side splits
// the file in its own place.
TEST_F(MultiDisketteJobs, FileOverThreeDiskettesOutAndBack) {
  const Records orig = Orders();
  std::vector<std::string> src = Source(orig);
  std::vector<int> split;
  ASSERT_EQ(Hex(ReadOver(src, "ORDERS", &split)), Hex(orig));
  ASSERT_EQ(split, (std::vector<int>{6, 6, 2}));

  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.ext);
    std::string pc = dir.file(std::string("ORDERS") + f.ext);
    Insert(src[0]);
    Job(0x81100000u | f.low, "ORDERS", pc);
    ASSERT_EQ(Run({src[1], src[2]}), 0u);
    EXPECT_EQ(Asked(), (std::vector<int>{518, 518}));
    auto bytes = testsupport::ReadFileBytes(pc);
    if (f.low == 9) {
      Records flat;
      for (size_t at = 0; at + kRecLen <= bytes.size(); at += kRecLen)
        flat.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + kRecLen));
      EXPECT_EQ(Hex(flat), Hex(orig));
      EXPECT_EQ(bytes.size(), size_t(kRecords * kRecLen));
    } else if (f.low == 5) {  // a line each; a negative record with both 3-byte fields past 2^23
      std::string text(bytes.begin(), bytes.end());
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kRecords);
      EXPECT_NE(text.find("\n-200370,\"CUSTOMER 11\",-101234570,9999999,12345678\r\n"),
                std::string::npos)
          << text;
    }

    std::vector<std::string> dst = {Diskette(std::string("dst1") + f.ext, 3),
                                    Diskette(std::string("dst2") + f.ext, 3)};
    Insert(dst[0]);
    Job(0x81000000u | f.low, "ORDERS", pc);
    ASSERT_EQ(Run({dst[1]}), 0u);
    EXPECT_EQ(Asked(), (std::vector<int>{519}));
    EXPECT_EQ(Hex(ReadOver(dst, "ORDERS", &split)), Hex(orig));
    EXPECT_EQ(split, (std::vector<int>{9, 5}));
  }
}

// "No" to the next diskette stops the job with 85, in both directions; what was converted
// before the request is kept.
TEST_F(MultiDisketteJobs, NoToTheNextDisketteStopsTheJob) {
  const Records orig = Orders();
  std::vector<std::string> src = Source(orig);

  // Export: the second request is refused, so the first two diskettes are in the file.
  std::string pc = dir.file("ORDERS.DOS");
  Insert(src[0]);
  Job(0x81100009u, "ORDERS", pc);
  EXPECT_EQ(Run({src[1]}, {6, kNo}), 85u);
  EXPECT_EQ(Asked(), (std::vector<int>{518, 518}));
  auto bytes = testsupport::ReadFileBytes(pc);
  ASSERT_EQ(bytes.size(), size_t(12 * kRecLen));
  Records got;
  for (size_t at = 0; at < bytes.size(); at += kRecLen)
    got.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + kRecLen));
  EXPECT_EQ(Hex(got), Hex(Records(orig.begin(), orig.begin() + 12)));

  // Import of the whole file: the first request is refused; the first diskette holds what fit.
  std::string full = dir.file("FULL.DOS");
  std::vector<uint8_t> all;
  for (const auto& r : orig) all.insert(all.end(), r.begin(), r.end());
  testsupport::WriteFileBytes(full, all);
  std::vector<std::string> dst = {Diskette("dst1", 3)};
  Insert(dst[0]);
  Job(0x81000009u, "ORDERS", full);
  EXPECT_EQ(Run({}, {kNo}), 85u);
  EXPECT_EQ(Asked(), (std::vector<int>{519}));
  std::vector<int> split;
  EXPECT_EQ(Hex(ReadOver(dst, "ORDERS", &split, true)),
            Hex(Records(orig.begin(), orig.begin() + 9)));
}

// After a list entry read on from further diskettes, the engine asks for the diskette of the
// next entry before it runs it.
TEST_F(MultiDisketteJobs, NextEntryAsksForItsDisketteAfterASwap) {
  const Records orig = Orders();
  std::vector<std::string> src = Source(orig);
  std::string notes = Diskette("notes", 10);
  const Records few(orig.begin(), orig.begin() + 3);
  WriteOver({notes}, "NOTES", few);

  Insert(src[0]);
  Job(0x81100009u, "ORDERS", dir.file("ORDERS.DOS"));
  moreEntries_ = {{"NOTES", dir.file("NOTES.DOS")}};
  pc_.onSwapBox = notes;
  ASSERT_EQ(Run({src[1], src[2]}), 0u);
  EXPECT_EQ(Asked(), (std::vector<int>{518, 518}));
  ASSERT_EQ(pc_.boxes.size(), 1u);
  EXPECT_EQ(pc_.boxes[0].text.compare(0, 5, "NOTES"), 0) << pc_.boxes[0].text;
  for (const auto& [name, want] : {std::pair{"ORDERS.DOS", &orig}, std::pair{"NOTES.DOS", &few}}) {
    std::vector<uint8_t> all;
    for (const auto& r : *want) all.insert(all.end(), r.begin(), r.end());
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file(name)), all) << name;
  }
}

}  // namespace
