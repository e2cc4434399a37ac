// The suite's and Windows' folders, the floppy VxD of the 9x family, the floppy driver
// installer and the administrator check, and the file back ends of the database and the
// settings over the shared library's host.
#pragma once
#include <cstdint>
#include <string>

#include "modelpick/core/db.h"
#include "modelpick/core/settings.h"

namespace sysroster {
class Host;
}

namespace modelpick {

struct Folders {
  int16_t productVersion = -1;
  std::string program;          // Modelpick's own folder, with its "\"
  std::string suite, local;     // with their "\"
  std::string driver, systemIni;
};

// A drive path ("C:\...") or a network path ("\\server\..."): nothing the current folder
// could change.
bool IsAbsoluteWindowsPath(const std::string& path);
// The folder part of a program's path, with its "\".
std::string FolderOf(const std::string& file);

// The product version, and the suite and local folders from the settings (only when they
// are absolute; Modelpick's own folder otherwise). The suite folder also goes to env.
void ReadSuiteFolders(Folders* f, Environment* env);
// The driver folder and SYSTEM.INI in the Windows folder.
void MakeSystemPaths(sysroster::Host* host, int16_t osKind, Folders* f);

// What only the operating system can answer or do.
class SystemOps {
 public:
  virtual ~SystemOps() = default;
  // Starts the program by its full path and waits for it to end; false when it could not
  // be started.
  virtual bool RunAndWait(const std::string& path, uint32_t* exitCode) = 0;
  // The own process's owner and the two privileges of the check can be had (and are put
  // back as they were).
  virtual bool AdminRights() = 0;
  // The floppy disk adapter's uninstall entry can be read with both its values.
  virtual bool AdapterUninstallEntry() = 0;
  // Starts the program by its full path with its window hidden, without waiting; false
  // when it could not be started.
  virtual bool StartHidden(const std::string& path) = 0;
  // The program StartHidden started has ended (true also when none was started).
  virtual bool StartedEnded() = 0;
};

class FloppyRoot;

// The hardware search of the 9x family: CHK3MD32.EXE from the suite folder writes
// C:\FDCREG.SYS; it is read every 1500 ms until it gives an answer. Once the checker has
// ended without a readable answer the search gives 9999 (none found) instead of waiting on.
int16_t HardwareSearch9x(SystemOps* ops, FloppyRoot* root, const Folders& f, int16_t osKind);

// 0 (not NT 5, or not started), 39 (exit code 0) or 40.
int16_t RunFlpydi(int16_t osKind, SystemOps* ops, const Folders& f);
// 0 or 25 (NT 5 only).
int16_t CheckAdminPrivileges(int16_t osKind, SystemOps* ops);
// 0 or 44.
int16_t ProbeAdapterUninstall(SystemOps* ops);

// The floppy VxD of the 9x family by the stored type: wanted, it is copied into the driver
// folder and named in SYSTEM.INI; else both go. 0, or 14 when the copy failed twice.
// *closing becomes 7 when the type changed on a PC-98 (a restart is needed). A SYSTEM.INI
// change that did not stick also gives 14, with the "(INI)" text in *failure.
int16_t SetupFloppyVxd(Settings* settings, sysroster::Host* host, Environment* env, Folders* f,
                       int16_t typeAtStart, int16_t* closing, std::string* failure = nullptr);

// DISK.MNU and KISYU.MNU through the host's files.
class HostMnuSource : public MnuSource {
 public:
  explicit HostMnuSource(sysroster::Host* h) : host_(h) {}
  bool Read(const std::string& path, std::string* out) override;

 private:
  sysroster::Host* host_;
};

// SYSTEM.INI and its backups through the host's files.
class HostIniFiles : public IniFiles {
 public:
  explicit HostIniFiles(sysroster::Host* h) : host_(h) {}
  bool ReadText(const std::string& path, std::string* out) override;
  bool WriteText(const std::string& path, const std::string& text) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;

 private:
  sysroster::Host* host_;
};

}  // namespace modelpick
