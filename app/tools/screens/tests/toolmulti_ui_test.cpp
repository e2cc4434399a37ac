// The two record layouts of the sample library diskette's MULTI, typed into the field editor
// and joined by the multi-layout editor, all by keys: the files are read back through the
// engine here, and mltedit_roundtrip.sh converts MULTI with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/screens/tests/tooledit_drive.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/core/prmblock.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "testsupport/testsupport.h"

namespace {

using tooledit::Enter;
using tooledit::PressAnswering;

constexpr int kFldGrid = 10501, kMltGrid = 10602, kSelector = 10601;

struct Field {
  const char* name;
  const char* attr;
  int digits;
};
// MULTI of samples/libdisk.desc: byte 1 the layout code; 'A' a customer (zoned number,
// EBCDIC name), 'B' an item (EBCDIC code, zoned price).
const std::vector<Field> kLayoutA = {{"CODE", "AK", 1}, {"CUSTNO", "SU", 6}, {"NAME", "AK", 20}};
const std::vector<Field> kLayoutB = {{"CODE", "AK", 1}, {"ITEM", "AK", 8}, {"PRICE", "SU", 7}};

// The field records of a field file as the engine loads it: "name/attr/digits.decimals/ibm pc".
std::vector<std::string> Loaded(const std::string& path) {
  const bool had = get_fldptr() != nullptr;
  if (!had) fldinit();
  std::vector<std::string> out;
  if (fldlod(path.c_str(), 1) == 0) {
    const fldset_s* s = get_fldptr();
    for (int i = 0; i < s->count; ++i) {
      const fldrec_s& r = s->rec[i];
      std::string name(r.name, 10);
      name.erase(name.find_last_not_of(' ') + 1);
      out.push_back(name + "/" + std::string(r.attr, 2) + "/" + std::to_string(r.digits) + "." +
                    std::to_string(r.decimals) + "/" + std::to_string(r.ibmlen) + " " + std::to_string(r.pclen));
    }
  }
  if (!had) fldterm();
  return out;
}

struct MultiLayoutMedia : ::testing::Test {
  static inline std::string savePath;
  static bool Path(HWND, bool save, bool, const std::string&, std::string* path) {
    *path = save ? savePath : std::string();
    return !path->empty();
  }
  void SetUp() override {
    SetLayoutPathFn(&Path);
    const char* out = std::getenv("VELMORA_MLTEDIT_OUT");
    folder = out && *out ? std::string(out) : dir.path();
    std::memset(PrmMain(0)->FF, 0, sizeof PrmMain(0)->FF);
  }
  void TearDown() override {
    SetLayoutPathFn(nullptr);
    std::memset(PrmMain(0)->FF, 0, sizeof PrmMain(0)->FF);
  }
  std::string File(const char* name) const { return folder + "\\" + name; }

  // The field editor (0x81) given `fields` cell by cell and saved to `path`: the boxes its
  // save and its close showed.
  std::vector<int> TypeLayout(const std::vector<Field>& fields, const std::string& path) {
    savePath = path;
    std::vector<int> boxes;
    uitest::OnDialog("フィールド情報設定", [&](HWND d) {
      int row = 1;
      for (const Field& f : fields) {
        Enter(d, kFldGrid, 1, row, f.name);
        Enter(d, kFldGrid, 2, row, f.attr);
        Enter(d, kFldGrid, 3, row, std::to_string(f.digits));
        if (f.attr[0] == 'S') Enter(d, kFldGrid, 4, row, "0");
        Enter(d, kFldGrid, 5, row, "1");
        Enter(d, kFldGrid, 6, row, "");
        ++row;
      }
      for (int b : PressAnswering(d, 10506, {})) boxes.push_back(b);
      for (int b : PressAnswering(d, 7008, {})) boxes.push_back(b);
      if (IsWindow(d) && IsWindowVisible(d)) PressAnswering(d, 7008, {{"保存", IDOK}});
    });
    EXPECT_EQ(FindLauncher(0x81u)(&p.wnd), 0);
    return boxes;
  }

  testsupport::TempDir dir;
  std::string folder;
  tooledit::EditorParent p;
};

// Both layouts typed and saved, then the multi-layout editor given the selector position 1
// and the codes A and B with those files: the .mlt loads with both, each field file loads
// with the widths the engine gives its attributes, and the editors close without a question.
// With VELMORA_MLTEDIT_OUT set (mltedit_roundtrip.sh) the files go into that folder, for a
// conversion of MULTI through them.
TEST_F(MultiLayoutMedia, TwoTypedLayoutsAndTheirMultiLayoutFile) {
  const std::string a = File("multi-a.fld"), b = File("multi-b.fld"), mlt = File("multi.mlt");
  for (const std::string& f : {a, b, mlt}) DeleteFileA(f.c_str());
  EXPECT_TRUE(TypeLayout(kLayoutA, a).empty());
  EXPECT_TRUE(TypeLayout(kLayoutB, b).empty());
  EXPECT_EQ(Loaded(a), (std::vector<std::string>{"CODE/AK/1.0/1 1", "CUSTNO/SU/6.0/6 7", "NAME/AK/20.0/20 20"}));
  EXPECT_EQ(Loaded(b), (std::vector<std::string>{"CODE/AK/1.0/1 1", "ITEM/AK/8.0/8 8", "PRICE/SU/7.0/7 8"}));

  savePath = mlt;
  std::vector<int> saveBoxes, closeBoxes;
  uitest::OnDialog("マルチレイアウト設定", [&](HWND d) {
    HWND sel = GetDlgItem(d, kSelector);
    SetFocus(sel);
    SendMessageA(sel, EM_SETSEL, 0, -1);
    tooledit::Type("1");
    Enter(d, kMltGrid, 1, 1, "A");
    Enter(d, kMltGrid, 2, 1, a);
    Enter(d, kMltGrid, 1, 2, "B");
    Enter(d, kMltGrid, 2, 2, b);
    saveBoxes = PressAnswering(d, 10607, {});
    closeBoxes = PressAnswering(d, 7008, {});
    if (IsWindow(d) && IsWindowVisible(d)) PressAnswering(d, 7008, {{"保存", IDNO}});
  });
  EXPECT_EQ(FindLauncher(0x82u)(&p.wnd), 0);
  EXPECT_TRUE(saveBoxes.empty());
  EXPECT_TRUE(closeBoxes.empty());
  mltinf_s t{};
  ASSERT_EQ(mltlod(mlt.c_str(), &t), 0);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.selpos, 1);
  EXPECT_STREQ(t.ent[0].sel, "A");
  EXPECT_EQ(std::string(t.ent[0].path), a);
  EXPECT_STREQ(t.ent[1].sel, "B");
  EXPECT_EQ(std::string(t.ent[1].path), b);
}

}  // namespace
