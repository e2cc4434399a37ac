// Shared side of the Access converter tests: databases from the build's templates, tables
// made through CAccessDB, field files, and the converter driven record by record as the job
// frame drives it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/access/accessdb.h"
#include "engine/datafile/access/acsfld.h"
#include "engine/datafile/access/ibacs.h"
#include "engine/datafile/tests/media.h"
#include "engine/core/jobrun.h"

namespace acstest {

inline AcsFieldDef Def(const char* name, uint16_t type, uint32_t size) {
  AcsFieldDef d{};
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = type;
  d.size = size;
  return d;
}

inline tblprm_s Table(const char* name) {
  tblprm_s t{};
  std::strncpy(t.table, name, sizeof t.table);
  return t;
}

struct Column {
  std::string name;
  uint16_t type;
  uint32_t size;
  bool operator==(const Column& o) const { return name == o.name && type == o.type && size == o.size; }
};
inline std::ostream& operator<<(std::ostream& os, const Column& c) {
  return os << c.name << ":" << c.type << ":" << c.size;
}

// The columns of a table, or nothing when it cannot be opened.
inline std::vector<Column> Columns(const std::string& db, const char* table) {
  CAccessDB a;
  std::vector<Column> out;
  if (!a.Open(db.c_str(), 0) || !a.OpenTable(table)) return out;
  AcsFieldDef d{};
  for (int mode = 1; a.GetField(&d, mode); mode = 2) out.push_back({d.name, d.type, d.size});
  return out;
}

// Every record of a table as numbers or texts (null as "<null>").
inline std::vector<std::vector<std::string>> Rows(const std::string& db, const char* table) {
  CAccessDB a;
  std::vector<std::vector<std::string>> out;
  if (!a.Open(db.c_str(), 0) || !a.OpenTable(table) || !a.OpenRecordset(2)) return out;
  int n = a.GetFieldCount();
  for (int pos = a.Move(0, 0); pos > 0; pos = a.Move(1, 1)) {
    std::vector<std::string> row;
    for (int i = 0; i < n; ++i) {
      COleVariant* v = a.GetFieldValue(i);
      double d;
      if (!v || v->IsNull()) row.push_back("<null>");
      else if (v->vt == COleVariant::kBstr) row.push_back(v->bytes);
      else if (v->vt == COleVariant::kCy) row.push_back("cy" + std::to_string(v->cyVal));
      else if (v->ToDouble(&d)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", d);
        row.push_back(buf);
      } else row.push_back("?");
    }
    out.push_back(row);
  }
  return out;
}

// A table made through the layer, with rows of texts and numbers.
inline void MakeTable(const std::string& db, const char* table, const std::vector<AcsFieldDef>& defs,
                      const std::vector<std::vector<COleVariant>>& rows = {}) {
  CAccessDB a;
  ASSERT_EQ(a.Open(db.c_str(), 1), 1) << a.GetLastError();
  ASSERT_EQ(a.CreateTable(table, defs.data(), int(defs.size())), 1) << a.GetLastError();
  ASSERT_EQ(a.OpenRecordset(2), 1);
  for (const auto& r : rows) {
    ASSERT_EQ(a.AddNew(), 1);
    for (size_t i = 0; i < r.size(); ++i) ASSERT_EQ(a.SetFieldValue(int(i), r[i]), 1) << i;
    ASSERT_EQ(a.Update(), 1);
  }
  ASSERT_EQ(a.Close(), 1);
}

class Fixture : public dftest::Media {
 protected:
  // The kanji tables and the templates, copied into the test's own folder: the build's
  // copies are opened without sharing, so tests running side by side would refuse each other.
  void SetUp() override {
    dftest::Media::SetUp();
    std::string bin = dftest::TableFolder();
    data_ = dir_.path() + bin.back();
    for (const char* f : {"JIS.TBL", "IBM.TBL", "Access95.dat", "Access97.dat", "Access2K.dat"})
      ASSERT_TRUE(testsupport::WriteFileBytes(data_ + f, testsupport::ReadFileBytes(bin + f))) << f;
  }
  void TearDown() override {
    ibacs_term(99, 0);  // a run a failed assertion left open
    datafile::SetAccessNotice(nullptr);
    dftest::Media::TearDown();
  }
  // A fresh database from the template of this Access version (5, 7 or 2000).
  std::string FromTemplate(int version, const std::string& name = "db.mdb") {
    std::string db = dir_.file(name);
    EXPECT_EQ(ibacs_template(data_.c_str(), version, db.c_str()), 0);
    return db;
  }
  std::string SaveFields(const std::vector<dftest::Field>& fields, const std::string& name = "f.fld") {
    dftest::UseFields(fields);
    std::string path = dir_.file(name);
    EXPECT_EQ(fldsav(path.c_str()), 0);
    dftest::NewRun();
    return path;
  }
  ibxfmprm_s Job(uint16_t dev, const std::string& office, const std::string& db,
                 const std::string& fld, uint8_t dm = 1) {
    ibxfmprm_s p = Prm(dev, office);
    std::snprintf(p.pcpath, sizeof p.pcpath, "%s", db.c_str());
    std::snprintf(p.fldpath, sizeof p.fldpath, "%s", fld.c_str());
    p.outmode = dm;
    std::snprintf(p.datadir, sizeof p.datadir, "%s", data_.c_str());
    return p;
  }
  // Runs a whole conversion as the job frame does: init, records until a result other than
  // 1, term. `stopAfter` records ends the run with `cancel` instead (a cancel or a failure).
  int16_t Run(int16_t direction, ibxfmprm_s& p, const char* table, int stopAfter = -1,
              int16_t cancel = 85) {
    tblprm_s t = Table(table);
    int16_t r = ibacs_init(direction, &p, &t);
    if (r != 0) return r;
    int n = 0;
    for (;;) {
      if (n == stopAfter) {
        r = cancel;
        break;
      }
      r = direction == 0 ? ibtoacs_xfm(&p, &t) : acstoib_xfm(&p, &t);
      if (r != 1) break;
      ++n;
    }
    if (r == 1) r = 0;
    return ibacs_term(r, p.convcount);
  }
  std::string data_;  // the test's data folder, ending in a separator
};

}  // namespace acstest
