// The bike's suspension (see bike_suspension.h).
#include "physics/vehicle/bike_suspension.h"

#include <cmath>

#include "physics/vehicle/phys_vehicle.h"

namespace Phys {

CBikeSuspension::CBikeSuspension(const phDefaultSuspensionBP& bp)
    : SuspensionComponent(bp),
      m_wheelsStrength(bp.m_wheelsStrength),
      m_wheelsDampingRelaxation(bp.m_wheelsDampingRelaxation),
      m_wheelsDampingCompression(bp.m_wheelsDampingCompression),
      suspensionRestLength(bp.m_numWheels, 0.0f),
      suspensionCurrentLength(bp.m_numWheels, 0.0f) {}

void CBikeSuspension::updateComponent() {
  const BodyInfo& chassis = m_vehicle->m_chassis->m_chassisInfo;
  const Vector3 chassisPosition = chassis.m_transform.getTranslation();
  for (uint32_t i = 0; i < m_numWheels; ++i) {
    const WheelInfo& wheel = m_vehicle->m_wheels->m_wheelsInfo[i];
    const float restLength = m_wheelsLength[i];
    const Vector3 hardpoint = chassis.m_transform.getTransformedPos(m_wheelsHardpointCS[i]);
    const Vector3 direction = chassis.m_transform.getRotatedDir(m_wheelsDirectionCS[i]);
    const Vector3 centre = wheel.m_transform.getTranslation();

    float length = (centre - hardpoint).dot(direction);
    const float shortest = suspensionOn ? -0.5f * restLength : 0.0f;
    if (length < shortest) length = shortest;
    if (length > 1.25f * restLength) length = 1.25f * restLength;
    suspensionRestLength[i] = restLength;
    suspensionCurrentLength[i] = length;
    const float compression = restLength - length;

    // A ground steep against the suspension would divide the spring by ~0.
    float c = -direction.dot(wheel.m_contactNormalWS);
    if (std::fabs(c) < 0.1f) c = c < 0.0f ? -0.1f : 0.1f;
    float force = m_wheelsStrength[i] * compression / c;

    // q > 0 while the hardpoint closes on the ground: the damper then adds to
    // the spring, and takes from it while the hardpoint moves away, so that it
    // always opposes the motion and bounces die out.
    const Vector3 hardpointVelocity = chassis.m_linVelWS + chassis.m_angVelWS.cross(hardpoint - chassisPosition);
    const Vector3 relative = hardpointVelocity - wheel.m_linVelWS;
    const float q = relative.dot(direction * compression);
    force += (q > 0.0f ? m_wheelsDampingCompression[i] : m_wheelsDampingRelaxation[i]) * q;

    if (force > 250.0f) force = 250.0f;
    if (force < -250.0f) force = -250.0f;
    m_wheelsSuspensionForce[i] = force * chassis.m_mass;
  }
}

}  // namespace Phys
