// Writes a ZQLIB.INI through the library's writers into the folder given, for the outside
// reader check (zqini_peer.py).
#include <cstdio>

#include "sysroster/host_file.h"
#include "sysroster/zqini.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zqini_writer FOLDER\n");
    return 2;
  }
  sysroster::FileHost h;
  h.windowsDir = argv[1];
  sysroster::SetHost(&h);
  iniWritePcTypeAndFddType(23);
  iniWriteBackPcType(9999);
  iniWriteChgRpmSts(0);
  iniWriteAddinInfo("C:\\QZR", -1);
  iniWriteGrpName("文書グループ");
  iniWriteQzvDateInfo(1, 2, 3, 4, 'Y');
  iniWriteConvTime(-42, -1);
  iniWriteNetFlg(0);
  iniWriteNetFlg(1);  // replaced, not repeated
  std::printf("%s/ZQLIB.INI\n", argv[1]);
  return 0;
}
