// Attribute codes, derived lengths, record counting and the flattening of a field set.
#include <gtest/gtest.h>

#include "engine/datafile/tests/dftest.h"
#include "platterlib/codes/kanji.h"

namespace {

using dftest::Field;
using dftest::UseFields;

// The fixture adds nothing to its base. Each test puts a field set in place with UseFields, and
// fldtblchg then flattens it into the table that get_tblptr returns, so the table must be built
// again after every change of the set.
class FieldTable : public dftest::Clean {};

TEST_F(FieldTable, AttributeCodesBothWays) {
  const char* codes[] = {"  ", "AK", "N1", "N2", "N3", "N4", "NU", "SU", "NP", "SP",
                         "B1", "B2", "BI", "B4", "BL", "B3", "I3", "BK", "MV", "DL",
                         "BD", "NZ", "SZ", "N0", "S0", "SK", "NX", "SX", "NK", "BP"};
  // The position in the array is the attribute number expected from fldattr, so a code added or
  // moved here shifts the expected number of each one after it.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(fldattr(codes[i]), i) << codes[i];
    char out[2] = {0, 0};
    getfldattr(int16_t(i), out);
    // getfldattr fills two characters and out has no room for a terminator, hence the string built
    // with an explicit length.
    EXPECT_EQ(std::string(out, 2), codes[i]);
  }
  EXPECT_EQ(fldattr("nu"), 6);
  EXPECT_EQ(fldattr("sP"), 9);
  EXPECT_EQ(fldattr("XX"), -1);
  EXPECT_EQ(fldattr("\0\0"), -1);
  EXPECT_EQ(fldattr(" A"), -1);
}

TEST_F(FieldTable, DerivedLengthsByAttribute) {
  struct Case {
    const char* attr;
    uint16_t d, s;
    int16_t len;
    uint16_t pc;
    uint16_t decimals;
  } cases[] = {
      {"  ", 5, 2, 0, 0, 0},  {"SK", 5, 2, 0, 0, 0},  {"AK", 8, 2, 8, 8, 0},
      {"N1", 10, 0, 10, 10, 0}, {"DL", 4, 1, 4, 4, 0}, {"NU", 5, 0, 5, 5, 0},
      {"NU", 5, 2, 5, 6, 2},  {"SX", 5, 2, 5, 7, 2},  {"SU", 5, 0, 5, 6, 0},
      {"NP", 7, 2, 4, 8, 2},  {"N0", 6, 0, 4, 6, 0},  {"SP", 7, 2, 4, 9, 2},
      {"B1", 3, 1, 1, 4, 0},  {"BI", 5, 0, 2, 6, 0},  {"BL", 10, 3, 4, 11, 0},
      {"I3", 7, 0, 3, 8, 0},  {"BD", 7, 1, 3, 7, 1},  {"BP", 3, 0, 3, 6, 0},
  };
  // The PC length adds places for a point and a sign to the digits: NU 5,2 gives 5 + 1 = 6 and SX
  // 5,2 gives 5 + 1 + 1 = 7. Packed digits take half the bytes, so SP 7,2 is stored in 4 but shown
  // in 9. Binary fields such as BL 10,3 come out with no decimals.
  for (const Case& c : cases) {
    UseFields({{"F", c.attr, c.d, c.s}});
    const fldrec_s& r = get_fldptr()->rec[0];
    // The unary plus hands the macro a promoted copy, so that no reference is bound to the struct
    // member itself.
    EXPECT_EQ(+r.ibmlen, c.len) << c.attr << c.d;
    EXPECT_EQ(+r.pclen, c.pc) << c.attr << c.d;
    EXPECT_EQ(+r.decimals, +c.decimals) << c.attr << c.d;
  }
  UseFields({{"F", "ZZ", 3, 0}});
  EXPECT_EQ(fldopt_1(0), -1);
  EXPECT_EQ(fldopt_1(256), -1);
}

TEST_F(FieldTable, CountIgnoresTrailingUnusedAndEmptyTopGroups) {
  // R has a repeat of 0, L a level of 0, and E is a top group with no members, so all three drop
  // off the end. G is just as empty but lies before X, so it still counts.
  UseFields({{"A", "AK", 3}, {"G", "  ", 0, 0, 1, 1}, {"X", "ZZ", 1, 0, 1, 1},
             {"R", "AK", 1, 0, 1, 0}, {"L", "AK", 1, 0, 0, 1}, {"E", "  ", 0, 0, 1, 2}});
  // Slot 2 (an unknown attribute) is the last used one.
  EXPECT_EQ(fldcnt_get(), 3);
  UseFields({{"G", "  ", 0, 0, 1, 1}});
  EXPECT_EQ(fldcnt_get(), 0);
  // A set with nothing to flatten gives -2, apart from the -1 of a table that passes a limit.
  EXPECT_EQ(fldtblchg(0, 0), -2);
}

TEST_F(FieldTable, GroupsRepeatTheirMembersInOrder) {
  UseFields({{"HEAD", "AK", 2}, {"G", "  ", 0, 0, 1, 3}, {"M1", "NU", 3, 0, 2},
             {"M2", "AK", 4, 0, 2}, {"TAIL", "B2", 4}});
  ASSERT_EQ(fldtblchg(0, 0), 0);
  const fldtbl_s* t = get_tblptr();
  ASSERT_EQ(+t->count, 8);
  const char* names[] = {"HEAD", "M1", "M2", "M1", "M2", "M1", "M2", "TAIL"};
  // Each pass of G takes 3 + 4 = 7 bytes after the 2 of HEAD, so TAIL starts at 2 + 3 * 7 = 23 and
  // its 2 binary bytes end the record at 25.
  int16_t offs[] = {0, 2, 5, 9, 12, 16, 19, 23};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(std::string(t->ent[i].name, 4).substr(0, std::strlen(names[i])), names[i]) << i;
    EXPECT_EQ(+t->ent[i].offset, offs[i]) << i;
  }
  EXPECT_EQ(+t->reclen, 25);
}

TEST_F(FieldTable, NestedGroupsAndRepeatedFields) {
  // Membership goes by a higher level number, not by steps of one: X at 5 is inside H at 3, while
  // Y at 2 closes H but stays inside G at 1.
  UseFields({{"G", "  ", 0, 0, 1, 2}, {"H", "  ", 0, 0, 3, 2}, {"X", "AK", 1, 0, 5, 2},
             {"Y", "NU", 2, 0, 2, 1}, {"Z", "AK", 1}});
  ASSERT_EQ(fldtblchg(0, 0), 0);
  const fldtbl_s* t = get_tblptr();
  // (X X X X Y) twice, then Z.
  std::string order;
  for (int i = 0; i < t->count; ++i) order += t->ent[i].name[0];
  EXPECT_EQ(order, "XXXXYXXXXYZ");
  EXPECT_EQ(+t->reclen, 2 * (4 + 2) + 1);
}

TEST_F(FieldTable, DroppedBytesKanjiShiftsAndSkippedColumns) {
  UseFields({{"A", "AK", 2}, {"D", "DL", 4}, {"B", "AK", 3}});
  ASSERT_EQ(fldtblchg(0, 0), 0);
  // The DL field gets no entry, yet its 4 bytes still count: B starts at 2 + 4 = 6.
  EXPECT_EQ(+get_tblptr()->count, 2);
  EXPECT_EQ(+get_tblptr()->ent[1].offset, 6);
  EXPECT_EQ(+get_tblptr()->reclen, 9);

  for (uint16_t kind : {uint16_t(10), uint16_t(3), uint16_t(2)}) {
    UseFields({{"K", "N2", 10}, {"L", "N4", 6}, {"M", "N1", 4}});
    ASSERT_EQ(fldtblchg(kind, 0), 0);
    const fldtbl_s* t = get_tblptr();
    // Kind 10 has a shift-in but no shift-out, so its length is added once and that of the others
    // twice. N1 and N2 grow by it; N4 does not.
    int shift = kind == 10 ? kiolen(10) : 2 * kiolen(int16_t(kind));
    EXPECT_EQ(+t->ent[0].ibmlen, 10 + shift) << kind;
    EXPECT_EQ(+t->ent[1].ibmlen, 6) << kind;
    EXPECT_EQ(+t->ent[1].offset, 10 + shift) << kind;
    EXPECT_EQ(+t->ent[2].ibmlen, 4 + shift) << kind;
  }

  // SK takes its stored length with flag 0, none otherwise.
  UseFields({{"S", "SK", 3}, {"A", "AK", 2}});
  // SK derives a length of 0, so the stored length is set by hand after UseFields. With flag 1 the
  // field keeps its entry but takes no room, and A moves back to offset 0.
  get_fldptr()->rec[0].ibmlen = 5;
  ASSERT_EQ(fldtblchg(0, 0), 0);
  EXPECT_EQ(+get_tblptr()->ent[1].offset, 5);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  EXPECT_EQ(+get_tblptr()->count, 2);
  EXPECT_EQ(+get_tblptr()->ent[1].offset, 0);
}

TEST_F(FieldTable, LimitsOfEntriesRecordLengthAndNesting) {
  // 1,500 occurrences fit, 1,501 do not; the entries made so far stay.
  UseFields({{"G", "  ", 0, 0, 1, 100}, {"A", "B1", 1, 0, 2, 15}});
  EXPECT_EQ(fldtblchg(0, 0), 0);
  EXPECT_EQ(+get_tblptr()->count, 1500);
  UseFields({{"G", "  ", 0, 0, 1, 100}, {"A", "B1", 1, 0, 2, 15}, {"B", "B1", 1}});
  EXPECT_EQ(fldtblchg(0, 0), -1);
  EXPECT_EQ(+get_tblptr()->count, 1500);
  // 8,192 bytes fit, 8,193 do not.
  UseFields({{"A", "AK", 8000}, {"B", "AK", 192}});
  EXPECT_EQ(fldtblchg(0, 0), 0);
  UseFields({{"A", "AK", 8000}, {"B", "AK", 193}});
  EXPECT_EQ(fldtblchg(0, 0), -1);

  // Groups inside groups deeper than the limit are refused.
  std::vector<Field> deep;
  // The loop runs to the limit inclusive and so makes one group too many. Erasing the first leaves
  // exactly the limit, now starting at level 2: the depth counts enclosing groups, not level
  // numbers.
  for (int i = 0; i <= kFldGroupDepthMax; ++i) deep.push_back({"G", "  ", 0, 0, int8_t(i + 1), 1});
  deep.push_back({"A", "AK", 1, 0, int8_t(kFldGroupDepthMax + 2), 1});
  UseFields(deep);
  EXPECT_EQ(fldtblchg(0, 0), -1);
  deep.erase(deep.begin());
  UseFields(deep);
  EXPECT_EQ(fldtblchg(0, 0), 0);
}

TEST_F(FieldTable, DigitsBeyondSixteenBitLengthsAreRefused) {
  // 65,535 digits derive a length that reads as -1; dropped bytes would run the offsets back.
  UseFields({{"A", "AK", 2}, {"D", "DL", 65535}, {"B", "AK", 3}});
  EXPECT_EQ(fldtblchg(0, 0), -1);
  // As a signed 16-bit number 40,000 reads as -25,536, so this length too must be refused before
  // it is added to an offset.
  UseFields({{"A", "AK", 40000}});
  EXPECT_EQ(fldtblchg(0, 0), -1);
}

TEST_F(FieldTable, RepeatsOverNothingEndInsteadOfSpinning) {
  // 127^4 walks of an unknown field would take hours; the walk gives up with -1.
  UseFields({{"A", "  ", 0, 0, 1, 127}, {"B", "  ", 0, 0, 2, 127}, {"C", "  ", 0, 0, 3, 127},
             {"D", "ZZ", 1, 0, 4, 127}, {"E", "AK", 1}});
  EXPECT_EQ(fldtblchg(0, 0), -1);
}

TEST_F(FieldTable, TableBackToFlatSet) {
  // Two passes of N and K give four flat records. Under kind 3 the table's K is longer than its 4
  // bytes by the shift codes, which the way back must take off again.
  UseFields({{"G", "  ", 0, 0, 1, 2}, {"N", "SP", 7, 2, 2, 1, 1}, {"K", "N2", 4, 0, 2}});
  ASSERT_EQ(fldtblchg(3, 0), 0);
  ASSERT_EQ(tblfldchg(), 0);
  const fldset_s* s = get_fldptr();
  ASSERT_EQ(+s->count, 4);
  // The length is given because a plain C string would end at the first zero byte.
  EXPECT_EQ(std::string(s->magic, 3), std::string("\0\0\0", 3));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(+s->rec[i].level, 1);
    EXPECT_EQ(+s->rec[i].repeat, 1);
    EXPECT_EQ(+s->rec[i].y2k, 0);  // does not survive this direction
  }
  EXPECT_EQ(std::string(s->rec[0].attr, 2), "SP");
  EXPECT_EQ(+s->rec[0].ibmlen, 4);
  EXPECT_EQ(+s->rec[0].pclen, 9);
  EXPECT_EQ(+s->rec[1].ibmlen, 4);  // the shift codes are gone
}

TEST_F(FieldTable, StorageLifecycle) {
  EXPECT_EQ(get_fldptr(), nullptr);
  EXPECT_EQ(get_tblptr(), nullptr);
  ASSERT_EQ(fldinit(), 0);
  const fldset_s* s = get_fldptr();
  EXPECT_EQ(std::string(s->rec[255].name, 10), std::string(10, ' '));
  EXPECT_EQ(std::string(s->rec[255].attr, 2), "  ");
  // The odd count serves as a mark: a second fldinit that cleared or replaced the set would lose
  // it.
  get_fldptr()->count = 7;
  EXPECT_EQ(fldinit(), 0);  // an existing set is left alone
  EXPECT_EQ(+get_fldptr()->count, 7);
  ASSERT_EQ(fldtblinit(), 0);
  EXPECT_NE(datafile::FieldWorkBuffer(), nullptr);
  EXPECT_EQ(fldterm(), 0);
  EXPECT_EQ(fldtblterm(), 0);
  EXPECT_EQ(get_fldptr(), nullptr);
  EXPECT_EQ(datafile::FieldWorkBuffer(), nullptr);
}

}  // namespace
