// Little- and big-endian integers at any byte address (records of files are byte-packed, so
// their fields are read and written a byte at a time, never through an aligned pointer).
#pragma once
#include <cstdint>

namespace byteorder {

// The bytes 34 12 give 0x1234.
inline uint16_t GetLe16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint16_t(b[0] | b[1] << 8);
}
// Reads exactly 3 bytes; the top byte of the result is 0, with no sign extension.
inline uint32_t GetLe24(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
}
// Each byte is widened before the shift: as an int, a byte of 0x80 or more moved up by 24 would
// reach the sign bit.
inline uint32_t GetLe32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline uint64_t GetLe64(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint64_t(GetLe32(b)) | uint64_t(GetLe32(b + 4)) << 32;
}
// Bits above the low 16 are dropped, which PutLe32 relies on when it passes the whole of v.
inline void PutLe16(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
inline void PutLe24(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
}
inline void PutLe32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  PutLe16(b, v);
  PutLe16(b + 2, v >> 16);
}
// Low half first, so the 8 bytes run from least to most significant.
inline void PutLe64(void* p, uint64_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  PutLe32(b, uint32_t(v));
  PutLe32(b + 4, uint32_t(v >> 32));
}

inline uint16_t GetBe16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint16_t(b[0] << 8 | b[1]);
}
// The bytes 01 02 03 give 0x010203.
inline uint32_t GetBe24(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[2]);
}
inline uint32_t GetBe32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
inline void PutBe16(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
}
// The high half goes first, and PutBe16 drops what is above 16 bits of v: 0x12345678 is stored as
// 12 34 56 78.
inline void PutBe32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  PutBe16(b, v >> 16);
  PutBe16(b + 2, v);
}

}  // namespace byteorder
