// Display names and program ids of job codes.
#include <cstring>
#include <string>

#include "engine/core/xfm.h"

namespace {
// Entry 0 is null and only fills the index, so the range test must keep it out: callers build a
// std::string from the result.
const char* FormatName(uint32_t low) {
  static const char* const names[] = {nullptr, "ﾛｰﾀｽ 1-2-3", "MS-Excel", "MS-ACCESS", "dBASEⅢ",
                                      "CSVﾃｷｽﾄ形式", "SDFﾃｷｽﾄ形式", "COBOLﾃﾞｰﾀ", "標準ﾃｷｽﾄ形式",
                                      "ﾌｫｰﾏｯﾄ変換"};
  return low >= 1 && low <= 9 ? names[low] : "";
}

// Gives only the inner part of the name. Name puts the group text before it and the closing
// bracket after it.
const char* UtilityItem(uint32_t low) {
  switch (low) {
    case 0x21: return "ﾌｧｲﾙ一覧";
    case 0x22: return "ﾌｧｲﾙﾀｲﾌﾟ";
    case 0x23: return "ﾌｧｲﾙﾀﾞﾝﾌﾟ";
    case 0x24: return "ﾌｧｲﾙｺﾋﾟｰ";
    case 0x25: return "ﾌｧｲﾙ名変更";
    case 0x26: return "ﾌｧｲﾙ削除";
    case 0x27: return "ﾌｧｲﾙ領域確保";
    case 0x28: return "ﾌｫｰﾏｯﾄ";
    case 0x29: return "ﾃﾞｨｽｸｺﾋﾟｰ";
    case 0x2a: return "ﾃﾞｨｽｸ再編成";
    case 0x2b: return "RERARID媒体初期化";
    case 0x41: return "ﾒﾝﾊﾞｶﾀﾛｸﾞ";
    case 0x42: return "ﾒﾝﾊﾞﾀｲﾌﾟ";
    case 0x43: return "ﾒﾝﾊﾞ削除";
    case 0x44: return "ﾌｧｲﾙ初期化";
    case 0x45: return "ﾌｧｲﾙ領域確保";
    case 0x61: return "ﾌｧｲﾙｶﾀﾛｸﾞ";
    case 0x62: return "ﾌｧｲﾙﾀｲﾌﾟ";
    case 0x63: return "ﾌｧｲﾙ削除";
    case 0x64: return "SYS@BAS初期化";
    case 0x65: return "ﾌｧｲﾙ領域確保";
    case 0x81: return "ﾌｨｰﾙﾄﾞ情報編集画面";
    case 0x82: return "ﾏﾙﾁﾚｲｱｳﾄ情報設定";
    case 0x83: return "特殊漢字設定";
    default: return "";
  }
}

// Each text ends with an open bracket that Name closes. Null means the code belongs to no group.
// The ranges must cover the same codes as UtilityItem, or a name with empty brackets would result.
const char* UtilityGroup(uint32_t low) {
  if (low >= 0x21 && low <= 0x2a) return "PTOS ﾕｰﾃｨﾘﾃｨ(";
  if (low == 0x2b) return "(";
  if (low >= 0x41 && low <= 0x45) return "SUL/JML ﾕｰﾃｨﾘﾃｨ(";
  if (low >= 0x61 && low <= 0x65) return "Basic ﾕｰﾃｨﾘﾃｨ(";
  if (low >= 0x81 && low <= 0x83) return "ﾕｰﾃｨﾘﾃｨ(";
  return nullptr;
}

// The word processor format has a different number for each direction: 11 when exporting and 12
// when importing.
const char* DocFormat(uint32_t low, bool exp) {
  if (low == 8) return "標準ﾃｷｽﾄ形式";
  if (low == 10) return "一太郎";
  if ((exp && low == 11) || (!exp && low == 12)) return "MS-WORD";
  return "";
}

// Codes other than 13 and 14 give an empty text, so the name then shows only the plain text side.
const char* LibFormat(uint32_t low) { return low == 13 ? "SUL/JML" : low == 14 ? "BASIC" : ""; }

// Builds the name from the group bits and the last byte, and ignores bits 8 to 19. The bit
// 0x00100000 tells the direction: 0x81100002 puts MS-Excel to the right of the arrow and
// 0x81000002 puts it to the left.
std::string Name(uint32_t c) {
  const uint32_t fd = c & 0xFF100000u, low = c & 0xFF;
  // Formats 8 and 9 have names in FormatName but are left blank for the groups that use this.
  auto fmt7 = [&]() { return low <= 7 ? FormatName(low) : ""; };
  // Only formats 1, 2 and 5 are named for LANPLAN, the same three that kPg lists for it.
  auto fmtPlan = [&]() { return low == 1 || low == 2 || low == 5 ? FormatName(low) : ""; };
  switch (fd) {
    case 0x81100000u: return std::string("PTOS順編成 ==> ") + FormatName(low);
    case 0x81000000u: return std::string(FormatName(low)) + " ==> PTOS順編成";
    case 0x82100000u: return std::string("LANFILE ==> ") + fmt7();
    case 0x82000000u: return std::string(fmt7()) + " ==> LANFILE";
    case 0x83100000u: return std::string("LANPLAN ==> ") + fmtPlan();
    case 0x83000000u: return std::string(fmtPlan()) + " ==> LANPLAN";
    case 0x84100000u: return std::string("RERARID ==> ") + DocFormat(low, true);
    case 0x84000000u: return std::string(DocFormat(low, false)) + " ==> RERARID";
    case 0x85100000u: return std::string(LibFormat(low)) + " ==> 標準ﾃｷｽﾄ形式";
    case 0x85000000u: return std::string("標準ﾃｷｽﾄ形式 ==> ") + LibFormat(low);
    case 0x87100000u:
      // Code 15 lies outside the format table, so it is handled here: source and target are then
      // the same kind of file.
      return std::string("PTOS順編成 ==> ") + (low == 15 ? "PTOS順編成" : fmt7()) + " (2000年対応)";
    case 0x06000000u: {
      // An unknown utility gives an empty name instead of a lone bracket. For 0x06000024 the group
      // text, the item for 0x24 and ")" are joined.
      const char* g = UtilityGroup(low);
      return g ? std::string(g) + UtilityItem(low) + ")" : std::string();
    }
    case 0x10000000u: return "ﾒﾆｭｰ";
    case 0x11000000u: return "RERARID一覧表示";
    case 0x12000000u: return "LANFILE一覧表示";
    case 0x13000000u: return "PTOSﾌｧｲﾙ一覧表示";
    case 0x14000000u: return "LANFILEﾃﾞｨﾚｸﾄﾘ編集画面";
    case 0x16000000u: return "RERARID文書作成";
    case 0x17000000u: return "ﾏｸﾛ作成画面";
    case 0x18000000u: return "ﾍﾙﾌﾟ処理";
    case 0x19000000u: return "変換処理";
    case 0x1c000000u: return "ｵﾌﾟｼｮﾝ";
    case 0x1d000000u: return "ﾊﾞｰｼﾞｮﾝ";
    case 0x26000000u: return "DOSのﾀﾞﾝﾌﾟ";
    default: return "";
  }
}

// One program id with the two parts of its job code, split by the same masks that GetPG uses. A
// row whose fd has other bits set would never match.
struct PgRow {
  uint32_t fd;
  uint32_t low;
  const char* id;
};
const PgRow kPg[] = {
    {0x81100000u, 1, "PGIBTOWJ"}, {0x81100000u, 2, "PGIBTOEXCL"}, {0x81100000u, 3, "PGIBTOACS"},
    {0x81100000u, 4, "PGIBTODBF"}, {0x81100000u, 5, "PGIBTOCSV"}, {0x81100000u, 6, "PGIBTOSDF"},
    {0x81100000u, 7, "PGIBTOCBL"}, {0x81100000u, 8, "PGIBTOTXT"}, {0x81100000u, 9, "PGIBTODOS"},
    {0x81000000u, 1, "PGWJTOIB"}, {0x81000000u, 2, "PGEXCLTOIB"}, {0x81000000u, 3, "PGACSTOIB"},
    {0x81000000u, 4, "PGDBFTOIB"}, {0x81000000u, 5, "PGCSVTOIB"}, {0x81000000u, 6, "PGSDFTOIB"},
    {0x81000000u, 7, "PGCBLTOIB"}, {0x81000000u, 8, "PGTXTTOIB"}, {0x81000000u, 9, "PGDOSTOIB"},
    {0x82100000u, 1, "PGLFTOWJ"}, {0x82100000u, 2, "PGLFTOEXCL"}, {0x82100000u, 3, "PGLFTOACS"},
    {0x82100000u, 4, "PGLFTODBF"}, {0x82100000u, 5, "PGLFTOCSV"}, {0x82100000u, 6, "PGLFTOSDF"},
    {0x82100000u, 7, "PGLFTOCBL"},
    {0x82000000u, 1, "PGWJTOLF"}, {0x82000000u, 2, "PGEXCLTOLF"}, {0x82000000u, 3, "PGACSTOLF"},
    {0x82000000u, 4, "PGDBFTOLF"}, {0x82000000u, 5, "PGCSVTOLF"}, {0x82000000u, 6, "PGSDFTOLF"},
    {0x82000000u, 7, "PGCBLTOLF"},
    {0x83100000u, 1, "PGLPTOWJ"}, {0x83100000u, 2, "PGLPTOEXCL"}, {0x83100000u, 5, "PGLPTOCSV"},
    {0x83000000u, 1, "PGWJTOLP"}, {0x83000000u, 2, "PGEXCLTOLP"}, {0x83000000u, 5, "PGCSVTOLP"},
    {0x84100000u, 8, "PGLWTOTXT"}, {0x84100000u, 10, "PGLWTOJW"}, {0x84100000u, 11, "PGLWTORTF"},
    {0x84000000u, 8, "PGTXTTOLW"}, {0x84000000u, 10, "PGJWTOLW"}, {0x84000000u, 12, "PGDCTOLW"},
    {0x85100000u, 13, "PGSULTOTXT"}, {0x85100000u, 14, "PGBASICTOTXT"},
    {0x85000000u, 13, "PGTXTTOSUL"}, {0x85000000u, 14, "PGTXTTOBASIC"},
    {0x87100000u, 1, "PGADTOWJ"}, {0x87100000u, 2, "PGADTOEXCL"}, {0x87100000u, 3, "PGADTOACS"},
    {0x87100000u, 4, "PGADTODBF"}, {0x87100000u, 5, "PGADTOCSV"}, {0x87100000u, 6, "PGADTOSDF"},
    {0x87100000u, 7, "PGADTOCBL"}, {0x87100000u, 15, "PGADTOPTOS"},
    {0x06000000u, 0x21, "PGIBFDIR"}, {0x06000000u, 0x22, "PGIBFTYPE"}, {0x06000000u, 0x23, "PGIBFDUMP"},
    {0x06000000u, 0x24, "PGIBFCOPY"}, {0x06000000u, 0x25, "PGIBFREN"}, {0x06000000u, 0x26, "PGIBFDEL"},
    {0x06000000u, 0x27, "PGIBFALC"}, {0x06000000u, 0x28, "PGIBFMT"}, {0x06000000u, 0x29, "PGIBDCOPY"},
    {0x06000000u, 0x2a, "PGIBDRCRT"}, {0x06000000u, 0x2b, "PGLANWINIT"},
    {0x06000000u, 0x41, "PGSULMCTLG"}, {0x06000000u, 0x42, "PGSULMTYPE"}, {0x06000000u, 0x43, "PGSULMDEL"},
    {0x06000000u, 0x44, "PGSULFINIT"}, {0x06000000u, 0x45, "PGSULFALC"},
    {0x06000000u, 0x61, "PGBASICMCTLG"}, {0x06000000u, 0x62, "PGBASICMTYPE"},
    {0x06000000u, 0x63, "PGBASICMDEL"}, {0x06000000u, 0x64, "PGBASICFINIT"},
    {0x06000000u, 0x65, "PGBASICFALC"},
    {0x06000000u, 0x81, "PGFLD"}, {0x06000000u, 0x82, "PGMLT"}, {0x06000000u, 0x83, "PGSKJ"},
};
}  // namespace

extern "C" {

// Returns a new 64-byte array on each call, which the caller owns and has to release with
// delete[]. An unknown code gives an empty string, not null.
char* GetProgramName(uint32_t code) {
  std::string s = Name(code);
  char* out = new char[64]();
  // At most 63 bytes are copied into the zeroed array, so the last byte stays zero and ends the
  // text.
  std::memcpy(out, s.data(), std::min<size_t>(s.size(), 63));
  return out;
}

// Returns constant text that must not be freed, unlike GetProgramName. 0x81100009 splits into
// 0x81100000 and 9 and gives "PGIBTODOS".
const char* GetPG(uint32_t code) {
  const uint32_t fd = code & 0xFF100000u, low = code & 0xFF;
  // This group and the next are matched without looking at the last byte, so they need no rows in
  // kPg.
  if (fd == 0x14000000u) return "PGLANFMAKE";
  if (fd == 0x1d000000u) return "PGVER";
  for (const PgRow& r : kPg)
    if (r.fd == fd && r.low == low) return r.id;
  return "????";
}

}  // extern "C"
