// Both sides of the bridge over arbitrary block bytes: the host side hands the block to host
// functions that read every byte they are given, the requester copies what the length asks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "docbridge/docbridge.h"
#include "docbridge/seqbridge.h"
#include "sysroster/host_file.h"

namespace {

docbridge::SHDATA g_block;
std::vector<uint8_t> g_input;
uint8_t g_sink;

int16_t ReadExp(int16_t, char* name, uint32_t, uint8_t* buf) {
  g_sink ^= static_cast<uint8_t>(std::strlen(name));  // the name must end within its field
  for (size_t i = 0; i < 4096; ++i) g_sink ^= buf[i];
  return static_cast<int16_t>(g_sink);
}
int16_t InfoExp(int16_t, char* name, uint16_t* a, uint16_t* b, uint16_t* c, uint32_t* d) {
  g_sink ^= static_cast<uint8_t>(std::strlen(name));
  *a = *b = *c = 1;
  *d = 2;
  return 0;
}

class FuzzBridge : public docbridge::BridgeSystem {
 public:
  docbridge::SHDATA* Block() override { return &g_block; }
  void Lock() override {}
  void Unlock() override {}
  void* FindHost(const char*) override { return this; }
  void Send(void*, uint16_t cmd) override {
    // The host answers with the fuzzer's bytes, as an outside host could.
    std::memcpy(&g_block, g_input.data(), std::min(g_input.size(), sizeof g_block));
    if (cmd == docbridge::kSeqRead) seq1recReadQzrSide(this);
  }
  void* HostFunction(void*, const char* name) override {
    if (!std::strcmp(name, "seq1recReadExp")) return reinterpret_cast<void*>(&ReadExp);
    if (!std::strcmp(name, "getRecBlockLenExp")) return reinterpret_cast<void*>(&InfoExp);
    return nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sysroster::FileHost host = [] {
    sysroster::FileHost h;
    h.windowsDir = h.tempDir = "/tmp";
    h.programFile = "/tmp/docbridge_fuzz_prog/QZV.EXE";
    return h;
  }();
  static FuzzBridge bridge;
  sysroster::SetHost(&host);
  docbridge::SetBridgeSystem(&bridge);
  g_input.assign(data, data + size);
  std::memset(&g_block, 0, sizeof g_block);
  std::memcpy(&g_block, data, std::min(size, sizeof g_block));
  seq1recReadQzrSide(&bridge);
  seqInfoReadQzrSide(&bridge);
  readClrQzrSide(&bridge);
  int16_t len = size >= 2 ? static_cast<int16_t>(data[size - 2] | data[size - 1] << 8) : 0;
  std::vector<uint8_t> buf(4096);
  seq1recReadQzvSide(size ? data[0] : 0, len, buf.data());
  uint16_t a, b;
  uint32_t d;
  seqInfoReadQzvSide(&a, &b);
  seqMultiReadQzvSide(&a, &d);
  return 0;
}
