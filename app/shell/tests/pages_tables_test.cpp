// Page lists, job codes of pages, the main dialog's choices, start dialogs, companions,
// browse buttons, help contexts and the outside programs' command lines.
#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/main/jobtables.h"
#include "app/shell/pages/pagetables.h"

namespace {

using namespace pages;

// Reduces a page list to its dialog ids and keeps their order, so a comparison fails on a missing,
// an extra or a misplaced page alike. Labels are dropped here and need checks of their own.
std::vector<uint16_t> Ids(const std::vector<PageEntry>& v) {
  std::vector<uint16_t> r;
  for (const PageEntry& e : v) r.push_back(e.idd);
  return r;
}

// The baseline: each field keeps its default, so a test that changes one field shows the effect of
// that field alone.
TabConditions Plain() { return TabConditions{}; }
// Differs from Plain() in the communication-data flag only.
TabConditions Comm() {
  TabConditions c;
  c.comm = true;
  return c;
}

// The expected ids stand in tab order, because the comparison is by position.
TEST(PageLists, ListsFollowTheConditions) {
  using V = std::vector<uint16_t>;
  // The pair shows what communication data does to tab 4017: page 1110, the last one, drops out
  // and the rest keep their places.
  EXPECT_EQ(Ids(PtosTabPages(4017, Plain())), (V{1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110}));
  EXPECT_EQ(Ids(PtosTabPages(4017, Comm())), (V{1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109}));
  EXPECT_EQ(PtosTabPages(4016, Comm()).at(0).label, "PTOS順編成ﾌｧｲﾙ(通信ﾃﾞｰﾀ)");
  TabConditions noDao;
  noDao.dao = false;
  // Without DAO, page 132 takes the third place under the label MS-Access, so the entries after it
  // do not shift.
  EXPECT_EQ(Ids(PtosTabPages(4003, noDao)), (V{1402, 1403, 132, 1405, 1406, 1407, 1408}));
  EXPECT_EQ(PtosTabPages(4003, noDao).at(2).label, "MS-Access");
  // In communication mode the list of 4028 ends in 2703. With plain conditions the same job code
  // selects 2702, as the row for command 16090 further down expects.
  EXPECT_EQ(Ids(PtosTabPages(4028, Comm())), (V{1102, 1103, 1104, 1105, 1106, 1107, 1108, 2703}));
  EXPECT_EQ(Ids(PtosTabPages(4012, Comm())), (V{1903}));
  EXPECT_EQ(Ids(PtosTabPages(4014, Plain())), (V{2000, 2002}));
  EXPECT_EQ(Ids(PtosTabPages(4020, Plain())), (V{2050, 2051, 2052, 121, 123, 113, 114, 103}));
  TabConditions nt98;
  // Both flags are set together, so the next two lists show their joint effect: 121 leaves tab
  // 4020, and 2107 and 2108 leave tab 4022.
  nt98.ntPc98 = true;
  nt98.formatPages = false;
  EXPECT_EQ(Ids(PtosTabPages(4020, nt98)), (V{2050, 2051, 2052, 123, 113, 114, 103}));
  EXPECT_EQ(Ids(PtosTabPages(4022, nt98)), (V{2100, 2101, 2102, 2103, 2104, 2105, 2106, 2109}));
  // The order is not numeric: 2109 comes before 2107 and 2108. Sorting the list by id would break
  // this.
  EXPECT_EQ(Ids(PtosTabPages(4022, Plain())),
            (V{2100, 2101, 2102, 2103, 2104, 2105, 2106, 2109, 2107, 2108}));
  TabConditions noFdd;
  noFdd.rawFdd = false;
  // Without raw diskette access the three group pages 2050 to 2052 go, and with them 121 and 123.
  // Only 113, 114 and 103 stay.
  EXPECT_EQ(Ids(PtosTabPages(4020, noFdd)), (V{113, 114, 103}));
  // 121 is a page that is destroyed when the user leaves it, while the group page 2050 is kept.
  EXPECT_TRUE(DestroyWhenLeft(121));
  EXPECT_FALSE(DestroyWhenLeft(2050));
}

// An expected 0 means that the tab has no page for the job code under these conditions. The caller
// must treat it as no selection, not as a page id.
TEST(PageLists, JobCodeSelectsPages) {
  struct Case {
    uint32_t tab, pg;
    bool comm, dao;
    uint32_t idd;
  };
  // The low digits of the code pick the page, and the family digits may belong to another family:
  // on tab 4017, 0x82100006 gives 1102 + (6 - 1) = 1107. The numbering is not regular everywhere:
  // on tab 4011 code 0C gives 1803 but 08 gives 1804.
  const Case cases[] = {
      {4017, 0x82100006u, false, true, 1107},  // the format of another family
      {4017, 0x81100009u, true, true, 0},      // no format page in communication mode
      {4017, 0x81100003u, false, false, 0},    // MS-Access without DAO
      {4019, 0x81000008u, false, true, 1209},  {4001, 0x82100007u, false, true, 1308},
      {4005, 0x83100005u, false, true, 1504},  {4007, 0x83000002u, false, true, 1603},
      {4007, 0x83000003u, false, true, 0},     {4009, 0x8410000Bu, false, true, 1703},
      {4011, 0x8400000Cu, false, true, 1803},  {4011, 0x84000008u, false, true, 1804},
      {4012, 0x8510000Du, true, true, 0},      {4012, 0x8510000Eu, true, true, 1903},
      {4014, 0x8500000Du, false, true, 2000},  {4028, 0x8710000Fu, true, true, 2703},
      {4028, 0x87100007u, false, true, 1108},  {4020, 0x0600002Au, false, true, 2050},
      {4020, 0x0600002Bu, false, true, 121},   {4020, 0x06000083u, false, true, 103},
      {4022, 0x0600002Au, false, true, 2109},  {4023, 0x06000043u, false, true, 2202},
      {4024, 0x06000065u, false, true, 2304},  {4016, 0x81100005u, false, true, 0},
  };
  for (const Case& c : cases) {
    TabConditions t;
    t.comm = c.comm;
    t.dao = c.dao;
    // The tab is printed before the switch to hex, so a failure shows it in decimal and the job
    // code in hex.
    EXPECT_EQ(PtosTabSelect(c.tab, c.pg, t), c.idd) << c.tab << " " << std::hex << c.pg;
  }
}

// Unlike PtosTabPages, the list here also depends on the job code: each code tried gives one page
// or none, not a choice of formats.
TEST(PageLists, FixedChoiceTabs) {
  using V = std::vector<uint16_t>;
  EXPECT_EQ(Ids(LanTabPages(4011, 0x84000008u, Plain())), (V{1804}));
  EXPECT_EQ(LanTabPages(4011, 0x84000008u, Plain()).at(0).label, "標準ﾃｷｽﾄ形式");
  EXPECT_EQ(LanTabPages(4016, 0x81100005u, Comm()).at(0).idd, 1101);
  EXPECT_EQ(LanTabPages(4016, 0x81100005u, Comm()).at(0).label, "順編成ﾌｧｲﾙ(PTOS)");
  TabConditions noDao;
  noDao.dao = false;
  // The DAO rule holds here too: the MS-Access code gives page 132 when DAO is absent.
  EXPECT_EQ(Ids(LanTabPages(4017, 0x81100003u, noDao)), (V{132}));
  EXPECT_EQ(Ids(LanTabPages(4014, 0x8500000Eu, Comm())), (V{2003}));
  EXPECT_EQ(Ids(LanTabPages(4020, 0x14000000u, Plain())), (V{123}));
  EXPECT_EQ(Ids(LanTabPages(4022, 0x06000024u, Plain())), (V{2103}));
  // A tab and code with no page give an empty list, so a caller must check before taking the first
  // entry.
  EXPECT_TRUE(LanTabPages(4028, 0x87100005u, Plain()).empty());
  EXPECT_EQ(LanTabSelect(4025, 0x83100002u, Plain()), 2604u);
  EXPECT_EQ(LanTabSelect(4026, 0x81000005u, Plain()), 2605u);
  // The way back from page to job code. 2604 returns the very code that selected it above, while
  // 1102 returns a bare 2 without family or direction digits.
  EXPECT_EQ(LanPageJobCode(2604), 0x83100002u);
  EXPECT_EQ(LanPageJobCode(2606), 0x82100002u);
  EXPECT_EQ(LanPageJobCode(1102), 2u);
}

// Goes from a container and its selected page back to a job code. Rows with hasTab false show that
// 101, 121 and 123 carry a code of their own, while 1001 without its tab gives 0.
TEST(PageJobCodes, ByTemplateAndSelectedPage) {
  struct Case {
    uint32_t idd;
    bool hasTab;
    uint32_t sel, code;
  };
  // The communication containers give the same codes as the plain ones: 1011 with 1110 yields
  // 0x81100009, although that page is not listed in that mode. Page 132 leaves the format digits
  // at 0. 1021 gives 0, since the code comes from the group page inside it: 2050 with 2108 gives
  // 0x06000029.
  const Case cases[] = {
      {1001, true, 1103, 0x81100002u}, {1011, true, 1110, 0x81100009u}, {1001, true, 132, 0x81100000u},
      {1001, false, 1103, 0},          {1002, true, 1210, 0x81000009u}, {1013, true, 1308, 0x82100007u},
      {1006, true, 1604, 0x83000005u}, {1007, true, 1703, 0x8410000Bu}, {1018, true, 1803, 0x8400000Cu},
      {1009, true, 1903, 0x8510000Eu}, {1020, true, 2001, 0x8500000Du}, {1024, true, 2703, 0x8710000Fu},
      {1023, true, 1105, 0x87100004u}, {2050, true, 2108, 0x06000029u}, {2052, true, 2300, 0x06000061u},
      {1022, true, 2401, 0x06000023u}, {101, false, 0, 0x1C000000u},    {121, false, 0, 0x0600002Bu},
      {123, false, 0, 0x14000000u},    {1021, true, 2050, 0},           {2100, false, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PageJobCode(c.idd, c.hasTab, c.sel), c.code) << c.idd << " " << c.sel;
  EXPECT_EQ(FormatTabOf(1009), 4012u);
  EXPECT_EQ(FormatTabOf(1010), 4014u);
  EXPECT_EQ(FormatTabOf(1004), 4003u);
}

// Every menu command moves to its job code: the family button's container page, the page
// its format tab selects, and the job code that page gives back. Written by hand from the
// menu, page-list and job-code lists.
TEST(MainDialog, MenuCommandsRoundTrip) {
  // The columns follow the chain that the loop walks: menu command, job code, family button,
  // container page, and the page selected in its tab.
  struct Case {
    uint32_t cmd, code, family, page, selected;
  };
  const Case cases[] = {
      {16083, 0x87100001u, kBtnY2k, 1023, 1102},    {16090, 0x8710000Fu, kBtnY2k, 1023, 2702},
      {16001, 0x81100001u, kBtnPtos, 1001, 1102},   {16009, 0x81100009u, kBtnPtos, 1001, 1110},
      {16010, 0x82100001u, kBtnLanfile, 1003, 1302}, {16016, 0x82100007u, kBtnLanfile, 1003, 1308},
      {16017, 0x83100001u, kBtnLanplan, 1005, 1502}, {16019, 0x83100005u, kBtnLanplan, 1005, 1504},
      {16020, 0x8410000Au, kBtnRerarid, 1007, 1702}, {16022, 0x84100008u, kBtnRerarid, 1007, 1704},
      {16023, 0x8510000Du, kBtnDevel, 1009, 1900},  {16024, 0x8510000Eu, kBtnDevel, 1009, 1902},
      {16025, 0x81000001u, kBtnPtos, 1002, 1202},   {16032, 0x81000008u, kBtnPtos, 1002, 1209},
      {16033, 0x81000009u, kBtnPtos, 1002, 1210},   {16034, 0x82000001u, kBtnLanfile, 1004, 1402},
      {16040, 0x82000007u, kBtnLanfile, 1004, 1408}, {16043, 0x83000005u, kBtnLanplan, 1006, 1604},
      {16044, 0x8400000Au, kBtnRerarid, 1008, 1802}, {16045, 0x8400000Cu, kBtnRerarid, 1008, 1803},
      {16046, 0x84000008u, kBtnRerarid, 1008, 1804}, {16047, 0x8500000Du, kBtnDevel, 1010, 2000},
      {16048, 0x8500000Eu, kBtnDevel, 1010, 2002},  {16049, 0x06000021u, kBtnUtility, 1021, 2050},
      {16058, 0x0600002Au, kBtnUtility, 1021, 2050}, {16063, 0x06000045u, kBtnUtility, 1021, 2051},
      {16068, 0x06000065u, kBtnUtility, 1021, 2052},
  };
  // Each step feeds the next. For 16016 the code 0x82100007 leads to the LANFILE button, container
  // 1003 and page 1308, and from 1003 and 1308 the same code must come back.
  for (const Case& c : cases) {
    EXPECT_EQ(MenuJobCode(c.cmd), c.code) << c.cmd;
    EXPECT_EQ(MoveFamilyButton(c.code), c.family) << c.cmd;
    // This bit holds the direction: 0x81100001 has it and goes to the PC, 0x81000001 lacks it and
    // goes the other way.
    bool toPc = (c.code & 0x00100000u) != 0;
    uint32_t page = ContainerPage(c.family, toPc, false);
    EXPECT_EQ(page, c.page) << c.cmd;
    // The utility container holds groups, so its tab 4020 selects a group such as 2050 and not a
    // final page. PageJobCode gives 0 for container 1021, so the way back cannot be checked at
    // this level.
    if (c.family == kBtnUtility) {
      EXPECT_EQ(PtosTabSelect(4020, c.code, Plain()), c.selected) << c.cmd;
      continue;
    }
    uint32_t tab = FormatTabOf(page);
    EXPECT_EQ(PtosTabSelect(tab, c.code, Plain()), c.selected) << c.cmd;
    EXPECT_EQ(PageJobCode(page, true, c.selected), c.code) << c.cmd;
  }
  // Both numbers lie in the gap 16069 to 16082, whose commands carry no job code.
  EXPECT_EQ(MenuJobCode(16076), 0u);
  EXPECT_EQ(MenuJobCode(16079), 0u);
  // The four terms are the ranges 16083-16090, 16001-16024, 16025-16048 and 16049-16068, 76
  // commands in all. A new job command must change this sum.
  EXPECT_EQ(JobMenuCommands().size(), 8u + 24u + 24u + 20u);  // 16001-16090 without 16069-16082
  for (uint32_t cmd : JobMenuCommands()) EXPECT_NE(MenuJobCode(cmd), 0u) << cmd;
}

// Some families ignore an argument: the year 2000 container stays 1023 even when the direction is
// not to the PC, and the utility container stays 1021 in communication mode.
TEST(MainDialog, ContainersAndStartButtons) {
  EXPECT_EQ(ContainerPage(kBtnLanplan, false, true), 1016u);
  EXPECT_EQ(ContainerPage(kBtnY2k, false, false), 1023u);
  EXPECT_EQ(ContainerPage(kBtnY2k, true, true), 1024u);
  EXPECT_EQ(ContainerPage(kBtnUtility, false, true), 1021u);
  EXPECT_EQ(ContainerPage(kBtnOption, true, false), 101u);
  struct Case {
    uint32_t pg;
    bool comm;
    uint32_t dir, family;
  };
  // Family 0 means that no family button is pressed. It results for an empty code, for a utility
  // job in communication mode, and for 0x26000000. An empty code still presses a direction, to the
  // PC.
  const Case cases[] = {
      {0, false, kBtnToPc, 0},
      {0x83000005u, false, kBtnToPtos, kBtnLanplan},
      {0x06000023u, true, kBtnToPtos, 0},
      {0x06000023u, false, kBtnToPtos, kBtnUtility},
      {0x14000000u, false, kBtnToPtos, kBtnUtility},
      {0x1C000000u, false, kBtnToPtos, kBtnOption},
      {0x87100003u, false, kBtnToPc, kBtnY2k},
      {0x26000000u, false, kBtnToPtos, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartDirectionButton(c.pg), c.dir) << std::hex << c.pg;
    EXPECT_EQ(StartFamilyButton(c.pg, c.comm), c.family) << std::hex << c.pg;
  }
  // Differs from the start rule on purpose of the table above: at start 0x14000000 presses the
  // utility button, but a move to that code finds no family.
  EXPECT_EQ(MoveFamilyButton(0x14000000u), 0u);
}

// Dialog 0 means that the job has no start dialog. The other columns are the values found in the
// block after the presets are applied.
TEST(StartDialogs, ByJobWithTheirPresets) {
  struct Case {
    uint32_t pg, dialog;
    const char* sh;
    const char* so;
    int32_t sr, er;
  };
  // Of these rows, those with dialog 104 get the row range 1 to 999999. SO depends on the
  // direction: 0x83100005 presets SR8192, while 0x83000005 leaves it empty.
  const Case cases[] = {
      {0x06000024u, 109, "", "", 0, 0},   {0x06000022u, 111, "", "", 0, 0},
      {0x06000021u, 0, "", "", 0, 0},     {0x06000083u, 0, "", "", 0, 0},
      {0x06000027u, 110, "", "", 0, 0},   {0x1C000000u, 0, "", "", 0, 0},
      {0x84100008u, 108, "", "", 0, 0},   {0x8500000Eu, 108, "", "", 0, 0},
      {0x83100002u, 105, "A1", "SR8192", 0, 0}, {0x83000001u, 107, "A1", "IV8192", 0, 0},
      {0x83000002u, 106, "A1", "IV65536", 0, 0}, {0x83100005u, 104, "A1", "SR8192", 1, 999999},
      {0x83000005u, 104, "A1", "", 1, 999999},   {0x81100005u, 104, "", "", 1, 999999},
  };
  for (const Case& c : cases) {
    qbnprm_s prm{};
    // Starting from 0 shows that a 1 found later comes from the preset, and that the other jobs
    // leave the field alone.
    prm.SR = 0;
    EXPECT_EQ(GetStartDialogId(c.pg), c.dialog) << std::hex << c.pg;
    PresetStartValues(prm, c.pg);
    // strnlen stops after 8 characters, so a field filled to the end without a terminator is not
    // read past that point.
    EXPECT_EQ(std::string(prm.SH, strnlen(prm.SH, 8)), c.sh) << std::hex << c.pg;
    EXPECT_EQ(std::string(prm.SO, strnlen(prm.SO, 8)), c.so) << std::hex << c.pg;
    // The unary plus hands over a copy of the value, because EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+prm.SR, c.sr);
    EXPECT_EQ(+prm.ER, c.er);
  }
}

// A companion can depend on the job code: 5500 leads to 5501 for 0x81100005 but to 5502 for
// 0x81000005. 0 means that there is none.
TEST(PageKeys, CompanionsAndLimits) {
  EXPECT_EQ(CompanionOf(5001, 0x83000005u), 5200u);
  EXPECT_EQ(CompanionOf(5001, 0x81100005u), 5007u);
  EXPECT_EQ(CompanionOf(5500, 0x81100005u), 5501u);
  EXPECT_EQ(CompanionOf(5500, 0x81000005u), 5502u);
  EXPECT_EQ(CompanionOf(5503, 0x82000005u), 5505u);
  EXPECT_EQ(CompanionOf(6000, 0), 6821u);
  EXPECT_EQ(CompanionOf(5002, 0), 0u);
  // The second argument matters as well: the same control 5001 takes 8 characters with 1500 and 17
  // with 1100.
  EXPECT_EQ(TextLimit(5001, 1500), 8);
  EXPECT_EQ(TextLimit(5001, 1100), 17);
  EXPECT_EQ(TextLimit(6000, 0), 255);
  EXPECT_EQ(TextLimit(11500, 121), 4);
  EXPECT_EQ(TextLimit(7001, 0), 0);
}

TEST(Browse, PatternsAndFilters) {
  auto csv = BrowseButtonOf(6617, 0x81100005u);
  ASSERT_TRUE(csv.has_value());
  EXPECT_FALSE(csv->open);
  EXPECT_EQ(csv->field, 6000);
  // The pattern follows the extension of the present value, here .CSV. An empty value gives the
  // pattern * instead.
  BrowseDialog d = MakeBrowseDialog(*csv, "C:\\OUT\\A.CSV");
  EXPECT_EQ(d.pattern, "*.CSV");
  // Each description is followed by its pattern, and the double bar ends the list.
  EXPECT_EQ(d.filter, "CSVﾃｷｽﾄ(*.CSV)|*.CSV|すべてのﾌｧｲﾙ(*.*)|*.*||");
  EXPECT_EQ(d.initial, "C:\\OUT\\A.CSV");
  d = MakeBrowseDialog(*csv, "");
  EXPECT_EQ(d.pattern, "*");
  // A value that is only a folder gets a wildcard added, so the dialog starts in that folder. For
  // the field file below, the wildcard is *.fld.
  d = MakeBrowseDialog(*csv, "C:\\OUT\\");
  EXPECT_EQ(d.initial, "C:\\OUT\\*");
  auto fld = BrowseButtonOf(6002, 0);
  d = MakeBrowseDialog(*fld, "C:\\FLD\\");
  EXPECT_TRUE(fld->open);
  EXPECT_EQ(d.initial, "C:\\FLD\\*.fld");
  EXPECT_EQ(d.filter, "ﾌｨｰﾙﾄﾞ情報(*.fld)|*.fld|ﾏﾙﾁﾌｨｰﾙﾄﾞ(*.mlt)|*.mlt||");
  // The same button can save or open: with 0x81100008 the PC file is the target, and with
  // 0x26000000 it is opened.
  EXPECT_FALSE(BrowseButtonOf(6801, 0x81100008u)->open);
  EXPECT_TRUE(BrowseButtonOf(6801, 0x26000000u)->open);
  EXPECT_FALSE(BrowseButtonOf(7001, 0).has_value());
  const std::pair<uint32_t, uint32_t> pc[] = {{0x81100003u, 6303}, {0x81000003u, 6302}, {0x8410000Bu, 6500},
                                              {0x8400000Cu, 6501}, {0x8510000Du, 6801}, {0x8500000Eu, 6800},
                                              {0x81100009u, 6801}, {0x06000023u, 6801}};
  for (const auto& [job, button] : pc) EXPECT_EQ(PcBrowseButton(job), button) << std::hex << job;
}

TEST(Help, ContextsByJobAndTemplate) {
  struct Case {
    uint32_t job, templ, ctx;
  };
  // The template can override the job: 0x81100002 gives 16001 on page 1103 but 16106 on 127.
  // Context 0 means that no topic belongs to the job.
  const Case cases[] = {
      {0x81100002u, 1103, 16001}, {0x81000002u, 1203, 16001}, {0x82000007u, 0, 16026},
      {0x83100005u, 0, 16042},    {0x8400000Cu, 0, 16063},    {0x8510000Eu, 0, 16081},
      {0x0600002Au, 0, 16129},    {0x0600002Bu, 0, 16105},    {0x06000065u, 0, 16139},
      {0x06000082u, 0, 16102},    {0x8710000Fu, 0, 16150},    {0x87100001u, 0, 16143},
      {0x14000000u, 0, 16104},    {0x1C000000u, 0, 16100},    {0x81100002u, 127, 16106},
      {0x82100002u, 2604, 16141}, {0x82100002u, 2600, 16140}, {0x84100008u, 131, 16061},
      {0x13000000u, 0, 0},        {0x81100000u, 0, 0},
  };
  // The switch back to decimal keeps the template id readable after the hex job code.
  for (const Case& c : cases) EXPECT_EQ(HelpContext(c.job, c.templ), c.ctx) << std::hex << c.job << " " << std::dec << c.templ;
}

// The program path is kept bare, while the command line quotes the program and the file, so that
// paths with spaces stay single arguments.
TEST(OutsidePrograms, QuotedCommandLines) {
  OutsideCommand m = MacroRunnerCommand("C:\\Program Files\\Velmora", "C:\\My Macros\\a b.mcr");
  EXPECT_EQ(m.program, "C:\\Program Files\\Velmora\\ZelkMCR.exe");
  EXPECT_EQ(m.commandLine, "\"C:\\Program Files\\Velmora\\ZelkMCR.exe\" \"C:\\My Macros\\a b.mcr\"");
  // The editor as the engine gives it: a bare path, a quoted one (the program must not keep
  // its quotes), one with arguments before the file.
  struct Editor {
    const char* text;
    const char* program;
    const char* line;
  } editors[] = {
      {"C:\\Windows\\notepad.exe", "C:\\Windows\\notepad.exe", "\"C:\\Windows\\notepad.exe\" \"C:\\M\\x.mcr\""},
      {"\"C:\\Program Files\\Ed\\ed.exe\"", "C:\\Program Files\\Ed\\ed.exe",
       "\"C:\\Program Files\\Ed\\ed.exe\" \"C:\\M\\x.mcr\""},
      {"\"C:\\Program Files\\Ed\\ed.exe\" /n", "C:\\Program Files\\Ed\\ed.exe",
       "\"C:\\Program Files\\Ed\\ed.exe\" /n \"C:\\M\\x.mcr\""},
      {"C:\\Windows\\NOTEPAD.EXE /a", "C:\\Windows\\NOTEPAD.EXE", "\"C:\\Windows\\NOTEPAD.EXE\" /a \"C:\\M\\x.mcr\""},
  };
  // Arguments of the editor stay between program and file. For an unquoted path the program ends
  // after .EXE, so NOTEPAD.EXE /a becomes the quoted program, then /a, then the quoted file.
  for (const Editor& t : editors) {
    OutsideCommand e = EditorCommand(t.text, "C:\\M\\x.mcr");
    EXPECT_EQ(e.program, t.program) << t.text;
    EXPECT_EQ(e.commandLine, t.line) << t.text;
  }
  // An empty folder gives no command at all, so the result must be tested before use.
  EXPECT_FALSE(DaoSetupCommand("").has_value());
  auto s = DaoSetupCommand("D:\\Install Disk\\");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->program, "D:\\Install Disk\\Setup.exe");
  EXPECT_EQ(s->commandLine, "\"D:\\Install Disk\\Setup.exe\" DAO");
  // A missing backslash is added, and one already there, as in the case above, is not doubled.
  EXPECT_EQ(DaoSetupCommand("D:")->program, "D:\\Setup.exe");
}

}  // namespace
