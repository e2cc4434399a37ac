// Machine settings that Windows tests put in place for themselves and take away again: a
// registry value, and a file printer (Wine's PostScript driver writing into a port file).
#pragma once
#include <windows.h>

#include <string>

namespace testsupport {

// A registry value set for the test's lifetime: put back as it was (or deleted, with its key
// when the key was made for it) when the object goes.
class ScopedRegValue {
 public:
  ScopedRegValue(HKEY root, const char* path, const char* name, DWORD type, const void* data, DWORD size);
  ~ScopedRegValue();
  ScopedRegValue(const ScopedRegValue&) = delete;
  ScopedRegValue& operator=(const ScopedRegValue&) = delete;
  bool ok() const { return key_ != nullptr; }

 private:
  HKEY root_;
  std::string path_, name_;
  HKEY key_ = nullptr;
  bool createdKey_ = false, had_ = false;
  DWORD oldType_ = 0, oldSize_ = 0;
  BYTE old_[1024] = {};
};

// Deletes a registry value a test left behind (a run that was killed before its clean-up).
void DeleteRegValue(HKEY root, const char* path, const char* name);

// The printer `name` over Wine's PostScript driver `driver` with the PPD file `ppd` (a path
// in the source tree, copied into the driver folder under its own name), printing into a port
// file; removed again with this object, and the default printer put back when it was made
// the default.
class FilePrinter {
 public:
  FilePrinter(std::string name, std::string driver, std::string ppd)
      : name_(std::move(name)), driver_(std::move(driver)), ppd_(std::move(ppd)) {}
  ~FilePrinter();
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  // Installs the driver (once) and the printer on the file `port`; a printer of that name
  // left by an earlier run is replaced.
  bool Install(const std::string& port);
  // This printer as the default (for a program's own printer dialog) until it goes.
  bool MakeDefault();

 private:
  void Remove() const;
  std::string name_, driver_, ppd_, oldDefault_;
  bool installed_ = false;
};

// The PostScript file at `path` once the driver has written it whole (its "%%EOF"), or
// empty after 30 s.
std::string WaitPostScript(const std::string& path);

}  // namespace testsupport
