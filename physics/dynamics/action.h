// Phys::Action: per-step work that is not integration (vehicle forces,
// constraint solving), attached to an entity collection with a priority and
// applied by it during every inner step, after gravity, lowest priority first.
//
// `m_lastRefresh` is the time (s) at which a collection last applied the
// action, -1.0 until then. Collections register as dependants of their
// actions and drop them when an action announces GOING_AWAY.
#pragma once

#include "physics/dynamics/reference_object.h"

namespace Phys {

class Subspace;

class Action : public PhysObject {
 public:
  Action() : m_lastRefresh(-1.0f) {}
  ~Action() override;

  // The action's work for the state at `time` (s) in `subspace`.
  virtual void apply(Subspace& subspace, float time) = 0;

  float m_lastRefresh;  // s; -1.0 until first applied
};

}  // namespace Phys
