// AnalyticDetector: exact contacts between spheres and planes, standing in
// for the collision pipeline in scenario tests.
//
// For each pair of the registered collidables on two different entities, at
// least one of them awake: the distance is the surface gap (m; negative when
// overlapping), the normal a unit vector from the second collidable towards
// the first, the point halfway between the two surfaces. The sphere is the
// first collidable of a sphere-plane pair (the higher shape code), the higher
// id the first of two spheres; two planes never pair. A pair closer than the
// tolerance gives a contact; closer than the penetration threshold (in pair
// and set queries the threshold times the larger step position of the two
// entities) it is an interpenetration. A pass without interpenetrations
// clears the bad list (no pair was met again). A full pass wakes the sleeping
// entities its contacts touch.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "detector_double.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"

namespace phys_test {

class AnalyticDetector : public DetectorDouble {
 public:
  explicit AnalyticDetector(float tolerance) : DetectorDouble(tolerance) {}

  void collide(bool) override {
    ++collideCalls;
    for (std::size_t i = 0; i < m_collidables.size(); ++i)
      for (std::size_t j = i + 1; j < m_collidables.size(); ++j)
        test(m_collidables[i], m_collidables[j], m_threshold, m_interpenetrations, m_contacts);
    if (m_interpenetrations.empty()) m_badList.clear();
    updateActivations(m_contacts);
  }

  void collideSet(const std::vector<Phys::RigidBody*>& bodies, std::vector<Phys::CollidablePair>& pairs,
                  std::vector<Phys::CollisionDetails>& contacts, std::vector<Phys::CollidablePair>&) override {
    const auto inSet = [&bodies](const Phys::Collidable* c) {
      return std::find(bodies.begin(), bodies.end(), c->m_entity) != bodies.end();
    };
    for (std::size_t i = 0; i < m_collidables.size(); ++i)
      for (std::size_t j = i + 1; j < m_collidables.size(); ++j) {
        Phys::Collidable* a = m_collidables[i];
        Phys::Collidable* b = m_collidables[j];
        if (inSet(a) || inSet(b)) test(a, b, m_threshold * largerStepPosition(a, b), pairs, contacts);
      }
  }

  void collidePair(Phys::RigidBody* bodyA, Phys::RigidBody* bodyB, bool& interpenetrating,
                   std::vector<Phys::CollisionDetails>& contacts) override {
    ++collidePairCalls;
    std::vector<Phys::CollidablePair> pairs;
    for (Phys::Collidable* a : m_collidables)
      for (Phys::Collidable* b : m_collidables)
        if (a->m_entity == bodyA && b->m_entity == bodyB)
          test(a, b, m_threshold * largerStepPosition(a, b), pairs, contacts);
    interpenetrating = !pairs.empty();
  }

  // The surface gap (m) of two collidables, with the normal from b towards a
  // and the halfway point; false when the shapes do not pair.
  static bool gap(Phys::Collidable* a, Phys::Collidable* b, float& distance, Phys::Vector3& normal,
                  Phys::Vector3& point) {
    auto* sa = dynamic_cast<Phys::SphericalPrimitive*>(a);
    auto* sb = dynamic_cast<Phys::SphericalPrimitive*>(b);
    auto* pb = dynamic_cast<Phys::PlanarPrimitive*>(b);
    if (sa == nullptr) return false;
    const Phys::Vector3 ca = centre(*sa);
    if (sb != nullptr) {
      const Phys::Vector3 cb = centre(*sb);
      normal = (ca - cb).getNormalized();
      distance = (ca - cb).length() - sa->m_radius - sb->m_radius;
      point = ((ca - normal * sa->m_radius) + (cb + normal * sb->m_radius)) * 0.5f;
      return true;
    }
    if (pb == nullptr) return false;
    pb->recomputeWorldTransforms();
    normal = pb->m_bodyToWorldTransform.getRotatedDir(pb->m_normal);
    const Phys::Vector3 onPlane = pb->m_bodyToWorldTransform.getTransformedPos(pb->m_normal * pb->m_distance);
    const float height = normal.dot(ca - onPlane);
    distance = height - sa->m_radius;
    point = ca - normal * (sa->m_radius + 0.5f * distance);
    return true;
  }

  int collideCalls = 0;
  int collidePairCalls = 0;

 private:
  static Phys::Vector3 centre(const Phys::SphericalPrimitive& s) {
    s.recomputeWorldTransforms();
    return s.m_bodyToWorldTransform.getTransformedPos(Phys::Vector3());
  }

  static float largerStepPosition(const Phys::Collidable* a, const Phys::Collidable* b) {
    return std::fmax(a->m_entity->m_stepPosition, b->m_entity->m_stepPosition);
  }

  // Higher shape code first; of two equal codes the higher id.
  static void order(Phys::Collidable*& a, Phys::Collidable*& b) {
    if (b->m_type > a->m_type || (b->m_type == a->m_type && b->m_ID > a->m_ID)) std::swap(a, b);
  }

  void test(Phys::Collidable* a, Phys::Collidable* b, float threshold, std::vector<Phys::CollidablePair>& pairs,
            std::vector<Phys::CollisionDetails>& contacts) const {
    if (a->m_entity == b->m_entity) return;
    if (!a->m_entity->isActive() && !b->m_entity->isActive()) return;
    order(a, b);
    Phys::CollisionDetails c;
    if (!gap(a, b, c.m_contact.m_distance, c.m_contact.m_normal, c.m_contact.m_position)) return;
    if (!(c.m_contact.m_distance < m_tolerance)) return;
    c.m_objectA = a;
    c.m_objectB = b;
    contacts.push_back(c);
    const Phys::CollidablePair p{a, b};
    if (c.m_contact.m_distance < threshold && !onList(pairs, p)) pairs.push_back(p);
  }
};

}  // namespace phys_test
