#include <algorithm>
#include <cstdio>

#include "common/osfile.h"
#include "platform/jet/jetdb.h"

namespace jet {

namespace {
bool RenameOver(const std::string& from, const std::string& to) { return osfile::MoveOver(from.c_str(), to.c_str()); }
void RemoveFile(const std::string& path) { osfile::Remove(path.c_str()); }

int32_t FromOsError(uint32_t e) {
  switch (e) {
    case osfile::kErrFileNotFound: return kErrFileNotFound;
    case osfile::kErrPathNotFound: case osfile::kErrInvalidName: return kErrNotPath;
    case osfile::kErrSharingViolation: case osfile::kErrAccessDenied: return kErrFileInUse;
    case osfile::kErrDiskFull: return kErrDiskFull;
    default: return kErrCorrupt;
  }
}
}  // namespace

bool FileExists(const std::string& path) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (h) {
    osfile::Close(h);
    return true;
  }
  return osfile::LastError() != osfile::kErrFileNotFound && osfile::LastError() != osfile::kErrPathNotFound;
}

int32_t ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return FromOsError(osfile::LastError());
  out.clear();
  // Straight into the buffer, sized from the file's length when it can be had (the read
  // still goes on to the real end).
  constexpr uint32_t kChunk = 65536;
  uint64_t end = 0;
  if (osfile::Seek64(h, 0, osfile::kFileEnd, &end) && osfile::Seek64(h, 0, osfile::kFileBegin, nullptr) &&
      end < (uint64_t(1) << 31))
    out.reserve(size_t(end) + kChunk);
  size_t have = 0;
  for (;;) {
    out.resize(have + kChunk);
    uint32_t got = 0;
    if (!osfile::Read(h, out.data() + have, kChunk, &got)) {
      osfile::Close(h);
      out.clear();
      return kErrCorrupt;
    }
    have += got;
    if (got == 0) break;
  }
  out.resize(have);
  osfile::Close(h);
  return kErrNone;
}

int32_t ReplaceFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::string tmp = path + ".~jt";
  osfile::Handle h = osfile::Open(tmp.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return FromOsError(osfile::LastError());
  size_t at = 0;
  bool ok = true;
  while (ok && at < data.size()) {
    uint32_t n = uint32_t(std::min<size_t>(data.size() - at, 1u << 20)), done = 0;
    ok = osfile::Write(h, data.data() + at, n, &done) && done == n;
    at += n;
  }
  // The first failure of the write, the flush or the close is the answer; the file is
  // replaced only when all three went through.
  ok = ok && osfile::Flush(h);
  uint32_t err = ok ? 0 : osfile::LastError();
  if (!osfile::Close(h) && ok) {
    ok = false;
    err = osfile::LastError();
  }
  if (!ok) {
    RemoveFile(tmp);
    return err == osfile::kErrDiskFull ? kErrDiskFull : kErrCorrupt;
  }
  if (!RenameOver(tmp, path)) {
    RemoveFile(tmp);
    return kErrFileInUse;
  }
  return kErrNone;
}

}  // namespace jet
