// A dense pile of cubes and spheres stepped 300 times in the game's set-up:
// every step's contact list (pairs, points, normals, distances, in order),
// every body's position and rotation and which bodies sleep must come out bit
// for bit as recorded. The pile packs bodies closer than their size, so the
// step's interpenetration repair, its set queries and the pair caches all run.
// The detector's reuse of narrow-phase answers (pair_memo.h) must change
// nothing: every pile runs with it and without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "rigs/physics/mesh_builders.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "rigs/physics/world_fixture.h"

namespace {

// FNV-1a over the bytes of what a step leaves.
struct Digest {
  uint64_t value = 1469598103934665603ull;
  void add(const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      value ^= static_cast<const unsigned char*>(data)[i];
      value *= 1099511628211ull;
    }
  }
  void add(float f) { add(&f, sizeof f); }
  void add(uint32_t v) { add(&v, sizeof v); }
  void add(const Phys::Vector3& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
};

struct PileRun {
  uint64_t contacts = 0;  // every step's contact list
  uint64_t bodies = 0;    // every step's positions, rotations and sleepers
  int sleepersAtEnd = 0;
  int contactsAtEnd = 0;
};

// `columns` x `columns` bodies a layer, `layers` layers, `spacing` apart (less
// than the bodies' size: they start interpenetrating), jittered by up to 0.1;
// even ones unit cubes, odd ones spheres of radius 0.5, on a fixed plane.
PileRun runPile(int columns, int layers, float spacing, int steps, bool reuseAnswers, uint32_t seed = 2002u) {
  phys_test::GameWorld game;
  static_cast<Phys::CollisionDetector&>(game.detector()).getInternal()->m_reuseNarrowPhase = reuseAnswers;
  Phys::Vector3 g(0.0f, -9.8f, 0.0f);
  g.w = 1.0f;
  game.subspace().setGravity(g);
  auto cube = phys_test::makeCentredBox(1.0f, 1.0f, 1.0f);

  std::vector<Phys::RigidBody*> bodies;
  std::map<const Phys::Entity*, uint32_t> numberOf;
  Phys::RigidBody* ground = phys_test::newPlaneBody(Phys::Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  ground->m_friction = 0.5f;
  ground->m_restitution = 0.2f;
  game.toolkit.addRigidBody(ground, Phys::Vector3(), Phys::Quaternion());
  numberOf[ground] = 0;
  Phys::QuickRandom random(seed);
  for (int i = 0; i < columns * columns * layers; ++i) {
    const int layer = i / (columns * columns);
    const int row = (i / columns) % columns;
    const int col = i % columns;
    auto* body = new Phys::RigidBody();
    if (i % 2 == 0) {
      Phys::GeometricPrimitiveBlueprint bp;
      bp.m_geometry = cube.get();
      bp.m_mass = 1.0f;
      bp.m_isConvex = 1;
      body->addPrimitive(bp);
    } else {
      Phys::SphericalPrimitiveBlueprint bp;
      bp.m_radius = 0.5f;
      bp.m_mass = 1.0f;
      body->addPrimitive(bp);
    }
    body->m_friction = 0.5f;
    body->m_restitution = 0.2f;
    const float jx = 0.2f * random.nextUnit() - 0.1f;
    const float jy = 0.2f * random.nextUnit() - 0.1f;
    const float jz = 0.2f * random.nextUnit() - 0.1f;
    game.toolkit.addRigidBody(
        body,
        Phys::Vector3(spacing * static_cast<float>(col) + jx, 0.6f + spacing * static_cast<float>(layer) + jy,
                      spacing * static_cast<float>(row) + jz),
        Phys::Quaternion());
    numberOf[body] = static_cast<uint32_t>(bodies.size() + 1);
    bodies.push_back(body);
  }

  PileRun run;
  Digest contacts;
  Digest state;
  for (int k = 1; k <= steps; ++k) {
    game.world().stepTo(static_cast<float>(k) / 60.0f, 1);
    const std::vector<Phys::CollisionDetails>& list = game.detector().getRRCollisionList();
    contacts.add(static_cast<uint32_t>(list.size()));
    for (const Phys::CollisionDetails& c : list) {
      contacts.add(numberOf.at(c.m_objectA->m_entity));
      contacts.add(numberOf.at(c.m_objectB->m_entity));
      contacts.add(c.m_contact.m_normal);
      contacts.add(c.m_contact.m_position);
      contacts.add(c.m_contact.m_distance);
      contacts.add(c.m_contact.m_pointA);
      contacts.add(c.m_contact.m_pointB);
    }
    for (const Phys::RigidBody* b : bodies) {
      state.add(b->m_position);
      state.add(b->m_rotation.m_real);
      state.add(b->m_rotation.m_imag);
      state.add(static_cast<uint32_t>(b->isActive()));
    }
    run.contactsAtEnd = static_cast<int>(list.size());
  }
  for (const Phys::RigidBody* b : bodies) run.sleepersAtEnd += b->isActive() ? 0 : 1;
  run.contacts = contacts.value;
  run.bodies = state.value;
  return run;
}

TEST(PhysPileRepeat, ThreeHundredStepsOfAPileComeOutAsRecorded) {
  for (const bool reuse : {true, false}) {
    SCOPED_TRACE(reuse ? "answers reused" : "every query run");
    const PileRun run = runPile(5, 4, 0.95f, 300, reuse);
    EXPECT_EQ(run.contacts, 0x6e81e6e21fca55aeull) << std::hex << run.contacts;
    EXPECT_EQ(run.bodies, 0xe62ff6670b02d2afull) << std::hex << run.bodies;
    EXPECT_EQ(run.sleepersAtEnd, 10);
    EXPECT_EQ(run.contactsAtEnd, 214);
  }
}

// Other seeded piles, taller or denser: every step's contacts and
// bodies the same with the reused answers as with every query run.
TEST(PhysPileRepeat, ReusedNarrowPhaseAnswersChangeNoContactOnSeededPiles) {
  struct Scene {
    int columns, layers;
    float spacing;
    int steps;
    uint32_t seed;
  };
  for (const Scene& s : {Scene{5, 4, 0.95f, 150, 7u}, Scene{6, 3, 0.9f, 150, 31u}, Scene{3, 8, 0.9f, 150, 99u}}) {
    SCOPED_TRACE(testing::Message() << s.columns << "x" << s.columns << "x" << s.layers << " seed " << s.seed);
    const PileRun plain = runPile(s.columns, s.layers, s.spacing, s.steps, false, s.seed);
    const PileRun reused = runPile(s.columns, s.layers, s.spacing, s.steps, true, s.seed);
    EXPECT_EQ(reused.contacts, plain.contacts);
    EXPECT_EQ(reused.bodies, plain.bodies);
    EXPECT_EQ(reused.sleepersAtEnd, plain.sleepersAtEnd);
    EXPECT_EQ(reused.contactsAtEnd, plain.contactsAtEnd);
  }
}

}  // namespace
