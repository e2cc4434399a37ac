// Both builds give the same points: each compares the conversion of every figure type with the
// text kept in tests/data (written once natively; tools/check's model checks that text).
#include "fwtest.h"
#include "shape_cases.h"
#include "testsupport/testsupport.h"

TEST(Points, EveryShapeMatchesTheKeptPoints) {
  const std::string got = fwt::DumpShapes();
  const std::string path = testsupport::SourceDir() + "/figwright/tests/data/shapes.txt";
  auto kept = testsupport::ReadFileBytes(path);
  if (std::getenv("FIGWRIGHT_WRITE_SHAPES")) testsupport::WriteFileBytes(path, got);
  ASSERT_FALSE(kept.empty()) << path;
  EXPECT_EQ(got, std::string(kept.begin(), kept.end()));
}
