// Sine and cosine of our own: the C runtimes of the two builds round differently, and stored
// figures must come out as the same points everywhere. Cody-Waite reduction by pi/2 and the
// classic minimax kernels; exact for the few radians the figures use.
#include <cmath>
#include <cstdint>

#include "figwright/internal.h"

namespace {

constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

double kSin(double x) {
  const double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
               S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
               S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  double z = x * x;
  double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  double v = z * x;
  return x + v * (S1 + z * r);
}

double kCos(double x) {
  const double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
               C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
               C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  double z = x * x;
  double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  double hz = 0.5 * z;
  double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + z * r);
}

// Quadrant and reduced argument; arguments beyond a few thousand radians never occur here.
int reduce(double x, double* y) {
  if (!(std::fabs(x) < 1.0e6)) {
    *y = 0.0;
    return 0;
  }
  double n = std::nearbyint(x * kTwoOverPi);
  *y = (x - n * kPio2Hi) - n * kPio2Lo;
  return static_cast<int>(static_cast<int64_t>(n) & 3);
}

}  // namespace

namespace fw {

double fwSin(double x) {
  double y;
  switch (reduce(x, &y)) {
    case 0: return kSin(y);
    case 1: return kCos(y);
    case 2: return -kSin(y);
    default: return -kCos(y);
  }
}

double fwCos(double x) {
  double y;
  switch (reduce(x, &y)) {
    case 0: return kCos(y);
    case 1: return -kSin(y);
    case 2: return -kCos(y);
    default: return kSin(y);
  }
}

int32_t trunc32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace fw
