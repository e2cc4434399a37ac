// csv_bench DIR [RECORDS]: writes DIR/records.ebc (RECORDS, 1,000,000 unless given, EBCDIC
// records of 120 bytes in a PC record file: text, zoned, packed, binary and a kanji text
// field, the last byte an EBCDIC line feed) and DIR/rec.fld, then times the CSV export of
// the file (DIR/out.csv) and the import of that CSV back into a record file, and prints one
// JSON line.
// csv_bench --make DIR RECORDS, --export DIR, --import DIR: one step each, for timing each
// as a whole process beside the outside tools (run_vs_pipeline.py); with `sdf` after DIR the
// step goes through SDF (DIR/out.sdf, fixed-width fields without separators, CR LF) and the
// import writes DIR/sback.ebc.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/session.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/record/record.h"
#include "engine/core/jobrun.h"

namespace {

constexpr int kRecLen = 120;

void Field(fldset_s* s, int i, const char* name, const char* attr, int digits, int dec) {
  fldrec_s& r = s->rec[i];
  std::memset(&r, 0, sizeof(r));
  std::memset(r.name, ' ', sizeof(r.name));
  std::memcpy(r.name, name, std::strlen(name));
  std::memcpy(r.attr, attr, 2);
  r.digits = uint16_t(digits);
  r.decimals = uint16_t(dec);
  r.level = 1;
  r.repeat = 1;
  fldopt_1(int16_t(i));
}

// Packed digits without 5 and binary bytes 0x40-0x4F keep the line-feed byte 0x25 (and
// 0x15, the EBCDIC new line) out of every field, so the pipeline sees one line a record.
void Record(uint8_t* r, int n) {
  char text[41];
  std::snprintf(text, sizeof text, "CUSTOMER %08d NAME %-17s", n, n % 3 ? "TOKYO" : "OSAKA");
  std::memset(r, 0x40, kRecLen);
  atoen(r, text, 40);
  char z[10];
  std::snprintf(z, sizeof z, "%09d", n * 7 % 1000000000);
  atoen(r + 40, z, 9);
  r[48] = uint8_t(0xC0 | (r[48] & 0x0F));
  static const int kDigits[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 1};
  int v = n;
  for (int i = 0; i < 6; ++i) {
    int hi = kDigits[v % 10], lo = kDigits[(v / 10) % 10];
    r[49 + i] = uint8_t(hi << 4 | lo);
    v /= 100;
  }
  r[54] = uint8_t((r[54] & 0xF0) | (n % 2 ? 0x0C : 0x0D));
  for (int i = 0; i < 4; ++i) r[55 + i] = uint8_t(0x40 + ((n >> (4 * i)) & 0x0F));
  // Kanji: shift-in 0x28, JIS bytes + 0x80, shift-out 0x29 (kind 5), then text.
  static const uint8_t kKanji[] = {0x28, 0xC5, 0xEC, 0xB5, 0xFE, 0x29};
  std::memcpy(r + 59, kKanji, sizeof kKanji);
  r[kRecLen - 1] = 0x25;
}

ibxfmprm_s Prm(const std::string& dir, const std::string& pc, int direction,
               const char* back = "back.ebc") {
  ibxfmprm_s p{};
  p.drive = 42;
  p.kanji = '5';
  std::snprintf(p.pcpath, sizeof p.pcpath, "%s", pc.c_str());
  std::snprintf(p.commpath, sizeof p.commpath, "%s/%s", dir.c_str(),
                direction == 0 ? "records.ebc" : back);
  p.commreclen = p.commblklen = kRecLen;
  std::snprintf(p.fldpath, sizeof p.fldpath, "%s/rec.fld", dir.c_str());
  p.startrec = 1;
  p.endrec = 999999;
  p.outmode = 2;
  p.lfdirindex = -1;
  return p;
}

double Seconds(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall-clock seconds of one direction; *cpu gets the processor seconds it took (the
// machine may be shared: the ratios of processor time do not depend on its load).
double Run(int direction, ibxfmprm_s& p, csvprm_s& csc, double* cpu) {
  double t0 = Seconds(), c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  int16_t r = ibcsc_init(int16_t(direction), &p, &csc);
  if (r != 0) {
    std::fprintf(stderr, "init %d\n", r);
    return -1;
  }
  do r = direction == 0 ? ibtocsc_xfm(&p, &csc) : csctoib_xfm(&p, &csc);
  while (r == 1);
  r = ibcsc_term(r, p.convcount);
  *cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
  if (r != 0) {
    std::fprintf(stderr, "result %d\n", r);
    return -1;
  }
  return Seconds() - t0;
}

int16_t MakeFiles(const std::string& dir, int records) {
  fldinit();
  fldset_s* s = get_fldptr();
  std::memset(s, 0, sizeof(*s));
  std::memcpy(s->magic, "QB6", 3);
  Field(s, 0, "TEXT", "AK", 40, 0);
  Field(s, 1, "ZONED", "SU", 9, 0);
  Field(s, 2, "PACKED", "SP", 11, 2);
  Field(s, 3, "BIN", "B4", 9, 0);
  Field(s, 4, "KANJI", "AK", 60, 0);
  s->count = 5;
  std::string fld = dir + "/rec.fld";
  if (fldsav(fld.c_str()) != 0) return 3;
  xfm::JobRun::EndThreadRun();
  FILE* f = std::fopen((dir + "/records.ebc").c_str(), "wb");
  if (!f) return 4;
  std::vector<uint8_t> block(size_t(10000) * kRecLen);
  for (int n = 0; n < records;) {
    int k = 0;
    for (; k < 10000 && n < records; ++k, ++n) Record(&block[size_t(k) * kRecLen], n + 1);
    if (std::fwrite(block.data(), 1, size_t(k) * kRecLen, f) != size_t(k) * kRecLen) {
      std::fclose(f);
      return 4;
    }
  }
  return std::fclose(f) == 0 ? 0 : 4;
}

csvprm_s CsvOptions(bool sdf = false) {
  csvprm_s csc{};
  csc.mode = sdf ? 2 : 1;
  csc.dq = 1;
  csc.sv = 1;
  csc.sp = 1;
  csc.ch = 1;
  csc.cl = 1;
  return csc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  ibm_drvmod_set(1, 0, 0);  // office files kept in PC files
  const std::string step = argv[1];
  if (step == "--make") {
    if (argc < 4) return 2;
    return MakeFiles(argv[2], std::atoi(argv[3]));
  }
  if (step == "--export" || step == "--import") {
    if (argc < 3) return 2;
    std::string dir = argv[2];
    const bool sdf = argc > 3 && std::string(argv[3]) == "sdf";
    csvprm_s csc = CsvOptions(sdf);
    double cpu;
    const int direction = step == "--export" ? 0 : 1;
    const char* back = sdf ? "sback.ebc" : "back.ebc";
    if (direction == 1) std::remove((dir + "/" + back).c_str());
    ibxfmprm_s p = Prm(dir, dir + (sdf ? "/out.sdf" : "/out.csv"), direction, back);
    return Run(direction, p, csc, &cpu) < 0 ? 1 : 0;
  }
  std::string dir = argv[1];
  const int records = argc > 2 ? std::atoi(argv[2]) : 1000000;
  if (int16_t r = MakeFiles(dir, records)) return r;
  csvprm_s csc = CsvOptions();
  std::string csv = dir + "/out.csv";
  ibxfmprm_s out = Prm(dir, csv, 0);
  double ce, ci;
  double te = Run(0, out, csc, &ce);
  std::remove((dir + "/back.ebc").c_str());
  ibxfmprm_s in = Prm(dir, csv, 1);
  double ti = Run(1, in, csc, &ci);
  std::printf("{\"records\": %d, \"export_s\": %.3f, \"import_s\": %.3f, \"export_cpu_s\": %.3f, "
              "\"import_cpu_s\": %.3f}\n",
              int(+out.convcount), te, ti, ce, ci);
  return 0;
}
