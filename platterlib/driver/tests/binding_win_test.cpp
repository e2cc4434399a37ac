// The Windows host loads the rawfdd DLLs by full path from the program's folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/driver/tests/fake_driver.h"
#include "testsupport/testsupport.h"

namespace {

// The PC and registry scripted; the libraries real.
struct RealLibraries : fake::Host {
  void* Load(int number) override { return rawfddio::DefaultHost().Load(number); }
  rawfddio::EntryPoint Find(void* m, const char* name) override {
    return rawfddio::DefaultHost().Find(m, name);
  }
  void Free(void* m) override { rawfddio::DefaultHost().Free(m); }
};

std::string ProgramFolder() {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof(exe));
  std::string p(exe, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

TEST(BindingWin, LoadsEachLibraryFromTheProgramFolder) {
  testsupport::TempDir tmp;
  std::string ini = tmp.file("rawfdd.ini");
  ASSERT_TRUE(testsupport::WriteFileBytes(ini, std::string("[fd1]\nletter=Q\n")));
  SetEnvironmentVariableA("RAWFDD_INI", ini.c_str());
  // Another current folder: the search order must not matter.
  char oldDir[MAX_PATH];
  GetCurrentDirectoryA(sizeof(oldDir), oldDir);
  SetCurrentDirectoryA(tmp.path().c_str());

  RealLibraries host;
  host.windows = 95;
  fake::Begin(&host);
  const char* names[] = {"", "rawfdd32.dll", "rawfddnt.dll", "rawfddntv.dll", "rawfddXP.dll"};
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(number);
    BeginRAWFDDIO(number);
    ASSERT_EQ(isRAWFDDIO(), 1);
    HMODULE m = GetModuleHandleA(names[number]);
    ASSERT_NE(m, nullptr);
    char path[MAX_PATH];
    GetModuleFileNameA(m, path, sizeof(path));
    EXPECT_EQ(_stricmp(path, (ProgramFolder() + names[number]).c_str()), 0) << path;
    // The XP library has its own names for the three transfer calls.
    EXPECT_EQ(GetProcAddress(m, "dskred") == nullptr, number == 4);
    EXPECT_EQ(GetProcAddress(m, "dskredXP") == nullptr, number != 4);
    EXPECT_EQ(GetBufferSize(), 8192);
    EXPECT_EQ(getdevlist()[0], 0x5191);
    EXPECT_EQ(getdevlist()[1], 0);
    uint8_t buf[256];
    EXPECT_EQ(dskred(buf, 256, 0x91, 1, 1, 0, 0, 1, 1), 0x60);  // no medium
    EXPECT_EQ(dskred(buf, 256, 0x90, 1, 1, 0, 0, 1, 1), 0x46);  // no such unit
  }
  fake::End();
  SetCurrentDirectoryA(oldDir);
  SetEnvironmentVariableA("RAWFDD_INI", nullptr);
}

}  // namespace
