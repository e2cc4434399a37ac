#include "sysroster/helpers/zqhelp.h"

#include <cstring>

namespace {

uint32_t g_liveBlocks = 0;
zqhelp::FolderFs* g_fs = nullptr;

size_t Len(const char* s) { return std::strlen(s); }

// Is the byte at i the trail byte of a double-byte character? Walks from the start, so a
// trail byte that equals a backslash or a dot is never taken for one.
bool EndsInSingleByte(const char* s, size_t n, unsigned char want) {
  if (n == 0) return false;
  size_t i = 0;
  size_t last = 0;
  while (i < n) {
    last = i;
    if (zqhelp::IsLead(static_cast<unsigned char>(s[i])) && i + 1 < n)
      i += 2;
    else
      i += 1;
  }
  return last == n - 1 && static_cast<unsigned char>(s[last]) == want;
}

}  // namespace

extern "C" {

void memCntReset() { g_liveBlocks = 0; }
uint32_t memCntGet() { return g_liveBlocks; }

void crlfCut(char* s) {
  if (!s) return;
  size_t n = Len(s);
  if (n >= 2 && s[n - 2] == '\r' && s[n - 1] == '\n')
    s[n - 2] = '\0';
  else if (n >= 1 && s[n - 1] == '\n')
    s[n - 1] = '\0';
}

void pathYenAdd(char* path) {
  if (!path) return;
  size_t n = Len(path);
  if (n == 0 || EndsInSingleByte(path, n, '\\')) return;
  path[n] = '\\';
  path[n + 1] = '\0';
}

void pathYenCut(char* path) {
  if (!path) return;
  size_t n = Len(path);
  if (EndsInSingleByte(path, n, '\\')) path[--n] = '\0';
  // A drive root keeps its backslash.
  if (n == 2 && path[1] == ':') {
    path[2] = '\\';
    path[3] = '\0';
  }
}

char* getFileNamePtr(char* path) {
  if (!path) return path;
  char* name = path;
  for (char* p = path; *p;) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (zqhelp::IsLead(c)) {
      if (!p[1]) break;  // a cut double-byte character ends the scan
      p += 2;
      continue;
    }
    ++p;
    if (c == ':' || c == '\\' || c == '/') name = p;
  }
  return name;
}

char* getExtPtr(char* path) {
  if (!path) return path;
  char* p = getFileNamePtr(path);
  char* dot = nullptr;
  for (; *p;) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (zqhelp::IsLead(c)) {
      if (!p[1]) break;
      p += 2;
      continue;
    }
    if (c == '.') dot = p;
    ++p;
  }
  return dot ? dot : path + Len(path);
}

int16_t pathJoin(char* out, const char* folder, const char* name) {
  if (!out || !folder || !name) return 1;
  size_t nf = Len(folder), nn = Len(name);
  // The separator pathYenAdd adds counts against the limit too.
  size_t sep = (nf == 0 || EndsInSingleByte(folder, nf, '\\')) ? 0 : 1;
  if (nf + sep + nn > static_cast<size_t>(zqhelp::kPathMax)) return 1;
  char work[zqhelp::kPathMax + 3];
  std::memcpy(work, folder, nf + 1);
  pathYenAdd(work);
  std::memcpy(work + Len(work), name, nn + 1);
  std::memcpy(out, work, Len(work) + 1);
  return 0;
}

int16_t makeDirAll(const char* path) {
  if (!path) return 1;
  zqhelp::FolderFs& fs = g_fs ? *g_fs : zqhelp::SystemFolderFs();
  char work[zqhelp::kPathMax + 3];
  size_t n = Len(path);
  if (n > static_cast<size_t>(zqhelp::kPathMax)) return 1;
  std::memcpy(work, path, n + 1);
  pathYenCut(work);
  n = Len(work);
  if (n < 3) return 1;
  if (n == 3) return 0;  // a drive root
  switch (fs.Look(work)) {
    case zqhelp::FolderFs::kFolder: return 0;
    case zqhelp::FolderFs::kFile: return 1;
    default: break;
  }
  // Build the path up below the root, one component at a time.
  char part[zqhelp::kPathMax + 3];
  std::memcpy(part, work, 3);
  size_t len = 3;
  size_t i = 3;
  while (i < n) {
    size_t start = len;
    while (i < n && work[i] != '\\') {
      if (zqhelp::IsLead(static_cast<unsigned char>(work[i])) && i + 1 < n) part[len++] = work[i++];
      part[len++] = work[i++];
    }
    part[len] = '\0';
    if (len > start) fs.MakeFolder(part);  // "\\" gives an empty component
    if (i < n) {
      part[len++] = '\\';
      part[len] = '\0';
      ++i;
    }
  }
  std::memcpy(work, path, Len(path) + 1);
  pathYenCut(work);
  return fs.Look(work) == zqhelp::FolderFs::kFolder ? 0 : 1;
}

}  // extern "C"

namespace zqhelp {

void SetFolderFs(FolderFs* fs) { g_fs = fs; }

}  // namespace zqhelp

// The counter is the module's; the blocks come from the system (see zqhelp_mem_*.cpp).
namespace zqhelp_detail {
void CountUp() { ++g_liveBlocks; }
void CountDown() { --g_liveBlocks; }
}  // namespace zqhelp_detail
