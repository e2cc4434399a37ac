// A fake engine that records every call scriptapi makes of it, and a host that answers
// message boxes from a script and records what the macro asked of the system.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scriptapi/host.h"
#include "scriptapi/scriptapi.h"
#include "testsupport/testsupport.h"

namespace scriptapi_test {

struct FakeEngine {
  std::vector<std::string> calls;        // "S KEY=text", "N KEY=123", "RUN", "MSG 12", "INPUT x"
  std::map<std::string, bool> refuse;    // keys the engine does not know
  uint32_t runAnswer = 84;
  std::map<uint32_t, std::string> names; // display names by JobCode
  void Reset() { *this = FakeEngine(); }
};
FakeEngine& Engine();

class FakeHost : public scriptapi::ScriptHost {
 public:
  bool haveFolder = true;
  std::string folder = "C:\\Velmora";
  std::vector<std::string> missingEntries;  // entry names the engine lacks
  bool loadFails = false;
  std::vector<std::string> loaded, boxes, prints, removed, started;
  std::vector<int32_t> answers;  // message box answers in order; OK / Yes when used up
  std::string oldFolder;
  std::map<std::string, int> existing;

  bool ProductFolder(std::string* f) override;
  void* LoadEngine(const std::string& path) override;
  void* EngineEntry(void* module, const char* name) override;
  void FreeEngine(void*) override {}
  int32_t ShowMessage(const char* text, const char* caption, uint32_t type) override;
  void Print(const char* text) override { prints.push_back(text); }
  int FileExists(const std::string& path) override { return existing.count(path) ? 1 : 0; }
  void RemoveFile(const std::string& path) override { removed.push_back(path); }
  std::string OldConverterFolder() override { return oldFolder; }
  std::string ShortPath(const std::string& path) override { return "SHORT:" + path; }
  bool StartProgram(const std::string& program, const std::string& arg) override {
    started.push_back(program + " | " + arg);
    return true;
  }
};

// Phases the library sent, texts read at once (phases 1, 4, 5).
struct PhaseLog {
  std::vector<std::pair<int32_t, std::string>> phases;
  int stopAtLine = -1;  // answer non-zero at phase 3 with this line
  std::string Lines() const;  // "3:1 3:2 0:... 1:name ..."
};
PhaseLog& Phases();
int32_t SCRIPTAPI_CALL RecordPhase(int32_t phase, intptr_t value);

// Installs a fresh engine and host, binds, and registers the phase recorder.
class Bound {
 public:
  explicit Bound(bool begin = true);
  ~Bound();
  FakeHost host;
};

// Writes a file into a test folder; its path.
std::string WriteFile(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes);

}  // namespace scriptapi_test
