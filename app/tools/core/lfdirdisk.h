// The LANFILE directory editor's operations on SYS@DIR: find a free slot, create the file,
// load one definition into the edit buffer and write the buffer back, and the buffer's own
// row arithmetic.
#pragma once
#include <cstdint>

#include "engine/libraries/lanfdir.h"

namespace lfdisk {

constexpr int kRec = 256;
constexpr int kRows = 256;
constexpr int kMaxItems = 100;
constexpr int32_t kExtendedExtent = 209;

struct EditRow {
  char name[10];      // Shift-JIS, blank or NUL padded
  char attr[2];       // "A ", "K ", "NU", "NP", "B2", "B4"
  int32_t digits;
  int32_t decimals;
  char mask;          // 'A' to 'T'; blank or 0 when none
  char colour;        // 'R', 'B', 'C', 'M', 'W', 'Y', 'G'
  char position;      // 'L', 'R', 'C', 'S'
  uint8_t used;
};

// One definition being edited (in-process only).
struct EditBuffer {
  char dataFile[8];   // blank padded, no terminator
  int32_t rows;       // used rows from the first up to the first unused, at most 256
  int32_t reclen;
  EditRow row[kRows];
};

// SYS@DIR as records: the open file's extent and whole runs read or written as stored
// (EBCDIC). The operations translate every area as a whole.
class Records {
 public:
  virtual ~Records() = default;
  virtual int32_t Extent() const = 0;
  virtual bool Read(int32_t first, int count, uint8_t* out) = 0;
  virtual bool Write(int32_t first, int count, const uint8_t* in) = 0;
};

// Over an open file: the first free directory number, or -3 (read), -4 (not a directory),
// -5 (no slot free).
int FindFreeSlot(Records& f);
// Lays out a new file of `records` records: 0, -31 (too small or index), -32 (definitions),
// -33 (blank areas), -34 (end record).
int Initialise(Records& f, int32_t records);
// Writes the buffer as directory `number` with the directory name `name` (8 bytes
// Shift-JIS): the definition and colours first, the slot last, so a failure never lists the
// name over a stale definition. 0, or -3/-4/-5 (primary slot) and -6/-7 (extension slot);
// -4 or -7 also for a buffer without items or with more than 100.
int Write(Records& f, int number, const char* name, EditBuffer* buf);

// Fills the buffer from the areas the directory loader read (after translation): the
// 8-record definition, the colour part (all zero when none), or the 10-record extension
// definition. 0, or -1 when the definition cannot be loaded (buffer empty apart from the
// data file name).
int LoadAreas(const lfdirent_s& entry, const uint8_t* basic, const uint8_t* colours,
              const uint8_t* ext, EditBuffer* buf);

// Class 0 to 3 of an attribute code (case-insensitive), -1 for none of the six.
int AttrClass(const char attr[2]);
// Bytes of an item in the data record, 0 for an unknown attribute.
int ByteLength(const char attr[2], int32_t digits);
void ClearBuffer(EditBuffer* buf);
void RecordLength(EditBuffer* buf);
void CountRows(EditBuffer* buf);
int InsertBufferRow(EditBuffer* buf, int i);
int DeleteBufferRow(EditBuffer* buf, int i);

}  // namespace lfdisk

// On a drive of the volume library (a PC-file drive is refused with -1).
int LfDirFindFreeSlot(uint16_t drive);
int LfDirCreate(uint16_t drive);
// Loads directory `number` of the list `dir` (made by loddir for `drive`).
int LfDirLoadDefinition(uint16_t drive, const lfdirbuf_s* dir, int number,
                        lfdisk::EditBuffer* buf);
int LfDirWrite(uint16_t drive, int number, const char* name, lfdisk::EditBuffer* buf);
