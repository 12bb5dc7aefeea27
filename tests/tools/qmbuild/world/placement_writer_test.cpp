// The placement-block writer and the body-frame meshes.
#include "tools/qmbuild/world/placement_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/qmbuild/world/body_frame_mesh.h"

namespace {

// The bytes are copied rather than read through a cast pointer, so `at` needs no alignment; the
// caller must leave four bytes from `at` inside the vector.
uint32_t word(const std::vector<uint8_t>& b, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The expected numbers follow 16 * tile + 4 * row + column, with tiles and subtiles both counted
// along x first. The point (28671, 28671) is in tile 3, row 3, column 3, so 48 + 12 + 3 = 63.
// Lower edges belong to a subtile and upper edges to the next, so 28672 is already outside and
// gives -1.
TEST(PlacementWriter, ARecordGoesIntoTheSubtileHoldingItsXAndZ) {
  // 2 x 2 tiles of grid 64: subtiles 3584 units, tiles 14336.
  struct Case {
    double x, z;
    int subtile;
  } cases[] = {{0, 0, 0},      {3583.9, 0, 0},     {3584, 0, 1},   {0, 3584, 4},    {14336, 0, 16},
               {0, 14336, 32}, {28671, 28671, 63}, {28672, 0, -1}, {-0.5, 100, -1}, {100, 28672, -1}};
  for (const Case& c : cases) EXPECT_EQ(placementSubtile(2, 64, c.x, c.z), c.subtile) << c.x << ", " << c.z;
}

TEST(PlacementWriter, BlocksRunTypeThenTileThenSubtileWithCountHeaders) {
  const std::vector<Placement> placements = {
      {1, placementRecord(3600, -5, 100, {0.5f, 0.5f, 0.5f, 0.5f})},  // type 1, subtile 1
      {0, placementRecord(100, -1, 100)},                             // type 0, subtile 0
      {1, placementRecord(3700, -6, 200)},                            // type 1, subtile 1, second
  };
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(placementWriteBlocks(2, 64, 2, placements, out, &error)) << error;
  // Two types x 64 subtiles of 16-byte headers, three 32-byte records.
  ASSERT_EQ(out.size(), 2u * 64 * 16 + 3 * 32);
  // The first word of a block's header is its record count.
  EXPECT_EQ(word(out, 0), 1u);
  for (int k = 4; k < 16; ++k) EXPECT_EQ(out[std::size_t(k)], 0) << "unused header bytes";
  _obj_layout r;
  std::memcpy(&r, out.data() + 16, sizeof r);
  EXPECT_EQ(r.position[0], 100.0f);
  EXPECT_EQ(r.position[3], 0.0f) << "marker";
  // No orientation was passed for this record, so it carries the default, whose scalar is 1.
  EXPECT_EQ(r.orientation[0], 1.0f) << "scalar first";
  // Type 1 starts after type 0's 64 blocks (one record among them); its subtile 1 holds two.
  const std::size_t type1 = 64 * 16 + 32;
  EXPECT_EQ(word(out, type1), 0u);
  // An empty block is still written as its bare 16-byte header, so subtile 1's header sits 16
  // bytes into the type and its records at 32 and 64.
  EXPECT_EQ(word(out, type1 + 16), 2u);
  std::memcpy(&r, out.data() + type1 + 32, sizeof r);
  EXPECT_EQ(r.position[0], 3600.0f);
  EXPECT_EQ(r.orientation[0], 0.5f);
  // Records sharing a block keep their input order: x 3600 comes before 3700.
  std::memcpy(&r, out.data() + type1 + 64, sizeof r);
  EXPECT_EQ(r.position[0], 3700.0f);
}

TEST(PlacementWriter, RecordsOutsideTheWorldOrTheTypesAreRefused) {
  // The byte already in the buffer shows that a refused call neither clears nor extends it.
  std::vector<uint8_t> out = {7};
  std::string error;
  EXPECT_FALSE(placementWriteBlocks(2, 64, 1, {{0, placementRecord(30000, 0, 0)}}, out, &error));
  EXPECT_EQ(error, "a placement lies outside the world");
  // With one type, 0 is the sole valid index; the position is inside the world, so the type alone
  // causes the refusal.
  EXPECT_FALSE(placementWriteBlocks(2, 64, 1, {{1, placementRecord(0, 0, 0)}}, out, &error));
  EXPECT_EQ(error, "a placement's type is outside the types");
  EXPECT_EQ(out, std::vector<uint8_t>{7}) << "nothing appended";
}

// Outward: every triangle's normal points away from the mesh's centroid.
void expectWoundOutward(const CollisionMesh& m) {
  double c[3] = {0, 0, 0};
  for (const auto& v : m.vertices)
    for (int k = 0; k < 3; ++k) c[k] += v[std::size_t(k)] / double(m.vertices.size());
  for (const auto& t : m.triangles) {
    const auto &a = m.vertices[t[0]], &b = m.vertices[t[1]], &d = m.vertices[t[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The sign test holds for convex meshes, whose centroid is strictly inside. A triangle with no
    // area gives 0 and fails too.
    EXPECT_GT(n[0] * (a[0] - c[0]) + n[1] * (a[1] - c[1]) + n[2] * (a[2] - c[2]), 0.0);
  }
}

TEST(BodyFrameMesh, ModelFramePointsLieAtAHundredthWithYAndZNegated) {
  const auto p = bodyframe::toBodyFrame({100, -250, 30});
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  EXPECT_FLOAT_EQ(p[1], 2.5f);
  EXPECT_FLOAT_EQ(p[2], -0.3f);
  // A box standing on its origin (model y up to -100) spans body y 0 to 1.
  const CollisionMesh box = bodyframe::collisionBoxMesh({-200, -100, -50}, {200, 0, 50});
  ASSERT_EQ(box.vertices.size(), 8u);
  ASSERT_EQ(box.triangles.size(), 12u);
  // The bounds start inverted so that the first vertex replaces both.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const auto& v : box.vertices)
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[std::size_t(k)]), hi[k] = std::max(hi[k], v[std::size_t(k)]);
  EXPECT_FLOAT_EQ(lo[0], -2.0f);
  EXPECT_FLOAT_EQ(hi[0], 2.0f);
  EXPECT_FLOAT_EQ(lo[1], 0.0f);
  EXPECT_FLOAT_EQ(hi[1], 1.0f);
  EXPECT_FLOAT_EQ(lo[2], -0.5f);
  EXPECT_FLOAT_EQ(hi[2], 0.5f);
  // Negating two axes is a half turn, not a mirroring, so it leaves the winding direction as it
  // was.
  expectWoundOutward(box);
}

TEST(BodyFrameMesh, AnUprightPostRunsAlongBodyY) {
  // A post of radius 20 from the foot up 300 units (model -y).
  const CollisionMesh post = bodyframe::collisionPrismMesh(8, 20, {0, 0, 0}, {0, -300, 0});
  // Two rings of eight, with no extra vertices at the centres of the end caps.
  ASSERT_EQ(post.vertices.size(), 16u);
  for (const auto& v : post.vertices) {
    EXPECT_TRUE(std::fabs(v[1]) < 1e-5f || std::fabs(v[1] - 3.0f) < 1e-5f) << v[1];
    // Radius 20 becomes 0.2 in the body frame, and 0.2 squared is 0.04.
    EXPECT_NEAR(v[0] * v[0] + v[2] * v[2], 0.04f, 1e-5f);
  }
  expectWoundOutward(post);
  // A slanted axis checks the winding where the prism lines up with no coordinate axis.
  expectWoundOutward(bodyframe::collisionPrismMesh(6, 50, {100, -20, 40}, {-60, -80, 300}));
}

}  // namespace
