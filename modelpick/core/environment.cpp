/*
 * Boils the Windows version record, version texts and driver files down to small codes, and judges
 * the installed floppy drivers. CheckFloppyDrivers has ReadFloppyDriverInfo fetch the details when
 * the caller's info holds no drive file name yet, then tests them against fixed names and minimum
 * versions. Both work from the database's tables, so those must be loaded first.
 */
#include "modelpick/core/environment.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace modelpick {

const char kAdapterUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{C29E6280-0158-11D3-970C-005004053914}";

namespace {

// Shift-JIS lead bytes. The gap 0xA0-0xDF holds the half-width katakana, which are single bytes.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Upper case of ASCII letters, leaving both bytes of a double-byte character alone.
std::string Upper(const std::string& s) {
  std::string u = s;
  for (size_t i = 0; i < u.size(); ++i) {
    unsigned char c = u[i];
    // A trail byte can have the value of a small letter, so changing it would turn the character
    // into another one.
    if (IsLead(c) && i + 1 < u.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') u[i] = char(c - 32);
  }
  return u;
}

// Whether the final byte of s is the second byte of a double-byte character.
bool EndsInTrail(const std::string& s) {
  // Scans from the front, because a final 0x5C alone does not tell. The bytes 83 5C are one
  // character and give true; 41 5C is "A" and a real backslash and gives false.
  bool trail = false;
  for (size_t i = 0; i < s.size(); ++i) {
    trail = false;
    if (IsLead(s[i]) && i + 1 < s.size()) {
      ++i;
      trail = true;
    }
  }
  return trail;
}

}  // namespace

int16_t OsKindOf(bool callOk, uint32_t platform, uint32_t major, uint32_t minor,
                 const std::string& servicePack) {
  if (!callOk) return 0;
  if (platform == kPlatformWindows) {
    if (major < 4) return 0;
    // The 9x family by minor version: 90 and up gives 6, 10 to 89 gives 3. Below 10 the
    // service-pack text decides: " B" gives 2, an empty text or " a" gives 1.
    if (minor >= 90) return 6;
    if (minor >= 10) return 3;
    std::string sp = Upper(servicePack);
    return sp.find_first_of("BCD") == std::string::npos ? 1 : 2;
  }
  if (platform == kPlatformNt) {
    if (major == 4) return 4;
    if (major >= 5) return 5;
  }
  return 0;
}

int16_t ProductVersionOf(const std::string& text) {
  size_t dot = text.find('.');
  // Without a dot the whole text is taken: "14.2" and "14" both give 14, while ".5" and an empty
  // text give -1.
  std::string head = text.substr(0, dot);
  if (head.empty()) return -1;
  return int16_t(Num16(head));
}

std::string VxdName(int16_t v) {
  char name[32];
  std::snprintf(name, sizeof name, "ZQ%dVF.VXD", int(v));
  return name;
}

std::string WithYen(const std::string& folder) {
  if (!folder.empty() && folder.back() == '\\' && !EndsInTrail(folder)) return folder;
  return folder + "\\";
}

// Goes bytewise from the end; 0x20 is never a Shift-JIS trail byte, so no character is split.
// Full-width blanks stay.
void TrimTrailingBlanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

void ReadFloppyDriverInfo(const MachineDb& db, DriverQueries* q, int16_t chk3ModeInfo,
                          FloppyDriverInfo* info) {
  *info = FloppyDriverInfo{};
  const int16_t kind = db.envc().osKind, fi = db.envc().pcFamilyIndex;
  std::string key;
  bool found = false;
  // On the 9x family and NT 4 the drive's file is looked up in the driver table; on kind 5 it is
  // the controller's file, and the drive query only supplies details.
  if (Is9x(kind) || kind == 4) {
    if (Is9x(kind) && chk3ModeInfo == 0) {
      info->drive.description = "３モードドライバの情報は参照していません";
      return;  // recommendation stays (9999, 0, 0, 9999)
    }
    if (q->FileInfo(Is9x(kind) ? 0 : 1, &info->drive) == 0) {
      if (info->drive.description.empty()) info->drive.description = "(標準フロッピーディスク)";
      key = info->drive.file;
      found = true;
    }
  } else if (kind == 5) {
    if (q->FileInfo(2, &info->drive) == 0) {
      if (info->drive.description.empty()) info->drive.description = "フロッピー ディスク ドライブ";
      info->drive.file = Upper(info->drive.file);
    }
    if (q->FileInfoFdc(2, &info->controller) == 0) {
      key = info->controller.file;
      found = true;
    }
  }
  if (found) {
    key = Upper(key);
    // Rows are matched without extension and with exact case: "sdfdc.sys" is looked up as "SDFDC".
    // The first matching row wins.
    std::string base = key.substr(0, key.find('.'));
    if (Is9x(kind) || kind == 4) info->drive.file = key;
    else info->controller.file = key;
    for (uint16_t i = 0; i < db.drivers.count(); ++i) {
      const DriverRow& row = db.drivers[i];
      if (base != row.file) continue;
      info->recType = row.recType;
      info->recLevel = row.level;
      info->notInstalled = row.notInstalled;
      info->computer = row.computer;
      // On PC-98 a row without a computer number counts as no recommendation, with the same zeros
      // as when no row matches.
      if (row.computer == kNoType && (fi == 1 || fi == 2))
        info->recType = info->recLevel = info->notInstalled = info->computer = 0;
      return;
    }
  }
  if (fi == 1 || fi == 2) info->recType = info->recLevel = info->notInstalled = info->computer = 0;
  else info->recType = kNoType, info->recLevel = 0, info->notInstalled = 0, info->computer = kNoType;
}

int16_t CheckFloppyDrivers(const MachineDb& db, DriverQueries* q, int16_t chk3ModeInfo,
                           FloppyDriverInfo* info) {
  if (info->drive.file.empty()) ReadFloppyDriverInfo(db, q, chk3ModeInfo, info);
  const int16_t kind = db.envc().osKind;
  if (kind == 4) {
    for (uint16_t i = 0; i < db.sysVer.count(); ++i)
      if (q->DrvSysV(db.sysVer[i].driver, db.sysVer[i].minVersion) == 0) return 24;
    return 0;
  }
  // An empty version table ends the check with 0 here, before the controller and drive names are
  // looked at.
  if (kind != 5 || db.sysVer.count() == 0) return 0;
  // An outdated driver is only remembered, since the name tests below outrank it; 24 is returned
  // when none of them applies.
  int16_t versions = 0;
  for (uint16_t i = 0; i < db.sysVer.count(); ++i)
    if (q->DrvSysV(db.sysVer[i].driver, db.sysVer[i].minVersion) == 0) versions = 24;
  const std::string& f = info->drive.file;
  const std::string& c = info->controller.file;
  if (c.empty()) return f == "SFLOPPY.SYS" ? 41 : f.empty() ? 43 : 42;
  // Comes before the test for 44, so a drive on SFLOPPY.SYS gives 42 even when the controller file
  // is SDFDC.SYS.
  if (f == "SFLOPPY.SYS" || f.empty() || c == "IBMFDC.SYS") return 42;
  if (c == "SDFDC.SYS" || f == "SDFLOPPY.SYS") return 44;
  if (q->AdapterPackagePresent()) return 44;
  return versions;
}

int16_t ResolvePcFamily(int16_t detected, int16_t override, int16_t installClass,
                        bool* writeInstall) {
  *writeInstall = false;
  if (override != 0) {
    *writeInstall = true;
    return override;
  }
  // Zero stands for "not given" in both values: override 0, class 2 and detected 1 give 2, with
  // nothing to store.
  return installClass != 0 ? installClass : detected;
}

}  // namespace modelpick
