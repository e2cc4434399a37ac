// Image files: the header routines, the queries and names, the archive versions and passwords.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/osfile_fault.h"
#include "judgekit/binarc.h"
#include "judgekit/images.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

// Builds small image files in a temporary folder, runs the image routines on them by path, and
// compares return codes, header fields and whole files. A test image starts from a zeroed 512-byte
// header holding the magic, a fixed date and time and the type codes; the body length is then
// filled in, the body is appended and the file is written. The record coder, the key arithmetic
// and the layout sums are also tested directly on buffers. Two kinds of global state are touched,
// the fixed clock and the injected file faults, and both are confined to the test or scope that
// sets them. The fixed date and time matter beyond the name fields, since the password and body
// scrambles are keyed from them.
BinHead Head(int16_t fd, int16_t wp, int16_t sub = 0) {
  BinHead h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.binMagic, binhead::kMagic, sizeof binhead::kMagic);
  std::memcpy(h.binExt, ".BIN", 5);
  std::memcpy(h.makeDate, "2001-02-03", 10);
  std::memcpy(h.makeTime, "10:05:07", 8);
  h.fdType = fd;
  h.wpType = wp;
  h.wpSubType = sub;
  return h;
}

// A plain image of the header with a body.
Bytes Image(BinHead h, const Bytes& body) {
  // The header is taken by value, so the caller's copy keeps its old dataSize. A test that needs
  // the length in its own header must set it there too.
  h.dataSize = static_cast<uint32_t>(body.size());
  Bytes out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The seed fixes the whole sequence, so a failing round trip can be repeated with the same n and
// seed. n of 0 gives an empty body.
Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  // Stretches of random bytes, runs and pair runs, so every record kind and every boundary
  // between them turns up.
  size_t i = 0;
  while (i < n) {
    // A stretch is 1 to 300 bytes long, and the inner loop cuts the last one at n. Since k
    // restarts at 0, a pair stretch begins with x whatever the value of i.
    size_t len = 1 + g() % 300;
    int kind = g() % 3;
    uint8_t x = static_cast<uint8_t>(g()), y = static_cast<uint8_t>(g());
    for (size_t k = 0; k < len && i < n; ++k, ++i)
      b[i] = kind == 0 ? static_cast<uint8_t>(g()) : kind == 1 ? x : (k & 1 ? y : x);
  }
  return b;
}

// GoogleTest makes a new fixture object for each test, so tests do not see each other's files.
// Within one test, writing the same name again replaces the file.
class ImageTest : public ::testing::Test {
 protected:
  // GoogleTest calls this after a failed assertion too, so the clock setting is reset however the
  // test that fixes a time ends.
  void TearDown() override { sysclock::SetFixedTime(nullptr); }
  // A failed write is recorded with EXPECT, not ASSERT, so the path still comes back and the test
  // goes on.
  std::string Put(const std::string& name, const Bytes& b) {
    std::string p = tmp_.file(name);
    EXPECT_TRUE(WriteFileBytes(p, b));
    return p;
  }
  TempDir tmp_;
};

// Length is judged first by the 512-byte header: 511 bytes are a read error, while 512 are enough.
// The header-only file still says dataSize 100, so reading the header does not check that the body
// is there.
TEST_F(ImageTest, HeaderReadAnswersByFileShape) {
  Bytes good = Image(Head(2, 8), Bytes(100, 0xE5));
  Bytes badMagic = good;
  badMagic[15] = 'X';  // the magic followed by another byte than NUL
  struct Case {
    const char* name;
    Bytes bytes;
    int16_t want;
  } cases[] = {
      {"short.bin", Bytes(good.begin(), good.begin() + 511), kBinIo},
      {"magic.bin", badMagic, kBinNotImage},
      {"good.bin", good, kBinOk},
      {"header-only.bin", Bytes(good.begin(), good.begin() + 512), kBinOk},
  };
  for (const Case& c : cases) {
    BinHead h;
    EXPECT_EQ(getBinFileInfo(Put(c.name, c.bytes).c_str(), &h), c.want) << c.name;
  }
  BinHead h;
  EXPECT_EQ(getBinFileInfo(tmp_.file("missing.bin").c_str(), &h), kBinNoFile);
  // h has no initial value, so good.bin, left in the folder by the loop, is read successfully
  // before the fields are compared.
  EXPECT_EQ(getBinFileInfo(tmp_.file("good.bin").c_str(), &h), kBinOk);
  EXPECT_EQ(h.fdType, 2);
  EXPECT_EQ(h.wpType, 8);
  EXPECT_EQ(static_cast<uint32_t>(h.dataSize), 100u);
}

TEST_F(ImageTest, HeaderRewriteKeepsBodyAndLengthAndReportsFailures) {
  Bytes img = Image(Head(1, 3, 2), Random(5000, 1));
  std::string p = Put("a.bin", img);
  // The new header has other type codes than the one on disk, so the comparison of the first 512
  // bytes proves it was replaced. dataSize is set by hand because this header does not go through
  // Image.
  BinHead h = Head(5, 35);
  h.dataSize = 5000;
  EXPECT_EQ(setBinFileInfo(p.c_str(), &h), kBinOk);
  Bytes now = ReadFileBytes(p);
  ASSERT_EQ(now.size(), img.size());
  EXPECT_EQ(0, std::memcmp(now.data(), &h, 512));
  EXPECT_TRUE(std::equal(now.begin() + 512, now.end(), img.begin() + 512));
  EXPECT_EQ(setBinFileInfo(tmp_.file("none.bin").c_str(), &h), kBinNoFile);
  // A flush or close that fails counts as much as a failed write, because buffered bytes may only
  // reach the disk then. The scope lies inside the loop, so one operation's fault ends before the
  // next is set.
  for (uint32_t op : {osfile::kOpWrite, osfile::kOpFlush, osfile::kOpClose}) {
    osfile::fault::Scope f(op, 1);
    EXPECT_EQ(setBinFileInfo(p.c_str(), &h), kBinIo) << op;
  }
}

TEST_F(ImageTest, StampTakesEvenSecondsAndOnlyFourFields) {
  // In the DOS form the year counts from 1980 and the seconds are halved: 2026 gives 46, and 37
  // seconds give 18, which reads back as 36. The text in makeTime must show that same 36.
  sysclock::LocalTime t{2026, 12, 17, 10, 15, 37, 4};
  sysclock::SetFixedTime(&t);
  uint16_t d = 0, tm = 0;
  packDosDateTime(&d, &tm);
  EXPECT_EQ(d, (46 << 9) | (12 << 5) | 17);
  EXPECT_EQ(tm, (10 << 11) | (15 << 5) | 18);
  BinHead h;
  // The 0x77 fill makes every untouched byte visible. The four fields take 16 + 6 + 12 + 10 = 44
  // bytes, and the comparisons include their trailing NULs, so the stamp must clear the padding as
  // well as write the text. From offset 44 on the fill must survive.
  std::memset(&h, 0x77, sizeof h);
  BinHead before = h;
  stampBinHead(&h);
  EXPECT_STREQ(h.binMagic, "FDBINKALDERWYNE");
  EXPECT_EQ(0, std::memcmp(h.binExt, ".BIN\0\0", 6));
  EXPECT_EQ(0, std::memcmp(h.makeDate, "2026-12-17\0\0", 12));
  EXPECT_EQ(0, std::memcmp(h.makeTime, "10:15:36\0\0", 10));
  EXPECT_EQ(0, std::memcmp(reinterpret_cast<uint8_t*>(&h) + 44,
                           reinterpret_cast<uint8_t*>(&before) + 44, 512 - 44));
}

TEST(BinLayout, HeaderSumAndBodyArithmetic) {
  uint8_t h[512] = {};
  // With all bytes zero the running sum is 0, and its complement is 0xFFFF.
  EXPECT_EQ(binhead::HeadSum(h), 0xFFFF);
  // The walk adds the field's own running bytes: one byte 1 at offset 0 makes the field 1
  // when offset 402 is reached, so 1 + 1 = 2, then its high byte 0: ~2.
  h[0] = 1;
  h[402] = 0x55;  // an old value is cleared first
  EXPECT_EQ(binhead::HeadSum(h), static_cast<uint16_t>(~2));
  // 26 x 128 / 26 x 256 / 26 x 256, 77 cylinders.
  std::memset(h, 0, sizeof h);
  // The second number is the size code, 128 bytes for 0 and 256 for 1. Zone 0 covers cylinder 0
  // head 0, zone 1 cylinder 0 head 1, and zone 2 the rest: 3328 + 6656 + 76 x 2 x 6656 = 1021696.
  binhead::SetZone(h, 0, {5, 0, 26});
  binhead::SetZone(h, 1, {13, 1, 26});
  binhead::SetZone(h, 2, {13, 1, 26});
  EXPECT_EQ(binhead::TrackOffset(h, 77, 0), 1021696);
  // Sector numbers start at 1, so sector 26 of the first track lies at 25 x 128. Cylinder 1 starts
  // at 3328 + 6656 = 9984, and the last sector ends exactly at the full size of the body.
  struct Case {
    int c, hd, r;
    int64_t off;
  } cases[] = {{0, 0, 1, 0}, {0, 0, 26, 25 * 128}, {0, 1, 1, 3328}, {0, 1, 2, 3328 + 256},
               {1, 0, 1, 9984}, {1, 1, 3, 9984 + 6656 + 512}, {76, 1, 26, 1021696 - 256}};
  for (const Case& c : cases)
    EXPECT_EQ(binhead::SectorOffset(h, c.c, c.hd, c.r), c.off) << c.c << "/" << c.hd << "/" << c.r;
  // The sector asked for is in zone 1, whose size code is good, but its offset depends on the
  // length of the zone 0 track before it. The bad code therefore makes the whole answer -1.
  binhead::SetZone(h, 0, {5, 9, 26});  // no such size code
  EXPECT_EQ(binhead::SectorOffset(h, 0, 1, 1), -1);
}

// The subtype has meaning only together with wpType: subtype 2 gives 'N' under type 7 but 'G'
// under type 14. An unknown subtype, as in the 9/99 row, leaves an empty subtype name and does not
// spoil the type's letter or name.
TEST_F(ImageTest, QueriesAndNames) {
  struct Case {
    int16_t fd, wp, sub;
    // Letters above 0x7F must come back positive: 0xBE is 190, and a path through a signed char
    // would give -66.
    int16_t letter;
    const char *fdName, *wpName, *subName;
    // Both answers are 0 for a match and 1 otherwise. In the table seq is 0 for types 16, 23, 28
    // and 32, and mac is 0 for type 35.
    int16_t seq, mac;
  } cases[] = {
      {1, 7, 3, 'G', "２ＤＤ", "文豪ｍｉｎｉ５", "タイプ２", 1, 1},
      {1, 7, 2, 'N', "２ＤＤ", "文豪ｍｉｎｉ５", "タイプ１", 1, 1},
      {2, 14, 2, 'G', "２ＨＤ", "文豪mini５", "タイプ１", 1, 1},
      {7, 9, 4, 'U', "２Ｄ", "ビジネス文豪", "ＴＹＰＥ１", 1, 1},
      {8, 36, 0, 0, "", "不明", "", 1, 1},
      {5, 35, 0, 0xBE, "２ＨＤ 1.44MB", "Ｍａｃｉｎｔｏｓｈ", "", 1, 0},
      {2, 37, 0, 0, "２ＨＤ", "", "", 1, 1},
      {2, 16, 0, 0xB4, "２ＨＤ", "Ｎ５２００／ＩＢＭシーケンシャル", "", 0, 1},
      {2, 28, 0, 0xB4, "２ＨＤ", "Ｎ５２００／ＩＢＭシーケンシャル", "", 0, 1},
      {2, 23, 0, 0xB1, "２ＨＤ", "Ｎ５２００ ＬＡＮＰＬＡＮ", "", 0, 1},
      {2, 32, 0, 0xCD, "２ＨＤ", "特許JIS 10/40形式\rIBMフォーマット（東芝形式）", "", 0, 1},
      {-1, -1, -1, 0, "", "", "", 1, 1},
      {2, 9, 99, 'U', "２ＨＤ", "ビジネス文豪", "", 1, 1},
  };
  for (const Case& c : cases) {
    BinHead h = Head(c.fd, c.wp, c.sub);
    // The queries by path need only the header, so the body is empty and each row overwrites the
    // same file.
    std::string p = Put("q.bin", Image(h, {}));
    char buf[128];
    SCOPED_TRACE(std::to_string(c.wp) + "/" + std::to_string(c.sub));
    EXPECT_EQ(getBinHeadWp1moji(&h), c.letter);
    EXPECT_EQ(getBinFileWp1moji(p.c_str()), c.letter);
    EXPECT_STREQ(fdType2str(&h, buf), c.fdName);
    EXPECT_STREQ(wpType2str(&h, buf), c.wpName);
    EXPECT_STREQ(wpsType2str(&h, buf), c.subName);
    EXPECT_EQ(isSeqBinFile(p.c_str()), c.seq);
    EXPECT_EQ(isMacBinFile(p.c_str()), c.mac);
    EXPECT_EQ(getBinFdType(p.c_str()), c.fd);
    EXPECT_EQ(getBinWpType(p.c_str()), c.wp);
    EXPECT_EQ(getBinFdType2(&h), c.fd);
    EXPECT_EQ(getBinWpType2(&h), c.wp);
  }
  std::string none = tmp_.file("none.bin");
  // A missing file gives the same 1 as an image that does not match, so a caller cannot tell the
  // two apart from this answer.
  EXPECT_EQ(isSeqBinFile(none.c_str()), 1);
  EXPECT_EQ(isMacBinFile(none.c_str()), 1);
  EXPECT_EQ(getBinFdType(none.c_str()), 0);
  EXPECT_EQ(binArcVer(none.c_str()), 0);
  EXPECT_EQ(getBinFileWp1moji(none.c_str()), 0);
}

// Run-length records.
TEST(BinRle, EncodesAsTheRecordsSay) {
  auto rep = [](size_t n, uint8_t b) { return Bytes(n, b); };
  Bytes lit70k(70000);
  // Neighbouring bytes differ by 7 modulo 256, and by 43 where the 251 cycle wraps, so no run or
  // pair run can form and the whole input must come out as literals.
  for (size_t i = 0; i < lit70k.size(); ++i) lit70k[i] = static_cast<uint8_t>(i % 251 * 7 + i / 251);
  // A record holds at most 65,535 bytes. 100,000 equal bytes split into 65,535 and 34,465, which
  // is 0x86A1 and so is stored as A1 86.
  struct Case {
    const char* name;
    Bytes in, want;
  } cases[] = {
      {"run of five", {0x41, 0x41, 0x41, 0x41, 0x41}, {1, 5, 0, 0x41}},
      {"pair run", {0x41, 0x42, 0x41, 0x42, 0x41, 0x42}, {2, 6, 0, 0x41, 0x42}},
      {"two pairs", {0x41, 0x42, 0x41, 0x42}, {0, 4, 0, 0x41, 0x42, 0x41, 0x42}},
      {"three and one", {0x41, 0x41, 0x41, 0x42}, {0, 4, 0, 0x41, 0x41, 0x41, 0x42}},
      {"ends in three", {0x43, 0x41, 0x41, 0x41}, {0, 4, 0, 0x43, 0x41, 0x41, 0x41}},
      {"run beats pair", {0x41, 0x41, 0x41, 0x41, 0x41, 0x41}, {1, 6, 0, 0x41}},
      {"run then literal", {7, 7, 7, 7, 1}, {1, 4, 0, 7, 0, 1, 0, 1}},
      {"pair run cut odd", {1, 2, 1, 2, 1, 2, 1}, {2, 6, 0, 1, 2, 0, 1, 0, 1}},
      {"100,000 equal", rep(100000, 9), {1, 0xFF, 0xFF, 9, 1, 0xA1, 0x86, 9}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(judgekit::arc::Encode(c.in.data(), c.in.size()), c.want) << c.name;
  // 70,000 literal bytes: records of 65,535 and 4,465.
  Bytes out = judgekit::arc::Encode(lit70k.data(), lit70k.size());
  // The 6 extra bytes are two record heads of 3 bytes each. The second head starts at 3 + 65535,
  // right after the first record's data.
  ASSERT_EQ(out.size(), 70000u + 6);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1] | out[2] << 8, 65535);
  EXPECT_EQ(out[3 + 65535], 0);
  EXPECT_EQ(out[4 + 65535] | out[5 + 65535] << 8, 4465);
}

// The limit applies to the expanded size: 0x64 is 100 and just fits, 0x65 is 101 and is refused. A
// record must also have its full head and all its data inside the input.
TEST(BinRle, DecodeRefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    Bytes in;
    size_t limit;
    bool ok;
  } cases[] = {
      {"literal past the input", {0x00, 0x05, 0x00, 1, 2}, 100, false},
      {"run without its byte", {0x01, 0x05, 0x00}, 100, false},
      {"pair without its bytes", {0x02, 0x06, 0x00, 7}, 100, false},
      {"cut record head", {0x01, 0x05}, 100, false},
      {"unknown kind", {0x03, 0x01, 0x00, 1}, 100, false},
      {"run past the limit", {0x01, 0x65, 0x00, 1}, 100, false},
      {"run at the limit", {0x01, 0x64, 0x00, 1}, 100, true},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(judgekit::arc::Decode(c.in.data(), c.in.size(), c.limit, &out), c.ok) << c.name;
  }
}

TEST_F(ImageTest, CompressAndExpandRoundTrip) {
  // A four-byte run and one literal byte, repeated over a 1.44 MB body: 8 bytes per 5.
  Bytes worst(1474560);
  // Each four-byte run costs 4 stored bytes and the single byte after it another 4. The stored
  // body thus grows from 1,474,560 to about 2.36 million bytes, so space the size of the body
  // would not hold it.
  for (size_t i = 0; i < worst.size(); ++i) worst[i] = i % 5 == 4 ? static_cast<uint8_t>(i / 5) : 0xAA;
  struct Case {
    const char* name;
    Bytes body;
  } cases[] = {{"random", Random(737280, 7)}, {"worst", worst}, {"blank", Bytes(1474560, 0xF6)},
               {"empty", {}}, {"odd tail", Random(1021, 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes img = Image(Head(5, 27), c.body);
    std::string src = Put("src.bin", img);
    // The mode asked for is the version later read from the stored file.
    for (uint16_t mode : {1, 2}) {
      std::string st = tmp_.file("stored.bin"), back = tmp_.file("back.bin");
      ASSERT_EQ(binFileCopyWithComprs(src.c_str(), st.c_str(), mode), kBinOk);
      EXPECT_EQ(binArcVer(st.c_str()), mode);
      ASSERT_EQ(binFileExpand(st.c_str(), back.c_str()), kBinOk);
      // The comparison covers the header too, so expanding must put back every header byte that
      // storing changed, not just the body.
      EXPECT_EQ(ReadFileBytes(back), img);
    }
  }
  Bytes st = ReadFileBytes(tmp_.file("stored.bin"));
  EXPECT_LT(st.size(), 512 + 1474560 / 100);  // blank body
}

TEST_F(ImageTest, CopyModesAndRefusals) {
  Bytes img = Image(Head(2, 8), Random(20000, 5));
  std::string src = Put("a.bin", img);
  // Mode 0 is a plain copy, byte for byte.
  EXPECT_EQ(binFileCopyWithComprs(src.c_str(), tmp_.file("c.bin").c_str(), 0), kBinOk);
  EXPECT_EQ(ReadFileBytes(tmp_.file("c.bin")), img);
  // The same file by another spelling is left alone (no copy onto itself).
  std::string other = tmp_.path() + "/./a.bin";
  EXPECT_EQ(binFileCopyWithComprs(src.c_str(), other.c_str(), 0), kBinOk);
  EXPECT_EQ(ReadFileBytes(src), img);
  // 0, 1 and 2 are the modes accepted; the largest 16-bit value is tried as well as the next few
  // numbers.
  for (uint16_t mode : {3, 4, 5, 6, 65535})
    EXPECT_EQ(binFileCopyWithComprs(src.c_str(), tmp_.file("x.bin").c_str(), mode), kBinFailed);
  // Expanding a plain image copies it.
  EXPECT_EQ(binFileExpand(src.c_str(), tmp_.file("e.bin").c_str()), kBinOk);
  EXPECT_EQ(ReadFileBytes(tmp_.file("e.bin")), img);
  // A stored file compressed again, or a body that is not dataSize bytes, is refused.
  std::string st = tmp_.file("s.bin");
  ASSERT_EQ(binFileCopyWithComprs(src.c_str(), st.c_str(), 1), kBinOk);
  EXPECT_EQ(binFileCopyWithComprs(st.c_str(), tmp_.file("ss.bin").c_str(), 1), kBinFailed);
  Bytes shortImg = img;
  // One byte less leaves a body of 19,999 bytes against a dataSize of 20,000.
  shortImg.pop_back();
  EXPECT_EQ(binFileCopyWithComprs(Put("short.bin", shortImg).c_str(),
                                  tmp_.file("y.bin").c_str(), 2), kBinFailed);
  // Unknown version; a stored body that expands short of dataSize.
  Bytes bad = ReadFileBytes(st);
  // Offset 200 holds the archive version, and 3 is one past the highest one known.
  bad[200] = 3;
  EXPECT_EQ(binFileExpand(Put("v3.bin", bad).c_str(), tmp_.file("z.bin").c_str()), kBinFailed);
  bad = ReadFileBytes(st);
  // Offset 202 is the low byte of dataSize. Flipping its lowest bit turns 20,000 (0x4E20) into
  // 20,001, one byte more than the body expands to.
  bad[202] ^= 1;
  EXPECT_EQ(binFileExpand(Put("size.bin", bad).c_str(), tmp_.file("z.bin").c_str()), kBinFailed);
  bad = ReadFileBytes(st);
  bad.resize(bad.size() - 1);
  EXPECT_EQ(binFileExpand(Put("cut.bin", bad).c_str(), tmp_.file("z.bin").c_str()), kBinFailed);
  EXPECT_EQ(binFileExpand(tmp_.file("none.bin").c_str(), tmp_.file("z.bin").c_str()), kBinNoFile);
}

// binFileReturnOrgDir packs the edited plain copy back into the stored image, and
// binFileUnCommpress expands the stored image in place. Both replace a file the user already has,
// so after any failed step the old bytes must still be there.
TEST_F(ImageTest, FailedWritesLeaveTheTargetWhole) {
  Bytes img = Image(Head(2, 8), Random(30000, 9));
  std::string stored = tmp_.file("stored.bin"), work = tmp_.file("work.bin");
  ASSERT_EQ(binFileCopyWithComprs(Put("plain.bin", img).c_str(), stored.c_str(), 2), kBinOk);
  Bytes storedBytes = ReadFileBytes(stored);
  // Each write, flush, rename or close of the output fails in turn.
  struct Case {
    uint32_t op;
    int16_t want;
  } cases[] = {{osfile::kOpWrite, kBinNoWrite},
               {osfile::kOpFlush, kBinNoWrite},
               {osfile::kOpClose, kBinNoClose},
               {osfile::kOpRename, kBinNoWrite}};
  ASSERT_EQ(binFileExpand(stored.c_str(), work.c_str()), kBinOk);
  Bytes edited = ReadFileBytes(work);
  // Byte 600 is byte 88 of the body. The change makes the working copy differ from the stored
  // image, so a target overwritten in spite of the error would show in the comparison.
  edited[600] ^= 0xFF;
  ASSERT_TRUE(WriteFileBytes(work, edited));
  for (const Case& c : cases) {
    {
      // The inner braces end the fault before the stored file is read back.
      osfile::fault::Scope f(c.op, 1);
      EXPECT_EQ(binFileReturnOrgDir(work.c_str(), stored.c_str()), c.want) << c.op;
    }
    EXPECT_EQ(ReadFileBytes(stored), storedBytes) << c.op;
    {
      // The second of its kind: the first is the temporary file's.
      osfile::fault::Scope f(c.op, 2);
      EXPECT_EQ(binFileUnCommpress(stored.c_str()), kBinFailed) << c.op;
      // The count proves that the fault was really hit; without it, a kBinFailed from some other
      // cause would pass.
      EXPECT_EQ(osfile::fault::Failed(), 1u) << c.op;
    }
    EXPECT_EQ(ReadFileBytes(stored), storedBytes) << c.op;
  }
  // With nothing failing, the edit goes back in the stored version.
  ASSERT_EQ(binFileReturnOrgDir(work.c_str(), stored.c_str()), kBinOk);
  // The version comes from the stored image being replaced, as the working copy is plain.
  EXPECT_EQ(binArcVer(stored.c_str()), 2);
  ASSERT_EQ(binFileUnCommpress(stored.c_str()), kBinOk);
  EXPECT_EQ(ReadFileBytes(stored), edited);
  // The image's header unreadable: its error.
  EXPECT_EQ(binFileReturnOrgDir(work.c_str(), tmp_.file("none.bin").c_str()), kBinNoFile);
}

// Parts missing from the date or time text become 0, as with the day and hour of "2001-02" and an
// empty time.
TEST(BinScramble, KeyFromDateTimeAndDefaults) {
  int16_t n[6];
  getBinDateTimeNums("2001-02-03", "10:05:07", n);
  EXPECT_EQ(n[0], 2001);
  EXPECT_EQ(n[2], 3);
  EXPECT_EQ(n[4], 5);
  getBinDateTimeNums("2001-02", "", n);
  EXPECT_EQ(n[1], 2);
  EXPECT_EQ(n[2], 0);
  EXPECT_EQ(n[3], 0);
  using namespace judgekit::arc;
  // sum ^ (second mod minute) ^ (minute mod second); zero minute and second take defaults
  // after the sum.
  uint16_t sum = 2001 + 2 + 3 + 10 + 5 + 7 + 9;
  EXPECT_EQ(KeyByte("2001-02-03", "10:05:07", 9, false),
            static_cast<uint8_t>(sum ^ (7 % 5) ^ (5 % 7)));
  // The zero minute and second add nothing to the sum, and their defaults come in only for the two
  // remainders, where a zero divisor would be undefined. The last argument true also brings in the
  // two offsets, absent from the case above.
  sum = 2001 + 2 + 3 + 10 + kPasswordAddend;
  EXPECT_EQ(KeyByte("2001-02-03", "10:00:00", kPasswordAddend, true),
            static_cast<uint8_t>(sum ^ ((kSecondDefault + kOffsetA) % kMinuteDefault) ^
                                 ((kMinuteDefault + kOffsetB) % kSecondDefault)));
  // The 14 letters and their NUL fill the 15-byte field. Scrambling is its own inverse: a second
  // pass with the same date and time gives the input back, so one routine serves both ways.
  uint8_t in[15] = "ABCDEFGHIJKLMN", a[15], b[15];
  scrambleBinPassword("2001-02-03", "10:05:07", in, a);
  scrambleBinPassword("2001-02-03", "10:05:07", a, b);
  EXPECT_EQ(0, std::memcmp(in, b, 15));
  uint8_t body[4] = {1, 2, 3, 4}, s[4], u[4];
  // The body scramble also takes the password, so undoing it needs the same date, time and
  // password.
  scrambleBinBody("2001-02-03", "10:05:07", in, 4, body, s);
  scrambleBinBody("2001-02-03", "10:05:07", in, 4, s, u);
  EXPECT_EQ(0, std::memcmp(body, u, 4));
}

// The two sorts of call answer differently: setting and deleting return 0 for success, while the
// questions return 1 for yes. An image without a password answers 0 even to an empty text.
TEST_F(ImageTest, PasswordsOnPlainAndScrambledImages) {
  Bytes img = Image(Head(2, 8), Random(40000, 11));
  std::string plain = Put("p.bin", img), v2 = tmp_.file("v2.bin");
  ASSERT_EQ(binFileCopyWithComprs(plain.c_str(), v2.c_str(), 2), kBinOk);
  const char* secret = "Kirsche-15bytes";  // exactly 15 bytes
  // Both images go through the same steps, since a password has to work on a plain body and on a
  // stored version 2 body alike.
  for (const std::string& p : {plain, v2}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(isBinFilePasswordAri(p.c_str()), 0);
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), ""), 0);
    ASSERT_EQ(setBinHeadPassword(p.c_str(), secret), 0);
    EXPECT_EQ(isBinFilePasswordAri(p.c_str()), 1);
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), secret), 1);
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "Kirsche-15bytes and more"), 1);  // 15 count
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "Kirsche-15byteZ"), 0);
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "Kirsche"), 0);
    // Neither the text nor its scramble-free form is in the field.
    BinHead h;
    ASSERT_EQ(getBinFileInfo(p.c_str(), &h), kBinOk);
    uint8_t un[15];
    scrambleBinPassword(h.makeDate, h.makeTime, h.password, un);
    EXPECT_NE(std::memcmp(un, secret, 15), 0);
    EXPECT_NE(std::memcmp(h.password, secret, 15), 0);
    // The unscrambled field opens with a zero byte and a tag. The older form begins with the text
    // itself, so a zero there rules out any non-empty text; an older empty text starts with zero
    // too, which makes the second byte matter.
    EXPECT_EQ(un[0], 0);
    EXPECT_EQ(un[1], judgekit::arc::kVerifierTag);
    // Setting the same text again takes a new salt.
    ASSERT_EQ(setBinHeadPassword(p.c_str(), secret), 0);
    BinHead h2;
    ASSERT_EQ(getBinFileInfo(p.c_str(), &h2), kBinOk);
    EXPECT_NE(0, std::memcmp(h.password, h2.password, 15));
    // A new password replaces the old one without a delete in between, and the old text stops
    // matching at once.
    ASSERT_EQ(setBinHeadPassword(p.c_str(), "neu"), 0);
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), secret), 0);
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "neu"), 1);
    std::string back = tmp_.file("back.bin");
    // The body must come back unchanged after each password change. The comparison starts at 512
    // because setting a password alters the header.
    ASSERT_EQ(binFileExpand(p.c_str(), back.c_str()), kBinOk);
    Bytes got = ReadFileBytes(back);
    EXPECT_TRUE(std::equal(got.begin() + 512, got.end(), img.begin() + 512));
    ASSERT_EQ(deleteBinHeadPassword(p.c_str()), 0);
    EXPECT_EQ(isBinFilePasswordAri(p.c_str()), 0);
    EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "neu"), 0);
    ASSERT_EQ(binFileExpand(p.c_str(), back.c_str()), kBinOk);
    got = ReadFileBytes(back);
    EXPECT_TRUE(std::equal(got.begin() + 512, got.end(), img.begin() + 512));
    ASSERT_EQ(getBinFileInfo(p.c_str(), &h), kBinOk);
    // Deleting clears all the password bytes as well as the answer to whether there is a password.
    for (uint8_t b : h.password) EXPECT_EQ(b, 0);
  }
  EXPECT_EQ(setBinHeadPassword(tmp_.file("none.bin").c_str(), "x"), 1);
  EXPECT_EQ(deleteBinHeadPassword(tmp_.file("none.bin").c_str()), 1);
  {
    osfile::fault::Scope f(osfile::kOpWrite, 1);
    EXPECT_EQ(setBinHeadPassword(plain.c_str(), "x"), 1);
    EXPECT_EQ(setBinHeadPassword(v2.c_str(), "x"), 1);
  }
  // A failed set must not leave the image marked as having a password.
  EXPECT_EQ(isBinFilePasswordAri(plain.c_str()), 0);
  EXPECT_EQ(isBinFilePasswordAri(v2.c_str()), 0);
}

TEST_F(ImageTest, OlderPasswordFormStillChecks) {
  // Written elsewhere: the text in 15 zeroed bytes under the field's scramble.
  BinHead h = Head(2, 8);
  uint8_t text[15] = "alt";
  // The field is built by hand because setBinHeadPassword writes the tagged form. The key comes
  // from the header's own date and time, so those must be in place before the scramble.
  scrambleBinPassword(h.makeDate, h.makeTime, text, h.password);
  h.passwordFlag = 1;
  std::string p = Put("old.bin", Image(h, Bytes(100, 1)));
  EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "alt"), 1);
  // The zero padding is part of the comparison, so a longer text with the same start does not
  // match.
  EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "alt2"), 0);
  EXPECT_EQ(isBinFilePasswordOk(p.c_str(), ""), 0);
  // An empty text set in that form.
  std::memset(text, 0, sizeof text);
  // passwordFlag is still 1 from above. That is why the empty text matches here, though it is
  // refused on an image with no password.
  scrambleBinPassword(h.makeDate, h.makeTime, text, h.password);
  p = Put("old0.bin", Image(h, Bytes(100, 1)));
  EXPECT_EQ(isBinFilePasswordOk(p.c_str(), ""), 1);
  EXPECT_EQ(isBinFilePasswordOk(p.c_str(), "a"), 0);
}

}  // namespace
