// Meshes and a height field for the collision tests: closed boxes and
// tetrahedra wound counter-clockwise from outside (or inward on request),
// seeded triangle soups, and a flat TestHeightField. Each builder fills a
// fresh Phys::Geometry the caller owns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/shapes/height_field.h"
#include "physics/math/vector3.h"

namespace phys_test {

inline void addMesh(Phys::Geometry& g, const std::vector<Phys::Vector3>& vertices,
                    const std::vector<Phys::TriangleIndices>& triangles) {
  g.addVertices(vertices.data(), static_cast<unsigned int>(vertices.size()));
  g.addTriangles(triangles.data(), static_cast<unsigned int>(triangles.size()));
}

// The box lo..hi as 12 outward-wound triangles.
inline std::unique_ptr<Phys::Geometry> makeBox(const Phys::Vector3& lo, const Phys::Vector3& hi) {
  std::vector<Phys::Vector3> v;
  for (int k = 0; k < 8; ++k) v.emplace_back((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
  // Faces as quads (a, b, c, d) counter-clockwise seen from outside.
  const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<Phys::TriangleIndices> t;
  for (const auto& q : quads) {
    t.push_back({{q[0], q[1], q[2]}});
    t.push_back({{q[0], q[2], q[3]}});
  }
  auto g = std::make_unique<Phys::Geometry>();
  addMesh(*g, v, t);
  return g;
}

// A box of the given full size centred on the origin.
inline std::unique_ptr<Phys::Geometry> makeCentredBox(float sx, float sy, float sz) {
  return makeBox(Phys::Vector3(-sx / 2, -sy / 2, -sz / 2), Phys::Vector3(sx / 2, sy / 2, sz / 2));
}

// Tetrahedron a, b, c, d with b - a, c - a, d - a right-handed; inward flips every face.
inline std::unique_ptr<Phys::Geometry> makeTetrahedron(const Phys::Vector3& a, const Phys::Vector3& b,
                                                       const Phys::Vector3& c, const Phys::Vector3& d,
                                                       bool inward = false) {
  std::vector<Phys::TriangleIndices> t = {{{0, 2, 1}}, {{0, 1, 3}}, {{0, 3, 2}}, {{1, 2, 3}}};
  if (inward)
    for (auto& tri : t) std::swap(tri.m_verts[1], tri.m_verts[2]);
  auto g = std::make_unique<Phys::Geometry>();
  addMesh(*g, {a, b, c, d}, t);
  return g;
}

// count random triangles in the cube [0, size]^3, each of edge up to 0.1 size.
inline std::unique_ptr<Phys::Geometry> makeSoup(int count, uint32_t seed, float size = 10.0f) {
  Phys::QuickRandom random(seed);
  std::vector<Phys::Vector3> v;
  std::vector<Phys::TriangleIndices> t;
  for (int i = 0; i < count; ++i) {
    const Phys::Vector3 base(random.nextUnit() * size, random.nextUnit() * size, random.nextUnit() * size);
    for (int k = 0; k < 3; ++k)
      v.push_back(base + Phys::Vector3(random.nextUnit(), random.nextUnit(), random.nextUnit()) * (0.1f * size));
    const auto first = static_cast<uint16_t>(3 * i);
    t.push_back({{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)}});
  }
  auto g = std::make_unique<Phys::Geometry>();
  addMesh(*g, v, t);
  return g;
}

// A flat field at height `level` over (0, 0, 0)..size.
class TestHeightField : public Phys::HeightField {
 public:
  explicit TestHeightField(const Phys::Vector3& size, float level = 0.0f)
      : Phys::HeightField(size, 2, 2), m_level(level) {}

  float getHeightAt(float, float) const override { return m_level; }
  bool getHeightAndNormalAt(float, float, float& height, Phys::Vector3& normal) const override {
    height = m_level;
    normal = Phys::Vector3(0.0f, 1.0f, 0.0f);
    return true;
  }
  bool collidePoints(const Phys::Vector3* points, int count, float tolerance, float* depths,
                     Phys::Vector3* normals) const override {
    for (int i = 0; i < count; ++i) {
      const float d = m_level - points[i].y;
      normals[i] = Phys::Vector3(0.0f, 1.0f, 0.0f);
      depths[i] = d < tolerance && d > 0.0f ? d : 3.4028235e38f;
    }
    return false;
  }
  void polygonizeRegion(const Phys::AABB&, std::vector<Phys::TriangleIndices>&,
                        std::vector<Phys::Vector3>&) const override {}
  void getRowHeights(int, float* heights) const override { heights[0] = m_level; }

  float m_level;
};

}  // namespace phys_test
