// Reading an automatic-conversion record into the engine's parameters and running it, or
// handing it to the older 16-bit converter program when the job needs that one.
#include "scriptapi/autorec.h"

#include <cstring>

#include "common/buffile.h"
#include "scriptapi/binding.h"
#include "scriptapi/host.h"
#include "scriptapi/paramkeys.h"

namespace scriptapi {

namespace {

// Tells Decode how to read a field: kText up to a NUL or the field's width, the I16 and I32 kinds
// as signed numbers, kByte as one signed byte, kDigit by moving between a digit character and its
// value.
enum FieldKind : uint8_t { kText, kI16, kI32, kByte, kDigit };

// The offset counts from the base given to Decode, so option rows count from the end of the main
// block. The width bounds texts only; a number's size follows from its kind.
struct Field {
  uint16_t offset;
  uint16_t width;
  const char* key;
  FieldKind kind;
};

// The texts are read over the engine's own fields: the record's FF, CF and SN spans (264,
// 19 and 48 bytes) also cover the first and last record (SR, ER), a reserved byte and the
// cell range (SH, SO), which are never part of the name.
const Field kMainFields[] = {
    {12, 2, "ID", kI16},     {14, 18, "IF", kText},    {32, 2, "IR", kI16},
    {34, 2, "IB", kI16},     {36, 1, "KC", kDigit},    {37, 256, "MF", kText},
    {293, 256, "FF", kText}, {557, 1, "WJ", kByte},    {558, 1, "DQ", kByte},
    {559, 1, "SP", kByte},   {560, 1, "CH", kByte},    {561, 1, "CL", kByte},
    {562, 1, "ES", kByte},   {563, 2, "MR", kI16},     {565, 1, "DC", kByte},
    {566, 1, "DD", kByte},   {567, 2, "CD", kI16},     {569, 18, "CF", kText},
    {588, 4, "RC", kI32},    {592, 18, "NF", kText},   {610, 1, "SL", kByte},
    {611, 6, "VI", kText},   {617, 14, "OI", kText},   {631, 1, "SV", kByte},
    {632, 256, "MP", kText}, {888, 256, "MN", kText},  {1144, 1, "EV", kByte},
    {1145, 256, "GF", kText}, {1401, 1, "GC", kByte},  {1402, 1, "GM", kByte},
    {1403, 1, "LM", kByte},  {1404, 1, "TM", kByte},   {1405, 256, "MIF", kText},
    {1661, 2, "MIR", kI16},  {1663, 2, "MIB", kI16},   {1665, 4, "TSR", kI32},
    {1669, 4, "BR", kI32},   {1673, 2, "FD", kI16},    {1675, 9, "DN", kText},
    {1684, 2, "PD", kI16},   {1686, 11, "PDN", kText}, {1697, 1, "PV", kByte},
    {1698, 1, "KM", kByte},  {1699, 1, "MK", kByte},   {1700, 2, "WD", kI16},
    {1702, 32, "SN", kText}, {1750, 1, "HS", kByte},   {1751, 2, "BD", kI16},
    {1753, 11, "BN", kText}, {1764, 1, "JV", kByte},   {1765, 1, "AS", kByte},
    {1766, 1, "KP", kByte},  {1767, 1, "KI", kByte},   {1768, 1, "CC", kByte},
    {1769, 1, "PS", kByte},  {1770, 1, "PH", kByte},   {1771, 1, "IH", kByte},
    {1772, 1, "MG", kByte},  {1773, 1, "PL", kByte},   {1774, 1, "TS", kByte},
    {1775, 1, "LS", kByte},  {1776, 5, "VN", kText},   {1781, 1, "HK", kByte},
    {1782, 1, "WV", kByte},  {1783, 8, "SF", kText},   {1791, 8, "SM", kText},
    {1799, 8, "BF", kText},  {1807, 2, "TT", kI16},    {1809, 4, "SC", kI32},
    {1813, 4, "SS", kI32},   {1817, 1, "FT", kByte},
};

// The option flags, passed as the character of their digit; HDD_NO as it stands.
const Field kOptionFields[] = {
    {0, 1, "IBMFLG", kDigit}, {1, 1, "FATJIS", kDigit},  {2, 1, "FAT256", kDigit},
    {4, 1, "DKCHG", kDigit},  {4, 1, "DKCHG", kDigit},   {23, 1, "PTOS_HDD", kDigit},
    {24, 2, "HDD_NO", kI16},  {28, 1, "EOFWRT", kDigit}, {30, 1, "DCOD", kDigit},
    {32, 1, "ITYPE", kDigit}, {33, 1, "TRKFLG", kDigit}, {34, 1, "CLDFLG", kDigit},
};

// The low byte comes first whatever the machine's own order, at odd offsets too, and the cast
// through int16_t extends the sign: FF FF gives -1.
int32_t I16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
int32_t I32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24));
}

AutoParam Decode(const Field& f, const uint8_t* base, bool option) {
  AutoParam p;
  p.key = f.key;
  const uint8_t* at = base + f.offset;
  switch (f.kind) {
    case kText: {
      // A text that fills its field has no terminator, so the width must end the scan.
      size_t n = 0;
      while (n < f.width && at[n]) ++n;
      p.isText = true;
      p.text.assign(reinterpret_cast<const char*>(at), n);
      break;
    }
    case kI16: p.number = I16(at); break;
    case kI32: p.number = I32(at); break;
    case kByte: p.number = int8_t(at[0]); break;
    // An option byte of 1 becomes 49, the code of '1', while a main-block byte '1' becomes 1.
    case kDigit:
      // Main-block digits are characters; option flags are small numbers sent as characters.
      p.number = option ? int32_t('0') + int8_t(at[0]) : int32_t(int8_t(at[0])) - '0';
      break;
  }
  return p;
}

// Only s is folded, so the tail must be given in capitals. A string shorter than the tail does not
// match.
bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && UpperMb(s.substr(s.size() - n).c_str()) == tail;
}

// Trailing separators are dropped so that "C:\APP\" and "C:\APP" compare equal.
std::string FolderKey(std::string f) {
  while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  return UpperMb(f.c_str());
}

}  // namespace

// The 16-bit kind at offset 45 picks the family, and a sub-kind byte, at an offset that depends on
// the kind, picks the low byte. Kind 50 with o[35] = 0 and o[37] = 3 gives 0x82000000 | 0x00100000
// | 4 = 0x82100004. An unlisted kind gives 0.
uint32_t AutoJobCode(const uint8_t* o) {
  const int kind = I16(o + 45);
  const bool toPc = o[35] == 0;
  const uint32_t dir = toPc ? 0x00100000u : 0;
  // Sub-kinds count from 1. A 0 or a number past the list adds nothing, which leaves the family
  // and its direction bit.
  auto pick = [](int sub, std::initializer_list<uint32_t> adds) -> uint32_t {
    if (sub < 1 || size_t(sub) > adds.size()) return 0;
    return *(adds.begin() + (sub - 1));
  };
  switch (kind) {
    case 50: return 0x82000000u | dir | pick(o[37], {1, 2, 4, 5, 6, 7});
    case 51: return 0x83000000u | dir | pick(o[38], {2, 1, 5});
    // The list is not in rising order: sub-kind 1 gives 2 and sub-kind 2 gives 1. RunAutoRecord
    // chooses the cell range by these low bytes.
    case 52: return 0x84000000u | dir | pick(o[39], {0x0A, 0x0C, 8});
    // Sub-kind 2 gives 0x0C, the 12 that RunAutoRecord tests together with a .DOC name.
    case 53: return 0x81000000u | dir | pick(o[36], {1, 2, 4, 5, 6, 7, 8, 9});
    case 54: return 0x1D000000u;
    case 55:
      // SUL/JML and BASIC are family 0x85; here the bit is set when the direction byte is not 0.
      return 0x85000000u | (toPc ? 0 : 0x00100000u) | (o[40] == 1 ? 13u : 14u);
    case 56: {
      // The low byte runs from 0x41 to 0x45 for family 1, from 0x61 to 0x65 for family 2 and from
      // 0x21 to 0x2A for the rest. Family 2 with sub-kind 3 gives 0x06000063.
      const int family = o[41], sub = o[42];
      if (family == 1) return 0x06000000u | (sub >= 1 && sub <= 5 ? 0x40u + sub : 0);
      if (family == 2) return 0x06000000u | (sub >= 1 && sub <= 5 ? 0x60u + sub : 0);
      return 0x06000000u | (sub >= 1 && sub <= 10 ? 0x20u + sub : 0);
    }
    case 57: return 131;
    case 58: return 0x06000082u;
    case 67: return 129;
    case 68: return 0x14000000u;
    case 69: return 0x0600002Bu;
    default: return 0;
  }
}

// Main fields come before options, and RunAutoRecord sends them in that order. MF and EV are also
// copied out because they help decide whether the 16-bit program is needed.
AutoRecord DecodeAutoRecord(const uint8_t* data) {
  AutoRecord r;
  for (const Field& f : kMainFields) {
    r.params.push_back(Decode(f, data, false));
    if (std::strcmp(f.key, "MF") == 0) r.mf = r.params.back().text;
    if (std::strcmp(f.key, "EV") == 0) r.ev = int8_t(r.params.back().number);
  }
  for (const Field& f : kOptionFields) r.params.push_back(Decode(f, data + kAutoMainBytes, true));
  r.jobCode = AutoJobCode(data + kAutoMainBytes);
  return r;
}

// Needs ConvBegin first: while unbound the setters do nothing and ConvStart answers
// kErrDllNotFound. A file that cannot be opened or is too short is refused before any parameter
// reaches the engine.
int32_t RunAutoRecord(const char* fileName) {
  uint8_t data[kAutoRecordBytes];
  {
    // The inner block ends the file object's life before the conversion starts.
    CBufFile f;
    if (!f.Open(fileName, osfile::kOpenExisting, osfile::kGenericRead)) return kErrAutoUnreadable;
    if (f.Read(data, kAutoMainBytes) != kAutoMainBytes ||
        f.Read(data + kAutoMainBytes, kAutoOptionBytes) != kAutoOptionBytes)
      return kErrAutoUnreadable;
  }
  const AutoRecord rec = DecodeAutoRecord(data);
  for (const AutoParam& p : rec.params) {
    if (p.isText) EngineSetString(p.key.c_str(), p.text.c_str());
    else EngineSetNumber(p.key.c_str(), p.number);
  }
  const uint32_t job = rec.jobCode;
  EngineSetNumber("PG", int32_t(job));
  std::string name = EngineProgramName(job);
  if (name.empty()) name = "マクロ実行中";
  // The cast through int32_t makes a code with its top bit set, such as 0x82100004, arrive as a
  // negative value where intptr_t is 64 bits wide.
  SendPhase(kPhaseJob, intptr_t(int32_t(job)));
  // The pointer leads into the local name, so a callback that keeps the title must copy it.
  SendPhase(kPhaseTitle, reinterpret_cast<intptr_t>(name.c_str()));
  EngineSetString("SH", "A1");
  // The mask keeps the family byte and the direction bit: 0x83100005 passes this test, 0x83000001
  // the next one. Without the direction bit, low byte 5 leaves SO unset.
  if ((job & 0xFF100000u) == 0x83100000u) {
    EngineSetString("SO", "SR8192");
  } else if ((job & 0xFF100000u) == 0x83000000u) {
    if ((job & 0xFF) == 1) EngineSetString("SO", "IV8192");
    else if ((job & 0xFF) == 2) EngineSetString("SO", "IV65536");
  }
  ScriptHost& host = Host();
  // Set when either case below needs the 16-bit program; the engine has its parameters by then all
  // the same.
  bool old = false;
  // The extension is compared without case: "x.doc" is as much a Word file as "X.DOC".
  if ((job & 0xFF) == 12 && EndsWithNoCase(rec.mf, ".DOC")) {
    host.ShowMessage("MS-Word(.DOC)形式の変換をするために\nＶｅｌｍｏｒａ(１６ビット版)を起動します。", "確認", kMbOk);
    old = true;
  }
  if ((job & 0xFF) == 2 && (rec.ev == 1 || rec.ev == 2)) {
    host.ShowMessage("MS-Execlの９５以下のバージョンを変換するために\nＶｅｌｍｏｒａ(１６ビット版)を起動します。", "確認", kMbOk);
    old = true;
  }
  if (!old) return ::ConvStart();
  // The 16-bit program is started only from the product folder, whatever the INI names.
  std::string product;
  const std::string folder = host.OldConverterFolder();
  // The test for an empty folder also guards the call of back() below, which needs at least one
  // character.
  if (folder.empty() || !host.ProductFolder(&product) || FolderKey(folder) != FolderKey(product))
    return kErrNotVelmora16;
  std::string program = folder;
  if (program.back() != '\\' && program.back() != '/') program += '\\';
  program += "ZelkAUTO.EXE";
  if (!host.FileExists(program)) return kErrNotVelmora16;
  // Programs of the 16-bit age cannot take long file names, so the record is passed by its short
  // path. The 0 returned below does not mean that the conversion has finished.
  host.StartProgram(program, host.ShortPath(fileName));
  return 0;
}

}  // namespace scriptapi
