// Images written by tools/mkptos, read back through the PTOS layer and the record interface:
// partitions, the volume label, label table, bitmap, free-area table and the files.
#include "samples/tests/media_fixture.h"

namespace {

using samplestest::Ebc;
using samplestest::Has;

// Checks disk images built by mkptos against tables of expected contents. For each disk the test
// copies the image, attaches it as a hard disk and compares the device list; for each partition it
// then compares the volume's tables and reads the files through the record interface. The structs
// nest the same way: a disk holds volumes, a volume holds label entries, slots, free areas and
// files. Device selection and the attached image are shared state, so the state is reset for each
// disk and the device selected before each volume is opened.
struct Entry {
  std::string name;
  int drive, labelNo;
  char org;
};
struct FileCase {
  std::string name;
  int drive;
  // first, last and eod are sector numbers, with eod one past the data. SALES has 7 records in
  // blocks of 3, so 3 blocks, one to a 256-byte sector: 0 to 2, eod 3. EMPTY has eod equal to
  // first.
  int32_t numrec, reads, reclen, blklen, first, last, eod;  // reads: records ibm_sread gives
  std::string firstText;  // EBCDIC text at the start of the first record ("" none)
  std::string lastText;
};
struct VolumeCase {
  uint16_t devno;
  int slots, idxSize;
  bool wide;
  std::vector<Entry> entries;
  std::vector<int> usedSlots;
  std::vector<std::pair<int32_t, int32_t>> freeAreas;
  std::vector<FileCase> files;
};
struct DiskCase {
  std::string image, settings;
  std::vector<uint16_t> devices;
  std::vector<VolumeCase> volumes;
};

// The numbers depend on each other. Label numbers start at 13 for slot 0, so KEYED with 18 is in
// slot 5. Free areas are start and length: {3, 7} fills the gap between SALES, ending at 2, and
// EMPTY, starting at 10. KEYED counts 24 because 3 sectors hold 8 records of 32 bytes each.
const DiskCase kDisks[] = {
    {"two256.img", "sectorsize = 256\nheads = 2\nsectors = 32\n", {0x0080, 0x0180},
     {{0x0080, 20, 520, false,
       {{"SALES", 1, 13, 'S'}, {"EMPTY", 1, 14, 'S'}, {"KEYED", 0, 18, 'I'}},
       {0, 1, 5},
       {{3, 7}, {18, 102}},
       {{"SALES", 1, 7, 7, 80, 240, 0, 2, 3, "SALES-00", "SALES-06"},
        {"EMPTY", 1, 0, 0, 100, 100, 10, 14, 10, "", ""},
        // An indexed file's label counts its whole area in use; ibm_sread goes in key order.
        {"KEYED", 0, 24, 3, 32, 256, 15, 17, 18, "AAAA-REC", "CCCC-REC"}}},
      {0x0180, 10, 520, true,
       {{"WIDE", 3, 13, 'S'}},
       {0},
       {{0, 40}, {42, 142}},
       {{"WIDE", 3, 2, 2, 256, 256, 40, 41, 42, "WIDE 0", "WIDE 1"}}}}},
    {"one512.img", "", {0x0080},
     {{0x0080, 40, 732, false,
       {{"BIG", 0, 13, 'S'}},
       {0},
       {{60, 5}, {100, 10}},
       {{"BIG", 0, 70, 70, 120, 3840, 0, 44, 45, "BIG RECORD 000", "BIG RECORD 069"}}}}},
};

class Mkptos : public samplestest::MediaTest {};

TEST_F(Mkptos, VolumesTablesAndFiles) {
  for (const DiskCase& d : kDisks) {
    SCOPED_TRACE(d.image);
    Reset();  // the device list is cached per process
    std::string img = Copy("mkptos-fixtures/" + d.image, d.image);
    ptosimg::UseImages(dir_, {"[hd0]\nimage = " + img + "\nformat = hdd\n" + d.settings});
    const uint16_t* list = ibm_drvmod_set(0, 1, d.volumes[0].devno);
    std::vector<uint16_t> got;
    // The device list ends with a 0 entry.
    for (int i = 0; list[i]; ++i) got.push_back(list[i]);
    EXPECT_EQ(got, d.devices);
    for (const VolumeCase& v : d.volumes) {
      SCOPED_TRACE(v.devno);
      ibm_drvmod_set(0, 1, v.devno);
      ibmhdl_s h;
      ASSERT_EQ(ibm_drv_init(0, &h, 65535), 3);
      const ptvol_s* vol = record::Ptv(&h);
      EXPECT_EQ(vol->lblSlots, v.slots);
      EXPECT_EQ(vol->idxSize, v.idxSize);
      EXPECT_EQ(vol->wide != 0, v.wide);
      ASSERT_EQ(vol->lblCount, int16_t(v.entries.size()));
      for (size_t i = 0; i < v.entries.size(); ++i) {
        // Label entries are 16 bytes each, with the name blank-padded to 8 characters and the
        // label number stored high byte first.
        const uint8_t* e = vol->lblEntry + i * 16;
        std::string name = v.entries[i].name;
        name.resize(8, ' ');
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e), 8), name);
        EXPECT_EQ(e[9], v.entries[i].drive);
        EXPECT_EQ(e[13] << 8 | e[14], v.entries[i].labelNo);
        EXPECT_EQ(char(e[15]), v.entries[i].org);
      }
      for (int s = 0; s < v.slots; ++s) {
        bool used = std::find(v.usedSlots.begin(), v.usedSlots.end(), s) != v.usedSlots.end();
        // Slots run from the high bit down: slot 5 is mask 0x04 of byte 0.
        EXPECT_EQ((vol->bitmap[s / 8] & (0x80 >> (s % 8))) != 0, used) << "slot " << s;
      }
      size_t n = 0;
      // Each entry has a 3-byte start and a 3-byte length, high byte first; a first byte of 0xFF
      // ends the table. The ASSERT_LT inside keeps a table that is too long from indexing past
      // freeAreas, and the check after the loop catches one that is too short.
      for (; n < ptos::kFreTblMax && vol->fretbl[n * 6] != 0xFF; ++n) {
        const uint8_t* x = vol->fretbl + n * 6;
        ASSERT_LT(n, v.freeAreas.size());
        EXPECT_EQ(x[0] << 16 | x[1] << 8 | x[2], v.freeAreas[n].first);
        EXPECT_EQ(x[3] << 16 | x[4] << 8 | x[5], v.freeAreas[n].second);
      }
      EXPECT_EQ(n, v.freeAreas.size());
      EXPECT_EQ(ibm_drv_term(&h), 0);

      for (const FileCase& f : v.files) {
        SCOPED_TRACE(f.name);
        samplestest::Opened o = samplestest::ReadFile(uint16_t(f.drive), f.name, uint16_t(f.drive));
        ASSERT_EQ(o.open, 0);
        EXPECT_EQ(int32_t(o.h.numrec), f.numrec);
        EXPECT_EQ(int32_t(o.h.ireclen), f.reclen);
        EXPECT_EQ(int32_t(o.h.iblklen), f.blklen);
        EXPECT_EQ(int32_t(o.h.bgnsct), f.first);
        EXPECT_EQ(int32_t(o.h.eoesct), f.last);
        EXPECT_EQ(int32_t(o.h.eodsct), f.eod);
        ASSERT_EQ(int32_t(o.records.size()), f.reads);
        // An empty file has no first or last record to look at.
        if (f.reads) {
          EXPECT_TRUE(Has(o.records.front(), 0, Ebc(f.firstText)));
          EXPECT_TRUE(Has(o.records.back(), 0, Ebc(f.lastText)));
        }
      }
    }
  }
}

// Fields of a record as the description states them: zoned with its sign zone, blank fill.
TEST_F(Mkptos, RecordFields) {
  ptosimg::UseImages(dir_, {"[hd0]\nimage = " + Copy("mkptos-fixtures/two256.img", "d.img") +
                            "\nformat = hdd\nsectorsize = 256\nheads = 2\nsectors = 32\n"});
  ibm_drvmod_set(0, 1, 0x0080);
  samplestest::Opened o = samplestest::ReadFile(1, "SALES", 1);
  ASSERT_EQ(o.records.size(), 7u);
  const std::vector<uint8_t>& r = o.records[3];
  EXPECT_TRUE(Has(r, 0, Ebc("SALES-03")));
  // Five zoned digits, 00012, with sign zone D in the last byte: -12.
  EXPECT_TRUE(Has(r, 8, {0xF0, 0xF0, 0xF0, 0xF1, 0xD2}));
  // The name takes 8 bytes and the number 5, so the other 67 of the 80 are EBCDIC blanks.
  EXPECT_EQ(std::count(r.begin() + 13, r.end(), 0x40), 80 - 13);
}

}  // namespace
