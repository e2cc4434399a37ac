// The probe dialog's logic over a recording view, a scripted host and the linked-in rawfdd
// entry points with the simulated controller and driver model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include "common/osfile_fault.h"
#include "platform/media/media.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"
#include "probemach/tests/fakes.h"
#include "testsupport/testsupport.h"

namespace {

using probemach::Probe;
using probetest::Box;

// Caption the start-up question must carry; NoToTheWarningTouchesNothing compares it with the
// first box asked.
const char* const kWarningCaption = "Probemach からの警告 !!";

// Tests for a file by opening it for reading, so one that cannot be opened counts as absent.
bool Exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Path of a prepared diskette image in the build tree. Drive copies it into the temporary folder
// first, so tests that write or format leave the fixture itself unchanged.
std::string Fixture(const char* name) {
  return testsupport::BinaryDir() + "/probemach-fixtures/" + name;
}

}  // namespace
namespace probetest {
// googletest finds PrintTo by argument-dependent lookup, so it has to sit in Box's own namespace;
// that is why the unnamed namespace is closed and reopened around it. A failed comparison then
// shows text and caption instead of raw bytes.
void PrintTo(const Box& b, std::ostream* os) { *os << "{" << b.text << " | " << b.caption << "}"; }
}  // namespace probetest
namespace {

// One Windows version in the two codings the fakes need. version has the layout of GetVersion: in
// 0x0A280105 the low byte is major 5, the next byte minor 1 and the upper word build 2600. code is
// the separate number handed to the binding host.
struct Os {
  uint32_t version;
  int code;
};
const Os kWin98{0xC0000A04u, 95}, kNt4{0x05650004u, 400}, kWin2k{0x08930005u, 2000},
    kWinXp{0x0A280105u, 2001};

class ProbeTest : public ::testing::Test {
 protected:
  // Runs before each test, and the table-driven tests call it again for every row. The fakes are
  // assigned in place, so addresses already held by Probe or the binding stay valid, but tmp_ is
  // not recreated and files from an earlier row remain unless removed here.
  void SetUp() override {
    host_ = probetest::FakeHost();
    bind_ = probetest::BindingHost();
    view_ = probetest::FakeView();
    rawfdd::Reset();
    rawfddio::ResetBinding();
    rawfddio::SetHost(&bind_);
    // The binding gets pointers into host_, not values, so a test may set host_.fdc or host_.ini
    // after SetUp and the library choice still sees it. Replacing bind_ above drops the pointers,
    // hence the assignment on each run.
    bind_.fdc = &host_.fdc;
    bind_.ini = &host_.ini;
    sys_ = tmp_.path() + "/sys";
    prog_ = tmp_.path() + "/prog";
    for (const std::string& d : {sys_, sys_ + "/drivers", prog_}) MakeDir(d);
    host_.systemFolder = sys_;
    host_.programFolder = prog_;
    host_.currentFolder = tmp_.path();
    host_.judgementFile = tmp_.file("FDCREG.SYS");
    // These three files change what start-up or a command does, and a previous table row may have
    // left them behind. Other files, such as Floppy.org, are not cleared here.
    for (const std::string& f : {tmp_.file("Probemach.INI"), host_.judgementFile, prog_ + "/RAWFDDNTV.DLL"}) {
      std::remove(f.c_str());
    }
    // XP is the default; tests that need another system call SetOs again before Open.
    SetOs(kWinXp);
  }
  // The binding and the simulated driver are global state, while bind_ dies with the fixture, so
  // the pointer given to SetHost has to be withdrawn before the next test.
  void TearDown() override {
    rawfddio::ResetBinding();
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
  }
  // The result is ignored on purpose of repetition: when SetUp runs a second time the folders
  // already exist and the call just fails.
  static void MakeDir(const std::string& d) {
#ifdef _WIN32
    _mkdir(d.c_str());
#else
    mkdir(d.c_str(), 0755);
#endif
  }
  // Sets the system in both places that look at it. Changing one alone would let the dialog and
  // the library binding disagree about the Windows they run on.
  void SetOs(const Os& os) {
    host_.version = os.version;
    bind_.windowsCode = os.code;
  }
  // Unit 0 holds a copy of the fixture (empty: no medium); the model text goes first.
  std::string Drive(const char* fixture, const std::string& model = "", bool protect = false) {
    // Builds the simulated drive's settings. Drive("ibm.d88", "", true) writes [fd0] with
    // letter=A, image=disk.d88 and protect=1, then [fd1] with letter=B. With a null fixture the
    // image line is left out, so a disk.d88 from an earlier row is not inserted. The returned path
    // is the copy, which tests read back or alter.
    std::string image = tmp_.file("disk.d88");
    if (fixture) {
      EXPECT_TRUE(testsupport::WriteFileBytes(image, testsupport::ReadFileBytes(Fixture(fixture))));
    }
    std::string ini = model + "[fd0]\nletter=A\n" + (fixture ? "image=disk.d88\n" : "") +
                      (protect ? "protect=1\n" : "") + "[fd1]\nletter=B\n";
    EXPECT_TRUE(testsupport::WriteFileBytes(tmp_.file("rawfdd.ini"), ini));
    rawfdd::SetSettingsFile(tmp_.file("rawfdd.ini"));
    return image;
  }
  // Opens the dialog: the warning answered Yes.
  void Open() {
    // The host, system, drive and key states that start-up looks at must be set before this call,
    // since OnInit picks the library and fills the controls.
    probe_ = std::make_unique<Probe>(host_, view_);
    probe_->OnInit();
  }
  // Message boxes shown from index n on. Callers take host_.told.size() just before the command
  // under test, so boxes from start-up are left out; n must not exceed the current size.
  std::vector<Box> ToldSince(size_t n) { return {host_.told.begin() + static_cast<long>(n), host_.told.end()}; }

  testsupport::TempDir tmp_;
  std::string sys_, prog_;
  probetest::FakeHost host_;
  probetest::FakeView view_;
  probetest::BindingHost bind_;
  // Declared last so that it is destroyed first, while the host, view and temporary folder it
  // works with still exist.
  std::unique_ptr<Probe> probe_;
};

TEST(ProbeTables, OsCodesListsAndVersions) {
  // The first and third rows both have major version 4 and differ in the top bit, which GetVersion
  // sets for the 9x line. 5.2 in the last row falls back to the code and name of Windows 2000,
  // while 6.1 is unknown.
  struct {
    uint32_t version;
    int code;
    const char* name;
  } os[] = {{0xC0000A04u, 1, "Windows9x/Me"}, {0x04213303u, 3, "WindowsNT3.51"},
            {0x05650004u, 4, "WindowsNT4.0"}, {0x08930005u, 5, "Windows2000"},
            {0x0A280105u, 105, "WindowsXP"},  {0x1DB10106u, 99, "UnKnown Win"},
            {0x00000205u, 5, "Windows2000"}};
  for (const auto& c : os) {
    EXPECT_EQ(probemach::OsCodeOfVersion(c.version), c.code) << std::hex << c.version;
    EXPECT_STREQ(probemach::OsName(c.code), c.name);
  }
  // The 9x list starts with the row for a full walk, then holds types 4 to 16 in rows 1 to 13 and
  // type 1 in row 14. For rows 1 to 13 the type is therefore row + 3, which the Verdict test
  // relies on when it selects row 4 for type 7.
  auto list = probemach::TypeList9x();
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list[0].name, "全て");
  EXPECT_EQ(list[1].name, "マシンタイプ- 4");
  EXPECT_EQ(list[13].name, "マシンタイプ-16");
  EXPECT_EQ(list[14].name, "マシンタイプ- 1");
  EXPECT_EQ(list[14].value, 1);
  // The rows probe both ends of the version bands: 1, 2 to 6, 7 to 10 and 11 to 16, with 17 just
  // past the last one.
  struct {
    int32_t type;
    const char* version;
  } versions[] = {{1, "3.1.2.2"}, {2, "2.0.0.0"}, {6, "2.0.0.0"}, {7, "2.2.0.0"}, {10, "2.2.0.0"},
                  {11, "3.1.1.1"}, {16, "3.1.1.1"}, {17, "おにゅー"}};
  for (const auto& v : versions) EXPECT_STREQ(probemach::VersionForType(v.type), v.version) << v.type;
  // Blanks around the digits are accepted, but a blank between them, a sign, a letter or no digit
  // at all gives -1. Ten digits are refused even though 1234567890 would fit in an int32_t. 9999
  // converts here; refusing it as a type is left to the callers.
  struct {
    const char* text;
    int32_t value;
  } numbers[] = {{"12", 12}, {"  7 ", 7}, {"0", 0}, {"12a", -1}, {"", -1}, {"   ", -1},
                 {"-3", -1}, {"1 2", -1}, {"1234567890", -1}, {"9999", 9999}};
  for (const auto& n : numbers) EXPECT_EQ(probemach::DecimalOf(n.text), n.value) << n.text;
}

// Every start-up branch: OS, machine kind, special driver, RAWFDDNTV.DLL beside the program.
TEST_F(ProbeTest, StartUpBranches) {
  // A row gives the machine's state and the dialog it must lead to. fdc at 0 or above means the
  // special driver reports a type, and a negative value that it is not there; ini is the type from
  // the INI, 0 for none. The first NT4 row has both driver and RAWFDDNTV.DLL and binds library 4,
  // so the driver wins; without the driver the DLL gives library 3.
  struct {
    const char* what;
    Os os;
    int fdc, ini;
    bool ntv, pc98, shift;
    const char* osLabel;
    const char* machine;
    size_t rows;
    int selected;
    const char* driverLine;  // nullptr: the type controls hidden
    int library;             // the one bound after start-up
    bool formatEnabled;
  } cases[] = {
      {"98", kWin98, -1, 0, false, false, true, "Windows9x/Me", "PC/AT互換機", 15, 0, nullptr, 1, true},
      {"NT4 special driver", kNt4, 12, 0, true, false, false, "WindowsNT4.0", "PC/AT互換機", 1, 0,
       "専用ドライバ がインストール済みです。", 4, true},
      {"NT4 INI type, RAWFDDNTV", kNt4, -1, 7, true, false, false, "WindowsNT4.0", "PC/AT互換機", 1, 0,
       "専用ドライバ がインストールされていません。", 3, true},
      {"NT4 nothing", kNt4, -3, 0, false, false, false, "WindowsNT4.0", "PC/AT互換機", 1, 0,
       "専用ドライバ が使用出来ません。", 0, true},
      {"NT4 PC-98", kNt4, -1, 0, false, true, false, "WindowsNT4.0", "PC-9801 ｼﾘｰｽﾞ", 0, -1, nullptr, 2,
       false},
      {"2000 special driver", kWin2k, 0, 0, false, false, false, "Windows2000", "PC/AT互換機", 1, 0,
       "専用ドライバ がインストール済みです。", 0, true},  // type 0: the binding refuses
      {"XP INI type", kWinXp, -4, 9, false, false, false, "WindowsXP", "PC/AT互換機", 1, 0,
       "専用ドライバ がインストールされていません。", 4, true},
      {"XP nothing", kWinXp, -1, 0, true, false, false, "WindowsXP", "PC/AT互換機", 1, 0,
       "専用ドライバ が使用出来ません。", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Drive("ibm.d88");
    SetOs(c.os);
    host_.fdc = c.fdc;
    host_.ini = c.ini;
    host_.shift = c.shift;
    // This keyboard value is what makes the fake machine a PC-98; 0 leaves it a PC/AT.
    bind_.keyboard = c.pc98 ? 0x0D01 : 0;
    // Has to be in place before Open, because the library is chosen during start-up.
    if (c.ntv) ASSERT_TRUE(testsupport::WriteFileBytes(prog_ + "/RAWFDDNTV.DLL", std::string("MZ")));
    view_ = probetest::FakeView();
    Open();
    EXPECT_FALSE(view_.closed);
    EXPECT_EQ(view_.text[IDC_OS], c.osLabel);
    EXPECT_EQ(view_.text[IDC_MACHINE], c.machine);
    EXPECT_EQ(view_.lists[IDC_TYPELIST].size(), c.rows);
    // The PC-98 row has an empty list and uses -1 to skip the selection check.
    if (c.selected >= 0) EXPECT_EQ(view_.selection[IDC_TYPELIST], c.selected);
    EXPECT_EQ(view_.Visible(IDC_TYPELIST), !c.pc98);
    EXPECT_EQ(view_.Visible(IDC_DETAIL), c.shift && !c.pc98);
    EXPECT_EQ(view_.Visible(IDC_FROMSEL), c.shift && c.os.code == 95);
    EXPECT_FALSE(view_.Visible(IDC_ABORT));
    // A PC-98 has no type list to show, so the dialog starts in the expanded detail view and the
    // toggle button stays hidden.
    EXPECT_EQ(probe_->detail(), c.pc98);
    EXPECT_EQ(view_.expanded, c.pc98);
    if (c.driverLine) {
      EXPECT_EQ(view_.text[IDC_DRIVERLINE], c.driverLine);
      // The type controls are shown when a type is known, from the driver or the INI, and hidden
      // for the line saying the driver cannot be used.
      bool controls = std::string(c.driverLine) != "専用ドライバ が使用出来ません。";
      for (int id : {IDC_TYPEEDIT, IDC_TYPELABEL, IDC_SETTYPE, IDC_SETFROMFD}) {
        EXPECT_EQ(view_.Visible(id), controls) << id;
      }
      // The driver's type takes precedence, 0 included; the INI type is the fallback. The XP row
      // with fdc -4 and ini 9 must show 9.
      if (controls) EXPECT_EQ(view_.text[IDC_TYPEEDIT], std::to_string(c.fdc >= 0 ? c.fdc : c.ini));
    } else if (c.os.code == 95) {
      EXPECT_FALSE(view_.Visible(IDC_TYPEEDIT));
    }
    EXPECT_EQ(rawfddio::BoundLibrary(), c.library);
    std::vector<std::string> drives;
    // Without a bound library there is nothing to ask for drives, so the list is empty and the
    // buffer size reads 0.
    if (c.library) drives = {"FDD0", "FDD1"};
    EXPECT_EQ(view_.lists[IDC_DRIVELIST], drives);
    EXPECT_EQ(view_.Enabled(IDC_OP_FORMAT), c.formatEnabled);
    EXPECT_TRUE(view_.Checked(IDC_SET_IBM));
    EXPECT_TRUE(view_.Checked(IDC_OP_READ));
    EXPECT_FALSE(view_.Checked(IDC_OP_WRITE));
    // The IBM set starts with its first two rows ticked and the last two clear, although all four
    // carry a label. Matrix tests that tick no further rows therefore run two rows.
    EXPECT_TRUE(view_.Checked(IDC_ROW1) && view_.Checked(IDC_ROW1 + 1));
    EXPECT_FALSE(view_.Checked(IDC_ROW1 + 2) || view_.Checked(IDC_ROW1 + 3));
    EXPECT_EQ(view_.text[IDC_ROW1 + 3], "2HD 256×26  20-73");
    EXPECT_TRUE(view_.centred);
    EXPECT_EQ(view_.text[IDC_BUFSIZE], c.library ? "BuffSize = 8192" : "BuffSize = 0");
    probe_->OnDestroy();
    ::remove((prog_ + "/RAWFDDNTV.DLL").c_str());
  }
}

TEST_F(ProbeTest, NoToTheWarningTouchesNothing) {
  std::string image = Drive("ibm.d88");
  std::vector<uint8_t> before = testsupport::ReadFileBytes(image);
  // The single queued answer goes to the warning, the first question start-up asks.
  host_.answers = {false};
  Open();
  probe_->OnDestroy();
  EXPECT_TRUE(view_.closed);
  ASSERT_EQ(host_.asked.size(), 1u);
  EXPECT_EQ(host_.asked[0].caption, kWarningCaption);
  // Refusing must end start-up before a library is loaded, so neither the drive nor the settings
  // file can have been reached.
  EXPECT_TRUE(bind_.loads.empty());
  EXPECT_EQ(rawfddio::BoundLibrary(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(image), before);
  // Reading a missing file yields no bytes, so this holds when the INI was not created, even after
  // OnDestroy.
  EXPECT_TRUE(testsupport::ReadFileBytes(tmp_.file("Probemach.INI")).empty());
}

TEST_F(ProbeTest, DetailToggle) {
  Drive("ibm.d88");
  // SHIFT has to be down while start-up runs, as that is when the detail button and the
  // from-selection box are made visible.
  host_.shift = true;
  SetOs(kWin98);
  Open();
  EXPECT_EQ(view_.text[IDC_DETAIL], "詳細ﾁｪｯｸ(&C) >>");
  EXPECT_TRUE(view_.Enabled(IDC_FROMSEL));
  probe_->OnCommand(IDC_DETAIL);
  EXPECT_TRUE(probe_->detail());
  EXPECT_TRUE(view_.expanded);
  EXPECT_EQ(view_.text[IDC_DETAIL], "<< 詳細ﾁｪｯｸ(&C)");
  // The from-selection box belongs to the type walk, which the detail view replaces, so it is
  // disabled while that view is open.
  EXPECT_FALSE(view_.Enabled(IDC_FROMSEL));
  probe_->OnCommand(IDC_DETAIL);
  EXPECT_FALSE(probe_->detail());
  EXPECT_FALSE(view_.expanded);
}

// --- The verdict --------------------------------------------------------------------------

// What a model lets through, as rawfdd.ini's [model] section says (the test's own reading).
struct Model {
  // text is what the simulated driver reads; the other members restate its meaning by hand.
  // Expected results thus do not depend on the driver's own parser, but text and members have to
  // be changed together.
  const char* name;
  const char* text;
  bool twoMode;
  std::vector<int> fm, hd;  // empty with all: every type
  bool fmAll, hdAll;
  bool genericFm, genericMfm;
  std::vector<int> hdXp;  // rawfddXP's own hd list (empty: as the plain key)
  bool hdXpAll;
};

// The members are filled by position. The row with some 2HD types shows why the library matters:
// type 199 is not in its hd list, so library 3 gives flags 2, while rawfddxp.hd = all lets library
// 4 read it and gives 7.
const Model kModels[] = {
    {"everything reads", "", false, {}, {}, true, true, true, true, {}, false},
    {"no FM", "[model]\nfm = none\ngeneric = none\n", false, {}, {}, false, true, false, false, {}, false},
    {"FM with 7 and 11", "[model]\nfm = 7, 11\ngeneric = none\n", false, {7, 11}, {}, false, true, false,
     false, {}, false},
    {"2HD with some types", "[model]\nhd = 5 9 13 1\nrawfddxp.hd = all\ngeneric = none\n", false, {}, {5, 9, 13, 1},
     true, false, false, false, {}, true},
    {"generic reads MFM", "[model]\ngeneric = mfm\n", false, {}, {}, true, true, false, true, {}, false},
    {"2-mode drive", "[model]\ndrive = 2mode\n", true, {}, {}, true, true, true, true, {}, false},
};

// An empty list without the all flag matches no type, which is how "none" is expressed.
bool Has(bool all, const std::vector<int>& v, int t) {
  return all || std::find(v.begin(), v.end(), t) != v.end();
}

// Reads of the IBM diskette with type t on library lib (1-4).
bool Turns360(const Model& m, int lib, int t) {
  // The order of the tests carries the rule: a 2-mode drive fails for every type, even the generic
  // 9999; after that 9999 is accepted without the hd list; then library 4's own setting overrides
  // that list.
  if (m.twoMode) return false;
  if (t == 9999) return true;
  if (lib == 4 && m.hdXpAll) return true;
  return Has(m.hdAll, m.hd, t);
}
// For a numbered type an MFM read depends on the drive turning alone, while the generic type also
// needs genericMfm.
bool MfmReads(const Model& m, int lib, int t) { return Turns360(m, lib, t) && (t != 9999 || m.genericMfm); }
// FM has a list of its own, so a type may read MFM and still fail here. The generic type uses
// genericFm instead of the list.
bool FmReads(const Model& m, int lib, int t) {
  return Turns360(m, lib, t) && (t == 9999 ? m.genericFm : Has(m.fmAll, m.fm, t));
}
// The flag rules of the machine-type check.
int Flags(const Model& m, int lib, int t, bool win9x, bool medium) {
  // Bit 1 is the MFM read, bit 4 the FM read, tried after MFM succeeded, and bit 2 says the type
  // itself made the difference. On 9x bit 2 needs the generic type to fail where this one reads.
  // Type 7 with "fm = 7, 11" and generic none gives 1 + 4 + 2 = 7; when everything reads, the
  // generic type does too and the result is 5, not a pass.
  int f = 0;
  if (medium && MfmReads(m, lib, t)) {
    f |= 1;
    if (FmReads(m, lib, t)) f |= 4;
  }
  if (!win9x) f |= 2;
  else if ((f & 1) && (t == 0 || !MfmReads(m, lib, 9999))) f |= 2;
  return f;
}
std::string RowText(const std::string& name, int flags) {
  // 7 is a pass; 3, where just the FM read is missing, gets an empty mark, which leaves two blanks
  // as in "マシンタイプ- 5 :  03". Other values are marked NG.
  const char* mark = flags == 7 ? "(OK)" : flags == 3 ? "" : "(NG)";
  char buf[128];
  std::snprintf(buf, sizeof(buf), "%s : %s %02X", name.c_str(), mark, flags);
  return buf;
}
std::string VersionLine(int t) {
  // The version comes from VersionForType itself, so this checks the sentence and the type chosen;
  // the bands are checked in OsCodesListsAndVersions.
  return std::string("このマシンタイプはVelmora32のバージョン ") + probemach::VersionForType(t) +
         "以降にて設定可能です。";
}

TEST_F(ProbeTest, Verdict) {
  // kAll walks rows 1 to 14, kFromMiddle from the selected row to 14, and kOne and kNt check the
  // selected row alone.
  enum Walk { kAll, kOne, kFromMiddle, kNt };
  struct Scenario {
    const char* what;
    Walk walk;
    int library;  // the one the start-up begins
  } scenarios[] = {
      {"9x from 全て", kAll, 1},     {"9x one row (type 7)", kOne, 1},
      {"9x from type 9 on", kFromMiddle, 1},
      {"NT row 199, rawfddntv", kNt, 3},     {"NT row 199, rawfddXP", kNt, 4},
  };
  const char* media[] = {"ibm.d88", "blank.d88", nullptr};
  int passes = 0;
  for (const Model& m : kModels) {
    for (const Scenario& s : scenarios) {
      for (const char* medium : media) {
        SCOPED_TRACE(std::string(m.name) + " / " + s.what + " / " + (medium ? medium : "no diskette"));
        SetUp();
        Drive(medium, m.text);
        const bool win9x = s.walk != kNt;
        SetOs(win9x ? kWin98 : kNt4);
        // The from-selection box is offered on 9x when SHIFT is held at start-up, so this walk
        // needs it before Open.
        host_.shift = s.walk == kFromMiddle;
        // On NT4 a driver type of 12 leads to library 4. With -1 the RAWFDDNTV.DLL written next
        // leads to library 3 instead.
        host_.fdc = s.library == 4 ? 12 : -1;
        if (s.library == 3) ASSERT_TRUE(testsupport::WriteFileBytes(prog_ + "/RAWFDDNTV.DLL", std::string("MZ")));
        view_ = probetest::FakeView();
        Open();
        ASSERT_EQ(rawfddio::BoundLibrary(), s.library);
        std::vector<probemach::TypeRow> rows = win9x ? probemach::TypeList9x() : probemach::TypeListNt();
        int sel = s.walk == kAll ? 0 : s.walk == kOne ? 4 : s.walk == kFromMiddle ? 6 : 0;
        view_.selection[IDC_TYPELIST] = sel;
        // Ticked directly in the fake view, and after Open, since start-up sets the controls.
        if (s.walk == kFromMiddle) view_.checked.insert(IDC_FROMSEL);
        size_t told = host_.told.size();
        probe_->OnCommand(IDC_START);

        // Expected: the walk of the flag rules.
        std::vector<std::string> want = view_.lists[IDC_TYPELIST];
        // Replays the walk by the flag rules. From row 6 with "fm = 7, 11", types 9 and 10 in rows
        // 6 and 7 give 3, then type 11 in row 8 gives 7. The walk ends there, with passed and stop
        // both 8.
        int first = s.walk == kAll ? 1 : sel, last = s.walk == kOne || s.walk == kNt ? sel : 14;
        int passed = -1, stop = sel;
        for (int r = first; r <= last; ++r) {
          // A blank diskette counts as no medium here, since neither read can succeed on it.
          int f = Flags(m, s.library, rows[static_cast<size_t>(r)].value, win9x, medium && std::strcmp(medium, "ibm.d88") == 0);
          want[static_cast<size_t>(r)] = RowText(rows[static_cast<size_t>(r)].name, f);
          stop = r;
          if (f == 7) {
            passed = r;
            break;
          }
        }
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
          // Rows outside the checked range keep their bare names. This covers row 0 of a full walk
          // and the rows after a pass, so a walk that went on too long would be noticed.
          if (r < first || r > stop) want[static_cast<size_t>(r)] = rows[static_cast<size_t>(r)].name;
        }
        EXPECT_EQ(view_.lists[IDC_TYPELIST], want);
        // The selection follows the walk and rests on the last row checked: the passing one, or
        // the end of the range when none passed.
        EXPECT_EQ(view_.selection[IDC_TYPELIST], stop);
        if (passed >= 0) {
          ++passes;
          EXPECT_EQ(view_.text[IDC_STATUS1], "● この機種では、IBM標準フォーマットを扱えます。");
          EXPECT_EQ(view_.text[IDC_STATUS2],
                    "OKとなったマシンタイプをVelmora32のオプション-[機種設定]に設定して下さい。");
          // The version hint belongs to the 9x types; on NT the third line stays empty.
          EXPECT_EQ(view_.text[IDC_STATUS3], win9x ? VersionLine(rows[static_cast<size_t>(passed)].value) : "");
        } else {
          EXPECT_EQ(view_.text[IDC_STATUS1], "● この機種では、IBM標準フォーマットを扱えません。");
          EXPECT_EQ(view_.text[IDC_STATUS2], "");
        }
        EXPECT_EQ(ToldSince(told), (std::vector<Box>{{"終了しました", "Message"}}));
        EXPECT_FALSE(view_.Visible(IDC_ABORT));
        EXPECT_TRUE(view_.Enabled(IDC_START));
        // Checks the expectation rather than the dialog: without a readable diskette the rules
        // above must not yield a pass.
        if (!medium || std::strcmp(medium, "ibm.d88") != 0) EXPECT_LT(passed, 0);
        probe_->OnDestroy();
        ::remove((prog_ + "/RAWFDDNTV.DLL").c_str());
      }
    }
  }
  EXPECT_GT(passes, 5);  // the table holds passing walks, not only failing ones
}

// The NT row on the PC-98's library (no list shown there): the row check by itself.
TEST_F(ProbeTest, RowCheckOnTheNecLibrary) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    SetUp();
    Drive("ibm.d88", m.text);
    SetOs(kNt4);
    bind_.keyboard = 0x0D01;
    view_ = probetest::FakeView();
    Open();
    ASSERT_EQ(rawfddio::BoundLibrary(), 2);
    EXPECT_TRUE(probe_->rows().empty());
    // The check's reads with type 199 on this library.
    uint8_t buf[256];
    SetMachineType(199);
    // Starts with bit 2, as Flags does for a system other than 9x, where no comparison with the
    // generic type is made.
    int f = 2;
    // A status of 16 or less counts as a read. The 128-byte FM read is tried after the 256-byte
    // MFM one succeeded, the same nesting as in Flags, so FM alone cannot set bit 4.
    if (dskred(buf, 256, 0x90, 0, 1, 1, 0, 1, 1) <= 16) {
      f |= 1;
      if (dskred(buf, 128, 0x90, 0, 0, 0, 0, 1, 0) <= 16) f |= 4;
    }
    EXPECT_EQ(f, Flags(m, 2, 199, false, true));
    probe_->OnDestroy();
  }
}

TEST_F(ProbeTest, AbortStopsTheWalk) {
  // With FM limited to type 16 the first pass would be in row 13, which leaves the walk long
  // enough to be interrupted.
  Drive("ibm.d88", "[model]\nfm = 16\ngeneric = none\n");
  SetOs(kWin98);
  Open();
  host_.onPump = [&](int n) {
    if (n == 3) probe_->OnCommand(IDC_ABORT);
  };
  size_t told = host_.told.size();
  probe_->OnCommand(IDC_START);
  // Rows 1 and 2 checked, the abort seen before row 3.
  EXPECT_EQ(view_.lists[IDC_TYPELIST][2], "マシンタイプ- 5 :  03");
  EXPECT_EQ(view_.lists[IDC_TYPELIST][3], "マシンタイプ- 6");
  // An aborted walk shows its own message in place of the finished one, yet the status line still
  // gives the negative verdict because no row had passed.
  EXPECT_EQ(ToldSince(told), (std::vector<Box>{{"中止しました", "Message"}}));
  EXPECT_EQ(view_.text[IDC_STATUS1], "● この機種では、IBM標準フォーマットを扱えません。");
}

// --- The test matrix ---------------------------------------------------------------------

class MatrixTest : public ProbeTest {
 protected:
  // Opens the dialog in detail view with one media set and exactly the given operations. Set 0
  // needs no button, as start-up already selects it. A failed ASSERT in here returns from this
  // helper, not from the calling test.
  void OpenMatrix(const char* fixture, int set, bool format, bool write, bool read,
                  const std::string& model = "", bool protect = false) {
    image_ = Drive(fixture, model, protect);
    Open();
    // The command goes straight to Probe, so it works even though the button is not shown without
    // SHIFT.
    probe_->OnCommand(IDC_DETAIL);
    ASSERT_TRUE(probe_->detail());
    // Sent as a command, not ticked in the view, because choosing a set also replaces the row
    // labels, the row ticks and the result cells.
    if (set == 1) probe_->OnCommand(IDC_SET_2HD);
    if (set == 2) probe_->OnCommand(IDC_SET_2DD);
    // Start-up leaves the read box ticked, so the boxes are cleared before the wanted ones are
    // added.
    for (int id : {IDC_OP_FORMAT, IDC_OP_WRITE, IDC_OP_READ}) view_.checked.erase(id);
    if (format) view_.checked.insert(IDC_OP_FORMAT);
    if (write) view_.checked.insert(IDC_OP_WRITE);
    if (read) view_.checked.insert(IDC_OP_READ);
  }
  void Start() {
    // Remembered for ToldSince(told_), which then returns just the boxes of this run.
    told_ = host_.told.size();
    probe_->OnCommand(IDC_START);
  }
  std::string image_;
  size_t told_ = 0;
};

TEST_F(MatrixTest, EverySetFormatsWritesAndReads) {
  // The blank diskette can serve for the second set because format comes before write and read in
  // a row.
  struct {
    const char* fixture;
    int set;
  } cases[] = {{"ibm.d88", 0}, {"blank.d88", 1}, {"dd.d88", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    SetUp();
    view_ = probetest::FakeView();
    OpenMatrix(c.fixture, c.set, true, true, true);
    for (int r = 0; r < 4; ++r) view_.checked.insert(IDC_ROW1 + r);
    Start();
    for (int r = 0; r < 4; ++r) {
      // The columns are 0 for format, 1 for write and 2 for read.
      for (int op = 0; op < 3; ++op) EXPECT_EQ(view_.Cell(r, op), "Test Ok") << r << "/" << op;
    }
    EXPECT_EQ(ToldSince(told_), (std::vector<Box>{{"終了しました", "Message"}}));
    EXPECT_EQ(view_.text[IDC_STATUS1], "");

    // The pattern in every sector, read by platform/media from the image file.
    probe_->OnDestroy();
    // Reading the image without the driver catches a mistake that the driver's write and read
    // would share and so cancel out.
    media::FloppyImage img;
    ASSERT_EQ(media::OpenFloppyImage(image_, media::OpenOptions(), &img), media::ImageError::kOk);
    const probemach::MediaRow* rows = probemach::MediaSet(c.set);
    size_t sectors = 0;
    for (int r = 0; r < 4; ++r) {
      const probemach::MediaRow& row = rows[r];
      // Converts the row's code to the size code N of the sector ID: code 9 means N = 2, 512-byte
      // sectors, and other codes are N already.
      const uint8_t n = static_cast<uint8_t>(row.code == 9 ? 2 : row.code);
      for (int t = row.firstTrack; t <= row.lastTrack; ++t) {
        // Tracks are numbered cylinder * 2 + head, so track 7 is cylinder 3, head 1.
        const media::Track* tr = img.disk().FindTrack(static_cast<uint16_t>(t / 2), static_cast<uint8_t>(t % 2));
        ASSERT_NE(tr, nullptr) << t;
        EXPECT_EQ(tr->encoding == media::Encoding::MFM || !tr->sectors.empty(), true);
        for (int s = 0; s < row.sectors; ++s) {
          const media::Sector* sec = nullptr;
          for (const media::Sector& x : tr->sectors) {
            // Sector IDs count from 1 while s counts from 0. The size code has to match too, so a
            // sector of the right number in the wrong format is not accepted.
            if (x.id.r == s + 1 && x.id.n == n) sec = &x;
          }
          ASSERT_NE(sec, nullptr) << t << "/" << s;
          EXPECT_EQ(sec->encoding, row.mfm ? media::Encoding::MFM : media::Encoding::FM);
          std::string want = probemach::SectorPattern(t / 2, t % 2, s, row);
          // The pattern may be shorter than the sector; the comparison covers its length, and this
          // check keeps the range below inside the data.
          ASSERT_GE(sec->data.size(), want.size());
          EXPECT_EQ(std::string(sec->data.begin(), sec->data.begin() + static_cast<long>(want.size())), want);
          ++sectors;
        }
      }
    }
    // Guards against a media table whose ranges are empty, for which the loops would pass without
    // looking at a sector.
    EXPECT_GT(sectors, 0u);
  }
  // Spells out one pattern in full: cylinder 3, head 1, zero-based sector 4 written as 05 of 26,
  // with 256 bytes.
  EXPECT_EQ(probemach::SectorPattern(3, 1, 4, probemach::MediaSet(0)[1]), "03-01 05 / 26   1 1( 256) ");
}

// A format followed by a read (no write) must not compare with a pattern never written.
TEST_F(MatrixTest, FormatThenReadIsNotCompared) {
  OpenMatrix("ibm.d88", 0, true, false, true);
  Start();
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(view_.Cell(r, 0), "Test Ok");
    EXPECT_EQ(view_.Cell(r, 2), "Test Ok");
  }
}

// A read that returns other data than written in the same pass is status 255.
TEST_F(MatrixTest, ReadOtherThanWrittenIs255) {
  OpenMatrix("ibm.d88", 0, false, true, true);
  // The image is changed behind the drive between the write and the read of track 0.
  int writes = 0;
  // The first row has a single track, so the second pump falls between its write and its read.
  // Flipping all bits of one byte guarantees a difference from the pattern.
  host_.onPump = [&](int) {
    if (++writes == 2) {  // after the write cell's only track
      media::FloppyImage img;
      ASSERT_EQ(media::OpenFloppyImage(image_, media::OpenOptions(), &img), media::ImageError::kOk);
      img.disk().FindTrack(0, 0)->sectors[3].data[0] ^= 0xFF;
      ASSERT_EQ(media::SaveFloppyImage(img, image_), media::ImageError::kOk);
    }
  };
  Start();
  EXPECT_EQ(view_.Cell(0, 1), "Test Ok");
  // The cell prints the status in hexadecimal, so 255 appears as ff.
  EXPECT_EQ(view_.Cell(0, 2), "CC: 0 H:0 Stu:ff");
  EXPECT_EQ(view_.Cell(1, 1), "");  // the pass stopped
}

TEST_F(MatrixTest, FailuresStopTheRowInTheirCell) {
  // row and op name the cell where the run must stop. The last two rows tick further operations
  // that would come later, to show that they are not started.
  struct {
    const char* what;
    const char* fixture;
    bool format, write, read, protect;
    int row, op;
    const char* cell;
  } cases[] = {
      {"read-only, blank diskette", "blank.d88", false, false, true, false, 0, 2, "CC: 0 H:0 Stu:40"},
      {"read-only, no diskette", nullptr, false, false, true, false, 0, 2, "CC: 0 H:0 Stu:60"},
      {"read-only, CRC error", "crc.d88", false, false, true, false, 1, 2, "CC: 3 H:0 Stu:42"},
      {"write-protected, write", "ibm.d88", false, true, true, true, 0, 1, "CC: 0 H:0 Stu:70"},
      {"write-protected, format", "ibm.d88", true, true, true, true, 0, 0, "CC: 0 H:0 Stu:70"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    view_ = probetest::FakeView();
    OpenMatrix(c.fixture, 0, c.format, c.write, c.read, "", c.protect);
    Start();
    EXPECT_EQ(view_.Cell(c.row, c.op), c.cell);
    // Cells before it passed, none after it ran.
    for (int r = 0; r < 2; ++r) {
      for (int op = 0; op < 3; ++op) {
        bool ran = (c.format && op == 0) || (c.write && op == 1) || (c.read && op == 2);
        // A run goes row by row, and within a row through format, write and read. For the CRC
        // case, stopping at row 1, read, this means "Test Ok" in row 0's read cell and nothing in
        // the remaining cells.
        bool before = r < c.row || (r == c.row && op < c.op);
        if (r == c.row && op == c.op) continue;
        EXPECT_EQ(view_.Cell(r, op), ran && before ? "Test Ok" : "") << r << "/" << op;
      }
    }
    EXPECT_EQ(ToldSince(told_), (std::vector<Box>{{"終了しました", "Message"}}));
  }
}

TEST_F(MatrixTest, RepeatModeRunsUntilAbort) {
  OpenMatrix("ibm.d88", 0, false, true, true);
  // Set after OpenMatrix, because SHIFT held when Start is pressed selects repeating, whereas at
  // start-up it affects which controls are shown.
  host_.shift = true;
  host_.onPump = [&](int) {
    // Nothing else ends the run on a good diskette, so the abort once the third count has been
    // drawn is what lets the test finish.
    if (host_.drawn.size() == 3) probe_->OnCommand(IDC_ABORT);
  };
  Start();
  EXPECT_EQ(host_.drawn, (std::vector<std::string>{"Test Count =   1  ", "Test Count =   2  ",
                                                   "Test Count =   3  "}));
  EXPECT_EQ(ToldSince(told_), (std::vector<Box>{{"中止しました", "Message"}}));
}

TEST_F(MatrixTest, RepeatModeStopsAtAFailure) {
  OpenMatrix("blank.d88", 0, false, false, true);
  host_.shift = true;
  Start();
  // One count line proves that the failing first pass was not repeated, in contrast to the CTRL
  // mode below.
  EXPECT_EQ(host_.drawn, (std::vector<std::string>{"Test Count =   1  "}));
}

// CTRL (winning over SHIFT): every pass afresh, until 64 have failed.
TEST_F(MatrixTest, ErrorCountModeStopsAt64FailedPasses) {
  OpenMatrix("blank.d88", 0, false, false, true);
  host_.ctrl = true;
  host_.shift = true;
  Start();
  // An ASSERT, since front() and back() need a non-empty list.
  ASSERT_EQ(host_.drawn.size(), 64u);
  EXPECT_EQ(host_.drawn.front(), "Test Count =   1  (Err=0)");
  // The line is drawn when a pass begins, so Err counts the failures before it: pass 64 still
  // shows 63, and its own failure ends the run.
  EXPECT_EQ(host_.drawn.back(), "Test Count =  64  (Err=63)");
  EXPECT_EQ(ToldSince(told_), (std::vector<Box>{{"終了しました", "Message"}}));
}

// A diskette that fails once keeps being tested: the passes after a repair pass.
TEST_F(MatrixTest, ErrorCountModeGoesOnAfterAFailure) {
  OpenMatrix("crc.d88", 0, false, true, true);  // written first: the CRC error heals
  host_.ctrl = true;
  host_.onPump = [&](int) {
    if (host_.drawn.size() == 3) probe_->OnCommand(IDC_ABORT);
  };
  Start();
  EXPECT_EQ(host_.drawn, (std::vector<std::string>{"Test Count =   1  (Err=0)", "Test Count =   2  (Err=0)",
                                                   "Test Count =   3  (Err=0)"}));
  // This is the cell in which crc.d88 fails when it is read without being written first.
  EXPECT_EQ(view_.Cell(1, 2), "Test Ok");
}

TEST_F(MatrixTest, AbortStopsBetweenTracks) {
  OpenMatrix("ibm.d88", 0, false, true, false);
  host_.onPump = [&](int n) {
    if (n == 5) probe_->OnCommand(IDC_ABORT);
  };
  Start();
  // Row 1 (one track) passed; row 2 stopped after its second track (cylinder 1, head 0).
  EXPECT_EQ(view_.Cell(0, 1), "Test Ok");
  // The cell names the last track handled, with status 00: an interruption, not a failure. Row 2
  // starts at cylinder 0, head 1, so its second track is cylinder 1, head 0.
  EXPECT_EQ(view_.Cell(1, 1), "CC: 1 H:0 Stu:00");
  EXPECT_EQ(ToldSince(told_), (std::vector<Box>{{"中止しました", "Message"}}));
  EXPECT_TRUE(view_.Enabled(IDC_START));
  EXPECT_FALSE(probe_->aborted() && view_.Visible(IDC_ABORT));
}

TEST_F(MatrixTest, MediaSetButtonsTakeEffect) {
  OpenMatrix("dd.d88", 2, false, false, true);
  EXPECT_EQ(view_.text[IDC_ROW1 + 2], "2DD 512× 9 16-23");
  // Unlike the IBM set, this one ticks its last row as well, so the tick comes from the button and
  // not from start-up.
  EXPECT_TRUE(view_.Checked(IDC_ROW1 + 3));
  EXPECT_TRUE(view_.Checked(IDC_SET_2DD));
  EXPECT_FALSE(view_.Checked(IDC_SET_IBM));
  Start();
  // A 720 KB diskette has no 256-byte sectors: the first read finds no such sector.
  EXPECT_EQ(view_.Cell(0, 2), "CC: 0 H:0 Stu:44");
  probe_->OnCommand(IDC_SET_IBM);
  // Changing the set clears old results, which would otherwise stand beside rows they do not
  // belong to. The read box keeps its tick, so the next Start reads again.
  EXPECT_EQ(view_.Cell(0, 2), "");
  EXPECT_FALSE(view_.Checked(IDC_ROW1 + 3));
  Start();
  EXPECT_EQ(view_.Cell(0, 2), "CC: 0 H:0 Stu:40");  // the 2DD medium does not read at 0x90
}

// --- Setting the type --------------------------------------------------------------------

TEST_F(ProbeTest, TypeFromTheEditBox) {
  struct {
    const char* text;
    // setResult is what the fake driver call returns and writeResult what the fallback write
    // returns. A negative set result leads to the write: "1" fails to set with -3 but is written
    // and counts as done, while "33" fails both ways and the box goes back to 5.
    int setResult, writeResult;
    std::vector<int> setCalls, writeCalls;
    std::string edit;
    Box box;
  } cases[] = {
      {"12", 0, 1, {12}, {}, "12", {"設定が完了しました。", "確認"}},
      {" 9998 ", 0, 1, {9998}, {}, "9998", {"設定が完了しました。", "確認"}},
      {"1", -3, 1, {1}, {1}, "1", {"設定が完了しました。", "確認"}},
      {"0", 0, 1, {}, {}, "5", {"機種タイプが異常のため、設定値を元に戻します。", "確認"}},
      {"9999", 0, 1, {}, {}, "5", {"機種タイプが異常のため、設定値を元に戻します。", "確認"}},
      {"12a", 0, 1, {}, {}, "5", {"機種タイプが異常のため、設定値を元に戻します。", "確認"}},
      {"", 0, 1, {}, {}, "5", {"機種タイプが異常のため、設定値を元に戻します。", "確認"}},
      {"33", -5, 0, {33}, {33}, "5", {"機種タイプを設定出来ませんでした。\n設定値を元に戻します。", "エラー"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    Drive("ibm.d88");
    // The type in force, which the edit box must return to after a refused or failed change.
    host_.fdc = 5;
    host_.setResult = c.setResult;
    host_.writeResult = c.writeResult;
    view_ = probetest::FakeView();
    Open();
    view_.text[IDC_TYPEEDIT] = c.text;
    size_t told = host_.told.size();
    probe_->OnCommand(IDC_SETTYPE);
    // The question comes before the text is looked at, so it is asked for unusable input too.
    EXPECT_EQ(host_.asked.back(), (Box{"専用ドライバの機種タイプを変更します。\nよろしいですか？", "確認"}));
    EXPECT_EQ(host_.setCalls, c.setCalls);
    EXPECT_EQ(host_.writeCalls, c.writeCalls);
    EXPECT_EQ(view_.text[IDC_TYPEEDIT], c.edit);
    EXPECT_EQ(ToldSince(told), (std::vector<Box>{c.box}));
  }
  // No to the question changes nothing.
  host_.answers = {false};
  // Drops the call left by the last table row, so that an empty list proves the refused change was
  // not attempted.
  host_.setCalls.clear();
  view_.text[IDC_TYPEEDIT] = "44";
  probe_->OnCommand(IDC_SETTYPE);
  EXPECT_TRUE(host_.setCalls.empty());
}

TEST_F(ProbeTest, TypeFromTheJudgementFloppy) {
  struct {
    const char* what;
    // The first line alone is used, with blanks round the number allowed. The type must lie above
    // 0 and below 9999, as in the edit box; an absent file gets a message of its own.
    const char* content;  // nullptr: no file
    std::vector<int> setCalls;
    Box box;
  } cases[] = {
      {"4", "4\r\n", {4}, {"設定が完了しました。", "確認"}},
      {"blanks round it", "  17  \r\nmore\r\n", {17}, {"設定が完了しました。", "確認"}},
      {"0", "0\r\n", {}, {"機種タイプが正しく読み込めませんでした。", "確認"}},
      {"9999", "9999", {}, {"機種タイプが正しく読み込めませんでした。", "確認"}},
      {"empty", "", {}, {"機種タイプが正しく読み込めませんでした。", "確認"}},
      {"300 characters", nullptr, {}, {"機種タイプが正しく読み込めませんでした。", "確認"}},
      {"no file", nullptr, {}, {"機種判定用 FD ではありません。", "確認"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Drive("ibm.d88");
    host_.fdc = 5;
    if (c.content) ASSERT_TRUE(testsupport::WriteFileBytes(host_.judgementFile, std::string(c.content)));
    // Too long for the table, so the row is recognised by its name. The text is 299 zeros and a 7;
    // its value would be a valid type, so the refusal is due to its length.
    if (std::string(c.what) == "300 characters") {
      ASSERT_TRUE(testsupport::WriteFileBytes(host_.judgementFile, std::string(299, '0') + "7\r\n"));
    }
    view_ = probetest::FakeView();
    Open();
    size_t told = host_.told.size();
    probe_->OnCommand(IDC_SETFROMFD);
    EXPECT_EQ(host_.setCalls, c.setCalls);
    EXPECT_EQ(ToldSince(told), (std::vector<Box>{c.box}));
    // The edit box follows a successful change and otherwise keeps the driver's 5.
    EXPECT_EQ(view_.text[IDC_TYPEEDIT], c.setCalls.empty() ? "5" : std::to_string(c.setCalls[0]));
  }
}

// --- Restoring the NT floppy driver --------------------------------------------------------

class RestoreTest : public ProbeTest {
 protected:
  // Lays out a replaced driver, optionally the saved one, and an INI holding storedType, then
  // opens the dialog on XP. It does not delete a Floppy.org from an earlier call, so a case
  // without one has to run before those that create it.
  void Prepare(bool org, int storedType = 4) {
    Drive("ibm.d88");
    sysFile_ = sys_ + "/drivers/Floppy.sys";
    orgFile_ = sys_ + "/drivers/Floppy.org";
    ASSERT_TRUE(testsupport::WriteFileBytes(sysFile_, std::string("replaced driver")));
    if (org) ASSERT_TRUE(testsupport::WriteFileBytes(orgFile_, std::string("saved NT driver")));
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp_.file("Probemach.INI"),
                                            "[Data]\r\nType=" + std::to_string(storedType) +
                                                "\r\nOS=0\r\nNX=-1\r\n[Other]\r\nKeep=1\r\n"));
    SetOs(kWinXp);
    Open();
    // Confirms that start-up took the type from the INI, on which the offer to restore depends.
    ASSERT_EQ(probe_->storedType(), storedType);
  }
  std::string Read(const std::string& p) {
    auto b = testsupport::ReadFileBytes(p);
    return std::string(b.begin(), b.end());
  }
  std::string sysFile_, orgFile_;
};

TEST_F(RestoreTest, YesPutsTheSavedDriverBackAndRestarts) {
  Prepare(true);
  size_t asked = host_.asked.size();
  probe_->OnCommand(IDC_START);
  ASSERT_EQ(host_.asked.size(), asked + 1);
  EXPECT_EQ(host_.asked.back(),
            (Box{"ドライバを元の状態に戻しますので、マシンを再起動します。\nよろしいですか？", "確認"}));
  EXPECT_EQ(Read(sysFile_), "saved NT driver");
  EXPECT_FALSE(Exists(orgFile_.c_str()));
  EXPECT_EQ(host_.restarts, 1);
  EXPECT_TRUE(view_.closed);
  // The three values are rewritten in place: Type becomes 199 and NX goes from -1 to 0, while the
  // unrelated [Other] section has to survive unchanged.
  EXPECT_EQ(Read(tmp_.file("Probemach.INI")), "[Data]\r\nType=199\r\nOS=0\r\nNX=0\r\n[Other]\r\nKeep=1\r\n");
  // The intermediate copy must not be left in the drivers folder.
  EXPECT_FALSE(Exists((sys_ + "/drivers/Floppy.~sy").c_str()));
  // The outside reader's copy (ctest probemach_ini_peer).
  if (const char* peer = std::getenv("PROBE_PEER_OUT")) {
    EXPECT_TRUE(testsupport::WriteFileBytes(peer, testsupport::ReadFileBytes(tmp_.file("Probemach.INI"))));
  }
}

TEST_F(RestoreTest, FailuresLeaveBothFilesWhole) {
  struct {
    const char* what;
    bool org, writable;
    uint32_t fault;  // osfile::fault kinds to fail
  } cases[] = {
      {"no Floppy.org", false, true, 0},
      {"read-only Floppy.sys", true, false, 0},
      {"the rename fails", true, true, osfile::kOpRename},
      {"the copy's write fails", true, true, osfile::kOpWrite},
      {"the copy's close fails", true, true, osfile::kOpClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Set between SetUp, which replaces host_, and the command that tests it.
    host_.writable = c.writable;
    Prepare(c.org);
    size_t told = host_.told.size();
    {
      // The failure is in force for the command alone; the scope closes before the test reads the
      // files back.
      osfile::fault::Scope fail(c.fault ? c.fault : osfile::kOpFlush, c.fault ? 1 : 0, osfile::kErrAccessDenied, false);
      probe_->OnCommand(IDC_START);
    }
    std::vector<Box> got = ToldSince(told);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], (Box{"ドライバを元の状態に戻せません", "エラー"}));
    EXPECT_EQ(Read(sysFile_), "replaced driver");
    // A missing Floppy.org reads as empty, so this also shows that none was created.
    EXPECT_EQ(Read(orgFile_), c.org ? "saved NT driver" : "");
    EXPECT_FALSE(Exists((sys_ + "/drivers/Floppy.~sy").c_str()));
    EXPECT_EQ(host_.restarts, 0);
    EXPECT_FALSE(view_.closed);
    // The check goes on, and the row's type is written.
    EXPECT_EQ(got.back(), (Box{"終了しました", "Message"}));
  }
}

TEST_F(RestoreTest, Type199StoredRestoresNothing) {
  // 199 is the type the restore itself stores, so finding it means there is nothing to put back
  // and no question is asked.
  Prepare(true, 199);
  size_t asked = host_.asked.size();
  probe_->OnCommand(IDC_START);
  EXPECT_EQ(host_.asked.size(), asked);
  EXPECT_EQ(Read(sysFile_), "replaced driver");
  EXPECT_EQ(Read(orgFile_), "saved NT driver");
  EXPECT_EQ(host_.restarts, 0);
  EXPECT_EQ(host_.told.back(), (Box{"終了しました", "Message"}));
}

TEST_F(RestoreTest, NoAndPrivilegeFailure) {
  Prepare(true);
  // Set after Prepare, since Open would otherwise spend the answer on the start-up warning.
  host_.answers = {false};
  probe_->OnCommand(IDC_START);
  EXPECT_EQ(Read(sysFile_), "replaced driver");
  EXPECT_EQ(host_.restarts, 0);

  SetUp();
  // Names the step at which the fake restart gives up; the same text must come back as the caption
  // of the message.
  host_.privilegeStep = "AdjustTokenPrivileges error";
  Prepare(true);
  probe_->OnCommand(IDC_START);
  // The files are exchanged before the restart is tried, so a failed restart leaves the saved
  // driver in place and the user is asked to restart by hand.
  EXPECT_EQ(Read(sysFile_), "saved NT driver");
  EXPECT_EQ(host_.told.back(), (Box{"再起動に失敗しました\nマシンを再起動させて下さい", "AdjustTokenPrivileges error"}));
  EXPECT_EQ(host_.restarts, 0);
}

TEST_F(RestoreTest, SettingsWriteFailureIsShown) {
  // With 199 stored no driver is restored, so the one failing rename hits the saving of the INI.
  Prepare(true, 199);
  size_t told = host_.told.size();
  {
    osfile::fault::Scope fail(osfile::kOpRename, 1, osfile::kErrDiskFull, false);
    probe_->OnCommand(IDC_START);
  }
  std::vector<Box> got = ToldSince(told);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], (Box{"Probemach.INI に書き込めませんでした。", "エラー"}));
  // The old file must remain complete, with NX still -1, when the new contents cannot be moved
  // into place.
  EXPECT_EQ(Read(tmp_.file("Probemach.INI")), "[Data]\r\nType=199\r\nOS=0\r\nNX=-1\r\n[Other]\r\nKeep=1\r\n");
}

}  // namespace
