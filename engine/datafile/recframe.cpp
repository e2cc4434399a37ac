// The job frame of the record-file converters and the year-2000 rewrite.
#include "engine/datafile/recjob.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/settings.h"
#include "engine/core/hostcb.h"
#include "engine/core/xfm.h"
#include "engine/datafile/xfmhost.h"
#include "engine/core/jobrun.h"

namespace {

// Turns the engine's parameter blocks into the blocks a record converter takes, and drives that
// converter from init to term. RunRecJob makes a CRecJob, whose constructor wires the host
// callbacks and fills the blocks. Run then repeats init while the retry question asks for it,
// loops over the records and closes with term, and RecJobResult turns the final code into a
// message number. The prm block is shared state: AskRetry changes its outmode between init calls,
// and the loop reads its record counts.
constexpr int32_t kIdNo = 7;

uint16_t Hex4(const char* s) {
  char buf[5] = {};
  std::memcpy(buf, s, 4);
  return uint16_t(std::strtoul(buf, nullptr, 16));
}

// The source may fill its whole field without a terminator, so the scan stops at srcSize. Longer
// text is cut to N - 1 bytes and the result is terminated in every case.
template <size_t N>
void CopyText(char (&dst)[N], const char* src, size_t srcSize) {
  size_t n = strnlen(src, srcSize);
  if (n >= N) n = N - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

bool IsLanfileJob(uint32_t pg) {
  // The mask keeps the top byte and bit 0x00100000, so 0x82100005 and 0x82000005 both match while
  // 0x81100005 does not.
  uint32_t m = pg & 0xFF100000u;
  return m == 0x82100000u || m == 0x82000000u;
}

// The session asks the engine for the job code, the year-2000 options and yes/no questions.
uint32_t HostJob(void*) { return CurPrm() ? CurPrm()->PG : 0; }
void HostY2k(void*, uint8_t* ad2000, int16_t* adyy, int16_t* adyy1900) {
  const optprm_s* o = CurOpt();
  // Without an option block the outputs are left untouched, so the caller must preset them.
  if (!o) return;
  *ad2000 = o->AD2000;
  std::memcpy(adyy, &o->ADYY, sizeof(*adyy));
  std::memcpy(adyy1900, &o->ADYY1900, sizeof(*adyy1900));
}
int HostAskMsg(void*, int message) { return CbMessage(message); }

void WireHost() {
  // A set jobCode marks a host as already wired; that host is kept, and later jobs skip the setup.
  if (datafile::CurrentXfmHost().jobCode) return;
  datafile::XfmHost h;
  h.jobCode = HostJob;
  h.year2000 = HostY2k;
  h.ask = HostAskMsg;
  datafile::SetXfmHost(&h);
}

}  // namespace

namespace datafile {

namespace {
struct Ad2000Flag {
  bool running = false;
};
}  // namespace

// The flag belongs to the current job run, so the handler that sets it and the CSV jobs it calls
// must run under the same JobRun.
bool& Ad2000Running() { return xfm::JobRun::Current().Part<Ad2000Flag>().running; }

void BuildRecPrm(const qbnprm_s* p, const optprm_s* o, ibxfmprm_s* prm) {
  std::memset(prm, 0, sizeof(*prm));
  const bool comm = o->IBMFLG == '1';
  const bool lanfile = IsLanfileJob(p->PG);
  const bool toPc = (p->PG & kJobExport) != 0;
  prm->drive = comm ? 42 : p->ID;
  // For communication jobs these fields stay zero from the memset, and the comm fields below carry
  // the path and lengths.
  if (!comm) {
    CopyText(prm->ibmfile, p->IF, sizeof(p->IF));
    prm->reclen = uint16_t(p->IR);
    prm->blklen = uint16_t(p->IB);
  }
  // The kind is stored as a digit character, not a number: KC 12 gives '2'.
  prm->kanji = (lanfile && !comm) ? '1' : char('0' + p->KC % 10);
  CopyText(prm->pcpath, p->MF, sizeof(p->MF));
  if (comm) {
    CopyText(prm->commpath, p->MIF, sizeof(p->MIF));
    prm->commreclen = uint16_t(p->MIR);
    prm->commblklen = uint16_t(p->MIB);
    if (lanfile) {
      CopyText(prm->lfdirpath, p->MDN, sizeof(p->MDN));
      // Must follow the MIR and MIB copies above, since it replaces them with fixed lengths.
      prm->commreclen = 256;
      prm->commblklen = 256;
    }
  }
  CopyText(prm->fldpath, p->FF, sizeof(p->FF));
  prm->startrec = p->SR;
  prm->endrec = p->ER;
  // DM 0 means no choice was made yet: init is first tried with mode 1, and AskRetry may change
  // it. On import 3 and 4 trade places; the else keeps a 3 just turned into 4 from being turned
  // back.
  uint8_t dm = p->DM == 0 ? 1 : p->DM;
  if (!toPc && dm == 3) dm = 4;
  else if (!toPc && dm == 4) dm = 3;
  prm->outmode = dm;
  prm->gaijiflag = p->GC;
  CopyText(prm->gaijipath, p->GF, sizeof(p->GF));
  prm->gaijiofc = Hex4(o->internalGaiji);
  prm->gaijidos = Hex4(o->dosGaiji);
  int16_t gm;
  std::memcpy(&gm, &o->dosGaijiMode, sizeof(gm));
  prm->gaijimode = uint16_t(gm);
  std::unique_ptr<char[]> zelk(GetZelkPath());
  std::snprintf(prm->datadir, sizeof(prm->datadir), "%s\\Data\\", zelk ? zelk.get() : "");
  const uint32_t fmt = p->PG & 0xFF;
  // Depends on the low byte of the job code: with EOFWRT '1', 0x81100005 gets the end mark and
  // 0x81100004 does not.
  prm->endmark = (o->EOFWRT == '1' && fmt != 1 && fmt != 4 && fmt != 7 && fmt != 9) ? 1 : 0;
  prm->lfdirdrive = comm ? 42 : p->FD;
  std::memcpy(prm->lfdataname, p->DN, sizeof(prm->lfdataname));
  prm->lfdatadrive = comm ? 42 : p->PD;
  int32_t kind;
  std::memcpy(&kind, &p->entryKind, sizeof(kind));
  prm->lfdirindex = int16_t(kind);
  prm->lanfile = lanfile ? 1 : 0;
}

uint32_t RunRecJob(const RecConverter& conv) {
  CRecJob job;
  return RecJobResult(job.Run(conv));
}

}  // namespace datafile

CRecJob::CRecJob()
    : prm(new ibxfmprm_s()), txt(new txtprm_s()), wks(new wksprm_s()), csv(new csvprm_s()),
      tbl(new tblprm_s()), xls(new xlsprm_s()), CurPrm(::CurPrm()), CurOpt(::CurOpt()) {
  WireHost();
  const qbnprm_s* p = CurPrm;
  datafile::BuildRecPrm(p, CurOpt, prm);
  txt->cl = p->CL;
  txt->es = p->ES;
  wks->wj = p->WJ;
  const uint32_t fmt = p->PG & 0xFF;
  // Formats 5, 6 and 7 become modes 1, 2 and 3; others give 0.
  csv->mode = int16_t(fmt >= 5 && fmt <= 7 ? fmt - 4 : 0);
  csv->dq = p->DQ;
  csv->sv = p->SV;
  csv->sp = p->SP;
  csv->ch = p->CH;
  csv->cl = p->CL;
  std::memcpy(&csv->mr, &p->MR, sizeof(csv->mr));
  std::memcpy(tbl->table, p->TBL, sizeof(tbl->table));
  std::memcpy(xls->keys, p->SN, sizeof(xls->keys));
  xls->ev = uint8_t(p->EV + 2);
}

// Frees the six blocks made in the constructor. CurPrm and CurOpt are the engine's and are only
// borrowed.
CRecJob::~CRecJob() {
  delete prm;
  delete txt;
  delete wks;
  delete csv;
  delete tbl;
  delete xls;
}

void* CRecJob::Block(RecBlockKind kind) {
  switch (kind) {
    case RB_TEXT: return txt;
    case RB_WKS: return wks;
    case RB_CSV: return csv;
    case RB_TBL: return tbl;
    case RB_XLS: return xls;
    default: return nullptr;
  }
}

// A cancel gives -1, which RecJobResult maps to 0. With DM already chosen nothing is asked and the
// init code stands as the result.
int16_t CRecJob::AskRetry(int16_t code, int32_t message) {
  if (CbIsCancel() != 0) return -1;
  if (CurPrm->DM != 0) return code;
  switch (CbMessage(message)) {
    case 906: prm->outmode = 2; return 0;
    case 907: prm->outmode = (CurPrm->PG & kJobExport) ? 3 : 4; return 0;
    case 908: prm->outmode = 3; return 0;
    default: return code;
  }
}

int16_t CRecJob::AskVolume(int16_t code) {
  if (code != 1400) return code;
  int32_t answer;
  if ((CurPrm->PG & kJobExport) == 0) {
    answer = CbMessage(519);
  } else {
    answer = CbMessage(518);
    // Only export raises swapRequest, and only when the answer is not No.
    if (answer != kIdNo) CurPrm->swapRequest = 1;
  }
  return answer == kIdNo ? 1401 : 1;
}

int16_t CRecJob::Run(const RecConverter& conv) {
  CbPhaseInit();
  const int16_t mode = (CurPrm->PG & kJobExport) ? 0 : 1;
  void* block = Block(conv.block);
  int16_t r;
  for (;;) {
    r = conv.init(mode, prm, block);
    // An askCode of 0 switches the question off, so the first init result is final.
    if (r != conv.askCode || conv.askCode == 0) break;
    int16_t a = AskRetry(r, conv.askMessage);
    if (a != 0) {
      r = a;
      break;
    }
  }
  // After a failed init only the phase is closed; term is not called.
  if (r != 0) {
    CbPhaseTerm();
    return r;
  }
  if (conv.beforeLoop) conv.beforeLoop();
  CbPhaseConv();
  bool refused = false, cancelled = false;
  int32_t shown = 0;
  while (!(cancelled = CbIsCancel() != 0)) {
    r = conv.xfm(prm, block);
    int32_t n = conv.byConverted ? prm->convcount : prm->reccount;
    if (conv.statusEvery100) {
      // Compares hundreds, so the text also changes when the count jumps over a multiple: 95 to
      // 203 updates, 100 to 199 does not.
      if (n / 100 != shown / 100) {
        char text[32];
        std::snprintf(text, sizeof(text), "読み込み(%d)", int(n));
        CbSetComment(text);
      }
      shown = n;
    } else {
      CbSetPos(n);
    }
    if (r == 1400) {
      r = AskVolume(r);
      refused = r == 1401;
    }
    // Only 1 goes on, including the 1 AskVolume gives for a new diskette. With endrec 50 the loop
    // ends once the count reaches 50.
    if (r != 1 || !(prm->endrec > n)) break;
  }
  // A 1 left here means the last record went well and the range ended or the user cancelled; term
  // expects 0 for that, or 85 when a cancel must discard the output.
  if (r == 1) r = cancelled && conv.cancelDiscards ? 85 : 0;
  CbPhaseTerm();
  r = conv.term(r, prm->convcount);
  // A refused next diskette is not a finished conversion: the records so far are kept, but
  // the job reports that it was stopped.
  if (refused && (r == 0 || r == 1401)) r = 85;
  return r;
}

extern "C" uint32_t RecJobResult(int16_t r) {
  // This range maps in step: 2004 gives 258 and 2011 gives 265.
  if (r >= 2004 && r <= 2012) return uint32_t(258 + (r - 2004));
  switch (r) {
    case -1: case 0: case 1401: return 0;
    case 101: case 201: case 1408: return 58;
    case 102: case 202: case 1409: return 57;
    case 103: case 151: case 203: case 250: case 260: case 270: case 280: case 2000: return 71;
    case 104: return 74;
    case 105: case 153: case 205: case 252: case 262: case 272: case 282: case 1201:
    case 2002: return 27;
    case 106: case 154: case 206: case 253: case 263: case 273: case 283: case 1205:
    case 2003: return 29;
    case 152: return 32;
    case 155: return 30;
    case 156: case 157: case 158: return 76;
    case 204: return 5;
    case 251: case 261: case 271: case 281: case 1200: case 2001: return 25;
    case 1100: return 36;
    case 1101: case 1104: return 38;
    case 1103: return 37;
    case 1105: return 39;
    case 1106: return 40;
    case 1107: return 79;
    case 1108: return 9;
    case 1203: return 28;
    case 1204: return 26;
    case 1402: return 8;
    case 1404: return 62;
    case 1405: return 82;
    case 1406: return 90;
    case 1407: return 80;
    case 1410: return 10;
    default: return uint32_t(int32_t(r));
  }
}
