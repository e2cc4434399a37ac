// docbridge: the word-processor family's converter helpers. Plain C exports; results are
// signed 16-bit, 0 for success and small positive numbers for the failing step.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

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

}  // extern "C"
