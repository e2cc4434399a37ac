// RTF-J inside docbridge: tokens, the state of an open file, the reader and the writers, and
// the steps of the down-conversion.
#pragma once

#include <cstdint>
#include <cstdio>

#include "docbridge/docbridge.h"

namespace docbridge {

enum RtfjCode : int16_t {
  kChar = 0, kSkip = -1,
  kPaperw = 7, kPaperh = 8, kMgl = 10, kMgr = 11, kMgt = 12, kMgb = 13, kMjs = 14, kGys = 15,
  kPd = 18, kPar = 20, kPage = 21, kLpc = 22, kKnt = 23, kMck = 24, kUl = 25, kUlwv = 30,
  kStrk = 31, kMsh = 32, kB = 33, kI = 34, kOl = 35, kRvs = 36, kYk = 37, kTt = 38, kDn = 39,
  kUp = 40, kKei = 41, kKs = 42, kKc = 43, kKe = 44, kOpen = 45, kClose = 46, kJisEsc = 47,
  kTb = 48, kDfpt = 49, kKeig = 52, kKt = 53, kKy = 54, kSp = 55, kKtn = 57, kBtn = 58,
  kRti = 59, kSdw = 60, kRb = 61, kClr = 62, kPtz = 63, kPth = 64, kFnt = 65, kLtp = 66,
  kLed = 67, kYhkl = 69, kYhkr = 70, kLpcnm = 71, kKf = 75, kKkm = 76, kLtpk = 84, kLprb = 85,
  kLmd = 86, kKntp = 87, kNks = 90, kNke = 91, kCnt = 93, kRit = 94, kFrmindexm = 95,
  kUlclr = 103, kMshclr = 104, kStrkclr = 105, kKclr = 106, kHpls = 107, kYkoe = 112,
  kUpl = 117, kKeywordCount = 117,
};

// The stored text of a keyword (with its trailing blank or line feed), by token code.
const char* KeywordText(int16_t code);

struct RtfjToken {
  uint16_t value;
  int16_t code;
  int32_t param;
  int16_t kind;  // characters: 0 plain, 1 JIS code, 2 Unicode
};

struct RtfjFile {
  int32_t paperW, paperH;
  int16_t mgl, mgr, mgt, mgb, firstMjs, mjs, gys, dfpt;
  int16_t err;  // 0 none, 1 format or read error, 2 write error
  FILE* fp;
  int16_t pending;
  bool saved;
  RtfjToken savedToken;
  RtfjOption option;
  int16_t opt11;
  int16_t alignCode;
  int32_t alignIndex, availWidth, usedWidth;
  bool overflow;  // a ruled row went past the limits of its record
};

RtfjFile* rtfjFileOpen(const char* path, int16_t mode);
int16_t rtfjFileClose(RtfjFile* f);
int16_t rtfjTokenRead(RtfjToken* t, RtfjFile* f);
int16_t rtfjTokenPeek(RtfjToken* t, RtfjFile* f);
void rtfjPageTrack(RtfjFile* f, const RtfjToken& t);
int32_t rtfjColumnTwips(const RtfjFile* f);
int16_t rtfjKeyWrite(int16_t code, int32_t param, RtfjFile* f);
int16_t rtfjCharWrite(uint16_t value, RtfjFile* f);
int16_t rtfjJisWrite(uint16_t value, RtfjFile* f);
int16_t rtfjUniWrite(uint16_t value, RtfjFile* f);
// Where reading goes on; a return leaves the look-ahead and the pending result as they are.
long rtfjTell(RtfjFile* f);
void rtfjSeek(RtfjFile* f, long pos);

// The width of a character in half-width columns by its size and horizontal scale.
int16_t CharWidth(int32_t size, int32_t hScale, bool single);

// Ruled rows.
struct MojiContext {
  bool colStarted;
  int32_t cell;
  bool kntOpen;
  int32_t kntIndex;
  bool mckOpen;
  MojiCell tmpl;
  bool attrOpen;
};
int16_t mojiAttrApply(const RtfjToken& t, MojiContext* ctx);
void mojiNormalize(MojiCell* cell, RtfjFile* in);
int16_t gyoHeadRead(GyoInfo* row, RtfjFile* in, int32_t* count);
int16_t gyoMojiRead(GyoInfo* row, RtfjFile* in);
int16_t nksBlockConv(RtfjFile* in, RtfjFile* out);
int16_t gyoWrite(const GyoInfo* row, RtfjFile* out, bool headOnly);
void ResetPatternCode();

// Line-head alignment.
int16_t lineAlignConv(const RtfjToken& t, RtfjFile* in, RtfjFile* out);
int32_t lineWidthMeasure(int32_t maxWidth, RtfjFile* in);

// Mark parameters live in the two scale fields.
inline int32_t MarkParam(const MojiCell& c) {
  return static_cast<int32_t>(static_cast<uint16_t>(c.hScale) | static_cast<uint32_t>(static_cast<uint16_t>(c.vScale)) << 16);
}
inline void SetMarkParam(MojiCell* c, int32_t p) {
  c->hScale = static_cast<int16_t>(p & 0xFFFF);
  c->vScale = static_cast<int16_t>(static_cast<uint32_t>(p) >> 16);
}

// Attribute flag bits of MojiCell::flags.
enum : uint32_t {
  kFJis = 1u << 0, kFUl = 1u << 1, kFStrk = 1u << 2, kFMsh = 1u << 3, kFB = 1u << 4,
  kFI = 1u << 5, kFOl = 1u << 6, kFRvs = 1u << 7, kFKtn = 1u << 8, kFBtn = 1u << 9,
  kFRti = 1u << 10, kFSdw = 1u << 11, kFClr = 1u << 12, kFFnt = 1u << 13, kFKkm = 1u << 14,
  kFDn = 1u << 15, kFUp = 1u << 16, kFRb = 1u << 17, kFTt = 1u << 18, kFYk = 1u << 19,
  kFPth = 1u << 20, kFPtz = 1u << 21, kFUlclr = 1u << 22, kFMshclr = 1u << 23,
  kFStrkclr = 1u << 24, kFUpl = 1u << 25,
};
constexpr uint32_t kPackedUnicode = 1u << 24;

}  // namespace docbridge
