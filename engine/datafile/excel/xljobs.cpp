// The MS-Excel jobs of the record files: the import of one sheet and the export of a whole
// conversion list into one workbook in two passes.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/hostcb.h"
#include "engine/core/xfm.h"
#include "engine/datafile/excel/xlconv.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/session.h"
#include "engine/core/jobrun.h"

namespace {

constexpr size_t kSheetSlots = 512;

// The export's list of sheet names and the first entry's answer, from pass 0 entry 1 to
// the last entry of pass 1 or 2.
struct XlOutList {
  std::vector<std::array<char, 33>> names;
  std::vector<const char*> pointers;
  int16_t answer = 0;
};
struct OutListPart {
  std::unique_ptr<XlOutList> list;
};
std::unique_ptr<XlOutList>& List() { return xfm::JobRun::Current().Part<OutListPart>().list; }

const char* const* SheetNames() {
  List()->pointers.clear();
  for (const auto& n : List()->names) List()->pointers.push_back(n.data());
  List()->pointers.push_back(nullptr);
  return List()->pointers.data();
}

uint32_t PassZero(CRecJob& job, int32_t entry) {
  ibxfmprm_s* prm = job.prm;
  if (entry == 1) {
    List() = std::make_unique<XlOutList>();
    if (prm->outmode != 2 && xfm::Sys().FileExists(prm->pcpath))
      List()->answer = job.AskRetry(datafile::XR_PCEXISTS, 510);
  }
  if (!List()) return 999;
  if (entry >= 1 && size_t(entry) <= kSheetSlots) {
    if (List()->names.size() < size_t(entry)) List()->names.resize(size_t(entry), {});
    std::memcpy(List()->names[size_t(entry) - 1].data(), job.xls->keys, 32);
  }
  if (List()->answer != 0) return RecJobResult(List()->answer);
  CbSetComment("ﾜｰｸﾌｧｲﾙへの変換 初期処理");
  int16_t r = ExcelInit(0, prm, job.xls, entry != 1);
  bool refused = false;
  if (r == 0) {
    CbPhaseConv();
    while (CbIsCancel() == 0) {
      r = IBtoXL_Xfm(prm, job.xls);
      if (r == 1) CbSetPos(prm->reccount);
      if (r == datafile::XR_NEXTVOL) {
        r = job.AskVolume(r);
        refused = r == 1401;
      }
      if (r != 1) break;
    }
    if (r == 1) r = 0;
  }
  CbPhaseTerm();
  r = ExcelTerm(r, prm->convcount, prm, job.xls);
  if (refused && (r == 0 || r == 1401)) r = 85;
  return RecJobResult(r);
}

uint32_t PassOne(CRecJob& job, int32_t entry, bool last) {
  ibxfmprm_s* prm = job.prm;
  CbSetComment("Excelへの変換 初期処理");
  int16_t r = 0;
  if (List() && List()->answer == 0) {
    r = TmpXlInitCsv(prm, job.xls, SheetNames(), int16_t(entry));
    if (r == 0) {
      CbPhaseConv();
      while (CbIsCancel() == 0 && (r = TempToXlCsv(prm, job.xls)) == 1) CbSetPos(prm->reccount);
      if (r == 1) r = 0;
    }
    CbPhaseTerm();
    if (last && CbIsCancel() != 0) xlconv::DropBook();
    // A failure of the sheet is the entry's result; the end only tidies up after it.
    int16_t t = TmpXlTermCsv(prm, last);
    if (r == 0) r = t;
  }
  return RecJobResult(r);
}

}  // namespace

extern "C" {

// Each entry catches what its work throws (a memory shortage above all): nothing crosses
// into a C caller.

uint32_t RecJobXlOut(int32_t entry, int32_t count, int32_t pass) try {
  CRecJob job;
  const bool last = entry == count;
  uint32_t r = 0;
  if (pass == 0) {
    r = PassZero(job, entry);
    // No second pass follows a cancel, nor a failure of the last entry: the entries' work
    // files and the layer's job end here.
    if (CbIsCancel() != 0 || (last && r != 0)) {
      xlconv::DropWork();
      List().reset();
    }
  } else if (pass == 2) {
    // Cancelled: the workbook is not put in place of the file.
    if (last) xlconv::DropBook();
    TmpXlTermCsv(job.prm, last);
  } else {
    r = PassOne(job, entry, last);
  }
  if (pass != 0 && last) {
    List().reset();
    // A cancelled workbook never replaced the file (nor made one): the file stays as it was.
  }
  return r;
} catch (...) {
  return RecJobResult(datafile::XR_NOMEM);
}

uint32_t RecJobXlIn() try {
  CRecJob job;
  ibxfmprm_s* prm = job.prm;
  CbPhaseInit();
  int16_t r;
  for (;;) {
    r = ExcelInit(1, prm, job.xls, 0);
    if (r != datafile::XR_IBMEXISTS) break;
    int16_t a = job.AskRetry(r, 512);
    if (a != 0) {
      r = a;
      break;
    }
  }
  if (r != 0) {
    CbPhaseTerm();
    ExcelTerm(r, 0, prm, job.xls);
    return RecJobResult(r);
  }
  CbPhaseConv();
  bool refused = false;
  while (CbIsCancel() == 0) {
    r = XLtoIB_Xfm(prm, job.xls);
    if (r != datafile::XR_NEXTVOL) CbSetPos(prm->reccount - 1);
    if (r == datafile::XR_NEXTVOL) {
      r = job.AskVolume(r);
      refused = r == 1401;
    }
    if (r != 1 || !(prm->endrec > prm->reccount - 1)) break;
  }
  if (r != 1 && r != -1) CbSetPos(prm->reccount);
  if (r == 1) r = 0;
  CbPhaseTerm();
  r = ExcelTerm(r, prm->convcount, prm, job.xls);
  if (refused && (r == 0 || r == 1401)) r = 85;
  return RecJobResult(r);
} catch (...) {
  return RecJobResult(datafile::XR_NOMEM);
}

}  // extern "C"
