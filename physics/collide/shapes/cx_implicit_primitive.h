// Phys::CXImplicitPrimitive: the branch of the primitive tree for convex
// shapes given by a formula rather than a mesh (the sphere). It adds nothing
// but its place in the tree, which the pair dispatch and GJK rely on.
#pragma once

#include "physics/collide/shapes/primitive.h"

namespace Phys {

class CXImplicitPrimitive : public Primitive {
 public:
  CXImplicitPrimitive(CDType type, RigidBody* body, const Transform& bodyToLocal, float mass)
      : Primitive(type, body, bodyToLocal, mass) {}
  ~CXImplicitPrimitive() override;
};

}  // namespace Phys
