// The special settings: what each field shows and stores, and the Convert values.
#include "app/shell/screens/spopt_core.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(SpecialOptions, FieldsShowAndStore) {
  struct Case {
    int id;
    std::string typed;
    uint32_t stored;  // the DWORD after storing
    std::string shown;  // and what the field then shows
  } cases[] = {
      {12000, "4", 4096, "4"},
      {12001, "7G21", 0x7021, "7021"},  // G is no digit: it counts as 0
      {12001, "7f2a", 0x7F2A, "7F2A"},
      {12002, "", 0, "0000"},
      {12003, "1", 1, "1"},
      {12004, "  12", 12, "  12"},
      {12004, "12ab", 12, "  12"},
      {12006, "-1", 0xFFFFFFFFu, "4294967295"},
      {12007, "1", 1, "1"},
      {12010, "1", 1, "1"},
      {12011, "0", 0, "0"},
      {12012, "1", 1, "1"},
  };
  // Fresh Settings keep one case's value from showing in the next. The text is normalised on the
  // way: "12ab" is read up to the first non-digit and comes back as "  12", and "-1" wraps to the
  // largest 32-bit value.
  for (const Case& c : cases) {
    spopt::Settings s;
    spopt::Store(&s, c.id, c.typed);
    EXPECT_EQ(spopt::Shown(s, c.id), c.shown) << c.id << " " << c.typed;
  }
  spopt::Settings s;
  // Alloc is held as 1024 times what the field shows: 8192 / 1024 = 8.
  s.Alloc = 8192;
  EXPECT_EQ(spopt::Shown(s, 12000), "8");
  // Nine hex digits are more than 32 bits hold, so the expected value is taken from HexText and
  // not written as a number.
  spopt::Store(&s, 12001, "123456789ABC");  // nine characters are read
  EXPECT_EQ(s.InternalGaijiStart, spopt::HexText("123456789"));
  spopt::Store(&s, 12005, "FBX");
  // Two characters are kept; the X is dropped.
  EXPECT_EQ(s.IbmSignSet, "FB");
  EXPECT_EQ(spopt::Shown(s, 12005), "FB");
  // An id that belongs to no field shows as empty text.
  EXPECT_EQ(spopt::Shown(s, 4242), "");
}

// Values held in memory. A missing name answers false and leaves *v as it was; refuse names the
// one value whose Set fails.
class MapStore : public spopt::Values {
 public:
  std::map<std::string, uint32_t> dwords;
  std::map<std::string, std::string> strings;
  std::string refuse;
  bool GetDword(const char* n, uint32_t* v) override {
    auto it = dwords.find(n);
    if (it == dwords.end()) return false;
    *v = it->second;
    return true;
  }
  bool GetString(const char* n, std::string* v) override {
    auto it = strings.find(n);
    if (it == strings.end()) return false;
    *v = it->second;
    return true;
  }
  bool SetDword(const char* n, uint32_t v) override {
    if (refuse == n) return false;
    dwords[n] = v;
    return true;
  }
  bool SetString(const char* n, const std::string& v) override {
    if (refuse == n) return false;
    strings[n] = v;
    return true;
  }
};

TEST(SpecialOptions, LoadAndSaveCarryPc98) {
  MapStore r;
  r.dwords = {{"Alloc", 8192}, {"PC98", 1}, {"SkipByte", 40}};
  r.strings = {{"IbmSignSet", "FBC"}};
  spopt::Settings s = spopt::Load(r);
  EXPECT_EQ(s.Alloc, 8192u);
  EXPECT_EQ(s.PC98, 1u);
  EXPECT_EQ(s.SignMode, 0u);  // missing: 0
  EXPECT_EQ(s.IbmSignSet, "FB");
  ASSERT_TRUE(spopt::Save(r, s));
  // Three DWORDs went in, so the other eight were written from Settings, the ones missing at load
  // as 0.
  EXPECT_EQ(r.dwords.size(), 11u);  // every DWORD, PC98 as read
  EXPECT_EQ(r.dwords["PC98"], 1u);
  EXPECT_EQ(r.dwords["InternalGaijiStart"], 0u);
  EXPECT_EQ(r.strings["IbmSignSet"], "FB");
  // One refused value is enough to make the whole Save answer false.
  r.refuse = "SignMode";
  EXPECT_FALSE(spopt::Save(r, s));
}

}  // namespace
