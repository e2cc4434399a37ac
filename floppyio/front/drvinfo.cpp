// Floppy controller and driver information: the driver files of Windows 9x, NT 4 and NT 5
// (SetupAPI's first device of the floppy classes and its service's ImagePath), their dates
// and sizes, and the family's driver version.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "floppyio/front/front.h"
#include "floppyio/front/setupapi.h"
#include "platform/devices/devices.h"
#include "sysroster/drives.h"
#include "sysroster/helpers/zqhelp.h"

namespace {

constexpr uint32_t kDigcfPresent = 2;
constexpr uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u;
constexpr uint32_t kShareRw = 3, kOpenExisting = 3;

const front::Guid kFloppyClass = {0x4D36E980, 0xE325, 0x11CE,
                                  {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const front::Guid kFdcClass = {0x4D36E969, 0xE325, 0x11CE,
                               {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

void Copy(char* out, const std::string& s, size_t max) {
  if (!out) return;
  size_t n = s.size() < max ? s.size() : max;
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

std::string WithYen(std::string s) {
  if (s.empty() || s.back() != '\\') s += '\\';
  return s;
}

// One registry property, fetched in two steps (size, then data), as text.
std::string Property(const front::SetupApi& api, void* set, front::DevInfoData* d, uint32_t prop) {
  uint32_t type = 0, need = 0;
  api.getProperty(set, d, prop, &type, nullptr, 0, &need);
  if (need == 0 || need > 65536) return std::string();
  std::vector<uint8_t> b(need + 1, 0);
  if (!api.getProperty(set, d, prop, &type, b.data(), need, &need)) return std::string();
  return std::string(reinterpret_cast<char*>(b.data()));
}

// The service's ImagePath made a file path: variables expanded, quotes or the first blank end
// it, and a name that is not there is taken from the Windows folder.
std::string ResolveImagePath(const std::string& service) {
  std::vector<uint8_t> v;
  if (service.empty() ||
      !devices::Queries().RegistryValue("SYSTEM\\CurrentControlSet\\Services\\" + service,
                                        "ImagePath", &v))
    return std::string();
  if (v.size() > 512) v.resize(512);
  std::string text(reinterpret_cast<char*>(v.data()), strnlen(reinterpret_cast<char*>(v.data()), v.size()));
  text = front::Sys().ExpandEnvironment(text);
  if (!text.empty() && text[0] == '"') {
    size_t q = text.find('"', 1);
    text = text.substr(1, q == std::string::npos ? std::string::npos : q - 1);
  } else {
    size_t b = text.find(' ');
    if (b != std::string::npos) text.resize(b);
  }
  front::System::FileFacts f;
  if (!front::Sys().FindFile(text, &f)) text = WithYen(front::Sys().WindowsDir()) + text;
  return text;
}

void DeviceQuery(const front::Guid& cls, char* desc, char* imagePath) {
  front::SetupApi api;
  bool bound = front::HasSetupApi();
  if (!bound && !front::BindSetupApi()) return;
  api = front::BoundSetupApi();
  void* set = api.getClassDevs(&cls, nullptr, nullptr, kDigcfPresent);
  if (set && set != reinterpret_cast<void*>(-1)) {
    front::DevInfoData d{};
    d.cbSize = sizeof d;
    if (api.enumDeviceInfo(set, 0, &d)) {
      std::string props[23];
      for (uint32_t p : {0u, 1u, 2u, 4u, 7u, 8u, 9u, 11u, 14u, 22u}) props[p] = Property(api, set, &d, p);
      Copy(desc, props[0], 255);
      Copy(imagePath, ResolveImagePath(props[4]), 259);
    }
    api.destroy(set);
  }
  if (!bound) front::UnbindSetupApi();
}

// Whether a Windows 9x VxD is loaded. The descriptor chain of GETVXDI.VXD lies in ring-0
// memory, out of reach of this process: only hsflop counts as loaded.
int32_t VxdLoaded(const std::string& name) {
  std::string path = WithYen(front::Sys().WindowsDir()) + "SYSTEM\\IOSUBSYS\\" + name;
  front::System::FileFacts f;
  if (!front::Sys().FindFile(path, &f)) return 0;
  std::string base = name.substr(0, name.find('.'));
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return base == "hsflop" ? 1 : 0;
}

std::string RegText(const std::string& key, const char* name) {
  std::vector<uint8_t> v;
  if (!devices::Queries().RegistryValue(key, name, &v)) return std::string();
  return std::string(reinterpret_cast<char*>(v.data()), strnlen(reinterpret_cast<char*>(v.data()), v.size()));
}

// The controller of Windows 9x: the class records in key order; the first whose driver is a
// VxD, else the last with a description.
bool ControllerLookup(std::string* desc, std::string* name) {
  std::string lastDesc, lastFile;
  for (int i = 0; i < 100; ++i) {
    char sub[8];
    std::snprintf(sub, sizeof sub, "%04d", i);
    std::string key = std::string("System\\CurrentControlSet\\Services\\Class\\fdc\\") + sub;
    if (!devices::Queries().RegistryKeyExists(key)) break;
    std::string d = RegText(key, "DriverDesc");
    std::string file = RegText(key, "PortDriver");
    if (d.empty()) continue;
    std::string ext = file.find('.') == std::string::npos ? "" : file.substr(file.find('.'));
    for (char& c : ext)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (ext == ".VXD") {
      *desc = d.substr(0, 255);
      *name = file.substr(0, 259);
      return true;
    }
    lastDesc = d;
    lastFile = file;
  }
  if (lastDesc.empty()) return false;
  *desc = lastDesc.substr(0, 255);
  *name = lastFile.substr(0, 259);
  return true;
}

int16_t Finish(const std::string& full, char* date, char* size) {
  front::System::FileFacts f;
  if (full.empty() || !front::Sys().FindFile(full, &f)) return -1;
  char b[32];
  std::snprintf(b, sizeof b, "%04d%c%02d%c%02d", f.year % 10000, '-', f.month % 100, '-', f.day % 100);
  Copy(date, b, 31);
  std::snprintf(b, sizeof b, "%lu", static_cast<unsigned long>(f.size));
  Copy(size, b, 31);
  return 0;
}

void Clear(char* name, char* desc, int32_t* present, char* date, char* size) {
  for (char* p : {name, desc, date, size})
    if (p) p[0] = 0;
  if (present) *present = 0;
}

int16_t KindTwo(bool controller, char* name, char* desc, int32_t* present, char* date, char* size) {
  if (!front::BindSetupApi()) return -1;
  char image[260] = {};
  char d[256] = {};
  if (controller) getFdcInfo(d, image);
  else getFlpyInfo(d, image);
  front::UnbindSetupApi();
  Copy(desc, d, 255);
  Copy(name, getFileNamePtr(image), 259);
  if (present) *present = 1;
  return Finish(image, date, size);
}

}  // namespace

extern "C" {

void getFlpyInfo(char* desc, char* imagePath) { DeviceQuery(kFloppyClass, desc, imagePath); }
void getFdcInfo(char* desc, char* imagePath) { DeviceQuery(kFdcClass, desc, imagePath); }

int16_t getFileInfo(int16_t kind, char* name, char* desc, int32_t* present, char* date, char* size) {
  Clear(name, desc, present, date, size);
  const std::string base = WithYen(front::Sys().WindowsDir());
  if (kind == 0) {
    if (checkMachineType() == 2) return -1;
    std::string d, n;
    if (!ControllerLookup(&d, &n)) return -1;
    Copy(desc, d, 255);
    Copy(name, n, 259);
    if (present) *present = VxdLoaded(n);
    return Finish(base + "SYSTEM\\IOSUBSYS\\" + n, date, size);
  }
  if (kind == 1) {
    Copy(name, "FLOPPY.SYS", 259);
    if (present) *present = 1;
    return Finish(base + "SYSTEM32\\DRIVERS\\FLOPPY.SYS", date, size);
  }
  if (kind == 2) return KindTwo(false, name, desc, present, date, size);
  return -1;
}

int16_t getFileInfoFdc(int16_t kind, char* name, char* desc, int32_t* present, char* date,
                       char* size) {
  Clear(name, desc, present, date, size);
  if (kind != 2) return -1;
  return KindTwo(true, name, desc, present, date, size);
}

int16_t getDrvSysV(const char* driver, uint32_t minimum) {
  if (getWinVer() != 3) return 1;
  devices::VolumeDevices& v = devices::Volumes();
  uint32_t version = 0, h = 0, got = 0;
  if (getWinVerEX() == 4) {
    char name[260] = {}, desc[256] = {}, date[32] = {}, size[32] = {};
    int32_t present = 0;
    getFileInfo(2, name, desc, &present, date, size);
    if (std::strcmp(name, "zqflpy.sys") == 0 &&
        v.Open("\\\\.\\a:", 0, kShareRw, kOpenExisting, 0, &h) == 0) {
      if (v.Control(h, 0x7382C, nullptr, 0, &version, 4, &got) != 0) version = 0;
      v.Close(h);
    }
  } else {
    std::string dev = std::string("\\\\.\\") + (driver ? driver : "");
    if (v.Open(dev, kGenericRead | kGenericWrite, 0, kOpenExisting, 0, &h) == 0) {
      if (v.Control(h, 0x703B8, nullptr, 0, &version, 4, &got) != 0) version = 0;
      v.Close(h);
    }
  }
  return version >= minimum ? 1 : 0;
}

}  // extern "C"
