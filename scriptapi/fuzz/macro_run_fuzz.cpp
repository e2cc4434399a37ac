// The macro reader and interpreter over arbitrary text: lines are bounded by the phase
// callback, which stops the macro after a few thousand lines, and the host does nothing.
#include <cstring>
#include <string>

#include "scriptapi/binding.h"
#include "scriptapi/host.h"
#include "scriptapi/interp.h"
#include "scriptapi/fuzz/memstream.h"

namespace {

class QuietHost : public scriptapi::ScriptHost {
 public:
  bool ProductFolder(std::string* f) override {
    *f = "C:\\";
    return true;
  }
  void* LoadEngine(const std::string&) override { return this; }
  void* EngineEntry(void*, const char*) override { return nullptr; }
  void FreeEngine(void*) override {}
  int32_t ShowMessage(const char*, const char*, uint32_t) override { return scriptapi::kIdOk; }
  void Print(const char*) override {}
  int FileExists(const std::string&) override { return 0; }
  void RemoveFile(const std::string&) override {}
  std::string OldConverterFolder() override { return {}; }
  std::string ShortPath(const std::string& p) override { return p; }
  bool StartProgram(const std::string&, const std::string&) override { return false; }
};

int g_lines = 0;
int32_t SCRIPTAPI_CALL CountLines(int32_t phase, intptr_t) {
  return phase == kPhaseLine && ++g_lines > 2000 ? 1 : 0;
}

bool NamesOtherFiles(const uint8_t* data, size_t size) {
  // CONVMACRO would open files of this machine by name.
  std::string up(reinterpret_cast<const char*>(data), size);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return up.find("CONVMACRO") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (NamesOtherFiles(data, size)) return 0;
  static QuietHost host;
  scriptapi::SetHost(&host);
  ConvEnd();
  ConvBegin();  // no entries: 271, but the phase callback has its binding
  SetMacroPhase(&CountLines);
  g_lines = 0;
  FuzzMemStream s;
  s.bytes.assign(data, data + size);
  CBufFile f(&s);
  scriptapi::RunMacro(f, 0);
  ConvEnd();
  return 0;
}
