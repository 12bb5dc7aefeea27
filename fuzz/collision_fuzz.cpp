// Collision blocks (common master 71-74, world object types): CPhysCollide
// over the sub-file in place, then its meshes put on a rigid body with
// addCollisionToRigidBody and one by one, as the bike and track objects do.
#include <cstddef>
#include <cstdint>

#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"
#include "game/model/phys_collide.h"
#include "physics/dynamics/rigid_body.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("collision");
  void* block = fuzz::heapCopy(data, size);
  {
    CPhysCollide collide(static_cast<unsigned int*>(block), static_cast<int32_t>(size));
    if (!collide.geometry.empty()) {
      Phys::RigidBody all;
      collide.addCollisionToRigidBody(&all, 80.0f, 0.2f, 0.8f);
      Phys::RigidBody first;
      collide.addSingleCollisionToRigidBody(0, &first, 1.0f, 0.0f, 0.5f);
    }
  }
  x_free(block);
  return 0;
}
