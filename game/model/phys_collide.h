// CPhysCollide: a collision resource over a collision block
// (collision_block_layout.h) inside a loaded master or world file. Each mesh
// becomes a Phys::Geometry (physics units, m); `radius` is 100 times the
// longest vertex vector (game units). The meshes go onto rigid bodies as
// convex mesh primitives with the mass, restitution and friction given.
//
// The block is read within the sub-file's length: counts that pass it, or a
// triangle naming a vertex index >= the mesh's vertex count, refuse the whole
// block with a message and leave an empty resource (no meshes, radius 0).
#pragma once

#include <cstdint>
#include <vector>

namespace Phys {
class Geometry;
class RigidBody;
}  // namespace Phys

class CPhysCollide {
 public:
  CPhysCollide(unsigned int* block, int32_t length);
  ~CPhysCollide();
  CPhysCollide(const CPhysCollide&) = delete;
  CPhysCollide& operator=(const CPhysCollide&) = delete;

  // One primitive per mesh in block order, then the body's restitution and friction.
  void addCollisionToRigidBody(Phys::RigidBody* body, float mass, float restitution, float friction);
  // The same for mesh `index` alone; nothing for an index outside the meshes.
  void addSingleCollisionToRigidBody(int index, Phys::RigidBody* body, float mass, float restitution, float friction);

  unsigned int* collisionObject;  // not owned
  float radius;
  std::vector<Phys::Geometry*> geometry;  // owned

 private:
  void createCollisionGeometry(int32_t length);
  void addMesh(Phys::Geometry* g, Phys::RigidBody* body, float mass);
};
