// An INI text in memory, read and changed the way the system's profile routines do it:
// sections and keys compared without case (single-byte letters only), values trimmed and
// stripped of one pair of enclosing quotes, the first of a repeated key wins.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sysroster {

class IniDoc {
 public:
  // Any bytes parse; lines that are neither a section nor a key are kept as they are.
  static IniDoc Parse(const std::string& text);
  std::string Text() const;

  bool Get(const std::string& section, const std::string& key, std::string* value) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  void DeleteKey(const std::string& section, const std::string& key);
  void DeleteSection(const std::string& section);
  bool HasSection(const std::string& section) const;
  std::vector<std::string> Sections() const;

 private:
  struct Line {
    std::string text;
    std::string key;  // empty: not a key line
    std::string value;
  };
  struct Section {
    std::string name;
    std::string header;  // the line as read ("" for the part before any section)
    std::vector<Line> lines;
  };
  Section* Find(const std::string& name);
  const Section* Find(const std::string& name) const;
  std::vector<Section> sections_;
};

// GetPrivateProfileInt's reading of a value: an optional sign and the decimal digits in
// front; anything else reads as 0.
int32_t ProfileNumber(const std::string& value);

}  // namespace sysroster
