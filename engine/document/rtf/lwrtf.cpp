// RERARID documents to and from RTF: the export hands the writer one line at a time as
// Shift-JIS text and attribute bytes; the import writes the reader's lines.
#include "engine/document/rtf/lwrtf.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/core/jobrun.h"
#include "engine/core/pcline.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwstate.h"
#include "engine/document/rtf/rtfreader.h"
#include "engine/document/rtf/rtfwrite.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"

namespace {

constexpr int32_t kBuf = 8192;

// One per job run. text and attr run in parallel: attr[i] holds the attribute bits of text[i]. prm
// is a copy, so Init can change its fields without touching the shared parameter block.
struct ExportState {
  lwdprm_s prm{};
  LwDocDirectory* dir = nullptr;
  int16_t entry = -1;
  int32_t limit = 0;
  char* text = nullptr;
  char* attr = nullptr;
  char* out = nullptr;
  CBufFile* file = nullptr;
  int32_t count = 0;
  bool lineOpen = false;  // the next line's line start has been read
  bool libOpen = false;

  // A run that ends between Init and Term: the file and the library go with the run's files
  // and library state.
  ExportState() = default;
  ExportState(const ExportState&) = delete;
  ExportState& operator=(const ExportState&) = delete;
  ~ExportState() {
    delete[] text;
    delete[] attr;
    delete[] out;
    delete dir;
  }
};
ExportState& E() { return xfm::JobRun::Current().Part<ExportState>(); }

void ExportRelease() {
  ExportState& s = E();
  delete[] s.text;
  delete[] s.attr;
  delete[] s.out;
  s.text = s.attr = s.out = nullptr;
  if (s.libOpen) LwDocClose();
  s.libOpen = false;
  delete s.dir;
  s.dir = nullptr;
}

// One line of units as Shift-JIS and attributes: its length; -1 on a read error.
int32_t GetLine(int16_t halfKanji) {
  ExportState& s = E();
  int32_t pos = 0, cols = 0;
  // Attribute bits gathered from the codes read so far. They go to the next character, on both
  // bytes if it has two, and are then cleared.
  uint8_t pending = 0;
  bool opened = s.lineOpen;
  s.lineOpen = false;
  auto next = [&](uint8_t* a, uint8_t* b) { return LwDocTextGet(s.dir, s.entry, a, b); };
  // cols also counts codes that give no text, so a line can reach its width with fewer bytes than
  // limit.
  while (cols < s.limit && pos < kBuf - 4) {
    uint8_t a, b;
    int16_t r = LwDocTextNext(s.dir, s.entry, halfKanji == 1, &a, &b);
    if (r == -2) return -1;
    if (r == -1) return pos;
    if (a == 'g') {
      bool lineEnd = false;
      switch (b) {
        case 0x3E: lineEnd = true; break;
        case 0x74:
          // The line start that opens this line is skipped; one more before anything
          // else ends an empty line.
          if (pos == 0 && !opened) {
            opened = true;
            continue;
          }
          lineEnd = true;
          s.lineOpen = true;
          break;
        // The page break is an attribute of the blank that ends this line, not of the next line.
        case 0x59: pending |= 0x80; lineEnd = true; break;
        case 0x47: case 0x48: pending |= 0x01; cols += 2; continue;
        case 0x4C: case 0x50: case 0x51: case 0x53: pending |= 0x10; continue;
        case 0x4D: case 0x4E: case 0x4F: case 0xDA: pending |= 0x20; continue;
        case 0x52: case 0x54: case 0x55: case 0x56: pending |= 0x30; continue;
        case 0x71: pending |= 0x04; continue;
        case 0xA7: pending |= 0x02; continue;
        case 0xD5: case 0xD6: pending |= 0x08; continue;
        case 0x69: a = 0x60; b = 0x21; break;
        case 0x6A:
          // This code takes the unit after it as its operand: both are dropped and together count
          // four columns.
          r = next(&a, &b);
          if (r == -2) return -1;
          if (r == -1) return pos;
          cols += 4;
          continue;
        case 0xA9: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD8: continue;
        default: cols += 2; continue;
      }
      if (lineEnd) {
        // The line end becomes a blank. An empty line thus has length 1, since 0 would end the
        // export, and the blank carries the attributes still pending.
        s.text[pos] = ' ';
        s.attr[pos] = static_cast<char>(pending);
        return pos + 1;
      }
    }
    uint8_t sj[2];
    int32_t n;
    if (a == 'h' && (b == 0xA1 || b == 0xA4 || b == 0xA5)) {
      sj[0] = ' ';
      n = 1;
    } else {
      n = LwdRtfCode(a, b, sj, s.prm.kanjiFlag == 1);
    }
    for (int32_t i = 0; i < n; ++i) {
      s.text[pos + i] = static_cast<char>(sj[i]);
      s.attr[pos + i] = static_cast<char>(pending);
    }
    pos += n;
    cols += n;
    pending = 0;
  }
  return pos;
}

}  // namespace

// Turns one unit into one or two bytes and returns how many, which is also the number of columns
// GetLine adds. A unit without a usable code gives one space.
int32_t LwdRtfCode(uint8_t a, uint8_t b, uint8_t* out, bool kanji) {
  const int row = LwdJisRow(a);
  if (row < 0) {
    out[0] = ' ';
    return 1;
  }
  // Both ruled-line ranges lie above 0x7E, so they have to be handled before the test that blanks
  // such cells.
  if (row == 0x2C && b >= 0xA1 && b <= 0xD6) {
    LwdKeisenCell(out, b);
    return 2;
  }
  if (row == 0x2C && b >= 0xF2 && b <= 0xF9) {
    static const uint8_t kMap[8] = {0xB1, 0xB5, 0xB9, 0xBD, 0xAE, 0xB2, 0xB6, 0xBA};
    out[0] = 0x86;
    out[1] = kMap[b - 0xF2];
    return 2;
  }
  if ((row == 0x2B && b >= 0x24 && b <= 0x6F) || b > 0x7E) {
    out[0] = ' ';
    return 1;
  }
  uint8_t sj[2];
  uint8_t office[2] = {a, b};
  if (!(kanji && kstmxfm(0, office, sj, 1) != 0)) {
    uint8_t r = static_cast<uint8_t>(row), c = b;
    jis2sjs_g(&r, &c);
    sj[0] = r;
    sj[1] = c;
  }
  // Lead 0x85 holds the half-width characters, narrowed as in TxtHalfToAscii: 0x8560 becomes 0x41
  // 'A', and 0x85E4 becomes 0xB6 0xDE, a katakana and its mark. A change to the mapping has to be
  // made in both places, or the two exports differ.
  if (sj[0] == 0x85 && sj[1] >= 0x35) {
    const uint8_t x = sj[1];
    if (x >= 0x40 && x <= 0x7E) {
      out[0] = static_cast<uint8_t>(x - 0x1F);
    } else if (x >= 0x81 && x <= 0x9D) {
      out[0] = static_cast<uint8_t>(x - 0x20);
    } else if (x >= 0x9F && x <= 0xDD) {
      out[0] = static_cast<uint8_t>(x + 2);
    } else if (x >= 0xDE && x <= 0xFC) {
      static const uint8_t kKana[31][2] = {
          {0xA6, 0}, {0xB4, 0}, {0xDC, 0}, {0xB6, 0}, {0xB9, 0}, {0xB3, 0xDE}, {0xB6, 0xDE},
          {0xB7, 0xDE}, {0xB8, 0xDE}, {0xB9, 0xDE}, {0xBA, 0xDE}, {0xBB, 0xDE}, {0xBC, 0xDE},
          {0xBD, 0xDE}, {0xBE, 0xDE}, {0xBF, 0xDE}, {0xC0, 0xDE}, {0xC1, 0xDE}, {0xC2, 0xDE},
          {0xC3, 0xDE}, {0xC4, 0xDE}, {0xCA, 0xDE}, {0xCA, 0xDF}, {0xCB, 0xDE}, {0xCB, 0xDF},
          {0xCC, 0xDE}, {0xCC, 0xDF}, {0xCD, 0xDE}, {0xCD, 0xDF}, {0xCE, 0xDE}, {0xCE, 0xDF}};
      out[0] = kKana[x - 0xDE][0];
      if (!kKana[x - 0xDE][1]) return 1;
      out[1] = kKana[x - 0xDE][1];
      return 2;
    } else {
      out[0] = ' ';
    }
    return 1;
  }
  if (sj[0] == 0x86 && sj[1] < 0x9F) {
    out[0] = ' ';
    return 1;
  }
  out[0] = sj[0];
  out[1] = sj[1];
  return 2;
}

extern "C" {

// The RTF file is opened last, so a wrong document name, an existing file under overwrite 1 or a
// bad width changes nothing on the PC side.
int16_t LWDtoRTF_Init(lwdprm_s* p) {
  ExportState& s = E();
  ExportRelease();
  lwdprm_s* b = LwdBlock();
  if (p != b) std::memcpy(b, p, sizeof *b);
  s.prm = *b;
  s.prm.ruled = s.prm.ruled == 1 ? 0 : 1;
  if (s.prm.overwrite != 1) s.prm.overwrite = 0;
  s.dir = new (std::nothrow) LwDocDirectory;
  if (!s.dir) return LW_NOMEM;
  int16_t r = LwDocStart(b, s.dir, 0, &s.libOpen);
  if (r == 0 && (s.entry = LwDocFind(s.dir, b->docName)) < 0) r = LW_NODOC;
  if (r == 0) RTFParamInit(s.dir, s.entry, static_cast<char>(s.prm.ruled));
  if (r == 0) {
    s.text = new (std::nothrow) char[kBuf + 16]();
    s.attr = new (std::nothrow) char[kBuf + 16]();
    s.out = new (std::nothrow) char[kBuf + 16]();
    if (!s.text || !s.attr || !s.out) r = LW_NOBUF;
  }
  if (r == 0 && s.prm.overwrite == 1 && ms_chk(b->pcFile)) r = LW_PCEXISTS;
  if (r == 0) {
    s.limit = s.dir->ent[s.entry].chars;
    // A width below one character would give an empty RTF file for any text.
    if (s.limit < 2 || s.limit > 2 * 999) r = LW_NOTEXT;
  }
  if (r == 0 && LwDocTextOpen(s.dir, s.entry) != 0) r = LW_NOTEXT;
  if (r == 0 && !(s.file = xfm::PcOpen(b->pcFile, 1))) r = LW_PCCREATE;
  if (r == 0 && CreateRTF(s.out, s.file) != 0) {
    // ExportRelease does not close the file, so it is closed here when CreateRTF fails.
    xfm::PcClose(s.file, 1);
    s.file = nullptr;
    r = LW_PCWRITE;
  }
  if (r != 0) {
    ExportRelease();
    return r;
  }
  s.count = 0;
  s.lineOpen = false;
  LwdKanjiStart(b, 2);
  return 0;
}

int16_t LWDtoRTF_Conv() {
  ExportState& s = E();
  // The zeros end the text after the last byte from GetLine, which the string calls below need,
  // and clear the attributes of the line before.
  std::memset(s.text, 0, kBuf);
  std::memset(s.attr, 0, kBuf);
  int32_t n = GetLine(LwdBlock()->halfKanji);
  if (n < 0) return LW_READ;
  if (n == 0) return LW_END;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i)
    if (s.attr[i]) kept = i + 1;
  // out holds a copy while spccat works on text. If that leaves less than kept, the blanks that
  // carry attributes are put back: an empty line with a page break is one blank with attribute
  // 0x80, so kept is 1 and the blank stays.
  std::memcpy(s.out, s.text, static_cast<size_t>(n) + 1);
  spccat(s.text, static_cast<int16_t>(n));
  if (static_cast<int32_t>(std::strlen(s.text)) < kept) {
    std::memcpy(s.text, s.out, static_cast<size_t>(kept));
    s.text[kept] = 0;
  }
  if (ConvertRTF(s.out, s.text, s.attr, s.file) != 0) return LW_PCWRITE;
  ++s.count;
  return LW_MORE;
}

int32_t LWDtoRTF_Count() { return E().count; }

int16_t LWDtoRTF_Term() {
  ExportState& s = E();
  int16_t r = 0;
  if (s.file) {
    if (TermRTF(s.out, s.file) != 0) r = LW_PCWRITE;
    if (xfm::PcClose(s.file, 0) != 0) r = LW_PCWRITE;  // the last bytes are written here
    s.file = nullptr;
  }
  ExportRelease();
  LwdKanjiEnd();
  return r;
}

}  // extern "C"

// ---- import ----

namespace {

// One per job run. lineState is 0 when the next Conv has to read a new unit and 1 while the
// current unit has lines left. lpp is the page length from FillEntry, which Conv passes on with
// each line.
struct ImportState {
  LwDocDirectory* dir = nullptr;
  std::unique_ptr<CRtfReader> reader;
  int16_t slot = -1;
  int lineState = 0;
  int16_t lpp = 0;
  char name[10] = {};
  bool libOpen = false;
  bool docOpen = false;

  // A run that ends between Init and Term: the reader closes its file, the library goes with
  // the run's library state.
  ImportState() = default;
  ImportState(const ImportState&) = delete;
  ImportState& operator=(const ImportState&) = delete;
  ~ImportState() { delete dir; }
};
ImportState& I() { return xfm::JobRun::Current().Part<ImportState>(); }

void ImportRelease() {
  ImportState& s = I();
  if (s.reader) s.reader->CloseFile();
  s.reader.reset();
  if (s.libOpen) LwDocClose();
  s.libOpen = false;
  delete s.dir;
  s.dir = nullptr;
}

// Size class from the short side s and the long side l, both of which must be under the limits. An
// A4 sheet in twips, 11906 by 16838, misses class 3 and fits class 4; larger paper is 5.
int PaperClass(int32_t s, int32_t l) {
  if (s < 6000 && l < 8500) return 1;
  if (s < 8500 && l < 12000) return 2;
  if (s < 10360 && l < 14640) return 3;
  if (s < 12032 && l < 17152) return 4;
  return 5;
}

// Fills the entry, deriving the page from paper size and margins, and gives the reader its line
// width in half-width columns, twice the characters per line. It runs between ReadHeader and the
// first ReadUnit, so the width is set before lines are made.
void FillEntry(LwDocEntry& e, int16_t slot, const char* name, CRtfReader& rd) {
  LwDocEntryNew(&e, slot, name);
  RtfDocInfo& info = rd.Info();
  std::string title = info.title;
  if (title.empty()) {
    const std::string& f = info.fileName;
    size_t start = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      // Steps over a two-byte Shift-JIS character, whose second byte may be 0x5C and would pass
      // for a backslash.
      if ((static_cast<uint8_t>(f[i]) >= 0x81 && static_cast<uint8_t>(f[i]) <= 0x9F) ||
          static_cast<uint8_t>(f[i]) >= 0xE0) {
        ++i;
        continue;
      }
      if (f[i] == '\\' || f[i] == '/' || f[i] == ':') start = i + 1;
    }
    title = f.substr(start);
  }
  LwdHanToZen(e.title, title.c_str(), 40);
  std::memcpy(e.edition, "\x82\x4f\x82\x50", 4);  // "01" in full width

  int32_t w = info.paperW, h = info.paperH, ml = info.margL, mt = info.margT;
  const bool portrait = h > w;
  info.portrait = portrait ? 1 : 0;
  if (portrait) {
    // Paper beyond B4 has the excess taken from its left and top margins: a portrait width of
    // 15000 cuts the left margin by 428.
    if (w > 14571) ml -= w - 14572;
    if (h > 20638) mt -= h - 20639;
  } else {
    if (w > 20638) ml -= w - 20639;
    if (h > 14571) mt -= h - 14572;
  }
  const int cls = PaperClass(portrait ? w : h, portrait ? h : w);
  // One row per paper class: the paper code for the entry, then columns and lines for portrait and
  // for landscape. Classes 1 and 2 share a layout.
  static const struct {
    int16_t code, pc, pr, lc, lr;
  } kLayout[] = {{1, 76, 24, 106, 17}, {1, 76, 24, 106, 17}, {4, 94, 30, 134, 21},
                 {0, 106, 35, 154, 24}, {3, 134, 42, 180, 30}};
  const auto& L = kLayout[cls - 1];
  const int32_t C = portrait ? L.pc : L.lc, R = portrait ? L.pr : L.lr;
  // A margin cut below 0 by a paper larger than B4 counts as none.
  const int32_t T = mt > 0 ? (mt / 57) / 5 : 0, M = ml > 0 ? (ml / 57) / 2 : 0;
  // A portrait A4 page with margins of 1440 has C 106, R 35, T 25 / 5 = 5 and M 25 / 2 = 12, which
  // gives 40 characters and 30 lines. Right and bottom margins play no part.
  int32_t cpl = (C - 2) / 2 - M, lpp = R - T;
  // Margins wider than the page leave at least one character and one line.
  if (cpl < 1) cpl = 1;
  if (cpl > 99) cpl = 99;
  if (lpp < 1) lpp = 1;
  e.paper = L.code;
  e.chars = static_cast<int16_t>(cpl);
  e.lines = static_cast<int16_t>(lpp);
  e.top = static_cast<int16_t>(T);
  e.left = static_cast<int16_t>(M);
  e.landscape = portrait ? 0 : 1;
  e.vertical = info.vertical ? 1 : 0;  // horizontal writing unless the document says so
  rd.SetPage(static_cast<int16_t>(2 * cpl));
  I().lpp = static_cast<int16_t>(lpp);
}

}  // namespace

extern "C" {

// Points into the shared parameter block, so the text changes when another Init copies its
// parameters there.
char* GetMswordNm() { return LwdBlock()->pcFile; }

// The RTF file is opened and its header read before the library is, so an unreadable file leaves
// an existing document of the same name alone. The old document is deleted before the fill level
// is tested, so the test sees the library without it.
int16_t MSWtoLWD_Init(lwdprm_s* p) {
  ImportState& s = I();
  ImportRelease();
  lwdprm_s* b = LwdBlock();
  if (p != b) std::memcpy(b, p, sizeof *b);
  const bool ask = b->overwrite == 1;
  s.docOpen = false;
  s.lineState = 0;
  s.dir = new (std::nothrow) LwDocDirectory;
  s.reader.reset(new (std::nothrow) CRtfReader);
  if (!s.dir || !s.reader) {
    ImportRelease();
    return LW_NOMEM;
  }
  char file[258] = {};
  std::memcpy(file, b->pcFile, sizeof b->pcFile);
  int16_t r = 0;
  int32_t o = s.reader->OpenFile(file, 2);
  if (o == RTFR_NO_MEMORY) r = LW_NOMEM;
  else if (o != 0) r = LW_PCOPEN;
  if (r == 0 && s.reader->CheckHead() != 0) r = -35;
  if (r == 0 && s.reader->ReadHeader() != 0) r = -23;
  if (r == 0) r = LwDocStart(b, s.dir, 1, &s.libOpen);
  if (r == 0) {
    if (static_cast<uint8_t>(b->docName[0]) < '!') LwDocNewName(s.dir, s.name);
    else std::memcpy(s.name, b->docName, 10);
    const int16_t old = LwDocFind(s.dir, s.name);
    if (old >= 0) {
      if (ask) r = LW_DOCEXISTS;
      else LwDocDelete(s.dir, old);
    }
  }
  if (r == 0 && LwDocUsedPercent(s.dir) >= 81) r = LW_FULL;
  int16_t slot = 0;
  if (r == 0 && LwDocCreate(s.dir, &slot) != 0) r = LW_NOSLOT;
  if (r != 0) {
    lwd::Lib().released = -1;
    ImportRelease();
    return r;
  }
  s.docOpen = true;
  s.slot = slot;
  FillEntry(s.dir->ent[slot], slot, s.name, *s.reader);
  LwdKanjiStart(b, 1);
  return 0;
}

// Writes one line a call. lineState carries over between calls, so a unit of several lines is read
// once and then handed out line by line.
int16_t MSWtoLWD_Conv() {
  ImportState& s = I();
  if (!s.reader) return -23;
  // A unit may end without a line (a table row whose lines are all out): read on.
  for (int guard = 0; guard < 64; ++guard) {
    bool produced = false;
    if (s.lineState == 0) {
      int32_t u = s.reader->ReadUnit();
      if (u == -6) return LW_END;
      if (u != 0) return -23;
      s.lineState = 1;
    }
    if (s.lineState == 1) {
      int32_t l = s.reader->NextLine();
      if (l == -7) return -37;
      // -5 means that the unit has more lines, so the next call skips ReadUnit.
      if (l != -5) s.lineState = 0;
      produced = !s.reader->GetLine().empty();
    }
    if (!produced) {
      // Only a finished unit may come without a line, and at most 64 such units in a row are read.
      // An empty line from an unfinished unit is an error.
      if (s.lineState == 0 && guard + 1 < 64) continue;
      return -23;
    }
    const std::string& line = s.reader->GetLine();
    if (LwDocPutLine(s.dir, reinterpret_cast<const uint8_t*>(line.data()),
                     static_cast<int32_t>(line.size()), 1, 0,
                     static_cast<int16_t>(2 * s.lpp)) != 0)
      return LW_WRITE;
    // The line is already written when the limit is seen, and Term still finishes the document.
    if (LwDocUsedPercent(s.dir) >= 81) return LW_FULL;
    return LW_MORE;
  }
  return -23;
}

int32_t MSWtoLWD_Count() { return 0; }

int16_t MSWtoLWD_Term() {
  ImportState& s = I();
  int16_t r = 0;
  if (s.docOpen) {
    const uint8_t format = LwdBlock()->lwFormat;
    // One more line start closes the text before the document is finished. A format outside 1 to 3
    // is finished as 1.
    if (LwDocPutCode(s.dir, 0x67, 0x74, 0) != 0 ||
        LwDocFinish(s.dir, format >= 1 && format <= 3 ? format : 1) != 0)
      r = LW_FINISH;
    s.docOpen = false;
  }
  // Closed here for its result; libOpen is then cleared so that ImportRelease does not close the
  // library again.
  if (s.libOpen && LwDocClose() != 0 && r == 0) r = LW_FINISH;
  s.libOpen = false;
  ImportRelease();
  LwdKanjiEnd();
  return r;
}

}  // extern "C"

void RegisterRtfConverters() {
  LanwAddConverter(LK_TORTF, {&LWDtoRTF_Init, &LWDtoRTF_Conv, &LWDtoRTF_Count, &LWDtoRTF_Term});
  LanwAddConverter(LK_FROMMSW, {&MSWtoLWD_Init, &MSWtoLWD_Conv, &MSWtoLWD_Count, &MSWtoLWD_Term});
}
