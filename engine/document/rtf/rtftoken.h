// RTF tokenizer: group braces, control words with their parameter and delimiter, "\*", and
// text runs in which hex escapes and control symbols stay embedded; keeps the group depth.
#pragma once
#include <cstdint>

#include "common/osfile.h"

constexpr int32_t RTFT_TOKEN_DONE = -101;  // also: a read returned no bytes
constexpr int32_t RTFT_MORE = -102;
constexpr int32_t RTFT_EOF = -103;
constexpr int32_t RTFT_BRACE = -201;
constexpr int32_t RTFT_WORD = -202;
constexpr int32_t RTFT_TEXT = -203;
constexpr int32_t RTFT_NOT_OPENED = -901;
constexpr int32_t RTFT_ALREADY_OPEN = -902;
constexpr int32_t RTFT_NOT_OPEN = -903;
constexpr int32_t RTFT_READ_ERROR = -904;
constexpr int32_t RTFT_TOO_LARGE = -905;

class CRtfTokenizer {
 public:
  static constexpr int kBlock = 2048;
  static constexpr int kTokenMax = 2048;  // the output buffer of GetToken, NUL included
  // A text run is cut at the next character boundary once it reaches this length, so a
  // run of any length decodes to the same bytes, in pieces.
  static constexpr int kTextCut = 1900;

  CRtfTokenizer();
  ~CRtfTokenizer();
  CRtfTokenizer(const CRtfTokenizer&) = delete;
  CRtfTokenizer& operator=(const CRtfTokenizer&) = delete;

  bool Valid() const { return m_valid != 0; }
  int32_t Open(const char* name);
  int32_t Close();
  int32_t ReadBlock(int32_t offset);
  int32_t GetToken(char* out);  // out: kTokenMax bytes
  int32_t Depth() const { return m_depth; }

  static int32_t GetKind(const char* token);
  static void SplitWord(const char* token, char* name, char* param);
  // Writes the decoded bytes and returns their count (the caller's buffer is at least as
  // long as the run).
  static int32_t DecodeText(char* out, const char* text);
  static int32_t HexValue(char c);

 private:
  enum Step { kGoOn, kDone };
  Step Char(char c);
  bool AtBoundary() const;
  void Complete(char pendingFirst, char pendingSecond);

  int32_t m_valid = 0;
  osfile::Handle m_file = nullptr;
  int32_t m_len = 0;
  uint8_t* m_block = nullptr;
  char* m_token = nullptr;
  int32_t m_eof = 0;
  uint32_t m_inBlock = 0;
  uint32_t m_at = 0;  // next byte of the block
  int32_t m_depth = 0;
  char m_pending[8] = {};
  char m_escape = ' ';
  int32_t m_refill = 0;
};
