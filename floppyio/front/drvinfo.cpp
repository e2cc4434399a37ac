// Floppy controller and driver information: the driver files of Windows 9x, NT 4 and NT 5
// (SetupAPI's first device of the floppy classes and its service's ImagePath), their dates
// and sizes, and the family's driver version.
#include <cstdio>
#include <cstdlib>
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
// it, and a name that is not there is taken from the Windows folder. A driver's ImagePath is a
// file path, not a command line: an unquoted text with blanks that names a file as it stands
// (or joined to the Windows folder) is kept whole, so a driver in a folder with blanks is found;
// only a text naming no file is cut at its first blank.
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
    front::System::FileFacts whole;
    if (b != std::string::npos && !front::Sys().FindFile(text, &whole) &&
        !front::Sys().FindFile(WithYen(front::Sys().WindowsDir()) + text, &whole))
      text.resize(b);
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

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The INF file of that name (case aside) in a folder, else in its subfolders depth first;
// folders starting with '.' are skipped. Depth is bounded against loops of links.
std::string FindInf(const std::string& folder, const std::string& name, int depth = 0) {
  if (depth > 16) return std::string();
  std::vector<front::System::Entry> entries = front::Sys().ListFolder(folder);
  for (const auto& e : entries)
    if (!e.folder && Upper(e.name) == Upper(name)) return folder + "\\" + e.name;
  for (const auto& e : entries) {
    if (!e.folder || e.name.empty() || e.name[0] == '.') continue;
    std::string found = FindInf(folder + "\\" + e.name, name, depth + 1);
    if (!found.empty()) return found;
  }
  return std::string();
}

// The lines of an INF section (comments and blank lines left out), as the profile calls read
// them; false when the section is absent.
bool InfSection(const std::string& text, const std::string& section, std::vector<std::string>* lines) {
  bool in = false, found = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t semi = line.find(';');
    line = Trim(semi == std::string::npos ? line : line.substr(0, semi));
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      in = close != std::string::npos && Upper(Trim(line.substr(1, close - 1))) == Upper(section);
      found = found || in;
      continue;
    }
    if (in) lines->push_back(line);
  }
  return found;
}

struct FdcRecord {
  std::string subkey, portDriver, infPath, infSection, driverDate, driverDesc;
  std::vector<std::string> files;
};

// The driver files a controller record's INF copies.
void RecordFiles(FdcRecord* r) {
  const std::string windows = front::Sys().WindowsDir();
  std::string list;
  const std::string inf = r->infPath.empty() ? std::string() : FindInf(windows + "\\INF", r->infPath);
  std::string text;
  std::vector<std::string> lines;
  if (!inf.empty() && front::Sys().ReadWholeFile(inf, &text) && InfSection(text, r->infSection, &lines)) {
    for (const std::string& l : lines) {
      size_t eq = l.find('=');
      if (eq == std::string::npos || Upper(Trim(l.substr(0, eq))) != "COPYFILES") continue;
      std::string v = Trim(l.substr(eq + 1));
      if (!v.empty() && v[0] == '@') {
        list = v;
      } else {
        std::vector<std::string> copy;
        InfSection(text, v, &copy);
        for (const std::string& c : copy) list += (list.empty() ? "" : ",") + c;
      }
      break;
    }
  }
  const devices::OsVersion os = devices::Queries().Version();
  if (list.empty() && r->subkey == "0000" && os.platform == 1 && os.minor > 80) list = r->portDriver;
  size_t at = 0;
  while (at <= list.size() && !list.empty()) {
    size_t comma = list.find(',', at);
    std::string f = Trim(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (!f.empty() && f[0] == '@') f.erase(0, 1);
    if (!f.empty()) r->files.push_back(f);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (!r->files.empty() || r->driverDate.size() < 10) return;
  // No list: the controller's VxD by its driver date (MM-DD-YYYY).
  const int month = std::atoi(r->driverDate.substr(0, 2).c_str());
  const int day = std::atoi(r->driverDate.substr(3, 2).c_str());
  const int year = std::atoi(r->driverDate.substr(6, 4).c_str());
  for (const auto& e : front::Sys().ListFolder(windows + "\\SYSTEM\\IOSUBSYS")) {
    const std::string u = Upper(e.name);
    if (e.folder || u.size() < 4 || u.compare(u.size() - 4, 4, ".VXD") != 0) continue;
    if (e.facts.year == year && e.facts.month == month && e.facts.day == day) {
      r->files.push_back(e.name);
      return;
    }
  }
}

bool IsVxd(const std::string& file) {
  size_t dot = file.find('.');
  return dot != std::string::npos && Upper(file.substr(dot)) == ".VXD";
}

// The controller of Windows 9x: the class records in key order, their driver files from the
// INF the record names; the first record listing a VxD, else the last with a description.
bool ControllerLookup(std::string* desc, std::string* name) {
  std::vector<FdcRecord> records;
  for (int i = 0; i < 10000; ++i) {
    char sub[8];
    std::snprintf(sub, sizeof sub, "%04d", i);
    std::string key = std::string("System\\CurrentControlSet\\Services\\Class\\fdc\\") + sub;
    if (!devices::Queries().RegistryKeyExists(key)) break;
    FdcRecord r;
    r.subkey = sub;
    r.portDriver = RegText(key, "PortDriver");
    r.infPath = RegText(key, "InfPath");
    r.infSection = RegText(key, "InfSection");
    r.driverDate = RegText(key, "DriverDate");
    r.driverDesc = RegText(key, "DriverDesc");
    RecordFiles(&r);
    records.push_back(r);
  }
  for (const FdcRecord& r : records) {
    if (r.driverDesc.empty()) continue;
    for (const std::string& f : r.files) {
      if (!IsVxd(f)) continue;
      *desc = r.driverDesc.substr(0, 255);
      *name = f.substr(0, 259);
      return true;
    }
  }
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (r->driverDesc.empty()) continue;
    *desc = r->driverDesc.substr(0, 255);
    *name = r->files.empty() ? std::string() : r->files[0].substr(0, 259);
    return true;
  }
  return false;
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
