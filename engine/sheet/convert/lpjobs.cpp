// The LANPLAN conversion jobs: parameters from the running job's blocks, the existence
// question, the converter's steps with progress and cancel, and the result as a message.
#include "engine/sheet/convert/lpjobs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/codetbl.h"
#include "common/osfile.h"
#include "engine/core/hostcb.h"
#include "engine/core/prmblock.h"
#include "engine/sheet/convert/lp123.h"
#include "engine/sheet/convert/lpcsv.h"
#include "engine/sheet/convert/lpxl.h"
#include "engine/sheet/plan/lpaccess.h"
#include "engine/formats/lotus/wjmerge.h"

extern "C" int32_t LpResult(int32_t result, int32_t direction) {
  switch (result) {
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

namespace {

// An A1 address (letters upper-cased in place): 0 with the column and the row (up to five
// digits), else ChgXyPos's codes.
int ParseXy(char* text, int* col, long* row) {
  if (!text) return -6;
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  const char* p = text;
  auto letter = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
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
      c = c * 26 + (*p - 64);
    } else if (digit(*p)) {
      if (++digits > 5) return -4;
      r = r * 10 + (*p - '0');
    } else {
      return -5;
    }
  }
  if (!letters || !digits) return -6;
  *col = c;
  *row = r;
  return 0;
}

}  // namespace

extern "C" int16_t ChgXyPos(char* text, int16_t* col, int16_t* row) {
  int c = 0;
  long r = 0;
  int rc = ParseXy(text, &c, &r);
  if (rc) return int16_t(rc);
  if (col) *col = int16_t(c);
  if (row) *row = int16_t(r > 32767 ? 32767 : r);
  return 0;
}

// The range check of the engine's parameter check, over the A1 parser: kind 1 a LANPLAN 5
// sheet (512 columns, 8,192 rows), 2 a worksheet (256, 8,192), 3 a workbook (256, 65,536).
extern "C" int32_t ChkHani(int32_t kind, const char* first, const char* last) {
  long maxCol, maxRow;
  switch (kind) {
    case 1: maxCol = 512; maxRow = 8192; break;
    case 2: maxCol = 256; maxRow = 8192; break;
    case 3: maxCol = 256; maxRow = 65536; break;
    default: return 0;
  }
  int c[2] = {};
  long r[2] = {};
  const char* in[2] = {first, last};
  for (int i = 0; i < 2; ++i) {
    if (!in[i]) return 0;
    // The caller's texts stay as they are: the parser upper-cases a copy.
    char copy[64] = {};
    std::strncpy(copy, in[i], sizeof copy - 1);
    if (ParseXy(copy, &c[i], &r[i]) != 0) return 0;
    if (c[i] < 1 || c[i] > maxCol || r[i] < 1 || r[i] > maxRow) return 0;
  }
  return c[0] <= c[1] && r[0] <= r[1] ? 1 : 0;
}

namespace lanplan {

int JobDirection(uint32_t code) { return (code & 0xFF100000u) == 0x83100000u ? 0 : 1; }

namespace {

std::string Field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// What every LANPLAN job takes from the blocks.
struct JobFiles {
  uint16_t device = 0;
  std::string lpName;
  std::string pcPath;
};

JobFiles Files(const qbnprm_s* p, const optprm_s* o) {
  JobFiles f;
  bool pc = o && o->IBMFLG == '1';
  f.device = pc ? kLpPcFile : p->ID;
  f.lpName = pc ? Field(p->MIF, sizeof p->MIF) : Field(p->IF, sizeof p->IF);
  f.pcPath = Field(p->MF, sizeof p->MF);
  return f;
}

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
  b.version = b.direction == 1 ? p->PV : p->WJ;
  b.level = p->KM;
  b.textMode = p->MK;
  char first[9] = {}, last[9] = {};
  std::memcpy(first, p->SH, sizeof p->SH);
  std::memcpy(last, p->SO, sizeof p->SO);
  int16_t c1 = 1, r1 = 1, c2 = 512, r2 = 8192;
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
  int32_t rc = lp123_init(&b);
  while (rc == 2 && AskAgain(&rc, 510, &b.openMode)) rc = lp123_init(&b);
  if (rc == 0) {
    CbPhaseConv();
    for (;;) {
      if (CbIsCancel()) break;
      rc = direction == 1 ? wjtolp_xfm() : lptowj_xfm();
      if (rc != 100) break;
      CbStep();
    }
    CbPhaseTerm();
    int32_t term = lp123_term();
    if ((rc == 0 || rc == 100) && term) rc = term;
    // The merge's own result is not the run's: a worksheet it cannot rewrite stays whole.
    if (direction == 0 && b.merge == 1 && (rc == 0 || rc == 100 || rc == 90)) {
      CbSetComment("罫線最適化中");
      WJ_keicnd(b.wjPath);
    }
  }
  return uint32_t(LpResult(rc, direction));
}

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


lpxlprm ExcelParams(uint32_t code, const qbnprm_s* p, const optprm_s* o, JobStrings* keep) {
  lpxlprm b{};
  JobFiles f = Files(p, o);
  keep->lpName = f.lpName;
  keep->pcPath = f.pcPath;
  keep->sheet = Field(p->SN, sizeof p->SN);
  // 0x01 names every sheet (the record jobs' list); one LANPLAN sheet reads the first.
  if (!keep->sheet.empty() && keep->sheet[0] == 0x01) keep->sheet.clear();
  b.direction = uint16_t(JobDirection(code));
  b.device = f.device;
  b.lpName = keep->lpName.c_str();
  b.xlPath = keep->pcPath.c_str();
  b.sheet = keep->sheet.c_str();
  b.format = b.direction == 0 ? uint16_t(p->EV + 2) : uint16_t(p->PV == 1 ? 1 : 2);
  char first[9] = {}, last[9] = {};
  std::memcpy(first, p->SH, sizeof p->SH);
  std::memcpy(last, p->SO, sizeof p->SO);
  int16_t c1 = 1, r1 = 1, c2 = 512, r2 = 16384;
  if (ChgXyPos(first, &c1, &r1) != 0) c1 = 1, r1 = 1;
  if (ChgXyPos(last, &c2, &r2) != 0) c2 = 512, r2 = 16384;
  b.startCol = uint16_t(c1);
  b.startRow = r1;
  b.endCol = uint16_t(c2);
  b.endRow = r2;
  b.openMode = p->DM ? p->DM : 1;
  b.shift = p->HS;
  b.valueMode = p->MK == 1 ? 1 : 0;
  return b;
}

namespace {

// The LANPLAN-to-Excel export's first answer and sheet names, from pass 0 of entry 1 to the
// last pass of the last entry. The list holds one name for every entry of the list.
struct ExcelList {
  std::vector<std::string> names;
  std::vector<const char*> pointers;
  int32_t first = 0;
};
std::unique_ptr<ExcelList> g_excel;

// Readers refuse a workbook with an empty sheet name or the same name twice: an entry
// without a name is "Sheet" and its number, a repeated name gets "(2)", "(3)" ...
const char* const* SheetNames() {
  std::vector<std::string>& names = g_excel->names;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) names[i] = "Sheet" + std::to_string(i + 1);
    const std::string base = names[i];
    auto taken = [&](const std::string& n) {
      for (size_t j = 0; j < i; ++j)
        if (names[j] == n) return true;
      return false;
    };
    for (int k = 2; taken(names[i]); ++k) names[i] = base + "(" + std::to_string(k) + ")";
  }
  g_excel->pointers.clear();
  for (const std::string& n : g_excel->names) g_excel->pointers.push_back(n.c_str());
  g_excel->pointers.push_back(nullptr);
  return g_excel->pointers.data();
}

bool FileThere(const char* path) {
  osfile::Handle h = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  osfile::Close(h);
  return true;
}

// A step loop with the progress bar following the converter's counter.
template <typename Step>
int32_t Steps(Step step, const char* secondComment) {
  int32_t rc = 0, before = 0;
  CbSetPos(0);
  while (!CbIsCancel()) {
    int32_t no = GetRecNo();
    if (no < before) CbSetPos(0);
    rc = step();
    int32_t after = GetRecNo();
    if (secondComment && after < no) CbSetComment(secondComment);
    CbSetPos(after);
    before = after;
    if (rc != 100) break;
  }
  return rc;
}

uint32_t ExcelPass0(lpxlprm& b, int32_t entry, int32_t count) {
  if (entry == 1) {
    g_excel = std::make_unique<ExcelList>();
    if (b.openMode != 2 && FileThere(b.xlPath)) {
      int32_t rc = 2;
      uint16_t mode = b.openMode;
      if (AskAgain(&rc, 510, &mode)) rc = 0;
      g_excel->first = rc;
      b.openMode = mode;
    }
  }
  if (!g_excel) return 54;
  g_excel->names.resize(size_t(std::max(count, entry)));
  g_excel->names[size_t(entry - 1)] = b.sheet ? b.sheet : "";
  if (g_excel->first != 0) return uint32_t(LpResult(g_excel->first, 0));
  CbSetComment("ﾜｰｸﾌｧｲﾙへの変換 初期処理");
  int32_t rc = LpXlInit(&b, int16_t(entry == 1 ? 0 : 1));
  if (rc == 0) {
    CbPhaseConv();
    rc = Steps([] { return int32_t(LpToTmp()); }, nullptr);
    CbPhaseTerm();
    int32_t term = LpTmpTerm(&b);
    if (rc == 0 || rc == 90 || rc == 100) {
      rc = term;
      if (rc == 0 && XlRowsConverted() == 0) rc = 6;
    }
  } else {
    LpTmpTerm(&b);
  }
  return uint32_t(LpResult(rc, 0));
}

uint32_t ExcelPass1(lpxlprm& b, int32_t entry, int32_t count) {
  CbSetComment("Excelへの変換 初期処理");
  int32_t rc = 0;
  if (g_excel && g_excel->first == 0) {
    rc = TmpXlInit(&b, SheetNames(), int16_t(entry));
    if (rc == 0) {
      CbPhaseConv();
      rc = Steps([] { return int32_t(TempToXl()); }, nullptr);
      CbPhaseTerm();
    }
    if (entry == count && CbIsCancel()) XlDropExport();
    int32_t term = TmpXlTerm(&b, int16_t(entry == count));
    if (rc == 0 || rc == 90 || rc == 100) rc = term;
  }
  return uint32_t(LpResult(rc, 0));
}

}  // namespace

uint32_t ExcelOutJob(int32_t entry, int32_t count, int32_t pass) {
  qbnprm_s* p = CurPrm();
  if (!p) return 54;
  JobStrings keep;
  lpxlprm b = ExcelParams(p->PG, p, CurOpt(), &keep);
  const bool last = entry >= count;
  uint32_t r = 0;
  if (pass == 0) {
    CbPhaseInit();
    r = ExcelPass0(b, entry, count);
    // No pass 1 follows a cancel nor a failed last entry: the work files end here.
    if (CbIsCancel() || (last && r != 0)) {
      XlDropExport();
      g_excel.reset();
    }
  } else if (pass == 2) {
    if (last) XlDropExport();
    TmpXlTerm(&b, int16_t(last));
  } else {
    r = ExcelPass1(b, entry, count);
  }
  if (pass != 0 && last) g_excel.reset();
  return r;
}

uint32_t ExcelInJob() {
  qbnprm_s* p = CurPrm();
  if (!p) return 54;
  JobStrings keep;
  lpxlprm b = ExcelParams(p->PG, p, CurOpt(), &keep);
  CbPhaseInit();
  int32_t rc = LpXlInit(&b, 0);
  while (rc == 2 && AskAgain(&rc, 510, &b.openMode)) rc = LpXlInit(&b, 0);
  if (rc == 0) {
    CbSetComment("ﾜｰｸﾌｧｲﾙへの変換");
    CbPhaseConv();
    rc = Steps([] { return int32_t(XlToLp()); }, "LANPLANへの変換");
    CbPhaseTerm();
  }
  int32_t term = LpXlTerm();
  if (rc == 0 || rc == 90 || rc == 100) rc = rc == 90 ? 90 : term;
  return uint32_t(LpResult(rc, 1));
}

void RegisterJobs() {
  CodeTblAdd(0x83100001u, &LotusJob);
  CodeTblAdd(0x83000001u, &LotusJob);
  CodeTblAdd(0x83100005u, &CsvJob);
  CodeTblAdd(0x83000005u, &CsvJob);
  CodeTblAdd(0x83100002u, &ExcelOutJob);
  CodeTblAdd(0x83000002u, &ExcelInJob);
}

}  // namespace lanplan
