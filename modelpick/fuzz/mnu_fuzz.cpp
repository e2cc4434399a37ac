// DISK.MNU and KISYU.MNU lie in the suite folder where anyone can edit them: every reader
// takes any bytes on every system and PC family. The input is the text of both files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "modelpick/core/db.h"
#include "modelpick/core/recommend.h"

namespace {
struct Source : modelpick::MnuSource {
  std::string text;
  bool Read(const std::string&, std::string* out) override {
    *out = text;
    return true;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace modelpick;
  Source src;
  src.text.assign(reinterpret_cast<const char*>(data), size);
  for (int16_t os = 1; os <= 6; ++os) {
    for (int16_t family = 0; family <= 2; ++family) {
      Environment env;
      env.osKind = os;
      env.pcFamily = family;
      env.pcFamilyIndex = PcFamilyIndexOf(os, family);
      MachineDb db(&env, &src);
      db.Load();
      db.OpenKisyuMnu();
      db.ReadTypeMeSection();
      db.ReadTypeSubSection();
      db.ReadKaniSection();
      db.ReadBrandSection();
      for (int16_t n : {1, 10}) {
        db.ReadGroupSection(n);
        db.ReadMachineSection(n);
      }
      ParseCandidateText(db, src.text, 1);
      Preferences pref;
      BuildRecommendList(db, pref);
      pref.special = {2, 5, 0};
      pref.driver = {1, 0, 0};
      BuildRecommendList(db, pref);
      BuildAllTypeList(db);
      MakeCandidateText(db);
      db.Free();
    }
  }
  return 0;
}
