// The exported calls: two volume slots per process, each operation opening the drive's blocks,
// working and closing them again.
#include "floppyio/front/hfs/hfs_exports.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <vector>

#include "floppyio/front/hfs/maclayer.h"
#include "sysroster/names.h"

// One mounted drive. The folder is kept as names and looked up again by each operation, so it
// holds no catalog number that could go stale.
struct HfsVol {
  int16_t inUse = 0;
  int16_t drive = 0;
  int16_t kind = -1;
  int16_t adapter = 0, target = 0, lun = 0;
  hfs::Volume vol;
  std::vector<std::string> folder;  // the current folder as names from the root
};

namespace hfs {
namespace {

HfsVol g_slots[2];
// Borrowed, not copied: the caller's table must outlive its use here. Rows are five words: drive,
// kind, adapter, target, lun.
const int16_t* g_drvMap = nullptr;
DriveAccess* g_access = nullptr;
std::string g_macInfoFolder;
// Work files of copies this layer made; only those are followed from a copied file's text.
std::set<std::string> g_workFiles;

HfsVol* SlotOf(int16_t drive) {
  for (HfsVol& s : g_slots) {
    if (s.inUse && s.drive == drive) return &s;
  }
  return nullptr;
}

// Kinds 1 and 3 are removable media, 2 is a CD, and the rest, image drives (kind 0) among them,
// are probed as one whole volume.
Medium MediumOf(int16_t kind) {
  if (kind == 2) return Medium::kCd;
  if (kind == 1 || kind == 3) return Medium::kRemovable;
  return Medium::kWhole;
}

// Opens the slot's blocks for one operation and closes them when it goes.
class Access {
 public:
  // After construction err() is 0 exactly when a device is attached to the volume; a failed open
  // that reports no code becomes kNoCode. The slot's kind must be set beforehand, since a negative
  // one is refused.
  explicit Access(HfsVol* s) : s_(s) {
    if (!g_access || s->kind < 0) {
      err_ = kNoCode;
      return;
    }
    dev_ = g_access->Open(s->drive, s->kind, s->adapter, s->target, s->lun, &err_);
    if (dev_) {
      err_ = 0;
      s->vol.Attach(dev_);
    } else if (err_ == 0) {
      err_ = kNoCode;
    }
  }
  ~Access() { Close(); }
  // Detaches the volume before the device goes, so no pointer to a closed device stays behind.
  // Operations that write or must report a failed close call this themselves, because the
  // destructor discards the code; the later call then does nothing.
  int16_t Close() {
    if (!dev_) return 0;
    s_->vol.Attach(nullptr);
    int16_t rc = g_access->Close(dev_);
    dev_ = nullptr;
    return rc;
  }
  int16_t err() const { return err_; }

 private:
  HfsVol* s_;
  BlockDevice* dev_ = nullptr;
  int16_t err_ = 0;
};

// Reads the catalog only on first need; later operations on the slot reuse what was loaded.
int16_t Loaded(HfsVol* s) { return s->vol.loaded() ? 0 : s->vol.Load(); }

int64_t CurrentFolder(HfsVol* s) { return s->vol.ResolveFolder(s->folder); }

std::string MacInfoFolder() {
  if (!g_macInfoFolder.empty()) return g_macInfoFolder;
  char buf[1024] = {};
  exePathMake(buf);
  std::string f = buf;
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

// Cuts the text at max bytes and then adds a terminator, so out needs max + 1 bytes.
void CopyOut(char* out, const std::string& s, size_t max) {
  size_t n = std::min(s.size(), max);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

}  // namespace

void SetDriveAccess(DriveAccess* access) { g_access = access; }
void SetMacInfoFolder(const std::string& folder) { g_macInfoFolder = folder; }
Volume* SlotVolume(HfsVol* vol) { return vol ? &vol->vol : nullptr; }

}  // namespace hfs

using namespace hfs;

// Nothing thrown inside (an allocation failure, say) crosses an exported call.
#define HFS_GUARD(fail) \
  catch (const std::bad_alloc&) { return kNoMemory; } \
  catch (...) { return fail; }

extern "C" {

// Returns the drive's kind, or -1 when the map lacks it. Image drives, and all drives while no map
// is set, are kind 0 and leave vol untouched. The map ends at a negative drive number or after 26
// rows; a row 3, 1, 0, 2, 0 makes drive 3 kind 1 at adapter 0, target 2, lun 0.
int16_t HFSGetVolumeInformation(int16_t drive, HfsVol* vol) {
  if (g_access && g_access->IsImageDrive(drive)) return 0;
  if (!g_drvMap) return 0;
  for (int i = 0; i < 26; ++i) {
    const int16_t* e = g_drvMap + 5 * i;
    if (e[0] < 0) break;
    if (e[0] == drive) {
      if (vol) {
        vol->adapter = e[2];
        vol->target = e[3];
        vol->lun = e[4];
      }
      return e[1];
    }
  }
  return -1;
}

// Takes a free slot, resets it, finds the drive's kind and probes the medium. The catalog is not
// read here but by macDirExp or the first operation that needs it. An error from the map, the
// probe or the close gives the slot back.
int16_t HFSMount(int16_t drive) try {
  HfsVol* s = nullptr;
  for (HfsVol& x : g_slots) {
    if (!x.inUse) {
      s = &x;
      break;
    }
  }
  if (!s) return kNoSlot;
  s->inUse = 1;
  s->drive = drive;
  s->kind = -1;
  s->vol = Volume{};
  s->folder.clear();
  int16_t kind = HFSGetVolumeInformation(drive, s);
  if (kind < 0) {
    s->inUse = 0;
    return kNotInMap;
  }
  // Must come before Access, which refuses the -1 set above.
  s->kind = kind;
  Access a(s);
  int16_t rc = a.err();
  if (rc == 0) rc = s->vol.Probe(MediumOf(kind));
  int16_t crc = a.Close();
  if (rc == 0) rc = crc;
  if (rc) s->inUse = 0;
  return rc;
}
HFS_GUARD(kNoCode)

int16_t HFSUnmount(int16_t drive) {
  HfsVol* s = SlotOf(drive);
  if (!s) return 2;
  s->vol = Volume{};
  s->folder.clear();
  s->inUse = 0;
  return 0;
}

// The pointer leads into the static slots: it stays valid after an unmount, but the slot may by
// then belong to another drive.
HfsVol* HFSGetVol(int16_t drive) { return SlotOf(drive); }

void macSetDriveMapExp(const void* map) { g_drvMap = static_cast<const int16_t*>(map); }

// Swaps the two bytes: 0x1234 becomes 0x3412.
uint16_t GetIntelWord(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }

// Sets bit 0 for an Apple driver descriptor in block 0 and bit 1 for an ISO 9660 volume
// descriptor, so a hybrid disc gives 3. flags may be null.
int16_t macCDCheck(HfsVol* vol, int16_t* flags) try {
  if (flags) *flags = 0;
  if (!vol || !vol->inUse) return kNoCode;
  Access a(vol);
  if (a.err()) return a.err();
  uint8_t b[2048];
  int16_t rc = vol->vol.device()->Read(0, 4, b);
  if (rc) return rc;
  if (b[0] == 'E' && b[1] == 'R' && flags) *flags |= 1;
  // ISO 9660 descriptors start at 2048-byte sector 16, which is 512-byte block 64.
  rc = vol->vol.device()->Read(64, 4, b);
  if (rc == 0 && b[0] == 1 && std::memcmp(b + 1, "CD001", 5) == 0 && flags) *flags |= 2;
  return rc;
}
HFS_GUARD(kNoCode)

int16_t macMountExp(int16_t drive) { return HFSMount(drive); }
int16_t macUmountExp(int16_t drive) { return HFSUnmount(drive); }

int16_t macDirExp(int16_t drive) try {
  HfsVol* s = SlotOf(drive);
  if (!s) return kNoCode;
  Access a(s);
  if (a.err()) return a.err();
  // Loads even when a catalog is already held, unlike Loaded, so this call is the way to reread a
  // medium.
  int16_t rc = s->vol.Load();
  int16_t crc = a.Close();
  return rc ? rc : crc;
}
HFS_GUARD(kNoCode)

int16_t setWpReadWriteFolderMac(int16_t drive, const char* names, int16_t count, int16_t nameLen) try {
  HfsVol* s = SlotOf(drive);
  if (!s || count < 0 || nameLen < 0) return kNoCode;
  // Names lie in cells of nameLen + 1 bytes, 4096 bytes at most in all: with nameLen 31, name 2
  // starts at byte 64. Nothing is looked up here, so a folder that does not exist shows only in
  // the next operation.
  if (static_cast<int32_t>(count) * (nameLen + 1) > 4096) return kNoCode;
  s->folder.clear();
  for (int16_t i = 0; i < count; ++i) {
    const char* p = names + static_cast<size_t>(i) * (nameLen + 1);
    s->folder.emplace_back(p, strnlen(p, static_cast<size_t>(nameLen)));
  }
  return count;
}
HFS_GUARD(kNoCode)

int16_t macListExp(int16_t drive, void* entries, int16_t, const char* const* filters) try {
  HfsVol* s = SlotOf(drive);
  // Every failure gives 0, the same as an empty folder. The caller's buffer needs kEntrySize bytes
  // for each entry listed.
  if (!s) return 0;
  Access a(s);
  if (a.err() || Loaded(s)) return 0;
  int64_t folder = CurrentFolder(s);
  if (folder < 0) return 0;
  MacInfo info;
  bool haveInfo = info.Load(MacInfoFolder()) == 0;
  auto* out = static_cast<uint8_t*>(entries);
  int16_t count = 0;
  for (const CatRecord& r : s->vol.Children(static_cast<uint32_t>(folder))) {
    uint8_t* e = out + static_cast<size_t>(count) * kEntrySize;
    if (r.type == 1) {
      FillFolderEntry(e, r);
      ++count;
      continue;
    }
    // Files with an empty data fork are left out, as is the Finder's Desktop file.
    if (r.type != 2 || r.dataLen == 0 || r.key.name == "Desktop") continue;
    if (filters) {
      bool match = false;
      for (const char* const* f = filters; *f; ++f) {
        // A filter shorter than four characters matches as a prefix: TE accepts TEXT. The list
        // ends with a null pointer.
        if (std::strncmp(reinterpret_cast<const char*>(r.fileType), *f, std::min<size_t>(4, std::strlen(*f))) == 0)
          match = true;
      }
      if (!match) continue;
    }
    std::string ext, text;
    if (haveInfo) {
      char t[5] = {}, c[5] = {};
      std::memcpy(t, r.fileType, 4);
      std::memcpy(c, r.creator, 4);
      info.WinFileExt(t, c, &ext, &text);
    }
    FillFileEntry(e, r, text);
    ++count;
  }
  return count;
}
HFS_GUARD(0)

int16_t mac2dosExp(int16_t drive, int16_t fileNum, const char* path) try {
  HfsVol* s = SlotOf(drive);
  if (!s) return kNoCode;
  Access a(s);
  if (a.err()) return a.err();
  int16_t rc = Loaded(s);
  if (rc) return rc;
  int64_t folder = CurrentFolder(s);
  if (folder < 0 || fileNum < 0) return kNoFile;
  CatRecord r;
  rc = s->vol.FindByNumber(static_cast<uint32_t>(folder), static_cast<uint32_t>(fileNum), &r);
  if (rc) return rc;
  rc = s->vol.ReadDataFork(r, std::string(path));
  int16_t crc = a.Close();
  return rc ? rc : crc;
}
HFS_GUARD(kNoCode)

int16_t dos2macExp(int16_t drive, const char* path, const char* macName, const char* type, const char* creator) try {
  HfsVol* s = SlotOf(drive);
  if (!s) return kNoCode;
  // The Windows file is opened and measured before the drive, so a bad path never touches the
  // medium.
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return kWinFile;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  if (std::fseek(f, 0, SEEK_END) != 0) return kWinFile;
  long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return kWinFile;
  Access a(s);
  if (a.err()) return a.err();
  int16_t rc = Loaded(s);
  if (rc) return rc;
  int64_t folder = CurrentFolder(s);
  if (folder < 0) return kNoFile;
  uint8_t t[4], c[4];
  // Exactly four bytes are read from each; no terminator is needed.
  std::memcpy(t, type, 4);
  std::memcpy(c, creator, 4);
  rc = s->vol.WriteFile(static_cast<uint32_t>(folder), macName, f, static_cast<uint64_t>(size), t, c, MacNow(),
                        nullptr);
  // The blocks are closed even after a failed write, and the write's code takes precedence over
  // that of the close.
  int16_t crc = a.Close();
  return rc ? rc : crc;
}
HFS_GUARD(kNoCode)

int16_t macAccExp(int16_t drive, const char* macName) try {
  HfsVol* s = SlotOf(drive);
  if (!s) return kNoCode;
  Access a(s);
  if (a.err()) return a.err();
  int16_t rc = Loaded(s);
  if (rc) return rc;
  int64_t folder = CurrentFolder(s);
  CatRecord r;
  // A folder of that name counts as no file.
  if (folder < 0 || s->vol.FindByName(static_cast<uint32_t>(folder), macName, &r) || r.type != 2) return kNoFile;
  return 0;
}
HFS_GUARD(kNoCode)

int16_t macGetFileTypeExp(int16_t drive, int16_t fileNum, char* type, char* creator) try {
  HfsVol* s = SlotOf(drive);
  if (!s) return kNoCode;
  Access a(s);
  if (a.err()) return a.err();
  int16_t rc = Loaded(s);
  if (rc) return rc;
  int64_t folder = CurrentFolder(s);
  CatRecord r;
  if (folder < 0 || fileNum < 0 ||
      s->vol.FindByNumber(static_cast<uint32_t>(folder), static_cast<uint32_t>(fileNum), &r))
    return kNoFile;
  // Both buffers need five bytes, four for the code and one for the terminator.
  std::memcpy(type, r.fileType, 4);
  type[4] = 0;
  std::memcpy(creator, r.creator, 4);
  creator[4] = 0;
  return 0;
}
HFS_GUARD(kNoCode)

int16_t macCopyExp(int16_t srcDrive, int16_t fileNum, int16_t dstDrive, const char* macName, char* path) try {
  // Copies through a Windows file. For drive 22 the data goes to a work file beside path, file 7
  // using $$0007MAC_COPY_FILE.TMP; the file at path then holds only that name, and path itself is
  // overwritten with it, so it needs 260 bytes. Other targets copy to path directly.
  std::string p = path;
  std::string work;
  int16_t rc;
  if (dstDrive == 22) {
    size_t sep = p.find_last_of("\\/");
    char name[64];
    std::snprintf(name, sizeof name, "$$%04dMAC_COPY_FILE.TMP", fileNum);
    work = (sep == std::string::npos ? std::string() : p.substr(0, sep + 1)) + name;
    rc = mac2dosExp(srcDrive, fileNum, work.c_str());
    if (rc) return rc;
    // Remembered only once the copy has succeeded, and only for the life of the process.
    g_workFiles.insert(work);
  } else {
    rc = mac2dosExp(srcDrive, fileNum, p.c_str());
    if (rc) return rc;
    // The copied file's first line is followed only when it names a work file of ours; a Mac
    // file's own text never chooses what is uploaded.
    std::string text;
    ReadWholeFile(p, &text);
    text = text.substr(0, 1024);
    size_t eol = text.find_first_of("\r\n");
    std::string first = text.substr(0, eol);
    work = g_workFiles.count(first) ? first : p;
  }
  char type[5], creator[5];
  rc = macGetFileTypeExp(srcDrive, fileNum, type, creator);
  if (rc) return rc;
  HfsVol* s = SlotOf(srcDrive);
  CatRecord src;
  {
    // This scope ends before the target is opened. If both drives are the same slot, closing one
    // Access would detach the volume the other is still using.
    Access a(s);
    if (a.err()) return a.err();
    int64_t folder = CurrentFolder(s);
    if (folder < 0) return kNoFile;
    rc = s->vol.FindByNumber(static_cast<uint32_t>(folder), static_cast<uint32_t>(fileNum), &src);
    if (rc) return rc;
  }
  if (dstDrive == 22) {
    if (!WriteWholeFile(p, work)) return kWinFile;
    CopyOut(path, work, 259);
  }
  HfsVol* d = SlotOf(dstDrive);
  if (!d) return kNoCode;
  rc = dos2macExp(dstDrive, work.c_str(), macName, type, creator);
  if (rc) return rc;
  Access a(d);
  if (a.err()) return a.err();
  int64_t folder = CurrentFolder(d);
  CatRecord made;
  if (folder < 0 || d->vol.FindByName(static_cast<uint32_t>(folder), macName, &made)) return kNoFile;
  // WriteFile was given the present time, so the source's creation and modification dates are put
  // back afterwards, on the record found by name.
  rc = d->vol.SetDates(static_cast<uint32_t>(folder), made.fileNum, src.crDate, src.mdDate);
  int16_t crc = a.Close();
  return rc ? rc : crc;
}
HFS_GUARD(kNoCode)

int16_t macDelExp() { return 0; }

int16_t macMknmExp(const char* macName, char* winName) {
  MakeWindowsName(macName, winName);
  return 0;
}

void macSegNameMakeExp(char* out, const char* base, int16_t n) { MakeSegmentName(out, base, n); }

int16_t macToErrNo(int16_t code) { return code == 0 ? 0 : -3; }

int16_t getWinFileExt(const char* type, const char* creator, char* ext, char* desc) try {
  // Emptied first, so both texts are valid when 1 is returned. ext needs 10 bytes and desc 260.
  ext[0] = 0;
  desc[0] = 0;
  MacInfo info;
  if (info.Load(MacInfoFolder()) == 1) return 1;
  std::string e, t;
  info.WinFileExt(type, creator, &e, &t);
  CopyOut(ext, e, 9);
  CopyOut(desc, t, 259);
  return 0;
}
HFS_GUARD(1)

int16_t getMacFileType(const char* path, char* type, char* creator, char* desc) try {
  // Four blanks stand for an unknown type or creator when the lists cannot be loaded. Both buffers
  // need 10 bytes, since longer list texts are cut at 9.
  std::strcpy(type, "    ");
  std::strcpy(creator, "    ");
  desc[0] = 0;
  MacInfo info;
  if (info.Load(MacInfoFolder()) == 1) return 1;
  std::string t, c, d;
  info.MacFileType(path, &t, &c, &d);
  CopyOut(type, t, 9);
  CopyOut(creator, c, 9);
  CopyOut(desc, d, 259);
  return 0;
}
HFS_GUARD(1)

}  // extern "C"
