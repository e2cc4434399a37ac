// The ATAPI/SCSI command layer: one open drive per process, a 64-byte parameter block of
// sixteen words, commands by code, the sense word, block transfers through a 128 KB buffer.
#pragma once
#include <cstdint>

extern "C" {

int32_t zq_ATASPI_Open(uint16_t drive);
uint32_t zq_ATASPI_Control(uint16_t op, void* buffer, uint32_t length);
int32_t zq_ATASPI_Close();
uint32_t* zq_ATASPI_Parm_Get();
uint32_t* zq_ATASPI_Parm_Set(uint32_t* block);
int16_t zq_ATASPI_ErrCdChg(uint32_t sense);
uint32_t ZqAspiRead(uint16_t drive, int16_t blockLength, uint32_t first, uint32_t count);
uint32_t ZqAspiWrite(uint16_t drive, int16_t blockLength, uint32_t first, uint32_t count);
uint8_t* ZqAspiGetBuffer();
int16_t MacMediaRead(uint16_t drive, int16_t blockLength, uint32_t block, void* buffer);
int16_t isBigMedia(uint16_t drive);
int16_t isFormatOK(uint16_t drive);

}  // extern "C"

namespace sysroster {

constexpr uint32_t kAtaspiBufferBytes = 131072;
constexpr uint32_t kSenseNotSent = 0xFFFFFFFFu;
constexpr uint32_t kSenseNotCompleted = 1;
constexpr uint32_t kSenseMediumChanged = 0x06280000u;
constexpr uint32_t kSensePowerOn = 0x06290000u;
constexpr uint32_t kSenseNoMedium = 0x023A0000u;

// The command bytes of one AtaspiOp from the words w0-w15 and the buffer length.
struct Cdb {
  uint8_t bytes[16];
  uint8_t length;
  bool dataIn;  // TEST UNIT READY counts as "in"
};
Cdb BuildCdb(uint16_t op, const uint32_t* words, uint32_t length);

// The sense word from fixed-format sense data.
uint32_t SenseWord(const uint8_t* sense);

// Tests: the layer's per-process state back to "no block, nothing open".
void ResetAtaspiForTests();

}  // namespace sysroster
