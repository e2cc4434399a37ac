// ConvParam: a parameter set by a short key and a value written as text, looked up in the
// macro language's parameter table and handed to the engine.
#include "scriptapi/paramkeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scriptapi/binding.h"

namespace scriptapi {

// Turns a key and a value, both given as text, into one engine setter call. ConvParam forwards to
// SetConvParam, which folds case with UpperMb, sends OPT-HDD_NO to SetHddNo and looks every other
// key up in ConvParamTable from the top, where the first fitting row decides between
// EngineSetNumber and EngineSetString. Keys and words in the table stand in capitals because they
// are compared with folded input, while free text goes on as the caller wrote it. Choosing PG also
// records the job code behind CurrentJobCode. Whatever fits no row, or is refused by the engine,
// comes back as kErrMacParam.
const ConvParamRow ConvParamTable[] = {
    {"OPT-IBMFLG", "標準ﾃﾞｰﾀ", 0},
    {"OPT-IBMFLG", "通信ﾃﾞｰﾀ", 1},
    {"OPT-PTOS_HDD", "使用しない", 0},
    {"OPT-PTOS_HDD", "使用する", 1},
    {"OPT-EOFWRT", "付加しない", 0},
    {"OPT-EOFWRT", "付加する", 1},
    {"OPT-FAT256", "128-FAT", 0},
    {"OPT-FAT256", "256-FAT", 1},
    {"OPT-FATJIS", "EBCDIC", 0},
    {"OPT-FATJIS", "JIS", 1},
    {"OPT-DCOD", "EBCDIC", 0},
    {"OPT-DCOD", "JIS", 1},
    {"OPT-DCOD", "自動判定", 2},
    {"OPT-DKCHG", "変更しない", 0},
    {"OPT-DKCHG", "変更する", 1},
    {"OPT-IBM_RECSIZ", "", -1},
    {"OPT-IBM_BLKSIZ", "", -1},
    {"OPT-SKIP_SCT", "", -1},
    {"OPT-ITYPE", "使用しない", 0},
    {"OPT-ITYPE", "使用する", 1},
    {"OPT-TRKFLG", "しない", 1},
    {"OPT-TRKFLG", "する", 0},
    {"OPT-CLDFLG", "しない", 1},
    {"OPT-CLDFLG", "する", 0},
    {"OPT-AD2000", "４桁", 0},
    {"OPT-AD2000", "２桁", 1},
    {"OPT-ADYY", "", -1},
    {"OPT-ADYY1900", "", -1},
    {"ID", "FDD0", 144},
    {"ID", "FDD1", 145},
    {"ID", "FDD2", 146},
    {"ID", "FDD3", 147},
    {"ID", "HDD0", 0},
    {"ID", "HDD1", 1},
    {"ID", "HDD2", 2},
    {"ID", "HDD3", 3},
    {"IF", "", -2},
    {"IF2", "", -2},
    {"IR", "", -1},
    {"IB", "", -1},
    {"IR2", "", -1},
    {"IB2", "", -1},
    {"MF", "", -2},
    {"FF", "", -2},
    {"SR", "", -1},
    {"ER", "", -1},
    {"KC", "NO", 0},
    {"KC", "INTERNAL", 1},
    {"KC", "JIPS(E)", 2},
    {"KC", "IBM", 3},
    {"KC", "JEF(9P)", 4},
    {"KC", "JEF(12P)", 5},
    {"KC", "KEIS", 6},
    {"KC", "MELCOM", 7},
    {"KC", "HAYAC", 8},
    {"KC", "JIS", 9},
    {"WJ", "WJ1", 1},
    {"WJ", "WJ2", 2},
    {"WJ", "WJ3", 3},
    {"DQ", "YES", 1},
    {"DQ", "NO", 2},
    {"SP", "YES", 1},
    {"SP", "NO", 2},
    {"CH", "NO", 1},
    {"CH", "SPACE", 2},
    {"CH", "CANMA", 3},
    {"CH", "TAB", 4},
    {"CL", "YES", 1},
    {"CL", "NO", 2},
    {"ES", "YES", 1},
    {"ES", "NO", 2},
    {"MR", "", -1},
    {"DC", "EBCDIC", 1},
    {"DC", "ASCII", 2},
    {"DD", "ﾚｺｰﾄﾞ", 1},
    {"DD", "ｾｸﾀ", 2},
    {"CD", "FDD0", 144},
    {"CD", "FDD1", 145},
    {"CD", "FDD2", 146},
    {"CD", "FDD3", 147},
    {"CD", "HDD0", 0},
    {"CD", "HDD1", 1},
    {"CD", "HDD2", 2},
    {"CD", "HDD3", 3},
    {"CF", "", -2},
    {"CM", "", -2},
    {"RC", "", -1},
    {"NF", "", -2},
    {"SL", "256", 1},
    {"SL", "512", 2},
    {"SL", "1024", 3},
    {"SL", "ﾎﾞﾘｭｰﾑID,所有者ID", 8},
    {"SL", "ｸｲｯｸﾌｫｰﾏｯﾄ", 9},
    {"VI", "", -2},
    {"OI", "", -2},
    {"SV", "CANMA", 1},
    {"SV", "TAB", 2},
    {"MP", "", -2},
    {"MN", "", -2},
    {"EV", "V5", 3},
    {"EV", "V7", 5},
    {"AV", "95", 5},
    {"AV", "97", 7},
    {"AV", "2000", 9},
    {"GF", "", -2},
    {"GC", "NO", 0},
    {"GC", "YES", 1},
    {"GM", "SJIS", 0},
    {"GM", "JIS", 1},
    {"GM", "KUTEN", 2},
    {"LM", "", -2},
    {"TM", "YES", 2},
    {"TM", "NO", 1},
    {"MIF", "", -2},
    {"MIR", "", -1},
    {"MIB", "", -1},
    {"MIF2", "", -2},
    {"MIR2", "", -1},
    {"MIB2", "", -1},
    {"TSR", "", -1},
    {"BR", "", -1},
    {"FD", "FDD0", 144},
    {"FD", "FDD1", 145},
    {"FD", "FDD2", 146},
    {"FD", "FDD3", 147},
    {"FD", "HDD0", 0},
    {"FD", "HDD1", 1},
    {"FD", "HDD2", 2},
    {"FD", "HDD3", 3},
    {"DN", "", -2},
    {"PD", "FDD0", 144},
    {"PD", "FDD1", 145},
    {"PD", "FDD2", 146},
    {"PD", "FDD3", 147},
    {"PD", "HDD0", 0},
    {"PD", "HDD1", 1},
    {"PD", "HDD2", 2},
    {"PD", "HDD3", 3},
    {"PDN", "", -2},
    {"PV", "PLAN4", 1},
    {"PV", "PLAN567", 2},
    {"KM", "SOHO", 1},
    {"KM", "KATA", 2},
    {"MK", "KEKA", 1},
    {"MK", "MOJI", 2},
    {"WD", "NO", 1},
    {"WD", "YES", 2},
    {"SN", "", -2},
    {"SH", "", -2},
    {"SO", "", -2},
    {"HS", "YES", 1},
    {"HS", "NO", 0},
    {"BD", "FDD0", 144},
    {"BD", "FDD1", 145},
    {"BD", "FDD2", 146},
    {"BD", "FDD3", 147},
    {"BD", "HDD0", 0},
    {"BD", "HDD1", 1},
    {"BD", "HDD2", 2},
    {"BD", "HDD3", 3},
    {"BN", "", -2},
    {"JV", "JXW", 1},
    {"JV", "JSW", 2},
    {"JV", "JAW", 3},
    {"JV", "JBW", 4},
    {"AS", "ASCII", 0},
    {"AS", "2BYTE", 1},
    {"KP", "DELETE", 0},
    {"KP", "NO", 1},
    {"KI", "TABLE", 0},
    {"KI", "LINE", 1},
    {"KI", "SPACE", 0},
    {"KI", "LINE", 1},
    {"CC", "DELETE", 0},
    {"CC", "SPACE", 1},
    {"PS", "A4", 0},
    {"PS", "A5", 1},
    {"PS", "A6", 2},
    {"PS", "B4", 3},
    {"PS", "B5", 4},
    {"PH", "TATE", 0},
    {"PH", "YOKO", 1},
    {"IH", "TATE", 0},
    {"IH", "YOKO", 1},
    {"MG", "", -1},
    {"PL", "", -1},
    {"TS", "", -1},
    {"LS", "", -1},
    {"VN", "", -2},
    {"HK", "KANJI", 0},
    {"HK", "SPACE", 1},
    {"WV", "WORD45", 1},
    {"WV", "WORD6", 2},
    {"WV", "WORD7", 3},
    {"SF", "", -2},
    {"SM", "", -2},
    {"BF", "", -2},
    {"TT", "CBL", 1},
    {"TT", "DAT", 2},
    {"TT", "FRT", 3},
    {"TT", "C", 4},
    {"TT", "JS", 5},
    {"TT", "MNU", 6},
    {"SC", "", -1},
    {"SS", "", -1},
    {"FT", "SUL", 1},
    {"FT", "JML", 2},
    {"TBL", "", -2},
    {"MDN", "", -2},
    {"DM", "CHECK", 0},
    {"DM", "STOP", 1},
    {"DM", "DELETE", 2},
    {"DM", "PLUS", 3},
    {"DM", "HENKAN", 4},
    {"DSP", "非表示", 0},
    {"DSP", "表示", 1},
    {"MSG", "非表示", 0},
    {"MSG", "表示", 1},
    {"PG", "PGADTOWJ", int32_t(0x87100001u)},
    {"PG", "PGADTOEXCL", int32_t(0x87100002u)},
    {"PG", "PGADTOACS", int32_t(0x87100003u)},
    {"PG", "PGADTODBF", int32_t(0x87100004u)},
    {"PG", "PGADTOCSV", int32_t(0x87100005u)},
    {"PG", "PGADTOSDF", int32_t(0x87100006u)},
    {"PG", "PGADTOCBL", int32_t(0x87100007u)},
    {"PG", "PGADTOPTOS", int32_t(0x8710000Fu)},
    {"PG", "PGIBTOWJ", int32_t(0x81100001u)},
    {"PG", "PGIBTOEXCL", int32_t(0x81100002u)},
    {"PG", "PGIBTOACS", int32_t(0x81100003u)},
    {"PG", "PGIBTODBF", int32_t(0x81100004u)},
    {"PG", "PGIBTOCSV", int32_t(0x81100005u)},
    {"PG", "PGIBTOSDF", int32_t(0x81100006u)},
    {"PG", "PGIBTOCBL", int32_t(0x81100007u)},
    {"PG", "PGIBTOTXT", int32_t(0x81100008u)},
    {"PG", "PGIBTODOS", int32_t(0x81100009u)},
    {"PG", "PGWJTOIB", int32_t(0x81000001u)},
    {"PG", "PGEXCLTOIB", int32_t(0x81000002u)},
    {"PG", "PGACSTOIB", int32_t(0x81000003u)},
    {"PG", "PGDBFTOIB", int32_t(0x81000004u)},
    {"PG", "PGCSVTOIB", int32_t(0x81000005u)},
    {"PG", "PGSDFTOIB", int32_t(0x81000006u)},
    {"PG", "PGCBLTOIB", int32_t(0x81000007u)},
    {"PG", "PGTXTTOIB", int32_t(0x81000008u)},
    {"PG", "PGDOSTOIB", int32_t(0x81000009u)},
    {"PG", "PGLFTOWJ", int32_t(0x82100001u)},
    {"PG", "PGLFTOEXCL", int32_t(0x82100002u)},
    {"PG", "PGLFTOACS", int32_t(0x82100003u)},
    {"PG", "PGLFTODBF", int32_t(0x82100004u)},
    {"PG", "PGLFTOCSV", int32_t(0x82100005u)},
    {"PG", "PGLFTOSDF", int32_t(0x82100006u)},
    {"PG", "PGLFTOCBL", int32_t(0x82100007u)},
    {"PG", "PGWJTOLF", int32_t(0x82000001u)},
    {"PG", "PGEXCLTOLF", int32_t(0x82000002u)},
    {"PG", "PGACSTOLF", int32_t(0x82000003u)},
    {"PG", "PGDBFTOLF", int32_t(0x82000004u)},
    {"PG", "PGCSVTOLF", int32_t(0x82000005u)},
    {"PG", "PGSDFTOLF", int32_t(0x82000006u)},
    {"PG", "PGCBLTOLF", int32_t(0x82000007u)},
    {"PG", "PGLPTOWJ", int32_t(0x83100001u)},
    {"PG", "PGLPTOEXCL", int32_t(0x83100002u)},
    {"PG", "PGLPTOCSV", int32_t(0x83100005u)},
    {"PG", "PGWJTOLP", int32_t(0x83000001u)},
    {"PG", "PGEXCLTOLP", int32_t(0x83000002u)},
    {"PG", "PGCSVTOLP", int32_t(0x83000005u)},
    {"PG", "PGLWTOJW", int32_t(0x8410000Au)},
    {"PG", "PGLWTORTF", int32_t(0x8410000Bu)},
    {"PG", "PGLWTOTXT", int32_t(0x84100008u)},
    {"PG", "PGJWTOLW", int32_t(0x8400000Au)},
    {"PG", "PGDCTOLW", int32_t(0x8400000Cu)},
    {"PG", "PGTXTTOLW", int32_t(0x84000008u)},
    {"PG", "PGSULTOTXT", int32_t(0x8510000Du)},
    {"PG", "PGBASICTOTXT", int32_t(0x8510000Eu)},
    {"PG", "PGTXTTOSUL", int32_t(0x8500000Du)},
    {"PG", "PGTXTTOBASIC", int32_t(0x8500000Eu)},
    {"PG", "PGIBFDIR", 0x06000021},
    {"PG", "PGIBFTYPE", 0x06000022},
    {"PG", "PGIBFDUMP", 0x06000023},
    {"PG", "PGIBFCOPY", 0x06000024},
    {"PG", "PGIBFREN", 0x06000025},
    {"PG", "PGIBFDEL", 0x06000026},
    {"PG", "PGIBFALC", 0x06000027},
    {"PG", "PGIBFMT", 0x06000028},
    {"PG", "PGIBDCOPY", 0x06000029},
    {"PG", "PGIBDRCRT", 0x0600002A},
    {"PG", "PGSULMCTLG", 0x06000041},
    {"PG", "PGSULMTYPE", 0x06000042},
    {"PG", "PGSULMDEL", 0x06000043},
    {"PG", "PGSULFINIT", 0x06000044},
    {"PG", "PGSULFALC", 0x06000045},
    {"PG", "PGBASICMCTLG", 0x06000061},
    {"PG", "PGBASICMTYPE", 0x06000062},
    {"PG", "PGBASICMDEL", 0x06000063},
    {"PG", "PGBASICFINIT", 0x06000064},
    {"PG", "PGBASICFALC", 0x06000065},
    {"PG", "PGFLD", 129},
    {"PG", "PGMLT", 130},
    {"PG", "PGSKJ", 131},
    {"PG", "PGVER", 0x1D000000},
    {"PG", "PGLANFMAKE", 0x14000000},
    {"PG", "PGLANWINIT", 0x0600002B},
    {"PG", "PGOPTION2", 0x25000000},
    {"PG", "PGDUMPDOS", 0x26000000},
    {"@PRM_BEGIN", "", -2},
    {"@PRM_END", "", -2},
    {"SHELL", "EXCEL", 1},
    {"SHELL", "WORD", 2},
    {"SHELL", "ACCESS", 3},
    {"SHELL", "LOTUS", 4},
    {"SHELL", "TARO", 5},
    {"SHELL", "NOTEPAD", 6},
    {"SHELL", "QUICKVIEW", 7},
    {"SHELL", "DUMP", 8},
    {"SHELL", "LINK", 9},
    {"LOG", "", -2},
    {nullptr, nullptr, 0},
};

namespace {

// Shift-JIS lead bytes lie in two ranges; the gap between them contains the half-width katakana,
// which are single bytes and must not swallow the byte after them. The ranges equal those of
// IsSjisLead in lexer.h, so the line reader and the case folding cut text at the same places.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Index of a digit at position i, or -1 when the text is too short or holds no digit there.
int DigitAt(const std::string& s, size_t i) {
  // The length test comes first, so a value cut short is answered with -1 and not indexed past its
  // end. The -1 keeps a missing digit apart from the digit 0, which is a valid unit number.
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
  return s[i] - '0';
}

// The engine's setters answer non-zero for success, the reverse of this library's codes, where 0
// is kSuccess. Each setter call in SetHddNo and SetConvParam goes through this turn.
int32_t Result(int32_t engineAnswer) { return engineAnswer ? 0 : kErrMacParam; }

// Expects the value already upper-cased by SetConvParam, because the prefix is compared exactly.
int32_t SetHddNo(const std::string& value) {
  // A unit is named by two digits: "IDE-HDD" a "-" b, or an eight-character prefix, a "-" b.
  bool ide = value.compare(0, 7, "IDE-HDD") == 0;
  // The first digit follows the prefix and the second stands two places further on, past the
  // separator. "IDE-HDD1-2" gives a from index 7 and b from index 9.
  size_t at = ide ? 7 : 8;
  int a = DigitAt(value, at), b = DigitAt(value, at + 2);
  // An empty or short value ends here, before the engine is called.
  if (a < 0 || b < 0) return kErrMacParam;
  // The first digit fills the low four bits, 0x80 or 0xA0 tells the two kinds of name apart, and
  // the second digit starts at bit 8. "IDE-HDD1-1" gives 0x01 | 0x80 | 0x100 = 0x181, or 385; the
  // other prefix with the same digits gives 0x1A1, or 417. A digit is at most 9, so the parts
  // never overlap.
  int32_t number = a | (ide ? 0x80 : 0xA0) | (b << 8);
  return Result(EngineSetNumber("HDD_NO", number));
}

}  // namespace

std::string UpperMb(const char* text) {
  // A null text is folded as an empty one, so callers may hand in null for either argument of
  // SetConvParam.
  std::string s = text ? text : "";
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsLead(c)) {
      // Steps over the trail byte too, since it can fall in 0x61-0x7A and would turn into another
      // character. The pair 0x83 0x61 stays as it is, while 0x61 alone becomes 0x41. A lead byte
      // at the very end only moves i past the size, which ends the loop.
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return s;
}

int32_t SetConvParam(const char* key, const char* value) {
  // The folded copies serve for matching only; the raw value pointer is still needed below for
  // free values.
  const std::string k = UpperMb(key), v = UpperMb(value);
  // No table row carries this key, because its value is a pattern with two digits and not a fixed
  // word. Without this branch the key would end in kErrMacParam.
  if (k == "OPT-HDD_NO") return SetHddNo(v);
  const bool opt = k.compare(0, 4, "OPT-") == 0;
  // Rows are matched with the whole key, but the engine knows the options without their prefix:
  // OPT-DCOD is looked up as it stands and sent as DCOD.
  const std::string engineKey = opt ? k.substr(4) : k;
  // The null key ends the walk, so a new row belongs above it. KI holds LINE twice with the same
  // code 1, and the first of them answers.
  for (const ConvParamRow* r = ConvParamTable; r->key; ++r) {
    if (k != r->key) continue;
    // An empty word in the row means a free value and answers at once. A key therefore has either
    // one such row or a set of words; a word row placed after a free one would never be reached.
    if (r->value[0] == '\0') {
      // Passes value and not v, so that file names and titles keep the caller's case.
      if (r->code == -2) return Result(EngineSetString(engineKey.c_str(), value ? value : ""));
      // atol takes the leading digits and gives 0 where there are none: IR with "80" sends 80, and
      // with an empty or null value 0.
      return Result(EngineSetNumber(engineKey.c_str(),
                                    static_cast<int32_t>(std::atol(value ? value : ""))));
    }
    // A word that differs moves on to the next row. KC with "jis" is folded to JIS, passes nine
    // rows and answers with 9.
    if (v != r->value) continue;
    // Recorded before the engine is asked, so the code changes whatever the engine answers. The
    // cast restores the unsigned form: PGIBTOCSV is held in the row as -2129657851 and recorded as
    // 0x81100005.
    if (k == "PG") CurrentJobCode() = static_cast<uint32_t>(r->code);
    // Fixed option words travel as decimal text, AD2000 alone as a number: OPT-DCOD with JIS sends
    // the string "1", OPT-AD2000 with ２桁 the number 1. Options with a free value, such as
    // OPT-ADYY, have already returned above as numbers.
    if (opt && k != "OPT-AD2000") {
      // An int32_t needs at most eleven characters and the terminator, so 16 bytes hold any code.
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", r->code);
      return Result(EngineSetString(engineKey.c_str(), digits));
    }
    return Result(EngineSetNumber(engineKey.c_str(), r->code));
  }
  // Reached by an unknown key and by a known key whose rows lack the word; the engine has not been
  // called in either case.
  return kErrMacParam;
}

}  // namespace scriptapi

// The C entry point for outside programs. A null key matches no row and gives kErrMacParam; a null
// value counts as empty, so IF is set to "" and IR to 0, while a key with fixed words gives
// kErrMacParam.
extern "C" int32_t SCRIPTAPI_CALL ConvParam(const char* key, const char* value) {
  return scriptapi::SetConvParam(key, value);
}
