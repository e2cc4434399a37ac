// Choice and binding of the driver library, with the PC and the registry as inputs.
#include <gtest/gtest.h>

#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/driver/tests/fake_driver.h"

namespace {

// Checks which driver library is bound for a given PC, and what the forwarders answer with and
// without one. Each fixture test scripts the fake host's answers, then calls the C functions and
// looks at what the fake host and the global fake::driver recorded. Several tests never call
// BeginRAWFDDIO, because the first forwarded call binds by itself. The host must therefore be
// scripted before that call; later changes matter only when a binding is built again. The expected
// messages are written as caption, colon, text.
const char kGenericMsg[] =
    "確認:汎用フロッピードライバの機種設定が行われていません。\n"
    "正しい機種設定をするか、サポートデスクにお問い合わせ下さい。";
const char kDllMsg[] = "確認:必要なＤＬＬが見つかりません";
const char kRegistryMsg[] = "エラー:レジストリに必要な情報が存在しません\nVelmora32 を再インストールして下さい。";

// The host outlives the binding made through it: TearDown ends the fake session while the member
// still exists.
class Binding : public ::testing::Test {
 protected:
  void SetUp() override { fake::Begin(&host); }
  void TearDown() override { fake::End(); }
  fake::Host host;
};

// The version cases cover the high bit, an ignored minor (0x3303), the one special minor (0x0105
// against 0x0205) and major versions above 5, which share 2002.
TEST(BindingNames, WindowsCodesAndLibraries) {
  struct {
    uint32_t version;
    int code;
  } cases[] = {{0x80000004, 95}, {0x3303, 351}, {0x0004, 400}, {0x0005, 2000},
               {0x0105, 2001}, {0x0205, 2000}, {0x0106, 2002}, {0x000A, 2002}};
  for (const auto& c : cases) EXPECT_EQ(rawfddio::WindowsCodeOfVersion(c.version), c.code) << c.version;
  EXPECT_STREQ(rawfddio::LibraryFileName(1), "rawfdd32.DLL");
  EXPECT_STREQ(rawfddio::LibraryFileName(2), "rawfddnt.DLL");
  EXPECT_STREQ(rawfddio::LibraryFileName(3), "rawfddntv.DLL");
  EXPECT_STREQ(rawfddio::LibraryFileName(4), "rawfddXP.DLL");
  EXPECT_EQ(rawfddio::LibraryFileName(0), nullptr);
  EXPECT_STREQ(rawfddio::EntryName(rawfddio::kDskred, 4), "dskredXP");
  EXPECT_STREQ(rawfddio::EntryName(rawfddio::kDskred, 2), "dskred");
  // dskred2 has no XP name, so it must come back unchanged even for library 4.
  EXPECT_STREQ(rawfddio::EntryName(rawfddio::kDskred2, 4), "dskred2");
}

// On Windows 95 and NT the dll column decides; from 2000 on the kind column does, so "whatever
// Dll" has dll 1 but expects library 2. The rows with library 0 and a null message check that
// those refusals are silent.
TEST_F(Binding, ChoiceByPcAndRegistry) {
  struct Case {
    const char* what;
    int windows;
    uint32_t dll;
    int kind, fdc, omachine;
    bool product;
    int library;  // bound, 0 none
    const char* message;
  } cases[] = {
      {"Dll 9999 on Windows 98", 95, 9999, 4, -3, 0, true, 1, nullptr},
      {"Dll 2 on Windows 98", 95, 2, 4, -3, 0, true, 2, nullptr},
      {"Dll outside 1-4", 95, 7, 4, -3, 0, true, 0, nullptr},
      {"Dll 9999 on NT 4.0", 400, 9999, 4, -3, 0, true, 2, nullptr},
      {"XP, NEC driver, whatever Dll", 2001, 1, 2, -3, 0, true, 2, nullptr},
      {"XP, Fujitsu driver", 2001, 9999, 3, -3, 0, true, 3, nullptr},
      {"7, standard driver", 2002, 9999, 4, -3, 0, true, 4, nullptr},
      {"7, generic driver with a type", 2002, 9999, 4, 12, 12, true, 4, nullptr},
      {"XP, no floppy driver service", 2001, 9999, -1, -1, 0, true, 0, nullptr},
      {"XP, generic driver without a type", 2001, 9999, 4, 0, 0, true, 0, kGenericMsg},
      {"no product key", 95, 0, 4, -3, 0, false, 0, kRegistryMsg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh session: two of them expect a message, and the once-per-process flag
    // would silence the second if it carried over.
    fake::End();
    host = fake::Host();
    host.windows = c.windows;
    host.dll = c.dll;
    host.kind = c.kind;
    host.fdc = c.fdc;
    host.omachine = c.omachine;
    host.product = c.product;
    fake::Begin(&host);
    BeginRAWFDDIO(0);
    EXPECT_EQ(rawfddio::BoundLibrary(), c.library);
    EXPECT_EQ(isRAWFDDIO(), c.library ? 1 : 0);
    // Asserted rather than expected, because messages[0] is read next.
    ASSERT_EQ(host.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(host.messages[0], c.message);
    }
    if (c.library) {
      // The library must have been initialised with its buffer size as part of binding, before any
      // forwarder ran.
      EXPECT_EQ(fake::driver.dbinitArg, 8192);
      ASSERT_EQ(host.loads.size(), 1u);
      EXPECT_EQ(host.loads[0], c.library);
    }
  }
}

TEST_F(Binding, MachineTypeAppliedOnlyFromRegistry) {
  // An older Windows is needed here: from 2000 on the driver kind would override the number passed
  // to BeginRAWFDDIO below.
  host.windows = 95;
  host.dll = 1;
  host.mtype = 5;
  BeginRAWFDDIO(0);
  EXPECT_EQ(fake::driver.setMachineTypeArg, 5);
  EXPECT_EQ(host.configReads, 1);

  // A number given: the registry is not read, so no machine type is applied.
  fake::driver = fake::Driver();
  // The driver record was just replaced, so the -1 checked below shows that SetMachineType was not
  // called during this binding.
  BeginRAWFDDIO(2);
  EXPECT_EQ(rawfddio::BoundLibrary(), 2);
  EXPECT_EQ(host.configReads, 1);
  EXPECT_EQ(fake::driver.setMachineTypeArg, -1);
  EXPECT_EQ(host.freed, 1);  // the first library was freed

  // The probe program chooses for itself.
  SetProbemach(1);
  BeginRAWFDDIO(0);
  EXPECT_EQ(host.configReads, 1);
  // With neither a number nor the registry the choice stays 0, which is outside 1 to 4, so nothing
  // is loaded.
  EXPECT_EQ(rawfddio::BoundLibrary(), 0);
}

// Refusing must not be remembered: each forwarded call asks the host again, so a type set later
// takes effect without a restart.
TEST_F(Binding, GenericDriverKeepsRefusingUntilATypeIsSet) {
  host.windows = 2001;
  host.kind = 4;
  host.fdc = 0;
  // The null buffer is never touched, as the 96 comes from the forwarder itself.
  EXPECT_EQ(dskred(nullptr, 256, 0x90, 1, 1, 0, 0, 1, 1), 96);
  EXPECT_EQ(dskred(nullptr, 256, 0x90, 1, 1, 0, 0, 1, 1), 96);
  EXPECT_EQ(GetBufferSize(), 0);
  EXPECT_EQ(isRAWFDDIO(), 0);
  // The refusal comes before Load, so no library was even tried.
  EXPECT_TRUE(host.loads.empty());
  ASSERT_EQ(host.messages.size(), 1u);  // told once
  EXPECT_EQ(host.messages[0], kGenericMsg);

  host.fdc = 3;  // the machine-type screen has run
  // No BeginRAWFDDIO is called here; Ensure finds the binding without _dbinit and builds it again.
  EXPECT_EQ(GetBufferSize(), 8192);
  EXPECT_EQ(rawfddio::BoundLibrary(), 4);
  EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(Binding, MissingLibraryToldOnceAndRetried) {
  host.windows = 95;
  host.dll = 3;
  // No number can be loaded, so Make gets as far as Load and fails there.
  host.loadable = {};
  EXPECT_EQ(fdd_sense(0x90), 96);
  EXPECT_EQ(fdd_sense(0x90), 96);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], kDllMsg);
  EXPECT_EQ(host.loads.size(), 3u);  // two tries on the first call, one on each later call
  host.loadable = {3};
  // The 0 is now the fake driver's own answer, since the fallback of fdd_sense is 96.
  EXPECT_EQ(fdd_sense(0x90), 0);
  EXPECT_EQ(rawfddio::BoundLibrary(), 3);
}

TEST_F(Binding, ForwardersWithoutLibrary) {
  host.windows = 95;
  // The value 0 is outside 1 to 4, so nothing is bound and no message is shown.
  host.dll = 0;
  // done starts at 5 so that the later 0 proves dskred2 cleared it.
  uint16_t done = 5, kind = 1;
  uint8_t buf[256];
  EXPECT_EQ(dskred(buf, 256, 0x90, 1, 1, 0, 0, 1, 1), 96);
  EXPECT_EQ(dskwrt(buf, 256, 0x90, 1, 1, 0, 0, 1, 1), 96);
  EXPECT_EQ(dskred2(buf, 256, 0x90, 1, 1, 0, 0, 1, 1, 0, &done), 96);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dskfmt(0x90, 1, 1, 0, 0, 0xE5, 1), 96);
  EXPECT_EQ(dskfmtchk(0x90, 0, 0, &kind), 96);
  EXPECT_EQ(recalibrate(0x90), 96);
  // Null pointers will do, because without a library the arguments go nowhere.
  EXPECT_EQ(hdd_sense(0, nullptr, nullptr, nullptr, nullptr, nullptr), 96);
  EXPECT_EQ(GetBufferSize(), 0);
  EXPECT_EQ(GetMachineType(), 0);
  EXPECT_EQ(ChkDriver(), 0);
  ASSERT_NE(getdevlist(), nullptr);
  EXPECT_EQ(getdevlist()[0], 0);  // an empty list, never a null pointer
  EXPECT_EQ(isRAWFDDIO(), 0);
}

TEST_F(Binding, ForwardersReachTheEntryPoints) {
  host.windows = 2002;  // standard driver: the XP library with its own names
  // The value 7 differs from both fallbacks, 0 and 96, so seeing it proves that the call reached
  // the library.
  fake::driver.transfer = [](const fake::Call&, uint16_t*) { return 7; };
  uint8_t buf[512];
  // Cylinder 3, head 1 and sector 5 differ from one another, so swapped arguments would show in
  // the record below.
  EXPECT_EQ(dskred(buf, 512, 0x91, 1, 1, 3, 1, 5, 1), 7);
  EXPECT_EQ(dskwrt(buf, 512, 0x91, 1, 1, 3, 1, 5, 1), 7);
  EXPECT_EQ(dskfmt(0x91, 1, 1, 3, 1, 0xE5, 1), 7);
  // The fake records the read under its plain name, although library 4 is bound by its XP names.
  auto reads = fake::driver.Of("dskred");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].bytes, 512);
  EXPECT_EQ(reads[0].device, 0x91);
  EXPECT_EQ(reads[0].cyl, 3);
  EXPECT_EQ(reads[0].head, 1);
  EXPECT_EQ(reads[0].sector, 5);
  EXPECT_EQ(ChkDriver(), 77);
  EXPECT_EQ(getdevlist()[0], 0x4190);

  // A library without an entry point: that forwarder gives up, the others work.
  fake::driver.missing = {"ChkDriver", "dskred2"};
  // Entry points are looked up once, while binding, so the changed list of missing names needs a
  // new binding to show.
  BeginRAWFDDIO(0);
  uint16_t done = 0;
  EXPECT_EQ(ChkDriver(), 0);
  EXPECT_EQ(dskred2(buf, 512, 0x91, 1, 1, 3, 1, 5, 1, 0, &done), 96);
  EXPECT_EQ(GetBufferSize(), 8192);

  // Without _dbinit the library counts as unusable.
  fake::driver.missing = {"_dbinit"};
  BeginRAWFDDIO(0);
  // GetBufferSize itself is present here; Ensure rejects the whole binding after one more attempt,
  // hence the 0.
  EXPECT_EQ(GetBufferSize(), 0);
}

// The second case shows the keyboard winning over the probemach flag, and the fourth shows the
// flag hiding a ConvertPC98 answer of 1.
TEST_F(Binding, IsPc98) {
  struct {
    int keyboard;
    uint32_t pc98;
    bool probemach;
    int result;
  } cases[] = {{0x0D01, 0, false, 1}, {0x0D01, 0, true, 1}, {0x0000, 1, false, 1},
               {0x0000, 1, true, 0}, {0x0000, 0, false, 0}};
  // The host can be changed between cases without binding again, because isPC98 asks it directly
  // on each call.
  for (const auto& c : cases) {
    host.keyboard = c.keyboard;
    host.pc98 = c.pc98;
    SetProbemach(c.probemach);
    EXPECT_EQ(isPC98(), c.result) << c.keyboard << " " << c.pc98 << " " << c.probemach;
  }
}

}  // namespace
