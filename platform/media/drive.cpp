// The simulated drive: seeks, finds IDs in the requested mode, transfers data.
#include "platform/media/drive.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace media {
namespace {

// Simulates a floppy drive on top of an image held in memory. Requests check that a medium is
// ready, then go through Impl::Locate or Impl::Visible, which decide what a controller with the
// given encoding, data rate and spindle speed would find. Reads copy out of the matching sector;
// writes and formatting change the image and mark it dirty, and Flush is the step that saves it.
// The head position, selected rate and rotation position persist between calls.
constexpr uint16_t kDriveCylinders = 86;  // the stepper's reach; tracks beyond the medium
                                          // are simply unformatted
}  // namespace

// State behind the public class. D, Visible and Locate work on the inserted disk, so an image with
// at least one disk must be there; Ready tests for that.
struct FloppyDrive::Impl {
  std::optional<FloppyImage> img;
  // Separate from img so that the medium can seem absent while its image is kept.
  bool present = true;
  bool protect = false;
  DataRate rate = DataRate::k500;
  // Zero accepts a disk of any speed; another value must equal the disk's rpm.
  uint16_t spindle = 0;
  uint16_t headCyl = 0;
  std::map<uint32_t, size_t> nextId;  // rotation position per track for ReadId

  bool Ready() const { return img.has_value() && present && !img->disks.empty(); }
  Disk& D() { return img->disk(); }
  // kDrive in a request stands for the rate currently selected on the drive.
  DataRate Rate(DataRate r) const { return r == DataRate::kDrive ? rate : r; }

  bool Protected() const {
    // Any one of three sources is enough: the drive's switch, a read-only image, or the flag of
    // the current disk.
    return protect || (img && (img->readOnly || (!img->disks.empty() && img->disk().writeProtected)));
  }

  // Sectors of the track a controller in this mode can see; the status says why none.
  Status Visible(uint16_t cyl, uint8_t head, Encoding enc, DataRate r,
                 std::vector<Sector*>* out) {
    out->clear();
    Track* t = D().FindTrack(cyl, head);
    // Tested before speed and rate, so an unformatted track reports a missing address mark
    // whatever the mode.
    if (!t || t->sectors.empty()) return Status::kNoAddressMark;
    if (spindle != 0 && spindle != D().rpm) return Status::kWrongDensity;
    // A track marked kDrive has no rate of its own and takes the disk's.
    const DataRate trackRate = t->rate == DataRate::kDrive ? D().rate : t->rate;
    if (trackRate != r) return Status::kWrongDensity;
    // The pointers lead into the track's own sector list, so they must not be kept across a
    // reformat or eject.
    for (auto& s : t->sectors)
      if (s.encoding == enc) out->push_back(&s);
    return out->empty() ? Status::kWrongDensity : Status::kOk;
  }

  // Finds the sector whose whole ID matches. The head moves once the request passes the range
  // checks, even if the search then fails. *found is set only with kOk.
  Status Locate(const Request& q, Sector** found) {
    if (!Ready()) return Status::kNotReady;
    if (q.cyl >= kDriveCylinders || q.head > 1 || q.id.n > 7) return Status::kBadRequest;
    headCyl = q.cyl;
    std::vector<Sector*> seen;
    Status st = Visible(q.cyl, q.head, q.encoding, Rate(q.rate), &seen);
    if (st != Status::kOk) return st;
    bool otherCyl = false;
    for (Sector* s : seen) {
      if (s->id == q.id) {
        // The first sector with a matching ID ends the search, so a damaged one hides a later
        // duplicate.
        if (s->idCrcError) return Status::kIdCrcError;
        *found = s;
        return Status::kOk;
      }
      // Remembers a sector that differs only in its cylinder number. Asking for cylinder 5, sector
      // 3 on a track labelled cylinder 4 then gives kWrongCylinder instead of kSectorNotFound.
      if (s->id.r == q.id.r && s->id.n == q.id.n && s->id.h == q.id.h && !s->idCrcError)
        otherCyl = true;
    }
    return otherCyl ? Status::kWrongCylinder : Status::kSectorNotFound;
  }
};

FloppyDrive::FloppyDrive() : p_(std::make_unique<Impl>()) {}
FloppyDrive::~FloppyDrive() = default;

// Rotation positions belong to the old disk and are dropped. The drive takes the new disk's rate,
// while the head stays where it was.
void FloppyDrive::Insert(FloppyImage image) {
  p_->img = std::move(image);
  p_->nextId.clear();
  if (!p_->img->disks.empty()) p_->rate = p_->img->disk().rate;
}

ImageError FloppyDrive::InsertFile(const std::string& path, const OpenOptions& options,
                                   std::string* why) {
  FloppyImage img;
  ImageError e = OpenFloppyImage(path, options, &img, why);
  // The current medium is replaced only after the file has opened, so a failed open leaves it in
  // place.
  if (e == ImageError::kOk) Insert(std::move(img));
  return e;
}

// Does not call Flush; a caller that wants changes saved through the drive must do so first.
void FloppyDrive::Eject() {
  p_->img.reset();
  p_->nextId.clear();
}

void FloppyDrive::SetMediumPresent(bool present) { p_->present = present; }
bool FloppyDrive::HasMedium() const { return p_->Ready(); }
// Unlike HasMedium, this ignores the present flag, so the image can be reached while it is hidden.
FloppyImage* FloppyDrive::image() { return p_->img ? &*p_->img : nullptr; }
Disk* FloppyDrive::disk() { return p_->img && !p_->img->disks.empty() ? &p_->img->disk() : nullptr; }

void FloppyDrive::SetWriteProtect(bool on) { p_->protect = on; }
bool FloppyDrive::WriteProtected() const { return p_->Protected(); }
void FloppyDrive::SetDataRate(DataRate rate) {
  // kDrive refers to this very setting, so storing it would leave Rate with nothing concrete to
  // return.
  if (rate != DataRate::kDrive) p_->rate = rate;
}
DataRate FloppyDrive::CurrentRate() const { return p_->rate; }
void FloppyDrive::SetSpindle(uint16_t rpm) { p_->spindle = rpm; }
uint16_t FloppyDrive::Spindle() const { return p_->spindle; }

DriveSense FloppyDrive::Sense() const {
  DriveSense s;
  s.ready = p_->Ready();
  // Head position is reported even without a medium; the fields below keep their defaults then.
  s.track0 = p_->headCyl == 0;
  if (s.ready) {
    s.writeProtected = p_->Protected();
    s.twoSided = p_->img->disk().heads > 1;
    s.cylinders = p_->img->disk().cylinders;
  }
  return s;
}

Status FloppyDrive::Recalibrate() {
  p_->headCyl = 0;
  return p_->Ready() ? Status::kOk : Status::kNotReady;
}

Status FloppyDrive::Seek(uint16_t cyl) {
  if (cyl >= kDriveCylinders) return Status::kBadRequest;
  // The head moves even when no medium is ready, and only the status tells the difference.
  p_->headCyl = cyl;
  return p_->Ready() ? Status::kOk : Status::kNotReady;
}

// The buffer must hold SectorBytes(req.id.n) bytes. It is left untouched if the sector is not
// found or has no data.
Status FloppyDrive::Read(const Request& req, uint8_t* buf) {
  Sector* s = nullptr;
  Status st = p_->Locate(req, &s);
  if (st != Status::kOk) return st;
  if (s->noData) return Status::kNoDataMark;
  const uint32_t bytes = SectorBytes(req.id.n);
  // Stored data may be shorter than the ID claims. With 256 bytes stored for a 512-byte sector,
  // 256 are copied, 256 are zeroed, and the result is kDataCrcError.
  const size_t have = std::min<size_t>(s->data.size(), bytes);
  std::memcpy(buf, s->data.data(), have);
  std::memset(buf + have, 0, bytes - have);
  if (s->dataCrcError || have < bytes) return Status::kDataCrcError;
  // Works both ways: a normal sector read as deleted also reports a mismatch. The buffer is
  // already filled, so the caller can still use the data.
  if (s->deleted != req.deleted) return Status::kDeletedData;
  return Status::kOk;
}

Status FloppyDrive::Write(const Request& req, const uint8_t* buf) {
  if (!p_->Ready()) return Status::kNotReady;
  // Checked before Locate, so a refused write does not move the head.
  if (p_->Protected()) return Status::kWriteProtected;
  Sector* s = nullptr;
  Status st = p_->Locate(req, &s);
  if (st != Status::kOk) return st;
  const uint32_t bytes = SectorBytes(req.id.n);
  // Replaces the contents at the full size given by the ID, so a short sector becomes whole and
  // the earlier data errors can be cleared.
  s->data.assign(buf, buf + bytes);
  s->deleted = req.deleted;
  s->dataCrcError = false;
  s->noData = false;
  p_->img->dirty = true;
  return Status::kOk;
}

Status FloppyDrive::ReadSectors(const Request& req, uint32_t count, uint8_t* buf,
                                uint32_t* done) {
  *done = 0;
  const uint32_t bytes = SectorBytes(req.id.n);
  Request q = req;
  for (uint32_t i = 0; i < count; ++i) {
    // Sector numbers are one byte, so the run stops instead of wrapping. Ten sectors from 250 read
    // 250 to 255, leaving *done at 6.
    if (req.id.r + i > 255) return Status::kSectorNotFound;
    q.id.r = static_cast<uint8_t>(req.id.r + i);
    Status st = Read(q, buf + static_cast<size_t>(i) * bytes);
    // Counts sectors whose bytes reached the buffer, including one with a CRC error or mismatched
    // mark that then ends the run. A CRC error on the third sector returns with *done at 3.
    if (st == Status::kOk || st == Status::kDataCrcError || st == Status::kDeletedData) ++*done;
    if (st != Status::kOk) return st;
  }
  return Status::kOk;
}

Status FloppyDrive::WriteSectors(const Request& req, uint32_t count, const uint8_t* buf,
                                 uint32_t* done) {
  *done = 0;
  const uint32_t bytes = SectorBytes(req.id.n);
  Request q = req;
  for (uint32_t i = 0; i < count; ++i) {
    if (req.id.r + i > 255) return Status::kSectorNotFound;
    q.id.r = static_cast<uint8_t>(req.id.r + i);
    Status st = Write(q, buf + static_cast<size_t>(i) * bytes);
    if (st != Status::kOk) return st;
    // Counts completed writes only, so a failing sector is not included.
    ++*done;
  }
  return Status::kOk;
}

Status FloppyDrive::ReadId(uint16_t cyl, uint8_t head, Encoding enc, DataRate rate,
                           SectorId* id) {
  if (!p_->Ready()) return Status::kNotReady;
  if (cyl >= kDriveCylinders || head > 1) return Status::kBadRequest;
  p_->headCyl = cyl;
  std::vector<Sector*> seen;
  Status st = p_->Visible(cyl, head, enc, p_->Rate(rate), &seen);
  if (st != Status::kOk) return st;
  std::vector<Sector*> good;
  for (Sector* s : seen)
    if (!s->idCrcError) good.push_back(s);
  // If every visible ID is damaged, the track looks unformatted to this call.
  if (good.empty()) return Status::kNoAddressMark;
  // Cylinder 5 head 1 has key 11; a new key starts at 0. Successive calls return the good IDs in
  // turn, as a spinning disk would. The modulo is needed on reading too, since another encoding on
  // the same track may have fewer good IDs.
  size_t& next = p_->nextId[static_cast<uint32_t>(cyl) << 1 | head];
  *id = good[next % good.size()]->id;
  next = (next + 1) % good.size();
  return Status::kOk;
}

// Leaves the head and rotation position alone, unlike ReadId. Any condition that would be an error
// there gives an empty list.
std::vector<SectorId> FloppyDrive::TrackIds(uint16_t cyl, uint8_t head, Encoding enc,
                                            DataRate rate) const {
  std::vector<SectorId> ids;
  if (!p_->Ready() || cyl >= kDriveCylinders || head > 1) return ids;
  std::vector<Sector*> seen;
  if (p_->Visible(cyl, head, enc, p_->Rate(rate), &seen) != Status::kOk) return ids;
  for (Sector* s : seen)
    if (!s->idCrcError) ids.push_back(s->id);
  return ids;
}

Status FloppyDrive::FormatTrack(uint16_t cyl, uint8_t head, Encoding enc, DataRate rate,
                                const std::vector<SectorId>& ids, uint8_t fill) {
  if (!p_->Ready()) return Status::kNotReady;
  if (p_->Protected()) return Status::kWriteProtected;
  if (cyl >= kDriveCylinders || head > 1 || ids.size() > 255) return Status::kBadRequest;
  const DataRate r = p_->Rate(rate);
  Disk& d = p_->D();
  // Tested before the track is touched, so a layout that does not fit leaves the old contents
  // intact.
  if (!SectorsFit(enc, r, d.rpm, ids)) return Status::kBadRequest;
  Track& t = d.TrackAt(cyl, head);
  t.encoding = enc;
  t.rate = r;
  t.sectors.clear();
  for (const auto& id : ids) {
    Sector s;
    s.id = id;
    s.encoding = enc;
    s.data.assign(SectorBytes(id.n), fill);
    t.sectors.push_back(std::move(s));
  }
  // Formatting past the disk's current extent enlarges it: cylinder 80 on an 80-cylinder disk
  // makes it 81.
  if (cyl >= d.cylinders) d.cylinders = cyl + 1;
  if (head >= d.heads) d.heads = head + 1;
  p_->headCyl = cyl;
  // The sector list is new, so ReadId starts again from its first entry.
  p_->nextId.erase(static_cast<uint32_t>(cyl) << 1 | head);
  p_->img->dirty = true;
  return Status::kOk;
}

Status FloppyDrive::FormatTrack(uint16_t cyl, uint8_t head, Encoding enc, DataRate rate,
                                uint8_t n, uint32_t count, uint8_t fill) {
  if (count > 255 || n > 7) return Status::kBadRequest;
  std::vector<SectorId> ids;
  // Numbers sectors from 1 in physical order, with the cylinder and head of the track itself. The
  // other overload checks those two.
  for (uint32_t r = 1; r <= count; ++r)
    ids.push_back(SectorId{static_cast<uint8_t>(cyl), head, static_cast<uint8_t>(r), n});
  return FormatTrack(cyl, head, enc, rate, ids, fill);
}

Status FloppyDrive::Flush() {
  // With no image or no changes there is nothing to save, which counts as success.
  if (!p_->img || !p_->img->dirty) return Status::kOk;
  return SaveFloppyImage(*p_->img) == ImageError::kOk ? Status::kOk : Status::kIoError;
}

// Gives the usual sector count for size code n; 0 means the table has no layout for that
// combination. A k2HD disk in MFM with n of 2 gives 15, a k2DD one gives 9.
uint32_t StandardSectorsPerTrack(MediaKind kind, Encoding enc, uint8_t n) {
  const bool fm = enc == Encoding::FM;
  switch (kind) {
    case MediaKind::k8Inch:
    case MediaKind::k2HD:
      if (fm) return n == 0 ? 26 : n == 1 ? 15 : n == 2 ? 8 : 0;
      return n == 1 ? 26 : n == 2 ? 15 : n == 3 ? 8 : 0;
    case MediaKind::k2HD144:
      return !fm && n == 2 ? 18 : 0;
    case MediaKind::k2DD:
    case MediaKind::k2D:
      if (fm) return n == 0 ? 16 : 0;
      return n == 1 ? 16 : n == 2 ? 9 : n == 3 ? 5 : 0;
    case MediaKind::kUnknown: break;
  }
  return 0;
}

}  // namespace media
