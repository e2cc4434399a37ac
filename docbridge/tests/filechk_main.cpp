// docbridge_filechk: the Excel and Word classes of files, one line each: "excel word path".
#include <cstdio>

#include "docbridge/docbridge.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("%d %d %s\n", exclVerChk(argv[i], nullptr), wrdVerChk(argv[i], nullptr), argv[i]);
  return 0;
}
