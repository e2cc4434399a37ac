// Diskette images behind drive 0x90 through the driver binding, as the product reaches them:
// natively the rawfdd entry points linked in, under Wine the rawfdd DLLs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platterlib/diskette/diskette.h"
#include "testsupport/driverhosts.h"
#include "testsupport/testsupport.h"

namespace dtest {

constexpr uint16_t kDev = 0x90;

// A PC like Windows 7 with the standard floppy driver; the library comes from the
// build's default host (linked-in entry points natively, the DLL under Windows).
using Host = rawfddio::DefaultLibraryHost;

class Env {
 public:
  Env();
  ~Env();
  // A fresh copy of a fixture image in the temporary folder.
  std::string Copy(const std::string& fixture, const std::string& as = "");
  // Puts an image in drive 0x90 (empty path: no medium).
  void Insert(const std::string& image, bool protect = false);
  // A copy of the blank fixture in the drive with its default "DATA" label removed, so its
  // whole data area is free; the image's path.
  std::string InsertEmptyDiskette();
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
  Host host_;
};

// A zeroed context for drive 0x90 with a name, mode and lengths.
ibfil_s* NewFile(const char* name, uint16_t mode, uint16_t reclen = 0, uint16_t blklen = 0,
                 int32_t maxrec = 0);
void FreeFile(ibfil_s* f);

// One sector of an image file, straight from the image (not through this code).
std::vector<uint8_t> ImageSector(const std::string& image, int cyl, int head, int sector, int n,
                                 bool mfm);
void PatchImage(const std::string& image, int cyl, int head, int sector, int n, bool mfm,
                int offset, const std::vector<uint8_t>& bytes);
// The label of a slot as ASCII text (bytes 0-78), read from the image.
std::string ImageLabel(const std::string& image, int slot, bool ebcdic = true);
// EBCDIC bytes to ASCII text, and back.
std::string Ascii(const uint8_t* p, size_t n);
std::vector<uint8_t> Ebcdic(const std::string& text);
// A record of n bytes: the text in EBCDIC, blank-padded.
std::vector<uint8_t> Record(const std::string& text, size_t n);

}  // namespace dtest
