// The Access jobs end to end through the engine's entry point: the customer masters of the
// sample media (a PTOS file and a diskette file) and a LANFILE file exported into a new
// database made from each template, and imported back to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/osfile_fault.h"
#include "common/osfile_target.h"

#include "engine/datafile/access/tests/acstest.h"
#include "engine/datafile/access/tests/mediajob.h"

namespace {

using mediajob::kFiles;
using mediajob::OfficeFile;

std::string Hex(const std::vector<uint8_t>& r) { return testsupport::ToHex(r.data(), r.size()); }

// The office computer writes a kanji field as full-width text between its shift codes: a
// name shorter than the field, kept on the diskette with the shift-out right behind it and
// single-byte blanks after, comes back with full-width blanks (0x4040) before the shift-out.
std::vector<uint8_t> AsWritten(std::vector<uint8_t> rec, size_t at = 26, size_t len = 10) {
  size_t so = at + 1;
  while (so < at + len && rec[so] != 0x29) so += 2;
  if (so < at + len - 1) {
    for (size_t i = so; i < at + len - 1; ++i) rec[i] = 0x40;
    rec[at + len - 1] = 0x29;
  }
  return rec;
}

class AccessJobs : public mediajob::MediaJobs, public ::testing::WithParamInterface<int> {};
class AccessJob : public mediajob::MediaJobs {};

TEST_P(AccessJobs, SampleMediaGoOutAndComeBackByteForByte) {
  const int version = GetParam();
  fields_ = CustomerFields();
  for (const OfficeFile& f : kFiles) {
    SCOPED_TRACE(f.what);
    const bool lanfile = f.family == 0x82;
    const std::string source = lanfile ? "LFDATA" : f.name;
    auto originals = Read(f, source);
    ASSERT_EQ(int32_t(originals.size()), f.records);
    std::string db = dir_.file(std::string(f.what).substr(0, 4) + ".mdb");
    ASSERT_EQ(Convert((f.family << 24) | 0x00100003u, f, f.name, db, "得意先", uint8_t(version)), 0u);
    EXPECT_EQ(converted_, f.records);
    EXPECT_TRUE(Asked().empty());
    auto bytes = testsupport::ReadFileBytes(db);
    ASSERT_GT(bytes.size(), 0x14u);
    EXPECT_EQ(+bytes[0x14], version == 2000 ? 1 : 0);  // Jet 4 or Jet 3

    auto rows = acstest::Rows(db, "得意先");
    ASSERT_EQ(int32_t(rows.size()), f.records);
    if (lanfile) {
      EXPECT_EQ(rows[0], (std::vector<std::string>{"ABC   ", "-12.34", "12345", "42", "65536", "売上"}));
      EXPECT_EQ(rows[1][3], "-1");
      EXPECT_EQ(rows[1][4], "999999999");
    } else {
      EXPECT_EQ(rows[0], (std::vector<std::string>{"100001", "TANAKA SHOJI        ", "田中商事",
                                                   "1234500"}));
      EXPECT_EQ(rows[1][3], "-5000");
    }

    // Back into a new file; the LANFILE entry's data file, emptied to one blank record
    // first, is replaced.
    if (lanfile) {
      Rewrite(f.drive, "LFDATA", f.reclen, f.blklen, {std::vector<uint8_t>(32, 0x40)});
      ASSERT_EQ(Read(f, "LFDATA").size(), 1u);
    }
    const std::string back = lanfile ? f.name : f.copy;
    ASSERT_EQ(Convert((f.family << 24) | 0x00000003u, f, back, db, "得意先", uint8_t(version),
                      lanfile ? 2 : 1),
              0u);
    EXPECT_EQ(converted_, f.records);
    auto copies = Read(f, lanfile ? "LFDATA" : f.copy);
    ASSERT_EQ(copies.size(), originals.size());
    for (size_t i = 0; i < copies.size(); ++i)
      EXPECT_EQ(Hex(copies[i]), Hex(lanfile ? originals[i] : AsWritten(originals[i]))) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, AccessJobs, ::testing::Values(5, 7, 2000));

// The template is picked by the Access version; one that cannot be read stops the export
// before anything is written.
TEST_F(AccessJob, TemplateOfTheVersionOrMessage258) {
  fields_ = CustomerFields();
  ASSERT_EQ(std::remove(DataFile("Access95.dat").c_str()), 0);
  const OfficeFile& f = kFiles[0];
  std::string db = dir_.file("v.mdb");
  EXPECT_EQ(Convert(0x81100003u, f, f.name, db, "T", 5), 258u);
  EXPECT_TRUE(testsupport::ReadFileBytes(db).empty());
  EXPECT_EQ(Convert(0x81100003u, f, f.name, db, "T", 7), 0u);
  EXPECT_EQ(converted_, f.records);
}

// A run cancelled part-way, appending to the table or replacing it, leaves the database
// byte for byte as it was.
TEST_F(AccessJob, CancelledExportLeavesTheDatabase) {
  fields_ = CustomerFields();
  const OfficeFile& f = kFiles[0];
  std::string db = dir_.file("kept.mdb");
  ASSERT_EQ(Convert(0x81100003u, f, f.name, db, "得意先", 7), 0u);
  const auto before = testsupport::ReadFileBytes(db);
  for (uint8_t dm : {3, 2}) {
    SCOPED_TRACE(+dm);
    CancelAt() = 5;
    EXPECT_EQ(Convert(0x81100003u, f, f.name, db, "得意先", 7, dm), 85u);
    EXPECT_EQ(converted_, 5);
    EXPECT_TRUE(testsupport::ReadFileBytes(db) == before);
  }
  CancelAt() = 0x7FFFFFFF;
  ASSERT_EQ(Convert(0x81100003u, f, f.name, db, "得意先", 7, 3), 0u);  // appended
  EXPECT_EQ(acstest::Rows(db, "得意先").size(), 2u * f.records);
}


std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Each write, flush, close and rename of an export fails in turn (the template copy, the
// database written beside and renamed over): the entry ends with the failure, a database
// that was there is byte for byte as it was, one the run made is gone, nothing is left.
TEST_F(AccessJob, AFailureAtEachStepLeavesTheDatabase) {
  fields_ = CustomerFields();
  const OfficeFile& f = kFiles[0];
  const std::string made = dir_.file("made.mdb"), kept = dir_.file("kept.mdb");
  ASSERT_EQ(Convert(0x81100003u, f, f.name, kept, "得意先", 7), 0u);
  const auto before = testsupport::ReadFileBytes(kept);
  for (const std::string* db : {&made, &kept}) {
    uint32_t steps = 0;
    {
      osfile::fault::Scope count(osfile::fault::kAnyOp, 0);
      ASSERT_EQ(Convert(0x81100003u, f, f.name, *db, "得意先", 7, 3), 0u);
      steps = osfile::fault::Seen();
    }
    ASSERT_GE(steps, 3u);
    if (db == &made) std::remove(made.c_str());
    else ASSERT_TRUE(testsupport::WriteFileBytes(kept, before));
    const auto files = FilesUnder(dir_.path());
    for (uint32_t n = 1; n <= steps; ++n) {
      uint32_t r;
      {
        osfile::fault::Scope fail(osfile::fault::kAnyOp, n);
        r = Convert(0x81100003u, f, f.name, *db, "得意先", 7, 3);
      }
      const std::string at = *db + " step " + std::to_string(n) + " of " + std::to_string(steps);
      // A write error (29), or the template that could not be copied (258).
      EXPECT_TRUE(r == 29 || r == 258) << at << ": " << r;
      if (db == &kept) {
        EXPECT_TRUE(testsupport::ReadFileBytes(kept) == before) << at;
      }
      EXPECT_EQ(FilesUnder(dir_.path()), files) << at;
    }
  }
}

// Damaged media: random bytes over the sample diskette's sectors, a garbled partition table
// of the hard disk, a hard-disk image cut short. Each export ends with its failure, the
// engine's log has the entry's line, and the run leaves no database behind.
TEST_F(AccessJob, DamagedMediaFailCleanlyAndSayWhat) {
  fields_ = CustomerFields();
  log_ = dir_.file("convert.log");
  const auto ini = testsupport::ReadFileBytes(dir_.file("rawfdd.ini"));
  const std::string sample = testsupport::BinaryDir() + "/samples/";
  struct Case {
    const char* what;
    const OfficeFile& file;
    const char* image;
    std::function<void(std::vector<uint8_t>&)> damage;
  } const cases[] = {
      {"random bytes in the diskette image", kFiles[1], "ibmdisk.d88",
       [](std::vector<uint8_t>& b) {
         uint32_t x = 12345;
         for (size_t i = 0x2B0; i < b.size(); ++i) b[i] = uint8_t((x = x * 1103515245u + 12345u) >> 16);
       }},
      {"a garbled partition table", kFiles[0], "ptos.hdd",
       [](std::vector<uint8_t>& b) {
         uint32_t x = 777;
         for (size_t i = 0x400; i < 0x600; ++i) b[i] = uint8_t((x = x * 1103515245u + 12345u) >> 16);
       }},
      {"a truncated image", kFiles[0], "ptos.hdd", [](std::vector<uint8_t>& b) { b.resize(0x8000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The driver lets go of the images (Windows opens them without sharing) before they change.
    ptosimg::UseImages(dir_, {std::string(ini.begin(), ini.end())});
    for (const char* f : {"ibmdisk.d88", "ptos.hdd"})
      ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file(f), testsupport::ReadFileBytes(sample + f)));
    auto bytes = testsupport::ReadFileBytes(dir_.file(c.image));
    c.damage(bytes);
    ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file(c.image), bytes));
    ptosimg::UseImages(dir_, {std::string(ini.begin(), ini.end())});
    std::remove(log_.c_str());
    const auto files = FilesUnder(dir_.path());
    const std::string db = dir_.file("damaged.mdb");
    const uint32_t r = Convert(0x81100003u, c.file, c.file.name, db, "得意先", 7);
    EXPECT_NE(r, 0u);
    EXPECT_FALSE(osfile::NewTarget::Exists(db));
    const auto log = testsupport::ReadFileBytes(log_);
    EXPECT_EQ(std::string(log.begin(), log.end()),
              "\"PGIBTOACS\",\"" + std::string(c.file.name) + "\"," + std::to_string(r) + "\r\n");
    auto after = FilesUnder(dir_.path());
    after.erase(std::remove(after.begin(), after.end(), log_), after.end());
    EXPECT_EQ(after, files);
  }
}
}  // namespace

namespace {
// The LANFILE export saves the field file it makes (~TMP.FLD) in the settings' temporary
// folder, whatever the environment names, and removes it again.
TEST_F(AccessJob, LanfileFieldFileInTheSettingsTemporaryFolder) {
  const OfficeFile& f = kFiles[2];
  const std::string tmp = dir_.file("tmp");
  store_.tempFolder = tmp;  // missing: the field file cannot be saved
  const std::string a = dir_.file("a.mdb");
  EXPECT_EQ(Convert(0x82100003u, f, f.name, a, "T", 7), 58u);
  EXPECT_FALSE(osfile::NewTarget::Exists(a));
  ASSERT_TRUE(std::filesystem::create_directory(tmp));
  EXPECT_EQ(Convert(0x82100003u, f, f.name, dir_.file("b.mdb"), "T", 7), 0u);
  EXPECT_EQ(converted_, f.records);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_FALSE(osfile::NewTarget::Exists(dir_.file("~TMP.FLD")));
}
}  // namespace
