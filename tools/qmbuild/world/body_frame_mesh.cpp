/*
 * Builds box and prism collision meshes from model-space positions and returns them in the body
 * frame. Both builders call the global function of the same name, place the shape in model units
 * and convert every vertex last, so callers must not convert the result again.
 */
#include "tools/qmbuild/world/body_frame_mesh.h"

#include <cmath>

namespace bodyframe {

namespace {
constexpr float kModelToPhys = 0.01f;

void convert(CollisionMesh& m) {
  for (auto& v : m.vertices) v = toBodyFrame(v);
}
}  // namespace

std::array<float, 3> toBodyFrame(const std::array<float, 3>& p) {
  // Negating both y and z is a half turn about x, not a mirroring, so triangle winding is kept.
  // The point (100, 200, -50) becomes (1, -2, 0.5).
  return {kModelToPhys * p[0], -kModelToPhys * p[1], -kModelToPhys * p[2]};
}

CollisionMesh collisionBoxMesh(const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
  // The absolute differences let the two corners come in either order.
  CollisionMesh m = ::collisionBoxMesh(std::fabs(hi[0] - lo[0]), std::fabs(hi[1] - lo[1]), std::fabs(hi[2] - lo[2]),
                                       {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2});
  convert(m);
  return m;
}

CollisionMesh collisionPrismMesh(int sides, float radius, const std::array<float, 3>& from,
                                 const std::array<float, 3>& to) {
  const double d[3] = {double(to[0]) - from[0], double(to[1]) - from[1], double(to[2]) - from[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The writer's prism lies along x: turn x onto the axis with a right-handed basis (e1, e2, e3).
  CollisionMesh m = ::collisionPrismMesh(sides, radius, static_cast<float>(length));
  double e1[3] = {1, 0, 0};
  if (length > 0) e1[0] = d[0] / length, e1[1] = d[1] / length, e1[2] = d[2] / length;
  // The helper axis must not be parallel to e1, or e2 would have no length to divide by.
  const double helper[3] = {std::fabs(e1[0]) < 0.9 ? 1.0 : 0.0, std::fabs(e1[0]) < 0.9 ? 0.0 : 1.0, 0.0};
  double e2[3] = {e1[1] * helper[2] - e1[2] * helper[1], e1[2] * helper[0] - e1[0] * helper[2],
                  e1[0] * helper[1] - e1[1] * helper[0]};
  const double n2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
  for (double& c : e2) c /= n2;
  const double e3[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double mid[3] = {(double(from[0]) + to[0]) / 2, (double(from[1]) + to[1]) / 2, (double(from[2]) + to[2]) / 2};
  for (auto& v : m.vertices) {
    // Each output coordinate needs all three old ones, so v is overwritten only afterwards.
    std::array<float, 3> p;
    for (int k = 0; k < 3; ++k)
      p[std::size_t(k)] = static_cast<float>(mid[k] + v[0] * e1[k] + v[1] * e2[k] + v[2] * e3[k]);
    v = p;
  }
  convert(m);
  return m;
}

}  // namespace bodyframe
