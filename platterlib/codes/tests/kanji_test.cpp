/*
 * Checks conversion of two-byte characters between office codes and Shift-JIS, from the shift
 * codes around a run up to tables read from disk. Most tests walk an array of rows, feed each
 * row's bytes to the library and compare the result as hex text. The library keeps state between
 * calls: the loaded tables, the substitution flag, the special kanji table with its mode, and the
 * gaiji start settings. The tests therefore set this state before a check and drop it with
 * kan_term, extknj_term or etcknj_bufterm, and the order of those calls is part of what is
 * checked. MakeKtb builds the special kanji files in memory.
 */
#include "platterlib/codes/kanji.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codes_fixture.h"
#include "platterlib/codes/textutil.h"

namespace codestest {

// Layout: the three magic bytes, a 16-bit count, the entries ordered by Shift-JIS code, the same
// entries ordered by office code, then four settings bytes. Numbers are stored low byte first. One
// entry {F040, 7921} gives 45 54 4B, 01 00, 40 F0 21 79 twice, and 01 34 12 02, which is 17 bytes.
std::vector<uint8_t> MakeKtb(std::vector<KtbEntry> entries, int countField, bool settings) {
  std::vector<uint8_t> v = {'E', 'T', 'K'};
  // A countField of zero or more is written as it stands, even when it disagrees with the entries,
  // so that a caller can build a file whose count is false. A negative value means the true number
  // of entries.
  uint16_t n = static_cast<uint16_t>(countField >= 0 ? countField : entries.size());
  v.push_back(static_cast<uint8_t>(n));
  v.push_back(static_cast<uint8_t>(n >> 8));
  auto put = [&](const KtbEntry& e) {
    v.push_back(static_cast<uint8_t>(e.sjis));
    v.push_back(static_cast<uint8_t>(e.sjis >> 8));
    v.push_back(static_cast<uint8_t>(e.office));
    v.push_back(static_cast<uint8_t>(e.office >> 8));
  };
  // Each block needs its own copy because the two orders can differ. A lookup by Shift-JIS depends
  // on the first order and a lookup by office code on the second.
  auto a = entries, b = entries;
  std::sort(a.begin(), a.end(), [](auto& x, auto& y) { return x.sjis < y.sjis; });
  std::sort(b.begin(), b.end(), [](auto& x, auto& y) { return x.office < y.office; });
  for (auto& e : a) put(e);
  for (auto& e : b) put(e);
  if (settings) v.insert(v.end(), {0x01, 0x34, 0x12, 0x02});
  return v;
}

namespace {

TEST_F(CodesTest, ShiftCodesOfEveryKind) {
  struct { int16_t kind; const char* in; const char* out; int16_t len; } rows[] = {
      {0, "", "", 0},           {1, "", "", 0},           {2, "3F 75", "3F 76", 2},
      {3, "0E", "0F", 1},       {4, "38", "29", 1},       {5, "28", "29", 1},
      {6, "0A 42", "0A 41", 2}, {7, "0A F0", "0A F1", 2}, {8, "1C 2D 00", "1C 2E 00", 3},
      {9, "1B 4B", "1B 48", 2}, {10, "1B 81 00", "", 3},  {11, "", "", 0}, {-1, "", "", 0}};
  for (auto r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(kiolen(r.kind), r.len);
    // The 0xEE filler shows how far a setter writes. After kio_in_set the byte just behind the
    // reported length must still be 0xEE, also for kinds of length 0, where that is the first
    // byte.
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    int16_t inLen = kio_in_set(buf, r.kind);
    EXPECT_EQ(Hex(buf, inLen), HexOf(r.in));
    EXPECT_EQ(buf[inLen], 0xEE);
    int16_t outLen = kio_out_set(buf, r.kind);
    EXPECT_EQ(Hex(buf, outLen), HexOf(r.out));
    // Three filler bytes follow the code because the longest shift code has three bytes. A check
    // that compares that many bytes stays inside the string even for a kind whose code is empty.
    std::string in = Bytes(r.in) + "\xEE\xEE\xEE", out = Bytes(r.out) + "\xEE\xEE\xEE";
    auto* pin = reinterpret_cast<const uint8_t*>(in.data());
    auto* pout = reinterpret_cast<const uint8_t*>(out.data());
    if (r.kind != 10) {
      EXPECT_EQ(kio_in_chk(pin, r.kind), r.len);
      EXPECT_EQ(kio_out_chk(pout, r.kind), static_cast<int16_t>(std::strlen(r.out) ? r.len : 0));
      // A shift-out must not pass for a shift-in of the same kind, nor the other way round below.
      // The two codes of a kind can differ in one byte alone, as 1B 4B and 1B 48 do for kind 9.
      EXPECT_EQ(kio_in_chk(pout, r.kind), 0);
      if (r.len) {
        EXPECT_EQ(kio_out_chk(pin, r.kind), 0);
      }
    }
  }
  // Kind 10: the shift-in carries the run's byte count; the shift-out is the count running out.
  const uint8_t in10[] = {0x1B, 0x81, 0x04};
  // This call must come first, since it stores the count 4 that the next three calls use up. Each
  // kio_out_chk stands for the test made before one character: 4 bytes left gives 0, 2 left gives
  // 0, none left gives 3. The data pointer may be null here because the answer comes from the
  // count.
  EXPECT_EQ(kio_in_chk(in10, 10), 3);
  EXPECT_EQ(kio_out_chk(nullptr, 10), 0);
  EXPECT_EQ(kio_out_chk(nullptr, 10), 0);
  EXPECT_EQ(kio_out_chk(nullptr, 10), 3);
  // 1B 4B is the shift-in of kind 9. It shares its first byte with kind 10, so the second byte has
  // to be compared as well.
  const uint8_t other[] = {0x1B, 0x4B, 0x04};
  EXPECT_EQ(kio_in_chk(other, 10), 0);
}

TEST_F(CodesTest, KanjiTablesLoadOnceAndRefuseBadFiles) {
  testsupport::TempDir dir;
  std::string folder = dir.file("");
  auto jis = testsupport::ReadFileBytes(TableFolder() + "JIS.TBL");
  auto ibm = testsupport::ReadFileBytes(TableFolder() + "IBM.TBL");
  // The short files below are exactly one byte under these sizes. If the real tables had another
  // length, those rows would no longer test the limit, so the test stops here.
  ASSERT_EQ(jis.size(), 15200u);
  ASSERT_EQ(ibm.size(), 15612u);
  // Both helpers take the vector by value, so the good tables stay unchanged for the other cases.
  // The 100 extra bytes of a longer file must not stop it from loading.
  auto cut = [](std::vector<uint8_t> v, size_t n) { v.resize(n); return v; };
  auto longer = [](std::vector<uint8_t> v) { v.resize(v.size() + 100, 0xAA); return v; };
  // A null pointer means that the file is absent, while a pointer to an empty vector means a file
  // of zero bytes. The two give different codes: -3 against -4 for JIS.TBL.
  struct Case {
    const char* name;
    const std::vector<uint8_t>* jis;
    const std::vector<uint8_t>* ibm;
    int16_t rc;
  };
  auto shortJis = cut(jis, 15199), shortIbm = cut(ibm, 15611), longJis = longer(jis),
       longIbm = longer(ibm), empty = std::vector<uint8_t>();
  Case cases[] = {
      {"JIS.TBL missing", nullptr, &ibm, -3}, {"JIS.TBL short", &shortJis, &ibm, -4},
      {"JIS.TBL empty", &empty, &ibm, -4},    {"IBM.TBL missing", &jis, nullptr, -5},
      {"IBM.TBL short", &jis, &shortIbm, -6}, {"longer files", &longJis, &longIbm, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go first, so that a case with a null pointer does not find the copy written by
    // the case before it.
    std::remove(dir.file("JIS.TBL").c_str());
    std::remove(dir.file("IBM.TBL").c_str());
    if (c.jis) testsupport::WriteFileBytes(dir.file("JIS.TBL"), *c.jis);
    if (c.ibm) testsupport::WriteFileBytes(dir.file("IBM.TBL"), *c.ibm);
    EXPECT_EQ(kan_init(folder.c_str()), c.rc);
    // Kind 3 works only with the tables loaded.
    uint8_t office[2] = {0x48, 0x67}, sj[2] = {0, 0};
    kstm_tosj(sj, office, KC_IBM);
    // The same code 48 67 tells the two states apart: 88 9F when the table was loaded, and the
    // full-width blank 81 40 after a failed load. The conversion itself does not fail without
    // tables.
    EXPECT_EQ(Hex(sj, 2), c.rc == 0 ? "889F" : "8140");
    // Without this call a successful load would stay in memory, and the next kan_init would return
    // 0 without looking at its files.
    kan_term();
  }
  // A second kan_init reads nothing: the files may be gone.
  testsupport::WriteFileBytes(dir.file("JIS.TBL"), jis);
  testsupport::WriteFileBytes(dir.file("IBM.TBL"), ibm);
  ASSERT_EQ(kan_init(folder.c_str()), 0);
  std::remove(dir.file("JIS.TBL").c_str());
  std::remove(dir.file("IBM.TBL").c_str());
  EXPECT_EQ(kan_init(folder.c_str()), 0);
  kan_term();
  // After kan_term the files are read again. Both are gone now, and the code is that of JIS.TBL,
  // so its absence is reported ahead of that of IBM.TBL.
  EXPECT_EQ(kan_init(folder.c_str()), -3);
}

// One double-byte character each way, with and without the substitution flag.
TEST_F(CodesTest, OneCharacterEachKind) {
  LoadTables();
  // The substitution flag decides what an unusable code becomes. With 1 it turns into 81 AC; with
  // 0 the result depends on the kind, for example 81 40 for IBM 69 41 but the plain formula for
  // KEIS A9 A1, which is JIS 29 21 and so 85 40. In the first row F0 F1 is JIS 30 31, and since 30
  // 21 is 88 9F, a cell 16 higher gives 88 AF.
  struct { int16_t kind; int16_t subst; const char* office; const char* sjis; } toSj[] = {
      {KC_JIPSE, 0, "F0 F1", "88 AF"},     // EBCDIC -> JIS 30 31
      {KC_JIPSE, 0, "4F 4F", "81 40"},
      {KC_JIPSE, 1, "40 40", "81 AC"},     // JIS 20 20 is no character
      {KC_IBM, 0, "48 67", "88 9F"},
      {KC_IBM, 0, "40 40", "81 40"},
      {KC_IBM, 0, "40 41", "81 40"},       // first byte 0x40: blank
      {KC_IBM, 0, "69 41", "81 40"},       // outside the table
      {KC_IBM, 1, "69 41", "81 AC"},
      {KC_IBM, 1, "41 40", "81 AC"},       // second byte below the table
      {KC_IBM, 1, "41 59", "81 AC"},       // no mapping in the table
      {KC_IBM, 0, "41 59", "00 00"},       // as stored; the field routines blank it
      {KC_IBM, 0, "41 41", "83 BF"},
      {KC_JEF9, 0, "B0 A1", "88 9F"},
      {KC_JEF9, 0, "40 40", "81 40"},
      {KC_JEF12, 1, "30 21", "81 AC"},
      {KC_KEIS, 1, "A9 A1", "81 AC"},      // row 0x29
      {KC_KEIS, 0, "A9 A1", "85 40"},
      {KC_MELCOM, 0, "40 40", "81 40"},
      {KC_MELCOM, 0, "B0 A1", "88 9F"},
      {KC_HAYAC, 0, "30 21", "88 9F"},
      {KC_HAYAC, 1, "2B 21", "81 AC"},
      {KC_JIS, 1, "30 7F", "81 AC"},
      {KC_JIS, 0, "74 24", "EA A2"},
      {KC_JISCOUNT, 0, "21 21", "81 40"},
      {KC_JISCOUNT, 1, "A1 21", "81 AC"},
  };
  for (auto r : toSj) {
    nxfm_set(r.subst);
    std::string off = Bytes(r.office);
    uint8_t sj[2];
    kstm_tosj(sj, reinterpret_cast<const uint8_t*>(off.data()), r.kind);
    EXPECT_EQ(Hex(sj, 2), HexOf(r.sjis)) << "kind " << r.kind << " " << r.office << " F=" << r.subst;
  }
  // The flag keeps its value until it is set again, so it goes back to 0 before the opposite
  // direction is checked.
  nxfm_set(0);
  // The two directions are not exact inverses. MELCOM reads 40 40 as a blank but writes a blank as
  // A1 A1, and for IBM an unmapped Shift-JIS code ends up as 40 40, which reads back as a blank.
  struct { int16_t kind; const char* sjis; const char* office; } fromSj[] = {
      {KC_JIPSE, "88 AF", "F0 F1"},  {KC_JIPSE, "81 40", "4F 4F"},
      {KC_IBM, "88 9F", "48 67"},    {KC_IBM, "81 40", "40 40"},
      {KC_IBM, "82 60", "42 C1"},    {KC_IBM, "85 40", "40 40"},   // unmapped: entry 0
      {KC_IBM, "EA A4", "40 40"},    {KC_IBM, "81 7F", "40 40"},   // outside the table
      {KC_JEF9, "81 40", "40 40"},   {KC_JEF12, "88 9F", "B0 A1"}, {KC_KEIS, "81 40", "40 40"},
      {KC_MELCOM, "81 40", "A1 A1"}, {KC_MELCOM, "88 9F", "B0 A1"},
      {KC_HAYAC, "88 9F", "30 21"},  {KC_JIS, "81 40", "21 21"},   {KC_JISCOUNT, "EA A2", "74 24"},
  };
  for (auto r : fromSj) {
    std::string sj = Bytes(r.sjis);
    uint8_t off[2];
    kstm_fromsj(off, reinterpret_cast<const uint8_t*>(sj.data()), r.kind);
    EXPECT_EQ(Hex(off, 2), HexOf(r.office)) << "kind " << r.kind << " " << r.sjis;
  }
}

// Direction 0 goes from office code to Shift-JIS and direction 1 goes back. The pairs are looked
// up before this test loads the tables, so a hit does not depend on them.
TEST_F(CodesTest, BuiltInSpecialPairs) {
  struct { int16_t dir; int16_t kind; const char* from; const char* to; int16_t rc; } rows[] = {
      {0, KC_IBM, "67 6B", "8D 82", 1},
      {1, KC_IBM, "8D 82", "", 0},        // one way: back through IBM.TBL
      {1, KC_JEF9, "87 60", "76 DC", 1},  // first match of two
      {0, KC_JEF9, "76 E5", "87 60", 1},
      {0, KC_JEF12, "77 C9", "87 40", 1},
      {0, KC_JEF12, "77 DC", "87 53", 1},
      {1, KC_JEF12, "87 54", "77 DE", 1},
      {1, KC_JEF9, "87 5D", "77 E7", 1},
      {0, KC_JEF9, "77 DD", "", 0},
      {0, KC_KEIS, "76 A8", "", 0},       // other kinds have no pairs
      {1, KC_JIS, "87 9A", "", 0},
  };
  for (auto r : rows) {
    std::string from = Bytes(r.from);
    uint8_t office[2] = {0xEE, 0xEE}, sj[2] = {0xEE, 0xEE};
    // Both buffers are passed in the same order for either direction, and dir decides which one is
    // read. A row with rc 0 makes no claim about the destination bytes.
    uint8_t* src = r.dir == 1 ? sj : office;
    uint8_t* dst = r.dir == 1 ? office : sj;
    std::memcpy(src, from.data(), 2);
    EXPECT_EQ(kstmxfm(r.dir, office, sj, r.kind), r.rc) << r.from;
    if (r.rc) {
      EXPECT_EQ(Hex(dst, 2), HexOf(r.to)) << r.from;
    }
    EXPECT_EQ(kstm_spcl(r.dir, office, sj, r.kind), r.rc);
  }
  LoadTables();
  uint8_t sj[2] = {0x8D, 0x82}, office[2];
  // 67 6B becomes 8D 82 through the pair above, yet 8D 82 becomes 45 71 through the table. A field
  // that held 67 6B therefore does not come back unchanged.
  kstm_fromsj(office, sj, KC_IBM);
  EXPECT_EQ(Hex(office, 2), "4571");
}

TEST_F(CodesTest, SpecialKanjiFiles) {
  testsupport::TempDir dir;
  std::string path = dir.file("SITE.KTB");
  std::vector<KtbEntry> many;
  // Both codes rise with i, so many[i] is the entry at index i in either block. The loops below
  // rely on this when they look up by Shift-JIS for block 0 and by office code for block 1.
  for (int i = 0; i < codes::kKtbMaxEntries; ++i)
    many.push_back({static_cast<uint16_t>(0xF040 + i), static_cast<uint16_t>(0x7921 + 3 * i)});
  auto beyond = MakeKtb(many, codes::kKtbMaxEntries + 1);  // count claims one more than fits
  auto badMagic = MakeKtb({{0xF040, 0x7921}});
  badMagic[2] = 'X';
  auto shortEntries = MakeKtb({{0xF040, 0x7921}, {0xF041, 0x7922}});
  // Two entries need 16 bytes for block A and B together. Six bytes leave one and a half entries
  // of the first block.
  shortEntries.resize(5 + 6);
  auto shortSettings = MakeKtb({{0xF040, 0x7921}});
  shortSettings.resize(shortSettings.size() - 2);
  // The block field picks the order to load: 0 for the entries by Shift-JIS code, 1 for those by
  // office code. The settings field says whether the four settings bytes must reach the table.
  // They do not for block 1, even though the file has them, and a file without them still loads,
  // while one that has half of them is refused.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int16_t block;
    int16_t rc;
    int count;  // entries loaded (-1: the table kept its previous contents)
    bool settings;
  } cases[] = {
      {"no entries", MakeKtb({}), 0, 0, 0, true},
      {"one entry", MakeKtb({{0xF040, 0x7921}}), 0, 0, 1, true},
      {"one entry, block B", MakeKtb({{0xF040, 0x7921}}), 1, 0, 1, false},
      {"maximum", MakeKtb(many), 0, 0, codes::kKtbMaxEntries, true},
      {"beyond the maximum", beyond, 0, -1, -1, false},
      {"count 65535", MakeKtb({{0xF040, 0x7921}}, 65535), 1, -1, -1, false},
      {"wrong magic", badMagic, 0, -2, -1, false},
      {"header only", {'E', 'T', 'K', 1}, 0, -1, -1, false},
      {"entries cut short", shortEntries, 0, -1, -1, false},
      {"settings cut short", shortSettings, 0, -1, -1, false},
      {"no settings", MakeKtb({{0xF040, 0x7921}}, -1, false), 0, 0, 1, false},
  };
  ASSERT_EQ(get_knjptr(), nullptr);
  EXPECT_EQ(knjlod(path.c_str(), 0), -1);  // no table yet
  ASSERT_EQ(extknj_init(), 0);
  // The pointer is fetched once and used after each later load, so knjlod has to fill the same
  // memory and not replace it.
  uint8_t* t = get_knjptr();
  ASSERT_NE(t, nullptr);
  // Three entries are loaded before each case, so the table never starts out empty. A refused file
  // must leave the count at 3.
  const auto previous = MakeKtb({{0x8140, 0x4040}, {0x8141, 0x4041}, {0x8142, 0x4042}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes(path, previous);
    ASSERT_EQ(knjlod(path.c_str(), 0), 0);
    testsupport::WriteFileBytes(path, c.file);
    EXPECT_EQ(knjlod(path.c_str(), c.block), c.rc);
    int n = t[3] | t[4] << 8;
    EXPECT_EQ(n, c.count < 0 ? 3 : c.count);
    if (c.count < 0) {
      EXPECT_EQ(t[5], 0x40);  // previous first entry intact
      continue;
    }
    // The load of the previous file has put 01 34 12 02 here, so zeros prove that the new load
    // cleared the old settings.
    EXPECT_EQ(Hex(t + codes::kKtbSettings, 4), c.settings ? "01341202" : "00000000");
    if (n < codes::kKtbMaxEntries) {
      // With one entry this is t[9], where the previous table had the start of its second entry. A
      // zero shows that old entries do not survive behind a shorter table. A full table has no
      // free slot to look at.
      EXPECT_EQ(t[5 + 4 * n], 0);  // nothing beyond the entries
    }
    // Every entry is found, by the code its block is ordered by.
    for (int i = 0; i < n; i += (n > 50 ? 37 : 1)) {
      // The lookup takes the code high byte first, while the table stores it low byte first. The
      // result replaces the code in the same two bytes.
      uint8_t code[2] = {static_cast<uint8_t>(many[i].sjis >> 8), static_cast<uint8_t>(many[i].sjis)};
      if (c.block == 1) code[0] = static_cast<uint8_t>(many[i].office >> 8), code[1] = static_cast<uint8_t>(many[i].office);
      ASSERT_EQ(etcknj_xfm(code, c.block), 1) << i;
      EXPECT_EQ(code[0] << 8 | code[1], c.block ? many[i].sjis : many[i].office);
    }
    if (n == codes::kKtbMaxEntries) {
      uint8_t last[2] = {static_cast<uint8_t>((0xF040 + n - 1) >> 8), static_cast<uint8_t>(0xF040 + n - 1)};
      EXPECT_EQ(etcknj_xfm(last, 0), 1);
    }
    // Codes around the entries are not found.
    for (uint16_t k : {0x0000, 0xF03F, 0xF041 + (n ? n - 1 : 0), 0xFFFF}) {
      uint8_t code[2] = {static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k)};
      if (n == codes::kKtbMaxEntries && k == 0xF041 + n - 1) continue;
      EXPECT_EQ(etcknj_xfm(code, 0), 0) << std::hex << k;
      EXPECT_EQ(code[0] << 8 | code[1], k);
    }
  }
  EXPECT_EQ(knjlod(dir.file("none.KTB").c_str(), 0), -1);
  extknj_term();
  EXPECT_EQ(get_knjptr(), nullptr);
  uint8_t code[2] = {0xF0, 0x40};
  EXPECT_EQ(etcknj_xfm(code, 0), 0);
}

TEST_F(CodesTest, SpecialKanjiInUseAndGaijiStart) {
  testsupport::TempDir dir;
  std::string path = dir.file("SITE.KTB");
  testsupport::WriteFileBytes(path, MakeKtb({{0xF040, 0x7521}, {0x8D82, 0x676B}}));
  // Mode 1: block A, Shift-JIS -> office.
  ASSERT_EQ(etcknj_bufinit(path.c_str(), 1, 0, 0, 0), 0);
  uint8_t sj[2] = {0xF0, 0x40}, office[2] = {0, 0};
  // KC_JIS has no built-in pairs, so a hit here can come from the site's table alone.
  EXPECT_EQ(kstmxfm(1, office, sj, KC_JIS), 1);
  EXPECT_EQ(Hex(office, 2), "7521");
  sj[0] = 0x8D, sj[1] = 0x82;
  EXPECT_EQ(kstmxfm(1, office, sj, KC_IBM), 1);  // the site's table wins over IBM.TBL
  EXPECT_EQ(Hex(office, 2), "676B");
  // SetGaijiMode returns the mode that was in force before the call, so it also serves to read the
  // mode. Mode 0 makes lookups miss even though the code 8D 82 is in the table.
  EXPECT_EQ(SetGaijiMode(0), 1);
  EXPECT_EQ(kstmxfm(1, office, sj, KC_JIS), 0);  // table kept but not in use
  etcknj_bufterm();
  EXPECT_EQ(get_knjptr(), nullptr);

  // Mode 4: block B (office -> Shift-JIS), gaiji mode 2.
  ASSERT_EQ(etcknj_bufinit(path.c_str(), 4, 0, 0, 0), 0);
  // bufinit was called with 4 but the mode reads back as 2, so the argument is not the value that
  // is stored.
  EXPECT_EQ(SetGaijiMode(2), 2);
  office[0] = 0x75, office[1] = 0x21;
  EXPECT_EQ(kstmxfm(0, office, sj, KC_JIS), 1);
  EXPECT_EQ(Hex(sj, 2), "F040");
  etcknj_bufterm();

  // A file that does not load turns the table off; mode 0 loads nothing.
  EXPECT_EQ(etcknj_bufinit(dir.file("none.KTB").c_str(), 1, 0, 0, 0), -1);
  EXPECT_EQ(SetGaijiMode(0), 0);
  EXPECT_EQ(etcknj_bufinit(path.c_str(), 1, 0, 0, 0), 0);
  EXPECT_EQ(etcknj_bufinit(path.c_str(), 0, 0, 0, 0), 0);
  EXPECT_EQ(SetGaijiMode(0), 0);

  // Gaiji start settings.
  struct { uint16_t office, pc; int16_t handling; const char* jis; const char* sjis; } rows[] = {
      {0x7921, 0, 1, "79 21", "F0 40"},      // PC start 0x7F21 for a nonzero handling
      {0x7921, 0, 1, "7A 21", "F0 9F"},
      {0x7921, 0, 2, "79 21", "81 AC"},
      {0x7921, 0, 0, "79 21", "EB 9F"},      // PC start 0x7621: JIS 76 21
      {0x7921, 0, 1, "78 7E", "EC FC"},      // below the start: unmoved
      {0x7921, 0x7721, 1, "79 22", "EC 41"}, // a start of its own
      {0, 0, 2, "79 21", "ED 40"},           // no office start: no relocation
      {0x7921, 0, 1, "30 A1", "81 94"},      // second byte A1-FE: ＃
  };
  for (auto r : rows) {
    // Mode 0 opens no file, so the path may be null. The call still stores the start settings that
    // jis2sjs_g reads.
    etcknj_bufinit(nullptr, 0, r.office, r.pc, r.handling);
    std::string j = Bytes(r.jis);
    uint8_t a = static_cast<uint8_t>(j[0]), b = static_cast<uint8_t>(j[1]);
    jis2sjs_g(&a, &b);
    EXPECT_EQ(a << 8 | b, std::stoi(Hex(Bytes(r.sjis)), nullptr, 16)) << r.jis << " " << r.handling;
  }
  etcknj_bufterm();
  // The last row had left a start of 7921, under which this code would give F0 40. ED 40 is the
  // plain formula, so etcknj_bufterm has cleared the settings too.
  uint8_t a = 0x79, b = 0x21;
  jis2sjs_g(&a, &b);
  EXPECT_EQ(a << 8 | b, 0xED40);
}

}  // namespace
}  // namespace codestest
