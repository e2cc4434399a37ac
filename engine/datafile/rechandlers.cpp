// Handlers of the record-file jobs (PTOS sequential files 0x81, LANFILE files 0x82, PTOS
// files with year-2000 handling 0x87) and their registration in the engine's job table.
#include <cstring>
#include <string>

#include "common/codetbl.h"
#include "common/osfile_target.h"
#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "engine/core/hostcb.h"
#include "engine/core/strutil.h"
#include "engine/datafile/recjob.h"
#include "engine/core/jobrun.h"

// Families whose converter is in the build. A family's part defines its switch (see
// engine/datafile/CMakeLists.txt) when its folder is built; without it its job codes are not
// registered and the engine reports them as having no handler.
#ifndef XFM_WITH_DBASE
#define XFM_WITH_DBASE 0
#endif
#ifndef XFM_WITH_LOTUS
#define XFM_WITH_LOTUS 0
#endif
#ifndef XFM_WITH_EXCEL
#define XFM_WITH_EXCEL 0
#endif
#ifndef XFM_WITH_ACCESS
#define XFM_WITH_ACCESS 0
#endif

using datafile::RunRecJob;

namespace {

// Adapters to the frame's converter shape.
int16_t TxtInit(int16_t m, ibxfmprm_s* p, void*) { return ibtxt_init(m, p); }
int16_t TxtOut(ibxfmprm_s* p, void* b) { return ibtotxt_xfm(p, static_cast<txtprm_s*>(b)); }
int16_t TxtIn(ibxfmprm_s* p, void*) { return txttoib_xfm(p); }
int16_t CscInit(int16_t m, ibxfmprm_s* p, void* b) {
  return ibcsc_init(m, p, static_cast<csvprm_s*>(b));
}
int16_t CscOut(ibxfmprm_s* p, void* b) { return ibtocsc_xfm(p, static_cast<csvprm_s*>(b)); }
int16_t CscIn(ibxfmprm_s* p, void* b) { return csctoib_xfm(p, static_cast<csvprm_s*>(b)); }
int16_t DosInit(int16_t m, ibxfmprm_s* p, void*) { return ibdos_init(m, p); }
int16_t DosOut(ibxfmprm_s* p, void*) { return ibtodos_xfm(p); }
int16_t DosIn(ibxfmprm_s* p, void*) { return dostoib_xfm(p); }

}  // namespace

extern "C" {

uint32_t RecJobTxtOut() {
  return RunRecJob({TxtInit, TxtOut, ibtxt_term, RB_TEXT, 1203, 511, false, false, nullptr});
}
uint32_t RecJobTxtIn() {
  return RunRecJob({TxtInit, TxtIn, ibtxt_term, RB_NONE, 1105, 512, false, false, nullptr});
}
uint32_t RecJobCscOut() {
  bool y2k = datafile::Ad2000Running();
  return RunRecJob({CscInit, CscOut, ibcsc_term, RB_CSV, 1203, 511, false, y2k, nullptr});
}
uint32_t RecJobCscIn() {
  bool y2k = datafile::Ad2000Running();
  return RunRecJob(
      {CscInit, CscIn, ibcsc_term, RB_CSV, 1105, 512, false, false, y2k ? ibcsc_ad2000 : nullptr});
}
uint32_t RecJobDosOut() {
  return RunRecJob({DosInit, DosOut, ibdos_term, RB_NONE, 1203, 512, false, false, nullptr});
}
uint32_t RecJobDosIn() {
  return RunRecJob({DosInit, DosIn, ibdos_term, RB_NONE, 1105, 511, false, false, nullptr});
}

#if XFM_WITH_LOTUS
static int16_t WksInit(int16_t m, ibxfmprm_s* p, void* b) {
  return ib123_init(m, p, static_cast<wksprm_s*>(b));
}
static int16_t WksOut(ibxfmprm_s* p, void*) { return ibtowj_xfm(p); }
static int16_t WksIn(ibxfmprm_s* p, void*) { return wjtoib_xfm(p); }
uint32_t RecJob123Out() {
  return RunRecJob({WksInit, WksOut, ib123_term, RB_WKS, 1203, 510, false, false, nullptr});
}
uint32_t RecJob123In() {
  return RunRecJob({WksInit, WksIn, ib123_term, RB_WKS, 1105, 512, false, false, nullptr});
}
#endif

#if XFM_WITH_DBASE
static int16_t DbfInit(int16_t m, ibxfmprm_s* p, void*) { return ibdbf_init(m, p); }
static int16_t DbfOut(ibxfmprm_s* p, void*) { return ibtodbf_xfm(p); }
static int16_t DbfIn(ibxfmprm_s* p, void*) { return dbftoib_xfm(p); }
uint32_t RecJobDbfOut() {
  return RunRecJob({DbfInit, DbfOut, ibdbf_term, RB_NONE, 1203, 510, false, false, nullptr});
}
uint32_t RecJobDbfIn() {
  return RunRecJob({DbfInit, DbfIn, ibdbf_term, RB_NONE, 1105, 512, false, false, nullptr});
}
#endif

#if XFM_WITH_ACCESS
static int16_t AcsInit(int16_t m, ibxfmprm_s* p, void* b) {
  return ibacs_init(m, p, static_cast<tblprm_s*>(b));
}
static int16_t AcsOut(ibxfmprm_s* p, void* b) { return ibtoacs_xfm(p, static_cast<tblprm_s*>(b)); }
static int16_t AcsIn(ibxfmprm_s* p, void* b) { return acstoib_xfm(p, static_cast<tblprm_s*>(b)); }
uint32_t RecJobAcsOut() {
  // A new database starts as a copy of the empty template of its version.
  const qbnprm_s* p = CurPrm();
  // A database this entry makes is removed again when the entry fails.
  osfile::NewTarget made(p->MF);
  if (!made.Existed()) {
    std::string path;
    settings::Current().GetString("Config", "PATH", &path);
    // A template that cannot be copied is reported, not found later as a bad database; the
    // copy is written beside and renamed over, so a copy cut short leaves no database.
    if (ibacs_template((path + "\\Data").c_str(), p->AV, p->MF) != 0) return RecJobResult(2004);
  }
  return made.Settle(RunRecJob({AcsInit, AcsOut, ibacs_term, RB_TBL, 2011, 511, false, false, nullptr, true}));
}
uint32_t RecJobAcsIn() {
  return RunRecJob({AcsInit, AcsIn, ibacs_term, RB_TBL, 1105, 512, true, false, nullptr});
}
#endif

#if XFM_WITH_EXCEL
uint32_t RecJobXlOut(int32_t entry, int32_t count, int32_t pass);
uint32_t RecJobXlIn();
#endif

// Year-2000 rewrite: the file is exported to a temporary CSV file with its flagged date
// fields converted, and that file is imported into the second office-computer file.
uint32_t RecJobAd2000() {
  qbnprm_s* p = CurPrm();
  const optprm_s* o = CurOpt();
  qbnprm_s saved;
  std::memcpy(&saved, p, sizeof(saved));
  std::string temp = xfm::JobRun::Current().TempFile("RQX_AD2000");
  std::memset(p->MF, 0, sizeof(p->MF));
  std::strncpy(p->MF, temp.c_str(), sizeof(p->MF) - 1);
  datafile::Ad2000Running() = true;
  p->PG = 0x87100005u;
  uint32_t r = RecJobCscOut();
  if (r == 0) {
    p->PG = 0x81000005u;
    if (saved.multiFile == 0 && o->IBMFLG == '0') {
      if (p->CD == p->ID && CbMessage(556) != 6) r = 85;
      std::memcpy(p->IF, p->CF, sizeof(p->IF));
    }
    if (r == 0) {
      std::memcpy(p->MIF, saved.MF, sizeof(p->MIF));
      p->ID = p->CD;
      p->IR = p->y2kRecLen;
      p->IB = p->y2kBlkLen;
      p->MIR = p->y2kMiRecLen;
      p->MIB = p->y2kMiBlkLen;
      r = RecJobCscIn();
    }
  }
  datafile::Ad2000Running() = false;
  std::memcpy(p, &saved, sizeof(saved));
  xfm::Sys().RemoveFile(temp);
  return r;
}

}  // extern "C"

namespace {

// The job table of the record files, in registration order.
struct RecJobEntry {
  uint32_t code;
  CodeTblHandler handler;
};
#define H(f) reinterpret_cast<CodeTblHandler>(&f)
#define NONE nullptr
#if XFM_WITH_LOTUS
#define H123OUT H(RecJob123Out)
#define H123IN H(RecJob123In)
#else
#define H123OUT NONE
#define H123IN NONE
#endif
#if XFM_WITH_DBASE
#define HDBFOUT H(RecJobDbfOut)
#define HDBFIN H(RecJobDbfIn)
#else
#define HDBFOUT NONE
#define HDBFIN NONE
#endif
#if XFM_WITH_EXCEL
#define HXLOUT H(RecJobXlOut)
#define HXLIN H(RecJobXlIn)
#else
#define HXLOUT NONE
#define HXLIN NONE
#endif
#if XFM_WITH_ACCESS
#define HACSOUT H(RecJobAcsOut)
#define HACSIN H(RecJobAcsIn)
#else
#define HACSOUT NONE
#define HACSIN NONE
#endif

const RecJobEntry kRecJobs[] = {
    {0x81100008, H(RecJobTxtOut)}, {0x81000008, H(RecJobTxtIn)},
    {0x81100001, H123OUT},         {0x81000001, H123IN},
    {0x81100005, H(RecJobCscOut)}, {0x81000005, H(RecJobCscIn)},
    {0x81100006, H(RecJobCscOut)}, {0x81000006, H(RecJobCscIn)},
    {0x81100007, H(RecJobCscOut)}, {0x81000007, H(RecJobCscIn)},
    {0x81100004, HDBFOUT},         {0x81000004, HDBFIN},
    {0x81100002, HXLOUT},          {0x81000002, HXLIN},
    {0x81100009, H(RecJobDosOut)}, {0x81000009, H(RecJobDosIn)},
    {0x81100003, HACSOUT},         {0x81000003, HACSIN},
    {0x82100001, H123OUT},         {0x82000001, H123IN},
    {0x82100004, HDBFOUT},         {0x82000004, HDBFIN},
    {0x82100005, H(RecJobCscOut)}, {0x82000005, H(RecJobCscIn)},
    {0x82100006, H(RecJobCscOut)}, {0x82000006, H(RecJobCscIn)},
    {0x82100007, H(RecJobCscOut)}, {0x82000007, H(RecJobCscIn)},
    {0x82100002, HXLOUT},          {0x82000002, HXLIN},
    {0x82100003, HACSOUT},         {0x82000003, HACSIN},
    {0x87100001, H123OUT},         {0x87100005, H(RecJobCscOut)},
    {0x87100006, H(RecJobCscOut)}, {0x87100007, H(RecJobCscOut)},
    {0x87100004, HDBFOUT},         {0x87100002, HXLOUT},
    {0x87100003, HACSOUT},         {0x8710000f, H(RecJobAd2000)},
};

}  // namespace

void datafile::RegisterRecJobs() {
  for (const RecJobEntry& e : kRecJobs) {
    if (e.handler) CodeTblAdd(e.code, e.handler);
  }
}
