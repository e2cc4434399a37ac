/*
 * Checks the decisions that need no device or window: how a command line selects a flow, which
 * caller may be restarted, the closing steps, the result texts and exit codes, and how a judged
 * type or an older release's type is recognised. The functions get their facts as arguments, a
 * context struct or callbacks, so the tests are mostly tables of input and expected output.
 * Throughout, 9999 stands for "no type", whereas 0 is a valid type.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "modelpick/core/modes.h"

namespace modelpick {
namespace {

// A leading digit selects the mode and the rest becomes the caller's part, quotes included;
// without a digit the whole line is the caller. With no digit or with 8, the type at start
// decides: 9999 leads to the check wizard, any type shown here, 0 included, to the list.
TEST(Modes, CommandLines) {
  struct Case {
    std::string cmd;
    int16_t typeAtStart;
    const char* title;
    int16_t flow;
    std::string caller;
    int16_t checkUtility, family;
    bool notice, restore;
  };
  const std::string path = "C:\\Program Files\\QZR\\QZR.EXE";
  // After "1/" exactly one known character sets the family: "9" gives 2 and "A" gives 1, while
  // "99" or nothing leaves 0.
  const Case cases[] = {
      {"", 9999, kTitleWizard, kFlowCheckWizard, "", 1, 0, false, false},
      {"", 12, kTitleWizard, kFlowList, "", 1, 0, false, false},
      {"1", 12, kTitleSetting, kFlowFull, "", 0, 0, true, false},
      {"1/9", 12, kTitleSetting, kFlowFull, "", 0, 2, true, false},
      {"1/A", 12, kTitleSetting, kFlowFull, "", 0, 1, true, false},
      {"1/99", 12, kTitleSetting, kFlowFull, "", 0, 0, true, false},
      {"1/", 12, kTitleSetting, kFlowFull, "", 0, 0, true, false},
      {"2\"" + path + "\"", 9999, kTitleCheckUtil, kFlowJudgement, "\"" + path + "\"", 1, 0, false, false},
      {"4" + path, 5, kTitleCheckUtil, kFlowList, path, 1, 0, false, false},
      {"3", 5, kTitleCheckUtil, kFlowFullFromCheck, "", 0, 0, true, false},
      {"5", 5, kTitleWizard, kFlowInstall, "", 0, 0, false, false},
      {"6", 5, kTitleWizard, kFlowInstall, "", 0, 0, false, false},
      {"7", 5, kTitleWizard, kFlowDriverCheck, "", 0, 0, false, false},
      {"8\"" + path + "\"", 9999, kTitleWizard, kFlowCheckWizard, "\"" + path + "\"", 0, 0, false, false},
      {"8x", 3, kTitleWizard, kFlowList, "x", 0, 0, false, false},
      {"9" + path, 3, kTitleWizard, kFlowNone, path, 0, 0, false, true},
      {path, 9999, kTitleWizard, kFlowCheckWizard, path, 1, 0, false, false},
      {"\"" + path + "\"", 0, kTitleWizard, kFlowList, "\"" + path + "\"", 1, 0, false, false},
  };
  for (const Case& c : cases) {
    ModeChoice m = ParseCommandLine(c.cmd, c.typeAtStart);
    EXPECT_STREQ(m.title, c.title) << c.cmd;
    EXPECT_EQ(m.flow, c.flow) << c.cmd;
    EXPECT_EQ(m.callerPart, c.caller) << c.cmd;
    EXPECT_EQ(m.checkUtility, c.checkUtility) << c.cmd;
    EXPECT_EQ(m.familyOverride, c.family) << c.cmd;
    EXPECT_EQ(m.notice, c.notice) << c.cmd;
    EXPECT_EQ(m.restoreBackup, c.restore) << c.cmd;
  }
}

// An accepted path comes back in exactly one pair of quotes, with outer blanks removed. Unquoted
// text is looked up as one path, so blanks inside it are fine, but trailing arguments make it a
// file that doesn't exist.
TEST(Modes, OnlyOneExistingPathIsRestarted) {
  // Both long names are in the set, so only length can tell them apart: 3 + 250 + 4 characters are
  // 257, or 259 with the quotes, and the other reaches 260.
  const std::set<std::string> files = {"C:\\QZR\\QZR.EXE", "C:\\Program Files\\QZR\\QZR.EXE",
                                       std::string("C:\\") + std::string(250, 'L') + ".EXE",
                                       std::string("C:\\") + std::string(251, 'L') + ".EXE"};
  auto exists = [&](const std::string& p) { return files.count(p) > 0; };
  struct Case {
    std::string part, restart;
  };
  const Case cases[] = {
      {"C:\\QZR\\QZR.EXE", "\"C:\\QZR\\QZR.EXE\""},
      {"\"C:\\Program Files\\QZR\\QZR.EXE\"", "\"C:\\Program Files\\QZR\\QZR.EXE\""},
      {" \"C:\\Program Files\\QZR\\QZR.EXE\" ", "\"C:\\Program Files\\QZR\\QZR.EXE\""},
      {"C:\\Program Files\\QZR\\QZR.EXE", "\"C:\\Program Files\\QZR\\QZR.EXE\""},
      {"\"C:\\QZR\\QZR.EXE\" & del x", ""},             // something after the path
      {"C:\\QZR\\QZR.EXE & calc.exe", ""},              // no such file
      {"\"C:\\QZR\\QZR.EXE\"\"C:\\QZR\\QZR.EXE\"", ""},  // two paths
      {"\"C:\\QZR\\QZR.EXE", ""},                       // unclosed quote
      {"C:\\QZR\\NONE.EXE", ""},
      {"", ""},
      {"   ", ""},
      // 259 characters once quoted fit; one more does not.
      {std::string("C:\\") + std::string(250, 'L') + ".EXE",
       "\"C:\\" + std::string(250, 'L') + ".EXE\""},
      {std::string("C:\\") + std::string(251, 'L') + ".EXE", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CallerToRestart(c.part, exists), c.restart) << c.part;
}

// Code 0 gives an empty text even when a current one is passed. Codes with a text of their own
// ignore the second argument, and 11 and 99, which have none, return it unchanged.
TEST(Modes, ResultTexts) {
  EXPECT_EQ(ResultText(0, "x"), "");
  EXPECT_EQ(ResultText(14, "x"), "≪エラー≫\n\n　機種タイプ設定に失敗しました。(VXD)");
  EXPECT_EQ(ResultText(15, ""), "≪エラー≫\n\n　構成ファイルが不正です。(KISYU:TYPEL)");
  EXPECT_NE(ResultText(27, "").find("<LOCK>\n\n再起動後"), std::string::npos);
  EXPECT_EQ(ResultText(99, "current"), "current");
  EXPECT_EQ(ResultText(11, "current"), "current");
}

// Turns a plan into one letter per action, so "DWF" means kinds 0, 2 and 4. The string is indexed
// by the enum value, so a kind that is added or moved needs its letter changed here too.
std::string Kinds(const std::vector<ClosingAction>& plan) {
  std::string s;
  for (const auto& a : plan) s += "DMWRF"[a.kind];
  return s;
}

// Closing steps: which actions in which order, and the dialog's first and third lines.
TEST(Modes, ClosingSteps) {
  struct Case {
    int16_t step;
    // 0 stands for an empty command line; otherwise this is its first character, with 'C' for a
    // caller's path.
    char first;
    int16_t os;
    bool changed, missing;
    std::string kinds;
    std::string l1, l3;  // a part of the first / third line of the first dialog
  };
  // Step 0 plans nothing unless the code changed. With mode 8 and step 1 on 98, a missing
  // three-mode driver puts a message in front, turning "WR" into "MWR".
  const Case cases[] = {
      {0, 0, 5, false, false, "", "", ""},
      {0, 0, 5, true, false, "DWF", "再起動する必要", "再起動をしない場合"},
      {1, 'C', 3, false, true, "DWR", "ブライトクイルを再起動", "ブライトクイルでフロッピー"},
      {1, 'C', 4, false, false, "DWR", "ブライトクイルを再起動", "ブライトクイルでフロッピー"},
      {2, 'C', 5, true, false, "DWF", "再起動する必要", "再起動をしない場合"},
      {1, 0, 3, false, true, "D", "変更されました。", ""},
      {1, '2', 4, false, false, "D", "変更されました。", ""},
      {1, '4', 3, false, false, "D", "再起動する必要", "チェックユーティリティ"},
      {1, '8', 3, false, true, "MWR", "ブライトクイルを正常に", ""},
      {1, '8', 3, false, false, "WR", "", ""},
      {1, '8', 5, true, false, "DWF", "再起動する必要", ""},
      {3, '8', 5, false, false, "MDWF", "ハードウェア情報", ""},
      {3, 'C', 5, false, false, "DWF", "すべてのアプリケーション", "コンピュータが再起動されます"},
      {4, 'C', 3, false, false, "MWF", "すべてのアプリケーションを終了させてから", ""},
      {6, '9', 3, false, false, "MW", "ブライトクイルの環境を修復", ""},
      {7, 'C', 3, false, false, "DWF", "再起動する必要", ""},
      {7, '8', 3, false, false, "DWF", "再起動する必要", ""},
      {12, 'C', 5, true, false, "DWF", "すべてのアプリケーション", "再起動をしない場合"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " mode " << (c.first ? c.first : '-')
                                    << " os " << c.os);
    ClosingContext ctx;
    ctx.first = c.first;
    ctx.osKind = c.os;
    ctx.codeChanged = c.changed;
    ctx.threeModeMissing = c.missing;
    ctx.chosenName = "ＡＴ　標準";
    auto plan = ClosingPlan(c.step, ctx);
    EXPECT_EQ(Kinds(plan), c.kinds);
    // An empty plan has no first action to look at, and a row without an expected line, such as
    // "WR", starts with an action whose text isn't of interest.
    if (plan.empty() || c.l1.empty()) continue;
    const ClosingAction& a = plan[0];
    EXPECT_NE(a.lines[0].find(c.l1), std::string::npos) << a.lines[0];
    // Step 3 is excluded because its dialog isn't held to the line naming the chosen type.
    if (a.kind == ClosingAction::kResultDialog && c.step != 3) {
      EXPECT_EQ(a.lines[1], "(設定された機種タイプは「ＡＴ　標準」です。)");
      if (!c.l3.empty()) {
        EXPECT_NE(a.lines[2].find(c.l3), std::string::npos) << a.lines[2];
      }
    }
  }
  // The three-mode line of step 9: A for an empty command line, the check utility's A' else,
  // B when the information is incomplete.
  ClosingContext ctx;
  // One context is altered step by step from here on, so the order of the assignments matters;
  // first keeps its default, the empty command line.
  ctx.osKind = 1;
  ctx.threeModeMissing = true;
  EXPECT_NE(ClosingPlan(9, ctx)[0].lines[3].find("ブライトクイルを正常に"), std::string::npos);
  ctx.first = 'C';
  EXPECT_NE(ClosingPlan(9, ctx)[0].lines[3].find("チェックユーティリティを正常に"), std::string::npos);
  // Has to be reset, so that the incomplete information alone accounts for the text expected next.
  ctx.threeModeMissing = false;
  ctx.threeModeComplete = false;
  EXPECT_NE(ClosingPlan(9, ctx)[0].lines[3].find("正しくインストールされていません"), std::string::npos);
}

// Only 24 and 44 on NT 5 give the bad-driver code; 41 and 42 don't, and neither does 24 on the
// other systems.
TEST(Modes, DriverCheckExitCode) {
  struct Case {
    int16_t os, check;
    uint32_t code;
  };
  const Case cases[] = {{5, 24, kExitBadDriver}, {5, 44, kExitBadDriver}, {5, 42, 0}, {5, 41, 0},
                        {5, 0, 0},  {4, 24, 0}, {3, 24, 0}};
  for (const Case& c : cases) EXPECT_EQ(DriverCheckExitCode(c.os, c.check), c.code);
  // Pins the number itself, 0xE00000A9, because other programs can only see the value. It is too
  // large for a signed 32-bit integer, hence the unsigned literal.
  EXPECT_EQ(kExitBadDriver, 3758096553u);
}

}  // namespace
}  // namespace modelpick

#include "modelpick/core/judge.h"

namespace modelpick {
namespace {

// An empty file gives -1, but a file whose first line is empty gives 9999, and the 12 on its
// second line is not consulted. Leading blanks are skipped, yet a blank between the sign and the
// digit spoils the number. When the file wasn't opened, the text is ignored.
TEST(JudgeResult, FirstLineOfTheFile) {
  struct Case {
    bool opened;
    std::string text;
    int16_t type;
  };
  const Case cases[] = {
      {true, "12\r\n", 12},     {true, "-1\r\n", 9999}, {true, " 205\n-1\n", 205},
      {true, "x\r\n", 9999},    {true, "\r\n12\r\n", 9999}, {true, "", -1},
      {false, "12", -1},        {true, "0\n", 0},        {true, "7", 7},
      {true, "- 5\n", 9999},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeResultFromText(c.opened, c.text), c.type) << c.text;
  EXPECT_EQ(JudgeResultPath(5), "a:\\FDCREG.SYS");
  EXPECT_EQ(JudgeResultPath(4), "a:\\FDCREG.SYS");
  EXPECT_EQ(JudgeResultPath(6), "c:\\FDCREG.SYS");
}

}  // namespace
}  // namespace modelpick

namespace modelpick {
namespace {

TEST(Modes, OlderReleases) {
  std::map<int16_t, int16_t> stored;
  // Answers 9999 for a release without an entry, just as for one that stored no type.
  auto typeOf = [&](int16_t v) {
    auto it = stored.find(v);
    return it == stored.end() ? int16_t(9999) : it->second;
  };
  EXPECT_EQ(FindOlderRelease(typeOf), 0);
  stored[12] = 5;
  EXPECT_EQ(FindOlderRelease(typeOf), 12);
  // Release 10 now has a valid type but 12 is still found, so the newest release with a type wins.
  // The 9999 under 14 must be passed over, and 13 with type 0 then takes precedence over 12.
  stored[10] = 0;  // 0 is a type
  stored[14] = 9999;
  EXPECT_EQ(FindOlderRelease(typeOf), 12);
  stored[13] = 0;
  EXPECT_EQ(FindOlderRelease(typeOf), 13);

  // The first candidate in the accepted range is taken: 12 is skipped and 205 comes before 230.
  // The rows below show 249 accepted and 250 and 199 refused; with the automatic flag at 0 the
  // list isn't used.
  EXPECT_EQ(AutoTypeFromRelease10(1, "12,205,230,"), 205);
  EXPECT_EQ(AutoTypeFromRelease10(0, "12,205,230,"), 9999);
  EXPECT_EQ(AutoTypeFromRelease10(1, "12,250,199"), 9999);
  EXPECT_EQ(AutoTypeFromRelease10(1, "249"), 249);
  EXPECT_EQ(AutoTypeFromRelease10(1, ""), 9999);
}

}  // namespace
}  // namespace modelpick
