// A whole conversion from macro keys alone: CUSTMAST of the sample PTOS hard disk and of the
// sample diskette to CSV through the engine's own CSV job, with PTOS off as in a fresh
// process until the keys turn it on.
#include <cstdio>
#include <cstring>

#include "engine/core/prmkey.h"
#include "engine/core/tests/enginetest.h"
#include "platterlib/ptos/tests/ptos_image.h"

namespace enginetest {
namespace {

// A "V30" field file: number (signed zoned, 6), name (EBCDIC, 20), name (kanji, 8 bytes
// between the shift codes), balance (signed packed, 9 digits).
std::vector<uint8_t> CustomerFields() {
  struct F {
    const char* name;
    const char* attr;
    uint16_t digits;
  } fields[] = {{"CUSTNO", "SU", 6}, {"NAME", "AK", 20}, {"KNAME", "N1", 8}, {"BALANCE", "SP", 9}};
  std::vector<uint8_t> b = {'V', '3', '0', 4, 0};
  for (const F& f : fields) {
    uint8_t r[23] = {};
    std::memset(r, ' ', 10);
    std::memcpy(r, f.name, std::strlen(f.name));
    std::memcpy(r + 10, f.attr, 2);
    r[12] = uint8_t(f.digits);
    r[16] = 1;  // level
    r[17] = 1;  // repeat
    b.insert(b.end(), r, r + sizeof r);
  }
  return b;
}

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

class SampleConv : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (const char* f : {"ibmdisk.d88", "ptos.hdd", "rawfdd.ini"})
      testsupport::WriteFileBytes(dir.file(f), testsupport::ReadFileBytes(
                                                   testsupport::BinaryDir() + "/samples/" + f));
    ptosimg::UseImages(dir, {Text(testsupport::ReadFileBytes(dir.file("rawfdd.ini")))});
    testsupport::WriteFileBytes(dir.file("cust.fld"), CustomerFields());
    // The engine's own view of the PC: the device list is platterlib's, over the images.
    xfm::SetSystem(nullptr);
  }
};

// The keys a macro sets for one medium; the rest are the engine's defaults.
void CommonKeys(const std::string& fld, const std::string& out) {
  SetString("IF", "CUSTMAST");
  SetString("KC", "5");  // JEF (12 points), as a macro sets it
  SetString("FF", fld.c_str());
  SetString("MF", out.c_str());
  SetNumeric("DM", 2);   // an existing result is replaced without a question
  SetNumeric("DSP", 0);  // run in the engine, not in the main program's dialog
  SetNumeric("PG", int32_t(0x81100005u));
}

TEST_F(SampleConv, CustomerMastersToCsvFromKeysAlone) {
  struct Case {
    const char* medium;
    bool ptos;
    int lines;
    const char* first;  // Shift-JIS
    const char* last;
  } cases[] = {
      {"PTOS volume 0", true, 12,
       "100001,\"TANAKA SHOJI\",\"\x93\x63\x92\x86\x8f\xa4\x8e\x96\",1234500",
       "100012,\"MATSUMOTO INSATSU\",\"\x8f\xbc\x96\x7b\x88\xf3\x8d\xfc\",18"},
      {"diskette A", false, 5,
       "100001,\"TANAKA SHOJI\",\"\x93\x63\x92\x86\x8f\xa4\x8e\x96\",1234500",
       "100005,\"NAGOYA KIKAI\",\"\x96\xbc\x8c\xc3\x89\xae\",42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    const std::string out = dir.file(std::string(c.ptos ? "hd" : "fd") + ".csv");
    if (c.ptos) {
      // PTOS volume 0 is partition 0 of hard disk 0x80.
      SetString("PTOS_HDD", "1");
      SetNumeric("HDD_NO", 0x0080);
      SetString("ID", "HDD0");
      SetNumeric("IR", 120);
      SetNumeric("IB", 1200);
    } else {
      SetString("ID", "FDD0");
      SetNumeric("IR", 80);
      SetNumeric("IB", 240);
    }
    CommonKeys(dir.file("cust.fld"), out);
    ASSERT_EQ(ParamConvertDLL(), 0u);
    std::string csv = Text(testsupport::ReadFileBytes(out));
    std::vector<std::string> lines;
    for (size_t at = 0; at < csv.size();) {
      size_t end = csv.find("\r\n", at);
      if (end == std::string::npos) end = csv.size();
      lines.push_back(csv.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(int(lines.size()), c.lines) << csv;
    EXPECT_EQ(lines.front(), c.first);
    EXPECT_EQ(lines.back(), c.last);
  }
  // A drive that is not in the device list is refused by the check, nothing is written.
  SetString("ID", "FDD3");
  CommonKeys(dir.file("cust.fld"), dir.file("none.csv"));
  EXPECT_NE(ParamConvertDLL(), 0u);
  std::FILE* none = std::fopen(dir.file("none.csv").c_str(), "rb");
  EXPECT_EQ(none, nullptr);
  if (none) std::fclose(none);
}

}  // namespace
}  // namespace enginetest
