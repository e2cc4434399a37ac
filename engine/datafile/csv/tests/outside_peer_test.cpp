// Outside reads of COBOL data, standard text and MS-DOS record copies
// (tools/check/flat_peer.py): a GnuCOBOL program compiled from a copybook of the field file
// reads the COBOL data; the text file is what iconv makes of the records; the record copy
// is the records as cmp sees them.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "engine/datafile/csv/tests/jobfixture.h"
#include "platterlib/codes/ebcdic.h"
#include "engine/core/jobrun.h"

namespace {

using dftest::Field;
using dftest::kPtos;
using jobtest::Records;

class OutsidePeer : public jobtest::JobTest {
 protected:
  // 0 equal, 1 different; skipped when the outside tool cannot be had.
  void Check(const std::vector<std::string>& args) {
    std::string cmd = "python3 '" + std::string(VELMORA_SOURCE_DIR) + "/tools/check/flat_peer.py'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == 77) GTEST_SKIP() << "outside tool not installed";
    EXPECT_EQ(WEXITSTATUS(st), 0) << cmd;
  }
  // The records one after another, as a file of their own.
  std::string RawRecords(const Records& recs, const std::string& name) {
    std::string all;
    for (const auto& r : recs) all.append(r.begin(), r.end());
    std::string path = dir_.file(name);
    testsupport::WriteFileBytes(path, all);
    return path;
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};

// Every number form COBOL data carries as the office computer holds it: zoned with and
// without a sign, packed, two-, three- and four-byte binary; signs, zeros and the widest
// values of each picture.
TEST_F(OutsidePeer, GnuCobolReadsTheCobolData) {
  const std::vector<Field> layout = {{"CODE", "AK", 8},   {"QTY", "NU", 5}, {"AMT", "SU", 7, 2},
                                     {"PK", "SP", 7, 2},  {"BIN", "B4", 9}, {"SMALL", "B2", 4},
                                     {"MID", "B3", 7}};
  struct Row {
    const char* code;
    double qty, amt, pk, bin, small, mid;
  } rows[] = {{"A-1", 12, -3.5, 12345.67, -7, -1, 70000},
              {"B 2", 0, 0, -0.01, 2000000000, 9999, 0},
              {"CCCCCCCC", 99999, 99999.99, -99999.99, -2000000000, -9999, 1234567}};
  dftest::UseFields(layout);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  Records recs;
  std::string want;
  for (const Row& r : rows) {
    std::vector<uint8_t> rec(40, 0x40);
    ibrec_init(rec.data(), 0);
    ibrec_strset(rec.data(), 0, r.code, int16_t(std::strlen(r.code)), 0, 0);
    const double nums[] = {r.qty, r.amt, r.pk, r.bin, r.small, r.mid};
    want += r.code;
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(ibrec_numset(rec.data(), int16_t(i + 1), nums[i]), 0) << i;
      char v[40];
      std::snprintf(v, sizeof v, "\t%.2f", nums[i]);
      want += v;
    }
    want += "\n";
    recs.push_back(rec);
  }
  WriteOffice(kPtos, "COB", 40, 240, recs);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  std::string pc = dir_.file("out.dat");
  set_.prm.MR = 40;
  Job(0x81100007u, kPtos, "COB", pc, 40, 240);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  std::string copybook = dir_.file("rec.cpy"), wantPath = dir_.file("want.txt");
  Write(copybook,
        "01 REC.\n"
        "   05 F-CODE  PIC X(8).\n"
        "   05 F-QTY   PIC 9(5).\n"
        "   05 F-AMT   PIC S9(5)V99.\n"
        "   05 F-PK    PIC S9(5)V99 COMP-3.\n"
        "   05 F-BIN   PIC S9(9) COMP.\n"
        "   05 F-SMALL PIC S9(4) COMP.\n"
        "   05 F-MID   PIC 9(7) COMP.\n"
        "   05 FILLER PIC X(7).\n");
  Write(wantPath, want);
  Check({"cobol", pc, "40", copybook, wantPath});
}

// Text of the characters that the office computer's EBCDIC and IBM037 share.
TEST_F(OutsidePeer, StandardTextIsWhatIconvMakes) {
  Records recs;
  for (const char* t : {"CUSTOMER 0001 TOKYO-KU", "", "ITEM A/B (12) +5% = 7.5; #3 @ 'X'",
                        "  LEADING AND TRAILING  ", "*&:,"}) {
    std::vector<uint8_t> rec(40, ' ');
    std::memcpy(rec.data(), t, std::strlen(t));
    atoen(rec.data(), rec.data(), int16_t(rec.size()));
    recs.push_back(rec);
  }
  WriteOffice(kPtos, "TEXT", 40, 240, recs);
  std::string raw = RawRecords(recs, "records.ebc");
  for (uint8_t es : {1, 2}) {
    SCOPED_TRACE(es == 1 ? "trailing blanks cut" : "whole records");
    std::string pc = dir_.file("out" + std::to_string(es) + ".txt");
    set_.prm.ES = es;
    set_.prm.CL = 1;
    Job(0x81100008u, kPtos, "TEXT", pc, 40, 240);
    ASSERT_EQ(Run(set_.prm.PG), 0u);
    Check({"text", raw, "40", es == 1 ? "trim" : "keep", pc});
  }
}

// The copy holds every byte of every record, the deleted one too.
TEST_F(OutsidePeer, RecordCopyIsWhatCmpSees) {
  Records recs;
  for (int i = 0; i < 6; ++i) {
    std::vector<uint8_t> rec(33);
    for (size_t k = 0; k < rec.size(); ++k) rec[k] = uint8_t(i * 41 + k * 7);
    recs.push_back(rec);
  }
  recs[3][0] = 0xFF;
  WriteOffice(kPtos, "RAW", 33, 231, recs);
  std::string pc = dir_.file("out.dos");
  Job(0x81100009u, kPtos, "RAW", pc, 33, 231);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  Check({"dos", RawRecords(recs, "records.bin"), pc});
}

}  // namespace
