/*
 * Gives each test its own drive, backed by a temporary copy of a diskette image, and helpers to
 * prepare and inspect that image. Env resets the shared state, fixes the clock and binds the
 * driver; Insert then switches images by rewriting the driver's settings file. ImageSector and
 * PatchImage open the image through a separate FloppyDrive, so expected bytes do not depend on the
 * volume code being tested. Ascii and Ebcdic translate between test text and diskette bytes.
 */
#include "platterlib/diskette/tests/diskette_test_util.h"
#include "platterlib/reset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "platform/media/media.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/driver/rawfddio.h"

namespace dtest {
namespace {

// Replaces the driver's pause, so waits cost the tests no time.
void NoPause(uint32_t) {}
const sysclock::LocalTime kFixedDay = {2024, 3, 9, 12, 0, 0, 6};

void SetIni(const std::string& path) {
#ifdef _WIN32
  _putenv_s("RAWFDD_INI", path.c_str());
#else
  setenv("RAWFDD_INI", path.c_str(), 1);
#endif
}

}  // namespace

// Insert runs before BeginRAWFDDIO so that the settings file and RAWFDD_INI are in place when the
// driver starts. ibv_init comes last and leaves the volume allocated but not yet read.
Env::Env() {
  platter::ResetAll();
  sysclock::SetFixedTime(&kFixedDay);
  rawfddio::SetPause(NoPause);
  Insert("");
  rawfddio::SetHost(&host_);
  BeginRAWFDDIO(0);
  ibv_init(kDev);
}

// ibv_term still calls the driver through fdd_motor, so it must run before the host is removed.
Env::~Env() {
  ibv_term(kDev);
  sysclock::SetFixedTime(nullptr);
  rawfddio::SetHost(nullptr);
  rawfddio::SetPause(nullptr);
  platter::ResetAll();
}

// Tests change the copy and leave the fixture as it was. Copying again under the same name
// overwrites the earlier copy.
std::string Env::Copy(const std::string& fixture, const std::string& as) {
  std::string from = testsupport::BinaryDir() + "/diskette-fixtures/" + fixture + ".d88";
  std::string to = dir_.file((as.empty() ? fixture : as) + ".d88");
  testsupport::WriteFileBytes(to, testsupport::ReadFileBytes(from));
  return to;
}

std::string Env::InsertEmptyDiskette() {
  std::string img = Copy("blank");
  Insert(img);
  ibfil_s* d = NewFile("", 0);
  EXPECT_EQ(ib_data_unlnk(d), 0);
  FreeFile(d);
  return img;
}

void Env::Insert(const std::string& image, bool protect) {
  std::string ini = dir_.file("rawfdd.ini");
  std::string text = "[fd0]\nletter = A\nimage = " + image + "\nprotect = " + (protect ? "1" : "0") + "\n";
  testsupport::WriteFileBytes(ini, text);
  SetIni(ini);
  if (rawfddio::BoundLibrary()) dbinit();  // the driver reads its settings again
}

// The name is cut at 17 bytes, blank-padded and not upper-cased. The caller owns the result and
// hands it to FreeFile.
ibfil_s* NewFile(const char* name, uint16_t mode, uint16_t reclen, uint16_t blklen, int32_t maxrec) {
  auto* f = new ibfil_s{};
  f->dev = kDev;
  std::memset(f->name, ' ', 17);
  std::memcpy(f->name, name, std::min<size_t>(17, std::strlen(name)));
  f->mode = mode;
  f->reclen = reclen;
  f->blklen = blklen;
  f->maxrec = maxrec;
  return f;
}

// A file still open is closed first through ib_dmycls, so a test may leave without ib_close.
void FreeFile(ibfil_s* f) {
  if (f && f->open) ib_dmycls(f);
  delete f;
}

std::vector<uint8_t> ImageSector(const std::string& image, int cyl, int head, int sector, int n, bool mfm) {
  media::FloppyDrive drive;
  std::vector<uint8_t> buf(media::SectorBytes(static_cast<uint8_t>(n)));
  if (drive.InsertFile(image) != media::ImageError::kOk) return {};
  auto st = drive.Read(media::Request::At(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head),
                                          static_cast<uint8_t>(sector), static_cast<uint8_t>(n),
                                          mfm ? media::Encoding::MFM : media::Encoding::FM),
                       buf.data());
  if (st != media::Status::kOk) return {};
  return buf;
}

void PatchImage(const std::string& image, int cyl, int head, int sector, int n, bool mfm, int offset,
                const std::vector<uint8_t>& bytes) {
  media::FloppyDrive drive;
  if (drive.InsertFile(image) != media::ImageError::kOk) return;
  auto req = media::Request::At(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head),
                                static_cast<uint8_t>(sector), static_cast<uint8_t>(n),
                                mfm ? media::Encoding::MFM : media::Encoding::FM);
  std::vector<uint8_t> buf(media::SectorBytes(static_cast<uint8_t>(n)));
  drive.Read(req, buf.data());
  // bytes must fit in the sector from offset on; the rest of the sector keeps what was just read.
  std::memcpy(buf.data() + offset, bytes.data(), bytes.size());
  drive.Write(req, buf.data());
  drive.Flush();
}

std::string ImageLabel(const std::string& image, int slot, bool ebcdic) {
  std::vector<uint8_t> s;
  size_t at = 0;
  if (slot <= 18) {
    s = ImageSector(image, 0, 0, slot + 8, 0, false);
  } else {
    s = ImageSector(image, 0, 1, (slot - 19) / 2 + 1, 1, true);
    // Head 1 sectors hold two labels: slot 22 is in sector 2, and 22 - 19 = 3 is odd, so it starts
    // at byte 128.
    at = (slot - 19) % 2 ? 128 : 0;
  }
  if (s.size() < at + 79) return "";
  if (!ebcdic) return std::string(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at) + 79);
  return Ascii(s.data() + at, 79);
}

std::string Ascii(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += static_cast<char>(codes::kEbcdicToAscii[p[i]]);
  return out;
}

std::vector<uint8_t> Ebcdic(const std::string& text) {
  std::vector<uint8_t> out;
  for (char c : text) out.push_back(codes::kAsciiToEbcdic[static_cast<uint8_t>(c)]);
  return out;
}

std::vector<uint8_t> Record(const std::string& text, size_t n) {
  std::vector<uint8_t> r = Ebcdic(text);
  // 0x40 is the EBCDIC blank. Text longer than n is cut.
  r.resize(n, 0x40);
  return r;
}

}  // namespace dtest
