// Reading volumes hfsutils made: listings, data forks, type, creator, lengths and dates agree
// with what hls and hcopy said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "floppyio/front/hfs/maclayer.h"
#include "hfs_env.h"
#include "testsupport/testsupport.h"

namespace {

using hfstest::Listed;
using hfstest::MadeVolume;

struct VolumeCase {
  const char* name;
  int16_t kind;  // access kind of the drive
};

// Runs its tests once for each image and access kind. SetUp mounts the image as drive 3 and loads
// its catalog; the tests then compare what the layer says with the hls listing and the hcopy
// copies held in made_.
class ReadVolume : public ::testing::TestWithParam<VolumeCase> {
 protected:
  void SetUp() override {
    if (!hfstest::LoadMadeVolume(GetParam().name, &made_))
      GTEST_SKIP() << "the hfsutils volumes were not made (hfsutils or genisoimage missing)";
    // The drive must be known before mounting, as macMountExp refuses one outside the map. The
    // image is opened read-only because other cases use the same file.
    drives_.Add(3, made_.image, GetParam().kind, true);
    ASSERT_EQ(macMountExp(3), 0);
    ASSERT_EQ(macDirExp(3), 0);
  }
  // googletest calls this after a skipped SetUp too; the drive is then not mounted, and the error
  // that comes back is ignored.
  void TearDown() override { macUmountExp(3); }

  void EnterFolder(const std::vector<std::string>& path) {
    // Each name gets 32 bytes. HFS names have at most 31, so the zero fill ends every one; for the
    // root the buffer is a single zero byte and the count is 0.
    std::vector<char> names(path.size() * 32 + 1, 0);
    for (size_t i = 0; i < path.size(); ++i) std::memcpy(&names[i * 32], path[i].data(), path[i].size());
    ASSERT_EQ(setWpReadWriteFolderMac(3, names.data(), static_cast<int16_t>(path.size()), 31),
              static_cast<int16_t>(path.size()));
  }
  // Asks for the slot by drive number on each call, so it may be used only while drive 3 is
  // mounted.
  hfs::Volume& Vol() { return *hfs::SlotVolume(HFSGetVol(3)); }

  MadeVolume made_;
  hfstest::ImageDrives drives_;
};

// hls shows a folder sorted by bytes; the catalog keeps the classic Mac order, which the
// records as hfsutils laid them out show.
TEST_P(ReadVolume, CatalogHoldsWhatHlsListsInTheClassicNameOrder) {
  for (const auto& folder : made_.folders) {
    int64_t id = Vol().ResolveFolder(folder.path);
    // HFS gives the root folder the number 2, and nothing listed lies below it; a failed search
    // answers with a negative number.
    ASSERT_GE(id, 2);
    std::vector<uint32_t> ours;
    std::vector<hfs::CatRecord> recs;
    for (const hfs::CatRecord& r : Vol().Children(static_cast<uint32_t>(id))) {
      // Only folders (1) and files (2) have a line in the hls listing, so other catalog records
      // are kept out of the comparison.
      if (r.type == 1 || r.type == 2) {
        ours.push_back(r.type == 1 ? r.dirId : r.fileNum);
        recs.push_back(r);
      }
    }
    std::vector<uint32_t> theirs;
    for (const Listed& l : folder.items) theirs.push_back(l.id);
    // Both id lists are sorted so that only their contents are compared. recs stays in catalog
    // order for the check below.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
    // Neighbours must be strictly rising, so two equal keys in one folder fail as well as a wrong
    // order.
    for (size_t i = 1; i < recs.size(); ++i)
      EXPECT_LT(hfs::CompareCatKeys(recs[i - 1].key, recs[i].key), 0)
          << testsupport::ToHex(reinterpret_cast<const uint8_t*>(recs[i].key.name.data()), recs[i].key.name.size());
  }
}

TEST_P(ReadVolume, ListingLeavesOutEmptyDataForksAndTheDesktopFile) {
  std::vector<uint8_t> entries(hfs::kEntrySize * 600);
  for (const auto& folder : made_.folders) {
    EnterFolder(folder.path);
    int64_t id = Vol().ResolveFolder(folder.path);
    std::map<uint32_t, const Listed*> byId;
    for (const Listed& l : folder.items) byId[l.id] = &l;
    // Catalog order, without files whose data fork is empty and without "Desktop".
    std::vector<const Listed*> want;
    // The order is taken from the catalog and the details from hls, since the hls listing is
    // sorted differently and could not be compared entry by entry.
    for (const hfs::CatRecord& r : Vol().Children(static_cast<uint32_t>(id))) {
      if (r.type != 1 && r.type != 2) continue;
      // For an id that hls did not list, the map's [] adds a null pointer, which the next check
      // catches.
      const Listed* l = byId[r.type == 1 ? r.dirId : r.fileNum];
      ASSERT_NE(l, nullptr);
      // Folders stay in regardless of length; the two exclusions concern files.
      if (l->folder || (l->dataLen > 0 && l->name != "Desktop")) want.push_back(l);
    }
    int16_t n = macListExp(3, entries.data(), 0, nullptr);
    ASSERT_EQ(n, static_cast<int16_t>(want.size()));
    for (int16_t i = 0; i < n; ++i) {
      const uint8_t* e = entries.data() + i * hfs::kEntrySize;
      const Listed& l = *want[i];
      const char* name = reinterpret_cast<const char*>(e + 4);
      EXPECT_EQ(std::string(name), l.name);
      int16_t isFolder;
      std::memcpy(&isFolder, e + 428, 2);
      EXPECT_EQ(isFolder, l.folder ? 1 : 0);
      if (l.folder) continue;
      uint16_t num;
      uint32_t len;
      std::memcpy(&num, e + 2, 2);
      std::memcpy(&len, e + 424, 4);
      // The entry has room for the low 16 bits of the file number only: 70000 would appear as
      // 4464.
      EXPECT_EQ(num, l.id & 0xFFFF);
      EXPECT_EQ(len, l.dataLen);
      // Type and creator follow the name's end, so their place moves with its length. For "Desk",
      // 4 bytes long, the type starts at name + 5 and the creator at name + 10, with one byte
      // between them.
      size_t nl = std::strlen(name);
      EXPECT_EQ(std::string(name + nl + 1, 4), l.type);
      EXPECT_EQ(std::string(name + nl + 6, 4), l.creator);
    }
  }
}

TEST_P(ReadVolume, EveryDataForkTypeCreatorLengthsAndDatesAgree) {
  testsupport::TempDir tmp;
  int files = 0;
  for (const auto& folder : made_.folders) {
    EnterFolder(folder.path);
    int64_t id = Vol().ResolveFolder(folder.path);
    for (const Listed& l : folder.items) {
      if (l.folder) continue;
      hfs::CatRecord r;
      // The hls listing gives the file number, which together with the folder finds the record.
      // Lengths and dates come from that record, while type and creator go through the exported
      // call below.
      ASSERT_EQ(Vol().FindByNumber(static_cast<uint32_t>(id), l.id, &r), 0) << l.name;
      EXPECT_EQ(r.dataLen, l.dataLen) << l.name;
      EXPECT_EQ(r.rsrcLen, l.rsrcLen) << l.name;
      std::string month, day, hm, year;
      hfstest::HlsDate(r.mdDate, &month, &day, &hm, &year);
      EXPECT_EQ(month, l.month) << l.name;
      EXPECT_EQ(day, l.day) << l.name;
      // Like ls, hls shows the time for recent files and the year for others, so which one appears
      // depends on the day the list was made. Either match is accepted.
      EXPECT_TRUE(l.timeOrYear == hm || l.timeOrYear == year) << l.name << " " << l.timeOrYear;
      char type[5], creator[5];
      ASSERT_EQ(macGetFileTypeExp(3, static_cast<int16_t>(l.id), type, creator), 0);
      EXPECT_EQ(std::string(type), l.type);
      EXPECT_EQ(std::string(creator), l.creator);
      // Files with an empty data fork have had their other details checked by now; just the copy
      // is left out.
      if (l.dataLen == 0) continue;
      std::string out = tmp.file("out.bin");
      // Every copy goes to the same path, so a shorter file after a longer one also shows that
      // nothing of the old contents is left.
      ASSERT_EQ(mac2dosExp(3, static_cast<int16_t>(l.id), out.c_str()), 0) << l.name;
      EXPECT_EQ(testsupport::ReadFileBytes(out),
                testsupport::ReadFileBytes(made_.filesDir + "/" + std::to_string(l.id)))
          << l.name;
      ++files;
    }
  }
  // Keeps the test from passing because the lists were empty or nearly all forks were.
  EXPECT_GT(files, 50);
}

// Some images run under two access kinds, which have to give the same results. The kind is part of
// the test name because googletest needs unique names, and "dd800" alone would occur twice.
INSTANTIATE_TEST_SUITE_P(Media, ReadVolume,
                         ::testing::Values(VolumeCase{"fd1440", 0}, VolumeCase{"dd800", 1}, VolumeCase{"dd800", 3},
                                           VolumeCase{"dd720", 1},
                                           VolumeCase{"blk100", 1}, VolumeCase{"cd", 2},
                                           VolumeCase{"cd", 1}),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_kind" + std::to_string(info.param.kind);
                         });

// Loads only the description of the floppy image. The tests add it under the drive numbers and
// kinds they need, and do their own mounting and unmounting.
class MadeFloppy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hfstest::LoadMadeVolume("fd1440", &made_)) GTEST_SKIP() << "the hfsutils volumes were not made";
  }
  MadeVolume made_;
  hfstest::ImageDrives drives_;
};

TEST_F(MadeFloppy, DataForkInOverflowRecordsAndCatalogWithIndexNodes) {
  drives_.Add(0, made_.image, 0, true);
  ASSERT_EQ(macMountExp(0), 0);
  ASSERT_EQ(macDirExp(0), 0);
  hfs::Volume& v = *hfs::SlotVolume(HFSGetVol(0));
  // A depth of 1 would be a lone leaf node; from 2 on, searches must pass through an index node.
  EXPECT_GE(v.catalog().Depth(), 2);
  hfs::CatRecord r;
  ASSERT_EQ(v.FindByName(2, "Scattered", &r), 0);
  std::vector<hfs::Extent> exts;
  ASSERT_EQ(v.ForkExtents(r, 0, &exts), 0);
  // A file record in the HFS catalog holds three extents for a fork, so a fourth can come only
  // from the extents overflow file.
  EXPECT_GT(exts.size(), 3u);
  // "D" to "Deskto" begin like "Desktop" and are listed; "Desktop" is not.
  EXPECT_EQ(macAccExp(0, "Deskto"), 0);
  std::vector<uint8_t> entries(hfs::kEntrySize * 600);
  int16_t n = macListExp(0, entries.data(), 0, nullptr);
  std::vector<std::string> names;
  for (int16_t i = 0; i < n; ++i) names.emplace_back(reinterpret_cast<const char*>(&entries[i * hfs::kEntrySize + 4]));
  for (const char* nm : {"D", "Desk", "Deskto", "Desktop2"})
    EXPECT_NE(std::find(names.begin(), names.end(), nm), names.end()) << nm;
  EXPECT_EQ(std::find(names.begin(), names.end(), "Desktop"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Empty"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "OnlyRsrc"), names.end());
  macUmountExp(0);
}

TEST_F(MadeFloppy, TypeFiltersSelectByTheStartOfTheFinderType) {
  drives_.Add(0, made_.image, 0, true);
  ASSERT_EQ(macMountExp(0), 0);
  std::vector<uint8_t> entries(hfs::kEntrySize * 600);
  // The filter list ends with a null pointer. "TE" is shorter than a Finder type and is compared
  // with its beginning, so it takes in TEXT.
  const char* filters[] = {"TE", nullptr};
  int16_t n = macListExp(0, entries.data(), 0, filters);
  int files = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint8_t* e = &entries[i * hfs::kEntrySize];
    // Folders have no Finder type to filter by, so they do not count here.
    if (e[428] == 1) continue;
    ++files;
    EXPECT_STREQ(reinterpret_cast<const char*>(e + 4), "WithRsrc");
  }
  EXPECT_EQ(files, 1);
  macUmountExp(0);
}

TEST_F(MadeFloppy, SlotsMountingAndUnmounting) {
  for (int16_t d : {0, 1, 2}) drives_.Add(d, made_.image, 0, true);
  EXPECT_EQ(macMountExp(5), 16);  // not in the drive map
  EXPECT_EQ(macMountExp(0), 0);
  EXPECT_EQ(macMountExp(1), 0);
  // Drives 0 and 1 hold both slots, so drive 2 gets 1. Once drive 0 is unmounted, a second unmount
  // of it gives 2, and drive 2 can take the freed slot.
  EXPECT_EQ(macMountExp(2), 1);  // two slots
  EXPECT_EQ(macUmountExp(0), 0);
  EXPECT_EQ(macUmountExp(0), 2);
  EXPECT_EQ(macMountExp(2), 0);
  macUmountExp(1);
  macUmountExp(2);
  // Each operation opened the drive and closed it again.
  EXPECT_EQ(drives_.opens, drives_.closes);
}

TEST_F(MadeFloppy, ImageDrivesAreFloppiesOutsideTheDriveMap) {
  // Drive 9 is announced through IsImageDrive alone, and that is enough to mount and search it.
  // Drive 10 is known in neither way and gets -1.
  drives_.AddImage(9, made_.image);
  EXPECT_EQ(HFSGetVolumeInformation(9, nullptr), 0);
  EXPECT_EQ(HFSGetVolumeInformation(10, nullptr), -1);
  ASSERT_EQ(macMountExp(9), 0);
  EXPECT_EQ(macDirExp(9), 0);
  EXPECT_EQ(macAccExp(9, "WithRsrc"), 0);
  EXPECT_EQ(macAccExp(9, "no such file"), 6);
  macUmountExp(9);
}

TEST_F(MadeFloppy, FindingTheVolumeOnItsMedium) {
  testsupport::TempDir tmp;
  std::vector<uint8_t> img = testsupport::ReadFileBytes(made_.image);
  // A bare volume further in, behind a sector that begins "BD" but is no MDB.
  std::vector<uint8_t> shifted(64 * 512, 0);
  // An HFS volume has its MDB in its third sector, so taking these bytes for one would put the
  // volume's start at sector 8. The real volume begins after 64 sectors, with its MDB in sector
  // 66, and the search must go on to that.
  shifted[10 * 512] = 'B';
  shifted[10 * 512 + 1] = 'D';
  shifted.insert(shifted.end(), img.begin(), img.end());
  std::string sh = tmp.file("shifted.img");
  testsupport::WriteFileBytes(sh, shifted);
  // A DOS-like disk holding "BD" bytes at its third sector.
  std::vector<uint8_t> dos(2880 * 512, 0xF6);
  dos[1024] = 'B';
  dos[1025] = 'D';
  std::string ds = tmp.file("dos.img");
  testsupport::WriteFileBytes(ds, dos);

  drives_.Add(4, sh, 1, true);
  ASSERT_EQ(macMountExp(4), 0);
  EXPECT_EQ(hfs::SlotVolume(HFSGetVol(4))->partitionStart(), 64u);
  EXPECT_EQ(macDirExp(4), 0);
  macUmountExp(4);
  // The same image gives different answers by kind. With kind 1 the volume is searched for while
  // mounting, which fails with 17; with kind 0 mounting succeeds and the error comes from
  // macDirExp.
  drives_.Add(4, ds, 1, true);
  EXPECT_EQ(macMountExp(4), 17);
  drives_.Add(4, ds, 0, true);
  ASSERT_EQ(macMountExp(4), 0);  // a floppy is taken as it is ...
  EXPECT_EQ(macDirExp(4), 5);    // ... and refused when loaded
  macUmountExp(4);
  drives_.Add(4, made_.image, 2, true);
  EXPECT_EQ(macMountExp(4), 17);  // a CD without a driver descriptor
}

TEST_F(MadeFloppy, EntriesCarryTheShortDateAndTheListsDescription) {
  testsupport::TempDir info;
  // This row gives the description for TEXT and ttxt. Files of other types have no row, which
  // covers the case without a description.
  testsupport::WriteFileBytes(info.file("MACINFO.MNU"), std::string("1,1,txt,TEXT,ttxt,Plain text,\r\n"));
  hfs::SetMacInfoFolder(info.path() + "/");
  drives_.Add(0, made_.image, 0, true);
  ASSERT_EQ(macMountExp(0), 0);
  ASSERT_EQ(macDirExp(0), 0);
  hfs::Volume& v = *hfs::SlotVolume(HFSGetVol(0));
  std::vector<uint8_t> entries(hfs::kEntrySize * 600);
  int16_t n = macListExp(0, entries.data(), 0, nullptr);
  int checked = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint8_t* e = &entries[i * hfs::kEntrySize];
    std::string name(reinterpret_cast<const char*>(e + 4));
    hfs::CatRecord r;
    ASSERT_EQ(v.FindByName(2, name, &r), 0);
    // The entry has the date without its century: "2026/12/31 " is cut to "26/12/31". Its 8 bytes
    // start at 262, so the closing zero is at 270.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 262), 8), hfs::MacDateText(r.mdDate).substr(2, 8));
    EXPECT_EQ(e[270], 0);
    std::string text(reinterpret_cast<const char*>(e + 272));
    // The text is the description, a blank, then type and creator in brackets. Without a matching
    // row the description is empty, and the text begins with the blank.
    if (name == "WithRsrc") {
      EXPECT_EQ(text, "Plain text [TEXT],[ttxt]");
      ++checked;
    } else if (name == "Desk") {
      EXPECT_EQ(text, " [????],[UNIX]");
      ++checked;
    } else if (e[428] == 1) {
      EXPECT_EQ(text, "");
    }
  }
  // Makes sure both named files turned up; otherwise their checks would be passed over unnoticed.
  EXPECT_EQ(checked, 2);
  // This fixture does not reset the folder itself, and the temporary one is removed when the test
  // ends, so later tests must not go on using it.
  hfs::SetMacInfoFolder("");
  macUmountExp(0);
}

TEST(MacCd, DriverDescriptorAndIsoVolumeAreFlagged) {
  hfstest::MadeVolume cd, fd;
  if (!hfstest::LoadMadeVolume("cd", &cd) || !hfstest::LoadMadeVolume("fd1440", &fd))
    GTEST_SKIP() << "the hfsutils volumes were not made";
  hfstest::ImageDrives drives;
  drives.Add(7, cd.image, 2, true);
  drives.Add(8, fd.image, 0, true);
  ASSERT_EQ(macMountExp(7), 0);
  ASSERT_EQ(macMountExp(8), 0);
  // Starts at a value no check expects, so a call that leaves it untouched fails.
  int16_t flags = -1;
  EXPECT_EQ(macCDCheck(HFSGetVol(7), &flags), 0);
  // Two bits together, one for the driver descriptor and one for the ISO volume. The floppy has
  // neither and gives 0.
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(macCDCheck(HFSGetVol(8), &flags), 0);
  EXPECT_EQ(flags, 0);
  macUmountExp(7);
  macUmountExp(8);
}

// Every name of the export list is one of this layer's functions.
TEST(ExportList, NamesTheLayersFunctions) {
  // The fragment has no EXPORTS line of its own: FLOPIO32.DLL's list takes it in.
  auto bytes = testsupport::ReadFileBytes(testsupport::SourceDir() + "/floppyio/front/hfs/exports.def");
  std::vector<std::string> names;
  std::string text(bytes.begin(), bytes.end()), line;
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    line = text.substr(p, e - p);
    p = e + 1;
    // Blank lines and lines starting with ';' are passed over. Trimming '\r' as well lets the list
    // have either kind of line end.
    size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos || line[b] == ';') continue;
    names.push_back(line.substr(b, line.find_last_not_of(" \t\r") - b + 1));
  }
  // Taking each address makes the build fail if a function is gone or renamed; the addresses
  // themselves are not compared.
  std::vector<std::pair<std::string, const void*>> fns = {
      {"HFSMount", reinterpret_cast<const void*>(&HFSMount)},
      {"HFSUnmount", reinterpret_cast<const void*>(&HFSUnmount)},
      {"HFSGetVol", reinterpret_cast<const void*>(&HFSGetVol)},
      {"HFSGetVolumeInformation", reinterpret_cast<const void*>(&HFSGetVolumeInformation)},
      {"macSetDriveMapExp", reinterpret_cast<const void*>(&macSetDriveMapExp)},
      {"GetIntelWord", reinterpret_cast<const void*>(&GetIntelWord)},
      {"macCDCheck", reinterpret_cast<const void*>(&macCDCheck)},
      {"macMountExp", reinterpret_cast<const void*>(&macMountExp)},
      {"macUmountExp", reinterpret_cast<const void*>(&macUmountExp)},
      {"macDirExp", reinterpret_cast<const void*>(&macDirExp)},
      {"setWpReadWriteFolderMac", reinterpret_cast<const void*>(&setWpReadWriteFolderMac)},
      {"macListExp", reinterpret_cast<const void*>(&macListExp)},
      {"mac2dosExp", reinterpret_cast<const void*>(&mac2dosExp)},
      {"dos2macExp", reinterpret_cast<const void*>(&dos2macExp)},
      {"macAccExp", reinterpret_cast<const void*>(&macAccExp)},
      {"macGetFileTypeExp", reinterpret_cast<const void*>(&macGetFileTypeExp)},
      {"macCopyExp", reinterpret_cast<const void*>(&macCopyExp)},
      {"macDelExp", reinterpret_cast<const void*>(&macDelExp)},
      {"macMknmExp", reinterpret_cast<const void*>(&macMknmExp)},
      {"macSegNameMakeExp", reinterpret_cast<const void*>(&macSegNameMakeExp)},
      {"macToErrNo", reinterpret_cast<const void*>(&macToErrNo)},
      {"getWinFileExt", reinterpret_cast<const void*>(&getWinFileExt)},
      {"getMacFileType", reinterpret_cast<const void*>(&getMacFileType)},
  };
  std::vector<std::string> ours;
  for (const auto& f : fns) ours.push_back(f.first);
  // The vectors are compared in order, so a new export has to be entered at the same place in
  // exports.def and in the table above.
  EXPECT_EQ(names, ours);
}

}  // namespace
