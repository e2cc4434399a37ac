// A floppy copied into an image file and an image written back onto a floppy.
#pragma once
#include <cstdint>

#include "judgekit/images.h"
#include "judgekit/judgekit.h"

extern "C" {

int16_t isSameDrive(int16_t a, int16_t b);
int16_t fdBinConv(int16_t drive, const char* path, BinHead* head, JudgeResult* results,
                  const char* meter1, const char* meter2, int16_t judgeOption, int16_t useMeter);
int16_t oneDriveCopyFirst(int16_t drive, const char* path, JudgeResult* results,
                          const char* meter1, const char* meter2, int16_t judgeOption);
int16_t binFdConv(const char* path, int16_t drive, int16_t noFormat, const char* meter1,
                  const char* meter2, int16_t useMeter, int16_t verify);
int16_t oneDriveCopySecond(int16_t drive, const char* path, const char* meter1,
                           const char* meter2, int16_t verify);
int16_t binFdFormatCheck(int16_t drive, int16_t fdType, int16_t wpType);

}  // extern "C"

namespace judgekit::conv {
// The drive (0-25) a path lies on by its full form; -1 for none (a network path).
int16_t PathDrive(const char* path);
}  // namespace judgekit::conv
