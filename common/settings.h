// The settings the office-computer line reads and writes outside its own files: values of
// the product key (subkeys Config and Convert), the Windows folder and the temporary folder.
// Code asks the current store; tests put a store of their own in its place.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace settings {

class Store {
 public:
  virtual ~Store() = default;
  // A DWORD value of the product key's subkey; false when the key or value is missing.
  virtual bool GetDword(const char* subkey, const char* name, uint32_t* value) = 0;
  virtual bool GetString(const char* subkey, const char* name, std::string* value) = 0;
  virtual bool SetString(const char* subkey, const char* name, const std::string& value) = 0;
  // Without a trailing backslash.
  virtual std::string WindowsFolder() = 0;
  virtual std::string TempFolder() = 0;
  // Whether the system is of the NT line (the version word's top bit clear).
  virtual bool IsNT() = 0;
};

// The store in force: the system's (registry and Win32 folders; natively an empty
// product key and the POSIX temporary folder) unless a test set one.
Store& Current();
void SetStore(Store* store);  // nullptr: the system's again

// A store held in memory; folders and values as a test sets them.
class MemoryStore : public Store {
 public:
  bool GetDword(const char* subkey, const char* name, uint32_t* value) override;
  bool GetString(const char* subkey, const char* name, std::string* value) override;
  bool SetString(const char* subkey, const char* name, const std::string& value) override;
  std::string WindowsFolder() override { return windowsFolder; }
  std::string TempFolder() override { return tempFolder; }
  bool IsNT() override { return nt; }

  void SetDword(const std::string& subkey, const std::string& name, uint32_t value) {
    dwords[subkey + "\\" + name] = value;
  }
  std::map<std::string, uint32_t> dwords;      // "Subkey\Name"
  std::map<std::string, std::string> strings;  // "Subkey\Name"
  std::string windowsFolder, tempFolder;
  bool nt = true;
};

}  // namespace settings
