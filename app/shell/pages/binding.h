// Control ids bound to fields of the main parameter block, and how each kind of control
// shows its field and stores into it. The same id means the same field on every page.
// Window-free, so the screens and the tests share it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/prmblock.h"

namespace pages {

enum class BindKind : uint8_t {
  Drive,       // drive picker: 16-bit device code and a 16-bit list position
  Fixed,       // office-computer text of a fixed width
  SelName,     // a name that carries a list selection (IF, DN, BN, SM, BF)
  String,      // NUL-ended text (CF, NF, SH, SO)
  Path,        // NUL-ended PC path of 256 bytes
  Label,       // LANFILE data-name label, shown only
  DataName,    // LANFILE data name of the directory editor; also writes the label
  VolumeName,  // RERARID medium name, padded with blanks to 4 characters
  Number,      // signed little-endian integer shown right-aligned
  KanjiList,   // list index 0-9 of KC
  SheetList,   // drop-down list whose first entry means every sheet (0x01)
  SheetEdit,   // the editable twin of the sheet list
  TableList,
  TableEdit,
  ViewerList,  // SHELL: 0 or a viewer kind
  Radio,
  Check,
};

struct Binding {
  uint16_t id;
  BindKind kind;
  uint16_t offset;   // in qbnprm_s
  uint16_t width;    // field bytes (integer bytes for numbers, drives and radio groups)
  uint8_t shown;     // number width shown; radio value index
  int8_t group;      // radio group, -1 for none
  uint16_t posOffset;  // drive list position word
};

const Binding* FindBinding(uint32_t id);
// Every bound id, in table order (for the tests and the fuzz target).
const std::vector<uint16_t>& BoundIds();

struct RadioGroup {
  uint16_t offset, width;
  std::vector<uint16_t> ids;
  std::vector<int32_t> values;
};
const RadioGroup* RadioGroupOf(uint32_t id);

// Reading and writing a field of the block by its binding.
int32_t GetInt(const qbnprm_s& prm, uint16_t offset, uint16_t width);
void SetInt(qbnprm_s& prm, uint16_t offset, uint16_t width, int32_t value);

// --- Showing (LoadCtl) ---
// The text an edit control shows: texts, paths and labels read within the field, numbers
// formatted in their width.
std::string ShowText(const qbnprm_s& prm, const Binding& b);
// The device code a drive picker selects (sign-extended 16-bit).
int32_t ShowDrive(const qbnprm_s& prm, const Binding& b);
// The list index that KC selects (sign-extended byte; outside 0-9 selects nothing).
int32_t ShowKanjiIndex(const qbnprm_s& prm);
// The one entry of a sheet or table list: the all-entry text for the single byte 0x01
// (an empty text for the editable twins), else the field.
std::string ShowListEntry(const qbnprm_s& prm, const Binding& b);
// The radio button of the group that is on, 0 for none. `hasId` tells whether the
// template carries a button (DM falls back to 10106 when its button is missing).
uint16_t ShowRadio(const qbnprm_s& prm, uint32_t memberId, bool (*hasId)(void*, uint32_t), void* ctx);
// The viewer list: which entry (0 = "起動しない") to select among the kinds offered; a
// stored kind that is not offered becomes 0 in the block.
int32_t ShowViewer(qbnprm_s& prm, const int32_t kinds[4]);

// --- Storing (StoreCtl) ---
struct StoreEffect {
  bool stored = false;          // the block changed or was written
  bool selectionCleared = false;
  std::vector<uint16_t> reload; // ids every page reloads besides the control itself
  bool completePcName = false;  // a type changed: complete the PC file name
};

// The blocks a store may change: the main block and the three list selections.
struct Blocks {
  qbnprm_s& prm;
  filprm_s& fil;
  lfselprm& lfsel;
  lwselprm& lwsel;
};
// Text, path, name, number, data-name and medium-name controls: the typed text.
StoreEffect StoreText(const Blocks& set, const Binding& b, const std::string& typed);
inline StoreEffect StoreText(PrmSet& set, const Binding& b, const std::string& typed) {
  return StoreText(Blocks{set.prm, set.fil, set.lfsel, set.lwsel}, b, typed);
}
void StoreDrive(qbnprm_s& prm, const Binding& b, int32_t deviceCode, int32_t position);
void StoreKanjiIndex(qbnprm_s& prm, int32_t index);
// The sheet or table list: the selected index, the entry count and the selected text.
StoreEffect StoreList(qbnprm_s& prm, const Binding& b, int32_t sel, int32_t count, const std::string& text);
void StoreViewer(qbnprm_s& prm, int32_t sel, const int32_t kinds[4]);
// A radio button that is on stores its value; one that is off stores nothing.
StoreEffect StoreRadio(qbnprm_s& prm, uint32_t id, bool on);
StoreEffect StoreCheck(qbnprm_s& prm, const Binding& b, bool on);

// The decimal value of a control's text (at most 15 characters), 0 when it is not a number.
int32_t ParseNumber(const std::string& text);
std::string FormatNumber(int32_t value, int width);

constexpr uint16_t kLabelOffset = 1686, kDataNameOffset = 1687;
constexpr uint16_t kMacroFileOffset = 2148, kMacroLogOffset = 2492, kMacroLogFileOffset = 2562;

}  // namespace pages
