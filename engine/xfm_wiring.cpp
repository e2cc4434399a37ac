// The engine's start-up: each part's handlers and hooks, in one list. A part that is not in
// this build (no XFM_WITH_<PART>) contributes nothing.
#include "engine/xfm_wiring.h"

#include <mutex>

#include "engine/datafile/recjob.h"
#include "engine/libraries/libxfm.h"
#include "engine/utilities/utilities.h"
#if XFM_WITH_FORMATS_BIFF
#include "engine/formats/biff/xl.h"
#endif
#if XFM_WITH_DOCUMENT
#include "engine/document/lanw.h"
#endif
#if XFM_WITH_SHEET_CONVERT
#include "engine/sheet/convert/lpjobs.h"
#endif

namespace {
void Register() {
  datafile::RegisterRecJobs();   // 0x81/0x82/0x87 record-file jobs
  utl::RegisterJobs();           // volume utilities, lists, the Access field job
  libxfm::RegisterJobs();        // SUL/BASIC libraries and their utilities
#if XFM_WITH_FORMATS_BIFF
  RegisterWorkbookHooks();       // cell spool, cell-range check, sheet lists
#endif
#if XFM_WITH_SHEET_CONVERT
  lanplan::RegisterJobs();       // 0x83 LANPLAN sheets to and from CSV and Lotus 1-2-3
#endif
#if XFM_WITH_DOCUMENT
  RegisterLanwJobs();            // 0x84 RERARID document jobs, the document format utility
  RegisterTxtConverters();       // documents to and from text
  RegisterFmtConverter();        // the document file format
  RegisterJxwWriter();           // documents to and from Ichitaro
  RegisterJxwReader();
  RegisterIchitaroConverters();  // JBW, JAW and JSW both ways
#endif
#if XFM_WITH_DOCUMENT_RTF
  RegisterRtfConverters();       // documents to RTF, MS-Word documents to RERARID
#endif
}

// At load, so that hooks are in place before any entry point is called.
const bool g_started = (xfm::StartEngine(), true);
}  // namespace

void xfm::StartEngine() {
  static std::once_flag once;
  std::call_once(once, Register);
}
