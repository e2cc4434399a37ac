// The parameter check: the first bad field of a filled set of blocks, with its control id.
// Some fields are normalised on the way, so it works on the real blocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/pathutil.h"
#include "engine/core/engine_state.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"
#include "engine/xfm_wiring.h"

using namespace xfm;

namespace {
// Both ends belong to the range.
bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool Wild(const char* f, size_t w) { return IsWild(Field(f, w)); }
bool IsAllMark(const char* f) { return f[0] == 0x01 && f[1] == 0; }

// A drive code names a drive of the device list: a diskette drive itself, or a PTOS
// volume (0-3) of the hard disk chosen in the options.
bool DriveOk(uint16_t d, const optprm_s* o) {
  // A zero high half of the low byte marks a volume code: 0x02 is volume 2, while 0x90 is not a
  // volume.
  const bool ptos = (d & 0xF0) == 0;
  if (ptos && (o->PTOS_HDD == '0' || d > 3)) return false;
  // The list ends at the first zero or after 64 entries; without a list no drive passes.
  const uint16_t* list = Sys().DevList2();
  for (int i = 0; list && i < 64 && list[i]; ++i) {
    bool diskette = (list[i] & 0xF0) == 0x90;
    if (!ptos && diskette && (list[i] & 0xFF) == d) return true;
    // A volume code is not in the list itself. It passes when the hard disk from the options is
    // there, so volumes 0 to 3 give the same answer.
    if (ptos && !diskette && list[i] == o->HDD_NO) return true;
  }
  return false;
}

// Accepts four characters of any kind followed by exactly six digits: "ABCD000123" passes,
// "ABCD123" does not.
bool DocNameOk(const char* bn) {
  std::string s = Field(bn, 11);
  if (s.size() < 4) return false;
  std::string digits = s.substr(4);
  if (digits.size() != 6) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", std::atoi(digits.c_str()));
  return digits == buf;
}

// The name is upper-cased first, so ".mlt" counts as well.
bool EndsWithMlt(const char* ff) {
  std::string s = Upper(Field(ff, 256));
  return s.size() >= 4 && s.compare(s.size() - 4, 4, ".MLT") == 0;
}
}  // namespace

// The cell range check of the spreadsheet converters (0: the range is good). Served by the
// spreadsheet layer, installed at the engine's start-up; without it every range passes.
uint32_t (*g_ChkHani)(int32_t sheetKind, const char* first, const char* last) = nullptr;

// Runs the numbered tests in order and returns the message number of the first that fails, or 0.
// Each test stores its control id before it checks, so on failure ctl names the bad field; after
// success it only holds the last id tried. The order decides which of several bad fields is
// reported.
extern "C" uint32_t CheckParam(qbnprm_s* P, optprm_s* O, filprm_s* F, lfselprm* LF, lwselprm* LW,
                               uint32_t* ctlId) {
  xfm::StartEngine();
  // Takes the ids when the caller passes no ctlId.
  uint32_t dummy = 0;
  uint32_t& ctl = ctlId ? *ctlId : dummy;
  const uint32_t code = P->PG, fam = JobFamily(code), low = JobLow(code);
  // Keeps the top 12 bits, so 0x8710000F gives 0x87100000 and 0x81100003 gives 0x81100000, which
  // differs from 0x81000000.
  const uint32_t fd = code & 0xFF100000u;
  const bool exp = JobIsExport(code);
  // An IBMFLG other than '0' or '1' makes both false, and the tests of both groups are skipped.
  const bool standard = O->IBMFLG == '0', comm = O->IBMFLG == '1';
// The do-while makes the macro a single statement, which the unbraced if and else around the KC
// test need.
#define FAIL_IF(cond, msg) \
  do {                     \
    if (cond) return msg;  \
  } while (0)

  // 1
  if ((fam == 1 || fam == 7 || fam == 3 || fam == 5 || In(low, 0x21, 0x2a) || In(low, 0x41, 0x45) ||
       In(low, 0x61, 0x65)) && standard) {
    ctl = 5000;
    FAIL_IF(!DriveOk(P->ID, O), 285);
  }
  // 2
  if ((fam == 1 || fam == 7 || fam == 3 || In(low, 0x22, 0x27)) && standard) {
    ctl = 5001;
    // More than one selected file in an import resets the selection count here, in the caller's
    // block, before the name is tested.
    if (!exp && low != 0x26 && F->selCount > 1) F->selCount = 0;
    // An import outside 0x22 to 0x27 may leave the name empty.
    FAIL_IF(IsEmptyText(P->IF) && (In(low, 0x22, 0x27) || exp), 243);
  }
  // 3
  if (fam == 7 && low == 0x0f && standard) {
    ctl = 5006;
    FAIL_IF(IsEmptyText(P->CF), 243);
  }
  // 4
  if (fam == 1 || fam == 7 || code == 0x8500000du || low == 0x22) {
    ctl = 5002;
    if (code == 0x8500000du) FAIL_IF(P->KC != 1 && P->KC != 2, 286);
    else FAIL_IF(P->KC > 9, 286);
  }
  const bool t5 = (fd == 0x81000000u || low == 0x27) && standard;
  const bool t6 = fd == 0x87100000u && low == 0x0f && standard;
  if (t5) {
    ctl = 5003;
    FAIL_IF(!In(P->IR, 1, 8192), 240);
  }
  if (t6) {
    ctl = 12200;
    FAIL_IF(!In(P->y2kRecLen, 1, 8192), 240);
  }
  if (t5) {
    ctl = 5004;
    // A block must hold at least one record: with IR 256, an IB of 1024 passes and 128 gives 241.
    FAIL_IF(!In(P->IB, 1, 8192) || P->IB < P->IR, 241);
  }
  if (t6) {
    ctl = 12201;
    FAIL_IF(!In(P->y2kBlkLen, 1, 8192) || P->y2kBlkLen < P->y2kRecLen, 241);
  }
  // 9, 10
  if ((low == 0x24 || low == 0x29) && standard) {
    ctl = 5005;
    FAIL_IF(!DriveOk(P->CD, O), 285);
  }
  if (low == 0x24) {
    ctl = 5006;
    FAIL_IF(IsEmptyText(P->CF), 243);
  }
  // 11-13
  if (fam == 2 && standard) {
    ctl = 5100;
    FAIL_IF(!DriveOk(P->FD, O), 285);
  }
  if (fam == 2) {
    ctl = 5101;
    if (!exp && LF->selCount > 1) LF->selCount = 0;
    FAIL_IF(IsEmptyText(P->DN), 243);
  }
  if (fam == 2 && standard) {
    ctl = 5102;
    FAIL_IF(!DriveOk(P->PD, O), 285);
  }
  // 14, 15
  if ((fam == 4 || low == 0x2b) && standard) {
    ctl = 5300;
    FAIL_IF(!DriveOk(P->BD, O), 285);
  }
  if (fam == 4) {
    ctl = 5301;
    if (exp) {
      FAIL_IF(IsEmptyText(P->BN), 243);
    } else {
      if (LW->selCount > 1) LW->selCount = 0;
      // The strict form of the name is asked only of imports; an export just needs some name.
      FAIL_IF(!DocNameOk(P->BN), 253);
    }
  }
  // 16-18
  if ((low == 0x0d || In(low, 0x41, 0x45)) && standard) {
    ctl = 5400;
    FAIL_IF(IsEmptyText(P->SF), 243);
  }
  if (low == 0x0d || low == 0x42 || low == 0x43) {
    ctl = 5401;
    if (!exp && F->selCount > 1) F->selCount = 0;
    FAIL_IF(IsEmptyText(P->SM) && (exp || low == 0x42 || low == 0x43), 243);
  }
  if (low == 0x0e || low == 0x62 || low == 0x63) {
    ctl = 5402;
    if (!exp && F->selCount > 1) F->selCount = 0;
    FAIL_IF(IsEmptyText(P->BF) && (exp || low == 0x62 || low == 0x63), 243);
  }
  // 19-24
  if (comm) {
    ctl = 5500;
    FAIL_IF(IsEmptyText(P->MIF), 243);
    // Wildcards are refused here for families 2 and 4 only.
    FAIL_IF((fam == 2 || fam == 4) && Wild(P->MIF, 256), 249);
  }
  if (fam == 2 && comm) {
    ctl = 5503;
    FAIL_IF(IsEmptyText(P->MDN), 243);
    FAIL_IF(Wild(P->MDN, 256), 249);
  }
  const bool t21 = (fam == 1 || fam == 7) && comm;
  const bool t22 = fam == 7 && low == 0x0f && comm;
  if (t21) {
    ctl = 5506;
    FAIL_IF(!In(P->MIR, 1, 8192), 240);
  }
  if (t22) {
    ctl = 5509;
    FAIL_IF(!In(P->y2kMiRecLen, 1, 8192), 240);
  }
  if (t21) {
    ctl = 5507;
    FAIL_IF(!In(P->MIB, 1, 8192) || P->MIB < P->MIR, 241);
  }
  if (t22) {
    ctl = 5510;
    FAIL_IF(!In(P->y2kMiBlkLen, 1, 8192) || P->y2kMiBlkLen < P->y2kMiRecLen, 241);
  }
  // 25, 26
  if ((code & 0x80000000u) && fam != 7) {
    ctl = 6000;
    FAIL_IF(IsEmptyText(P->MF), 243);
    // A wildcard in MF passes unless the job is of the 0x82000000 group or its low part is 2 or 3.
    FAIL_IF(Wild(P->MF, 256) && (fd == 0x82000000u || low == 2 || low == 3), 249);
  }
  if (((fam == 1 || fam == 7) && (In(low, 1, 7) || low == 0x0f)) || (low == 0x22 && P->TM == 2)) {
    ctl = 6001;
    FAIL_IF(IsEmptyText(P->FF), 243);
    // Tested before the wildcard, so "A*.MLT" with low part 3 reports 294 and not 249.
    FAIL_IF(low == 3 && EndsWithMlt(P->FF), 294);
    FAIL_IF(Wild(P->FF, 256), 249);
  }
  // 27, 28: "every sheet" means nothing in an export.
  if (low == 2) {
    ctl = 6204;
    if (exp && IsAllMark(P->SN)) std::memset(P->SN, 0, sizeof P->SN);
    FAIL_IF(!exp && IsEmptyText(P->SN), 243);
    // An export's mark has been cleared by now, so this can only stop an import.
    FAIL_IF(fam == 2 && IsAllMark(P->SN), 249);
  }
  if (low == 3) {
    ctl = 6300;
    if (exp && IsAllMark(P->TBL)) std::memset(P->TBL, 0, sizeof P->TBL);
    FAIL_IF(!exp && IsEmptyText(P->TBL), 243);
    FAIL_IF(fam == 2 && IsAllMark(P->TBL), 249);
  }
  // 29-34
  if (low == 7) {
    ctl = 6700;
    FAIL_IF(!In(P->MR, 1, 8192), 240);
  }
  if (code == 0x84000008u) {
    ctl = 6817;
    FAIL_IF(!In(P->MG, 1, 99), 287);
    ctl = 6818;
    FAIL_IF(!In(P->PL, 1, 75), 288);
    ctl = 6819;
    FAIL_IF(P->TS > 99, 289);
    ctl = 6820;
    FAIL_IF(P->LS > 99, 289);
  }
  if (low == 0x25) {
    ctl = 9007;
    FAIL_IF(IsEmptyText(P->NF), 243);
  }
  if (low == 0x27) {
    ctl = 9008;
    // The cast turns a negative count such as -1 into 4294967295, so the upper limit refuses it
    // too.
    FAIL_IF(P->RC == 0 || static_cast<uint32_t>(P->RC) > 999999u, 290);
  }
  if (low == 0x45) {
    ctl = 9016;
    FAIL_IF(!In(P->SC, 4, 65535), 291);
  }
  if (low == 0x65) {
    ctl = 9017;
    FAIL_IF(!In(P->SS, 78, 32767), 292);
  }
  // 35-38
  if (fam == 1 || fam == 7 || fam == 2 || fam == 5 || (fam == 3 && low == 5)) {
    ctl = 10100;
    // Both numbers lie within 1 to 999999 and the end may equal the start; 10 to 5 gives 251.
    FAIL_IF(P->SR < 1 || P->ER < 1 || P->ER < P->SR || P->SR > 999999 || P->ER > 999999, 251);
  }
  if (fam == 3 && (low == 1 || low == 2)) {
    ctl = 10104;
    // Exports pass 1, imports pass 2 for low part 1 and 3 for low part 2.
    int32_t kind = exp ? 1 : low == 1 ? 2 : 3;
    // Whatever non-zero value the range check returns, the caller sees 173.
    FAIL_IF(g_ChkHani && g_ChkHani(kind, P->SH, P->SO) != 0, 173);
  }
  if (low == 0x22) {
    ctl = 11401;
    FAIL_IF(P->BR < 1, 245);
  }
  if (low == 0x2b) {
    ctl = 11500;
    // The page pads a short name with blanks to 4 characters: only a blank with a
    // character after it is inside the name.
    size_t vnLen = strnlen(P->VN, sizeof P->VN);
    while (vnLen > 0 && P->VN[vnLen - 1] == ' ') --vnLen;
    // "AB  " is cut to length 2 and passes; "A B " is cut to 3 and its inner blank gives 252. An
    // all-blank name has length 0 and passes.
    FAIL_IF(std::memchr(P->VN, ' ', vnLen) != nullptr, 252);
  }
  // 39
  if (code & 0x80000000u) {
    ctl = 10106;
    // These groups accept DM 3 and DM 4. The codes listed below accept 3 but not 4: 0x81100003
    // falls under 0x81100000, so 4 has already been refused when the list is reached.
    const bool appendable = fd == 0x82000000u || fd == 0x81000000u || fd == 0x87100000u;
    FAIL_IF(P->DM == 4 && !appendable, 295);
    const uint32_t stream[] = {0x81100003u, 0x81100005u, 0x81100006u, 0x81100007u, 0x81100008u,
                               0x82100003u, 0x82100005u, 0x82100006u, 0x82100007u, 0x83100005u};
    for (uint32_t c : stream)
      if (c == code) return 0;
    FAIL_IF(P->DM == 3 && !appendable, 295);
  }
#undef FAIL_IF
  return 0;
}
