// Segment casts against the primitives, the closest-hit record, the slab tests
// and the tree descents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/queries/segment_slabs.h"
#include "physics/collide/queries/segment_test.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/collide/shapes/triangle_util.h"
#include "physics/collide/volumes/kdop14.h"
#include "physics/collide/volumes/obb.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "triangle_fixtures.h"

namespace {

using Phys::ClosestHitSegmentTest;
using Phys::GeometricPrimitive;
using Phys::Geometry;
using Phys::Primitive;
using Phys::RigidBody;
using Phys::Segment;
using Phys::SimpleHit;
using Phys::Vector3;
using phys_test::expectVec;
using phys_test::RecordingTest;

// Shared by the direct precomputeCDinfo calls and the detector, so primitives prepared either way
// get the same tolerance.
constexpr float kTolerance = 0.2f;

// precompute: what the detector does when the body joins it (boxes, trees).
Primitive* addMesh(RigidBody& body, Geometry* g, bool convex, float mass, bool precompute = true) {
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = g;
  bp.m_mass = mass;
  bp.m_isConvex = convex ? 1 : 0;
  Primitive* p = body.addPrimitive(bp);
  // Without this step the mesh has no tree, and its segment test walks the triangles in stored
  // order. The tests that count offers or depend on that order pass false.
  if (precompute) p->precomputeCDinfo(kTolerance);
  return p;
}

// Sphere and field segment tests read the boxes a detector sets when their
// body joins it. The detector outlives every body; a body leaves it when
// destroyed.
void join(RigidBody& body) {
  // Built on the first call and kept until the program ends, so all the tests that call join share
  // one detector.
  static Phys::CollisionDetector detector(kTolerance);
  detector.addRigidBody(&body);
}

Primitive* addField(RigidBody& body, Phys::HeightField& field, const Vector3& offset) {
  Phys::HeightFieldPrimitiveBlueprint bp;
  bp.m_heightField = &field;
  bp.m_offsetTransform.setTranslation(offset);
  Primitive* p = body.addPrimitive(bp);
  // The primitive has to be on the body before it joins, since joining is when the detector sets
  // the boxes.
  join(body);
  return p;
}

Primitive* addSphere(RigidBody& body, float radius) {
  Phys::SphericalPrimitiveBlueprint bp;
  bp.m_radius = radius;
  bp.m_mass = 1.0f;
  Primitive* p = body.addPrimitive(bp);
  join(body);
  return p;
}

Primitive* addPlane(RigidBody& body, const Vector3& normal, float distance) {
  Phys::PlanarPrimitiveBlueprint bp;
  bp.m_normal = normal;
  bp.m_distance = distance;
  Primitive* p = body.addPrimitive(bp);
  // Planes are prepared directly and do not join the shared detector.
  p->precomputeCDinfo(kTolerance);
  return p;
}

struct Cast {
  bool hit;
  float distance;
  Vector3 normal;
};

// Runs one closest-hit test and also checks that the primitive's return value agrees with the
// test's own record. After a miss, distance and normal mean nothing, so callers must look at hit
// first.
Cast cast(const Primitive& p, const Vector3& from, const Vector3& to) {
  ClosestHitSegmentTest test(Segment(from, to));
  const bool reported = p.intersectionTest(test);
  EXPECT_EQ(reported, test.m_isTestValid != 0);
  return {test.m_isTestValid != 0, test.m_hit.m_distance, test.m_hit.m_normal};
}

TEST(PhysSegment, ConstructionAndBox) {
  const Segment s(Vector3(1, 5, -2), Vector3(4, 1, -2));
  // The offset is (3, -4, 0), so the length is 5 and the direction (0.6, -0.8, 0).
  EXPECT_FLOAT_EQ(s.m_length, 5.0f);
  expectVec(s.m_direction, 0.6f, -0.8f, 0.0f);
  // The box is sorted per axis: its minimum takes x from the start and y from the end.
  expectVec(s.m_AABB.m_min, 1, 1, -2);
  expectVec(s.m_AABB.m_max, 4, 5, -2);
  // A segment of no length must get a zero direction, where dividing by the length would give NaN.
  const Segment point(Vector3(1, 1, 1), Vector3(1, 1, 1));
  EXPECT_EQ(point.m_length, 0.0f);
  expectVec(point.m_direction, 0, 0, 0);
}

TEST(PhysSegment, ClosestHitAcceptsOnlyFiniteDistancesWithinTheCurrentSegment) {
  struct Case {
    float distance;
    bool accepted;
  };
  // The accepted range runs from 0 to the current length of 10 with both ends included. NaN needs
  // its own row because every ordered comparison with it is false, so a check written as "reject
  // if below 0 or above the length" would let it through.
  const Case cases[] = {{4.0f, true},     {0.0f, true}, {10.0f, true},    {10.5f, false},
                        {-0.001f, false}, {NAN, false}, {INFINITY, false}};
  for (const Case& c : cases) {
    // A new test for each row, because an accepted hit shortens the current segment and would
    // change the range for the rows after it.
    ClosestHitSegmentTest test(Segment(Vector3(0, 10, 0), Vector3(0, 0, 0)));
    SimpleHit hit;
    hit.m_distance = c.distance;
    hit.m_friction = 0.3f;
    EXPECT_EQ(test.newHitFound(hit), c.accepted) << c.distance;
    EXPECT_EQ(test.m_isTestValid != 0, c.accepted);
    EXPECT_EQ(test.m_isFinished, 0u);
    if (!c.accepted) {
      // A refused hit must leave the segment at full length, or later valid hits would be lost.
      EXPECT_EQ(test.m_currentSegment.m_length, 10.0f);
      continue;
    }
    // An accepted hit becomes the new end of the current segment: distance 4 from y = 10 moves the
    // end, and the bottom of the box, to y = 6. The original segment keeps its end at 0.
    EXPECT_EQ(test.m_currentSegment.m_length, c.distance);
    expectVec(test.m_currentSegment.m_end, 0, 10 - c.distance, 0);
    expectVec(test.m_currentSegment.m_AABB.m_min, 0, 10 - c.distance, 0);
    EXPECT_EQ(test.m_hit.m_friction, 0.3f);
    expectVec(test.m_originalSegment.m_end, 0, 0, 0);
  }
  // A later, farther hit never replaces a nearer one.
  ClosestHitSegmentTest test(Segment(Vector3(0, 10, 0), Vector3(0, 0, 0)));
  SimpleHit near;
  near.m_distance = 3.0f;
  SimpleHit far;
  far.m_distance = 6.0f;
  // Accepting 3 leaves a segment of length 3, so the hit at 6 is then refused by the same range
  // check that refuses 10.5 above.
  EXPECT_TRUE(test.newHitFound(near));
  EXPECT_FALSE(test.newHitFound(far));
  EXPECT_EQ(test.m_hit.m_distance, 3.0f);
}

TEST(PhysHeightFieldSegment, StraightRaysAndCrossings) {
  phys_test::TestHeightField flat(Vector3(20, 10, 20));
  // The ramp reaches the ray's height of 1.1 at x = 1.1 / 0.2 = 5.5, which is 5 along from the
  // start at x = 0.5.
  phys_test::FunctionHeightField ramp(Vector3(20, 10, 20), [](float x, float) { return 0.2f * x; });
  // The bump rises to 3, well above the ray at y = 1, yet the expected result is no hit: with both
  // ends above the surface, what lies between them is not reported. A change that samples along
  // the ray would alter this row.
  phys_test::FunctionHeightField bump(Vector3(20, 10, 20), [](float x, float) { return x > 4 && x < 6 ? 3.0f : 0.0f; });
  struct Case {
    Phys::HeightField* field;
    Vector3 from, to;
    bool hit;
    float distance;
  };
  const Case cases[] = {
      {&flat, Vector3(5, 0.5f, 5), Vector3(5, -0.5f, 5), true, 0.5f},
      {&flat, Vector3(5, 0.5f, 5), Vector3(5, 0.1f, 5), false, 0},
      {&flat, Vector3(5, 0, 5), Vector3(5, -1, 5), true, 0.0f},
      {&flat, Vector3(5, -0.5f, 5), Vector3(5, 0.5f, 5), true, 0.5f},  // up from below
      {&ramp, Vector3(0.5f, 1.1f, 5), Vector3(10.5f, 1.1f, 5), true, 5.0f},
      {&bump, Vector3(1, 1, 5), Vector3(9, 1, 5), false, 0},  // a bump between two ends above
  };
  for (const Case& c : cases) {
    RigidBody body;
    // With a zero offset the field spans 0 to 20 in x and z, so the rays in the table are over it
    // in field and world coordinates alike.
    const Primitive* p = addField(body, *c.field, Vector3());
    const Cast r = cast(*p, c.from, c.to);
    EXPECT_EQ(r.hit, c.hit) << c.from.x << "," << c.from.y;
    if (c.hit) {
      EXPECT_NEAR(r.distance, c.distance, 1e-5f);
    }
  }
}

TEST(PhysHeightFieldSegment, HitCarriesWorldFramePrimitiveAndBodyFriction) {
  // The field is flat at height 5 and the offset lowers it by 3, so its surface is at y = 2 in the
  // world and a ray from y = 10 meets it after 8. A result left in the field's own frame would
  // give 5.
  phys_test::TestHeightField field(Vector3(20, 10, 20), 5.0f);
  RigidBody body;
  body.m_friction = 0.7f;
  const Primitive* p = addField(body, field, Vector3(0, -3, 0));
  ClosestHitSegmentTest test(Segment(Vector3(10, 10, 10), Vector3(10, -10, 10)));
  EXPECT_TRUE(p->intersectionTest(test));
  EXPECT_NEAR(test.m_hit.m_distance, 8.0f, 1e-5f);
  expectVec(test.m_hit.m_normal, 0, 1, 0);
  EXPECT_EQ(test.m_hit.m_friction, 0.7f);
  EXPECT_EQ(test.m_hit.m_primitive, p);
  // Outside the field's box: no hit.
  EXPECT_FALSE(cast(*p, Vector3(30, 10, 10), Vector3(30, -10, 10)).hit);
}

TEST(PhysPrimitiveSegment, CubeSphereAndPlane) {
  auto cube = phys_test::makeCentredBox(1, 1, 1);
  RigidBody cubeBody;  // fixed: mass 0
  const Primitive* box = addMesh(cubeBody, cube.get(), true, 0.0f);
  RigidBody sphereBody;
  const Primitive* sphere = addSphere(sphereBody, 1.0f);
  RigidBody planeBody;
  const Primitive* plane = addPlane(planeBody, Vector3(0, 1, 0), 0.0f);
  struct Case {
    const Primitive* p;
    Vector3 from, to;
    bool hit;
    float distance;
    Vector3 normal;
  };
  // The cube's face is at x = -0.5, giving 2.5 from x = -3, and a segment that ends exactly there
  // still counts. The unit sphere gives 2, and the segment ending at -2.5 stops 1.5 short of it. A
  // segment that starts inside the sphere reports nothing on its way out.
  const Case cases[] = {
      {box, Vector3(-3, 0, 0), Vector3(3, 0, 0), true, 2.5f, Vector3(-1, 0, 0)},
      {box, Vector3(-3, 2, 0), Vector3(3, 2, 0), false, 0, Vector3()},
      {box, Vector3(-3, 0, 0), Vector3(-0.5f, 0, 0), true, 2.5f, Vector3(-1, 0, 0)},  // ends on the face
      {sphere, Vector3(-3, 0, 0), Vector3(3, 0, 0), true, 2.0f, Vector3(-1, 0, 0)},
      {sphere, Vector3(-3, 0, 0), Vector3(-2.5f, 0, 0), false, 0, Vector3()},
      {sphere, Vector3(0.5f, 0, 0), Vector3(3, 0, 0), false, 0, Vector3()},  // from inside
      {plane, Vector3(0, 5, 0), Vector3(0, -5, 0), true, 5.0f, Vector3(0, 1, 0)},
      {plane, Vector3(0, 5, 0), Vector3(0, 1, 0), false, 0, Vector3()},
  };
  for (const Case& c : cases) {
    const Cast r = cast(*c.p, c.from, c.to);
    ASSERT_EQ(r.hit, c.hit) << c.from.x << "," << c.from.y << " -> " << c.to.x;
    if (!c.hit) continue;
    EXPECT_NEAR(r.distance, c.distance, 1e-5f);
    expectVec(r.normal, c.normal, 1e-5f);
  }
}

// The fold's corner at (1, -1) is raised by y while the crease stays at 0, so at (0.5, -0.5) the
// surface is at y / 2. For y = 0.25 that is 0.125, and 3 - 0.125 = 2.875; for y = -0.25 it is 3 +
// 0.125 = 3.125. The slope of 0.125 in both x and z gives the normal (-0.125, 1, 0.125) scaled to
// unit length, which is where n1 and n2 come from.
TEST(PhysPrimitiveSegment, FoldFaceNormals) {
  const float n1 = 0.123091f;
  const float n2 = 0.984732f;
  struct Case {
    float y;
    Vector3 from;
    float distance;
    Vector3 normal;
  };
  const Case cases[] = {
      {0.25f, Vector3(0.5f, 3, -0.5f), 2.875f, Vector3(-n1, n2, n1)},   // valley
      {-0.25f, Vector3(0.5f, 3, -0.5f), 3.125f, Vector3(n1, n2, -n1)},  // ridge
      {0.25f, Vector3(0, 3, 0), 3.0f, Vector3()},                       // on the crease: either face
  };
  for (const Case& c : cases) {
    auto fold = phys_test::makeFold(c.y);
    RigidBody body;
    const Primitive* p = addMesh(body, fold.get(), false, 0.0f);
    const Cast r = cast(*p, c.from, c.from - Vector3(0, 6, 0));
    ASSERT_TRUE(r.hit) << c.y;
    EXPECT_NEAR(r.distance, c.distance, 1e-5f);
    // The crease row carries a zero normal to skip this comparison, since either face may win
    // there; its normal must still have unit length.
    if (c.normal.lengthSqrd() > 0) expectVec(r.normal, c.normal, 1e-5f);
    EXPECT_NEAR(r.normal.length(), 1.0f, 1e-5f);
  }
}

// A ray in the plane of a face (both ends at signed distance 0) does not cross
// that face: it must neither hit it with a 0/0 distance nor stop there.
TEST(PhysPrimitiveSegment, RayInAFacePlaneFindsTheTopEdgeInEveryTriangleOrder) {
  auto cube = phys_test::makeCentredBox(1, 1, 1);
  std::vector<Phys::TriangleIndices> order(cube->m_triangles, cube->m_triangles + cube->m_triangle_count);
  // The seed is fixed, so the round number printed by a failure leads back to the same triangle
  // order.
  Phys::QuickRandom random(19);
  for (int round = 0; round < 40; ++round) {
    // Both flags see the same order in each round, because the shuffle comes after this loop.
    for (bool convex : {true, false}) {
      // Declared before body so that it is destroyed after it; the primitive refers to this
      // geometry.
      Geometry g;
      phys_test::addMesh(g, std::vector<Vector3>(cube->m_vertices, cube->m_vertices + 8), order);
      RigidBody body;
      const Primitive* p = addMesh(body, &g, convex, 0.0f);
      // The ray runs down inside the plane x = 0.5 of one side face and meets the cube at the top
      // edge point (0.5, 0.5, 0), a distance of 1.5. The hit has to come from the top face, hence
      // the upward normal.
      RecordingTest test(Segment(Vector3(0.5f, 2, 0), Vector3(0.5f, -2, 0)));
      EXPECT_TRUE(p->intersectionTest(test));
      ASSERT_TRUE(test.m_isTestValid) << round << convex;
      EXPECT_NEAR(test.m_hit.m_distance, 1.5f, 1e-5f) << round << convex;
      expectVec(test.m_hit.m_normal, 0, 1, 0, 1e-5f);
      // Looks at each hit offered, not just the one kept: an infinite or NaN distance would be
      // refused by the test and so would not show in m_hit.
      for (const SimpleHit& h : test.offered) EXPECT_TRUE(std::isfinite(h.m_distance)) << round << convex;
    }
    // The next order: a seeded shuffle (the first round keeps the stored order).
    for (std::size_t i = order.size() - 1; i > 0; --i)
      std::swap(order[i], order[static_cast<std::size_t>(random.next()) % (i + 1)]);
  }
}

TEST(PhysPrimitiveSegment, RayInThePlaneOfAPlaneAndZeroAreaTrianglesDoNotHit) {
  RigidBody planeBody;
  const Primitive* plane = addPlane(planeBody, Vector3(0, 1, 0), 0.0f);
  RecordingTest test(Segment(Vector3(-3, 0, 0), Vector3(3, 0, 0)));
  EXPECT_FALSE(plane->intersectionTest(test));
  EXPECT_TRUE(test.offered.empty());

  // A sliver (all three corners on a line) and a point triangle in a soup.
  Geometry g;
  // Vertices 1 and 3 are both the origin, so the triangle {1, 3, 1} is a single point, and {0, 1,
  // 2} is a line along x. The ray below goes straight through the origin and touches both, but
  // neither has an area or a normal to report.
  phys_test::addMesh(g, {Vector3(-1, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)},
                     {{{0, 1, 2}}, {{1, 3, 1}}});
  RigidBody body;
  const Primitive* soup = addMesh(body, &g, false, 1.0f, false);  // moving, no tree: every triangle
  RecordingTest down(Segment(Vector3(0, 1, 0), Vector3(0, -1, 0)));
  EXPECT_FALSE(soup->intersectionTest(down));
  EXPECT_TRUE(down.offered.empty());
}

TEST(PhysPrimitiveSegment, NearestSheetWinsInEitherStoredOrder) {
  for (bool upperFirst : {true, false}) {
    auto sheets = phys_test::makeTwoSheets(upperFirst);
    RigidBody body;
    const Primitive* p = addMesh(body, sheets.get(), false, 1.0f, false);
    // Checks what the offer counts rely on: with no tree the triangles are taken in stored order.
    ASSERT_EQ(static_cast<const GeometricPrimitive*>(p)->m_OBBTree, nullptr);
    RecordingTest test(Segment(Vector3(0.2f, 3, 0.3f), Vector3(0.2f, -3, 0.3f)));
    EXPECT_TRUE(p->intersectionTest(test));
    EXPECT_NEAR(test.m_hit.m_distance, 2.0f, 1e-5f) << upperFirst;
    // The sheets are at y = 1 and y = 0, so 2 and 3 from the start. If the upper is first, its hit
    // cuts the segment to 2 and the lower is out of reach, giving one offer. If the lower is
    // first, both hits are within the segment when found, giving two.
    EXPECT_EQ(test.offered.size(), upperFirst ? 1u : 2u);  // the far sheet first is offered, then beaten
  }
}

TEST(PhysPrimitiveSegment, FirstHitFinishesTheMeshTest) {
  auto sheets = phys_test::makeTwoSheets(false);  // lower sheet first
  RigidBody body;
  const Primitive* p = addMesh(body, sheets.get(), false, 1.0f, false);
  // The lower sheet's hit at 3 finishes the test, so the upper sheet at 2 is not offered although
  // it is nearer.
  phys_test::FirstHitTest test(Segment(Vector3(0.2f, 3, 0.3f), Vector3(0.2f, -3, 0.3f)));
  EXPECT_TRUE(p->intersectionTest(test));
  EXPECT_EQ(test.offers, 1);
  EXPECT_NEAR(test.m_hit.m_distance, 3.0f, 1e-5f);  // the stored order's first, not the nearest
}

// A convex mesh on a fixed body scans all of its faces below 50 triangles even
// with a tree held; from 50 it takes the tree's candidates. The hand-built tree
// holds the bottom face only, so the two paths see different first faces.
TEST(PhysPrimitiveSegment, ConvexMeshUsesItsTreeFromFiftyTriangles) {
  struct Case {
    int pieces[4];
    float distance;
  };
  // Ten triangles plus the four pieces make 49 in the first row and 50 in the second. The full
  // scan finds the top face at y = 0.5, a distance of 1.5, while the tree knows only the bottom
  // face at y = -0.5 and gives 2.5. The distance therefore tells which path was taken.
  const Case cases[] = {{{10, 10, 10, 9}, 1.5f}, {{10, 10, 10, 10}, 2.5f}};
  for (const Case& c : cases) {
    auto cube = phys_test::makeFannedCube(c.pieces);
    RigidBody body;
    auto* p = static_cast<GeometricPrimitive*>(addMesh(body, cube.get(), true, 0.0f));
    ASSERT_TRUE(body.isFixed());
    // These point into the cube's own triangle array, so the cube must outlive the tree built from
    // them.
    std::vector<const Phys::TriangleIndices*> bottom;
    for (int i = 0; i < cube->m_triangle_count; ++i) {
      const Phys::TriangleIndices& t = cube->m_triangles[i];
      if (cube->m_vertices[t.m_verts[0]].y < 0 && cube->m_vertices[t.m_verts[1]].y < 0 &&
          cube->m_vertices[t.m_verts[2]].y < 0)
        bottom.push_back(&t);
    }
    ASSERT_EQ(bottom.size(), 2u);
    Phys::KDOPTree tree;
    tree.m_root = Phys::KDOPTree::buildTree(cube->m_vertices, bottom, nullptr);
    // Building takes two steps: buildTree makes the nodes, then buildVols fills in the volumes
    // that a descent checks.
    Phys::KDOPTree::buildVols(tree.m_root);
    p->m_KDOPTree = &tree;
    const Cast r = cast(*p, Vector3(0.1f, 2, 0.2f), Vector3(0.1f, -2, 0.2f));
    // This has to stay ahead of the ASSERT below, which returns on failure. The tree is a local
    // that is destroyed before body, so the pointer must be cleared by then.
    p->m_KDOPTree = nullptr;  // not the registry's: nothing to give back
    ASSERT_TRUE(r.hit);
    EXPECT_NEAR(r.distance, c.distance, 1e-5f) << 10 + c.pieces[0] + c.pieces[1] + c.pieces[2] + c.pieces[3];
  }
}

TEST(PhysSegmentSlabs, NearParallelComponentsOfEitherSignPassAlike) {
  const Phys::AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
  Phys::KDop14 cube;
  cube.include(Vector3(0, 0, 0));
  cube.include(Vector3(1, 1, 1));
  // Inside the y slab, or exactly along its faces y = 0 and y = 1.
  const float cases[][2] = {{0.5f, -1e-6f}, {0.5f, 0.0f}, {0.5f, 1e-6f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
  for (const auto& c : cases) {
    Segment s(Vector3(-1, c[0], 0.5f), Vector3(2, c[0], 0.5f));
    // Set by hand after construction to put a tiny slope in the direction alone. The ends and the
    // segment's box stay level, so the slab arithmetic is the only thing that sees the sign, and a
    // tiny negative value must not behave differently from a tiny positive one.
    s.m_direction.y = c[1];
    EXPECT_TRUE(Phys::AABBSegmentIntersectionTest(s, box)) << c[0] << " " << c[1];
    EXPECT_TRUE(cube.intersects(s)) << c[0] << " " << c[1];
  }
  // Boxes the segment's own box does not meet, or that lie behind the start.
  EXPECT_FALSE(Phys::AABBSegmentIntersectionTest(Segment(Vector3(-3, 0.5f, 0.5f), Vector3(-1, 0.5f, 0.5f)), box));
  // The lowest point of this segment is y = 1.5, above the box's top at 1.
  EXPECT_FALSE(Phys::AABBSegmentIntersectionTest(Segment(Vector3(-1, 3, 0.5f), Vector3(2, 1.5f, 0.5f)), box));
  // Only two opposite corners go in, so the volume is tighter than the cube along the slanted
  // axes. On x + y - z it spans 0 to 1, from 0 + 0 - 0 and 1 + 1 - 1. The diagonal in the last
  // check keeps x + y = 1.7 and z = 0.5, giving 1.2, so it misses. The upright slabs alone would
  // let it in between x = 0.7 and 1.
  Phys::KDop14 dop;
  dop.include(Vector3(0, 0, 0));
  dop.include(Vector3(1, 1, 1));
  EXPECT_FALSE(dop.intersects(Segment(Vector3(-3, 0.5f, 0.5f), Vector3(-1, 0.5f, 0.5f))));
  EXPECT_FALSE(dop.intersects(Segment(Vector3(3, 0.5f, 0.5f), Vector3(1.5f, 3, 0.5f))));
  // A diagonal that passes the corner: only the slanted axes of the 14-DOP see it miss.
  EXPECT_FALSE(dop.intersects(Segment(Vector3(2.2f, -0.5f, 0.5f), Vector3(-0.5f, 2.2f, 0.5f))));
}

// Every triangle the exact ray test finds crossed within the segment must be
// among both trees' candidates: the descents may admit more, never fewer.
TEST(PhysSegmentSlabs, TreeDescentsKeepEveryCrossedTriangle) {
  auto soup = phys_test::makeSoup(500, 1234, 10.0f);
  Phys::KDOPTree kdop;
  std::vector<const Phys::TriangleIndices*> all;
  // Pointers into the soup's array, which is also what both trees hand back, so candidates can be
  // matched by address.
  for (int i = 0; i < soup->m_triangle_count; ++i) all.push_back(&soup->m_triangles[i]);
  kdop.m_root = Phys::KDOPTree::buildTree(soup->m_vertices, all, nullptr);
  Phys::KDOPTree::buildVols(kdop.m_root);
  const Phys::BVTree<Phys::OBB> obbTree(soup->m_vertices, soup->m_triangles, soup->m_triangle_count);
  Phys::QuickRandom random(77);
  int crossings = 0;
  for (int k = 0; k < 1000; ++k) {
    // The draws are scaled to run from -1 to 11, so some segments begin or end outside a soup of
    // size 10.
    const Vector3 a(random.nextUnit() * 12 - 1, random.nextUnit() * 12 - 1, random.nextUnit() * 12 - 1);
    const Vector3 b(random.nextUnit() * 12 - 1, random.nextUnit() * 12 - 1, random.nextUnit() * 12 - 1);
    const Segment s(a, b);
    std::vector<const Phys::TriangleIndices*> fromKdop;
    std::vector<const Phys::TriangleIndices*> fromObb;
    Phys::KDOPTree::intersect(s, fromKdop, kdop.m_root);
    obbTree.intersect(s, fromObb);
    for (const Phys::TriangleIndices* t : all) {
      float tt = 0, u = 0, v = 0;
      // This treats the segment as an endless line. The direction has unit length, so tt is a
      // distance and can be cut to the range 0 to m_length below.
      if (!Phys::TriangleUtil::rayIntersect(tt, u, v, s.m_start, s.m_direction, soup->m_vertices[t->m_verts[0]],
                                            soup->m_vertices[t->m_verts[1]], soup->m_vertices[t->m_verts[2]], false))
        continue;
      if (tt < 0.0f || tt > s.m_length) continue;
      ++crossings;
      // Only this direction is checked. A candidate that is not crossed costs time, but a crossed
      // triangle missing from the list would be a lost hit.
      EXPECT_NE(std::find(fromKdop.begin(), fromKdop.end(), t), fromKdop.end()) << k;
      EXPECT_NE(std::find(fromObb.begin(), fromObb.end(), t), fromObb.end()) << k;
    }
  }
  EXPECT_GT(crossings, 100);  // the draw really exercises the trees
}

TEST(PhysSegmentSlabs, DescentsOfEmptyTreesYieldNothing) {
  std::vector<const Phys::TriangleIndices*> out;
  const Segment s(Vector3(0, 0, 0), Vector3(1, 1, 1));
  // Two forms of empty: a null root here, and a tree built from zero triangles below. Both return
  // false and leave the output list untouched.
  EXPECT_FALSE(Phys::KDOPTree::intersect(s, out, nullptr));
  const Phys::BVTree<Phys::OBB> empty(nullptr, nullptr, 0);
  EXPECT_FALSE(empty.intersect(s, out));
  EXPECT_TRUE(out.empty());
}

TEST(PhysTriangleUtil, PlaneConstantAndPointInsideTriangle) {
  const Vector3 v[] = {Vector3(0, 2, 0), Vector3(0, 2, 1), Vector3(1, 2, 0), Vector3(5, 5, 5)};
  const Phys::TriangleIndices tri{{0, 1, 2}};
  // The constant is the unit normal dotted with a corner: (0, 1, 0) with (0, 2, 0) gives 2. Three
  // equal corners have no normal, and the result must then be 0 and not NaN.
  EXPECT_FLOAT_EQ(Phys::TriangleUtil::calcPlaneConstant(v[0], v[1], v[2]), 2.0f);  // normal (0, 1, 0)
  EXPECT_EQ(Phys::TriangleUtil::calcPlaneConstant(v[3], v[3], v[3]), 0.0f);
  struct Case {
    Vector3 p;
    bool inside;
  };
  // The triangle covers x >= 0, z >= 0 and x + z <= 1 at y = 2. The first point is at y = 7 and
  // still inside, so distance from the plane does not count. Corners and edges belong to the
  // triangle, such as (0.5, 0.5) on the long edge, while 0.6 + 0.6 = 1.2 is outside.
  const Case cases[] = {{Vector3(0.2f, 7, 0.2f), true},   {Vector3(0, 2, 0), true},
                        {Vector3(1, 2, 0), true},         {Vector3(0.5f, 2, 0.5f), true},
                        {Vector3(0.5f, 2, 0), true},      {Vector3(0.6f, 2, 0.6f), false},
                        {Vector3(-0.1f, 2, 0.5f), false}, {Vector3(0.5f, 2, -0.1f), false}};
  for (const Case& c : cases) EXPECT_EQ(Phys::pointInsideTriangle(c.p, v, tri), c.inside) << c.p.x << "," << c.p.z;
  const Phys::TriangleIndices point{{3, 3, 3}};
  EXPECT_TRUE(Phys::pointInsideTriangle(Vector3(-9, 0, 9), v, point));  // a degenerate triangle holds every point
}

}  // namespace
