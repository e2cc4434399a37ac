// File-type checks over files of outside writers (tests/data) and hand-made ones.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docbridge/docbridge.h"
#include "platform/cfb/cfb.h"
#include "testsupport/testsupport.h"

namespace {

// Checks the helpers that tell file types and versions apart, and the small file helpers around
// them. Bof and Fib build the leading bytes of a workbook or Word document, and WriteCfb wraps
// such bytes in named streams of a compound file; plain files get them directly. The tests write
// these into a temporary folder, pass the path to the function under test and compare its class
// number. Ready-made documents from the data folder cover the same paths with real content.
std::string Data(const char* name) { return testsupport::SourceDir() + "/docbridge/tests/data/" + name; }

// Builds one record: type and length as little-endian words, then len data bytes that start with
// the version. The defaults of Bof(0x0809, 0x0600) give 09 08 08 00 00 06 and six zero bytes.
std::vector<uint8_t> Bof(uint16_t type, uint16_t version, uint16_t len = 8) {
  std::vector<uint8_t> b = {uint8_t(type), uint8_t(type >> 8), uint8_t(len), uint8_t(len >> 8)};
  b.resize(4 + len);
  // With fewer than two data bytes there is no room for a version, and writing it would run past
  // the vector.
  if (len >= 2) b[4] = uint8_t(version), b[5] = uint8_t(version >> 8);
  return b;
}

// A compound file with the given streams of the root storage.
void WriteCfb(const std::string& path,
              const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& streams) {
  cfb::File f;
  // ASSERT_* returns from this helper alone, so after a failure here the calling test is marked
  // failed but runs on.
  ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
  for (const auto& [name, bytes] : streams) {
    cfb::Stream* s = nullptr;
    ASSERT_EQ(f.CreateStream(name, &s), cfb::kOk);
    uint32_t put = 0;
    ASSERT_EQ(s->Write(bytes.data(), uint32_t(bytes.size()), &put), cfb::kOk);
  }
  ASSERT_EQ(f.Close(), cfb::kOk);
}

// Builds the start of a WordDocument stream, zero but for two little-endian words: the identifier
// at offset 0 and the flags at offset 10.
std::vector<uint8_t> Fib(uint16_t ident, uint16_t flags) {
  std::vector<uint8_t> b(64);
  b[0] = uint8_t(ident), b[1] = uint8_t(ident >> 8);
  b[10] = uint8_t(flags), b[11] = uint8_t(flags >> 8);
  return b;
}

TEST(ExclVerChk, WorkbooksOfOutsideWriters) {
  // Starts away from 0, so the check below proves that the call wrote the flag.
  uint8_t flag = 7;
  EXPECT_EQ(exclVerChk(Data("ssconvert_biff8.xls").c_str(), &flag), 4);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(exclVerChk(Data("xlwt_biff8.xls").c_str(), nullptr), 4);
  EXPECT_EQ(exclVerChk(Data("ssconvert_biff7.xls").c_str(), nullptr), 3);
  EXPECT_EQ(exclVerChk(Data("lo_word97.doc").c_str(), nullptr), 0);  // neither stream
}

TEST(ExclVerChk, PlainAndCompoundRecords) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool compound;
    int16_t want;
  };
  std::vector<uint8_t> tooLong = Bof(0x0809, 0x0600, 8224);
  // 8225 is 0x2021, so the length bytes become 21 20, one more than the longest record that is
  // accepted.
  tooLong[2] = uint8_t(8225), tooLong[3] = uint8_t(8225 >> 8);
  // The accepted types here share the low byte 0x09. Version 0x0500 gives 3 and 0x0600 gives 4,
  // while 0x0700 gives 0 although its record is well formed. The record cut short announces 16
  // data bytes and has two.
  const Case cases[] = {
      {"BIFF4 BOF", Bof(0x0409, 0x0400), false, 1},
      {"version 0", Bof(0x0209, 0), false, 2},
      {"BIFF5 plain", Bof(0x0809, 0x0500), false, 3},
      {"BIFF8 plain", Bof(0x0809, 0x0600), false, 4},
      {"other version", Bof(0x0809, 0x0700), false, 0},
      {"type 0x0A09 still a BOF", Bof(0x0A09, 0x0600), false, 4},
      {"not a BOF", Bof(0x0008, 0x0600), false, 0},
      {"record cut short", {0x09, 0x08, 0x10, 0x00, 0x00, 0x06}, false, 0},
      {"longest record", Bof(0x0809, 0x0600, 8224), false, 4},
      {"record over 8224", tooLong, false, 0},
      {"empty file", {}, false, 0},
      {"BOF without data", Bof(0x0809, 0, 0), false, 0},
      {"Book stream", Bof(0x0809, 0x0500), true, 3},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string p = dir.file("f" + std::to_string(i++) + ".xls");
    if (c.compound)
      WriteCfb(p, {{u"Book", c.bytes}});
    else
      ASSERT_TRUE(testsupport::WriteFileBytes(p, c.bytes));
    EXPECT_EQ(exclVerChk(p.c_str(), nullptr), c.want) << c.what;
  }
  // "Workbook" is taken before "Book".
  std::string both = dir.file("both.xls");
  // "Book" is created first and holds the older version, so the answer 4 can come neither from
  // creation order nor from the wrong stream.
  WriteCfb(both, {{u"Book", Bof(0x0809, 0x0500)}, {u"Workbook", Bof(0x0809, 0x0600)}});
  EXPECT_EQ(exclVerChk(both.c_str(), nullptr), 4);
  std::string none = dir.file("none.xls");
  // The record itself would class as 4; under a stream name that is not looked for it counts as
  // nothing.
  WriteCfb(none, {{u"Other", Bof(0x0809, 0x0600)}});
  EXPECT_EQ(exclVerChk(none.c_str(), nullptr), 0);
  // A missing file gives 0, the same answer as an unknown one, whereas wrdVerChk reports 1 for it.
  EXPECT_EQ(exclVerChk(dir.file("missing.xls").c_str(), nullptr), 0);
}

TEST(WrdVerChk, DocumentsAndPatchedCopies) {
  testsupport::TempDir dir;
  uint8_t flag = 9;
  EXPECT_EQ(wrdVerChk(Data("lo_word97.doc").c_str(), &flag), 5);
  EXPECT_EQ(flag, 0);
  struct Case {
    uint16_t ident, flags;
    int16_t want;
  };
  // The identifier picks 4 or 5, but flag bit 0x0100 turns either into 10. 0xFEFF sets the other
  // fifteen bits and still gives 5, so no other flag matters for that identifier. An unknown
  // identifier also gives 10.
  const Case cases[] = {{0xA697, 0, 4}, {0xA697, 0x0100, 10}, {0xA5EC, 0, 5},
                        {0xA5EC, 0x0100, 10}, {0xA5EC, 0xFEFF, 5}, {0x1234, 0, 10}};
  for (const auto& c : cases) {
    std::string p = dir.file("w.doc");
    WriteCfb(p, {{u"WordDocument", Fib(c.ident, c.flags)}});
    EXPECT_EQ(wrdVerChk(p.c_str(), nullptr), c.want) << std::hex << c.ident << " " << c.flags;
  }
  // Failures of the compound-file steps give 1.
  std::string noStream = dir.file("n.doc");
  WriteCfb(noStream, {{u"Other", Fib(0xA5EC, 0)}});
  EXPECT_EQ(wrdVerChk(noStream.c_str(), nullptr), 1);
  std::string shortStream = dir.file("s.doc");
  // Eleven bytes end between the two bytes of the flags word at offset 10, so the header cannot be
  // read whole.
  WriteCfb(shortStream, {{u"WordDocument", std::vector<uint8_t>(11, 0)}});
  EXPECT_EQ(wrdVerChk(shortStream.c_str(), nullptr), 1);
  EXPECT_EQ(wrdVerChk(dir.file("missing.doc").c_str(), nullptr), 1);
  std::string plain = dir.file("p.doc");
  // These bytes are the identifier 0xA5EC, which counts inside a WordDocument stream but not at
  // the start of a plain file.
  ASSERT_TRUE(testsupport::WriteFileBytes(plain, std::vector<uint8_t>{0xEC, 0xA5, 0, 0}));
  EXPECT_EQ(wrdVerChk(plain.c_str(), nullptr), 1);
  // Word 6 files are told by their first word alone, even when short.
  ASSERT_TRUE(testsupport::WriteFileBytes(plain, std::vector<uint8_t>{0x94, 0xA6}));
  // The bytes 94 A6 read as the little-endian word 0xA694; with one byte, as below, there is no
  // word to compare.
  EXPECT_EQ(wrdVerChk(plain.c_str(), nullptr), 3);
  ASSERT_TRUE(testsupport::WriteFileBytes(plain, std::vector<uint8_t>{0x94}));
  EXPECT_EQ(wrdVerChk(plain.c_str(), nullptr), 1);
  // The reader is left free for the next check.
  EXPECT_EQ(wrdVerChk(Data("lo_word97.doc").c_str(), nullptr), 5);
}

TEST(SmallHelpers, TableOfCases) {
  testsupport::TempDir dir;
  struct Top {
    std::vector<uint8_t> bytes;
    // Counts text bytes without the terminator: "Abc" with n 2 fills three bytes of the buffer,
    // "Ab" and the NUL.
    int16_t n;
    const char* text;
    int16_t result;
  };
  // Control bytes and bytes that start no character become dots, one for one. A lead byte with a
  // bad trail turns both into dots, so 82 20 41 gives "..A". With n 3 the second pair of 82 A0 82
  // A2 is left out whole instead of being split.
  const Top tops[] = {
      {{'A', 'b', ' ', '1'}, 10, "Ab 1", 0},
      {{'A', 'b', 'c'}, 2, "Ab", 0},
      {{0x09, 0x0D, 0x0A, 0x00, 0x7F, 0x80, 0xA0, 0xFD}, 10, "........", 0},
      {{0xB1, 0xDF, 0xA1}, 10, "\xB1\xDF\xA1", 0},                      // half-width katakana
      {{0x82, 0xA0, 0x82, 0xA2}, 3, "\x82\xA0", 0},                     // a pair needs two places
      {{0x82, 0xA0, 0x82, 0xA2}, 4, "\x82\xA0\x82\xA2", 0},
      {{0x41, 0x82}, 10, "A", 2},                                       // ends after a lead byte
      {{0x82, 0x20, 0x41}, 10, "..A", 0},                               // no valid trail byte
      {{0x81, 0x7F, 0x81, 0x80}, 10, "..\x81\x80", 0},
      {{}, 10, "", 0},
      {{'x'}, 0, "", 0},
  };
  char out[32];
  for (const auto& t : tops) {
    std::string p = dir.file("top.bin");
    ASSERT_TRUE(testsupport::WriteFileBytes(p, t.bytes));
    // The filler makes a missing terminator visible, since the text would then run on into Zs.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(fileTopTxtGet(p.c_str(), out, t.n), t.result) << t.text;
    EXPECT_STREQ(out, t.text);
  }
  std::memset(out, 'Z', sizeof out);
  EXPECT_EQ(fileTopTxtGet(dir.file("none").c_str(), out, 10), 1);
  // The buffer is set to an empty string even when the file cannot be opened.
  EXPECT_STREQ(out, "");
  std::string p = dir.file("top.bin");
  ASSERT_TRUE(testsupport::WriteFileBytes(p, std::string("QZ")));
  // The first path lends its folder and the second argument the file name: other.dat does not
  // exist, and the text comes from top.bin beside it.
  EXPECT_EQ(fileTopTxtGetDllWp((dir.path() + "/other.dat").c_str(), "top.bin", out, 5), 0);
  EXPECT_STREQ(out, "QZ");

  // The "typ" note beside a file.
  std::string dat = dir.file("A.DAT");
  // With no note beside the file the answer is 1, and an empty note below gives the same.
  EXPECT_EQ(readCopyOrXfm(dat.c_str()), 1);
  EXPECT_EQ(writeCopyOrXfm(0x1234, dat.c_str()), 0);
  // The note is named by adding "typ" to the whole name, A.DATtyp, and holds the value as two
  // little-endian bytes.
  EXPECT_EQ(testsupport::ReadFileBytes(dat + "typ"), (std::vector<uint8_t>{0x34, 0x12}));
  EXPECT_EQ(readCopyOrXfm(dat.c_str()), 0x1234);
  EXPECT_EQ(writeCopyOrXfm(-2, dat.c_str()), 0);
  // The two bytes are read back as a signed value, so FE FF is -2 and not 65534.
  EXPECT_EQ(readCopyOrXfm(dat.c_str()), -2);
  ASSERT_TRUE(testsupport::WriteFileBytes(dat + "typ", std::vector<uint8_t>{}));
  EXPECT_EQ(readCopyOrXfm(dat.c_str()), 1);
  ASSERT_TRUE(testsupport::WriteFileBytes(dat + "typ", std::vector<uint8_t>{0x05}));
  // A note of one byte is taken as the low byte, with the high byte 0.
  EXPECT_EQ(readCopyOrXfm(dat.c_str()), 5);
  EXPECT_EQ(writeCopyOrXfm(1, dir.file("no/such/folder/A.DAT").c_str()), 1);
#ifndef _WIN32
  // A note that cannot be written is no note.
  ASSERT_EQ(symlink("/dev/full", dir.file("FULL.DATtyp").c_str()), 0);
  EXPECT_EQ(writeCopyOrXfm(1, dir.file("FULL.DAT").c_str()), 1);
#endif

  // OASYS generation from the byte at offset 239.
  struct Oa {
    size_t size;
    uint8_t b239;
    int16_t want;
  };
  // 240 bytes is the smallest file that has an offset 239. There 0x01 and 0xEF give 21, while 0
  // and 0xF0 give 20. A file one byte shorter gives 20 as well, but a missing one gives 0.
  for (const Oa& o : {Oa{240, 0x01, 21}, Oa{240, 0xEF, 21}, Oa{240, 0xF0, 20}, Oa{240, 0, 20},
                      Oa{239, 0x01, 20}, Oa{0, 0, 20}}) {
    std::vector<uint8_t> b(o.size);
    // The 239-byte and empty files have no such byte to set.
    if (o.size > 239) b[239] = o.b239;
    std::string f = dir.file("o.oas");
    ASSERT_TRUE(testsupport::WriteFileBytes(f, b));
    EXPECT_EQ(oasysVerChk(f.c_str()), o.want) << o.size << " " << int(o.b239);
  }
  EXPECT_EQ(oasysVerChk(dir.file("none").c_str()), 0);

  struct Bis {
    const char* name;
    int16_t want;
  };
  // The ending must close the last part of the path, dot included, and letter case does not count.
  // A dot in a folder name does no harm, and "X.BIS\Y" fails because its ending belongs to the
  // folder.
  for (const Bis& b : {Bis{"X.bis", 1}, Bis{"X.BIS", 1}, Bis{"C:\\d.e\\X.Bis", 1}, Bis{"X.BISX", 0},
                       Bis{"X.BI", 0}, Bis{"BIS", 0}, Bis{"X.BIS\\Y", 0}, Bis{"X.bIs.txt", 0},
                       Bis{"X.b\x89s", 0}})
    EXPECT_EQ(isSeqBinHeadAri(b.name), b.want) << b.name;

  // The image-head flag.
  EXPECT_EQ(isToBinHeadAri(), 0);
  setToBinHeadAri();
  EXPECT_EQ(isToBinHeadAri(), 1);
  // The flag lives on between calls, so clearing it also lets the test start from 0 when it is
  // repeated in one process.
  setToBinHeadNasi();
  EXPECT_EQ(isToBinHeadAri(), 0);
}

TEST(SmallHelpers, FileSizeByPattern) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("SEG01.DAT"), std::string(1234, 'x')));
  EXPECT_EQ(getDosFileSize(dir.file("SEG01.DAT").c_str()), 1234u);
  // Upper and lower case match each other, and the two question marks stand for "01".
  EXPECT_EQ(getDosFileSize(dir.file("seg??.*").c_str()), 1234u);
  // No match gives 0, which a caller cannot tell from an empty file.
  EXPECT_EQ(getDosFileSize(dir.file("*.TXT").c_str()), 0u);
  EXPECT_EQ(getDosFileSize(dir.file("none").c_str()), 0u);
}

}  // namespace
