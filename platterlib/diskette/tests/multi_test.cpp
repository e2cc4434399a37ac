// A file over three diskettes: the next-diskette requests, wrong and write-protected
// diskettes, and the labels of each part.
#include <gtest/gtest.h>

#include <string>

#include "platterlib/diskette/tests/diskette_test_util.h"

using namespace dtest;

namespace {

// A diskette with room for four 256-byte records.
std::string Small(Env& env, const std::string& as) {
  // After the call the new image stays in the drive, so a test that makes several must insert the
  // one it starts with again.
  std::string img = env.Copy("blank", as);
  env.Insert(img);
  ibfil_s* f = NewFile("", 0);
  ib_data_unlnk(f);
  FreeFile(f);
  // The free area holds 148 tracks of 26 sectors, 3848 in all, and a 256-byte record takes one
  // sector. FILLER claims 3844 of them, which leaves logical sectors 3896 to 3899, that is
  // cylinder 74, head 1, sectors 23 to 26.
  f = NewFile("FILLER", 1, 256, 256, 3848 - 4);
  EXPECT_EQ(ib_alloc(f), 0);
  FreeFile(f);
  return img;
}

TEST(DisketteMulti, FileOverThreeDiskettes) {
  Env env;
  std::string a = Small(env, "a"), b = Small(env, "b"), c = Small(env, "c");
  env.Insert(a);
  ibfil_s* f = NewFile("BIG", 1, 256, 256, 0);
  ASSERT_EQ(mlt_ib_open(f), 0);
  int requests = 0;
  for (int i = 0; i < 10; ++i) {
    std::vector<uint8_t> rec = Record("BIG-" + std::to_string(i), 256);
    // A write refused with error 3 has not stored its record, so the same record is offered again
    // once the diskette is changed. Ten records split 4, 4 and 2, which puts the requests at i = 4
    // and i = 8.
    if (mlt_ib_swrite(f, rec.data()) == 0) continue;
    ASSERT_EQ(ibmio_errno(), 3) << i;
    ++requests;
    if (requests == 1) {
      EXPECT_EQ(mlt_ib_swrite(f, rec.data()), -99);  // not swapped
      EXPECT_EQ(ibmio_errno(), 3);
      env.Insert(b, true);
      // The return value tells a write-protected diskette (-3) from an unchanged one (-99), while
      // the error number stays 3 because the request is still open.
      EXPECT_EQ(mlt_ib_swrite(f, rec.data()), -3);
      EXPECT_EQ(ibmio_errno(), 3);
      env.Insert(b);
    } else {
      env.Insert(c);
    }
    ASSERT_EQ(mlt_ib_swrite(f, rec.data()), 0) << i;
  }
  EXPECT_EQ(requests, 2);
  ASSERT_EQ(mlt_ib_close(f), 0);
  FreeFile(f);
  // Column 43 holds the format letter, then C for a part that continues or L for the last one,
  // then the two-digit part number.
  EXPECT_EQ(ImageLabel(a, 1).substr(0, 47), "HDR1 BIG              00256 74123174126    HC01");
  EXPECT_EQ(ImageLabel(b, 1).substr(43, 4), "HC02");
  EXPECT_EQ(ImageLabel(c, 1).substr(43, 4), "HL03");
  // Two records fill sectors 23 and 24 of the last diskette, so the end of data points at sector
  // 25.
  EXPECT_EQ(ImageLabel(c, 1).substr(73), "S74125");

  // Reading back; the diskette offered for reading is never written.
  std::string d = env.Copy("blank", "d");
  const auto dBytes = testsupport::ReadFileBytes(d);
  env.Insert(a);
  f = NewFile("BIG", 0);
  ASSERT_EQ(mlt_ib_open(f), 0);
  std::vector<std::string> got;
  std::vector<uint8_t> rec(256);
  requests = 0;
  // Thirteen passes are expected: ten records, two requests and the end of the file. The bound
  // only keeps a request that is never satisfied from looping forever.
  for (int guard = 0; guard < 30; ++guard) {
    int16_t r = mlt_ib_sread(f, rec.data());
    if (r == 0) {
      got.push_back(Ascii(rec.data(), 5));
      continue;
    }
    if (ibmio_errno() != 3) break;
    if (++requests == 1) {
      // Part 3 belongs to the file but is not the part due, so it is refused like an unchanged
      // diskette; d has no part of the file and gives -1.
      env.Insert(c);
      EXPECT_EQ(mlt_ib_sread(f, rec.data()), -99);
      EXPECT_EQ(ibmio_errno(), 3);
      env.Insert(d);
      EXPECT_EQ(mlt_ib_sread(f, rec.data()), -1);
      EXPECT_EQ(ibmio_errno(), 3);
      // Reading accepts a write-protected diskette. The next pass of the loop then delivers BIG-4.
      env.Insert(b, true);
    } else {
      env.Insert(c);
    }
  }
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(ibmio_errno(), 35);
  // The end of the file is lasting: a further read gives 35 again, not a new request.
  EXPECT_EQ(mlt_ib_sread(f, rec.data()), -1);
  EXPECT_EQ(ibmio_errno(), 35);
  ASSERT_EQ(got.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], "BIG-" + std::to_string(i));
  EXPECT_EQ(testsupport::ReadFileBytes(d), dBytes);
  mlt_ib_close(f);
  FreeFile(f);
}

TEST(DisketteMulti, FileOnOneDisketteHasNoIndicator) {
  Env env;
  std::string a = Small(env, "a");
  ibfil_s* f = NewFile("ONE", 1, 256, 256, 0);
  ASSERT_EQ(mlt_ib_open(f), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(mlt_ib_swrite(f, Record("ONE", 256).data()), 0);
  ASSERT_EQ(mlt_ib_close(f), 0);
  EXPECT_EQ(ImageLabel(a, 1).substr(43, 4), "H   ");
  FreeFile(f);
}

TEST(DisketteMulti, ItemTypeRequestHoldsForEveryPart) {
  // Records of 100 bytes: ten fit the four free sectors of a diskette.
  Env env;
  std::string a = Small(env, "a"), b = Small(env, "b");
  env.Insert(a);
  ibfil_s* f = NewFile("ITEMS", 1, 100, 100, 0);
  f->mkitype = 1;
  ASSERT_EQ(mlt_ib_open(f), 0);
  // Four sectors hold 1024 bytes, so ten whole records fit and 24 bytes are left over.
  EXPECT_EQ(int32_t(f->maxrec), 10);
  int requests = 0;
  // Records 0 to 9 fill the first diskette, and record 10 raises the one request.
  for (int i = 0; i < 13; ++i) {
    std::vector<uint8_t> rec = Record("ITEM-" + std::to_string(i), 100);
    if (mlt_ib_swrite(f, rec.data()) == 0) continue;
    ASSERT_EQ(ibmio_errno(), 3) << i;
    ++requests;
    env.Insert(b);
    ASSERT_EQ(mlt_ib_swrite(f, rec.data()), 0) << i;
  }
  EXPECT_EQ(requests, 1);
  ASSERT_EQ(mlt_ib_close(f), 0);
  FreeFile(f);
  // Block length, record attribute, format and part of each label.
  for (const auto& [image, part] : {std::pair{a, "IC01"}, std::pair{b, "IL02"}}) {
    std::string l = ImageLabel(image, 1);
    EXPECT_EQ(l.substr(22, 6) + l.substr(43, 4), std::string("00256R") + part);
  }

  env.Insert(a);
  f = NewFile("ITEMS", 0);
  ASSERT_EQ(mlt_ib_open(f), 0);
  std::vector<std::string> got;
  std::vector<uint8_t> rec(100);
  for (int guard = 0; guard < 30; ++guard) {
    if (mlt_ib_sread(f, rec.data()) == 0) {
      got.push_back(Ascii(rec.data(), 7));
      continue;
    }
    if (ibmio_errno() != 3) break;
    env.Insert(b);
  }
  ASSERT_EQ(got.size(), 13u);
  EXPECT_EQ(got[12], "ITEM-12");
  // ITEM-10 is the record that was refused and written again, so its place shows that it was
  // neither lost nor stored twice.
  EXPECT_EQ(got[10], "ITEM-10");
  mlt_ib_close(f);
  FreeFile(f);
}

}  // namespace
