/*
 * Stores knots sorted by parameter, derives a slope for each, and evaluates the cubic between two
 * of them. The order of use is to add points, make the spline, then evaluate; evaluation fails
 * until the spline is made, and adding or clearing knots makes it fail again. The arrays are
 * allocated on first use at the current maximum size.
 */
#include "game/world/parametric_spline.h"

#include <cmath>
#include <vector>

CParametricSpline::~CParametricSpline() {
  delete[] m_pPointArray;
  delete[] m_n_sub_i;
}

void CParametricSpline::allocate() {
  if (m_pPointArray != nullptr) return;
  m_pPointArray = new V2D[m_maxNumPoints]();
  m_n_sub_i = new float[m_maxNumPoints]();
}

void CParametricSpline::Clear() {
  m_curNumPoints = 0;
  m_bSplineValid = 0;
}

bool CParametricSpline::SetMaxNumPoints(int n) {
  if (n < 0) return false;
  // The capacity never shrinks: asking for 10 at the default of 64 succeeds and leaves 64.
  if (n <= m_maxNumPoints) return true;
  V2D* oldPoints = m_pPointArray;
  float* oldSlopes = m_n_sub_i;
  const int oldCount = m_curNumPoints;
  m_maxNumPoints = n;
  // allocate() returns early on a non-null pointer, so both are cleared before it runs. The old
  // knots are then added again in order; the old slopes are dropped, and the spline must be made
  // anew.
  m_pPointArray = nullptr;
  m_n_sub_i = nullptr;
  m_curNumPoints = 0;
  allocate();
  for (int k = 0; k < oldCount; ++k) AddPoint(oldPoints[k].x, oldPoints[k].t);
  delete[] oldPoints;
  delete[] oldSlopes;
  m_bSplineValid = 0;
  return true;
}

bool CParametricSpline::AddPoint(float x, float t) {
  allocate();
  if (m_curNumPoints >= m_maxNumPoints) return false;
  int at = 0;
  while (at < m_curNumPoints && m_pPointArray[at].t < t) ++at;
  // Two knots at one parameter would make the secants divide by zero.
  if (at < m_curNumPoints && m_pPointArray[at].t == t) return false;
  for (int k = m_curNumPoints; k > at; --k) m_pPointArray[k] = m_pPointArray[k - 1];
  m_pPointArray[at] = V2D{x, t};
  ++m_curNumPoints;
  m_bSplineValid = 0;
  return true;
}

// Each interior slope is the smaller of the two adjoining secants, and each end takes its only
// one. Knots (x, t) of (0, 0), (2, 1), (3, 2) have secants 2 and 1, giving slopes 2, 1, 1.
void CParametricSpline::makeMonotonic() {
  const int n = m_curNumPoints;
  const V2D* p = m_pPointArray;
  auto secant = [p](int k) { return (p[k + 1].x - p[k].x) / (p[k + 1].t - p[k].t); };
  m_n_sub_i[0] = secant(0);
  m_n_sub_i[n - 1] = secant(n - 2);
  for (int k = 1; k < n - 1; ++k) {
    const float before = secant(k - 1), after = secant(k);
    m_n_sub_i[k] = before < after ? before : after;
  }
}

// The interior slopes of a clamped fit: one tridiagonal row per interior
// knot. The right side's factor is 1.5 and the sweep does not divide rows by
// their diagonal; the lines' shapes (and the tests' figures) depend on both.
void CParametricSpline::makeClamped(float startSlope, float endSlope, const float* weights) {
  const int n = m_curNumPoints;
  const V2D* p = m_pPointArray;
  float* m = m_n_sub_i;
  m[0] = startSlope;
  m[n - 1] = endSlope;
  // The caller comes here only with more than two knots, so there is at least one row and the d[0]
  // and d[rows - 1] below exist.
  const int rows = n - 2;
  std::vector<float> a(rows), b(rows), c(rows), d(rows);
  auto secant = [p](int k) { return (p[k + 1].x - p[k].x) / (p[k + 1].t - p[k].t); };
  for (int r = 0; r < rows; ++r) {
    const int j = r + 1;
    float h0, h1;
    if (weights != nullptr) {
      h0 = weights[j - 1] * std::fabs(p[j].x - p[j - 1].x);
      h1 = weights[j] * std::fabs(p[j + 1].x - p[j].x);
    } else {
      h0 = p[j].t - p[j - 1].t;
      h1 = p[j + 1].t - p[j].t;
    }
    float s = h0 + h1;
    // Nearly equal values would make the division below blow up; an even split gives a = c = 0.25
    // instead.
    if (weights != nullptr && s < 0.1f) {
      h0 = h1 = 0.05f;
      s = 0.1f;
    }
    a[r] = 0.5f * h1 / s;
    b[r] = 1.0f;
    c[r] = 0.5f * h0 / s;
    d[r] = 1.5f * (a[r] * secant(j - 1) + c[r] * secant(j));
  }
  // The end slopes are known, so their terms move to the right side. For x = t = 0, 1, 2 without
  // weights and with end slopes 0, a = c = 0.25 and d = 0.75, so m[1] is 0.75.
  d[0] -= a[0] * m[0];
  for (int r = 1; r < rows; ++r) {
    b[r] -= a[r] * c[r - 1];
    d[r] -= a[r] * d[r - 1];
  }
  d[rows - 1] -= c[rows - 1] * m[n - 1];
  // Row r solves knot r + 1. The loop stops before row 0, whose diagonal is still 1, so m[1] needs
  // no division.
  for (int r = rows - 1; r >= 1; --r) {
    m[r + 1] = d[r] / b[r];
    d[r - 1] -= c[r - 1] * m[r + 1];
  }
  m[1] = d[0];
}

bool CParametricSpline::MakeCurrentPointsIntoSpline(float startSlope, float endSlope, bool monotonic,
                                                    const float* weights) {
  if (m_curNumPoints < 2) {
    m_bSplineValid = 0;
    return false;
  }
  // Two knots need no slopes, because evaluation treats them as a straight line.
  if (m_curNumPoints > 2) {
    m_bMonotonic = monotonic ? 1 : 0;
    if (monotonic)
      makeMonotonic();
    else
      makeClamped(startSlope, endSlope, weights);
  }
  m_bSplineValid = 1;
  return true;
}

// On false, the three outputs are left as they were.
bool CParametricSpline::OptimizedGetPointOnSpline(float t, float& value, int& index, float& fraction) const {
  if (!m_bSplineValid) return false;
  const V2D* p = m_pPointArray;
  if (m_curNumPoints == 2) {
    if (t < p[0].t || t > p[1].t || std::fabs(p[1].t - p[0].t) <= 0.00001f) return false;
    value = p[0].x + (p[1].x - p[0].x) / (p[1].t - p[0].t) * (t - p[0].t);
    index = 1;
    fraction = (t - p[0].t) / (p[1].t - p[0].t);
    return true;
  }
  int end;
  float u;
  if (index > 0 && index < m_curNumPoints && p[index - 1].t < t && t < p[index].t) {
    end = index;
    // The fraction is reused without being recomputed, so it must come from the same t.
    u = fraction;
  } else {
    end = 0;
    while (end < m_curNumPoints && p[end].t < t) ++end;
    // With three or more knots, t at the first knot gives end 0 and fails, while t at the last
    // knot gives u = 1 and succeeds.
    if (end == m_curNumPoints || end == 0) return false;
    u = (t - p[end - 1].t) / (p[end].t - p[end - 1].t);
  }
  const int i = end - 1;
  const float h = t - p[i].t;
  const float delta = (p[end].x - p[i].x) / (p[end].t - p[i].t);
  const float mi = m_n_sub_i[i], mj = m_n_sub_i[end];
  // Hermite form nested in u: at u = 0 it yields p[i].x, and at u = 1 the slopes cancel to leave
  // delta, which yields p[end].x.
  value = p[i].x + h * (mi + u * (3.0f * delta - 2.0f * mi - mj) + u * u * (mi + mj - 2.0f * delta));
  // On a nearly flat segment index and fraction keep the caller's values, so they need not
  // describe the segment used.
  if (std::fabs(p[end].x - p[i].x) > 0.001f) {
    index = end;
    fraction = u;
  }
  return true;
}
