// Defaults of the blocks, the registry-held settings and the machine fields.
#include "engine/core/tests/enginetest.h"

namespace enginetest {
namespace {

using PrmDefaultTest = EngineTest;

TEST_F(PrmDefaultTest, MainAndOptionDefaults) {
  static PrmSet s;
  // The filler is non-zero so that the zeros expected below can only come from GetInitPrm itself.
  std::memset(&s, 0xEE, sizeof s);
  // 0x0080 heads the list but is no diskette drive, so the first 0x9x device, 0x92, becomes the
  // default for all five drive fields.
  sys.devList = {0x0080, 0x92, 0x93, 0};
  sys.hddEntries = {0x0180};
  ibm_drvmod_set(1, 1, 0x80);
  GetInitPrm(&s.prm, &s.opt);
  EXPECT_EQ(+s.prm.ID, 0x92);
  EXPECT_EQ(+s.prm.CD, 0x92);
  EXPECT_EQ(+s.prm.PD, 0x92);
  EXPECT_EQ(+s.prm.BD, 0x92);
  EXPECT_EQ(+s.prm.FD, 0x92);
  EXPECT_EQ(+s.opt.HDD_NO, 0x0180);
  EXPECT_EQ(+s.prm.IR, 256);
  EXPECT_EQ(+s.prm.ER, 999999);
  EXPECT_EQ(+s.prm.KC, 1);
  EXPECT_STREQ(s.prm.SO, "SR8192");
  EXPECT_STREQ(s.prm.pcExt[5], ".ibm");
  EXPECT_STREQ(s.prm.macroName, "Macro.mcr");
  EXPECT_EQ(+s.prm.LS, 8);
  EXPECT_EQ(+s.prm.rsv2497[0], 0);  // offsets without a default are zero
  EXPECT_EQ(+s.opt.DCOD, '2');
  EXPECT_EQ(+s.opt.IBMFLG, '0');
  EXPECT_EQ(+s.opt.ADYY, 88);
  EXPECT_EQ(+s.opt.rsv35[0], 0);
}

TEST_F(PrmDefaultTest, NoDisketteDriveLeavesTheDrivesZero) {
  static qbnprm_s p;
  sys.devList = {0x0080, 0};
  GetInitPrm(&p, nullptr);
  EXPECT_EQ(p.ID, 0);
  // The OR is zero only if all four fields are.
  EXPECT_EQ(p.CD | p.PD | p.BD | p.FD, 0);
  GetInitPrm(nullptr, nullptr);  // either block may be missing
}

TEST_F(PrmDefaultTest, RegistryHeldSettings) {
  struct Case {
    const char* sign;
    uint32_t signMode, gaijiMode, skip;
    uint8_t plus, minus;
    int16_t expSignMode, expGaijiMode, expSkip;
  } cases[] = {
      {"C0", 5, 7, 3, 12, 13, 0, 0, 3},   // '0' leaves the minus nibble as it was
      {"9f", 1, 2, 0xFFFFFFFF, 9, 15, 1, 2, 0},
      {"", 0, 1, 10, 12, 13, 0, 1, 10},
  };
  // The texts are two hex digits, plus sign first: "9f" gives 9 and 15, while an absent text
  // leaves both presets. Out-of-range numbers fall back to 0, as sign mode 5, Gaiji mode 7 and
  // skip 0xFFFFFFFF show.
  for (const Case& c : cases) {
    settings::MemoryStore st;
    if (*c.sign) st.strings["Convert\\IbmSignSet"] = c.sign;
    st.SetDword("Convert", "SignMode", c.signMode);
    st.SetDword("Convert", "DosGaijiMode", c.gaijiMode);
    st.SetDword("Convert", "SkipByte", c.skip);
    st.SetDword("Convert", "InternalGaijiStart", 0xf040);
    st.SetDword("Convert", "LFDAllXfmNmSet", 1);
    settings::SetStore(&st);
    static PrmSet s;
    std::memset(&s, 0, sizeof s);
    s.opt.plusSign = 12;
    s.opt.minusSign = 13;
    GetInitPrm2(&s.prm, &s.opt);
    EXPECT_EQ(+s.opt.plusSign, c.plus) << c.sign;
    EXPECT_EQ(+s.opt.minusSign, c.minus) << c.sign;
    EXPECT_EQ(+s.opt.signMode, c.expSignMode) << c.sign;
    EXPECT_EQ(+s.opt.dosGaijiMode, c.expGaijiMode) << c.sign;
    EXPECT_EQ(+s.opt.skipByte, c.expSkip) << c.sign;
    // The number 0xf040 is kept as four upper-case hex digits, which with the closing zero fill
    // the five-byte field. A start that is not in the store reads as "0000".
    EXPECT_STREQ(s.opt.internalGaiji, "F040");
    EXPECT_STREQ(s.opt.dosGaiji, "0000");
    EXPECT_EQ(+s.prm.lfAllXfmName, 1);
    EXPECT_EQ(+s.prm.rawFddIo, 1);
  }
  // The last case's store died with its loop pass, so the fixture's store has to be put back
  // before anything reads a setting.
  settings::SetStore(&store);
}

TEST_F(PrmDefaultTest, MachineFieldsAndProgramFolder) {
  store.strings["Config\\PATH"] = "C:\\Velmora 32A\\";
  store.SetDword("Config", "通信ONLY", 1);
  store.nt = true;
  static qbnprm_s p;
  GetMachinePrm(&p);
  EXPECT_EQ(p.osKind, 4);
  EXPECT_EQ(p.rawFddIo, 0);
  EXPECT_EQ(p.ptosHddPresent, 0);
  // GetMachinePrm also writes to the store: the folder is saved back without its trailing
  // backslash, and GetZelkPath returns that form.
  EXPECT_EQ(store.strings["Config\\PATH"], "C:\\Velmora 32A");
  char* dir = GetZelkPath();
  ASSERT_NE(dir, nullptr);
  EXPECT_STREQ(dir, "C:\\Velmora 32A");
  // GetZelkPath hands over an array that the caller deletes; it returns null when no folder is
  // stored.
  delete[] dir;
  store.strings.clear();
  EXPECT_EQ(GetZelkPath(), nullptr);
  // Windows 9x with a PTOS hard disk.
  store.nt = false;
  sys.devList = {0x90, 0x0080, 0};
  sys.hddEntries = {0x0080};
  GetMachinePrm(&p);
  EXPECT_EQ(p.osKind, 1);
  // The device list alone does not decide this flag. The earlier call, with no hard disk entries
  // set, left it at 0.
  EXPECT_EQ(p.ptosHddPresent, 1);
  GetMachinePrm(nullptr);
}

}  // namespace
}  // namespace enginetest
