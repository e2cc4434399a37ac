// CGrid: the GRID window over a subclassed "GRID" static of a screen's template. Screens
// talk to it through GridMessage (SendDlgItemMessage or the client functions of
// gridclient.h) and hear WM_COMMAND notifications. Windows build only.
#pragma once

#include <windows.h>

#include "app/tools/grid/gridchild.h"
#include "app/tools/grid/gridstore.h"
#include "platform/classlib/classlib.h"

// What an owner-drawn cell's WM_DRAWITEM carries in itemData.
struct GridDrawInfo {
  int32_t col, row;
  int32_t textX, textY;
  HBRUSH background;
  HBRUSH ownBrush;
  const char* text[kMaxLines];
  RECT textRect;
  int32_t cols, rows;
  int32_t curCol, curRow;
  int32_t prevCol, prevRow;
  POINT arrow[3];
  int32_t previousRecorded;
  GridCellAttr attr;
  int32_t lines;
  int32_t cellX, cellY;
};

// Where the open editor goes (GRM_GETEDITPLACE); the parent may change `editor` during
// GRN_PLACEEDIT.
struct GridEditPlace {
  int32_t kind;  // 11 a text edit, 12 the spin editor, 13 the drop-down list
  RECT cell;     // client pixels
  RECT editor;   // client pixels; screen pixels for the drop-down list
};

class CGrid;

// What the in-place edits answer, sent to the edit window itself (the spin editor passes
// them on to its field). Their numbers overlap GridMessage's: a separate set.
constexpr UINT GEM_GETKEY = 0x800, GEM_SETMODE = 0x801, GEM_GETFOCUSWND = 0x802, GEM_KEYTAKEN = 0x803,
               GEM_RESET = 0x804, GEM_NAVIGATE = 0x805, GEM_SETLINES = 0x806, GEM_GETCHAR = 0x807,
               GEM_SETCHAR = 0x809;
// What the edits tell their parent (HIWORD of the WM_COMMAND wParam; the spin editor relays
// them with its own id): a key went down (GEM_GETKEY, GEM_KEYTAKEN), a printable character
// is about to go in (GEM_GETCHAR; GEM_SETCHAR replaces it, "" drops it whole).
constexpr uint16_t GEN_KEY = 1, GEN_CHAR = 2;

// An in-place edit (single-line, or multi-line with ES_MULTILINE): reports every key and
// every printable character to its parent, which may take the key as a move or change or
// refuse the character.
class CGridEdit : public CEdit {
 public:
  CGrid* grid = nullptr;  // the full edit, the double click and the focus leaving go to it
  bool multiLine = false;
  int32_t maxLines = 1;
  void Reset() { typed_ = false; shift_ = false; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool MultiLineLeaves(int32_t key);
  bool SingleLineLeaves(int32_t key);
  void Report(uint16_t code);
  bool Character(int first, int second);  // false when the parent dropped it
  void PutPair(const char* pair);          // a double-byte character into the text
  int lead_ = 0;           // the first byte of a double-byte character that is going in
  bool dropTrail_ = false; // the next character is the second byte of a dropped one
  bool typed_ = false, shift_ = false;
  bool taken_ = false;  // the last key-down left the cell: its character is not the text's
  bool navigate_ = false;
  int32_t lastKey_ = 0;
  HWND focusTo_ = nullptr;
  char char_[3] = {0, 0, 0};  // the typed character, as the parent may have replaced it
};

// The numeric spin editor: a value field (an in-place edit) and up and down buttons that
// step the value, repeating while held.
class CGEdit : public CWnd {
 public:
  CGEdit() = default;
  ~CGEdit() override;
  CGridEdit inner;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const SpinModel& Model() const { return model_; }
  // Test seam: the millisecond tick the held-button repeat is timed by.
  static void SetTickSource(uint64_t (*tick)());

 private:
  void FirstMessage();
  void Layout(HFONT font);
  void Paint();
  void Press(int32_t x, int32_t y);
  int32_t ButtonAt(int32_t x, int32_t y) const;
  void Show(int32_t value);
  void FocusInner();
  SpinModel model_;
  HFONT font_ = nullptr;
  HBRUSH brush_ = nullptr;
  RECT client_{};
  int32_t pressed_ = 0;
  bool valueSet_ = false, relayFocus_ = true, first_ = true;
};

// Popup notifications to the GRID (HIWORD of the WM_COMMAND wParam)
constexpr uint16_t GPN_SELCHANGE = 0x12D, GPN_DBLCLK = 0x12E;

// The drop-down list: selects under the pointer and scrolls toward it while the button is
// held outside.
class CGridList : public CListBox {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SelectUnder(int32_t y);
  bool tracking_ = false;
};

// The movable frame of the drop-down list: a caption strip to drag it by, never activated.
class CGridPopup : public CWnd {
 public:
  void SetClientWnd(HWND w) { client_ = w; }
  void SetNotifyWnd(HWND w) { notify_ = w; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawFrame();
  HWND client_ = nullptr, notify_ = nullptr;
  bool dragging_ = false;
  POINT dragPoint_{};
  RECT dragRect_{};
};

class CGrid : public CWnd, public CGridStore {
 public:
  CGrid() = default;
  ~CGrid() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A key an editor reported; taken: the editor let it go as a leaving key.
  void OnEditKey(int32_t key, bool taken = true);
  void OnEditKillFocus();
  void OnEditDblClk();
  // The edit is full while a character is typed: true when the parent enlarged the cell.
  bool OnMaxText();
  // Notes a press; true when it completes a double click with the one before.
  bool SecondPress(int x, int y, LONG now);
  // The character a typed one (first and second byte, 0 for a single byte) becomes in the
  // current cell: its first byte, or 0 when the cell refuses it.
  int FilterChar(int ch, int second = 0) const;
  const GridEditPlace& EditPlace() const { return place_; }
  // Windows NT 3.x delivers no presses to the placeholder's window: the GRID polls the
  // button on WM_NCHITTEST instead. Test seam: 1 on, 0 off, -1 by the system version.
  static void SetNt3MouseEmulation(int mode);
  static bool Nt3MouseEmulation();

 protected:
  void CommitCurrent() override;
  void CellChanged(int32_t col, int32_t row) override;
  void CellRestyled(int32_t col, int32_t row) override;
  void CurrentAttrChanged(bool reopen) override;
  void HoldFirstByte(GridCell c);
  void MoveCurrent(GridCell cell) override;
  bool Overflow(GridNotify code) override;
  void StoreRebuilt() override;
  void ColorAdded(int32_t slot) override;
  void RowsChanged(int32_t firstRow, bool oneAppended) override;
  void LayoutDone(bool positionsChanged) override;
  void CellReshaped(int32_t col, int32_t row) override;
  void DragStarted() override;

 private:
  void FirstMessage();
  void Notify(GridNotify code);
  void MeasureFont(HFONT font);
  void SetListFont(HFONT font);
  void LayoutClient();
  void Paint();
  void PaintPane(HDC dc, const RECT& pane, const RECT& dirty);
  void PaintCell(HDC dc, int32_t col, int32_t row, const GridRect& r, bool hasFocus);
  void Invalidate(const GridRect& r);
  void RedrawCell(int32_t col, int32_t row);  // repaint only; CellChanged also refreshes the editor
  void OnScroll(bool vertical, int request);
  void OnPress(int32_t x, int32_t y, bool dbl);
  void ShowCell(GridCell c);
  HWND EditorWindow() const;  // the open editor's window, or null
  bool FollowEditor();
  void HideEditor(HWND editor, bool hide);        // places the open editor on its cell; true when it shows
  void ApplyPens();

  void OpenEditor();
  // keepEdit: the single-line edit opens again at once on the next cell, so it stays shown
  // and keeps the focus (a page of moves then costs no focus or show changes).
  void CloseEditor(bool keepEdit = false);
  bool OpensSingleLineEdit(GridCell c) const;
  void SetEditorText(GridCell c);
  void OpenList(GridCell c, GridCellAttr a);
  void OpenSpin(GridCell c, int32_t shown);
  void TakeListCode();
  void OnListCommand(uint16_t code);
  // The list's items and the spin editor's buttons: drawn here, or by the parent when the
  // definition says so. False for any other item.
  bool OnDrawItem(const DRAWITEMSTRUCT& d);
  // The open editor's colours come from its cell: its background and text colour indexes.
  void TakeEditorColours(GridCellAttr a);
  void StartDrag(GridCell cell);
  void RunDrag();
  void OnRelease(int32_t x, int32_t y);
  LRESULT EmulateMouse();

  struct BarShown {
    bool shown = false;
    GridRect rect;
    int32_t max = -1, pos = -1;
  };
  BarShown hShown_, vShown_;
  bool first_ = true;
  bool editorOpen_ = false;
  bool closing_ = false;
  bool focusLeft_ = false;
  bool inCommit_ = false;
  char heldByte_ = 0;  // the first byte of the open editor's cell, cleared in the store meanwhile
  bool pressing_ = false;
  bool tabLeaving_ = false;
  bool enlarged_ = false;
  LONG lastPressTime_ = 0;
  bool pressKept_ = false;
  POINT lastPress_{};
  CGridEdit edit_, medit_;
  CGridEdit* curEdit_ = &edit_;
  GridEditPlace place_{};
  POINT editorOffset_{};  // the open editor's place within its cell, kept while scrolling
  CGridPopup popup_;
  CGridList list_;
  CGEdit spin_;
  bool spinOpen_ = false;
  bool listOpen_ = false;  // the drop-down list belongs to the open editor
  POINT listCell_{};       // the screen point of its cell's top-left corner it was placed by
  bool listToEditor_ = false;
  int32_t listCharWidth_ = 8;
  int32_t listItemHeight_ = 16;
  COLORREF editText_ = 0, editBack_ = 0xFFFFFF;
  HBRUSH editBrush_ = nullptr;  // the stock white brush or a colour slot's
  bool moved_ = false;  // the current cell moved during a notification
  int32_t lastKey_ = 0;
  GridCell notify_;
  HFONT font_ = nullptr;
  CScrollBar hBarWnd_, vBarWnd_;
  CPen cursorPen_, gridPen_, savedPen_;
  CBrush windowBrush_, highlightBrush_, listHighlightBrush_;
  CBrush colorBrush_[15];
};
