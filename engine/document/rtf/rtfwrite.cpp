// RTF writer. Every piece is built whole in a string; the exported builders copy at most
// the caller's 8192 bytes, the writing calls send every byte.
#include "engine/document/rtf/rtfwrite.h"

#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "common/cp932.h"
#include "engine/core/jobrun.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/pcfile/msfile.h"

namespace {

constexpr size_t kBufSize = 8192;
constexpr int kPieceMax = 8192;  // each ms_write takes a 16-bit length

// The run's writer: its parameters and the cell-measurement state of the table-row builder
// (per line and per cell).
struct WriterState {
  // Filled by RTFParamInit; the builders read it, so that call has to come first in a run.
  rtfprm_s prm{};
  // Carried from one HyoCellCheck call to the next: nonzero while a run of ruled pieces is open, 0
  // otherwise. It is reset only when a scan starts at position 0.
  int cellState = 0;
  // TableRow clears these before it measures each cell and reads them afterwards to decide how
  // much width to trim.
  bool textSeen = false, singleSeen = false, hline = false;
};
// The state belongs to the current job run and is looked up on each use, so no file-level static
// holds it.
WriterState& W() { return xfm::JobRun::Current().Part<WriterState>(); }

// Little-endian and signed: bytes FF FF give -1. Reading byte by byte lets the field sit at an odd
// offset, as those in the directory entry do.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}
void Put32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// There are 56.69292 twips to the millimetre, and the fraction is dropped: 21000 (210 mm) gives
// 11905.
int32_t Twips(int32_t hundredthsMm) {
  return static_cast<int32_t>(static_cast<double>(hundredthsMm) * 56.69292 / 100.0);
}

void Appendf(std::string& s, const char* fmt, long v) {
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, fmt, v);
  s += tmp;
}

bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
// Reads p[1] as well. On the last byte of a string that is the NUL, which is no trail byte, so a
// lead byte standing alone counts as a single-byte character.
bool IsDouble(const char* p) {
  return cp932::IsLead(p[0]) && IsTrail(static_cast<uint8_t>(p[1]));
}
bool IsKeisen(const char* p) {
  uint8_t t = static_cast<uint8_t>(p[1]);
  return static_cast<uint8_t>(p[0]) == 0x86 && t >= 0xA2 && t <= 0xED;
}

// The caller's buffer must really have 8192 bytes, because everything behind the text is zeroed.
// Longer text is cut to 8191 bytes; the count returned leaves out the NUL.
int32_t Copy(char* buf, const std::string& s) {
  if (!buf) return 0;
  size_t n = s.size() < kBufSize ? s.size() : kBufSize - 1;
  std::memcpy(buf, s.data(), n);
  std::memset(buf + n, 0, kBufSize - n);
  return static_cast<int32_t>(n);
}

// One character with bit 0x01 doubles the pitch of the whole piece, as a line has a single height.
// The pitch is truncated before doubling: 337.2 gives 337, then 674. The minus sign in \sl asks
// for an exact height. A null attr counts as no attributes.
void PartInfo(std::string& s, const char* attr, int32_t len) {
  bool doubled = false;
  for (int32_t i = 0; i < len && attr; ++i)
    if (attr[i] & 0x01) doubled = true;
  s += "\\fs21";
  s += "\\ql";
  Appendf(s, "\\sl-%ld", static_cast<long>(static_cast<int32_t>(W().prm.linePitch)) * (doubled ? 2 : 1));
  Appendf(s, "\\expnd%ld ", static_cast<long>(static_cast<int32_t>(W().prm.charSpacing)));
}

// One character at p; returns the bytes taken minus one.
int Moji(std::string& s, const char* p, const char* attr) {
  const uint8_t a = static_cast<uint8_t>(*attr);
  bool group = false;
  // \fs42 is twice the \fs21 that PartInfo sets, and the group confines it to this character.
  if (a & 0x01) {
    s += "{\\fs42 ";
    group = true;
  }
  static const struct {
    uint8_t bit;
    const char* word;
  } kOpen[] = {{0x02, "\\dn "}, {0x04, "\\ul "}, {0x08, "\\strike "}, {0x10, "\\i "}, {0x20, "\\b "}};
  for (const auto& o : kOpen) {
    if (!(a & o.bit)) continue;
    // Only the first attribute opens the group, so the single closing brace below balances however
    // many bits are set.
    if (!group) s += '{';
    group = true;
    s += o.word;
  }
  int r = 0;
  // A double-byte character takes its attributes from its first byte alone and is written as two
  // hex escapes, 82 A0 becoming \'82\'a0.
  if (IsDouble(p)) {
    char tmp[16];
    std::snprintf(tmp, sizeof tmp, "\\'%02x\\'%02x", static_cast<uint8_t>(p[0]),
                  static_cast<uint8_t>(p[1]));
    s += tmp;
    r = 1;
  } else {
    if (*p == '\\' || *p == '{' || *p == '}') s += '\\';
    s += *p;
  }
  // Needs no trailing space: a backslash or the closing brace always comes next.
  if (a & 0x02) s += "\\nosupersub";
  if (a & 0x08) s += "\\strike0 ";
  if (a & 0x04) s += "\\ul0 ";
  if (a & 0x10) s += "\\i0 ";
  if (a & 0x20) s += "\\b0 ";
  if (group) s += '}';
  return r;
}

void Paragraph(std::string& s, const char* text, const char* attr) {
  const int32_t len = static_cast<int32_t>(std::strlen(text));
  s += "\\pard";
  PartInfo(s, attr, len);
  s += "{\\f0\\cgird ";
  // attr runs parallel to text byte by byte. Moji returns 1 for a double-byte character, so the
  // loop's own ++i then steps over both bytes.
  for (int32_t i = 0; i < len; ++i) i += Moji(s, text + i, attr + i);
  s += "}";
  s += "\\par ";
  // Bit 0x80 counts only on the line's last byte, where it puts a page break after the paragraph.
  if (len > 0 && (static_cast<uint8_t>(attr[len - 1]) & 0x80)) s += "\\page ";
}

bool Baikaku(const char* text, const char* attr, int32_t len) {
  for (int32_t i = 0; i < len; ++i) {
    if (i + 1 < len && IsDouble(text + i)) {
      if (attr[i] & 0x01) return true;
      ++i;
    }
  }
  return false;
}

// Goes over the row twice, since RTF wants all cell definitions before the first cell's contents:
// pass 0 writes borders and right edges, pass 1 the text. The mode argument changes only the
// measured width, never the bytes used, so both passes cut the row into the same cells.
void TableRow(std::string& s, const char* text, const char* attr) {
  // HyoCellCheck works with 16-bit positions, so a longer row is cut at 32767 bytes.
  const int16_t len = static_cast<int16_t>(std::strlen(text) > 0x7FFF ? 0x7FFF : std::strlen(text));
  // Subtracted from the line pitch to give the row height: with a pitch of 300 a normal row gets
  // 285, and one holding enlarged double-byte characters 620.
  const int32_t offset = Baikaku(text, attr, len) ? -320 : 15;
  // Assigns rather than appends, so the \fs21 that Line put in s is dropped; PartInfo writes it
  // again for each cell.
  s = "\\sectd\\trowd\\trql";
  int16_t r, t, l, b, used;
  int32_t total = 0;
  for (int pass = 0; pass < 2; ++pass) {
    total = 0;
    for (int16_t pos = 0; pos < len; pos = static_cast<int16_t>(pos + used)) {
      W().textSeen = W().singleSeen = W().hline = false;
      int32_t w = HyoCellCheck(text, attr, pos, len, &r, &t, &l, &b, &used, pass == 0 ? 1 : 0);
      if (used <= 0) break;  // never: every step takes a byte
      // Takes the character that ended the measurement out of the width, unless the cell reaches
      // the row's end or closed on a class 30 piece. A horizontal piece and the double-byte letter
      // that stops the run measure 2 + 2, and the cell keeps 2.
      if (total + w < len && !W().hline) {
        if (W().textSeen && w > 2)
          w -= 2;
        else if (W().singleSeen && w > 1)
          w -= 1;
      }
      if (pass == 0) {
        Appendf(s, "\\trrh-%ld", static_cast<long>(static_cast<int32_t>(W().prm.linePitch) - offset));
        if (t) s += "\\clbrdrt\\brdrs\\brdrw15";
        if (r) s += "\\clbrdrr\\brdrs\\brdrw15";
        // Widths count half-width columns while cellWidth covers a full-width one, hence the
        // division by 2. With cellWidth 212, a cell ending at column 6 has its edge at 636.
        Appendf(s, "\\cellx%ld",
                static_cast<long>(static_cast<double>(total + w) * W().prm.cellWidth / 2.0));
      } else {
        s += "\\pard";
        PartInfo(s, attr, len);
        for (int16_t i = pos; i < pos + used && i < len; ++i) {
          // Ruled pieces are left out of the cell text, as the borders from pass 0 stand for them.
          if (i + 1 < len && IsKeisen(text + i)) {
            ++i;
            continue;
          }
          i = static_cast<int16_t>(i + Moji(s, text + i, attr + i));
        }
        // Written for empty cells too: the number of \cell words must match the number of \cellx
        // definitions.
        s += "\\intbl{\\cell}";
      }
      total += w;
    }
  }
  s += "\\pard\\intbl\\row";
}

}  // namespace

namespace rtfw {

const rtfprm_s& Params() { return W().prm; }

// Leaves the outer \rtf1 group open; TermRTF or RTFTailerSet supplies its closing brace. Font
// names are hex escapes of Shift-JIS bytes, which keeps the header plain ASCII.
std::string Header() {
  std::string s =
      "{\\rtf1\\ansi\\deff0{\\fonttbl\\f0\\froman\\fcharset128 \\'82\\'6c\\'82\\'72 "
      "\\'96\\'be\\'92\\'a9{\\*\\falt \\'96\\'be\\'92\\'a9};\\f1\\fmodern\\fcharset128 "
      "\\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e{\\*\\falt "
      "\\'ba\\'de\\'bc\\'af\\'b8};}{\\colortbl;";
  // The table opens with an empty entry, index 0, for the default colour, so black here is index
  // 1.
  static const int kColours[16][3] = {
      {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},     {255, 0, 255},  {255, 0, 0},
      {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128},   {0, 128, 0},    {128, 0, 128},
      {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};
  for (const auto& c : kColours) {
    char tmp[48];
    std::snprintf(tmp, sizeof tmp, "\\red%d\\green%d\\blue%d;", c[0], c[1], c[2]);
    s += tmp;
  }
  s += "}";
  return s;
}

std::string Info() {
  std::string s = "{\\info";
  if (W().prm.title[0]) {
    s += "{\\title ";
    for (const char* p = W().prm.title; *p; ++p) {
      char tmp[8];
      // Every byte is escaped, so braces and backslashes in a title need no special case: "A"
      // becomes \'41.
      std::snprintf(tmp, sizeof tmp, "\\'%02x", static_cast<uint8_t>(*p));
      s += tmp;
    }
    s += "}";
  }
  uint16_t y, mo, d, h, mi;
  // This is the time of the call, not a date from the document, so the same input can give
  // different output.
  GetInfoCreateDay(&y, &mo, &d, &h, &mi);
  char tmp[96];
  std::snprintf(tmp, sizeof tmp, "{\\creatim\\yr%d \\mo%d \\dy%d \\hr%d \\min%d }", y, mo, d, h, mi);
  s += tmp;
  Appendf(s, "\\version%ld ", static_cast<long>(W().prm.version));
  s += "\\edmins1\\nofpages0\\nofwords0\\nofchars0\\vern0}";
  return s;
}

std::string Settings() {
  std::string s;
  char tmp[64];
  std::snprintf(tmp, sizeof tmp, "\\paperw%ld\\paperh%ld ", static_cast<long>(W().prm.paperW),
                static_cast<long>(W().prm.paperH));
  s += tmp;
  std::snprintf(tmp, sizeof tmp, "\\margl%ld\\margr%ld ", static_cast<long>(W().prm.margL),
                static_cast<long>(W().prm.margR));
  s += tmp;
  std::snprintf(tmp, sizeof tmp, "\\margt%ld\\margb%ld ", static_cast<long>(W().prm.margT),
                static_cast<long>(W().prm.margB));
  s += tmp;
  s += "\\gutter0 \\deftab851 \\ftnbj";
  // RTFParamInit has already exchanged width and height for this case; the word only marks the
  // orientation.
  if (W().prm.landscape) s += "\\landscape";
  s += "\\sbknone\\linex0 \\headery851 \\footery992 \\colsx425 ";
  return s;
}

std::string FirstPard() {
  std::string s = "\\pard\\plain";
  PartInfo(s, nullptr, 0);
  return s;
}

std::string Line(const char* text, const char* attr) {
  std::string s = "\\fs21";
  // Mode 1 writes rows with ruled pieces as ordinary paragraphs, the pieces staying in the text as
  // characters.
  if (W().prm.keisenMode != 1 && KeisenChexk(text))
    TableRow(s, text, attr);
  else
    Paragraph(s, text, attr);
  return s;
}

// Adds a line end, which RTF readers ignore, and sends the result in pieces: 10000 bytes become
// 10002 and go out as 8192 and 1810. On a short write it stops with the earlier pieces already
// written.
bool WriteAll(CBufFile* fp, const std::string& s) {
  std::string out = s + "\r\n";
  for (size_t at = 0; at < out.size();) {
    int n = static_cast<int>(out.size() - at);
    if (n > kPieceMax) n = kPieceMax;
    if (ms_write(fp, out.data() + at, static_cast<int16_t>(n)) != n) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace rtfw

extern "C" {

void ChkYoushiSize(int32_t* longSide, int32_t* shortSide, int16_t code) {
  static const int32_t kSides[6][2] = {{29700, 21000}, {21000, 14850}, {14850, 10500},
                                        {36404, 25703}, {25703, 18192}, {42000, 29700}};
  // An unknown code leaves both sides as they were, so RTFParamInit falls back on the sizes stored
  // in the entry.
  if (code < 0 || code > 5 || !longSide || !shortSide) return;
  *longSide = kSides[code][0];
  *shortSide = kSides[code][1];
}

void RTFParamInit(LwDocDirectory* dir, int16_t index, char keisenMode) {
  std::memset(&W().prm, 0, sizeof W().prm);
  uint8_t* e = reinterpret_cast<uint8_t*>(dir) + rtfw::kEntryBase + index * rtfw::kEntrySize;
  std::memcpy(W().prm.title, e + 12, 40);
  spccat(W().prm.title, 40);
  W().prm.keisenMode = static_cast<int8_t>(keisenMode);

  int32_t longSide = Get32(e + 133), shortSide = Get32(e + 137);
  ChkYoushiSize(&longSide, &shortSide, Get16(e + 56));
  // The resolved sizes go back into the caller's directory entry, so dir is changed by this call.
  Put32(e + 133, longSide);
  Put32(e + 137, shortSide);

  // The edition: double-byte characters to their single-byte forms, then leading digits.
  char ed[8] = {};
  int n = 0;
  for (int i = 0; i < 4;) {
    uint8_t c = e[52 + i];
    if (cp932::IsLead(c) && i + 1 < 4) {
      uint16_t u = cp932::DoubleToUnicode(c, e[53 + i]);
      // Full-width digits map to ASCII and other double-byte characters to "x", which ends the
      // number below: 82 50 82 51 gives "12" and so version 12.
      ed[n++] = (u >= 0xFF10 && u <= 0xFF19) ? static_cast<char>('0' + (u - 0xFF10)) : 'x';
      i += 2;
    } else {
      ed[n++] = static_cast<char>(c);
      ++i;
    }
  }
  uint32_t v = 0;
  for (int i = 0; i < n && ed[i] >= '0' && ed[i] <= '9'; ++i) v = v * 10 + (ed[i] - '0');
  W().prm.version = static_cast<uint16_t>(v);

  W().prm.margT = Twips(Get16(e + 115));
  W().prm.margL = Twips(Get16(e + 117));
  if (W().prm.margT < 0) W().prm.margT = 0;
  if (W().prm.margL < 0) W().prm.margL = 0;
  W().prm.landscape = static_cast<uint16_t>(Get16(e + 58));
  // Portrait has its own bottom and right margins in the entry; any other orientation repeats the
  // top and left ones.
  if (W().prm.landscape == 0) {
    W().prm.paperW = Twips(shortSide);
    W().prm.paperH = Twips(longSide);
    W().prm.margB = Twips(Get16(e + 119));
    W().prm.margR = Twips(Get16(e + 121));
    if (W().prm.margB < 0) W().prm.margB = 0;
    if (W().prm.margR < 0) W().prm.margR = 0;
  } else {
    W().prm.paperW = Twips(longSide);
    W().prm.paperH = Twips(shortSide);
    W().prm.margB = W().prm.margT;
    W().prm.margR = W().prm.margL;
  }
  // Fewer than two columns or line units in the entry would divide by zero: one.
  W().prm.charsPerLine = static_cast<int16_t>(Get16(e + 62) / 2);
  W().prm.linesPerPage = static_cast<int16_t>(Get16(e + 64) / 2);
  if (W().prm.charsPerLine < 1) W().prm.charsPerLine = 1;
  if (W().prm.linesPerPage < 1) W().prm.linesPerPage = 1;
  // Needs the paper size and margins from above, and the next two values build on it. With 9905
  // twips of text and 40 characters, cellWidth is 247.6 and charSpacing 3.76, written as 3.
  W().prm.textWidth = static_cast<double>(W().prm.paperW) - W().prm.margL - W().prm.margR;
  W().prm.cellWidth = W().prm.textWidth / W().prm.charsPerLine;
  W().prm.charSpacing = (W().prm.cellWidth - 210.0) / 10.0;
  // The factor 1.1 keeps the lines shorter than the page would allow: 14837 twips for 40 lines
  // give 337.2 instead of 370.9.
  W().prm.linePitch = (static_cast<double>(W().prm.paperH) - W().prm.margT - W().prm.margB) /
                    (W().prm.linesPerPage * 1.1);
}

int32_t RTFHeaderSet(char* buf) { return Copy(buf, rtfw::Header()); }
int32_t RTFInfoSet(char* buf) { return Copy(buf, rtfw::Info()); }
int32_t RTFSonotaSet(char* buf) { return Copy(buf, rtfw::Settings()); }
int32_t RTFPardSet(char* buf) { return Copy(buf, rtfw::FirstPard()); }

// Adds to the text already in buf, which must be NUL-terminated. If 8191 bytes are in use there is
// no room and the brace is left out.
int32_t RTFTailerSet(char* buf) {
  if (!buf) return 0;
  size_t n = strnlen(buf, kBufSize - 1);
  if (n + 1 < kBufSize) buf[n++] = '}';
  buf[n] = 0;
  return static_cast<int32_t>(n);
}

// Returns the total length now in buf, not the number of bytes added; what does not fit is cut.
static int32_t AppendBounded(char* buf, const std::string& s) {
  if (!buf) return 0;
  size_t n = strnlen(buf, kBufSize - 1);
  size_t k = s.size() < kBufSize - 1 - n ? s.size() : kBufSize - 1 - n;
  std::memcpy(buf + n, s.data(), k);
  buf[n + k] = 0;
  return static_cast<int32_t>(n + k);
}

int32_t RTFMojiSet(char* buf, const char* text, const char* attr) {
  std::string s;
  Paragraph(s, text, attr);
  return AppendBounded(buf, s);
}

// With keisen set the row replaces the contents of buf; without it the paragraph is appended to
// them.
int32_t RTFKeiMojiSet(char* buf, const char* text, const char* attr, int16_t keisen) {
  if (!keisen) return RTFMojiSet(buf, text, attr);
  std::string s;
  TableRow(s, text, attr);
  return Copy(buf, s);
}

int32_t RTFPartInfoSet(char* buf, const char* attr, int32_t len) {
  std::string s;
  PartInfo(s, attr, len);
  return AppendBounded(buf, s);
}

int16_t MojiConvert(char* buf, const char* p, const char* attr) {
  std::string s;
  int r = Moji(s, p, attr);
  AppendBounded(buf, s);
  return static_cast<int16_t>(r);
}

int16_t KeisenChexk(const char* text) {
  // Character by character: a trail byte 0x86 of another character starts no ruled piece.
  for (const char* p = text; *p;) {
    if (IsDouble(p)) {
      if (IsKeisen(p)) return 1;
      p += 2;
    } else {
      ++p;
    }
  }
  return 0;
}

// The tens digit of the result is the border kind for KeisenSet, the units digit the next
// cellState: A4 gives 30, so kind 3 and state 0. Anything without a class returns 0 and updates
// the text flags instead.
int16_t CellKeisenCheck(const char* p) {
  const uint8_t lead = static_cast<uint8_t>(p[0]), t = static_cast<uint8_t>(p[1]);
  if (lead == 0x86) {
    static const struct {
      uint8_t lo, hi;
      int16_t cls;
    } kClasses[] = {{0xB6, 0xB9, 11}, {0xAE, 0xB1, 21}, {0xBE, 0xC5, 21}, {0xA4, 0xA5, 30},
                    {0xA8, 0xAB, 30}, {0xA2, 0xA3, 41}, {0xA6, 0xA7, 41}, {0xD6, 0xDD, 41},
                    {0xB2, 0xB5, 50}, {0xC6, 0xCD, 50}, {0xCE, 0xD5, 61}, {0xDE, 0xED, 61},
                    {0xBA, 0xBD, 70}};
    for (const auto& c : kClasses)
      if (t >= c.lo && t <= c.hi) return c.cls;
  }
  if (lead == 0x81 && t == 0x40) {
    // A full-width space cancels the text seen before it, so blanks at the end of a cell do not
    // count as text.
    W().textSeen = false;
  } else {
    W().singleSeen = false;
    W().textSeen = true;
  }
  return 0;
}

// Kinds 0 and 1 set nothing. left and bottom are never set here and keep the zeros from
// HyoCellCheck.
void KeisenSet(int16_t kind, int16_t* right, int16_t* top, int16_t* left, int16_t* bottom) {
  switch (kind) {
    case 2: *right = 1; break;
    case 3: *right = 1; W().hline = true; break;
    case 4:
    case 7: *top = 1; break;
    case 5:
    case 6: *top = 1; *right = 1; break;
    default: break;
  }
}

// Measures one cell from start: returns its width in half-width columns and puts the bytes
// consumed in used. Calls must run through a row in order from 0, since cellState carries over.
int16_t HyoCellCheck(const char* text, const char* attr, int16_t start, int16_t len, int16_t* right,
                     int16_t* top, int16_t* left, int16_t* bottom, int16_t* used, int16_t mode) {
  *right = *top = *left = *bottom = 0;
  *used = 0;
  if (start == 0) W().cellState = 0;
  int16_t width = 0;
  for (int pos = start;;) {
    if (pos >= len) return width;
    if (pos == len - 1) {
      ++*used;
      ++width;
      return width;
    }
    if (IsDouble(text + pos)) {
      *used = static_cast<int16_t>(*used + 2);
      // An enlarged character takes four columns but still two bytes, so in mode 1 width and used
      // can differ.
      width = static_cast<int16_t>(width + (((attr[pos] & 0x01) && mode == 1) ? 4 : 2));
      const bool ruled = IsKeisen(text + pos);
      const int16_t cls = CellKeisenCheck(text + pos);
      if (W().cellState == 0) {
        if (ruled) {
          // After text, a piece other than class 30 ends the cell without giving it borders and
          // leaves cellState at 0.
          if (!(W().textSeen && cls != 30)) {
            W().cellState = cls % 10;
            KeisenSet(static_cast<int16_t>(cls / 10), right, top, left, bottom);
          }
          return width;
        }
      } else {
        // Pieces of kind 4 extend an open run: they mark the top border and the scan goes on. Any
        // other double-byte character ends the cell.
        if (cls / 10 == 4) {
          KeisenSet(4, right, top, left, bottom);
        } else {
          W().cellState = cls % 10;
          KeisenSet(static_cast<int16_t>(cls / 10), right, top, left, bottom);
          return width;
        }
      }
      pos += 2;
    } else {
      ++*used;
      ++width;
      W().singleSeen = true;
      if (W().cellState != 0) return width;
      ++pos;
    }
  }
}

// Needs RTFParamInit first; ConvertRTF for each line and then TermRTF follow. buf receives each
// piece in turn and ends up with the last one, while the file gets them all uncut.
int16_t CreateRTF(char* buf, CBufFile* fp) {
  const std::string pieces[4] = {rtfw::Header(), rtfw::Info(), rtfw::Settings(), rtfw::FirstPard()};
  for (const auto& p : pieces) {
    Copy(buf, p);
    if (p.empty() || !rtfw::WriteAll(fp, p)) return -1;
  }
  return 0;
}

int16_t ConvertRTF(char* buf, const char* text, const char* attr, CBufFile* fp) {
  std::string s = rtfw::Line(text, attr);
  Copy(buf, s);
  return rtfw::WriteAll(fp, s) ? 0 : -1;
}

int16_t TermRTF(char* buf, CBufFile* fp) {
  Copy(buf, "}");
  return rtfw::WriteAll(fp, "}") ? 0 : -1;
}

// Copies without a limit: buf must have room for the whole title and its NUL.
int16_t GetInfoTitle(char* buf) {
  size_t n = std::strlen(W().prm.title);
  std::memcpy(buf, W().prm.title, n + 1);
  return static_cast<int16_t>(n);
}

void GetInfoCreateDay(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hour,
                      uint16_t* minute) {
  sysclock::LocalTime t = sysclock::Now();
  *year = static_cast<uint16_t>(t.year);
  *month = static_cast<uint16_t>(t.month);
  *day = static_cast<uint16_t>(t.day);
  *hour = static_cast<uint16_t>(t.hour);
  *minute = static_cast<uint16_t>(t.minute);
}

uint16_t GetInfoVersion() { return W().prm.version; }
// The reverse of the stored flag: 1 for portrait, 0 for landscape.
int16_t GetYoushiMuki() { return W().prm.landscape == 0 ? 1 : 0; }
int16_t GetDankumi() { return 0; }
int16_t GetDankan() { return 0; }
int16_t GetHaichi() { return 0; }

void GetPaperInfo(uint16_t* w, uint16_t* h, uint16_t* l, uint16_t* r, uint16_t* t, uint16_t* b) {
  *w = static_cast<uint16_t>(W().prm.paperW);
  *h = static_cast<uint16_t>(W().prm.paperH);
  *l = static_cast<uint16_t>(W().prm.margL);
  *r = static_cast<uint16_t>(W().prm.margR);
  *t = static_cast<uint16_t>(W().prm.margT);
  *b = static_cast<uint16_t>(W().prm.margB);
}

// Truncates like PartInfo does, so the value equals the undoubled \sl figure in the output.
int32_t GetGyoPich() { return static_cast<int32_t>(W().prm.linePitch); }
int32_t GetMojPich() { return static_cast<int32_t>(W().prm.charSpacing); }

}  // extern "C"
