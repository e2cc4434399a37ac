// CBufFile: random-access file through a cache of four 64 KB pages, over a file or a
// stream. Every call records its outcome in m_dwLastError instead of raising errors.
#pragma once
#include <cstdint>

#include "common/osfile.h"

// The stream seam: the calls of an OLE IStream that CBufFile uses. Results are HRESULTs
// (0 S_OK, 1 S_FALSE, negative on failure). The compound-file layer implements it.
class CBufStream {
 public:
  virtual int32_t Read(void* buf, uint32_t n, uint32_t* got) = 0;
  virtual int32_t Write(const void* buf, uint32_t n, uint32_t* put) = 0;
  virtual int32_t Seek(int64_t offset, uint32_t origin, uint64_t* newPos) = 0;
  virtual int32_t Stat(uint64_t* size) = 0;

 protected:
  ~CBufStream() = default;
};

// Last-error codes of the class itself; other nonzero values are Win32 error codes.
constexpr uint32_t BF_ERR_EOF = 0x10001;
constexpr uint32_t BF_ERR_PAGELOAD = 0x10002;
constexpr uint32_t BF_ERR_NOTOPEN = 0x10003;
constexpr uint32_t BF_ERR_WRITE = 0x10004;
constexpr uint32_t BF_ERR_ORIGIN = 0x10005;

class CBufFile {
 public:
  static constexpr uint32_t kPageSize = 65536;
  static constexpr int kPageCount = 4;
  static constexpr uint8_t kDirty = 1, kValid = 2;

#pragma pack(push, 1)
  struct Page {
    uint8_t data[kPageSize];
    uint8_t flags;
    uint32_t number;
  };
#pragma pack(pop)
  static_assert(sizeof(Page) == 65541, "page slot layout");

  explicit CBufFile(const char* name = nullptr, uint32_t disposition = osfile::kOpenAlways,
                    uint32_t access = osfile::kGenericRead | osfile::kGenericWrite);
  explicit CBufFile(CBufStream* stream);
  virtual ~CBufFile();
  CBufFile(const CBufFile&) = delete;
  CBufFile& operator=(const CBufFile&) = delete;

  void Init();
  int Open(const char* name, uint32_t disposition, uint32_t access);
  void Close();
  virtual uint32_t SeekMode(int origin);

  uint32_t RawSeek(int32_t offset, int origin);
  uint32_t Seek(int32_t offset, int origin);
  uint32_t RawRead(void* buf, uint32_t n);
  uint32_t Read(void* buf, uint32_t n);
  uint32_t RawWrite(const void* buf, uint32_t n);
  uint32_t Write(const void* data, uint32_t n);
  // One line without its CR, LF or CR LF: its length, or -1 when no line is left. After -1
  // m_dwLastError tells the end (0x10001) from a read that failed (0x10002); a line a failed
  // read cut short (its CR LF included) gives -1 and the failure, not its first part, and
  // leaves the position at the line's start.
  int ReadLine(char* buf, int size);
  int GetPage(uint32_t pageNo);
  int FlushPage(int slot);
  void ForgetPages();
  // Whether a valid slot holds a page of the bytes from..from + n - 1 (n > 0).
  bool SlotHolds(uint32_t from, uint32_t n) const;

  bool IsOpen() const { return m_bOpen != 0; }
  uint32_t GetSize() const { return m_dwSize; }
  uint32_t GetPos() const { return m_dwPos; }

  // Fields in their documented order; callers read m_dwLastError after a failed call.
  osfile::Handle m_hFile;
  int m_bOpen;
  int m_nPages;
  Page* m_pPages;
  uint32_t m_dwSize;
  int m_nVictim;
  uint32_t m_dwPos;
  CBufStream* m_pStream;
  uint32_t m_dwLastError;
  // Which open this is: a number no other file and no other open of this one had, taken by
  // every construction, Open and Close. Layers that keep something of an open file outside it
  // (the PC-file layer's buffer of files it did not open) tell it by this, not its address.
  uint32_t m_dwOpenSerial;
};
