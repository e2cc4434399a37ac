// The judgement's records and its one way of reading sectors: judge_read opens one zone's
// geometry through flopio32 and reads by head, cylinder and sector number.
#include <cstring>

#include "floppyio/front/fdio.h"
#include "judgekit/internal.h"
#include "judgekit/io.h"
#include "outside/faultbox/faultbox.h"

namespace judgekit {

// The object is created on the first call and never deleted, so it outlives static destructors.
// ResetForTests assigns over it instead of replacing it, so references already handed out stay
// valid.
Context& Ctx() {
  static Context* c = new Context();
  return *c;
}
OpCounts& Ops() {
  static OpCounts o;
  return o;
}
void ResetForTests() {
  Ctx() = Context();
  Ops() = OpCounts();
  SetMacReaderForTests(nullptr);
}

void Report(int16_t group, int16_t number) { setErrNo(group, number, 0, ""); }

int16_t Open(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt, int16_t skew) {
  // The attempt is counted before fd_open answers, so refused opens count too.
  ++Ops().opens;
  std::memset(ctl, 0, sizeof *ctl);
  return fd_open(ctl, drive, media, n, spt, skew);
}
int16_t Io(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer) {
  // Only kFdcWrite counts as a write; any other command adds to the reads.
  if (cmd == kFdcWrite)
    ++Ops().writes;
  else
    ++Ops().reads;
  return fd_io(ctl, cmd, lsn, count, buffer);
}
int16_t Close(FdIoCtl* ctl) { return fd_close(ctl); }

// Row t is tried first, in case the table is ordered by type; otherwise the first kJudgeNames rows
// are searched. A miss gives 0, which looks the same as a hit in row 0.
int16_t FindJudgeRow(int16_t t, const JudgeResult* results) {
  if (t >= 0 && t < kJudgeRows && results[t].type == t) return t;
  for (int16_t i = 0; i < kJudgeNames; ++i)
    if (results[i].type == t) return i;
  return 0;
}

// Bit 1 is tested before bit 0, so media 14 gives 1, 13 gives 0, and 12 or 28, with neither bit
// set, give 2.
int16_t DensityClass(int16_t media) {
  if (media == 0) return -1;
  if (media & 2) return 1;
  if (media & 1) return 0;
  return 2;
}

int16_t SectorBytes(int16_t n) {
  static const int16_t kSizes[4] = {128, 256, 512, 1024};
  return n >= 0 && n <= 3 ? kSizes[n] : 0;
}

}  // namespace judgekit

using namespace judgekit;

extern "C" int16_t judge_read(int16_t drive, FdDiskParm zone, uint8_t* buffer, int16_t head,
                              int16_t cylinder, int16_t sector, int16_t count) {
  if (zone.sectorsPerTrack == 0) return 0;
  // Larger sectors than the judges' 1024-byte buffers are never asked of a drive.
  if (SectorBytes(zone.sizeCode) == 0 || count < 1 || count > 1024 / SectorBytes(zone.sizeCode))
    return 0;
  FdIoCtl ctl;
  int16_t r = Open(&ctl, drive, zone.media, zone.sizeCode, zone.sectorsPerTrack, 0);
  if (r != 0) {
    if (r == 1) Ctx().judgeErr = 26;
    return 0;
  }
  // A sector number missing from the table reads the track's first sector.
  int16_t pos = 0;
  // With a table of 1, 4, 7, asking for sector 4 gives position 1, which is added to the track's
  // first LSN.
  for (int16_t i = 0; i < ctl.sectorsPerTrack && i < kFdMaxSectors; ++i)
    if (ctl.sectorTable[i] == sector) {
      pos = i;
      break;
    }
  const int16_t heads = (zone.media & 4) ? 2 : 1;
  // With 9 sectors, two heads, cylinder 1, head 0 and position 0 this is 9 * 2 + 0 = 18.
  const int32_t lsn = static_cast<int32_t>(zone.sectorsPerTrack) * (cylinder * heads + head) + pos;
  r = Io(&ctl, kFdcRead, static_cast<int16_t>(lsn), count, buffer);
  Close(&ctl);
  return r == 0 || r == 1 ? 1 : 0;
}

// Zero means found, as with access(). Only the name's own length is compared, so "MINI5" also
// matches an entry starting "MINI5N".
extern "C" int16_t fd_access(const char* name, const uint8_t* sector, int16_t sizeCode) {
  const int16_t bytes = SectorBytes(sizeCode);
  if (!name || !sector || bytes == 0) return 1;
  const size_t len = std::strlen(name);
  if (len > 32) return 1;
  for (int16_t at = 0; at + 32 <= bytes; at += 32)
    if (std::memcmp(sector + at, name, len) == 0) return 0;
  return 1;
}
