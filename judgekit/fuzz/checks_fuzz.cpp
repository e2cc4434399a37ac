// The checks that read nothing, fd_access and the CP/M directory tests over one sector:
//   byte 0   the zone's media code, byte 1 its size code (any value), byte 2 its sectors a track
//   byte 3   the length of the name fd_access looks for (then the name's bytes)
//   rest     the sector (a 1024-byte buffer, the rest 0)
#include <cstdint>
#include <cstring>
#include <string>

#include "judgekit/internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace judgekit;
  if (size < 4) return 0;
  FdDiskParm z;
  std::memset(&z, 0, sizeof z);
  z.media = data[0];
  z.sizeCode = static_cast<int8_t>(data[1]);
  z.sectorsPerTrack = data[2];
  size_t nameLen = data[3] % 16;
  if (4 + nameLen > size) return 0;
  std::string name(reinterpret_cast<const char*>(data + 4), nameLen);
  uint8_t b[1024] = {};
  std::memcpy(b, data + 4 + nameLen, std::min<size_t>(sizeof b, size - 4 - nameLen));
  JudgeResult r[kJudgeRows];
  for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
  fd_access(name.c_str(), b, z.sizeCode);
  chkRupoLabel(0, b, z);
  chkToswordLabel(0, b, z);
  chkToswordJwLabel(0, b, z);
  chkTosword3000(0, b, z);
  chkWordpalDoc(0, b, z, r);
  chkWordbankDoc(0, b, z);
  chkSanwordId(0, b, z);
  chkSanwordFat(0, b, z);
  chkCanowordId(0, b, z, r);
  chkMini5RootDir(0, b, z);
  chkCasioRootDir(0, b, z);
  chkReraridId(0, b, z);
  chkU1proDic(0, b, z, r);
  chkMini5Dir(0, b, z, r);
  chkBungoJxDir(0, b, z, r);
  chkMini7Dir(0, b, z, r);
  chkShoinDir(0, b, z);
  chkN88Fat(0, b, z, r);
  chkIbmLabel(0, b, z);
  chkJisIbmLabel(0, b, z);
  chkLanfileLabel(0, b, z);
  chkLanplanId(0, b, z);
  chkShoinBitTable(b);
  cpmDirSector(static_cast<int16_t>(SectorBytes(z.sizeCode)), b);
  int16_t kind;
  cpmDirEntry(b, &kind);
  return 0;
}
