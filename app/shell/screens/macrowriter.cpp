/*
 * Turns the job held in a parameter block into macro source text and writes it to a macro file,
 * new or already existing. WriteMacro is the way in: BuildJob runs one Writer, which fills a
 * header and a job text, and the result is framed by a fixed trailer or spliced into the old macro
 * where its trailer stood. Static tables tie macro keys to byte offsets in the block, so the
 * Writer mostly decides which keys to write and in what order. A false from any step gives up the
 * whole job before the file is touched.
 */
#include "app/shell/screens/macrowriter.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/cp932.h"
#include "common/osfile.h"

namespace macro {
namespace {

constexpr char kCrLf[] = "\r\n";

// Reads unsigned, so a stored 0xFF comes back as 255 and not -1. The offset is not checked; it
// must lie inside the block.
uint8_t Byte(const qbnprm_s& p, size_t off) { return reinterpret_cast<const uint8_t*>(&p)[off]; }
int16_t Int16(const qbnprm_s& p, size_t off) {
  // Copied bytewise because an offset into the block need not be aligned for a 16-bit read.
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + off, 2);
  return v;
}
// A text field up to its NUL, never past its width.
std::string FieldText(const char* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(p, n);
}
std::string FieldAt(const qbnprm_s& p, size_t off, size_t width) {
  return FieldText(reinterpret_cast<const char*>(&p) + off, width);
}

// Cuts trailing single-byte blanks; the second byte of a double-byte character is never cut.
std::string TrimRightMb(const std::string& s) {
  // keep is the length up to the end of the last character that is not a blank. For "AB  " it
  // stops at 2 while i runs on to 4, giving "AB"; a text of blanks alone gives an empty string.
  // The scan runs forward because lead and second bytes can only be told apart from the start.
  size_t keep = 0, i = 0;
  while (i < s.size()) {
    // A lead byte that ends the string has no partner and counts as a single byte, so the step
    // never runs past the end.
    const bool lead = cp932::IsLead(s[i]) && i + 1 < s.size();
    const size_t n = lead ? 2 : 1;
    if (lead || s[i] != ' ') keep = i + n;
    i += n;
  }
  return s.substr(0, keep);
}

// Only the low byte counts: high nibble 9 means FDD, anything else HDD, and the low nibble is the
// number. 0x91 gives FDD1 and 0x80 gives HDD0.
std::string DevName(uint16_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, (code & 0xF0) == 0x90 ? "FDD%d" : "HDD%d", code & 0x0F);
  return buf;
}

struct EnumValue {
  int32_t value;
  const char* text;
};
// A key whose field holds a code from a closed list. A stored value missing from values makes the
// key fail, and with it the job, so a new code in the block needs its row here.
struct EnumKey {
  const char* key;
  size_t offset;
  int width;  // 1 or 2 bytes
  std::vector<EnumValue> values;
  const char* comment;
  std::vector<const char*> legends;
};

// The tables address the block by byte offset, so they follow the layout of qbnprm_s without
// change; only the widths beside the offsets have to be kept in step with the field types by hand.
#define OFF(f) offsetof(qbnprm_s, f)
const std::vector<EnumKey>& EnumKeys() {
  // Built on the first call, so the table is complete even for a caller that runs during static
  // initialisation.
  static const std::vector<EnumKey> keys = {
      {"WJ", OFF(WJ), 1, {{1, "WJ1"}, {2, "WJ2"}, {3, "WJ3"}}, "ﾛｰﾀｽ1-2-3種別",
       {"WJ1 = R2J,R2.1J", "WJ2 = R2.2J,R2.3J", "WJ3 = R2.4J,R2.5J"}},
      {"KM", OFF(KM), 1, {{1, "SOHO"}, {2, "KATA"}}, "関数変換ﾓｰﾄﾞ", {"SOHO = 双方向", "KATA = 片方向"}},
      {"MK", OFF(MK), 1, {{1, "KEKA"}, {2, "MOJI"}}, "未対応関数の処理",
       {"KEKA = 計算結果", "MOJI = 関数文字列"}},
      {"WD", OFF(WD), 2, {{1, "NO"}, {2, "YES"}}, "罫線最適化", {"NO  = しない", "YES = する"}},
      {"EV", OFF(EV), 1, {{3, "V5"}, {5, "V7"}}, "MS-EXCEL種別", {"V5 = Excel 95", "V7 = Excel 97/2000"}},
      {"AV", OFF(AV), 1, {{5, "95"}, {7, "97"}, {9, "2000"}}, "MS-Access種別",
       {"95 = Access 95", "97 = Access 97", "2000 = Access 2000"}},
      {"DQ", OFF(DQ), 1, {{1, "YES"}, {2, "NO"}}, "CSV囲み区分(囲み)", {"YES = 囲む(K3)", "NO  = 囲まない"}},
      {"SV", OFF(SV), 1, {{1, "CANMA"}, {2, "TAB"}}, "CSV区切り文字", {"CANMA = ｶﾝﾏ", "TAB   = ﾀﾌﾞ"}},
      {"SP", OFF(SP), 1, {{1, "YES"}, {2, "NO"}}, "末尾空白の削除", {"YES = する", "NO  = しない"}},
      {"CH", OFF(CH), 1, {{1, "NO"}, {2, "SPACE"}, {3, "CANMA"}, {4, "TAB"}}, "SDF項目区切り文字",
       {"NO    = 無し", "SPACE = 空白", "CANMA = ｶﾝﾏ", "TAB   = ﾀﾌﾞ"}},
      {"CL", OFF(CL), 1, {{1, "YES"}, {2, "NO"}}, "改行文字の付加", {"YES = 付加する", "NO  = 付加しない"}},
      {"ES", OFF(ES), 1, {{1, "YES"}, {2, "NO"}}, "文字列中の空白削除", {"YES = する", "NO  = しない"}},
      {"PV", OFF(PV), 1, {{1, "PLAN4"}, {2, "PLAN567"}}, "LANPLAN種別",
       {"PLAN4   = LANPLAN4", "PLAN567 = LANPLAN5,6,7"}},
      {"WV", OFF(WV), 1, {{1, "WORD45"}, {2, "WORD6"}, {3, "WORD7"}}, "RERARID種別",
       {"WORD45 = RERARID4,5", "WORD6  = RERARID6", "WORD7  = RERARID7"}},
      {"JV", OFF(JV), 1, {{1, "JXW"}, {2, "JSW"}, {3, "JAW"}, {4, "JBW"}}, "一太郎種別",
       {"JXW = Ver3", "JSW = Ver4", "JAW = Ver5", "JBW = Ver6"}},
      {"HK", OFF(HK), 1, {{0, "KANJI"}, {1, "SPACE"}}, "半角漢字の処理", {"KANJI = 全角漢字", "SPACE = 半角空白"}},
      {"AS", OFF(AS), 1, {{0, "ASCII"}, {1, "2BYTE"}}, "半角の処理", {"ASCII = ASCIIｺｰﾄﾞ", "2BYTE = 2ﾊﾞｲﾄ系半角"}},
      {"KP", OFF(KP), 1, {{0, "DELETE"}, {1, "NO"}}, "改頁の処理", {"DELETE = 削除", "NO     = そのまま"}},
      {"KI", OFF(KI), 1, {{0, "SPACE"}, {1, "LINE"}}, "罫線の処理", {"SPACE = 空白", "LINE  = 罫線"}},
      {"CC", OFF(CC), 1, {{0, "DELETE"}, {1, "SPACE"}}, "修飾文字の処理", {"DELETE = 削除", "SPACE  = 空白"}},
      {"PS", OFF(PS), 1, {{0, "A4"}, {1, "A5"}, {2, "A6"}, {3, "B4"}, {4, "B5"}}, "用紙ｻｲｽﾞ", {}},
      {"PH", OFF(PH), 1, {{0, "TATE"}, {1, "YOKO"}}, "用紙挿入方向", {"TATE = 縦", "YOKO = 横"}},
      {"IH", OFF(IH), 1, {{0, "TATE"}, {1, "YOKO"}}, "入力方向", {"TATE = 縦", "YOKO = 横"}},
      {"TT", OFF(TT), 2, {{1, "CBL"}, {2, "DAT"}, {3, "FRT"}, {4, "C"}, {5, "JS"}, {6, "MNU"}},
       "SUL/JMLﾒﾝﾊﾞﾃｷｽﾄﾀｲﾌﾟ",
       {"CBL = COBOL形式", "DAT = DAT形式", "FRT = FORTRAN形式", "C   = C言語形式", "JS  = ｼﾞｮﾌﾞｽﾄﾘｰﾑ形式",
        "MNU = ﾒﾆｭｰ形式"}},
      {"KC", OFF(KC), 1,
       {{0, "NO"}, {1, "INTERNAL"}, {2, "JIPS(E)"}, {3, "IBM"}, {4, "JEF(9P)"}, {5, "JEF(12P)"},
        {6, "KEIS"}, {7, "MELCOM"}, {8, "HAYAC"}, {9, "JIS"}},
       "漢字ｺｰﾄﾞ",
       {"NO       = 漢字変換しない", "INTERNAL = NEC内部", "JIPS(E)  = NEC JIPS(E)", "IBM      = IBM標準",
        "JEF(9P)  = 富士通JEF(9P)", "JEF(12P) = 富士通JEF(12P)", "KEIS     = 日立KEIS",
        "MELCOM   = 三菱MELCOM", "HAYAC    = SHARP HAYAC", "JIS      = JIS標準"}},
      {"DM", OFF(DM), 1, {{0, "CHECK"}, {1, "STOP"}, {2, "DELETE"}, {3, "PLUS"}, {4, "HENKAN"}},
       "二重登録時の処置",
       {"CHECK  = 確認", "STOP   = 中止", "DELETE = 削除後変換", "PLUS   = 既存ﾌｧｲﾙに追加",
        "HENKAN = 既存ﾌｧｲﾙに変換"}},
      {"HS", OFF(HS), 1, {{0, "NO"}, {1, "YES"}}, "座標補正", {"NO  = しない", "YES = する"}},
      {"TM", OFF(TM), 1, {{1, "NO"}, {2, "YES"}}, "ﾌｨｰﾙﾄﾞ情報ﾌｧｲﾙ名使用正", {"YES = する", "NO  = しない"}},
      {"DC", OFF(DC), 1, {{1, "EBCDIC"}, {2, "ASCII"}}, "表示ｷｬﾗｸﾀ", {"EBCDIC", "ASCII"}},
      {"DD", OFF(DD), 1, {{1, "ﾚｺｰﾄﾞ"}, {2, "ｾｸﾀ"}}, "表示ﾓｰﾄﾞ", {"ｾｸﾀ", "ﾚｺｰﾄﾞ"}},
      {"SL", OFF(SL), 1,
       {{1, "256"}, {2, "512"}, {3, "1024"}, {8, "ﾎﾞﾘｭｰﾑID,所有者ID"}, {9, "ｸｲｯｸﾌｫｰﾏｯﾄ"}}, "IBMｾｸﾀ長",
       {"256 / 512 / 1024 /", "ﾎﾞﾘｭｰﾑID,所有者ID /", "ｸｲｯｸﾌｫｰﾏｯﾄ"}},
      {"GC", OFF(GC), 1, {{0, "NO"}, {1, "YES"}}, "外字ﾃｰﾌﾞﾙの使用", {"YES", "NO"}},
      {"GM", OFF(GM), 1, {{0, "SJIS"}, {1, "JIS"}, {2, "KUTEN"}}, "DOS側の入力コード",
       {"SJIS  = ｼﾌﾄJIS", "JIS", "KUTEN = 句点ｺｰﾄﾞ"}},
      {"FT", OFF(FT), 1, {{1, "SUL"}, {2, "JML"}}, "ﾗｲﾌﾞﾗﾘ種別", {"SUL", "JML"}},
  };
  return keys;
}
// KI of an RTF target reads its values differently.
const EnumKey& KiRtf() {
  // Same field and offset as the KI row of the main table, but 0 is written as TABLE instead of
  // SPACE. Key picks this row for format 11 before it searches the tables.
  static const EnumKey k{"KI", OFF(KI), 1, {{0, "TABLE"}, {1, "LINE"}}, "罫線の処理",
                         {"TABLE = 表組", "LINE  = 罫線"}};
  return k;
}

// The width is the most that is read, not a promise of a NUL: SM and BF may fill all 8 bytes
// without one.
struct TextKey {
  const char* key;
  size_t offset, width;
  bool fixed;  // fixed width: trailing blanks cut at the field's width
  const char* comment;
};
const std::vector<TextKey>& TextKeys() {
  static const std::vector<TextKey> keys = {
      {"IF", OFF(IF), 18, true, "IBMﾌｧｲﾙ名(LANPLANﾌｧｲﾙ名と兼用)"},
      {"DN", OFF(DN), 9, true, "LANFILEﾃﾞｨﾚｸﾄﾘ名"},
      {"BN", OFF(BN), 11, true, "RERARID文書番号"},
      {"VN", OFF(VN), 5, true, "RERARID文書媒体名"},
      {"SF", OFF(SF), 8, true, "SUL/JMLﾌｧｲﾙ名"},
      {"SM", OFF(SM), 8, true, "SUL/JMLﾒﾝﾊﾞ名"},
      {"BF", OFF(BF), 8, true, "BASICﾌｧｲﾙ名"},
      {"CF", OFF(CF), 18, true, "複写先ﾌｧｲﾙ名"},
      {"VI", OFF(VI), 6, true, "IBMﾎﾞﾘｭｰﾑID"},
      {"OI", OFF(OI), 14, true, "IBMｵｰﾅｰID"},
      {"NF", OFF(NF), 18, false, "IBM新ﾌｧｲﾙ名"},
      {"MF", OFF(MF), 256, false, "MS-DOSﾌｧｲﾙ名"},
      {"FF", OFF(FF), 256, false, "ﾌｨｰﾙﾄﾞ情報ﾌｧｲﾙ名"},
      {"GF", OFF(GF), 256, false, "特殊漢字名"},
      {"SN", OFF(SN), 32, false, "MS-EXCELｼｰﾄ名 (省略時は全シート)"},
      {"TBL", OFF(TBL), 65, false, "MS-ACCESSﾃｰﾌﾞﾙ名 (省略時は全テーブル)"},
      {"MDN", OFF(MDN), 256, false, "疑似 LANFILEﾃﾞｨﾚｸﾄﾘﾌｧｲﾙ"},
      {"MIF", OFF(MIF), 256, false, ""},
      {"SH", OFF(SH), 8, false, "開始ｾﾙ(A1～SR8192)"},
      {"SO", OFF(SO), 8, false, "終了ｾﾙ(A1～SR8192)"},
  };
  return keys;
}

// The width must match the field's type, because Key reads exactly that many bytes and extends the
// sign.
struct NumKey {
  const char* key;
  size_t offset;
  int width;  // 1, 2 or 4 bytes, signed
  const char* comment;
};
const std::vector<NumKey>& NumKeys() {
  static const std::vector<NumKey> keys = {
      {"IR", OFF(IR), 2, "PTOSﾚｺｰﾄﾞ長"},
      {"IB", OFF(IB), 2, "PTOSﾌﾞﾛｯｸ長"},
      {"IR2", kY2kRecLen, 2, "PTOSﾚｺｰﾄﾞ長(変換先)"},
      {"IB2", kY2kBlkLen, 2, "PTOSﾌﾞﾛｯｸ長(変換先)"},
      {"RC", OFF(RC), 4, "ﾌｧｲﾙ領域確保ﾚｺｰﾄﾞ件数"},
      {"SC", OFF(SC), 4, "確保するｾｸﾀ数"},
      {"SS", OFF(SS), 4, "確保するﾚｺｰﾄﾞ数"},
      {"MR", OFF(MR), 2, "MS-DOSﾌｧｲﾙﾚｺｰﾄﾞ長"},
      {"MG", OFF(MG), 1, "文字数／頁"},
      {"PL", OFF(PL), 1, "行数／頁"},
      {"TS", OFF(TS), 1, "上余白"},
      {"LS", OFF(LS), 1, "左余白"},
      {"MIR", OFF(MIR), 2, "疑似 IBMﾌｧｲﾙﾚｺｰﾄﾞ長"},
      {"MIB", OFF(MIB), 2, "疑似 IBMﾌｧｲﾙﾌﾞﾛｯｸ長"},
      {"TSR", OFF(TSR), 4, "TYPE表示開始ﾚｺｰﾄﾞNo"},
      {"BR", OFF(BR), 4, "TYPE表示ﾚｺｰﾄﾞ件数"},
      {"SR", OFF(SR), 4, "開始行(1～999999)"},
      {"ER", OFF(ER), 4, "終了行(1～999999)"},
  };
  return keys;
}

// The field is a 16-bit device code, which DevName turns into a name such as FDD0.
struct DriveKey {
  const char* key;
  size_t offset;
  const char* comment;
};
const std::vector<DriveKey>& DriveKeys() {
  static const std::vector<DriveKey> keys = {
      {"ID", OFF(ID), "IBMﾄﾞﾗｲﾌﾞ(LANPLANﾄﾞﾗｲﾌﾞと兼用)"},
      {"BD", OFF(BD), "RERARIDﾄﾞﾗｲﾌﾞ"},
      {"FD", OFF(FD), "LANFILEﾃﾞｨﾚｸﾄﾘﾄﾞﾗｲﾌﾞ"},
      {"PD", OFF(PD), "LANFILEﾃﾞｰﾀﾄﾞﾗｲﾌﾞ"},
      {"CD", OFF(CD), "複写先ﾄﾞﾗｲﾌﾞ"},
  };
  return keys;
}

// One option line: key, when it is written, its value, comment and legends.
struct OptFixed {
  const char* key;
  const char* value;
  const char* comment;
  std::vector<const char*> legends;
};
// Each of these rows holds a value other than the one its legends mark as standard, since Options
// writes nothing for an option left at its default.
const OptFixed kOptIbmflg{"OPT-IBMFLG", "通信ﾃﾞｰﾀ", "PTOSﾃﾞｰﾀの種類", {"標準ﾃﾞｰﾀ(標準値)", "通信ﾃﾞｰﾀ"}};
const OptFixed kOptPtosHdd{"OPT-PTOS_HDD", "使用する", "PTOS_HDD機能", {"使用しない(標準値)", "使用する"}};
const OptFixed kOptEofwrt{"OPT-EOFWRT", "付加する", "ﾃｷｽﾄ変換時の末尾[EOF]書込", {"付加しない(標準値)", "付加する"}};
const OptFixed kOptFat256{"OPT-FAT256", "256-FAT", "FATﾊﾞｲﾄ", {"128-FAT(標準値)", "256-FAT"}};
const OptFixed kOptFatjis{"OPT-FATJIS", "JIS", "FATｺｰﾄﾞ", {"EBCDIC(標準値)", "JIS"}};
// Two rows share the key OPT-DCOD: a DCOD of '0' selects this one, '1' the next.
const OptFixed kOptDcod0{"OPT-DCOD", "EBCDIC", "ﾃﾞｰﾀｺｰﾄﾞ", {"自動判定(標準値)", "EBCDIC", "JIS"}};
const OptFixed kOptDcod1{"OPT-DCOD", "JIS", "ﾃﾞｰﾀｺｰﾄﾞ", {"自動判定(標準値)", "EBCDIC", "JIS"}};
const OptFixed kOptDkchg{"OPT-DKCHG", "変更する", "ﾃﾞｰﾀ形式強制変更", {"変更しない(標準値)", "変更する"}};
const OptFixed kOptItype{"OPT-ITYPE", "使用する", "Iﾀｲﾌﾟ交換ﾃﾞｰﾀ", {"使用しない(標準値)", "使用する"}};
const OptFixed kOptTrkflg{"OPT-TRKFLG", "しない", "ﾄﾗｯｸまたがり許可", {"する(標準値)", "しない"}};
const OptFixed kOptCldflg{"OPT-CLDFLG", "しない", "ｼﾘﾝﾀﾞまたがり許可", {"する(標準値)", "しない"}};
const std::vector<const char*> kAd2000Legends = {"４桁 : ４桁に増やす", "２桁 : ２桁のままでｎｎを引く(和暦変換)"};

// Indexed by SHELL minus 1, so 1 is EXCEL and 9 is LINK. The order is the encoding: an entry moved
// or inserted changes what stored numbers mean.
const char* const kViewers[] = {"EXCEL", "WORD",      "ACCESS", "LOTUS", "TARO",
                                "NOTEPAD", "QUICKVIEW", "DUMP", "LINK"};

// The source family of a conversion, derived in Build from the program code; it steers Target,
// Source and NextEntry. kNone stands for a job that is no conversion or whose family is not
// handled.
enum class Kind { kNone, kPtos, kLanfile, kLanplan, kRerarid, kSul, kBasic };

// The state of one call.
class Writer {
 public:
  // Dereferences work and opt at once, so BuildJob tests both for null first. Only references are
  // kept: the blocks and env must outlive the Writer. One object serves one job, since next_ is
  // not reset.
  Writer(Blocks& b, const Env& env) : b_(b), p_(*b.work), o_(*b.opt), env_(env) {}

  bool Build(bool newFile, Text* out);

 private:
  bool Comment() const { return Byte(p_, kMacroComment) != 0; }
  // Appends to whichever text cur_ points at; Build sets it to the header and later to the job,
  // and no line may be written before that.
  void Line(const std::string& s) { cur_->append(s).append(kCrLf); }
  void LineComment(const std::string& stmt, const std::string& comment) {
    if (!Comment()) return Line(stmt);
    std::string s = stmt;
    // Lines the remarks up: a statement of 30 bytes gets 10 blanks, so its remark mark stands
    // after 40 bytes. One of 40 bytes or more gets a single blank instead and its remark starts
    // further right.
    if (s.size() < 40) s.append(40 - s.size(), ' ').append("' ");
    else s.append(" ' ");
    Line(s + comment);
  }
  bool Legend(const char* text) {
    if (Comment()) Line(std::string(44, ' ') + " ' " + text);
    return true;
  }
  // A quoted text: every " doubled; a CR or LF cannot be written in a line.
  bool Quote(const std::string& v, std::string* out) {
    // The value a"b becomes a""b. A CR or LF would end the statement and leave the rest as a macro
    // line of its own, so it is refused. Going byte by byte does not split CP932 characters
    // wrongly, as their second byte is 0x40 or above and so never a quote, CR or LF.
    out->clear();
    for (char c : v) {
      if (c == '\r' || c == '\n') return false;
      if (c == '"') out->push_back('"');
      out->push_back(c);
    }
    return true;
  }
  // The engine names an option by its field, without the macro's "OPT-".
  bool Known(const char* key) {
    // OPT-FAT256 is therefore asked for as FAT256. Without an engineKnows callback every key is
    // accepted.
    if (std::strncmp(key, "OPT-", 4) == 0) key += 4;
    return !env_.engineKnows || env_.engineKnows(key);
  }
  // Trims, then quotes, then writes one line: key MF with the value A"B and trailing blanks gives
  // Call ConvParam("MF", "A""B"). An empty value is still written, as "". On false no line has
  // been added.
  bool Param(const char* key, const std::string& value, const std::string& comment) {
    std::string q;
    if (!Known(key) || !Quote(TrimRightMb(value), &q)) return false;
    LineComment(std::string("Call ConvParam(\"") + key + "\", \"" + q + "\")", comment);
    return true;
  }
  // The number needs neither trimming nor doubled quotes, but it is still passed as text: 80 is
  // written as "80".
  bool ParamNum(const char* key, int64_t n, const std::string& comment) {
    if (!Known(key)) return false;
    LineComment(std::string("Call ConvParam(\"") + key + "\", \"" + std::to_string(n) + "\")", comment);
    return true;
  }
  bool Fixed(const OptFixed& f) {
    if (!Param(f.key, f.value, f.comment)) return false;
    for (const char* l : f.legends) Legend(l);
    return true;
  }
  // Writes the section heading before the first option that is really written, and only once, so
  // every branch in Options can call it without asking whether another did.
  void OptHeading() {
    if (!optHeading_) return;
    optHeading_ = false;
    Line("");
    Line("' オプション設定");
  }
  bool Key(const char* key);
  bool Enum(const EnumKey& k);
  bool Options();
  // The order of the keys is the order of the macro lines. It stops at the first refused key;
  // lines written before that stay in the text, which the caller has to discard.
  bool Sequence(const std::vector<const char*>& keys) {
    for (const char* k : keys)
      if (!Key(k)) return false;
    return true;
  }
  // Opens the block of repeated entries; Build closes it with PRM_END under the same listSize_ > 1
  // test, so change both together. Source calls it in the first pass only, just before the key
  // that repeats.
  bool ListBegin() {
    if (listSize_ <= 1) return true;
    Line("");
    LineComment("Call ConvParam(PRM_BEGIN,\"\")", "複数指定(開始)");
    return true;
  }
  bool Target();
  bool Source(int pass);
  bool NextEntry();

  Blocks& b_;
  // The caller's working block and not a private copy: NextEntry overwrites its name fields, so
  // after a job with several entries it holds the last name copied.
  qbnprm_s& p_;
  const optprm_s& o_;
  const Env& env_;
  std::string* cur_ = nullptr;
  bool optHeading_ = true;
  uint32_t code_ = 0;
  uint32_t family_ = 0;
  uint32_t fmt_ = 0;
  bool export_ = false;
  bool standard_ = true;
  Kind kind_ = Kind::kNone;
  // listSize_ counts all entries of the list and passes_ the selected ones. The first decides
  // whether the begin and end lines appear, both together limit the loop in Build.
  int32_t listSize_ = 1, passes_ = 1;
  bool multi_ = false;
  // The list index at which the next search starts; it carries over from pass to pass.
  int next_ = 0;
  std::string name_;
};

bool Writer::Enum(const EnumKey& k) {
  // A stored value without a row ends in the false below. EV, for example, accepts 3 and 5, so a 4
  // refuses the job instead of writing a guessed version.
  const int32_t v = k.width == 2 ? Int16(p_, k.offset) : Byte(p_, k.offset);
  for (const EnumValue& e : k.values) {
    if (e.value != v) continue;
    if (!Param(k.key, e.text, k.comment)) return false;
    for (const char* l : k.legends) Legend(l);
    return true;
  }
  return false;
}

// Finds the key in the enum, text, number and drive tables in turn and writes its line in that
// table's form. A name in none of them returns false; keys such as PG and LOG are therefore
// written with Param directly.
bool Writer::Key(const char* key) {
  const std::string k = key;
  if (k == "KI" && fmt_ == 11) return Enum(KiRtf());
  for (const EnumKey& e : EnumKeys())
    if (k == e.key) return Enum(e);
  for (const TextKey& t : TextKeys()) {
    if (k != t.key) continue;
    const char* f = reinterpret_cast<const char*>(&p_) + t.offset;
    // A first byte of 1 in SN or TBL is a marker and not text. It is written as an empty value,
    // which by the key's own remark means all sheets or all tables.
    std::string v = ((k == "SN" || k == "TBL") && f[0] == 1) ? std::string() : FieldText(f, t.width);
    std::string comment = t.comment;
    if (k == "CF" && fmt_ == 15) comment = "PTOS順編成ファイル(変換先)";
    // The table leaves this remark empty because it depends on the family of the job; only the
    // remark changes here, never the value.
    if (k == "MIF") {
      switch (family_) {
        case 0x81: case 0x87: comment = "疑似 IBMﾌｧｲﾙ名"; break;
        case 0x82: comment = "疑似 LANFILEﾃﾞｰﾀﾌｧｲﾙ名"; break;
        case 0x83: comment = "疑似 LANPLANﾌｧｲﾙ名"; break;
        case 0x84: comment = "疑似 RERARIDﾌｧｲﾙ名"; break;
        case 0x85: comment = "疑似 SUL/JML / BASIC ﾌｧｲﾙ名"; break;
        default: break;
      }
    }
    // Imports into family 0x83 state a different cell limit, IV16384 instead of SR8192. The stored
    // cell text itself is not checked against either.
    if ((k == "SH" || k == "SO") && family_ == 0x83 && !export_)
      comment = k == "SH" ? "開始ｾﾙ(A1～IV16384)" : "終了ｾﾙ(A1～IV16384)";
    return Param(t.key, v, comment);
  }
  for (const NumKey& n : NumKeys()) {
    if (k != n.key) continue;
    const uint8_t* f = reinterpret_cast<const uint8_t*>(&p_) + n.offset;
    int64_t v = 0;
    // One byte is read as signed, so 0xFF is written as -1; the wider fields are copied out first
    // because they may be unaligned.
    if (n.width == 1) v = static_cast<int8_t>(f[0]);
    else if (n.width == 2) { int16_t x; std::memcpy(&x, f, 2); v = x; }
    else { int32_t x; std::memcpy(&x, f, 4); v = x; }
    return ParamNum(n.key, v, n.comment);
  }
  for (const DriveKey& d : DriveKeys()) {
    if (k != d.key) continue;
    uint16_t code;
    std::memcpy(&code, reinterpret_cast<const uint8_t*>(&p_) + d.offset, 2);
    std::string comment = d.comment;
    if (k == "CD" && fmt_ == 15 && (code_ & 0x80000000u)) comment = "変換先ﾄﾞﾗｲﾌﾞ";
    return Param(d.key, DevName(code), comment);
  }
  return false;
}

// Writes options that are set and differ from the defaults in env, then the year handling in every
// case. An option that is skipped counts as success; false means that a line was refused.
bool Writer::Options() {
  const optprm_s& c = o_;
  const optprm_s& d = env_.defaults;
  const uint32_t low = code_ & 0xFF;
  const bool editor = low == 0x81 || low == 0x82 || low == 0x83;
  const bool conversion = (code_ & 0x80000000u) != 0;
  optHeading_ = true;
  // Writes f only when the option is '1', its default is something else and the job's kind allows
  // it. With cur '1', def '0' and cond true the line appears; with cur '0' nothing is written,
  // whatever the default.
  auto flag = [&](char cur, char def, bool cond, const OptFixed& f) {
    if (cur != '1' || def == cur || !cond) return true;
    OptHeading();
    return Fixed(f);
  };
  if (!flag(c.IBMFLG, d.IBMFLG, conversion, kOptIbmflg)) return false;
  if (c.PTOS_HDD == '1' && d.PTOS_HDD != c.PTOS_HDD && !editor) {
    OptHeading();
    if (!Fixed(kOptPtosHdd)) return false;
    const int16_t h = static_cast<int16_t>(c.HDD_NO);
    char v[48];
    // HDD_NO packs three things: the high nibble of the low byte is 8 for IDE and otherwise SCSI,
    // the low nibble is the device, the high byte the partition. 0x0281 becomes IDE-HDD1-2.
    std::snprintf(v, sizeof v, "%s-HDD%d-%d", (h & 0xF0) == 0x80 ? "IDE" : "SCSI", h & 0x0F, h >> 8);
    if (!Param("OPT-HDD_NO", v, "PTOS-HDDデバイス")) return false;
    for (const char* l : {"IDE-HDDd-p", "SCSI-HDDd-p", "  (d:デバイス番号)", "  (p:パーティション番号)"})
      Legend(l);
  }
  if (!flag(c.EOFWRT, d.EOFWRT, conversion && (code_ & 0x00100000u), kOptEofwrt)) return false;
  if (!flag(c.FAT256, d.FAT256, !editor, kOptFat256)) return false;
  if (!flag(c.FATJIS, d.FATJIS, !editor, kOptFatjis)) return false;
  // Only '0' and '1' have a line to write. Any other DCOD is passed over even if it differs from
  // the default.
  if (c.DCOD != d.DCOD && !editor && (c.DCOD == '0' || c.DCOD == '1')) {
    OptHeading();
    if (!Fixed(c.DCOD == '0' ? kOptDcod0 : kOptDcod1)) return false;
  }
  if (c.DKCHG == '1' && d.DKCHG != c.DKCHG && !editor) {
    OptHeading();
    if (!Fixed(kOptDkchg)) return false;
    // The three lengths go together and hang on the record length: at 0 or below, OPT-DKCHG stands
    // alone.
    if (c.IBM_RECSIZ > 0) {
      if (!ParamNum("OPT-IBM_RECSIZ", c.IBM_RECSIZ, "ﾚｺｰﾄﾞ長起動時指定値 - 標準値 = 0") ||
          !ParamNum("OPT-IBM_BLKSIZ", c.IBM_BLKSIZ, "ﾌﾞﾛｯｸ長起動時指定値 - 標準値 = 0") ||
          !ParamNum("OPT-SKIP_SCT", c.SKIP_SCT, "論理ﾚｺｰﾄﾞ長指定時のｽｷｯﾌﾟｾｸﾀ - 標準値 = 0"))
        return false;
    }
  }
  if (!flag(c.ITYPE, d.ITYPE, !editor, kOptItype)) return false;
  if (!flag(c.TRKFLG, d.TRKFLG, true, kOptTrkflg)) return false;
  if (!flag(c.CLDFLG, d.CLDFLG, true, kOptCldflg)) return false;
  // From here on the lines do not depend on the defaults, so every job that gets this far has an
  // options section with its heading.
  OptHeading();
  if (!Param("OPT-AD2000", c.AD2000 ? "２桁" : "４桁", "2000年対応変換の方法")) return false;
  for (const char* l : kAd2000Legends) Legend(l);
  // The two ways need different numbers: two-digit years take a value to subtract, four-digit
  // years a pivot year. Only the number that belongs to the chosen way is written.
  if (c.AD2000) return ParamNum("OPT-ADYY", c.ADYY, "年から引く値(和暦変換) - 標準値 = 88(平成)");
  return ParamNum("OPT-ADYY1900", c.ADYY1900,
                  "基準年 (年が以上の場合1900年を足し、未満の場合2000を足す)");
}

// Picks the target keys from format, source kind and direction. Format 2 from kPtos gives FF, EV,
// MF, SN on export and drops EV on import. FF goes with kPtos alone. A pair without a list returns
// false, so a new combination has to be added here before it can be written.
bool Writer::Target() {
  const bool ex = export_;
  std::vector<const char*> k;
  const bool ptos = kind_ == Kind::kPtos, lf = kind_ == Kind::kLanfile, lp = kind_ == Kind::kLanplan,
             lw = kind_ == Kind::kRerarid;
  switch (fmt_) {
    case 1:
      if (lf) k = ex ? std::vector<const char*>{"WJ", "MF"} : std::vector<const char*>{"MF"};
      else if (lp) k = ex ? std::vector<const char*>{"WJ", "MF", "KM", "MK", "WD"} : std::vector<const char*>{"MF", "KM", "MK"};
      else if (ptos) k = ex ? std::vector<const char*>{"FF", "WJ", "MF"} : std::vector<const char*>{"FF", "MF"};
      else return false;
      break;
    case 2:
      if (lf) k = ex ? std::vector<const char*>{"EV", "MF", "SN"} : std::vector<const char*>{"MF", "SN"};
      else if (lp) k = ex ? std::vector<const char*>{"EV", "MF", "SN", "MK"} : std::vector<const char*>{"MF", "SN", "MK"};
      else if (ptos) k = ex ? std::vector<const char*>{"FF", "EV", "MF", "SN"} : std::vector<const char*>{"FF", "MF", "SN"};
      else return false;
      break;
    case 3:
      if (!lf && !ptos) return false;
      if (ptos) k.push_back("FF");
      k.push_back("MF");
      k.push_back("TBL");
      if (ex) k.push_back("AV");
      break;
    case 4:
      if (!lf && !ptos) return false;
      if (ptos) k.push_back("FF");
      k.push_back("MF");
      break;
    case 5:
      if (!lf && !lp && !ptos) return false;
      if (ptos) k.push_back("FF");
      for (const char* x : {"MF", "DQ", "SV"}) k.push_back(x);
      if (ex) k.push_back("SP");
      break;
    case 6:
      if (!lf && !ptos) return false;
      if (ptos) k.push_back("FF");
      for (const char* x : {"MF", "CH", "CL"}) k.push_back(x);
      break;
    case 7:
      if (!lf && !ptos) return false;
      if (ptos) k.push_back("FF");
      for (const char* x : {"MF", "MR"}) k.push_back(x);
      break;
    case 8:
      if (ptos) k = ex ? std::vector<const char*>{"MF", "ES", "CL"} : std::vector<const char*>{"MF"};
      else if (lw) k = ex ? std::vector<const char*>{"MF", "AS", "KP", "KI", "CC", "HK"}
                          : std::vector<const char*>{"MF", "PS", "PH", "IH", "MG", "PL", "TS", "LS", "KI"};
      else return false;
      break;
    case 9:
      if (!ptos) return false;
      k = {"MF"};
      break;
    case 10:
      if (!lw) return false;
      k = ex ? std::vector<const char*>{"JV", "MF", "HK"} : std::vector<const char*>{"MF"};
      break;
    case 11:
      if (!lw || !ex) return false;
      k = {"MF", "KI", "HK"};
      break;
    case 12:
      if (!lw || ex) return false;
      k = {"MF"};
      break;
    case 13:
    case 14:
      if (kind_ != Kind::kSul && kind_ != Kind::kBasic) return false;
      k = {"MF"};
      break;
    case 15:
      // Families 0x81 and 0x87 both map to kPtos, so the family has to be tested as well to keep
      // this format to 0x87.
      if (!ptos || !ex || family_ != 0x87) return false;
      k = {"FF", "CD", "CF", "IR2", "IB2"};
      break;
    default:
      return false;
  }
  return Sequence(k);
}

// Writes the source keys of one pass. Keys that hold for the whole job appear in pass 0 only; the
// entry's own name, such as DN, IF or BN, is written again in each pass over a list.
bool Writer::Source(int pass) {
  const bool p1 = pass == 0, imp = !export_;
  const bool mflag = p_.multiFile != 0;
  // A key whose condition is false counts as written, so it does not break the && chains. These
  // chains write lines as they are evaluated from left to right: swapping two operands swaps lines
  // in the macro.
  auto key = [&](bool cond, const char* k) { return !cond || Key(k); };
  switch (kind_) {
    case Kind::kLanfile:
      if (standard_)
        return key(p1, "FD") && key(p1, "PD") && (!p1 || ListBegin()) && Key("DN");
      return Key("MDN") && Key("DN") && Key("MIF");
    case Kind::kLanplan:
      if (standard_) {
        if (!key(p1, "ID") || !key(p1 && imp, "PV")) return false;
        // An import of several files names no single source file, so the IF line is left out.
        if (imp && mflag) return true;
        return (!p1 || ListBegin()) && Key("IF");
      }
      return key(!(imp && mflag), "MIF") && key(p1 && imp, "PV");
    case Kind::kRerarid:
      return key(p1, standard_ ? "BD" : "MIF") && key(p1 && imp, "WV") && (!p1 || ListBegin()) &&
             Key("BN");
    case Kind::kPtos:
      if (standard_)
        return key(p1, "ID") && key(p1 && fmt_ != 9, "KC") && key(p1 && imp, "IR") &&
               key(p1 && imp, "IB") && (!p1 || (imp && mflag) || ListBegin()) && Key("IF");
      return Key("MIF") && key(p1 && fmt_ != 9, "KC") && key(p1, "MIR") && key(p1, "MIB");
    case Kind::kSul:
      if (standard_) {
        if (!key(p1, "ID") || !key(p1, "SF") || !key(p1 && imp, "KC") || !key(p1 && imp, "TT"))
          return false;
        if (imp && mflag) return true;
        return (!p1 || ListBegin()) && Key("SM");
      }
      return Key("MIF") && key(p1 && imp, "KC") && key(p1 && imp, "TT") && Key("SM");
    case Kind::kBasic:
      return key(p1, standard_ ? "ID" : "MIF") && (!p1 || ListBegin()) && Key("BF");
    case Kind::kNone:
      break;
  }
  return false;
}

// Copies the next selected entry of the list into the working copy.
bool Writer::NextEntry() {
  // Looks for the next selected entry from next_ on and moves next_ past it before returning, so
  // no entry is taken twice. When none is left it returns false and the block keeps the name it
  // had.
  switch (kind_) {
    case Kind::kLanfile: {
      for (; next_ < kLfEntries; ++next_) {
        const lfselent_s& e = b_.lf->ent[next_];
        if (!e.selected) continue;
        std::memcpy(p_.DN, e.name, 8);
        // The list name is 8 bytes and may fill them all; the ninth byte of DN ends it.
        p_.DN[8] = 0;
        ++next_;
        return true;
      }
      return false;
    }
    case Kind::kRerarid: {
      for (; next_ < kLwEntries; ++next_) {
        const lwselent_s& e = b_.lw->ent[next_];
        if (!e.selected) continue;
        std::memcpy(p_.BN, e.name, 10);
        p_.BN[10] = 0;
        ++next_;
        return true;
      }
      return false;
    }
    default:
      for (; next_ < kFilNames; ++next_) {
        if (b_.fil->sel[next_] != '1') continue;
        const char* n = b_.fil->name[next_];
        // SM and BF get 8 bytes without a NUL, which suits their width of 8 in the text table. IF
        // has room for one after 17 bytes.
        if (fmt_ == 13) std::memcpy(p_.SM, n, 8);
        else if (fmt_ == 14) std::memcpy(p_.BF, n, 8);
        else {
          std::memcpy(p_.IF, n, 17);
          p_.IF[17] = 0;
        }
        ++next_;
        return true;
      }
      return false;
  }
}

bool Writer::Build(bool newFile, Text* out) {
  code_ = p_.PG;
  // The code packs the job: top byte family, low byte format, 0x00100000 for export, 0x80000000
  // for a conversion. 0x81100002 is thus an export to format 2 from family 0x81, kind kPtos.
  family_ = code_ >> 24;
  fmt_ = code_ & 0xFF;
  export_ = (code_ & 0x00100000u) != 0;
  standard_ = o_.IBMFLG == '0';
  const bool conversion = (code_ & 0x80000000u) != 0;
  name_ = env_.programName ? env_.programName(code_) : std::string();
  switch (family_) {
    case 0x81: case 0x87: kind_ = Kind::kPtos; break;
    case 0x82: kind_ = Kind::kLanfile; break;
    case 0x83: kind_ = Kind::kLanplan; break;
    case 0x84: kind_ = Kind::kRerarid; break;
    // This family covers two kinds of source, which only the format tells apart.
    case 0x85: kind_ = fmt_ == 13 ? Kind::kSul : fmt_ == 14 ? Kind::kBasic : Kind::kNone; break;
    default: kind_ = Kind::kNone; break;
  }
  if (!conversion) kind_ = Kind::kNone;

  // A list is walked only for exports; an import with the same flag set leaves the source name out
  // instead, in Source.
  multi_ = o_.IBMFLG != '1' && p_.multiFile == 1 && export_ && kind_ != Kind::kNone;
  if (multi_) {
    if (kind_ == Kind::kLanfile && b_.lf) listSize_ = b_.lf->count, passes_ = b_.lf->selCount;
    else if (kind_ == Kind::kRerarid && b_.lw) listSize_ = b_.lw->count, passes_ = b_.lw->selCount;
    else if (b_.fil) listSize_ = b_.fil->count, passes_ = b_.fil->selCount;
    else multi_ = false;
  }
  // A list of 5 entries with 2 selected gives listSize_ 5 and passes_ 2. Without a list both are
  // 1, which also drops the begin and end lines.
  if (!multi_) listSize_ = passes_ = 1;

  cur_ = &out->header;
  // The prologue belongs to the macro and not to the job: an appended job runs under the one
  // already in the file, so neither these lines nor the log setting are repeated.
  if (newFile) {
    for (const char* l : {"Dim LastError As Long", "", "ScreenON", "", "LastError= ConvBegin",
                          "If LastError <> SUCCESS Then GoTo ExitMacro", ""})
      Line(l);
    if (Byte(p_, kMacroLog)) {
      std::string log = FieldAt(p_, kMacroLogFile, 256), q;
      // LOG is tested before the Kill line is written, so a deletion never stands in the text
      // without the setting that follows it.
      if (!Quote(log, &q) || !Known("LOG")) return false;
      LineComment("Kill \"" + q + "\"", "ﾛｸﾞﾌｧｲﾙの削除");
      if (!Param("LOG", log, "ﾛｸﾞﾌｧｲﾙの設定")) return false;
    }
  }
  cur_ = &out->job;
  Line("");
  Line("'" + std::string(39, '-'));
  Line("' " + name_);
  // The question spans two lines joined by the trailing underscore, and any answer but Yes jumps
  // to the trailer. The program name goes inside a string there, hence the doubled quotes.
  if (Byte(p_, kMacroConfirm)) {
    std::string q;
    if (!Quote(name_, &q)) return false;
    Line("");
    Line("If MsgBox(\"" + q + " を開始します。\"+Chr(13)+ _");
    Line(std::string(10, ' ') + "\"よろしいですか？\",vbYesNo+vbQuestion) <> vbYes Then GoTo ExitMacro");
  }
  Line("");
  if (!Param("DSP", Byte(p_, kMacroShowScreen) ? "表示" : "非表示", "ﾏｸﾛ変換時画面表示 - 非表示 / 表示"))
    return false;
  if (!Options()) return false;
  Line("");
  // Only the low digit of the family counts here, so 0x81 is treated as 1 and 0x14 as 4. A GC of 0
  // writes neither GF nor GC.
  const uint32_t fam4 = (code_ >> 24) & 0x0F;
  if (p_.GC != 0 && (fam4 == 1 || fam4 == 2 || fam4 == 3 || fam4 == 4 || fam4 == 7)) {
    Line("' 特殊漢字設定");
    if (!Key("GF") || !Key("GC")) return false;
    Line("");
  }

  int pass = 0;
  do {
    // Must come before the source keys, which read the name from the block. The result is not
    // tested, so selCount has to agree with the selected flags: a call that finds nothing would
    // leave the previous name to be written again.
    if (multi_) NextEntry();
    if (pass == 0) {
      std::string pg = env_.pg ? env_.pg(code_) : std::string("????");
      if (!Param("PG", pg, name_)) return false;
    }
    if (!conversion) {
      const uint32_t low = code_ & 0xFF;
      // Family 0x14 without the export bit takes these two keys whatever its low byte; the other
      // jobs are told apart by the low byte alone.
      if ((code_ & 0xFF100000u) == 0x14000000u) {
        if (!Sequence({"FD", "DN"})) return false;
      } else {
        std::vector<const char*> k;
        switch (low) {
          case 0x21: k = {"ID"}; break;
          case 0x22:
            k = {"TM"};
            // The field file is named only when TM is 2, the value written as YES; otherwise the
            // macro has no FF line.
            if (p_.TM == 2) k.push_back("FF");
            for (const char* x : {"ID", "IF", "KC", "ES", "TSR", "BR"}) k.push_back(x);
            break;
          case 0x23: k = {"ID", "IF", "DC", "DD"}; break;
          case 0x24: k = {"ID", "IF", "CD", "CF"}; break;
          case 0x25: k = {"ID", "IF", "NF"}; break;
          case 0x26: k = {"ID", "IF"}; break;
          case 0x27: k = {"ID", "IF", "IR", "IB", "RC"}; break;
          case 0x28: k = {"ID", "SL", "VI", "OI"}; break;
          case 0x29: k = {"ID", "CD"}; break;
          case 0x2A: k = {"ID"}; break;
          case 0x2B: k = {"BD", "VN"}; break;
          case 0x41: k = {"ID", "SF"}; break;
          case 0x42: case 0x43: k = {"ID", "SF", "SM"}; break;
          case 0x44: k = {"ID", "SF"}; break;
          case 0x45: k = {"ID", "SF", "FT", "SC"}; break;
          case 0x61: case 0x64: k = {"ID"}; break;
          case 0x62: case 0x63: k = {"ID", "BF"}; break;
          case 0x65: k = {"ID", "SS"}; break;
          case 0x81: case 0x82: k = {"FF"}; break;
          case 0x83: k = {"GF", "GM"}; break;
          default: return false;
        }
        if (!Sequence(k)) return false;
      }
    } else {
      if (kind_ == Kind::kNone) return false;
      // The target lengths of the rewrite have no field for communication data.
      if (fmt_ == 15 && !standard_) return false;
      // The target is the same for all entries, so it is written once, after PG and before the
      // first source key.
      if (pass == 0 && !Target()) return false;
      if (!Source(pass)) return false;
    }
    // The body runs once even if nothing is selected; the job then carries the name already in the
    // block.
    ++pass;
  } while (pass < listSize_ && pass < passes_);

  if (listSize_ > 1) {
    LineComment("Call ConvParam(PRM_END,\"\")", "複数指定(終了)");
    Line("");
  }
  // Formats 1 and 2 of family 0x83 limit the job by cells, SH to SO, while the other conversions
  // with a range use rows, SR to ER. An import of format 1 gets the cells but no HS.
  const bool lpOut12 = family_ == 0x83 && (fmt_ == 1 || fmt_ == 2);
  if (conversion) {
    if (family_ == 0x81 || (family_ == 0x87 && export_) || family_ == 0x82 || family_ == 0x85 ||
        (family_ == 0x83 && fmt_ == 5)) {
      if (!Key("SR") || !Key("ER")) return false;
    } else if (lpOut12) {
      if (!Key("SH") || !Key("SO")) return false;
      if ((export_ || fmt_ == 2) && !Key("HS")) return false;
    }
  }
  // The duplicate rule applies to every conversion and to job 0x24, which also has a target, CD
  // and CF.
  if (conversion || (code_ & 0xFF) == 0x24) {
    if (!Key("DM")) return false;
  }
  // Only exports name a viewer. A number outside 1 to 9 is passed over instead of refusing the
  // job, and the test also keeps the index inside kViewers.
  if (p_.SHELL != 0 && (code_ & 0x00100000u) && p_.SHELL >= 1 && p_.SHELL <= 9) {
    if (!Param("SHELL", kViewers[p_.SHELL - 1], "変換後に内容を確認する")) return false;
  }
  if (Byte(p_, kMacroInputDialog)) {
    Line("");
    Line("if ConvInput(INP_DIALOG) = vbCancel Then Goto ExitMacro");
  }
  Line("");
  // Each job starts itself and leaves for the trailer on failure, so in a macro with several jobs
  // a failed one also skips those after it.
  Line("LastError = ConvStart");
  Line("If LastError <> SUCCESS Then GoTo ExitMacro");
  Line("");
  return true;
}

// A file that does not exist counts as success with an empty text. Any other open or read error
// returns false, which keeps WriteMacro from replacing a macro it could not read.
bool ReadWhole(const char* name, std::string* out, bool* exists) {
  out->clear();
  *exists = false;
  osfile::Handle h = osfile::Open(name, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) {
    const uint32_t e = osfile::LastError();
    return e == osfile::kErrFileNotFound || e == osfile::kErrPathNotFound;
  }
  *exists = true;
  char buf[65536];
  uint32_t done = 0;
  bool ok = true;
  for (;;) {
    if (!osfile::Read(h, buf, sizeof buf, &done)) { ok = false; break; }
    // A successful read of 0 bytes marks the end of the file.
    if (done == 0) break;
    out->append(buf, done);
  }
  osfile::Close(h);
  return ok;
}

}  // namespace

// The label is the target of every GoTo in the jobs. SplitForAppend finds the trailer by a line
// starting with ExitM and a closing ConvEnd line, so a change of either word here must be matched
// there.
const char kTrailer[] =
    "ExitMacro:\r\nIf LastError <> SUCCESS Then ConvMessage(LastError)\r\n\r\nConvEnd\r\n";

bool BuildJob(Blocks& b, const Env& env, bool newFile, Text* out) {
  *out = Text{};
  // Returns before any line is made when a block is missing. After a false from Build, out may
  // hold part of a job and must not be used.
  if (!b.work || !b.opt) return false;
  Writer w(b, env);
  return w.Build(newFile, out);
}

// Splits a macro around its trailer so that a job fits in between. Line A, then ExitMacro:,
// ConvEnd and Sub X give before = A and after = Sub X, each ending in CR LF; the old trailer is
// dropped because WriteMacro adds a new one. Without a trailer the whole text is before.
AppendSplit SplitForAppend(const std::string& old) {
  AppendSplit s;
  size_t pos = 0;
  size_t trailer = std::string::npos;
  while (pos < old.size()) {
    size_t end = old.find_first_of("\r\n", pos);
    // CR LF is one line end of two bytes, a lone CR or LF one of a single byte; next is where the
    // following line begins.
    size_t next = end == std::string::npos ? old.size()
                  : (old[end] == '\r' && end + 1 < old.size() && old[end + 1] == '\n') ? end + 2
                                                                                          : end + 1;
    const std::string line = old.substr(pos, (end == std::string::npos ? old.size() : end) - pos);
    if (trailer == std::string::npos) {
      // Matches at the start of a line only, so the GoTo ExitMacro statements of the jobs are not
      // taken for the label. The first match counts.
      if (line.compare(0, 5, "ExitM") == 0) trailer = pos;
    } else if (TrimRightMb(line) == "ConvEnd") {
      s.after = old.substr(next);
      break;
    }
    pos = next;
  }
  s.before = old.substr(0, trailer == std::string::npos ? old.size() : trailer);
  // Without a closing line end the first line of the new job would be joined to the last old one.
  if (!s.before.empty() && s.before.back() != '\n' && s.before.back() != '\r') s.before += kCrLf;
  if (!s.after.empty() && s.after.back() != '\n' && s.after.back() != '\r') s.after += kCrLf;
  return s;
}

// Returns 1 when the macro stands in place and 0 on any failure. newFile not 0 replaces the
// content outright; 0 keeps the old jobs and adds this one behind them.
int WriteMacro(const char* fileName, int newFile, Blocks& b, const Env& env) {
  if (!fileName || !*fileName) return 0;
  std::string old;
  bool exists = false;
  if (!newFile && !ReadWhole(fileName, &old, &exists)) return 0;
  Text t;
  if (!BuildJob(b, env, newFile != 0, &t)) return 0;
  std::string all;
  if (newFile) {
    all = t.header + t.job + kTrailer;
  } else {
    AppendSplit s = SplitForAppend(old);
    all = s.before + t.job + kTrailer + s.after;
  }
  // The text goes to a file beside the macro and is moved over it only when complete, so a failed
  // write leaves the old macro as it was.
  const std::string tmp = std::string(fileName) + ".~mc";
  osfile::Handle h = osfile::Open(tmp.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return 0;
  uint32_t done = 0;
  // A write that stores fewer bytes than asked counts as a failure even if the call itself
  // succeeded.
  bool ok = osfile::Write(h, all.data(), static_cast<uint32_t>(all.size()), &done) &&
            done == all.size();
  // The call stands left of && ok on purpose: flush and close then run even after a failed write,
  // and the handle is not left open.
  ok = osfile::Flush(h) && ok;
  ok = osfile::Close(h) && ok;
  if (ok) ok = osfile::MoveOver(tmp.c_str(), fileName);
  if (!ok) osfile::Remove(tmp.c_str());
  return ok ? 1 : 0;
}

// Lists key and text pairs for the keys with a closed set of values. A key occurs once for each of
// its values, and KI with LINE appears twice, as both KI tables have it. The pairs below the loops
// are typed by hand and must follow Options and Build.
std::vector<std::pair<std::string, std::string>> FixedValues() {
  std::vector<std::pair<std::string, std::string>> v;
  for (const EnumKey& k : EnumKeys())
    for (const EnumValue& e : k.values) v.emplace_back(k.key, e.text);
  for (const EnumValue& e : KiRtf().values) v.emplace_back("KI", e.text);
  for (const OptFixed* f : {&kOptIbmflg, &kOptPtosHdd, &kOptEofwrt, &kOptFat256, &kOptFatjis,
                            &kOptDcod0, &kOptDcod1, &kOptDkchg, &kOptItype, &kOptTrkflg, &kOptCldflg})
    v.emplace_back(f->key, f->value);
  v.emplace_back("OPT-AD2000", "２桁");
  v.emplace_back("OPT-AD2000", "４桁");
  v.emplace_back("DSP", "表示");
  v.emplace_back("DSP", "非表示");
  for (const char* s : kViewers) v.emplace_back("SHELL", s);
  return v;
}

// The counterpart to FixedValues: keys whose value is free text, a number or a drive. The names in
// the last loop are in no table because the Writer passes them straight to Param or ParamNum; a
// new key of that sort has to be added by hand.
std::vector<std::string> FreeKeys() {
  std::vector<std::string> v;
  for (const TextKey& t : TextKeys()) v.push_back(t.key);
  for (const NumKey& n : NumKeys()) v.push_back(n.key);
  for (const DriveKey& d : DriveKeys()) v.push_back(d.key);
  for (const char* k : {"PG", "LOG", "OPT-HDD_NO", "OPT-IBM_RECSIZ", "OPT-IBM_BLKSIZ",
                        "OPT-SKIP_SCT", "OPT-ADYY", "OPT-ADYY1900"})
    v.push_back(k);
  return v;
}

}  // namespace macro
