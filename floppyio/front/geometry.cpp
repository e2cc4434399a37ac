// Address arithmetic of every back end: sector tables with skew, logical sector <-> address,
// and how many sectors one transfer may take.
#include "floppyio/front/fdio.h"

namespace {

// Bit 2 of the media code decides the side count, so a code of 4 to 7 means two heads.
int16_t Heads(const FdIoCtl* ctl) { return (ctl->mediaCode & 4) ? 2 : 1; }

}  // namespace

const char* const kFdBackEndNames[25] = {
    "fd_io",        "fd_open",      "fd_close",    "setFdIoMode", "clrFdIoMode",
    "getFdOpenIoSts", "clrFdOpenIoSts", "Recalibrate", "fdreset",   "tomcatReset",
    "setFdFmtMode", "clrFdFmtMode", "fd_fmt",      "getFmtSts",   "fmtOpen",
    "fmtClose",     "readId",       "readIdOpen",  "readIdClose", "startDisk",
    "stopDisk",     "attachDisk",   "detachDisk",  "chgRpmWin",   "chgFddSpdSet",
};

extern "C" {

// Fills the table by stepping skew places round the track. When the step lands back on the start
// of the current round, the next round starts one sector later: 8 sectors with skew 2 give 1 3 5 7
// 2 4 6 8. Skew 0 gives plain order.
void skewfact(int16_t spt, int16_t skew, int16_t* table) {
  if (!table || spt <= 0) return;
  int b = 1, first = 1;
  for (int j = 0; j < spt; ++j) {
    table[j] = static_cast<int16_t>(b);
    int c = ((b + skew - 1) % spt + spt) % spt + 1;
    if (c == first) {
      b = c + 1;
      ++first;
    } else {
      b = c;
    }
  }
}

// Inverse of ltop for sectors in the table; a sector number not found there counts as the table's
// first entry.
int16_t ptol(FdIoCtl* ctl, FdChs* chs) {
  int s = ctl->sectorsPerTrack;
  int i = 0;
  int limit = s > kFdMaxSectors ? kFdMaxSectors : s;
  for (int k = 0; k < limit; ++k) {
    if (ctl->sectorTable[k] == chs->sector) {
      i = k;
      break;
    }
  }
  return static_cast<int16_t>(s * (Heads(ctl) * chs->cylinder + chs->head) + i);
}

int16_t ltop(FdIoCtl* ctl, int16_t lsn, FdChs* chs) {
  int s = ctl->sectorsPerTrack;
  if (s <= 0 || s > kFdMaxSectors) {
    chs->cylinder = 0;
    chs->head = 1;
    chs->sector = 1;
    return -1;
  }
  // With 9 sectors and two heads, sector 25 is cylinder 1, head 0, table index 7.
  int heads = Heads(ctl);
  int l = static_cast<uint16_t>(lsn);  // logical sectors count up to 65535
  chs->head = static_cast<int16_t>((l / s) % heads);
  chs->cylinder = static_cast<int16_t>(l / (heads * s));
  chs->sector = ctl->sectorTable[l % s];
  return 0;
}

int16_t availRepeat(FdIoCtl* ctl, FdChs* chs, int16_t count) {
  int n = count;
  // Several sectors go in one transfer only if the table starts in plain order, and then neither
  // past the track's end nor beyond 4096 bytes.
  if (ctl->sectorTable[1] == 2) {
    int spt = ctl->sectorsPerTrack;
    if (chs->sector + n - 1 > spt) n = spt - chs->sector + 1;
  } else {
    n = 1;
  }
  int bytes = 128 << (ctl->sizeCode & 7);
  if (bytes * n > 4096) n = 4096 / bytes;
  return static_cast<int16_t>(n);
}

int16_t isDosv2DD(int16_t mode) { return (mode & 0x0F00) == 0 ? 1 : 0; }

}  // extern "C"
