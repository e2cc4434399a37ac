// Diskette sector and track transfer over the driver forwarders: transfers split at the
// driver's buffer size, repeated on errors, waiting for a drive that is not ready, and
// whole tracks falling back to single sectors.
// Driver statuses: 0-16 success, 96 not ready, 112 write-protected, other values errors.
#pragma once
#include <cstdint>
#include <functional>

constexpr uint16_t kStatusNotReady = 96;
constexpr uint16_t kStatusProtected = 112;
constexpr uint16_t kStatusPcDiskette = 32;  // retred2: a 1,024-byte-sector PC diskette
constexpr uint16_t kStatusBadRequest = 255;  // nothing sensible to ask the driver

inline bool StatusOk(uint16_t s) { return s <= 16; }

// Calls again, up to 4 times, while the drive answers 96 and the driver's machine type is 0
// (a pause of 1 second between repeats that keep answering 96).
uint16_t RepeatNotReady(const std::function<uint16_t()>& call);

extern "C" {
uint16_t retred(uint8_t* buffer, int32_t sectors, uint16_t device, int32_t d1, int32_t d2,
                int32_t cyl, int32_t head, int32_t sector, int32_t n);
uint16_t retwrt(const uint8_t* buffer, int32_t sectors, uint16_t device, int32_t d1, int32_t d2,
                int32_t cyl, int32_t head, int32_t sector, int32_t n);
uint16_t retred2(uint8_t* buffer, int32_t sectors, uint16_t device, int32_t d1, int32_t d2,
                 int32_t cyl, int32_t head, int32_t sector, int32_t n);
}

// 0 when cylinder 0, head 0, sector 1 reads as one 1,024-byte MFM sector; else 65535 with
// *ibmErrno 2 (not ready) or 11.
uint16_t ib_1kchk(uint16_t device, int* ibmErrno);

// One track of a diskette file: the file layer's track buffer and the volume's geometry.
struct ibtrack_s {
  uint16_t device;
  uint8_t* buffer;  // sectors × (128 << n) bytes
  int32_t sectors;  // per track
  int32_t n;        // the volume's density code
};
// Whole track into / from the buffer, falling back to single sectors. 0, or -1 with
// *ibmErrno 2 (not ready), 37 (write-protected) or 11.
int ib_chred(const ibtrack_s& track, int32_t cyl, int32_t head, int* ibmErrno);
int ib_chwrt(const ibtrack_s& track, int32_t cyl, int32_t head, int* ibmErrno);

// The single-sector flags of the index reads: flag 0 for cylinder 0, flag 1 for the others
// (1 makes retred2 read one sector at a time there).
void SetSingleSectorRead(int flag0, int flag1);
// The transfer settings as at start-up (tests).
void ResetSectorIo();
