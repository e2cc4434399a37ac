// The PC-side files of a run read and written through a line buffer of their own: the calls
// of the PC-file layer (platterlib/pcfile, ms_*), with the same results, but with the
// buffer kept per file in the file's run instead of the one buffer the layer shares among
// every file of the process, so that two runs taken in turn (or a run's work file beside its
// PC file) cannot hand each other's bytes to the wrong file. The file itself is opened and
// closed by the layer (ms_open, ms_close), so bytes a caller writes to it with ms_write still
// reach it, before the file's own at each flush. A file that PcOpen did not open goes to the
// ms_* call itself.
#pragma once
#include <cstdint>

#include "common/buffile.h"

namespace xfm {
// As ms_open: mode 0 reads, 1 creates, 2 appends (over an MS-DOS end mark), 3 opens for
// reading and writing; nullptr when the file cannot be opened.
CBufFile* PcOpen(const char* name, int16_t mode);
// As ms_fgets: a line without its CR LF; MS_LINE_TOO_LONG (the line is stepped over) when it
// does not fit in n bytes.
int16_t PcGets(CBufFile* file, char* buffer, int16_t n);
int16_t PcRead(CBufFile* file, void* buffer, int16_t n);
int16_t PcWrite(CBufFile* file, const void* data, int16_t n);
// Writes what the file's buffer holds (a file opened for writing); 0 or -1.
int16_t PcFlush(CBufFile* file);
// Closes and frees the file, writing its buffer first when flag is 0; 0 or -1.
int16_t PcClose(CBufFile* file, int16_t flag);
}  // namespace xfm
