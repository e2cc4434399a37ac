// Prints the converted shapes (for the numerical model and the plot): figwright_shapes
#include <cstdio>

#include "shape_cases.h"

int main() {
  std::fputs(fwt::DumpShapes().c_str(), stdout);
  return 0;
}
