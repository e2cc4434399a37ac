// 1,000,000 office-computer records of 256 bytes with 20 fields of mixed kinds, decoded to
// PC values and texts as the exporters do: by one field file, and by a multi-layout file
// whose two layouts alternate record by record. Reports records per second at two sizes
// (all the records and a tenth of them) and the process's peak memory; the temporary folder
// goes at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/fields/fldxfm.h"

namespace {

constexpr int kRecLen = 256;
constexpr int kMaxRecords = 1000000;
// main sets this before the runs are registered, and Setup sizes both record sets from it, so it
// must not change afterwards.
int kRecords = kMaxRecords;  // --records=N makes fewer (for profiling)

struct Def {
  const char* name;
  const char* attr;
  uint16_t digits, decimals;
};

// Twenty fields; the second layout moves and changes some of them.
const Def kLayoutA[] = {
    {"SEL", "AK", 1, 0},   {"CODE", "AK", 10, 0}, {"NAME", "AK", 20, 0}, {"QTY", "NU", 7, 0},
    {"AMT", "SU", 9, 2},   {"PRICE", "NP", 9, 0}, {"TOTAL", "SP", 11, 2}, {"CNT", "B2", 4, 0},
    {"SUM", "B4", 9, 0},   {"PC16", "BI", 4, 0},  {"PC32", "BL", 9, 0},  {"RATE", "SP", 7, 3},
    {"DATE", "NU", 6, 0},  {"KIND", "AK", 2, 0},  {"BCD", "BD", 8, 0},   {"RAW", "MV", 6, 0},
    {"NOTE", "AK", 30, 0}, {"TAX", "SU", 7, 0},   {"DISC", "NP", 5, 0},  {"BAL", "SP", 13, 2}};
const Def kLayoutB[] = {
    {"SEL", "AK", 1, 0},   {"ID", "NU", 9, 0},    {"TITLE", "AK", 40, 0}, {"A1", "SP", 9, 2},
    {"A2", "SP", 9, 2},    {"A3", "SP", 9, 2},    {"N1", "NU", 5, 0},     {"N2", "NU", 5, 0},
    {"B1", "B4", 9, 0},    {"B2", "B2", 4, 0},    {"T1", "AK", 8, 0},     {"T2", "AK", 8, 0},
    {"S1", "SU", 7, 1},    {"S2", "SU", 7, 1},    {"P1", "NP", 7, 0},     {"P2", "NP", 7, 0},
    {"L1", "BL", 9, 0},    {"I1", "BI", 4, 0},    {"M1", "MV", 4, 0},     {"C1", "AK", 12, 0}};

std::string g_dir;
std::vector<uint8_t> g_single, g_mixed;

// Builds a field file in memory: a 5-byte header, then 20 entries of 22 bytes, 445 bytes in all.
// defs must point to at least 20 fields, since the count is fixed in the loop and in the header.
std::vector<uint8_t> FldFile(const Def* defs) {
  std::vector<uint8_t> b = {'Q', 'B', '6', 20, 0};
  for (int i = 0; i < 20; ++i) {
    uint8_t r[22] = {};
    std::memset(r, ' ', 10);
    std::memcpy(r, defs[i].name, std::strlen(defs[i].name));
    std::memcpy(r + 10, defs[i].attr, 2);
    // Only the low byte is stored and the byte after it stays 0, so a value above 255 would be
    // cut; the largest here is 40.
    r[12] = uint8_t(defs[i].digits);
    r[14] = uint8_t(defs[i].decimals);
    r[16] = 1;
    r[17] = 1;
    b.insert(b.end(), r, r + 22);
  }
  return b;
}

void Write(const std::string& path, const std::vector<uint8_t>& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// Records filled through the field routines, so every field holds a valid value.
void MakeRecords(std::vector<uint8_t>& out, bool alternate) {
  out.assign(size_t(kRecords) * kRecLen, 0x40);
  std::string a = g_dir + "/a.fld", m = g_dir + "/ab.mlt";
  uint32_t seed = 12345;
  // When alternating, pass 0 fills records 0, 2, 4 and so on from layout A and pass 1 fills 1, 3,
  // 5 and so on from layout B, so each field file is loaded once and not once per record.
  for (int pass = 0; pass < (alternate ? 2 : 1); ++pass) {
    fldlod(pass == 0 ? a.c_str() : (g_dir + "/b.fld").c_str(), 1);
    fldtblchg(0, 1);
    const fldtbl_s* t = get_tblptr();
    for (int r = pass; r < kRecords; r += alternate ? 2 : 1) {
      uint8_t* rec = out.data() + size_t(r) * kRecLen;
      ibrec_init(rec, 0);
      for (int i = 0; i < t->count; ++i) {
        seed = seed * 1103515245u + 12345u;
        int8_t at = t->ent[i].attr;
        // Field 0 holds the letter that Setup writes as the layout's selector in ab.mlt, so it
        // can't be random.
        if (i == 0) {
          ibrec_strset(rec, 0, pass ? "B" : "A", 1, 0, 0);
        } else if (at == FA_AK || at == FA_MV || at == FA_BD) {
          char text[48];
          std::snprintf(text, sizeof(text), "%08u%08u", seed, seed >> 3);
          ibrec_strset(rec, int16_t(i), text, int16_t(std::strlen(text)), 0, 0);
        } else {
          // 0 to 9998: at most four digits, the smallest size a numeric field has in either
          // layout.
          ibrec_numset(rec, int16_t(i), double((seed >> 9) % 9999));
        }
      }
    }
  }
  (void)m;
}

// Totals that depend on the decoded fields; Run hands them to DoNotOptimize so the compiler can't
// drop the decoding.
struct Sink {
  double sum = 0;
  size_t text = 0;
};

// Asks for the current table at each record, because MultiFieldChange may have switched the layout
// just before.
void Decode(uint8_t* rec, Sink& s, char* line) {
  const fldtbl_s* t = get_tblptr();
  for (int i = 0; i < t->count; ++i) {
    int8_t at = t->ent[i].attr;
    if (at == FA_AK || at == FA_MV || at == FA_BD) {
      msrec_strset(line, int16_t(i), rec, 0);
      s.text += uint8_t(line[0]);
    } else {
      double v;
      msrec_numset(&v, int16_t(i), rec);
      s.sum += v;
    }
  }
}

// The field files and the folder made by Setup.
void RemoveDir() {
  // rmdir removes only an empty folder, so the files have to go first.
  for (const char* f : {"/a.fld", "/b.fld", "/ab.mlt"}) std::remove((g_dir + f).c_str());
  rmdir(g_dir.c_str());
}

// Linux reports ru_maxrss in KiB, so 204,800 gives 200. It is a high-water mark of the process: a
// later run can't show less than an earlier one, and both record sets are in it.
double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Does its work on the first call only: a filled g_dir marks it done, so Run can call it each
// time.
void Setup() {
  if (!g_dir.empty()) return;
  char tmpl[] = "/tmp/recsess_benchXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  // Registered after g_dir was constructed, so at exit it runs before g_dir is destroyed.
  std::atexit(RemoveDir);
  Write(g_dir + "/a.fld", FldFile(kLayoutA));
  Write(g_dir + "/b.fld", FldFile(kLayoutB));
  std::vector<uint8_t> m = {'W', 'M', '1', 2, 0, 1, 0};
  for (const char* sel : {"A", "B"}) {
    std::string p = g_dir + (sel[0] == 'A' ? "/a.fld" : "/b.fld");
    m.push_back(uint8_t(sel[0]));
    m.push_back(0);
    m.push_back(0);
    // The path's length, low byte first, then the path without a terminator:
    // /tmp/recsess_benchXXXXXX/a.fld has 30 characters, stored as 30, 0.
    m.push_back(uint8_t(p.size()));
    m.push_back(uint8_t(p.size() >> 8));
    m.insert(m.end(), p.begin(), p.end());
  }
  Write(g_dir + "/ab.mlt", m);
  code_init(0);
  fldxfm_init2(0, 0, 0);
  fldinit();
  fldtblinit();
  MakeRecords(g_single, false);
  MakeRecords(g_mixed, true);
}

void Run(benchmark::State& state, bool multi) {
  Setup();
  std::string path = g_dir + (multi ? "/ab.mlt" : "/a.fld");
  if (fldlod(path.c_str(), 0) < 0 || fldtblchg(0, 1) != 0) {
    state.SkipWithError("field file");
    return;
  }
  std::vector<uint8_t>& data = multi ? g_mixed : g_single;
  char line[256];
  Sink s;
  int switches = 0;
  const int records = int(state.range(0));
  for (auto _ : state) {
    for (int r = 0; r < records; ++r) {
      uint8_t* rec = data.data() + size_t(r) * kRecLen;
      // Must come before Decode, which uses whatever table is current. The single layout makes the
      // call too, so both benchmarks pay for it.
      if (MultiFieldChange(rec, 0, 1) == 1) ++switches;
      Decode(rec, s, line);
    }
  }
  benchmark::DoNotOptimize(s.sum);
  benchmark::DoNotOptimize(s.text);
  state.counters["records/s"] =
      benchmark::Counter(double(records) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MiB"] = PeakMiB();
  state.counters["switches"] = double(switches) / double(state.iterations());
}

void BM_SingleLayout(benchmark::State& state) { Run(state, false); }
void BM_AlternatingLayouts(benchmark::State& state) { Run(state, true); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--records=", 10) == 0) {
      // atoi gives 0 for text that is no number, which the range check turns into exit code 2. The
      // minimum of 10 keeps kRecords / 10 at 1 or more.
      kRecords = std::atoi(argv[i] + 10);
      if (kRecords < 10 || kRecords > kMaxRecords) return 2;
      continue;
    }
    rest.push_back(argv[i]);
  }
  // Registered here rather than by a static macro, because the sizes depend on --records.
  benchmark::RegisterBenchmark("BM_SingleLayout", BM_SingleLayout)
      ->Arg(kRecords)->Arg(kRecords / 10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::RegisterBenchmark("BM_AlternatingLayouts", BM_AlternatingLayouts)
      ->Arg(kRecords)->Arg(kRecords / 10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
