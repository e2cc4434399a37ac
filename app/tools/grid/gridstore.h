// The GRID's cell store and its arithmetic: definition from a tag list, cells with their
// attribute words, code lists, colours, merges, rows, layout, hit testing and the key walk.
// Portable: the window class over it (CGrid) adds painting, editors and notifications
// through the virtual hooks at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using GridTag = uintptr_t;  // tag words carry handles and pointers
using GridColor = uint32_t;  // a COLORREF

// GridMessage codes
enum GridMessage : uint32_t {
  GRM_DEFINE = 0x800, GRM_SETTEXTS = 0x801, GRM_SETATTRS = 0x802, GRM_SETLIST = 0x803,
  GRM_SETCURCELL = 0x804, GRM_GETCURCELL = 0x805, GRM_GETTEXT = 0x806, GRM_INSERTROWS = 0x807,
  GRM_GETSIZE = 0x809, GRM_GETNUMBER = 0x80a, GRM_GETCODE = 0x80b, GRM_GETLASTKEY = 0x80c,
  GRM_GETATTR = 0x80d, GRM_REDRAWCELL = 0x80e, GRM_GETCOLOR = 0x80f, GRM_SETNUMBER = 0x810,
  GRM_SETCODE = 0x811, GRM_DELETEROWS = 0x812, GRM_ISSELECTED = 0x813, GRM_SELECT = 0x814,
  GRM_SHOWCELL = 0x815, GRM_GETEDITPLACE = 0x816, GRM_SETROWHEIGHT = 0x817, GRM_SETLINES = 0x818,
  GRM_GETLINES = 0x819, GRM_ISDRAGANCHOR = 0x81a, GRM_SETLENGTH = 0x81b, GRM_SETCOLWIDTH = 0x81d,
  GRM_MERGE = 0x81e, GRM_SETLINETEXT = 0x81f, GRM_GETNOTIFYCELL = 0x820, GRM_ISCELLVISIBLE = 0x821,
  GRM_SETACTIVESIZE = 0x822, GRM_GETACTIVESIZE = 0x823, GRM_GETROWHEIGHT = 0x824,
  GRM_HITTEST = 0x825,
};

// GRM_DEFINE tags
enum GridDefineTag : uint32_t {
  GT_END = 0, GT_NOP = 1, GT_WIDTHS, GT_LENGTHS, GT_FIXED, GT_MARGINS, GT_TEXTCOLOR, GT_BKCOLOR,
  GT_ATTR, GT_CURSORPEN, GT_GRIDPEN, GT_DEFWIDTH, GT_LISTFONT, GT_FONT, GT_WINDOWCOLOR,
  GT_STARTCELL, GT_FILL, GT_LISTROWS, GT_TABLEAVES, GT_SKIPLABELS, GT_LISTRECALL, GT_ENTERMODE,
  GT_DRAGSHAPE, GT_SCROLLUNIT, GT_HIGHLIGHT, GT_SAVEDPEN, GT_SPINOWNERDRAW, GT_LISTOWNERDRAW,
  GT_LINES,
};

// Notification codes (HIWORD of the WM_COMMAND wParam)
enum GridNotify : uint16_t {
  GRN_CHANGING = 1, GRN_CHANGED = 2, GRN_KILLFOCUS = 4, GRN_EDITCHANGE = 5, GRN_DBLCLK = 6,
  GRN_ROWOVERFLOW = 7, GRN_COLOVERFLOW = 8, GRN_KEY = 9, GRN_DRAGSTART = 10, GRN_DRAGEND = 11,
  GRN_PLACEEDIT = 12, GRN_MAXTEXT = 13,
};

// GridCellAttr bits
using GridCellAttr = uint32_t;
namespace gridattr {
constexpr GridCellAttr kKind = 0xF, kAlign = 0x30, kCentre = 0x20, kRight = 0x30, kLabel = 0x40,
                       kZeroBlank = 0x80, kList = 0xF00, kBack = 0xF000, kText = 0xF0000,
                       kOwnerDraw = 0x100000, kSpin = 0x200000, kDragSelect = 0x400000,
                       kUpper = 0x800000, kLower = 0x1000000, kHex = 0x2000000,
                       kSelected = 0x10000000, kDragChosen = 0x20000000,
                       kDragUnder = 0x40000000, kDragShown = 0x80000000,
                       kColours = kBack | kText, kMarks = 0xF0000000;
inline bool Highlighted(GridCellAttr a) {
  return (a & kDragUnder) ? (a & kDragShown) != 0 : (a & kSelected) != 0;
}
}  // namespace gridattr

// Keys the walk knows (Win32 virtual-key codes; 0xA0 is Shift+Tab as the editor reports it)
enum GridKey : int32_t {
  kKeyTab = 0x09, kKeyEnter = 0x0D, kKeyPageUp = 0x21, kKeyPageDown = 0x22, kKeyLeft = 0x25,
  kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28, kKeyBackTab = 0xA0,
};

constexpr int32_t kEnterRows = 0x1000;     // enter mode: Tab and Enter go down
constexpr int32_t kEnterWrapAll = 0x2000;  // enter mode: arrows wrap too
constexpr int32_t kMaxRows = 65535;        // the last row a MAKELONG address reaches is 65,534
constexpr int32_t kMaxLines = 20;
constexpr int32_t kMaxMerges = 4000;
constexpr int32_t kMaxSpinDigits = 19;

struct GridCell {
  int32_t col = -1, row = -1;
  bool operator==(const GridCell& o) const { return col == o.col && row == o.row; }
  bool operator!=(const GridCell& o) const { return !(*this == o); }
};

struct GridRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const GridRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct GridDefinition {
  uint32_t size;        // LOWORD columns, HIWORD rows
  const GridTag* tags;  // tag, values..., ended by 0
};

struct GridColumn {
  uint8_t width = 0;        // characters shown
  uint8_t textLength = 0;   // characters one line holds
  int32_t pixelWidth = 0;   // 0 = width x character width + margin
};

struct GridRow {
  uint32_t offset = 0;
  int32_t pixelHeight = 0;  // 0 = character height + margin
};

struct GridMergeRange {
  int32_t firstCol, firstRow, lastCol, lastRow;
};

struct GridPenSpec {
  GridTag style = 0, width = 1;
  GridColor color = 0;
};

// One GRM_SETATTRS record (seven 32-bit words)
struct GridAttrRecord {
  int32_t mode, col, row, count;
  uint32_t attr, background, text;
};

// Records the messages point to (read during the call only). Cells are MAKELONG(column, row).
struct GridTextsRecord { uint32_t cell; const char* const* list; };
struct GridBufferRecord { uint32_t cell; char* buffer; };
struct GridNumberRecord { uint32_t cell; int32_t value; };
struct GridCodeRecord { uint32_t cell; const char* code; };
struct GridMergeRecord { uint32_t cell; uint32_t size; };  // MAKELONG(columns, rows)
struct GridLineTextRecord { uint32_t cell; uint16_t line; const char* text; };

inline uint32_t GridCellWord(int32_t col, int32_t row) {
  return (static_cast<uint32_t>(col) & 0xFFFF) | (static_cast<uint32_t>(row) << 16);
}

class CGridStore {
 public:
  CGridStore();
  virtual ~CGridStore() = default;
  CGridStore(const CGridStore&) = delete;
  CGridStore& operator=(const CGridStore&) = delete;

  // Definition and store
  void Reset();
  int Define(const GridDefinition& def);
  int BuildStore(const GridTag* widths, const GridTag* lengths);

  // Cells
  int32_t Columns() const { return cols_; }
  int32_t Rows() const { return rows_; }
  int32_t ActiveColumns() const { return activeCols_; }
  int32_t ActiveRows() const { return activeRows_; }
  bool Inside(int32_t col, int32_t row) const {
    return col >= 0 && row >= 0 && col < cols_ && row < rows_;
  }
  const GridColumn& Column(int32_t col) const { return columns_[static_cast<size_t>(col)]; }
  GridCellAttr GetAttr(int32_t col, int32_t row) const;
  void PutAttr(int32_t col, int32_t row, GridCellAttr attr);
  int32_t GetLength(int32_t col, int32_t row) const;
  int32_t GetLines(int32_t col, int32_t row) const;  // header value (0 = one-line cell)
  char* CellText(int32_t col, int32_t row);          // null outside
  const char* CellText(int32_t col, int32_t row) const;
  int32_t CellTextSize(int32_t col) const { return Column(col).textLength * linesPerCell_; }
  void ReadCellText(char* dest, int32_t col, int32_t row, int32_t count) const;
  void WriteCellText(const char* src, int32_t col, int32_t row, int32_t count);
  void FormatNumber(int32_t col, int32_t row, int32_t value);

  // What the messages do to the store
  void SetTexts(int32_t col, int32_t row, const char* const* list);
  void SetText(int32_t col, int32_t row, const char* text);
  int32_t GetText(int32_t col, int32_t row, char* buffer);
  int32_t GetNumber(int32_t col, int32_t row);
  void SetList(uint32_t word, const char* const* strings);
  const std::vector<char>* List(int32_t number) const;
  int32_t SetCode(int32_t col, int32_t row, const char* code);
  int32_t GetCode(int32_t col, int32_t row, char* buffer);
  void SetAttrs(const uint32_t* words);
  void SetLineText(int32_t col, int32_t row, int32_t line, const char* text);
  void SetLength(int32_t col, int32_t row, int32_t length);
  void SetLines(int32_t col, int32_t row, int32_t lines);
  void SetRowHeight(int32_t row, int32_t pixels);
  void SetColWidth(int32_t col, int32_t pixels);
  int32_t InsertRows(int32_t row, int32_t count);
  int32_t DeleteRows(int32_t row, int32_t count);
  void SetActiveSize(int32_t cols, int32_t rows);
  // Commits an editor's text into a cell, as the editor's commit does.
  void CommitText(int32_t col, int32_t row, const char* text);

  // Colours
  int32_t ColorIndex(GridColor color);
  GridColor GetColor(int32_t index) const;

  // Merges
  void Merge(int32_t col, int32_t row, int32_t cols, int32_t rows);
  int32_t FindMerge(int32_t& col, int32_t& row) const;
  void MergeOrigin(int32_t& col, int32_t& row) const;
  int32_t MergeCount() const;
  const GridMergeRange& MergeAt(int32_t i) const { return merges_[static_cast<size_t>(i)]; }
  int32_t IsEnterable(int32_t col, int32_t row) const;

  // Layout and hit testing
  void SetFontMetrics(int32_t charWidth, int32_t charHeight);
  int32_t ColWidth(int32_t col) const;
  int32_t RowHeight(int32_t row) const;
  int32_t DefaultRowHeight() const { return charHeight_ + marginV_; }
  bool VariableHeights() const { return variableHeights_; }
  void Layout(int32_t clientWidth, int32_t clientHeight, int32_t bar);
  GridRect CellRect(int32_t col, int32_t row) const;
  GridCell HitTest(int32_t x, int32_t y) const;
  int32_t PageRows() const;  // default-height rows the vertically scrolling area holds
  void SetScroll(int32_t h, int32_t v) { hPos_ = h; vPos_ = v; }
  int32_t HPos() const { return hPos_; }
  int32_t VPos() const { return vPos_; }
  void Relayout() { Layout(clientW_, clientH_, bar_); }

  // Navigation: the cell a key reaches from start, or -1, -1. The overflow hook is asked at
  // each step that leaves the active size; true there means the parent moved the cell.
  struct Walk {
    GridCell candidate, end;
    bool stopped = false;  // the parent moved the current cell during an overflow
  };
  Walk WalkKey(GridCell start, int32_t steps, int32_t mode, int32_t key, bool notify);
  GridCell FindNextCell(GridCell start, int32_t steps, int32_t mode, int32_t key) {
    return WalkKey(start, steps, mode, key, false).candidate;
  }

  // The store's part of the window procedure: true when the message is a store message,
  // with its result.
  bool Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);

  // Drag selection over drag-select cells. Cells of a drag are addressed as GridRect of
  // column and row numbers, both ends included.
  void DragBegin(GridCell anchor);     // marks the anchor (after the parent's say)
  bool DragTo(GridCell end);           // moves the drag end; false when it stayed
  void DragEnd();                      // settles the marks into the selected bits
  GridCell DragNextEnd(int32_t x, int32_t y) const;  // the end one pass of the loop reaches
  void Select(int32_t col, int32_t row, bool on);    // GRM_SELECT, also during a drag
  bool Dragging() const { return dragging_; }
  bool InAnchorNotification() const { return inAnchorNotify_; }
  GridCell DragAnchor() const { return anchor_; }
  GridCell DragEndCell() const { return dragEnd_; }
  GridCell ReportedDragCell() const { return reportedDrag_; }  // the cell of GRN_DRAGSTART
  GridRect DragRect() const { return dragRect_; }
  GridRect ExtendedDragRect() const { return extRect_; }
  uint32_t DragExtension() const { return extFlags_; }

  // Limits of the in-place editors
  static int32_t EditLimit(int32_t displayLength, int32_t lines);
  static int32_t SpinDigits(int32_t displayLength);

  // Settings read by the window class and the tests
  struct Settings {
    int32_t defWidth = 5, listRows = 10, scrollUnit = 10, linesPerCell = 1;
    int32_t fixedCols = 0, fixedRows = 0;
    int32_t marginH = 10, marginV = 6;
    uint32_t fitFlags = 0;
    GridColor textColor = 0, bkColor = 0xFFFFFF, windowColor = 0xFFFFFF;
    bool windowColorSet = false;
    GridColor highlightBk = 0, highlightText = 0;
    bool highlightSet = false;
    GridPenSpec cursorPen{0, 1, 0xFF0000}, gridPen{0, 1, 0}, savedPen{0, 1, 0xC0C0C0};
    uint32_t pensSet = 0;  // 1 cursor, 2 grid, 4 saved
    GridTag font = 0, listFont = 0;
    GridCell start{0, 0};
    int32_t tabLeaves = 0, skipLabels = 1, listRecall = 1, spinOwnerDraw = 0, listOwnerDraw = 0;
    GridCellAttr defAttr = 1;
  };
  const Settings& Setting() const { return set_; }
  int32_t EnterMode() const { return enterMode_; }
  int32_t DragShape() const { return dragShape_; }
  const std::string& FillPattern() const { return fill_; }
  int32_t RowTextSize() const { return rowTextSize_; }
  uint8_t HBarState() const { return hBar_; }
  uint8_t VBarState() const { return vBar_; }
  GridRect HBarRect() const { return hBarRect_; }
  GridRect VBarRect() const { return vBarRect_; }
  int32_t HBarMax() const { return hBarMax_; }
  int32_t VBarMax() const { return vBarMax_; }
  GridRect CellArea() const { return cellArea_; }
  GridRect HScrollArea() const { return hArea_; }
  GridRect VScrollArea() const { return vArea_; }
  int32_t FixedWidth() const { return fixedWidth_; }
  int32_t FixedHeight() const { return fixedHeight_; }
  int32_t MarginH() const { return marginH_; }
  int32_t MarginV() const { return marginV_; }
  int32_t CharWidth() const { return charWidth_; }
  int32_t CharHeight() const { return charHeight_; }
  GridCell Current() const { return cur_; }
  void SetCurrent(GridCell c) { cur_ = c; }
  GridCell Aimed() const { return aimed_; }
  void SetAimed(GridCell c) { aimed_ = c; }
  GridCell Remembered() const { return remembered_; }
  void SetRemembered(GridCell c) { remembered_ = c; }
  int32_t HighlightIndex() const { return highlightIndex_; }
  // Test seam: the largest cell block the store may hold (0 = no limit of its own).
  void SetBlockLimit(size_t bytes) { blockLimit_ = bytes; }

 protected:
  // Hooks of the window class; the store alone only keeps the current cell.
  virtual void CellChanged(int32_t col, int32_t row) {}    // its text was written: an open editor shows it
  virtual void CellRestyled(int32_t col, int32_t row) {}   // only its look changed: an open editor keeps its text
  virtual void CommitCurrent() {}           // write an open editor back into its cell
  virtual void MoveCurrent(GridCell cell) { cur_ = cell; }  // make a cell current (or none)
  virtual bool Overflow(GridNotify code) { return false; }  // true: the parent moved the cell
  virtual void StoreRebuilt() {}            // definition ran: redraw everything
  virtual void ColorAdded(int32_t slot) {}  // a colour slot was taken
  virtual void CurrentAttrChanged(bool reopen) {}  // the open editor's cell got a new word
  virtual void RowsChanged(int32_t firstRow, bool oneAppended) {}
  virtual void LayoutDone(bool positionsChanged) {}
  virtual void CellReshaped(int32_t col, int32_t row) {}  // length or lines of a cell changed
  virtual void DragStarted() {}             // GRN_DRAGSTART for the reported drag cell

  bool InDragArea(int32_t col, int32_t row, GridCell end) const;
  void SetMarks(int32_t col, int32_t row, GridCellAttr attr);

  bool Grow(size_t cellBytes, size_t rowCount);
  uint8_t* Header(int32_t col, int32_t row);
  const uint8_t* Header(int32_t col, int32_t row) const;
  size_t RowBytes() const { return static_cast<size_t>(cols_) * 6 + static_cast<size_t>(rowTextSize_); }
  size_t CellOffset(int32_t col, int32_t row) const;
  int32_t MergedTextLength(int32_t col, int32_t row) const;
  void NumberText(char* out, int32_t col, int32_t row, int32_t value) const;
  void RowHeightFromLines(int32_t row);
  void BringBack(GridCell cell);

  Settings set_;
  int32_t rows_ = 0, cols_ = 0, activeRows_ = 0, activeCols_ = 0;
  int32_t rowTextSize_ = 0, linesPerCell_ = 1;
  int32_t enterMode_ = 0, dragShape_ = 0;
  int32_t marginH_ = 10, marginV_ = 6, charWidth_ = 8, charHeight_ = 16;
  uint32_t fitFlags_ = 0;
  int32_t hPos_ = 0, vPos_ = 0;
  bool variableHeights_ = false;
  GridCell cur_, aimed_, remembered_{0, 0}, previous_{0, 0};
  int32_t highlightIndex_ = 0;
  std::vector<GridColumn> columns_;
  std::vector<GridRow> rowTable_;
  std::vector<uint8_t> cells_;  // grown by doubling: the views append rows one at a time
  size_t blockLimit_ = 0;
  GridCellAttr initAttr_ = 1;
  GridColor sysHighlight_ = 0xD77800;
  int32_t clientW_ = 0, clientH_ = 0, bar_ = 0;
  std::vector<GridMergeRange> merges_;
  GridColor colors_[15];
  std::vector<char> lists_[15];
  int32_t lastChoice_[15] = {};
  std::string fill_;
  bool dragging_ = false, anchorHandled_ = false, inAnchorNotify_ = false;
  GridCell anchor_, dragEnd_, reportedDrag_;
  GridRect dragRect_, extRect_;
  uint32_t extFlags_ = 0;  // 0x2000 columns widened, 0x1000 rows widened
  uint8_t hBar_ = 0, vBar_ = 0;
  GridRect hBarRect_, vBarRect_, cellArea_, hArea_, vArea_;
  int32_t hBarMax_ = 0, vBarMax_ = 0, fixedWidth_ = 0, fixedHeight_ = 0;
};
