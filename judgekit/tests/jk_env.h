// A judgement test: the floppy layer's fresh PC (simulated drives from devices.ini text, the NT 5
// back end), Faultbox and the meter in their test modes, judgekit's module context reset, and
// images made at test time by the outside tools and by tools/mkimage.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "floppyio/tests/fd_env.h"
#include "floppyio/tests/hfs_home.h"
#include "judgekit/internal.h"
#include "judgekit/judgekit.h"
#include "outside/faultbox/faultbox.h"
#include "outside/meter/meter.h"

namespace jktest {

// Runs a command line whose parts the test wrote itself (paths of the test folder); true on 0.
inline bool Sh(const std::string& cmd) {
  std::string full = cmd + " >/dev/null 2>&1";
  return std::system(full.c_str()) == 0;
}
inline std::string Q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Verdict {
  int16_t result = -99, type = -99, medium = -99, subType = -99, used = -99;
  int16_t zones[9] = {};
};

class JudgeTest : public fdtest::FdTest {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // The images come from outside makers run by a POSIX shell: the native build judges them.
    GTEST_SKIP() << "images are made in the native build";
#endif
    FdTest::SetUp();
    judgekit::ResetForTests();
    faultbox::StartTestMode({});
    meter::StartTestMode(-1);
  }
  void TearDown() override {
#ifdef _WIN32
    return;
#endif
    faultbox::StopTestMode();
    meter::StopTestMode();
    judgekit::ResetForTests();
    FdTest::TearDown();
  }

  // Runs an outside maker's command line in the test folder, hfsutils with a HOME of the
  // test's own; true on 0.
  bool Make(const std::string& cmd) {
    return Sh(hfs_.Shell("cd " + Q(tmp_.path()) + " && " + cmd));
  }

  // An image from a tools/mkimage description.
  std::string Mk(const std::string& name, const std::string& desc) {
    std::string out = tmp_.file(name);
    std::string d = tmp_.file(name + ".txt");
    testsupport::WriteFileBytes(d, std::vector<uint8_t>(desc.begin(), desc.end()));
    EXPECT_TRUE(Sh("python3 " + Q(std::string(VELMORA_SOURCE_DIR) + "/tools/mkimage") + " " +
                    Q(d) + " " + Q(out)))
        << desc;
    return out;
  }

  // A drive A: of a kind holding a diskette image, machine type pc.
  void Drive(const std::string& image, const char* kind = "floppy35", int16_t pc = 23,
             const char* os = "nt5", const std::string& extra = "") {
    UseIni(std::string("[system]\nos = ") + os + "\nfloppydriver = zqflpy\n[A]\nkind = " + kind +
           "\ndiskette = " + image + "\n" + extra);
    SetPcType(pc);
  }

  Verdict Judge(int16_t drive = 0, int16_t densityMode = 2, bool ex = false) {
    Verdict v;
    JudgeResult r[kJudgeRows];
    for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
    FdDiskParm z[3];
    std::memset(z, 0, sizeof z);
    v.result = (ex ? jud_exe_autoEx : jud_exe_auto)(drive, &v.type, z, r, densityMode, &v.used);
    if (v.type >= 0 && v.type < kJudgeRows) {
      v.medium = r[v.type].medium;
      v.subType = r[v.type].subType;
    }
    for (int i = 0; i < 3; ++i) {
      v.zones[i] = z[i].media;
      v.zones[3 + i] = z[i].sizeCode;
      v.zones[6 + i] = z[i].sectorsPerTrack;
    }
    return v;
  }

  fdtest::HfsHome hfs_;
};

inline std::string Zones(const Verdict& v) {
  std::string s;
  for (int i = 0; i < 9; ++i) s += (i ? " " : "") + std::to_string(v.zones[i]);
  return s;
}

}  // namespace jktest
