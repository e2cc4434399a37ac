// The volume: sector numbering, the index track in its forms, labels and the use map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platterlib/driver/rawfddio.h"

#include "platterlib/diskette/tests/diskette_test_util.h"

using namespace dtest;

namespace {

// The name field is 17 characters, padded with blanks and without a terminator, after the
// four-character label kind and one blank.
std::string Name(const uint8_t* label) { return std::string(reinterpret_cast<const char*>(label) + 5, 17); }

TEST(DisketteGeometry, LogicalSectors) {
  // The logical number is (cylinder * 2 + head) * sectors per track + sector - 1. Cylinder 1, head
  // 0, sector 1 with 26 sectors gives 2 * 26 + 0 = 52; with 15 sectors, sector 15 gives 30 + 14 =
  // 44.
  EXPECT_EQ(abstolog(26, 1, 0, 1), 52);
  EXPECT_EQ(abstolog(26, 75, 0, 1), 3900);
  EXPECT_EQ(abstolog(15, 1, 0, 15), 44);
  // Nine sectors per track is not a known format, and 65535 marks the refusal.
  EXPECT_EQ(abstolog(9, 0, 0, 1), 65535);
  struct {
    int16_t spt;
    uint16_t lsn;
    int16_t c, h, s;
  } cases[] = {{15, 44, 1, 0, 15}, {26, 52, 1, 0, 1}, {26, 77, 1, 0, 26}, {26, 78, 1, 1, 1}, {8, 23, 1, 0, 8}};
  // The reverse way divides by the sectors per track: 77 / 26 is track 2 with remainder 25, so
  // cylinder 1, head 0, sector 26, and 78 is the first sector of head 1.
  for (const auto& c : cases) {
    int16_t cyl = -1, head = -1, sec = -1;
    EXPECT_EQ(logtoabs(c.spt, c.lsn, &cyl, &head, &sec), 0);
    EXPECT_EQ(cyl * 100 + head * 10 + sec, c.c * 100 + c.h * 10 + c.s) << c.spt << " " << c.lsn;
  }
  // An unknown sector count has to be refused before anything is written through the pointers.
  EXPECT_EQ(logtoabs(9, 1, nullptr, nullptr, nullptr), -1);
}

TEST(DisketteVolume, FreshEntryAndSetUp) {
  Env env;
  EXPECT_EQ(rawfddio::BoundLibrary(), 4);  // the XP library of the standard floppy driver
  ibvol_s* v = &ibvol_get()[0];
  ASSERT_EQ(v->loaded, 1);
  EXPECT_EQ(Name(v->labels), "DATA             ");
  EXPECT_EQ(Name(v->labels + 1 * 128), "DATA09           ");
  // The number in a default name is the slot plus 8, so slot 70 carries DATA78.
  EXPECT_EQ(Name(v->labels + 70 * 128), "DATA78           ");
  const std::string fresh(reinterpret_cast<char*>(v->labels), 79);
  EXPECT_EQ(fresh.substr(0, 44), "DDR1 DATA               256 01001174126    H");
  // The end of data equals the start of the extent, 01001, which is how an empty extent is
  // written.
  EXPECT_EQ(fresh.substr(44), std::string(30, ' ') + "01001");
  EXPECT_EQ(ibfre_check(kDev), 0);
  // Slot 0 bears the name DATA, but its label is DDR1 and not HDR1, and the name does not count as
  // a file.
  EXPECT_EQ(ibfil_check(kDev, "DATA"), -1);
  EXPECT_EQ(ibv_init(kDev), -1);
  EXPECT_EQ(ibmio_errno(), 99);
  EXPECT_EQ(ibv_init(0x94), -1);
  EXPECT_EQ(ibmio_errno(), 98);
  uint8_t l[128];
  // The second argument is the sector-size code and the third the slot: code 3 gives 1024-byte
  // sectors and an extent ending at 74108, and slot 5 gives the name DATA13.
  _ib_fatclr(l, 3, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(l), 79),
            "DDR1 DATA13            1024 01001374108    E" + std::string(35, ' '));
}

TEST(DisketteVolume, ListsTheFilesOfADiskette) {
  Env env;
  env.Insert(env.Copy("blocked"));
  struct Want {
    const char* name;
    uint16_t reclen, blklen;
    // SALES has 26 sectors with three 80-byte records each, so 78 fit. LONGNAME-FILE-17C has 13
    // blocks of 512 bytes with two records each, so 26 fit.
    int32_t numrec, maxrec;
    // First sector, last sector and end of data as logical numbers. The end of data is the first
    // unused sector, so it equals bgn for a file without records.
    uint16_t bgn, eoe, eod;
    uint8_t ind, seq;
    char format, date[7];
  } want[] = {{"SALES            ", 80, 256, 7, 78, 52, 77, 55, 0, 0, 'E', "990315"},
              {"MULTI            ", 128, 128, 2, 10, 78, 87, 80, 1, 1, 'H', "990316"},
              {"LONGNAME-FILE-17C", 256, 512, 0, 26, 104, 129, 104, 0, 0, 'E', "990317"}};
  // The buffer has no room for a terminator, so each name is taken with an explicit length of 17.
  char name[17];
  // The iteration itself, then its end.
  ASSERT_EQ(ib_get_first(kDev, name), 0);
  EXPECT_EQ(std::string(name, 17), want[0].name);
  // ib_get_next gets only the buffer, so the position in the list and the device come from the
  // preceding ib_get_first.
  EXPECT_EQ(ib_get_next(name), 0);
  EXPECT_EQ(std::string(name, 17), want[1].name);
  EXPECT_EQ(ib_get_next(name), 0);
  EXPECT_EQ(std::string(name, 17), want[2].name);
  EXPECT_EQ(ib_get_next(name), -2);
  EXPECT_EQ(ibmio_errno(), 33);
  for (const Want& w : want) {
    ibfil_s* f = NewFile(w.name, 0);
    ASSERT_EQ(ib_open(f), 0) << w.name;
    EXPECT_EQ(+f->numrec, w.numrec) << w.name;
    EXPECT_EQ(+f->maxrec, w.maxrec) << w.name;
    // Three numbers are joined for one comparison: 52, 77 and 55 become 52077055.
    EXPECT_EQ(+f->bgnsct * 1000000 + f->eoesct * 1000 + f->eodsct, w.bgn * 1000000 + w.eoe * 1000 + w.eod) << w.name;
    EXPECT_EQ(+f->mltind * 10 + f->mltseq, w.ind * 10 + w.seq) << w.name;
    EXPECT_EQ(ibvol_get()[0].labels[f->slot * 128 + 43], w.format) << w.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ibvol_get()[0].labels) + f->slot * 128 + 47, 6), w.date);
    ib_close(f);
    FreeFile(f);
  }
  EXPECT_EQ(ib_codget(), 0);
  EXPECT_EQ(ib_slnget(), 0);
}

// Each density, both index modes, ASCII and EBCDIC labels: the first record of the file.
TEST(DisketteVolume, DensitiesIndexModesAndCodes) {
  struct {
    const char* fixture;
    const char* name;
    bool ebcdic;
    // Code 0 is EBCDIC and 1 ASCII; mode 0 is an index track of 128-byte sectors and mode 1 one of
    // 256-byte sectors.
    int16_t code, mode;
    uint16_t secsize, spt;
    const char* first;
    int32_t count;
  } cases[] = {{"blocked", "SALES", true, 0, 0, 256, 26, "RECORD-0", 7},
               {"mode1", "TEXTFILE", false, 1, 1, 256, 26, "ASCII-0", 2},
               {"dens2", "D2", true, 0, 0, 512, 15, "DENSITY-2-0", 2},
               {"dens3", "D3", true, 0, 0, 1024, 8, "DENSITY-3-0", 2}};
  for (const auto& c : cases) {
    Env env;
    env.Insert(env.Copy(c.fixture));
    ibfil_s* f = NewFile(c.name, 0);
    ASSERT_EQ(ib_open(f), 0) << c.fixture << " " << ibmio_errno();
    EXPECT_EQ(ib_codget(), c.code) << c.fixture;
    EXPECT_EQ(ib_slnget(), c.mode) << c.fixture;
    EXPECT_EQ(ibvol_get()[0].secsize, c.secsize);
    EXPECT_EQ(ibvol_get()[0].spt, c.spt);
    // The record length is known only after ib_open has read the label.
    std::vector<uint8_t> rec(f->reclen);
    ASSERT_EQ(ib_read(f, 0, rec.data()), 0) << c.fixture;
    // Records come back in the diskette's own code, so only the EBCDIC ones are converted before
    // comparing.
    std::string text = c.ebcdic ? Ascii(rec.data(), std::strlen(c.first))
                                : std::string(reinterpret_cast<char*>(rec.data()), std::strlen(c.first));
    EXPECT_EQ(text, c.first) << c.fixture;
    // Numbers start at zero: count - 1 is the last record, and count itself is already past the
    // end of the data.
    EXPECT_EQ(ib_read(f, c.count - 1, rec.data()), 0);
    EXPECT_EQ(ib_read(f, c.count, rec.data()), -1);
    EXPECT_EQ(ibmio_errno(), 35);
    ib_close(f);
    FreeFile(f);
  }
}

TEST(DisketteVolume, ForeignAndMissingMedia) {
  Env env;
  std::string img = env.Copy("blank");
  PatchImage(img, 0, 0, 7, 0, false, 71, {0x40});  // VOL1 byte 71 blank
  env.Insert(img);
  EXPECT_EQ(ib_vload(kDev), -1);
  EXPECT_EQ(ibmio_errno(), 21);
  env.Insert("");
  EXPECT_EQ(ib_vload(kDev), -1);
  EXPECT_EQ(ibmio_errno(), 2);
  EXPECT_EQ(ib_probemach(kDev), -2);
  env.Insert(env.Copy("blank"), true);
  // The probe has a result of its own for write protection, -3, while an unknown device gives -1.
  EXPECT_EQ(ib_probemach(kDev), -3);
  EXPECT_EQ(ibmio_errno(), 37);
  EXPECT_EQ(ib_probemach(0x94), -1);
  EXPECT_EQ(ibmio_errno(), 98);
}

TEST(DisketteVolume, UseMapAndLargestFreeArea) {
  Env env;
  std::string img = env.Copy("blocked");
  env.Insert(img);
  ASSERT_EQ(ib_vload(kDev), 0);
  // The reference stays bound to the table entry, so the checks after the later ib_vload see the
  // new values.
  const ibvol_s& v = ibvol_get()[0];
  // Used: 52-77 (SALES), 78-87 (MULTI), 104-129; free runs 88-103 and 130-3899.
  EXPECT_EQ(v.frestart, 130);
  EXPECT_EQ(v.freend, 3899);
  EXPECT_EQ(v.frelen, 3770);
  // The run from 88 to 103 adds 16 sectors to the total but is not the largest area, so frelen
  // leaves it out.
  EXPECT_EQ(v.fretotal, 3770 + 16);
  // From the end of MULTI the extent could grow up to 103, just before the next file at 104. SALES
  // ends directly before MULTI and cannot grow at all.
  EXPECT_EQ(eoe_ext(kDev, 87), 103);
  EXPECT_EQ(eoe_ext(kDev, 77), 77);
  // Slots whose bytes are neither HDR1 nor DDR1 load as empty labels.
  EXPECT_EQ(std::memcmp(v.labels + 3 * 128, "DDR1 DATA11", 11), 0);
  for (const char* n : {"SALES", "MULTI", "LONGNAME-FILE-17C"}) {
    ibfil_s* f = NewFile(n, 0);
    ASSERT_EQ(ib_unlnk(f), 0) << n;
    FreeFile(f);
  }
  // Loading again shows that the deletions are on the diskette and not just in memory.
  ASSERT_EQ(ib_vload(kDev), 0);
  // With all three files gone one run from 52 to 3899 is left, so the largest area and the total
  // are the same.
  EXPECT_EQ(v.frelen, 148 * 26);
  EXPECT_EQ(v.fretotal, 148 * 26);
  EXPECT_EQ(v.frestart, 52);
}

// The whole index track goes back in the diskette's own form: EBCDIC or ASCII, 128-byte
// sectors or 256-byte sectors holding their image twice, head 1 in pairs of slots.
TEST(DisketteVolume, SaveWritesTheWholeIndexTrack) {
  struct {
    const char* fixture;
    bool ebcdic, mode1;
  } cases[] = {{"blocked", true, false}, {"mode1", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    Env env;
    std::string img = env.Copy(c.fixture);
    env.Insert(img);
    // This is the sector-size code of head 0: 0 for 128 bytes, 1 for 256.
    const int n = c.mode1 ? 1 : 0;
    std::vector<std::vector<uint8_t>> before;
    // Sectors 1 to 7 come before the file labels; slot 0 is sector 8, so sector 26 holds slot 18
    // and head 1 begins with slot 19.
    for (int s = 1; s <= 26; ++s) before.push_back(ImageSector(img, 0, 0, s, n, c.mode1));
    const std::vector<uint8_t> head1 = ImageSector(img, 0, 1, 1, 1, true);
    ASSERT_EQ(ib_vload(kDev), 0);
    ibvol_s& v = ibvol_get()[0];
    // A file label changed in memory reaches the diskette with the rest.
    std::memcpy(v.labels + 5, "RENAMED", 7);
    ASSERT_EQ(ib_vsave(kDev), 0);
    // Byte 768 is the start of the seventh 128-byte sector, the V of VOL1, which is 0xE5 in
    // EBCDIC.
    EXPECT_EQ(v.index[768], c.ebcdic ? 0xE5 : 'V');  // the image is left in diskette form
    for (int s = 1; s <= 7; ++s) EXPECT_EQ(ImageSector(img, 0, 0, s, n, c.mode1), before[size_t(s - 1)]) << s;
    std::vector<uint8_t> slot0 = ImageSector(img, 0, 0, 8, n, c.mode1);
    std::vector<uint8_t> want = before[7];
    std::vector<uint8_t> renamed = c.ebcdic ? Ebcdic("RENAMED") : std::vector<uint8_t>{'R', 'E', 'N', 'A', 'M', 'E', 'D'};
    std::copy(renamed.begin(), renamed.end(), want.begin() + 5);
    // The second copy starts at byte 128, so its name field is at 128 + 5 = 133. Changing one copy
    // alone would not match the saved sector.
    if (c.mode1) std::copy(renamed.begin(), renamed.end(), want.begin() + 133);
    EXPECT_EQ(slot0, want);
    // A slot that held neither label kind is written as the empty label it loaded as.
    uint8_t empty[128];
    _ib_fatclr(empty, 1, 5);
    // Slot 5 lies in sector 5 + 8 = 13.
    std::vector<uint8_t> slot5 = ImageSector(img, 0, 0, 13, n, c.mode1);
    ASSERT_EQ(slot5.size(), c.mode1 ? 256u : 128u);
    std::string text = c.ebcdic ? Ascii(slot5.data(), 128) : std::string(slot5.begin(), slot5.begin() + 128);
    EXPECT_EQ(text, std::string(reinterpret_cast<char*>(empty), 128));
    if (c.mode1) {
      EXPECT_TRUE(std::equal(slot5.begin(), slot5.begin() + 128, slot5.begin() + 128));
    }
    if (c.ebcdic) {
      std::vector<uint8_t> now = ImageSector(img, 0, 1, 1, 1, true);
      // A head 1 sector of 256 bytes holds two slots of 128, so the first half is slot 19 alone.
      EXPECT_TRUE(std::equal(head1.begin(), head1.begin() + 128, now.begin()));  // slot 19 as it was
    }
    // Loaded again, the change is there.
    ASSERT_EQ(ib_vload(kDev), 0);
    // Only seven characters were overwritten. SALES is shorter and vanishes, but TEXTFILE has
    // eight and keeps its last E.
    EXPECT_EQ(ibfil_check(kDev, c.ebcdic ? "RENAMED" : "RENAMEDE"), 0);
  }
  Env env;
  std::string img = env.Copy("blocked");
  env.Insert(img);
  ASSERT_EQ(ib_vload(kDev), 0);
  // The volume was loaded while the diskette could be written, so the refusal comes from the save
  // itself.
  env.Insert(img, true);
  EXPECT_EQ(ib_vsave(kDev), -1);
  EXPECT_EQ(ibmio_errno(), 37);
}

// The counter and the saved entry point are globals because the driver calls a plain function,
// which has no object to keep them in.
int g_recalibrations = 0;
rawfddio::EntryPoint g_recalibrate = nullptr;
int32_t CountedRecalibrate(int32_t dev) {
  ++g_recalibrations;
  return reinterpret_cast<int32_t (*)(int32_t)>(g_recalibrate)(dev);
}

// The driver of Host with its recalibrations counted: each index read (head 0 and head 1)
// and each try of the index-mode probe begins with one.
class CountingHost : public Host {
 public:
  // The real entry point is remembered before the counting one is handed out, since
  // CountedRecalibrate calls through it. A lookup that finds nothing is passed on unchanged.
  rawfddio::EntryPoint Find(void* m, const char* name) override {
    rawfddio::EntryPoint e = Host::Find(m, name);
    if (e && std::strcmp(name, "recalibrate") == 0) {
      g_recalibrate = e;
      return reinterpret_cast<rawfddio::EntryPoint>(&CountedRecalibrate);
    }
    return e;
  }
};

TEST(DisketteVolume, IndexModeProbe) {
  struct {
    const char* fixture;
    int16_t seeded;
    int16_t result, err, mode;
    // With the right mode there are two, one for each head. A damaged index costs the first read
    // and eight tries, 1 + 8 = 9, and never gets to head 1.
    int recalibrations;
  } cases[] = {
      {"blocked", 1, 0, 0, 0, 4},  // wrong mode: read, one probe, read again, head 1
      {"mode1", 0, 0, 0, 1, 4},
      {"blocked", 0, 0, 0, 0, 2},
      {"badindex", 0, -1, 11, 0, 9},  // eight tries, then mode 0
      {"badindex", 1, -1, 11, 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.seeded));
    // The host is declared before Env and so destroyed after it, as the binding holds only a
    // pointer to it.
    CountingHost host;
    Env env;
    rawfddio::SetHost(&host);
    BeginRAWFDDIO(0);
    env.Insert(env.Copy(c.fixture));
    // The second argument seeds the index mode that the load tries first.
    ibm_init(0, c.seeded);
    // Cleared after the set-up, so that only the recalibrations of ib_vload are counted.
    g_recalibrations = 0;
    EXPECT_EQ(ib_vload(kDev), c.result);
    EXPECT_EQ(ibmio_errno(), c.err);
    // A failed probe leaves mode 0 even when the seed was 1.
    EXPECT_EQ(ib_slnget(), c.mode);
    EXPECT_EQ(g_recalibrations, c.recalibrations);
  }
}

}  // namespace
