// Deactivation: putting resting bodies to sleep so that neither integration
// nor collision detection spends time on them.
//
// The test itself is `RigidBody::shouldDeactivate` (rigid_body.h): the body's
// pose against two reference poses, a short sample that catches bodies that
// have stopped and a long one that catches bodies that only creep. Parameters
// are four tolerances: short position (m), short orientation, long position,
// long orientation; orientation distances are quaternion 4-vector distances
// scaled by the body's squared bounding radius (m^2). Both comparisons are
// strict.
//
// SpatialDeactivator, a step action every subspace owns, judges each awake
// body of the subspace's rigid collections alone, every short period (s) with
// the short sample and every long period with the long one. GroupDeactivator,
// owned by a constraint solver, puts a set of constrained bodies to sleep only
// when all rest together and wakes all of them when any one is found awake;
// while the group is awake its actions run. Neither owns the bodies; the
// group's body list may name a body twice. Nothing is reported.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/dynamics/step_action.h"

namespace Phys {

class RigidBody;

// {0.01, 0.005, 0.1, 0.2}: used by shouldDeactivate without parameters.
extern const float default_params[4];
// The same defaults, scaled by a group deactivator's threshold.
extern const float ph_groupDeactivatorDefaults[4];

class SpatialDeactivator : public StepAction {
 public:
  // Checks per second of the short and the long sample.
  SpatialDeactivator(float shortFrequency, float longFrequency);

  void stepApply(Subspace& subspace, float time) override;

  float m_shortPeriod;              // s
  float m_longPeriod;               // s
  float m_lastShortFrequencyCheck;  // s
  float m_lastLongFrequencyCheck;   // s
  uint8_t m_enabled;                // 0: never deactivates anything
};

class GroupDeactivator : public StepAction {
 public:
  GroupDeactivator();
  ~GroupDeactivator() override;

  // m_params = threshold x the group defaults.
  void setDeactivationThreshold(float threshold);
  void addRigidBody(RigidBody* body);
  // Runs the group's actions unless the group is (now) asleep.
  void apply(Subspace& subspace, float time) override;
  void stepApply(Subspace& subspace, float time) override;
  bool isActive() const { return m_active != 0; }
  // True when the group is asleep after the call.
  bool tryDeactivateGroup(float time);

  float m_params[4];
  std::vector<Action*> m_actions;         // not owned; nothing adds to it in this program
  std::vector<RigidBody*> m_rigidBodies;  // not owned; a body may be listed twice
  float m_shortPeriod;                    // s
  float m_lastShortFrequencyCheck;        // s
  float m_longPeriod;                     // s
  float m_lastLongFrequencyCheck;         // s
  uint8_t m_active;                       // 1: the group is awake
};

}  // namespace Phys
