// RTF-J reading and writing, and the main loop of the down-conversion.
#include "docbridge/rtfj.h"

#include <cstring>
#include <new>

#include "docbridge/internal.h"

namespace docbridge {
namespace {

// Token code n is entry n - 1.
const char* const kKeywords[kKeywordCount] = {
    "\\rtf", "\\jis", "\\info", "\\title", "\\dcm", "\\orgntr", "\\paperw", "\\paperh",
    "\\ldscp", "\\mgl", "\\mgr", "\\mgt", "\\mgb", "\\mjs", "\\gys", "\\tate", "\\sctd", "\\pd ",
    "\\pln", "\\par\n", "\\page\n", "\\lpc", "\\knt", "\\mck", "\\ul", "\\uld", "\\ulb", "\\ulca",
    "\\ulcb", "\\ulwv", "\\strk", "\\msh", "\\b", "\\i", "\\ol", "\\rvs", "\\yk", "\\tt", "\\dn",
    "\\up", "\\kei", "\\ks ", "\\kc", "\\ke", "{", "}", "\\\"", "\\tb ", "\\dfpt", "\\dfftz",
    "\\dffth", "\\keig", "\\kt", "\\ky", "\\sp ", "\\pgno", "\\ktn", "\\btn", "\\rti", "\\sdw",
    "\\rb", "\\clr", "\\ptz", "\\pth", "\\fnt", "\\ltp ", "\\led\n", "\\pgd\n", "\\yhkl", "\\yhkr",
    "\\lpcnm", "\\lh", "\\dangumis", "\\dangumie\n", "\\kf", "\\kkm", "\\hds ", "\\hde\n", "\\fts ",
    "\\fte\n", "\\lnok", "\\pgdok", "\\ktkn", "\\ltpk ", "\\lprb ", "\\lmd\n", "\\kntp", "\\ldindex",
    "\\keip", "\\nks\n", "\\nke\n", "\\center", "\\cnt", "\\rit", "\\frmindexm", "\\frmindexl",
    "\\fukuro", "\\fukuroyoko", "\\fukurohan", "\\dankan", "\\kaidan\n", "\\danh", "\\ulclr",
    "\\mshclr", "\\strkclr", "\\kclr", "\\hpls", "\\hple", "\\hpds", "\\hpde", "\\ykos", "\\ykoe",
    "\\dankei", "\\wfont", "\\wfontcnt", "\\ver", "\\upl",
};

// Longest keyword, counting its backslash, and longest parameter, counting its sign. Lex reports
// anything longer as a format error; its buffers have one more byte for the terminator.
constexpr int kMaxWord = 21, kMaxParam = 51;

bool Lower(int c) { return c >= 'a' && c <= 'z'; }
bool Digit(int c) { return c >= '0' && c <= '9'; }

// Finds the token code by a linear search. A blank or newline at the end of a table text is a
// delimiter for writing, so it is left out of the comparison: "\par" matches "\par\n" and gives
// 20. An unknown word gives kSkip, which makes rtfjTokenRead drop it together with its parameter.
int16_t Lookup(const char* word, size_t len) {
  for (int i = 0; i < kKeywordCount; ++i) {
    const char* k = kKeywords[i];
    size_t n = std::strlen(k);
    if (n && (k[n - 1] == ' ' || k[n - 1] == '\n')) --n;
    if (n == len && std::memcmp(k, word, len) == 0) return static_cast<int16_t>(i + 1);
  }
  return kSkip;
}

// Four bytes of an escape, each "A" to "F" (either case) as 10 to 15, others as value - "0".
bool EscapeValue(FILE* fp, uint16_t* out) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int c = std::fgetc(fp);
    if (c == EOF) return false;
    int d = c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - '0';
    v = v * 16 + static_cast<uint32_t>(d);
  }
  *out = static_cast<uint16_t>(v);
  // An escape of "0000" is delivered as 0x222E, so the value 0 does not come out of an escape.
  if (*out == 0) *out = 0x222E;
  return true;
}

// The signed decimal number at the head of a parameter, held within 32 bits.
int32_t ParamValue(const char* text) {
  bool neg = *text == '-';
  if (neg) ++text;
  int64_t v = 0;
  for (; Digit(*text); ++text) {
    v = v * 10 + (*text - '0');
    // Clamping inside the loop keeps v small enough for the next multiplication, however many
    // digits follow. The loop ends at the first non-digit, so "12ab" gives 12.
    if (v > 2147483647) v = 2147483647;
  }
  return static_cast<int32_t>(neg ? -v : v);
}

// One token by the lexical rules: 0 a token (code -1 for one to skip), -1 end, 1 format error.
int16_t Lex(RtfjFile* f, RtfjToken* t) {
  FILE* fp = f->fp;
  *t = RtfjToken{};
  int c = std::fgetc(fp);
  // End of file is a normal end only here, between tokens. Inside a token it is a format error.
  if (c == EOF) return std::ferror(fp) ? 1 : -1;
  if (c == 0x0D || c == 0x0A || c == 0x01) {
    t->code = kSkip;
    return 0;
  }
  if (c == '{' || c == '}') {
    t->code = c == '{' ? kOpen : kClose;
    return 0;
  }
  // The trail byte is consumed together with its lead byte. Otherwise the second byte of 0x835C
  // would be taken for a backslash and start a keyword.
  if (IsLead(static_cast<uint8_t>(c))) {
    int d = std::fgetc(fp);
    if (d == EOF) return 1;
    t->value = static_cast<uint16_t>(c << 8 | d);
    return 0;
  }
  if (c != '\\') {
    t->value = static_cast<uint16_t>(c);
    return 0;
  }
  int b = std::fgetc(fp);
  if (b == EOF) return 1;
  if (b == '"' || b == '\'') {
    if (!EscapeValue(fp, &t->value)) return 1;
    // Kind 1 marks a JIS escape and kind 2 a Unicode one, which rtfjTokenRead converts before
    // handing it on.
    t->kind = b == '"' ? 1 : 2;
    return 0;
  }
  if (b == '\\' || b == '{' || b == '}') {
    t->value = static_cast<uint16_t>(b);
    return 0;
  }
  char word[kMaxWord + 1] = {'\\', static_cast<char>(b)};
  size_t len = 2;
  int x = std::fgetc(fp);
  while (Lower(x)) {
    if (len == kMaxWord) return 1;
    word[len++] = static_cast<char>(x);
    x = std::fgetc(fp);
  }
  if (x == EOF) return 1;
  if (Digit(x) || x == '-') {
    char param[kMaxParam + 1] = {static_cast<char>(x)};
    size_t plen = 1;
    x = std::fgetc(fp);
    while (Digit(x) || Lower(x)) {
      if (plen == kMaxParam) return 1;
      param[plen++] = static_cast<char>(x);
      x = std::fgetc(fp);
    }
    if (x == EOF) return 1;
    // One blank after a parameter is a delimiter and is swallowed; any other character belongs to
    // the next token and is put back. After a word without a parameter, a newline is swallowed as
    // well.
    if (x != ' ') std::ungetc(x, fp);
    t->param = ParamValue(param);
  } else if (x != ' ' && x != '\n') {
    std::ungetc(x, fp);
  }
  t->code = Lookup(word, len);
  return 0;
}

int16_t Put(RtfjFile* f, const char* bytes, size_t n) {
  if (std::fwrite(bytes, 1, n, f->fp) != n) {
    // The error stays in the handle, so callers may ignore the return value: new2OldReadWrite
    // checks err at the end.
    f->err = 2;
    return 1;
  }
  return 0;
}

// A Unicode unit as the older form carries it: plain Shift-JIS, or a JIS escape.
void FromUnicode(RtfjToken* t) {
  uint16_t s = nrtUnicode2sjis(t->value);
  if (s < 0x100) {
    t->value = s;
    t->kind = 0;
    return;
  }
  // A character without a JIS code is escaped with its Shift-JIS value. One that isSearchCode
  // accepts is escaped with its JIS value, and the rest go out as plain Shift-JIS.
  uint16_t j = SjisToJis(s);
  if (j == 0) {
    t->value = s;
    t->kind = 1;
  } else if (isSearchCode(j)) {
    t->value = j;
    t->kind = 1;
  } else {
    t->value = s;
    t->kind = 0;
  }
}

int16_t WriteChar(const RtfjToken& t, RtfjFile* out) {
  return t.kind == 1 ? rtfjJisWrite(t.value, out) : rtfjCharWrite(t.value, out);
}

// Copies the first three bytes unchanged, then handles one token at a time until the end (0) or an
// error (1).
int16_t MainLoop(RtfjFile* in, RtfjFile* out) {
  char prefix[3];
  size_t got = std::fread(prefix, 1, 3, in->fp);
  Put(out, prefix, got);
  if (got < 3) {
    in->err = 1;  // too short for the prefix: what there is is copied
    return 1;
  }
  for (;;) {
    RtfjToken t;
    int16_t r = rtfjTokenRead(&t, in);
    if (r == -1) return 0;
    if (r != 0) return 1;
    // The page values of the input are updated before any conversion, so lineAlignConv is called
    // with a handle that is up to date.
    rtfjPageTrack(in, t);
    if (t.code == kChar) {
      WriteChar(t, out);
      continue;
    }
    switch (t.code) {
      case kLpc: case kLtp: case kYhkl: case kLpcnm: case kLtpk: case kLprb: case kCnt: case kRit:
        // Option word 14 at 0 hands these keywords to lineAlignConv, and continue then skips the
        // normal write. Any other value passes them through unchanged. Word 10 does the same for
        // kNks.
        if (in->option.word[14] == 0) {
          lineAlignConv(t, in, out);
          continue;
        }
        break;
      case kNks:
        if (in->option.word[10] == 0) {
          nksBlockConv(in, out);
          continue;
        }
        break;
      default:
        break;
    }
    rtfjKeyWrite(t.code, t.param, out);
  }
}

}  // namespace

// Token codes start at 1. A code outside the table gives an empty text, not a null pointer, so
// callers can measure it directly.
const char* KeywordText(int16_t code) {
  return code >= 1 && code <= kKeywordCount ? kKeywords[code - 1] : "";
}

// Mode 1 opens for reading, any other mode for writing, which also calls rtfjOpenReset first, even
// if the open then fails. The caller owns the handle and releases it with rtfjFileClose.
RtfjFile* rtfjFileOpen(const char* path, int16_t mode) {
  if (mode != 1) rtfjOpenReset();
  FILE* fp = path ? std::fopen(path, mode == 1 ? "rb" : "wb") : nullptr;
  if (!fp) return nullptr;
  RtfjFile* f = new (std::nothrow) RtfjFile{};
  if (!f) {
    std::fclose(fp);
    return nullptr;
  }
  f->fp = fp;
  f->dfpt = 100;
  return f;
}

int16_t rtfjFileClose(RtfjFile* f) {
  if (!f) return 0;
  int16_t r = std::fclose(f->fp) == 0 ? 0 : 1;
  delete f;
  return r;
}

int16_t rtfjTokenRead(RtfjToken* t, RtfjFile* f) {
  // An end or error is sticky: later reads return the same result without touching the file or the
  // token.
  if (f->pending != 0) return f->pending;
  if (f->saved) {
    f->saved = false;
    *t = f->savedToken;
    return 0;
  }
  int16_t r;
  do {
    r = Lex(f, t);
  } while (r == 0 && t->code == kSkip);
  if (r == 1) f->err = 1;
  f->pending = r;
  if (r == 0 && t->code == kChar && t->kind == 2) FromUnicode(t);
  return r;
}

int16_t rtfjTokenPeek(RtfjToken* t, RtfjFile* f) {
  if (f->pending == 0) {
    // A repeated peek gets the saved token back from rtfjTokenRead and saves it again, so it sees
    // the same token. An end or error found here is kept in pending for the next read.
    f->pending = rtfjTokenRead(t, f);
    f->savedToken = *t;
    f->saved = true;
  }
  return f->pending;
}

void rtfjPageTrack(RtfjFile* f, const RtfjToken& t) {
  int16_t p16 = static_cast<int16_t>(t.param);
  switch (t.code) {
    case kPaperw: f->paperW = t.param; break;
    case kPaperh: f->paperH = t.param; break;
    case kMgl: f->mgl = p16; break;
    case kMgr: f->mgr = p16; break;
    case kMgt: f->mgt = p16; break;
    case kMgb: f->mgb = p16; break;
    case kMjs:
      f->mjs = p16;
      // Keeps the first non-zero value, which rtfjColumnTwips uses even if mjs changes later.
      if (f->firstMjs == 0) f->firstMjs = p16;
      break;
    case kGys: f->gys = p16; break;
    case kDfpt: f->dfpt = p16; break;
    default: break;
  }
}

int32_t rtfjColumnTwips(const RtfjFile* f) {
  // Without a characters-per-line value there is no column width: 0, never a division by 0.
  if (f->firstMjs <= 0) return 0;
  // Two columns make one character. Paper width 11906 with margins of 1701 and 40 characters gives
  // 8504 / 80 = 106. The 64-bit type keeps the subtraction from overflowing.
  int64_t w = static_cast<int64_t>(f->paperW) - f->mgl - f->mgr;
  return static_cast<int32_t>(w / (2 * static_cast<int64_t>(f->firstMjs)));
}

long rtfjTell(RtfjFile* f) { return std::ftell(f->fp); }
// Moves the file position only; a peeked token or a pending end stays in the handle.
void rtfjSeek(RtfjFile* f, long pos) { std::fseek(f->fp, pos, SEEK_SET); }

int16_t rtfjKeyWrite(int16_t code, int32_t param, RtfjFile* f) {
  RtfjToken t{0, code, param, 0};
  // The output handle tracks its own page values from what is written to it, apart from those of
  // the input.
  rtfjPageTrack(f, t);
  const char* text = KeywordText(code);
  size_t n = std::strlen(text);
  if ((n && (text[n - 1] == ' ' || text[n - 1] == '\n')) || code == kOpen || code == kClose)
    return Put(f, text, n);
  char buf[48];
  int len = param != 0 ? std::snprintf(buf, sizeof buf, "%s%ld ", text, static_cast<long>(param))
                       : std::snprintf(buf, sizeof buf, "%s ", text);
  return Put(f, buf, static_cast<size_t>(len));
}

int16_t rtfjCharWrite(uint16_t v, RtfjFile* f) {
  char b[2];
  if (v > 0xFF) {
    b[0] = static_cast<char>(v >> 8);
    b[1] = static_cast<char>(v);
    return Put(f, b, 2);
  }
  // Backslash and braces need a backslash in front, or Lex would read them back as control
  // characters.
  if (v == 0x5C || v == 0x7B || v == 0x7D) {
    b[0] = '\\';
    b[1] = static_cast<char>(v);
    return Put(f, b, 2);
  }
  b[0] = static_cast<char>(v);
  return Put(f, b, 1);
}

int16_t rtfjJisWrite(uint16_t v, RtfjFile* f) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%s%04x", KeywordText(kJisEsc), v);
  return Put(f, buf, static_cast<size_t>(n));
}

int16_t rtfjUniWrite(uint16_t v, RtfjFile* f) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "\\'%04x", v);
  return Put(f, buf, static_cast<size_t>(n));
}

int16_t CharWidth(int32_t size, int32_t hScale, bool single) {
  // Sizes 80 to 149 count as 2 columns, so 80 to 99 do not drop to 1 as the division would give.
  // Size 120 at scale 150 gives 2 * 150 / 100 = 3, and 1 for a single-byte character. A scale of 0
  // means 100, and the result stays within 1 to 32767.
  int32_t base = size >= 80 && size <= 149 ? 2 : size / 50;
  int32_t w = static_cast<int32_t>(static_cast<int64_t>(base) * (hScale == 0 ? 100 : hScale) / 100);
  if (single) w /= 2;
  if (w < 1) w = 1;
  return static_cast<int16_t>(w > 32767 ? 32767 : w);
}

}  // namespace docbridge

using namespace docbridge;

// Returns 0 when done, 1 if the input cannot be opened, 2 if the output cannot, 3 for a format
// error or an input too short, and 4 for a failed write or an exception.
extern "C" int16_t new2OldReadWrite(const char* inPath, const char* outPath, const RtfjOption* option) {
  try {
    RtfjFile* in = rtfjFileOpen(inPath, 1);
    if (!in) return 1;
    if (option) {
      in->opt11 = option->word[11];
      in->option = *option;
    }
    RtfjFile* out = rtfjFileOpen(outPath, 2);
    if (!out) {
      rtfjFileClose(in);
      return 2;
    }
    // Pattern codes start afresh for each conversion, before the first token is read.
    ResetPatternCode();
    int16_t r = MainLoop(in, out);
    int16_t result = r == 0 ? 0 : in->err == 1 ? 3 : 4;
    // A write that failed leaves a cut file: never reported as done.
    if (out->err == 2) result = 4;
    rtfjFileClose(in);
    // Closing flushes buffered output, so a full disk may show only here; the result must wait for
    // it.
    if (rtfjFileClose(out) != 0) result = 4;
    return result;
  } catch (...) {
    return 4;
  }
}
