// The file printer of the tool print tests (the shared one of testsupport/gui over a PPD of A4
// and Letter), and the printer dialog answered in place of the user.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "testsupport/gui/winfixture.h"
#include "testsupport/testsupport.h"

namespace toolprinttest {

constexpr char kPrinter[] = "Velmora tool prints";
constexpr char kDriver[] = "Velmora tool print driver";

inline std::string Backslashed(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}
inline std::string OutFolder() {
  std::string dir = Backslashed(testsupport::BinaryDir() + "/toolprint");
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Wine's PostScript driver over a PPD of A4 and Letter, printing into a port file; gone
// again with this object.
class FilePrinter : public testsupport::FilePrinter {
 public:
  FilePrinter()
      : testsupport::FilePrinter(kPrinter, kDriver,
                                 testsupport::SourceDir() + "/app/tools/screens/tests/toolprint-file.ppd") {}
};

// What the printer dialog answers in place of the user: this printer on the paper asked
// for, with the copies asked for.
struct Dialog {
  static inline int16_t paper = DMPAPER_A4;
  static inline WORD copies = 1;
  static inline bool collate = false;
  static inline DWORD flagsSeen = 0;
  static inline int runs = 0;
  static BOOL WINAPI Run(LPPRINTDLGA pd) {
    ++runs;
    flagsSeen = pd->Flags;
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr)) return FALSE;
    const LONG size = DocumentPropertiesA(nullptr, h, const_cast<char*>(kPrinter), nullptr, nullptr, 0);
    HGLOBAL mem = size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size)) : nullptr;
    auto* dm = mem ? static_cast<DEVMODEA*>(GlobalLock(mem)) : nullptr;
    if (!dm || DocumentPropertiesA(nullptr, h, const_cast<char*>(kPrinter), dm, nullptr, DM_OUT_BUFFER) != IDOK) {
      ClosePrinter(h);
      return FALSE;
    }
    ClosePrinter(h);
    dm->dmPaperSize = paper;
    dm->dmFields |= DM_PAPERSIZE;
    pd->hDC = CreateDCA(nullptr, kPrinter, nullptr, dm);
    GlobalUnlock(mem);
    pd->hDevMode = mem;
    pd->nCopies = copies;
    if (collate) pd->Flags |= PD_COLLATE;
    return pd->hDC != nullptr;
  }
  static BOOL WINAPI Cancel(LPPRINTDLGA pd) {
    ++runs;
    flagsSeen = pd->Flags;
    return FALSE;
  }
};

using testsupport::WaitPostScript;

inline int PagesOf(const std::string& ps) {
  int n = 0;
  for (size_t at = ps.find("\n%%Page: "); at != std::string::npos; at = ps.find("\n%%Page: ", at + 1)) ++n;
  return n;
}

// 印刷 (`button`) on the open screen `d`: the PostScript the driver wrote to `port`.
inline std::string PressPrint(HWND d, int button, const std::string& port) {
  DeleteFileA(port.c_str());
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, button)));
  return WaitPostScript(port);
}

// The print at `port` kept as <name>.ps beside <name>.expect: the pages and the lines it
// must hold, for tests/toolprint_peer.py.
inline bool KeepPrint(const std::string& port, const std::string& name, int pages,
                      const std::vector<std::string>& lines) {
  const std::string out = OutFolder() + "\\" + name;
  if (!MoveFileExA(port.c_str(), (out + ".ps").c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  std::string expect = "pages " + std::to_string(pages) + "\n";
  for (const std::string& l : lines) expect += "line " + l + "\n";
  return testsupport::WriteFileBytes(out + ".expect", std::vector<uint8_t>(expect.begin(), expect.end()));
}

}  // namespace toolprinttest
