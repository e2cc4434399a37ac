// The sequential-file bridge: the shared block, and what the bridge asks of the system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace docbridge {

#pragma pack(push, 2)
struct SHDATA {
  uint16_t drive;
  uint8_t rsv2[2];
  uint32_t request;
  char fileName[264];
  uint8_t record[4096];
  uint16_t info1, info2, info3;
  uint8_t rsv4374[2];
  uint32_t infoDword;
  uint16_t result;
};
#pragma pack(pop)
static_assert(sizeof(SHDATA) == 4382);
static_assert(offsetof(SHDATA, fileName) == 8 && offsetof(SHDATA, record) == 272 &&
              offsetof(SHDATA, info1) == 4368 && offsetof(SHDATA, infoDword) == 4376 &&
              offsetof(SHDATA, result) == 4380);

enum SeqBridgeCmd : uint16_t { kSeqRead = 1324, kSeqInfo = 1325, kSeqClear = 1326 };

// The Windows build shares the block through a named mapping of the session and guards each
// exchange with a named mutex; natively both are the process's own.
class BridgeSystem {
 public:
  virtual ~BridgeSystem() = default;
  virtual SHDATA* Block() = 0;  // null when the block cannot be had
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void* FindHost(const char* title) = 0;
  // Sends the command and returns once the host has handled it.
  virtual void Send(void* host, uint16_t cmd) = 0;
  virtual void* HostFunction(void* module, const char* name) = 0;
};
BridgeSystem& SystemBridge();
BridgeSystem& DefaultBridgeSystem();
// Tests put their own in place; nullptr puts the system's back.
void SetBridgeSystem(BridgeSystem* s);

}  // namespace docbridge
