// The drive strip's buttons and layout, from the volume library's device list. Portable, so
// the layouts are checked without a screen.
#pragma once
#include <cstdint>
#include <vector>

struct DriveButtons {
  std::vector<char> letters;     // 'F' diskette unit, 'H' PTOS volume, 'S' other hard disk
  std::vector<int32_t> values;   // diskette: device code's low byte; 'H' 0-3; 'S' 4
  std::vector<uint8_t> numbers;  // the number shown on the button
  int Count() const { return static_cast<int>(letters.size()); }
};

// codes: the device list, ended by 0 (null: empty).
DriveButtons BuildDriveButtons(bool noHardDisk, const uint16_t* codes);

constexpr int kDriveSlotWidth = 40;
constexpr int kDriveHeight = 24;
constexpr int kDriveArrowWidth = 24;

struct DriveStripLayout {
  int slots = 0;         // visible button slots
  int arrowWidth = 0;    // 24 with scroll arrows, else 0
  int firstVisible = 0;
  int selected = 0;      // always a button's index (0 without buttons)
  int width = 0;         // the strip's width in pixels; the height is 24
};

// clientWidth: the control's width before the rebuild. A selected index outside the buttons
// (the -1 stored after SELECT, or a damaged saved position) becomes 0.
DriveStripLayout LayoutDriveStrip(int count, int clientWidth, int selected);

// The first visible index after moving the selection to i (i is shown).
int DriveFirstVisibleFor(int i, int firstVisible, int slots);

// Label of a button: "FDD%d", "HDD%d", "SELECT" or "????".
void DriveLabel(char letter, int number, char* out, int size);

// Row text of the hard-disk list: "IDE  HDD #n", "SCSI HDD #n", with "-p" for partition p > 0.
void DriveListRow(uint16_t code, char* out, int size);
inline bool IsDisketteCode(uint16_t code) { return (code & 0xF0) == 0x90; }
