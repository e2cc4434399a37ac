// Macro files run against the fake engine: statements, expressions, blocks and loops, the
// engine statements, and the phases and codes a caller sees.
#include <gtest/gtest.h>

#include <algorithm>

#include "scriptapi/binding.h"
#include "scriptapi/tests/fakes.h"

using namespace scriptapi_test;

namespace {

// CR LF after every line given with "\n".
std::string Crlf(const std::string& text) {
  // The line reader never runs a last line that lacks CR LF, so macro texts must end in "\n" to
  // have their last statement executed.
  std::string s;
  for (char c : text) {
    if (c == '\n') s += "\r\n";
    else s += c;
  }
  return s;
}

struct MacroRun {
  int32_t result = 0;
  std::string prints;  // joined by blanks
};

// Runs the text as a macro file in a temporary folder and joins what it printed. The host keeps
// its prints for as long as the Bound lives, so a second run on the same Bound would return the
// first run's prints as well.
MacroRun RunMacro(Bound& b, const std::string& text, const char* name = "m.mcr") {
  testsupport::TempDir dir;
  std::string path = WriteFile(dir, name, Crlf(text));
  MacroRun r;
  r.result = ConvMacro(path.c_str());
  for (const std::string& p : b.host.prints) r.prints += (r.prints.empty() ? "" : " ") + p;
  return r;
}

}  // namespace

// The rows pin down the rules of the language, odd ones included. Comparison is unsigned: -1
// counts as 4294967295, so -1 < 0 is false and only 2 is printed. Comparing or subtracting texts
// gives 0 without an error, And and Or answer 0 or 1 (0 Or 5 is 1), division drops the remainder
// (2 + 12 - 3 is 11), and addition wraps at 32 bits.
TEST(Macro, StatementsAndExpressions) {
  struct Case {
    const char* name;
    // A whole macro, one statement line per "\n".
    const char* text;
    // 0 when the macro ran to its end, 255 when a line failed.
    int32_t result;
    // Prints made before a failure stay: "Print 1 2" prints 1 and then fails on the 2, so that row
    // expects both 255 and "1".
    const char* prints;
  } cases[] = {
      {"text join", "Dim s As String\ns = \"A\" & 1\nPrint s\n", 0, "A1"},
      {"texts do not compare", "Print \"a\" = \"a\"\nPrint \"a\" - 1\n", 0, "0 0"},
      {"unsigned compare", "If -1 < 0 Then Print 1\nPrint 2\n", 0, "2"},
      {"precedence", "Print 2 + 3 * 4 - 10 / 3\nPrint (2 + 3) * 4\nPrint -5 + 1\n", 0, "11 20 -4"},
      {"logic", "Print 1 = 1 And 2 <> 2\nPrint 0 Or 5\nPrint 3 >= 3\n", 0, "0 1 1"},
      {"wrap", "Print 2147483647 + 1\n", 0, "-2147483648"},
      {"str chr", "Print Str(12) & Chr(65) + \"\"\"\"\n", 0, "12A\""},
      {"values", "Print vbYesNo + vbQuestion\nPrint ERR_OK\nPrint True\nPrint SUCCESS\n", 0,
       "36 84 1 0"},
      {"numbers as %d", "Print 007\n", 255, ""},
      {"division by zero", "Dim z As Long\nPrint 1 / z\nPrint 2\n", 255, ""},
      {"unknown variable", "q = 1\n", 255, ""},
      {"dim twice", "Dim a As Long\nDim a As Long\n", 255, ""},
      {"dim without type", "Dim a As\n", 255, ""},
      {"text into number", "Dim a As Long\na = \"x\"\n", 255, ""},
      {"number into text", "Dim s As String\ns = 5 * 5\nPrint s & \"!\"\n", 0, "25!"},
      {"chr of a text", "Print Chr(\"a\")\n", 255, ""},
      {"empty parentheses", "Print ()\n", 255, ""},
      {"trailing junk", "Print 1 2\nPrint 3\n", 255, "1"},
      {"label and comment", "Start: ' here\nPrint 1 : Print 2 ' two\n", 0, "1 2"},
      {"single-line else", "If 0 Then Print 1 Else Print 2\nIf 1 Then Print 3 Else Print 4\n", 0, "2 3"},
      {"block if",
       "Dim x As Long\nx = 2\nIf x = 1 Then\n Print 1\nElseIf x = 2 Then\n If x > 5 Then\n"
       "  Print 5\n Else\n  Print 4\n End If\n Print 2\nElse\n Print 3\nEnd If\nPrint 9\n",
       0, "4 2 9"},
      {"skipped nested block",
       "If 0 Then\n If 1 Then\n  Print 1\n Else\n  Print 2\n End If\nElse\n Print 3\nEndIf\n", 0, "3"},
      {"select range",
       "Dim v As Long\nv = 5\nSelect Case v\nCase 1, 2\nPrint 1\nCase 3 To 6\nPrint 36\n"
       "Case Else\nPrint 0\nEnd Select\nPrint 9\n",
       0, "36 9"},
      {"select else",
       "Select Case 9\nCase 1\nPrint 1\nCase Else\nPrint 0\nEnd Select\n", 0, "0"},
      {"for", "Dim i As Long\nFor i = 1 To 3\nPrint i\nNext i\nPrint i\n", 0, "1 2 3 4"},
      {"for down", "Dim i As Long\nFor i = 3 To 1 Step -1\nPrint i\nNext\n", 0, "3 2 1"},
      {"for runs once", "Dim i As Long\nFor i = 5 To 1\nPrint i\nNext\n", 0, "5"},
      {"for step 0", "Dim i As Long\nFor i = 1 To 3 Step 0\nPrint i\nNext\n", 0, "1"},
      {"next of another", "Dim i As Long\nDim j As Long\nFor i = 1 To 2\nNext j\n", 255, ""},
      {"next alone", "Next\n", 255, ""},
      {"exitfor skips inner pairs",
       "Dim i As Long\nDim j As Long\nFor i = 1 To 2\n If i = 1 Then Exit For\n For j = 1 To 3\n"
       "  Print j\n Next j\n Print 99\nNext i\nPrint i\n",
       0, "1"},
      {"exitfor of the inner loop",
       "Dim i As Long\nDim j As Long\nFor i = 1 To 2\n For j = 1 To 3\n  If j = 2 Then Exit For\n"
       "  Print i * 10 + j\n Next j\nNext i\n",
       0, "11 21"},
      {"do while", "Dim i As Long\nDo While i < 3\ni = i + 1\nPrint i\nLoop\n", 0, "1 2 3"},
      {"do loop until", "Dim i As Long\nDo\ni = i + 1\nPrint i\nLoop Until i = 2\n", 0, "1 2"},
      {"do exitdo", "Dim i As Long\nDo\ni = i + 1\nIf i = 2 Then Exit Do\nLoop While 1\nPrint i\n", 0, "2"},
      {"loop needs a condition", "Do\nLoop\n", 255, ""},
      {"goto exact label",
       "Dim FinFlag As Long\nGoTo Fin\nFinMacro:\nPrint 1\nFinFlag = 1\nFin:\nPrint 2\n", 0, "2"},
      {"goto missing label", "GoTo Nowhere\nPrint 1\n", 255, ""},
      {"goto out of blocks", "Dim i As Long\nFor i = 1 To 3\nIf i = 2 Then GoTo Out\nNext\nOut:\nPrint i\n", 0, "2"},
      {"call discards", "Call ConvParam(\"XX\", \"1\")\nPrint 1\n", 0, "1"},
      {"refusal stops", "ConvParam(\"XX\", \"1\")\nPrint 1\n", 255, ""},
      {"call of a bad statement", "Call Foo\n", 255, ""},
      {"kill a number", "Kill 1\n", 255, ""},
  };
  // For tests its limit after the body, so 5 To 1 runs once, a step of 0 also ends after one pass,
  // and i is 4 after 1 To 3. Exit For looks for its own Next and passes over inner For/Next pairs.
  // GoTo needs the exact label: Fin must match neither FinMacro nor the variable FinFlag. A
  // refused ConvParam stops the macro, unless Call discards its result.
  for (const Case& c : cases) {
    // A new Bound for each row gives it an empty print list and fresh engine settings.
    Bound b;
    MacroRun r = RunMacro(b, c.text);
    EXPECT_EQ(r.result, c.result) << c.name;
    EXPECT_EQ(r.prints, c.prints) << c.name;
  }
}

TEST(Macro, TheWritersTemplateRunsAgainstTheEngine) {
  Bound b;
  // The same 32 bits appear as -2129657851 in the PG call and in phase 0, where the code is
  // treated as signed. This name is what phase 1 then carries.
  Engine().names[0x81100005u] = "PTOS->CSV";
  MacroRun r = RunMacro(b,
                   "Dim LastError As Long\n"
                   "LastError= ConvBegin\n"
                   "If LastError <> SUCCESS Then GoTo ExitMacro\n"
                   "If MsgBox(\"CSV を開始します。\"+Chr(13)+ _\n"
                   "          \"よろしいですか？\",vbYesNo+vbQuestion) <> vbYes Then GoTo ExitMacro\n"
                   "Call ConvParam(PRM_BEGIN,\"\")\n"
                   "Call ConvParam(\"ID\", \"FDD0\")\n"
                   "Call ConvParam(\"IF\", \"CUSTMAST\")\n"
                   "Call ConvParam(\"IR\", \"80\")\n"
                   "Call ConvParam(\"PG\", \"PGIBTOCSV\")\n"
                   "Call ConvParam(PRM_END,\"\")\n"
                   "if ConvInput(INP_DIALOG) = vbCancel Then Goto ExitMacro\n"
                   "LastError = ConvStart\n"
                   "ExitMacro:\n"
                   "If LastError <> SUCCESS Then ConvMessage(LastError)\n"
                   "ConvEnd\n");
  EXPECT_EQ(r.result, 0);
  // Fixed words arrive as numbers, such as FDD0 as 144, while free texts like CUSTMAST stay texts.
  // There is no MSG entry, because LastError was 0.
  EXPECT_EQ(Engine().calls,
            (std::vector<std::string>{"S @PRM_BEGIN=", "N ID=144", "S IF=CUSTMAST", "N IR=80",
                                      "N PG=-2129657851", "S @PRM_END=", "INPUT DIALOG", "RUN"}));
  ASSERT_EQ(b.host.boxes.size(), 1u);
  // Without a caption argument the box is titled MsgBox. 36 is vbYesNo (4) plus vbQuestion (32).
  EXPECT_EQ(b.host.boxes[0], "MsgBox|CSV を開始します。\rよろしいですか？|36");
  EXPECT_EQ(Phases().Lines(),
            "3:1 3:2 3:3 3:5 3:6 3:7 3:8 3:9 3:10 3:11 3:12 1:PTOS->CSV 3:13 0:-2129657851 "
            "1:PTOS->CSV 3:14 3:15 3:16");
  // ConvEnd on line 16 took the binding, and the callback with it.
  EXPECT_EQ(scriptapi::Binding(), nullptr);
}

TEST(Macro, EngineErrorsAreShownAndDoNotStopTheMacro) {
  Bound b;
  // 171 is not the success code, so ConvStart returns it unchanged for the macro to deal with.
  Engine().runAnswer = 171;
  MacroRun r = RunMacro(b,
                   "Dim e As Long\ne = ConvStart\nIf e <> SUCCESS Then ConvMessage(e)\n"
                   "ConvStart\nConvMessage(ERR_APP_DUP)\nPrint e\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.prints, "171");
  // Only the first ConvMessage reaches the engine. ERR_APP_DUP is answered by a message box
  // through the host, so no second MSG is logged.
  EXPECT_EQ(Engine().calls, (std::vector<std::string>{"RUN", "MSG 171", "RUN"}));
  ASSERT_EQ(b.host.boxes.size(), 1u);
  EXPECT_EQ(b.host.boxes[0], "Error|現在処理を実行中です｡\n他の処理を終了させて下さい｡|0");
  // No PG was given, so the job code is 0 and phase 1 carries a fixed text in place of a program
  // name.
  EXPECT_EQ(Phases().Lines(), "3:1 3:2 0:0 1:マクロ実行中 3:3 3:4 0:0 1:マクロ実行中 3:5 3:6");
}

// Phase 4 carries the line rebuilt from its tokens with a blank before each one, not the source
// text: Foo a, "x" arrives as " Foo a , "x"" with the comma set apart. Phase 5 is a line of blanks
// with carets under the token that failed, so it only lines up with the rebuilt text.
TEST(Macro, FailingLineSendsItsTextAndCarets) {
  struct Case {
    const char* text;
    // Null marks a macro that does not fail: an If block left open at the end of the file still
    // gives 0.
    const char* line;
    const char* carets;
  } cases[] = {
      {"Dim a As Long\na = 1\na = 2\na = 3\nFoo a, \"x\"\n", " Foo a , \"x\"", " ^^^        "},
      {"Dim s As String\ns = \"ab\" \"cd\"\n", " s = \"ab\" \"cd\"", "          ^^^^"},
      {"GoTo Nowhere\n", " GoTo Nowhere", "      ^^^^^^^"},
      {"If 1 Then\n", nullptr, nullptr},
      {"ConvParam(\"XX\", 1)\n", " ConvParam ( \"XX\" , 1 )", "                        ^"},
  };
  for (const Case& c : cases) {
    Bound b;
    MacroRun r = RunMacro(b, c.text);
    if (!c.line) {
      EXPECT_EQ(r.result, 0) << c.text;
      continue;
    }
    EXPECT_EQ(r.result, 255) << c.text;
    // Guards the n - 2 below, since n is unsigned and would wrap on a shorter log.
    ASSERT_GE(Phases().phases.size(), 2u);
    auto n = Phases().phases.size();
    EXPECT_EQ(Phases().phases[n - 2], (std::pair<int32_t, std::string>{4, c.line})) << c.text;
    EXPECT_EQ(Phases().phases[n - 1], (std::pair<int32_t, std::string>{5, c.carets})) << c.text;
  }
  Bound b;
  RunMacro(b, "Dim a As Long\na = 1\na = 2\na = 3\nFoo\n");
  EXPECT_EQ(Phases().Lines(), "3:1 3:2 3:3 3:4 3:5 4: Foo 5: ^^^");
}

TEST(Macro, StopCodesOfTheFileLoop) {
  {
    Bound b;
    // A file that cannot be opened gives 254 before any phase is sent.
    EXPECT_EQ(ConvMacro("/nonexistent/x.mcr"), 254);
    EXPECT_TRUE(Phases().phases.empty());
  }
  {
    Bound b;
    EXPECT_EQ(RunMacro(b, "Print 1\nEnd\nPrint 2\n").result, 256);
    EXPECT_EQ(Phases().Lines(), "3:1 2:256");
  }
  {
    Bound b;
    Phases().stopAtLine = 2;
    MacroRun r = RunMacro(b, "Print 1\nPrint 2\n");
    EXPECT_EQ(r.result, 268);
    EXPECT_EQ(r.prints, "1");
    EXPECT_EQ(Phases().Lines(), "3:1 3:2 2:268");
  }
  {
    Bound b;
    // Both statements turn into phase 6, with 0 for off and 1 for on, sent after the phase of
    // their own line.
    EXPECT_EQ(RunMacro(b, "ScreenOff\nScreenOn\n").result, 0);
    EXPECT_EQ(Phases().Lines(), "3:1 6:0 3:2 6:1");
  }
}

TEST(Macro, LineNumbersFollowThePhysicalLinesThroughLoops) {
  Bound b;
  MacroRun r = RunMacro(b, "Dim i As Long\nFor i = 1 To 2\n' body\nNext\nDo While i < 4\ni = i + 1\nLoop\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Phases().Lines(), "3:1 3:2 3:3 3:4 3:3 3:4 3:5 3:6 3:7 3:5 3:6 3:7");
}

TEST(Macro, MessageBoxesInputsAndFiles) {
  Bound b;
  // One answer for the first box, which comes back as the value of MsgBox. The later boxes find
  // the list used up and get the default.
  b.host.answers = {7};
  MacroRun r = RunMacro(b,
                   "Dim a As Long\na = MsgBox(\"q\", vbYesNo, \"T\", 1, 2)\nPrint a\n"
                   "MsgBox(\"hello\", VBOKONLY)\nMsgBox(\"x\")\n"
                   "ConvInput(INP_BEGIN)\nConvInput(\"Caption\")\nConvInput(5)\nConvInput(INP_END)\n"
                   "Kill \"gone.txt\"\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.prints, "7");
  // The fourth and fifth arguments of the first MsgBox are accepted but do not show in the box. A
  // missing type counts as 0.
  EXPECT_EQ(b.host.boxes, (std::vector<std::string>{"T|q|4", "MsgBox|hello|0", "MsgBox|x|0"}));
  // ConvInput(5) neither stops the macro nor reaches the engine, so four statements leave three
  // calls.
  EXPECT_EQ(Engine().calls,
            (std::vector<std::string>{"INPUT BEGIN", "INPUT Caption", "INPUT END"}));
  // Kill goes through the host, so no real file is touched.
  EXPECT_EQ(b.host.removed, (std::vector<std::string>{"gone.txt"}));
}

TEST(Macro, NestedMacrosAndRunawayRecursion) {
  Bound b;
  testsupport::TempDir dir;
  std::string inner = WriteFile(dir, "inner.mcr", "Print 2\r\n");
  std::string self = dir.file("self.mcr");
  // The macro's text names its own full path, so each run starts the next.
  WriteFile(dir, "self.mcr", "ConvMacro(\"" + self + "\")\r\n");
  std::string outer = WriteFile(dir, "outer.mcr",
                                "Dim r As Long\r\nPrint 1\r\nr = ConvMacro(\"" + inner +
                                    "\")\r\nPrint r\r\nr = ConvMacro(\"none.mcr\")\r\nPrint r\r\n");
  EXPECT_EQ(ConvMacro(outer.c_str()), 0);
  // Used as a value, ConvMacro hands its code to the macro: 0 for the inner file, 254 for the
  // missing one, and neither stops the outer macro.
  EXPECT_EQ(b.host.prints, (std::vector<std::string>{"1", "2", "0", "254"}));
  // Readers share a macro file, so a macro that runs itself is stopped by the nesting limit.
  EXPECT_EQ(ConvMacro(self.c_str()), 255);
}

TEST(Macro, SampleMacrosRunAgainstTheEngine) {
  const std::string flat = testsupport::SourceDir() + "/samples/macros/flat.mcr";
  {
    Bound b;
    Engine().runAnswer = 84;
    EXPECT_EQ(ConvMacro(flat.c_str()), 0);
    std::vector<std::string> mf, runs;
    for (const std::string& c : Engine().calls) {
      // rfind with position 0 tests for a prefix, and substr(5) drops the "S MF=".
      if (c.rfind("S MF=", 0) == 0) mf.push_back(c.substr(5));
      if (c == "RUN") runs.push_back(c);
    }
    // Five formats for each of two media make ten files. The comparison covers the order as well,
    // with the fd files first.
    std::vector<std::string> want;
    for (const char* medium : {"fd", "hd"})
      for (const char* ext : {"csv", "dbf", "wk1", "xls", "mdb"})
        want.push_back(std::string("C:\\VelmoraSamples\\results\\") + medium + "-custmast." + ext);
    EXPECT_EQ(mf, want);
    EXPECT_EQ(runs.size(), 10u);
    ASSERT_EQ(b.host.prints.size(), 10u);
    EXPECT_EQ(b.host.prints[9], "hd CUSTMAST -> custmast.mdb: 0");
    // Run in the engine itself, and PTOS turned on for the hard disk's volume 0.
    const std::vector<std::string>& c = Engine().calls;
    // Only the presence of these calls is checked, not their place among the others.
    for (const char* key : {"N DSP=0", "S PTOS_HDD=1", "N HDD_NO=128", "N PG=-2129657853", "N AV=9"})
      EXPECT_NE(std::find(c.begin(), c.end(), key), c.end()) << key;
  }
  {
    // Any failed conversion ends the macro on its check line with 255.
    Bound b;
    Engine().runAnswer = 158;
    EXPECT_EQ(ConvMacro(flat.c_str()), 255);
    // A failed run does not end the macro at once: all ten conversions are tried and printed
    // before the check line stops it.
    EXPECT_EQ(b.host.prints.size(), 10u);
    const std::string lines = Phases().Lines();
    EXPECT_NE(lines.find(" 4: If Failures > 0 Then ConversionsFailed 5: "), std::string::npos) << lines;
  }
  {
    // A key the engine does not take stops the macro on that line, before any conversion.
    Bound b;
    // The fake looks refusals up in upper case, so the key must be written that way here.
    Engine().refuse["DSP"] = true;
    EXPECT_EQ(ConvMacro(flat.c_str()), 255);
    EXPECT_TRUE(b.host.prints.empty());
    const std::string lines = Phases().Lines();
    EXPECT_NE(lines.find(" 4: ConvParam ( \"DSP\" , "), std::string::npos) << lines;
  }
  {
    Bound b;
    const std::string err = testsupport::SourceDir() + "/samples/macros/error.mcr";
    EXPECT_EQ(ConvMacro(err.c_str()), 255);
    EXPECT_EQ(Phases().Lines(), "3:1 3:2 3:3 3:4 4: LastError = ConvStrat 5:             ^^^^^^^^^");
  }
}
