// The RERARID conversion job: the current parameter blocks become the converter block, the
// converter runs through the dispatcher under the host's progress and cancel callbacks, and
// its result becomes a message number. One job function serves the six document
// conversions, a second the preparation of an empty RERARID diskette.
#include <cstring>

#include "common/codetbl.h"
#include "engine/core/hostcb.h"
#include "engine/core/jobrun.h"
#include "engine/document/lanw.h"
#include "engine/document/lanwjob.h"

namespace {

// The kind of the run's document job.
struct JobKind {
  int16_t kind = 0;
};
int16_t& KindVar() { return xfm::JobRun::Current().Part<JobKind>().kind; }

}  // namespace

CLanwJob::CLanwJob() : prm(CurPrm()), opt(CurOpt()), lwd(new lwdprm_s()) {
  // Fields that no branch below fills stay 0.
  std::memset(lwd, 0, sizeof *lwd);
  lwdprm_s& b = *lwd;
  // The option block may be missing; the drive number from the parameters is used then.
  const bool pcFile = opt && opt->IBMFLG == '1';
  b.drive = pcFile ? uint8_t('*') : uint8_t(prm->BD & 0xFF);
  if (pcFile) std::memcpy(b.libPath, prm->MIF, sizeof b.libPath);
  // Directory names are blank-padded; the parameter field ends with a NUL.
  std::memset(b.docName, ' ', 10);
  // Copying stops at the NUL and leaves the blanks behind it, because LwDocFind compares all ten
  // bytes.
  for (int i = 0; i < 10 && prm->BN[i]; ++i) b.docName[i] = prm->BN[i];
  std::memcpy(b.pcFile, prm->MF, sizeof prm->MF);
  b.pcFile[256] = 0;
  std::memcpy(b.mediaName, prm->VN, 4);
  // 0 means that the user is to be asked: the converter gets 1, reports an existing document, and
  // AskOverwrite puts the question.
  b.overwrite = prm->DM == 0 ? 1 : prm->DM;
  if (opt) {
    std::memcpy(b.internalGaiji, opt->internalGaiji, 5);
    std::memcpy(b.dosGaiji, opt->dosGaiji, 5);
  }
  b.kanjiFlag = prm->GC;
  std::memcpy(b.kanjiFile, prm->GF, sizeof prm->GF);
  b.kanjiFile[256] = 0;
  // Reset first, so that a code without a branch below ends as kind 0 and LANW_Init returns
  // LW_KIND instead of repeating the last job.
  KindVar() = 0;
  const uint32_t code = prm->PG;
  const uint32_t low = code & 0xFF;
  // The mask keeps the top byte and bit 20, which gives the direction; the low byte picks the
  // format. 0x8410000A goes to the first case with low 10.
  switch (code & 0xFF100000u) {
    case 0x84100000u:  // office computer to PC
      // Choices count from 0 in the parameters and from 1 in the block.
      b.halfKanji = uint8_t(prm->HK + 1);
      if (low == 8) {
        KindVar() = 10;
        b.halfWidth = uint8_t(prm->AS + 1);
        b.lineFeed = uint8_t(prm->KP + 1);
        b.ruled = uint8_t(prm->KI + 1);
        b.decoration = uint8_t(prm->CC + 1);
      } else if (low == 10) {
        // Versions 1 to 4 give kinds 11 to 14; another value leaves kind 0, which is refused.
        if (prm->JV >= 1 && prm->JV <= 4) KindVar() = int16_t(10 + prm->JV);
        b.ichiVersion = prm->JV;
      } else if (low == 11) {
        KindVar() = 26;
        b.halfWidth = 1;
        b.ruled = uint8_t(prm->KI + 1);
      }
      break;
    case 0x84000000u:  // PC to office computer
      b.lwFormat = prm->WV;
      if (low == 8) {
        KindVar() = 20;
        b.ruled = uint8_t(prm->KI + 1);
        b.paper = uint8_t(prm->PS + 1);
        b.orientation = uint8_t(prm->PH + 1);
        b.direction = uint8_t(prm->IH + 1);
        b.charsPerLine = int8_t(prm->MG);
        b.linesPerPage = int8_t(prm->PL);
        b.topMargin = prm->TS;
        b.leftMargin = prm->LS;
      } else if (low == 10) {
        // LANW_Init may still change this to 22, 23 or 24 by the file's extension.
        KindVar() = 21;
      } else if (low == 12) {
        KindVar() = 25;
      }
      break;
    default:
      break;
  }
}

CLanwJob::~CLanwJob() { delete lwd; }

int16_t CLanwJob::Kind() { return KindVar(); }

int16_t CLanwJob::AskOverwrite(int16_t r, int32_t message) {
  // When the parameters already settle the question, r goes back unchanged and the job ends with
  // it. A return of 0 means that lwd->overwrite now holds the answer and Init is to be tried
  // again.
  if (CurPrm()->DM != 0) return r;
  switch (CbMessage(message)) {
    case 906: lwd->overwrite = 2; return 0;
    case 907: lwd->overwrite = 3; return 0;
    case 908: lwd->overwrite = 4; return 0;
    default: return r;
  }
}

uint32_t CLanwJob::ResultMessage(int16_t r) {
  switch (r) {
    // Both the plain success of Init or Term and the end result 2 give no message.
    case 0: case 2: return 0;
    case -1: case -4: case -19: case -20: return 62;
    case -2: return 18;
    case -3: return 24;
    case -5: return 28;
    case -6: case -8: return 19;
    case -7: return 26;
    case -9: return 21;
    case -10: case -21: case -26: case -27: return 29;
    case -11: return 77;
    case -12: return 20;
    case -13: return 22;
    case -14: return 51;
    case -15: return 25;
    case -16: case -17: case -31: return 23;
    case -18: case -34: return 17;
    case -22: case -23: case -24: case -25: case -28: case -30: return 27;
    case -32: return 49;
    case -35: return 170;
    case -36: return 81;
    case -37: return 296;
    default: return 54;
  }
}

uint32_t LanwJobConvert() {
  CLanwJob job;
  CbPhaseInit();
  int16_t r = LANW_Init(job.lwd, CLanwJob::Kind());
  // Each new try starts LANW_Init from the beginning with the changed block, so a converter must
  // leave nothing half open when it reports an existing file.
  while (r == LW_PCEXISTS || r == LW_DOCEXISTS) {
    const int16_t a = job.AskOverwrite(r, 510);
    if (a != 0) break;
    r = LANW_Init(job.lwd, CLanwJob::Kind());
  }
  // Term is not called after a failed Init; the converter has to clean up by itself.
  if (r != 0) return CLanwJob::ResultMessage(r);
  CbPhaseConv();
  for (;;) {
    // A cancel leaves r at 0 or 1, so Term below still runs and its result is what the job
    // reports.
    if (CbIsCancel()) break;
    r = LANW_Conv();
    if (r != 1) break;
    CbStep();
  }
  CbPhaseTerm();
  // Term runs after an error too, to close what is open, but its result is dropped so that the
  // first error is reported.
  if (r < 0) LANW_Term();
  else r = LANW_Term();
  return CLanwJob::ResultMessage(r);
}

uint32_t LanwJobFormat() {
  CLanwJob job;
  // The kind is given directly; what the constructor chose from the program code is not used.
  int16_t r = LANW_Init(job.lwd, LK_FMT);
  if (r != 0) return CLanwJob::ResultMessage(r);
  for (;;) {
    if (CbIsCancel()) break;
    CbSetPos2(LANW_Count());
    r = LANW_Conv();
    if (r != 1) break;
  }
  // Set once more after the loop, since the last Conv may have moved the count.
  CbSetPos2(LANW_Count());
  if (r < 0) LANW_Term();
  else r = LANW_Term();
  return CLanwJob::ResultMessage(r);
}

void RegisterLanwJobs() {
  // The top bits and low byte of a conversion code must have a branch in the CLanwJob constructor,
  // otherwise the job ends with kind 0.
  CodeTblAdd(0x84100008u, &LanwJobConvert);
  CodeTblAdd(0x84000008u, &LanwJobConvert);
  CodeTblAdd(0x8410000Au, &LanwJobConvert);
  CodeTblAdd(0x8400000Au, &LanwJobConvert);
  CodeTblAdd(0x8410000Bu, &LanwJobConvert);
  CodeTblAdd(0x8400000Cu, &LanwJobConvert);
  CodeTblAdd(0x0600002Bu, &LanwJobFormat);
}
