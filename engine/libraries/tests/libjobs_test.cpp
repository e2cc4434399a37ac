// The library jobs as the main program runs them: UtilityDLL with a recording host, on the
// PTOS volume that the fixture maker builds (SYS@BAS of both types on drives 0 and 1, SUL
// and JML libraries on drive 2). Members go to text files and back; what a job stored is
// read back through the jobs and the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/codetbl.h"
#include "common/osfile_fault.h"
#include "engine/core/tests/enginetest.h"
#include "engine/libraries/libxfm.h"
#include "engine/utilities/utilities.h"
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace {

using enginetest::Log;

int g_cancelAt = -1;  // IsCancel answers yes from this call on
int g_cancelCalls = 0;
int32_t CountingCancel() {
  ++g_cancelCalls;
  return g_cancelAt >= 0 && g_cancelCalls >= g_cancelAt ? 1 : 0;
}

class LibJobs : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Clean();
    img_ = Path("libs.img");
    testsupport::WriteFileBytes(
        img_, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/libs-fixtures/libs.img"));
    std::string ini = Path("rawfdd.ini");
    testsupport::WriteFileBytes(ini, "[hd0]\nimage = " + img_ +
                                         "\nformat = hdd\nsectorsize = 256\nheads = 2\nsectors = 32\n");
    rawfdd::SetSettingsFile(ini);
    g_cancelAt = -1;
    g_cancelCalls = 0;
  }
  void TearDown() override {
    Clean();
    rawfdd::Reset();
    EngineTest::TearDown();
  }
  static void Clean() {
    close_bas();
    utl::ResetState();
    diskette::ResetState();
    record::ResetState();
    ptos::ResetState();
    codes::ResetState();
  }
  static void Put(char* field, const std::string& text, size_t n) {
    std::memset(field, 0, n);
    std::memcpy(field, text.data(), std::min(n, text.size()));
  }
  // The diskettes of the fixture maker in drives 0x90 (new-type SYS@BAS, SUL and JML
  // libraries) and 0x91 (old-type SYS@BAS) in place of the PTOS volume.
  void UseDiskettes() {
    std::string ini = Path("rawfdd.ini"), text;
    const char* stems[] = {"libdisk", "libdisk-old"};
    for (int u = 0; u < 2; ++u) {
      std::string img = Path(std::string(stems[u]) + ".d88");
      testsupport::WriteFileBytes(img, testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                                  "/libs-fixtures/" + stems[u] +
                                                                  ".d88"));
      text += "[fd" + std::to_string(u) + "]\nletter = " + char('A' + u) + "\nimage = " + img + "\n";
    }
    testsupport::WriteFileBytes(ini, text);
    rawfdd::Reset();
    rawfdd::SetSettingsFile(ini);
    ptos_ = false;
  }
  uint32_t Run(uint32_t code, uint16_t drive, const std::function<void(PrmSet&)>& fill = nullptr) {
    Defaults(&set_, code);
    if (ptos_) {
      set_.opt.PTOS_HDD = '1';
      set_.opt.HDD_NO = 0x80;
    }
    set_.opt.EOFWRT = '0';
    set_.prm.ID = drive;
    set_.prm.DM = 2;
    set_.prm.KC = 1;
    if (fill) fill(set_);
    host_ = enginetest::MakeHost(&set_, nullptr);
    if (g_cancelAt >= 0) host_.IsCancel = CountingCancel;
    return UtilityDLL(&host_);
  }
  // A BASIC member to a text file: the message, and the file's bytes in *text.
  uint32_t BasToText(uint16_t drive, const char* member, std::string* text,
                     const std::function<void(PrmSet&)>& more = nullptr) {
    std::string out = Path("bas.txt");
    std::remove(out.c_str());
    uint32_t m = Run(0x8510000e, drive, [&](PrmSet& s) {
      Put(s.prm.BF, member, 8);
      Put(s.prm.MF, out, 256);
      if (more) more(s);
    });
    if (text) text->assign(Bytes(out));
    return m;
  }
  uint32_t TextToBas(uint16_t drive, const char* member, const std::string& text,
                     const std::function<void(PrmSet&)>& more = nullptr) {
    std::string in = Path("in.txt");
    testsupport::WriteFileBytes(in, text);
    return Run(0x8500000e, drive, [&](PrmSet& s) {
      Put(s.prm.BF, member, 8);
      Put(s.prm.MF, in, 256);
      if (more) more(s);
    });
  }
  uint32_t SulToText(const char* lib, const char* member, std::string* text,
                     const std::function<void(PrmSet&)>& more = nullptr) {
    std::string out = Path("sul.txt");
    std::remove(out.c_str());
    uint32_t m = Run(0x8510000d, sulDrive_, [&](PrmSet& s) {
      Put(s.prm.SF, lib, 8);
      Put(s.prm.SM, member, 8);
      Put(s.prm.MF, out, 256);
      if (more) more(s);
    });
    if (text) text->assign(Bytes(out));
    return m;
  }
  uint32_t TextToSul(const char* lib, const char* member, int type, const std::string& text,
                     const std::function<void(PrmSet&)>& more = nullptr) {
    std::string in = Path("in.txt");
    testsupport::WriteFileBytes(in, text);
    return Run(0x8500000d, sulDrive_, [&](PrmSet& s) {
      Put(s.prm.SF, lib, 8);
      Put(s.prm.SM, member, 8);
      Put(s.prm.MF, in, 256);
      s.prm.TT = int16_t(type);
      if (more) more(s);
    });
  }
  // The names a list job puts into the file list.
  std::vector<std::string> List(uint32_t code, uint16_t drive, const char* lib, uint32_t* msg) {
    *msg = Run(code, drive, [&](PrmSet& s) { Put(s.prm.SF, lib, 8); });
    std::vector<std::string> out;
    for (int i = 0; i < set_.fil.count; ++i) out.emplace_back(set_.fil.name[i], 8);
    return out;
  }
  static std::string Bytes(const std::string& path) {
    auto b = testsupport::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }
  bool Exists(const std::string& name) const {
    std::FILE* f = std::fopen(Path(name).c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }

  std::string img_;
  bool ptos_ = true;
  uint16_t sulDrive_ = 2;
  PrmSet set_;
  tagSCRIPTAPIPRM host_;
};

TEST_F(LibJobs, EveryLibraryJobIsRegistered) {
  for (uint32_t code : {0x8510000du, 0x8500000du, 0x8510000eu, 0x8500000eu, 0x1F000000u,
                        0x20000000u, 0x06000043u, 0x06000044u, 0x06000045u, 0x06000063u,
                        0x06000064u, 0x06000065u})
    EXPECT_NE(CodeTblGet(code), nullptr) << std::hex << code;
}

TEST_F(LibJobs, BasicMembersToText) {
  std::string t;
  EXPECT_EQ(BasToText(0, "prog", &t, [](PrmSet& s) { s.opt.EOFWRT = '1'; }), 0u);
  EXPECT_EQ(t, "10 PRINT\r\n20 END\r\n\x1A");
  EXPECT_EQ(BasToText(1, "OLD2", &t), 0u);  // the old type reads as well
  EXPECT_EQ(t, "1 REM\r\n");
  EXPECT_EQ(BasToText(1, "OLDP", &t), 0u);
  EXPECT_EQ(t.substr(t.size() - 9), "LINE 29\r\n");
  struct Case {
    const char* member;
    uint32_t want;
    bool fileMade;
  } cases[] = {
      {"EMPTY", 89, true},   // nothing converted: an empty text file
      {"BIN", 56, false},    // binary member: refused before the text file is made
      {"NONE", 1, false},    // no such member
      {"", 82, false},       // no member name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BasToText(0, c.member, nullptr), c.want) << c.member;
    EXPECT_EQ(Exists("bas.txt"), c.fileMade) << c.member;
  }
  EXPECT_EQ(BasToText(3, "PROG", nullptr), 47u);  // no SYS@BAS on that drive
  // A text file that exists, with "refuse": message 28, the file untouched.
  testsupport::WriteFileBytes(Path("bas.txt"), std::string("KEEP"));
  EXPECT_EQ(Run(0x8510000e, 0, [&](PrmSet& s) {
              Put(s.prm.BF, "PROG", 8);
              Put(s.prm.MF, Path("bas.txt"), 256);
              s.prm.DM = 1;
            }),
            28u);
  EXPECT_EQ(Bytes(Path("bas.txt")), "KEEP");
}

TEST_F(LibJobs, CancelBeforeTheFirstLineLeavesAnEmptyTextFile) {
  g_cancelAt = 1;
  std::string t = "x";
  EXPECT_EQ(BasToText(0, "PROG", &t), 89u);
  EXPECT_EQ(t, "");
}

TEST_F(LibJobs, TextToNewBasicMember) {
  ASSERT_EQ(TextToBas(0, "newp", "10 A=1   \r\n20 PRINT A\r\n"), 0u);
  std::string t;
  EXPECT_EQ(BasToText(0, "NEWP", &t), 0u);
  EXPECT_EQ(t, "10 A=1\r\n20 PRINT A\r\n");  // trailing blanks are not stored
  EXPECT_EQ(BasToText(0, "PROG", &t), 0u);   // the other members stay
  EXPECT_EQ(t, "10 PRINT\r\n20 END\r\n");
  // An empty text: message 89, and a member of that name with no records.
  EXPECT_EQ(TextToBas(0, "NOTHING", ""), 89u);
  uint32_t msg;
  auto names = List(0x20000000, 0, "", &msg);
  EXPECT_EQ(msg, 0u);
  EXPECT_EQ(names, (std::vector<std::string>{"PROG    ", "EMPTY   ", "BIN     ", "NEWP    ",
                                             "NOTHING "}));
  EXPECT_EQ(TextToBas(1, "NEWP", "1 REM\r\n"), 78u);  // the old type is not written
}

TEST_F(LibJobs, ReplacingABasicMemberAsksFirst) {
  // Answer 906 replaces the member, any other answer keeps it.
  Log().answers = {905};
  EXPECT_EQ(TextToBas(0, "PROG", "1 NEW\r\n", [](PrmSet& s) { s.prm.DM = 0; }), 3u);
  EXPECT_EQ(Log().messages, std::vector<int>{510});
  std::string t;
  EXPECT_EQ(BasToText(0, "PROG", &t), 0u);
  EXPECT_EQ(t, "10 PRINT\r\n20 END\r\n");
  Log().answers = {906};
  EXPECT_EQ(TextToBas(0, "PROG", "1 NEW\r\n", [](PrmSet& s) { s.prm.DM = 0; }), 0u);
  EXPECT_EQ(BasToText(0, "PROG", &t), 0u);
  EXPECT_EQ(t, "1 NEW\r\n");
  uint32_t msg;
  EXPECT_EQ(List(0x20000000, 0, "", &msg).size(), 3u);  // replaced, not added
  EXPECT_EQ(TextToBas(0, "PROG", "2 X\r\n", [](PrmSet& s) { s.prm.DM = 1; }), 3u);
}

TEST_F(LibJobs, ABasicReplaceThatStopsPartWayLeavesTheOldMemberWhole) {
  // A line too long to read ends the conversion with an error after the first line.
  std::string text = "1 FIRST\r\n" + std::string(9000, 'A') + "\r\n3 LAST\r\n";
  EXPECT_EQ(TextToBas(0, "PROG", text), 27u);
  std::string t;
  EXPECT_EQ(BasToText(0, "PROG", &t), 0u);
  EXPECT_EQ(t, "10 PRINT\r\n20 END\r\n");
  // Cancelled after the first line.
  g_cancelAt = 2;
  EXPECT_EQ(TextToBas(0, "PROG", "1 A\r\n2 B\r\n3 C\r\n"), 0u);
  g_cancelAt = -1;
  EXPECT_EQ(BasToText(0, "PROG", &t), 0u);
  EXPECT_EQ(t, "10 PRINT\r\n20 END\r\n");
  // A new member cancelled part-way keeps what was written.
  g_cancelAt = 2;
  g_cancelCalls = 0;
  EXPECT_EQ(TextToBas(0, "PART", "1 A\r\n2 B\r\n3 C\r\n"), 0u);
  g_cancelAt = -1;
  EXPECT_EQ(BasToText(0, "PART", &t), 0u);
  EXPECT_EQ(t, "1 A\r\n");
}

TEST_F(LibJobs, SulAndJmlMembersToText) {
  std::string t;
  EXPECT_EQ(SulToText("SRC", "a", &t, [](PrmSet& s) { s.opt.EOFWRT = '1'; }), 0u);
  EXPECT_EQ(t, "X\r\nY\r\n\x1A");
  EXPECT_EQ(SulToText("SRC", "B", &t), 0u);  // 25 lines running across records
  std::string want;
  for (int i = 0; i < 25; ++i) want += "LINE " + std::to_string(i) + "\r\n";
  EXPECT_EQ(t, want);
  EXPECT_EQ(SulToText("JOB", "J", &t), 0u);
  want.clear();
  for (int i = 0; i < 7; ++i) want += "LINE " + std::to_string(i) + "\r\n";
  EXPECT_EQ(t, want);
  struct Case {
    const char* lib;
    const char* member;
    uint32_t want;
  } cases[] = {
      {"SRC", "NONE", 68},     // member not found
      {"NOLIB", "A", 42},      // library file not found
      {"WIDEREC", "A", 54},    // not a library: its directory cannot be read
  };
  for (const Case& c : cases) EXPECT_EQ(SulToText(c.lib, c.member, nullptr), c.want) << c.lib;
}

TEST_F(LibJobs, TextToSulMembers) {
  const std::string line80(80, 'Q');
  ASSERT_EQ(TextToSul("SRC", "NEW", 1, "ONE  \r\n\r\n" + line80 + "\r\nLAST\r\n"), 0u);
  std::string t;
  EXPECT_EQ(SulToText("SRC", "NEW", &t), 0u);
  EXPECT_EQ(t, "ONE\r\n\r\n" + line80 + "\r\nLAST\r\n");  // an empty line is a blank, shown empty
  EXPECT_EQ(SulToText("SRC", "B", &t), 0u);                // the members below stay whole
  EXPECT_EQ(t.substr(0, 8), "LINE 0\r\n");
  uint32_t msg;
  EXPECT_EQ(List(0x1F000000, 2, "SRC", &msg),
            (std::vector<std::string>{"A       ", "B       ", "NEW     "}));
  // Refusals leave the library as it was.
  struct Case {
    const char* lib;
    int type;
    std::string text;
    uint32_t want;
  } cases[] = {
      {"SRC", 1, line80 + "Q\r\n", 72},  // 81 bytes
      {"SRC", 5, "A\r\n", 70},           // a JML type into a SUL library
      {"JOB", 1, "A\r\n", 70},
      {"SRC", 1, "", 89},                // an empty text
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextToSul(c.lib, "BAD", c.type, c.text), c.want) << c.text.size();
  EXPECT_EQ(List(0x1F000000, 2, "SRC", &msg).size(), 3u);
  EXPECT_EQ(TextToSul("SRC", "A", 1, "Z\r\n", [](PrmSet& s) { s.prm.DM = 1; }), 63u);
}

TEST_F(LibJobs, JmlTextOfSevenLinesTakesThreeRecords) {
  ASSERT_EQ(TextToSul("JOB", "K", 6, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n"), 0u);
  std::string t;
  EXPECT_EQ(SulToText("JOB", "K", &t), 0u);
  EXPECT_EQ(t, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n");
  libdir_s* dir = new libdir_s;
  ASSERT_EQ(SulCtlg(2, "JOB", dir), 0);
  int k = 0;
  while (k < dir->loaded && std::memcmp(dir->meb[k].name, "K       ", 8) != 0) ++k;
  ASSERT_LT(k, dir->loaded);
  EXPECT_EQ(dir->meb[k].records, 3);
  EXPECT_EQ(dir->meb[k].lines, 7);
  EXPECT_EQ(dir->meb[k].last - dir->meb[k].first, 2);
  EXPECT_EQ(dir->meb[k].type, 0);
  // The last record holds the seventh line, then zeros.
  ibm_drvmod_set(0, 1, 0x0080);
  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(2, &h, 65535), 3);
  std::snprintf(h.fname, sizeof(h.fname), "JOB     ");
  h.ptdrv = 2;
  ASSERT_EQ(ibm_open(&h), 0);
  uint8_t rec[256];
  ASSERT_EQ(ibm_read(&h, int32_t(dir->meb[k].last) + 1, rec), 0);
  ibm_close(&h);
  ibm_drv_term(&h);
  EXPECT_EQ(rec[0], a_i(80));
  EXPECT_EQ(rec[1], a_i('L'));
  EXPECT_EQ(std::vector<uint8_t>(rec + 81, rec + 256), std::vector<uint8_t>(175, 0));
  delete dir;
}

TEST_F(LibJobs, ASulReplaceIsWrittenBesideTheOldMember) {
  // The replace that fails part-way (a line of 81 bytes after the first record is full)
  // leaves A as it was; the one that succeeds switches to the new text.
  std::string many;
  for (int i = 0; i < 10; ++i) many += std::string(60, char('A' + i)) + "\r\n";
  EXPECT_EQ(TextToSul("SRC", "A", 1, many + std::string(81, 'Z') + "\r\n"), 72u);
  std::string t;
  EXPECT_EQ(SulToText("SRC", "A", &t), 0u);
  EXPECT_EQ(t, "X\r\nY\r\n");
  g_cancelAt = 3;  // cancelled after two lines
  EXPECT_EQ(TextToSul("SRC", "A", 1, many), 0u);
  g_cancelAt = -1;
  EXPECT_EQ(SulToText("SRC", "A", &t), 0u);
  EXPECT_EQ(t, "X\r\nY\r\n");
  EXPECT_EQ(TextToSul("SRC", "A", 2, "KEEP  \r\n"), 0u);  // type 2 keeps trailing blanks
  EXPECT_EQ(SulToText("SRC", "A", &t), 0u);
  EXPECT_EQ(t, "KEEP\r\n");  // shown without them
  uint32_t msg;
  EXPECT_EQ(List(0x1F000000, 2, "SRC", &msg).size(), 2u);
  EXPECT_EQ(SulToText("SRC", "B", &t), 0u);
  EXPECT_EQ(t.substr(t.size() - 9), "LINE 24\r\n");
}

// A text file that cannot be read to its end: the BASIC and SUL conversions into a library
// end with the text's read error (BASIC 1200, message 27; SUL 1202, message 25, as the
// text that cannot be opened) and store nothing, so the member they replace stays whole.
// Each read of the job fails in turn (the library's as well); those of the text are the one
// of the BASIC conversion and the two of the SUL one (its measure, then its conversion).
class ReadFail : public LibJobs {
 protected:
  // The library volume as the fixture made it (the drive layer lets the image go first).
  void Fresh() {
    Clean();
    rawfdd::Reset();
    ASSERT_TRUE(testsupport::WriteFileBytes(
        img_, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/libs-fixtures/libs.img")));
    rawfdd::SetSettingsFile(Path("rawfdd.ini"));
  }
};

TEST_F(ReadFail, LibraryMemberFromATextThatFailsReportsTheReadErrorAndKeepsTheOldMember) {
  struct Case {
    const char* what;
    std::function<uint32_t()> convert;
    std::function<uint32_t(std::string*)> member;
    std::string old;
    uint32_t message;
    uint32_t textReads;
  } cases[] = {
      {"BASIC", [&] { return TextToBas(0, "PROG", "1 A\r\n2 B\r\n"); },
       [&](std::string* t) { return BasToText(0, "PROG", t); }, "10 PRINT\r\n20 END\r\n", 27, 1},
      {"SUL", [&] { return TextToSul("SRC", "A", 1, "NEW\r\nTEXT\r\n"); },
       [&](std::string* t) { return SulToText("SRC", "A", t); }, "X\r\nY\r\n", 25, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    uint32_t reads;
    {
      osfile::fault::Scope count(osfile::kOpRead, 0);
      ASSERT_EQ(c.convert(), 0u);
      reads = osfile::fault::Seen();
    }
    uint32_t failedText = 0;
    for (uint32_t failAt = 1; failAt <= reads; ++failAt) {
      SCOPED_TRACE(failAt);
      Fresh();
      uint32_t m;
      {
        osfile::fault::Scope fault(osfile::kOpRead, failAt, osfile::kErrGenFailure, false);
        m = c.convert();
      }
      if (m != c.message) continue;  // a read of the library
      ++failedText;
      std::string t;
      EXPECT_EQ(c.member(&t), 0u);
      EXPECT_EQ(t, c.old);
    }
    EXPECT_EQ(failedText, c.textReads);
  }
}

TEST_F(LibJobs, SulTypeView) {
  // Full-width blanks at a line's end stay in the view; the conversion to text drops them.
  ASSERT_EQ(TextToSul("SRC", "FW", 2, "AB\x81\x40\x81\x40\r\n"), 0u);  // type 2 keeps them
  std::string t;
  EXPECT_EQ(SulToText("SRC", "FW", &t), 0u);
  EXPECT_EQ(t, "AB\r\n");
  ibm_drvmod_set(0, 1, 0x0080);
  ASSERT_EQ(SulTypeInit(2, "SRC", "FW", 0x10000), 0);
  EXPECT_EQ(std::string(SulTypeGetData(), size_t(SulTypeGetSize())), std::string("AB\x81\x40\x81\x40\0", 7));
  SulTypeTerm();
  ASSERT_EQ(SulTypeInit(2, "SRC", "a", 0x10000), 0);
  EXPECT_EQ(SulTypeGetRec(), 2);
  EXPECT_EQ(SulTypeGetSize(), 4);
  EXPECT_EQ(std::string(SulTypeGetData(), 4), std::string("X\0Y\0", 4));
  SulTypeTerm();
  EXPECT_EQ(SulTypeGetData(), nullptr);
  // A block of 10 bytes holds the first 10 characters of a long line, without a NUL.
  ASSERT_EQ(SulTypeInit(2, "SRC", "B", 10), 0);
  EXPECT_EQ(SulTypeGetSize(), 10);
  EXPECT_EQ(SulTypeGetRec(), 2);
  EXPECT_EQ(std::string(SulTypeGetData(), 10), std::string("LINE 0\0LIN", 10));
  SulTypeTerm();
  ASSERT_EQ(SulTypeInit(2, "JOB", "J", 0x10000), 0);
  EXPECT_EQ(SulTypeGetRec(), 7);
  SulTypeTerm();
  EXPECT_EQ(SulTypeInit(2, "SRC", "NONE", 0x10000), 1141);
  EXPECT_EQ(SulTypeGetData(), nullptr);
}

TEST_F(LibJobs, LibraryUtilities) {
  uint32_t msg;
  EXPECT_EQ(List(0x1F000000, 2, "SRC", &msg), (std::vector<std::string>{"A       ", "B       "}));
  EXPECT_EQ(msg, 0u);
  EXPECT_EQ(Run(0x06000043, 2, [&](PrmSet& s) {
              Put(s.prm.SF, "SRC", 8);
              Put(s.prm.SM, "a", 8);
            }),
            84u);
  EXPECT_EQ(List(0x1F000000, 2, "SRC", &msg), std::vector<std::string>{"B       "});
  EXPECT_EQ(Run(0x06000043, 2, [&](PrmSet& s) {
              Put(s.prm.SF, "SRC", 8);
              Put(s.prm.SM, "A", 8);
            }),
            68u);
  EXPECT_EQ(Run(0x06000044, 2, [&](PrmSet& s) { Put(s.prm.SF, "SRC", 8); }), 84u);
  EXPECT_TRUE(List(0x1F000000, 2, "SRC", &msg).empty());
  EXPECT_EQ(msg, 68u);  // an empty library
  EXPECT_EQ(Run(0x06000045, 2, [&](PrmSet& s) {
              Put(s.prm.SF, "FRESH", 8);
              s.prm.FT = 2;
              s.prm.SC = 30;
            }),
            84u);
  List(0x1F000000, 2, "FRESH", &msg);
  EXPECT_EQ(msg, 68u);
  ASSERT_EQ(TextToSul("FRESH", "J1", 5, "JOB LINE\r\n"), 0u);  // a JML library: type 5
  std::string t;
  EXPECT_EQ(SulToText("FRESH", "J1", &t), 0u);
  EXPECT_EQ(t, "JOB LINE\r\n");

  // SYS@BAS: delete, initialise, allocate.
  EXPECT_EQ(Run(0x06000063, 0, [&](PrmSet& s) { Put(s.prm.BF, "prog", 8); }), 84u);
  EXPECT_EQ(List(0x20000000, 0, "", &msg), (std::vector<std::string>{"EMPTY   ", "BIN     "}));
  EXPECT_EQ(Run(0x06000063, 0, [&](PrmSet& s) { Put(s.prm.BF, "PROG", 8); }), 1u);
  EXPECT_EQ(Run(0x06000063, 1, [&](PrmSet& s) { Put(s.prm.BF, "OLDP", 8); }), 78u);
  EXPECT_EQ(Run(0x06000064, 0), 84u);
  EXPECT_TRUE(List(0x20000000, 0, "", &msg).empty());
  EXPECT_EQ(msg, 1u);  // an empty BASIC library
  EXPECT_EQ(Run(0x06000065, 0, [](PrmSet& s) { s.prm.SS = 100; }), 3u);  // SYS@BAS exists
  EXPECT_EQ(Run(0x06000065, 3, [](PrmSet& s) { s.prm.SS = 77; }), 53u);
  EXPECT_EQ(Run(0x06000065, 3, [](PrmSet& s) { s.prm.SS = 104; }), 84u);
  List(0x20000000, 3, "", &msg);
  EXPECT_EQ(msg, 1u);
  ASSERT_EQ(TextToBas(3, "FIRST", "1 X\r\n"), 0u);
  EXPECT_EQ(BasToText(3, "FIRST", &t), 0u);
  EXPECT_EQ(t, "1 X\r\n");
}

TEST_F(LibJobs, CommunicationDataIsALibraryInAPcFile) {
  // A SUL library held in a PC file: header, an empty index and directory, member space.
  std::vector<uint8_t> f(256 * 21, 0);
  sullib::Header(f.data(), 1, 20);
  sullib::EmptyIndex(f.data() + 256);
  sullib::EmptyDirectory(f.data() + 512);
  const std::string lib = Path("comm.lib");
  testsupport::WriteFileBytes(lib, f);
  auto comm = [&](PrmSet& s) {
    s.opt.IBMFLG = '1';
    Put(s.prm.MIF, lib, 256);
  };
  ASSERT_EQ(TextToSul("SRC", "M1", 1, "HELLO\r\nWORLD\r\n", comm), 0u);
  std::string t;
  EXPECT_EQ(SulToText("SRC", "M1", &t, comm), 0u);
  EXPECT_EQ(t, "HELLO\r\nWORLD\r\n");
  EXPECT_EQ(SulToText("SRC", "A", &t, comm), 68u);  // not the volume's library
  auto bytes = testsupport::ReadFileBytes(lib);
  ASSERT_EQ(bytes.size(), f.size());
  EXPECT_EQ(bytes[59], 1);  // the header counts the member
}

TEST_F(LibJobs, LibrariesOnADiskette) {
  UseDiskettes();
  sulDrive_ = 0x90;
  uint32_t msg;
  EXPECT_EQ(List(0x20000000, 0x90, "", &msg), (std::vector<std::string>{"PROG    ", "BIN     "}));
  EXPECT_EQ(List(0x20000000, 0x91, "", &msg), (std::vector<std::string>{"OLDP    ", "OLD2    "}));
  EXPECT_EQ(List(0x1F000000, 0x90, "SRC", &msg),
            (std::vector<std::string>{"A       ", "B       ", "LONG    "}));
  std::string t;
  // The sixth line starts at byte 250 of a record and ends in the next one.
  EXPECT_EQ(SulToText("SRC", "LONG", &t), 0u);
  std::string want;
  for (int i = 0; i < 6; ++i) want += "L" + std::to_string(i) + std::string(47, '-') + "\r\n";
  EXPECT_EQ(t, want + "TAIL\r\n");
  EXPECT_EQ(BasToText(0x90, "PROG", &t), 0u);
  EXPECT_EQ(t, "10 PRINT\r\n20 END\r\n");
  EXPECT_EQ(BasToText(0x91, "OLD2", &t), 0u);
  EXPECT_EQ(t, "1 REM\r\n");
  ASSERT_EQ(TextToBas(0x90, "PROG", "1 NEW\r\n"), 0u);
  EXPECT_EQ(BasToText(0x90, "PROG", &t), 0u);
  EXPECT_EQ(t, "1 NEW\r\n");
  EXPECT_EQ(SulToText("SRC", "A", &t), 0u);
  EXPECT_EQ(t, "X\r\nY\r\n");
  ASSERT_EQ(TextToSul("SRC", "C", 1, "NEW LINE\r\n"), 0u);
  EXPECT_EQ(SulToText("SRC", "C", &t), 0u);
  EXPECT_EQ(t, "NEW LINE\r\n");
  EXPECT_EQ(SulToText("JOB", "J", &t), 0u);
  EXPECT_EQ(t.substr(0, 8), "LINE 0\r\n");
  EXPECT_EQ(Run(0x06000043, 0x90, [&](PrmSet& s) {
              Put(s.prm.SF, "SRC", 8);
              Put(s.prm.SM, "B", 8);
            }),
            84u);
  EXPECT_EQ(List(0x1F000000, 0x90, "SRC", &msg),
            (std::vector<std::string>{"A       ", "C       ", "LONG    "}));
  EXPECT_EQ(Run(0x06000064, 0x90), 84u);
  List(0x20000000, 0x90, "", &msg);
  EXPECT_EQ(msg, 1u);
}

}  // namespace
