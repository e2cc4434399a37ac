/*
 * Keeps one set of callbacks in the current job run and passes the converters' questions to it,
 * with a fixed answer wherever a callback is unset.
 */
#include "engine/datafile/xfmhost.h"

#include "engine/core/jobrun.h"

namespace datafile {
namespace {
// The run's host.
XfmHost& Host() { return xfm::JobRun::Current().Part<XfmHost>(); }
}

void SetXfmHost(const XfmHost* host) { Host() = host ? *host : XfmHost(); }
const XfmHost& CurrentXfmHost() { return Host(); }

uint32_t HostJobCode() { return Host().jobCode ? Host().jobCode(Host().ctx) : 0; }

void HostYear2000(uint8_t* ad2000, int16_t* adyy, int16_t* adyy1900) {
  *ad2000 = 0;
  *adyy = 0;
  *adyy1900 = 0;
  if (Host().year2000) Host().year2000(Host().ctx, ad2000, adyy, adyy1900);
}

// 7 is the No button of a Windows message box.
int HostAsk(int message) { return Host().ask ? Host().ask(Host().ctx, message) : 7; }

}  // namespace datafile
