// The engine's version word: the first export of XFM.dll, and a symbol every build has.
#include "engine/xfm_version.h"

extern "C" int XfmVersion() { return 0x0100; }
