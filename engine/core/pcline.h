// The PC-side files of a run: the calls of the PC-file layer (platterlib/pcfile, ms_*), with
// the same results, over the layer's own buffer per file. What this adds is the run's list
// of its open files: a run that ends with one still open (a failure between open and close)
// closes it without writing its buffer. A file that PcOpen did not open goes to the ms_* call
// as well.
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
