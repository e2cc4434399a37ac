/*
 * Feeds literal command lines to ParseCommandLine and checks the StartCommand it returns. A table
 * covers the three start modes, chosen by a marker in the line or, without one, by a decimal
 * number, along with dump lines that are cut short. A second test takes the class name and the
 * path to their longest accepted length and one character beyond.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/shell/startup/cmdline.h"

namespace {

TEST(CommandLine, Modes) {
  // The number is read as decimal, so 671088640 is 0x28000000; an empty line, zero or plain text
  // gives 0x10000000.
  struct Case {
    const char* line;
    StartMode mode;
    uint32_t code;
    const char* cls;
    int rec;
    const char* path;
    int refusal;
  } cases[] = {
      {"", StartMode::Interactive, 0x10000000, "", 0, "", 0},
      {"0", StartMode::Interactive, 0x10000000, "", 0, "", 0},
      {"abc", StartMode::Interactive, 0x10000000, "", 0, "", 0},
      {"671088640", StartMode::Interactive, 0x28000000, "", 0, "", 0},
      {"469762048", StartMode::Interactive, 0x1c000000, "", 0, "", 0},
      {"forDLL:", StartMode::Automation, 0, "", 0, "", 0},
      {"forDLL:ABC", StartMode::Automation, 0, "ABC", 0, "", 0},
      {"forDUMP:0256 C:\\A\\B.DAT", StartMode::Dump, 0, "", 256, "C:\\A\\B.DAT", 0},
      // The marker need not start the line: the fields follow the marker.
      {"x forDUMP:0080 D.DAT", StartMode::Dump, 0, "", 80, "D.DAT", 0},
      // Too short to hold a file: refused rather than read past the end.
      {"forDUMP:0256", StartMode::Dump, 0, "", 0, "", 243},
      {"forDUMP:0256 ", StartMode::Dump, 0, "", 0, "", 243},
      {"forDUMP:", StartMode::Dump, 0, "", 0, "", 243},
  };
  for (const Case& c : cases) {
    StartCommand s = ParseCommandLine(c.line);
    EXPECT_EQ(s.mode, c.mode) << c.line;
    if (c.mode == StartMode::Interactive) {
      EXPECT_EQ(s.code, c.code) << c.line;
    }
    EXPECT_EQ(s.className, c.cls) << c.line;
    // A refused dump is judged by its refusal code alone; its length and path are not compared.
    if (c.mode == StartMode::Dump && !c.refusal) {
      EXPECT_EQ(s.recordLength, c.rec) << c.line;
      EXPECT_EQ(s.path, c.path) << c.line;
    }
    EXPECT_EQ(s.refusal, c.refusal) << c.line;
  }
}

// 63 characters of class name and 255 of path still pass. One more is refused with a code of its
// own, and the overlong path is left empty rather than cut.
TEST(CommandLine, LimitsOfTheFields) {
  std::string name63(63, 'N'), path255(255, 'p');
  EXPECT_EQ(ParseCommandLine(("forDLL:" + name63).c_str()).refusal, 0);
  EXPECT_EQ(ParseCommandLine(("forDLL:" + name63 + "X").c_str()).refusal, 247);
  StartCommand ok = ParseCommandLine(("forDUMP:0256 " + path255).c_str());
  EXPECT_EQ(ok.refusal, 0);
  EXPECT_EQ(ok.path, path255);
  StartCommand tooLong = ParseCommandLine(("forDUMP:0256 " + path255 + "q").c_str());
  EXPECT_EQ(tooLong.refusal, 284);
  EXPECT_TRUE(tooLong.path.empty());
  EXPECT_EQ(ParseCommandLine(nullptr).code, 0x10000000u);
}

}  // namespace
