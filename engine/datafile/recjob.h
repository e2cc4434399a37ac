// The job frame of the record-file converters: one job object per handler call turns the
// engine's parameter blocks into the record-conversion block and the per-format blocks,
// drives one converter through its init, per-record and term functions with the host's
// phase, progress and cancel callbacks, answers its questions and maps its result to a
// catalogue message number.
#pragma once
#include <cstdint>

#include "engine/core/prmblock.h"
#include "engine/datafile/xfmprm.h"

// The converters' entry points, as the frame calls them. Each family's part defines its own;
// the frame only names those of the families that are in the build.
extern "C" {
// Standard text: mode 0 office computer to PC, 1 PC to office computer.
int16_t ibtxt_init(int16_t mode, ibxfmprm_s* prm);
int16_t ibtotxt_xfm(ibxfmprm_s* prm, txtprm_s* txt);
int16_t txttoib_xfm(ibxfmprm_s* prm);
int16_t ibtxt_term(int16_t result, int32_t written);
// Lotus 1-2-3 (worksheet block to init only).
int16_t ib123_init(int16_t mode, ibxfmprm_s* prm, wksprm_s* wks);
int16_t ibtowj_xfm(ibxfmprm_s* prm);
int16_t wjtoib_xfm(ibxfmprm_s* prm);
int16_t ib123_term(int16_t result, int32_t written);
// CSV, SDF and COBOL data.
int16_t ibcsc_init(int16_t mode, ibxfmprm_s* prm, csvprm_s* csc);
int16_t ibtocsc_xfm(ibxfmprm_s* prm, csvprm_s* csc);
int16_t csctoib_xfm(ibxfmprm_s* prm, csvprm_s* csc);
int16_t ibcsc_term(int16_t result, int32_t written);
void ibcsc_ad2000(void);
// dBASE III.
int16_t ibdbf_init(int16_t mode, ibxfmprm_s* prm);
int16_t ibtodbf_xfm(ibxfmprm_s* prm);
int16_t dbftoib_xfm(ibxfmprm_s* prm);
int16_t ibdbf_term(int16_t result, int32_t written);
// MS-DOS record copy.
int16_t ibdos_init(int16_t mode, ibxfmprm_s* prm);
int16_t ibtodos_xfm(ibxfmprm_s* prm);
int16_t dostoib_xfm(ibxfmprm_s* prm);
int16_t ibdos_term(int16_t result, int32_t written);
// MS-Access (table block to every call).
int16_t ibacs_init(int16_t mode, ibxfmprm_s* prm, tblprm_s* tbl);
int16_t ibtoacs_xfm(ibxfmprm_s* prm, tblprm_s* tbl);
int16_t acstoib_xfm(ibxfmprm_s* prm, tblprm_s* tbl);
int16_t ibacs_term(int16_t result, int32_t written);
int16_t ibacs_template(const char* datadir, int version, const char* target);

// Converter result to catalogue message number (1 stays 1, unlisted codes pass unchanged).
uint32_t RecJobResult(int16_t result);
}  // extern "C"

// One converter as the frame drives it. Each family gives thin adapters of this shape; the
// block is the one named by `block` (null for RB_NONE).
enum RecBlockKind : uint8_t { RB_NONE, RB_TEXT, RB_WKS, RB_CSV, RB_TBL, RB_XLS };

struct RecConverter {
  int16_t (*init)(int16_t mode, ibxfmprm_s* prm, void* block);
  int16_t (*xfm)(ibxfmprm_s* prm, void* block);
  int16_t (*term)(int16_t result, int32_t written);
  RecBlockKind block;
  int16_t askCode;      // the init result that starts the retry question
  int16_t askMessage;   // the message asked
  bool byConverted;     // progress and end test by the converted count (Access import)
  bool statusEvery100;  // status text "読み込み(n)" every 100 records instead of the position
  void (*beforeLoop)(); // called once between a successful init and the first record
  // A cancel ends the run as cancelled (85) at the converter's term instead of as done, so
  // that a converter writing a database keeps nothing of the run (Access export).
  bool cancelDiscards = false;
};

class CRecJob {
 public:
  CRecJob();   // built from CurPrm() / CurOpt()
  ~CRecJob();
  CRecJob(const CRecJob&) = delete;
  CRecJob& operator=(const CRecJob&) = delete;

  // Retry question for an init answer `code`: 0 to call init again, else the answer.
  int16_t AskRetry(int16_t code, int32_t message);
  // Next-diskette question for a per-record answer: 1 to go on, else the job's result.
  int16_t AskVolume(int16_t code);
  // Runs the converter through init, records and term; the converter's final result.
  int16_t Run(const RecConverter& conv);
  void* Block(RecBlockKind kind);

  ibxfmprm_s* prm;
  txtprm_s* txt;
  wksprm_s* wks;
  csvprm_s* csv;
  tblprm_s* tbl;
  xlsprm_s* xls;
  qbnprm_s* CurPrm;
  optprm_s* CurOpt;
};

namespace datafile {
// Fills the record-conversion block from the engine's blocks as a job does (`p` and `o`,
// job code p->PG).
void BuildRecPrm(const qbnprm_s* p, const optprm_s* o, ibxfmprm_s* prm);
// Runs one ordinary job with a fresh CRecJob: the handler's whole body.
uint32_t RunRecJob(const RecConverter& conv);
// Registers the handlers of the record-file job codes of the families in this build.
void RegisterRecJobs();
// The run's flag of the year-2000 rewrite (read by the CSV jobs).
bool& Ad2000Running();
}  // namespace datafile
