// Faultbox.dll and meter.dll as a caller loads them, in their test mode from the environment:
// the pairs, dialogs and positions logged, the answers from the script.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/testsupport.h"

namespace {

// Cuts the executable's path just after its last separator, so "C:\t\a.exe" gives "C:\t\" and a
// DLL name can be appended directly. The DLLs are thus loaded from beside the test program.
std::string BinDir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/") + 1);
}

std::string Text(const std::string& path) {
  auto b = testsupport::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

TEST(OutsideDlls, FaultboxLogsPairsAndAnswersFromItsScript) {
  testsupport::TempDir tmp;
  std::string log = tmp.file("faultbox.log");
  // Both variables are set before LoadLibraryA, so they are in place from the DLL's first moment
  // in the process.
  SetEnvironmentVariableA("VELMORA_FAULTBOX_LOG", log.c_str());
  SetEnvironmentVariableA("VELMORA_FAULTBOX_SCRIPT", "0,1");
  HMODULE dll = LoadLibraryA((BinDir() + "Faultbox.dll").c_str());
  ASSERT_NE(dll, nullptr);
  using SetErr = void (*)(int16_t, int16_t, int16_t, const char*);
  using Create = int16_t (*)(int16_t, int16_t);
  auto setErr = reinterpret_cast<SetErr>(GetProcAddress(dll, "setErrNo"));
  auto create = reinterpret_cast<Create>(GetProcAddress(dll, "faultBoxCreate"));
  ASSERT_NE(setErr, nullptr);
  ASSERT_NE(create, nullptr);
  // setErr sets the pair that the next create shows, and the script's answers are used in order: 0
  // for the first dialog, 1 for the second. The pair 12,3 gets a log line but no dialog line,
  // since no create follows it.
  setErr(20, 1, 0, "");
  EXPECT_EQ(create(0, 1), 0);
  setErr(20, 2, 0, "");
  EXPECT_EQ(create(0, 1), 1);
  setErr(12, 3, 0, "");
  FreeLibrary(dll);
  EXPECT_EQ(Text(log), "20,1\ndialog 20,1 -> 0\n20,2\ndialog 20,2 -> 1\n12,3\n");
}

TEST(OutsideDlls, MeterLogsPositionsAndCancelsWhereTold) {
  testsupport::TempDir tmp;
  std::string log = tmp.file("meter.log");
  SetEnvironmentVariableA("VELMORA_METER_LOG", log.c_str());
  SetEnvironmentVariableA("VELMORA_METER_CANCEL_AT", "3");
  HMODULE dll = LoadLibraryA((BinDir() + "meter.dll").c_str());
  ASSERT_NE(dll, nullptr);
  using Start = void (*)(int16_t, const char*, const char*);
  using Add = int16_t (*)(int16_t);
  using End = void (*)();
  auto start = reinterpret_cast<Start>(GetProcAddress(dll, "meterStart"));
  auto add = reinterpret_cast<Add>(GetProcAddress(dll, "meterAdd"));
  auto end = reinterpret_cast<End>(GetProcAddress(dll, "meterEnd"));
  ASSERT_TRUE(start && add && end);
  // The total is 2 and the cancel point 3, so the third add both passes the total and returns 1.
  // The caller still ends the meter after a cancel, and that is logged too.
  start(2, "title", "初期化中です...");
  EXPECT_EQ(add(1), 0);
  EXPECT_EQ(add(2), 0);
  EXPECT_EQ(add(3), 1);  // past its total as well: tolerated, and cancelled here
  end();
  FreeLibrary(dll);
  EXPECT_EQ(Text(log), "start 2\nadd 1 -> 0\nadd 2 -> 0\nadd 3 -> 1\nend\n");
}

}  // namespace
