// The Windows calls of the machine-type screens: version, keyboard, system folder, file
// attributes, copies and moves, the shut-down privilege and the restart. One interface; the
// Win32 side is the real one, the simulated side (chosen by a settings file, as rawfdd.ini
// chooses the simulated floppy) works in a folder of its own and logs a restart instead of
// making it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sysapi {

struct WinVersion {
  bool nt = true;
  uint32_t major = 10, minor = 0;
};

// The three token steps of the restart; kPrivOk when all passed.
enum PrivilegeStep : int32_t { kPrivOk = 0, kOpenToken = 1, kLookup = 2, kAdjust = 3 };

class System {
 public:
  virtual ~System() = default;
  virtual WinVersion Version() = 0;
  virtual uint32_t KeyboardSubtype() = 0;   // GetKeyboardType(1): a PC-98 keyboard has a high byte
  virtual std::string SystemFolder() = 0;   // without a trailing separator
  virtual bool SetNormalAttributes(const std::string& path) = 0;  // false also when missing
  virtual bool Exists(const std::string& path) = 0;
  virtual bool CopyOver(const std::string& from, const std::string& to) = 0;
  // Writes a new file beside `to` and moves it over `to`; false leaves `to` as it was.
  virtual bool WriteOver(const std::string& to, const std::vector<uint8_t>& bytes) = 0;
  virtual bool Delete(const std::string& path) = 0;
  virtual PrivilegeStep EnableShutdownPrivilege() = 0;
  virtual bool Restart() = 0;
};

// The system in use: the simulated one when a settings file is found (the environment
// variable VELMORA_SYSTEM_INI, else system.ini beside the program), else the real one.
System& Sys();
// Tests: another system; null goes back to the choice above.
void SetSystem(System* sys);

// The simulated side's settings (system.ini, lines "key = value", ';' comments):
//   version  = 95 | 3.51 | 4.0 | 5.0 | 5.1 | 6.0 | 6.1 | 10.0   (95: not NT)
//   keyboard = number (decimal or 0x hex)
//   folder   = the system folder (a folder of the test's own)
//   refuse   = attributes copy write delete token lookup adjust   (any of them)
//   restartlog = file to which each restart adds a line
struct SimSettings {
  WinVersion version;
  uint32_t keyboard = 0;
  std::string folder;
  bool refuseAttributes = false, refuseCopy = false, refuseWrite = false, refuseDelete = false;
  PrivilegeStep refusePrivilege = kPrivOk;
  std::string restartLog;
};
bool ParseSimSettings(const std::string& text, SimSettings* out, std::string* why = nullptr);

// The simulated system over real files.
class SimSystem : public System {
 public:
  explicit SimSystem(SimSettings s) : s_(std::move(s)) {}
  WinVersion Version() override { return s_.version; }
  uint32_t KeyboardSubtype() override { return s_.keyboard; }
  std::string SystemFolder() override { return s_.folder; }
  bool SetNormalAttributes(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool CopyOver(const std::string& from, const std::string& to) override;
  bool WriteOver(const std::string& to, const std::vector<uint8_t>& bytes) override;
  bool Delete(const std::string& path) override;
  PrivilegeStep EnableShutdownPrivilege() override;
  bool Restart() override;
  int Restarts() const { return restarts_; }

 private:
  SimSettings s_;
  int restarts_ = 0;
};

// The real system (Win32 in the Windows build; natively nothing is real: the simulated
// defaults with no folder).
System& RealSystem();
// system.ini beside the program ("" natively).
std::string DefaultSettingsPath();

}  // namespace sysapi
