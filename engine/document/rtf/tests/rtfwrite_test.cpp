// The RTF writer: whole files for two small documents against bytes written by hand, the
// ruled-line test, long lines written whole and failed writes reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/osfile_fault.h"
#include "engine/document/rtf/rtfwrite.h"
#include "platterlib/pcfile/msfile.h"
#include "testsupport/testsupport.h"

namespace {

// What a test sets in a directory entry; the other bytes stay zero. The edition needs four bytes,
// as Directory copies four whatever its length.
struct Entry {
  std::string title;  // up to 40 bytes, blank-padded
  std::string edition;
  int16_t paper, landscape, cpl, lpp, top, left, bottom, right;
  int32_t longSide = 0, shortSide = 0;
};

// Low byte first, and byte by byte because some fields, such as the one at 115, stand at odd
// offsets.
void Put16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
void Put32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Lays the entry out at 1093 + 206 * index, so index 3 starts at 1711. (9333 - 1093) / 206 is 40:
// the index must stay below 40.
std::vector<uint8_t> Directory(const Entry& e, int index) {
  std::vector<uint8_t> dir(9333, 0);
  uint8_t* p = dir.data() + 1093 + 206 * index;
  std::string t = e.title;
  t.resize(40, ' ');
  std::memcpy(p + 12, t.data(), 40);
  std::memcpy(p + 52, e.edition.data(), 4);
  Put16(p + 56, e.paper);
  Put16(p + 58, e.landscape);
  Put16(p + 62, e.cpl);
  Put16(p + 64, e.lpp);
  Put16(p + 115, e.top);
  Put16(p + 117, e.left);
  Put16(p + 119, e.bottom);
  Put16(p + 121, e.right);
  Put32(p + 133, e.longSide);
  Put32(p + 137, e.shortSide);
  return dir;
}

const char kHeader[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl\\f0\\froman\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9"
    "{\\*\\falt \\'96\\'be\\'92\\'a9};\\f1\\fmodern\\fcharset128 \\'82\\'6c\\'82\\'72 "
    "\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e{\\*\\falt \\'ba\\'de\\'bc\\'af\\'b8};}{\\colortbl;"
    "\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;"
    "\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;"
    "\\red255\\green255\\blue255;\\red0\\green0\\blue128;\\red0\\green128\\blue128;"
    "\\red0\\green128\\blue0;\\red128\\green0\\blue128;\\red128\\green0\\blue0;"
    "\\red128\\green128\\blue0;\\red128\\green128\\blue128;\\red192\\green192\\blue192;}\r\n";

class RtfWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writer puts the creation time into the file, so the byte-exact tests need a fixed clock.
    sysclock::LocalTime t{2026, 12, 17, 9, 5, 0, 4};
    sysclock::SetFixedTime(&t);
    platter::ResetPcFileState();
  }
  void TearDown() override {
    sysclock::SetFixedTime(nullptr);
    platter::ResetPcFileState();
  }
  // Writes a document of the given lines (text, attributes) and returns the file.
  std::string Write(const Entry& e, char mode, const std::vector<std::pair<std::string, std::string>>& lines) {
    auto dir = Directory(e, 3);
    // RTFParamInit comes first: the calls after it get no page settings as arguments and rely on
    // what it kept. The file is read back only after ms_close, when the buffered bytes are out.
    RTFParamInit(reinterpret_cast<LwDocDirectory*>(dir.data()), 3, mode);
    std::string path = tmp_.file("out.rtf");
    CBufFile* fp = ms_open(path.c_str(), 1);
    EXPECT_NE(fp, nullptr);
    std::vector<char> buf(8192);
    EXPECT_EQ(CreateRTF(buf.data(), fp), 0);
    for (const auto& l : lines) EXPECT_EQ(ConvertRTF(buf.data(), l.first.c_str(), l.second.c_str(), fp), 0);
    EXPECT_EQ(TermRTF(buf.data(), fp), 0);
    EXPECT_EQ(ms_close(fp, 0), 0);
    auto bytes = testsupport::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  testsupport::TempDir tmp_;
};

const Entry kA4{"AB", "\x82\x4f\x82\x50", 0, 0, 76, 58, 2000, 2500, 2000, 2500};

TEST_F(RtfWriter, A4PortraitDocumentByteExact) {
  // The three lines take three paths: attribute 0x20 gives bold, 0x80 ends the paragraph with
  // \page, and a line with a ruled character becomes a table row. Attributes that contain zero
  // bytes need their length given, or the string would end at the first zero.
  std::string got = Write(kA4, 0,
                          {{"A{", std::string("\x20\x00", 2)},
                           {"\x82\xA0", "\x80\x80"},
                           {"\x86\xA2" "AB\x86\xA2", std::string(6, '\0')}});
  // Margins are cut, not rounded: 2000 * 1440 / 2540 is 1133.86 and gives 1133. In the table row
  // the \cellx values 238, 358, 477 and 716 are the right edges after 2, 3, 4 and 6 columns, as a
  // ruled piece takes two columns and a letter one.
  std::string want = std::string(kHeader) +
      "{\\info{\\title \\'41\\'42}{\\creatim\\yr2026 \\mo12 \\dy17 \\hr9 \\min5 }\\version1 "
      "\\edmins1\\nofpages0\\nofwords0\\nofchars0\\vern0}\r\n"
      "\\paperw11905\\paperh16837 \\margl1417\\margr1417 \\margt1133\\margb1133 \\gutter0 "
      "\\deftab851 \\ftnbj\\sbknone\\linex0 \\headery851 \\footery992 \\colsx425 \r\n"
      "\\pard\\plain\\fs21\\ql\\sl-456\\expnd2 \r\n"
      "\\fs21\\pard\\fs21\\ql\\sl-456\\expnd2 {\\f0\\cgird {\\b A\\b0 }\\{}\\par \r\n"
      "\\fs21\\pard\\fs21\\ql\\sl-456\\expnd2 {\\f0\\cgird \\'82\\'a0}\\par \\page \r\n"
      "\\sectd\\trowd\\trql\\trrh-441\\clbrdrt\\brdrs\\brdrw15\\cellx238\\trrh-441\\cellx358"
      "\\trrh-441\\cellx477\\trrh-441\\clbrdrt\\brdrs\\brdrw15\\cellx716"
      "\\pard\\fs21\\ql\\sl-456\\expnd2 \\intbl{\\cell}\\pard\\fs21\\ql\\sl-456\\expnd2 A\\intbl{\\cell}"
      "\\pard\\fs21\\ql\\sl-456\\expnd2 B\\intbl{\\cell}\\pard\\fs21\\ql\\sl-456\\expnd2 \\intbl{\\cell}"
      "\\pard\\intbl\\row\r\n"
      "}\r\n";
  EXPECT_EQ(got, want);
}

TEST_F(RtfWriter, LandscapeB4WithDecorationsAndTinyPageByteExact) {
  // Blank title, ASCII edition, one line unit a page (halved to 0: taken as 1).
  Entry e{"", "12  ", 3, 1, 100, 1, 1500, 1000, 9999, 9999};
  std::string got = Write(e, 0,
                          {{"\x82\xA0x", "\x05\x05\x12"}, {"", ""}});
  // The sides trade places for landscape. The entry's 9999 for bottom and right has no effect: the
  // file repeats the top margin, 850, and the left one, 566. The line with the double-size
  // character has twice the pitch, 23400 for 11700.
  std::string want = std::string(kHeader) +
      "{\\info{\\creatim\\yr2026 \\mo12 \\dy17 \\hr9 \\min5 }\\version12 "
      "\\edmins1\\nofpages0\\nofwords0\\nofchars0\\vern0}\r\n"
      "\\paperw20638\\paperh14571 \\margl566\\margr566 \\margt850\\margb850 \\gutter0 "
      "\\deftab851 \\ftnbj\\landscape\\sbknone\\linex0 \\headery851 \\footery992 \\colsx425 \r\n"
      "\\pard\\plain\\fs21\\ql\\sl-11700\\expnd18 \r\n"
      "\\fs21\\pard\\fs21\\ql\\sl-23400\\expnd18 {\\f0\\cgird {\\fs42 \\ul \\'82\\'a0\\ul0 }"
      "{\\dn \\i x\\nosupersub\\i0 }}\\par \r\n"
      "\\fs21\\pard\\fs21\\ql\\sl-11700\\expnd18 {\\f0\\cgird }\\par \r\n"
      "}\r\n";
  EXPECT_EQ(got, want);
}

TEST_F(RtfWriter, PaperCodesAndEntrySides) {
  struct Case {
    int16_t code;
    int32_t longIn, shortIn;
    const char* settings;  // start of the settings piece
  } cases[] = {
      {3, 0, 0, "\\paperw14571\\paperh20638 "},
      {5, 0, 0, "\\paperw16837\\paperh23811 "},
      {6, 20000, 10000, "\\paperw5669\\paperh11338 "},  // code 6: the entry's own sides
  };
  for (const auto& c : cases) {
    Entry e = kA4;
    e.paper = c.code;
    e.longSide = c.longIn;
    e.shortSide = c.shortIn;
    auto dir = Directory(e, 0);
    RTFParamInit(reinterpret_cast<LwDocDirectory*>(dir.data()), 0, 0);
    // A search from position 0 backwards matches only at the start, and the blank ending the
    // expected text makes sure the height is whole.
    EXPECT_EQ(rtfw::Settings().rfind(c.settings, 0), 0u) << c.code << " " << rtfw::Settings();
  }
}

TEST_F(RtfWriter, RuledLinesFoundByCharacterNotByByte) {
  // The ruled range runs from 0x86A2 to 0x86ED, and the codes next to it are plain. The text is
  // walked by character: in 92 86 B1 the 86 is the second byte of a kanji, so 86 B1 is no ruled
  // piece.
  struct Case {
    const char* text;
    int16_t ruled;
  } cases[] = {
      {"\x86\xA2", 1}, {"\x86\xED", 1}, {"\x86\xA1", 0}, {"\x86\xEE", 0},
      {"\x92\x86\xB1", 0},          // "中" before a half-width katakana
      {"\x92\x86\xE0\xA2", 0},      // "中" before a kanji led by 0xE0
      {"a\x86\xB1", 1}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeisenChexk(c.text), c.ruled) << c.text;
  // Mode 1 writes even a ruled line as a paragraph.
  auto dir = Directory(kA4, 0);
  RTFParamInit(reinterpret_cast<LwDocDirectory*>(dir.data()), 0, 1);
  EXPECT_EQ(rtfw::Line("\x86\xA2\x86\xA4", "\0\0\0\0"),
            "\\fs21\\pard\\fs21\\ql\\sl-456\\expnd2 {\\f0\\cgird \\'86\\'a2\\'86\\'a4}\\par ");
}

TEST_F(RtfWriter, LongLinesAreWrittenWholeAndWriteFailuresReported) {
  // 8190 bytes, every character fully decorated: about 70 KB of RTF for one line.
  std::string text(8190, 'x');
  std::string attr(8190, '\x3F');
  std::string got = Write(kA4, 0, {{text, attr}});
  const std::string one = "{\\fs42 \\dn \\ul \\strike \\i \\b x\\nosupersub\\strike0 \\ul0 \\i0 \\b0 }";
  size_t count = 0;
  for (size_t at = got.find(one); at != std::string::npos; at = got.find(one, at + 1)) ++count;
  EXPECT_EQ(count, 8190u);
  EXPECT_EQ(got.substr(got.size() - 10), "\\par \r\n}\r\n");

  // The PC file layer writes when its buffer fills: a failing write is a failed line.
  auto dir = Directory(kA4, 0);
  RTFParamInit(reinterpret_cast<LwDocDirectory*>(dir.data()), 0, 0);
  CBufFile* fp = ms_open(tmp_.file("full.rtf").c_str(), 1);
  ASSERT_NE(fp, nullptr);
  std::vector<char> buf(8192);
  // Set only after ms_open, so that the write that fails is one made for the line.
  osfile::fault::Scope full(osfile::kOpWrite, 1);
  EXPECT_EQ(ConvertRTF(buf.data(), text.c_str(), attr.c_str(), fp), -1);
  ms_close(fp, 1);
}

TEST_F(RtfWriter, BuildersStayInsideTheCallersBuffer) {
  auto dir = Directory(kA4, 0);
  RTFParamInit(reinterpret_cast<LwDocDirectory*>(dir.data()), 0, 0);
  // The 16 '#' bytes past 8192 would show a write beyond the buffer. The text is far too long for
  // it, so the result stops at 8191 bytes, with the closing zero in the last place.
  std::vector<char> buf(8192 + 16, '#');
  std::string text(4000, '\\');
  std::string attr(4000, '\x3F');
  int32_t n = RTFMojiSet(buf.data(), text.c_str(), attr.c_str());
  EXPECT_EQ(n, 8191);
  EXPECT_EQ(buf[8191], '\0');
  for (size_t i = 8192; i < buf.size(); ++i) EXPECT_EQ(buf[i], '#');
  // The same pitches as \sl-456 and \expnd2 in the A4 file.
  EXPECT_EQ(GetGyoPich(), 456);
  EXPECT_EQ(GetMojPich(), 2);
  EXPECT_EQ(GetYoushiMuki(), 1);
}

}  // namespace
