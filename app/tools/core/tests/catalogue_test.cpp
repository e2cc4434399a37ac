// The directory listing's lines from stored labels and volume figures.
#include "app/tools/core/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

}  // namespace
