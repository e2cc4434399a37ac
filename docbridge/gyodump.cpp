// The line-information dump: one ruled row record as text in the temporary folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "docbridge/internal.h"
#include "docbridge/rtfj.h"

namespace docbridge {
namespace {

// Writes one GyoInfo record as readable text to gyoinfo.tmp in the temporary folder, replacing an
// earlier dump. The exported function builds the path, opens the file and passes it to DumpTo.
// That prints the title, the head keywords and the row kind, then the kei cells and the moji
// cells, stopping each list at its end mark or after 500 entries. The helpers turn codes into
// text, and the record itself is only read.
const char* MarkLabel(uint16_t code) {
  switch (code) {
    case 1: return "改行  ";
    case 2: return "ＫＳ  ";
    case 3: return "均等  ";
    case 4: return "均等Ｐ";
    case 5: return "均等終";
    case 6: return "密着  ";
    case 7: return "密着終";
    case 8: return "ｾﾝﾀﾘﾝｸﾞ";
    case 9: return "右寄せ";
    case 10: return "枠文字";
    case 13: return "HP開始";
    case 14: return "HP終了";
    case 15: return "HP開始";
    case 16: return "HP終了";
    case 17: return "縦中開";
    case 18: return "縦中開終";
    default: return "　　　";
  }
}

// Follows the same rule as rtfjKeyWrite: texts that already end in a blank or newline, and the
// braces, go out without their parameter. Code 41 with parameter 3 gives "\kei3 ", while parameter
// 0 leaves the number out.
std::string KeywordForm(int16_t code, int32_t param) {
  const char* text = KeywordText(code);
  size_t n = std::strlen(text);
  if ((n && (text[n - 1] == ' ' || text[n - 1] == '\n')) || code == kOpen || code == kClose) return text;
  char buf[48];
  if (param != 0)
    std::snprintf(buf, sizeof buf, "%s%ld ", text, static_cast<long>(param));
  else
    std::snprintf(buf, sizeof buf, "%s ", text);
  return buf;
}

// Each set bit in segments adds a two-digit line code and the type of its group. With segments
// 0x05 and type[0] equal to 1, bits 0x01 and 0x04 give "1401 2501 ".
std::string PatternDetail(const KeiCell& c) {
  static const struct {
    uint8_t bit;
    int code, group;
  } kOrder[] = {{0x01, 14, 0}, {0x02, 47, 1}, {0x04, 25, 0}, {0x08, 58, 1},
                {0x10, 36, 0}, {0x20, 69, 1}, {0x40, 45, 2}, {0x80, 56, 3}};
  std::string s;
  char buf[16];
  for (const auto& o : kOrder) {
    if (!(c.pat.segments & o.bit)) continue;
    std::snprintf(buf, sizeof buf, "%02d%02d ", o.code, c.pat.type[o.group]);
    s += buf;
  }
  return s;
}

void DumpTo(FILE* f, const char* title, const GyoInfo* row) {
  std::fprintf(f, "タイトル:");
  std::fputs(title ? title : "", f);
  std::fputc('\n', f);

  int heads = 0;
  // The head list ends at the first code 0 or after 100 entries.
  for (; heads < 100 && row->headCode[heads] != 0; ++heads)
    std::fputs(KeywordForm(static_cast<int16_t>(row->headCode[heads]), row->headParam[heads]).c_str(), f);
  if (heads) std::fputc('\n', f);

  const char* kind = row->kind == 41 ? "\\kei"
                     : row->kind == 52 ? "\\keig"
                     : row->kind == 0xFFFF ? "MS-WORD->RTFJ用に用意->罫線行だが通常行としてRTFJに出力"
                                           : "罫線行の指定がない";
  std::fprintf(f, "%s\n", kind);

  for (int i = 0; i < 500; ++i) {
    const KeiCell& c = row->kei[i];
    std::string label, detail;
    char buf[64];
    switch (c.kind) {
      case 1: case 3: case 4:
        label = c.kind == 1 ? "kc" : c.kind == 3 ? "kt" : "ky";
        detail = PatternDetail(c);
        break;
      case 2: label = "罫線だが罫線がないID->MS-WORD用に用意"; break;
      case 5: case 6: case 7:
        label = c.kind == 5 ? "文字ke " : c.kind == 6 ? "文字kf " : "文字の入るkeの拡張ID ";
        // The signed cast makes a position of 0xFFFF show as -1.
        std::snprintf(buf, sizeof buf, "pos=%d keta=%d ", static_cast<int16_t>(c.span.textPos),
                      static_cast<int>(c.span.width));
        detail = buf;
        break;
      case 8: label = "end\n\n"; break;
      default: label = "なし"; break;
    }
    std::fprintf(f, "%03d %s%s\n", i, label.c_str(), detail.c_str());
    // The stop comes after the print, so the end mark itself appears in the dump.
    if (c.kind == 8) break;
  }

  for (int i = 0; i < 500; ++i) {
    const MojiCell& m = row->moji[i];
    // Codes below 20 are marks and go to MarkLabel; those from 20 up are printed as characters.
    if (m.code >= 20) {
      char t[8];
      if (m.code < 0x100) {
        if (m.code == 21)
          std::snprintf(t, sizeof t, "TAB ");
        else if (m.code == 22)
          std::snprintf(t, sizeof t, "SPH ");
        else if (m.packed & kPackedUnicode)
          std::snprintf(t, sizeof t, "%04x", m.code);
        else
          std::snprintf(t, sizeof t, "%c   ", static_cast<char>(m.code));
      } else if (m.flags & kFJis) {
        // A JIS code is printed in hex because its bytes would not read as Shift-JIS text; 0x2422
        // shows as "2422".
        std::snprintf(t, sizeof t, "%04x", m.code);
      } else {
        std::snprintf(t, sizeof t, "%c%c  ", static_cast<char>(m.code >> 8), static_cast<char>(m.code));
      }
      // The packed word holds ul in bits 0-4, kkm in 5-9, strk in 10-14 and ktn in 15-23. For
      // example 0x8403 gives ul 3, kkm 0, strk 1 and ktn 1.
      std::fprintf(f,
                   "%03d moji:%s ul:%d strk:%d mes:%d ktn:%d mcl:%d kkm:%d pt:%d ft:%d tt:%d yk:%d ket:%d "
                   "att:%08lx\n",
                   i, t, static_cast<int>(m.packed & 31), static_cast<int>(m.packed >> 10 & 31), m.mesh,
                   static_cast<int>(m.packed >> 15 & 0x1FF), static_cast<int>(m.colour),
                   static_cast<int>(m.packed >> 5 & 31), m.size, m.font, m.vScale, m.hScale, m.width,
                   static_cast<unsigned long>(m.flags));
    } else {
      std::fprintf(f, "%03d ctrl:%s %ld\n", i, MarkLabel(m.code), static_cast<long>(MarkParam(m)));
    }
    if (m.code == 1) break;
  }
}

}  // namespace
}  // namespace docbridge

extern "C" int16_t gyoInfoFileWrite(const char* title, const GyoInfo* row) {
  try {
    if (!row) return 1;
    // The 12 in the length check is one separator plus the 11 characters of the file name, so a
    // folder of 247 characters still passes.
    std::string path = docbridge::TempFolder();
    // A folder too long for the system's path limit gives no dump rather than a cut name.
    if (path.empty() || path.size() + 12 > 259) return 1;
    if (path.back() != '\\' && path.back() != '/') path += docbridge::kSeparator;
    path += "gyoinfo.tmp";
    FILE* f = std::fopen(path.c_str(), "wt");
    if (!f) return 1;
    docbridge::DumpTo(f, title, row);
    // A dump cut short by a failed write is not reported as written.
    bool ok = !std::ferror(f);
    // fclose stands first in the condition so that the file is closed even after a write error.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
  } catch (...) {
    return 1;
  }
}
