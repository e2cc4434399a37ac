// RERARID documents to and from MS-DOS text in Shift-JIS: one text line per RERARID line.
#include <cstring>
#include <memory>

#include "common/codetbl.h"
#include "common/cp932.h"
#include "engine/core/jobrun.h"
#include "engine/document/docfile.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwstate.h"
#include "engine/document/lwtxt.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"

namespace {

// Longest line worked on, in bytes. The buffers get 16 bytes more and the export stops collecting
// 8 bytes short of this, so a last unit and the CR LF of TxtLineEnd still fit.
constexpr int32_t kLineBuf = 8192;

// One state per job run serves both directions, so a run can have either an export or an import
// open, not both. Each Init first releases what an earlier one left.
struct TxtState {
  lwdprm_s* p = nullptr;
  // export flags
  int hw = 0, lf = 0, ruled = 0, deco = 0, kanji = 1;
  bool ask = true;
  LwDocDirectory* dir = nullptr;
  int16_t entry = -1;
  char* line = nullptr;   // collected units, then Shift-JIS
  char* line2 = nullptr;
  CBufFile* file = nullptr;
  int32_t width = 0;
  int32_t count = 0;
  bool lineOpen = false;  // export: the next line's line start has been read
  bool libOpen = false;
  bool docOpen = false;   // import: a document is being written
  bool ready = false;     // Init succeeded; Conv and Term work on its state

  // A run that ends between Init and Term: the library and the file go with the run's
  // library state and files.
  TxtState() = default;
  TxtState(const TxtState&) = delete;
  TxtState& operator=(const TxtState&) = delete;
  ~TxtState() {
    delete[] line;
    delete[] line2;
    delete dir;
  }
};
TxtState& S() { return xfm::JobRun::Current().Part<TxtState>(); }

void FreeBuffers() {
  TxtState& s = S();
  delete[] s.line;
  delete[] s.line2;
  s.line = s.line2 = nullptr;
}

void Release() {
  TxtState& s = S();
  FreeBuffers();
  if (s.libOpen) LwDocClose();
  s.libOpen = false;
  delete s.dir;
  s.dir = nullptr;
}

bool Alloc() {
  TxtState& s = S();
  s.line = new (std::nothrow) char[kLineBuf + 16];
  s.line2 = new (std::nothrow) char[kLineBuf + 16];
  if (!s.line || !s.line2) {
    FreeBuffers();
    return false;
  }
  return true;
}

}  // namespace

// Units (and the control bytes CR, LF, FF between them) to Shift-JIS.
int32_t TxtLineToSjis(const uint8_t* in, int32_t n, char* out, int16_t ruled, int16_t kanji) {
  int32_t o = 0;
  for (int32_t i = 0; i < n;) {
    const uint8_t a = in[i];
    if (a < 0x20) {
      out[o++] = char(a);
      ++i;
      continue;
    }
    const int row = LwdJisRow(a);
    if (row < 0 || i + 1 >= n) {
      out[o++] = ' ';
      ++i;
      continue;
    }
    uint8_t cell = in[i + 1];
    i += 2;
    // 0x8640 is the blank that stays when the branches below set no other code. TxtHalfToAscii
    // narrows it to one space, and TxtLineEnd trims it at the end of a line.
    uint8_t sj[2] = {0x86, 0x40};
    // With ruled lines off, the whole row turns into full-width spaces. This test comes first, so
    // the later ones see row 0x2C only when ruled lines are on.
    if (row == 0x2C && ruled == 0) {
      sj[0] = 0x81;
    } else if (row == 0x2C && cell >= 0xA1 && cell <= 0xD6) {
      LwdKeisenCell(sj, cell);
    } else if (row == 0x2B && cell >= 0x24 && cell <= 0x6F && ruled == 0) {
    } else if (cell > 0x7E) {
    } else {
      uint8_t office[2] = {a, cell};
      if (!(kanji == 1 && kstmxfm(0, office, sj, 1) != 0)) {
        uint8_t r = uint8_t(row), c = cell;
        jis2sjs_g(&r, &c);
        sj[0] = r, sj[1] = c;
      }
    }
    out[o++] = char(sj[0]);
    out[o++] = char(sj[1]);
  }
  return o;
}

// Narrows two-byte half-width codes (lead 0x85) to single bytes by way of a scratch buffer. A pair
// gives one byte or two, so the result fits back into s. Single bytes, control bytes among them,
// pass unchanged.
int32_t TxtHalfToAscii(char* s, int32_t n) {
  static const uint8_t kKana[31][2] = {
      {0xA6, 0}, {0xB4, 0}, {0xDC, 0}, {0xB6, 0}, {0xB9, 0}, {0xB3, 0xDE}, {0xB6, 0xDE},
      {0xB7, 0xDE}, {0xB8, 0xDE}, {0xB9, 0xDE}, {0xBA, 0xDE}, {0xBB, 0xDE}, {0xBC, 0xDE},
      {0xBD, 0xDE}, {0xBE, 0xDE}, {0xBF, 0xDE}, {0xC0, 0xDE}, {0xC1, 0xDE}, {0xC2, 0xDE},
      {0xC3, 0xDE}, {0xC4, 0xDE}, {0xCA, 0xDE}, {0xCA, 0xDF}, {0xCB, 0xDE}, {0xCB, 0xDF},
      {0xCC, 0xDE}, {0xCC, 0xDF}, {0xCD, 0xDE}, {0xCD, 0xDF}, {0xCE, 0xDE}, {0xCE, 0xDF}};
  std::unique_ptr<char[]> out(new char[size_t(n) * 2 + 4]);
  int32_t o = 0;
  for (int32_t i = 0; i < n;) {
    const uint8_t a = uint8_t(s[i]);
    if (!cp932::IsLead(a) || i + 1 >= n) {
      out[o++] = char(a);
      ++i;
      continue;
    }
    const uint8_t t = uint8_t(s[i + 1]);
    i += 2;
    if (a == 0x85) {
      // The ranges step around the gaps in the trail bytes: 0x60 gives 0x41 'A', 0x81 gives 0x61
      // 'a', 0x9F gives 0xA1. From 0xDE the table supplies a katakana byte and, if needed, its
      // mark.
      if (t >= 0x40 && t <= 0x7E) out[o++] = char(t - 31);
      else if (t >= 0x81 && t <= 0x9D) out[o++] = char(t - 32);
      else if (t >= 0x9F && t <= 0xDD) out[o++] = char(t + 2);
      else if (t >= 0xDE && t <= 0xFC) {
        out[o++] = char(kKana[t - 0xDE][0]);
        if (kKana[t - 0xDE][1]) out[o++] = char(kKana[t - 0xDE][1]);
      } else if (t >= 0x35) out[o++] = ' ';
      else out[o++] = char(a), out[o++] = char(t);
    } else if (a == 0x86 && t < 0x9F) {
      out[o++] = ' ';
    } else {
      out[o++] = char(a), out[o++] = char(t);
    }
  }
  std::memcpy(s, out.get(), size_t(o));
  return o;
}

// Cuts trailing blanks and line ends and writes one CR LF, so an empty line has length 2. It scans
// forward, because from the back a trail byte cannot be told from a single byte. A form feed is no
// blank: "AB", 0x0C, 0x0A becomes "AB", 0x0C, CR, LF, which keeps the page break.
int32_t TxtLineEnd(char* s, int32_t n) {
  int32_t end = 0;
  for (int32_t i = 0; i < n;) {
    const uint8_t a = uint8_t(s[i]);
    if (cp932::IsLead(a) && i + 1 < n) {
      const uint8_t t = uint8_t(s[i + 1]);
      if (!((a == 0x81 || a == 0x86) && t == 0x40)) end = i + 2;
      i += 2;
    } else {
      if (a != ' ' && a != 0x0D && a != 0x0A) end = i + 1;
      ++i;
    }
  }
  s[end] = 0x0D;
  s[end + 1] = 0x0A;
  return end + 2;
}

namespace {

// One RERARID line as Shift-JIS: its length, 0 at the end of the text, -1 on a read error.
int32_t TxtLineFromLwd() {
  TxtState& s = S();
  uint8_t* u = reinterpret_cast<uint8_t*>(s.line2);
  int32_t n = 0, cols = 0;
  bool units = false;
  bool opened = s.lineOpen;
  s.lineOpen = false;
  // A line may end by its width alone. The line start that follows is then skipped as the opening
  // of the next line, so no empty line comes out.
  while (cols < s.width && n < kLineBuf - 8) {
    uint8_t a, b;
    const int16_t r = LwDocTextNext(s.dir, s.entry, s.kanji == 1, &a, &b);
    if (r == -2) return -1;
    if (r == -1) break;
    if (a == 0x67) {
      if (b == 0x69) {
        a = 0x60, b = 0x21;
      } else if (b == 0x74) {
        // The line start that opens this line is skipped; one more before anything else
        // ends an empty line (a line that holds only its line start).
        if (!units && !opened) {
          opened = true;
          continue;
        }
        u[n++] = 0x0D, u[n++] = 0x0A;
        s.lineOpen = true;
        break;
      } else if (b == 0x3E) {
        u[n++] = 0x0D, u[n++] = 0x0A;
        break;
      } else if (b == 0x59) {
        if (s.lf == 0) {
          // The page break is dropped; a line that held only it stays out as before.
          opened = false;
          continue;
        }
        u[n++] = 0x0C, u[n++] = 0x0A;
        break;
      } else {
        // Decoration codes, the double-width code among them, never take the character
        // that follows them: it comes out as it is.
        if (s.deco == 0) continue;
        a = 0x60, b = 0x21;
      }
    } else if (a == 0x68 && (b == 0xA1 || b == 0xA4 || b == 0xA5)) {
      if (s.deco == 0) continue;
      a = 0x6A, b = 0x21;
    } else if (a == 0x6B) {
      if (s.ruled == 0) {
        a = 0x60, b = 0x21;
      } else if (b >= 0xF2 && b <= 0xF9) {
        // Cells 0xF2 to 0xF9 move to ordinary cells of their row, 0xF2 to 0x33 for example. Left
        // above 0x7E, they would come out of TxtLineToSjis as blanks.
        static const uint8_t kMap[8] = {0x33, 0x37, 0x3B, 0x3F, 0x30, 0x34, 0x38, 0x3C};
        b = kMap[b - 0xF2];
      }
    }
    u[n++] = a, u[n++] = b;
    units = true;
    // Units with a first byte of 0x68 to 0x6A are half-width, the rest take two columns: a width
    // of 80 holds 40 full-width units.
    cols += (a >= 0x68 && a <= 0x6A) ? 1 : 2;
  }
  if (n == 0) return 0;
  // Two settings are at work: s.kanji, from halfKanji, steers the reading of the units above, and
  // kanjiFlag the conversion here.
  return TxtLineToSjis(u, n, s.line, int16_t(s.ruled), int16_t(s.p->kanjiFlag == 1));
}

}  // namespace

extern "C" {

// The PC file is created last, so a missing document, an existing file under overwrite 1 or a bad
// width leaves the disk file as it was. On failure everything taken so far is released and ready
// stays false.
int16_t LWDtoTXT_Init(lwdprm_s* p) {
  TxtState& s = S();
  Release();
  s.ready = false;
  lwdprm_s* b = LwdBlock();
  if (p != b) std::memcpy(b, p, sizeof *b);
  s.p = b;
  // In the block, 1 selects the plain form: half-width characters as single bytes, page breaks and
  // decoration codes dropped, ruled lines blanked. Any other value, 0 included, turns that off.
  s.hw = b->halfWidth != 1;
  s.lf = b->lineFeed != 1;
  s.ruled = b->ruled != 1;
  s.deco = b->decoration != 1;
  s.ask = b->overwrite == 1;
  s.kanji = b->halfKanji == 1 ? 1 : 2;
  s.dir = new (std::nothrow) LwDocDirectory;
  if (!s.dir) return LW_NOMEM;
  int16_t r = LwDocStart(b, s.dir, 0, &s.libOpen);
  if (r == 0 && (s.entry = LwDocFind(s.dir, b->docName)) < 0) r = LW_NODOC;
  if (r == 0 && !Alloc()) r = LW_NOBUF;
  if (r == 0 && s.ask && ms_chk(b->pcFile)) r = LW_PCEXISTS;
  if (r == 0) {
    s.width = s.dir->ent[s.entry].chars;
    // A width below one character would give an empty file for any text.
    if (s.width < 2 || s.width > 2 * 999) r = LW_NOTEXT;
  }
  if (r == 0 && LwDocTextOpen(s.dir, s.entry) != 0) r = LW_NOTEXT;
  if (r == 0 && DocFileCreate(&s.file, b->pcFile) != 0) r = LW_PCCREATE;
  if (r != 0) {
    Release();
    return r;
  }
  s.count = 0;
  s.lineOpen = false;
  s.ready = true;
  LwdKanjiStart(b, 2);
  return 0;
}

int16_t LWDtoTXT_Conv() {
  TxtState& s = S();
  if (!s.ready) return LW_KIND;
  int32_t n = TxtLineFromLwd();
  if (n < 0) return LW_READ;
  if (n == 0) return LW_END;
  ++s.count;
  // Narrowing goes before the trim, because it can turn two-byte codes such as 0x8641 into spaces
  // that TxtLineEnd then cuts off.
  if (s.hw == 0) n = TxtHalfToAscii(s.line, n);
  n = TxtLineEnd(s.line, n);
  if (DocFileWrite(&s.file, s.line, n) != n) return LW_PCWRITE;
  return LW_MORE;
}

int32_t LWDtoTXT_Count() { return S().count; }

int16_t LWDtoTXT_Term() {
  TxtState& s = S();
  if (!s.ready) return 0;
  s.ready = false;
  int16_t r = DocFileClose(&s.file) != 0 ? int16_t(LW_PCWRITE) : int16_t(0);
  Release();
  LwdKanjiEnd();
  return r;
}

}  // extern "C"

// One text line to units; returns their length in bytes.
int32_t TxtLineToLwd(const uint8_t* line, int32_t n, int32_t M, int16_t ruled, uint8_t* out,
                     int16_t* pageBreak, int32_t* consumed) {
  // c counts the columns used of M, tab the column for tab stops, run the half-width units since
  // the last full-width one; o and i are the bytes written and taken.
  int32_t c = 0, tab = 0, run = 0, o = 0, i = 0;
  *pageBreak = 0;
  auto put = [&](uint8_t a, uint8_t b) {
    out[o++] = a;
    out[o++] = b;
  };
  // Fills an odd run of half-width units with one blank, so that a full-width unit after it starts
  // on a pair of columns: "ABC" and a kanji take 3 + 1 + 2 = 6 columns.
  auto closeRun = [&]() {
    if (run & 1) {
      put(0x6A, 0x21);
      ++c;
      ++tab;
    }
    run = 0;
  };
  while (i < n && c < M) {
    const uint8_t b = line[i];
    if (cp932::IsLead(b) && i + 1 < n) {
      uint8_t u[2];
      sjtoint(u, reinterpret_cast<const char*>(line + i), 2, 0);
      const uint8_t t = line[i + 1];
      if (ruled == 0 && b == 0x86) {
        if (t >= 0x43 && t <= 0x8F) u[0] = 0x6A, u[1] = 0x21;
        else if (t >= 0xA2 && t <= 0xED) u[0] = 0x60, u[1] = 0x21;
      }
      if (u[0] >= 0x68 && u[0] <= 0x6A) {
        put(u[0], u[1]);
        ++c, ++tab, ++run;
      } else {
        closeRun();
        // The blank just written may have filled the line. The character is then not taken and,
        // through consumed, is left for the next line.
        if (c >= M) break;
        put(u[0], u[1]);
        c += 2, tab += 2;
      }
      i += 2;
    } else if (b == 0x0C) {
      put(0x67, 0x59);
      *pageBreak = 1;
      c += 2, ++tab, ++i;
    } else if (b == 0x0A) {
      closeRun();
      if (c < M) put(0x67, 0x3E), c += 2;
      ++i;
    } else if (b == 0x09) {
      // Blanks up to the next multiple of 8: after three columns k is 5.
      const int32_t k = 8 - tab % 8;
      for (int32_t j = 0; j < k; ++j) put(0x6A, 0x21);
      c += k, tab += k, ++i;
    } else {
      // Printable ASCII keeps its value under 0x68, half-width katakana drops 0x80 under 0x69
      // (0xB1 gives 0x31), and other bytes become a half-width blank.
      if (b >= 0x21 && b <= 0x7E) put(0x68, b);
      else if (b >= 0xA1 && b <= 0xDF) put(0x69, uint8_t(b - 0x80));
      else put(0x6A, 0x21);
      ++c, ++tab, ++run, ++i;
    }
  }
  closeRun();
  *consumed = i;
  return o;
}

// Takes what follows the last separator, extension included, up to the first space or control
// byte, and widens it. "C:\DOC\ABC.TXT" gives the 7 characters of ABC.TXT in 14 bytes, and 13
// full-width spaces fill the rest.
void TxtTitleFromPath(char* title, const char* path) {
  const char* start = path;
  for (const char* q = path; *q; ++q) {
    // A two-byte character is skipped whole, because its second byte can be 0x5C, the value of a
    // backslash.
    if (cp932::IsLead(uint8_t(*q)) && q[1]) {
      ++q;
      continue;
    }
    if (*q == ':' || *q == '\\' || *q == '/') start = q + 1;
  }
  int32_t o = 0;
  for (const char* q = start; uint8_t(*q) > 0x20 && o < 40;) {
    if (cp932::IsLead(uint8_t(*q)) && uint8_t(q[1]) > 0) {
      if (o + 2 > 40) break;
      title[o++] = q[0];
      title[o++] = q[1];
      q += 2;
    } else {
      if (o + 2 > 40) break;
      lwd_han2zen(uint8_t(*q), title + o);
      o += 2;
      ++q;
    }
  }
  for (; o + 1 < 40; o += 2) title[o] = char(0x81), title[o + 1] = char(0x40);
}

extern "C" {

int16_t TXTtoLWD_Init(lwdprm_s* p) {
  TxtState& s = S();
  Release();
  s.ready = false;
  lwdprm_s* b = LwdBlock();
  if (p != b) std::memcpy(b, p, sizeof *b);
  s.p = b;
  const int paper = b->paper >= 1 && b->paper <= 5 ? b->paper - 1 : 0;
  const int landscape = b->orientation == 2;
  const int vertical = b->direction == 1;
  s.ruled = b->ruled >= 1 ? b->ruled - 1 : 0;
  s.ask = b->overwrite == 1;
  s.width = 2 * int32_t(b->charsPerLine);
  s.docOpen = false;
  s.dir = new (std::nothrow) LwDocDirectory;
  if (!s.dir) return LW_NOMEM;
  int16_t r = 0;
  // Without a width no byte of a line is ever taken: the import would read one line for
  // ever.
  if (s.width < 2) r = LW_NOTEXT;
  if (r == 0) r = LwDocStart(b, s.dir, 1, &s.libOpen);
  char name[10];
  if (r == 0) {
    if (uint8_t(b->docName[0]) <= 0x20) LwDocNewName(s.dir, name);
    else std::memcpy(name, b->docName, 10);
    if (!Alloc()) r = LW_NOBUF;
  }
  if (r == 0) {
    const int16_t old = LwDocFind(s.dir, name);
    if (old >= 0) {
      if (s.ask) r = LW_DOCEXISTS;
      else LwDocDelete(s.dir, old);
    }
  }
  if (r == 0 && LwDocUsedPercent(s.dir) >= 81) r = LW_FULL;
  int16_t slot = 0;
  if (r == 0 && LwDocCreate(s.dir, &slot) != 0) r = LW_NOSLOT;
  if (r == 0) {
    s.docOpen = true;
    LwDocEntry& e = s.dir->ent[slot];
    LwDocEntryNew(&e, slot, name);
    TxtTitleFromPath(e.title, b->pcFile);
    std::memcpy(e.edition, "０１", 4);
    e.paper = int16_t(paper);
    e.landscape = int16_t(landscape);
    e.vertical = int16_t(vertical);
    int32_t chars = (s.width + 1) / 2;
    e.chars = int16_t(chars > 99 ? 99 : chars < 0 ? 0 : chars);
    e.lines = b->linesPerPage;
    e.top = b->topMargin;
    e.left = b->leftMargin;
    if (DocFileOpenRead(&s.file, b->pcFile) != 0) r = LW_PCOPEN;
  }
  if (r != 0) {
    // docOpen is set as soon as the slot exists, so a text file that fails to open frees the
    // writer as well.
    if (s.docOpen) lwd::FreeWriter();
    lwd::Lib().released = -1;
    s.docOpen = false;
    Release();
    return r;
  }
  s.entry = slot;
  DocLineReset();
  s.count = 0;
  s.ready = true;
  LwdKanjiStart(b, 1);
  return 0;
}

int16_t TXTtoLWD_Conv() {
  TxtState& s = S();
  if (!s.ready) return LW_KIND;
  uint8_t* line = reinterpret_cast<uint8_t*>(s.line);
  const int32_t width = s.width < 0 ? 0 : s.width > kLineBuf - 2 ? kLineBuf - 2 : s.width;
  const int32_t n = DocLineRead(&s.file, s.line, width);
  // A text file that cannot be read to its end has not ended: its lines so far stay in the
  // document, which Term finishes.
  if (n == DOC_LINE_READ_ERROR) return LW_PCREAD;
  if (n <= 0) return LW_END;
  ++s.count;
  int32_t len = n;
  // When the line feed is the last byte that fits, it is dropped, so a full line gets no line-end
  // unit: with width 80, 79 letters and the LF are read and len is 79.
  if (n >= width && line[n - 1] == 0x0A) --len;
  int16_t pb = 0;
  int32_t used = 0;
  const int32_t u = TxtLineToLwd(line, len, width, int16_t(s.ruled),
                                 reinterpret_cast<uint8_t*>(s.line2), &pb, &used);
  if (LwDocPutLine(s.dir, reinterpret_cast<uint8_t*>(s.line2), u, 0, pb,
                   s.p->linesPerPage) != 0)
    return LW_WRITE;
  // Tested after the line is in the document, so LW_FULL does not mean that this line was lost.
  if (LwDocUsedPercent(s.dir) >= 81) return LW_FULL;
  // What did not fit goes back, a dropped LF with it: n 80 and used 60 return 20 bytes. This
  // happens when tabs or filled odd runs need more columns than the text has bytes.
  if (used < len) DocLineUnread(&s.file, -(n - used));
  return LW_MORE;
}

int32_t TXTtoLWD_Count() { return S().count; }

int16_t TXTtoLWD_Term() {
  TxtState& s = S();
  if (!s.ready) return 0;
  s.ready = false;
  int16_t r = 0;
  if (s.docOpen) {
    if (LwDocPutCode(s.dir, 0x67, 0x74, 0) != 0 || LwDocFinish(s.dir, 1) != 0) r = LW_FINISH;
    s.docOpen = false;
  }
  DocFileClose(&s.file);
  FreeBuffers();
  // Closed here rather than through Release, because a failed close has to reach the caller.
  if (s.libOpen && LwDocClose() != 0 && r == 0) r = LW_FINISH;
  s.libOpen = false;
  delete s.dir;
  s.dir = nullptr;
  LwdKanjiEnd();
  return r;
}

}  // extern "C"

// The entries stand in the order Init, Conv, Count, Term. Conv does one line a call, so it is to
// be repeated for as long as it returns LW_MORE.
void RegisterTxtConverters() {
  LanwAddConverter(LK_TOTXT, {&LWDtoTXT_Init, &LWDtoTXT_Conv, &LWDtoTXT_Count, &LWDtoTXT_Term});
  LanwAddConverter(LK_FROMTXT,
                   {&TXTtoLWD_Init, &TXTtoLWD_Conv, &TXTtoLWD_Count, &TXTtoLWD_Term});
}
