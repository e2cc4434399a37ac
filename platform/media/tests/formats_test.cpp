// The image readers against fixtures written by the independent fixture maker, the
// writers by round trip, and bad input by mutations of good images.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "media_test_util.h"

using namespace media;
using mediatest::Bytes;
using mediatest::FindSector;
using mediatest::Fixture;

namespace {

// Loads an image and hands back its selected disk, or an empty Disk when nothing was read. The
// open is checked with EXPECT because a fatal ASSERT cannot be used in a function that returns a
// value, so after a failure the caller runs on and its own checks on the disk fail too.
Disk ReadOneDisk(const std::string& path, ImageFormat* fmt = nullptr) {
  FloppyImage img;
  std::string why;
  EXPECT_EQ(OpenFloppyImage(path, OpenOptions(), &img, &why), ImageError::kOk) << path << why;
  if (fmt) *fmt = img.format;
  return img.disks.empty() ? Disk() : img.disk();
}

// One set of expectations runs over all three files, so a reader that drops or reorders something
// fails under its own file name in the trace.
TEST(MediaFormats, TheSameDiskReadsAlikeFromD88ImdAndRaw) {
  struct Case {
    const char* file;
    ImageFormat format;
  } cases[] = {{"ibm8.d88", ImageFormat::kD88},
               {"ibm8.imd", ImageFormat::kImd},
               {"ibm8.img", ImageFormat::kRaw}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ImageFormat fmt;
    Disk d = ReadOneDisk(Fixture(c.file), &fmt);
    EXPECT_EQ(fmt, c.format);
    EXPECT_EQ(d.kind == MediaKind::k8Inch || d.kind == MediaKind::k2HD, true);
    EXPECT_EQ(d.rate, DataRate::k500);
    d.SortTracks();
    // 77 cylinders of two heads.
    ASSERT_EQ(d.tracks.size(), 154u);
    for (const Track& t : d.tracks) {
      // Only track 0/0 is single density with 128-byte sectors (size code 0); every other track,
      // 0/1 included, is MFM with 256-byte sectors (size code 1).
      const bool index = t.cyl == 0 && t.head == 0;
      ASSERT_EQ(t.encoding, index ? Encoding::FM : Encoding::MFM) << t.cyl << "/" << +t.head;
      ASSERT_EQ(t.sectors.size(), 26u);
      for (size_t i = 0; i < 26; ++i) {
        const Sector& s = t.sectors[i];
        ASSERT_EQ(s.id, (SectorId{static_cast<uint8_t>(t.cyl), t.head,
                                  static_cast<uint8_t>(i + 1), static_cast<uint8_t>(index ? 0 : 1)}));
        ASSERT_EQ(s.data.size(), index ? 128u : 256u);
      }
    }
    const Sector* vol = FindSector(d, 0, 0, 7);
    ASSERT_NE(vol, nullptr);
    // "VOL1" in EBCDIC, and "M" at byte 71.
    EXPECT_EQ(0, std::memcmp(vol->data.data(), "\xE5\xD6\xD3\xF1", 4));
    EXPECT_EQ(vol->data[71], 0xD4);
    // Index 127 is the last byte of the 128-byte sector, so the whole sector must have been read.
    EXPECT_EQ(vol->data[127], 0xE5);
    EXPECT_EQ(0, std::memcmp(FindSector(d, 0, 1, 1)->data.data(), "HDR1 FILE-A", 11));
    EXPECT_EQ(FindSector(d, 1, 0, 1)->data, std::vector<uint8_t>(256, 0x11));
    EXPECT_EQ(0, std::memcmp(FindSector(d, 76, 1, 26)->data.data(), "last", 4));
  }
}

TEST(MediaFormats, OddTracksKeepTheirIdsOrderAndMarks) {
  for (const char* file : {"mixed.d88", "mixed.imd"}) {
    SCOPED_TRACE(file);
    Disk d = ReadOneDisk(Fixture(file));
    EXPECT_EQ(d.FindTrack(2, 0), nullptr);  // absent track
    const Track* t10 = d.FindTrack(1, 0);
    ASSERT_NE(t10, nullptr);
    std::vector<SectorId> ids;
    for (const auto& s : t10->sectors) ids.push_back(s.id);
    // Compared as a list, so the stored order 1, 3, 5, 2, 4 must survive unsorted. The last ID
    // names cylinder 9, head 1 although it lies on track 1/0: the reader must keep the ID as
    // written and not replace it with the track's position.
    EXPECT_EQ(ids, (std::vector<SectorId>{{1, 0, 1, 2}, {1, 0, 3, 2}, {1, 0, 5, 2},
                                           {1, 0, 2, 2}, {1, 0, 4, 2}, {9, 1, 6, 2}}));
    EXPECT_TRUE(FindSector(d, 0, 0, 3)->deleted);
    EXPECT_FALSE(FindSector(d, 0, 0, 2)->deleted);
    // A data error marks the sector but does not discard it: the bytes stay readable, as the next
    // check shows.
    EXPECT_TRUE(FindSector(d, 0, 1, 4)->dataCrcError);
    EXPECT_EQ(0, std::memcmp(FindSector(d, 0, 1, 4)->data.data(), "bad data", 8));
    // A sector whose ID was found without data still stands in the track's list, with only this
    // flag to tell it apart.
    EXPECT_TRUE(FindSector(d, 1, 0, 5)->noData);
    // The length is given because the expected bytes begin with a zero, which would end a string
    // comparison at once.
    EXPECT_EQ(0, std::memcmp(FindSector(d, 1, 0, 3)->data.data(), "\x00\x11\x22\x33", 4));
    // IMD has no mark for a bad ID: it comes back as a data error.
    const Sector* bad = FindSector(d, 1, 1, 2);
    EXPECT_TRUE(bad->idCrcError || bad->dataCrcError);
    EXPECT_EQ(d.FindTrack(0, 0)->encoding, Encoding::FM);
    EXPECT_EQ(FindSector(d, 3, 0, 0x41)->id.n, 1);
  }
}

TEST(MediaFormats, WritersGiveBackTheFixtureMakersBytes) {
  // Same layout rules as the fixture maker: the round trip is byte for byte.
  for (const char* file : {"ibm8.d88", "ibm8.imd", "ibm8.img", "mixed.d88", "mixed.imd", "two.d88"}) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> in = Bytes(Fixture(file));
    FloppyImage img;
    ASSERT_EQ(LoadFloppyImage(in, file, OpenOptions(), &img), ImageError::kOk);
    std::vector<uint8_t> out;
    // For two.d88 the output can only match if the loaded image keeps both disks, not just the one
    // selected by the default options.
    ASSERT_EQ(EncodeFloppyImage(img, &out), ImageError::kOk);
    EXPECT_EQ(out, in);
  }
}

TEST(MediaFormats, D88WithSeveralDisks) {
  std::vector<Disk> disks;
  std::vector<uint8_t> in = Bytes(Fixture("two.d88"));
  ASSERT_EQ(ReadD88(in.data(), in.size(), &disks), ImageError::kOk);
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].name, "FIRST");
  EXPECT_TRUE(disks[0].writeProtected);
  EXPECT_EQ(disks[1].name, "SECOND");
  EXPECT_FALSE(disks[1].writeProtected);
  EXPECT_EQ(disks[1].kind, MediaKind::k2DD);
  EXPECT_EQ(disks[1].rate, DataRate::k250);
  EXPECT_EQ(FindSector(disks[1], 0, 1, 9)->data[0], 0x03);

  OpenOptions o;
  // The index counts from 0, so 1 picks the second disk and 2, tried below, is already one past
  // the end.
  o.d88Index = 1;
  FloppyImage img;
  ASSERT_EQ(LoadFloppyImage(in, "two.d88", o, &img), ImageError::kOk);
  EXPECT_EQ(img.disk().name, "SECOND");
  o.d88Index = 2;
  EXPECT_EQ(LoadFloppyImage(in, "two.d88", o, &img), ImageError::kBadCount);

  // Empty disks one after another: a few hundred is the most a file may hold.
  std::vector<uint8_t> empty(0x2B0, 0);
  // The disk's own size, little-endian at 0x1C: 0x2B0, which is the header and its track table
  // alone. The zeroed table entries mean no tracks, so the next disk starts right after.
  empty[0x1C] = 0xB0;
  empty[0x1D] = 0x02;
  std::vector<uint8_t> many;
  for (int i = 0; i < 256; ++i) many.insert(many.end(), empty.begin(), empty.end());
  ASSERT_EQ(ReadD88(many.data(), many.size(), &disks), ImageError::kOk);
  // The vector still held the two disks of the first read, so exactly 256 also shows that the
  // reader replaces its contents and does not append.
  EXPECT_EQ(disks.size(), 256u);
  // The 257th disk is as well formed as the others; only the limit on their number turns it away.
  many.insert(many.end(), empty.begin(), empty.end());
  EXPECT_EQ(ReadD88(many.data(), many.size(), &disks), ImageError::kBadCount);
}

// Swaps the two track blocks of a disk and corrects the table to match. The reader has to place
// tracks by their table entry and not by their position in the file, and the writer has to bring
// back the usual order.
TEST(MediaFormats, D88TracksStoredOutOfOrder) {
  // The second disk of two.d88 holds tracks 0/0 and 0/1 of equal length: store 0/1 first.
  std::vector<uint8_t> in = Bytes(Fixture("two.d88"));
  std::vector<Disk> disks;
  ASSERT_EQ(ReadD88(in.data(), in.size(), &disks), ImageError::kOk);
  std::vector<uint8_t> second;
  ASSERT_EQ(WriteD88({disks[1]}, &second), ImageError::kOk);
  // Each sector is a 16-byte header and 512 data bytes, so nine of them make a track of 4,752
  // bytes.
  const size_t len = 9 * (16 + 512);
  ASSERT_EQ(second.size(), 0x2B0 + 2 * len);
  std::vector<uint8_t> swapped(second.begin(), second.begin() + 0x2B0);
  swapped.insert(swapped.end(), second.begin() + 0x2B0 + len, second.end());
  swapped.insert(swapped.end(), second.begin() + 0x2B0, second.begin() + 0x2B0 + len);
  // Track 0/0 now starts after the block of 0/1, at 688 + 4,752 = 5,440 (0x1540).
  const uint32_t late = 0x2B0 + len;
  // Table entries are four bytes, low byte first: 0x20 belongs to track 0/0 and gets 40 15 00 00,
  // 0x24 belongs to 0/1 and gets the first position after the header.
  for (int i = 0; i < 4; ++i) {
    swapped[0x20 + i] = static_cast<uint8_t>(late >> (8 * i));
    swapped[0x24 + i] = static_cast<uint8_t>(0x2B0 >> (8 * i));
  }
  std::vector<Disk> again;
  ASSERT_EQ(ReadD88(swapped.data(), swapped.size(), &again), ImageError::kOk);
  // The fill byte tells the tracks apart: 0x02 was written on 0/0 and 0x03 on 0/1, so a reader
  // going by file position would give them the wrong way round.
  EXPECT_EQ(FindSector(again[0], 0, 0, 1)->data[0], 0x02);
  EXPECT_EQ(FindSector(again[0], 0, 1, 1)->data[0], 0x03);
  // Written again in table order.
  std::vector<uint8_t> out;
  ASSERT_EQ(WriteD88(again, &out), ImageError::kOk);
  EXPECT_EQ(out, second);
}

TEST(MediaFormats, ImdSectorSizeTable) {
  // Size code 0xFF: a table of 16-bit sizes follows the maps.
  std::vector<uint8_t> in = testsupport::FromHex(
      "494D4420312E31383A200D0A 1A"  // "IMD 1.18: \r\n", end mark
      "05 02 01 02 FF"               // MFM 250, cylinder 2, head 1, 2 sectors, size table
      "07 01  0001 0002"             // numbers 7 and 1; 256 and 512 bytes
      "02 AA  04 BB");               // compressed; deleted compressed
  Disk d;
  std::string why;
  ASSERT_EQ(ReadImd(in.data(), in.size(), &d, &why), ImageError::kOk) << why;
  ASSERT_EQ(d.tracks.size(), 1u);
  const Track& t = d.tracks[0];
  EXPECT_EQ(t.rate, DataRate::k250);
  ASSERT_EQ(t.sectors.size(), 2u);
  // The size code comes from the table entry, as 128 << n: 256 bytes give 1 and the 512 of the
  // next sector give 2. The number 7 comes from the map, so the sectors stay in map order and not
  // in number order.
  EXPECT_EQ(t.sectors[0].id, (SectorId{2, 1, 7, 1}));
  // A compressed record holds one byte, here AA, which the reader repeats to the full sector size.
  EXPECT_EQ(t.sectors[0].data, std::vector<uint8_t>(256, 0xAA));
  EXPECT_EQ(t.sectors[1].id, (SectorId{2, 1, 1, 2}));
  EXPECT_TRUE(t.sectors[1].deleted);
  EXPECT_EQ(t.sectors[1].data.size(), 512u);
  // The fifth byte from the end is the high byte of the second table entry, just before the four
  // record bytes: 00 02 becomes 00 03, or 0x0300.
  in[in.size() - 5] = 0x03;  // 768 bytes: no size code
  EXPECT_EQ(ReadImd(in.data(), in.size(), &d, &why), ImageError::kBadCount);
}

TEST(MediaFormats, RawGeometriesBySizeAndBlankRoundTrip) {
  // The n of each case is the size code, a sector being 128 << n bytes: 2hd1232 is 77 x 2 x 8 x
  // 1,024. 8mfm256 is 3,328 bytes short of that product, because the 26 sectors of its track 0/0
  // hold 128 bytes instead of 256.
  struct Case {
    const char* name;
    uint32_t bytes;
    uint16_t cyls;
    uint8_t heads, spt, n;
  } cases[] = {
      {"8fm128", 256256, 77, 1, 26, 0},   {"8mfm256", 1021696, 77, 2, 26, 1},
      {"2hd1232", 1261568, 77, 2, 8, 3},  {"2dd720", 737280, 80, 2, 9, 2},
      {"2hd1200", 1228800, 80, 2, 15, 2}, {"2hd1440", 1474560, 80, 2, 18, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawGeometry* g = RawGeometryBySize(c.bytes);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, c.name);
    // The same pointer, not just equal values: both lookups must end at one shared table entry.
    EXPECT_EQ(g, RawGeometryByName(c.name));
    Disk d = MakeBlankDisk(*g, 0xE5);
    EXPECT_EQ(d.tracks.size(), static_cast<size_t>(c.cyls) * c.heads);
    const Track* t = d.FindTrack(c.cyls - 1, c.heads - 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sectors.size(), c.spt);
    // Sector numbers start at 1, so the last one equals the sectors per track, while cylinders and
    // heads count from 0.
    EXPECT_EQ(t->sectors.back().id, (SectorId{static_cast<uint8_t>(c.cyls - 1),
                                              static_cast<uint8_t>(c.heads - 1), c.spt, c.n}));
    std::vector<uint8_t> raw;
    ASSERT_EQ(WriteRaw(d, *g, &raw), ImageError::kOk);
    EXPECT_EQ(raw, std::vector<uint8_t>(c.bytes, 0xE5));
    // A file filled with 0xE5 carries no signature, so its size has to settle the format.
    EXPECT_EQ(DetectFormat(raw.data(), raw.size(), "x.img"), ImageFormat::kRaw);
  }
  // A size that fits no geometry gives null; there is no nearest match.
  EXPECT_EQ(RawGeometryBySize(1000), nullptr);
}

TEST(MediaFormats, RawWriterRefusesWhatItCannotHold) {
  const RawGeometry& g = *RawGeometryByName("2hd1232");
  // A raw file stores no IDs, so a sector is known by its position alone and each of these disks
  // would read back differently. Each change breaks one rule: the renumbered sector becomes 9
  // where 1 to 8 are expected, and cylinder 77 lies past the last one, 76. The size code case
  // leaves the data at 1,024 bytes, so the writer has to look at the ID and not only at the data
  // length.
  std::vector<std::pair<const char*, std::function<void(Disk&)>>> cases = {
      {"missing sector", [](Disk& d) { d.TrackAt(5, 1).sectors.pop_back(); }},
      {"other size code", [](Disk& d) { d.TrackAt(0, 0).sectors[3].id.n = 2; }},
      {"renumbered", [](Disk& d) { d.TrackAt(7, 0).sectors[0].id.r = 9; }},
      {"absent track", [](Disk& d) { d.tracks.erase(d.tracks.begin() + 10); }},
      {"track past the geometry", [](Disk& d) { d.TrackAt(77, 0).sectors = d.TrackAt(0, 0).sectors; }},
      {"FM track", [](Disk& d) { for (auto& s : d.TrackAt(3, 0).sectors) s.encoding = Encoding::FM; }},
  };
  for (auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    // A new disk for each case, so that a refusal can only come from the one change.
    Disk d = MakeBlankDisk(g);
    change(d);
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_EQ(WriteRaw(d, g, &out, &why), ImageError::kBadGeometry);
    EXPECT_FALSE(why.empty());
  }
}

TEST(MediaFormats, ImdFromLibdskDskform) {
  // Made once by libdsk's dskform (PCW/IBM 180 KB format) and kept.
  Disk d = ReadOneDisk(mediatest::DataFile("dskform-pcw180.imd"));
  d.SortTracks();
  // 40 tracks of nine 512-byte sectors on one side make the 180 KB.
  ASSERT_EQ(d.tracks.size(), 40u);
  for (const Track& t : d.tracks) {
    EXPECT_EQ(t.head, 0);
    EXPECT_EQ(t.encoding, Encoding::MFM);
    EXPECT_EQ(t.rate, DataRate::k250);
    ASSERT_EQ(t.sectors.size(), 9u);
    for (const auto& s : t.sectors) {
      EXPECT_EQ(s.id.n, 2);
      EXPECT_EQ(s.data.size(), 512u);
      EXPECT_FALSE(s.deleted || s.dataCrcError || s.noData);
    }
  }
  // The kind is k2D although only head 0 holds tracks.
  EXPECT_EQ(d.kind, MediaKind::k2D);
}

TEST(MediaFormats, DetectionByContentThenExtensionThenSize) {
  std::vector<uint8_t> d88 = Bytes(Fixture("mixed.d88"));
  std::vector<uint8_t> imd = Bytes(Fixture("mixed.imd"));
  std::vector<uint8_t> odd(1000, 0);
  EXPECT_EQ(DetectFormat(d88.data(), d88.size(), "x.bin"), ImageFormat::kD88);
  // The content wins over a misleading extension.
  EXPECT_EQ(DetectFormat(imd.data(), imd.size(), "x.d88"), ImageFormat::kImd);
  // A thousand zero bytes match neither a signature nor a raw size, so only the extension can
  // decide, and its case must not matter.
  EXPECT_EQ(DetectFormat(odd.data(), odd.size(), "x.D77"), ImageFormat::kD88);
  // The dot belongs to the directory, so the name itself has no extension.
  EXPECT_EQ(DetectFormat(odd.data(), odd.size(), "dir.d88/x"), ImageFormat::kUnknown);
  EXPECT_EQ(DetectFormat(odd.data(), odd.size(), "x.img"), ImageFormat::kUnknown);
  FloppyImage img;
  EXPECT_EQ(LoadFloppyImage(odd, "x.img", OpenOptions(), &img), ImageError::kUnknownFormat);
  OpenOptions told;
  // With a geometry given, the same bytes are no longer an unknown format but a raw image of the
  // wrong size: 1,000 bytes against 737,280.
  told.raw = RawGeometryByName("2dd720");
  EXPECT_EQ(LoadFloppyImage(odd, "x.img", told, &img), ImageError::kBadGeometry);
}

// Bad input: each mutation of a good image gives its error and never reads outside.
TEST(MediaFormats, BadD88Input) {
  const std::vector<uint8_t> good = Bytes(Fixture("mixed.d88"));
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The top byte is widened before the shift: as an int, a value of 0x80 or more shifted by 24
  // would not fit.
  auto get32 = [](const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  };
  const uint32_t track1 = get32(good, 0x24);  // offset of track 0/1
  // Table entries begin at 0x20, two per cylinder, so 0x24 is track 0/1 and 0x28 is track 1/0.
  // Within a track a sector header takes 16 bytes, with the sector count at 4 and the data length
  // at 14. The disagreeing count is therefore written at 16 + 256 + 4, in the second sector's
  // header, while the first keeps the true number.
  std::vector<std::tuple<const char*, ImageError, std::function<void(std::vector<uint8_t>&)>>>
      cases = {
          {"header cut", ImageError::kTruncated, [](auto& b) { b.resize(0x10); }},
          {"disk larger than file", ImageError::kTruncated, [](auto& b) { b.resize(b.size() - 1); }},
          {"zero disk size", ImageError::kBadHeader, [&](auto& b) { put32(b, 0x1C, 0); }},
          {"offset past the end", ImageError::kBadOffset,
           [&](auto& b) { put32(b, 0x24, static_cast<uint32_t>(b.size()) + 16); }},
          {"offset inside the table", ImageError::kBadOffset, [&](auto& b) { put32(b, 0x28, 0x30); }},
          {"tracks overlap", ImageError::kOverlap, [&](auto& b) { put32(b, 0x28, track1 + 16); }},
          {"same track twice", ImageError::kOverlap, [&](auto& b) { put32(b, 0x28, track1); }},
          {"sector count disagrees", ImageError::kBadCount,
           [&](auto& b) { b[track1 + 16 + 256 + 4] = 25; }},
          {"sector data past the disk", ImageError::kTruncated,
           [&](auto& b) { b[track1 + 14] = 0xFF; b[track1 + 15] = 0xFF; }},
          {"sector count past the disk", ImageError::kTruncated,
           [&](auto& b) {
             // Entry 6 is cylinder 3 times two heads, plus head 0.
             const uint32_t last = get32(b, 0x20 + 4 * 6);  // track 3/0, the last one
             // All 16 headers get the same false count, each 272 bytes (16 + 256) after the one
             // before. Changing only one would make the counts disagree and give kBadCount before
             // the reader ran out of data.
             for (int k = 0; k < 16; ++k) b[last + 4 + 272 * k] = 200;
           }},
      };
  for (auto& [what, want, change] : cases) {
    SCOPED_TRACE(what);
    // Each case starts from the good image. Shrinking this copy keeps its allocation, so a read
    // past the cut would still land inside it; that is why the reader gets another copy.
    std::vector<uint8_t> b = good;
    change(b);
    // A fresh buffer of exactly the file's size, so ASan sees any read past it.
    std::vector<uint8_t> exact(b.begin(), b.end());
    std::vector<Disk> disks;
    std::string why;
    EXPECT_EQ(ReadD88(exact.data(), exact.size(), &disks, &why), want) << why;
    EXPECT_FALSE(why.empty());
  }
}

TEST(MediaFormats, BadImdInput) {
  const std::vector<uint8_t> good = Bytes(Fixture("mixed.imd"));
  size_t first = 0;  // first track header, after the 0x1A
  while (good[first] != 0x1A) ++first;
  // Steps over the mark itself, so first - 1 is the 0x1A and cutting the file there leaves the
  // text with no end.
  ++first;
  // A track starts with five bytes: mode, cylinder, head, sector count and size code. The first
  // track has 26 sectors, so its number map fills the next 26 bytes and its first record type is
  // at first + 5 + 26. The last track takes 5 + 16 + 16 x 2 = 53 bytes, which puts its count at 53
  // - 3 from the end. The appended track is complete in itself, one packed sector on 0/0, so only
  // the repetition is wrong.
  std::vector<std::tuple<const char*, ImageError, std::function<void(std::vector<uint8_t>&)>>>
      cases = {
          {"no signature", ImageError::kBadHeader, [](auto& b) { b[0] = 'X'; }},
          {"no header end", ImageError::kTruncated, [&](auto& b) { b.resize(first - 1); }},
          {"track header cut", ImageError::kTruncated, [&](auto& b) { b.resize(first + 3); }},
          {"mode 6", ImageError::kBadHeader, [&](auto& b) { b[first] = 6; }},
          {"head 2", ImageError::kBadHeader, [&](auto& b) { b[first + 2] = 2; }},
          {"size code 7", ImageError::kBadHeader, [&](auto& b) { b[first + 4] = 7; }},
          {"maps cut", ImageError::kTruncated, [&](auto& b) { b.resize(first + 5 + 10); }},
          {"record type 9", ImageError::kBadHeader, [&](auto& b) { b[first + 5 + 26] = 9; }},
          {"sector data cut", ImageError::kTruncated, [&](auto& b) { b.resize(b.size() - 1); }},
          {"more sectors than data", ImageError::kTruncated,
           [&](auto& b) { b[b.size() - 53 + 3] = 200; }},  // the last track: 16 packed sectors
          {"same track twice", ImageError::kOverlap,
           [&](auto& b) { b.insert(b.end(), {3, 0, 0, 1, 0, 1, 2, 0xE5}); }},
      };
  for (auto& [what, want, change] : cases) {
    SCOPED_TRACE(what);
    std::vector<uint8_t> b = good;
    change(b);
    std::vector<uint8_t> exact(b.begin(), b.end());
    Disk d;
    std::string why;
    EXPECT_EQ(ReadImd(exact.data(), exact.size(), &d, &why), want) << why;
    EXPECT_FALSE(why.empty());
  }
}

// An IMD track header has one mode for the whole track, so a single FM sector among MFM ones
// cannot be expressed. Mixed sizes are refused by the writer too, even though the reader accepts
// them through the size table.
TEST(MediaFormats, ImdWriterRefusesMixedTracks) {
  Disk d = MakeBlankDisk(*RawGeometryByName("2hd1232"));
  std::vector<uint8_t> out;
  d.TrackAt(4, 0).sectors[2].id.n = 2;
  // The data is shortened to fit size code 2, so the sector agrees with itself and only differs
  // from its neighbours.
  d.TrackAt(4, 0).sectors[2].data.resize(512);
  EXPECT_EQ(WriteImd(d, &out), ImageError::kUnsupported);
  // Starts over, so the second refusal comes from the encoding and not from the odd size left in
  // the track.
  d = MakeBlankDisk(*RawGeometryByName("2hd1232"));
  d.TrackAt(4, 0).sectors[2].encoding = Encoding::FM;
  EXPECT_EQ(WriteImd(d, &out), ImageError::kUnsupported);
}

TEST(MediaFormats, SaveIsAtomic) {
  testsupport::TempDir dir;
  const std::string path = dir.file("disk.d88");
  FloppyImage img = NewFloppyImage(ImageFormat::kD88, *RawGeometryByName("2hd1232"));
  ASSERT_EQ(SaveFloppyImage(img, path), ImageError::kOk);
  const std::vector<uint8_t> before = Bytes(path);
  ASSERT_FALSE(before.empty());

  // The new file cannot be made beside the old one: the old one stays whole.
  ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("sub"), std::string("x")));
  img.path = path;
  // The image in memory now differs from the file, so any write that reached the old file would
  // show in the comparison below.
  img.disk().TrackAt(0, 0).sectors[0].data[0] = 0x42;
  // Here sub is a plain file, so no path below it can be created and the save has to fail.
  EXPECT_EQ(SaveFloppyImage(img, dir.file("sub") + mediatest::kSep + "disk.d88"), ImageError::kIo);
  EXPECT_EQ(Bytes(path), before);

  // A successful save replaces the file and leaves nothing beside it.
  img.dirty = true;
  // Without a path argument the save goes to img.path, set above.
  ASSERT_EQ(SaveFloppyImage(img), ImageError::kOk);
  EXPECT_FALSE(img.dirty);
  // Past the 0x2B0 header and the first sector's 16-byte header lies the first data byte, the one
  // changed above.
  EXPECT_EQ(Bytes(path)[0x2B0 + 16], 0x42);
  EXPECT_TRUE(Bytes(path + ".new").empty());

  // The file itself could still be written, as the save just before shows; the flag alone must
  // stop the save.
  img.readOnly = true;
  EXPECT_EQ(SaveFloppyImage(img), ImageError::kIo);
}

}  // namespace
