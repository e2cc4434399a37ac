// progress_bench DIR [ROUNDS]: DIR holds bench/csv's records.ebc (1,000,000 records of 120
// bytes) and rec.fld. Converts them as communication data to CSV, in turn through Zelk32's
// progress dialog (RunJob, dialog 2500, messages off) and by the engine alone (ConvertDLL
// with callbacks that do nothing), timed inside this program, and prints one JSON line with
// the medians and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/run/runjob.h"
#include "app/shell/store/prmstore.h"
#include "engine/core/xfm.h"

namespace {

// Runs the same conversion two ways and compares the medians. Both ways read their settings from
// one shared parameter store, which Setup resets and refills before each run, so they differ only
// in the output file. EngineAlone hands the engine pointers into that store, while InDialog leaves
// RunJob to work from it. BenchHost makes DIR stand for the Windows folder, and main installs the
// store before the first run.
class BenchHost : public PrmStoreHost {
 public:
  explicit BenchHost(std::string dir) : dir_(std::move(dir)) {}
  std::string WindowsDir() override { return dir_; }

 private:
  std::string dir_;
};

// Zeroes the field first and copies at most size - 1 bytes, so the text stays terminated: an
// 8-byte field keeps 7 characters of a longer path. The size must be at least 1.
void SetText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size - 1);
}

// Seconds as a double, of use only as a difference between two calls. The counter's frequency is
// fetched once, on the first call.
double Now() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER x;
    QueryPerformanceFrequency(&x);
    return x;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(f.QuadPart);
}

void Setup(const std::string& dir, const std::string& out) {
  qbnprm_s* p = PrmMain(0);
  optprm_s* o = PrmOpt(0);
  *p = qbnprm_s{};
  *o = optprm_s{};
  // The bench's own values must follow this call, which fills in the defaults.
  GetInitPrm(p, o);
  o->IBMFLG = '1';
  o->MSG = 0;
  p->PG = 0x81100005;
  p->KC = 5;
  p->MIR = p->MIB = 120;
  p->SV = 1;
  p->DM = 2;  // replace an existing file
  SetText(p->MIF, sizeof p->MIF, dir + "\\records.ebc");
  SetText(p->FF, sizeof p->FF, dir + "\\rec.fld");
  SetText(p->MF, sizeof p->MF, out);
}

int32_t Nothing() { return 0; }
void NoStep() {}
void NoPos(int32_t) {}
int32_t NoMessage(int32_t) { return 0; }
void NoEntry(int32_t) {}
void NoComment(const char*) {}

double EngineAlone(const std::string& dir, uint32_t* result) {
  Setup(dir, dir + "\\alone.csv");
  tagSCRIPTAPIPRM b{};
  b.IsCancel = Nothing;
  b.PhaseInit = b.PhaseConv = b.PhaseTerm = b.Step = b.Refresh = NoStep;
  b.SetPos = b.SetPos2 = NoPos;
  b.Message = NoMessage;
  b.SelectEntry = NoEntry;
  b.SetComment = NoComment;
  b.GetCount = Nothing;
  // Unlike the stubs around it, this is the host's real function.
  b.GetMessageText = HostGetMessageText;
  b.prm = PrmMain(0);
  b.opt = PrmOpt(0);
  b.lwsel = PrmLwSel();
  b.lfsel = PrmLfSel();
  b.fil = PrmFilSel();
  b.lfdir = PrmLfDir();
  b.lwdoc = PrmLwDoc();
  CConvList list(PrmMain(0), PrmOpt(0), PrmFilSel(), PrmLfSel(), PrmLwSel());
  // The list is a local, so it has to outlive the ConvertDLL call below.
  b.list = &list;
  // Started only now, so filling the store and building the list stay out of the time.
  double t = Now();
  *result = ConvertDLL(&b);
  return Now() - t;
}

double InDialog(const std::string& dir, CWnd* owner, int32_t* result) {
  Setup(dir, dir + "\\dialog.csv");
  double t = Now();
  *result = static_cast<int32_t>(RunJob(owner));
  return Now() - t;
}

// Takes a copy, so the caller's order is kept. An even count gives the upper middle value: of 4
// times, the third smallest. It needs at least one value.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: progress_bench DIR [ROUNDS]\n");
    return 2;
  }
  std::string dir = argv[1];
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  HKEY k;
  RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k);
  RegCloseKey(k);
  BenchHost host(dir);
  CPrmStore store(&host);
  store.NoSaveAtExit();
  PrmStoreInstall(&store);
  CWnd owner;
  // Created without WS_VISIBLE, so the owner handed to RunJob does not appear on screen.
  owner.CreateEx(0, "Static", "bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  std::vector<double> alone, dialog;
  uint32_t ra = 0;
  int32_t rd = 0;
  // The two ways alternate, so a slow spell of the machine tends to touch both. ra and rd keep the
  // last round's results only.
  for (int i = 0; i < rounds; ++i) {
    alone.push_back(EngineAlone(dir, &ra));
    dialog.push_back(InDialog(dir, &owner, &rd));
  }
  double a = Median(alone), d = Median(dialog);
  std::printf("{\"rounds\": %d, \"alone_s\": %.3f, \"dialog_s\": %.3f, \"ratio\": %.3f, "
              "\"alone_result\": %u, \"dialog_result\": %d}\n",
              rounds, a, d, d / a, ra, rd);
  // Uninstalled while store and host still exist, since both are locals of main.
  PrmStoreInstall(nullptr);
  return ra == 0 && rd == 84 ? 0 : 1;
}
