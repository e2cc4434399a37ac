// Exports ROWS office records (a PC record file, 10 fields) into a new Access table made from
// the Jet 4 template and imports them back into a second record file through the Access
// converter; prints the milliseconds of each direction and checks the records came back.
//   acsconv_bench WORK_DIR ROWS DATA_DIR      (DATA_DIR: templates and kanji tables)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/clock.h"
#include "engine/datafile/access/ibacs.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/session.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/record/record.h"

namespace {

// Generates a record file of fixed layout, sends it to the database and back, times both
// directions and compares the two record files byte by byte. The field table below is saved as a
// field file, which both jobs then name, and WriteRecords fills the fields by their index in that
// table. The field and kanji tables are set up before the records are written and released before
// the timed runs. Each direction goes through ibacs_init, a transform call repeated while it
// returns 1, and ibacs_term.
struct F {
  const char* name;
  const char* attr;
  uint16_t digits, decimals;
};
// A row's index is the field number used in WriteRecords, so reordering or resizing an entry needs
// the matching call changed too.
const F kFields[] = {{"コード", "AK", 10, 0}, {"氏名", "N1", 8, 0}, {"数量", "NU", 7, 0},
                     {"金額", "SU", 9, 2}, {"単価", "NP", 7, 0}, {"率", "SP", 7, 2},
                     {"区分", "B2", 5, 0}, {"番号", "B4", 9, 0}, {"日付", "BD", 8, 0},
                     {"備考", "AK", 20, 0}};
constexpr uint16_t kRecLen = 128;

int Fail(const char* what, int code) {
  std::fprintf(stderr, "acsconv_bench: %s (%d)\n", what, code);
  return 1;
}

// Values depend only on the row number, so the same ROWS gives the same file, and each stays
// within its field's digits for the row counts the code field can hold.
bool WriteRecords(const std::string& path, long rows) {
  std::vector<uint8_t> rec(kRecLen);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const char* names[] = {"山田太郎", "鈴木花子", "佐藤一郎"};
  for (long r = 0; r < rows; ++r) {
    // 0x40 is the EBCDIC blank, so bytes that no field fills are blanks.
    std::memset(rec.data(), 0x40, rec.size());
    ibrec_init(rec.data(), 3);
    char code[16], bd[16];
    // K and nine digits fill the ten-byte field exactly: row 42 gives K000000042.
    std::snprintf(code, sizeof code, "K%09ld", r);
    // Runs from 20000101 to 20001100, so it is eight digits throughout.
    std::snprintf(bd, sizeof bd, "%08ld", 20000101 + r % 1000);
    std::string note = "NOTE " + std::to_string(r);
    ibrec_strset(rec.data(), 0, code, 10, 3, 0);
    ibrec_strset(rec.data(), 1, names[r % 3], 8, 3, 0);
    ibrec_numset(rec.data(), 2, double(r % 1000000));
    // Multiples of 1.25 are exact in a double and need at most two decimals, as the field has: row
    // 3 gives 3.75. The quarters in field 5 are chosen alike, so rounding cannot upset the final
    // comparison.
    ibrec_numset(rec.data(), 3, (r % 100000) * 1.25);
    ibrec_numset(rec.data(), 4, double(r % 9999999));
    ibrec_numset(rec.data(), 5, (r % 1000) / 4.0);
    ibrec_numset(rec.data(), 6, double(r % 30000));
    ibrec_numset(rec.data(), 7, double(r));
    ibrec_strset(rec.data(), 8, bd, 8, 3, 0);
    ibrec_strset(rec.data(), 9, note.data(), int16_t(note.size()), 3, 0);
    if (std::fwrite(rec.data(), 1, rec.size(), f) != rec.size()) return false;
  }
  // The close counts as well, since buffered data may fail to reach the disk only then.
  return std::fclose(f) == 0;
}

// The same job serves both directions: commpath is the record file, read on export and written on
// import, and pcpath is the database. Fields not set here are zero.
ibxfmprm_s Job(const std::string& office, const std::string& db, const std::string& fld,
               const std::string& data) {
  ibxfmprm_s p;
  std::memset(&p, 0, sizeof p);
  p.drive = 42;
  p.kanji = '3';
  p.startrec = 1;
  p.endrec = 999999;
  p.outmode = 1;
  p.lfdirindex = -1;
  p.reclen = p.blklen = p.commreclen = p.commblklen = kRecLen;
  std::snprintf(p.commpath, sizeof p.commpath, "%s", office.c_str());
  std::snprintf(p.pcpath, sizeof p.pcpath, "%s", db.c_str());
  std::snprintf(p.fldpath, sizeof p.fldpath, "%s", fld.c_str());
  std::snprintf(p.datadir, sizeof p.datadir, "%s", data.c_str());
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: acsconv_bench WORK_DIR ROWS DATA_DIR\n");
    return 2;
  }
  std::string work = argv[1], data = argv[3];
  if (data.back() != '/') data += '/';
  long rows = std::atol(argv[2]);
  std::string fld = work + "/bench.fld", office = work + "/orig.dat", back = work + "/back.dat",
              db = work + "/bench.mdb";
  ibm_drvmod_set(1, 1, 0x0080);
  fldinit();
  fldtblinit();
  // The set is filled in place through this pointer, and fldsav then writes it out.
  fldset_s* s = get_fldptr();
  std::memset(s, 0, sizeof *s);
  for (int i = 0; i < 10; ++i) {
    fldrec_s& r = s->rec[i];
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, kFields[i].name, std::strlen(kFields[i].name));
    // Two characters are copied without a terminator.
    std::memcpy(r.attr, kFields[i].attr, 2);
    r.digits = kFields[i].digits;
    r.decimals = kFields[i].decimals;
    r.level = 1;
    r.repeat = 1;
    fldopt_1(int16_t(i));
  }
  s->count = 10;
  if (fldsav(fld.c_str()) != 0 || fldtblchg(3, 1) != 0) return Fail("field file", 0);
  if (kan_init(data.c_str()) != 0) return Fail("kanji tables", 0);
  if (!WriteRecords(office, rows)) return Fail("office file", 0);
  kan_term();
  fldterm();
  fldtblterm();
  if (int16_t r = ibacs_template(data.c_str(), 2000, db.c_str())) return Fail("template", r);

  tblprm_s t{};
  std::snprintf(t.table, sizeof t.table, "%s", "明細");
  // The clocks start after the template is copied, so the export time covers init, the records and
  // term, but not making the database.
  uint64_t t0 = sysclock::TickMs();
  std::clock_t c0 = std::clock();
  ibxfmprm_s p = Job(office, db, fld, data);
  int16_t r = ibacs_init(0, &p, &t);
  if (r) return Fail("export init", r);
  // The value that ends the loop goes to ibacs_term, whose own result decides whether the run
  // failed.
  while ((r = ibtoacs_xfm(&p, &t)) == 1) {
  }
  if ((r = ibacs_term(r, p.convcount)) != 0) return Fail("export", r);
  uint64_t t1 = sysclock::TickMs();
  std::clock_t c1 = std::clock();
  // Reads the database just written, with the same t and so the same table, into a second record
  // file.
  ibxfmprm_s q = Job(back, db, fld, data);
  r = ibacs_init(1, &q, &t);
  if (r) return Fail("import init", r);
  while ((r = acstoib_xfm(&q, &t)) == 1) {
  }
  int32_t written = q.convcount;
  if ((r = ibacs_term(r, written)) != 0) return Fail("import", r);
  uint64_t t2 = sysclock::TickMs();
  std::clock_t c2 = std::clock();

  // The records came back as they were.
  std::FILE* a = std::fopen(office.c_str(), "rb");
  std::FILE* b = std::fopen(back.c_str(), "rb");
  bool same = a && b;
  // The end of file is compared like a byte, so a file that is shorter than the other counts as
  // different. A file that did not open makes same false from the start.
  for (int ca = 0, cb = 0; same && ca != EOF;) {
    ca = std::fgetc(a);
    cb = std::fgetc(b);
    same = ca == cb;
  }
  if (a) std::fclose(a);
  if (b) std::fclose(b);
  std::printf("write_ms %llu\nread_ms %llu\nrows %d\n", (unsigned long long)(t1 - t0),
              (unsigned long long)(t2 - t1), int(written));
  // Processor time as well: on a shared machine it is what compares with another program.
  auto cpuMs = [](std::clock_t a, std::clock_t b) {
    // Multiplies before dividing to keep the milliseconds: at 1000000 ticks a second, 250000 ticks
    // give 250.
    return (unsigned long long)((b - a) * 1000 / CLOCKS_PER_SEC);
  };
  std::printf("write_cpu_ms %llu\nread_cpu_ms %llu\n", cpuMs(c0, c1), cpuMs(c1, c2));
  // The times are printed even when the check fails; the exit code is then 1.
  return same && written == rows ? 0 : Fail("records differ", 0);
}
