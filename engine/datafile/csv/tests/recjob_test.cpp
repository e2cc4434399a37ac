// The record-file jobs end to end: office-computer files on a PTOS volume and a diskette
// exported to CSV, SDF, COBOL data, MS-DOS records and standard text and imported back; the
// job frame's questions, progress and end test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <fstream>

#include "common/settings.h"
#include "engine/core/strutil.h"
#include "common/osfile_fault.h"
#include "engine/datafile/csv/csc.h"
#include "engine/datafile/csv/tests/jobfixture.h"
#include "engine/datafile/dos/dosio.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/pcfile/msfile.h"
#include "engine/core/jobrun.h"

extern "C" {
uint32_t RecJobCscOut();
uint32_t RecJobCscIn();
uint32_t RecJobDosOut();
uint32_t RecJobDosIn();
uint32_t RecJobTxtOut();
uint32_t RecJobTxtIn();
}

namespace {

using dftest::Field;
using dftest::kFd;
using dftest::kPtos;
using jobtest::Records;

// Text, zoned, packed, binary (3 and 4 bytes) and a raw field that may hold line breaks.
const std::vector<Field> kLayout = {{"CODE", "AK", 8},    {"QTY", "NU", 5},
                                    {"AMT", "SP", 7, 2},  {"BIN", "B4", 9},
                                    {"B3", "B3", 7},      {"MEMO", "MV", 6}};
constexpr uint16_t kRecLen = 36;  // the fields take 31; the rest stays blank

struct Value {
  std::string code;
  double qty, amt, bin, b3;
  std::string memo;
};

class RecJob : public jobtest::JobTest {
 protected:
  // Office records of the layout, written to `name` on `dev`; the field file is saved.
  Records Originals(uint16_t dev, const std::string& name, const std::vector<Value>& vals,
                    bool deletedThird = false) {
    dftest::UseFields(kLayout);
    EXPECT_EQ(fldtblchg(0, 1), 0);
    Records recs;
    for (const Value& v : vals) {
      std::vector<uint8_t> rec(kRecLen, 0x40);
      EXPECT_EQ(ibrec_init(rec.data(), 0), 0);
      EXPECT_EQ(ibrec_strset(rec.data(), 0, v.code.data(), int16_t(v.code.size()), 0, 0), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 1, v.qty), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 2, v.amt), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 3, v.bin), 0);
      EXPECT_EQ(ibrec_numset(rec.data(), 4, v.b3), 0);
      EXPECT_EQ(ibrec_strset(rec.data(), 5, v.memo.data(), int16_t(v.memo.size()), 0, 0), 0);
      recs.push_back(rec);
    }
    if (deletedThird) recs[2][0] = 0xFF;
    WriteOffice(dev, name, kRecLen, 252, recs);
    EXPECT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
    return recs;
  }

  void Job(uint32_t code, uint16_t dev, const std::string& office, const std::string& pc) {
    JobTest::Job(code, dev, office, pc, kRecLen);
  }
};

// The raw field is copied as it stands, so its values fill it.
const std::vector<Value> kValues = {
    {"A,B", 12, -3.5, -7, 70000, "x\r\nyz1"},
    {"Q\"T", 0, 12345.67, 2000000000, 1, "plain!"},
    {"  LEAD", 99999, 0.01, 0, 0, "abcdef"},
    {"LAST", 5, -0.5, 1, 1234567, "\"\",xyz"},
};

// Every record of the file comes back byte for byte, in every layout, from both media.
TEST_F(RecJob, RoundTripEveryLayout) {
  struct Layout {
    uint8_t format, ch, cl;
    int16_t mr;
    const char* what;
  } layouts[] = {{5, 1, 1, 0, "CSV"},          {6, 3, 1, 0, "SDF lines, commas"},
                 {6, 1, 2, 0, "SDF records"},  {7, 1, 1, 40, "COBOL"}};
  for (uint16_t dev : {kPtos, kFd}) {
    for (const Layout& l : layouts) {
      SCOPED_TRACE(std::string(l.what) + (dev == kFd ? " diskette" : " PTOS"));
      std::vector<Value> vals = kValues;
      if (l.format == 6) vals[0].memo = "x--yz1";  // SDF lines end at a line break
      std::string orig = std::string("O") + char('A' + (&l - layouts)) + (dev == kFd ? "F" : "P");
      std::string copy = "C" + orig.substr(1);
      Records recs = Originals(dev, orig, vals);
      set_.prm.CH = l.ch;
      set_.prm.CL = l.cl;
      set_.prm.MR = l.mr;
      std::string pc = dir_.file("out.txt");
      std::remove(pc.c_str());
      Job(0x81100000u | l.format, dev, orig, pc);
      ASSERT_EQ(Run(set_.prm.PG), 0u);
      EXPECT_EQ(+set_.prm.result, 0u);
      Job(0x81000000u | l.format, dev, copy, pc);
      ASSERT_EQ(Run(set_.prm.PG), 0u);
      Records back = ReadOffice(dev, copy);
      ASSERT_EQ(back.size(), recs.size());
      for (size_t i = 0; i < recs.size(); ++i)
        EXPECT_EQ(testsupport::ToHex(back[i].data(), back[i].size()),
                  testsupport::ToHex(recs[i].data(), recs[i].size()))
            << i;
    }
  }
}

TEST_F(RecJob, CsvQuotesWhatWouldNotReadBack) {
  Originals(kPtos, "ORIG", kValues);
  std::string pc = dir_.file("out.csv");
  Job(0x81100005u, kPtos, "ORIG", pc);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  EXPECT_EQ(Bytes(pc),
            "\"A,B\",12,-3.50,-7,70000,\"x\r\nyz1\"\r\n"
            "\"Q\"\"T\",0,12345.67,2000000000,1,\"plain!\"\r\n"
            "\"  LEAD\",99999,0.01,0,0,\"abcdef\"\r\n"
            "\"LAST\",5,-0.50,1,1234567,\"\"\"\"\",xyz\"\r\n");
  // Without quoting only the fields that need it are quoted.
  std::remove(pc.c_str());
  set_.prm.DQ = 2;
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  EXPECT_EQ(Bytes(pc),
            "\"A,B\",12,-3.50,-7,70000,\"x\r\nyz1\"\r\n"
            "\"Q\"\"T\",0,12345.67,2000000000,1,plain!\r\n"
            "  LEAD,99999,0.01,0,0,abcdef\r\n"
            "LAST,5,-0.50,1,1234567,\"\"\"\"\",xyz\"\r\n");
}

// Text fields lose their trailing blanks (single bytes up to 0x20 and full-width blanks)
// before quoting, double-byte pairs counted as pairs; empty fields that end a line are cut
// with their separators.
TEST_F(RecJob, CsvTrailingBlanksAndEmptyFields) {
  const std::vector<Field> layout = {{"K", "AK", 2}, {"M", "MV", 6}, {"A", "AK", 3}};
  struct Row {
    std::string raw, last;
    const char* quoted;    // DQ 1
    const char* unquoted;  // DQ 2
  } rows[] = {
      {std::string("AB\x81\x40  ", 6), "", "\"K\",\"AB\"", "K,AB"},
      {std::string("\x82\xA0\x81\x40  ", 6), "Z", "\"K\",\"\x82\xA0\",\"Z\"", "K,\x82\xA0,Z"},
      {std::string("A \x81   ", 6), "", "\"K\",\"A \x81 \"", "K,A \x81 "},
      {std::string("x\x86\x40@  ", 6), "", "\"K\",\"x\x86\x40@\"", "K,x\x86\x40@"},
      {std::string("      ", 6), "", "\"K\"", "K"},
      {std::string("      ", 6), "Q", "\"K\",\"\",\"Q\"", "K,,Q"},
  };
  dftest::UseFields(layout);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  Records recs;
  for (const Row& r : rows) {
    std::vector<uint8_t> rec(12, 0x40);
    ibrec_init(rec.data(), 0);
    ibrec_strset(rec.data(), 0, "K", 1, 0, 0);
    ibrec_strset(rec.data(), 1, r.raw.data(), int16_t(r.raw.size()), 0, 0);
    ibrec_strset(rec.data(), 2, r.last.data(), int16_t(r.last.size()), 0, 0);
    recs.push_back(rec);
  }
  WriteOffice(kPtos, "BLANKS", 12, 252, recs);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  for (uint8_t dq : {1, 2}) {
    SCOPED_TRACE(dq == 1 ? "quoted" : "quoted where needed");
    std::string pc = dir_.file("blanks" + std::to_string(dq) + ".csv");
    set_.prm.DQ = dq;
    JobTest::Job(0x81100005u, kPtos, "BLANKS", pc, 12);
    ASSERT_EQ(Run(set_.prm.PG), 0u);
    std::string want;
    for (const Row& r : rows) want += std::string(dq == 1 ? r.quoted : r.unquoted) + "\r\n";
    EXPECT_EQ(testsupport::ToHex(reinterpret_cast<const uint8_t*>(Bytes(pc).data()), Bytes(pc).size()),
              testsupport::ToHex(reinterpret_cast<const uint8_t*>(want.data()), want.size()));
  }
}

// Fields that carry nothing to the PC are blanks, not bytes of an earlier record; 3-byte
// binaries are copied.
TEST_F(RecJob, CobolRecordsHoldDefinedBytes) {
  const std::vector<Field> layout = {{"A", "AK", 2}, {"X", "NX", 3}, {"Z", "NZ", 2},
                                     {"B", "B3", 7}};
  dftest::UseFields(layout);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  Records recs;
  for (double v : {123.0, 7.0}) {
    std::vector<uint8_t> rec(12, 0x40);
    ibrec_init(rec.data(), 0);
    ibrec_strset(rec.data(), 0, "AB", 2, 0, 0);
    ibrec_numset(rec.data(), 1, v);
    ibrec_numset(rec.data(), 2, v);
    ibrec_numset(rec.data(), 3, v * 1000);
    recs.push_back(rec);
  }
  WriteOffice(kPtos, "COB", 12, 252, recs);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  std::string pc = dir_.file("out.dat");
  set_.prm.MR = 12;
  Job(0x81100007u, kPtos, "COB", pc);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  std::string b = Bytes(pc);
  ASSERT_EQ(b.size(), 24u);
  EXPECT_EQ(b.substr(0, 12), std::string("AB     ") + std::string("\x01\xE0\x78", 3) + "  ");
  EXPECT_EQ(b.substr(12, 12), std::string("AB     ") + std::string("\x00\x1B\x58", 3) + "  ");
}

TEST_F(RecJob, DosCopyIsTheRecordsAsTheyAre) {
  Records recs = Originals(kFd, "ORIG", kValues, true);
  std::string pc = dir_.file("out.dos");
  Job(0x81100009u, kFd, "ORIG", pc);
  set_.opt.EOFWRT = '1';  // never for record copies
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  std::string want;
  for (const auto& r : recs) want.append(r.begin(), r.end());
  EXPECT_EQ(Bytes(pc), want);  // the deleted record too
  // A short last record comes back padded with zero bytes.
  testsupport::WriteFileBytes(pc, want.substr(0, want.size() - 5));
  Job(0x81000009u, kFd, "COPY", pc);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  Records back = ReadOffice(kFd, "COPY");
  ASSERT_EQ(back.size(), recs.size());
  std::fill(recs.back().end() - 5, recs.back().end(), 0);
  for (size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(back[i], recs[i]) << i;
}

TEST_F(RecJob, StandardTextBothWays) {
  Records recs;
  for (const char* t : {"ONE LINE", "", "  TWO"}) {
    std::vector<uint8_t> rec(kRecLen, ' ');
    std::memcpy(rec.data(), t, std::strlen(t));
    atoen(rec.data(), rec.data(), int16_t(rec.size()));
    recs.push_back(rec);
  }
  WriteOffice(kPtos, "TEXT", kRecLen, 252, recs);
  std::string pc = dir_.file("out.txt");
  // Trimmed, without line ends: the blank record adds nothing to the file.
  set_.prm.ES = 1;
  set_.prm.CL = 2;
  Job(0x81100008u, kPtos, "TEXT", pc);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  EXPECT_EQ(Bytes(pc), "ONE LINE  TWO");
  std::remove(pc.c_str());
  set_.prm.CL = 1;
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  EXPECT_EQ(Bytes(pc), "ONE LINE\r\n\r\n  TWO\r\n");
  // Lines shorter than the record are padded with the office blank.
  Job(0x81000008u, kPtos, "COPY", pc);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  EXPECT_EQ(ReadOffice(kPtos, "COPY"), recs);
  // A line longer than the record does not fit: data overflow (80).
  testsupport::WriteFileBytes(pc, std::string(kRecLen + 1, 'x') + "\r\n");
  set_.prm.DM = 2;
  EXPECT_EQ(Run(0x81000008u), 80u);
}

TEST_F(RecJob, OverwriteQuestions) {
  Originals(kPtos, "ORIG", kValues);
  std::string pc = dir_.file("out.csv");
  testsupport::WriteFileBytes(pc, std::string("old\r\n"));
  Job(0x81100005u, kPtos, "ORIG", pc);
  // Output mode 1: the user chose already; no question, message 28.
  EXPECT_EQ(Run(0x81100005u), 28u);
  EXPECT_TRUE(host_.asked.empty());
  // Output mode 0: message 511; appending (907) runs init again in output mode 3.
  set_.prm.DM = 0;
  host_.answers = {907};
  EXPECT_EQ(Run(0x81100005u), 0u);
  EXPECT_EQ(host_.asked, std::vector<int>{511});
  EXPECT_EQ(Bytes(pc).substr(0, 12), "old\r\n\"A,B\",1");
  // Declining ends the job with the question's message.
  host_.asked.clear();
  host_.answers = {2};
  EXPECT_EQ(Run(0x81100005u), 28u);
  EXPECT_EQ(host_.asked, std::vector<int>{511});
  // An import into an existing office file asks 512.
  Job(0x81000005u, kPtos, "ORIG", pc);
  host_.asked.clear();
  host_.answers = {2};
  EXPECT_EQ(Run(0x81000005u), 39u);
  EXPECT_EQ(host_.asked, std::vector<int>{512});
}

// The year-2000 rewrite: the dates of the file come back widened to four-digit years in
// the second file; on one drive the target diskette is asked for; the parameter block is
// as before and the temporary CSV file is gone.
TEST_F(RecJob, Year2000Rewrite) {
  const std::vector<Field> layout = {{"K", "AK", 2}, {"D", "NU", 6, 0, 1, 1, 1}, {"Q", "NU", 3}};
  dftest::UseFields(layout);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  Records recs;
  for (double d : {990101.0, 50101.0}) {
    std::vector<uint8_t> rec(12, 0x40);
    ibrec_init(rec.data(), 0);
    ibrec_strset(rec.data(), 0, "AB", 2, 0, 0);
    ibrec_numset(rec.data(), 1, d);
    ibrec_numset(rec.data(), 2, 7);
    recs.push_back(rec);
  }
  WriteOffice(kPtos, "DATES", 12, 252, recs);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  settings::MemoryStore store;
  store.tempFolder = dir_.path();
  settings::SetStore(&store);
  set_.opt.AD2000 = 0;
  set_.opt.ADYY1900 = 30;
  Job(0x8710000fu, kPtos, "DATES", "");
  set_.prm.CD = kPtos;
  std::memcpy(set_.prm.CF, "ORIG", 4);
  set_.prm.y2kRecLen = 14;
  set_.prm.y2kBlkLen = 252;
  qbnprm_s before = set_.prm;
  host_.answers = {6};
  EXPECT_EQ(Run(0x8710000fu), 0u);
  settings::SetStore(nullptr);
  EXPECT_EQ(host_.asked, std::vector<int>{556});
  EXPECT_EQ(std::memcmp(&before, &set_.prm, sizeof(before)), 0);
  EXPECT_FALSE(xfm::Sys().FileExists(xfm::InFolder(dir_.path(), "RQX_AD2000")));
  Records back = ReadOffice(kPtos, "ORIG");
  ASSERT_EQ(back.size(), 2u);
  std::string d1(back[0].begin() + 2, back[0].begin() + 10), d2(back[1].begin() + 2, back[1].begin() + 10);
  etoan(d1.data(), d1.data(), 8);
  etoan(d2.data(), d2.data(), 8);
  EXPECT_EQ(d1.substr(0, 7), "1999010");
  EXPECT_EQ(d2.substr(0, 7), "2005010");
  // A refused target diskette ends the job as cancelled (85), the block restored.
  host_.asked.clear();
  host_.answers = {7};
  settings::SetStore(&store);
  EXPECT_EQ(Run(0x8710000fu), 85u);
  settings::SetStore(nullptr);
  EXPECT_EQ(std::memcmp(&before, &set_.prm, sizeof(before)), 0);
}

// ---- the frame over a converter of the test's own ----

int g_calls = 0;
int16_t g_script[8];
int16_t FakeInit(int16_t, ibxfmprm_s*, void*) { return 0; }
int16_t FakeXfm(ibxfmprm_s* p, void*) {
  int16_t r = g_script[g_calls < 8 ? g_calls : 7];
  ++g_calls;
  p->reccount = +p->reccount + 1;
  if (r == 1) p->convcount = +p->convcount + 1;
  return r;
}
int16_t FakeTerm(int16_t r, int32_t) { return r; }

TEST_F(RecJob, FrameEndRecordAndNextDiskette) {
  const RecConverter fake{FakeInit, FakeXfm, FakeTerm, RB_NONE, 1203, 511, false, false, nullptr};
  // End record 3 stops after the third record although the converter has more.
  set_.prm.PG = 0x81100005u;
  set_.prm.ER = 3;
  g_calls = 0;
  std::fill(std::begin(g_script), std::end(g_script), int16_t(1));
  EXPECT_EQ(datafile::RunRecJob(fake), 0u);
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(host_.positions, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(host_.phases, 3);
  // Reading: the next diskette (518) is inserted, then refused: the job is stopped (85),
  // not reported as a success.
  set_.prm.ER = 999999;
  g_calls = 0;
  int16_t script[8] = {1, 1400, 1, 1400, 1, 1, 1, 1};
  std::copy(script, script + 8, g_script);
  host_.answers = {6, 7};
  EXPECT_EQ(datafile::RunRecJob(fake), 85u);
  EXPECT_EQ(host_.asked, (std::vector<int>{518, 518}));
  EXPECT_EQ(g_calls, 4);
  EXPECT_EQ(+set_.prm.swapRequest, 1);
  // Writing asks 519.
  set_.prm.PG = 0x81000005u;
  host_.asked.clear();
  g_calls = 0;
  host_.answers = {6};
  script[3] = 0;
  std::copy(script, script + 8, g_script);
  EXPECT_EQ(datafile::RunRecJob(fake), 0u);
  EXPECT_EQ(host_.asked, (std::vector<int>{519}));
}

TEST_F(RecJob, ConversionBlockFromTheJob) {
  struct Case {
    uint32_t pg;
    uint8_t dm;
    char ibmflg, eofwrt;
    uint8_t kc;
    uint8_t outmode;
    char kanji;
    uint32_t endmark;
    uint16_t lanfile;
  } cases[] = {
      {0x81000005u, 3, '0', '1', 5, 4, '5', 1, 0},   // import: 3 and 4 exchanged
      {0x81000005u, 4, '0', '1', 5, 3, '5', 1, 0},
      {0x81100005u, 3, '0', '1', 5, 3, '5', 1, 0},
      {0x81100009u, 0, '0', '1', 5, 1, '5', 0, 0},   // DM 0 is 1; no end mark for format 9
      {0x82100005u, 2, '0', '0', 5, 2, '1', 0, 1},   // LANFILE standard data: kanji "1"
      {0x82000004u, 2, '1', '1', 5, 2, '5', 0, 1},   // communication data keeps KC
      {0x81100007u, 1, '0', '1', 0, 1, '0', 0, 0},   // COBOL data never gets the end mark
  };
  for (const Case& c : cases) {
    qbnprm_s p{};
    optprm_s o{};
    p.PG = c.pg;
    p.DM = c.dm;
    p.KC = c.kc;
    p.ID = 7;
    o.IBMFLG = c.ibmflg;
    o.EOFWRT = c.eofwrt;
    std::memcpy(o.internalGaiji, "F040", 4);
    ibxfmprm_s b;
    datafile::BuildRecPrm(&p, &o, &b);
    SCOPED_TRACE(testing::Message() << std::hex << c.pg << " DM " << int(c.dm));
    EXPECT_EQ(b.outmode, c.outmode);
    EXPECT_EQ(b.kanji, c.kanji);
    EXPECT_EQ(+b.endmark, c.endmark);
    EXPECT_EQ(+b.lanfile, c.lanfile);
    EXPECT_EQ(+b.drive, c.ibmflg == '1' ? 42 : 7);
    EXPECT_EQ(+b.gaijiofc, 0xF040);
  }
}

TEST(RecJobTable, FamiliesWithoutHandlers) {
  // Standard text and record copies exist for PTOS files only; the year-2000 family only
  // exports.
  for (uint32_t code : {0x82100008u, 0x82100009u, 0x87000005u, 0x81000010u})
    EXPECT_EQ(CodeTblGet(code), nullptr) << std::hex << code;
  for (uint32_t code : {0x81100008u, 0x81000009u, 0x82000007u, 0x87100006u, 0x8710000fu})
    EXPECT_NE(CodeTblGet(code), nullptr) << std::hex << code;
}

// Writes the CSV of the sample records and the expected fields (hex of their Shift-JIS
// bytes) for the outside reader check (csv_peer.py), into CSV_PEER_DIR.
TEST_F(RecJob, PeerFiles) {
  const char* out = std::getenv("CSV_PEER_DIR");
  if (!out) GTEST_SKIP() << "run by csv_peer.py";
  Originals(kPtos, "ORIG", kValues);
  std::string pc = std::string(out) + "/out.csv";
  std::remove(pc.c_str());
  Job(0x81100005u, kPtos, "ORIG", pc);
  ASSERT_EQ(Run(set_.prm.PG), 0u);
  std::ofstream want(std::string(out) + "/expect.txt", std::ios::binary);
  for (const Value& v : kValues) {
    char num[128];
    std::snprintf(num, sizeof num, "%.0f,%.2f,%.0f,%.0f", v.qty, v.amt, v.bin, v.b3);
    std::vector<std::string> f = {v.code};
    std::string n(num);
    size_t s = 0, e;
    while ((e = n.find(',', s)) != std::string::npos) {
      f.push_back(n.substr(s, e - s));
      s = e + 1;
    }
    f.push_back(n.substr(s));
    if (!v.memo.empty()) f.push_back(v.memo);
    for (size_t i = 0; i < f.size(); ++i) {
      if (i) want << ' ';
      if (f[i].empty()) want << '-';
      for (unsigned char ch : f[i]) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", ch);
        want << hex;
      }
    }
    want << '\n';
  }
}

}  // namespace

namespace {

// Fixed-length SDF records longer than one PC read takes are refused at the start (the
// record length was read into the line buffer before); a field file asking for more than
// its attributes hold is refused as a field-file error before anything is converted.
TEST_F(RecJob, OversizedLayoutsAreRefusedBeforeAnyRecord) {
  Records recs = {std::vector<uint8_t>(12, 0xC1)};
  WriteOffice(kPtos, "ORIG", 12, 252, recs);
  std::string pc = dir_.file("in.sdf");
  testsupport::WriteFileBytes(pc, std::string(40000, 'A'));
  // Columns that take no record bytes: 3 x 8,192 + 7,500 + 12 PC bytes a record.
  dftest::UseFields({{"S", "SK", 8192}, {"S", "SK", 8192}, {"S", "SK", 8192}, {"S", "SK", 7500},
                     {"A", "AK", 12}});
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  set_.prm.CL = 2;
  Job(0x81000006u, kPtos, "COPY", pc);
  set_.prm.DM = 2;
  EXPECT_EQ(Run(set_.prm.PG), 80u);
  // 500 decimals on a 7-digit number: the file is not taken.
  testsupport::WriteFileBytes(fld_, dftest::FldFile("V30", {{"A", "SP", 7, 500}}, true));
  set_.prm.CL = 1;
  Job(0x81100005u, kPtos, "ORIG", dir_.file("out.csv"));
  EXPECT_EQ(Run(set_.prm.PG), 58u);
}

}  // namespace

// A PC file that takes no bytes: the export fails with the write result, whether the
// records are written while it runs (more than the converter's output block) or only when
// the file is closed; into a file every line arrives. Office records kept in a PC file.
TEST_F(RecJob, CsvWriteFailureIsReported) {
  std::vector<Field> layout;
  for (int i = 0; i < 84; ++i) layout.push_back({"B" + std::to_string(i), "B1", 3});
  dftest::UseFields(layout);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  ibm_drvmod_set(1, 0, 0);
  std::string line;
  for (int i = 0; i < 84; ++i) line += i ? ",100" : "100";
  line += "\r\n";
  for (int records : {3, 4000}) {
    SCOPED_TRACE(records);
    // Each byte 0x64 is "100," in the CSV: about four times the office file.
    const std::string office = dir_.file("wide.dat");
    testsupport::WriteFileBytes(office, std::string(size_t(records) * 84, char(0x64)));
    auto run = [&](const std::string& pc) {
      ibxfmprm_s p = PathPrm(pc, office, 84, '0');
      p.outmode = 3;  // appended: the device is opened as it is
      csvprm_s csc{};
      csc.mode = csc.dq = csc.sv = csc.sp = csc.ch = csc.cl = 1;
      int16_t r = ibcsc_init(0, &p, &csc);
      if (r != 0) return r;
      do r = ibtocsc_xfm(&p, &csc);
      while (r == 1);
      return ibcsc_term(r, p.convcount);
    };
    EXPECT_EQ(run("/dev/full"), datafile::XR_PCWRITE);
    const std::string pc = dir_.file("wide.csv");
    std::remove(pc.c_str());
    ASSERT_EQ(run(pc), 0);
    std::string want;
    for (int i = 0; i < records; ++i) want += line;
    const std::string got = Bytes(pc);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

// The exports read records ahead many at a time (ReadOfficeRecords): over deleted
// records (alone, in a row, first and last), ranges, batch sizes that end inside them and
// slots wider than the record, they give the records, counts, end result and end count
// of ReadOfficeRecord called once a record.
TEST_F(RecJob, OfficeRecordsReadTogetherAreThoseReadOneByOne) {
  constexpr int kLen = 40, kRecords = 3000;
  std::string office;
  int deleted = 0;
  for (int i = 0; i < kRecords; ++i) {
    std::string rec(kLen, char(0x40));
    const std::string n = std::to_string(i);
    std::copy(n.begin(), n.end(), rec.begin() + 1);
    rec[0] = char(0xC1 + i % 9);
    if (i == 0 || i % 97 == 5 || (i >= 1000 && i <= 1010) || i == kRecords - 1) {
      rec[0] = char(0xFF);
      ++deleted;
    }
    office += rec;
  }
  const std::string dat = dir_.file("many.dat"), pc = dir_.file("many.out");
  testsupport::WriteFileBytes(dat, office);
  ibm_drvmod_set(1, 0, 0);
  struct Read {
    std::string bytes;
    std::vector<int32_t> counts;
    int16_t end = 0;
    int32_t endCount = 0;
  };
  // One session of the range: records read one a call, or `most` a call.
  auto read = [&](int32_t start, int32_t end, int most, size_t stride) {
    dftest::NewRun();
    ibm_drvmod_set(1, 0, 0);
    ibxfmprm_s p = PathPrm(pc, dat, kLen, '5', start, end, false);
    std::remove(pc.c_str());
    Read got;
    EXPECT_EQ(ibdos_init(0, &p), 0);
    datafile::OfficeRecordRun run;
    std::vector<uint8_t> slots(size_t(std::max(most, 1)) * stride);
    std::vector<int32_t> counts(size_t(std::max(most, 1)));
    for (int guard = 0; guard < 10000; ++guard) {
      int16_t r;
      int taken = 0;
      if (most == 0) {
        std::memset(slots.data(), 0x5C, stride);
        int32_t copied = 0;
        r = datafile::ReadOfficeRecord(&p, slots.data(), 0, &run, &copied);
        if (r == 1) {
          std::memset(slots.data() + copied, 0x5C, stride - size_t(copied));
          counts[0] = p.reccount;
          taken = 1;
        }
      } else {
        r = datafile::ReadOfficeRecords(&p, slots.data(), stride, most, 0x5C, &run,
                                        counts.data(), &taken);
      }
      got.bytes.append(reinterpret_cast<const char*>(slots.data()), size_t(taken) * stride);
      got.counts.insert(got.counts.end(), counts.begin(), counts.begin() + taken);
      if (r != 1) {
        got.end = r;
        got.endCount = p.reccount;
        break;
      }
    }
    ibdos_term(0, 0);
    return got;
  };
  struct Case {
    int32_t start, end;
    int most;
    size_t stride;
  } cases[] = {
      {1, 999999, 4096, kLen}, {1, 999999, 7, 48},  {5, 2000, 100, kLen}, {1003, 1003, 50, kLen},
      {1001, 1012, 3, 48},     {2990, 999999, 64, 48}, {2999, 3000, 1, kLen}, {3001, 999999, 8, kLen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end) + " by " +
                 std::to_string(c.most) + ", slots of " + std::to_string(c.stride));
    const Read one = read(c.start, c.end, 0, c.stride);
    const Read many = read(c.start, c.end, c.most, c.stride);
    if (c.end == 999999 && c.start == 1) {
      EXPECT_EQ(one.counts.size(), size_t(kRecords - deleted));
    }
    EXPECT_EQ(many.counts, one.counts);
    EXPECT_TRUE(many.bytes == one.bytes);
    EXPECT_EQ(many.end, one.end);
    EXPECT_EQ(many.endCount, one.endCount);
  }
}

// ReadPcLine clears only the bytes before `keep` for each line, where dos_red clears its
// whole buffer, and gives a text line's length where asked (the SDF import's read-ahead
// asks): over long lines and short ones after them, empty and blank lines, control bytes, a
// line too long, a last line without its end, an end mark, and the three modes, the
// results, counts and the bytes before keep and up to each line's end and NUL are dos_red's,
// though the buffer held other bytes before, and a line's length takes in all its bytes.
TEST_F(RecJob, PcLinesReadByTheirReachGiveDosRedBytes) {
  const std::string pc = dir_.file("lines.txt");
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(size_t(i * 37 % 90), char('A' + i % 26)) + "\r\n";
  text += std::string(300, 'L') + "\r\nshort\r\n\r\n   \r\nx\ty\n" + std::string(150, 'M') +
          "\n\x01\x1F\x7F\x80\xFF\x82\xA0 kana\rmid\n" + std::string(200, 'N') + "\x1A" +
          std::string(199, 'O') + "\n" + std::string(200, 'P') + "\nlast";
  const std::string marked = text + "\r\n\x1A";
  struct Case {
    int16_t mode, size;
    int32_t start, end, keep;
    const std::string* bytes;
  } cases[] = {
      {0, 200, 1, 999999, 40, &text},  {0, 200, 1, 999999, 1, &text},   {0, 200, 3, 30, 0, &text},
      {0, 200, 1, 999999, 201, &text}, {0, 96, 1, 999999, 60, &marked}, {1, 64, 1, 999999, 10, &text},
      {1, 64, 2, 999999, 65, &marked}, {2, 50, 1, 999999, 20, &text},   {2, 77, 5, 20, 30, &marked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " size " + std::to_string(c.size) + " keep " +
                 std::to_string(c.keep));
    testsupport::WriteFileBytes(pc, *c.bytes);
    CBufFile* a = ms_open(pc.c_str(), 0);
    CBufFile* b = ms_open(pc.c_str(), 0);
    CBufFile* d = ms_open(pc.c_str(), 0);
    ASSERT_TRUE(a && b && d);
    std::vector<char> old(size_t(c.size) + 1, char(0xEE)), now(old), sized(old);
    int32_t na = 0, nb = 0, nc = 0, length = -1;
    int lines = 0;
    for (int guard = 0; guard < 1000; ++guard) {
      const int16_t ra = dos_red(c.mode, a, old.data(), c.size, c.start, c.end, &na);
      const int16_t rb = datafile::ReadPcLine(c.mode, b, now.data(), c.size, c.start, c.end, &nb, c.keep);
      ASSERT_EQ(rb, ra) << "line " << lines;
      ASSERT_EQ(nb, na);
      if (c.mode == 0) {
        ASSERT_EQ(datafile::ReadPcLine(0, d, sized.data(), c.size, c.start, c.end, &nc, c.keep, &length), ra);
        ASSERT_EQ(nc, na);
      }
      if (ra != 1 && ra != 3) break;
      ++lines;
      // dos_red's buffer is the line and zeros: the line ends after its last byte not zero.
      size_t end = old.size();
      while (end > 0 && old[end - 1] == 0) --end;
      const size_t seen = std::max(std::min(end + 1, old.size()), size_t(std::min<int32_t>(c.keep, c.size + 1)));
      ASSERT_TRUE(std::equal(old.begin(), old.begin() + long(seen), now.begin())) << "line " << lines;
      if (c.mode == 0) {
        ASSERT_TRUE(std::equal(old.begin(), old.begin() + long(seen), sized.begin())) << "line " << lines;
        // The line's bytes (a CR in it read as a NUL) end within its length; a line too
        // long fills the buffer.
        ASSERT_TRUE(ra == 3 ? length == c.size : length >= int32_t(end) && length > 0 && length <= c.size)
            << "line " << lines << " length " << length;
      }
      // the next line goes over other bytes in each
      std::fill(old.begin(), old.end(), char(0xEE));
      std::fill(now.begin(), now.end(), char(0x5A + lines % 3));
      now[0] = char(0xEE);
      sized = now;
    }
    EXPECT_GT(lines, 3);
    ms_close(a, 0);
    ms_close(b, 0);
    ms_close(d, 0);
  }
}

// The SDF import reads its lines ahead and fills their records on several threads, and
// clears only the bytes its fields take in each line: over short lines after long ones,
// empty lines, lines cut inside a field, numbers the run's own routines read (filled
// again on the caller's thread), a range across batches, a caller that stops, a number
// that does not fit and a line too long, with or without separators, every record is the
// one the plain path fills from its line alone (zeros past its end), the counts are those
// of one record a call and the file holds exactly the records handed out.
TEST_F(RecJob, SdfImportReadAheadGivesEachLinesPlainRecord) {
  const std::vector<Field> layout = {{"NAME", "AK", 12}, {"QTY", "SU", 7}, {"AMT", "SP", 9, 2},
                                     {"K", "AK", 10}, {"MEMO", "AK", 30}};
  constexpr int kLen = 70, kRecords = 6000;
  for (int16_t ch : {int16_t(1), int16_t(3)}) {
    SCOPED_TRACE(ch);
    dftest::UseFields(layout);
    ASSERT_EQ(fldtblchg(0, 1), 0);
    csvprm_s sdf{};
    sdf.mode = 2;
    sdf.dq = sdf.sv = sdf.sp = sdf.cl = 1;
    sdf.ch = ch;
    std::vector<std::string> lines;
    for (int i = 0; i < kRecords; ++i) {
      std::vector<uint8_t> rec(kLen, 0x40);
      ASSERT_EQ(ibrec_init(rec.data(), 5), 0);
      const std::string name = "N" + std::to_string(i);
      ASSERT_EQ(ibrec_strset(rec.data(), 0, name.data(), int16_t(name.size()), 5, 0), 0);
      ASSERT_EQ(ibrec_numset(rec.data(), 1, double(i % 3 ? i : -i)), 0);
      ASSERT_EQ(ibrec_numset(rec.data(), 2, i / 4.0), 0);
      const std::string memo(30, char('a' + i % 26));
      ASSERT_EQ(ibrec_strset(rec.data(), 4, memo.data(), 30, 5, 0), 0);
      std::vector<char> line;
      ASSERT_EQ(datafile::CscLineFromRecord(sdf, rec.data(), 5, &line, true), 0);
      std::string l(line.begin(), line.end());
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      // Lines cut inside the memo or inside the kanji text, empty lines, and numbers with
      // a sign in front or blank.
      const size_t memoAt = l.size() - 30;
      if (i % 3 == 1) l.resize(memoAt + size_t(i % 29));
      if (i % 9 == 2) l.resize(memoAt - 12);
      if (i % 13 == 5) l.replace(12 + (ch != 1 ? 1 : 0), 7, i % 2 ? "     +7" : "       ");
      if (i % 50 == 7) l.clear();
      lines.push_back(l);
    }
    ASSERT_EQ(fldsav(fld_.c_str()), 0);
    const std::string pc = dir_.file("ahead.sdf"), dat = dir_.file("ahead.dat");
    struct Case {
      const char* what;
      int32_t start, end;
      int stopAfter;  // records handed out before the caller stops; -1 none
      int bad;        // a line replaced by one that fails (0 none)
      std::string badLine;
    } cases[] = {
        {"every record", 1, 999999, -1, 0, ""},
        {"a range across batches", 1500, 5321, -1, 0, ""},
        {"stopped after 2500", 1, 999999, 2500, 0, ""},
        {"a number that does not fit", 1, 999999, -1, 4501, ""},
        {"a line too long", 1, 999999, -1, 5000, std::string(9000, 'x')},
    };
    // A line whose number is too long for its field: eleven nines over the first number
    // that refuses them.
    std::string tooBig;
    dftest::UseFields(layout);
    ASSERT_EQ(fldtblchg(0, 1), 0);
    for (size_t at = 12; at + 11 <= lines[0].size() && tooBig.empty(); ++at) {
      std::string l = lines[0];
      l.replace(at, 11, "99999999999");
      std::vector<uint8_t> rec(kLen + 8, 0x40);
      if (datafile::CscRecordFromLine(sdf, l.data(), int(l.size()), rec.data(), 5, true) != 0)
        tooBig = l;
    }
    ASSERT_FALSE(tooBig.empty());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<std::string> these = lines;
      if (c.bad) these[size_t(c.bad - 1)] = c.badLine.empty() ? tooBig : c.badLine;
      std::string bytes;
      for (const std::string& l : these) bytes += l + "\r\n";
      testsupport::WriteFileBytes(pc, bytes);
      dftest::UseFields(layout);
      ASSERT_EQ(fldtblchg(0, 1), 0);
      std::vector<std::string> want;
      std::vector<int16_t> wantResult;
      for (const std::string& l : these) {
        std::vector<uint8_t> rec(kLen + 8, 0x40);
        const int16_t r = l.size() > 8000 ? int16_t(1407)  // longer than the line buffer
                                          : datafile::CscRecordFromLine(sdf, l.data(), int(l.size()),
                                                                        rec.data(), 5, true);
        want.emplace_back(rec.begin(), rec.begin() + kLen);
        wantResult.push_back(r);
      }
      dftest::NewRun();
      ibm_drvmod_set(1, 0, 0);
      std::remove(dat.c_str());
      ibxfmprm_s p = PathPrm(pc, dat, kLen, '5', c.start, c.end);
      csvprm_s run = sdf;
      ASSERT_EQ(ibcsc_init(1, &p, &run), 0);
      int16_t r;
      int given = 0;
      for (;;) {
        r = csctoib_xfm(&p, &run);
        if (r != 1) break;
        ++given;
        ASSERT_EQ(int32_t(p.reccount), c.start + given - 1);
        ASSERT_EQ(int32_t(p.convcount), given);
        if (given == c.stopAfter) break;
      }
      const int16_t end = ibcsc_term(c.stopAfter >= 0 ? int16_t(0) : r, p.convcount);
      const int last = std::min<int32_t>(c.end, kRecords);
      int count = c.stopAfter >= 0 ? c.stopAfter : last - c.start + 1;
      if (c.bad) {
        count = c.bad - c.start;
        EXPECT_NE(wantResult[size_t(c.bad - 1)], 0);
        EXPECT_EQ(r, wantResult[size_t(c.bad - 1)]);
        EXPECT_EQ(int32_t(p.reccount), c.bad);
      } else {
        EXPECT_EQ(end, 0);
      }
      EXPECT_EQ(given, count);
      const std::string got = Bytes(dat);
      ASSERT_EQ(got.size(), size_t(count) * kLen);
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(wantResult[size_t(c.start - 1 + i)], 0) << i;
        ASSERT_EQ(testsupport::ToHex(reinterpret_cast<const uint8_t*>(got.data()) + size_t(i) * kLen, kLen),
                  testsupport::ToHex(reinterpret_cast<const uint8_t*>(want[size_t(c.start - 1 + i)].data()), kLen))
            << "record " << c.start + i;
      }
    }
  }
}

// The CSV and SDF exports read records ahead and build their lines on two threads: over several
// batches, a record range, a caller that stops early and a write that fails half-way, every
// line is the plain path's line of its record, the counts are those of one record a call,
// and the file holds exactly the lines handed out.
TEST_F(RecJob, CsvExportReadAheadGivesThePlainLines) {
  const std::vector<Field> layout = {{"NAME", "AK", 12}, {"QTY", "SU", 7},  {"AMT", "SP", 9, 2},
                                     {"N", "NU", 4},     {"B", "B2", 4},    {"L", "BL", 9},
                                     {"K", "AK", 10},    {"RAW", "NK", 5}};
  constexpr int kLen = 56, kRecords = 10000;
  dftest::UseFields(layout);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  std::string office;
  std::vector<std::string> want, wantSdf;
  csvprm_s csc{};
  csc.mode = csc.dq = csc.sv = csc.sp = csc.ch = csc.cl = 1;
  csvprm_s sdf = csc;  // SDF goes the same way: comma-separated fields, CR LF
  sdf.mode = 2;
  sdf.ch = 3;
  for (int i = 0; i < kRecords; ++i) {
    std::vector<uint8_t> rec(kLen, 0x40);
    ASSERT_EQ(ibrec_init(rec.data(), 5), 0);
    const std::string name = "N" + std::to_string(i * 37 % 1000) + (i % 5 ? " X" : " \"Q\"");
    ASSERT_EQ(ibrec_strset(rec.data(), 0, name.data(), int16_t(name.size()), 5, 0), 0);
    ASSERT_EQ(ibrec_numset(rec.data(), 1, double(i % 3 ? i : -i)), 0);
    ASSERT_EQ(ibrec_numset(rec.data(), 2, (i - 5000) / 100.0), 0);
    ASSERT_EQ(ibrec_numset(rec.data(), 3, double(i % 10000)), 0);
    ASSERT_EQ(ibrec_numset(rec.data(), 4, double(i - 5000)), 0);
    ASSERT_EQ(ibrec_numset(rec.data(), 5, -double(i) * 1000), 0);
    if (i % 7 == 0) {
      // A kanji run between shift codes (kind 5), or an empty text.
      static const uint8_t kKanji[] = {0x28, 0xC5, 0xEC, 0xB5, 0xFE, 0x29};
      std::memcpy(rec.data() + 47, kKanji, sizeof kKanji);
    }
    for (int k = 0; k < 5; ++k) rec[size_t(51 + k)] = uint8_t(0xC1 + (i + k) % 9);
    std::vector<char> line;
    ASSERT_EQ(datafile::CscLineFromRecord(csc, rec.data(), 5, &line, true), 0);
    want.emplace_back(line.begin(), line.end());
    ASSERT_EQ(datafile::CscLineFromRecord(sdf, rec.data(), 5, &line, true), 0);
    wantSdf.emplace_back(line.begin(), line.end());
    office.append(rec.begin(), rec.end());
  }
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  ibm_drvmod_set(1, 0, 0);
  const std::string dat = dir_.file("ahead.dat"), pc = dir_.file("ahead.csv");
  testsupport::WriteFileBytes(dat, office);
  struct Case {
    const char* what;
    int32_t start, end;
    int stopAfter;      // calls that give a record before the caller stops; -1 none
    uint32_t failWrite;  // the write that fails; 0 none
  } cases[] = {
      {"every record", 1, 999999, -1, 0},
      {"a range across batches", 1500, 9321, -1, 0},
      {"one record", 4097, 4097, -1, 0},
      {"stopped after 5000", 1, 999999, 5000, 0},
      {"stopped after 3", 10, 999999, 3, 0},
      {"the second write fails", 1, 999999, -1, 2},
  };
  for (const csvprm_s& form : {csc, sdf})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(form.mode);
    std::remove(pc.c_str());
    ibxfmprm_s p = PathPrm(pc, dat, kLen, '5', c.start, c.end);
    csvprm_s run = form;
    ASSERT_EQ(ibcsc_init(0, &p, &run), 0);
    std::unique_ptr<osfile::fault::Scope> fault;
    if (c.failWrite) fault = std::make_unique<osfile::fault::Scope>(osfile::kOpWrite, c.failWrite);
    int16_t r;
    int given = 0;
    const int32_t first = c.start;
    for (;;) {
      r = ibtocsc_xfm(&p, &run);
      if (r != 1) break;
      ++given;
      // One record a call: the count is that of the record just handed out.
      ASSERT_EQ(int32_t(p.reccount), first + given - 1);
      ASSERT_EQ(int32_t(p.convcount), given);
      if (given == c.stopAfter) break;
    }
    // A caller that stops ends the job as finished.
    const int16_t end = ibcsc_term(c.stopAfter >= 0 ? int16_t(0) : r, p.convcount);
    fault.reset();
    const int last = std::min<int32_t>(c.end, kRecords);
    if (c.failWrite) {
      EXPECT_EQ(end, datafile::XR_PCWRITE);
      continue;
    }
    EXPECT_EQ(end, 0);
    const int lines = c.stopAfter >= 0 ? c.stopAfter : last - first + 1;
    EXPECT_EQ(given, lines);
    std::string expect;
    for (int i = 0; i < lines; ++i)
      expect += (form.mode == 1 ? want : wantSdf)[size_t(first - 1 + i)];
    const std::string got = Bytes(pc);
    EXPECT_EQ(got.size(), expect.size());
    EXPECT_TRUE(got == expect);
  }
}

// The CSV import reads lines ahead and fills their records on two threads; texts the
// field routines of the run must read (blanks, signs, exponents, quotes, too many digits)
// are filled again on the caller's thread. Over several batches, a range, a caller that
// stops, a field error and a line too long half-way, and a write that fails, every record
// is the plain path's record of its line, the counts are those of one record a call, and
// the file holds exactly the records handed out.
TEST_F(RecJob, CsvImportReadAheadGivesThePlainRecords) {
  const std::vector<Field> layout = {{"NAME", "AK", 12}, {"QTY", "SU", 7},  {"AMT", "SP", 9, 2},
                                     {"N", "NU", 4},     {"B", "B2", 4},    {"L", "BL", 9},
                                     {"K", "AK", 10},    {"RAW", "NK", 5}};
  constexpr int kLen = 56, kRecords = 10000;
  dftest::UseFields(layout);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  csvprm_s csc{};
  csc.mode = csc.dq = csc.sv = csc.sp = csc.ch = csc.cl = 1;
  static const char* const kOdd[] = {" 12", "+7", "", "1.5e1", "\"42\"", "12.", "-0",
                                     "000000000000000000001", "0.005", "1,5"};
  std::vector<std::string> lines;
  int odds = 0;
  for (int i = 0; i < kRecords; ++i) {
    std::string l = "\"N" + std::to_string(i * 37 % 1000) + "\"," + std::to_string(i % 3 ? i : -i) +
                    "," + std::to_string(i - 5000) + "." + std::to_string(i % 100 / 10) +
                    std::to_string(i % 10) + "," + std::to_string(i % 10000) + "," +
                    std::to_string(i - 5000) + "," + std::to_string(-i * 1000);
    if (i % 7 == 0) l += ",\"\x8A\xBF\x8E\x9A\",ABC";  // kanji, then one-byte text
    if (i % 11 == 0) {
      // A number the run's routines read, in place of one field or another (kept where
      // the plain path takes it).
      size_t from = 0;
      for (int f = 0; f < 1 + i % 5; ++f) from = l.find(',', from) + 1;
      const size_t to = std::min(l.find(',', from), l.size());
      std::string odd = l;
      odd.replace(from, to - from, kOdd[size_t(i / 11) % (sizeof kOdd / sizeof *kOdd)]);
      std::vector<uint8_t> rec(kLen + 8, 0x40);
      if (datafile::CscRecordFromLine(csc, odd.data(), int(odd.size()), rec.data(), 5, true) == 0)
        l = odd, ++odds;
    }
    if (i == 4499) l = "";  // an empty line: a record of empty fields
    lines.push_back(l);
  }
  EXPECT_GT(odds, 500);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  const std::string pc = dir_.file("ahead.csv"), dat = dir_.file("ahead.dat");
  struct Case {
    const char* what;
    int32_t start, end;
    int stopAfter;       // records handed out before the caller stops; -1 none
    int bad;             // a line replaced by one that fails (0 none)
    std::string badLine;
    uint32_t failWrite;  // the write that fails; 0 none
  } cases[] = {
      {"every record", 1, 999999, -1, 0, "", 0},
      {"a range across batches", 1500, 9321, -1, 0, "", 0},
      {"one record", 4097, 4097, -1, 0, "", 0},
      {"stopped after 5000", 1, 999999, 5000, 0, "", 0},
      {"a number past its field", 1, 999999, -1, 7001, "X,123456789", 0},
      {"a line too long", 1, 999999, -1, 6000, std::string(9000, 'x'), 0},
      {"the second write fails", 1, 999999, -1, 0, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string csv;
    std::vector<std::string> these = lines;
    if (c.bad) these[size_t(c.bad - 1)] = c.badLine;
    for (const std::string& l : these) csv += l + "\r\n";
    testsupport::WriteFileBytes(pc, csv);
    // The plain path's record and result for each line.
    dftest::UseFields(layout);
    ASSERT_EQ(fldtblchg(0, 1), 0);
    std::vector<std::string> want;
    std::vector<int16_t> wantResult;
    for (const std::string& l : these) {
      std::vector<uint8_t> rec(kLen + 8, 0x40);
      int16_t r = l.size() > 8000 ? int16_t(1407)  // a line longer than the line buffer
                                  : datafile::CscRecordFromLine(csc, l.data(), int(l.size()),
                                                                rec.data(), 5, true);
      want.emplace_back(rec.begin(), rec.begin() + kLen);
      wantResult.push_back(r);
    }
    dftest::NewRun();
    ibm_drvmod_set(1, 0, 0);
    std::remove(dat.c_str());
    ibxfmprm_s p = PathPrm(pc, dat, kLen, '5', c.start, c.end);
    csvprm_s run = csc;
    ASSERT_EQ(ibcsc_init(1, &p, &run), 0);
    std::unique_ptr<osfile::fault::Scope> fault;
    if (c.failWrite) fault = std::make_unique<osfile::fault::Scope>(osfile::kOpWrite, c.failWrite);
    int16_t r;
    int given = 0;
    for (;;) {
      r = csctoib_xfm(&p, &run);
      if (r != 1) break;
      ++given;
      ASSERT_EQ(int32_t(p.reccount), c.start + given - 1);
      ASSERT_EQ(int32_t(p.convcount), given);
      if (given == c.stopAfter) break;
    }
    const int16_t end = ibcsc_term(c.stopAfter >= 0 ? int16_t(0) : r, p.convcount);
    fault.reset();
    if (c.failWrite) {
      EXPECT_NE(end, 0);
      continue;
    }
    const int last = std::min<int32_t>(c.end, kRecords);
    int lines = c.stopAfter >= 0 ? c.stopAfter : last - c.start + 1;
    if (c.bad) {
      lines = c.bad - c.start;
      EXPECT_EQ(r, wantResult[size_t(c.bad - 1)]);
      EXPECT_NE(r, 0);
      EXPECT_EQ(int32_t(p.reccount), c.bad);
    } else {
      EXPECT_EQ(end, 0);
    }
    EXPECT_EQ(given, lines);
    std::string expect;
    for (int i = 0; i < lines; ++i) {
      EXPECT_EQ(wantResult[size_t(c.start - 1 + i)], 0) << i;
      expect += want[size_t(c.start - 1 + i)];
    }
    const std::string got = Bytes(dat);
    ASSERT_EQ(got.size(), expect.size());
    for (int i = 0; i < lines; ++i)
      ASSERT_EQ(testsupport::ToHex(reinterpret_cast<const uint8_t*>(got.data()) + size_t(i) * kLen, kLen),
                testsupport::ToHex(reinterpret_cast<const uint8_t*>(expect.data()) + size_t(i) * kLen, kLen))
          << "record " << c.start + i;
  }
}
