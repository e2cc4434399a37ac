// Copies every file of an HFS floppy image out through the Mac file layer: mount, list each
// folder, mac2dosExp each file into OUTDIR/<file number>.
//
//     hfs_copy_all [--via library|image|floppy] IMAGE OUTDIR
//
// library: the HFS layer over the image file itself; image: IMAGE is a .BIN on the front end's
// image drive; floppy: IMAGE is the diskette of a simulated 1.44 MB drive A:, read through the
// front end and the NT 5 back end. The simulated drive's settle waits are counted, not slept,
// and printed on stderr.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"
#include "judgekit/tests/sim_world.h"

namespace {

class Image : public hfs::DriveAccess {
 public:
  explicit Image(const char* p) : path_(p) {}
  bool IsImageDrive(int16_t) override { return true; }
  hfs::BlockDevice* Open(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t* err) override {
    if (!dev_.Open(path_, true)) {
      *err = 6;
      return nullptr;
    }
    return &dev_;
  }
  int16_t Close(hfs::BlockDevice*) override { return dev_.Close(); }

 private:
  std::string path_;
  hfs::FileDevice dev_;
};

int CopyFolder(std::vector<std::string>& path, const std::string& out, int* files) {
  std::vector<char> names(path.size() * 32 + 1, 0);
  for (size_t i = 0; i < path.size(); ++i) std::memcpy(&names[i * 32], path[i].data(), path[i].size());
  setWpReadWriteFolderMac(0, names.data(), static_cast<int16_t>(path.size()), 31);
  std::vector<uint8_t> entries(hfs::kEntrySize * 2000);
  int16_t n = macListExp(0, entries.data(), 0, nullptr);
  std::vector<std::string> sub;
  for (int16_t i = 0; i < n; ++i) {
    const uint8_t* e = &entries[static_cast<size_t>(i) * hfs::kEntrySize];
    if (e[428] == 1) {
      sub.emplace_back(reinterpret_cast<const char*>(e + 4));
      continue;
    }
    uint16_t num;
    std::memcpy(&num, e + 2, 2);
    std::string dst = out + "/" + std::to_string(num);
    if (int16_t rc = mac2dosExp(0, static_cast<int16_t>(num), dst.c_str())) {
      std::fprintf(stderr, "file %u: %d\n", num, rc);
      return 1;
    }
    ++*files;
  }
  for (const std::string& s : sub) {
    path.push_back(s);
    if (CopyFolder(path, out, files)) return 1;
    path.pop_back();
    setWpReadWriteFolderMac(0, names.data(), static_cast<int16_t>(path.size()), 31);
  }
  return 0;
}

uint64_t g_waits = 0;
void CountWait(uint32_t ms) { g_waits += ms; }

}  // namespace

int main(int argc, char** argv) {
  std::string via = "library";
  if (argc == 5 && std::strcmp(argv[1], "--via") == 0) {
    via = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 3 || (via != "library" && via != "image" && via != "floppy")) {
    std::fprintf(stderr, "usage: hfs_copy_all [--via library|image|floppy] IMAGE OUTDIR\n");
    return 2;
  }
  const std::string out = argv[2];
  Image img(argv[1]);
  std::unique_ptr<jksim::World> world;
  if (via == "library") {
    hfs::SetDriveAccess(&img);
  } else {
    sysclock::SetPauseHook(CountWait);
    // The simulated PC's folders (ZQLIB.INI and the like) apart from the copies.
    const std::string sys = out + ".sys";
    if (mkdir(sys.c_str(), 0755) != 0 && errno != EEXIST) {
      std::perror(sys.c_str());
      return 1;
    }
    world = std::make_unique<jksim::World>(sys);
    const std::string ini = via == "floppy" ? std::string("[system]\nos = nt5\nfloppydriver = zqflpy\n"
                                                          "[A]\nkind = floppy35\ndiskette = ") + argv[1] + "\n"
                                            : std::string("[system]\nos = nt5\n");
    if (!world->Use(ini, 23)) {
      std::fprintf(stderr, "devices.ini refused\n");
      return 1;
    }
    int16_t r = via == "floppy" ? attachDisk(0) : setFdIoMode(0, 5, argv[1]);
    if (r != 0 || (via == "floppy" && setFdIoMode(0, 0x0F17, "") < 0) || startDisk() != 0) {
      std::fprintf(stderr, "drive A: not ready: %d\n", r);
      return 1;
    }
  }
  hfs::SetMacInfoFolder(out + "/");
  if (macMountExp(0) || macDirExp(0)) {
    std::fprintf(stderr, "no HFS volume\n");
    return 1;
  }
  std::vector<std::string> path;
  int files = 0;
  int rc = CopyFolder(path, out, &files);
  macUmountExp(0);
  if (via == "floppy") detachDisk(0);
  if (via == "image") clrFdIoMode(0);
  if (world) std::fprintf(stderr, "settle waits counted, not slept: %llu ms\n",
                          static_cast<unsigned long long>(g_waits));
  return rc;
}
