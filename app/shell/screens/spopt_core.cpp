/*
 * Moves the special options between stored values, Settings and the text of the edits, without
 * touching a window. Load fills a Settings through the Values interface, Shown formats one member
 * for its control id, Store parses typed text back into it, and Save writes the whole set. Members
 * are found in two ways, by control id in Dword and by value name in kDwords, so a new number has
 * to be added to both. PC98 has a name but no control id, so Store cannot change it.
 */
#include "app/shell/screens/spopt_core.h"

#include <cstdio>

namespace spopt {

const Field kFields[] = {
    {12000, 134, "Alloc", 1},          {12001, 134, "InternalGaijiStart", 4},
    {12002, 134, "DosGaijiStart", 4},  {12003, 134, "DosGaijiMode", 1},
    {12004, 134, "SkipByte", 4},       {12005, 135, "IbmSignSet", 2},
    {12006, 135, "SignMode", 1},       {12007, 135, "LFDAllXfmNmSet", 1},
    {12010, 135, "Access2000Flg", 1},  {12011, 135, "SingleSecterRead0", 1},
    {12012, 135, "SingleSecterRead1", 1}, {0, 0, nullptr, 0},
};

namespace {

// Null for 12005, whose value is text, and for ids without a field; callers treat null as nothing
// to show or store.
uint32_t* Dword(Settings* s, int id) {
  switch (id) {
    case 12000: return &s->Alloc;
    case 12001: return &s->InternalGaijiStart;
    case 12002: return &s->DosGaijiStart;
    case 12003: return &s->DosGaijiMode;
    case 12004: return &s->SkipByte;
    case 12006: return &s->SignMode;
    case 12007: return &s->LFDAllXfmNmSet;
    case 12010: return &s->Access2000Flg;
    case 12011: return &s->SingleSecterRead0;
    case 12012: return &s->SingleSecterRead1;
    default: return nullptr;
  }
}

std::string Fmt(const char* f, uint32_t v) {
  char b[24];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

struct Named {
  const char* name;
  uint32_t Settings::*field;
};
const Named kDwords[] = {
    {"Alloc", &Settings::Alloc},
    {"InternalGaijiStart", &Settings::InternalGaijiStart},
    {"DosGaijiStart", &Settings::DosGaijiStart},
    {"DosGaijiMode", &Settings::DosGaijiMode},
    {"SkipByte", &Settings::SkipByte},
    {"SignMode", &Settings::SignMode},
    {"LFDAllXfmNmSet", &Settings::LFDAllXfmNmSet},
    {"PC98", &Settings::PC98},
    {"Access2000Flg", &Settings::Access2000Flg},
    {"SingleSecterRead0", &Settings::SingleSecterRead0},
    {"SingleSecterRead1", &Settings::SingleSecterRead1},
};

}  // namespace

uint32_t HexText(const std::string& text) {
  uint32_t v = 0;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    uint32_t d = 0;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    // Each character moves the value up one digit, so "1G2" gives 0x102. Beyond eight characters
    // the leading digits drop out of the 32 bits.
    v = v * 16 + d;
  }
  return v;
}

uint32_t DecText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + uint32_t(text[i] - '0');
  // A negative number wraps around: "-1" is stored as 0xFFFFFFFF and would be shown as 4294967295.
  return neg ? 0u - v : v;
}

std::string Shown(const Settings& s, int id) {
  switch (id) {
    // Typed and shown in units of 1024: 4096 shows as 4, and typing 4 stores 4096. The division
    // drops a remainder, so 1536 shows as 1.
    case 12000: return Fmt("%1u", s.Alloc / 1024);
    case 12001: return Fmt("%04X", s.InternalGaijiStart);
    case 12002: return Fmt("%04X", s.DosGaijiStart);
    case 12004: return Fmt("%4u", s.SkipByte);
    case 12005: return s.IbmSignSet;
    default: {
      // The const_cast only lets Dword serve here as well; the value is read, not changed.
      const uint32_t* v = Dword(const_cast<Settings*>(&s), id);
      return v ? Fmt("%1u", *v) : std::string();
    }
  }
}

void Store(Settings* s, int id, const std::string& typed) {
  const std::string text = typed.substr(0, 9);
  switch (id) {
    case 12000: s->Alloc = DecText(text) * 1024; return;
    case 12001: s->InternalGaijiStart = HexText(text); return;
    case 12002: s->DosGaijiStart = HexText(text); return;
    case 12005: s->IbmSignSet = text.substr(0, 2); return;
    default:
      if (uint32_t* v = Dword(s, id)) *v = DecText(text);
  }
}

Settings Load(Values& r) {
  Settings s;
  for (const Named& n : kDwords) {
    uint32_t v = 0;
    s.*n.field = r.GetDword(n.name, &v) ? v : 0;
  }
  std::string sign;
  // Cut to two characters here and in Store, which keeps the limit stated for Settings.
  s.IbmSignSet = r.GetString("IbmSignSet", &sign) ? sign.substr(0, 2) : std::string();
  return s;
}

bool Save(Values& r, const Settings& s) {
  // Stops at the first refused write, so the values before it are already written. The text goes
  // last.
  for (const Named& n : kDwords)
    if (!r.SetDword(n.name, s.*n.field)) return false;
  return r.SetString("IbmSignSet", s.IbmSignSet);
}

}  // namespace spopt
