// RTF tokenizer. Bytes are taken from the block by position; the tokens are those of a
// reader that shifts the block per character.
#include "engine/document/rtf/rtftoken.h"

#include <cstring>
#include <new>

CRtfTokenizer::CRtfTokenizer() {
  m_block = new (std::nothrow) uint8_t[kBlock]();
  m_token = new (std::nothrow) char[kTokenMax]();
  m_valid = (m_block && m_token) ? 1 : 0;
}

CRtfTokenizer::~CRtfTokenizer() {
  delete[] m_block;
  delete[] m_token;
}

int32_t CRtfTokenizer::Open(const char* name) {
  if (m_file) return RTFT_ALREADY_OPEN;
  if (!m_valid || !name) return RTFT_NOT_OPENED;
  osfile::Handle h = osfile::Open(name, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return RTFT_NOT_OPENED;
  uint64_t size = 0;
  if (!osfile::Seek64(h, 0, osfile::kFileEnd, &size) || !osfile::Seek64(h, 0, osfile::kFileBegin, nullptr)) {
    osfile::Close(h);
    return RTFT_NOT_OPENED;
  }
  if (size >> 32) {
    osfile::Close(h);
    return RTFT_TOO_LARGE;
  }
  m_file = h;
  m_eof = 0;
  m_inBlock = m_at = 0;
  m_depth = 0;
  m_refill = 1;
  std::memset(m_pending, 0, sizeof m_pending);
  return 0;
}

int32_t CRtfTokenizer::Close() {
  if (!m_file) return RTFT_NOT_OPEN;
  osfile::Close(m_file);  // read-only: nothing can be lost
  m_file = nullptr;
  return 0;
}

int32_t CRtfTokenizer::ReadBlock(int32_t) {
  if (!m_file) return RTFT_NOT_OPEN;
  if (m_eof) return RTFT_EOF;
  std::memset(m_block, 0, kBlock);
  m_inBlock = m_at = 0;
  uint32_t got = 0;
  if (!osfile::Read(m_file, m_block, kBlock, &got)) return RTFT_READ_ERROR;
  if (got == 0) return RTFT_TOKEN_DONE;
  if (got < static_cast<uint32_t>(kBlock)) m_eof = 1;
  m_inBlock = got;
  return 0;
}

namespace {

// The kind from the first two characters and the length alone.
int32_t KindOf(const char* t, int32_t n) {
  if (n == 1) return (t[0] == '{' || t[0] == '}') ? RTFT_BRACE : RTFT_TEXT;
  if (n >= 2 && t[0] == '\\') {
    switch (t[1]) {
      case '\'': case '-': case ':': case '\\': case '_': case '|': case '~': case '{': case '}':
        return RTFT_TEXT;
      default:
        return RTFT_WORD;
    }
  }
  return RTFT_TEXT;
}

// Characters that the character step only appends, whatever the token holds (with the
// escape state blank).
bool IsPlain(uint8_t c) {
  switch (c) {
    case '\n': case '\r': case 0x1A: case ' ': case '\'': case '*': case '-': case ':':
    case '_': case '|': case '~': case '\\': case '{': case '}':
      return false;
    default:
      return true;
  }
}

}  // namespace

int32_t CRtfTokenizer::GetKind(const char* t) {
  return KindOf(t, t[0] == 0 ? 0 : (t[1] == 0 ? 1 : 2));
}

void CRtfTokenizer::SplitWord(const char* t, char* name, char* param) {
  if (param) param[0] = 0;
  if (!name) {
    if (param) std::strcpy(param, t);
    return;
  }
  if (t[0] != '\\' || t[1] == 0) {
    std::strcpy(name, t);
    return;
  }
  size_t i = 1;
  while (t[i] && !(t[i] >= '0' && t[i] <= '9') && t[i] != '+' && t[i] != '-') ++i;
  std::memcpy(name, t, i);
  name[i] = 0;
  if (param) std::strcpy(param, t + i);
}

int32_t CRtfTokenizer::HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int32_t CRtfTokenizer::DecodeText(char* out, const char* s) {
  int32_t n = 0;
  while (*s) {
    if (*s != '\\') {
      out[n++] = *s++;
      continue;
    }
    char c = s[1];
    if (c == 0) {
      out[n++] = '\\';
      break;
    }
    if (c == '\\' || c == '{' || c == '}') {
      out[n++] = c;
      s += 2;
    } else if (c == '\'') {
      if (!s[2] || !s[3]) {  // cut short: nothing to decode
        break;
      }
      out[n++] = static_cast<char>(16 * HexValue(s[2]) + HexValue(s[3]));
      s += 4;
    } else if (c == '|' || c == '~' || c == '-' || c == '_' || c == ':') {
      s += 2;
    } else {
      out[n++] = '\\';
      out[n++] = c;
      s += 2;
    }
  }
  return n;
}

// True when the token ends between two characters as the reader takes them: after a whole
// escape, and not between the two escapes of a double-byte character.
bool CRtfTokenizer::AtBoundary() const {
  int32_t i = 0;
  while (i < m_len) {
    if (m_token[i] != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= m_len) return false;
    if (m_token[i + 1] != '\'') {
      i += 2;
      continue;
    }
    if (i + 4 > m_len) return false;
    uint8_t b = static_cast<uint8_t>(16 * HexValue(m_token[i + 2]) + HexValue(m_token[i + 3]));
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      if (i + 8 > m_len) return false;
      i += 8;
    } else {
      i += 4;
    }
  }
  return i == m_len;
}

void CRtfTokenizer::Complete(char a, char b) {
  m_pending[0] = a;
  m_pending[1] = b;
  m_pending[2] = 0;
}

CRtfTokenizer::Step CRtfTokenizer::Char(char c) {
  if (m_pending[0]) {
    if ((m_pending[0] == '{' || m_pending[0] == '}') && m_pending[1] == 0) {
      m_token[0] = m_pending[0];
      m_token[1] = 0;
      m_len = 1;
      // A line end after a brace is no character of the next token.
      if (c == '\r' || c == '\n' || c == 0x1A)
        m_pending[0] = 0;
      else
        Complete(c, 0);
      return kDone;
    }
    m_len = static_cast<int32_t>(std::strlen(m_pending));
    std::memcpy(m_token, m_pending, static_cast<size_t>(m_len) + 1);
    if (m_len == 1 && m_pending[0] == '\\') m_escape = '\\';
    std::memset(m_pending, 0, sizeof m_pending);
  }
  // Bounded tokens: a long text run is cut at a character boundary, anything else at the
  // buffer's end; the character starts the next token.
  if (c != '\r' && c != '\n' && c != 0x1A && c != '{' && c != '}') {
    const bool text = m_len > 0 && KindOf(m_token, m_len) == RTFT_TEXT;
    if ((text && m_len >= kTextCut && AtBoundary()) || m_len >= kTokenMax - 8) {
      Complete(c, 0);
      return kDone;
    }
  }
  auto append = [&](char ch) {
    m_token[m_len++] = ch;
    m_token[m_len] = 0;
  };
  switch (c) {
    case '\n':
    case 0x1A:
      return m_len > 0 ? kDone : kGoOn;
    case '\r':
      return kGoOn;
    case ' ':
      if (m_len >= 2 && KindOf(m_token, m_len) == RTFT_WORD) {
        append(c);
        return kDone;
      }
      append(c);
      return kGoOn;
    case '\'':
      if (m_len >= 2 && KindOf(m_token, m_len) == RTFT_WORD && m_escape == '\\') {
        m_token[--m_len] = 0;
        Complete('\\', '\'');
        return kDone;
      }
      m_escape = ' ';
      append(c);
      return kGoOn;
    case '*':
      append(c);
      return kDone;
    case '-':
    case ':':
    case '_':
    case '|':
    case '~':
      m_escape = ' ';
      append(c);
      return kGoOn;
    case '\\':
      m_escape = (m_len == 0 || m_escape == ' ') ? '\\' : ' ';
      append(c);
      return kGoOn;
    case '{':
    case '}':
      if (m_len == 0) {
        append(c);
        return kDone;
      }
      if (m_escape == '\\') {
        m_escape = ' ';
        append(c);
        return kGoOn;
      }
      Complete(c, 0);
      return kDone;
    default:
      if (m_len > 1 && m_escape == '\\') {
        m_token[--m_len] = 0;
        Complete('\\', c);
        return kDone;
      }
      m_escape = ' ';
      append(c);
      return kGoOn;
  }
}

int32_t CRtfTokenizer::GetToken(char* out) {
  if (!m_file) return RTFT_NOT_OPEN;
  // Only the token's own bytes and its NUL are ever read: no need to clear the buffers.
  m_token[0] = 0;
  m_len = 0;
  m_escape = ' ';
  for (bool done = false; !done;) {
    if (m_refill) {
      if (m_eof) {
        if (!m_pending[0]) return RTFT_EOF;
        std::strcpy(m_token, m_pending);
        m_len = static_cast<int32_t>(std::strlen(m_token));
        std::memset(m_pending, 0, sizeof m_pending);
        break;
      }
      int32_t r = ReadBlock(0);
      if (r != 0) return r;
      m_refill = 0;
    }
    while (m_at < m_inBlock) {
      // Plain characters that only lengthen the token, taken in one sweep.
      if (!m_pending[0] && !(m_len > 1 && m_escape == '\\')) {
        uint32_t at = m_at;
        const int32_t room = kTextCut - 1 - m_len;
        const uint32_t stop = m_inBlock - m_at > static_cast<uint32_t>(room > 0 ? room : 0)
                                  ? m_at + static_cast<uint32_t>(room > 0 ? room : 0)
                                  : m_inBlock;
        while (at < stop && IsPlain(m_block[at])) ++at;
        if (at > m_at) {
          std::memcpy(m_token + m_len, m_block + m_at, at - m_at);
          m_len += static_cast<int32_t>(at - m_at);
          m_token[m_len] = 0;
          m_escape = ' ';
          m_at = at;
          continue;
        }
      }
      if (Char(static_cast<char>(m_block[m_at++])) == kDone) {
        done = true;
        break;
      }
    }
    if (!done) m_refill = 1;
  }
  std::memcpy(out, m_token, static_cast<size_t>(m_len) + 1);
  if (KindOf(m_token, m_len) != RTFT_BRACE) return m_depth;
  if (m_token[0] == '{') return m_depth++;
  if (m_depth > 0) --m_depth;  // a stray "}" leaves the depth at 0
  return m_depth;
}
