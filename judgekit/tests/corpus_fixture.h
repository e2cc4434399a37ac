// A corpus row's images in the test folder: the row's outside maker, then tools/mkimage with or
// without the row's deciding mark.
#pragma once
#include <cstdio>
#include <string>

#include "judgekit/tests/corpus_rows.h"
#include "judgekit/tests/jk_env.h"

namespace jktest {

class CorpusImages : public JudgeTest, public ::testing::WithParamInterface<jkcorpus::Row> {
 protected:
  void WriteDiskdefs() {
    const std::string defs = jkcorpus::Diskdefs();
    testsupport::WriteFileBytes(tmp_.file("diskdefs"),
                                std::vector<uint8_t>(defs.begin(), defs.end()));
    testsupport::WriteFileBytes(tmp_.file("hello.txt"), std::vector<uint8_t>{'h', 'i', '\n'});
  }
  std::string Image(const jkcorpus::Row& row, bool marked) {
    std::string desc = row.desc;
    if (*row.tool) {
      std::string raw = tmp_.file("raw.img");
      std::remove(raw.c_str());
      // The makers run in the test folder, beside our own CP/M disk definitions.
      WriteDiskdefs();
      EXPECT_TRUE(Make(row.tool)) << row.tool;
    }
    desc += std::string("; ") + (marked ? row.mark : row.unmark);
    return Mk(std::string(row.name) + (marked ? "" : "_off") + ".d88", desc);
  }
};

}  // namespace jktest
