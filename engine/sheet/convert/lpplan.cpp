// The cell reader of the automation macros: PlanBegin, PlanGet until the end, PlanWidth,
// PlanCounter and PlanEnd. A LANPLAN source is converted into the cell records of a work
// file (the first pass of the LANPLAN-to-Excel converter, Excel 95 forms) and handed out as
// text; any other source is an office-computer record file, read by the record converter's
// cell reader (IbGet*). Progress and cancel go to the main program as message 5892.
#include "engine/sheet/convert/lpplan.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "engine/core/bridge.h"
#include "engine/core/engine_state.h"
#include "engine/core/jobrun.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"
#include "engine/formats/biff/xl.h"
#include "engine/datafile/excel/xlconv.h"
#include "engine/datafile/recjob.h"
#include "engine/sheet/convert/lpjobs.h"
#include "engine/sheet/convert/lpxl.h"
#include "engine/sheet/formula/formula.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpfile.h"
#include "platterlib/record/record.h"

namespace {

constexpr int kTextRoom = 258;  // the caller's text, as IbGet's

// The main program's answer to a step (0 when it cannot be reached).
uint32_t Step(uint32_t w) {
  xfm::EngineState& s = xfm::St();
  if (!s.mainKnown) {
    std::unique_ptr<char[]> dir(GetZelkPath());
    const std::string main = dir ? std::string(dir.get()) + "\\Zelk32.EXE" : std::string();
    if (!xfm::Sys().FindMain(s.className, main)) return 0;
    s.mainKnown = true;
  }
  return xfm::Sys().SendMain(xfm::kMsgPlanStep, w, 0);
}

// The reader's state from PlanBegin to PlanEnd.
struct Reader {
  bool lanplan = false;  // the source of PlanBegin: a LANPLAN sheet, else a record file
  bool open = false;
  lanplan::JobStrings keep;
  std::string book;
  lpxlprm prm{};
  std::vector<uint8_t> rec;
  // The record-file side.
  std::unique_ptr<ibxfmprm_s> ib;
  std::unique_ptr<xlsprm_s> xls;
};
Reader g;

}  // namespace

// ---------------------------------------------------------------------------------------
// The LANPLAN side

extern "C" int16_t LpGetInit(const lpxlprm* prm) {
  int16_t rc = LpXlInit(prm, 0);
  if (rc) return rc;
  g.rec.assign(4096, 0);
  SetMode95(1);
  return 0;
}

extern "C" int16_t LpGetInit2(void) {
  int16_t rc = LpToTmp();
  if (rc == 100) return 100;
  if (rc != 0) return rc;
  if (lanplan::XlRowsOfEntry() == 0) return 6;
  return lanplan::XlWorkRewind();
}

extern "C" int16_t LpGet(int32_t* column, int32_t* row, char* text, PlanCellAttr* attr) {
  if (text) text[0] = 0;
  if (g.rec.empty()) return 21;
  for (;;) {
    uint16_t type = 0, len = 0;
    int16_t got = Tmp_Read2(&type, &len);
    if (got == 1) return 0;
    if (got != 0 || len > g.rec.size() || Tmp_Read3(g.rec.data(), int16_t(len)) != 0) return 21;
    const uint8_t* d = g.rec.data();
    if (len < 6) continue;  // a STRING record (a formula's text result) names no cell
    const uint16_t rw = uint16_t(byteorder::GetLe16(d)), c = uint16_t(byteorder::GetLe16(d + 2));
    const XlXfNode* xf = GetXlXfTbl(int16_t(byteorder::GetLe16(d + 4)));
    PlanCellAttr a{};
    if (xf) {
      a.top = xf->top;
      a.left = xf->left;
      a.bottom = xf->bottom;
      a.right = xf->right;
      a.position = xf->align ? xf->align : 1;
    }
    std::string out;
    bool give = false;
    switch (type & 0xFF) {
      case 0x01:  // blank: only with its format
        give = xf != nullptr;
        break;
      case 0x03:
        if (len >= 14) {
          double v;
          std::memcpy(&v, d + 6, 8);
          char b[kTextRoom];
          std::snprintf(b, sizeof b, "%f", v);
          out = b;
          give = true;
        }
        break;
      case 0x04: {
        if (len < 8) break;
        const size_t n = std::min<size_t>(byteorder::GetLe16(d + 6), len - 8u);
        if (n == 0) break;
        out.assign(reinterpret_cast<const char*>(d + 8), n);
        a.text = 1;
        give = true;
        break;
      }
      case 0x06: {
        if (len < 22) break;
        const size_t tl = std::min<size_t>(byteorder::GetLe16(d + 20), len - 22u);
        char b[1024];
        int16_t bn = int16_t(sizeof b);
        if (xlsikdmp(int16_t(c), int16_t(rw), d + 22, int16_t(tl), b, &bn) == 0) {
          out = "=" + std::string(b, strnlen(b, size_t(bn)));
          give = true;
        } else {
          give = xf != nullptr;
        }
        break;
      }
      default:
        break;
    }
    if (!give) continue;
    if (column) *column = c;
    if (row) *row = rw;
    if (attr) *attr = a;
    if (text) {
      const int n = lanplan::CutOnCharacter(out.data(), int(out.size()), kTextRoom - 1);
      std::memcpy(text, out.data(), size_t(n));
      text[n] = 0;
    }
    return 100;
  }
}

extern "C" int16_t LpGetTerm(void) {
  lanplan::XlDropExport();
  g.rec.clear();
  SetMode95(0);
  return 0;
}

extern "C" int16_t LpGetWidth(int16_t column) {
  const uint8_t* w = lanplan::XlWidths();
  if (!w || column < 0 || column > 255) return 8;
  return w[column];
}

// ---------------------------------------------------------------------------------------
// The record-file side

namespace lanplan {

void PlanRecPrm(const qbnprm_s* p, const optprm_s* o, ibxfmprm_s* prm) {
  datafile::BuildRecPrm(p, o, prm);
  // The reader fills no special-kanji codes, end mark or directory hint; a LANFILE file
  // keeps its own kanji code; and the output mode's 3 and 4 change places whatever the
  // direction (a job does so only from PC to office computer).
  prm->gaijiofc = prm->gaijidos = prm->gaijimode = 0;
  prm->endmark = 0;
  prm->lfdirindex = 0;
  prm->kanji = char('0' + p->KC % 10);
  uint8_t dm = p->DM == 0 ? 1 : p->DM;
  if (dm == 3) dm = 4;
  else if (dm == 4) dm = 3;
  prm->outmode = dm;
}

}  // namespace lanplan

extern "C" uint32_t IbPlanBegin(void) {
  const qbnprm_s* p = GetPrmBlock();
  const optprm_s* o = GetOptBlock();
  if (!p || !o) return 54;
  g.ib = std::make_unique<ibxfmprm_s>();
  g.xls = std::make_unique<xlsprm_s>();
  std::memset(g.xls.get(), 0, sizeof *g.xls);
  lanplan::PlanRecPrm(p, o, g.ib.get());
  Step(1);
  Step(2);
  Step(4);
  ibm_drvmod_set(1, int16_t(o->PTOS_HDD == '1' ? 1 : 0), o->HDD_NO);
  int16_t r = IbGetInit(g.ib.get(), g.xls.get());
  g.open = true;
  if (r == 0) {
    while ((r = IbGetInit2()) == 1) {
      Step(3);
      if (Step(6)) return 85;
    }
  }
  Step(7);
  if (r == 0 && g.ib->convcount == 0) r = 1406;
  if (r == 0) {
    Step(2);
    Step(5);
  }
  return RecJobResult(r);
}

extern "C" uint32_t IbPlanGet(int32_t* column, int32_t* row, char* text) {
  if (Step(6)) return 85;
  int16_t r = IbGet(column, row, text);
  return r == 0 || r == 1 ? uint32_t(r) : RecJobResult(r);
}

extern "C" uint32_t IbPlanEnd(void) {
  if (g.open) IbGetTerm();
  g.open = false;
  g.ib.reset();
  g.xls.reset();
  Step(9);
  return 0;
}

extern "C" int32_t IbPlanWidth(int32_t column) { return IbGetWidth(int16_t(column)); }

// ---------------------------------------------------------------------------------------
// The calls of the automation library

extern "C" uint32_t PlanBegin(void) {
  const qbnprm_s* p = GetPrmBlock();
  const optprm_s* o = GetOptBlock();
  if (!p || !o) return 54;
  if (g.open) PlanEnd();
  g.lanplan = (p->PG & 0x0F000000u) == 0x03000000u;
  if (!g.lanplan) return IbPlanBegin();
  g.prm = lanplan::ExcelParams(p->PG, p, o, &g.keep);
  g.book = xfm::InFolder(xfm::JobRun::Current().TempFolder(), "ZelkTEMP.XLS");
  g.keep.sheet = "Sheet1";
  g.prm.direction = 0;
  g.prm.xlPath = g.book.c_str();
  g.prm.sheet = g.keep.sheet.c_str();
  g.prm.openMode = 2;
  g.prm.format = 5;
  Step(1);
  Step(2);
  Step(4);
  ibm_drvmod_set(1, int16_t(o->PTOS_HDD == '1' ? 1 : 0), o->HDD_NO);
  g.open = true;
  int16_t rc = LpGetInit(&g.prm);
  if (rc == 0) {
    while ((rc = LpGetInit2()) == 100) {
      Step(3);
      if (Step(6)) return 85;
    }
  }
  if (rc) return uint32_t(LpResult(rc, 0));
  Step(2);
  Step(5);
  return 0;
}

extern "C" uint32_t PlanGet(int32_t* column, int32_t* row, char* text, PlanCellAttr* attributes) {
  if (!g.lanplan) {
    if (attributes) *attributes = PlanCellAttr{};
    return IbPlanGet(column, row, text);
  }
  if (Step(6)) return 85;
  int16_t rc = LpGet(column, row, text, attributes);
  if (rc == 0) return 0;
  if (rc == 100) return 1;
  return uint32_t(LpResult(rc, 0));
}

extern "C" uint32_t PlanEnd(void) {
  if (!g.lanplan) return IbPlanEnd();
  int16_t rc = g.open ? LpGetTerm() : 0;
  g.open = false;
  xfm::Sys().RemoveFile(g.book);
  g.book.clear();
  Step(9);
  return uint32_t(LpResult(rc, 0));
}

extern "C" uint32_t PlanCounter(void) { return Step(3); }

extern "C" int32_t PlanWidth(int32_t column) {
  if (!g.lanplan) return IbPlanWidth(column);
  return LpGetWidth(int16_t(column));
}

extern "C" uint32_t PlanInput(void) { return xfm::RunInMain(0x24000000u, false); }
