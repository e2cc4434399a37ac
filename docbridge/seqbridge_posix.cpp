// Natively the block and its lock are the process's own, and no host window exists.
#include <mutex>

#include "docbridge/seqbridge.h"

namespace docbridge {
namespace {

class LocalBridge : public BridgeSystem {
 public:
  SHDATA* Block() override { return &block_; }
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }
  void* FindHost(const char*) override { return nullptr; }
  void Send(void*, uint16_t) override {}
  void* HostFunction(void*, const char*) override { return nullptr; }

 private:
  SHDATA block_{};
  std::mutex mutex_;
};

}  // namespace

BridgeSystem& DefaultBridgeSystem() {
  static LocalBridge bridge;
  return bridge;
}

}  // namespace docbridge
