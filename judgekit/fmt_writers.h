// The format writers sfmt calls, and the frame they share.
#pragma once
#include <cstdint>
#include <vector>

#include "judgekit/sfmt.h"

namespace judgekit::fmt {

// Sector writes after the track loop: one control block on the drive opened with a zone.
class SectorWriter {
 public:
  SectorWriter(int16_t drive, const FmtZone& z) : drive_(drive), z_(z) {}
  ~SectorWriter();
  // Closes the image, mounts it as the image drive, releases the level-0 lock and opens the
  // drive in the zone's geometry: 0, 1 on an image failure, or fmtOpenErr of the open.
  int16_t Open();
  // Opens the drive in the zone's geometry only (the image is already mounted).
  int16_t OpenOnly();
  // Logical sector of (cylinder, head, sector) in the opened geometry.
  int16_t Lsn(int16_t c, int16_t h, int16_t r) const;
  // One sector: 0 or 2.
  int16_t Write(int16_t lsn, const std::vector<uint8_t>& data);
  // count sectors from lsn in one transfer (data zero-padded to count sectors): 0 or 2.
  int16_t WriteMany(int16_t lsn, int16_t count, const std::vector<uint8_t>& data);
  int16_t SectorBytes() const { return static_cast<int16_t>(128 << z_.n); }

 private:
  int16_t drive_;
  FmtZone z_;
  FdIoCtl ctl_{};
  bool open_ = false;
};

// The track loop of cylinders 0..lastCyl, heads 0 and 1, with the zone a track gets, and a
// meter step after each cylinder; step counts on. 0, 2 or -5.
using ZoneOfTrack = FmtZone (*)(int16_t cylinder, int16_t head, const void* arg);
int16_t TrackLoop(int16_t drive, int16_t lastCyl, ZoneOfTrack zoneOf, const void* arg,
                  int16_t* step);
int16_t TrackLoop(int16_t drive, const FmtZone& z, int16_t* step);

// Writers.
int16_t WriteTjw2(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTjw1(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTct(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTco(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTnt(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTbt(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTu1(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTsm(int16_t drive, int16_t density, int16_t variant);
int16_t WriteTst(int16_t drive, int16_t density, int16_t machineType);
int16_t WriteTbg(int16_t drive, int16_t form, int16_t variant);
int16_t WriteTmr(int16_t drive, int16_t longForm, int16_t variant);
int16_t WriteTsw(int16_t drive, int16_t kind, int16_t variant);
int16_t WriteTbtSystem(int16_t drive);
int16_t WriteTbj(int16_t drive, int16_t, int16_t);
int16_t WriteTctSystem(int16_t drive, int16_t hd, int16_t variant);
int16_t WriteMac(int16_t drive, int16_t density, int16_t variant);
// TOA: density 0 "POA2HDF.DAT", 1 "POA2DDF.DAT", 2 "BOA2HDF.DAT", read from the program folder.
int16_t WriteToa(int16_t drive, int16_t density, int16_t variant, const char* programDir);
int16_t WriteLabelTrack(int16_t drive, int16_t density, int16_t variant, char letter,
                        const char* volumeName);

}  // namespace judgekit::fmt
