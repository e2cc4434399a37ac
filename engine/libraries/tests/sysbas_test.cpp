// SYS@BAS: members written and read back as lines, the directory and block chains of the
// new type, the old type's directory chain and index blocks, damaged chains, and the
// member replaced only once the new one is whole.
#include "engine/libraries/sysbas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/clock.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"

namespace {

using Rec = std::vector<uint8_t>;

// A library file held in memory; writes can be made to fail from the n-th one on.
struct Mem final : sysbas::Io {
  std::vector<Rec> recs;
  // The limit is compared with the number of writes so far: 0 fails the very first one, and -1
  // turns the failure off.
  int writes = 0, failWriteAt = -1;
  explicit Mem(int32_t n) : recs(size_t(n), Rec(256, 0)) {}
  bool Read(int32_t first, int32_t count, uint8_t* buf) override {
    if (first < 0 || first + count > int32_t(recs.size())) return false;
    for (int32_t i = 0; i < count; ++i)
      std::memcpy(buf + 256 * i, recs[size_t(first + i)].data(), 256);
    return true;
  }
  bool Write(int32_t first, int32_t count, const uint8_t* buf) override {
    // Refused before the counter goes up, so once the limit is reached the later writes fail as
    // well, until a test resets the field.
    if (failWriteAt >= 0 && writes >= failWriteAt) return false;
    ++writes;
    if (first < 0 || first + count > int32_t(recs.size())) return false;
    for (int32_t i = 0; i < count; ++i)
      std::memcpy(recs[size_t(first + i)].data(), buf + 256 * i, 256);
    return true;
  }
  // Takes a byte offset into the whole file: 3072 is record 12, byte 0. The pointer is good only
  // to the end of that record, which is why Be and PutBe look up their two bytes separately.
  uint8_t* At(int32_t byte) { return recs[size_t(byte / 256)].data() + byte % 256; }
  uint16_t Be(int32_t byte) { return uint16_t(At(byte)[0] << 8 | At(byte + 1)[0]); }
  void PutBe(int32_t byte, uint16_t v) {
    At(byte)[0] = uint8_t(v >> 8);
    At(byte + 1)[0] = uint8_t(v);
  }
};

std::string E(const std::string& s) {
  std::string out(s.size(), 0);
  atoen(out.data(), s.data(), int16_t(s.size()));
  return out;
}

// The member text of the lines as the writer stores them: text, 0x0D, 0x15.
std::string Text(const std::vector<std::string>& lines) {
  std::string t;
  for (const auto& l : lines) t += E(l) + "\x0D\x15";
  return t;
}

// The library code runs on a Mem instead of a volume, so tests can damage bytes, count writes and
// make them fail. Write and Read each go through a full open and close, so what Read returns has
// passed through the stored records and not through buffers left open.
class SysBas : public ::testing::Test {
 protected:
  void SetUp() override {
    codes::ResetState();
    // A fixed clock makes the dates stored in a directory entry predictable.
    sysclock::LocalTime t{2026, 3, 9, 10, 0, 0, 1};
    sysclock::SetFixedTime(&t);
  }
  void TearDown() override {
    close_bas();
    sysclock::SetFixedTime(nullptr);
    codes::ResetState();
  }
  // A fresh new-type library of n records.
  static Mem Fresh(int32_t n) {
    Mem m(n);
    std::vector<uint8_t> dir(kBasDirBytes);
    // The directory is built as one block of bytes and then cut into the first records of the
    // file; the member records behind it stay zero.
    sysbas::FreshDirectory(dir.data(), n);
    for (int r = 0; r < kBasDirRecords; ++r)
      std::memcpy(m.recs[size_t(r)].data(), dir.data() + 256 * r, 256);
    return m;
  }
  static void Write(Mem& m, const char* name, const std::string& bytes) {
    ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0);
    ASSERT_EQ(baswrt_init(name), 0);
    // The length is narrowed to 16 bits, so a member written through this helper must stay below
    // 32,768 bytes.
    ASSERT_EQ(bas_fputs(reinterpret_cast<const uint8_t*>(bytes.data()), int16_t(bytes.size())), 0);
    ASSERT_EQ(close_bas(), 0);
  }
  static std::vector<std::string> Read(Mem& m, const char* name, int16_t max = 1023,
                                       bool old = false, uint16_t start = 0) {
    std::vector<std::string> lines;
    EXPECT_EQ(sysbas::OpenIo(&m, old, start, int32_t(m.recs.size())), 0);
    EXPECT_GE(sch_meb(name), 0) << name;
    EXPECT_EQ(basred_init(), 0);
    // One byte more than the maximum handed to bas_fgets, for a terminator.
    std::vector<char> buf(size_t(max) + 1);
    for (int16_t n; (n = bas_fgets(buf.data(), max)) > 0;)
      lines.emplace_back(buf.data(), size_t(n));
    close_bas();
    return lines;
  }
  // Gives the byte offset of the entry, or -1. The entries follow the block table of 1,536
  // two-byte numbers, hence 3072, and are 40 bytes long with a first byte of 0 when free. Only the
  // characters of the given name are compared, so a short name also matches a longer one that
  // begins with it.
  static int Entry(Mem& m, const std::string& name) {
    for (int e = 0; e < kBasEntries; ++e)
      if (m.At(3072 + 40 * e)[0] &&
          std::memcmp(m.At(3072 + 40 * e), E(name).data(), name.size()) == 0)
        return 3072 + 40 * e;
    return -1;
  }
};

TEST_F(SysBas, MembersWrittenAndReadBackAsLines) {
  Mem m = Fresh(400);
  std::string longLine(1500, 'A');
  // The lines cover one that is too long for the reader and one with a lone 0x0D in the middle;
  // the 30 lines after them push the member beyond one block.
  std::string t = Text({"10 PRINT \"HI\"", longLine}) + E("20 END") + "\x0D" + E("X") + "\x0D\x15";
  for (int i = 0; i < 30; ++i) t += Text({"30 REM " + std::to_string(i) + std::string(200, 'B')});
  Write(m, "PROG1", t);
  int e = Entry(m, "PROG1");
  ASSERT_GE(e, 0);
  // 1 zero byte and 255 text bytes a record.
  EXPECT_EQ(m.Be(e + 12), (t.size() + 254) / 255);
  EXPECT_EQ(m.At(e + 8)[0], 0x40);
  // Creation and change date are stored with two decimal digits a byte, so 9 March 2026 becomes 26
  // 03 09.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.At(e + 14)), 6),
            std::string("\x26\x03\x09\x26\x03\x09", 6));
  uint16_t first = m.Be(e + 10);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(m.Be(2 * 2), 3);  // the member runs over two blocks
  EXPECT_EQ(m.Be(2 * 3), 0xFFFF);
  EXPECT_EQ(m.At(26 * 256)[0], 0);  // byte 0 of every record is not text

  auto lines = Read(m, "PROG1");
  // The 33 stored lines come back as 34, because the long one is delivered in two pieces.
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[0], "10 PRINT \"HI\"\n");
  EXPECT_EQ(lines[1], std::string(1023, 'A'));  // cut at the maximum
  EXPECT_EQ(lines[2], std::string(477, 'A') + "\n");
  EXPECT_EQ(lines[3], "20 ENDX\n");  // a CR inside a line is not text
  EXPECT_EQ(lines[33], "30 REM 29" + std::string(200, 'B') + "\n");
}

TEST_F(SysBas, MemberOfNoRecordsOwnsOneBlock) {
  Mem m = Fresh(26 * 6);
  Write(m, "EMPTY", "");
  Write(m, "NEXT", Text({"1"}));
  int e = Entry(m, "EMPTY");
  ASSERT_GE(e, 0);
  // The entry counts no records but still names a first block, and the table marks that block as
  // the end of a chain. Without this the next member would be given the same block.
  EXPECT_EQ(m.Be(e + 12), 0);
  EXPECT_EQ(m.Be(e + 10), 2);
  EXPECT_EQ(m.Be(2 * 2), 0xFFFF);
  EXPECT_TRUE(Read(m, "EMPTY").empty());
  ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0);
  ASSERT_GE(sch_meb("EMPTY"), 0);
  ASSERT_EQ(del_meb(), 0);
  ASSERT_EQ(close_bas(), 0);
  EXPECT_EQ(m.Be(2 * 2), 0);       // its block is free again
  EXPECT_EQ(m.Be(2 * 3), 0xFFFF);  // the other member's stays
  EXPECT_EQ(m.At(e)[0], 0);
  EXPECT_EQ(m.At(2 * 26 * 256)[0], 0xFF);  // written over with blank records
  EXPECT_EQ(m.At(2 * 26 * 256 + 1)[0], 0xFF);
  EXPECT_EQ(Read(m, "NEXT"), std::vector<std::string>{"1\n"});
}

TEST_F(SysBas, DeleteFreesEveryBlockOfTheChain) {
  Mem m = Fresh(26 * 10);
  // A block holds 26 * 255 = 6,630 text bytes. Two full blocks and 10 bytes more reach into a
  // third, giving the chain 2, 3, 4.
  Write(m, "BIG", std::string(255 * 26 * 2 + 10, 'x'));
  ASSERT_EQ(m.Be(4), 3);
  ASSERT_EQ(m.Be(6), 4);
  ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0);
  ASSERT_GE(sch_meb("BIG"), 0);
  ASSERT_EQ(del_meb(), 0);
  ASSERT_EQ(close_bas(), 0);
  for (int b : {2, 3, 4}) {
    EXPECT_EQ(m.Be(2 * b), 0) << b;
    // The last record of each block is looked at, to show that blanking covers whole blocks, even
    // the third, where the member used just one record.
    EXPECT_EQ(m.At(b * 26 * 256 + 25 * 256)[0], 0xFF) << b;
  }
  EXPECT_EQ(m.Be(2 * 9), 0);
  EXPECT_EQ(m.Be(2 * 10), 0xFFFF);  // past the file
}

TEST_F(SysBas, DamagedChainsAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* what;
    uint16_t first;
    std::vector<std::pair<int, uint16_t>> table;
  } cases[] = {
      {"a 0 in the chain", 2, {{2, 0}}},
      {"into the directory", 2, {{2, 0}, {2, 1}}},
      {"first block is the directory", 0, {}},
      {"beyond the table", 2, {{2, 1536}}},
      {"beyond the file", 2, {{2, 30}}},
      {"cycle", 2, {{2, 3}, {3, 4}, {4, 2}}},
      {"first block beyond the table", 0xFFFE, {}},
  };
  // Opening and searching still succeed on a damaged chain; it is reading and deleting that must
  // refuse it. Since nothing was changed, closing returns 0 and writes no directory.
  for (const Case& c : cases) {
    Mem m = Fresh(26 * 20);
    Write(m, "BAD", Text({"LINE"}));
    int e = Entry(m, "BAD");
    m.PutBe(e + 10, c.first);
    // Pairs are stored in order, so for "into the directory" the second one wins and block 2
    // points to block 1.
    for (auto [b, v] : c.table) m.PutBe(2 * b, v);
    // A count far above what the file holds keeps the chain from being accepted as complete after
    // its first block, so the damaged link has to be followed.
    m.PutBe(e + 12, 60000);
    // The counter and the copy are taken after the damage is in place, so the checks below see
    // only what the library code does.
    m.writes = 0;
    auto before = m.recs;
    ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0) << c.what;
    ASSERT_GE(sch_meb("BAD"), 0) << c.what;
    EXPECT_EQ(basred_init(), -1) << c.what;
    EXPECT_EQ(del_meb(), -1) << c.what;
    EXPECT_EQ(close_bas(), 0) << c.what;
    EXPECT_EQ(m.writes, 0) << c.what;
    EXPECT_TRUE(m.recs == before) << c.what;
  }
}

TEST_F(SysBas, FullDirectoryOrVolume) {
  Mem m = Fresh(26 * 3);  // one free block
  Write(m, "ONE", "");
  ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0);
  // ONE has no records, yet it took the only block left, so a second member cannot even be
  // started.
  EXPECT_EQ(baswrt_init("TWO"), -1);  // no free block
  EXPECT_EQ(close_bas(), 0);

  Mem big = Fresh(26 * 300);
  // A first byte other than 0 marks an entry as taken. The file has 300 blocks, so the refusal
  // below comes from the full directory and not from a lack of space.
  for (int e = 0; e < kBasEntries; ++e) big.At(3072 + 40 * e)[0] = 0xC1;
  ASSERT_EQ(sysbas::OpenIo(&big, false, 0, int32_t(big.recs.size())), 0);
  EXPECT_EQ(baswrt_init("MORE"), -1);
  EXPECT_EQ(close_bas(), 0);

  // A member that outgrows the free blocks: the directory on the volume stays as it was.
  Mem two = Fresh(26 * 4);
  auto dir = std::vector<Rec>(two.recs.begin(), two.recs.begin() + kBasDirRecords);
  ASSERT_EQ(sysbas::OpenIo(&two, false, 0, int32_t(two.recs.size())), 0);
  ASSERT_EQ(baswrt_init("LONG"), 0);
  // Two free blocks hold 13,260 text bytes; this is one byte more. The failure is reported by
  // bas_fputs and again by close_bas, so a caller that checks only the close still learns of it.
  std::string t(255 * 26 * 2 + 1, 'z');
  EXPECT_EQ(bas_fputs(reinterpret_cast<const uint8_t*>(t.data()), int16_t(t.size())), -1);
  EXPECT_EQ(close_bas(), -1);
  EXPECT_TRUE(std::vector<Rec>(two.recs.begin(), two.recs.begin() + kBasDirRecords) == dir);
}

TEST_F(SysBas, ReplaceWritesTheNewMemberBeforeTheSwitch) {
  Mem m = Fresh(26 * 10);
  Write(m, "PROG", Text({"OLD 1", "OLD 2"}));
  int oldEntry = Entry(m, "PROG");
  const std::vector<std::string> oldLines = {"OLD 1\n", "OLD 2\n"};

  // Failing part-way (the new member's first block cannot be written), and abandoned.
  for (int mode = 0; mode < 2; ++mode) {
    m.writes = 0;
    // The first pass makes the first write fail. The second lets writes through but drops the new
    // member with AbandonWrite. Both must end in a failed close with the old member intact.
    m.failWriteAt = mode == 0 ? 0 : -1;
    ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0);
    ASSERT_GE(sch_meb("PROG"), 0);
    ASSERT_EQ(sysbas::ReplaceCurrent("PROG"), 0);
    std::string t = Text({"NEW"});
    // Five bytes do not fill a block, so nothing has been written yet and the call succeeds even
    // where writes fail. The error appears at the close.
    ASSERT_EQ(bas_fputs(reinterpret_cast<const uint8_t*>(t.data()), int16_t(t.size())), 0);
    if (mode == 1) sysbas::AbandonWrite();
    EXPECT_EQ(close_bas(), -1) << mode;
    m.failWriteAt = -1;
    EXPECT_EQ(Read(m, "PROG"), oldLines) << mode;
    EXPECT_EQ(Entry(m, "PROG"), oldEntry) << mode;
  }

  // Completed: the old member's block is freed and blanked after the directory switched.
  m.writes = 0;
  ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0);
  ASSERT_GE(sch_meb("PROG"), 0);
  ASSERT_EQ(sysbas::ReplaceCurrent("PROG"), 0);
  std::string t = Text({"NEW"});
  ASSERT_EQ(bas_fputs(reinterpret_cast<const uint8_t*>(t.data()), int16_t(t.size())), 0);
  ASSERT_EQ(close_bas(), 0);
  // The order carries the guarantee: the new text is stored first, then the directory switches to
  // it, and only then is the old block blanked. A failure before the switch leaves the old member
  // readable.
  EXPECT_EQ(m.writes, 3);  // new block, directory, blank over the old block
  EXPECT_EQ(Read(m, "PROG"), std::vector<std::string>{"NEW\n"});
  // The new member got an entry and a block of its own, so the old entry is free, block 2 is free
  // again and block 3 ends the new chain.
  EXPECT_EQ(m.At(oldEntry)[0], 0);
  EXPECT_EQ(m.Be(2 * 2), 0);
  EXPECT_EQ(m.Be(2 * 3), 0xFFFF);
}

TEST_F(SysBas, DirectoryWriteFailureReachesTheCaller) {
  Mem m = Fresh(26 * 4);
  ASSERT_EQ(sysbas::OpenIo(&m, false, 0, int32_t(m.recs.size())), 0);
  ASSERT_EQ(baswrt_init("A"), 0);
  EXPECT_EQ(sch_meb("A"), -1);  // the member being written stays current
  // The member is empty, and the first write of the close already fails. The caller gets -1, but
  // the library must not stay open, or no other could be opened afterwards.
  m.failWriteAt = 0;
  EXPECT_EQ(close_bas(), -1);
  EXPECT_EQ(get_bastype(), -1);  // closed all the same
}

TEST_F(SysBas, OneLibraryAtATime) {
  Mem a = Fresh(26 * 4), b = Fresh(26 * 4);
  ASSERT_EQ(sysbas::OpenIo(&a, false, 0, 104), 0);
  // The refused second open leaves the first library current: the member started next ends up in a
  // and not in b.
  EXPECT_EQ(sysbas::OpenIo(&b, false, 0, 104), -1);
  EXPECT_EQ(get_bastype(), 1);
  EXPECT_EQ(baswrt_init("A"), 0);
  EXPECT_EQ(close_bas(), 0);
  EXPECT_GE(Entry(a, "A"), 0);
  // With nothing open, each of these calls returns -1. The list is evaluated from left to right,
  // so it starts with a second close.
  for (int16_t r :
       {close_bas(), get_bastype(), sch_meb("A"), basred_init(), del_meb(), baswrt_init("A")})
    EXPECT_EQ(r, -1);
}

// The old type: 1,024-byte blocks d at records d+1..d+4, a chain of directory blocks and
// index blocks listing the data blocks.
struct Old {
  Mem m{400};
  // Block d starts at record d + 1, so byte 0 of block 10 is byte 2816 of the file.
  uint8_t& B(int d, int off) { return *m.At((d + 1) * 256 + off); }
  // Bytes 5 and 6 name the next directory block, bytes 8 and 9 hold the number of entries, and the
  // entries of 40 bytes start at byte 10. A count other than 0xFFFF is stored as given, which lets
  // a test claim more entries than there are.
  void DirBlock(int d, uint16_t next, const std::vector<std::pair<std::string, uint16_t>>& ents,
                uint16_t count = 0xFFFF) {
    B(d, 5) = uint8_t(next >> 8), B(d, 6) = uint8_t(next);
    uint16_t n = count == 0xFFFF ? uint16_t(ents.size()) : count;
    B(d, 8) = uint8_t(n >> 8), B(d, 9) = uint8_t(n);
    for (size_t e = 0; e < ents.size(); ++e) {
      int p = 10 + 40 * int(e);
      // An empty name stands for a deleted entry: it is marked 0xFF, keeps its place and is
      // counted, but must not be listed.
      if (ents[e].first.empty()) {
        B(d, p) = 0xFF;
        continue;
      }
      std::string nm = E((ents[e].first + "        ").substr(0, 8));
      for (int i = 0; i < 8; ++i) B(d, p + 1 + i) = uint8_t(nm[size_t(i)]);
      B(d, p + 9) = 0x40;
      B(d, p + 16) = uint8_t(ents[e].second >> 8), B(d, p + 17) = uint8_t(ents[e].second);
      B(d, p + 19) = 0, B(d, p + 20) = 90;  // first index block
    }
  }
};

TEST_F(SysBas, OldTypeDirectoryChainAndIndexBlocks) {
  Old o;
  // The chain runs from block 10 over 20 to 30, where 0xFFFF ends it. PROG sits behind a deleted
  // entry in the last block, so finding it takes the whole chain.
  o.DirBlock(10, 20, {{"A", 1}, {"", 0}});
  o.DirBlock(20, 30, {{"B", 1}});
  o.DirBlock(30, 0xFFFF, {{"", 0}, {"PROG", 9}});
  // Index block 90: data blocks from entry 33 on.
  o.B(90, 67) = 100;
  o.B(90, 69) = 110;
  o.B(90, 71) = 120;
  std::string text = Text({std::string(300, 'L'), std::string(600, 'M'), "END"});
  for (size_t i = 0; i < text.size(); ++i) {
    // Text skips byte 0 of each record, so position 255 goes to byte 1 of the second record. The
    // 909 bytes fill four records, all in block 100; the other records of PROG, in blocks 110 and
    // 120, stay zero and add no line.
    size_t r = i / 255, at = i % 255 + 1;
    int block = r / 4 == 0 ? 100 : r / 4 == 1 ? 110 : 120;
    o.B(block, int((r % 4) * 256 + at)) = uint8_t(text[i]);
  }
  auto lines = Read(o.m, "PROG", 1023, true, 10);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], std::string(600, 'M') + "\n");
  EXPECT_EQ(lines[2], "END\n");

  ASSERT_EQ(sysbas::OpenIo(&o.m, true, 10, 400), 0);
  EXPECT_EQ(get_bastype(), 0);
  basmeb_s meb;
  std::vector<std::string> names;
  for (int16_t r = get_first_meb(&meb); r == 0; r = get_next_meb(&meb))
    names.emplace_back(meb.name, 8);
  EXPECT_EQ(names, (std::vector<std::string>{"A       ", "B       ", "PROG    "}));
  // The call that ends the listing leaves the last member in the structure, so these are the
  // values of PROG.
  EXPECT_EQ(+meb.records, 9);
  EXPECT_EQ(+meb.first, 90);
  ASSERT_GE(sch_meb("PROG"), 0);
  // Members of the old type can be read but not changed: deleting and writing are refused, and the
  // write counter stays at 0.
  EXPECT_EQ(del_meb(), -1);
  EXPECT_EQ(baswrt_init("NEW"), -1);
  EXPECT_EQ(close_bas(), 0);
  EXPECT_EQ(o.m.writes, 0);
}

TEST_F(SysBas, OldTypeDamagedDirectories) {
  // A block of 1,024 bytes has room for 25 entries, since 10 + 25 * 40 = 1010; a count of 26 would
  // run past its end. The other two cases point the block at itself and beyond the 400 records.
  struct Case {
    const char* what;
    uint16_t next, count;
  } cases[] = {{"26 entries", 0xFFFF, 26}, {"cycle", 10, 0xFFFF}, {"past the file", 5000, 0xFFFF}};
  for (const Case& c : cases) {
    Old o;
    o.DirBlock(10, c.next, {{"A", 1}}, c.count);
    // Opening does not follow the chain, so it succeeds here and the damage first matters to the
    // search and the listing.
    ASSERT_EQ(sysbas::OpenIo(&o.m, true, 10, 400), 0) << c.what;
    EXPECT_EQ(sch_meb("NONE"), -1) << c.what;
    basmeb_s meb;
    int listed = 0;
    // The limit of 100 makes a listing that goes round in circles fail the check below instead of
    // hanging the test.
    for (int16_t r = get_first_meb(&meb); r == 0 && listed < 100; r = get_next_meb(&meb)) ++listed;
    EXPECT_LE(listed, 1) << c.what;
    EXPECT_EQ(close_bas(), 0);
  }
}

}  // namespace
