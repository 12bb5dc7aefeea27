// Phys::ComplexFrictionRRResolver: the contact resolver every subspace uses.
//
// It answers each pick of the point resolver (resolver.h) by integrating the
// impact over its duration in a contact frame whose third axis is the normal:
// the relative velocity of the contact points is followed while the normal
// impulse grows, with Coulomb friction (mu = sqrt(muA muB), or the smaller
// when `m_useMinimumFriction`) against the sliding direction of the moment,
// so the contact may turn or start sticking during the impact. Compression
// runs until the bodies stop approaching; restitution until the normal work
// reaches e^2 times the work absorbed in compression (e = product of the
// restitutions). Below `m_stickingSpeed` (0.1 m/s) of sliding the rest of a
// phase is done in one piece, stuck when the sticking impulse lies inside the
// cone. Once the group is exhausted a plastic impulse removes the normal
// velocity and the fraction mu of the sliding. Square roots are taken of
// magnitudes. Per-contact frames and matrices are cached per group (by
// m_index); a pick allocates nothing. Impulses in N s, world frame, for A.
#pragma once

#include <vector>

#include "physics/dynamics/resolver.h"
#include "physics/math/matrix3.h"

namespace Phys {

// The cached matrices of one contact.
struct Item {
  Matrix3 m_collisionMatrix;         // K: frame velocity change per unit frame impulse (1/kg)
  Matrix3 m_inverseCollisionMatrix;  // K^-1
  Matrix3 m_frame;                   // F: rows t2, t1, n; F v = (v.t2, v.t1, v.n)
};

class ComplexFrictionRRResolver : public PointRRResolver {
 public:
  ComplexFrictionRRResolver();
  ~ComplexFrictionRRResolver() override;

  using PointRRResolver::resolve;
  void resolve(std::vector<CollisionDetails>& group) override;
  Vector3 resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) override;

  float m_stickingSpeed;  // m/s
  bool m_useMinimumFriction;
  std::vector<Item>* m_items;  // owned; one per contact of the group
};

// The contact frame and matrices of c (the resolver's implementation).
void calculateCacheItem(const CollisionDetails& c, Item& item);
// Integrates from vStart (frame components, m/s) until the normal velocity
// reaches vzEnd; vOut the velocity then, workOut the normal work (J per kg of
// the K metric; negative while approaching).
void doCompressionIntegration(const Matrix3& K, const Matrix3& Kinv, const Vector3& vStart, float mu, float vzEnd,
                              int steps, float stickingSpeed, Vector3& vOut, float& workOut);
// Integrates from vStart until the normal work, starting at work0, reaches workEnd.
void doRestitutionIntegration(const Matrix3& K, const Matrix3& Kinv, const Vector3& vStart, float mu, float work0,
                              float workEnd, int steps, float stickingSpeed, Vector3& vOut);

}  // namespace Phys
