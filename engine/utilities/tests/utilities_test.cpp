// The diskette utilities and list jobs, run as the main program runs them: UtilityDLL with a
// recording host, on diskette images served by the rawfdd stand-ins. Results are read back
// from the image files themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/formats/access/accessdb.h"
#include "common/codetbl.h"
#include "engine/datafile/access/acsfld.h"
#include "engine/datafile/access/ibacs.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/session.h"
#include "engine/datafile/xfmprm.h"
#include "engine/libraries/tests/sysdir_fixture.h"
#include "engine/core/tests/enginetest.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/utilities/utilities.h"
#include "platform/media/media.h"
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/diskette/tests/diskette_test_util.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"
#include "testsupport/driverhosts.h"
#include "engine/core/jobrun.h"

namespace {

using enginetest::Log;

std::string FixturePath(const std::string& name) {
  const std::string bin = testsupport::BinaryDir();
  const char* folder = name == "blocked" || name == "blank" || name == "dens2" || name == "dens3" ||
                                   name == "lanplan"
                           ? "/diskette-fixtures/"
                           : "/utility-fixtures/";
  return bin + folder + name + ".d88";
}

class Utl : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Clean();
    ibm_drvmod_set(1, 0, 0);
  }
  void TearDown() override {
    Clean();
    rawfdd::Reset();
    EngineTest::TearDown();
  }
  static void Clean() {
    utl::ResetState();
    lp_term();
    diskette::ResetState();
    record::ResetState();
    ptos::ResetState();
    codes::ResetState();
  }
  // A fresh copy of a fixture in the test's folder.
  std::string Copy(const std::string& fixture, const std::string& as) {
    std::string p = Path(as + ".d88");
    testsupport::WriteFileBytes(p, testsupport::ReadFileBytes(FixturePath(fixture)));
    return p;
  }
  // Images behind drives 0x90 and 0x91 (empty: the drive has no medium).
  void Drives(const std::string& fd0, const std::string& fd1 = "", const std::string& hdd = "") {
    rawfdd::Reset();
    std::string ini = Path("rawfdd.ini");
    std::string text = "[fd0]\nletter = A\n" + (fd0.empty() ? "" : "image = " + fd0 + "\n");
    text += "[fd1]\nletter = B\n" + (fd1.empty() ? "" : "image = " + fd1 + "\n");
    if (!hdd.empty()) text += ptosimg::HardDisk(0, hdd);
    testsupport::WriteFileBytes(ini, text);
    rawfdd::SetSettingsFile(ini);
  }
  uint32_t Run(uint32_t code, const std::function<void(PrmSet&)>& fill = nullptr) {
    Defaults(&set_, code);
    set_.prm.ID = 0x90;
    if (fill) fill(set_);
    host_ = enginetest::MakeHost(&set_, nullptr);
    if (message_) host_.Message = message_;
    host_.lfdir = &lfdir_;
    return UtilityDLL(&host_);
  }
  static void Put(char* field, const char* text, size_t n) {
    std::memset(field, 0, n);
    std::memcpy(field, text, std::strlen(text));
  }
  // The label of a slot (ASCII) and a data sector's leading text, from the image file.
  static std::string Label(const std::string& img, int slot) { return dtest::ImageLabel(img, slot); }
  static std::string Data(const std::string& img, int cyl, int head, int sector, size_t n = 3) {
    auto s = dtest::ImageSector(img, cyl, head, sector, 1, true);
    return s.empty() ? "<none>" : dtest::Ascii(s.data(), n);
  }
  static bool SetPos2Seen(int n) {
    for (const auto& c : Log().calls)
      if (c == "SetPos2(" + std::to_string(n) + ")") return true;
    return false;
  }
  // The first sector (cylinder, head, sector) where two images differ, or "same".
  static std::string FirstDifference(const std::string& a, const std::string& b, int lastCyl = 76) {
    std::vector<uint8_t> x = Sectors(a, lastCyl), y = Sectors(b, lastCyl);
    size_t at = 0;
    for (int c = 0; c <= lastCyl; ++c)
      for (int h = 0; h < 2; ++h)
        for (int s = 1; s <= 26; ++s) {
          size_t n = c == 0 && h == 0 ? 128 : 256;
          if (at + n > x.size() || at + n > y.size() ||
              !std::equal(x.begin() + long(at), x.begin() + long(at + n), y.begin() + long(at)))
            return std::to_string(c) + "/" + std::to_string(h) + "/" + std::to_string(s);
          at += n;
        }
    return "same";
  }
  static std::vector<std::string> Names(const filprm_s& f, size_t width) {
    std::vector<std::string> out;
    for (int i = 0; i < f.count; ++i) out.emplace_back(f.name[i], width);
    return out;
  }
  // Every sector of an 8-inch density-1 image: cylinder 0 head 0 in FM 128-byte sectors.
  static std::vector<uint8_t> Sectors(const std::string& img, int lastCyl = 76) {
    std::vector<uint8_t> all;
    media::FloppyDrive drive;
    if (drive.InsertFile(img) != media::ImageError::kOk) return all;
    for (int c = 0; c <= lastCyl; ++c)
      for (int h = 0; h < 2; ++h)
        for (int s = 1; s <= 26; ++s) {
          bool fm = c == 0 && h == 0;
          std::vector<uint8_t> b(fm ? 128 : 256);
          auto st = drive.Read(media::Request::At(uint16_t(c), uint8_t(h), uint8_t(s), fm ? 0 : 1,
                                                  fm ? media::Encoding::FM : media::Encoding::MFM),
                               b.data());
          if (st != media::Status::kOk) b.assign(1, 0xEE);
          all.insert(all.end(), b.begin(), b.end());
        }
    return all;
  }

  PrmSet set_;
  tagSCRIPTAPIPRM host_;
  int32_t (*message_)(int32_t) = nullptr;
  uint8_t lfdir_[2402] = {};
};

TEST(UtilityResults, MessageNumbersByJob) {
  struct Case {
    uint32_t job;
    int32_t code;
    bool cancelled;
    uint32_t want;
  } cases[] = {
      {0x06000024, 0, true, 85},  {0x06000024, 106, false, 44}, {0x06000024, 104, false, 157},
      {0x06000024, 999, false, 54}, {0x06000028, 0, true, 85},  {0x06000028, 981, false, 82},
      {0x06000028, 984, false, 60}, {0x06000028, 983, false, 59}, {0x06000029, 0, true, 85},
      {0x06000029, -6, false, 35}, {0x06000029, -101, false, 54}, {0x0600002A, 0, true, 85},
      {0x0600002A, -4, false, 6},  {0x06000026, 0, true, 84},   {0x06000045, 777, false, 91},
      {0x06000045, 810, false, 60}, {0x06000044, 777, false, 54}, {0x13000000, 0, false, 0},
      {0x13000000, 2, false, 37},  {0x13000000, 77, false, 77}, {0x1F000000, 68, false, 68},
      {0x20000000, 1, false, 1},   {0x20000000, 1754, false, 1}, {0x11000000, 2, false, 0},
      {0x11000000, -34, false, 17}, {0x11000000, -33, false, 54}, {0x77000000, 0, false, 54},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utl::MapResult(c.job, c.code, c.cancelled), c.want)
        << std::hex << c.job << std::dec << " code " << c.code;
}

TEST(UtilityUpperCase, LettersOnlyAndCharactersAcrossCalls) {
  utl::ResetState();
  char s[] = "abc\x82\xa0" "d";  // a, b, c, a double-byte character whose trail byte is a letter's
  xfm_struprn(s, 6);
  EXPECT_EQ(std::string(s), "ABC\x82\xa0" "D");
  char t[] = "x\x82";
  char u[] = "az";  // 'a' is the trail byte of the character begun above
  xfm_struprn(t, 2);
  xfm_struprn(u, 2);
  EXPECT_EQ(std::string(t), "X\x82");
  EXPECT_EQ(std::string(u), "aZ");
}

// A run that ends half-way (a caller that never reaches the Term call, or fails between
// calls) leaves nothing to the next run: that run finds no copy, dump or reorganisation
// going on, no character carried over from the last upper-casing, and the drives free, and
// a whole copy and reorganisation give what they give in a fresh process.
TEST_F(Utl, RunsEndedHalfWayLeaveTheNextRunFresh) {
  const std::string img = Copy("blocked", "fd"), fresh = Copy("blocked", "fresh");
  const std::string half = Copy("blocked", "half"), reorg = Copy("reorg", "ro");
  auto copy = [](PrmSet& s) {
    Put(s.prm.IF, "SALES", 18);
    s.prm.CD = 0x90;
    Put(s.prm.CF, "COPY", 18);
  };
  Drives(fresh);
  ASSERT_EQ(Run(0x06000024, copy), 84u);
  Drives(half, reorg);
  ibm_init(0, 0);
  uint8_t buf[300];
  ibjob3_s aln{0x91, 0, 0};
  struct Case {
    const char* name;
    std::function<void()> half;  // in a run of its own, which then ends
    std::function<bool()> idle;  // in the next run: nothing of the last one is there
  } cases[] = {
      {"copy",
       [] {
         ibcopyprm_s b{};
         b.srcdrv = 0x90, b.dstdrv = 0x90, b.mode = 1;
         std::memcpy(b.srcname, "SALES            ", 17);
         std::memcpy(b.dstname, "HALF             ", 17);
         ASSERT_EQ(IBCopy_Init(&b), 0);
         ASSERT_EQ(IBCopy_act(), 110);
       },
       [] { return IBCopy_act() == 101; }},
      {"dump",
       [&] {
         ASSERT_EQ(IBDumpInit(0x90, "SALES            ", nullptr, 0, 0, 0, 2, 1, 999999, 0), 0);
         ASSERT_EQ(IBDumpSeek(-1, buf, sizeof buf), 0);
       },
       [&] { return IBDumpGetSize() == -6 && IBDumpSeek(-1, buf, sizeof buf) == -6; }},
      {"reorganisation",
       [&] {
         ASSERT_EQ(IBAln_init(&aln), 0);
         aln.b = 0;
       },
       [&] { return IBAln_act(&aln) == -1; }},
      {"upper-casing after a lead byte",
       [] {
         char t[] = "x\x82";
         xfm_struprn(t, 2);
       },
       [] {
         char u[] = "az";
         xfm_struprn(u, 2);
         return std::string(u) == "AZ";
       }},
  };
  for (const Case& c : cases) {
    {
      xfm::JobRun run;
      xfm::JobRun::Scope in(run);
      c.half();
    }
    xfm::JobRun run;
    xfm::JobRun::Scope in(run);
    EXPECT_TRUE(c.idle()) << c.name;
  }
  // The drives are free: the whole copy gives the fresh process's image (both made today),
  // and the reorganisation its result.
  Drives(img, reorg);
  ASSERT_EQ(Run(0x06000024, copy), 84u);
  EXPECT_EQ(FirstDifference(img, fresh), "same");
  set_ = PrmSet();
  ASSERT_EQ(Run(0x0600002A, [](PrmSet& s) { s.prm.ID = 0x91; }), 84u);
  EXPECT_EQ(Label(reorg, 1).substr(28, 5), "01007");
}

TEST_F(Utl, EveryUtilityAndListCodeIsRegistered) {
  for (uint32_t code : {0x13000000u, 0x12000000u, 0x11000000u, 0x06000024u, 0x06000025u,
                        0x06000026u, 0x06000027u, 0x06000028u, 0x06000029u, 0x0600002Au,
                        0x00000093u})
    EXPECT_NE(CodeTblGet(code), nullptr) << std::hex << code;
}

TEST_F(Utl, FormatWritesAFreshIndexWithEmptyLabels) {
  std::string img = Copy("blocked", "fd");
  Drives(img);
  uint32_t r = Run(0x06000028, [](PrmSet& s) {
    s.prm.SL = 1;
    Put(s.prm.VI, "NEWVOL", 6);
    Put(s.prm.OI, "OWNER", 14);
  });
  EXPECT_EQ(r, 84u);
  EXPECT_TRUE(SetPos2Seen(100));
  std::string vol1 = dtest::Ascii(dtest::ImageSector(img, 0, 0, 7, 0, false).data(), 80);
  EXPECT_EQ(vol1.substr(0, 10), "VOL1NEWVOL");
  EXPECT_EQ(vol1.substr(37, 14), "OWNER         ");
  EXPECT_EQ(vol1[71], 'M');
  EXPECT_EQ(vol1[75], '1');
  EXPECT_EQ(vol1[79], 'W');
  std::string empty0 = "DDR1 DATA" + std::string(13, ' ') + "  256 010011741260";
  EXPECT_EQ(Label(img, 0).substr(0, 40), empty0.substr(0, 39) + " ");
  EXPECT_EQ(Label(img, 0).substr(74, 5), "01001");
  EXPECT_EQ(Label(img, 5).substr(0, 11), "DDR1 DATA13");
  EXPECT_EQ(Data(img, 1, 0, 1), "   ");  // the data cylinders were formatted afresh
}

TEST_F(Utl, FormatKindsEightAndNineKeepTheMedium) {
  // Kind 8 changes only the ids; kind 9 empties the labels with the diskette's own density.
  std::string img = Copy("blocked", "fd");
  Drives(img);
  ASSERT_EQ(Run(0x06000028, [](PrmSet& s) {
              s.prm.SL = 8;
              Put(s.prm.VI, "IDONLY", 6);
            }),
            84u);
  EXPECT_EQ(dtest::Ascii(dtest::ImageSector(img, 0, 0, 7, 0, false).data(), 10), "VOL1IDONLY");
  EXPECT_EQ(Label(img, 0).substr(0, 10), "HDR1 SALES");
  EXPECT_EQ(Data(img, 1, 0, 1, 8), "RECORD-0");

  std::string d2 = Copy("dens2", "d2");
  Drives(d2);
  ASSERT_EQ(Run(0x06000028, [](PrmSet& s) { s.prm.SL = 9; }), 84u);
  std::string l = Label(d2, 0);
  EXPECT_EQ(l.substr(0, 9), "DDR1 DATA");
  EXPECT_EQ(l.substr(22, 5), "  512");
  EXPECT_EQ(l[33], '2');
  EXPECT_EQ(l.substr(34, 5), "74115");
}

TEST_F(Utl, FormatRefusals) {
  Drives("");
  EXPECT_EQ(Run(0x06000028, [](PrmSet& s) { s.prm.SL = 1; }), 60u);  // no diskette
  EXPECT_EQ(Run(0x06000028, [](PrmSet& s) {
              s.prm.SL = 1;
              s.prm.ID = 0x80;
            }),
            82u);  // not a diskette drive
  std::string img = Copy("blocked", "fd");
  Drives(img);
  Log().cancel = true;
  EXPECT_EQ(Run(0x06000028, [](PrmSet& s) { s.prm.SL = 1; }), 85u);
  EXPECT_EQ(Label(img, 0).substr(0, 10), "HDR1 SALES");
}

TEST_F(Utl, DeleteAllocateAndRename) {
  std::string img = Copy("blocked", "fd");
  Drives(img);
  auto named = [](const char* f, const char* nf = "") {
    return [=](PrmSet& s) {
      Put(s.prm.IF, f, 18);
      Put(s.prm.NF, nf, 18);
      s.prm.IR = 128;
      s.prm.IB = 256;
      s.prm.RC = 10;
    };
  };
  EXPECT_EQ(Run(0x06000026, named("MULTI")), 84u);
  EXPECT_NE(Label(img, 1).substr(0, 4), "HDR1");
  EXPECT_EQ(Run(0x06000026, named("MULTI")), 42u);
  EXPECT_EQ(Run(0x06000025, named("SALES", "RENAMED")), 84u);
  EXPECT_EQ(Label(img, 0).substr(0, 22), "HDR1 RENAMED          ");
  EXPECT_EQ(Run(0x06000025, named("RENAMED", "LONGNAME-FILE-17C")), 52u);
  EXPECT_EQ(Run(0x06000025, named("MISSING", "OTHER")), 42u);
  EXPECT_EQ(Run(0x06000027, named("NEWFILE")), 84u);
  EXPECT_EQ(Run(0x06000027, named("NEWFILE")), 52u);
  bool found = false;
  for (int slot = 0; slot < 71; ++slot)
    if (Label(img, slot).substr(0, 12) == "HDR1 NEWFILE") found = true;
  EXPECT_TRUE(found);
}

TEST_F(Utl, CopyOnOneDiskette) {
  std::string img = Copy("blocked", "fd");
  Drives(img);
  auto copy = [](PrmSet& s) {
    Put(s.prm.IF, "sales", 18);  // names are upper-cased
    s.prm.CD = 0x90;
    Put(s.prm.CF, "COPY", 18);
  };
  ASSERT_EQ(Run(0x06000024, copy), 84u);
  ibfil_s* f = dtest::NewFile("COPY", 0);
  ASSERT_EQ(ibv_init(0x90), 0);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(int32_t(f->numrec), 7);
  std::vector<uint8_t> rec(80);
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(ib_sread(f, rec.data()), 0);
    EXPECT_EQ(dtest::Ascii(rec.data(), 8), "RECORD-" + std::to_string(i));
  }
  ib_close(f);
  dtest::FreeFile(f);
  ibv_term(0x90);
  EXPECT_EQ(std::count(Log().calls.begin(), Log().calls.end(), "Step"), 7);

  // The target exists: 905 stops with 44, 909 replaces it.
  Log().answers = {905};
  EXPECT_EQ(Run(0x06000024, copy), 44u);
  Log().answers = {909};
  EXPECT_EQ(Run(0x06000024, copy), 84u);
  EXPECT_EQ(Run(0x06000024, [](PrmSet& s) {
              Put(s.prm.IF, "SALES", 18);
              s.prm.CD = 0x90;
              Put(s.prm.CF, "sales", 18);
            }),
            82u);  // the same file
  Log().cancel = true;
  Log().answers = {909};
  EXPECT_EQ(Run(0x06000024, copy), 85u);
}

TEST_F(Utl, CopyThatCannotReadTheSourceFails) {
  // A sector that cannot be read part-way through the source fails the copy (157).
  std::string img = Copy("badsector", "fd");
  Drives(img);
  EXPECT_EQ(Run(0x06000024, [](PrmSet& s) {
              Put(s.prm.IF, "SALES", 18);
              s.prm.CD = 0x90;
              Put(s.prm.CF, "COPY", 18);
            }),
            157u);
}

TEST_F(Utl, CopyToAnotherDrive) {
  std::string a = Copy("blocked", "a"), b = Copy("blank", "b");
  Drives(a, b);
  ASSERT_EQ(Run(0x06000024, [](PrmSet& s) {
              Put(s.prm.IF, "SALES", 18);
              s.prm.CD = 0x91;
              Put(s.prm.CF, "SALES", 18);
            }),
            84u);
  EXPECT_EQ(Label(b, 0).substr(0, 10), "HDR1 SALES");  // the default DATA file went first
  std::string l = Label(b, 0);
  EXPECT_EQ(Data(b, 1, 0, 1, 8), "RECORD-0");
  EXPECT_EQ(Data(b, 1, 0, 3, 8), "RECORD-6");
}

TEST_F(Utl, ReorganisationMovesExtentsDownAndSortsLabels) {
  std::string img = Copy("reorg", "fd");
  Drives(img);
  ASSERT_EQ(Run(0x0600002A), 84u);
  struct Want {
    const char* name;
    const char* start;
    const char* end;
    const char* eod;
  } want[] = {{"AAA", "01001", "01006", "01007"},
              {"BBB", "01007", "01016", "01017"},
              {"CCC", "01017", "01018", "01019"}};
  for (int slot = 0; slot < 3; ++slot) {
    std::string l = Label(img, slot);
    EXPECT_EQ(l.substr(5, 3), want[slot].name) << slot;
    EXPECT_EQ(l.substr(28, 5), want[slot].start) << slot;
    EXPECT_EQ(l.substr(34, 5), want[slot].end) << slot;
    EXPECT_EQ(l.substr(74, 5), want[slot].eod) << slot;
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Data(img, 1, 0, 1 + i), "A-" + std::to_string(i));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Data(img, 1, 0, 7 + i), "B-" + std::to_string(i));
  EXPECT_EQ(Data(img, 1, 0, 17), "C-0");
  EXPECT_EQ(Data(img, 1, 0, 18), "C-1");
  EXPECT_TRUE(SetPos2Seen(33));
  EXPECT_TRUE(SetPos2Seen(100));
}

TEST_F(Utl, ReorganisationThatFailsLeavesEveryFileReadable) {
  std::string img = Copy("reorgfail", "fd");
  Drives(img);
  EXPECT_EQ(Run(0x0600002A), 6u);
  // AAA moved and its label says so; BBB is where it was, whole.
  std::string a = Label(img, 0), b = Label(img, 1);
  EXPECT_EQ(a.substr(5, 3), "AAA");
  EXPECT_EQ(a.substr(28, 5), "01001");
  EXPECT_EQ(a.substr(34, 5), "01002");
  EXPECT_EQ(Data(img, 1, 0, 1), "A-0");
  EXPECT_EQ(Data(img, 1, 0, 2), "A-1");
  EXPECT_EQ(b.substr(5, 3), "BBB");
  EXPECT_EQ(b.substr(28, 5), "02001");
  for (int i = 0; i < 26; ++i) EXPECT_EQ(Data(img, 2, 0, 1 + i, 4).substr(0, i < 10 ? 3 : 4), "B-" + std::to_string(i));
  ASSERT_FALSE(Log().comments.empty());
  EXPECT_EQ(Log().comments.back(), "-1:ディスケットの整理を中断しました（ファイルはすべて読めます）");
}

TEST_F(Utl, ReorganisationCancelledAfterTheFirstFile) {
  std::string img = Copy("reorg", "fd");
  Drives(img);
  Log().cancel = true;
  EXPECT_EQ(Run(0x0600002A), 85u);
  EXPECT_EQ(Label(img, 1).substr(28, 5), "01001");  // AAA, in its slot, already moved
  EXPECT_EQ(Data(img, 1, 0, 1), "A-0");
  EXPECT_EQ(Label(img, 0).substr(28, 5), "01020");  // BBB untouched
  EXPECT_EQ(Data(img, 1, 0, 20), "B-0");
}

TEST_F(Utl, DisketteCopyOnTwoDrivesIsExact) {
  std::string a = Copy("blocked", "a"), b = Copy("dens2", "b");
  Drives(a, b);
  Log().answers = {6};  // the target's geometry differs: format it
  ASSERT_EQ(Run(0x06000029, [](PrmSet& s) { s.prm.CD = 0x91; }), 84u);
  EXPECT_EQ(Log().messages, std::vector<int>{541});
  EXPECT_EQ(FirstDifference(b, a), "same");
  EXPECT_TRUE(SetPos2Seen(50));
  EXPECT_TRUE(SetPos2Seen(100));
}

int32_t SwapToBlank(int32_t n);
std::string g_swapFrom, g_swapTo;
int32_t SwapToBlank(int32_t n) {
  Log().messages.push_back(n);
  if (n == 542) testsupport::WriteFileBytes(g_swapTo, testsupport::ReadFileBytes(g_swapFrom));
  return 6;
}

TEST_F(Utl, DisketteCopyOnOneDriveAsksForTheTarget) {
  std::string src = Copy("cyl76", "src"), fd = Copy("cyl76", "fd"), blank = Copy("blank", "blank");
  Drives(fd);
  g_swapFrom = blank;
  g_swapTo = fd;
  message_ = SwapToBlank;
  ASSERT_EQ(Run(0x06000029, [](PrmSet& s) { s.prm.CD = 0x90; }), 84u);
  EXPECT_EQ(Log().messages, std::vector<int>{542});
  // Cylinder 76 of the source could not be read; everything else is on the target.
  EXPECT_EQ(FirstDifference(fd, src, 75), "same");
}

TEST_F(Utl, DisketteCopyStoppedAtTheSwap) {
  std::string fd = Copy("blocked", "fd");
  Drives(fd);
  Log().answers = {2};
  EXPECT_EQ(Run(0x06000029, [](PrmSet& s) { s.prm.CD = 0x90; }), 85u);
  EXPECT_EQ(Label(fd, 0).substr(0, 10), "HDR1 SALES");
}

TEST_F(Utl, DumpReaderPagesRecordsAndSectors) {
  std::string img = Copy("blocked", "fd");
  Drives(img);
  ibm_init(0, 0);
  uint8_t buf[300];
  ASSERT_EQ(IBDumpInit(0x90, "SALES            ", nullptr, 0, 0, 0, 2, 1, 999999, 0), 0);
  EXPECT_EQ(IBDumpGetSize(), 80);
  EXPECT_EQ(IBDumpSeek(-1, buf, sizeof buf), 0);
  EXPECT_EQ(dtest::Ascii(buf, 8), "RECORD-0");
  EXPECT_EQ(IBDumpSeek(-4, buf, sizeof buf), 6);
  EXPECT_EQ(dtest::Ascii(buf, 8), "RECORD-6");
  EXPECT_EQ(IBDumpSeek(-2, buf, sizeof buf), -7);
  EXPECT_EQ(IBDumpSeek(-5, buf, sizeof buf), 6);
  EXPECT_EQ(IBDumpSeek(-3, buf, 4), 5);
  // Sectors: only the three that hold data are shown.
  ASSERT_EQ(IBDumpInit(0x90, "SALES            ", nullptr, 0, 0, 0, 1, 1, 999999, 0), 0);
  EXPECT_EQ(IBDumpGetSize(), 256);
  EXPECT_EQ(IBDumpSeek(2, buf, sizeof buf), 2);
  EXPECT_EQ(dtest::Ascii(buf, 8), "RECORD-6");
  EXPECT_EQ(IBDumpSeek(3, buf, sizeof buf), -7);
  EXPECT_EQ(IBDumpSeek(-5, buf, sizeof buf), 2);
  IBDumpTerm();
  EXPECT_EQ(IBDumpSeek(-5, buf, sizeof buf), -6);
  EXPECT_EQ(IBDumpInit(0x90, "MISSING          ", nullptr, 0, 0, 0, 2, 1, 999999, 0), -3);
}

TEST_F(Utl, DumpOfLongPcRecords) {
  // Record lengths beyond the 8 KB unit buffer of old are read whole.
  std::string pc = Path("long.dat");
  std::vector<uint8_t> bytes(2 * 20000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i / 20000 + 1);
  testsupport::WriteFileBytes(pc, bytes);
  ASSERT_EQ(IBDumpInit(kDevPcFile, nullptr, pc.c_str(), 20000, 20000, 0, 1, 1, 999999, 0), 0);
  EXPECT_EQ(IBDumpGetSize(), 20000);
  std::vector<uint8_t> out(20000);
  EXPECT_EQ(IBDumpSeek(1, out.data(), int32_t(out.size())), 1);
  EXPECT_EQ(out.front(), 2);
  EXPECT_EQ(out.back(), 2);
  IBDumpTerm();
}

TEST_F(Utl, FileListOfADiskette) {
  std::string img = Copy("blocked", "fd");
  Drives(img);
  ASSERT_EQ(Run(0x13000000), 0u);
  EXPECT_EQ(Names(set_.fil, 17),
            (std::vector<std::string>{"SALES            ", "MULTI            ", "LONGNAME-FILE-17C"}));
  std::string plans = Copy("plans", "plans");
  Drives(plans);
  ASSERT_EQ(Run(0x13000000, [](PrmSet& s) { s.prm.listFilter = 1; }), 0u);
  EXPECT_EQ(Names(set_.fil, 17), std::vector<std::string>{"SHEET            "});
  Drives(img);
  EXPECT_EQ(Run(0x13000000, [](PrmSet& s) { s.prm.listFilter = 1; }), 37u);  // no sheet
  Drives("");
  EXPECT_EQ(Run(0x13000000), 36u);
  EXPECT_EQ(+set_.fil.count, 0);
}

TEST_F(Utl, PtosVolumeFilesListedCopiedAndDeletedByDrive) {
  ptosimg::Disk d;
  d.secLen = 256;
  ptosimg::Volume v;
  v.lastCyl = 23;
  v.freeAreas = {{100, 500}};
  auto file = [](const char* name, int drive, int32_t first, int slot) {
    ptosimg::File f;
    f.name = name;
    f.drive = drive;
    f.first = first;
    f.last = first + 3;
    f.count = 2;
    f.slot = slot;
    return f;
  };
  v.files = {file("ALPHA", 1, 0, 0), file("BETA", 0, 4, 1), file("GAMMA", 1, 8, 2)};
  d.volumes = {v};
  std::string hdd = Path("disk.hdd");
  testsupport::WriteFileBytes(hdd, ptosimg::Image(d).WithHeader());
  std::string fd = Copy("blank", "fd");
  Drives(fd, "", hdd);
  auto ptos = [](uint16_t drive) {
    return [=](PrmSet& s) {
      s.opt.PTOS_HDD = '1';
      s.opt.HDD_NO = 0x80;
      s.prm.ID = drive;
    };
  };
  ASSERT_EQ(Run(0x13000000, ptos(1)), 0u);
  EXPECT_EQ(Names(set_.fil, 17), (std::vector<std::string>{std::string("ALPHA   ") + std::string(9, '\0'),
                                                           std::string("GAMMA   ") + std::string(9, '\0')}));
  EXPECT_EQ(Run(0x06000024, [&](PrmSet& s) {
              ptos(1)(s);
              Put(s.prm.IF, "ALPHA", 18);
              s.prm.CD = 0;
              Put(s.prm.CF, "ALPHA", 18);
            }),
            55u);  // no copying between PTOS drives
  ASSERT_EQ(Run(0x06000024, [&](PrmSet& s) {
              ptos(1)(s);
              Put(s.prm.IF, "ALPHA", 18);
              s.prm.CD = 0x90;
              Put(s.prm.CF, "ALPHA", 18);
            }),
            84u);
  EXPECT_EQ(Label(fd, 0).substr(0, 10), "HDR1 ALPHA");
  ASSERT_EQ(Run(0x06000026, [&](PrmSet& s) {
              ptos(1)(s);
              Put(s.prm.IF, "GAMMA", 18);
            }),
            84u);
  ASSERT_EQ(Run(0x13000000, ptos(1)), 0u);
  EXPECT_EQ(+set_.fil.count, 1);
  ASSERT_EQ(Run(0x13000000, ptos(0)), 0u);
  EXPECT_EQ(std::string(set_.fil.name[0], 4), "BETA");
}

TEST_F(Utl, DirectoryAndDocumentListsWithoutTheirVolumes) {
  std::string img = Copy("blank", "fd");
  Drives(img);
  EXPECT_EQ(Run(0x12000000, [](PrmSet& s) {
              s.prm.FD = 0x90;
              s.prm.PD = 0x90;
              Put(s.prm.DN, "SALES", 9);
            }),
            189u);
  EXPECT_EQ(Run(0x11000000), 18u);
}

// The LANFILE directory list in host slot 18, read from its bytes as the main program reads
// them: a 16-bit count of extension groups, then 96 entries of 25 bytes.
class UtlDir : public Utl {
 protected:
  static int16_t Le(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
  int16_t Groups() const { return Le(lfdir_); }
  // Entry n as "status|data name|file name|items|record length|definition record|kind".
  std::string Row(int n) const {
    const uint8_t* e = lfdir_ + 2 + 25 * n;
    auto text = [](const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 8); };
    return std::to_string(Le(e)) + "|" + text(e + 2) + "|" + text(e + 10) + "|" +
           std::to_string(Le(e + 18)) + "|" + std::to_string(Le(e + 20)) + "|" +
           std::to_string(Le(e + 22)) + "|" + std::to_string(e[24]);
  }
  static std::string Free(int status = 0) {
    return std::to_string(status) + "|        |********|0|0|0|0";
  }
  static std::string Unloaded() { return "0|" + std::string(8, '\0') + "|" + std::string(8, '\0') + "|0|0|0|0"; }

  // Basic entries in slots 0, 2 (a kanji data name), 15 (the largest counts), entries that
  // are not defined in slots 5 and 7, and two extension groups: slot 0 and slot 5 (which
  // runs across two records) of group 0, slot 15 of group 1 and a free slot 3 there.
  static sysdir::Builder Sample() {
    sysdir::Builder b;
    b.Fresh();
    b.Basic(0, "SALES", 1, 6, 25, "LFDATA");
    uint8_t kanji[8];
    sjtoint(kanji, "\x94\x84\x8f\xe3    ", 8, 0);  // 売上
    b.Basic(2, std::string(reinterpret_cast<char*>(kanji), 8), 1, 2, 10, "URIAGE");
    b.Basic(5, "OLD", 2, 3, 30, "OLDFILE");
    b.Slot(7, "GONE", -1);
    b.Basic(15, "LAST", 1, 100, 1024, "BIG");
    b.Groups(2);
    b.Extension(0, 0, "EXTA", 1, 600, "EXTFILE");
    b.Extension(0, 5, "CROSS", 1, 610, "XFILE");
    b.Extension(1, 3, "NOTHERE", 0, 620, "NFILE");
    b.Extension(1, 15, "EXTZ", 1, 630, "ZFILE");
    return b;
  }
  static constexpr int32_t kRecords = 374;  // through group 1 (records 371-373)
  void ExpectSampleRows(int16_t groups) {
    EXPECT_EQ(Groups(), groups);
    struct Want {
      int n;
      std::string row;
    } want[] = {
        {0, "1|SALES   |LFDATA  |6|25|2|0"},
        {1, Free()},
        {2, "1|\x94\x84\x8f\xe3    |URIAGE  |2|10|18|0"},
        {5, Free(2)},
        {7, Free(-1)},
        {15, "1|LAST    |BIG     |100|1024|122|0"},
        {16, groups ? "1|EXTA    |EXTFILE |0|0|600|1" : Unloaded()},
        {21, groups ? "1|CROSS   |XFILE   |0|0|610|1" : Unloaded()},
        {22, groups ? Free(32) : Unloaded()},  // a slot never written: status blank
        {35, groups ? Free() : Unloaded()},
        {47, groups ? "1|EXTZ    |ZFILE   |0|0|630|1" : Unloaded()},
        {48, Unloaded()},  // the groups that the count leaves out
        {95, Unloaded()},
    };
    for (const Want& w : want) EXPECT_EQ(Row(w.n), w.row) << w.n;
  }

  // A PTOS volume on hd0: drive 1 holds SYS@DIR (records of reclen bytes over an extent of
  // `extent` sectors), drive 0 a fresh directory of 156 records.
  void PtosVolume(const sysdir::Builder& dir, int32_t records, int32_t extent, int reclen = 256) {
    ptosimg::Disk d;
    d.secLen = 256;
    ptosimg::Volume v;
    v.lastCyl = 23;
    auto file = [](int drive, int32_t first, int32_t n, int32_t count, int slot, int rl) {
      ptosimg::File f;
      f.name = "SYS@DIR";
      f.drive = drive;
      f.reclen = rl;
      f.blklen = 256;
      f.first = first;
      f.last = first + n - 1;
      f.count = count;
      f.slot = slot;
      return f;
    };
    v.files = {file(1, 0, extent, records, 0, reclen), file(0, 600, 156, 156, 1, 256)};
    d.volumes = {v};
    ptosimg::Image img(d);
    for (int32_t r = 0; r < records; ++r) dir.Stored(r, img.At(v, v.idxSize + r));
    sysdir::Builder fresh;
    fresh.Fresh();
    for (int32_t r = 0; r < 156; ++r) fresh.Stored(r, img.At(v, v.idxSize + 600 + r));
    // A new file each time: the driver may hold on to an image it has opened.
    std::string hdd = Path("disk" + std::to_string(++volumes_) + ".hdd");
    testsupport::WriteFileBytes(hdd, img.WithHeader());
    Drives("", "", hdd);
  }
  int volumes_ = 0;
  // A copy of the blank diskette whose slot 0 is SYS@DIR over cylinders 1-8 (416 sectors)
  // and whose records are the directory's, one a sector.
  std::string Diskette(const sysdir::Builder& dir, int32_t records) {
    std::string img = Copy("blank", "fd");
    auto at = [](int32_t r) {
      return std::to_string(1 + r / 52 + 100).substr(1) + char('0' + r % 52 / 26) +
             std::to_string(r % 26 + 1 + 100).substr(1);
    };
    std::string l = "HDR1 SYS@DIR" + std::string(10, ' ') + "00256 01001108126";
    l += std::string(43 - l.size(), ' ') + "H   990101025600000";
    l += std::string(73 - l.size(), ' ') + "S" + at(records);
    l.resize(128, ' ');
    dtest::PatchImage(img, 0, 0, 8, 0, false, 0, dtest::Ebcdic(l));
    media::FloppyDrive drive;
    EXPECT_EQ(drive.InsertFile(img), media::ImageError::kOk);
    for (int32_t r = 0; r < records; ++r) {
      std::vector<uint8_t> rec(256);
      dir.Stored(r, rec.data());
      auto at = media::Request::At(uint16_t(1 + r / 52), uint8_t(r % 52 / 26), uint8_t(r % 26 + 1), 1,
                                   media::Encoding::MFM);
      EXPECT_EQ(drive.Write(at, rec.data()), media::Status::kOk) << r;
    }
    drive.Flush();
    return img;
  }
  // The list job for the directory on device fd (a PTOS drive with the volume's options).
  uint32_t List(uint16_t fd, bool ptos = false) {
    std::memset(lfdir_, 0xEE, sizeof(lfdir_));  // what a list before left
    return Run(0x12000000, [=](PrmSet& s) {
      if (ptos) {
        s.opt.PTOS_HDD = '1';
        s.opt.HDD_NO = 0x80;
      }
      s.prm.FD = fd;
      s.prm.PD = ptos ? uint16_t(fd ^ 1) : 0x91;  // the data device: never the directory's
      Put(s.prm.DN, "SALES", 9);
    });
  }
};

TEST_F(UtlDir, DirectoryOfAPtosVolumeByDrive) {
  PtosVolume(Sample(), kRecords, 380);
  ASSERT_EQ(List(1, true), 0u);
  ExpectSampleRows(2);
  // Drive 0 holds the directory as the directory editor creates it: nothing defined.
  ASSERT_EQ(List(0, true), 0u);
  EXPECT_EQ(Groups(), 0);
  for (int n : {0, 7, 15}) EXPECT_EQ(Row(n), Free()) << n;
  EXPECT_EQ(Row(16), Unloaded());
  // An extent below 209 sectors holds the basic entries alone, whatever record 158 says.
  Clean();
  PtosVolume(Sample(), kRecords, 208);
  ASSERT_EQ(List(1, true), 0u);
  ExpectSampleRows(0);
}

TEST_F(UtlDir, DirectoryOfADiskette) {
  Drives(Diskette(Sample(), kRecords));
  ASSERT_EQ(List(0x90), 0u);
  ExpectSampleRows(2);
  Drives("");  // no diskette in the drive
  EXPECT_EQ(List(0x90), 189u);
  EXPECT_EQ(Groups(), 0);
  EXPECT_EQ(Row(0), Unloaded());
}

TEST_F(UtlDir, DirectoryKeptInAPcFile) {
  // Only the basic entries of a PC-file directory are read.
  std::string pc = Path("sysdir.dat");
  testsupport::WriteFileBytes(pc, Sample().Bytes(kRecords));
  std::memset(lfdir_, 0xEE, sizeof(lfdir_));
  ASSERT_EQ(Run(0x12000000, [&](PrmSet& s) {
              s.opt.IBMFLG = '1';
              s.prm.FD = 0x90;  // not used for a PC file
              Put(s.prm.MDN, pc.c_str(), sizeof(s.prm.MDN));
              Put(s.prm.DN, "SALES", 9);
            }),
            0u);
  ExpectSampleRows(0);
}

TEST_F(UtlDir, DamagedDirectories) {
  struct Case {
    const char* what;
    std::function<void(sysdir::Builder&)> spoil;
    int reclen;
    uint16_t fd;
    bool keepsFirst;  // entries read before the fault stay in the list
  } cases[] = {
      {"no D", [](sysdir::Builder& b) { b.Put(0, 0, "X"); }, 256, 1, false},
      {"101 items", [](sysdir::Builder& b) { b.Basic(2, "MANY", 1, 101, 10); }, 256, 1, true},
      {"negative record length", [](sysdir::Builder& b) { b.Basic(15, "NEG", 1, 1, -1); }, 256, 1, true},
      {"record length 1025", [](sysdir::Builder& b) { b.Basic(15, "WIDE", 1, 1, 1025); }, 256, 1, true},
      {"6 groups", [](sysdir::Builder& b) { b.Groups(6); }, 256, 1, true},
      {"-1 groups", [](sysdir::Builder& b) { b.Groups(-1); }, 256, 1, true},
      {"definition beyond the file",
       [](sysdir::Builder& b) { *b.H(2 + 30 * 15 + 11) = 0x03; }, 256, 1, true},
      {"records of 128 bytes", [](sysdir::Builder&) {}, 128, 1, false},
      {"no directory on the drive", [](sysdir::Builder&) {}, 256, 2, false},
  };
  for (const Case& c : cases) {
    Clean();
    sysdir::Builder b = Sample();
    c.spoil(b);
    PtosVolume(b, kRecords, 380, c.reclen);
    EXPECT_EQ(List(c.fd, true), 189u) << c.what;
    EXPECT_EQ(Groups(), 0) << c.what;
    EXPECT_EQ(Row(0), c.keepsFirst ? "1|SALES   |LFDATA  |6|25|2|0" : Unloaded()) << c.what;
    EXPECT_EQ(Row(95), Unloaded()) << c.what;
  }
}

TEST(LanplanHeader, SignaturesOfBothVersions) {
  struct Case {
    const char* head;
    int version;
  } cases[] = {{"@PLAN ", 3}, {"@GRPH ", 3}, {"@PLAN5", 5}, {"@GRPH5", 5}, {"@PLANG", 5},
               {"@PLAN4", 0}, {"PLAN  ", 0}};
  for (const Case& c : cases) EXPECT_EQ(lanplan::HeaderVersion(reinterpret_cast<const uint8_t*>(c.head)), c.version) << c.head;
  EXPECT_EQ(lp_init(), 0);
  EXPECT_TRUE(lanplan::Ready());
  EXPECT_EQ(lp_term(), 0);
  EXPECT_FALSE(lanplan::Ready());
}


bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// The driver with a write fault: a write that covers one sector writes the sectors before
// it and then fails, `times` times; after that the fault is gone. The first `skip` writes
// that cover the sector go through.
struct WriteFault {
  int dev = 0, cyl = -1, head = 0, sector = 0, times = 0, skip = 0;
};
WriteFault g_fault;

int32_t FaultyWrite(void* buf, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t cyl,
                    int32_t head, int32_t sector, int32_t n) {
  WriteFault& f = g_fault;
  const int32_t size = 128 << n, count = bytes / size;
  if (f.times > 0 && dev == f.dev && cyl == f.cyl && head == f.head && sector <= f.sector &&
      f.sector < sector + count && f.skip-- <= 0) {
    --f.times;
    if (f.sector > sector) rawfdd::dskwrt(buf, (f.sector - sector) * size, dev, d1, d2, cyl, head, sector, n);
    return rawfdd::kNotFound;
  }
  return rawfdd::dskwrt(buf, bytes, dev, d1, d2, cyl, head, sector, n);
}

class FaultHost : public rawfddio::LinkedHost {
 public:
  rawfddio::EntryPoint Find(void* module, const char* name) override {
    if (std::strcmp(name, "dskwrt") == 0 || std::strcmp(name, "dskwrtXP") == 0)
      return reinterpret_cast<rawfddio::EntryPoint>(&FaultyWrite);
    return LinkedHost::Find(module, name);
  }
};

class UtlFault : public Utl {
 protected:
  void SetUp() override {
    Utl::SetUp();
    g_fault = WriteFault();
    rawfddio::SetHost(&host_);
  }
  void TearDown() override {
    g_fault = WriteFault();
    Utl::TearDown();
  }
  FaultHost host_;
};

// A sector of the index cylinder, head 0: FM 128 bytes, or the first half of an MFM
// 256-byte sector when the index is kept in 256-byte sectors.
std::string IndexText(const std::string& img, int sector, bool wide, size_t at, size_t n) {
  auto s = dtest::ImageSector(img, 0, 0, sector, wide ? 1 : 0, wide);
  return s.size() < at + n ? "<none>" : dtest::Ascii(s.data() + at, n);
}

TEST_F(Utl, FormatEveryKindAndDensity) {
  struct Case {
    uint16_t kind;
    char fat256;
    int secsize, spt;
    const char* block;
    char form;
    const char* end;
  } cases[] = {
      {2, '0', 512, 15, "  512", 'E', "74115"},
      {3, '0', 1024, 8, " 1024", 'E', "74108"},
      {1, '1', 256, 26, "  256", 'H', "74126"},  // index in 256-byte sectors; FM is above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << c.fat256);
    std::string img = Copy("dens3", "fd" + std::to_string(c.kind) + c.fat256);
    Drives(img);
    ASSERT_EQ(Run(0x06000028, [&](PrmSet& s) {
                s.prm.SL = uint8_t(c.kind);
                s.opt.FAT256 = c.fat256;
                Put(s.prm.VI, "V", 6);
              }),
              84u);
    const bool wide = c.fat256 == '1';
    std::string vol1 = IndexText(img, 7, wide, 0, 80);
    EXPECT_EQ(vol1.substr(0, 10), "VOL1V     ");
    EXPECT_EQ(vol1[75], char('0' + c.kind));
    EXPECT_EQ(IndexText(img, 2, wide, 72, 3), c.kind == 1 ? "256" : "   ");
    EXPECT_EQ(IndexText(img, 5, wide, 0, 5), "ERMAP");
    // Slot 0 is the default file over the whole data area, slot 1 an empty label.
    std::string l0 = IndexText(img, 8, wide, 0, 79), l1 = IndexText(img, 9, wide, 0, 79);
    EXPECT_EQ(l0.substr(0, 22), "DDR1 DATA" + std::string(13, ' '));
    EXPECT_EQ(l0.substr(22, 5), c.block);
    EXPECT_EQ(l0[43], c.form);
    EXPECT_EQ(l0.substr(28, 6), std::string("01001") + char('0' + c.kind));
    EXPECT_EQ(l0.substr(34, 5), c.end);
    EXPECT_EQ(l0.substr(74, 5), "01001");
    EXPECT_EQ(l1.substr(0, 11), "DDR1 DATA09");
    EXPECT_EQ(l1.substr(74, 5), "     ");
    // Head 1 of the index cylinder in 256-byte sectors; the data cylinders in the kind's.
    EXPECT_EQ(dtest::ImageSector(img, 0, 1, 26, 1, true).size(), 256u);
    for (int cyl : {1, 74, 76}) {
      auto last = dtest::ImageSector(img, cyl, 1, c.spt, c.kind, true);
      ASSERT_EQ(last.size(), size_t(c.secsize)) << cyl;
      EXPECT_EQ(last.front(), 0x40) << cyl;
      EXPECT_TRUE(dtest::ImageSector(img, cyl, 1, c.spt + 1, c.kind, true).empty()) << cyl;
    }
    // The library reads the new diskette: a file allocated on it lists.
    ASSERT_EQ(Run(0x06000027, [](PrmSet& s) {
                Put(s.prm.IF, "NEW", 18);
                s.prm.IR = 100;
                s.prm.IB = 100;
                s.prm.RC = 50;
              }),
              84u);
    ASSERT_EQ(Run(0x13000000), 0u);
    EXPECT_EQ(Names(set_.fil, 3), std::vector<std::string>{"NEW"});
  }
}

TEST_F(Utl, MsAccessTableToFieldFile) {
  std::string db = Path("acs.mdb");
  std::string bin = testsupport::BinaryDir();
  bin += bin.find('\\') != std::string::npos ? "\\bin" : "/bin";
  ASSERT_EQ(ibacs_template(bin.c_str(), 7, db.c_str()), 0);
  auto def = [](const char* name, uint16_t type, uint32_t size) {
    AcsFieldDef d{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.type = type;
    d.size = size;
    return d;
  };
  {
    CAccessDB a;
    ASSERT_EQ(a.Open(db.c_str(), 1), 1);
    AcsFieldDef defs[] = {def("CODE", 4, 4), def("NAME", 10, 20)};
    ASSERT_EQ(a.CreateTable("ITEMS", defs, 2), 1);
    ASSERT_EQ(a.Close(), 1);
  }
  auto job = [&](const char* table, const std::string& fld) {
    return [=](PrmSet& s) {
      Put(s.prm.FF, fld.c_str(), sizeof s.prm.FF);
      Put(s.prm.MF, db.c_str(), sizeof s.prm.MF);
      Put(s.prm.TBL, table, sizeof s.prm.TBL);
    };
  };
  std::string fld = Path("items.fld");
  ASSERT_EQ(Run(0x93, job("ITEMS", fld)), 0u);
  ASSERT_EQ(fldinit(), 0);
  ASSERT_EQ(fldlod(fld.c_str(), 1), 0);
  fldset_s* set = get_fldptr();
  ASSERT_EQ(+set->count, 2);
  EXPECT_EQ(std::string(set->rec[0].name, 4), "CODE");
  EXPECT_EQ(std::string(set->rec[0].attr, 2), "SU");
  EXPECT_EQ(+set->rec[0].digits, 10);
  EXPECT_EQ(std::string(set->rec[1].name, 4), "NAME");
  EXPECT_EQ(std::string(set->rec[1].attr, 2), "AK");
  EXPECT_EQ(+set->rec[1].digits, 20);
  xfm::JobRun::EndThreadRun();
  // A table or a database that is not there: the fields cannot be set.
  EXPECT_EQ(Run(0x93, job("NONE", Path("none.fld"))), 261u);
  db = Path("missing.mdb");
  EXPECT_EQ(Run(0x93, job("ITEMS", Path("none.fld"))), 261u);
  EXPECT_FALSE(Exists(Path("none.fld")));
}

// The records of an office-computer file through the record interface.
std::vector<std::vector<uint8_t>> Records(uint16_t dev, const char* name) {
  std::vector<std::vector<uint8_t>> out;
  ibmhdl_s h;
  std::memset(&h, 0, sizeof h);
  uint16_t kind = ibm_drv_init(dev, &h, 65535);
  if (int16_t(kind) < 1) return out;
  std::string n = name;
  n.resize(kind == 1 ? 17 : 8, ' ');
  std::memcpy(h.fname, n.data(), n.size());
  h.ptdrv = dev;
  h.opnmode = 0;
  if (ibm_open(&h) == 0) {
    std::vector<uint8_t> rec(size_t(h.reclen) + 1);
    for (int32_t i = 0; i < h.numrec && ibm_sread2(&h, rec.data()) == 0; ++i)
      out.emplace_back(rec.begin(), rec.begin() + h.reclen);
    ibm_close(&h);
  }
  ibm_drv_term(&h);
  return out;
}

class UtlPtos : public Utl {
 protected:
  void SetUp() override {
    Utl::SetUp();
    ptosimg::Disk d;
    d.secLen = 256;
    ptosimg::Volume v;
    v.lastCyl = 23;
    v.freeAreas = {{0, 600}};
    d.volumes = {v};
    hdd_ = Path("disk.hdd");
    testsupport::WriteFileBytes(hdd_, ptosimg::Image(d).WithHeader());
  }
  std::function<void(PrmSet&)> Job(uint16_t id, const char* name, uint16_t cd, const char* cf) {
    return [=](PrmSet& s) {
      s.opt.PTOS_HDD = '1';
      s.opt.HDD_NO = 0x80;
      s.prm.ID = id;
      Put(s.prm.IF, name, 18);
      s.prm.CD = cd;
      Put(s.prm.CF, cf, 18);
    };
  }
  // The record interface set up as the jobs set it up (PTOS volumes on).
  static void PtosOn() {
    ibm_drvmod_set(1, 1, 0x0080);
  }
  std::string hdd_;
};

TEST_F(UtlPtos, CopyDisketteToPtosAndBack) {
  std::string a = Copy("blocked", "a"), b = Copy("blank", "b");
  Drives(a, b, hdd_);
  ASSERT_EQ(Run(0x06000024, Job(0x90, "SALES", 1, "SALES")), 84u);
  PtosOn();
  auto original = Records(0x90, "SALES");
  ASSERT_EQ(original.size(), 7u);
  EXPECT_EQ(Records(1, "SALES"), original);
  ASSERT_EQ(Run(0x06000024, Job(1, "SALES", 0x91, "BACK")), 84u);
  PtosOn();
  EXPECT_EQ(Records(0x91, "BACK"), original);
  EXPECT_EQ(Label(b, 0).substr(0, 10), "HDR1 BACK ");
  // Once more onto the existing PTOS file: asked, then replaced.
  Log().answers = {909};
  ASSERT_EQ(Run(0x06000024, Job(0x91, "BACK", 1, "SALES")), 84u);
  EXPECT_EQ(Log().messages, std::vector<int>{513});
  PtosOn();
  EXPECT_EQ(Records(1, "SALES"), original);
}

TEST_F(UtlPtos, CopyToAPcRecordFileIsRefused) {
  // The copy job knows diskettes and PTOS volumes only; a PC record file is no target.
  std::string a = Copy("blocked", "a");
  Drives(a, "", hdd_);
  EXPECT_EQ(Run(0x06000024, Job(0x90, "SALES", kDevPcFile, "OUT")), 82u);
  EXPECT_FALSE(Exists(Path("OUT")));
  EXPECT_FALSE(Exists("OUT"));
}

TEST_F(UtlPtos, DumpOfPtosRecordsOfTheLongestLength) {
  std::string a = Copy("blank", "a");
  Drives(a, "", hdd_);
  PtosOn();
  {
    ibmhdl_s h;
    std::memset(&h, 0, sizeof h);
    ASSERT_EQ(ibm_drv_init(1, &h, 65535), 3);
    std::memcpy(h.fname, "LONG    ", 8);
    h.ptdrv = 1;
    h.reclen = 32767;
    h.blklen = 32767;
    h.maxrec = 2;
    h.opnmode = 1;
    ASSERT_EQ(ibm_open(&h), 0) << ibm_errno(&h);
    for (uint8_t fill : {0xC1, 0xC2}) {
      std::vector<uint8_t> rec(32767, fill);
      rec.back() = 0xF9;
      ASSERT_EQ(ibm_swrite(&h, rec.data()), 0);
    }
    ibm_close(&h);
    ibm_drv_term(&h);
  }
  ASSERT_EQ(IBDumpInit(1, "LONG    ", nullptr, 0, 0, 0, 2, 1, 999999, 0), 0);
  EXPECT_EQ(IBDumpGetSize(), 32767);
  std::vector<uint8_t> out(40000, 0);
  ASSERT_EQ(IBDumpSeek(1, out.data(), int32_t(out.size())), 1);
  EXPECT_EQ(out[0], 0xC2);
  EXPECT_EQ(out[32765], 0xC2);
  EXPECT_EQ(out[32766], 0xF9);
  EXPECT_EQ(out[32767], 0);  // no more than the record
  EXPECT_EQ(IBDumpSeek(-2, out.data(), int32_t(out.size())), -7);
  ASSERT_EQ(IBDumpSeek(-1, out.data(), 10), 0);
  EXPECT_EQ(out[0], 0xC1);
  // Sectors: a block of 128 sectors per record, so both records' sectors and no more.
  ASSERT_EQ(IBDumpInit(1, "LONG    ", nullptr, 0, 0, 0, 1, 1, 999999, 0), 0);
  EXPECT_EQ(IBDumpGetSize(), 256);
  EXPECT_EQ(IBDumpSeek(-4, out.data(), 256), 255);
  ASSERT_EQ(IBDumpSeek(128, out.data(), 256), 128);
  EXPECT_EQ(out[0], 0xC2);
  IBDumpTerm();
}

TEST_F(Utl, UpperCasingAPcFileInPlace) {
  // 20,000 bytes read in chunks of 8,192: double-byte characters whose trail bytes are
  // letters sit across both chunk borders and in the middle.
  std::string path = Path("text.txt");
  std::vector<uint8_t> text(20000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t("abcxyz AZ09\r\n"[i % 13]);
  for (size_t at : {100u, 8191u, 16383u, 19998u}) {
    text[at] = 0x82;
    text[at + 1] = 'a';
  }
  testsupport::WriteFileBytes(path, text);
  std::vector<uint8_t> want = text;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == 0x82) {
      ++i;
      continue;
    }
    if (want[i] >= 'a' && want[i] <= 'z') want[i] = uint8_t(want[i] - 32);
  }
  ibxfmprm_s prm{};
  std::snprintf(prm.pcpath, sizeof prm.pcpath, "%s", path.c_str());
  ASSERT_EQ(msupr(&prm), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), want);
  // A second run finds no context left behind by the first.
  ASSERT_EQ(msupr(&prm), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), want);
  std::snprintf(prm.pcpath, sizeof prm.pcpath, "%s", Path("no/such/folder/text.txt").c_str());
  EXPECT_EQ(msupr(&prm), 1200);
}

TEST_F(UtlFault, ReorganisationFailingInAnOverlappingMoveKeepsTheFileReadable) {
  // BBB moves from 1/0/5 to 1/0/1, over its own first sectors. Each case says where the
  // disk fails and how the file is found afterwards.
  const std::string all = "-1:ディスケットの整理を中断しました（ファイルはすべて読めます）";
  const std::string bbb = "-1:ディスケットの整理を中断しました（ファイル BBB が読めない可能性があります）";
  struct Case {
    const char* what;
    WriteFault fault;
    int at;  // where BBB's data and label are afterwards: 5 its old place, 1 its new one
    std::string note;
  } cases[] = {
      {"data write, passing", {0x90, 1, 0, 12, 8}, 5, all},
      {"data write, lasting", {0x90, 1, 0, 12, 1000}, 0, bbb},
      {"index head 1, passing", {0x90, 0, 1, 1, 8}, 1, all},
      {"index label sector, lasting", {0x90, 0, 0, 8, 1000}, 5, all},
      // The move is written; the sorted index at the end is not, the unsorted one again is.
      {"sorted index, passing", {0x90, 0, 0, 8, 8, 1}, 1, all},
      {"sorted index, lasting", {0x90, 0, 0, 8, 1000, 1}, 1,
       "-1:ディスケットの整理を中断しました（読めないファイルがある可能性があります）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string img = Copy("reorgover", "fd");
    Drives(img);
    g_fault = c.fault;
    Log() = enginetest::HostLog();
    EXPECT_EQ(Run(0x0600002A), 6u);
    ASSERT_FALSE(Log().comments.empty());
    EXPECT_EQ(Log().comments.back(), c.note);
    g_fault = WriteFault();
    if (c.at == 0) continue;
    std::string l = Label(img, 0);
    EXPECT_EQ(l.substr(0, 8), "HDR1 BBB");
    EXPECT_EQ(l.substr(28, 5), c.at == 5 ? "01005" : "01001");
    EXPECT_EQ(l.substr(34, 5), c.at == 5 ? "01104" : "01026");
    EXPECT_EQ(l.substr(74, 5), c.at == 5 ? "01105" : "01101");
    for (int i = 0; i < 26; ++i) {
      int lsn = c.at - 1 + i;
      EXPECT_EQ(Data(img, 1, lsn / 26, lsn % 26 + 1, 4).substr(0, i < 10 ? 3 : 4), "B-" + std::to_string(i)) << i;
    }
  }
}

TEST_F(UtlFault, DisketteCopyFailingPartWayLeavesATargetWithoutFiles) {
  std::string a = Copy("blocked", "a"), b = Copy("blank", "b");
  Drives(a, b);
  g_fault = {0x91, 30, 1, 3, 1000};
  EXPECT_EQ(Run(0x06000029, [](PrmSet& s) { s.prm.CD = 0x91; }), 40u);
  ASSERT_FALSE(Log().comments.empty());
  EXPECT_EQ(Log().comments.back(), "-1:コピー先ディスケットのファイルは登録されていません");
  // The source's index with empty labels: no file points at tracks never written.
  EXPECT_EQ(IndexText(b, 7, false, 0, 10), "VOL1VELMOR");
  for (int slot : {0, 1, 19})
    EXPECT_EQ(Label(b, slot).substr(0, 4), "DDR1") << slot;
  EXPECT_EQ(Data(b, 1, 0, 1, 8), "RECORD-0");  // the tracks before the fault were written
}

}  // namespace
