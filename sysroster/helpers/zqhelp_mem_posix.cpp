// Natively the blocks come from the C heap with a small header that keeps their size, so a
// resize can zero-fill what it adds as GMEM_ZEROINIT does.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sysroster/helpers/zqhelp.h"

namespace zqhelp_detail {
void CountUp();
void CountDown();
}  // namespace zqhelp_detail

namespace {
struct alignas(16) Header {
  uint64_t size;
  uint64_t magic;
};
constexpr uint64_t kMagic = 0x5A51484C50424C4Bull;

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }
}  // namespace

extern "C" {

void* memAlloc(uint32_t count, uint32_t size) {
  zqhelp_detail::CountUp();
  uint64_t bytes = static_cast<uint64_t>(count) * size;
  if (bytes > 0xFFFFFFFFull) return nullptr;
  auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + bytes));
  if (!h) return nullptr;
  h->size = bytes;
  h->magic = kMagic;
  return h + 1;
}

void* memReAlloc(void* p, uint32_t, uint32_t newSize) {
  if (!p || HeaderOf(p)->magic != kMagic) return nullptr;
  uint64_t old = HeaderOf(p)->size;
  auto* h = static_cast<Header*>(std::realloc(HeaderOf(p), sizeof(Header) + newSize));
  if (!h) return nullptr;
  if (newSize > old) std::memset(reinterpret_cast<char*>(h + 1) + old, 0, newSize - old);
  h->size = newSize;
  return h + 1;
}

void* memFree(void* p) {
  if (!p) return nullptr;
  zqhelp_detail::CountDown();
  if (HeaderOf(p)->magic != kMagic) return p;
  HeaderOf(p)->magic = 0;
  std::free(HeaderOf(p));
  return nullptr;
}

}  // extern "C"

namespace zqhelp {

namespace {
// Native paths use '/' where the family writes '\'.
std::string Native(const char* path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}
class PosixFolderFs : public FolderFs {
 public:
  Kind Look(const char* path) override {
    struct stat st;
    if (stat(Native(path).c_str(), &st) != 0) return kNone;
    return S_ISDIR(st.st_mode) ? kFolder : kFile;
  }
  void MakeFolder(const char* path) override { mkdir(Native(path).c_str(), 0777); }
};
}  // namespace

FolderFs& SystemFolderFs() {
  static PosixFolderFs fs;
  return fs;
}

}  // namespace zqhelp
