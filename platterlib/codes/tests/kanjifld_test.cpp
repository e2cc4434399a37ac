/*
 * Checks whole text fields: Shift-JIS text is written into an office field with its shift codes
 * and read back, in a free form and in three fixed layouts, and NEC internal code is converted in
 * both directions. The helpers IbToSj and SjToIb run the free-form calls on a buffer with spare
 * marker bytes, so a test can see the result, the returned length and any byte written too far.
 * Fixed fields and internal code are called directly. Kind 3 depends on the tables from
 * LoadTables, and the last test depends on the special kanji and gaiji settings, which stay in
 * force until the next etcknj_bufinit or etcknj_bufterm.
 */
#include "platterlib/codes/kanjifld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codes_fixture.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/textutil.h"

namespace codestest {
namespace {

// The four extra '#' bytes are returned with the text, so the caller can check the byte behind the
// output. The library's return value goes to *rc.
std::string IbToSj(const std::string& field, int16_t outLen, int16_t kind, int16_t* rc) {
  std::string out(static_cast<size_t>(outLen) + 4, '#');
  *rc = ibtosj(out.data(), reinterpret_cast<const uint8_t*>(field.data()),
               static_cast<int16_t>(field.size()), outLen, kind);
  return out;
}

// Same scheme as IbToSj, with 0xEE as the marker because '#' could be taken for converted data.
std::string SjToIb(const std::string& text, int16_t fieldLen, int16_t kind, int16_t* rc) {
  std::string out(static_cast<size_t>(fieldLen) + 4, '\xEE');
  *rc = sjtoib(reinterpret_cast<uint8_t*>(out.data()), text.data(),
               static_cast<int16_t>(text.size()), fieldLen, kind);
  return out;
}

// "A亜1" in every kind's free-form field, and back.
TEST_F(CodesTest, FreeFormFieldsOfEveryKind) {
  LoadTables();
  const std::string text = Bytes("41 88 9F 31");
  // The wanted field is longer than the 4 bytes of text wherever the kind has shift codes. Kind 8
  // is the longest with 1 + 3 + 2 + 3 + 1 = 10 bytes, which still fits the 12 given below. Kinds 0
  // and 1 have no shift codes, and kind 0 converts 88 and 9F one byte at a time.
  struct { int16_t kind; const char* field; } rows[] = {
      {0, "C1 28 E1 F1"},
      {1, "C1 74 4F F1"},                         // internal code 6F 21, EBCDIC form
      {2, "C1 3F 75 F0 4F 3F 76 F1"},
      {3, "C1 0E 48 67 0F F1"},
      {4, "C1 38 B0 A1 29 F1"},
      {5, "C1 28 B0 A1 29 F1"},
      {6, "C1 0A 42 B0 A1 0A 41 F1"},
      {7, "C1 0A F0 B0 A1 0A F1 F1"},
      {8, "C1 1C 2D 00 30 21 1C 2E 00 F1"},
      {9, "C1 1B 4B 30 21 1B 48 F1"},
      {10, "C1 1B 81 02 30 21 F1"},
  };
  for (auto r : rows) {
    SCOPED_TRACE(r.kind);
    std::string want = Bytes(r.field);
    int16_t rc;
    std::string field = SjToIb(text, 12, r.kind, &rc);
    EXPECT_EQ(Hex(field.data(), want.size()), Hex(want));
    EXPECT_EQ(rc, static_cast<int16_t>(want.size()));
    EXPECT_EQ(static_cast<uint8_t>(field[want.size()]), 0xEE);
    // Back: the text, then blanks up to min(field length, output length).
    std::string out = IbToSj(want, 12, r.kind, &rc);
    EXPECT_EQ(rc, static_cast<int16_t>(want.size()));
    // The shift codes vanish on the way back and blanks take up their room. For kind 3 the field
    // has 6 bytes, so the 4 bytes of text are followed by 2 blanks and the returned length is 6,
    // not 12.
    std::string back = text + std::string(want.size() - text.size(), ' ');
    EXPECT_EQ(Hex(out.data(), back.size()), Hex(back));
    EXPECT_EQ(out[back.size()], '#');
  }
}

TEST_F(CodesTest, FreeFormEdges) {
  LoadTables();
  // A character is written if its run can still be closed. In field length 4, C1 0E 48 67 would
  // leave no byte for 0F, so the kanji is dropped and blanks fill up to min(3, 4) = 3. With length
  // 5 it fits exactly. A lead byte without its partner still opens and closes a run, which gives
  // 0E 0F with nothing between.
  struct { const char* name; const char* text; int16_t fieldLen; int16_t kind; const char* field; int16_t rc; } rows[] = {
      {"fill reaches only min(text, field)", "41 88 9F", 8, 3, "C1 0E 48 67 0F", 5},
      {"NUL ends the text", "41 00 42 43", 8, 3, "C1 40 40 40", 4},
      {"no room for SO, kanji and SI", "41 88 9F", 4, 3, "C1 40 40", 3},
      {"room for exactly SO kanji SI", "41 88 9F", 5, 3, "C1 0E 48 67 0F", 5},
      {"no room for JIS shift codes", "88 9F", 5, 9, "40 40", 2},
      {"second kanji does not fit", "88 9F 88 9F", 5, 3, "0E 48 67 0F", 4},
      {"lead byte at the end", "41 88", 6, 3, "C1 0E 0F", 3},
      {"two runs", "88 9F 41 88 9F", 12, 3, "0E 48 67 0F C1 0E 48 67 0F", 9},
      {"kind 10 counts the run", "88 9F 88 9F 41", 12, 10, "1B 81 04 30 21 30 21 C1", 8},
      {"kind 10 count stops at the field", "88 9F 88 9F 88 9F", 7, 10, "1B 81 04 30 21 30 21", 7},
      {"kind 3 without tables", "41", 4, 3, "", 0},
      {"no such kind", "41", 4, 11, "", 0},
      {"empty text", "", 4, 3, "", 0},
  };
  for (auto r : rows) {
    SCOPED_TRACE(r.name);
    // The row is recognised by its name, so the text here, in the table and below must stay the
    // same. The tables are dropped for this row and loaded again afterwards, because later checks
    // need them.
    if (std::string(r.name) == "kind 3 without tables") kan_term();
    int16_t rc;
    std::string want = Bytes(r.field);
    std::string field = SjToIb(Bytes(r.text), r.fieldLen, r.kind, &rc);
    EXPECT_EQ(rc, r.rc);
    EXPECT_EQ(Hex(field.data(), want.size()), Hex(want));
    EXPECT_EQ(static_cast<uint8_t>(field[std::max<size_t>(want.size(), r.rc)]), 0xEE);
    if (std::string(r.name) == "kind 3 without tables") LoadTables();
  }

  // The returned length is min(field, output), with blanks after the text. Half a character at the
  // end of the field is dropped, and a kanji that meets one free output byte leaves a blank there.
  // For kind 10 an odd count of 3 covers one whole character, after which C1 is read as a single
  // byte again.
  struct { const char* name; const char* field; int16_t outLen; int16_t kind; const char* out; int16_t rc; } back[] = {
      {"SO kanji SI into 10", "0E 48 67 0F", 10, 3, "88 9F 20 20", 4},
      {"output shorter than the field", "C1 0E 48 67 0F", 2, 3, "41 20", 2},
      {"kanji does not fit the output", "0E 48 67 0F", 1, 3, "20", 1},
      {"run cut by the field end", "0E 48 67 48", 8, 3, "88 9F 20 20", 4},
      {"control bytes become blanks", "05 C1 15", 3, 0, "20 41 20", 3},
      {"unmapped IBM code: blanks", "0E 41 59 0F", 4, 3, "20 20 20 20", 4},
      {"kind 10 ends by count", "1B 81 02 30 21 C1", 6, 10, "88 9F 41 20 20 20", 6},
      {"kind 10 odd count", "1B 81 03 30 21 C1", 6, 10, "88 9F 41 20 20 20", 6},
      {"kind 10 zero count", "1B 81 00 C1", 4, 10, "41 20 20 20", 4},
      {"JIPS shift-in cut short", "C1 3F", 4, 2, "41 20", 2},
      {"no such kind", "C1", 4, 12, "", 0},
  };
  for (auto r : back) {
    SCOPED_TRACE(r.name);
    int16_t rc;
    std::string want = Bytes(r.out);
    std::string out = IbToSj(Bytes(r.field), r.outLen, r.kind, &rc);
    EXPECT_EQ(rc, r.rc);
    EXPECT_EQ(Hex(out.data(), want.size()), Hex(want));
    // For the unknown kind the wanted text is empty, so this looks at the first byte and shows
    // that nothing was written.
    EXPECT_EQ(out[want.size()], '#');
  }
}

TEST_F(CodesTest, LongKind10RunsAreSplit) {
  LoadTables();
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\x88\x9F";
  int16_t rc;
  std::string field = SjToIb(text, 500, 10, &rc);
  // The count of a run is one byte and a character takes two, so 254 is the largest even count it
  // can hold. The 200 characters are split into 127 and 73, and 3 + 254 + 3 + 146 = 406.
  ASSERT_EQ(rc, 406);  // two runs: 254 and 146 bytes
  EXPECT_EQ(Hex(field.data(), 3), "1B81FE");
  // The second shift-in starts behind the first one and its 254 bytes, at 3 + 254 = 257. Its count
  // 0x92 is 146.
  EXPECT_EQ(Hex(field.data() + 257, 3), "1B8192");
  std::string out = IbToSj(field.substr(0, 406), 406, 10, &rc);
  // The output is 406 bytes long but the text is 400. The last 6 bytes replace the two shift-ins
  // and are left out of the comparison.
  EXPECT_EQ(out.substr(0, 400), text);
}

TEST_F(CodesTest, FixedKanjiFields) {
  LoadTables();
  // In layouts 1 and 2 the field length includes the shift codes: 6 bytes of kind 3 hold 4 bytes
  // of characters, so the third kanji is cut. Layout 3 has no shift codes. An odd length is
  // rounded down, 5 to 4, and kind 10 stores the room for characters as its count, 7 - 3 = 4,
  // blanks included. Kind 9 needs 4 bytes for its codes, so length 3 gives -1.
  struct { const char* name; int16_t kind, layout; const char* text; int16_t fieldLen; const char* field; int16_t rc; } to[] = {
      {"layout 1, empty text", 3, 1, "", 6, "0E 40 40 40 40 0F", 6},
      {"layout 1", 3, 1, "88 9F", 6, "0E 48 67 40 40 0F", 6},
      {"layout 2", 3, 2, "88 9F 88 9F 88 9F", 6, "0E 48 67 48 67 0F", 6},
      {"layout 3", 3, 3, "88 9F", 6, "48 67 40 40 40 40", 6},
      {"odd field", 3, 3, "88 9F", 5, "48 67 40 40", 4},
      {"JIS layout 1", 9, 1, "88 9F", 8, "1B 4B 30 21 21 21 1B 48", 8},
      {"JEF blank", 4, 3, "", 2, "40 40", 2},
      {"KEIS", 6, 1, "88 9F", 6, "0A 42 B0 A1 0A 41", 6},
      {"kind 10 count in the shift-in", 10, 1, "88 9F", 7, "1B 81 04 30 21 21 21", 7},
      {"field too short", 9, 1, "", 3, "", -1},
      {"no such kind", 11, 3, "", 4, "", -2},
      {"kind 0", 0, 3, "41 42", 4, "C1 C2 40 40", 4},
      {"kind 1", 1, 3, "88 9F", 4, "74 4F 79 4F", 4},   // the blank in internal code 60 21
  };
  for (auto r : to) {
    SCOPED_TRACE(r.name);
    std::string text = Bytes(r.text), want = Bytes(r.field);
    std::string field(static_cast<size_t>(r.fieldLen) + 2, '\xEE');
    // The field length comes before the text length here, the reverse of sjtoib. Both are int16_t,
    // so the compiler does not notice a swap.
    int16_t rc = sjtoib_f(reinterpret_cast<uint8_t*>(field.data()), text.data(), r.fieldLen,
                          static_cast<int16_t>(text.size()), r.kind, r.layout, 0);
    EXPECT_EQ(rc, r.rc);
    EXPECT_EQ(Hex(field.data(), want.size()), Hex(want));
    // After an error the wanted field is empty and this is the first byte, which must be
    // untouched. For the odd field it is the fifth byte, which is left over.
    EXPECT_EQ(static_cast<uint8_t>(field[want.size()]), 0xEE);
  }
  kan_term();
  uint8_t f[4];
  EXPECT_EQ(sjtoib_f(f, "", 4, 0, 3, 3, 0), -3);
  LoadTables();

  // The output length covers the characters alone, and layouts 1 and 2 add blanks for the shift
  // codes. In layout 1 they stand where the codes stood: kind 9 gives 2 + 2 + 2 = 6 for an output
  // length of 2. Layout 2 puts them all at the end. Kind 10 has no shift-out bytes, so it adds 3
  // and not 6.
  struct { const char* name; int16_t kind, layout; const char* field; int16_t outLen; const char* out; int16_t rc; } from[] = {
      {"layout 1", 3, 1, "0E 48 67 40 40 0F", 4, "20 88 9F 81 40 20", 6},
      {"layout 1, wide output", 3, 1, "0E 48 67 0F", 8, "20 88 9F 81 40 81 40 81 40 20", 10},
      {"layout 2", 3, 2, "0E 48 67 48 67 0F", 4, "88 9F 88 9F 20 20", 6},
      {"layout 2, wide output", 3, 2, "0E 48 67 48 67 0F", 6, "88 9F 88 9F 81 40 20 20", 8},
      {"layout 3", 3, 3, "48 67 40 40", 6, "88 9F 81 40 81 40", 6},
      {"layout 3, odd output", 3, 3, "48 67 48 67", 3, "88 9F", 2},
      {"JIS layout 1", 9, 1, "1B 4B 30 21 1B 48", 2, "20 20 88 9F 20 20", 6},
      {"kind 10 layout 1: no blanks for a shift-out", 10, 1, "1B 81 02 30 21", 2, "20 20 20 88 9F", 5},
      {"kind 10 layout 2", 10, 2, "1B 81 02 30 21", 2, "88 9F 20 20 20", 5},
      {"field shorter than its shift codes", 3, 1, "0E", 4, "20 81 40 81 40 20", 6},
      {"kind 0", 0, 3, "C1 C2", 4, "41 42 20 20", 4},
      {"kind 1", 1, 3, "74 4F", 4, "88 9F 81 40", 4},
      {"no such kind", 11, 3, "C1 C2", 4, "", 0},
  };
  for (auto r : from) {
    SCOPED_TRACE(r.name);
    std::string field = Bytes(r.field), want = Bytes(r.out);
    // The call can write more than outLen bytes, since blanks for the shift codes come on top. A
    // caller has to size its buffer for both; here 8 extra bytes cover them and leave room for the
    // marker.
    std::string out(static_cast<size_t>(r.outLen) + 8, '#');
    // As with sjtoib_f, the two lengths are in the opposite order to the free-form call: output
    // first, then field.
    int16_t rc = ibtosj_f(out.data(), reinterpret_cast<const uint8_t*>(field.data()), r.outLen,
                          static_cast<int16_t>(field.size()), r.kind, r.layout);
    EXPECT_EQ(rc, r.rc);
    EXPECT_EQ(Hex(out.data(), want.size()), Hex(want));
    EXPECT_EQ(out[std::max<int>(rc, 0)], '#');  // nothing past what it reports
  }
}

// NEC internal code and JIPS(E): no outside peer, so vectors made from the code's own rules.
TEST_F(CodesTest, InternalCodeAndJipsVectors) {
  // The rows sit at the edges of the mapping. The first byte is the JIS row plus 3F up to row 3D,
  // plus 40 for 3E, plus 41 from 3F to 5E, and plus 81 from 5F on. So 30 becomes 6F, and 7D is
  // left out between 7C and 7E.
  struct { const char* sjis; int16_t flag; const char* internal; } rows[] = {
      {"81 40", 0, "60 21"},   // row 21 -> 60
      {"8F 40", 0, "7C 21"},   // row 3D -> 7C
      {"8F 9F", 0, "7E 21"},   // row 3E -> 7E
      {"90 40", 0, "80 21"},   // row 3F -> 80
      {"9F FC", 0, "9F 7E"},   // row 5E -> 9F
      {"E0 40", 0, "E0 21"},   // row 5F -> E0
      {"EF FC", 0, "FF 7E"},   // row 7E -> FF
      {"88 9F", 0, "6F 21"},
      {"88 9F", 1, "74 4F"},   // EBCDIC form
      {"41 42", 0, "41 42"},
      {"41 42", 1, "C1 C2"},
  };
  for (auto r : rows) {
    SCOPED_TRACE(r.sjis);
    std::string s = Bytes(r.sjis), want = Bytes(r.internal);
    uint8_t out[2];
    EXPECT_EQ(sjtoint(out, s.data(), 2, r.flag), 2);
    EXPECT_EQ(Hex(out, 2), Hex(want));
    char back[2];
    EXPECT_EQ(inttosj(back, out, 2, r.flag), 2);
    EXPECT_EQ(Hex(back, 2), Hex(s));
    uint8_t j[2] = {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1])};
    // ASCII pairs have no JIS form, so the path through sjtoj is tried for double-byte rows alone.
    // It has to reach the same internal code as sjtoint.
    if (static_cast<uint8_t>(s[0]) >= 0x81) {
      sjtoj(j);
      uint8_t ic[2] = {j[0], j[1]};
      jCodetoiCode(ic, 2, r.flag);
      EXPECT_EQ(Hex(ic, 2), Hex(want));
      iCodetojCode(ic, 2, r.flag);
      EXPECT_EQ(Hex(ic, 2), Hex(j, 2));
    }
  }
  struct { const char* field; int16_t flag; const char* sjis; } in[] = {
      {"79 4F", 1, "81 40"},          // internal 60 21 in EBCDIC form
      {"60 A1", 0, "81 94"},          // second byte A1-FE: ＃
      {"7D 41 42", 0, "7D 41 42"},    // 7D is not a first byte
      {"C1 C2 C3", 1, "41 42 43"},    // last single byte converted too
      {"6F", 0, "6F"},                // a lone first byte at the end stays
  };
  for (auto r : in) {
    std::string f = Bytes(r.field), want = Bytes(r.sjis);
    // The output is as long as the field, because this conversion replaces bytes and adds or
    // removes none.
    std::string out(f.size(), '#');
    inttosj(out.data(), reinterpret_cast<const uint8_t*>(f.data()), static_cast<int16_t>(f.size()), r.flag);
    EXPECT_EQ(Hex(out), Hex(want)) << r.field;
  }
  // The column which picks the function: 1 is sjtoint, 2 is sjtoint2 and 3 is sjtoint3. In the
  // second row the brace 7B turns into a blank along with the upper-casing, which sjtoint does and
  // the other two do not.
  struct { const char* text; int16_t flag; int which; const char* internal; } st[] = {
      {"61 62 00 78", 1, 1, "C1 C2 40 40"},   // upper-cased; NUL blanks the rest
      {"61 7B 00", 0, 1, "41 20 00"},             // ASCII form leaves a last NUL
      {"61 62 00 78", 1, 2, "57 59 00 A0"},   // sjtoint2: no upper-casing, NUL converted
      {"61 00", 1, 2, "57 00"},               // sjtoint2: a last NUL converted too
      {"61 00 62", 0, 3, "61 20 20"},         // sjtoint3: NUL rule kept
      {"41 00", 1, 1, "C1 40"},               // last single NUL: blank
  };
  for (auto r : st) {
    std::string t = Bytes(r.text), want = Bytes(r.internal);
    std::string out(t.size(), '#');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    int16_t n = static_cast<int16_t>(t.size());
    int16_t rc = r.which == 1 ? sjtoint(o, t.data(), n, r.flag)
                 : r.which == 2 ? sjtoint2(o, t.data(), n, r.flag) : sjtoint3(o, t.data(), n, r.flag);
    EXPECT_EQ(rc, n);
    EXPECT_EQ(Hex(out), Hex(want)) << r.text;
  }
  uint8_t jp[3] = {0x30, 0x31, 0x41};
  // Length 3 holds one whole pair and a single byte. The pair 30 31 becomes F0 F1, and the odd 41
  // stays as it is instead of becoming C1.
  jCodetojpCode(jp, 3);
  EXPECT_EQ(Hex(jp, 3), "F0F141");
  jpCodetojCode(jp, 2);
  EXPECT_EQ(Hex(jp, 3), "303141");
}

TEST_F(CodesTest, InternalCodeGaijiAndSpecialKanji) {
  testsupport::TempDir dir;
  std::string path = dir.file("SITE.KTB");
  // Office code 75 21 <-> Shift-JIS F0 40 (the internal code of JIS 3621 is 75 21).
  testsupport::WriteFileBytes(path, MakeKtb({{0xF040, 0x7521}}));
  char out[2];
  const uint8_t stored[2] = {0x75, 0x21};
  // With no table in use, first byte 75 means JIS row 36, which gives 8B 9F. Once the table is
  // loaded the stored bytes are looked up as they are, ahead of that mapping, and the same field
  // reads as F0 40.
  inttosj(out, stored, 2, 0);
  EXPECT_EQ(Hex(out, 2), "8B9F");  // plain JIS 3621
  ASSERT_EQ(etcknj_bufinit(path.c_str(), 2, 0, 0, 0), 0);  // mode 1 table, office -> PC
  inttosj(out, stored, 2, 0);
  EXPECT_EQ(Hex(out, 2), "F040");
  ASSERT_EQ(etcknj_bufinit(path.c_str(), 1, 0, 0, 0), 0);  // Shift-JIS -> office
  uint8_t ic[2];
  sjtoint(ic, "\xF0\x40", 2, 1);
  EXPECT_EQ(Hex(ic, 2), "7521");  // kept as found
  // The flag changes what happens to a code from the table. With 1 the 75 21 goes into the field
  // directly; with 0 row 75 is mapped like a JIS row, 75 + 81 = F6.
  sjtoint(ic, "\xF0\x40", 2, 0);
  EXPECT_EQ(Hex(ic, 2), "F621");  // found code taken as JIS 75 21
  sjtoint3(ic, "\xF0\x40", 2, 0);
  EXPECT_EQ(Hex(ic, 2), "7F21");  // general mapping only: JIS 7F21, row 7F has no internal form
  etcknj_bufterm();

  // Gaiji: JIS 79 21 is internal FA 21.
  const uint8_t gaiji[2] = {0xFA, 0x21};
  // FA less 81 is row 79, which is the office start, so the code moves to 7F 21 and becomes F0 40.
  // With handling 2 it is replaced instead.
  etcknj_bufinit(nullptr, 0, 0x7921, 0, 1);
  inttosj(out, gaiji, 2, 0);
  EXPECT_EQ(Hex(out, 2), "F040");
  etcknj_bufinit(nullptr, 0, 0x7921, 0, 2);
  inttosj(out, gaiji, 2, 0);
  EXPECT_EQ(Hex(out, 2), "81AC");
  uint8_t j[2] = {0xFA, 0x21};
  // The replacement also applies when the result stays in JIS, and 22 2E is the same character as
  // 81 AC.
  iCodetojCode(j, 2, 0);
  EXPECT_EQ(Hex(j, 2), "222E");  // 〓 in JIS
}

}  // namespace
}  // namespace codestest
