/*
 * Checks CJetCheck's version look-ups on Windows against a system DLL, a plain text file and a
 * missing name.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "engine/formats/access/accessdb.h"
#include "testsupport/testsupport.h"

namespace {

TEST(JetCheckWin, VersionResourcesOfFiles) {
  CJetCheck check;
  EXPECT_EQ(check.IsJet4(), 1);
  char text[64] = "junk";
  // 52 bytes is the size of VS_FIXEDFILEINFO, thirteen 32-bit fields.
  unsigned char info[52];
  // Filled with a non-zero pattern, so that a call which leaves the buffer untouched fails the
  // signature check below.
  std::memset(info, 0xAA, sizeof info);
  ASSERT_EQ(check.GetSysFileVer("kernel32.dll", text, info), 1);
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << text;
  EXPECT_EQ(reinterpret_cast<VS_FIXEDFILEINFO*>(info)->dwSignature, 0xFEEF04BDu);

  testsupport::TempDir dir;
  std::string plain = dir.file("plain.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(plain, std::string("no version here")));
  std::strcpy(text, "junk");
  std::memset(info, 0xAA, sizeof info);
  EXPECT_EQ(check.GetFileVer(plain.c_str(), text, info), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(info[0], 0);  // cleared first
  EXPECT_EQ(check.GetSysFileVer("no-such-file.dll", text, info), 0);
}

}  // namespace
