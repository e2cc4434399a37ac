// Helpers shared by the volume and file sources of the PTOS layer.
#pragma once
#include <cstdint>

#include "platterlib/ptos/ptos.h"

namespace ptos {

// Whole disk sectors from PTOS sector `sector` (512-byte disks: from its physical sector);
// refuses anything outside the partition's cylinders without touching the disk.
int16_t HddIo(uint8_t* buf, ptvol_s* vol, int32_t sector, bool write, int32_t bytes);
int16_t HddRw(bool write, uint8_t* buf, int32_t bytes, int32_t dev, int32_t cyl, int32_t head,
              int32_t sector, int kind);
int16_t FlushCache(ptvol_s* vol);
// Runs of PTOS sectors: on 512-byte disks the half sectors at the ends go through the
// one-sector cache and the whole sectors between in one transfer.
int16_t ReadRun(uint8_t* buf, ptvol_s* vol, int32_t sector, int32_t count);
int16_t WriteRun(const uint8_t* buf, ptvol_s* vol, int32_t sector, int32_t count);
int32_t Today();

}  // namespace ptos
