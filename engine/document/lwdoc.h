// RERARID documents: the converter block, the in-memory directory of a SYS@DOC library, the
// library operations and the text of a document (units read one at a time, lines written).
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The converter block. Its fields head the 1,088-byte block the list job builds; the tail
// stays zero.
struct lwdprm_s {
  uint8_t drive;          // 0: device code, or '*' for a library in a PC file
  char docName[10];       // 1
  char libPath[256];      // 11
  char pcFile[257];       // 267
  uint8_t ichiVersion;    // 524: 1 Ver3 .. 4 Ver6
  uint8_t halfWidth;      // 525
  uint8_t lineFeed;       // 526
  uint8_t ruled;          // 527
  uint8_t decoration;     // 528
  uint8_t paper;          // 529: 1 A4, 2 A5, 3 A6, 4 B4, 5 B5
  uint8_t orientation;    // 530: 1 portrait, 2 landscape
  uint8_t direction;      // 531: 1 vertical, 2 horizontal
  int8_t charsPerLine;    // 532
  int8_t linesPerPage;    // 533
  uint8_t topMargin;      // 534: lines
  uint8_t leftMargin;     // 535: characters
  char mediaName[4];      // 536
  uint8_t overwrite;      // 540: 1 ask, 2 replace, 3 append, 4 into the existing output
  uint8_t halfKanji;      // 541
  uint8_t lwFormat;       // 542: 1 RERARID 4/5, 2 RERARID 6, 3 RERARID 7
  char internalGaiji[5];  // 543
  char dosGaiji[5];       // 548
  uint16_t kanjiOption;   // 553
  uint8_t kanjiFlag;      // 555
  char kanjiFile[257];    // 556
  uint8_t tail[275];      // 813
};
static_assert(offsetof(lwdprm_s, libPath) == 11 && offsetof(lwdprm_s, kanjiFile) == 556 &&
                  offsetof(lwdprm_s, tail) == 813 && sizeof(lwdprm_s) == 1088,
              "lwdprm_s layout");

struct LwDocEntry {
  int16_t slot;         // 0
  char name[10];        // 2
  char title[40];       // 12
  char edition[4];      // 52
  int16_t paper;        // 56: 0 A4, 1 A5, 2 A6, 3 B4, 4 B5, 5 A3
  int16_t landscape;    // 58
  int16_t vertical;     // 60
  int16_t chars;        // 62: read: half-width columns; new: characters
  int16_t lines;        // 64: read: lines x 2; new: lines
  char pages[6];        // 66
  uint16_t groups[19];  // 72
  uint8_t b176, b208, b209;  // 110
  uint16_t extRec;      // 113
  int16_t top, left, bottom, right;  // 115: 0.01 mm (new: lines, characters)
  int16_t topLines, leftChars;       // 123
  int16_t more[3];      // 127
  int32_t longSide, shortSide;       // 133: 0.01 mm
  uint32_t options[16]; // 141
  uint8_t mark7;        // 205
};
static_assert(sizeof(LwDocEntry) == 206 && offsetof(LwDocEntry, groups) == 72 &&
                  offsetof(LwDocEntry, extRec) == 113 && offsetof(LwDocEntry, options) == 141,
              "LwDocEntry layout");

constexpr int kLwSlots = 40;
constexpr int kLwGroups = 74;
constexpr int kLwRecords = 962;
constexpr int kLwRecLen = 1024;
constexpr int kLwText = 1018;

struct LwDocDirectory {
  uint8_t notClosed;        // 0
  uint16_t word1, word2;    // 1
  int16_t inUse;            // 5
  uint16_t last;            // 7
  char level[2];            // 9
  char media[4];            // 11
  int16_t listed;           // 15
  uint8_t slotUsed[40];     // 17
  uint8_t recUsed[962];     // 57
  uint8_t owner[74];        // 1019
  LwDocEntry ent[40];       // 1093
};
static_assert(offsetof(LwDocDirectory, ent) == 1093 && sizeof(LwDocDirectory) == 9333,
              "LwDocDirectory layout");
#pragma pack(pop)

// Converter results.
enum : int16_t {
  LW_OK = 0, LW_MORE = 1, LW_END = 2, LW_NOMEM = -1, LW_NOLIB = -2, LW_NODOC = -3,
  LW_NOBUF = -4, LW_PCEXISTS = -5, LW_NOTEXT = -6, LW_PCCREATE = -7, LW_READ = -8,
  LW_OPEN = -9, LW_PCWRITE = -10, LW_DOCEXISTS = -12, LW_FULL = -13, LW_NOSLOT = -14,
  LW_PCOPEN = -15, LW_FINISH = -17, LW_NOTREADY = -18, LW_PCREAD = -28, LW_WRITE = -31,
  LW_KIND = -32,
  LW_FMTDRIVE = -33, LW_FMTREADY = -34
};

// Library (one open at a time per process).
int16_t LwDocOpen(const lwdprm_s* p, int16_t write);
int16_t LwDocClose();
int16_t LwDocReadDir(const lwdprm_s* p, LwDocDirectory* d);
// A converter's start on the library: the drive ready, the directory read, the library
// opened (write 1 for an import); 0, LW_NOTREADY, the directory's error or LW_NOLIB, and
// *open once the library is open.
int16_t LwDocStart(const lwdprm_s* p, LwDocDirectory* d, int16_t write, bool* open);
int16_t LwDocFind(const LwDocDirectory* d, const char* name);
void LwDocDelete(LwDocDirectory* d, int16_t entry);
int16_t LwDocCreate(LwDocDirectory* d, int16_t* slot);
// A new document's entry: cleared but for its first option word, its slot and name set.
void LwDocEntryNew(LwDocEntry* e, int16_t slot, const char* name);
void LwDocNewName(const LwDocDirectory* d, char* name);
int16_t LwDocUsedPercent(const LwDocDirectory* d);
int16_t LwDocFinish(LwDocDirectory* d, int16_t format);
int16_t LwDocReadRec(uint8_t* buf, int32_t rec);
int16_t LwDocWriteRec(uint8_t* buf, int32_t rec);
// File record of document record n, or -1 when the group list does not hold it.
int32_t LwDocRecNo(int32_t n, const void* groups);  // 19 u16, any alignment

// Text.
int16_t LwDocTextOpen(LwDocDirectory* d, int16_t entry);
int16_t LwDocTextGet(LwDocDirectory* d, int16_t entry, uint8_t* a, uint8_t* b);
// The next unit of a line an export builds: the 0xA8/0xA9 units passed over; a half-width
// kanji mark (0x67 0xF3) passed over when dropHalf, else it and the unit it marks read as
// one full-width blank (0x6A 0x21). As LwDocTextGet: -1 at the end, -2 on a read error.
int16_t LwDocTextNext(LwDocDirectory* d, int16_t entry, bool dropHalf, uint8_t* a, uint8_t* b);
int16_t LwDocPutLine(LwDocDirectory* d, const uint8_t* line, int32_t n, int16_t pitch,
                     int16_t pageBreak, int16_t linesPerPage);
int16_t LwDocPutCode(LwDocDirectory* d, uint8_t a, uint8_t b, int16_t count);
int16_t LwDocIndexAdd(uint8_t a, uint8_t b);
int16_t LwDocNextRec(LwDocDirectory* d);
int16_t LwDocPageCount();

// Shared conversions.
// The JIS row of a unit's first byte, -1 for a byte that starts no character.
int LwdJisRow(uint8_t a);
int16_t LwdKeisenCode(uint8_t* out, uint16_t code);
int16_t LwdKeisenCell(uint8_t* out, uint16_t cell);
void LwdHanToZen(char* out, const char* in, int32_t n);
int16_t LwdTrimBlank(char* text, int32_t n);
int32_t LwdLineWidth(const uint8_t* text, const uint8_t* attr, int32_t n);
int32_t LwdAttrCodes(uint8_t a, uint8_t* out, int32_t pos, int16_t shortForm);

// Special-kanji conversion of a converter: started from its block (mode 1 PC to office
// computer, 2 the reverse), ended by its Term. A table that does not load is ignored.
void LwdKanjiStart(const lwdprm_s* p, int16_t mode);
void LwdKanjiEnd();

// The process-wide block copy that the dispatcher and the selected converter share.
lwdprm_s* LwdBlock();
