// Closest points between two triangles and between a point and a triangle.
#include "physics/collide/narrow_phase/tri_tri.h"

#include <gtest/gtest.h>

#include "phys_expect.h"

namespace {

using Phys::TTintersection;
using Phys::Vector3;
using phys_test::expectVec;

// The closest pair is a tie: each point of S has a partner 0.7 straight below it. The expected
// first vertices therefore pin down which of the equal answers is returned, not just the distance.
TEST(PhysTriTri, CongruentTrianglesAboveEachOtherStopAtTheFirstEdgePair) {
  const Vector3 T[3] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)};
  const Vector3 S[3] = {Vector3(0, 0.7f, 0), Vector3(1, 0.7f, 0), Vector3(0, 0.7f, 1)};
  Vector3 P;
  Vector3 Q;
  // P is the point on the first argument and Q the point on the second.
  EXPECT_NEAR(TTintersection::closestTriTri(S, T, P, Q), 0.7f, 1e-6f);
  expectVec(P, S[0]);
  expectVec(Q, T[0]);
}

TEST(PhysTriTri, SmallTriangleOverALargeOneMeetsItsFace) {
  const Vector3 S[3] = {Vector3(-5, 0, -5), Vector3(-5, 0, 5), Vector3(5, 0, 0)};
  // The second vertex is the lowest, at 0.3, and its foot (0.2, 0, 0.1) falls inside S. The answer
  // is thus a vertex against a face, with no edge of S involved.
  const Vector3 T[3] = {Vector3(0, 0.5f, 0), Vector3(0.2f, 0.3f, 0.1f), Vector3(-0.1f, 0.6f, 0.2f)};
  Vector3 P;
  Vector3 Q;
  EXPECT_NEAR(TTintersection::closestTriTri(S, T, P, Q), 0.3f, 1e-6f);
  expectVec(Q, 0.2f, 0.3f, 0.1f);
  expectVec(P, 0.2f, 0.0f, 0.1f);
  // The roles exchanged: the foot is on the second triangle.
  EXPECT_NEAR(TTintersection::closestTriTri(T, S, P, Q), 0.3f, 1e-6f);
  expectVec(P, 0.2f, 0.3f, 0.1f);
  expectVec(Q, 0.2f, 0.0f, 0.1f);
}

TEST(PhysTriTri, CrossingTouchingAndCoplanarTriangles) {
  const Vector3 flat[3] = {Vector3(-1, 0, -1), Vector3(-1, 0, 1), Vector3(1, 0, 0)};
  // At y = 0 this triangle spans z from -0.25 to 0.25, inside the flat one, which at x = 0 reaches
  // from -0.5 to 0.5.
  const Vector3 crossing[3] = {Vector3(0, -1, 0), Vector3(0, 1, 0.5f), Vector3(0, 1, -0.5f)};
  const Vector3 touching[3] = {Vector3(0, 0, 0), Vector3(0, 1, 0.5f), Vector3(0, 1, -0.5f)};
  const Vector3 beside[3] = {Vector3(3, 0, 0), Vector3(4, 0, 1), Vector3(4, 0, -1)};
  Vector3 P;
  Vector3 Q;
  // Real crossing returns exactly 0, whereas a mere touch is only held to be within rounding of
  // it.
  EXPECT_EQ(TTintersection::closestTriTri(flat, crossing, P, Q), 0.0f);
  EXPECT_LT(TTintersection::closestTriTri(flat, touching, P, Q), 1e-6f);
  EXPECT_NEAR(TTintersection::closestTriTri(flat, beside, P, Q), 2.0f, 1e-6f);  // vertex (1,0,0) to (3,0,0)
  expectVec(P, 1, 0, 0);
  expectVec(Q, 3, 0, 0);
}

TEST(PhysTriTri, PointAgainstTriangleFeatures) {
  const Vector3 V[3] = {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 2)};
  struct Case {
    Vector3 p;
    int feature;
    Vector3 out;
    float distance;
  };
  // The codes for the corners V0, V1 and V2 are 0, 3 and 6; for the edges V0V1, V1V2 and V0V2 they
  // are 10, 22 and 7; the face is 2. Example: (2, 0.5, 2) has its foot at (1, 0, 1) on V1V2, and
  // sqrt(1 + 0.25 + 1) = 1.5.
  const Case cases[] = {
      {Vector3(-1, 0.5f, -1), 0, Vector3(0, 0, 0), 1.5f},
      {Vector3(3, 0.5f, -1), 3, Vector3(2, 0, 0), 1.5f},
      {Vector3(-1, 0.5f, 3), 6, Vector3(0, 0, 2), 1.5f},
      {Vector3(1, 0.5f, -1), 10, Vector3(1, 0, 0), 1.118034f},
      {Vector3(2, 0.5f, 2), 22, Vector3(1, 0, 1), 1.5f},
      {Vector3(-1, 0.5f, 1), 7, Vector3(0, 0, 1), 1.118034f},
      {Vector3(0.5f, 0.7f, 0.5f), 2, Vector3(0.5f, 0, 0.5f), 0.7f},
      {Vector3(0.5f, 0, 0.5f), 2, Vector3(0.5f, 0, 0.5f), 0.0f},  // in the plane, inside
  };
  for (const Case& c : cases) {
    Vector3 out;
    // No case expects -1, so a code that was left unwritten shows up as a failure.
    int feature = -1;
    EXPECT_NEAR(TTintersection::closestPointTri(c.p, V, out, feature), c.distance, 1e-5f) << c.feature;
    EXPECT_EQ(feature, c.feature);
    expectVec(out, c.out, 1e-6f);
  }
}

TEST(PhysTriTri, DegenerateTriangleOfOnePoint) {
  const Vector3 V[3] = {Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1)};
  Vector3 out;
  int feature = -1;
  // The offset is (0, 3, 4), hence 5. With all corners equal the answer carries the V0V1 edge
  // code, not a corner's.
  EXPECT_NEAR(TTintersection::closestPointTri(Vector3(1, 4, 5), V, out, feature), 5.0f, 1e-6f);
  EXPECT_EQ(feature, 10);
  expectVec(out, 1, 1, 1);
  // Reset, because the call above left 10 here and the next check needs to see whether the code is
  // touched.
  feature = -1;
  EXPECT_EQ(TTintersection::closestPointTri(Vector3(1, 1, 1), V, out, feature), 0.0f);
  EXPECT_EQ(feature, -1);  // not written
}

}  // namespace
