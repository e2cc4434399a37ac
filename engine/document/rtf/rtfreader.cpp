// RTF reader: head pass, paragraphs with their decorations, line breaking and tables as
// ruled lines. Paragraph and cell texts grow as needed; depths saturate at the flag arrays.
#include "engine/document/rtf/rtfreader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/cp932.h"
#include "platterlib/codes/kanjifld.h"

namespace {

// Text is held as two-byte codes, one code per step. BreakInto relies on this and walks the text
// two bytes at a time, so anything appended to a paragraph must keep an even length.
const char kBlank[2] = {'\x60', '\x21'};  // full-width blank
// Written before a half-width character so that BreakInto counts one column for it instead of two.
// The marker is not copied to the output line.
const char kHalf[2] = {'\x03', '\x04'};   // half-width marker
// Ends a line inside a cell while the text is stored. BreakInto turns it into a line end, or drops
// it when the line goes into a table.
const char kCellEnd[2] = {'\x01', '\x02'};
const char kLineEnd[2] = {'g', '>'};
const char kPageEnd[2] = {'g', 'Y'};

// Words that open a group of their own. ReadHeader only asks whether a word is listed, so the
// order does not matter. "\rtf" is listed too, so CheckHead has to consume the opening word first,
// or ReadHeader would walk the entire document as one group.
const char* const kDestinations[] = {
    "\\aftncn", "\\aftnsep", "\\aftnsepc", "\\annotation", "\\atnauthor", "\\atnicn", "\\atnid",
    "\\atnref", "\\atntime", "\\atrfend", "\\atrfstart", "\\author", "\\bkmkend", "\\bkmkstart",
    "\\buptim", "\\colortbl", "\\comment", "\\creatim", "\\datafield", "\\do", "\\doccomm",
    "\\dptxbxtext", "\\falt", "\\field", "\\file", "\\filetbl", "\\fldinst", "\\fldrslt",
    "\\fontemb", "\\fontfile", "\\fonttbl", "\\footer", "\\footerf", "\\footerl", "\\footerr",
    "\\footnote", "\\ftncn", "\\ftnsep", "\\ftnsepc", "\\header", "\\headerf", "\\headerl",
    "\\headerr", "\\info", "\\keycode", "\\keywords", "\\nextfile", "\\objalias", "\\objclass",
    "\\objdata", "\\object", "\\objname", "\\objsect", "\\objtime", "\\operator", "\\pict",
    "\\pn", "\\pnseclvl", "\\pntext", "\\pntxta", "\\pntxtb", "\\printim", "\\result",
    "\\revtbl", "\\revtim", "\\rtf", "\\rxe", "\\stylesheet", "\\subject", "\\tc", "\\template",
    "\\title", "\\txe", "\\xe"};

// A decimal parameter: optional blanks and sign, then digits (saturating).
int32_t Number(const std::string& s, bool* present = nullptr) {
  // Reading stops at the first character that is not a digit, so "12 x" gives 12. Without any
  // digit the result is 0 and present is false, which lets callers tell "\b" from "\b0".
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int64_t v = 0;
  bool any = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    any = true;
    // Digits stop counting once v reaches 100000000000, so v stays below ten times that and cannot
    // overflow 64 bits. The clamp below then brings it into 32 bits, and negating the clamped
    // value still fits.
    if (v < 100000000000LL) v = v * 10 + (s[i] - '0');
  }
  if (present) *present = any;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<int32_t>(neg ? -v : v);
}

// True only for a written zero. A switch word without a parameter, such as "\b", therefore turns
// its attribute on, and "\b0" turns it off.
bool IsZero(const std::string& param) {
  bool present = false;
  return Number(param, &present) == 0 && present;
}

bool Is(const char* pair, const char* code) { return pair[0] == code[0] && pair[1] == code[1]; }

// Half-width form of a single byte in Shift-JIS (the NEC half-width row).
void HalfToCode(uint8_t b, uint8_t out[2]) {
  if (b >= 0x21 && b <= 0x5F) {
    out[0] = 0x85;
    // The range maps '!' (0x21) to 0x40 and '_' (0x5F) to 0x7E. The offset grows by one for the
    // letters below because 0x7F is no valid Shift-JIS second byte: 'a' (0x61) gives 0x81.
    out[1] = static_cast<uint8_t>(b + 0x1F);
  } else if (b >= 0x61 && b <= 0x7E) {
    out[0] = 0x85;
    out[1] = static_cast<uint8_t>(b + 0x20);
  } else if (b >= 0xA1 && b <= 0xDF) {
    out[0] = 0x85;
    out[1] = static_cast<uint8_t>(b - 2);
  } else {
    out[0] = 0x86;  // the blank, the grave accent and every other byte: the half-width blank
    out[1] = 0x40;
  }
}

void SjisToCode(const uint8_t sj[2], std::string& text) {
  uint8_t code[4] = {};
  sjtoint(code, reinterpret_cast<const char*>(sj), 2, 0);
  text.append(reinterpret_cast<char*>(code), 2);
}

// The range of a Shift-JIS second byte. HandleText needs it to decide whether a raw lead byte
// really begins a pair.
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Second bytes that may follow 'g' as a decoration code. The '>' and 'Y' of the line and page ends
// are left out on purpose, or BreakInto would swallow an end as a decoration.
bool IsDecoration(uint8_t b) {
  return b == 'G' || b == 'H' || b == 'R' || b == 'L' || b == 'q' || b == 0xDA || b == 0xF3;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

CRtfReader::CRtfReader() : m_tokBuf(CRtfTokenizer::kTokenMax) {
  // Flags are the characters '0' and '1', not zero and one, so clearing them means filling with
  // '0'.
  std::memset(m_flags, '0', sizeof m_flags);
}

int32_t CRtfReader::OpenFile(const char* name, int32_t skipLevel) {
  if (!m_tok.Valid()) return RTFR_NO_MEMORY;
  m_skipLevel = skipLevel;
  int32_t r = m_tok.Open(name);
  // Only "already open" is passed on as it is. Every other failure of the tokenizer becomes "not
  // opened", and the file name is recorded only after success.
  if (r != 0) return r == RTFT_ALREADY_OPEN ? r : RTFT_NOT_OPENED;
  m_info.fileName = name;
  return 0;
}

void CRtfReader::CloseFile() { m_tok.Close(); }

void CRtfReader::StripWord(std::string& s) {
  // Either one closing semicolon or the trailing blanks are removed, never both. Names must pass
  // through here before they are compared, since a control word can carry its delimiter.
  if (!s.empty() && s.back() == ';') {
    s.pop_back();
    return;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Returns the index in kDestinations, or -1 when the word is not listed. The parameter is split
// off first, so a word matches whatever number follows it.
int32_t CRtfReader::FindDestination(const char* token) {
  char name[CRtfTokenizer::kTokenMax];
  CRtfTokenizer::SplitWord(token, name, nullptr);
  std::string n(name);
  StripWord(n);
  for (size_t i = 0; i < sizeof kDestinations / sizeof kDestinations[0]; ++i)
    if (n == kDestinations[i]) return static_cast<int32_t>(i);
  return -1;
}

int32_t CRtfReader::Next(char* tok) { return m_tok.GetToken(tok); }

void CRtfReader::SkipGroup(int32_t depth) {
  for (;;) {
    int32_t d = Next(m_tokBuf.data());
    if (d < 0) {
      m_eof = 1;
      return;
    }
    // Depth is that of a token inside the group, so deeper groups are swallowed as well. The token
    // that leaves the group is consumed here and the caller does not see it.
    if (d < depth) return;
  }
}

// Reads to the end of the group as SkipGroup does, but offers each token to HandleInfoWord. This
// is how a title nested inside an information group is found.
void CRtfReader::WalkGroup(int32_t depth) {
  for (;;) {
    int32_t d = Next(m_tokBuf.data());
    if (d < 0) {
      m_eof = 1;
      return;
    }
    if (d < depth) return;
    HandleInfoWord(m_tokBuf.data());
  }
}

// Gives the next token that is not a brace, with its depth. Braces are passed over but still show
// in rose, which tells whether the word lies deeper than the place where the call began.
int32_t CRtfReader::NextWord(bool* rose, std::string* word) {
  int32_t before = m_tok.Depth();
  for (;;) {
    int32_t d = Next(m_tokBuf.data());
    if (d < 0) return RTFT_EOF;
    const char* t = m_tokBuf.data();
    int32_t kind = CRtfTokenizer::GetKind(t);
    if (kind == RTFT_BRACE) continue;
    std::string w(t);
    StripWord(w);
    bool skip = w == "\\*";
    // The skip level widens what is passed over: "\*" groups are skipped at any level, the colour,
    // font and style tables from level 2, and footnotes from level 3.
    if (m_skipLevel > 1 && (w == "\\colortbl" || w == "\\fonttbl" || w == "\\stylesheet")) skip = true;
    if (m_skipLevel > 2 && w == "\\footnote") skip = true;
    if (skip) {
      SkipGroup(d);
      continue;
    }
    *rose = d > before;
    *word = w;
    return d;
  }
}

int32_t CRtfReader::CheckHead() {
  bool rose = false;
  std::string w;
  if (NextWord(&rose, &w) < 0) return RTFR_NOT_RTF;
  // Both conditions count: the word must come after an opening brace and must be exactly "\rtf1",
  // so plain text or another major version is refused.
  return (rose && w == "\\rtf1") ? 0 : RTFR_NOT_RTF;
}

void CRtfReader::HandleInfoWord(const char* tok) {
  int32_t kind = CRtfTokenizer::GetKind(tok);
  if (kind != RTFT_TEXT) {
    // A title is made of text tokens that directly follow "\title" or one another. Any brace or
    // other control word ends it, so later text of the group is not added.
    m_titlePending = false;
    if (kind == RTFT_BRACE) return;
    char name[CRtfTokenizer::kTokenMax], param[CRtfTokenizer::kTokenMax];
    CRtfTokenizer::SplitWord(tok, name, param);
    std::string n(name);
    StripWord(n);
    if (n == "\\title")
      m_titlePending = true;
    else if (n == "\\paperw")
      m_info.paperW = Number(param);
    else if (n == "\\paperh")
      m_info.paperH = Number(param);
    else if (n == "\\margl")
      m_info.margL = Number(param);
    else if (n == "\\margt")
      m_info.margT = Number(param);
    else if (n == "\\vertdoc")
      m_info.vertical = 1;
    return;
  }
  if (!m_titlePending) return;
  std::vector<char> dec(std::strlen(tok) + 1);
  int32_t n = CRtfTokenizer::DecodeText(dec.data(), tok);
  while (n > 0 && dec[static_cast<size_t>(n) - 1] == ' ') --n;
  // The limit is tested before appending, so the last piece taken can carry the title beyond 1024
  // bytes. Trailing blanks have been cut from each piece, not just from the end of the title.
  if (m_info.title.size() < 1024) m_info.title.append(dec.data(), static_cast<size_t>(n));
}

// Collects page measures and the title until the body begins, at "\pard" for a paragraph or
// "\trowd" for a table. Returns -1 when the file ends before either. It has to run before
// ReadUnit, which depends on the body mode and the fresh paragraph and row set here.
int32_t CRtfReader::ReadHeader() {
  m_info.portrait = 0;
  m_bodyMode = 0;
  for (;;) {
    int32_t d = Next(m_tokBuf.data());
    if (d < 0) {
      m_eof = 1;
      if (m_bodyMode == 0) return -1;
      break;
    }
    const char* t = m_tokBuf.data();
    if (CRtfTokenizer::GetKind(t) == RTFT_WORD && FindDestination(t) >= 0) {
      m_titlePending = false;
      HandleInfoWord(t);  // "\title" at the head of its own group
      // Destination groups are walked, not skipped, because title and page words may lie inside
      // them. None of their text can reach the body.
      WalkGroup(d);
      continue;
    }
    std::string w(t);
    StripWord(w);
    if (w == "\\pard") {
      m_bodyMode = 1;
      break;
    }
    if (w == "\\trowd") {
      m_bodyMode = 2;
      break;
    }
    HandleInfoWord(t);
  }
  // The word that began the body has been consumed, so ReadUnit will not see it again. The
  // paragraph and row it would have started must be set up here.
  NewParagraph();
  m_row = RtfRow();
  m_rowsRead = m_curCell = 0;
  if (m_bodyMode == 2) NewRow();
  int32_t d = Clamp(m_tok.Depth());
  m_flags[kJust][d] = '1';
  m_flags[kCentre][d] = '0';
  m_flags[kRight][d] = '0';
  return 0;
}

void CRtfReader::ResetFormat() {
  // Clears the flags at every depth, those of enclosing groups included, so closing a group after
  // "\pard" does not bring back an attribute set earlier.
  std::memset(m_flags, '0', sizeof m_flags);
  m_size = 1;
}

// Fills an odd run of half-width characters with a half-width blank, so that what follows starts
// on an even column. "abc" takes three columns and becomes four.
void CRtfReader::PadHalf(RtfPara& p) {
  p.text.append(kHalf, 2);
  uint8_t sj[2];
  HalfToCode(' ', sj);
  SjisToCode(sj, p.text);
  p.cols += 1;
}

// Appends one character: kind 1 a plain single byte, 4 an escaped single byte, 8 a
// double-byte character.
void CRtfReader::AppendChar(int32_t d, int kind, const uint8_t* b) {
  RtfPara& p = m_para;
  // Bold and italic together have a code of their own, so the pair must be tested before either
  // one alone. Underline is independent and is added after them.
  auto decorations = [&]() {
    if (Flag(kBold, d) && Flag(kItalic, d))
      p.text.append("gR", 2);
    else if (Flag(kBold, d))
      p.text.append("g\xDA", 2);
    else if (Flag(kItalic, d))
      p.text.append("gL", 2);
    if (Flag(kUnder, d)) p.text.append("gq", 2);
  };
  // Raised or lowered text takes its own code in place of the size, width and style codes. Only
  // escaped single bytes and double-byte characters come through here; plain single bytes get just
  // the style codes.
  auto escaped = [&]() {
    if (Flag(kSuper, d) || Flag(kSub, d)) {
      if (Flag(kSuper, d)) p.text.append("g\xF3", 2);
      if (Flag(kSub, d)) p.text.append("g\xF3", 2);
      return;
    }
    if (m_size == 4) {
      // Each size code counts two columns besides the character's own. A double-byte character
      // that is both large and wide takes 2 + 2 + 2 = 6. BreakInto counts the same way, and the
      // two must agree or p.cols will not run out together with the text.
      p.text.append("gG", 2);
      p.cols += 2;
    }
    if (Flag(kWide, d)) {
      p.text.append("gH", 2);
      p.cols += 2;
    }
    decorations();
  };
  uint8_t sj[2];
  if (kind == 8) {
    // A double-byte character must start on an even column, so an odd half-width run is filled
    // first.
    if (m_halfRun & 1) PadHalf(p);
    m_halfRun = 0;
    escaped();
    sj[0] = b[0];
    sj[1] = b[1];
    p.cols += 2;
  } else {
    // The order is marker, decoration codes, character. BreakInto parses groups in exactly this
    // order.
    p.text.append(kHalf, 2);
    if (kind == 4)
      escaped();
    else
      decorations();
    HalfToCode(b[0], sj);
    m_halfRun += 1;
    p.cols += 1;
  }
  SjisToCode(sj, p.text);
}

void CRtfReader::HandleText(int32_t depth, const char* s) {
  RtfPara& p = m_para;
  // A paragraph that has no columns yet starts afresh, which also discards line ends stored before
  // its first text.
  if (p.cols == 0) {
    p.cols = p.segs = 0;
    p.align.clear();
    p.text.clear();
  }
  const int32_t d = Clamp(depth);
  const size_t n = std::strlen(s);
  for (size_t i = 0; i < n;) {
    uint8_t b[2] = {static_cast<uint8_t>(s[i]), 0};
    int kind = 1;
    size_t step = 1;
    if (s[i] == '\\') {
      char c = i + 1 < n ? s[i + 1] : 0;
      // The index test makes sure both hex digits lie inside the token. A truncated escape falls
      // through to the branches below.
      if (c == '\'' && i + 3 < n + 0 && IsHex(s[i + 2]) && IsHex(s[i + 3])) {
        b[0] = static_cast<uint8_t>(16 * CRtfTokenizer::HexValue(s[i + 2]) +
                                    CRtfTokenizer::HexValue(s[i + 3]));
        kind = 4;
        step = 4;
        // An escaped lead byte followed by another escape forms one character: "\'82\'a0" becomes
        // the bytes 0x82 0xA0 and moves on eight places. A lead byte with no escape after it stays
        // a single byte.
        if (cp932::IsLead(b[0]) && i + 7 < n && s[i + 4] == '\\' && s[i + 5] == '\'' &&
            IsHex(s[i + 6]) && IsHex(s[i + 7])) {
          b[1] = static_cast<uint8_t>(16 * CRtfTokenizer::HexValue(s[i + 6]) +
                                      CRtfTokenizer::HexValue(s[i + 7]));
          kind = 8;
          step = 8;
        }
      } else if (c == '\\' || c == '{' || c == '}') {
        b[0] = static_cast<uint8_t>(c);  // the escaped character itself
        step = 2;
      } else if (c == '~') {
        b[0] = ' ';  // a blank that does not break
        step = 2;
      } else {
        // Optional hyphens, formula and index marks, a stray backslash: no character.
        i += c ? 2 : 1;
        continue;
      }
    } else if (cp932::IsLead(b[0]) && i + 1 < n && IsTrail(static_cast<uint8_t>(s[i + 1]))) {
      b[1] = static_cast<uint8_t>(s[i + 1]);  // Shift-JIS written as it is
      kind = 8;
      step = 2;
    }
    i += step;
    // Fallback is counted in bytes, so a double-byte character uses up two. The count stops at
    // zero, so a pair that passes the end of the fallback does not leave a debt.
    if (m_ucSkip > 0) {  // the fallback of a character already taken from "\u"
      m_ucSkip -= kind == 8 ? 2 : 1;
      if (m_ucSkip < 0) m_ucSkip = 0;
      continue;
    }
    AppendChar(d, kind, b);
  }
  // Alignment is kept per segment, at the index of the line end still to come, so the last text
  // token before that end decides. Centre wins over right, and justified text counts as 0, like
  // left.
  const int32_t a = Flag(kCentre, d) ? 1 : (Flag(kRight, d) ? 2 : 0);
  if (p.align.size() <= static_cast<size_t>(p.segs)) p.align.resize(static_cast<size_t>(p.segs) + 1, 0);
  p.align[static_cast<size_t>(p.segs)] = a;
}

// Returns 1 when a paragraph, page or cell is complete, 0 when text was taken and -2 otherwise.
// ReadUnit builds its units on the 1.
int32_t CRtfReader::HandleToken(int32_t depth, const std::string& name, const std::string& param,
                                int32_t kind, const char* token) {
  const int32_t d = Clamp(depth);
  if (kind == RTFT_TEXT) {
    HandleText(depth, token);
    return 0;
  }
  if (kind == RTFT_BRACE) {
    if (name == "{") {
      // The brace comes with the depth outside the group, so the group's own flags are at d + 1.
      // Only set flags are copied, which works because the closing brace puts that level back to
      // '0'. Depth d + 1 must stay inside the arrays.
      for (auto& f : m_flags)
        if (f[d] == '1') f[d + 1] = '1';
    } else {
      for (auto& f : m_flags) f[d + 1] = '0';
      // Size is a single value and not kept per depth, so every closing brace returns it to
      // normal.
      m_size = 1;
    }
    return -2;
  }
  auto set = [&](int f, char v) { m_flags[f][d] = v; };
  auto lineEnd = [&](const char* code) {
    // A segment must end on an even column, so the half-width run is filled before the end code
    // goes in. Resetting the run makes the next segment count from zero.
    if (m_halfRun & 1) PadHalf(m_para);
    m_para.text.append(code, 2);
    m_para.segs += 1;
    m_halfRun = 0;
  };
  if (name == "\\fs") {
    // The parameter is in half points, so text from 16 points up counts as large: "\fs32" gives 16
    // and size 4, "\fs31" gives 15 and size 1.
    m_size = Number(param) / 2 < 16 ? 1 : 4;
  } else if (name == "\\charscalex") {
    set(kWide, Number(param) >= 150 ? '1' : '0');
  } else if (name == "\\b") {
    set(kBold, IsZero(param) ? '0' : '1');
  } else if (name == "\\i") {
    set(kItalic, IsZero(param) ? '0' : '1');
  } else if (name == "\\ul" || name == "\\uld" || name == "\\uldb" || name == "\\ulw" ||
             name == "\\ulth" || name == "\\uldash" || name == "\\uldashd" ||
             name == "\\uldashdd" || name == "\\ulwave") {
    set(kUnder, IsZero(param) ? '0' : '1');
  } else if (name == "\\ulnone") {
    set(kUnder, '0');
  } else if (name == "\\up" || name == "\\super") {
    set(kSuper, IsZero(param) ? '0' : '1');
  } else if (name == "\\dn" || name == "\\sub") {
    set(kSub, IsZero(param) ? '0' : '1');
  } else if (name == "\\nosupersub") {
    set(kSuper, '0');
    set(kSub, '0');
  } else if (name == "\\plain") {
    // Only character attributes are cleared; the alignment flags belong to the paragraph and stay.
    for (int f : {kBold, kWide, kItalic, kUnder, kSuper, kSub}) set(f, '0');
    m_size = 1;
  } else if (name == "\\fi") {
    m_para.fi = Number(param);
  } else if (name == "\\li") {
    m_para.li = Number(param);
  } else if (name == "\\qj" || name == "\\qc" || name == "\\qr") {
    set(kJust, name == "\\qj" ? '1' : '0');
    set(kCentre, name == "\\qc" ? '1' : '0');
    set(kRight, name == "\\qr" ? '1' : '0');
  } else if (name == "\\uc") {
    m_uc = std::max(0, std::min(Number(param), 16));
  } else if (name == "\\u") {
    // A character given by its code: taken when code page 932 has it, and its fallback
    // (the next "\uc" characters, some perhaps in this very token) skipped.
    bool present = false;
    int32_t v = Number(param, &present);
    if (!present) return -2;
    // RTF writes codes above 32767 as negative numbers, so -30000 stands for 35536.
    if (v < 0) v += 65536;
    uint16_t sj = cp932::FromUnicode(static_cast<uint16_t>(v));
    size_t k = 0;
    while (k < param.size() && (param[k] == '-' || (param[k] >= '0' && param[k] <= '9'))) ++k;
    size_t trailing = param.size() - k;
    if (trailing && param.back() == ' ') --trailing;
    if (sj == 0) return -2;  // the fallback stands in for it
    std::string run;
    if (sj > 0xFF) {
      // The character is written back as hex escapes so that HandleText takes it along the same
      // path as escaped text, size codes included.
      run = "\\'";
      const char* hex = "0123456789abcdef";
      run += hex[(sj >> 12) & 15];
      run += hex[(sj >> 8) & 15];
      run += "\\'";
      run += hex[(sj >> 4) & 15];
      run += hex[sj & 15];
    } else if (sj >= 0x80) {
      const char* hex = "0123456789abcdef";
      run = "\\'";
      run += hex[(sj >> 4) & 15];
      run += hex[sj & 15];
    } else {
      run = static_cast<char>(sj);
    }
    // An earlier skip must be cancelled first, or this character would be swallowed as fallback.
    // The new count is set only after the text has been taken, for the same reason.
    m_ucSkip = 0;
    HandleText(depth, run.c_str());
    m_ucSkip = std::max<int32_t>(0, m_uc - static_cast<int32_t>(trailing));
    return 0;
  } else if (name == "\\page") {
    lineEnd(kPageEnd);
    return 1;
  } else if (name == "\\par") {
    // In a table a paragraph end is just a line end inside the cell. The unit goes on until
    // "\cell".
    if (m_bodyMode == 2) {
      lineEnd(kCellEnd);
      return -2;
    }
    lineEnd(kLineEnd);
    return 1;
  } else if (name == "\\cell" && m_bodyMode == 2) {
    // Until "\trleft" or "\pard" has marked the cells as started, a "\cell" only sets that mark
    // and completes nothing.
    if (m_cellStarted) {
      lineEnd(kCellEnd);
      return 1;
    }
    m_cellStarted = true;
    return -2;
  } else {
    return -2;
  }
  return -2;
}

// ---- tables ----

void CRtfReader::NewRow() {
  m_row = RtfRow();
  m_side = -1;
  m_leftSet = m_cellStarted = m_vmFirst = m_vmCont = false;
  m_rowComplete = m_tableEnded = false;
  m_rowMin = 0;
  m_next = RtfCell();
  m_prod = kTopDue;
}

// Returns 1 at the end of the row, 0 for a word it has used and -2 for one it does not know.
int32_t CRtfReader::HandleTableWord(const std::string& name, const std::string& param) {
  if (name == "\\trleft") {
    m_row.left = std::max(0, Number(param));
    m_leftSet = m_cellStarted = true;
    return 0;
  }
  if (name == "\\cellx") {
    // Every boundary is a cell's; a row without "\trleft" starts at 0.
    if (!m_leftSet) {
      m_row.left = 0;
      m_leftSet = true;
    }
    if (m_row.cells.size() < static_cast<size_t>(kMaxCells)) {
      RtfCell c;
      c.right = Number(param);
      // Border words come before the "\cellx" they belong to, so they are gathered in m_next and
      // copied when the boundary arrives. They are then cleared even if the cell was over the
      // limit, so the next cell does not inherit them.
      std::memcpy(c.border, m_next.border, sizeof c.border);
      m_row.cells.push_back(c);
    }
    std::memset(m_next.border, 0, sizeof m_next.border);
    return 0;
  }
  if (name == "\\clvmgf") { m_vmFirst = true; return 0; }
  if (name == "\\clvmrg") { m_vmCont = true; return 0; }
  if (name == "\\clbrdrt") {
    // In a vertically merged cell the inner edges are left out: a continued cell loses its top and
    // a first cell its bottom. No side is selected, so the style word that follows finds nowhere
    // to go and the border stays 0. The mark serves once.
    if (m_vmCont) m_vmCont = false; else m_side = 0;
    return 0;
  }
  if (name == "\\clbrdrb") {
    if (m_vmFirst) m_vmFirst = false; else m_side = 1;
    return 0;
  }
  if (name == "\\clbrdrl") { m_side = 2; return 0; }
  if (name == "\\clbrdrr") { m_side = 3; return 0; }
  if (name == "\\row") return 1;
  if (m_side >= 0) {
    // The first word after a side was chosen decides its style: 2 thick, 3 dotted or dashed, 0
    // none, and 1 for any other word. The side is then released, so width or colour words that
    // follow change nothing.
    int32_t style = 1;
    if (name == "\\brdrth")
      style = 2;
    else if (name == "\\brdrdot" || name == "\\brdrdash" || name == "\\brdrdashsm" ||
             name == "\\brdrdashshd" || name == "\\brdrdashdd")
      style = 3;
    else if (name == "\\brdrnone")
      style = 0;
    m_next.border[m_side] = style;
    m_side = -1;
    return 0;
  }
  return -2;
}

void CRtfReader::AppendCell(int32_t cell) {
  if (cell < 0 || static_cast<size_t>(cell) >= m_row.cells.size()) return;  // no such cell
  RtfPara& c = m_row.cells[static_cast<size_t>(cell)].para;
  c.text += m_para.text;
  c.cols += m_para.cols;
  // One alignment is copied for each closed segment, with 0 filled in where none was stored, so
  // that the cell's list stays in step with its count.
  for (int32_t k = 0; k < m_para.segs; ++k)
    c.align.push_back(static_cast<size_t>(k) < m_para.align.size() ? m_para.align[static_cast<size_t>(k)] : 0);
  c.segs += m_para.segs;
}

// Moves text still left in the cells of the row above into the cells below them. Both rows are
// walked from left to right by their boundaries, so differing cell widths are allowed.
void CRtfReader::CarryCells() {
  bool any = false;
  for (const auto& c : m_prev.cells)
    if (c.para.cols > 0) any = true;
  if (!any) return;
  size_t i = 0, j = 0;
  while (i < m_prev.cells.size() && j < m_row.cells.size()) {
    RtfCell& up = m_prev.cells[i];
    RtfCell& low = m_row.cells[j];
    if (up.para.cols > 0) {
      // The rest of the upper cell goes first; it is carried once.
      RtfPara merged = up.para;
      merged.text += low.para.text;
      merged.cols += low.para.cols;
      // The list is brought to exactly one entry per segment before the lower cell's entries are
      // added. A short or long list would shift the alignment of every line that follows.
      merged.align.resize(static_cast<size_t>(merged.segs), 0);
      merged.align.insert(merged.align.end(), low.para.align.begin(), low.para.align.end());
      merged.segs += low.para.segs;
      low.para = merged;
      up.para.Clear();
    } else if (low.para.cols <= 0) {
      low.para.Clear();
    }
    if (up.right == low.right) {
      ++i;
      ++j;
    } else if (up.right < low.right) {
      ++i;
    } else {
      ++j;
    }
  }
}

// Joins the boundaries of two rows into the list the separator line is drawn from. 'P' marks an
// edge in both rows, 'U' one only above and 'D' one only below. Upper boundaries 2000 and 5000
// with lower 3000 and 5000, from the same left edge, give 2000 U, 3000 D, 5000 P.
void CRtfReader::MergeRows() {
  RtfRow& lo = m_row;
  const RtfRow& up = m_prev;
  lo.sepBounds.clear();
  lo.sepDirs.clear();
  lo.sepH.clear();
  std::vector<int32_t> ub, lb;
  for (const auto& c : up.cells) ub.push_back(c.right);
  for (const auto& c : lo.cells) lb.push_back(c.right);
  size_t i = 0, j = 0;
  auto add = [&](int32_t x, char d) {
    lo.sepBounds.push_back(x);
    lo.sepDirs.push_back(d);
  };
  if (up.left == lo.left) {
    lo.sepLeft = lo.left;
    lo.sepLeftDir = 'P';
  } else if (up.left < lo.left) {
    // The upper row starts further left, so the separator starts there, and the lower row's left
    // edge becomes a boundary inside it. The last branch does the same with the rows exchanged.
    lo.sepLeft = up.left;
    lo.sepLeftDir = 'U';
    while (i < ub.size() && ub[i] < lo.left) add(ub[i++], 'U');
    if (i < ub.size() && ub[i] == lo.left) {
      add(ub[i++], 'P');
    } else {
      add(lo.left, 'D');
    }
  } else {
    lo.sepLeft = lo.left;
    lo.sepLeftDir = 'D';
    while (j < lb.size() && lb[j] < up.left) add(lb[j++], 'D');
    if (j < lb.size() && lb[j] == up.left) {
      add(lb[j++], 'P');
    } else {
      add(up.left, 'U');
    }
  }
  while (i < ub.size() || j < lb.size()) {
    if (j >= lb.size() || (i < ub.size() && ub[i] < lb[j])) {
      add(ub[i++], 'U');
    } else if (i >= ub.size() || lb[j] < ub[i]) {
      add(lb[j++], 'D');
    } else {
      add(lb[j++], 'P');
      ++i;
    }
  }
  // The horizontal style of each merged cell: the top border of the lower cell it lies in.
  for (size_t k = 0; k < lo.sepBounds.size(); ++k) {
    int32_t a = k == 0 ? lo.sepLeft : lo.sepBounds[k - 1];
    int32_t b = lo.sepBounds[k];
    // Stays 0 where the piece lies outside the lower row, or where the lower cell has no top
    // border, as in a vertical merge. DrawRowLine then leaves the rule out.
    int32_t h = 0;
    int32_t left = lo.left;
    for (const auto& c : lo.cells) {
      if (a >= left && b <= c.right) {
        h = c.border[0];
        break;
      }
      left = c.right;
    }
    lo.sepH.push_back(h);
  }
}

int32_t CRtfReader::Column(int32_t x) const {
  // Each code covers two columns, so an odd column is rounded down: 2071 / 109 is 19 and gives 18.
  int32_t c = x / 109;
  if (c & 1) --c;
  return c;
}

int32_t CRtfReader::CellWidth(int32_t cell) const {
  if (cell < 0 || static_cast<size_t>(cell) >= m_row.cells.size()) return 0;
  int32_t left = cell == 0 ? std::max(0, m_row.left) : m_row.cells[static_cast<size_t>(cell) - 1].right;
  // The left edge itself takes two columns, which are subtracted. From 0 to 2180 gives 20 - 2 = 18
  // columns for text. The result can be odd, and DrawRowLine rounds it down before use.
  int32_t lc = left / 109;
  if (cell == 0 && (lc & 1)) --lc;
  return m_row.cells[static_cast<size_t>(cell)].right / 109 - (lc + 2);
}

// Two columns at a time: the RERARID code of one position.
namespace {
// The style, less one, picks the code. A style outside 1 to 3 gives a blank, so a missing border
// still takes its two columns and the line stays aligned.
void Glyph(std::string& out, int32_t style, const uint8_t codes[3]) {
  if (style < 1 || style > 3) {
    out.append(kBlank, 2);
    return;
  }
  out += 'k';
  out += static_cast<char>(codes[style - 1]);
}
const uint8_t kTopLeft[3] = {0x30, 0x33, 0xA3}, kHoriz[3] = {0x24, 0x25, 0xA1},
              kTopBoth[3] = {0x50, 0x57, 0xA7}, kTopRight[3] = {0x34, 0x37, 0xA4},
              kBotLeft[3] = {0x38, 0x3B, 0xA5}, kBotBoth[3] = {0x58, 0x5F, 0xAD},
              kBotRight[3] = {0x3C, 0x3F, 0xA6}, kVert[3] = {0x26, 0x27, 0xA2},
              kTeeRight[3] = {0x40, 0x47, 0xA9}, kCross[3] = {0x60, 0x6F, 0xAA},
              kTeeLeft[3] = {0x48, 0x4F, 0xAB};
}  // namespace

// Draws one line across the row into m_out: the left edge, then for each cell its inside and its
// right edge. Returns 0, or -3 when a boundary falls behind the column already reached, or -7 when
// a cell has no room for text. Text that is drawn is also taken out of the cell.
int32_t CRtfReader::DrawRowLine(int kind) {
  m_out.clear();
  const bool sep = kind == kSeparator;
  RtfRow& r = m_row;
  // The drawing never passes the line width: boundaries beyond it are drawn at its end.
  const int32_t limit = std::max<int32_t>(4, (std::max<int32_t>(m_width, 4) - 2) & ~1);
  int32_t L = Column(std::max(0, sep ? r.sepLeft : r.left));
  if (L > limit - 4) L = limit - 4;
  for (int32_t k = 0; k < L / 2; ++k) m_out.append(kBlank, 2);
  int32_t col = L;
  const size_t n = sep ? r.sepBounds.size() : r.cells.size();
  if (n == 0) return 0;
  // A cell gives at most one line of text per drawn line. Without this mark the loop would take a
  // second piece from the same cell.
  m_textWritten.assign(r.cells.size() + 1, false);
  auto vstyle = [&](size_t cell, int side) -> int32_t {
    return cell < r.cells.size() ? r.cells[cell].border[side] : 0;
  };
  // Between two rows the rule at a boundary is that of either row's cell edge there.
  auto vAt = [&](int32_t x) -> int32_t {
    int32_t st = 0;
    // Reading m_prev here is why TableLine may replace it only after the separator has been drawn.
    for (const RtfRow* row : {&m_row, &m_prev}) {
      int32_t left = std::max(0, row->left);
      for (const auto& c : row->cells) {
        if (left == x) st = std::max(st, c.border[2]);
        if (c.right == x) st = std::max(st, c.border[3]);
        left = c.right;
      }
    }
    return st;
  };
  int32_t leftBound = sep ? r.sepLeft : r.left;
  for (size_t i = 0; i < n; ++i) {
    // This is a reference, so a widened boundary is written back into the row. Later lines then
    // use the same position, and the next cell is measured from it. 436 is four columns of 109:
    // two for the edge and two for text.
    int32_t& right = sep ? r.sepBounds[i] : r.cells[i].right;
    if (!sep && CellWidth(static_cast<int32_t>(i)) < 2) right = leftBound + 436;
    if (sep && right / 109 - (leftBound / 109 + 2) < 2) right = leftBound + 436;
    int32_t B = Column(right);
    const bool last = i + 1 == n || B >= limit;
    if (B > limit) B = limit;
    if (B < col) return -3;
    // The lower cell whose text this position may show.
    size_t textCell = i;
    bool showText = !sep;
    int32_t h = sep ? r.sepH[i] : 0;
    if (sep) {
      showText = false;
      int32_t left = r.left;
      // On a separator, text appears only where the piece matches a lower cell exactly and no rule
      // crosses it. That lets the text of a vertically merged cell run on through the separator.
      for (size_t c = 0; c < r.cells.size(); ++c) {
        if (left == leftBound && r.cells[c].right == right) {
          showText = h == 0;
          textCell = c;
          break;
        }
        left = r.cells[c].right;
      }
    }
    for (;;) {
      if (col == L && i == 0) {
        int32_t st = sep ? vAt(std::max(0, r.sepLeft)) : vstyle(0, 2);
        switch (kind) {
          case kTop: Glyph(m_out, st, kTopLeft); break;
          case kBottom: Glyph(m_out, st, kBotLeft); break;
          case kText: Glyph(m_out, st, kVert); break;
          default:
            if (r.sepLeftDir == 'U') Glyph(m_out, st, kBotLeft);
            else if (r.sepLeftDir == 'D') Glyph(m_out, st, kTopLeft);
            else Glyph(m_out, st, h ? kTeeRight : kVert);
        }
        col += 2;
        if (col > B) B = col;  // a cell too narrow for its own edge
        continue;
      }
      if (col >= B) {
        if (last) {
          int32_t st = sep ? vAt(right) : vstyle(i, 3);
          switch (kind) {
            case kTop: Glyph(m_out, st, kTopRight); break;
            case kBottom: Glyph(m_out, st, kBotRight); break;
            case kText: Glyph(m_out, st, kVert); break;
            default: {
              char d = r.sepDirs[i];
              Glyph(m_out, st, d == 'U' ? kBotRight : (d == 'D' ? kTopRight : (h ? kTeeLeft : kVert)));
            }
          }
        } else {
          int32_t st = sep ? vAt(right) : std::max(vstyle(i + 1, 2), vstyle(i, 3));
          if (kind == kTop || kind == kBottom) {
            int side = kind == kTop ? 0 : 1;
            // The shape depends on which neighbours have a rule: on both sides a join, on one side
            // that cell's corner, on neither a blank.
            bool a = vstyle(i, side) != 0, b = vstyle(i + 1, side) != 0;
            const uint8_t* both = kind == kTop ? kTopBoth : kBotBoth;
            const uint8_t* mine = kind == kTop ? kTopRight : kBotRight;
            const uint8_t* next = kind == kTop ? kTopLeft : kBotLeft;
            if (a && b) Glyph(m_out, st, both);
            else if (a) Glyph(m_out, st, mine);
            else if (b) Glyph(m_out, st, next);
            else Glyph(m_out, 0, kVert);
          } else if (kind == kText) {
            Glyph(m_out, st, kVert);
          } else {
            // hl and hr are the horizontal rules to the left and right of this boundary. Together
            // with the direction they choose between cross, tee, corner and plain vertical.
            int32_t hl = r.sepH[i], hr = i + 1 < r.sepH.size() ? r.sepH[i + 1] : 0;
            char d = r.sepDirs[i];
            if (st == 0) st = std::max(hl, hr);  // a rule meeting nothing vertical
            if (d == 'P') {
              Glyph(m_out, st, hl && hr ? kCross : (hl ? kTeeLeft : (hr ? kTeeRight : kVert)));
            } else if (hl || hr) {
              const uint8_t* both = d == 'U' ? kBotBoth : kTopBoth;
              const uint8_t* lft = d == 'U' ? kBotRight : kTopRight;
              const uint8_t* rgt = d == 'U' ? kBotLeft : kTopLeft;
              Glyph(m_out, st, hl && hr ? both : (hl ? lft : rgt));
            } else {
              Glyph(m_out, 0, kVert);
            }
          }
        }
        col += 2;
        break;
      }
      // Inside the cell.
      if (kind == kTop || kind == kBottom) {
        Glyph(m_out, vstyle(i, kind == kTop ? 0 : 1), kHoriz);
        col += 2;
      } else if (sep && h) {
        Glyph(m_out, h, kHoriz);
        col += 2;
      } else if (showText && !m_textWritten[textCell] && r.cells[textCell].para.cols > 0) {
        m_textWritten[textCell] = true;
        // The width is held to the space up to the boundary and made even, because the loop only
        // reaches B in steps of two.
        int32_t w = std::min(CellWidth(static_cast<int32_t>(textCell)), B - col) & ~1;
        if (w < 2) return -7;
        std::string line;
        BreakInto(r.cells[textCell].para, 0, w, line);
        m_out += line;
        col += w;
      } else {
        m_out.append(kBlank, 2);
        col += 2;
      }
    }
    leftBound = right;
    if (last) break;
  }
  return 0;
}

// Pads a line with full-width blanks to the given width; used is the number of columns already
// filled, indent included. Alignment is 0 left, 1 centre and 2 right, and other values give -1
// with the line unchanged.
int32_t CRtfReader::AlignLine(int32_t align, int32_t width, int32_t used, std::string& line) {
  if (align < 0 || align > 2) return -1;
  const int32_t s = width - used;
  // Less than two columns free leaves no room for a blank. A full line also loses its line end,
  // since its width already ends it.
  if (s < 2) {
    if (s <= 0 && line.size() >= 2 && Is(line.data() + line.size() - 2, kLineEnd))
      line.resize(line.size() - 2);
    return 0;
  }
  int32_t n = s / 2;
  // Blanks go before a closing line end, so the line end stays last.
  std::string end;
  if (line.size() >= 2 && (Is(line.data() + line.size() - 2, kLineEnd) ||
                           Is(line.data() + line.size() - 2, kPageEnd))) {
    end = line.substr(line.size() - 2);
    line.resize(line.size() - 2);
  }
  std::string out;
  auto blanks = [&](int32_t k) {
    for (int32_t i = 0; i < k; ++i) out.append(kBlank, 2);
  };
  int32_t cols = used + 2 * n;
  if (align == 0) {
    out = line;
    blanks(n);
  } else if (align == 1) {
    // With a width of 20 and 10 columns used, n goes from 5 to 6. Three blanks go in front, which
    // makes 16 columns, and the loop adds two behind to reach 20.
    n += n & 1;
    blanks(n / 2);
    out += line;
    cols = used + 2 * (n / 2);
    while (cols + 2 <= width) {
      out.append(kBlank, 2);
      cols += 2;
    }
  } else {
    blanks(n);
    out += line;
  }
  // A line as wide as the page ends by itself: a line end after it would be read as a
  // line of its own.
  if (cols >= width && end.size() == 2 && Is(end.data(), kLineEnd)) end.clear();
  line = out + end;
  return 0;
}

// One line of p at most width columns wide after indentCols of indent. A decoration code
// is taken with the character it belongs to; a group that cannot fit even an empty line
// loses its size codes, so every call takes something.
int32_t CRtfReader::BreakInto(RtfPara& p, int32_t indentCols, int32_t width, std::string& line,
                              bool cell) {
  // Takes one line from the front of p and leaves the rest for the next call. Returns -5 while
  // text remains and -6 when the paragraph is used up and cleared.
  line.clear();
  for (int32_t k = 0; k < indentCols / 2; ++k) line.append(kBlank, 2);
  const std::string& t = p.text;
  size_t at = 0;
  int32_t c = indentCols;
  bool ended = false;
  int32_t dropped = 0;  // columns of size codes left out
  std::string taken;
  while (c < width && at + 1 < t.size()) {
    const char* q = t.data() + at;
    if (Is(q, kLineEnd) || Is(q, kPageEnd) || Is(q, kCellEnd)) {
      // The marker for a cell's line end never leaves the reader, so it is changed to an ordinary
      // line end here.
      taken.append(Is(q, kCellEnd) ? kLineEnd : q, 2);
      at += 2;
      ended = true;
      break;
    }
    // One group: [half marker] {decoration codes} character.
    size_t g = at;
    int32_t need = 0, add = 0;
    bool half = false;
    // Codes are collected in two versions, with and without the size codes, so the second is ready
    // if the full group proves too wide for an empty line.
    std::string group;
    std::string sizeless;
    if (Is(t.data() + g, kHalf)) {
      half = true;
      g += 2;
    }
    while (g + 1 < t.size() && t[g] == 'g' && IsDecoration(static_cast<uint8_t>(t[g + 1]))) {
      group.append(t, g, 2);
      if (t[g + 1] == 'G' || t[g + 1] == 'H')
        add += 2;
      else
        sizeless.append(t, g, 2);
      g += 2;
    }
    // Decoration codes can stand before an end code or at the end of the text. They then take no
    // character, and the end code is left for the next turn of the loop.
    bool hasChar = g + 1 < t.size() && !Is(t.data() + g, kLineEnd) &&
                   !Is(t.data() + g, kPageEnd) && !Is(t.data() + g, kCellEnd);
    int32_t charCols = hasChar ? (half ? 1 : 2) : 0;
    need = add + charCols;
    if (c + need > width) {
      if (c > indentCols || taken.size()) break;  // the next line takes it
      group = sizeless;  // an empty line cannot hold it: without its size codes
      need = charCols;
      // In a width of 2, a large double-byte character needs 4 columns. It is written in normal
      // size with 2, and the other 2 are remembered, because p.cols counted them when the text was
      // stored.
      dropped += add;
      add = 0;
      if (c + need > width) need = width - c;
    }
    taken += group;
    if (hasChar) {
      taken.append(t, g, 2);
      g += 2;
    }
    c += need > 0 ? need : 0;
    if (g == at) g += 2;  // never stand still
    at = g;
  }
  // The paragraph's count does not include the indent, so the indent is taken off before
  // subtracting.
  const int32_t used = c - indentCols;
  std::string body = line + taken;
  if (cell && ended && body.size() >= 2) body.resize(body.size() - 2);  // no line end inside a table
  int32_t a = p.align.empty() ? 0 : p.align.front();
  AlignLine(a, width, c, body);
  line = body;
  p.cols -= used + dropped;
  // The front alignment is dropped only when its segment has ended. A line broken by width keeps
  // it, so the continuation is aligned the same way.
  if (ended) {
    p.segs -= 1;
    if (!p.align.empty()) p.align.erase(p.align.begin());
  }
  if (p.cols < 1 || at >= t.size()) {
    // Finished; a line end not yet taken ends this line.
    if (!ended && !cell && at < t.size() && c < width) {
      const char* q = t.data() + at;
      if (Is(q, kLineEnd) || Is(q, kPageEnd) || Is(q, kCellEnd)) line += std::string(Is(q, kPageEnd) ? kPageEnd : kLineEnd, 2);
    }
    // A count below one ends the paragraph even if codes without columns remain, and these are
    // dropped. Clearing everything makes further calls harmless and lets HandleText start anew.
    p.text.clear();
    p.cols = 0;
    p.segs = 0;
    p.align.clear();
    return -6;
  }
  p.text.erase(0, at);
  return -5;
}

// Source 2 takes a line from the given cell, any other source from the current paragraph. The
// minimum width of 2 means a full-width character always fits.
int32_t CRtfReader::BreakLine(int32_t source, int32_t cell, int32_t width) {
  if (width < 2) width = 2;  // at least one full-width character a line
  if (source == 2) {
    if (cell < 0 || static_cast<size_t>(cell) >= m_row.cells.size()) return -1;
    return BreakInto(m_row.cells[static_cast<size_t>(cell)].para, 0, width, m_out);
  }
  int32_t f = m_para.fi, l = m_para.li;
  if (f < 1 && l < 1) f = l = 0;
  // With a left indent of 720 and a first-line indent of -300 the sum is 420, which gives 420 /
  // 114 = 3 blanks. If the sum is not positive, the left indent alone is used: -720 with 720 gives
  // 6 blanks.
  if (f < l) f += l;
  int32_t indent = f >= 1 ? f : (l > 0 ? l : 0);
  int32_t blanks = indent / 114;
  // The indent leaves at least one full-width character.
  if (blanks > (width - 2) / 2) blanks = (width - 2) / 2;
  return BreakInto(m_para, blanks * 2, width, m_out, false);
}

// Produces the next line of the table according to what is due: top, text lines, row done, then a
// separator or the table's end once ReadUnit has read on. Returns -5 when a line was made and more
// follow, -6 when this part is finished and -7 when a cell has no room.
int32_t CRtfReader::TableLine() {
  m_curCell = 0;
  int32_t r = 0;
  auto anyText = [&]() {
    for (const auto& c : m_row.cells)
      if (c.para.cols > 0) return true;
    return false;
  };
  switch (m_prod) {
    case kTopDue:
      r = DrawRowLine(kTop);
      m_prod = kTextDue;
      return r == -7 ? -7 : -5;
    case kTextDue: {
      r = DrawRowLine(kText);
      if (r == -7) return -7;
      m_rowLines += 1;
      for (auto& c : m_row.cells) {
        // A cell with text left needs one line more than before, so the row goes on until all its
        // cells are empty. After the first line such a cell needs at least 2 while m_rowLines is
        // 1, and -5 is returned.
        if (c.para.cols > 0) c.linesNeeded = std::max(c.linesNeeded, 1) + 1;
        m_rowMin = std::max(m_rowMin, c.linesNeeded);
      }
      // Taken after drawing, so that the next row finds widened boundaries and any text left over.
      // NewRow will empty m_row.
      m_prev = m_row;
      if (m_rowMin <= m_rowLines) {
        m_rowLines = 0;
        m_prod = kRowDone;
        return -6;
      }
      return -5;
    }
    case kSepDue:
      MergeRows();
      r = DrawRowLine(kSeparator);
      if (r == -7) return -7;
      m_prev = m_row;
      m_prod = kTextDue;
      return -5;
    case kTableEnd:
      // Remaining text is drawn first, one line per call, with the state unchanged. The bottom
      // rule comes only when no cell has text left.
      if (anyText()) {
        r = DrawRowLine(kText);
        return r == -7 ? -7 : -5;
      }
      r = DrawRowLine(kBottom);
      m_rowComplete = false;
      m_tableEnded = true;
      m_rowsRead = 0;
      // Back to paragraph mode, so the next NextLine takes its text from m_para again.
      m_bodyMode = 1;
      m_prod = kRowDone;
      return r == -7 ? -7 : -6;
    case kRowDone:
    default:
      m_out.clear();
      return -6;
  }
}

int32_t CRtfReader::NextLine() {
  m_out.clear();
  if (m_bodyMode == 2) return TableLine();
  return BreakLine(1, 0, m_width) == -5 ? -5 : -6;
}

// Reads tokens until something can be laid out: a paragraph or page end, a complete table row, or
// the end of a table. Returns 0 for a unit and -6 when nothing is left. NextLine has to be called
// until the unit is used up before the next one is read.
int32_t CRtfReader::ReadUnit() {
  char* tok = m_tokBuf.data();
  char name[CRtfTokenizer::kTokenMax], param[CRtfTokenizer::kTokenMax];
  for (;;) {
    // The end of the file is remembered, so the tokenizer is not asked again and later calls go
    // straight to the closing steps below.
    int32_t d = m_eof ? RTFT_EOF : Next(tok);
    if (d < 0) {
      m_eof = 1;
      break;
    }
    const int32_t kind = CRtfTokenizer::GetKind(tok);
    std::string n, prm;
    if (kind == RTFT_WORD) {
      CRtfTokenizer::SplitWord(tok, name, param);
      n = name;
      prm = param;
      StripWord(n);
      if (n == "\\pard") {
        // The new paragraph and cleared format must come before HandleToken and the table checks,
        // so that text after the word starts clean, also when the word ends a table.
        NewParagraph();
        ResetFormat();
        if (m_bodyMode == 2) {
          m_cellStarted = true;
          for (auto& c : m_row.cells)
            if (c.para.cols <= 0) c.para.Clear();
        }
      } else if (n == "\\trowd") {
        NewRow();
        m_bodyMode = 2;
      }
    } else {
      n = tok;
    }
    if (n == "\\pict" || n == "\\object" || n == "\\*") {
      SkipGroup(d);
      continue;
    }
    if (m_bodyMode != 2) {
      int32_t r = HandleToken(d, n, prm, kind, tok);
      if (r == -1) return -1;
      if (r == 1) return 0;
      continue;
    }
    // The smallest row height in lines: "\trrh900" gives 3. It must follow "\trowd", because
    // NewRow sets the value back to 0.
    if (kind == RTFT_WORD && n == "\\trrh") m_rowMin = Number(prm) / 300;
    int32_t r = HandleToken(d, n, prm, kind, tok);
    if (r == -1) return -1;
    if (r == 1) {
      // The finished text goes to the cell with the running number. TableLine sets that number
      // back to 0 when it draws the row, so rows must be drawn between reads for the next one to
      // start at its first cell.
      AppendCell(m_curCell);
      ++m_curCell;
      NewParagraph();
    }
    if (kind != RTFT_WORD) continue;
    if (HandleTableWord(n, prm) == 1) {
      ++m_rowsRead;
      m_rowComplete = true;
      m_tableEnded = false;
      // The first row keeps the top line that NewRow made due. Later rows take over leftover text
      // and are joined to the row above by a separator.
      if (m_rowsRead > 1) {
        CarryCells();
        m_prod = kSepDue;
      }
      return 0;
    }
    // A "\pard" straight after a finished row ends the table. If another row follows, its "\trowd"
    // clears the mark, so a "\pard" inside that row does not count as an end.
    if (n == "\\pard" && m_rowComplete) {
      m_prod = kTableEnd;
      return 0;
    }
    if (n == "\\pard" && m_tableEnded) {
      m_rowsRead = 0;
      m_bodyMode = 1;
    }
  }
  // The file ended inside a table, so its bottom line is still due. TableLine then clears the row
  // count and the next call gets past this test.
  if (m_bodyMode == 2 && m_rowsRead > 0) {
    m_prod = kTableEnd;
    return 0;
  }
  // A last paragraph without a closing "\par" still counts as a unit. Once its lines are taken its
  // columns are 0, and the following call returns -6.
  return m_para.cols > 0 ? 0 : -6;
}
