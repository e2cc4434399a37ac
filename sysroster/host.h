// What sysroster asks of the system besides drives: folders, the profile (INI) routines,
// files, the registry, program start, help and pauses. The Windows host uses Win32 (the real
// profile API, CreateProcess, HTML Help); the native host works on files under a folder that
// stands for the Windows folder, so the portable code runs in tests as it ships.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sysroster {

class Host {
 public:
  virtual ~Host() = default;
  // Folders without a trailing backslash.
  virtual std::string WindowsDir() = 0;
  virtual std::string SystemDir() = 0;
  virtual std::string TempDir() = 0;
  virtual std::string DesktopDir() = 0;
  // Module file names: the running program and this library.
  virtual std::string ProgramFile() = 0;
  virtual std::string LibraryFile() = 0;
  virtual uint32_t ProcessId() = 0;

  // GetPrivateProfileString/Int and WritePrivateProfileString (null section, key or value as
  // the system takes them; all three null flushes the file).
  virtual std::string ProfileString(const std::string& file, const char* section,
                                    const char* key, const char* def, uint32_t size) = 0;
  virtual int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                             int32_t def) = 0;
  virtual bool WriteProfile(const std::string& file, const char* section, const char* key,
                            const char* value) = 0;

  // Files.
  enum Kind { kNone, kFile, kFolder };
  virtual Kind Look(const std::string& path) = 0;
  virtual bool ReadFile(const std::string& path, std::string* out, size_t max) = 0;
  virtual bool WriteFile(const std::string& path, const std::string& data) = 0;
  virtual bool MakeFolder(const std::string& path) = 0;
  // Names (not paths) of the plain files in a folder.
  virtual std::vector<std::string> FilesIn(const std::string& folder) = 0;
  // Names of the sub-folders of a folder.
  virtual std::vector<std::string> FoldersIn(const std::string& folder) = 0;
  // Clears a read-only attribute first.
  virtual bool DeleteFile(const std::string& path) = 0;

  // Programs: CreateProcess of app with the whole command line; WinExec of a command line.
  virtual bool StartProgram(const std::string& app, const std::string& commandLine) = 0;
  virtual uint32_t WinExecLine(const std::string& commandLine) = 0;

  // Registry: a string value (empty name: the default value); root 0 HKCR, 1 HKLM, 2 HKCU.
  virtual bool RegString(int root, const std::string& key, const std::string& name,
                         std::string* out) = 0;

  // Version resource: FileVersion and InternalName in the given (or first) translation;
  // the size of the version information, 0 when it has none.
  virtual uint32_t VersionStrings(const std::string& file, uint16_t language,
                                  uint16_t codePage, std::string* fileVersion,
                                  std::string* internalName) = 0;

  virtual void HtmlHelpContext(const std::string& chm, int32_t context) = 0;

  // Top-level windows by title or by class (either may be empty: not asked).
  virtual bool WindowExists(const std::string& cls, const std::string& title) = 0;
  virtual void BringForward(const std::string& cls, const std::string& title) = 0;
  // A task-modal warning box with an OK button.
  virtual void WarningBox(const std::string& text, const std::string& caption) = 0;
  // A retry/cancel box with an exclamation mark over the owner window (may be null; an empty
  // caption is the system's); true for retry.
  virtual bool RetryBox(void* owner, const std::string& text, const std::string& caption) = 0;
  // A default printer is set.
  virtual bool HasDefaultPrinter() = 0;
  // Creates a shell link; false when the link object cannot be had or the file not saved.
  virtual bool MakeLink(const std::string& linkPath, const std::string& target,
                        const std::string& arguments, const std::string& description,
                        const std::string& workDir, const std::string& iconFile,
                        int iconIndex) = 0;
  virtual void Pause(uint32_t ms) = 0;
};

Host& GetHost();
// The system's own host (Win32 on Windows, the file host natively).
Host& SystemHost();
// Tests put their own host in place; nullptr restores the system's.
void SetHost(Host* h);

}  // namespace sysroster
