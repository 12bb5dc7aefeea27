// ScriptedDetector: a detector whose answers come from a script keyed on the
// step position (0 start, 1 end of the step) of one chosen body, the mover.
//
// Every pass (`collide`, `collideSet` for a set holding the mover or its
// partner, `collidePair`) asks the script for the mover's current step
// position and reports its answer for the one pair (mover's first collidable,
// partner's first collidable): the pair as interpenetrating, and a contact per
// listed distance (m). It counts the calls of each pass, records the
// threshold at each `collide` and every threshold set (DetectorDouble).
#pragma once

#include <functional>
#include <vector>

#include "detector_double.h"
#include "physics/collide/shapes/primitive.h"

namespace phys_test {

class ScriptedDetector : public DetectorDouble {
 public:
  struct Answer {
    bool interpenetrating = false;
    std::vector<float> contactDistances;  // m
  };
  using Script = std::function<Answer(float stepPosition)>;

  ScriptedDetector(float tolerance, Phys::RigidBody* mover, Phys::RigidBody* partner, Script script)
      : DetectorDouble(tolerance), m_mover(mover), m_partner(partner), m_script(std::move(script)) {}

  void collide(bool) override {
    ++collideCalls;
    thresholdsAtCollide.push_back(m_threshold);
    answer(m_interpenetrations, m_contacts);
  }
  void collideSet(const std::vector<Phys::RigidBody*>& bodies, std::vector<Phys::CollidablePair>& pairs,
                  std::vector<Phys::CollisionDetails>& contacts, std::vector<Phys::CollidablePair>&) override {
    ++collideSetCalls;
    const bool involved = std::find(bodies.begin(), bodies.end(), m_mover) != bodies.end() ||
                          std::find(bodies.begin(), bodies.end(), m_partner) != bodies.end();
    if (involved) answer(pairs, contacts);
  }
  void collidePair(Phys::RigidBody*, Phys::RigidBody*, bool& interpenetrating,
                   std::vector<Phys::CollisionDetails>& contacts) override {
    ++collidePairCalls;
    std::vector<Phys::CollidablePair> pairs;
    answer(pairs, contacts);
    interpenetrating = !pairs.empty();
  }

  Phys::CollidablePair pair() const {
    return Phys::CollidablePair{m_mover->m_primitives[0], m_partner->m_primitives[0]};
  }

  Phys::RigidBody* m_mover;
  Phys::RigidBody* m_partner;
  Script m_script;

  int collideCalls = 0;
  int collideSetCalls = 0;
  int collidePairCalls = 0;
  std::vector<float> thresholdsAtCollide;

 private:
  void answer(std::vector<Phys::CollidablePair>& pairs, std::vector<Phys::CollisionDetails>& contacts) const {
    const Answer a = m_script(m_mover->m_stepPosition);
    if (a.interpenetrating) pairs.push_back(pair());
    for (float d : a.contactDistances) {
      Phys::CollisionDetails c;
      c.m_objectA = pair().objectA;
      c.m_objectB = pair().objectB;
      c.m_contact.m_normal = Phys::Vector3(0.0f, 1.0f, 0.0f);
      c.m_contact.m_distance = d;
      contacts.push_back(c);
    }
  }
};

}  // namespace phys_test
