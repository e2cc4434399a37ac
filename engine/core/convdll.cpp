// The engine's entry points: the run of a conversion list and of one utility job.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/buffile.h"
#include "common/clock.h"
#include "common/codetbl.h"
#include "engine/core/engine_state.h"
#include "engine/core/hostcb.h"
#include "engine/core/jobrun.h"
#include "engine/core/strutil.h"
#include "engine/core/viewer.h"
#include "engine/core/xfm.h"
#include "engine/xfm_wiring.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/fields/fldxfm.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

using namespace xfm;

namespace {

// The most entries ConvertDLL accepts; the text of its message names the same number.
constexpr int32_t kMaxEntries = 1000;

// Option digits are characters; anything else, a zero byte included, counts as 0.
int16_t Digit(char c) { return c >= '0' && c <= '9' ? int16_t(c - '0') : 0; }

// platterlib's PTOS switch as the options want it; the device list follows it.
void PtosFromOptions(const optprm_s* o) { ibm_drvmod_set(1, uint16_t(Digit(o->PTOS_HDD)), o->HDD_NO); }

// Hands the options to platterlib before the first entry runs. Outside families 1, 6 and 7 all
// values but the sign mode go over as 0, which replaces whatever an earlier run had set.
void SetUpPlatter(const qbnprm_s& p0, const optprm_s* o) {
  const uint32_t fam = JobFamily(p0.PG);
  int16_t fatjis = 0, fat256 = 0, dcod = 0, dkchg = 0, rec = 0, blk = 0, skipSct = 0, itype = 0,
          trk = 0, cld = 0, skip = 0, plus = 0, minus = 0, method = 0;
  const int16_t sign = o->signMode;
  if (fam == 1 || fam == 7 || fam == 6) {
    fatjis = Digit(o->FATJIS);
    fat256 = Digit(o->FAT256);
    dcod = Digit(o->DCOD);
    dkchg = Digit(o->DKCHG);
    rec = o->IBM_RECSIZ;
    blk = o->IBM_BLKSIZ;
    skipSct = o->SKIP_SCT;
    itype = Digit(o->ITYPE);
    trk = Digit(o->TRKFLG);
    cld = Digit(o->CLDFLG);
    skip = o->skipByte;
    plus = o->plusSign;
    minus = o->minusSign;
    method = static_cast<int16_t>(o->methodSP);
  }
  ibm_init(fatjis, fat256);
  // For dcod 2 the tables follow fatjis, with 0 as the last argument; otherwise they follow dcod
  // itself, with 1. Both init calls have to get the same choice.
  if (dcod == 2) {
    code_init2(fatjis, 0);
    fldxfm_init2(fatjis, sign, 0);
  } else {
    code_init2(dcod, 1);
    fldxfm_init2(dcod, sign, 1);
  }
  ibm_SingleSecterRead_init();
  // With dkchg 0 the sizes in the options are ignored and zeros are set. The two calls always get
  // the same values.
  if (dkchg == 0) {
    rbsiz_init(0, 0, 0);
    pt_rbsiz_init(0, 0, 0);
  } else {
    rbsiz_init(rec, blk, skipSct);
    pt_rbsiz_init(rec, blk, skipSct);
  }
  ibm_itype(itype, trk, cld);
  skip_byte(skip);
  sign_init(plus, minus);
  SetMethodSP(method);
}

std::string FailureText(uint32_t res) {
  char buf[256];
  std::unique_ptr<char[]> text(CbGetMessageText(static_cast<int32_t>(res)));
  if (text)
    std::snprintf(buf, sizeof buf, "[%3u]%s", res, text.get());
  else
    std::snprintf(buf, sizeof buf, "[%3u]????", res);
  return buf;
}

// One line per failed entry: program id, source name, result.
void AppendLog(const qbnprm_s* p, const tagCONVLIST* e, uint32_t res) {
  std::string log = Field(p->LOG);
  // An empty log name means that no log is wanted.
  if (log.empty() || !e) return;
  CBufFile f;
  if (!f.Open(log.c_str(), osfile::kOpenAlways, osfile::kGenericRead | osfile::kGenericWrite)) {
    Sys().MessageBox("ログファイルが作成できません", log, kBoxOk);
    return;
  }
  char line[512];
  int n = std::snprintf(line, sizeof line, "\"%s\",\"%s\",%u\r\n", GetPG(p->PG),
                        JobIsExport(p->PG) ? e->office : e->pc, res);
  if (n < 0) n = 0;
  // snprintf returns the length it needed, not what it stored. A needed length of 600 becomes 511,
  // and bytes 509 and 510 are overwritten with the line end.
  if (n >= int(sizeof line)) {
    // An over-long name still ends its line.
    n = sizeof line - 1;
    line[n - 2] = '\r';
    line[n - 1] = '\n';
  }
  // New lines go to the end, behind those of earlier entries and runs.
  f.Seek(0, 2);
  const uint32_t put = f.Write(line, uint32_t(n));
  f.Close();
  // A line that did not reach the file is as missing as a log that cannot be made.
  if (put != uint32_t(n) || f.m_dwLastError != 0) Sys().MessageBox("ログファイルが作成できません", log, kBoxOk);
}

void SetStatus(const std::string& text) { CbSetComment(text.c_str()); }

std::string WithCount(const std::string& status, const qbnprm_s* p, int32_t count) {
  if (JobLow(p->PG) == 0x26) return status;
  char buf[300];
  std::snprintf(buf, sizeof buf, "%s( %d 件)", status.c_str(), count);
  return buf;
}

// Entries are counted from 1 for the handler. The table stores one pointer type, so twoPass must
// agree with how the handler was registered; the wrong cast would call it with the wrong
// arguments. 239 means the code has no handler.
uint32_t CallHandler(uint32_t code, bool twoPass, int32_t i, int32_t n, int32_t pass) {
  CodeTblHandler h = CodeTblGet(code);
  if (!h) return 239;
  if (twoPass) return reinterpret_cast<JobHandler2Pass>(h)(i + 1, n, pass);
  return reinterpret_cast<JobHandler>(h)();
}

void SwapNotice(const qbnprm_s* p) {
  std::string text = Field(p->IF) + " のファイルが入っているフロッピーに\n  入れ替えて下さい";
  Sys().MessageBox(text, "フロッピーの入れ替え", kBoxOk | kBoxExclamation);
}

// Waits until the diskette drive of root answers again, asking for the DOS diskette.
uint32_t WaitForDiskette(const std::string& root, int32_t n) {
  for (;;) {
    if (CbMessage(543) != kIdYes) {
      CbIsCancel();
      for (int32_t i = 0; i < n; ++i) {
        CbSelectEntry(i);
        SetStatus("中止しました");
      }
      return 248;
    }
    // Tries ten times, half a second apart, and then asks the user again.
    for (int waited = 0; waited < 5000; waited += 500) {
      sysclock::Pause(500);
      if (Sys().DiskReady(root)) return 0;
    }
  }
}

void StartViewers(const qbnprm_s& p0, CConvList* list, uint32_t* R) {
  const int32_t kind = p0.SHELL;
  Command cmd;
  if (!ViewerFor(p0.MF, kind, &cmd)) {
    *R = 273 + static_cast<uint32_t>(kind);
    return;
  }
  // These kinds get one program start for each file; the others get a single start with all names
  // on one command line.
  const bool perFile = kind == 6 || kind == 7 || kind == 8 || kind == 9;
  std::string args = cmd.args, prev;
  bool any = false;
  for (int32_t i = 0; i < list->Count(); ++i) {
    std::string mf = Field(list->SetPrm(i)->MF);
    // Neighbouring entries with the same output, as when several go into one book, open it only
    // once. The loop ends at the first repeat.
    if (i > 0 && mf == prev) break;
    prev = mf;
    // Limits the length of the command line; the names gathered so far are still opened.
    if (args.size() >= 32500) break;
    // Every file is quoted, so a blank in its name cannot split it.
    args += (args.empty() ? "\"" : " \"") + Sys().ShortPath(mf) + "\"";
    any = true;
    if (perFile) {
      Sys().StartProgram(cmd.program, args);
      args = cmd.args;
      any = false;
    }
  }
  if (!perFile && any) Sys().StartProgram(cmd.program, args);
}

}  // namespace

namespace xfm {

// The first three characters, so "C:\DATA\A.TXT" gives "C:\".
std::string DriveRoot(const char* path) { return std::string(path).substr(0, 3); }

// Makes sure the drive answers and the folder exists before anything is written, asking the user
// where needed. Returns 85 when the user gives up on the drive and 267 when the folder is declined
// or cannot be made.
uint32_t OutputFolderCheck(qbnprm_s* p, optprm_s* o) {
  const uint32_t low = JobLow(p->PG);
  const bool exp = JobIsExport(p->PG);
  // An import is checked only with IBMFLG '1', where the output is the file named in MIF.
  if (low == 0x0f || (!exp && o->IBMFLG != '1')) return 0;
  std::string path = exp ? Field(p->MF) : Field(p->MIF);
  std::string folder = FolderOf(path);
  // A network path has no drive letter to test, so only its folder is checked.
  if (!(path.size() >= 2 && path[0] == '\\' && path[1] == '\\')) {
    while (!Sys().DiskReady(DriveRoot(path.c_str())))
      if (CbMessage(543) != kIdYes) return 85;
  }
  if (!folder.empty() && !Sys().FolderExists(folder)) {
    if (CbMessage(548) != kIdYes || !Sys().MakeDirs(path)) return 267;
  }
  return 0;
}

}  // namespace xfm

// Checks the parameters, copies diskette input to work files, runs the handler for each entry,
// makes the second pass for workbooks, writes work files back and starts the viewers. A failed
// entry does not stop the ones after it. The return value is the first failure, or 0.
extern "C" uint32_t ConvertDLL(tagSCRIPTAPIPRM* host) {
  StartEngine();
  if (!host || !host->list) return 187;
  CConvList* list = host->list;
  // The drive test of the check walks the device list, which lists PTOS volumes only while
  // platterlib's PTOS switch is on: set it from these options first.
  PtosFromOptions(list->opt);
  uint32_t ctl = 0;
  uint32_t r = CheckParam(list->main, list->opt, list->fil, list->lfsel, list->lwsel, &ctl);
  if (r) return r;
  const int32_t n = list->Count();
  if (n > kMaxEntries) {
    Sys().MessageBox("一度に変換できるファイルは1000件までです", "Message", kBoxOk);
    return 187;
  }

  // The run owns everything of this conversion; it ends, work files and all, on return.
  JobRun run;
  JobRun::Scope current(run);
  JobRun& st = run;
  // The loops point host->prm at the entry being run; the caller's pointer is put back at the end.
  qbnprm_s* const hostPrm = host->prm;
  st.host = host;
  optprm_s* O = CurOpt();
  // A copy, so the work names the loop puts into an entry's MF do not reach it, and the write-back
  // can still take the drive from p0.
  auto p0 = std::make_unique<qbnprm_s>(*list->SetPrm(0));
  // At least one slot, even for an empty list.
  std::vector<int32_t> counts(size_t(n > 0 ? n : 1), 0);
  std::vector<uint32_t> results(size_t(n > 0 ? n : 1), 0);
  const bool twoPass = JobIsExport(p0->PG) && JobLow(p0->PG) == 2;

  st.abortAll = 0;
  st.entryCount = n;
  if (CurPrm()) CurPrm()->swapRequest = 0;
  SetUpPlatter(*p0, O);
  PtosFromOptions(O);
  auto work = std::make_unique<CConvWork>(p0.get(), O);

  uint32_t res = 0;
  if (work->fieldCopy) {
    res = CbMessage(552) != kIdYes ? 248 : work->FLDtoWORK(p0.get());
  }
  if (res == 0 && work->fromDiskette) {
    if (work->sharedDrive && CbMessage(543) != kIdYes) res = 248;
    for (int32_t i = 0; res == 0 && i < n; ++i) {
      CbSelectEntry(i);
      SetStatus("FD -> ﾜｰｸﾌｧｲﾙ");
      // One failed copy stops the preparation, and since res stays set no handler runs at all.
      res = work->FDtoWORK(list->SetPrm(i), i);
      if (res) break;
      SetStatus("");
      if (CbIsCancel()) res = 85;
    }
  }
  if (res == 0 && work->sharedDrive && CbMessage(544) != kIdYes) {
    res = 248;
    for (int32_t i = 0; i < n; ++i) {
      CbSelectEntry(i);
      SetStatus("中止しました");
    }
  }
  // For diskette jobs this waits until the write-back, when the target drive is needed.
  if (res == 0 && !work->fromDiskette && !work->toDiskette) res = OutputFolderCheck(p0.get(), O);
  uint32_t R = res;  // the first failure of the run

  int32_t ran = 0;
  bool cancelled = false;
  if (res == 0) {
    for (int32_t i = 0; i < n; ++i) {
      // Counts the entries attempted, including one that fails or is cancelled.
      ran = i + 1;
      CbSelectEntry(i);
      // Taken and cleared before the entry runs, so a request raised during one entry shows its
      // notice before the next.
      int32_t swap = CurPrm() ? CurPrm()->swapRequest : 0;
      if (CurPrm()) CurPrm()->swapRequest = 0;
      qbnprm_s* e = list->SetPrm(i);
      host->prm = e;
      if (swap) SwapNotice(e);
      // With a diskette on either side the handler works on the work file instead of the real
      // name.
      if (work->fromDiskette || work->toDiskette) PutField(e->MF, work->GetWorkName(i));
      PutField(e->FF, work->GetFieldName());
      res = CallHandler(e->PG, twoPass, i, n, 0);
      CbRefresh();
      // A cancel turns success into 85 but does not hide a real failure.
      if (CbIsCancel() && res == 0) res = 85;
      results[size_t(i)] = res;
      if (R == 0) R = res;
      std::string status;
      if (res == 0) {
        status = (work->toDiskette || twoPass) ? "WORK出力" : "正常終了";
      } else {
        status = FailureText(res);
        AppendLog(e, (*list)[i], res);
      }
      counts[size_t(i)] = CbGetCount();
      SetStatus(WithCount(status, e, counts[size_t(i)]));
      if (CbIsCancel()) {
        // Stops the remaining entries and also keeps the write-back from starting.
        cancelled = true;
        break;
      }
    }
  }

  // Second pass of a workbook: every entry that the first pass wrote goes into the book.
  if (ran > 0 && twoPass && res == 0) {
    int32_t pass = 1;
    for (int32_t i = 0; i < n; ++i) {
      CbSelectEntry(i);
      qbnprm_s* e = list->SetPrm(i);
      host->prm = e;
      if (work->fromDiskette || work->toDiskette) PutField(e->MF, work->GetWorkName(i));
      uint32_t r2 = CallHandler(e->PG, true, i, n, pass);
      CbRefresh();
      // After a cancel the remaining entries are still called, now with pass 2, and a result of 0
      // is shown as 85.
      if (CbIsCancel()) pass = 2;
      if (pass == 2 && r2 == 0) r2 = 85;
      results[size_t(i)] = r2;
      if (R == 0) R = r2;
      std::string status;
      if (r2 == 0) {
        status = work->toDiskette ? "WORK出力" : "正常終了";
      } else {
        status = FailureText(r2);
        AppendLog(e, (*list)[i], r2);
      }
      counts[size_t(i)] = CbGetCount();
      SetStatus(WithCount(status, e, counts[size_t(i)]));
    }
  }

  // Write-back of the work files that were written.
  bool anyDone = false;
  // Looks only at entries that ran: the results of the others still hold their initial 0 and would
  // pass for successes.
  for (int32_t i = 0; i < ran; ++i) anyDone = anyDone || results[size_t(i)] == 0;
  if (work->toDiskette && anyDone && !cancelled) {
    uint32_t wb = 0;
    if (work->sharedDrive) wb = WaitForDiskette(DriveRoot(p0->MF), n);
    CbIsCancel();
    if (wb == 0) wb = OutputFolderCheck(list->SetPrm(0), O);
    if (R == 0) R = wb;
    for (int32_t i = 0; wb == 0 && i < ran; ++i) {
      if (results[size_t(i)] != 0) continue;  // its own failure stays shown
      CbSelectEntry(i);
      SetStatus("ﾜｰｸﾌｧｲﾙ -> FD");
      qbnprm_s* e = list->SetPrm(i);
      uint32_t w = work->WORKtoFD(e, i);
      if (R == 0) R = w;
      std::string status;
      if (w == 0) {
        status = "正常終了";
      } else {
        // Nothing reached the diskette, so the count from the conversion must not be shown beside
        // the failure.
        counts[size_t(i)] = 0;
        status = FailureText(w);
        AppendLog(e, (*list)[i], w);
      }
      SetStatus(WithCount(status, e, counts[size_t(i)]));
      if (CbIsCancel()) {
        // A cancel during the write-back is reported only if nothing failed earlier.
        if (R == 0) R = 85;
        break;
      }
    }
  }

  // Viewers open only after an export in which nothing failed; SHELL 0 asks for none.
  if (R == 0 && p0->SHELL != 0 && JobIsExport(p0->PG)) StartViewers(*p0, list, &R);

  work.reset();
  host->prm = hostPrm;
  return R;
}

// Runs one job without a list, parameter check or work files. The handler is called without
// arguments, and 239 is returned when there is no parameter block or no handler for its code.
extern "C" uint32_t UtilityDLL(tagSCRIPTAPIPRM* host) {
  StartEngine();
  JobRun run;
  JobRun::Scope current(run);
  // Set before CurOpt and CurPrm are asked, as ConvertDLL does too.
  run.host = host;
  if (CurOpt()) PtosFromOptions(CurOpt());
  uint32_t r = 239;
  CodeTblHandler h = CurPrm() ? CodeTblGet(CurPrm()->PG) : nullptr;
  if (h) {
    r = reinterpret_cast<JobHandler>(h)();
    CbRefresh();
  }
  return r;
}
