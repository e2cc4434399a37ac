// Files in the root folder of a FAT12 volume, as Windows reads and writes them on a floppy
// in A:. The simulated side gives a diskette's root folder through this, so a program that
// writes "A:\NAME" leaves on the image what Windows would have left there.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devices {

// Byte access of a volume from its start (whole sectors); a Windows error, 0 for success.
using VolumeIo = std::function<uint32_t(bool write, uint64_t offset, uint8_t* buf, uint32_t n)>;

// The file system's layout, from the boot sector's parameter block.
struct Fat12Layout {
  uint32_t bytesPerSector = 0, sectorsPerCluster = 0, reservedSectors = 0, fats = 0;
  uint32_t rootEntries = 0, totalSectors = 0, sectorsPerFat = 0;
  uint32_t rootStart = 0, rootSectors = 0, dataStart = 0, clusters = 0;
};

// The layout of a FAT12 boot sector; false when the sector holds none (an unformatted or
// foreign volume).
bool ParseFat12Layout(const uint8_t* sector, uint32_t n, Fat12Layout* out);

// The directory-form name ("IPL     SYS") of a plain 8.3 name; false when it is none.
bool Fat12DirName(const std::string& name, char out[11]);

// The error a volume without a FAT12 file system gives (ERROR_UNRECOGNIZED_VOLUME).
constexpr uint32_t kErrUnrecognizedVolume = 1005;
constexpr uint32_t kErrDiskFull = 112;
constexpr uint32_t kErrInvalidName = 123;
constexpr uint32_t kErrFileCorrupt = 1392;

struct Fat12Stamp {
  uint16_t date = 0, time = 0;  // directory-entry form
};

// Creates or replaces a root-folder file with the bytes; its clusters are taken from the
// first free ones. A Windows error, 0 for success.
uint32_t Fat12WriteRootFile(const VolumeIo& io, const std::string& name,
                            const std::vector<uint8_t>& data, Fat12Stamp stamp);
// A root-folder file's bytes; kErrFileNotFound when it is not there.
uint32_t Fat12ReadRootFile(const VolumeIo& io, const std::string& name,
                           std::vector<uint8_t>* data);

}  // namespace devices
