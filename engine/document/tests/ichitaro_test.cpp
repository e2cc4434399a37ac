// RERARID documents to and from Ichitaro block documents (JBW, JAW, JSW): the ruled-piece
// tables held to each other, the file layout, round trips and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "engine/document/docfile.h"
#include "engine/document/ichitaro/ichiconv.h"
#include "engine/document/ichitaro/ichidoc.h"
#include "engine/document/ichitaro/jxw.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/tests/doclibtest.h"
#include "platterlib/record/record.h"
#include "testsupport/testsupport.h"

std::vector<uint8_t> DocTestFromHex(const std::string& path);

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24)
                            : 0xDEADBEEF;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0xDEAD;
}

struct Kinds {
  const char* ext;
  int16_t to, from;
};
const Kinds kKinds[3] = {{"JBW", LK_TOJBW, LK_FROMJBW}, {"JAW", LK_TOJAW, LK_FROMJAW},
                         {"JSW", LK_TOJSW, LK_FROMJSW}};

class Ichitaro : public DocLibTest {
 protected:
  void SetUp() override {
    DocLibTest::SetUp();
    UseLibrary("ichitaro", "ichi.doc");
  }
  lwdprm_s Block(const char* name, const std::string& pc) {
    lwdprm_s p = BaseBlock(name, pc);
    p.halfKanji = 1;
    p.overwrite = 2;
    p.lwFormat = 2;
    return p;
  }
  int16_t Run(lwdprm_s p, int16_t kind) { return DocLibTest::Run(&p, kind); }
  std::vector<uint16_t> Units(const char* name, LwDocEntry* entry) {
    return ReadUnits(Block("", ""), name, entry);
  }
};

TEST(IchitaroTables, RuledPiecesAgreeWithEachOther) {
  // Every ruled cell: its shape draws the arms its styles name, the reverse table gives a
  // cell of the same arms, and its character is the one the shape reads back as.
  std::vector<uint8_t> cells;
  for (int c = 0x24; c <= 0x6F; ++c) cells.push_back(uint8_t(c));
  for (int c = 0xA1; c <= 0xBB; ++c) cells.push_back(uint8_t(c));
  for (uint8_t c : cells) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c));
    const uint8_t arms = IchiArmsOfCell(c);
    const int shape = IchiShapeOfCell(c);
    int present = 0;
    for (int k = 0; k < 4; ++k)
      if ((arms >> (6 - 2 * k)) & 3) present |= 1 << k;
    EXPECT_EQ(present, shape);
    const uint8_t back = IchiCellOfArms(arms);
    EXPECT_EQ(IchiArmsOfCell(back), arms) << std::hex << int(back);
    uint8_t sj[2];
    LwdKeisenCode(sj, c);
    EXPECT_EQ(uint16_t(sj[0] << 8 | sj[1]), IchiShapeChar(shape));
    // The JXW tables give the same arms as weights left, right, up, down; a double line
    // (style 3) is weight 4 or 6 there.
    const uint32_t v = c < 0xA1 ? JxwTableA(c - 0x24) : JxwTableB(c - 0xA1);
    auto style = [](uint32_t w) { return w == 0 ? 0 : w == 1 ? 1 : (w == 2 || w == 3) ? 2 : 3; };
    const int left = style(v >> 24 & 0xFF), right = style(v >> 16 & 0xFF);
    const int up = style(v >> 8 & 0xFF), down = style(v & 0xFF);
    EXPECT_EQ(arms, uint8_t(down << 6 | up << 4 | right << 2 | left)) << std::hex << v;
  }
}

TEST(IchitaroLayer, ScramblingUndoesItself) {
  std::vector<uint8_t> b(1024);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
  for (int mode = 0; mode < 3; ++mode) {
    std::vector<uint8_t> s = b;
    IchiScramble(s.data(), 1024, 230, mode);
    EXPECT_NE(s, b);
    IchiScramble(s.data(), 1024, 230, mode);
    EXPECT_EQ(s, b);
  }
  // The first word is XORed with 0x62A9 ^ p.
  uint8_t w[2] = {0, 0};
  IchiScramble(w, 2, 230, 0);
  EXPECT_EQ(w[0] | w[1] << 8, 0x62A9 ^ 230);
}

TEST(IchitaroLayer, AttributesComeBackAsWritten) {
  for (int a = 0; a < 256; ++a) {
    uint8_t w[4];
    IchiAttrWord(uint8_t(a), false, w);
    // 0x08 and 0x10 trade places on the way, as the office computer's codes do.
    const uint8_t swapped = uint8_t((a & ~0x18) | (a & 0x08 ? 0x10 : 0) | (a & 0x10 ? 0x08 : 0));
    if ((a & 0x18) != 0x18) {
      EXPECT_EQ(IchiAttrFromWord(w, false), swapped) << a;
    }
  }
  // Arm styles: 3 is written as 4 and read back; 2 and 3 are both the double line.
  for (int a = 0; a < 256; ++a) {
    uint8_t w[4];
    IchiAttrWord(uint8_t(a), true, w);
    EXPECT_EQ(IchiAttrFromWord(w, true), a) << a;
  }
}

}  // namespace

namespace {

TEST_F(Ichitaro, RoundTripKeepsTextDecorationsRuledPiecesAndPaper) {
  for (const Kinds& k : kKinds) {
    SCOPED_TRACE(k.ext);
    const std::string pc = dir_.file(std::string("doc.") + k.ext);
    ASSERT_EQ(Run(Block("ICHI", dir_.file("doc.txt")), k.to), 0);
    ASSERT_EQ(Run(Block("BACK", pc), k.from), 0);
    LwDocEntry e;
    std::vector<uint16_t> u = Units("BACK", &e);
    // Each decoration with its character, half-width text completed to an even column.
    EXPECT_GE(Find(u, {0x6771, 0x713C, 0x817E, 0x67D5, 0x8D56, 0x67D6, 0x7046, 0x67D1, 0x8340,
                       0x67D2, 0x7B50, 0x674C, 0x9048, 0x6861, 0x6862, 0x6A21, 0x6936, 0x6945,
                       0x6A21, 0x673E}),
              0);
    // Double size, the page break, the ruled pieces of both ranges with the piece of the
    // same arms, and a ruled row filled with blanks to the width.
    EXPECT_GE(Find(u, {0x6747, 0x885C, 0x6748, 0x8A7D, 0x6759}), 0);
    EXPECT_GE(Find(u, {0x6B24, 0x6B25, 0x6BA1, 0x6B30, 0x6B60, 0x6BA2, 0x6A21}), 0);
    EXPECT_GE(Find(u, {0x6B26, 0x6BA6, 0x7341, 0x7A7A, 0x6A21}), 0);
    EXPECT_EQ(e.chars, 80);  // as read: half-width columns
    EXPECT_EQ(e.lines, 60);  // and lines x 2
    EXPECT_EQ(e.paper, 0);
    ASSERT_EQ(Run(Block("LAND", dir_.file("land.txt")), k.to), 0);
    ASSERT_EQ(Run(Block("BACK2", dir_.file(std::string("land.") + k.ext)), k.from), 0);
    u = Units("BACK2", &e);
    EXPECT_GE(Find(u, {0x6878, 0x6879, 0x687A, 0x6A21, 0x673E}), 0);
    EXPECT_EQ(e.paper, 3);  // A3 is B4 on the office computer
    EXPECT_EQ(e.landscape, 1);
    // Only the JSW format keeps the writing direction.
    EXPECT_EQ(e.vertical, std::string(k.ext) == "JSW" ? 1 : 0);
  }
}

}  // namespace

namespace {

const IchiFormatId kIds[3] = {kIchiJbw, kIchiJaw, kIchiJsw};

IchiDocInfo Info(uint16_t cpl, uint16_t lpp) {
  IchiDocInfo info{};
  std::memcpy(info.title, "T", 1);
  info.width = 8400, info.height = 11880;
  info.charsPerLine = cpl;
  info.linesPerPage = lpp;
  return info;
}

TEST(IchitaroLayer, EmptyDocumentHasItsStreamsAndSizes) {
  testsupport::TempDir dir;
  for (IchiFormatId id : kIds) {
    const IchiFormat& f = IchiFormatOf(id);
    SCOPED_TRACE(f.ext);
    const std::string path = dir.file(std::string("e.") + f.ext);
    CBufFile* h = nullptr;
    ASSERT_EQ(DocFileCreate(&h, path.c_str()), 0);
    IchiDoc doc(f);
    const IchiDocInfo info = Info(80, 60);
    ASSERT_EQ(doc.Create(&h, info), 0);
    ASSERT_EQ(doc.Finish(&h, info), 0);
    ASSERT_EQ(DocFileClose(&h), 0);
    const std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "DOC");
    ASSERT_EQ(b.size(), size_t(2048 + f.block * (f.formatFirst + f.formatBlocks - 1)));
    const size_t dir0 = size_t(f.dirAt);
    if (id == kIchiJbw) {
      EXPECT_EQ(Le32(b, dir0 + 16), 4u);            // text: its size word
      EXPECT_EQ(Le32(b, dir0 + 3 * 64 + 16), 6u);   // line records: size and count
      EXPECT_EQ(Le32(b, dir0 + 4 * 64 + 16), 1843u);
      EXPECT_EQ(Le32(b, 2048), 4u);
      EXPECT_EQ(Le16(b, 2048 + 3 * 512 + 4), 0);
      const size_t fmt = 2048 + 4 * 512;
      EXPECT_EQ(Le32(b, fmt), 1843u);
      EXPECT_EQ(Le32(b, fmt + 10), 0u);
      EXPECT_EQ(Le16(b, fmt + 20), 65535);
      EXPECT_EQ(Le16(b, fmt + 824), 80);
      EXPECT_EQ(b[0x11F], 0);  // head word [7] of the header table reads 0x00FFFFFF
      EXPECT_EQ(Le32(b, 0x100 + 4 * 8 + 4 * 4), 0x6u);  // block 5 chains to 6
    } else if (id == kIchiJaw) {
      EXPECT_EQ(Le16(b, dir0 + 8), 1);
      EXPECT_EQ(Le32(b, dir0 + 12), 4u);
      EXPECT_EQ(Le32(b, dir0 + 4 * 64 + 12), 879u);
      const size_t fmt = 2048 + 4 * 512;
      EXPECT_EQ(Le32(b, fmt + 10), 0u);
      EXPECT_EQ(Le16(b, fmt + 20), 65535);
      EXPECT_EQ(Le16(b, 0x100 + 14), 0xFDFF);
    } else {
      EXPECT_EQ(Le16(b, 0x12), 1);
      EXPECT_EQ(Le32(b, dir0 + 2 * 64 + 12), 1107u);
      EXPECT_EQ(Le32(b, dir0 + 12), 0u);
      EXPECT_EQ(Le16(b, 0x100 + 14), 0xFEFF);
    }
    // Read back: no lines, the page as written.
    ASSERT_EQ(DocFileOpenRead(&h, path.c_str()), 0);
    IchiDoc in(f);
    IchiDocInfo got{};
    EXPECT_EQ(in.ReadHeader(&h, &got), 0);
    EXPECT_EQ(in.OpenStreams(&h), 0);
    EXPECT_EQ(in.ReadFormat(&got), 0);
    EXPECT_EQ(got.charsPerLine, 80);
    EXPECT_EQ(got.linesPerPage, 60);
    EXPECT_EQ(got.height, 11880);
    EXPECT_EQ(got.tabWidth, 8);
    std::vector<uint8_t> t, a;
    int kind;
    bool ruled;
    EXPECT_EQ(in.GetLine(got, &t, &a, 80, &kind, &ruled), 0);
    DocFileClose(&h);
  }
}

// A document of `lines` lines of 39 kanji and a hard space each (attributes alternating),
// every character its own run; *written gets each line's text as the reader gives it.
void WriteLongDocument(const IchiFormat& f, const std::string& path, int lines,
                       std::vector<std::vector<uint8_t>>* written) {
  CBufFile* h = nullptr;
  ASSERT_EQ(DocFileCreate(&h, path.c_str()), 0);
  IchiDoc doc(f);
  const IchiDocInfo info = Info(80, 60);
  ASSERT_EQ(doc.Create(&h, info), 0);
  for (int n = 1; n <= lines; ++n) {
    std::vector<uint8_t> t, a;
    for (int c = 0; c < 39; ++c) {
      t.insert(t.end(), {0x88, uint8_t(0x9F + (n + c) % 90)});
      a.insert(a.end(), 2, uint8_t(c & 1));
    }
    t.insert(t.end(), {0xFE, 'A'});
    a.insert(a.end(), {0, 0});
    ASSERT_EQ(doc.PutLine(&h, t.data(), a.data(), int32_t(t.size()), false, 80, 60, n),
              int32_t(t.size()));
    t.pop_back();  // the hard space reads back as the line's end
    t.back() = 0x0A;
    written->push_back(t);
  }
  ASSERT_EQ(doc.Finish(&h, info), 0);
  ASSERT_EQ(DocFileClose(&h), 0);
}

TEST(IchitaroLayer, LongDocumentsTakeFurtherTableSections) {
  // Past the blocks the header's table covers (56, 120, 376): every character its own run.
  testsupport::TempDir dir;
  const int lines[3] = {300, 500, 1700};
  for (int k = 0; k < 3; ++k) {
    const IchiFormat& f = IchiFormatOf(kIds[k]);
    SCOPED_TRACE(f.ext);
    const std::string path = dir.file(std::string("l.") + f.ext);
    std::vector<std::vector<uint8_t>> written;
    ASSERT_NO_FATAL_FAILURE(WriteLongDocument(f, path, lines[k], &written));
    CBufFile* h = nullptr;
    const std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    EXPECT_GT(int(b.size() - 2048) / f.block, f.sec0Entries + f.secBlocks);
    // The second section's head names the blocks it covers.
    const size_t sec = 2048 + size_t(f.block) * size_t(f.sec0Entries);
    if (f.entryBytes == 4) {
      EXPECT_EQ(Le32(b, sec), uint32_t(f.sec0Entries + 3));
      EXPECT_EQ(Le32(b, sec + 4), uint32_t(f.sec0Entries + 2 + f.secEntries));
    } else {
      EXPECT_EQ(Le16(b, sec), f.sec0Entries + 1 + f.secBlocks);
      EXPECT_EQ(Le16(b, sec + 2), f.sec0Entries + f.secBlocks + f.secEntries);
    }
    ASSERT_EQ(DocFileOpenRead(&h, path.c_str()), 0);
    IchiDoc in(f);
    IchiDocInfo got{};
    ASSERT_EQ(in.ReadHeader(&h, &got), 0);
    ASSERT_EQ(in.OpenStreams(&h), 0);
    ASSERT_EQ(in.ReadFormat(&got), 0);
    std::vector<uint8_t> t, a;
    int kind;
    bool ruled;
    size_t n = 0;
    while (in.GetLine(got, &t, &a, 80, &kind, &ruled) > 0) {
      ASSERT_LT(n, written.size());
      ASSERT_EQ(t, written[n]) << n;
      EXPECT_EQ(a[2], 1) << n;
      ++n;
    }
    EXPECT_EQ(n, written.size());
    DocFileClose(&h);
  }
}

// A document file whose reads fail from the n-th on (every n over the reads a whole read
// makes): the reader fails at its header or its streams, never hands out the lines before
// the failure as the whole document.
TEST(IchitaroReadFail, ReaderReportsAFailedReadOfTheFile) {
  testsupport::TempDir dir;
  for (int k = 0; k < 3; ++k) {
    const IchiFormat& f = IchiFormatOf(kIds[k]);
    SCOPED_TRACE(f.ext);
    const std::string path = dir.file(std::string("l.") + f.ext);
    std::vector<std::vector<uint8_t>> written;
    ASSERT_NO_FATAL_FAILURE(WriteLongDocument(f, path, 1700, &written));
    // The reader's steps: 0 when all pass, else the number of the step that failed; *reads
    // the reads of the file it made.
    uint32_t reads = 0;
    auto read = [&](uint32_t failAt, size_t* lines) {
      *lines = 0;
      osfile::fault::Scope fault(osfile::kOpRead, failAt, osfile::kErrGenFailure);
      CBufFile* r = nullptr;
      EXPECT_EQ(DocFileOpenRead(&r, path.c_str()), 0);
      IchiDoc in(f);
      IchiDocInfo got{};
      int step = in.ReadHeader(&r, &got) != 0 ? 1 : in.OpenStreams(&r) != 0 ? 2
                 : in.ReadFormat(&got) != 0   ? 3 : 0;
      std::vector<uint8_t> t, a;
      int kind;
      bool ruled;
      while (step == 0 && in.GetLine(got, &t, &a, 80, &kind, &ruled) > 0) ++*lines;
      DocFileClose(&r);
      if (failAt == 0) reads = osfile::fault::Seen();
      return step;
    };
    size_t whole;
    ASSERT_EQ(read(0, &whole), 0);
    ASSERT_EQ(whole, 1700u);
    ASSERT_GE(reads, 3u);  // the file is read in several pages
    for (uint32_t failAt = 1; failAt <= reads; ++failAt) {
      SCOPED_TRACE(failAt);
      size_t n;
      EXPECT_NE(read(failAt, &n), 0) << n << " lines";
    }
  }
}

}  // namespace

namespace {

TEST_F(Ichitaro, FailedWritesAreReported) {
  for (const Kinds& k : kKinds) {
    SCOPED_TRACE(k.ext);
    // The header goes out first; the last blocks and the close at the end.
    for (uint32_t ops : {osfile::kOpWrite, osfile::kOpClose}) {
      osfile::fault::Scope fail(ops, 1);
      const int16_t r = Run(Block("ICHI", dir_.file("w.txt")), k.to);
      EXPECT_TRUE(r == -21 || r == -20) << r;
    }
  }
}

TEST_F(Ichitaro, BrokenDocumentsAreRefusedOrEndEarly) {
  ASSERT_EQ(Run(Block("ICHI", dir_.file("ok.txt")), LK_TOJBW), 0);
  const std::vector<uint8_t> good = testsupport::ReadFileBytes(dir_.file("ok.JBW"));
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    int16_t result;
  };
  const size_t fmt = 2048 + 4 * 512;
  const Case cases[] = {
      {"not DOC", 0, {'X'}, -11},
      {"text size differs from its stream", 0x600 + 16, {0x99}, -24},
      {"no text stream", 0x600 + 2, {7}, -24},
      {"width 0", fmt + 824, {0, 0}, -25},
      {"width 1", fmt + 824, {1, 0}, -25},
      // The text block chained to itself: the text ends where the block repeats.
      {"chain loop", 0x120, {1, 0, 0, 0}, 0},
      {"chain into the void", 0x120, {0xF0, 0xFF, 0, 0}, 0},
      {"no lines per page", fmt + 836, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + long(c.at));
    testsupport::WriteFileBytes(dir_.file("bad.JBW"), b);
    EXPECT_EQ(Run(Block("BAD", dir_.file("bad.JBW")), LK_FROMJBW), c.result);
  }
}

TEST_F(Ichitaro, ImportPicksTheReaderByExtension) {
  for (const Kinds& k : kKinds) {
    SCOPED_TRACE(k.ext);
    ASSERT_EQ(Run(Block("ICHI", dir_.file("x.txt")), k.to), 0);
    ASSERT_EQ(Run(Block("PICK", dir_.file(std::string("x.") + k.ext)), LK_FROMJXW), 0);
    EXPECT_EQ(LanwSelectedKind(), k.from);
  }
}

}  // namespace

namespace {

// JSW block scrambling as the format describes it: 16-bit little-endian words XORed with a
// shift register that starts at 0x62A9 ^ p and takes the feedback F(mode) ^ p whenever a
// set bit leaves it. Kept apart from the layer's own code on purpose.
void ScrambleJswBlock(uint8_t* b, size_t n, uint16_t p, int mode) {
  static const uint16_t kFeedback[3] = {0x7956, 0x4703, 0x0B71};
  uint16_t reg = 0x62A9 ^ p;
  const uint16_t fb = kFeedback[mode] ^ p;
  for (size_t i = 0; i + 1 < n; i += 2) {
    const uint16_t w = uint16_t(b[i] | b[i + 1] << 8) ^ reg;
    b[i] = uint8_t(w), b[i + 1] = uint8_t(w >> 8);
    const bool out = reg & 0x8000;
    reg = uint16_t(reg << 1);
    if (out) reg ^= fb;
  }
}

TEST_F(Ichitaro, HandWrittenDocumentsImport) {
  // The same document in each block format, picked by its extension. JSW skips a 0x1E
  // block whole and knows the TAB with 0x06 bytes, so its last line differs.
  struct Case {
    const char* hex;
    const char* file;
    const char* name;
    int16_t kind;
    bool scrambled;
    std::vector<uint16_t> last;
  };
  const std::vector<uint16_t> frame = {0x6863, 0x6864, 0x7A7A, 0x6865, 0x6A21, 0x673E};
  const Case cases[] = {
      {"hand.jbw.hex", "hand.JBW", "HANDB", LK_FROMJBW, false, frame},
      {"hand.jaw.hex", "hand.JAW", "HANDA", LK_FROMJAW, false, frame},
      {"hand.jsw.hex", "hand.JSW", "HANDS", LK_FROMJSW, true,
       {0x6A21, 0x6A21, 0x6865, 0x6A21, 0x673E}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes =
        DocTestFromHex(testsupport::SourceDir() + "/engine/document/tests/data/sets/" + c.hex);
    if (c.scrambled) {
      // Text, attribute runs and the format's two blocks, each read whole.
      ASSERT_EQ(bytes.size(), 2048u + 4 * 1024);
      const int modes[4] = {0, 1, 2, 2};
      for (int k = 0; k < 4; ++k)
        ScrambleJswBlock(bytes.data() + 2048 + 1024 * k, 1024, 230, modes[k]);
    }
    testsupport::WriteFileBytes(dir_.file(c.file), bytes);
    ASSERT_EQ(Run(Block(c.name, dir_.file(c.file)), LK_FROMJXW), 0);
    EXPECT_EQ(LanwSelectedKind(), c.kind);
    LwDocEntry e;
    const std::vector<uint16_t> u = Units(c.name, &e);
    const std::vector<std::vector<uint16_t>> lines = {
        // a underlined, the tab to column 8, b, completed to an even column.
        {0x6771, 0x6861, 0x6A21, 0x6A21, 0x6A21, 0x6A21, 0x6A21, 0x6A21, 0x6A21, 0x6862, 0x6A21,
         0x673E},
        // Double width and height, then the page break.
        {0x6747, 0x7341, 0x6759},
        // Double width with its shading, the half-width blank, two full-width blanks.
        {0x67D6, 0x6748, 0x67D6, 0x7A7A, 0x6A21, 0x6A21, 0x6021, 0x6021, 0x673E},
        // Thin horizontal pieces, the blank piece, a double vertical piece.
        {0x6B24, 0x6B24, 0x6A21, 0x6A21, 0x6B27, 0x673E},
        c.last,
    };
    int at = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      const int found = Find(std::vector<uint16_t>(u.begin() + at, u.end()), lines[k]);
      ASSERT_GE(found, 0) << "line " << k + 1;
      at += found + int(lines[k].size());
    }
    EXPECT_EQ(e.chars, 40);
    EXPECT_EQ(e.lines, 50);
    EXPECT_EQ(e.paper, 3);
    EXPECT_EQ(e.landscape, 1);
    EXPECT_EQ(e.vertical, 1);
    EXPECT_EQ(std::string(e.title, 4), "手書");
  }
}

}  // namespace
