// The triangle loop of the convex-mesh routines against a general height
// field and a soup: candidates, the manifold line, stable and unstable
// contacts, penetration.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"
#include "physics/collide/narrow_phase/triangle_routines.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "triangle_fixtures.h"

namespace triangle_loop_test {
namespace {

using Phys::CollidablePair;
using Phys::CollisionDetails;
using Phys::ContactPoint;
using Phys::GeometricPrimitive;
using Phys::GJKCache;
using Phys::Quaternion;
using Phys::RigidBody;
using Phys::Vector3;
using phys_test::expectVec;

// Used both for the precomputed collision data and as the contact limit of the routines, so that
// the two agree.
constexpr float kTolerance = 0.2f;

// Flat ground at y = 0 over [0, size] in x and z, polygonised in unit cells.
class GridField : public Phys::HeightField {
 public:
  // The same number sets the extent and the resolution, which makes each cell one unit wide.
  explicit GridField(int size)
      : Phys::HeightField(Vector3(static_cast<float>(size), 1, static_cast<float>(size)), size, size) {}
  float getHeightAt(float, float) const override { return 0.0f; }
  bool getHeightAndNormalAt(float, float, float& h, Vector3& n) const override {
    h = 0.0f;
    n = Vector3(0, 1, 0);
    return true;
  }
  bool collidePoints(const Vector3*, int, float, float*, Vector3*) const override { return false; }
  void polygonizeRegion(const Phys::AABB& box, std::vector<Phys::TriangleIndices>& triangles,
                        std::vector<Vector3>& vertices) const override {
    // One resolution serves both axes because the constructor makes the field square.
    const int n = m_resolution_x;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // A cell is skipped when the region misses it in x or z, or lies wholly above the ground.
        // The comparisons are strict, so a region that only touches a border keeps the cell: x
        // from 4 to 5 takes in columns 3, 4 and 5.
        if (box.m_max.x < i || box.m_min.x > i + 1 || box.m_max.z < j || box.m_min.z > j + 1 || box.m_min.y > 0)
          continue;
        // Indices start from what the vector already holds. Each cell adds its own four vertices
        // and shares none with its neighbours; 8 by 8 cells add at most 256, far below the limit
        // of uint16_t.
        const auto b = static_cast<uint16_t>(vertices.size());
        const float x = static_cast<float>(i);
        const float z = static_cast<float>(j);
        vertices.insert(vertices.end(),
                        {Vector3(x, 0, z), Vector3(x + 1, 0, z), Vector3(x + 1, 0, z + 1), Vector3(x, 0, z + 1)});
        // Both triangles are wound so that their normals point up: for this one (1, 0, 1) x (1, 0,
        // 0) = (0, 1, 0). Swapping two indices would turn the face downwards.
        triangles.push_back({{b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1)}});
        triangles.push_back({{b, static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 2)}});
      }
  }
  void getRowHeights(int, float*) const override {}
};

struct Outcome {
  std::vector<CollidablePair> interpenetrations;
  std::vector<CollidablePair> phantoms;
  std::vector<CollisionDetails> contacts;
};

// One cube above the field, with a manifold cache that lives as long as the scene. Tests move the
// cube with moveTo and call run again, and the later run finds the points stored by the earlier
// one.
struct CubeOverField {
  explicit CubeOverField(const Vector3& centre) : field(8), cube(phys_test::makeCentredBox(1, 1, 1)) {
    Phys::HeightFieldPrimitiveBlueprint fbp;
    fbp.m_heightField = &field;
    B = static_cast<Phys::HeightFieldPrimitive*>(ground.addPrimitive(fbp));
    // Done once, since the ground body is never moved.
    B->precomputeCDinfo(kTolerance);
    Phys::GeometricPrimitiveBlueprint bp;
    bp.m_geometry = cube.get();
    bp.m_mass = 1.0f;
    bp.m_isConvex = 1;
    A = static_cast<GeometricPrimitive*>(body.addPrimitive(bp));
    // Must come after addPrimitive, because moveTo goes through A.
    moveTo(centre);
  }
  void moveTo(const Vector3& centre) {
    // The pose is set before the precompute, so that the cube's collision data match its new
    // place; both are needed after each move.
    body.setDisplayToWorldTransform(centre, Quaternion());
    A->precomputeCDinfo(kTolerance);
  }
  Outcome run() {
    Outcome out;
    Phys::CXGeometricHeightField(A, B, out.interpenetrations, out.phantoms, out.contacts, kTolerance, manifolds);
    return out;
  }

  // The field and the cube are handed to the primitives by pointer. Declared before the bodies,
  // they are destroyed after them.
  GridField field;
  std::unique_ptr<Phys::Geometry> cube;
  RigidBody ground;
  RigidBody body;
  Phys::HeightFieldPrimitive* B = nullptr;
  GeometricPrimitive* A = nullptr;
  Phys::ManifoldCaches manifolds{16};
};

void expectResting(const Outcome& out, float d) {
  EXPECT_TRUE(out.interpenetrations.empty());
  // Without this an empty list would pass the loop below unchecked. A failed ASSERT leaves only
  // this helper; the calling test goes on.
  ASSERT_FALSE(out.contacts.empty());
  for (const CollisionDetails& c : out.contacts) {
    expectVec(c.m_contact.m_normal, 0, 1, 0, 1e-5f);
    EXPECT_NEAR(c.m_contact.m_distance, d, 1e-5f);
  }
}

TEST(PhysTriangleLoop, CubeOverAGeneralFieldRestsOnItsManifold) {
  // Half the cube's side is 0.5, so a centre at 0.6 puts the bottom face 0.1 above the ground.
  CubeOverField scene(Vector3(4.5f, 0.6f, 4.5f));
  expectResting(scene.run(), 0.1f);
  // The stable points persist: a second pass reports them again, refreshed.
  scene.moveTo(Vector3(4.5f, 0.65f, 4.5f));
  const Outcome again = scene.run();
  // Each contact must show the new gap of 0.15, so a stored point still carrying its old 0.1 would
  // fail here.
  expectResting(again, 0.15f);
  // Lifted to 0.35: the stored points lie beyond the tolerance and are dropped.
  scene.moveTo(Vector3(4.5f, 0.85f, 4.5f));
  EXPECT_TRUE(scene.run().contacts.empty());
  bool hit = false;
  // The line itself stays in the cache, so the fetch hits; only its points are gone.
  Phys::ManifoldCache* line = scene.manifolds.fetch(hit, CollidablePair{scene.A, scene.B}.getKey());
  EXPECT_TRUE(hit);
  EXPECT_TRUE(line->m_points.empty());
}

TEST(PhysTriangleLoop, AVertexOnTheGroundInterpenetrates) {
  // At 0.5 the bottom face lies exactly on the ground, and that already counts as penetration
  // rather than as a contact at distance 0. At 0.45 it is 0.05 deep.
  for (float y : {0.5f, 0.45f}) {
    CubeOverField scene(Vector3(4.5f, y, 4.5f));
    const Outcome out = scene.run();
    // One entry for the pair, although all four bottom corners reach the ground.
    EXPECT_EQ(out.interpenetrations.size(), 1u) << y;
    EXPECT_TRUE(out.contacts.empty());
  }
  CubeOverField phantom(Vector3(4.5f, 0.45f, 4.5f));
  phantom.A->m_isPhantom = 1;
  const Outcome out = phantom.run();
  EXPECT_EQ(out.phantoms.size(), 1u);
  EXPECT_TRUE(out.interpenetrations.empty());
}

TEST(PhysTriangleLoop, ABoxOverNoTrianglesLeavesTheLineAlone) {
  // The field ends at 8, so around x = z = 20 there is no cell to polygonise.
  CubeOverField scene(Vector3(20, 0.6f, 20));
  const Outcome out = scene.run();
  EXPECT_TRUE(out.contacts.empty());
  EXPECT_TRUE(out.interpenetrations.empty());
  // Starts as true so that the false below must come from the fetch. The miss shows that the run
  // did not create a line for the pair.
  bool hit = true;
  scene.manifolds.fetch(hit, CollidablePair{scene.A, scene.B}.getKey());
  EXPECT_FALSE(hit);
}

TEST(PhysTriangleLoop, CubeOverASoupFromEitherTree) {
  auto floor = phys_test::makeFloor8();
  auto cube = phys_test::makeCentredBox(1, 1, 1);
  for (float floorMass : {0.0f, 1.0f}) {  // fixed: 14-DOP tree; moving: OBB tree
    RigidBody ground;
    Phys::GeometricPrimitiveBlueprint fbp;
    fbp.m_geometry = floor.get();
    fbp.m_mass = floorMass;
    auto* B = static_cast<GeometricPrimitive*>(ground.addPrimitive(fbp));
    ground.setDisplayToWorldTransform(Vector3(), Quaternion());
    B->precomputeCDinfo(kTolerance);
    RigidBody body;
    Phys::GeometricPrimitiveBlueprint bp;
    bp.m_geometry = cube.get();
    bp.m_mass = 1.0f;
    bp.m_isConvex = 1;
    auto* A = static_cast<GeometricPrimitive*>(body.addPrimitive(bp));
    body.setDisplayToWorldTransform(Vector3(4.5f, 0.6f, 4.5f), Quaternion());
    A->precomputeCDinfo(kTolerance);
    std::vector<const Phys::TriangleIndices*> candidates;
    Phys::InternalCollideUtil::meshCandidates(A, B, kTolerance, candidates);
    EXPECT_FALSE(candidates.empty());
    // The cube spans 4 to 5 in x and z; widened by 0.2 it reaches into cells 3, 4 and 5 each way.
    // That is 9 cells of two triangles, 18 in all, just under the bound.
    EXPECT_LT(candidates.size(), 20u) << floorMass;  // the cells under the cube, not the whole floor
    Phys::ManifoldCaches manifolds(4);
    Outcome out;
    Phys::CXGeometricGeometric(A, B, out.interpenetrations, out.phantoms, out.contacts, kTolerance, manifolds);
    expectResting(out, 0.1f);
    // The soup's stored points are kept in its own frame.
    bool hit = false;
    const Phys::ManifoldCache* line = manifolds.fetch(hit, CollidablePair{A, B}.getKey());
    ASSERT_FALSE(line->m_points.empty());
    for (const ContactPoint& p : line->m_points) EXPECT_NEAR(p.m_pointB.y, 0.0f, 1e-6f);
  }
}

TEST(PhysTriangleLoop, StableSimplexPatterns) {
  // Only the addresses matter: four distinct elements stand for four distinct support vertices,
  // and the patterns differ in which pointers coincide.
  const Vector3 v[4];
  const Vector3* a = &v[0];
  const Vector3* b = &v[1];
  const Vector3* c = &v[2];
  const Vector3* d = &v[3];
  struct Case {
    int count;
    const Vector3* A[3];
    const Vector3* B[3];
    bool stable;
  };
  // Counting distinct vertices on A and B, the stable patterns are 1+2, 1+3, 3+1 and 2+2. The
  // patterns 1+1 and 3+2 are not. The last row repeats the supports of the stable vertex-face row
  // with a count of 4, so the count alone makes it unstable. Slots beyond the count hold repeats.
  const Case cases[] = {
      {1, {a, a, a}, {b, b, b}, false},  // vertex-vertex
      {2, {a, a, a}, {b, c, c}, true},   // vertex-edge
      {2, {a, a, a}, {b, b, b}, false},  // one point twice
      {3, {a, a, a}, {b, c, d}, true},   // vertex-face
      {3, {a, b, c}, {d, d, d}, true},   // face-vertex
      {3, {a, a, b}, {c, d, d}, true},   // edge-edge
      {3, {a, b, c}, {a, a, d}, false},  // face against an edge
      {4, {a, a, a}, {b, c, d}, false},
  };
  for (const Case& k : cases) {
    GJKCache cache;
    cache.m_count = k.count;
    for (int i = 0; i < 3; ++i) {
      cache.m_supportA[i] = k.A[i];
      cache.m_supportB[i] = k.B[i];
    }
    EXPECT_EQ(Phys::InternalCollideUtil::isStableSimplex(cache), k.stable) << k.count;
  }
}

}  // namespace

}  // namespace triangle_loop_test
