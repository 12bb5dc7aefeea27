// Triangle fixtures for the segment and triangle-contact tests: the fold (two
// triangles meeting along a crease, as a valley, flat or a ridge), a two-sheet
// soup, an 8 x 8 floor of unit cells, a cube whose top face is a fan of many
// triangles, a height field given by a function, and segment tests that record
// what they are offered or finish on their first hit. Every face is wound so
// that (C - B) x (A - B) points up (or out).
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "rigs/physics/mesh_builders.h"
#include "physics/collide/queries/segment_test.h"

namespace phys_test {

// Corners (+-1, 0, +-1) split along (-1, 0, -1)-(1, 0, 1); the other two
// corners raised to (1, y, -1) and (-1, y, 1): y > 0 a valley, y < 0 a ridge.
// Triangle 0 holds (1, y, -1), triangle 1 (-1, y, 1); both share vertices 0, 1.
inline std::unique_ptr<Phys::Geometry> makeFold(float y) {
  auto g = std::make_unique<Phys::Geometry>();
  addMesh(*g, {Phys::Vector3(-1, 0, -1), Phys::Vector3(1, 0, 1), Phys::Vector3(1, y, -1), Phys::Vector3(-1, y, 1)},
          {{{0, 1, 2}}, {{0, 3, 1}}});
  return g;
}

// Two unit quads, [-1, 1] in x and z, at y = 0 and y = 1; upperFirst stores the
// upper sheet first.
inline std::unique_ptr<Phys::Geometry> makeTwoSheets(bool upperFirst) {
  std::vector<Phys::Vector3> v;
  std::vector<Phys::TriangleIndices> t;
  const float levels[2] = {upperFirst ? 1.0f : 0.0f, upperFirst ? 0.0f : 1.0f};
  for (float y : levels) {
    const auto b = static_cast<uint16_t>(v.size());
    v.insert(v.end(),
             {Phys::Vector3(-1, y, -1), Phys::Vector3(1, y, -1), Phys::Vector3(1, y, 1), Phys::Vector3(-1, y, 1)});
    t.push_back({{b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1)}});
    t.push_back({{b, static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 2)}});
  }
  auto g = std::make_unique<Phys::Geometry>();
  addMesh(*g, v, t);
  return g;
}

// 8 x 8 unit cells at y = 0 over [0, 8] in x and z, each split along the
// same diagonal, (x, z)-(x + 1, z + 1); vertex (i, j) has index 9 j + i.
inline std::unique_ptr<Phys::Geometry> makeFloor8() {
  std::vector<Phys::Vector3> v;
  std::vector<Phys::TriangleIndices> t;
  for (int j = 0; j <= 8; ++j)
    for (int i = 0; i <= 8; ++i) v.emplace_back(static_cast<float>(i), 0.0f, static_cast<float>(j));
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      const auto a = static_cast<uint16_t>(9 * j + i);
      const auto b = static_cast<uint16_t>(a + 1);
      const auto c = static_cast<uint16_t>(a + 10);
      const auto d = static_cast<uint16_t>(a + 9);
      t.push_back({{a, c, b}});
      t.push_back({{a, d, c}});
    }
  auto g = std::make_unique<Phys::Geometry>();
  addMesh(*g, v, t);
  return g;
}

// The cube [-0.5, 0.5]^3 with its top face a fan around (0, 0.5, 0): each of
// the top's four sides split into the given number of pieces, so the mesh has
// 10 + their sum triangles.
inline std::unique_ptr<Phys::Geometry> makeFannedCube(const int (&pieces)[4]) {
  auto box = makeBox(Phys::Vector3(-0.5f, -0.5f, -0.5f), Phys::Vector3(0.5f, 0.5f, 0.5f));
  std::vector<Phys::Vector3> v(box->m_vertices, box->m_vertices + box->m_vertex_count);
  std::vector<Phys::TriangleIndices> t;
  // makeBox's quad 3 (triangles 6 and 7) is the top face y = 0.5.
  for (int i = 0; i < box->m_triangle_count; ++i)
    if (i != 6 && i != 7) t.push_back(box->m_triangles[i]);
  const auto centre = static_cast<uint16_t>(v.size());
  v.emplace_back(0.0f, 0.5f, 0.0f);
  // Top corners counter-clockwise seen from above (+y): x-z order.
  const Phys::Vector3 corners[4] = {Phys::Vector3(-0.5f, 0.5f, -0.5f), Phys::Vector3(-0.5f, 0.5f, 0.5f),
                                    Phys::Vector3(0.5f, 0.5f, 0.5f), Phys::Vector3(0.5f, 0.5f, -0.5f)};
  std::vector<uint16_t> rim;
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < pieces[s]; ++k) {
      const float f = static_cast<float>(k) / static_cast<float>(pieces[s]);
      rim.push_back(static_cast<uint16_t>(v.size()));
      v.push_back(corners[s] + (corners[(s + 1) % 4] - corners[s]) * f);
    }
  for (std::size_t k = 0; k < rim.size(); ++k) t.push_back({{centre, rim[k], rim[(k + 1) % rim.size()]}});
  auto g = std::make_unique<Phys::Geometry>();
  addMesh(*g, v, t);
  return g;
}

// A height field y = height(x, z) with the normal of its gradient, computed
// by central differences; collidePoints and polygonizeRegion are unused here.
class FunctionHeightField : public Phys::HeightField {
 public:
  FunctionHeightField(const Phys::Vector3& size, std::function<float(float, float)> height)
      : Phys::HeightField(size, 2, 2), m_height(std::move(height)) {}

  float getHeightAt(float x, float z) const override { return m_height(x, z); }
  bool getHeightAndNormalAt(float x, float z, float& height, Phys::Vector3& normal) const override {
    const float e = 1e-2f;
    height = m_height(x, z);
    const float dx = (m_height(x + e, z) - m_height(x - e, z)) / (2 * e);
    const float dz = (m_height(x, z + e) - m_height(x, z - e)) / (2 * e);
    normal = Phys::Vector3(-dx, 1.0f, -dz).getNormalized();
    return true;
  }
  bool collidePoints(const Phys::Vector3*, int, float, float*, Phys::Vector3*) const override { return false; }
  void polygonizeRegion(const Phys::AABB&, std::vector<Phys::TriangleIndices>&,
                        std::vector<Phys::Vector3>&) const override {}
  void getRowHeights(int, float*) const override {}

  std::function<float(float, float)> m_height;
};

// A closest-hit test that also records every hit it is offered.
class RecordingTest : public Phys::ClosestHitSegmentTest {
 public:
  using Phys::ClosestHitSegmentTest::ClosestHitSegmentTest;
  bool newHitFound(const Phys::SimpleHit& hit) override {
    offered.push_back(hit);
    return Phys::ClosestHitSegmentTest::newHitFound(hit);
  }
  std::vector<Phys::SimpleHit> offered;
};

// Keeps the first hit it is offered and is finished from then on.
class FirstHitTest : public Phys::SegmentTest {
 public:
  using Phys::SegmentTest::SegmentTest;
  bool newHitFound(const Phys::SimpleHit& hit) override {
    ++offers;
    if (m_isFinished != 0) return false;
    m_hit = hit;
    m_isFinished = 1;
    m_isTestValid = 1;
    return true;
  }
  Phys::SimpleHit m_hit;
  int offers = 0;
};

}  // namespace phys_test
