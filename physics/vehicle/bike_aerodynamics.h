// CBikeAerodynamics: drag along the chassis forward axis, quadratic in the
// forward speed and against it; lift along the chassis up axis; and the extra
// gravity (m/s^2, world) the bike sets for jumps, times the chassis mass. The
// vehicle applies the total force (N, world) to the chassis each step.
#pragma once

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class CBikeAerodynamics : public AerodynamicsComponent {
 public:
  explicit CBikeAerodynamics(const phDefaultAerodynamicsBP& bp);
  void updateComponent() override;
  // N, world: lift for forward speed s along world up U.
  Vector3 calcAerodynamicLift(float s, const Vector3& up) const;

  float m_airDensity;   // kg/m^3
  float m_frontalArea;  // m^2
  float m_dragCoefficient;
  float m_liftCoefficient;
  Vector3 m_extraGravity;  // m/s^2, world; the bike's, not the blueprint's
};

}  // namespace Phys
