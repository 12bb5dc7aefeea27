// Phys::IntersectionSolver (see intersection_solver.h).
#include "physics/collide/queries/intersection_solver.h"

#include <algorithm>

#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/entity_collection.h"
#include "physics/dynamics/entity_type.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

namespace {

// Comparisons are inclusive, so boxes that only touch overlap. An axis-aligned segment, whose box
// has no thickness, can therefore still meet a primitive.
bool boxesOverlap(const AABB& a, const AABB& b) {
  return a.m_min.x <= b.m_max.x && b.m_min.x <= a.m_max.x && a.m_min.y <= b.m_max.y && b.m_min.y <= a.m_max.y &&
         a.m_min.z <= b.m_max.z && b.m_min.z <= a.m_max.z;
}

}  // namespace

IntersectionSolver::~IntersectionSolver() {
  // Both calls belong in this destructor: once it ends, m_rigid_bodies is gone and virtual calls
  // no longer reach this class's getReference and getNumReferences.
  notifyDependants(GOING_AWAY);
  destroyReferences();
}

void IntersectionSolver::addBodiesFromSubspace(Subspace* subspace, bool fixedOnly) {
  if (subspace == nullptr) return;
  for (int c = 0; c < subspace->getNumEntityCollections(); ++c) {
    const EntityCollection* collection = subspace->getEntityCollection(c);
    if (collection == nullptr || collection->m_type != RIGIDBODY) continue;
    for (Entity* e : collection->m_entities) {
      if (fixedOnly && !e->isFixed()) continue;
      auto* body = static_cast<RigidBody*>(e);
      const int id = static_cast<int>(m_rigid_bodies.size());
      // The id is the index the body is about to take. It goes stale when an earlier entry is
      // erased (with three bodies, losing the first moves id 2 to index 1), so onNotify ignores it
      // and matches by pointer.
      if (!body->checkCycle(this)) body->m_dependants.emplace_back(id, this);
      m_rigid_bodies.push_back(body);
    }
  }
}

bool IntersectionSolver::solveSingleTest(SegmentTest& test) {
  bool hit = false;
  for (RigidBody* body : m_rigid_bodies)
    for (Primitive* p : body->m_primitives) {
      // The call stands left of || so that it runs even after a hit. With the operands swapped, a
      // hit at 8 m would keep a later primitive from offering one at 3 m.
      hit = p->intersectionTest(test) || hit;
      if (test.m_isFinished != 0) return hit;
    }
  return hit;
}

bool IntersectionSolver::solveGroupTest(GroupSegmentTest& group) {
  bool hit = false;
  bool finished = false;
  for (std::size_t b = 0; b < m_rigid_bodies.size() && !finished; ++b) {
    const RigidBody* body = m_rigid_bodies[b];
    for (std::size_t i = 0; i < body->m_primitives.size() && !finished; ++i) {
      const Primitive* p = body->m_primitives[i];
      if (!boxesOverlap(p->m_AABB, group.m_AABB)) continue;
      for (SegmentTest* test : group.m_tests) hit = p->intersectionTest(*test) || hit;
      auto& active = group.m_active_tests;
      while (!active.empty() && active.front()->m_isFinished != 0) active.erase(active.begin());
      if (active.empty()) finished = true;
      // Hits may have shortened segments, so the box is rebuilt before the next primitive is
      // checked against it. This also drops finished tests queued behind a running one, which the
      // loop above leaves.
      group.updateAABB();
    }
  }
  return hit;
}

int IntersectionSolver::getNumReferences() const { return static_cast<int>(m_rigid_bodies.size()); }

ReferenceObject* IntersectionSolver::getReference(int i) const {
  if (i < 0 || i >= getNumReferences()) return nullptr;
  return m_rigid_bodies[static_cast<std::size_t>(i)];
}

int IntersectionSolver::onNotify(ReferenceObject* object, int, Message message) {
  if (message != GOING_AWAY) return 0;
  object->removeAllDependancy(this);
  // The remaining bodies keep their relative order, and so the order in which queries visit them.
  m_rigid_bodies.erase(
      std::remove_if(m_rigid_bodies.begin(), m_rigid_bodies.end(),
                     [object](const RigidBody* body) { return static_cast<const ReferenceObject*>(body) == object; }),
      m_rigid_bodies.end());
  return 0;
}

}  // namespace Phys
