// Runs a record converter the way the job frame does: init, records while the result is 1
// and the end record lies ahead, term with the converted count.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/datafile/recfld.h"
#include "engine/datafile/tests/media.h"
#include "platterlib/codes/kanji.h"

namespace convtest {

template <typename Step, typename Term>
int16_t Loop(int16_t init, ibxfmprm_s& p, Step step, Term term) {
  if (init != 0) return init;
  int16_t r;
  do r = step(&p);
  while (r == 1 && p.endrec > p.reccount);
  if (r == 1) r = 0;
  return term(r, p.convcount);
}

// A value of a record: text or number, by the field's attribute.
struct Val {
  std::string s;
  double d = 0;
};

inline bool IsText(int8_t a) {
  return a == FA_AK || (a >= FA_N1 && a <= FA_N4) || a == FA_MV || a == FA_BD || a == FA_BK;
}

// A copy of the kanji tables in the test's own folder: the shared ones are opened without
// sharing, so tests running side by side would refuse each other.
inline std::string PrivateTables(testsupport::TempDir& dir) {
  for (const char* name : {"JIS.TBL", "IBM.TBL"})
    EXPECT_TRUE(testsupport::WriteFileBytes(
        dir.file(name), testsupport::ReadFileBytes(dftest::TableFolder() + name)));
  std::string f = dir.file("JIS.TBL");
  return f.substr(0, f.size() - 7);
}

// Office records built field by field with the record setters over the layout in use.
inline std::vector<std::vector<uint8_t>> Build(const std::vector<dftest::Field>& fields,
                                               const std::vector<std::vector<Val>>& rows,
                                               size_t reclen, const std::string& tables) {
  dftest::UseFields(fields);
  EXPECT_EQ(fldtblchg(3, 1), 0);
  EXPECT_EQ(kan_init(tables.c_str()), 0);
  std::vector<std::vector<uint8_t>> recs;
  const fldtbl_s* t = get_tblptr();
  for (const auto& row : rows) {
    std::vector<uint8_t> rec(reclen, 0x40);
    ibrec_init(rec.data(), 3);
    for (int i = 0; i < t->count && size_t(i) < row.size(); ++i) {
      const Val& v = row[size_t(i)];
      if (IsText(t->ent[i].attr))
        EXPECT_EQ(ibrec_strset(rec.data(), int16_t(i), v.s.data(), int16_t(v.s.size()), 3, 0), 0);
      else
        EXPECT_EQ(ibrec_numset(rec.data(), int16_t(i), v.d), 0);
    }
    recs.push_back(rec);
  }
  kan_term();
  return recs;
}

// Records holding NZ, SZ, N0 and S0 values, which no record setter writes: built over their
// twins of the same bytes (NU, SU, NP, SP); the zero-filled layout is left in use.
inline std::vector<std::vector<uint8_t>> BuildZeroFilled(const std::vector<dftest::Field>& fields,
                                                         const std::vector<std::vector<Val>>& rows,
                                                         size_t reclen, const std::string& tables) {
  std::vector<dftest::Field> twins = fields;
  for (dftest::Field& f : twins) {
    const std::string a = f.attr;
    if (a == "NZ") f.attr = "NU";
    if (a == "SZ") f.attr = "SU";
    if (a == "N0") f.attr = "NP";
    if (a == "S0") f.attr = "SP";
  }
  auto recs = Build(twins, rows, reclen, tables);
  dftest::UseFields(fields);
  EXPECT_EQ(fldtblchg(3, 1), 0);
  return recs;
}

}  // namespace convtest
