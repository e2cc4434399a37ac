// Drives the RTF converters from the command line for the outside checks:
//   lwrtftool export LIBRARY DOCNAME OUT.rtf MODE   (MODE 0 tables, 1 paragraphs)
//   lwrtftool import IN.rtf LIBRARY [DOCNAME]
// A LIBRARY ending in .d88 is the SYS@DOC of that diskette image in drive A.
//   lwrtftool text LIBRARY DOCNAME OUT.txt          (the document as standard text)
//   lwrtftool tokens IN.rtf                         (the tokenizer alone: tokens, bytes)
// Exit code 0, or 1 with the converter's result on standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/document/lanw.h"
#include "engine/document/rtf/rtftoken.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"
#include "testsupport/driverhosts.h"

namespace {

int Run(lwdprm_s& b, int16_t kind) {
  int16_t r = LANW_Init(&b, kind);
  if (r != 0) {
    std::fprintf(stderr, "init %d\n", r);
    return 1;
  }
  do r = LANW_Conv();
  while (r == 1);
  int16_t t = LANW_Term();
  if (r != 2 || t != 0) {
    std::fprintf(stderr, "conv %d term %d\n", r, t);
    return 1;
  }
  return 0;
}

// The library: a PC file, or the diskette image's in drive A (0x90).
bool Library(lwdprm_s* b, const std::string& path) {
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".d88") != 0) {
    std::snprintf(b->libPath, sizeof b->libPath, "%s", path.c_str());
    return true;
  }
  static rawfddio::LinkedHost host;
  rawfddio::SetHost(&host);
  const std::string ini = path + ".ini";
  FILE* f = std::fopen(ini.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "[fd0]\nletter = A\nimage = %s\n", path.c_str());
  if (std::fclose(f) != 0) return false;
  rawfdd::SetSettingsFile(ini);
  b->drive = 0x90;
  return true;
}

void Name(char* field, const char* name) {
  std::memset(field, ' ', 10);
  std::memcpy(field, name, std::min<size_t>(10, std::strlen(name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "tokens") {
    CRtfTokenizer t;
    if (t.Open(argv[2]) != 0) return 1;
    static char tok[CRtfTokenizer::kTokenMax];
    long n = 0, bytes = 0;
    while (t.GetToken(tok) >= 0) ++n, bytes += long(std::strlen(tok));
    t.Close();
    std::printf("%ld tokens %ld bytes\n", n, bytes);
    return 0;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: lwrtftool export|import|text ...\n");
    return 2;
  }
  platter::ResetAll();
  ibm_drvmod_set(1, 0, 0);
  lwdprm_s b;
  std::memset(&b, 0, sizeof b);
  b.drive = '*';
  b.overwrite = 2;
  b.halfKanji = 1;
  b.lwFormat = 1;
  const std::string cmd = argv[1];
  if (cmd == "export" && argc == 6) {
    if (!Library(&b, argv[2])) return 2;
    Name(b.docName, argv[3]);
    std::snprintf(b.pcFile, sizeof b.pcFile, "%s", argv[4]);
    b.ruled = argv[5][0] == '1' ? 2 : 1;
    return Run(b, LK_TORTF);
  }
  if (cmd == "import" && argc >= 4) {
    std::snprintf(b.pcFile, sizeof b.pcFile, "%s", argv[2]);
    if (!Library(&b, argv[3])) return 2;
    if (argc > 4) Name(b.docName, argv[4]);
    else std::memset(b.docName, ' ', 10);
    return Run(b, LK_FROMMSW);
  }
  if (cmd == "text" && argc == 5) {
    if (!Library(&b, argv[2])) return 2;
    Name(b.docName, argv[3]);
    std::snprintf(b.pcFile, sizeof b.pcFile, "%s", argv[4]);
    b.halfWidth = 1;  // half-width characters as ASCII
    b.ruled = 2;      // ruled lines as ruled-line characters
    b.lineFeed = 1;
    b.decoration = 1;  // decoration codes left out
    return Run(b, LK_TOTXT);
  }
  std::fprintf(stderr, "bad arguments\n");
  return 2;
}
