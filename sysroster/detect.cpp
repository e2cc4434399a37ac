// Drive detection: once per lifetime of the shared sections, by the method of the running
// Windows family, into the shared drive table; the floppy-type drives go to ZQLIB.INI.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/devices.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/host.h"
#include "sysroster/zqini.h"

namespace sysroster {
namespace {

// INQUIRY text fields have a fixed width and no terminating NUL, so the length test keeps memcmp
// inside the field.
bool Prefix(const uint8_t* field, size_t fieldLen, const char* lit) {
  size_t n = std::strlen(lit);
  return n <= fieldLen && std::memcmp(field, lit, n) == 0;
}

// The first four characters of the revision as a decimal number, in hundredths.
int RevisionHundredths(const uint8_t* rev) {
  int whole = 0, frac = 0, fracDigits = 0;
  bool dot = false;
  for (int i = 0; i < 4; ++i) {
    uint8_t c = rev[i];
    if (c == '.' && !dot) {
      dot = true;
    } else if (c >= '0' && c <= '9') {
      if (!dot) {
        whole = whole * 10 + (c - '0');
      } else if (fracDigits < 2) {
        frac = frac * 10 + (c - '0');
        ++fracDigits;
      }
    } else {
      // A space, a letter or a second dot ends the number; the digits read so far count.
      break;
    }
  }
  // A lone fraction digit means tenths: "4.1 " gives frac 1, scaled to 10, hence 410, while "4.01"
  // gives 401.
  if (fracDigits == 1) frac *= 10;
  return whole * 100 + frac;
}

// Runs on the device InquiryClassifier holds open, through its parameter block. The second command
// is sent only when the first returned 0, and both use the same two-byte buffer.
bool SendVendorPair(void*) {
  uint32_t* w = zq_ATASPI_Parm_Get();
  if (!w) return false;
  w[4] = w[5] = w[6] = 0;
  w[7] = 2;
  w[12] = 18;
  w[1] = w[2] = 0;
  uint8_t buf[2];
  if (zq_ATASPI_Control(0xC1, buf, 2) != 0) return false;
  return zq_ATASPI_Control(0xC0, buf, 2) == 0;
}

// Keeps the type table and the map in step for one drive. The caller supplies d in 0..25 and holds
// the shared lock; adapter, target and lun are left alone.
void Mark(int d, uint16_t code, uint16_t kind) {
  DrvInfShared* s = Shared();
  s->DrvTypeTbl[d].present = 1;
  s->DrvTypeTbl[d].code = code;
  s->DrvMap[d].drive = static_cast<uint16_t>(d);
  s->DrvMap[d].kind = kind;
}

// Turns a Windows media type number into a DrvTypeCode. Numbers outside the listed ones give 0, so
// an unknown medium reads as kDrvNone.
uint16_t CodeOfMediaType(uint32_t t) {
  if ((t >= 1 && t <= 10) || (t >= 14 && t <= 19) || t == 22) return 1;
  switch (t) {
    case 11: return 0x1000;
    case 12: return 0x20;
    case 13: return 8;
    case 20:
    case 21: return 0x40;
    default: return 0;
  }
}

// The walk of Windows NT 4 (and the first step of NT 5).
void NtWalk() {
  devices::SystemQueries& q = devices::Queries();
  DrvInfShared* s = Shared();
  uint32_t bits = q.LogicalDrives();
  for (int d = 0; d < 26; ++d) {
    if (!(bits & (1u << d))) continue;
    DrvTypeTblEntry& e = s->DrvTypeTbl[d];
    switch (q.DriveType(d)) {
      case devices::kDriveUnknown: e.code = 0; break;
      case devices::kDriveNoRoot: e.present = 0; break;
      case devices::kDriveRemovable: {
        // Both tables are indexed by InquiryClass: kInqZip is 3, giving code 0x400 and kind 1.
        // kInqNone is 9, fails the range test below and leads to the media type query.
        static const uint16_t kCode[6] = {2, 8, 0x800, 0x400, 0x40, 0x2000};
        static const uint16_t kKind[6] = {0, 3, 3, 1, 1, 4};
        uint16_t cls = InquiryClassifier(static_cast<uint16_t>(d));
        if (cls <= 5) {
          Mark(d, kCode[cls], kKind[cls]);
          break;
        }
        if (!q.CanOpenDevice(d)) break;
        e.present = 1;
        std::vector<uint32_t> types;
        if (!q.MediaTypes(d, &types)) {
          e.code = 0;
          break;
        }
        // Starting from the old code means an empty type list changes nothing. Otherwise the last
        // type decides: 2 followed by 11 ends as 0x1000, not as 1.
        uint16_t code = e.code;
        for (uint32_t t : types) {
          code = CodeOfMediaType(t);
          if (code == 0x1000 || code == 0x20 || code == 8 || code == 0x40) {
            s->DrvMap[d].drive = static_cast<uint16_t>(d);
            s->DrvMap[d].kind = 1;
          }
        }
        e.code = code;
        if (code == 1) {
          s->DrvMap[d].drive = static_cast<uint16_t>(d);
          s->DrvMap[d].kind = 0;
          // Needs code 1 already stored, because getFdTypeCom can consult this same table through
          // DriveRootRole. It answers 1 when the shell name holds both "FD" and "5.25".
          if (checkMachineType() != 2 && getFdTypeCom(static_cast<uint16_t>(d)) == 1) e.code = 4;
        }
        break;
      }
      case devices::kDriveFixed: e.present = 1; e.code = 0x20; break;
      case devices::kDriveRemote: e.present = 1; e.code = 0x200; break;
      case devices::kDriveCdrom: Mark(d, 0x80, 2); break;
      case devices::kDriveRamdisk: e.present = 1; e.code = 0x100; break;
      default: e.present = 1; e.code = 0x1000; break;
    }
  }
}

bool Contains(const std::vector<uint8_t>& data, const char* what) {
  std::string s(data.begin(), data.end());
  // Registry text may carry its terminator or further strings; cutting at the first NUL limits the
  // search to the first string.
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s.find(what) != std::string::npos;
}

// Windows 2000 and later: a floppy whose device instance names USB is a USB floppy unit.
bool Nt5Registry() {
  // Refines what NtWalk stored, so it must run after it. The return value tells whether the
  // MountedDevices key exists, not whether a USB floppy was found.
  devices::SystemQueries& q = devices::Queries();
  if (!q.RegistryKeyExists("SYSTEM\\MountedDevices")) return false;
  DrvInfShared* s = Shared();
  for (int d = 0; d < 26; ++d) {
    if (!s->DrvTypeTbl[d].present || s->DrvTypeTbl[d].code != 1) continue;
    char name[32];
    std::snprintf(name, sizeof name, "\\DosDevices\\%c:", 'A' + d);
    std::vector<uint8_t> data;
    if (!q.RegistryValue("SYSTEM\\MountedDevices", name, &data) || data.size() > 260) continue;
    std::string text;  // UTF-16 to the ANSI code page; device paths are plain ASCII
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
      uint16_t c = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
      if (c == 0) break;
      text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    size_t at = text.find("\\??\\");
    if (at == std::string::npos) continue;
    std::string key = "SYSTEM\\CurrentControlSet\\ENUM\\" + text.substr(at + 4);
    for (size_t i = 0; i < key.size(); ++i) {
      if (key[i] != '#') continue;
      key[i] = '\\';
      if (i + 1 < key.size() && key[i + 1] == '{') {
        key.resize(i);
        break;
      }
    }
    // Catches a class GUID that was not directly preceded by a #.
    size_t brace = key.find('{');
    if (brace != std::string::npos) key.resize(brace);
    std::vector<uint8_t> cls, hw;
    if (q.RegistryValue(key, "Class", &cls) && Contains(cls, "FloppyDisk") &&
        q.RegistryValue(key, "HardwareID", &hw) && Contains(hw, "USB"))
      s->DrvTypeTbl[d].code = 2;
  }
  return true;
}

// Both flags must be exactly 1; the -1 that marks a missing ASPI manager counts as not done.
int16_t Result() {
  DrvInfShared* s = Shared();
  return s->fgetdrvInfASPI == 1 && s->fgetdrvInf == 1 ? 1 : 0;
}

void WriteDriveList() {
  std::string list;
  for (int d = 0; d < 26; ++d) {
    uint16_t c = getdrvInf(static_cast<uint16_t>(d));
    // Zip (0x400) and MO (0x40) drives are not listed. A floppy A: and a 5.25-inch B: give
    // "A:[0001],B:[0004]," with the trailing comma kept.
    if (c == 1 || c == 2 || c == 4 || c == 8 || c == 0x800 || c == 0x2000) {
      char item[16];
      std::snprintf(item, sizeof item, "%c:[%04X],", 'A' + d, c);
      list += item;
    }
  }
  char file[262], section[64];
  makeIniFileName(file);
  makePcTypeSection(section, -1);
  Host& h = GetHost();
  h.WriteProfile(file, section, "OmachinePuncList", list.c_str());
  h.WriteProfile(file, nullptr, nullptr, nullptr);
}

}  // namespace

// The first matching rule wins, so order matters: "LS-120/240" must be tested before its own
// prefix "LS-120", and the vendor's "USB-FDU" with its revision limit of 4.01 before plain "USB".
uint16_t ClassifyInquiry(const uint8_t* inq, bool (*vendorOk)(void*), void* ctx) {
  const uint8_t* vendor = inq + 8;
  const uint8_t* product = inq + 16;
  const uint8_t* revision = inq + 32;
  if (Prefix(product, 16, "LS-120/240") || Prefix(product, 16, "LS-240")) return kInqLs240;
  if (Prefix(product, 16, "LS-120")) return vendorOk && vendorOk(ctx) ? kInqLs240 : kInqLs120Old;
  if (Prefix(product, 16, "ZIP")) return kInqZip;
  if (Prefix(vendor, 8, "Y-E DATA") && Prefix(product, 16, "USB-FDU"))
    return RevisionHundredths(revision) >= 401 ? kInqUsbFdu : kInqUsbOld;
  if (Prefix(product, 16, "USB")) return kInqUsbOld;
  if (Prefix(product, 16, "FD-05PU")) return kInqUsbOld;
  // The low five bits of byte 0 are the SCSI peripheral device type; 7 is optical memory.
  if ((inq[0] & 0x1F) == 7) return kInqMo;
  return kInqNone;
}

// A nonzero open status still gets a Close. The sense data and final MODE SENSE status are not
// used: the loop only lets a pending unit attention clear before INQUIRY.
uint16_t InquiryClassifier(uint16_t drive) {
  if (zq_ATASPI_Open(drive) != 0) {
    zq_ATASPI_Close();
    return kInqNone;
  }
  uint32_t* w = zq_ATASPI_Parm_Get();
  w[13] = 1;
  w[14] = 24;
  uint8_t sense[24];
  // A drive that keeps reporting a unit attention is not waited for without end.
  for (int i = 0; i < kModeSenseTries; ++i) {
    uint32_t s = zq_ATASPI_Control(0x5A, sense, 24);
    if (s != kSenseMediumChanged && s != kSensePowerOn) break;
  }
  // Zeroed so that a short answer leaves blank fields that match no product name.
  uint8_t inq[128] = {};
  uint16_t cls = kInqNone;
  // ClassifyInquiry may send the vendor commands through SendVendorPair, so the device stays open
  // until it returns.
  if (zq_ATASPI_Control(0x12, inq, 128) == 0) cls = ClassifyInquiry(inq, SendVendorPair, nullptr);
  zq_ATASPI_Close();
  return cls;
}

}  // namespace sysroster

using namespace sysroster;

// The lock is held for the whole detection, so a second process waits and then finds fdrvInfDone
// set. That later call returns 0 whatever the first one returned.
extern "C" int16_t drvInf() {
  LockShared();
  DrvInfShared* s = Shared();
  if (s->fdrvInfDone == 1) {
    UnlockShared();
    return 0;
  }
  devices::OsVersion v = devices::Queries().Version();
  // Platform 2 is Windows NT; from major version 5 on, the registry pass follows the walk and
  // fgetdrvInf depends on it.
  if (v.platform == 2 && v.major >= 5) {
    NtWalk();
    if (Nt5Registry()) s->fgetdrvInf = 1;
  } else if (v.platform == 2 || v.platform == 0) {
    NtWalk();
    s->fgetdrvInf = 1;
  }
  // Windows 95/98/Me (ASPI bus and the configuration manager's keys) cannot be reached
  // from a 64-bit build; the table stays empty there.
  int16_t r = Result();
  WriteDriveList();
  s->fdrvInfDone = 1;
  UnlockShared();
  return r;
}
