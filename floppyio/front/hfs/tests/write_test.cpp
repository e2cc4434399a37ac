// Writing Windows files onto volumes hfsutils made: new files until the catalog splits and
// grows, replacements, empty files, a full volume, and failing writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/clock.h"
#include "floppyio/front/hfs/maclayer.h"
#include "hfs_env.h"
#include "testsupport/testsupport.h"

namespace {

// Contents that show a misplaced sector: i * 131 repeats after 256 bytes, so without the i >> 9
// term every 512-byte sector would be alike. With seed 1, byte 0 is 7 and byte 512 is 8.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return v;
}

// Each test works on its own copy of a ready-made image, mounted as drive 0. Checks can look at
// two states: the volume object held in memory, and the image file behind it. Call Reload() after
// writing so that a check sees what reached the image.
class WriteVolume : public ::testing::Test {
 protected:
  void Open(const char* name, int16_t kind = 0) {
    hfstest::MadeVolume made;
    if (!hfstest::LoadMadeVolume(name, &made)) GTEST_SKIP() << "the hfsutils volumes were not made";
    image_ = hfstest::CopyImage(made.image, tmp_.path());
    drives_.Add(0, image_, kind);
    ASSERT_EQ(macMountExp(0), 0);
    ASSERT_EQ(macDirExp(0), 0);
    // The clock stands still at this time so that the dates stamped on written files can be
    // compared exactly.
    sysclock::LocalTime t{2026, 3, 4, 5, 6, 7, 0};
    sysclock::SetFixedTime(&t);
  }
  void TearDown() override {
    macUmountExp(0);
    sysclock::SetFixedTime(nullptr);
  }
  hfs::Volume& Vol() { return *hfs::SlotVolume(HFSGetVol(0)); }
  // Writes data as a Windows file and onto the volume's current folder.
  int16_t Put(const std::string& mac, const std::vector<uint8_t>& data, const char* type = "TEXT",
              const char* creator = "ttxt") {
    std::string src = tmp_.file("src.bin");
    testsupport::WriteFileBytes(src, data);
    return dos2macExp(0, src.c_str(), mac.c_str(), type, creator);
  }
  // The lookup needs only the catalog in memory, but reading the fork needs a device, so one is
  // lent to the volume for the call. It must be detached before dev goes out of scope, or the
  // volume would keep a pointer to a dead object.
  std::vector<uint8_t> Get(uint32_t folder, const std::string& mac) {
    hfs::CatRecord r;
    EXPECT_EQ(Vol().FindByName(folder, mac, &r), 0) << mac;
    std::vector<uint8_t> out;
    hfs::FileDevice dev;
    EXPECT_TRUE(dev.Open(image_, true));
    Vol().Attach(&dev);
    EXPECT_EQ(Vol().ReadDataFork(r, &out), 0);
    Vol().Attach(nullptr);
    return out;
  }
  // Loads the volume again from the medium, as another program would see it.
  void Reload() { ASSERT_EQ(macDirExp(0), 0); }
  void EnterFolder(const std::vector<std::string>& path) {
    // Names go into fixed slots of 32 bytes, padded with zeros: for {"A", "B"} the buffer has 65
    // bytes, with 'A' at 0 and 'B' at 32. The call must return the depth it reached, here the
    // number of names.
    std::vector<char> names(path.size() * 32 + 1, 0);
    for (size_t i = 0; i < path.size(); ++i) std::memcpy(&names[i * 32], path[i].data(), path[i].size());
    ASSERT_EQ(setWpReadWriteFolderMac(0, names.data(), static_cast<int16_t>(path.size()), 31),
              static_cast<int16_t>(path.size()));
  }
  // Counts the clear bits of the bitmap, highest bit first: block 10 is mask 0x20 of byte 1. The
  // result is independent of the MDB's freeBks, so comparing the two shows whether an operation
  // updated both.
  uint32_t FreeBits() {
    uint32_t n = 0;
    for (uint32_t b = 0; b < Vol().mdb().nmAlBlks; ++b)
      if (!(Vol().bitmap()[b / 8] & (0x80 >> (b % 8)))) ++n;
    return n;
  }
  uint16_t Valence(uint32_t parent, const std::string& name) {
    hfs::CatRecord r;
    EXPECT_EQ(Vol().FindByName(parent, name, &r), 0);
    return r.valence;
  }

  testsupport::TempDir tmp_;
  hfstest::ImageDrives drives_;
  std::string image_;
};

TEST_F(WriteVolume, NewFilesSplitLeavesAndTheRootAndGrowTheCatalog) {
  Open("blank800", 1);
  ASSERT_EQ(Vol().catalog().Depth(), 1);
  uint32_t ctSize = Vol().mdb().ctFlSize;
  uint32_t nextId = Vol().mdb().nxtCNID;
  // 260 and 97 share no factor, so (i * 97) % 260 yields each number once: 0, 97, 194, 31 and so
  // on. A count sharing a factor with 97 would repeat names and turn new files into replacements.
  const int kFiles = 260;
  for (int i = 0; i < kFiles; ++i) {
    char name[40];
    // Names in a shuffled order, so records go into the middle and the front of leaves.
    std::snprintf(name, sizeof name, "Datei %03d long name", (i * 97) % kFiles);
    ASSERT_EQ(Put(name, Bytes(100 + i, static_cast<uint32_t>(i))), 0) << i;
  }
  Reload();
  EXPECT_GE(Vol().catalog().Depth(), 2);
  EXPECT_GT(Vol().mdb().ctFlSize, ctSize);
  // Node count and file size agree with the blocks the catalog holds.
  EXPECT_EQ(Vol().catalog().NNodes() * 512u, Vol().mdb().ctFlSize);
  EXPECT_EQ(Vol().catalog().Nodes(), Vol().catalog().NNodes());
  EXPECT_EQ(Vol().mdb().nxtCNID, nextId + kFiles);
  EXPECT_EQ(Vol().mdb().nmFls, kFiles);
  EXPECT_EQ(Vol().mdb().filCnt, static_cast<uint32_t>(kFiles));
  EXPECT_EQ(Vol().mdb().freeBks, FreeBits());
  // The root folder's own record is keyed under parent 1 with the volume's name; the files in it
  // are keyed under 2.
  EXPECT_EQ(Valence(1, Vol().mdb().volumeName), kFiles);
  std::vector<hfs::CatRecord> kids = Vol().Children(2);
  ASSERT_EQ(kids.size(), static_cast<size_t>(kFiles) + 1);  // and the root's thread
  // kids[0] is the thread, whose empty name sorts first, so the first pair of files is 1 and 2.
  // Strictly less also rules out two records with the same key.
  for (size_t i = 2; i < kids.size(); ++i) EXPECT_LT(hfs::CompareCatKeys(kids[i - 1].key, kids[i].key), 0);
  // Steps of 37 sample eight files from i = 0 to i = 259, so the first and the last one written
  // are among them.
  for (int i = 0; i < kFiles; i += 37) {
    char name[40];
    std::snprintf(name, sizeof name, "Datei %03d long name", (i * 97) % kFiles);
    EXPECT_EQ(Get(2, name), Bytes(100 + i, static_cast<uint32_t>(i))) << name;
  }
}

TEST_F(WriteVolume, NewFileInASubfolderRaisesItsValenceAndTheDates) {
  Open("fd1440");
  EnterFolder({"A", "B"});
  // On this volume folder "A" has id 16 and "B" inside it has id 17. So B's own record is found
  // under 16, and the new file under 17.
  uint16_t before = Valence(16, "B");
  uint16_t rootFiles = Vol().mdb().nmFls;
  ASSERT_EQ(Put("new.txt", Bytes(3000, 1)), 0);
  Reload();
  EXPECT_EQ(Valence(16, "B"), before + 1);
  // nmFls counts the files directly in the root, so a file put into B must leave it alone.
  EXPECT_EQ(Vol().mdb().nmFls, rootFiles);
  hfs::CatRecord r;
  ASSERT_EQ(Vol().FindByName(17, "new.txt", &r), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.fileType), 4), "TEXT");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.creator), 4), "ttxt");
  EXPECT_EQ(hfs::MacDateText(r.crDate), "2026/03/04 ");
  // The remainder is the time of day because Mac dates count seconds from a midnight: 05:06:07 is
  // 18367.
  EXPECT_EQ(r.crDate % 86400, 5u * 3600 + 6 * 60 + 7);  // local time, as the Mac keeps it
  EXPECT_EQ(r.mdDate, r.crDate);
  EXPECT_EQ(Get(17, "new.txt"), Bytes(3000, 1));
}

// A replacement must keep the file's number and its resource fork's place, while the data fork
// gets new blocks. The cases cover a file with a resource fork, a small one, one with scattered
// data, and a replacement by nothing.
TEST_F(WriteVolume, ReplacingKeepsNumberAndResourceForkAndFreesTheOldBlocks) {
  Open("fd1440");
  struct Case {
    const char* name;
    size_t size;
  } cases[] = {{"WithRsrc", 5000}, {"file010.txt", 100}, {"Scattered", 9000}, {"Desk", 0}};
  for (const Case& c : cases) {
    hfs::CatRecord old;
    ASSERT_EQ(Vol().FindByName(2, c.name, &old), 0);
    uint16_t freeBefore = Vol().mdb().freeBks;
    uint32_t files = Vol().mdb().filCnt;
    ASSERT_EQ(Put(c.name, Bytes(c.size, 9), "BINA", "xxxx"), 0) << c.name;
    Reload();
    hfs::CatRecord r;
    ASSERT_EQ(Vol().FindByName(2, c.name, &r), 0);
    EXPECT_EQ(r.fileNum, old.fileNum);
    EXPECT_EQ(r.dataLen, c.size);
    EXPECT_EQ(r.rsrcLen, old.rsrcLen);
    EXPECT_EQ(std::memcmp(r.rsrcExt, old.rsrcExt, sizeof r.rsrcExt), 0);
    EXPECT_EQ(hfs::MacDateText(r.crDate), "2026/03/04 ");
    EXPECT_EQ(Vol().mdb().filCnt, files);
    // Rounds lengths up to blocks, taking an allocation block as 512 bytes: 5000 bytes need 10
    // blocks, 9000 need 18 and 0 need none. The free count must then move by exactly the
    // difference, so neither leaked nor doubly freed blocks go unnoticed.
    uint32_t oldBlocks = (old.dataLen + 511) / 512, newBlocks = static_cast<uint32_t>((c.size + 511) / 512);
    EXPECT_EQ(Vol().mdb().freeBks, freeBefore + oldBlocks - newBlocks) << c.name;
    EXPECT_EQ(Vol().mdb().freeBks, FreeBits());
    EXPECT_EQ(Get(2, c.name), Bytes(c.size, 9));
  }
  // The overflow records of the scattered file's old data went with it.
  hfs::CatRecord s;
  ASSERT_EQ(Vol().FindByName(2, "Scattered", &s), 0);
  hfs::NodeView v;
  // Starts at 1 because node 0 is the tree's header, and skips nodes that aren't leaves (type -1).
  // In an extents key the file number follows the length byte and the fork type, hence the + 2.
  for (uint32_t n = 1; n < Vol().extents().Nodes(); ++n) {
    if (!v.Parse(Vol().extents().Node(n)) || v.type != -1) continue;
    for (uint16_t i = 0; i < v.nrecs; ++i) EXPECT_NE(hfs::Be32(v.Rec(i) + 2), s.fileNum);
  }
}

TEST_F(WriteVolume, EmptyFileHasARecordWithoutBlocksAndIsNotListed) {
  Open("fd1440");
  uint16_t freeBefore = Vol().mdb().freeBks;
  ASSERT_EQ(Put("nothing", {}), 0);
  Reload();
  hfs::CatRecord r;
  ASSERT_EQ(Vol().FindByName(2, "nothing", &r), 0);
  EXPECT_EQ(r.dataLen, 0u);
  EXPECT_EQ(r.dataPhys, 0u);
  EXPECT_EQ(r.dataExt[0].count, 0);
  EXPECT_EQ(Vol().mdb().freeBks, freeBefore);
  // The empty file still answers 0 here, as a file with data does in the long-name test, although
  // the listing below leaves it out.
  EXPECT_EQ(macAccExp(0, "nothing"), 0);
  std::vector<uint8_t> entries(hfs::kEntrySize * 600);
  int16_t n = macListExp(0, entries.data(), 0, nullptr);
  // The name in a list entry begins at byte 4.
  for (int16_t i = 0; i < n; ++i)
    EXPECT_STRNE(reinterpret_cast<const char*>(&entries[i * hfs::kEntrySize + 4]), "nothing");
}

// A catalog record has room for three data extents, so the space open to a file here is the sum of
// the three longest free runs, however many blocks are free in total. That is why the volume must
// have at least four runs.
TEST_F(WriteVolume, FourFreeRunsNeededGivesDiskFullAndLeavesTheVolumeAsItWas) {
  Open("holes800", 1);
  std::vector<uint32_t> runs;
  // The loop has no step of its own: a pass either moves past one used block or measures a whole
  // free run. Used, free, free, used gives a single run of 2.
  for (uint32_t b = 0; b < Vol().mdb().nmAlBlks;) {
    if (Vol().bitmap()[b / 8] & (0x80 >> (b % 8))) {
      ++b;
      continue;
    }
    uint32_t s = b;
    while (b < Vol().mdb().nmAlBlks && !(Vol().bitmap()[b / 8] & (0x80 >> (b % 8)))) ++b;
    runs.push_back(b - s);
  }
  ASSERT_GE(runs.size(), 4u);
  // Sorting through reverse iterators puts the longest run first.
  std::sort(runs.rbegin(), runs.rend());
  uint32_t three = runs[0] + runs[1] + runs[2];
  uint32_t blk = Vol().mdb().alBlkSiz;
  std::vector<uint8_t> before = testsupport::ReadFileBytes(image_);
  // One block more than the three longest runs: full, for a new file and for a replacement.
  EXPECT_EQ(Put("toobig", Bytes((three + 1) * blk - 10, 3)), 15);
  // The 10 bytes missing from the size above don't matter, since it still rounds up to three + 1
  // blocks. This replacement is refused on the same runs, which leave out the blocks run1 itself
  // occupies.
  EXPECT_EQ(Put("run1", Bytes((three + 1) * blk, 3)), 15);
  EXPECT_EQ(testsupport::ReadFileBytes(image_), before);
  Reload();
  EXPECT_EQ(Get(2, "run1").size(), 20480u);  // the replaced file still has its data
  // Exactly the three longest runs fit.
  EXPECT_EQ(Put("fits", Bytes(three * blk, 4)), 0);
  Reload();
  hfs::CatRecord r;
  ASSERT_EQ(Vol().FindByName(2, "fits", &r), 0);
  // The third extent has the length of the third longest run, so the runs are taken longest first.
  EXPECT_EQ(r.dataExt[2].count, runs[2]);
  EXPECT_EQ(Get(2, "fits"), Bytes(three * blk, 4));
}

TEST_F(WriteVolume, AlternateMdbGoesToTheNextToLastSector) {
  Open("blk100", 1);
  ASSERT_EQ(Put("alt", Bytes(7000, 5)), 0);
  std::vector<uint8_t> img = testsupport::ReadFileBytes(image_);
  size_t sectors = img.size() / 512;
  // The primary MDB is in sector 2, at byte 1024. The 162 bytes compared below end with the
  // catalog's three extents, which start at 150 and take 12 bytes.
  const uint8_t* primary = &img[1024];
  const uint8_t* alt = &img[(sectors - 2) * 512];
  EXPECT_EQ(std::memcmp(primary, alt, 162), 0);
  // Blocks larger than a sector: the old place after the last block is another sector.
  EXPECT_GT(Vol().mdb().alBlkSiz, 512u);
}

TEST_F(WriteVolume, CatalogGrowthCountsNodesOfBlocksLargerThanASector) {
  Open("blank34m", 1);
  ASSERT_GT(Vol().mdb().alBlkSiz, 512u);
  uint32_t ct = Vol().mdb().ctFlSize;
  // Adds small files just until the catalog's size changes. The bound of 3000 ends the loop if it
  // never does, and the check after Reload() then fails.
  for (int i = 0; i < 3000 && Vol().mdb().ctFlSize == ct; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "grow %04d with the longest name", i);
    ASSERT_EQ(Put(name, Bytes(10, static_cast<uint32_t>(i))), 0) << i;
  }
  Reload();
  ASSERT_GT(Vol().mdb().ctFlSize, ct);
  uint32_t blocks = 0;
  for (const hfs::Extent& e : Vol().mdb().ctExt) blocks += e.count;
  // A node is one 512-byte sector, so a block of 1024 bytes would add two nodes. Counting one node
  // per block would pass on volumes with 512-byte blocks and fail here.
  EXPECT_EQ(Vol().catalog().NNodes(), blocks * (Vol().mdb().alBlkSiz / 512));
  EXPECT_EQ(Vol().mdb().freeBks, FreeBits());
}

TEST_F(WriteVolume, LongNamesAreCutTo31BytesBetweenCharacters) {
  Open("fd1440");
  // The two-byte character would take bytes 31 and 32, so it is dropped whole, and the letters
  // after it go too. The stored name is the 30 letters, not 31 bytes ending in half a character.
  ASSERT_EQ(Put(std::string(30, 'n') + "\x82\xA0zz", Bytes(10, 1)), 0);
  ASSERT_EQ(Put(std::string(40, 'm'), Bytes(11, 1)), 0);
  Reload();
  hfs::CatRecord r;
  EXPECT_EQ(Vol().FindByName(2, std::string(30, 'n'), &r), 0);
  EXPECT_EQ(Vol().FindByName(2, std::string(31, 'm'), &r), 0);
  EXPECT_EQ(r.dataLen, 11u);
  // Asked by the long name, the file is the one written under it.
  EXPECT_EQ(macAccExp(0, std::string(40, 'm').c_str()), 0);
  // 35 letters are cut to the same 31 as the 40 before, so this replaces that file instead of
  // adding one; the length goes from 11 to 12.
  ASSERT_EQ(Put(std::string(35, 'm'), Bytes(12, 1)), 0);
  Reload();
  EXPECT_EQ(Vol().FindByName(2, std::string(31, 'm'), &r), 0);
  EXPECT_EQ(r.dataLen, 12u);
}

TEST_F(WriteVolume, AFolderOfTheSameNameIsNotReplaced) {
  Open("fd1440");
  EXPECT_NE(Put("A", Bytes(10, 1)), 0);
  Reload();
  // ResolveFolder gives -1 unless the name leads to a folder record, so 16 shows that the folder
  // is still there under its id.
  EXPECT_EQ(Vol().ResolveFolder({"A"}), 16);
}

TEST_F(WriteVolume, ReadOnlyMediumIsRefused) {
  hfstest::MadeVolume made;
  if (!hfstest::LoadMadeVolume("fd1440", &made)) GTEST_SKIP() << "the hfsutils volumes were not made";
  drives_.Add(0, made.image, 0, true);
  // Mounting still succeeds; it is the write that gets refused, with 7.
  ASSERT_EQ(macMountExp(0), 0);
  EXPECT_EQ(Put("x", Bytes(10, 1)), 7);
}

// Every write of the operation reports its failure; nothing after it claims success.
TEST(WriteFailures, EachFailingWriteIsReported) {
  hfstest::MadeVolume made;
  if (!hfstest::LoadMadeVolume("blank800", &made)) GTEST_SKIP() << "the hfsutils volumes were not made";
  std::vector<uint8_t> img = testsupport::ReadFileBytes(made.image);
  testsupport::TempDir tmp;
  std::string src = tmp.file("src.bin");
  testsupport::WriteFileBytes(src, Bytes(2000, 1));
  uint8_t type[4] = {'T', 'E', 'X', 'T'}, creator[4] = {'t', 't', 'x', 't'};
  // nth is the first write made to fail, and it rises until WriteFile succeeds. By then the writes
  // it makes all lie before nth, so the final value is their number.
  int64_t nth = 0;
  for (;; ++nth) {
    // Each round starts again from the untouched image with a new volume, because a failed round
    // may leave both half changed.
    hfs::MemoryDevice dev(img);
    hfs::Volume v;
    v.Attach(&dev);
    ASSERT_EQ(v.Probe(hfs::Medium::kWhole), 0);
    ASSERT_EQ(v.Load(), 0);
    dev.FailWritesFrom(nth);
    std::FILE* f = std::fopen(src.c_str(), "rb");
    int16_t rc = v.WriteFile(2, "x", f, 2000, type, creator, 1, nullptr);
    std::fclose(f);
    if (rc == 0) break;
    ASSERT_EQ(rc, 7) << "write " << nth;
    // Ends the loop if WriteFile keeps failing however late the failure is set.
    ASSERT_LT(nth, 100);
  }
  // Data, MDB, bitmap, catalog nodes and the folder's record were each made to fail.
  EXPECT_GE(nth, 6);
}

}  // namespace

namespace {

// Two drives hold copies of one image, so a copied file needs a name that the target doesn't have
// yet. The tests read results straight from the image files through ReadOn.
class CopyBetweenVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    hfstest::MadeVolume made;
    if (!hfstest::LoadMadeVolume("fd1440", &made)) GTEST_SKIP() << "the hfsutils volumes were not made";
    src_ = hfstest::CopyImage(made.image, tmp_.path());
    std::string other = tmp_.path() + "/other";
    testsupport::WriteFileBytes(tmp_.file("marker"), std::string("x"));
    dst_ = other + ".img";
    testsupport::WriteFileBytes(dst_, testsupport::ReadFileBytes(made.image));
    drives_.Add(0, src_, 0);
    drives_.Add(1, dst_, 0);
    ASSERT_EQ(macMountExp(0), 0);
    ASSERT_EQ(macMountExp(1), 0);
  }
  void TearDown() override {
    macUmountExp(0);
    macUmountExp(1);
  }
  // Writes a file into the root folder and returns its number, because macCopyExp takes its source
  // by number and not by name.
  uint32_t Put(const std::string& name, const std::string& text) {
    std::string p = tmp_.file("put.bin");
    testsupport::WriteFileBytes(p, text);
    EXPECT_EQ(dos2macExp(0, p.c_str(), name.c_str(), "TEXT", "ttxt"), 0);
    hfs::CatRecord r;
    hfs::FileDevice dev;
    dev.Open(src_, true);
    hfs::Volume& v = *hfs::SlotVolume(HFSGetVol(0));
    v.Attach(&dev);
    EXPECT_EQ(v.FindByName(2, name, &r), 0);
    v.Attach(nullptr);
    return r.fileNum;
  }
  std::string ReadOn(int16_t drive, const std::string& image, const std::string& name, uint32_t* crDate) {
    hfs::FileDevice dev;
    dev.Open(image, true);
    hfs::Volume& v = *hfs::SlotVolume(HFSGetVol(drive));
    v.Attach(&dev);
    // Load() reads the catalog again from the image, so the checks see what was written there and
    // not what the volume remembered.
    EXPECT_EQ(v.Load(), 0);
    hfs::CatRecord r;
    std::vector<uint8_t> out;
    EXPECT_EQ(v.FindByName(2, name, &r), 0) << name;
    EXPECT_EQ(v.ReadDataFork(r, &out), 0);
    v.Attach(nullptr);
    if (crDate) *crDate = r.crDate;
    return std::string(out.begin(), out.end());
  }
  testsupport::TempDir tmp_;
  hfstest::ImageDrives drives_;
  std::string src_, dst_;
};

// A Mac file's text never names what is uploaded: its first line here names another file.
TEST_F(CopyBetweenVolumes, CopyUploadsTheMacFileItselfNotAFileItsTextNames) {
  std::string secret = tmp_.file("secret.txt");
  testsupport::WriteFileBytes(secret, std::string("not for the other volume"));
  std::string text = secret + "\r\nrest of the Mac file\r\n";
  uint32_t num = Put("names a file", text);
  char path[300];
  std::snprintf(path, sizeof path, "%s", tmp_.file("copy.txt").c_str());
  ASSERT_EQ(macCopyExp(0, static_cast<int16_t>(num), 1, "copied", path), 0);
  uint32_t srcDate = 0, dstDate = 0;
  ReadOn(0, src_, "names a file", &srcDate);
  EXPECT_EQ(ReadOn(1, dst_, "copied", &dstDate), text);
  EXPECT_EQ(dstDate, srcDate);  // the source's dates go with it
}

TEST_F(CopyBetweenVolumes, CopyThroughAWorkFileLeavesItsNameInPath) {
  macUmountExp(1);
  // The same target image now serves as drive 22; a copy to this drive goes through a work file.
  drives_.Add(22, dst_, 0);
  ASSERT_EQ(macMountExp(22), 0);
  uint32_t num = Put("through work", "payload of the copy\r\n");
  char path[300];
  std::snprintf(path, sizeof path, "%s", tmp_.file("list.txt").c_str());
  // Kept apart because the copy overwrites path with the work file's name, while the list file
  // stays under the old one.
  std::string listFile = path;
  ASSERT_EQ(macCopyExp(0, static_cast<int16_t>(num), 22, "arrived", path), 0);
  char work[64];
  // The number is padded to four digits: file 25 gives $$0025MAC_COPY_FILE.TMP.
  std::snprintf(work, sizeof work, "$$%04uMAC_COPY_FILE.TMP", num);
  std::string workPath = tmp_.file(work);
  EXPECT_EQ(std::string(path), workPath);
  auto listed = testsupport::ReadFileBytes(listFile);
  EXPECT_EQ(std::string(listed.begin(), listed.end()), workPath);
  EXPECT_EQ(ReadOn(22, dst_, "arrived", nullptr), "payload of the copy\r\n");
  // A later copy of a Mac file naming that work file follows it: the layer made it.
  testsupport::WriteFileBytes(workPath, std::string("work file contents"));
  // The work file has just been given other contents, so the result tells the cases apart:
  // following the name yields those, copying the Mac file itself would yield the path.
  uint32_t pointer = Put("points at work", workPath + "\r\n");
  std::snprintf(path, sizeof path, "%s", tmp_.file("again.txt").c_str());
  ASSERT_EQ(macCopyExp(0, static_cast<int16_t>(pointer), 0, "followed", path), 0);
  EXPECT_EQ(ReadOn(0, src_, "followed", nullptr), "work file contents");
  // TearDown unmounts drives 0 and 1, so this one has to be unmounted here.
  macUmountExp(22);
}

}  // namespace
