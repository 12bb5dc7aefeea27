// The bike's brakes (see bike_brake.h).
#include "physics/vehicle/bike_brake.h"

#include <cmath>

#include "physics/vehicle/phys_vehicle.h"

namespace Phys {

CBikeBrake::CBikeBrake(const phDefaultBrakeBP& bp)
    : BrakeComponent(bp),
      m_wheelsMaxBrakingTorque(bp.m_wheelsMaxBrakingTorque),
      m_wheelsMinPedalInputToBlock(bp.m_wheelsMinPedalInputToBlock),
      m_wheelsMinTimeToBlock(bp.m_wheelsMinTimeToBlock),
      m_wheelsIsConnectedToHandbrake(bp.m_wheelsIsConnectedToHandbrake),
      m_wheelsLastTimeMaxPedalInput(bp.m_numWheels, -1.0f) {}

void CBikeBrake::updateComponent() {
  const DriverInputComponent& input = *m_vehicle->m_driverInput;
  const WheelsComponent& wheels = *m_vehicle->m_wheels;
  const TimeInfo& time = m_vehicle->m_timeInfo;
  const float pedal = input.m_brakePedalInput;
  for (uint32_t i = 0; i < m_numWheels; ++i) {
    // Rewritten on each step, so releasing the handbrake frees the wheel at the next update.
    m_wheelsIsFixed[i] = input.m_handbrakeOn && m_wheelsIsConnectedToHandbrake[i];

    const WheelInfo& wheel = wheels.m_wheelsInfo[i];
    // The minus sign makes this act against the spin, and a wheel at rest gets 0. Spin 10, mass 5,
    // radius 0.5 and 60 steps a second give -6000.
    const float stopping =
        -(wheel.m_spinVelocity * wheel.m_mass) * (1.0f / wheels.m_wheelsRadius[i]) * time.m_deltaTimeInv;
    const float available = pedal * m_wheelsMaxBrakingTorque[i];
    // Using the exact stopping value when the pedal allows it avoids driving the wheel backwards.
    // Otherwise the limit is applied with the sign kept: half pedal on a maximum of 1000 turns
    // -6000 into -500.
    if (std::fabs(stopping) <= available) {
      m_wheelsBrakingTorque[i] = stopping;
    } else {
      m_wheelsBrakingTorque[i] = stopping <= 0.0f ? -available : available;
    }

    // Easing back to the threshold clears the mark. Above it, a time is stored only while none is
    // held, so a positive start time survives for as long as the pedal stays down.
    if (pedal <= m_wheelsMinPedalInputToBlock[i]) {
      m_wheelsLastTimeMaxPedalInput[i] = -1.0f;
    } else if (m_wheelsLastTimeMaxPedalInput[i] <= 0.0f) {
      m_wheelsLastTimeMaxPedalInput[i] = time.m_currentTime;
    }
  }
}

}  // namespace Phys
