// Bodies for the collision pipeline tests, registered with one detector of
// tolerance 0.2: spheres, convex or soup boxes, planes, icospheres and
// height fields, each placed by its display pose. The scene owns the bodies
// and geometries; destroying a body takes its primitives out of the detector.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "rigs/physics/collide_shapes.h"
#include "rigs/physics/mesh_builders.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/math/quaternion.h"

namespace phys_test {

// Rotation of angle (rad) about a unit axis.
inline Phys::Quaternion rotation(float angle, const Phys::Vector3& axis) {
  return Phys::Quaternion(std::cos(angle / 2), axis * std::sin(angle / 2));
}

class CollideScene {
 public:
  explicit CollideScene(float tolerance = 0.2f) : detector(tolerance) {}

  Phys::RigidBody* sphere(float radius, float mass, const Phys::Vector3& at) {
    Phys::SphericalPrimitiveBlueprint bp;
    bp.m_radius = radius;
    bp.m_mass = mass;
    return finish(bp, at, Phys::Quaternion());
  }
  // A box of half extents h centred on its origin.
  Phys::RigidBody* box(const Phys::Vector3& h, float mass, const Phys::Vector3& at,
                       const Phys::Quaternion& q = Phys::Quaternion(), bool convex = true) {
    return mesh(makeCentredBox(2 * h.x, 2 * h.y, 2 * h.z), mass, at, q, convex);
  }
  Phys::RigidBody* mesh(std::unique_ptr<Phys::Geometry> g, float mass, const Phys::Vector3& at,
                        const Phys::Quaternion& q = Phys::Quaternion(), bool convex = true) {
    Phys::GeometricPrimitiveBlueprint bp;
    bp.m_geometry = g.get();
    bp.m_mass = mass;
    bp.m_isConvex = convex ? 1 : 0;
    geometries.push_back(std::move(g));
    return finish(bp, at, q);
  }
  Phys::RigidBody* plane(const Phys::Vector3& normal, float distance) {
    Phys::PlanarPrimitiveBlueprint bp;
    bp.m_normal = normal;
    bp.m_distance = distance;
    return finish(bp, Phys::Vector3(), Phys::Quaternion());
  }
  Phys::RigidBody* field(Phys::HeightField& f, bool fast, const Phys::Vector3& at,
                         const Phys::Quaternion& q = Phys::Quaternion()) {
    Phys::HeightFieldPrimitiveBlueprint bp;
    bp.m_heightField = &f;
    bp.m_optimisedCD = fast ? 1 : 0;
    return finish(bp, at, q);
  }

  // Moves a body and refreshes its boxes.
  static void place(Phys::RigidBody* b, const Phys::Vector3& at, const Phys::Quaternion& q = Phys::Quaternion()) {
    b->setDisplayToWorldTransform(at, q);
    b->recomputeBoundingVolumes();
  }

  Phys::InternalCollide& internal() { return *detector.getInternal(); }
  Phys::Primitive* c(Phys::RigidBody* b) { return b->m_primitives[0]; }

  Phys::CollisionDetector detector;
  std::vector<std::unique_ptr<Phys::Geometry>> geometries;
  std::vector<std::unique_ptr<Phys::RigidBody>> bodies;

 private:
  Phys::RigidBody* finish(const Phys::PrimitiveBlueprint& bp, const Phys::Vector3& at, const Phys::Quaternion& q) {
    auto body = std::make_unique<Phys::RigidBody>();
    body->addPrimitive(bp);
    body->setDisplayToWorldTransform(at, q);
    detector.addRigidBody(body.get());
    body->recomputeBoundingVolumes();
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }
};

}  // namespace phys_test
