// The exported HFS and Mac file calls of the floppy front end, and the seam through which the
// floppy layer hands the engine a drive's blocks.
#pragma once
#include <cstdint>
#include <string>

#include "floppyio/front/hfs/volume.h"

struct HfsVol;  // one mounted volume slot

extern "C" {

int16_t HFSMount(int16_t drive);
int16_t HFSUnmount(int16_t drive);
HfsVol* HFSGetVol(int16_t drive);
int16_t HFSGetVolumeInformation(int16_t drive, HfsVol* vol);
// map: 26 entries of five i16 (drive, access kind, adapter, target, LUN); a negative drive ends it.
void macSetDriveMapExp(const void* map);
uint16_t GetIntelWord(uint16_t v);
int16_t macCDCheck(HfsVol* vol, int16_t* flags);

int16_t macMountExp(int16_t drive);
int16_t macUmountExp(int16_t drive);
int16_t macDirExp(int16_t drive);
int16_t setWpReadWriteFolderMac(int16_t drive, const char* names, int16_t count, int16_t nameLen);
// filters: texts ending with a null pointer, or null for all files.
int16_t macListExp(int16_t drive, void* entries, int16_t unused, const char* const* filters);
int16_t mac2dosExp(int16_t drive, int16_t fileNum, const char* path);
int16_t dos2macExp(int16_t drive, const char* path, const char* macName, const char* type, const char* creator);
int16_t macAccExp(int16_t drive, const char* macName);
int16_t macGetFileTypeExp(int16_t drive, int16_t fileNum, char* type, char* creator);
int16_t macCopyExp(int16_t srcDrive, int16_t fileNum, int16_t dstDrive, const char* macName, char* path);
int16_t macDelExp();
int16_t macMknmExp(const char* macName, char* winName);
void macSegNameMakeExp(char* out, const char* base, int16_t n);
int16_t macToErrNo(int16_t code);
int16_t getWinFileExt(const char* type, const char* creator, char* ext, char* desc);
int16_t getMacFileType(const char* path, char* type, char* creator, char* desc);

}  // extern "C"

namespace hfs {

// How the floppy layer reaches a drive's blocks. Floppies and image drives (access kinds 0 and
// 4) open the 1.44 MB geometry; block media use the ATAPI device that attachDisk opened.
class DriveAccess {
 public:
  virtual ~DriveAccess() = default;
  // True for a drive served by an image file (FdIoMode 5).
  virtual bool IsImageDrive(int16_t drive) = 0;
  // The drive's blocks for one operation, or nullptr with *err set.
  virtual BlockDevice* Open(int16_t drive, int16_t kind, int16_t adapter, int16_t target, int16_t lun,
                            int16_t* err) = 0;
  // 0, or the close's error.
  virtual int16_t Close(BlockDevice* dev) = 0;
};
void SetDriveAccess(DriveAccess* access);

// The folder of MACINFO.MNU, MACINFO.SAV and MACINFO.LOG (empty: the program's folder).
void SetMacInfoFolder(const std::string& folder);

// The mounted volume of a slot (tests).
Volume* SlotVolume(HfsVol* vol);

}  // namespace hfs
