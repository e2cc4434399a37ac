// The lines of the catalogue screen's directory listing: the heading and footer rows and
// one row per file, from a diskette's HDR1 labels or a PTOS volume's directory entries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/libraries/sullib.h"
#include "engine/libraries/sysbas.h"

struct ptfil_s;

namespace catalogue {

// One file of the listing.
struct FileRecord {
  char name[18];  // Shift-JIS, NUL-ended
  char a, w, t;   // diskette label characters
  int32_t rsiz, blsiz, boe, eod, eoe, date, dtcnt, alcnt, sccnt;
  char vol[4];    // diskette: volume sequence column
  char mark;
};

struct VolumeRecord {
  char drive;          // unit number 0-3 (diskette) or the PTOS volume's character
  int32_t sectorSize;
  char volumeId[7];    // diskette only
  char ownerId[21];    // diskette only
  int32_t freeTotal;
  int32_t freeLargest;
};

std::string DashLine();  // 86 '-'
// Rows 0 to 6 before any file: heading, dash, column heading, dash, dash, free area, dash.
std::vector<std::string> DisketteFrame(const VolumeRecord& v);
std::vector<std::string> PtosFrame(const VolumeRecord& v);

// The file record of a 128-byte HDR1 label as stored (EBCDIC); the record counts stay 0
// for the caller to fill from the file's context.
FileRecord FromHdr1(const uint8_t* label);
// The volume id (VOL1 positions 5-10) and owner id (38-51) of a stored VOL1 label.
void FromVol1(const uint8_t* label, VolumeRecord* v);
// Free total and largest of a PTOS free-extent table of `entries` entries of `entrySize`
// bytes (an entry starting with 0xFF is unused; bytes 3-5 hold its size).
void SumFreeExtents(const uint8_t* table, int entries, int entrySize, VolumeRecord* v);

// File row n (from 1).
std::string DisketteRow(int n, const FileRecord& f);
std::string PtosRow(int n, const FileRecord& f);

// The directory listing of a volume as the screen shows it: the seven frame rows with the
// file rows standing before the last three, and each file's bare name beside its row.
struct Listing {
  std::vector<std::string> rows;   // every row, frame included
  std::vector<std::string> names;  // per file row, in order
  int Files() const { return static_cast<int>(names.size()); }
};

// The file record of a PTOS directory entry as get_ptosf read it, with its mark.
FileRecord FromPtosFile(const ptfil_s& f, char mark);

// The file record of a label in memory form (ASCII, the name already Shift-JIS).
FileRecord FromHdr1Text(const char* label);

// The directory of the device `dev`: an IBM-format diskette (0x90-0x93) or a PTOS volume
// (0-3) through the volume library; record counts from each file's context. 0, or the
// message to show: 36 not ready, 35 unreadable, 82 not a diskette or volume, 62 no memory.
int ListDiskette(uint16_t dev, Listing* out);

// The member catalogue of a SUL/JML library from what SulCtlg fills: the four heading rows,
// one row per loaded member (at most 1,000), then a dash line, the free-area line (the
// lowest member record as the last data address, the lowest record less the directory
// records as the unused count) and a dash line. `members` gets the member rows' count.
std::vector<std::string> SulCatalogue(const char* libName, const libdir_s& dir, int* members);
// The file catalogue of the BASIC library from what BasCtlg fills: four heading rows, one
// row per file (at most 256), no footer.
std::vector<std::string> BasCatalogue(const basctlg_s& cat, int* files);

}  // namespace catalogue
