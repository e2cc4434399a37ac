// The page reader on damaged files: header page, table definitions, usage maps, data
// pages and long-value chains. A bad page must give an error code, never a crash or a hang.
// The reader that leaves the rows in the image must agree with the one that copies them:
// the same answer, every kept row readable; written unchanged it gives the file back, and
// with every table changed (index pages built again) a file that reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Nothing changed: the file comes back as it was.
  std::vector<uint8_t> again;
  if (jet::Write(kept, again) != jet::kErrNone || again.size() != size ||
      (size && std::memcmp(again.data(), data, size) != 0))
    __builtin_trap();
  // Every table changed: what is written reads back with the same tables and rows.
  std::vector<size_t> counts;
  for (const auto& t : kept.tables) {
    if (jet::TakeRows(*t) != jet::kErrNone) __builtin_trap();
    counts.push_back(t->rows.size());
  }
  if (jet::Write(kept, again) != jet::kErrNone) return 0;  // a row too large, a key twice
  jet::Database back;
  if (jet::Read(again.data(), again.size(), back) != jet::kErrNone || back.tables.size() != counts.size())
    __builtin_trap();
  for (size_t i = 0; i < counts.size(); ++i)
    if (back.tables[i]->rows.size() != counts[i]) __builtin_trap();
  return 0;
}
