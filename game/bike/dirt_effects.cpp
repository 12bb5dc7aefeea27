// Dirt effects: dust behind the back wheel in the ground's colour, mud clods
// thrown by computer riders' bikes, and dust at the corners of a bike sliding
// in a crash. The particles go to the race's particle system as templates.
#include <cmath>
#include <cstdint>

#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/model/random.h"
#include "game/particles/particle_system.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/world/world_model.h"

using namespace bike_math;

namespace {

// Dust per surface class: the size base S and the expansion E.
struct DustKind {
  // Signed because emitDust subtracts 20 from it: a size of 10 starts the spread range at -10.
  int32_t size;
  float expand;
};
// Eight rows to match the & 7 in emitDust, which keeps the index inside the table.
constexpr DustKind kDust[8] = {{40, 0.05f}, {30, 0.185f}, {50, 0.185f}, {50, 0.185f},
                               {60, 0.28f}, {30, 0.33f},  {50, 0.185f}, {10, 0.185f}};

constexpr float kDustMinSpeed = 1.3888888f;
constexpr int32_t kParticleOptionBit = 0x10000;

// The negated test sends NaN to 0 along with zero and negatives; casting a float outside the
// byte's range would be undefined. Fractions are cut off: 127.9 gives 127.
uint8_t toByte(float c) {
  if (!(c > 0.0f)) return 0;
  return c >= 255.0f ? 255 : static_cast<uint8_t>(c);
}

}  // namespace

void PhysBike::emitParticleTrail() {
  if (CQmGame::gameOptions == nullptr || (CQmGame::gameOptions->gameOptions & kParticleOptionBit) == 0) return;
  // World y points down, so subtracting 15 lifts the point above the ground.
  const qmVector3d back(bikePos.x, heightAtWheel[1] - 15.0f, bikePos.z);
  if (distToGround[1] < 20.0f && linearVelocityMag > kDustMinSpeed && !crashMoving)
    emitDust(back, &numBackDustParticles, 4.0f);
  movingForward = forwardVelocityMag >= 0.0f ? 1 : 0;
  if (wheelDown(1) && movingForward && !crashMoving) emitMud(back);
  if (crashMoving) {
    // The corners are stored lowest first, so these are the four lowest. They share one running
    // count, and the halved rate halves the spacing used behind the wheel.
    for (int c = 0; c < 4; ++c) {
      if (!crashCornerOnGround[c]) continue;
      emitDust(qmVector3d(crashCorner[c].x, heightAtWheel[1] - 20.0f, crashCorner[c].z), &numBackDustParticles, 2.0f);
    }
  }
}

// Lays dust by distance ridden, not per call: *count gains the distance covered in 1/60 s divided
// by a random spacing r, and the fraction left over waits for the next call. At 30 m/s that is 50
// units; with r = 60 the count grows by about 0.83.
void PhysBike::emitDust(qmVector3d at, float* count, float rate) {
  const DustKind kind = kDust[getTerrainParticleType(terrainType) & 7];
  const int32_t S = kind.size;

  // The ground's colour at the back wheel, jumping to it on a landing and drifting towards it otherwise.
  qmVector3d sample(0.0f, 0.0f, 0.0f);
  if (CWorldModel* world = currentWorldModel())
    sample = world->getLocationPixelColor(position + upDir * getBackWheelSuspensionCompression());
  if ((flags & bikeFlagBit(BIKE_LAND)) != 0) {
    particalFilterR.reset(sample.x, 0.0f);
    particalFilterG.reset(sample.y, 0.0f);
    particalFilterB.reset(sample.z, 0.0f);
  } else {
    particalFilterR.step(sample.x);
    particalFilterG.step(sample.y);
    particalFilterB.step(sample.z);
  }

  CQuadParticle dust;
  dust.flags = 60;
  dust.time = 0.0f;
  dust.gravity = 0.0f;
  dust.texID = dustTexID;
  dust.size = qmVector3d(float(S + 10), 0.0f, float(S + 10));
  dust.expand = kind.expand;
  switch (CQmGame::performance) {
    case PERFORMANCE_VERY_FAST:
      dust.duration = 40;
      break;
    case PERFORMANCE_FAST:
      dust.duration = 30;
      break;
    case PERFORMANCE_NORMAL:
      dust.duration = 20;
      break;
    default:
      break;  // the template's own (0): such dust fades at rate 0
  }
  dust.color = CColorRGBA(toByte(particalFilterR.lo0), toByte(particalFilterG.lo0), toByte(particalFilterB.lo0), 128);
  // Whole alpha steps: durations 40, 30 and 20 give -1, -2 and -3. The test keeps a zero duration
  // from dividing by zero.
  dust.colorRate.a = static_cast<int8_t>(dust.duration > 0 ? -static_cast<int32_t>(128 / (2 * dust.duration)) : 0);

  // The spread: a random length along the bike's path, never below five.
  const uint32_t n = static_cast<uint32_t>(std::fabs(GetRandomNumber(float(S - 20), float(S + 20))));
  // m stays at 3 or more (n = 6 gives 3, n = 5 gives 7), so r, a divisor below, can't be zero for
  // a positive rate.
  const uint32_t m = n >= 6 ? n / 2 : (n + 10) / 2;
  const float r = rate * static_cast<float>(m);

  const qmVector3d base = at + upDir * 15.0f;
  // One puff in the middle and one to either side; S = 40 puts those 13.2 units out.
  const qmVector3d offsets[3] = {qmVector3d(0.0f, 0.0f, 0.0f),
                                 fRightDir * (0.33f * float(S)) + fForwardDir * (0.5f * r),
                                 fRightDir * (-0.33f * float(S)) + fForwardDir * (0.5f * r - 5.0f)};
  *count += (100.0f * std::fmin(linearVelocityMag, 50.0f) / 60.0f) / r;
  const qmVector3d step = unit(linearVelocity) * -r;
  CParticleSystem* system = CParticleSystem::getInstance();
  // The remaining count sets how far back a spot lies: 2.5 places dust 2.5 r, then 1.5 r behind,
  // and carries 0.5 over.
  while (*count >= 1.0f) {
    const qmVector3d p = base + step * *count;
    for (const qmVector3d& o : offsets) {
      dust.pos = p + o;
      system->emitParticle(&dust);
    }
    *count -= 1.0f;
  }
}

void PhysBike::emitMud(qmVector3d at) {
  if (!isCPU || CQmGame::performance >= PERFORMANCE_SLOW) return;
  const bool sliding =
      (flags & (bikeFlagBit(BIKE_POWERSLIDE_LEFT) | bikeFlagBit(BIKE_POWERSLIDE_RIGHT) | bikeFlagBit(BIKE_LAND))) != 0;
  const bool turning = held(BIKEACTION_LEFT_TURN) || held(BIKEACTION_RIGHT_TURN);
  if (!(sliding || turning || bikePitch > 15.0f || throttleWheelie)) return;
  const float v = std::fmin(linearVelocityMag, 50.0f);
  if (v < 10.0f) return;

  CQuadParticle mud;
  mud.flags = 15;
  mud.duration = 40;
  mud.time = 10.0f;
  mud.gravity = 0.5f;
  mud.texID = mudTexID;
  mud.color = CColorRGBA(0, 0, 0, 128);
  mud.colorRate.a = -3;
  const float k = static_cast<float>(static_cast<int32_t>(GetRandomNumber(4.0f, 7.0f)));
  mud.size = qmVector3d(k, 0.0f, k);
  mud.expand = 0.0f;
  // Full lean at a roll of 60. A roll of 30 gives 0.5, which makes the sideways part equal to the
  // upward one: a throw at 45 degrees.
  const float lean = std::fmax(-1.0f, std::fmin(1.0f, bikeRoll / 60.0f));
  mud.vel = unit(fUpDir + fRightDir * (2.0f * lean)) * GetRandomNumber(0.0f, 15.0f);
  mud.pos = at - unit(linearVelocity) * 20.0f;
  CParticleSystem* system = CParticleSystem::getInstance();
  // The count restarts at 1, so one clod leaves per call and nothing carries over.
  for (numMudParticles = 1.0f; numMudParticles >= 1.0f; numMudParticles -= 1.0f) system->emitParticle(&mud);
}
