// The real side: the system's own answers about drives, and SCSI pass-through on the
// volume devices.
#include <windows.h>
#include <ntddscsi.h>
#include <shellapi.h>
#include <winioctl.h>

#include <cstring>

#include "platform/devices/devices.h"

namespace devices {
namespace {

// Drive 0 is A:, so 2 gives "C:\". The closing backslash makes it the root folder, the form
// GetDriveType and the shell query take.
std::string Root(int drive) {
  char b[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
  return b;
}

// No closing backslash here: with one, the path would name the volume's root folder instead of the
// device.
std::string DevicePath(int drive) {
  char b[8] = {'\\', '\\', '.', '\\', static_cast<char>('A' + drive), ':', 0};
  return b;
}

// Holds no state: each call asks the system anew, and closes any handle or key it opened before
// returning.
class WinQueries : public SystemQueries {
 public:
  OsVersion Version() override {
    OSVERSIONINFOA v{};
    // GetVersionEx reads the size to learn which structure it was given, so it must be set first.
    // From Windows 8.1 on, the version reported depends on the program's manifest.
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&v);
#pragma GCC diagnostic pop
    return OsVersion{v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion, v.szCSDVersion};
  }
  int KeyboardType(int which) override { return GetKeyboardType(which); }
  uint32_t LogicalDrives() override { return GetLogicalDrives(); }
  uint32_t DriveType(int drive) override { return GetDriveTypeA(Root(drive).c_str()); }
  bool CanOpenDevice(int drive) override {
    HANDLE h = CreateFileA(DevicePath(drive).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
  bool MediaTypes(int drive, std::vector<uint32_t>* types) override {
    HANDLE h = CreateFileA(DevicePath(drive).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DISK_GEOMETRY g[26];
    DWORD got = 0;
    BOOL ok = DeviceIoControl(h, IOCTL_DISK_GET_MEDIA_TYPES, nullptr, 0, g, sizeof g, &got,
                              nullptr);
    // Closed before the result is tested, so both outcomes release the handle.
    CloseHandle(h);
    if (!ok) return false;
    types->clear();
    // The call returns a byte count: 168 bytes are 7 records of 24.
    for (DWORD i = 0; i < got / sizeof(DISK_GEOMETRY); ++i)
      types->push_back(static_cast<uint32_t>(g[i].MediaType));
    return true;
  }
  bool RegistryValue(const std::string& key, const std::string& name,
                     std::vector<uint8_t>* data) override {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
      return false;
    DWORD size = 0;
    // Without a buffer the query only reports the value's size.
    LONG r = RegQueryValueExA(k, name.c_str(), nullptr, nullptr, nullptr, &size);
    if (r == ERROR_SUCCESS) {
      data->resize(size);
      r = RegQueryValueExA(k, name.c_str(), nullptr, nullptr, data->data(), &size);
      // Trims the buffer if the value shrank between the two queries. If it grew, the second query
      // fails and the function returns false; the data counts only on true.
      data->resize(size);
    }
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
  }
  bool RegistryKeyExists(const std::string& key) override {
    HKEY k;
    // A key that exists but may not be read by this user also counts as absent.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
      return false;
    RegCloseKey(k);
    return true;
  }
  std::string ShellDriveName(int drive) override {
    SHFILEINFOA fi{};
    if (!SHGetFileInfoA(Root(drive).c_str(), 0, &fi, sizeof fi, SHGFI_DISPLAYNAME))
      return std::string();
    return fi.szDisplayName;
  }
};

// Keeps at most one device open: Open drops the previous one first, and Close can be repeated
// because it resets the handle.
class WinTransport : public ScsiTransport {
 public:
  ~WinTransport() override { Close(); }
  bool Open(int drive, bool readWrite) override {
    Close();
    DWORD access = readWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    DWORD share = readWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    h_ = CreateFileA(DevicePath(drive).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    return h_ != INVALID_HANDLE_VALUE;
  }
  void Close() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }
  bool IsOpen() const override { return h_ != INVALID_HANDLE_VALUE; }
  bool Send(PassThrough& req) override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    // Request and sense buffer form one block, because the driver finds the sense area by its
    // offset from the block's start.
    struct {
      SCSI_PASS_THROUGH_DIRECT spt;
      ULONG filler;
      UCHAR sense[32];
    } b{};
    b.spt.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    b.spt.PathId = req.pathId;
    b.spt.TargetId = req.targetId;
    b.spt.Lun = req.lun;
    b.spt.CdbLength = req.cdbLength;
    b.spt.SenseInfoLength = req.senseInfoLength;
    b.spt.DataIn = req.dataIn ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT;
    b.spt.DataTransferLength = req.dataTransferLength;
    b.spt.TimeOutValue = req.timeOutValue;
    // In the direct form the driver moves data straight to or from this buffer, so it must stay
    // valid during the call and meet the adapter's alignment.
    b.spt.DataBuffer = req.dataBuffer;
    b.spt.SenseInfoOffset = offsetof(decltype(b), sense);
    std::memcpy(b.spt.Cdb, req.cdb, sizeof b.spt.Cdb);
    DWORD got = 0;
    // The same block is input and output; status and sense come back in it.
    if (!DeviceIoControl(h_, IOCTL_SCSI_PASS_THROUGH_DIRECT, &b, sizeof b, &b, sizeof b, &got,
                         nullptr))
      return false;
    // True means only that the request was carried out. A command the device rejected shows in
    // scsiStatus and the sense bytes.
    req.scsiStatus = b.spt.ScsiStatus;
    std::memcpy(req.sense, b.sense, sizeof req.sense);
    return true;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Real handles behind 32-bit keys, per process.
class WinVolumes : public VolumeDevices {
 public:
  uint32_t Open(const std::string& path, uint32_t access, uint32_t share, uint32_t creation,
                uint32_t flags, uint32_t* handle) override {
    *handle = 0;
    HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, creation, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    // Takes the lowest free slot, so a closed key is soon given out again. Keys are index + 1,
    // which leaves 0 for "none".
    for (size_t i = 0; i < kSlots; ++i) {
      if (!slots_[i]) {
        slots_[i] = h;
        *handle = static_cast<uint32_t>(i + 1);
        return 0;
      }
    }
    // With all 64 slots taken the new handle has no key, so it is closed here instead of leaking.
    CloseHandle(h);
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  uint32_t Control(uint32_t handle, uint32_t code, const void* in, uint32_t inLen, void* out,
                   uint32_t outLen, uint32_t* returned) override {
    HANDLE h = Get(handle);
    if (!h) return ERROR_INVALID_HANDLE;
    DWORD got = 0;
    BOOL ok = DeviceIoControl(h, code, const_cast<void*>(in), inLen, out, outLen, &got, nullptr);
    // Set on failure too, as some requests fail with part of their output delivered.
    if (returned) *returned = got;
    return ok ? 0 : GetLastError();
  }
  // On a volume handle Windows expects positions and transfer lengths in whole sectors.
  uint32_t Seek(uint32_t handle, int64_t offset, int64_t* at) override {
    HANDLE h = Get(handle);
    if (!h) return ERROR_INVALID_HANDLE;
    LARGE_INTEGER d, n;
    d.QuadPart = offset;
    if (!SetFilePointerEx(h, d, &n, FILE_BEGIN)) return GetLastError();
    if (at) *at = n.QuadPart;
    return 0;
  }
  // done must not be null. It is set even when the read fails, but left alone for an unknown key;
  // Write does the same.
  uint32_t Read(uint32_t handle, void* buf, uint32_t n, uint32_t* done) override {
    HANDLE h = Get(handle);
    DWORD got = 0;
    if (!h) return ERROR_INVALID_HANDLE;
    BOOL ok = ReadFile(h, buf, n, &got, nullptr);
    *done = got;
    return ok ? 0 : GetLastError();
  }
  uint32_t Write(uint32_t handle, const void* buf, uint32_t n, uint32_t* done) override {
    HANDLE h = Get(handle);
    DWORD got = 0;
    if (!h) return ERROR_INVALID_HANDLE;
    BOOL ok = WriteFile(h, buf, n, &got, nullptr);
    *done = got;
    return ok ? 0 : GetLastError();
  }
  uint32_t Close(uint32_t handle) override {
    HANDLE h = Get(handle);
    if (!h) return ERROR_INVALID_HANDLE;
    // Cleared first, so the key is dead even if CloseHandle reports an error.
    slots_[handle - 1] = nullptr;
    return CloseHandle(h) ? 0 : GetLastError();
  }
  bool DosDeviceName(const std::string& name, std::string* target, uint32_t* error) override {
    char b[1024];
    DWORD n = QueryDosDeviceA(name.c_str(), b, sizeof b);
    if (n == 0) {
      *error = GetLastError();
      return false;
    }
    // The answer is a list of zero-terminated strings, the current mapping first; strnlen keeps
    // just that one.
    target->assign(b, strnlen(b, n));
    return true;
  }

 private:
  static constexpr size_t kSlots = 64;
  // Key 0, a key above 64 and a free slot all give null, so callers need one test.
  HANDLE Get(uint32_t key) const { return key >= 1 && key <= kSlots ? slots_[key - 1] : nullptr; }
  HANDLE slots_[kSlots] = {};
};

}  // namespace

// One handle table serves all callers in the process. This object and the two below are built on
// first use.
VolumeDevices& RealVolumes() {
  static WinVolumes v;
  return v;
}

SystemQueries& RealQueries() {
  static WinQueries q;
  return q;
}

ScsiTransport& RealTransport() {
  static WinTransport t;
  return t;
}

std::string ModuleFolder() {
  HMODULE self = nullptr;
  // Looks up the module containing this function, so code in a DLL gets the DLL's folder and not
  // the program's. The reference count is unchanged, so nothing has to be freed.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ModuleFolder), &self);
  char b[MAX_PATH];
  DWORD n = GetModuleFileNameA(self, b, MAX_PATH);
  // A result of MAX_PATH means the path was cut off; no folder is better than a wrong one.
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string p(b, n);
  size_t slash = p.find_last_of("\\/");
  // The separator stays, so a file name can be appended directly: "C:\APP\X.DLL" gives "C:\APP\".
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The process environment as it stands now (the C library's copy is made at start-up).
std::string Setting(const char* name) {
  char b[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableA(name, b, sizeof b);
  // For a value that does not fit, n is the size needed, and the setting reads as empty, just like
  // an unset one.
  return n && n < sizeof b ? std::string(b, n) : std::string();
}

}  // namespace devices
