// Phys::FrictionlessRRResolver and Phys::SimpleFrictionRRResolver: point
// resolvers (resolver.h) that answer each pick in closed form.
//
// Per group they cache, per contact (by m_index), what depends only on the
// contact geometry and mass properties: the normal denominator
// 1/mA + 1/mB + n.((IwA^-1 (rA x n)) x rA) + n.((IwB^-1 (rB x n)) x rB) and,
// for simple friction, the inverse of the summed collision matrix K. The
// frictionless impulse brings the normal velocity from vn to -e vn
// (e = product of the restitutions; 0.01 once the group is exhausted). Simple
// friction returns the sticking impulse with restitution on its normal part
// when it lies inside the Coulomb cone (mu = sqrt(muA muB)), otherwise the
// point where the line from the frictionless impulse towards it leaves the
// cone; restitution 0 once exhausted. Impulses in N s, world frame, for body A.
#pragma once

#include <vector>

#include "physics/dynamics/resolver.h"
#include "physics/math/matrix3.h"

namespace Phys {

class FrictionlessRRResolver : public PointRRResolver {
 public:
  using PointRRResolver::resolve;
  void resolve(std::vector<CollisionDetails>& group) override;
  Vector3 resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) override;

  std::vector<float> m_denominators;  // 1/kg, per contact of the group
};

class SimpleFrictionRRResolver : public FrictionlessRRResolver {
 public:
  using FrictionlessRRResolver::resolve;
  void resolve(std::vector<CollisionDetails>& group) override;
  Vector3 resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) override;

  std::vector<Matrix3> m_inverseCollisionMatrices;  // kg, world, per contact of the group
};

}  // namespace Phys
