// A host over plain files: a folder stands for the Windows folder, the profile routines work
// on INI files as the system's do, and what would start programs, show help or pause is
// recorded. The native build runs on it; tests of both builds set it up as they need.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sysroster/host.h"

namespace sysroster {

class FileHost : public Host {
 public:
  // Folders are plain paths of this machine; "\" in the paths given to the host is taken as
  // the separator.
  std::string windowsDir, systemDir, tempDir, desktopDir;
  std::string programFile, libraryFile;
  uint32_t processId = 4242;

  struct Started {
    std::string app, commandLine;
  };
  std::vector<Started> started;      // StartProgram and WinExecLine calls
  bool startSucceeds = true;
  std::map<std::string, std::string> registry;  // "root|key|name" -> value
  struct Version {
    std::string fileVersion, internalName;
  };
  std::map<std::string, Version> versions;  // upper-cased file path -> strings
  std::vector<std::pair<std::string, int32_t>> help;
  std::vector<uint32_t> pauses;
  int flushes = 0;

  std::string WindowsDir() override { return windowsDir; }
  std::string SystemDir() override { return systemDir; }
  std::string TempDir() override { return tempDir; }
  std::string DesktopDir() override { return desktopDir; }
  std::string ProgramFile() override { return programFile; }
  std::string LibraryFile() override { return libraryFile; }
  uint32_t ProcessId() override { return processId; }

  std::string ProfileString(const std::string& file, const char* section, const char* key,
                            const char* def, uint32_t size) override;
  int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                     int32_t def) override;
  bool WriteProfile(const std::string& file, const char* section, const char* key,
                    const char* value) override;

  Kind Look(const std::string& path) override;
  bool ReadFile(const std::string& path, std::string* out, size_t max) override;
  bool WriteFile(const std::string& path, const std::string& data) override;
  bool MakeFolder(const std::string& path) override;
  std::vector<std::string> FilesIn(const std::string& folder) override;
  std::vector<std::string> FoldersIn(const std::string& folder) override;
  bool DeleteFile(const std::string& path) override;

  bool StartProgram(const std::string& app, const std::string& commandLine) override;
  uint32_t WinExecLine(const std::string& commandLine) override;
  bool RegString(int root, const std::string& key, const std::string& name,
                 std::string* out) override;
  uint32_t VersionStrings(const std::string& file, uint16_t language, uint16_t codePage,
                          std::string* fileVersion, std::string* internalName) override;
  void HtmlHelpContext(const std::string& chm, int32_t context) override {
    help.emplace_back(chm, context);
  }
  void Pause(uint32_t ms) override { pauses.push_back(ms); }

  // Windows that "exist": class or title; a box shown closes the window named in
  // closeOnWarning (the user closed the program).
  std::vector<std::pair<std::string, std::string>> windows;
  std::vector<std::string> warnings, forwards;
  bool WindowExists(const std::string& cls, const std::string& title) override;
  void BringForward(const std::string& cls, const std::string& title) override {
    forwards.push_back(cls + "|" + title);
  }
  void WarningBox(const std::string& text, const std::string& caption) override;
  // Retry boxes shown (their texts); each is answered by onRetryBox (which may also change
  // the system, as a user inserting a disk), and without it by cancel.
  std::vector<std::string> retryBoxes;
  std::function<bool(const std::string& text)> onRetryBox;
  bool RetryBox(void* owner, const std::string& text, const std::string& caption) override {
    retryBoxes.push_back(text);
    return onRetryBox ? onRetryBox(text) : false;
  }
  bool printer = true;
  bool HasDefaultPrinter() override { return printer; }
  bool linksWork = true;
  struct Link {
    std::string path, target, arguments, description, workDir, iconFile;
    int iconIndex;
  };
  std::vector<Link> links;
  bool MakeLink(const std::string& linkPath, const std::string& target,
                const std::string& arguments, const std::string& description,
                const std::string& workDir, const std::string& iconFile,
                int iconIndex) override;

  // Drive letters that stand for folders of this machine ('C' -> "/tmp/x"), natively.
  std::map<char, std::string> driveRoots;
  // The path on this machine for a path the library built.
  std::string Local(const std::string& path) const;
};

}  // namespace sysroster
