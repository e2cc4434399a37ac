/*
 * Keeps the process's script host and falls back to DefaultHost while none is set.
 */
#include "scriptapi/host.h"

namespace scriptapi {

namespace {
ScriptHost* g_host = nullptr;
}

ScriptHost& Host() { return g_host ? *g_host : DefaultHost(); }
void SetHost(ScriptHost* host) { g_host = host; }

}  // namespace scriptapi
