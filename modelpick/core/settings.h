// What Modelpick keeps between runs: keys of [PC_TYPE_15] in ZQLIB.INI, the floppy driver's
// FDCType value (NT 5 and later) and the device line of SYSTEM.INI (9x family).
#pragma once
#include <cstdint>
#include <string>

#include "modelpick/core/db.h"

namespace sysroster {
class Host;
}

namespace modelpick {

// The Flpydisk service key's FDCType value.
class FdcRegistry {
 public:
  virtual ~FdcRegistry() = default;
  // Opens the key for reading or for writing; false when it cannot be opened.
  virtual bool Open(bool write) = 0;
  virtual bool Read(uint32_t* value) = 0;  // false when the value is missing
  virtual bool Write(uint32_t value) = 0;
  virtual void Close() = 0;
};

// Files beside the profile routines, for the SYSTEM.INI rewrite.
class IniFiles {
 public:
  virtual ~IniFiles() = default;
  virtual bool ReadText(const std::string& path, std::string* out) = 0;
  virtual bool WriteText(const std::string& path, const std::string& text) = 0;
  // Fails when to exists, as MoveFile does.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
};

extern const char kSuiteName[];  // the suite's name in the messages

extern const char kMsgDriverVersion[];
extern const char kMsgSetFailedIni[];
extern const char kMsgSetFailedReg[];

class Settings {
 public:
  // host: the profile routines, the shared library's own host.
  Settings(sysroster::Host* host, FdcRegistry* reg, IniFiles* files, const Environment* env)
      : host_(host), reg_(reg), files_(files), env_(env) {}

  // The settings file and section from the shared library; SYSTEM.INI and the temporary
  // file beside them.
  void InitNames();
  const std::string& iniPath() const { return ini_; }
  const std::string& systemIni() const { return systemIni_; }
  void SetTempPath(const std::string& p) { temp_ = p; }

  std::string ReadCandidateText();
  int16_t WriteCandidateText(const std::string& text);
  int16_t ReadAutoSwitch() { return ReadInt("OmachineAuto", 1); }
  int16_t WriteAutoSwitch(int16_t v) { return WriteInt("OmachineAuto", v); }
  int16_t WriteMachineFlag(int16_t v) { return WriteInt("OmachineMachine", v); }
  int16_t ReadListMode() { return ReadInt("OmachineListMode", 1); }
  int16_t WriteListMode(int16_t v) { return WriteInt("OmachineListMode", v); }
  int16_t ReadInstallClass() { return ReadInt("OMachineTypeInst", 0); }
  int16_t WriteInstallClass(int16_t v) { return WriteInt("OMachineTypeInst", v); }
  int16_t ReadAutoType() { return ReadInt("OmachineAutoType", -1); }
  int16_t WriteAutoType(int16_t v) { return WriteInt("OmachineAutoType", v); }
  int16_t ReadDriveNo() { return ReadInt("OmachineDriveNo", 0); }
  int16_t WriteDriveNo(int16_t v) { return WriteInt("OmachineDriveNo", v); }
  int16_t ReadDeviceChoice();
  int16_t WriteDeviceChoice(int16_t v);
  int16_t ReadAutoPriority() { return ReadInt("OmachineFlagAutoL", 0); }
  int16_t WriteAutoPriority(int16_t v) { return WriteInt("OmachineFlagAutoL", v); }

  // The stored type; a missing key is 9999 (not set), a stored 0 stays 0. On NT 5 the
  // registered driver code is refreshed.
  int16_t ReadPcFddType();
  // Stores the type (and on NT 5 the type's driver code); 0, or 14 when a store did not
  // stick, with its message in *failure.
  int16_t WritePcFddType(int16_t type, const MachineDb& db, std::string* failure);

  // Puts the device=value line first in [386Enh] unless it is there; other lines stay.
  // 0, or 1 when SYSTEM.INI could not be written or the line did not stick.
  int16_t AddSystemIniDevice(const std::string& value);
  // 0 removed or not there; 1 a file could not be opened or the old file was put back; 2
  // neither file could be made SYSTEM.INI again.
  int16_t RemoveSystemIniDevice(const std::string& value);

  uint16_t registeredCode() const { return registered_; }
  bool codeChanged() const { return changed_; }
  const std::string& pending() const { return pending_; }

 private:
  int16_t ReadInt(const char* key, int32_t def);
  int16_t WriteInt(const char* key, int32_t v);

  sysroster::Host* host_;
  FdcRegistry* reg_;
  IniFiles* files_;
  const Environment* env_;
  std::string ini_, section_ = "PC_TYPE_15", systemIni_, temp_;
  uint16_t registered_ = 0;
  bool changed_ = false;
  std::string pending_;
};

// SYSTEM.INI without the first device=value line of [386Enh]; found tells whether it was
// there.
std::string SystemIniWithout(const std::string& text, const std::string& value, bool* found);

}  // namespace modelpick
