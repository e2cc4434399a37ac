// Converts floppy images and lists their tracks, for the outside checks.
//   mediaconv convert IN OUT d88|imd|raw [GEOMETRY]
//   mediaconv ids IN        one line a track: "C H fm|mfm RATE: c:h:r:n ..."
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/media/media.h"

using namespace media;

// Exit code 2 marks a bad command line, apart from 1 for an image that fails to open or save.
static int Usage() {
  std::fprintf(stderr, "usage: mediaconv convert IN OUT d88|imd|raw [GEOMETRY] | ids IN\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string cmd = argv[1];
  FloppyImage img;
  std::string why;
  // The input is opened before the command is checked, so an unknown command with an unreadable
  // image exits with 1, not 2.
  if (OpenFloppyImage(argv[2], OpenOptions(), &img, &why) != ImageError::kOk) {
    std::fprintf(stderr, "mediaconv: %s: %s\n", argv[2], why.c_str());
    return 1;
  }
  if (cmd == "ids") {
    Disk& d = img.disk();
    // Disk keeps tracks in any order; sorting makes the listing independent of it, while sectors
    // stay in rotational order.
    d.SortTracks();
    for (const Track& t : d.tracks) {
      if (t.sectors.empty()) continue;
      // The rate is the clock rate, so an FM track at 500 prints "fm 500" though it carries 250
      // kbit/s.
      std::printf("%u %u %s %u:", t.cyl, t.head, t.encoding == Encoding::FM ? "fm" : "mfm",
                  static_cast<unsigned>(t.rate));
      for (const Sector& s : t.sectors) std::printf(" %u:%u:%u:%u", s.id.c, s.id.h, s.id.r, s.id.n);
      std::printf("\n");
    }
    return 0;
  }
  if (cmd == "convert" && argc >= 5) {
    const std::string to = argv[4];
    if (to == "d88") {
      img.format = ImageFormat::kD88;
    } else if (to == "imd") {
      img.format = ImageFormat::kImd;
    } else if (to == "raw") {
      // Raw output needs a known geometry name; a missing or unknown one ends here, before
      // anything is saved.
      const RawGeometry* g = argc >= 6 ? RawGeometryByName(argv[5]) : nullptr;
      if (!g) return Usage();
      img.format = ImageFormat::kRaw;
      img.raw = *g;
    } else {
      return Usage();
    }
    if (SaveFloppyImage(img, argv[3], &why) != ImageError::kOk) {
      std::fprintf(stderr, "mediaconv: %s: %s\n", argv[3], why.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
