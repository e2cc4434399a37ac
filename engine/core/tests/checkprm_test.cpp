// The parameter check names the first bad field and its control id.
#include <functional>

#include "engine/core/tests/enginetest.h"

namespace enginetest {
namespace {

using Fix = std::function<void(PrmSet&)>;

// A row spoils one thing in a set that would otherwise pass for `code`, then pins both the
// returned message and the control id. Message 0 means the check passed; the id is compared even
// then, so a passing row also fixes which id is left behind.
struct CheckCase {
  const char* what;
  uint32_t code;
  Fix fix;
  uint32_t message, ctl;
};

class CheckParamTest : public EngineTest {
 protected:
  // A set that passes for the code: names filled, a diskette drive of the list.
  void Good(uint32_t code) {
    // Defaults goes first, and the fields below are laid over it. They cover what several kinds of
    // job ask for, so one Good serves every code in the table.
    Defaults(&s, code);
    xfm::PutField(s.prm.IF, "AAA");
    xfm::PutField(s.prm.MF, "C:\\OUT\\A.CSV");
    xfm::PutField(s.prm.FF, "C:\\FLD\\A.FLD");
    xfm::PutField(s.prm.DN, "LDATA");
    xfm::PutField(s.prm.CF, "BBB");
    xfm::PutField(s.prm.NF, "CCC");
    xfm::PutField(s.prm.SN, "Sheet1");
    xfm::PutField(s.prm.TBL, "T1");
    xfm::PutField(s.prm.BN, "ABCD000001");
    s.prm.MR = 80;
  }
  uint32_t Check(uint32_t* ctl) { return CheckParam(&s.prm, &s.opt, &s.fil, &s.lfsel, &s.lwsel, ctl); }
  // Shared by all tests of the class, so each of them calls Good before its first check.
  static PrmSet s;
};
PrmSet CheckParamTest::s;

TEST_F(CheckParamTest, FirstFailingTestAndItsControl) {
  // The limits are inclusive: a record length of 8192 passes and 8193 fails, and a block may equal
  // the record but not be one byte shorter. The id alone says nothing about success, since 10106
  // comes back both with message 0 and with 295.
  const CheckCase cases[] = {
      {"good export", 0x81100005u, [](PrmSet&) {}, 0, 10106},
      {"drive not in the list", 0x81100005u, [](PrmSet& s) { s.prm.ID = 0x93; }, 285, 5000},
      {"PTOS volume while PTOS is off", 0x81100005u, [](PrmSet& s) { s.prm.ID = 1; }, 285, 5000},
      {"file name missing", 0x81100005u, [](PrmSet& s) { s.prm.IF[0] = ' '; }, 243, 5001},
      {"kanji code 10", 0x81100005u, [](PrmSet& s) { s.prm.KC = 10; }, 286, 5002},
      {"SUL/JML kanji code 3", 0x8500000du, [](PrmSet& s) { s.prm.KC = 3; }, 286, 5002},
      {"record length 8193", 0x81000005u, [](PrmSet& s) { s.prm.IR = 8193; }, 240, 5003},
      {"block below record", 0x81000005u, [](PrmSet& s) { s.prm.IR = 8192; s.prm.IB = 8191; }, 241, 5004},
      {"full lengths pass", 0x81000005u, [](PrmSet& s) { s.prm.IR = 8192; s.prm.IB = 8192; }, 0, 10106},
      {"document name digits", 0x84000008u, [](PrmSet& s) { xfm::PutField(s.prm.BN, "ABCD00001x"); }, 253, 5301},
      {"document name", 0x84000008u, [](PrmSet&) {}, 0, 10106},
      {"characters per line", 0x84000008u, [](PrmSet& s) { s.prm.MG = 0; }, 287, 6817},
      {"communication file missing", 0x81100005u, [](PrmSet& s) { s.opt.IBMFLG = '1'; }, 243, 5500},
      {"wild workbook", 0x81100002u, [](PrmSet& s) { xfm::PutField(s.prm.MF, "C:\\OUT\\*.XLS"); }, 249, 6000},
      {"multi-layout into Access", 0x81100003u, [](PrmSet& s) { xfm::PutField(s.prm.FF, "C:\\a.mlt"); }, 294, 6001},
      {"COBOL record length", 0x81100007u, [](PrmSet& s) { s.prm.MR = 0; }, 240, 6700},
      {"first row after last", 0x81100005u, [](PrmSet& s) { s.prm.SR = 10; s.prm.ER = 9; }, 251, 10100},
      {"record count", 0x06000027u, [](PrmSet& s) { s.prm.RC = 0; }, 290, 9008},
      {"sectors to allocate", 0x06000045u, [](PrmSet& s) { s.prm.SC = 3; xfm::PutField(s.prm.SF, "L"); }, 291, 9016},
      {"blank in volume name", 0x0600002bu, [](PrmSet& s) { xfm::PutField(s.prm.VN, "A B"); }, 252, 11500},
      {"leading blank in volume name", 0x0600002bu, [](PrmSet& s) { xfm::PutField(s.prm.VN, " AB"); }, 252, 11500},
      {"short volume name padded", 0x0600002bu, [](PrmSet& s) { xfm::PutField(s.prm.VN, "AB  "); }, 0, 11500},
      {"one-letter volume name padded", 0x0600002bu, [](PrmSet& s) { xfm::PutField(s.prm.VN, "A   "); }, 0, 11500},
      {"append into CSV", 0x81100005u, [](PrmSet& s) { s.prm.DM = 3; }, 0, 10106},
      {"append into Excel", 0x81100002u, [](PrmSet& s) { s.prm.DM = 3; }, 295, 10106},
      {"convert into an export", 0x81100005u, [](PrmSet& s) { s.prm.DM = 4; }, 295, 10106},
  };
  for (const CheckCase& c : cases) {
    // Refilled for every row; otherwise the ID 0x93 of one row would still fail the drive test in
    // the rows after it.
    Good(c.code);
    c.fix(s);
    // No row expects 0, so a check that leaves the id unset shows up as a mismatch.
    uint32_t ctl = 0;
    EXPECT_EQ(Check(&ctl), c.message) << c.what;
    EXPECT_EQ(ctl, c.ctl) << c.what;
  }
}

// A diskette drive missing from the list fails even when the list holds the hard disk
// named in the options.
TEST_F(CheckParamTest, DriveTestMatchesTheDriveItself) {
  // Holds one diskette drive and one hard disk; 0x91, tried below, is left out on purpose.
  sys.devList = {0x90, 0x0080, 0};
  sys.hddEntries = {0x0080};
  ibm_drvmod_set(1, 1, 0x80);
  Good(0x81100005u);
  s.opt.PTOS_HDD = '1';
  s.opt.HDD_NO = 0x0080;
  uint32_t ctl = 0;
  // The disk in HDD_NO is in the list but 0x91 is not. A test that looked up the option's disk for
  // any drive would pass this one.
  s.prm.ID = 0x91;
  EXPECT_EQ(Check(&ctl), 285u);
  s.prm.ID = 2;  // a PTOS volume of that disk
  EXPECT_EQ(Check(&ctl), 0u);
  s.prm.ID = 4;
  EXPECT_EQ(Check(&ctl), 285u);
  // Volume 2 passed a moment ago; only the option's disk has changed, to one found in neither
  // list, so the verdict on a PTOS volume follows HDD_NO.
  s.opt.HDD_NO = 0x0180;
  s.prm.ID = 2;
  EXPECT_EQ(Check(&ctl), 285u);
}

TEST_F(CheckParamTest, NormalisesEvenWhenALaterTestFails) {
  Good(0x81100002u);
  s.prm.SN[0] = 0x01;
  s.prm.SN[1] = 0;
  uint32_t ctl = 0;
  EXPECT_EQ(Check(&ctl), 0u);
  EXPECT_EQ(+s.prm.SN[0], 0);  // "every sheet" means nothing in an export
  Good(0x81000005u);
  s.fil.selCount = 3;
  s.prm.IR = 0;
  // The zero record length fails the check, yet the selection count is already cleared. Callers
  // can't expect the blocks to be unchanged after a failure.
  EXPECT_EQ(Check(&ctl), 240u);
  EXPECT_EQ(+s.fil.selCount, 0);
}

}  // namespace
}  // namespace enginetest
