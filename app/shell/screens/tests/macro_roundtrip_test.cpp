// The macro as written, run by the automation library's interpreter over the engine's key
// table: the engine's blocks at the start of the job hold what the pages had set.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "app/shell/screens/macrowriter.h"
#include "app/shell/screens/tests/macrojob.h"
#include "engine/core/engine_state.h"
#include "engine/core/prmkey.h"
#include "engine/core/xfm.h"
#include "scriptapi/host.h"
#include "scriptapi/interp.h"
#include "testsupport/testsupport.h"

namespace {

// The engine's blocks as they stood when the macro last started its job. RoundTrip compares
// against this copy, and the list test reads it again after RoundTrip has returned.
PrmSet g_seen;
int g_starts = 0;

// Takes the place of the engine's conversion: it copies the state the setters have built up and
// converts nothing. The count lets RoundTrip tell a fresh copy from one left by an earlier job.
uint32_t CaptureStart() {
  g_seen = xfm::St().own;
  ++g_starts;
  return 84;
}
// EngineEnv frees the result of the engine's GetProgramName with delete[], and this function keeps
// to the matching new[]. The empty parentheses zero the array, so the name reads as an empty
// string.
char* NoName(uint32_t) { return new char[64](); }
int32_t PlanNone() { return 0; }
int32_t PlanGetNone(void*, void*, char*, void*) { return 0; }
int32_t PlanWidthNone(int32_t) { return 0; }

// Joins the interpreter to the engine in this process. SetString, SetNumeric and SetInput are the
// engine's real functions and fill its state; the other entries are stubs, so a run shows what the
// macro sets without converting anything.
class EngineHost : public scriptapi::ScriptHost {
 public:
  std::vector<std::string> boxes;
  bool ProductFolder(std::string* f) override { *f = "C:\\Velmora"; return true; }
  void* LoadEngine(const std::string&) override { return this; }
  void* EngineEntry(void*, const char* name) override {
    // The casts to void* drop the signatures, so the compiler cannot tell when a stub's parameters
    // stop matching the way it is called; change both together.
    static const std::map<std::string, void*> entries = {
        {"ParamConvertDLL", reinterpret_cast<void*>(&CaptureStart)},
        {"SetString", reinterpret_cast<void*>(&SetString)},
        {"SetNumeric", reinterpret_cast<void*>(&SetNumeric)},
        {"GetProgramName", reinterpret_cast<void*>(&NoName)},
        {"XfmMessage", reinterpret_cast<void*>(&PlanWidthNone)},
        {"SetInput", reinterpret_cast<void*>(&SetInput)},
        {"PlanBegin", reinterpret_cast<void*>(&PlanNone)},
        {"PlanGet", reinterpret_cast<void*>(&PlanGetNone)},
        {"PlanEnd", reinterpret_cast<void*>(&PlanNone)},
        {"PlanCounter", reinterpret_cast<void*>(&PlanNone)},
        {"PlanWidth", reinterpret_cast<void*>(&PlanWidthNone)},
        {"PlanInput", reinterpret_cast<void*>(&PlanNone)},
    };
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second;
  }
  void FreeEngine(void*) override {}
  int32_t ShowMessage(const char* text, const char*, uint32_t) override {
    boxes.push_back(text);
    return scriptapi::kIdOk;
  }
  void Print(const char*) override {}
  int FileExists(const std::string&) override { return 0; }
  void RemoveFile(const std::string&) override {}
  std::string OldConverterFolder() override { return ""; }
  std::string ShortPath(const std::string& p) override { return p; }
  bool StartProgram(const std::string&, const std::string&) override { return true; }
};

struct Job : macrotest::JobBlocks {
  using JobBlocks::JobBlocks;
};

macro::Env Env() {
  return macrotest::EngineEnv([](const char* k) { return xfm::FindPrmKey(k) != nullptr; });
}

// Takes the text between each mark and the next quote: Call ConvParam("KC", "5") yields KC. Order
// and repeats are kept, so a list of two names yields its key twice.
std::vector<std::string> Keys(const std::string& text) {
  std::vector<std::string> k;
  const std::string mark = "Call ConvParam(\"";
  for (size_t p = text.find(mark); p != std::string::npos; p = text.find(mark, p + 1)) {
    size_t b = p + mark.size();
    k.push_back(text.substr(b, text.find('"', b) - b));
  }
  return k;
}

// Ends the field at its first zero byte or at its width, then drops the trailing blanks. "SALES"
// followed by zeros thus equals "SALES   ", and a name that fills its field needs no terminator.
std::string Trimmed(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n]) ++n;
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Runs the job's macro and compares every key it set, field by field.
void RoundTrip(Job& j, const char* what) {
  SCOPED_TRACE(what);
  testsupport::TempDir dir;
  const std::string file = dir.file("RT.MCR");
  macro::Blocks b{&j.prm, &j.opt, &j.fil, &j.lf, &j.lw};
  // An ASSERT that fails leaves RoundTrip alone; the calling test goes on with its next step, and
  // g_seen may still be from an earlier job.
  ASSERT_EQ(macro::WriteMacro(file.c_str(), 1, b, Env()), 1);
  const Job& before = j;  // the working copy: a list leaves its last name in it
  auto bytes = testsupport::ReadFileBytes(file);
  const std::string text(bytes.begin(), bytes.end());

  // The engine's state outlives a run; left as it was, a value from the previous job could hide
  // one that this macro did not deliver.
  xfm::ResetEngineState();
  EngineHost host;
  scriptapi::SetHost(&host);
  g_starts = 0;
  const int32_t r = scriptapi::RunMacroFile(file.c_str(), 0);
  // host is a local and the ASSERTs below may return, so the library must let go of it first.
  scriptapi::SetHost(nullptr);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(g_starts, 1) << text;
  EXPECT_TRUE(host.boxes.empty()) << (host.boxes.empty() ? "" : host.boxes[0]);

  std::set<std::string> done;
  // Only keys that occur in the macro are compared, so a field for which no line was written goes
  // unnoticed here; the sequence test in macrowriter_test.cpp covers which keys a job has.
  for (const std::string& key : Keys(text)) {
    // A list repeats its key, but the block has one field for it, which holds the last name; one
    // comparison is enough.
    if (!done.insert(key).second || key == "DSP" || key == "LOG") continue;
    const bool opt = key.compare(0, 4, "OPT-") == 0;
    // The table holds option keys without their prefix: OPT-HDD_NO is looked up as HDD_NO.
    const xfm::PrmKey* row = xfm::FindPrmKey(opt ? key.c_str() + 4 : key.c_str());
    ASSERT_NE(row, nullptr) << key;
    const uint8_t* want = row->block == xfm::kKeyOpt
                              ? reinterpret_cast<const uint8_t*>(&before.opt) + row->offset
                              : reinterpret_cast<const uint8_t*>(&before.prm) + row->offset;
    const uint8_t* got = row->block == xfm::kKeyOpt
                             ? reinterpret_cast<const uint8_t*>(&g_seen.opt) + row->offset
                             : reinterpret_cast<const uint8_t*>(&g_seen.prm) + row->offset;
    if (key == "SN" || key == "TBL") {
      // A first byte of 0 or 1 is no character of a name. Either value is then accepted from the
      // engine and the rest of the field is skipped; "Sheet1" starts with 0x53 and goes on to the
      // text comparison.
      if (want[0] == 1 || want[0] == 0) {
        EXPECT_TRUE(got[0] == 0 || got[0] == 1) << key;
        continue;
      }
    }
    if (row->value == xfm::kValText) {
      EXPECT_EQ(Trimmed(got, row->width), Trimmed(want, row->width)) << key;
    } else {
      EXPECT_EQ(testsupport::ToHex(got, row->width), testsupport::ToHex(want, row->width)) << key;
    }
  }
}

TEST(MacroRoundTrip, ConversionsAndUtilities) {
  {
    Job j(0x81100005);  // PTOS to CSV, standard data
    j.prm.ID = 0x91;
    std::memcpy(j.prm.IF, "CUSTMAST          ", 18);
    j.prm.KC = 5;
    std::strcpy(j.prm.MF, "C:\\Data Files\\CUST.CSV");
    std::strcpy(j.prm.FF, "C:\\FLD\\CUST.FLD");
    j.prm.DQ = 2;
    j.prm.SV = 2;
    j.prm.SP = 1;
    j.prm.SR = 3;
    j.prm.ER = 40;
    j.prm.DM = 2;
    RoundTrip(j, "PTOS to CSV");
  }
  {
    Job j(0x81000008);  // standard text into PTOS, with lengths
    j.prm.ID = 0x00;
    std::memcpy(j.prm.IF, "IMPORTED", 8);
    j.prm.IR = 256;
    j.prm.IB = 2048;
    j.prm.KC = 9;
    std::strcpy(j.prm.MF, "C:\\IN\\A.TXT");
    RoundTrip(j, "text to PTOS");
  }
  {
    Job j(0x81100001);  // communication data to Lotus
    j.opt.IBMFLG = '1';
    std::strcpy(j.prm.MIF, "C:\\COMM\\CUST.DAT");
    j.prm.MIR = 80;
    j.prm.MIB = 800;
    j.prm.KC = 3;
    j.prm.WJ = 3;
    std::strcpy(j.prm.MF, "C:\\OUT\\CUST.WJ3");
    RoundTrip(j, "communication data to Lotus");
  }
  {
    Job j(0x8710000F);  // year-2000 rewrite, PTOS to PTOS with target lengths
    j.prm.ID = 0x91;
    std::memcpy(j.prm.IF, "OLDYEARS", 8);
    j.prm.CD = 0x92;
    std::memcpy(j.prm.CF, "NEWYEARS", 8);
    std::strcpy(j.prm.FF, "C:\\FLD\\YEARS.FLD");
    j.prm.y2kRecLen = 120;
    j.prm.y2kBlkLen = 2400;
    RoundTrip(j, "year-2000 rewrite");
  }
  {
    Job j(0x82100003);  // LANFILE to Access
    j.prm.FD = 0x90;
    j.prm.PD = 0x92;
    std::memcpy(j.prm.DN, "SALES", 5);
    std::strcpy(j.prm.MF, "C:\\DB\\SALES.MDB");
    std::strcpy(j.prm.TBL, "売上");
    j.prm.AV = 9;
    RoundTrip(j, "LANFILE to Access");
  }
  {
    Job j(0x83000002);  // Excel into LANPLAN with cells
    j.prm.ID = 0x90;
    std::memcpy(j.prm.IF, "PLAN1", 5);
    j.prm.PV = 2;
    std::strcpy(j.prm.MF, "C:\\XL\\B.XLS");
    std::strcpy(j.prm.SN, "Sheet1");
    j.prm.MK = 2;
    std::memcpy(j.prm.SH, "A1", 2);
    // IV is column 256, 9 * 26 + 22, so this is the last cell of a sheet of 256 columns and 16384
    // rows.
    std::memcpy(j.prm.SO, "IV16384", 7);
    j.prm.HS = 1;
    RoundTrip(j, "Excel to LANPLAN");
  }
  {
    Job j(0x84000008);  // text into RERARID
    j.prm.BD = 0x90;
    std::memcpy(j.prm.BN, "0000000123", 10);
    j.prm.WV = 3;
    std::strcpy(j.prm.MF, "C:\\DOC\\A.TXT");
    j.prm.PS = 3;
    j.prm.PH = 1;
    j.prm.IH = 1;
    j.prm.MG = 40;
    j.prm.PL = 30;
    j.prm.TS = 2;
    j.prm.LS = 4;
    j.prm.KI = 1;
    RoundTrip(j, "text to RERARID");
  }
  {
    Job j(0x8500000D);  // text into a SUL/JML member
    j.prm.ID = 0x90;
    std::memcpy(j.prm.SF, "SRCLIB", 6);
    std::memcpy(j.prm.SM, "MEMBER1", 7);
    j.prm.TT = 4;
    j.prm.KC = 0;
    std::strcpy(j.prm.MF, "C:\\SRC\\M.C");
    RoundTrip(j, "text to SUL/JML");
  }
  {
    Job j(0x8510000E);  // BASIC member to text
    j.prm.ID = 0x90;
    std::memcpy(j.prm.BF, "PROG1", 5);
    std::strcpy(j.prm.MF, "C:\\BAS\\P.TXT");
    RoundTrip(j, "BASIC to text");
  }
  {
    Job j(0x06000027);  // file allocation
    j.prm.ID = 0x91;
    std::memcpy(j.prm.IF, "NEWFILE", 7);
    j.prm.IR = 128;
    j.prm.IB = 1024;
    j.prm.RC = 5000;
    RoundTrip(j, "file allocation");
  }
  {
    Job j(0x81100007);  // options away from the defaults
    j.opt.PTOS_HDD = '1';
    // In the macro this number becomes the text "IDE-HDD2-1", as the writer's options test shows,
    // so the way back has to turn that text into 0x0182 again.
    j.opt.HDD_NO = 0x0182;
    j.opt.FAT256 = '1';
    j.opt.FATJIS = '1';
    j.opt.DCOD = '1';
    j.opt.DKCHG = '1';
    j.opt.IBM_RECSIZ = 120;
    j.opt.IBM_BLKSIZ = 2400;
    j.opt.SKIP_SCT = 3;
    j.opt.ITYPE = '1';
    j.opt.TRKFLG = '1';
    j.opt.CLDFLG = '1';
    j.opt.EOFWRT = '1';
    j.opt.AD2000 = 1;
    j.opt.ADYY = 25;
    j.prm.MR = 120;
    std::strcpy(j.prm.MF, "C:\\COBOL\\A.DAT");
    RoundTrip(j, "non-default options");
  }
}

TEST(MacroRoundTrip, ListsReachTheEngineInOrder) {
  Job j(0x82100005);
  j.prm.multiFile = 1;
  j.prm.FD = 0x90;
  j.prm.PD = 0x90;
  std::strcpy(j.prm.MF, "C:\\OUT\\");
  j.lf.count = 3;
  j.lf.selCount = 2;
  std::memcpy(j.lf.ent[0].name, "AAA     ", 8);
  std::memcpy(j.lf.ent[1].name, "BBB     ", 8);
  std::memcpy(j.lf.ent[2].name, "CCC     ", 8);
  j.lf.ent[0].selected = 1;
  j.lf.ent[2].selected = 1;
  RoundTrip(j, "two LANFILE data");
  const int32_t count = g_seen.lfsel.count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(g_seen.lfsel.ent[0].name, 3), "AAA");
  // The unselected BBB leaves no gap: entry 2 of the job is entry 1 in the engine.
  EXPECT_EQ(std::string(g_seen.lfsel.ent[1].name, 3), "CCC");

  Job p(0x81100004);  // three PTOS files of four to dBASE
  p.prm.multiFile = 1;
  p.prm.ID = 0x90;
  std::strcpy(p.prm.MF, "C:\\DBF\\");
  p.fil.count = 4;
  p.fil.selCount = 3;
  const char* names[] = {"F1", "F2", "F3", "F4"};
  for (int i = 0; i < 4; ++i) {
    std::memset(p.fil.name[i], ' ', 17);
    std::memcpy(p.fil.name[i], names[i], 2);
    // These flags are the characters '1' and '0', where the LANFILE list above takes the number 1.
    // F3 is left out, so F4 moves up to index 2.
    p.fil.sel[i] = i == 2 ? '0' : '1';
  }
  RoundTrip(p, "three PTOS files");
  const int32_t files = g_seen.fil.count;
  EXPECT_EQ(files, 3);
  EXPECT_EQ(std::string(g_seen.fil.name[0], 2), "F1");
  EXPECT_EQ(std::string(g_seen.fil.name[1], 2), "F2");
  EXPECT_EQ(std::string(g_seen.fil.name[2], 2), "F4");
}

}  // namespace
