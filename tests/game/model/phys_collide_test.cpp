/*
 * Builds collision blocks from small meshes with collisionWriteBlock, then checks both the bytes
 * and what CPhysCollide makes of them. block() turns meshes into bytes, Loaded copies the bytes
 * into engine heap memory, and CPhysCollide reads them from there into its geometry list and
 * radius. The geometries then go onto a Phys::RigidBody as primitives, all together or one by
 * index. Damaged copies of a good block must give an object that has no geometry and adds nothing
 * to a body.
 */
#include "game/model/phys_collide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "engine/base/heap.h"
#include "rigs/heap_guard.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/geometry.h"
#include "physics/dynamics/rigid_body.h"
#include "tools/qmbuild/collision_writer.h"

namespace {

// Holds only the three faces that meet at the origin, so the mesh is open. Its nine indices are an
// odd number, which brings the writer's index padding into play.
CollisionMesh tetra(float scale) {
  CollisionMesh m;
  m.vertices = {{0, 0, 0}, {scale, 0, 0}, {0, scale, 0}, {0, 0, scale}};
  m.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}};
  return m;
}

std::vector<uint8_t> block(const std::vector<CollisionMesh>& meshes) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(collisionWriteBlock(meshes, out, &error)) << error;
  return out;
}

// A block in engine memory, as a loaded file holds it.
struct Loaded {
  // The length counts only the copied bytes, not the 16 bytes of slack, so bounds checks work
  // against the block's real end. Tests declare this before the CPhysCollide that reads it, so the
  // memory is freed after that object is gone.
  explicit Loaded(const std::vector<uint8_t>& bytes)
      : at(static_cast<unsigned int*>(x_fn_malloc(static_cast<int>(bytes.size()) + 16, "", 0))),
        length(static_cast<int32_t>(bytes.size())) {
    std::memcpy(at, bytes.data(), bytes.size());
  }
  ~Loaded() { x_free(at); }
  unsigned int* at;
  int32_t length;
};

// Goes through memcpy because reading the bytes through a uint32_t pointer would break the
// aliasing rules. The word comes back in the host's byte order.
uint32_t wordAt(const std::vector<uint8_t>& b, std::size_t at) {
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

TEST(CollisionBlock, MeshesStartOnSixteenByteBoundaries) {
  const std::vector<uint8_t> b = block({tetra(1), collisionBoxMesh(2, 2, 2)});
  // Word 0 of the block is the mesh count; a mesh header begins with its vertex count, then its
  // triangle count.
  EXPECT_EQ(wordAt(b, 0), 2u);
  EXPECT_EQ(wordAt(b, 16), 4u);
  EXPECT_EQ(wordAt(b, 20), 3u);
  // 16 + 16 + 4 x 16 + 20 (nine indices padded to ten) = 116, rounded to 128.
  EXPECT_EQ(wordAt(b, 128), 8u);
  EXPECT_EQ(wordAt(b, 132), 12u);
  CollisionMesh two = tetra(1);
  two.triangles.resize(2);
  EXPECT_EQ(block({two}).size(), 16u + 16 + 64 + 16) << "two triangles: exactly 12 bytes of indices, then padding";
  std::vector<uint8_t> out;
  std::string error;
  CollisionMesh bad = tetra(1);
  // Four vertices allow the indices 0 to 3, so 4 is the first bad one. The writer must refuse it
  // and leave no partial output.
  bad.triangles[1][2] = 4;
  EXPECT_FALSE(collisionWriteBlock({bad}, out, &error));
  EXPECT_TRUE(out.empty());
}

TEST(CollisionBlock, TheWrittenShapesAreClosedAndFaceOutwards) {
  for (const CollisionMesh& m : {collisionBoxMesh(1, 2, 3, {0.5f, -1, 0}), collisionPrismMesh(16, 0.36f, 0.2f)}) {
    // The average of the vertices lies inside a convex shape, so a face normal with a positive
    // component along the line from c to the face points outwards.
    float c[3] = {0, 0, 0};
    for (const auto& v : m.vertices)
      for (int k = 0; k < 3; ++k) c[k] += v[k] / static_cast<float>(m.vertices.size());
    // Closed: every edge is used once each way.
    std::vector<std::pair<int, int>> edges;
    for (const auto& t : m.triangles) {
      const auto& a = m.vertices[t[0]];
      const auto& b = m.vertices[t[1]];
      const auto& d = m.vertices[t[2]];
      const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
      // Cross product of the two edges that leave a. Its sign follows the winding of t, so
      // swapping two indices of a triangle would flip it and fail the check below.
      const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      EXPECT_GT(n[0] * (a[0] - c[0]) + n[1] * (a[1] - c[1]) + n[2] * (a[2] - c[2]), 0.0f);
      for (int k = 0; k < 3; ++k) edges.emplace_back(t[k], t[(k + 1) % 3]);
    }
    // For a directed edge p to q the neighbouring face must supply q to p exactly once: 0 means a
    // hole, 2 a doubled face.
    for (const auto& [p, q] : edges) EXPECT_EQ(std::count(edges.begin(), edges.end(), std::make_pair(q, p)), 1);
  }
  EXPECT_EQ(collisionPrismMesh(16, 0.36f, 0.2f).vertices.size(), 32u);
}

TEST(PhysCollide, ReadsMeshesAndTheirRadius) {
  HeapGuard guard;
  CollisionMesh three = tetra(1), five = tetra(1);
  three.vertices[1] = {0, 3, 0};
  five.vertices[2] = {3, 4, 0};
  Loaded b(block({three, five}));
  CPhysCollide c(b.at, b.length);
  ASSERT_EQ(c.geometry.size(), 2u);
  // The farthest vertex of the whole block is (3, 4, 0) at length 5, and the radius is 100 times
  // that. The first mesh reaches only 3.
  EXPECT_FLOAT_EQ(c.radius, 500.0f);
  EXPECT_EQ(c.geometry[1]->m_vertex_count, 4);
  EXPECT_EQ(c.geometry[1]->m_triangle_count, 3);
  EXPECT_EQ(c.geometry[1]->m_vertices[2].x, 3.0f);
  EXPECT_EQ(c.geometry[1]->m_triangles[2].m_verts[1], 3);
  Loaded empty(block({}));
  CPhysCollide none(empty.at, empty.length);
  EXPECT_TRUE(none.geometry.empty());
  EXPECT_EQ(none.radius, 0.0f);
}

TEST(PhysCollide, ABoxOnABodyGivesItsMassAndInertia) {
  Loaded b(block({collisionBoxMesh(2, 4, 6)}));
  CPhysCollide c(b.at, b.length);
  Phys::RigidBody body;
  c.addCollisionToRigidBody(&body, 3.0f, 0.25f, 1.0f);
  ASSERT_EQ(body.m_primitives.size(), 1u);
  EXPECT_FLOAT_EQ(body.m_mass, 3.0f);
  // A solid box has Ixx = m / 12 x (y^2 + z^2), here 3 / 12 x (16 + 36) = 13. In the same way Iyy
  // is 3 / 12 x (4 + 36) = 10 and Izz is 3 / 12 x (4 + 16) = 5.
  EXPECT_NEAR(body.m_inertia.m_elt[0], 13.0f, 1e-4f);
  EXPECT_NEAR(body.m_inertia.m_elt[5], 10.0f, 1e-4f);
  EXPECT_NEAR(body.m_inertia.m_elt[10], 5.0f, 1e-4f);
  EXPECT_NEAR(body.m_inertia.m_elt[1], 0.0f, 1e-4f);
  EXPECT_EQ(body.m_restitution, 0.25f);
  EXPECT_EQ(body.m_friction, 1.0f);
  auto* prim = dynamic_cast<Phys::GeometricPrimitive*>(body.m_primitives[0]);
  ASSERT_NE(prim, nullptr);
  // The same pointer, not an equal copy: the primitive refers to the geometry that c lists.
  EXPECT_EQ(prim->m_geometry, c.geometry[0]);
}

TEST(PhysCollide, MeshesGoOnInOrderOrOneByIndex) {
  Loaded b(block({tetra(1), tetra(2), tetra(3)}));
  CPhysCollide c(b.at, b.length);
  Phys::RigidBody all;
  c.addCollisionToRigidBody(&all, 2.0f, 0.5f, 0.5f);
  ASSERT_EQ(all.m_primitives.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(dynamic_cast<Phys::GeometricPrimitive*>(all.m_primitives[i])->m_geometry, c.geometry[i]);
  // Three meshes give the valid indices 0 to 2. 3 is just past the end and -1 just before the
  // start, and both must leave the body without a primitive.
  struct Case {
    int index;
    std::size_t primitives;
  } const cases[] = {{1, 1}, {2, 1}, {3, 0}, {-1, 0}};
  for (const Case& k : cases) {
    Phys::RigidBody one;
    c.addSingleCollisionToRigidBody(k.index, &one, 1.0f, 0.1f, 0.2f);
    ASSERT_EQ(one.m_primitives.size(), k.primitives) << "index " << k.index;
    if (k.primitives) {
      EXPECT_EQ(dynamic_cast<Phys::GeometricPrimitive*>(one.m_primitives[0])->m_geometry,
                c.geometry[static_cast<std::size_t>(k.index)]);
    }
  }
}

TEST(PhysCollide, BlocksThatPassTheirSubFileAreRefused) {
  std::vector<uint8_t> good = block({tetra(1)});
  std::vector<uint8_t> badIndex = good;
  const uint16_t four = 4;
  // Skips the block header (16), the mesh header (16), four vertices of 16 bytes and one 2-byte
  // index.
  std::memcpy(badIndex.data() + 16 + 16 + 64 + 2, &four, 2);  // index 4 of 4 vertices
  std::vector<uint8_t> manyMeshes = good;
  const uint32_t lots = 0x7FFFFFFF;
  // The single mesh fills all 128 bytes, so a second mesh header already has no room.
  std::memcpy(manyMeshes.data(), &lots, 4);
  std::vector<uint8_t> manyVerts = good;
  // At 16 bytes a vertex this count overflows 32 bits and would wrap to 0xFFFFFFF0, which is -16
  // when signed, so the size check must hold without wrapping.
  std::memcpy(manyVerts.data() + 16, &lots, 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t cut;  // bytes taken off the length
    const char* reason;
  } const cases[] = {
      {"index 4 on 4 vertices", badIndex, 0, "names a vertex the mesh does not have"},
      {"mesh count past the end", manyMeshes, 0, "mesh header passes the end"},
      {"vertex count past the end", manyVerts, 0, "vertices or triangles pass the end"},
      {"triangles cut", good, 16, "vertices or triangles pass the end"},
      {"header cut", good, static_cast<int32_t>(good.size()) - 8, "shorter than its header"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleCapture console;
    HeapGuard guard;
    Loaded b(k.bytes);
    // Only the length passed in shrinks; the memory stays whole. A cut of 16 leaves 112 bytes,
    // while the nine indices run from byte 96 to 114.
    CPhysCollide c(b.at, b.length - k.cut);
    EXPECT_TRUE(c.geometry.empty());
    EXPECT_EQ(c.radius, 0.0f);
    EXPECT_EQ(console.count("CPhysCollide: "), 1);
    EXPECT_EQ(console.count(k.reason), 1) << console.text();
    Phys::RigidBody body;
    c.addCollisionToRigidBody(&body, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(body.m_primitives.empty());
  }
}

}  // namespace
