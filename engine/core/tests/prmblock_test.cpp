// The parameter blocks keep their stored layout: every field at its documented offset,
// and Zelk32.PRM read and written byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "engine/core/prmblock.h"
#include "engine/core/prmfile.h"
#include "testsupport/testsupport.h"

namespace {

// A row pairs the offset and width the compiler gives a field with the ones the stored layout
// demands.
struct FieldAt {
  const char* name;
  size_t offset, width, expOffset, expWidth;
};
// The field's name is written once and serves as label, offset and size, so a row cannot measure
// one field and report another.
#define Q(f, o, w) {#f, offsetof(qbnprm_s, f), sizeof(qbnprm_s::f), o, w}
#define O(f, o, w) {#f, offsetof(optprm_s, f), sizeof(optprm_s::f), o, w}

// The blocks are copied to and from the file as raw bytes, so a field that moves changes the
// meaning of existing files. Many fields sit at odd offsets, such as the four-byte ER at 553,
// which holds only while the compiler adds no padding. A field widened by one byte would push
// every later field off its row: MF covers 37 to 292, and FF has to begin at 293.
TEST(PrmBlock, EveryFieldAtItsOffset) {
  const FieldAt fields[] = {
      Q(multiFile, 10, 1), Q(ID, 12, 2), Q(IF, 14, 18), Q(IR, 32, 2), Q(IB, 34, 2),
      Q(KC, 36, 1), Q(MF, 37, 256), Q(FF, 293, 256), Q(SR, 549, 4), Q(ER, 553, 4),
      Q(WJ, 557, 1), Q(DQ, 558, 1), Q(SP, 559, 1), Q(CH, 560, 1), Q(CL, 561, 1),
      Q(ES, 562, 1), Q(MR, 563, 2), Q(DC, 565, 1), Q(DD, 566, 1), Q(CD, 567, 2),
      Q(CF, 569, 18), Q(RC, 588, 4), Q(NF, 592, 18), Q(SL, 610, 1), Q(VI, 611, 6),
      Q(OI, 617, 14), Q(SV, 631, 1), Q(carried632, 632, 256), Q(carried888, 888, 256),
      Q(EV, 1144, 1), Q(GF, 1145, 256), Q(GC, 1401, 1), Q(GM, 1402, 1),
      Q(carried1403, 1403, 1), Q(TM, 1404, 1), Q(MIF, 1405, 256), Q(MIR, 1661, 2),
      Q(MIB, 1663, 2), Q(TSR, 1665, 4), Q(BR, 1669, 4), Q(FD, 1673, 2), Q(DN, 1675, 9),
      Q(PD, 1684, 2), Q(carried1686, 1686, 11), Q(PV, 1697, 1), Q(KM, 1698, 1),
      Q(MK, 1699, 1), Q(WD, 1700, 2), Q(SN, 1702, 32), Q(SH, 1734, 8), Q(SO, 1742, 8),
      Q(HS, 1750, 1), Q(BD, 1751, 2), Q(BN, 1753, 11), Q(JV, 1764, 1), Q(AS, 1765, 1),
      Q(KP, 1766, 1), Q(KI, 1767, 1), Q(CC, 1768, 1), Q(PS, 1769, 1), Q(PH, 1770, 1),
      Q(IH, 1771, 1), Q(MG, 1772, 1), Q(PL, 1773, 1), Q(TS, 1774, 1), Q(LS, 1775, 1),
      Q(VN, 1776, 5), Q(HK, 1781, 1), Q(WV, 1782, 1), Q(SF, 1783, 8), Q(SM, 1791, 8),
      Q(BF, 1799, 8), Q(TT, 1807, 2), Q(SC, 1809, 4), Q(SS, 1813, 4), Q(FT, 1817, 1),
      Q(TBL, 1818, 65), Q(MDN, 1883, 256), Q(PG, 2139, 4), Q(DM, 2144, 1),
      Q(listFilter, 2145, 2), Q(DSP, 2147, 1), Q(macroName, 2148, 256),
      Q(rawFddIo, 2404, 4), Q(carried2408, 2408, 4), Q(carried2412, 2412, 4),
      Q(result, 2416, 4), Q(pcExt, 2420, 66), Q(mainFlags, 2486, 6), Q(SHELL, 2493, 4),
      Q(swapRequest, 2557, 4), Q(AV, 2561, 1), Q(LOG, 2818, 256), Q(lfAllXfmName, 3074, 1),
      Q(ptosHddPresent, 3075, 1), Q(osKind, 3076, 1), Q(entryKind, 3077, 4),
      Q(y2kRecLen, 3081, 2), Q(y2kBlkLen, 3083, 2), Q(MF2, 3085, 256),
      Q(y2kMiRecLen, 3341, 2), Q(y2kMiBlkLen, 3343, 2),
      O(IBMFLG, 0, 1), O(FATJIS, 1, 1), O(FAT256, 2, 1), O(DKCHG, 4, 1),
      O(IBM_RECSIZ, 7, 2), O(IBM_BLKSIZ, 9, 2), O(SKIP_SCT, 11, 2), O(internalGaiji, 13, 5),
      O(dosGaiji, 18, 5), O(PTOS_HDD, 23, 1), O(HDD_NO, 24, 2), O(dosGaijiMode, 26, 2),
      O(EOFWRT, 28, 1), O(DCOD, 30, 1), O(ITYPE, 32, 1), O(TRKFLG, 33, 1), O(CLDFLG, 34, 1),
      O(signMode, 49, 2), O(skipByte, 51, 2), O(plusSign, 53, 1), O(minusSign, 54, 1),
      O(MSG, 59, 4), O(methodSP, 63, 4), O(AD2000, 67, 1), O(ADYY, 68, 2),
      O(ADYY1900, 70, 2),
  };
  for (const FieldAt& f : fields) {
    EXPECT_EQ(+f.offset, f.expOffset) << f.name;
    EXPECT_EQ(+f.width, f.expWidth) << f.name;
  }
}

// The entry sizes matter as much as the offsets inside an entry, because the size is the step from
// one array element to the next. In an array of lwselent_s, the selected field of element 2 lies 2
// * 14 + 10 = 38 bytes from the start.
TEST(PrmBlock, SelectionListsAtTheirOffsets) {
  EXPECT_EQ(offsetof(filprm_s, sel), 13600u);
  EXPECT_EQ(offsetof(filprm_s, count), 14400u);
  EXPECT_EQ(offsetof(filprm_s, selCount), 14404u);
  EXPECT_EQ(offsetof(lfselprm, ent), 8u);
  EXPECT_EQ(sizeof(lfselent_s), 24u);
  EXPECT_EQ(offsetof(lfselent_s, name2), 8u);
  EXPECT_EQ(offsetof(lfselent_s, kind), 16u);
  EXPECT_EQ(offsetof(lfselent_s, selected), 20u);
  EXPECT_EQ(sizeof(lwselent_s), 14u);
  EXPECT_EQ(offsetof(lwselent_s, selected), 10u);
  EXPECT_EQ(offsetof(lwselprm, ent), 8u);
}

// Every byte of the file lands in a block and comes back: a file of distinct bytes read
// and written again is the same file.
TEST(PrmFile, RoundTripsByteForByte) {
  testsupport::TempDir dir;
  std::vector<uint8_t> bytes(kPrmFileSize);
  // The i >> 8 term keeps the pattern from repeating every 256 bytes: byte 256 becomes 1 where 7 *
  // 256 alone would give 0 again. A block displaced by exactly 256 bytes, the width of many fields
  // here, therefore still shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  // These two bytes stand ahead of the main block, which is why prm is compared from offset 2.
  // They take fixed values in place of the pattern's 0 and 7, and the written file has to carry
  // the same pair.
  bytes[0] = 0x7c;
  bytes[1] = 0;
  std::string in = dir.file("in.PRM"), out = dir.file("Zelk32.PRM");
  ASSERT_TRUE(testsupport::WriteFileBytes(in, bytes));
  static PrmSet set;
  ASSERT_TRUE(PrmFileRead(in.c_str(), &set));
  EXPECT_EQ(std::memcmp(&set.prm, bytes.data() + 2, sizeof set.prm), 0);
  // The lwsel block is located from the end of the file, which proves that it comes last and that
  // no bytes follow it.
  EXPECT_EQ(std::memcmp(&set.lwsel, bytes.data() + kPrmFileSize - sizeof set.lwsel,
                        sizeof set.lwsel), 0);
  ASSERT_TRUE(PrmFileWrite(out.c_str(), set));
  EXPECT_EQ(testsupport::ReadFileBytes(out), bytes);
}

TEST(PrmFile, ShortFileIsRefusedAndLeavesTheBlocks) {
  testsupport::TempDir dir;
  std::string path = dir.file("Zelk32.PRM");
  // One byte short is the closest a file can come to being accepted.
  ASSERT_TRUE(testsupport::WriteFileBytes(path, std::vector<uint8_t>(kPrmFileSize - 1, 0xAA)));
  static PrmSet set;
  std::memset(&set, 0x11, sizeof set);
  EXPECT_FALSE(PrmFileRead(path.c_str(), &set));
  EXPECT_FALSE(PrmFileRead(dir.file("missing.PRM").c_str(), &set));
  // IR still has its two 0x11 filler bytes. Had the reader copied what it could before noticing
  // the length, the field would hold 0xAAAA.
  EXPECT_EQ(set.prm.IR, 0x1111);
}

TEST(PrmFile, UnwritablePathFails) {
  testsupport::TempDir dir;
  static PrmSet set{};
  // Neither folder in this path exists, and the writer has to report that by returning false.
  EXPECT_FALSE(PrmFileWrite(dir.file("no-such-folder").append("/x/Zelk32.PRM").c_str(), set));
}

}  // namespace
