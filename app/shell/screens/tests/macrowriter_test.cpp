/*
 * Checks the macro writer from the single line up to the file on disk. A job starts from the
 * engine's defaults and is either written with WriteMacro and read back from a temporary folder,
 * or built in memory with BuildJob and searched there. Whole macros are compared with golden
 * files, the order of lines through Keys and Join, and after a failed write the old file must
 * still hold its text. A run that updates the golden files overwrites them instead of comparing,
 * so it proves nothing about their content.
 */
#include "app/shell/screens/macrowriter.h"
#include "app/shell/screens/tests/macrojob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "common/osfile_fault.h"
#include "engine/core/prmkey.h"
#include "engine/core/xfm.h"
#include "testsupport/testsupport.h"

namespace {

macro::Env EngineEnv() {
  return macrotest::EngineEnv([](const char* k) { return xfm::FindPrmKey(k) != nullptr; });
}

// A job as the pages leave the blocks: the engine's defaults, then the job's fields.
struct Job : macrotest::JobBlocks {
  // The base constructor has to run first, since it loads the defaults over the whole block. The
  // fields set here give a PTOS job that can be written as it stands, so a test changes only what
  // it is about.
  Job(uint32_t pg) : JobBlocks(pg) {
    prm.ID = 0x90;
    // Eight letters and ten blanks fill all 18 bytes copied; no terminating zero comes with them.
    std::memcpy(prm.IF, "CUSTMAST          ", 18);
    prm.KC = 5;
    prm.IR = 128;
    prm.IB = 512;
    std::strcpy(prm.MF, "C:\\DATA\\CUST.CSV");
    std::strcpy(prm.FF, "C:\\FLD\\CUST.FLD");
    prm.SR = 1;
    prm.ER = 999999;
  }
};

// The path lies in the source tree, not in the temporary folder, so an update run changes the
// files kept there.
std::string Golden(const std::string& name) {
  return testsupport::SourceDir() + "/app/shell/screens/tests/golden/" + name;
}
std::string ReadText(const std::string& path) {
  auto b = testsupport::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}
// Compares with the golden file; VELMORA_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const std::string& text, const std::string& name) {
  // The presence of the variable counts, not its value: setting it to 0 also writes.
  if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(testsupport::WriteFileBytes(Golden(name), text));
    return;
  }
  EXPECT_EQ(text, ReadText(Golden(name))) << name;
}
// Every line ends with CR LF and no other CR or LF stands alone.
void ExpectCrLf(const std::string& t) {
  // With an empty text, size() - 2 would wrap round and substr would throw, so this check comes
  // first and leaves the function.
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') {
      EXPECT_TRUE(i > 0 && t[i - 1] == '\r') << i;
    }
    if (t[i] == '\r') {
      EXPECT_TRUE(i + 1 < t.size() && t[i + 1] == '\n') << i;
    }
  }
}

// The quoted keys of the ConvParam lines, in order.
std::vector<std::string> Keys(const std::string& text) {
  // The search resumes one character after each mark, and the key ends at the next quote, so the
  // value is never part of it. A key written once for each name of a list appears as often here.
  std::vector<std::string> k;
  const std::string mark = "Call ConvParam(\"";
  for (size_t p = text.find(mark); p != std::string::npos; p = text.find(mark, p + 1)) {
    size_t b = p + mark.size();
    k.push_back(text.substr(b, text.find('"', b) - b));
  }
  return k;
}
// Turns the keys into one string with single blanks between them, so that one comparison shows a
// missing, extra or misplaced key.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

class MacroWriter : public ::testing::Test {
 protected:
  // dir must stay declared before file: members are initialised in this order, and file asks dir
  // for its path. Each test gets a fixture, and so a folder, of its own.
  testsupport::TempDir dir;
  macro::Env env = EngineEnv();
  std::string file = dir.file("JOB.MCR");
  int Write(Job& j, bool newFile) {
    // The blocks are pointers into j, so what the writer changes while it works, such as the name
    // field during a list, shows in the caller's job afterwards.
    macro::Blocks b = j.blocks();
    return macro::WriteMacro(file.c_str(), newFile ? 1 : 0, b, env);
  }
};

TEST_F(MacroWriter, NewFileAppendTwiceAndForeignFile) {
  Job csv(0x81100005);
  ASSERT_EQ(Write(csv, true), 1);
  const std::string one = ReadText(file);
  ExpectCrLf(one);
  ExpectGolden(one, "new.mcr");

  Job lf(0x82100002);
  lf.prm.FD = 0x91;
  lf.prm.PD = 0x03;
  std::memcpy(lf.prm.DN, "SALES   ", 8);
  std::strcpy(lf.prm.MF, "C:\\DATA\\SALES.XLS");
  ASSERT_EQ(Write(lf, false), 1);
  Job copy(0x06000024);
  copy.prm.CD = 0x91;
  std::memcpy(copy.prm.CF, "CUSTCOPY", 8);
  ASSERT_EQ(Write(copy, false), 1);
  const std::string three = ReadText(file);
  ExpectCrLf(three);
  ExpectGolden(three, "append-twice.mcr");
  // One header, three job blocks, one trailer.
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t p = three.find(s); p != std::string::npos; p = three.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("ConvBegin"), 1u);
  EXPECT_EQ(count("LastError = ConvStart"), 3u);
  EXPECT_EQ(count("ExitMacro:"), 1u);
  EXPECT_EQ(count("ConvEnd"), 1u);
  // Cutting the trailer's length off the first macro leaves its header and first job. Appending
  // must keep exactly these bytes and put the next job where the trailer stood.
  EXPECT_EQ(three.compare(0, one.size() - std::strlen(macro::kTrailer),
                          one.substr(0, one.size() - std::strlen(macro::kTrailer))), 0);

  // A file without a trailer, whose last line has no line break: the job and the trailer
  // follow it on lines of their own, with no header.
  ASSERT_TRUE(testsupport::WriteFileBytes(file, std::string("' my notes\r\nPrint \"x\"")));
  ASSERT_EQ(Write(csv, false), 1);
  const std::string foreign = ReadText(file);
  ExpectCrLf(foreign);
  ExpectGolden(foreign, "foreign.mcr");
  EXPECT_EQ(foreign.find("ConvBegin"), std::string::npos);

  // A name that does not exist yet, appended to: job block and trailer alone.
  const std::string fresh = dir.file("NEW.MCR");
  macro::Blocks b = csv.blocks();
  ASSERT_EQ(macro::WriteMacro(fresh.c_str(), 0, b, env), 1);
  // The match starts at the line break that ends the header's last line, and + 2 steps over it.
  // What is left, and expected in the new file, is an empty line, the job block and the trailer.
  EXPECT_EQ(ReadText(fresh), one.substr(one.find("\r\n\r\n'----") + 2));
}

TEST_F(MacroWriter, AppendScanTakesWholeLinesAndKeepsWhatFollowsTheTrailer) {
  // A long line whose 256th byte starts "ExitM" is no trailer; lines after ConvEnd stay.
  const std::string longLine = "' " + std::string(253, 'x') + "ExitMacro: not a trailer";
  const std::string old = "Dim LastError As Long\r\n" + longLine + "\r\nExitMacro:\r\n" +
                          "If LastError <> SUCCESS Then ConvMessage(LastError)\r\n\r\nConvEnd\r\n" +
                          "' kept after\r\n' and this";
  auto s = macro::SplitForAppend(old);
  EXPECT_EQ(s.before, "Dim LastError As Long\r\n" + longLine + "\r\n");
  // The last line came without a line break and gets one, so that whatever is written after it
  // starts on its own line.
  EXPECT_EQ(s.after, "' kept after\r\n' and this\r\n");

  // A line that begins with ExitM starts the trailer, so ExitMx counts and Exit does not. Blanks
  // after ConvEnd are ignored, a ConvEnd without a line break still ends the trailer, and a lone
  // LF ends a line and is kept as it is.
  struct Case {
    std::string old, before, after;
  } cases[] = {
      {"", "", ""},
      {"ExitMacro:\r\nConvEnd", "", ""},
      {"a\nExitM\nb\n", "a\n", ""},           // no ConvEnd: all from the trailer on goes
      {"a\r\nExitMx\r\nConvEnd  \r\nz", "a\r\n", "z\r\n"},
      {"Exit\r\n", "Exit\r\n", ""},
  };
  for (const Case& c : cases) {
    auto r = macro::SplitForAppend(c.old);
    EXPECT_EQ(r.before, c.before) << c.old;
    EXPECT_EQ(r.after, c.after) << c.old;
  }
}

TEST_F(MacroWriter, ListsAndOptions) {
  // Three of four LANFILE data names selected, to MS-Excel.
  Job lf(0x82100002);
  lf.prm.multiFile = 1;
  lf.prm.FD = 0x91;
  lf.prm.PD = 0x03;
  std::strcpy(lf.prm.MF, "C:\\DATA\\");
  lf.lf.count = 4;
  lf.lf.selCount = 3;
  const char* names[] = {"SALES   ", "STOCK   ", "CUST    ", "ORDERS  "};
  for (int i = 0; i < 4; ++i) {
    std::memcpy(lf.lf.ent[i].name, names[i], 8);
    // Leaves out STOCK alone, which agrees with selCount 3 and with the three DN keys expected
    // below.
    lf.lf.ent[i].selected = i != 1;
  }
  ASSERT_EQ(Write(lf, true), 1);
  std::string t = ReadText(file);
  ExpectGolden(t, "lanfile-three.mcr");
  EXPECT_EQ(Join(Keys(t)), "DSP OPT-AD2000 OPT-ADYY1900 PG EV MF SN FD PD DN DN DN SR ER DM");

  // One selected PTOS name is no list: one IF line with the field as it stands.
  Job one(0x81100005);
  one.prm.multiFile = 0;
  one.fil.count = 3;
  one.fil.selCount = 1;
  ASSERT_EQ(Write(one, true), 1);
  t = ReadText(file);
  ExpectGolden(t, "ptos-one.mcr");
  EXPECT_EQ(t.find("PRM_BEGIN"), std::string::npos);

  // Options against the defaults, comments and legends, every wizard switch.
  Job o(0x81100008);
  o.opt.PTOS_HDD = '1';
  o.opt.HDD_NO = 0x0182;
  o.opt.EOFWRT = '1';
  o.opt.DKCHG = '1';
  o.opt.IBM_RECSIZ = 0;   // no record, block or skip lines then
  o.opt.IBM_BLKSIZ = 99;
  o.opt.DCOD = '2';       // automatic: no line
  o.opt.TRKFLG = '1';
  o.opt.AD2000 = 1;
  o.opt.ADYY = 88;
  o.prm.ES = 1;
  o.prm.CL = 2;
  o.prm.SHELL = 6;
  o.prm.GC = 1;
  std::strcpy(o.prm.GF, "C:\\GAIJI\\USER.TBL");
  o.set(macro::kMacroConfirm, 1);
  o.set(macro::kMacroShowScreen, 1);
  o.set(macro::kMacroInputDialog, 1);
  o.set(macro::kMacroComment, 1);
  o.set(macro::kMacroLog, 1);
  // The log's name has no field of its own in the block and is reached by its offset. The trailing
  // blanks are there for the two checks on RUN.LOG below.
  std::strcpy(reinterpret_cast<char*>(&o.prm) + macro::kMacroLogFile, "C:\\LOG\\RUN.LOG   ");
  ASSERT_EQ(Write(o, true), 1);
  t = ReadText(file);
  ExpectCrLf(t);
  ExpectGolden(t, "options.mcr");
  // With AD2000 at 1 the year goes under OPT-ADYY, where a job with the default options has
  // OPT-ADYY1900.
  EXPECT_EQ(Join(Keys(t)),
            "LOG DSP OPT-PTOS_HDD OPT-HDD_NO OPT-EOFWRT OPT-DKCHG OPT-TRKFLG OPT-AD2000 OPT-ADYY "
            "GF GC PG MF ES CL ID KC IF SR ER DM SHELL");
  // The Kill line carries the log's name as it stands, blanks included, while the ConvParam line
  // has it trimmed.
  EXPECT_NE(t.find("Kill \"C:\\LOG\\RUN.LOG   \""), std::string::npos);
  EXPECT_NE(t.find("Call ConvParam(\"LOG\", \"C:\\LOG\\RUN.LOG\")"), std::string::npos);
  EXPECT_NE(t.find("\"IDE-HDD2-1\""), std::string::npos);

  // The record size decides over all three lines: the block size was already 99 above and had no
  // line while the record size was 0.
  o.opt.IBM_RECSIZ = 256;
  ASSERT_EQ(Write(o, true), 1);
  EXPECT_NE(Join(Keys(ReadText(file))).find("OPT-DKCHG OPT-IBM_RECSIZ OPT-IBM_BLKSIZ OPT-SKIP_SCT"),
            std::string::npos);
}

TEST_F(MacroWriter, LineFormsAndQuotedValues) {
  Job j(0x81100001);
  j.prm.WJ = 1;
  j.set(macro::kMacroComment, 1);
  // With its quotes left single, this value would end the string after x and go on as a second
  // statement.
  std::strcpy(j.prm.MF, "C:\\A B\\x\"); Kill \"C:\\*.*");
  std::strcpy(j.prm.FF, "   ");
  macro::Text t;
  // b points into j, so the changes made to j further down reach the later BuildJob calls without
  // filling b again.
  macro::Blocks b = j.blocks();
  ASSERT_TRUE(macro::BuildJob(b, env, false, &t));
  // 27 characters: padded to 40, then "' " and the comment; legends after 45 blanks.
  EXPECT_NE(t.job.find("Call ConvParam(\"WJ\", \"WJ1\")" + std::string(13, ' ') +
                       "' ﾛｰﾀｽ1-2-3種別\r\n" + std::string(45, ' ') + "' WJ1 = R2J,R2.1J\r\n"),
            std::string::npos);
  // A quote in a value is doubled, so the text stays one string.
  EXPECT_NE(t.job.find("Call ConvParam(\"MF\", \"C:\\A B\\x\"\"); Kill \"\"C:\\*.*\")"),
            std::string::npos);
  EXPECT_NE(t.job.find("Call ConvParam(\"FF\", \"\")"), std::string::npos);
  // A 40-character statement: " ' " right after it.
  std::memcpy(j.prm.IF, "ABCDEFGHIJKLMNOP  ", 18);
  // Checked below as the name HDD1; the macro carries drives by name, not by number.
  j.prm.ID = 0x01;
  ASSERT_TRUE(macro::BuildJob(b, env, false, &t));
  EXPECT_NE(t.job.find("Call ConvParam(\"IF\", \"ABCDEFGHIJKLMNOP\") ' IBM"), std::string::npos);
  EXPECT_NE(t.job.find("Call ConvParam(\"ID\", \"HDD1\")"), std::string::npos);
  j.set(macro::kMacroComment, 0);
  // This job code has no IR line, as the sequence test shows, so the -1 does not stop the build.
  j.prm.IR = -1;
  ASSERT_TRUE(macro::BuildJob(b, env, false, &t));
  // With comments off the statement is followed directly by its line break and the next Call, with
  // no padding and no legend lines.
  EXPECT_NE(t.job.find("Call ConvParam(\"WJ\", \"WJ1\")\r\nCall"), std::string::npos);

  // A 255-byte MF is written whole.
  std::memset(j.prm.MF, 'M', 255);
  // Indexes 0 to 254 hold the letters, and the zero at 255 ends the string.
  j.prm.MF[255] = 0;
  ASSERT_TRUE(macro::BuildJob(b, env, false, &t));
  EXPECT_NE(t.job.find("\"" + std::string(255, 'M') + "\""), std::string::npos);

  // A line break in a value cannot be written: the write fails, the old macro stays.
  ASSERT_TRUE(testsupport::WriteFileBytes(file, std::string("old\r\n")));
  std::strcpy(j.prm.MF, "C:\\A\r\nKill \"C:\\*.*\"");
  EXPECT_EQ(Write(j, false), 0);
  EXPECT_EQ(ReadText(file), "old\r\n");
}

TEST_F(MacroWriter, FailuresLeaveTheOldMacro) {
  ASSERT_TRUE(testsupport::WriteFileBytes(file, std::string("old\r\n")));
  // The lambdas capture nothing and so convert to plain function pointers. Each edit spoils one
  // thing in a job that could otherwise be written.
  struct Case {
    const char* what;
    void (*edit)(Job&);
  } cases[] = {
      {"KC 10", [](Job& j) { j.prm.KC = 10; }},
      {"WJ outside its table", [](Job& j) { j.prm.PG = 0x81100001; j.prm.WJ = 7; }},
      {"job code without a sequence", [](Job& j) { j.prm.PG = 0x06000077; }},
      {"format without a row", [](Job& j) { j.prm.PG = 0x84100005; }},
      {"rewrite of communication data", [](Job& j) { j.prm.PG = 0x8710000F; j.opt.IBMFLG = '1'; }},
  };
  for (const Case& c : cases) {
    for (int newFile = 0; newFile < 2; ++newFile) {
      // A new job for each pass, because the writer works in the job's own blocks and a failed
      // attempt may leave them changed.
      Job j(0x81100005);
      c.edit(j);
      EXPECT_EQ(Write(j, newFile), 0) << c.what;
      EXPECT_EQ(ReadText(file), "old\r\n") << c.what;
    }
  }
  // KC 10 stops before its line: no KC line, no trailer in what was built.
  Job j(0x81100005);
  j.prm.KC = 10;
  macro::Text t;
  macro::Blocks b = j.blocks();
  EXPECT_FALSE(macro::BuildJob(b, env, true, &t));
  // KC comes right after ID in this job's sequence, so the keys end at ID. A BuildJob that returns
  // false can thus leave a partial text in t, which must not be used as a macro.
  EXPECT_EQ(Join(Keys(t.job)), "DSP OPT-AD2000 OPT-ADYY1900 PG FF MF DQ SV SP ID");

  // Every failing write, flush, close or rename leaves the old file and no temporary one.
  Job ok(0x81100005);
  for (uint32_t op : {osfile::kOpWrite, osfile::kOpFlush, osfile::kOpClose, osfile::kOpRename}) {
    osfile::fault::Scope fail(op, 1);
    EXPECT_EQ(Write(ok, true), 0) << op;
    EXPECT_EQ(ReadText(file), "old\r\n") << op;
  }
  EXPECT_TRUE(testsupport::ReadFileBytes(file + ".~mc").empty());
  // The forward slash makes the folder a missing one even where a backslash is an ordinary
  // character in a name.
  EXPECT_EQ(macro::WriteMacro(dir.file("no\\such\\dir/X.MCR").c_str(), 1, b, env), 0);
}

// The keys of every job code, in order (wizard switches off, standard data, one name).
TEST_F(MacroWriter, KeySequenceOfEveryJobCode) {
  // Each job in the table starts with these keys while the options are at their defaults, so the
  // rows below list only what follows PG.
  const std::string opt = "DSP OPT-AD2000 OPT-ADYY1900 PG ";
  struct Case {
    uint32_t pg;
    const char* keys;
  } cases[] = {
      {0x81100001, "FF WJ MF ID KC IF SR ER DM"},
      {0x81100002, "FF EV MF SN ID KC IF SR ER DM"},
      {0x81100003, "FF MF TBL AV ID KC IF SR ER DM"},
      {0x81100004, "FF MF ID KC IF SR ER DM"},
      {0x81100005, "FF MF DQ SV SP ID KC IF SR ER DM"},
      {0x81100006, "FF MF CH CL ID KC IF SR ER DM"},
      {0x81100007, "FF MF MR ID KC IF SR ER DM"},
      {0x81100008, "MF ES CL ID KC IF SR ER DM"},
      {0x81100009, "MF ID IF SR ER DM"},
      {0x81000001, "FF MF ID KC IR IB IF SR ER DM"},
      {0x81000002, "FF MF SN ID KC IR IB IF SR ER DM"},
      {0x81000003, "FF MF TBL ID KC IR IB IF SR ER DM"},
      {0x81000004, "FF MF ID KC IR IB IF SR ER DM"},
      {0x81000005, "FF MF DQ SV ID KC IR IB IF SR ER DM"},
      {0x81000006, "FF MF CH CL ID KC IR IB IF SR ER DM"},
      {0x81000007, "FF MF MR ID KC IR IB IF SR ER DM"},
      {0x81000008, "MF ID KC IR IB IF SR ER DM"},
      {0x81000009, "MF ID IR IB IF SR ER DM"},
      {0x82100001, "WJ MF FD PD DN SR ER DM"},
      {0x82100002, "EV MF SN FD PD DN SR ER DM"},
      {0x82100003, "MF TBL AV FD PD DN SR ER DM"},
      {0x82100004, "MF FD PD DN SR ER DM"},
      {0x82100005, "MF DQ SV SP FD PD DN SR ER DM"},
      {0x82100006, "MF CH CL FD PD DN SR ER DM"},
      {0x82100007, "MF MR FD PD DN SR ER DM"},
      {0x82000001, "MF FD PD DN SR ER DM"},
      {0x82000002, "MF SN FD PD DN SR ER DM"},
      {0x82000003, "MF TBL FD PD DN SR ER DM"},
      {0x82000004, "MF FD PD DN SR ER DM"},
      {0x82000005, "MF DQ SV FD PD DN SR ER DM"},
      {0x82000006, "MF CH CL FD PD DN SR ER DM"},
      {0x82000007, "MF MR FD PD DN SR ER DM"},
      {0x83100001, "WJ MF KM MK WD ID IF SH SO HS DM"},
      {0x83100002, "EV MF SN MK ID IF SH SO HS DM"},
      {0x83100005, "MF DQ SV SP ID IF SR ER DM"},
      {0x83000001, "MF KM MK ID PV IF SH SO DM"},
      {0x83000002, "MF SN MK ID PV IF SH SO HS DM"},
      {0x83000005, "MF DQ SV ID PV IF SR ER DM"},
      {0x84100008, "MF AS KP KI CC HK BD BN DM"},
      {0x8410000A, "JV MF HK BD BN DM"},
      {0x8410000B, "MF KI HK BD BN DM"},
      {0x84000008, "MF PS PH IH MG PL TS LS KI BD WV BN DM"},
      {0x8400000A, "MF BD WV BN DM"},
      {0x8400000C, "MF BD WV BN DM"},
      {0x8510000D, "MF ID SF SM SR ER DM"},
      {0x8510000E, "MF ID BF SR ER DM"},
      {0x8500000D, "MF ID SF KC TT SM SR ER DM"},
      {0x8500000E, "MF ID BF SR ER DM"},
      {0x87100001, "FF WJ MF ID KC IF SR ER DM"},
      {0x87100002, "FF EV MF SN ID KC IF SR ER DM"},
      {0x87100003, "FF MF TBL AV ID KC IF SR ER DM"},
      {0x87100004, "FF MF ID KC IF SR ER DM"},
      {0x87100005, "FF MF DQ SV SP ID KC IF SR ER DM"},
      {0x87100006, "FF MF CH CL ID KC IF SR ER DM"},
      {0x87100007, "FF MF MR ID KC IF SR ER DM"},
      {0x06000021, "ID"},
      {0x06000022, "TM ID IF KC ES TSR BR"},
      {0x06000023, "ID IF DC DD"},
      {0x06000024, "ID IF CD CF DM"},
      {0x06000025, "ID IF NF"},
      {0x06000026, "ID IF"},
      {0x06000027, "ID IF IR IB RC"},
      {0x06000028, "ID SL VI OI"},
      {0x06000029, "ID CD"},
      {0x0600002A, "ID"},
      {0x0600002B, "BD VN"},
      {0x06000041, "ID SF"},
      {0x06000042, "ID SF SM"},
      {0x06000043, "ID SF SM"},
      {0x06000044, "ID SF"},
      {0x06000045, "ID SF FT SC"},
      {0x06000061, "ID"},
      {0x06000062, "ID BF"},
      {0x06000063, "ID BF"},
      {0x06000064, "ID"},
      {0x06000065, "ID SS"},
      {0x06000081, "FF"},
      {0x06000082, "FF"},
      {0x06000083, "GF GM"},
      {0x14000000, "FD DN"},
  };
  for (const Case& c : cases) {
    Job j(c.pg);
    // Enumerated fields inside their tables.
    j.prm.WJ = j.prm.KM = j.prm.MK = j.prm.DQ = j.prm.SV = j.prm.SP = j.prm.CH = j.prm.CL = 1;
    j.prm.ES = j.prm.PV = j.prm.WV = j.prm.JV = j.prm.TM = j.prm.DC = j.prm.DD = j.prm.SL = 1;
    j.prm.FT = 1;
    j.prm.WD = 1;
    j.prm.TT = 1;
    j.prm.EV = 5;
    j.prm.AV = 9;
    macro::Text t;
    macro::Blocks b = j.blocks();
    // A job that cannot be built ends the whole test, while a wrong sequence is reported and the
    // loop goes on. std::hex prints the code in the form the table uses.
    ASSERT_TRUE(macro::BuildJob(b, env, false, &t)) << std::hex << c.pg;
    EXPECT_EQ(Join(Keys(t.job)), opt + c.keys) << std::hex << c.pg;
  }
}

// Drops the OPT- prefix, which the engine's table does not have, and returns null for a key the
// engine does not know.
const xfm::PrmKey* EngineKey(const std::string& k) {
  return xfm::FindPrmKey(k.compare(0, 4, "OPT-") == 0 ? k.c_str() + 4 : k.c_str());
}

TEST(MacroWriterKeys, EveryKeyIsOneTheEngineKnows) {
  for (const auto& kv : macro::FixedValues()) EXPECT_NE(EngineKey(kv.first), nullptr) << kv.first;
  for (const std::string& k : macro::FreeKeys()) EXPECT_NE(EngineKey(k), nullptr) << k;
  Job y2k(0x8710000F);
  macro::Text t;
  macro::Blocks b = y2k.blocks();
  // The year-2000 rewrite can be built exactly when the engine's table has IR2. Comparing the two
  // answers holds for an engine with the key as well as for one without it, where the writer has
  // to refuse the job.
  EXPECT_EQ(xfm::FindPrmKey("IR2") != nullptr, macro::BuildJob(b, EngineEnv(), false, &t));
}

}  // namespace
