// Dirt effects on the loop world: dust by surface and performance level, its
// amount by speed, its colour from the ground, mud clods, crash dust, and the
// particle list they go to.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/model/random.h"
#include "game/particles/particle_system.h"
#include "tests/game/bike/loop_world.h"
#include "tests/game/model/console_capture.h"

namespace {

using loop_world::LoopWorld;

// The bit in gameOptions.gameOptions that lets dust through; the tests clear it to check that no
// particles appear without it.
constexpr int32_t kParticles = 0x10000;

// A bike on the start straight, in a state where the emit methods can be called directly without
// running the simulation. The constructor sets the performance level, the particle option and the
// random sequence each time, so a test may change them without upsetting the next Dirt.
struct Dirt {
  explicit Dirt(bool cpu = false) {
    bike = w.addBike({.cpu = cpu});
    LoopWorld::placeAt(bike, 1000);
    CQmGame::performance = PERFORMANCE_VERY_FAST;
    gameOptions.gameOptions |= kParticles;
    ResetRandom();
    // Has to come after placeAt, because ride copies the bike's position into bikePos.
    ride(25.0f);
  }
  // The particle system is a global that outlives the fixture, so it is deleted here to give the
  // next test an empty list.
  ~Dirt() {
    delete CParticleSystem::instance;
    ResetRandom();
  }
  // The bike rolling along the start straight (+z) at v m/s, back wheel down.
  void ride(float v) {
    bike->bikePos = bike->position;
    bike->linearVelocity = qmVector3d(0, 0, v);
    bike->linearVelocityMag = bike->forwardVelocityMag = v;
    // Each call puts the back wheel on the ground again, so a test that wants it raised must set
    // this distance after ride, not before.
    bike->distToGround[1] = 0.0f;
    bike->heightAtWheel[1] = loop_world::kGroundY;
    bike->wheelInfo[1].m_isInContact = 1;
  }
  // A particle of another type becomes a null entry instead of being left out, so the size still
  // matches the whole list and callers can check for null.
  std::vector<CQuadParticle*> quads() const {
    std::vector<CQuadParticle*> out;
    if (CParticleSystem::instance == nullptr) return out;
    for (CParticle* p : CParticleSystem::instance->usedParticles()) out.push_back(dynamic_cast<CQuadParticle*>(p));
    return out;
  }
  size_t count() const { return CParticleSystem::instance ? CParticleSystem::instance->usedParticles().size() : 0; }
  // Drops the whole system, not just its particles; the next emission creates a new one. Counters
  // and colour filters live on the bike and survive this.
  void clear() const { delete CParticleSystem::instance; }

  LoopWorld w;
  PhysBike* bike;
};

TEST(Dust, TemplatesBySurfaceAndPerformanceInThrees) {
  struct Case {
    int performance;
    uint32_t terrain;
    float size, expand;
    uint32_t duration;
    int8_t alphaRate;
  } cases[] = {
      {0, hardpack, 50, 0.05f, 40, -1}, {1, hardpack, 50, 0.05f, 30, -2}, {2, hardpack, 50, 0.05f, 20, -3},
      {0, sand, 70, 0.28f, 40, -1},     {0, oil, 20, 0.185f, 40, -1},     {0, grass, 40, 0.33f, 40, -1},
  };
  Dirt d;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.performance << " " << c.terrain);
    d.clear();
    CQmGame::performance = c.performance;
    d.bike->terrainType = c.terrain;
    // A single call may add nothing, since the amount due builds up as a fraction on the bike, so
    // several calls are made before looking.
    for (int k = 0; k < 10; ++k) d.bike->emitParticleTrail();
    const std::vector<CQuadParticle*> q = d.quads();
    ASSERT_GT(q.size(), 0u);
    EXPECT_EQ(q.size() % 3, 0u);
    for (CQuadParticle* p : q) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->type, QUAD_PARTICLE);
      EXPECT_EQ(p->state, ALIVE_PARTICLE);
      EXPECT_EQ(p->flags, 60u);
      EXPECT_EQ(p->size.x, c.size);
      EXPECT_EQ(p->size.y, 0.0f);
      EXPECT_EQ(p->size.z, c.size);
      EXPECT_EQ(p->expand, c.expand);
      EXPECT_EQ(p->duration, c.duration);
      EXPECT_EQ(p->color.a, 128);
      EXPECT_EQ(p->colorRate.a, c.alphaRate);
      EXPECT_EQ(p->gravity, 0.0f);
      EXPECT_EQ(p->time, 0.0f);
      // The bike rides towards +z, so behind it means a smaller z; the 100 units of slack are one
      // metre.
      EXPECT_LT(p->pos.z, d.bike->position.z + 100) << "laid behind the bike";
    }
  }
  // Past level 2 the template's own duration (0) stays, and fades at rate 0.
  d.clear();
  CQmGame::performance = PERFORMANCE_SLOW;
  // Called directly because riding at this level raises no dust through the normal update. The
  // counter is passed by address so that the amount due carries over to the second call.
  d.bike->emitDust(d.bike->position, &d.bike->numBackDustParticles, 4.0f);
  d.bike->emitDust(d.bike->position, &d.bike->numBackDustParticles, 4.0f);
  ASSERT_GT(d.count(), 0u);
  EXPECT_EQ(d.quads()[0]->duration, 0u);
  EXPECT_EQ(d.quads()[0]->colorRate.a, 0);
}

TEST(Dust, NoneSlowWithoutTheOptionOrAtPerformanceThree) {
  Dirt d;
  // Just under 5 km/h, as 5 / 3.6 = 1.3889 m/s.
  d.ride(1.3888f);
  for (int k = 0; k < 20; ++k) d.bike->emitParticleTrail();
  EXPECT_EQ(d.count(), 0u) << "too slow";
  // Fast enough for dust again, so the missing option is the only thing left that can stop it.
  d.ride(20.0f);
  gameOptions.gameOptions &= ~kParticles;
  for (int k = 0; k < 20; ++k) d.bike->emitParticleTrail();
  EXPECT_EQ(d.count(), 0u) << "particles switched off";
  gameOptions.gameOptions |= kParticles;
  // The same bike and speed with the option back on do raise dust, which shows that the zero above
  // came from the option.
  for (int k = 0; k < 10; ++k) d.bike->emitParticleTrail();
  EXPECT_GT(d.count(), 0u);
}

TEST(Dust, RidingThroughTheUpdateNoneAtPerformanceThree) {
  Dirt r;
  r.w.startAt(r.bike, 1000);
  r.clear();
  CQmGame::performance = PERFORMANCE_SLOW;
  r.w.rig.ride(150, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(255));
  EXPECT_EQ(r.count(), 0u);
  // The bike is already moving after the first 150 updates, so the level is the only thing changed
  // before dust is expected.
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  r.w.rig.ride(60, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(255));
  EXPECT_GT(r.count(), 0u);
}

TEST(Dust, AmountGrowsWithSpeedUpToFifty) {
  // A new Dirt for each speed restarts the random sequence and the bike's dust counter, so the
  // counts differ by speed alone.
  auto emittedAt = [](float v) {
    Dirt d;
    d.ride(v);
    for (int k = 0; k < 40; ++k) d.bike->emitParticleTrail();
    return static_cast<int>(d.count());
  };
  const int at25 = emittedAt(25.0f), at50 = emittedAt(50.0f), at60 = emittedAt(60.0f);
  EXPECT_EQ(at50, at60);
  EXPECT_GT(at50, 0);
  // Half the speed gives half the dust; since dust comes in threes, the tolerance of 3 is one
  // group.
  EXPECT_NEAR(at25, at50 / 2, 3);
}

// The filter starts from black: each call pulls the dust a tenth of the way
// to the ground's colour, a landing jumps there at once.
TEST(Dust, ColourDriftsToTheGroundAndJumpsOnALanding) {
  Dirt d;
  const float ground = 164.7526f;  // (200, 100, 50) as the ground reader gives it
  std::vector<int> reds;
  for (int k = 0; k < 3; ++k) {
    // Only the particles go; the filter stays on the bike, so the drift continues from round to
    // round.
    d.clear();
    d.bike->emitDust(d.bike->position, &d.bike->numBackDustParticles, 4.0f);
    reds.push_back(d.bike->particalFilterR.lo0);
  }
  // The first call still reads 0. The next adds 0.1045 * 164.75 = 17.2, and the third adds 0.1045
  // * (164.75 - 17.2) = 15.4, giving 32.6; storing them as int cuts off the fractions.
  EXPECT_EQ(reds, (std::vector<int>{0, 17, 32}));
  EXPECT_EQ(int(kSinPiOver30 * ground), 17);

  d.bike->flags |= bikeFlagBit(BIKE_LAND);
  d.bike->numBackDustParticles = 1.0f;  // so this call emits
  d.clear();
  d.bike->emitDust(d.bike->position, &d.bike->numBackDustParticles, 4.0f);
  ASSERT_GT(d.count(), 0u);
  // The full ground colour, where one more drift step from 32.6 would have given only about 46.
  EXPECT_EQ(d.quads()[0]->color.r, 164);
  EXPECT_EQ(d.quads()[0]->color.g, 82);
  EXPECT_EQ(d.quads()[0]->color.b, 41);

  // Over the black patch the colour drifts back down.
  d.bike->flags = 0;
  // The landing flag is cleared before this move, otherwise the colour would jump to black instead
  // of drifting.
  d.bike->position =
      qmVector3d(float(loop_world::kBlackPatch.cx()), loop_world::kGroundY, float(loop_world::kBlackPatch.cz()));
  d.bike->emitDust(d.bike->position, &d.bike->numBackDustParticles, 4.0f);
  d.bike->emitDust(d.bike->position, &d.bike->numBackDustParticles, 4.0f);
  EXPECT_LT(d.bike->particalFilterR.lo0, ground);
}

TEST(Mud, OneClodPerUpdateFromASlidingComputerRider) {
  Dirt cpu(true);
  // Exactly the lowest speed that throws clods; 9.9 m/s further down throws none.
  cpu.ride(10.0f);
  cpu.bike->terrainType = loam;
  cpu.bike->flags = bikeFlagBit(BIKE_POWERSLIDE_LEFT);
  cpu.bike->distToGround[1] = 50.0f;  // no dust: only the clods
  for (int k = 1; k <= 5; ++k) {
    cpu.bike->emitParticleTrail();
    ASSERT_EQ(cpu.count(), size_t(k));
  }
  for (CQuadParticle* p : cpu.quads()) {
    EXPECT_EQ(p->flags, 15u);
    EXPECT_EQ(p->duration, 40u);
    EXPECT_EQ(p->gravity, 0.5f);
    EXPECT_EQ(p->time, 10.0f);
    EXPECT_EQ(p->color.a, 128);
    EXPECT_EQ(p->colorRate.a, -3);
    EXPECT_GE(p->size.x, 4.0f);
    EXPECT_LE(p->size.x, 7.0f);
    // y grows downward, so a negative velocity is upward and the positive gravity brings the clod
    // back down.
    EXPECT_LE(p->vel.y, 0.0f) << "thrown up";
  }
  // One whole clod leaves per call, so no remainder is carried over.
  EXPECT_EQ(cpu.bike->numMudParticles, 0.0f);

  cpu.clear();
  // The slide flag and the terrain are still set from above, so only the speed can be the reason
  // for no clods.
  cpu.ride(9.9f);
  cpu.bike->distToGround[1] = 50.0f;
  cpu.bike->emitParticleTrail();
  EXPECT_EQ(cpu.count(), 0u) << "too slow";
  cpu.ride(20.0f);
  cpu.bike->distToGround[1] = 50.0f;
  cpu.bike->flags = 0;
  cpu.bike->emitParticleTrail();
  EXPECT_EQ(cpu.count(), 0u) << "riding straight";
}

TEST(Mud, NeverFromAHumanRider) {
  Dirt human;
  human.ride(20.0f);
  human.bike->flags = bikeFlagBit(BIKE_POWERSLIDE_LEFT);
  for (int k = 0; k < 10; ++k) human.bike->emitParticleTrail();
  // Makes sure the loop below has particles to check; the flags value 60 marks dust, 15 a clod.
  EXPECT_GT(human.count(), 0u) << "dust";
  for (CQuadParticle* p : human.quads()) EXPECT_EQ(p->flags, 60u) << "no clods";
}

TEST(Dust, ASlidingCrashRaisesDustAtItsGroundedCornersOnly) {
  Dirt cpu(true);
  cpu.ride(20.0f);
  cpu.bike->flags = bikeFlagBit(BIKE_POWERSLIDE_LEFT);
  cpu.bike->crashMoving = 1;
  const float x0 = cpu.bike->position.x, z0 = cpu.bike->position.z;
  // The corners lie 1000 units apart, so a tolerance of 200 can match only one of them. Corner 0
  // is at the bike's own x, so ordinary back wheel dust would fail the check too.
  for (int c = 0; c < 4; ++c) cpu.bike->crashCorner[c] = qmVector3d(x0 + 1000.0f * c, 0, z0);
  cpu.bike->crashCornerOnGround[1] = 1;
  for (int k = 0; k < 10; ++k) cpu.bike->emitParticleTrail();
  ASSERT_GT(cpu.count(), 0u);
  for (CQuadParticle* p : cpu.quads()) {
    EXPECT_EQ(p->flags, 60u) << "dust, no clods";
    EXPECT_NEAR(p->pos.x, x0 + 1000.0f, 200.0f) << "at corner 1 only";
  }
}

TEST(ParticleSystem, CopiesPerViewIntoThePoolDropsWhenFullAndSkipsShapelessTemplates) {
  CParticleSystem* system = CParticleSystem::getInstance();
  EXPECT_EQ(CParticleSystem::getInstance(), system);
  // Set up before anything is emitted, so that a message about dropped particles would be caught.
  ConsoleCapture console;
  CQuadParticle quad;
  quad.pos = qmVector3d(1, 2, 3);
  quad.size = qmVector3d(5, 0, 5);
  // With two views, one call stores two copies, numbered 0 and 1 by viewIndex.
  system->views = 2;
  system->emitParticle(&quad);
  ASSERT_EQ(system->usedParticles().size(), 2u);
  for (uint32_t v = 0; v < 2; ++v) {
    const auto* copy = dynamic_cast<CQuadParticle*>(system->usedParticles()[v]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->viewIndex, v);
    EXPECT_EQ(copy->state, ALIVE_PARTICLE);
    EXPECT_EQ(copy->size.x, 5.0f);
    EXPECT_EQ(copy->pos.z, 3.0f);
  }
  CParticle none;
  system->emitParticle(&none);
  system->emitParticle(nullptr);
  CLineParticle line;
  system->emitParticle(&line);
  // The two quads plus one line copy per view; the plain CParticle and the null pointer add
  // nothing.
  EXPECT_EQ(system->usedParticles().size(), 4u);

  // A quad block and a line block leave no room for another block under 150: the quads stop at 100.
  system->views = 1;
  system->maxParticleNum = 150;
  // Two quads are already stored, so 98 of these 200 fit and the other 102 are dropped. With the
  // two lines that makes 102 in the list.
  for (int k = 0; k < 200; ++k) system->emitParticle(&quad);
  EXPECT_EQ(system->usedParticles().size(), 102u);
  EXPECT_EQ(system->block.size(), 2u);
  EXPECT_TRUE(ConsoleCapture::text().empty());  // dropped silently
  delete system;
  // Deleting the system also resets the global pointer, which the Dirt helpers rely on when they
  // test it for null.
  EXPECT_EQ(CParticleSystem::instance, nullptr);
}

}  // namespace
