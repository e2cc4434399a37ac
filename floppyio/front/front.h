// flopio32's own state and seams: the bound back end, the per-drive mode table, the image
// slots and the few system calls of the speed, lock and driver-information parts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "floppyio/front/fdio.h"

namespace front {

// The back end's 25 entry points; every forwarder calls through here.
void BindBackEnd(const FdBackEnd& b);
const FdBackEnd& BackEnd();
bool HasBackEnd();

// Which back end suits the system: "FLOPW2K.DLL", "FLOPWNT.DLL" or "FLOPW95.DLL".
const char* BackEndName();
// Binds the back end through a loader of names: every one of the 25 must resolve.
using ProcLookup = void* (*)(void* ctx, const char* name);
bool BindByNames(ProcLookup lookup, void* ctx);

// What the speed, lock and information parts ask of the system besides sysroster and the
// devices: folders, files, waits. The default is the system's (Win32, or plain files).
class System {
 public:
  virtual ~System() = default;
  // Without a trailing backslash.
  virtual std::string WindowsDir() = 0;
  // The short form of the running program's folder, without a trailing backslash.
  virtual std::string ProgramDirShort() = 0;
  // FindFirstFile: the last-write time in local time and the size's low 32 bits.
  struct FileFacts {
    int year, month, day;
    uint32_t size;
  };
  virtual bool FindFile(const std::string& path, FileFacts* facts) = 0;
  virtual std::string ExpandEnvironment(const std::string& text) = 0;
  // The entries of a folder (no "." or ".."), in the order the system gives them.
  struct Entry {
    std::string name;
    bool folder;
    FileFacts facts;
  };
  virtual std::vector<Entry> ListFolder(const std::string&) { return {}; }
  // A whole file; false when it cannot be read.
  virtual bool ReadWholeFile(const std::string&, std::string*) { return false; }
};
System& Sys();
void SetSystem(System* s);  // nullptr: the system's own
System& DefaultSystem();    // the system's own

// Tests: everything back to its state at load (the back end stays bound).
void ResetForTests();
void ResetImagesForTests();

}  // namespace front
