// Phys::Collidable (see collidable.h).
#include "physics/collide/shapes/collidable.h"

namespace Phys {

uint32_t Collidable::m_nextFreeID = 0;

Collidable::Collidable(CDType type, Entity* entity)
    : m_type(type),
      m_entity(entity),
      m_AABB(),
      m_centre(),
      m_ID(m_nextFreeID++),
      m_collisionGroups(0),
      m_isPhantom(0) {}

// Runs after the destructors of derived classes, so GeometricPrimitive and CXImplicitPrimitive
// have already sent their own GOING_AWAY when this one goes out.
Collidable::~Collidable() { notifyDependants(GOING_AWAY); }

bool Collidable::intersectionTest(SegmentTest&) const { return false; }

}  // namespace Phys
