// The binding against the real XFM.dll of this build, found through the product key's PATH,
// and a macro run through it.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/registry.h"
#include "scriptapi/binding.h"
#include "scriptapi/host_win.h"
#include "scriptapi/tests/fakes.h"

using namespace scriptapi_test;

namespace {

// The real host, with message boxes recorded instead of shown.
class QuietWinHost : public scriptapi::WinHost {
 public:
  std::vector<std::string> boxes;
  // Answers OK at once so that no test waits for a user. The type is not recorded, so entries have
  // two parts where FakeHost's have three.
  int32_t ShowMessage(const char* text, const char* caption, uint32_t) override {
    boxes.push_back(std::string(caption) + "|" + text);
    return scriptapi::kIdOk;
  }
  void Print(const char*) override {}
};

// Gives the folder of the running test program, without the trailing backslash. The tests use it
// as the product folder, so XFM.dll has to be there.
std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\'));
}

// Points the product key at a key of its own under HKEY_CURRENT_USER, so tests can set or omit
// PATH without touching the installed one. Each test starts unbound with an empty phase log.
class XfmBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine itself needs the installed product key; ctest runs these tests in a prefix
    // of their own that tools/wine-install prepared (scriptapi_xfm_tests).
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora 32A\\Config", 0, KEY_READ, &k) != 0)
      GTEST_SKIP() << "no product key in this prefix (tools/wine-install); see scriptapi_xfm_tests";
    RegCloseKey(k);
    // The process id keeps test programs running side by side out of each other's keys.
    base_ = "Software\\VelmoraTest\\scriptapi" + std::to_string(GetCurrentProcessId());
    product_ = base_ + "\\Product";
    RegistryPlaces p = DefaultRegistryPlaces();
    // Only a pointer is stored here. product_ is a member, so its text lives through the whole
    // test and must not be changed after this.
    p.productPath = product_.c_str();
    // Both places to search lead to the user's hive, so the lookup cannot fall through to the
    // machine's product key.
    p.productRootFirst = HKEY_CURRENT_USER;
    p.productRootSecond = HKEY_CURRENT_USER;
    SetRegistryPlaces(p);
    ConvEnd();
    scriptapi::SetHost(&host_);
    Phases() = PhaseLog();
  }
  void TearDown() override {
    // An empty base_ means SetUp skipped before changing anything, so there is nothing to undo.
    if (base_.empty()) return;
    // The binding is released while its host is still installed, and the registry places are put
    // back before the test key is deleted.
    ConvEnd();
    scriptapi::SetHost(nullptr);
    ResetRegistryPlaces();
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
  }
  // Returns nothing because ASSERT_NE can only be used in a void function. Call it before
  // ConvBegin, which looks the folder up.
  void SetPath(const std::string& folder) {
    regkey_s* k = RegKeyOpenPath(HKEY_CURRENT_USER, (product_ + "\\Config").c_str(), 1);
    ASSERT_NE(k, nullptr);
    RegKeySetStr(k, "PATH", folder.c_str());
    RegKeyClose(k);
  }
  // What a binding with every entry of this XFM answers.
  static int32_t Expected(HMODULE m) {
    int32_t r = 0;
    for (const char* n : scriptapi::kEngineEntryNames)
      if (!GetProcAddress(m, n)) r = 271;
    return r;
  }
  std::string base_, product_;
  QuietWinHost host_;
};

}  // namespace

TEST_F(XfmBindingTest, FindsTheEngineByThePathOfTheProductKey) {
  SetPath(ProgramFolder());
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  const int32_t result = ConvBegin();
  // Stops the test here if there is no binding, since the next lines read through the pointer.
  ASSERT_NE(scriptapi::Binding(), nullptr);
  ASSERT_NE(scriptapi::Binding()->module, nullptr);
  // The engine exports every entry the binding looks for, the cell readers included.
  EXPECT_EQ(Expected(static_cast<HMODULE>(scriptapi::Binding()->module)), 0);
  EXPECT_EQ(result, 0);
  char after[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(before, after) << "the current folder is never changed";
  EXPECT_TRUE(host_.boxes.empty());
  scriptapi::XfmBinding* b = scriptapi::Binding();
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->ParamConvertDLL, nullptr);
  EXPECT_NE(b->SetString, nullptr);
  // The entries found work whatever the binding's result.
  EXPECT_EQ(ConvParam("KC", "JIS"), 0);
  EXPECT_EQ(ConvParam("MF", "c:\\x.csv"), 0);
  EXPECT_EQ(ConvParam("PG", "PGIBTOCSV"), 0);
  char* name = GetProgramName(int32_t(0x81100005u));
  ASSERT_NE(name, nullptr);
  // The name belongs to the caller, here as with the fake engine.
  delete[] name;
}

TEST_F(XfmBindingTest, MissingPathOrEngineIs270AndTheProcessGoesOn) {
  // The round without a PATH must come first, because a PATH once written stays in the key for the
  // rest of the test. The second round has a folder but no engine in it.
  for (bool writePath : {false, true}) {
    testsupport::TempDir empty;
    if (writePath) SetPath(empty.path());
    host_.boxes.clear();
    EXPECT_EQ(ConvBegin(), 270);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0], "Error|変換DLLが見つかりません");
    EXPECT_EQ(ConvStart(), 244);
    // Clears the remembered failure, so the next round tries again and shows a box of its own.
    ConvEnd();
  }
}

TEST_F(XfmBindingTest, AMacroRunsThroughTheEngineWithItsPhases) {
  SetPath(ProgramFolder());
  ConvBegin();
  // The callback is kept with the binding, so it is registered after ConvBegin.
  SetMacroPhase(&RecordPhase);
  testsupport::TempDir dir;
  std::string path = WriteFile(dir, "m.mcr",
                               "Dim e As Long\r\n"
                               "Call ConvParam(\"PG\", \"PGIBTOCSV\")\r\n"
                               "e = ConvStart\r\n"
                               "Print e\r\n"
                               "If e = ERR_OK Then Print 84\r\n"
                               "Bogus 1\r\n");
  EXPECT_EQ(ConvMacro(path.c_str()), 255);
  const auto& p = Phases().phases;
  // The run's result is the real engine's business, so no complete list is compared. The first
  // entries are checked from the front and the failing line from the back, and this guards those
  // indexes.
  ASSERT_GE(p.size(), 8u);
  EXPECT_EQ(p[0], (std::pair<int32_t, std::string>{3, "1"}));
  EXPECT_EQ(p[2], (std::pair<int32_t, std::string>{3, "3"}));
  EXPECT_EQ(p[3], (std::pair<int32_t, std::string>{0, std::to_string(int32_t(0x81100005u))}));
  EXPECT_EQ(p[4].first, 1);
  // The name is the engine's own text, so it only has to be there.
  EXPECT_FALSE(p[4].second.empty());
  EXPECT_EQ(p[p.size() - 2], (std::pair<int32_t, std::string>{4, " Bogus 1"}));
  EXPECT_EQ(p[p.size() - 1], (std::pair<int32_t, std::string>{5, " ^^^^^  "}));
}

namespace {
intptr_t g_high = 0;
int32_t SCRIPTAPI_CALL KeepHigh(int32_t, intptr_t v) {
  g_high = v;
  return 0;
}
}  // namespace

TEST_F(XfmBindingTest, PhaseAddressesAboveFourGigabytesArriveWhole) {
  SetPath(ProgramFolder());
  ConvBegin();
  SetMacroPhase(&KeepHigh);
  // MEM_TOP_DOWN asks for the highest free address, which in a 64-bit process normally lies above
  // 4 GB.
  void* mem = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
  ASSERT_NE(mem, nullptr);
  // Below that limit the upper half would be zero, and a value cut to 32 bits would go unnoticed.
  if (uintptr_t(mem) <= 0xFFFFFFFFu) GTEST_SKIP() << "no address above 4 GB here";
  scriptapi::SendPhase(kPhaseErrorLine, reinterpret_cast<intptr_t>(mem));
  EXPECT_EQ(g_high, reinterpret_cast<intptr_t>(mem));
  VirtualFree(mem, 0, MEM_RELEASE);
}
