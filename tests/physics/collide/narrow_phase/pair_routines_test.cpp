// Phys::PairRoutines on their own, without a detector: the outcome rule, the
// routines' own tolerance and the cache lines they keep for a pair.
#include "physics/collide/narrow_phase/pair_routines.h"

#include <gtest/gtest.h>

#include "rigs/physics/collide_bodies.h"
#include "physics/collide/shapes/cx_implicit_primitive.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"

namespace {

using Phys::Vector3;
using phys_test::CollideScene;

// The three output lists a routine appends to, in the order it takes them. Each case below starts
// a new one, so a size read afterwards counts the entries of one call only.
struct Lists {
  Phys::PairRoutines::Pairs interpenetrations;
  Phys::PairRoutines::Pairs phantoms;
  Phys::PairRoutines::Contacts contacts;
};

TEST(PhysPairRoutinesAlone, OutcomeListsOverlapsAndAllowsContactsBelowTheTolerance) {
  struct Case {
    float d;
    bool phantom;
    bool contact;
    int interpenetrations, phantoms;
  };
  // Below zero the pair overlaps and goes to one list, phantom or not. A distance of exactly 0 is
  // still a contact, while 0.3, equal to the tolerance, is none: the contact range is 0 <= d <
  // 0.3.
  const Case cases[] = {{-0.01f, false, false, 1, 0}, {-0.01f, true, false, 0, 1}, {0.0f, false, true, 0, 0},
                        {0.29f, false, true, 0, 0},   {0.29f, true, false, 0, 0},  {0.3f, false, false, 0, 0}};
  // Bare collidables are enough here: the distance is handed in, so no shape has to be measured.
  Phys::Collidable a(Phys::CD_CXIMPLICIT, nullptr);
  Phys::Collidable b(Phys::CD_CXIMPLICIT, nullptr);
  const Phys::PairRoutines routines(0.3f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << (c.phantom ? " phantom" : ""));
    // Only b carries the flag. One phantom of the two is enough to move an overlap to the phantom
    // list and to suppress the contact at 0.29.
    b.m_isPhantom = c.phantom ? 1 : 0;
    Lists l;
    EXPECT_EQ(routines.outcome(c.d, &a, &b, l.interpenetrations, l.phantoms), c.contact);
    EXPECT_EQ(static_cast<int>(l.interpenetrations.size()), c.interpenetrations);
    EXPECT_EQ(static_cast<int>(l.phantoms.size()), c.phantoms);
    if (!l.interpenetrations.empty()) {
      // The pair is listed in argument order, a first.
      EXPECT_EQ(l.interpenetrations[0].objectA, &a);
    }
  }
}

TEST(PhysPairRoutinesAlone, EachOwnerMeasuresWithItsOwnTolerance) {
  CollideScene scene;  // its detector's tolerance (0.2) plays no part
  Phys::RigidBody* b = scene.sphere(1.0f, 1.0f, Vector3(0, 0, 0));
  Phys::RigidBody* a = scene.sphere(1.0f, 1.0f, Vector3(2.5f, 0, 0));  // 0.5 apart
  auto* pa = static_cast<Phys::CXImplicitPrimitive*>(scene.c(a));
  auto* pb = static_cast<Phys::CXImplicitPrimitive*>(scene.c(b));
  // The centres are 2.5 apart and the radii sum to 2, so the gap of 0.5 lies between the two
  // tolerances: 0.4 must report nothing and 0.6 one contact.
  for (const float tolerance : {0.4f, 0.6f}) {
    Phys::PairRoutines routines(tolerance);
    Lists l;
    routines.CXImplicitCXImplicit(pa, pb, l.interpenetrations, l.phantoms, l.contacts);
    ASSERT_EQ(l.contacts.size(), tolerance > 0.5f ? 1u : 0u) << tolerance;
    if (!l.contacts.empty()) {
      EXPECT_NEAR(l.contacts[0].m_contact.m_distance, 0.5f, 1e-5f);
      EXPECT_NEAR(l.contacts[0].m_contact.m_normal.x, 1.0f, 1e-5f);  // from B towards A
    }
  }
}

TEST(PhysPairRoutinesAlone, ABoxOnAPlaneKeepsItsPointsInThePairsLine) {
  CollideScene scene;
  Phys::RigidBody* ground = scene.plane(Vector3(0, 1, 0), 0.0f);
  // The half height of 0.5 under a centre at 0.55 leaves the bottom face at 0.05, within the
  // tolerance of 0.2.
  Phys::RigidBody* box = scene.box(Vector3(0.5f, 0.5f, 0.5f), 1.0f, Vector3(0, 0.55f, 0));
  auto* mesh = static_cast<Phys::GeometricPrimitive*>(scene.c(box));
  auto* plane = static_cast<Phys::PlanarPrimitive*>(scene.c(ground));
  Phys::PairRoutines routines(0.2f);
  Lists l;
  routines.CXGeometricImplicit(mesh, plane, l.interpenetrations, l.phantoms, l.contacts);
  EXPECT_TRUE(l.interpenetrations.empty());
  // One closest corner, 0.05 above the plane, normal from the plane up.
  ASSERT_EQ(l.contacts.size(), 1u);
  EXPECT_NEAR(l.contacts[0].m_contact.m_distance, 0.05f, 1e-4f);
  EXPECT_NEAR(l.contacts[0].m_contact.m_normal.y, 1.0f, 1e-5f);
  // The step is advanced before the lookup, so a hit shows that the line outlives the step in
  // which it was written.
  routines.newStep();
  bool hit = false;
  Phys::ManifoldCache* line = routines.m_manifoldCacheManager.fetch(hit, Phys::CollidablePair{mesh, plane}.getKey());
  EXPECT_TRUE(hit);
  EXPECT_EQ(line->m_points.size(), 1u);  // kept for the next pass's persistent points
  // A routine that owns no line for the pair (a fresh owner) starts it anew.
  Phys::PairRoutines fresh(0.2f);
  // The same key misses here because lines belong to one PairRoutines object and are not shared
  // between owners.
  fresh.m_manifoldCacheManager.fetch(hit, Phys::CollidablePair{mesh, plane}.getKey());
  EXPECT_FALSE(hit);
}

}  // namespace
