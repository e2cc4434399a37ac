// The RERARID jobs as the main program runs them: ConvertDLL and UtilityDLL with a recording
// host over libraries that tools/mksysdoc makes, in a PC file, on a diskette image and on a
// PTOS volume (tools/mkimage and tools/mkptos lay the same library out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tests/enginetest.h"
#include "engine/document/lanw.h"
#include "engine/document/lanwjob.h"
#include "engine/document/lwdoc.h"
#include "engine/utilities/utilities.h"
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace {

using enginetest::Log;

// Use and Blocks both branch on this value: Use lays out the matching files, and Blocks fills the
// job fields that point at them.
enum Medium { kPc, kDisk, kPtos };

// Use comes first, because it sets medium_ and lib_, which Blocks reads for every later job. Each
// job refills set_ from scratch, so nothing a test changed for one job carries into the next. The
// list and the host block are members because the job works through pointers to them.
class LanwJobs : public enginetest::EngineTest, public ::testing::WithParamInterface<Medium> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Clean();
  }
  void TearDown() override {
    Clean();
    rawfdd::Reset();
    EngineTest::TearDown();
  }
  // These modules keep their state outside the fixture, so it is cleared on both sides of a test;
  // otherwise an open library could reach the next one.
  static void Clean() {
    LwDocClose();
    utl::ResetState();
    diskette::ResetState();
    record::ResetState();
    ptos::ResetState();
    codes::ResetState();
  }
  // The rest of the field is zeroed, and a text of n bytes or more fills it with no terminator.
  // "FIRST" in a 10-byte field leaves five zero bytes, while the names read back from a library
  // are padded with blanks.
  static void Put(char* field, const std::string& text, size_t n) {
    std::memset(field, 0, n);
    std::memcpy(field, text.data(), std::min(n, text.size()));
  }
  // The library of a fixture on the medium: a PC file, or the diskette or PTOS volume that
  // holds the library of lib.desc.
  void Use(Medium m, const std::string& stem = "lib", bool blank = false) {
    medium_ = m;
    const std::string fx = testsupport::BinaryDir() + "/doc-fixtures/";
    // Only a PC file follows stem; the other two media pick their image by blank alone.
    if (m == kPc) {
      lib_ = Path(stem + ".doc");
      testsupport::WriteFileBytes(lib_, testsupport::ReadFileBytes(fx + stem + ".doc"));
      return;
    }
    const std::string file = std::string(blank ? "blank" : "doc") + (m == kDisk ? ".d88" : ".img");
    std::string img = Path(file);
    testsupport::WriteFileBytes(img, testsupport::ReadFileBytes(fx + file));
    image_ = img;
    std::string ini = Path("rawfdd.ini");
    // protect_ goes into the diskette section only, so a test must set it before it calls Use. The
    // PTOS image carries no geometry here, so its sector size, heads and sectors are spelled out.
    testsupport::WriteFileBytes(
        ini, m == kDisk ? "[fd0]\nletter = A\nimage = " + img + "\n" + protect_
                        : "[hd0]\nimage = " + img +
                              "\nformat = hdd\nsectorsize = 256\nheads = 2\nsectors = 32\n");
    // A test may call Use again with the same file names, so the drive layer is reset before it is
    // pointed at the rewritten settings.
    rawfdd::Reset();
    rawfdd::SetSettingsFile(ini);
    // The same number as HDD_NO in Blocks; the two must agree for the job to find the volume.
    if (m == kPtos) sys.hddEntries = {0x80};
  }
  // The order is defaults, then mode 2, then the medium, then fill. As fill runs last, a test can
  // override all of them, as the overwrite tests do with DM = 0.
  void Blocks(uint32_t code, const std::function<void(PrmSet&)>& fill) {
    Defaults(&set_, code);
    set_.prm.DM = 2;
    if (medium_ == kPc) {
      set_.opt.IBMFLG = '1';
      Put(set_.prm.MIF, lib_, sizeof set_.prm.MIF);
    } else if (medium_ == kDisk) {
      set_.prm.BD = 0x90;
    } else {
      set_.opt.PTOS_HDD = '1';
      set_.opt.HDD_NO = 0x80;
      set_.prm.BD = 0;
    }
    if (fill) fill(set_);
  }
  // The list is built after Blocks so that it starts from the filled blocks, and it stays in list_
  // because the host gets only a bare pointer.
  uint32_t Convert(uint32_t code, const std::function<void(PrmSet&)>& fill = nullptr) {
    Blocks(code, fill);
    list_ = std::make_unique<CConvList>(&set_.prm, &set_.opt, &set_.fil, &set_.lfsel,
                                        &set_.lwsel);
    host_ = enginetest::MakeHost(&set_, list_.get());
    return ConvertDLL(&host_);
  }
  uint32_t Utility(uint32_t code, const std::function<void(PrmSet&)>& fill = nullptr) {
    Blocks(code, fill);
    host_ = enginetest::MakeHost(&set_, nullptr);
    // The list job writes its result here; Names and the tests read it after the call.
    host_.lwdoc = &dir_;
    return UtilityDLL(&host_);
  }
  // Runs more after its own settings, so a caller can change any of them for one export.
  uint32_t Export(const char* name, const std::string& out,
                  const std::function<void(PrmSet&)>& more = nullptr) {
    return Convert(0x84100008, [&](PrmSet& s) {
      Put(s.prm.BN, name, 10);
      Put(s.prm.MF, out, 256);
      s.prm.KP = 1;
      if (more) more(s);
    });
  }
  // The text passes through in.txt, which is rewritten on each call, so the imports of one test do
  // not mix.
  uint32_t Import(const char* name, const std::string& text,
                  const std::function<void(PrmSet&)>& more = nullptr) {
    const std::string in = Path("in.txt");
    testsupport::WriteFileBytes(in, text);
    return Convert(0x84000008, [&](PrmSet& s) {
      Put(s.prm.BN, name, 10);
      Put(s.prm.MF, in, 256);
      s.prm.MG = 40;
      s.prm.PL = 30;
      s.prm.WV = 1;
      if (more) more(s);
    });
  }
  // Each name keeps its full 10 characters, blanks included. A failed list is only noted with
  // EXPECT, since ASSERT cannot be used in a function that returns a value.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    EXPECT_EQ(Utility(0x11000000), 0u);
    for (int i = 0; i < dir_.listed; ++i) out.emplace_back(dir_.ent[i].name, 10);
    return out;
  }
  static std::string Bytes(const std::string& path) {
    std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }

  Medium medium_ = kPc;
  std::string lib_;
  std::string protect_;
  std::string image_;
  PrmSet set_{};
  std::unique_ptr<CConvList> list_;
  tagSCRIPTAPIPRM host_{};
  LwDocDirectory dir_{};
};

// Several results share one message, for example -1, -4, -19 and -20 all give 62, while both 0 and
// 2 count as success. The failure tests below see these message numbers, not the negative results.
TEST(LanwResult, EveryResultHasItsMessage) {
  const std::pair<int, uint32_t> rows[] = {
      {0, 0},    {2, 0},    {-1, 62},  {-4, 62},  {-19, 62}, {-20, 62}, {-2, 18},  {-3, 24},
      {-5, 28},  {-6, 19},  {-8, 19},  {-7, 26},  {-9, 21},  {-10, 29}, {-21, 29}, {-26, 29},
      {-27, 29}, {-11, 77}, {-12, 20}, {-13, 22}, {-14, 51}, {-15, 25}, {-16, 23}, {-17, 23},
      {-31, 23}, {-18, 17}, {-34, 17}, {-22, 27}, {-23, 27}, {-24, 27}, {-25, 27}, {-28, 27},
      {-30, 27}, {-32, 49}, {-35, 170}, {-36, 81}, {-37, 296}, {1, 54},  {-29, 54}, {-33, 54},
      {-38, 54}, {3, 54}};
  for (const auto& r : rows) EXPECT_EQ(CLanwJob::ResultMessage(int16_t(r.first)), r.second) << r.first;
}

TEST_P(LanwJobs, ExportImportAndListOnEachMedium) {
  Use(GetParam());
  EXPECT_EQ(Names(), (std::vector<std::string>{"FIRST     ", "SECOND    ", "SEVEN     "}));
  const std::string out = Path("first.txt");
  ASSERT_EQ(Export("first", out), 0u);
  EXPECT_EQ(Bytes(out), "一行目\r\n");
  EXPECT_EQ(Import("NEWD000001", "ab\r\n漢字\r\n"), 0u);
  // The library's three documents sit in slots 0, 2 and 5, so the new one takes slot 1 and is
  // listed second rather than last.
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[1], "NEWD000001");  // the first free slot
  ASSERT_EQ(Export("NEWD000001", out), 0u);
  EXPECT_EQ(Bytes(out), "ab\r\n漢字\r\n");
}

TEST_P(LanwJobs, IchitaroAndRtfOutAndBackOnEachMedium) {
  Use(GetParam());
  struct Case {
    uint8_t jv;
    const char* file;
    const char* back;
  };
  // JSW, JAW and JBW by the Ichitaro version (the export names the file by its format);
  // RTF by its own pair of job codes.
  const Case cases[] = {{2, "first.JSW", "BJSW000001"}, {3, "first.JAW", "BJAW000001"},
                        {4, "first.JBW", "BJBW000001"}, {0, "first.rtf", "BRTF000001"}};
  // All four formats run against one library, and each import adds a document under its own name,
  // which gives 3 + 4 = 7 names at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = Path(c.file);
    ASSERT_EQ(Convert(c.jv ? 0x8410000A : 0x8410000B,
                      [&](PrmSet& s) {
                        Put(s.prm.BN, "FIRST", 10);
                        Put(s.prm.MF, out, 256);
                        s.prm.JV = c.jv;
                      }),
              0u);
    ASSERT_EQ(Convert(c.jv ? 0x8400000A : 0x8400000C,
                      [&](PrmSet& s) {
                        Put(s.prm.BN, c.back, 10);
                        Put(s.prm.MF, out, 256);
                        s.prm.WV = 2;
                      }),
              0u);
    const std::string txt = Path("back.txt");
    ASSERT_EQ(Export(c.back, txt), 0u);
    // Only the survival of the text is asked for, not equal bytes, since the way through another
    // format may add to it.
    EXPECT_NE(Bytes(txt).find("一行目"), std::string::npos) << Bytes(txt);
  }
  EXPECT_EQ(Names().size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Media, LanwJobs, ::testing::Values(kPc, kDisk, kPtos));

// Its tests are TEST_F and have no parameter, so each one names its medium itself and must not
// call GetParam.
class LanwJobFailures : public LanwJobs {};

TEST_F(LanwJobFailures, EachKindOfFailureGivesItsMessage) {
  Use(kPc);
  const std::string out = Path("o.txt");
  EXPECT_EQ(Export("NONE", out), 24u);
  EXPECT_EQ(Convert(0x8410000A, [&](PrmSet& s) {
              Put(s.prm.BN, "FIRST", 10);
              Put(s.prm.MF, out, 256);
              s.prm.JV = 5;
            }),
            49u);
  Use(kPc, "open");
  EXPECT_EQ(Export("LEFT", out), 21u);
  EXPECT_EQ(Utility(0x11000000), 21u);
  // 61 groups in use refuse a new document; with 60 it starts, takes the 61st group and
  // stops after its first line, which stays as a finished document.
  Use(kPc, "groups61");
  EXPECT_EQ(Import("FULL000001", "x\r\ny\r\n"), 22u);
  EXPECT_EQ(Names().size(), 4u);
  // Both imports return 22, so only the number of names tells a refused document from one that was
  // started: four before, five here.
  Use(kPc, "groups60");
  EXPECT_EQ(Import("FULL000001", "x\r\ny\r\n"), 22u);
  EXPECT_EQ(Names().size(), 5u);
  EXPECT_EQ(Export("FULL000001", out), 0u);
  EXPECT_EQ(Bytes(out), "x\r\n");
  Use(kPc, "slots40");
  EXPECT_EQ(Import("FULL000001", "x\r\n"), 51u);
  // Blocks reads lib_ afresh for each job, so changing it after Use is enough to aim the next jobs
  // at a file that does not exist.
  lib_ = Path("missing.doc");
  EXPECT_EQ(Utility(0x11000000), 18u);
  EXPECT_EQ(Export("FIRST", out), 18u);
}

TEST_F(LanwJobFailures, DriveNotReady) {
  // A diskette drive with no image behind it.
  testsupport::WriteFileBytes(Path("rawfdd.ini"), "[fd0]\nletter = A\n");
  rawfdd::Reset();
  rawfdd::SetSettingsFile(Path("rawfdd.ini"));
  // Use would write an image line into the settings, so the medium is set by hand here.
  medium_ = kDisk;
  EXPECT_EQ(Export("FIRST", Path("o.txt")), 17u);
}

TEST_F(LanwJobFailures, ExistingOutputAsksOnceUnlessTheModeIsGiven) {
  Use(kPc);
  const std::string out = Path("first.txt");
  testsupport::WriteFileBytes(out, "old");
  struct Case {
    int answer;
    uint32_t message;
    const char* text;
  };
  // The file is written once, before the loop. The 905 case must therefore come first: it leaves
  // "old" in place for the 906 case to overwrite.
  for (const Case& c : {Case{905, 28u, "old"}, Case{906, 0u, "一行目\r\n"}}) {
    Log().messages.clear();
    Log().answers = {c.answer};
    EXPECT_EQ(Export("FIRST", out, [](PrmSet& s) { s.prm.DM = 0; }), c.message);
    EXPECT_EQ(Log().messages, std::vector<int>{510});
    EXPECT_EQ(Bytes(out), c.text);
  }
  // The document side: an existing name.
  EXPECT_EQ(Import("TEST000009", "old\r\n"), 0u);
  Log().messages.clear();
  Log().answers = {905};
  EXPECT_EQ(Import("TEST000009", "new\r\n", [](PrmSet& s) { s.prm.DM = 0; }), 20u);
  // The messages are not cleared between these two imports, which is why two questions are
  // expected below.
  Log().answers = {906};
  EXPECT_EQ(Import("TEST000009", "new\r\n", [](PrmSet& s) { s.prm.DM = 0; }), 0u);
  EXPECT_EQ(Log().messages, (std::vector<int>{510, 510}));
  // Mode 2 given: no question.
  Log().messages.clear();
  testsupport::WriteFileBytes(out, "old");
  EXPECT_EQ(Export("FIRST", out), 0u);
  EXPECT_TRUE(Log().messages.empty());
  EXPECT_EQ(Bytes(out), "一行目\r\n");
}

TEST_F(LanwJobFailures, SeveralEntriesOfferAbortAll) {
  // Two documents out; only the first output exists. The question carries the abort-all
  // button, and answering it stops the run before the second entry.
  struct Case {
    int answer;
    uint32_t result;
    const char* first;
    bool second;
  };
  // With 905 the first file is kept and the second still written, yet the run returns 28. With 906
  // both are written. With 910 the run also returns 28, but the second file never appears.
  const Case cases[] = {{905, 28u, "old", true}, {906, 0u, "一行目\r\n", true},
                        {910, 28u, "old", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Use(kPc);
    Log() = enginetest::HostLog();
    const std::string out = Path("first.txt"), out2 = Path("seven.txt");
    testsupport::WriteFileBytes(out, "old");
    // An output left by an earlier case would ask a second question and would pass for one written
    // by this case.
    std::remove(out2.c_str());
    Log().answers = {c.answer};
    Blocks(0x84100008, [&](PrmSet& s) {
      Put(s.prm.BN, "FIRST", 10);
      Put(s.prm.MF, out, 256);
      s.prm.KP = 1;
      s.prm.DM = 0;
    });
    list_ = std::make_unique<CConvList>(&set_.prm, &set_.opt, &set_.fil, &set_.lfsel,
                                        &set_.lwsel);
    // The list already holds the entry from the blocks, so one Add makes two.
    list_->Add("SEVEN", out2.c_str(), 0, nullptr);
    ASSERT_EQ(list_->Count(), 2);
    host_ = enginetest::MakeHost(&set_, list_.get());
    EXPECT_EQ(ConvertDLL(&host_), c.result);
    EXPECT_EQ(Log().messages, std::vector<int>{532});
    EXPECT_EQ(Bytes(out), c.first);
    EXPECT_EQ(std::ifstream(out2).good(), c.second);
    if (c.second) {
      EXPECT_EQ(Bytes(out2), "七\r\n");
    }
  }
}

TEST_F(LanwJobFailures, ListJobGivesSlotsInOrderAndRefusesACutLibrary) {
  Use(kPc);
  ASSERT_EQ(Utility(0x11000000), 0u);
  // The plus makes an int copy of the field, so the macro does not bind a reference to the field
  // itself.
  ASSERT_EQ(+dir_.listed, 3);
  // The library states slot 2 before slot 0.
  EXPECT_EQ(std::vector<int>({+dir_.ent[0].slot, +dir_.ent[1].slot, +dir_.ent[2].slot}),
            std::vector<int>({0, 2, 5}));
  // Directory records past the end of the file cannot be read.
  std::vector<uint8_t> b = testsupport::ReadFileBytes(lib_);
  // The file still opens but ends too early, which gives 19 and not the 18 of a missing library.
  b.resize(3 * 1024);
  testsupport::WriteFileBytes(lib_, b);
  EXPECT_EQ(Utility(0x11000000), 19u);
}

TEST_F(LanwJobFailures, CancelLeavesAFinishedDocument) {
  Use(kPc);
  Log().cancelAfterSelect = 0;
  // The cancel is seen before the first line: the import still finishes its document.
  EXPECT_EQ(Import("CUTS000001", "a\r\nb\r\nc\r\n"), 85u);
  // The log is shared by all jobs of the test, so the cancel is withdrawn before the list and the
  // export run.
  Log().cancelAfterSelect = -1;
  Log().cancel = false;
  std::vector<std::string> names = Names();
  EXPECT_EQ(names.size(), 4u);
  const std::string out = Path("cut.txt");
  EXPECT_EQ(Export("CUTS000001", out), 0u);
  EXPECT_EQ(Bytes(out), "");
}

int g_cancelAt = -1;  // IsCancel answers yes from this call on
int g_cancelCalls = 0;
// A free function has no object to count in, hence the globals. With g_cancelAt at 20, calls 1 to
// 19 answer no and every later one yes; a negative value never cancels.
int32_t CountingCancel() {
  ++g_cancelCalls;
  return g_cancelAt >= 0 && g_cancelCalls >= g_cancelAt ? 1 : 0;
}

class LanwFormat : public LanwJobs {
 protected:
  // The second bar's positions, in order.
  static std::vector<int> Bar() {
    std::vector<int> out;
    // The prefix "SetPos2(" is 8 characters long, and stoi stops at the first character after the
    // number.
    for (const std::string& c : Log().calls)
      if (c.rfind("SetPos2(", 0) == 0) out.push_back(std::stoi(c.substr(8)));
    return out;
  }
  uint32_t Format(int cancelAt = -1) {
    g_cancelAt = cancelAt;
    g_cancelCalls = 0;
    Blocks(0x0600002B, [](PrmSet& s) { Put(s.prm.VN, "medi", 5); });
    host_ = enginetest::MakeHost(&set_, nullptr);
    // This has to follow MakeHost, which builds the whole host block anew.
    host_.IsCancel = CountingCancel;
    host_.lwdoc = &dir_;
    return UtilityDLL(&host_);
  }
};

TEST_F(LanwFormat, DisketteIsPreparedTrackByTrackThenUsed) {
  Use(kDisk, "", true);
  ASSERT_EQ(Format(), 0u);
  std::vector<int> bar = Bar();
  ASSERT_EQ(bar.size(), 159u);  // before each of the 158 steps, and once after
  EXPECT_EQ(bar.front(), 0);
  EXPECT_EQ(bar.back(), 100);
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_EQ(Names(), std::vector<std::string>{});
  EXPECT_EQ(std::string(dir_.media, 4), "MEDI");
  EXPECT_EQ(+dir_.owner[0], 99);
  EXPECT_EQ(LwDocUsedPercent(&dir_), 0);
  EXPECT_EQ(Import("MEDI000001", "初めの文書\r\n"), 0u);
  const std::string out = Path("o.txt");
  EXPECT_EQ(Export("MEDI000001", out), 0u);
  EXPECT_EQ(Bytes(out), "初めの文書\r\n");
  // A cancel between two tracks stops the run there.
  Use(kDisk, "", true);
  // Without a fresh log, Bar would also count the 159 positions of the first run.
  Log() = enginetest::HostLog();
  EXPECT_EQ(Format(20), 0u);
  EXPECT_EQ(Bar().size(), 20u);
}

TEST_F(LanwFormat, PtosVolumeTakesThreeSteps) {
  Use(kPtos, "", true);
  ASSERT_EQ(Format(), 0u);
  // The position is the share of steps done, cut to a whole number: 0, 100/3 = 33, 200/3 = 66,
  // then 100 after the last step.
  EXPECT_EQ(Bar(), (std::vector<int>{0, 33, 66, 100}));
  EXPECT_EQ(Names(), std::vector<std::string>{});
  EXPECT_EQ(Import("MEDI000001", "x\r\n"), 0u);
  EXPECT_EQ(Names(), std::vector<std::string>{"MEDI000001"});
}

TEST_F(LanwFormat, ProtectedDisketteAndPcFileAreRefused) {
  // Set before Use, which copies it into the drive settings.
  protect_ = "protect = 1\n";
  Use(kDisk, "", true);
  EXPECT_EQ(Format(), 17u);
  protect_.clear();
  Use(kPc, "empty");
  EXPECT_EQ(Format(), 54u);
}

}  // namespace
