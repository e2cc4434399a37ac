// The set-up the document tests share: the linked-in drivers, a temporary folder with a
// fixture library copied into it, the block that names a document of it, a converter run
// through the dispatcher, and the units of a document read back and searched.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"
#include "testsupport/driverhosts.h"
#include "testsupport/testsupport.h"

class DocLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platter::ResetAll();
    // The linked-in drivers: a diskette call never reaches the library loader.
    static rawfddio::LinkedHost host;
    rawfddio::SetHost(&host);
    ibm_drvmod_set(1, 0, 0);
  }
  void TearDown() override {
    LwDocClose();
    rawfddio::SetHost(nullptr);
    platter::ResetAll();
  }
  // The fixture library <stem>.doc copied into the test's folder as `file`.
  void UseLibrary(const std::string& stem, const std::string& file) {
    lib_ = dir_.file(file);
    testsupport::WriteFileBytes(lib_, testsupport::ReadFileBytes(testsupport::BinaryDir() +
                                                                 "/doc-fixtures/" + stem + ".doc"));
  }
  // The library on drive '*', the document name padded with blanks, the PC file; the rest 0.
  lwdprm_s BaseBlock(const char* name, const std::string& pc) const {
    lwdprm_s p;
    std::memset(&p, 0, sizeof p);
    p.drive = '*';
    std::snprintf(p.libPath, sizeof p.libPath, "%s", lib_.c_str());
    std::memset(p.docName, ' ', 10);
    std::memcpy(p.docName, name, std::strlen(name));
    std::snprintf(p.pcFile, sizeof p.pcFile, "%s", pc.c_str());
    return p;
  }
  // A converter of the dispatcher run to its end: its first error, else its Term's result;
  // *conv is the last result of its Conv.
  static int16_t Run(lwdprm_s* p, int16_t kind, int16_t* conv = nullptr) {
    int16_t r = LANW_Init(p, kind);
    if (r != 0) return r;
    int16_t c;
    while ((c = LANW_Conv()) == 1) {
    }
    if (conv) *conv = c;
    const int16_t t = LANW_Term();
    return c < 0 ? c : t;
  }
  // The units of document `name` of the library block p, the line starts included.
  static std::vector<uint16_t> ReadUnits(lwdprm_s p, const char* name, LwDocEntry* entry) {
    LwDocDirectory* d = new LwDocDirectory;
    std::vector<uint16_t> u;
    EXPECT_EQ(LwDocReadDir(&p, d), 0);
    char n[10];
    std::memset(n, ' ', 10);
    std::memcpy(n, name, std::strlen(name));
    const int16_t e = LwDocFind(d, n);
    EXPECT_GE(e, 0) << name;
    if (e >= 0) {
      if (entry) *entry = d->ent[e];
      EXPECT_EQ(LwDocOpen(&p, 0), 0);
      EXPECT_EQ(LwDocTextOpen(d, e), 0);
      uint8_t a, b;
      while (LwDocTextGet(d, e, &a, &b) == 0) u.push_back(uint16_t(a << 8 | b));
      LwDocClose();
    }
    delete d;
    return u;
  }
  // Where the run seq first stands in u, -1 when it does not.
  static int Find(const std::vector<uint16_t>& u, std::vector<uint16_t> seq) {
    for (size_t i = 0; i + seq.size() <= u.size(); ++i)
      if (std::equal(seq.begin(), seq.end(), u.begin() + long(i))) return int(i);
    return -1;
  }

  testsupport::TempDir dir_;
  std::string lib_;
};
