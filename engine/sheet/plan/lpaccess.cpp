// Opening, reading, writing and closing LANPLAN sheets on a volume, a LANPLAN 5 sheet
// moving from diskette to diskette on either side.
#include "engine/sheet/plan/lpaccess.h"

#include <cstdio>
#include <cstring>

#include "engine/core/hostcb.h"
#include "engine/sheet/plan/lanplan.h"
#include "platterlib/codes/ebcdic.h"

namespace {

constexpr int kYes = 6;

struct State {
  bool open = false;     // a volume is open (cleared when a full diskette was closed)
  bool writing = false;  // opened for writing: only then a PC file gets its end record
  bool bound = false;
};
State st;

int16_t OpenCode(ibmhdl_s* h) {
  switch (ibm_errno(h)) {
    case 99:
      return 1;
    case 36:
      return 2;
    case 23:
      return 3;
    case 2:
      return 4;
    case 1:
      return 5;
    case 33:
      return 6;
    case 11:
      return 7;
    default:
      return 999;
  }
}

void SetName(ibmhdl_s* h, uint16_t dev, const char* name) {
  std::memset(h->fname, 0, sizeof h->fname);
  if (dev == kLpPcFile)
    std::snprintf(h->fname, sizeof h->fname, "%s", name);
  else
    std::snprintf(h->fname, 9, "%.8s", name);
  h->reclen = h->blklen = 256;
}

bool Bind(ibmhdl_s* h, uint16_t dev) {
  uint16_t kind = ibm_drv_init(dev, h, 65535);
  if (kind < 1 || kind > 3) return false;
  if (h->drvkind == 3) h->ptdrv = dev;
  return true;
}

bool IsDiskette(const ibmhdl_s* h) { return h->drvkind == 1; }

// Record 0 of the file of this name on the volume now in the drive, when it holds one.
bool PeekHeader(ibmhdl_s* h, uint8_t* rec) {
  ibmhdl_s probe = *h;
  if (ibm_lp_open(&probe, 0) != 0) return false;
  bool ok = ibm_lp_read(&probe, rec) == 0;
  ibm_lp_close(&probe);
  if (ok) etoan(rec, rec, 256);
  return ok;
}

}  // namespace

extern "C" int16_t LP_Open(ibmhdl_s* h, int16_t* version, int16_t direction, uint16_t dev,
                           const char* name, int16_t mode) {
  if (lp_init() != 0) return 5;
  st = State{};
  uint16_t openMode = mode == 2 ? 2 : 1;
  if (direction == 1 && openMode == 2 && dev != kLpPcFile) {
    if (!Bind(h, dev)) {
      lp_term();
      return 7;
    }
    SetName(h, dev, name);
    ibm_unlink(h);  // a file that is not there is no failure
    ibm_drv_term(h);
  }
  if (!Bind(h, dev)) {
    lp_term();
    return 7;
  }
  st.bound = true;
  SetName(h, dev, name);
  if (direction == 1) {
    ibm_data_unlink(h);
    // A PC file in mode 2 is written beside and put in place at the close.
    h->opnmode = openMode;
  } else {
    h->opnmode = 0;
  }
  if (ibm_open(h) != 0) {
    int16_t code = OpenCode(h);
    ibm_drv_term(h);
    lp_term();
    st = State{};
    return code;
  }
  if (direction == 0) {
    int16_t v = 0;
    if (getlpver(h, &v) != 0) {
      ibm_close(h);
      ibm_drv_term(h);
      lp_term();
      st = State{};
      return 8;
    }
    if (version) *version = v;
  }
  st.open = true;
  st.writing = direction == 1;
  lanplan::ResetHighestWritten();
  return 0;
}

extern "C" int16_t LP_Close(ibmhdl_s* h, LpLine* line) {
  int16_t rc = 0;
  if (line) lpsp_alldel(line);
  if (st.open) {
    if (st.writing && h->drvkind == 2) {
      // A PC file standing for a volume ends with one record of EBCDIC blanks.
      uint8_t blank[256];
      std::memset(blank, 0x40, sizeof blank);
      if (ibm_write(h, lanplan::HighestWritten() + 1, blank) != 0) rc = -1;
    }
    if (ibm_close(h) != 0 && st.writing) rc = -1;
  }
  if (st.bound) ibm_drv_term(h);
  lp_term();
  st = State{};
  return rc;
}

extern "C" int16_t LP_ReadS(ibmhdl_s* h, int16_t version, Lp3Sheet* s3, Lp5Sheet* s5) {
  lanplan::VolumeRecords r(h);
  int rc = version == 1 ? lanplan::Read3Header(r, s3) : lanplan::Read5Header(r, s5);
  return rc ? -1 : 0;
}

extern "C" int16_t LP_ReadD(ibmhdl_s* h, int16_t version, Lp3Sheet* s3, Lp5Sheet* s5, int16_t col,
                            int16_t row, LpCell* cell, int16_t firstRow) {
  lanplan::VolumeRecords r(h);
  int rc;
  if (version == 1) {
    if (col > 64) return 1;
    rc = lanplan::Read3Cell(r, s3, col, row, cell);
    if (rc == 0 && row < firstRow) {
      // Rows before the wanted ones are read and dropped: the stream runs in order.
      for (int c = col + 1; c <= 64 && rc == 0; ++c) rc = lanplan::Read3Cell(r, s3, c, row, cell);
      lanplan::FreeCell(cell);
      return rc < 0 ? -1 : 2;
    }
  } else {
    if (col > 512) return 1;
    rc = lanplan::Read5Cell(r, s5, col, row, cell);
  }
  return rc > 0 ? 1 : rc < 0 ? -1 : 0;
}

namespace {

// Ends a full diskette and asks for the next one; 1 with the next volume open, -2 when
// the user declined (the last volume re-marked), -1 on a failure.
int16_t ChangeDiskette(ibmhdl_s* h, Lp5Sheet* s) {
  lanplan::VolumeRecords r(h);
  if (lanplan::Write5End(r, s) != 0) return -1;
  if (lanplan::Write5Header(r, s, true) != 0) return -1;
  h->numrec += 1;
  if (ibm_close(h) != 0) return -1;
  st.open = false;
  uint16_t volume = s->volume ? s->volume : 1;
  for (;;) {
    if (CbMessage(519) != kYes) {  // No, or no answer at all
      Lp5Sheet mark = *s;
      mark.volume = volume;
      lp5_spwrite2(h, &mark);
      return -2;
    }
    // The diskette in the drive must not be an earlier volume of this sheet (the same
    // diskette again after Yes): its file would be overwritten.
    uint8_t rec[256];
    if (PeekHeader(h, rec) && lanplan::HeaderVersion(rec) == 5 && rec[25] == 1 &&
        (rec[26] | rec[27] << 8) <= volume && (rec[28] | rec[29] << 8) == 0)
      continue;
    ibm_data_unlink(h);
    h->opnmode = 1;
    if (ibm_open(h) != 0) continue;
    break;
  }
  st.open = true;
  uint16_t flag = s->flag;
  std::memset(s, 0, sizeof *s);
  s->flag = flag;
  s->volume = uint16_t(volume + 1);
  lp5init();
  return 1;
}

}  // namespace

extern "C" int16_t LP_WriteD(ibmhdl_s* h, LpLine* line, Lp3Sheet* s3, Lp5Sheet* s5) {
  if (!st.open) return -1;
  lanplan::VolumeRecords r(h);
  if (line->version == 1) return lanplan::Write3Line(r, line, s3) ? -1 : 0;
  int16_t result = 0;
  if (IsDiskette(h)) {
    int32_t need = lp5_write_chk(line) + 10;
    // Records are written by number: in use is what this volume's data has reached.
    int32_t used = lanplan::NextRecord5();
    if (h->numrec > used) used = h->numrec;
    int32_t free = h->maxrec - used;
    if (need >= free) {
      result = ChangeDiskette(h, s5);
      if (result < 0) return result;
    }
  }
  if (lanplan::Write5Line(r, line, s5) != 0) return -1;
  return result;
}

extern "C" int16_t LP_WriteS(ibmhdl_s* h, int16_t version, Lp3Sheet* s3, Lp5Sheet* s5) {
  if (!st.open) return 0;
  lanplan::VolumeRecords r(h);
  if (version == 1) {
    if (lanplan::Write3Header(r, s3) != 0) return -1;
  } else {
    if (lanplan::Write5End(r, s5) != 0) return -1;
    if (lanplan::Write5Header(r, s5, false) != 0) return -1;
  }
  if (h->drvkind != 2) h->numrec += 1;
  return 0;
}

extern "C" int16_t lp5_spwrite2(ibmhdl_s* h, Lp5Sheet* s) {
  ibmhdl_s probe = *h;
  if (ibm_lp_open(&probe, 1) != 0) return -1;
  uint8_t rec[256];
  if (ibm_lp_read(&probe, rec) != 0) {
    ibm_lp_close(&probe);
    return -2;
  }
  etoan(rec, rec, 256);
  if (lanplan::HeaderVersion(rec) != 5) {
    ibm_lp_close(&probe);
    return -4;
  }
  if (rec[25] != 1 || (rec[26] | rec[27] << 8) != s->volume || (rec[28] | rec[29] << 8) != 0) {
    ibm_lp_close(&probe);
    return -5;
  }
  if (s->volume < 2) {
    rec[25] = 0;
    rec[26] = rec[27] = rec[28] = rec[29] = 0;
    std::memset(rec + 30, ' ', 6);
    rec[36] = rec[37] = 0;
  } else {
    rec[28] = rec[29] = 0xFF;
    std::memcpy(rec + 30, "123124", 6);
    rec[36] = 0x34;
    rec[37] = 0x12;
  }
  atoen(rec, rec, 256);
  int16_t rc = ibm_lp_write(&probe, rec) == 0 ? 0 : -3;
  if (ibm_lp_close(&probe) != 0 && rc == 0) rc = -3;
  return rc;
}

extern "C" int16_t mlt_red_chk(ibmhdl_s* h, int16_t* version, Lp5Sheet* s) {
  if (!s->multi || s->mark == 0xFFFF) return 1;
  uint16_t volume = s->volume;
  if (ibm_close(h) != 0) return -1;
  st.open = false;
  for (;;) {
    if (CbMessage(518) != kYes) return 1;  // No, or no answer at all
    h->opnmode = 0;
    if (ibm_open(h) != 0) continue;
    int16_t v = 0;
    lanplan::VolumeRecords r(h);
    // A wrong volume leaves the sheet table of the last one as it was.
    static Lp5Sheet next;
    if (getlpver(h, &v) == 0 && v == 2 && lanplan::Read5Header(r, &next) == 0 && next.multi &&
        next.volume == volume + 1) {
      *s = next;
      st.open = true;
      if (version) *version = v;
      return 0;
    }
    ibm_close(h);
  }
}
