// The name tables of the judgement's answers, kept as constant data with their counts beside
// them, and one accessor per column. Every index from outside is bounded: outside a table a
// name is "不明" or empty, a letter '0', a number 0.
#include <cstdio>
#include <cstring>

#include "judgekit/internal.h"

namespace judgekit {
namespace {

// Indexed by judge type. A "\r" inside a text splits it into two display parts, so types 16, 17,
// 19 and 20 already carry their own second part, and getFdTypeJudge adds a sub name only for types
// whose text leaves it out. Reordering entries would change the name of every judge type moved.
const char* const kJudgeNameTexts[kJudgeNames] = {
    "不明",  // 0
    "ＲＵＰＯ ５０",  // 1
    "ＲＵＰＯ ５５",  // 2
    "ＲＵＰＯ ７０",  // 3
    "ＲＵＰＯ ８０",  // 4
    "ＲＵＰＯ",  // 5
    "トスワード",  // 6
    "トスワード",  // 7
    "ＯＡＳＹＳ",  // 8
    "ＯＡＳＹＳ",  // 9
    "ＯＡＳＹＳ",  // 10
    "文豪ｍｉｎｉ５ タイプ１",  // 11
    "文豪ｍｉｎｉ５ タイプ２",  // 12
    "文豪ｍｉｎｉ７ タイプ１",  // 13
    "文豪ｍｉｎｉ７ タイプ２",  // 14
    "ビジネス文豪",  // 15
    "ビジネス文豪\rシステムフロッピー",  // 16
    "ビジネス文豪\r編集フロッピー",  // 17
    "ビジネス文豪",  // 18
    "ビジネス文豪\rシステムフロッピー",  // 19
    "ビジネス文豪\r編集フロッピー",  // 20
    "パーソナル書院",  // 21
    "パーソナル書院\rシステムフロッピー",  // 22
    "ビジネス書院",  // 23
    "リポート・ワードパル",  // 24
    "リポート・ワードパル",  // 25
    "リポート・ワードパル",  // 26
    "リポート・ワードパル",  // 27
    "キヤノワードα／ＣＷ",  // 28
    "キヤノワードα／ＣＷ",  // 29
    "キヤノワード 専用保存形式",  // 30
    "キヤノワード 共通保存形式",  // 31
    "キヤノワード",  // 32
    "旧キヤノワード ５インチ２Ｄ",  // 33
    "サンワード・ワープロ博士\rワープロエース",  // 34
    "サンワード・ワープロ博士\rワープロエース",  // 35
    "ワードバンク",  // 36
    "ワードバンク",  // 37
    "ワードバンク",  // 38
    "Ｎ５２００ ＬＡＮＷＯＲＤ",  // 39
    "Ｎ５２００ ＬＡＮＰＬＡＮ",  // 40
    "Ｎ５２００ ＬＡＮＦＩＬＥ",  // 41
    "ＭＳ－ＤＯＳ",  // 42
    "Ｎ８８－ＢＡＳＩＣ",  // 43
    "Ｎ５２００／ＩＢＭフォーマット\rシーケンシャルファイル",  // 44
    "ＣＰ／Ｍ フォーマット",  // 45
    "Ｕ１－ＰＲＯ・スララ",  // 46
    "パナワード",  // 47
    "ＭＳ－ＤＯＳ",  // 48
    "特許JIS 10/40形式\rIBMフォーマット（東芝形式）",  // 49
    "ＲＵＰＯ",  // 50
    "トスワード３０００",  // 51
    "ビジネス書院\rパーソナル書院ビジネスフォーマット",  // 52
    "トスワード３０００",  // 53
    "カシオワード・Ｄａｒｗｉｎ",  // 54
    "カシオワード・Ｄａｒｗｉｎ",  // 55
    "キヤノワードＮＸ／Ｊ",  // 56
    "文豪ＪＸ",  // 57
    "Ｕ１－ＰＲＯ・スララ",  // 58
    "Ｍａｃｉｎｔｏｓｈ",  // 59
    "キヤノワードＮＸ／Ｊ",  // 60
    "キヤノワードＮＸ／Ｊ",  // 61
    "カシオワード・Ｄａｒｗｉｎ",  // 62
};
// Each row pairs a long name with the sub type that get_subTypeJug_subType hands out. The row
// number is neither a judge type nor a sub type: row 20 is the ＯＡＳＹＳ entry for sub type 1, while
// rows 8 to 19 hold sub types 2 to 13. Row 0 doubles as the answer of LongNameRow for a row
// outside the table.
const LongName kLongNameRows[kLongNames] = {
    {"不明", 0, 42},  // 0
    {"ＲＵＰＯ５０シリーズ", 2, 42},  // 1
    {"ＲＵＰＯ５５シリーズ", 3, 42},  // 2
    {"ＲＵＰＯ７０シリーズ", 4, 42},  // 3
    {"ＲＵＰＯ８０シリーズ", 5, 42},  // 4
    {"ＲＵＰＯ JW-85/88/90/95/98/100* , JW-200/300", 6, 44},  // 5
    {"トスワード JW-500D～830D,1000AI", 2, 42},  // 6
    {"トスワード ＪＷ－３～８ＤⅡ", 3, 42},  // 7
    {"ＯＡＳＹＳシリーズ", 2, 42},  // 8
    {"ＯＡＳＹＳシリーズ", 3, 42},  // 9
    {"ＯＡＳＹＳシリーズ", 4, 42},  // 10
    {"ＯＡＳＹＳシリーズ", 5, 42},  // 11
    {"ＯＡＳＹＳシリーズ", 6, 42},  // 12
    {"ＯＡＳＹＳシリーズ", 7, 42},  // 13
    {"ＯＡＳＹＳシリーズ", 8, 42},  // 14
    {"ＯＡＳＹＳシリーズ", 9, 42},  // 15
    {"ＯＡＳＹＳシリーズ", 10, 42},  // 16
    {"ＯＡＳＹＳシリーズ", 11, 42},  // 17
    {"ＯＡＳＹＳシリーズ", 12, 42},  // 18
    {"ＯＡＳＹＳシリーズ", 13, 42},  // 19
    {"ＯＡＳＹＳシリーズ", 1, 42},  // 20
    {"文豪ｍｉｎｉ５シリーズ", 1, 42},  // 21
    {"文豪ｍｉｎｉ７シリーズ", 0, 42},  // 22
    {"文豪５Ｎ/５Ｖ/７Ｄ/３Ｖｼﾘｰｽﾞ TYPE 1", 2, 42},  // 23
    {"文豪５Ｎ/５Ｖ/７Ｄ/３Ｖｼﾘｰｽﾞ TYPE 2", 3, 42},  // 24
    {"文豪３/５/７/８Ｍ,３ＶⅡ-ＥＸｼﾘｰｽﾞ  TYPE 1", 4, 42},  // 25
    {"文豪３/５/７/８Ｍ,３ＶⅡ-ＥＸｼﾘｰｽﾞ  TYPE 2", 5, 42},  // 26
    {"文豪 システムフロッピー", 1, 42},  // 27
    {"文豪 編集フロッピー", 1, 42},  // 28
    {"パーソナル書院　ＷＤ，Ａシリーズ", 0, 48},  // 29
    {"パーソナル書院　システムフロッピー", 0, 48},  // 30
    {"書院　WD04000/5000/6000 シリーズ", 0, 43},  // 31
    {"リポート３００以下（ワードパル１７以下）", 2, 42},  // 32
    {"リポート４５０以上（ワードパル１８以上）", 3, 42},  // 33
    {"リポート1100/1200（ワードパル150/155）", 4, 42},  // 34
    {"リポート（ワードパル）３．５インチタイプ", 1, 42},  // 35
    {"キヤノワードα/ＣＷ ３．５インチタイプ", 1, 50},  // 36
    {"キヤノワードα/ＣＷ ３．５インチタイプ 専用", 2, 50},  // 37
    {"キヤノワードα/ＣＷ ３．５インチタイプ　共通", 3, 50},  // 38
    {"キヤノワードα/ＣＷ ３．５インチタイプ 共通", 3, 50},  // 39
    {"キヤノワード３．５インチタイプ　α１ 専用", 4, 42},  // 40
    {"キヤノワードＣＷ３０～８０シリーズ", 5, 42},  // 41
    {"パーソナルタイプのサンワード・ワープロエース", 0, 44},  // 42
    {"ワードバンク PWP-800 以上のF/FX/L/LX/LXT", 2, 42},  // 43
    {"ワードバンク　Ｇ", 3, 42},  // 44
    {"ワードバンク", 1, 42},  // 45
    {"ＬＡＮＷＯＲＤまたは、文豪１０～１３Ｎ", 0, 42},  // 46
    {"ＬＡＮＰＬＡＮ", 0, 42},  // 47
    {"ＬＡＮＦＩＬＥ", 0, 42},  // 48
    {"ＭＳ－ＤＯＳ", 0, 42},  // 49
    {"Ｎ８８－ＢＡＳＩＣ", 0, 42},  // 50
    {"ＩＢＭフォーマット", 0, 42},  // 51
    {"ＣＰ／Ｍ", 0, 42},  // 52
    {"Ｕ１－ＰＲＯ", 0, 34},  // 53
    {"パナワード", 1, 42},  // 54
    {"ＤＯＳ＿Ｖ", 0, 42},  // 55
    {"ＲＵＰＯ JW-06P", 7, 42},  // 56
    {"トスワード ＪＷ－３０００ シリーズ", 4, 42},  // 57
    {"書院　WD4000/5000/6000 シリーズ", 0, 42},  // 58
    {"カシオワード　HW,HW-G シリーズ", 0, 42},  // 59
    {"カシオワード　HW,HW-G シリーズ", 0, 42},  // 60
    {"キヤノワードＮＸ／Ｊシリーズ３．５インチタイプ", 0, 48},  // 61
    {"文豪ＪＸシリーズ", 0, 42},  // 62
    {"Ｕ１－ＰＲＯ", 0, 32},  // 63
    {"Ｍａｃｉｎｔｏｓｈ", 0, 42},  // 64
    {"キヤノワードＮＸ／Ｊシリーズ３．５インチタイプ", 0, 48},  // 65
    {"キヤノワードＮＸ／Ｊシリーズ３．５インチタイプ", 0, 48},  // 66
    {"カシオワード", 0, 12},  // 67
};
// Indexed by the medium value of a judgement. Entry 0 is empty, so a result without a medium reads
// the same as an index outside the table.
const char* const kMediaNameTexts[kMediaNames] = {
    "",  // 0
    "3.5ｲﾝﾁ 1DD",  // 1
    "3.5ｲﾝﾁ 2DD",  // 2
    "3.5ｲﾝﾁ 2HD",  // 3
    "3.5ｲﾝﾁ 2DD/2HD",  // 4
    "5ｲﾝﾁ2D",  // 5
    "5ｲﾝﾁ2DD",  // 6
    "5ｲﾝﾁ2HD",  // 7
    "5ｲﾝﾁ2DD/2HD",  // 8
    "3.5/5ｲﾝﾁ2DD",  // 9
    "3.5/5ｲﾝﾁ2HD",  // 10
    "8ｲﾝﾁ2D",  // 11
    "2HD",  // 12
    "2DD",  // 13
    "2D",  // 14
    "2HD(1.2MB) 512 ﾊﾞｲﾄ/ｾｸﾀ",  // 15
    "2HD(1.2MB) 1024 ﾊﾞｲﾄ/ｾｸﾀ",  // 16
    "2DD(640KB) 8ｾｸﾀﾌｫｰﾏｯﾄ",  // 17
    "2DD(720KB) 9ｾｸﾀﾌｫｰﾏｯﾄ",  // 18
    "2HD 1.44MB",  // 19
    "2HD 1.6MB",  // 20
    "32MB",  // 21
    "120MB",  // 22
    "240MB",  // 23
    "大容量",  // 24
    "CD-ROM",  // 25
};
// Indexed by the FD type that kMedium gives for a medium. For example medium 18, the 720KB one,
// has FD type 3, which is the 9 sector entry here.
const char* const kFdTypeNameTexts[kFdTypeNames] = {
    "不明",  // 0
    "２ＤＤ",  // 1
    "２ＨＤ",  // 2
    "２ＤＤ 9ｾｸﾀ",  // 3
    "２ＨＣ",  // 4
    "２ＨＤ 1.44MB",  // 5
    "１ＤＤ",  // 6
    "２Ｄ",  // 7
};
// Each row is a judge type and its wp type, the index into kWpNameTable. Row and judge type agree
// only up to 48: row 49 holds type 50, and type 49 sits in row 61. Type 30 appears twice, in rows
// 30 and 55, with the same wp type 4. Code must therefore go through the judgeType column and not
// use a judge type as a row.
const WpJudgeRow kWpJudge[kWpJudgeRows] = {
    {0, 36}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 3}, {9, 3}, {10, 3}, {11, 7}, {12, 14}, {13, 8}, {14, 8}, {15, 9}, {16, 9}, {17, 9}, {18, 9}, {19, 9}, {20, 9}, {21, 5}, {22, 5}, {23, 6}, {24, 11}, {25, 11}, {26, 11}, {27, 11}, {28, 4}, {29, 4}, {30, 4}, {31, 4}, {32, 4}, {33, 4}, {34, 26}, {35, 26}, {36, 25}, {37, 25}, {38, 25}, {39, 10}, {40, 23}, {41, 24}, {42, 27}, {43, 30}, {44, 28}, {45, 31}, {46, 13}, {47, 13}, {48, 29}, {50, 1}, {51, 34}, {52, 6}, {53, 34}, {54, 15}, {55, 15}, {30, 4}, {57, 18}, {58, 13}, {59, 35}, {60, 17}, {61, 17}, {49, 32}, {62, 15}, {64, 36},
};
// Searched from the top by getFdBaitaiToKasira, so order matters where a type repeats: type 30 is
// listed first with 'C' and later with '0', and the search answers 'C'. Moving the later row up
// would change that answer.
const KasiraRow kKasira[kKasiraRows] = {
    {0, '0'}, {1, '0'}, {2, '0'}, {3, '0'}, {4, '0'}, {5, 'R'}, {6, 'T'}, {7, 'T'}, {8, 0xC9}, {9, 0xC9}, {10, 0xC9}, {11, 'N'}, {12, 'G'}, {13, 'B'}, {14, 'B'}, {15, 'U'}, {16, '0'}, {17, '0'}, {18, 'U'}, {19, '0'}, {20, '0'}, {21, 'S'}, {22, '0'}, {23, 'I'}, {24, 'P'}, {25, 'P'}, {26, 'P'}, {27, 'P'}, {28, 'C'}, {29, 'C'}, {30, 'C'}, {31, 'C'}, {32, 'C'}, {33, '0'}, {34, 'K'}, {35, 'K'}, {36, '0'}, {37, '0'}, {38, '0'}, {39, 'L'}, {40, 0xB1}, {41, 0xB6}, {42, 'M'}, {43, '0'}, {44, 0xB4}, {45, '0'}, {46, 'E'}, {47, '0'}, {48, 'M'}, {50, 'R'}, {51, 'X'}, {52, 'I'}, {53, 'X'}, {54, 'Y'}, {55, 'Y'}, {30, '0'}, {57, 0xC3}, {58, 'E'}, {59, 0xBE}, {60, 0xB9}, {61, 0xB9}, {49, 0xCD}, {62, 'Y'},
};
// Leads from a letter code to a wp type, roughly the opposite direction of kKasira: 'R' gives 1,
// ＲＵＰＯ in kWpNameTable. The code 0xB4 has two rows, with 16 and then 28, so a caller that stops at
// the first match gets 16.
const HeadRow kHead[kHeadRows] = {
    {0xCA, 27}, {0xCB, 27}, {'5', 27}, {'4', 27}, {'M', 27}, {'1', 27}, {'D', 27}, {'A', 27}, {'F', 27}, {'R', 1}, {'T', 2}, {0xC9, 3}, {'C', 4}, {'S', 5}, {'I', 6}, {'N', 7}, {'B', 8}, {'U', 9}, {'L', 10}, {'P', 11}, {'W', 12}, {'E', 13}, {'K', 26}, {'Q', 26}, {'J', 27}, {'H', 27}, {'V', 27}, {'!', 27}, {'G', 14}, {'6', 27}, {'X', 34}, {'Y', 15}, {0xB1, 23}, {0xB2, 27}, {0xB3, 27}, {0xB4, 16}, {0xB5, 27}, {0xB6, 24}, {0xB7, 27}, {0xBE, 35}, {0xB9, 17}, {0xC3, 18}, {0xB4, 28}, {0xCD, 32},
};
// Indexed by wp type, the second value in kWpJudge and kHead. Row 0 is the automatic choice and
// row 36 the unknown one, which is why judge type 0 maps to 36 and not to 0. Rows 11 and 12 share
// a name, so a name does not identify a wp type.
const WpNameRow kWpNameTable[kWpNames] = {
    {"自動", 0, 1},  // 0
    {"ＲＵＰＯ", 0, 0},  // 1
    {"トスワード", 0, 0},  // 2
    {"ＯＡＳＹＳ", 0, 0},  // 3
    {"キヤノワードα／ＣＷ", 0, 0},  // 4
    {"パーソナル書院", 0, 1},  // 5
    {"ビジネス書院", 0, 1},  // 6
    {"文豪ｍｉｎｉ５", 0, 0},  // 7
    {"文豪ｍｉｎｉ７", 0, 0},  // 8
    {"ビジネス文豪", 0, 0},  // 9
    {"Ｎ５２００ ＬＡＮＷＯＲＤ", 0, 1},  // 10
    {"リポート・ワードパル", 0, 0},  // 11
    {"リポート・ワードパル", 0, 0},  // 12
    {"Ｕ１－ＰＲＯ・スララ", 0, 1},  // 13
    {"文豪mini５", 0, 0},  // 14
    {"カシオワード・Ｄａｒｗｉｎ", 0, 1},  // 15
    {"Ｎ５２００／ＩＢＭシーケンシャル", 1, 1},  // 16
    {"キヤノワードＮＸ／Ｊ", 1, 1},  // 17
    {"文豪ＪＸ", 1, 1},  // 18
    {"不明7", 1, 1},  // 19
    {"不明8", 1, 1},  // 20
    {"不明9", 1, 1},  // 21
    {"不明10", 1, 1},  // 22
    {"Ｎ５２００ ＬＡＮＰＬＡＮ", 1, 1},  // 23
    {"Ｎ５２００ ＬＡＮＦＩＬＥ", 1, 1},  // 24
    {"ワードバンク", 1, 1},  // 25
    {"サンワード・ワープロ博士・ワープロエース", 1, 1},  // 26
    {"ＭＳ－ＤＯＳ", 1, 1},  // 27
    {"Ｎ５２００／ＩＢＭシーケンシャル", 1, 1},  // 28
    {"ＭＳ－ＤＯＳ", 1, 1},  // 29
    {"Ｎ８８－ＢＡＳＩＣ", 1, 1},  // 30
    {"ＣＰＭ", 1, 1},  // 31
    {"特許JIS 10/40形式\rIBMフォーマット（東芝形式）", 1, 1},  // 32
    {"東レ ＦＸ５００", 1, 1},  // 33
    {"トスワード３０００", 1, 1},  // 34
    {"Ｍａｃｉｎｔｏｓｈ", 1, 1},  // 35
    {"不明", 0, 1},  // 36
};
// Pairs a medium with its FD type. Media 3 and 4 both give FD type 2, so the medium cannot be
// recovered from the FD type. The media names numbered 20 to 25 have no row here.
const MediumRow kMedium[kMediumRows] = {
    {0, 0}, {1, 6}, {2, 1}, {3, 2}, {4, 2}, {5, 7}, {6, 1}, {7, 2}, {8, 2}, {9, 1}, {10, 2}, {11, 2}, {12, 2}, {13, 1}, {14, 7}, {15, 2}, {16, 2}, {17, 1}, {18, 3}, {19, 5},
};
// Indexed by sub type. Entries 1 to 13 match the ＯＡＳＹＳ sub types listed in kLongNameRows; the
// empty entries at both ends yield no text but still count in the table's size.
const char* const kSub_oasys[] = {"", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", "シリーズ", ""};
const char* const kSub_bun5[] = {"", "", "タイプ１", "タイプ２", ""};
const char* const kSub_bun7[] = {"", "", "タイプ１", "タイプ２", ""};
// All the texts are empty, yet the length still matters: SubTableSize reports it as the number of
// sub types of this family.
const char* const kSub_rupo[] = {"", "", "", "", "", "", "", "", ""};
const char* const kSub_tosw[] = {"", "", "", "", "", ""};
// Sub types 2 and 4 both read as TYPE 1, and 3 and 5 as TYPE 2. kLongNameRows tells the two pairs
// apart by their model series in rows 23 to 26.
const char* const kSub_bung[] = {"", "", "ＴＹＰＥ１", "ＴＹＰＥ２", "ＴＹＰＥ１", "ＴＹＰＥ２", ""};
const char* const kSub_ripo[] = {"", "", "", "", "", ""};
const char* const kSub_wpal[] = {"", "", "", "", "", ""};
const char* const kSub_cano[] = {"", "", "", "", "", "", ""};
const char* const kSub_bank[] = {"", "", "", "", ""};
const char* const kSub_pana[] = {"", "", "", ""};

// The families have sub name lists of different lengths, so each list travels with its own entry
// count.
struct SubTable {
  const char* const* names;
  int16_t size;
};
// The count comes from sizeof, so the argument must be the array itself; given a pointer, it would
// measure the pointer instead of the list.
#define JK_SUB(t) {t, static_cast<int16_t>(sizeof(t) / sizeof(t[0]))}
// The order must match the enum below, whose values index this array. A new family needs an entry
// in both places, and the literal 11 in SubTableSize and SubName has to grow with them.
const SubTable kSubTables[] = {JK_SUB(kSub_oasys), JK_SUB(kSub_bun5), JK_SUB(kSub_bun7),
                               JK_SUB(kSub_rupo),  JK_SUB(kSub_tosw), JK_SUB(kSub_bung),
                               JK_SUB(kSub_ripo),  JK_SUB(kSub_wpal), JK_SUB(kSub_cano),
                               JK_SUB(kSub_bank),  JK_SUB(kSub_pana)};
#undef JK_SUB
enum { kOasys, kBun5, kBun7, kRupo, kTosw, kBung, kRipo, kWpal, kCano, kBank, kPana };

// The one bounds test behind the accessors: n is the entry count, so the last valid index is n -
// 1, and a negative index is refused.
bool In(int16_t i, int n) { return i >= 0 && i < n; }

// Copies the terminator along with the text, so an empty text still leaves a valid empty string in
// out. A null out is ignored. No length is passed, so the caller's buffer must hold the whole text
// in bytes, which for these multibyte names is more than the character count.
void Copy(char* out, const char* text) {
  if (out) std::memcpy(out, text, std::strlen(text) + 1);
}

}  // namespace

// Unlike the media and FD type names, which fall back to an empty string, an unlisted judge type
// still gets a visible text.
const char* JudgeName(int16_t t) { return In(t, kJudgeNames) ? kJudgeNameTexts[t] : "不明"; }
const char* MediaName(int16_t m) { return In(m, kMediaNames) ? kMediaNameTexts[m] : ""; }
const char* FdTypeName(int16_t t) { return In(t, kFdTypeNames) ? kFdTypeNameTexts[t] : ""; }
const char* OasysSubName(int16_t s) { return SubName(kOasys, s); }
const char* BungSubName(int16_t s) { return SubName(kBung, s); }
// Returns a reference and so must always name some row; an index outside the table gets row 0, the
// unknown entry with sub type 0.
const LongName& LongNameRow(int16_t row) { return kLongNameRows[In(row, kLongNames) ? row : 0]; }
// This and the next four accessors return the bare first row of constant data without a length.
// The caller must stop at the matching row count, here kMediumRows, and must not free the pointer.
const MediumRow* MediumRows() { return kMedium; }
const WpJudgeRow* WpJudgeRows() { return kWpJudge; }
const HeadRow* HeadRows() { return kHead; }
const WpNameRow* WpNameRows() { return kWpNameTable; }
const KasiraRow* KasiraRows() { return kKasira; }
// Counts every entry, the empty ones included: 15 for kOasys and 4 for kPana. An unknown family
// has size 0.
int16_t SubTableSize(int family) {
  return In(static_cast<int16_t>(family), 11) ? kSubTables[family].size : 0;
}
// An empty result can mean an index outside the list or a listed sub type without a text;
// SubTableSize tells the two apart. The family is tested first because the sub type's limit is
// read from that family's entry.
const char* SubName(int family, int16_t s) {
  if (!In(static_cast<int16_t>(family), 11) || !In(s, kSubTables[family].size)) return "";
  return kSubTables[family].names[s];
}

// The row of a JudgeType in the caller's array, as the accessors index it: 0 to 63 only.
static const JudgeResult* Row(const JudgeResult* results, int16_t judgeType) {
  // A null array and a type outside the range both come back as nullptr, and each caller turns
  // that into its own neutral answer: sub type 0, an empty text, or 1 for "not equal". The array
  // is expected to hold the result for type i at position i.
  if (!results || !In(judgeType, kJudgeRows)) return nullptr;
  return &results[judgeType];
}

}  // namespace judgekit

using namespace judgekit;

extern "C" {

// Builds the name, a "\r" and, for some types, a sub name. Type 15 with sub type 2 gives
// "ビジネス文豪\rＴＹＰＥ１". The caller's buffer must have room for both parts and the terminator.
void getFdTypeJudge(int16_t judgeType, JudgeResult* results, char* out) {
  if (!out) return;
  const JudgeResult* row = Row(results, judgeType);
  const char* name = JudgeName(judgeType);
  // Without a result row the sub type is 0, whose entry is empty in both lists used below, so the
  // name is still written.
  int16_t sub = row ? row->subType : 0;
  // Only these types take their second part from the result. The others end in a bare "\r", so at
  // least one separator is present in the output; a name with its own "\r", such as type 44, then
  // contains two.
  if (judgeType == 8 || judgeType == 9 || judgeType == 10)
    std::sprintf(out, "%s\r%s", name, OasysSubName(sub));
  else if (judgeType == 15 || judgeType == 18)
    std::sprintf(out, "%s\r%s", name, BungSubName(sub));
  else
    std::sprintf(out, "%s\r", name);
}

// Here a missing result gives an empty string, while getFdTypeJudge still writes a name, because
// the medium is known only from the result.
void getFdBaitaiStr(int16_t judgeType, JudgeResult* results, char* out) {
  const JudgeResult* row = Row(results, judgeType);
  Copy(out, row ? MediaName(row->medium) : "");
}

uint8_t getFdBaitaiToKasira(int16_t judgeType) {
  // The first matching row wins, which decides the answer for type 30.
  for (int i = 0; i < kKasiraRows; ++i)
    if (kKasira[i].judgeType == judgeType) return kKasira[i].kasira;
  // Also the letter of several listed types, such as 1 to 4, so '0' does not show that a type is
  // missing from the table.
  return '0';
}

// Answers 0 for a match and 1 otherwise, in the style of strcmp, so it must not be read as a truth
// value. A missing result or a bad row counts as no match. judgeType picks the result, while row
// picks the kMedium entry compared with it.
int16_t fdBaitaiComp(int16_t judgeType, JudgeResult* results, int16_t row) {
  const JudgeResult* r = Row(results, judgeType);
  if (!r || !In(row, kMediumRows)) return 1;
  return r->medium == kMedium[row].medium ? 0 : 1;
}

// Compares the result's own type with the judge type stored in the row, not with the row number: a
// result of type 49 matches at row 61, and one of type 30 matches at rows 30 and 55.
int16_t fdTypeComp(int16_t judgeType, JudgeResult* results, int16_t row) {
  const JudgeResult* r = Row(results, judgeType);
  if (!r || !In(row, kWpJudgeRows)) return 1;
  return r->type == kWpJudge[row].judgeType ? 0 : 1;
}

// Same 0 for equal convention, but value is compared directly with the result's type and no table
// is consulted.
int16_t fd_dataJug_wpNo_comp(int16_t judgeType, JudgeResult* results, int16_t value) {
  const JudgeResult* r = Row(results, judgeType);
  if (!r) return 1;
  return r->type == value ? 0 : 1;
}

int16_t get_fdTypeJug_fdType(int16_t row) { return In(row, kMediumRows) ? kMedium[row].fdType : 0; }
// A row outside the table gives wp type 0, the automatic entry, whereas row 0 itself gives 36, the
// unknown one.
int16_t get_wpTypeJug_wpType(int16_t row) {
  return In(row, kWpJudgeRows) ? kWpJudge[row].wpType : 0;
}
int16_t get_wpTypeJug_judge(int16_t row) {
  return In(row, kWpJudgeRows) ? kWpJudge[row].judgeType : 0;
}
// Zero is also a real sub type in the table, for example in row 22, so the caller has to bound the
// row itself to tell a miss from an entry.
int16_t get_subTypeJug_subType(int16_t row) {
  return In(row, kLongNames) ? kLongNameRows[row].subType : 0;
}
// Takes the array first and the type second, the reverse of the comparison functions above.
int16_t get_fd_data_wpsub(JudgeResult* results, int16_t judgeType) {
  const JudgeResult* r = Row(results, judgeType);
  return r ? r->subType : 0;
}
// Upper limit for rows passed to get_fdTypeJug_fdType and fdBaitaiComp; the count after it serves
// the kWpJudge accessors and fdTypeComp.
int16_t fd_type_jud_cnt() { return kMediumRows; }
int16_t wp_type_jud_cnt() { return kWpJudgeRows; }
// The number of judge names, not kJudgeRows, which is the limit Row applies to the caller's
// results.
int16_t get_data_size() { return kJudgeNames; }
void set_fdType_string(int16_t fdType, char* out) { Copy(out, FdTypeName(fdType)); }
// This setter and the ones after it differ only in the family they fix. A sub type outside the
// family's list stores an empty string, so old text in the buffer does not survive.
void set_oasysSubType(int16_t s, char* out) { Copy(out, SubName(kOasys, s)); }
void set_bun5SubType(int16_t s, char* out) { Copy(out, SubName(kBun5, s)); }
void set_bun7SubType(int16_t s, char* out) { Copy(out, SubName(kBun7, s)); }
void set_rupoSubType(int16_t s, char* out) { Copy(out, SubName(kRupo, s)); }
void set_toswSubType(int16_t s, char* out) { Copy(out, SubName(kTosw, s)); }
void set_bungSubType(int16_t s, char* out) { Copy(out, SubName(kBung, s)); }
void set_ripoSubType(int16_t s, char* out) { Copy(out, SubName(kRipo, s)); }
void set_wpalSubType(int16_t s, char* out) { Copy(out, SubName(kWpal, s)); }
void set_canoSubType(int16_t s, char* out) { Copy(out, SubName(kCano, s)); }
void set_bankSubType(int16_t s, char* out) { Copy(out, SubName(kBank, s)); }
void set_panaSubType(int16_t s, char* out) { Copy(out, SubName(kPana, s)); }
// Despite its name this is the row count of kHead, the limit for the two row accessors that
// follow.
int16_t get_OkasiraToWpNo() { return kHeadRows; }
// Takes a row, not a letter: finding a letter's wp type means walking the rows and then asking
// get_OkasiraToWpNo_wpNo for the same row.
int16_t get_OkasiraToWpNo_kasira(int16_t row) { return In(row, kHeadRows) ? kHead[row].kasira : '0'; }
int16_t get_OkasiraToWpNo_wpNo(int16_t row) { return In(row, kHeadRows) ? kHead[row].wpType : 0; }
int16_t get_OwpNameSize() { return kWpNames; }
// An index outside the table stores an empty string, not the unknown name, which belongs to wp
// type 36 alone in this table's plain form.
void set_OwpNameType_name(int16_t wpType, char* out) {
  Copy(out, In(wpType, kWpNames) ? kWpNameTable[wpType].name : "");
}
// The 0 for an index outside the table is also a stored value, as it is for the sub type flag
// below, so check against get_OwpNameSize first where the difference matters.
int16_t get_OwpNameType_wrt_sw(int16_t wpType) {
  return In(wpType, kWpNames) ? kWpNameTable[wpType].writeSwitch : 0;
}
int16_t get_OwpNameType_subType(int16_t wpType) {
  return In(wpType, kWpNames) ? kWpNameTable[wpType].subTypeFlag : 0;
}

}  // extern "C"
