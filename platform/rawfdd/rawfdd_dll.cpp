// The exports of the four rawfdd DLLs (one source; each .def picks its names). The settings
// file is rawfdd.ini beside the DLL unless RAWFDD_INI names another.
#include <windows.h>

#include <string>

#include "platform/rawfdd/rawfdd.h"

namespace {

// Each export hands its arguments unchanged to the function in namespace rawfdd that does the
// work, so no driver state is kept here. The two init exports do more: before forwarding, they
// tell the driver which library it stands for and which settings file to read. That path is worked
// out afresh on every init, from the environment or from the folder of the DLL. The names ending
// in XP lead to the same functions as the plain ones.
std::string SettingsBesideDll() {
  char env[MAX_PATH * 2];
  DWORD n = ::GetEnvironmentVariableA("RAWFDD_INI", env, sizeof(env));
  // On success the count leaves out the terminating null. A value too long for the buffer gives
  // the size needed instead, so both an unset and an oversized variable fall through to the DLL's
  // folder.
  if (n > 0 && n < sizeof(env)) return std::string(env, n);
  // The address of a function in this module finds the DLL itself, where a null module name would
  // find the host program. The reference count is left alone, so there is no handle to free.
  HMODULE self = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&SettingsBesideDll), &self);
  char path[MAX_PATH * 2];
  n = ::GetModuleFileNameA(self, path, sizeof(path));
  // A count equal to the buffer size means the path was cut short. The bare name is then relative
  // to the current directory.
  if (n == 0 || n >= sizeof(path)) return "rawfdd.ini";
  std::string p(path, n);
  size_t slash = p.find_last_of("\\/");
  // The separator is kept, so C:\drv\rawfdd32.dll gives C:\drv\rawfdd.ini.
  return (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + "rawfdd.ini";
}

}  // namespace

extern "C" {

int32_t _dbinit(int32_t size) {
  // RAWFDD_LIBRARY has to be a string that differs per DLL, since it selects that library's model
  // keys.
  rawfdd::SetLibraryName(RAWFDD_LIBRARY);
  rawfdd::SetSettingsFile(SettingsBesideDll());
  return rawfdd::_dbinit(size);
}
int32_t dbinit(void) {
  rawfdd::SetLibraryName(RAWFDD_LIBRARY);
  rawfdd::SetSettingsFile(SettingsBesideDll());
  return rawfdd::dbinit();
}
int32_t dbend(void) { return rawfdd::dbend(); }
int32_t ChangeAccessMode(int32_t m) { return rawfdd::ChangeAccessMode(m); }
int32_t dskfmt(int32_t dev, int32_t d1, int32_t d2, int32_t c, int32_t h, int32_t fill, int32_t n) {
  return rawfdd::dskfmt(dev, d1, d2, c, h, fill, n);
}
int32_t dskred(void* b, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t c, int32_t h,
               int32_t s, int32_t n) {
  return rawfdd::dskred(b, bytes, dev, d1, d2, c, h, s, n);
}
int32_t dskred2(void* b, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t c, int32_t h,
                int32_t s, int32_t n, int32_t alt, uint16_t* done) {
  return rawfdd::dskred2(b, bytes, dev, d1, d2, c, h, s, n, alt, done);
}
int32_t dskwrt(void* b, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t c, int32_t h,
               int32_t s, int32_t n) {
  return rawfdd::dskwrt(b, bytes, dev, d1, d2, c, h, s, n);
}
int32_t dskfmtXP(int32_t dev, int32_t d1, int32_t d2, int32_t c, int32_t h, int32_t fill, int32_t n) {
  return rawfdd::dskfmt(dev, d1, d2, c, h, fill, n);
}
int32_t dskredXP(void* b, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t c, int32_t h,
                 int32_t s, int32_t n) {
  return rawfdd::dskred(b, bytes, dev, d1, d2, c, h, s, n);
}
int32_t dskwrtXP(void* b, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t c, int32_t h,
                 int32_t s, int32_t n) {
  return rawfdd::dskwrt(b, bytes, dev, d1, d2, c, h, s, n);
}
int32_t recalibrate(int32_t dev) { return rawfdd::recalibrate(dev); }
int32_t fdd_sense(int32_t dev) { return rawfdd::fdd_sense(dev); }
int32_t hdd_sense(int32_t dev, uint16_t* x, uint16_t* len, uint16_t* cyl, uint16_t* heads,
                  uint16_t* secs) {
  return rawfdd::hdd_sense(dev, x, len, cyl, heads, secs);
}
int32_t getdvno(int32_t letter) { return rawfdd::getdvno(letter); }
uint16_t* getdevlist(void) { return rawfdd::getdevlist(); }
int32_t dskfmtchk(int32_t dev, int32_t a, int32_t b, uint16_t* kind) {
  return rawfdd::dskfmtchk(dev, a, b, kind);
}
int32_t fdd_motor(int32_t dev, int32_t on) { return rawfdd::fdd_motor(dev, on); }
int32_t fdd_init(int32_t dev) { return rawfdd::fdd_init(dev); }
int32_t fdd_init_rpm(int32_t dev, int32_t rpm) { return rawfdd::fdd_init_rpm(dev, rpm); }
int32_t GetBufferSize(void) { return rawfdd::GetBufferSize(); }
int32_t GetMachineType(void) { return rawfdd::GetMachineType(); }
int32_t SetMachineMode(int32_t m) { return rawfdd::SetMachineMode(m); }
int32_t SetMachineType(int32_t t) { return rawfdd::SetMachineType(t); }
int32_t ChkDriver(void) { return rawfdd::ChkDriver(); }

}  // extern "C"
