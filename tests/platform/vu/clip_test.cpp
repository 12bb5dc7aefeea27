// Homogeneous triangle clipping: outcodes, cuts by one plane and by several,
// triangles wholly outside or behind the eye, and the nine-vertex worst case.
#include "platform/vu/clip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A vertex at clip position (x, y, z, w) whose drawn values are fixed linear functions of it, so a
// vertex made on a plane can be checked against the values its own position asks for.
ClipVertex at(float x, float y, float z, float w = 1.0f) {
  ClipVertex v{};
  const float c[4] = {x, y, z, w};
  for (int i = 0; i < 4; ++i) {
    v.clip[i] = c[i];
    v.screen[i] = 2 * c[i] + c[3];
  }
  v.st[0] = x + 3 * w;
  v.st[1] = y - z;
  v.rgba[0] = 100 * x + 128 * w;
  v.rgba[1] = 50 * y;
  v.rgba[2] = 10 * z + w;
  v.rgba[3] = 128 * w;
  return v;
}

void expectConsistent(const ClipVertex& v, const char* what) {
  const ClipVertex want = at(v.clip[0], v.clip[1], v.clip[2], v.clip[3]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v.screen[i], want.screen[i], 1e-4f) << what;
    EXPECT_NEAR(v.rgba[i], want.rgba[i], 1e-3f) << what;
  }
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(v.st[i], want.st[i], 1e-4f) << what;
}

bool insideOrOn(const ClipVertex& v) {
  const float w = v.clip[3] * (1 + 1e-5f) + 1e-6f;
  return std::fabs(v.clip[0]) <= w && std::fabs(v.clip[1]) <= w && std::fabs(v.clip[2]) <= w;
}

TEST(ClipOutcode, OneBitPerPlaneAndTheBoundaryIsInside) {
  struct Case {
    float c[4];
    uint32_t code;
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, 0},          {{1, -1, 1, 1}, 0},         {{1.5f, 0, 0, 1}, 1},   {{-1.5f, 0, 0, 1}, 2},
      {{0, 2, 0, 1}, 4},          {{0, -2, 0, 1}, 8},         {{0, 0, 3, 1}, 16},     {{0, 0, -3, 1}, 32},
      {{5, -5, 5, 1}, 1 | 8 | 16}, {{0, 0, 0, -1}, 63},  // behind the eye: every plane excludes it
  };
  for (const Case& c : cases) EXPECT_EQ(clipOutcode(c.c), c.code) << c.c[0] << " " << c.c[1] << " " << c.c[2];
}

TEST(ClipTriangle, InsideIsKeptAsItIsAndWhollyOutsideIsDropped) {
  ClipVertex out[kClipMaxVerts];
  const ClipVertex a = at(-0.5f, -0.5f, 0), b = at(0.5f, -0.5f, 0.2f), c = at(0, 0.5f, -0.3f);
  ASSERT_EQ(clipTriangle(a, b, c, out), 3);
  EXPECT_EQ(out[0].clip[0], a.clip[0]);
  EXPECT_EQ(out[1].clip[2], b.clip[2]);
  EXPECT_EQ(out[2].clip[1], c.clip[1]);
  // Each of these lies wholly beyond one plane, though its box may cross others.
  const ClipVertex outside[][3] = {
      {at(2, -5, 0), at(3, 5, 0), at(4, 0, 0)},
      {at(-5, 2, 0), at(5, 3, 0), at(0, 1.5f, 0.5f)},
      {at(0, 0, -2), at(5, 5, -3), at(-5, 5, -4)},
      {at(0, 0, 0, -1), at(1, 0, 0, -2), at(0, 1, 0, -1)},  // behind the eye
  };
  for (const auto& t : outside) EXPECT_EQ(clipTriangle(t[0], t[1], t[2], out), 0) << t[0].clip[0];
}

TEST(ClipTriangle, OnePlaneCutsOneOrTwoVerticesAway) {
  ClipVertex out[kClipMaxVerts];
  // One vertex beyond x = w: a quadrilateral with two new vertices on the plane.
  ASSERT_EQ(clipTriangle(at(0, -0.5f, 0), at(2, 0, 0), at(0, 0.5f, 0), out), 4);
  int onPlane = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(insideOrOn(out[i])) << i;
    expectConsistent(out[i], "x cut");
    onPlane += std::fabs(out[i].clip[0] - out[i].clip[3]) < 1e-6f;
  }
  EXPECT_EQ(onPlane, 2);
  // Two vertices beyond the near plane: a smaller triangle, its new corners at z = -w.
  ASSERT_EQ(clipTriangle(at(0, 0, 0.5f), at(-0.5f, 0, -3), at(0.5f, 0, -3), out), 3);
  onPlane = 0;
  for (int i = 0; i < 3; ++i) {
    expectConsistent(out[i], "near cut");
    onPlane += std::fabs(out[i].clip[2] + out[i].clip[3]) < 1e-6f;
  }
  EXPECT_EQ(onPlane, 2);
}

TEST(ClipTriangle, AVertexBehindTheEyeLeavesOnlyVerticesInFront) {
  ClipVertex out[kClipMaxVerts];
  // w runs from 2 down to -1: the projection of the far vertex would flip through the eye.
  const int n = clipTriangle(at(-0.5f, 0, 0, 2), at(0.5f, 0, 0, 2), at(0, 0.2f, 1.5f, -1), out);
  ASSERT_GE(n, 3);
  for (int i = 0; i < n; ++i) {
    EXPECT_GT(out[i].clip[3], 0.0f) << i;
    EXPECT_TRUE(insideOrOn(out[i])) << i;
    expectConsistent(out[i], "eye");
  }
}

TEST(ClipTriangle, SixPlanesCutTheWorstCaseToNineVerticesInOrder) {
  // In the plane x + y + z = 0 the cube is a hexagon; a triangle whose corners lie beyond the
  // hexagon's alternate corners and whose sides each cut off one of the others meets it in a
  // nine-sided polygon, touching all six planes.
  const float u[3] = {1 / std::sqrt(2.0f), -1 / std::sqrt(2.0f), 0};
  const float v[3] = {1 / std::sqrt(6.0f), 1 / std::sqrt(6.0f), -2 / std::sqrt(6.0f)};
  ClipVertex corner[3];
  const float pi = 3.14159265f;
  for (int k = 0; k < 3; ++k) {
    const float a = pi / 3 + k * 2 * pi / 3, r = 2.2f;
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = r * (std::cos(a) * u[i] + std::sin(a) * v[i]);
    corner[k] = at(p[0], p[1], p[2]);
  }
  ClipVertex out[kClipMaxVerts];
  ASSERT_EQ(clipTriangle(corner[0], corner[1], corner[2], out), 9);
  uint32_t planesTouched = 0;
  for (int i = 0; i < 9; ++i) {
    const ClipVertex& p = out[i];
    EXPECT_TRUE(insideOrOn(p)) << i;
    EXPECT_NEAR(p.clip[0] + p.clip[1] + p.clip[2], 0.0f, 1e-5f) << i;
    expectConsistent(p, "nine");
    for (int axis = 0; axis < 3; ++axis) {
      if (std::fabs(p.clip[axis] - 1) < 1e-5f) planesTouched |= 1u << (2 * axis);
      if (std::fabs(p.clip[axis] + 1) < 1e-5f) planesTouched |= 2u << (2 * axis);
    }
    // Convex and in order: every turn goes the same way about the plane's normal.
    const ClipVertex& q = out[(i + 1) % 9];
    const ClipVertex& r = out[(i + 2) % 9];
    float e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
      e1[k] = q.clip[k] - p.clip[k];
      e2[k] = r.clip[k] - q.clip[k];
    }
    const float turn = (e1[1] * e2[2] - e1[2] * e2[1]) + (e1[2] * e2[0] - e1[0] * e2[2]) +
                       (e1[0] * e2[1] - e1[1] * e2[0]);
    EXPECT_GT(turn, 0.0f) << i;
  }
  EXPECT_EQ(planesTouched, 63u);
}

}  // namespace
