// Test drives over image files, and the volumes hfsutils made for the tests with what it said
// about them (make_volumes.py).
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "floppyio/front/hfs/hfs_exports.h"

namespace hfstest {

// Drives served by image files: drive -> (path, access kind).
class ImageDrives : public hfs::DriveAccess {
 public:
  ImageDrives();
  ~ImageDrives() override;
  void Add(int16_t drive, const std::string& path, int16_t kind, bool readOnly = false);
  // A drive known only as an image drive, not in the drive map.
  void AddImage(int16_t drive, const std::string& path) {
    drives_[drive] = {path, true};
    imageDrives.insert(drive);
  }
  bool IsImageDrive(int16_t drive) override { return imageDrives.count(drive) > 0; }
  std::set<int16_t> imageDrives;  // answered as image drives (access kind 0, no map entry)
  hfs::BlockDevice* Open(int16_t drive, int16_t kind, int16_t, int16_t, int16_t, int16_t* err) override;
  int16_t Close(hfs::BlockDevice* dev) override;
  int opens = 0, closes = 0;

 private:
  struct Drive {
    std::string path;
    bool readOnly;
  };
  std::map<int16_t, Drive> drives_;
  int16_t map_[26 * 5];
};

// One file or folder as hls -l -i listed it.
struct Listed {
  uint32_t id = 0;
  bool folder = false;
  std::string type, creator;  // "????" as hls shows unset bytes
  uint32_t rsrcLen = 0, dataLen = 0;
  std::string month, day, timeOrYear;
  std::string name;
};
struct ListedFolder {
  std::vector<std::string> path;  // names from the root
  std::vector<Listed> items;      // catalog order
};
struct MadeVolume {
  std::string image;
  std::string filesDir;  // hcopy -r copies by file id
  std::vector<ListedFolder> folders;
};

// The volumes folder of the build, or "" when hfsutils could not make them.
std::string VolumesDir();
// Parses NAME.list; false when the volume is missing.
bool LoadMadeVolume(const std::string& name, MadeVolume* out);
// A copy of a made image in dir (for writing).
std::string CopyImage(const std::string& image, const std::string& dir);

// "Mon", "DD", "HH:MM" or "YYYY" of a Mac date as hls shows it (UTC, as the volumes were made).
void HlsDate(uint32_t macDate, std::string* month, std::string* day, std::string* hm, std::string* year);

}  // namespace hfstest
