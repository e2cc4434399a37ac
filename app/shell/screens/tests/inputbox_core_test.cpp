// The input box: the control file as the engine writes it, and the layout of its groups.
#include "app/shell/screens/inputbox_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/bridge.h"
#include "engine/core/prmkey.h"
#include "testsupport/testsupport.h"

namespace {

using inputbox::Control;
using inputbox::Layout;

std::vector<uint8_t> Le(const std::vector<uint32_t>& ids, size_t size) {
  std::vector<uint8_t> b(size, 0);
  for (size_t i = 0; i < ids.size() && 4 * i + 3 < size; ++i)
    for (int k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(ids[i] >> (8 * k));
  return b;
}

TEST(InputBoxControlFile, IdsUpToTheFirstZeroAndAtMost512) {
  std::vector<uint32_t> many(600);
  for (size_t i = 0; i < many.size(); ++i) many[i] = 5000 + uint32_t(i);
  const std::vector<uint32_t> first512(many.begin(), many.begin() + 512);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> want;
  } cases[] = {
      {"empty", {}, {}},
      {"one id and a torn one", {0x88, 0x13, 0, 0, 0x89, 0x13}, {5000}},
      {"a zero ends the list", Le({5000, 0, 5002}, 2048), {5000}},
      {"high bytes", Le({0x01020304u, 0xFFFFFFFFu}, 8), {0x01020304u, 0xFFFFFFFFu}},
      {"past 2048 bytes nothing is read", Le(many, 2400), first512},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inputbox::ParseControlFile(c.bytes.data(), c.bytes.size()), c.want) << c.what;
}

TEST(InputBoxControlFile, ReadsTheEnginesFile) {
  testsupport::TempDir dir;
  const std::string path = dir.file("Zelk32.~CTL");
  EXPECT_TRUE(inputbox::ReadControlFile(path.c_str()).empty());  // none: OK and Cancel only
  const uint32_t ids[] = {5001, 5003, 10106};
  const std::vector<uint8_t> bytes = xfm::ControlFileBytes(ids, 3);
  ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
  EXPECT_EQ(inputbox::ReadControlFile(path.c_str()), (std::vector<uint32_t>{5001, 5003, 10106}));
}

TEST(InputBoxTable, GroupsAndTheKeysThatOpenThem) {
  ASSERT_EQ(inputbox::GroupTableRows(), 225u);
  std::map<int32_t, size_t> firstRows;  // id -> row
  std::set<int32_t> ids;
  int groups = 0;
  bool opens = true;
  for (size_t i = 0; i < inputbox::GroupTableRows(); ++i) {
    const inputbox::Row& r = inputbox::kGroupTable[i];
    if (opens) {
      firstRows[r.id] = i;
      ++groups;
    }
    if (r.id != -1) {
      EXPECT_TRUE(ids.insert(r.id).second) << "id twice: " << r.id;
    }
    // A group ends with its caption, the end buttons' group without one.
    if (!r.more) {
      EXPECT_EQ(r.kind, r.id == 2 ? inputbox::kEndButton : inputbox::kCaption) << i;
    }
    EXPECT_EQ(r.kind == inputbox::kCaption, r.id == -1 && r.kind != inputbox::kNote) << i;
    opens = !r.more;
  }
  EXPECT_EQ(groups, 72);
  // Every key with a control id opens a group: the engine sends no other ids.
  for (const xfm::PrmKey* k = xfm::g_PrmKey; k->key; ++k) {
    if (k->id < 5000) continue;
    EXPECT_EQ(firstRows.count(int32_t(k->id)), 1u) << k->key;
  }
  EXPECT_EQ(firstRows.count(5406), 1u);  // the kanji code of the volume has no key
  EXPECT_EQ(firstRows.count(1), 1u);
}

const Control* Find(const Layout& l, int32_t id, const char* text = nullptr) {
  for (const Control& c : l.Controls())
    if (c.id == id && (!text || c.text == text)) return &c;
  return nullptr;
}

struct Box {
  int32_t id;
  const char* text;
  inputbox::Rect rc;
};

// ids 5000-5002 with a cell of 8 x 16: three lines, then OK at the right edge of the widest
// line, half a cell lower, and Cancel to its left.
TEST(InputBoxLayout, FirstThreeFieldsThenTheEndButtons) {
  Layout l(8, 16, 768);
  l.AddAll({5000, 5001, 5002});
  const Box want[] = {
      {5000, "", {178, 10, 426, 34}},       {-1, "PTOSﾄﾞﾗｲﾌﾞ", {10, 14, 172, 34}},
      {5001, "", {178, 44, 322, 68}},       {5007, "参照", {324, 44, 364, 68}},
      {-1, "PTOSﾌｧｲﾙ名", {10, 46, 172, 66}}, {5002, "", {178, 74, 330, 98}},
      {-1, "漢字ｺｰﾄﾞ", {10, 78, 172, 98}},   {1, "ＯＫ(&O)", {354, 114, 426, 138}},
      {2, "ｷｬﾝｾﾙ(&C)", {272, 114, 352, 138}},
  };
  ASSERT_EQ(l.Controls().size(), sizeof want / sizeof want[0]);
  for (size_t i = 0; i < l.Controls().size(); ++i) {
    const Control& c = l.Controls()[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.id, want[i].id);
    EXPECT_EQ(c.text, want[i].text);
    EXPECT_EQ(c.rc.left, want[i].rc.left);
    EXPECT_EQ(c.rc.top, want[i].rc.top);
    EXPECT_EQ(c.rc.right, want[i].rc.right);
    EXPECT_EQ(c.rc.bottom, want[i].rc.bottom);
  }
  namespace s = inputbox::style;
  EXPECT_EQ(Find(l, 5000)->style, s::kVisible | s::kTabStop);
  EXPECT_STREQ(Find(l, 5002)->windowClass, "COMBOBOX");
  EXPECT_EQ(Find(l, 5002)->style, s::kVisible | s::kVScroll | s::kTabStop | s::kDropDownList);
  EXPECT_EQ(Find(l, 5001)->style, s::kVisible | s::kBorder | s::kTabStop | s::kAutoHScroll);
  EXPECT_EQ(Find(l, 1)->style, s::kVisible | s::kTabStop | s::kDefPush);
  EXPECT_EQ(Find(l, 2)->style, s::kVisible | s::kTabStop);
  EXPECT_EQ(l.ExtentWidth(), 426);
  EXPECT_EQ(l.ExtentHeight(), 138);
  // The frame and 10 pixels more, centred.
  const inputbox::Rect w = inputbox::PlaceWindow(426, 138, 6, 25, 1024, 768);
  EXPECT_EQ(w.left, (1024 - 442) / 2);
  EXPECT_EQ(w.top, (768 - 173) / 2);
  EXPECT_EQ(w.right - w.left, 442);
  EXPECT_EQ(w.bottom - w.top, 173);
}

TEST(InputBoxLayout, EachRadioGroupStartsAGroup) {
  Layout l(8, 16, 768);
  l.AddAll({5201, 5203});
  for (int32_t id : {5201, 5202, 5203, 5204}) {
    const bool first = id == 5201 || id == 5203;
    EXPECT_EQ((Find(l, id)->style & inputbox::style::kGroup) != 0, first) << id;
    EXPECT_EQ(Find(l, id)->style & 0xF, inputbox::style::kAutoRadio) << id;
  }
  // Each radio is 4 cells wider than its text, the next one cw / 3 after it plus one cell.
  const Control* a = Find(l, 5201);
  const Control* b = Find(l, 5202);
  EXPECT_EQ(a->rc.right - a->rc.left, 8 * (8 + 4));
  EXPECT_EQ(b->rc.left, a->rc.right + 8 + 2);
}

TEST(InputBoxLayout, LinesContinueInASecondColumn) {
  // Below 200 - 80 pixels a new column starts 30 pixels right of everything so far.
  Layout l(8, 16, 200);
  l.AddAll({5000, 5001, 5002, 5003, 5004});
  EXPECT_EQ(Find(l, 5003)->rc.top, 10 + 3 * 32 + 2);  // an edit stands 2 pixels lower
  const int32_t widest = Find(l, 5000)->rc.right;  // the drive button's line
  EXPECT_EQ(Find(l, -1, "ﾌﾞﾛｯｸ長")->rc.left, widest + 30);
  EXPECT_EQ(Find(l, 5004)->rc.top, 10 + 2);
  EXPECT_EQ(Find(l, 5004)->rc.left, widest + 30 + 21 * 8);
}

TEST(InputBoxLayout, EachGroupOnceAndTheEndButtonsAlways) {
  // An id named twice, an id inside a group already laid out, unknown ids and the id of
  // texts without one: no control twice, OK and Cancel present.
  std::vector<uint32_t> ids = {5001, 5001, 5007, 4242, 0xFFFFFFFFu, 2, 5008};
  for (int i = 0; i < 512; ++i) ids.push_back(6000 + i % 2);
  Layout l(8, 16, 768);
  EXPECT_EQ(l.AddGroup(4242), 0);
  EXPECT_EQ(l.AddGroup(0xFFFFFFFFu), 0);
  EXPECT_TRUE(l.Controls().empty());
  l.AddAll(ids);
  std::set<int32_t> seen;
  for (const Control& c : l.Controls()) {
    if (c.id == -1) continue;
    EXPECT_TRUE(seen.insert(c.id).second) << c.id;
  }
  // 5008 shows its whole group; Cancel in the file neither drops OK nor moves the buttons.
  EXPECT_EQ(seen, (std::set<int32_t>{5001, 5007, 5006, 5008, 1, 2, 6000, 6821, 6001, 6002, 6003}));
  EXPECT_EQ(l.Controls()[l.Controls().size() - 2].id, 1);
  EXPECT_EQ(l.Controls().back().id, 2);
  // The whole table fits the box: every group once is 225 controls.
  Layout all(8, 16, 768);
  std::vector<uint32_t> every;
  for (size_t i = 0; i < inputbox::GroupTableRows(); ++i)
    if (inputbox::kGroupTable[i].id > 0) every.push_back(uint32_t(inputbox::kGroupTable[i].id));
  all.AddAll(every);
  EXPECT_EQ(all.Controls().size(), 225u);
  EXPECT_NE(Find(all, 1), nullptr);
  EXPECT_NE(Find(all, 2), nullptr);
}

TEST(TextInputPage, ByFamilyDirectionAndData) {
  struct Case {
    uint32_t pg;
    char ibmflg;
    uint32_t page;
  } cases[] = {
      {0x81100005, '0', 1001}, {0x81100005, '1', 1011}, {0x81000008, '0', 1002},
      {0x82100006, '0', 1003}, {0x82000001, '1', 1014}, {0x83100001, '0', 1005},
      {0x84000008, '0', 1008}, {0x85100002, '1', 1019}, {0x85000003, '0', 1010},
      {0x8710000F, '0', 1023}, {0x8710000F, '1', 1024},
      {0x0600002A, '0', 1021}, {0x1C000000, '1', 101}, {0x14000000, '0', 1021},
      {0x00000081, '0', 1021}, {0x00000083, '1', 1021}, {0x81100081, '0', 1021},
      {0x00000084, '0', 0},    {0, '0', 0},            {0x86100001, '0', 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inputbox::TextInputPage(c.pg, c.ibmflg), c.page) << std::hex << c.pg << " " << c.ibmflg;
}

}  // namespace
