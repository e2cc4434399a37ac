// The field routines over arbitrary bytes and settings: every reader into and every writer
// out of buffers of exactly the documented size, and writers' results read back. The exact
// zoned and packed forms are held against the double ones wherever a double is exact, and
// the compiled readers against u_im / p_im, the column readers against the compiled ones.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platterlib/fields/dblfmt.h"
#include "platterlib/fields/fldxfm.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The exact reader's text is printf's of the double reader's value, and the exact writer
// from that text makes the double writer's bytes, for fields of up to 14 digits.
void Exact(char kind, const uint8_t* field, int16_t n, int16_t dec, int16_t signFlag) {
  platter::FieldDigits d;
  double v = 0;
  bool ok = kind == 'U' ? platter::ZonedDigits(field, n, &d) : platter::PackedDigits(field, n, &d);
  int16_t r = kind == 'U' ? u_im(&v, field, n, dec) : p_im(&v, field, n, dec);
  Check(ok == (r == 8));
  // The compiled reader of the length and decimals gives the reader's double bit for bit.
  if (platter::NumberReader read = kind == 'U' ? platter::ZonedReader(n, dec) : platter::PackedReader(n, dec)) {
    Check(ok);
    const double c = read(field);
    Check(std::memcmp(&c, &v, sizeof v) == 0);
    // And the storing form of it.
    platter::NumberReaderTo to = kind == 'U' ? platter::ZonedReaderTo(n, dec) : platter::PackedReaderTo(n, dec);
    double t = 1.0;
    Check(to && to(&t, field) == 0 && std::memcmp(&t, &v, sizeof v) == 0);
  }
  if (!ok) return;
  const int digits = kind == 'U' ? n : n / 2 * 2 + 1;
  // The double reader bit for bit as written plainly: digit by digit in doubles, a division
  // by ten a decimal, then the sign.
  if (dec >= 0) {
    int8_t digit[20];
    uint64_t m = d.mag;
    for (int i = digits - 1; i >= 0; --i, m /= 10) digit[i] = int8_t(m % 10);
    double plain = 0.0;
    for (int i = 0; i < digits; ++i) plain = plain * 10.0 + digit[i];
    for (int i = 0; i < dec; ++i) plain /= 10.0;
    if (d.neg) plain = -plain;
    Check(std::memcmp(&plain, &v, sizeof v) == 0);
  }
  if (digits > 14 || dec < 0 || dec > digits) return;  // the double within half a unit
  char exact[platter::kDigitsTextMax + 1];
  int len = platter::FormatDigits(exact, d.mag, d.neg, dec, dec);
  exact[len] = 0;
  char printed[400];
  std::snprintf(printed, sizeof printed, "%.*f", dec, v);
  Check(std::string(exact) == printed);
  uint8_t a[24], b[24];
  platter::DecimalText t = platter::ParseDecimal(exact, int16_t(len));
  int16_t ra = kind == 'U' ? platter::ZonedFromDecimal(a, t, n, dec, signFlag)
                           : platter::PackedFromDecimal(a, t, n, dec, signFlag);
  int16_t rb = kind == 'U' ? u_mi(b, v, n, dec, signFlag) : p_mi(b, v, n, dec, signFlag);
  Check(ra == rb);
  Check(std::memcmp(a, b, kind == 'U' ? size_t(n) : size_t((n | 1) / 2 + 1)) == 0);
}

// The column readers over a run of records cut from the input (fields `stride` bytes apart)
// against the field reader of each, on the AVX2 path (where the processor has it) and the
// baseline.
void Columns(char kind, const uint8_t* p, size_t size, int16_t n, int16_t dec, size_t extra) {
  platter::NumberColumnReader run = kind == 'U' ? platter::ZonedColumnReader(n, dec) : platter::PackedColumnReader(n, dec);
  platter::NumberReader read = kind == 'U' ? platter::ZonedReader(n, dec) : platter::PackedReader(n, dec);
  Check((run != nullptr) == (read != nullptr));
  if (!run) return;
  const size_t width = kind == 'U' ? size_t(n) : size_t(n / 2 + 1), stride = width + extra;
  if (size < width) return;
  const size_t count = std::min<size_t>((size - width) / stride + 1, 13);
  double out[13];
  for (bool baseline : {true, false}) {
    platter::ForceFieldBaseline(baseline);
    run(p, stride, count, out);
    for (size_t i = 0; i < count; ++i) {
      const double want = read(p + i * stride);
      Check(std::memcmp(&out[i], &want, sizeof want) == 0);
    }
  }
}

// The exact writers from digit texts of any length (zeros in front often) against the value
// scaled plainly in 128 bits, read back through the exact readers.
void Scaled(const uint8_t* p, size_t size, int16_t n, int16_t dec) {
  if (size < 3 || n < 1 || n > 18 || dec < 0) return;
  const int wl = p[0] % 44, fl = p[1] % 44;
  const bool neg = p[2] & 1;
  if (size < size_t(3 + wl + fl)) return;
  char whole[44], frac[44];
  for (int i = 0; i < wl; ++i) whole[i] = p[3 + i] < 0x60 ? '0' : char('0' + p[3 + i] % 10);
  for (int i = 0; i < fl; ++i) frac[i] = p[3 + wl + i] < 0x60 ? '0' : char('0' + p[3 + wl + i] % 10);
  for (char kind : {'U', 'P'}) {
    const int digits = kind == 'U' ? n : n | 1;
    unsigned __int128 limit = 1, q = 0;
    for (int i = 0; i < digits; ++i) limit *= 10;
    bool ok = wl + dec <= 40;
    for (int i = 0; ok && i < wl + dec; ++i) {
      const char c = i < wl ? whole[i] : (i - wl < fl ? frac[i - wl] : '0');
      q = q * 10 + unsigned(c - '0');
      ok = q < limit;
    }
    if (ok && dec < fl && frac[dec] >= '5') ok = ++q < limit;
    uint8_t field[24];
    const int16_t r = kind == 'U' ? u_mix(field, neg, whole, int16_t(wl), frac, int16_t(fl), n, dec, 1)
                                  : p_mix(field, neg, whole, int16_t(wl), frac, int16_t(fl), n, dec, 1);
    Check(r == (ok ? (kind == 'U' ? n : digits / 2 + 1) : 0));
    if (!ok) continue;
    uint64_t mag = 0;
    int16_t minus = 0;
    Check((kind == 'U' ? u_imx(&mag, &minus, field, n) : p_imx(&mag, &minus, field, n)) == 1);
    Check(mag == uint64_t(q));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  platter::ResetFieldSettings();
  uint8_t flags = data[0];
  fldxfm_init2(flags & 1, (flags >> 1) & 1, 0);
  lanf_init((flags >> 2) & 1);
  bool userSigns = flags & 8;
  if (userSigns) sign_init(data[1] & 0x0F, data[1] >> 4);
  int16_t n = static_cast<int16_t>(static_cast<int8_t>(data[2]) % 24);
  int16_t dec = static_cast<int16_t>(data[3] % 24) - 2;
  double raw;
  std::memcpy(&raw, data + 4, 8);
  const uint8_t* rest = data + 12;
  size_t restSize = size - 12;

  double v = 0;
  if (n > 0 && restSize >= static_cast<size_t>(n)) {
    std::vector<uint8_t> field(rest, rest + n), text(static_cast<size_t>(n));
    int16_t r = u_im(&v, field.data(), n, dec);
    Check(r == 8 || r == 0);
    Exact('U', field.data(), n, dec, flags & 16 ? 1 : 0);
    Columns('U', rest, restSize, n, dec, data[1] & 3);
    Check(u_ic(text.data(), field.data(), n) == (n <= 18 ? n : 0));
    std::vector<uint8_t> back(static_cast<size_t>(n));
    u_ci(back.data(), text.data(), n, flags & 16);
    std::vector<char> hex(2 * static_cast<size_t>(n));
    Check(bcd_im(hex.data(), field.data(), n) == 2 * n);
    std::vector<uint8_t> bcd(static_cast<size_t>(n) / 2);
    bcd_mi(bcd.data(), hex.data(), n);
  }
  Scaled(rest, restSize, n, dec);
  size_t packed = n > 0 ? static_cast<size_t>(n) / 2 + 1 : 0;
  if (n > 0 && restSize >= packed) {
    std::vector<uint8_t> field(rest, rest + packed);
    double pv;
    int16_t r = p_im(&pv, field.data(), n, dec);
    Check(r == 8 || r == 0);
    Exact('P', field.data(), n, dec, flags & 32 ? 1 : 0);
    Columns('P', rest, restSize, n, dec, data[1] >> 6);
  }
  if (restSize >= 4) {
    double b;
    b1_im(&b, rest); b2_im(&b, rest); b3_im(&b, rest); b4_im(&b, rest);
    bi_im(&b, rest); bl_im(&b, rest); i3_im(&b, rest);
    uint8_t rk[4];
    std::memcpy(rk, rest, 4);
    rktonum(&b, rk);
    flttodbl(&b, rk);
  }
  uint8_t mbf[8];
  dbltolp(&raw, mbf);
  double m;
  dbltoms(mbf, &m);
  char text[platter::kDtoaMax];
  dtoa(raw, text);
  Check(std::strlen(text) < sizeof text);

  for (double value : {v, raw}) {
    if (n > 0) {
      std::vector<uint8_t> z(static_cast<size_t>(n));
      int16_t r = u_mi(z.data(), value, n, dec, 1);
      Check(r == 0 || (r == n && n <= 18));
      if (r == n && !userSigns && dec >= 0 && dec <= 6 && std::fabs(value) < 1e12) {
        double back;
        u_im(&back, z.data(), n, dec);
        Check(std::fabs(back - value) <= std::pow(10.0, -dec) * 0.5 + 1e-9 * std::fabs(value) + 1e-12 ||
              std::fabs(value) < 0x1p-128);
      }
      std::vector<uint8_t> p(static_cast<size_t>(n | 1) / 2 + 1);
      r = p_mi(p.data(), value, n, dec, flags & 32);
      Check(r == 0 || r == static_cast<int16_t>(p.size()));
    }
    uint8_t b[4];
    for (auto w : {b1_mi, b2_mi, b3_mi, b4_mi, bi_mi, bl_mi, i3_mi}) {
      int16_t r = w(b, value);
      Check(r >= 0 && r <= 4);
    }
  }
  return 0;
}
