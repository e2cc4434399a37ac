// Drive-type queries the way the shell presents a drive: the role a folder browser gives the
// drive's root row under My Computer (a removable root whose shell name holds "FD" is a floppy
// root, "5.25" makes it a 5.25-inch one).
#include <string>

#include "platform/devices/devices.h"
#include "sysroster/drives.h"
#include "sysroster/folderctl.h"

namespace sysroster {

int16_t DriveRootRole(uint16_t drive, uint16_t* role2) {
  *role2 = 0;
  if (drive > 25) return -1;
  devices::SystemQueries& q = devices::Queries();
  if (!(q.LogicalDrives() & (1u << drive))) return -1;
  switch (q.DriveType(drive)) {
    case devices::kDriveNoRoot: return -1;
    case devices::kDriveRemovable: {
      std::string name = q.ShellDriveName(drive);
      if (name.empty()) return 5;
      if (name.find("FD") != std::string::npos) {
        *role2 = name.find("5.25") != std::string::npos ? 6 : 5;
        return 5;
      }
      uint16_t code = getdrvInf(drive);
      if (code == 8 || code == 0x800) {
        *role2 = 5;
        return 5;
      }
      return 11;
    }
    case devices::kDriveRemote: return 14;
    case devices::kDriveCdrom: return 9;
    default: return 7;
  }
}

}  // namespace sysroster

namespace {

// The role of a drive's root row in a folder browser built for the question.
int16_t RootRoleByBrowser(CFolderCtl& f, uint16_t drive, uint16_t* role2) {
  *role2 = 0;
  if (drive > 25 || f.SetSelectDrv(static_cast<int16_t>(drive)) < 0) return -1;
  CPathCtl rec;
  if (f.Read(f.GetSelect(), &rec) == 0) *role2 = static_cast<uint16_t>(rec.GetRole2());
  return f.GetSelectRole();
}

int16_t RootRole(uint16_t drive, uint16_t* role2) {
  CFolderCtl f;
  if (f.CreateObject(nullptr) != 0) return -1;
  return RootRoleByBrowser(f, drive, role2);
}

int16_t FdType(int16_t role, uint16_t role2) {
  if (role != 5) return -1;
  return role2 == 6 ? 1 : 0;
}

}  // namespace

extern "C" {

int16_t getDrvTypeCom(uint16_t drive) {
  uint16_t role2;
  switch (RootRole(drive, &role2)) {
    case 5: return 0;
    case 11: return 1;
    case 9: return 2;
    case 7: return 3;
    case 14: return 4;
    default: return -1;
  }
}

int16_t __stdcall getDrvTypeComVB(uint16_t drive) { return getDrvTypeCom(drive); }

int16_t getFdTypeCom(uint16_t drive) {
  uint16_t role2;
  int16_t role = RootRole(drive, &role2);
  return FdType(role, role2);
}

int16_t getDrvTypeTblCom(int16_t* table) {
  if (!table) return 0;
  CFolderCtl f;  // one tree for all drives
  bool tree = f.CreateObject(nullptr) == 0;
  devices::SystemQueries& q = devices::Queries();
  uint32_t bits = q.LogicalDrives();
  for (uint16_t d = 0; d < 26; ++d) {
    uint32_t t = bits & (1u << d) ? q.DriveType(d) : devices::kDriveNoRoot;
    switch (t) {
      case devices::kDriveUnknown:
      case devices::kDriveNoRoot: table[d] = -1; break;
      case devices::kDriveRemovable: {
        uint16_t role2 = 0;
        int16_t role = tree ? RootRoleByBrowser(f, d, &role2) : -1;
        table[d] = FdType(role, role2);
        break;
      }
      case devices::kDriveRemote: table[d] = 6; break;
      case devices::kDriveCdrom: table[d] = 3; break;
      case devices::kDriveRamdisk: table[d] = 5; break;
      default: table[d] = 4; break;
    }
  }
  return 0;
}

}  // extern "C"
