// The bridge's own steps natively: a stand-in system whose "send" runs the host side at once,
// over a record set held by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docbridge/docbridge.h"
#include "docbridge/seqbridge.h"
#include "sysroster/host.h"
#include "sysroster/host_file.h"
#include "testsupport/testsupport.h"

namespace {

// Runs both sides of the bridge in one process. FakeBridge supplies the block, and its Send calls
// the host side directly, which gets ReadExp, InfoExp or ClearExp from HostFunction. ReadExp and
// ClearExp note their calls in g_seen, so a test can check what reached the host as well as what
// came back. The Bridge fixture writes the settings and title files to a temporary folder and
// installs the fakes before each test; the SegName table needs none of this.
struct HostSeen {
  std::string fileName;
  int16_t drive = 0;
  int clears = 0;
};
HostSeen g_seen;

// Fills the whole record with the low byte of the request, so a copied byte shows which request it
// answers. Request 99 reports 7 but fills the buffer as usual.
int16_t ReadExp(int16_t drive, char* name, uint32_t request, uint8_t* buf) {
  g_seen.fileName = name;
  g_seen.drive = drive;
  std::memset(buf, static_cast<int>(request & 0xFF), 4096);
  return static_cast<int16_t>(request == 99 ? 7 : 0);
}
// Hands the drive back as the third value, so the number in the settings can be followed through
// the block and back to the caller.
int16_t InfoExp(int16_t drive, char*, uint16_t* a, uint16_t* b, uint16_t* c, uint32_t* d) {
  *a = 11, *b = 22, *c = static_cast<uint16_t>(drive), *d = 0x12345678;
  return 0;
}
// The 5 must never reach the requester, because the host side drops this return value.
int16_t ClearExp() {
  ++g_seen.clears;
  return 5;
}

class FakeBridge : public docbridge::BridgeSystem {
 public:
  docbridge::SHDATA block{};
  bool hostRuns = true, hasClear = true;
  std::string titleAsked;
  docbridge::SHDATA* Block() override { return &block; }
  void Lock() override {}
  void Unlock() override {}
  // Notes the title even when it reports no host. The pointer only has to be non-null, since Send
  // ignores it.
  void* FindHost(const char* title) override {
    titleAsked = title;
    return hostRuns ? this : nullptr;
  }
  void Send(void*, uint16_t cmd) override {
    if (cmd == docbridge::kSeqRead) seq1recReadQzrSide(this);
    if (cmd == docbridge::kSeqInfo) seqInfoReadQzrSide(this);
    if (cmd == docbridge::kSeqClear) readClrQzrSide(this);
  }
  void* HostFunction(void*, const char* name) override {
    if (!std::strcmp(name, "seq1recReadExp")) return reinterpret_cast<void*>(&ReadExp);
    if (!std::strcmp(name, "getRecBlockLenExp")) return reinterpret_cast<void*>(&InfoExp);
    if (!std::strcmp(name, "readClrExp") && hasClear) return reinterpret_cast<void*>(&ClearExp);
    return nullptr;
  }
};

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& t = tmp_.path();
    host_.windowsDir = t + "/WINDOWS";
    host_.tempDir = t + "/TEMP";
    host_.programFile = t + "/PROG/QZVAPP.EXE";
    host_.libraryFile = t + "/PROG/docbridge.dll";
    for (const char* d : {"/WINDOWS", "/TEMP", "/PROG"}) host_.MakeFolder(t + d);
    sysroster::SetHost(&host_);
    docbridge::SetBridgeSystem(&fake_);
    Settings("A:\\DATA\\SEQ.DAT", 3);
    ASSERT_TRUE(testsupport::WriteFileBytes(t + "/PROG/QZR.MNU", std::string("#QZR_TITLE\nBright Quill\n#END\n")));
    ASSERT_TRUE(testsupport::WriteFileBytes(t + "/PROG/QZRVER.MNU", std::string("5.20.0001\n")));
    // g_seen is global and would otherwise carry the counts and names of the test before.
    g_seen = HostSeen{};
  }
  // The bridge keeps a bare pointer to fake_, which dies with the fixture, so it has to be taken
  // back here.
  void TearDown() override {
    docbridge::SetBridgeSystem(nullptr);
    sysroster::SetHost(nullptr);
  }
  // Rewrites the whole settings file, so a test can change the name and drive between requests.
  void Settings(const std::string& name, int drive) {
    ASSERT_TRUE(testsupport::WriteFileBytes(
        tmp_.path() + "/WINDOWS/ZQLIB.INI",
        "[QZVDlG_INFO_0000]\nFileName=" + name + "\nDriveNo=" + std::to_string(drive) + "\n"));
  }
  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
  FakeBridge fake_;
};

TEST_F(Bridge, RequestsReachTheHostAndAnswersComeBack) {
  std::vector<uint8_t> buf(5000, 0xEE);
  EXPECT_EQ(seq1recReadQzvSide(0x41, 10, buf.data()), 0);
  EXPECT_EQ(fake_.titleAsked, "Bright Quill5.20.00");
  EXPECT_EQ(g_seen.fileName, "A:\\DATA\\SEQ.DAT");
  EXPECT_EQ(g_seen.drive, 3);
  EXPECT_EQ(buf[9], 0x41);
  // Ten bytes were asked for, so index 9 is the last one written and index 10 keeps its filler.
  EXPECT_EQ(buf[10], 0xEE);
  EXPECT_EQ(seq1recReadQzvSide(99, 1, buf.data()), 7);  // the host's result, copy all the same
  EXPECT_EQ(buf[0], 99);

  // Lengths beyond the record buffer copy 4096 bytes; negative ones nothing.
  std::fill(buf.begin(), buf.end(), 0xEE);
  EXPECT_EQ(seq1recReadQzvSide(0x42, 5000, buf.data()), 0);
  EXPECT_EQ(buf[4095], 0x42);
  EXPECT_EQ(buf[4096], 0xEE);
  std::fill(buf.begin(), buf.end(), 0xEE);
  EXPECT_EQ(seq1recReadQzvSide(0x43, -1, buf.data()), 0);
  EXPECT_EQ(buf[0], 0xEE);

  uint16_t a = 0, b = 0, c = 0;
  uint32_t d = 0;
  EXPECT_EQ(seqInfoReadQzvSide(&a, &b), 0);
  EXPECT_EQ(seqMultiReadQzvSide(&c, &d), 0);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 22);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 0x12345678u);

  // "readClrExp" leaves the result word of the command before.
  EXPECT_EQ(readClrQzvSide(), 0);
  EXPECT_EQ(g_seen.clears, 1);
  // With the function gone the host side sets the result itself, so 1 replaces the 0 left before.
  fake_.hasClear = false;
  EXPECT_EQ(readClrQzvSide(), 1);
}

TEST_F(Bridge, NoHostLeavesTheCallerAlone) {
  std::vector<uint8_t> buf(16, 0xEE);
  uint16_t a = 7, b = 7, c = 7;
  uint32_t d = 7;
  fake_.hostRuns = false;
  EXPECT_EQ(seq1recReadQzvSide(1, 16, buf.data()), 1);
  EXPECT_EQ(seqInfoReadQzvSide(&a, &b), 1);
  EXPECT_EQ(seqMultiReadQzvSide(&c, &d), 1);
  EXPECT_EQ(readClrQzvSide(), 1);
  EXPECT_EQ(buf, std::vector<uint8_t>(16, 0xEE));
  // Four untouched sevens make 28, so a failed exchange wrote to none of the outputs.
  EXPECT_EQ(a + b + c + d, 28u);
  // No title for application 0: no window is looked for.
  fake_.hostRuns = true;
  fake_.titleAsked.clear();
  // The file now has a section under another heading only. Run gives up before FindHost, so
  // titleAsked stays empty although a host would be found.
  ASSERT_TRUE(testsupport::WriteFileBytes(tmp_.path() + "/PROG/QZR.MNU", std::string("#QZRUT_TITLE\nx\n#END\n")));
  EXPECT_EQ(seq1recReadQzvSide(1, 16, buf.data()), 1);
  EXPECT_EQ(fake_.titleAsked, "");
  EXPECT_EQ(buf, std::vector<uint8_t>(16, 0xEE));
}

TEST_F(Bridge, TheHostSeesATerminatedName) {
  std::memset(fake_.block.fileName, 'N', sizeof fake_.block.fileName);
  // Calls the host side directly, past the requester's own termination. The field arrives full,
  // its last byte is set to zero, and 263 of the 264 characters remain.
  seq1recReadQzrSide(&fake_);
  EXPECT_EQ(g_seen.fileName, std::string(263, 'N'));
  // A name of the settings longer than the field is cut, never run on.
  Settings(std::string(300, 'L'), 1);
  std::vector<uint8_t> buf(4);
  EXPECT_EQ(seq1recReadQzvSide(1, 4, buf.data()), 0);
  EXPECT_LE(g_seen.fileName.size(), 263u);
}

TEST(SegName, TableOfCases) {
  struct Case {
    const char* path;
    int16_t n;
    uint16_t longNames;
    const char* out;
  };
  // The escaped bytes are two-byte characters. Three pairs fill the limit of 6 exactly and stay
  // whole, the last having "A" as its second byte. In the "D:" row the pair's second byte is a
  // backslash that is no separator; the one after it is.
  const Case cases[] = {
      {"C:\\DIR\\ABCDEFGH.DAT", 5, 0, "C:\\DIR\\ABCDEF05.DAT"},
      {"C:\\DIR\\ABCDEFGH.DAT", 5, 1, "C:\\DIR\\ABCDEFGH05.DAT"},
      {"C:\\DIR\\ABCDEFGH.DAT", 0, 0, "C:\\DIR\\ABCDEFGH.DAT"},
      {"AB.DAT", 100, 0, "AB02.DAT"},
      {"AB.DAT", 99, 0, "AB99.DAT"},
      {"AB.DAT", 198, 0, "AB01.DAT"},
      {"\x82\xa0\x82\xa2\x82" "A.DAT", 1, 0, "\x82\xa0\x82\xa2\x82" "A01.DAT"},
      {"ABCDE\x82\xa0.DAT", 1, 0, "ABCDE01.DAT"},   // the pair at bytes 6 and 7 is not split
      {"D:\\\x95\\\\NAME.TXT", 3, 0, "D:\\\x95\\\\NAME03.TXT"},
      {"A:NOEXT", 2, 0, "A:NOEXT02"},
      {"A:LONGER.HTML", 2, 0, "A:LONGER02.HTML"},
      {"A:X.Y.Z", 2, 0, "A:X.Y02.Z"},
      {"A:.DAT", 7, 0, "A:07.DAT"},
  };
  char out[300];
  for (const auto& c : cases) {
    // The flag is global and stays until set again, so each case sets its own.
    longFileNameFlgSet(c.longNames);
    segNameMake(out, c.path, c.n);
    EXPECT_STREQ(out, c.out) << c.path << " " << c.n;
  }
  // Checks that the setter returns the new value, and leaves the short limit in force for whatever
  // runs next.
  EXPECT_EQ(longFileNameFlgSet(0), 0);
}

}  // namespace
