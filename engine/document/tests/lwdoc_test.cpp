// The document library and its text over libraries in PC files that tools/mksysdoc makes
// from their descriptions: the directory read, the damaged libraries it refuses, the text
// reader, and documents written and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/document/lwdoc.h"
#include "engine/document/tests/doclibtest.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/record/record.h"
#include "testsupport/testsupport.h"

namespace {

using Units = std::vector<std::pair<int, int>>;

class LwDoc : public DocLibTest {
 protected:
  // A fixture library copied into the test's folder; the block names it.
  std::string Use(const std::string& stem) {
    path_ = dir_.file(stem + ".doc");
    bytes_ = testsupport::ReadFileBytes(testsupport::BinaryDir() + "/doc-fixtures/" + stem +
                                        ".doc");
    EXPECT_EQ(bytes_.size(), size_t(962 * 1024)) << stem;
    Save();
    std::memset(&p_, 0, sizeof p_);
    p_.drive = '*';
    std::snprintf(p_.libPath, sizeof p_.libPath, "%s", path_.c_str());
    return path_;
  }
  void Save() { ASSERT_TRUE(testsupport::WriteFileBytes(path_, bytes_)); }
  // Byte `at` of file record `rec`, given in its translated (ASCII) form.
  void Patch(int rec, int at, uint8_t ascii) {
    bytes_[size_t(rec) * 1024 + at] = codes::kAsciiToEbcdic[ascii];
    Save();
  }
  Units Text(int16_t entry, int16_t* end = nullptr) {
    Units u;
    EXPECT_EQ(LwDocOpen(&p_, 0), 0);
    EXPECT_EQ(LwDocTextOpen(&d_, entry), 0);
    uint8_t a, b;
    int16_t r;
    while ((r = LwDocTextGet(&d_, entry, &a, &b)) == 0 && u.size() < 100000) u.push_back({a, b});
    if (end) *end = r;
    LwDocClose();
    return u;
  }
  static std::string Str(const char* p, size_t n) { return std::string(p, n); }

  std::string path_;
  std::vector<uint8_t> bytes_;
  lwdprm_s p_{};
  LwDocDirectory d_{};
};

TEST_F(LwDoc, DirectoryListsSlotsInOrderWithTheirFields) {
  Use("lib");
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  ASSERT_EQ(+d_.listed, 3);
  EXPECT_EQ(Str(d_.media, 4), "TEST");
  EXPECT_EQ(+d_.word1, 4);
  EXPECT_EQ(+d_.word2, 1);
  EXPECT_EQ(+d_.inUse, 3);
  const LwDocEntry& f = d_.ent[0];
  const LwDocEntry& s = d_.ent[1];
  const LwDocEntry& x = d_.ent[2];
  EXPECT_EQ(+f.slot, 0);
  EXPECT_EQ(+s.slot, 2);
  EXPECT_EQ(+x.slot, 5);
  EXPECT_EQ(Str(s.name, 10), "SECOND    ");
  EXPECT_EQ(Str(s.title, 6), "二つ目");
  // B5 landscape, vertical writing, 60 characters, 40 lines, left 5, top 3.
  EXPECT_EQ(+s.paper, 4);
  EXPECT_EQ(+s.landscape, 1);
  EXPECT_EQ(+s.vertical, 1);
  EXPECT_EQ(+s.chars, 120);
  EXPECT_EQ(+s.lines, 80);
  EXPECT_EQ(+s.topLines, 3);
  EXPECT_EQ(+s.leftChars, 5);
  EXPECT_EQ(+s.top, 2520);
  EXPECT_EQ(+s.left, 1900);
  EXPECT_EQ(+s.bottom, 25703 - (40 * 840 + 2520));
  EXPECT_EQ(+s.right, 18192 - (60 * 380 + 1900));
  EXPECT_EQ(+s.groups[0], 9);
  EXPECT_EQ(+s.groups[1], 4);
  EXPECT_EQ(+s.groups[2], 0);
  EXPECT_EQ(+s.options[0], 0x80u);
  EXPECT_EQ(+s.mark7, 0);
  // Owners: the library's group 1, the entries' groups by entry number + 1.
  EXPECT_EQ(+d_.owner[0], 99);
  EXPECT_EQ(+d_.owner[8], 2);
  EXPECT_EQ(+d_.owner[3], 2);
  EXPECT_EQ(+d_.owner[5], 1);
  EXPECT_EQ(+d_.owner[1], 3);
  EXPECT_EQ(+d_.owner[2], 0);
  // RERARID 6 keeps the default minimum margins on A4 portrait.
  EXPECT_EQ(+f.paper, 0);
  EXPECT_EQ(+f.top, 1500);
  EXPECT_EQ(+f.left, 3040);
  // RERARID 7: the real title and the margins of the extended record, the list rotated back.
  EXPECT_EQ(+x.mark7, 1);
  EXPECT_EQ(Str(x.title, 8), "七の文書");
  EXPECT_EQ(+x.groups[0], 2);
  EXPECT_EQ(+x.extRec, 13 + 3);
  EXPECT_EQ(+x.top, 2000);
  EXPECT_EQ(+x.left, 1600);
  EXPECT_EQ(+x.bottom, 1700);
  EXPECT_EQ(+x.right, 1500);
  EXPECT_EQ(+x.topLines, 2);
  EXPECT_EQ(+x.leftChars, 4);
  EXPECT_EQ(+x.more[2], 9);
  EXPECT_EQ(+x.longSide, 30000);
  EXPECT_EQ(+x.shortSide, 20000);
  // Groups 1, 2, 4, 6 and 9 in use; the first free slot names a new document.
  EXPECT_EQ(LwDocUsedPercent(&d_), 6);
  char name[10];
  LwDocNewName(&d_, name);
  EXPECT_EQ(Str(name, 10), "TEST000002");
  EXPECT_EQ(LwDocFind(&d_, "SEVEN     "), 2);
  EXPECT_EQ(LwDocFind(&d_, "seven     "), -1);
}

TEST_F(LwDoc, DamagedLibrariesAreRefused) {
  struct Case {
    const char* what;
    int rec, at;
    uint8_t value;
    int16_t result;
  };
  // Slot 2 lies in record 1 at 512; its document's records in groups 9 and 4.
  const Case cases[] = {
      {"group number past the library", 1, 512 + 224, 75, LW_READ},
      {"extended record outside the groups", 2, 256 + 223, 200, LW_READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use("lib");
    Patch(c.rec, c.at, c.value);
    EXPECT_EQ(LwDocReadDir(&p_, &d_), c.result);
  }
  Use("open");
  EXPECT_EQ(LwDocReadDir(&p_, &d_), LW_OPEN);
  std::snprintf(p_.libPath, sizeof p_.libPath, "%s", dir_.file("none.doc").c_str());
  EXPECT_EQ(LwDocReadDir(&p_, &d_), LW_NOLIB);
  // A library cut short: the directory records cannot be read.
  Use("lib");
  bytes_.resize(3 * 1024);
  Save();
  EXPECT_EQ(LwDocReadDir(&p_, &d_), LW_READ);
}

TEST_F(LwDoc, TextChainsAcrossGroupsAndStopsOnDamage) {
  Use("lib");
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  int16_t end = 0;
  Units u = Text(1, &end);
  EXPECT_EQ(end, -1);
  ASSERT_EQ(u.size(), 6023u);
  EXPECT_EQ(u[0], std::make_pair(0x67, 0x74));
  EXPECT_EQ(u[1], std::make_pair(0x73, 0x41));  // 漢: JIS 0x3441
  EXPECT_EQ(u[4], std::make_pair(0x68, int('A')));
  EXPECT_EQ(u[7], std::make_pair(0x6A, 0x21));
  EXPECT_EQ(u[8], std::make_pair(0x69, 0x36));  // ｶ
  EXPECT_EQ(u[10], std::make_pair(0x67, 0x59));
  EXPECT_EQ(u.back(), std::make_pair(0x67, 0x74));
  // Document record 14 is the first of group 4 (file record 39): its chain byte pointed
  // back at record 5, then past the group list; its count past a record's text.
  struct Case {
    const char* what;
    int at;
    uint8_t value;
  };
  const Case cases[] = {{"loop", 2, 5}, {"outside", 2, 40}, {"count", 4, 0x04}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use("lib");
    Patch(39, c.at, c.value);
    ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
    Units v = Text(1, &end);
    EXPECT_EQ(end, -2);
    EXPECT_LE(v.size(), 6023u);
  }
}

// Writes one document through the writer: lines of units and their pitch and break flags.
struct Line {
  std::vector<uint8_t> units;
  int16_t pitch, brk;
};

class LwDocWrite : public LwDoc {
 protected:
  int16_t Write(const char* name, const std::vector<Line>& lines, int16_t format,
                int16_t lpp = 30, const char* title = "題") {
    EXPECT_EQ(LwDocReadDir(&p_, &d_), 0);
    EXPECT_EQ(LwDocOpen(&p_, 1), 0);
    int16_t slot = -1;
    const int16_t old = LwDocFind(&d_, name);
    if (old >= 0) LwDocDelete(&d_, old);
    EXPECT_EQ(LwDocCreate(&d_, &slot), 0);
    LwDocEntry& e = d_.ent[slot];
    const uint32_t mask = e.options[0];
    std::memset(&e, 0, sizeof e);
    e.options[0] = mask;
    std::memcpy(e.name, name, 10);
    std::memset(e.title, 0, 40);
    std::memcpy(e.title, title, std::strlen(title));
    std::memcpy(e.edition, "０１", 4);
    e.chars = 40;
    e.lines = lpp;
    for (const Line& l : lines)
      EXPECT_EQ(LwDocPutLine(&d_, l.units.data(), int32_t(l.units.size()), l.pitch, l.brk, lpp),
                0);
    EXPECT_EQ(LwDocPutCode(&d_, 0x67, 0x74, 0), 0);
    EXPECT_EQ(LwDocFinish(&d_, format), 0);
    EXPECT_EQ(LwDocClose(), 0);
    return slot;
  }
  // The index bytes of the document of a directory entry.
  std::vector<uint8_t> Index(int16_t entry) {
    std::vector<uint8_t> out;
    EXPECT_EQ(LwDocOpen(&p_, 0), 0);
    uint8_t rec[4096];
    EXPECT_EQ(LwDocReadRec(rec, LwDocRecNo(1, d_.ent[entry].groups)), 0);
    for (int k = 0; k < 4 && rec[256 * k] == 'C'; ++k) {
      out.insert(out.end(), rec + 256 * k + 6, rec + 256 * k + 6 + rec[256 * k + 3]);
      if (rec[256 * k + 2] == 0) break;
    }
    LwDocClose();
    return out;
  }
};

TEST_F(LwDocWrite, IndexFollowsPitchPagesAndRecords) {
  Use("empty");
  const std::vector<uint8_t> a = {0x68, 'A'};
  Write("PITCH     ", {{a, 0, 0}, {a, 0, 0}, {a, 1, 0}}, 1);
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  EXPECT_EQ(Index(0), (std::vector<uint8_t>{0x80, 2, 0x80, 3, 0x00, 1, 0x02, 2}));
  // A page-break line closes its run with 0x40 and the next line begins page 2.
  const std::vector<uint8_t> pb = {0x68, 'B', 0x67, 0x59, 0x68, 'C'};
  Write("BREAK     ", {{pb, 0, 1}, {a, 0, 0}}, 1);
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  const int16_t e = LwDocFind(&d_, "BREAK     ");
  EXPECT_EQ(Index(e), (std::vector<uint8_t>{0x80, 2, 0x80, 3, 0x40, 1, 0x00, 1}));
  EXPECT_EQ(Str(d_.ent[e].pages, 6), "００２");
  // The units after a page-break code are not stored.
  Units u = Text(e);
  EXPECT_EQ(u.size(), 6u);
  // 508 units after the line start fill a record exactly; one more starts record 4.
  for (int extra : {0, 1}) {
    std::vector<uint8_t> big;
    for (int i = 0; i < 507 + extra; ++i) big.insert(big.end(), {0x68, 'x'});
    Use("empty");
    Write("FULL      ", {{big, 0, 0}}, 1);
    ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
    std::vector<uint8_t> want = {0x80, 2, 0x80, 3};
    if (extra) want.insert(want.end(), {0x00, 1, 0x80, 4});
    else want.insert(want.end(), {0x00, 1});
    EXPECT_EQ(Index(0), want) << extra;
    EXPECT_EQ(Text(0).size(), size_t(509 + extra));
  }
}

TEST_F(LwDocWrite, FormatsReadBackAndReplacementFreesTheOldSlot) {
  Use("lib");
  const std::vector<uint8_t> a = {0x68, 'A', 0x8E, 0x3A};
  // RERARID 7: the fixed title in the slot, the real one in the title record.
  const int16_t s7 = Write("NEW7      ", {{a, 0, 0}}, 3, 30, "本題");
  EXPECT_EQ(s7, 1);
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  const int16_t e7 = LwDocFind(&d_, "NEW7      ");
  ASSERT_GE(e7, 0);
  EXPECT_EQ(+d_.ent[e7].mark7, 1);
  EXPECT_EQ(Str(d_.ent[e7].title, 4), "本題");
  EXPECT_EQ(+d_.ent[e7].groups[0], 3);  // the first free group
  EXPECT_EQ(+d_.ent[e7].groups[1], 0);
  EXPECT_EQ(+d_.ent[e7].chars, 80);
  EXPECT_EQ(Text(e7).size(), 4u);
  // Replacing FIRST: its slot 0 is released first and taken again.
  Write("FIRST     ", {{a, 0, 0}}, 1);
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  EXPECT_EQ(+d_.listed, 4);
  EXPECT_EQ(+d_.ent[0].slot, 0);
  EXPECT_EQ(Text(0).size(), 4u);
  // SEVEN (slot 5) replaced while slot 3 is free: slot 5 must no longer list.
  Write("SEVEN     ", {{a, 0, 0}}, 1);
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  EXPECT_EQ(+d_.listed, 4);
  const int16_t e = LwDocFind(&d_, "SEVEN     ");
  ASSERT_GE(e, 0);
  EXPECT_EQ(+d_.ent[e].slot, 3);
  EXPECT_EQ(+d_.slotUsed[5], 0);
  // The groups SEVEN gave up (group 2) went to nobody else but are free again.
  EXPECT_EQ(+d_.owner[1], e + 1);
}

TEST_F(LwDocWrite, FullLibrariesRefuseANewDocument) {
  Use("slots40");
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  int16_t slot;
  EXPECT_EQ(LwDocCreate(&d_, &slot), -1);
  char name[10];
  LwDocNewName(&d_, name);
  EXPECT_EQ(Str(name, 10), "          ");
  Use("groups60");
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  EXPECT_EQ(LwDocUsedPercent(&d_), 80);
  Use("groups61");
  ASSERT_EQ(LwDocReadDir(&p_, &d_), 0);
  EXPECT_EQ(LwDocUsedPercent(&d_), 81);
}

TEST(LwdText, SharedConversions) {
  uint8_t o[2];
  struct K {
    uint16_t code;
    int16_t r;
    uint16_t sj;
  };
  const K cases[] = {{161, 0, 0x86A2}, {173, 0, 0x86D6}, {200, 0, 0x86D6}, {214, 0, 0x86C6},
                     {215, -1, 0x8140}, {160, -1, 0x8140}, {36, 0, 0x86A2}, {38, 0, 0x86A4},
                     {47, 0, 0x86A4}, {48, 0, 0x86AE}, {111, 0, 0x86DE}, {112, -1, 0x8140},
                     {35, -1, 0x8140}};
  for (const K& k : cases) {
    EXPECT_EQ(LwdKeisenCode(o, k.code), k.r) << k.code;
    EXPECT_EQ((o[0] << 8) | o[1], k.sj) << k.code;
  }
  EXPECT_EQ(LwdKeisenCell(o, 48), -1);
  // Trailing blanks, full-width ones included; a trail byte 0x81 before '@' is no blank.
  struct T {
    const char* in;
    const char* out;
  };
  const T trims[] = {{"ABC  　", "ABC"}, {"   ", "   "}, {"AB", "AB"},
                     {"\x88\x81@ ", "\x88\x81@"}, {"　a　", "　a"}};
  for (const T& t : trims) {
    char buf[32] = {};
    std::strcpy(buf, t.in);
    LwdTrimBlank(buf, int32_t(std::strlen(t.in)));
    EXPECT_STREQ(buf, t.out);
  }
  uint8_t codes[32];
  EXPECT_EQ(LwdAttrCodes(0xE1, codes, 0, 0), 4);
  EXPECT_EQ(codes[1], 0x71);
  EXPECT_EQ(codes[3], 0x54);
  EXPECT_EQ(LwdAttrCodes(0x0E, codes, 0, 1), 4);
  EXPECT_EQ(codes[1], 0xD5);
  EXPECT_EQ(codes[3], 0xD2);
  const uint8_t text[] = {'a', 'b', 'c', 0x88, 0x9F, 'd'};
  const uint8_t attr[] = {0, 1, 0, 0, 0, 0};
  // An odd run before a character with an attribute takes a column, and so does each odd
  // run when it closes: a, +1, b, c, +1, kanji 2, d, +1.
  EXPECT_EQ(LwdLineWidth(text, attr, 6), 9);
  char zen[8];
  LwdHanToZen(zen, "A", 6);
  EXPECT_EQ(std::string(zen, 6), "Ａ　　");
}

}  // namespace
