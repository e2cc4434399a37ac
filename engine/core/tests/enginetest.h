// Test stand-ins for the PC and the host of the engine: a system whose drives, boxes,
// associations and main program a test sets, a host block whose callbacks record every
// call in order, and a job registry of the test's own handlers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/codetbl.h"
#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "engine/core/hostcb.h"
#include "engine/core/jobrun.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/record/record.h"
#include "testsupport/testsupport.h"

namespace enginetest {

struct Box {
  std::string text, caption;
};
struct Started {
  std::string program, args;
};

class FakeSystem : public xfm::System {
 public:
  std::set<std::string> removable;     // roots, "A:\"
  std::map<uint16_t, int> letters;     // device -> drive letter
  std::vector<uint16_t> devList{0x90, 0x91, 0};
  std::vector<uint16_t> hddEntries;    // listed by the second list while PTOS is on
  std::vector<uint16_t> devList2Buf;
  std::deque<int> boxAnswers;
  std::vector<Box> boxes;
  std::vector<Started> started;
  std::map<std::string, std::string> classes;
  std::map<std::string, int> subkeys;
  bool mainThere = false;
  std::string mainClass, mainProgram;
  std::vector<std::pair<uint32_t, intptr_t>> posted;
  std::function<uint32_t(uint32_t, intptr_t)> mainAnswer;  // the main program's work

  bool IsRemovableRoot(const std::string& root) override { return removable.count(root) > 0; }
  // "C:\" stands for a fixed disk whose folders all exist.
  bool FolderExists(const std::string& path) override {
    return path.compare(0, 3, "C:\\") == 0 || System::FolderExists(path);
  }
  int MessageBox(const std::string& text, const std::string& caption, unsigned kind) override {
    boxes.push_back({text, caption});
    if (!boxAnswers.empty()) {
      int a = boxAnswers.front();
      boxAnswers.pop_front();
      return a;
    }
    return (kind & 0x0F) == xfm::kBoxYesNo ? xfm::kIdNo : xfm::kIdOk;
  }
  bool StartProgram(const std::string& program, const std::string& args) override {
    started.push_back({program, args});
    return true;
  }
  std::string ShortPath(const std::string& path) override { return path; }
  int DriveLetter(uint16_t dev) override {
    auto it = letters.find(dev);
    return it == letters.end() ? 0 : it->second;
  }
  const uint16_t* DevList() override { return devList.data(); }
  // As platterlib's list: PTOS volumes appear only while its PTOS switch is on.
  const uint16_t* DevList2() override;
  // Keys of the registry are found without regard to case.
  static std::string Lower(std::string k) {
    for (char& c : k)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return k;
  }
  bool ClassesDefault(const std::string& key, std::string* value) override {
    for (auto& kv : classes)
      if (Lower(kv.first) == Lower(key)) {
        *value = kv.second;
        return true;
      }
    return false;
  }
  bool ClassesDefaultExact(const std::string& key, std::string* value) {
    auto it = classes.find(key);
    if (it == classes.end()) return false;
    *value = it->second;
    return true;
  }
  int ClassesSubkeys(const std::string& key) override {
    for (auto& kv : subkeys)
      if (Lower(kv.first) == Lower(key)) return kv.second;
    return -1;
  }
  std::string FileDescription(const std::string&) override { return ""; }
  bool FindMain(const std::string& className, const std::string& program) override {
    mainClass = className;
    mainProgram = program;
    return mainThere;
  }
  uint32_t PostAndWait(uint32_t msg, uintptr_t, intptr_t l) override {
    posted.push_back({msg, l});
    return mainAnswer ? mainAnswer(msg, l) : 0;
  }
  void PumpMessages() override {}
  void CloseMain() override {}
};

// Every callback of the host block, in the order called.
struct HostLog {
  std::vector<std::string> calls;
  std::vector<std::string> comments;  // status texts, "<entry>:<text>"
  int selected = -1;
  int32_t counter = 0;
  int cancelAfterSelect = -1;         // cancel once this entry is selected
  bool cancel = false;
  std::deque<int> answers;            // slot 8
  std::map<int32_t, std::string> texts;  // slot 12
  std::vector<int> messages;
};
HostLog& Log();

// A host block with all 13 callbacks recording into Log(), over the given blocks.
tagSCRIPTAPIPRM MakeHost(PrmSet* set, CConvList* list);

// A job registry of the test's own, put in place of the module's for the test's life.
class ScopedJobs {
 public:
  ScopedJobs();
  ~ScopedJobs();
  void Add(uint32_t code, JobHandler h) { CodeTblAdd(code, h); }
  void Add2(uint32_t code, JobHandler2Pass h) { CodeTblAdd(code, h); }

 private:
  CodeTbl saved_;
};


rawfddio::DriverHost* TestDriverHost();

// Each test: a fresh folder as the Windows and temporary folders, the fake PC, a fresh
// engine state and empty host log.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return xfm::InFolder(dir.path(), name); }
  // A set of blocks with defaults for a job code.
  void Defaults(PrmSet* set, uint32_t code);

  testsupport::TempDir dir;
  settings::MemoryStore store;
  FakeSystem sys;
};

}  // namespace enginetest
