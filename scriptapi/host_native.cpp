// The host of the native build: no product key, no engine to load, no screen. Tests set
// hosts of their own; this one keeps the library usable without them.
#include <cstdio>

#include "scriptapi/host.h"

namespace scriptapi {

namespace {

class NativeHost : public ScriptHost {
 public:
  bool ProductFolder(std::string*) override { return false; }
  void* LoadEngine(const std::string&) override { return nullptr; }
  void* EngineEntry(void*, const char*) override { return nullptr; }
  void FreeEngine(void*) override {}
  int32_t ShowMessage(const char*, const char*, uint32_t type) override {
    return (type & 0xF) == kMbYesNo ? kIdNo : kIdOk;
  }
  void Print(const char*) override {}
  int FileExists(const std::string& path) override {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f ? 1 : 0;
  }
  void RemoveFile(const std::string& path) override { std::remove(path.c_str()); }
  std::string OldConverterFolder() override { return {}; }
  std::string ShortPath(const std::string& path) override { return path; }
  bool StartProgram(const std::string&, const std::string&) override { return false; }
};

}  // namespace

ScriptHost& DefaultHost() {
  static NativeHost host;
  return host;
}

}  // namespace scriptapi
