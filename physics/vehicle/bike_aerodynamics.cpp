// The bike's aerodynamics (see bike_aerodynamics.h).
#include "physics/vehicle/bike_aerodynamics.h"

#include <cmath>

#include "physics/vehicle/phys_vehicle.h"

namespace Phys {

CBikeAerodynamics::CBikeAerodynamics(const phDefaultAerodynamicsBP& bp)
    : m_airDensity(bp.m_airDensity),
      m_frontalArea(bp.m_frontalArea),
      m_dragCoefficient(bp.m_dragCoefficient),
      m_liftCoefficient(bp.m_liftCoefficient),
      m_extraGravity(0.0f, 0.0f, 0.0f) {}

Vector3 CBikeAerodynamics::calcAerodynamicLift(float s, const Vector3& up) const {
  return up * (0.5f * m_airDensity * m_liftCoefficient * m_frontalArea * s * s);
}

void CBikeAerodynamics::updateComponent() {
  const ChassisComponent& chassisComponent = *m_vehicle->m_chassis;
  const BodyInfo& chassis = chassisComponent.m_chassisInfo;
  // The chassis axes are stored in its own space, so they are turned into world space on each
  // update before they meet the world velocity.
  const Vector3 forward = chassis.m_transform.getRotatedDir(chassisComponent.m_forwardDirCS);
  const Vector3 up = chassis.m_transform.getRotatedDir(chassisComponent.m_upDirCS);
  const float s = chassis.m_linVelWS.dot(forward);
  // fabs(s) * s keeps the sign that s * s would lose: 20 gives 400 and -20 gives -400, so drag
  // opposes the motion in reverse too. Sideways speed adds nothing, as s is only the forward part.
  const Vector3 drag = forward * (-0.5f * m_airDensity * m_dragCoefficient * m_frontalArea * std::fabs(s) * s);
  // The total is assigned, not accumulated, so nothing carries over from the last step. Mass turns
  // the extra acceleration into a force.
  m_totalForceWS = drag + calcAerodynamicLift(s, up) + m_extraGravity * chassis.m_mass;
  m_totalTorqueWS = Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace Phys
