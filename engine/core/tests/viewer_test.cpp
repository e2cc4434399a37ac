// Viewer choice from the associations, and the start of viewers after an export.
#include <memory>

#include "engine/core/tests/enginetest.h"
#include "engine/core/viewer.h"

namespace enginetest {
namespace {

// Fills the fake registry and settings that the viewer table is built from, so the expected kinds
// and commands follow from these entries alone.
class ViewerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    store.strings["Config\\PATH"] = "C:\\Velmora 32A";
    Assoc(".xls", "Excel.Sheet", "\"C:\\Office\\EXCEL.EXE\" /e \"%1\"");
    Assoc(".csv", "Excel.CSV", "\"C:\\Office\\EXCEL.EXE\" /e \"%1\"");
    Assoc(".txt", "txtfile", "%SystemRoot%\\notepad.exe %1");
    // Quick View needs its own open command and, for the file's extension, a non-empty value with
    // at least one subkey. Just .csv gets these here, so .xls and .dat outputs have no kind 7.
    sys.classes["QuickView\\shell\\Open\\command"] = "C:\\Win\\viewers\\quikview.exe \"%1\"";
    sys.classes["QuickView\\.csv"] = "csv viewer";
    sys.subkeys["QuickView\\.csv"] = 1;
    store.windowsFolder = "C:\\WINDOWS";
    // The table outlives a single test, so it has to be rebuilt after the entries above are in
    // place; otherwise it would keep the associations of an earlier test.
    xfm::ResetViewerTable();
  }
  // Registers an extension the way the lookup follows it: extension to type, then type to its open
  // command.
  void Assoc(const std::string& ext, const std::string& type, const std::string& cmd) {
    sys.classes[ext] = type;
    sys.classes[type + "\\shell\\Open\\command"] = cmd;
  }
  std::vector<int32_t> Kinds(const char* file, int32_t format) {
    int32_t k[4];
    GetShell(file, format, &k[0], &k[1], &k[2], &k[3]);
    return {k[0], k[1], k[2], k[3]};
  }
};

TEST_F(ViewerTest, OfferedKindsWithoutDuplicates) {
  // The .csv association is MS-Excel itself, so MS-Excel is offered once.
  EXPECT_EQ(Kinds("C:\\OUT\\A.CSV", 5), (std::vector<int32_t>{9, 7, 6, 0}));
  // A workbook never offers Quick View.
  EXPECT_EQ(Kinds("C:\\OUT\\A.XLS", 2), (std::vector<int32_t>{9, 0, 0, 0}));
  // An extension without an association leaves kind 9 out, and the gap is closed, so the dump
  // viewer moves up to the first place.
  EXPECT_EQ(Kinds("C:\\OUT\\A.DAT", 9), (std::vector<int32_t>{8, 0, 0, 0}));
  EXPECT_STREQ(GetShellTitle(8), "ﾀﾞﾝﾌﾟ");
  EXPECT_STREQ(GetShellFlnm(8), "C:\\Velmora 32A\\Zelk32 forDUMP:0256");
  EXPECT_STREQ(GetShellFlnm(4), "");
  EXPECT_STREQ(GetShellFlnm(6), "C:\\WINDOWS\\notepad.exe");
  EXPECT_STREQ(GetShellFlnm(1), "\"C:\\Office\\EXCEL.EXE\" /e");
  // Kind 9 depends on the file, and with no association for it the answer is null, not the empty
  // string that GetShellFlnm(4) gives above.
  EXPECT_EQ(GetShellFlnm2("C:\\OUT\\A.ZZZ", 9), nullptr);
}

// An unquoted path with blanks is split after its .exe. The third row has no such ending and
// breaks at the first blank, inside the folder name.
TEST_F(ViewerTest, CommandsSplitIntoProgramAndArguments) {
  struct Case {
    const char* text;
    const char* program;
    const char* args;
  } cases[] = {
      {"\"C:\\Program Files\\V\\v.exe\" /x", "C:\\Program Files\\V\\v.exe", "/x"},
      {"C:\\Program Files\\V\\v.exe /x", "C:\\Program Files\\V\\v.exe", "/x"},
      {"C:\\Velmora 32A\\Zelk32 forDUMP:0256", "C:\\Velmora", "32A\\Zelk32 forDUMP:0256"},
      {"notepad", "notepad", ""},
  };
  for (const Case& c : cases) {
    xfm::Command cmd = xfm::SplitCommand(c.text);
    EXPECT_EQ(cmd.program, c.program) << c.text;
    EXPECT_EQ(cmd.args, c.args) << c.text;
  }
}

std::vector<std::string> g_out;
// Stands in for a conversion: it reports success and writes nothing, which leaves the start of the
// viewers as the thing to observe.
uint32_t OutJob() { return 0; }

class ViewerRunTest : public ViewerTest {
 protected:
  // Runs one export of the given outputs with the given viewer kind and returns the result of
  // ConvertDLL. The first name goes into the parameters and the others into the conversion list,
  // so pcNames must hold at least one.
  uint32_t Run(uint32_t code, int32_t kind, const std::vector<std::string>& pcNames) {
    jobs.Add(code, OutJob);
    Defaults(&s, code);
    xfm::PutField(s.prm.IF, "A");
    xfm::PutField(s.prm.MF, pcNames[0]);
    xfm::PutField(s.prm.FF, "C:\\FLD\\A.FLD");
    s.prm.SHELL = kind;
    CConvList list(&s.prm, &s.opt, &s.fil, &s.lfsel, &s.lwsel);
    for (size_t i = 1; i < pcNames.size(); ++i) list.Add("A", pcNames[i].c_str(), 0, nullptr);
    tagSCRIPTAPIPRM h = MakeHost(&s, &list);
    return ConvertDLL(&h);
  }
  ScopedJobs jobs;
  static PrmSet s;
};
PrmSet ViewerRunTest::s;

// Equal output names collapse to one: three times A.CSV gives one process with one argument.
TEST_F(ViewerRunTest, QuickViewOfThreeEqualOutputsStartsOneProcess) {
  EXPECT_EQ(Run(0x81100005u, 7, {"C:\\OUT\\A.CSV", "C:\\OUT\\A.CSV", "C:\\OUT\\A.CSV"}), 0u);
  ASSERT_EQ(sys.started.size(), 1u);
  EXPECT_EQ(sys.started[0].program, "C:\\Win\\viewers\\quikview.exe");
  EXPECT_EQ(sys.started[0].args, "\"C:\\OUT\\A.CSV\"");
}

// The switch from the association stays in front, and both files follow in one command line,
// quoted because their folder has a blank.
TEST_F(ViewerRunTest, OneProcessGetsEveryFileQuoted) {
  EXPECT_EQ(Run(0x81100005u, 1, {"C:\\My Out\\売上.CSV", "C:\\My Out\\在庫.CSV"}), 0u);
  ASSERT_EQ(sys.started.size(), 1u);
  EXPECT_EQ(sys.started[0].program, "C:\\Office\\EXCEL.EXE");
  EXPECT_EQ(sys.started[0].args, "/e \"C:\\My Out\\売上.CSV\" \"C:\\My Out\\在庫.CSV\"");
}

// Unlike the previous case, two files mean two processes, and the second one carries B.DAT.
TEST_F(ViewerRunTest, DumpViewerIsTheMainProgramPerFile) {
  EXPECT_EQ(Run(0x81100009u, 8, {"C:\\OUT\\A.DAT", "C:\\OUT\\B.DAT"}), 0u);
  ASSERT_EQ(sys.started.size(), 2u);
  EXPECT_EQ(sys.started[1].program, "C:\\Velmora 32A\\Zelk32.EXE");
  EXPECT_EQ(sys.started[1].args, "forDUMP:0256 \"C:\\OUT\\B.DAT\"");
}

// Kind 9 finds nothing for .QQQ, so the run ends with 282 although the job itself returned 0.
TEST_F(ViewerRunTest, OutputWithoutAssociationGives282) {
  EXPECT_EQ(Run(0x81100005u, 9, {"C:\\OUT\\A.QQQ"}), 282u);
  EXPECT_TRUE(sys.started.empty());
}

}  // namespace
}  // namespace enginetest
