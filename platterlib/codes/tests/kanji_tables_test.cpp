// The table-driven field routines against the plain per-character ones, under every setting
// the tables fold in: kinds, substitution, special-kanji tables (also one out of order),
// code-table files and the code kind; and the tables made again when a setting changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codes_fixture.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/tests/kanji_reference.h"
#include "testsupport/testsupport.h"

namespace codestest {
namespace {

uint32_t Next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Record bytes that hit the shift codes of the kind, kanji of several ranges and controls.
std::vector<uint8_t> OfficeBytes(uint32_t& seed, int16_t kind, int len) {
  static const uint8_t kCodes[] = {0x0E, 0x0F, 0x3F, 0x75, 0x76, 0x38, 0x28, 0x29, 0x0A, 0x42,
                                   0x41, 0xF0, 0xF1, 0x1C, 0x2D, 0x2E, 0x00, 0x1B, 0x4B, 0x48,
                                   0x81, 0x40, 0x67, 0x6B, 0x76, 0xDC, 0x79, 0x21};
  std::vector<uint8_t> v;
  while (static_cast<int>(v.size()) < len) {
    uint32_t r = Next(seed) % 8;
    if (r < 3) {
      v.push_back(kCodes[Next(seed) % sizeof kCodes]);
    } else if (r < 5 && kind >= 2) {
      uint8_t in[3];
      int n = kio_in_set(in, kind);
      if (kind == KC_JISCOUNT) in[2] = static_cast<uint8_t>(Next(seed) % 12);
      v.insert(v.end(), in, in + n);
    } else if (r < 6 && kind >= 2) {
      uint8_t out[3];
      int n = kio_out_set(out, kind);
      v.insert(v.end(), out, out + n);
    } else {
      v.push_back(static_cast<uint8_t>(Next(seed)));
    }
  }
  v.resize(static_cast<size_t>(len));
  return v;
}

// Shift-JIS text: single bytes, kanji, special and gaiji codes, NULs, a lead byte alone.
std::string SjisText(uint32_t& seed, int len) {
  static const uint16_t kPairs[] = {0x8140, 0x88A0, 0x8D82, 0x8760, 0x879A, 0xF040, 0xF041,
                                    0x8194, 0x81AC, 0xEAA4, 0x9FFC, 0x8A7F};
  std::string s;
  while (static_cast<int>(s.size()) < len) {
    uint32_t r = Next(seed) % 6;
    if (r < 2) {
      uint16_t p = kPairs[Next(seed) % (sizeof kPairs / sizeof kPairs[0])];
      s += static_cast<char>(p >> 8);
      s += static_cast<char>(p & 0xFF);
    } else if (r < 3) {
      s += static_cast<char>(0x81 + Next(seed) % 0x1F);
      s += static_cast<char>(Next(seed));
    } else if (r < 4) {
      s += static_cast<char>(Next(seed) % 3 == 0 ? 0 : 'A' + Next(seed) % 26);
    } else {
      s += static_cast<char>(Next(seed));
    }
  }
  s.resize(static_cast<size_t>(len));
  return s;
}

// Runs every routine both ways on one input and compares results and every byte of the
// buffers (filled with a mark first, so bytes written beyond a result count too).
void Compare(const std::vector<uint8_t>& field, const std::string& text, int16_t outLen,
             int16_t kind) {
  const int16_t m = static_cast<int16_t>(field.size());
  const int16_t t = static_cast<int16_t>(text.size());
  const size_t room = static_cast<size_t>(outLen) + 8;
  {
    std::string a(room, '#'), b(room, '#');
    int16_t ra = kanjiref::Ibtosj(a.data(), field.data(), m, outLen, kind);
    int16_t rb = ibtosj(b.data(), field.data(), m, outLen, kind);
    ASSERT_EQ(ra, rb) << "ibtosj";
    ASSERT_EQ(Hex(a), Hex(b)) << "ibtosj";
    std::string c(room, '#');
    int32_t written = ibtosj_run(c.data(), field.data(), m, outLen, kind);
    ASSERT_LE(written, ra) << "ibtosj_run";
    ASSERT_EQ(Hex(c.data(), static_cast<size_t>(written)), Hex(b.data(), static_cast<size_t>(written)));
    // Beyond the result length nothing is touched; between, ibtosj has only its blank fill.
    ASSERT_EQ(c.find_first_not_of('#', static_cast<size_t>(std::max<int16_t>(ra, 0))), std::string::npos);
    for (size_t k = static_cast<size_t>(written); k < static_cast<size_t>(ra); ++k)
      ASSERT_EQ(b[k], ' ') << "only blank fill after what ibtosj_run writes";
  }
  for (bool v2 : {false, true}) {
    std::string a(room, '\xEE'), b(room, '\xEE');
    auto* pa = reinterpret_cast<uint8_t*>(a.data());
    auto* pb = reinterpret_cast<uint8_t*>(b.data());
    int16_t ra = kanjiref::Sjtoib(pa, text.data(), t, outLen, kind, v2);
    int16_t rb = v2 ? sjtoib2(pb, text.data(), t, outLen, kind) : sjtoib(pb, text.data(), t, outLen, kind);
    ASSERT_EQ(ra, rb) << "sjtoib v2=" << v2;
    ASSERT_EQ(Hex(a), Hex(b)) << "sjtoib v2=" << v2;
    if (!v2) {
      std::string c(room, '\xEE');
      int32_t rc = sjtoib_run(reinterpret_cast<uint8_t*>(c.data()), text.data(), t, outLen, kind);
      ASSERT_EQ(rc, ra) << "sjtoib_run";
      ASSERT_EQ(Hex(c), Hex(a)) << "sjtoib_run";
    }
  }
  for (int16_t layout : {1, 2, 3}) {
    std::string a(room, '#'), b(room, '#');
    int16_t ra = kanjiref::IbtosjF(a.data(), field.data(), outLen, m, kind, layout);
    int16_t rb = ibtosj_f(b.data(), field.data(), outLen, m, kind, layout);
    ASSERT_EQ(ra, rb) << "ibtosj_f layout " << layout;
    ASSERT_EQ(Hex(a), Hex(b)) << "ibtosj_f layout " << layout;
    for (int16_t mode : {0, 1}) {
      std::string c(room, '\xEE'), d(room, '\xEE');
      int16_t rc = kanjiref::SjtoibF(reinterpret_cast<uint8_t*>(c.data()), text.data(), outLen,
                                     t, kind, layout, mode);
      int16_t rd = sjtoib_f(reinterpret_cast<uint8_t*>(d.data()), text.data(), outLen, t, kind,
                            layout, mode);
      ASSERT_EQ(rc, rd) << "sjtoib_f layout " << layout;
      ASSERT_EQ(Hex(c), Hex(d)) << "sjtoib_f layout " << layout;
    }
  }
}

void CompareMany(uint32_t seed, int rounds) {
  for (int16_t kind = 0; kind <= 11; ++kind) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    for (int r = 0; r < rounds; ++r) {
      // Short fields and ones long enough for several 16-byte windows.
      const int len = static_cast<int>(Next(seed) % (r % 2 ? 48 : 100));
      const int16_t outLen = static_cast<int16_t>(Next(seed) % (r % 3 ? len + 6 : 104));
      std::vector<uint8_t> field = OfficeBytes(seed, kind, len);
      std::string text = SjisText(seed, len);
      ASSERT_NO_FATAL_FAILURE(Compare(field, text, outLen, kind)) << "round " << r;
    }
  }
}

// Fields laid out as converters meet them: stretches of single bytes and kanji runs, the
// shift codes in turn, whole fields converted (output at least as long as the field). The
// lengths reach past the 64-byte halves of the shift-code masks; the cases take the last
// run open (ending on a pair or on a lone byte), a shift-in as the last byte, empty runs and
// stretches, a shift code on either side of byte 64, and pair bytes equal to a shift code
// (a shift-out inside a pair, left to the byte-exact walk); fields of single bytes only; the
// output over the field itself.
TEST_F(CodesTest, WholeFieldsWithShiftCodesInTurn) {
  LoadTables();
  uint32_t seed = 0x5EED1234;
  static const uint8_t kSingles[] = {0x40, 0xC1, 0xF0, 0x4B, 0x00, 0x0A, 0x81, 0x6B, 0xFF};
  int checked = 0;
  // Both builds of the whole-field converters where the processor has the wide one.
  for (const bool baseline : {false, true})
  for (int16_t kind = 2; kind <= 9; ++kind) {
    codes::ForceBaselineSimd(baseline);
    uint8_t in[3], out[3];
    if (kio_in_set(in, kind) != 1 || kio_out_set(out, kind) != 1) continue;
    SCOPED_TRACE(testing::Message() << "kind " << kind << (baseline ? ", baseline build" : ""));
    codes::FieldToSjis toSjis;
    for (int len = 14; len <= 132; ++len) {
      for (int variant = 0; variant < 10; ++variant) {
        std::vector<uint8_t> field;
        // A shift code placed at byte 63 or 64 in some variants.
        const int codeAt = variant == 5 ? 63 : variant == 6 ? 64 : -1;
        bool run = false;
        while (static_cast<int>(field.size()) < len) {
          const int here = static_cast<int>(field.size());
          if (variant >= 8) {  // single bytes only, office blanks from the middle on
            field.push_back(here > len / 2 ? 0x40 : kSingles[Next(seed) % sizeof kSingles]);
          } else if (here == codeAt || Next(seed) % 5 == 0) {
            field.push_back(run ? out[0] : in[0]);
            run = !run;
          } else if (run) {
            uint8_t a = static_cast<uint8_t>(0x41 + Next(seed) % 0xBE);
            uint8_t b = static_cast<uint8_t>(0x41 + Next(seed) % 0xBE);
            if (variant == 7 && Next(seed) % 9 == 0) b = out[0];  // a shift-out inside a pair
            if (variant == 4 && Next(seed) % 9 == 0) a = in[0];   // a shift-in as pair byte
            field.push_back(a);
            field.push_back(b);
          } else {
            field.push_back(kSingles[Next(seed) % sizeof kSingles]);
          }
        }
        field.resize(static_cast<size_t>(len));
        if (variant == 1) field.back() = in[0];                         // shift-in last
        if (variant == 2 && len > 3) field[static_cast<size_t>(len - 3)] = in[0];  // open, one byte
        if (variant == 3 && len > 4) field[static_cast<size_t>(len - 4)] = in[0];  // open, a pair + one
        for (int16_t outLen : {static_cast<int16_t>(len), static_cast<int16_t>(len + 5)}) {
          const size_t room = static_cast<size_t>(outLen) + 8;
          std::string a(room, '#'), b(room, '#'), c(room, '#');
          const int16_t m = static_cast<int16_t>(len);
          const int16_t ra = kanjiref::Ibtosj(a.data(), field.data(), m, outLen, kind);
          ASSERT_EQ(ibtosj(b.data(), field.data(), m, outLen, kind), ra) << Hex(field.data(), field.size());
          ASSERT_EQ(Hex(b), Hex(a)) << Hex(field.data(), field.size());
          ASSERT_EQ(toSjis.Convert(c.data(), field.data(), m, outLen, kind), ra) << Hex(field.data(), field.size());
          ASSERT_EQ(Hex(c), Hex(a)) << Hex(field.data(), field.size());
          ++checked;
        }
        // In place (the output over the field itself): the same bytes.
        std::vector<uint8_t> a(field.size() + 8, '#'), b(field);
        const int16_t m = static_cast<int16_t>(len);
        kanjiref::Ibtosj(reinterpret_cast<char*>(a.data()), field.data(), m, m, kind);
        ASSERT_EQ(toSjis.Convert(reinterpret_cast<char*>(b.data()), b.data(), m, m, kind), m);
        ASSERT_EQ(Hex(b.data(), b.size()), Hex(a.data(), field.size())) << "in place";
      }
    }
  }
  codes::ForceBaselineSimd(false);
  EXPECT_GT(checked, 1000);
}

TEST_F(CodesTest, TablesGiveWhatThePlainRoutinesGive) {
  testsupport::TempDir dir;
  const std::string ktb = dir.file("SITE.KTB");
  // Entries over IBM.TBL codes, a built-in IBM and JEF pair, gaiji; one table out of order,
  // which the table's own search misses in part.
  testsupport::WriteFileBytes(
      ktb, MakeKtb({{0xF040, 0x7921}, {0x8D82, 0x676B}, {0x8760, 0x76DC}, {0x88A0, 0x4541}}));
  std::vector<uint8_t> unordered = {'E', 'T', 'K', 4, 0,  0x40, 0xF0, 0x21, 0x79, 0xA0, 0x88,
                                    0x41, 0x45, 0x60, 0x87, 0xDC, 0x76, 0x82, 0x8D, 0x6B, 0x67};
  for (int i = 0; i < 16; ++i) unordered.push_back(0);
  const std::string bad = dir.file("UNORD.KTB");
  testsupport::WriteFileBytes(bad, unordered);
  // Code-table files with departures from the built-in tables.
  std::vector<uint8_t> etoa(262), atoe(262);
  std::memcpy(etoa.data(), "IBETOA", 6);
  std::memcpy(atoe.data(), "IBATOE", 6);
  for (int i = 0; i < 256; ++i) {
    etoa[6 + i] = codes::kEbcdicToAscii[(i + 7) & 0xFF];
    atoe[6 + i] = codes::kAsciiToEbcdic[i ^ 0x21];
  }
  testsupport::WriteFileBytes(dir.file("QBNETOA.TBL"), etoa);
  testsupport::WriteFileBytes(dir.file("QBNATOE.TBL"), atoe);
  const std::string folder = dir.file("");

  struct Setting {
    const char* name;
    bool tables;
    int16_t subst;
    const std::string* ktbFile;
    int16_t mode;
    bool codeFiles;
    int16_t codeKind;
  } settings[] = {
      {"no kanji tables", false, 0, nullptr, 0, false, 0},
      {"plain", true, 0, nullptr, 0, false, 0},
      {"substitution", true, 1, nullptr, 0, false, 0},
      {"block A in use", true, 0, &ktb, 1, false, 0},
      {"block B in use, gaiji mode 2", true, 1, &ktb, 4, false, 0},
      {"table out of order", true, 0, &bad, 2, false, 0},
      {"code-table files", true, 0, nullptr, 0, true, 0},
      {"code kind 1", true, 1, &ktb, 3, true, 1},
  };
  uint32_t seed = 0x2468ACE1;
  for (const auto& s : settings) {
    SCOPED_TRACE(s.name);
    codes::ResetState();
    if (s.tables) LoadTables();
    nxfm_set(s.subst);
    if (s.ktbFile) {
      ASSERT_EQ(etcknj_bufinit(s.ktbFile->c_str(), s.mode, 0x7921, 0, 1), 0);
    }
    if (s.codeFiles) code_tblset(folder.c_str(), 1);
    code_init(s.codeKind);
    CompareMany(seed, 60);
  }
}

TEST_F(CodesTest, TablesFollowEveryChangeOfTheSettings) {
  LoadTables();
  const uint8_t field[] = {0x0E, 0x67, 0x6B, 0x45, 0x41, 0x0F, 0x02};
  auto convert = [&] {
    char out[8] = {};
    ibtosj(out, field, 7, 7, KC_IBM);
    return Hex(out, 7);
  };
  auto back = [&](const char* text, int16_t len) {
    uint8_t out[8] = {};
    sjtoib(out, text, len, 6, KC_IBM);
    return Hex(out, 6);
  };
  const std::string plain = convert();
  EXPECT_EQ(plain.substr(0, 4), "8D82");  // the built-in IBM pair
  EXPECT_EQ(plain.substr(12), "20");      // the control byte as a blank
  testsupport::TempDir dir;
  const std::string ktb = dir.file("SITE.KTB");
  testsupport::WriteFileBytes(ktb, MakeKtb({{0xF040, 0x676B}, {0x8D82, 0x4541}}));
  // Block B now maps 676B; block A then 8D82 back to 4541.
  ASSERT_EQ(etcknj_bufinit(ktb.c_str(), 2, 0, 0, 0), 0);
  EXPECT_EQ(convert().substr(0, 4), "F040");
  ASSERT_EQ(knjlod(ktb.c_str(), 0), 0);
  EXPECT_EQ(back("\x8D\x82", 2), "0E45410F0000");
  EXPECT_EQ(SetGaijiMode(0), 1);
  EXPECT_NE(back("\x8D\x82", 2).substr(2, 4), "4541");
  EXPECT_EQ(convert(), plain);
  SetGaijiMode(1);
  // An edit through the table's address counts from the next conversion on.
  uint8_t* t = get_knjptr();
  ASSERT_NE(t, nullptr);
  t[5 + 2] = 0x42;  // the first entry's office code, low byte first: 4542
  EXPECT_EQ(back("\x8D\x82", 2), "0E45420F0000");
  etcknj_bufterm();
  EXPECT_EQ(convert(), plain);
  kan_term();
  char out[8] = {'#'};
  EXPECT_EQ(ibtosj(out, field, 7, 7, KC_IBM), 0);
  EXPECT_EQ(out[0], '#');
}

}  // namespace
}  // namespace codestest
