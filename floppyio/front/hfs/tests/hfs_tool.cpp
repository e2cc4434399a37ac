// Runs the Mac file layer on an image file for the outside checks (hfs_peer.py):
//
//     hfs_tool IMAGE KIND < COMMANDS
//     hfs_tool --macinfo FOLDER        loads the MACINFO lists of FOLDER (merging a newer master)
//
// Commands, one a line (folders and names in hex, folders as names joined by ':'):
//     put FOLDER NAME SRC TYPE CREATOR   dos2macExp
//     putauto FOLDER NAME SRC            dos2macExp with getMacFileType's type and creator
//                                        (MACINFO lists of the folder in $HFS_TOOL_MACINFO)
//     get FOLDER ID OUT                  mac2dosExp
//     ls FOLDER                          every file and folder: "id f|d datalen rsrclen type creator name-hex"
//     list FOLDER                        macListExp's entries: "id f|d datalen name-hex"
// Each command answers "ok" or "err N" (ls and list print their lines first).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"

namespace {

// Whatever drive or kind is asked for, the same image file is opened, because the tool works on
// one volume. Open gives the caller a new FileDevice that must come back through Close, where it
// is deleted. IsImageDrive answers false, so the access kind comes from the drive map that main
// fills.
class OneImage : public hfs::DriveAccess {
 public:
  explicit OneImage(std::string path) : path_(std::move(path)) {}
  bool IsImageDrive(int16_t) override { return false; }
  hfs::BlockDevice* Open(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t* err) override {
    auto* d = new hfs::FileDevice;
    if (!d->Open(path_, false)) {
      delete d;
      *err = 6;
      return nullptr;
    }
    return d;
  }
  int16_t Close(hfs::BlockDevice* dev) override {
    // The cast holds because Open creates nothing but FileDevice objects. The result of closing is
    // kept before the delete so that it can still be returned.
    auto* f = static_cast<hfs::FileDevice*>(dev);
    int16_t rc = f->Close();
    delete f;
    return rc;
  }

 private:
  std::string path_;
};

std::string Unhex(const std::string& h) {
  std::string out;
  // Takes two digits for each byte and drops a lone last digit, as i + 1 must stay below the size:
  // "4a6" gives "J".
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps c >> 4 between 0 and 15. With a signed char, a Mac byte from 0x80 up
  // would give a negative index; 0x8A comes out as "8a".
  for (unsigned char c : s) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

// Makes the folder current on drive 0, so that the copy and list calls that follow work in it. "-"
// stands for the root, since an empty field could not be read from a line split at blanks. True
// means the layer answered with the full number of names.
bool Enter(const std::string& folderHex) {
  std::string path = Unhex(folderHex == "-" ? "" : folderHex);
  std::vector<std::string> names;
  // The test with <= turns a trailing ':' into an empty last name: "A:" gives "A" and "". The
  // check for an empty path keeps the root at no names at all.
  for (size_t p = 0; !path.empty() && p <= path.size();) {
    size_t c = path.find(':', p);
    if (c == std::string::npos) c = path.size();
    names.push_back(path.substr(p, c - p));
    p = c + 1;
  }
  // Names lie in slots of 32 bytes and are cut to 31, so the zero fill ends each one. The extra
  // byte keeps the buffer from being empty for the root; two names take 65 bytes.
  std::vector<char> buf(names.size() * 32 + 1, 0);
  for (size_t i = 0; i < names.size(); ++i) std::memcpy(&buf[i * 32], names[i].data(), std::min<size_t>(31, names[i].size()));
  return setWpReadWriteFolderMac(0, buf.data(), static_cast<int16_t>(names.size()), 31) ==
         static_cast<int16_t>(names.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--macinfo") {
    // Setting the folder does not read the lists; the look-up after it does, and its result
    // becomes the exit code.
    hfs::SetMacInfoFolder(std::string(argv[2]) + "/");
    char ext[16], desc[300];
    int16_t rc = getWinFileExt("TEXT", "ttxt", ext, desc);
    std::printf("%d %s|%s\n", rc, ext, desc);
    return rc;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: hfs_tool IMAGE KIND < COMMANDS\n");
    return 2;
  }
  if (const char* info = std::getenv("HFS_TOOL_MACINFO")) hfs::SetMacInfoFolder(std::string(info) + "/");
  OneImage access(argv[1]);
  hfs::SetDriveAccess(&access);
  int16_t map[26 * 5];
  // Everything but the first two entries stays -1. Those two describe drive 0, which all later
  // calls use, with the access kind from the command line.
  for (int16_t& v : map) v = -1;
  map[0] = 0;
  map[1] = static_cast<int16_t>(std::atoi(argv[2]));
  macSetDriveMapExp(map);
  int16_t rc = macMountExp(0);
  if (rc == 0) rc = macDirExp(0);
  if (rc) {
    std::printf("err %d\n", rc);
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd, folder;
    in >> cmd >> folder;
    if (!Enter(folder)) {
      std::printf("err folder\n");
      continue;
    }
    if (cmd == "put") {
      std::string name, src, type, creator;
      in >> name >> src >> type >> creator;
      rc = dos2macExp(0, src.c_str(), Unhex(name).c_str(), type.c_str(), creator.c_str());
    } else if (cmd == "putauto") {
      std::string name, src;
      in >> name >> src;
      char type[16], creator[16], desc[300];
      rc = getMacFileType(src.c_str(), type, creator, desc);
      if (rc == 0) rc = dos2macExp(0, src.c_str(), Unhex(name).c_str(), type, creator);
    } else if (cmd == "get") {
      int id;
      std::string out;
      in >> id >> out;
      rc = mac2dosExp(0, static_cast<int16_t>(id), out.c_str());
    } else if (cmd == "ls") {
      // Reads the catalog itself instead of calling macListExp, so files with an empty data fork
      // and the "Desktop" file, which "list" leaves out, are shown here.
      hfs::Volume& v = *hfs::SlotVolume(HFSGetVol(0));
      int64_t id = v.ResolveFolder([&] {
        std::vector<std::string> names;
        std::string path = Unhex(folder == "-" ? "" : folder);
        for (size_t p = 0; !path.empty() && p <= path.size();) {
          size_t c = path.find(':', p);
          if (c == std::string::npos) c = path.size();
          names.push_back(path.substr(p, c - p));
          p = c + 1;
        }
        return names;
      }());
      rc = id < 0 ? 6 : 0;
      if (id >= 0) {
        for (const hfs::CatRecord& r : v.Children(static_cast<uint32_t>(id))) {
          if (r.type == 1)
            std::printf("%u d 0 0 - - %s\n", r.dirId, Hex(r.key.name).c_str());
          else if (r.type == 2)
            std::printf("%u f %u %u %.4s %.4s %s\n", r.fileNum, r.dataLen, r.rsrcLen,
                        reinterpret_cast<const char*>(r.fileType), reinterpret_cast<const char*>(r.creator),
                        Hex(r.key.name).c_str());
        }
      }
    } else if (cmd == "list") {
      std::vector<uint8_t> entries(hfs::kEntrySize * 4000);
      int16_t n = macListExp(0, entries.data(), 0, nullptr);
      for (int16_t i = 0; i < n; ++i) {
        const uint8_t* e = &entries[static_cast<size_t>(i) * hfs::kEntrySize];
        uint16_t num;
        uint32_t len;
        // Copied with memcpy because the fields lie at fixed offsets in a byte buffer: the number
        // at 2, the name at 4, the length at 424 and the folder mark at 428.
        std::memcpy(&num, e + 2, 2);
        std::memcpy(&len, e + 424, 4);
        std::printf("%u %c %u %s\n", num, e[428] == 1 ? 'd' : 'f', len,
                    Hex(reinterpret_cast<const char*>(e + 4)).c_str());
      }
      // rc lives across commands, so without this reset "list" would answer with the error of an
      // earlier command.
      rc = 0;
    } else {
      std::printf("err command\n");
      continue;
    }
    if (rc)
      std::printf("err %d\n", rc);
    else
      std::printf("ok\n");
    std::fflush(stdout);
  }
  macUmountExp(0);
  return 0;
}
