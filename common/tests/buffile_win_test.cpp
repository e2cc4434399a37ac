// CBufFile over Win32 files, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/buffile.h"
#include "testsupport/testsupport.h"

namespace {

// A child process must not receive the file's handle, so the inherit flag has to be clear.
TEST(BufFileWin, HandleIsNotInherited) {
  testsupport::TempDir tmp;
  CBufFile f(tmp.file("h.dat").c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite);
  ASSERT_TRUE(f.IsOpen());
  // Starts with every bit set, so an unwritten value would fail the check below.
  DWORD flags = 0xFFFFFFFF;
  ASSERT_TRUE(GetHandleInformation(static_cast<HANDLE>(f.m_hFile), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
}

}  // namespace
