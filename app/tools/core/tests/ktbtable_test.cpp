// The special-kanji table file: the bytes the writer lays down, the code forms, the text
// import, and a failed write leaving the old table whole.
#include "app/tools/core/ktbtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "platterlib/codes/kanji.h"
#include "testsupport/testsupport.h"

namespace {

using ktb::Entry;

// Each int is cut to one byte, so expected file contents can be listed as plain hex.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(uint8_t(b));
  return out;
}

TEST(KtbFile, OneEntryIsTheSeventeenByteFile) {
  Entry e{0x889F, 0x3021};
  std::vector<Entry> written;
  // The layout is 5 header bytes ("ETK" and the count, low byte first), the table by DOS code, the
  // table by office code and 4 closing bytes. At 4 bytes an entry in each table that is 5 + 8n +
  // 4, or 17 for one entry.
  EXPECT_EQ(ktb::BuildFile(&e, 1, ktb::kAsEntered, &written),
            Bytes({0x45, 0x54, 0x4B, 0x01, 0x00, 0x9F, 0x88, 0x21, 0x30, 0x9F, 0x88, 0x21, 0x30,
                   0x01, 0x01, 0x00, 0x00}));
  ASSERT_EQ(written.size(), 1u);
}

TEST(KtbFile, TablesAreSortedEachByItsOwnCode) {
  // DOS codes ascend opposite to the office codes.
  Entry e[2] = {{0x88A0, 0x3021}, {0x889F, 0x3022}};
  // The input order matches the office codes and reverses the DOS codes, so the two tables must
  // differ; sorting both by one code would fail one of the comparisons below.
  std::vector<Entry> written;
  auto b = ktb::BuildFile(e, 2, ktb::kAsEntered, &written);
  ASSERT_EQ(b.size(), 9u + 16u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 5, b.begin() + 13),
            Bytes({0x9F, 0x88, 0x22, 0x30, 0xA0, 0x88, 0x21, 0x30}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 13, b.begin() + 21),
            Bytes({0xA0, 0x88, 0x21, 0x30, 0x9F, 0x88, 0x22, 0x30}));
  // The entries handed back are in DOS code order, not in the order passed in.
  EXPECT_EQ(written[0].dos, 0x889F);
}

TEST(KtbFile, StoredFormsComeBackAsTyped) {
  for (uint8_t form : {ktb::kAsEntered, ktb::kNecInternal, ktb::kJipse})
    for (uint16_t jis : {0x3021, 0x4F54, 0x7426, 0x2121}) {
      uint16_t s = ktb::ToStored(jis, form);
      // Without this check a conversion that did nothing would still pass the round trip below.
      if (form != ktb::kAsEntered) {
        EXPECT_NE(s, jis) << int(form);
      }
      EXPECT_EQ(ktb::ToJis(s, form), jis) << int(form) << " " << jis;
    }
  Entry e{0x889F, 0x3021};
  auto b = ktb::BuildFile(&e, 1, ktb::kNecInternal, nullptr);
  // The file's last byte records the form of the office codes, 0 for codes as entered and 1 here,
  // so a reader can tell how to turn them back.
  EXPECT_EQ(b.back(), 1);
  // The first entry starts at byte 5 with its DOS code; its office code follows at bytes 7 and 8,
  // low byte first.
  uint16_t stored = uint16_t(b[7] | (b[8] << 8));
  EXPECT_EQ(stored, ktb::ToStored(0x3021, ktb::kNecInternal));
}

TEST(KtbFile, DosCodeForms) {
  // Kuten goes in as a decimal number but comes out with its decimal digits as hex digits: JIS
  // 0x7426 is row 0x74 - 0x20 = 84 and cell 0x26 - 0x20 = 6, giving 0x8406, while 1601 is entered
  // as a decimal. A code invalid in its own form gives 0 when Shift-JIS is on either side, yet it
  // passes unchanged between equal forms and from JIS to kuten.
  struct Case { int from, to; uint32_t in, out; } cases[] = {
      {ktb::kSjis, ktb::kJis, 0x889F, 0x3021},   {ktb::kSjis, ktb::kKuten, 0x889F, 0x1601},
      {ktb::kJis, ktb::kSjis, 0x3021, 0x889F},   {ktb::kKuten, ktb::kSjis, 1601, 0x889F},
      {ktb::kKuten, ktb::kJis, 1601, 0x3021},    {ktb::kJis, ktb::kKuten, 0x7426, 0x8406},
      {ktb::kSjis, ktb::kJis, 0xEAA4, 0x7426},   {ktb::kSjis, ktb::kJis, 0x8140, 0x2121},
      {ktb::kSjis, ktb::kJis, 0xF040, 0x7F21},   {ktb::kJis, ktb::kSjis, 0x7F21, 0xF040},
      {ktb::kSjis, ktb::kJis, 0x3021, 0},        {ktb::kJis, ktb::kSjis, 0x2120, 0},
      {ktb::kSjis, ktb::kJis, 0x817F, 0},        {ktb::kSjis, ktb::kSjis, 0x3021, 0x3021},
      {ktb::kJis, ktb::kSjis, 0, 0},             {ktb::kJis, ktb::kKuten, 0x1F21, 0x1F21},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ktb::ConvertDosCode(c.from, c.to, c.in), c.out)
        << char(c.from) << char(c.to) << std::hex << " " << c.in;
}

TEST(KtbFile, WriteCountStopsAtTheLastValidCode) {
  Entry slots[5] = {{0x889F, 1}, {0x4100, 2}, {0x88A0, 3}, {0, 0}, {0x3021, 0}};
  int bad = 0;
  // Slots 0 and 2 hold valid DOS codes, so the count runs through slot 2 and gives 3. Slot 1 lies
  // inside that range and is reported as bad; slot 4 is invalid too but lies beyond the count and
  // does not matter.
  EXPECT_EQ(ktb::WriteCount(slots, 5, &bad), 3);
  EXPECT_EQ(bad, 1);
  Entry none[2] = {{0, 0}, {0x2020, 0}};
  EXPECT_EQ(ktb::WriteCount(none, 2, &bad), 0);
  // With nothing to write there is no bad slot either, although 0x2020 is not a valid code.
  EXPECT_EQ(bad, -1);
}

TEST(KtbFile, EditorChecks) {
  uint16_t dos = 0;
  struct Cell { const char* text; int msg; uint16_t dos; } cells[] = {
      {"\x88\x9F", 0, 0x889F}, {"", 0, 0}, {"  ", 0, 0}, {"A", 106, 0}, {"\x30\x21", 106, 0}};
  for (const Cell& c : cells) {
    // Cleared for each cell so that a code left by the one before cannot satisfy the check.
    dos = 0;
    EXPECT_EQ(ktb::CheckCharacterCell(c.text, &dos), c.msg) << c.text;
    EXPECT_EQ(dos, c.dos) << c.text;
  }
  EXPECT_EQ(ktb::CheckCodeCell(0x3021, ktb::kSjis, &dos), 106);
  // A blank character cell is accepted above, but a code cell of 0 is refused.
  EXPECT_EQ(ktb::CheckCodeCell(0, ktb::kJis, &dos), 106);
  EXPECT_EQ(ktb::CheckCodeCell(1601, ktb::kKuten, &dos), 0);
  EXPECT_EQ(dos, 0x889F);

  std::vector<Entry> ref(ktb::kMaxEntries, Entry{0, 0}), work = ref;
  // The reference holds office codes in their stored form and the edited table holds them as
  // entered, so the comparison has to convert by the form; comparing raw values would report a
  // change here.
  ref[0] = {0x889F, ktb::ToStored(0x3021, ktb::kNecInternal)};
  work[0] = {0x889F, 0x3021};
  EXPECT_FALSE(ktb::Changed(work.data(), ref.data(), ktb::kMaxEntries, ktb::kNecInternal));
  // The last of the 2000 slots, which a loop ending one short would miss.
  work[1999] = {0x88A0, 0x3022};
  EXPECT_TRUE(ktb::Changed(work.data(), ref.data(), ktb::kMaxEntries, ktb::kNecInternal));

  // Rows are n + 2, but at least 13 and at most 2001, and the entry row is n + 1 up to 2000. So 12
  // entries give 14 rows with entry in row 13, while 2000 entries leave no further row and move
  // the entry row no more.
  struct S { int n, rows, frontier, entry; } sizes[] = {
      {0, 13, 2, 1}, {11, 13, 2, 12}, {12, 14, 2, 13}, {1999, 2001, 2, 2000}, {2000, 2001, 4, 2000}};
  for (const S& c : sizes) {
    ktb::Sizing z = ktb::SizeFor(c.n);
    EXPECT_EQ(z.rows, c.rows) << c.n;
    EXPECT_EQ(z.frontier, c.frontier) << c.n;
    EXPECT_EQ(z.entryRow, c.entry) << c.n;
  }
}

struct Lines {
  std::vector<std::string> v;
  size_t i = 0;
  // Returns the length of a line without a terminator, cut to the buffer, and 0 at the end. An
  // empty string also returns 0, which is how an empty line ends the import.
  static int Next(void* ctx, char* buf, int size) {
    auto* l = static_cast<Lines*>(ctx);
    if (l->i >= l->v.size()) return 0;
    const std::string& s = l->v[l->i++];
    int n = int(s.size()) < size ? int(s.size()) : size;
    std::memcpy(buf, s.data(), size_t(n));
    return n;
  }
};

TEST(KtbImport, LinesAndSeparators) {
  // The input form applies to the first column; the second is read as a JIS code in hex, in either
  // letter case. Thus 3022 under kJis becomes DOS code 0x88A0, while its partner 4f55 is kept as
  // it is.
  struct Case { int input; std::vector<std::string> lines; std::vector<Entry> want; } cases[] = {
      {ktb::kSjis, {"889F,3021"}, {{0x889F, 0x3021}}},
      {ktb::kKuten, {"1601 3021"}, {{0x889F, 0x3021}}},
      {ktb::kJis, {"\"3021\";\"4F54\"", "3022:4f55", "3023\t4F56"},
       {{0x889F, 0x4F54}, {0x88A0, 0x4F55}, {0x88A1, 0x4F56}}},
      // skipped: no Shift-JIS character, no second value; an empty line ends the import
      {ktb::kSjis, {"0041 3021", "889F", "88A0.3022", "", "88A1,3023"}, {{0x88A0, 0x3022}}},
  };
  for (const Case& c : cases) {
    Lines l{c.lines};
    std::vector<Entry> out;
    ASSERT_EQ(ktb::ImportLines(Lines::Next, &l, c.input, &out), int(c.want.size()));
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].dos, c.want[i].dos) << c.lines[0];
      EXPECT_EQ(out[i].office, c.want[i].office) << c.lines[0];
    }
  }
}

TEST(KtbImport, StopsAtTwoThousandAndFailsOnNul) {
  Lines many;
  // Identical lines are not merged, so the limit alone brings 2100 down to 2000.
  for (int i = 0; i < 2100; ++i) many.v.push_back("889F,3021");
  std::vector<Entry> out;
  EXPECT_EQ(ktb::ImportLines(Lines::Next, &many, ktb::kSjis, &out), 2000);
  // The explicit length keeps the bytes after the NUL; a plain literal would give an empty line,
  // which ends the import without failing.
  Lines nul{{"889F,3021", std::string("\0abc", 4)}};
  out = {{1, 2}};
  EXPECT_EQ(ktb::ImportLines(Lines::Next, &nul, ktb::kSjis, &out), -1);
  ASSERT_EQ(out.size(), 1u);  // left as it was
  EXPECT_EQ(out[0].dos, 1);
}

class KtbDisk : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
};

TEST_F(KtbDisk, WrittenTableLoadsAndTextImports) {
  std::string path = dir_.file("T.KTB");
  Entry e[2] = {{0x88A0, 0x3022}, {0x889F, 0x3021}};
  std::vector<Entry> written;
  ASSERT_EQ(ktb::WriteFile(path.c_str(), e, 2, ktb::kJipse, &written), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), ktb::BuildFile(e, 2, ktb::kJipse, nullptr));
  // The conversions' loader and lookup take a table of entered codes in both directions.
  ASSERT_EQ(ktb::WriteFile(path.c_str(), e, 2, ktb::kAsEntered, &written), 0);
  // The second argument picks the direction of the lookup, 1 from DOS to office and 2 back, so the
  // table is loaded again before the reverse lookup. The lookup replaces the two bytes in place
  // and returns 1 when it finds them.
  ASSERT_EQ(etcknj_bufinit(path.c_str(), 1, 0, 0, 0), 0);
  uint8_t pair[2] = {0x88, 0x9F};
  EXPECT_EQ(etcknj_xfm(pair, 0), 1);
  EXPECT_EQ(pair[0] * 256 + pair[1], 0x3021);
  ASSERT_EQ(etcknj_bufinit(path.c_str(), 2, 0, 0, 0), 0);
  uint8_t office[2] = {0x30, 0x22};
  EXPECT_EQ(etcknj_xfm(office, 1), 1);
  EXPECT_EQ(office[0] * 256 + office[1], 0x88A0);
  etcknj_bufterm();

  std::string txt = dir_.file("IN.TXT");
  testsupport::WriteFileBytes(txt, std::vector<uint8_t>{'8', '8', '9', 'F', ',', '3', '0', '2',
                                                         '1', '\r', '\n', '\r', '\n'});
  std::vector<Entry> in;
  EXPECT_EQ(ktb::ImportText(txt.c_str(), ktb::kSjis, &in), 1);
  EXPECT_EQ(ktb::ImportText(dir_.file("NONE.TXT").c_str(), ktb::kSjis, &in), -1);
}

// A text file whose read fails part-way (the device failing at its first or second block
// and after) is not imported up to the failure: the import fails as a whole, as for a bad
// line, and the table stays as it was. Read whole, the same file gives its one entry.
class ReadFail : public KtbDisk {};

TEST_F(ReadFail, KanjiTableTextImportOfAFileThatFailsPartWayFails) {
  std::string text;
  while (text.size() < 100000) text += "0041,3021\r\n";  // skipped: no Shift-JIS character
  // The one usable line comes last, behind more than 100,000 bytes of skipped lines, so a read
  // failing part-way loses it and a partial import would look like a file with no entries.
  text += "889F,3021\r\n";
  const std::string txt = dir_.file("IN.TXT");
  ASSERT_TRUE(testsupport::WriteFileBytes(txt, text));
  const struct {
    uint32_t failAt;  // 0: none
    int want;
  } cases[] = {{0, 1}, {1, -1}, {2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failAt);
    // The entry {1, 2} can come from no line of the file, so finding it afterwards shows that the
    // output was not touched.
    std::vector<Entry> out = {{1, 2}};
    osfile::fault::Scope fault(osfile::kOpRead, c.failAt, osfile::kErrGenFailure);
    EXPECT_EQ(ktb::ImportText(txt.c_str(), ktb::kSjis, &out), c.want);
    if (c.want < 0) {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].dos, 1);
    } else {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].dos, 0x889F);
      EXPECT_GE(osfile::fault::Seen(), 2u);  // the file took more than one read
    }
  }
  // The same from a line source that fails after a good line.
  struct Failing {
    int calls = 0;
    static int Next(void* ctx, char* buf, int) {
      // The first call delivers a good line and later calls fail, so an entry has already been
      // parsed when the error arrives.
      if (static_cast<Failing*>(ctx)->calls++ > 0) return -1;
      std::memcpy(buf, "889F,3021", 9);
      return 9;
    }
  } failing;
  std::vector<Entry> out = {{1, 2}};
  EXPECT_EQ(ktb::ImportLines(Failing::Next, &failing, ktb::kSjis, &out), -1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].dos, 1);
}

TEST_F(KtbDisk, FailedWriteKeepsTheOldTable) {
  std::string path = dir_.file("T.KTB");
  Entry e{0x889F, 0x3021};
  ASSERT_EQ(ktb::WriteFile(path.c_str(), &e, 1, ktb::kAsEntered, nullptr), 0);
  auto before = testsupport::ReadFileBytes(path);
  Entry two[2] = {{0x88A0, 0x3022}, {0x889F, 0x3021}};
  // One failure at each stage of replacing the file, through to the final rename. The old bytes
  // are compared after all four, so a stage that damaged the table would show.
  for (uint32_t op : {osfile::kOpWrite, osfile::kOpFlush, osfile::kOpClose, osfile::kOpRename}) {
    osfile::fault::Scope fail(op, 1);
    std::vector<Entry> written{{7, 7}};
    EXPECT_EQ(ktb::WriteFile(path.c_str(), two, 2, ktb::kAsEntered, &written), -1) << op;
    EXPECT_EQ(written[0].dos, 7);
  }
  EXPECT_EQ(testsupport::ReadFileBytes(path), before);
  // 0x3021 is no Shift-JIS code, so no entry remains to be written and the write is refused.
  Entry none{0x3021, 0};
  EXPECT_EQ(ktb::WriteFile(path.c_str(), &none, 1, ktb::kAsEntered, nullptr), -1);
}

}  // namespace
