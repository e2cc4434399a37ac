/*
 * Maps job codes, control ids and template ids to fixed answers, and builds the texts that follow
 * from them: browse filters and command lines. In a job code the low byte mostly selects the
 * format or function, the top byte the family, and bit 0x00100000 the direction. The order of the
 * tests matters where a later or broader rule overlaps an earlier one. Apart from
 * PresetStartValues, which writes into the caller's parameter block, the functions change nothing
 * outside themselves.
 */
#include "app/shell/pages/pagetables.h"

#include <cstring>

#include "app/shell/pages/fieldtext.h"
#include "common/pathutil.h"

namespace pages {

// The 0x06 family is settled first, so its low bytes never reach the test for 13 and 14 below:
// 0x0600000D gives 110, while 0x8310000D gives 108. Codes that match no rule get 104.
uint32_t GetStartDialogId(uint32_t pg) {
  const uint32_t low = pg & 0xFFu;
  if ((pg & 0xFF100000u) == 0x06000000u) {
    switch (pg) {
      case 0x06000024u: return 109;
      case 0x06000022u: return 111;
      case 0x06000021u: case 0x06000041u: case 0x06000042u: case 0x06000061u: case 0x06000062u:
      case 0x06000081u: case 0x06000082u: case 0x06000083u:
        return 0;
      default: return 110;
    }
  }
  if (pg == 0x1C000000u) return 0;
  if ((pg & 0xFF000000u) == 0x84000000u || low == 13 || low == 14) return 108;
  if (pg == 0x83100001u || pg == 0x83100002u) return 105;
  if (pg == 0x83000001u) return 107;
  if (pg == 0x83000002u) return 106;
  return 104;
}

// Works from the dialog number, so a change in GetStartDialogId also changes what is preset here.
// Dialogs 108 to 111 leave the block as it is.
void PresetStartValues(qbnprm_s& prm, uint32_t pg) {
  auto cells = [&](const char* sh, const char* so) {
    PutFieldText(prm.SH, sizeof prm.SH, sh);
    // A null second text leaves SO unchanged instead of clearing it.
    if (so) PutFieldText(prm.SO, sizeof prm.SO, so);
  };
  switch (GetStartDialogId(pg)) {
    case 105: cells("A1", "SR8192"); break;
    case 107: cells("A1", "IV8192"); break;
    case 106: cells("A1", "IV65536"); break;
    case 104:
      prm.SR = 1;
      prm.ER = 999999;
      if (pg == 0x83100005u) cells("A1", "SR8192");
      if (pg == 0x83000005u) cells("A1", nullptr);
      break;
    default: break;
  }
}

// With the direction bit set, fields 5500 and 5503 lead to their open buttons 5501 and 5504,
// because the communication file is then the source. PcBrowseButton turns the same bit the other
// way, to the save buttons of the PC file.
uint32_t CompanionOf(uint32_t id, uint32_t jobCode) {
  const bool toPc = (jobCode & 0x00100000u) != 0;
  switch (id) {
    case 5001: return (jobCode & 0xFF000000u) == 0x83000000u ? 5200 : 5007;
    case 5006: return 5008;
    case 5101: return 5104;
    case 5301: return 5306;
    case 5400: return 5403;
    case 5401: return 5404;
    case 5402: return 5405;
    case 5500: return toPc ? 5501 : 5502;
    case 5503: return toPc ? 5504 : 5505;
    case 5508: return 5511;
    case 6000: return 6821;
    case 6001: return 6002;
    case 11301: return 11302;
    case 11321: return 11323;
    default: return 0;
  }
}

int TextLimit(uint32_t id, uint32_t templateId) {
  switch (id) {
    case 5500: case 5503: case 5508: case 6000: case 6001: case 11301: case 11321: return 255;
    case 6301: return 64;
    case 6205: return 31;
    case 5001: return templateId == 1500 || templateId == 1600 ? 8 : 17;
    case 5006: case 9007: return 17;
    case 9015: return 14;
    case 5301: return 10;
    case 5101: case 5400: case 5401: case 5402: case 11700: return 8;
    case 10104: case 10105: return 7;
    case 9008: case 9014: case 10100: case 10101: case 11400: case 11401: return 6;
    case 9016: case 9017: return 5;
    case 5003: case 5004: case 5506: case 5507: case 5509: case 5510: case 6700: case 11500:
    case 12200: case 12201:
      return 4;
    case 6817: case 6818: case 6819: case 6820: return 2;
    default: return 0;
  }
}

namespace {
// The open and save members are button ids, and 0 marks a direction without a button. With an
// empty pattern the filter holds just the type text, which MakeBrowseDialog completes.
struct BrowseRow {
  uint16_t open, save, field;
  const char* pattern;
  const char* filter;
  const char* title;
};
// The direction cannot be told from the order of the ids: 6406 and 6501 open, while 6405 and 6500
// save.
const BrowseRow kBrowse[] = {
    {5501, 5502, 5500, "", "通信ﾃﾞｰﾀ", "通信ﾃﾞｰﾀ"},
    {5504, 5505, 5503, "", "通信ﾃﾞｰﾀ", "通信ﾃﾞｰﾀ"},
    {0, 5511, 5508, "", "通信ﾃﾞｰﾀ", "通信ﾃﾞｰﾀ"},
    {6002, 0, 6001, "*.fld", "ﾌｨｰﾙﾄﾞ情報(*.fld)|*.fld|ﾏﾙﾁﾌｨｰﾙﾄﾞ(*.mlt)|*.mlt||", "ﾌｨｰﾙﾄﾞ情報"},
    {6105, 6106, 6000, "*.wj?", "ﾛｰﾀｽ1-2-3(*.wj?)|*.wj?||", "ﾛｰﾀｽ1-2-3"},
    {6206, 6207, 6000, "*.x?s", "MS-Excel(*.x?s)|*.x?s||", "MS-Excel"},
    {6302, 6303, 6000, "*.mdb", "MS-Access(*.mdb)|*.mdb||", "MS-Access"},
    {6900, 6901, 6000, "*.dbf", "dBASEⅢ(*.dbf)|*.dbf||", "dBASEⅢ"},
    {6616, 6617, 6000, "", "CSVﾃｷｽﾄ", "CSVﾃｷｽﾄ"},
    {6614, 6615, 6000, "", "SDFﾃｷｽﾄ", "SDFﾃｷｽﾄ"},
    {6701, 6702, 6000, "", "COBOLﾃﾞｰﾀ", "COBOLﾃﾞｰﾀ"},
    {6800, 6801, 6000, "", "標準ﾃｷｽﾄ", "標準ﾃｷｽﾄ形式"},
    {6406, 6405, 6000, "*.j?w", "一太郎(*.j?w)|*.j?w||", "一太郎"},
    {6501, 6500, 6000, "*.rtf", "MS-Word(*.rtf)|*.rtf||", "MS-Word(RTF)形式"},
    {0, 11302, 11301, "*.mcr", "マクロ(*.mcr)|*.mcr||", "マクロ"},
    {0, 11323, 11321, "", "ログ", "ログファイル"},
};
}  // namespace

std::optional<BrowseButton> BrowseButtonOf(uint32_t id, uint32_t pg) {
  for (const BrowseRow& r : kBrowse) {
    if (id != r.open && id != r.save) continue;
    bool open = id == r.open;
    if (pg == 0x26000000u && (id == 6800 || id == 6801)) open = true;  // the dump view's text output
    return BrowseButton{r.field, open, r.pattern, r.filter, r.title};
  }
  return std::nullopt;
}

// For an empty pattern the extension of the start path is used. "C:\D\A.DAT" on button 5501 gives
// the pattern "*.DAT" and a filter of the type text with "(*.DAT)|*.DAT|", followed by the entry
// for all files. Without an extension the pattern is "*".
BrowseDialog MakeBrowseDialog(const BrowseButton& b, const std::string& startPath) {
  BrowseDialog d;
  d.initial = CutMb(startPath, 255);
  d.pattern = b.pattern;
  if (d.pattern.empty()) {
    // "*" and the extension of the start path, under the field's type text.
    char* ext = nullptr;
    std::string e;
    if (!d.initial.empty() && SplitPath(d.initial.c_str(), nullptr, nullptr, nullptr, &ext)) e = ext;
    delete[] ext;
    d.pattern = "*" + e;
    d.filter = std::string(b.filter) + "(" + d.pattern + ")|" + d.pattern + "|すべてのﾌｧｲﾙ(*.*)|*.*||";
  } else {
    d.filter = b.filter;
  }
  // A start path that ends in a backslash names a folder, so the pattern is appended: "C:\D\"
  // becomes "C:\D\*.dbf". If the sum would pass 255 bytes, the folder stays alone.
  if (EndsWithChar(d.initial, '\\') && d.initial.size() + d.pattern.size() <= 255) d.initial += d.pattern;
  return d;
}

uint32_t PcBrowseButton(uint32_t jobCode) {
  const bool toPc = (jobCode & 0x00100000u) != 0;
  switch (jobCode & 0xFFu) {
    case 1: return toPc ? 6106 : 6105;
    case 2: return toPc ? 6207 : 6206;
    case 3: return toPc ? 6303 : 6302;
    case 4: return toPc ? 6901 : 6900;
    case 5: return toPc ? 6617 : 6616;
    case 6: return toPc ? 6615 : 6614;
    case 7: return toPc ? 6702 : 6701;
    case 8: case 9: case 13: case 14: return toPc ? 6801 : 6800;
    case 10: return toPc ? 6405 : 6406;
    // Codes 11 and 12 use the RTF buttons in one direction each and the plain text button 6801 in
    // the other.
    case 11: return toPc ? 6500 : 6801;
    case 12: return toPc ? 6801 : 6501;
    default: return 6801;
  }
}

// Works in three stages, each of which can replace the result of the one before: family and low
// byte, then whole system codes, then the asking template. The family drops the top four bits, so
// 0x83100005 counts as family 3 and gives 16042, but 16141 when template 2604 asks.
uint32_t HelpContext(uint32_t jobCode, uint32_t templateId) {
  const uint32_t family = (jobCode & 0x0F000000u) >> 24;
  const uint32_t low = jobCode & 0xFFu;
  uint32_t ctx = 0;
  switch (family) {
    case 1: if (low >= 1 && low <= 9) ctx = 16000 + (low - 1); break;
    case 2: if (low >= 1 && low <= 7) ctx = 16020 + (low - 1); break;
    case 3: ctx = low == 1 ? 16040 : low == 2 ? 16041 : low == 5 ? 16042 : 0; break;
    case 4: ctx = low == 10 ? 16060 : low == 8 ? 16061 : low == 11 ? 16062 : low == 12 ? 16063 : 0; break;
    case 5: ctx = low == 13 ? 16080 : low == 14 ? 16081 : 0; break;
    case 6:
      if (low >= 0x21 && low <= 0x2A) ctx = 16120 + (low - 0x21);
      else if (low == 0x2B) ctx = 16105;
      else if (low >= 0x41 && low <= 0x45) ctx = 16130 + (low - 0x41);
      else if (low >= 0x61 && low <= 0x65) ctx = 16135 + (low - 0x61);
      else if (low == 0x81) ctx = 16101;
      else if (low == 0x82) ctx = 16102;
      else if (low == 0x83) ctx = 16103;
      break;
    case 7:
      if (low >= 1 && low <= 7) ctx = 16143 + (low - 1);
      else if (low == 15) ctx = 16150;
      break;
    default: break;
  }
  // These codes share their family digit with ordinary jobs (0x14 with 4, 0x17 with 7), so they
  // have to be tested after the family switch.
  switch (jobCode & 0xFF100000u) {
    case 0x14000000u: ctx = 16104; break;
    case 0x17000000u: ctx = 16106; break;
    case 0x1C000000u: ctx = 16100; break;
    default: break;
  }
  switch (templateId) {
    case 120: case 126: case 127: case 128: case 129: case 130: return 16106;
    case 2602: case 2605: return 16142;
    case 2603: case 2606: return 16140;
    case 2604: case 2607: return 16141;
    // These templates serve several families, so the family picks the topic; outside families 1 to
    // 3 the result so far stands.
    case 131: case 2600: case 2601:
      if (family == 1) return 16142;
      if (family == 2) return 16140;
      if (family == 3) return 16141;
      return ctx;
    default: return ctx;
  }
}

std::string QuoteArg(const std::string& s) { return "\"" + s + "\""; }

OutsideCommand MacroRunnerCommand(const std::string& zelkPath, const std::string& macroFile) {
  std::string program = zelkPath + "\\ZelkMCR.exe";
  return {program, QuoteArg(program) + " " + QuoteArg(macroFile)};
}

OutsideCommand EditorCommand(const std::string& editorPath, const std::string& macroFile) {
  // The editor's text is its association's command without the file: a program path, quoted
  // or not, and the arguments that came before the file.
  std::string text = editorPath;
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::string program = text, args;
  if (!text.empty() && text[0] == '"') {
    size_t close = text.find('"', 1);
    // Without a closing quote, all the text after the opening one is the program.
    program = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos) args = text.substr(close + 1);
  } else {
    std::string up = text;
    for (char& c : up)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The capital copy has the same length, so its positions fit the original text. For "C:\ed.exe
    // /n" the match is at 5, which gives the program "C:\ed.exe" and the arguments " /n". The loop
    // step ends the search after the first match; without a match the whole text is the program.
    for (size_t at = up.find(".EXE "); at != std::string::npos; at = std::string::npos) {
      program = text.substr(0, at + 4);
      args = text.substr(at + 4);
    }
  }
  while (!args.empty() && args.front() == ' ') args.erase(0, 1);
  return {program, QuoteArg(program) + (args.empty() ? "" : " " + args) + " " + QuoteArg(macroFile)};
}

std::optional<OutsideCommand> DaoSetupCommand(const std::string& installFolder) {
  if (installFolder.empty()) return std::nullopt;  // never a Setup.exe found on the search path
  std::string folder = installFolder;
  // Tested by character, so a folder whose last character merely has a backslash as its trail byte
  // still gets a separator.
  if (!EndsWithChar(folder, '\\')) folder += '\\';
  std::string program = folder + "Setup.exe";
  return OutsideCommand{program, QuoteArg(program) + " DAO"};
}

}  // namespace pages
