// The dBASE III and Lotus 1-2-3 jobs through the job table: office-computer files on a PTOS
// volume and a diskette exported and imported back byte for byte, the overwrite question,
// and which job codes have handlers.
#include "engine/datafile/csv/tests/jobfixture.h"
#include "engine/core/jobrun.h"

namespace {

using dftest::Field;
using dftest::kFd;
using dftest::kPtos;
using jobtest::Records;

// Originals sets these fields by position, 0 to 4, so reordering them means changing its calls
// too. The last field has no name.
const std::vector<Field> kLayout = {
    {"CODE", "AK", 8}, {"QTY", "NU", 5}, {"AMT", "SP", 7, 2}, {"BIN", "B4", 9}, {"", "AK", 3}};
constexpr uint16_t kRecLen = 36;

class FlatJob : public jobtest::JobTest {
 protected:
  // Writes four records to the volume but returns three, the ones a round trip must give back. The
  // field table is set first, since the record setters address fields by index.
  Records Originals(uint16_t dev, const std::string& name) {
    dftest::UseFields(kLayout);
    EXPECT_EQ(fldtblchg(0, 1), 0);
    Records recs;
    const char* codes[] = {"A1", "BB22", "DEL", "C-333"};
    for (int r = 0; r < 4; ++r) {
      std::vector<uint8_t> rec(kRecLen, 0x40);
      EXPECT_EQ(ibrec_init(rec.data(), 0), 0);
      EXPECT_EQ(ibrec_strset(rec.data(), 0, codes[r], int16_t(std::strlen(codes[r])), 0, 0), 0);
      // Over r = 0 to 3 this gives 0, 4321, 8642 and 12963, the last filling all five digits of
      // QTY. AMT below runs from -2469.12 to 1234.56, so both signs are covered.
      EXPECT_EQ(ibrec_numset(rec.data(), 1, r * 4321.0), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 2, (r - 2) * 1234.56), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 3, r * -100000.0 + 7), 0);
      // The length passed is r, so the field goes from empty through "x" and "xy" to the full
      // "xyz".
      EXPECT_EQ(ibrec_strset(rec.data(), 4, "xyz", int16_t(r), 0, 0), 0);
      recs.push_back(rec);
    }
    // A first byte of 0xFF marks the record deleted. It is written to the file like the others and
    // dropped from the expected list below, because an export passes over it.
    recs[2][0] = 0xFF;
    WriteOffice(dev, name, kRecLen, 252, recs);
    EXPECT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
    recs.erase(recs.begin() + 2);
    return recs;
  }
  void Job(uint32_t code, uint16_t dev, const std::string& office, const std::string& pc) {
    JobTest::Job(code, dev, office, pc, kRecLen);
  }
};

TEST_F(FlatJob, BothFormatsBothWaysOnBothMedia) {
  struct Format {
    uint32_t low;
    int32_t firstRecord;  // a worksheet's first row holds the names
    const char* ext;
  } formats[] = {{4, 1, ".dbf"}, {1, 2, ".wk1"}};
  for (uint16_t dev : {kPtos, kFd}) {
    for (const Format& f : formats) {
      SCOPED_TRACE(std::string(f.ext) + (dev == kFd ? " diskette" : " PTOS"));
      // The second letter comes from the extension and the third from the medium: .dbf on PTOS
      // gives OdP and CdP, .wk1 on diskette OwF and CwF.
      std::string orig = std::string("O") + f.ext[1] + (dev == kFd ? "F" : "P");
      std::string copy = "C" + orig.substr(1);
      Records recs = Originals(dev, orig);
      std::string pc = dir_.file(orig + f.ext);
      Job(0x81100000u | f.low, dev, orig, pc);
      ASSERT_EQ(Run(set_.prm.PG), 0u);
      Job(0x81000000u | f.low, dev, copy, pc);
      // Starting at 2 for the worksheet keeps its row of names from being imported as a record.
      set_.prm.SR = f.firstRecord;
      ASSERT_EQ(Run(set_.prm.PG), 0u);
      set_.prm.SR = 1;
      Records back = ReadOffice(dev, copy);
      // Stops here on a count mismatch, since the loop indexes back by the size of recs.
      ASSERT_EQ(back.size(), recs.size());
      for (size_t i = 0; i < recs.size(); ++i)
        EXPECT_EQ(testsupport::ToHex(back[i].data(), back[i].size()),
                  testsupport::ToHex(recs[i].data(), recs[i].size()))
            << i;
    }
  }
}

TEST_F(FlatJob, AnExistingFileIsAskedAbout) {
  Originals(kPtos, "ORIG");
  for (uint32_t low : {4u, 1u}) {
    std::string pc = dir_.file("exists" + std::to_string(low));
    testsupport::WriteFileBytes(pc, std::string("old"));
    Job(0x81100000u | low, kPtos, "ORIG", pc);
    set_.prm.DM = 1;  // chosen already: refused without a question
    EXPECT_EQ(Run(set_.prm.PG), 28u);
    set_.prm.DM = 0;
    // Emptied so that the check below sees only the questions of the second run.
    host_.asked.clear();
    host_.answers = {906};  // delete, then convert
    EXPECT_EQ(Run(set_.prm.PG), 0u);
    EXPECT_EQ(host_.asked, std::vector<int>({510}));
    // The old content was three bytes long, so a larger file shows that it was replaced.
    EXPECT_GT(testsupport::ReadFileBytes(pc).size(), 3u);
  }
}

TEST_F(FlatJob, HandlersOfTheFamilies) {
  for (uint32_t code : {0x81100004u, 0x81000004u, 0x82100004u, 0x82000004u, 0x87100004u,
                        0x81100001u, 0x81000001u, 0x82100001u, 0x82000001u, 0x87100001u})
    EXPECT_NE(CodeTblGet(code), nullptr) << std::hex << code;
  // Unlike the 0x81 and 0x82 families, 0x87 has a handler only with the 0x00100000 bit set.
  for (uint32_t code : {0x87000004u, 0x87000001u})
    EXPECT_EQ(CodeTblGet(code), nullptr) << std::hex << code;
}

}  // namespace
