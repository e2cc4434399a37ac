// A run's decisions: the dialog of each job code, the path line, the several-entry questions.
#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/run/runplan.h"

namespace {

TEST(RunPlan, DialogOfEachJobCode) {
  struct Case {
    uint32_t job;
    int32_t dialog;
  } cases[] = {
      {0x06000024, kProgressCopy},
      {0x06000028, kProgressBar}, {0x06000029, kProgressBar}, {0x0600002A, kProgressBar}, {0x0600002B, kProgressBar},
      {0x06000026, kProgressDelete},
      {0x81000026, kProgressDelete},  // low byte 0x26 whatever the high byte
      {0x06000025, 0}, {0x06000027, 0}, {0x06000043, 0}, {0x06000065, 0},
      {0x13000000, 0}, {0x12000000, 0}, {0x11000000, 0}, {0x1F000000, 0}, {0x20000000, 0}, {0x93, 0},
      {0x81100005, kProgressConvert}, {0x82000002, kProgressConvert},
      // the direction bit takes a code out of the utility class
      {0x06100024, kProgressConvert}, {0x06100025, kProgressConvert},
      {0x00000000, kProgressConvert},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressDialogFor(c.job), c.dialog) << std::hex << c.job;
}

TEST(RunPlan, WhichEngineCallEachDialogMakes) {
  EXPECT_EQ(RunKindOf(2500), RunKind::Convert);
  EXPECT_EQ(RunKindOf(2503), RunKind::Convert);
  EXPECT_EQ(RunKindOf(2504), RunKind::Convert);
  EXPECT_EQ(RunKindOf(2501), RunKind::Utility);
  EXPECT_EQ(RunKindOf(2502), RunKind::Utility);
  EXPECT_EQ(RunKindOf(2505), RunKind::None);
  EXPECT_EQ(RunKindOf(0), RunKind::None);
}

TEST(RunPlan, OverwriteQuestionsOfSeveralEntries) {
  struct Case {
    int32_t number, entries, asked;
  } cases[] = {{510, 2, 532}, {511, 2, 533}, {512, 5, 534}, {512, 1, 512}, {512, 0, 512}, {517, 3, 517}, {513, 3, 513}};
  for (const Case& c : cases) EXPECT_EQ(SeveralEntryQuestion(c.number, c.entries), c.asked) << c.number;
}

qbnprm_s Prm(uint32_t pg, const char* mf) {
  qbnprm_s p{};
  p.PG = pg;
  std::strncpy(p.MF, mf, sizeof p.MF);
  return p;
}

TEST(RunPlan, PathLine) {
  optprm_s o{};
  o.IBMFLG = '0';
  qbnprm_s p = Prm(0x81100005, "C:\\DATA\\OUT.CSV");
  p.ID = 0x91;
  EXPECT_EQ(ProgressPathLine(p, o), " FDD1 ＝> C:\\DATA\\");
  p.PG = 0x81000005;  // PC to office computer: the PC side first
  EXPECT_EQ(ProgressPathLine(p, o), " C:\\DATA\\ ＝> FDD1");
  p = Prm(0x82100002, "C:\\DATA\\BOOK.XLS");  // Excel: the whole name
  p.PD = 0x82;
  EXPECT_EQ(ProgressPathLine(p, o), " HDD2 ＝> C:\\DATA\\BOOK.XLS");
  p = Prm(0x84100008, "C:\\T\\A.TXT");
  p.BD = 0x90;
  p.ID = 0x93;
  EXPECT_EQ(ProgressPathLine(p, o), " FDD0 ＝> C:\\T\\");
  p = Prm(0x06000026, "C:\\A\\B.TXT");  // a family without a device: ????
  EXPECT_EQ(ProgressPathLine(p, o), " C:\\A\\ ＝> ????");
  o.IBMFLG = '1';
  p = Prm(0x81100005, "C:\\OUT\\A.CSV");
  std::strncpy(p.MIF, "D:\\COMM\\DATA.DAT", sizeof p.MIF);
  EXPECT_EQ(ProgressPathLine(p, o), " D:\\COMM\\ ＝> C:\\OUT\\");
}

TEST(RunPlan, PathLineStopsAtTheFieldEnd) {
  // A damaged parameter file: MF and MIF without a NUL.
  qbnprm_s p{};
  std::memset(p.MF, 'A', sizeof p.MF);
  std::memset(p.MIF, 'B', sizeof p.MIF);
  p.MIF[0] = 'D';
  p.MIF[1] = ':';
  p.MIF[2] = '\\';
  p.MIF[3] = 'X';
  p.MIF[4] = '\\';
  p.PG = 0x81100002;
  optprm_s o{};
  o.IBMFLG = '1';
  std::string line = ProgressPathLine(p, o);
  EXPECT_EQ(line, " D:\\X\\ ＝> " + std::string(sizeof p.MF, 'A'));
}

}  // namespace
