/*
 * Gives tests floppy drives backed by image files, and loads prepared volumes with their expected
 * listings. While an ImageDrives object lives it is the registered drive access: Add enters a
 * drive in the map, Open creates a device on its image, and Close has to follow to free it.
 * LoadMadeVolume reads a text listing into folders and items, and the remaining helpers copy an
 * image and split a Mac date into its parts.
 */
#include "hfs_env.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "floppyio/front/hfs/maclayer.h"
#include "testsupport/testsupport.h"

namespace hfstest {

// The map is filled with -1 before it is registered, because a negative drive ends it. Add later
// writes straight into map_ and does not register it again.
ImageDrives::ImageDrives() {
  for (int16_t& v : map_) v = -1;
  hfs::SetDriveAccess(this);
  macSetDriveMapExp(map_);
}

// Withdraws both registrations, since the object and its map_ are about to go.
ImageDrives::~ImageDrives() {
  hfs::SetDriveAccess(nullptr);
  macSetDriveMapExp(nullptr);
}

void ImageDrives::Add(int16_t drive, const std::string& path, int16_t kind, bool readOnly) {
  drives_[drive] = {path, readOnly};
  // Finds the drive's own entry or the first free one, so adding a drive twice replaces it. The
  // search stops at entry 25, the last of the 26.
  int i = 0;
  while (i < 25 && map_[5 * i] >= 0 && map_[5 * i] != drive) ++i;
  map_[5 * i] = drive;
  map_[5 * i + 1] = kind;
  map_[5 * i + 2] = 0;
  map_[5 * i + 3] = 0;
  map_[5 * i + 4] = 0;
}

// The drive number alone selects the image; kind, adapter, target and LUN are ignored. An unknown
// drive and an image that will not open both give error 6, and opens counts only successes. The
// caller returns the device through Close.
hfs::BlockDevice* ImageDrives::Open(int16_t drive, int16_t, int16_t, int16_t, int16_t, int16_t* err) {
  auto it = drives_.find(drive);
  if (it == drives_.end()) {
    *err = 6;
    return nullptr;
  }
  auto* dev = new hfs::FileDevice;
  if (!dev->Open(it->second.path, it->second.readOnly)) {
    delete dev;
    *err = 6;
    return nullptr;
  }
  ++opens;
  return dev;
}

int16_t ImageDrives::Close(hfs::BlockDevice* dev) {
  ++closes;
  // The cast holds because Open hands out nothing but FileDevice objects. The close's result is
  // taken before the delete.
  auto* f = static_cast<hfs::FileDevice*>(dev);
  int16_t rc = f->Close();
  delete f;
  return rc;
}

// The stamp file tells whether the volumes are there; without it the path is empty and
// LoadMadeVolume returns false.
std::string VolumesDir() {
  std::string dir = testsupport::BinaryDir() + "/hfs-volumes";
  std::ifstream stamp(dir + "/stamp");
  return stamp ? dir : std::string();
}

namespace {

// Runs of blanks between columns are skipped, but only one is removed before the rest, so a name
// keeps its own leading blanks. A line that is too short yields empty fields, and the loop still
// ends.
std::vector<std::string> Fields(const std::string& line, size_t n, std::string* rest) {
  std::vector<std::string> out;
  size_t p = 0;
  while (out.size() < n) {
    while (p < line.size() && line[p] == ' ') ++p;
    size_t e = line.find(' ', p);
    if (e == std::string::npos) e = line.size();
    out.push_back(line.substr(p, e - p));
    p = e;
  }
  // One blank separates the last field from the name.
  *rest = p < line.size() ? line.substr(p + 1) : std::string();
  return out;
}

// "4142" gives "AB"; an odd last digit is ignored.
std::string Unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace

// A "D" line with a hex path opens a folder, and the lines after it are that folder's items. Items
// before the first "D" are skipped.
bool LoadMadeVolume(const std::string& name, MadeVolume* out) {
  std::string dir = VolumesDir();
  if (dir.empty()) return false;
  std::ifstream in(dir + "/" + name + ".list", std::ios::binary);
  if (!in) return false;
  out->image = dir + "/" + name + ".img";
  out->filesDir = dir + "/" + name + ".files";
  out->folders.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("D ", 0) == 0 || line == "D") {
      ListedFolder f;
      std::string path = Unhex(line.size() > 2 ? line.substr(2) : "");
      size_t p = 0;
      // "A:B" gives the parts "A" and "B". An empty path is kept out of the loop, so a bare "D"
      // has no parts instead of one empty part.
      while (!path.empty() && p <= path.size()) {
        size_t c = path.find(':', p);
        if (c == std::string::npos) c = path.size();
        f.path.push_back(path.substr(p, c - p));
        p = c + 1;
      }
      out->folders.push_back(f);
      continue;
    }
    if (out->folders.empty()) continue;
    std::string rest;
    // Two columns are enough to tell the kind: a folder line has seven before the name, a file
    // line eight, so the line is split again.
    std::vector<std::string> two = Fields(line, 2, &rest);
    Listed l;
    l.id = static_cast<uint32_t>(std::stoul(two[0]));
    if (two[1][0] == 'd') {
      std::vector<std::string> f = Fields(line, 7, &rest);
      l.folder = true;
      l.month = f[4];
      l.day = f[5];
      l.timeOrYear = f[6];
      // Years are shown after two blanks.
      l.name = rest.size() && rest[0] == ' ' && f[6].find(':') == std::string::npos ? rest.substr(1) : rest;
    } else {
      std::vector<std::string> f = Fields(line, 8, &rest);
      // The third column holds four characters of type, one separator and four of creator.
      l.type = f[2].substr(0, 4);
      l.creator = f[2].substr(5, 4);
      l.rsrcLen = static_cast<uint32_t>(std::stoul(f[3]));
      l.dataLen = static_cast<uint32_t>(std::stoul(f[4]));
      l.month = f[5];
      l.day = f[6];
      l.timeOrYear = f[7];
      l.name = rest;
    }
    out->folders.back().items.push_back(l);
  }
  return true;
}

std::string CopyImage(const std::string& image, const std::string& dir) {
  std::string dst = dir + "/" + image.substr(image.find_last_of('/') + 1);
  std::ifstream src(image, std::ios::binary);
  std::ofstream out(dst, std::ios::binary);
  out << src.rdbuf();
  return dst;
}

// Cuts MacDateText by position, and stoi drops the day's leading zero. For 90060, a day and 3660
// seconds, the parts are "Jan", "2", "01:01" and "1904".
void HlsDate(uint32_t macDate, std::string* month, std::string* day, std::string* hm, std::string* year) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string t = hfs::MacDateText(macDate);  // YYYY/MM/DD
  int m = std::stoi(t.substr(5, 2));
  *month = kMonths[m - 1];
  *day = std::to_string(std::stoi(t.substr(8, 2)));
  *year = t.substr(0, 4);
  char buf[8];
  uint32_t s = macDate % 86400;
  std::snprintf(buf, sizeof buf, "%02u:%02u", s / 3600, s / 60 % 60);
  *hm = buf;
}

}  // namespace hfstest
