// mdbtools reads a user's indexed database after exports into it: an append keeps every
// index, key and relationship mdb-schema shows (but the one on text, which is not kept) and
// every other table's rows; a replace makes 商品 anew from the field file and leaves the
// other tables, the relationship and their indexes.
#include <cstdlib>

#include "engine/datafile/access/tests/ibacs_index.h"

namespace {

using idxtest::Indexed;

bool Output(const std::string& cmd, std::string* out) {
  out->clear();
  std::FILE* f = popen(cmd.c_str(), "r");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  return pclose(f) == 0;
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::string line;
  for (char c : s) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty() && line.rfind("--", 0) != 0) out.push_back(line);
    line.clear();
  }
  return out;
}

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class IndexedPeer : public Indexed {
 protected:
  void SetUp() override {
    Indexed::SetUp();
    if (std::system("command -v mdb-schema >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "mdbtools is not installed (apt-get install mdbtools): not checked";
  }
  // The index, key and relationship lines mdb-schema gives.
  std::vector<std::string> Keys() {
    std::string out;
    EXPECT_TRUE(Output("MDB_JET3_CHARSET=CP932 mdb-schema --indexes --relations '" + db_ + "' mysql 2>&1", &out));
    std::vector<std::string> keys;
    for (const std::string& l : Lines(out))
      if (l.find("INDEX") != std::string::npos || l.find("KEY") != std::string::npos) keys.push_back(l);
    EXPECT_EQ(out.find("CRITICAL"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    return keys;
  }
  std::string Export(const char8_t* table) {
    std::string out;
    EXPECT_TRUE(Output("MDB_JET3_CHARSET=CP932 mdb-export '" + db_ + "' '" + Utf8(table) + "'", &out)) << Utf8(table);
    return out;
  }
  using Indexed::Export;
};

TEST_P(IndexedPeer, AppendAndReplaceKeepWhatTheUserMade) {
  const std::vector<std::string> keys = Keys();
  ASSERT_EQ(keys.size(), 8u);
  const std::string codes = Export(u8"区分"), orders = Export(u8"注文"), rels = Export(u8"MSysRelationships");

  Items("ADD", {{6, "fig", 12, 3.25}});
  ASSERT_EQ(Export("ADD", 3), 0);
  std::vector<std::string> want;
  for (const std::string& k : keys)
    if (k.find(Utf8(u8"`名`")) == std::string::npos) want.push_back(k);  // the index on text
  EXPECT_EQ(Keys(), want);
  EXPECT_EQ(Export(u8"区分"), codes);
  EXPECT_EQ(Export(u8"注文"), orders);
  EXPECT_EQ(Export(u8"MSysRelationships"), rels);
  EXPECT_EQ(Export(u8"商品"), Utf8(u8"ID,名,Qty,Price\n"
                                   "1,\"apple\",5,1.5000\n2,\"Banana\",3,2.2500\n3,,5,\n"
                                   "4,\"cherry\",-2,0.9900\n5,\"date\",,0.0100\n"
                                   "6,\"fig                 \",12,3.2500\n"));

  // Replace: 商品 made again from the field file, without indexes of its own; the others stay.
  ASSERT_EQ(Export("ADD", 2), 0);
  std::vector<std::string> left;
  for (const std::string& k : want)
    if (k.find(Utf8(u8"TABLE `商品`")) == std::string::npos) left.push_back(k);
  EXPECT_EQ(Keys(), left);
  EXPECT_EQ(Export(u8"区分"), codes);
  EXPECT_EQ(Export(u8"注文"), orders);
  EXPECT_EQ(Export(u8"MSysRelationships"), rels);
  EXPECT_EQ(Export(u8"商品"), Utf8(u8"ID,NAME,QTY,PRICE\n6,\"fig                 \",12,3.25\n"));
}

INSTANTIATE_TEST_SUITE_P(Versions, IndexedPeer, ::testing::Values(3, 4));

}  // namespace
