// Shared helpers of the media tests.
#pragma once
#include <string>
#include <vector>

#include "platform/media/media.h"
#include "testsupport/testsupport.h"

namespace mediatest {

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// An image made from tests/data/<stem>.desc by tools/mkimage at build time.
inline std::string Fixture(const std::string& name) {
  return testsupport::BinaryDir() + kSep + "media-fixtures" + kSep + name;
}
// Resolved against the source tree, unlike Fixture, which looks under the binary directory.
inline std::string DataFile(const std::string& name) {
  return testsupport::SourceDir() + kSep + "platform" + kSep + "media" + kSep + "tests" + kSep +
         "data" + kSep + name;
}

inline std::vector<uint8_t> Bytes(const std::string& path) {
  return testsupport::ReadFileBytes(path);
}

// Matches on the sector number alone, ignoring c, h and n of the ID, so the first of several equal
// numbers in rotational order wins. Null means no such track or no such sector. The pointer
// reaches into d and dangles once its tracks or sectors change.
inline const media::Sector* FindSector(const media::Disk& d, int cyl, int head, int r) {
  const media::Track* t = d.FindTrack(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head));
  if (!t) return nullptr;
  for (const auto& s : t->sectors)
    if (s.id.r == r) return &s;
  return nullptr;
}

}  // namespace mediatest
