/*
 * Checks the mesh helpers against hand-worked values: the seeded generator and shuffle, the
 * minimum sphere, area-weighted mean and covariance, and the point-in-mesh query. The helpers are
 * static and write results through reference arguments, so several tests preset or reuse those
 * variables to show that they are overwritten. Where random input is used the seed is fixed, which
 * lets a failure be repeated from the cloud number in its message.
 */
#include "physics/collide/shapes/geometry_util.h"

#include <gtest/gtest.h>

#include <vector>

#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"

namespace {

using Phys::GeometryUtil;
using Phys::QuickRandom;
using Phys::Vector3;
using phys_test::expectVec;

// The exact numbers are pinned, so a change to the generator, the seed or the way shuffle draws
// from it shows up here. Anything that depends on shuffle order would change with it.
TEST(PhysGeometryUtil, GeneratorAndShuffleAreFixedPerCall) {
  QuickRandom random(GeometryUtil::kShuffleSeed);
  EXPECT_EQ(random.next(), 574074566);
  EXPECT_EQ(random.next(), 976992109);
  EXPECT_EQ(random.next(), 1714532840);

  int four[] = {0, 1, 2, 3};
  GeometryUtil::shuffle(four, 4);
  EXPECT_EQ(std::vector<int>(four, four + 4), (std::vector<int>{3, 0, 1, 2}));
  int five[] = {0, 1, 2, 3, 4};
  GeometryUtil::shuffle(five, 5);
  EXPECT_EQ(std::vector<int>(five, five + 5), (std::vector<int>{0, 3, 2, 4, 1}));
  // A second call starts from the same seed.
  int again[] = {0, 1, 2, 3};
  GeometryUtil::shuffle(again, 4);
  EXPECT_EQ(std::vector<int>(again, again + 4), (std::vector<int>{3, 0, 1, 2}));
}

struct SphereCase {
  const char* name;
  std::vector<Vector3> points;
  Vector3 centre;
  float radius;
};

TEST(PhysGeometryUtil, MinSphereOfSmallSets) {
  // In the obtuse triangle the circumradius is 2 * 1.01 / (4 * 0.1) = 5.05, while the sphere on
  // the longest side has radius 1 and already holds the third point, 0.1 from its centre. An empty
  // set still succeeds, with a zero sphere at the origin.
  const SphereCase cases[] = {
      {"no points", {}, Vector3(0, 0, 0), 0.0f},
      {"one point", {Vector3(1, 2, 3)}, Vector3(1, 2, 3), 0.0f},
      {"two points", {Vector3(0, 0, 0), Vector3(2, 0, 0)}, Vector3(1, 0, 0), 1.0f},
      {"the longest side beats the circumcircle",
       {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, 0.1f, 0)},
       Vector3(1, 0, 0),
       1.0f},
      {"collinear", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)}, Vector3(1, 0, 0), 1.0f},
  };
  for (const SphereCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Values that match no case, so an output left unwritten is noticed.
    Vector3 centre(9, 9, 9);
    float radius = -1.0f;
    EXPECT_TRUE(GeometryUtil::minSphere(c.points.data(), static_cast<int>(c.points.size()), centre, radius));
    expectVec(centre, c.centre, 1e-6f);
    EXPECT_NEAR(radius, c.radius, 1e-6f);
  }
}

// Distance from the centre to the outermost point, or 0 for an empty set. A sphere holds the set
// when this is no larger than its radius.
float farthest(const std::vector<Vector3>& points, const Vector3& centre) {
  float d = 0.0f;
  for (const Vector3& p : points) d = std::fmax(d, (p - centre).length());
  return d;
}

TEST(PhysGeometryUtil, MinSphereHoldsEveryPoint) {
  // The incremental pass alone leaves (3, 0, 0) 0.259 outside r = 2.840 here.
  const std::vector<Vector3> missed = {Vector3(0, -2, -3), Vector3(-1, 0, 2), Vector3(3, 0, 0), Vector3(0, 1, -2)};
  Vector3 centre;
  float radius = 0.0f;
  GeometryUtil::minSphere(missed.data(), 4, centre, radius);
  EXPECT_LE(farthest(missed, centre), radius);

  QuickRandom random(20240611u);
  for (int cloud = 0; cloud < 1000; ++cloud) {
    // The remainder adds 0 to 35, so a cloud has 5 to 40 points.
    const int count = 5 + random.next() % 36;
    std::vector<Vector3> points;
    for (int i = 0; i < count; ++i)
      points.emplace_back(random.nextUnit() * 10 - 5, random.nextUnit() * 10 - 5, random.nextUnit() * 10 - 5);
    GeometryUtil::minSphere(points.data(), count, centre, radius);
    ASSERT_LE(farthest(points, centre), radius + 1e-5f) << "cloud " << cloud << " of " << count << " points";
    // Still a small sphere: never beyond the box's half diagonal around its centre.
    ASSERT_LE(radius, 8.7f) << "cloud " << cloud;
  }
}

TEST(PhysGeometryUtil, MeanAndCovariance) {
  const Vector3 v[] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(2, 0, 0)};
  const Phys::TriangleIndices one[] = {{{0, 1, 2}}};
  Phys::Matrix3 covariance;
  Vector3 mean;
  GeometryUtil::getMeanAndCovariance(v, one, 1, covariance, mean, false);
  expectVec(mean, 1.0f / 3, 1.0f / 3, 0);
  // Area 1/2 times the covariance of the uniform triangle: 1/18 on x and y, -1/36 between.
  phys_test::expectMat(covariance, {1.0f / 36, -1.0f / 72, 0, -1.0f / 72, 1.0f / 36, 0, 0, 0, 0}, 1e-6f);

  // Vertices 0, 1 and 3 lie on one line and the second triangle repeats a corner, so the total
  // area is 0 and there is nothing to divide by. The result falls back to a zero mean and the
  // identity matrix.
  const Phys::TriangleIndices flat[] = {{{0, 1, 3}}, {{0, 0, 2}}};
  GeometryUtil::getMeanAndCovariance(v, flat, 2, covariance, mean, false);
  expectVec(mean, 0, 0, 0);
  phys_test::expectMat(covariance, {1, 0, 0, 0, 1, 0, 0, 0, 1});

  // Jitter only perturbs the weights a little, and the same call gives the same answer.
  Phys::Matrix3 a, b;
  Vector3 ma, mb;
  GeometryUtil::getMeanAndCovariance(v, one, 1, a, ma, true);
  GeometryUtil::getMeanAndCovariance(v, one, 1, b, mb, true);
  expectVec(ma, 1.0f / 3, 1.0f / 3, 0);
  // Compared exactly and over the whole stored array, because the jitter must restart from the
  // same state on each call.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(a.m_elt[i], b.m_elt[i]);
}

TEST(PhysGeometryUtil, PointInsideAClosedMesh) {
  auto box = phys_test::makeCentredBox(2, 2, 2);
  const Vector3 x(1, 0, 0);
  EXPECT_TRUE(GeometryUtil::isPointInside(box.get(), Vector3(0, 0, 0), x, false));
  EXPECT_TRUE(GeometryUtil::isPointInside(box.get(), Vector3(0.3f, -0.2f, 0.5f), x, false));
  // Outside on the x axis: hits on one side only.
  EXPECT_FALSE(GeometryUtil::isPointInside(box.get(), Vector3(3, 0, 0), x, false));
  EXPECT_FALSE(GeometryUtil::isPointInside(box.get(), Vector3(3, 0, 0), x, true));  // in front of the face it sees
  // Beside the box: no hits at all.
  EXPECT_FALSE(GeometryUtil::isPointInside(box.get(), Vector3(0, 5, 0), x, true));
  // A missing mesh contains nothing.
  EXPECT_FALSE(GeometryUtil::isPointInside(nullptr, Vector3(0, 0, 0), x, true));
}

}  // namespace
