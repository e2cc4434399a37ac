// The catalogue's directory listing read from a diskette through the volume library. Kept
// apart from the lines: the program takes the library from its DLL, the tests from the
// static library.
#include <cstring>

#include "app/tools/core/catalogue.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/record/record.h"

namespace catalogue {
namespace {

char Shown(char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; }

}  // namespace

int ListDiskette(uint16_t dev, Listing* out) {
  out->rows.clear();
  out->names.clear();
  if (dev < 0x90 || dev > 0x93) return 82;
  if (fd_rdychk(int16_t(dev), 4) != 0) return 36;
  ibmhdl_s h;
  std::memset(&h, 0, sizeof(h));
  const uint16_t kind = ibm_drv_init(dev, &h, 65535);
  if (kind == uint16_t(-2)) return 62;
  if (int16_t(kind) < 1) return 35;
  int result = 0;
  if (kind != 1) {
    result = 82;
  } else if (ib_vload(dev) != 0) {
    result = 35;
  } else {
    char name[18] = {};
    int16_t r = ib_get_first(dev, name);
    if (r == -1) {
      result = 35;
    } else {
      const ibvol_s& v = ibvol_get()[dev & 0x0F];
      VolumeRecord vol;
      std::memset(&vol, 0, sizeof(vol));
      vol.drive = char(dev - 0x90);
      vol.sectorSize = v.secsize;
      vol.freeTotal = v.fretotal;
      vol.freeLargest = v.frelen;
      if (v.index) {  // the loaded index is in memory form (ASCII)
        const char* l = reinterpret_cast<const char*>(v.index) + 768;
        for (int i = 0; i < 6; ++i) vol.volumeId[i] = Shown(l[4 + i]);
        for (int i = 0; i < 14; ++i) vol.ownerId[i] = Shown(l[37 + i]);
      }
      out->rows = DisketteFrame(vol);
      for (; r == 0; r = ib_get_next(name)) {
        const int16_t slot = ibfil_check(dev, name);
        if (slot < 0) continue;
        FileRecord f = FromHdr1Text(reinterpret_cast<const char*>(v.labels + slot * kIbLabelSize));
        ibfil_s file;
        std::memset(&file, 0, sizeof(file));
        file.dev = dev;
        file.slot = slot;
        if (fat_ibf(&file) == 0) {
          f.dtcnt = file.numrec;
          f.alcnt = file.maxrec;
          f.sccnt = int32_t(file.eoesct) - int32_t(file.bgnsct) + 1;
        }
        out->rows.insert(out->rows.end() - 3, DisketteRow(out->Files() + 1, f));
        std::string bare(f.name, strnlen(f.name, 17));
        while (!bare.empty() && bare.back() == ' ') bare.pop_back();
        out->names.push_back(bare);
      }
    }
  }
  ibm_drv_term(&h);
  return result;
}

}  // namespace catalogue
