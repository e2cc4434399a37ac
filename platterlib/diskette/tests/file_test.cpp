// Files: reading blocked records, creating, extending, updating and deleting, with the
// labels on the diskette checked byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/clock.h"
#include "platterlib/diskette/tests/diskette_test_util.h"

using namespace dtest;

namespace {

std::string Text(const std::vector<uint8_t>& r, size_t n) { return Ascii(r.data(), n); }

std::string EmptyLabel(int density, int slot) {
  uint8_t l[128];
  _ib_fatclr(l, static_cast<int16_t>(density), static_cast<int16_t>(slot));
  return std::string(reinterpret_cast<char*>(l), 79);
}

void WriteAll(ibfil_s* f, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) ASSERT_EQ(ib_swrite(f, Record(t, f->reclen).data()), 0) << t;
}

std::vector<std::string> ReadAll(ibfil_s* f, size_t chars) {
  std::vector<std::string> out;
  std::vector<uint8_t> r(f->reclen);
  while (ib_sread(f, r.data()) == 0) out.push_back(Text(r, chars));
  return out;
}

TEST(DisketteFile, ReadsBlockedRecordsByNumberAndInSequence) {
  Env env;
  env.Insert(env.Copy("blocked"));
  ibfil_s* f = NewFile("sales", 0);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(std::string(f->name, 17), "SALES            ");
  EXPECT_EQ(+f->recperblk, 3);
  EXPECT_EQ(+f->secperblk, 1);
  std::vector<uint8_t> r(80);
  ASSERT_EQ(ib_read(f, 4, r.data()), 0);  // block 1, offset 80
  EXPECT_EQ(Text(r, 8), "RECORD-4");
  ASSERT_EQ(ib_read(f, 0, r.data()), 0);
  EXPECT_EQ(Text(r, 8), "RECORD-0");
  EXPECT_EQ(ib_read(f, -1, r.data()), -1);
  EXPECT_EQ(ibmio_errno(), 32);
  EXPECT_EQ(ib_read(f, 7, r.data()), -1);
  EXPECT_EQ(ibmio_errno(), 35);
  ib_seek(f, 0, 0);
  auto all = ReadAll(f, 8);
  ASSERT_EQ(all.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(all[i], "RECORD-" + std::to_string(i));
  EXPECT_EQ(ibmio_errno(), 35);
  ib_seek(f, -1, 2);
  ASSERT_EQ(ib_sread(f, r.data()), 0);
  EXPECT_EQ(Text(r, 8), "RECORD-6");
  EXPECT_EQ(ib_write(f, 0, r.data()), -1);
  EXPECT_EQ(ibmio_errno(), 31);
  EXPECT_EQ(ib_close(f), 0);
  EXPECT_EQ(ib_close(f), -1);
  EXPECT_EQ(ibmio_errno(), 31);
  FreeFile(f);
}

TEST(DisketteFile, OpenRefusals) {
  Env env;
  std::string img = env.Copy("blocked");
  env.Insert(img);
  struct {
    const char* name;
    uint16_t mode, reclen, blklen;
    int16_t err;
  } cases[] = {{"MISSING", 0, 0, 0, 33}, {"MISSING", 6, 0, 0, 33}, {"SALES", 1, 80, 256, 36},
               {"SALES", 7, 0, 0, 99},   {" SALES", 0, 0, 0, 99},  {"NEW", 1, 300, 256, 98},
               {"NEW", 1, 0, 256, 98},   {"NEW", 1, 80, 9000, 98}};
  for (const auto& c : cases) {
    ibfil_s* f = NewFile(c.name, c.mode, c.reclen, c.blklen);
    EXPECT_EQ(ib_open(f), -1) << c.name << " " << c.mode;
    EXPECT_EQ(ibmio_errno(), c.err) << c.name << " " << c.mode;
    EXPECT_EQ(+f->open, 0);
    FreeFile(f);
  }
  // A write-protected diskette: read yes, write no.
  env.Insert(img, true);
  ibfil_s* f = NewFile("NEW", 1, 80, 256);
  EXPECT_EQ(ib_open(f), -1);
  EXPECT_EQ(ibmio_errno(), 37);
  FreeFile(f);
  f = NewFile("SALES", 0);
  EXPECT_EQ(ib_open(f), 0);
  FreeFile(f);
}

TEST(DisketteFile, CreateExtendUpdateDelete) {
  Env env;
  std::string img = env.Copy("blank");
  env.Insert(img);
  ibfil_s* d = NewFile("", 0);
  ASSERT_EQ(ib_data_unlnk(d), 0);
  EXPECT_EQ(ImageLabel(img, 0), EmptyLabel(1, 0));
  EXPECT_EQ(ib_data_unlnk(d), -1);  // gone already
  FreeFile(d);

  // Created in the largest free area, trimmed to its data at close.
  ibfil_s* f = NewFile("newfile", 1, 80, 256, 0);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(+f->bgnsct, 52);
  EXPECT_EQ(+f->eoesct, 3899);
  EXPECT_EQ(+f->maxrec, 3848 * 3);
  WriteAll(f, {"R-0", "R-1", "R-2", "R-3"});
  ASSERT_EQ(ib_close(f), 0);
  EXPECT_EQ(ImageLabel(img, 0),
            "HDR1 NEWFILE          00256B01001101002    E   240309008000160           S01003");
  FreeFile(f);

  // Mode 4 grows the extent into the free sectors after it.
  f = NewFile("NEWFILE", 4);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(+f->pos, 4);
  EXPECT_EQ(+f->limsct, 3899);
  WriteAll(f, {"R-4", "R-5", "R-6"});
  ASSERT_EQ(ib_close(f), 0);
  EXPECT_EQ(ImageLabel(img, 0),
            "HDR1 NEWFILE          00256B01001101003    E   240309008000160           S01004");
  FreeFile(f);

  // Mode 6 changes one record of a block and keeps the others and the label.
  f = NewFile("NEWFILE", 6);
  ASSERT_EQ(ib_open(f), 0);
  ASSERT_EQ(ib_write(f, 1, Record("CHANGED-1", 80).data()), 0);
  ASSERT_EQ(ib_write(f, 5, Record("CHANGED-5", 80).data()), 0);
  ASSERT_EQ(ib_close(f), 0);
  EXPECT_EQ(ImageLabel(img, 0),
            "HDR1 NEWFILE          00256B01001101003    E   240309008000160           S01004");
  f->mode = 0;
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(ReadAll(f, 9), (std::vector<std::string>{"R-0      ", "CHANGED-1", "R-2      ", "R-3      ",
                                                       "R-4      ", "CHANGED-5", "R-6      "}));
  ib_close(f);
  FreeFile(f);

  // A new file written out of order keeps every record written.
  f = NewFile("ORDER", 1, 80, 256, 9);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(+f->eoesct - f->bgnsct + 1, 3);
  EXPECT_EQ(+f->maxrec, 9);
  for (int r : {1, 4, 2}) ASSERT_EQ(ib_write(f, r, Record("O-" + std::to_string(r), 80).data()), 0);
  EXPECT_EQ(ib_write(f, 9, Record("X", 80).data()), -1);
  EXPECT_EQ(ibmio_errno(), 35);
  ASSERT_EQ(ib_close(f), 0);
  f->mode = 0;
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(ReadAll(f, 3), (std::vector<std::string>{"   ", "O-1", "O-2", "   ", "O-4"}));
  ib_close(f);
  FreeFile(f);

  // Deleting frees the slot; ib_alloc makes a file of the size asked for.
  f = NewFile("NEWFILE", 0);
  ASSERT_EQ(ib_unlnk(f), 0);
  EXPECT_EQ(ImageLabel(img, 0), EmptyLabel(1, 0));
  EXPECT_EQ(ib_unlnk(f), -1);
  EXPECT_EQ(ibmio_errno(), 33);
  FreeFile(f);
  f = NewFile("ALLOC", 1, 80, 256, 10);
  ASSERT_EQ(ib_alloc(f), 0);
  EXPECT_EQ(ImageLabel(img, 0).substr(0, 39), "HDR1 ALLOC            00256B01006101009");
  EXPECT_EQ(ImageLabel(img, 0).substr(73), "S01006");
  EXPECT_EQ(ib_alloc(f), -1);
  EXPECT_EQ(ibmio_errno(), 36);
  ASSERT_EQ(ib_unlnk(f), 0);
  FreeFile(f);

  // Mode 2 over an existing file writes its label back into the same slot.
  f = NewFile("ORDER", 2, 80, 256, 0);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(+f->slot, 1);
  WriteAll(f, {"AGAIN"});
  ASSERT_EQ(ib_close(f), 0);
  EXPECT_EQ(ImageLabel(img, 0), EmptyLabel(1, 0));
  EXPECT_EQ(ImageLabel(img, 1).substr(0, 39), "HDR1 ORDER            00256B01001101001");
  FreeFile(f);
}

// A label is taken as it stands, even with its extent outside the data area; only sectors
// off the diskette (77 cylinders) are refused, and an empty or reversed extent holds nothing.
TEST(DisketteFile, LabelExtentsOutsideTheDataArea) {
  struct {
    int at;
    const char* field;
    int16_t open, readErr;
    int32_t numrec;
    const char* first;
  } cases[] = {
      {28, "00101", 0, 0, 85, "HDR1 LONGNAME"},  // begins on head 1 of the index track
      {34, "00126", 0, 0, 7, "RECORD-0"},        // extent end before its start: no room to write
      {74, "01001", 0, 35, 0, ""},               // data end at the start, offset 160
      {34, "80001", -1, 0, 0, ""},               // extent end off the diskette
      {74, "77002", -1, 0, 0, ""},               // data end off the diskette
      {28, "99999", -1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Env env;
    std::string img = env.Copy("blocked");
    PatchImage(img, 0, 0, 8, 0, false, c.at, Ebcdic(c.field));
    env.Insert(img);
    ibfil_s* f = NewFile("SALES", 0);
    ASSERT_EQ(ib_open(f), c.open);
    if (c.open != 0) {
      EXPECT_EQ(ibmio_errno(), 11);
      FreeFile(f);
      continue;
    }
    EXPECT_EQ(+f->numrec, c.numrec);
    std::vector<uint8_t> r(80);
    const int16_t got = ib_read(f, 0, r.data());
    EXPECT_EQ(got, c.readErr ? -1 : 0);
    EXPECT_EQ(ibmio_errno(), c.readErr);
    if (got == 0) {
      EXPECT_EQ(Text(r, std::strlen(c.first)), c.first);
    }
    FreeFile(f);
  }
}

TEST(DisketteFile, TrackSkipMovesBlocksOffTheTrackEnd) {
  Env env;
  std::string img = env.InsertEmptyDiskette();
  ibm_itype(0, 1, 0);
  ibfil_s* f = NewFile("SKIP", 1, 768, 768, 0);
  ASSERT_EQ(ib_open(f), 0);
  std::vector<std::string> recs;
  for (int i = 0; i < 10; ++i) recs.push_back("BLK-" + std::to_string(i));
  WriteAll(f, recs);
  ASSERT_EQ(ib_close(f), 0);
  // Block 8 would start at sector 25 and runs on into the next track instead.
  EXPECT_EQ(Ascii(ImageSector(img, 1, 0, 22, 1, true).data(), 5), "BLK-7");
  EXPECT_EQ(Ascii(ImageSector(img, 1, 1, 1, 1, true).data(), 5), "BLK-8");
  EXPECT_EQ(Ascii(ImageSector(img, 1, 1, 4, 1, true).data(), 5), "BLK-9");
  EXPECT_EQ(ImageLabel(img, 0).substr(74), "01107");
  f->mode = 0;
  ibm_itype(0, 1, 0);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(+f->numrec, 10);
  EXPECT_EQ(ReadAll(f, 5), recs);
  FreeFile(f);
}

TEST(DisketteFile, CreationDateIsTheLocalDate) {
  Env env;
  const sysclock::LocalTime day = {2025, 1, 2, 8, 30, 0, 4};  // before 09:00: UTC is a day behind in Japan
  sysclock::SetFixedTime(&day);
  std::string img = env.InsertEmptyDiskette();
  const char* want = "250102";
  ibfil_s* f = NewFile("DATED", 1, 80, 80, 1);
  ASSERT_EQ(ib_alloc(f), 0);
  EXPECT_EQ(ImageLabel(img, 0).substr(47, 6), want);
  FreeFile(f);
}

}  // namespace
