// File-type checks and the small file helpers beside them.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "docbridge/docbridge.h"
#include "docbridge/internal.h"
#include "platform/cfb/cfb.h"
#include "outside/zqole32/zqole32.h"

namespace {

// One process-wide value: 0 at the start and after setToBinHeadNasi, 1 after setToBinHeadAri, and
// read back by isToBinHeadAri.
uint16_t g_binHead = 0;

// Low byte first whatever the host's own order: the bytes 09 08 give 0x0809.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The Excel version word of the first record, or -1 for no BOF and -2 for a failure.
int32_t FirstBofVersion(const char* path) {
  // A record length above this is refused before its body is read, so the length word cannot carry
  // a read past the buffer.
  constexpr uint32_t kMaxRecord = 8224;
  auto data = std::make_unique<uint8_t[]>(kMaxRecord);
  uint8_t head[4];
  cfb::File cf;
  int32_t st = cf.OpenRead(path);
  // A file that opens as a compound file is answered from its workbook stream alone; a failure in
  // there gives -2 and does not fall back to the plain read below.
  if (st == cfb::kOk) {
    cfb::Stream* s = nullptr;
    if (cf.OpenStream(u"Workbook", &s) != cfb::kOk &&
        cf.OpenStream(u"Book", &s) != cfb::kOk)
      return -2;
    uint32_t got = 0;
    if (s->Read(head, 4, &got) != cfb::kOk || got != 4) return -2;
    uint32_t len = Word(head + 2);
    if (len > kMaxRecord) return -2;
    if (s->Read(data.get(), len, &got) != cfb::kOk || got != len) return -2;
    // The mask drops the high bits of the record type, so 0x0009, 0x0209, 0x0409 and 0x0809 all
    // count as a BOF.
    if ((Word(head) & 0x1FF) != 9) return -1;
    return len >= 2 ? Word(data.get()) : -2;
  }
  FILE* f = std::fopen(path, "rb");
  if (!f) return -2;
  int32_t result = -2;
  if (std::fread(head, 1, 4, f) == 4) {
    uint32_t len = Word(head + 2);
    if (len <= kMaxRecord && std::fread(data.get(), 1, len, f) == len) {
      if ((Word(head) & 0x1FF) != 9)
        result = -1;
      else if (len >= 2)
        result = Word(data.get());
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

extern "C" {

void setToBinHeadNasi() { g_binHead = 0; }
void setToBinHeadAri() { g_binHead = 1; }
uint16_t isToBinHeadAri() { return g_binHead; }

// Gives 1 when the extension is exactly "BIS" in either case; clearing bit 0x20 turns 'b' (0x62)
// into 'B' (0x42). The pointer from ExtPtr is used while copy is still alive.
int16_t isSeqBinHeadAri(const char* path) {
  try {
    if (!path) return 0;
    std::string copy(path);
    const char* ext = docbridge::ExtPtr(copy.c_str());
    if (*ext != '.' || std::strlen(ext + 1) != 3) return 0;
    for (int i = 0; i < 3; ++i)
      if ((ext[1 + i] & ~0x20) != "BIS"[i]) return 0;
    return 1;
  } catch (...) {
    return 0;
  }
}

// Clears the flag before anything can fail. The -1 and -2 of FirstBofVersion and unlisted versions
// end as 0; a version word of 0x0600 gives 4.
int16_t exclVerChk(const char* path, uint8_t* flag) {
  if (flag) *flag = 0;
  if (!path) return 0;
  int32_t v;
  try {
    v = FirstBofVersion(path);
  } catch (...) {
    return 0;
  }
  switch (v) {
    case 0x0400: return 1;
    case 0: return 2;
    case 0x0500: return 3;
    case 0x0600: return 4;
    default: return 0;
  }
}

// Looks at the plain first bytes, then at the "WordDocument" stream. 1 means the stream could not
// be read in full, 10 an encrypted document or an unlisted first word.
int16_t wrdVerChk(const char* path, uint8_t* flag) {
  if (flag) *flag = 0;
  if (!path) return 1;
  uint8_t fib[12] = {};
  if (FILE* f = std::fopen(path, "rb")) {
    size_t got = std::fread(fib, 1, sizeof fib, f);
    std::fclose(f);
    if (got >= 2 && Word(fib) == 0xA694) return 3;
  }
  constexpr int16_t kReader = 1;
  uint32_t got = 0;
  // Each step runs only while st is still 0, but the Free and Term calls after the chain run
  // whichever step failed.
  int16_t st = ZQOLE_Init(kReader);
  if (st == 0) st = ZQOLE_Alloc(kReader);
  if (st == 0) st = ZQOLE_OpenR(kReader, path);
  if (st == 0) st = ZQOLE_StmR(kReader, 0, "WordDocument");
  if (st == 0) st = ZQOLE_Seek(kReader, 0, 0);
  if (st == 0) st = ZQOLE_Read(kReader, 0, fib, 12, &got);
  ZQOLE_Free(kReader);
  ZQOLE_Term(kReader);
  if (st != 0 || got != 12) return 1;
  // The flag word is at bytes 10 and 11, so bit 0x0100 is the lowest bit of byte 11.
  bool encrypted = (Word(fib + 10) & 0x0100) != 0;
  switch (Word(fib)) {
    case 0xA697: return encrypted ? 10 : 4;
    case 0xA5EC: return encrypted ? 10 : 5;
    default: return 10;
  }
}

// The buffer needs n + 1 bytes, since the end zero may land at out[n]. Returns 1 when the file
// cannot be opened and 2 when it ends inside a two-byte character; with n of 0 or less the text is
// empty.
int16_t fileTopTxtGet(const char* path, char* out, int16_t n) {
  if (!out) return 1;
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    *out = 0;
    return 1;
  }
  int16_t result = 0;
  int pos = 0;
  while (pos < n) {
    int c = std::fgetc(f);
    if (c == EOF) break;
    if (docbridge::IsSingleChar(static_cast<uint8_t>(c))) {
      out[pos++] = static_cast<char>(c);
    } else if (docbridge::IsLead(static_cast<uint8_t>(c))) {
      // A pair is not split at the limit: with n = 3 and the bytes 41 42 82 A0 the text is "AB"
      // and the result stays 0.
      if (n - pos < 2) break;
      int d = std::fgetc(f);
      if (d == EOF) {
        result = 2;
        break;
      }
      if (docbridge::IsTrail(static_cast<uint8_t>(d))) {
        out[pos++] = static_cast<char>(c);
        out[pos++] = static_cast<char>(d);
      } else {
        // Two dots for the two bytes read, so the text keeps the same length as the input it
        // stands for.
        out[pos++] = '.';
        out[pos++] = '.';
      }
    } else {
      out[pos++] = '.';
    }
  }
  std::fclose(f);
  out[pos] = 0;
  return result;
}

// Puts name in place of the file-name part of folderPath; a null in either counts as empty.
int16_t fileTopTxtGetDllWp(const char* folderPath, const char* name, char* out, int16_t n) {
  try {
    std::string path(folderPath ? folderPath : "");
    path.resize(static_cast<size_t>(docbridge::FileNamePtr(path.c_str()) - path.c_str()));
    path += name ? name : "";
    return fileTopTxtGet(path.c_str(), out, n);
  } catch (...) {
    return 1;
  }
}

// The note's name is the path with "typ" added and no dot, "a.doc" giving "a.doctyp". The low byte
// goes first.
int16_t writeCopyOrXfm(int16_t value, const char* path) {
  try {
    if (!path) return 1;
    std::string note = std::string(path) + "typ";
    FILE* f = std::fopen(note.c_str(), "wb");
    if (!f) return 1;
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8)};
    bool ok = std::fwrite(b, 1, 2, f) == 2;
    // Buffered bytes may reach the disk only at the close, so its result counts as well.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

// Failures give 1, the same as a stored 1. A note of the single byte 05 gives 5, because the high
// byte starts as 0.
int16_t readCopyOrXfm(const char* path) {
  try {
    if (!path) return 1;
    std::string note = std::string(path) + "typ";
    FILE* f = std::fopen(note.c_str(), "rb");
    if (!f) return 1;
    uint8_t b[2] = {1, 0};  // the value starts as 1; what is read replaces its bytes
    std::fread(b, 1, 2, f);
    std::fclose(f);
    return static_cast<int16_t>(b[0] | b[1] << 8);
  } catch (...) {
    return 1;
  }
}

// 0 when the file cannot be opened, 21 when byte 239 lies in 0x01 to 0xEF, otherwise 20, also for
// files under 240 bytes.
int16_t oasysVerChk(const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 0;
  uint8_t b[240];
  size_t got = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  if (got < sizeof b) return 20;
  return b[239] != 0 && b[239] < 0xF0 ? 21 : 20;
}

void rtfjOpenReset() {}

}  // extern "C"

extern "C" uint32_t getDosFileSize(const char* path) {
  return path ? docbridge::FirstMatchSize(path) : 0;
}
