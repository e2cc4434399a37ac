/*
 * Turns a set of five parameter blocks into one flat byte image and back, in memory or through a
 * file. Both directions copy the blocks in the same fixed order with a moving pointer, so a change
 * to one order needs the same change in the other. The file functions add only opening, transfer
 * and closing around the byte functions.
 */
#include "engine/core/prmfile.h"

#include <cstring>

#include "common/buffile.h"

std::vector<uint8_t> PrmFileBytes(const PrmSet& set) {
  std::vector<uint8_t> out(kPrmFileSize);
  uint8_t* p = out.data();
  p[0] = kPrmFileWord & 0xFF;
  p[1] = kPrmFileWord >> 8;
  p += 2;
  auto put = [&p](const void* block, size_t n) {
    std::memcpy(p, block, n);
    p += n;
  };
  put(&set.prm, sizeof set.prm);
  put(&set.opt, sizeof set.opt);
  put(&set.fil, sizeof set.fil);
  put(&set.lfsel, sizeof set.lfsel);
  put(&set.lwsel, sizeof set.lwsel);
  return out;
}

bool PrmFromBytes(const uint8_t* data, size_t size, PrmSet* set) {
  if (data == nullptr || size < kPrmFileSize) return false;
  const uint8_t* p = data + 2;
  auto get = [&p](void* block, size_t n) {
    std::memcpy(block, p, n);
    p += n;
  };
  get(&set->prm, sizeof set->prm);
  get(&set->opt, sizeof set->opt);
  get(&set->fil, sizeof set->fil);
  get(&set->lfsel, sizeof set->lfsel);
  get(&set->lwsel, sizeof set->lwsel);
  return true;
}

bool PrmFileWrite(const char* path, const PrmSet& set) {
  std::vector<uint8_t> bytes = PrmFileBytes(set);
  CBufFile f;
  if (!f.Open(path, osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite)) return false;
  bool ok = f.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
  f.Close();
  // The error field is read after Close, so an error it holds by then also makes the result false.
  return ok && f.m_dwLastError == 0;
}

bool PrmFileRead(const char* path, PrmSet* set) {
  CBufFile f;
  if (!f.Open(path, osfile::kOpenExisting, osfile::kGenericRead)) return false;
  std::vector<uint8_t> bytes(kPrmFileSize);
  // The count really read goes on to PrmFromBytes, so a short file fails the size test there
  // although the buffer has full size.
  uint32_t got = f.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  f.Close();
  return PrmFromBytes(bytes.data(), got, set);
}
