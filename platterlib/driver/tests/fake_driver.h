// A scripted PC (Windows version, registry, floppy driver) and a scripted driver library
// for the binding and transfer tests.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platterlib/driver/rawfddbind.h"

namespace fake {

struct Call {
  std::string name;
  int32_t bytes = 0, device = 0, d1 = 0, cyl = 0, head = 0, sector = 0, n = 0, alternate = 0;
};

// The driver library: every call is recorded; transfers answer by script.
struct Driver {
  std::vector<Call> calls;
  int32_t bufferSize = 8192;
  int32_t machineType = 9999;
  int32_t dbinitArg = -1;
  int32_t setMachineTypeArg = -1;
  // Answers a transfer; *done (dskred2) is preset to the bytes asked.
  std::function<int32_t(const Call&, uint16_t* done)> transfer = [](const Call&, uint16_t*) {
    return 0;
  };
  std::set<std::string> missing;  // names the library lacks

  int Count(const std::string& name) const {
    int n = 0;
    for (const Call& c : calls) n += c.name == name;
    return n;
  }
  std::vector<Call> Of(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
      if (c.name == name) out.push_back(c);
    }
    return out;
  }
};

extern Driver driver;

struct Host : rawfddio::DriverHost {
  int windows = 2002;
  bool product = true;
  uint32_t dll = 9999, mtype = 0, pc98 = 0;
  int kind = 4, fdc = -3, omachine = 0, keyboard = 0;
  std::set<int> loadable = {1, 2, 3, 4};
  std::vector<std::string> messages;
  std::vector<int> loads;
  int configReads = 0, freed = 0;

  int WindowsCode() override { return windows; }
  bool ReadConfig(uint32_t* d, uint32_t* m) override {
    ++configReads;
    *d = dll;
    *m = mtype;
    return product;
  }
  uint32_t ConvertPC98() override { return pc98; }
  int FloppyDriverKind() override { return kind; }
  int FdcMachineType() override { return fdc; }
  int OmachineType() override { return omachine; }
  int KeyboardSubtype() override { return keyboard; }
  void ShowMessage(const char* text, const char* caption) override {
    messages.push_back(std::string(caption) + ":" + text);
  }
  void* Load(int number) override;
  rawfddio::EntryPoint Find(void* module, const char* name) override;
  void Free(void*) override { ++freed; }
};

// Installs a fresh host and driver, no binding, pauses recorded instead of slept.
void Begin(Host* host);
void End();
extern std::vector<uint32_t> pauses;

}  // namespace fake
