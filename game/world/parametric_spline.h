// CParametricSpline: a one-dimensional curve through (value, parameter)
// knots, cubic Hermite between neighbouring knots with one slope per knot.
// The track lines (CQMSpline) are built from five of them: x, y and z over
// the line's time, the speed weight over the point index, and the map from
// the way-point line's time to the line's own time.
//
// Knots are kept sorted by strictly increasing parameter. The slopes come
// from MakeCurrentPointsIntoSpline (a monotonic rule or a clamped fit) and
// may be overwritten one by one afterwards (tangent tweaks). Every change of
// the knots invalidates the curve until it is made again. Failures are
// return values only; nothing prints.
#pragma once

#include <cstdint>

struct V2D {
  float x;  // the value
  float t;  // the parameter
};

class CParametricSpline {
 public:
  CParametricSpline() = default;
  ~CParametricSpline();
  CParametricSpline(const CParametricSpline&) = delete;
  CParametricSpline& operator=(const CParametricSpline&) = delete;

  // Grows both arrays to n entries, keeping the knots; false for n < 0.
  bool SetMaxNumPoints(int n);
  // Inserts the knot in parameter order; false when full or when a knot with
  // the same parameter exists (nothing changes then).
  bool AddPoint(float x, float t);
  // Computes the knot slopes: the monotonic rule, or a clamped fit with the
  // given end slopes whose rows are weighted by `weights` (one per knot)
  // when given, else by the parameter spacing. False below two knots.
  bool MakeCurrentPointsIntoSpline(float startSlope, float endSlope, bool monotonic, const float* weights);
  // The value at t. `index` and `fraction` are both a hint (a segment found
  // by an earlier evaluation at the same t, reused when index > 0 and t lies
  // strictly inside it) and the segment found (end knot, fraction within).
  bool OptimizedGetPointOnSpline(float t, float& value, int& index, float& fraction) const;

  // Clears the knots (count 0, invalid), keeping the arrays.
  void Clear();

  int32_t m_maxNumPoints = 64;
  int32_t m_curNumPoints = 0;
  V2D* m_pPointArray = nullptr;  // owned, m_maxNumPoints entries once used
  float* m_n_sub_i = nullptr;    // owned: the slope dx/dt at each knot
  uint8_t m_bSplineValid = 0;
  uint8_t m_bMonotonic = 0;

 private:
  void allocate();
  void makeMonotonic();
  void makeClamped(float startSlope, float endSlope, const float* weights);
};
