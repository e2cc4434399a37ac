// Writes ROWS records of 10 columns into a new Access table through CAccessDB and reads
// them back in order; prints the milliseconds of each half.
//   access_bench OUT.mdb ROWS
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/formats/access/accessdb.h"
#include "common/clock.h"

// Times two separate halves, each with its own CAccessDB inside its own block, so the second half
// opens the file afresh instead of reusing the writer's object. The clocks are read outside the
// blocks, so opening, creating the table and closing count as well as the rows. A failed step ends
// the program with 1. The exit code is 0 only when as many rows came back as were asked for and
// their sum is not zero, so ROWS of 0 also ends in 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: access_bench OUT.mdb ROWS\n");
    return 2;
  }
  const char* path = argv[1];
  long rows = std::atol(argv[2]);
  std::FILE* f = std::fopen(path, "wb");  // an empty file: the place for the new database
  if (!f) return 1;
  std::fclose(f);
  auto def = [](const char* name, uint16_t type, uint32_t size) {
    AcsFieldDef d{};
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.type = type;
    d.size = size;
    return d;
  };
  // The order here fixes the column numbers 0 to 9 used by SetFieldValue below, and CreateTable is
  // told the count separately, so all three change together.
  const AcsFieldDef fields[] = {def("番号", 4, 4), def("氏名", 10, 20), def("金額", 7, 8), def("単価", 5, 8),
                                def("数量", 3, 2), def("区分", 2, 1), def("済", 1, 1), def("日付", 8, 8),
                                def("率", 6, 4), def("備考", 10, 50)};
  uint64_t t0 = sysclock::TickMs();
  std::clock_t c0 = std::clock();
  {
    CAccessDB db;
    if (!db.Open(path, 1) || !db.CreateTable("明細", fields, 10) || !db.OpenRecordset(2)) {
      std::fprintf(stderr, "access_bench: error %d (DAO %d)\n", db.GetLastError(), db.GetLastDaoError());
      return 1;
    }
    for (long i = 0; i < rows; ++i) {
      db.AddNew();
      db.SetFieldValue(0, COleVariant::Long(int32_t(i)));
      db.SetFieldValue(1, COleVariant("取引先" + std::to_string(i % 1000)));
      db.SetFieldValue(2, COleVariant::Double(i * 1.25));
      db.SetFieldValue(3, COleVariant::Currency(int64_t(i) * 125));
      // The remainder keeps the value within int16_t: row 30000 stores 0 again.
      db.SetFieldValue(4, COleVariant::Short(int16_t(i % 30000)));
      db.SetFieldValue(5, COleVariant::Byte(uint8_t(i)));
      db.SetFieldValue(6, COleVariant::Bool(i & 1));
      db.SetFieldValue(7, COleVariant::Date(40000 + i % 5000));
      // Eighths are exact in binary, so no rounding enters: row 7 gives 0.875.
      db.SetFieldValue(8, COleVariant::Single(float(i % 100) / 8));
      db.SetFieldValue(9, COleVariant("備考欄の文章 " + std::to_string(i)));
      if (!db.Update()) {
        std::fprintf(stderr, "access_bench: update error %d\n", db.GetLastDaoError());
        return 1;
      }
    }
    if (!db.Close()) return 1;
  }
  uint64_t t1 = sysclock::TickMs();
  std::clock_t c1 = std::clock();
  long seen = 0;
  double sum = 0;
  {
    CAccessDB db;
    if (!db.Open(path, 0) || !db.OpenTable("明細") || !db.OpenRecordset(2)) return 1;
    // A result of zero or less ends the loop, so a read that stops early shows up as a row count
    // below ROWS.
    for (int pos = db.Move(0, 0); pos > 0; pos = db.Move(1, 1)) {
      for (int c = 0; c < 10; ++c) {
        COleVariant* v = db.GetFieldValue(c);
        double d;
        if (v && v->ToDouble(&d)) sum += d;
      }
      ++seen;
    }
  }
  uint64_t t2 = sysclock::TickMs();
  std::clock_t c2 = std::clock();
  std::printf("write_ms %llu\nread_ms %llu\nrows %ld\n", (unsigned long long)(t1 - t0),
              (unsigned long long)(t2 - t1), seen);
  // Processor time as well: on a shared machine it is what compares with another program.
  auto cpuMs = [](std::clock_t a, std::clock_t b) {
    // Multiplying before dividing keeps the milliseconds: with 1,000,000 clocks a second, 2,500
    // clocks give 2, not 0.
    return (unsigned long long)((b - a) * 1000 / CLOCKS_PER_SEC);
  };
  std::printf("write_cpu_ms %llu\nread_cpu_ms %llu\n", cpuMs(c0, c1), cpuMs(c1, c2));
  return seen == rows && sum != 0 ? 0 : 1;
}
