// The macro keys: every key lands at its field, lists and input boxes are collected, and a
// whole conversion runs from keys alone.
#include "engine/core/bridge.h"
#include "engine/core/prmfile.h"
#include "engine/core/prmkey.h"
#include "engine/core/tests/enginetest.h"

namespace enginetest {
namespace {

using PrmKeyTest = EngineTest;

// The block is 'M' for the main block, 'O' for the option block, and '-' for a key that controls
// collecting and stores nothing in either.
struct Where {
  const char* key;
  char block;
  size_t offset, width;
};

// The table as documented: key, block, offset and width of each of the 102 rows, and the
// four carried fields that automatic-conversion records name (MP, MN, LM, PDN), and the
// year-2000 rewrite's target lengths that written macros set (IR2, IB2).
TEST_F(PrmKeyTest, EveryKeyLandsAtItsOffset) {
  const Where rows[] = {
      {"ID", 'M', 12, 2}, {"IF", 'M', 14, 18}, {"IR", 'M', 32, 2}, {"IB", 'M', 34, 2},
      {"KC", 'M', 36, 1}, {"MF", 'M', 37, 256}, {"FF", 'M', 293, 256}, {"SR", 'M', 549, 4},
      {"ER", 'M', 553, 4}, {"WJ", 'M', 557, 1}, {"DQ", 'M', 558, 1}, {"SP", 'M', 559, 1},
      {"CH", 'M', 560, 1}, {"CL", 'M', 561, 1}, {"ES", 'M', 562, 1}, {"MR", 'M', 563, 2},
      {"DC", 'M', 565, 1}, {"DD", 'M', 566, 1}, {"CD", 'M', 567, 2}, {"CF", 'M', 569, 18},
      {"RC", 'M', 588, 4}, {"NF", 'M', 592, 18}, {"SL", 'M', 610, 1}, {"VI", 'M', 611, 6},
      {"OI", 'M', 617, 14}, {"SV", 'M', 631, 1}, {"EV", 'M', 1144, 1}, {"AV", 'M', 2561, 1},
      {"GF", 'M', 1145, 256}, {"GC", 'M', 1401, 1}, {"GM", 'M', 1402, 1}, {"TM", 'M', 1404, 1},
      {"MIF", 'M', 1405, 256}, {"MIR", 'M', 1661, 2}, {"MIB", 'M', 1663, 2}, {"TSR", 'M', 1665, 4},
      {"BR", 'M', 1669, 4}, {"FD", 'M', 1673, 2}, {"DN", 'M', 1675, 9}, {"PD", 'M', 1684, 2},
      {"PV", 'M', 1697, 1}, {"KM", 'M', 1698, 1}, {"MK", 'M', 1699, 1}, {"WD", 'M', 1700, 2},
      {"SN", 'M', 1702, 32}, {"SH", 'M', 1734, 8}, {"SO", 'M', 1742, 8}, {"HS", 'M', 1750, 1},
      {"BD", 'M', 1751, 2}, {"BN", 'M', 1753, 11}, {"JV", 'M', 1764, 1}, {"AS", 'M', 1765, 1},
      {"KP", 'M', 1766, 1}, {"KI", 'M', 1767, 1}, {"CC", 'M', 1768, 1}, {"PS", 'M', 1769, 1},
      {"PH", 'M', 1770, 1}, {"IH", 'M', 1771, 1}, {"MG", 'M', 1772, 1}, {"PL", 'M', 1773, 1},
      {"TS", 'M', 1774, 1}, {"LS", 'M', 1775, 1}, {"VN", 'M', 1776, 5}, {"HK", 'M', 1781, 1},
      {"WV", 'M', 1782, 1}, {"SF", 'M', 1783, 8}, {"SM", 'M', 1791, 8}, {"BF", 'M', 1799, 8},
      {"TT", 'M', 1807, 2}, {"SC", 'M', 1809, 4}, {"SS", 'M', 1813, 4}, {"FT", 'M', 1817, 1},
      {"TBL", 'M', 1818, 65}, {"MDN", 'M', 1883, 256}, {"DM", 'M', 2144, 1},
      {"SHELL", 'M', 2493, 4}, {"LOG", 'M', 2818, 256}, {"DSP", 'M', 2147, 1},
      {"PG", 'M', 2139, 4}, {"IBMFLG", 'O', 0, 1}, {"FATJIS", 'O', 1, 1}, {"FAT256", 'O', 2, 1},
      {"DKCHG", 'O', 4, 1}, {"IBM_RECSIZ", 'O', 7, 2}, {"IBM_BLKSIZ", 'O', 9, 2},
      {"SKIP_SCT", 'O', 11, 2}, {"PTOS_HDD", 'O', 23, 1}, {"HDD_NO", 'O', 24, 2},
      {"EOFWRT", 'O', 28, 1}, {"DCOD", 'O', 30, 1}, {"ITYPE", 'O', 32, 1}, {"TRKFLG", 'O', 33, 1},
      {"CLDFLG", 'O', 34, 1}, {"MSG", 'O', 59, 4}, {"AD2000", 'O', 67, 1}, {"ADYY", 'O', 68, 2},
      {"ADYY1900", 'O', 70, 2}, {"BEGIN", '-', 0, 0}, {"END", '-', 0, 0}, {"DIALOG", '-', 0, 0},
      {"@PRM_BEGIN", '-', 0, 0}, {"@PRM_END", '-', 0, 0}, {"MP", 'M', 632, 256},
      {"MN", 'M', 888, 256}, {"LM", 'M', 1403, 1}, {"PDN", 'M', 1686, 11},
      {"IR2", 'M', 3081, 2}, {"IB2", 'M', 3083, 2},
  };
  ASSERT_EQ(sizeof rows / sizeof rows[0], 108u);
  // The engine's table ends with a null key. Counting it as well as the rows means that a key
  // added there fails this test until it gets a row here.
  int n = 0;
  while (xfm::g_PrmKey[n].key) ++n;
  EXPECT_EQ(n, 108);
  uint8_t value[256];
  // The values run from 0xA0 to 0xBE and then start over, so none is zero and neighbouring bytes
  // differ. A field written one byte off, or not at all, cannot match by chance in a zeroed block.
  for (size_t i = 0; i < sizeof value; ++i) value[i] = uint8_t(0xA0 + i % 31);
  for (const Where& w : rows) {
    // Keys such as @PRM_BEGIN change how later keys are taken, so each row starts from a fresh
    // state. The block pointers and the two snapshots are taken after the reset.
    xfm::ResetEngineState();
    auto* m = reinterpret_cast<uint8_t*>(GetPrmBlock());
    auto* o = reinterpret_cast<uint8_t*>(GetOptBlock());
    std::vector<uint8_t> mBefore(m, m + sizeof(qbnprm_s)), oBefore(o, o + sizeof(optprm_s));
    // Every key is offered all 256 bytes and has to take only its own width: IR uses the first
    // two, and the other 254 must not spill into the fields behind it.
    ASSERT_EQ(SetData(w.key, value, 256), 1) << w.key;
    uint8_t* blk = w.block == 'M' ? m : o;
    std::vector<uint8_t>& before = w.block == 'M' ? mBefore : oBefore;
    if (w.block != '-') {
      EXPECT_EQ(std::memcmp(blk + w.offset, value, w.width), 0) << w.key;
      // Nothing outside the field changed.
      std::memcpy(blk + w.offset, before.data() + w.offset, w.width);
    }
    // The field was just restored from the snapshot, so comparing whole blocks finds any stray
    // byte, including one in the block the key does not belong to. For the '-' rows both blocks
    // must be untouched as they stand.
    EXPECT_TRUE(std::equal(mBefore.begin(), mBefore.end(), m)) << w.key;
    EXPECT_TRUE(std::equal(oBefore.begin(), oBefore.end(), o)) << w.key;
  }
  EXPECT_EQ(SetData("XX", value, 1), 0);
}

TEST_F(PrmKeyTest, NumbersAndTextsInTheirStoredForm) {
  EXPECT_EQ(SetNumeric("IR", 512), 1);
  EXPECT_EQ(+GetPrmBlock()->IR, 512);
  // KC holds the number 0-9 whether a macro gives it as text or as a number.
  EXPECT_EQ(SetString("kc", "3"), 1);
  EXPECT_EQ(+GetPrmBlock()->KC, 3);
  EXPECT_EQ(SetNumeric("KC", 2), 1);
  EXPECT_EQ(+GetPrmBlock()->KC, 2);
  // Character flags hold '0' and '1' either way.
  EXPECT_EQ(SetNumeric("IBMFLG", 1), 1);
  EXPECT_EQ(+GetOptBlock()->IBMFLG, '1');
  EXPECT_EQ(SetString("FATJIS", "1"), 1);
  EXPECT_EQ(+GetOptBlock()->FATJIS, '1');
  // A drive can be given by name: FDD2 is stored as device 0x92, so the digit becomes the low part
  // of the code.
  EXPECT_EQ(SetString("ID", "FDD2"), 1);
  EXPECT_EQ(+GetPrmBlock()->ID, 0x92);
  // A text too long for its field keeps the field's last byte zero, on a whole character.
  EXPECT_EQ(SetString("IF", "ＡＢＣＤＥＦＧＨＩＪ"), 1);
  EXPECT_STREQ(GetPrmBlock()->IF, "ＡＢＣＤＥＦＧＨ");
  EXPECT_EQ(SetString("NOPE", "1"), 0);
  uint32_t ctl = 0;
  PrmSet* own = &xfm::St().own;
  // SetNumeric takes a signed number. The job code has its top bit set, so it goes through as a
  // negative value with the same 32 bits.
  SetNumeric("PG", int32_t(0x81100005u));
  SetString("KC", "9");
  SetString("ID", "FDD0");
  SetNumeric("IBMFLG", 0);
  SetString("MF", "C:\\X.CSV");
  SetString("FF", "C:\\X.FLD");
  // The blocks that the keys filled are handed straight to the parameter check, which has to
  // accept them with no other preparation. A failure prints ctl.
  EXPECT_EQ(CheckParam(&own->prm, &own->opt, &own->fil, &own->lfsel, &own->lwsel, &ctl), 0u) << ctl;
}

TEST_F(PrmKeyTest, SelectionListsBetweenBeginAndEnd) {
  EXPECT_EQ(SetString("@PRM_BEGIN", ""), 1);
  // Between the two markers each IF adds a name to the list and a '1' to the selection flags, so
  // three names give a count of 3 and the flags "111".
  SetString("IF", "A1");
  SetString("IF", "A2");
  SetString("IF", "A3");
  EXPECT_EQ(SetString("@PRM_END", ""), 1);
  filprm_s& f = xfm::St().own.fil;
  EXPECT_EQ(+f.count, 3);
  EXPECT_EQ(+f.selCount, 3);
  EXPECT_STREQ(f.name[2], "A3");
  EXPECT_EQ(std::string(f.sel, 3), "111");
  SetString("IF", "SOLO");  // a single name replaces the list
  EXPECT_EQ(+f.count, 0);
  SetString("@PRM_BEGIN", "");
  // The same name is added each time and still takes a new place, so duplicates are not merged.
  // Once kLwEntries places are taken, the next add returns 0 and the count stays as it was.
  for (int i = 0; i < kLwEntries; ++i) EXPECT_EQ(SetString("BN", "ABCD000001"), 1);
  EXPECT_EQ(SetString("BN", "ABCD000001"), 0);  // the list is full
  EXPECT_EQ(+xfm::St().own.lwsel.count, kLwEntries);
}

TEST_F(PrmKeyTest, InputBoxGetsTheCollectedIdsAndTheTypedValues) {
  ASSERT_TRUE(testsupport::WriteFileBytes(Path("Zelk32.PRM"), std::string("the user's own")));
  sys.mainThere = true;
  std::vector<uint32_t> ids;
  // Plays the main program while the engine waits for its reply: it reads the collected ids from
  // the control file, changes one value in the parameter file and answers 84, which SetInput turns
  // into 0. Both files have to be on disk before the message is posted.
  sys.mainAnswer = [&](uint32_t msg, intptr_t code) -> uint32_t {
    EXPECT_EQ(msg, 0x1700u);
    EXPECT_EQ(code, 0x21000000);
    std::vector<uint8_t> ctl = testsupport::ReadFileBytes(Path("Zelk32.~CTL"));
    EXPECT_EQ(ctl.size(), 2048u);
    ids = xfm::ParseControlFile(ctl.data(), ctl.size());
    static PrmSet typed;
    EXPECT_TRUE(PrmFileRead(Path("Zelk32.PRM").c_str(), &typed));
    typed.prm.IR = 80;  // what the user typed
    EXPECT_TRUE(PrmFileWrite(Path("Zelk32.PRM").c_str(), typed));
    return 84;
  };
  EXPECT_EQ(SetInput("BEGIN"), 0u);
  EXPECT_EQ(SetInput("IF"), 0u);
  EXPECT_EQ(SetInput("IR"), 0u);
  // BEGIN, IF and IR only collect; END sends the request, so a single message is posted for the
  // whole group. The ids arrive in the order the keys were given, 5001 for IF and 5003 for IR.
  EXPECT_EQ(SetInput("END"), 0u);
  EXPECT_EQ(sys.posted.size(), 1u);
  EXPECT_EQ(ids, (std::vector<uint32_t>{5001, 5003}));
  // The engine reads the parameter file again after the reply, which is how the typed 80 reaches
  // its own block.
  EXPECT_EQ(+GetPrmBlock()->IR, 80);
  std::vector<uint8_t> user = testsupport::ReadFileBytes(Path("Zelk32.PRM"));
  // The request uses the same file name as the user's parameter file, so the earlier content has
  // to be set aside and put back, and the working files removed.
  EXPECT_EQ(std::string(user.begin(), user.end()), "the user's own");
  EXPECT_FALSE(sys.FileExists(Path("Zelk32.~CTL")));
  EXPECT_FALSE(sys.FileExists(Path("Zelk32.~PRM")));
}

TEST_F(PrmKeyTest, UnwritableParameterFileFailsTheRequest) {
  sys.mainThere = true;
  store.windowsFolder = Path("missing");
  // Outside BEGIN and END a single key makes its request at once. Nothing was posted, so the
  // failure comes before the main program is asked.
  EXPECT_EQ(SetInput("IF"), 247u);
  EXPECT_TRUE(sys.posted.empty());
  sys.mainThere = false;
  EXPECT_EQ(SetInput("IF"), 247u);
}

// A job handler takes no arguments, so a global is how KeyJob passes its record to the test; it is
// cleared before the run.
std::vector<std::string> g_keyRuns;
uint32_t KeyJob() {
  g_keyRuns.push_back(xfm::Field(CurPrm()->IF) + "|" + xfm::Field(CurPrm()->MF));
  return 0;
}

TEST_F(PrmKeyTest, ConversionFromKeysAlone) {
  ScopedJobs jobs;
  jobs.Add(0x8110000Au, KeyJob);
  g_keyRuns.clear();
  SetNumeric("PG", int32_t(0x8110000Au));
  SetString("@PRM_BEGIN", "");
  SetString("IF", "URIAGE");
  SetString("IF", "ZAIKO");
  SetString("@PRM_END", "");
  // The asterisk stands for the name of the entry being converted. The job runs once for each
  // selected name, in list order, so URIAGE is written to URIAGE.CSV and ZAIKO to ZAIKO.CSV.
  SetString("MF", "C:\\OUT\\*.CSV");
  // DSP decides who does the work: with 0 the registered handler runs here, without a main program
  // present.
  SetNumeric("DSP", 0);
  EXPECT_EQ(ParamConvertDLL(), 0u);
  EXPECT_EQ(g_keyRuns, (std::vector<std::string>{"URIAGE|C:\\OUT\\URIAGE.CSV", "ZAIKO|C:\\OUT\\ZAIKO.CSV"}));
  // With the progress shown the main program's run dialog does the job.
  sys.mainThere = true;
  sys.mainAnswer = [](uint32_t, intptr_t) { return 84u; };
  SetNumeric("DSP", 1);
  EXPECT_EQ(ParamConvertDLL(), 0u);
  ASSERT_EQ(sys.posted.size(), 1u);
  // The request carries a code of its own, not the job code in PG, and the reply 84 again counts
  // as success.
  EXPECT_EQ(sys.posted[0].second, 0x19000000);
}

}  // namespace
}  // namespace enginetest
