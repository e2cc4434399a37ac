// The drive-type questions, the speed and lamp requests of Windows 9x through the back end
// and CHG_RPM.VXD, and the volume lock through VWIN32, in the order they are made.
#include <cstring>

#include "floppyio/tests/fd_env.h"
#include "sysroster/mnu.h"

namespace fdtest {
namespace {

using Speed = FdTest;

TEST_F(Speed, DialogAndFormatQuestions) {
  // Drive types by drive: A floppy (1), B USB floppy (2), C LS-120 old (8), D LS-240 (0x800),
  // Q USB-FDU (0x2000).
  UseIni("[system]\nos = nt5\n[A]\nkind = floppy35\n[B]\nkind = usbfloppy\n[C]\nkind = ls120old\n"
         "[D]\nkind = ls240\n[Q]\nkind = usbfdu\n");
  struct Case {
    int16_t drive, pcType, ask;
    int16_t select, selectQzr, format;
  } cases[] = {
      {1, 23, 0, 1, 1, 1},   {2, 23, 0, 1, 1, 1},  {16, 23, 0, 1, 1, 0},
      {3, 23, 0, 0, 0, 0},   {3, 23, 1, 0, 2, 0},  {0, 0, 0, 2, 2, 0},
      {0, 1, 1, 2, 2, 0},    {0, 61, 0, 1, 1, 1},  {0, 62, 0, 1, 1, 0},
      {0, 23, 0, 0, 0, 0},   {0, 23, 1, 0, 2, 0},
  };
  for (const auto& c : cases) {
    SetPcType(c.pcType);
    setDiskTypeAskIni(c.ask);
    EXPECT_EQ(selectDlg(c.drive), c.select) << c.drive << " " << c.pcType << " " << c.ask;
    EXPECT_EQ(selectDlgQZR(c.drive), c.selectQzr) << c.drive << " " << c.pcType << " " << c.ask;
    EXPECT_EQ(isAutoDlg(c.drive), c.selectQzr);
    EXPECT_EQ(isFormat(c.drive), c.format) << c.drive << " " << c.pcType;
  }
}

TEST_F(Speed, SwitchingAppliesToWindows9xRemovableDrivesOnly) {
  struct Case {
    const char* os;
    int16_t drive, pcType, chgRpm, hd;
    int16_t want, want2dd;
  } cases[] = {
      {"9x", 0, 23, 1, 1, 1, 0}, {"9x", 0, 23, 1, 0, 0, 1}, {"9x", 0, 62, 1, 1, 0, 0},
      {"9x", 0, 23, 0, 1, 0, 0}, {"9x", 2, 23, 1, 1, 0, 0}, {"nt5", 0, 23, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    UseIni(std::string("[system]\nos = ") + c.os + "\n[A]\nkind = floppy35\n[C]\nkind = fixed\n");
    SetPcType(c.pcType);
    iniWriteChgRpmSts(c.chgRpm);
    MnuDiskInfo row{};
    EXPECT_EQ(isChgRpm(&row, c.drive, c.hd), c.want) << c.os << " " << c.drive << " " << c.pcType;
    EXPECT_EQ(isChgRpm2dd(&row, c.drive, c.hd), c.want2dd) << c.os << " " << c.drive;
  }
}

TEST_F(Speed, RowFieldsAndTheLamp) {
  UseIni("[system]\nos = 9x\nvxds = 0\n[A]\nkind = floppy35\n");
  MnuDiskInfo row{};
  row.num[1] = 1, row.num[3] = 1, row.num[7] = 2, row.num[8] = 3;
  EXPECT_EQ(isNeed2dd2hd(&row), 1);
  EXPECT_EQ(is2hdFmt(&row), 2);
  EXPECT_EQ(isShomFmt(&row), 3);
  EXPECT_EQ(isLightOff(&row, 0), 1);
  EXPECT_EQ(lightOffAuto(&row, 0), 1);  // the VxD cannot be opened
  EXPECT_EQ(Pauses(), (std::vector<uint32_t>{500}));
  row.num[3] = 0;
  EXPECT_EQ(isLightOff(&row, 0), 0);
  EXPECT_EQ(lightOffAuto(&row, 0), 0);
}

// The 9x back end is a seam here; its calls and the VxD's requests come in this order.
int16_t g_rpmCalls[8][2];
int g_rpmCount = 0;
int16_t RecordRpm(int16_t d, int16_t s) {
  if (g_rpmCount < 8) g_rpmCalls[g_rpmCount][0] = d, g_rpmCalls[g_rpmCount][1] = s;
  ++g_rpmCount;
  return 0;
}
int16_t RecordSpd(int16_t d, int16_t s) { return RecordRpm(static_cast<int16_t>(100 + d), s); }

TEST_F(Speed, Windows9xSpeedRequestsInOrder) {
  UseIni("[system]\nos = 9x\n[A]\nkind = floppy35\n");
  host_.programFile = "C:\\PROGRA~1\\QZR\\QZRAPP.EXE";
  FdBackEnd be = w2k::Table();
  be.chgRpmWin = RecordRpm;
  be.chgFddSpdSet = RecordSpd;
  front::BindBackEnd(be);
  SetPcType(23);
  iniWriteChgRpmSts(1);
  MnuDiskInfo row{};
  g_rpmCount = 0;
  EXPECT_EQ(chgRpmAuto(&row, 0, 1), 0);   // 2HD: speed up
  EXPECT_EQ(chgRpmAuto(&row, 0, 0), 0);   // 2DD: lamp off, normal speed
  EXPECT_EQ(chgRpmReturnAuto(&row, 0, 1), 0);
  front::BindBackEnd(w2k::Table());
  // Back end: chgRpmWin(0,1), chgFddSpdSet(0,1), chgRpmWin(0,0), chgFddSpdSet(0,0), chgRpmWin(0,0).
  ASSERT_EQ(g_rpmCount, 5);
  const int16_t want[5][2] = {{0, 1}, {100, 1}, {0, 0}, {100, 0}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g_rpmCalls[i][0], want[i][0]) << i;
    EXPECT_EQ(g_rpmCalls[i][1], want[i][1]) << i;
  }
  std::vector<std::string> got;
  for (const auto& c : sim_->Calls()) {
    uint16_t v = static_cast<uint16_t>(c.in[0] | c.in[1] << 8);
    got.push_back(c.path + " " + std::to_string(c.code) + "=" + std::to_string(v));
  }
  const std::string vxd = "\\\\.\\C:\\PROGRA~1\\QZR\\CHG_RPM.VXD";
  EXPECT_EQ(got, (std::vector<std::string>{vxd + " 1=1", vxd + " 2=1", vxd + " 1=2",
                                           vxd + " 2=1", vxd + " 1=2"}));
  EXPECT_EQ(sim_->OpenHandles(), 0u);  // opened and closed around each action
  EXPECT_EQ(Pauses(), (std::vector<uint32_t>{200, 200}));
}

TEST_F(Speed, VolumeLockThroughVwin32) {
  UseIni("[system]\nos = 9x\n[A]\nkind = floppy35\n");
  EXPECT_EQ(LockVolume_Level0(1), 0u);  // the switch is off: nothing is opened
  EXPECT_TRUE(sim_->Opens().empty());
  EXPECT_EQ(setVolLock(1), 1);
  EXPECT_EQ(lookVolLock(), 1);
  EXPECT_EQ(LockVolume_Level0(1), 0u);
  EXPECT_EQ(UnlockVolume_Level0(1), 0u);
  std::vector<std::string> got;
  for (const auto& c : sim_->Calls()) {
    uint32_t r[7];
    std::memcpy(r, c.in.data(), 28);
    char b[80];
    std::snprintf(b, sizeof b, "%s bx=%u dx=%u cx=%X ax=%X", c.path.c_str(), r[0], r[1], r[2], r[3]);
    got.push_back(b);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"\\\\.\\vwin32 bx=1 dx=0 cx=84B ax=440D",
                                           "\\\\.\\vwin32 bx=1 dx=4 cx=84B ax=440D",
                                           "\\\\.\\vwin32 bx=1 dx=0 cx=86B ax=440D"}));
  // A first call that fails (carry) gives 997 without the second.
  sim_->Calls().clear();
  sim_->vwin32Carry = 1;
  EXPECT_EQ(LockVolume_Level0(1), 997u);
  EXPECT_EQ(sim_->Calls().size(), 1u);
  EXPECT_EQ(sim_->OpenHandles(), 0u);
  // Not Windows 9x: VWIN32 does not open, the error is the result.
  UseIni("[system]\nos = nt5\n");
  setVolLock(1);
  EXPECT_EQ(LockVolume_Level0(1), 2u);
}

TEST_F(Speed, MachineCheckOfWindows9x) {
  struct Case {
    const char* os;
    const char* service;
    int16_t pcType, want;
  } cases[] = {
      {"9x", "", 1, 1},   {"9x", "", 0, 0},   {"95", "", 0, 1},    {"95", "", 1, 0},
      {"95", " b", 1, 1}, {"nt5", "", 1, 0},  {"95", "A", 0, 1},
  };
  for (const auto& c : cases) {
    UseIni(std::string("[system]\nos = ") + c.os + "\n" +
           (c.service[0] ? std::string("service = ") + c.service + "\n" : ""));
    SetPcType(c.pcType);
    EXPECT_EQ(isMachineOK(), c.want) << c.os << " '" << c.service << "' " << c.pcType;
  }
}

TEST_F(Speed, VxdPathFromTheProgramFolder) {
  char b[300];
  host_.programFile = "C:\\QZR\\QZRAPP.EXE";
  getVxdPath(b);
  EXPECT_STREQ(b, "\\\\.\\C:\\QZR\\");
  host_.programFile = "QZRAPP.EXE";
  getVxdPath(b);
  EXPECT_STREQ(b, "\\\\.\\");
}

}  // namespace
}  // namespace fdtest
