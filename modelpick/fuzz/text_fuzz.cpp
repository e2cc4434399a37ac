// Texts of other writers: the stored candidate list (ZQLIB.INI), SYSTEM.INI and the checkers'
// FDCREG.SYS. The input is any of them as it stands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "modelpick/core/db.h"
#include "modelpick/core/judge.h"
#include "modelpick/core/recommend.h"
#include "modelpick/core/settings.h"

namespace {
struct NoFiles : modelpick::MnuSource {
  bool Read(const std::string&, std::string*) override { return false; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace modelpick;
  std::string text(reinterpret_cast<const char*>(data), size);
  Environment env;
  NoFiles src;
  MachineDb db(&env, &src);
  ParseCandidateText(db, text, 0);
  db.Free();
  bool found = false;
  std::string out = SystemIniWithout(text, "C:\\WINDOWS\\SYSTEM\\IOSUBSYS\\ZQ14VF.VXD", &found);
  if (out.size() > text.size()) __builtin_trap();
  if (!found && out != text) __builtin_trap();
  JudgeResultFromText(true, text);
  return 0;
}
