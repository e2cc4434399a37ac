// The library jobs: members of SUL/JML libraries and of SYS@BAS to and from standard text,
// and the library utilities (list the members, delete a member, initialise, allocate).
#include <cstring>
#include <map>
#include <memory>

#include "common/codetbl.h"
#include "engine/core/hostcb.h"
#include "engine/libraries/libxfm.h"
#include "engine/utilities/utilities.h"
#include "engine/utilities/utlenv.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"

namespace {

using Map = std::map<int32_t, uint32_t>;

// Conversion result codes to message numbers for BASIC members: a cancel (-1), a normal end (0)
// and a stop with lines still to come (1) all give 0. A code missing here is returned unchanged by
// Message.
const Map kBasMessages = {{-1, 0},   {0, 0},    {1, 0},    {1100, 36}, {1102, 35}, {1107, 79},
                          {1121, 47}, {1122, 78}, {1124, 3},  {1126, 56}, {1127, 1},  {1128, 82},
                          {1200, 27}, {1203, 28}, {1204, 26}, {1205, 29}, {1208, 82}, {1404, 62},
                          {1405, 82}, {1406, 89}};
// The same for SUL/JML members, kept apart because one code can need another message: 1124 gives
// 63 here but 3 for BASIC. A code missing here, such as 1140, becomes 54.
const Map kSulMessages = {{-1, 0},   {0, 0},    {1, 0},    {1100, 36}, {1101, 35}, {1103, 42},
                          {1105, 44}, {1106, 45}, {1107, 79}, {1124, 63}, {1141, 68}, {1142, 46},
                          {1143, 46}, {1144, 70}, {1145, 161}, {1147, 66}, {1200, 27}, {1202, 25},
                          {1203, 28}, {1204, 26}, {1205, 29}, {1206, 89}, {1404, 62}, {1405, 82},
                          {1406, 25}, {1411, 72}};

// The job object: both conversion blocks, the one of the job's kind filled from the
// current parameters.
struct MemberJob {
  std::unique_ptr<libxfmprm_s> lib{new libxfmprm_s()};
  std::unique_ptr<basxfmprm_s> bas{new basxfmprm_s()};
  qbnprm_s* prm = CurPrm();
  optprm_s* opt = CurOpt();
  int16_t direction = 0;
  bool basic = false;

  // Decodes the job code: 0x8510000d masked with 0xFF100000 is 0x85100000, so direction 0, member
  // to text; 0x8500000d lacks that bit and gives 1, text to member. A low byte of 0x0e selects the
  // BASIC block.
  explicit MemberJob(uint32_t code) {
    std::memset(lib.get(), 0, sizeof(libxfmprm_s));
    std::memset(bas.get(), 0, sizeof(basxfmprm_s));
    direction = (code & 0xFF100000u) != 0x85100000u ? 1 : 0;
    basic = (code & 0xFF) == 0x0e;
    const bool comm = opt && opt->IBMFLG == '1';
    const uint16_t dev = comm ? kDevPcFile : prm->ID;
    // DM 0 leaves the choice to the user: the job starts in refuse mode, so an existing target
    // comes back as an exists code and RunMember can ask.
    const uint8_t mode = prm->DM == 0 ? 1 : prm->DM;
    int32_t eof = opt ? opt->EOFWRT - '0' : 0;
    if (basic) {
      basxfmprm_s& b = *bas;
      b.devcode = dev;
      if (comm) std::memcpy(b.path, prm->MIF, sizeof b.path);
      std::memcpy(b.member, prm->BF, 8);
      b.zero = '0';
      std::memcpy(b.textpath, prm->MF, sizeof b.textpath);
      b.mode = mode;
      b.redsize = b.wrtsize = 8192;
      std::memcpy(&b.eofwrt, &eof, sizeof eof);
    } else {
      libxfmprm_s& l = *lib;
      l.devcode = dev;
      if (comm) {
        std::memcpy(l.path, prm->MIF, sizeof l.path);
        std::memcpy(l.libname, "LIBTEST", 7);
      } else {
        // Only 8 of the 9 bytes are copied; the last stays NUL from the memset above.
        std::memcpy(l.libname, prm->SF, 8);
      }
      std::memcpy(l.member, prm->SM, 8);
      // Stored as a digit because LBasXfmInit subtracts '0' again.
      l.kanji = char(prm->KC + '0');
      std::memcpy(l.textpath, prm->MF, sizeof l.textpath);
      int16_t type = prm->TT;
      std::memcpy(&l.type, &type, sizeof type);
      l.mode = mode;
      l.size1 = l.size2 = 8192;
      // Copied bytewise because the block is packed: eofwrt lies at offset 545, unaligned for an
      // int32_t.
      std::memcpy(&l.eofwrt, &eof, sizeof eof);
    }
  }
  void SetMode(uint8_t m) {
    lib->mode = m;
    bas->mode = m;
  }
  int32_t Lines() const {
    int32_t n;
    if (basic)
      std::memcpy(&n, &bas->lines, sizeof n);
    else
      std::memcpy(&n, &lib->lines, sizeof n);
    return n;
  }
  int16_t Init() { return basic ? BasXfmInit(direction, bas.get()) : LBasXfmInit(direction, lib.get()); }
  int16_t Convert() {
    if (basic) return direction ? DostoBasXfm(bas.get()) : BastoDosXfm(bas.get());
    return direction ? DostoLibXfm(lib.get()) : LibtoDosXfm(lib.get());
  }
  int16_t Term(int16_t r) { return basic ? BasXfmTerm(r, Lines()) : LBasXfmTerm(r, Lines()); }
};

// Looks a result up; an unlisted code is returned as it is with `passOn`, otherwise as the general
// message 54.
uint32_t Message(const Map& m, int32_t code, bool passOn) {
  auto it = m.find(code);
  if (it != m.end()) return it->second;
  return passOn ? uint32_t(code) : 54;
}

// Runs one member job in three phases: Init, repeated while the user settles what to do with an
// existing target; Convert, one call after another until it returns something other than 1; then
// Term, which must follow each successful Init.
uint32_t RunMember(uint32_t code) {
  MemberJob job(code);
  CbPhaseInit();
  // The target decides the code to wait for: an existing member when writing to the library, an
  // existing text file when reading from it.
  const int16_t exists = job.direction ? LX_EXISTS : LX_TEXTEXISTS;
  int16_t r = job.Init();
  while (r == exists) {
    if (CbIsCancel()) {
      r = -1;
      break;
    }
    // A mode fixed in the parameters is not asked about; the exists code stands as the result.
    if (job.prm->DM != 0) break;
    int32_t a = CbMessage(510);
    if (a == 906)
      job.SetMode(2);
    else if (a == 907)
      job.SetMode(3);
    else if (a == 908)
      job.SetMode(4);
    else
      break;
    // Init can start afresh because a failed LBasXfmInit has already freed its work; otherwise
    // LpXfmInit2 would refuse the second call.
    r = job.Init();
  }
  int16_t result = r;
  if (r == 0) {
    CbPhaseConv();
    int16_t c = 0;
    bool cancelled = false;
    for (;;) {
      if (CbIsCancel()) {
        cancelled = true;
        break;
      }
      // 1 means more to do, 0 the end, anything else an error. A cancel during the run leaves c at
      // 1, which both tables turn into message 0.
      c = job.Convert();
      CbSetPos(job.Lines());
      if (c != 1) break;
    }
    CbPhaseTerm();
    // Writes the last partly filled record and saves the directory, so it must come before Term
    // frees the work. After a cancel or an error it is skipped, and the directory keeps its old
    // entry.
    if (!job.basic && job.direction == 1 && !cancelled && c == 0) c = DostoLibXfmTerm(job.lib.get());
    if (job.basic && job.direction == 1 && cancelled) libxfm::BasCancelled();
    int16_t t = job.Term(c);
    // A SUL/JML read reports the loop's own code: a member without lines ends with message 0,
    // although LBasXfmTerm turns its 0 into LX_NOTHING.
    result = !job.basic && job.direction == 0 ? c : t;
  }
  return job.basic ? Message(kBasMessages, result, true) : Message(kSulMessages, result, false);
}

// The handlers take no argument, so each repeats the code it is registered under in RegisterJobs;
// the two must agree, since MemberJob decodes it.
uint32_t SulToText() { return RunMember(0x8510000du); }
uint32_t TextToSul() { return RunMember(0x8500000du); }
uint32_t BasToText() { return RunMember(0x8510000eu); }
uint32_t TextToBas() { return RunMember(0x8500000eu); }

void Name(char* dst, const char* src, int n) {
  std::memcpy(dst, src, size_t(n));
  utl::BlankFill(dst, n);
}

// The request block of a library utility: zero-filled, for the job's drive.
template <class Req>
Req Request(const CUtlEnv& env) {
  Req req;
  std::memset(&req, 0, sizeof req);
  req.devcode = env.prm->ID;
  return req;
}

// The same for the job's SUL/JML library.
template <class Req>
Req LibRequest(const CUtlEnv& env) {
  Req req = Request<Req>(env);
  Name(req.libname, env.prm->SF, 8);
  return req;
}

// A BASIC conversion block for the library device: the drive, and the PC file that holds
// the volume when `volume` is given.
std::unique_ptr<basxfmprm_s> BasBlock(uint16_t devcode, const char* volume) {
  auto ctx = std::make_unique<basxfmprm_s>();
  std::memset(ctx.get(), 0, sizeof(basxfmprm_s));
  ctx->devcode = devcode;
  if (volume) std::memcpy(ctx->path, volume, sizeof ctx->path);
  return ctx;
}

uint32_t UtlSulDel() {
  CUtlEnv env;
  auto req = LibRequest<suldelreq_s>(env);
  Name(req.member, env.prm->SM, 8);
  return env.MapResult(SulDel_Main(&req));
}

uint32_t UtlSulIni() {
  CUtlEnv env;
  auto req = LibRequest<suliniireq_s>(env);
  int16_t r = SulIni_Main(&req);
  SulIni_Term();
  return env.MapResult(r);
}

uint32_t UtlSulAlc() {
  CUtlEnv env;
  auto req = LibRequest<sulalcreq_s>(env);
  req.kind = env.prm->FT;
  req.records = env.prm->SC;
  int16_t r = SulAlc_Init(&req);
  if (r == 0) r = SulAlc_Act(&req);
  // Runs whether or not Init or Act succeeded; r still holds the first failure.
  SulAlc_Term();
  return env.MapResult(r);
}

uint32_t UtlBasDel() {
  CUtlEnv env;
  auto req = Request<basdelreq_s>(env);
  Name(req.member, env.prm->BF, 8);
  auto ctx = BasBlock(env.prm->ID, env.prm->MIF);
  std::memcpy(ctx->member, env.prm->BF, 8);
  utl::BlankFill(ctx->member, 9);
  return env.MapResult(BasDel_Main(&req, ctx.get()));
}

uint32_t UtlBasIni() {
  CUtlEnv env;
  auto req = Request<basinitreq_s>(env);
  return env.MapResult(BasInit_Main(&req));
}

uint32_t UtlBasAlc() {
  CUtlEnv env;
  auto req = Request<basalcreq_s>(env);
  req.records = env.prm->SS;
  return env.MapResult(BasAlc_Main(&req));
}

void FormatCheck(uint16_t drive) {
  uint16_t mk = 0;
  // The outcome is dropped, so callers still return the catalogue's own error.
  dskfmtchk(drive, 0, -1, &mk);
}

void ClearList(filprm_s* fil) {
  std::memset(fil->name, 0, sizeof fil->name);
  fil->count = 0;
}

// The member names of a catalogue into the list block: 0, or `none` when there are none.
template <class Meb>
int32_t PutNames(filprm_s* fil, const Meb* meb, int count, int32_t none) {
  int32_t n = 0;
  // Names are 8 bytes without a NUL; those beyond kFilNames are left out, and the count covers
  // only the copied ones.
  for (int i = 0; i < count && n < kFilNames; ++i) std::memcpy(fil->name[n++], meb[i].name, 8);
  fil->count = n;
  return n == 0 ? none : 0;
}

}  // namespace

extern "C" int32_t utl_sullist(qbnprm_s* prm, filprm_s* fil) {
  auto dir = std::make_unique<libdir_s>();
  char lib[9] = {};
  std::memcpy(lib, prm->SF, 8);
  // Cleared before the catalogue is read, so a failure leaves an empty list, not the previous one.
  ClearList(fil);
  int16_t r = SulCtlg(prm->ID, lib, dir.get());
  if (r != 0) {
    FormatCheck(prm->ID);
    return r;
  }
  return PutNames(fil, dir->meb, dir->loaded, 68);
}

extern "C" int32_t utl_baslist(qbnprm_s* prm, filprm_s* fil) {
  optprm_s* opt = CurOpt();
  const bool comm = opt && opt->IBMFLG == '1';
  auto ctx = comm ? BasBlock(kDevPcFile, prm->MIF) : BasBlock(prm->ID, nullptr);
  auto out = std::make_unique<basctlg_s>();
  ClearList(fil);
  int16_t r = BasCtlg(ctx.get(), out.get());
  if (r != 0) {
    FormatCheck(prm->ID);
    return r;
  }
  return PutNames(fil, out->meb, out->count, 1);
}

namespace {

uint32_t UtlSulList() {
  CUtlEnv env;
  return env.MapResult(utl_sullist(env.prm, env.fil));
}

uint32_t UtlBasList() {
  CUtlEnv env;
  return env.MapResult(utl_baslist(env.prm, env.fil));
}

}  // namespace

void libxfm::RegisterJobs() {
  CodeTblAdd(0x8510000du, &SulToText);
  CodeTblAdd(0x8500000du, &TextToSul);
  CodeTblAdd(0x8510000eu, &BasToText);
  CodeTblAdd(0x8500000eu, &TextToBas);
  CodeTblAdd(0x1F000000u, &UtlSulList);
  CodeTblAdd(0x20000000u, &UtlBasList);
  CodeTblAdd(0x06000043u, &UtlSulDel);
  CodeTblAdd(0x06000044u, &UtlSulIni);
  CodeTblAdd(0x06000045u, &UtlSulAlc);
  CodeTblAdd(0x06000063u, &UtlBasDel);
  CodeTblAdd(0x06000064u, &UtlBasIni);
  CodeTblAdd(0x06000065u, &UtlBasAlc);
}
