// The track model every image format reads into and writes from: a disk is a list of
// tracks, a track is the list of sector IDs a controller would see on it, each with its
// data and the marks a controller reports (deleted data, CRC errors, missing data).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace media {

enum class Encoding : uint8_t { FM = 0, MFM = 1 };

// Controller data rate in kbit/s (the clock rate: an FM track at 500 carries 250 kbit/s of
// data, as 8-inch single density does). kDrive in a request means "the rate the drive is
// set to" (FloppyDrive::SetDataRate; set from the medium when one is inserted).
enum class DataRate : uint16_t { kDrive = 0, k250 = 250, k300 = 300, k500 = 500, k1000 = 1000 };

struct SectorId {
  uint8_t c = 0, h = 0, r = 1, n = 0;  // n: size code, 128 << n bytes
  bool operator==(const SectorId&) const = default;
};

// Bytes of a sector of size code n (n up to 7); 0 for a larger code.
inline uint32_t SectorBytes(uint8_t n) { return n <= 7 ? 128u << n : 0u; }

struct Sector {
  SectorId id;
  Encoding encoding = Encoding::MFM;  // D88 marks density per sector; other formats per track
  bool deleted = false;               // deleted-data address mark
  bool idCrcError = false;            // the ID field itself reads with a CRC error
  bool dataCrcError = false;          // data field present but its CRC fails
  bool noData = false;                // ID present, no data field follows
  std::vector<uint8_t> data;          // normally SectorBytes(id.n); may be shorter or longer
};

struct Track {
  uint16_t cyl = 0;  // physical position; the IDs on it may say otherwise
  uint8_t head = 0;
  Encoding encoding = Encoding::MFM;
  DataRate rate = DataRate::k500;
  std::vector<Sector> sectors;  // in rotational order
};

// Medium families: they fix the spindle speed and so the bytes a track can hold.
enum class MediaKind : uint8_t {
  kUnknown = 0,
  k8Inch,   // 77 cylinders, 360 rpm, 500 kbit/s clock
  k2D,      // 5.25" double density, 40 cylinders, 300 rpm, 250 kbit/s
  k2DD,     // 80 cylinders, 300 rpm, 250 kbit/s (720 KB)
  k2HD,     // 77 or 80 cylinders, 360 rpm, 500 kbit/s (1.2 MB, PC-98 1.25 MB)
  k2HD144,  // 80 cylinders, 300 rpm, 500 kbit/s (1.44 MB)
};

struct Disk {
  MediaKind kind = MediaKind::kUnknown;
  uint16_t cylinders = 0;  // cylinders a drive may seek to
  uint8_t heads = 2;
  uint16_t rpm = 360;
  DataRate rate = DataRate::k500;  // the rate a drive sets for this medium
  bool writeProtected = false;     // the medium's own tab (D88 keeps it in the header)

  // Kept for round trips of the formats that carry them.
  std::string name;     // D88 disk name (at most 16 bytes)
  uint8_t d88Type = 0;  // D88 media byte: 0x00 2D, 0x10 2DD, 0x20 2HD
  std::string comment;  // IMD comment text (after the signature line, without the 0x1A)
  std::string imdSignature;  // IMD first line as read ("IMD 1.18: date time"), kept on write

  std::vector<Track> tracks;  // at most one per (cyl, head), any order

  Track* FindTrack(uint16_t cyl, uint8_t head);
  const Track* FindTrack(uint16_t cyl, uint8_t head) const;
  // The track at (cyl, head), made empty (unformatted) when absent.
  Track& TrackAt(uint16_t cyl, uint8_t head);
  // Tracks ordered by cylinder, then head.
  void SortTracks();
};

// Raw bytes per revolution at this rate and speed (half for FM).
uint32_t TrackCapacity(Encoding enc, DataRate rate, uint16_t rpm);
// Whether sectors of these sizes fit on one revolution with minimal gaps.
bool SectorsFit(Encoding enc, DataRate rate, uint16_t rpm, const std::vector<SectorId>& ids);

}  // namespace media
