// Diskette sector and track transfer.
#include "platterlib/driver/sectorio.h"

#include <algorithm>
#include <vector>

#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"

namespace {

// Moves sectors between memory and a diskette in pieces that fit the driver's buffer, and repeats
// failed calls. retred and retwrt share Transfer, while retred2 has its own loop because the
// driver reports how much it moved and may stop short. Not-ready and write-protected answers leave
// Transfer at once; waiting for the drive is left to RepeatNotReady, which the track functions and
// ib_1kchk wrap around their reads and writes. The track functions try the whole track first and
// then go sector by sector, turning statuses into error numbers.
constexpr int kTries = 8;

struct SectorIoState {
  int singleSector[2] = {0, 0};
};
SectorIoState g_state;

int32_t SectorBytes(int32_t n) { return 128 << n; }
// Must be checked before SectorBytes is used: it bounds the shift, giving sizes from 128 bytes (n
// = 0) to 16,384 (n = 7).
bool ValidN(int32_t n) { return n >= 0 && n <= 7; }

// Sectors in one driver call: as many as the driver's buffer holds, at least one (a
// driver that reports no buffer must not stall the transfer).
int32_t PieceSectors(int32_t size, int32_t limitBytes) {
  // With 256-byte sectors an 8,192-byte buffer gives 32 sectors; with 16,384-byte sectors the
  // division gives 0 and the result is raised to 1. A limitBytes of 0 means no limit.
  int32_t buf = GetBufferSize();
  if (limitBytes > 0 && buf > limitBytes) buf = limitBytes;
  return std::max<int32_t>(1, buf / size);
}

// Keeps the low 16 bits, so a negative answer such as -1 becomes 65535 and counts as an error.
uint16_t Status(int32_t s) { return static_cast<uint16_t>(s); }

// With n = 1, 40 sectors from sector 1 and an 8,192-byte buffer, the first call moves 8,192 bytes
// at sector 1 and the second the remaining 2,048 at sector 33. A sector count of zero or less
// makes no transfer call and returns 0.
template <typename Call>
uint16_t Transfer(bool write, int32_t sectors, int32_t n, int32_t sector, Call call) {
  if (!ValidN(n)) return kStatusBadRequest;
  const int32_t size = SectorBytes(n);
  const int64_t total = int64_t{std::max<int32_t>(sectors, 0)} * size;
  const int32_t piece = PieceSectors(size, 0);
  uint16_t st = 0;
  int64_t done = 0;
  while (done < total) {
    int32_t bytes = static_cast<int32_t>(std::min<int64_t>(int64_t{piece} * size, total - done));
    for (int i = 1; i <= kTries; ++i) {
      st = Status(call(done, bytes, sector));
      // Repeating at once cannot help against these two, so they skip the remaining tries.
      if (st == kStatusNotReady || (write && st == kStatusProtected)) return st;
      if (StatusOk(st)) break;
      if (i == kTries) return st;
    }
    done += bytes;
    // Adding a full piece is right even though the last one may be shorter, because the loop ends
    // after it.
    sector += piece;
  }
  return st;
}

}  // namespace

void SetSingleSectorRead(int flag0, int flag1) {
  g_state.singleSector[0] = flag0;
  g_state.singleSector[1] = flag1;
}

void ResetSectorIo() { g_state = SectorIoState(); }

uint16_t RepeatNotReady(const std::function<uint16_t()>& call) {
  uint16_t st = call();
  // A drive that answers 96 under a nonzero machine type is not asked again.
  if (st != kStatusNotReady || GetMachineType() != 0) return st;
  for (int i = 0; i < 4; ++i) {
    // The first repeat follows at once and the next three wait, so a drive that stays not ready
    // costs five calls and three seconds of pauses.
    if (i > 0) rawfddio::Pause(1000);
    st = call();
    if (st != kStatusNotReady) break;
  }
  return st;
}

uint16_t retred(uint8_t* buffer, int32_t sectors, uint16_t device, int32_t d1, int32_t d2,
                int32_t cyl, int32_t head, int32_t sector, int32_t n) {
  return Transfer(false, sectors, n, sector, [&](int64_t off, int32_t bytes, int32_t s) {
    return dskred(buffer + off, bytes, device, d1, d2, cyl, head, s, n);
  });
}

uint16_t retwrt(const uint8_t* buffer, int32_t sectors, uint16_t device, int32_t d1, int32_t d2,
                int32_t cyl, int32_t head, int32_t sector, int32_t n) {
  return Transfer(true, sectors, n, sector, [&](int64_t off, int32_t bytes, int32_t s) {
    return dskwrt(const_cast<uint8_t*>(buffer) + off, bytes, device, d1, d2, cyl, head, s, n);
  });
}

uint16_t ib_1kchk(uint16_t device, int* ibmErrno) {
  std::vector<uint8_t> buf(1024);
  // The final 3 is the size code: 128 << 3 is the 1,024 bytes of the buffer.
  uint16_t st = RepeatNotReady(
      [&] { return Status(dskred(buf.data(), 1024, device, 1, 1, 0, 0, 1, 3)); });
  int err = StatusOk(st) ? 0 : st == kStatusNotReady ? 2 : 11;
  if (ibmErrno) *ibmErrno = err;
  return err == 0 ? 0 : 65535;
}

uint16_t retred2(uint8_t* buffer, int32_t sectors, uint16_t device, int32_t d1, int32_t d2,
                 int32_t cyl, int32_t head, int32_t sector, int32_t n) {
  if (!ValidN(n)) return kStatusBadRequest;
  const int32_t size = SectorBytes(n);
  const int64_t want = int64_t{std::max<int32_t>(sectors, 0)} * size;
  // Positions are kept as 32-bit values from here on, so a larger request is refused before any
  // driver call.
  if (want > 0x7FFFFFFF) return kStatusBadRequest;
  const int32_t total = static_cast<int32_t>(want);
  // Only the exact value 1 turns the mode on, separately for cylinder 0 and for the cylinders
  // above it.
  const bool single = (g_state.singleSector[0] == 1 && cyl == 0) ||
                      (g_state.singleSector[1] == 1 && cyl >= 1);
  bool failedOnce = false;
  uint16_t st = 0;
  int32_t pos = 0;

  // One driver call; a call that reports success without moving anything counts as failing.
  auto call = [&](int32_t bytes, int32_t s, int32_t alternate, int32_t* moved) {
    uint16_t done = 0;
    uint16_t r = Status(dskred2(buffer + pos, bytes, device, d1, d2, cyl, head, s, n, alternate, &done));
    *moved = std::min<int32_t>(done, bytes);
    // Without this, a success that moved nothing would leave pos unchanged and the loops below
    // would never end. The value 255 also keeps such a call from triggering the PC diskette probe.
    if (StatusOk(r) && *moved == 0) r = kStatusBadRequest;
    return r;
  };
  // The first failure of the transfer asks whether this is a PC diskette.
  auto pcDiskette = [&](uint16_t r) {
    // The probe reads cylinder 0 itself, so it runs at most once per transfer. When it fails, the
    // tries simply go on.
    if (StatusOk(r) || r == kStatusNotReady || r == kStatusBadRequest || failedOnce) return false;
    failedOnce = true;
    return ib_1kchk(device, nullptr) == 0;
  };

  if (single) {
    for (int32_t s = sector; pos < total; ++s) {
      for (int i = 1; i <= kTries; ++i) {
        int32_t moved = 0;
        // A driver that moved less than a sector earlier must not be asked past the buffer.
        st = call(std::min(size, total - pos), s, 0, &moved);
        if (st == kStatusNotReady) return st;
        if (pcDiskette(st)) return kStatusPcDiskette;
        if (StatusOk(st)) {
          pos += moved;
          break;
        }
        if (i == kTries) return st;
      }
    }
    return st;
  }

  // done is a 16-bit count: keep pieces within it.
  const int32_t piece = PieceSectors(size, 0xFFFF);
  int32_t s = sector;
  while (pos < total) {
    const int32_t pieceEnd = std::min(total, pos + piece * size);
    int32_t alternate = 0;
    // The driver may move less than asked. If 8,192 bytes were wanted and 2,048 came, s advances
    // by 8 sectors of 256 bytes and the next call asks for the other 6,144.
    while (pos < pieceEnd) {
      for (int i = 1; i <= kTries; ++i) {
        int32_t moved = 0;
        st = call(pieceEnd - pos, s, alternate, &moved);
        // Flips after successes as well as failures, so successive calls within a piece alternate
        // between 0 and 1; each new piece starts again at 0.
        alternate ^= 1;
        if (st == kStatusNotReady) return st;
        if (pcDiskette(st)) return kStatusPcDiskette;
        if (StatusOk(st)) {
          pos += moved;
          s += moved / size;
          break;
        }
        if (i == kTries) return st;
      }
    }
  }
  return st;
}

// A failed whole-track read is not final: if each sector then reads on its own, the result is 0.
// Each single read gets its own eight tries in retred.
int ib_chred(const ibtrack_s& t, int32_t cyl, int32_t head, int* ibmErrno) {
  int err = 0;
  uint16_t st = RepeatNotReady(
      [&] { return retred(t.buffer, t.sectors, t.device, 1, 1, cyl, head, 1, t.n); });
  if (st == kStatusNotReady) {
    err = 2;
  } else if (st >= 16) {
    // An invalid n has already made retred answer 255; a size of 0 then skips the loop and ends as
    // error 11 below.
    const int32_t size = ValidN(t.n) ? SectorBytes(t.n) : 0;
    for (int32_t i = 0; i < t.sectors && size > 0; ++i) {
      st = RepeatNotReady([&] {
        // Sectors count from 1 and the buffer from 0: with n = 1, i = 2 reads sector 3 to offset
        // 512.
        return retred(t.buffer + int64_t{i} * size, 1, t.device, 1, 1, cyl, head, i + 1, t.n);
      });
      if (st == kStatusNotReady) {
        err = 2;
        break;
      }
      if (!StatusOk(st)) {
        err = 11;
        break;
      }
    }
    if (size == 0) err = 11;
  }
  if (ibmErrno) *ibmErrno = err;
  return err ? -1 : 0;
}

// On failure the track may be partly rewritten, since sectors before the failing one have already
// gone to the diskette.
int ib_chwrt(const ibtrack_s& t, int32_t cyl, int32_t head, int* ibmErrno) {
  int err = 0;
  uint16_t st = RepeatNotReady(
      [&] { return retwrt(t.buffer, t.sectors, t.device, 1, 1, cyl, head, 1, t.n); });
  if (st == kStatusNotReady) {
    err = 2;
  } else if (st == kStatusProtected) {
    err = 37;
  } else if (st >= 16) {
    const int32_t size = ValidN(t.n) ? SectorBytes(t.n) : 0;
    for (int32_t i = 0; i < t.sectors && size > 0; ++i) {
      st = RepeatNotReady([&] {
        return retwrt(t.buffer + int64_t{i} * size, 1, t.device, 1, 1, cyl, head, i + 1, t.n);
      });
      if (st == kStatusNotReady) {
        err = 2;
      } else if (st == kStatusProtected) {
        err = 37;
      } else if (!StatusOk(st)) {
        err = 11;
      }
      // Stops at the first failing sector, so err keeps the reason for that one.
      if (err) break;
    }
    if (size == 0) err = 11;
  }
  if (ibmErrno) *ibmErrno = err;
  return err ? -1 : 0;
}
