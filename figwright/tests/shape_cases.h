// One record of every figure type, converted; the text is what both builds must agree on and
// what tools/check's numerical model reads.
#pragma once
#include <string>

namespace fwt {
// Lines "name|type|x1 y1 x2 y2 x3 y3 x4 y4|cnt|control points|angle|output points".
std::string DumpShapes();
}
