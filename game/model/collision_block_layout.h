// The collision block: triangle meshes for the physics engine, a sub-file of
// a master or world file, read in place by CPhysCollide and written by
// qmbuild's collision writer (docs/formats.md, "Collision blocks").
//
// A 16-byte block header (mesh count, 12 reserved bytes), then each mesh from
// a 16-byte boundary of the block: a 16-byte mesh header (vertex count,
// triangle count, 8 reserved bytes), the vertices as four floats x, y, z, w
// (physics units, m), the triangles as three u16 vertex indices each, one
// unused u16 when the index count is odd, and zeros to the next 16 bytes.
#pragma once

#include <cstdint>

struct CollisionBlockHeader {
  uint32_t meshCount;
  uint32_t reserved[3];
};
static_assert(sizeof(CollisionBlockHeader) == 16, "the collision block header is 16 bytes");

struct CollisionMeshHeader {
  uint32_t nVerts;
  uint32_t nTris;
  uint32_t reserved[2];
};
static_assert(sizeof(CollisionMeshHeader) == 16, "a collision mesh header is 16 bytes");

namespace collision_block {

// Bytes of a mesh's index area: 4 x ceil(3 nTris / 2).
inline uint64_t indexBytes(uint64_t nTris) { return 4 * ((3 * nTris + 1) / 2); }
// Bytes of a whole mesh, header and padding included.
inline uint64_t meshBytes(uint64_t nVerts, uint64_t nTris) {
  return (sizeof(CollisionMeshHeader) + 16 * nVerts + indexBytes(nTris) + 15) & ~uint64_t{15};
}

}  // namespace collision_block
