// The Windows 9x controller look-up over any INF text: the fuzzer's bytes are the INF a class
// record names; sections, CopyFiles values and file lists of any shape, nothing read beyond them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "floppyio/front/fdio.h"
#include "floppyio/front/front.h"
#include "platform/devices/simulated.h"

namespace {

// Both folder questions get the one temporary folder, and no file is ever found, so the outcome
// hangs on the INF text alone. Listing and reading go to the real system, because the INF lies on
// disk.
class Folder : public front::System {
 public:
  explicit Folder(std::string dir) : dir_(std::move(dir)) {}
  std::string WindowsDir() override { return dir_; }
  std::string ProgramDirShort() override { return dir_; }
  bool FindFile(const std::string&, FileFacts*) override { return false; }
  std::string ExpandEnvironment(const std::string& t) override { return t; }
  std::vector<Entry> ListFolder(const std::string& f) override { return front::DefaultSystem().ListFolder(f); }
  bool ReadWholeFile(const std::string& p, std::string* t) override {
    return front::DefaultSystem().ReadWholeFile(p, t);
  }

 private:
  std::string dir_;
};

// Windows 98 with one floppy controller record naming F.INF, section S.
class OneRecord : public devices::SimulatedSystem {
 public:
  using SimulatedSystem::SimulatedSystem;
  bool RegistryKeyExists(const std::string& key) override { return key == kKey; }
  bool RegistryValue(const std::string& key, const std::string& name, std::vector<uint8_t>* d) override {
    // Other keys are refused outright instead of falling back to the simulated registry, so
    // exactly one record is seen.
    if (key != kKey) return false;
    const char* v = name == "DriverDesc" ? "Fuzzed FDC" : name == "InfPath" ? "F.INF"
                  : name == "InfSection" ? "S" : name == "DriverDate" ? "05-11-1998" : nullptr;
    if (!v) return false;
    // The + 1 takes in the terminating zero: "F.INF" gives six bytes.
    d->assign(v, v + std::strlen(v) + 1);
    return true;
  }
  static constexpr const char* kKey = "System\\CurrentControlSet\\Services\\Class\\fdc\\0000";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process and reused by each input. If mkdtemp fails, /tmp itself serves.
  static std::string dir = [] {
    char b[] = "/tmp/inf-fuzz-XXXXXX";
    std::string d = mkdtemp(b) ? b : "/tmp";
    mkdir((d + "/INF").c_str(), 0755);
    return d;
  }();
  static Folder sys(dir);
  // Static because SetSimulated is handed a bare pointer, which must stay good from one input to
  // the next.
  static std::unique_ptr<OneRecord> sim = [] {
    devices::SystemConfig cfg;
    devices::ParseDevicesIni("[system]\nos = 9x\n", dir, &cfg);
    return std::make_unique<OneRecord>(cfg);
  }();
  front::SetSystem(&sys);
  devices::SetSimulated(sim.get());
  // "wb" empties the file first, so a short input keeps no tail of a longer one before it. Closing
  // it flushes the bytes before the look-up reads them.
  if (std::FILE* f = std::fopen((dir + "/INF/F.INF").c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  char name[260], desc[256], date[32], sz[32];
  int32_t present = 0;
  // The result is ignored, since any INF text may rightly lead to no driver.
  getFileInfo(0, name, desc, &present, date, sz);
  return 0;
}
