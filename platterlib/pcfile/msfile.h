// PC-side files of the converters: text lines and records read and written through a line
// buffer of each open file, and a separate 8 KB writer of one binary output file (Bl*). A
// file handle is a CBufFile allocated with new; the close routines delete it. The buffer
// size (ms_bufsiz) applies to the file opened last and to the files opened after it, until
// a file is closed; a file the layer did not open is read and written through one buffer of
// its own kind, which holds the bytes and the failed read of one open of one file (told by
// its address and CBufFile's open serial): no other file, nor another open of the same
// object, is handed them.
#pragma once
#include <cstdint>

#include "common/buffile.h"

// ms_fgets: a line that does not fit the caller's n bytes. The rest of the line has been
// skipped, so the next call reads the next line.
constexpr int16_t MS_LINE_TOO_LONG = -2;
// ms_fgets, ms_fgets2, ms_read: the file could not be read (the device failed). The same
// result as a line buffer that cannot be allocated; the bytes before the failure were handed
// out as read, and the file stays failed: every later call gives this again.
constexpr int16_t MS_READ_ERROR = -1;

extern "C" {

// Modes: 0 read, 1 create, 2 append (before a final 0x1A), 3 update.
CBufFile* ms_open(const char* name, int16_t mode);
int16_t ms_chk(const char* name);
// The next text line, at most n bytes of it: a CR kept as a NUL that counts in the line,
// other control bytes but a tab as blanks, up to an LF or 0x1A (not stored; a NUL in its
// place when the line leaves room) or the end of the file. The line's length, 0 at the end,
// MS_LINE_TOO_LONG or MS_READ_ERROR.
int16_t ms_fgets(CBufFile* file, char* buffer, int16_t n);
// The next bytes as they are, up to a CR LF or a 0x1A (stored, not counted) or n bytes:
// their count, 0 at the end, MS_READ_ERROR.
int16_t ms_fgets2(CBufFile* file, char* buffer, int16_t n);
int16_t ms_read(CBufFile* file, void* buffer, int16_t n);
int16_t ms_write(CBufFile* file, const void* data, int16_t n);
// ms_write for any length: the bytes taken (n when all were written), -1 without a buffer.
// Whole blocks of the line buffer's size go to the file together.
int32_t ms_write_run(CBufFile* file, const void* data, int32_t n);
int16_t ms_bufput(CBufFile* file);
int16_t ms_close(CBufFile* file, int16_t flag);
int16_t ms_bufsiz(int16_t kilobytes);
int16_t get_ms_bufsiz();
int16_t ms_buf_free();
void ms_bufclr();

CBufFile* Blcreat(const char* name);
int16_t Blwrite(CBufFile* file, const void* data, int16_t n);
int16_t Blclose(CBufFile* file);

}  // extern "C"

namespace platter {

// Forgets the buffer size and the file opened last, frees the buffer of files the layer did
// not open and the Bl* buffer (tests start from a clean process state).
void ResetPcFileState();
// The line buffer size in force in bytes (0 when none is set: the next file gets 8,192).
int32_t PcLineBufferSize();
// Whether ms_open opened the file: its reads touch its own line buffer and nothing the
// layer shares with other files, so another thread may read it while this one works on
// other files.
bool PcFileHasOwnBuffer(const CBufFile* file);

}  // namespace platter
