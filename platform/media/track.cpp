#include "platform/media/track.h"

#include <algorithm>

namespace media {

Track* Disk::FindTrack(uint16_t cyl, uint8_t head) {
  for (auto& t : tracks)
    if (t.cyl == cyl && t.head == head) return &t;
  return nullptr;
}

const Track* Disk::FindTrack(uint16_t cyl, uint8_t head) const {
  for (const auto& t : tracks)
    if (t.cyl == cyl && t.head == head) return &t;
  return nullptr;
}

Track& Disk::TrackAt(uint16_t cyl, uint8_t head) {
  if (Track* t = FindTrack(cyl, head)) return *t;
  Track t;
  t.cyl = cyl;
  t.head = head;
  t.rate = rate;
  tracks.push_back(std::move(t));
  return tracks.back();
}

void Disk::SortTracks() {
  std::stable_sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) {
    return a.cyl != b.cyl ? a.cyl < b.cyl : a.head < b.head;
  });
}

uint32_t TrackCapacity(Encoding enc, DataRate rate, uint16_t rpm) {
  if (rpm == 0 || rate == DataRate::kDrive) return 0;
  // MFM: one byte per 8 bit cells at the clock rate; FM takes twice the cells.
  uint32_t bytes = static_cast<uint32_t>(rate) * 1000u / 8u * 60u / rpm;
  return enc == Encoding::FM ? bytes / 2 : bytes;
}

bool SectorsFit(Encoding enc, DataRate rate, uint16_t rpm, const std::vector<SectorId>& ids) {
  // Smallest usable gaps: per track index gap and post-index gap, per sector the ID field,
  // gap 2, the data mark, CRC and a short gap 3.
  const uint32_t perTrack = enc == Encoding::FM ? 73 : 146;
  const uint32_t perSector = enc == Encoding::FM ? 33 : 62;
  uint64_t need = perTrack;
  for (const auto& id : ids) {
    uint32_t b = SectorBytes(id.n);
    if (b == 0) return false;
    need += b + perSector;
  }
  return need <= TrackCapacity(enc, rate, rpm);
}

}  // namespace media
