// The floppy image file (".BIN"): a 512-byte header, BinHead, then the body track by track.
// One definition for everything that reads or writes such files: the image drives here and
// judgekit's image routines. Numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace binhead {

constexpr size_t kSize = 512;
constexpr const char kMagic[] = "FDBINKALDERWYNE";  // 15 characters and a NUL
constexpr const char kExt[] = ".BIN";

// Field offsets.
constexpr size_t kMagicAt = 0, kExtAt = 16, kMakeDate = 22, kMakeTime = 34, kWriteDate = 44,
                 kWriteTime = 56, kFdType = 192, kWpType = 194, kWpSubType = 196,
                 kReserved = 198, kArcVer = 200, kDataSize = 202, kZone0 = 210, kZoneSize = 64,
                 kHeadSum = 402, kPasswordFlag = 404, kPassword = 406, kPasswordLen = 15;
// Text fields' room, NUL included.
constexpr size_t kDateRoom = 12, kTimeRoom = 9;

inline int16_t Get16(const uint8_t* h, size_t at) {
  return static_cast<int16_t>(h[at] | h[at + 1] << 8);
}
inline void Put16(uint8_t* h, size_t at, int16_t v) {
  h[at] = static_cast<uint8_t>(v);
  h[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
inline uint32_t Get32(const uint8_t* h, size_t at) {
  return uint32_t{h[at]} | uint32_t{h[at + 1]} << 8 | uint32_t{h[at + 2]} << 16 |
         uint32_t{h[at + 3]} << 24;
}
inline void Put32(uint8_t* h, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One zone: 0 cylinder 0 head 0, 1 cylinder 0 head 1, 2 every other track.
struct Zone {
  int16_t media, n, spt;
};
inline Zone ZoneOf(const uint8_t* h, int z) {
  size_t at = kZone0 + static_cast<size_t>(z) * kZoneSize;
  return {Get16(h, at + 2), Get16(h, at + 4), Get16(h, at + 6)};
}
inline void SetZone(uint8_t* h, int z, Zone v) {
  size_t at = kZone0 + static_cast<size_t>(z) * kZoneSize;
  std::memset(h + at, 0, kZoneSize);
  Put16(h, at + 2, v.media);
  Put16(h, at + 4, v.n);
  Put16(h, at + 6, v.spt);
}

// Bytes of one sector / track of a zone; -1 for a size code or count no track can have.
inline int64_t SectorBytes(int16_t n) { return n < 0 || n > 7 ? -1 : int64_t{128} << n; }
inline int64_t TrackBytes(const Zone& z) {
  int64_t b = SectorBytes(z.n);
  if (b < 0 || z.spt < 0) return -1;
  return b * z.spt;
}

// Body offset (from the end of the header) of a track; heads is 2 for two-sided media.
// -1 when a zone's geometry is impossible.
inline int64_t TrackOffset(const uint8_t* h, int32_t cyl, int32_t head, int32_t heads = 2) {
  int64_t t0 = TrackBytes(ZoneOf(h, 0));
  if (cyl == 0) return head == 0 ? 0 : t0;
  int64_t t1 = TrackBytes(ZoneOf(h, 1)), t2 = TrackBytes(ZoneOf(h, 2));
  if (t0 < 0 || t1 < 0 || t2 < 0 || cyl < 0 || head < 0) return -1;
  return t0 + t1 + t2 * (int64_t{heads} * (cyl - 1) + head);
}

// Body offset of sector R (from 1) of a track; -1 when impossible.
inline int64_t SectorOffset(const uint8_t* h, int32_t cyl, int32_t head, int32_t sector,
                            int32_t heads = 2) {
  int zone = cyl > 0 ? 2 : head > 0 ? 1 : 0;
  int64_t b = SectorBytes(ZoneOf(h, zone).n), t = TrackOffset(h, cyl, head, heads);
  if (b < 0 || t < 0 || sector < 1) return -1;
  return t + b * (sector - 1);
}

// Whether a header starts with the magic as a NUL-terminated text.
inline bool HasMagic(const uint8_t* h) {
  return std::strncmp(reinterpret_cast<const char*>(h), kMagic, sizeof kMagic) == 0;
}

// The header sum: the field zeroed, then bytes 0-509 added into it in turn (the walk meets the
// field itself and adds its own current bytes), then complemented.
inline uint16_t HeadSum(const uint8_t* header) {
  uint8_t h[kSize];
  std::memcpy(h, header, kSize);
  h[kHeadSum] = h[kHeadSum + 1] = 0;
  uint16_t sum = 0;
  for (size_t i = 0; i < 510; ++i) {
    uint8_t b = h[i];
    if (i == kHeadSum) b = static_cast<uint8_t>(sum);
    if (i == kHeadSum + 1) b = static_cast<uint8_t>(sum >> 8);
    sum = static_cast<uint16_t>(sum + b);
    h[kHeadSum] = static_cast<uint8_t>(sum);
    h[kHeadSum + 1] = static_cast<uint8_t>(sum >> 8);
  }
  return static_cast<uint16_t>(~sum);
}

}  // namespace binhead
