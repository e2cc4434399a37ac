// The input box of the automation mode without its window: the control file the engine
// writes (the fields to show) and the layout of the groups of those fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace inputbox {

constexpr size_t kCtlBytes = 2048, kCtlIds = 512;
constexpr int32_t kCapacity = 512;
constexpr int32_t kEndGroup = 1;  // OK and Cancel, added last, always

// Ids of a control file: little-endian 32-bit, up to the first zero, at most 512; bytes past
// 2048 are not read, a short file reads as zeros where it holds nothing.
std::vector<uint32_t> ParseControlFile(const uint8_t* data, size_t size);
// Zelk32.~CTL at `path`; a file that cannot be opened or read gives no ids.
std::vector<uint32_t> ReadControlFile(const char* path);

enum Kind : uint8_t {
  kNote = 1, kEdit, kButton, kCombo, kRadio, kCaption, kDrive, kEndButton, kList
};

struct Row {
  int32_t id;  // -1: a text without id
  uint8_t kind;
  const char* text;  // null: none
  int16_t width;     // in characters; 0 takes the text's length in bytes
  uint8_t more;      // 1: the next row belongs to the same group
};
// The layout table, ended by a row of id 0.
extern const Row kGroupTable[];
size_t GroupTableRows();  // without the end row

// Window styles as the Win32 values, so the Windows side creates exactly these.
namespace style {
constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000, kBorder = 0x00800000,
                   kVScroll = 0x00200000, kGroup = 0x00020000, kTabStop = 0x00010000,
                   kAutoHScroll = 0x0080, kDropDown = 0x0002, kDropDownList = 0x0003,
                   kAutoRadio = 0x0009, kDefPush = 0x0001;
}

struct Rect {
  int32_t left, top, right, bottom;
};
struct Control {
  int32_t id;
  uint8_t kind;
  std::string text;
  Rect rc;          // client pixels
  uint32_t style;   // without kChild
  const char* windowClass;  // "STATIC", "EDIT", "BUTTON", "COMBOBOX"
};

class Layout {
 public:
  // cw, ch: the extent of "X" in the dialog's font; screenHeight in pixels.
  Layout(int32_t cw, int32_t ch, int32_t screenHeight);
  // Lays out the whole group holding the first row that carries `id`: 1, or 0 when no row
  // carries it. A group already laid out is not laid out again (its controls would repeat
  // ids).
  int AddGroup(uint32_t id);
  // The groups of the ids in order, then the end buttons (ids 1 and 2 of the file wait).
  void AddAll(const std::vector<uint32_t>& ids);

  const std::vector<Control>& Controls() const { return controls_; }
  int32_t ExtentWidth() const { return extentW_; }
  int32_t ExtentHeight() const { return extentH_; }
  int32_t ColumnLeft() const { return columnLeft_; }
  int32_t NextTop() const { return nextTop_; }

 private:
  int32_t cw_, ch_, screenH_;
  int32_t columnLeft_ = 10, nextTop_ = 10, extentW_ = 100, extentH_ = 0;
  std::vector<Control> controls_;
  std::vector<size_t> done_;  // first rows of the groups laid out
};

// Where the window goes: its outer size from the extent and the frame, centred on the screen.
Rect PlaceWindow(int32_t extentW, int32_t extentH, int32_t frameW, int32_t frameH,
                 int32_t screenW, int32_t screenH);

// The page the text input shows for the job in `pg` with the option IBMFLG: a container of
// the family and direction, the tool container, the options page; 0 when no page shows it.
uint32_t TextInputPage(uint32_t pg, char ibmflg);

}  // namespace inputbox
