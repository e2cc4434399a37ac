/*
 * Checks the machine-type list, the setup that settles a choice without asking, and the screen
 * that stores one. The list text is parsed into rows; setup and screen pick from them by Windows
 * version, given by a SimSystem, and by the settings in a FakeHost. A test fills the host's public
 * fields, runs the code and reads the same fields back. The last test sends the drive calls to the
 * simulated floppy controller, whose state is global and so is reset before and after.
 */
#include "app/shell/screens/machtype_core.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/media/media.h"
#include "platform/rawfdd/rawfdd.h"
#include <set>
#include "testsupport/testsupport.h"

namespace {

// RowsAsGiven checks this file by row number and by count, so adding or moving a row there means
// changing the numbers here as well.
std::string TypeListText() {
  auto b = testsupport::ReadFileBytes(testsupport::SourceDir() +
                                      "/app/shell/screens/data/typelist.txt");
  return std::string(b.begin(), b.end());
}

// The registry's Config values, ZQLIB.INI, the parameter store and the user's answers.
class FakeHost : public machtype::MachineHost {
 public:
  bool config = true;
  std::map<std::string, std::string> str;
  std::map<std::string, uint32_t> dw;
  // The names are those of the values, plus "PRM", which makes SavePrm fail.
  std::set<std::string> refuse;  // values whose write is refused
  // With fdc at -1 and omachine at 0, no machine type is known from either source, which sends XP
  // to the screen.
  int32_t fdc = -1, omachine = 0, kind = 4, driverType = 0;
  // Kept apart from fdc, so a type the code sets does not come back from GetFdcMachineType.
  int32_t fdcSet = -1;
  bool fdcSetRefused = false;
  bool driverUsed = false;
  // Still '?' after a run means that SetFloppyFlags was not called.
  char ibmflg = '?';
  int saves = 0;
  bool screen = true;
  int screens = 0;
  std::vector<std::string> messages;
  std::vector<bool> answers;  // Yes/No in order; Yes when used up
  std::map<std::string, std::vector<uint8_t>> images;  // "NT400/FLOPPYSMC.SYS"
  std::set<int32_t> answering = {5};  // machine types that read the diskette
  // 9999 stands for no type set; ReadSector then fails whatever is in `answering`.
  int32_t type = 9999;

  bool ConfigPresent() override { return config; }
  std::optional<std::string> GetStr(const char* n) override {
    auto it = str.find(n);
    return it == str.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // Looks before it indexes, because dw[n] alone would add an entry and the check that nothing was
  // written tests for an empty map.
  uint32_t GetDword(const char* n) override { return dw.count(n) ? dw[n] : 0; }
  bool SetStr(const char* n, const std::string& v) override {
    // Refused before the store, so the old value survives a failed write.
    if (refuse.count(n)) return false;
    str[n] = v;
    return true;
  }
  bool SetDword(const char* n, uint32_t v) override {
    if (refuse.count(n)) return false;
    dw[n] = v;
    return true;
  }
  int32_t GetFdcMachineType() override { return fdc; }
  int32_t ReadOmachineType() override { return omachine; }
  // Success is 0 here but 1 in WriteOmachineType; the one flag makes both fail, each with its own
  // failure value.
  int32_t SetFdcMachineType(int32_t t) override {
    if (fdcSetRefused) return -5;
    fdcSet = t;
    return 0;
  }
  int32_t WriteOmachineType(int32_t t) override {
    if (fdcSetRefused) return 0;
    omachine = t;
    return 1;
  }
  int32_t GetFloppyDriverKind() override { return kind; }
  int32_t DriverMachineType() override { return driverType; }
  void SetFloppyFlags(bool used, char f) override { driverUsed = used, ibmflg = f; }
  // Counts the attempt even when it is refused, so a count of 0 proves that saving was not tried.
  bool SavePrm() override { return ++saves, !refuse.count("PRM"); }
  // False plays a screen that could not be started; the attempt is counted all the same.
  bool RunScreen() override { return ++screens, screen; }
  void Message(const std::string& t, const std::string&) override { messages.push_back(t); }
  bool AskYesNo(const std::string& t, const std::string&) override {
    messages.push_back(t);
    if (answers.empty()) return true;
    bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  // The key is put in upper case before the search, so entries of `images` must be stored in upper
  // case to be found.
  std::optional<std::vector<uint8_t>> DriverImage(const std::string& t, const std::string& n) override {
    std::string k = t + "/" + n;
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = images.find(k);
    return it == images.end() ? std::nullopt : std::optional<std::vector<uint8_t>>(it->second);
  }
  void SetMachineType(int32_t t) override { type = t; }
  void Motor(bool) override {}
  int32_t ReadSector(bool, int32_t, int32_t) override {
    return type != 9999 && answering.count(type) ? 0 : 0x40;
  }
};

// The keyboard goes into the settings text in decimal: 0x0D01 is written as 3329.
sysapi::SimSystem Sim(const std::string& version, uint32_t keyboard = 0,
                      const std::string& folder = "") {
  sysapi::SimSettings s;
  std::string why;
  EXPECT_TRUE(sysapi::ParseSimSettings("version = " + version + "\nkeyboard = " +
                                           std::to_string(keyboard) + "\nfolder = " + folder + "\n",
                                       &s, &why))
      << why;
  return sysapi::SimSystem(s);
}

TEST(TypeList, RowsAsGiven) {
  auto rows = machtype::ParseTypeList(TypeListText());
  ASSERT_EQ(rows.size(), 538u);
  struct Row {
    // Counts from 1, as in the list, hence the n - 1 when indexing.
    int n;
    const char *series, *win, *type, *lib, *text;
  } full[] = {
      {1, "PCAT", "WIN7", "/0", "rawfddxp", "専用ドライバを使用する"},
      {2, "PCAT", "WIN7", "/103", "", "通信データのみ"},
      {3, "PCAT", "WINVISTA", "/0", "rawfddxp", "専用ドライバを使用する"},
      {4, "PCAT", "WINVISTA", "/103", "", "通信データのみ"},
      {5, "PCAT", "WINXP", "/0", "rawfddxp", "専用ドライバを使用する"},
      {6, "PCAT", "WINXP", "/103", "", "通信データのみ"},
      {7, "98NX", "WINUK", "/0", "rawfddnt", "PC-98 NXシリーズ専用ドライバ"},
      {8, "FMV", "WINUK", "/0", "rawfddntv", "FMVシリーズ専用ドライバ"},
      {9, "PCAT", "WINUK", "/0", "rawfddnt", "標準のドライバを使用する"},
      {10, "PCAT", "WINUK", "/0", "rawfddxp", "専用ドライバを使用する"},
      {11, "PCAT", "WINUK", "/103", "", "通信データのみ"},
      {12, "PC98", "WIN95", "/0", "rawfdd32", "PC-98シリーズ(Win95/98)"},
      {13, "98NX", "WIN95", "/101", "rawfdd32", "PC-98 Fine NX 自動判定"},
      {14, "98NX", "WIN95", "/101", "rawfdd32", "PC-98 Lavie NX 等 自動判定"},
      {15, "98NX", "WIN95", "/101", "rawfdd32", "PC-98 Mate NX, Valuestar NX 自動判定"},
      {16, "98NX", "WIN95", "/101", "rawfdd32", "PC-98 VersaPro NX 等 自動判定"},
      {17, "PC98", "NT351", "/0", "rawfddnt", "PC-98シリーズ(NT3.51)"},
      {18, "98NX", "NT351", "Restore", "rawfddnt", "標準のドライバを使用する"},
      {19, "PCAT", "NT351", "/103", "", "通信データのみ"},
      {20, "PC98", "NT400", "/0", "rawfddnt", "PC-98シリーズ(NT4.0標準ドライバ)"},
      {21, "98NX", "NT400", "FloppySMC.SYS", "rawfddnt", "PC-98 Mate NX, Valuestar NX"},
      {22, "98NX", "NT400", "FloppyNS.SYS", "rawfddnt", "PC-98 VersaPro NX 等"},
      {23, "98NX", "NT400", "FloppyWIN.SYS", "rawfddnt", "PC-98 Fine NX"},
      {24, "PCAT", "NT400", "/103", "", "通信データのみ"},
      {25, "98NX", "NT400", "Restore", "rawfddnt", "元のドライバに戻す"},
      {26, "PCAT", "W2000", "/0", "rawfddxp", "専用ドライバを使用する"},
      {27, "PCAT", "W2000", "/103", "", "通信データのみ"},
      {149, "PCAT", "WIN95", "/204", "rawfdd32", "マシンタイプ- 4"},
      {155, "PCAT", "WIN95", "/210", "rawfdd32", "マシンタイプ-10"},
      {161, "PCAT", "WIN95", "/216", "rawfdd32", "マシンタイプ-16"},
      {162, "PCAT", "WIN95", "/201", "rawfdd32", "マシンタイプ- 1"},
      {163, "PCAT", "WIN95", "/101", "rawfdd32", "自動判定"},
      {164, "PCAT", "WIN95", "/103", "", "通信データのみ"},
      {28, "FMV", "WIN95", "/1", "rawfdd32", "FMV-425SD2"},
      {148, "FMV", "WIN95", "/1", "rawfdd32", "FMV-BIBLO MF3/45 (FMVMF3453)"},
      {165, "FMV", "NT351", "FLOPPY00.SYS", "rawfddntv", "FMV-6200T4"},
      {301, "FMV", "NT351", "Restore", "rawfddntv", "元のドライバを使用する"},
      {335, "FMV", "NT400", "FLOPPY00.SYS", "rawfddntv", "FMV-5133NU5/W"},
      {336, "FMV", "NT400", "FLOPPY00.SYS", "rawfddntv", "FMV-5133NU5/W"},
      {435, "FMV", "NT400", "FLOPPY00.SYS", "rawfddntv", "FMV-PRO 7350T1"},
      {436, "FMV", "NT400", "FLOPPY01.SYS", "rawfddntv", "FMV-590DE"},
      {538, "FMV", "NT400", "Restore", "rawfddntv", "元のドライバを使用する"},
  };
  for (const Row& r : full) {
    const machtype::TypeRow& g = rows[r.n - 1];
    SCOPED_TRACE(r.n);
    EXPECT_EQ(machtype::SeriesName(g.series), std::string(r.series));
    EXPECT_EQ(g.type, r.type);
    EXPECT_EQ(g.display, r.text);
    // The expected code comes from parsing a one-row list with just this field filled. That way
    // the table above can keep the words of the file, and no code number is repeated here.
    EXPECT_EQ(g.library, machtype::ParseTypeList(std::string("\"\",\"\",\"\",\"") + r.lib + "\",\"\"")[0].library);
    EXPECT_EQ(g.windows, machtype::ParseTypeList(std::string("\"\",\"") + r.win + "\",\"\",\"\",\"\"")[0].windows);
  }
  // The groups: Windows 95 types 4 to 16 then 1 for the judgement, the NT driver groups.
  std::map<uint16_t, int> perWin;
  std::vector<std::string> judged;
  for (const auto& r : rows) {
    ++perWin[r.windows];
    // Picks the types of the form "/2nn": 13 from /204 to /216 and then /201, which makes the 14
    // expected below. The order counts, since /201 has to come last.
    if (r.windows == 95 && r.type.size() == 4 && r.type[1] == '2') judged.push_back(r.type);
    EXPECT_NE(r.windows, 0);
    EXPECT_NE(r.series, 0);
  }
  // Rows 12 to 16, the FMV rows 28 to 148 and rows 149 to 164, 142 together.
  EXPECT_EQ(perWin[95], 5 + 121 + 16);
  EXPECT_EQ(perWin[351], 3 + 137);
  // Rows 20 to 25 and the FMV rows 302 to 538.
  EXPECT_EQ(perWin[400], 6 + 237);
  EXPECT_EQ(judged.size(), 14u);
  EXPECT_EQ(judged.front(), "/204");
  EXPECT_EQ(judged.back(), "/201");
  for (int i = 164; i < 301; ++i) {  // the NT 4.0 group repeats the NT 3.51 one around its 100
    // The first 34 rows match 302 to 335, 137 further on. The next 100 rows exist for NT 4.0
    // alone, so from there the distance is 237: row 199 matches 436, and row 301 matches 538.
    const int j = i - 164 < 34 ? i + 137 : i + 237;
    EXPECT_EQ(rows[i].display, rows[j].display) << i;
    EXPECT_EQ(rows[i].type, rows[j].type) << i;
  }

  // Outside the quotes nothing counts; a row ends at CR; a sixth field is dropped.
  auto r = machtype::ParseTypeList("  \"pcat\" \"winxp\"x\"/7\",\"RAWFDDXP\" \"A\",\"B\"\r\n\"PC98\",\"NT400\",\"/0\",\"rawfddnt\",\"ソ\"\r");
  // The CR at the very end closes the second row and does not open an empty third one.
  ASSERT_EQ(r.size(), 2u);
  // The words were in lower case for the series and in upper case for the library, so case does
  // not matter in either.
  EXPECT_EQ(r[0].series, machtype::kPCAT);
  EXPECT_EQ(r[0].windows, 510);
  EXPECT_EQ(r[0].library, machtype::kRawfddxp);
  EXPECT_EQ(r[0].display, "A");
  EXPECT_EQ(r[1].display, "ソ");
}

// Each case starts from a new host and gives what setup must leave behind, whether it settles the
// type itself or hands over to the screen.
TEST(MachineTypeSetup, SettlesTheObviousCases) {
  const std::string tl = TypeListText();
  struct Case {
    const char* what;
    const char* version;
    uint32_t keyboard;
    void (*prepare)(FakeHost&);
    // 0 when the screen was run; 1 when setup settled the matter itself or the screen could not be
    // started.
    int result;
    // Null means that no Machine value may exist afterwards, not even an empty one.
    const char* machine;
    // Each case starts with 77, so 77 here means not written. The cases that reach the screen
    // expect 0: the old number has to be cleared even though no new choice was stored.
    uint32_t dll;
    char ibmflg;
    int screens;
  } cases[] = {
      {"stored row of this Windows", "5.1", 0, [](FakeHost& h) { h.str["Machine"] = "専用ドライバを使用する"; }, 1, "専用ドライバを使用する", 77, '?', 0},
      {"PC-98 keyboard on NT 4.0", "4.0", 0x0D01, [](FakeHost&) {}, 1, "PC-98シリーズ(NT4.0)", 2, '0', 0},
      {"PC-98 keyboard on 95", "95", 0x0D01, [](FakeHost&) {}, 1, "PC-98シリーズ(Win95/98)", 1, '0', 0},
      {"95, Dll 9999, MTYPE 5", "95", 0, [](FakeHost& h) { h.dw["Dll"] = 9999; h.dw["MTYPE"] = 5; }, 1, "マシンタイプ -  5", 1, '?', 0},
      {"95, Dll 0, the library's type 7", "95", 0, [](FakeHost& h) { h.dw["Dll"] = 0; h.driverType = 7; }, 1, "マシンタイプ -  7", 1, '?', 0},
      {"95, nothing known", "95", 0, [](FakeHost&) {}, 0, nullptr, 0, '?', 1},
      {"NT 3.51", "3.51", 0, [](FakeHost&) {}, 1, "標準のドライバを使用する", 2, '1', 0},
      {"XP, driver type 0", "5.1", 0, [](FakeHost& h) { h.fdc = 0; h.kind = 2; }, 1, "専用ドライバを使用する", 2, '0', 0},
      {"XP, no type anywhere", "5.1", 0, [](FakeHost& h) { h.fdc = -1; h.omachine = 0; }, 0, nullptr, 0, '?', 1},
      {"XP, INI type only", "5.1", 0, [](FakeHost& h) { h.fdc = -3; h.omachine = 12; }, 1, "専用ドライバを使用する", 4, '0', 0},
      {"XP, Machine of NT 4.0", "5.1", 0, [](FakeHost& h) { h.str["Machine"] = "PC-98シリーズ(NT4.0標準ドライバ)"; }, 0, "PC-98シリーズ(NT4.0標準ドライバ)", 0, '?', 1},
      {"no launcher", "5.1", 0, [](FakeHost& h) { h.screen = false; }, 1, nullptr, 0, '?', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost h;
    h.dw["Dll"] = 77;
    // Runs after the 77 is set, so a case can put its own Dll value in its place.
    c.prepare(h);
    auto sys = Sim(c.version, c.keyboard);
    EXPECT_EQ(machtype::RunMachineTypeSetup(h, sys, tl), c.result);
    if (c.machine) {
      EXPECT_EQ(h.str["Machine"], c.machine);
    } else {
      // Asks with count, because str["Machine"] would create the entry it is looking for.
      EXPECT_EQ(h.str.count("Machine"), 0u);
    }
    EXPECT_EQ(h.dw["Dll"], c.dll);
    EXPECT_EQ(h.ibmflg, c.ibmflg);
    EXPECT_EQ(h.screens, c.screens);
  }
  // A refused write is reported; the parameter file is not saved.
  FakeHost h;
  h.refuse = {"MTYPE"};
  auto sys = Sim("4.0");
  EXPECT_EQ(machtype::RunMachineTypeSetup(h, sys, tl), 1);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], machtype::kWriteRefused);
  // Saving after a refused write would put a half-stored choice into the parameter file.
  EXPECT_EQ(h.saves, 0);
  // No Config key: the registry message, nothing written.
  FakeHost none;
  none.config = false;
  EXPECT_EQ(machtype::RunMachineTypeSetup(none, sys, tl), 1);
  EXPECT_TRUE(none.str.empty() && none.dw.empty());
}

// Gives -1 for a text that is not listed. The callers pass the result straight to Select, so their
// texts must match the list exactly.
int IndexOf(const machtype::Screen& s, const std::string& text) {
  for (size_t i = 0; i < s.List().size(); ++i) {
    if (s.List()[i] == text) return static_cast<int>(i);
  }
  return -1;
}

TEST(MachineTypeScreen, ListOkAndCancel) {
  const std::string tl = TypeListText();
  using End = machtype::Screen::End;
  {
    // NT 4.0 without the FMV kit: FMV rows only with a "/" type (none here).
    FakeHost h;
    auto sys = Sim("4.0");
    machtype::Screen s(h, sys, tl);
    // The six rows 20 to 25. The 237 FMV rows of NT 4.0 have file names or "Restore" as their
    // type, so they stay hidden.
    EXPECT_EQ(s.List().size(), 6u);
    EXPECT_EQ(s.WinText(), "WindowsNT 4.00");
    EXPECT_FALSE(s.BoxShown());
    h.str["FMV-NTKit"] = "1";
    // A second screen, because the kit's value was set after the first one had built its list.
    machtype::Screen kit(h, sys, tl);
    EXPECT_EQ(kit.List().size(), 6u + 237u);
  }
  {
    // XP: the dedicated-driver box; a non-digit stays open before anything is written.
    FakeHost h;
    h.omachine = 12;
    h.str["Machine"] = "専用ドライバを使用する";
    auto sys = Sim("5.1");
    machtype::Screen s(h, sys, tl);
    ASSERT_TRUE(s.BoxShown());
    // The number comes from the INI value set above, not from the driver, whose answer is -1 here.
    EXPECT_EQ(s.BoxText(), "12");
    EXPECT_EQ(s.Selection(), 0);
    s.SetBoxText("1a");
    EXPECT_EQ(s.Ok(), End::kOpen);
    // The box has to be checked ahead of the first write, or a bad number would leave half of the
    // choice stored.
    EXPECT_EQ(h.str.count("Series"), 0u);
    EXPECT_EQ(h.saves, 0);
    // The other screen's "nothing chosen" leaves the box; a type goes into it.
    s.SetBoxText("12");
    s.TypeChosen(true, 9999);
    EXPECT_EQ(s.BoxText(), "12");
    // False as the first argument means the other screen was left without OK, so its 30 must not
    // count.
    s.TypeChosen(false, 30);
    EXPECT_EQ(s.BoxText(), "12");
    s.TypeChosen(true, 30);
    EXPECT_EQ(s.BoxText(), "30");
    EXPECT_EQ(s.Ok(), End::kOk);  // the type changed
    EXPECT_EQ(h.fdcSet, 30);
    EXPECT_EQ(h.dw["Dll"], 4u);
    // On XP the type goes through SetFdcMachineType; MTYPE stays 0 and does not carry the 30.
    EXPECT_EQ(h.dw["MTYPE"], 0u);
    EXPECT_EQ(h.saves, 1);
    // The same entry again with the type unchanged: rewritten, saved, Cancel's answer.
    machtype::Screen again(h, sys, tl);
    EXPECT_EQ(again.BoxText(), "12");  // the INI still says 12: SetFdcMachineType was used
    h.omachine = 30;
    machtype::Screen same(h, sys, tl);
    // Cancel's answer tells the caller that nothing changed, yet the values were written and
    // saved, as the count of 2 shows.
    EXPECT_EQ(same.Ok(), End::kCancel);
    EXPECT_EQ(h.saves, 2);
    // An empty box stores 0; a refused type write is reported and stays open.
    machtype::Screen empty(h, sys, tl);
    empty.SetBoxText("");
    h.fdcSetRefused = true;
    EXPECT_EQ(empty.Ok(), End::kOpen);
    EXPECT_EQ(h.messages.back(), machtype::kWriteRefused);
    h.fdcSetRefused = false;
    // The same screen is used again: after a refused write the user can press OK once more without
    // starting over.
    EXPECT_EQ(empty.Ok(), End::kOk);
    EXPECT_EQ(h.fdcSet, 0);
  }
  {
    // Communication data only; a refused write stays open; Cancel asks only on a change.
    FakeHost h;
    h.str["Machine"] = "専用ドライバを使用する";
    auto sys = Sim("6.1");
    machtype::Screen s(h, sys, tl);
    s.Select(IndexOf(s, "通信データのみ"));
    // One No for the first Cancel, which keeps the screen open. The second Cancel finds the list
    // used up and gets Yes.
    h.answers = {false};
    EXPECT_EQ(s.Cancel(), End::kOpen);
    EXPECT_EQ(s.Cancel(), End::kCancel);
    h.refuse = {"通信ONLY"};
    EXPECT_EQ(s.Ok(), End::kOpen);
    EXPECT_EQ(h.messages.back(), machtype::kWriteRefused);
    h.refuse.clear();
    EXPECT_EQ(s.Ok(), End::kOk);
    EXPECT_EQ(h.dw["通信ONLY"], 1u);
    EXPECT_FALSE(h.driverUsed);
    // Type /103 uses no floppy driver, so the flag is '1' while driverUsed is false.
    EXPECT_EQ(h.ibmflg, '1');
    EXPECT_EQ(h.str["Machine"], "通信データのみ");
  }
}

TEST(MachineTypeScreen, JudgementPicksTheTypeThatReads) {
  const std::string tl = TypeListText();
  FakeHost h;
  auto sys = Sim("95");
  machtype::Screen s(h, sys, tl);
  s.Select(IndexOf(s, "自動判定"));
  // The No goes to the question about the diskette; the second OK gets Yes and starts the
  // judgement.
  h.answers = {false};
  EXPECT_EQ(s.Ok(), machtype::Screen::End::kOpen);  // no diskette: nothing more
  // The refused judgement must not have stored the row it started from.
  EXPECT_EQ(h.str["Machine"], "");
  EXPECT_EQ(s.Ok(), machtype::Screen::End::kOk);
  // FakeHost reads at type 5 alone. The judgement goes through the "/2nn" rows, and the row that
  // worked replaces the automatic one as the selection.
  EXPECT_EQ(s.List()[s.Selection()], "マシンタイプ- 5");
  EXPECT_EQ(h.str["Machine"], "マシンタイプ- 5");
  // The type /205 is stored as 5, without its leading 2.
  EXPECT_EQ(h.dw["MTYPE"], 5u);
  EXPECT_EQ(h.messages.back(), "自動判定の結果、マシンタイプ- 5 で動作が可能です。\nマシンタイプ- 5 に設定します。");
  h.answering.clear();
  h.str.erase("Machine");
  machtype::Screen none(h, sys, tl);
  none.Select(IndexOf(none, "自動判定"));
  // With no type that reads there is nothing to store, so the screen stays open for another
  // choice.
  EXPECT_EQ(none.Ok(), machtype::Screen::End::kOpen);
}

// The drive test over the simulated floppy controller: only type 5 answers.
class RawfddHost : public FakeHost {
 public:
  void SetMachineType(int32_t t) override { rawfdd::SetMachineType(t); }
  void Motor(bool on) override { rawfdd::fdd_motor(0x90, on ? 1 : 0); }
  int32_t ReadSector(bool mfm, int32_t cyl, int32_t n) override {
    // As large as the size given to _dbinit in the test below.
    uint8_t buf[8192];
    // Sectors of 256 bytes for MFM and of 128 for the other density; the image made below has
    // 256-byte MFM sectors.
    return rawfdd::dskred(buf, mfm ? 256 : 128, 0x90, 0, mfm ? 1 : 0, cyl, 0, 1, n);
  }
};

TEST(MachineTypeScreen, JudgementOverTheSimulatedController) {
  testsupport::TempDir dir;
  const std::string image = dir.file("ibm.d88");
  media::FloppyImage img =
      media::NewFloppyImage(media::ImageFormat::kD88, *media::RawGeometryByName("8mfm256"), 0xE5);
  ASSERT_EQ(media::SaveFloppyImage(img, image), media::ImageError::kOk);
  const std::string ini = dir.file("rawfdd.ini");
  ASSERT_TRUE(testsupport::WriteFileBytes(
      ini, std::string("[model]\nanswers = 5\ngeneric = none\n[fd0]\nimage = ") + image + "\n"));
  // The driver's state is global, so whatever an earlier test left has to go before the settings
  // file is named and the driver is started.
  rawfdd::Reset();
  rawfdd::SetSettingsFile(ini);
  ASSERT_EQ(rawfdd::_dbinit(8192), 0);
  RawfddHost h;
  // Both answers are checked directly first, so a failure further down points to the screen and
  // not to the drive test.
  EXPECT_FALSE(machtype::TestMachineType(h, 4));
  EXPECT_TRUE(machtype::TestMachineType(h, 5));
  auto sys = Sim("95");
  machtype::Screen s(h, sys, TypeListText());
  s.Select(IndexOf(s, "自動判定"));
  EXPECT_EQ(s.Ok(), machtype::Screen::End::kOk);
  EXPECT_EQ(s.List()[s.Selection()], "マシンタイプ- 5");
  // The judgement sets one type after another in the driver and must leave it at 9999, not at the
  // last one it tried.
  EXPECT_EQ(rawfdd::GetMachineType(), 9999);
  // The driver has to be closed and reset while the folder with the image and the settings file
  // still exists, since dir removes it at the end of the test.
  rawfdd::dbend();
  rawfdd::Reset();
}

}  // namespace
