// The macro writer's tests: a job's blocks as the pages leave them (the engine's defaults,
// the wizard's switches off) and the writer's view of the engine.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "app/shell/screens/macrowriter.h"
#include "engine/core/xfm.h"

namespace macrotest {

struct JobBlocks {
  qbnprm_s prm{};
  optprm_s opt{};
  filprm_s fil{};
  lfselprm lf{};
  lwselprm lw{};
  explicit JobBlocks(uint32_t pg) {
    GetInitPrm(&prm, &opt);
    for (size_t off : {macro::kMacroAppend, macro::kMacroConfirm, macro::kMacroShowScreen,
                       macro::kMacroInputDialog, macro::kMacroComment, macro::kMacroLog})
      set(off, 0);
    prm.PG = pg;
  }
  macro::Blocks blocks() { return {&prm, &opt, &fil, &lf, &lw}; }
  void set(size_t off, uint8_t v) { reinterpret_cast<uint8_t*>(&prm)[off] = v; }
};

// Program names, ids and default options from the engine; `knows`, when given, holds the
// writer to the engine's key table.
inline macro::Env EngineEnv(std::function<bool(const char*)> knows = nullptr) {
  macro::Env env;
  env.programName = [](uint32_t c) {
    char* n = GetProgramName(c);
    std::string s = n ? n : "";
    delete[] n;
    return s;
  };
  env.pg = [](uint32_t c) { return std::string(GetPG(c)); };
  GetInitPrm(nullptr, &env.defaults);
  env.engineKnows = std::move(knows);
  return env;
}

}  // namespace macrotest
