// Writes the sample set for the outside reader: figwright_writeset <path of the set>.
#include <cstdio>

#include "sample_set.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: figwright_writeset PATH\n");
    return 2;
  }
  return fwt::WriteSampleSet(argv[1]) ? 0 : 1;
}
