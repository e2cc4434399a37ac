// A compound file from bytes: header, DIFAT, FAT chains, mini stream and directory tree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cfb/cfb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cfb::File f;
  if (f.OpenMemory(data, size) != cfb::kOk) return 0;
  std::vector<uint8_t> buf(4096);
  for (const auto& name : f.List()) {
    cfb::Stream* s = nullptr;
    if (f.OpenStream(name, &s) != cfb::kOk) continue;
    uint32_t got = 0;
    // Read a bounded amount: the chain was checked against the size at open.
    for (int i = 0; i < 64 && s->Read(buf.data(), 4096, &got) == cfb::kOk && got; ++i) {
    }
    uint64_t pos = 0;
    s->Seek(-3, 2, &pos);
    s->Read(buf.data(), 100, &got);
  }
  return 0;
}
