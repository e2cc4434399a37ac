// Shared helpers of the record-converter tests: field sets from short descriptions and a
// clean process state for every test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/fields/fldxfm.h"
#include "platterlib/pcfile/msfile.h"
#include "testsupport/testsupport.h"
#include "engine/core/jobrun.h"

namespace dftest {

struct Field {
  std::string name;
  const char* attr;
  uint16_t digits = 0;
  uint16_t decimals = 0;
  int8_t level = 1;
  int8_t repeat = 1;
  uint8_t y2k = 0;
};

inline fldrec_s Rec(const Field& f) {
  fldrec_s r;
  std::memset(&r, 0, sizeof(r));
  std::memset(r.name, ' ', sizeof(r.name));
  std::memcpy(r.name, f.name.data(), f.name.size() < 10 ? f.name.size() : 10);
  r.attr[0] = f.attr[0];
  r.attr[1] = f.attr[1];
  r.digits = f.digits;
  r.decimals = f.decimals;
  r.level = f.level;
  r.repeat = f.repeat;
  r.y2k = f.y2k;
  return r;
}

// The live field set holds these records, lengths derived; the table is created too.
inline void UseFields(const std::vector<Field>& fields) {
  ASSERT_EQ(fldinit(), 0);
  ASSERT_EQ(fldtblinit(), 0);
  fldset_s* s = get_fldptr();
  std::memset(s, 0, sizeof(*s));
  for (size_t i = 0; i < fields.size(); ++i) {
    s->rec[i] = Rec(fields[i]);
    fldopt_1(int16_t(i));
  }
  s->count = int16_t(fields.size());
}

// A .FLD file in the current form, written byte by byte from the layout.
inline std::vector<uint8_t> FldFile(const char* magic, const std::vector<Field>& fields,
                                    bool withY2k) {
  std::vector<uint8_t> b(magic, magic + 3);
  b.push_back(uint8_t(fields.size()));
  b.push_back(uint8_t(fields.size() >> 8));
  for (const Field& f : fields) {
    fldrec_s r = Rec(f);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    b.insert(b.end(), p, p + (withY2k ? 23 : 22));
  }
  return b;
}

// A .MLT file: selector position and (selector, path) pairs.
inline std::vector<uint8_t> MltFile(int16_t selpos,
                                    const std::vector<std::pair<std::string, std::string>>& l,
                                    int16_t count = -1) {
  std::vector<uint8_t> b = {'W', 'M', '1'};
  int16_t n = count < 0 ? int16_t(l.size()) : count;
  b.push_back(uint8_t(n));
  b.push_back(uint8_t(n >> 8));
  b.push_back(uint8_t(selpos));
  b.push_back(uint8_t(selpos >> 8));
  for (const auto& [sel, path] : l) {
    char s[3] = {0, 0, 0};
    std::memcpy(s, sel.data(), sel.size() < 2 ? sel.size() : 2);
    b.insert(b.end(), s, s + 3);
    b.push_back(uint8_t(path.size()));
    b.push_back(uint8_t(path.size() >> 8));
    b.insert(b.end(), path.begin(), path.end());
  }
  return b;
}

// The thread's run ended and a new one begun for the same host blocks: nothing an earlier
// conversion left in the session, field tables or converters remains.
inline void NewRun() {
  tagSCRIPTAPIPRM* host = xfm::JobRun::Current().host;
  const datafile::XfmHost xh = datafile::CurrentXfmHost();
  xfm::JobRun::EndThreadRun();
  xfm::JobRun::Current().host = host;
  datafile::SetXfmHost(&xh);
}

// The record session, field and code state of earlier conversions cleared.
inline void ResetConverters() {
  xfm::JobRun::EndThreadRun();
  datafile::SetXfmHost(nullptr);
  codes::ResetState();
  platter::ResetFieldSettings();
  platter::ResetPcFileState();
}

class Clean : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() { ResetConverters(); }
  testsupport::TempDir dir_;
};

}  // namespace dftest
