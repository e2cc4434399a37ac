// In-memory menu files for the database tests.
#pragma once
#include <map>
#include <string>

#include "modelpick/core/db.h"
#include "testsupport/testsupport.h"

namespace modelpick::test {

class MemSource : public MnuSource {
 public:
  std::map<std::string, std::string> files;  // path -> bytes
  bool Read(const std::string& path, std::string* out) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    *out = it->second;
    return true;
  }
};

inline std::string Fixture(const std::string& name) {
  auto b = testsupport::ReadFileBytes(testsupport::SourceDir() + "/modelpick/tests/data/" + name);
  return std::string(b.begin(), b.end());
}

// An environment and database over given file texts (empty text: the file is missing).
struct DbFixture {
  Environment env;
  MemSource src;
  MachineDb db{&env, &src};
  DbFixture(int16_t osKind, int16_t family, const std::string& disk, const std::string& kisyu) {
    env.osKind = osKind;
    env.pcFamily = family;
    env.pcFamilyIndex = PcFamilyIndexOf(osKind, family);
    env.suiteFolder = "S\\";
    if (!disk.empty()) src.files["S\\DISK.MNU"] = disk;
    if (!kisyu.empty()) src.files["S\\KISYU.MNU"] = kisyu;
  }
  ~DbFixture() { db.Free(); }
};

}  // namespace modelpick::test
