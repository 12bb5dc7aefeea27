// Complex-friction resolver (see complex_friction_resolver.h).
#include "physics/dynamics/complex_friction_resolver.h"

#include <algorithm>
#include <cmath>

namespace Phys {

namespace {

// Computes contact impulses with friction by integrating the relative velocity through compression
// and then restitution. Each contact first gets a cached frame (two tangents, then the normal) and
// a matrix K that turns an impulse into a velocity change, with its inverse. The solver works in
// that frame, following the sliding direction until the contact sticks, and recovers the impulse
// from the total velocity change. The cache must be filled and each contact indexed before single
// contacts are resolved.
constexpr float kTangentChoice = 0.57f;  // |n.x| from which the first tangent comes from the y axis
constexpr int kCompressionSteps = 20;
constexpr int kRiseSteps = 5;  // from 0 to the estimated separation speed
constexpr int kRestitutionSteps = 10;
constexpr float kReboundCutOff = 1e-5f;  // m/s

// Taking the magnitude keeps a negative argument from producing NaN: -4 gives 2.
float rootOfMagnitude(float x) { return std::sqrt(std::fabs(x)); }

Vector3 row(const Matrix3& m, int r) { return Vector3(m(r, 0), m(r, 1), m(r, 2)); }

Matrix3 transposed(const Matrix3& m) {
  Matrix3 t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = m(c, r);
  return t;
}

// Direction of the impulse per unit normal impulse while sliding along vt.
Vector3 slidingDirection(float mu, float vx, float vy, float vt) { return Vector3(-mu * vx / vt, -mu * vy / vt, 1.0f); }

// The impulse that keeps the contact stuck lies inside the friction cone.
bool stickingInsideCone(const Matrix3& kInv, float mu) {
  // Changing only the normal velocity takes an impulse along the third column of the inverse. It
  // must not exceed mu times its normal part sideways: for column (0.3, 0.4, 1), mu 0.6 holds
  // (0.25 against 0.36) and mu 0.4 slips (0.16).
  const float muK = mu * kInv(2, 2);
  return kInv(0, 2) * kInv(0, 2) + kInv(1, 2) * kInv(1, 2) <= muK * muK;
}

}  // namespace

void calculateCacheItem(const CollisionDetails& c, Item& item) {
  const Vector3& n = c.m_contact.m_normal;
  // Crossing with an axis nearly parallel to the normal would give a vanishing tangent. For a
  // normal of (1, 0, 0) the x axis gives zero, while the y axis gives (0, 0, 1).
  Vector3 t1 =
      std::fabs(n.x) < kTangentChoice ? n.cross(Vector3(1.0f, 0.0f, 0.0f)) : n.cross(Vector3(0.0f, 1.0f, 0.0f));
  t1.normalize();
  Vector3 t2 = t1.cross(n);
  t2.normalize();

  Matrix3 frame;
  // This order is right-handed, since t2 x t1 = n. Contact axes as rows make the matrix map world
  // to contact, and its transpose maps back.
  const Vector3 rows[3] = {t2, t1, n};
  for (int r = 0; r < 3; ++r) {
    frame(r, 0) = rows[r].x;
    frame(r, 1) = rows[r].y;
    frame(r, 2) = rows[r].z;
  }
  const Matrix3 frameT = transposed(frame);

  Matrix3 k = Matrix3_Zero;
  const Vector3& p = c.m_contact.m_position;
  for (const RigidBody* b : {static_cast<const RigidBody*>(bodyA(c)), static_cast<const RigidBody*>(bodyB(c))}) {
    // Fixed and pinned bodies do not yield to an impulse, so they add nothing to K.
    if (b->isFixed() || b->isPinned()) continue;
    k = k + frame * b->getCollisionMatrix(p, nullptr) * frameT;
  }
  item.m_collisionMatrix = k;
  item.m_inverseCollisionMatrix = k.getInverse();
  item.m_frame = frame;
}

void doCompressionIntegration(const Matrix3& K, const Matrix3& Kinv, const Vector3& vStart, float mu, float vzEnd,
                              int steps, float stickingSpeed, Vector3& vOut, float& workOut) {
  // The start is copied and the output written last, so the caller may pass one vector for both.
  float vx = vStart.x, vy = vStart.y, vz = vStart.z;
  float w = 0.0f;
  // Steps are equal in normal velocity: from -2 to 0 in 20 steps, each adds 0.1.
  const float dvz = (vzEnd - vz) / static_cast<float>(steps);
  const Vector3 k0 = row(K, 0), k1 = row(K, 1), k2 = row(K, 2);
  bool stuck = false;
  for (int i = 0; i < steps; ++i) {
    const float vt = std::sqrt(vx * vx + vy * vy);
    if (vt < stickingSpeed) {
      stuck = true;
      break;
    }
    const Vector3 d = slidingDirection(mu, vx, vy, vt);
    // Normal impulse that changes the normal velocity by dvz, given that friction also couples
    // into it.
    const float dP = dvz / k2.dot(d);
    vx = vx + dP * k0.dot(d);
    vy = vy + dP * k1.dot(d);
    // Work uses the velocity from before the step, so this must precede the update of vz.
    w = w + dP * vz;
    vz = vz + dvz;
  }
  if (stuck) {
    if (stickingInsideCone(Kinv, mu)) {
      vx = 0.0f;
      vy = 0.0f;
      // Closed form of the remaining work while stuck. With Kinv(2, 2) = 2 and vz going from -1 to
      // 0 it adds -1.
      w = w + 0.5f * Kinv(2, 2) * (vzEnd * vzEnd - vz * vz);
    } else {
      float vt = std::sqrt(vx * vx + vy * vy);
      // With no tangential motion there is no sliding direction; a divisor of 1 leaves a purely
      // normal impulse instead of dividing by zero.
      if (vt == 0.0f) vt = 1.0f;
      const Vector3 d = slidingDirection(mu, vx, vy, vt);
      const float k2d = k2.dot(d);
      vx = vx + (vzEnd - vz) * k0.dot(d) / k2d;
      vy = vy + (vzEnd - vz) * k1.dot(d) / k2d;
      w = w + (vzEnd * vzEnd - vz * vz) / (2.0f * k2d);
    }
    vz = vzEnd;
  }
  vOut = Vector3(vx, vy, vz);
  workOut = w;
}

void doRestitutionIntegration(const Matrix3& K, const Matrix3& Kinv, const Vector3& vStart, float mu, float work0,
                              float workEnd, int steps, float stickingSpeed, Vector3& vOut) {
  Vector3 v(vStart.x, vStart.y, vStart.z);
  float w = work0;
  const float dW = (workEnd - work0) / static_cast<float>(steps);
  bool stuck = false;
  for (int i = 0; i < steps; ++i) {
    const float vt = std::sqrt(v.x * v.x + v.y * v.y);
    if (vt < stickingSpeed) {
      stuck = true;
      break;
    }
    const Vector3 d = slidingDirection(mu, v.x, v.y, vt);
    // Steps are equal in work here, so the impulse is work over normal velocity, and the start
    // must have a nonzero v.z.
    const float dP = dW / v.z;
    v += (K * d) * dP;
    w = w + dW;
  }
  if (stuck) {
    if (stickingInsideCone(Kinv, mu)) {
      v.x = 0.0f;
      v.y = 0.0f;
      // Solves the work relation for the final speed: v.z = 1, 1.5 of work left and Kinv(2, 2) = 1
      // give sqrt(1 + 3) = 2.
      v.z = rootOfMagnitude(v.z * v.z + 2.0f * (workEnd - w) / Kinv(2, 2));
    } else {
      float vt = std::sqrt(v.x * v.x + v.y * v.y);
      if (vt == 0.0f) vt = 1.0f;
      const Vector3 d = slidingDirection(mu, v.x, v.y, vt);
      const float k2d = row(K, 2).dot(d);
      const float vzNew = rootOfMagnitude(v.z * v.z + 2.0f * k2d * (workEnd - w));
      const float dP = (vzNew - v.z) / k2d;
      v.x = v.x + dP * row(K, 0).dot(d);
      v.y = v.y + dP * row(K, 1).dot(d);
      v.z = vzNew;
    }
  }
  vOut = v;
}

ComplexFrictionRRResolver::ComplexFrictionRRResolver()
    : m_stickingSpeed(0.1f), m_useMinimumFriction(false), m_items(new std::vector<Item>) {}

ComplexFrictionRRResolver::~ComplexFrictionRRResolver() { delete m_items; }

void ComplexFrictionRRResolver::resolve(std::vector<CollisionDetails>& group) {
  if (group.empty()) return;
  m_items->resize(group.size());
  for (size_t i = 0; i < group.size(); ++i) {
    calculateCacheItem(group[i], (*m_items)[i]);
    // The index travels inside the contact, so finding its item does not depend on its place in
    // the group.
    group[i].m_index = static_cast<int32_t>(i);
  }
  PointRRResolver::resolve(group);
}

Vector3 ComplexFrictionRRResolver::resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) {
  if (c.m_index < 0 || static_cast<size_t>(c.m_index) >= m_items->size()) return Vector3();
  const Item& item = (*m_items)[static_cast<size_t>(c.m_index)];
  const Matrix3& K = item.m_collisionMatrix;
  const Matrix3& Kinv = item.m_inverseCollisionMatrix;
  const Vector3 u = item.m_frame * d.m_relativeVelocity;
  const RigidBody* a = bodyA(c);
  const RigidBody* b = bodyB(c);
  // For frictions 0.2 and 0.8 the minimum is 0.2 and the geometric mean 0.4.
  const float mu =
      m_useMinimumFriction ? std::min(a->m_friction, b->m_friction) : rootOfMagnitude(a->m_friction * b->m_friction);

  Vector3 frameImpulse;
  if (d.m_exhausted) {
    // The exhausted case skips integration and rebound: it cancels the normal velocity and removes
    // the fraction mu of the sliding. With mu 0.5, (1, 0, -2) becomes (0.5, 0, 0).
    frameImpulse = Kinv * Vector3(-mu * u.x, -mu * u.y, -u.z);
  } else {
    const float e = a->m_restitution * b->m_restitution;
    Vector3 vc;
    float wc = 0.0f;
    doCompressionIntegration(K, Kinv, u, mu, 0.0f, kCompressionSteps, m_stickingSpeed, vc, wc);
    // Energy goes with speed squared, hence e squared: compression work of -10 with e = 0.5
    // returns 2.5.
    const float wr = -e * e * wc;
    // Estimates the separation speed from v * v = 2 * work * k, taking k for the sliding direction
    // that gives the least normal response.
    const float s =
        rootOfMagnitude(2.0f * wr * (K(2, 2) - mu * rootOfMagnitude(K(2, 0) * K(2, 0) + K(2, 1) * K(2, 1))));
    if (s > kReboundCutOff) {
      float w1 = 0.0f;
      // Compression ends at zero normal velocity, by which the restitution steps would divide, so
      // the contact is first brought up to s. The work spent, w1, counts towards wr.
      doCompressionIntegration(K, Kinv, vc, mu, s, kRiseSteps, m_stickingSpeed, vc, w1);
      doRestitutionIntegration(K, Kinv, vc, mu, w1, wr, kRestitutionSteps, m_stickingSpeed, vc);
    }
    frameImpulse = Kinv * (vc - u);
  }
  return transposed(item.m_frame) * frameImpulse;
}

}  // namespace Phys
