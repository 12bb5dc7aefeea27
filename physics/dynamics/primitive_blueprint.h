// Phys::PrimitiveBlueprint and its kinds: the settings from which
// RigidBody::addPrimitive builds a collision primitive. A blueprint is only
// read; the body keeps no reference to it.
//
// Offsets (`m_offsetTransform`) place the shape relative to the body's display
// origin (m), except for the height field, whose placement is taken as given.
// Masses are kg; a mass of 0 makes the body fixed. Each kind sets `m_type` on
// construction; addPrimitive checks that the object really is of the kind its
// `m_type` names, so a blueprint whose type was changed by hand is refused
// (null) instead of being read as another kind.
#pragma once

#include <cstdint>

#include "physics/collide/shapes/primitive_type.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

class Geometry;
class HeightField;

struct PrimitiveBlueprint {
  PrimitiveType m_type;

  virtual ~PrimitiveBlueprint() = default;

 protected:
  explicit PrimitiveBlueprint(PrimitiveType type) : m_type(type) {}
  PrimitiveBlueprint(const PrimitiveBlueprint&) = default;
  PrimitiveBlueprint& operator=(const PrimitiveBlueprint&) = default;
};

// A triangle mesh; convex (`m_isConvex` non-zero) is the caller's claim, never tested.
struct GeometricPrimitiveBlueprint : PrimitiveBlueprint {
  GeometricPrimitiveBlueprint() : PrimitiveBlueprint(GEOMETRIC_PRIMITIVE) {}

  Geometry* m_geometry = nullptr;  // not owned
  Transform m_offsetTransform;     // shape frame -> display frame
  float m_mass = 0.0f;             // kg
  uint8_t m_isConvex = 0;
};

struct SphericalPrimitiveBlueprint : PrimitiveBlueprint {
  SphericalPrimitiveBlueprint() : PrimitiveBlueprint(SPHERICAL_PRIMITIVE) {}

  float m_radius = 0.0f;        // m
  Transform m_offsetTransform;  // sphere frame -> display frame
  float m_mass = 0.0f;          // kg
};

struct HeightFieldPrimitiveBlueprint : PrimitiveBlueprint {
  HeightFieldPrimitiveBlueprint() : PrimitiveBlueprint(HEIGHTFIELD_PRIMITIVE) {}

  HeightField* m_heightField = nullptr;  // not owned; outlives the primitive
  Transform m_offsetTransform;           // field frame -> body frame, as given
  uint8_t m_optimisedCD = 0;             // use the fast mesh-against-field routine
};

struct PlanarPrimitiveBlueprint : PrimitiveBlueprint {
  PlanarPrimitiveBlueprint() : PrimitiveBlueprint(PLANAR_PRIMITIVE) {}

  Vector3 m_normal;        // the plane's frame (identity placement)
  float m_distance = 0.0f; // m
};

}  // namespace Phys
