// A database with indexes (tools/mkmdb ... indexed), changed through the engine: the tables
// not changed keep their pages byte for byte, the changed one keeps its index definitions
// and its index pages are built again over its new rows, as the format notes describe them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/jet/bytes.h"
#include "platform/jet/dao.h"
#include "platform/jet/jetdb.h"
#include "platform/jet/jetint.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;
using Bytes = std::vector<uint8_t>;

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// The fixture's pages: 商品's definition 4, data 5, leaves 6-9; 区分 10-12; 注文 13-16;
// MSysRelationships 17-18; the catalog 2-3; usage maps on page 1.
constexpr uint32_t kItems = 4;

std::string Fixture(int v) {
  return testsupport::BinaryDir() + kSep + "jet-fixtures" + kSep + "indexed" + std::to_string(v) + ".mdb";
}

struct Index {
  std::vector<std::pair<uint16_t, uint8_t>> cols;  // column number, order
  uint32_t root = 0;
  uint8_t flags = 0;
};
struct Def {
  uint32_t rows = 0;
  std::vector<Index> real;
  std::vector<std::string> logical;  // "name->physical"
  std::map<std::string, uint16_t> colNum;
};

// The index part of a table definition, read as the format notes lay it out.
Def ReadDef(const Bytes& img, uint32_t pg, bool j4) {
  const jet::Layout& L = jet::LayoutOf(j4);
  Bytes b;
  for (uint32_t p = pg; p; p = jet::Le32(img.data() + size_t(p) * L.page + 4)) {
    const uint8_t* page = img.data() + size_t(p) * L.page;
    if (b.empty()) b.assign(page, page + L.page);
    else b.insert(b.end(), page + 8, page + L.page);
  }
  Def d;
  d.rows = jet::Le32(b.data() + L.tdRows);
  size_t ncols = jet::Le16(b.data() + L.tdNumCols), nreal = jet::Le32(b.data() + L.tdNumRealIdx),
         nidx = jet::Le32(b.data() + L.tdNumIdx);
  size_t at = L.tdColsStart + nreal * L.realIdxSize;
  std::vector<uint16_t> nums;
  for (size_t i = 0; i < ncols; ++i) nums.push_back(jet::Le16(b.data() + at + i * L.colSize + L.cNum));
  at += ncols * L.colSize;
  auto name = [&] {
    size_t n = j4 ? jet::Le16(b.data() + at) : b[at];
    at += j4 ? 2 : 1;
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    at += n;
    return j4 ? jet::StoredToText(jet::Version::Jet4, jet::ExpandText(reinterpret_cast<const uint8_t*>(s.data()), n)) : s;
  };
  for (size_t i = 0; i < ncols; ++i) d.colNum[name()] = nums[i];
  size_t ctl = j4 ? 4 : 0;
  for (size_t k = 0; k < nreal; ++k, at += L.realIdxColBlock) {
    Index x;
    for (int c = 0; c < 10; ++c)
      if (jet::Le16(b.data() + at + ctl + 3 * c) != 0xFFFF)
        x.cols.emplace_back(jet::Le16(b.data() + at + ctl + 3 * c), b[at + ctl + 3 * c + 2]);
    x.root = jet::Le32(b.data() + at + ctl + 34);
    x.flags = b[at + ctl + 38];
    d.real.push_back(x);
  }
  std::vector<uint32_t> backing;
  for (size_t k = 0; k < nidx; ++k, at += L.logIdxSize) backing.push_back(jet::Le32(b.data() + at + ctl + 4));
  for (size_t k = 0; k < nidx; ++k) d.logical.push_back(name() + "->" + std::to_string(backing[k]));
  return d;
}

// Every leaf entry of an index, in order: from the root down, and checked against the leaves'
// own chain of next pages. Entries are (key bytes, data page, row).
struct Entry {
  Bytes key;
  uint32_t page, row;
};
std::vector<Entry> Leaves(const Bytes& img, uint32_t root, uint32_t tdef, bool j4, int* levels) {
  const uint32_t page = j4 ? 4096 : 2048, maskAt = j4 ? 0x1B : 0x16, first = j4 ? 0x1E0 : 0xF8;
  auto entries = [&](uint32_t pg) {
    const uint8_t* q = img.data() + size_t(pg) * page;
    std::vector<Bytes> out;
    size_t start = first;
    for (size_t bit = 1; first + bit <= page; ++bit)
      if (q[maskAt + bit / 8] & (1u << (bit % 8))) {
        out.emplace_back(q + start, q + first + bit);
        start = first + bit;
      }
    return out;
  };
  std::vector<uint32_t> leaves;
  std::function<void(uint32_t, int)> down = [&](uint32_t pg, int depth) {
    const uint8_t* q = img.data() + size_t(pg) * page;
    EXPECT_EQ(jet::Le32(q + 4), tdef) << pg;
    *levels = std::max(*levels, depth);
    if (q[0] == 0x04) {
      leaves.push_back(pg);
      return;
    }
    ASSERT_EQ(q[0], 0x03) << pg;
    for (const Bytes& e : entries(pg)) {
      ASSERT_GE(e.size(), 8u);
      size_t n = e.size();
      down(uint32_t(e[n - 4]) << 24 | uint32_t(e[n - 3]) << 16 | uint32_t(e[n - 2]) << 8 | e[n - 1], depth + 1);
    }
  };
  *levels = 1;
  down(root, 1);
  std::vector<Entry> out;
  size_t links = j4 ? 12 : 8;
  for (size_t k = 0; k < leaves.size(); ++k) {
    const uint8_t* q = img.data() + size_t(leaves[k]) * page;
    EXPECT_EQ(jet::Le32(q + links), k ? leaves[k - 1] : 0u);
    EXPECT_EQ(jet::Le32(q + links + 4), k + 1 < leaves.size() ? leaves[k + 1] : 0u);
    for (const Bytes& e : entries(leaves[k])) {
      size_t n = e.size();
      out.push_back({Bytes(e.begin(), e.end() - 4), uint32_t(e[n - 4]) << 16 | uint32_t(e[n - 3]) << 8 | e[n - 2], e[n - 1]});
    }
  }
  return out;
}

// One row of a data page (no overflow pointer: our writer makes none).
Bytes RowBytes(const Bytes& img, uint32_t pg, uint32_t row, bool j4) {
  const jet::Layout& L = jet::LayoutOf(j4);
  const uint8_t* p = img.data() + size_t(pg) * L.page;
  EXPECT_EQ(p[0], 0x01);
  uint32_t start = jet::Le16(p + L.dataFirstRow + 2 * row) & 0x1FFF;
  uint32_t end = row ? jet::Le16(p + L.dataFirstRow + 2 * (row - 1)) & 0x1FFF : L.page;
  return Bytes(p + start, p + end);
}

// 商品's key of a row: ID (Long, fixed offset 0) or Qty (Integer, fixed offset 4), as the
// notes encode numbers: flag 7F (or 00 for an empty value), big-endian, sign bit turned,
// every byte inverted for a descending column.
Bytes Key(const Bytes& row, bool j4, const std::vector<std::pair<int, bool>>& cols) {
  size_t hdr = j4 ? 2 : 1;
  Bytes k;
  for (auto [col, asc] : cols) {
    size_t off = col == 0 ? 0 : 4, size = col == 0 ? 4 : 2;
    bool present = row.back() & (1u << col);
    size_t at = k.size();
    if (!present) {
      k.push_back(asc ? 0x00 : 0xFF);
      continue;
    }
    k.push_back(0x7F);
    for (size_t b = size; b-- > 0;) k.push_back(row[hdr + off + b]);
    k[at + 1] ^= 0x80;
    if (!asc)
      for (size_t b = at; b < k.size(); ++b) k[b] = uint8_t(~k[b]);
  }
  return k;
}

// Checks that an index of 商品 names every row once, in key order, with the row's own key.
void CheckItemsIndex(const Bytes& img, const Index& x, bool j4, size_t rows, int* levels = nullptr) {
  int depth = 0;
  auto es = Leaves(img, x.root, kItems, j4, &depth);
  if (levels) *levels = depth;
  ASSERT_EQ(es.size(), rows);
  std::vector<std::pair<int, bool>> cols;
  for (auto [num, order] : x.cols) cols.emplace_back(num == 0 ? 0 : 2, order == 1);
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (size_t k = 0; k < es.size(); ++k) {
    EXPECT_TRUE(seen.insert({es[k].page, es[k].row}).second) << k;
    EXPECT_EQ(es[k].key, Key(RowBytes(img, es[k].page, es[k].row, j4), j4, cols)) << k;
    if (k) {
      Bytes a = es[k - 1].key, b = es[k].key;
      EXPECT_LE(a, b) << k;
    }
  }
}

class JetIndexes : public ::testing::TestWithParam<int> {};

// Two rows added to 商品: only its pages change; its integer indexes are built again, the one
// on text goes (its sort order's keys cannot be built here) and the logical indexes after it
// move down; 区分, 注文 (but for that number), the relationships and the catalog keep their
// bytes.
TEST_P(JetIndexes, ChangingOneTableKeepsTheOthersAndRebuildsItsIndexes) {
  const int v = GetParam();
  const bool j4 = v == 4;
  const uint32_t page = j4 ? 4096 : 2048;
  Bytes before = testsupport::ReadFileBytes(Fixture(v));
  ASSERT_EQ(before.size(), 20u * page);
  TempDir dir;
  std::string path = dir.file("db.mdb");
  testsupport::WriteFileBytes(path, before);
  {
    CDaoDatabase db;
    db.Open(path.c_str());
    CDaoTableDef td(&db);
    td.Open("商品");
    CDaoRecordset rs(&db);
    rs.Open(&td);
    for (int32_t id : {-3, 6}) {
      rs.AddNew();
      rs.SetFieldValue(0, COleVariant::Long(id));
      rs.SetFieldValue(2, COleVariant::Short(int16_t(id * 100)));
      rs.Update();
    }
    rs.Close();
    db.Close();
  }
  Bytes after = testsupport::ReadFileBytes(path);
  ASSERT_GE(after.size(), before.size());
  for (uint32_t pg : {0u, 2u, 3u, 10u, 11u, 12u, 14u, 15u, 16u, 17u, 18u})
    EXPECT_TRUE(std::equal(before.begin() + pg * page, before.begin() + (pg + 1) * page, after.begin() + pg * page))
        << "page " << pg;
  // 注文's definition: only its relationship's number of the index in 商品 (注文商品, after
  // the one on text that went: 4 becomes 3).
  std::vector<size_t> diff;
  for (size_t i = 13 * page; i < 14 * page; ++i)
    if (before[i] != after[i]) diff.push_back(i);
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(before[diff[0]], 4);
  EXPECT_EQ(after[diff[0]], 3);

  Def d = ReadDef(after, kItems, j4);
  EXPECT_EQ(d.rows, 7u);
  EXPECT_EQ(d.logical, (std::vector<std::string>{"PrimaryKey->0", "Qty->1", "QtyDescID->2", "注文商品->0"}));
  ASSERT_EQ(d.real.size(), 3u);
  EXPECT_EQ(d.real[0].flags & 0x01, 0x01);
  EXPECT_EQ(d.real[2].cols, (std::vector<std::pair<uint16_t, uint8_t>>{{d.colNum["Qty"], 2}, {d.colNum["ID"], 1}}));
  for (const Index& x : d.real) CheckItemsIndex(after, x, j4, 7);

  // A relationship over the index on text, which cannot be built: the close refuses, the
  // file stays as it was.
  {
    Bytes onText = before;
    onText[diff[0]] = 2;
    std::string other = dir.file("text.mdb");
    testsupport::WriteFileBytes(other, onText);
    CDaoDatabase db;
    db.Open(other.c_str());
    CDaoTableDef td(&db);
    td.Open("商品");
    CDaoRecordset rs(&db);
    rs.Open(&td);
    rs.Edit();
    rs.Update();
    rs.Close();
    int32_t code = 0;
    try {
      db.Close();
    } catch (const CDaoException& e) {
      code = e.m_lErrorCode;
    }
    EXPECT_EQ(code, jet::kErrIndexNotKept);
    EXPECT_EQ(testsupport::ReadFileBytes(other), onText);
  }

  // The rows read back, the new ones after the old.
  CDaoDatabase db;
  db.Open(path.c_str());
  CDaoTableDef td(&db);
  td.Open("商品");
  CDaoRecordset rs(&db);
  rs.Open(&td);
  std::vector<int32_t> ids;
  for (; !rs.IsEOF(); rs.MoveNext()) ids.push_back(rs.GetFieldValue(0).lVal);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, -3, 6}));
}

// A row written again as it was: the leaves come out as tools/mkmdb wrote them from the
// notes (two makers of the same bytes), for the primary key, the index on Qty (an empty
// value, a negative one) and the descending index over two columns.
TEST_P(JetIndexes, RebuiltLeavesMatchTheHandMadeOnes) {
  const int v = GetParam();
  const bool j4 = v == 4;
  const uint32_t page = j4 ? 4096 : 2048;
  Bytes before = testsupport::ReadFileBytes(Fixture(v));
  TempDir dir;
  std::string path = dir.file("db.mdb");
  testsupport::WriteFileBytes(path, before);
  {
    CDaoDatabase db;
    db.Open(path.c_str());
    CDaoTableDef td(&db);
    td.Open("商品");
    CDaoRecordset rs(&db);
    rs.Open(&td);
    rs.Edit();
    rs.Update();
    rs.Close();
    db.Close();
  }
  Bytes after = testsupport::ReadFileBytes(path);
  Def was = ReadDef(before, kItems, j4), now = ReadDef(after, kItems, j4);
  ASSERT_EQ(now.real.size(), 3u);
  for (auto [old, rebuilt] : {std::pair{0, 0}, {1, 1}, {3, 2}}) {
    SCOPED_TRACE(old);
    const uint8_t* a = before.data() + size_t(was.real[size_t(old)].root) * page;
    const uint8_t* b = after.data() + size_t(now.real[size_t(rebuilt)].root) * page;
    EXPECT_EQ(testsupport::ToHex(a + 2, 2), testsupport::ToHex(b + 2, 2));  // free space
    EXPECT_EQ(testsupport::ToHex(a + (j4 ? 0x1B : 0x16), page - (j4 ? 0x1B : 0x16)),
              testsupport::ToHex(b + (j4 ? 0x1B : 0x16), page - (j4 ? 0x1B : 0x16)));
  }
  for (const Index& x : now.real) CheckItemsIndex(after, x, j4, 5);
}

// Enough rows for several leaves and a level above them; a unique key given twice is
// refused at the close with the file left as it was.
TEST_P(JetIndexes, ManyRowsTakeSeveralLeavesAndADuplicateKeyIsRefused) {
  const int v = GetParam();
  const bool j4 = v == 4;
  Bytes before = testsupport::ReadFileBytes(Fixture(v));
  TempDir dir;
  std::string path = dir.file("db.mdb");
  testsupport::WriteFileBytes(path, before);
  const int32_t n = j4 ? 1200 : 700;
  {
    CDaoDatabase db;
    db.Open(path.c_str());
    CDaoTableDef td(&db);
    td.Open("商品");
    CDaoRecordset rs(&db);
    rs.Open(&td);
    for (int32_t id = 100; id < 100 + n; ++id) {
      rs.AddNew();
      rs.SetFieldValue(0, COleVariant::Long(id * 7919 % 100003 - 50000));  // not in key order
      rs.SetFieldValue(2, COleVariant::Short(int16_t(id % 13 - 6)));
      rs.Update();
    }
    rs.Close();
    db.Close();
  }
  Bytes after = testsupport::ReadFileBytes(path);
  Def d = ReadDef(after, kItems, j4);
  ASSERT_EQ(d.real.size(), 3u);
  int levels = 0;
  CheckItemsIndex(after, d.real[0], j4, size_t(5 + n), &levels);
  EXPECT_EQ(levels, 2);
  CheckItemsIndex(after, d.real[1], j4, size_t(5 + n));
  CheckItemsIndex(after, d.real[2], j4, size_t(5 + n));

  // Opened, changed and closed again: the pages of the former rows and indexes are used again.
  {
    CDaoDatabase db;
    db.Open(path.c_str());
    CDaoTableDef td(&db);
    td.Open("商品");
    CDaoRecordset rs(&db);
    rs.Open(&td);
    rs.Edit();
    rs.Update();
    rs.Close();
    db.Close();
  }
  Bytes kept = testsupport::ReadFileBytes(path);
  EXPECT_EQ(kept.size(), after.size());

  CDaoDatabase db;
  db.Open(path.c_str());
  CDaoTableDef td(&db);
  td.Open("商品");
  CDaoRecordset rs(&db);
  rs.Open(&td);
  rs.AddNew();
  rs.SetFieldValue(0, COleVariant::Long(2));
  rs.Update();
  rs.Close();
  int32_t code = 0;
  try {
    db.Close();
  } catch (const CDaoException& e) {
    code = e.m_lErrorCode;
  }
  EXPECT_EQ(code, jet::kErrDuplicateKey);
  EXPECT_EQ(testsupport::ReadFileBytes(path), kept);
}

INSTANTIATE_TEST_SUITE_P(Versions, JetIndexes, ::testing::Values(3, 4));

}  // namespace
