// The judgement corpus copied into image files: each row's marked diskette in the simulated
// drive, copied by fdBinConv; the header's types are those of the floppy-type and
// word-processor-type tables, and bin_vs_d88.py reads the file with tools/check/binimage.py
// against the diskette (well formed, types, zones, head sum, dataSize, the sectors as body).
// Under Wine the same rows go through judgekit.dll (corpus_win_test.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "judgekit/binconv.h"
#include "judgekit/images.h"
#include "judgekit/tests/corpus_fixture.h"

namespace jktest {
namespace {

using jkcorpus::Row;

std::string RunStatus(const std::string& cmd, int* status) {
  std::string out;
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

class CorpusCopy : public CorpusImages {};

TEST_P(CorpusCopy, CopiedAndReadFromOutside) {
  const Row& row = GetParam();
  std::string on = Image(row, true);
  Drive(on.substr(on.find_last_of('/') + 1), "floppy35", row.pc);
  // The family's programs judge first, then copy (the copy judges again for itself).
  Verdict v = Judge();
  ASSERT_EQ(v.result, 0);
  ASSERT_EQ(v.type, row.type);
  BinHead h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.binMagic, binhead::kMagic, sizeof binhead::kMagic);
  std::memcpy(h.binExt, ".BIN", 5);
  JudgeResult r[kJudgeRows];
  for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
  const std::string bin = tmp_.file("copy.bin");
  ASSERT_EQ(fdBinConv(0, bin.c_str(), &h, r, "", "", 2, 0), jkcorpus::CopyAnswer(row));
  if (jkcorpus::CopyAnswer(row) != 0) return;
  const int fd = jkcorpus::FdTypeOf(row.medium, v.zones[2], v.zones[5], v.zones[8]);
  EXPECT_EQ(h.fdType, fd);
  EXPECT_EQ(h.wpType, jkcorpus::WpTypeOf(row.type));
  const std::string zones = *row.zones ? std::string(row.zones) : Zones(v);
  int status = 0;
  const std::string why =
      RunStatus("python3 " + Q(std::string(VELMORA_SOURCE_DIR) + "/judgekit/tests/bin_vs_d88.py") + " " +
              Q(bin) + " " + Q(on) + " " + std::to_string(fd) + " " +
              std::to_string(jkcorpus::WpTypeOf(row.type)) + " " + Q(zones),
          &status);
  EXPECT_EQ(status, 0) << why;
}

INSTANTIATE_TEST_SUITE_P(Images, CorpusCopy, ::testing::ValuesIn(jkcorpus::kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jktest
