// CQMSpline: one line of the track in world units, an interpolating cubic
// through hand-placed points. Its parameter ("time") is the running chord
// length between the points, so a time difference is roughly a distance
// along the line. It keeps the raw points (x, y, z and the speed weight w)
// and five curves built from them: x, y and z over time, w over the point
// index, and the bind map from the way-point line's time to its own.
//
// The spline manager owns nine of these, loads them from the world file and
// binds the racing lines to the way-point line; the ramp tables walk the
// way-point line. Failures are return values only (false, or -1.0 from the
// time getters); nothing prints.
#pragma once

#include <cstdint>

#include "game/world/parametric_spline.h"

struct V4D {
  float v[4];  // x, y, z (world units) and the speed weight w (> 0)
};

class CQMSpline {
 public:
  // Position matching asks this whether the rider may move from (fromX,
  // fromZ) to (toX, toZ); it may advance `from`, and each call starts where
  // the previous one left it.
  using AcceptFn = bool (*)(float& fromX, float& fromZ, float toX, float toZ, int arg);

  enum Curve { kX = 0, kY = 1, kZ = 2, kWeight = 3, kBind = 4 };

  CQMSpline() = default;
  ~CQMSpline();
  CQMSpline(const CQMSpline&) = delete;
  CQMSpline& operator=(const CQMSpline&) = delete;

  // Grows the line and its curves to n points, keeping the raw points; the
  // curves are cleared. False for n < 0.
  bool SetMaxNumPoints(int n);
  // Fresh arrays at the current capacity, no points, cleared curves.
  bool MakeNewArray();
  // Appends a point; false for w <= 0, a point closer than 1.0 to the
  // previous one, or a full line.
  bool AddPoint(float x, float y, float z, float w);
  // Builds curves x, y, z and w from the raw points; false (and invalid)
  // below two points or with a first or last chord under 0.001.
  bool MakeCurrentPointsIntoSpline();

  bool GetRawPointOnSpline(float t, float& x, float& y, float& z, int* index) const;
  // The time of point i: -1.0 when invalid or i is outside the capacity;
  // slots past the count read 0.0.
  float GetPointTime(int i) const;
  // This line's time at the control line's time c, -1.0 when unmapped.
  float GetMyTimeFromControl(float c) const;
  // Builds the bind map so that `control`'s time drives this line; sets
  // control's m_bind_interval to a thousandth of its first chord time.
  bool Bind(CQMSpline* control);
  // Overrides the tangent at point i with (dx, dy, dz) times the line's
  // speed there.
  void TweakPoint(int i, float dx, float dy, float dz);
  // The point at t and a look-ahead direction of length w(t) x dt.
  bool GetVControlledPointNDir(float t, float dt, float& x, float& y, float& z, float& dx, float& dy, float& dz) const;
  // The new time on this line for a rider at (x, z) who was at time t: it
  // only moves forward (or wraps to the loop-connect point) and stops where
  // `accept` refuses.
  float GetNewMatchTimeXZ(float t, float step, float x, float z, AcceptFn accept, int arg) const;

  int32_t m_maxNumPoints = 64;
  int32_t m_curNumPoints = 0;
  int32_t m_LoopConnect = 0;      // the point the line continues at after its last
  V4D* m_pPointArray = nullptr;   // owned, raw points in insertion order
  float* m_pTimeArray = nullptr;  // owned, the time of each point
  float m_bind_interval = 10.0f;  // step for binding and matching
  uint8_t m_bSplineValid = 0;
  CParametricSpline m_Splines[5];  // indexed by Curve

 private:
  void allocate();
  void clearCurves(int last);
  int loopPoint() const;
  float wrapTime(float step) const;
};
