// The page reader on damaged files: header page, table definitions, usage maps, data
// pages and long-value chains. A bad page must give an error code, never a crash or a hang.
// The reader that leaves the rows in the image must agree with the one that copies them:
// the same answer, every kept row readable, and the same file written from both.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/jet/jetdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jet::Database db;
  int32_t e = jet::Read(data, size, db);
  std::vector<uint8_t> out;
  if (e == jet::kErrNone) jet::Write(db, out);

  jet::Database kept;
  int32_t k = jet::ReadKept(std::make_shared<const std::vector<uint8_t>>(data, data + size), kept);
  if (k != e) __builtin_trap();
  if (k != jet::kErrNone) return 0;
  jet::Row scratch;
  for (const auto& t : kept.tables)
    for (size_t i = 0; i < jet::RowCount(*t); ++i)
      if (!jet::RowAt(*t, i, scratch)) __builtin_trap();
  std::vector<uint8_t> again;
  jet::Write(kept, again);
  if (again != out) __builtin_trap();
  return 0;
}
