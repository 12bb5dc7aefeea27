/*
 * Turns a collision block into physics geometries and attaches them to rigid bodies. The
 * constructor checks the block against its length, then walks the same bytes again to build one
 * geometry per mesh and the overall radius. The second walk has no bounds checks of its own and
 * relies on the first. The geometries belong to this object, which deletes them in its destructor.
 */
#include "game/model/phys_collide.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/scalar_math.h"
#include "game/model/collision_block_layout.h"
#include "physics/collide/shapes/geometry.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace {

// Copies the bytes out, so the value need not be aligned for T; the caller must have checked the
// range.
template <typename T>
T readAt(const uint8_t* base, uint64_t at) {
  T v;
  std::memcpy(&v, base + at, sizeof v);
  return v;
}

// Why the block cannot be read inside `length` bytes, or null.
const char* blockFault(const uint8_t* b, int32_t length) {
  const uint64_t size = length > 0 ? static_cast<uint64_t>(length) : 0;
  if (size < sizeof(CollisionBlockHeader)) return "shorter than its header";
  const uint32_t meshes = readAt<uint32_t>(b, 0);
  uint64_t at = sizeof(CollisionBlockHeader);
  for (uint32_t m = 0; m < meshes; ++m) {
    if (at + sizeof(CollisionMeshHeader) > size) return "a mesh header passes the end";
    const auto h = readAt<CollisionMeshHeader>(b, at);
    const uint64_t bytes = collision_block::meshBytes(h.nVerts, h.nTris);
    // Counts the data alone: 4 vertices and 2 triangles need 64 + 12 = 76 bytes after the mesh
    // header. The 64-bit factors keep large counts from wrapping, and size - at cannot go below
    // zero after the header check.
    const uint64_t used = sizeof(CollisionMeshHeader) + 16ull * h.nVerts + 6ull * h.nTris;
    if (used > size - at) return "a mesh's vertices or triangles pass the end";
    const uint64_t indices = at + sizeof(CollisionMeshHeader) + 16ull * h.nVerts;
    for (uint64_t k = 0; k < 3ull * h.nTris; ++k) {
      // With 4 vertices, indices 0 to 3 pass and 4 is refused.
      if (readAt<uint16_t>(b, indices + 2 * k) >= h.nVerts) return "a triangle names a vertex the mesh does not have";
    }
    // The step itself is not compared with size; if it lands past the end and another mesh
    // follows, the header check refuses the block.
    at += bytes;
  }
  return nullptr;
}

}  // namespace

CPhysCollide::CPhysCollide(unsigned int* block, int32_t length) : collisionObject(block), radius(0.0f) {
  createCollisionGeometry(length);
}

CPhysCollide::~CPhysCollide() {
  for (Phys::Geometry* g : geometry) delete g;
}

void CPhysCollide::createCollisionGeometry(int32_t length) {
  const auto* b = reinterpret_cast<const uint8_t*>(collisionObject);
  if (b == nullptr) return;
  // A refused block leaves no geometries and a radius of 0, so adding it to a body attaches no
  // mesh.
  if (const char* fault = blockFault(b, length)) {
    x_printf("CPhysCollide: a %d-byte collision block is refused: %s\n", static_cast<int>(length), fault);
    return;
  }
  float longest = 0.0f;
  const uint32_t meshes = readAt<uint32_t>(b, 0);
  uint64_t at = sizeof(CollisionBlockHeader);
  std::vector<Phys::Vector3> vertices;
  std::vector<Phys::TriangleIndices> triangles;
  for (uint32_t m = 0; m < meshes; ++m) {
    const auto h = readAt<CollisionMeshHeader>(b, at);
    const uint64_t vertexAt = at + sizeof(CollisionMeshHeader);
    const uint64_t indexAt = vertexAt + 16ull * h.nVerts;
    vertices.resize(h.nVerts);
    for (uint32_t v = 0; v < h.nVerts; ++v) {
      float f[4];
      std::memcpy(f, b + vertexAt + 16ull * v, sizeof f);
      vertices[v] = Phys::Vector3(f[0], f[1], f[2]);
      vertices[v].w = f[3];
      const float len = x_sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
      if (len >= longest) longest = len;
    }
    triangles.resize(h.nTris);
    for (uint32_t t = 0; t < h.nTris; ++t) std::memcpy(triangles[t].m_verts, b + indexAt + 6ull * t, 6);
    auto* g = new Phys::Geometry();
    if (h.nVerts > 0) g->addVertices(vertices.data(), h.nVerts);
    if (h.nTris > 0) g->addTriangles(triangles.data(), h.nTris);
    geometry.push_back(g);
    at += collision_block::meshBytes(h.nVerts, h.nTris);
  }
  // A farthest vertex 0.5 from the origin gives a radius of 50; distances are taken from the
  // origin, not from the centre of the vertices.
  radius = 100.0f * longest;
}

void CPhysCollide::addMesh(Phys::Geometry* g, Phys::RigidBody* body, float mass) {
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = g;
  bp.m_offsetTransform.makeIdentity();
  bp.m_mass = mass;
  bp.m_isConvex = 1;  // every collision mesh goes in as convex
  body->addPrimitive(bp);
}

void CPhysCollide::addCollisionToRigidBody(Phys::RigidBody* body, float mass, float restitution, float friction) {
  if (body == nullptr) return;
  // Each mesh gets the full mass, not a share of it: two meshes with mass 10 make two primitives
  // of 10.
  for (Phys::Geometry* g : geometry) addMesh(g, body, mass);
  body->m_restitution = restitution;
  body->m_friction = friction;
}

void CPhysCollide::addSingleCollisionToRigidBody(int index, Phys::RigidBody* body, float mass, float restitution,
                                                 float friction) {
  // An index outside the list returns before restitution and friction are touched.
  if (body == nullptr || index < 0 || static_cast<std::size_t>(index) >= geometry.size()) return;
  addMesh(geometry[static_cast<std::size_t>(index)], body, mass);
  body->m_restitution = restitution;
  body->m_friction = friction;
}
