// The engine's process-wide state and its seam to the operating system. Everything the
// engine asks of Windows (drives, folders, message boxes, processes, the file-type
// associations and the main program's window) goes through System, so the engine runs
// natively and tests stand in for the PC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/prmblock.h"
#include "engine/core/xfm.h"

namespace xfm {

// Message-box kinds of the engine's own boxes.
constexpr unsigned kBoxOk = 0, kBoxYesNo = 4, kBoxExclamation = 0x30;
constexpr int kIdOk = 1, kIdYes = 6, kIdNo = 7;

class System {
 public:
  virtual ~System() = default;
  virtual bool IsRemovableRoot(const std::string& root);   // "A:\"
  virtual bool DiskReady(const std::string& root);         // GetDiskFreeSpace succeeds
  virtual bool FolderExists(const std::string& path);
  virtual bool MakeDirs(const std::string& path);
  virtual bool FileExists(const std::string& path);
  virtual void RemoveFile(const std::string& path);
  // A box owned by the foreground window; the button id.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned kind);
  // Starts a program (full path or a name found on the search path) with the arguments;
  // handles are not inherited.
  virtual bool StartProgram(const std::string& program, const std::string& arguments);
  virtual std::string ShortPath(const std::string& path);
  virtual int DriveLetter(uint16_t dev);          // GetFddDrv
  virtual const uint16_t* DevList();              // getdevlist
  virtual const uint16_t* DevList2();             // getdevlist2
  // HKEY_CLASSES_ROOT: a key's default value, and its number of subkeys (-1: no key).
  virtual bool ClassesDefault(const std::string& key, std::string* value);
  virtual int ClassesSubkeys(const std::string& key);
  virtual std::string FileDescription(const std::string& program);
  // Names (without folder) of the plain files matching a wildcard path, in the order the
  // system lists them; hidden, system and folder entries are left out.
  virtual std::vector<std::string> MatchFiles(const std::string& pattern);

  // The main program's hidden window (the bridge).
  virtual bool FindMain(const std::string& className, const std::string& program);
  virtual uint32_t SendMain(uint32_t msg, uintptr_t w, intptr_t l);
  // Posts a request and waits until the main program has done it: its result, 272 when
  // the main program went away, 272 as well when it does not answer in time.
  virtual uint32_t PostAndWait(uint32_t msg, uintptr_t w, intptr_t l);
  virtual void PumpMessages();
  virtual void CloseMain();
};

System& Sys();
void SetSystem(System* sys);  // nullptr: the platform's own

// The engine's own state, shared by the runs of the process (what belongs to one run is in
// its JobRun, jobrun.h).
struct EngineState {
  PrmSet own{};                       // the engine's own blocks (macro path, bridge)
  // Macro interface.
  bool listMode = false;
  int32_t filAdded = 0, lfAdded = 0, lwAdded = 0;
  uint32_t input[512] = {};
  int32_t inputCount = 0;
  uint8_t inputState = 0;
  std::string className;              // "Zelk-%8d"
  bool mainKnown = false;
};

EngineState& St();
// Tests: the state as at load (defaults filled again, no main program known).
void ResetEngineState();

// The sheets of a workbook and the user tables of a database, for lists that cover every
// sheet or table; served by the workbook and database layers (none: no entries).
struct ListSources {
  bool (*sheets)(const char* workbook, std::vector<std::string>* names) = nullptr;
  bool (*tables)(const char* database, std::vector<std::string>* names) = nullptr;
};
ListSources& Lists();

// Shared helpers of the core.
std::string DriveRoot(const char* path);          // first three characters
bool CopyWholeFile(const std::string& from, const std::string& to);
uint32_t RunInMain(uint32_t code, bool withPrm);
uint32_t OutputFolderCheck(qbnprm_s* p, optprm_s* o);
// The file of a named temporary file (TmpCreate2, TmpOpen2).
std::string TmpNamedPath(const char* name);

}  // namespace xfm
