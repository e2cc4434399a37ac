// RERARID documents to Ichitaro Ver3 document sets: the .JXW text line by line, the .ATR
// attribute runs of its bytes, and the .CTL control data written at the end.
#include "engine/document/ichitaro/jxw.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/document/docfile.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"

namespace {

// Arms left, right, up, down as hexadecimal digit pairs. 0x2E and 0x2F are vertical as their
// ruled-line characters are; 0x42 is the piece of its own cell; in 0x30-0x33, as in every
// group, the horizontal arm changes first.
constexpr uint32_t kTableA[76] = {
    0x01010000, 0x02020000, 0x00000101, 0x00000202, 0x04040000, 0x06060000, 0x00000404,
    0x00000606, 0x04040000, 0x06060000, 0x00000404, 0x00000606, 0x00010001, 0x00020001,
    0x00010002, 0x00020002, 0x01000001, 0x02000001, 0x01000002, 0x02000002, 0x00010100,
    0x00020100, 0x00010200, 0x00020200, 0x01000100, 0x02000100, 0x01000200, 0x02000200,
    0x00010101, 0x00020101, 0x00010201, 0x00010102, 0x00010202, 0x00020201, 0x00020102,
    0x00020202, 0x01000101, 0x02000101, 0x01000201, 0x01000102, 0x01000202, 0x02000201,
    0x02000102, 0x02000202, 0x01010001, 0x02010001, 0x01020001, 0x02020001, 0x01010002,
    0x02010002, 0x01020002, 0x02020002, 0x01010100, 0x02010100, 0x01020100, 0x02020100,
    0x01010200, 0x02010200, 0x01020200, 0x02020200, 0x01010101, 0x02010101, 0x01020101,
    0x02020101, 0x01010201, 0x01010102, 0x01010202, 0x02010201, 0x01020201, 0x02010102,
    0x01020102, 0x02020201, 0x02020102, 0x02010202, 0x01020202, 0x02020202};
// Codes 0 to 26, reached through attribute bit 0x40, with the arms packed as in kTableA:
// 0x04040001 is left 4, right 4, up 0, down 1.
constexpr uint32_t kTableB[27] = {
    0x04040000, 0x00000404, 0x00040004, 0x04000004, 0x00040400, 0x04000400, 0x04040004,
    0x04040400, 0x00040404, 0x04040404, 0x04000404, 0x04040001, 0x04040100, 0x00010404,
    0x01000404, 0x02020004, 0x02020404, 0x02020400, 0x00040202, 0x04040202, 0x04000202,
    0x01010004, 0x01010404, 0x01010400, 0x00040101, 0x04040101, 0x04000101};

constexpr int32_t kBuf = 8192;
constexpr int32_t kCols = 2048;  // a line holds at most 999 characters (1998 columns)

// The path with its extension replaced (or added), cut to the buffer.
void WithExt(char* out, size_t n, const char* path, const char* ext) {
  std::snprintf(out, n, "%s", DocWithExt(path, ext, n - 1).c_str());
}

// Low byte first whatever the host's byte order: 999 (0x03E7) is stored as E7 03.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The position in kPapers is the document's paper number, while code is what goes into the control
// data; number 3 gives code 2, for instance. The layout pair l1p, l2p is for portrait and l1l, l2l
// for landscape.
struct Paper {
  uint16_t code, w, h, l1p, l2p, l1l, l2l;
};
// Each paper's own size (0.1 mm); the layout words as the format's table gives them.
constexpr Paper kPapers[6] = {
    {0, 2100, 2970, 89, 56, 135, 37},  {6, 1480, 2100, 89, 56, 135, 87},
    {6, 1050, 1480, 89, 56, 135, 87},  {2, 2570, 3640, 114, 70, 170, 47},
    {1, 1820, 2570, 75, 47, 114, 31},  {3, 2970, 4200, 89, 56, 135, 87}};

// One column of an exported line.
struct Col {
  // Runs parallel to the text, one per byte. The meaning of ruled depends on attr: an index into
  // kTableA with bit 0x20, into kTableB with bit 0x40. 0xFF marks the bytes of a line end, 0xFE
  // those of a page break.
  uint8_t attr, ruled;
};

// The state of one conversion, filled by Init, advanced by Conv and ended by Term. It hangs on the
// current job run, so two runs do not share files or counters.
struct JxwState {
  lwdprm_s* p = nullptr;
  LwDocDirectory* dir = nullptr;
  int16_t entry = -1;
  bool libOpen = false;
  CBufFile* jxw = nullptr;
  CBufFile* atr = nullptr;
  char path[300] = {};
  JxwCtl ctl;
  int32_t width = 0;
  int32_t count = 0;
  int kanji = 1;
  bool prevExists = false, prevEnded = false, prevRuled = false;
  bool lineOpen = false;  // the next line's line start has been read
  std::vector<uint8_t> text;
  std::vector<Col> cols;
  bool ready = false;

  // A run that ends between Init and Term: the files and the library go with the run's
  // files and library state.
  JxwState() = default;
  JxwState(const JxwState&) = delete;
  JxwState& operator=(const JxwState&) = delete;
  ~JxwState() { delete dir; }
};
JxwState& S() { return xfm::JobRun::Current().Part<JxwState>(); }

// Runs at the start of Init, when Init fails and at the end of Term. Clearing libOpen and dir here
// keeps a second call, or the destructor, from closing the library or freeing the directory twice.
void Release() {
  JxwState& s = S();
  DocFileClose(&s.jxw);
  DocFileClose(&s.atr);
  if (s.libOpen) LwDocClose();
  s.libOpen = false;
  delete s.dir;
  s.dir = nullptr;
  s.text.clear();
  s.cols.clear();
}

// A unit as Shift-JIS bytes, half-width characters as single bytes.
void UnitToSjis(uint8_t a, uint8_t cell, std::vector<uint8_t>* out) {
  const int row = LwdJisRow(a);
  uint8_t sj[2] = {0x81, 0x40};
  if (row < 0) {
    out->push_back(' ');
    return;
  }
  // Ruled cells have their own conversion. The two cases after it choose 0x8640, which the test
  // near the end turns into a single blank byte.
  if (row == 0x2C) {
    LwdKeisenCode(sj, cell);
  } else if (row == 0x2B && cell >= 0x24 && cell <= 0x6F) {
    sj[0] = 0x86, sj[1] = 0x40;
  } else if (cell > 0x7E) {
    sj[0] = 0x86, sj[1] = 0x40;
  } else {
    uint8_t office[2] = {a, cell};
    // The kstmxfm lookup is tried when kanjiFlag is 1; if it is off or yields 0, the plain JIS to
    // Shift-JIS calculation decides.
    if (!(S().p->kanjiFlag == 1 && kstmxfm(0, office, sj, 1) != 0)) {
      uint8_t r = uint8_t(row), c = cell;
      jis2sjs_g(&r, &c);
      sj[0] = r, sj[1] = c;
    }
  }
  // Half-width characters take one byte each.
  if (sj[0] == 0x85) {
    // Lead byte 0x85 folds to one byte: 0x8560 becomes 0x41 (A), and 0x859F becomes 0xA1. The gaps
    // between the ranges, such as 0x7F and 0x9E, fall through to a blank.
    const uint8_t t = sj[1];
    if (t >= 0x40 && t <= 0x7E) out->push_back(uint8_t(t - 31));
    else if (t >= 0x81 && t <= 0x9D) out->push_back(uint8_t(t - 32));
    else if (t >= 0x9F && t <= 0xDD) out->push_back(uint8_t(t + 2));
    else if (t >= 0xDE && t <= 0xFC) {
      static const uint8_t kKana[31] = {0xA6, 0xB4, 0xDC, 0xB6, 0xB9, 0xB3, 0xB6, 0xB7,
                                        0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
                                        0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xCA, 0xCA, 0xCB,
                                        0xCB, 0xCC, 0xCC, 0xCD, 0xCD, 0xCE, 0xCE};
      // The range 0xDE to 0xFC gives indexes 0 to 30, just the 31 entries; widening the range
      // needs a longer table.
      out->push_back(kKana[t - 0xDE]);
    } else if (t >= 0x35) out->push_back(' ');
    else out->insert(out->end(), {sj[0], sj[1]});
    return;
  }
  if (sj[0] == 0x86 && sj[1] < 0x9F) {
    out->push_back(' ');
    return;
  }
  out->insert(out->end(), {sj[0], sj[1]});
}

// One RERARID line: its bytes and one attribute per byte; 0 at the end of the text, -1 on a
// read error; *ruled when the line holds ruled pieces, *ended when it ended with a line end.
int32_t LineFromLwd(bool* ruled, bool* ended, bool* ff) {
  JxwState& s = S();
  s.text.clear();
  s.cols.clear();
  *ruled = *ended = *ff = false;
  uint8_t attr = 0;
  bool dbl = false, any = false;
  // Set when the previous call ended its line on a line start code. That code already opened this
  // line, so the next one has to end it rather than be skipped.
  bool opened = s.lineOpen;
  s.lineOpen = false;
  int32_t cols = 0;
  // Every byte of a unit gets the same attribute and code, which keeps text and cols equal in
  // length as WriteAttr and the padding in Conv require.
  auto put = [&](const std::vector<uint8_t>& bytes, uint8_t at, uint8_t code) {
    for (uint8_t b : bytes) {
      s.text.push_back(b);
      s.cols.push_back({at, code});
    }
  };
  // The limit is in columns, not bytes. A line that fills the width leaves without a line end and
  // with *ended false; the text goes on in the next call.
  while (cols < s.width) {
    uint8_t a, b;
    const int16_t r = LwDocTextNext(s.dir, s.entry, s.kanji == 1, &a, &b);
    if (r == -2) return -1;
    // The end of the text still returns what was gathered, so a last line without a line end is
    // not lost; the following call then returns 0.
    if (r == -1) break;
    if (a == 0x67) {
      if (b == 0x74) {
        // The line start that opens this line is skipped; one more before anything else
        // ends an empty line.
        if (!any && !opened) {
          opened = true;
          continue;
        }
        put({0x0D, 0x0A}, 0xFF, 0);
        *ended = true;
        s.lineOpen = true;
        break;
      } else if (b == 0x3E) {
        put({0x0D, 0x0A}, 0xFF, 0);
        *ended = true;
        break;
      } else if (b == 0x59) {
        put({0x0C, 0x0A}, 0xFE, 0);
        *ended = *ff = true;
        break;
      } else if (b == 0x47 || b == 0x48) {
        // Double width and the attribute bits below gather until the next character, which uses
        // them up; both are reset after it.
        dbl = true;
        continue;
      } else if (b == 0x71) {
        attr |= 0x01;
        continue;
      } else if (b == 0xD5) {
        attr |= 0x06;  // read back as 0xD5, not as 0xD6
        continue;
      } else if (b == 0xD6) {
        attr |= 0x04;
        continue;
      } else if (b == 0xD1 || b == 0xD3) {
        attr |= 0x08;
        continue;
      } else if (b == 0xD2 || b == 0xD4) {
        attr |= 0x10;
        continue;
      } else {
        // Other codes are one full-width blank; the double-width code two.
        const int n = b == 0x6A ? 2 : 1;
        // The width is tested before each blank, so the double-width code gives one blank instead
        // of two when two columns remain.
        for (int i = 0; i < n && cols < s.width; ++i) {
          put({0x81, 0x40}, 0, 0);
          cols += 2;
        }
        any = true;
        attr = 0;
        dbl = false;
        continue;
      }
    } else if (a == 0x68 && (b == 0xA1 || b == 0xA4 || b == 0xA5)) {
      // From here the unit is treated as a plain half-width blank, one column wide and without
      // attributes.
      a = 0x6A, b = 0x21;
      attr = 0;
    }
    uint8_t code = 0;
    if (a == 0x6B) {
      if (b >= 0xF2 && b <= 0xF9) {
        static const uint8_t kMap[8] = {0x33, 0x37, 0x3B, 0x3F, 0x30, 0x34, 0x38, 0x3C};
        b = kMap[b - 0xF2];
      }
      if (b >= 0x24 && b <= 0x6F) {
        // 0x24 to 0x6F become 0 to 75, the 76 entries of kTableA. Codes remapped just above land
        // in this range too: 0xF2 becomes 0x33, hence index 15.
        code = uint8_t(b - 0x24);
        attr = uint8_t((attr & 0x1F) | 0x20);
        *ruled = true;
      } else if (b >= 0xA1 && b <= 0xD6) {
        // Two ranges of 27 codes share kTableB: 0xA1 to 0xBB give 0 to 26, and 0xBC to 0xD6 are
        // first lowered by 27, so 0xBC gives 0 and 0xD6 gives 26.
        code = uint8_t((b > 0xBB ? b - 27 : b) - 0xA1);
        attr = uint8_t((attr & 0x1F) | 0x40);
        *ruled = true;
      }
    }
    std::vector<uint8_t> bytes;
    UnitToSjis(a, b, &bytes);
    int w = (a >= 0x68 && a <= 0x6A) ? 1 : 2;
    if (dbl) {
      w *= 2;
      // The bytes 0x0E and 0x0F bracket a double-width character. They count in the text and in
      // its attribute runs but not in cols, so a line can hold more bytes than columns.
      bytes.insert(bytes.begin(), 0x0E);
      bytes.push_back(0x0F);
    }
    put(bytes, attr, code);
    cols += w;
    any = true;
    attr = 0;
    dbl = false;
  }
  return int32_t(s.text.size());
}

// The records of a line's attribute runs.
int16_t WriteAttr() {
  JxwState& s = S();
  const int32_t n = int32_t(s.cols.size());
  uint8_t cur = 0xFF, curCode = 0;
  int32_t count = 0;
  bool open = false;
  auto flush = [&]() -> bool {
    uint8_t rec[5];
    JxwAttrRecord(cur, curCode, rec);
    // The count has one byte, which is why the loop below splits runs at 255: 300 equal ordinary
    // bytes give records of 255 and 45.
    rec[4] = uint8_t(count);
    return DocFileWrite(&s.atr, rec, 5) == 5;
  };
  for (int32_t i = 0; i < n; ++i) {
    const Col& c = s.cols[size_t(i)];
    // Ruled bytes are taken two at a time, so a long ruled run splits at 254 rather than 255. Line
    // ends and page breaks (0xFF, 0xFE) also contain these bits and go as a pair.
    const bool paired = (c.attr & 0x60) != 0 && i + 1 < n;
    if (!open) {
      cur = c.attr, curCode = c.ruled, count = 0, open = true;
    } else if (c.attr != cur || ((c.attr & 0x60) && c.ruled != curCode) ||
               count + (paired ? 2 : 1) > 255) {
      if (!flush()) return -1;
      cur = c.attr, curCode = c.ruled, count = 0;
    }
    if (paired) {
      count += 2;
      ++i;
    } else {
      ++count;
    }
  }
  if (open && count > 0 && !flush()) return -1;
  return 0;
}

}  // namespace

// An index outside the table yields 0, a piece without arms, instead of reading past the end.
uint32_t JxwTableA(int i) { return i >= 0 && i < 76 ? kTableA[i] : 0; }
uint32_t JxwTableB(int i) { return i >= 0 && i < 27 ? kTableB[i] : 0; }

void JxwAttrRecord(uint8_t a, uint8_t ruled, uint8_t* out) {
  std::memset(out, 0, 4);
  // Has to come before the ruled test: 0xFF and 0xFE contain bit 0x20 and would otherwise be
  // looked up in kTableA. Their record stays all zero.
  if (a == 0xFF || a == 0xFE) return;
  if (a & 0x60) {
    const uint32_t v = (a & 0x20) ? JxwTableA(ruled) : JxwTableB(ruled);
    out[0] = uint8_t(v >> 24), out[1] = uint8_t(v >> 16), out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
    return;
  }
  if (a & 0x01) out[1] |= 0x01;
  if (a & 0x02) out[2] |= 0x40;
  // Bits combine by OR: 0x06 gives out[1] = 0x80 and out[2] = 0xC0. Bit 0x10 adds nothing when
  // 0x08 is set, since 0x30 already includes it.
  if (a & 0x04) out[1] |= 0x80, out[2] |= 0x80;
  if (a & 0x08) out[1] |= 0x30;
  if (a & 0x10) out[1] |= 0x10;
}

void JxwCtlInit(JxwCtl* c) { *c = JxwCtl(); }

void JxwCtlFromEntry(const LwDocEntry& e, JxwCtl* c) {
  std::memset(c->title, 0, sizeof c->title);
  std::memcpy(c->title, e.title, 40);
  // An unknown paper number falls back to entry 0, which keeps the table index in range.
  const int code = e.paper >= 0 && e.paper <= 5 ? e.paper : 0;
  const Paper& p = kPapers[code];
  c->paper = p.code;
  c->landscape = e.landscape ? 1 : 0;
  // Landscape swaps the sides and takes the other layout pair: paper 4 in landscape is 2570 wide
  // and 1820 high, with layout words 114 and 31.
  c->width = c->landscape ? p.h : p.w;
  c->height = c->landscape ? p.w : p.h;
  c->layout1 = c->landscape ? p.l1l : p.l1p;
  c->layout2 = c->landscape ? p.l2l : p.l2p;
  c->vertical = e.vertical ? 1 : 0;
  for (uint16_t& m : c->margins) m = 150;
  c->lineWidth = uint16_t(e.chars);
  c->lines = uint16_t(e.lines);
}

void JxwCtlBytes(const JxwCtl& c, uint8_t* o) {
  // Offsets not set below are written as zero. The highest one set is 1216, so kJxwCtlSize has to
  // stay above that.
  std::memset(o, 0, kJxwCtlSize);
  std::memcpy(o, "V03.01", 6);
  o[14] = uint8_t(c.total), o[15] = uint8_t(c.total >> 8), o[16] = uint8_t(c.total >> 16);
  o[17] = uint8_t(c.total >> 24);
  Put16(o + 18, c.paper);
  Put16(o + 20, c.landscape);
  // The same 18-byte page block goes to two places, height before width. The first copy ends at
  // 39, right before the line width at 40.
  for (int base : {22, 434}) {
    Put16(o + base, c.height);
    Put16(o + base + 2, c.width);
    Put16(o + base + 4, 1);
    Put16(o + base + 6, 1);
    Put16(o + base + 8, 999);
    for (int k = 0; k < 4; ++k) Put16(o + base + 10 + 2 * k, c.margins[k]);
  }
  Put16(o + 40, c.lineWidth);
  Put16(o + 42, c.lines);
  Put16(o + 48, 1);
  o[54] = c.vertical;
  o[57] = 4, o[58] = 3;
  o[59] = 3, o[60] = uint8_t(c.title[0]);
  std::memcpy(o + 64, c.title, 60);
  // Ten steps of 8, from 8 to 80, stored identically at 288 and 354.
  for (int k = 0; k < 10; ++k) {
    Put16(o + 288 + 2 * k, uint16_t(8 * (k + 1)));
    Put16(o + 354 + 2 * k, uint16_t(8 * (k + 1)));
  }
  o[352] = 8, o[378] = 8;
  std::memset(o + 380, 0xFF, 24);
  Put16(o + 404, c.countA);
  Put16(o + 406, c.countB);
  Put16(o + 408, c.tabs);
  Put16(o + 410, 500);
  o[412] = 16;
  Put16(o + 414, c.layout1);
  o[416] = 9;
  Put16(o + 418, c.layout2);
  o[1216] = 0xFF;
}

int16_t JxwCtlWrite(CBufFile** h, const JxwCtl& c) {
  uint8_t b[kJxwCtlSize];
  JxwCtlBytes(c, b);
  return DocFileWrite(h, b, kJxwCtlSize) == kJxwCtlSize ? 0 : -1;
}

extern "C" {

int16_t LWDtoJXW_Init(lwdprm_s* p) {
  JxwState& s = S();
  Release();
  s.ready = false;
  lwdprm_s* b = LwdBlock();
  // The caller may pass the shared block itself; memcpy onto itself is not allowed, hence the
  // test.
  if (p != b) std::memcpy(b, p, sizeof *b);
  s.p = b;
  s.kanji = b->halfKanji == 1 ? 1 : 2;
  s.dir = new (std::nothrow) LwDocDirectory;
  if (!s.dir) return LW_NOMEM;
  int16_t r = LwDocStart(b, s.dir, 0, &s.libOpen);
  if (r == 0 && (s.entry = LwDocFind(s.dir, b->docName)) < 0) r = LW_NODOC;
  char jxw[300] = {}, atr[300] = {};
  if (r == 0) {
    WithExt(jxw, sizeof jxw, b->pcFile, "JXW");
    WithExt(atr, sizeof atr, b->pcFile, "ATR");
    // Kept for Term, which derives the .CTL name from it after the text is finished.
    std::memcpy(s.path, jxw, sizeof s.path);
    s.text.reserve(kBuf);
    s.cols.reserve(kCols * 2);
    if (b->overwrite == 1 && ms_chk(jxw)) r = LW_PCEXISTS;
  }
  if (r == 0) {
    s.width = s.dir->ent[s.entry].chars;
    // No width gives empty lines for any text; more than 999 characters no document has.
    if (s.width < 2 || s.width > 1998) r = LW_NOTEXT;
  }
  if (r == 0 && LwDocTextOpen(s.dir, s.entry) != 0) r = LW_NOTEXT;
  if (r == 0) {
    JxwCtlInit(&s.ctl);
    JxwCtlFromEntry(s.dir->ent[s.entry], &s.ctl);
    if (DocFileCreate(&s.jxw, jxw) != 0 || DocFileCreate(&s.atr, atr) != 0) r = LW_PCCREATE;
  }
  // The common way out for failures after the directory was allocated. LwdKanjiStart has not run
  // yet, so there is no LwdKanjiEnd to match.
  if (r != 0) {
    Release();
    return r;
  }
  s.count = 0;
  s.prevExists = s.prevEnded = s.prevRuled = false;
  s.lineOpen = false;
  s.ready = true;
  LwdKanjiStart(b, 2);
  return 0;
}

int16_t LWDtoJXW_Conv() {
  JxwState& s = S();
  if (!s.ready) return LW_KIND;
  bool ruled, ended, ff;
  const int32_t n = LineFromLwd(&ruled, &ended, &ff);
  if (n < 0) return LW_READ;
  if (n == 0) return LW_END;
  ++s.count;
  if (ruled) {
    // The previous line filled its width without a line end, so one is inserted to start the ruled
    // line on its own line. Its two bytes need their own run record and their share of the total,
    // or the three files disagree.
    if (s.prevExists && !s.prevRuled && !s.prevEnded) {
      const uint8_t crlf[2] = {0x0D, 0x0A};
      const uint8_t rec[5] = {0, 0, 0, 0, 2};
      if (DocFileWrite(&s.jxw, crlf, 2) != 2) return LW_PCWRITE;
      if (DocFileWrite(&s.atr, rec, 5) != 5) return -27;
      s.ctl.total += 2;
    }
    // Padded with blanks to the full width, then its line end.
    const int32_t endAt = ended ? int32_t(s.text.size()) - 2 : int32_t(s.text.size());
    // With width 80, 20 bytes and a line end make 22, less than 82: the line is cut to 20, padded
    // to 80 and ended again. A full 80 bytes without a line end just gains one. Lines of 82 bytes
    // or more stay as they are.
    if (int32_t(s.text.size()) < s.width + 2) {
      s.text.resize(size_t(endAt));
      s.cols.resize(size_t(endAt));
      while (int32_t(s.text.size()) < s.width) {
        s.text.push_back(' ');
        s.cols.push_back({0, 0});
      }
      // A page break survives the padding: its 0x0C and the 0xFE mark are put back instead of an
      // ordinary line end.
      const uint8_t e0 = ff ? 0x0C : 0x0D, at = ff ? 0xFE : 0xFF;
      s.text.insert(s.text.end(), {e0, 0x0A});
      s.cols.insert(s.cols.end(), {{at, 0}, {at, 0}});
      ended = true;
    }
  }
  s.ctl.total += uint32_t(s.text.size());
  if (DocFileWrite(&s.jxw, s.text.data(), int32_t(s.text.size())) != int32_t(s.text.size()))
    return LW_PCWRITE;
  if (WriteAttr() != 0) return -27;
  s.prevExists = true;
  // Taken after the padding, which may have added a line end; the value from LineFromLwd would
  // cause a second one before a following ruled line.
  s.prevEnded = ended;
  s.prevRuled = ruled;
  return LW_MORE;
}

int32_t LWDtoJXW_Count() { return S().count; }

int16_t LWDtoJXW_Term() {
  JxwState& s = S();
  // Without a successful Init, or on a second call, there is nothing to finish, and LwdKanjiEnd is
  // not called without its start.
  if (!s.ready) return 0;
  s.ready = false;
  if (s.libOpen) LwDocClose();
  s.libOpen = false;
  const uint8_t eof = 0x1A;
  int16_t r = 0;
  // The closing 0x1A is in neither the total nor the attribute runs.
  const bool eofOk = DocFileWrite(&s.jxw, &eof, 1) == 1;
  // A close that fails loses the text or the runs: the set is not made whole.
  if (DocFileClose(&s.jxw) != 0 || !eofOk) r = LW_PCWRITE;
  if (DocFileClose(&s.atr) != 0 && r == 0) r = -27;
  // The control data comes last because its total is known once all lines are out. After an
  // earlier failure it is not written, and r keeps the first error.
  if (r == 0) {
    char ctl[300] = {};
    WithExt(ctl, sizeof ctl, s.path, "CTL");
    CBufFile* h = nullptr;
    if (DocFileCreate(&h, ctl) != 0) {
      r = LW_PCCREATE;
    } else {
      if (JxwCtlWrite(&h, s.ctl) != 0) r = -26;
      if (DocFileClose(&h) != 0 && r == 0) r = -26;
    }
  }
  Release();
  LwdKanjiEnd();
  return r;
}

}  // extern "C"

void RegisterJxwWriter() {
  LanwAddConverter(LK_TOJXW, {&LWDtoJXW_Init, &LWDtoJXW_Conv, &LWDtoJXW_Count, &LWDtoJXW_Term});
}
