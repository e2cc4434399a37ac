// The block as a named mapping of the session, each exchange under a named mutex, the host
// found by its window title and woken with WM_COMMAND.
#include <windows.h>

#include "docbridge/seqbridge.h"

namespace docbridge {
namespace {

constexpr const char* kMappingName = "Local\\Velmora.docbridge.SHDATA";
constexpr const char* kMutexName = "Local\\Velmora.docbridge.SHDATA.lock";

class WinBridge : public BridgeSystem {
 public:
  WinBridge() {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(SHDATA), kMappingName);
    if (mapping_) block_ = static_cast<SHDATA*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SHDATA)));
    mutex_ = CreateMutexA(nullptr, FALSE, kMutexName);
  }
  ~WinBridge() override {
    if (block_) UnmapViewOfFile(block_);
    if (mapping_) CloseHandle(mapping_);
    if (mutex_) CloseHandle(mutex_);
  }
  SHDATA* Block() override { return block_; }
  void Lock() override {
    if (mutex_) WaitForSingleObject(mutex_, INFINITE);  // an abandoned mutex is ours as well
  }
  void Unlock() override {
    if (mutex_) ReleaseMutex(mutex_);
  }
  void* FindHost(const char* title) override { return FindWindowA(nullptr, title); }
  void Send(void* host, uint16_t cmd) override {
    SendMessageA(static_cast<HWND>(host), WM_COMMAND, cmd, 0);
  }
  void* HostFunction(void* module, const char* name) override {
    return module ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)) : nullptr;
  }

 private:
  HANDLE mapping_ = nullptr, mutex_ = nullptr;
  SHDATA* block_ = nullptr;
};

}  // namespace

BridgeSystem& DefaultBridgeSystem() {
  static WinBridge bridge;
  return bridge;
}

}  // namespace docbridge
