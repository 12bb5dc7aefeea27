// Collision meshes for track objects, given in the model frame and written in
// the body frame (docs/formats.md, "The body-frame rule").
//
// A track object's bodies are turned by the model orientation times a half
// turn about x and scaled to physics units, so a model-frame point (x, y, z)
// in world units (y down) lies at 0.01 x (x, -y, -z) in its body's frame: an
// object whose origin is at its foot extends toward +y there. These helpers
// take the shape in the model frame and convert it; the conversion is a
// rotation, so the triangles stay wound outward (counter-clockwise seen from
// outside). Meshes need not be centred: the body's centre of mass moves to
// the mesh centroid and the object's display origin stays where it is.
#pragma once

#include <array>

#include "tools/qmbuild/collision_writer.h"

namespace bodyframe {

// Body-frame point (physics units) of a model-frame point (world units).
std::array<float, 3> toBodyFrame(const std::array<float, 3>& model);

// A box between two model-frame corners (world units): 8 vertices, 12 triangles.
CollisionMesh collisionBoxMesh(const std::array<float, 3>& modelMin, const std::array<float, 3>& modelMax);

// A prism of `sides` sides and `radius` (world units) whose axis runs from
// `from` to `to` (model frame, world units): an upright post standing on its
// origin runs from (0, 0, 0) to (0, -height, 0).
CollisionMesh collisionPrismMesh(int sides, float radius, const std::array<float, 3>& from,
                                 const std::array<float, 3>& to);

}  // namespace bodyframe
