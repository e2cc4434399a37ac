/*
 * Adapts the floppy I/O library's driver calls to the DriverQueries interface; both file queries
 * share Ask, which lends the library text buffers and copies them out.
 */
#include "modelpick/core/flopio_queries.h"

#include "floppyio/front/fdio.h"

namespace modelpick {

namespace {

using InfoCall = int16_t (*)(int16_t, char*, char*, int32_t*, char*, char*);

int16_t Ask(InfoCall call, int16_t mode, DriverFile* out) {
  // Each text holds at most 259 characters.
  char name[260] = {}, desc[260] = {}, date[260] = {}, size[260] = {};
  int32_t info = 0;
  // The output is replaced whatever the result, so callers must go by the returned code.
  int16_t r = call(mode, name, desc, &info, date, size);
  *out = DriverFile{name, desc, date, size, uint32_t(info)};
  return r;
}

}  // namespace

int16_t FlopioQueries::FileInfo(int16_t mode, DriverFile* out) { return Ask(getFileInfo, mode, out); }

int16_t FlopioQueries::FileInfoFdc(int16_t mode, DriverFile* out) {
  return Ask(getFileInfoFdc, mode, out);
}

int16_t FlopioQueries::DrvSysV(const char* driver, uint32_t minimum) {
  return getDrvSysV(driver, minimum);
}

}  // namespace modelpick
