// Phys::StepAction: work a subspace does once per outer step, after the inner
// steps (deactivation, monitoring). A step action is applied by `stepApply`;
// its `apply`, the per-inner-step hook of every action, does nothing.
#pragma once

#include "physics/dynamics/action.h"

namespace Phys {

class StepAction : public Action {
 public:
  StepAction() = default;

  void apply(Subspace&, float) override {}
  // The work for the end of the outer step reaching `time` (s) in `subspace`.
  virtual void stepApply(Subspace& subspace, float time) = 0;
};

}  // namespace Phys
