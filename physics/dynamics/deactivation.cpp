// RigidBody::shouldDeactivate, SpatialDeactivator and GroupDeactivator (see
// deactivation.h).
#include "physics/dynamics/deactivation.h"

#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/entity_collection.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

// Puts rigid bodies to sleep once they stay near a remembered pose, either one at a time or as a
// whole group. Both deactivators keep two clocks, short and long, and pass the ones that are due
// to RigidBody::shouldDeactivate, which compares the body with the matching sample and re-arms a
// sample that fails. SpatialDeactivator acts on each body's answer at once, while GroupDeactivator
// needs every listed body to pass in the same check. The samples live in the body, so whoever
// tests it shares them.
const float default_params[4] = {0.01f, 0.005f, 0.1f, 0.2f};
const float ph_groupDeactivatorDefaults[4] = {0.01f, 0.005f, 0.1f, 0.2f};

namespace {

// Whether the pose stayed within the sample's tolerances; if not, the sample
// is re-armed at the current pose.
bool restsAgainst(RigidBody::Sample& sample, const RigidBody& body, float positionTolerance,
                  float orientationTolerance) {
  // For small turns the quaternion distance is about half the angle. A unit cube has a squared
  // radius of 0.75, so a tolerance of 0.005 passes turns below roughly 0.0115 rad.
  const float d2 = (sample.refPosition - body.m_position).lengthSqrd();
  const float dr = sample.refOrientation.m_real - body.m_rotation.m_real;
  const float a2 = body.m_radiusSqrd * (dr * dr + (sample.refOrientation.m_imag - body.m_rotation.m_imag).lengthSqrd());
  // A passing test leaves the reference where it is, so slow drift adds up against one fixed pose
  // until it exceeds the tolerance.
  if (d2 < positionTolerance * positionTolerance && a2 < orientationTolerance * orientationTolerance) return true;
  sample.refPosition = body.m_position;
  sample.refOrientation = body.m_rotation;
  return false;
}

}  // namespace

bool RigidBody::shouldDeactivate(float, bool checkShort, bool checkLong, const float* params) {
  // The keep-awake count blocks only callers that pass no tolerances; a group deactivator passes
  // its own and goes on to the test.
  if (m_neverDeactivate > 0 && params == nullptr) return false;
  if (params == nullptr) params = default_params;

  // A radius of -1 means not measured yet, a value no squared length can take. The first call only
  // measures the body and arms both samples, so sleep needs at least one later check.
  if (m_radiusSqrd == -1.0f) {
    AABB box;  // empty
    for (const Primitive* p : m_primitives) {
      if (p == nullptr) continue;
      const AABB local = p->computeLocalAABB();
      box.include(local.m_min);
      box.include(local.m_max);
    }
    // A body without primitives is a point: an empty box would give an
    // infinite radius, and its orientation test (infinity times 0) would
    // never pass.
    m_radiusSqrd = box.m_min.x <= box.m_max.x ? ((box.m_max - box.m_min) * 0.5f).lengthSqrd() : 0.0f;
    m_shortFreq = Sample{m_position, m_rotation};
    m_longFreq = Sample{m_position, m_rotation};
    return false;
  }

  // Either sample is enough. When the short one passes, the long one is neither compared nor
  // re-armed.
  if (checkShort && restsAgainst(m_shortFreq, *this, params[0], params[1])) return true;
  if (checkLong && restsAgainst(m_longFreq, *this, params[2], params[3])) return true;
  return false;
}

SpatialDeactivator::SpatialDeactivator(float shortFrequency, float longFrequency)
    : m_shortPeriod(1.0f / shortFrequency),
      m_longPeriod(1.0f / longFrequency),
      m_lastShortFrequencyCheck(0.0f),
      m_lastLongFrequencyCheck(0.0f),
      m_enabled(1) {}

void SpatialDeactivator::stepApply(Subspace& subspace, float time) {
  if (m_enabled == 0) return;
  // The comparison is strict and the clock later jumps to the current time, so a late check is not
  // made up for by extra ones.
  const bool shortDue = time - m_lastShortFrequencyCheck > m_shortPeriod;
  const bool longDue = time - m_lastLongFrequencyCheck > m_longPeriod;
  if (!shortDue && !longDue) return;

  for (int c = 0; c < subspace.getNumEntityCollections(); ++c) {
    EntityCollection* collection = subspace.getEntityCollection(c);
    if (collection->m_type != RIGIDBODY) continue;
    // Putting a body to sleep does not change the entity list; index it anyway
    // in case the detector's answer does.
    for (std::size_t i = 0; i < collection->m_entities.size(); ++i) {
      auto* body = static_cast<RigidBody*>(collection->m_entities[i]);
      if (!body->isActive()) continue;
      if (body->shouldDeactivate(time, shortDue, longDue, nullptr)) body->setActive(false, true);
    }
  }
  // The clocks move only after the loop, so all collections are judged with the same two flags.
  if (shortDue) m_lastShortFrequencyCheck = time;
  if (longDue) m_lastLongFrequencyCheck = time;
}

GroupDeactivator::GroupDeactivator()
    : m_params{ph_groupDeactivatorDefaults[0], ph_groupDeactivatorDefaults[1], ph_groupDeactivatorDefaults[2],
               ph_groupDeactivatorDefaults[3]},
      m_shortPeriod(0.2f),
      m_lastShortFrequencyCheck(0.0f),
      m_longPeriod(10.0f),
      m_lastLongFrequencyCheck(0.0f),
      m_active(1) {}

GroupDeactivator::~GroupDeactivator() {
  m_actions.clear();
  m_rigidBodies.clear();
}

void GroupDeactivator::setDeactivationThreshold(float threshold) {
  // Scaling starts from the defaults, so repeated calls do not compound: a threshold of 2 gives
  // 0.02, 0.01, 0.2 and 0.4 however often it is set.
  for (int i = 0; i < 4; ++i) m_params[i] = threshold * ph_groupDeactivatorDefaults[i];
}

void GroupDeactivator::addRigidBody(RigidBody* body) { m_rigidBodies.push_back(body); }

void GroupDeactivator::apply(Subspace& subspace, float time) {
  if (tryDeactivateGroup(time)) return;
  for (std::size_t i = 0; i < m_actions.size(); ++i) m_actions[i]->apply(subspace, time);
}

void GroupDeactivator::stepApply(Subspace& subspace, float time) { apply(subspace, time); }

bool GroupDeactivator::tryDeactivateGroup(float time) {
  if (m_active == 0) {
    // A sleeping group runs no pose tests; it only looks for a body that something else woke.
    // Returning false after waking the rest lets the actions run in this same call.
    bool anyAwake = false;
    for (const RigidBody* body : m_rigidBodies) anyAwake = anyAwake || body->isActive();
    if (!anyAwake) return true;
    m_active = 1;
    for (RigidBody* body : m_rigidBodies) body->setActive(true, true);
    return false;
  }

  const bool shortDue = time - m_lastShortFrequencyCheck > m_shortPeriod;
  const bool longDue = time - m_lastLongFrequencyCheck > m_longPeriod;
  if (!shortDue && !longDue) return false;
  if (shortDue) m_lastShortFrequencyCheck = time;
  if (longDue) m_lastLongFrequencyCheck = time;

  // The call stands to the left of && below, because on the right a single moving body would
  // short-circuit the tests of those after it.
  bool allAtRest = true;
  // Every body is tested: the test also re-arms the samples of those that move.
  for (RigidBody* body : m_rigidBodies)
    allAtRest = body->shouldDeactivate(time, shortDue, longDue, m_params) && allAtRest;
  if (!allAtRest) return false;
  m_active = 0;
  for (RigidBody* body : m_rigidBodies) body->setActive(false, true);
  return true;
}

}  // namespace Phys
