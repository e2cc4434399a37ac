/*
 * Checks how the recommended list is built from candidates, type-me entries and preferred types,
 * and how it becomes text and is read back. Db fills the database's tables in memory, so the tests
 * open no menu file. A test then calls a list builder and compares the rows it left in the
 * database; List keeps their order, so the order is checked too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "modelpick/core/recommend.h"
#include "modelpick/tests/fixture.h"

namespace modelpick {
namespace {

// A database with given type rows {type, rank, boost, third}, a disk row per type 1..9 and
// the given candidates and type-me entries.
struct Db {
  // db is given the addresses of env and src, so both are declared first: members are built in
  // this order and destroyed in reverse.
  Environment env;
  test::MemSource src;
  MachineDb db{&env, &src};
  Db(std::vector<TypeRow> types, std::vector<CandidateRow> cands = {},
     std::vector<uint16_t> typeMe = {}) {
    env.osKind = 5;
    env.pcFamily = 1;
    env.pcFamilyIndex = 0;
    for (uint16_t t = 1; t <= 9; ++t) {
      // Odd types get 1 in the field after the type and even ones 0, which lets the first test see
      // that a disk row's value reaches the recommended row.
      TypeListRow d{{}, t, uint16_t(t % 2), 0, 0, 0};
      std::snprintf(d.name, sizeof d.name, "T%d", t);
      db.disk.Append(d);
    }
    for (auto& t : types) db.types.Append(t);
    for (auto& c : cands) db.candidates.Append(c);
    for (auto& m : typeMe) db.typeMe.Append(m);
  }
  ~Db() { db.Free(); }
  // {type, level} of every recommended row.
  std::vector<std::pair<int, int>> List() {
    std::vector<std::pair<int, int>> v;
    for (uint16_t i = 0; i < db.recommended.count(); ++i)
      v.push_back({db.recommended[i].type, db.recommended[i].level});
    return v;
  }
};

using L = std::vector<std::pair<int, int>>;

TEST(Recommend, NoPreferenceListsCandidatesThenTypeMe) {
  // Without a preference the level shown is the type row's rank: candidate 2 comes out as {2, 5},
  // and type 3, named only by the type-me entries, as {3, 2}.
  Db d({{1, 3, 0, 11}, {2, 5, 0, 12}, {3, 2, 0, 13}}, {{2, 0}, {7, 0}, {1, 0}, {2, 0}}, {3, 1, 8});
  ASSERT_EQ(BuildRecommendList(d.db, {}), kOk);
  // 7 and 8 have no type row; 2 and 1 are listed once.
  EXPECT_EQ(d.List(), (L{{2, 5}, {1, 3}, {3, 2}}));
  EXPECT_STREQ(d.db.recommended[0].name, "T2");
  EXPECT_EQ(d.db.recommended[2].third, 13);
  EXPECT_EQ(d.db.recommended[2].sd2hd, 1);
}

TEST(Recommend, LevelsWithPreferredTypes) {
  struct Case {
    const char* what;
    std::vector<TypeRow> types;
    std::vector<CandidateRow> cands;
    std::vector<uint16_t> typeMe;
    Preferences pref;
    L list;
  };
  // In the first case special type 9 at level 5 displaces candidate 2 of rank 5, while type-me
  // entry 1 of the same rank still follows, and candidate 3 comes at its own level 4. A boosted
  // candidate is placed ahead of rank 7 but keeps its rank as the level shown, hence {2, 3} before
  // {1, 7}.
  const Case cases[] = {
      {"special type hides its level's other steps",
       {{1, 5, 0, 0}, {2, 5, 0, 0}, {3, 4, 0, 0}},
       {{2, 0}, {3, 0}},
       {1},
       {{9, 5, 0}, {}, {}},
       {{9, 5}, {1, 5}, {3, 4}}},
      {"boosted candidate of rank 3 at level 8",
       {{1, 7, 0, 0}, {2, 3, 1, 0}},
       {{1, 1}, {2, 1}},
       {},
       {{kNoType, 0, 0}, {}, {6, 1, 0}},
       {{2, 3}, {1, 7}, {6, 1}}},
      {"boost needs the candidate's flag",
       {{1, 7, 0, 0}, {2, 3, 1, 0}},
       {{1, 0}, {2, 0}},
       {},
       {{kNoType, 0, 0}, {}, {6, 1, 0}},
       {{1, 7}, {2, 3}, {6, 1}}},
      {"special type that is also a boosted candidate occurs twice",
       {{2, 3, 1, 0}},
       {{2, 1}},
       {},
       {{2, 3, 0}, {}, {}},
       {{2, 3}, {2, 3}}},
      {"driver level 0 enters at each rank",
       {{4, 6, 0, 0}, {4, 2, 0, 0}},
       {},
       {},
       {{kNoType, 0, 0}, {4, 0, 0}, {5, 9, 0}},
       {{5, 9}, {4, 0}}},
      {"driver with a level enters once, unchecked",
       {{4, 6, 0, 0}},
       {{4, 0}},
       {},
       {{kNoType, 0, 0}, {4, 6, 0}, {5, 9, 0}},
       {{5, 9}, {4, 6}}},
      {"judged type hides the candidates of its level",
       {{1, 5, 0, 0}, {2, 4, 0, 0}},
       {{1, 0}, {2, 0}},
       {},
       {{kNoType, 0, 0}, {}, {3, 5, 0}},
       {{3, 5}, {2, 4}}},
      {"level 0 special type counts as set",
       {{1, 5, 0, 0}},
       {{1, 0}},
       {},
       {{kNoType, 1, 0}, {}, {}},
       {{1, 5}, {kNoType, 1}}},
  };
  for (const Case& c : cases) {
    Db d(c.types, c.cands, c.typeMe);
    EXPECT_EQ(BuildRecommendList(d.db, c.pref), kOk) << c.what;
    EXPECT_EQ(d.List(), c.list) << c.what;
  }
}

TEST(Recommend, MissingTablesAndTheAllTypeList) {
  // The disk table is filled but there is no type row, which is an error for pcFamilyIndex 0 and
  // accepted for 2. Without disk rows both builders fail.
  Db none({});
  EXPECT_EQ(BuildRecommendList(none.db, {}), kKisyuBad);
  none.env.pcFamilyIndex = 2;  // PC-98 on a newer system: no type row is needed
  EXPECT_EQ(BuildRecommendList(none.db, {}), kOk);
  none.db.disk.Clear();
  EXPECT_EQ(BuildRecommendList(none.db, {}), kDiskBad);
  EXPECT_EQ(BuildAllTypeList(none.db), kDiskBad);

  // One row comes out per disk row, so nine here although just type 3 has type rows. Row 2 is type
  // 3, row 0 type 1.
  Db d({{3, 1, 0, 30}, {3, 2, 0, 31}});
  ASSERT_EQ(BuildAllTypeList(d.db), kOk);
  ASSERT_EQ(d.db.allTypes.count(), 9);
  EXPECT_EQ(d.db.allTypes[2].third, 31);  // the last row of the type
  EXPECT_EQ(d.db.allTypes[0].third, 0);
  EXPECT_STREQ(d.db.allTypes[8].name, "T9");
}

TEST(Recommend, CandidateTextRoundTrip) {
  Db d({});
  for (uint16_t t : {12, 3, 9999}) d.db.recommended.Append(TypeListRow{{}, t, 0, 0, 0, 0});
  EXPECT_EQ(MakeCandidateText(d.db), "12,3,9999,");
  // The empty piece between the two commas makes no candidate, so four pieces give three rows; the
  // last argument becomes the row's autoFlag.
  ASSERT_EQ(ParseCandidateText(d.db, "12,3,,9999,", 1), kOk);
  ASSERT_EQ(d.db.candidates.count(), 3);
  EXPECT_EQ(d.db.candidates[1].type, 3);
  EXPECT_EQ(d.db.candidates[2].type, 9999);
  EXPECT_EQ(d.db.candidates[2].autoFlag, 1);
}

TEST(Recommend, CandidateTextKeepsWholeEntries) {
  Db d({});
  for (int i = 0; i < 60; ++i) d.db.recommended.Append(TypeListRow{{}, 1234, 0, 0, 0, 0});
  std::string text = MakeCandidateText(d.db);
  EXPECT_EQ(text.size(), 255u);  // 51 entries of five characters; a 52nd would not fit
  EXPECT_EQ(text.back(), ',');

  // A text cut at 259 characters by another writer: the cut last piece is dropped.
  std::string stored;
  while (stored.size() < 300) stored += "1234,";
  // stored holds 60 whole entries in 300 characters, so the count of 51 shows that the parser
  // itself stops at the limit.
  ASSERT_EQ(ParseCandidateText(d.db, stored, 0), kOk);
  EXPECT_EQ(d.db.candidates.count(), 51);  // 259 = 51 * 5 + "1234" without its ","
  for (uint16_t i = 0; i < d.db.candidates.count(); ++i) ASSERT_EQ(d.db.candidates[i].type, 1234);
  // A short text without the final "," keeps its last piece.
  ASSERT_EQ(ParseCandidateText(d.db, "5,6", 0), kOk);
  // Two rows, not 53: a parse replaces the candidates of the one before.
  EXPECT_EQ(d.db.candidates.count(), 2);
}

}  // namespace
}  // namespace modelpick
