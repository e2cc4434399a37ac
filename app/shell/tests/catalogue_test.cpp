// The catalogue against the message list it was made from, read here by a parser of its
// own (tests/data/catalogue_list.md, UTF-8): every number, text, caption, icon and button.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <cctype>
#include <string>

#include "app/shell/catalogue/msgcat.h"
#include "app/shell/catalogue/msglayout.h"
#include "common/cp932.h"
#include "testsupport/testsupport.h"

namespace {

// The lead byte gives the sequence length and its own payload bits, and each continuation byte
// adds six more. For example E3 81 AF gives 3, then 0xC1, then 0x306F. The input has to be
// well-formed UTF-8, and a code point becomes a single UTF-16 unit, so the list has to stay within
// the Basic Multilingual Plane.
std::u16string Utf8To16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(static_cast<char16_t>(cp));
    i += n;
  }
  return out;
}

// The list's text in Shift-JIS, "\n" turned into the line break it stands for.
std::string Sjis(std::string s) {
  // Done before the conversion, because in Shift-JIS 0x5C can also be the second byte of a
  // character, while in UTF-8 it is only ever a backslash.
  for (size_t p; (p = s.find("\\n")) != std::string::npos;) s.replace(p, 2, "\n");
  return cp932::FromUtf16(Utf8To16(s));
}

// One listed message. The strings are already in Shift-JIS, so they compare directly with what the
// catalogue returns; buttons keep the order of the list, each as label and answer.
struct Expected {
  std::string text, caption;
  uint32_t style;
  std::vector<std::pair<std::string, int>> buttons;
};

// The text between the first and the last double quote of s.
std::string Quoted(const std::string& s) {
  size_t a = s.find('"'), b = s.rfind('"');
  // b <= a catches a lone quote, where both searches find the same position. Quotes inside the
  // text survive, since only the outermost pair is cut off.
  return a == std::string::npos || b <= a ? std::string() : s.substr(a + 1, b - a - 1);
}

// The text before the first bar and after the last one counts as a field too, so a table row of
// five cells gives seven fields, the first and last of them empty.
std::vector<std::string> SplitBars(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t p; (p = line.find('|', from)) != std::string::npos; from = p + 1)
    out.push_back(line.substr(from, p - from));
  out.push_back(line.substr(from));
  return out;
}

// Accepts three shapes of line: a bulleted number with a quoted text, the sentence describing 125,
// and a table row with caption, icon and buttons of its own. The first two get the caption
// "Message", style 0 and a single OK button. A number listed twice would keep its later entry.
std::map<int, Expected> ReadList() {
  std::ifstream in(testsupport::SourceDir() + "/app/shell/tests/data/catalogue_list.md");
  std::map<int, Expected> out;
  const std::vector<std::pair<std::string, int>> ok = {{"OK(&O)", 1}};
  const std::string told = "Message 125 is two ASCII double-quote characters followed by ";
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("- ", 0) == 0 && line.size() > 2 && isdigit(static_cast<unsigned char>(line[2]))) {
      if (line.back() != '"') continue;  // 125 is told in words
      out[std::stoi(line.substr(2))] = {Sjis(Quoted(line)), "Message", 0, ok};
    } else if (line.rfind(told, 0) == 0) {
      // The sentence only describes the two leading quotes, so they are put back by hand. The
      // prefix is cut off first, which leaves Quoted just the remainder to search.
      out[125] = {"\"\"" + Sjis(Quoted(line.substr(told.size()))), "Message", 0, ok};
    } else if (line.rfind("| ", 0) == 0 && isdigit(static_cast<unsigned char>(line[2]))) {
      std::vector<std::string> f = SplitBars(line);
      EXPECT_EQ(f.size(), 7u) << line;
      // EXPECT lets the function go on, and ASSERT cannot be used where a value is returned, so a
      // malformed row is skipped here before f[5] is read.
      if (f.size() != 7) continue;
      // Cells are not trimmed, hence the blanks around the icon words. Any other word gives 0xFF,
      // which makes a misspelt icon show up as a style mismatch instead of passing as no icon.
      Expected e{Sjis(Quoted(f[2])), Sjis(Quoted(f[3])),
                 f[4] == " question " ? 0x20u : f[4] == " exclamation " ? 0x30u : 0xFFu, {}};
      const std::string& b = f[5];
      // A cell such as "OK(&O)" = 1 is read as the label between q and q2 and the number after " =
      // ". stoi stops at the first non-digit, so whatever separates two buttons does no harm.
      for (size_t q = b.find('"'); q != std::string::npos; q = b.find('"', q)) {
        size_t q2 = b.find('"', q + 1);
        size_t eq = b.find(" = ", q2);
        e.buttons.push_back({Sjis(b.substr(q + 1, q2 - q - 1)), std::stoi(b.substr(eq + 3))});
        q = q2 + 1;
      }
      out[std::stoi(f[1])] = e;
    }
  }
  return out;
}

TEST(Catalogue, EveryNumberAsListed) {
  std::map<int, Expected> list = ReadList();
  // A list read only in part would leave the loop below too little to compare, so the count is
  // settled first.
  ASSERT_EQ(list.size(), 348u);
  EXPECT_EQ(MsgCatalogueCount(), 348);
  for (const auto& [n, e] : list) {
    MsgView v;
    ASSERT_TRUE(FindMessage(n, &v)) << n;
    EXPECT_EQ(v.text, e.text) << n;
    EXPECT_EQ(v.caption, e.caption) << n;
    EXPECT_EQ(v.style, e.style) << n;
    // Has to be an ASSERT: the loop below indexes both vectors by the size of one.
    ASSERT_EQ(v.buttons.size(), e.buttons.size()) << n;
    for (size_t i = 0; i < e.buttons.size(); ++i) {
      EXPECT_EQ(v.buttons[i].label, e.buttons[i].first) << n;
      EXPECT_EQ(v.buttons[i].answer, e.buttons[i].second) << n;
    }
  }
  // Nothing beyond the list, and the gaps stay gaps.
  for (int32_t i = 0; i < MsgCatalogueCount(); ++i) {
    // Here i is a position in the catalogue, not a message number; the number comes back in v.
    MsgView v;
    ASSERT_TRUE(MessageAt(i, &v));
    EXPECT_TRUE(list.count(v.number)) << v.number;
  }
  for (int gap : {0, 67, 186, 244, 297, 500, 514, 557}) {
    MsgView v;
    EXPECT_FALSE(FindMessage(gap, &v)) << gap;
  }
}

TEST(Catalogue, MessageTextAndItsFixedAnswers) {
  char buf[kMsgTextBuffer];
  EXPECT_STREQ(GetMessageText(84, buf), "正常終了しました");
  // Without a buffer the text comes back in an array the caller has to release with delete[].
  char* own = GetMessageText(67, nullptr);
  EXPECT_STREQ(own, "メッセージが見つかりません");
  delete[] own;
  // Every text fits the buffer the engine's callback gets.
  for (int32_t i = 0; i < MsgCatalogueCount(); ++i) {
    MsgView v;
    MessageAt(i, &v);
    EXPECT_LT(std::strlen(v.text), static_cast<size_t>(kMsgTextBuffer)) << v.number;
  }
  // The catalogue is shared by all tests of the program, so each Clear needs a Fill before the
  // test ends, or later tests find it empty.
  MsgCatalogueClear();
  EXPECT_STREQ(GetMessageText(84, buf), "まだ、メッセージがエントリされていません");
  MsgCatalogueFill();
  EXPECT_EQ(MsgCatalogueCount(), 348);
}

TEST(Catalogue, FirstRegistrationWinsAndOversizedEntriesAreRefused) {
  MsgCatalogueClear();
  EXPECT_TRUE(AddMessage(7, "first", "A", 0x20, "はい(&Y)", 6, "いいえ(&N)", 7, nullptr));
  // A repeated number is accepted, yet lookups keep returning the first entry. Both are stored,
  // which is why the count below is 2 although 8 was refused.
  EXPECT_TRUE(AddMessage(7, "second", "B", 0, "OK(&O)", 1, nullptr));
  std::string big(kMsgEntryMax, 'x');
  EXPECT_FALSE(AddMessage(8, big.c_str(), "C", 0, nullptr));
  MsgView v;
  ASSERT_TRUE(FindMessage(7, &v));
  EXPECT_STREQ(v.text, "first");
  ASSERT_EQ(v.buttons.size(), 2u);
  EXPECT_EQ(v.buttons[1].answer, 7);
  EXPECT_FALSE(FindMessage(8, &v));
  EXPECT_EQ(MsgCatalogueCount(), 2);
  MsgCatalogueClear();
  MsgCatalogueFill();
}

TEST(MessageLayout, LongAndShortMessages) {
  // A full-width character 12 wide, lines 12 high (9-point gothic at 96 dpi).
  MsgView shortMsg, longMsg;
  ASSERT_TRUE(FindMessage(84, &shortMsg));   // one line, one button, no icon
  ASSERT_TRUE(FindMessage(550, &longMsg));   // four lines, three wide buttons, an icon
  MsgLayout s = LayoutMessage(shortMsg, 12, 12), l = LayoutMessage(longMsg, 12, 12);
  EXPECT_EQ(s.lines, 1);
  EXPECT_EQ(s.longestLine, 16);  // "正常終了しました"
  EXPECT_EQ(s.text.left, 16);
  // Widths count Shift-JIS bytes, each half a full-width character, so 6 here. Eight characters
  // are 16 bytes: 16 + 96 + 32 = 144. The button label has 6 bytes and comes to 54, which puts its
  // left edge at 45.
  EXPECT_EQ(s.width, 16 + 6 * 16 + 32);
  EXPECT_EQ(s.height, 12 + 32 + 12 + 16);
  ASSERT_EQ(s.buttons.size(), 1u);
  EXPECT_EQ(s.buttons[0].right - s.buttons[0].left, 6 * (6 + 3));
  EXPECT_EQ(s.buttons[0].left, (s.width - 54) / 2);
  EXPECT_EQ(s.buttons[0].top, 44);

  EXPECT_EQ(l.lines, 4);
  EXPECT_EQ(l.text.left, 64);  // beside the icon
  EXPECT_EQ(l.text.bottom, 12 * 4 + 16);
  EXPECT_GT(l.width, s.width);
  EXPECT_GT(l.height, s.height);
  ASSERT_EQ(l.buttons.size(), 3u);
  // One row, equal widths, 8 apart, centred.
  int bw = l.buttons[0].right - l.buttons[0].left;
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(l.buttons[i].left, l.buttons[i - 1].right + 8);
    EXPECT_EQ(l.buttons[i].right - l.buttons[i].left, bw);
    EXPECT_EQ(l.buttons[i].top, l.buttons[0].top);
  }
  EXPECT_EQ(l.buttons[0].left, l.width - l.buttons[2].right);
}

TEST(MessageLayout, ButtonRowWiderThanTheTextWidensTheDialog) {
  MsgView v{1, "短い", "Message", 0,
            {{"名前を付けて保存(&S)", 901}, {"保存せずに終了(&X)", 1}, {"キャンセル(&C)", 2}}};
  MsgLayout l = LayoutMessage(v, 12, 12);
  // The longest label sets the width for all three: eight full-width characters and "(&S)" make 20
  // bytes, so 138 per button and 146 * 3 + 24 = 462 for the dialog.
  int bw = 6 * (20 + 3);
  EXPECT_EQ(l.width, (bw + 8) * 3 + 24);
  EXPECT_GE(l.buttons[0].left, 0);
}

}  // namespace
