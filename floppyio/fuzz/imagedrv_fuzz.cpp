// The image drive over any file: mounting, then reading every sector it offers in the
// geometries its zones name and a few others, and a write; nothing beyond the file's bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "floppyio/front/fdio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char b[] = "/tmp/imagedrv-fuzz-XXXXXX";
    int fd = mkstemp(b);
    if (fd >= 0) close(fd);
    return std::string(b);
  }();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (entryFileFd(2, path.c_str()) != 0) return 0;
  std::vector<uint8_t> buf(1024 * 28 * 2, 0);
  int16_t zoneMedia = 0, zoneN = 0, zoneSpt = 0;
  getFileFdInfoByDrive(2, 2, &zoneMedia, &zoneN, &zoneSpt);
  struct Geo {
    int16_t media, n, spt, skew;
  } geos[] = {{zoneMedia, zoneN, zoneSpt, 0}, {zoneMedia, zoneN, zoneSpt, 2}, {4, 2, 9, 0},
              {28, 2, 18, 0}, {13, 3, 8, 0}, {12, 1, 16, 3}};
  for (const Geo& g : geos) {
    FdIoCtl ctl{};
    if (fd_openFile(&ctl, 2, g.media, g.n, g.spt, g.skew) != 0) continue;
    if (g.n < 0 || g.n > 3 || g.spt <= 0) continue;
    for (int lsn = 0; lsn < 400; lsn += g.spt) {
      if (fd_ioFile(&ctl, 6, static_cast<int16_t>(lsn), g.spt, buf.data()) != 0) break;
    }
    fd_ioFile(&ctl, 5, 1, 1, buf.data());
  }
  releaseFileFd(2);
  return 0;
}
