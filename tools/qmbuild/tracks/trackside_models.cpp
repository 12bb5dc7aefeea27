/*
 * Builds triangle models from simple solids and turns each finished kit into the bytes of a
 * geometry block. The shapes all come down to triangle(), which settles the winding, drops empty
 * faces, shades the face and appends three vertices to the kit's one run. A shape therefore only
 * has to name a point on the inner side of its faces, and may give their corners in either turning
 * order. modelLevels() then writes the kits in the order given, one material and one run to a
 * block.
 */
#include "tools/qmbuild/tracks/trackside_models.h"

#include <algorithm>
#include <cmath>

namespace tracks {

namespace {

V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The shade of a face whose outward unit normal is n: brightest facing up (-y), darkest facing down.
float shadeOf(V3 n) { return std::clamp(0.72f - 0.28f * n.y + 0.08f * n.x - 0.05f * n.z, 0.35f, 1.0f); }

GeoVertex vertex(V3 p, Rgb c, float shade) {
  GeoVertex v{};
  v.pos[0] = p.x;
  v.pos[1] = p.y;
  v.pos[2] = p.z;
  v.rgba[0] = uint8_t(std::lround(float(c.r) * shade));
  v.rgba[1] = uint8_t(std::lround(float(c.g) * shade));
  v.rgba[2] = uint8_t(std::lround(float(c.b) * shade));
  v.rgba[3] = 128;
  return v;
}

}  // namespace

ModelKit& ModelKit::triangle(V3 a, V3 b, V3 c, V3 inside, Rgb colour) {
  V3 n = cross(sub(b, a), sub(c, a));
  const V3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
  // Only the sign matters, so n need not be of unit length yet. Swapping b and c reverses the
  // winding, and n is negated with it to match the order that gets stored.
  if (dot(n, sub(centre, inside)) > 0.0f) {  // the cross product must point inward
    std::swap(b, c);
    n = {-n.x, -n.y, -n.z};
  }
  const float len = std::sqrt(dot(n, n));
  // A triangle without area has no normal to shade by, so it is left out; the negated test also
  // catches a NaN length.
  if (!(len > 0.0f)) return *this;
  const V3 out{-n.x / len, -n.y / len, -n.z / len};
  const float shade = shadeOf(out);
  for (V3 p : {a, b, c}) run_.vertices.push_back(vertex(p, colour, shade));
  return *this;
}

ModelKit& ModelKit::box(float x0, float y0, float z0, float x1, float y1, float z1, Rgb colour) {
  const V3 inside{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
  auto p = [&](int i, int j, int k) { return V3{i ? x1 : x0, j ? y1 : y0, k ? z1 : z0}; };
  const int faces[6][4][3] = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}};
  // Corners run round each face, so a-b-c and a-c-d split it along one diagonal, 12 triangles to a
  // box. x0 may exceed x1, since the winding is judged from the centre.
  for (const auto& f : faces) {
    const V3 a = p(f[0][0], f[0][1], f[0][2]), b = p(f[1][0], f[1][1], f[1][2]), c = p(f[2][0], f[2][1], f[2][2]),
             d = p(f[3][0], f[3][1], f[3][2]);
    triangle(a, b, c, inside, colour);
    triangle(a, c, d, inside, colour);
  }
  return *this;
}

ModelKit& ModelKit::prism(int sides, float cx, float cz, float bottom, float top, float r0, float r1, Rgb colour,
                          float turn) {
  const V3 inside{cx, (bottom + top) / 2, cz}, low{cx, bottom, cz}, high{cx, top, cz};
  for (int i = 0; i < sides; ++i) {
    const float a0 = turn + 6.2831853f * float(i) / float(sides), a1 = turn + 6.2831853f * float(i + 1) / float(sides);
    const V3 b0{cx + r0 * std::cos(a0), bottom, cz + r0 * std::sin(a0)},
        b1{cx + r0 * std::cos(a1), bottom, cz + r0 * std::sin(a1)};
    const V3 t0{cx + r1 * std::cos(a0), top, cz + r1 * std::sin(a0)},
        t1{cx + r1 * std::cos(a1), top, cz + r1 * std::sin(a1)};
    triangle(b0, b1, t1, inside, colour);
    // With r1 = 0 both top corners fall on the axis and b0-b1-t1 is the whole side. A six-sided
    // cone has 6 * 2 = 12 triangles, a prism with both radii 6 * 4 = 24.
    if (r1 > 0.0f) {
      triangle(b0, t1, t0, inside, colour);
      triangle(high, t0, t1, low, colour);
    }
    if (r0 > 0.0f) triangle(low, b1, b0, high, colour);
  }
  return *this;
}

ModelKit& ModelKit::beam(V3 a, V3 b, float h, Rgb colour) {
  V3 axis = sub(b, a);
  const float len = std::sqrt(dot(axis, axis));
  if (!(len > 0.0f)) return *this;
  axis = {axis.x / len, axis.y / len, axis.z / len};
  // Two directions across the axis.
  V3 u = std::fabs(axis.y) < 0.9f ? cross(axis, V3{0, 1, 0}) : cross(axis, V3{1, 0, 0});
  // Crossing with y would give almost nothing for a near vertical axis, hence the switch to x at
  // 0.9; ul therefore stays well above zero.
  const float ul = std::sqrt(dot(u, u));
  u = {u.x / ul * h, u.y / ul * h, u.z / ul * h};
  // The axis is a unit vector square to u, so w has length h too: h = 0.1 gives a section 0.2
  // across.
  V3 w = cross(axis, u);
  const V3 inside{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  const float sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
  auto corner = [&](V3 c, int k) {
    return V3{c.x + u.x * sx[k] + w.x * sy[k], c.y + u.y * sx[k] + w.y * sy[k], c.z + u.z * sx[k] + w.z * sy[k]};
  };
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    triangle(corner(a, k), corner(a, n), corner(b, n), inside, colour);
    triangle(corner(a, k), corner(b, n), corner(b, k), inside, colour);
  }
  // Only the end at b is closed. The end at a stays open, so a beam is 8 + 2 = 10 triangles.
  triangle(corner(b, 0), corner(b, 1), corner(b, 2), a, colour);
  triangle(corner(b, 0), corner(b, 2), corner(b, 3), a, colour);
  return *this;
}

ModelKit& ModelKit::panel(V3 a, V3 b, V3 c, V3 d, Rgb colour) {
  const V3 n = cross(sub(b, a), sub(c, a));
  const V3 centre{(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
  // Moving the inside point off the plane, first along n and then against it, makes triangle()
  // store both halves in both windings, four triangles in all.
  for (float side : {1.0f, -1.0f}) {
    const V3 inside{centre.x + side * n.x, centre.y + side * n.y, centre.z + side * n.z};
    triangle(a, b, c, inside, colour);
    triangle(a, c, d, inside, colour);
  }
  return *this;
}

bool modelLevels(const std::vector<ModelKit>& levels, std::vector<std::vector<uint8_t>>& out, std::string* error) {
  out.clear();
  for (const ModelKit& kit : levels) {
    GeoMesh mesh;
    GeoMaterial m;
    m.runs.push_back(kit.run());
    mesh.materials.push_back(m);
    std::vector<uint8_t> block;
    // A failure leaves the blocks of the earlier levels in out, so use it only on true.
    if (!geoWriteBlock(mesh, GeoBlockKind::kPlain, block, error)) return false;
    out.push_back(std::move(block));
  }
  return true;
}

}  // namespace tracks
