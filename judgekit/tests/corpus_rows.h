// The judgement corpus as data: per image its outside maker, its tools/mkimage statements, the
// deciding mark and what the judgement answers with and without it. Judged natively by
// corpus_test.cpp and copied into image files by corpus_peer_test.cpp; both under Wine, through
// judgekit.dll, by corpus_win_test.cpp.
#pragma once
#include <cstdint>
#include <string>

namespace jkcorpus {

struct Row {
  const char* name;
  const char* tool;  // an outside maker writing raw.img in the test folder, or ""
  const char* desc;  // tools/mkimage statements of the image (the tool's bytes: data raw.img)
  const char* mark;  // statements that put the deciding mark on
  const char* unmark;  // statements that take it off again ("" : the mark is simply absent)
  int16_t type, medium, subType;  // subType -1: not compared
  const char* zones;              // "" : not compared
  int16_t fallback;
  int16_t pc = 23;  // machine type
};

// Track layouts.
#define T2DD9 "media 2dd; track 0-79 0-1 mfm n=2 count=9 rate=250; "
#define T2DD8 "media 2dd; track 0-79 0-1 mfm n=2 count=8 rate=250; "
#define T2DD256 "media 2dd; track 0-79 0-1 mfm n=1 count=16 rate=250; "
#define T2HD1K "media 2hd; track 0-76 0-1 mfm n=3 count=8; "
#define T2HD15 "media 2hd; track 0-79 0-1 mfm n=2 count=15; "
#define TIBM "media 2hd; track 0-76 0-1 mfm n=1 count=26; track 0 0 fm n=0 count=26; "
#define TOASYS "media 2hd; track 0-76 0-1 mfm n=3 count=8; track 0 0 fm n=0 count=26; " \
               "track 0 1 mfm n=1 count=26; "

const Row kRows[] = {
    // FAT floppies from the outside makers.
    {"fat144_mkfs", "mkfs.fat -C -M 0xF0 raw.img 1440", "geometry 2hd1440; data raw.img", "",
     "sector 0 0 2 hex=000000", 42, 19, -1, "28 28 28 2 2 2 18 18 18", 0},
    {"fat144_mformat", "mformat -C -i raw.img -f 1440 -m 0xF0 ::", "geometry 2hd1440; data raw.img",
     "", "sector 0 0 2 hex=000000", 42, 19, -1, "28 28 28 2 2 2 18 18 18", 0},
    {"fat720_mkfs", "mkfs.fat -C -M 0xF9 raw.img 720", "geometry 2dd720; data raw.img", "",
     "sector 0 0 2 hex=000000", 42, 18, -1, "12 12 12 2 2 2 9 9 9", 0},
    {"fat640_mformat", "mformat -C -i raw.img -t 80 -h 2 -s 8 -m 0xFB ::", T2DD8 "data raw.img", "",
     "sector 0 0 2 hex=000000", 42, 17, -1, "12 12 12 2 2 2 8 8 8", 0},
    {"fat1200_mkfs", "mkfs.fat -C -M 0xF9 raw.img 1200", T2HD15 "data raw.img", "",
     "sector 0 0 2 hex=000000", 48, 15, -1, "13 13 13 2 2 2 15 15 15", 0},
    {"fat1232_mformat", "mformat -C -i raw.img -t 77 -h 2 -s 8 -S 3 -m 0xFE ::", T2HD1K "data raw.img",
     "", "sector 0 0 2 hex=000000", 42, 16, -1, "13 13 13 3 3 3 8 8 8", 0},

    // CP/M from cpmtools: the directory on cylinder 0 head 1, or on cylinder 1.
    {"cpm_2dd", "head -c 737280 /dev/zero | tr '\\0' '\\345' > raw.img && "
     "mkfs.cpm -f jk2dd raw.img && cpmcp -f jk2dd raw.img hello.txt 0:HELLO.TXT",
     "geometry 2dd720; data raw.img", "", "sector 0 1 1 fill=E5", 45, 13, -1,
     "12 12 12 2 2 2 9 9 9", 0},
    {"cpm_98", "head -c 1261568 /dev/zero | tr '\\0' '\\345' > raw.img && "
     "mkfs.cpm -f jk98 raw.img && cpmcp -f jk98 raw.img hello.txt 0:HELLO.TXT",
     T2HD1K "data raw.img", "", "sector 1 0 1 fill=E5", 45, 12, -1, "13 13 13 3 3 3 8 8 8", 0},
    // A zeroed boot track: the geometry judge answers 29 (its fallback), the recheck 45.
    {"cpm_98_zero_boot", "head -c 1261568 /dev/zero | tr '\\0' '\\345' > raw.img && "
     "mkfs.cpm -f jk98 raw.img && cpmcp -f jk98 raw.img hello.txt 0:HELLO.TXT",
     T2HD1K "data raw.img; sector 0 0 1 fill=00; sector 0 0 2 fill=00", "",
     "sector 1 0 1 fill=E5", 45, 12, -1, "", 29},
    // HFS from hfsutils: the master directory block of a 1.44 MB floppy.
    {"hfs_144", "head -c 1474560 /dev/zero > raw.img && hformat -l Judge raw.img",
     "geometry 2hd1440; data raw.img", "", "sector 0 0 3 hex=0000", 59, 3, -1,
     "28 28 28 2 2 2 18 18 18", 0},
    // The 32 MB medium read as a 1.44 MB FAT disk whose further cylinders hold no format.
    {"fat32m", "mkfs.fat -C -M 0xF0 -n FD32M raw.img 1440", "geometry 2hd1440; data raw.img; "
     "erase 1-79 0-1", "", "sector 0 0 1 at=43 text=NOLABEL", 42, 21, -1, "", 0},
    // Word-processor diskettes stated byte by byte.
    {"rupo_label", "", T2DD256, "sector 0 0 1 at=52 text='JPDCPL    T '", "", 1, 0, -1,
     "12 12 12 1 1 1 16 16 16", 0},
    {"rupo50_label", "", T2DD256, "sector 0 0 1 at=52 text='RCDCHD   2T '", "", 50, 0, -1, "", 0},
    {"tosword_label", "", T2DD256, "sector 0 0 1 at=52 text='E2DCYL    T '", "", 6, 0, -1, "", 0},
    {"wordbank_doc", "", T2DD256, "sector 0 0 1 at=1 text=DOCUMENT", "", 36, 0, -1, "", 0},
    {"mini5_rootdir", "", T2DD256, "sector 1 0 3 at=33 text='ROOT    DIR'", "", 11, 0, -1, "", 0},
    {"n88_fat_2dd", "", T2DD256, "sector 40 0 14 hex=FE", "", 43, 13, -1, "", 0},
    // Label before directory: the label on sector 1 wins over the cylinder-1 directory.
    {"rupo_before_rootdir", "", T2DD256 "sector 1 0 3 at=33 text='ROOT    DIR'",
     "sector 0 0 1 at=52 text='RSDCRS    T '", "", 2, 0, -1, "", 11},
    // Head 1 of cylinder 0 unformatted: no row matches, row 0 judges.
    {"row0_fallback", "", T2DD256 "erase 0 1", "sector 0 0 1 at=52 text='RHDCRH   2T '", "", 3, 0,
     -1, "12 0 12 1 0 1 16 0 16", 0, 1},
    {"mini5_dir", "", T2DD9, "sector 0 0 8 text=MINI5", "", 12, 2, -1, "12 12 12 2 2 2 9 9 9", 0},
    {"mini5_before_sanyo", "", T2DD9 "sector 0 0 1 at=4 text=SANYOSWP", "sector 0 0 8 text=MINI5",
     "", 12, 2, -1, "", 34},
    {"sanyo_2dd", "", T2DD9, "sector 0 0 1 at=4 text=SANYOSWP", "", 34, 0, -1, "", 0},
    {"mini7_four", "", T2DD9,
     "sector 0 0 8 text=DOC; sector 0 0 8 at=32 text=GRP; sector 0 0 8 at=64 text=IMG; "
     "sector 0 0 8 at=96 text=IDX", "", 13, 2, -1, "", 0},
    {"mini7_nine", "", T2DD9 "sector 0 0 8 text=DOC; sector 0 0 8 at=32 text=GRP; "
     "sector 0 0 8 at=64 text=IMG; sector 0 0 8 at=96 text=IDX; sector 0 0 8 at=128 text=ADR; "
     "sector 0 0 8 at=160 text=TIM; sector 0 0 8 at=192 text=DC2; sector 0 0 8 at=224 text=DIC",
     "sector 0 0 8 at=256 text=GAI", "", 14, 2, -1, "", 0},
    {"shoin_dir", "", T2DD9 "sector 0 0 8 text=INDEX; sector 0 0 8 at=32 text=PATTERN; "
     "sector 0 0 8 at=64 text=TEMP; sector 0 0 8 at=96 text=PRG; sector 0 0 8 at=128 text=NAME",
     "sector 0 0 8 at=160 text=BANGOU", "", 23, 0, -1, "", 0},
    {"u1pro_dic", "", T2DD9, "sector 0 0 8 at=64 text='UX4DIC  DIC'", "", 46, 0, 2, "", 0},
    {"tosword3000", "", T2DD9 "sector 0 0 1 hex=000000000000", "sector 0 0 1 at=3 hex=01", "", 51, 0, -1,
     "", 0},
    // A 720 KB FAT of byte FB with the Casio root directory: 55, and 8 sectors a track.
    {"casio_720", "", T2DD9 "sector 0 0 2 hex=FBFFFF", "sector 0 0 6 at=32 text=ROOTDIR0CSO", "",
     55, 0, -1, "12 12 12 2 2 2 8 8 8", 42},
    {"casio_640", "", T2DD8 "sector 0 0 2 hex=FBFFFF", "sector 0 0 6 at=32 text=ROOTDIR0CSO", "",
     55, 0, -1, "12 12 12 2 2 2 8 8 8", 42},
    // 1024-byte sectors, 8 a track: the directory of sector 6 decides after a FAT.
    {"bungo_jx", "", T2HD1K "sector 0 0 2 hex=FEFFFF", "sector 0 0 6 text=MINI5N", "", 57, 3, -1,
     "13 13 13 3 3 3 8 8 8", 42},
    {"shoin_dir_1k", "", T2HD1K "sector 0 0 2 hex=FEFFFF; sector 0 0 6 text=INDEX; "
     "sector 0 0 6 at=32 text=PATTERN; sector 0 0 6 at=64 text=TEMP; sector 0 0 6 at=96 text=PRG; "
     "sector 0 0 6 at=128 text=NAME", "sector 0 0 6 at=160 text=BANGOU", "", 52, 0, -1, "", 42},
    {"casio_1k", "", T2HD1K "sector 0 0 2 hex=FEFFFF", "sector 0 0 6 at=32 text=ROOTDIR0CSO", "",
     54, 0, -1, "", 42},
    {"canoword_2hd_p", "", T2HD1K, "sector 0 0 1 hex=50", "", 32, 0, 1, "", 0},
    {"canoword_2hd_w", "", T2HD1K, "sector 0 0 1 hex=57", "", 31, 0, 3, "", 0},
    {"canoword_2hd_nx", "", T2HD1K, "sector 0 0 1 hex=CB", "", 60, 0, 1, "", 0},
    {"canoword_2dd_f", "", "media 2dd; track 0-79 0-1 mfm n=3 count=5 rate=250",
     "sector 0 0 1 hex=46", "", 28, 0, -1, "12 12 12 3 3 3 5 5 5", 0},
    {"canoword_2dd_nx", "", "media 2dd; track 0-79 0-1 mfm n=3 count=5 rate=250",
     "sector 0 0 1 hex=CB", "", 61, 0, -1, "", 0},
    {"sanyo_2hd", "", T2HD15, "sector 0 0 1 at=3 text=SANYOSWP", "", 35, 0, -1,
     "13 13 13 2 2 2 15 15 15", 0},
    {"sanyo_fat_2hd", "", T2HD15, "sector 0 0 2 hex=0230", "", 35, 0, -1, "", 0},
    {"rupo_2hd", "", T2HD15, "sector 0 0 1 at=52 text='RFDCRF   2T '", "", 4, 0, -1, "", 0},
    // IBM-type 2HD with an FM index track.
    {"ibm_dr1_ascii", "", TIBM, "sector 0 1 1 at=1 text=DR1", "", 49, 0, -1,
     "5 13 13 0 1 1 26 26 26", 0},
    {"ibm_dr1_ebcdic", "", TIBM, "sector 0 0 26 at=1 hex=C4D9F1", "", 44, 0, -1, "", 0},
    {"tosword_jw", "", TIBM, "sector 1 0 1 at=52 text=J; sector 1 0 1 at=57 text='L    '", "", 7,
     0, -1, "", 0},
    {"wordpal_2hd", "", TIBM, "sector 1 0 1 hex=10; sector 1 0 1 at=2 text=JWPDOC", "", 24, 0, -1,
     "", 0},
    {"lanplan_id", "", TIBM, "sector 1 0 1 hex=7CD7D3C1D5", "", 40, 0, -1, "", 0},
    {"lanplan_extent", "", TIBM "sector 1 0 2 hex=7CD7D3C1D5",
     "sector 0 0 9 at=28 hex=F0F1F0F0F2", "", 40, 0, -1, "", 0},
    {"lanfile_sysdir", "", TIBM, "sector 0 0 12 at=5 hex=E2E8E27CC4C9D9", "", 41, 0, -1, "", 0},
    {"rerarid", "", TIBM, "sector 1 0 1 at=16 hex=0000000000370001", "", 39, 0, -1, "", 0},
    {"bbungo_edit", "", TIBM, "sector 1 0 1 at=16 hex=0000003C0037; sector 1 0 1 at=24 hex=01",
     "", 20, 0, 4, "", 0},
    {"bbungo", "", TIBM "sector 1 0 1 at=30 hex=F6", "sector 1 0 1 at=16 hex=0000003C0037", "",
     18, 0, 5, "", 0},
    {"bbungo_label", "", TIBM "sector 0 0 7 at=16 hex=0000003C0037",
     "sector 0 0 10 hex=C8C4D9F140E2E8E27BC4D6C3", "", 18, 0, 4, "", 0},
    {"bbungo_label_edit", "", TIBM "sector 0 0 7 at=16 hex=0000003C0037; sector 0 0 7 at=24 hex=01",
     "sector 0 0 10 hex=C8C4D9F140E2E8E27BC4D6C3", "", 20, 0, 4, "", 0},
    {"n88_fat_2hd", "", TIBM, "sector 35 0 24 hex=FF", "", 43, 12, -1, "", 0},
    // OASYS: read only below machine type 10.
    {"oasys_2hd", "", TOASYS "sector 0 0 7 at=37 hex=84D5C9", "sector 0 0 4 at=16 hex=D6C1E2C4D6C3",
     "", 9, 7, 3, "5 13 13 0 1 3 26 26 8", 0, 7},
    {"oasys_2hd_type10", "", TOASYS, "", "", 10, 3, 1, "", 10},
    {"oasys_2dd", "", "media 2dd; track 0-79 0-1 mfm n=3 count=5 rate=250; "
     "track 0 0-1 mfm n=1 count=16 rate=250; sector 0 0 7 at=37 hex=C7D5D3",
     "sector 0 0 10 at=32 hex=C8C4D9F140D6C1E2C4D6C3", "", 8, 2, 4, "12 12 12 1 1 3 16 16 5", 0},
    {"bbungo_2dd_edit", "", "media 2dd; track 0-79 0-1 mfm n=3 count=5 rate=250; "
     "track 0 0-1 mfm n=1 count=16 rate=250",
     "sector 1 0 1 at=16 hex=0000003C0037; sector 1 0 1 at=24 hex=01", "", 17, 0, 2, "", 0},
    {"wordpal_2dd", "", "media 2dd; track 0-79 0-1 mfm n=1 count=16 rate=250; "
     "track 0 0 fm n=0 count=16 rate=250", "sector 1 0 1 at=2 text=JWPDOC", "", 27, 0, -1,
     "4 12 12 0 1 1 16 16 16", 21},
    {"shoin_bits", "", "media 2dd; track 0-79 0-1 mfm n=1 count=16 rate=250; "
     "track 0 0 fm n=0 count=16 rate=250; erase 0 0; track 0 0 fm n=0 count=7 rate=250",
     "sector 11 0 5 hex=23532348234F2349234E21212342234923542121235423412342234C2345", "", 21, 0, -1, "", 0},
};

// The image header's types of a judgement: the floppy type of its medium, or for an unknown
// medium (0) that of the judged zone-2 geometry (media 28: 5; 2HD codes 2; 2DD codes 3 for 9
// sectors of 512 bytes, else 1), and the word-processor type of its judgement type (first
// matching row; none: 0).
inline int FdTypeOf(int medium, int media2, int n2, int spt2) {
  static const int kFd[20] = {0, 6, 1, 2, 2, 7, 1, 2, 2, 1, 2, 2, 2, 1, 7, 2, 2, 1, 3, 5};
  const int fd = medium >= 0 && medium < 20 ? kFd[medium] : 0;
  if (fd != 0) return fd;
  if (media2 == 28) return 5;
  if (media2 == 1 || media2 == 5 || media2 == 9 || media2 == 13) return 2;
  if (media2 == 0 || media2 == 4 || media2 == 8 || media2 == 12) return n2 == 2 && spt2 == 9 ? 3 : 1;
  return 0;
}

// fdBinConv's answer for a corpus image: 7 for the medium that is no floppy; 1 where the
// diskette lacks tracks the copy reads (head 1 of cylinder 0 unformatted; the NX/J 2HD type,
// copied to cylinder 79, on a 77-cylinder image); 3 for the type-21 diskette, which no
// further-format row allows here; else 0.
inline int CopyAnswer(const Row& row) {
  if (row.medium == 21) return 7;
  const std::string name = row.name;
  if (name == "row0_fallback" || name == "canoword_2hd_nx") return 1;
  if (row.type == 21) return 3;
  return 0;
}
inline int WpTypeOf(int type) {
  static const int kWp[][2] = {
      {0, 36},  {1, 1},   {2, 1},   {3, 1},   {4, 1},   {5, 1},   {6, 2},   {7, 2},   {8, 3},
      {9, 3},   {10, 3},  {11, 7},  {12, 14}, {13, 8},  {14, 8},  {15, 9},  {16, 9},  {17, 9},
      {18, 9},  {19, 9},  {20, 9},  {21, 5},  {22, 5},  {23, 6},  {24, 11}, {25, 11}, {26, 11},
      {27, 11}, {28, 4},  {29, 4},  {30, 4},  {31, 4},  {32, 4},  {33, 4},  {34, 26}, {35, 26},
      {36, 25}, {37, 25}, {38, 25}, {39, 10}, {40, 23}, {41, 24}, {42, 27}, {43, 30}, {44, 28},
      {45, 31}, {46, 13}, {47, 13}, {48, 29}, {50, 1},  {51, 34}, {52, 6},  {53, 34}, {54, 15},
      {55, 15}, {30, 4},  {57, 18}, {58, 13}, {59, 35}, {60, 17}, {61, 17}, {49, 32}, {62, 15},
      {64, 36}};
  for (const auto& r : kWp)
    if (r[0] == type) return r[1];
  return 0;
}

// The outside makers' CP/M disk definitions, written beside the image.
inline const char* Diskdefs() {
  return "diskdef jk2dd\n  seclen 512\n  tracks 160\n  sectrk 9\n  blocksize 2048\n"
         "  maxdir 64\n  skew 0\n  boottrk 1\n  os 2.2\nend\n"
         "diskdef jk98\n  seclen 1024\n  tracks 154\n  sectrk 8\n  blocksize 2048\n"
         "  maxdir 128\n  skew 0\n  boottrk 2\n  os 2.2\nend\n";
}

}  // namespace jkcorpus
