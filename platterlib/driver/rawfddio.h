// The low-level floppy driver binding: chooses the rawfdd library for this PC, binds its 22
// entry points and forwards each under its own name, so the rest of the library calls
// dskred or fdd_sense without knowing which library serves.
#pragma once
#include <cstdint>

extern "C" {

void BeginRAWFDDIO(int32_t number);  // 0: choose by the PC and the registry
void EndRAWFDDIO(void);
int32_t isRAWFDDIO(void);
void SetProbemach(int32_t flag);
int32_t isPC98(void);

// Without a library the calls that touch a medium answer 96 (not ready), getdevlist an
// empty list, and the others 0.
int32_t _dbinit(int32_t bufferSize);
int32_t dbinit(void);
int32_t dbend(void);
int32_t ChangeAccessMode(int32_t mode);
int32_t dskfmt(int32_t device, int32_t d1, int32_t d2, int32_t cyl, int32_t head, int32_t fill,
               int32_t n);
int32_t dskred(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n);
int32_t dskred2(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
                int32_t head, int32_t sector, int32_t n, int32_t alternate, uint16_t* done);
int32_t dskwrt(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n);
int32_t recalibrate(int32_t device);
int32_t fdd_sense(int32_t device);
int32_t hdd_sense(int32_t device, uint16_t* first, uint16_t* sectorBytes, uint16_t* cylinders,
                  uint16_t* heads, uint16_t* sectors);
int32_t getdvno(int32_t letter);
uint16_t* getdevlist(void);
int32_t dskfmtchk(int32_t device, int32_t a, int32_t b, uint16_t* kind);
int32_t fdd_motor(int32_t device, int32_t on);
int32_t fdd_init(int32_t device);
int32_t fdd_init_rpm(int32_t device, int32_t rpm);
int32_t GetBufferSize(void);
int32_t GetMachineType(void);
int32_t SetMachineMode(int32_t mode);
int32_t SetMachineType(int32_t type);
int32_t ChkDriver(void);

}  // extern "C"
