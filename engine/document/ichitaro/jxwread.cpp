// Ichitaro Ver3 document sets to RERARID documents: the .CTL's page and tab widths, the
// .JXW lines with the attribute words of their bytes from the .ATR runs.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "engine/core/jobrun.h"
#include "engine/document/docfile.h"
#include "engine/document/ichitaro/jxw.h"
#include "engine/document/lanw.h"
#include "engine/document/lwstate.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/record/record.h"

namespace {

// Turns a text file, its attribute runs and its control file into a document in the RERARID
// library. Init reads the control file, measures the lines to find the widest, creates the entry
// and opens both files again from the start; Conv then writes one line per call, and Term adds the
// closing code and finishes the document. All state sits in ReadState of the current run, and Conv
// and Term do their work after a successful Init has set ready. Text bytes, attribute counts and
// tab widths must be consumed in step, or everything after a slip is shifted.
constexpr int32_t kMaxWidth = 4000;  // columns of a line this reader takes
constexpr int32_t kMaxTabs = 5000;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

struct ReadState {
  lwdprm_s* p = nullptr;
  LwDocDirectory* dir = nullptr;
  bool libOpen = false, docOpen = false, ready = false;
  CBufFile* jxw = nullptr;
  CBufFile* atr = nullptr;
  std::string jxwPath, atrPath;
  JxwCtl ctl;
  // One byte for each tab of the text in file order; a tab becomes that value plus one blanks.
  std::vector<uint8_t> tabs;
  // Runs through the whole file, not one line, so OpenText resets it between the measuring pass
  // and the conversion.
  int32_t tabIndex = 0;
  // line holds the raw bytes, expanded the same line with tabs turned into blanks, units the
  // two-byte codes for the library. words and codes run parallel to expanded.
  std::vector<uint8_t> line, expanded, units;
  std::vector<uint16_t> words;
  std::vector<uint8_t> codes;
  // The run in force survives the end of a line, since a run may cover bytes of several lines.
  uint16_t runWord = 0;
  uint8_t runCode = 0;
  int32_t runLeft = 0;
  int32_t count = 0;

  // A run that ends between Init and Term: the files and the library go with the run's
  // files and library state, the document half written with it.
  ReadState() = default;
  // The destructor deletes dir, so a copy would delete the directory twice.
  ReadState(const ReadState&) = delete;
  ReadState& operator=(const ReadState&) = delete;
  ~ReadState() { delete dir; }
};
ReadState& S() { return xfm::JobRun::Current().Part<ReadState>(); }

// Drops whatever an earlier or failed run left. The writer's buffers go without LwDocFinish, so no
// directory slot is written for the unfinished document. The flags and dir are reset, so a second
// call does not free them again.
void Release() {
  ReadState& s = S();
  DocFileClose(&s.jxw);
  DocFileClose(&s.atr);
  if (s.docOpen) lwd::FreeWriter();
  s.docOpen = false;
  if (s.libOpen) LwDocClose();
  s.libOpen = false;
  delete s.dir;
  s.dir = nullptr;
}

// The .CTL: 0, -1 short, -51 too many tabs, -2 a line width no line can have.
int16_t CtlRead(CBufFile** h, JxwCtl* c, std::vector<uint8_t>* tabs) {
  uint8_t b[412];
  if (DocFileReadAt(h, 0, b, 412) != 412) return -1;
  // The top byte is widened before the shift, because from 0x80 up it would run into the sign bit
  // of int.
  c->total = uint32_t(b[14] | (b[15] << 8) | (b[16] << 16) | (uint32_t(b[17]) << 24));
  c->paper = Le16(b + 18);
  c->landscape = Le16(b + 20);
  c->height = Le16(b + 22);
  c->width = Le16(b + 24);
  c->lineWidth = Le16(b + 40);
  c->lines = Le16(b + 42);
  c->vertical = b[54];
  std::memcpy(c->title, b + 64, 60);
  c->countA = Le16(b + 404);
  c->countB = Le16(b + 406);
  c->tabs = Le16(b + 408);
  // A width below one character reads empty lines for ever.
  if (c->lineWidth < 2 || c->lineWidth > kMaxWidth) return -2;
  // Cleared before the count is looked at, so that a document without tabs does not keep the
  // widths of the one before.
  tabs->clear();
  if (c->tabs < 1) return 0;
  if (c->tabs >= kMaxTabs) return -51;
  tabs->resize(c->tabs);
  // The tab widths follow two tables of variable length: countA 2 and countB 3 give 412 + 14 +
  // 1384 + 18 = 1828.
  const int32_t at = 412 + int32_t(c->countA) * 7 + 1384 + int32_t(c->countB) * 6;
  if (DocFileReadAt(h, at, tabs->data(), c->tabs) != c->tabs) return -1;
  return 0;
}

bool IsRuledChar(uint8_t a, uint8_t b) {
  if (a != 0x86) return false;
  switch (b) {
    case 0xA2: case 0xA4: case 0xAE: case 0xCE: case 0xB2: case 0xBE: case 0xDE: case 0xC6:
    case 0xB6: case 0xD6: case 0xBA:
      return true;
    default:
      return false;
  }
}

// A thick arm is written as 2; 2 and 3 read alike.
uint32_t Norm(uint32_t v) {
  // Just the low four bits of each byte take part in the comparison: 0x13010300 becomes
  // 0x02010200.
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    uint32_t a = (v >> (8 * k)) & 0x0F;
    if (a == 3) a = 2;
    out |= a << (8 * k);
  }
  return out;
}

// The attribute word of a record whose run starts at the text bytes t[0], t[1].
void DecodeRecord(const uint8_t* r, const uint8_t* t, size_t left, uint16_t* word,
                  uint8_t* code) {
  *word = 0;
  *code = 0;
  if (r[3] & 0xF0) return;
  if (left >= 2 && IsRuledChar(t[0], t[1])) {
    // The bytes are put in the order of the table entries, left arm on top, so that one comparison
    // checks all four arms.
    const uint32_t v = Norm(uint32_t(r[0]) << 24 | uint32_t(r[1]) << 16 | uint32_t(r[2]) << 8 | r[3]);
    // One index covers both tables: codes 1 to 76 come from table A and 77 to 103 from table B.
    // Codes() relies on this split to get back to the cell.
    for (int i = 0; i < 76 + 27; ++i) {
      const uint32_t e = Norm(i < 76 ? JxwTableA(i) : JxwTableB(i - 76));
      if (e == v) {
        *word = 0x20;
        *code = uint8_t(i + 1);
        return;
      }
    }
    // No cell has these arms. A single arm can still become a line attribute; arm is meaningful
    // only when nonzero is 1.
    int nonzero = 0, arm = -1;
    for (int k = 0; k < 4; ++k)
      if (r[k] & 0x0F) ++nonzero, arm = k;
    if (nonzero == 1) {
      const uint8_t w = r[arm] & 0x0F;
      const int base = arm < 2 ? 0 : 2;
      // Weights without a code give 0 and no attribute. Left and right arms use the code as it is,
      // up and down add 2: an up arm of weight 4 gives 5 + 2 = 7.
      int c = w == 1 ? 1 : (w == 2 || w == 3) ? 2 : w == 4 ? 5 : w == 6 ? 6 : 0;
      if (c) {
        *word = 0x40;
        *code = uint8_t(c + base);
      }
    }
    // A ruled character leaves here even without a match, because its bytes are arms and must not
    // be read as the text attributes below.
    return;
  }
  uint16_t w = 0;
  // Bit 0x100 is a marker for Conv, which clears it before the line is turned into units.
  if (r[0] & 0x40) w |= 0x100;
  if (r[1] & 0x0F) w |= 0x01;
  // 0x30 is how the export writes 0x08; 0x10 alone is 0x10.
  if ((r[1] & 0x30) == 0x30) w |= 0x08;
  else if (r[1] & 0x10) w |= 0x10;
  else if (r[1] & 0x60) w |= 0x08;
  if ((r[2] & 0xC0) == 0xC0) w |= 0x02;
  else if (r[2] & 0xC0) w |= 0x04;
  if (r[3] & 0x0F) w |= 0x80;
  *word = w;
}

// One attribute byte of the runs: false on a short read.
bool NextAttr(const uint8_t* t, size_t left, uint16_t* word, uint8_t* code) {
  ReadState& s = S();
  // Records of length 0 are passed over. The text pointer matters only when a new record is read,
  // since the character there decides how the record is decoded.
  while (s.runLeft <= 0) {
    uint8_t r[5];
    if (DocFileRead(&s.atr, r, 5) != 5) return false;
    DecodeRecord(r, t, left, &s.runWord, &s.runCode);
    s.runLeft += r[4];
  }
  *word = s.runWord;
  *code = (s.runWord & 0x60) ? s.runCode : 0;
  --s.runLeft;
  return true;
}

// Counts the columns of a line. Half-width characters gather in run, and close() rounds an odd run
// up to a whole cell: three letters, a kanji and a line end take 3 + 1 + 2 + 2 = 8 columns. The
// caller's tabIndex moves on, so lines must be measured in file order.
int32_t LineWidth(const uint8_t* t, int32_t n, int32_t* tabIndex) {
  int32_t cols = 0, run = 0;
  bool dbl = false;
  auto close = [&]() {
    if (run & 1) ++cols;
    run = 0;
  };
  for (int32_t i = 0; i < n;) {
    const uint8_t b = t[i];
    // Tested before the lead byte check, so that a byte from 0xF0 up counts as one character of
    // two columns and does not swallow its neighbour.
    if (b >= 0xF0) {
      cols += 2;
      ++i;
    } else if (cp932::IsLead(b) && i + 1 < n) {
      uint8_t u[2];
      sjtoint(u, reinterpret_cast<const char*>(t + i), 2, 0);
      // Pairs that convert to 0x68 to 0x6A are half-width characters and join the run like single
      // bytes.
      if (u[0] >= 0x68 && u[0] <= 0x6A) {
        ++run;
        cols += dbl ? 2 : 1;
      } else {
        close();
        cols += dbl ? 4 : 2;
      }
      i += 2;
    } else if (b == 0x09) {
      // With the widths used up measuring stops here; Conv meets the same tab and returns -29.
      if (*tabIndex >= int32_t(S().tabs.size())) break;
      cols += S().tabs[size_t((*tabIndex)++)] + 1;
      ++i;
    } else if (b == 0x0A || b == 0x0C) {
      close();
      cols += 2;
      break;
    } else if (b == 0x0E || b == 0x0F) {
      dbl = b == 0x0E;
      ++i;
    } else {
      ++run;
      cols += dbl ? 2 : 1;
      ++i;
    }
  }
  close();
  return cols;
}

// Puts the attribute units ahead of the character they belong to. When ruled comes back true a
// cell unit has already taken the character's place, and the caller must not add the character.
void Codes(uint16_t w, uint8_t code, std::vector<uint8_t>* u, bool* ruled) {
  static const struct { uint16_t bit; uint8_t b; } kBits[] = {
      {0x01, 0x71}, {0x02, 0xD5}, {0x04, 0xD6}, {0x08, 0xD1}, {0x10, 0xD2}};
  for (const auto& k : kBits)
    if (w & k.bit) u->insert(u->end(), {0x67, k.b});
  *ruled = false;
  if ((w & 0x20) && code) {
    // Code 1 gives cell 0x24, 76 gives 0x6F, 77 gives 0xA1 and 103 gives 0xBB.
    u->insert(u->end(), {0x6B, uint8_t(code <= 76 ? code + 0x23 : code + 0x54)});
    *ruled = true;
  } else if ((w & 0x40) && code) {
    u->insert(u->end(), {0x6B, uint8_t(code + 0x23)});
    *ruled = true;
  }
}

// The units of one line; *pageBreak when it ends with a page break.
void LineToLwd(int32_t limit, int16_t* pageBreak) {
  ReadState& s = S();
  const std::vector<uint8_t>& t = s.expanded;
  std::vector<uint8_t>& u = s.units;
  u.clear();
  *pageBreak = 0;
  // cols follows the columns the units take and is compared with limit before a full-width
  // character or a line end is added.
  int32_t cols = 0, run = 0;
  bool dbl = false, ended = false, ruled = false;
  auto close = [&]() {
    // A full-width character has to start on a whole cell, so an odd half-width run is filled up
    // with a blank.
    if (run & 1) {
      u.insert(u.end(), {0x6A, 0x21});
      ++cols;
    }
    run = 0;
  };
  const int32_t n = int32_t(t.size());
  for (int32_t i = 0; i < n;) {
    uint8_t b = t[size_t(i)];
    const uint16_t w = s.words[size_t(i)];
    const uint8_t code = s.codes[size_t(i)];
    if (b == 0x0C) {
      close();
      if (cols >= limit) break;
      u.insert(u.end(), {0x67, 0x59});
      *pageBreak = 1;
      // The LF after the FF has its attribute byte too.
      uint16_t dw;
      uint8_t dc;
      NextAttr(nullptr, 0, &dw, &dc);
      cols += 2;
      ended = true;
      break;
    }
    if (b == 0x0A) {
      close();
      // A line that already fills the limit gets no end unit here, and the test after the loop
      // adds none either.
      if (cols >= limit) break;
      u.insert(u.end(), {0x67, 0x3E});
      cols += 2;
      ended = true;
      break;
    }
    // The shift bytes yield no unit of their own; Conv has already taken their attribute count.
    if (b == 0x0E || b == 0x0F) {
      dbl = b == 0x0E;
      ++i;
      continue;
    }
    if (b >= 0xF0 || (cp932::IsLead(b) && i + 1 < n)) {
      // Bytes from 0xF0 up have no conversion here and come out as 60 21.
      uint8_t c[2] = {0x60, 0x21};
      const int step = b >= 0xF0 ? 1 : 2;
      if (step == 2) sjtoint(c, reinterpret_cast<const char*>(&t[size_t(i)]), 2, 0);
      if (c[0] >= 0x68 && c[0] <= 0x6A) {
        Codes(w, 0, &u, &ruled);
        u.insert(u.end(), {c[0], c[1]});
        ++run;
        cols += dbl ? 2 : 1;
      } else {
        close();
        // Checked after close(), whose padding may itself have reached the limit; the rest of the
        // line is then left out.
        if (cols >= limit) break;
        cols += dbl ? 4 : 2;
        if (dbl) u.insert(u.end(), {0x67, 0x48});
        Codes(w, code, &u, &ruled);
        if (!ruled) u.insert(u.end(), {c[0], c[1]});
      }
      // Both bytes of a pair carry an attribute, but the one of the first byte counts and the
      // second is skipped.
      i += step;
      continue;
    }
    // In double width a half-width character does not share a cell with the one before it: the odd
    // run is padded, then 67 48 goes ahead of the character.
    if (dbl) {
      close();
      u.insert(u.end(), {0x67, 0x48});
    }
    Codes(w, 0, &u, &ruled);
    // 'A' becomes 68 41 and 0xB1 becomes 69 31; bytes outside both ranges, and those marked 0x80,
    // become a blank.
    if ((w & 0x80) || b == ' ') u.insert(u.end(), {0x6A, 0x21});
    else if (b >= 0x21 && b <= 0x7E) u.insert(u.end(), {0x68, b});
    else if (b >= 0xA1 && b <= 0xDF) u.insert(u.end(), {0x69, uint8_t(b - 0x80)});
    else u.insert(u.end(), {0x6A, 0x21});
    ++run;
    cols += dbl ? 2 : 1;
    ++i;
  }
  close();
  if (!ended && cols < limit) u.insert(u.end(), {0x67, 0x3E});
}

// Called twice by Init. The measuring pass has used up the text and the tab widths, so files, tab
// index and run must all start again. Setting runLeft to 0 makes NextAttr read a record first.
int16_t OpenText() {
  ReadState& s = S();
  if (DocFileOpenRead(&s.jxw, s.jxwPath.c_str()) != 0) return LW_PCOPEN;
  if (DocFileOpenRead(&s.atr, s.atrPath.c_str()) != 0) return LW_PCOPEN;
  DocLineReset();
  s.tabIndex = 0;
  s.runLeft = 0;
  s.runWord = 0;
  return 0;
}

}  // namespace

extern "C" {

int16_t JXWtoLWD_Init(lwdprm_s* p) {
  ReadState& s = S();
  Release();
  s.ready = false;
  lwdprm_s* b = LwdBlock();
  // The dispatcher passes the block itself, and memcpy must not be given overlapping memory.
  if (p != b) std::memcpy(b, p, sizeof *b);
  s.p = b;
  s.dir = new (std::nothrow) LwDocDirectory;
  if (!s.dir) return LW_NOMEM;
  int16_t r = 0;
  if (DocCheckInput(b->pcFile) != 1) r = -11;
  if (r == 0) r = LwDocStart(b, s.dir, 1, &s.libOpen);
  char name[10];
  if (r == 0) {
    if (uint8_t(b->docName[0]) <= 0x20) LwDocNewName(s.dir, name);
    else std::memcpy(name, b->docName, 10);
    s.jxwPath = DocWithExt(b->pcFile, "JXW");
    s.atrPath = DocWithExt(b->pcFile, "ATR");
    const std::string ctlPath = DocWithExt(b->pcFile, "CTL");
    CBufFile* h = nullptr;
    if (DocFileOpenRead(&h, ctlPath.c_str()) != 0) {
      r = LW_PCOPEN;
    } else {
      // Any failure of the control file, too many tabs included, is a read error.
      if (CtlRead(&h, &s.ctl, &s.tabs) != 0) r = -28;
      DocFileClose(&h);
    }
  }
  if (r == 0) {
    const int16_t old = LwDocFind(s.dir, name);
    if (old >= 0) {
      // With overwrite 1 the caller gets the chance to ask and call Init again. Otherwise the old
      // document goes from the directory in memory; its slot on the volume is cleared by
      // LwDocFinish.
      if (b->overwrite == 1) r = LW_DOCEXISTS;
      else LwDocDelete(s.dir, old);
    }
  }
  // Checked after the deletion, so that the groups of a replaced document count as free.
  if (r == 0 && LwDocUsedPercent(s.dir) >= 81) r = LW_FULL;
  const int32_t width = s.ctl.lineWidth;
  int32_t widest = width;
  if (r == 0) r = OpenText();
  if (r == 0) {
    s.line.resize(size_t(width) + 2);
    int32_t n;
    while ((n = DocLineRead(&s.jxw, reinterpret_cast<char*>(s.line.data()), width)) > 0) {
      // The line end of a full line is not measured, just as LineToLwd writes no unit for it.
      if (n >= width && s.line[size_t(n) - 1] == 0x0A) --n;
      const int32_t w = LineWidth(s.line.data(), n, &s.tabIndex);
      if (w > widest) widest = w;
    }
    // A .JXW that cannot be read to its end is not measured as if it had ended.
    if (n == DOC_LINE_READ_ERROR) r = LW_PCREAD;
    DocFileClose(&s.jxw);
    DocFileClose(&s.atr);
  }
  int16_t slot = 0;
  if (r == 0 && LwDocCreate(s.dir, &slot) != 0) r = LW_NOSLOT;
  if (r == 0) {
    s.docOpen = true;
    LwDocEntry& e = s.dir->ent[slot];
    LwDocEntryNew(&e, slot, name);
    char title[61] = {};
    std::memcpy(title, s.ctl.title, 60);
    LwdHanToZen(e.title, title, 40);
    std::memcpy(e.edition, "０１", 4);
    // Columns become full-width characters, rounded up: 81 columns give 41. The cap is 99 because
    // the directory slot keeps two digits of the number.
    const int32_t chars = (widest + 1) / 2;
    e.chars = int16_t(chars > 99 ? 99 : chars);
    e.lines = int16_t((s.ctl.lines + 1) / 2);
    const uint16_t pc = s.ctl.paper;
    // Longer and shorter side are sorted first, so that the paper is recognised in either
    // orientation.
    const uint16_t lo = s.ctl.width > s.ctl.height ? s.ctl.width : s.ctl.height;
    const uint16_t sh = s.ctl.width > s.ctl.height ? s.ctl.height : s.ctl.width;
    // Codes 6 and 7 cover several papers: their size tells them apart.
    if (pc == 0) e.paper = 0;
    else if (pc == 1) e.paper = 4;
    else if ((pc == 6 || pc == 7) && lo == 2100 && sh == 1480) e.paper = 1;
    else if ((pc == 6 || pc == 7) && lo == 1480 && sh == 1050) e.paper = 2;
    else e.paper = 3;
    e.landscape = s.ctl.landscape == 1;
    e.vertical = s.ctl.vertical == 1;
    r = OpenText();
  }
  if (r != 0) {
    // Forgets the slot LwDocDelete noted; otherwise the next document finished in this run would
    // clear it on the volume.
    lwd::Lib().released = -1;
    Release();
    return r;
  }
  s.count = 0;
  s.ready = true;
  // Started after the last step that can fail, because the error path above does not call
  // LwdKanjiEnd.
  LwdKanjiStart(b, 1);
  return 0;
}

int16_t JXWtoLWD_Conv() {
  ReadState& s = S();
  if (!s.ready) return LW_KIND;
  const int32_t width = s.ctl.lineWidth;
  const int32_t n = DocLineRead(&s.jxw, reinterpret_cast<char*>(s.line.data()), width);
  if (n == DOC_LINE_READ_ERROR) return LW_PCREAD;  // not the end: the lines so far stay
  if (n <= 0) return LW_END;
  ++s.count;
  // The runs cover the file's bytes: a tab is one byte, its blanks take its attribute.
  s.expanded.clear();
  s.words.clear();
  s.codes.clear();
  for (int32_t i = 0; i < n; ++i) {
    uint16_t w;
    uint8_t c;
    // The rest of the line is passed along, so that a run starting here can look at its own
    // character.
    if (!NextAttr(&s.line[size_t(i)], size_t(n - i), &w, &c)) return -30;
    const uint8_t b = s.line[size_t(i)];
    size_t k = 1;
    if (b == 0x09) {
      if (s.tabIndex >= int32_t(s.tabs.size())) return -29;
      k = size_t(s.tabs[size_t(s.tabIndex++)]) + 1;
    }
    // A tab of width value 3 adds four blanks, four words and four codes, which keeps the three
    // vectors the same length.
    s.expanded.insert(s.expanded.end(), k, b == 0x09 ? uint8_t(' ') : b);
    s.words.insert(s.words.end(), k, w);
    s.codes.insert(s.codes.end(), k, c);
  }
  const size_t m = s.expanded.size();
  // A line end takes a second attribute byte although the line holds one 0x0A. Without this read
  // the attributes of the next line would be one byte off.
  uint16_t dw;
  uint8_t dc;
  if (m && s.expanded[m - 1] == 0x0A && !NextAttr(nullptr, 0, &dw, &dc)) return -30;
  // Dot leaders: the trailing half-width middle dots of a marked stretch are blanks.
  for (size_t i = 0; i < m;) {
    if (!(s.words[i] & 0x100)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < m && (s.words[j] & 0x100)) s.words[j++] &= uint16_t(~0x100);
    // Works back from the end of the stretch and stops at the first other character: in A5 41 A5
    // A5 the last two become blanks and the first dot stays.
    for (size_t k = j; k > i && s.expanded[k - 1] == 0xA5; --k) s.expanded[k - 1] = ' ';
    i = j;
  }
  int16_t pb = 0;
  LineToLwd(width, &pb);
  if (LwDocPutLine(s.dir, s.units.data(), int32_t(s.units.size()), 0, pb, int16_t(s.ctl.lines)) != 0)
    return LW_WRITE;
  if (LwDocUsedPercent(s.dir) >= 81) return LW_FULL;
  return LW_MORE;
}

int32_t JXWtoLWD_Count() { return S().count; }

int16_t JXWtoLWD_Term() {
  ReadState& s = S();
  // Nothing is open after a failed Init or an earlier Term, so there is nothing to finish.
  if (!s.ready) return 0;
  s.ready = false;
  DocFileClose(&s.jxw);
  DocFileClose(&s.atr);
  int16_t r = 0;
  // Must come before LwDocFinish, which writes out the last text record. Later steps run even
  // after an error, and the first error is the one returned.
  if (LwDocPutCode(s.dir, 0x67, 0x74, 0) != 0) r = -16;
  if (LwDocFinish(s.dir, 1) != 0 && r == 0) r = LW_FINISH;
  s.docOpen = false;
  if (s.libOpen && LwDocClose() != 0 && r == 0) r = LW_FINISH;
  s.libOpen = false;
  delete s.dir;
  s.dir = nullptr;
  LwdKanjiEnd();
  return r;
}

}  // extern "C"

void RegisterJxwReader() {
  LanwAddConverter(LK_FROMJXW, {&JXWtoLWD_Init, &JXWtoLWD_Conv, &JXWtoLWD_Count, &JXWtoLWD_Term});
}
