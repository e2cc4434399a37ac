// A damaged database read for its table's fields: the field-file mapping must give a
// last-error code, never a crash or a hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/formats/access/accessdb.h"
#include "engine/datafile/access/acsfld.h"
#include "engine/datafile/fldtbl.h"
#include "engine/core/jobrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/acsfuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    static std::string made = d ? d : "";
    std::atexit([] {
      if (made.empty()) return;
      std::remove((made + "/in.mdb").c_str());
      std::remove((made + "/out.fld").c_str());
      rmdir(made.c_str());
    });
    return made.empty() ? std::string("/tmp") : made;
  }();
  static int quiet = (datafile::SetAccessNotice([](const char*, const char*) {}), 0);
  (void)quiet;
  std::string db = dir + "/in.mdb", fld = dir + "/out.fld";
  std::FILE* f = std::fopen(db.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  char table[65] = {};
  {
    CAccessDB a;
    if (a.Open(db.c_str(), 0)) a.GetTable(table, sizeof table, 1);
  }
  if (table[0]) {
    AccessToField(fld.c_str(), db.c_str(), table);
    xfm::JobRun::EndThreadRun();
  }
  // The name cleaning over the raw bytes as well.
  char name[65] = {};
  std::memcpy(name, data, size < 64 ? size : 64);
  datafile::CleanAccessName(name);
  return 0;
}
