/*
 * Translates between 32-bit job codes, page numbers, tab contents, buttons and menu commands by
 * fixed tables and switches. In a job code the top byte gives the family, bit 0x00100000 the
 * direction towards the PC and the low byte the format or utility. ContainerPage leads from a
 * button to a page, FormatTabOf names the tab on it, PtosTabPages or LanTabPages fills that tab,
 * and PageJobCode turns the page picked there into a job code. The same numbers recur in several
 * tables, so a new page or format has to be entered wherever its neighbours are.
 */
#include "app/shell/main/jobtables.h"

#include <algorithm>

namespace pages {
namespace {

// The position decides: label i belongs to page first + 1 + i and to format number i + 1, so the
// order cannot change without the pages and job codes. Nine labels also set the limit for count in
// AddFormats.
const char* const kFormatLabels[] = {"ﾛｰﾀｽ1-2-3", "MS-Excel", "MS-Access", "dBASEⅢ", "CSVﾃｷｽﾄ形式",
                                     "SDFﾃｷｽﾄ形式", "COBOL形式", "標準ﾃｷｽﾄ形式", "ﾌｫｰﾏｯﾄ変換"};

// Consecutive format pages first+1 .. first+count, the MS-Access one (first+3) replaced
// by the no-DAO page.
void AddFormats(std::vector<PageEntry>& v, uint16_t first, int count, const TabConditions& c) {
  for (int i = 0; i < count; ++i) {
    uint16_t idd = static_cast<uint16_t>(first + 1 + i);
    // Only the page number changes, the label stays. Candidate still answers first + 3, which is
    // then no longer in the list, so without DAO PtosTabSelect gives 0 for format 3.
    if (i == 2 && !c.dao) idd = 132;
    v.push_back({idd, kFormatLabels[i]});
  }
}

bool Has(const std::vector<PageEntry>& v, uint32_t idd) {
  return std::any_of(v.begin(), v.end(), [&](const PageEntry& e) { return e.idd == idd; });
}

struct UtilityEntry {
  uint16_t idd;
  const char* label;
};
// A place in this table and the two below is also a number: 2100 + n goes with low byte 0x21 + n,
// 2200 + n with 0x41 + n and 2300 + n with 0x61 + n.
const UtilityEntry kIbm[] = {{2100, "ﾌｧｲﾙ一覧"}, {2101, "ﾌｧｲﾙﾀｲﾌﾟ"}, {2102, "ﾌｧｲﾙﾀﾞﾝﾌﾟ"},
                             {2103, "ﾌｧｲﾙｺﾋﾟｰ"}, {2104, "ﾌｧｲﾙ名変更"}, {2105, "ﾌｧｲﾙ削除"},
                             {2106, "ﾌｧｲﾙ領域確保"}, {2107, "ﾌｫｰﾏｯﾄ"}, {2108, "ﾃﾞｨｽｸｺﾋﾟｰ"},
                             {2109, "ﾃﾞｨｽｸ再編成"}};
const UtilityEntry kSul[] = {{2200, "ﾒﾝﾊﾞｶﾀﾛｸﾞ"}, {2201, "ﾒﾝﾊﾞﾀｲﾌﾟ"}, {2202, "ﾒﾝﾊﾞ削除"},
                             {2203, "ﾌｧｲﾙ初期化"}, {2204, "ﾌｧｲﾙ領域確保"}};
const UtilityEntry kBas[] = {{2300, "ﾌｧｲﾙｶﾀﾛｸﾞ"}, {2301, "ﾌｧｲﾙﾀｲﾌﾟ"}, {2302, "ﾌｧｲﾙ削除"},
                             {2303, "SYS@BAS初期化"}, {2304, "ﾌｧｲﾙ領域確保"}};

// The utility container entry of a utility's low byte (tab 4020).
UtilityEntry UtilityContainerOf(uint32_t low) {
  if (low >= 0x21 && low <= 0x2A) return {2050, "IBM標準"};
  if (low == 0x2B) return {121, "RERARID文書初期化"};
  if (low >= 0x41 && low <= 0x45) return {2051, "SUL/JML"};
  if (low >= 0x61 && low <= 0x65) return {2052, "BASIC"};
  if (low == 0x81) return {113, "ﾌｨｰﾙﾄﾞ情報"};
  if (low == 0x82) return {114, "ﾏﾙﾁﾚｲｱｳﾄ"};
  if (low == 0x83) return {103, "特殊漢字"};
  return {0, ""};
}

// The template PG's low byte names in a tab, whether or not the list holds it.
uint32_t Candidate(uint32_t tabId, uint32_t low, bool comm) {
  // Works by arithmetic where pages and formats run in step: tab 4017 with low byte 3 gives 1104.
  // Tabs that skip formats are matched one by one, such as low byte 5 giving 1504 on tab 4005.
  // FormatNumberOf holds these pairs the other way round, so the two must be changed together.
  switch (tabId) {
    case 4017: return low >= 1 && low <= 9 ? 1101 + low : 0;
    case 4019: return low >= 1 && low <= 9 ? 1201 + low : 0;
    case 4001: return low >= 1 && low <= 7 ? 1301 + low : 0;
    case 4003: return low >= 1 && low <= 7 ? 1401 + low : 0;
    case 4005: return low == 1 ? 1502 : low == 2 ? 1503 : low == 5 ? 1504 : 0;
    case 4007: return low == 1 ? 1602 : low == 2 ? 1603 : low == 5 ? 1604 : 0;
    case 4009: return low == 10 ? 1702 : low == 11 ? 1703 : low == 8 ? 1704 : 0;
    case 4011: return low == 10 ? 1802 : low == 12 ? 1803 : low == 8 ? 1804 : 0;
    // The page for 13 with communication data, 1901 or 2001, is not listed by PtosTabPages, so
    // PtosTabSelect drops it; LanTabPages adds it by itself.
    case 4012: return low == 13 ? (comm ? 1901 : 1900) : low == 14 ? (comm ? 1903 : 1902) : 0;
    case 4014: return low == 13 ? (comm ? 2001 : 2000) : low == 14 ? (comm ? 2003 : 2002) : 0;
    case 4028:
      if (low >= 1 && low <= 7) return 1101 + low;
      return low == 15 ? (comm ? 2703 : 2702) : 0;
    case 4020: return UtilityContainerOf(low).idd;
    case 4022: return low >= 0x21 && low <= 0x2A ? 2100 + (low - 0x21) : 0;
    case 4023: return low >= 0x41 && low <= 0x45 ? 2200 + (low - 0x41) : 0;
    case 4024: return low >= 0x61 && low <= 0x65 ? 2300 + (low - 0x61) : 0;
    default: return 0;
  }
}

}  // namespace

bool DestroyWhenLeft(uint32_t idd) {
  return idd == 113 || idd == 114 || idd == 103 || idd == 121 || idd == 123;
}

std::vector<PageEntry> PtosTabPages(uint32_t tabId, const TabConditions& c) {
  std::vector<PageEntry> v;
  auto one = [&](uint16_t plain, uint16_t comm, const char* label, const char* commLabel) {
    v.push_back(c.comm ? PageEntry{comm, commLabel} : PageEntry{plain, label});
  };
  switch (tabId) {
    case 4016: one(1100, 1101, "PTOS順編成ﾌｧｲﾙ", "PTOS順編成ﾌｧｲﾙ(通信ﾃﾞｰﾀ)"); break;
    case 4018: one(1200, 1201, "PTOS順編成ﾌｧｲﾙ", "PTOS順編成ﾌｧｲﾙ(通信ﾃﾞｰﾀ)"); break;
    case 4027: one(2700, 2701, "PTOS順編成ﾌｧｲﾙ", "PTOS順編成ﾌｧｲﾙ(通信ﾃﾞｰﾀ)"); break;
    case 4000: one(1300, 1301, "LANFILE", "LANFILE(通信ﾃﾞｰﾀ)"); break;
    case 4002: one(1400, 1401, "LANFILE", "LANFILE(通信ﾃﾞｰﾀ)"); break;
    case 4004: one(1500, 1501, "LANPLAN", "LANPLAN(通信ﾃﾞｰﾀ)"); break;
    case 4006: one(1600, 1601, "LANPLAN", "LANPLAN(通信ﾃﾞｰﾀ)"); break;
    case 4008: one(1700, 1701, "RERARID", "RERARID(通信ﾃﾞｰﾀ)"); break;
    case 4010: one(1800, 1801, "RERARID", "RERARID(通信ﾃﾞｰﾀ)"); break;
    case 4017: AddFormats(v, 1101, c.comm ? 8 : 9, c); break;
    case 4019: AddFormats(v, 1201, c.comm ? 8 : 9, c); break;
    case 4001: AddFormats(v, 1301, 7, c); break;
    case 4003: AddFormats(v, 1401, 7, c); break;
    case 4028:
      AddFormats(v, 1101, 7, c);
      one(2702, 2703, "PTOS順編成ﾌｧｲﾙ", "PTOS順編成ﾌｧｲﾙ(通信ﾃﾞｰﾀ)");
      break;
    case 4005: v = {{1502, "ﾛｰﾀｽ1-2-3"}, {1503, "MS-Excel"}, {1504, "CSVﾃｷｽﾄ形式"}}; break;
    case 4007: v = {{1602, "ﾛｰﾀｽ1-2-3"}, {1603, "MS-Excel"}, {1604, "CSVﾃｷｽﾄ形式"}}; break;
    case 4009: v = {{1702, "一太郎"}, {1703, "MS-Word"}, {1704, "標準ﾃｷｽﾄ形式"}}; break;
    case 4011: v = {{1802, "一太郎"}, {1803, "MS-Word"}, {1804, "標準ﾃｷｽﾄ形式"}}; break;
    case 4013: v = {{1904, "標準ﾃｷｽﾄ形式"}}; break;
    case 4015: v = {{2004, "標準ﾃｷｽﾄ形式"}}; break;
    case 4012:
      if (c.comm) v = {{1903, "BASIC(通信ﾃﾞｰﾀ)"}};
      else v = {{1900, "SUL/JML"}, {1902, "BASIC"}};
      break;
    case 4014:
      if (c.comm) v = {{2003, "BASIC(通信ﾃﾞｰﾀ)"}};
      else v = {{2000, "SUL/JML"}, {2002, "BASIC"}};
      break;
    case 4020:
      if (c.rawFdd) {
        v = {{2050, "IBM標準"}, {2051, "SUL/JML"}, {2052, "BASIC"}};
        if (!c.ntPc98) v.push_back({121, "RERARID文書初期化"});
        v.push_back({123, "LANFILEﾃﾞｨﾚｸﾄﾘ作成"});
      }
      v.push_back({113, "ﾌｨｰﾙﾄﾞ情報"});
      v.push_back({114, "ﾏﾙﾁﾚｲｱｳﾄ"});
      v.push_back({103, "特殊漢字"});
      break;
    case 4022:
      // The last three entries of the table are held back, since the tab shows them in another
      // order: 2109 comes directly after 2106, and 2107 and 2108 follow it only with formatPages.
      for (const UtilityEntry& e : kIbm)
        if (e.idd != 2107 && e.idd != 2108 && e.idd != 2109) v.push_back({e.idd, e.label});
      v.push_back({2109, "ﾃﾞｨｽｸ再編成"});
      if (c.formatPages) {
        v.push_back({2107, "ﾌｫｰﾏｯﾄ"});
        v.push_back({2108, "ﾃﾞｨｽｸｺﾋﾟｰ"});
      }
      break;
    case 4023:
      for (const UtilityEntry& e : kSul) v.push_back({e.idd, e.label});
      break;
    case 4024:
      for (const UtilityEntry& e : kBas) v.push_back({e.idd, e.label});
      break;
    case 4021: v = {{2400, "ﾀｲﾌﾟ"}, {2401, "ﾀﾞﾝﾌﾟ"}}; break;
    default: break;
  }
  return v;
}

uint32_t PtosTabSelect(uint32_t tabId, uint32_t pg, const TabConditions& c) {
  // Candidate goes by the low byte, so its page counts only if the tab lists it under these
  // conditions. Format 9 on tab 4017 is 1110, which communication data leaves out, and the answer
  // is 0.
  uint32_t idd = Candidate(tabId, pg & 0xFFu, c.comm);
  return idd && Has(PtosTabPages(tabId, c), idd) ? idd : 0;
}

// Narrows a tab to the page of the job in pg, where PtosTabPages lists the whole choice; a low
// byte with no page on the tab leaves it empty. The tabs handled by plain, and 4025 and 4026, do
// not look at pg.
std::vector<PageEntry> LanTabPages(uint32_t tabId, uint32_t pg, const TabConditions& c) {
  const uint32_t low = pg & 0xFFu;
  std::vector<PageEntry> v;
  auto plain = [&](const char* label) {
    std::vector<PageEntry> p = PtosTabPages(tabId, c);
    if (!p.empty()) v.push_back({p[0].idd, label});
  };
  switch (tabId) {
    case 4000: case 4002: plain("LANFILE"); break;
    case 4004: case 4006: plain("LANPLAN"); break;
    case 4008: case 4010: plain("RERARID"); break;
    case 4016: case 4018: plain("順編成ﾌｧｲﾙ(PTOS)"); break;
    case 4013: case 4015: plain("標準ﾃｷｽﾄ形式"); break;
    case 4001: case 4003: case 4005: case 4007: case 4009: case 4011: case 4017: case 4019: {
      TabConditions withDao = c;
      // The search runs as if DAO were there, since otherwise 1104 would be missing from the list
      // and format 3 would leave the tab empty. The number is exchanged afterwards: format 3 on
      // tab 4017 without DAO gives page 132 labelled MS-Access.
      withDao.dao = true;
      uint32_t idd = PtosTabSelect(tabId, pg, withDao);
      if (!idd) break;
      for (const PageEntry& e : PtosTabPages(tabId, withDao))
        if (e.idd == idd) {
          bool access = (tabId == 4017 || tabId == 4019 || tabId == 4001 || tabId == 4003) && low == 3;
          v.push_back({static_cast<uint16_t>(access && !c.dao ? 132 : idd), e.label});
        }
      break;
    }
    case 4012: case 4014: {
      bool up = tabId == 4012;
      if (low == 13) v.push_back({static_cast<uint16_t>(up ? (c.comm ? 1901 : 1900) : (c.comm ? 2001 : 2000)), "SUL/JML"});
      if (low == 14) v.push_back({static_cast<uint16_t>(up ? (c.comm ? 1903 : 1902) : (c.comm ? 2003 : 2002)), "BASIC"});
      break;
    }
    case 4020: {
      UtilityEntry e = UtilityContainerOf(low);
      if (e.idd) v.push_back({e.idd, e.label});
      // This job is known by its top byte and carries no utility number, so the low byte cannot
      // find its page.
      if ((pg & 0xFF100000u) == 0x14000000u) v.push_back({123, "LANFILEﾃﾞｨﾚｸﾄﾘ作成"});
      break;
    }
    case 4022: case 4023: case 4024: {
      uint32_t idd = Candidate(tabId, low, c.comm);
      // Uses default conditions in place of c, so the caller's settings do not decide which
      // utility page is shown.
      for (const PageEntry& e : PtosTabPages(tabId, TabConditions{}))
        if (e.idd == idd) v.push_back(e);
      break;
    }
    case 4025: v = {{2604, "LANPLAN"}, {2603, "LANFILE"}, {2602, "PTOS順編成"}}; break;
    case 4026: v = {{2607, "LANPLAN(通信)"}, {2606, "LANFILE(通信)"}, {2605, "PTOS順編成(通信)"}}; break;
    default: break;
  }
  return v;
}

uint32_t LanTabSelect(uint32_t tabId, uint32_t pg, const TabConditions&) {
  if (tabId != 4025 && tabId != 4026) return 0;
  const bool comm = tabId == 4026;
  // Direction and format are ignored, so 0x83100002 and 0x83000001 both select 2604 on tab 4025.
  switch (pg & 0x0F000000u) {
    case 0x01000000u: return comm ? 2605 : 2602;
    case 0x02000000u: return comm ? 2606 : 2603;
    case 0x03000000u: return comm ? 2607 : 2604;
    default: return 0;
  }
}

uint32_t LanPageJobCode(uint32_t idd) {
  // A family's code with the PC direction and format 2. A communication page gives the same code
  // as its plain twin, so the code does not tell them apart.
  switch (idd) {
    case 2602: case 2605: return 0x81100002u;
    case 2603: case 2606: return 0x82100002u;
    case 2604: case 2607: return 0x83100002u;
    default: return 2;
  }
}

namespace {
// One container page: idd is the plain page, idd2 its communication twin or the same number again
// where there is none, and base the job code before the format number is added.
struct JobRow {
  uint16_t idd, idd2, tab;
  uint32_t base;
};
const JobRow kJobRows[] = {
    {1001, 1011, 4017, 0x81100000u}, {1002, 1012, 4019, 0x81000000u}, {1003, 1013, 4001, 0x82100000u},
    {1004, 1014, 4003, 0x82000000u}, {1005, 1015, 4005, 0x83100000u}, {1006, 1016, 4007, 0x83000000u},
    {1007, 1017, 4009, 0x84100000u}, {1008, 1018, 4011, 0x84000000u}, {1009, 1019, 4012, 0x85100000u},
    {1010, 1020, 4014, 0x85000000u}, {1022, 1022, 4021, 0x06000000u}, {1023, 1024, 4028, 0x87100000u},
    {2050, 2050, 4022, 0x06000000u}, {2051, 2051, 4023, 0x06000000u}, {2052, 2052, 4024, 0x06000000u},
};

uint32_t FormatNumberOf(uint32_t tab, uint32_t sel) {
  // A selection outside the tab's pages gives 0, and so does the no-DAO page 132, which lies in no
  // run.
  auto run = [&](uint32_t first, uint32_t last, uint32_t n0) { return sel >= first && sel <= last ? n0 + (sel - first) : 0; };
  switch (tab) {
    case 4017: return run(1102, 1110, 1);
    case 4019: return run(1202, 1210, 1);
    case 4001: return run(1302, 1308, 1);
    case 4003: return run(1402, 1408, 1);
    case 4005: return sel == 1502 ? 1 : sel == 1503 ? 2 : sel == 1504 ? 5 : 0;
    case 4007: return sel == 1602 ? 1 : sel == 1603 ? 2 : sel == 1604 ? 5 : 0;
    case 4009: return sel == 1702 ? 10 : sel == 1703 ? 11 : sel == 1704 ? 8 : 0;
    case 4011: return sel == 1802 ? 10 : sel == 1803 ? 12 : sel == 1804 ? 8 : 0;
    case 4012: return sel == 1900 || sel == 1901 ? 13 : sel == 1902 || sel == 1903 ? 14 : 0;
    case 4014: return sel == 2000 || sel == 2001 ? 13 : sel == 2002 || sel == 2003 ? 14 : 0;
    case 4021: return sel == 2400 ? 0x22 : sel == 2401 ? 0x23 : 0;
    case 4028: return sel == 2702 || sel == 2703 ? 15 : run(1102, 1108, 1);
    case 4022: return run(2100, 2109, 0x21);
    case 4023: return run(2200, 2204, 0x41);
    case 4024: return run(2300, 2304, 0x61);
    default: return 0;
  }
}
}  // namespace

uint32_t FormatTabOf(uint32_t idd) {
  for (const JobRow& r : kJobRows)
    if (r.idd == idd || r.idd2 == idd) return r.tab;
  return 0;
}

uint32_t PageJobCode(uint32_t idd, bool hasTab, uint32_t selectedIdd) {
  switch (idd) {
    case 101: return 0x1C000000u;
    case 103: return 0x06000083u;
    case 113: return 0x06000081u;
    case 114: return 0x06000082u;
    case 121: return 0x0600002Bu;
    case 123: return 0x14000000u;
    default: break;
  }
  // Without a tab there is no format to add and the answer is 0. Page 1001 with 1103 selected
  // gives 0x81100000 + 2, and 2050 with 2102 selected gives 0x06000023. A selection unknown to the
  // tab leaves the bare base code.
  for (const JobRow& r : kJobRows)
    if (r.idd == idd || r.idd2 == idd) return hasTab ? r.base + FormatNumberOf(r.tab, selectedIdd) : 0;
  return 0;
}

uint32_t ContainerPage(uint32_t button, bool toPc, bool comm) {
  // The communication containers lie 10 above the plain ones, so LANFILE to the PC is 1003 or
  // 1013. The kBtnY2k pair is 1 apart and has no direction, hence its own line.
  auto pick = [&](uint32_t pc, uint32_t ptos) { return (toPc ? pc : ptos) + (comm ? 10 : 0); };
  switch (button) {
    case kBtnPtos: return pick(1001, 1002);
    case kBtnLanfile: return pick(1003, 1004);
    case kBtnLanplan: return pick(1005, 1006);
    case kBtnRerarid: return pick(1007, 1008);
    case kBtnDevel: return pick(1009, 1010);
    case kBtnY2k: return comm ? 1024 : 1023;
    case kBtnUtility: return 1021;
    case kBtnOption: return 101;
    default: return 0;
  }
}

// With no job yet, pg 0, the direction is towards the PC.
uint32_t StartDirectionButton(uint32_t pg) { return pg == 0 || (pg & 0x00100000u) ? kBtnToPc : kBtnToPtos; }

namespace {
uint32_t FamilyOfMasked(uint32_t m) {
  switch (m) {
    case 0x81000000u: case 0x81100000u: return kBtnPtos;
    case 0x82000000u: case 0x82100000u: return kBtnLanfile;
    case 0x83000000u: case 0x83100000u: return kBtnLanplan;
    case 0x84000000u: case 0x84100000u: return kBtnRerarid;
    case 0x85000000u: case 0x85100000u: return kBtnDevel;
    case 0x87100000u: return kBtnY2k;
    case 0x1C000000u: return kBtnOption;
    default: return 0;
  }
}
}  // namespace

uint32_t StartFamilyButton(uint32_t pg, bool comm) {
  uint32_t m = pg & 0xFF100000u;
  if (m == 0x14000000u || m == 0x06000000u) return comm ? 0 : kBtnUtility;
  return FamilyOfMasked(m);
}

// Differs from StartFamilyButton in two ways: it does not look at communication data, and
// 0x14000000 gives 0 instead of the utility button.
uint32_t MoveFamilyButton(uint32_t jobCode) {
  uint32_t m = jobCode & 0xFF100000u;
  if (m == 0x06000000u) return kBtnUtility;
  return FamilyOfMasked(m);
}

namespace {
struct MenuRun {
  uint16_t first, last;
  uint32_t code;  // job code of the first command; the others follow one by one
};
// A run ends where the codes jump: 16017 and 16018 are formats 1 and 2, but 16019 is format 5 and
// needs its own entry. The ranges do not overlap, so their order is free.
const MenuRun kMenuRuns[] = {
    {16083, 16089, 0x87100001u}, {16090, 16090, 0x8710000Fu}, {16001, 16009, 0x81100001u},
    {16010, 16016, 0x82100001u}, {16017, 16018, 0x83100001u}, {16019, 16019, 0x83100005u},
    {16020, 16021, 0x8410000Au}, {16022, 16022, 0x84100008u}, {16023, 16024, 0x8510000Du},
    {16025, 16032, 0x81000001u}, {16034, 16040, 0x82000001u}, {16041, 16042, 0x83000001u},
    {16043, 16043, 0x83000005u}, {16046, 16046, 0x84000008u}, {16047, 16048, 0x8500000Du},
    {16044, 16044, 0x8400000Au}, {16045, 16045, 0x8400000Cu}, {16033, 16033, 0x81000009u},
    {16049, 16058, 0x06000021u}, {16059, 16063, 0x06000041u}, {16064, 16068, 0x06000061u},
};
}  // namespace

uint32_t MenuJobCode(uint32_t command) {
  // Command 16012 is the third of its run and gives 0x82100001 + 2 = 0x82100003. The numbers 16069
  // to 16082 belong to no run and give 0.
  for (const MenuRun& r : kMenuRuns)
    if (command >= r.first && command <= r.last) return r.code + (command - r.first);
  return 0;
}

const std::vector<uint32_t>& JobMenuCommands() {
  static const std::vector<uint32_t> v = [] {
    std::vector<uint32_t> r;
    for (uint32_t c = 16083; c <= 16090; ++c) r.push_back(c);
    for (uint32_t c = 16001; c <= 16024; ++c) r.push_back(c);
    // One popup per source format, each with its targets.
    const uint32_t bySource[][4] = {{16025, 16034, 16041, 0}, {16026, 16035, 16042, 0}, {16027, 16036, 0, 0},
                                    {16028, 16037, 0, 0},     {16029, 16038, 16043, 0}, {16030, 16039, 0, 0},
                                    {16031, 16040, 0, 0},     {16032, 16046, 16047, 16048}};
    // Zeros only fill up a row. The row of 16025 offers one source format with three targets, job
    // codes 0x81000001, 0x82000001 and 0x83000001. Together with the loops and single entries
    // around it, each command of kMenuRuns appears exactly once.
    for (const auto& s : bySource)
      for (uint32_t c : s)
        if (c) r.push_back(c);
    r.push_back(16044);
    r.push_back(16045);
    r.push_back(16033);
    for (uint32_t c = 16049; c <= 16068; ++c) r.push_back(c);
    return r;
  }();
  return v;
}

}  // namespace pages
