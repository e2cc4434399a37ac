/*
 * Exercises the SCSI pass-through layer from command building up to block transfers and medium
 * queries. The first tests compare command bytes and error mapping without a device. The fixture
 * tests run against simulated drives backed by image files, and use each drive's command log to
 * prove what was sent and what was refused. An open drive, a parameter block and one transfer
 * buffer are module state shared by the calls, so a test has to open a drive before it transfers,
 * and close ends the life of the parameter words.
 */
#include <cstring>

#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

using sysroster::BuildCdb;

// Sends the expected text through the same formatter as the result, so both sides of a comparison
// share one spelling.
std::string Hex(const std::string& compact) {
  auto b = testsupport::FromHex(compact);
  return testsupport::ToHex(b.data(), b.size());
}

// Words set for the table: w1..w15 distinct, so each byte's source shows.
uint32_t W[16] = {0, 0x85, 1, 0x11223344, 1, 2, 1, 3, 1, 1, 0, 1, 0x12, 0x3F, 0x18, 0x0102};

// Here length is the transfer length handed to BuildCdb, while cdbLength is the expected size of
// the command itself.
struct CdbCase {
  uint16_t op;
  uint32_t length;
  uint8_t cdbLength;
  bool in;
  std::string hex;
};

// Most rows show where the length lands: 0x012345 for 0x3C fills bytes 6 to 8, while 0xC2 keeps
// only the low byte of 0x1FF. Two-byte operations split into an opcode and a subcode, so 0x1B02
// puts 1B in byte 0 and 02 in byte 4. Operation 0x77 yields a 0x28 read of one block at block 0,
// without using the address in w3.
TEST(AtaspiCdb, EveryOperationBuildsTheDocumentedBytes) {
  // A = ((0x85 & 0x7F) << 1) | 1 = 0x0B
  const CdbCase table[] = {
      {0x00, 2, 12, true, "000000000000000000000000"},
      {0x01, 0, 6, true, "010000000000"},
      {0x03, 64, 6, true, "030000004000"},
      {0x12, 128, 6, true, "120000008000"},
      {0x25, 8, 10, true, "25000000000000000000"},
      {0x28, 512, 10, true, "28001122334400010200"},
      {0x2A, 512, 10, false, "2A001122334400010200"},
      {0x3C, 0x012345, 12, true, "3C0200000000012345000000"},
      {0x3E, 0x1234, 12, true, "3E0211223344001234000000"},
      {0x55, 20, 12, false, "551000000000000014000000"},
      {0x5A, 24, 10, true, "5A003F00000000001800"},
      {0xC0, 2, 12, true, "C00000000000000002000000"},
      // w4=1 w5=2 w6=1 w7=3: 0x80 | 0x20 | 0x08 | 0x03 = 0xAB; w12 = 0x12
      {0xC1, 2, 12, true, "C100AB120000000000000000"},
      {0xC2, 0x1FF, 12, true, "C200000000000000FF000000"},
      {0xC3, 0, 12, true, "C30000000000000000000000"},
      {0xC4, 0, 12, true, "C4000B000000000000000000"},
      {0xC7, 0x0304, 12, true, "C7000B000000000304000000"},
      // [3] lo(w3) = 0x44, [4] w8 & 1, [6-9] BE32(w15)
      {0xC8, 0, 12, true, "C8000B440100000001020000"},
      {0xCA, 0, 12, false, "CA000B440100000001020000"},
      {0xCB, 0, 12, true, "CB000B000000000000000000"},
      {0xCF, 0, 12, true, "CF000B440000000001020000"},
      {0x1B02, 0, 12, true, "1B0000000200000000000000"},
      {0x3D03, 0, 12, true, "3D0300000000000000000000"},
      // w10 = 0: [3-5] low 24 bits of w3
      {0x3D37, 0, 12, true, "3D3700223344000000000000"},
      {0x3D38, 0, 12, true, "3D3801000000000000000000"},
      // [2] 2 (w11), [3] lo(w3) - 1 = 0x43, [4] lo(w15) = 0x02
      {0x3D39, 0, 12, true, "3D3902430200000000000000"},
      {0x77, 0, 10, true, "28000000000000000100"},
  };
  for (const CdbCase& c : table) {
    sysroster::Cdb cdb = BuildCdb(c.op, W, c.length);
    SCOPED_TRACE(testing::Message() << "op 0x" << std::hex << c.op);
    EXPECT_EQ(cdb.length, c.cdbLength);
    EXPECT_EQ(cdb.dataIn, c.in);
    EXPECT_EQ(testsupport::ToHex(cdb.bytes, cdb.length), Hex(c.hex));
    // The unused tail of the 16-byte array must be zero, not left over from anything else.
    for (int i = cdb.length; i < 16; ++i) EXPECT_EQ(cdb.bytes[i], 0);
  }
}

// With w10 = 1 the address is 0xABCDEF from w1, and w3 is ignored. Byte 2 then has bit 1 set and
// carries w2 in bit 0: 03 for w2 = 1, 02 for w2 = 0.
TEST(AtaspiCdb, VendorSubcodeTakesItsAddressFromW1WhenW10IsOne) {
  uint32_t w[16] = {};
  w[1] = 0xABCDEF;
  w[2] = 1;
  w[3] = 0x123456;
  w[10] = 1;
  EXPECT_EQ(testsupport::ToHex(BuildCdb(0x3D37, w, 0).bytes, 12), Hex("3D3703ABCDEF000000000000"));
  w[2] = 0;
  EXPECT_EQ(testsupport::ToHex(BuildCdb(0x3D37, w, 0).bytes, 12), Hex("3D3702ABCDEF000000000000"));
  // lo(w3) - 1 wraps at 0.
  w[3] = 0;
  EXPECT_EQ(BuildCdb(0x3D39, w, 0).bytes[3], 0xFF);
}

// A sense word holds the key in the top byte, then the additional code and its qualifier:
// 0x06280000 is key 6, code 0x28. Words without an entry of their own give 24, including
// 0xFFFFFFFF, the value of a refused command, and 0x00000001, so only a fully zero word means
// success.
TEST(AtaspiSense, MapsToFloppyErrorsByTheTable) {
  const std::pair<uint32_t, int16_t> cases[] = {
      {0x00000000, 0},  {0x023A0000, 6},  {0x06280000, 17}, {0x06290000, 24},
      {0x03100000, 10}, {0x03120000, 14}, {0x03130000, 14}, {0x03140000, 12},
      {0x05210000, 3},  {0x07270000, 7},  {0x03300100, 4},  {0x03310000, 21},
      {0x03310100, 21}, {0x05250000, 24}, {0xFFFFFFFF, 24}, {0x00000001, 24},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zq_ATASPI_ErrCdChg(c.first), c.second) << std::hex << c.first;
}

class AtaspiDrive : public SysrosterTest {
 protected:
  // The text in extraB must consist of whole lines, because it is inserted while section [B] is
  // still open, just before [E] starts.
  void SetUpDrives(const std::string& extraB = "") {
    BlockImage("ls.img", 64);
    BlockImage("zip.img", 16);
    UseIni("[system]\nos = nt5\n[B]\nkind = ls240\nimage = ls.img\n" + extraB +
           "[E]\nkind = zip\nimage = zip.img\n");
    // The detector's table, as it would stand after detection.
    DrvInfShared* s = sysroster::Shared();
    s->DrvTypeTbl[1] = {1, 0x800};
    s->DrvTypeTbl[4] = {1, 0x400};
  }
  devices::SimDevice* B() { return sim_->Device(1); }
};

// The image's blocks are filled with their own number, so buffer bytes tell which block arrived:
// offset 1535 is the last byte of the third block and reads 12.
TEST_F(AtaspiDrive, BlockReadFillsTheModuleBufferBlockByBlock) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  EXPECT_EQ(ZqAspiRead(1, 512, 10, 3), 0u);
  const uint8_t* buf = ZqAspiGetBuffer();
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[512], 11);
  EXPECT_EQ(buf[1535], 12);
  EXPECT_EQ(B()->Log().size(), 3u);  // one command per block
  EXPECT_EQ(zq_ATASPI_Close(), 0);
}

TEST_F(AtaspiDrive, CountZeroSendsNothing) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  EXPECT_EQ(ZqAspiRead(1, 512, 0, 0), 0u);
  EXPECT_TRUE(B()->Log().empty());
}

TEST_F(AtaspiDrive, UnitAttentionRepeatsOnlyThatBlockOnce) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  // Block 3 of 5 (0-based, from block 20) meets a medium change.
  B()->InjectSense(0x28, 6, 0x28, 0, 1, 3);
  // The log holds 20, 21, 22, 23, 23, 24: six commands for five blocks, with entries 3 and 4
  // identical.
  EXPECT_EQ(ZqAspiRead(1, 512, 20, 5), 0u);
  ASSERT_EQ(B()->Log().size(), 6u);  // block 23 sent twice, then 24
  EXPECT_EQ(B()->Log()[3], B()->Log()[4]);
  EXPECT_EQ(ZqAspiGetBuffer()[3 * 512], 23);
  EXPECT_EQ(ZqAspiGetBuffer()[4 * 512], 24);
  // A second unit attention in a row ends the transfer with it.
  B()->InjectSense(0x28, 6, 0x29, 0, 2);
  EXPECT_EQ(ZqAspiRead(1, 512, 20, 5), 0x06290000u);
}

// Blocks 62 and 63 are read before 64 fails, and what was already read stays in the buffer.
TEST_F(AtaspiDrive, OtherSenseStopsTheLoopWithItsWord) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  EXPECT_EQ(ZqAspiRead(1, 512, 62, 4), 0x05210000u);  // blocks 64, 65 are past the end
  EXPECT_EQ(ZqAspiGetBuffer()[512], 63);
}

TEST_F(AtaspiDrive, WriteLandsOnlyOnTheOpenDrive) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(4), 0);  // E: is open
  std::memset(ZqAspiGetBuffer(), 0x5A, 512);
  // A write meant for B: is refused, nothing is sent to E:.
  EXPECT_EQ(ZqAspiWrite(1, 512, 0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(ZqAspiRead(1, 512, 0, 1), 0xFFFFFFFFu);
  uint8_t b[512];
  EXPECT_EQ(MacMediaRead(1, 512, 0, b), 1);
  EXPECT_TRUE(sim_->Device(4)->Log().empty());
  EXPECT_EQ(ZqAspiWrite(4, 512, 2, 1), 0u);
  auto img = testsupport::ReadFileBytes(tmp_.file("zip.img"));
  EXPECT_EQ(img[2 * 512], 0x5A);
  EXPECT_EQ(testsupport::ReadFileBytes(tmp_.file("ls.img"))[0], 0);
}

TEST_F(AtaspiDrive, TransfersBeyondTheModuleBufferAreRefusedBeforeSending) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  // 256 * 512 is 131072 bytes, exactly the buffer. The error here comes from the drive at block
  // 64, which proves that commands went out; 257 * 512 = 131584 and 65 * 2048 = 133120 are refused
  // before that.
  EXPECT_EQ(ZqAspiRead(1, 512, 0, 256), 0x05210000u);  // 128 KB fits (and runs off the image)
  B()->ClearLog();
  EXPECT_EQ(ZqAspiRead(1, 512, 0, 257), 0xFFFFFFFFu);
  EXPECT_EQ(ZqAspiWrite(1, 2048, 0, 65), 0xFFFFFFFFu);
  EXPECT_EQ(ZqAspiRead(1, -512, 0, 1), 0xFFFFFFFFu);
  EXPECT_TRUE(B()->Log().empty());
}

TEST_F(AtaspiDrive, CommandsNeedAnOpenDrive) {
  SetUpDrives();
  uint8_t b[512];
  EXPECT_EQ(zq_ATASPI_Parm_Get(), nullptr);
  EXPECT_EQ(zq_ATASPI_Control(0x00, b, 2), 0xFFFFFFFFu);
  EXPECT_EQ(ZqAspiRead(1, 512, 0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(MacMediaRead(1, 512, 0, b), 1);
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  EXPECT_EQ(MacMediaRead(1, 512, 5, b), 0);
  EXPECT_EQ(b[0], 5);
  zq_ATASPI_Close();
  EXPECT_EQ(zq_ATASPI_Parm_Get(), nullptr);
}

// Open hands out 16 zeroed words and a repeated open leaves them alone, so settings survive until
// close.
TEST_F(AtaspiDrive, ParameterWordsStayUntilClose) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  uint32_t* w = zq_ATASPI_Parm_Get();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(w[i], 0u);
  w[13] = 1;
  ASSERT_EQ(zq_ATASPI_Open(1), 0);  // a second open keeps the block
  EXPECT_EQ(zq_ATASPI_Parm_Get(), w);
  EXPECT_EQ(w[13], 1u);
  // A caller's own block is used, and close does not free it.
  uint32_t mine[16] = {};
  EXPECT_EQ(zq_ATASPI_Parm_Set(mine), mine);
  uint8_t inq[128];
  EXPECT_EQ(zq_ATASPI_Control(0x12, inq, 128), 0u);
  // The product name starts at byte 16 of the inquiry data.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inq) + 16, 6), "LS-240");
  EXPECT_EQ(zq_ATASPI_Close(), 0);
}

TEST_F(AtaspiDrive, ReadOnlyDeviceOpensForReading) {
  SetUpDrives("readonly = 1\n");
  // Open still succeeds when the device can only be read; OpenedReadWrite shows which access was
  // obtained.
  EXPECT_EQ(zq_ATASPI_Open(1), 0);
  EXPECT_FALSE(sim_->OpenedReadWrite());
  EXPECT_EQ(zq_ATASPI_Open(7), 1);  // H: has no device
}

// The failed open still leaves a parameter block behind, so a non-null block is no proof of an
// open drive.
TEST_F(AtaspiDrive, NoBackEndOffTheWin32Platforms) {
  SetUpDrives();
  sim_->config().os = {0, 3, 10};  // Win32s
  EXPECT_EQ(zq_ATASPI_Open(1), -1);
  EXPECT_NE(zq_ATASPI_Parm_Get(), nullptr);  // the block stays
  EXPECT_EQ(zq_ATASPI_Close(), -1);
}

// The two answers are independent: 0x26 and 0x28 are large and may be formatted, 0x30 to 0x32 are
// large but may not, and 0x24 and 0 are small and may.
TEST_F(AtaspiDrive, MediumTypeDecidesLargeMediaAndFormatting) {
  struct Case {
    int type;
    int16_t big, formatOk;
  };
  const Case cases[] = {{0x26, 1, 1}, {0x28, 1, 1}, {0x30, 1, 0}, {0x31, 1, 0},
                        {0x32, 1, 0}, {0x24, 0, 1}, {0x00, 0, 1}};
  for (const Case& c : cases) {
    SetUpDrives("mediumtype = " + std::to_string(c.type) + "\n");
    ASSERT_EQ(zq_ATASPI_Open(1), 0);
    uint32_t* w = zq_ATASPI_Parm_Get();
    w[13] = 1;
    w[14] = 24;
    EXPECT_EQ(isBigMedia(1), c.big) << c.type;
    EXPECT_EQ(isFormatOK(1), c.formatOk) << c.type;
    // Closing drops the parameter words; without it the next open would keep those of this case.
    zq_ATASPI_Close();
  }
}

TEST_F(AtaspiDrive, MediumTypeTestAbsorbsOneMediumChange) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(1), 0);
  zq_ATASPI_Parm_Get()[14] = 24;
  B()->ChangeMedium(tmp_.file("ls.img"), false);  // TEST UNIT READY takes the attention
  EXPECT_EQ(isBigMedia(1), 1);
  B()->InjectSense(0x5A, 6, 0x28, 0, 1);
  EXPECT_EQ(isBigMedia(1), 1);
  // A power-on is not repeated as such; the unread medium-type byte asks once more.
  B()->InjectSense(0x5A, 6, 0x29, 0, 1);
  EXPECT_EQ(isBigMedia(1), 1);
  // Two attentions in a row use up the single extra request, so the medium type stays unknown and
  // the answer is 0.
  B()->InjectSense(0x5A, 6, 0x29, 0, 2);
  EXPECT_EQ(isBigMedia(1), 0);
  B()->RemoveMedium();
  B()->ClearLog();
  EXPECT_EQ(isBigMedia(1), 0);
}

// E: is in the table with code 0x400, and the answers come without asking the device at all.
TEST_F(AtaspiDrive, OtherDrivesAnswerWithoutACommand) {
  SetUpDrives();
  ASSERT_EQ(zq_ATASPI_Open(4), 0);
  EXPECT_EQ(isFormatOK(4), 1);
  EXPECT_EQ(isBigMedia(4), 0);
  EXPECT_TRUE(sim_->Device(4)->Log().empty());
}

}  // namespace
}  // namespace sysroster_test
