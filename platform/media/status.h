// Drive-like results of the simulated floppy drive and the hard-disk image. The rawfdd
// layer maps them to its numeric statuses.
#pragma once
#include <cstdint>

namespace media {

enum class Status : uint8_t {
  kOk = 0,
  kNotReady,        // no medium (or the medium state was set absent)
  kWriteProtected,  // write or format refused
  kNoAddressMark,   // no ID field readable on the track: unformatted or absent track
  kWrongDensity,    // the track holds IDs, but only in another encoding or data rate
                    // (a real controller sees no address mark either; kept apart for callers
                    //  that want to tell the two)
  kSectorNotFound,  // IDs found, none with this C, H, R and N
  kWrongCylinder,   // an ID with this R and N but another C was found
  kIdCrcError,      // the matching ID reads with a CRC error
  kDataCrcError,    // data transferred, its CRC failed (or the stored data is short)
  kNoDataMark,      // the ID was found but no data field follows
  kDeletedData,     // data transferred, but its mark differs from the one asked for
  kBadRequest,      // cylinder, head or size code out of range, or sectors that do not fit
  kIoError,         // the image could not be saved
};
const char* StatusName(Status s);

}  // namespace media
