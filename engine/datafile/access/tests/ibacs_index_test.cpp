// Exports into a user's database with indexes and a relationship (tools/mkmdb ... indexed):
// an append keeps every other table's pages byte for byte and 商品's index definitions
// (its number indexes built again); a key given twice ends the run with the database as it
// was; a failure at each write, flush, close and rename leaves the file as it was.
#include "engine/datafile/access/tests/ibacs_index.h"

namespace {

using idxtest::Indexed;

class IndexedExport : public Indexed {};

// Pages of 区分, 注文, MSysRelationships and the catalog, as tools/mkmdb lays them out (注文's
// definition, page 13, takes the new number of the index its relationship names).
const uint32_t kOtherPages[] = {0, 2, 3, 10, 11, 12, 14, 15, 16, 17, 18};

TEST_P(IndexedExport, AppendKeepsTheOtherTablesAndTheIndexDefinitions) {
  const auto before = testsupport::ReadFileBytes(db_);
  Items("ADD", {{7, "fig", 12, 3.25}, {0, "kiwi", 0, 0.5}});
  ASSERT_EQ(Export("ADD", 3), 0);
  const auto after = testsupport::ReadFileBytes(db_);
  for (uint32_t pg : kOtherPages)
    EXPECT_TRUE(SamePage(before, after, pg)) << "page " << pg;
  // Three physical indexes stay (the one on text cannot be built and goes), four logical.
  EXPECT_EQ(IndexCounts(after), (std::pair<uint32_t, uint32_t>{3, 4}));
  EXPECT_EQ(RowCount(after), 7u);
  auto rows = acstest::Rows(db_, "商品");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[5][0], "7");
  EXPECT_EQ(rows[6][0], "0");
}

TEST_P(IndexedExport, AKeyGivenTwiceLeavesTheDatabase) {
  const auto before = testsupport::ReadFileBytes(db_);
  Items("DUP", {{8, "a", 1, 1}, {2, "again", 1, 1}});  // 2 is 商品's key of a row already there
  EXPECT_EQ(Export("DUP", 3), datafile::AR_WRITE);  // found when the file is written
  EXPECT_TRUE(testsupport::ReadFileBytes(db_) == before);
}

TEST_P(IndexedExport, AFailureAtEachStepLeavesTheDatabase) {
  const auto before = testsupport::ReadFileBytes(db_);
  Items("ADD", {{9, "plum", 2, 1.25}});
  uint32_t steps = 0;
  {
    osfile::fault::Scope count(osfile::fault::kAnyOp, 0);
    ASSERT_EQ(Export("ADD", 3), 0);
    steps = osfile::fault::Seen();
  }
  ASSERT_GE(steps, 3u);
  for (uint32_t n = 1; n <= steps; ++n) {
    ASSERT_TRUE(testsupport::WriteFileBytes(db_, before));
    int16_t r;
    {
      osfile::fault::Scope fail(osfile::fault::kAnyOp, n);
      r = Export("ADD", 3);
    }
    const std::string at = "step " + std::to_string(n) + " of " + std::to_string(steps);
    EXPECT_NE(r, 0) << at;
    EXPECT_TRUE(testsupport::ReadFileBytes(db_) == before) << at;
    EXPECT_FALSE(idxtest::FileThere(db_ + ".~jt")) << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, IndexedExport, ::testing::Values(3, 4));

}  // namespace
