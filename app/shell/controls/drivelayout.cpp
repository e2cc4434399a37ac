/*
 * Turns a device list into drive buttons and works out how many fit, which come first and what
 * they are called. It holds no state; the caller passes the current position in and stores the
 * answer.
 */
#include "app/shell/controls/drivelayout.h"

#include <cstdio>

DriveButtons BuildDriveButtons(bool noHardDisk, const uint16_t* codes) {
  DriveButtons b;
  std::vector<uint16_t> diskettes;
  int others = 0;
  // Reading stops at the second device that is not a diskette, since two already decide everything
  // below. Codes 0x90, 0x91, 0x80, 0xA0 give two 'F', four 'H' and one 'S'.
  for (const uint16_t* c = codes; c && *c; ++c) {
    if (IsDisketteCode(*c)) {
      if (diskettes.size() < 4) diskettes.push_back(*c);
    } else if (++others >= 2) {
      break;
    }
  }
  if (noHardDisk) others = 0;
  for (size_t i = 0; i < diskettes.size(); ++i) {
    b.letters.push_back('F');
    b.values.push_back(diskettes[i] & 0xFF);
    b.numbers.push_back(static_cast<uint8_t>(i));
  }
  if (others > 0) {
    for (int i = 0; i < 4; ++i) {
      b.letters.push_back('H');
      b.values.push_back(i);
      b.numbers.push_back(static_cast<uint8_t>(i));
    }
  }
  if (others >= 2) {
    b.letters.push_back('S');
    b.values.push_back(4);
    b.numbers.push_back(0);
  }
  return b;
}

DriveStripLayout LayoutDriveStrip(int count, int clientWidth, int selected) {
  DriveStripLayout l;
  if (count <= 0) return l;  // no buttons, no arrows
  l.arrowWidth = kDriveArrowWidth;
  l.selected = selected >= 0 && selected < count ? selected : 0;
  int slots = (clientWidth - 2 * kDriveArrowWidth) / kDriveSlotWidth;
  // A control too narrow for one slot is sized by the button count instead.
  if (slots <= 0) slots = count;
  if (slots > 6) slots = 6;
  if (count >= 6) slots = 6;
  if (count < slots) slots = count;
  if (count <= slots) l.arrowWidth = 0;
  l.slots = slots;
  l.width = slots * kDriveSlotWidth + 2 * l.arrowWidth;
  // Scrolls just far enough to show the selection: 7 buttons in 6 slots with index 6 selected
  // start at 1.
  if (l.selected >= slots) l.firstVisible = l.selected - slots + 1;
  return l;
}

int DriveFirstVisibleFor(int i, int firstVisible, int slots) {
  if (i >= firstVisible + slots) return i - slots + 1;
  if (i < firstVisible) return i;
  return firstVisible;
}

void DriveLabel(char letter, int number, char* out, int size) {
  switch (letter) {
    case 'F': std::snprintf(out, size, "FDD%d", number); break;
    case 'H': std::snprintf(out, size, "HDD%d", number); break;
    case 'S': std::snprintf(out, size, "SELECT"); break;
    default: std::snprintf(out, size, "????"); break;
  }
}

// The high byte is the partition and the low nibble the unit: 0x0280 gives "IDE  HDD #0-2".
void DriveListRow(uint16_t code, char* out, int size) {
  const char* kind = (code & 0xF0) == 0x80 ? "IDE " : "SCSI";
  int part = (code >> 8) & 0xFF;
  if (part > 0)
    std::snprintf(out, size, "%s HDD #%d-%d", kind, code & 0x0F, part);
  else
    std::snprintf(out, size, "%s HDD #%d", kind, code & 0x0F);
}
