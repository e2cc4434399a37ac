// The file type view: the records of an office-computer file as display text (a page at a
// time, "続きを表示" appending the next), or a SUL/JML or BASIC library member's lines whole,
// in a read-only one-column GRID.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/core/typeview.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/core/xfm.h"
#include "engine/datafile/recview.h"
#include "engine/libraries/libxfm.h"
#include "engine/libraries/sysbas.h"
#include "platterlib/record/record.h"

namespace {

// Shows one of three sources in a one-column grid, chosen when the dialog opens by the low byte of
// PG. Records come through a conversion that stays open between pages: IBTypeInit starts it,
// ShowRecords takes a page at a time, and End closes it. A member is fetched, copied into the grid
// and released in one go. All paths define the grid first and then write through Append, which
// keeps used_ as the next free row, while next_ keeps the place in the record file.
constexpr int kTypeGrid = 11200;
constexpr GridTag kNoPen = PS_NULL;

// Stops at the first NUL or after n bytes, so a fixed-width field filled to its last byte needs no
// terminator.
std::string Field(const char* bytes, size_t n) { return std::string(bytes, strnlen(bytes, n)); }

int RecordMessage(int32_t r) {
  switch (r) {
    case 1100: return 36;
    case 1103: return 42;
    case 1104: return 43;
    case 1405: return 82;
    case 1408: return 58;
    default: return 54;
  }
}

// Each source has its own table because the same code means different messages: 1103 gives 42 for
// records, 64 here and the default 54 for BASIC.
int SulMessage(int32_t r) {
  switch (r) {
    case -10: case -9: case -8: case -5: return 62;
    case -7: return 65;
    case -6: case 1141: return 68;
    case -4: case 1101: return 35;
    case -3: return 60;
    case -2: return 46;
    case -1: return 82;
    case 1100: return 36;
    case 1103: return 64;
    default: return 54;
  }
}

int BasMessage(int32_t r) {
  switch (r) {
    case -9: case -8: case -1: case 1751: return 62;
    case -7: return 56;
    case -6: case 1754: return 1;
    case -4: case 1752: return 35;
    case 1755: return 36;
    default: return 54;
  }
}

class CTypeViewDlg : public CToolDlg {
 public:
  explicit CTypeViewDlg(CWnd* parent) : CToolDlg(IDD_TYPEVIEW, parent) {
    prm_ = PrmMain(0);
    perPage_ = prm_->BR;
    // TSR counts from 1 and next_ from 0, so a TSR of 1 starts at index 0.
    next_ = prm_->TSR - 1;
    ibm_SingleSecterRead_init();
  }
  // End may already have run on WM_DESTROY; records_ is false by then, so the second call does
  // nothing.
  ~CTypeViewDlg() override { End(); }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    ::ShowWindow(::GetDlgItem(m_hWnd, 11202), SW_HIDE);
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    kind_ = static_cast<int>(prm_->PG & 0xFFu);
    switch (kind_) {
      case 0x22: OpenRecords(); break;
      case 0x42: OpenSulMember(); break;
      case 0x62: OpenBasMember(); break;
      default:
        ::SetCursor(old);
        ShowMessage(82);
        // Posted rather than sent, so that OnInitDialog returns before the dialog starts to close.
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    ::SetCursor(old);
    return TRUE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kTypeGrid) {
      DrawGridCellLines(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    if (message == WM_DESTROY) End();
    return CToolDlg::WindowProc(message, wParam, lParam);
  }

 private:
  // At least one row is defined even for an empty source. On failure this has already shown its
  // message and posted the close, so a caller just returns.
  bool Define(int rows) {
    if (DefineGrid(kTypeGrid, 1, rows < 1 ? 1 : rows,
                   {GT_NOP, GT_DEFWIDTH, 81, GT_FILL, reinterpret_cast<GridTag>(" "), GT_TEXTCOLOR, 0, GT_BKCOLOR,
                    0xDCFFFF, GT_WINDOWCOLOR, 0xDCFFFF, GT_STARTCELL, 0, 0, GT_FIXED, 0, 0, GT_MARGINS,
                    static_cast<GridTag>(-888), 2, GT_CURSORPEN, kNoPen, 1, 0, GT_GRIDPEN, kNoPen, 1, 0,
                    GT_SAVEDPEN, kNoPen, 1, 0, GT_TABLEAVES, 1, GT_ATTR, 0x500000}))
      return true;
    ShowMessage(62);
    PostMessage(WM_CLOSE);
    return false;
  }

  // The message of a failed opening: kept as the run's result, shown when MSG is set.
  void Report(int msg) {
    prm_->result = static_cast<uint32_t>(msg);
    if (PrmOpt(0)->MSG) ShowMessage(msg);
    PostMessage(WM_CLOSE);
  }

  void OpenRecords() {
    const std::string caption = "PTOS(IBM標準) ﾌｧｲﾙ ﾀｲﾌﾟ : ﾌｧｲﾙ名 [ " + Field(prm_->IF, sizeof prm_->IF) + " ]";
    ::SetWindowTextA(m_hWnd, caption.c_str());
    ::ShowWindow(::GetDlgItem(m_hWnd, 11202), SW_SHOW);
    if (!Define(2)) return;
    std::memset(&blk_, 0, sizeof blk_);
    blk_.drive = prm_->ID;
    std::memcpy(blk_.ibmfile, prm_->IF, 255);  // IF, IR, IB, KC and MF lie alike in both
    // The kanji kind is passed as a digit character: KC 3 becomes '3'.
    blk_.kanji = static_cast<char>('0' + prm_->KC);
    std::memcpy(blk_.commpath, prm_->MIF, sizeof blk_.commpath);
    blk_.commreclen = static_cast<uint16_t>(prm_->MIR);
    blk_.commblklen = static_cast<uint16_t>(prm_->MIB);
    std::memcpy(blk_.fldpath, prm_->FF, sizeof blk_.fldpath);
    blk_.startrec = 1;
    blk_.endrec = 999999;
    blk_.outmode = 1;
    blk_.gaijiflag = prm_->GC;
    std::memcpy(blk_.gaijipath, prm_->GF, sizeof blk_.gaijipath);
    const optprm_s* o = PrmOpt(0);
    // The option is hexadecimal text: "F040" becomes 0xF040, and a blank one becomes 0.
    blk_.gaijiofc = static_cast<uint16_t>(std::strtoul(Field(o->internalGaiji, sizeof o->internalGaiji).c_str(), nullptr, 16));
    blk_.gaijidos = static_cast<uint16_t>(std::strtoul(Field(o->dosGaiji, sizeof o->dosGaiji).c_str(), nullptr, 16));
    blk_.gaijimode = static_cast<uint16_t>(o->dosGaijiMode);
    // The returned folder belongs to this code and is freed with delete[]. When it is null,
    // datadir stays empty from the memset above.
    if (char* folder = GetZelkPath()) {
      std::snprintf(blk_.datadir, sizeof blk_.datadir, "%s\\Data\\", folder);
      delete[] folder;
    }
    opt_.kind = prm_->TM;
    opt_.trim = prm_->ES;
    opt_.endmark = 50;
    const int16_t r = IBTypeInit(&blk_, &opt_);
    // records_ is still false here, so a failed start is not followed by IBTypeTerm.
    if (r != 0) {
      Report(RecordMessage(r));
      return;
    }
    records_ = true;
    ShowRecords();
  }

  // Collects up to perPage_ results from next_ onward, then writes them in one Append. A result
  // other than 1 or 1403 leaves next_ where it is, so the next press asks for the same record
  // again.
  void ShowRecords() {
    std::vector<std::string> rows;
    bool cut = false;
    for (int32_t i = 0; i < perPage_ && !cut; ++i) {
      uint32_t len = 0;
      const int16_t r = IbtoDsplayXfm(&blk_, &opt_, &len, next_);
      if (r != 1 && r != 1403) break;  // the end of the file or an error ends the page
      ++next_;
      // A 1403 adds no row but still uses up a turn of the loop: three of them in a page of 52
      // leave at most 49 records. next_ has moved past it, or the same record would be asked for
      // again.
      if (r == 1403) continue;
      const char* text = GetDisplayPt();
      // used_ does not change until Append, so the limit is the room below the earlier pages; the
      // rows gathered on this page are in `rows`.
      cut = !typeview::AddRecord(text ? text : "", text ? len : 0, rows, typeview::kMaxRows - used_);
    }
    Append(rows);
    if (cut) ::EnableWindow(::GetDlgItem(m_hWnd, 11202), FALSE);  // the GRID's last row
  }

  // Writes `rows` below those shown, the GRID grown to hold them exactly.
  void Append(const std::vector<std::string>& rows) {
    // With 2 rows defined and 30 to write, 28 are inserted; with 1 to write, the spare row is
    // deleted. When nothing is shown at all, need is 0 and the defined rows stay.
    const int need = used_ + static_cast<int>(rows.size());
    const int have = static_cast<int>(GridGetSize(m_hWnd, kTypeGrid).row);
    if (need > have) GridInsertRows(m_hWnd, kTypeGrid, -1, need - have);
    else if (need < have && need > 0) GridDeleteRows(m_hWnd, kTypeGrid, need, -1);
    for (const std::string& row : rows) GridSetText(m_hWnd, kTypeGrid, 0, used_++, row.c_str());
  }

  void ShowMember(const char* data, int32_t size, int lines) {
    // Only the first definition is capped at 10000 rows; for a member of 12000 lines Append
    // inserts the other 2000.
    if (!Define(lines > 10000 ? 10000 : lines)) return;
    std::vector<std::string> rows;
    if (data && size > 0) typeview::AddMemberLines(data, static_cast<size_t>(size), rows);
    Append(rows);
  }

  void OpenSulMember() {
    const std::string lib = Field(prm_->SF, sizeof prm_->SF), member = Field(prm_->SM, sizeof prm_->SM);
    const std::string caption = "SUL/JML ﾒﾝﾊﾞ ﾀｲﾌﾟ : ﾌｧｲﾙ名 [ " + lib + " ] / ﾒﾝﾊﾞ名 [ " + member + " ]";
    ::SetWindowTextA(m_hWnd, caption.c_str());
    const int32_t r = SulTypeInit(prm_->ID, lib.c_str(), member.c_str(), 65536);
    if (r != 0) {
      // The grid is defined even for a failed opening. If that fails too, Define has given its own
      // message and Report is skipped, so two are not shown.
      if (Define(1)) Report(SulMessage(r));
      return;
    }
    // The data is copied into the grid before SulTypeTerm ends the access; keep this order.
    ShowMember(SulTypeGetData(), SulTypeGetSize(), SulTypeGetRec());
    SulTypeTerm();
  }

  void OpenBasMember() {
    const std::string member = Field(prm_->BF, sizeof prm_->BF);
    const std::string caption = "BASIC ﾌｧｲﾙ ﾀｲﾌﾟ :  ﾌｧｲﾙ名 [ " + member + " ]";
    ::SetWindowTextA(m_hWnd, caption.c_str());
    basxfmprm_s req;
    std::memset(&req, 0, sizeof req);
    req.devcode = prm_->ID;
    std::memcpy(req.member, prm_->BF, sizeof req.member);
    const int32_t r = BasTypeInit(&req, 65536);
    if (r != 0) {
      if (Define(1)) Report(BasMessage(r));
      return;
    }
    // As with the SUL member, the rows must be in the grid before BasTypeTerm.
    ShowMember(BasTypeGetData(), BasTypeGetSize(), BasTypeGetRec());
    BasTypeTerm();
  }

  void OnGrid(int code) override {
    if (code == GRN_DRAGSTART) GridSelect(m_hWnd, kTypeGrid, kGridCurrent, kGridCurrent, 0);
  }

  bool OnButton(int id) override {
    if (id == 11201) {  // 印刷: every row shown, under the office-computer file's name
      const std::vector<std::string> rows = GridColumnTexts(m_hWnd, kTypeGrid, 0, used_ - 1);
      const std::string file = Field(prm_->IF, sizeof prm_->IF);
      RunToolPrint(m_hWnd, Grid(), ViewPrint([&](toolprint::LineSink& s, int16_t paper) {
                     return toolprint::TypeViewPages(s, paper, file, rows);
                   }));
      return true;
    }
    if (id != 11202) return false;
    if (records_) {
      HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
      // The first page has BR turns, each later one 52.
      perPage_ = 52;
      ShowRecords();
      ::SetCursor(old);
    }
    return true;
  }

  void End() {
    // Runs only after a successful IBTypeInit, and records_ is cleared below so that it runs once.
    if (records_) IBTypeTerm(0, next_);
    records_ = false;
  }

  qbnprm_s* prm_;
  // Kept with opt_ for the dialog's life, because each page continues the conversion with the same
  // two blocks.
  ibxfmprm_s blk_{};
  dspopt_s opt_{};
  int kind_ = 0;
  int32_t perPage_ = 0;
  int32_t next_ = 0;
  int used_ = 0;  // the next free GRID row
  bool records_ = false;
};

}  // namespace

CToolDlg* NewTypeView(CWnd* parent) { return new CTypeViewDlg(parent); }
