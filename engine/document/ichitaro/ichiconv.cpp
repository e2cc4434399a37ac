// RERARID documents to and from Ichitaro block documents (JBW, JAW, JSW): one converter
// pair, instantiated per format.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "engine/core/jobrun.h"
#include "engine/document/docfile.h"
#include "engine/document/ichitaro/ichiconv.h"
#include "engine/document/ichitaro/ichidoc.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwstate.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"

namespace {

// Arm styles of the ruled cells (two bits per arm: up, down, left, right).
constexpr uint8_t kArmsA[76] = {
    0x05, 0x0a, 0x50, 0xa0, 0x0f, 0x0f, 0xf0, 0xf0, 0x0f, 0x0f, 0xf0, 0xf0, 0x44, 0x48, 0x84,
    0x88, 0x41, 0x42, 0x81, 0x82, 0x14, 0x18, 0x24, 0x28, 0x11, 0x12, 0x21, 0x22, 0x54, 0x58,
    0x64, 0x94, 0xa4, 0x68, 0x98, 0xa8, 0x51, 0x52, 0x61, 0x91, 0xa1, 0x62, 0x92, 0xa2, 0x45,
    0x46, 0x49, 0x4a, 0x85, 0x86, 0x89, 0x8a, 0x15, 0x16, 0x19, 0x1a, 0x25, 0x26, 0x29, 0x2a,
    0x55, 0x56, 0x59, 0x5a, 0x65, 0x95, 0xa5, 0x66, 0x69, 0x96, 0x99, 0x6a, 0x9a, 0xa6, 0xa9,
    0xaa};
// Arms of the cells 0xA1 to 0xBB, in cell order. An entry such as 0xCA reads from the top bits
// down: up style 3, no down arm, left 2, right 2. The length of 27 is also the distance from the
// alias cells 0xBC to 0xD6 back to this range.
constexpr uint8_t kArmsB[27] = {0x0f, 0xf0, 0xcc, 0xc3, 0x3c, 0x33, 0xcf, 0x3f, 0xfc,
                                0xff, 0xf3, 0x4f, 0x1f, 0xf4, 0xf1, 0xca, 0xfa, 0x3a,
                                0xac, 0xaf, 0xa3, 0xc5, 0xf5, 0x35, 0x5c, 0x5f, 0x53};
// Cells 0xF2 to 0xF9 carry one arm each: 0xF2 gives 0x80, an up arm of style 2, and 0xF6 gives
// 0x40, the same arm in style 1.
constexpr uint8_t kArmsHalf[8] = {0x80, 0x02, 0x08, 0x20, 0x40, 0x01, 0x04, 0x10};

// Arm styles to the ruled cell of the office computer.
constexpr uint8_t kCellOf[256] = {
    0x00, 0xf7, 0xf3, 0xf7, 0xf8, 0x24, 0x24, 0x24, 0xf4, 0x25, 0x25, 0x25, 0xf8, 0xa1, 0xa1, 0xa1,
    0xf9, 0x3c, 0x3d, 0x3c, 0x38, 0x58, 0x59, 0x58, 0x39, 0x5a, 0x5b, 0x5a, 0x38, 0x58, 0x59, 0xad,
    0xf5, 0x3e, 0x3f, 0x3e, 0x3a, 0x5c, 0x5d, 0x5c, 0x3b, 0x5e, 0x5f, 0x5e, 0x3a, 0x5c, 0x5d, 0x5c,
    0xf9, 0x3c, 0x3c, 0xa6, 0x38, 0xb8, 0xb8, 0xb8, 0x3b, 0xb8, 0xb2, 0xb8, 0xa5, 0xb8, 0xb2, 0xa8,
    0xf6, 0x34, 0x35, 0x34, 0x30, 0x50, 0x51, 0x50, 0x31, 0x52, 0x53, 0x52, 0x30, 0x50, 0x51, 0xac,
    0x26, 0x48, 0x49, 0xbb, 0x40, 0x60, 0x61, 0x60, 0x41, 0x62, 0x63, 0x62, 0xb9, 0x60, 0x61, 0xba,
    0x26, 0x4a, 0x4d, 0x4a, 0x42, 0x64, 0x67, 0x64, 0x45, 0x68, 0x6b, 0x68, 0x42, 0x64, 0x67, 0x64,
    0x26, 0x48, 0x49, 0xbb, 0x40, 0x60, 0x61, 0x60, 0x41, 0x62, 0x63, 0x62, 0xb9, 0x60, 0x61, 0xba,
    0xf2, 0x36, 0x37, 0x36, 0x32, 0x54, 0x55, 0x54, 0x33, 0x56, 0x57, 0x56, 0x32, 0x54, 0x55, 0x54,
    0x26, 0x4b, 0x4e, 0x4b, 0x43, 0x65, 0x69, 0x65, 0x46, 0x6a, 0x6c, 0x6a, 0xb9, 0x65, 0x69, 0xba,
    0x27, 0x4c, 0x4f, 0xb5, 0x44, 0x66, 0x6d, 0x66, 0x47, 0x6e, 0x6f, 0x6e, 0xb3, 0x66, 0x6d, 0xb4,
    0x26, 0x4b, 0x4e, 0x4b, 0x43, 0x65, 0x69, 0x65, 0x46, 0x6a, 0x6c, 0x6a, 0xb9, 0x65, 0x69, 0xba,
    0xf6, 0x34, 0x35, 0xa4, 0x30, 0xb6, 0x51, 0xb6, 0x31, 0x52, 0xb0, 0xb0, 0xa3, 0xb8, 0xb0, 0xa7,
    0x26, 0x48, 0x49, 0xbb, 0x40, 0x60, 0x61, 0x60, 0x41, 0x62, 0x63, 0x62, 0xb9, 0x60, 0x61, 0xba,
    0x26, 0x4a, 0x4d, 0x4a, 0x42, 0x64, 0x67, 0x64, 0x45, 0x68, 0x6b, 0x68, 0x42, 0x64, 0x67, 0x64,
    0xa2, 0xaf, 0x49, 0xab, 0xae, 0xb7, 0xb7, 0xb7, 0x41, 0x62, 0xb1, 0x62, 0xa9, 0xb7, 0xb1, 0xaa};

// The shape (arms present: bit 0 up, 1 down, 2 left, 3 right) of a ruled cell, 0 for none.
int ShapeOf(uint8_t cell) {
  // Cells 0xBC to 0xD6 are aliases of 0xA1 to 0xBB and fold onto them first, so 0xBC is looked up
  // as 0xA1. ArmsOf folds the same way, and the two must stay in step or shape and arm styles
  // would disagree.
  if (cell >= 0xBC && cell <= 0xD6) cell = uint8_t(cell - 27);
  if (cell >= 0x24 && cell <= 0x6F) {
    // Straight lines come in alternating pairs here: 12 is left and right, 3 is up and down.
    if (cell <= 0x2F) {
      static const uint8_t k[12] = {12, 12, 3, 3, 12, 12, 3, 3, 12, 12, 3, 3};
      return k[cell - 0x24];
    }
    // From here on, runs of cells share a shape and differ only in arm styles. Cell 0x30 has shape
    // 5, up and left, which matches its arms 0x44.
    if (cell <= 0x33) return 5;
    if (cell <= 0x37) return 9;
    if (cell <= 0x3B) return 6;
    if (cell <= 0x3F) return 10;
    if (cell <= 0x47) return 7;
    if (cell <= 0x4F) return 11;
    if (cell <= 0x57) return 13;
    if (cell <= 0x5F) return 14;
    return 15;
  }
  switch (cell) {
    case 0xA1: return 12;
    case 0xA2: return 3;
    case 0xA3: return 5;
    case 0xA4: return 9;
    case 0xA5: return 6;
    case 0xA6: return 10;
    case 0xA9: case 0xAE: case 0xB3: case 0xB9: return 7;
    case 0xAB: case 0xAF: case 0xB5: case 0xBB: return 11;
    case 0xA7: case 0xAC: case 0xB0: case 0xB6: return 13;
    case 0xA8: case 0xAD: case 0xB2: case 0xB8: return 14;
    case 0xAA: case 0xB1: case 0xB4: case 0xB7: case 0xBA: return 15;
    // The one-arm cells are given corner shapes: 0xF2 has only an up arm but answers 5, up and
    // left. RuledUnit completes a lone arm to the same corner on the way back.
    case 0xF2: case 0xF6: return 5;
    case 0xF3: case 0xF7: return 9;
    case 0xF4: case 0xF8: return 6;
    case 0xF5: case 0xF9: return 10;
    default: return 0;
  }
}

// Gives the arm styles of a cell from the three tables, and 0 for a cell outside them. Cell 0x30
// takes kArmsA[12], which is 0x44: up and left, both in style 1.
uint8_t ArmsOf(uint8_t cell) {
  if (cell >= 0xBC && cell <= 0xD6) cell = uint8_t(cell - 27);
  if (cell >= 0x24 && cell <= 0x6F) return kArmsA[cell - 0x24];
  if (cell >= 0xA1 && cell <= 0xBB) return kArmsB[cell - 0xA1];
  if (cell >= 0xF2 && cell <= 0xF9) return kArmsHalf[cell - 0xF2];
  return 0;
}

// The box characters the reader gives, numbered 1 to 11 for the table lookup.
constexpr uint16_t kBoxes[11] = {0x86A2, 0x86A4, 0x86AE, 0x86CE, 0x86B2, 0x86BE,
                                 0x86DE, 0x86C6, 0x86B6, 0x86D6, 0x86BA};

// State that both directions keep from Init to Term. text and attrs run in parallel: attrs[i]
// belongs to text[i], so whatever cuts or extends one must do the same to the other. libOpen
// records that the library has to be closed, and ready is true only after an Init that succeeded,
// which is what Conv and Term test.
struct Common {
  lwdprm_s* p = nullptr;
  LwDocDirectory* dir = nullptr;
  int16_t entry = -1;
  bool libOpen = false, ready = false;
  CBufFile* file = nullptr;
  std::unique_ptr<IchiDoc> doc;
  IchiDocInfo info{};
  int32_t count = 0;
  std::vector<uint8_t> text, attrs;

  // A run that ends between Init and Term: the file and the library go with the run's files
  // and library state.
  Common() = default;
  Common(const Common&) = delete;
  Common& operator=(const Common&) = delete;
  ~Common() { delete dir; }
};

// ---- RERARID to Ichitaro ----

struct Export : Common {
  int32_t width = 0;
  // -1 means that no line has been written yet, so the first line never gets a blank line put
  // before it.
  int prevEnded = -1, prevRuled = -1;
  // Bytes of JSW size codes in the line that take up no column; FillRuled adds them to its byte
  // target.
  int32_t extra = 0;
  bool lineOpen = false;  // the next line's line start has been read
};

// The byte comes in by value, so out may be the very buffer it was taken from, as in ReadLine.
void FullWidth(uint8_t c, uint8_t* out) {
  char in[2] = {char(c), 0}, o[2];
  LwdHanToZen(o, in, 2);
  out[0] = uint8_t(o[0]), out[1] = uint8_t(o[1]);
}

// A unit as Shift-JIS bytes; *ruled with the arm styles in *arms for a ruled piece.
int UnitBytes(const lwdprm_s* p, uint8_t a, uint8_t cell, uint8_t* out, bool* ruled,
              uint8_t* arms) {
  *ruled = false;
  // A first byte without a JIS row becomes one half-width blank, so that damaged text still gives
  // a line.
  const int row = LwdJisRow(a);
  if (row < 0) {
    out[0] = ' ';
    return 1;
  }
  // Row 0x2C holds the ruled pieces. They leave as 0xFD and 0x80 plus the shape, so cell 0x30
  // becomes FD 85; the styles do not fit there and travel in the attribute byte. A cell with no
  // shape becomes a full-width blank and keeps its two columns.
  if (row == 0x2C) {
    const int shape = ShapeOf(cell);
    if (!shape) {
      out[0] = 0x81, out[1] = 0x40;
      return 2;
    }
    out[0] = 0xFD, out[1] = uint8_t(0x80 + shape);
    *arms = ArmsOf(cell);
    *ruled = true;
    return 2;
  }
  // The second test stands outside the row check: a second byte of 0x7F or more is blank in any
  // row that gets this far.
  if ((row == 0x2B && cell >= 0x24 && cell <= 0x6F) || cell >= 0x7F) {
    out[0] = ' ';
    return 1;
  }
  uint8_t sj[2];
  uint8_t office[2] = {a, cell};
  // The kanji table is asked only when the caller set kanjiFlag to 1. If it has no answer, or was
  // not asked, the code is computed from the JIS row and cell instead.
  if (!(p->kanjiFlag == 1 && kstmxfm(0, office, sj, 1) != 0)) {
    uint8_t r = uint8_t(row), c = cell;
    jis2sjs_g(&r, &c);
    sj[0] = r, sj[1] = c;
  }
  // Lead byte 0x85 holds characters that go out as one half-width byte. Each range is shifted by
  // its own amount: 0x40 becomes 0x21, 0x81 becomes 0x61 and 0x9F becomes 0xA1. The last 31 codes
  // have no fixed distance and go through kKana.
  if (sj[0] == 0x85) {
    const uint8_t t = sj[1];
    static const uint8_t kKana[31] = {0xA6, 0xB4, 0xDC, 0xB6, 0xB9, 0xB3, 0xB6, 0xB7,
                                      0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
                                      0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xCA, 0xCA, 0xCB,
                                      0xCB, 0xCC, 0xCC, 0xCD, 0xCD, 0xCE, 0xCE};
    if (t >= 0x40 && t <= 0x7E) out[0] = uint8_t(t - 0x1F);
    else if (t >= 0x81 && t <= 0x9D) out[0] = uint8_t(t - 0x20);
    else if (t >= 0x9F && t <= 0xDD) out[0] = uint8_t(t + 2);
    else if (t >= 0xDE && t <= 0xFC) out[0] = kKana[t - 0xDE];
    else out[0] = ' ';
    return 1;
  }
  if (sj[0] == 0x86 && sj[1] < 0x9F) {
    out[0] = ' ';
    return 1;
  }
  out[0] = sj[0], out[1] = sj[1];
  return 2;
}

// Writes RERARID text to one Ichitaro format. The calls run ToInit, then ToConv until it stops
// returning LW_MORE, then ToTerm. Each ToConv has ReadLine collect a line into text and attrs,
// pads it with FillRuled if it is ruled, and hands it to the IchiDoc, which stores it when ToTerm
// finishes the file.
template <IchiFormatId F>
struct Conv {
  // The run's export of this format.
  struct State : Export {};
  // State is nested in the template, so each format has a type of its own, and with it a separate
  // part of the run; a JBW export does not see the state of a JAW export.
  static Export& E() { return xfm::JobRun::Current().Part<State>(); }
  static const IchiFormat& Fmt() { return IchiFormatOf(F); }

  // Drops what an export holds, at whatever point it stopped. ToInit calls it first to clear a run
  // left unfinished, again when it fails, and ToTerm calls it last. The flag and the pointer are
  // reset, so a second call closes and deletes nothing twice.
  static void ReleaseExport() {
    Export& s = E();
    DocFileClose(&s.file);
    s.doc.reset();
    if (s.libOpen) LwDocClose();
    s.libOpen = false;
    delete s.dir;
    s.dir = nullptr;
    s.text.clear();
    s.attrs.clear();
  }

  // One line: bytes stored, 0 at the end of the text, -1 on a read error.
  static int32_t ReadLine(bool* ruled, bool* ended) {
    Export& s = E();
    const bool jsw = F == kIchiJsw;
    s.text.clear();
    s.attrs.clear();
    s.extra = 0;
    *ruled = *ended = false;
    // Attributes gathered from control units wait here for the next character, which takes them
    // all and clears them.
    uint8_t pending = 0;
    bool toFull = false;
    // If the previous line was ended by a line start, that unit already opened this line. For the
    // units start, x, start, start, y this gives three lines: x, an empty one, and y.
    bool opened = s.lineOpen;
    s.lineOpen = false;
    int32_t cols = 0;
    auto put = [&](std::initializer_list<uint8_t> b, uint8_t a) {
      for (uint8_t c : b) {
        s.text.push_back(c);
        s.attrs.push_back(a);
      }
    };
    // The width is tested before a unit is read, so a two-byte character that starts in the last
    // column runs one column over. A line that fills up leaves without an end mark, and a line
    // start that follows it then simply opens the next line.
    while (cols < s.width && !*ended) {
      uint8_t a, b;
      int16_t r = LwDocTextNext(s.dir, s.entry, s.p->halfKanji == 1, &a, &b);
      // -2 is a read error and fails the export; -1 is the end of the text, and what has been
      // gathered still goes out as the last line.
      if (r == -2) return -1;
      if (r == -1) break;
      if (a == 0x67) {
        switch (b) {
          case 0x74:
            // The line start that opens this line is skipped; one more before anything
            // else ends an empty line.
            if (s.text.empty() && !opened) {
              opened = true;
              break;
            }
            put({0xFE, 'A'}, 0);
            *ended = true;
            s.lineOpen = true;
            break;
          case 0x3E: put({0xFE, 'A'}, 0); *ended = true; break;
          case 0x59: put({0xFE, 'B'}, 0); *ended = true; break;
          case 0x47:
            // The enlarging codes count two columns of their own, for the extra room the widened
            // character after them takes. In JSW the code is also two bytes long, so bytes and
            // columns stay equal and extra is left alone.
            if (jsw) put({0x1D, 0x0A}, 0);
            else put({0x12, 0x22, 0x00}, 0);
            cols += 2;
            break;
          case 0x48:
            if (jsw) put({0x1D, 0x02}, 0);
            else put({0x12, 0x02, 0x00}, 0);
            cols += 2;
            break;
          case 0xA7:
            if (jsw) {
              put({0x1D, 0x05}, 0);
              // Two bytes are stored but no column is used, so the byte target of a ruled line has
              // to grow by two.
              s.extra += 2;
            } else {
              put({0x12, 0x11, 0x00}, 0);
              // This size applies to a full-width character, so a half-width one that follows is
              // widened first.
              toFull = true;
            }
            break;
          case 0xA9:
            if (jsw) {
              put({0x1D, 0x08}, 0);
              s.extra += 2;
            } else {
              put({0x12, 0x20, 0x00}, 0);
            }
            break;
          case 0x6A:
            // The unit after this code is read and dropped; both together become two full-width
            // blanks.
            r = LwDocTextGet(s.dir, s.entry, &a, &b);
            if (r == -2) return -1;
            put({0x81, 0x40, 0x81, 0x40}, 0);
            cols += 4;
            break;
          // These codes store nothing and are ORed into pending. The top three bits work as one
          // number, so 'L' (0x20) followed by 0xD8 (0x40) gives 0x60, the same as 'P' alone.
          case 0x71: pending |= 0x01; break;
          case 0xD5: pending |= 0x06; break;  // both bits: read back as 0xD5, not 0xD6
          case 0xD6: pending |= 0x04; break;
          case 0xD1: case 0xD3: pending |= 0x08; break;
          case 0xD2: case 0xD4: pending |= 0x10; break;
          case 'L': case 'Q': case 'S': pending |= 0x20; break;
          case 0xD8: pending |= 0x40; break;
          case 'N': case 'O': case 0xDA: pending |= 0x80; break;
          case 'P': pending |= 0x60; break;
          case 'R': case 'U': case 'V': pending |= 0xA0; break;
          case 'M': pending |= 0xC0; break;
          case 'T': pending |= 0xE0; break;
          // An unknown control unit still takes two columns as a full-width blank, which keeps
          // what follows in place.
          default: put({0x81, 0x40}, 0); cols += 2; break;
        }
        continue;
      }
      uint8_t bytes[2];
      int n;
      bool r2 = false;
      uint8_t arms = 0;
      if (a == 0x68 && (b == 0xA1 || b == 0xA4 || b == 0xA5)) {
        bytes[0] = ' ';
        n = 1;
      } else {
        n = UnitBytes(s.p, a, b, bytes, &r2, &arms);
      }
      if (n == 1 && toFull) {
        FullWidth(bytes[0], bytes);
        // The length is taken from the result, as the conversion may leave a single byte.
        n = cp932::IsLead(bytes[0]) ? 2 : 1;
      }
      // For a ruled piece the attribute byte holds its arm styles, so attributes waiting in
      // pending are lost on it.
      const uint8_t at = r2 ? arms : pending;
      for (int k = 0; k < n; ++k) put({bytes[k]}, at);
      if (r2) *ruled = true;
      cols += n;
      toFull = false;
      pending = 0;
    }
    // A line that met an end code holds at least its two-byte mark, so an empty line returns 2 and
    // is not taken for the end of the text.
    return int32_t(s.text.size());
  }

  // A ruled line padded with half-width blanks to the width, ending its own way.
  static void FillRuled() {
    Export& s = E();
    std::vector<uint8_t>& t = s.text;
    std::vector<uint8_t>& a = s.attrs;
    size_t i = 0;
    if (F == kIchiJsw) {
      // JSW measures the line in bytes: the width, the size codes that use no column, and two for
      // the end mark. With 10 characters per line, four bytes of text and FE 'A' make 6 against a
      // target of 12: the mark is cut, six blanks are added and FE 'H' closes the line. A line
      // that already reaches the target keeps its own ending.
      const size_t target = size_t(s.info.charsPerLine) + size_t(s.extra) + 2;
      if (t.size() >= target) return;
      while (i < t.size()) {
        if (t[i] == 0xFE && i + 1 < t.size() && t[i + 1] == 'A') break;
        // Two-byte codes are stepped over whole, so that a second byte is not read as the start of
        // an end mark.
        i += (t[i] == 0x1D || t[i] == 0xFD || cp932::IsLead(t[i])) ? 2 : 1;
      }
      // A two-byte step can pass the end of a line that stops after a first byte, and resize would
      // then add a byte instead of cutting.
      i = std::min(i, t.size());
      t.resize(i);
      a.resize(i);
      while (t.size() < target - 2) {
        t.push_back(' ');
        a.push_back(0);
      }
      t.insert(t.end(), {0xFE, 'H'});
      a.insert(a.end(), {0, 0});
      return;
    }
    // The other formats are measured in columns, because their size codes are three bytes long and
    // take no room themselves. factor doubles the one character after a widening code: 12 22 00
    // and a kanji are five bytes but four columns.
    int32_t cols = 0, factor = 1;
    while (i < t.size()) {
      const uint8_t c = t[i];
      if (c == 0xFE) {
        if (i + 1 < t.size() && t[i + 1] == 'A') break;
        i += 2;
      } else if (c == 0x12) {
        factor = (i + 1 < t.size() && (t[i + 1] & 0x02)) ? 2 : 1;
        i += 3;
      } else if (c == 0xFD) {
        cols += 2;
        i += 2;
      } else if (cp932::IsLead(c)) {
        cols += 2 * factor;
        factor = 1;
        i += 2;
      } else {
        cols += factor;
        factor = 1;
        ++i;
      }
    }
    i = std::min(i, t.size());
    t.resize(i);
    a.resize(i);
    for (; cols < s.width; ++cols) {
      t.push_back(' ');
      a.push_back(0);
    }
    t.insert(t.end(), {0xFE, 'E'});
    a.insert(a.end(), {0, 0});
  }

  static int16_t ToInit(lwdprm_s* p) {
    Export& s = E();
    ReleaseExport();
    s.ready = false;
    // The parameters are copied into the shared block, and s.p points there, so later calls do not
    // depend on the caller's structure. The caller may pass the block itself, which is then not
    // copied.
    lwdprm_s* b = LwdBlock();
    if (p != b) std::memcpy(b, p, sizeof *b);
    s.p = b;
    if (b->overwrite != 1) b->overwrite = 0;
    s.dir = new (std::nothrow) LwDocDirectory;
    if (!s.dir) return LW_NOMEM;
    int16_t r = LwDocStart(b, s.dir, 0, &s.libOpen);
    // From here each step runs only while r is 0. The first error is the one returned, and a
    // single place below cleans up.
    if (r == 0 && (s.entry = LwDocFind(s.dir, b->docName)) < 0) r = LW_NODOC;
    std::string out;
    if (r == 0) {
      out = DocWithExt(b->pcFile, Fmt().ext);
      s.doc.reset(new (std::nothrow) IchiDoc(Fmt()));
      if (!s.doc) r = -19;
    }
    // Only the value 1 protects an existing file; other values were set to 0 above and let it be
    // replaced. This check has to come before DocFileCreate.
    if (r == 0 && b->overwrite == 1 && ms_chk(out.c_str())) r = LW_PCEXISTS;
    if (r == 0) {
      s.width = s.dir->ent[s.entry].chars;
      // No width gives empty lines for any text.
      if (s.width < 2) r = LW_NOTEXT;
    }
    if (r == 0 && LwDocTextOpen(s.dir, s.entry) != 0) r = LW_NOTEXT;
    // The output is created only after the document, its width and its text have been found, so a
    // failure in those leaves a file of that name alone.
    if (r == 0 && DocFileCreate(&s.file, out.c_str()) != 0) r = LW_PCCREATE;
    if (r == 0) {
      InfoFromEntry(s.dir->ent[s.entry], &s.info);
      if (s.doc->Create(&s.file, s.info) != 0) r = -20;
    }
    if (r != 0) {
      ReleaseExport();
      return r;
    }
    s.count = 0;
    s.prevEnded = s.prevRuled = -1;
    s.lineOpen = false;
    s.ready = true;
    // Started only on success, because ToTerm ends it only when ready is set.
    LwdKanjiStart(b, 2);
    return 0;
  }

  static void InfoFromEntry(const LwDocEntry& e, IchiDocInfo* info) {
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->title, e.title, 40);
    LwdTrimBlank(info->title, 40);
    struct Paper {
      uint16_t code, w, h;
    };
    static const Paper kPapers[6] = {{0, 8400, 11880},  {7, 5940, 8400},  {7, 4200, 5940},
                                     {2, 10280, 14560}, {1, 7280, 10280}, {3, 11880, 16800}};
    // A paper number outside 0 to 5 falls back to entry 0.
    const Paper& pp = kPapers[e.paper >= 0 && e.paper <= 5 ? e.paper : 0];
    info->paper = pp.code;
    info->landscape = e.landscape ? 1 : 0;
    // The table is in portrait; landscape swaps the sides, so paper 0 becomes 11880 wide and 8400
    // high.
    info->width = info->landscape ? pp.h : pp.w;
    info->height = info->landscape ? pp.w : pp.h;
    for (uint16_t& m : info->margins) m = 600;
    info->charsPerLine = uint16_t(e.chars);
    info->linesPerPage = uint16_t(e.lines);
    info->vertical = e.vertical ? 1 : 0;
  }

  static int16_t ToConv() {
    Export& s = E();
    if (!s.ready) return LW_KIND;
    bool ruled, ended;
    const int32_t n = ReadLine(&ruled, &ended);
    if (n < 0) return LW_READ;
    if (n == 0) return LW_END;
    ++s.count;
    if (ruled) {
      // The line before was plain text that filled the width and has no end mark. A line holding
      // only FE 'A' is put in between, so that the ruled line does not run on from it. It shares
      // the number of the ruled line, as count has already moved on.
      if (s.prevRuled == 0 && s.prevEnded == 0) {
        const uint8_t blank[2] = {0xFE, 'A'}, none[2] = {0, 0};
        if (s.doc->PutLine(&s.file, blank, none, 2, false, s.info.charsPerLine,
                           s.info.linesPerPage, s.count) != 2)
          return -21;
      }
      FillRuled();
    }
    const int32_t m = int32_t(s.text.size());
    // PutLine must report as many bytes as it was given; anything else fails the export. ready
    // stays set after a failure, so ToTerm still has to be called to release the run.
    if (s.doc->PutLine(&s.file, s.text.data(), s.attrs.data(), m, ruled, s.info.charsPerLine,
                       s.info.linesPerPage, s.count) != m)
      return -21;
    s.prevEnded = ended ? 1 : 0;
    s.prevRuled = ruled ? 1 : 0;
    return LW_MORE;
  }

  static int32_t ToCount() { return E().count; }

  static int16_t ToTerm() {
    Export& s = E();
    // After an Init that failed there is nothing to finish, and the answer is 0. Calling Term in
    // every case is therefore allowed.
    if (!s.ready) return 0;
    s.ready = false;
    int16_t r = 0;
    // A document not finished or not closed whole is a failure, not a success.
    if (s.doc->Finish(&s.file, s.info) != 0) r = -21;
    if (DocFileClose(&s.file) != 0) r = -21;
    ReleaseExport();
    LwdKanjiEnd();
    return r;
  }
};

// ---- Ichitaro to RERARID ----

constexpr int32_t kMaxCols = 4000;  // widest line this reader takes

// name is ten bytes without a terminator. widest is the greatest line width found in the measuring
// pass of FromInit and is always even; ToUnits uses it as the line limit.
struct Import : Common {
  char name[10] = {};
  bool docOpen = false;
  int32_t widest = 0;
  std::vector<uint8_t> units;
};

// Reads an Ichitaro document into a new library document. FromInit goes through the lines once to
// find the widest, since the directory entry needs the width before text is stored. FromConv then
// reads them again, one per call, turning each into units with ToUnits, and FromTerm completes the
// document.
template <IchiFormatId F>
struct Back {
  // The run's import of this format.
  struct State : Import {};
  static Import& I() { return xfm::JobRun::Current().Part<State>(); }
  static const IchiFormat& Fmt() { return IchiFormatOf(F); }

  // Abandons an import without completing the new document; FromTerm does the completing. The
  // writer is freed before the library is closed and the directory deleted, and only if
  // LwDocCreate had succeeded.
  static void Release() {
    Import& s = I();
    DocFileClose(&s.file);
    s.doc.reset();
    if (s.docOpen) lwd::FreeWriter();
    s.docOpen = false;
    if (s.libOpen) LwDocClose();
    s.libOpen = false;
    delete s.dir;
    s.dir = nullptr;
  }

  // The RERARID version of the new document, 1 when the block names none.
  static int16_t Format() {
    const uint8_t v = LwdBlock()->lwFormat;
    return int16_t(v >= 1 && v <= 3 ? v : 1);
  }

  // The ruled-line unit of box character n (1 to 11) with arm styles a.
  static void RuledUnit(int n, uint8_t a, uint16_t ch, std::vector<uint8_t>* u) {
    int set = 0;
    for (int k = 0; k < 4; ++k)
      if ((a >> (6 - 2 * k)) & 3) ++set;
    // A single arm has a cell of its own only in format 3, and never for the two straight boxes.
    // For those the opposite arm is added: 0x04 becomes 0x05 and gives cell 0x24. Other boxes get
    // a corner: 0x40 becomes 0x44 and gives cell 0x30, while in format 3 it stays 0x40 and gives
    // 0xF6.
    if ((n == 1 || n == 2 || Format() != 3) && set == 1) {
      auto arm = [&](int k) { return (a >> (6 - 2 * k)) & 3; };
      auto setArm = [&](int k, int v) { a = uint8_t((a & ~(3 << (6 - 2 * k))) | v << (6 - 2 * k)); };
      if (n == 1 || n == 2) {
        if (arm(0)) setArm(1, arm(0));
        else if (arm(1)) setArm(0, arm(1));
        else if (arm(2)) setArm(3, arm(2));
        else setArm(2, arm(3));
      } else {
        if (arm(0)) setArm(2, arm(0));
        else if (arm(3)) setArm(0, arm(3));
        else if (arm(2)) setArm(1, arm(2));
        else setArm(3, arm(1));
      }
    }
    // Only arms of 0 have no cell. The box character is then converted like ordinary text instead
    // of being written as a ruled unit.
    const uint8_t cell = kCellOf[a];
    if (cell) {
      u->insert(u->end(), {0x6B, cell});
      return;
    }
    uint8_t c[2] = {0x60, 0x21};
    const char sj[2] = {char(ch >> 8), char(ch)};
    sjtoint(c, sj, 2, 0);
    u->insert(u->end(), {c[0], c[1]});
  }

  // The units of one line; *pageBreak when it holds a form feed.
  static void ToUnits(const std::vector<uint8_t>& t, const std::vector<uint8_t>& at,
                      int32_t limit, int16_t* pageBreak) {
    Import& s = I();
    std::vector<uint8_t>& u = s.units;
    u.clear();
    *pageBreak = 0;
    const int16_t shortForm = Format() == 1 ? 1 : 0;
    // run counts half-width units in a row. An odd run is filled up with a half-width blank before
    // anything full-width, a control or the line end, so an "a" before a kanji takes two columns
    // and the kanji starts on an even one.
    int32_t cols = 0, run = 0;
    bool ended = false;
    auto deco = [&](uint8_t a) {
      uint8_t b[32];
      const int32_t n = LwdAttrCodes(a, b, 0, shortForm);
      u.insert(u.end(), b, b + n);
    };
    auto pad = [&](uint8_t a) {
      if (run & 1) {
        deco(a);
        u.insert(u.end(), {0x6A, 0x21});
        ++cols;
        ++run;
      }
    };
    const size_t n = t.size();
    for (size_t i = 0; i < n;) {
      const uint8_t c = t[i];
      const uint8_t a = at[i];
      // The filling blank takes the attributes of the character before it. If that was a box,
      // whose byte holds arm styles, run is 0 and no blank is written, so the styles are never
      // taken for attributes.
      const uint8_t before = i ? at[i - 1] : 0;
      if (c == 0x1D && i + 1 < n) {
        pad(a);
        const uint8_t f = t[i + 1];
        // Both bits together must be tested first, as the test for 0x02 alone would also match. A
        // code with neither bit gives no unit.
        if ((f & 0x0A) == 0x0A) {
          deco(a);
          u.insert(u.end(), {0x67, 0x47});
          cols += 2;
        } else if (f & 0x02) {
          deco(a);
          u.insert(u.end(), {0x67, 0x48});
          cols += 2;
        } else if (f & 0x08) {
          deco(a);
          u.insert(u.end(), {0x67, 0xA9});
        }
        i += 2;
      } else if (c == 0x0C || c == 0x0A) {
        pad(a);
        run = 0;
        u.insert(u.end(), {0x67, uint8_t(c == 0x0C ? 0x59 : 0x3E)});
        if (c == 0x0C) *pageBreak = 1;
        ended = true;
        cols += 2;
        ++i;
      } else if (cp932::IsLead(c) && i + 1 < n) {
        const uint16_t ch = uint16_t(c << 8 | t[i + 1]);
        int box = 0;
        for (int k = 0; k < 11; ++k)
          if (kBoxes[k] == ch) box = k + 1;
        if (box) {
          pad(before);
          run = 0;
          // No attribute codes are written for a box, because its attribute byte is passed on as
          // arm styles.
          RuledUnit(box, a, ch, &u);
          cols += 2;
        } else {
          uint8_t code[2] = {0x60, 0x21};
          const char sj[2] = {char(c), char(t[i + 1])};
          sjtoint(code, sj, 2, 0);
          // Some two-byte characters convert to half-width units, with first bytes 0x68 to 0x6A.
          // They take one column and count towards the run like single bytes.
          if (code[0] >= 0x68 && code[0] <= 0x6A) {
            ++run;
            ++cols;
            ended = false;
          } else {
            pad(before);
            run = 0;
            cols += 2;
          }
          deco(a);
          u.insert(u.end(), {code[0], code[1]});
        }
        i += 2;
      } else {
        deco(a);
        // Single bytes are sorted by range: 0x41 becomes 68 41 and the kana 0xB1 becomes 69 31.
        // Control bytes, and a lead byte with nothing after it, become blanks.
        if (c == 0x20) u.insert(u.end(), {0x6A, 0x21});
        else if (c >= 0x21 && c <= 0x7E) u.insert(u.end(), {0x68, c});
        else if (c >= 0xA1 && c <= 0xDF) u.insert(u.end(), {0x69, uint8_t(c - 0x80)});
        else u.insert(u.end(), {0x6A, 0x21});
        ++run;
        ++cols;
        ++i;
      }
    }
    pad(n ? at[n - 1] : 0);
    // A line that reaches the limit gets no end unit, as it is already full; a shorter one needs
    // it.
    if (!ended && cols < limit) u.insert(u.end(), {0x67, 0x3E});
  }

  static int16_t FromInit(lwdprm_s* p) {
    Import& s = I();
    Release();
    s.ready = false;
    lwdprm_s* b = LwdBlock();
    if (p != b) std::memcpy(b, p, sizeof *b);
    s.p = b;
    if (b->overwrite != 1) b->overwrite = 0;
    s.dir = new (std::nothrow) LwDocDirectory;
    if (!s.dir) return LW_NOMEM;
    int16_t r = 0;
    if (DocCheckInput(b->pcFile) != 1) r = -11;
    if (r == 0) r = LwDocStart(b, s.dir, 1, &s.libOpen);
    std::string in;
    if (r == 0) {
      // A name that starts with a blank or a control byte counts as not given, and a new one is
      // made up.
      if (uint8_t(b->docName[0]) <= 0x20) LwDocNewName(s.dir, s.name);
      else std::memcpy(s.name, b->docName, 10);
      in = DocWithExt(b->pcFile, Fmt().ext);
      s.doc.reset(new (std::nothrow) IchiDoc(Fmt()));
      if (!s.doc) r = -19;
    }
    if (r == 0) {
      const int16_t old = LwDocFind(s.dir, s.name);
      if (old >= 0) {
        if (b->overwrite == 1) r = LW_DOCEXISTS;
        else LwDocDelete(s.dir, old);
      }
    }
    // Above 80 percent the library counts as full. FromConv repeats the test after every line, so
    // 80 still goes on and 81 stops.
    if (r == 0 && LwDocUsedPercent(s.dir) > 80) r = LW_FULL;
    if (r == 0 && DocFileOpenRead(&s.file, in.c_str()) != 0) r = LW_PCOPEN;
    if (r == 0) {
      std::memset(&s.info, 0, sizeof s.info);
      const int16_t h = s.doc->ReadHeader(&s.file, &s.info);
      if (h == -1) r = -23;
      else if (h == -2) r = -22;
    }
    if (r == 0 && s.doc->OpenStreams(&s.file) != 0) r = -24;
    if (r == 0 && s.doc->ReadFormat(&s.info) != 0) r = -25;
    // A width no line can have would read empty lines forever or none at all.
    if (r == 0 && (s.info.charsPerLine < 2 || s.info.charsPerLine > kMaxCols)) r = -25;
    if (r == 0) {
      const int32_t cpl = s.info.charsPerLine;
      s.widest = cpl + (cpl & 1);
      // The streams are opened again before each pass, here for measuring and once more below for
      // the conversion, so that GetLine starts from the first line.
      if (s.doc->OpenStreams(&s.file) != 0) r = -24;
      int kind;
      bool ruled;
      while (r == 0 && s.doc->GetLine(s.info, &s.text, &s.attrs, cpl, &kind, &ruled) > 0) {
        // Lines of kind 1 are skipped here just as in FromConv. Both passes must drop the same
        // lines and line feeds, or the width would not fit the text that is stored.
        if (kind == 1) continue;
        DropLineFeed(ruled);
        int32_t w = LwdLineWidth(s.text.data(), s.attrs.data(), int32_t(s.text.size()));
        w += w & 1;
        if (w > s.widest) s.widest = w;
      }
    }
    int16_t slot = 0;
    if (r == 0 && LwDocCreate(s.dir, &slot) != 0) r = LW_NOSLOT;
    if (r == 0) {
      // Set only now, so that a failure before this point does not free a writer that was never
      // started.
      s.docOpen = true;
      s.entry = slot;
      LwDocEntry& e = s.dir->ent[slot];
      LwDocEntryNew(&e, slot, s.name);
      char title[61] = {};
      std::memcpy(title, s.info.title, 60);
      LwdHanToZen(e.title, title, 40);
      std::memcpy(e.edition, "０１", 4);
      // The entry counts full-width characters, two columns each: 80 columns give 40. The limit is
      // 99, so 250 columns give 99 and not 125.
      const int32_t chars = (s.widest + 1) / 2;
      e.chars = int16_t(chars > 99 ? 99 : chars);
      e.lines = int16_t((s.info.linesPerPage + 1) / 2);
      // Not every paper survives the way out and back: 0, 3 and 4 return as themselves, while 1, 2
      // and 5 come back as 3.
      e.paper = s.info.paper == 0 ? 0 : s.info.paper == 1 ? 4 : 3;
      e.landscape = s.info.landscape ? 1 : 0;
      e.vertical = s.info.vertical == 1 ? 1 : 0;
      if (s.doc->OpenStreams(&s.file) != 0) r = -24;
    }
    if (r != 0) {
      lwd::Lib().released = -1;
      Release();
      return r;
    }
    s.count = 0;
    s.ready = true;
    LwdKanjiStart(b, 1);
    return 0;
  }

  // A ruled line that fills the width without its line feed loses it, because ToUnits would turn
  // it into an end unit after a line that is already full.
  static void DropLineFeed(bool ruled) {
    Import& s = I();
    if (ruled && !s.text.empty() && s.text.back() == 0x0A &&
        LwdLineWidth(s.text.data(), s.attrs.data(), int32_t(s.text.size()) - 1) >=
            s.info.charsPerLine) {
      s.text.pop_back();
      s.attrs.pop_back();
    }
  }

  static int16_t FromConv() {
    Import& s = I();
    if (!s.ready) return LW_KIND;
    int kind = 0;
    bool ruled = false;
    int32_t n;
    do {
      n = s.doc->GetLine(s.info, &s.text, &s.attrs, s.info.charsPerLine, &kind, &ruled);
    } while (n > 0 && kind == 1);
    // Nothing more to read ends the import; count holds only the lines that were passed on, not
    // those skipped.
    if (n <= 0) return LW_END;
    ++s.count;
    DropLineFeed(ruled);
    int16_t pb = 0;
    ToUnits(s.text, s.attrs, s.widest, &pb);
    if (LwDocPutLine(s.dir, s.units.data(), int32_t(s.units.size()), kind == 2 ? 1 : 0, pb,
                     int16_t(s.info.linesPerPage)) != 0)
      return LW_WRITE;
    // The line has been stored by the time this is tested. ready stays set, so FromTerm still
    // completes the document with the lines up to here.
    if (LwDocUsedPercent(s.dir) > 80) return LW_FULL;
    return LW_MORE;
  }

  static int32_t FromCount() { return I().count; }

  static int16_t FromTerm() {
    Import& s = I();
    if (!s.ready) return 0;
    s.ready = false;
    DocFileClose(&s.file);
    s.doc.reset();
    int16_t r = 0;
    // The text is closed with one more line start before the directory is finished. Later steps
    // run even when an earlier one failed, so the library is closed in any case and a failure is
    // still reported.
    if (LwDocPutCode(s.dir, 0x67, 0x74, 0) != 0) r = LW_FINISH;
    if (LwDocFinish(s.dir, Format()) < 0 && r == 0) r = LW_FINISH;
    s.docOpen = false;
    if (s.libOpen && LwDocClose() != 0 && r == 0) r = LW_FINISH;
    s.libOpen = false;
    delete s.dir;
    s.dir = nullptr;
    LwdKanjiEnd();
    return r;
  }
};

}  // namespace

// These three give code outside this namespace the same tables the converters use. Cells and arms
// do not always map back: arms 0x06 give cell 0x24, whose arms are 0x05.
uint8_t IchiArmsOfCell(uint8_t cell) { return ArmsOf(cell); }
int IchiShapeOfCell(uint8_t cell) { return ShapeOf(cell); }
uint8_t IchiCellOfArms(uint8_t arms) { return kCellOf[arms]; }

// Makes the eight plain functions of one format, four per direction, since the converter table
// takes function pointers. They hold no state; it lives in the run's part for that format and
// direction.
#define ICHI_PAIR(NAME, ID)                                                                  \
  int16_t LWDto##NAME##_Init(lwdprm_s* p) { return Conv<ID>::ToInit(p); }                    \
  int16_t LWDto##NAME##_Conv() { return Conv<ID>::ToConv(); }                                \
  int32_t LWDto##NAME##_Count() { return Conv<ID>::ToCount(); }                              \
  int16_t LWDto##NAME##_Term() { return Conv<ID>::ToTerm(); }                                \
  int16_t NAME##toLWD_Init(lwdprm_s* p) { return Back<ID>::FromInit(p); }                    \
  int16_t NAME##toLWD_Conv() { return Back<ID>::FromConv(); }                                \
  int32_t NAME##toLWD_Count() { return Back<ID>::FromCount(); }                              \
  int16_t NAME##toLWD_Term() { return Back<ID>::FromTerm(); }

extern "C" {
ICHI_PAIR(JBW, kIchiJbw)
ICHI_PAIR(JAW, kIchiJaw)
ICHI_PAIR(JSW, kIchiJsw)
}

// Ties each kind to its four functions. Their order, Init, Conv, Count, Term, has to be kept.
void RegisterIchitaroConverters() {
  LanwAddConverter(LK_TOJBW, {&LWDtoJBW_Init, &LWDtoJBW_Conv, &LWDtoJBW_Count, &LWDtoJBW_Term});
  LanwAddConverter(LK_TOJAW, {&LWDtoJAW_Init, &LWDtoJAW_Conv, &LWDtoJAW_Count, &LWDtoJAW_Term});
  LanwAddConverter(LK_TOJSW, {&LWDtoJSW_Init, &LWDtoJSW_Conv, &LWDtoJSW_Count, &LWDtoJSW_Term});
  LanwAddConverter(LK_FROMJBW, {&JBWtoLWD_Init, &JBWtoLWD_Conv, &JBWtoLWD_Count, &JBWtoLWD_Term});
  LanwAddConverter(LK_FROMJAW, {&JAWtoLWD_Init, &JAWtoLWD_Conv, &JAWtoLWD_Count, &JAWtoLWD_Term});
  LanwAddConverter(LK_FROMJSW, {&JSWtoLWD_Init, &JSWtoLWD_Conv, &JSWtoLWD_Count, &JSWtoLWD_Term});
}
