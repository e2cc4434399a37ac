// The judgement over a simulated floppy whose layout and sector bytes come from the input:
//   byte 0   the layout (one of the geometries the judges know, and a few they do not)
//   byte 1   bits 0-1 the density mode (3: mode 7, refused), bit 2 the machine type 1 instead
//            of 23, bit 3 a USB floppy instead of the standard drive
//   rest     the sectors' bytes in raw order (cylinder, head, sector); the rest of the disk 0xE5
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "floppyio/front/fdio.h"
#include "floppyio/front/front.h"
#include "floppyio/w2k/w2k.h"
#include "judgekit/internal.h"
#include "judgekit/judgekit.h"
#include "judgekit/tests/sim_world.h"
#include "platform/devices/simulated.h"
#include "platform/media/formats.h"
#include "platform/media/image.h"
#include "outside/faultbox/faultbox.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/host_file.h"
#include "sysroster/zqini.h"

namespace {

struct Zone {
  media::Encoding enc;
  uint8_t n, spt;
};
struct Layout {
  media::MediaKind kind;
  uint16_t cyls;
  media::DataRate rate;
  uint16_t rpm;
  Zone z0, z1, z2;
};
constexpr auto FM = media::Encoding::FM;
constexpr auto MFM = media::Encoding::MFM;
const Layout kLayouts[] = {
    {media::MediaKind::k2HD144, 80, media::DataRate::k500, 300, {MFM, 2, 18}, {MFM, 2, 18}, {MFM, 2, 18}},
    {media::MediaKind::k2DD, 80, media::DataRate::k250, 300, {MFM, 2, 9}, {MFM, 2, 9}, {MFM, 2, 9}},
    {media::MediaKind::k2DD, 80, media::DataRate::k250, 300, {MFM, 2, 8}, {MFM, 2, 8}, {MFM, 2, 8}},
    {media::MediaKind::k2DD, 80, media::DataRate::k250, 300, {MFM, 1, 16}, {MFM, 1, 16}, {MFM, 1, 16}},
    {media::MediaKind::k2DD, 80, media::DataRate::k250, 300, {MFM, 3, 5}, {MFM, 3, 5}, {MFM, 3, 5}},
    {media::MediaKind::k2DD, 80, media::DataRate::k250, 300, {MFM, 1, 16}, {MFM, 1, 16}, {MFM, 3, 5}},
    {media::MediaKind::k2DD, 80, media::DataRate::k250, 300, {FM, 0, 16}, {MFM, 1, 16}, {MFM, 1, 16}},
    {media::MediaKind::k2HD, 80, media::DataRate::k500, 360, {MFM, 2, 15}, {MFM, 2, 15}, {MFM, 2, 15}},
    {media::MediaKind::k2HD, 77, media::DataRate::k500, 360, {MFM, 3, 8}, {MFM, 3, 8}, {MFM, 3, 8}},
    {media::MediaKind::k2HD, 77, media::DataRate::k500, 360, {FM, 0, 26}, {MFM, 1, 26}, {MFM, 1, 26}},
    {media::MediaKind::k2HD, 77, media::DataRate::k500, 360, {FM, 0, 26}, {MFM, 1, 26}, {MFM, 3, 8}},
    {media::MediaKind::k2DD, 80, media::DataRate::k250, 300, {MFM, 2, 9}, {MFM, 0, 0}, {MFM, 2, 9}},
};


std::string TempFolder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/judge_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static jksim::World world(TempFolder());
  const Layout& l = kLayouts[data[0] % (sizeof kLayouts / sizeof kLayouts[0])];
  const uint8_t flags = data[1];
  media::Disk disk;
  disk.kind = l.kind;
  disk.cylinders = l.cyls;
  disk.rate = l.rate;
  disk.rpm = l.rpm;
  size_t at = 2;
  // The judges read no further than cylinder 40: the tracks past it are left out.
  for (uint16_t c = 0; c < l.cyls && c <= 40; ++c)
    for (uint8_t h = 0; h < 2; ++h) {
      const Zone& z = c == 0 ? (h == 0 ? l.z0 : l.z1) : l.z2;
      if (z.spt == 0) continue;
      media::Track& t = disk.TrackAt(c, h);
      t.encoding = z.enc;
      t.rate = l.rate;
      for (uint8_t r = 1; r <= z.spt; ++r) {
        media::Sector s;
        s.id = {static_cast<uint8_t>(c), h, r, z.n};
        s.encoding = z.enc;
        s.data.assign(media::SectorBytes(z.n), 0xE5);
        for (size_t i = 0; i < s.data.size() && at < size; ++i) s.data[i] = data[at++];
        t.sectors.push_back(std::move(s));
      }
    }
  std::vector<uint8_t> bytes;
  if (media::WriteD88({disk}, &bytes) != media::ImageError::kOk) return 0;
  const std::string img = TempFolder() + "/f.d88";
  if (!media::WriteFileAtomic(img, bytes.data(), bytes.size())) return 0;

  std::string ini = std::string("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = ") +
                    ((flags & 8) ? "usbfloppy" : "floppy35") + "\ndiskette = f.d88\n";
  if (!world.Use(ini, (flags & 4) ? 1 : 23)) return 0;
  judgekit::ResetForTests();
  faultbox::StartTestMode({});

  JudgeResult r[kJudgeRows];
  for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
  FdDiskParm z[3];
  std::memset(z, 0, sizeof z);
  int16_t type = 0, used = 0;
  const int16_t mode = (flags & 3) == 3 ? 7 : (flags & 3);
  jud_exe_auto(0, &type, z, r, mode, &used);
  char out[128];
  getFdTypeJudge(type, r, out);
  getFdBaitaiStr(type, r, out);

  return 0;
}
