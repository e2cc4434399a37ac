// Repair of floppies whose OEM name Windows 95/98 overwrote, and the drive speed by head letter.
#include "judgekit/tests/jk_env.h"
#include "judgekit/win_box.h"
#include "sysroster/mnu.h"

namespace jktest {
namespace {

class Repair : public JudgeTest {
 protected:
  // Every sector of a 720 KB disk through the floppy layer.
  std::vector<uint8_t> Disk720() {
    // 1440 sectors of 512 bytes make 737280, so sector l lands at offset 512 * l and an index into
    // the result is a byte offset on the disk.
    std::vector<uint8_t> all(737280);
    FdIoCtl ctl{};
    // Medium 12, size code 2 and 9 sectors per track are the same values that FdpatByJudgeType
    // puts into its FdDiskParm.
    EXPECT_EQ(fd_open(&ctl, 0, 12, 2, 9, 0), 0);
    for (int16_t l = 0; l < 1440; ++l) EXPECT_EQ(fd_io(&ctl, kFdcRead, l, 1, all.data() + 512 * l), 0);
    fd_close(&ctl);
    return all;
  }
  // Builds the floppy, puts it in drive 0 and leaves it attached, which Disk720 and fdAutoRepair
  // rely on. The extra text comes last in the description, so a case can restate a sector the base
  // has already filled, as fill=E5 does with the directory sector 8. A failed ASSERT here leaves
  // only this helper, not the calling test.
  void U1Pro(const std::string& extra, const char* os = "nt5", int16_t pc = 23) {
    Mk("u1.d88", "geometry 2dd720; sector 0 0 1 hex=EB3C90; sector 0 0 8 text='UX4FILE FWS'; "
                     "sector 0 0 8 at=32 text='UX4DIC  DIC'; " +
                     extra);
    Drive("u1.d88", "floppy35", pc, os);
    ASSERT_EQ(attachDisk(0), 0);
  }
  // Returns the offsets at which the two images differ, over their common length; an empty result
  // means that the disk is unchanged.
  std::vector<size_t> Diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<size_t> d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i]) d.push_back(i);
    return d;
  }
};

TEST_F(Repair, AsksThenPutsThePatternBack) {
  // The text starts at byte 3, so its eight characters fill bytes 3 to 10 and "IHC" sits at 8 to
  // 10. The repair may touch exactly this range.
  U1Pro("sector 0 0 1 at=3 text=ABCDEIHC");
  std::vector<uint8_t> before = Disk720();
  faultbox::StartTestMode({0});
  EXPECT_EQ(fdAutoRepair(0, 23, 'E', 0), 0);
  EXPECT_EQ(faultbox::LogText(), "20,1\ndialog 20,1 -> 0\n");
  std::vector<uint8_t> after = Disk720();
  // This loop also passes when nothing has changed; the comparison with the wanted bytes below is
  // what proves the write.
  for (size_t i : Diff(before, after)) EXPECT_TRUE(i >= 3 && i <= 10) << i;
  const uint8_t want[8] = {0x02, 0x35, 0x00, 0x1A, 0x17, 0x2E, 0x30, 0x30};
  EXPECT_EQ(std::memcmp(after.data() + 3, want, 8), 0);
}

TEST_F(Repair, NothingWrittenWithoutIhcOrIdentityOrConsent) {
  struct C {
    const char* extra;
    std::vector<int16_t> answers;
    int16_t result;
  };
  // An empty answer list belongs to the cases that end before a question is asked. The results
  // tell the endings apart: 0 for nothing to repair, 5 for the wrong floppy, 1 for a refusal.
  const C cases[] = {
      {"sector 0 0 1 at=3 text=ABCDEFGH", {}, 0},                           // no "IHC"
      {"sector 0 0 1 at=3 text=ABCDEIHC; sector 0 0 8 fill=E5", {}, 5},   // not a U1-PRO floppy
      {"sector 0 0 1 at=3 text=ABCDEIHC", {1}, 1},                         // the user stops
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.extra);
    U1Pro(c.extra);
    std::vector<uint8_t> before = Disk720();
    faultbox::StartTestMode(c.answers);
    // Cleared after the first full read, so the count below belongs to the repair alone.
    judgekit::Ops() = {};
    EXPECT_EQ(fdAutoRepair(0, 23, 'E', 0), c.result);
    EXPECT_EQ(judgekit::Ops().writes, 0u);
    EXPECT_TRUE(Diff(before, Disk720()).empty());
  }
}

TEST_F(Repair, WriteProtectedFloppy) {
  U1Pro("protect; sector 0 0 1 at=3 text=ABCDEIHC");
  // With the dialog the write is offered again until the user stops.
  faultbox::StartTestMode({0, 0, 0, 1});
  // The first 0 accepts the repair, the next two ask for another try after a failed write, and the
  // final 1 stops, which becomes the result. That makes one 20,1 dialog and three 20,2 dialogs.
  EXPECT_EQ(fdAutoRepair(0, 23, 'E', 0), 1);
  EXPECT_EQ(faultbox::LogText(),
            "20,1\ndialog 20,1 -> 0\n20,2\ndialog 20,2 -> 0\n20,2\ndialog 20,2 -> 0\n"
            "20,2\ndialog 20,2 -> 1\n");
  // Without it the repair ends at once.
  faultbox::StartTestMode({});
  // The variant without dialogs reports the failed write as 4 and logs nothing, not even an error
  // pair.
  EXPECT_EQ(fdAutoRepairND(0, 23, 'E', 0), 4);
  EXPECT_EQ(faultbox::LogText(), "");
}

// The judgement writes only on Windows 95/98: on NT 5 a floppy with "IHC" stays as it was.
TEST_F(Repair, JudgementOnNt5WritesNothing) {
  U1Pro("sector 0 0 1 at=3 text=ABCDEIHC");
  std::vector<uint8_t> before = Disk720();
  // The test's own attachment is given up before the judgement and taken again afterwards to read
  // the disk a second time.
  detachDisk(0);
  Verdict v = Judge(0, 0);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.type, 46);
  EXPECT_EQ(judgekit::Ops().writes, 0u);
  attachDisk(0);
  EXPECT_TRUE(Diff(before, Disk720()).empty());
}

// Windows 98: sysroster's detection fills no table there, so the test enters the code its
// Windows 9x walk gives (1 for a drive of the standard controller, 2 for a USB floppy).
TEST_F(Repair, JudgementOn98RepairsInsideTheJudgement) {
  struct C {
    const char* kind;
    uint16_t code;
    const char* extra;
    bool repaired;
  } cases[] = {
      {"usbfloppy", 2, "", true},          // a USB floppy
      {"usbfloppy", 2, "protect; ", false},  // write-protected: no dialog, nothing written
      {"floppy35", 1, "", false},          // the standard controller's drive
  };
  for (const C& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.extra);
    // A MINI5 floppy: its letter takes the density the judgement used, so nothing is measured.
    Mk("m.d88", std::string(c.extra) +
                    "geometry 2dd720; sector 0 0 8 text=MINI5; sector 0 0 1 at=3 text=ABCDEIHC");
    Drive("m.d88", c.kind, 23, "9x");
    // Entry 0 is drive A:, and the code is what separates the USB rows from the standard
    // controller's row, which must stay unrepaired.
    getPtrdrvType()[0] = {1, c.code};
    ASSERT_EQ(attachDisk(0), 0);
    std::vector<uint8_t> before = Disk720();
    detachDisk(0);
    judgekit::Ops() = {};
    faultbox::StartTestMode({});
    Verdict v = Judge(0, 0);
    ASSERT_EQ(attachDisk(0), 0);
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(v.type, 12);
    EXPECT_EQ(faultbox::LogText().find("dialog"), std::string::npos);  // none inside the judgement
    std::vector<uint8_t> after = Disk720();
    std::vector<size_t> d = Diff(before, after);
    // The counter includes attempts that fail: the protected floppy counts one write although its
    // contents stay the same. The condition groups as (repaired or non-empty extra), so the three
    // rows expect 1, 1 and 0.
    EXPECT_EQ(judgekit::Ops().writes, c.repaired || *c.extra ? 1u : 0u);
    if (c.repaired) {
      ASSERT_FALSE(d.empty());
      for (size_t i : d) EXPECT_TRUE(i >= 3 && i <= 10) << i;
      EXPECT_EQ(std::memcmp(after.data() + 3, "MINI1.00", 8), 0);
    } else {
      EXPECT_TRUE(d.empty());
    }
  }
}

// A result of -1 goes with exactly one warning box and 0 with none. The reads column shows how the
// answer was reached: the rows with false are settled by system, drive, letter or flag before the
// disk is touched, while byte 31 equal to 0x50 is found only by reading.
TEST_F(Repair, WriteWarnOnlyForAFloppyThatWouldChange) {
  struct C {
    const char* why;
    const char* os;
    const char* kind;
    uint16_t code;
    int16_t mode;
    uint8_t letter, flag, byte31;
    int16_t result;
    bool reads;
  } cases[] = {
      {"USB floppy on 98", "9x", "usbfloppy", 2, 23, 'B', 0, 0x00, -1, true},
      {"machine type 61", "9x", "floppy35", 1, 61, 'E', 0, 0x00, -1, true},
      {"letter I", "9x", "usbfloppy", 2, 23, 'I', 0, 0x12, -1, true},
      {"byte 31 is 0x50", "9x", "usbfloppy", 2, 23, 'B', 0, 0x50, 0, true},
      {"another letter", "9x", "usbfloppy", 2, 23, 'K', 0, 0x00, 0, false},
      {"density flag 1", "9x", "usbfloppy", 2, 23, 'B', 1, 0x00, 0, false},
      {"Windows 2000", "nt5", "usbfloppy", 2, 23, 'B', 0, 0x00, 0, false},
      {"standard floppy", "9x", "floppy35", 1, 1, 'B', 0, 0x00, 0, false},
      {"USB-FDU", "9x", "usbfdu", 0x2000, 61, 'B', 0, 0x00, 0, false},
      {"LS-120", "9x", "ls120", 8, 61, 'B', 0, 0x00, 0, false},
      {"LS-240", "9x", "ls240", 0x800, 61, 'B', 0, 0x00, 0, false},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.why);
    char byte[8];
    // Two digits with a leading zero, so 0 becomes "00" and the image gets exactly one byte at
    // offset 31.
    std::snprintf(byte, sizeof byte, "%02X", c.byte31);
    Mk("w.d88", std::string("geometry 2dd720; sector 0 0 1 at=31 hex=") + byte);
    // The PC is set up as type 23 in every row; the machine type under test is passed to
    // fdWriteWarn as an argument.
    Drive("w.d88", c.kind, 23, c.os);
    getPtrdrvType()[0] = {1, c.code};
    // The list is static and outlives each case, so it is emptied before the boxes are counted.
    judgekit::WarnBoxesForTests().clear();
    judgekit::Ops() = {};
    EXPECT_EQ(fdWriteWarn(0, c.mode, c.letter, c.flag), c.result);
    EXPECT_EQ(judgekit::Ops().reads != 0, c.reads);
    ASSERT_EQ(judgekit::WarnBoxesForTests().size(), c.result == -1 ? 1u : 0u);
    if (c.result == -1) {
      EXPECT_EQ(judgekit::WarnBoxesForTests()[0].rfind("ファイルを正常に変換／削除できません。", 0), 0u);
    }
  }
  // Drives count from 0 for A:, so 26 is one past Z: and gives 0.
  EXPECT_EQ(fdWriteWarn(26, 61, 'B', 0), 0);
}

TEST_F(Repair, FdpatByJudgeType) {
  U1Pro("sector 0 0 1 at=3 text=ABCDEIHC");
  FdDiskParm z{};
  z.media = 12;
  z.sizeCode = 2;
  z.sectorsPerTrack = 9;
  // The calls depend on their order. Judge type 0 gives 6 and leaves "IHC" in place, type 12 then
  // replaces it with "MINI1.00", and the repeated call finds nothing left to replace.
  EXPECT_EQ(fdpat(0, 0, &z, 0), 6);
  EXPECT_EQ(fdpat(0, 12, &z, 0), 0);
  std::vector<uint8_t> after = Disk720();
  EXPECT_EQ(std::memcmp(after.data() + 3, "MINI1.00", 8), 0);
  EXPECT_EQ(fdpat(0, 12, &z, 0), 8);  // no "IHC" any more: nothing to do
}

TEST_F(Repair, SpeedByHeadLetter) {
  struct C {
    const char* geometry;
    uint8_t letter;
    int16_t result;
  };
  // Format and letter decide together: the same 720 KB floppy gives 0 for B and E but 1 for L. The
  // last row has no format at all and gives 4.
  const C cases[] = {
      {"geometry 2dd720", 'B', 0},  {"geometry 2hd1232", 'B', 1}, {"geometry 2hd1200", 'K', 1},
      {"geometry 2hd1440", 'Y', 0}, {"geometry 2dd720", 'L', 1},  {"geometry 2dd720", 'E', 0},
      {"media 2hd", 'B', 4},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(testing::Message() << c.geometry << " " << c.letter);
    Mk("s.d88", c.geometry);
    Drive("s.d88");
    ASSERT_EQ(attachDisk(0), 0);
    MnuDiskInfo info{};
    EXPECT_EQ(chgRpmAutoWpKasira(&info, 0, c.letter, 2), c.result);
  }
  // The unformatted floppy of the last row is still in the drive. With 1 as the last argument the
  // call succeeds on it all the same, 9 is refused with 4, and on machine type 1 the argument 2
  // that gave 4 in the loop now gives 0.
  MnuDiskInfo info{};
  EXPECT_EQ(chgRpmAutoWpKasira(&info, 0, 'B', 1), 1);
  EXPECT_EQ(chgRpmAutoWpKasira(&info, 0, 'B', 9), 4);
  SetPcType(1);
  EXPECT_EQ(chgRpmAutoWpKasira(&info, 0, 'B', 2), 0);
}

}  // namespace
}  // namespace jktest
