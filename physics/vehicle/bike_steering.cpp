// The bike's steering (see bike_steering.h).
#include "physics/vehicle/bike_steering.h"

#include "physics/vehicle/phys_vehicle.h"

namespace Phys {

// Splits one bar angle between two wheels on each vehicle step. The shares start at 0, so no wheel
// turns until setSteeringAnglePercent has been called; a share is a plain factor, 1 meaning the
// full bar angle.
CBikeSteering::CBikeSteering(const phDefaultSteeringBP& bp)
    : SteeringComponent(bp),
      m_maxSteeringAngle(bp.m_maxSteeringAngle),
      m_maxSpeedFullSteeringAngle(bp.m_maxSpeedFullSteeringAngle),
      m_wheelsDoesSteer(bp.m_wheelsDoesSteer) {}

void CBikeSteering::setSteeringAnglePercent(int wheel, float percent) {
  if (wheel == 0 || wheel == 1) steeringPercent[wheel] = percent;
}

void CBikeSteering::updateComponent() {
  m_mainSteeringAngle = m_vehicle->m_driverInput->m_steeringWheelInput * m_maxSteeringAngle;
  if (m_numWheels > 0) m_wheelsSteeringAngle[0] = steeringPercent[0] * m_mainSteeringAngle;
  if (m_numWheels > 1) {
    // A flag list too short to hold wheel 1 counts as not steering.
    const bool steers = m_wheelsDoesSteer.size() > 1 && m_wheelsDoesSteer[1];
    m_wheelsSteeringAngle[1] = steers ? steeringPercent[1] * m_mainSteeringAngle : 0.0f;
  }
}

}  // namespace Phys
