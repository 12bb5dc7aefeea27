/*
 * Builds closed, skinned solids by appending runs of vertices to a material. Tubes and wheels are
 * reduced to rings and a cross-section and go through one loft routine, which works out side axes
 * for each ring, joins neighbouring rings with strips and caps both ends. Boxes are written face
 * by face instead. The outward winding rests on the order in which vertices are pushed and on
 * right-handed axes, so a change to either turns faces inside out.
 */
#include "tools/qmbuild/common/racer_shapes.h"

#include <cmath>

namespace qmbuild::shapes {

V3 sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 scale(V3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
V3 cross(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
float dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 unit(V3 a) {
  const float l = std::sqrt(dot(a, a));
  // A zero vector becomes straight up, which avoids a division by zero and keeps the length at
  // one.
  return l > 0 ? scale(a, 1.0f / l) : V3{0, 1, 0};
}
V3 lerp(V3 a, V3 b, float f) { return add(a, scale(sub(b, a), f)); }

namespace {

constexpr float kTwoPi = 6.2831853f;

GeoVertex vertex(V3 p, V3 n, float s, float t, Skin skin) {
  GeoVertex v{};
  for (int k = 0; k < 3; ++k) {
    v.pos[k] = p[k];
    v.normal[k] = n[k];
  }
  v.s = s;
  v.t = t;
  v.boneA = skin.a;
  v.boneB = skin.b;
  // With one bone in both slots the weight is set to 0, whatever the skin holds.
  v.weight = skin.a == skin.b ? 0.0f : skin.w;
  return v;
}

struct Frame {
  V3 u, v, d;
};

// The loft's side axes at ring i.
Frame frameAt(const std::vector<Ring>& rings, size_t i, V3 side) {
  // An end ring takes its direction from its single neighbour, an inner ring from the chord
  // between the two beside it, so a bend is shared evenly. This reads rings[1], so the caller must
  // have ruled out lists shorter than two.
  const size_t n = rings.size();
  const V3 d = unit(i == 0 ? sub(rings[1].centre, rings[0].centre)
                    : i + 1 == n ? sub(rings[n - 1].centre, rings[n - 2].centre)
                                 : sub(rings[i + 1].centre, rings[i - 1].centre));
  V3 u = sub(side, scale(d, dot(side, d)));
  // When `side` runs almost along the loft, nothing usable is left after squaring it to d. The z
  // axis is tried next, then y for a loft that itself runs along z.
  if (dot(u, u) < 1e-6f) u = sub(V3{0, 0, 1}, scale(d, d[2]));
  if (dot(u, u) < 1e-6f) u = sub(V3{0, 1, 0}, scale(d, d[1]));
  u = unit(u);
  return {u, cross(d, u), d};
}

// The loft; caps take the middle of `uv`, or the disc inscribed in `*disc`.
void loft(GeoMaterial& m, const std::vector<Ring>& rings, const std::vector<std::array<float, 2>>& sec, V3 side,
          UvRect uv, const UvRect* disc) {
  if (rings.size() < 2 || sec.size() < 3) return;
  const size_t n = sec.size();
  std::vector<Frame> frames;
  for (size_t i = 0; i < rings.size(); ++i) frames.push_back(frameAt(rings, i, side));
  const auto point = [&](size_t i, size_t j) {
    const Ring& r = rings[i];
    const Frame& f = frames[i];
    return add(r.centre, add(scale(f.u, r.halfU * sec[j % n][0]), scale(f.v, r.halfV * sec[j % n][1])));
  };
  // The normal of an ellipse divides by the half sizes where the point multiplies by them: with
  // halves 2 and 1 at 45 degrees it leans towards v, about (0.45, 0.89). The floor of 0.001 covers
  // a ring shrunk to a point. Any taper along the loft is ignored.
  const auto normal = [&](size_t i, size_t j) {
    const Ring& r = rings[i];
    const Frame& f = frames[i];
    const float hu = r.halfU > 1e-3f ? r.halfU : 1e-3f, hv = r.halfV > 1e-3f ? r.halfV : 1e-3f;
    return unit(add(scale(f.u, sec[j % n][0] / hu), scale(f.v, sec[j % n][1] / hv)));
  };
  const float last = static_cast<float>(rings.size() - 1);
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    GeoRun band;
    band.strip = true;
    // t advances by ring number, not by distance: three rings get 0, 1/2 and 1 of the range
    // however they are spaced.
    const float t0 = uv.t0 + (uv.t1 - uv.t0) * static_cast<float>(i) / last;
    const float t1 = uv.t0 + (uv.t1 - uv.t0) * static_cast<float>(i + 1) / last;
    // Runs to n inclusive: the first point is repeated at s1, so the last facet does not run the
    // texture backwards to s0. A six-sided band has 14 vertices and 12 triangles.
    for (size_t j = 0; j <= n; ++j) {
      const float s = uv.s0 + (uv.s1 - uv.s0) * static_cast<float>(j) / static_cast<float>(n);
      // The farther ring goes first; with u, v, d right-handed this makes each triangle
      // counter-clockwise from outside.
      band.vertices.push_back(vertex(point(i + 1, j), normal(i + 1, j), s, t1, rings[i + 1].skin));
      band.vertices.push_back(vertex(point(i, j), normal(i, j), s, t0, rings[i].skin));
    }
    m.runs.push_back(std::move(band));
  }
  for (int end = 0; end < 2; ++end) {
    const size_t i = end == 0 ? 0 : rings.size() - 1;
    const V3 nrm = scale(frames[i].d, end == 0 ? -1.0f : 1.0f);
    const auto capVertex = [&](size_t j) {
      float s = (uv.s0 + uv.s1) / 2, t = (uv.t0 + uv.t1) / 2;
      if (disc != nullptr) {
        s = (disc->s0 + disc->s1) / 2 + (disc->s1 - disc->s0) / 2 * sec[j][0];
        t = (disc->t0 + disc->t1) / 2 + (disc->t1 - disc->t0) / 2 * sec[j][1];
      }
      return vertex(point(i, j), nrm, s, t, rings[i].skin);
    };
    GeoRun cap;
    for (size_t j = 1; j + 1 < n; ++j) {
      // The fan from point 0 is reversed on the first cap, which faces back along -d.
      const size_t a = end == 0 ? j + 1 : j, b = end == 0 ? j : j + 1;
      cap.vertices.push_back(capVertex(0));
      cap.vertices.push_back(capVertex(a));
      cap.vertices.push_back(capVertex(b));
    }
    m.runs.push_back(std::move(cap));
  }
}

}  // namespace

std::vector<std::array<float, 2>> section(int sides, bool box) {
  std::vector<std::array<float, 2>> out;
  // The corners sit at plus and minus 1, so the half sizes reach the flat faces; four `sides`
  // without `box` would give a diamond with its points on the axes.
  if (box) return {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int j = 0; j < sides; ++j) {
    const float a = kTwoPi * static_cast<float>(j) / static_cast<float>(sides);
    out.push_back({std::cos(a), std::sin(a)});
  }
  return out;
}

void addLoft(GeoMaterial& m, const std::vector<Ring>& rings, const std::vector<std::array<float, 2>>& sec, V3 side,
             UvRect uv) {
  loft(m, rings, sec, side, uv, nullptr);
}

void addBox(GeoMaterial& m, V3 c, V3 u, V3 v, V3 w, V3 h, Skin skin, UvRect rest, UvRect face) {
  const V3 axes[3] = {u, v, w};
  for (int a = 0; a < 3; ++a) {
    for (int sign : {1, -1}) {
      const float sg = static_cast<float>(sign);
      const V3 n = scale(axes[a], sg);
      // Only p takes the sign. The cyclic choice of axes makes p x q point along +axis, and
      // flipping p alone turns it to match n on the opposite face; flipping q too would cancel
      // that.
      const V3 p = scale(axes[(a + 1) % 3], h[(a + 1) % 3] * sg);
      const V3 q = scale(axes[(a + 2) % 3], h[(a + 2) % 3]);
      const V3 f = add(c, scale(n, h[a]));
      const bool front = a == 2 && sign == 1;
      const UvRect r = front ? face : rest;
      // Seen from outside: -p-q, p-q, -p+q, p+q runs counter-clockwise; on the front face p is +u (the
      // viewer's right) and q is +v (up), so s grows to the right and t down.
      GeoRun run;
      run.strip = true;
      run.vertices = {vertex(sub(sub(f, p), q), n, r.s0, r.t1, skin), vertex(sub(add(f, p), q), n, r.s1, r.t1, skin),
                      vertex(add(sub(f, p), q), n, r.s0, r.t0, skin), vertex(add(add(f, p), q), n, r.s1, r.t0, skin)};
      m.runs.push_back(std::move(run));
    }
  }
}

void addBox(GeoMaterial& m, V3 c, V3 u, V3 v, V3 w, V3 h, Skin skin, UvRect all) {
  addBox(m, c, u, v, w, h, skin, all, all);
}

void addTube(GeoMaterial& m, V3 a, V3 b, float halfU, float halfV, int sides, Skin skin, UvRect uv, V3 side) {
  addLoft(m, {{a, halfU, halfV, skin}, {b, halfU, halfV, skin}}, section(sides), side, uv);
}

void addWheel(GeoMaterial& m, V3 c, float radius, float shoulder, float width, int sides, Skin skin, UvRect tread,
              UvRect disc) {
  // Radius 30, shoulder 3 and width 10 give rings at x -5, -2.5, 2.5 and 5 with radii 27, 30, 30
  // and 27.
  const float inner = radius - shoulder, x0 = width / 2, x1 = width / 4;
  std::vector<Ring> rings = {{add(c, {-x0, 0, 0}), inner, inner, skin},
                             {add(c, {-x1, 0, 0}), radius, radius, skin},
                             {add(c, {x1, 0, 0}), radius, radius, skin},
                             {add(c, {x0, 0, 0}), inner, inner, skin}};
  // At a shoulder of 0 the outer rings already have the full radius, so the two middle ones add
  // nothing to the shape.
  if (shoulder <= 0) rings = {rings.front(), rings.back()};
  // u straight down, so the first point of each ring is the tyre's lowest.
  loft(m, rings, section(sides), {0, -1, 0}, tread, &disc);
}

}  // namespace qmbuild::shapes
