// The sample layout-data set that the tests read back and the outside reader checks.
#pragma once
#include <string>

namespace fwt {
// Writes the set named by path (its LD and LI files in the same folder); true when ld_close said 0.
bool WriteSampleSet(const std::string& path);
}
