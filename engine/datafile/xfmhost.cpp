#include "engine/datafile/xfmhost.h"

namespace datafile {
namespace {
XfmHost g_host;
}

void SetXfmHost(const XfmHost* host) { g_host = host ? *host : XfmHost(); }
const XfmHost& CurrentXfmHost() { return g_host; }

uint32_t HostJobCode() { return g_host.jobCode ? g_host.jobCode(g_host.ctx) : 0; }

void HostYear2000(uint8_t* ad2000, int16_t* adyy, int16_t* adyy1900) {
  *ad2000 = 0;
  *adyy = 0;
  *adyy1900 = 0;
  if (g_host.year2000) g_host.year2000(g_host.ctx, ad2000, adyy, adyy1900);
}

int HostAsk(int message) { return g_host.ask ? g_host.ask(g_host.ctx, message) : 7; }

}  // namespace datafile
