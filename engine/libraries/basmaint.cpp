// SYS@BAS as a whole: allocate the file, write a fresh directory, delete a member, list
// the members.
#include <cstring>
#include <vector>

#include "engine/libraries/sysbas.h"

namespace {

// Opens SYS@BAS for the maintenance jobs; the handle is prepared by the caller.
void Name(ibmhdl_s* h, uint16_t dev, int16_t kind) {
  // Nine bytes, so that the terminating zero is copied too.
  std::memcpy(h->fname, "SYS@BAS ", 9);
  h->reclen = h->blklen = 256;
  if (kind == 3) h->ptdrv = dev;
}

int16_t WriteDirectory(ibmhdl_s* h, const uint8_t* dir) {
  // Writes from the current position, so the file must stand at its first record; dir must hold
  // kBasDirRecords * 256 bytes.
  for (int r = 0; r < kBasDirRecords; ++r)
    if (ibm_swrite(h, dir + 256 * r) != 0) return -1;
  return 0;
}

}  // namespace

extern "C" {

// Replaces the directory of an existing file. Returns 0 or a code from 1601 to 1609.
int16_t BasInit_Main(const basinitreq_s* req) {
  uint16_t dev = req->devcode;
  if (fd_rdychk(int16_t(dev), 3) != 0) return 1602;
  ibmhdl_s h;
  std::vector<uint8_t> dir(kBasDirBytes);
  int16_t k = int16_t(ibm_drv_init(dev, &h, 0xFFFF));
  if (k == -2) return 1601;
  if (k < 1) return 1604;
  ibm_data_unlink(&h);
  // From here on the drive is initialised, so each way out has to pass through ibm_drv_term.
  if (k == 2) {
    ibm_drv_term(&h);
    return 1608;
  }
  Name(&h, dev, k);
  h.opnmode = 6;
  if (ibm_open(&h) != 0) {
    // The error is fetched from the handle before ibm_drv_term is given it.
    int16_t e = ibm_errno(&h);
    ibm_drv_term(&h);
    switch (e) {
      case 1:
        return 1601;
      case 2:
        return 1602;
      case 11:
        return 1604;
      case 23:
        return 1605;
      case 33:
        return 1606;
      case 36:
        return 1603;
      case 99:
        return 1608;
      default:
        return 1609;
    }
  }
  int16_t r = 0;
  if (h.ismflg == 1)
    r = 1607;
  else if (h.numrec < 78 || h.numrec > 32767)
    r = 1604;
  else {
    sysbas::FreshDirectory(dir.data(), h.numrec);
    // Only the directory records at the start are overwritten; the records behind them are not
    // touched.
    if (ibm_seek(&h, 0, 0) != 0 || WriteDirectory(&h, dir.data()) != 0) r = 1604;
  }
  // A failed close is reported only if nothing failed earlier, so the first error is the one
  // returned.
  if (ibm_close(&h) != 0 && r == 0) r = 1604;
  ibm_drv_term(&h);
  return r;
}

int16_t BasAlc_Main(const basalcreq_s* req) {
  uint16_t dev = req->devcode;
  if (fd_rdychk(int16_t(dev), 3) != 0) return 1502;
  int32_t size = req->records;
  // The same limits that BasInit_Main puts on the record count of an existing file.
  if (size < 78 || size > 32767) return 1507;
  ibmhdl_s h;
  std::vector<uint8_t> dir(kBasDirBytes);
  sysbas::FreshDirectory(dir.data(), size);
  int16_t k = int16_t(ibm_drv_init(dev, &h, 0xFFFF));
  if (k == -2) return 1501;
  if (k < 1) return 1504;
  ibm_data_unlink(&h);
  if (k == 2) {
    ibm_drv_term(&h);
    return 1506;
  }
  Name(&h, dev, k);
  h.maxrec = size;
  // Shared by the allocate and open steps; it reads the handle, so it has to run before
  // ibm_drv_term.
  auto mapped = [&h]() -> int16_t {
    switch (ibm_errno(&h)) {
      case 1:
        return 1501;
      case 2:
        return 1502;
      case 11:
        return 1504;
      case 23:
        return 1505;
      case 36:
        return 1503;
      case 99:
        return 1506;
      default:
        return 1508;
    }
  };
  h.opnmode = 1;
  if (ibm_alloc(&h) != 0) {
    int16_t r = mapped();
    ibm_drv_term(&h);
    return r;
  }
  // The file is allocated in one mode and then opened in another for writing the records.
  h.opnmode = 3;
  if (ibm_open(&h) != 0) {
    int16_t r = mapped();
    ibm_drv_term(&h);
    return r;
  }
  int16_t r = 0;
  if (WriteDirectory(&h, dir.data()) != 0) r = 1504;
  // The whole area of whole blocks is written, as blank records, so that every block can be
  // read back and the file counts that many records.
  std::vector<uint8_t> blank(256, 0);
  blank[0] = blank[1] = 0xFF;
  // Rounds down to whole blocks of 26 records: of 100 records the first 78 are written, the
  // directory included. Filling carries on right behind the directory and stops at the first
  // failed write.
  for (int32_t n = kBasDirRecords; r == 0 && n < h.maxrec / 26 * 26; ++n)
    if (ibm_swrite(&h, blank.data()) != 0) r = 1504;
  if (ibm_close(&h) != 0 && r == 0) r = 1504;
  ibm_drv_term(&h);
  return r;
}

int16_t BasDel_Main(basdelreq_s* req, const void* dev) {
  // Changes the name in the caller's request itself.
  sysbas::UpperName(req->member, 8);
  if (fd_rdychk(int16_t(req->devcode), 3) != 0) return 1702;
  if (req->member[0] == ' ') return 1709;
  switch (open_bas(dev, 1)) {
    case 0:
      break;
    case 1751:
      return 1701;
    case 1752:
      return 1703;
    case 1753:
      return 1708;
    case 1754:
      return 1705;
    case 1755:
      return 1702;
    default:
      return 1710;
  }
  int16_t r = 0;
  // One byte longer than the name and zeroed, so a full 8-character name still ends in a zero.
  char name[9] = {};
  std::memcpy(name, req->member, 8);
  // The order matters: del_meb takes no name, so sch_meb must have found the member first.
  if (get_bastype() != 1)
    r = 1704;
  else if (sch_meb(name) < 0)
    r = 1706;
  else if (del_meb() != 0)
    r = 1707;
  // The deletion reaches the volume with the directory.
  if (close_bas() != 0 && r == 0) r = 1707;
  return r;
}

int16_t BasCtlg(const void* devblock, basctlg_s* out) {
  // Set before the open, so a failed open leaves an empty list.
  out->count = 0;
  int16_t r = open_bas(devblock, 0);
  // The code of open_bas is passed on as it is, unlike in BasDel_Main, which maps it to its own
  // codes.
  if (r != 0) return r;
  out->type = uint8_t(get_bastype());
  uint16_t dev = static_cast<const basdev_s*>(devblock)->devcode;
  // Device codes below 144 become a character counted from '0', so 1 gives '1'; higher ones are
  // looked up with GetFddDrv.
  out->drive = dev < 144 ? char('0' + dev) : char(GetFddDrv(int16_t(dev)));
  basmeb_s m;
  // Stops at kBasEntries members, the room in out->meb; any nonzero result also ends the list, and
  // 0 is still returned.
  for (int16_t g = get_first_meb(&m); g == 0 && out->count < kBasEntries; g = get_next_meb(&m))
    out->meb[out->count++] = m;
  close_bas();
  return 0;
}

}  // extern "C"
