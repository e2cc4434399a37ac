// The page reader on damaged files: header page, table definitions, usage maps, data
// pages and long-value chains. A bad page must give an error code, never a crash or a hang.
#include <cstddef>
#include <cstdint>

#include "platform/jet/jetdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jet::Database db;
  if (jet::Read(data, size, db) == jet::kErrNone) {
    std::vector<uint8_t> out;
    jet::Write(db, out);
  }
  return 0;
}
