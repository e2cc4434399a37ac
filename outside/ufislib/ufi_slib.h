// Stand-in of UFI_SLIB.dll, the interface library of USB floppy units, over the simulated
// USB-FDU units of platform/devices. One command parameter block of 32-bit words:
// 0 cylinder, 1 head, 2 sector, 3 1 for 128-byte (FM) sectors, 4 low-rate flag, 5 high-density
// flag, 6 N, 7-10 reserved, 11 sectors per track, 12 sectors of this command.
// Results are sense codes in the ATAPI layer's form (key << 24 | ASC << 16 | ASCQ << 8), 0 ok.
// The units refuse FM (word 3 set) at mode select with 0x05260000 (invalid field).
#pragma once
#include <cstdint>

#if defined(_WIN32) && defined(UFI_SLIB_BUILD)
#define UFI_API __declspec(dllexport)
#elif defined(_WIN32) && defined(UFI_SLIB_IMPORT)
#define UFI_API __declspec(dllimport)
#else
#define UFI_API
#endif

class UFI_API CUFI_SLIB {
 public:
  CUFI_SLIB();
  ~CUFI_SLIB();
  // 26 entries of {present, host adapter, target id, LUN}.
  void CUFI_PARM_Set(const uint8_t* units);
  // "A:" to "Z:"; 0 opened.
  int32_t ufi_Open(const char* drive);
  int32_t ufi_Close();
  void ufi_Reset();
  uint32_t* ufi_CommandParm_Get();
  uint32_t ufi_ModeSelect();
  uint32_t ufi_IO(int16_t cmd, void* buffer);
  uint32_t ufi_Format(uint8_t fill);

 private:
  uint32_t parm_[16];
  uint8_t units_[26 * 4];
  int32_t drive_;
  // The mode the last mode select set: N, data rate (250 or 500), sectors per track.
  int32_t modeN_;
  int32_t modeRate_;
  int32_t modeSpt_;
};
