// The file printer of the tool print tests: Wine's PostScript driver over a PPD of A4 and
// Letter writing into a port file, and the printer dialog answered in place of the user.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "common/clock.h"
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
class FilePrinter {
 public:
  bool Install(const std::string& port) {
    char dir[MAX_PATH] = {};
    DWORD n = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n)) return false;
    const std::string ppd = std::string(dir) + "\\toolprint-file.ppd";
    const std::string source = Backslashed(testsupport::SourceDir() + "/app/tools/screens/tests/toolprint-file.ppd");
    if (!CopyFileA(source.c_str(), ppd.c_str(), FALSE)) return false;
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kDriver);
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>("toolprint-file.ppd");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
      return false;
    Remove();  // a run that ended early may have left it
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>(port.c_str());
    info.pDriverName = driver.pName;
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!h) return false;
    ClosePrinter(h);
    installed_ = true;
    return true;
  }
  // This printer as the default (for a program's own printer dialog) until it goes.
  bool MakeDefault() {
    char old[512] = {};
    DWORD len = sizeof old;
    if (GetDefaultPrinterA(old, &len)) oldDefault_ = old;
    return SetDefaultPrinterA(kPrinter) != 0;
  }
  ~FilePrinter() {
    if (installed_) Remove();
    if (!oldDefault_.empty()) SetDefaultPrinterA(oldDefault_.c_str());
  }

 private:
  static void Remove() {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char*>(kPrinter), &h, &access)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }
  bool installed_ = false;
  std::string oldDefault_;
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

// The file once the driver has written it whole.
inline std::string WaitPostScript(const std::string& path) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 30000) {
    std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    const std::string text(b.begin(), b.end());
    if (text.size() > 64 && text.find("%%EOF", text.size() - 64) != std::string::npos) return text;
    sysclock::Pause(50);
  }
  return {};
}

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
