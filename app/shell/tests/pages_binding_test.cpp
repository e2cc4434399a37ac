// Control binding: how each kind of control shows its field and stores into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/shell/pages/binding.h"
#include "app/shell/pages/fieldtext.h"

namespace {

using pages::Binding;
using pages::FindBinding;

const Binding& B(uint32_t id) {
  const Binding* b = FindBinding(id);
  EXPECT_NE(b, nullptr) << id;
  static const Binding none{};
  return b ? *b : none;
}

uint8_t* At(qbnprm_s& p, size_t off) { return reinterpret_cast<uint8_t*>(&p) + off; }

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&set, 0, sizeof set); }
  PrmSet set;
};

// Text fields are read within their width, a damaged file's missing NUL included, and a
// lead byte whose trail byte lies past the field is not shown.
TEST_F(BindingTest, TextsAreShownWithinTheirField) {
  struct Case {
    uint32_t id;
    std::string bytes;  // written from the field's start, over its whole width
    std::string shown;
  };
  const std::string k = "表";  // 2 bytes, trail byte 0x5C
  const Case cases[] = {
      {5001, std::string(18, 'A'), std::string(18, 'A')},
      {5006, std::string(17, 'B') + k.substr(0, 1), std::string(17, 'B')},
      {5101, std::string(8, 'C') + k.substr(0, 1), std::string(8, 'C')},
      {10104, "A1", "A1"},
      {10105, std::string(8, 'S'), std::string(8, 'S')},
      {5103, "(" + std::string(10, 'D'), "(" + std::string(10, 'D')},
      {6000, std::string(256, 'x'), std::string(256, 'x')},
      {5301, k + k + "ABC", k + k + "ABC"},
  };
  for (const Case& c : cases) {
    SetUp();
    const Binding& b = B(c.id);
    // Fill behind the field with text too: a reader that runs past the field shows it.
    std::memset(At(set.prm, b.offset), 'Z', std::min<size_t>(b.width + 8u, sizeof(qbnprm_s) - b.offset));
    std::memset(At(set.prm, b.offset), 0, b.width);
    std::memcpy(At(set.prm, b.offset), c.bytes.data(), std::min<size_t>(c.bytes.size(), b.width));
    EXPECT_EQ(pages::ShowText(set.prm, b), c.shown) << c.id;
  }
}

// Stored texts are cut on a character boundary; a NUL-ended field keeps its NUL, a fixed
// office-computer field may be filled.
TEST_F(BindingTest, StoredTextsNeverSplitAKanji) {
  struct Case {
    uint32_t id;
    std::string typed;
    std::string field;  // the whole field afterwards
  };
  const std::string k = "表";
  const Case cases[] = {
      {5001, std::string(16, 'A') + k, std::string(16, 'A') + k},                       // fills 18
      {5001, std::string(17, 'A') + k, std::string(17, 'A') + std::string(1, '\0')},    // kanji would cross
      {5006, std::string(16, 'A') + k, std::string(16, 'A') + std::string(2, '\0')},    // NUL kept
      {5400, std::string(7, 'L') + k, std::string(7, 'L') + std::string(1, '\0')},
      {9014, "VOL001X", "VOL001"},
      {6001, std::string(254, 'p') + k, std::string(254, 'p') + std::string(2, '\0')},
      {10104, "AB12345678", "AB12345" + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SetUp();
    const Binding& b = B(c.id);
    pages::StoreText(set, b, c.typed);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(At(set.prm, b.offset)), b.width), c.field) << c.id;
    // The byte after the field is untouched.
    EXPECT_EQ(*At(set.prm, b.offset + b.width), 0) << c.id;
  }
}

// A name that carries a list selection empties the selection only when it changes.
TEST_F(BindingTest, ChangedNamesEmptyTheirSelection) {
  struct Case {
    uint32_t id;
    const char* stored;
    const char* typed;
    bool cleared;
  };
  const Case cases[] = {
      {5001, "CUSTMAST", "CUSTMAST", false}, {5001, "CUSTMAST", "CUSTMAS", true},
      {5401, "MEM1", "MEM2", true},          {5402, "BAS", "BAS", false},
      {5101, "LDIR", "", true},              {5101, "LDIR", "LDIR", false},
      {5301, "ABCD000001", "ABCD000002", true},
  };
  for (const Case& c : cases) {
    SetUp();
    const Binding& b = B(c.id);
    std::memcpy(At(set.prm, b.offset), c.stored, std::strlen(c.stored));
    set.prm.multiFile = 1;
    set.prm.entryKind = 7;
    set.fil.count = 3;
    set.lfsel.count = 3;
    set.lwsel.count = 3;
    pages::StoreEffect e = pages::StoreText(set, b, c.typed);
    EXPECT_EQ(e.selectionCleared, c.cleared) << c.id << " " << c.typed;
    EXPECT_EQ(pages::ShowText(set.prm, b), c.typed) << c.id;
    EXPECT_EQ(+set.prm.multiFile, c.cleared ? 0 : 1) << c.id;
    int32_t count = c.id == 5101 ? set.lfsel.count : c.id == 5301 ? set.lwsel.count : set.fil.count;
    EXPECT_EQ(count, c.cleared ? 0 : 3) << c.id;
    if (c.id == 5101) {
      EXPECT_EQ(+set.prm.entryKind, c.cleared ? 0 : 7);
    }
    // Only the list of the name's own kind is emptied.
    if (c.id != 5301) {
      EXPECT_EQ(+set.lwsel.count, 3);
    }
  }
}

TEST_F(BindingTest, MediumNameIsPaddedToFourCharacters) {
  const std::pair<const char*, std::string> cases[] = {
      {"AB", std::string("AB  ") + '\0'}, {"A", std::string("A   ") + '\0'},
      {"", std::string("    ") + '\0'},   {"ABCDE", "ABCDE"},
  };
  for (const auto& [typed, field] : cases) {
    pages::StoreText(set, B(11500), typed);
    EXPECT_EQ(std::string(set.prm.VN, 5), field) << typed;
  }
}

// The directory editor's data name and the label share their bytes.
TEST_F(BindingTest, DataNameWritesTheLabel) {
  pages::StoreEffect e = pages::StoreText(set, B(11700), "SALES");
  EXPECT_EQ(pages::ShowText(set.prm, B(5103)), "(SALES)");
  EXPECT_EQ(pages::ShowText(set.prm, B(11700)), "SALES");
  ASSERT_EQ(e.reload.size(), 1u);
  EXPECT_EQ(e.reload[0], 5103);
  // A name longer than the label can hold is cut, and the label stays NUL-ended.
  pages::StoreText(set, B(11700), "ABCDEFGHIJ");
  EXPECT_EQ(pages::ShowText(set.prm, B(5103)), "(ABCDEFGH)");
  EXPECT_EQ(*At(set.prm, pages::kLabelOffset + 10), 0);
  EXPECT_EQ(+set.prm.PV, 0);  // the byte behind the label
}

TEST_F(BindingTest, NumbersShowInTheirWidthAndStoreTruncated) {
  struct Case {
    uint32_t id;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {5003, "80", "  80"},        {5003, "abc", "   0"},        {5003, " 12x", "  12"},
      {5003, "70000", "4464"},     {5003, "-1", "  -1"},         {10100, "999999", "999999"},
      {9016, "1234567", "1234567"}, {6817, "255", "-1"},         {6817, "40", "40"},
      {10101, "99999999999999999999", "2147483647"},             {9008, "", "     0"},
  };
  for (const Case& c : cases) {
    pages::StoreText(set, B(c.id), c.typed);
    EXPECT_EQ(pages::ShowText(set.prm, B(c.id)), c.shown) << c.id << " " << c.typed;
  }
}

bool NoButton10110(void*, uint32_t id) { return id != 10110; }

TEST_F(BindingTest, RadioGroupsShowOneButtonOrNone) {
  struct Case {
    uint32_t member;
    size_t offset;
    int32_t value;
    uint16_t on;
  };
  const Case cases[] = {
      {6100, 557, 2, 6101},  {6100, 557, 9, 0},      {9001, 1404, 2, 9001}, {9002, 1404, 1, 9002},
      {6304, 2561, 9, 6306}, {6202, 1144, 4, 0},     {10102, 1750, 0, 10103},
      {5406, 36, 2, 5407},   {5406, 36, 5, 5406},    {9009, 610, 8, 9012},
      {10106, 2144, 7, 10106}, {10106, 2144, 2, 10108}, {5408, 1807, 6, 5413},
  };
  for (const Case& c : cases) {
    SetUp();
    const pages::RadioGroup* g = pages::RadioGroupOf(c.member);
    ASSERT_NE(g, nullptr);
    pages::SetInt(set.prm, static_cast<uint16_t>(c.offset), g->width, c.value);
    EXPECT_EQ(pages::ShowRadio(set.prm, c.member, nullptr, nullptr), c.on) << c.member << " " << c.value;
  }
  // The stored choice's button is missing from the template: the first choice shows.
  set.prm.DM = 4;
  EXPECT_EQ(pages::ShowRadio(set.prm, 10107, NoButton10110, nullptr), 10106);
}

TEST_F(BindingTest, RadioClickStoresItsValue) {
  set.prm.WJ = 9;  // outside the group
  EXPECT_FALSE(pages::StoreRadio(set.prm, 6102, false).stored);
  EXPECT_EQ(+set.prm.WJ, 9);
  pages::StoreEffect e = pages::StoreRadio(set.prm, 6102, true);
  EXPECT_EQ(+set.prm.WJ, 3);
  EXPECT_TRUE(e.completePcName);
  EXPECT_FALSE(pages::StoreRadio(set.prm, 6601, true).completePcName);
  EXPECT_EQ(+set.prm.DQ, 2);
  pages::StoreRadio(set.prm, 5411, true);
  EXPECT_EQ(+set.prm.TT, 4);
  pages::StoreRadio(set.prm, 6306, true);
  EXPECT_EQ(+set.prm.AV, 9);
}

TEST_F(BindingTest, SheetAndTableListsAndTheAllEntry) {
  set.prm.SN[0] = 0x01;
  EXPECT_EQ(pages::ShowText(set.prm, B(6204)), "全シート");
  EXPECT_EQ(pages::ShowText(set.prm, B(6205)), "");
  // The first entry with other sheets beside it: every sheet.
  std::strcpy(set.prm.TBL, "T1");
  pages::StoreEffect e = pages::StoreList(set.prm, B(6300), 0, 3, "全テーブル");
  EXPECT_EQ(+set.prm.TBL[0], 1);
  EXPECT_EQ(+set.prm.TBL[1], 0);
  EXPECT_EQ(+set.prm.multiFile, 1);
  ASSERT_EQ(e.reload.size(), 1u);
  EXPECT_EQ(e.reload[0], 6301);
  EXPECT_EQ(pages::ShowText(set.prm, B(6300)), "全テーブル");
  // The first entry alone changes nothing.
  std::strcpy(set.prm.SN, "Sheet1");
  EXPECT_FALSE(pages::StoreList(set.prm, B(6204), 0, 1, "全シート").stored);
  EXPECT_STREQ(set.prm.SN, "Sheet1");
  // A named entry clears the flag.
  pages::StoreList(set.prm, B(6204), 2, 3, "売上");
  EXPECT_STREQ(set.prm.SN, "売上");
  EXPECT_EQ(+set.prm.multiFile, 0);
  // The editable twin stores as typed and reloads the list.
  e = pages::StoreText(set, B(6205), "Sheet9");
  EXPECT_STREQ(set.prm.SN, "Sheet9");
  EXPECT_EQ(e.reload.at(0), 6204);
}

TEST_F(BindingTest, ViewerKindNotOfferedBecomesZero) {
  const int32_t kinds[4] = {3, 0, 6, 0};
  set.prm.SHELL = 6;
  EXPECT_EQ(pages::ShowViewer(set.prm, kinds), 2);
  set.prm.SHELL = 4;
  EXPECT_EQ(pages::ShowViewer(set.prm, kinds), 0);
  EXPECT_EQ(+set.prm.SHELL, 0);
  pages::StoreViewer(set.prm, 1, kinds);
  EXPECT_EQ(+set.prm.SHELL, 3);
  pages::StoreViewer(set.prm, 0, kinds);
  EXPECT_EQ(+set.prm.SHELL, 0);
}

TEST_F(BindingTest, KanjiListDrivesAndChecks) {
  set.prm.KC = 0xFF;
  EXPECT_EQ(pages::ShowKanjiIndex(set.prm), -1);  // selects nothing
  pages::StoreKanjiIndex(set.prm, 9);
  EXPECT_EQ(+set.prm.KC, 9);
  pages::StoreDrive(set.prm, B(5102), 0x90, -1);
  EXPECT_EQ(+set.prm.PD, 0x90);
  int16_t pos;
  std::memcpy(&pos, At(set.prm, 6), 2);
  EXPECT_EQ(pos, -1);
  set.prm.ID = 0xFFFF;
  EXPECT_EQ(pages::ShowDrive(set.prm, B(5000)), -1);
  pages::StoreEffect e = pages::StoreCheck(set.prm, B(11322), true);
  EXPECT_EQ(*At(set.prm, pages::kMacroLogOffset), 1);
  EXPECT_EQ(e.reload.at(0), 11322);
  pages::StoreCheck(set.prm, B(11314), false);
  EXPECT_EQ(+set.prm.mainFlags[0], 0);
}

TEST(BindingTable, EveryIdOnceAndInsideTheBlock) {
  std::vector<uint16_t> ids = pages::BoundIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  for (uint16_t id : ids) {
    const Binding* b = FindBinding(id);
    ASSERT_NE(b, nullptr);
    EXPECT_LE(b->offset + b->width, sizeof(qbnprm_s)) << id;
  }
  EXPECT_EQ(FindBinding(7001), nullptr);
}

}  // namespace
