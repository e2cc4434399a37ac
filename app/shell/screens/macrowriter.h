// The macro writer: the job the parameter blocks describe, as text of the macro language
// (Shift-JIS, CR LF lines), written as a new macro or added to an existing one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/prmblock.h"

namespace macro {

// Macro settings of the wizard in qbnprm_s (fields the engine's block does not name).
constexpr size_t kMacroFileName = 2148, kMacroAppend = 2486, kMacroConfirm = 2487,
                 kMacroShowScreen = 2488, kMacroInputDialog = 2489, kMacroComment = 2491,
                 kMacroLog = 2492, kMacroLogFile = 2562;
constexpr size_t kY2kRecLen = 3081, kY2kBlkLen = 3083;

// What the writer needs of the engine.
struct Env {
  std::function<std::string(uint32_t)> programName;  // display name of a job code
  std::function<std::string(uint32_t)> pg;           // program id text ("????" unknown)
  optprm_s defaults{};                               // the engine's default options
  // When set: a key the engine does not know fails the write (its value would be lost).
  std::function<bool(const char*)> engineKnows;
};

// The blocks a job is written from; `work` is the writer's own copy and is changed by
// the multiple-file passes.
struct Blocks {
  qbnprm_s* work = nullptr;
  const optprm_s* opt = nullptr;
  const filprm_s* fil = nullptr;
  const lfselprm* lf = nullptr;
  const lwselprm* lw = nullptr;
};

// The header of a new file, the job block and the trailer as text.
struct Text {
  std::string header, job;
};
// False when the job cannot be written: a job code without a sequence, a field outside its
// key's table, a value holding CR or LF, a key the engine does not know. `out` then holds
// what was built before the fault.
bool BuildJob(Blocks& b, const Env& env, bool newFile, Text* out);
extern const char kTrailer[];

// Where the new job goes in an existing macro: the bytes kept before it (everything up to
// the first line beginning "ExitM", with a line break added when the last line has none)
// and the bytes kept after the new trailer (the lines after the old trailer's "ConvEnd").
struct AppendSplit {
  std::string before, after;
};
AppendSplit SplitForAppend(const std::string& old);

// Writes the macro file: the new text is written beside it and renamed over it, so a
// failure leaves the old macro as it was. 1 on success, else 0.
int WriteMacro(const char* fileName, int newFile, Blocks& b, const Env& env);

// Every (key, fixed value) pair the writer can emit, and every key that takes a free value.
std::vector<std::pair<std::string, std::string>> FixedValues();
std::vector<std::string> FreeKeys();

}  // namespace macro
