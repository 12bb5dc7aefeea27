// Frictionless and simple-friction resolvers (see frictionless_resolver.h).
#include "physics/dynamics/frictionless_resolver.h"

#include <cmath>

namespace Phys {

namespace {

// Restitutions of 0.5 and 0.8 give 0.4; a 0 on either body removes the bounce altogether.
float restitutionOf(const CollisionDetails& c) { return bodyA(c)->m_restitution * bodyB(c)->m_restitution; }

// Square roots in the resolvers are taken of the magnitude.
float rootOfMagnitude(float x) { return std::sqrt(std::fabs(x)); }

// n . ((Iw^-1 (r x n)) x r): the rotational share of one body.
float rotationalTerm(const RigidBody* b, const Vector3& p, const Vector3& n) {
  const Vector3 r = p - b->m_position;
  return n.dot((b->m_worldInertiaInv * r.cross(n)).cross(r));
}

// The caches are filled by position in the group, so m_index must equal that position for a
// contact to read its own entry.
size_t slotOf(const CollisionDetails& c) { return static_cast<size_t>(c.m_index); }

}  // namespace

void FrictionlessRRResolver::resolve(std::vector<CollisionDetails>& group) {
  m_denominators.resize(group.size());
  for (size_t i = 0; i < group.size(); ++i) {
    const CollisionDetails& c = group[i];
    const RigidBody* a = bodyA(c);
    const RigidBody* b = bodyB(c);
    const Vector3& p = c.m_contact.m_position;
    const Vector3& n = c.m_contact.m_normal;
    m_denominators[i] = a->m_massInv + b->m_massInv + rotationalTerm(a, p, n) + rotationalTerm(b, p, n);
  }
  // The base class runs last because its picks are answered by resolveSingleContact, which reads
  // the denominators filled above.
  PointRRResolver::resolve(group);
}

Vector3 FrictionlessRRResolver::resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) {
  if (slotOf(c) >= m_denominators.size()) return Vector3();
  const float e = d.m_exhausted ? 0.01f : restitutionOf(c);
  // Two 1 kg bodies meeting head-on through their centres have a denominator of 2. With vn = -4
  // and e = 0.5, j = 1.5 * 4 / 2 = 3: A gains 3 m/s, B loses 3, and vn becomes +2.
  const float j = -(1.0f + e) * d.m_normalVelocity / m_denominators[slotOf(c)];
  return c.m_contact.m_normal * j;
}

void SimpleFrictionRRResolver::resolve(std::vector<CollisionDetails>& group) {
  m_inverseCollisionMatrices.resize(group.size());
  for (size_t i = 0; i < group.size(); ++i) {
    const CollisionDetails& c = group[i];
    const Vector3& p = c.m_contact.m_position;
    // K turns an impulse at p into the change of relative velocity there, so its inverse gives the
    // impulse for a wanted change.
    const Matrix3 k = bodyA(c)->getCollisionMatrix(p, nullptr) + bodyB(c)->getCollisionMatrix(p, nullptr);
    m_inverseCollisionMatrices[i] = k.getInverse();
  }
  // The matrices must be ready before this call, which fills the denominators and then starts the
  // picks.
  FrictionlessRRResolver::resolve(group);
}

Vector3 SimpleFrictionRRResolver::resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) {
  if (slotOf(c) >= m_inverseCollisionMatrices.size() || slotOf(c) >= m_denominators.size()) return Vector3();
  const Vector3& n = c.m_contact.m_normal;
  const Matrix3& kInv = m_inverseCollisionMatrices[slotOf(c)];
  const float e = d.m_exhausted ? 0.0f : restitutionOf(c);
  const float mu = rootOfMagnitude(bodyA(c)->m_friction * bodyB(c)->m_friction);

  const float j0 = -d.m_normalVelocity / m_denominators[slotOf(c)];
  const Vector3 p0 = n * j0;                         // frictionless, no restitution
  const Vector3 u = kInv * (-d.m_relativeVelocity);  // sticking
  const Vector3 t = u - p0;
  // This equals u + e P0: the impulse that stops all relative motion, plus the bounce along the
  // normal.
  const Vector3 s = p0 * (1.0f + e) + t;

  const float sn = s.dot(n);
  const Vector3 st = s - n * sn;
  if (st.length() <= mu * sn) return s;

  // Sliding: where the line from (1 + e) P0 towards s leaves the cone.
  const Vector3 ut = u - n * u.dot(n);
  // At (1 + e) P0 + k t the normal part is (1 + e) j0 + k n.t and the tangential part k |ut|;
  // setting the second to mu times the first gives k. With mu = 0.5, e = 0, j0 = 2, n.t = 0 and
  // |ut| = 4, k is 0.25 and the tangential part 1, half of 2.
  const float k = mu * (1.0f + e) * j0 / (ut.length() - mu * n.dot(t));
  return p0 * (1.0f + e) + t * k;
}

}  // namespace Phys
