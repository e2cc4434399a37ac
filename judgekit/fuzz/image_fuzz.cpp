// The image header and query exports and binFileExpand over any file bytes; an expansion that
// succeeds gives a plain image of exactly its dataSize.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "judgekit/images.h"

// Hands each input to the image routines as a file, in a folder named by process id so that
// parallel runs keep apart. The header read first serves the name functions and, at the end, the
// check of the expanded file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = "/tmp/image_fuzz." + std::to_string(getpid());
  static const bool made = [] { return std::system(("mkdir -p " + dir).c_str()) == 0; }();
  if (!made) return 0;
  const std::string in = dir + "/in.bin", out = dir + "/out.bin";
  std::FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  BinHead h;
  int16_t r = getBinFileInfo(in.c_str(), &h);
  char text[256];
  fdType2str(&h, text);
  wpType2str(&h, text);
  wpsType2str(&h, text);
  getBinHeadWp1moji(&h);
  getBinFileWp1moji(in.c_str());
  isSeqBinFile(in.c_str());
  isMacBinFile(in.c_str());
  binArcVer(in.c_str());
  isBinFilePasswordAri(in.c_str());
  // The size check needs a header that was read without error, since dataSize comes from it;
  // images with arcVer 0 are left out.
  if (binFileExpand(in.c_str(), out.c_str()) == kBinOk && r == kBinOk && h.arcVer != 0) {
    std::FILE* o = std::fopen(out.c_str(), "rb");
    if (!o) __builtin_trap();
    std::fseek(o, 0, SEEK_END);
    long n = std::ftell(o);
    std::fclose(o);
    // The 512 is the header: a dataSize of 1000 must give a file of 1512 bytes.
    if (n != 512 + static_cast<long>(h.dataSize)) __builtin_trap();
    if (binArcVer(out.c_str()) != 0) __builtin_trap();
  }
  std::remove(out.c_str());
  return 0;
}
