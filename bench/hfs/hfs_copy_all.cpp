// Copies every file of an HFS floppy image out through the Mac file layer: mount, list each
// folder, mac2dosExp each file into OUTDIR/<file number>.
//
//     hfs_copy_all IMAGE OUTDIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hfs_copy_all IMAGE OUTDIR\n");
    return 2;
  }
  Image img(argv[1]);
  hfs::SetDriveAccess(&img);
  hfs::SetMacInfoFolder(std::string(argv[2]) + "/");
  if (macMountExp(0) || macDirExp(0)) {
    std::fprintf(stderr, "no HFS volume\n");
    return 1;
  }
  std::vector<std::string> path;
  int files = 0;
  int rc = CopyFolder(path, argv[2], &files);
  macUmountExp(0);
  return rc;
}
