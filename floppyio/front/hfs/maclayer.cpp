/*
 * Turns Mac catalog data into forms Windows can show and store, and maps file types between the
 * two systems. Dates travel as seconds since 1904 and become fixed-width text, from which the
 * listing entries take eight characters. Windows names, segment names and descriptions are cut
 * with Shift-JIS in mind, so a two-byte character is kept or dropped whole. MacInfo::Load has to
 * run before the lookups: it parses the MACINFO texts, merges them by version and fills user_ and
 * auto_, from which WinFileExt and MacFileType answer. The Word and Excel classifiers are pointers
 * shared by all MacInfo objects.
 */
#include "floppyio/front/hfs/maclayer.h"

#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "docbridge/docbridge.h"

namespace hfs {
namespace {

// The lead byte ranges of Shift-JIS. The gap from 0xA0 to 0xDF holds the one-byte katakana, so
// those bytes count as whole characters.
bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The century rule is not needed: 2000 is a leap year, and 32 bits of seconds from 1904 run out in
// 2040, before 2100.
bool Leap(int y) { return y % 4 == 0; }  // 1904-2040: every fourth year

// m counts from 1 and must stay within 1 to 12, as it indexes the table directly.
int MonthDays(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Removes the padding of a list field: "DOC  " gives "DOC". Without a blank, find returns npos and
// substr keeps the whole text; a leading blank gives an empty result.
std::string UpToBlank(const std::string& s, size_t max) {
  size_t e = s.find(' ');
  std::string r = s.substr(0, e);
  return r.substr(0, max);
}

ContentClassFn g_word = wrdVerChk;
ContentClassFn g_excel = exclVerChk;

}  // namespace

// Counts whole days first and adds the time at the end, in 64 bits until the final cast, so a date
// past the 32-bit range wraps. Month and day count from 1: 1904-01-02 00:00:00 has one full day
// behind it and gives 86400.
uint32_t MacDateFromLocal(int year, int month, int day, int hour, int minute, int second) {
  uint64_t days = 0;
  for (int y = 1904; y < year; ++y) days += Leap(y) ? 366 : 365;
  for (int m = 1; m < month; ++m) days += static_cast<uint64_t>(MonthDays(year, m));
  days += static_cast<uint64_t>(day - 1);
  return static_cast<uint32_t>(days * 86400 + static_cast<uint64_t>(hour) * 3600 +
                               static_cast<uint64_t>(minute) * 60 + static_cast<uint64_t>(second));
}

uint32_t MacNow() {
  sysclock::LocalTime t = sysclock::Now();
  return MacDateFromLocal(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The inverse of the day count in MacDateFromLocal; the time of day is dropped by the division.
// Day 366 stays in cycle 0, uses up the 366 days of 1904 and gives "1905/01/01 ". Callers cut this
// text by position, so the widths of its fields must not change.
std::string MacDateText(uint32_t macDate) {
  uint32_t days = macDate / 86400;
  int year = 1904;
  // Four-year cycles whose first year has 366 days.
  year += static_cast<int>(days / 1461) * 4;
  days %= 1461;
  // Fewer than 1461 days are left here, so the year moves on by three at most.
  while (days >= static_cast<uint32_t>(Leap(year) ? 366 : 365)) {
    days -= Leap(year) ? 366 : 365;
    ++year;
  }
  int month = 1;
  while (days >= static_cast<uint32_t>(MonthDays(year, month))) {
    days -= static_cast<uint32_t>(MonthDays(year, month));
    ++month;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d ", year % 10000, month, static_cast<int>(days) + 1);
  return buf;
}

// Works in a fixed order: copy up to 31 bytes with replacements, handle an empty name, trim
// blanks, then rewrite names made only of dots. The dots come last because trimming can expose
// them: " .. " first becomes ".." and then "__".
void MakeWindowsName(const char* macName, char* out) {
  const auto* s = reinterpret_cast<const uint8_t*>(macName);
  std::string r;
  for (size_t i = 0; s[i];) {
    if (IsLead(s[i]) && s[i + 1]) {
      // Two-byte characters are copied unchecked, because a trail byte may equal 0x5C, the
      // backslash, without being one. With 30 bytes held, a two-byte character would make 32, so
      // the name ends there.
      if (r.size() + 2 > 31) break;
      r.push_back(static_cast<char>(s[i]));
      r.push_back(static_cast<char>(s[i + 1]));
      i += 2;
      continue;
    }
    if (r.size() + 1 > 31) break;
    // c is never 0 here, since the loop stops at the terminator; strchr would find a 0 in its own
    // text and report a match.
    uint8_t c = s[i++];
    // Characters Windows gives a meaning in a path are replaced, so a Mac name stays one
    // file name in the chosen folder.
    if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) c = '_';
    r.push_back(static_cast<char>(c));
  }
  if (r.empty()) {
    std::strcpy(out, "ファイル名がありません");
    return;
  }
  // Blanks at either end go (half-width and full-width).
  size_t b = 0;
  // Going forward, b always stands at the start of a character, so the pair 0x81 0x40 needs no
  // further check. The loop at the other end has to make sure of that.
  for (;;) {
    if (b < r.size() && r[b] == ' ') {
      ++b;
    } else if (b + 1 < r.size() && static_cast<uint8_t>(r[b]) == 0x81 && static_cast<uint8_t>(r[b + 1]) == 0x40) {
      b += 2;
    } else {
      break;
    }
  }
  r.erase(0, b);
  for (;;) {
    if (!r.empty() && r.back() == ' ') {
      // A trail byte 0x20 cannot occur: trail bytes start at 0x40.
      r.pop_back();
      continue;
    }
    if (r.size() >= 2 && static_cast<uint8_t>(r[r.size() - 2]) == 0x81 &&
        static_cast<uint8_t>(r[r.size() - 1]) == 0x40) {
      // Only when 0x81 starts a character of its own.
      size_t i = 0;
      while (i < r.size() - 2) i += IsLead(static_cast<uint8_t>(r[i])) ? 2 : 1;
      // The walk from the start lands here only if 0x81 is a lead byte. In 83 81 40 the 0x81 is a
      // trail byte: i jumps from 0 to 2, misses 1, and the final 0x40 stays as an ordinary "@".
      if (i == r.size() - 2) {
        r.resize(r.size() - 2);
        continue;
      }
    }
    break;
  }
  // "." and ".." name folders, not files.
  if (!r.empty() && r.find_first_not_of('.') == std::string::npos) r.assign(r.size(), '_');
  std::memcpy(out, r.c_str(), r.size() + 1);
}

// Segment 0 keeps the base name uncut. Other segments get at most 29 bytes of it plus two digits,
// which makes the 31 bytes a Mac file name may have.
void MakeSegmentName(char* out, const char* base, int16_t n) {
  std::string b = base;
  if (n == 0) {
    std::memcpy(out, b.c_str(), b.size() + 1);
    return;
  }
  if (b.size() >= 30) {
    size_t i = 0;
    // Steps by whole characters, so one that would cover bytes 29 and 30 is left out and the base
    // ends at 28 bytes.
    while (i < b.size()) {
      size_t w = IsLead(static_cast<uint8_t>(b[i])) && i + 1 < b.size() ? 2 : 1;
      if (i + w > 29) break;
      i += w;
    }
    b.resize(i);
  }
  // Keeps the number at two digits: 100 gives 02, 197 gives 99 and 198 gives 01. Numbers from 100
  // on therefore repeat earlier ones.
  int v = n >= 100 ? n % 99 + 1 : n;
  std::sprintf(out, "%s%02d", b.c_str(), v);
}

// The type and creator have no fixed offset: they follow the name, each after a null byte. A
// four-byte name puts the type at 9 and the creator at 14. The memset supplies those nulls and the
// ones ending the date and the text, so it has to come first. Numbers are stored in the machine's
// own byte order.
void FillFileEntry(uint8_t* e, const CatRecord& r, const std::string& description) {
  std::memset(e, 0, kEntrySize);
  Put16(e + 2, 0);
  uint16_t num = static_cast<uint16_t>(r.fileNum & 0xFFFF);
  std::memcpy(e + 2, &num, 2);
  size_t nl = std::min<size_t>(r.key.name.size(), 31);
  std::memcpy(e + 4, r.key.name.data(), nl);
  std::memcpy(e + 4 + nl + 1, r.fileType, 4);
  std::memcpy(e + 4 + nl + 6, r.creator, 4);
  std::string d = MacDateText(r.mdDate).substr(2, 8);
  std::memcpy(e + 262, d.data(), 8);
  // Four null bytes become four blanks, so an unset type or creator still fills its brackets. The
  // explicit length 1 is needed to get a search set that holds the null byte.
  auto four = [](const uint8_t* p) {
    std::string s(reinterpret_cast<const char*>(p), 4);
    if (s.find_first_not_of(std::string("\0", 1)) == std::string::npos) s = "    ";
    return s;
  };
  // The description is cut to 130 bytes without splitting a double-byte character.
  std::string desc;
  for (size_t i = 0; i < description.size();) {
    size_t w = IsLead(static_cast<uint8_t>(description[i])) && i + 1 < description.size() ? 2 : 1;
    if (desc.size() + w > 130) break;
    desc.append(description, i, w);
    i += w;
  }
  std::string text = desc + " [" + four(r.fileType) + "],[" + four(r.creator) + "]";
  // With the description held to 130 bytes the text reaches 144 at most, and the limit of 151
  // keeps it clear of the length at 424.
  std::memcpy(e + 272, text.data(), std::min<size_t>(text.size(), 151));
  uint32_t len = r.dataLen;
  std::memcpy(e + 424, &len, 4);
}

// Unlike FillFileEntry this clears only single fields, so the other bytes keep what the buffer
// held. The word at 428 is 1 here and 0 in a file's entry.
void FillFolderEntry(uint8_t* e, const CatRecord& r) {
  std::memset(e, 0, 4);
  size_t nl = std::min<size_t>(r.key.name.size(), 31);
  std::memcpy(e + 4, r.key.name.data(), nl);
  e[4 + nl] = 0;
  std::string d = MacDateText(r.mdDate).substr(2, 8);
  std::memcpy(e + 262, d.data(), 8);
  e[270] = 0;
  e[272] = 0;
  std::memset(e + 424, 0, 4);
  uint16_t one = 1, zero = 0;
  std::memcpy(e + 428, &one, 2);
  std::memcpy(e + 430, &zero, 2);
  std::memcpy(e + 432, &zero, 2);
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  // After a read error, out keeps the part already read.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Buffered bytes may reach the disk only at the close, so a full disk can show up here after a
  // complete fwrite.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

// The first character decides what a line is: "[" switches the section, "0" or "1" makes a row in
// whatever section it stands, and anything else counts only as key=value inside [MACINFO]. Rows
// past kMacInfoMaxRows are skipped, but later keys are still read.
MacInfoList ParseMacInfo(const std::string& text) {
  MacInfoList list;
  bool inSection = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(pos, e - pos);
    pos = e + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inSection = Lower(line) == "[macinfo]";
      continue;
    }
    if (!line.empty() && (line[0] == '0' || line[0] == '1')) {
      if (list.rows.size() >= kMacInfoMaxRows) continue;
      // Fields between commas; empty fields do not count.
      std::vector<std::string> f;
      size_t p = 0;
      // The bound includes line.size() so that the last field is taken as well. Since empty fields
      // are dropped, later ones move up: "1,1,,TEXT" puts TEXT in ext.
      while (p <= line.size()) {
        size_t c = line.find(',', p);
        if (c == std::string::npos) c = line.size();
        if (c > p) f.push_back(line.substr(p, c - p));
        p = c + 1;
      }
      MacInfoRow r;
      r.typeFlag = static_cast<int16_t>(f.size() > 0 ? std::atoi(f[0].c_str()) : 0);
      r.extFlag = static_cast<int16_t>(f.size() > 1 ? std::atoi(f[1].c_str()) : 0);
      if (f.size() > 2) r.ext = UpToBlank(f[2], 9);
      if (f.size() > 3) r.type = UpToBlank(f[3], 9);
      if (f.size() > 4) r.creator = UpToBlank(f[4], 9);
      if (f.size() > 5) r.desc = f[5].substr(0, 259);
      if (f.size() > 6) r.desc2 = f[6].substr(0, 259);
      list.rows.push_back(std::move(r));
      continue;
    }
    if (inSection) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = Lower(line.substr(0, eq));
      while (!key.empty() && key.back() == ' ') key.pop_back();
      // The value keeps its blanks; Load trims the entries of autoExt when it splits them.
      std::string val = line.substr(eq + 1);
      if (key == "macinfover") list.macInfoVer = std::atoi(val.c_str());
      if (key == "autoext") list.autoExt = val;
    }
  }
  return list;
}

// Writes text that ParseMacInfo reads back. Rows marked deleted are left out, which is how a
// deletion reaches the saved list.
std::string FormatMacInfo(const MacInfoList& list) {
  std::string out = "[MACINFO]\r\nmacInfoVer=" + std::to_string(list.macInfoVer) + "\r\nautoExt=" + list.autoExt + "\r\n";
  for (const MacInfoRow& r : list.rows) {
    if (r.deleted) continue;
    char buf[700];
    // The padding also holds places: an empty extension is written as three blanks, so the parser
    // does not drop the field, and UpToBlank makes it empty again. A row with the parser's field
    // limits needs at most 565 characters, which fits buf.
    std::snprintf(buf, sizeof buf, "%d,%d,%-3s,%-4s,%-4s,%s,%s\r\n", r.typeFlag, r.extFlag, r.ext.c_str(),
                  r.type.c_str(), r.creator.c_str(), r.desc.c_str(), r.desc2.c_str());
    out += buf;
  }
  return out;
}

// Reads lines such as "D,DOC,WDBN,MSWD", starting behind the "D,". Empty fields are kept here,
// unlike in ParseMacInfo, so each value stays in its position.
std::vector<MacInfoDeletion> ParseMacInfoLog(const std::string& text) {
  std::vector<MacInfoDeletion> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(pos, e - pos);
    pos = e + 1;
    while (!line.empty() && (line.back() == '\r')) line.pop_back();
    if (line.size() < 2 || line[0] != 'D' || line[1] != ',') continue;
    std::vector<std::string> f;
    size_t p = 2;
    while (p <= line.size()) {
      size_t c = line.find(',', p);
      if (c == std::string::npos) c = line.size();
      f.push_back(line.substr(p, c - p));
      p = c + 1;
    }
    if (f.size() < 3) continue;
    out.push_back({UpToBlank(f[0], 9), UpToBlank(f[1], 9), UpToBlank(f[2], 9)});
  }
  return out;
}

// Each pointer falls back on its own, so one classifier can be replaced while the other stays at
// its default.
void SetContentClassifiers(ContentClassFn word, ContentClassFn excel) {
  g_word = word ? word : wrdVerChk;
  g_excel = excel ? excel : exclVerChk;
}

int16_t MacInfo::Load(const std::string& folder) {
  std::string master = folder + "MACINFO.MNU", sav = folder + "MACINFO.SAV", log = folder + "MACINFO.LOG";
  std::string mtext, stext;
  bool haveMaster = ReadWholeFile(master, &mtext);
  // A list just made from the master has the master's version, so the merge below is skipped on
  // that run.
  if (!ReadWholeFile(sav, &stext)) {
    if (!haveMaster) return 1;
    if (!WriteWholeFile(sav, mtext)) return 1;
    stext = mtext;
  }
  user_ = ParseMacInfo(stext);
  MacInfoList m = haveMaster ? ParseMacInfo(mtext) : MacInfoList{};
  // The extensions checked by content come from the master, not from the saved list. With no
  // master, auto_ ends up empty and MacFileType goes by the rows alone.
  std::string autoList = m.autoExt;
  if (haveMaster && user_.macInfoVer < m.macInfoVer) {
    std::string ltext;
    ReadWholeFile(log, &ltext);
    // Deletions are marked before the merge, and the merge ignores marked rows, so a master row
    // with the same three values can come in anew. If the log cannot be opened, ltext stays empty
    // and nothing is marked.
    for (const MacInfoDeletion& d : ParseMacInfoLog(ltext)) {
      for (MacInfoRow& r : user_.rows) {
        if (r.ext == d.ext && r.type == d.type && r.creator == d.creator) r.deleted = true;
      }
    }
    if (m.rows.size() < kMacInfoMaxRows) {
      for (const MacInfoRow& mr : m.rows) {
        bool held = false;
        for (const MacInfoRow& r : user_.rows) {
          if (!r.deleted && Lower(r.ext) == Lower(mr.ext) && r.type == mr.type && r.creator == mr.creator) {
            held = true;
            break;
          }
        }
        // An added row is seen by the checks that follow, so a row repeated in the master is added
        // once. Marked rows still count towards the limit.
        if (!held && user_.rows.size() < kMacInfoMaxRows) user_.rows.push_back(mr);
      }
    }
    // Taking over the master's version stops the next Load from merging again. If the write fails,
    // the merged rows stay in user_, while auto_ keeps its earlier content.
    user_.macInfoVer = m.macInfoVer;
    user_.autoExt = m.autoExt;
    if (!WriteWholeFile(sav, FormatMacInfo(user_))) return 4;
  }
  auto_.clear();
  for (size_t p = 0; p <= autoList.size();) {
    size_t c = autoList.find(',', p);
    if (c == std::string::npos) c = autoList.size();
    std::string x = autoList.substr(p, c - p);
    while (!x.empty() && x.front() == ' ') x.erase(0, 1);
    while (!x.empty() && x.back() == ' ') x.pop_back();
    if (!x.empty()) auto_.push_back(x.substr(0, 5));
    p = c + 1;
  }
  return 0;
}

// The arguments are cut at the first blank just as the parser cut the rows, so both sides compare
// alike, with case. A single match gives its desc even when extFlag withholds the extension; among
// several, the first with extFlag 1 gives its extension and desc2.
void MacInfo::WinFileExt(const char* type, const char* creator, std::string* ext, std::string* text) const {
  ext->clear();
  text->clear();
  std::string t = UpToBlank(type, 9), c = UpToBlank(creator, 9);
  std::vector<const MacInfoRow*> hits;
  for (const MacInfoRow& r : user_.rows) {
    if (!r.deleted && r.type == t && r.creator == c) hits.push_back(&r);
  }
  if (hits.size() == 1) {
    *text = hits[0]->desc;
    if (hits[0]->extFlag == 1) *ext = hits[0]->ext;
  } else if (hits.size() > 1) {
    for (const MacInfoRow* r : hits) {
      if (r->extFlag == 1) {
        *ext = r->ext;
        *text = r->desc2;
        break;
      }
    }
  }
}

// An extension listed in auto_ is settled by the file's content alone: the method returns even if
// the classifier's answer sets nothing, and the rows are not consulted. Other extensions are
// looked up in the rows without regard to case.
void MacInfo::MacFileType(const char* path, std::string* type, std::string* creator, std::string* text) const {
  *type = "    ";
  *creator = "    ";
  text->clear();
  std::string p = path;
  size_t slash = p.find_last_of("\\/");
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::string lext = Lower(ext);
  for (const std::string& a : auto_) {
    if (Lower(a) != lext) continue;
    if (lext == "doc") {
      // Answer 10 sets only the creator and leaves the type blank; an answer without a case leaves
      // both blank.
      switch (g_word(path, nullptr)) {
        case 1: *type = "TEXT", *creator = "ttxt"; break;
        case 3: *type = "WDBN", *creator = "MSWD"; break;
        case 4: *type = "W6BN", *creator = "MSWD"; break;
        case 5: *type = "W8BN", *creator = "MSWD"; break;
        case 10: *creator = "MSWD"; break;
        default: break;
      }
    } else if (lext == "xls" || lext == "xlw") {
      switch (g_excel(path, nullptr)) {
        case 0: *creator = "XCEL"; break;
        case 1:
        case 2: *type = "XLS4", *creator = "XCEL"; break;
        case 3: *type = "XLS5", *creator = "XCEL"; break;
        case 4: *type = "XLS8", *creator = "XCEL"; break;
        default: break;
      }
    }
    return;
  }
  std::vector<const MacInfoRow*> hits;
  for (const MacInfoRow& r : user_.rows) {
    if (!r.deleted && Lower(r.ext) == lext) hits.push_back(&r);
  }
  const MacInfoRow* pick = nullptr;
  if (hits.size() == 1) {
    if (hits[0]->typeFlag == 1) pick = hits[0];
  } else {
    for (const MacInfoRow* r : hits) {
      // No break here, so with typeFlags 1, 0, 1 the third row wins, whereas WinFileExt stops at
      // its first match.
      if (r->typeFlag == 1) pick = r;  // the last one
    }
  }
  if (pick) {
    *type = pick->type;
    *creator = pick->creator;
    *text = pick->desc;
  }
}

}  // namespace hfs
