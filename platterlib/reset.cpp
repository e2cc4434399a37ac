/*
 * Runs one reset routine per stateful module, in a fixed sequence that ends with sector I/O and
 * then the driver binding; nothing is returned, so the caller gets no report.
 */
#include "platterlib/reset.h"

#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/sectorio.h"
#include "platterlib/fields/fldxfm.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace platter {

void ResetAll() {
  record::ResetState();
  diskette::ResetState();
  ptos::ResetState();
  pcrec::ResetState();
  ResetPcFileState();
  ResetFieldSettings();
  codes::ResetState();
  ResetSectorIo();
  rawfddio::ResetBinding();
}

}  // namespace platter
