// The special options screen's settings without the window: the values of the product's
// Convert key, what each field shows and what it stores from typed text.
#pragma once
#include <cstdint>
#include <string>

namespace spopt {

struct Settings {
  uint32_t Alloc = 0, InternalGaijiStart = 0, DosGaijiStart = 0, DosGaijiMode = 0, SkipByte = 0;
  std::string IbmSignSet;  // at most 2 characters
  uint32_t SignMode = 0, LFDAllXfmNmSet = 0, PC98 = 0, Access2000Flg = 0, SingleSecterRead0 = 0,
           SingleSecterRead1 = 0;
};

struct Field {
  int id;           // the edit on page 134 or 135
  int page;
  const char* value;  // the Convert value
  int limit;        // characters the edit takes
};
// The fields in the order of the pages, ended by a row of id 0.
extern const Field kFields[];

// Upper-cased, each character one hexadecimal digit; a character that is none counts as 0.
uint32_t HexText(const std::string& text);
// The leading digits, with an optional sign.
uint32_t DecText(const std::string& text);

// The text field `id` shows; empty for an id of no field.
std::string Shown(const Settings& s, int id);
// The field's text (at most 9 characters are read) into the settings.
void Store(Settings* s, int id, const std::string& text);

// The registry side: every value by name, PC98 carried over as read.
struct Values {
  virtual ~Values() = default;
  virtual bool GetDword(const char* name, uint32_t* v) = 0;  // false: missing
  virtual bool GetString(const char* name, std::string* v) = 0;
  virtual bool SetDword(const char* name, uint32_t v) = 0;
  virtual bool SetString(const char* name, const std::string& v) = 0;
};
Settings Load(Values& r);  // a missing value reads as 0 or empty text
// Writes every value; false at the first refused write.
bool Save(Values& r, const Settings& s);

}  // namespace spopt
