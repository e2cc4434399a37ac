/*
 * Holds an INI text as sections of lines kept as they were written, so changing one key leaves
 * comments, blank lines and order alone. Parse builds the model, lookups and edits work on it, and
 * Text turns it back into a file. The first section is a nameless one for lines above the first
 * header, which is why searches by name begin at index 1. Where names repeat, the first one
 * counts.
 */
#include "sysroster/inifile.h"

namespace sysroster {
namespace {

// Folds ASCII letters only; other bytes must match exactly.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string Unquote(const std::string& v) {
  // Removes one matching pair: "a" in quotes gives a, while a lone quote or two different ones
  // stay.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

IniDoc IniDoc::Parse(const std::string& text) {
  IniDoc d;
  // Lines are added to the last section, so one must exist before the first header is met.
  d.sections_.push_back(Section{});
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string t = Trim(raw);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      Section s;
      // "[ Main ] x" gives the name "Main"; without a closing bracket the rest of the line is the
      // name.
      s.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      s.header = raw;
      d.sections_.push_back(std::move(s));
      continue;
    }
    Line l;
    l.text = raw;
    size_t eq = t.find('=');
    // Comments, lines without "=" and lines starting with "=" get no key: they are kept as text
    // but not found by lookups. Only the first "=" splits, so "a = b = c" has the value "b = c".
    if (!t.empty() && t[0] != ';' && eq != std::string::npos && eq > 0) {
      l.key = Trim(t.substr(0, eq));
      l.value = Unquote(Trim(t.substr(eq + 1)));
    }
    d.sections_.back().lines.push_back(std::move(l));
  }
  return d;
}

std::string IniDoc::Text() const {
  std::string out;
  for (const Section& s : sections_) {
    // Lines end in CR LF here even if the text read had bare line feeds.
    if (!s.header.empty()) out += s.header + "\r\n";
    for (const Line& l : s.lines) out += l.text + "\r\n";
  }
  return out;
}

IniDoc::Section* IniDoc::Find(const std::string& name) {
  for (size_t i = 1; i < sections_.size(); ++i)
    if (SameNoCase(sections_[i].name, name)) return &sections_[i];
  return nullptr;
}

const IniDoc::Section* IniDoc::Find(const std::string& name) const {
  // The cast lets both forms share one loop, which changes nothing.
  return const_cast<IniDoc*>(this)->Find(name);
}

bool IniDoc::Get(const std::string& section, const std::string& key, std::string* value) const {
  const Section* s = Find(section);
  if (!s) return false;
  for (const Line& l : s->lines) {
    if (!l.key.empty() && SameNoCase(l.key, key)) {
      *value = l.value;
      return true;
    }
  }
  return false;
}

// Replaces the line that Get would read. The new line takes the caller's spelling and spacing, so
// "Key = old" becomes "key=new". A missing section is added at the end.
void IniDoc::Set(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = Find(section);
  if (!s) {
    Section n;
    n.name = section;
    n.header = "[" + section + "]";
    sections_.push_back(std::move(n));
    s = &sections_.back();
  }
  Line nl{key + "=" + value, key, value};
  for (Line& l : s->lines) {
    if (!l.key.empty() && SameNoCase(l.key, key)) {
      l = nl;
      return;
    }
  }
  // After the last non-empty line of the section, so a blank separator stays at its end.
  size_t at = s->lines.size();
  while (at > 0 && Trim(s->lines[at - 1].text).empty()) --at;
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), nl);
}

void IniDoc::DeleteKey(const std::string& section, const std::string& key) {
  Section* s = Find(section);
  if (!s) return;
  for (size_t i = 0; i < s->lines.size(); ++i) {
    if (!s->lines[i].key.empty() && SameNoCase(s->lines[i].key, key)) {
      // Erasing moves the later lines down, so the loop must not go on with its index.
      s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void IniDoc::DeleteSection(const std::string& section) {
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (SameNoCase(sections_[i].name, section)) {
      // The section's comments and blank lines go with it.
      sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

bool IniDoc::HasSection(const std::string& section) const { return Find(section) != nullptr; }

std::vector<std::string> IniDoc::Sections() const {
  std::vector<std::string> out;
  for (size_t i = 1; i < sections_.size(); ++i) out.push_back(sections_[i].name);
  return out;
}

// Reads an optional sign and the digits after it and stops at anything else: "12abc" gives 12,
// "abc" gives 0.
int32_t ProfileNumber(const std::string& value) {
  size_t i = 0;
  bool neg = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) neg = value[i++] == '-';
  int64_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    // Keeps the low 32 bits, so "4294967297" gives 1, and the next step cannot overflow 64 bits.
    if (n > 0xFFFFFFFFll) n &= 0xFFFFFFFFll;  // wraps as the system's reader does
  }
  uint32_t u = static_cast<uint32_t>(n);
  // Negating as unsigned is defined for every value: "-5" becomes 0xFFFFFFFB, which is -5.
  return static_cast<int32_t>(neg ? 0u - u : u);
}

}  // namespace sysroster
