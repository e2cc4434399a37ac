/*
 * Turns the state of the running program into what the printed page needs: the lines of text, the
 * printed size of the picture and its black-and-white pixels. TextLines builds its strings with
 * the small formatting helpers above it. For the picture, MonoMap's result goes to ReducePixels,
 * which rewrites the pixels in place, while PrintedImage works on the dimensions alone. The
 * functions share no state, so that one order is the only one that matters.
 */
#include "app/shell/hardcopy/hardcopy_core.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hardcopy {
namespace {

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts text that does not fit in the buffer and still ends it with a NUL. The formats
// here print short labels and numbers; names are joined on as std::string instead.
std::string Fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// A field's text up to its NUL or its width.
std::string Field(const char* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(p, n);
}
// Takes the width from the array's type, so a field filled to its last byte, with no NUL, is read
// without running into the next member.
template <size_t N>
std::string Field(const char (&a)[N]) { return Field(a, N); }

std::string Bracketed(const std::string& s) { return "[" + s + "]"; }

std::string Drive(uint16_t dev, uint16_t hddNo) { return Fmt("%04X (%04X)", dev, hddNo); }

}  // namespace

std::vector<std::string> TextLines(const Facts& f, const qbnprm_s& prm, const optprm_s& opt) {
  std::vector<std::string> out;
  out.push_back("Zelk32  : " + f.version.value_or(""));
  out.push_back(std::string("OS      : ") + (f.ntFamily ? "Windows NT" : "Windows 95") +
                Fmt("(%u.%u)", f.verMajor, f.verMinor));
  if (!f.pc98Keyboard && prm.osKind > 1) {
    out.push_back("Machine : " + f.machine.value_or("DOS/V-??" "??") + "(" +
                  f.driverName.value_or("Floppy??.sys") + ")");
  } else {
    out.push_back(std::string("Machine : ") + (f.pc98Keyboard ? "PC98" : "DOS/V") +
                  Fmt("(%d)", f.machineType));
  }
  out.push_back(Fmt("Memory  : %llumb", static_cast<unsigned long long>(f.totalMemory >> 20)));
  out.push_back(Fmt("Alloc   : %d", f.bufferSize));
  out.push_back(Fmt("TmpFree : %llumb", static_cast<unsigned long long>(f.tmpFree >> 20)));
  out.push_back("");
  std::string job = "処理内容   : " + f.programName;
  // Only the character '0' means an ordinary job; any other value, a zero byte included, takes the
  // communication branch here and below.
  if (opt.IBMFLG != '0') job += "(通信)";
  out.push_back(job);
  std::string err = "ｴﾗｰ内容    : ";
  if (f.lastMessage != 0) err += Fmt("(%d)", f.lastMessage) + f.lastMessageText;
  out.push_back(err);
  out.push_back("MS-DOSﾌｧｲﾙ : " + Bracketed(Field(prm.MF)));
  const uint16_t hdd = opt.HDD_NO;
  if (opt.IBMFLG == '0') {
    // The second hex digit picks the family, so 0x81100005 gives 0x01000000 and the bit 0x00100000
    // plays no part. A family without a case adds nothing to the ten lines above.
    switch (prm.PG & 0x0F000000u) {
      case 0x01000000u: {
        out.push_back("ﾌｨｰﾙﾄﾞ情報 : " + Bracketed(Field(prm.FF)));
        out.push_back("PTOSﾄﾞﾗｲﾌﾞ : " + Drive(prm.ID, hdd));
        out.push_back("PTOSﾌｧｲﾙ   : " + Bracketed(Field(prm.IF)));
        out.push_back(Fmt("漢字ｺｰﾄﾞﾞ  : %d", prm.KC));
        out.push_back(Fmt("Rec/Block  : %4d/%4d", prm.IR, prm.IB));
        if (opt.DKCHG == '1')
          out.push_back(Fmt("強制変換   : %4d/%4d(%4d)", opt.IBM_RECSIZ, opt.IBM_BLKSIZ,
                            opt.SKIP_SCT));
        std::string s = "特殊       : ";
        if (opt.ITYPE == '1') s += "Iﾀｲﾌﾟ交換 ";
        if (opt.TRKFLG == '1') s += "ﾄﾗｯｸまたがり× ";
        if (opt.CLDFLG == '1') s += "ｼﾘﾝﾀﾞまたがり× ";
        out.push_back(s);
        break;
      }
      case 0x02000000u:
        out.push_back("DIRﾄﾞﾗｲﾌﾞ  : " + Drive(prm.FD, hdd));
        out.push_back("DATAﾄﾞﾗｲﾌﾞ : " + Drive(prm.PD, hdd));
        out.push_back("ﾃﾞｨﾚｸﾄﾘ名  : " + Bracketed(Field(prm.DN)));
        break;
      case 0x03000000u:
        out.push_back("PTOSﾄﾞﾗｲﾌﾞ : " + Drive(prm.ID, hdd));
        out.push_back("LANPLAN    : " + Bracketed(Field(prm.IF)));
        break;
      case 0x04000000u:
        out.push_back("文書ﾄﾞﾗｲﾌﾞ : " + Drive(prm.BD, hdd));
        out.push_back("文書番号   : " + Bracketed(Field(prm.BN)));
        break;
      default:
        break;
    }
  } else {
    out.push_back("ﾌｨｰﾙﾄﾞ情報 : " + Bracketed(Field(prm.FF)));
    out.push_back("PTOSﾌｧｲﾙ   : " + Bracketed(Field(prm.MIF)));
    out.push_back(Fmt("漢字ｺｰﾄﾞﾞ  : %d", prm.KC));
    out.push_back(Fmt("Rec/Block  : %4d/%4d", prm.MIR, prm.MIB));
  }
  return out;
}

ImageSize PrintedImage(int32_t w, int32_t h, Scale scale) {
  if (w <= 0 || h <= 0) return {0, 0};
  const int64_t W = w, H = h;
  // Both sides are divided as integers before comparing, so small differences vanish: 1035 x 768
  // compares 64 < 64 and is not wide, 1040 x 768 compares 64 < 65 and is. At 10 pixels a
  // millimetre the latter prints 1700 across and 1700 * 768 / 1040 = 1255 down.
  if (H / 12 < W / 16) {
    const int64_t across = scale(170);
    return {across, across * H / W};
  }
  const int64_t down = scale(120);
  return {down * W / H, down};
}

std::vector<uint8_t> MonoMap(const uint8_t (*palette)[3], int count) {
  int black = -1, white = -1;
  for (int i = 0; i < count; ++i) {
    const uint8_t* c = palette[i];
    if (white < 0 && c[0] == 255 && c[1] == 255 && c[2] == 255) white = i;
    if (black < 0 && c[0] == 0 && c[1] == 0 && c[2] == 0) black = i;
  }
  if (black < 0) black = 0;
  if (white < 0) white = 15;
  // Sixteen entries whatever the count, as ReducePixels demands; an index the palette does not
  // cover maps to white.
  std::vector<uint8_t> map(16, static_cast<uint8_t>(white));
  for (int i = 0; i < count && i < 16; ++i) {
    const int sum = palette[i][0] + palette[i][1] + palette[i][2];
    map[i] = static_cast<uint8_t>(sum < 385 ? black : white);
  }
  return map;
}

void ReducePixels(std::vector<uint8_t>& bits, int32_t width, int32_t height,
                  const std::vector<uint8_t>& map) {
  if (width <= 0 || height <= 0 || map.size() < 16) return;
  // A row takes whole 32-bit units: 9 pixels are 36 bits, so 8 bytes.
  const size_t stride = ((static_cast<size_t>(width) * 4 + 31) / 32) * 4;
  for (int32_t y = 0; y < height; ++y) {
    if ((y + 1) * stride > bits.size()) return;
    uint8_t* row = bits.data() + y * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t& b = row[x / 2];
      // The even pixel is the high half of the byte. Either step keeps the other half, so the odd
      // pixel is still unmapped when its turn comes.
      if (x & 1) b = static_cast<uint8_t>((b & 0xF0) | map[b & 0x0F]);
      else b = static_cast<uint8_t>((b & 0x0F) | (map[b >> 4] << 4));
    }
  }
}

}  // namespace hardcopy
