// RERARID documents of a library in a PC file to and from text, for the outside checks:
//   doctool export LIB NAME OUT [half|ff|ruled|deco|hkblank|jxw]...
//   doctool import LIB IN NAME [chars=N] [lines=N]
//   doctool format IMAGE MEDIA       prepares the D88 diskette image in drive 0x90
// Prints the converter's result and exits 0 only when it is 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/clock.h"
#include "engine/document/docfile.h"
#include "engine/document/lanw.h"
#include "platterlib/record/record.h"
#include "testsupport/driverhosts.h"

namespace {

int Format(const char* image, const char* media) {
  static rawfddio::LinkedHost host;
  rawfddio::SetHost(&host);
  const std::string ini = std::string(image) + ".ini";
  FILE* f = std::fopen(ini.c_str(), "w");
  if (!f) return 2;
  std::fprintf(f, "[fd0]\nletter = A\nimage = %s\n", image);
  if (std::fclose(f) != 0) return 2;
  rawfdd::SetSettingsFile(ini);
  sysclock::SetPauseHook([](uint32_t) {});
  lwdprm_s p;
  std::memset(&p, 0, sizeof p);
  p.drive = 0x90;
  std::memcpy(p.mediaName, media, std::strlen(media) < 4 ? std::strlen(media) : 4);
  int16_t r = LANW_Init(&p, LK_FMT);
  if (r == 0) {
    int16_t c;
    while ((c = LANW_Conv()) == 1) {
    }
    const int16_t t = LANW_Term();
    r = c < 0 ? c : t;
  }
  std::printf("%d\n", r);
  return r == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "format") == 0) return Format(argv[2], argv[3]);
  if (argc < 5) {
    std::fprintf(stderr, "doctool export LIB NAME OUT [options] | import LIB IN NAME\n");
    return 2;
  }
  ibm_drvmod_set(1, 0, 0);
  const bool exp = std::strcmp(argv[1], "export") == 0;
  lwdprm_s p;
  std::memset(&p, 0, sizeof p);
  p.drive = '*';
  std::snprintf(p.libPath, sizeof p.libPath, "%s", argv[2]);
  const char* name = exp ? argv[3] : argv[4];
  std::memset(p.docName, ' ', 10);
  std::memcpy(p.docName, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
  std::snprintf(p.pcFile, sizeof p.pcFile, "%s", exp ? argv[4] : argv[3]);
  p.halfWidth = p.lineFeed = p.ruled = p.decoration = p.halfKanji = 1;
  p.overwrite = 2;
  p.paper = p.orientation = 1;
  p.direction = 2;
  p.charsPerLine = 40;
  p.linesPerPage = 30;
  p.lwFormat = 1;
  int16_t kind = exp ? LK_TOTXT : LK_FROMTXT;
  for (int i = 5; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "jxw") kind = exp ? LK_TOJXW : LK_FROMJXW;
    if (a == "jbw") kind = exp ? LK_TOJBW : LK_FROMJBW;
    if (a == "jaw") kind = exp ? LK_TOJAW : LK_FROMJAW;
    if (a == "jsw") kind = exp ? LK_TOJSW : LK_FROMJSW;
    if (a == "half") p.halfWidth = 2;
    else if (a == "ff") p.lineFeed = 2;
    else if (a == "ruled") p.ruled = 2;
    else if (a == "deco") p.decoration = 2;
    else if (a == "hkblank") p.halfKanji = 2;
    else if (a.rfind("chars=", 0) == 0) p.charsPerLine = int8_t(std::atoi(a.c_str() + 6));
    else if (a.rfind("lines=", 0) == 0) p.linesPerPage = int8_t(std::atoi(a.c_str() + 6));
  }
  // An Ichitaro file goes in by its extension.
  if (!exp && DocExtIs(p.pcFile, "JBW") * DocExtIs(p.pcFile, "JAW") * DocExtIs(p.pcFile, "JSW") == 0)
    kind = LK_FROMJXW;
  int16_t r = LANW_Init(&p, kind);
  if (r == 0) {
    int16_t c;
    while ((c = LANW_Conv()) == 1) {
    }
    const int16_t t = LANW_Term();
    r = c < 0 ? c : t;
  }
  std::printf("%d\n", r);
  return r == 0 ? 0 : 1;
}
