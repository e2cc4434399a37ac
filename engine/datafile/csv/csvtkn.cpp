#include "engine/datafile/csv/csvtkn.h"

#include "engine/datafile/csv/bytefind.h"

#include <bit>
#include <cstring>
#include <string>

#include "platterlib/codes/textutil.h"
#include "engine/core/jobrun.h"

using datafile::SjisLead;

namespace {

struct Tokenizer {
  char separator = ',';
  int16_t mode = 1;
  const uint8_t* line = nullptr;
  int32_t usable = 0;
  int32_t pos = 0;
  std::string unescaped;  // a quoted field with doubled quotes, as read
};
// The run's tokenizer.
Tokenizer& Tk() { return xfm::JobRun::Current().Part<Tokenizer>(); }

// Line breaks are allowed inside a quoted field of a record that spans lines; any other
// control byte (and the NUL) ends what is usable of the line.
int32_t UsableLength(const uint8_t* s) {
  int32_t i = 0;
  bool quoted = false;
  while (s[i]) {
    uint8_t c = s[i];
    if (c == 0x22) quoted = !quoted;
    if (c < 0x20 && c != '\t' && !(quoted && (c == '\r' || c == '\n'))) break;
    i += (SjisLead(c) && s[i + 1]) ? 2 : 1;
  }
  return i;
}

// The full-width blanks (kspc_chk's 8140 and 8640), tested in line.
bool FullBlank(const uint8_t* s, int32_t i, int32_t end) {
  return i + 1 < end && (s[i] == 0x81 || s[i] == 0x86) && s[i + 1] == 0x40;
}

// The rest of a field quoted from its start: up to the closing quote, a doubled quote
// standing for one quote byte.
int16_t QuotedRest(const char** field, int16_t* length) {
  Tokenizer& t = Tk();
  const uint8_t* s = t.line;
  int32_t start = t.pos, i = t.pos;
  bool doubled = false;
  while (i < t.usable) {
    if (SjisLead(s[i]) && i + 1 < t.usable) {
      i += 2;
      continue;
    }
    if (s[i] == 0x22) {
      if (i + 1 < t.usable && s[i + 1] == 0x22) {
        doubled = true;
        i += 2;
        continue;
      }
      break;
    }
    ++i;
  }
  int32_t end = i;
  t.pos = i < t.usable ? i + 1 : i;
  if (!doubled) {
    *field = reinterpret_cast<const char*>(s + start);
    *length = int16_t(end - start);
    return 1;
  }
  t.unescaped.clear();
  for (int32_t k = start; k < end; ++k) {
    t.unescaped.push_back(char(s[k]));
    if (SjisLead(s[k]) && k + 1 < end) {
      t.unescaped.push_back(char(s[++k]));
    } else if (s[k] == 0x22) {
      ++k;  // the second of the pair
    }
  }
  *field = t.unescaped.data();
  *length = int16_t(t.unescaped.size());
  return 1;
}

int16_t FieldStart(const char** field, int16_t* length) {
  Tokenizer& t = Tk();
  const uint8_t* s = t.line;
  if (t.pos >= t.usable) return -2;
  bool quoted = false;
  if (t.mode != 2) {
    while (t.pos < t.usable) {
      if (s[t.pos] == 0x20) {
        ++t.pos;
      } else if (FullBlank(s, t.pos, t.usable)) {
        t.pos += 2;
      } else {
        break;
      }
    }
    if (t.pos >= t.usable) return -3;
  }
  if (s[t.pos] == 0x22) {
    // In quoting mode 2 a field is quoted only when it starts with the quote byte, which
    // the writer does for fields that would not read back otherwise.
    quoted = true;
    ++t.pos;
  }
  if (quoted) return QuotedRest(field, length);
  int32_t start = t.pos, i = t.pos;
  int16_t result = 0;
  while (i < t.usable) {
    uint8_t c = s[i];
    if (SjisLead(c) && i + 1 < t.usable) {
      if (t.mode != 2 && result == 0 && FullBlank(s, i, t.usable)) break;
      i += 2;
      continue;
    }
    if (t.mode == 2) {
      if (c == uint8_t(t.separator)) break;
      ++i;
      continue;
    }
    if (result == 0) {
      if (c == 0x20 || c == uint8_t(t.separator)) break;
      if (c == 0x22) result = 1;  // a quote inside a plain field runs it to the next quote
      ++i;
      continue;
    }
    if (c == uint8_t(t.separator)) break;
    ++i;
    if (c == 0x22) break;
  }
  t.pos = i;
  *field = reinterpret_cast<const char*>(s + start);
  *length = int16_t(i - start);
  return result;
}

}  // namespace

extern "C" {

int16_t tkn_spa_set(int16_t kind) {
  Tk().separator = kind == 1 ? '\t' : ',';
  return 0;
}

int16_t csv_mod_set(int16_t mode) {
  Tk().mode = mode;
  return 0;
}

int16_t tkn_get(const char* line, const char** field, int16_t* length) {
  if (field) *field = nullptr;
  if (length) *length = 0;
  const char* dummyField;
  int16_t dummyLength;
  if (!field) field = &dummyField;
  if (!length) length = &dummyLength;
  Tokenizer& t = Tk();
  if (line) {
    if (line[0] == 0) {
      // An empty line has no fields; the next call must not find fields of an earlier line.
      t.line = reinterpret_cast<const uint8_t*>(line);
      t.usable = 0;
      t.pos = 0;
      return 0;
    }
    t.line = reinterpret_cast<const uint8_t*>(line);
    t.usable = UsableLength(t.line);
    if (t.usable > 32767) t.usable = 32767;
    t.pos = 0;
    return FieldStart(field, length);
  }
  if (!t.line) return -2;
  const uint8_t* s = t.line;
  while (t.pos < t.usable) {
    if (SjisLead(s[t.pos]) && t.pos + 1 < t.usable) {
      t.pos += 2;
      continue;
    }
    if (s[t.pos++] == uint8_t(t.separator)) return FieldStart(field, length);
  }
  return -2;
}

int16_t csvedit(int16_t mode, const char* line, int16_t length, int16_t separator) {
  // Field by field: a quoted field is stepped over whole (separators and doubled quotes
  // inside it included), and the result is the separator in front of the trailing run of
  // fields that are empty (nothing, or two quotes in mode 1).
  const uint8_t* s = reinterpret_cast<const uint8_t*>(line);
  const uint8_t sep = uint8_t(separator);
  int16_t result = length;
  int32_t i = 0;
  bool first = true;
  while (i <= length) {
    int32_t sepAt = i - 1;  // the separator in front of this field (none for the first)
    int32_t start = i;
    if (i < length && s[i] == 0x22) {
      ++i;
      while (i < length) {
        if (SjisLead(s[i]) && i + 1 < length) {
          i += 2;
        } else if (s[i] == 0x22) {
          if (i + 1 < length && s[i + 1] == 0x22) {
            i += 2;
          } else {
            ++i;
            break;
          }
        } else {
          ++i;
        }
      }
    }
    while (i < length && s[i] != sep) i += (SjisLead(s[i]) && i + 1 < length) ? 2 : 1;
    int32_t n = i - start;
    bool empty = mode == 1 ? (n == 2 && s[start] == 0x22 && s[start + 1] == 0x22) || n == 0
                           : n == 0;
    if (!first) {
      if (empty) {
        if (result == length) result = int16_t(sepAt);
      } else {
        result = length;
      }
    }
    first = false;
    if (i >= length) break;
    ++i;  // past the separator
  }
  return result;
}

}  // extern "C"

namespace datafile {

int CsvPutField(char* out, const char* text, int n, bool quote, int mode, char separator) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  if (!quote) {
    // Blanks matter in quoting mode 1 only in front of the last other character: trailing
    // ones come back as the field's padding anyway.
    bool blank = false;
    for (int i = 0; i < n && !quote; ++i) {
      uint8_t c = s[i];
      if (SjisLead(c) && i + 1 < n) {
        bool fullBlank = (c == 0x81 || c == 0x86) && s[i + 1] == 0x40;
        if (!fullBlank && blank) quote = mode != 2;
        blank = blank || fullBlank;
        ++i;
        continue;
      }
      if (c == uint8_t(separator) || c == 0x22 || c == '\r' || c == '\n') {
        quote = true;
      } else if (c == 0x20) {
        blank = true;
      } else if (blank) {
        quote = mode != 2;
      }
    }
  }
  if (!quote) {
    std::memcpy(out, text, size_t(n));
    return n;
  }
  if (n > 0 && !std::memchr(text, 0x22, size_t(n))) {  // nothing to double
    out[0] = 0x22;
    std::memcpy(out + 1, text, size_t(n));
    out[n + 1] = 0x22;
    return n + 2;
  }
  int k = 0;
  out[k++] = 0x22;
  for (int i = 0; i < n; ++i) {
    if (SjisLead(s[i]) && i + 1 < n) {
      out[k++] = char(s[i++]);
      out[k++] = char(s[i]);
      continue;
    }
    if (s[i] == 0x22) out[k++] = 0x22;
    out[k++] = char(s[i]);
  }
  out[k++] = 0x22;
  return k;
}


// tkn_get's rules with the position, the usable end and the scratch in locals: the byte
// loads of the line cannot alias them, so the loops keep them in registers.
namespace {

uint64_t Word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof(w));
  return w;
}
constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

// A byte below 0x20 other than the tab (the NUL included), eight bytes at a time.
bool HasControl(const uint8_t* s, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = Word(s + i);
    if ((x - kOnes * 0x20) & ~x & kHigh)
      for (int k = 0; k < 8; ++k)
        if (s[i + k] < 0x20 && s[i + k] != '\t') return true;
  }
  for (; i < n; ++i)
    if (s[i] < 0x20 && s[i] != '\t') return true;
  return false;
}

// A byte above 0x7F: only then can a double-byte pair hide a quote.
bool HasHigh(const uint8_t* s, int32_t n) {
  uint64_t acc = 0;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) acc |= Word(s + i);
  for (; i < n; ++i) acc |= s[i];
  return (acc & kHigh) != 0;
}

// Bytes of 8 at p: a nonzero answer where any may be below 0x20 or above 0x7F (exact for
// none: the byte walk decides).
inline uint64_t Unusual(const uint8_t* p) {
  const uint64_t x = Word(p);
  return ((x - kOnes * 0x20) | x) & kHigh;
}

}  // namespace

bool CsvSplitter::SplitPlain(const uint8_t* s, int32_t length, uint8_t sep) {
  if (length > 32767) return false;
  int32_t pos = 0;
  for (;;) {
    if (s[pos] == 0x22) {
      // Up to the closing quote; its body walked byte by byte only where a byte may be a
      // control byte or begin a double-byte pair.
      const int32_t start = pos + 1;
      const uint8_t* q = FindByte(s + start, s + length, 0x22);
      if (q == s + length) return false;
      const int32_t at = int32_t(q - s);
      int32_t i = start;
      while (i + 8 <= at && !Unusual(s + i)) i += 8;
      while (i < at) {
        const uint8_t c = s[i];
        if (c < 0x20) return false;
        if (SjisLead(c)) {
          if (s[i + 1] < 0x20) return false;
          i += 2;
        } else {
          ++i;
        }
      }
      if (i > at) return false;  // the quote is the second byte of a pair
      spans_.push_back({reinterpret_cast<const char*>(s) + start, int16_t(at - start), 1});
      pos = at + 1;
    } else {
      const int32_t start = pos;
      // Eight bytes a step up to the first that is the separator or no plain byte (a
      // blank, quote, control byte or one above 0x7F); the first flagged byte is exact.
      const uint64_t seps = kOnes * sep;
      while (std::endian::native == std::endian::little && pos + 8 <= length) {
        const uint64_t x = Word(s + pos), y = x ^ seps;
        const uint64_t m = (((x - kOnes * 0x23) & ~x) | x | ((y - kOnes) & ~y)) & kHigh;
        if (m) {
          pos += int32_t(__builtin_ctzll(m) >> 3);
          break;
        }
        pos += 8;
      }
      for (;;) {
        const uint8_t c = s[pos];
        if (pos >= length || c == sep) break;
        if (c <= 0x22 || c >= 0x80) return false;  // blanks, quotes, controls, high bytes
        ++pos;
      }
      spans_.push_back({reinterpret_cast<const char*>(s) + start, int16_t(pos - start), 0});
    }
    if (pos >= length) break;
    if (s[pos] != sep) return false;
    if (++pos >= length) break;
  }
  spans_.push_back({nullptr, 0, -2});
  return true;
}

void CsvSplitter::Split(const char* line, int32_t length, int mode, char separator) {
  spans_.clear();
  const uint8_t* s = reinterpret_cast<const uint8_t*>(line);
  const uint8_t sep = uint8_t(separator);
  if (s[0] == 0) {
    spans_.push_back({nullptr, 0, 0});
    spans_.push_back({nullptr, 0, -2});
    return;
  }
  if ((sep == ',' || sep == '\t') && SplitPlain(s, length, sep)) return;
  spans_.clear();
  // Without control bytes (the usual line) the whole line is usable; with them the walk
  // that follows the quotes decides.
  int32_t usable = HasControl(s, length) ? UsableLength(s) : length;
  if (usable > 32767) usable = 32767;
  if (scratch_.size() < size_t(usable) + 1) scratch_.resize(size_t(usable) + 1);
  if (stopFor_ != separator || !stopReady_) {
    // The bytes a plain field or the walk to the separator has to look at.
    for (int c = 0; c < 256; ++c)
      stop_[c] = uint8_t(SjisLead(uint8_t(c)) || c == 0x20 || c == 0x22 || c == sep);
    stopFor_ = separator;
    stopReady_ = true;
  }
  const uint8_t* stop = stop_;
  char* scratch = scratch_.data();
  int32_t used = 0;  // scratch bytes handed out so far
  int32_t pos = 0;
  for (;;) {
    // One field from pos (FieldStart).
    if (pos >= usable) break;
    if (mode != 2) {
      while (pos < usable) {
        if (s[pos] == 0x20) ++pos;
        else if (FullBlank(s, pos, usable)) pos += 2;
        else break;
      }
      if (pos >= usable) {
        spans_.push_back({nullptr, 0, -3});
        return;
      }
    }
    if (s[pos] == 0x22) {
      const int32_t start = ++pos;
      int32_t i = pos;
      bool doubled = false;
      while (i < usable) {
        // Up to the next quote byte at once; character by character only where double-byte
        // pairs may take it as their second byte.
        const void* q = std::memchr(s + i, 0x22, size_t(usable - i));
        const int32_t at = q ? int32_t(static_cast<const uint8_t*>(q) - s) : usable;
        if (HasHigh(s + i, at - i)) {
          while (i < at) i += (SjisLead(s[i]) && i + 1 < usable) ? 2 : 1;
          if (i > at) continue;  // the quote was the second byte of a pair
        } else {
          i = at;
        }
        if (i >= usable) break;
        if (i + 1 < usable && s[i + 1] == 0x22) {
          doubled = true;
          i += 2;
          continue;
        }
        break;
      }
      const int32_t end = i;
      pos = i < usable ? i + 1 : i;
      if (!doubled) {
        spans_.push_back({line + start, int16_t(end - start), 1});
      } else {
        char* o = scratch + used;
        int32_t k = 0;
        for (int32_t j = start; j < end; ++j) {
          o[k++] = char(s[j]);
          if (SjisLead(s[j]) && j + 1 < end) o[k++] = char(s[++j]);
          else if (s[j] == 0x22) ++j;  // the second of the pair
        }
        used += k;
        spans_.push_back({o, int16_t(k), 1});
      }
    } else {
      const int32_t start = pos;
      int32_t i = pos;
      int16_t result = 0;
      for (;;) {
        while (i < usable && !stop[s[i]]) ++i;  // bytes every rule below steps over
        if (i >= usable) break;
        const uint8_t c = s[i];
        if (SjisLead(c) && i + 1 < usable) {
          if (mode != 2 && result == 0 && FullBlank(s, i, usable)) break;
          i += 2;
          continue;
        }
        if (mode == 2) {
          if (c == sep) break;
          ++i;
          continue;
        }
        if (result == 0) {
          if (c == 0x20 || c == sep) break;
          if (c == 0x22) result = 1;  // a quote inside a plain field runs it to the next quote
          ++i;
          continue;
        }
        if (c == sep) break;
        ++i;
        if (c == 0x22) break;
      }
      pos = i;
      spans_.push_back({line + start, int16_t(i - start), result});
    }
    // On to the next separator (tkn_get's walk between fields).
    bool next = false;
    while (pos < usable) {
      while (pos < usable && !stop[s[pos]]) ++pos;
      if (pos >= usable) break;
      if (SjisLead(s[pos]) && pos + 1 < usable) {
        pos += 2;
        continue;
      }
      if (s[pos++] == sep) {
        next = true;
        break;
      }
    }
    if (!next) break;
  }
  spans_.push_back({nullptr, 0, -2});
}

}  // namespace datafile
