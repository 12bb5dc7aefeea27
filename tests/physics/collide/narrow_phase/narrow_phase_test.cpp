// The convex narrow phase: pair routines through the outcome rule, GJK and
// Johnson's step, the fast convex-mesh-on-height-field routine and the
// persistent points.
#include <gtest/gtest.h>

#include <cmath>

#include "rigs/physics/collide_bodies.h"
#include "phys_expect.h"
#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/narrow_phase/gjk.h"
#include "physics/collide/narrow_phase/jsd.h"
#include "physics/collide/narrow_phase/validate_points.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "triangle_fixtures.h"

namespace narrow_phase_test {
namespace {

using Phys::Vector3;
using phys_test::CollideScene;
using phys_test::expectVec;

// One list for each place a pair's result can go. Every dispatch call starts with empty lists, so
// the sizes count the records of that one pair and nothing from an earlier call.
struct Outcome {
  Phys::PairList interpenetrations;
  Phys::PairList phantoms;
  Phys::ContactList contacts;
};

// The normal order, not the argument order, decides which shape becomes A. Passing a soup and then
// a plane still makes the plane object A, so checks on m_objectA and on the normal's sign must
// follow order[0].
Outcome dispatch(CollideScene& s, Phys::RigidBody* a, Phys::RigidBody* b) {
  Outcome o;
  Phys::PairList order;
  Phys::InternalCollide::appendNormalOrder(order, s.c(a), s.c(b));
  s.internal().pairDispatch(order[0].objectA, order[0].objectB, o.interpenetrations, o.phantoms, o.contacts);
  return o;
}

// The radii are 2 and 1, so the gap is apart - 3. At 3.1 the gap is 0.1 and gives a contact; at
// 3.2 it is about 0.2 and gives nothing; at 2.9 the spheres overlap. An overlapping phantom is
// reported in its own list, and one that is merely near is not reported at all. Coincident
// centres, which give no direction for a normal, must still count as an interpenetration.
TEST(PhysPairRoutines, TwoSpheresFollowTheOutcomeRule) {
  struct Case {
    float apart;
    bool phantom;
    int contacts, interpenetrations, phantoms;
  };
  const Case cases[] = {{3.1f, false, 1, 0, 0}, {3.2f, false, 0, 0, 0}, {2.9f, false, 0, 1, 0},
                        {2.9f, true, 0, 0, 1},  {0.0f, false, 0, 1, 0}, {3.1f, true, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.apart << (c.phantom ? " phantom" : ""));
    CollideScene s;
    // B first: A gets the higher id and so is the pair's first collidable.
    Phys::RigidBody* b = s.sphere(2.0f, 1.0f, Vector3(1.0f, 2.0f, 3.0f));
    // (0.6, 0.8, 0) has length 1 because 0.36 + 0.64 = 1, so `apart` is the distance between the
    // centres.
    Phys::RigidBody* a = s.sphere(1.0f, 1.0f, Vector3(1.0f, 2.0f, 3.0f) + Vector3(0.6f, 0.8f, 0.0f) * c.apart);
    s.c(b)->m_isPhantom = c.phantom ? 1 : 0;
    const Outcome o = dispatch(s, a, b);
    EXPECT_EQ(static_cast<int>(o.contacts.size()), c.contacts);
    EXPECT_EQ(static_cast<int>(o.interpenetrations.size()), c.interpenetrations);
    EXPECT_EQ(static_cast<int>(o.phantoms.size()), c.phantoms);
    // The contact point lies midway between the two surfaces. Along the direction from B, B's
    // surface is at 2 and A's at 3.1 - 1 = 2.1, hence 2.05. The normal points from B to A.
    if (o.contacts.size() == 1) {
      const Phys::ContactPoint& p = o.contacts[0].m_contact;
      EXPECT_NEAR(p.m_distance, 0.1f, 1e-5f);
      expectVec(p.m_normal, 0.6f, 0.8f, 0.0f, 1e-5f);
      expectVec(p.m_position, Vector3(1.0f, 2.0f, 3.0f) + Vector3(0.6f, 0.8f, 0.0f) * 2.05f, 1e-5f);
    }
  }
}

TEST(PhysPairRoutines, SphereAndCubeOnAPlane) {
  CollideScene s;
  Phys::RigidBody* ground = s.plane(Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  Phys::RigidBody* ball = s.sphere(1.0f, 1.0f, Vector3(0.0f, 1.1f, 0.0f));
  Outcome o = dispatch(s, ball, ground);
  ASSERT_EQ(o.contacts.size(), 1u);
  EXPECT_NEAR(o.contacts[0].m_contact.m_distance, 0.1f, 1e-5f);
  expectVec(o.contacts[0].m_contact.m_normal, 0.0f, 1.0f, 0.0f);
  // Halfway between the ball's lowest point at y = 0.1 and the plane at y = 0.
  expectVec(o.contacts[0].m_contact.m_position, 0.0f, 0.05f, 0.0f, 1e-5f);

  // A cube whose bottom lies exactly on the plane: distance 0; just below: an interpenetration.
  Phys::RigidBody* cube = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(5.0f, 0.5f, 0.0f));
  o = dispatch(s, cube, ground);
  ASSERT_EQ(o.contacts.size(), 1u);
  // Exact equality is intended: 0.5 - 0.5 has no rounding error, so the cube's bottom is at
  // exactly 0. A distance of zero still counts as a contact; only a negative one, such as the
  // -0.001 below, turns the pair into an interpenetration.
  EXPECT_EQ(o.contacts[0].m_contact.m_distance, 0.0f);
  EXPECT_EQ(o.contacts[0].m_objectA, s.c(cube));
  CollideScene::place(cube, Vector3(5.0f, 0.499f, 0.0f));
  o = dispatch(s, cube, ground);
  EXPECT_TRUE(o.contacts.empty());
  EXPECT_EQ(o.interpenetrations.size(), 1u);
}

TEST(PhysPairRoutines, PlaneNormalsPointTowardsTheFirstShape) {
  CollideScene s;
  Phys::RigidBody* ground = s.plane(Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  // A soup (code 4) is below the plane (16): the plane is A, the normal points from the mesh to it.
  Phys::RigidBody* soup = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(0.0f, 0.6f, 0.0f), Phys::Quaternion(), false);
  // The soup is passed first but the plane comes out as A, which turns the normal downwards. The
  // convex cube further on is passed the same way, stays A and gets the opposite normal.
  Outcome o = dispatch(s, soup, ground);
  ASSERT_FALSE(o.contacts.empty());
  EXPECT_EQ(o.contacts[0].m_objectA, s.c(ground));
  expectVec(o.contacts[0].m_contact.m_normal, 0.0f, -1.0f, 0.0f);
  // A convex mesh (1024) is A: from the plane to the mesh.
  Phys::RigidBody* cube = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(3.0f, 0.6f, 0.0f));
  o = dispatch(s, cube, ground);
  ASSERT_FALSE(o.contacts.empty());
  EXPECT_EQ(o.contacts[0].m_objectA, s.c(cube));
  expectVec(o.contacts[0].m_contact.m_normal, 0.0f, 1.0f, 0.0f);
}

TEST(PhysPairRoutines, PairsWithoutARoutineYieldNothing) {
  CollideScene s;
  phys_test::GridHeightField flat(4, 1.0f, [](float, float) { return 0.0f; });
  Phys::RigidBody* field = s.field(flat, true, Vector3());
  Phys::RigidBody* ball = s.sphere(0.5f, 1.0f, Vector3(1.0f, 0.0f, 1.0f));  // sum 4352, deep in the field
  Phys::RigidBody* p1 = s.plane(Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  Phys::RigidBody* p2 = s.plane(Vector3(0.0f, 1.0f, 0.0f), 0.05f);  // 32
  Phys::RigidBody* field2 = s.field(flat, true, Vector3());           // 512
  // Each pair overlaps or lies within 0.05, so a routine that ran by mistake would have something
  // to report. The ball's centre is level with the field's surface, for instance, and the two
  // planes are 0.05 apart.
  const std::pair<Phys::RigidBody*, Phys::RigidBody*> pairs[] = {{ball, field}, {p1, p2}, {field, field2}, {p1, field}};
  for (const auto& [a, b] : pairs) {
    const Outcome o = dispatch(s, a, b);
    EXPECT_TRUE(o.contacts.empty() && o.interpenetrations.empty() && o.phantoms.empty());
  }
}

// Against a fixed soup floor: a convex cube (sum 1028), a sphere (4100) and a
// moving soup box (8), each 0.1 above, reach their triangle routines. The
// two soups' records name the fixed floor first, so their normals point down.
TEST(PhysPairRoutines, TrianglePairsReachTheirRoutines) {
  CollideScene s;
  Phys::RigidBody* floor = s.mesh(phys_test::makeFloor8(), 0.0f, Vector3(), Phys::Quaternion(), false);
  struct Case {
    const char* name;
    Phys::RigidBody* body;
    float normalY;
  };
  // Each body has its underside at 0.6 - 0.5 = 0.1 above the floor. The expected normal is upwards
  // when the body is the first object and downwards when the floor is.
  const Case cases[] = {
      {"convex cube", s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(2.5f, 0.6f, 2.5f)), 1.0f},
      {"sphere", s.sphere(0.5f, 1.0f, Vector3(5.3f, 0.6f, 2.6f)), 1.0f},
      {"soup box", s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(2.5f, 0.6f, 5.5f), Phys::Quaternion(), false), -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = dispatch(s, c.body, floor);
    EXPECT_TRUE(o.interpenetrations.empty());
    ASSERT_FALSE(o.contacts.empty());
    // The number of contacts depends on how many triangles are met, so only the normal and
    // distance shared by all of them are checked.
    for (const Phys::CollisionDetails& d : o.contacts) {
      expectVec(d.m_contact.m_normal, 0.0f, c.normalY, 0.0f, 1e-5f);
      EXPECT_NEAR(d.m_contact.m_distance, 0.1f, 1e-5f);
    }
    // Lowered into the floor: one interpenetration.
    CollideScene::place(c.body, c.body->m_position - Vector3(0.0f, 0.2f, 0.0f));
    // The move of 0.2 takes the underside from 0.1 above the floor to 0.1 below it. Several
    // triangles may be crossed, yet the pair must leave a single record.
    EXPECT_EQ(dispatch(s, c.body, floor).interpenetrations.size(), 1u);
  }
}

TEST(PhysPairRoutines, AMeshWithoutTrianglesYieldsNothing) {
  CollideScene s;
  auto empty = std::make_unique<Phys::Geometry>();
  Phys::RigidBody* ground = s.plane(Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  // The mesh takes ownership of the geometry, so `empty` is null from here on. The ghost's origin
  // is 0.05 above the plane and level with the cube's bottom face, close enough that real
  // triangles there would give a result.
  Phys::RigidBody* ghost = s.mesh(std::move(empty), 0.0f, Vector3(0.0f, 0.05f, 0.0f));
  Phys::RigidBody* cube = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(0.0f, 0.55f, 0.0f));
  ghost->setMass(1.0f);
  ghost->setActive(true, false);
  for (Phys::RigidBody* other : {ground, cube}) {
    const Outcome o = dispatch(s, ghost, other);
    EXPECT_TRUE(o.contacts.empty() && o.interpenetrations.empty());
  }
}

// GJK over the wrappers directly.
float meshDistance(CollideScene& s, Phys::RigidBody* a, Phys::RigidBody* b, Phys::ContactPoint& out) {
  // The casts are unchecked, so both bodies must carry meshes. The world transforms are recomputed
  // on every call because the tests move bodies between calls and this path does not go through
  // the pair dispatch. The fresh cache makes each query start without an earlier simplex.
  auto* pa = static_cast<Phys::GeometricPrimitive*>(s.c(a));
  auto* pb = static_cast<Phys::GeometricPrimitive*>(s.c(b));
  pa->recomputeWorldTransforms();
  pb->recomputeWorldTransforms();
  Phys::GJK_HillConvex wa = Phys::GJK_HillConvex::of(pa);
  Phys::GJK_HillConvex wb = Phys::GJK_HillConvex::of(pb);
  Phys::GJKCache cache;
  return Phys::GJK(wa, wb, out, &cache);
}

// The first shape is always wrapped as implicit; the second is wrapped by its type, with the
// climbing wrapper for a convex mesh and the implicit one for anything else. A mesh must therefore
// be passed as b.
float implicitDistance(Phys::Primitive* a, Phys::Primitive* b, Phys::ContactPoint& out) {
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  Phys::GJK_Implicit wa;
  wa.m_primitive = a;
  Phys::GJKCache cache;
  if (b->m_type == Phys::CD_CXGEOMETRIC) {
    Phys::GJK_HillConvex wb = Phys::GJK_HillConvex::of(static_cast<Phys::GeometricPrimitive*>(b));
    return Phys::GJKImplicit(wa, wb, out, &cache);
  }
  Phys::GJK_Implicit wb;
  wb.m_primitive = b;
  return Phys::GJKImplicit(wa, wb, out, &cache);
}

TEST(PhysGJK, CubesAndASphere) {
  CollideScene s;
  const Vector3 h(0.5f, 0.5f, 0.5f);
  Phys::RigidBody* far = s.box(h, 1.0f, Vector3(3.0f, 0.0f, 0.0f));
  Phys::RigidBody* near = s.box(h, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
  Phys::ContactPoint c;
  // The facing sides are at x = 2.5 and x = 0.5, which gives a gap of 2 and a midpoint of 1.5. The
  // normal points from the second shape to the first.
  ASSERT_NEAR(meshDistance(s, far, near, c), 2.0f, 1e-4f);
  expectVec(c.m_normal, 1.0f, 0.0f, 0.0f, 1e-5f);
  EXPECT_NEAR(c.m_position.x, 1.5f, 1e-4f);
  // Touching faces and overlapping boxes are both -1.
  CollideScene::place(far, Vector3(1.0f, 0.2f, 0.0f));
  // The value -1 is a marker and not a depth, so it is compared exactly, and the contact point is
  // not read after it. At x = 1 both facing sides lie at 0.5.
  EXPECT_EQ(meshDistance(s, far, near, c), -1.0f);
  CollideScene::place(far, Vector3(0.7f, 0.2f, 0.1f));
  EXPECT_EQ(meshDistance(s, far, near, c), -1.0f);

  Phys::RigidBody* ball = s.sphere(1.0f, 1.0f, Vector3(3.0f, 0.0f, 0.0f));
  // The ball's surface is at 3 - 1 = 2 and the cube's face at 0.5, so the gap is 1.5 and the
  // midpoint 1.25. The tolerance is ten times wider than for two cubes.
  ASSERT_NEAR(implicitDistance(s.c(ball), s.c(near), c), 1.5f, 1e-3f);
  EXPECT_NEAR(c.m_position.x, 1.25f, 1e-3f);
  expectVec(c.m_normal, 1.0f, 0.0f, 0.0f, 1e-3f);
}

TEST(PhysGJK, SeededSeparatedPairsGiveTheirGap) {
  Phys::QuickRandom random(20241);
  // C++ leaves the evaluation order of function arguments open, so the vectors built from several
  // draws in one call may differ between compilers even with the same seed. The expected gaps hold
  // for any order.
  auto uniform = [&random](float lo, float hi) { return lo + (hi - lo) * random.nextUnit(); };
  CollideScene s;
  Phys::RigidBody* a = nullptr;
  Phys::RigidBody* b = nullptr;
  for (int k = 0; k < 1000; ++k) {
    // One random rotation for both boxes; B beside A along their common x axis.
    const Vector3 axis = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 0.01f).getNormalized();
    const Phys::Quaternion q = phys_test::rotation(uniform(0.0f, 6.2831853f), axis);
    const Vector3 ha(uniform(0.1f, 2.0f), uniform(0.1f, 2.0f), uniform(0.1f, 2.0f));
    const Vector3 hb(uniform(0.1f, 2.0f), uniform(0.1f, 2.0f), uniform(0.1f, 2.0f));
    const float gap = uniform(0.01f, 3.0f);
    // The x part separates the boxes by exactly the gap: half-widths 1 and 0.5 with gap 0.25 give
    // 1.75. The y and z parts stay below the smaller half-extent, so the facing sides overlap and
    // the shortest distance runs along x. With larger shifts the nearest features could be edges
    // or corners, farther apart than the gap.
    const Vector3 offset(ha.x + hb.x + gap, uniform(-0.9f, 0.9f) * std::fmin(ha.y, hb.y),
                         uniform(-0.9f, 0.9f) * std::fmin(ha.z, hb.z));
    const Vector3 centre(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
    a = s.box(ha, 1.0f, centre, q);
    b = s.box(hb, 1.0f, centre + q.getRotatedPos(offset), q);
    Phys::ContactPoint c;
    const float d = meshDistance(s, b, a, c);
    ASSERT_NEAR(d, gap, 1e-4f) << "pair " << k;

    const float ra = uniform(0.1f, 2.0f);
    const float rb = uniform(0.1f, 2.0f);
    // The 0.01 added to z keeps the vector from being zero when all three draws are 0, which could
    // not be normalized.
    const Vector3 dir = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 0.01f).getNormalized();
    Phys::RigidBody* sa = s.sphere(ra, 1.0f, centre);
    Phys::RigidBody* sb = s.sphere(rb, 1.0f, centre + dir * (ra + rb + gap));
    ASSERT_NEAR(implicitDistance(s.c(sa), s.c(sb), c), gap, 1e-3f) << "sphere pair " << k;
    // The round's bodies are dropped before the geometries that their primitives point to. The
    // pointers a and b are stale from here until the next round assigns them again.
    s.bodies.clear();
    s.geometries.clear();
  }
}

TEST(PhysJSD, KeepsTheNearestFeature) {
  Phys::GJKCache cache;
  Vector3 w[4] = {Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(), Vector3()};
  // Only the addresses matter: each tag stands for one support point, so the pointers show which
  // points were kept and in which order.
  const Vector3 tags[4] = {Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0)};
  for (int i = 0; i < 4; ++i) cache.m_supportA[i] = &tags[i];
  float weights[4] = {};
  cache.m_count = 2;  // two identical points: the first stays
  ASSERT_TRUE(Phys::JSD(w, &cache, weights));
  EXPECT_EQ(cache.m_count, 1);
  EXPECT_EQ(cache.m_supportA[0], &tags[0]);

  // A short edge whose middle is nearer than either end: the edge, weighted
  // half and half. (A fixed bound of 1e-5 on the sub-determinants kept the
  // first point alone, 2.2 times too far: (w0 - w1).w0 is only 8e-6.)
  Vector3 shortEdge[4] = {Vector3(0.002f, 0.0f, 0.001f), Vector3(-0.002f, 0.0f, 0.001f), Vector3(), Vector3()};
  // The count must be set again before every call because the step writes the reduced count back;
  // the call above left it at 1.
  cache.m_count = 2;
  ASSERT_TRUE(Phys::JSD(shortEdge, &cache, weights));
  // Both sub-determinants are 0.004 * 0.002 = 8e-6, so each weight is 8e-6 / 1.6e-5 = 0.5. The
  // nearest point is (0, 0, 0.001), while either end is about 0.00224 from the origin.
  EXPECT_EQ(cache.m_count, 2);
  EXPECT_NEAR(weights[0], 0.5f, 1e-5f);
  EXPECT_NEAR(weights[1], 0.5f, 1e-5f);

  // Four points around the origin: false.
  Vector3 around[4] = {Vector3(1, -1, -1), Vector3(-1, 1, -1), Vector3(-1, -1, 1), Vector3(1, 1, 1)};
  // The four points sum to zero, so the origin is their centroid and lies strictly inside the
  // tetrahedron; no smaller feature is nearest.
  cache.m_count = 4;
  EXPECT_FALSE(Phys::JSD(around, &cache, weights));

  // Four points above the origin: the bottom face {1,2,3}, moved to the front as 3, 1, 2.
  Vector3 above[4] = {Vector3(0, 3, 0), Vector3(-1, 1, -1), Vector3(1, 1, -1), Vector3(0, 1, 1)};
  // The step moves support pointers along with their points, so the tags are put back in index
  // order before the order is checked again.
  for (int i = 0; i < 4; ++i) cache.m_supportA[i] = &tags[i];
  cache.m_count = 4;
  ASSERT_TRUE(Phys::JSD(above, &cache, weights));
  ASSERT_EQ(cache.m_count, 3);
  // Points 1 and 2 already lie within the first three places and stay there. Point 3 lies beyond
  // them and is swapped into the place left by the dropped point 0.
  EXPECT_EQ(cache.m_supportA[0], &tags[3]);
  EXPECT_EQ(cache.m_supportA[1], &tags[1]);
  EXPECT_EQ(cache.m_supportA[2], &tags[2]);
  // The points and weights must have been reordered together for this sum to come out right. In
  // the new order the weights are 1/2, 1/4 and 1/4, which cancel x and z and leave (0, 1, 0).
  Vector3 v;
  for (int i = 0; i < 3; ++i) v += above[i] * weights[i];
  EXPECT_NEAR(weights[0] + weights[1] + weights[2], 1.0f, 1e-6f);
  expectVec(v, 0.0f, 1.0f, 0.0f, 1e-6f);
}

TEST(PhysGJK, SupportTiesAndAStartAtTheTop) {
  // The first two points both give a dot product of 1 with the y axis. The triangle must then
  // return the later one, whereas the plain vertex scan below must return the earliest, so their
  // comparisons cannot be made alike.
  const Vector3 tri[3] = {Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(0, 0, 0)};
  Phys::GJK_Triangle t;
  t.m_vertices = tri;
  EXPECT_EQ(t.getSupportingVertex(Vector3(0, 1, 0), 0), &tri[1]);  // ties: the higher index
  CollideScene s;
  Phys::RigidBody* cube = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3());
  auto* p = static_cast<Phys::GeometricPrimitive*>(s.c(cube));
  p->recomputeWorldTransforms();
  Phys::GJK_Convex scan;
  scan.m_primitive = p;
  scan.m_vertices = p->m_geometry->m_vertices;
  scan.m_numVertices = p->m_geometry->m_vertex_count;
  EXPECT_EQ(scan.getSupportingVertex(Vector3(0, 1, 0), 0), &p->m_geometry->m_vertices[2]);  // ties: the lowest
  // A climb from the best vertex stays there.
  Phys::GJK_HillConvex hill = Phys::GJK_HillConvex::of(p);
  // m_currentVertex is both the start of the climb and the place where its result is kept, so the
  // test sets it before each query. Vertices 7 and 0 are the corners farthest along and against
  // (1, 1, 1).
  hill.m_currentVertex = 7;
  EXPECT_EQ(hill.getSupportingVertex(Vector3(1, 1, 1), 0), &p->m_geometry->m_vertices[7]);
  // and from the far corner climbs to it.
  hill.m_currentVertex = 0;
  EXPECT_EQ(hill.getSupportingVertex(Vector3(1, 1, 1), 0), &p->m_geometry->m_vertices[7]);
}

// The mesh climb against the plain climb it must equal: from every start
// vertex of a turned cube, seeded directions (axis-aligned ones with their
// ties, tiny, huge, zero, infinite and NaN components) reach the same vertex
// and leave the same vertex to start the next query from.
TEST(PhysGJK, TheClimbEqualsThePlainClimbOnSeededDirections) {
  CollideScene s;
  Phys::RigidBody* cube = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(1, 2, 3),
                                Phys::Quaternion(0.98877108f, 0.0f, 0.14943813f, 0.0f));
  auto* p = static_cast<Phys::GeometricPrimitive*>(s.c(cube));
  p->recomputeWorldTransforms();
  ASSERT_NE(p->m_connectivity, nullptr);
  const Vector3* vertices = p->m_geometry->m_vertices;
  // The reference climb turns the direction into the body frame once, then moves to the best
  // neighbour until none improves. The neighbours of `start` are scanned to the end even after
  // `current` changes, so each round takes the best of them rather than the first better one.
  const auto plainClimb = [&](const Vector3& direction, uint16_t& current) {
    const Vector3 d = p->m_worldToBodyTransform.getRotatedDir(direction);
    float best = d.dot(vertices[current]);
    for (;;) {
      const uint16_t start = current;
      for (const uint16_t n : (*p->m_connectivity)[start]) {
        const float dot = d.dot(vertices[n]);
        // The strict comparison makes the first of several equal neighbours win and stops the
        // climb on ties, so it cannot circle between equal vertices. Any comparison with NaN is
        // false, so a NaN direction leaves the climb at its start.
        if (dot > best) {
          best = dot;
          current = n;
        }
      }
      if (current == start) break;
    }
    return &vertices[current];
  };
  Phys::QuickRandom r(3603u);
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 1e30f, INFINITY, -INFINITY, NAN};
  // Kind 0 draws a special value, kind 1 a number within 0.001 of zero and kind 2 one within 10.
  // Each component picks its own kind, so a single direction can mix infinities, zeros and
  // ordinary numbers.
  const auto component = [&](int kind) {
    if (kind == 0) return specials[r.next() % 9];
    return (2.0f * r.nextUnit() - 1.0f) * (kind == 1 ? 1e-3f : 10.0f);
  };
  Phys::GJK_HillConvex hill = Phys::GJK_HillConvex::of(p);
  for (int q = 0; q < 20000; ++q) {
    const Vector3 direction(component(r.next() % 3), component(r.next() % 3), component(r.next() % 3));
    const uint16_t from = static_cast<uint16_t>(r.next() % p->m_geometry->m_vertex_count);
    uint16_t expectedVertex = from;
    const Vector3* expected = plainClimb(direction, expectedVertex);
    // Both climbs must start from the same vertex, since ties and NaN make the result depend on
    // the start. Without this the wrapper would go on from where its previous query ended.
    hill.m_currentVertex = from;
    ASSERT_EQ(hill.getSupportingVertex(direction, 0), expected) << "query " << q;
    ASSERT_EQ(hill.m_currentVertex, expectedVertex) << "query " << q;
  }
}

// A unit cube above a field: the fast routine gives one contact per bottom
// vertex within tolerance.
TEST(PhysHeightFieldFast, ACubeAboveTheGround) {
  struct Case {
    const char* name;
    float turn;  // the field body's rotation about z, rad
  };
  for (const Case& k : {Case{"level", 0.0f}, Case{"field turned 30 degrees", 0.5235988f}}) {
    SCOPED_TRACE(k.name);
    CollideScene s;
    phys_test::GridHeightField flat(8, 1.0f, [](float, float) { return 0.0f; });
    const Phys::Quaternion q = phys_test::rotation(k.turn, Vector3(0, 0, 1));
    Phys::RigidBody* field = s.field(flat, true, Vector3(), q);
    // The cube sits 0.1 above the field at (4, 4) of the field's frame.
    Phys::RigidBody* cube = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, q.getRotatedPos(Vector3(4.0f, 0.6f, 4.0f)), q);
    Outcome o = dispatch(s, cube, field);
    ASSERT_EQ(o.contacts.size(), 4u);
    // The cube is placed and turned with the field, so both cases have the same relative pose and
    // differ only in the world direction of the field's normal.
    const Vector3 up = q.getRotatedPos(Vector3(0, 1, 0));
    auto* mesh = static_cast<Phys::GeometricPrimitive*>(s.c(cube));
    for (const Phys::CollisionDetails& c : o.contacts) {
      expectVec(c.m_contact.m_normal, up, 1e-5f);
      EXPECT_NEAR(c.m_contact.m_distance, 0.1f, 1e-5f);
    }
    // The contacts are expected in the order of the mesh's vertices, so n advances only for the
    // four bottom ones. Each position is half the 0.1 gap below its vertex.
    int n = 0;
    for (int v = 0; v < mesh->m_geometry->m_vertex_count; ++v) {
      if (mesh->m_geometry->m_vertices[v].y > 0.0f) continue;
      expectVec(o.contacts[static_cast<std::size_t>(n++)].m_contact.m_position,
                mesh->getWorldVertex(v) - up * 0.05f, 1e-5f);
    }
    // A vertex on the ground: one interpenetration and no contact.
    const Phys::Quaternion tilt = q * phys_test::rotation(0.3f, Vector3(1, 0, 0));
    CollideScene::place(cube, q.getRotatedPos(Vector3(4.0f, 0.6f, 4.0f)), tilt);
    // Tilted by 0.3 rad, the cube reaches 0.5 * (cos 0.3 + sin 0.3), about 0.625, below its
    // centre, which is 0.6 above the field. Two vertices are then about 0.025 under the ground,
    // yet the pair gives one record.
    o = dispatch(s, cube, field);
    EXPECT_TRUE(o.contacts.empty());
    EXPECT_EQ(o.interpenetrations.size(), 1u);
  }
}

TEST(PhysHeightFieldFast, AVertexExactlyAtTheToleranceIsNoContact) {
  CollideScene s;
  phys_test::GridHeightField low(8, 1.0f, [](float, float) { return -0.2f; });
  Phys::RigidBody* field = s.field(low, true, Vector3());
  Phys::RigidBody* cube = s.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(4.0f, 0.5f, 4.0f));
  // The cube's bottom is at 0 and the ground at -0.2, so the gap equals the tolerance and the
  // limit itself is excluded. Lowering the cube by 0.1 further on halves the gap and brings the
  // contacts back.
  EXPECT_TRUE(dispatch(s, cube, field).contacts.empty());
  // Without the fast flag the pair meets the field's triangles: the same rule.
  Phys::RigidBody* slow = s.field(low, false, Vector3());
  Outcome o = dispatch(s, cube, slow);
  EXPECT_TRUE(o.contacts.empty() && o.interpenetrations.empty());
  CollideScene::place(cube, Vector3(4.0f, 0.4f, 4.0f));
  EXPECT_EQ(dispatch(s, cube, field).contacts.size(), 4u);
  o = dispatch(s, cube, slow);
  EXPECT_TRUE(o.interpenetrations.empty());
  // Against triangles the number of contacts is not fixed at four as on the fast path, so only
  // their presence, normal and distance are checked.
  ASSERT_FALSE(o.contacts.empty());
  for (const Phys::CollisionDetails& c : o.contacts) {
    expectVec(c.m_contact.m_normal, 0.0f, 1.0f, 0.0f, 1e-5f);
    EXPECT_NEAR(c.m_contact.m_distance, 0.1f, 1e-5f);
  }
}

// Hand-filled caches: stored points carried by the current transforms.
TEST(PhysValidatePoints, StoredPointsAreDroppedReportedOrWithheld) {
  CollideScene s;
  Phys::RigidBody* bottom = s.box(Vector3(2.0f, 0.5f, 2.0f), 0.0f, Vector3(0, 0, 0));
  Phys::RigidBody* top = s.box(Vector3(2.0f, 0.5f, 2.0f), 1.0f, Vector3(0, 1.1f, 0));
  auto* pa = static_cast<Phys::GeometricPrimitive*>(s.c(top));
  auto* pb = static_cast<Phys::GeometricPrimitive*>(s.c(bottom));
  pa->recomputeWorldTransforms();
  pb->recomputeWorldTransforms();
  Phys::GJK_HillConvex wa = Phys::GJK_HillConvex::of(pa);
  Phys::GJK_HillConvex wb = Phys::GJK_HillConvex::of(pb);
  const float t = 0.2f;
  // A stored point at body-frame x, its two ends `gap` apart vertically.
  auto stored = [](float x, float gap) {
    Phys::ContactPoint p;
    p.m_pointA = Vector3(x, -0.5f, 0.0f);
    // The top box's centre is at 1.1, so its end lies at world height 1.1 - 0.5 = 0.6. The bottom
    // box is at the origin, so its end lies at 0.6 - gap, which makes the carried distance equal
    // to `gap`.
    p.m_pointB = Vector3(x, 0.5f + 0.1f - gap, 0.0f);
    return p;
  };
  const Vector3 v[3] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)};
  struct Case {
    const char* name;
    float x, gap;
    int count;         // simplex size
    bool shared;       // the simplex shares A's vertex (a face against a vertex)
    int extra;         // extra contacts reported
    std::size_t kept;  // points stored afterwards
  };
  // One point kept can mean two things. In the separated case the old point goes and the new one
  // takes its place; in the other such cases the old point stays and the new one is refused.
  const Case cases[] = {
      {"far and close: reported, new point stored", 1.5f, 0.1f, 3, true, 1, 2},
      {"separated by more than the tolerance: dropped", 1.5f, 0.25f, 3, true, 0, 1},
      {"within 4t = 0.8 of the new one: withheld, new point not stored", 0.7f, 0.1f, 3, true, 0, 1},
      {"just beyond 0.8: reported", 0.81f, 0.1f, 3, true, 1, 2},
      {"one-point simplex: never stored", 1.5f, 0.1f, 1, true, 1, 1},
      {"three distinct pairs: not stable", 1.5f, 0.1f, 3, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Phys::GJKCache cache;
    cache.m_points.push_back(stored(c.x, c.gap));
    cache.m_count = c.count;
    for (int i = 0; i < 3; ++i) {
      cache.m_supportA[i] = c.shared ? &v[0] : &v[i];
      cache.m_supportB[i] = &v[i];
    }
    // The new contact is at x = 0, at the same height as the midpoint of a stored point with gap
    // 0.1. Its distance to that point is therefore simply c.x, which puts 0.7 and 0.81 on either
    // side of the 0.8 limit.
    Phys::CollisionDetails fresh;
    fresh.m_contact.m_position = Vector3(0.0f, 0.55f, 0.0f);
    fresh.m_contact.m_distance = 0.1f;
    Phys::ContactList contacts{fresh};
    Phys::ValidatePoints(wa, wb, cache, contacts, t);
    // The list already holds the new contact when the call is made, and reported stored points are
    // added after it, so one is subtracted here and the stored point is read at index 1.
    EXPECT_EQ(static_cast<int>(contacts.size()) - 1, c.extra);
    EXPECT_EQ(cache.m_points.size(), c.kept);
    if (c.extra == 1) {
      EXPECT_NEAR(contacts[1].m_contact.m_distance, c.gap, 1e-5f);
      EXPECT_NEAR(contacts[1].m_contact.m_position.x, c.x, 1e-5f);
    }
  }
}

TEST(PhysValidatePoints, APlanarPointBelowThePlaneIsReportedNegative) {
  CollideScene s;
  Phys::RigidBody* ground = s.plane(Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  Phys::RigidBody* cube = s.box(Vector3(1.0f, 0.5f, 1.0f), 1.0f, Vector3(0.0f, 0.45f, 0.0f));
  auto* pa = static_cast<Phys::GeometricPrimitive*>(s.c(cube));
  pa->recomputeWorldTransforms();
  Phys::GJK_HillConvex wa = Phys::GJK_HillConvex::of(pa);
  std::vector<Phys::ContactPoint> points(1);
  points[0].m_pointA = Vector3(0.9f, -0.5f, 0.0f);  // 0.05 below the plane
  points[0].m_pointB = Vector3(0.0f, 1.0f, 0.0f);
  Phys::CollisionDetails fresh;
  // The new contact is 1.8 away from the stored point along x, well beyond four times the
  // tolerance of 0.2, so the stored point is not withheld and both end up in the list.
  fresh.m_contact.m_position = Vector3(-0.9f, 0.0f, 0.0f);
  Phys::ContactList contacts{fresh};
  Phys::ValidatePoints_Planar(wa, *static_cast<Phys::PlanarPrimitive*>(s.c(ground)), points, contacts, 0.2f);
  ASSERT_EQ(contacts.size(), 2u);
  // The cube's centre is at 0.45, so the stored vertex is at 0.45 - 0.5 = -0.05. It stays a
  // contact with a negative distance, and its position is halfway back to the plane, at -0.025.
  EXPECT_NEAR(contacts[1].m_contact.m_distance, -0.05f, 1e-5f);
  EXPECT_NEAR(contacts[1].m_contact.m_position.y, -0.025f, 1e-5f);
  EXPECT_EQ(points.size(), 2u);
}

}  // namespace

}  // namespace narrow_phase_test
