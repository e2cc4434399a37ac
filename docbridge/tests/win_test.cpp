// Under Wine: the bridge between processes, and the character data against the system's.
#include <windows.h>


#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "docbridge/docbridge.h"
#include "sysroster/helpers/cp932data.h"
#include "testsupport/testsupport.h"

// The run-time's multibyte calls (their headers' macros clash with the C++ library's).
extern "C" unsigned int _mbbtombc(unsigned int c);
// Sets the code page that _mbbtombc works in, so it has to be called before the run-time's answers
// are compared.
extern "C" int _setmbcp(int codePage);

namespace {

// The build supplies BRIDGE_DIR; the programs are started from this folder and also run in it.
const std::string kDir = BRIDGE_DIR;
// Host finds its window by this whole title, so it has to match the title the host programs show.
const char* kTitle = "Velmora Bridge Host1.00";

// Owns the process and thread handles and closes them once. A copy would close the same handles
// again, so pass it by reference.
struct Proc {
  PROCESS_INFORMATION pi{};
  bool Start(const std::string& exe, const std::string& args) {
    // The program path is quoted, so a blank in the folder name does not split it. CreateProcessA
    // gets no separate program name and needs a writable command line, hence the local string.
    std::string cmd = "\"" + kDir + "/" + exe + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, kDir.c_str(), &si, &pi) != 0;
  }
  DWORD Wait() {
    // 99 remains when the process is still running after two minutes, so a hang fails a comparison
    // with 0.
    DWORD code = 99;
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
  ~Proc() {
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
  }
};

class Host {
 public:
  explicit Host(const char* exe) {
    // The order matters: the window can be looked up only once the process has started and become
    // idle. If any of the three fails, ok_ stays false.
    ok_ = proc_.Start(exe, "") && WaitForInputIdle(proc_.pi.hProcess, 60000) == 0 && FindWindowA(nullptr, kTitle);
  }
  ~Host() {
    // Closing is only posted, so the wait that follows is what makes sure this host is gone before
    // another with the same title starts.
    if (HWND w = FindWindowA(nullptr, kTitle)) PostMessageA(w, WM_CLOSE, 0, 0);
    proc_.Wait();
  }
  bool ok() const { return ok_; }

 private:
  Proc proc_;
  bool ok_ = false;
};

std::string Temp(const char* name) {
  char t[MAX_PATH];
  GetTempPathA(MAX_PATH, t);
  return std::string(t) + name;
}

std::string RunRequester(const std::string& mode, const std::string& extra = "") {
  // The requester answers through a file named after the mode, so two calls with the same mode
  // must not overlap. The file is deleted once read.
  std::string out = Temp(("dbreq_" + mode + ".out").c_str());
  Proc p;
  EXPECT_TRUE(p.Start("docbridge_requester.exe", mode + " \"" + out + "\" " + extra));
  p.Wait();
  auto bytes = testsupport::ReadFileBytes(out);
  DeleteFileA(out.c_str());
  return std::string(bytes.begin(), bytes.end());
}

class BridgeProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seven records of 300 bytes make the 2100 bytes the tests expect. The pattern depends on the
    // record: byte 0 is 0 in record 0 and 31 in record 1, so swapped records show up.
    for (uint32_t i = 0; i < 7; ++i)
      for (uint32_t j = 0; j < 300; ++j) records_.push_back(static_cast<char>((i * 31 + j * 7) ^ (j >> 3)));
    ASSERT_TRUE(testsupport::WriteFileBytes(rec_, records_));
    char w[MAX_PATH];
    GetWindowsDirectoryA(w, MAX_PATH);
    ini_ = std::string(w) + "\\ZQLIB.INI";
    WritePrivateProfileStringA("QZVDlG_INFO_0000", "FileName", rec_.c_str(), ini_.c_str());
    WritePrivateProfileStringA("QZVDlG_INFO_0000", "DriveNo", "2", ini_.c_str());
  }
  void TearDown() override {
    // A null key removes the whole section, so no entry is left for a later run.
    WritePrivateProfileStringA("QZVDlG_INFO_0000", nullptr, nullptr, ini_.c_str());
    DeleteFileA(rec_.c_str());
  }
  std::string rec_ = Temp("dbbridge.rec"), ini_;
  std::string records_;
};

TEST_F(BridgeProcesses, RecordsAndInformationCrossOver) {
  EXPECT_EQ(RunRequester("none"), "1 1\n");  // no host yet
  {
    Host host("docbridge_bridge_host.exe");
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(RunRequester("all"), "0 0 7 300 2 2100\n" + records_);
    EXPECT_EQ(RunRequester("clear"), "0\n");

    // Two requesters at once each get their own records.
    std::string outA = Temp("dbreq_a.out"), outB = Temp("dbreq_b.out");
    Proc a, b;
    ASSERT_TRUE(a.Start("docbridge_requester.exe", "reverse \"" + outA + "\" 20"));
    ASSERT_TRUE(b.Start("docbridge_requester.exe", "all \"" + outB + "\""));
    EXPECT_EQ(a.Wait(), 0u);
    EXPECT_EQ(b.Wait(), 0u);
    std::string reversed;
    // Record 6 comes first, from offset 1800, and record 0 last, from offset 0.
    for (int i = 6; i >= 0; --i) reversed += records_.substr(static_cast<size_t>(i) * 300, 300);
    std::string wantA;
    for (int r = 0; r < 20; ++r) wantA += reversed;
    auto gotA = testsupport::ReadFileBytes(outA), gotB = testsupport::ReadFileBytes(outB);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 20 times 2100 bytes.
    EXPECT_TRUE(std::string(gotA.begin(), gotA.end()) == wantA);
    EXPECT_TRUE(std::string(gotB.begin(), gotB.end()) == "0 0 7 300 2 2100\n" + records_);
    DeleteFileA(outA.c_str());
    DeleteFileA(outB.c_str());
  }
  {
    Host host("docbridge_bridge_host_noclear.exe");
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(RunRequester("clear"), "1\n");
  }
}

TEST(CharacterData, UnicodeAgainstTheSystemsCodePage) {
  std::vector<std::string> differ;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    wchar_t w[2] = {static_cast<wchar_t>(u), 0};
    char b[8] = {};
    // Without WC_NO_BEST_FIT_CHARS the system may put a look-alike in place of a character the
    // code page lacks. The length of 1 keeps the terminator out of n.
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, 1, b, sizeof b, nullptr, nullptr);
    // The lead byte goes high: 0x82 and 0xA0 become 0x82A0. A result of no bytes expects 0x81AC.
    uint16_t want = n == 2 ? static_cast<uint16_t>(static_cast<uint8_t>(b[0]) << 8 | static_cast<uint8_t>(b[1]))
                    : n == 1 ? static_cast<uint8_t>(b[0]) : 0x81AC;
    uint16_t got = nrtUnicode2sjis(static_cast<uint16_t>(u));
    if (got != want) {
      char line[64];
      std::snprintf(line, sizeof line, "U+%04X ours %04X system %04X", u, got, want);
      differ.push_back(line);
    }
  }
  std::string all;
  for (const auto& d : differ) all += d + "\n";
  EXPECT_TRUE(differ.empty()) << differ.size() << " units differ\n" << all.substr(0, 4000);
}

TEST(CharacterData, FullWidthFormsAgainstTheRunTime) {
  _setmbcp(932);
  for (unsigned b = 0; b < 256; ++b) {
    unsigned want = _mbbtombc(b);
    // A zero in the table means the byte has no full-width form and stays as it is.
    unsigned got = zqcp932::kFullWidth[b] ? zqcp932::kFullWidth[b] : b;
    // Wine's table is out of step from "_" to "}" (it gives "Ｙ" for "a"); those bytes are
    // checked against the full-width letters natively.
    if (b >= 0x5F && b <= 0x7D) continue;
    EXPECT_EQ(got, want) << std::hex << b;
  }
}

}  // namespace
