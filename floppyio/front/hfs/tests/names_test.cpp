// Mac names, Windows names, segment names, Mac dates and the name order.
#include <gtest/gtest.h>

#include <cstring>

#include "common/clock.h"
#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"

namespace {

std::string WinName(const std::string& mac) {
  char out[128];
  EXPECT_EQ(macMknmExp(mac.c_str(), out), 0);
  return out;
}

TEST(WindowsName, CharactersWithAMeaningInPathsAreReplacedOutsideDoubleByteCharacters) {
  struct Case {
    std::string mac, win;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"..\\..\\Windows", ".._.._Windows"},
      {"..", "__"},
      {".", "_"},
      {"tab\there", "tab_here"},
      // "表" and "ソ" end in 0x5C, "ー" in 0x5B: the trail bytes stay.
      {"\x95\x5C\x83\x5C.txt", "\x95\x5C\x83\x5C.txt"},
      {"  \x81\x40name\x81\x40 ", "name"},
      {"", "ファイル名がありません"},
      {"   ", ""},
      // 31 bytes at most; a double-byte character that would cross it stays out.
      {std::string(30, 'a') + "\x82\xA0", std::string(30, 'a')},
      {std::string(40, 'b'), std::string(31, 'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(WinName(c.mac), c.win) << c.mac;
}

TEST(SegmentName, NumbersAndCuts) {
  struct Case {
    std::string base;
    int16_t n;
    std::string out;
  } cases[] = {
      {"ABC", 0, "ABC"},
      {"ABC", 5, "ABC05"},
      {"ABC", 100, "ABC02"},
      {"ABC", 99, "ABC99"},
      {std::string(40, 'x'), 1, std::string(29, 'x') + "01"},
      {std::string(29, 'y'), 1, std::string(29, 'y') + "01"},
      // Never inside a double-byte character: 28 single bytes and one that would end at 30.
      {std::string(28, 'z') + "\x82\xA0\x82\xA0", 3, std::string(28, 'z') + "03"},
  };
  for (const Case& c : cases) {
    char out[64];
    macSegNameMakeExp(out, c.base.c_str(), c.n);
    EXPECT_EQ(std::string(out), c.out) << c.base << " " << c.n;
  }
}

TEST(MacDate, LocalTimeSince1904AndItsText) {
  struct Case {
    int y, mo, d, h, mi, s;
    uint32_t mac;
    const char* text;
  } cases[] = {
      {1904, 1, 1, 0, 0, 0, 0u, "1904/01/01 "},
      {1904, 2, 29, 0, 0, 0, 59u * 86400, "1904/02/29 "},
      {1905, 1, 1, 0, 0, 1, 366u * 86400 + 1, "1905/01/01 "},
      {2000, 2, 29, 12, 0, 0, 3034670400u, "2000/02/29 "},
      {2026, 12, 31, 23, 59, 59, 3881606399u, "2026/12/31 "},
      {2040, 2, 6, 6, 28, 15, 4294967295u, "2040/02/06 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hfs::MacDateFromLocal(c.y, c.mo, c.d, c.h, c.mi, c.s), c.mac) << c.text;
    EXPECT_EQ(hfs::MacDateText(c.mac), c.text);
  }
  // Now is the local clock, not the C runtime's seconds since 1970 shifted.
  sysclock::LocalTime t{2026, 12, 17, 9, 30, 0, 4};
  sysclock::SetFixedTime(&t);
  EXPECT_EQ(hfs::MacNow(), hfs::MacDateFromLocal(2026, 12, 17, 9, 30, 0));
  sysclock::SetFixedTime(nullptr);
}

TEST(NameOrder, CaseAndAccentsAsTheClassicOrdering) {
  using hfs::CompareNames;
  EXPECT_EQ(CompareNames("abc", "ABC"), 0);
  EXPECT_EQ(CompareNames("\x8A", "\x80"), 0);  // a with diaeresis, both cases
  EXPECT_LT(CompareNames("a", "\x8A"), 0);      // accented forms follow their base letter
  EXPECT_LT(CompareNames("\x8A", "b"), 0);
  EXPECT_LT(CompareNames("ab", "abc"), 0);      // the shorter name first
  EXPECT_LT(CompareNames("Z", "["), 0);
  EXPECT_LT(CompareNames("\x01", " "), 0);
  EXPECT_EQ(CompareNames(" ", "\xCA"), 0);      // blank and non-breaking blank
  EXPECT_LT(CompareNames("Desk", "Desktop"), 0);
  hfs::CatKey a{2, "zz"}, b{3, "aa"};
  EXPECT_LT(hfs::CompareCatKeys(a, b), 0);      // the parent first
}

TEST(Exports, FoldingAndWordOrder) {
  EXPECT_EQ(macToErrNo(0), 0);
  for (int16_t v : {1, -1, 5, 15, 18}) EXPECT_EQ(macToErrNo(v), -3);
  EXPECT_EQ(GetIntelWord(0x1234), 0x3412);
  EXPECT_EQ(macDelExp(), 0);
}

}  // namespace
