// Runs zoned and packed cases given on stdin through the field routines, for the check
// against GnuCOBOL (tools/check/fields_vs_cobol.py). One case a line:
//   W <U|P> <code set> <n> <decimals> <sign flag> <value>  ->  <result> <hex>
//   R <U|P> <code set> <n> <decimals> <hex>                ->  <value %.17g>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platterlib/fields/fldxfm.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op, kind;
    int cs = 0, n = 0, dec = 0;
    in >> op >> kind >> cs >> n >> dec;
    platter::ResetFieldSettings();
    fldxfm_init2(static_cast<int16_t>(cs), 0, 0);
    uint8_t field[32] = {};
    if (op == "W") {
      int sign = 0;
      std::string value;
      in >> sign >> value;
      double v = std::strtod(value.c_str(), nullptr);
      int16_t r = kind == "U" ? u_mi(field, v, static_cast<int16_t>(n), static_cast<int16_t>(dec), static_cast<int16_t>(sign))
                              : p_mi(field, v, static_cast<int16_t>(n), static_cast<int16_t>(dec), static_cast<int16_t>(sign));
      int len = kind == "U" ? n : (n | 1) / 2 + 1;
      std::printf("%d ", r);
      for (int i = 0; i < len; ++i) std::printf("%02X", field[i]);
      std::printf("\n");
    } else if (op == "R") {
      std::string hex;
      in >> hex;
      for (size_t i = 0; i + 1 < hex.size() && i / 2 < sizeof field; i += 2)
        field[i / 2] = static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
      double v = 0;
      if (kind == "U")
        u_im(&v, field, static_cast<int16_t>(n), static_cast<int16_t>(dec));
      else
        p_im(&v, field, static_cast<int16_t>(n), static_cast<int16_t>(dec));
      std::printf("%.17g\n", v);
    } else {
      std::printf("?\n");
    }
  }
  return 0;
}
