// The LANFILE directory, field-information and multi-layout editors in this process: driven
// by keys and buttons, their files read back through the engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolscreens.h"
#include "app/tools/screens/tests/tooledit_drive.h"
#include "engine/core/prmblock.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/xfmprm.h"
#include "engine/libraries/lanfdir.h"
#include "engine/utilities/utilities.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

using tooledit::Answer;
using tooledit::EditorParent;
using tooledit::Enter;
using tooledit::GridCell;
using tooledit::PressAnswering;
using tooledit::SendAnswering;
using tooledit::Title;

std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
// The code of a list cell (the text shows the code and its meaning).
std::string Code(HWND d, int id, int col, int row) {
  char b[64] = {};
  GridGetCode(d, id, col, row, b);
  return Trim(b);
}

void SetFf(const std::string& s) {
  std::memset(PrmMain(0)->FF, 0, sizeof PrmMain(0)->FF);
  std::memcpy(PrmMain(0)->FF, s.data(), s.size());
}
std::string Ff() { return std::string(PrmMain(0)->FF, strnlen(PrmMain(0)->FF, sizeof PrmMain(0)->FF)); }

// The CUSTMAST layout of the sample media (samples/macros/make-fld): name, attribute,
// digits, decimals, bytes in the record, characters on the PC side.
struct Field {
  const char* name;
  const char* attr;
  int digits, decimals, ibm, pc;
};
const Field kCustmast[] = {
    {"CUSTNO", "SU", 6, 0, 6, 7}, {"NAME", "AK", 20, 0, 20, 20}, {"KNAME", "N1", 8, 0, 8, 8}, {"BALANCE", "SP", 9, 0, 5, 10}};

// A "V30" field file of `fields`, as make-fld writes them.
std::string FieldFile(const std::vector<Field>& fields) {
  std::string out = "V30";
  out += static_cast<char>(fields.size());
  out += '\0';
  for (const Field& f : fields) {
    std::string name(f.name);
    name.resize(10, ' ');
    out += name + f.attr;
    const uint16_t w[] = {static_cast<uint16_t>(f.digits), static_cast<uint16_t>(f.decimals)};
    for (uint16_t v : w) out += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out += '\1';
    out += '\1';
    out += std::string{static_cast<char>(f.ibm & 0xFF), static_cast<char>(f.ibm >> 8)};
    out += std::string{static_cast<char>(f.pc & 0xFF), static_cast<char>(f.pc >> 8)};
    out += '\0';
  }
  return out;
}

// The records of a field file as the engine loads it ("name/attr/digits.decimals/level
// repeat/ibm pc" each), through a table of the test's own.
std::vector<std::string> Loaded(const std::string& path) {
  const bool had = get_fldptr() != nullptr;
  if (!had) fldinit();
  std::vector<std::string> out;
  if (fldlod(path.c_str(), 1) == 0) {
    const fldset_s* s = get_fldptr();
    for (int i = 0; i < s->count; ++i) {
      const fldrec_s& r = s->rec[i];
      out.push_back(std::string(r.name, 10) + "/" + std::string(r.attr, 2) + "/" + std::to_string(r.digits) + "." +
                    std::to_string(r.decimals) + "/" + std::to_string(r.level) + " " + std::to_string(r.repeat) +
                    "/" + std::to_string(r.ibmlen) + " " + std::to_string(r.pclen));
    }
  }
  if (!had) fldterm();
  return out;
}

// A multi-layout file: the selector's position and the layouts (code, field file).
std::string MltFile(int selpos, const std::vector<std::pair<std::string, std::string>>& layouts) {
  std::string file = "WM1";
  for (int v : {static_cast<int>(layouts.size()), selpos}) file += std::string{static_cast<char>(v), '\0'};
  for (const auto& [code, path] : layouts) {
    file += code + std::string(3 - code.size(), '\0');
    file += static_cast<char>(path.size());
    file += '\0';
    file += path;
  }
  return file;
}

struct Editors : ::testing::Test {
  static inline std::string openPath, savePath;
  static bool Path(HWND, bool save, bool, const std::string&, std::string* path) {
    *path = save ? savePath : openPath;
    return !path->empty();
  }
  void SetUp() override {
    SetLayoutPathFn(&Path);
    openPath.clear();
    savePath.clear();
    SetFf("");
  }
  void TearDown() override {
    SetLayoutPathFn(nullptr);
    SetKanjiPathFn(nullptr);
    SetFf("");
  }
  // The special-kanji editor's file dialogs choose `path`.
  static inline std::string kanjiPath;
  static void KanjiDialogsChoose(const std::string& path) {
    kanjiPath = path;
    SetKanjiPathFn([](HWND, bool, bool, const std::string&, std::string* chosen) {
      *chosen = kanjiPath;
      return true;
    });
  }
  testsupport::TempDir dir;
  EditorParent p;
};

constexpr int kFldGrid = 10501, kMltGrid = 10602, kLfGrid = 11702;

// The CUSTMAST layout typed cell by cell with Enter: the widths come from the engine, the
// total shows the record length, and the saved file loads as the sample media's layout;
// the screen then closes without a question, and with the last editor the tables go.
// With VELMORA_FLDEDIT_OUT set (fldedit_roundtrip.sh) the layout is saved there, for a
// conversion of the sample diskette through it.
TEST_F(Editors, FieldEditorTypedLayoutSavesAsTheSampleLayout) {
  const char* out = std::getenv("VELMORA_FLDEDIT_OUT");
  savePath = out && *out ? std::string(out) : dir.file("custmast.fld");
  std::string total, widths;
  std::vector<int> saveBoxes, closeBoxes;
  uitest::OnDialog("フィールド情報設定", [&](HWND d) {
    int row = 1;
    for (const Field& f : kCustmast) {
      Enter(d, kFldGrid, 1, row, f.name);
      Enter(d, kFldGrid, 2, row, f.attr);
      Enter(d, kFldGrid, 3, row, std::to_string(f.digits));
      if (f.attr[0] == 'S') Enter(d, kFldGrid, 4, row, "0");
      Enter(d, kFldGrid, 5, row, "1");
      Enter(d, kFldGrid, 6, row, "");
      ++row;
    }
    widths = GridCell(d, kFldGrid, 7, 4) + " " + GridCell(d, kFldGrid, 8, 4);
    total = testsupport::ControlText(d, 10508);
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_fldedit.png"));
    saveBoxes = PressAnswering(d, 10506, {});
    closeBoxes = PressAnswering(d, 7008, {});
    if (IsWindow(d) && IsWindowVisible(d)) PressAnswering(d, 7008, {{"保存", IDOK}});
  });
  EXPECT_EQ(FindLauncher(0x81u)(&p.wnd), 0);
  EXPECT_EQ(widths, "5 10");
  EXPECT_EQ(total, "39");
  EXPECT_TRUE(saveBoxes.empty()) << saveBoxes.front();
  EXPECT_TRUE(closeBoxes.empty());
  EXPECT_EQ(Ff(), savePath);
  const std::string sample = dir.file("sample.fld");
  ASSERT_TRUE(testsupport::WriteFileBytes(sample, FieldFile({std::begin(kCustmast), std::end(kCustmast)})));
  EXPECT_EQ(Loaded(savePath), Loaded(sample));
  EXPECT_EQ(Loaded(savePath).size(), 4u);
  EXPECT_EQ(get_fldptr(), nullptr);
  EXPECT_EQ(get_tblptr(), nullptr);
}

// A page editor (the tools tab's) and a popup editor open at once: each shows its own file,
// the popup's closing leaves the page its records and the engine's tables, the page still
// saves its own layout, and the tables go with the last editor. The conversions' field set
// is the same before and after the editors' engine calls.
TEST_F(Editors, TwoFieldEditorsKeepTheirOwnRecords) {
  const std::string a = dir.file("a.fld"), b = dir.file("b.fld");
  ASSERT_TRUE(testsupport::WriteFileBytes(a, FieldFile({std::begin(kCustmast), std::end(kCustmast)})));
  ASSERT_TRUE(testsupport::WriteFileBytes(b, FieldFile({{"ONLY", "NU", 3, 0, 3, 4}})));
  SetFf(a);
  auto* page = reinterpret_cast<CDlgBase*>(FindLauncher(0x20081u)(&p.wnd));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->CreateModeless(113, &p.wnd));
  uitest::Pump(30, 1000);
  const HWND ph = page->m_hWnd;
  ShowWindow(ph, SW_HIDE);
  const std::string conversions = std::string(get_fldptr()->rec[0].name, 10);
  EXPECT_EQ(GridCell(ph, kFldGrid, 1, 1), "CUSTNO");
  SetFf(b);
  std::string popupFirst;
  uitest::OnDialog("フィールド情報設定", [&](HWND d) {
    popupFirst = GridCell(d, kFldGrid, 1, 1);
    PressAnswering(d, IDCANCEL, {});
  });
  EXPECT_EQ(FindLauncher(0x81u)(&p.wnd), 0);
  EXPECT_EQ(popupFirst, "ONLY");
  ASSERT_NE(get_fldptr(), nullptr);
  ASSERT_NE(get_tblptr(), nullptr);
  EXPECT_EQ(std::string(get_fldptr()->rec[0].name, 10), conversions);
  EXPECT_EQ(GridCell(ph, kFldGrid, 1, 1), "CUSTNO");
  savePath = dir.file("again.fld");
  EXPECT_TRUE(PressAnswering(ph, 10506, {}).empty());
  EXPECT_EQ(Loaded(savePath), Loaded(a));
  page->DestroyWindow();  // a modeless page deletes itself
  EXPECT_EQ(get_fldptr(), nullptr);
  EXPECT_EQ(get_tblptr(), nullptr);
}

// Messages of the cell checks and the file operations: a blank attribute at the end (102),
// a multi-layout file loaded here (27), a failed save (29) leaving the old file and the
// close question (505).
TEST_F(Editors, FieldEditorRefusalsAndFailedSave) {
  const std::string a = dir.file("a.fld");
  const std::string layout = FieldFile({std::begin(kCustmast), std::end(kCustmast)});
  ASSERT_TRUE(testsupport::WriteFileBytes(a, layout));
  const std::string mlt = dir.file("two.mlt");
  ASSERT_TRUE(testsupport::WriteFileBytes(mlt, std::string("WM1\x01\x00\x01\x00", 7) + std::string("1\0\0", 3) +
                                                   std::string("\x05\x00", 2) + "a.fld"));
  SetFf(a);
  std::vector<int> digitBoxes, loadBoxes, saveBoxes, closeBoxes;
  uitest::OnDialog("フィールド情報設定", [&](HWND d) {
    // NU with 37 digits: 96, the cursor stays.
    Enter(d, kFldGrid, 2, 5, "NU");
    auto seen = std::make_shared<int>(0);
    uitest::OnDialog("Message (", [seen](HWND box) {
      const std::string t = Title(box);
      *seen = std::atoi(t.c_str() + t.rfind('(') + 1);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    Enter(d, kFldGrid, 3, 5, "37");
    digitBoxes.push_back(*seen);
    Enter(d, kFldGrid, 3, 5, "36");
    openPath = mlt;
    loadBoxes = PressAnswering(d, 10505, {{"読込", IDYES}, {"Message", IDOK}});
    savePath = a;
    Enter(d, kFldGrid, 1, 5, "QTY");
    // The engine's writer cannot make its new file beside the old one.
    CreateDirectoryA((a + ".new").c_str(), nullptr);
    saveBoxes = PressAnswering(d, 10506, {{"Message", IDOK}});
    RemoveDirectoryA((a + ".new").c_str());
    closeBoxes = PressAnswering(d, 7008, {{"保存", IDOK}});
  });
  EXPECT_EQ(FindLauncher(0x81u)(&p.wnd), 0);
  EXPECT_EQ(digitBoxes, (std::vector<int>{96}));
  EXPECT_EQ(loadBoxes, (std::vector<int>{508, 27}));
  EXPECT_EQ(saveBoxes, (std::vector<int>{29}));
  EXPECT_EQ(closeBoxes, (std::vector<int>{505}));
  EXPECT_EQ(testsupport::ReadFileBytes(a), std::vector<uint8_t>(layout.begin(), layout.end()));
  EXPECT_EQ(GetFileAttributesA((a + ".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Two layouts typed with their codes and field files: the saved .mlt loads with both; 作成
// opens the field editor on the row's file and FF names the .mlt again afterwards; a
// cancelled save keeps the table unsaved, so the close question comes.
TEST_F(Editors, MultiLayoutEditorTwoLayoutsAndMake) {
  const std::string a = dir.file("a.fld"), b = dir.file("b.fld"), mlt = dir.file("two.mlt");
  ASSERT_TRUE(testsupport::WriteFileBytes(a, FieldFile({std::begin(kCustmast), std::end(kCustmast)})));
  ASSERT_TRUE(testsupport::WriteFileBytes(b, FieldFile({{"ONLY", "NU", 3, 0, 3, 4}})));
  std::string madeOn, ffAfterMake, codeColour;
  std::vector<int> cancelBoxes, badCode, closeBoxes;
  uitest::OnDialog("マルチレイアウト設定", [&](HWND d) {
    SetDlgItemTextA(d, 10601, "7");
    Enter(d, kMltGrid, 1, 1, "1");
    Enter(d, kMltGrid, 2, 1, a);
    Enter(d, kMltGrid, 1, 2, "0A");
    Enter(d, kMltGrid, 2, 2, b);
    codeColour = std::to_string(GridGetAttr(d, kMltGrid, 1, 2));
    // A cancelled save: the table stays unsaved.
    savePath.clear();
    cancelBoxes = PressAnswering(d, 10607, {});
    savePath = mlt;
    EXPECT_TRUE(PressAnswering(d, 10607, {}).empty());
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_mltedit.png"));
    // 作成 on row 2: the field editor opens on b.fld.
    GridSetCurCell(d, kMltGrid, 2, 2);
    uitest::OnDialog("フィールド情報設定", [&](HWND f) {
      madeOn = Ff() + "|" + GridCell(f, kFldGrid, 1, 1);
      PressAnswering(f, IDCANCEL, {});
    });
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(10610, BN_CLICKED), 0);
    uitest::Pump(30, 1000);
    ffAfterMake = Ff();
    closeBoxes = PressAnswering(d, 7008, {{"保存", IDYES}});
    if (IsWindow(d) && IsWindowVisible(d)) PressAnswering(d, 7008, {{"保存", IDYES}});
  });
  EXPECT_EQ(FindLauncher(0x82u)(&p.wnd), 0);
  EXPECT_TRUE(cancelBoxes.empty());
  EXPECT_EQ(madeOn, b + "|ONLY");
  EXPECT_EQ(ffAfterMake, mlt);
  EXPECT_EQ(closeBoxes, (std::vector<int>{503}));  // 作成 counts as an edit
  mltinf_s t{};
  ASSERT_EQ(mltlod(mlt.c_str(), &t), 0);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.selpos, 7);
  EXPECT_STREQ(t.ent[0].sel, "1");
  EXPECT_EQ(std::string(t.ent[0].path), a);
  EXPECT_STREQ(t.ent[1].sel, "0A");
  EXPECT_EQ(std::string(t.ent[1].path), b);
}

// The selector and code checks before a save (109, 111) and a failed save (29): nothing
// written, and the close question still comes.
TEST_F(Editors, MultiLayoutRefusalsKeepTheQuestion) {
  const std::string mlt = dir.file("x.mlt");
  std::vector<int> selector, code, failed, closeBoxes;
  uitest::OnDialog("マルチレイアウト設定", [&](HWND d) {
    SetDlgItemTextA(d, 10601, "0");
    Enter(d, kMltGrid, 1, 1, "1");
    Enter(d, kMltGrid, 2, 1, "a.fld");
    selector = PressAnswering(d, 10607, {{"Message", IDOK}});
    SetDlgItemTextA(d, 10601, "3");
    GridSetText(d, kMltGrid, 1, 1, "1G");
    code = PressAnswering(d, 10607, {{"Message", IDOK}});
    GridSetText(d, kMltGrid, 1, 1, "1F");
    savePath = mlt;
    CreateDirectoryA((mlt + ".new").c_str(), nullptr);
    failed = PressAnswering(d, 10607, {{"Message", IDOK}});
    RemoveDirectoryA((mlt + ".new").c_str());
    closeBoxes = PressAnswering(d, 7008, {{"保存", IDYES}});
  });
  EXPECT_EQ(FindLauncher(0x82u)(&p.wnd), 0);
  EXPECT_EQ(selector, (std::vector<int>{109}));
  EXPECT_EQ(code, (std::vector<int>{111}));
  EXPECT_EQ(failed, (std::vector<int>{29}));
  EXPECT_EQ(closeBoxes, (std::vector<int>{503}));
  EXPECT_EQ(GetFileAttributesA(mlt.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The table of the LANFILE directory editor: B2 fixes its digits and position, the record
// length follows; a directory drive that cannot hold SYS@DIR refuses the write (60, not
// ready) and the changed state stays, so closing asks 503; an empty table closes without asking.
TEST_F(Editors, LanfileEditorTableAndUnusableDrive) {
  qbnprm_s* prm = PrmMain(0);
  const uint16_t fd = prm->FD;
  prm->FD = 0x50;  // no drive
  std::string digits, position, length, noRows;
  std::vector<int> writeBoxes, closeBoxes, emptyWrite;
  uitest::OnDialog("LANFILEﾃﾞｨﾚｸﾄﾘ編集", [&](HWND d) {
    emptyWrite = PressAnswering(d, 11703, {{"Message", IDOK}});
    SetDlgItemTextA(d, 5101, "SALES");
    SetDlgItemTextA(d, 11700, "LFSALES");
    Enter(d, kLfGrid, 1, 1, "CODE");
    Enter(d, kLfGrid, 2, 1, "A ");
    Enter(d, kLfGrid, 3, 1, "5");
    // Down from the last item opens the row after it.
    GridSetCurCell(d, kLfGrid, 1, 1);
    testsupport::PostKey(VK_DOWN);
    uitest::Pump(20, 1000);
    Enter(d, kLfGrid, 1, 2, "QTY");
    Enter(d, kLfGrid, 2, 2, "B2");
    digits = GridCell(d, kLfGrid, 3, 2);
    position = GridCell(d, kLfGrid, 7, 2);
    length = testsupport::ControlText(d, 11701);
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_lfdiredit.png"));
    writeBoxes = PressAnswering(d, 11703, {{"書込み", IDYES}, {"Message", IDOK}});
    closeBoxes = PressAnswering(d, 7008, {{"保存", IDYES}});
  });
  EXPECT_EQ(FindLauncher(0x14000000u)(&p.wnd), 0);
  prm->FD = fd;
  EXPECT_EQ(emptyWrite, (std::vector<int>{92}));
  EXPECT_EQ(digits.substr(digits.find_first_not_of(' ')), "5");
  EXPECT_EQ(position.substr(0, 1), "S");
  EXPECT_EQ(length, "[ 7 ]");
  // The drive selector takes the first drive of the device list when FD names none (the
  // sample devices are listed in this process): that diskette drive has no diskette, so
  // the write stops at the readiness check (60).
  EXPECT_EQ(writeBoxes, (std::vector<int>{501, 60}));
  EXPECT_EQ(closeBoxes, (std::vector<int>{503}));
}

// 読込 with the cursor in the table (the GRID's editor open on a cell the load rewrites):
// every loaded row shows, in both layout editors, and a save right after keeps them.
TEST_F(Editors, ReadWithTheCursorInTheTableShowsEveryRow) {
  const std::string a = dir.file("a.fld"), b = dir.file("b.fld"), mlt = dir.file("two.mlt");
  ASSERT_TRUE(testsupport::WriteFileBytes(a, FieldFile({std::begin(kCustmast), std::end(kCustmast)})));
  ASSERT_TRUE(testsupport::WriteFileBytes(b, FieldFile({{"ONLY", "NU", 3, 0, 3, 4}})));
  ASSERT_TRUE(testsupport::WriteFileBytes(mlt, MltFile(7, {{"1", a}, {"0A", b}})));
  // The cursor into cell (col, row) of the GRID `id`, its editor open and focused.
  const auto into = [](HWND d, int id, int col, int row) {
    SetFocus(GetDlgItem(d, id));
    GridSetCurCell(d, id, col, row);
    uitest::Pump(20, 500);
  };
  std::vector<std::string> layouts, fields;
  uitest::OnDialog("マルチレイアウト設定", [&](HWND d) {
    for (const auto& [col, row] : {std::pair<int, int>{1, 1}, {2, 1}, {1, 2}}) {
      into(d, kMltGrid, col, row);
      openPath = mlt;
      PressAnswering(d, 10606, {});
      layouts.push_back(GridCell(d, kMltGrid, 1, 1) + "|" + GridCell(d, kMltGrid, 2, 1) + "|" +
                        GridCell(d, kMltGrid, 1, 2) + "|" + GridCell(d, kMltGrid, 2, 2));
    }
    PressAnswering(d, 7008, {{"保存", IDYES}});
  });
  EXPECT_EQ(FindLauncher(0x82u)(&p.wnd), 0);
  const std::string both = "1|" + a + "|0A|" + b;
  EXPECT_EQ(layouts, (std::vector<std::string>{both, both, both}));
  uitest::OnDialog("フィールド情報設定", [&](HWND d) {
    for (const auto& [col, row] : {std::pair<int, int>{1, 1}, {2, 1}, {3, 2}, {9, 4}, {5, 3}}) {
      into(d, kFldGrid, col, row);
      openPath = a;
      PressAnswering(d, 10505, {});
      std::string rows;
      for (int r = 1; r <= 4; ++r)
        rows += GridCell(d, kFldGrid, 1, r) + "/" + Code(d, kFldGrid, 2, r) + "/" + Trim(GridCell(d, kFldGrid, 3, r)) +
                "/" + Trim(GridCell(d, kFldGrid, 5, r)) + " ";
      fields.push_back(rows);
    }
    PressAnswering(d, 7008, {{"保存", IDOK}});
  });
  EXPECT_EQ(FindLauncher(0x81u)(&p.wnd), 0);
  const std::string custmast = "CUSTNO/SU/6/1 NAME/AK/20/1 KNAME/N1/8/1 BALANCE/SP/9/1 ";
  EXPECT_EQ(fields, (std::vector<std::string>(5, custmast)));
}

// The close question of the four table editors after an edit, through the tools tab's
// leave query (0x606) and the close box: the "stay" answer keeps the screen (the query
// answers non-zero), the "close" answer of the close box ends it. A row marked by a drag
// start is the one 行削除 removes.
TEST_F(Editors, CloseQuestionOfTheTabAndTheCloseBoxAndDragMarks) {
  const std::string pairs = dir.file("pairs.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(pairs, std::string("889F,3021\r\n")));
  const std::string a = dir.file("a.fld");
  ASSERT_TRUE(testsupport::WriteFileBytes(a, FieldFile({std::begin(kCustmast), std::end(kCustmast)})));
  KanjiDialogsChoose(pairs);
  struct Case {
    uint32_t code;
    const char* title;
    int grid, question, stay, close;
    std::function<void(HWND)> edit;
  };
  const Case cases[] = {
      {0x81u, "フィールド情報設定", kFldGrid, 505, IDCANCEL, IDOK,
       [](HWND d) { PressAnswering(d, 10502, {{"全クリア", IDYES}}); }},
      {0x82u, "マルチレイアウト設定", kMltGrid, 503, IDNO, IDYES, [](HWND d) { SetDlgItemTextA(d, 10601, "5"); }},
      {0x14000000u, "LANFILEﾃﾞｨﾚｸﾄﾘ編集", kLfGrid, 503, IDNO, IDYES, [](HWND d) { Enter(d, kLfGrid, 1, 1, "CODE"); }},
      {0x83u, "特殊漢字設定", 10912, 505, IDCANCEL, IDOK,
       [](HWND d) { PressAnswering(d, 10909, {{"読込", 904}}); }},
  };
  for (const Case& c : cases) {
    SetFf(c.code == 0x81u ? a : "");
    LRESULT leave = 0;
    std::vector<int> leaveBoxes, stayBoxes, closeBoxes;
    bool stayed = false;
    uitest::OnDialog(c.title, [&](HWND d) {
      c.edit(d);
      // The tab's leave query, as the tab framework broadcasts it to the page.
      LPARAM query[3] = {kMsgQueryLeavePage, 0, 0};
      leaveBoxes = SendAnswering(d, kMsgBroadcast, reinterpret_cast<WPARAM>(d), {{"保存", c.stay}}, &leave, query);
      stayBoxes = SendAnswering(d, WM_SYSCOMMAND, SC_CLOSE, {{"保存", c.stay}});
      stayed = IsWindow(d) && IsWindowVisible(d);
      closeBoxes = SendAnswering(d, WM_SYSCOMMAND, SC_CLOSE, {{"保存", c.close}});
      if (IsWindow(d) && IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
    });
    EXPECT_EQ(FindLauncher(c.code)(&p.wnd), 0) << c.title;
    EXPECT_NE(leave, 0) << c.title;
    const std::vector<int> asked{c.question};
    EXPECT_EQ(leaveBoxes, asked) << c.title;
    EXPECT_EQ(stayBoxes, asked) << c.title;
    EXPECT_TRUE(stayed) << c.title;
    EXPECT_EQ(closeBoxes, asked) << c.title;
  }
  SetKanjiPathFn(nullptr);

  // Two layouts; a drag start on row 1 marks it whole, and 行削除 takes it, leaving row 2's.
  std::vector<std::string> marks;
  std::string after;
  uitest::OnDialog("マルチレイアウト設定", [&](HWND d) {
    Enter(d, kMltGrid, 1, 1, "1");
    Enter(d, kMltGrid, 2, 1, "a.fld");
    Enter(d, kMltGrid, 1, 2, "2");
    Enter(d, kMltGrid, 2, 2, "b.fld");
    GridSetCurCell(d, kMltGrid, 1, 1);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(kMltGrid, GRN_DRAGSTART), reinterpret_cast<LPARAM>(GetDlgItem(d, kMltGrid)));
    for (int col = 0; col < 3; ++col) marks.push_back(std::to_string(GridIsSelected(d, kMltGrid, col, 1)));
    marks.push_back(std::to_string(GridIsSelected(d, kMltGrid, 1, 2)));
    PressAnswering(d, 10605, {{"行削除", IDYES}});
    after = GridCell(d, kMltGrid, 1, 1) + "|" + GridCell(d, kMltGrid, 2, 1);
    PressAnswering(d, 7008, {{"保存", IDYES}});
  });
  EXPECT_EQ(FindLauncher(0x82u)(&p.wnd), 0);
  EXPECT_EQ(marks, (std::vector<std::string>{"1", "1", "1", "0"}));
  EXPECT_EQ(after, "2|b.fld");
}

// 行削除 in the field, multi-layout and special-kanji editors over four rows with rows 1
// and 2 marked by drag starts: the answer no (506) keeps every row and mark and puts the
// focus into the table; yes deletes both marked rows (bottom up: from the top, the second
// would move into the first's place and be passed over), leaving rows 3 and 4; with nothing
// marked, it deletes the current row. 全クリア (507): no keeps the row left and focuses the
// table, yes empties it.
TEST_F(Editors, DeleteRowsAndClearAllInEachEditor) {
  const std::string pairs = dir.file("pairs.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(pairs, std::string("889F,3021\r\n88A0,3022\r\n88A1,3023\r\n88A2,3024\r\n")));
  const std::string fld = dir.file("four.fld"), mlt = dir.file("four.mlt");
  ASSERT_TRUE(testsupport::WriteFileBytes(fld, FieldFile({std::begin(kCustmast), std::end(kCustmast)})));
  ASSERT_TRUE(testsupport::WriteFileBytes(mlt, MltFile(1, {{"1", "a.fld"}, {"2", "b.fld"}, {"3", "c.fld"}, {"4", "d.fld"}})));
  KanjiDialogsChoose(pairs);
  struct Case {
    uint32_t code;
    const char* title;
    int grid, keyCol, button, clear;
    std::vector<std::string> rows;  // the key column of rows 1 to 4
    std::function<void(HWND)> fill;
    Answer close;
  };
  const Case cases[] = {
      {0x81u, "フィールド情報設定", kFldGrid, 1, 10504, 10502, {"CUSTNO", "NAME", "KNAME", "BALANCE"}, [](HWND) {}, {"保存", IDOK}},
      {0x82u, "マルチレイアウト設定", kMltGrid, 1, 10605, 10603, {"1", "2", "3", "4"},
       [&](HWND d) {
         openPath = mlt;
         PressAnswering(d, 10606, {});
       },
       {"保存", IDYES}},
      {0x83u, "特殊漢字設定", 10912, 2, 10908, 10906, {"889F", "88A0", "88A1", "88A2"},
       [](HWND d) { PressAnswering(d, 10909, {{"読込", 904}}); }, {"保存", IDOK}},
  };
  for (const Case& c : cases) {
    SetFf(c.code == 0x81u ? fld : "");
    std::string filled, afterNo, marksAfterNo, afterMarked, afterCurrent, afterClearNo, afterClear;
    std::vector<int> noBoxes, yesBoxes, clearBoxes;
    bool focusInTable = false, focusAfterClearNo = false;
    uitest::OnDialog(c.title, [&](HWND d) {
      const auto keys = [&] {
        std::string k;
        for (int r = 1; r <= 4; ++r) k += (r > 1 ? "|" : "") + GridCell(d, c.grid, c.keyCol, r);
        return k;
      };
      const HWND grid = GetDlgItem(d, c.grid);
      const auto inTable = [grid] {
        const HWND focus = GetFocus();
        return focus == grid || IsChild(grid, focus);
      };
      c.fill(d);
      filled = keys();
      for (int r : {1, 2}) {
        GridSetCurCell(d, c.grid, 1, r);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(c.grid, GRN_DRAGSTART), reinterpret_cast<LPARAM>(grid));
      }
      SetFocus(GetDlgItem(d, c.button));
      noBoxes = PressAnswering(d, c.button, {{"行削除", IDNO}});
      focusInTable = inTable();
      afterNo = keys();
      for (int r = 1; r <= 4; ++r) marksAfterNo += std::to_string(GridIsSelected(d, c.grid, 0, r));
      yesBoxes = PressAnswering(d, c.button, {{"行削除", IDYES}});
      afterMarked = keys();
      GridSetCurCell(d, c.grid, 1, 2);
      PressAnswering(d, c.button, {{"行削除", IDYES}});
      afterCurrent = keys();
      SetFocus(GetDlgItem(d, c.clear));
      clearBoxes = PressAnswering(d, c.clear, {{"全クリア", IDNO}});
      focusAfterClearNo = inTable();
      afterClearNo = keys();
      for (int b : PressAnswering(d, c.clear, {{"全クリア", IDYES}})) clearBoxes.push_back(b);
      afterClear = keys();
      PressAnswering(d, 7008, {c.close});
      if (IsWindow(d) && IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
    });
    EXPECT_EQ(FindLauncher(c.code)(&p.wnd), 0) << c.title;
    const std::vector<std::string>& key = c.rows;
    const std::string all = key[0] + "|" + key[1] + "|" + key[2] + "|" + key[3];
    EXPECT_EQ(filled, all) << c.title;
    EXPECT_EQ(noBoxes, (std::vector<int>{506})) << c.title;
    EXPECT_EQ(afterNo, all) << c.title;
    EXPECT_EQ(marksAfterNo, "1100") << c.title;
    EXPECT_TRUE(focusInTable) << c.title;
    EXPECT_EQ(yesBoxes, (std::vector<int>{506})) << c.title;
    EXPECT_EQ(afterMarked, key[2] + "|" + key[3] + "||") << c.title;
    EXPECT_EQ(afterCurrent, key[2] + "|||") << c.title;
    EXPECT_EQ(clearBoxes, (std::vector<int>{507, 507})) << c.title;
    EXPECT_TRUE(focusAfterClearNo) << c.title;
    EXPECT_EQ(afterClearNo, key[2] + "|||") << c.title;
    EXPECT_EQ(afterClear, "|||") << c.title;
  }
}

// An expected dialog armed again before it showed is given up: only the later action runs
// (the earlier timer went on firing and called the moved-from action, a null read in the
// message pump, once a window of its title showed), and a pump inside the action is safe.
TEST_F(Editors, AnExpectedDialogArmedAgainRunsOnlyTheLaterAction) {
  int first = 0, second = 0;
  uitest::OnDialog("マルチレイアウト設定", [&](HWND) { ++first; });
  uitest::OnDialog("マルチレイアウト設定", [&](HWND d) {
    ++second;
    uitest::Pump(100, 500);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(0x82u)(&p.wnd), 0);
  uitest::Pump(100, 500);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// ---- The LANFILE directory editor on the media (lfdiredit_roundtrip.sh) ---------------

// A directory as the engine reads it back: loddir's entry, loditem's definition (the version
// byte, the data file, the item count and record length, each item's bytes after its name)
// and dirtofld's field table (attribute, digits, decimals, offset and widths of each item).
struct ReadBack {
  int16_t found = -1;
  std::string version, dataFile;
  int items = 0, reclen = 0;
  std::vector<std::string> names, itemBytes, fields;
};
ReadBack ReadDirectory(uint16_t drive, const char* name) {
  ReadBack out;
  lfdirbuf_s* dir = dirbuf_init();
  if (!dir) return out;
  auto prm = std::make_unique<ibxfmprm_s>();
  std::memset(prm.get(), 0, sizeof *prm);
  prm->lfdirdrive = drive;
  if (loddir(prm.get(), dir) == 0 && (out.found = dirsrh(dir, name)) >= 0) {
    prm->lfdirindex = out.found;
    out.dataFile = std::string(dir->ent[out.found].filename, 8);
    std::vector<uint8_t> supparea(1024), basic(2048), supp(768), ext(2560);
    if (loditem(prm.get(), dir, supparea.data(), basic.data(), supp.data(), ext.data()) == 0) {
      out.version = std::string(1, static_cast<char>(basic[1]));
      out.items = basic[10] | basic[11] << 8;
      out.reclen = basic[12] | basic[13] << 8;
      for (int i = 0; i < out.items && i < 100; ++i) {
        const uint8_t* it = basic.data() + 48 + 20 * i;
        std::string n(reinterpret_cast<const char*>(it), 10);
        n.erase(n.find_last_not_of(std::string(" \0", 2)) + 1);
        out.names.push_back(n);
        char b[40];
        std::snprintf(b, sizeof b, "%u %u %u %c %u %u %u %c %u", it[10] | it[11] << 8, it[12], it[13], it[14], it[15],
                      it[16], it[17], it[18], it[19]);
        out.itemBytes.push_back(b);
      }
    }
    if (fldtblinit() == 0) {
      auto tbl = std::make_unique<fldtbl_s>();
      if (dirtofld(prm.get(), dir, tbl.get()) == 0)
        for (int i = 0; i < tbl->count; ++i) {
          const fldent_s& e = tbl->ent[i];
          out.fields.push_back(std::to_string(e.attr) + "/" + std::to_string(e.digits) + "." +
                               std::to_string(e.decimals) + "@" + std::to_string(e.offset) + " " +
                               std::to_string(e.ibmlen) + ">" + std::to_string(e.pclen));
        }
      fldtblterm();
    }
  }
  dirbuf_term(dir);
  return out;
}

// The editor on the directory drive FD: `name` and `dataFile` typed into the framework's
// edits, 読込 answering the boxes `readAnswers`, then `edit`, then 書込 answering its question;
// the boxes of both presses and the table's first cells after the read.
struct EditorRun {
  std::vector<int> readBoxes, writeBoxes, closeBoxes;
  std::vector<std::string> shown;  // "name/attr/digits/decimals/mask" of the rows read
  std::string dataFileShown, lengthShown;
};
EditorRun RunLanfileEditor(CWnd* parent, const char* name, const char* dataFile, std::vector<Answer> readAnswers,
                           const std::function<void(HWND)>& edit, const char* writeName = nullptr) {
  EditorRun run;
  uitest::OnDialog("LANFILEﾃﾞｨﾚｸﾄﾘ編集", [&](HWND d) {
    SetDlgItemTextA(d, 5101, name);
    if (dataFile) SetDlgItemTextA(d, 11700, dataFile);
    run.readBoxes = PressAnswering(d, 11704, std::move(readAnswers));
    for (int r = 1; !GridCell(d, kLfGrid, 2, r).empty(); ++r)
      run.shown.push_back(GridCell(d, kLfGrid, 1, r) + "/" + Code(d, kLfGrid, 2, r) + "/" +
                          Trim(GridCell(d, kLfGrid, 3, r)) + "/" + Trim(GridCell(d, kLfGrid, 4, r)) + "/" +
                          Code(d, kLfGrid, 5, r));
    run.dataFileShown = Trim(testsupport::ControlText(d, 11700));
    run.lengthShown = testsupport::ControlText(d, 11701);
    edit(d);
    if (writeName) SetDlgItemTextA(d, 5101, writeName);
    run.writeBoxes = PressAnswering(d, 11703, {{"書込み", IDYES}});
    run.closeBoxes = PressAnswering(d, 7008, {});
    if (IsWindow(d) && IsWindowVisible(d)) PressAnswering(d, 7008, {{"保存", IDYES}});
  });
  EXPECT_EQ(FindLauncher(0x14000000u)(parent), 0);
  return run;
}

// In a prefix with the sample media (lfdiredit_roundtrip.sh names the folder in
// VELMORA_LFDIR_MEDIA; its rawfdd.ini puts a blank diskette in drive B): the engine formats
// that diskette, the editor driven by keys creates SYS@DIR on it and writes a directory,
// which loddir and loditem read back; on PTOS drive 3 the editor reads SALES, and the same
// items written under SALES2 beside it read back as SALES's, for the script's exports.
TEST_F(Editors, LanfileEditorOnTheMedia) {
  const char* media = std::getenv("VELMORA_LFDIR_MEDIA");
  if (!media || !*media) GTEST_SKIP() << "run by lfdiredit_roundtrip.sh in a sample-media prefix";
  BeginRAWFDDIO(0);
  optprm_s* o = PrmOpt(0);
  const optprm_s savedOpt = *o;
  o->IBMFLG = o->FATJIS = o->FAT256 = '0';
  o->DCOD = '2';
  o->PTOS_HDD = '1';
  o->HDD_NO = 0x0080;
  ibm_drvmod_set(0, 1, 0x0080);
  qbnprm_s* prm = PrmMain(0);
  const uint16_t fd = prm->FD;

  // A fresh diskette in drive B: the medium and an empty index, as the format utility makes it.
  ibfmtvol_s vol{};
  vol.drive = 0x91;
  ibfmtprm_s fmt;
  std::memset(&fmt, ' ', sizeof fmt);
  fmt.kind = 1;
  std::memcpy(fmt.volid, "LFDIR ", 6);
  const int16_t fill = filchr_get();
  ASSERT_EQ(IBFmtInit(&vol, &fmt, 0, fill), 0);
  for (int16_t c = 1; c <= 76; ++c) ASSERT_EQ(IBFmtMain(0x91, c, &fmt, fill), 0) << c;
  ASSERT_EQ(IBFmtTerm(0x91, &fmt), 0);
  ASSERT_LT(ReadDirectory(0x91, "STOCK").found, 0);

  // 読込 finds no SYS@DIR (193: created), the table typed by keys, 書込.
  prm->FD = 0x91;
  const EditorRun made = RunLanfileEditor(&p.wnd, "STOCK", "STOCKDAT", {{"確認", IDYES}}, [](HWND d) {
    Enter(d, kLfGrid, 1, 1, "ITEM");
    Enter(d, kLfGrid, 2, 1, "A ");
    Enter(d, kLfGrid, 3, 1, "12");
    GridSetCurCell(d, kLfGrid, 1, 1);
    testsupport::PostKey(VK_DOWN);
    uitest::Pump(20, 1000);
    Enter(d, kLfGrid, 1, 2, "AMOUNT");
    Enter(d, kLfGrid, 2, 2, "NU");
    Enter(d, kLfGrid, 3, 2, "7");
    Enter(d, kLfGrid, 4, 2, "2");
    Enter(d, kLfGrid, 5, 2, "");
  });
  EXPECT_EQ(made.readBoxes, (std::vector<int>{193}));
  EXPECT_TRUE(made.shown.empty());
  EXPECT_EQ(made.writeBoxes, (std::vector<int>{501}));
  EXPECT_TRUE(made.closeBoxes.empty());
  const ReadBack stock = ReadDirectory(0x91, "STOCK");
  EXPECT_EQ(stock.found, 0);
  EXPECT_EQ(stock.dataFile, "STOCKDAT");
  EXPECT_EQ(stock.version, "1");
  EXPECT_EQ(stock.items, 2);
  EXPECT_EQ(stock.reclen, 19);
  EXPECT_EQ(stock.names, (std::vector<std::string>{"ITEM", "AMOUNT"}));
  // ITEM: offset 0, 12 bytes, type and subtype A; AMOUNT: zoned at 12, 7 bytes, 2 decimals,
  // the default mask O (15) and so the zoned edit flag 1.
  EXPECT_EQ(stock.itemBytes, (std::vector<std::string>{"0 12 0 A 0 12 0 A 0", "12 7 2 N 1 7 2 N 15"}));
  EXPECT_EQ(stock.fields, (std::vector<std::string>{"1/12.0@0 12>12", "7/7.2@12 7>9"}));

  // SALES on PTOS drive 3 shows its items; written again under SALES2 with the same data
  // file, the new directory lies beside SALES (the first free slot) and reads back as SALES.
  prm->FD = 3;
  const EditorRun beside = RunLanfileEditor(&p.wnd, "SALES", nullptr, {}, [](HWND) {}, "SALES2");
  const std::vector<std::string> salesRows = {"CODE/A/6//", "NAME/K/8//", "QTY/NU/5/2/O",
                                              "PRICE/NP/7/0/O", "CNT/B2/5/0/O", "TOTAL/B4/10/0/O"};
  EXPECT_TRUE(beside.readBoxes.empty());
  EXPECT_EQ(beside.shown, salesRows);
  EXPECT_EQ(beside.dataFileShown, "LFSALES");
  EXPECT_EQ(beside.lengthShown, "[ 29 ]");
  EXPECT_EQ(beside.writeBoxes, (std::vector<int>{501}));
  EXPECT_TRUE(beside.closeBoxes.empty());
  const ReadBack sales = ReadDirectory(3, "SALES"), sales2 = ReadDirectory(3, "SALES2");
  EXPECT_EQ(sales.found, 0);
  EXPECT_EQ(sales2.found, 2);
  EXPECT_EQ(sales2.dataFile, "LFSALES ");
  EXPECT_EQ(sales2.version, "1");
  EXPECT_EQ(sales2.items, 6);
  EXPECT_EQ(sales2.reclen, 29);
  EXPECT_EQ(sales2.names, sales.names);
  EXPECT_EQ(sales2.itemBytes, sales.itemBytes);
  EXPECT_EQ(sales2.fields, sales.fields);
  EXPECT_EQ(sales.fields.size(), 6u);
  EXPECT_EQ(ReadDirectory(3, "SALESBK").found, 1);

  prm->FD = fd;
  ibm_drvmod_set(0, 0, 0);
  *o = savedOpt;
}

}  // namespace
