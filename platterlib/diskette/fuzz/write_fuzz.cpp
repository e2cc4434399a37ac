// Creates, writes, extends, updates and deletes files on an index track made from the
// input. New extents come from the free area, so nothing may change outside the data area
// but the label sectors of the index track.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/formats.h"
#include "platform/media/media.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/diskette/fuzz/fuzz_setup.h"
#include "platterlib/driver/rawfddio.h"

namespace {

using dfuzz::kDev;
constexpr size_t kTrack0 = 26 * 128, kTrack = 26 * 256;
constexpr size_t kSystemArea = 7 * 128;                      // head 0, sectors 1-7
constexpr size_t kDataEnd = kTrack0 + (75 * 2 - 1) * kTrack;  // (75, 0, 1)

using dfuzz::WriteFile;

struct Setup : dfuzz::Setup {
  Setup() : dfuzz::Setup("diskette_wfuzz_") {}
};

// The parameters of the run, taken from the front of the input.
struct Params {
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t Next() { return at < n ? p[at++] : 0; }
};

ibfil_s* NewFile(const char* name, uint16_t mode, uint16_t reclen, uint16_t blklen, int32_t maxrec) {
  auto* f = new ibfil_s{};
  f->dev = kDev;
  std::memset(f->name, ' ', 17);
  std::memcpy(f->name, name, std::strlen(name));
  f->mode = mode;
  f->reclen = reclen;
  f->blklen = blklen;
  f->maxrec = maxrec;
  return f;
}

// Writes count records, in sequence or at record numbers from the input.
void Write(ibfil_s* f, Params& q, int count, bool sequential) {
  std::vector<uint8_t> rec(f->reclen ? f->reclen : 1, 0xC1);
  for (int i = 0; i < count; ++i) {
    rec[0] = static_cast<uint8_t>(i);
    if (sequential) {
      if (ib_swrite(f, rec.data()) != 0) break;
    } else {
      ib_write(f, q.Next() | (q.Next() << 8), rec.data());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  constexpr size_t kParams = 24;
  if (size < kParams) return 0;
  Params q{data, kParams};
  data += kParams;
  size -= kParams;
  const uint8_t flags = q.Next();
  const media::RawGeometry* g = media::RawGeometryByName("8mfm256");
  std::vector<uint8_t> img(g->ImageBytes(), 0x40);
  if (img.size() <= kDataEnd) __builtin_trap();
  std::memcpy(img.data(), data, std::min(size, img.size()));
  uint8_t* vol1 = img.data() + 6 * 128;
  static const uint8_t kVol1[4] = {0xE5, 0xD6, 0xD3, 0xF1};  // "VOL1" in EBCDIC
  std::memcpy(vol1, kVol1, 4);
  vol1[71] = 0xD4;  // "M"
  vol1[75] = 0xF1;  // density 1, the geometry of the image
  WriteFile(setup.image, img.data(), img.size());

  codes::ResetState();
  diskette::ResetState();
  BeginRAWFDDIO(0);
  ibm_itype(flags & 1, flags & 2 ? 1 : 0, flags & 4 ? 1 : 0);
  itype_skip_byte(static_cast<int16_t>(q.Next() % 64));
  ibv_init(kDev);

  ibfil_s* d = NewFile("", 0, 0, 0, 0);
  if (flags & 8) ib_data_unlnk(d);
  char name[17];
  if ((flags & 16) && ib_get_first(kDev, name) == 0) {
    std::memcpy(d->name, name, 17);
    ib_unlnk(d);
  }
  delete d;

  static const uint16_t kModes[] = {1, 2, 3, 5};
  const uint16_t reclen = static_cast<uint16_t>(1 + (q.Next() | (q.Next() << 8)) % 1200);
  const uint16_t blklen = static_cast<uint16_t>(reclen * (1 + q.Next() % 8));
  ibfil_s* f = NewFile("FZNEW", kModes[q.Next() % 4], reclen, blklen, q.Next() % 40);
  if (ib_open(f) == 0) {
    Write(f, q, q.Next() % 100, flags & 32);
    ib_close(f);
  }
  // Extended and updated in place: only the new file, whose extent came from the free area.
  for (uint16_t mode : {uint16_t(4), uint16_t(6)}) {
    f->mode = mode;
    if (ib_open(f) == 0) {
      Write(f, q, q.Next() % 60, mode == 4);
      ib_close(f);
    }
  }
  ibfil_s* a = NewFile("FZALLOC", 1, reclen, blklen, 1 + q.Next() % 50);
  ib_alloc(a);
  if (flags & 64) ib_unlnk(f);
  delete a;
  delete f;
  ibv_term(kDev);
  ibm_itype(0, 0, 0);

  std::vector<uint8_t> after;
  if (!media::ReadWholeFile(setup.image, &after) || after.size() != img.size()) __builtin_trap();
  if (std::memcmp(after.data(), img.data(), kSystemArea) != 0) __builtin_trap();
  if (std::memcmp(after.data() + kDataEnd, img.data() + kDataEnd, img.size() - kDataEnd) != 0) __builtin_trap();
  return 0;
}
