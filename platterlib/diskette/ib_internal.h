// State and helpers shared by the diskette layer's sources.
#pragma once
#include <cstdint>

#include "platterlib/diskette/diskette.h"

namespace diskette {

struct Multi {
  uint16_t state = 0;  // 0 none, 1 "C", 2 "L"
  uint16_t seq = 0;
  uint16_t next = 0;   // 1: the next call opens the file on the next diskette
};

struct State {
  int16_t err = 0;
  int16_t codeKind = 0;   // 1 ASCII labels, 0 EBCDIC
  int16_t indexMode = 0;  // 0: 128-byte head-0 sectors, 1: 256-byte
  bool rbOn = false;
  int16_t rbRec = 0, rbBlk = 0, rbSkip = 0;
  int16_t itemType = 0, trackSkip = 0, cylSkip = 0;
  int16_t skipBytes = 0;
  int16_t methodSP = 0;
  int32_t itypeOffset = 0;  // item-type byte offset
  int32_t skipCount = 0;    // sectors skipped at track ends
  ibvol_s vol[4] = {};
  int iterUnit = 0;
  int iterSlot = -1;
  Multi multi;
};

State& St();
inline void SetErr(int16_t n) { St().err = n; }

inline bool IsDiskette(uint16_t dev) { return dev >= 0x90 && dev <= 0x93; }
// The drive's entry when it is set up, else nullptr.
ibvol_s* Vol(uint16_t dev);

// Label fields.
int32_t Digits(const uint8_t* p, int n);  // decimal digits; other bytes are passed over
void PutDigits(uint8_t* p, int n, int32_t v);
// Logical sector of a label's cylinder/head/sector field, read by its digits; it may lie
// anywhere, even before sector 0 or past the diskette, and callers bound it with DiskEnd.
int32_t LabelSector(const ibvol_s& v, const uint8_t* p);
void PutLabelSector(const ibvol_s& v, uint8_t* p, int32_t lsn);
void NormaliseName(char* out17, const char* in);
int32_t DataFirst(const ibvol_s& v);  // (1, 0, 1)
int32_t DataEnd(const ibvol_s& v);    // (75, 0, 1), not included
constexpr int32_t kIbCylinders = 77;
int32_t DiskEnd(const ibvol_s& v);    // the first sector past the last cylinder
Date Today();

// Transfers of the diskette layer with the driver's not-ready repeat.
uint16_t ReadSectors(uint8_t* buf, int32_t count, uint16_t dev, int d1, int d2, int cyl, int head,
                     int sector, int n, bool index);
uint16_t WriteSectors(const uint8_t* buf, int32_t count, uint16_t dev, int d1, int d2, int cyl,
                      int head, int sector, int n);

// Block buffer bytes of an open file.
int32_t BlockBufferBytes(const ibfil_s& f, const ibvol_s& v);
// Frees both buffers and marks the file closed.
void Release(ibfil_s* f);
// Writes a changed block in the buffer back and forgets what the buffer holds (nothing is
// forgotten when the write-back fails: -1).
int16_t ReleaseBlockBuffer(ibfil_s* f);
// Makes block b the one in the buffer, after ReleaseBlockBuffer: read from the diskette, or,
// when it holds nothing yet (readIt false), filled.
int16_t BringBlock(ibfil_s* f, int32_t b, bool readIt);

}  // namespace diskette
