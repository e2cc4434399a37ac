// The medium of the speed runs: a 1.2 MB D88 (77 x 2 x 8 x 1,024 bytes, MFM) with a
// different byte in every sector, and its settings file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/media/media.h"

namespace rawfddbench {

constexpr int kCylinders = 77, kHeads = 2, kSectors = 8, kSectorBytes = 1024;

inline bool MakeImage(const std::string& dir, char sep, std::string* ini) {
  media::FloppyImage img =
      media::NewFloppyImage(media::ImageFormat::kD88, *media::RawGeometryByName("2hd1232"));
  for (media::Track& t : img.disk().tracks) {
    for (media::Sector& s : t.sectors) {
      for (size_t i = 0; i < s.data.size(); ++i) s.data[i] = static_cast<uint8_t>(t.cyl + s.id.r + i);
    }
  }
  std::string path = dir + sep + "bench.d88";
  if (media::SaveFloppyImage(img, path) != media::ImageError::kOk) return false;
  *ini = dir + sep + "rawfdd.ini";
  std::string text = "[fd0]\nimage = " + path + "\nletter = A\n";
  return media::WriteFileAtomic(*ini, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace rawfddbench
