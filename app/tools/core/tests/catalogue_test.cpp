// The directory listing's lines from stored labels and volume figures.
#include "app/tools/core/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/datafile/tests/media.h"
#include "platterlib/codes/ebcdic.h"

namespace {

using namespace catalogue;

// A 128-byte label from its ASCII text, stored in EBCDIC.
std::vector<uint8_t> Stored(const std::string& ascii) {
  std::string t = ascii;
  t.resize(128, ' ');
  std::vector<uint8_t> out(128);
  atoen(out.data(), t.data(), 128);
  return out;
}

// HDR1 text with fields at their positions (from 1).
std::string Hdr1(const char* name, const char* blk, char a, const char* boe, const char* eoe,
                 char w, char t, char vol, const char* date, const char* rec, const char* eod) {
  std::string s(128, ' ');
  auto put = [&](int pos, const char* v) { std::memcpy(&s[size_t(pos - 1)], v, std::strlen(v)); };
  put(1, "HDR1");
  put(6, name);
  put(23, blk);
  s[27] = a;
  put(29, boe);
  put(35, eoe);
  s[42] = w;
  s[43] = t;
  s[44] = vol;
  if (vol != ' ') put(46, "01");
  put(48, date);
  put(54, rec);
  put(75, eod);
  return s;
}

TEST(Catalogue, DisketteRowsFromLabels) {
  auto l = Stored(Hdr1("CUSTMAST", "00256", 'R', "01001", "02026", 'W', 'T', ' ', "980715",
                       "0000", "01010"));
  FileRecord f = FromHdr1(l.data());
  EXPECT_EQ(f.rsiz, 256);  // record length 0 shows the block length
  EXPECT_EQ(f.boe, 1001);
  f.dtcnt = 40;
  f.alcnt = 100;
  f.sccnt = 26;
  std::string row = DisketteRow(1, f);
  EXPECT_EQ(row, "001:CUSTMAST         R W T  256   256 01001 01010 02026 980715    40   100    26   ---");
  auto l2 = Stored(Hdr1("SALES", "00128", ' ', "02027", "02100", ' ', ' ', '1', "991231",
                        "0064", "02030"));
  FileRecord g = FromHdr1(l2.data());
  EXPECT_EQ(g.rsiz, 64);
  EXPECT_EQ(std::string(g.vol), "101");
}

TEST(Catalogue, FramesAndFreeArea) {
  VolumeRecord v{};
  v.drive = 1;
  v.sectorSize = 256;
  std::string vol1(128, ' ');
  std::memcpy(&vol1[0], "VOL1IBMV", 8);
  std::memcpy(&vol1[37], "OWNER", 5);
  auto s = Stored(vol1);
  FromVol1(s.data(), &v);
  const uint8_t table[3 * 6] = {0, 0, 0, 0, 0, 100, 0xFF, 0, 0, 0, 9, 0, 1, 0, 0, 0, 0, 40};
  SumFreeExtents(table, 3, 6, &v);
  EXPECT_EQ(v.freeTotal, 140);
  EXPECT_EQ(v.freeLargest, 100);
  auto rows = DisketteFrame(v);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], "DRIVE=F1:    256 Sector   Vol-ID=IBMV       Owner-ID=OWNER         ");
  EXPECT_EQ(rows[5], "[Unused Area]        TOTAL SCTCNT =  140 Sector    MAX SCTCNT =  100 Sector");
  EXPECT_EQ(rows[1].size(), 86u);
  v.drive = '2';
  EXPECT_EQ(PtosFrame(v)[0], "DRIVE=D2:    256 Sector");
  FileRecord f{};
  std::strcpy(f.name, "LFSALES");
  f.mark = 'M';
  f.rsiz = 32;
  f.blsiz = 256;
  f.boe = 100;
  f.eod = 110;
  f.eoe = 199;
  f.date = 10101;
  f.sccnt = 100;
  EXPECT_EQ(PtosRow(3, f),
            "003:M LFSALES    32    256    100    110    199  010101       0       0     100");
}

// The listing of a real diskette: frame, one row per file in directory order with the record
// figures of its context, the free area shrinking by the files' extents.
class CatalogueMedia : public dftest::Media {};

TEST_F(CatalogueMedia, DisketteListingFromTheVolume) {
  Listing empty;
  ASSERT_EQ(ListDiskette(dftest::kFd, &empty), 0);
  ASSERT_EQ(empty.rows.size(), 8u);  // a fresh diskette holds the file DATA over the whole area
  EXPECT_EQ(empty.rows[0].substr(0, 9), "DRIVE=F0:");
  EXPECT_EQ(empty.names, (std::vector<std::string>{"DATA"}));
  EXPECT_EQ(empty.rows[6], "[Unused Area]        TOTAL SCTCNT =    0 Sector    MAX SCTCNT =    0 Sector");
  std::vector<std::vector<uint8_t>> recs(40, std::vector<uint8_t>(128, 0x40));
  WriteOffice(dftest::kFd, "CUSTMAST", 128, 256, recs);
  WriteOffice(dftest::kFd, "SALES", 64, 64, std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(64, 0xF1)));
  Listing l;
  ASSERT_EQ(ListDiskette(dftest::kFd, &l), 0);
  ASSERT_EQ(l.rows.size(), 9u);
  EXPECT_EQ(l.names, (std::vector<std::string>{"CUSTMAST", "SALES"}));
  EXPECT_EQ(l.rows[4].substr(0, 21), "001:CUSTMAST         ");
  EXPECT_EQ(l.rows[5].substr(0, 21), "002:SALES            ");
  EXPECT_EQ(l.rows[2], empty.rows[2]);
  EXPECT_EQ(l.rows[6], DashLine());
  for (const std::string& row : l.rows)
    for (char c : row) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << row;
  EXPECT_NE(l.rows[0].find("Vol-ID="), std::string::npos);
  EXPECT_EQ(l.rows[7].substr(0, 13), "[Unused Area]");
  EXPECT_NE(l.rows[7], empty.rows[6]);
  // Rsiz, BLsiz and the data record count of each file.
  EXPECT_NE(l.rows[4].find(" 128   256 "), std::string::npos) << l.rows[4];
  EXPECT_NE(l.rows[5].find("   64    64 "), std::string::npos) << l.rows[5];
  EXPECT_NE(l.rows[4].find("    40"), std::string::npos) << l.rows[4];
  // A PTOS drive lists its volume's directory under the PTOS frame; a drive with no unit
  // is not ready or unreadable; any other device is no volume.
  ASSERT_EQ(ListDiskette(dftest::kPtos, &l), 0);
  EXPECT_EQ(l.rows[0].substr(0, 9), "DRIVE=D" + std::to_string(dftest::kPtos) + ":");
  EXPECT_EQ(l.rows[2].substr(0, 20), "No :FILE-ID    Rsiz ");
  EXPECT_EQ(l.rows.size(), 7u + l.names.size());
  EXPECT_NE(ListDiskette(0x93, &l), 0);
  EXPECT_EQ(ListDiskette(0x42, &l), 82);
}

// The library catalogues as SulCtlg and BasCtlg fill their blocks: three members give ten
// rows and the free-area footer; a new-type BASIC library says NEW, dates show as hex bytes.
TEST(Catalogue, LibraryCatalogues) {
  static libdir_s dir;
  std::memset(&dir, 0, sizeof dir);
  dir.count = 3;
  dir.loaded = 3;
  dir.lowest = 900;
  dir.dirrecs = 2;
  const char* names[] = {"ALPHA   ", "BETA    ", "売上    "};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(dir.meb[i].name, names[i], 8);
    dir.meb[i].first = static_cast<uint16_t>(999 - i * 10);
    dir.meb[i].last = static_cast<uint16_t>(990 - i * 10);
    dir.meb[i].records = 10;
    dir.meb[i].lines = static_cast<uint16_t>(120 + i);
  }
  int n = 0;
  std::vector<std::string> rows = catalogue::SulCatalogue("PAYLIB", dir, &n);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "SUL/JML CATALOGUE LIST       LIBRARY-NAME:PAYLIB  ");
  EXPECT_EQ(rows[1], std::string(55, '-'));
  EXPECT_EQ(rows[4], "0001    ALPHA         000120     000010   00999 - 00990");
  EXPECT_EQ(rows[6], "0003    売上          000122     000010   00979 - 00970");
  EXPECT_EQ(rows[8], "LAST DATA ADDRESS =   900   UNUSED SECTOR COUNT =   898");
  dir.loaded = 1200;  // never past the block's 1,000 members
  dir.dirrecs = 901;  // the difference is unsigned
  rows = catalogue::SulCatalogue("PAYLIB", dir, &n);
  EXPECT_EQ(n, 1000);
  EXPECT_EQ(rows.size(), 1007u);
  EXPECT_EQ(rows[1005], "LAST DATA ADDRESS =   900   UNUSED SECTOR COUNT = 4294967295");

  static basctlg_s cat;
  std::memset(&cat, 0, sizeof cat);
  cat.drive = 'A';
  cat.type = 1;
  cat.count = 2;
  std::memcpy(cat.meb[0].name, "PROG1   ", 8);
  cat.meb[0].type = 0x81;
  cat.meb[0].records = 12;
  const uint8_t created[3] = {0x98, 0x07, 0x15}, updated[3] = {0x99, 0x12, 0x31};
  std::memcpy(cat.meb[0].created, created, 3);
  std::memcpy(cat.meb[0].updated, updated, 3);
  std::memcpy(cat.meb[0].comment, "PAYROLL MAIN    ", 16);
  std::memcpy(cat.meb[1].name, "DATA1   ", 8);
  cat.meb[1].type = 0x02;
  rows = catalogue::BasCatalogue(cat, &n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "BASIC FILE LIST DRIVE=A: FILE_TYPE:NEW_TYPE");
  EXPECT_EQ(rows[1], std::string(75, '-'));
  EXPECT_EQ(rows[4], "  1  PROG1      BINARY P        12    98/07/15  99/12/31  PAYROLL MAIN    ");
  EXPECT_EQ(rows[5].substr(0, 28), "  2  DATA1      DATA   R    ");
  cat.type = 0;
  cat.count = 300;
  rows = catalogue::BasCatalogue(cat, &n);
  EXPECT_EQ(rows[0], "BASIC FILE LIST DRIVE=A: FILE_TYPE:OLD_TYPE");
  EXPECT_EQ(n, 256);
}

}  // namespace

