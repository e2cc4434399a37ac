// Reading a macro line byte by byte: blanks, delimiters, strings with doubled quotes,
// comments, the " _" continuation and the merged two-word keywords.
#include "scriptapi/lexer.h"

#include <cstring>

#include "common/buffile.h"
#include "scriptapi/macrokeys.h"
#include "scriptapi/paramkeys.h"

namespace scriptapi {

namespace {

bool IsDelimiter(int c) { return c != 0 && std::strchr(" ='()\",:+<>-*/&\r\n", c) != nullptr; }
// Delimiters that also begin the next token.
bool StartsToken(int c) { return c != 0 && std::strchr("=(),':+<>-*/&\"", c) != nullptr; }

class ByteReader {
 public:
  explicit ByteReader(CBufFile& f) : file_(f) {}
  int Next() {
    if (pending_ >= 0) {
      int c = pending_;
      pending_ = -1;
      return c;
    }
    uint8_t b;
    return file_.Read(&b, 1) == 1 ? b : -1;
  }
  void Unread(int c) { pending_ = c; }
  // Leaves the file just after the bytes handed out, so that jumps and the next line start
  // where the reader stopped.
  void Finish() {
    if (pending_ >= 0) file_.Seek(-1, 1);
    pending_ = -1;
  }

 private:
  CBufFile& file_;
  int pending_ = -1;
};

std::string Upper(const std::string& s) { return UpperMb(s.c_str()); }

// "<" ">" to "<>", "<"/">" "=" to "<="/">=", END IF/SELECT and EXIT FOR/DO to one word.
bool MergeTokens(std::vector<std::string>& t) {
  std::vector<std::string> out;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& a = t[i];
    const std::string* b = i + 1 < t.size() ? &t[i + 1] : nullptr;
    if ((a == "<" && b && (*b == ">" || *b == "=")) || (a == ">" && b && *b == "=")) {
      out.push_back(a + *b);
      ++i;
      continue;
    }
    std::string up = IsStringToken(a) || IsCommentToken(a) ? std::string() : Upper(a);
    if (up == "END" || up == "EXIT") {
      std::string next = b && !IsStringToken(*b) ? Upper(*b) : std::string();
      bool ok = up == "END" ? (next == "IF" || next == "SELECT") : (next == "FOR" || next == "DO");
      if (!ok) return false;
      out.push_back(a + *b);
      ++i;
      continue;
    }
    out.push_back(a);
  }
  t.swap(out);
  return true;
}

}  // namespace

int ReadMacroLine(CBufFile& file, int32_t& lineNumber, std::vector<std::string>& tokens) {
  ++lineNumber;
  tokens.clear();
  ByteReader in(file);
  std::string buf;
  bool tooMany = false;
  auto push = [&](const std::string& t) {
    if (tokens.size() >= kMaxLineTokens) tooMany = true;
    else tokens.push_back(t);
  };
  for (;;) {
    if (tooMany || buf.size() > kMaxTokenBytes) {
      in.Finish();
      return kLineError;
    }
    int c = in.Next();
    if (c < 0) return kLineEof;
    if (c == '\t') c = ' ';
    if (buf.empty() && c == ' ') {
      int d = in.Next();
      if (d < 0) return kLineEof;
      in.Unread(d);
      if (d == '_') buf = " ";
      continue;
    }
    if (buf.empty() && c == '"') {
      // A string: every byte up to the closing quote; a doubled quote stands for one.
      buf = "\"";
      for (;;) {
        if (buf.size() > kMaxTokenBytes) {
          in.Finish();
          return kLineError;
        }
        int s = in.Next();
        if (s < 0) return kLineEof;
        if (s == '"') {
          int d = in.Next();
          if (d < 0) return kLineEof;
          if (d == '"') {
            buf += '"';
            continue;
          }
          in.Unread(d);
          break;
        }
        buf += char(s);
        if (IsSjisLead(uint8_t(s))) {
          int t = in.Next();
          if (t < 0) return kLineEof;
          buf += char(t);
        }
      }
      push(buf);
      buf.clear();
      continue;
    }
    buf += char(c);
    if (buf == "'") {
      // A comment runs to the CR, which then begins the next buffer.
      for (;;) {
        if (buf.size() > kMaxTokenBytes) {
          in.Finish();
          return kLineError;
        }
        int s = in.Next();
        if (s < 0) return kLineEof;
        if (s == '\r') break;
        buf += char(s);
      }
      push(buf);
      buf = "\r";
      continue;
    }
    if (IsSjisLead(uint8_t(c))) {
      int t = in.Next();
      if (t < 0) return kLineEof;
      buf += char(t);
      continue;
    }
    if (!IsDelimiter(c)) continue;
    KeywordHit hit = LookupKeyword(buf);
    if (hit.found && hit.raw == kKwLineEnd) break;
    if (hit.found && hit.raw == kKwContinue) {
      buf.clear();
      int d = in.Next();
      if (d < 0) return kLineEof;
      if (d != '\n') in.Unread(d);
      ++lineNumber;
      continue;
    }
    if (hit.found) {
      push(buf);
      buf.clear();
      continue;
    }
    std::string rest = buf.substr(0, buf.size() - 1);
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    // A stray CR that began this buffer is no part of the word.
    while (!rest.empty() && rest[0] == '\r') rest.erase(0, 1);
    if (!rest.empty()) push(rest);
    buf.clear();
    if (c == '\r') buf = "\r";
    else if (StartsToken(c)) in.Unread(c);
  }
  in.Finish();
  if (tooMany || !MergeTokens(tokens)) return kLineError;
  return tokens.empty() ? kLineEmpty : kLineTokens;
}

}  // namespace scriptapi
