// RTF writer: a RERARID document, line by line, as an RTF file that MS-Word opens with the
// document's page, margins, line pitch, decorations and ruled lines as table rows.
// One document at a time per process (the parameters are process-wide).
#pragma once
#include <cstdint>
#include <string>

class CBufFile;
struct LwDocDirectory;

struct rtfprm_s {
  char title[256];
  int16_t keisenMode;  // 1: every line a paragraph; else ruled lines become table rows
  uint16_t version;
  uint16_t landscape;  // the entry's orientation flag
  int32_t paperW, paperH;
  int32_t margL, margR, margT, margB;
  int16_t charsPerLine, linesPerPage;
  double textWidth, cellWidth, charSpacing, linePitch;
};

extern "C" {

void RTFParamInit(LwDocDirectory* dir, int16_t index, char keisenMode);
void ChkYoushiSize(int32_t* longSide, int32_t* shortSide, int16_t paperCode);

// Buffers are the callers' 8192 bytes. A piece longer than that is built and written whole
// all the same: the builders below never write past 8192 bytes (the text is cut there),
// CreateRTF, ConvertRTF and TermRTF write every byte in as many pieces as it takes.
int16_t CreateRTF(char* buf, CBufFile* fp);
int16_t ConvertRTF(char* buf, const char* text, const char* attr, CBufFile* fp);
int16_t TermRTF(char* buf, CBufFile* fp);
int16_t KeisenChexk(const char* text);

int32_t RTFHeaderSet(char* buf);
int32_t RTFInfoSet(char* buf);
int32_t RTFSonotaSet(char* buf);
int32_t RTFPardSet(char* buf);
int32_t RTFTailerSet(char* buf);
int32_t RTFMojiSet(char* buf, const char* text, const char* attr);
int32_t RTFKeiMojiSet(char* buf, const char* text, const char* attr, int16_t keisen);
int32_t RTFPartInfoSet(char* buf, const char* attr, int32_t len);
int16_t MojiConvert(char* buf, const char* p, const char* attr);
int16_t HyoCellCheck(const char* text, const char* attr, int16_t start, int16_t len, int16_t* right,
                     int16_t* top, int16_t* left, int16_t* bottom, int16_t* used, int16_t mode);
int16_t CellKeisenCheck(const char* p);
void KeisenSet(int16_t kind, int16_t* right, int16_t* top, int16_t* left, int16_t* bottom);

int16_t GetInfoTitle(char* buf);
void GetInfoCreateDay(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hour,
                      uint16_t* minute);
uint16_t GetInfoVersion();
int16_t GetYoushiMuki();
int16_t GetDankumi();
int16_t GetDankan();
int16_t GetHaichi();
void GetPaperInfo(uint16_t* w, uint16_t* h, uint16_t* l, uint16_t* r, uint16_t* t, uint16_t* b);
int32_t GetGyoPich();
int32_t GetMojPich();

}  // extern "C"

namespace rtfw {

// The parameters in force (tests look at them).
const rtfprm_s& Params();
// Offsets of the directory entry fields the writer reads (the entry's in-memory layout).
constexpr int kEntryBase = 1093, kEntrySize = 206;

// Whole pieces, without the CR LF that the writer adds.
std::string Header();
std::string Info();
std::string Settings();
std::string FirstPard();
std::string Line(const char* text, const char* attr);  // what ConvertRTF writes, less CR LF
// Writes s and CR LF in pieces the PC-file layer takes; false when a piece is short.
bool WriteAll(CBufFile* fp, const std::string& s);

}  // namespace rtfw
