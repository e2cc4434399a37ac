// Key chains, the product key and the machine-type routines over the real registry (Wine),
// each test under a key of its own in HKEY_CURRENT_USER.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/registry.h"
#include "testsupport/testsupport.h"

namespace {

// Tests the registry chains and the machine-type routines without touching the real product or
// service keys. SetUp builds a base key name, points the registry places at paths below it and at
// an ini file in a temporary directory, and TearDown undoes both. The tests then prepare keys
// through Create and MakeService, call the routines, and read the outcome back through the chain
// functions, ServiceFdcType or IniValue.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new fixture object is built for each test, so the counter has to be static to give each
    // one its own number; the process id keeps simultaneous runs apart.
    static int serial = 0;
    base_ = "Software\\VelmoraTest\\reg" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++serial);
    product_ = base_ + "\\Product";
    service_ = base_ + "\\Services\\Flpydisk";
    ini_ = tmp_.file("zqlib.ini");
    RegistryPlaces p = DefaultRegistryPlaces();
    // The places receive bare pointers into the fixture's strings. Those are members and stay
    // unchanged after this, so the pointers hold until TearDown resets the places.
    p.productPath = product_.c_str();
    p.productRootFirst = HKEY_CURRENT_USER;  // stands for HKEY_LOCAL_MACHINE here
    p.productRootSecond = HKEY_CURRENT_USER;
    p.serviceRoot = HKEY_CURRENT_USER;
    p.servicePath = service_.c_str();
    p.iniFile = ini_.c_str();
    SetRegistryPlaces(p);
  }
  void TearDown() override {
    ResetRegistryPlaces();
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
  }
  // The last argument 1 creates the missing levels, where 0 only opens existing ones. The caller
  // closes the chain.
  regkey_s* Create(const std::string& sub) {
    return RegKeyOpen(HKEY_CURRENT_USER, (base_ + "\\" + sub).c_str(), 1);
  }
  // A null imagePath or a negative fdcType leaves out that value, but the service key itself is
  // still created.
  void MakeService(const char* imagePath, int fdcType) {
    regkey_s* k = RegKeyOpen(HKEY_CURRENT_USER, service_.c_str(), 1);
    ASSERT_NE(k, nullptr);
    if (imagePath) RegKeySetStr(k, "ImagePath", imagePath);
    if (fdcType >= 0) RegKeySetDword(k, "FDCType", static_cast<uint32_t>(fdcType));
    RegKeyClose(k);
  }
  // A missing value reads as 0, so this cannot tell an absent FDCType from a stored 0.
  uint32_t ServiceFdcType() {
    regkey_s* k = RegKeyOpen(HKEY_CURRENT_USER, service_.c_str(), 0);
    uint32_t v = RegKeyGetDword(k, "FDCType");
    RegKeyClose(k);
    return v;
  }
  std::string IniValue(const char* section) {
    char buf[64] = {};
    GetPrivateProfileStringA(section, "OmachineType", "", buf, sizeof(buf), ini_.c_str());
    return buf;
  }

  testsupport::TempDir tmp_;
  std::string base_, product_, service_, ini_;
};

TEST_F(RegistryTest, ChainValuesRoundTrip) {
  regkey_s* k = Create("a\\b\\c");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->depth, 6u);  // Software\VelmoraTest\regN\a\b\c
  // key[0] is the root that was passed in and key[depth] the deepest level, here key[6] for c.
  EXPECT_EQ(k->key[0], HKEY_CURRENT_USER);
  EXPECT_EQ(RegKeySetStr(k, "s", "漢字 text"), 1);
  EXPECT_EQ(RegKeySetDword(k, "d", 0x12345678u), 1);
  char* s = RegKeyGetStr(k, "s");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "漢字 text");
  delete[] s;
  EXPECT_EQ(RegKeyGetDword(k, "d"), 0x12345678u);
  EXPECT_EQ(RegKeyGetStr(k, "missing"), nullptr);
  EXPECT_EQ(RegKeyGetDword(k, "missing"), 0u);

  // Data longer than four bytes reads as 0; a value stored without its NUL still ends.
  const char raw[] = "abcdefgh";
  // Written with the plain API to store 8 of the array's 9 bytes, which leaves the NUL out of the
  // registry.
  ASSERT_EQ(RegSetValueExA(k->key[k->depth], "long", 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(raw), 8), ERROR_SUCCESS);
  EXPECT_EQ(RegKeyGetDword(k, "long"), 0u);
  s = RegKeyGetStr(k, "long");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "abcdefgh");
  delete[] s;
  RegKeyClose(k);
  RegKeyClose(nullptr);
}

TEST_F(RegistryTest, MissingLevelAndNullInputs) {
  regkey_s* k = Create("x\\y");
  ASSERT_NE(k, nullptr);
  RegKeyClose(k);
  // The third level below the base is missing: nothing is returned and nothing created.
  EXPECT_EQ(RegKeyOpen(HKEY_CURRENT_USER, (base_ + "\\x\\y\\z").c_str(), 0), nullptr);
  // Asks Windows directly, so that the check for an uncreated key does not rest on the function
  // under test.
  HKEY probe;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (base_ + "\\x\\y\\z").c_str(), 0, KEY_READ, &probe),
            ERROR_SUCCESS);
  // A missing last level that ends in a lone lead byte is still a missing level, not
  // the chain of its parent.
  regkey_s* cut = RegKeyOpen(HKEY_CURRENT_USER, (base_ + "\\x\\y\\z\x82").c_str(), 0);
  EXPECT_EQ(cut, nullptr);
  RegKeyClose(cut);
  EXPECT_EQ(RegKeyOpen(nullptr, "Software", 0), nullptr);
  EXPECT_EQ(RegKeyOpenSub(nullptr, "Config", 0), nullptr);
  EXPECT_EQ(RegKeyGetStr(nullptr, "x"), nullptr);
  EXPECT_EQ(RegKeySetDword(nullptr, "x", 1), 0);
}

TEST_F(RegistryTest, SubChainLeavesParentOpen) {
  regkey_s* parent = Create("p");
  ASSERT_NE(parent, nullptr);
  regkey_s* child = RegKeyOpenSub(parent, "q\\r", 1);
  ASSERT_NE(child, nullptr);
  // Depth counts from the parent's current key, so q\r gives 2. That key is borrowed as the
  // child's key[0], and closing the child must leave it open.
  EXPECT_EQ(child->depth, 2u);
  EXPECT_EQ(child->key[0], parent->key[parent->depth]);
  RegKeyClose(child);
  // The parent's current key is still a live handle.
  EXPECT_EQ(RegKeySetDword(parent, "after", 7), 1);
  EXPECT_EQ(RegKeyGetDword(parent, "after"), 7u);
  RegKeyClose(parent);
}

TEST_F(RegistryTest, ReadOnlyKeyStillOpens) {
  regkey_s* k = Create("ro");
  ASSERT_NE(k, nullptr);
  RegKeySetDword(k, "v", 3);
  RegKeyClose(k);
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The descriptor is a protected DACL that grants everyone key read access and nothing more.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;KR;;;WD)", SDDL_REVISION_1,
                                                                    &sd, nullptr));
  HKEY h;
  // WRITE_DAC is the one right needed to replace the access list.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (base_ + "\\ro").c_str(), 0, WRITE_DAC, &h), ERROR_SUCCESS);
  LONG set = RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, sd);
  RegCloseKey(h);
  LocalFree(sd);
  HKEY full;
  // Where a full-access open still succeeds, the read-only case cannot be produced and the test is
  // skipped. The second call runs only if the first condition is false, so full is a valid handle
  // just when set succeeded.
  if (set != ERROR_SUCCESS ||
      RegOpenKeyExA(HKEY_CURRENT_USER, (base_ + "\\ro").c_str(), 0, KEY_ALL_ACCESS, &full) == ERROR_SUCCESS) {
    if (set == ERROR_SUCCESS) RegCloseKey(full);
    GTEST_SKIP() << "this registry does not enforce key access rights";
  }
  k = RegKeyOpen(HKEY_CURRENT_USER, (base_ + "\\ro").c_str(), 0);
  // Opening has to succeed with read access alone; the refusal shows up only later, when the write
  // returns 0.
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(RegKeyGetDword(k, "v"), 3u);
  EXPECT_EQ(RegKeySetDword(k, "v", 4), 0);
  RegKeyClose(k);
}

TEST_F(RegistryTest, ProductKeyAndMachine) {
  EXPECT_EQ(RegKeyTryOpenProduct(), nullptr);
  // Product\Config below the base is the Config key under productPath, from which GetConfigMachine
  // takes Machine.
  regkey_s* k = Create("Product\\Config");
  ASSERT_NE(k, nullptr);
  RegKeySetStr(k, "Machine", "専用ドライバを使用する");
  RegKeyClose(k);
  regkey_s* product = RegKeyTryOpenProduct();
  ASSERT_NE(product, nullptr);
  RegKeyClose(product);
  char* machine = GetConfigMachine();
  ASSERT_NE(machine, nullptr);
  EXPECT_STREQ(machine, "専用ドライバを使用する");
  delete[] machine;
}

TEST_F(RegistryTest, MachineTypeWithoutService) {
  EXPECT_EQ(ReadOmachineType(), 0);
  EXPECT_EQ(GetFloppyDriverKind(), -1);
  EXPECT_EQ(GetFdcMachineType(), -1);
  // Values outside the range are refused before anything is written, so these calls must come
  // before the one with 1234, which creates the ini file.
  EXPECT_EQ(SetFdcMachineType(10000), -4);
  EXPECT_EQ(SetFdcMachineType(-1), -4);
  EXPECT_EQ(GetFileAttributesA(ini_.c_str()), INVALID_FILE_ATTRIBUTES);  // nothing written
  EXPECT_EQ(SetFdcMachineType(1234), -1);  // zqlib.ini is written all the same
  EXPECT_EQ(IniValue("PC_TYPE_14"), "1234");
  EXPECT_EQ(IniValue("PC_TYPE_15"), "1234");
  EXPECT_EQ(ReadOmachineType(), 1234);
}

TEST_F(RegistryTest, MachineTypeByDriver) {
  // NECPFLPY, fjflpy and flpydisk refuse both get and set with -3. With zqflpy, get needs a
  // non-zero FDCType: 5 yields the 12 from the ini file, 0 or none yields -4, and set stores 77 in
  // FDCType either way. Without an ImagePath, get and set succeed but FDCType is not written. File
  // names match in upper or lower case.
  struct Case {
    const char* imagePath;  // nullptr: the service key has no ImagePath
    int fdcType;            // -1: no FDCType value
    int kind, get, set;     // GetFloppyDriverKind, GetFdcMachineType, SetFdcMachineType(77)
    uint32_t fdcAfter;
  } cases[] = {
      {"System32\\DRIVERS\\NECPFLPY.SYS", -1, 2, -3, -3, 0},
      {"System32\\DRIVERS\\fjflpy.sys", -1, 3, -3, -3, 0},
      {"System32\\DRIVERS\\flpydisk.sys", -1, 4, -3, -3, 0},
      {"System32\\DRIVERS\\ZQFLPY.SYS", -1, 4, -4, 0, 77},
      {"System32\\DRIVERS\\zqflpy.sys", 0, 4, -4, 0, 77},
      {"System32\\DRIVERS\\zqflpy.sys", 5, 4, 12, 0, 77},
      {nullptr, -1, 4, 12, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imagePath ? c.imagePath : "(no ImagePath)");
    // Drops the ImagePath and FDCType of the previous case, which MakeService would not remove
    // when the new case omits them.
    RegDeleteTreeA(HKEY_CURRENT_USER, service_.c_str());
    // The previous round's set left 77 here, so the expected 12 has to be seeded again.
    WritePrivateProfileStringA("PC_TYPE_14", "OmachineType", "12", ini_.c_str());
    MakeService(c.imagePath, c.fdcType);
    EXPECT_EQ(GetFloppyDriverKind(), c.kind);
    EXPECT_EQ(GetFdcMachineType(), c.get);
    EXPECT_EQ(SetFdcMachineType(77), c.set);
    EXPECT_EQ(ServiceFdcType(), c.fdcAfter);
    // The ini file receives 77 in each case, even where the driver made set return -3.
    EXPECT_EQ(ReadOmachineType(), 77);
  }
}

}  // namespace
