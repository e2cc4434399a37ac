// The floppy-driver replacement of the machine-type screen over the simulated system: files
// in a folder of the test's own, the restart logged.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include "app/shell/screens/machtype_core.h"
#include "testsupport/testsupport.h"

namespace {

// The screen is built from the source tree's own list, so a row text given to Choose must equal a
// display text in that file byte for byte.
std::string TypeListText() {
  auto b = testsupport::ReadFileBytes(testsupport::SourceDir() +
                                      "/app/shell/screens/data/typelist.txt");
  return std::string(b.begin(), b.end());
}
std::string Read(const std::string& p) {
  auto b = testsupport::ReadFileBytes(p);
  return std::string(b.begin(), b.end());
}

// Answers for a machine whose floppy driver is of kind 4. Settings land in public maps, so a test
// can set them before OK and read them back afterwards, also across several screens.
class Host : public machtype::MachineHost {
 public:
  std::map<std::string, std::string> str;
  std::map<std::string, uint32_t> dw;
  std::vector<std::string> messages;
  // Used up from the front, one for each question; once the list is empty the answer is Yes.
  std::vector<bool> answers;
  bool prmRefused = false;
  int saves = 0;
  bool ConfigPresent() override { return true; }
  // A name that was never stored gives nullopt, which is not the same as a stored empty text.
  std::optional<std::string> GetStr(const char* n) override {
    auto it = str.find(n);
    return it == str.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  uint32_t GetDword(const char* n) override { return dw[n]; }
  bool SetStr(const char* n, const std::string& v) override { return str[n] = v, true; }
  bool SetDword(const char* n, uint32_t v) override { return dw[n] = v, true; }
  int32_t GetFdcMachineType() override { return -1; }
  int32_t ReadOmachineType() override { return 0; }
  int32_t SetFdcMachineType(int32_t) override { return 0; }
  // The two type writers report success in opposite ways: 1 here, 0 from SetFdcMachineType.
  int32_t WriteOmachineType(int32_t) override { return 1; }
  int32_t GetFloppyDriverKind() override { return 4; }
  int32_t DriverMachineType() override { return 0; }
  void SetFloppyFlags(bool, char) override {}
  bool SavePrm() override { return ++saves, !prmRefused; }
  bool RunScreen() override { return true; }
  void Message(const std::string& t, const std::string&) override { messages.push_back(t); }
  bool AskYesNo(const std::string& t, const std::string&) override {
    messages.push_back(t);
    if (answers.empty()) return true;
    bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  // Knows two images, both for NT400. The row "PC-98 Fine NX" asks for FloppyWIN.SYS and so gets
  // nullopt, which gives the "no image" case below.
  std::optional<std::vector<uint8_t>> DriverImage(const std::string& type,
                                                  const std::string& name) override {
    std::string n = name;
    // The list spells the name "FloppySMC.SYS", so the compare is done in upper case. The cast to
    // unsigned char matters because toupper is undefined for negative values.
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (type != "NT400" || (n != "FLOPPYSMC.SYS" && n != "FLOPPYNS.SYS")) return std::nullopt;
    // The content carries the upper-case name, so reading Floppy.sys back tells which image was
    // written.
    const std::string text = "image " + n;
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  void SetMachineType(int32_t) override {}
  void Motor(bool) override {}
  int32_t ReadSector(bool, int32_t, int32_t) override { return 0x40; }
};

// Each test gets a fresh folder holding one system driver. Choose builds a new simulated system
// and screen on every call, while the files, the restart log and the host's settings stay, so
// later calls see what earlier ones did.
class DriverSwap : public ::testing::Test {
 protected:
  // Must stay the first member: the paths below are initialised from it in order of declaration.
  testsupport::TempDir dir;
  std::string drivers = dir.path() + "/drivers/";
  std::string sysFile = drivers + "Floppy.sys", orgFile = drivers + "Floppy.org";
  std::string log = dir.file("restart.log");
  Host h;
  void SetUp() override {
#ifdef _WIN32
    ASSERT_EQ(_mkdir(drivers.c_str()), 0);
#else
    ASSERT_EQ(mkdir(drivers.c_str(), 0755), 0);
#endif
    ASSERT_TRUE(testsupport::WriteFileBytes(sysFile, std::string("system driver")));
  }
  // One OK on NT 4.0 for the row with this text; the system refuses what `refuse` names.
  machtype::Screen::End Choose(const std::string& text, const std::string& refuse = "") {
    sysapi::SimSettings s;
    std::string why;
    EXPECT_TRUE(sysapi::ParseSimSettings("version = 4.0\nfolder = " + dir.path() +
                                             "/\nrestartlog = " + log + "\nrefuse = " + refuse + "\n",
                                         &s, &why))
        << why;
    // The parsed folder ended in a slash. Without it, the folder plus "\drivers\" turns into
    // exactly the path in `drivers` once Mapped has changed the backslashes.
    s.folder = dir.path();  // the core adds "\drivers\", which the simulated folder maps
    sysapi::SimSystem sys(s);
    // Holds a reference to sys, so sys has to be declared first and live as long as the screen.
    Mapped mapped(sys);
    machtype::Screen screen(h, mapped, TypeListText());
    // A text that matches no entry selects nothing, and OK then acts on the selection the screen
    // opened with.
    for (size_t i = 0; i < screen.List().size(); ++i) {
      if (screen.List()[i] == text) screen.Select(static_cast<int>(i));
    }
    return screen.Ok();
  }
  // Counts 9 bytes of log for each restart: 27 bytes give 3, and an empty or missing log gives 0.
  int Restarts() { return static_cast<int>(Read(log).size() / 9); }

  // Windows paths of the core onto the test's folder.
  class Mapped : public sysapi::System {
   public:
    explicit Mapped(sysapi::SimSystem& s) : s_(s) {}
    // Works on its own copy, so "\drivers\Floppy.sys" becomes "/drivers/Floppy.sys" while the
    // caller's text stays as it was.
    static std::string P(std::string p) {
      for (char& c : p) c = c == '\\' ? '/' : c;
      return p;
    }
    sysapi::WinVersion Version() override { return s_.Version(); }
    uint32_t KeyboardSubtype() override { return s_.KeyboardSubtype(); }
    // Passed on unchanged; the backslashes the core appends are turned round later, when the full
    // path comes back through P.
    std::string SystemFolder() override { return s_.SystemFolder(); }
    bool SetNormalAttributes(const std::string& p) override { return s_.SetNormalAttributes(P(p)); }
    bool Exists(const std::string& p) override { return s_.Exists(P(p)); }
    bool CopyOver(const std::string& a, const std::string& b) override { return s_.CopyOver(P(a), P(b)); }
    bool WriteOver(const std::string& t, const std::vector<uint8_t>& b) override { return s_.WriteOver(P(t), b); }
    bool Delete(const std::string& p) override { return s_.Delete(P(p)); }
    sysapi::PrivilegeStep EnableShutdownPrivilege() override { return s_.EnableShutdownPrivilege(); }
    bool Restart() override { return s_.Restart(); }

   private:
    sysapi::SimSystem& s_;
  };
};

// The steps build on one another: the second swap needs the Floppy.org of the first, and the
// restore needs both files.
TEST_F(DriverSwap, ReplaceTwiceThenRestore) {
  using End = machtype::Screen::End;
  EXPECT_EQ(Choose("PC-98 Mate NX, Valuestar NX"), End::kOk);
  EXPECT_EQ(Read(sysFile), "image FLOPPYSMC.SYS");
  EXPECT_EQ(Read(orgFile), "system driver");
  EXPECT_EQ(h.str["DriverName"], "FloppySMC.SYS");
  EXPECT_EQ(Restarts(), 1);
  // Floppy.sys now holds the first image. Saving it again would overwrite Floppy.org and lose the
  // system driver for good.
  EXPECT_EQ(Choose("PC-98 VersaPro NX 等"), End::kOk);
  EXPECT_EQ(Read(sysFile), "image FLOPPYNS.SYS");
  EXPECT_EQ(Read(orgFile), "system driver");  // still the very first one
  EXPECT_EQ(Choose("元のドライバに戻す"), End::kOk);
  EXPECT_EQ(Read(sysFile), "system driver");
  // The saved copy has to be gone after a restore, or the next restore would find something to put
  // back.
  EXPECT_TRUE(testsupport::ReadFileBytes(orgFile).empty());
  EXPECT_EQ(h.str["Machine"], "元のドライバに戻す");
  EXPECT_EQ(h.str["DriverName"], "");
  EXPECT_EQ(Restarts(), 3);
  // A restore with nothing saved records the choice and restarts nothing.
  h.str["Machine"] = "x";
  EXPECT_EQ(Choose("元のドライバに戻す"), End::kOk);
  EXPECT_EQ(h.str["Machine"], "元のドライバに戻す");
  EXPECT_EQ(Restarts(), 3);
}

// All rounds share one folder and one log, so a change left behind by one round also fails the
// rounds after it.
TEST_F(DriverSwap, FailuresChangeNothingAndRestartNothing) {
  struct Case {
    const char* what;
    const char* row;
    const char* refuse;
    bool answer;
    const char* message;
  } cases[] = {
      {"No", "PC-98 Mate NX, Valuestar NX", "", false, "ドライバを書き換えますので、マシンを再起動します。\nよろしいですか？"},
      {"no image", "PC-98 Fine NX", "", true, "ドライバが見つかりません"},
      {"refused write", "PC-98 Mate NX, Valuestar NX", "write", true, "書き込みに失敗しました"},
      {"refused copy", "PC-98 Mate NX, Valuestar NX", "copy", true, "ドライバを退避できません"},
      {"token", "PC-98 Mate NX, Valuestar NX", "token", true, "再起動に失敗しました\nマシンを再起動させて下さい"},
      {"privilege", "PC-98 Mate NX, Valuestar NX", "adjust", true, "再起動に失敗しました\nマシンを再起動させて下さい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each round, so the checks below compare with known values and not with what an
    // earlier round stored.
    h.str = {{"Machine", "PC-98シリーズ(NT4.0標準ドライバ)"}, {"DriverName", "/0"}};
    h.messages.clear();
    h.answers = {c.answer};
    EXPECT_EQ(Choose(c.row, c.refuse), machtype::Screen::End::kOpen);
    // In the "No" case this is the question itself, since AskYesNo records its text as well.
    EXPECT_EQ(h.messages.back(), c.message);
    // This holds for "token" and "privilege" too: when the restart cannot be had, driver and
    // settings must still read as before.
    EXPECT_EQ(Read(sysFile), "system driver");
    EXPECT_TRUE(testsupport::ReadFileBytes(orgFile).empty());
    EXPECT_EQ(h.str["Machine"], "PC-98シリーズ(NT4.0標準ドライバ)");
    EXPECT_EQ(h.str["DriverName"], "/0");
    EXPECT_EQ(Restarts(), 0);
  }
  // A refused attribute change does not make Floppy.org look missing: it is kept.
  ASSERT_TRUE(testsupport::WriteFileBytes(orgFile, std::string("first system driver")));
  EXPECT_EQ(Choose("PC-98 Mate NX, Valuestar NX", "attributes"), machtype::Screen::End::kOk);
  EXPECT_EQ(Read(orgFile), "first system driver");
  EXPECT_EQ(Read(sysFile), "image FLOPPYSMC.SYS");
}

}  // namespace
