// The record-file jobs run through the job table over the session tests' media: a host
// block whose questions are answered from a list, a parameter set with the defaults of the
// flat converters, and the job block of one office file and one PC file.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/codetbl.h"
#include "engine/core/engine_state.h"
#include "engine/core/hostcb.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/tests/media.h"
#include "engine/core/jobrun.h"

namespace jobtest {

using Records = std::vector<std::vector<uint8_t>>;

// What the host was asked and shown; questions are answered in order, then with 2 (stop).
struct Host {
  std::deque<int> answers;
  std::vector<int> asked;
  std::vector<int32_t> positions;
  int phases = 0;
};
inline Host*& CurrentHost() {
  static Host* h = nullptr;
  return h;
}

class JobTest : public dftest::Media {
 protected:
  void SetUp() override {
    dftest::Media::SetUp();
    CurrentHost() = &host_;
    set_ = PrmSet{};
    hostBlock_ = tagSCRIPTAPIPRM{};
    hostBlock_.IsCancel = [] { return int32_t(0); };
    hostBlock_.PhaseInit = [] { ++CurrentHost()->phases; };
    hostBlock_.PhaseConv = [] { ++CurrentHost()->phases; };
    hostBlock_.PhaseTerm = [] { ++CurrentHost()->phases; };
    hostBlock_.SetPos = [](int32_t n) { CurrentHost()->positions.push_back(n); };
    hostBlock_.Message = [](int32_t n) {
      Host* h = CurrentHost();
      h->asked.push_back(n);
      if (h->answers.empty()) return int32_t(2);
      int a = h->answers.front();
      h->answers.pop_front();
      return int32_t(a);
    };
    hostBlock_.prm = &set_.prm;
    hostBlock_.opt = &set_.opt;
    xfm::JobRun::Current().host = &hostBlock_;
    qbnprm_s& p = set_.prm;
    p.SR = 1;
    p.ER = 999999;
    p.DM = 1;
    p.DQ = 1;
    p.SV = 1;
    p.SP = 1;
    p.CH = 1;
    p.CL = 1;
    p.ES = 2;
    set_.opt.IBMFLG = '0';
    set_.opt.EOFWRT = '0';
    fld_ = dir_.file("rec.fld");
    std::snprintf(p.FF, sizeof(p.FF), "%s", fld_.c_str());
  }
  void TearDown() override {
    xfm::JobRun::Current().host = nullptr;
    xfm::ResetEngineState();
    CurrentHost() = nullptr;
    dftest::Media::TearDown();
  }

  void Job(uint32_t code, uint16_t dev, const std::string& office, const std::string& pc,
           uint16_t reclen, uint16_t blklen = 252) {
    qbnprm_s& p = set_.prm;
    p.PG = code;
    p.ID = dev;
    std::memset(p.IF, 0, sizeof(p.IF));
    std::memcpy(p.IF, office.data(), office.size());
    std::snprintf(p.MF, sizeof(p.MF), "%s", pc.c_str());
    p.IR = reclen;
    p.IB = blklen;
  }

  uint32_t Run(uint32_t code) {
    auto h = reinterpret_cast<JobHandler>(CodeTblGet(code));
    EXPECT_NE(h, nullptr) << std::hex << code;
    return h ? h() : 999;
  }

  static std::string Bytes(const std::string& path) {
    auto b = testsupport::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }

  static void ExpectSame(const Records& back, const Records& want) {
    ASSERT_EQ(back.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(testsupport::ToHex(back[i].data(), back[i].size()),
                testsupport::ToHex(want[i].data(), want[i].size()))
          << i;
  }

  // The conversion block of a job between a PC file and an office file named by path on the
  // path device (42): records `start` to `end`, the office file replaced (out mode 2), the
  // fixture's field file unless `withFields` is false.
  ibxfmprm_s PathPrm(const std::string& pc, const std::string& office, uint16_t reclen, char kanji,
                     int32_t start = 1, int32_t end = 999999, bool withFields = true) const {
    ibxfmprm_s p{};
    p.drive = 42;
    p.kanji = kanji;
    std::snprintf(p.pcpath, sizeof p.pcpath, "%s", pc.c_str());
    std::snprintf(p.commpath, sizeof p.commpath, "%s", office.c_str());
    p.commreclen = p.commblklen = reclen;
    if (withFields) std::snprintf(p.fldpath, sizeof p.fldpath, "%s", fld_.c_str());
    p.startrec = start;
    p.endrec = end;
    p.outmode = 2;
    p.lfdirindex = -1;
    return p;
  }

  Host host_;
  PrmSet set_;
  tagSCRIPTAPIPRM hostBlock_;
  std::string fld_;
};

}  // namespace jobtest
