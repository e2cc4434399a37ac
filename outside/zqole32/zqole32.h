// Zqole_32.dll stand-in: the outside compound-file reader the word-processor converters call.
// Numbered readers (1 to 4), each one file with up to four numbered streams (0 to 3) of its
// root storage. Every call returns a 16-bit status, 0 for success.
#pragma once

#include <cstdint>

extern "C" {

enum : int16_t {
  ZQOLE_OK = 0,
  ZQOLE_BADNUM = 1,     // reader or stream number out of range, or not in this state
  ZQOLE_NOFILE = 2,     // the file cannot be opened
  ZQOLE_NOTCFB = 3,     // not a compound file, or its tables are broken
  ZQOLE_NOSTREAM = 4,   // no stream of that name in the root storage
  ZQOLE_READERR = 5,
  ZQOLE_NOMEM = 6,
};

int16_t ZQOLE_Init(int16_t reader);
int16_t ZQOLE_Alloc(int16_t reader);
int16_t ZQOLE_OpenR(int16_t reader, const char* path);
int16_t ZQOLE_StmR(int16_t reader, int16_t stream, const char* name);
// Sets the stream position, counted from its start.
int16_t ZQOLE_Seek(int16_t reader, int16_t stream, int32_t offset);
int16_t ZQOLE_Read(int16_t reader, int16_t stream, void* buf, uint32_t n, uint32_t* got);
int16_t ZQOLE_Free(int16_t reader);
int16_t ZQOLE_Term(int16_t reader);

}  // extern "C"
