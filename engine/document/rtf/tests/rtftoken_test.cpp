// The RTF tokenizer: its cases as one table, text runs longer than a token decoded whole,
// block boundaries and the kinds, splits and decoding of tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/rtf/rtftoken.h"
#include "testsupport/testsupport.h"

namespace {

// The depth is what GetToken returned with the token: the groups open before a "{", and those
// still open after a "}".
struct Tok {
  std::string text;
  int32_t depth;
  bool operator==(const Tok& o) const { return text == o.text && depth == o.depth; }
};
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "[" << t.text << "]@" << t.depth; }

std::vector<Tok> Tokens(const std::string& input, int32_t* last = nullptr) {
  testsupport::TempDir tmp;
  std::string path = tmp.file("in.rtf");
  testsupport::WriteFileBytes(path, input);
  CRtfTokenizer t;
  EXPECT_EQ(t.Open(path.c_str()), 0);
  std::vector<Tok> out;
  // GetToken fills this buffer with a zero-ended token and returns its depth. A negative value
  // ends the loop and goes to *last, which tells a finished file from an error.
  std::vector<char> buf(CRtfTokenizer::kTokenMax);
  int32_t r;
  while ((r = t.GetToken(buf.data())) >= 0) out.push_back({buf.data(), r});
  if (last) *last = r;
  EXPECT_EQ(t.Close(), 0);
  return out;
}

TEST(RtfTokenizer, CasesOfTheFormat) {
  struct Case {
    const char* input;
    // A word keeps the one blank that ends it ("\ansi "), line ends split tokens and belong to
    // none, and escapes such as \'82 and \{ stay in the text run around them. Inputs that end in
    // text carry a "\n", since only an ended token is given out.
    std::vector<Tok> tokens;
  } cases[] = {
      {"{\\rtf1\\ansi }", {{"{", 0}, {"\\rtf1", 1}, {"\\ansi ", 1}, {"}", 0}}},
      {"{\\par}}", {{"{", 0}, {"\\par", 1}, {"}", 0}, {"}", 0}}},  // a stray "}" stays at 0
      {"\\b0\\i x\n", {{"\\b0", 0}, {"\\i ", 0}, {"x", 0}}},
      {"abc\\'82\\'a0def\n", {{"abc\\'82\\'a0def", 0}}},
      {"ab\r\ncd\r\n", {{"ab", 0}, {"cd", 0}}},
      {"{\\*\\fldinst x}", {{"{", 0}, {"\\*", 1}, {"\\fldinst ", 1}, {"x", 1}, {"}", 0}}},
      {"\\{x\\}\\~\n", {{"\\{x\\}\\~", 0}}},
      {"\\u8212?abc\n", {{"\\u8212?abc", 0}}},
      {"a\\\\b\\par\n", {{"a\\\\b", 0}, {"\\par", 0}}},
      {"\\b\\'82\\'a0\n", {{"\\b", 0}, {"\\'82\\'a0", 0}}},
      {"{a}\n{b}", {{"{", 0}, {"a", 1}, {"}", 0}, {"{", 0}, {"b", 1}, {"}", 0}}},
      {"\\bin4 \x01\x02{}", {{"\\bin4 ", 0}, {"\x01\x02", 0}, {"{", 0}, {"}", 0}}},
      {"abc", {}},  // a token that never ends is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.input), c.tokens) << c.input;
}

TEST(RtfTokenizer, BlockOfExactlyOneReadEndsWithNothingRead) {
  // 2047 letters and the "\n" make 2048 bytes, one whole read, so the end shows only when the next
  // read brings nothing.
  std::string input(2047, 'a');
  input += '\n';
  int32_t last = 0;
  auto toks = Tokens(input, &last);
  EXPECT_EQ(last, RTFT_TOKEN_DONE);
  size_t letters = 0;
  for (const auto& t : toks) letters += t.text.size();
  EXPECT_EQ(letters, 2047u);
  // Across a block boundary a token is whole.
  std::string two = std::string(2040, ' ') + "\\paperw11906 x\n";
  // With 2040 blanks ahead, the boundary falls after "\paperw1". The word is the last token but
  // one, however the blanks are split.
  auto t2 = Tokens(two);
  ASSERT_GE(t2.size(), 2u);
  EXPECT_EQ(t2[t2.size() - 2].text, "\\paperw11906 ");
}

TEST(RtfTokenizer, LongRunsDecodeWhole) {
  // 3000 Japanese characters as escapes on one line, and 5000 plain letters.
  std::string esc, want;
  for (int i = 0; i < 3000; ++i) {
    esc += "\\'82\\'a0";
    want += "\x82\xA0";
  }
  std::string plain(5000, 'q');
  auto toks = Tokens(esc + "\n" + plain + "\n");
  std::string got, letters;
  std::vector<char> dec(CRtfTokenizer::kTokenMax);
  for (const auto& t : toks) {
    ASSERT_LT(t.text.size(), static_cast<size_t>(CRtfTokenizer::kTokenMax));
    // Each token is decoded alone, so one cut inside a \'82\'a0 pair would give an odd number of
    // bytes.
    int32_t n = CRtfTokenizer::DecodeText(dec.data(), t.text.c_str());
    std::string d(dec.data(), static_cast<size_t>(n));
    // Each piece ends between characters.
    if (d[0] == 'q')
      letters += d;
    else {
      EXPECT_EQ(d.size() % 2, 0u);
      got += d;
    }
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(letters, plain);
}

TEST(RtfTokenizer, KindsSplitsDecodingAndErrors) {
  struct Kind {
    const char* token;
    int32_t kind;
  } kinds[] = {{"{", RTFT_BRACE}, {"}", RTFT_BRACE}, {"x", RTFT_TEXT},  {"\\'82", RTFT_TEXT},
               {"\\~", RTFT_TEXT}, {"\\*", RTFT_WORD}, {"\\par", RTFT_WORD}, {"ab", RTFT_TEXT}};
  for (const auto& k : kinds) EXPECT_EQ(CRtfTokenizer::GetKind(k.token), k.kind) << k.token;

  char name[64], param[64];
  // The name keeps its backslash, the parameter its sign and closing blank; a word without a
  // number gives an empty parameter.
  CRtfTokenizer::SplitWord("\\fs-24 ", name, param);
  EXPECT_STREQ(name, "\\fs");
  EXPECT_STREQ(param, "-24 ");
  CRtfTokenizer::SplitWord("\\par", name, param);
  EXPECT_STREQ(name, "\\par");
  EXPECT_STREQ(param, "");

  char out[64];
  // \~ decodes to nothing, \'4A to "J", and the unknown \q stays as it is, backslash included.
  int32_t n = CRtfTokenizer::DecodeText(out, "\\{x\\}\\~\\\\\\'4A\\q");
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "{x}\\J\\q");

  CRtfTokenizer t;
  char buf[CRtfTokenizer::kTokenMax];
  EXPECT_EQ(t.GetToken(buf), RTFT_NOT_OPEN);
  EXPECT_EQ(t.Close(), RTFT_NOT_OPEN);
  testsupport::TempDir tmp;
  // A failed Open must leave the tokenizer closed, or the next Open would give RTFT_ALREADY_OPEN.
  // The refused second Open in turn leaves the file open, so Close still gives 0.
  EXPECT_EQ(t.Open(tmp.file("missing.rtf").c_str()), RTFT_NOT_OPENED);
  testsupport::WriteFileBytes(tmp.file("a.rtf"), std::string("{}"));
  EXPECT_EQ(t.Open(tmp.file("a.rtf").c_str()), 0);
  EXPECT_EQ(t.Open(tmp.file("a.rtf").c_str()), RTFT_ALREADY_OPEN);
  EXPECT_EQ(t.Close(), 0);
}

}  // namespace
