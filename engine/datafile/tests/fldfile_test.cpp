// Field-information and multi-layout files against hex written from the file layouts.
#include <gtest/gtest.h>

#include "common/osfile_fault.h"
#include "engine/datafile/tests/dftest.h"

namespace {

using dftest::Field;
using testsupport::FromHex;
using testsupport::ReadFileBytes;
using testsupport::ToHex;
using testsupport::WriteFileBytes;

// Checks the loaders and savers of field files and multi-layout files byte for byte. Expected
// contents are hex strings or are built by the dftest helpers, so a loader is not tested merely
// against its own saver. Most tests write a file into the temporary directory, load it, and look
// at the return code and the live field set, which stays in place between the calls of one test.
class FieldFiles : public dftest::Clean {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& b) {
    std::string p = dir_.file(name);
    WriteFileBytes(p, b);
    return p;
  }
};

// Two records: "NAME" AK 8 and "DATE" NU 6 flagged, level 1, repeat 1.
const char* kV30 =
    "56 33 30  02 00"
    "4E 41 4D 45 20 20 20 20 20 20  41 4B  08 00 00 00  01 01  08 00 08 00  00"
    "44 41 54 45 20 20 20 20 20 20  4E 55  06 00 00 00  01 01  06 00 06 00  01";
// The same two records without the trailing flag byte: 22 bytes each instead of 23, so 5 + 2 * 22
// = 49 bytes against 51 for the V30 form.
const char* kQB6 =
    "51 42 36  02 00"
    "4E 41 4D 45 20 20 20 20 20 20  41 4B  08 00 00 00  01 01  08 00 08 00"
    "44 41 54 45 20 20 20 20 20 20  4E 55  06 00 00 00  01 01  06 00 06 00";

TEST_F(FieldFiles, SavedFormFollowsTheYear2000Flags) {
  dftest::UseFields({{"NAME", "AK", 8}, {"DATE", "NU", 6}});
  std::string p = dir_.file("a.fld");
  ASSERT_EQ(fldsav(p.c_str()), 0);
  EXPECT_EQ(ToHex(ReadFileBytes(p).data(), ReadFileBytes(p).size()),
            ToHex(FromHex(kQB6).data(), FromHex(kQB6).size()));
  // One flagged field is enough to switch the whole file to V30; the unflagged NAME record then
  // carries a zero flag byte.
  get_fldptr()->rec[1].y2k = 1;
  ASSERT_EQ(fldsav(p.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(p), FromHex(kV30));
  EXPECT_EQ(std::string(get_fldptr()->magic, 3), "V30");
}

TEST_F(FieldFiles, LoadsEveryRecordTheFileHolds) {
  // The header says 10 but 12 records follow; a short thirteenth is dropped.
  std::vector<Field> f;
  for (int i = 0; i < 12; ++i) f.push_back({"F" + std::to_string(i), "SP", uint16_t(i + 1), 0});
  std::vector<uint8_t> b = dftest::FldFile("V30", f, true);
  // Changes the low byte of the stored count, so a loader that believed the header would stop two
  // records early.
  b[3] = 10;
  b.insert(b.end(), 10, 0x41);
  ASSERT_EQ(fldlod(Write("b.fld", b).c_str(), 0), 0);
  const fldset_s* s = get_fldptr();
  EXPECT_EQ(+s->count, 12);
  EXPECT_EQ(+s->rec[11].digits, 12);
  // Rec leaves the length fields zero in the file, so the 7 expected here can only come from the
  // digits: 12 / 2 + 1.
  EXPECT_EQ(+s->rec[11].ibmlen, 12 / 2 + 1);  // derived again, not taken from the file
  // The ten stray 0x41 bytes are less than a 23-byte record and must not show up as a thirteenth
  // field.
  EXPECT_EQ(+s->rec[12].attr[0], 0);

  // 300 records in the file are cut to the 256 that the set takes, and the load still counts as a
  // success.
  std::vector<Field> many(300, Field{"X", "AK", 1});
  ASSERT_EQ(fldlod(Write("c.fld", dftest::FldFile("QB6", many, false)).c_str(), 0), 0);
  EXPECT_EQ(+get_fldptr()->count, 256);
  EXPECT_EQ(std::string(get_fldptr()->magic, 3), "QB6");
}

TEST_F(FieldFiles, OldestFormWithAndWithoutNames) {
  // After the magic each entry has 6 bytes: attribute, digits and decimals. Names, level and
  // repeat are not stored, so the checks below expect blanks and 1.
  const char* entries = "49 42 46  4E 55 05 00 02 00  61 6B 03 00 00 00";
  ASSERT_EQ(fldlod(Write("d.fld", FromHex(entries)).c_str(), 0), 0);
  const fldset_s* s = get_fldptr();
  EXPECT_EQ(std::string(s->magic, 3), "QB6");
  ASSERT_EQ(+s->count, 2);
  EXPECT_EQ(std::string(s->rec[0].name, 10), std::string(10, ' '));
  EXPECT_EQ(+s->rec[0].pclen, 6);
  EXPECT_EQ(+s->rec[1].level, 1);
  EXPECT_EQ(+s->rec[1].repeat, 1);
  EXPECT_EQ(+s->rec[1].ibmlen, 3);
  // An NM entry ends the list and is not counted as a field; 10-byte names follow, one for each
  // entry before it.
  std::string named = std::string(entries) + " 4E 4D 00 00 00 00" +
                      " 41 4D 4F 55 4E 54 20 20 20 20  43 4F 44 45 20 20 20 20 20 20";
  ASSERT_EQ(fldlod(Write("e.fld", FromHex(named)).c_str(), 0), 0);
  EXPECT_EQ(std::string(get_fldptr()->rec[0].name, 10), "AMOUNT    ");
  EXPECT_EQ(std::string(get_fldptr()->rec[1].name, 10), "CODE      ");
}

// -1 stands for a file that is missing or ends inside its header, -2 for an unknown magic.
TEST_F(FieldFiles, LoadFailures) {
  EXPECT_EQ(fldlod(dir_.file("missing.fld").c_str(), 0), -1);
  EXPECT_EQ(fldlod(Write("f.fld", FromHex("56 33")).c_str(), 0), -1);
  EXPECT_EQ(fldlod(Write("g.fld", FromHex("56 33 30 01")).c_str(), 0), -1);
  EXPECT_EQ(fldlod(Write("h.fld", FromHex("58 59 5A 00 00")).c_str(), 0), -2);
  // A failed load leaves the set as it was.
  dftest::UseFields({{"KEEP", "AK", 1}});
  // Only the three magic bytes are present, yet the answer is -2: the magic is judged before the
  // missing count is noticed.
  EXPECT_EQ(fldlod(Write("i.fld", FromHex("58 59 5A")).c_str(), 0), -2);
  EXPECT_EQ(std::string(get_fldptr()->rec[0].name, 4), "KEEP");
}

TEST_F(FieldFiles, MultiLayoutFileRoundTrip) {
  mltinf_s m;
  std::memset(&m, 0, sizeof(m));
  m.count = 3;
  m.selpos = 4;
  std::memcpy(m.ent[0].sel, "F1", 3);
  // Trailing blanks, and in the next entry the double-byte blank 81 40, must be dropped on saving,
  // which leaves 12 bytes (0C 00) for both paths.
  std::strcpy(m.ent[0].path, "C:\\FLD\\A.FLD   ");
  std::memcpy(m.ent[1].sel, "B", 2);
  std::strcpy(m.ent[1].path, "C:\\FLD\\B.FLD\x81\x40");
  std::memcpy(m.ent[2].sel, "Z", 2);
  std::string p = dir_.file("m.mlt");
  ASSERT_EQ(mltsav(p.c_str(), &m), 0);
  const char* want =
      "57 4D 31  03 00  04 00"
      "46 31 00  0C 00  43 3A 5C 46 4C 44 5C 41 2E 46 4C 44"
      "42 00 00  0C 00  43 3A 5C 46 4C 44 5C 42 2E 46 4C 44"
      "5A 00 00  00 00";
  EXPECT_EQ(ReadFileBytes(p), FromHex(want));
  mltinf_s back;
  ASSERT_EQ(mltlod(p.c_str(), &back), 0);
  EXPECT_EQ(+back.count, 3);
  EXPECT_EQ(+back.selpos, 4);
  EXPECT_STREQ(back.ent[1].path, "C:\\FLD\\B.FLD");
  EXPECT_EQ(+back.ent[0].kind, 0);
  // An entry with an empty path comes back as kind 9, while one with a path gets 0 because mltlod
  // does not open the field files.
  EXPECT_EQ(+back.ent[2].kind, 9);
}

// The codes follow the order of the checks: -1 for a header cut short, -2 for the magic, -3 for a
// count of 0 or 21, -4 for entries that are missing, cut off or too long. The last two cases mark
// the limit: a path of 255 bytes loads and one of 256 does not.
TEST_F(FieldFiles, MultiLayoutLoadErrors) {
  mltinf_s m;
  struct Case {
    std::vector<uint8_t> bytes;
    int16_t mlt;
  } cases[] = {
      {FromHex("57 4D 31 01 00 01"), -1},
      {FromHex("57 4D 32 01 00 01 00"), -2},
      {dftest::MltFile(1, {}, 0), -3},
      {dftest::MltFile(1, {{"A", "x"}}, 21), -3},
      {dftest::MltFile(1, {{"A", "x"}}, 2), -4},             // entries missing
      {FromHex("57 4D 31 01 00 01 00 41 00 00 05 00 61 62"), -4},  // short path
      {dftest::MltFile(1, {{"A", std::string(256, 'p')}}), -4},   // path over 255
      {dftest::MltFile(1, {{"A", std::string(255, 'p')}}), 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string p = Write("m" + std::to_string(n++) + ".mlt", c.bytes);
    // n has already been advanced, so the number printed on a failure counts the cases from 1.
    EXPECT_EQ(mltlod(p.c_str(), &m), c.mlt) << n;
  }
  // A longer stored length than the path field holds never reaches it.
  std::string p = Write("long.mlt", dftest::MltFile(1, {{"A", std::string(4000, 'p')}}));
  EXPECT_EQ(fldlod(p.c_str(), 0), -11);
  EXPECT_EQ(datafile::MultiLayout(), nullptr);
  EXPECT_EQ(mltlod(dir_.file("none.mlt").c_str(), &m), -1);
}

TEST_F(FieldFiles, MultiLayoutThroughTheFieldLoader) {
  std::string a = Write("a.fld", FromHex(kQB6));
  std::string bad = Write("bad.fld", FromHex("58 59 5A"));
  ASSERT_EQ(fldinit(), 0);
  std::string mlt = Write("x.mlt", dftest::MltFile(2, {{"F1", bad}, {"F2", a}, {"", ""}}));
  // With 1 as second argument the same file is refused and no layout list is left behind; with 0
  // it loads and returns 1.
  EXPECT_EQ(fldlod(mlt.c_str(), 1), -11);
  EXPECT_EQ(datafile::MultiLayout(), nullptr);
  ASSERT_EQ(fldlod(mlt.c_str(), 0), 1);
  mltinf_s* m = datafile::MultiLayout();
  ASSERT_NE(m, nullptr);
  // The load tries each layout: 0 marks one that could not be used, 1 a usable one and 9 an empty
  // path.
  EXPECT_EQ(+m->ent[0].kind, 0);
  EXPECT_EQ(+m->ent[1].kind, 1);
  EXPECT_EQ(+m->ent[2].kind, 9);
  // No layout is current yet, although the records of the first usable one are already in the
  // field set.
  EXPECT_EQ(datafile::CurrentLayout(), -1);
  EXPECT_EQ(std::string(get_fldptr()->rec[0].name, 4), "NAME");  // the first usable layout

  std::string none = Write("y.mlt", dftest::MltFile(2, {{"F1", bad}, {"F2", dir_.file("no")}}));
  // When no layout can be used the load fails, and the list from the successful load above is gone
  // as well.
  EXPECT_EQ(fldlod(none.c_str(), 0), -11);
  EXPECT_EQ(datafile::MultiLayout(), nullptr);
}

TEST_F(FieldFiles, SaveWritesToThePathGivenWhileALayoutIsCurrent) {
  std::string a = Write("a.fld", FromHex(kQB6));
  std::string mlt = Write("x.mlt", dftest::MltFile(1, {{"41", a}}));
  ASSERT_EQ(fldinit(), 0);
  ASSERT_EQ(fldtblinit(), 0);
  ASSERT_EQ(fldlod(mlt.c_str(), 0), 1);
  // Makes entry 0 the current layout, the state in which a save could go to the layout's own file
  // instead of the given path.
  ASSERT_EQ(MultiFieldChange(nullptr, 0, 1), 1);
  ASSERT_EQ(datafile::CurrentLayout(), 0);
  get_fldptr()->rec[0].digits = 9;
  std::string other = dir_.file("other.fld");
  ASSERT_EQ(fldsav(other.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(a), FromHex(kQB6));  // the layout's own file is untouched
  // The digits start after the 5-byte header, the 10-byte name and the 2-byte attribute, so this
  // is their low byte.
  EXPECT_EQ(ReadFileBytes(other)[5 + 12], 9);
}

// A file counts as present when it can be opened for reading.
bool Present(const std::string& path) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (h) osfile::Close(h);
  return h != osfile::Handle{};
}

// A save that fails at its write, close or rename leaves the file as it was and nothing
// beside it: both savers write beside the file and rename over it.
TEST_F(FieldFiles, FailedSavesLeaveTheOldFileWhole) {
  dftest::UseFields({{"NAME", "AK", 8}, {"DATE", "NU", 6}});
  mltinf_s m;
  std::memset(&m, 0, sizeof(m));
  m.count = 1;
  std::memcpy(m.ent[0].sel, "F1", 3);
  std::strcpy(m.ent[0].path, "C:\\FLD\\A.FLD");
  const std::vector<uint8_t> old = {'O', 'L', 'D'};
  // Three failing operations times two savers give six runs, each starting from a freshly written
  // old file.
  for (uint32_t op : {osfile::kOpWrite, osfile::kOpClose, osfile::kOpRename}) {
    for (bool multi : {false, true}) {
      const std::string p = Write(multi ? "m.mlt" : "a.fld", old);
      {
        // The inner block ends the injected fault before the checks below, which need working file
        // calls themselves.
        osfile::fault::Scope fail(op, 1);
        EXPECT_NE(multi ? mltsav(p.c_str(), &m) : fldsav(p.c_str()), 0) << op << multi;
      }
      EXPECT_EQ(ReadFileBytes(p), old) << op << multi;
      EXPECT_FALSE(Present(p + ".new")) << op << multi;
    }
  }
  const std::string p = dir_.file("a.fld");
  // The same field set saves normally once no fault is active, so the failures above came from the
  // fault and left nothing that blocks a later save.
  ASSERT_EQ(fldsav(p.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(p), FromHex(kQB6));
  EXPECT_FALSE(Present(p + ".new"));
}

}  // namespace
