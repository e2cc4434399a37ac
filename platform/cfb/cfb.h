// Compound files (OLE structured storage) of our own: the root storage of a file, its class,
// and its streams, read and written from the published on-disk layout. Portable; files go
// through common/osfile.h. Results are storage status codes (0 success, negative failure).
//
// Reading takes a whole file (or bytes in memory) as it stands. Writing makes a new file
// (version 3, 512-byte sectors): stream data goes to the file as it is written, small
// streams are gathered into the mini stream, and the FAT, DIFAT and directory are laid out
// when the file is closed. A large file is written behind: its data is gathered into blocks
// that a writer thread of the file writes while the caller goes on, and a second thread
// flushes it every few megabytes, so that the close's flush finds little left; a failed
// write or flush is reported by the next write or read of the file and by the close.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/buffile.h"

namespace cfb {

// Status codes (the values OLE storage uses).
constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;
constexpr int32_t kErrInvalidFunction = static_cast<int32_t>(0x80030001u);
constexpr int32_t kErrFileNotFound = static_cast<int32_t>(0x80030002u);
constexpr int32_t kErrAccessDenied = static_cast<int32_t>(0x80030005u);
constexpr int32_t kErrInsufficientMemory = static_cast<int32_t>(0x80030008u);
constexpr int32_t kErrWriteFault = static_cast<int32_t>(0x8003001Du);
constexpr int32_t kErrReadFault = static_cast<int32_t>(0x8003001Eu);
constexpr int32_t kErrMediumFull = static_cast<int32_t>(0x80030070u);
constexpr int32_t kErrFileExists = static_cast<int32_t>(0x80030050u);
constexpr int32_t kErrInvalidParameter = static_cast<int32_t>(0x80030057u);
constexpr int32_t kErrInvalidHeader = static_cast<int32_t>(0x800300FBu);
constexpr int32_t kErrInvalidName = static_cast<int32_t>(0x800300FCu);
constexpr int32_t kErrCorrupt = static_cast<int32_t>(0x80030109u);

// Special sector numbers.
constexpr uint32_t kDifSect = 0xFFFFFFFCu, kFatSect = 0xFFFFFFFDu, kEndOfChain = 0xFFFFFFFEu,
                   kFreeSect = 0xFFFFFFFFu, kNoStream = 0xFFFFFFFFu;
constexpr uint32_t kMiniCutoff = 4096;

// The blocks a file written behind hands to its writer: a buffer of this size given to
// Stream::WriteBlock whole can be taken over without a copy.
constexpr uint32_t kWriteBlock = 256 * 1024;

struct Clsid {
  uint8_t bytes[16] = {};
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into the stored byte order; false when malformed.
bool ClsidFromString(const char* text, Clsid* out);

class File;

// One open stream. Also the stream seam of CBufFile. Owned by its File.
class Stream final : public CBufStream {
 public:
  int32_t Read(void* buf, uint32_t n, uint32_t* got) override;
  int32_t Write(const void* buf, uint32_t n, uint32_t* put) override;
  // As Write of the n bytes of *block, a buffer of kWriteBlock bytes: when n is the whole
  // buffer and its bytes go to consecutive sectors of a file written behind, the file takes
  // the buffer over (no copy) and *block is another buffer of that size; else it is copied.
  // Either way *block is a buffer of kWriteBlock bytes to fill next.
  int32_t WriteBlock(std::unique_ptr<uint8_t[]>* block, uint32_t n, uint32_t* put);
  // Origin 0 start, 1 current, 2 end; a position before the start fails.
  int32_t Seek(int64_t offset, uint32_t origin, uint64_t* newPos) override;
  int32_t Stat(uint64_t* size) override;
  uint64_t Size() const { return size_; }

 private:
  friend class File;
  Stream(File* file, uint32_t entry) : file_(file), entry_(entry) {}
  int32_t ReadAt(uint64_t pos, uint8_t* out, uint32_t n);
  int32_t WriteAt(uint64_t pos, const uint8_t* in, uint32_t n);
  int32_t Spill();

  File* file_;
  uint32_t entry_;          // directory entry
  uint64_t pos_ = 0;
  uint64_t size_ = 0;
  bool mini_ = false;       // reading: data lies in the mini stream
  std::vector<uint32_t> sectors_;  // reading: chain; writing: sectors once spilled
  std::vector<uint8_t> small_;     // writing: data while below the mini-stream cutoff
  bool spilled_ = false;
};

// One directory entry as read.
struct Entry {
  std::u16string name;
  uint8_t type = 0;   // 1 storage, 2 stream, 5 root
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  Clsid clsid;
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
};

class File {
 public:
  File();
  ~File();  // closes (committing a file being written)
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading. kErrFileNotFound, kErrAccessDenied (in use or not
  // readable), kErrInvalidHeader (not a compound file), kErrCorrupt (tables out of bounds).
  int32_t OpenRead(const char* path);
  // The same over bytes in memory (not copied; they must outlive the object).
  int32_t OpenMemory(const uint8_t* data, size_t size);
  // Creates a new file, replacing one of that name when it is closed: until then it is
  // written beside (path + ".~cf"), so a failure leaves what was there.
  int32_t Create(const char* path);
  // Writing: lays out the tables, writes them out, closes and renames over the file; the
  // first failure (kErrMediumFull for a full disk, kErrWriteFault, kErrAccessDenied when the
  // rename is refused) leaves no file made. Reading: closes. kOk when nothing is open.
  int32_t Close();
  // Writing: drops what was written and leaves the file of that name as it was.
  void Abandon();
  bool IsOpen() const { return open_; }
  bool Writing() const { return writing_; }

  int32_t SetClass(const Clsid& clsid);
  Clsid GetClass() const;

  // Streams of the root storage, by name (compared without regard to letter case).
  // Opening fails with kErrFileNotFound; creating replaces nothing (kErrFileExists).
  int32_t OpenStream(const std::u16string& name, Stream** out);
  int32_t CreateStream(const std::u16string& name, Stream** out);
  // Names of the root storage's children (streams and storages), in directory order.
  std::vector<std::u16string> List() const;

 private:
  friend class Stream;
  int32_t Load();
  int32_t ReadRaw(uint64_t off, void* buf, uint32_t n);
  int32_t WriteRaw(uint64_t off, const void* buf, uint32_t n);
  // A whole buffer of kWriteBlock bytes at off, taken over by the writer when there is one.
  int32_t WriteBlockRaw(uint64_t off, std::unique_ptr<uint8_t[]>* block);
  int32_t Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t want,
                std::vector<uint32_t>* out) const;
  int32_t Commit();
  int32_t WriteFailure();
  // Writing: what was handed to the writer is in the file (or the first failure).
  int32_t Drain();
  void Reset();
  uint64_t SectorOffset(uint32_t s) const { return (static_cast<uint64_t>(s) + 1) << shift_; }
  void CollectChildren(uint32_t root, std::vector<uint32_t>* out) const;

  bool open_ = false;
  bool writing_ = false;
  void* handle_ = nullptr;           // osfile handle
  const uint8_t* mem_ = nullptr;     // memory source
  uint64_t fileSize_ = 0;
  uint32_t shift_ = 9;               // sector size 1 << shift_
  std::vector<uint32_t> fat_, minifat_;
  std::vector<uint32_t> miniChain_;  // sectors of the mini stream
  std::vector<Entry> dir_;
  uint32_t nextSector_ = 0;          // writing: next free sector
  std::vector<std::unique_ptr<Stream>> streams_;
  int32_t writeError_ = kOk;
  std::string target_, work_;        // writing: the file's name and the one written
  struct Behind;                     // writing: the blocks on their way and the writer
  std::unique_ptr<Behind> behind_;
};

}  // namespace cfb
