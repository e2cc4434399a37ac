// The simulated system: drive types, media types, the registry keys of drive detection and
// the shell's drive names, all from the drive table of devices.ini.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/devices/simulated.h"

namespace devices {
namespace {

// Turns the text of devices.ini into a SystemConfig and answers system queries from it.
// LoadSimulatedSystem reads the file, ParseDevicesIni checks it line by line, and the
// SimulatedSystem constructor creates a SimDevice for each drive whose kind is set. Drive,
// registry and shell queries are computed from that configuration on request, so they agree with
// each other. SCSI requests depend on state: Open selects one drive in open_, Send passes commands
// to it, and Close flushes and deselects it.
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxFile = 1u << 20;

// Carriage returns count as blanks, so files with Windows line ends parse the same. Text made only
// of blanks gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Changes only ASCII letters and ignores the locale, so results are the same on every system.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Any path with a colon in second place counts as absolute, so "c:disk.img" is not joined to the
// folder of the ini file.
bool IsAbsolute(const std::string& p) {
  return (!p.empty() && (p[0] == '/' || p[0] == '\\')) || (p.size() >= 2 && p[1] == ':');
}

// Takes plain decimal or 0x hexadecimal digits, without sign or blanks, and leaves *out alone on
// failure. "0x1F" gives 31; "0x" alone fails because x is no decimal digit.
bool Number(const std::string& v, uint32_t max, uint32_t* out) {
  std::string t = Lower(v);
  uint32_t base = 10;
  size_t i = 0;
  if (t.size() > 2 && t[0] == '0' && t[1] == 'x') {
    base = 16;
    i = 2;
  }
  // At most 8 digits keeps the 64-bit sum from overflowing. Decimal values above 99999999 must
  // therefore be written in hexadecimal.
  if (i >= t.size() || t.size() - i > 8) return false;
  uint64_t n = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else
      return false;
    n = n * base + d;
  }
  if (n > max) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

// The comma stores the value and then returns true. Callers pass lowered text, so "Yes" is
// accepted as well.
bool Flag(const std::string& v, bool* out) {
  if (v == "0" || v == "no") return *out = false, true;
  if (v == "1" || v == "yes") return *out = true, true;
  return false;
}

}  // namespace

// The kinds whose volume device the system names \Device\FloppyN (the standard controller's
// drives and the SCSI floppy class: USB units and LS drives).
bool IsFloppyDeviceKind(DeviceKind k) {
  switch (k) {
    case DeviceKind::kFloppy35: case DeviceKind::kFloppy525: case DeviceKind::kUsbFloppy:
    case DeviceKind::kUsbFdu: case DeviceKind::kLs120: case DeviceKind::kLs120Old:
    case DeviceKind::kLs240: return true;
    default: return false;
  }
}

namespace {

// Narrower than IsFloppyDeviceKind: kUsbFdu and the LS drives are left out, so RegistryValue gives
// them no mounted-device or ENUM entries.
bool IsFloppyPath(DeviceKind k) {
  return k == DeviceKind::kFloppy35 || k == DeviceKind::kFloppy525 ||
         k == DeviceKind::kUsbFloppy;
}

// Returns false so that the parser can report and leave in one statement. The reason may be null
// when the caller does not want it.
bool Fail(std::string* why, size_t line, const std::string& text) {
  if (why) *why = "line " + std::to_string(line) + ": " + text;
  return false;
}

// The instance path a floppy's mounted-device entry names.
std::string FloppyInstance(int drive, bool usb) {
  // The drive index at the end makes each instance unique. The # separators suit the
  // mounted-device text; RegistryValue swaps them for backslashes to form the ENUM key.
  char b[96];
  if (usb)
    std::snprintf(b, sizeof b, "USBSTOR#SFloppy&Ven_&Prod_USB_FLOPPY#7&1c3b4d&0&%d", drive);
  else
    std::snprintf(b, sizeof b, "FDC#GENERIC_FLOPPY_DRIVE#6&2a0b8f1f&0&%d", drive);
  return b;
}

const char kGuid[] = "#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

// Registry key and value names are compared without regard to case, as Windows does.
bool SameKey(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Replaces whatever the vector held and adds the terminating zero that a REG_SZ value carries.
void PutString(std::vector<uint8_t>* data, const std::string& s) {
  data->assign(s.begin(), s.end());
  data->push_back(0);
}

}  // namespace

// Stops at the first bad line, with the reason in *why. Settings gather in a local copy, so *out
// changes only when the whole text is valid. A section may appear again, and a repeated key simply
// replaces the earlier value.
bool ParseDevicesIni(const std::string& text, const std::string& baseDir, SystemConfig* out,
                     std::string* why) {
  SystemConfig cfg;
  std::istringstream in(text);
  std::string raw;
  size_t lineNo = 0;
  int section = -2;  // -2 none yet, -1 [system], 0-25 a drive
  while (std::getline(in, raw)) {
    ++lineNo;
    if (raw.size() > kMaxLine) return Fail(why, lineNo, "line too long");
    // The comment is cut off before anything else is looked at, so a value cannot contain a
    // semicolon, even in quotes. A # starts a comment only at the beginning of a line.
    size_t semi = raw.find(';');
    std::string line = Trim(semi == std::string::npos ? raw : raw.substr(0, semi));
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // A lone "[" also fails here, since its last character is not "]". The name taken below
      // therefore never has a negative length.
      if (line.back() != ']') return Fail(why, lineNo, "section without ]");
      std::string name = Lower(Trim(line.substr(1, line.size() - 2)));
      if (name == "system") {
        section = -1;
      } else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        section = name[0] - 'a';
      } else if (name.size() == 2 && name[1] == ':' && name[0] >= 'a' && name[0] <= 'z') {
        section = name[0] - 'a';
      } else {
        return Fail(why, lineNo, "unknown section " + name);
      }
      continue;
    }
    size_t eq = line.find('=');
    // A setting ahead of the first section has nowhere to go, so it is an error and not ignored.
    if (eq == std::string::npos || section == -2) return Fail(why, lineNo, "not a setting");
    std::string key = Lower(Trim(line.substr(0, eq)));
    // Only the first equals sign divides the line, so the value may contain more of them.
    std::string value = Trim(line.substr(eq + 1));
    // The lowered copy is for keywords; paths, names and descriptions use value and keep their
    // case.
    std::string lv = Lower(value);
    uint32_t n = 0;
    if (section == -1) {
      // Each choice replaces the whole os record, service text included. A service line must
      // therefore come after the os line, or its text is lost.
      if (key == "os") {
        if (lv == "nt5") cfg.os = {2, 5, 1};
        else if (lv == "nt4") cfg.os = {2, 4, 0};
        else if (lv == "9x") cfg.os = {1, 4, 10};
        else if (lv == "95") cfg.os = {1, 4, 0};
        else if (lv == "95b") cfg.os = {1, 4, 0, " B"};  // OSR2: its service-pack text
        else if (lv == "98") cfg.os = {1, 4, 10};
        else if (lv == "me") cfg.os = {1, 4, 90};
        else if (lv == "win32s") cfg.os = {0, 3, 10};
        else return Fail(why, lineNo, "unknown os " + value);
      } else if (key == "service") {
        // Quotes keep blanks the line would lose: service = " B".
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        cfg.os.service = value;
      } else if (key == "keyboard") {
        if (lv == "at") cfg.keyboardType = 4, cfg.keyboardSubtype = 0;
        else if (lv == "pc98") cfg.keyboardType = 7, cfg.keyboardSubtype = 0x0D01;
        else return Fail(why, lineNo, "unknown keyboard " + value);
      } else if (key == "floppydriver") {
        if (lv == "zqflpy") cfg.zqflpy = true;
        else if (lv == "standard") cfg.zqflpy = false;
        else return Fail(why, lineNo, "floppydriver is zqflpy or standard");
      } else if (key == "driverversion") {
        // The full 32-bit range is allowed, so only the form of the number can make it fail.
        if (!Number(value, 0xFFFFFFFFu, &n)) return Fail(why, lineNo, "bad driverversion");
        cfg.driverVersion = n;
      } else if (key == "vxds") {
        if (!Flag(lv, &cfg.vxds)) return Fail(why, lineNo, "vxds is 0 or 1");
      } else if (key == "floppydesc" || key == "fdcdesc") {
        (key == "floppydesc" ? cfg.floppyClass : cfg.fdcClass).description = value;
      } else if (key == "floppyservice" || key == "fdcservice") {
        (key == "floppyservice" ? cfg.floppyClass : cfg.fdcClass).service = value;
      } else if (key == "floppyimagepath" || key == "fdcimagepath") {
        (key == "floppyimagepath" ? cfg.floppyClass : cfg.fdcClass).imagePath = value;
      } else {
        return Fail(why, lineNo, "unknown key " + key);
      }
      continue;
    }
    // The index is 0 to 25 here, as the other two section values were dealt with above. Settings
    // alone do not create a drive; it also needs a kind other than none.
    DriveConfig& d = cfg.drives[section];
    if (key == "kind") {
      if (!DeviceKindByName(lv, &d.kind)) return Fail(why, lineNo, "unknown kind " + value);
    } else if (key == "image" || key == "diskette") {
      if (value.empty()) return Fail(why, lineNo, "empty image path");
      // A relative path is taken from the folder of the ini file, not the current directory. Both
      // keys fill the same field, so the later of image and diskette wins.
      d.image = IsAbsolute(value) || baseDir.empty() ? value : baseDir + "/" + value;
      d.diskette = key == "diskette";
    } else if (key == "protect") {
      if (!Flag(lv, &d.protect)) return Fail(why, lineNo, "protect is 0 or 1");
    } else if (key == "readonly") {
      if (!Flag(lv, &d.readOnlyOpen)) return Fail(why, lineNo, "readonly is 0 or 1");
    } else if (key == "usb") {
      if (!Flag(lv, &d.usb)) return Fail(why, lineNo, "usb is 0 or 1");
    } else if (key == "mediumtype") {
      if (!Number(value, 255, &n)) return Fail(why, lineNo, "mediumtype is a byte");
      d.mediumType = static_cast<int>(n);
    } else if (key == "mediatypes") {
      // A new list replaces the earlier one. An empty value leaves no entries, which makes
      // MediaTypes fall back to its defaults for the kind.
      d.mediaTypes.clear();
      std::istringstream list(value);
      std::string item;
      while (std::getline(list, item, ',')) {
        if (!Number(Trim(item), 255, &n) || d.mediaTypes.size() >= 26)
          return Fail(why, lineNo, "mediatypes is a list of MEDIA_TYPE numbers");
        d.mediaTypes.push_back(n);
      }
    } else if (key == "vendor") {
      // Cut to the width of the INQUIRY field it fills: 8 here, 16 for the product and 4 for the
      // revision.
      d.vendor = value.substr(0, 8);
    } else if (key == "product") {
      d.product = value.substr(0, 16);
    } else if (key == "revision") {
      d.revision = value.substr(0, 4);
    } else if (key == "threemode") {
      if (!Flag(lv, &d.threeMode)) return Fail(why, lineNo, "threemode is 0 or 1");
    } else if (key == "attachfails") {
      if (!Flag(lv, &d.attachFails)) return Fail(why, lineNo, "attachfails is 0 or 1");
    } else if (key == "dosdevice") {
      d.dosDevice = value;
    } else if (key == "shellname") {
      d.shellName = value;
    } else if (key == "adapter" || key == "target" || key == "lun") {
      // Adapters run from 0 to 19, targets and logical units from 0 to 15, so the result fits in a
      // byte.
      if (!Number(value, key == "adapter" ? 19 : 15, &n)) return Fail(why, lineNo, "bad " + key);
      (key == "adapter" ? d.adapter : key == "target" ? d.target : d.lun) =
          static_cast<uint8_t>(n);
    } else {
      return Fail(why, lineNo, "unknown key " + key);
    }
  }
  *out = cfg;
  return true;
}

// Each device copies its settings and loads its image now. Kinds of none keep a null pointer,
// which the other methods take as no such drive.
SimulatedSystem::SimulatedSystem(const SystemConfig& cfg) : cfg_(cfg) {
  for (int i = 0; i < 26; ++i)
    if (cfg_.drives[i].kind != DeviceKind::kNone)
      dev_[i] = std::make_unique<SimDevice>(cfg_.drives[i]);
}
SimulatedSystem::~SimulatedSystem() = default;

// The one place where a drive index is checked. An index of -1, the value of open_ when nothing is
// open, gives null, and Close and Send rely on that.
SimDevice* SimulatedSystem::Device(int drive) {
  return drive >= 0 && drive < 26 ? dev_[drive].get() : nullptr;
}

// Follows the Windows call of this purpose: 0 asks for the type and 1 for the subtype. Anything
// else gets 0.
int SimulatedSystem::KeyboardType(int which) {
  return which == 1 ? cfg_.keyboardSubtype : which == 0 ? cfg_.keyboardType : 0;
}

// Bit 0 stands for A:, so a system with A: and C: gives binary 101, or 5.
uint32_t SimulatedSystem::LogicalDrives() {
  uint32_t bits = 0;
  for (int i = 0; i < 26; ++i)
    if (dev_[i]) bits |= 1u << i;
  return bits;
}

// Depends on the kind alone, so an empty drive still reports its type. Floppy, LS, Zip and MO
// drives all fall under removable.
uint32_t SimulatedSystem::DriveType(int drive) {
  SimDevice* d = Device(drive);
  if (!d) return kDriveNoRoot;
  switch (d->config().kind) {
    case DeviceKind::kFixed: return kDriveFixed;
    case DeviceKind::kRemote: return kDriveRemote;
    case DeviceKind::kCdrom: return kDriveCdrom;
    case DeviceKind::kRamdisk: return kDriveRamdisk;
    default: return kDriveRemovable;
  }
}

bool SimulatedSystem::CanOpenDevice(int drive) { return Device(drive) != nullptr; }

// A list from the ini file replaces the defaults for the kind. CD-ROM, remote and RAM drives have
// no default, so without a list the call fails and leaves *types alone.
bool SimulatedSystem::MediaTypes(int drive, std::vector<uint32_t>* types) {
  SimDevice* d = Device(drive);
  if (!d) return false;
  if (!d->config().mediaTypes.empty()) {
    *types = d->config().mediaTypes;
    return true;
  }
  // Windows MEDIA_TYPE: 1 F5_1Pt2_512, 2 F3_1Pt44_512, 4 F5_360_512, 5 F3_720_512,
  // 11 RemovableMedia, 12 FixedMedia, 13 F3_120M_512, 21 F3_230Mb_512.
  switch (d->config().kind) {
    case DeviceKind::kFloppy35:
    case DeviceKind::kUsbFloppy:
    case DeviceKind::kUsbFdu: *types = {5, 2}; return true;
    case DeviceKind::kFloppy525: *types = {4, 1}; return true;
    case DeviceKind::kLs120:
    case DeviceKind::kLs120Old:
    case DeviceKind::kLs240: *types = {5, 2, 13}; return true;
    case DeviceKind::kMo: *types = {21}; return true;
    case DeviceKind::kZip:
    case DeviceKind::kRemovable: *types = {11}; return true;
    case DeviceKind::kFixed: *types = {12}; return true;
    default: return false;
  }
}

// A service key exists once its service name is set, even without an image path. For other keys
// the question becomes whether they have a Class value, which only the ENUM keys of floppy drives
// do.
bool SimulatedSystem::RegistryKeyExists(const std::string& key) {
  if (SameKey(key, "SYSTEM\\MountedDevices")) return true;
  for (const ClassDevice* c : {&cfg_.floppyClass, &cfg_.fdcClass})
    if (!c->service.empty() && SameKey(key, "SYSTEM\\CurrentControlSet\\Services\\" + c->service))
      return true;
  std::vector<uint8_t> unused;
  return RegistryValue(key, "Class", &unused);
}

// Service keys are tried first, then the entries of each floppy drive. On success *data holds the
// raw registry bytes; otherwise it is left unchanged.
bool SimulatedSystem::RegistryValue(const std::string& key, const std::string& name,
                                    std::vector<uint8_t>* data) {
  for (const ClassDevice* c : {&cfg_.floppyClass, &cfg_.fdcClass}) {
    if (!c->service.empty() && !c->imagePath.empty() && SameKey(name, "ImagePath") &&
        SameKey(key, "SYSTEM\\CurrentControlSet\\Services\\" + c->service)) {
      PutString(data, c->imagePath);
      return true;
    }
  }
  for (int i = 0; i < 26; ++i) {
    SimDevice* d = dev_[i].get();
    if (!d || !IsFloppyPath(d->config().kind)) continue;
    bool usb = d->config().usb || d->config().kind == DeviceKind::kUsbFloppy;
    std::string inst = FloppyInstance(i, usb);
    if (SameKey(key, "SYSTEM\\MountedDevices")) {
      char v[32];
      std::snprintf(v, sizeof v, "\\DosDevices\\%c:", 'A' + i);
      // All drives share the MountedDevices key, so a name that does not fit this drive may still
      // belong to a later one.
      if (!SameKey(name, v)) continue;
      std::string text = "\\??\\" + inst + kGuid;
      data->clear();  // UTF-16, no terminator, as the mount manager stores it
      // Adding a zero after each byte gives valid little-endian UTF-16 only because the text is
      // plain ASCII.
      for (char c : text) {
        data->push_back(static_cast<uint8_t>(c));
        data->push_back(0);
      }
      return true;
    }
    // For B: on the standard controller the key ends in FDC\GENERIC_FLOPPY_DRIVE\6&2a0b8f1f&0&1.
    std::string path = inst;
    for (char& c : path)
      if (c == '#') c = '\\';
    if (!SameKey(key, "SYSTEM\\CurrentControlSet\\ENUM\\" + path)) continue;
    if (SameKey(name, "Class")) {
      PutString(data, "FloppyDisk");
      return true;
    }
    if (SameKey(name, "HardwareID")) {
      PutString(data, usb ? "USBSTOR\\SFloppy" : "FDC\\GENERIC_FLOPPY_DRIVE");
      data->push_back(0);  // REG_MULTI_SZ
      return true;
    }
    // An ENUM key belongs to a single drive, so once it has matched, an unknown value name ends
    // the search.
    return false;
  }
  return false;
}

// A configured name is returned exactly as written, without the drive letter that the default
// names get. A missing drive gives an empty string.
std::string SimulatedSystem::ShellDriveName(int drive) {
  SimDevice* d = Device(drive);
  if (!d) return std::string();
  if (!d->config().shellName.empty()) return d->config().shellName;
  const char* label;
  switch (d->config().kind) {
    case DeviceKind::kFloppy35:
    case DeviceKind::kUsbFloppy:
    case DeviceKind::kUsbFdu: label = "3.5 インチ FD"; break;
    case DeviceKind::kFloppy525: label = "5.25 インチ FD"; break;
    case DeviceKind::kCdrom: label = "CD ドライブ"; break;
    case DeviceKind::kFixed: label = "ローカル ディスク"; break;
    case DeviceKind::kRemote: label = "ネットワーク ドライブ"; break;
    case DeviceKind::kRamdisk: label = "RAM ディスク"; break;
    default: label = "リムーバブル ディスク"; break;
  }
  char b[96];
  std::snprintf(b, sizeof b, "%s (%c:)", label, 'A' + drive);
  return b;
}

// One drive can be open at a time. The old selection is cleared first, so after a failed Open,
// Send refuses requests. Call Close before opening another drive, because the flush happens there.
bool SimulatedSystem::Open(int drive, bool readWrite) {
  open_ = -1;
  SimDevice* d = Device(drive);
  if (!d) return false;
  if (readWrite && d->config().readOnlyOpen) return false;
  open_ = drive;
  openRw_ = readWrite;
  return true;
}

// May be called with nothing open, since Device then returns null and only the reset is left.
void SimulatedSystem::Close() {
  if (SimDevice* d = Device(open_)) d->Flush();
  open_ = -1;
}

// False means that the request never reached a SCSI device. A command the device rejects still
// returns true, so callers must also look at scsiStatus.
bool SimulatedSystem::Send(PassThrough& req) {
  SimDevice* d = Device(open_);
  if (!d || !d->IsScsi()) return false;
  // Cleared first so that a successful command leaves no sense data from an earlier request.
  std::memset(req.sense, 0, sizeof req.sense);
  // The sense length given by the caller is limited to the size of the array in the request,
  // because Check copies up to that many bytes.
  req.scsiStatus = d->Execute(req.cdb, req.cdbLength, req.dataIn != 0, req.dataBuffer,
                              req.dataTransferLength, req.sense,
                              std::min<uint32_t>(req.senseInfoLength, sizeof req.sense));
  return true;
}

// Returns null if the file cannot be read, is too large or does not parse. The reason goes to *why
// when that is given.
std::unique_ptr<SimulatedSystem> LoadSimulatedSystem(const std::string& path, std::string* why) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (why) *why = "cannot read " + path;
    return nullptr;
  }
  std::string text;
  char buf[4096];
  // The last read usually comes up short and fails, so gcount decides whether its bytes still
  // count. A file of 5000 bytes gives 4096, then 904, and the third read ends the loop.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    text.append(buf, static_cast<size_t>(f.gcount()));
    if (text.size() > kMaxFile) {
      if (why) *why = path + " is too large";
      return nullptr;
    }
  }
  // Either slash may end the folder part. A bare file name gives an empty base, and relative image
  // paths then stay as they are.
  size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? std::string() : path.substr(0, slash);
  SystemConfig cfg;
  if (!ParseDevicesIni(text, base, &cfg, why)) return nullptr;
  return std::make_unique<SimulatedSystem>(cfg);
}

}  // namespace devices
