/*
 * Answers 1 or 0 from IsFileExist, which a null name never reaches.
 */
#include "common/pathutil.h"
#include "platterlib/pcfile/msfile.h"

extern "C" int16_t ms_chk(const char* name) { return name && IsFileExist(name) ? 1 : 0; }
