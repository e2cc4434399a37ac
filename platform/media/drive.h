// A simulated floppy drive and controller over a FloppyImage. It is strict: it gives back
// only what a real controller would find on the track, so a read with the wrong encoding,
// data rate, size code or sector ID fails the way a drive fails.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/image.h"
#include "platform/media/status.h"

namespace media {

// One sector transfer. cyl and head are where the drive seeks and which side it reads; id
// is matched against the IDs on that track (normally c = cyl, h = head).
struct Request {
  uint16_t cyl = 0;
  uint8_t head = 0;
  SectorId id;
  Encoding encoding = Encoding::MFM;
  DataRate rate = DataRate::kDrive;
  bool deleted = false;  // read: expect a deleted mark; write: write one

  static Request At(uint16_t cyl, uint8_t head, uint8_t r, uint8_t n, Encoding enc) {
    Request q;
    q.cyl = cyl;
    q.head = head;
    q.id = SectorId{static_cast<uint8_t>(cyl), head, r, n};
    q.encoding = enc;
    return q;
  }
};

struct DriveSense {
  bool ready = false;
  bool writeProtected = false;
  bool twoSided = false;
  bool track0 = false;  // head is over cylinder 0
  uint16_t cylinders = 0;
};

class FloppyDrive {
 public:
  FloppyDrive();
  ~FloppyDrive();
  FloppyDrive(const FloppyDrive&) = delete;
  FloppyDrive& operator=(const FloppyDrive&) = delete;

  // Puts a medium in; the drive's data rate follows the medium. Replaces any medium.
  void Insert(FloppyImage image);
  // Opens an image file and inserts it.
  ImageError InsertFile(const std::string& path, const OpenOptions& options = OpenOptions(),
                        std::string* why = nullptr);
  // Takes the medium out (unsaved changes are lost; Flush first).
  void Eject();
  // Tests set "no medium" without losing the image: absent makes every call not ready.
  void SetMediumPresent(bool present);
  bool HasMedium() const;
  FloppyImage* image();  // nullptr without an image
  Disk* disk();          // nullptr without an image

  // The drive's own protect switch; a write is refused when the switch, the medium's tab
  // or a read-only image says so.
  void SetWriteProtect(bool on);
  bool WriteProtected() const;

  void SetDataRate(DataRate rate);
  DataRate CurrentRate() const;

  // Spindle speed of a 3-mode drive (300 or 360 rpm); 0, the default, follows the medium.
  // A set speed finds nothing on a medium recorded at the other speed.
  void SetSpindle(uint16_t rpm);
  uint16_t Spindle() const;

  DriveSense Sense() const;
  Status Recalibrate();
  Status Seek(uint16_t cyl);

  // One sector of SectorBytes(req.id.n) bytes. With kDataCrcError and kDeletedData the
  // data is still transferred.
  Status Read(const Request& req, uint8_t* buf);
  Status Write(const Request& req, const uint8_t* buf);
  // count consecutive sectors from req.id.r on the same track; stops at the first failure.
  // *done is the number of sectors transferred whole (including a failed one whose data
  // was transferred). buf holds count * SectorBytes(n) bytes.
  Status ReadSectors(const Request& req, uint32_t count, uint8_t* buf, uint32_t* done);
  Status WriteSectors(const Request& req, uint32_t count, const uint8_t* buf, uint32_t* done);

  // The next ID passing under the head (IDs come round in rotational order, call by call).
  Status ReadId(uint16_t cyl, uint8_t head, Encoding enc, DataRate rate, SectorId* id);
  // The IDs a controller can read on the track in this mode (empty when none).
  std::vector<SectorId> TrackIds(uint16_t cyl, uint8_t head, Encoding enc,
                                 DataRate rate = DataRate::kDrive) const;

  // Rewrites the track: the given IDs in order, each sector filled with fill.
  Status FormatTrack(uint16_t cyl, uint8_t head, Encoding enc, DataRate rate,
                     const std::vector<SectorId>& ids, uint8_t fill);
  // The usual layout: count sectors of size n numbered 1..count, IDs (cyl, head, r, n).
  Status FormatTrack(uint16_t cyl, uint8_t head, Encoding enc, DataRate rate, uint8_t n,
                     uint32_t count, uint8_t fill);

  // Saves the image atomically when it was changed (kOk when nothing to do).
  Status Flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> p_;
};

// Sectors of size code n that a standard format puts on a track of this medium in this
// encoding (26 for 8-inch FM 128, 26/15/8 for 8-inch MFM 256/512/1024, 8 for 2HD 1024,
// 15 for 2HD 512, 18 for 1.44 MB, 9 for 2DD 512, 16 for 2D 256); 0 when not standard.
uint32_t StandardSectorsPerTrack(MediaKind kind, Encoding enc, uint8_t n);

}  // namespace media
