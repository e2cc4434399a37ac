// PC-side files of the document converters.
#include "engine/document/docfile.h"

#include <cstring>

#include "common/cp932.h"
#include "engine/core/jobrun.h"
#include "engine/core/pcline.h"
#include "platterlib/pcfile/msfile.h"

namespace {

// There is one reader for the run, not one for each file, so DocLineReset must come before the
// lines of another file; otherwise bytes left in the block are served as its own. -1 in bytes and
// pos means that no block is loaded.
struct LineState {
  uint8_t block[1024];
  int32_t bytes = -1;
  int32_t pos = -1;
  bool eof = false;
  bool failed = false;  // a read of the file failed: no more lines, and no end
};
// The run's line reader.
LineState& L() { return xfm::JobRun::Current().Part<LineState>(); }

}  // namespace

// The files are the run's: a run that ends with one still open closes it.
int16_t DocFileOpenRead(CBufFile** h, const char* name) {
  *h = xfm::PcOpen(name, 0);
  return *h ? 0 : -1;
}

int16_t DocFileCreate(CBufFile** h, const char* name) {
  *h = xfm::PcOpen(name, 1);
  return *h ? 0 : -1;
}

// Closing a null handle succeeds, and the handle is cleared even when the close fails, so a second
// call does nothing.
int16_t DocFileClose(CBufFile** h) {
  if (!*h) return 0;
  int16_t r = xfm::PcClose(*h, 1);
  *h = nullptr;
  return r;
}

int32_t DocFileRead(CBufFile** h, void* buf, int32_t n) {
  // A negative n would turn into a huge count in the cast to uint32_t.
  if (!*h || n <= 0) return 0;
  return int32_t((*h)->Read(buf, uint32_t(n)));
}

int32_t DocFileWrite(CBufFile** h, const void* buf, int32_t n) {
  if (!*h || n <= 0) return 0;
  return int32_t((*h)->Write(buf, uint32_t(n)));
}

int32_t DocFileReadAt(CBufFile** h, int32_t offset, void* buf, int32_t n) {
  if (!*h) return 0;
  (*h)->Seek(offset, 0);
  return DocFileRead(h, buf, n);
}

int32_t DocFileWriteAt(CBufFile** h, int32_t offset, const void* buf, int32_t n) {
  if (!*h) return 0;
  (*h)->Seek(offset, 0);
  return DocFileWrite(h, buf, n);
}

// A short write counts as failure, and so does a null handle when n is above 0.
int16_t DocFileWriteAll(CBufFile** h, const void* buf, int32_t n) {
  return DocFileWrite(h, buf, n) == n ? 0 : -1;
}

int16_t DocFileReadAll(CBufFile** h, void* buf, int32_t n) {
  return DocFileRead(h, buf, n) == n ? 0 : -1;
}

int16_t DocFileFill(CBufFile** h, uint8_t value, int32_t n) {
  uint8_t piece[1024];
  std::memset(piece, value, sizeof piece);
  for (; n > 0; n -= 1024) {
    const int32_t k = n < 1024 ? n : 1024;
    if (DocFileWrite(h, piece, k) != k) return -1;
  }
  return 0;
}

// Reads and discards instead of seeking, so a file with fewer than n bytes left gives -1.
int16_t DocFileSkip(CBufFile** h, int32_t n) {
  uint8_t piece[1024];
  for (; n > 0; n -= 1024) {
    const int32_t k = n < 1024 ? n : 1024;
    if (DocFileRead(h, piece, k) != k) return -1;
  }
  return 0;
}

void DocLineReset() {
  LineState& s = L();
  s.bytes = -1;
  s.pos = -1;
  s.eof = false;
  s.failed = false;
}

// Gives the next line without a terminating zero. CR ends a line and is stored as 0x0A, while LF
// is dropped, so CR LF makes one line end. A line longer than m comes back in pieces over several
// calls. The closing 0x0A or form feed may be byte m + 1, which is why the buffer needs the extra
// place.
int32_t DocLineRead(CBufFile** h, char* buf, int32_t m) {
  LineState& s = L();
  if (s.failed) return DOC_LINE_READ_ERROR;
  if (s.eof) return -1;
  auto next = [&](uint8_t* c) {
    if (s.pos < 0 || s.pos >= s.bytes) {
      // Bytes that a failed read still brought in are handed out first; once they are used up,
      // this stops without reading again.
      if (s.failed) return false;
      s.bytes = DocFileRead(h, s.block, 1024);
      s.pos = 0;
      // The bytes the block got before a failed read are the file's; what follows is not
      // its end.
      if (*h && (*h)->m_dwLastError == BF_ERR_PAGELOAD) s.failed = true;
      if (s.bytes <= 0) {
        s.bytes = 0;
        return false;
      }
    }
    *c = s.block[s.pos++];
    return true;
  };
  int32_t n = 0;
  for (;;) {
    uint8_t c;
    // A line a failed read cuts short is not a line.
    if (!next(&c)) return s.failed ? DOC_LINE_READ_ERROR : n ? n : -1;
    if (cp932::IsLead(c) || c >= 0xF0) {
      // A double-byte character is not split between two pieces: its lead byte goes back into the
      // block and opens the next one. Having just been read from the block, it is still there to
      // step back to.
      if (m - n < 2) {
        --s.pos;
        return n;
      }
      uint8_t t;
      // The file ended after a lead byte, which is kept as the last byte of the line.
      if (!next(&t)) {
        if (s.failed) return DOC_LINE_READ_ERROR;
        buf[n++] = char(c);
        return n;
      }
      // Four codes, 0x8580, 0x859E, 0x8641 and 0x8642, are all folded into 0x8640.
      if ((c == 0x85 && (t == 0x80 || t == 0x9E)) || (c == 0x86 && (t == 0x41 || t == 0x42)))
        t = 0x40, c = 0x86;
      buf[n++] = char(c);
      buf[n++] = char(t);
      continue;
    }
    // With m bytes stored, only the codes that end a line or are dropped may still be taken;
    // anything else waits for the next call.
    if (n >= m && c != 0x0A && c != 0x1A && c != 0x0C && c != 0x0D) {
      --s.pos;
      return n;
    }
    switch (c) {
      case 0x60: buf[n++] = ' '; break;
      case 0x0A: break;
      // The text before the 0x1A mark is returned as the last line, with length 0 if there is
      // none; the flag makes later calls answer -1 even if bytes follow.
      case 0x1A: s.eof = true; return n;
      case 0x0C: buf[n++] = char(c); return n;
      case 0x0D: buf[n++] = 0x0A; return n;
      default: buf[n++] = char(c); break;
    }
  }
}

// Steps back by -n bytes; zero or a positive n does nothing. n counts bytes as they stand in the
// file, so dropped line feeds count too. Within the block only pos moves.
void DocLineUnread(CBufFile** h, int32_t n) {
  LineState& s = L();
  if (n >= 0) return;
  s.pos += n;
  if (s.pos >= 0) return;
  if (*h) {
    // The file stands at the end of the block, so its start is filePos - bytes, and pos is now
    // negative. With filePos 2048, bytes 1024 and pos -20 the seek goes to 1004, and the block is
    // then dropped so that the next read loads from there.
    const int32_t filePos = int32_t((*h)->GetPos());
    (*h)->Seek(filePos - s.bytes + s.pos, 0);
  }
  s.bytes = -1;
  s.pos = -1;
}

std::string DocWithExt(const char* path, const char* ext, size_t limit) {
  size_t len = 0, dot = std::string::npos;
  while (path[len] && len < limit) {
    const uint8_t c = uint8_t(path[len]);
    // A trail byte can have the value of a backslash (0x5C), so both bytes are passed together. A
    // lead byte right before the terminator counts as a single byte, which keeps the walk inside
    // the string.
    if (cp932::IsLead(c) && path[len + 1]) {
      len += 2;
      continue;
    }
    // A separator forgets an earlier dot, so a dot in a folder name is not taken for the
    // extension: C:\a.b\file gets one added at its end.
    if (c == '.') dot = len;
    else if (c == '\\' || c == '/' || c == ':') dot = std::string::npos;
    ++len;
  }
  return std::string(path, dot == std::string::npos ? len : dot) + "." + ext;
}

// Returns 0 for a match, 1 for another extension and -1 when there is none. Case is ignored for
// ASCII letters, and the path ends at the first byte below 0x20.
int16_t DocExtIs(const char* path, const char* ext) {
  const char* dot = nullptr;
  for (const char* p = path; uint8_t(*p) >= 0x20; ++p) {
    if (cp932::IsLead(uint8_t(*p)) && uint8_t(p[1]) >= 0x20) {
      ++p;
      continue;
    }
    if (*p == '.') dot = p;
    else if (*p == ':' || *p == '\\') dot = nullptr;
  }
  if (!dot) return -1;
  for (int i = 0; i < 3; ++i) {
    char a = dot[1 + i], b = ext[i];
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (b >= 'a' && b <= 'z') b = char(b - 32);
    if (a != b) return 1;
    // Both extensions ended together, so ones shorter than three characters match without reading
    // past their ends.
    if (!a) break;
  }
  return 0;
}

namespace {

int16_t CheckHead(const char* path) {
  CBufFile* f = nullptr;
  if (DocFileOpenRead(&f, path) != 0) return -1;
  uint8_t head[1024];
  const int32_t got = DocFileReadAt(&f, 0, head, 1024);
  DocFileClose(&f);
  // A file shorter than 1024 bytes is refused even if its signature fits.
  if (got < 1024) return -1;
  if (std::memcmp(head, "DOC", 3) == 0 || std::memcmp(head, "V03.01", 6) == 0) return 0;
  return -1;
}

}  // namespace

int16_t DocCheckDocMagic(const char* path) { return CheckHead(path); }
int16_t DocCheckCtl(const char* path) { return CheckHead(path); }

// Returns 1 for an accepted file and 0 otherwise, the reverse of the checks it calls. For JXW the
// signature is looked for in the CTL file of the same name, not in the JXW file itself.
int16_t DocCheckInput(const char* path) {
  if (DocExtIs(path, "JXW") == 0) {
    char ctl[300];
    std::strncpy(ctl, path, sizeof ctl - 1);
    ctl[sizeof ctl - 1] = 0;
    // A byte search is enough here, since 0x2E does not occur as a trail byte in Shift-JIS.
    char* dot = std::strrchr(ctl, '.');
    if (!dot || dot + 4 > ctl + sizeof ctl - 1) return 0;
    std::memcpy(dot + 1, "CTL", 4);
    return DocCheckCtl(ctl) == 0 ? 1 : 0;
  }
  if (DocExtIs(path, "JSW") == 0 || DocExtIs(path, "JAW") == 0 || DocExtIs(path, "JBW") == 0)
    return DocCheckDocMagic(path) == 0 ? 1 : 0;
  return 0;
}

namespace {

// Second bytes after 0x81 (0x40 to 0xAC) to one half-width byte; 0x20 where none.
uint8_t Symbol(uint16_t t) {
  static const struct { uint8_t t, b; } kMap[] = {
      {0x41, 0xA4}, {0x42, 0xA1}, {0x43, 0x2C}, {0x44, 0x2E}, {0x45, 0xA5}, {0x46, 0x3A},
      {0x47, 0x3B}, {0x48, 0x3F}, {0x49, 0x21}, {0x4A, 0xDE}, {0x4B, 0xDF}, {0x4F, 0x5E},
      {0x51, 0x5F}, {0x5B, 0xB0}, {0x5E, 0x2F}, {0x60, 0x7E}, {0x62, 0x7C}, {0x66, 0x27},
      {0x68, 0x22}, {0x69, 0x28}, {0x6A, 0x29}, {0x6D, 0x5B}, {0x6E, 0x5D}, {0x6F, 0x7B},
      {0x70, 0x7D}, {0x75, 0xA2}, {0x76, 0xA3}, {0x7B, 0x2B}, {0x7C, 0x2D}, {0x81, 0x3D},
      {0x83, 0x3C}, {0x84, 0x3E}, {0x8F, 0x5C}, {0x90, 0x24}, {0x93, 0x25}, {0x94, 0x23},
      {0x95, 0x26}, {0x96, 0x2A}, {0x97, 0x40}};
  for (const auto& m : kMap)
    if (m.t == t) return m.b;
  // A symbol without a half-width form becomes a space.
  return 0x20;
}

// Katakana 0x8340 to 0x8396 as JIS X 0201 (voicing mark in the high byte).
uint16_t Kana(uint16_t t) {
  // Voiced and plain kana share one base byte, so the table repeats it; the mark is worked out
  // from the position below.
  static const char* const kBase =
      "\xA7\xB1\xA8\xB2\xA9\xB3\xAA\xB4\xAB\xB5"            // ァアィイゥウェエォオ
      "\xB6\xB6\xB7\xB7\xB8\xB8\xB9\xB9\xBA\xBA"            // カガキギクグケゲコゴ
      "\xBB\xBB\xBC\xBC\xBD\xBD\xBE\xBE\xBF\xBF"            // サザシジスズセゼソゾ
      "\xC0\xC0\xC1\xC1\xAF\xC2\xC2\xC3\xC3\xC4\xC4"        // タダチヂッツヅテデトド
      "\xC5\xC6\xC7\xC8\xC9"                                // ナニヌネノ
      "\xCA\xCA\xCA\xCB\xCB\xCB\xCC\xCC\xCC\xCD\xCD\xCD\xCE\xCE\xCE"  // ハバパ...
      "\xCF\xD0\xD1\xD2\xD3"                                // マミムメモ
      "\xAC\xD4\xAD\xD5\xAE\xD6"                            // ャヤュユョヨ
      "\xD7\xD8\xD9\xDA\xDB"                                // ラリルレロ
      "\x20\xDC\x20\x20\xA6\xDD\xB3\x20\x20";               // ヮワヰヱヲンヴヵヶ
  // Shift-JIS leaves out trail byte 0x7F, so codes from 0x80 on move down by one: ミ (0x7E) is 0x3E
  // and ム (0x80) is 0x3F.
  const int i = t - 0x40 - (t >= 0x80 ? 1 : 0);
  if (i < 0 || i > 0x55) return 0x20;
  const uint8_t b = uint8_t(kBase[i]);
  uint16_t mark = 0;
  if (i >= 0x0A && i <= 0x28 && i != 0x22) {
    // カ to ド: every second is voiced (ッ breaks the pattern after チ).
    const int j = i < 0x22 ? i - 0x0A : i - 0x0B;
    // ガ has i = 0x0B and j = 1, so it is marked. ヅ has i = 0x24 and, counted from 0x0B to step
    // over ッ, j = 25, which is odd as well.
    if (j % 2 == 1) mark = 0xDE;
  } else if (i >= 0x2E && i <= 0x3C) {
    // This row runs in threes, plain, 0xDE and 0xDF: ハ, バ, パ.
    const int j = (i - 0x2E) % 3;
    if (j == 1) mark = 0xDE;
    if (j == 2) mark = 0xDF;
  } else if (i == 0x53) {
    mark = 0xDE;  // ヴ
  }
  return uint16_t(b | (mark << 8));
}

}  // namespace

// Works in place: lead receives the half-width byte, and trail the voicing mark or 0. A pair that
// fits no range is left as it was.
void DocZenToHan(uint16_t* lead, uint16_t* trail) {
  uint16_t l = *lead, t = *trail;
  // Capitals and digits lie at the same distance from ASCII: 0x60 - 31 is 0x41 (A) and 0x4F - 31
  // is 0x30 (0).
  if (l == 0x82 && ((t >= 0x60 && t <= 0x79) || (t >= 0x4F && t <= 0x58))) {
    *lead = uint16_t(t - 31), *trail = 0;
    return;
  }
  if (l == 0x82 && t >= 0x81 && t <= 0x9A) {
    *lead = uint16_t(t - 32), *trail = 0;
    return;
  }
  if (l == 0x81 && t >= 0x40 && t <= 0xAC) {
    // ○ ● and the arrows have half-width bytes that are lead bytes or controls: kept.
    if (t == 0x9B || t == 0x9C || (t >= 0xA8 && t <= 0xAB)) return;
    *lead = Symbol(t), *trail = 0;
    return;
  }
  // Hiragana is moved onto the matching katakana and then converted by the step below.
  if (l == 0x82 && t >= 0x9F && t <= 0xF1) {
    l = 0x83;
    // Katakana skips 0x7F where hiragana has no gap: む (0xDE) must become 0x80, while み (0xDD)
    // becomes 0x7E.
    if (t >= 0xDE) ++t;
    t = uint16_t(t - 0x5F);
  }
  if (l == 0x83 && t >= 0x40 && t <= 0x96) {
    const uint16_t k = Kana(t);
    *lead = uint16_t(k & 0xFF);
    *trail = uint16_t(k >> 8);
  }
}
