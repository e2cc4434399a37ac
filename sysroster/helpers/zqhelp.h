// The word-processor family's helper module: a counted allocator and Shift-JIS-aware path
// helpers. Every library of the family compiles in its own copy (its own live-block counter).
#pragma once

#include <cstdint>

extern "C" {

void memCntReset();
uint32_t memCntGet();
// count x size bytes, zero-filled; the counter is raised before the allocation, success or not.
void* memAlloc(uint32_t count, uint32_t size);
// Growth is zero-filled; the block may move. oldSize is not used (the block knows its size).
void* memReAlloc(void* p, uint32_t oldSize, uint32_t newSize);
// NULL when the block was released (also for a NULL pointer, which is not counted).
void* memFree(void* p);

void crlfCut(char* s);
void pathYenAdd(char* path);
void pathYenCut(char* path);
char* getFileNamePtr(char* path);
char* getExtPtr(char* path);
// 0 joined, 1 the joined text (separator included) would not fit in 259 bytes.
int16_t pathJoin(char* out, const char* folder, const char* name);
// 0 the folder exists afterwards, 1 otherwise.
int16_t makeDirAll(const char* path);

}  // extern "C"

namespace zqhelp {

constexpr int kPathMax = 259;  // bytes of text; MAX_PATH with its terminator

inline bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// What makeDirAll asks of the file system; tests replace it.
class FolderFs {
 public:
  virtual ~FolderFs() = default;
  enum Kind { kNone, kFile, kFolder };
  virtual Kind Look(const char* path) = 0;
  virtual void MakeFolder(const char* path) = 0;  // an existing folder is no error
};
FolderFs& SystemFolderFs();
// nullptr puts the system's back.
void SetFolderFs(FolderFs* fs);

}  // namespace zqhelp
