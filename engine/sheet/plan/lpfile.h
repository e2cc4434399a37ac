// LANPLAN sheet files: cells and lines in memory, the version 3 and version 5
// record layouts (readers and writers), and the records they travel through.
#pragma once
#include <cstdint>
#include <vector>

#include "platterlib/record/record.h"

extern "C" {

struct LpCell {
  uint8_t kind;    // 0 empty, 1 text, 2 number, 3 formula/text result, 4
                   // formula/number, 5 text
  uint8_t pos;     // text position 1..7
  uint8_t style;   // number style 0..3
  int8_t dec;      // decimals 0..7, -1 none
  uint8_t bottom;  // ruled line kinds 0..3
  uint8_t left;
  uint16_t len;
  uint8_t* data;  // len + 1 bytes from malloc, owned by the line
};

constexpr int kLpColumns = 512;
struct LpLine {
  uint16_t version;  // 1 LANPLAN 3, 2 LANPLAN 5
  uint16_t end;      // 0 more lines, 1 last line, 2 stopped at a declined diskette
  uint16_t row;      // 1-based
  uint16_t reserved;
  LpCell cell[kLpColumns];
};

struct Lp3Sheet {
  uint16_t records;  // data records
  uint16_t flags;    // bit 0: the source carried ruled lines
  uint16_t firstRow;
  uint16_t lastRow;
  uint16_t rowRec[256];
  uint8_t width[64];
};

struct Lp5Dir {
  uint16_t group;
  uint16_t rec;
};
struct Lp5Section {
  uint16_t first;
  uint16_t count;
};
constexpr int kLp5Groups = 67;
struct Lp5Sheet {
  Lp5Dir dir[kLp5Groups];
  uint16_t defWidth;
  uint8_t width[512];
  uint16_t flag;
  uint16_t multi;
  uint16_t volume;
  uint16_t mark;  // 0 continues on the next volume, 0xFFFF the last one
  uint16_t firstRow;
  uint16_t lastRow;
  uint16_t records;  // from record 10 on, index records included
  uint16_t one[2];
  Lp5Section section[7];  // sections 1 to 6 and 8
  uint16_t rowRec[kLp5Groups * 124];
};

int16_t lpsp_alldel(LpLine* line);
// 0 with 1 (LANPLAN 3) or 2 (LANPLAN 5), -1 on a read failure or another
// signature.
int16_t getlpver(ibmhdl_s* hdl, int16_t* version);

int16_t lp3_spread(ibmhdl_s* hdl, Lp3Sheet* sheet);
int16_t lp3_read2(ibmhdl_s* hdl, Lp3Sheet* sheet, int16_t col, int16_t row, LpCell* cell);
int16_t lp3_read(ibmhdl_s* hdl, LpLine* line, Lp3Sheet* sheet);
int16_t lp3_write(ibmhdl_s* hdl, LpLine* line, Lp3Sheet* sheet);
int16_t lp3_spwrite(ibmhdl_s* hdl, Lp3Sheet* sheet);

int16_t lp5init(void);
int16_t lp5_spread(ibmhdl_s* hdl, Lp5Sheet* sheet);
int16_t lp5_read2(ibmhdl_s* hdl, Lp5Sheet* sheet, int16_t col, int16_t row, LpCell* cell);
int16_t lp5_read(ibmhdl_s* hdl, LpLine* line, Lp5Sheet* sheet);
int16_t lp5_write(ibmhdl_s* hdl, LpLine* line, Lp5Sheet* sheet);
int16_t lp5term(ibmhdl_s* hdl, Lp5Sheet* sheet);
int16_t lp5_spwrite(ibmhdl_s* hdl, Lp5Sheet* sheet, int16_t continues);
int16_t lp5_write_chk(LpLine* line);
}

namespace lanplan {

// Records of one sheet file by number, on the ASCII side: Read converts after
// reading, Write before writing.
class Records {
 public:
  virtual ~Records() = default;
  virtual bool Read(int32_t rec, uint8_t* out) = 0;
  virtual bool Write(int32_t rec, const uint8_t* in) = 0;
};

// The records of an open volume file.
class VolumeRecords : public Records {
 public:
  explicit VolumeRecords(ibmhdl_s* h) : h_(h) {}
  bool Read(int32_t rec, uint8_t* out) override;
  bool Write(int32_t rec, const uint8_t* in) override;

 private:
  ibmhdl_s* h_;
};

// The highest record number written through any VolumeRecords since the reset.
void ResetHighestWritten();
int32_t HighestWritten();
// The records the LANPLAN 5 data of the volume being written takes so far.
int32_t NextRecord5();

// Records held in memory in their stored (EBCDIC) form: fuzzing and tests.
class MemoryRecords : public Records {
 public:
  explicit MemoryRecords(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool Read(int32_t rec, uint8_t* out) override;
  bool Write(int32_t rec, const uint8_t* in) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The layout calls over any records (the C calls above wrap a VolumeRecords).
int Version(Records& r);  // 1, 2, or -1
int Read3Header(Records& r, Lp3Sheet* sheet);
int Read3Cell(Records& r, Lp3Sheet* sheet, int col, int row, LpCell* cell);
int Read3Line(Records& r, LpLine* line, Lp3Sheet* sheet);
int Write3Line(Records& r, LpLine* line, Lp3Sheet* sheet);
int Write3Header(Records& r, Lp3Sheet* sheet);
int Read5Header(Records& r, Lp5Sheet* sheet);
int Read5Cell(Records& r, Lp5Sheet* sheet, int col, int row, LpCell* cell);
int Read5Line(Records& r, LpLine* line, Lp5Sheet* sheet);
int Write5Line(Records& r, LpLine* line, Lp5Sheet* sheet);
int Write5End(Records& r, Lp5Sheet* sheet);
int Write5Header(Records& r, Lp5Sheet* sheet, bool continues);

// Fills a cell (its previous data freed): a text (Shift-JIS), a number, or a
// formula with its stored result; what the readers deliver and the writers
// take.
void SetText(LpCell* c, const char* sjis, uint16_t n);
void SetNumber(LpCell* c, double v);
void SetFormula(LpCell* c, const uint8_t* f, uint16_t n);
void FreeCell(LpCell* c);

// The longest prefix of a Shift-JIS text of at most `limit` bytes that ends on
// a character.
int CutOnCharacter(const char* s, int n, int limit);
}  // namespace lanplan
