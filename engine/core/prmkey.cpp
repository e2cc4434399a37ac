// Macro parameter keys and the macro entry points: single values set by key, selection
// lists between "@PRM_BEGIN" and "@PRM_END", input boxes, and the start of the job.
#include "engine/core/prmkey.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/pathutil.h"
#include "engine/core/engine_state.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"

namespace xfm {

// Offset and width are bytes within the block the row names, so they must follow any change of the
// block layouts. A non-zero id on a field row is what SetInput collects for the input box, and
// zero keeps the field out of it. On command rows the id is the command's own number, 1 to 5.
const PrmKey g_PrmKey[] = {
    {"ID", kKeyMain, 12, 2, 5000, kValDrive},
    {"IF", kKeyMain, 14, 18, 5001, kValText},
    {"IR", kKeyMain, 32, 2, 5003, kValNumber},
    {"IB", kKeyMain, 34, 2, 5004, kValNumber},
    {"KC", kKeyMain, 36, 1, 5002, kValNumber},
    {"MF", kKeyMain, 37, 256, 6000, kValText},
    {"FF", kKeyMain, 293, 256, 6001, kValText},
    {"SR", kKeyMain, 549, 4, 10100, kValNumber},
    {"ER", kKeyMain, 553, 4, 10101, kValNumber},
    {"WJ", kKeyMain, 557, 1, 6100, kValNumber},
    {"DQ", kKeyMain, 558, 1, 6600, kValNumber},
    {"SP", kKeyMain, 559, 1, 6612, kValNumber},
    {"CH", kKeyMain, 560, 1, 6606, kValNumber},
    {"CL", kKeyMain, 561, 1, 6610, kValNumber},
    {"ES", kKeyMain, 562, 1, 6604, kValNumber},
    {"MR", kKeyMain, 563, 2, 6700, kValNumber},
    {"DC", kKeyMain, 565, 1, 9003, kValNumber},
    {"DD", kKeyMain, 566, 1, 9005, kValNumber},
    {"CD", kKeyMain, 567, 2, 5005, kValDrive},
    {"CF", kKeyMain, 569, 18, 5006, kValText},
    {"RC", kKeyMain, 588, 4, 9008, kValNumber},
    {"NF", kKeyMain, 592, 18, 9007, kValText},
    {"SL", kKeyMain, 610, 1, 9009, kValNumber},
    {"VI", kKeyMain, 611, 6, 9014, kValText},
    {"OI", kKeyMain, 617, 14, 9015, kValText},
    {"SV", kKeyMain, 631, 1, 6602, kValNumber},
    {"EV", kKeyMain, 1144, 1, 6202, kValNumber},
    {"AV", kKeyMain, 2561, 1, 6304, kValNumber},
    {"GF", kKeyMain, 1145, 256, 0, kValText},
    {"GC", kKeyMain, 1401, 1, 0, kValNumber},
    {"GM", kKeyMain, 1402, 1, 0, kValNumber},
    {"TM", kKeyMain, 1404, 1, 9001, kValNumber},
    {"MIF", kKeyMain, 1405, 256, 5500, kValText},
    {"MIR", kKeyMain, 1661, 2, 5506, kValNumber},
    {"MIB", kKeyMain, 1663, 2, 5507, kValNumber},
    {"TSR", kKeyMain, 1665, 4, 0, kValNumber},
    {"BR", kKeyMain, 1669, 4, 0, kValNumber},
    {"FD", kKeyMain, 1673, 2, 5100, kValDrive},
    {"DN", kKeyMain, 1675, 9, 5101, kValText},
    {"PD", kKeyMain, 1684, 2, 5102, kValDrive},
    {"PV", kKeyMain, 1697, 1, 5201, kValNumber},
    {"KM", kKeyMain, 1698, 1, 5203, kValNumber},
    {"MK", kKeyMain, 1699, 1, 5205, kValNumber},
    {"WD", kKeyMain, 1700, 2, 6103, kValNumber},
    {"SN", kKeyMain, 1702, 32, 6205, kValText},
    {"SH", kKeyMain, 1734, 8, 10104, kValText},
    {"SO", kKeyMain, 1742, 8, 10105, kValText},
    {"HS", kKeyMain, 1750, 1, 10102, kValNumber},
    {"BD", kKeyMain, 1751, 2, 5300, kValDrive},
    {"BN", kKeyMain, 1753, 11, 5301, kValText},
    {"JV", kKeyMain, 1764, 1, 6400, kValNumber},
    {"AS", kKeyMain, 1765, 1, 6802, kValNumber},
    {"KP", kKeyMain, 1766, 1, 6804, kValNumber},
    {"KI", kKeyMain, 1767, 1, 5304, kValNumber},
    {"CC", kKeyMain, 1768, 1, 6806, kValNumber},
    {"PS", kKeyMain, 1769, 1, 6808, kValNumber},
    {"PH", kKeyMain, 1770, 1, 6813, kValNumber},
    {"IH", kKeyMain, 1771, 1, 6815, kValNumber},
    {"MG", kKeyMain, 1772, 1, 6817, kValNumber},
    {"PL", kKeyMain, 1773, 1, 6818, kValNumber},
    {"TS", kKeyMain, 1774, 1, 6819, kValNumber},
    {"LS", kKeyMain, 1775, 1, 6820, kValNumber},
    {"VN", kKeyMain, 1776, 5, 0, kValText},
    {"HK", kKeyMain, 1781, 1, 5302, kValNumber},
    {"WV", kKeyMain, 1782, 1, 5308, kValNumber},
    {"SF", kKeyMain, 1783, 8, 5400, kValText},
    {"SM", kKeyMain, 1791, 8, 5401, kValText},
    {"BF", kKeyMain, 1799, 8, 5402, kValText},
    {"TT", kKeyMain, 1807, 2, 5408, kValNumber},
    {"SC", kKeyMain, 1809, 4, 9016, kValNumber},
    {"SS", kKeyMain, 1813, 4, 9017, kValNumber},
    {"FT", kKeyMain, 1817, 1, 9018, kValNumber},
    {"TBL", kKeyMain, 1818, 65, 6301, kValText},
    {"MDN", kKeyMain, 1883, 256, 5503, kValText},
    {"DM", kKeyMain, 2144, 1, 10106, kValNumber},
    {"SHELL", kKeyMain, 2493, 4, 10112, kValNumber},
    {"LOG", kKeyMain, 2818, 256, 0, kValText},
    {"DSP", kKeyMain, 2147, 1, 0, kValNumber},
    {"PG", kKeyMain, 2139, 4, 0, kValNumber},
    // Fields the main program's pages leave alone but automatic-conversion records and
    // macros name; without these rows those keys were refused.
    {"MP", kKeyMain, 632, 256, 0, kValText},
    {"MN", kKeyMain, 888, 256, 0, kValText},
    {"LM", kKeyMain, 1403, 1, 0, kValNumber},
    {"PDN", kKeyMain, 1686, 11, 0, kValText},
    // The target lengths of the year-2000 rewrite, which written macros set.
    {"IR2", kKeyMain, 3081, 2, 0, kValNumber},
    {"IB2", kKeyMain, 3083, 2, 0, kValNumber},
    {"IBMFLG", kKeyOpt, 0, 1, 0, kValFlag},
    {"FATJIS", kKeyOpt, 1, 1, 0, kValFlag},
    {"FAT256", kKeyOpt, 2, 1, 0, kValFlag},
    {"DKCHG", kKeyOpt, 4, 1, 0, kValFlag},
    {"IBM_RECSIZ", kKeyOpt, 7, 2, 0, kValNumber},
    {"IBM_BLKSIZ", kKeyOpt, 9, 2, 0, kValNumber},
    {"SKIP_SCT", kKeyOpt, 11, 2, 0, kValNumber},
    {"PTOS_HDD", kKeyOpt, 23, 1, 0, kValFlag},
    {"HDD_NO", kKeyOpt, 24, 2, 0, kValNumber},
    {"EOFWRT", kKeyOpt, 28, 1, 0, kValFlag},
    {"DCOD", kKeyOpt, 30, 1, 0, kValFlag},
    {"ITYPE", kKeyOpt, 32, 1, 0, kValFlag},
    {"TRKFLG", kKeyOpt, 33, 1, 0, kValFlag},
    {"CLDFLG", kKeyOpt, 34, 1, 0, kValFlag},
    {"MSG", kKeyOpt, 59, 4, 0, kValNumber},
    {"AD2000", kKeyOpt, 67, 1, 0, kValNumber},
    {"ADYY", kKeyOpt, 68, 2, 0, kValNumber},
    {"ADYY1900", kKeyOpt, 70, 2, 0, kValNumber},
    {"BEGIN", kKeyNone, 0, 0, 1, kValCommand},
    {"END", kKeyNone, 0, 0, 2, kValCommand},
    {"DIALOG", kKeyNone, 0, 0, 3, kValCommand},
    {"@PRM_BEGIN", kKeyNone, 0, 0, 4, kValCommand},
    {"@PRM_END", kKeyNone, 0, 0, 5, kValCommand},
    {nullptr, kKeyNone, 0, 0, 0, kValCommand},
};

// Folds only a-z before comparing, so "mif" finds the row "MIF". The result points into the static
// table and is not to be freed.
const PrmKey* FindPrmKey(const char* key) {
  if (!key) return nullptr;
  std::string k(key);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  // The loop ends at the row with a null key, so that row has to stay last.
  for (const PrmKey* r = g_PrmKey; r->key; ++r)
    if (k == r->key) return r;
  return nullptr;
}

// The pointer leads straight into the shared engine state, so a write through it changes the
// current parameters at once. At most row.width bytes may be written there.
uint8_t* PrmKeyField(const PrmKey& row) {
  EngineState& s = St();
  if (row.block == kKeyMain) return reinterpret_cast<uint8_t*>(&s.own.prm) + row.offset;
  if (row.block == kKeyOpt) return reinterpret_cast<uint8_t*>(&s.own.opt) + row.offset;
  return nullptr;
}

}  // namespace xfm

using namespace xfm;

namespace {

// Stores the number low byte first and drops what does not fit the width: 300 (0x12C) in a
// one-byte field leaves 0x2C, which is 44. The bound of 8 keeps the shift below 64 bits, and bytes
// beyond it stay zero.
void StoreNumber(const PrmKey& row, int64_t v) {
  uint8_t* f = PrmKeyField(row);
  if (!f) return;
  std::memset(f, 0, row.width);
  for (int b = 0; b < row.width && b < 8; ++b) f[b] = uint8_t(uint64_t(v) >> (8 * b));
}

// A whole decimal number, or nothing.
bool ParseDecimal(const char* text, int64_t* v) {
  // Empty text is refused here because strtoll would accept it as 0.
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(text, &end, 10);
  // An overflow sets errno and trailing characters leave end before the closing zero, so "12a" is
  // refused. *v is written only on success.
  if (errno || *end) return false;
  *v = n;
  return true;
}

// The blocks and the three counters are reset together, because each counter is the index of the
// next free slot in its list.
void ClearLists(EngineState& s) {
  std::memset(&s.own.fil, 0, sizeof s.own.fil);
  std::memset(&s.own.lfsel, 0, sizeof s.own.lfsel);
  std::memset(&s.own.lwsel, 0, sizeof s.own.lwsel);
  s.filAdded = s.lfAdded = s.lwAdded = 0;
}

// Appends the value just stored to its selection list; false when the list is full.
bool AppendToList(EngineState& s, const std::string& key) {
  // Takes the value from the parameter block and not from an argument, so SetString must have
  // stored the field before it calls this.
  qbnprm_s& p = s.own.prm;
  if (key == "IF" || key == "SM" || key == "BF") {
    if (s.filAdded >= kFilNames) return false;
    char* slot = s.own.fil.name[s.filAdded];
    // The whole 17 bytes are cleared first because SM and BF fill only 8 of them, and the rest
    // must not keep an older name.
    std::memset(slot, 0, 17);
    if (key == "IF") std::memcpy(slot, p.IF, 17);
    else std::memcpy(slot, key == "SM" ? p.SM : p.BF, 8);
    s.own.fil.sel[s.filAdded] = '1';
    // Total and selected count move together, since each entry added here is also marked as
    // selected. The first entry goes to slot 0 and leaves both counts at 1.
    s.own.fil.count = s.own.fil.selCount = ++s.filAdded;
  } else if (key == "DN") {
    if (s.lfAdded >= kLfEntries) return false;
    lfselent_s& e = s.own.lfsel.ent[s.lfAdded];
    std::memcpy(e.name, p.DN, sizeof e.name);
    e.selected = 1;
    s.own.lfsel.count = s.own.lfsel.selCount = ++s.lfAdded;
  } else if (key == "BN") {
    if (s.lwAdded >= kLwEntries) return false;
    lwselent_s& e = s.own.lwsel.ent[s.lwAdded];
    std::memcpy(e.name, p.BN, sizeof e.name);
    e.selected = 1;
    s.own.lwsel.count = s.own.lwsel.selCount = ++s.lwAdded;
  }
  return true;
}

// Must name the same keys as the branches of AppendToList. A key listed only here would be
// reported as added without entering a list.
bool IsListKey(const std::string& k) {
  return k == "IF" || k == "SM" || k == "BF" || k == "DN" || k == "BN";
}

// Gives XfmMessage the signed signature that the Message slot of the host structure takes.
int32_t MessageSlot(int32_t n) { return static_cast<int32_t>(XfmMessage(static_cast<uint32_t>(n))); }

}  // namespace

extern "C" {

// Returns 0 only for an unknown key. A command key has no field and still gives 1. A null value or
// a length of zero or less clears the field.
int32_t SetData(const char* key, const void* value, int32_t length) {
  const PrmKey* row = FindPrmKey(key);
  if (!row) return 0;
  uint8_t* f = PrmKeyField(*row);
  if (!f) return 1;
  std::memset(f, 0, row->width);
  // The field was zeroed first, so a shorter value is padded with zeros. A longer one is cut at
  // the width, which leaves no closing zero.
  if (value && length > 0) std::memcpy(f, value, std::min<size_t>(size_t(length), row->width));
  return 1;
}

// Handles the two list commands first, then stores the text as the row's value kind asks, and last
// updates the selection lists. The result is 0 for an unknown key or a full list, otherwise 1.
int32_t SetString(const char* key, const char* text) {
  EngineState& s = St();
  const PrmKey* row = FindPrmKey(key);
  if (!row) return 0;
  // The table's spelling is used from here on, so the comparisons below work for a key given in
  // lower case.
  const std::string k = row->key;
  if (k == "@PRM_BEGIN") {
    ClearLists(s);
    s.listMode = true;
    return 1;
  }
  if (k == "@PRM_END") {
    s.listMode = false;
    return 1;
  }
  std::string t = text ? text : "";
  // An empty SN or TBL becomes the single byte 1 when PG is not an export job. PG is looked at in
  // this call, so it has to be set before these two keys.
  if ((k == "SN" || k == "TBL") && t.empty() && !JobIsExport(s.own.prm.PG)) t.assign(1, '\x01');
  uint8_t* f = PrmKeyField(*row);
  if (f) {
    int64_t v = 0;
    switch (row->value) {
      case kValText:
        PutField(reinterpret_cast<char*>(f), row->width, t);
        break;
      // Text that is no whole number is stored as its characters, cut to the width: "ABC" for the
      // one-byte SL leaves 'A'.
      case kValNumber:
        // A number given as text is stored as the number, as SetNumeric stores it.
        if (ParseDecimal(t.c_str(), &v)) StoreNumber(*row, v);
        else SetData(k.c_str(), t.c_str(), int32_t(t.size() + 1));
        break;
      case kValFlag:
        // Only the first character counts, so "1" stores 0x31 and empty text stores a zero byte.
        std::memset(f, 0, row->width);
        f[0] = uint8_t(t.empty() ? 0 : t[0]);
        break;
      // A drive may be given as its decimal code or as a name, which NameToDevNo turns into the
      // code.
      case kValDrive:
        if (ParseDecimal(t.c_str(), &v)) StoreNumber(*row, v);
        else StoreNumber(*row, NameToDevNo(t.c_str()));
        break;
      case kValCommand:
        break;
    }
  }
  if (IsListKey(k)) {
    if (s.listMode) {
      // When the list is full the call reports 0, but the field itself already holds the new
      // value.
      if (!AppendToList(s, k)) return 0;
    } else {
      // Outside a list a single value replaces the selection, so entries from an earlier list are
      // dropped.
      ClearLists(s);
    }
  }
  return 1;
}

// Flags from 0 to 9 turn into digits, so 1 is stored as 0x31. Other values go through SetData as
// four bytes.
int32_t SetNumeric(const char* key, int32_t value) {
  const PrmKey* row = FindPrmKey(key);
  if (!row) return 0;
  // A character flag set by number holds its digit character.
  if (row->value == kValFlag && value >= 0 && value <= 9) {
    char c = char('0' + value);
    return SetData(key, &c, 1);
  }
  // Low byte first, so the cut in SetData keeps the low part: 0x1234 in a two-byte field is stored
  // as 34 12.
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return SetData(key, b, 4);
}

// Works as a small state machine kept between calls: 0 is idle, 1 collects ids after BEGIN, 2 runs
// the input box and 3 runs DIALOG. BEGIN, IF, IR, END collects 5001 and 5003 and runs at END,
// while IF alone runs at once. Calls that only collect return 0.
uint32_t SetInput(const char* key) {
  EngineState& s = St();
  const PrmKey* row = FindPrmKey(key);
  if (!row || row->id == 0) return 0;
  const bool command = row->value == kValCommand;
  auto append = [&s](uint32_t id) {
    // The last id slot stays zero: it ends the list for the main program.
    if (s.inputCount < 511) s.input[s.inputCount++] = id;
  };
  if (s.inputState == 0) {
    // The ids of the previous request are wiped before a new one starts, so DIALOG runs with an
    // empty list.
    std::memset(s.input, 0, sizeof s.input);
    s.inputCount = 0;
    if (command && row->id == 3) s.inputState = 3;
    else if (command && row->id == 1) s.inputState = 1;
    else if (!command) {
      append(row->id);
      s.inputState = 2;
    }
  } else if (s.inputState == 1) {
    // While collecting, commands other than END are ignored and leave the state at 1.
    if (command && row->id == 2) s.inputState = 2;
    else if (!command) append(row->id);
  }
  if (s.inputState == 2) {
    // The state goes back to idle before the run, so the next call starts a new request whatever
    // this one returns.
    s.inputState = 0;
    return RunInMain(0x21000000u, true);
  }
  if (s.inputState == 3) {
    s.inputState = 0;
    return RunInMain(0x22000000u, true);
  }
  return 0;
}

// Chooses who runs the job in PG: the main program, UtilityDLL or ConvertDLL. Codes with the top
// bit set are conversions, and the 0x06 group holds the utilities.
uint32_t ParamConvertDLL() {
  EngineState& s = St();
  const uint32_t c = s.own.prm.PG;
  // Splits the code into its group and its last byte: 0x81100009 gives 0x81100000 and 9.
  const uint32_t fd = c & 0xFF100000u, low = c & 0xFF;
  uint32_t r;
  if (!(c & 0x80000000u) && fd != 0x06000000u) {
    r = RunInMain(c, true);
  } else if (fd == 0x06000000u && (low == 0x21 || low == 0x22 || low == 0x23 || low == 0x41 ||
                                   low == 0x42 || low == 0x61 || low == 0x62)) {
    // These seven utility codes go to the main program whatever DSP holds.
    r = RunInMain(c, true);
  } else if (s.own.prm.DSP == 0) {
    // With DSP zero the job runs here in the engine. The host gets pointers to the engine's own
    // blocks, so changes the job makes to them stay in the shared state.
    tagSCRIPTAPIPRM host = {};
    host.Message = MessageSlot;
    host.prm = &s.own.prm;
    host.opt = &s.own.opt;
    host.lwsel = &s.own.lwsel;
    host.lfsel = &s.own.lfsel;
    host.fil = &s.own.fil;
    if (!(c & 0x80000000u)) {
      r = UtilityDLL(&host);
    } else {
      // The list object is local to this branch and host.list points at it, so it must live until
      // ConvertDLL returns.
      CConvList list(&s.own.prm, &s.own.opt, &s.own.fil, &s.own.lfsel, &s.own.lwsel);
      host.list = &list;
      r = ConvertDLL(&host);
    }
  } else {
    // With DSP set, the main program is asked for code 0x19000000 instead of the job code, which
    // stays in PG.
    r = RunInMain(0x19000000u, true);
  }
  // Result 84 is reported to the caller as 0, and other results pass unchanged.
  return r == 84 ? 0 : r;
}

}  // extern "C"
