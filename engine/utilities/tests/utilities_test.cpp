// The diskette utilities and list jobs, run as the main program runs them: UtilityDLL with a
// recording host, on diskette images served by the rawfdd stand-ins. Results are read back
// from the image files themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/codetbl.h"
#include "engine/core/tests/enginetest.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/utilities/utilities.h"
#include "platform/media/media.h"
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/diskette/tests/diskette_test_util.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"

namespace {

using enginetest::Log;

std::string FixturePath(const std::string& name) {
  const std::string bin = testsupport::BinaryDir();
  const char* folder = name == "blocked" || name == "blank" || name == "dens2" || name == "lanplan"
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

TEST_F(Utl, EveryUtilityAndListCodeIsRegistered) {
  for (uint32_t code : {0x13000000u, 0x12000000u, 0x11000000u, 0x06000024u, 0x06000025u,
                        0x06000026u, 0x06000027u, 0x06000028u, 0x06000029u, 0x0600002Au})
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

}  // namespace
