/*
 * Ties control ids to byte ranges of the parameter block, turns those bytes into what a control
 * shows, and writes typed text and list or button choices back. Two tables drive this, each built
 * on first use and then left unchanged: one of id rows, one of radio groups that the id rows reach
 * by index. A caller finds the row for an id and passes it to the show or store function that fits
 * its kind. The store functions write straight into the block; those that touch shared bytes
 * answer with a StoreEffect naming the other controls to reload.
 */
#include "app/shell/pages/binding.h"

#include <cstdio>
#include <cstring>

#include "app/shell/pages/fieldtext.h"

namespace pages {
namespace {

using K = BindKind;

// Table offsets count bytes from the start of the block, so any change to the layout of qbnprm_s
// must be carried into the tables as well.
uint8_t* Bytes(qbnprm_s& p) { return reinterpret_cast<uint8_t*>(&p); }
const uint8_t* Bytes(const qbnprm_s& p) { return reinterpret_cast<const uint8_t*>(&p); }

// Each row gives offset, width, button ids and values. Button ids[i] stands for values[i], so both
// lists need the same length and order: in the row at 1144, button 6202 stores 3 and 6203 stores
// 5. The row's position becomes Binding::group, an int8_t, which limits the table to 128 rows.
std::vector<RadioGroup> MakeGroups() {
  return {
      {1697, 1, {5201, 5202}, {1, 2}},
      {1698, 1, {5203, 5204}, {1, 2}},
      {1699, 1, {5205, 5206}, {1, 2}},
      {1781, 1, {5302, 5303}, {0, 1}},
      {1767, 1, {5304, 5305}, {0, 1}},
      {1782, 1, {5308, 5309, 5310}, {1, 2, 3}},
      {36, 1, {5406, 5407}, {1, 2}},
      {1807, 2, {5408, 5409, 5410, 5411, 5412, 5413}, {1, 2, 3, 4, 5, 6}},
      {557, 1, {6100, 6101, 6102}, {1, 2, 3}},
      {1700, 2, {6103, 6104}, {1, 2}},
      {1144, 1, {6202, 6203}, {3, 5}},
      {2561, 1, {6304, 6305, 6306}, {5, 7, 9}},
      {1764, 1, {6400, 6401, 6402, 6403}, {1, 2, 3, 4}},
      {558, 1, {6600, 6601}, {1, 2}},
      {631, 1, {6602, 6603}, {1, 2}},
      {562, 1, {6604, 6605}, {1, 2}},
      {560, 1, {6606, 6607, 6608, 6609}, {1, 2, 3, 4}},
      {561, 1, {6610, 6611}, {1, 2}},
      {559, 1, {6612, 6613}, {1, 2}},
      {1765, 1, {6802, 6803}, {0, 1}},
      {1766, 1, {6804, 6805}, {0, 1}},
      {1768, 1, {6806, 6807}, {0, 1}},
      {1769, 1, {6808, 6809, 6810, 6811, 6812}, {0, 1, 2, 3, 4}},
      {1770, 1, {6813, 6814}, {0, 1}},
      {1771, 1, {6815, 6816}, {0, 1}},
      {1404, 1, {9001, 9002}, {2, 1}},
      {565, 1, {9003, 9004}, {1, 2}},
      {566, 1, {9005, 9006}, {1, 2}},
      {610, 1, {9009, 9010, 9011, 9012, 9013}, {1, 2, 3, 8, 9}},
      {1817, 1, {9018, 9019}, {1, 2}},
      {1750, 1, {10102, 10103}, {1, 0}},
      {2144, 1, {10106, 10107, 10108, 10109, 10110}, {0, 1, 2, 3, 4}},
  };
}

// The vector is not changed after it is built, so the pointers RadioGroupOf hands out stay valid.
const std::vector<RadioGroup>& Groups() {
  static const std::vector<RadioGroup> g = MakeGroups();
  return g;
}

// Columns follow Binding: id, kind, offset, width, shown, group, posOffset. Several ids
// deliberately cover the same bytes, such as 6204 and 6205 at 1702, or the label 5103 and the data
// name 11700 that starts one byte into it. A store through one of them has to reload the other.
std::vector<Binding> MakeTable() {
  std::vector<Binding> t = {
      {5000, K::Drive, 12, 2, 0, -1, 0},
      {5005, K::Drive, 567, 2, 0, -1, 2},
      {5100, K::Drive, 1673, 2, 0, -1, 4},
      {5102, K::Drive, 1684, 2, 0, -1, 6},
      {5300, K::Drive, 1751, 2, 0, -1, 8},
      {5001, K::SelName, 14, 18, 0, -1, 0},
      {5006, K::String, 569, 18, 0, -1, 0},
      {5101, K::SelName, 1675, 9, 0, -1, 0},
      {5103, K::Label, kLabelOffset, 11, 0, -1, 0},
      {5301, K::SelName, 1753, 11, 0, -1, 0},
      {5400, K::Fixed, 1783, 8, 0, -1, 0},
      {5401, K::SelName, 1791, 8, 0, -1, 0},
      {5402, K::SelName, 1799, 8, 0, -1, 0},
      {9007, K::String, 592, 18, 0, -1, 0},
      {9014, K::Fixed, 611, 6, 0, -1, 0},
      {9015, K::Fixed, 617, 14, 0, -1, 0},
      {11500, K::VolumeName, 1776, 5, 0, -1, 0},
      {10104, K::String, 1734, 8, 0, -1, 0},
      {10105, K::String, 1742, 8, 0, -1, 0},
      {11700, K::DataName, kDataNameOffset, 10, 0, -1, 0},
      {6000, K::Path, 37, 256, 0, -1, 0},
      {6001, K::Path, 293, 256, 0, -1, 0},
      {5500, K::Path, 1405, 256, 0, -1, 0},
      {5503, K::Path, 1883, 256, 0, -1, 0},
      {5508, K::Path, 3085, 256, 0, -1, 0},
      {11301, K::Path, kMacroFileOffset, 256, 0, -1, 0},
      {11321, K::Path, kMacroLogFileOffset, 256, 0, -1, 0},
      {5003, K::Number, 32, 2, 4, -1, 0},
      {5004, K::Number, 34, 2, 4, -1, 0},
      {5506, K::Number, 1661, 2, 4, -1, 0},
      {5507, K::Number, 1663, 2, 4, -1, 0},
      {5509, K::Number, 3341, 2, 4, -1, 0},
      {5510, K::Number, 3343, 2, 4, -1, 0},
      {12200, K::Number, 3081, 2, 4, -1, 0},
      {12201, K::Number, 3083, 2, 4, -1, 0},
      {6700, K::Number, 563, 2, 4, -1, 0},
      {9008, K::Number, 588, 4, 6, -1, 0},
      {9016, K::Number, 1809, 4, 5, -1, 0},
      {9017, K::Number, 1813, 4, 5, -1, 0},
      {10100, K::Number, 549, 4, 6, -1, 0},
      {10101, K::Number, 553, 4, 6, -1, 0},
      {11400, K::Number, 1665, 4, 6, -1, 0},
      {11401, K::Number, 1669, 4, 6, -1, 0},
      {6817, K::Number, 1772, 1, 2, -1, 0},
      {6818, K::Number, 1773, 1, 2, -1, 0},
      {6819, K::Number, 1774, 1, 2, -1, 0},
      {6820, K::Number, 1775, 1, 2, -1, 0},
      {5002, K::KanjiList, 36, 1, 0, -1, 0},
      {6204, K::SheetList, 1702, 32, 0, -1, 0},
      {6205, K::SheetEdit, 1702, 32, 0, -1, 0},
      {6300, K::TableList, 1818, 65, 0, -1, 0},
      {6301, K::TableEdit, 1818, 65, 0, -1, 0},
      {10112, K::ViewerList, 2493, 4, 0, -1, 0},
      {11314, K::Check, 2486, 1, 0, -1, 0},
      {11315, K::Check, 2487, 1, 0, -1, 0},
      {11316, K::Check, 2488, 1, 0, -1, 0},
      {11317, K::Check, 2489, 1, 0, -1, 0},
      {11320, K::Check, 2491, 1, 0, -1, 0},
      {11322, K::Check, kMacroLogOffset, 1, 0, -1, 0},
  };
  const auto& g = Groups();
  // Radio rows are derived from the groups, with the button's place in its group kept in `shown`.
  // Button 6203 gets shown 1 and group 10, which leads StoreRadio to the value 5.
  for (size_t gi = 0; gi < g.size(); ++gi)
    for (size_t i = 0; i < g[gi].ids.size(); ++i)
      t.push_back({g[gi].ids[i], K::Radio, g[gi].offset, g[gi].width, static_cast<uint8_t>(i),
                   static_cast<int8_t>(gi), 0});
  return t;
}

const std::vector<Binding>& Table() {
  static const std::vector<Binding> t = MakeTable();
  return t;
}

// The all-entry of a list is the field holding the single byte 0x01.
bool IsAllEntry(const qbnprm_s& prm, const Binding& b) {
  // The second byte must be zero too, so a longer text that merely starts with 0x01 is not taken
  // for the all-entry.
  const uint8_t* f = Bytes(prm) + b.offset;
  return f[0] == 0x01 && f[1] == 0;
}

// A list selection belongs to the name it was made under, so StoreText calls this once the name
// has changed. An id without a selection returns before multiFile is touched.
void ClearSelection(const Blocks& set, uint16_t id, StoreEffect& e) {
  switch (id) {
    case 5001: case 5401: case 5402:
      std::memset(&set.fil, 0, sizeof set.fil);
      break;
    case 5101:
      std::memset(&set.lfsel, 0, sizeof set.lfsel);
      set.prm.entryKind = 0;
      break;
    case 5301:
      std::memset(&set.lwsel, 0, sizeof set.lwsel);
      break;
    default:
      return;
  }
  set.prm.multiFile = 0;
  e.selectionCleared = true;
}

}  // namespace

// Scans the table in order, so the first row with the id wins. The pointer leads into the static
// table and stays valid; an unknown id gives null, which callers must check.
const Binding* FindBinding(uint32_t id) {
  for (const Binding& b : Table())
    if (b.id == id) return &b;
  return nullptr;
}

const std::vector<uint16_t>& BoundIds() {
  static const std::vector<uint16_t> ids = [] {
    std::vector<uint16_t> r;
    for (const Binding& b : Table()) r.push_back(b.id);
    return r;
  }();
  return ids;
}

const RadioGroup* RadioGroupOf(uint32_t id) {
  const Binding* b = FindBinding(id);
  if (!b || b->kind != K::Radio) return nullptr;
  return &Groups()[static_cast<size_t>(b->group)];
}

// Bytes are copied with memcpy because many fields sit at odd offsets, such as 567. Widths 1 and 2
// are sign-extended, so a byte 0xFF reads as -1; any other width reads four bytes.
int32_t GetInt(const qbnprm_s& prm, uint16_t offset, uint16_t width) {
  const uint8_t* p = Bytes(prm) + offset;
  if (width == 1) return static_cast<int8_t>(p[0]);
  if (width == 2) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Keeps just the low bytes that fit and does no range check: 70000 stored in two bytes reads back
// as 4464.
void SetInt(qbnprm_s& prm, uint16_t offset, uint16_t width, int32_t value) {
  uint8_t* p = Bytes(prm) + offset;
  if (width == 1) {
    p[0] = static_cast<uint8_t>(value);
  } else if (width == 2) {
    int16_t v = static_cast<int16_t>(value);
    std::memcpy(p, &v, 2);
  } else {
    std::memcpy(p, &value, 4);
  }
}

// Skips leading blanks and tabs, takes one optional sign and stops at the first character that is
// no digit. "12ab" gives 12, while "- 5" gives 0 because a digit must follow the sign directly.
int32_t ParseNumber(const std::string& text) {
  std::string t = text.substr(0, 15);
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  if (i >= t.size() || t[i] < '0' || t[i] > '9') return 0;
  int64_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > 0x80000000LL) v = 0x80000000LL;  // a 32-bit long saturates
  }
  // The cap in the loop is one above INT32_MAX so that -2147483648 can still be reached; a
  // positive value is cut to 2147483647 here.
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// The width is a minimum: 7 in width 4 becomes three blanks and "7", but 12345 keeps its five
// digits.
std::string FormatNumber(int32_t value, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%*ld", width, static_cast<long>(value));
  return b;
}

std::string ShowText(const qbnprm_s& prm, const Binding& b) {
  const uint8_t* f = Bytes(prm) + b.offset;
  switch (b.kind) {
    case K::Number:
      return FormatNumber(GetInt(prm, b.offset, b.width), b.shown);
    case K::DataName: {
      // The label's bytes after "(": the name and its ")".
      std::string s = FieldString(f, b.width);
      // A label "(ABC)" starts at 1686, so the field at 1687 reads "ABC)" and the name shown is
      // "ABC".
      if (!s.empty() && EndsWithChar(s, ')')) s.pop_back();
      return s;
    }
    case K::SheetList: case K::TableList: case K::SheetEdit: case K::TableEdit:
      return ShowListEntry(prm, b);
    default:
      return FieldString(f, b.width);
  }
}

int32_t ShowDrive(const qbnprm_s& prm, const Binding& b) { return GetInt(prm, b.offset, 2); }

int32_t ShowKanjiIndex(const qbnprm_s& prm) { return static_cast<int8_t>(prm.KC); }

std::string ShowListEntry(const qbnprm_s& prm, const Binding& b) {
  if (IsAllEntry(prm, b)) {
    if (b.kind == K::SheetList) return "全シート";
    if (b.kind == K::TableList) return "全テーブル";
    return std::string();
  }
  return FieldString(Bytes(prm) + b.offset, b.width);
}

// Any button of the group may be passed, as it serves just to find the group; the answer can be a
// different button.
uint16_t ShowRadio(const qbnprm_s& prm, uint32_t memberId, bool (*hasId)(void*, uint32_t), void* ctx) {
  const RadioGroup* g = RadioGroupOf(memberId);
  if (!g) return 0;
  int32_t v = GetInt(prm, g->offset, g->width);
  // Any stored value other than 2, zero included, shows 5406, so this group has a button on even
  // for an unset byte.
  if (g->offset == 36)  // the PTOS kanji code of the library pages: JIPS(E) or internal
    return v == 2 ? 5407 : 5406;
  for (size_t i = 0; i < g->ids.size(); ++i) {
    if (g->values[i] != v) continue;
    if (g->offset == 2144 && hasId && !hasId(ctx, g->ids[i])) return 10106;
    return g->ids[i];
  }
  // A value matching no button also falls back to 10106 for this group; other groups then show
  // none.
  if (g->offset == 2144) return 10106;
  return 0;
}

int32_t ShowViewer(qbnprm_s& prm, const int32_t kinds[4]) {
  if (prm.SHELL == 0) return 0;
  for (int i = 0; i < 4; ++i)
    if (kinds[i] != 0 && kinds[i] == prm.SHELL) {
      // The list holds the nonzero kinds in order after "起動しない".
      int32_t pos = 1;
      // Kinds of 0 take no place in the list. With kinds {1, 0, 3, 4} and SHELL 3, one nonzero
      // kind comes before it, so the position is 2; StoreViewer counts the same way.
      for (int j = 0; j < i; ++j)
        if (kinds[j] != 0) ++pos;
      return pos;
    }
  prm.SHELL = 0;
  return 0;
}

StoreEffect StoreText(const Blocks& set, const Binding& b, const std::string& typed) {
  StoreEffect e;
  qbnprm_s& prm = set.prm;
  uint8_t* f = Bytes(prm) + b.offset;
  switch (b.kind) {
    case K::Number:
      SetInt(prm, b.offset, b.width, ParseNumber(typed));
      e.stored = true;
      return e;
    case K::SelName: {
      // The zero-filled buffer makes the comparison cover the whole field and wipes the tail of a
      // longer old name. CutMb has to keep the text within the width, or the copy would overrun
      // the buffer.
      std::vector<uint8_t> buf(b.width, 0);
      std::string t = CutMb(typed, b.width);
      std::memcpy(buf.data(), t.data(), t.size());
      if (std::memcmp(buf.data(), f, b.width) == 0) return e;  // the same name keeps the selection
      std::memcpy(f, buf.data(), b.width);
      e.stored = true;
      ClearSelection(set, b.id, e);
      return e;
    }
    case K::VolumeName: {
      std::string t = CutMb(typed, b.width);
      while (t.size() < 4) t += ' ';
      PutFieldText(f, b.width, t);
      e.stored = true;
      return e;
    }
    case K::DataName: {
      // Name and label share their bytes: "(" name ")" NUL-ended in the label's 11.
      std::string name = CutMb(typed, 8);
      PutFieldText(Bytes(prm) + kLabelOffset, 11, "(" + name + ")");
      e.stored = true;
      e.reload.push_back(5103);
      return e;
    }
    case K::Path:
      // A path keeps its NUL: 255 bytes at most.
      PutFieldText(f, b.width - 1u, typed);
      // This byte lies outside the range given to PutFieldText, so it is set separately.
      f[b.width - 1] = 0;
      e.stored = true;
      return e;
    case K::String:
      // NUL-ended: the field keeps its last byte for the NUL.
      PutFieldText(f, b.width, CutMb(typed, b.width - 1u));
      e.stored = true;
      return e;
    case K::Fixed: case K::SheetEdit: case K::TableEdit:
      PutFieldText(f, b.width, typed);
      e.stored = true;
      // The list and its editable twin show the same bytes, so the list must be reloaded after
      // typing.
      if (b.kind == K::SheetEdit) e.reload.push_back(6204);
      if (b.kind == K::TableEdit) e.reload.push_back(6300);
      return e;
    // Drives, lists, radio buttons and checks have their own store functions; here they leave the
    // block alone and report nothing stored.
    default:
      return e;
  }
}

void StoreDrive(qbnprm_s& prm, const Binding& b, int32_t deviceCode, int32_t position) {
  SetInt(prm, b.offset, 2, deviceCode);
  SetInt(prm, b.posOffset, 2, position);
}

// An index of -1 is kept as 0xFF, which ShowKanjiIndex reads back as -1.
void StoreKanjiIndex(qbnprm_s& prm, int32_t index) { prm.KC = static_cast<uint8_t>(index); }

StoreEffect StoreList(qbnprm_s& prm, const Binding& b, int32_t sel, int32_t count, const std::string& text) {
  StoreEffect e;
  uint8_t* f = Bytes(prm) + b.offset;
  if (b.kind != K::SheetList && b.kind != K::TableList) return e;
  // The editable twin is reloaded even when nothing is stored below.
  e.reload.push_back(b.kind == K::SheetList ? 6205 : 6301);
  if (sel == 0) {
    // A list with a single entry holds just the field's own text, not the all-entry, so choosing
    // it changes nothing.
    if (count <= 1) return e;
    // Writes the pattern IsAllEntry tests for: 0x01 followed by zeros.
    std::memset(f, 0, b.width);
    f[0] = 0x01;
    prm.multiFile = 1;
    e.stored = true;
    return e;
  }
  prm.multiFile = 0;
  PutFieldText(f, b.width, text);
  e.stored = true;
  return e;
}

void StoreViewer(qbnprm_s& prm, int32_t sel, const int32_t kinds[4]) {
  // Cleared first, so entry 0 or a position past the offered kinds leaves 0. With kinds {1, 0, 3,
  // 4}, position 2 stores 3.
  prm.SHELL = 0;
  int32_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (kinds[i] == 0) continue;
    if (++pos == sel) prm.SHELL = kinds[i];
  }
}

StoreEffect StoreRadio(qbnprm_s& prm, uint32_t id, bool on) {
  StoreEffect e;
  const Binding* b = FindBinding(id);
  const RadioGroup* g = RadioGroupOf(id);
  // A button going off is ignored, since the button that goes on in its group writes the shared
  // field.
  if (!b || !g || !on) return e;
  SetInt(prm, g->offset, g->width, g->values[b->shown]);
  e.stored = true;
  // A new workbook, database or document type changes the PC file's extension.
  e.completePcName = g->offset == 557 || g->offset == 1144 || g->offset == 2561 || g->offset == 1764;
  return e;
}

StoreEffect StoreCheck(qbnprm_s& prm, const Binding& b, bool on) {
  StoreEffect e;
  if (b.kind != K::Check) return e;
  Bytes(prm)[b.offset] = on ? 1 : 0;
  e.stored = true;
  if (b.id == 11322) e.reload.push_back(11322);
  return e;
}

}  // namespace pages
