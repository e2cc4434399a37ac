// The line reader: tokens of one logical line, and the results for empty lines, the end
// of the file and line errors.
#include <gtest/gtest.h>

#include "common/buffile.h"
#include "scriptapi/lexer.h"
#include "scriptapi/macrokeys.h"
#include "scriptapi/tests/fakes.h"

using namespace scriptapi_test;

namespace {

// Every line of the text as "tok|tok|..." or "#1", "#2", "#3", with the line counter after
// each read.
std::vector<std::string> Read(const std::string& text) {
  // Goes through a real file, because ReadMacroLine reads from an open CBufFile.
  testsupport::TempDir dir;
  std::string path = WriteFile(dir, "m.mcr", text);
  CBufFile f;
  EXPECT_EQ(f.Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead), 1);
  std::vector<std::string> out;
  int32_t line = 0;
  std::vector<std::string> tokens;
  // The bound keeps a reader that never reports an end from hanging the test. It also limits a
  // text to 50 reads.
  for (int guard = 0; guard < 50; ++guard) {
    int r = scriptapi::ReadMacroLine(f, line, tokens);
    std::string s;
    if (r != scriptapi::kLineTokens) {
      // The tests below expect #1 for an empty line, #2 for the end of the file and #3 for a line
      // error.
      s = "#" + std::to_string(r);
    } else {
      for (const std::string& t : tokens) s += (s.empty() ? "" : "|") + t;
    }
    // Taken after the read, so a line continued with "_" shows its last physical line: two joined
    // lines give @2.
    out.push_back(s + " @" + std::to_string(line));
    if (r == scriptapi::kLineEof || r == scriptapi::kLineError) break;
  }
  return out;
}

}  // namespace

// A text token keeps its opening quote as a mark, loses the closing one and has doubled quotes
// reduced to one. A comment keeps its apostrophe and is a single token. End and Exit are joined
// with the word after them, with the case left as written. A minus sign is a token of its own, so
// -1 gives two.
TEST(Lexer, TokensOfOneLine) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"If A<>B Then\r\n", "If|A|<>|B|Then @1"},
      {"If A<B Then\r\n", "If|A|<|B|Then @1"},
      {"If A< B Then\r\n", "If|A|<|B|Then @1"},
      {"x>=1:y<=2\r\n", "x|>=|1|:|y|<=|2 @1"},
      {"MsgBox(\"say \"\"hi\"\", a\")\r\n", "MsgBox|(|\"say \"hi\", a|) @1"},
      {"End If\r\n", "EndIf @1"},
      {"ENDIF\r\n", "ENDIF @1"},
      {"end   select\r\n", "endselect @1"},
      {"Exit For\r\n", "ExitFor @1"},
      {"\tDim  LastError As Long\r\n", "Dim|LastError|As|Long @1"},
      {"LastError= ConvBegin ' start\r\n", "LastError|=|ConvBegin|' start @1"},
      {"x = -1*(2+3)/4-y&\"s\"\r\n", "x|=|-|1|*|(|2|+|3|)|/|4|-|y|&|\"s @1"},
      {"ExitMacro:\r\n", "ExitMacro|: @1"},
      {"Call ConvParam(\"MF\", _\r\n  \"a.csv\")\r\n", "Call|ConvParam|(|\"MF|,|\"a.csv|) @2"},
      {"a = 1 + _\r\n 2\r\n", "a|=|1|+|2 @2"},
      {"s = \"漢字\"\"表\"\r\n", "s|=|\"漢字\"表 @1"},
      {"'only a comment\r\n", "'only a comment @1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = Read(c.text);
    ASSERT_GE(got.size(), 1u) << c.text;
    EXPECT_EQ(got[0], c.tokens) << c.text;
  }
}

TEST(Lexer, EmptyLinesEndOfFileAndLineErrors) {
  // Empty lines are reported and counted. The unfinished last line also moves the counter to 4,
  // but gives the end of the file instead of tokens.
  EXPECT_EQ(Read("  \t \r\n\r\nPrint 1\r\nPrint 2"),
            (std::vector<std::string>{"#1 @1", "#1 @2", "Print|1 @3", "#2 @4"}))
      << "a last line without CR LF is never run";
  // End and Exit are valid only with a partner such as If or For. Reading stops at the error, so
  // the x on the next line never appears.
  EXPECT_EQ(Read("End\r\nx\r\n"), (std::vector<std::string>{"#3 @1"}));
  EXPECT_EQ(Read("End x\r\n"), (std::vector<std::string>{"#3 @1"}));
  EXPECT_EQ(Read("Exit Sub\r\n"), (std::vector<std::string>{"#3 @1"}));
  EXPECT_EQ(Read("Exit\r\n"), (std::vector<std::string>{"#3 @1"}));
}

TEST(Lexer, TokenAndTokenCountLimits) {
  std::string line255, line256;
  // Each "a " is one token, so 255 tokens are the most a line may hold and the 256th is an error.
  for (int i = 0; i < 255; ++i) line255 += "a ";
  line256 = line255 + "a ";
  EXPECT_EQ(Read(line255 + "\r\n").at(0).substr(0, 6), "a|a|a|");
  EXPECT_EQ(Read(line256 + "\r\n"), (std::vector<std::string>{"#3 @1"}));
  // A token may have 511 characters. The same limit stops long texts and comments below.
  std::string word511(511, 'w'), word512(512, 'w');
  EXPECT_EQ(Read(word511 + "\r\n").at(0), word511 + " @1");
  EXPECT_EQ(Read(word512 + "\r\n"), (std::vector<std::string>{"#3 @1"}));
  EXPECT_EQ(Read("\"" + word512 + "\"\r\n"), (std::vector<std::string>{"#3 @1"}));
  EXPECT_EQ(Read("'" + word512 + "\r\n"), (std::vector<std::string>{"#3 @1"}));
  // Blanks between tokens count towards neither limit.
  EXPECT_EQ(Read("x" + std::string(100000, ' ') + "y\r\n").at(0), "x|y @1");
}

// found is needed besides the code, because 0 is a real value: VbOkOnly gives 0 and is found,
// LastError gives 0 and is not. CONVSTARTX shows that the whole word must match.
TEST(Lexer, KeywordsMatchWithoutCaseAndGiveTheirValues) {
  struct Case {
    const char* token;
    int32_t code;
    bool found;
  } cases[] = {
      {"convstart", 10001, true},  {"VbOkOnly", 0, true},      {"vbYes", 6, true},
      {"Success", 0, true},        {"true", 1, true},          {"FALSE", 0, true},
      {"ERR_OK", 84, true},        {"err_ibm_prm", 187, true}, {"ERR_IBM_NOTIR", 185, true},
      {"ERR_NOT_Velmora16", 293, true}, {"ERR_NOT_VELMORA16", 293, true},
      {"ERR_INP_DM", 295, true},   {"ERR_MAC_STOP", 268, true}, {"LONG", 10018, true},
      {"&", 10026, true},          {"LastError", 0, false},    {"CONVSTARTX", 0, false},
  };
  size_t rows = 0;
  // A row with a null text ends the table. Adding or removing a keyword means changing the 396
  // below.
  for (const scriptapi::MacroKeyword* k = scriptapi::kMacroKeywords; k->text; ++k) ++rows;
  EXPECT_EQ(rows, 396u);
  for (const Case& c : cases) {
    scriptapi::KeywordHit h = scriptapi::LookupKeyword(c.token);
    EXPECT_EQ(h.found, c.found) << c.token;
    EXPECT_EQ(h.code, c.code) << c.token;
  }
}
