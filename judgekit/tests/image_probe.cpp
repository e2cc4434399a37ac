// Floppy to image and back under Wine, through judgekit.dll -> FLOPIO32.DLL -> FLOPW2K.DLL and
// the simulated drives of a devices.ini written here: a blank diskette in A: is formatted in a
// special format, copied into an image (fdBinConv), the image written back with verify onto a
// blank diskette in B: (binFdConv), and the two diskettes compared sector for sector; then the
// one-drive copy (A: to an image, the image onto C:), writing back onto a write-protected
// diskette (D:) and into an empty drive (E:), and an image on the floppy's own drive.
//     image_probe HOSTDIR FORMAT DENSITY HD [cancel]
// prints "sfmt fdBinConv binFdConv fdType wpType dataSize equal sectors" and then
// "oneDriveCopyFirst oneDriveCopySecond equal protected empty sameDrive". With "cancel" (run
// with meter.dll's VELMORA_METER_CANCEL_AT set) the second line is instead the copy and the
// write-back through the meter, cancelled there: "fdBinConv partialKept binFdConv unequal".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "floppyio/front/fdio.h"
#include "judgekit/binconv.h"
#include "judgekit/images.h"
#include "judgekit/judgekit.h"
#include "judgekit/sfmt.h"
#include "platform/media/image.h"
#include "sysroster/apps.h"
#include "sysroster/drives.h"
#include "sysroster/mnu.h"
#include "sysroster/zqini.h"

namespace {

std::string DosPath(const std::string& host) {
  using Fn = WCHAR*(CDECL*)(const char*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (!fn) return host;
  WCHAR* w = fn(host.c_str());
  if (!w) return {};
  std::string out;
  for (const WCHAR* p = w; *p; ++p) out += static_cast<char>(*p);
  HeapFree(GetProcessHeap(), 0, w);
  return out;
}

bool Blank(const std::string& path, bool hd, bool protect = false) {
  media::FloppyImage img = media::NewFloppyImage(media::ImageFormat::kD88,
                                                 *media::RawGeometryByName(hd ? "2hd1200" : "2dd720"));
  img.disk().tracks.clear();
  img.disk().writeProtected = protect;
  return media::SaveFloppyImage(img, path) == media::ImageError::kOk;
}

using Sectors = std::map<std::tuple<int, int, int, int>, std::vector<uint8_t>>;
bool Read(const std::string& path, Sectors* s) {
  media::FloppyImage img;
  if (media::OpenFloppyImage(path, media::OpenOptions(), &img) != media::ImageError::kOk) return false;
  for (const auto& t : img.disk().tracks)
    for (const auto& x : t.sectors) (*s)[{t.cyl, t.head, x.id.r, x.id.n}] = x.data;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && !(argc == 6 && std::strcmp(argv[5], "cancel") == 0)) {
    std::fprintf(stderr, "usage: image_probe HOSTDIR FORMAT DENSITY HD [cancel]\n");
    return 2;
  }
  const std::string dir = DosPath(argv[1]) + "\\";
  const int16_t f = static_cast<int16_t>(std::atoi(argv[2])), d = static_cast<int16_t>(std::atoi(argv[3]));
  const bool hd = std::atoi(argv[4]) != 0;
  if (!Blank(dir + "src.d88", hd) || !Blank(dir + "dst.d88", hd) || !Blank(dir + "dst2.d88", hd) ||
      !Blank(dir + "wp.d88", hd, true))
    return 3;
  const std::string ini = "[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\ndiskette = src.d88\n"
                          "[B]\nkind = floppy35\ndiskette = dst.d88\n[C]\nkind = floppy35\ndiskette = dst2.d88\n"
                          "[D]\nkind = floppy35\ndiskette = wp.d88\n[E]\nkind = floppy35\n";
  std::FILE* out = std::fopen((dir + "devices.ini").c_str(), "wb");
  if (!out) return 3;
  std::fwrite(ini.data(), 1, ini.size(), out);
  std::fclose(out);
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", (dir + "devices.ini").c_str());
  drvInf();
  iniWritePcTypeAndFddType(23);
  MnuDiskInfo row{};
  nowSettingMnuDiskInfoRead(&row);
  attachDisk(0);
  chgRpmAuto(&row, 0, hd ? 1 : 0);
  char volume[4] = "";
  const int16_t r1 = sfmt(23, getSetFdIoModeParm(hd ? 1 : 0), f, 0, d, 0, 0, "", volume, 0);
  detachDisk(0);
  BinHead h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.binMagic, "FDBINKALDERWYNE", 16);
  std::memcpy(h.binExt, ".BIN", 5);
  JudgeResult rows[kJudgeRows];
  for (int i = 0; i < kJudgeRows; ++i) rows[i] = {static_cast<int16_t>(i), 0, 0};
  const std::string bin = dir + "copy.bin";
  const int16_t r2 = fdBinConv(0, bin.c_str(), &h, rows, "", "", 2, 0);
  const int16_t r3 = binFdConv(bin.c_str(), 1, 0, "", "", 0, 1);
  Sectors a, b;
  const bool read = Read(dir + "src.d88", &a) && Read(dir + "dst.d88", &b);
  std::printf("%d %d %d %d %d %d %d %d\n", r1, r2, r3, h.fdType, h.wpType, static_cast<int>(h.dataSize),
              read && a == b ? 1 : 0, static_cast<int>(a.size()));
  if (argc == 6) {
    // Cancelled in the meter: the partial image stays with the header as passed in (dataSize
    // 0), and the write-back stops short of the whole diskette.
    BinHead h3;
    std::memset(&h3, 0, sizeof h3);
    std::memcpy(h3.binMagic, "FDBINKALDERWYNE", 16);
    std::memcpy(h3.binExt, ".BIN", 5);
    const std::string part = dir + "part.bin";
    const int16_t c1 = fdBinConv(0, part.c_str(), &h3, rows, "", "", 2, 1);
    bool kept = false;
    if (std::FILE* p = std::fopen(part.c_str(), "rb")) {
      BinHead ph;
      kept = std::fread(&ph, 1, sizeof ph, p) == sizeof ph && ph.dataSize == 0 && std::fgetc(p) != EOF;
      std::fclose(p);
    }
    const int16_t c2 = binFdConv(bin.c_str(), 2, 0, "", "", 1, 0);
    Sectors c;
    const bool unequal = Read(dir + "dst2.d88", &c) && !(a == c);
    std::printf("%d %d %d %d\n", c1, kept ? 1 : 0, c2, unequal ? 1 : 0);
    return 0;
  }
  const std::string one = dir + "one.bin";
  const int16_t r4 = oneDriveCopyFirst(0, one.c_str(), rows, "", "", 2);
  const int16_t r5 = oneDriveCopySecond(2, one.c_str(), "", "", 1);
  Sectors c;
  const bool read2 = Read(dir + "dst2.d88", &c);
  const int16_t r6 = binFdConv(bin.c_str(), 3, 0, "", "", 0, 0);
  const int16_t r7 = binFdConv(bin.c_str(), 4, 0, "", "", 0, 0);
  BinHead h2 = h;
  const int16_t r8 = fdBinConv(0, "A:\\X.BIN", &h2, rows, "", "", 2, 0);
  std::printf("%d %d %d %d %d %d\n", r4, r5, read2 && a == c ? 1 : 0, r6, r7, r8);
  return 0;
}
