// Automatic-conversion records: fixtures written by make-aut from the documented layout,
// decoded into the engine's key stream and job code, and run or handed to the 16-bit program.
#include <gtest/gtest.h>

#include <algorithm>

#include "scriptapi/autorec.h"
#include "scriptapi/binding.h"
#include "scriptapi/tests/fakes.h"

using namespace scriptapi_test;

namespace {

// Runs stored records through DecodeAutoRecord or ConvMacro and compares the outcome with literal
// expectations: job codes, logged engine calls, phase callbacks and message boxes. In the call log
// an N entry is a number, an S entry a text and RUN the start of the job, and their order is often
// part of what is tested. Fixtures are read from the build tree, so they must exist there before
// the tests run; the last test passes bare file names instead.
std::string Fixture(const std::string& name) {
  return testsupport::BinaryDir() + "/scriptapi/tests/aut/" + name;
}

// Both ends are clamped to the vector's size, so a log shorter than expected gives a shorter slice
// and a plain mismatch, not an iterator past the end.
std::vector<std::string> Slice(const std::vector<std::string>& v, size_t from, size_t n) {
  return std::vector<std::string>(v.begin() + long(std::min(from, v.size())),
                                  v.begin() + long(std::min(from + n, v.size())));
}

}  // namespace

// Codes can be checked against the PG words of ConvParamTable: k53-0-2 gives 0x81100002, which is
// PGIBTOEXCL, and k57 gives 131, which is PGSKJ.
TEST(AutoRecord, EveryKindGivesItsJobCode) {
  struct Case {
    const char* file;
    uint32_t job;
  } cases[] = {
      {"k50-0-3.aut", 0x82100004}, {"k50-1-6.aut", 0x82000007}, {"k50-0-7.aut", 0x82100000},
      {"k51-0-1.aut", 0x83100002}, {"k51-1-2.aut", 0x83000001}, {"k51-1-1.aut", 0x83000002},
      {"k52-1-2.aut", 0x8400000C}, {"k52-0-3.aut", 0x84100008}, {"k53-0-8.aut", 0x81100009},
      {"k53-0-2.aut", 0x81100002}, {"k54.aut", 0x1D000000},
      // SUL/JML and BASIC: family 0x85, as the program names PGTXTTOSUL and PGBASICTOTXT.
      {"k55-0-1.aut", 0x8500000D}, {"k55-1-2.aut", 0x8510000E},
      {"k56-1-5.aut", 0x06000045}, {"k56-2-1.aut", 0x06000061}, {"k56-0-10.aut", 0x0600002A},
      {"k56-1-6.aut", 0x06000000}, {"k57.aut", 131},           {"k58.aut", 0x06000082},
      {"k67.aut", 129},            {"k68.aut", 0x14000000},    {"k69.aut", 0x0600002B},
      {"k60.aut", 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = testsupport::ReadFileBytes(Fixture(c.file));
    // DecodeAutoRecord gets a bare pointer and no length, so the full record size is asserted
    // before it reads.
    ASSERT_EQ(data.size(), scriptapi::kAutoRecordBytes) << c.file;
    EXPECT_EQ(scriptapi::DecodeAutoRecord(data.data()).jobCode, c.job) << c.file;
  }
}

TEST(AutoRecord, FieldsReachTheEngineInRecordOrderThenTheJobRuns) {
  Bound b;
  // The name registered here must come back in the phase 1 entry checked at the end of the test.
  Engine().names[0x81100005u] = "PTOS->CSV";
  EXPECT_EQ(ConvMacro(Fixture("csv.aut").c_str()), 0);
  const std::vector<std::string>& c = Engine().calls;
  // 71 field calls, 12 option calls, then PG, SH and RUN make 86. The offsets 70, 71 and 83 below
  // rest on this count, so a field added to the record shifts them.
  ASSERT_EQ(c.size(), 71u + 12u + 3u);
  EXPECT_EQ(Slice(c, 0, 7),
            (std::vector<std::string>{"N ID=144", "S IF=CUSTMAST", "N IR=80", "N IB=240", "N KC=5",
                                      "S MF=C:\\OUT\\CUSTMAST.CSV", "S FF=C:\\FLD\\CUSTMAST.FLD"}));
  // WJ and SP have no word with code 0 in ConvParamTable, so a record can set numbers that the
  // macro words cannot.
  EXPECT_EQ(Slice(c, 7, 4), (std::vector<std::string>{"N WJ=0", "N DQ=1", "N SP=0", "N CH=3"}));
  // This entry and the next three are looked for anywhere in the log; their position is left open.
  EXPECT_NE(std::find(c.begin(), c.end(), "N RC=100000"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "N EV=-1"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "S SN=顧客"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "S VN=ABCDE"), c.end()) << "a full text field ends at its width";
  EXPECT_EQ(c[70], "N FT=2");
  // A record's options are expected as numbers, where SetConvParam sends most option words as
  // text. DKCHG is expected twice, and HDD_NO=385 is 0x181, the value SetHddNo builds for
  // "IDE-HDD1-1".
  EXPECT_EQ(Slice(c, 71, 12),
            (std::vector<std::string>{"N IBMFLG=49", "N FATJIS=48", "N FAT256=49", "N DKCHG=49",
                                      "N DKCHG=49", "N PTOS_HDD=49", "N HDD_NO=385", "N EOFWRT=49",
                                      "N DCOD=50", "N ITYPE=48", "N TRKFLG=49", "N CLDFLG=48"}));
  // The log shows PG as a signed number: 0x81100005 reads as -2129657851.
  EXPECT_EQ(Slice(c, 83, 3),
            (std::vector<std::string>{"N PG=-2129657851", "S SH=A1", "RUN"}));
  EXPECT_EQ(Phases().Lines(), "0:-2129657851 1:PTOS->CSV");
}

TEST(AutoRecord, NamesEndAtTheEngineFieldNotAtTheRecordSpan) {
  std::vector<uint8_t> data = testsupport::ReadFileBytes(Fixture("wide.aut"));
  ASSERT_EQ(data.size(), scriptapi::kAutoRecordBytes);
  const scriptapi::AutoRecord r = scriptapi::DecodeAutoRecord(data.data());
  // Each text closes with a letter that occurs once in it, so losing the last character shows up
  // just as taking one too many does. The lengths are 256, 18 and 32.
  struct Case {
    const char* key;
    std::string text;
  } cases[] = {{"FF", std::string(255, 'F') + "G"},
               {"CF", "ABCDEFGHIJKLMNOPQR"},
               {"SN", std::string(31, 'S') + "T"}};
  for (const Case& c : cases) {
    auto it = std::find_if(r.params.begin(), r.params.end(),
                           [&](const scriptapi::AutoParam& p) { return p.key == c.key; });
    ASSERT_NE(it, r.params.end()) << c.key;
    EXPECT_TRUE(it->isText) << c.key;
    EXPECT_EQ(it->text, c.text) << c.key;
  }
}

TEST(AutoRecord, SpreadsheetJobsGetTheirSheetOption) {
  struct Case {
    const char* file;
    const char* so;  // "" for none
  } cases[] = {{"k51-0-1.aut", "S SO=SR8192"}, {"k51-1-2.aut", "S SO=IV8192"},
               {"k51-1-1.aut", "S SO=IV65536"}, {"k53-0-8.aut", ""}};
  for (const Case& t : cases) {
    Bound b;
    b.host.answers = {};
    ConvMacro(Fixture(t.file).c_str());
    const std::vector<std::string>& c = Engine().calls;
    ASSERT_GE(c.size(), 3u);
    std::vector<std::string> tail = {"S SH=A1"};
    // SO belongs between SH and RUN. For k53-0-8 the tail is SH directly followed by RUN, which
    // shows that no SO was sent between them.
    if (*t.so) tail.push_back(t.so);
    tail.push_back("RUN");
    EXPECT_EQ(Slice(c, c.size() - tail.size(), tail.size()), tail) << t.file;
  }
}

TEST(AutoRecord, OldFormatsGoToTheSixteenBitProgramFromTheProductFolderOnly) {
  struct Case {
    const char* file;
    const char* oldFolder;
    bool programThere;
    int32_t result;
    bool started;
  } cases[] = {
      // A Word file named in lower case is still a Word file.
      {"k52-1-2.aut", "C:\\Velmora", true, 0, true},
      {"k52-1-2.aut", "c:\\velmora\\", true, 0, true},
      {"k53-0-2.aut", "C:\\Velmora", true, 0, true},
      {"k53-0-2.aut", "C:\\Velmora", false, 293, false},
      {"k53-0-2.aut", "C:\\Elsewhere", true, 293, false},
      {"k53-0-2.aut", "", true, 293, false},
  };
  // The folder must match without regard to case or a closing backslash. The right folder without
  // the program and the program in another folder both give 293, kErrNotVelmora16.
  for (const Case& t : cases) {
    Bound b;
    b.host.oldFolder = t.oldFolder;
    if (t.programThere) {
      b.host.existing[std::string(t.oldFolder) + (std::string(t.oldFolder).back() == '\\' ? "" : "\\") +
                      "ZelkAUTO.EXE"] = 1;
    }
    EXPECT_EQ(ConvMacro(Fixture(t.file).c_str()), t.result) << t.file << " " << t.oldFolder;
    EXPECT_EQ(b.host.started.size(), t.started ? 1u : 0u) << t.file << " " << t.oldFolder;
    if (t.started) {
      EXPECT_NE(b.host.started[0].find("ZelkAUTO.EXE | SHORT:"), std::string::npos);
    }
    // These records decode to a job code, yet the engine must not run it, whether or not the
    // 16-bit program was started.
    EXPECT_EQ(std::count(Engine().calls.begin(), Engine().calls.end(), "RUN"), 0) << t.file;
    ASSERT_EQ(b.host.boxes.size(), 1u);
    // Eight bytes cover two double-byte characters, the bar and "MS-": 4 + 1 + 3. This counts on
    // literals compiled as Shift-JIS.
    EXPECT_EQ(b.host.boxes[0].substr(0, 8), "確認|MS-");
  }
}

TEST(AutoRecord, SecondRecordAsksAndShortFilesAreUnreadable) {
  Bound b;
  std::string lower = Fixture("k54.aut");
  EXPECT_EQ(ConvMacro(lower.c_str()), 0);
  EXPECT_TRUE(b.host.boxes.empty());
  // Answering No is a normal outcome: the result stays 0, and the call count taken beforehand must
  // not grow.
  b.host.answers = {scriptapi::kIdNo};
  size_t calls = Engine().calls.size();
  EXPECT_EQ(ConvMacro(lower.c_str()), 0);
  ASSERT_EQ(b.host.boxes.size(), 1u);
  EXPECT_EQ(b.host.boxes[0], "確認|オート変換を実行します\nよろしいですか？|36");
  EXPECT_EQ(Engine().calls.size(), calls) << "No runs nothing";
  // The flag outlives a single ConvMacro call, so it is cleared to let the next file start as a
  // first record. A short file and a missing one share the code 999, kErrAutoUnreadable.
  scriptapi::AutoRecordRan() = false;
  EXPECT_EQ(ConvMacro(Fixture("short.aut").c_str()), 999);
  EXPECT_EQ(ConvMacro(Fixture("missing.aut").c_str()), 999);
}

TEST(FileKinds, EditorFilesStartTheirEditorJobs) {
  struct Case {
    const char* name;
    const char* key;
    const char* job;
    const char* title;
  } cases[] = {{"a.fld", "FF", "129", "ﾌｨｰﾙﾄﾞ情報設定"},
               {"B.MLT", "FF", "130", "ﾏﾙﾁﾚｲｱｳﾄ設定"},
               {"c.Ktb", "GF", "131", "特殊漢字設定"}};
  for (const Case& t : cases) {
    Bound b;
    // 84 is kErrOk; ConvMacro is expected to report this engine answer as 0.
    Engine().runAnswer = 84;
    EXPECT_EQ(ConvMacro(t.name), 0);
    // The log must hold exactly three calls, with the file name in the caller's spelling, although
    // its extension is recognised in any mix of case.
    EXPECT_EQ(Engine().calls, (std::vector<std::string>{std::string("S ") + t.key + "=" + t.name,
                                                        std::string("N PG=") + t.job, "RUN"}));
    EXPECT_EQ(Phases().Lines(), std::string("0:") + t.job + " 1:" + t.title);
  }
}
