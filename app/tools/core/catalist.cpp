// The catalogue's directory listing read from a diskette through the volume library. Kept
// apart from the lines: the program takes the library from its DLL, the tests from the
// static library.
#include <cstring>
#include <memory>
#include <new>

#include "app/tools/core/catalogue.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace catalogue {
namespace {

char Shown(char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; }

// The directory of PTOS volume `v` (the drive ID): the directory sectors 6 to 405, two
// 128-byte entries each, the files of this volume number listed; the mark from the file
// index's kind letter ('S' shows blank).
void ListPtos(uint16_t v, ptvol_s* vol, Listing* out) {
  VolumeRecord head;
  std::memset(&head, 0, sizeof(head));
  head.drive = char('0' + v);
  head.sectorSize = vol->secLen;
  SumFreeExtents(vol->fretbl, ptos::kFreTblMax, 6, &head);
  out->rows = PtosFrame(head);
  uint8_t sector[256];
  for (int32_t s = 6; s <= 405; ++s) {
    if (pt_sct_red(sector, vol, s) != 0) continue;
    for (int e = 0; e < 2; ++e) {
      ptfil_s f{};
      if (get_ptosf(&f, sector + 128 * e) != 0 || f.drive != v) continue;
      char mark = f.ismflg ? 'M' : ' ';
      int16_t index = -1;
      if (pt_fchk(vol, int16_t(v), f.name, 0, &index) == 0 && index >= 0) {
        const char kind = char(vol->lblEntry[index * 16 + 15]);
        mark = kind == 'S' ? ' ' : kind;
      }
      const FileRecord r = FromPtosFile(f, mark);
      out->rows.insert(out->rows.end() - 3, PtosRow(out->Files() + 1, r));
      std::string bare(r.name, strnlen(r.name, 8));
      while (!bare.empty() && bare.back() == ' ') bare.pop_back();
      out->names.push_back(bare);
    }
  }
}

}  // namespace

FileRecord FromPtosFile(const ptfil_s& f, char mark) {
  FileRecord r;
  std::memset(&r, 0, sizeof(r));
  std::memcpy(r.name, f.name, 8);
  for (int i = 0; i < 8; ++i)
    if (uint8_t(r.name[i]) < 0x20) r.name[i] = ' ';
  r.mark = Shown(mark);
  r.rsiz = f.reclen;
  r.blsiz = f.blklen;
  r.boe = f.first;
  r.eod = f.eod;
  r.eoe = f.last;
  r.date = f.date;
  r.dtcnt = f.count;
  r.alcnt = f.capacity;
  r.sccnt = int32_t(int64_t(f.last) - f.first + 1);
  return r;
}

int ListDiskette(uint16_t dev, Listing* out) {
  out->rows.clear();
  out->names.clear();
  if ((dev < 0x90 || dev > 0x93) && dev > 3) return 82;
  if (dev <= 3 && ibm_drv_check(dev) != 3) return 82;  // no PTOS hard disk in use
  if (fd_rdychk(int16_t(dev), 4) != 0) return 36;
  ibmhdl_s h;
  std::memset(&h, 0, sizeof(h));
  const uint16_t kind = ibm_drv_init(dev, &h, 65535);
  if (kind == uint16_t(-2)) return 62;
  if (int16_t(kind) < 1) return 35;
  int result = 0;
  if (kind == 3) {
    // The volume read on a volume record of its own (the handle's is the record layer's).
    uint16_t devno = 0;
    ptos_hdd_get(&devno);
    std::unique_ptr<ptvol_s> vol(new (std::nothrow) ptvol_s());
    if (!vol) {
      result = 62;
    } else if (pt_vopen(devno, vol.get()) != 0) {
      result = 35;
    } else {
      ListPtos(dev, vol.get(), out);
      pt_vclose(vol.get());
    }
  } else if (kind != 1) {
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
