// flopio32's sector calls as judgekit makes them, counted for the bench and the read-count tests.
#pragma once
#include <cstdint>

#include "floppyio/front/fdio.h"

namespace judgekit {
int16_t Open(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt, int16_t skew);
int16_t Io(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer);
int16_t Close(FdIoCtl* ctl);
}  // namespace judgekit
