// The dump view: one block of a file at a time, sixteen bytes a line in hexadecimal and as
// characters; an office-computer file through the engine's dump calls (mode 0) or a PC file
// read directly (mode 1). The block number field and its scroll bar choose the block.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/core/dumpview.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "common/pathutil.h"
#include "engine/utilities/utilities.h"
#include "platterlib/record/record.h"

namespace {

constexpr int kDumpGrid = 11100;
constexpr GridTag kNoPen = PS_NULL;

// The parameter fields have a fixed size and may be full without a NUL, so the search for the end
// stops at n.
std::string Field(const char* bytes, size_t n) { return std::string(bytes, strnlen(bytes, n)); }

// The source is opened once in OnInitDialog, as file_ or through the engine, and closed by Close.
// Each change of block runs through ShowBlock, which takes the number from the edit field, fetches
// the bytes, writes back the number really used and refills the grid. The edit field is therefore
// the input, and index_ is the same number counted from 0.
class CDumpDlg : public CToolDlg {
 public:
  CDumpDlg(int mode, CWnd* parent) : CToolDlg(IDD_DUMP, parent), mode_(mode) { ibm_SingleSecterRead_init(); }
  ~CDumpDlg() override { Close(); }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    prm_ = PrmMain(0);
    // The two rows are the heading and the rule, which stay fixed. Fill adds or removes the rows
    // below them to suit the block.
    if (!DefineGrid(kDumpGrid, 1, 2,
                    {GT_NOP, GT_DEFWIDTH, 80, GT_TEXTCOLOR, 0, GT_BKCOLOR, 0xDCFFFF, GT_WINDOWCOLOR, 0xDCFFFF,
                     GT_GRIDPEN, kNoPen, 1, 0, GT_CURSORPEN, kNoPen, 1, 0, GT_SAVEDPEN, kNoPen, 1, 0, GT_STARTCELL,
                     0, 2, GT_FIXED, 0, 2, GT_MARGINS, static_cast<GridTag>(-888), 2, GT_TABLEAVES, 1, GT_ATTR,
                     0x100040})) {
      ShowMessage(62);
      EndDialog(IDCANCEL);
      return TRUE;
    }
    GridSetText(m_hWnd, kDumpGrid, 0, 0, dumpview::kHeading);
    GridSetText(m_hWnd, kDumpGrid, 0, 1, dumpview::kRule);
    std::string caption;
    if (mode_ == 0) {
      caption = "PTOS(IBM標準) ﾌｧｲﾙ ﾀﾞﾝﾌﾟ : [ " + Field(prm_->IF, sizeof prm_->IF) +
                (prm_->DC == 1 ? " ] / 表示ｷｬﾗｸﾀ = EBCDIC" : " ] / 表示ｷｬﾗｸﾀ = ASCII");
    } else {
      const std::string path = Field(prm_->MF, sizeof prm_->MF);
      char *name = nullptr, *ext = nullptr;
      // The two parts come back as arrays this function has to free. Either may be null, which
      // delete[] accepts but the string does not.
      SplitPath(path.c_str(), nullptr, nullptr, &name, &ext);
      caption = std::string("DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ:[") + (name ? name : "") + (ext ? ext : "") + "]";
      delete[] name;
      delete[] ext;
    }
    ::SetWindowTextA(m_hWnd, caption.c_str());
    SetDlgItemTextA(m_hWnd, 11101, mode_ == 0 && prm_->DD == 1 ? "ﾀﾞﾝﾌﾟｾｸﾀNo." : "ﾀﾞﾝﾌﾟﾚｺｰﾄﾞNo.");
    // Has to be set before ShowBlock below, which reads the block number from this field.
    SetDlgItemTextA(m_hWnd, 11102, "1");
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    if (mode_ == 1) {
      const std::string path = Field(prm_->MF, sizeof prm_->MF);
      file_ = std::fopen(path.c_str(), "rb");
      ::SetCursor(old);
      if (!file_) {
        ::MessageBoxA(m_hWnd, path.c_str(), "ﾌｧｲﾙがｵｰﾌﾟﾝできません", MB_OK);
        EndDialog(IDCANCEL);
        return TRUE;
      }
    } else {
      // The array is zeroed first, so the name has a NUL after it as long as the field is shorter
      // than 18 bytes.
      char office[18] = {};
      std::memcpy(office, prm_->IF, sizeof prm_->IF);
      const int16_t r = IBDumpInit(prm_->ID, office, "", 0, 0, prm_->DC, prm_->DD, 1, 999999, 1);
      ::SetCursor(old);
      if (r < 0) {
        Report(r);
        EndDialog(IDCANCEL);
        return TRUE;
      }
      // Set only after a successful start, so Close does not end an engine dump that never began.
      engine_ = true;
    }
    if (!ShowBlock()) EndDialog(IDCANCEL);
    return TRUE;
  }

  // The error paths call EndDialog directly and so are not held up by this.
  void OnCancel() override {}  // Esc and the close box leave the screen open

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kDumpGrid) {
      DrawGridCellLines(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    if (message == WM_VSCROLL) {
      const LRESULT r = CToolDlg::WindowProc(message, wParam, lParam);
      const int code = LOWORD(wParam);
      if (code == SB_LINEUP || code == SB_LINEDOWN) {
        // A number typed but not yet shown counts as the starting point. With 5 in the field,
        // index_ is 4, and the up arrow makes it 5 and writes 6. It has to be written before
        // ShowBlock, which reads the field again.
        ReadNumber();
        index_ = code == SB_LINEUP ? index_ + 1 : (index_ > 0 ? index_ - 1 : 0);
        WriteNumber();
        if (!ShowBlock()) EndDialog(IDCANCEL);
      }
      return r;
    }
    if (message == WM_DESTROY) Close();
    return CToolDlg::WindowProc(message, wParam, lParam);
  }

  int NextRow() const { return nextRow_; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The field can lose the focus while nothing is open, before the start or after Close. Without
    // this test ShowBlock would then read from a null file or an engine not started.
    if (LOWORD(wParam) == 11102 && HIWORD(wParam) == EN_KILLFOCUS && (file_ || engine_)) {
      if (!ShowBlock()) EndDialog(IDCANCEL);
      return TRUE;
    }
    return CToolDlg::OnCommand(wParam, lParam);
  }

 private:
  // 印刷: the number field read again names the block in the heading; the two heading rows
  // and the lines shown follow.
  bool OnButton(int id) override {
    if (id != 11104) return false;
    char text[11] = {};
    GetDlgItemTextA(m_hWnd, 11102, text, sizeof text);
    toolprint::DumpHead head{mode_, prm_->DC == 1, prm_->DD == 1,
                             mode_ == 1 ? Field(prm_->MF, sizeof prm_->MF) : Field(prm_->IF, sizeof prm_->IF),
                             static_cast<int32_t>(std::strtol(text, nullptr, 10)) - 1};
    const std::vector<std::string> heading = GridColumnTexts(m_hWnd, kDumpGrid, 0, 1);
    const std::vector<std::string> rows = GridColumnTexts(m_hWnd, kDumpGrid, 2, nextRow_ - 1);
    // The lambda refers to local variables, so the printing has to be over before this function
    // returns.
    RunToolPrint(m_hWnd, Grid(), ViewPrint([&](toolprint::LineSink& s, int16_t paper) {
                   return toolprint::DumpPages(s, paper, head, heading, rows);
                 }));
    return true;
  }

  void OnGrid(int code) override {
    if (code == GRN_DRAGSTART) GridSelect(m_hWnd, kDumpGrid, kGridCurrent, kGridCurrent, 0);
  }

  // Called on WM_DESTROY and again by the destructor. Clearing both members makes the second call
  // do nothing.
  void Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (engine_) IBDumpTerm();
    engine_ = false;
  }

  void ReadNumber() {
    char text[16] = {};
    GetDlgItemTextA(m_hWnd, 11102, text, sizeof text - 1);
    // An empty field or one with letters reads as 0 and gives -1, which is then raised to 0, the
    // first block.
    index_ = static_cast<int32_t>(std::strtol(text, nullptr, 10)) - 1;
    if (index_ < 0) index_ = 0;
  }

  void WriteNumber() {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(index_) + 1);
    SetDlgItemTextA(m_hWnd, 11102, text);
    ::UpdateWindow(m_hWnd);
  }

  void Report(int32_t r) {
    // Turns the engine's codes into message numbers: -4 to -6 give 62, for instance, and a code
    // not listed gives 54. The number is stored as the result even when the option keeps the
    // message from being shown.
    const int msg = (r == -8 || r == -2) ? 35 : r == -7 ? 168 : (r >= -6 && r <= -4) ? 62 : r == -3 ? 42 : 54;
    prm_->result = static_cast<decltype(prm_->result)>(msg);
    if (PrmOpt(0)->MSG) ShowMessage(msg);
  }

  // False means the failure has been reported already and the caller should end the dialog.
  bool ShowBlock() {
    ReadNumber();
    std::vector<uint8_t> bytes;
    int64_t base = 0;
    if (mode_ == 0) {
      const int32_t size = IBDumpGetSize();
      if (size <= 0) {
        Report(-6);
        return false;
      }
      bytes.assign(static_cast<size_t>(size), 0);
      int32_t r = IBDumpSeek(index_, bytes.data(), size);
      // A block that cannot be reached is tried once more with -5 in place of the number. The
      // value returned, not the one typed, becomes the index.
      if (r < 0) r = IBDumpSeek(-5, bytes.data(), size);
      if (r < 0) {
        Report(r);
        return false;
      }
      index_ = r;
      // Sectors are numbered on through the file: index 3 with 128 bytes starts at 384. For
      // records the offsets begin at 0 each time.
      base = prm_->DD == 1 ? int64_t(r) * size : 0;
    } else {
      // The size is found by going to the end, with 64-bit calls so that files over 2 GB work. A
      // failed query gives -1 and is treated as an empty file.
      _fseeki64(file_, 0, SEEK_END);
      const int64_t fileSize = _ftelli64(file_);
      const dumpview::Block b = dumpview::PcBlock(static_cast<uint64_t>(fileSize < 0 ? 0 : fileSize), prm_->MIR, index_);
      // PcBlock may return another index than the one asked for, so it is taken over before
      // WriteNumber shows it.
      index_ = b.index;
      bytes.assign(static_cast<size_t>(b.length), 0);
      if (b.length > 0) {
        _fseeki64(file_, b.offset, SEEK_SET);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file_);
        // A short read leaves only the bytes that really came, so no zeros are shown in their
        // place.
        bytes.resize(got);
      }
      base = b.base;
    }
    WriteNumber();
    Fill(bytes, base);
    return true;
  }

  void Fill(const std::vector<uint8_t>& bytes, int64_t base) {
    // Rounded up to whole lines: 40 bytes give 3 lines, the last with 8 bytes, and need 5 rows
    // with the heading. An empty block leaves the two heading rows.
    const int lines = static_cast<int>((bytes.size() + 15) / 16);
    const int need = lines + 2;
    const int have = static_cast<int>(GridGetSize(m_hWnd, kDumpGrid).row);
    if (need > have) GridInsertRows(m_hWnd, kDumpGrid, -1, need - have);
    else if (need < have) GridDeleteRows(m_hWnd, kDumpGrid, need, -1);
    const bool ebcdic = prm_->DC == 1;
    for (int i = 0; i < lines; ++i) {
      const size_t at = static_cast<size_t>(i) * 16;
      const int n = static_cast<int>(bytes.size() - at < 16 ? bytes.size() - at : 16);
      const std::string line = dumpview::Line(static_cast<uint32_t>(base + int64_t(at)), bytes.data() + at, n, ebcdic);
      GridSetText(m_hWnd, kDumpGrid, 0, 2 + i, line.c_str());
    }
    // First row after the dump. Printing takes the rows from 2 up to the one before it.
    nextRow_ = 2 + lines;
  }

  int mode_;
  // Points to the shared parameter block, which this class does not free; set at the start of
  // OnInitDialog.
  qbnprm_s* prm_ = nullptr;
  FILE* file_ = nullptr;
  bool engine_ = false;
  int32_t index_ = 0;
  int nextRow_ = 2;
};

}  // namespace

// The mode decides the source for the dialog's whole life. The dialog is created with new and not
// deleted here.
CToolDlg* NewDump(int mode, CWnd* parent) { return new CDumpDlg(mode, parent); }
