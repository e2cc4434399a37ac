// The special-format writer core: sfmt, its companions, the routines every format writer uses
// and formatting into an image file.
#pragma once
#include <cstdint>

#include "floppyio/front/fdio.h"

#pragma pack(push, 1)
// One track zone of a format.
struct FmtZone {
  int16_t lastCyl;
  int16_t n;
  int16_t spt;
  int16_t skew;
  int16_t media;
  int16_t fill[2];  // head 0, head 1
};
#pragma pack(pop)

extern "C" {

int16_t sfmt(int16_t machineType, int16_t ioModeWord, int16_t formatNo, int16_t drive,
             int16_t density, int16_t variant, int16_t lockRequest, const char* imagePath,
             char* volumeName, int16_t meterSwitch);
int16_t getFmtNo(const char* code);
int16_t get2hd2dd(int16_t formatNo, int16_t density);
int16_t disposeChk();
int16_t sfmtRecover(int16_t drive, int16_t flag);

// Common routines of the writers.
int16_t fmtTrack(int16_t drive, int16_t media, int16_t n, int16_t cylinder, int16_t head,
                 int16_t fill, int16_t spt);
int16_t fmtTrackRetry(int16_t drive, int16_t head, int16_t cylinder, FmtZone zone);
int16_t fmtIo(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer);
int16_t fmtFdOpen(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt,
                  int16_t skew);
void fmtFdClose(FdIoCtl* ctl);
int16_t fmtOpenErr(int16_t openResult);
void fmtMeterStart(int16_t total);
int16_t fmtMeterAdd(int16_t step);
void fmtMeterEnd();
int16_t fmtImageClose();
int16_t fmtImageMount();
int16_t fmtSenseRead(int16_t drive);

// The label code table: each byte replaced by its entry.
void labelToEbcdic(uint8_t* buffer, int16_t count);
// Two EBCDIC digits of a number (a leading 0xF0 for one digit, the first two of more) and a 0.
void ebcdicNum2(int16_t number, char* out);

// Formatting into an image file.
int16_t fmtImageCreate(const char* path, int16_t formatNo, int16_t density);
int16_t fmtImageFill(int32_t count, int16_t fill);

}  // extern "C"

namespace judgekit::fmt {

constexpr int16_t kImageDrive = 25;
constexpr int16_t kCancelled = -5;
constexpr size_t kMaxImagePath = 259;

// The drive every open and transfer uses: the image drive in image mode.
int16_t IoDrive(int16_t drive);
bool ImageMode();

// Whether sfmt has a writer for (format, density) (decided before anything is touched).
bool HasWriter(int16_t formatNo, int16_t density);

// The header values of an image of (format, density).
struct ImageRow {
  int16_t fdType, wpType, subType;
  uint32_t dataSize;
  int8_t zones[3];  // geometry rows; -1: zeroed
};
ImageRow ImageRowFor(int16_t formatNo, int16_t density);

// Tests.
void ResetForTests();

}  // namespace judgekit::fmt
