// The multi-layout reader over arbitrary bytes, then the load of the layouts it names as a
// conversion loads them. The input is a run of files, each {u32 length, bytes}: the .MLT
// first, then the field files F1.FLD, F2.FLD, ... that its entries may name, put in a
// folder of this process's own, which is the current folder while they are read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/byteorder.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/core/jobrun.h"

namespace {

bool Put(const std::string& name, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

struct Folder {
  Folder() {
    path = std::filesystem::temp_directory_path() / ("mltfuzz." + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  static mltinf_s m;
  // Split the input; a file cut short keeps what there is.
  const uint8_t* part[10];
  size_t len[10];
  int parts = 0;
  for (size_t at = 0; at < size && parts < 10;) {
    size_t n = at + 4 <= size ? byteorder::GetLe32(data + at) : 0;
    at = at + 4 <= size ? at + 4 : size;
    if (n > size - at) n = size - at;
    part[parts] = data + at;
    len[parts++] = n;
    at += n;
  }
  if (parts == 0) return 0;

  int16_t r = datafile::ParseMultiLayout(part[0], len[0], &m);
  if (r < -4 || r > 0) __builtin_trap();
  if (r != 0) return 0;
  if (m.count < 1 || m.count > kMltMax) __builtin_trap();
  for (int i = 0; i < m.count; ++i) {
    if (strnlen(m.ent[i].path, sizeof(m.ent[i].path)) >= sizeof(m.ent[i].path)) __builtin_trap();
    if (m.ent[i].kind != 0 && m.ent[i].kind != 9) __builtin_trap();
  }

  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(folder.path);
  for (int i = 1; i <= 9; ++i) std::remove(("F" + std::to_string(i) + ".FLD").c_str());
  bool put = Put("L.MLT", part[0], len[0]);
  for (int i = 1; i < parts; ++i) put = put && Put("F" + std::to_string(i) + ".FLD", part[i], len[i]);
  // 1 with a usable layout, -11 without one; never anything else.
  r = put ? fldlod("L.MLT", 0) : -11;
  std::filesystem::current_path(back);
  if (r != 1 && r != -11) __builtin_trap();
  if (r == 1 && fldtblinit() == 0) {
    // A record of each entry's selection, as a conversion meets them.
    static uint8_t rec[65536];
    for (int i = 0; i < m.count; ++i) {
      char sel[3] = {m.ent[i].sel[0], m.ent[i].sel[1], 0};
      const uint8_t bytes[2] = {uint8_t(std::strtoul(sel, nullptr, 16)), uint8_t(sel[0])};
      for (uint8_t b : bytes) {
        std::memset(rec, 0x40, sizeof rec);
        if (m.selpos >= 1) rec[m.selpos - 1] = b;
        MultiFieldChange(rec, uint16_t(i & 1), int16_t(i & 1));
      }
    }
  }
  xfm::JobRun::EndThreadRun();
  return 0;
}
