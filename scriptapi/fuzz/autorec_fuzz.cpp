// The .AUT decoder over arbitrary records.
#include <cstring>

#include "scriptapi/autorec.h"

// Shorter input is padded with zeros and longer input is cut, so the decoder gets a full record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t rec[scriptapi::kAutoRecordBytes] = {};
  std::memcpy(rec, data, size < sizeof rec ? size : sizeof rec);
  scriptapi::AutoRecord r = scriptapi::DecodeAutoRecord(rec);
  return r.params.empty() ? 1 : 0;
}
