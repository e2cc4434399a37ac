// Outside readers of our image files: tools/check/binimage.py (written from the file layout
// alone) reads headers, sums and run-length bodies; python's hashlib checks the password
// verifier's key derivation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "judgekit/images.h"
#include "judgekit/sha256.h"
#include "testsupport/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs cmd through the shell and returns what it wrote to stdout, with trailing line breaks
// stripped. The exit status from pclose is dropped, so callers that need it append "; echo $?" and
// compare the text. If popen fails the result is empty.
std::string Shell(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Ends in a space so that callers can append the subcommand directly. The path stands in single
// quotes, so a quote character in the source directory would break the command.
std::string Tool() { return "python3 '" + testsupport::SourceDir() + "/tools/check/binimage.py' "; }

// One field of binimage.py's JSON answer, through python's own json module.
std::string Field(const std::string& image, const std::string& expr) {
  // expr lands inside a double-quoted shell argument, so its Python strings must use single
  // quotes. Several values separated by commas print with one space between them.
  return Shell(Tool() + "info '" + image + "' | python3 -c \"import json,sys; d=json.load(sys.stdin); print(" +
             expr + ")\"");
}

TEST(ImagePeer, HeaderFieldsZonesAndSumAsTheReaderSeesThem) {
  testsupport::TempDir tmp;
  BinHead h;
  std::memset(&h, 0, sizeof h);
  stampBinHead(&h);
  h.fdType = 2;
  h.wpType = 9;
  h.wpSubType = 4;
  // Each row is media, size code n and sectors per track; a sector holds 128 << n bytes, so n = 0
  // gives 128 and n = 1 gives 256.
  const int16_t zones[3][3] = {{5, 0, 26}, {13, 1, 26}, {13, 1, 26}};
  for (int z = 0; z < 3; ++z) {
    h.zone[z].media = zones[z][0];
    h.zone[z].n = zones[z][1];
    h.zone[z].spt = zones[z][2];
  }
  // One track of 26 * 128 = 3328 bytes plus the other 153 of 77 * 2 tracks at 26 * 256 = 6656
  // bytes: 3328 + 1018368 = 1021696.
  h.dataSize = 1021696;
  // Summed last, once the zones and dataSize are in place; a field changed after this would leave
  // the stored sum stale.
  h.headSum = judgekit::BinHeadSum(h);
  Bytes img(512 + h.dataSize);
  std::memcpy(img.data(), &h, 512);
  std::mt19937 g(3);
  for (size_t i = 512; i < img.size(); ++i) img[i] = static_cast<uint8_t>(g() % 7);
  std::string p = tmp.file("h.bin");
  ASSERT_TRUE(testsupport::WriteFileBytes(p, img));
  EXPECT_EQ(Shell(Tool() + "check '" + p + "'; echo $?"), "0");
  EXPECT_EQ(Field(p, "d['headSum'], d['headSumComputed'], d['cylinders']"),
            std::to_string(h.headSum) + " " + std::to_string(h.headSum) + " 77");
  EXPECT_EQ(Field(p, "d['fdType'], d['wpType'], d['wpSubType'], d['dataSize'], d['zeroAreas']"),
            "2 9 4 1021696 True");
  EXPECT_EQ(Field(p, "[(z['media'], z['n'], z['spt'], z['spare_zero']) for z in d['zones']]"),
            "[(5, 0, 26, True), (13, 1, 26, True), (13, 1, 26, True)]");
  // A sector in every zone, by the reader's own arithmetic.
  struct Case {
    // Both sides of the change in sector size: sector 26 of the first track starts at 25 * 128 =
    // 3200, and head 1 follows at 3328. The last case is the final sector of the disk.
    int c, hd, r;
  } cases[] = {{0, 0, 26}, {0, 1, 1}, {1, 0, 1}, {76, 1, 26}};
  for (const Case& c : cases) {
    // The offset counts from the start of the data, hence the 512 added for the header when img is
    // indexed below.
    int64_t off = binhead::SectorOffset(reinterpret_cast<uint8_t*>(&h), c.c, c.hd, c.r);
    size_t len = c.c == 0 && c.hd == 0 ? 128 : 256;
    EXPECT_EQ(Shell(Tool() + "sector '" + p + "' " + std::to_string(c.c) + " " +
                  std::to_string(c.hd) + " " + std::to_string(c.r)),
              [&] {
                std::string hex;
                char b[3];
                for (size_t i = 0; i < len; ++i) {
                  std::snprintf(b, sizeof b, "%02x", img[512 + off + i]);
                  hex += b;
                }
                return hex;
              }());
  }
  // One byte short of dataSize: the reader refuses it.
  img.pop_back();
  // The header still promises 1021696 bytes while 1021695 follow it.
  ASSERT_TRUE(testsupport::WriteFileBytes(p, img));
  EXPECT_EQ(Shell(Tool() + "check '" + p + "' 2>/dev/null; echo $?"), "1");
}

TEST(ImagePeer, RunLengthBodiesDecodeOutside) {
  testsupport::TempDir tmp;
  std::mt19937 g(21);
  Bytes body(737280);
  // Stretches of 700 bytes take turns: random bytes, a single run of 0xE5, then 0x34 and 0x12
  // alternating, which has no run of one byte. The last stretch is cut to 180 bytes and is random.
  for (size_t i = 0; i < body.size(); ++i)
    body[i] = (i / 700) % 3 == 0 ? static_cast<uint8_t>(g()) : (i / 700) % 3 == 1 ? 0xE5
                                                                                  : static_cast<uint8_t>(i & 1 ? 0x12 : 0x34);
  BinHead h;
  std::memset(&h, 0, sizeof h);
  stampBinHead(&h);
  h.dataSize = static_cast<uint32_t>(body.size());
  Bytes img(512);
  std::memcpy(img.data(), &h, 512);
  img.insert(img.end(), body.begin(), body.end());
  std::string plain = tmp.file("p.bin"), st = tmp.file("s.bin"), raw = tmp.file("raw");
  ASSERT_TRUE(testsupport::WriteFileBytes(plain, img));
  ASSERT_EQ(binFileCopyWithComprs(plain.c_str(), st.c_str(), 1), kBinOk);
  // The answer must be exactly "0", so any other stdout from the tool fails the test as well.
  EXPECT_EQ(Shell(Tool() + "raw '" + st + "' '" + raw + "'; echo $?"), "0");
  EXPECT_EQ(testsupport::ReadFileBytes(raw), body);
}

TEST(ImagePeer, VerifierKeyDerivationAgreesWithHashlib) {
  struct Case {
    std::string pass, salt;
    uint32_t iterations;
    // Lengths around SHA-256's 32-byte output: 8 cuts the first block short, 32 fills it and 40
    // needs a second. The 70-byte password exceeds the 64-byte HMAC block and so is hashed first.
    size_t len;
  } cases[] = {{"", "s", 1, 8}, {"Kirsche-15bytes", "\x01\x02\x03\x04\x05", 1000, 8},
               {"a", "salt", 2, 40}, {std::string(70, 'k'), "x", 3, 32}};
  for (const Case& c : cases) {
    Bytes out(c.len);
    judgekit::crypto::Pbkdf2Sha256(reinterpret_cast<const uint8_t*>(c.pass.data()), c.pass.size(),
                                   reinterpret_cast<const uint8_t*>(c.salt.data()), c.salt.size(),
                                   c.iterations, out.data(), c.len);
    // Password and salt travel as hex, so control bytes and the empty password get through the
    // shell quoting unchanged.
    std::string ph = testsupport::ToHex(reinterpret_cast<const uint8_t*>(c.pass.data()), c.pass.size());
    std::string sh = testsupport::ToHex(reinterpret_cast<const uint8_t*>(c.salt.data()), c.salt.size());
    std::string py = Shell("python3 -c \"import hashlib; print(hashlib.pbkdf2_hmac('sha256', bytes.fromhex('" +
                         ph + "'), bytes.fromhex('" + sh + "'), " + std::to_string(c.iterations) +
                         ", " + std::to_string(c.len) + ").hex())\"");
    std::string ours;
    char b[3];
    for (uint8_t x : out) {
      std::snprintf(b, sizeof b, "%02x", x);
      ours += b;
    }
    // If python can't run, py is empty and the comparison fails, since every case derives at least
    // 8 bytes.
    EXPECT_EQ(ours, py) << c.pass.size() << " " << c.iterations;
  }
}

}  // namespace
