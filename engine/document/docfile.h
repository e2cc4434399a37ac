// PC-side files of the document converters: open, read and write at a position, fill and
// skip, a block-buffered line reader shared by the text and JXW importers, the checks of
// Ichitaro input files and one full-width character to half width.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/buffile.h"

int16_t DocFileOpenRead(CBufFile** h, const char* name);
int16_t DocFileCreate(CBufFile** h, const char* name);
// 0, or -1 when the last write or the close failed (an output's data may be lost).
int16_t DocFileClose(CBufFile** h);
int32_t DocFileRead(CBufFile** h, void* buf, int32_t n);
int32_t DocFileWrite(CBufFile** h, const void* buf, int32_t n);
int32_t DocFileReadAt(CBufFile** h, int32_t offset, void* buf, int32_t n);
int32_t DocFileWriteAt(CBufFile** h, int32_t offset, const void* buf, int32_t n);
int16_t DocFileWriteAll(CBufFile** h, const void* buf, int32_t n);
int16_t DocFileReadAll(CBufFile** h, void* buf, int32_t n);
int16_t DocFileFill(CBufFile** h, uint8_t value, int32_t n);
int16_t DocFileSkip(CBufFile** h, int32_t n);

void DocLineReset();
// A line of at most m bytes (the buffer holds m + 1); -1 at the end, DOC_LINE_READ_ERROR
// once a read of the file has failed (after the lines before it; the line it cuts short is
// not given), on every later call until DocLineReset.
constexpr int32_t DOC_LINE_READ_ERROR = -2;
int32_t DocLineRead(CBufFile** h, char* buf, int32_t m);
void DocLineUnread(CBufFile** h, int32_t n);

int16_t DocExtIs(const char* path, const char* ext);
// The path with its extension replaced (or added), walking by characters; the Windows and
// the POSIX separators end a folder. Only the first `limit` bytes of the path are walked.
std::string DocWithExt(const char* path, const char* ext, size_t limit = size_t(-1));
int16_t DocCheckInput(const char* path);
int16_t DocCheckDocMagic(const char* path);
int16_t DocCheckCtl(const char* path);
void DocZenToHan(uint16_t* lead, uint16_t* trail);
