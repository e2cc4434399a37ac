/*
 * Works out the text a field takes when the focus leaves it, and builds the PC file name from the
 * host name and the format in the job code. LeaveFieldText sorts an id into number, name or path
 * and applies that group's rules; CompletePcFileName handles the fuller completion of the PC file
 * name. Both read earlier values from the parameter block, so they must run before the new text is
 * stored there. They also write to it: the multiple-files flag, the remembered extensions and MF.
 */
#include "app/shell/pages/fieldrules.h"

#include <cstring>

#include "app/shell/pages/binding.h"
#include "app/shell/pages/fieldtext.h"
#include "common/pathutil.h"

namespace pages {
namespace {

constexpr size_t kMaxPath = 255;  // a path keeps its NUL in a 256-byte field

struct Parts {
  std::string drive, dir, name, ext;
};

// SplitPath hands over four arrays that the caller owns; they are copied into strings and then
// released with delete[].
std::optional<Parts> Split(const std::string& path) {
  char *d = nullptr, *di = nullptr, *n = nullptr, *e = nullptr;
  if (!SplitPath(path.c_str(), &d, &di, &n, &e)) return std::nullopt;
  Parts p{d, di, n, e};
  delete[] d;
  delete[] di;
  delete[] n;
  delete[] e;
  return p;
}

// True when the text has no file name yet: empty, "C:" or "C:\DATA\", but not "C:\DATA".
bool EndsOpen(const std::string& t) { return t.empty() || EndsWithChar(t, '\\') || EndsWithChar(t, ':'); }

// Gives the value still stored in the block, which serves as the previous path while the new text
// is being worked on.
std::string FieldOf(const qbnprm_s& prm, uint32_t id) {
  const Binding* b = FindBinding(id);
  return b ? ShowText(prm, *b) : std::string();
}

}  // namespace

// These widths must equal the `shown` column of the binding table, or a number would shift between
// leaving the field and reloading it. LeaveFieldText takes 0 to mean that the id is no number
// field.
int NumberFieldWidth(uint32_t id) {
  switch (id) {
    case 5003: case 5004: case 5506: case 5507: case 5509: case 5510: case 6700: case 12200: case 12201:
      return 4;
    case 9008: case 10100: case 10101: case 11400: case 11401:
      return 6;
    case 9016: case 9017:
      return 5;
    case 6817: case 6818: case 6819: case 6820:
      return 2;
    default:
      return 0;
  }
}

// Matches the table's ids of kinds SelName, String, Fixed, VolumeName and DataName; a new row of
// these kinds needs its id here to be capitalised.
bool IsNameField(uint32_t id) {
  switch (id) {
    case 5001: case 5006: case 5101: case 5301: case 5400: case 5401: case 5402: case 9007:
    case 9014: case 9015: case 10104: case 10105: case 11500: case 11700:
      return true;
    default:
      return false;
  }
}

bool IsPathField(uint32_t id) {
  switch (id) {
    case 6000: case 5500: case 5503: case 5508: case 6001: case 11301: case 11321:
      return true;
    default:
      return false;
  }
}

std::optional<std::string> PathWithPreviousFolder(const std::string& text, const std::string& previous) {
  if (text.empty()) return std::nullopt;
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') return std::nullopt;
  if (text.size() >= 2 && text[1] == ':') return std::nullopt;  // a full path with its drive
  auto prev = Split(previous);
  auto typed = Split(text);
  if (!prev || !typed) return std::nullopt;
  // The folder of the typed text is dropped: with previous "C:\DATA\OLD.TXT", both "new.txt" and
  // "SUB\new.txt" become "C:\DATA\new.txt".
  std::string r = prev->drive + prev->dir + typed->name + typed->ext;
  if (r.size() > kMaxPath) return std::nullopt;
  return r;
}

// The slots do not follow the format order: 5 and 6 are swapped, and so are 7 and 8. The pointer
// leads into the block, so writing through it changes the remembered extension.
char* RememberedExt(qbnprm_s& prm, uint32_t format) {
  switch (format) {
    case 5: return prm.pcExt[1];  // 2431
    case 6: return prm.pcExt[0];  // 2420
    case 7: return prm.pcExt[3];  // 2453
    case 8: return prm.pcExt[2];  // 2442
    case 9: return prm.pcExt[4];  // 2464
    default: return nullptr;
  }
}

std::optional<std::string> LeaveFieldText(uint32_t id, const std::string& text, qbnprm_s& prm) {
  // Text that is no number becomes a right-aligned 0. Number and name fields get a text back even
  // when it equals what was typed.
  if (int w = NumberFieldWidth(id)) return FormatNumber(ParseNumber(text), w);
  if (IsNameField(id)) return TrimRightBlanks(UpperSingle(text));
  if (!IsPathField(id)) return std::nullopt;

  std::string t = text;
  bool changed = false;
  if (auto p = PathWithPreviousFolder(t, FieldOf(prm, id))) {
    t = *p;
    changed = true;
  }
  if (id == 6000) return changed ? std::optional<std::string>(t) : std::nullopt;

  // With "C:\OUT\" typed and "C:\PC\REPORT.xls" in MF, the result is "C:\OUT\REPORT.txt"; a
  // wildcard in MF gives "C:\OUT\*.txt" instead.
  if (id == 5500 && EndsOpen(t)) {
    std::string mf = FieldString(prm.MF, sizeof prm.MF);
    std::string base = "*";
    if (!IsWildPath(mf.c_str())) {
      auto m = Split(mf);
      base = m ? m->name : std::string();
    }
    std::string named = t + base + ".txt";
    if (named.size() > kMaxPath) {
      // No room for the name: the folder stays as typed.
      prm.multiFile = IsWildPath(t.c_str()) ? 1 : 0;
      return changed ? std::optional<std::string>(t) : std::nullopt;
    }
    t = named;
    changed = true;
  }
  if (auto p = Split(t)) {
    std::string ext = p->ext;
    if (id == 6001) {
      std::string up = UpperSingle(ext);
      if (up != ".FLD" && up != ".MLT") ext = ".fld";
    } else if (id == 11301) {
      ext = ".mcr";
    }
    // A path without a file name is emptied, so a bare folder does not stay in these fields. A
    // result over 255 bytes is dropped and the text stays as it was.
    std::string r = p->name.empty() ? std::string() : p->drive + p->dir + p->name + ext;
    if (r.size() <= kMaxPath && r != t) {
      t = r;
      changed = true;
    }
  }
  // Tested on the finished text, so a "*" added above counts as well.
  if (id == 5500) prm.multiFile = IsWildPath(t.c_str()) ? 1 : 0;
  return changed ? std::optional<std::string>(t) : std::nullopt;
}

std::optional<std::string> CompletePcFileName(qbnprm_s& prm, const optprm_s& opt, uint32_t jobCode,
                                              bool force, const std::string& text) {
  std::string t = CutMb(text, 511);
  // Splits the job code: 0x84100002 gives fd 0x84100000, which picks BN as the base name, and
  // format 2, which picks ".xls".
  const uint32_t fd = jobCode & 0xFF100000u;
  const uint32_t format = jobCode & 0xFFu;
  if (EndsOpen(t)) {
    std::string base;
    if (opt.IBMFLG == '1') {
      if (fd == 0x84100000u) {
        base = FieldString(prm.BN, sizeof prm.BN);
      } else if (auto m = Split(FieldString(prm.MIF, sizeof prm.MIF))) {
        base = m->name;
      }
    } else if (fd == 0x82100000u) {
      base = FieldString(prm.DN, sizeof prm.DN);
    } else if (fd == 0x81100000u || fd == 0x83100000u) {
      base = FieldString(prm.IF, sizeof prm.IF);
    } else if (fd == 0x84100000u) {
      base = FieldString(prm.BN, sizeof prm.BN);
    } else if (fd == 0x85100000u) {
      if (format == 13) base = FieldString(prm.SM, sizeof prm.SM);
      if (format == 14) base = FieldString(prm.BF, sizeof prm.BF);
    }
    t += TrimRightBlanks(base);
  }
  // Still open means no base name was found, so the completion ends with MF untouched.
  if (EndsOpen(t)) return std::nullopt;
  auto p = Split(t);
  if (!p) return std::nullopt;
  if (p->drive.empty()) p->drive = t.substr(0, 2);  // a network path
  std::string stem = p->drive + p->dir + p->name;
  std::string typed = CutMb(p->ext, 10);
  std::string typedUp = UpperSingle(typed);
  const bool toPc = (jobCode & 0x00100000u) != 0;

  std::string ext = typed;
  switch (format) {
    case 1:
      // With bit 0x00100000 clear, a typed extension of this family is kept. Otherwise WJ decides,
      // 3 giving ".wj3", and a value outside 1 to 3 leaves the typed extension.
      if (!toPc && typedUp.compare(0, 3, ".WJ") == 0) break;
      if (prm.WJ >= 1 && prm.WJ <= 3) ext = std::string(".wj") + static_cast<char>('0' + prm.WJ);
      break;
    case 2: ext = ".xls"; break;
    case 3: ext = ".mdb"; break;
    case 4: ext = ".dbf"; break;
    case 5: case 6: case 7: case 8: case 9: {
      char* mem = RememberedExt(prm, format);
      std::string remembered = FieldString(mem, 11);
      remembered = CutMb(remembered, 10);
      // Without a typed extension, or when forced, the remembered one is used; otherwise the typed
      // one wins and replaces it. A lone "." asks for no extension, and that is remembered too.
      if (force || typed.empty()) {
        ext = remembered;
      } else {
        ext = typed == "." ? std::string() : typed;
        if (ext != remembered) PutFieldText(mem, 11, CutMb(ext, 10));
      }
      break;
    }
    case 10: {
      static const char* const kJv[] = {".jxw", ".jsw", ".jaw", ".jbw", ".jfw"};
      if (!toPc && typedUp.compare(0, 2, ".J") == 0) break;
      if (prm.JV >= 1 && prm.JV <= 5) ext = kJv[prm.JV - 1];
      break;
    }
    case 11: case 12: ext = ".rtf"; break;
    default: break;
  }
  std::string r = stem + ext;
  // If the completed path is too long, the text as it was passed in is used instead.
  if (r.size() > kMaxPath) r = text;
  if (r.size() > kMaxPath) return std::nullopt;  // MF never takes a path it cannot end
  r = CutMb(r, kMaxPath);  // what MF holds: no half character at the end
  PutFieldText(prm.MF, sizeof prm.MF, r);
  return r;
}

}  // namespace pages
