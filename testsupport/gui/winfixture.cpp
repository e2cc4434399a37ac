/*
 * Puts machine settings in place for a test and undoes them when the owning object goes.
 * ScopedRegValue notes the old value before writing its own, and its destructor restores or
 * deletes accordingly. FilePrinter needs Install before MakeDefault, since only an installed
 * printer can become the default; its destructor removes the printer and then restores the former
 * default. WaitPostScript is the last step, polling the port file after a program has printed.
 */
#include "testsupport/gui/winfixture.h"

#include <winspool.h>

#include <vector>

#include "common/clock.h"
#include "testsupport/testsupport.h"

namespace testsupport {

ScopedRegValue::ScopedRegValue(HKEY root, const char* path, const char* name, DWORD type, const void* data,
                               DWORD size)
    : root_(root), path_(path), name_(name) {
  // Has to be asked first: RegCreateKeyEx opens an existing key just as readily as it makes a new
  // one, and the destructor may delete only a key made here.
  createdKey_ = RegOpenKeyExA(root, path, 0, KEY_READ, &key_) != ERROR_SUCCESS;
  if (!createdKey_) RegCloseKey(key_);
  if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
    key_ = nullptr;
    return;
  }
  DWORD oldSize = sizeof old_;
  had_ = RegQueryValueExA(key_, name, nullptr, &oldType_, old_, &oldSize) == ERROR_SUCCESS;
  oldSize_ = oldSize;
  RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size);
}

ScopedRegValue::~ScopedRegValue() {
  // The key could not be opened for writing, so there is nothing to undo.
  if (!key_) return;
  if (had_) RegSetValueExA(key_, name_.c_str(), 0, oldType_, old_, oldSize_);
  else RegDeleteValueA(key_, name_.c_str());
  // The value is dealt with through the open handle; the key itself is removed by path once that
  // handle is closed.
  RegCloseKey(key_);
  if (createdKey_) RegDeleteKeyA(root_, path_.c_str());
}

void DeleteRegValue(HKEY root, const char* path, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
  RegDeleteValueA(k, name);
  RegCloseKey(k);
}

bool FilePrinter::Install(const std::string& port) {
  char dir[MAX_PATH] = {};
  DWORD n = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n)) return false;
  std::string source = ppd_;
  for (char& c : source)
    if (c == '/') c = '\\';
  // Keeps the part behind the last backslash: "a/b/c.ppd" becomes "a\b\c.ppd" and then "c.ppd".
  // Without a backslash, npos + 1 wraps to 0 and the whole name stays.
  const std::string file = source.substr(source.find_last_of('\\') + 1);
  if (!CopyFileA(source.c_str(), (std::string(dir) + "\\" + file).c_str(), FALSE)) return false;
  DRIVER_INFO_3A driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<char*>(driver_.c_str());
  driver.pDriverPath = const_cast<char*>("wineps.drv");
  driver.pDataFile = const_cast<char*>(file.c_str());
  driver.pConfigFile = const_cast<char*>("wineps.drv");
  // A driver that is already there is as good as a new one, so that error is let through.
  if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) &&
      GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
    return false;
  Remove();  // a run that ended early may have left it
  PRINTER_INFO_2A info{};
  info.pPrinterName = const_cast<char*>(name_.c_str());
  info.pPortName = const_cast<char*>(port.c_str());
  info.pDriverName = driver.pName;
  info.pPrintProcessor = const_cast<char*>("WinPrint");
  info.pDatatype = const_cast<char*>("RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) return false;
  // Closes the handle only; the printer stays until Remove deletes it.
  ClosePrinter(h);
  installed_ = true;
  return true;
}

bool FilePrinter::MakeDefault() {
  char old[512] = {};
  DWORD len = sizeof old;
  // Saved on the first call only. A second call would find this printer as the default and lose
  // the real one.
  if (oldDefault_.empty() && GetDefaultPrinterA(old, &len)) oldDefault_ = old;
  return SetDefaultPrinterA(name_.c_str()) != 0;
}

FilePrinter::~FilePrinter() {
  if (installed_) Remove();
  if (!oldDefault_.empty()) SetDefaultPrinterA(oldDefault_.c_str());
}

void FilePrinter::Remove() const {
  HANDLE h = nullptr;
  // Deleting needs more than the default access rights. If no such printer can be opened, nothing
  // happens.
  PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (OpenPrinterA(const_cast<char*>(name_.c_str()), &h, &access)) {
    DeletePrinter(h);
    ClosePrinter(h);
  }
}

std::string WaitPostScript(const std::string& path) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 30000) {
    std::vector<uint8_t> b = ReadFileBytes(path);
    const std::string text(b.begin(), b.end());
    // Looks for the end mark in the last 64 bytes only, so one embedded earlier in the document
    // does not pass a half-written file as whole.
    if (text.size() > 64 && text.find("%%EOF", text.size() - 64) != std::string::npos) return text;
    sysclock::Pause(50);
  }
  return {};
}

}  // namespace testsupport
