// The macro interpreter: one context per running macro file, statements and expressions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CBufFile;

namespace scriptapi {

constexpr int kMaxVariables = 256;
constexpr int kMaxLevels = 16;        // level 1 is the code outside any block
constexpr int kMaxMacroNesting = 16;  // CONVMACRO within CONVMACRO
constexpr size_t kMaxTextBytes = 32767;

struct MacroVariable {
  std::string name;
  int32_t value = 0;
  bool isText = false;  // a STRING variable
  std::string text;
};

struct ForLevel {
  bool active = false;
  bool exiting = false;  // EXITFOR: skipping to the matching NEXT
  uint32_t resume = 0;   // file position of the line after the FOR line
  int32_t limit = 0, step = 1, line = 0;
  size_t variable = 0;
};

struct DoLevel {
  int32_t state = 0;
  uint32_t position = 0;
  int32_t line = 0;
};

struct MacroContext {
  CBufFile* file = nullptr;
  int nesting = 0;
  std::vector<MacroVariable> variables;
  int ifDepth = 1;
  int32_t ifState[kMaxLevels] = {};
  int32_t selectState = 0;
  int32_t selectValue = 0;
  int forDepth = 1;
  ForLevel fors[kMaxLevels];
  int doDepth = 1;
  DoLevel dos[kMaxLevels];
  int32_t lineNumber = 0;
  uint32_t lineStart = 0;
  bool loopBack = false;
  bool error = false;
  // The line being run and the token execution has reached.
  std::vector<std::string> tokens;
  size_t pos = 0;
};

// Runs one statement at ctx.pos: 0, 255 on an error (ctx.error set for a syntax error),
// 268 when the caller asked to stop, or the statement's own value.
int32_t ExecuteStatement(MacroContext& ctx);

// The file loop: a macro file run line by line; 0 on a normal end, else the stop code.
int32_t RunMacroFile(const char* fileName, int nesting);
int32_t RunMacro(CBufFile& file, int nesting);
// Any file by its kind (.AUT, .FLD, .MLT, .KTB, else a macro).
int32_t RunFileByKind(const char* fileName, int nesting);

// The two lines sent with phases 4 and 5 for a failing line: its tokens, and carets under
// the token at index `at` (past the end when at == tokens.size()).
void BuildErrorLines(const std::vector<std::string>& tokens, size_t at, std::string* text,
                     std::string* carets);

}  // namespace scriptapi
