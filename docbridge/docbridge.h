// docbridge: the word-processor family's converter helpers. Plain C exports; results are
// signed 16-bit, 0 for success and small positive numbers for the failing step.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- records shared with callers (byte layouts fixed in every build)

// The consumer's option record: 30 words; 0 asks for the conversion of a construct.
struct RtfjOption {
  int16_t word[30];  // 10 ruled-row blocks, 11 sizes in rows, 14 line-head alignment, 16 in columns
};
static_assert(sizeof(RtfjOption) == 60);

// One character or control mark of a line.
struct MojiCell {
  uint16_t code;     // 20 and up a character (21 tab, 22 space); below 20 a control mark
  int16_t size;      // marks 3, 4, 10, 13-18 keep their 32-bit parameter in hScale and vScale
  int16_t hScale;
  int16_t vScale;
  int16_t font;
  int16_t mesh;
  uint32_t packed;   // 0-4 underline, 5-9 kkm, 10-14 strike, 15-23 ktn, 24 Unicode, 25-29 upl
  uint32_t colour;
  uint32_t ulColour;
  uint32_t meshColour;
  uint32_t strkColour;
  uint16_t reserved;
  int16_t width;     // half-width columns
  uint32_t flags;    // bit 0 JIS code; bits 1-25 the attribute keywords present
};
static_assert(sizeof(MojiCell) == 40);

#pragma pack(push, 1)
struct KeiPattern {
  uint8_t segments;  // bits: 14, 47, 25, 58, 36, 69, 45, 56
  uint8_t type[4];   // A (14, 25, 36), B (47, 58, 69), C (45), D (56)
  uint8_t colour[4][3];  // red, green, blue
};
struct KeiSpan {
  uint16_t textPos;  // first MojiCell of the text, 0xFFFF none
  int32_t width;
  uint8_t rest[11];
};
// One column position of a ruled row.
struct KeiCell {
  uint8_t kind;      // 0 empty, 1/3/4 pattern (kc, kt, ky), 2 pattern without lines,
                     // 5/6/7 text span (ke, kf, other), 8 end of the row
  union {
    KeiPattern pat;
    KeiSpan span;
  };
};
#pragma pack(pop)
static_assert(sizeof(KeiCell) == 18);

struct GyoInfo {
  uint16_t kind;     // 41 kei, 52 keig, 0xFFFF ruled row written as a plain line
  uint16_t cursor;
  uint16_t headCode[100];
  int32_t headParam[100];
  KeiCell kei[500];
  MojiCell moji[500];
};
static_assert(sizeof(GyoInfo) == 29604);
static_assert(offsetof(GyoInfo, headParam) == 204 && offsetof(GyoInfo, kei) == 604 &&
              offsetof(GyoInfo, moji) == 9604);
static_assert(offsetof(MojiCell, packed) == 12 && offsetof(MojiCell, width) == 34 &&
              offsetof(MojiCell, flags) == 36);

// ---- file-type checks and small file helpers
void setToBinHeadNasi();
void setToBinHeadAri();
uint16_t isToBinHeadAri();
int16_t isSeqBinHeadAri(const char* path);
// 1 BIFF4 (0x0400), 2 version 0, 3 BIFF5, 4 BIFF8, 0 anything else (no BOF, no file).
int16_t exclVerChk(const char* path, uint8_t* flag);
// 3 first word 0xA694, 4 Word 97 (0xA697), 5 0xA5EC, 10 encrypted or unknown, 1 failure.
int16_t wrdVerChk(const char* path, uint8_t* flag);
uint32_t getDosFileSize(const char* path);
// out holds n + 1 bytes. 0 ok, 1 not opened, 2 the file ended inside a double-byte pair.
int16_t fileTopTxtGet(const char* path, char* out, int16_t n);
int16_t fileTopTxtGetDllWp(const char* folderPath, const char* name, char* out, int16_t n);
int16_t writeCopyOrXfm(int16_t value, const char* path);
int16_t readCopyOrXfm(const char* path);
int16_t oasysVerChk(const char* path);
void rtfjOpenReset();

// ---- sequential-file bridge (requester: the host's result word, 1 without a host)
int16_t seq1recReadQzvSide(uint32_t request, int16_t length, void* buffer);
int16_t seqInfoReadQzvSide(uint16_t* info1, uint16_t* info2);
int16_t seqMultiReadQzvSide(uint16_t* info3, uint32_t* infoDword);
int16_t readClrQzvSide();
// Host side: called from the host's WM_COMMAND handler with its own module handle.
void seq1recReadQzrSide(void* module);
void seqInfoReadQzrSide(void* module);
void readClrQzrSide(void* module);
void segNameMake(char* out, const char* path, int16_t segment);
uint16_t longFileNameFlgSet(uint16_t flag);

// ---- colour, font and character helpers
// A row of the caller's font list.
struct WinFontRow {
  int16_t id;
  char name[128];
};
static_assert(sizeof(WinFontRow) == 130);

// A Windows colour value (red in bits 0-7) to the 16-colour index.
int16_t rgbToCol16(int32_t colour);
// The palette colour, a << 16 | b << 8 | c of its row; 0 for an unknown index.
uint32_t col16ToRgb(int16_t index);
// One UTF-16 unit to Shift-JIS without best fit; "?" when code page 932 has no code.
uint16_t nrtUnicode2sjis(uint16_t unit);
int16_t winFont2rtfjFont(const WinFontRow* list, int16_t count, int16_t id);

// ---- code-substitution tables
// Loads: 0 loaded, -1 no memory (or no kept path), -2 bad table, -3 file not opened.
int16_t rt_codesetQzr(const char* path, const char* tag);
int16_t rt_codeset(const char* path, const char* tag);
void rt_codeclrQzr();
void rt_codeclr();
void rt_codeclrAll();
uint16_t rt_codesrchQzr(uint16_t code);
uint16_t rt_codesrch(uint16_t code);
uint16_t rt_codesrchJEF(uint16_t code);
uint16_t rt_codesrchIBM(uint16_t code);
uint16_t rt_codesrchToJEF(uint16_t code);
void rtcdKnjNoRtn(int16_t flag);
void rt_codesrchNopSet();
void rt_codesrchNopReturn();
uint16_t ek2JmsCodeTblSearch(uint16_t flag);
uint16_t jms2ekCodeTblSearch(uint16_t flag);
uint16_t isEk2JmsCodeTblSearch();
uint16_t isJms2ekCodeTblSearch();
int16_t isSearchCode(uint16_t jis);
int32_t WritePrivateProfileStringX();

// ---- RTF-J down-conversion and the line-information dump
// 0 done, 1 input not opened, 2 output not created, 3 format or read error, 4 write or close failed.
int16_t new2OldReadWrite(const char* inPath, const char* outPath, const RtfjOption* option);
// 0 written, 1 the dump file cannot be created or written.
int16_t gyoInfoFileWrite(const char* title, const GyoInfo* row);

}  // extern "C"
