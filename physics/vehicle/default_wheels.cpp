// The kit's wheels (see default_wheels.h).
#include "physics/vehicle/default_wheels.h"

#include "physics/dynamics/rigid_body.h"

namespace Phys {

// Copies the finished wheel transforms to the display bodies, if there are any; a body list
// shorter than the wheel count leaves the remaining wheels without one.
DefaultWheels::DefaultWheels(const phDefaultWheelsBP& bp)
    : WheelsComponent(bp), m_wheelsRigidBody(bp.m_wheelsRigidBody) {}

void DefaultWheels::postUpdateWheels() {
  for (uint32_t i = 0; i < m_numWheels && i < m_wheelsRigidBody.size(); ++i) {
    if (m_wheelsRigidBody[i] != nullptr) m_wheelsRigidBody[i]->setTransform(m_wheelsInfo[i].m_transform);
  }
}

}  // namespace Phys
