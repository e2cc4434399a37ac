// The raw file calls under CBufFile: Win32 files in the Windows build, POSIX files natively.
// Results and error codes are those of the Win32 calls (errno is mapped to Win32 codes).
#pragma once
#include <cstdint>

namespace osfile {

using Handle = void*;  // nullptr: none

// Win32 values used by callers of CBufFile.
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4,
                   kTruncateExisting = 5;
constexpr uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u;
constexpr uint32_t kFileBegin = 0, kFileCurrent = 1, kFileEnd = 2;
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

constexpr uint32_t kErrFileNotFound = 2, kErrPathNotFound = 3, kErrAccessDenied = 5,
                   kErrInvalidHandle = 6, kErrGenFailure = 31, kErrSharingViolation = 32,
                   kErrFileExists = 80, kErrInvalidParameter = 87, kErrDiskFull = 112,
                   kErrInvalidName = 123, kErrAlreadyExists = 183;

// The thread's last error (GetLastError / SetLastError).
uint32_t LastError();
void SetLastError(uint32_t err);

// Opens without sharing (read-only opens share with other read-only opens) and without
// handle inheritance. Sets the thread's last error
// (183 when OPEN_ALWAYS or CREATE_ALWAYS met an existing file, as Win32 does).
Handle Open(const char* name, uint32_t disposition, uint32_t access);
// SetFilePointer with no high part: the new position, or kInvalid (also for a position that
// needs more than 32 bits, in both builds).
uint32_t Seek(Handle h, int32_t offset, uint32_t moveMethod);
// SetFilePointerEx: 64-bit positions; the new one in *pos (may be null).
bool Seek64(Handle h, int64_t offset, uint32_t moveMethod, uint64_t* pos);
// Reads or writes n bytes at a position in one call (pread / ReadFile with an offset); a read
// past the end gives fewer bytes. The file position afterwards is unspecified.
bool ReadAt(Handle h, uint64_t offset, void* buf, uint32_t n, uint32_t* done);
bool WriteAt(Handle h, uint64_t offset, const void* buf, uint32_t n, uint32_t* done);
// ReadFile / WriteFile: true on success, count in *done.
bool Read(Handle h, void* buf, uint32_t n, uint32_t* done);
bool Write(Handle h, const void* buf, uint32_t n, uint32_t* done);
// FlushFileBuffers / fsync: false when the data may not have reached the disk.
bool Flush(Handle h);
// CloseHandle / close: false when the close reported an error (data written may be lost);
// the handle is gone either way.
bool Close(Handle h);
// Renames from over to in one step, replacing to when it exists (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING, rename natively). (Not "ReplaceFile": <windows.h> makes a
// macro of that name.)
bool MoveOver(const char* from, const char* to);
// Deletes a file; false when it could not be deleted.
bool Remove(const char* name);

// Fault injection for tests (common/osfile_fault.h arms it): true when the next call of
// this kind is to fail; the last error is then set to the armed error.
enum Op : uint32_t { kOpWrite = 1, kOpFlush = 2, kOpRename = 4, kOpClose = 8, kOpRead = 16 };
bool InjectFault(Op op);

}  // namespace osfile
