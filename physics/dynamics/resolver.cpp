// Resolver framework, naive resolver and point resolver (see resolver.h).
#include "physics/dynamics/resolver.h"

#include <cfloat>

#include "physics/dynamics/contact_group.h"
#include "physics/dynamics/event.h"
#include "physics/dynamics/event_pipe.h"

namespace Phys {

namespace {

// Guards the casts in bodyA and bodyB, which dereference both pointers unchecked; each collidable
// is tested before its entity is read.
bool hasBodies(const CollisionDetails& c) {
  return c.m_objectA != nullptr && c.m_objectB != nullptr && c.m_objectA->m_entity != nullptr &&
         c.m_objectB->m_entity != nullptr;
}

// Pinned bodies are skipped here, yet contactRelativeVelocity still counts their motion; only
// fixed bodies are treated as still there.
bool receivesImpulses(const RigidBody* b) { return !b->isFixed() && !b->isPinned(); }

// m/s: an approach faster than this is resolved.
constexpr float kApproachThreshold = -0.001f;

}  // namespace

// With A moving at 2 m/s against the normal and B fixed, the result is -2 along the normal, which
// means approaching.
Vector3 contactRelativeVelocity(const CollisionDetails& c) {
  const Vector3& p = c.m_contact.m_position;
  Vector3 v;
  if (!bodyA(c)->isFixed()) v = bodyA(c)->getPointVelocity(p);
  if (!bodyB(c)->isFixed()) v -= bodyB(c)->getPointVelocity(p);
  return v;
}

// Until a non-empty pass sets the tolerance, FLT_MAX makes the factor in applyDrivingImpulse round
// to 1 for ordinary distances, so nothing is pushed.
Resolver::Resolver() : m_tolerance(FLT_MAX), m_eventPipe(nullptr) {}

void RRResolver::resolve(const std::vector<CollisionDetails>& contacts, float tolerance) {
  if (contacts.empty()) return;
  m_tolerance = tolerance;

  // Contacts without bodies cannot be resolved; they are left out, the rest
  // resolved as usual (a copy only when there is something to leave out).
  std::vector<CollisionDetails> valid;
  const std::vector<CollisionDetails>* list = &contacts;
  for (const CollisionDetails& c : contacts) {
    if (hasBodies(c)) continue;
    // This inner walk runs at most once, because the outer loop breaks after the first contact
    // without bodies; the filtering therefore stays linear in the number of contacts.
    for (const CollisionDetails& d : contacts)
      if (hasBodies(d)) valid.push_back(d);
    list = &valid;
    break;
  }

  raiseCollisionEvents(*list);
  CollisionGroup groups(*list);
  std::vector<CollisionDetails> group;
  while (groups.getNextGroup(group)) {
    // The group holds its own copies, so this numbering and anything a resolver writes to a
    // contact never reach the caller's list. Only the bodies, shared through pointers, carry
    // results out.
    for (size_t i = 0; i < group.size(); ++i) group[i].m_index = static_cast<int32_t>(i);
    resolve(group);
  }
}

void RRResolver::raiseCollisionEvents(const std::vector<CollisionDetails>& contacts) {
  if (m_eventPipe == nullptr) return;
  for (const CollisionDetails& c : contacts) {
    // Tested again because this method is public and can be given a list that `resolve` has not
    // filtered.
    if (!hasBodies(c)) continue;
    CollisionEvent event(CollisionEvent::defaultID);
    event.m_objectA = c.m_objectA;
    event.m_objectB = c.m_objectB;
    event.m_point = c.m_contact.m_position;
    event.m_normal = c.m_contact.m_normal;
    event.m_nrv = 0.0f;
    m_eventPipe->raiseEvent(event);
  }
}

// The velocity changes are J/m and the world inverse inertia times r x J, with r running from the
// centre of mass to the contact point. For mass 2 and J = (0, 4, 0) the linear velocity gains (0,
// 2, 0).
void RRResolver::applyImpulsePair(const Vector3& J, const CollisionDetails& c) {
  const Vector3& p = c.m_contact.m_position;
  RigidBody* const a = bodyA(c);
  RigidBody* const b = bodyB(c);
  if (receivesImpulses(a)) {
    a->m_linearVelocity += J * a->m_massInv;
    a->m_angularVelocity += a->m_worldInertiaInv * (p - a->m_position).cross(J);
  }
  if (receivesImpulses(b)) {
    const Vector3 minusJ = -J;
    b->m_linearVelocity += minusJ * b->m_massInv;
    b->m_angularVelocity += b->m_worldInertiaInv * (p - b->m_position).cross(minusJ);
  }
}

void NaiveResolver::resolve(std::vector<CollisionDetails>& group) {
  for (const CollisionDetails& c : group) resolveSingleContact(c);
}

void resolveSingleContact(const CollisionDetails& c) {
  RigidBody* const a = bodyA(c);
  RigidBody* const b = bodyB(c);
  const bool aFixed = a->isFixed();
  const bool bFixed = b->isFixed();
  if (aFixed && bFixed) return;
  // Exactly one body can move here, so only its velocities are reversed and the fixed one is not
  // written to.
  if (aFixed || bFixed) {
    RigidBody* const moving = aFixed ? b : a;
    moving->m_linearVelocity = -moving->m_linearVelocity;
    moving->m_angularVelocity = -moving->m_angularVelocity;
    return;
  }
  a->m_linearVelocity = -a->m_linearVelocity;
  b->m_linearVelocity = -b->m_linearVelocity;
  const Vector3 w = a->m_angularVelocity;
  a->m_angularVelocity = b->m_angularVelocity;
  b->m_angularVelocity = w;
}

PointRRResolver::PointRRResolver() : m_implementation(new Implementation) {}

PointRRResolver::~PointRRResolver() = default;

// Velocities are computed afresh at every visit, since impulses applied after earlier picks have
// changed them. With three contacts and the cursor at 2, the order is 2, 0, 1. The outputs are
// overwritten even when the result is false, and `details` points at storage that the next call
// reuses.
bool PointRRResolver::Implementation::getNextCollision(std::vector<CollisionDetails>& group, float threshold,
                                                       CollisionDetails*& contact, ResolverDetails*& details,
                                                       int32_t& index) {
  details = &m_details;
  for (int32_t n = 0; n < m_count; ++n) {
    index = m_cursor;
    contact = &group[static_cast<size_t>(m_cursor)];
    m_details.m_relativeVelocity = contactRelativeVelocity(*contact);
    m_details.m_normalVelocity = m_details.m_relativeVelocity.dot(contact->m_contact.m_normal);
    // Advanced before the test, so the next call starts after the contact returned now and one
    // stubborn contact cannot starve the others.
    m_cursor = (m_cursor + 1) % m_count;
    if (m_details.m_normalVelocity < threshold) return true;
  }
  return false;
}

void PointRRResolver::resolve(std::vector<CollisionDetails>& group) {
  if (group.empty()) return;
  Implementation& impl = *m_implementation;
  // The Implementation outlives the group, so cursor, count and details must be reset; a stale
  // cursor could index past the end of a smaller group.
  impl.m_cursor = 0;
  impl.m_count = static_cast<int32_t>(group.size());
  impl.m_details = ResolverDetails();
  const int32_t maxPicks = 4 * impl.m_maxIterations;
  for (int32_t picks = 0; picks < maxPicks;) {
    CollisionDetails* contact = nullptr;
    ResolverDetails* details = nullptr;
    int32_t index = 0;
    if (!impl.getNextCollision(group, kApproachThreshold, contact, details, index)) break;
    // Compared before the increment: with a budget of 100, picks 0 to 100 are unmarked and 101 to
    // 399 are marked.
    details->m_exhausted = picks > impl.m_maxIterations;
    ++picks;
    const Vector3 J = resolveSingleContact(*contact, *details);
    // Applied at once, so that the driving impulse and the next pick see the new velocities.
    applyImpulsePair(J, *contact);
    applyDrivingImpulse(*contact, m_tolerance);
  }
}

// The push grows with the square of the closeness f. For tolerance 0.1 and distance 0.045, d0 is
// 0.09, f is 0.5, speed is 1 and each movable body gains 0.25 m/s.
void PointRRResolver::applyDrivingImpulse(const CollisionDetails& c, float tolerance) {
  const float d0 = 0.9f * tolerance;
  const float f = (d0 - c.m_contact.m_distance) / d0;
  // Touching or penetrating pairs give f of 1 or more and are left out. The negated form also
  // rejects NaN, which a zero tolerance with zero distance produces.
  if (!(f > 0.0f && f < 1.0f)) return;
  const Vector3& n = c.m_contact.m_normal;
  if (!(contactRelativeVelocity(c).dot(n) > 0.0f)) return;

  const float speed = tolerance / 0.1f;
  const Vector3 dv = n * (f * speed * f);
  const Vector3& p = c.m_contact.m_position;
  RigidBody* const a = bodyA(c);
  RigidBody* const b = bodyB(c);
  if (receivesImpulses(a)) {
    // Both bodies get the same change of speed whatever their masses; the angular part uses dv
    // times the mass, the impulse that would cause that change.
    a->m_linearVelocity += dv;
    a->m_angularVelocity += a->m_worldInertiaInv * (p - a->m_position).cross(dv * a->m_mass);
  }
  if (receivesImpulses(b)) {
    b->m_linearVelocity -= dv;
    b->m_angularVelocity += b->m_worldInertiaInv * (p - b->m_position).cross(-(dv * b->m_mass));
  }
}

}  // namespace Phys
