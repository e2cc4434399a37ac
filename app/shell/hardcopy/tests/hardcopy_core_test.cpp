/*
 * Checks the page's text, the size of its picture and the reduction to black and white with fixed
 * inputs, so neither a screen nor a printer is needed. The text tests start from Blocks and
 * BaseFacts, change the few fields that matter and compare whole lines, spacing included. The
 * layout and pixel tests compare with sizes and bytes worked out by hand. Each test builds its own
 * data, so their order does not matter.
 */
#include "app/shell/hardcopy/hardcopy_core.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hardcopy::Facts;

struct Blocks {
  qbnprm_s prm{};
  optprm_s opt{};
  Blocks() {
    // The flags are characters, so zeroed memory would not count as '0': an IBMFLG of 0 would
    // select the communication lines.
    opt.IBMFLG = opt.DKCHG = opt.ITYPE = opt.TRKFLG = opt.CLDFLG = '0';
    opt.HDD_NO = 0x0182;
    prm.osKind = 4;
    std::strcpy(prm.MF, "C:\\DATA\\CUST.CSV");
    std::strcpy(prm.FF, "C:\\FLD\\CUST.FLD");
    std::memcpy(prm.IF, "CUSTMAST          ", 18);  // fills its width: no NUL
    std::strcpy(prm.MIF, "C:\\COMM\\CUST.DAT");
    prm.ID = 0x90;
    prm.KC = 5;
    prm.IR = 128;
    prm.IB = 512;
    prm.MIR = 80;
    prm.MIB = 2048;
  }
};

Facts BaseFacts() {
  Facts f;
  f.version = "3.10";
  f.ntFamily = true;
  f.verMajor = 5;
  f.verMinor = 1;
  f.machine = "PC-AT";
  f.driverName = "Flpydisk.sys";
  // The odd 12345 bytes show that the remainder is dropped: the line reads 512mb.
  f.totalMemory = (512ull << 20) + 12345;
  f.bufferSize = 64;
  f.tmpFree = 6ull << 40;  // more than 32 bits of megabytes' bytes
  f.programName = "PTOS順編成 → CSV";
  return f;
}

TEST(HardCopyText, StandardPtosJobWithoutMessage) {
  Blocks b;
  // Family 1 by the second hex digit. Setting DKCHG below adds the 強制変換 line, which makes 17
  // lines.
  b.prm.PG = 0x81100005;
  b.opt.DKCHG = '1';
  b.opt.IBM_RECSIZ = 256;
  b.opt.IBM_BLKSIZ = 1024;
  b.opt.SKIP_SCT = 2;
  b.opt.TRKFLG = '1';
  const std::vector<std::string> want = {
      "Zelk32  : 3.10",
      "OS      : Windows NT(5.1)",
      "Machine : PC-AT(Flpydisk.sys)",
      "Memory  : 512mb",
      "Alloc   : 64",
      "TmpFree : 6291456mb",
      "",
      "処理内容   : PTOS順編成 → CSV",
      "ｴﾗｰ内容    : ",
      "MS-DOSﾌｧｲﾙ : [C:\\DATA\\CUST.CSV]",
      "ﾌｨｰﾙﾄﾞ情報 : [C:\\FLD\\CUST.FLD]",
      "PTOSﾄﾞﾗｲﾌﾞ : 0090 (0182)",
      "PTOSﾌｧｲﾙ   : [CUSTMAST          ]",
      "漢字ｺｰﾄﾞﾞ  : 5",
      "Rec/Block  :  128/ 512",
      "強制変換   :  256/1024(   2)",
      "特殊       : ﾄﾗｯｸまたがり× ",
  };
  EXPECT_EQ(hardcopy::TextLines(BaseFacts(), b.prm, b.opt), want);
}

TEST(HardCopyText, CommunicationDataShowsItsFileAndLengths) {
  Blocks b;
  b.prm.PG = 0x81100005;
  // PG is the same as in the test above, so the flag alone moves the job to the four communication
  // lines, with MIF, MIR and MIB in place of IF, IR and IB; 10 + 4 makes 14.
  b.opt.IBMFLG = '1';
  Facts f = BaseFacts();
  f.lastMessage = 84;
  f.lastMessageText = "終了しました";
  auto lines = hardcopy::TextLines(f, b.prm, b.opt);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[7], "処理内容   : PTOS順編成 → CSV(通信)");
  EXPECT_EQ(lines[8], "ｴﾗｰ内容    : (84)終了しました");
  EXPECT_EQ(lines[10], "ﾌｨｰﾙﾄﾞ情報 : [C:\\FLD\\CUST.FLD]");
  EXPECT_EQ(lines[11], "PTOSﾌｧｲﾙ   : [C:\\COMM\\CUST.DAT]");
  EXPECT_EQ(lines[12], "漢字ｺｰﾄﾞﾞ  : 5");
  EXPECT_EQ(lines[13], "Rec/Block  :   80/2048");
}

TEST(HardCopyText, MachineLineAndFamilies) {
  struct Case {
    bool pc98;
    uint8_t osKind;
    bool registry;
    const char* machine;
  } cases[] = {
      {false, 4, true, "Machine : PC-AT(Flpydisk.sys)"},
      {false, 4, false, "Machine : DOS/V-\?\?\?\?(Floppy\?\?.sys)"},
      {false, 1, true, "Machine : DOS/V(7)"},
      {true, 4, true, "Machine : PC98(7)"},
  };
  Blocks b;
  for (const Case& c : cases) {
    Facts f = BaseFacts();
    f.pc98Keyboard = c.pc98;
    f.machineType = 7;
    // Without registry values the defaults appear; the version has none and leaves just its label.
    if (!c.registry) f.machine.reset(), f.driverName.reset(), f.version.reset();
    b.prm.osKind = c.osKind;
    auto lines = hardcopy::TextLines(f, b.prm, b.opt);
    EXPECT_EQ(lines[2], c.machine);
    if (!c.registry) {
      EXPECT_EQ(lines[0], "Zelk32  : ");
    }
  }

  // Both names are padded with NULs, where Field stops; IF in Blocks has none and keeps its
  // spaces.
  std::memcpy(b.prm.DN, "SALES\0\0\0\0", 9);
  b.prm.FD = 0x91;
  b.prm.PD = 0x03;
  std::memcpy(b.prm.BN, "DOC0000001\0", 11);
  b.prm.BD = 0x90;
  struct Fam {
    uint32_t pg;
    std::vector<std::string> tail;
  } fams[] = {
      {0x82100002, {"DIRﾄﾞﾗｲﾌﾞ  : 0091 (0182)", "DATAﾄﾞﾗｲﾌﾞ : 0003 (0182)", "ﾃﾞｨﾚｸﾄﾘ名  : [SALES]"}},
      {0x83100005, {"PTOSﾄﾞﾗｲﾌﾞ : 0090 (0182)", "LANPLAN    : [CUSTMAST          ]"}},
      {0x84100008, {"文書ﾄﾞﾗｲﾌﾞ : 0090 (0182)", "文書番号   : [DOC0000001]"}},
      {0x85100013, {}},
      {0x00000021, {}},
  };
  // The blocks are filled once and only PG changes, so a wrong case would show another family's
  // fields. Families 5 and 0 have no case and end after the ten common lines.
  for (const Fam& fm : fams) {
    b.prm.PG = fm.pg;
    auto lines = hardcopy::TextLines(BaseFacts(), b.prm, b.opt);
    // ASSERT, because the next line steps ten lines in and needs them there.
    ASSERT_EQ(lines.size(), 10 + fm.tail.size()) << std::hex << fm.pg;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.end()), fm.tail);
  }
}

TEST(HardCopyLayout, WideScreensPrint170mmWideTallOnes120mmHigh) {
  struct Case {
    int32_t w, h;
    int64_t pw, ph;
  } cases[] = {
      {1024, 768, 120 * 10 * 1024 / 768, 1200},  // exactly 4:3 is not wider
      {1040, 768, 1700, 1700 * 768 / 1040},      // 1040/16 = 65 > 768/12 = 64
      {1035, 768, 1200 * 1035 / 768, 1200},      // integer division: 64 is not below 64
      {300, 600, 600, 1200},
      {0, 10, 0, 0},
  };
  for (const Case& c : cases) {
    auto s = hardcopy::PrintedImage(c.w, c.h, 10);
    EXPECT_EQ(s.width, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.ph) << c.w << "x" << c.h;
  }
  // A 300 dpi A4 page (2479 pixels across 209 mm): the fraction of the ratio is kept, the
  // frame ends at 181 mm, not at 168 (11 pixels a millimetre).
  const hardcopy::Scale a4{2479, 209};
  // 181 * 2479 / 209 is 2146.9, cut to 2146.
  EXPECT_EQ(a4(hardcopy::kFrame.right), 2146);
  EXPECT_EQ(a4(hardcopy::kImageX), 118);
  auto s0 = hardcopy::PrintedImage(800, 600, a4);  // 4:3 is not wider: 120 mm high
  EXPECT_EQ(s0.height, 1423);
  EXPECT_EQ(s0.width, 1423 * 800 / 600);
  s0 = hardcopy::PrintedImage(1000, 600, a4);
  EXPECT_EQ(s0.width, 2016);
  EXPECT_EQ(s0.height, 2016 * 600 / 1000);
  // Nothing goes past the frame.
  auto s = hardcopy::PrintedImage(4000, 100, 1);
  // 10 + 170 = 180 against a frame edge at 181; below, 10 + 120 = 130 against 131.
  EXPECT_LE(hardcopy::kImageX + s.width, hardcopy::kFrame.right);
  s = hardcopy::PrintedImage(100, 4000, 1);
  EXPECT_LE(hardcopy::kImageY + s.height, hardcopy::kFrame.bottom);
}

TEST(HardCopyMono, ThresholdAndPixelRewrite) {
  // The first 16 system palette entries, white at 15, black at 0.
  const uint8_t pal[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                              {128, 128, 129}, {255, 0, 130}, {0, 255, 0},   {255, 255, 0},
                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  // Entries 8 and 9 both add up to exactly 385, as 128 + 128 + 129 and 255 + 0 + 130, so the sum
  // counts and not how bright one colour is.
  auto map = hardcopy::MonoMap(pal, 16);
  // 384 is black, 385 white; grey 192*3 = 576 white.
  const uint8_t want[16] = {0, 0, 0, 0, 0, 0, 0, 15, 15, 15, 0, 15, 0, 15, 15, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(map[i], want[i]) << i;

  // 3 pixels a row: 2 bytes of pixels, padded to 4.
  std::vector<uint8_t> bits = {0x07, 0x80, 0xEE, 0xEE, 0x9B, 0x20, 0xEE, 0xEE};
  // The pixels are 0, 7, 8 and 9, 11, 2. The fourth half-byte of a row and the 0xEE bytes are
  // padding; 14 maps to 15, so touching them would turn 0xEE into 0xFF.
  hardcopy::ReducePixels(bits, 3, 2, map);
  EXPECT_EQ(bits, (std::vector<uint8_t>{0x0F, 0xF0, 0xEE, 0xEE, 0xFF, 0x00, 0xEE, 0xEE}));
  // A short buffer is left alone past its end.
  std::vector<uint8_t> shortBits = {0x77};
  // One byte is less than the 4-byte row, so not even the first row is started.
  hardcopy::ReducePixels(shortBits, 3, 2, map);
  EXPECT_EQ(shortBits[0], 0x77);
}

}  // namespace
