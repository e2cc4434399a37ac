// judgekit's floppy image files: the header routines, the queries and names, compression and
// passwords. The byte layout is floppyio/front/binhead.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "floppyio/front/binhead.h"

#pragma pack(push, 1)
// Describes the header of a floppy image file and declares the routines that work on it. The
// structs are packed to lie over the file's bytes, so a header can be read or written as one
// block, and the assertions tie them to the offsets in binhead.h. Some queries take a path, others
// a BinHead already in memory, which saves reading the file again. Most routines answer an
// int16_t; compression and passwords work on whole files, named by path.
struct BinZone {
  int16_t reserved;
  int16_t media;  // FdMediaCode
  int16_t n;      // sectors of 128 << n bytes
  int16_t spt;
  uint8_t rest[56];
};
// Exactly 512 bytes. The text fields and pad0 fill the first 192, so fdType is at 192, the zones
// run from 210 to 401 and headSum is at 402. A field may change size only if the padding next to
// it makes up the difference.
struct BinHead {
  char binMagic[16];
  char binExt[6];
  char makeDate[12];
  char makeTime[10];
  char writeDate[12];
  char writeTime[9];
  uint8_t pad0[127];
  int16_t fdType;
  int16_t wpType;
  int16_t wpSubType;
  int16_t reserved;
  int16_t arcVer;
  // Length of the body once expanded, without this header.
  uint32_t dataSize;
  uint8_t pad1[4];
  BinZone zone[3];
  uint16_t headSum;
  int16_t passwordFlag;
  uint8_t password[15];
  uint8_t pad2[91];
};
#pragma pack(pop)
// A changed field, padding or packing stops the build here instead of silently shifting what is
// read from existing images.
static_assert(sizeof(BinZone) == binhead::kZoneSize);
static_assert(sizeof(BinHead) == binhead::kSize);
static_assert(offsetof(BinHead, makeDate) == binhead::kMakeDate);
static_assert(offsetof(BinHead, makeTime) == binhead::kMakeTime);
static_assert(offsetof(BinHead, writeDate) == binhead::kWriteDate);
static_assert(offsetof(BinHead, writeTime) == binhead::kWriteTime);
static_assert(offsetof(BinHead, fdType) == binhead::kFdType);
static_assert(offsetof(BinHead, wpSubType) == binhead::kWpSubType);
static_assert(offsetof(BinHead, arcVer) == binhead::kArcVer);
static_assert(offsetof(BinHead, dataSize) == binhead::kDataSize);
static_assert(offsetof(BinHead, zone) == binhead::kZone0);
static_assert(offsetof(BinHead, headSum) == binhead::kHeadSum);
static_assert(offsetof(BinHead, passwordFlag) == binhead::kPasswordFlag);
static_assert(offsetof(BinHead, password) == binhead::kPassword);

// Results of the image routines.
enum BinFileErr : int16_t {
  kBinOk = 0,
  kBinFailed = 1,
  kBinNoFile = 4,
  kBinIo = 5,
  kBinNoCreate = 6,
  kBinNoWrite = 7,
  kBinNoClose = 8,
  kBinNoCopy = 9,
  kBinNotImage = 10,
};

extern "C" {

// Header.
int16_t getBinFileInfo(const char* path, BinHead* out);
int16_t setBinFileInfo(const char* path, const BinHead* in);
void stampBinHead(BinHead* head);
void packDosDateTime(uint16_t* date, uint16_t* time);

// Queries and names.
int16_t getBinFdType(const char* path);
int16_t getBinWpType(const char* path);
int16_t binArcVer(const char* path);
int16_t getBinFdType2(const BinHead* head);
int16_t getBinWpType2(const BinHead* head);
int16_t getBinFileWp1moji(const char* path);
int16_t getBinHeadWp1moji(const BinHead* head);
// No buffer size is passed to these three, so out must have room for the longest name; the image
// fuzzer gives 256 bytes.
char* fdType2str(const BinHead* head, char* out);
char* wpType2str(const BinHead* head, char* out);
char* wpsType2str(const BinHead* head, char* out);
int16_t isSeqBinFile(const char* path);
int16_t isMacBinFile(const char* path);

}  // extern "C"

namespace judgekit {
// The header sum as a floppy copy stores it.
inline uint16_t BinHeadSum(const BinHead& h) {
  // Summing the struct as raw bytes works only because it is packed and matches the file layout.
  return binhead::HeadSum(reinterpret_cast<const uint8_t*>(&h));
}
}  // namespace judgekit

extern "C" {

// Archive versions and passwords.
int16_t binFileCopyWithComprs(const char* src, const char* dst, uint16_t mode);
int16_t binFileExpand(const char* src, const char* dst);
int16_t binFileUnCommpress(const char* path);
int16_t binFileReturnOrgDir(const char* work, const char* image);
int16_t isBinFilePasswordAri(const char* path);
int16_t isBinFilePasswordOk(const char* path, const char* text);
int16_t setBinHeadPassword(const char* path, const char* text);
int16_t deleteBinHeadPassword(const char* path);
// nums must have room for six values.
void getBinDateTimeNums(const char* date, const char* time, int16_t nums[6]);
void scrambleBinPassword(const char* date, const char* time, const uint8_t* in, uint8_t* out);
void scrambleBinBody(const char* date, const char* time, const uint8_t* password,
                     uint32_t length, const uint8_t* in, uint8_t* out);

}  // extern "C"
