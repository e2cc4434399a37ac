// mdbtools reads what the converter wrote into each template: version, tables, columns and
// values, Japanese text included (Jet 3 text through MDB_JET3_CHARSET=CP932).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/datafile/access/tests/acstest.h"
#include "engine/datafile/access/tests/mediajob.h"
#include "engine/datafile/recfld.h"
#include "platterlib/codes/kanji.h"
#include "engine/core/jobrun.h"

namespace {

// Exports office records into Access databases and has the mdbtools commands read the result back,
// so that the converter is checked by a reader other than the engine. Peer builds three records
// and drives the converter call by call, while MediaPeer runs whole jobs through Convert. In both,
// Output captures what a command prints, and Split cuts it into lines and then fields. Expected
// mdbtools text is written as u8 literals passed through Utf8, whereas the engine is given plain
// narrow literals.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A command's standard output; false when it did not run to a zero exit.
bool Output(const std::string& cmd, std::string* out) {
  out->clear();
  std::FILE* f = popen(cmd.c_str(), "r");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // The loop above has drained the pipe to its end, so the command is not cut off while still
  // writing. A status of 0 means a normal exit with code 0.
  return pclose(f) == 0;
}

// One empty last piece is dropped: "a\nb\n" gives two lines, not three, and an empty string gives
// none. Empty pieces in the middle stay, but a row whose last field is empty comes out one field
// short.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// The same fields, numbers compared by value (mdbtools chooses how to print them).
bool SameRow(const std::string& got, const std::string& want) {
  auto g = Split(got, '|'), w = Split(want, '|');
  if (g.size() != w.size()) return false;
  for (size_t i = 0; i < g.size(); ++i) {
    char* end = nullptr;
    double v = std::strtod(w[i].c_str(), &end);
    // The wanted field decides the kind of comparison: it is a number only if strtod consumes all
    // of it. So 1234500 matches 1234500.0000, while "Q-9   " must match exactly, trailing blanks
    // included.
    bool number = !w[i].empty() && *end == 0;
    if (number ? std::strtod(g[i].c_str(), nullptr) != v : g[i] != w[i]) return false;
  }
  return true;
}

class Peer : public acstest::Fixture, public ::testing::WithParamInterface<int> {};

TEST_P(Peer, MdbtoolsReadsTheExport) {
  if (std::system("command -v mdb-export >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mdbtools is not installed (apt-get install mdbtools): not checked";
  int version = GetParam();
  // The kanji field's 8 bytes hold four double-byte characters, so each three-character name below
  // leaves room for one full-width blank.
  const std::vector<dftest::Field> layout = {
      {"CODE", "AK", 6}, {"漢字名", "N1", 8}, {"QTY", "NU", 5}, {"AMT", "SU", 7, 2}};
  std::string fld = SaveFields(layout);
  dftest::UseFields(layout);
  ASSERT_EQ(fldtblchg(3, 1), 0);
  ASSERT_EQ(kan_init(data_.c_str()), 0);
  std::vector<std::vector<uint8_t>> recs;
  const char* names[] = {"東京都", "大阪府", "北海道"};
  for (int r = 1; r <= 3; ++r) {
    std::vector<uint8_t> rec(64, 0x40);
    ASSERT_EQ(ibrec_init(rec.data(), 3), 0);
    char code[8];
    std::snprintf(code, sizeof code, "C%05d", r);
    ASSERT_EQ(ibrec_strset(rec.data(), 0, code, 6, 3, 0), 0);
    ASSERT_EQ(ibrec_strset(rec.data(), 1, names[r - 1], int16_t(std::strlen(names[r - 1])), 3, 0), 0);
    ASSERT_EQ(ibrec_numset(rec.data(), 2, r * 111), 0);
    ASSERT_EQ(ibrec_numset(rec.data(), 3, -12.75 * r), 0);
    recs.push_back(rec);
  }
  kan_term();
  dftest::NewRun();
  std::string office = dir_.file("orig.dat");
  WriteOffice(42, office, 64, 64, recs);
  std::string db = FromTemplate(version);
  // The office file is a PC file: the job gets no name, its path goes into commpath, and both
  // lengths must repeat the 64 given to WriteOffice.
  ibxfmprm_s p = Job(42, "", db, fld);
  std::snprintf(p.commpath, sizeof p.commpath, "%s", office.c_str());
  p.commreclen = p.commblklen = 64;
  tblprm_s t = acstest::Table("都道府県");
  ASSERT_EQ(ibacs_init(0, &p, &t), 0);
  int16_t r;
  // A result of 1 means go on; whatever else ends the loop is handed to ibacs_term, together with
  // the count of converted records.
  while ((r = ibtoacs_xfm(&p, &t)) == 1) {
  }
  ASSERT_EQ(ibacs_term(r, p.convcount), 0);

  // The assignment stands before the command, so it holds for that one command only.
  std::string env = version == 2000 ? "" : "MDB_JET3_CHARSET=CP932 ";
  std::string q = "'" + db + "'";
  std::string out;
  ASSERT_TRUE(Output("mdb-ver " + q, &out));
  EXPECT_EQ(out, version == 2000 ? "JET4\n" : "JET3\n");
  ASSERT_TRUE(Output(env + "mdb-tables -1 " + q, &out));
  EXPECT_EQ(out, Utf8(u8"都道府県\n"));
  ASSERT_TRUE(Output(env + "mdb-schema " + q + " access", &out));
  EXPECT_NE(out.find(Utf8(u8"[漢字名]")), std::string::npos) << out;
  // Without quotes around the texts, a plain cut at '|' gives the bare values; no test value may
  // contain that character.
  ASSERT_TRUE(Output(env + "mdb-export -d '|' -q '' " + q + " " + Utf8(u8"都道府県"), &out));
  auto lines = Split(out, '\n');
  ASSERT_EQ(lines.size(), 4u) << out;
  EXPECT_EQ(lines[0], Utf8(u8"CODE|漢字名|QTY|AMT"));
  // A kanji field is filled up with full-width blanks.
  const char8_t* want[] = {u8"東京都　", u8"大阪府　", u8"北海道　"};
  for (int k = 1; k <= 3; ++k) {
    auto f = Split(lines[size_t(k)], '|');
    ASSERT_EQ(f.size(), 4u) << lines[size_t(k)];
    char code[8];
    std::snprintf(code, sizeof code, "C%05d", k);
    EXPECT_EQ(f[0], code);
    EXPECT_EQ(f[1], Utf8(want[k - 1]));
    EXPECT_EQ(std::strtod(f[2].c_str(), nullptr), k * 111);
    // Multiples of 12.75 are exact in binary (-12.75, -25.5, -38.25), so no tolerance is needed.
    EXPECT_EQ(std::strtod(f[3].c_str(), nullptr), -12.75 * k);
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, Peer, ::testing::Values(5, 7, 2000));

// The jobs' exports of the sample media and of a LANFILE file, through the engine's entry
// point into a database made from each template.
class MediaPeer : public mediajob::MediaJobs, public ::testing::WithParamInterface<int> {};

TEST_P(MediaPeer, MdbtoolsReadsTheJobsExports) {
  if (std::system("command -v mdb-export >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mdbtools is not installed (apt-get install mdbtools): not checked";
  const int version = GetParam();
  fields_ = CustomerFields();
  const std::string env = version == 2000 ? "" : "MDB_JET3_CHARSET=CP932 ";
  // Entries pair with mediajob::kFiles by index, so a file added or moved there needs the same
  // change here.
  struct Want {
    const char8_t *header, *first, *last;
  } want[] = {
      {u8"番号|名前|漢字名|残高", u8"100001|TANAKA SHOJI        |田中商事|1234500",
       u8"100012|MATSUMOTO INSATSU   |松本印刷|18"},
      {u8"番号|名前|漢字名|残高", u8"100001|TANAKA SHOJI        |田中商事|1234500",
       u8"100005|NAGOYA KIKAI        |名古屋  |42"},
      {u8"NAME|QTY|PRICE|CNT|TOTAL|KANJI", u8"ABC   |-12.34|12345|42|65536|売上",
       u8"Q-9   |1.05|-12|1|-2|漢字"},
  };
  for (size_t k = 0; k < std::size(mediajob::kFiles); ++k) {
    const mediajob::OfficeFile& f = mediajob::kFiles[k];
    SCOPED_TRACE(f.what);
    std::string db = dir_.file("peer" + std::to_string(k) + ".mdb");
    // The family fills the top byte: 0x82 gives 0x82100003. Each file gets its own database, so
    // every export creates its table anew.
    ASSERT_EQ(Convert((f.family << 24) | 0x00100003u, f, f.name, db, "得意先", uint8_t(version)), 0u);
    std::string q = "'" + db + "'", out;
    ASSERT_TRUE(Output("mdb-ver " + q, &out));
    EXPECT_EQ(out, version == 2000 ? "JET4\n" : "JET3\n");
    ASSERT_TRUE(Output(env + "mdb-tables -1 " + q, &out));
    EXPECT_EQ(out, Utf8(u8"得意先\n"));
    ASSERT_TRUE(Output(env + "mdb-export -d '|' -q '' " + q + " " + Utf8(u8"得意先"), &out));
    auto lines = Split(out, '\n');
    // The header line accounts for the one extra.
    ASSERT_EQ(int32_t(lines.size()), f.records + 1) << out;
    EXPECT_EQ(lines.front(), Utf8(want[k].header));
    EXPECT_TRUE(SameRow(lines[1], Utf8(want[k].first))) << lines[1];
    EXPECT_TRUE(SameRow(lines.back(), Utf8(want[k].last))) << lines.back();
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, MediaPeer, ::testing::Values(5, 7, 2000));

}  // namespace
