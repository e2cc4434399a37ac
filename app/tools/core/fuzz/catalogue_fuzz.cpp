// Catalogue lines from arbitrary labels: the first 128 bytes are an HDR1 label (and, read as
// a PTOS directory entry, a PTOS file row), the next 128 a VOL1 label, the rest a PTOS
// free-extent table; the whole input is also the result block of SulCtlg and of BasCtlg.
// Every line stays bounded text, the library catalogues within their blocks' counts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/tools/core/catalogue.h"
#include "platterlib/ptos/ptos.h"

namespace {
void Bounded(const std::string& s, size_t max) {
  if (s.size() > max) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t hdr[128] = {}, vol[128] = {};
  std::memcpy(hdr, data, size < 128 ? size : 128);
  if (size > 128) std::memcpy(vol, data + 128, size - 128 < 128 ? size - 128 : 128);
  catalogue::FileRecord f = catalogue::FromHdr1(hdr);
  if (f.name[17] != 0 || f.vol[3] != 0) __builtin_trap();
  Bounded(catalogue::DisketteRow(999, f), 200);
  Bounded(catalogue::PtosRow(999, f), 200);
  catalogue::VolumeRecord v{};
  catalogue::FromVol1(vol, &v);
  if (v.volumeId[6] != 0 || v.ownerId[20] != 0) __builtin_trap();
  if (size > 256) {
    int entries = int((size - 256) / 6);
    catalogue::SumFreeExtents(data + 256, entries > 100 ? 100 : entries, 6, &v);
    if (v.freeTotal < 0 || v.freeLargest > v.freeTotal) __builtin_trap();
  }
  ptfil_s pf{};
  if (get_ptosf(&pf, hdr) == 0) Bounded(catalogue::PtosRow(999, catalogue::FromPtosFile(pf, char(hdr[4]))), 200);

  static libdir_s dir;
  std::memset(&dir, 0, sizeof dir);
  std::memcpy(&dir, data, size < sizeof dir ? size : sizeof dir);
  int n = -1;
  std::vector<std::string> rows = catalogue::SulCatalogue(reinterpret_cast<const char*>(vol), dir, &n);
  if (n < 0 || n > kLibMembers || rows.size() != size_t(n) + 7) __builtin_trap();
  for (const std::string& s : rows) Bounded(s, 200);
  static basctlg_s cat;
  std::memset(&cat, 0, sizeof cat);
  std::memcpy(&cat, data, size < sizeof cat ? size : sizeof cat);
  rows = catalogue::BasCatalogue(cat, &n);
  if (n < 0 || n > kBasEntries || rows.size() != size_t(n) + 4) __builtin_trap();
  for (const std::string& s : rows) Bounded(s, 200);

  v.drive = char(data[0]);
  for (const std::string& s : catalogue::DisketteFrame(v)) Bounded(s, 200);
  for (const std::string& s : catalogue::PtosFrame(v)) Bounded(s, 200);
  return 0;
}
