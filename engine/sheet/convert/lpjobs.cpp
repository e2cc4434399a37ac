// The LANPLAN conversion jobs: parameters from the running job's blocks, the existence
// question, the converter's steps with progress and cancel, and the result as a message.
#include "engine/sheet/convert/lpjobs.h"

#include <cstring>
#include <string>

#include "common/codetbl.h"
#include "engine/core/hostcb.h"
#include "engine/core/prmblock.h"
#include "engine/sheet/convert/lp123.h"
#include "engine/sheet/convert/lpcsv.h"
#include "engine/sheet/plan/lpaccess.h"
#include "engine/formats/lotus/wjmerge.h"

// Input and output are separate numberings that overlap: converter result 90 becomes message 85,
// while message 90 stands for result 6. Some results depend on the direction, such as 2, which
// gives 14 or 28.
extern "C" int32_t LpResult(int32_t result, int32_t direction) {
  switch (result) {
    // -1 is a cancel at the existence question, and 100 is a run cancelled between two steps; both
    // end without a message.
    case -1:
    case 0:
    case 100:
      return 0;
    // A further diskette declined: what was converted stays, and the run is a stop.
    case 90:
      return 85;
    case 1:
      return 82;
    case 2:
      return direction == 1 ? 14 : 28;
    case 3:
      return 79;
    case 4:
    case 10:
      return 12;
    case 5:
      return 62;
    case 6:
      return 90;
    case 7:
      return direction == 0 ? 13 : 25;
    case 11:
      return 11;
    case 12:
      return 15;
    case 13:
      return 16;
    case 20:
    case 21:
    case 22:
      return 76;
    case 30:
      return 31;
    case 31:
    case 41:
    case 51:
      return 26;
    case 32:
    case 42:
    case 52:
      return 27;
    case 33:
    case 43:
    case 53:
      return 29;
    case 34:
      return 33;
    case 35:
      return 30;
    case 40:
      return 73;
    case 44:
      return 75;
    case 50:
      return 25;
    default:
      return 54;
  }
}

// Changes text in place, so it needs a writable, terminated string. col and row may be null and
// are set only when the whole address is valid: "ab12" gives column 28, row 12.
extern "C" int16_t ChgXyPos(char* text, int16_t* col, int16_t* row) {
  if (!text) return -6;
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  const char* p = text;
  auto letter = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // Other characters before the first letter are passed over, so "$B3" is read as B3; after that
  // letter they are an error.
  while (*p && !letter(*p)) {
    if (digit(*p)) return -3;
    ++p;
  }
  int letters = 0, digits = 0, c = 0;
  long r = 0;
  for (; *p; ++p) {
    if (letter(*p)) {
      if (digits) return -1;
      if (++letters > 2) return -2;
      // Base 26 with A as 1: AB is 1 * 26 + 2 = 28, and ZZ is 702.
      c = c * 26 + (*p - 64);
    } else if (digit(*p)) {
      if (++digits > 5) return -4;
      r = r * 10 + (*p - '0');
    } else {
      return -5;
    }
  }
  if (!letters || !digits) return -6;
  if (col) *col = int16_t(c);
  // Five digits reach 99999, more than int16_t holds, so larger rows are held at 32767.
  if (row) *row = int16_t(r > 32767 ? 32767 : r);
  return 0;
}

namespace lanplan {

int JobDirection(uint32_t code) { return (code & 0xFF100000u) == 0x83100000u ? 0 : 1; }

namespace {

// Block fields have a fixed width and may fill it without a terminator, so the length is bounded
// by n.
std::string Field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// What every LANPLAN job takes from the blocks.
struct JobFiles {
  uint16_t device = 0;
  std::string lpName;
  std::string pcPath;
};

// The option block may be null, which counts as no PC file. The flag selects both the device and
// the field the sheet name comes from; the PC path is MF either way.
JobFiles Files(const qbnprm_s* p, const optprm_s* o) {
  JobFiles f;
  bool pc = o && o->IBMFLG == '1';
  f.device = pc ? kLpPcFile : p->ID;
  f.lpName = pc ? Field(p->MIF, sizeof p->MIF) : Field(p->IF, sizeof p->IF);
  f.pcPath = Field(p->MF, sizeof p->MF);
  return f;
}

// Answers of the existence question. Any other answer leaves result 2 standing and so ends the
// job.
constexpr int32_t kDeleteAndConvert = 906;
constexpr int32_t kAppend = 907;

// The existence question after an init that found the target: true to try again with the
// open mode the answer set.
bool AskAgain(int32_t* result, int32_t message, uint16_t* openMode) {
  if (CbIsCancel()) {
    *result = -1;
    return false;
  }
  const qbnprm_s* p = CurPrm();
  if (p && p->DM) return false;  // a preset output method: the result stands
  int32_t answer = CbMessage(message);
  if (answer == kDeleteAndConvert) {
    *openMode = 2;
    return true;
  }
  if (answer == kAppend) {
    *openMode = 3;
    return true;
  }
  return false;
}

}  // namespace

// The returned block points into keep, so keep must outlive it and its strings must stay unchanged
// while the converter uses the block.
lpcsvprm CsvParams(uint32_t code, const qbnprm_s* p, const optprm_s* o, JobStrings* keep) {
  lpcsvprm b{};
  JobFiles f = Files(p, o);
  keep->lpName = f.lpName;
  keep->pcPath = f.pcPath;
  b.direction = uint16_t(JobDirection(code));
  b.device = f.device;
  b.lpName = keep->lpName.c_str();
  b.csvPath = keep->pcPath.c_str();
  b.version = p->PV;
  b.quote = p->DQ;
  b.separator = p->SV;
  b.trim = p->SP;
  b.firstRecord = p->SR;
  b.lastRecord = p->ER;
  b.firstCol = 1;
  b.lastCol = 512;
  // Without a preset method the mode is 1, which makes the converter refuse an existing CSV file
  // and so leads to the question.
  b.openMode = p->DM ? p->DM : 1;
  b.endMark = o && o->EOFWRT >= '1' && o->EOFWRT <= '9' ? 1 : 0;
  return b;
}

lp123prm LotusParams(uint32_t code, const qbnprm_s* p, const optprm_s* o, JobStrings* keep) {
  lp123prm b{};
  JobFiles f = Files(p, o);
  keep->lpName = f.lpName;
  keep->pcPath = f.pcPath;
  b.direction = uint16_t(JobDirection(code));
  b.device = f.device;
  b.lpName = keep->lpName.c_str();
  b.wjPath = keep->pcPath.c_str();
  // The version always describes the target: PV for a LANPLAN sheet, WJ for a worksheet.
  b.version = b.direction == 1 ? p->PV : p->WJ;
  b.level = p->KM;
  b.textMode = p->MK;
  // The zero-filled ninth byte terminates an eight-character field, as ChgXyPos requires.
  char first[9] = {}, last[9] = {};
  std::memcpy(first, p->SH, sizeof p->SH);
  std::memcpy(last, p->SO, sizeof p->SO);
  int16_t c1 = 1, r1 = 1, c2 = 512, r2 = 8192;
  // A corner that cannot be read is replaced as a whole: "B" without a row gives A1, not column B.
  if (ChgXyPos(first, &c1, &r1) != 0) c1 = 1, r1 = 1;
  if (ChgXyPos(last, &c2, &r2) != 0) c2 = 512, r2 = 8192;
  b.startCol = uint16_t(c1);
  b.startRow = r1;
  b.endCol = uint16_t(c2);
  b.endRow = r2;
  b.shift = p->HS;
  b.openMode = p->DM ? p->DM : 1;
  b.merge = p->WD == 2 ? 1 : 0;
  return b;
}

uint32_t LotusJob() {
  qbnprm_s* p = CurPrm();
  if (!p) return 54;
  uint32_t code = p->PG;
  int direction = JobDirection(code);
  JobStrings keep;
  lp123prm b = LotusParams(code, p, CurOpt(), &keep);
  CbPhaseInit();
  // Init is repeated as long as it reports an existing target and the answer supplies a new open
  // mode; the other parameters stay as they are.
  int32_t rc = lp123_init(&b);
  while (rc == 2 && AskAgain(&rc, 510, &b.openMode)) rc = lp123_init(&b);
  if (rc == 0) {
    CbPhaseConv();
    for (;;) {
      // A cancel leaves rc at 0 or 100, so the steps below still close the files and the job ends
      // without a message.
      if (CbIsCancel()) break;
      rc = direction == 1 ? wjtolp_xfm() : lptowj_xfm();
      if (rc != 100) break;
      CbStep();
    }
    CbPhaseTerm();
    int32_t term = lp123_term();
    // An error on closing counts only if the conversion itself had none; an earlier failure keeps
    // its own code.
    if ((rc == 0 || rc == 100) && term) rc = term;
    // The merge's own result is not the run's: a worksheet it cannot rewrite stays whole.
    if (direction == 0 && b.merge == 1 && (rc == 0 || rc == 100 || rc == 90)) {
      CbSetComment("罫線最適化中");
      WJ_keicnd(b.wjPath);
    }
  }
  return uint32_t(LpResult(rc, direction));
}

// Same course as LotusJob, without the merge. The question is 511 when the CSV file is the target
// and 510 when the sheet is.
uint32_t CsvJob() {
  qbnprm_s* p = CurPrm();
  if (!p) return 54;
  uint32_t code = p->PG;
  int direction = JobDirection(code);
  JobStrings keep;
  lpcsvprm b = CsvParams(code, p, CurOpt(), &keep);
  CbPhaseInit();
  int32_t rc = lpcsv_init(&b);
  while (rc == 2 && AskAgain(&rc, direction == 0 ? 511 : 510, &b.openMode)) rc = lpcsv_init(&b);
  if (rc == 0) {
    CbPhaseConv();
    for (;;) {
      if (CbIsCancel()) break;
      rc = direction == 1 ? csvtolp_xfm() : lptocsv_xfm();
      if (rc != 100) break;
      CbStep();
    }
    CbPhaseTerm();
    int32_t term = lpcsv_term();
    if ((rc == 0 || rc == 100) && term) rc = term;
  }
  return uint32_t(LpResult(rc, direction));
}

// Both directions of a converter share one function, which takes no argument and finds its
// direction from PG in the current block.
void RegisterJobs() {
  CodeTblAdd(0x83100001u, &LotusJob);
  CodeTblAdd(0x83000001u, &LotusJob);
  CodeTblAdd(0x83100005u, &CsvJob);
  CodeTblAdd(0x83000005u, &CsvJob);
}

}  // namespace lanplan
