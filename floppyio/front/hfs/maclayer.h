// The Mac file layer's portable parts: Mac dates, Windows names for Mac names, segment names,
// the folder entries of a listing, and the MACINFO lists that map type and creator to
// Windows extensions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "floppyio/front/hfs/volume.h"

namespace hfs {

// Seconds since 1904-01-01 00:00 of a local date and time.
uint32_t MacDateFromLocal(int year, int month, int day, int hour, int minute, int second);
// Now, as the Mac keeps it: local time since 1904 (through common's clock).
uint32_t MacNow();
// "YYYY/MM/DD " (with its trailing blank).
std::string MacDateText(uint32_t macDate);

// A Windows file name for a Mac name (out holds at least 64 bytes).
void MakeWindowsName(const char* macName, char* out);
// base, or base cut to 29 bytes followed by two digits of n.
void MakeSegmentName(char* out, const char* base, int16_t n);

// The 434-byte folder entry of a listing.
constexpr size_t kEntrySize = 434;
void FillFileEntry(uint8_t* e, const CatRecord& r, const std::string& description);
void FillFolderEntry(uint8_t* e, const CatRecord& r);

// One row of MACINFO.MNU or MACINFO.SAV.
struct MacInfoRow {
  int16_t typeFlag = 0, extFlag = 0;
  std::string ext, type, creator, desc, desc2;
  bool deleted = false;
};
struct MacInfoList {
  std::vector<MacInfoRow> rows;
  int macInfoVer = 0;
  std::string autoExt;
};
constexpr size_t kMacInfoMaxRows = 1000;

// Parses a list's text (rows and its [MACINFO] section).
MacInfoList ParseMacInfo(const std::string& text);
std::string FormatMacInfo(const MacInfoList& list);
// The "D" lines of MACINFO.LOG as (extension, type, creator).
struct MacInfoDeletion {
  std::string ext, type, creator;
};
std::vector<MacInfoDeletion> ParseMacInfoLog(const std::string& text);

// What docbridge says about a Word or Excel file (its wrdVerChk and exclVerChk classes);
// tests put other answers in, nullptr brings docbridge's back.
using ContentClassFn = int16_t (*)(const char* path, uint8_t* flag);
void SetContentClassifiers(ContentClassFn word, ContentClassFn excel);

class MacInfo {
 public:
  // Loads the user list from the folder (MACINFO.SAV, made from MACINFO.MNU when missing) and
  // merges the master's new rows when its version is higher. 0, or 1 (nothing loaded), or 4
  // when the merged list could not be written.
  int16_t Load(const std::string& folder);
  // Both return nothing found as empty (extension) or blank (type, creator) outputs.
  void WinFileExt(const char* type, const char* creator, std::string* ext, std::string* text) const;
  void MacFileType(const char* path, std::string* type, std::string* creator, std::string* text) const;
  const MacInfoList& list() const { return user_; }
  const std::vector<std::string>& autoExt() const { return auto_; }

 private:
  MacInfoList user_;
  std::vector<std::string> auto_;
};

// Reads or writes a whole file; false on any failure (a write's close included).
bool ReadWholeFile(const std::string& path, std::string* out);
bool WriteWholeFile(const std::string& path, const std::string& data);

}  // namespace hfs
