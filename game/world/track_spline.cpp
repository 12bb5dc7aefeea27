/*
 * Builds a track line from raw points, evaluates it and moves a rider's time along it. AddPoint
 * collects points, and MakeCurrentPointsIntoSpline then computes their times and fits the curves.
 * Changing the points clears the valid flag, which binding, look-ahead and matching all test, so a
 * new build must follow. Bind needs both lines built and leaves in the control line the probe
 * distance its matching uses. Evaluation fails outside a curve's range, and the searches here read
 * that failure as the end of the line.
 */
#include "game/world/track_spline.h"

#include <cfloat>
#include <cmath>

namespace {

struct P3 {
  float x, y, z;
};

float length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
float distance(const P3& a, const P3& b) { return length(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

// Either array may still be null, as they are created on first use; delete[] accepts that.
CQMSpline::~CQMSpline() {
  delete[] m_pPointArray;
  delete[] m_pTimeArray;
}

// Does nothing once the point array exists, so callers wanting new arrays must null the pointers
// first. The empty parentheses zero the elements.
void CQMSpline::allocate() {
  if (m_pPointArray != nullptr) return;
  m_pPointArray = new V4D[m_maxNumPoints]();
  m_pTimeArray = new float[m_maxNumPoints]();
}

// `last` is inclusive: kWeight spares the bind map, kBind clears it too.
void CQMSpline::clearCurves(int last) {
  for (int c = 0; c <= last; ++c) m_Splines[c].Clear();
}

// Never shrinks: a smaller n succeeds and changes nothing.
bool CQMSpline::SetMaxNumPoints(int n) {
  if (n < 0) return false;
  if (n <= m_maxNumPoints) return true;
  for (CParametricSpline& curve : m_Splines) curve.SetMaxNumPoints(n);
  V4D* oldPoints = m_pPointArray;
  float* oldTimes = m_pTimeArray;
  const int oldCount = m_curNumPoints;
  m_maxNumPoints = n;
  m_pPointArray = nullptr;
  m_pTimeArray = nullptr;
  m_curNumPoints = 0;
  allocate();
  // Points go back through AddPoint, which counts up from 0 again, hence the saved count. Times
  // are not carried over; the next build computes them.
  for (int k = 0; k < oldCount; ++k) {
    const float* v = oldPoints[k].v;
    AddPoint(v[0], v[1], v[2], v[3]);
  }
  delete[] oldPoints;
  delete[] oldTimes;
  clearCurves(kBind);
  m_bSplineValid = 0;
  return true;
}

bool CQMSpline::MakeNewArray() {
  delete[] m_pPointArray;
  delete[] m_pTimeArray;
  m_pPointArray = nullptr;
  m_pTimeArray = nullptr;
  allocate();
  m_curNumPoints = 0;
  clearCurves(kBind);
  m_bSplineValid = 0;
  return true;
}

bool CQMSpline::AddPoint(float x, float y, float z, float w) {
  // Written as a negation so that a weight that is not a number is refused too.
  if (!(w > 0.0f)) return false;
  allocate();
  if (m_curNumPoints > 0) {
    const float* last = m_pPointArray[m_curNumPoints - 1].v;
    // The minimum spacing keeps neighbouring points' times apart, since a time step is a chord
    // length.
    if (length(x - last[0], y - last[1], z - last[2]) < 1.0f) return false;
  }
  if (m_curNumPoints >= m_maxNumPoints) return false;
  m_pPointArray[m_curNumPoints++] = V4D{{x, y, z, w}};
  m_bSplineValid = 0;
  return true;
}

// Resets the loop connect to 0, so a caller must set it after the build. The bind map is left as
// it was.
bool CQMSpline::MakeCurrentPointsIntoSpline() {
  clearCurves(kWeight);
  m_LoopConnect = 0;
  m_bSplineValid = 0;
  const int n = m_curNumPoints;
  if (n < 2) return false;
  const V4D* p = m_pPointArray;
  auto chord = [p](int k) {
    return length(p[k + 1].v[0] - p[k].v[0], p[k + 1].v[1] - p[k].v[1], p[k + 1].v[2] - p[k].v[2]);
  };

  if (n == 2) {
    // Two points: the time is the distance over the mean speed weight.
    const float meanW = (p[0].v[3] + p[1].v[3]) / 2.0f;
    m_pTimeArray[0] = 0.0f;
    // A chord of 100 with weights 4 and 6 gives a time of 20. The floor of 0.1 keeps tiny weights
    // from blowing up the time.
    m_pTimeArray[1] = chord(0) / (meanW > 0.1f ? meanW : 0.1f);
    for (int c = kX; c <= kZ; ++c) {
      m_Splines[c].AddPoint(p[0].v[c], 0.0f);
      m_Splines[c].AddPoint(p[1].v[c], m_pTimeArray[1]);
    }
    m_Splines[kWeight].AddPoint(0.0f, 0.0f);
    m_Splines[kWeight].AddPoint(m_pTimeArray[1], m_pTimeArray[1]);
    for (int c = kX; c <= kWeight; ++c)
      if (!m_Splines[c].MakeCurrentPointsIntoSpline(0.0f, 0.0f, false, nullptr)) return false;
    m_bSplineValid = 1;
    return true;
  }

  m_pTimeArray[0] = 0.0f;
  // Chords of 30 and 40 give the times 0, 30 and 70.
  for (int k = 0; k + 1 < n; ++k) m_pTimeArray[k + 1] = m_pTimeArray[k] + chord(k);
  for (int c = kX; c <= kZ; ++c)
    for (int k = 0; k < n; ++k) m_Splines[c].AddPoint(p[k].v[c], m_pTimeArray[k]);
  const float first = chord(0), last = chord(n - 2);
  // Both chords are divisors for the end slopes below.
  if (first < 0.001f || last < 0.001f) return false;
  // The coordinate curves are fitted by their parameter spacing (no weights):
  // a track line's times are its chord lengths, so the spacing already says
  // how far apart the points are.
  for (int c = kX; c <= kZ; ++c) {
    // The slope is the chord's unit direction, as time runs at one unit per unit of length: a
    // first chord of (3, 0, 4) gives 0.6, 0 and 0.8.
    const float start = (p[1].v[c] - p[0].v[c]) / first;
    const float end = (p[n - 1].v[c] - p[n - 2].v[c]) / last;
    if (!m_Splines[c].MakeCurrentPointsIntoSpline(start, end, false, nullptr)) return false;
  }
  // The weight curve runs over the point index, so 2.5 lies midway between points 2 and 3. Spacing
  // is 1, which makes plain differences the end slopes.
  for (int k = 0; k < n; ++k) m_Splines[kWeight].AddPoint(p[k].v[3], float(k));
  if (!m_Splines[kWeight].MakeCurrentPointsIntoSpline(p[1].v[3] - p[0].v[3], p[n - 1].v[3] - p[n - 2].v[3], false,
                                                      nullptr))
    return false;
  m_bSplineValid = 1;
  return true;
}

// The three curves share one set of times, so the index from the last serves for all. It names the
// point that closes the segment and is written only on success, while x and y may already be
// changed on failure.
bool CQMSpline::GetRawPointOnSpline(float t, float& x, float& y, float& z, int* index) const {
  int i = 0;
  float f = 0.0f;
  if (!m_Splines[kX].OptimizedGetPointOnSpline(t, x, i, f)) return false;
  if (!m_Splines[kY].OptimizedGetPointOnSpline(t, y, i, f)) return false;
  if (!m_Splines[kZ].OptimizedGetPointOnSpline(t, z, i, f)) return false;
  if (index != nullptr) *index = i;
  return true;
}

float CQMSpline::GetPointTime(int i) const {
  if (!m_bSplineValid || i < 0 || i >= m_maxNumPoints || m_pTimeArray == nullptr) return -1.0f;
  return m_pTimeArray[i];
}

float CQMSpline::GetMyTimeFromControl(float c) const {
  float value = 0.0f, f = 0.0f;
  int i = 0;
  if (!m_Splines[kBind].OptimizedGetPointOnSpline(c, value, i, f)) return -1.0f;
  return value;
}

// For each control point P, looks for the time s at which this line crosses the plane through P
// across the control line. s carries over from point to point, so the search mostly moves forward.
bool CQMSpline::Bind(CQMSpline* control) {
  if (control == nullptr || !control->m_bSplineValid || !m_bSplineValid) return false;
  CParametricSpline& map = m_Splines[kBind];
  map.Clear();
  map.SetMaxNumPoints(control->m_maxNumPoints);
  // A first chord time of 2000 gives steps of 2.
  const float iv = (control->m_pTimeArray[1] - control->m_pTimeArray[0]) / 1000.0f;
  control->m_bind_interval = iv;
  map.AddPoint(0.0f, 0.0f);
  float s = iv;
  auto at = [](const CQMSpline& line, float t, P3& out) {
    return line.GetRawPointOnSpline(t, out.x, out.y, out.z, nullptr);
  };

  for (int i = 0; i < control->m_curNumPoints; ++i) {
    const float* raw = control->m_pPointArray[i].v;
    const P3 p{raw[0], raw[1], raw[2]};
    const float time = control->m_pTimeArray[i];
    // The direction comes from a sample one step before P, or after it for the first point. If
    // that sample fails, d stays zero, ahead() gives 0 and the search below takes a single step.
    P3 d{0.0f, 0.0f, 0.0f}, q;
    if (i == 0 ? at(*control, time + iv, q) : at(*control, time - iv, q))
      d = i == 0 ? P3{q.x - p.x, q.y - p.y, q.z - p.z} : P3{p.x - q.x, p.y - q.y, p.z - q.z};
    // Positive means past the plane: with d = (2, 0, 0) and P at x = 10, a point at x = 13 gives
    // 6.
    auto ahead = [&](const P3& r) { return d.x * (r.x - p.x) + d.y * (r.y - p.y) + d.z * (r.z - p.z); };

    P3 r;
    const bool here = at(*this, s, r);
    if (here && ahead(r) > 0.0f) {
      // Already past the plane across the control line at P: step on only
      // while that brings this line nearer to P.
      float prev = distance(p, r);
      s += iv;
      // Here P gets no map entry, and s keeps the step it has just taken.
      if (!at(*this, s, r)) continue;
      float dist = distance(p, r);
      if (!(dist < prev)) continue;
      prev = dist;
      for (;;) {
        s += iv;
        if (!at(*this, s, r)) break;
        dist = distance(p, r);
        if (!(dist < prev)) break;
        prev = dist;
      }
      // The last step moved away from P or off the line, so it is taken back.
      s -= iv;
      map.AddPoint(s, time);
      continue;
    }
    // Behind the plane (or this line cannot be evaluated at s): walk forward
    // until past it or clearly moving away.
    const float limit = 100.0f * iv;
    float best = here ? distance(p, r) : FLT_MAX;
    for (;;) {
      s += iv;
      if (!at(*this, s, r)) break;
      const float dist = distance(p, r);
      if (dist < best) best = dist;
      if (!(ahead(r) < 0.0f && dist <= best + limit)) break;
    }
    map.AddPoint(s, time);
  }
  return map.MakeCurrentPointsIntoSpline(1.0f, 1.0f, true, nullptr);
}

// Call it after the build, because building again clears the curves and the override with them.
void CQMSpline::TweakPoint(int i, float dx, float dy, float dz) {
  if (i < 0 || i >= m_curNumPoints || m_pTimeArray == nullptr) return;
  float h, ta, tb;
  if (i > 0) {
    // Two samples a hundred-thousandth of the chord time apart, just before the point, give the
    // speed as distance over h. Point 0 has nothing before it, so its samples lie after it.
    h = (m_pTimeArray[i] - m_pTimeArray[i - 1]) / 100000.0f;
    ta = m_pTimeArray[i] - h;
    tb = m_pTimeArray[i] - 2.0f * h;
  } else {
    h = (m_pTimeArray[1] - m_pTimeArray[0]) / 100000.0f;
    ta = m_pTimeArray[0] + h;
    tb = m_pTimeArray[0] + 2.0f * h;
  }
  P3 a{0, 0, 0}, b{0, 0, 0};
  GetRawPointOnSpline(ta, a.x, a.y, a.z, nullptr);
  GetRawPointOnSpline(tb, b.x, b.y, b.z, nullptr);
  const float speed = h != 0.0f ? distance(a, b) / h : 0.0f;
  const float dir[3] = {dx, dy, dz};
  for (int c = kX; c <= kZ; ++c) {
    CParametricSpline& curve = m_Splines[c];
    if (curve.m_bSplineValid && i < curve.m_curNumPoints) curve.m_n_sub_i[i] = speed * dir[c];
  }
}

bool CQMSpline::GetVControlledPointNDir(float t, float dt, float& x, float& y, float& z, float& dx, float& dy,
                                        float& dz) const {
  if (!m_bSplineValid) return false;
  int index = 0;
  float fraction = 0.0f;
  P3 p;
  if (!m_Splines[kX].OptimizedGetPointOnSpline(t, p.x, index, fraction) ||
      !m_Splines[kY].OptimizedGetPointOnSpline(t, p.y, index, fraction) ||
      !m_Splines[kZ].OptimizedGetPointOnSpline(t, p.z, index, fraction))
    return false;
  // Converts to the weight curve's point index: index 3 with fraction 0.25 becomes 2.25.
  const float q = float(index - 1) + fraction;
  float v = 0.0f, f = 0.0f;
  int i = 0;
  m_Splines[kWeight].OptimizedGetPointOnSpline(q, v, i, f);
  const float look = v * dt;
  float t2 = t + look;
  P3 ahead;
  // With t = 990, a look-ahead of 40 and a line ending at 1005, the tries are 1030, 1010 and 1000.
  while (!GetRawPointOnSpline(t2, ahead.x, ahead.y, ahead.z, nullptr)) {
    // Halve the look-ahead towards t. Near the line's end time the halving stalls one float step
    // past t (the midpoint rounds back up) and would spin for ever: no progress ends it too.
    const float half = t + (t2 - t) / 2.0f;
    if (!(half - t >= 0.00001f) || half == t2) return false;  // also ends a look-ahead that is not a number
    t2 = half;
  }
  const float gap = distance(ahead, p);
  // A look-ahead that lands on the point itself has no direction.
  const float scale = gap > 0.0f ? look / gap : 0.0f;
  x = p.x;
  y = p.y;
  z = p.z;
  // The direction keeps the full look-ahead length even when the sample was pulled nearer: a look
  // of 40 over a gap of 10 scales by 4.
  dx = (ahead.x - p.x) * scale;
  dy = (ahead.y - p.y) * scale;
  dz = (ahead.z - p.z) * scale;
  return true;
}

// The loader refuses loop connects outside the points; a line built in
// code that never set one continues at point 0.
int CQMSpline::loopPoint() const { return m_LoopConnect >= 0 && m_LoopConnect < m_curNumPoints ? m_LoopConnect : 0; }

// Reads the time array without a test, so it needs a built line.
float CQMSpline::wrapTime(float step) const { return m_pTimeArray[loopPoint()] + step; }

// Compares in x and z only; height plays no part. The caller must pass an `accept`, as it is
// called without a null test.
float CQMSpline::GetNewMatchTimeXZ(float t, float step, float x, float z, AcceptFn accept, int arg) const {
  if (!m_bSplineValid) return t;
  P3 a;
  int k = 0;
  if (!GetRawPointOnSpline(t, a.x, a.y, a.z, &k)) {
    // Before the line's first evaluable time: match along the first segment.
    const float* first = m_pPointArray[0].v;
    a = P3{first[0], first[1], first[2]};
    k = 1;
  }
  float fromX = a.x, fromZ = a.z;
  P3 b;
  // A failed probe one interval ahead means the line ends here, so the time continues at the loop
  // point.
  if (!GetRawPointOnSpline(t + m_bind_interval, b.x, b.y, b.z, nullptr)) return wrapTime(step);
  if (!accept(fromX, fromZ, b.x, b.z, arg)) return t;

  const int j = k < m_curNumPoints - 1 ? k + 1 : loopPoint();
  const float* pk = m_pPointArray[k].v;
  const float* pj = m_pPointArray[j].v;
  // The sign of the product tells the halves apart: for points at x = 0 and 100, a rider at x = 60
  // gives 10 x 100, beyond the middle.
  const float mx = (pk[0] + pj[0]) / 2.0f, mz = (pk[2] + pj[2]) / 2.0f;
  if ((x - mx) * (pj[0] - pk[0]) + (z - mz) * (pj[2] - pk[2]) > 0.0f) {
    // The rider is beyond the middle of the next segment: jump to the end of
    // this one, in twenty checked steps.
    const float end = m_pTimeArray[k];
    const float h = (end - t) / 20.0f;
    // So close to the end, twenty steps would hardly change the time: t = 999 and end = 1000 give
    // a ratio of 0.00005, and the result goes one step past the end.
    if (h / end <= 0.0001f) return end + step;
    float s = t + h;
    for (int n = 2; s < end; ++n) {
      P3 q;
      if (!GetRawPointOnSpline(s, q.x, q.y, q.z, nullptr)) return wrapTime(step);
      if (!accept(fromX, fromZ, q.x, q.z, arg)) return s;
      // Computed from t each time, so rounding does not add up; n starts at 2 because the first
      // step is already in s.
      s = t + h * float(n);
    }
    return s;
  }

  // Steps along until the rider is no longer ahead of the sample, then returns the time before
  // that step, so the result stops short of the sample that passed the rider.
  float cur = t;
  for (;;) {
    const float prev = cur;
    cur += step;
    P3 q, r;
    if (!GetRawPointOnSpline(cur, q.x, q.y, q.z, nullptr)) return wrapTime(step);
    if (!accept(fromX, fromZ, q.x, q.z, arg)) return prev;
    if (!GetRawPointOnSpline(cur + m_bind_interval, r.x, r.y, r.z, nullptr)) return wrapTime(step);
    float rx = x - q.x, rz = z - q.z;
    const float rl = std::sqrt(rx * rx + rz * rz);
    // Very short vectors stay unscaled, which avoids dividing by nearly zero.
    if (rl > 0.01f) rx /= rl, rz /= rl;
    float tx = r.x - q.x, tz = r.z - q.z;
    const float tl = std::sqrt(tx * tx + tz * tz);
    if (tl > 0.01f) tx /= tl, tz /= tl;
    // Growing steps cover long gaps in fewer rounds; after ten the step has about doubled.
    step *= 1.072f;
    if (!(rx * tx + rz * tz > 0.0f)) return prev;
  }
}
