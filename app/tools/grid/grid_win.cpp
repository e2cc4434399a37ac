/*
 * Runs the window side of the GRID: CGrid::WindowProc creates the child windows on the first
 * message, handles painting, scrolling, mouse and focus, and hands other GRID messages to the
 * store's Dispatch. The store keeps the cells, the geometry and the current cell and calls back
 * through virtual functions when something shown has changed. A move commits and closes the open
 * editor, changes the current cell and opens the next editor, in that order. While an editor is
 * open it owns the text, and the stored text has its first byte cleared. Notifications are sent
 * synchronously and the parent may move the cell during them, so callers clear moved_ before and
 * test it after.
 */
#include "app/tools/grid/grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windowsx.h>

#include "app/shell/framework/strhelp.h"
#include "app/tools/grid/gridchild.h"
#include "common/clock.h"
#include "common/cp932.h"

namespace {
RECT ToRect(const GridRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
constexpr UINT kHBarId = 104, kVBarId = 105;
// These ids tell WindowProc and OnDrawItem which child a WM_COMMAND, WM_MEASUREITEM or WM_DRAWITEM
// came from.
constexpr UINT kEditId = 101, kMultiEditId = 102, kListId = 103, kSpinId = 106;
// The drag loop takes one cell a pass; a pass waits this long, so scrolling by a held
// pointer outside the cells runs at a pace the user can follow.
constexpr uint32_t kDragStepMs = 30;

// The emulated mouse of Windows NT 3.x, shared by every GRID of the process.
int g_nt3Mode = -1;
// What one poll leaves for the next: whether the button was down, and the time and screen position
// of a first press. A clicks value of 1 means that a second press may still complete a double
// click.
struct {
  bool down = false;
  int clicks = 0;
  uint64_t firstTick = 0;
  POINT firstPos{};
} g_nt3;
}  // namespace

// The press state is cleared with the mode, so a press seen under the old mode cannot complete a
// double click under the new one.
void CGrid::SetNt3MouseEmulation(int mode) {
  g_nt3Mode = mode;
  g_nt3 = {};
}

bool CGrid::Nt3MouseEmulation() {
  if (g_nt3Mode >= 0) return g_nt3Mode != 0;
  // The high bit of GetVersion is clear on the NT line only, and the low byte of the low word is
  // the major version.
  DWORD v = ::GetVersion();
  return !(v & 0x80000000u) && LOBYTE(LOWORD(v)) == 3;
}

// Compares the button with its state at the previous WM_NCHITTEST and turns a change into one
// press or release message. Nothing is sent while the state stays the same.
LRESULT CGrid::EmulateMouse() {
  bool down = (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  POINT screen;
  ::GetCursorPos(&screen);
  POINT p = screen;
  ::ScreenToClient(m_hWnd, &p);
  // The 16-bit casts keep the sign of positions left of or above the window, which GET_X_LPARAM
  // and GET_Y_LPARAM extend again.
  LPARAM at = MAKELPARAM(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
  uint64_t now = sysclock::TickMs();
  uint64_t dblTime = ::GetDoubleClickTime();
  if (down && !g_nt3.down) {
    // The state is noted before the message is sent, so a hit test that arrives while the handler
    // runs does not report the same press again.
    g_nt3.down = true;
    // The second press must come within the double-click time and less than 10 pixels away on both
    // axes. At 9 pixels it counts; at 10 it becomes a new first press.
    if (g_nt3.clicks == 1 && now - g_nt3.firstTick <= dblTime && std::abs(screen.x - g_nt3.firstPos.x) < 10 &&
        std::abs(screen.y - g_nt3.firstPos.y) < 10) {
      g_nt3.clicks = 0;
      SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    } else {
      g_nt3.clicks = 1;
      g_nt3.firstTick = now;
      g_nt3.firstPos = screen;
      SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    }
  } else if (!down && g_nt3.down) {
    g_nt3.down = false;
    SendMessage(WM_LBUTTONUP, 0, at);
    // A button held longer than the double-click time cannot be the first half of a double click.
    if (now - g_nt3.firstTick > dblTime) g_nt3.clicks = 0;
  }
  return 0;
}

bool CGridEdit::MultiLineLeaves(int32_t key) {
  // A hidden edit has no text to work in, so every key counts as leaving the cell.
  if (!IsWindowVisible()) return true;
  // The arrows leave only while nothing was typed and Shift is not held; Shift with an arrow
  // selects text instead.
  bool fresh = !shift_ && !typed_;
  switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: return fresh;
    case VK_RETURN:
      return fresh || SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)) == maxLines - 1;
    case VK_TAB: case VK_PRIOR: case VK_NEXT: case VK_ESCAPE: return true;
    default: return false;
  }
}

CGrid::~CGrid() = default;

// Left and Right leave only from the matching end of the text with nothing selected. With "ABC"
// wholly selected (0 to 3) neither leaves; in an empty field both do. The other listed keys leave
// from anywhere.
bool CGridEdit::SingleLineLeaves(int32_t key) {
  DWORD start = 0, end = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  int len = ::GetWindowTextLengthA(m_hWnd);
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_UP || key == VK_DOWN ||
         key == VK_PRIOR || key == VK_NEXT || (key == VK_LEFT && start == 0 && end == 0) ||
         (key == VK_RIGHT && static_cast<int>(start) == len && start == end);
}

// The message is sent and not posted: the parent asks for the key or replaces the character during
// the call, and the callers read the outcome right after it.
void CGridEdit::Report(uint16_t code) {
  ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// Puts the typed character where the parent can read and replace it during the report. Afterwards
// char_ holds the parent's version, so callers must insert from char_; a first byte of 0 means it
// was dropped.
bool CGridEdit::Character(int first, int second) {
  char_[0] = static_cast<char>(first);
  char_[1] = static_cast<char>(second);
  char_[2] = 0;
  Report(GEN_CHAR);
  return char_[0] != 0;
}

void CGridEdit::PutPair(const char* pair) {
  // Where the two bytes do not fit, the parent may enlarge the cell; else neither goes in
  // (the edit itself would take the first byte alone).
  DWORD start = 0, end = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  int limit = static_cast<int>(SendMessage(EM_GETLIMITTEXT));
  // Selected bytes are replaced and so make room: with a limit of 10, 9 bytes of text and 1
  // selected, the pair ends at exactly 10 and fits without asking the parent.
  if (::GetWindowTextLengthA(m_hWnd) - static_cast<int>(end - start) + 2 > limit && !grid->OnMaxText()) return;
  SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pair));
}

LRESULT CGridEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Until an owner is set this is an ordinary edit; the uses of grid below rely on this test.
  if (grid) {
    switch (message) {
      case GEM_GETKEY: return lastKey_;
      case GEM_SETMODE: return 0;
      case GEM_GETFOCUSWND: return reinterpret_cast<LRESULT>(focusTo_);
      case GEM_KEYTAKEN: return taken_;
      case GEM_RESET: Reset(); return 0;
      case GEM_NAVIGATE: navigate_ = true; return 0;
      case GEM_SETLINES: maxLines = std::max<int32_t>(1, static_cast<int32_t>(wParam)); return 0;
      case GEM_GETCHAR:
        // The first byte travels in the low word and the second in the high word. The receiver
        // takes the low byte of each, which drops the sign extension.
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(static_cast<signed char>(char_[0])),
                                             static_cast<WORD>(static_cast<signed char>(char_[1]))));
      case GEM_SETCHAR: {
        const char* to = reinterpret_cast<const char*>(lParam);
        // A null or empty replacement clears both bytes, and Character reads that as a refusal.
        char_[0] = to ? to[0] : 0;
        char_[1] = to && to[0] ? to[1] : 0;
        char_[2] = 0;
        return 0;
      }
      case WM_GETDLGCODE:
        // Without this the dialog would use Tab, Enter and Escape itself, and the edit would never
        // report them.
        if (navigate_) return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        break;
      case WM_KEYUP:
        if (wParam == VK_SHIFT) shift_ = false;
        break;
      case WM_MOVE:
        // A moved edit counts as untouched, so the arrows of a multi-line edit leave the cell
        // again.
        typed_ = false;
        break;
      case WM_SYSKEYDOWN:
        taken_ = false;
        lastKey_ = static_cast<int32_t>(wParam);
        Report(GEN_KEY);
        // The default processing would take F10 as the menu key, so it ends here after the report.
        if (wParam == VK_F10) return 0;
        break;
      case WM_KEYDOWN: {
        int32_t key = static_cast<int32_t>(wParam);
        lastKey_ = 0;
        taken_ = false;
        if (key == VK_SHIFT) shift_ = true;
        // Before anything was typed in a multi-line edit the arrows and Enter leave; after
        // it they work in the text, and Enter leaves from the last line.
        bool leaves = navigate_ && (multiLine ? MultiLineLeaves(key) : SingleLineLeaves(key));
        // Only Tab is told apart by Shift; GetKeyState is negative while the key is held.
        lastKey_ = key == VK_TAB && ::GetKeyState(VK_SHIFT) < 0 ? kKeyBackTab : key;
        if (leaves) {
          // taken_ is set before the report because the parent asks for it during the call. The
          // edit itself never sees a key that left the cell.
          taken_ = true;
          Report(GEN_KEY);
          return 0;
        }
        // A key that stays is reported as well, with taken_ false, so the parent can still act on
        // it before the text changes. After that the edit no longer counts as untouched.
        Report(GEN_KEY);
        typed_ = true;
        break;
      }
      case WM_CHAR: {
        int ch = static_cast<int>(wParam);
        if (dropTrail_) {  // the second byte of a character the parent dropped
          dropTrail_ = false;
          return 0;
        }
        if (lead_) {
          // A double-byte character goes in whole: its first byte (as the parent left it)
          // with the second as typed.
          char pair[3] = {static_cast<char>(lead_), static_cast<char>(ch), 0};
          lead_ = 0;
          char_[1] = static_cast<char>(ch);
          PutPair(pair);
          return 0;
        }
        // The character of an Enter that left the cell still arrives after its key-down; taken_
        // keeps that line break out of the text.
        if (multiLine && ch == '\r' && !taken_) break;  // a line break typed into the text
        // Control characters that stand for keys arrive as those keys (so Ctrl+C copies
        // nothing); Tab, Enter and Escape were taken as keys, a press is one move.
        static const uint8_t kCtrlKeys[][2] = {{0x03, VK_NEXT}, {0x04, VK_RIGHT}, {0x05, VK_UP}, {0x07, VK_DELETE},
                                               {0x12, VK_PRIOR}, {0x13, VK_LEFT}, {0x18, VK_DOWN}};
        // The posted keys come back through WM_KEYDOWN once this character is done, so they get
        // the same leaving test and report as real ones.
        for (const auto& k : kCtrlKeys)
          if (ch == k[0]) {
            PostMessage(WM_KEYDOWN, k[1], 0);
            PostMessage(WM_KEYUP, k[1], 0);
            return 0;
          }
        if (ch == '\t' || ch == '\r' || ch == 0x1B || ch == '\n') return 0;
        // Other control characters, such as Backspace (0x08), go to the edit's own processing
        // without asking the parent.
        if (ch < 0x20) break;
        typed_ = true;
        if (ch > 0xFF) {  // both bytes in one message
          int hi = (ch >> 8) & 0xFF, lo = ch & 0xFF;
          // The byte that can lead a pair goes first: 0x8260 stays 82 60, while 0x6082 is turned
          // round to 82 60.
          if (!cp932::IsLead(static_cast<uint8_t>(hi))) std::swap(hi, lo);
          if (!Character(hi, lo)) return 0;
          // The parent's bytes are used; where it left the second one empty, the typed second byte
          // stands.
          char pair[3] = {char_[0], static_cast<char>(char_[1] ? char_[1] : lo), 0};
          PutPair(pair);
          return 0;
        }
        if (cp932::IsLead(static_cast<uint8_t>(ch))) {
          // The second byte is the character message waiting behind this one, if any.
          MSG next;
          // The message is only looked at and stays in the queue. It arrives later as its own
          // WM_CHAR, where lead_ completes the pair or dropTrail_ swallows it.
          int second = ::PeekMessageA(&next, m_hWnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) ? static_cast<int>(next.wParam & 0xFF) : 0;
          if (!Character(ch, second)) {
            dropTrail_ = true;
            return 0;
          }
          // Taken from char_ and not from ch, so a first byte the parent replaced is the one that
          // goes in.
          lead_ = static_cast<uint8_t>(char_[0]);
          return 0;
        }
        if (!Character(ch, 0)) return 0;
        // The default processing takes the message as it came: a character the parent
        // changed goes in as a replacement of the selection instead.
        const char in[2] = {char_[0], 0};
        auto put = [&] {
          // Compared as an unsigned byte: from 0x80 up, for example a half-width kana, a signed
          // char would be negative and never equal to ch.
          if (static_cast<uint8_t>(char_[0]) == ch) CEdit::WindowProc(message, wParam, lParam);
          else SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(in));
        };
        DWORD start = 0, end = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        int limit = static_cast<int>(SendMessage(EM_GETLIMITTEXT));
        // A selection makes room for the character, so the limit matters only when nothing is
        // selected.
        if (start == end && ::GetWindowTextLengthA(m_hWnd) >= limit) {
          // Full: the parent may enlarge the cell, and then the character goes in.
          if (grid->OnMaxText()) put();
          return 0;
        }
        put();
        return 0;
      }
      case WM_LBUTTONDBLCLK:  // the edit covers its cell: a double click on it is the cell's
        grid->OnEditDblClk();
        return 0;
      case WM_LBUTTONDOWN: {
        // The press that opened this edit was the GRID's: a second one here completes it.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::MapWindowPoints(m_hWnd, grid->m_hWnd, &p, 1);
        // The GRID records its presses in its own client coordinates, so the point is mapped there
        // before the two are compared.
        if (grid->SecondPress(p.x, p.y, ::GetMessageTime())) {
          grid->OnEditDblClk();
          return 0;
        }
        break;
      }
      case WM_KILLFOCUS: {
        // The window taking the focus is noted first, because the parent can ask for it with
        // GEM_GETFOCUSWND during the notifications that follow.
        focusTo_ = reinterpret_cast<HWND>(wParam);
        LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        // The spin editor takes the focus from its field while a button is pressed.
        HWND owner = ::GetParent(m_hWnd);
        // Only the spin editor's field has a parent other than the GRID. Focus going to that
        // parent stays within the editor and must not close the cell.
        if (!(owner != grid->m_hWnd && reinterpret_cast<HWND>(wParam) == owner)) grid->OnEditKillFocus();
        return r;
      }
    }
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

// The case bits are applied before the kind is tested, so the test sees the character that would
// go in. Kinds 3 to 5 are numeric.
int CGrid::FilterChar(int ch, int second) const {
  GridCellAttr a = GetAttr(Current().col, Current().row);
  int kind = static_cast<int>(a & gridattr::kKind);
  bool numeric = kind >= 3 && kind <= 5;
  // A double-byte character or a kana never passes a numeric or hexadecimal test.
  if (ch >= 0x80 || second) return numeric ? 0 : ch;
  if ((a & gridattr::kUpper) && ch >= 'a' && ch <= 'z') ch -= 32;
  if ((a & gridattr::kLower) && ch >= 'A' && ch <= 'Z') ch += 32;
  if (numeric) {
    if (a & gridattr::kHex) {
      int up = ch >= 'a' && ch <= 'f' ? ch - 32 : ch;
      // Hexadecimal letters go in as capitals unless the cell asks for small ones: 'c' becomes
      // 'C', and with kLower 'C' was already turned into 'c' above.
      if ((up >= '0' && up <= '9') || (up >= 'A' && up <= 'F')) return (a & gridattr::kLower) ? ch : up;
      return 0;
    }
    // The minus sign and the blank pass for all numeric kinds, the comma only for kind 5.
    if ((ch >= '0' && ch <= '9') || ch == '-' || ch == ' ' || (kind == 5 && ch == ',')) return ch;
    return 0;
  }
  return ch;
}

// Loads the open editor from the store and then clears the cell's first byte. The stored text must
// be whole at the call: a cell whose first byte is already held reads as empty.
void CGrid::SetEditorText(GridCell c) {
  int32_t shown = GetLength(c.col, c.row);
  int32_t lines = GetLines(c.col, c.row);
  std::string text;
  if (lines <= 0) {
    std::vector<char> buf(static_cast<size_t>(MergedTextLength(c.col, c.row)) + 1);
    ReadCellText(buf.data(), c.col, c.row, static_cast<int32_t>(buf.size()) - 1);
    text = buf.data();
    if (static_cast<int32_t>(text.size()) > shown) text.resize(static_cast<size_t>(shown));
  } else {
    // One line a slot, each cut to the display length; no empty lines at the end.
    int32_t tl = Column(c.col).textLength;
    const char* cell = CellText(c.col, c.row);
    for (int32_t i = 0; i < std::min(lines, linesPerCell_); ++i) {
      if (i) text += "\r\n";
      text.append(cell + i * tl, strnlen(cell + i * tl, static_cast<size_t>(std::min(shown, tl))));
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  }
  if (spinOpen_) spin_.SetWindowText(text.c_str());  // read back as a number in range
  else curEdit_->SetWindowText(text.c_str());
  HoldFirstByte(c);
}

// Only the first byte is cleared and the rest stays in the store. A second call without a commit
// between would replace heldByte_ with 0 and lose the byte.
void CGrid::HoldFirstByte(GridCell c) {
  char* text = CellText(c.col, c.row);
  heldByte_ = text[0];
  text[0] = 0;  // the cell paints empty under its editor
}

// Opens the editor the current cell's attributes ask for: the hidden edit for drag selection,
// nothing for a label or kind 0, the spin editor, or else the single-line or multi-line edit. The
// scroll position must be final, since the place comes from CellRect.
void CGrid::OpenEditor() {
  GridCell c = Current();
  GridCellAttr a = GetAttr(c.col, c.row);
  if (!edit_.m_hWnd) return;
  if ((a & gridattr::kDragSelect) && !(a & gridattr::kLabel)) {
    // No editor shows; the hidden edit takes the focus so that keys arrive.
    curEdit_ = &edit_;
    edit_.SetFocus();
    return;
  }
  if ((a & gridattr::kLabel) || (a & gridattr::kKind) == 0) return;
  int32_t shown = GetLength(c.col, c.row);
  if (a & gridattr::kSpin) {
    OpenSpin(c, shown);
    if ((a & gridattr::kList) && !Dragging()) OpenList(c, a);
    return;
  }
  TakeEditorColours(a);
  int32_t lines = GetLines(c.col, c.row);
  CGridEdit& ed = lines > 0 ? medit_ : edit_;
  curEdit_ = &ed;
  GridRect r = CellRect(c.col, c.row);
  int32_t mh = MarginH() / 2;
  int32_t height = std::max(1, lines) * CharHeight();
  DWORD align = (a & gridattr::kAlign) == gridattr::kRight ? ES_RIGHT
                : (a & gridattr::kAlign) == gridattr::kCentre ? ES_CENTER : ES_LEFT;
  // One edit serves many cells, so the alignment bits are exchanged for each cell and written only
  // when they differ.
  DWORD style = (ed.GetStyle() & ~(ES_RIGHT | ES_CENTER)) | align;
  if (style != ed.GetStyle()) ::SetWindowLongPtrA(ed.m_hWnd, GWL_STYLE, style);
  place_.kind = 11;
  place_.cell = ToRect(r);
  // The text lines are centred in the height of the cell: 16 pixels of text in a cell of 30 start
  // 7 below its top.
  int32_t top = r.top + (r.bottom - r.top - height) / 2;
  place_.editor = RECT{r.left + mh, top, r.left + mh + std::max(1, r.right - r.left - 2 * mh), top + height};
  Notify(GRN_PLACEEDIT);  // the parent may move the editor
  // Read through place_ only after the notification, so a place the parent changed there is the
  // one used.
  const RECT& e = place_.editor;
  ed.MoveWindow(e.left, e.top, e.right - e.left, e.bottom - e.top);
  // The distance from the cell's corner is kept so that FollowEditor can hold the parent's choice
  // of place while scrolling.
  editorOffset_ = POINT{e.left - r.left, e.top - r.top};
  if (lines > 0) ed.SendMessage(GEM_SETLINES, static_cast<WPARAM>(lines));
  ed.LimitText(EditLimit(shown, lines));
  SetEditorText(c);
  ed.SendMessage(GEM_SETMODE, (a & gridattr::kKind) == 2 ? 1 : 0);
  // Done after the move and the new text, so the edit starts as untouched and the arrows leave a
  // multi-line cell at once.
  ed.SendMessage(GEM_RESET);
  // CommitCurrent, CellChanged and OnEditKillFocus test this flag, so it is set before the show
  // and focus calls can send messages.
  editorOpen_ = true;
  if (!::IsWindowVisible(ed.m_hWnd)) ed.ShowWindow(SW_SHOW);
  if (::GetFocus() != ed.m_hWnd) ed.SetFocus();
  if ((a & gridattr::kList) && !Dragging()) OpenList(c, a);
  // The selection comes last because OpenList may have put another text into the editor.
  ed.SetSel(0, -1);
}

void CGrid::OpenSpin(GridCell c, int32_t shown) {
  GridRect r = CellRect(c.col, c.row);
  int32_t box = std::min(shown * CharWidth() + MarginH(), r.right - r.left);
  int32_t top = r.top + (r.bottom - r.top - CharHeight()) / 2;
  int32_t left = r.left + MarginH() / 2;
  place_.kind = 12;
  place_.cell = ToRect(r);
  // The width is the digits, one character for the buttons and one pixel. With 5 digits of 8
  // pixels and a margin of 8, box is 48 and the editor 49 wide; a narrower cell limits box.
  place_.editor = RECT{left, top, left + box - MarginH() + CharWidth() + 1, top + CharHeight()};
  Notify(GRN_PLACEEDIT);
  const RECT& e = place_.editor;
  spin_.MoveWindow(e.left, e.top, e.right - e.left, e.bottom - e.top);
  editorOffset_ = POINT{e.left - r.left, e.top - r.top};
  // Pointing curEdit_ at the inner field lets the list, the keys and the limits treat the spin
  // editor like the other edits.
  curEdit_ = &spin_.inner;
  spinOpen_ = true;
  editorOpen_ = true;
  spin_.ShowWindow(SW_SHOW);
  spin_.SetFocus();
  // Each setting is a tag followed by its value, and SPT_END closes the list. The array is local,
  // so the message has to be sent and not posted.
  GridTag tags[] = {SPT_NOP, SPT_DIGITS, static_cast<GridTag>(shown), SPT_BUTTONWIDTH,
                    static_cast<GridTag>(CharWidth()), SPT_FONT, reinterpret_cast<GridTag>(font_),
                    SPT_NAVIGATE, 1, SPT_OWNERDRAW, static_cast<GridTag>(Setting().spinOwnerDraw), SPT_END};
  spin_.SendMessage(SPM_SETUP, 0, reinterpret_cast<LPARAM>(tags));
  SetEditorText(c);
  spin_.inner.Reset();
  spin_.SendMessage(EM_SETSEL, 0, -1);
}

// Cuts an item to what the editor holds, never inside a double-byte character.
static std::string CutItem(const std::string& item, int32_t length) {
  size_t n = 0;
  while (n < item.size() && static_cast<int32_t>(n) < length) {
    // A lead byte at the very end of the item has no partner and counts as one. Otherwise a pair
    // is taken whole or not at all: "AB" plus a pair cut to 3 bytes gives "AB".
    size_t step = cp932::IsLead(static_cast<uint8_t>(item[n])) && n + 1 < item.size() ? 2 : 1;
    if (static_cast<int32_t>(n + step) > length) break;
    n += step;
  }
  return item.substr(0, n);
}

void CGrid::OpenList(GridCell c, GridCellAttr a) {
  // List numbers count from 1 and 0 means no list, so lastChoice_ is indexed with number - 1.
  int32_t number = static_cast<int32_t>((a & gridattr::kList) >> 8);
  const std::vector<char>* l = List(number);
  if (!l || !list_.m_hWnd) return;
  list_.SendMessage(LB_RESETCONTENT);
  int32_t longest = 0, count = 0;
  // The list is a run of NUL-ended strings, a code and its text in turn, and an empty code ends
  // it. The code "1" with the text "One" becomes the item "1One".
  for (size_t i = 0; i < l->size() && (*l)[i];) {
    std::string code = &(*l)[i];
    i += code.size() + 1;
    std::string text = i < l->size() ? &(*l)[i] : "";
    i += text.size() + 1;
    std::string item = code + text;
    list_.AddString(item.c_str());
    longest = std::max(longest, static_cast<int32_t>(item.size()));
    ++count;
  }
  int32_t itemHeight = static_cast<int32_t>(list_.SendMessage(LB_GETITEMHEIGHT, 0));
  GridRect cr = CellRect(c.col, c.row);
  POINT tl{cr.left, cr.top}, br{cr.right, cr.bottom};
  ::ClientToScreen(m_hWnd, &tl);
  ::ClientToScreen(m_hWnd, &br);
  // The popup is a top-level window, so the cell is passed in screen coordinates and the answer is
  // in them too.
  ListPlacement p = PlaceList(GridRect{tl.x, tl.y, br.x, br.y}, count, longest, std::max(1, Setting().listRows),
                              listCharWidth_, itemHeight, ::GetSystemMetrics(SM_CXHTHUMB),
                              ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  // From here place_ describes the list and no longer the editor; the editor's own offset was
  // already kept in editorOffset_.
  place_.kind = 13;
  place_.cell = ToRect(cr);
  place_.editor = ToRect(p.rect);
  Notify(GRN_PLACEEDIT);
  const RECT& e = place_.editor;
  ::SetWindowPos(popup_.m_hWnd, HWND_TOP, e.left, e.top, e.right - e.left, e.bottom - e.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  listOpen_ = true;
  listCell_ = tl;
  int n = ::GetWindowTextLengthA(curEdit_->m_hWnd);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(curEdit_->m_hWnd, text.data(), n + 1);
  // Raised while the selection is made from here: OnListCommand would otherwise write the item
  // into the editor and report a change the user did not make.
  listToEditor_ = true;
  // The search takes the first item that begins with the editor's text, so a code alone finds its
  // whole item.
  LRESULT found = list_.SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  int32_t last = lastChoice_[number - 1];
  // The last choice is offered only when no item matches the cell's text. It is kept counted from
  // 1, so that 0 can mean nothing was chosen yet.
  if (found == LB_ERR && last > 0 && Setting().listRecall) {
    list_.SetCurSel(last - 1);
    std::string item = list_.GetText(last - 1);
    curEdit_->SetWindowText(CutItem(item, GetLength(c.col, c.row)).c_str());
    curEdit_->SetSel(0, -1);
  }
  listToEditor_ = false;
}

void CGrid::TakeListCode() {
  // Leaving a list cell stores the whole item its text begins with.
  GridCell c = Current();
  GridCellAttr a = GetAttr(c.col, c.row);
  int32_t number = static_cast<int32_t>((a & gridattr::kList) >> 8);
  if (!number || (a & gridattr::kLabel) || !list_.m_hWnd) return;
  char code[300];
  if (GetCode(c.col, c.row, code) <= 0) return;  // commits the editor first
  LRESULT index = list_.SendMessage(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(code));
  if (index == LB_ERR) return;
  lastChoice_[number - 1] = static_cast<int32_t>(index) + 1;
  // This changes only the editor's text; the commit that follows in CloseEditor stores it.
  curEdit_->SetWindowText(CutItem(list_.GetText(static_cast<int>(index)), GetLength(c.col, c.row)).c_str());
}

void CGrid::OnListCommand(uint16_t code) {
  if (!editorOpen_) return;
  // A choice by the user replaces the editor's whole text and is reported as an edit. Choices made
  // by OpenList are skipped.
  if (code == GPN_SELCHANGE && !listToEditor_) {
    int sel = list_.GetCurSel();
    if (sel < 0) return;
    GridCell c = Current();
    curEdit_->SetWindowText(CutItem(list_.GetText(sel), GetLength(c.col, c.row)).c_str());
    curEdit_->SetSel(0, -1);
    Notify(GRN_EDITCHANGE);
  } else if (code == GPN_DBLCLK) {
    // A double-clicked item is taken and the cell left as by Enter.
    curEdit_->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  }
}

// Writes the editor's text into the store but leaves the editor open. The stored text is whole
// afterwards, so a caller that keeps the editor open has to hold the first byte again.
void CGrid::CommitCurrent() {
  if (!editorOpen_) return;
  GridCell c = Current();
  // Sized from the edit's own limit, so a long multi-line text keeps its end.
  HWND from = spinOpen_ ? spin_.m_hWnd : curEdit_->m_hWnd;
  int n = ::GetWindowTextLengthA(from);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(from, text.data(), n + 1);
  // The reported length may be greater than the text really read, so the string is cut at its NUL.
  text.resize(std::strlen(text.c_str()));
  // A label takes no commit: its stored text comes back whole.
  if (char* stored = CellText(c.col, c.row); (GetAttr(c.col, c.row) & gridattr::kLabel) && !stored[0])
    stored[0] = heldByte_;
  // The flag keeps CellChanged from loading the editor again from the cell it has just been stored
  // into.
  inCommit_ = true;
  CommitText(c.col, c.row, text.c_str());
  CellChanged(c.col, c.row);
  inCommit_ = false;
}

void CGrid::CloseEditor(bool keepEdit) {
  if (!editorOpen_) return;
  // Hiding the edit and moving the focus make it lose the focus; with this flag OnEditKillFocus
  // does not close the cell a second time.
  closing_ = true;
  // Has to come before the commit, which then stores the whole list item instead of the code
  // alone.
  if (!Dragging()) TakeListCode();
  CommitCurrent();
  // Cleared only after the commit, because CommitCurrent does nothing once it is false.
  editorOpen_ = false;
  keepEdit = keepEdit && !spinOpen_ && curEdit_ == &edit_;
  // The focus goes to the GRID before the edit is hidden. The cell is still current and
  // editorOpen_ already false, so WM_SETFOCUS opens nothing and passes the focus to no editor.
  if (!keepEdit && ::GetFocus() == curEdit_->m_hWnd) ::SetFocus(m_hWnd);
  // Only what shows is hidden: a page of moves should not touch the other windows.
  for (CWnd* w : {static_cast<CWnd*>(&edit_), static_cast<CWnd*>(&medit_), static_cast<CWnd*>(&spin_)})
    if (w->m_hWnd && !(keepEdit && w == &edit_) && ::IsWindowVisible(w->m_hWnd)) w->ShowWindow(SW_HIDE);
  spinOpen_ = false;
  listOpen_ = false;
  curEdit_ = &edit_;
  if (popup_.m_hWnd && ::IsWindowVisible(popup_.m_hWnd))
    ::SetWindowPos(popup_.m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  closing_ = false;
}

// Runs when the focus goes to another window: the text is committed and no cell stays current, but
// the cell is remembered so that WM_SETFOCUS can open it again.
void CGrid::OnEditKillFocus() {
  if (closing_ || !editorOpen_) return;
  GridCell c = Current();
  CloseEditor();
  // The store's own version is called, because CGrid::MoveCurrent would also set moved_ and run
  // the editor steps again.
  CGridStore::MoveCurrent(GridCell{});
  SetRemembered(c);
  // While this is set, GRM_GETCURCELL still answers with the remembered cell.
  focusLeft_ = true;
  CellChanged(c.col, c.row);
  Notify(GRN_KILLFOCUS);
}

bool CGrid::SecondPress(int x, int y, LONG now) {
  // The unsigned difference stays right when the message time wraps round. Half the system's
  // double-click width and height is allowed on either side.
  bool dbl = pressKept_ && static_cast<DWORD>(now - lastPressTime_) <= ::GetDoubleClickTime() &&
             std::abs(x - lastPress_.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
             std::abs(y - lastPress_.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  lastPressTime_ = now;
  // A press that completed a double click cannot begin the next one, so a third quick press counts
  // as single.
  pressKept_ = !dbl;
  lastPress_ = POINT{x, y};
  return dbl;
}

void CGrid::OnEditDblClk() {
  // The parent reads this cell with GRM_GETNOTIFYCELL while it handles the notification.
  notify_ = Current();
  Notify(GRN_DBLCLK);
}

// Tells the parent of the key first and moves only when the parent has not moved the cell itself
// and the editor let the key go. Escape goes to the parent's window alone.
void CGrid::OnEditKey(int32_t key, bool taken) {
  // An editor whose cell was scrolled out of view brings the cell back first.
  if (HWND ew = EditorWindow(); ew && !::IsWindowVisible(ew)) ShowCell(Current());
  if (key == VK_ESCAPE) {
    ::PostMessageA(GetParent(), WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  lastKey_ = key;
  moved_ = false;
  Notify(GRN_KEY);
  if (moved_ || !taken) return;
  bool nav = key == kKeyTab || key == kKeyBackTab || key == kKeyEnter || key == kKeyLeft || key == kKeyRight ||
             key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown;
  if (!nav) return;
  if ((key == kKeyTab || key == kKeyBackTab) && Setting().tabLeaves) {
    // WM_NEXTDLGCTL counts from the control that has the focus, so the focus is put on the GRID
    // itself first and not left on its child edit.
    HWND dlg = GetParent();
    tabLeaving_ = true;  // the focus the GRID gets on the way opens no cell
    ::SetFocus(m_hWnd);
    ::SendMessageA(dlg, WM_NEXTDLGCTL, key == kKeyBackTab ? 1 : 0, FALSE);
    tabLeaving_ = false;
    return;
  }
  if ((key == kKeyUp || key == kKeyDown) && popup_.m_hWnd && ::IsWindowVisible(popup_.m_hWnd)) {
    list_.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);  // the list moves its selection
    list_.SendMessage(WM_KEYUP, static_cast<WPARAM>(key), 0);
    return;
  }
  // The walk goes on from where the last one ended, which may differ from the cell it landed on.
  // Without such an aim it starts at the current cell.
  GridCell start = Aimed().col >= 0 ? Aimed() : Current();
  SetAimed(GridCell{});
  int32_t steps = key == kKeyPageUp || key == kKeyPageDown ? PageRows() : 1;
  // The parent may change cells during GRN_CHANGING, so the walk is repeated afterwards and the
  // move made only if it still finds the same cell. After a second mismatch the key does nothing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    moved_ = false;
    Walk w = WalkKey(start, steps, EnterMode(), key, true);
    if (w.stopped || w.candidate.col < 0 || w.candidate == Current()) return;
    notify_ = w.candidate;
    moved_ = false;
    Notify(GRN_CHANGING);
    if (moved_) return;
    if (FindNextCell(start, steps, EnterMode(), key) == w.candidate) {
      SetAimed(w.end);
      MoveCurrent(w.candidate);
      Notify(GRN_CHANGED);
      return;
    }
  }
}

void CGrid::FirstMessage() {
  // Cleared first, because creating the children sends messages to this window and they would
  // start the set-up again.
  first_ = false;
  Reset();
  sysHighlight_ = ::GetSysColor(COLOR_HIGHLIGHT);
  HWND parent = GetParent();
  font_ = parent ? reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
  MeasureFont(font_);
  RECT zero{0, 0, 100, 100};
  hBarWnd_.Create(SBS_HORZ, zero, this, kHBarId);
  vBarWnd_.Create(SBS_VERT, zero, this, kVBarId);
  medit_.grid = this;
  medit_.multiLine = true;
  medit_.CreateEx(0, "Edit", "", WS_CHILD | ES_MULTILINE | ES_WANTRETURN, 0, 0, 100, 100, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMultiEditId)));
  edit_.grid = this;
  edit_.CreateEx(0, "Edit", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 100, m_hWnd,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)));
  if (font_) {
    edit_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    medit_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  edit_.SendMessage(GEM_NAVIGATE);
  medit_.SendMessage(GEM_NAVIGATE);
  popup_.CreateEx(WS_EX_TOOLWINDOW, ClasslibPlainClass(), "", WS_POPUP, 0, 0, 100, 100, m_hWnd, nullptr);
  // LBS_HASSTRINGS makes the owner-drawn list keep its strings; the prefix searches and GetText
  // depend on it.
  list_.CreateEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS,
                 0, 0, 100, 100, popup_.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)));
  spin_.inner.grid = this;
  spin_.CreateEx(0, ClasslibPlainClass(), "", WS_CHILD, 0, 0, 100, 100, m_hWnd,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSpinId)));
  spin_.SendMessage(WM_NULL);
  popup_.SetClientWnd(list_.m_hWnd);
  popup_.SetNotifyWnd(m_hWnd);
  SetListFont(font_);
  ApplyPens();
  windowBrush_.CreateSolidBrush(0xFFFFFF);
  highlightBrush_.CreateSolidBrush(sysHighlight_);
  listHighlightBrush_.CreateSolidBrush(sysHighlight_);
}

void CGrid::ApplyPens() {
  const Settings& s = Setting();
  cursorPen_.CreatePen(static_cast<int>(s.cursorPen.style), static_cast<int>(s.cursorPen.width), s.cursorPen.color);
  gridPen_.CreatePen(static_cast<int>(s.gridPen.style), static_cast<int>(s.gridPen.width), s.gridPen.color);
  savedPen_.CreatePen(static_cast<int>(s.savedPen.style), static_cast<int>(s.savedPen.width), s.savedPen.color);
}

void CGrid::SetListFont(HFONT font) {
  if (!list_.m_hWnd) return;
  list_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  SIZE sz{16, 16};
  ::GetTextExtentPoint32A(dc, "あ", 2, &sz);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // The sample is one double-byte character, two columns wide, so half of it rounded up is the
  // width of one column: 15 pixels give 8. MeasureFont does the same for the cells.
  listCharWidth_ = (sz.cx + 1) / 2;
  listItemHeight_ = std::max<int32_t>(1, sz.cy);  // the items are measured as they are added
}

void CGrid::TakeEditorColours(GridCellAttr a) {
  // Bits 12 to 15 hold the background index and bits 16 to 19 the text index; 0 means white and
  // black. 0x23000 gives background 3, brush slot 2, and text 2.
  int32_t bi = static_cast<int32_t>((a >> 12) & 0xF), ti = static_cast<int32_t>((a >> 16) & 0xF);
  bool back = bi && colorBrush_[bi - 1].m_hObject;
  editBrush_ = back ? static_cast<HBRUSH>(colorBrush_[bi - 1]) : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  editBack_ = back ? GetColor(bi) : 0xFFFFFF;
  editText_ = ti ? GetColor(ti) : 0;
}

// Passes the item to the parent as if the GRID were the control: the id becomes the GRID's and
// itemData points to a GridDrawInfo. The parent tells the cases apart by CtlType: 12 for a spin
// button, 13 for a list item, 0 for a cell.
bool CGrid::OnDrawItem(const DRAWITEMSTRUCT& d) {
  if (d.CtlID != kListId && d.CtlID != kSpinId) return false;
  GridCell c = Current();
  GridDrawInfo info{};
  info.col = info.curCol = c.col;
  info.row = info.curRow = c.row;
  info.cols = Columns();
  info.rows = Rows();
  info.prevCol = info.prevRow = -1;
  info.attr = c.col >= 0 ? GetAttr(c.col, c.row) : 0;
  info.lines = 1;
  info.textRect = d.rcItem;
  info.textX = d.rcItem.left;
  info.textY = d.rcItem.top;
  // Each line pointer gets an empty string, so the parent can read any of them without a null
  // test.
  for (auto& t : info.text) t = "";
  DRAWITEMSTRUCT on = d;
  on.CtlID = static_cast<UINT>(GetDlgCtrlID());
  on.itemData = reinterpret_cast<ULONG_PTR>(&info);
  if (d.CtlID == kSpinId) {
    if (!Setting().spinOwnerDraw) return false;
    const POINT* arrow = reinterpret_cast<const POINT*>(d.itemData);
    if (arrow) std::copy(arrow, arrow + 3, info.arrow);
    on.CtlType = 12;
    HGDIOBJ old = ::SelectObject(d.hDC, ::GetStockObject(NULL_BRUSH));
    ::SendMessageA(GetParent(), WM_DRAWITEM, on.CtlID, reinterpret_cast<LPARAM>(&on));
    ::SelectObject(d.hDC, old);
    return true;
  }
  bool selected = (d.itemState & ODS_SELECTED) != 0;
  HBRUSH brush = selected ? static_cast<HBRUSH>(listHighlightBrush_) : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  // An item number of -1 means an empty list with the focus, so there is no text to fetch.
  std::string item = d.itemID != static_cast<UINT>(-1) ? list_.GetText(static_cast<int>(d.itemID)) : std::string();
  info.background = brush;
  info.text[0] = item.c_str();
  ::SetTextColor(d.hDC, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : 0);
  ::SetBkMode(d.hDC, TRANSPARENT);
  if (Setting().listOwnerDraw) {
    on.CtlType = 13;
    ::SendMessageA(GetParent(), WM_DRAWITEM, on.CtlID, reinterpret_cast<LPARAM>(&on));
  } else {
    ::FillRect(d.hDC, &d.rcItem, brush);
    ::TextOutA(d.hDC, d.rcItem.left, d.rcItem.top, item.c_str(), static_cast<int>(item.size()));
  }
  return true;
}

void CGrid::MeasureFont(HFONT font) {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  SIZE sz{16, 16};
  ::GetTextExtentPoint32A(dc, "あ", 2, &sz);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  SetFontMetrics((sz.cx + 1) / 2, sz.cy);
}

// The parent answers before this returns: it may ask for the cell or the key, change attributes or
// move the current cell. Callers must read the state again afterwards.
void CGrid::Notify(GridNotify code) {
  HWND parent = GetParent();
  if (parent)
    ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

void CGrid::LayoutClient() {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  Layout(c.right, c.bottom, ::GetSystemMetrics(SM_CXHTHUMB));
}

void CGrid::LayoutDone(bool) {
  if (!hBarWnd_.m_hWnd) return;
  // Rows are appended one at a time: a bar is touched only when something of it changed.
  auto place = [](CScrollBar& bar, BarShown& was, uint8_t state, const GridRect& r, int32_t max, int32_t pos) {
    BarShown now{state == 2, r, max, pos};
    // Two hidden states count as equal whatever their places and ranges, so a bar that stays
    // hidden is never touched.
    if (now.shown == was.shown && (!now.shown || (now.rect == was.rect && now.max == was.max && now.pos == was.pos)))
      return;
    if (!now.shown) {
      bar.ShowWindow(SW_HIDE);
    } else {
      if (!(now.rect == was.rect)) bar.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
      // Without redrawing now: the bar repaints once when the queue is idle.
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, max, 0, pos, 0};
      ::SetScrollInfo(bar.m_hWnd, SB_CTL, &si, FALSE);
      ::InvalidateRect(bar.m_hWnd, nullptr, FALSE);
      if (!was.shown) bar.ShowWindow(SW_SHOWNA);
    }
    was = now;
  };
  place(hBarWnd_, hShown_, HBarState(), HBarRect(), HBarMax(), HPos());
  place(vBarWnd_, vShown_, VBarState(), VBarRect(), VBarMax(), VPos());
}

void CGrid::Invalidate(const GridRect& r) {
  RECT rc = ToRect(r);
  ::InvalidateRect(m_hWnd, &rc, FALSE);
}

void CGrid::RedrawCell(int32_t col, int32_t row) {
  if (!m_hWnd || !Inside(col, row)) return;
  GridRect r = CellRect(col, row);
  GridRect a = CellArea();
  // A cell scrolled out of the cell area needs no repaint. The edges count as inside, so a cell
  // that only touches the border is still drawn.
  if (r.right >= a.left && r.left <= a.right && r.bottom >= a.top && r.top <= a.bottom) Invalidate(r);
}

void CGrid::CellChanged(int32_t col, int32_t row) {
  if (!m_hWnd) return;
  RedrawCell(col, row);
  // During a commit the text comes from the editor itself, so loading it back is skipped.
  if (editorOpen_ && !inCommit_ && Current() == GridCell{col, row}) {
    SetEditorText(GridCell{col, row});  // the open editor shows what was written into its cell
  }
}

// While its editor is open the cell's stored text starts with a NUL: the editor holds the text,
// so a new look must not refresh the editor from the store.
void CGrid::CellRestyled(int32_t col, int32_t row) { RedrawCell(col, row); }

void CGrid::CurrentAttrChanged(bool reopen) {
  if (!editorOpen_) return;
  GridCell c = Current();
  if (reopen) {
    // The store committed the editor before the word changed; the editor the new word asks
    // for opens on that text.
    CloseEditor(OpensSingleLineEdit(c));
    OpenEditor();
    return;
  }
  TakeEditorColours(GetAttr(c.col, c.row));
  HoldFirstByte(c);  // the store committed the editor before the word changed
  // Repainting makes the edit ask for its colours again with WM_CTLCOLOREDIT, which hands out the
  // ones just taken.
  if (HWND ew = EditorWindow()) ::InvalidateRect(ew, nullptr, TRUE);
}

void CGrid::CellReshaped(int32_t col, int32_t row) {
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  if (editorOpen_ && Current() == GridCell{col, row}) {
    if (curEdit_ == &medit_ && GetLines(col, row) <= 0) {
      // No longer a multi-line cell: the single-line edit opens on its text. The focus passing
      // from one edit to the other leaves nothing.
      closing_ = true;
      OpenEditor();
      if (::IsWindowVisible(medit_.m_hWnd)) medit_.ShowWindow(SW_HIDE);
      closing_ = false;
    } else {
      // An empty first byte may mean that it is already held; holding it again would overwrite the
      // kept byte with 0.
      if (CellText(col, row)[0]) HoldFirstByte(GridCell{col, row});  // committed before the change
      curEdit_->maxLines = std::max(1, GetLines(col, row));
      curEdit_->LimitText(EditLimit(GetLength(col, row), GetLines(col, row)));
    }
    // This is the answer OnMaxText waits for while it notifies the parent.
    enlarged_ = true;
  }
}

// A parent that enlarges the cell during the notification reaches CellReshaped, which raises the
// edit's limit and sets enlarged_. Only then, and with the editor still open, may the character go
// in.
bool CGrid::OnMaxText() {
  enlarged_ = false;
  Notify(GRN_MAXTEXT);
  return enlarged_ && editorOpen_;
}

void CGrid::StoreRebuilt() {
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  ::UpdateWindow(m_hWnd);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CGrid::RowsChanged(int32_t firstRow, bool) {
  if (!m_hWnd) return;
  // The row is held within the rows that remain: with 5 rows left, firstRow 5 repaints from row 4,
  // and with none left from row 0.
  GridRect r = CellRect(0, std::min(firstRow, std::max(0, Rows() - 1)));
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  if (r.top > c.bottom) return;  // below the window: nothing shown changed
  RECT rc{0, std::max<LONG>(0, r.top), c.right, c.bottom};
  ::InvalidateRect(m_hWnd, &rc, TRUE);
}

// Colour indexes count from 1 because 0 means no colour, so slot 0 holds the brush of colour 1.
void CGrid::ColorAdded(int32_t slot) { colorBrush_[slot].CreateSolidBrush(GetColor(slot + 1)); }

// Mirrors the choices of OpenEditor and has to agree with them: CloseEditor leaves the single-line
// edit on screen on the strength of this answer.
bool CGrid::OpensSingleLineEdit(GridCell c) const {
  if (c.col < 0 || !Inside(c.col, c.row)) return false;
  MergeOrigin(c.col, c.row);
  GridCellAttr a = GetAttr(c.col, c.row);
  if ((a & gridattr::kLabel) || (a & gridattr::kKind) == 0 || (a & gridattr::kDragSelect) || (a & gridattr::kSpin))
    return false;
  return GetLines(c.col, c.row) <= 0;
}

void CGrid::MoveCurrent(GridCell cell) {
  GridCell old = Current();
  // The editor is closed while the old cell is still current, because the commit writes into the
  // current cell.
  CloseEditor(OpensSingleLineEdit(cell));
  if (old.col >= 0) CellChanged(old.col, old.row);
  CGridStore::MoveCurrent(cell);
  // Tells whoever is waiting in a notification that the handler has moved the cell, so its own
  // move is dropped.
  moved_ = true;
  // A column of -1 leaves no cell current and no editor open. A cell inside a merged range is
  // replaced by the range's origin before it is shown and opened.
  if (cell.col >= 0) {
    focusLeft_ = false;
    int32_t oc = cell.col, orow = cell.row;
    MergeOrigin(oc, orow);
    CGridStore::MoveCurrent(GridCell{oc, orow});
    SetRemembered(Current());
    // Scrolling comes before opening, so the editor is placed by the cell's final position.
    ShowCell(Current());
    CellChanged(oc, orow);
    OpenEditor();
  }
}

// The answer says whether the parent moved the current cell while it was notified.
bool CGrid::Overflow(GridNotify code) {
  moved_ = false;
  Notify(code);
  return moved_;
}

void CGrid::ShowCell(GridCell c) {
  if (!Inside(c.col, c.row) || !m_hWnd) return;
  GridRect r = CellRect(c.col, c.row);
  int32_t unit = std::max(1, Setting().scrollUnit);
  int32_t h = HPos(), v = VPos();
  GridRect ha = HScrollArea(), va = VScrollArea();
  if (c.col >= Setting().fixedCols) {
    // The distance is rounded up to whole scroll units: 5 pixels hidden with a unit of 16 scroll
    // by one. The left edge is tested first, so it wins for a cell wider than the area. Fixed
    // columns are never scrolled for.
    if (r.left < ha.left) h -= (ha.left - r.left + unit - 1) / unit;
    else if (r.right > ha.right) h += (r.right - ha.right + unit - 1) / unit;
  }
  if (c.row >= Setting().fixedRows) {
    if (r.top < va.top) v -= (va.top - r.top + unit - 1) / unit;
    else if (r.bottom > va.bottom) v += (r.bottom - va.bottom + unit - 1) / unit;
  }
  if (h != HPos() || v != VPos()) {
    SetScroll(h, v);
    Relayout();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    FollowEditor();
  }
}

// Hidden by its position flags: ShowWindow would hand the editor's focus to the GRID, and
// the focus leaving closes the cell.
void CGrid::HideEditor(HWND ew, bool hide) {
  if ((::IsWindowVisible(ew) != 0) != hide) return;
  ::SetWindowPos(ew, nullptr, 0, 0, 0, 0,
                 (hide ? SWP_HIDEWINDOW : SWP_SHOWWINDOW) | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

HWND CGrid::EditorWindow() const {
  if (!editorOpen_) return nullptr;
  return spinOpen_ ? spin_.m_hWnd : curEdit_->m_hWnd;
}

// Puts the open editor back at its kept offset from the cell, so it must run after the scroll
// position has changed. False also when no editor is open.
bool CGrid::FollowEditor() {
  HWND ew = EditorWindow();
  if (!ew) return false;
  GridCell c = Current();
  GridRect r = CellRect(c.col, c.row);
  ::SetWindowPos(ew, nullptr, r.left + editorOffset_.x, r.top + editorOffset_.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  // Shown only while its cell lies in the scrolling area (2 pixels of slack), else it
  // would cover the fixed rows and columns or the bars.
  GridRect across = c.col < Setting().fixedCols ? CellArea() : HScrollArea();
  GridRect down = c.row < Setting().fixedRows ? CellArea() : VScrollArea();
  bool inside = r.left >= across.left - 2 && r.right <= across.right + 2 && r.top >= down.top - 2 &&
                r.bottom <= down.bottom + 2;
  HideEditor(ew, !inside);
  // The open list moves with its cell (where the parent or a drag put it, by the cell's
  // movement) and is out of sight while its cell is.
  if (listOpen_ && popup_.m_hWnd) {
    POINT tl{r.left, r.top};
    ::ClientToScreen(m_hWnd, &tl);
    RECT w;
    ::GetWindowRect(popup_.m_hWnd, &w);
    UINT show = inside ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    // The flag is left out when the popup is already as wanted, so it is then only moved.
    if (inside == (::IsWindowVisible(popup_.m_hWnd) != 0)) show = 0;
    ::SetWindowPos(popup_.m_hWnd, nullptr, w.left + tl.x - listCell_.x, w.top + tl.y - listCell_.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | show);
    // The new corner is the base for the next shift, so the list moves by the cell's movement
    // alone and keeps a place it was dragged to.
    listCell_ = tl;
  }
  return inside;
}

void CGrid::OnScroll(bool vertical, int request) {
  int32_t pos = vertical ? VPos() : HPos();
  int32_t max = vertical ? VBarMax() : HBarMax();
  GridRect area = vertical ? VScrollArea() : HScrollArea();
  int32_t unit = std::max(1, Setting().scrollUnit);
  // A page is the visible length in whole scroll units and at least 1: 200 pixels with a unit of
  // 16 give 12.
  int32_t page = std::max(1, (vertical ? area.bottom - area.top : area.right - area.left) / unit);
  CScrollBar& bar = vertical ? vBarWnd_ : hBarWnd_;
  switch (LOWORD(request)) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK: pos = HIWORD(request); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = max; break;
    default: return;
  }
  pos = std::clamp(pos, 0, max);
  bar.SetScrollPos(pos);
  // The old position is needed for the distance: from 3 to 5 with a unit of 16 the pixels move by
  // -32, up or to the left.
  int32_t old = vertical ? VPos() : HPos();
  if (vertical) SetScroll(HPos(), pos); else SetScroll(pos, VPos());
  RECT rc = ToRect(area);
  // The editor moves with its cell unless the cell is fixed in this direction. It is hidden
  // meanwhile so that the scroll carries none of its pixels.
  HWND ew = EditorWindow();
  GridCell c = Current();
  bool follows = ew && old != pos && (vertical ? c.row >= Setting().fixedRows : c.col >= Setting().fixedCols);
  bool wasShown = follows && ::IsWindowVisible(ew);
  if (follows) HideEditor(ew, true);
  if (vertical)
    ::ScrollWindowEx(m_hWnd, 0, (old - pos) * unit, &rc, &rc, nullptr, nullptr, SW_INVALIDATE);
  else
    ::ScrollWindowEx(m_hWnd, (old - pos) * unit, 0, &rc, &rc, nullptr, nullptr, SW_INVALIDATE);
  ::UpdateWindow(m_hWnd);
  // An editor that was out of view is repainted when it comes back in, since FollowEditor moves it
  // without redrawing.
  if (follows && FollowEditor() && !wasShown) ::InvalidateRect(ew, nullptr, TRUE);
}

void CGrid::OnPress(int32_t x, int32_t y, bool dbl) {
  GridCell c = HitTest(x, y);
  if (c.col < 0) return;
  HWND focus = ::GetFocus();
  // Focus on the GRID or on a direct child of it is left alone; from anywhere else the GRID takes
  // it first.
  if (focus != m_hWnd && ::GetParent(focus) != m_hWnd) {
    pressing_ = true;  // the press chooses the cell, not the remembered one
    ::SetFocus(m_hWnd);
    pressing_ = false;
  }
  // A press anywhere in a merged range counts as one on its origin.
  int32_t oc = c.col, orow = c.row;
  MergeOrigin(oc, orow);
  notify_ = GridCell{oc, orow};
  if (dbl) {
    Notify(GRN_DBLCLK);
    return;
  }
  if (GetAttr(oc, orow) & gridattr::kDragSelect) {
    // A drag still open from an earlier press is ended first, with its own notifications.
    if (Dragging()) OnRelease(x, y);
    lastKey_ = 1;
    moved_ = false;
    notify_ = GridCell{oc, orow};
    Notify(GRN_CHANGING);
    // When the parent moved the cell during GRN_CHANGING, its choice stands and the press does
    // nothing more.
    if (moved_) return;
    StartDrag(notify_);
    return;
  }
  // A press on a cell that cannot be entered, or on the current one, sends no notification.
  if (!IsEnterable(oc, orow) || Current() == notify_) return;
  lastKey_ = 1;
  moved_ = false;
  Notify(GRN_CHANGING);
  if (moved_) return;
  // A press ends any walk by keys, so the next key starts from the pressed cell.
  SetAimed(GridCell{});
  MoveCurrent(notify_);
  Notify(GRN_CHANGED);
}

void CGrid::DragStarted() {
  notify_ = ReportedDragCell();
  Notify(GRN_DRAGSTART);
}

// Returns only after the drag loop has ended. The open editor is committed before the current cell
// changes, and the capture is taken first so that a release outside the window still comes here.
void CGrid::StartDrag(GridCell cell) {
  CloseEditor();
  ::SetCapture(m_hWnd);
  SetAimed(GridCell{});
  MoveCurrent(cell);  // only the hidden edit takes the focus
  DragBegin(cell);
  ::UpdateWindow(m_hWnd);
  RunDrag();
}

void CGrid::RunDrag() {
  // Polled, as the user holds the button: one cell a pass toward (or past) the pointer.
  while (Dragging() && (::GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    GridCell old = Current();
    if (DragTo(DragNextEnd(p.x, p.y))) {
      if (old.col >= 0) RedrawCell(old.col, old.row);
      // The store's own move is used, so no editor opens or closes at each step; the old and the
      // new cell are repainted by hand.
      CGridStore::MoveCurrent(DragEndCell());
      ShowCell(DragEndCell());
      RedrawCell(DragEndCell().col, DragEndCell().row);
    }
    ::UpdateWindow(m_hWnd);
    sysclock::Pause(kDragStepMs);
  }
  if (Dragging() && Nt3MouseEmulation()) {
    // No release message follows there: the release is handled here, at the cursor.
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    // Cleared so that the next hit test does not send a second release for the same button.
    g_nt3.down = false;
    OnRelease(p.x, p.y);
  }
}

// Ends the drag once; a further release finds no drag and returns. Unless the parent moves the
// cell during GRN_DRAGEND, the cell under the pointer becomes current, or none when it cannot be
// entered.
void CGrid::OnRelease(int32_t x, int32_t y) {
  if (!Dragging()) return;
  DragEnd();
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  ::UpdateWindow(m_hWnd);
  moved_ = false;
  Notify(GRN_DRAGEND);
  if (moved_) return;
  GridCell c = HitTest(x, y);
  if (c.col >= 0) MergeOrigin(c.col, c.row);
  if (c.col < 0 || !IsEnterable(c.col, c.row)) {
    MoveCurrent(GridCell{});
    return;
  }
  notify_ = c;
  SetAimed(GridCell{});
  MoveCurrent(c);
  Notify(GRN_CHANGED);
}

// Draws the background, the text, the frame of the current or remembered cell, and only the top
// and left grid lines. The right and bottom lines belong to the neighbours, and Paint adds the
// outer edges. The cell must be the origin if it is merged.
void CGrid::PaintCell(HDC dc, int32_t col, int32_t row, const GridRect& r, bool hasFocus) {
  GridCellAttr a = GetAttr(col, row);
  bool high = gridattr::Highlighted(a);
  RECT rc = ToRect(r);
  int32_t bi = static_cast<int32_t>((a >> 12) & 0xF);
  // An owner-drawn cell is not filled here; its brush is handed to the parent in the draw
  // information.
  if (!(a & gridattr::kOwnerDraw)) {
    if (high)
      ::FillRect(dc, &rc, highlightBrush_);
    else if (bi && colorBrush_[bi - 1].m_hObject)
      ::FillRect(dc, &rc, colorBrush_[bi - 1]);
  }
  char text[600];
  int32_t oc = col, orow = row;
  int32_t merged = FindMerge(oc, orow);
  int32_t count = Column(col).textLength;
  // A merged cell shows the text of all its columns together: columns of 10 and 20 bytes read 30.
  if (merged >= 0)
    for (int32_t c = col + 1; c <= MergeAt(merged).lastCol; ++c) count += Column(c).textLength;
  ReadCellText(text, col, row, count);
  int32_t shown = GetLength(col, row);
  // Labels may run past the display length; other cells are cut at it.
  if (!(a & gridattr::kLabel) && static_cast<int32_t>(std::strlen(text)) > shown) text[shown] = 0;
  int32_t lines = std::max(1, GetLines(col, row));
  int32_t mh = MarginH() / 2;
  RECT box{r.left + mh, r.top + (r.bottom - r.top - lines * CharHeight()) / 2, r.right - mh, 0};
  box.bottom = box.top + lines * CharHeight();
  int32_t width = ((a & gridattr::kLabel) ? static_cast<int32_t>(std::strlen(text)) : shown) * CharWidth();
  // A box of 100 with 60 of text leaves 40, so centring adds 20 and right alignment 40. Text wider
  // than the box makes this negative and starts further left, where the drawing clips it.
  int32_t spare = (box.right - box.left) - width;
  int32_t x = box.left;
  if ((a & gridattr::kAlign) == gridattr::kCentre) x += spare / 2;
  else if ((a & gridattr::kAlign) == gridattr::kRight) x += spare;
  if (a & gridattr::kOwnerDraw) {
    GridDrawInfo info{};
    info.col = col;
    info.row = row;
    info.textX = x;
    info.textY = box.top;
    info.background = high ? static_cast<HBRUSH>(highlightBrush_) : bi ? static_cast<HBRUSH>(colorBrush_[bi - 1]) : nullptr;
    for (auto& t : info.text) t = "";
    info.text[0] = text;
    info.textRect = box;
    info.cols = Columns();
    info.rows = Rows();
    info.curCol = Current().col;
    info.curRow = Current().row;
    info.prevCol = info.prevRow = -1;
    info.attr = a;
    info.lines = lines;
    // The scrolled distance is added back, so the parent gets the cell's place in the unscrolled
    // grid; fixed cells have no such distance.
    info.cellX = r.left + (col >= Setting().fixedCols ? HPos() * Setting().scrollUnit : 0);
    info.cellY = r.top + (row >= Setting().fixedRows ? VPos() * Setting().scrollUnit : 0);
    DRAWITEMSTRUCT d{};
    d.CtlType = 0;
    d.CtlID = static_cast<UINT>(GetDlgCtrlID());
    d.itemState = (high ? ODS_SELECTED : 0) | (hasFocus ? ODS_FOCUS : 0);
    d.hwndItem = m_hWnd;
    d.hDC = dc;
    d.rcItem = rc;
    d.itemData = reinterpret_cast<ULONG_PTR>(&info);
    // The parent may select its own pens, fonts or clipping; restoring the saved state keeps them
    // out of the cells drawn next.
    int saved = ::SaveDC(dc);
    ::SendMessageA(GetParent(), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    ::RestoreDC(dc, saved);
  } else if (StrHasText(text) || lines > 1) {
    int32_t ti = static_cast<int32_t>((a >> 16) & 0xF);
    ::SetTextColor(dc, high ? Setting().highlightText : ti ? GetColor(ti) : 0);
    for (int32_t i = 0; i < lines; ++i) {
      const char* line = i == 0 ? text : CellText(col, row) + i * Column(col).textLength;
      int32_t n = static_cast<int32_t>(strnlen(line, static_cast<size_t>(std::min<int32_t>(shown, Column(col).textLength))));
      if (i == 0) n = static_cast<int32_t>(std::strlen(text));
      ::ExtTextOutA(dc, x, box.top + i * CharHeight(), ETO_CLIPPED, &box, line, static_cast<UINT>(n), nullptr);
    }
  }
  bool isCur = Current() == GridCell{col, row};
  // The remembered cell gets its frame only while the GRID is without focus and no cell is
  // current.
  bool isSaved = !hasFocus && Current().col < 0 && Remembered() == GridCell{col, row};
  if (isCur || isSaved) {
    int32_t c = static_cast<int32_t>(isCur ? Setting().cursorPen.width : Setting().savedPen.width);
    int32_t g = static_cast<int32_t>(Setting().gridPen.width);
    // The frame is set in by half its own pen and half the grid pen, so it stays clear of the grid
    // lines. A cursor pen of 3 and a grid pen of 1 give 2 on the left and top and 1 on the right
    // and bottom.
    int32_t in1 = (c - 1) / 2 + g / 2 + 1, in2 = (c - 1) / 2 + g / 2;
    POINT p[5] = {{r.left + in1, r.top + in1}, {r.right - 1 - in2, r.top + in1}, {r.right - 1 - in2, r.bottom - 1 - in2},
                  {r.left + in1, r.bottom - 1 - in2}, {r.left + in1, r.top + in1}};
    HGDIOBJ old = ::SelectObject(dc, isCur ? cursorPen_ : savedPen_);
    ::Polyline(dc, p, 5);
    ::SelectObject(dc, old);
  }
  ::SelectObject(dc, gridPen_);
  ::MoveToEx(dc, r.right, r.top, nullptr);
  ::LineTo(dc, r.left, r.top);
  ::LineTo(dc, r.left, r.bottom);
}

void CGrid::PaintPane(HDC dc, const RECT& pane, const RECT& dirty) {
  RECT clip;
  if (!::IntersectRect(&clip, &pane, &dirty)) return;
  HRGN rgn = ::CreateRectRgnIndirect(&clip);
  ::SelectClipRgn(dc, rgn);
  // An open editor is a child window and has the focus itself, so a direct child counts as the
  // GRID.
  bool hasFocus = ::GetFocus() == m_hWnd || ::GetParent(::GetFocus()) == m_hWnd;
  int32_t fixedRows = std::min(Setting().fixedRows, ActiveRows());
  for (int32_t row = 0; row < ActiveRows(); ++row) {
    if (row >= fixedRows && !VariableHeights()) {
      // Uniform rows: go straight to the first one that reaches the pane.
      int32_t h = DefaultRowHeight();
      // One row is taken off so that a row touching the top edge is not missed. With rows of 16, a
      // unit of 16, position 100 and the clip at 32 this gives 101. The max below keeps later
      // passes from going back.
      int32_t first = (clip.top + VPos() * Setting().scrollUnit) / std::max(1, h) - 1;
      row = std::max(row, first);
    }
    GridRect rr = CellRect(0, row);
    if (rr.bottom < clip.top) continue;
    // Rows lie in order from top to bottom, so the first one below the clip ends the search.
    if (rr.top > clip.bottom) break;
    for (int32_t col = 0; col < ActiveColumns(); ++col) {
      int32_t oc = col, orow = row;
      if (FindMerge(oc, orow) >= 0 && (oc != col || orow != row)) {
        // A merged range is drawn once, at its origin, when that is visited.
        if (!(orow < row && row == 0) && !(oc < col && col == 0)) continue;
      }
      GridRect r = CellRect(oc, orow);
      if (r.right < clip.left || r.left > clip.right) continue;
      PaintCell(dc, oc, orow, r, hasFocus);
    }
  }
  ::SelectClipRgn(dc, nullptr);
  ::DeleteObject(rgn);
}

void CGrid::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // Cells without a colour are not filled one by one: whatever was invalidated, erased or
  // not, starts from the window colour, so no earlier text shows through a new one.
  ::FillRect(dc, &ps.rcPaint, windowBrush_);
  HGDIOBJ oldFont = font_ ? ::SelectObject(dc, font_) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldPen = ::SelectObject(dc, gridPen_);
  GridRect a = CellArea();
  int32_t sx = FixedWidth(), sy = FixedHeight();
  // The corner, the fixed rows, the fixed columns and the scrolling part are painted as separate
  // panes. Each is clipped to itself, so scrolled cells cannot be drawn over the fixed ones.
  if (Setting().fixedCols || Setting().fixedRows) PaintPane(dc, RECT{a.left, a.top, sx, sy}, ps.rcPaint);
  if (Setting().fixedRows) PaintPane(dc, RECT{sx, a.top, a.right, sy}, ps.rcPaint);
  if (Setting().fixedCols) PaintPane(dc, RECT{a.left, sy, sx, a.bottom}, ps.rcPaint);
  PaintPane(dc, RECT{sx, sy, a.right, a.bottom}, ps.rcPaint);
  // The bottom and right edges of the whole grid.
  if (ActiveRows() > 0 && ActiveColumns() > 0) {
    GridRect last = CellRect(ActiveColumns() - 1, ActiveRows() - 1);
    ::MoveToEx(dc, 0, last.bottom, nullptr);
    ::LineTo(dc, last.right, last.bottom);
    ::LineTo(dc, last.right, 0);
  }
  ::SelectObject(dc, oldPen);
  if (oldFont) ::SelectObject(dc, oldFont);
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (first_) FirstMessage();
  intptr_t result = 0;
  switch (message) {
    case GRM_DEFINE: {
      // The store gets the client size before it takes the definition. The layout is repeated at
      // the end because the definition may change the font and the sizes.
      LayoutClient();
      Dispatch(message, wParam, lParam, result);
      ApplyPens();
      highlightBrush_.CreateSolidBrush(Setting().highlightBk);
      if (Setting().windowColorSet) windowBrush_.CreateSolidBrush(Setting().windowColor);
      if (Setting().font || Setting().listFont) SetListFont(Setting().listFont ? reinterpret_cast<HFONT>(Setting().listFont) : font_);
      if (Setting().font) {
        font_ = reinterpret_cast<HFONT>(Setting().font);
        MeasureFont(font_);
        edit_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        medit_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      }
      LayoutClient();
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return result;
    }
    case GRM_SETCURCELL: {
      int32_t col = LOWORD(lParam), row = HIWORD(lParam);
      if (!Inside(col, row)) return 0;
      MoveCurrent(GridCell{col, row});
      SetAimed(GridCell{});
      Notify(GRN_CHANGED);
      return 1;
    }
    case GRM_GETCURCELL: {
      // Without a current cell the remembered one is given, but only after the focus has left an
      // open cell; otherwise the answer is -1 for both.
      GridCell c = Current().col >= 0 ? Current() : focusLeft_ ? Remembered() : GridCell{-1, -1};
      return static_cast<LRESULT>(GridCellWord(c.col, c.row));
    }
    case GRM_GETLASTKEY: return lastKey_;
    case GRM_GETNOTIFYCELL: return static_cast<LRESULT>(GridCellWord(notify_.col, notify_.row));
    case GRM_REDRAWCELL: RedrawCell(LOWORD(lParam), HIWORD(lParam)); return 0;
    case GRM_SHOWCELL: ShowCell(GridCell{LOWORD(lParam), HIWORD(lParam)}); return 0;
    // The pointer leads to the live member, which is how the parent changes the place during
    // GRN_PLACEEDIT.
    case GRM_GETEDITPLACE: return reinterpret_cast<LRESULT>(&place_);
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: {
      // Two strips: below the cells' bottom and right of their right edge, each from one
      // scroll unit inside; WM_PAINT fills what it repaints of the cells.
      RECT c;
      ::GetClientRect(m_hWnd, &c);
      GridRect a = CellArea();
      int32_t unit = std::max(1, Setting().scrollUnit);
      RECT below{c.left, std::max<LONG>(c.top, a.bottom - unit), c.right, c.bottom};
      RECT right{std::max<LONG>(c.left, a.right - unit), c.top, c.right, c.bottom};
      ::FillRect(reinterpret_cast<HDC>(wParam), &below, windowBrush_);
      ::FillRect(reinterpret_cast<HDC>(wParam), &right, windowBrush_);
      return 1;
    }
    case WM_SIZE: LayoutClient(); return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      if (edit_.m_hWnd) edit_.SendMessage(WM_SETFONT, wParam, FALSE);
      if (medit_.m_hWnd) medit_.SendMessage(WM_SETFONT, wParam, FALSE);
      MeasureFont(font_);
      LayoutClient();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_CTLCOLOREDIT: {
      // The single-line edit's text lies on the brush; the multi-line edit's on its colour.
      HWND w = reinterpret_cast<HWND>(lParam);
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (w != edit_.m_hWnd && w != medit_.m_hWnd) break;
      ::SetTextColor(dc, editText_);
      if (w == edit_.m_hWnd) ::SetBkMode(dc, TRANSPARENT);
      else ::SetBkColor(dc, editBack_);
      return reinterpret_cast<LRESULT>(editBrush_ ? editBrush_ : ::GetStockObject(WHITE_BRUSH));
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m->CtlID != kListId) break;
      // The height is filled in before the parent is asked, so a parent that sets none leaves a
      // usable value.
      m->itemHeight = static_cast<UINT>(listItemHeight_);
      if (Setting().listOwnerDraw) ::SendMessageA(GetParent(), WM_MEASUREITEM, wParam, lParam);
      return 1;
    }
    case WM_DRAWITEM:
      if (OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_COMMAND: {
      // The popup's notifications carry neither a control id nor a window, which tells them from
      // those of the edits.
      if (LOWORD(wParam) == 0 && lParam == 0 &&
          (HIWORD(wParam) == GPN_SELCHANGE || HIWORD(wParam) == GPN_DBLCLK)) {
        OnListCommand(HIWORD(wParam));
        return 0;
      }
      UINT id = LOWORD(wParam);
      HWND from = reinterpret_cast<HWND>(lParam);
      bool editor = from && (id == kEditId || id == kMultiEditId || id == kSpinId);
      if (editor && HIWORD(wParam) == GEN_KEY) {
        // Asked while the edit is still inside its report, so the answers belong to this key.
        OnEditKey(static_cast<int32_t>(::SendMessageA(from, GEM_GETKEY, 0, 0)),
                  ::SendMessageA(from, GEM_KEYTAKEN, 0, 0) != 0);
        return 0;
      }
      if (editor && HIWORD(wParam) == GEN_CHAR) {
        // The cell's case bits change the character; what its kind refuses is dropped.
        LRESULT v = ::SendMessageA(from, GEM_GETCHAR, 0, 0);
        int first = LOBYTE(LOWORD(v)), second = LOBYTE(HIWORD(v));
        int to = FilterChar(first, second);
        if (to != first) {
          // The second byte is kept with the replaced first one; a refused character is sent back
          // as an empty string.
          char c[3] = {static_cast<char>(to), static_cast<char>(to ? second : 0), 0};
          ::SendMessageA(from, GEM_SETCHAR, 0, reinterpret_cast<LPARAM>(c));
        }
        return 0;
      }
      break;
    }
    case WM_NCHITTEST:
      if (Nt3MouseEmulation()) return EmulateMouse();
      return HTCLIENT;  // a static would let presses through
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return 1;
      }
      break;
    case WM_HSCROLL: OnScroll(false, static_cast<int>(wParam)); return 0;
    case WM_VSCROLL: OnScroll(true, static_cast<int>(wParam)); return 0;
    case WM_LBUTTONDOWN: {
      // The placeholder's class has no double clicks of its own: a second press on the
      // same spot within the double-click time is one.
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      OnPress(x, y, SecondPress(x, y, ::GetMessageTime()));
      return 0;
    }
    case WM_LBUTTONDBLCLK: OnPress(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true); return 0;
    case WM_MOUSEMOVE:
      if (Dragging()) RunDrag();
      return 0;
    case WM_LBUTTONUP: OnRelease(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_SETFOCUS:
      // When the focus comes back the remembered cell opens again, except when a press is about to
      // choose a cell or Tab is passing through.
      if (!pressing_ && !tabLeaving_ && Current().col < 0 && IsEnterable(Remembered().col, Remembered().row)) {
        SetAimed(GridCell{});
        MoveCurrent(Remembered());
        Notify(GRN_CHANGED);
        return 0;
      }
      // The GRID does not keep the focus while an editor is open, since the keys belong to the
      // editor.
      if (editorOpen_) curEdit_->SetFocus();
      return 0;
    case WM_KILLFOCUS:  // the frame changes pen
      if (Current().col >= 0) RedrawCell(Current().col, Current().row);
      else if (Remembered().col >= 0) RedrawCell(Remembered().col, Remembered().row);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      // Messages the store does not answer go on to the default processing.
      if (message >= GRM_DEFINE && message <= GRM_HITTEST && Dispatch(message, wParam, lParam, result))
        return result;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
