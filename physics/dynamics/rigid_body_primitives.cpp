// Phys::RigidBody: building primitives from blueprints and combining their
// mass properties (see rigid_body.h).
#include <cmath>
#include <vector>

#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

Primitive* RigidBody::addPrimitive(const PrimitiveBlueprint& bp) {
  // Offsets are given from the display origin; the body's frame is centred on
  // the centre of mass, which lies at d from the display origin.
  Transform displayToCentre;
  displayToCentre.setTranslation(-m_local_to_display_translation);
  // A shape with mass joins the body's mass properties; one of mass 0 fixes the body.
  const auto adoptWithMass = [this](Primitive* p, float mass) {
    m_primitives.push_back(p);
    if (mass == 0.0f)
      setMass(0.0f);
    else
      computeMassProperties();
    return p;
  };

  switch (bp.m_type) {
    case SPHERICAL_PRIMITIVE: {
      const auto* sphere = dynamic_cast<const SphericalPrimitiveBlueprint*>(&bp);
      if (sphere == nullptr) return nullptr;
      return adoptWithMass(
          new SphericalPrimitive(this, sphere->m_radius, displayToCentre * sphere->m_offsetTransform, sphere->m_mass),
          sphere->m_mass);
    }
    case PLANAR_PRIMITIVE: {
      const auto* plane = dynamic_cast<const PlanarPrimitiveBlueprint*>(&bp);
      if (plane == nullptr) return nullptr;
      Primitive* p = new PlanarPrimitive(this, plane->m_normal, plane->m_distance);
      m_primitives.push_back(p);
      setMass(0.0f);
      return p;
    }
    case GEOMETRIC_PRIMITIVE: {
      const auto* mesh = dynamic_cast<const GeometricPrimitiveBlueprint*>(&bp);
      if (mesh == nullptr || mesh->m_geometry == nullptr) return nullptr;
      return adoptWithMass(new GeometricPrimitive(this, mesh->m_geometry, displayToCentre * mesh->m_offsetTransform,
                                                  mesh->m_mass, mesh->m_isConvex != 0 ? CD_CXGEOMETRIC : CD_GEOMETRIC),
                           mesh->m_mass);
    }
    case HEIGHTFIELD_PRIMITIVE: {
      const auto* field = dynamic_cast<const HeightFieldPrimitiveBlueprint*>(&bp);
      if (field == nullptr || field->m_heightField == nullptr) return nullptr;
      auto* p = new HeightFieldPrimitive(this, *field->m_heightField);
      m_primitives.push_back(p);
      p->setBodyToLocalTransform(field->m_offsetTransform);
      p->m_fastCD = field->m_optimisedCD;
      setMass(0.0f);
      return p;
    }
  }
  return nullptr;
}

void RigidBody::computeMassProperties() {
  if (isFixed()) {
    setMass(0.0f);
    return;
  }

  const std::size_t n = m_primitives.size();
  std::vector<Vector3> centres(n);
  std::vector<Matrix3> inertias(n, Matrix3_Zero);
  float totalMass = 0.0f;
  float totalVolume = 0.0f;
  Vector3 weighted;  // sum of m_i c_i
  for (std::size_t i = 0; i < n; ++i) {
    Primitive* p = m_primitives[i];
    float volume = 0.0f;
    if (p == nullptr) continue;
    p->getMassProperties(centres[i], inertias[i], volume);
    totalMass += p->m_mass;
    totalVolume += volume;
    weighted += centres[i] * p->m_mass;
  }
  // A body whose primitives carry no mass at all is immovable, not a division by 0.
  if (totalMass == 0.0f) {
    setMass(0.0f);
    return;
  }
  const Vector3 centre = weighted / totalMass;

  m_mass = totalMass;
  m_massInv = 1.0f / totalMass;
  m_volume = totalVolume;

  // The centre of mass moves to the combined centre; the drawn object does not.
  shiftCentreOfMass(centre);

  // Parallel-axis rule about the new centre.
  Matrix3 sum = Matrix3_Zero;
  for (std::size_t i = 0; i < n; ++i) {
    const Primitive* p = m_primitives[i];
    if (p == nullptr) continue;
    const float m = p->m_mass;
    const Vector3 r = centres[i] - centre;
    Matrix3 shifted = inertias[i];
    shifted(0, 0) += m * (r.y * r.y + r.z * r.z);
    shifted(1, 1) += m * (r.x * r.x + r.z * r.z);
    shifted(2, 2) += m * (r.x * r.x + r.y * r.y);
    shifted(0, 1) -= m * r.x * r.y;
    shifted(1, 0) -= m * r.x * r.y;
    shifted(0, 2) -= m * r.x * r.z;
    shifted(2, 0) -= m * r.x * r.z;
    shifted(1, 2) -= m * r.y * r.z;
    shifted(2, 1) -= m * r.y * r.z;
    sum = sum + shifted;
  }

  const Matrix3 sumInv = sum.getInverse();
  m_inertiaInv = sumInv;
  m_inertia = sumInv;
  if (!isZeroMatrix(sumInv)) {
    m_inertia.makeInverse();
    if (!std::isfinite(m_inertia(0, 0)) || !std::isfinite(m_inertia(1, 1)) || !std::isfinite(m_inertia(2, 2))) {
      m_inertia.makeZero();
      for (int i = 0; i < 3; ++i) m_inertia(i, i) = sumInv(i, i) == 0.0f ? 0.0f : 1.0f / sumInv(i, i);
    }
    m_unitInertia = m_inertia / m_mass;
  }
}

void RigidBody::getCollidableList(std::vector<Collidable*>& list) {
  for (Primitive* p : m_primitives) list.push_back(p);
}

void RigidBody::recomputeBoundingVolumes() {
  for (Primitive* p : m_primitives)
    if (p != nullptr) p->recomputeBoundingVolumes();
}

}  // namespace Phys
