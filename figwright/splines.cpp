// Polylines, polygons and the two kinds of spline.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "figwright/internal.h"

namespace {

using fw::trunc32;

ZahyoPt midPt(ZahyoPt a, ZahyoPt b) {
  return {fw::half32(static_cast<int64_t>(a.x) + b.x), fw::half32(static_cast<int64_t>(a.y) + b.y)};
}

bool hasPoints(const ldInfo* r) { return r->cnt > 0 && r->xArray && r->yArray; }

// Control list of a closed spline: the middle M of the first and last-but-one point, the points
// up to the last-but-one, and M again. n + 1 entries for n record points.
ZahyoPt* closedControls(const ldInfo* r) {
  int32_t N = r->cnt + 1;
  ZahyoPt* p = fw::posBufAlloc(N);
  if (!p) return nullptr;
  fw::getTpxyPos(r, p + 1);
  // With five record points P0 to P4 the list is M, P0, P1, P2, P3, M, where M is midway between
  // P0 and P3. The last slot held P4 until M replaces it, so the copy has to come first.
  p[0] = midPt(p[1], p[N - 2]);
  p[N - 1] = p[0];
  return p;
}

ZahyoPt* openControls(const ldInfo* r) {
  ZahyoPt* p = fw::posBufAlloc(r->cnt + 1);
  if (p) fw::getTpxyPos(r, p);
  return p;
}

using Gen = int (*)(ZahyoPt*, int32_t, ZahyoPt*, int32_t, int32_t*);
int gen1(ZahyoPt* p, int32_t n, ZahyoPt* out, int32_t cap, int32_t* count) {
  return fw::makeSplinePos(p, n, out, cap, count);
}

// Runs a generator over the record's controls into out; 0 or 1.
int splineInto(const ldInfo* r, bool closed, Gen gen, ZahyoPt* out, int32_t* count) {
  *count = 0;
  if (!hasPoints(r) || r->cnt < (closed ? 4 : 2)) {
    fw::setErr(6, closed ? 1902 : 1901);
    return 1;
  }
  ZahyoPt* ctl = closed ? closedControls(r) : openControls(r);
  if (!ctl) return 1;
  int32_t n = closed ? r->cnt + 1 : r->cnt;
  // out needs room for (n - 1) * 10 + 1 points, where n counts controls: an open record of 3
  // points gives 21, a closed one of 4 has 5 controls and gives 41.
  int rc = gen(ctl, n, out, (n - 1) * 10 + 1, count);
  fw::posBufFree(ctl);
  return rc;
}

ldInfo* splineZukei(ldContext* c, ldInfo* r, int32_t* count, bool closed, Gen gen) {
  *count = 0;
  int32_t cap = (closed ? r->cnt : r->cnt - 1) * 10 + 1;
  // A cnt of 0 can make cap negative; the buffer still gets a positive size, and splineInto then
  // reports the error.
  ZahyoPt* out = fw::posBufAlloc((cap > 0 ? cap : 1) + 1);
  if (!out) return nullptr;
  int32_t n = 0;
  ldInfo* b = nullptr;
  if (splineInto(r, closed, gen, out, &n) == 0) b = fw::posToRecs(c, r, out, n, closed ? 0 : 1, 1, count);
  fw::posBufFree(out);
  return b;
}

ldInfo* convTpxyZukei(ldContext* c, ldInfo* r, int32_t* count, int openFlg) {
  *count = 0;
  int32_t n = hasPoints(r) ? r->cnt : 0;
  ZahyoPt* p = fw::posBufAlloc(n + 1);
  if (!p) return nullptr;
  if (n) fw::getTpxyPos(r, p);
  n = fw::thinPos(p, n);
  ldInfo* b = fw::posToRecs(c, r, p, n, openFlg, 1, count);
  fw::posBufFree(p);
  return b;
}

}  // namespace

namespace fw {

// Joins the midpoints of neighbouring controls with cubic curves, so inner controls pull the curve
// without it having to pass through them. Three controls give at most 1 + 1 + 10 + 1 = 13 points:
// first control, first midpoint, ten steps, last control.
int makeSplinePos(const ZahyoPt* P, int32_t n, ZahyoPt* out, int32_t cap, int32_t* count) {
  *count = 0;
  if (n < 2 || cap < 2) {
    setErr(6, 3401);
    return 1;
  }
  int32_t k = 0;
  out[k++] = P[0];
  if (n == 2) {
    out[k++] = P[1];
  } else {
    out[k++] = midPt(P[0], P[1]);
    // Both loops stop at cap - 1 to keep a slot for the last control.
    for (int32_t i = 0; i <= n - 3 && k < cap - 1; ++i) {
      ZahyoPt A = midPt(P[i], P[i + 1]), B = midPt(P[i + 1], P[i + 2]), C = P[i + 1];
      // j starts at 1 because t = 0 is A, already written as the end of the piece before.
      for (int j = 1; j <= 10 && k < cap - 1; ++j) {
        double t = j * 0.1, u = 1 - t;
        const double ax = A.x, ay = A.y, bx = B.x, by = B.y, cx = C.x, cy = C.y;
        // Both inner control points of the cubic are C. For (0,0), (100,0), (100,100), A is
        // (50,0), B is (100,50), and t = 0.5 gives 93.75, 6.25 before trunc32.
        double x = ax * u * u * u + cx * 3 * t * u * u + cx * 3 * t * t * u + bx * t * t * t;
        double y = ay * u * u * u + cy * 3 * t * u * u + cy * 3 * t * t * u + by * t * t * t;
        out[k++] = {trunc32(x), trunc32(y)};
      }
    }
    out[k++] = P[n - 1];
  }
  k = thinPos(out, k);
  if (k < 1) return 1;
  *count = k;
  return 0;
}

// Runs a natural cubic spline through the thinned points, with distance along the straight
// segments as parameter and x and y solved separately. Thinning works on P itself, so callers hand
// in a buffer they can lose.
int makeSpline2Pos(ZahyoPt* P, int32_t n, ZahyoPt* out, int32_t cap, int32_t* count) {
  *count = 0;
  if (n < 1) n = 1;
  double* w[7] = {};
  for (auto& a : w) {
    a = static_cast<double*>(memAlloc(static_cast<uint32_t>(n), sizeof(double)));
    if (!a) {
      for (auto& b : w)
        if (b) memFree(b);
      setErr(1, 3401);
      return 1;
    }
  }
  double *X = w[0], *Y = w[1], *T = w[2], *SX = w[3], *SY = w[4], *R = w[5], *G = w[6];
  int rc = 1;
  // A cluster inside the thinning distance has no shape to follow.
  int32_t m = thinPosBy(P, n, 23);
  if (m < 2 || cap < 2) {
    setErr(6, 3401);
  } else if (m == 2) {
    out[0] = P[0];
    out[1] = P[1];
    int32_t k = thinPos(out, 2);
    if (k >= 1) *count = k, rc = 0;
  } else {
    for (int32_t i = 0; i < m; ++i) X[i] = P[i].x, Y[i] = P[i].y;
    T[0] = 0;
    for (int32_t i = 1; i < m; ++i) T[i] = T[i - 1] + std::sqrt((X[i] - X[i - 1]) * (X[i] - X[i - 1]) + (Y[i] - Y[i - 1]) * (Y[i] - Y[i - 1]));
    // The rising order matters: the total in T[m - 1] is divided last, so the others see it whole
    // and it ends as exactly 1. Segments of 50 and 100 give 0, 1/3, 1.
    for (int32_t i = 1; i < m; ++i) T[i] /= T[m - 1];
    // Solves the tridiagonal system for the inner points by forward elimination and back
    // substitution. S is a sixth of the second derivative and stays 0 at both ends. R and G are
    // scratch, rebuilt for each axis; m must be at least 3.
    auto moments = [&](const double* V, double* S) {
      auto h = [&](int32_t i) { return T[i + 1] - T[i]; };
      auto d = [&](int32_t i) { return (V[i] - V[i - 1]) / h(i - 1); };
      std::fill(S, S + m, 0.0);
      R[1] = d(2) - d(1);
      G[1] = 2 * (T[2] - T[0]);
      for (int32_t i = 1; i <= m - 3; ++i) {
        double ww = h(i) / G[i];
        R[i + 1] = d(i + 2) - d(i + 1) - ww * R[i];
        G[i + 1] = 2 * (T[i + 2] - T[i]) - ww * h(i);
      }
      for (int32_t i = m - 2; i >= 1; --i) S[i] = (R[i] - h(i) * S[i + 1]) / G[i];
    };
    moments(X, SX);
    moments(Y, SY);
    int32_t k = 0;
    double dt = 1.0 / (cap - 1);
    for (int32_t j = 0; j < cap - 1; ++j) {
      double t = j * dt;
      if (!(t < 1)) break;
      // Finds the first knot not below t; the segment starts one before it. With knots 0, 1/3, 1,
      // t = 0.5 finds index 2 and uses segment 1, while t = 0 finds index 0 and stays there.
      int32_t idx = static_cast<int32_t>(std::lower_bound(T, T + m, t) - T);
      int32_t i = idx == 0 ? 0 : idx - 1;
      if (i > m - 2) i = m - 2;
      double u = t - T[i], h = T[i + 1] - T[i];
      auto S = [&](const double* V, const double* s) {
        return V[i] + u * ((V[i + 1] - V[i]) / h - h * (2 * s[i] + s[i + 1])) + 3 * s[i] * u * u +
               (s[i + 1] - s[i]) / h * u * u * u;
      };
      out[k++] = {trunc32(S(X, SX)), trunc32(S(Y, SY))};
    }
    // The loop writes at most cap - 1 points, which leaves room for the exact end point.
    out[k++] = P[m - 1];
    k = thinPos(out, k);
    if (k >= 1) *count = k, rc = 0;
  }
  for (auto& a : w) memFree(a);
  return rc;
}

ldInfo* convPolylineZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) { return convTpxyZukei(c, r, count, 1); }
ldInfo* convPolygonZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) { return convTpxyZukei(c, r, count, 0); }
ldInfo* convSplineZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  return splineZukei(c, r, count, false, gen1);
}
ldInfo* convSploopZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  return splineZukei(c, r, count, true, gen1);
}
ldInfo* convSpline2Zukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  return splineZukei(c, r, count, false, makeSpline2Pos);
}
// The control list begins and ends at M, so the curve closes there, with a zero second derivative
// at both ends.
ldInfo* convSploop2Zukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  return splineZukei(c, r, count, true, makeSpline2Pos);
}

}  // namespace fw

extern "C" {

// Matches the cap that splineInto uses for an open curve: 3 points give 21.
int32_t ld_getSpxxxPosSize(const ldInfo* r) {
  if (!r || r->cnt < 2) return -1;
  return (r->cnt - 1) * 10 + 1;
}

// count is cleared before the checks, so a failed call leaves 0 there and not an old number. Null
// arguments return 1 without setting an error code.
int16_t ld_convSpline(ldContext*, const ldInfo* r, ZahyoPt* out, int32_t* count) {
  if (count) *count = 0;
  if (!r || !out || !count) return 1;
  return static_cast<int16_t>(splineInto(r, false, gen1, out, count));
}

int32_t ld_convSploop(ldContext*, const ldInfo* r, ZahyoPt* out, int32_t* count) {
  if (count) *count = 0;
  if (!r || !out || !count) return 1;
  return splineInto(r, true, gen1, out, count);
}

int16_t ld_convSpline2(ldContext*, const ldInfo* r, ZahyoPt* out, int32_t* count) {
  if (count) *count = 0;
  if (!r || !out || !count) return 1;
  return static_cast<int16_t>(splineInto(r, false, fw::makeSpline2Pos, out, count));
}

int16_t ld_convSploop2(ldContext*, const ldInfo* r, ZahyoPt* out, int32_t* count) {
  if (count) *count = 0;
  if (!r || !out || !count) return 1;
  return static_cast<int16_t>(splineInto(r, true, fw::makeSpline2Pos, out, count));
}

}  // extern "C"
