// Races of eight computer riders on the generated worlds, on the AI race rig
// (rigs/game/ai_race_rig.h): a 3-lap race on each world at
// each difficulty asked for (the game's 0-2, whose computer riders ride at
// the AI's levels 1-3). For each race it prints the lap, every rider's
// finish time, the spread between the first and the last, each rider's
// crashes (where along the line and at what speed), the stunt picks and the
// stunts the computer riders decided to perform, and what the game scores of
// them: each rider's landed stunts and their points, as the rider views (run
// without drawing, rigs/game/ai_race_views.h) play them and the racers'
// statistics judge them,
// and for each jump the riders' median speed at the face's foot (and how
// many were faster there than the take-off help's threshold), their median take-off speed, their median and
// longest air (the bike's airborne flag, from its rise 5 updates after the
// wheels leave to touchdown; a flight the rider crashes in is counted apart,
// not as air), where they touch down against the landing's top (and how many
// past the landing's foot), how hard they came down (their speed into the
// ground, along its normal, at the first update a wheel was down again), the
// stunts picked and performed there and those landed off it; the biggest air the racers' own
// statistics judge (as the track awards read it: the same take-off, to 10
// updates after touchdown); for a rider left behind, where it was and when
// it last gained ground; and where a rider went 10 m or more back along the
// line from the farthest it had got (as a rider that misses a way point
// turns back for it; a crash's reset and a finished rider are not counted);
// and how long each rider rode off the track before its finish (crashing
// and picking itself up not counted), with its share of all the riding.
//
// With TRACE_AIR in the environment it prints each judged air beside the
// flag's span; with TRACE_PICKS each stunt pick with its time to landing
// and, once the flight that follows ends (the first half-step a wheel is down
// again), the estimate against the real time from the pick to touchdown
// (every race sums how many picks' estimates came within 10 % of it, on the
// ground and in the air: the bike's airborne flag up or not yet; a flight the
// rider crashed in, or one that hit another bike or an object on the way, its
// collision counter starting again, is counted apart, as no estimate foresees
// it), the flight's jump, where it touched down against where the estimate
// foresaw, and its speeds;
// with TRACE_FEET each rider's speed at each face's foot and at take-off
// (its up speed and height, its pre-load report and nitro state);
// with TRACE_CRASH, at each crash, the rider's last 16 updates; every jump's
// crash names the check that ended it (crashCheck); with TRACE_FACE, near each face, every update's
// speed, controls and take-off help state and every decision's winning
// module and speed order.
//
//   track_races [--levels 0,1,2] [--seeds N,...] [CODE...]     (default: every world, levels 0-2, seed 0)
//
// A seed other than 0 stirs the game's random numbers once before each race
// (as the race controller stirs them with a player's timing): the same race
// ridden another way, for figures that stand on more passes than one race.
// With several seeds (--seeds 0,11,33; --seed N is one) every world is raced
// at every level once for each seed, in turn: each race is held to the goals
// set for a race (its landed stunts, every rider scoring), each world's jumps
// and crashes at a level to the crash goals over its races together, and each
// kind's levels are compared over all the races run (each seed's figures
// printed beside them): figures on as many times the passes as there are
// seeds, where one race's luck at a few jumps weighs less.
//
// With TRACE_OFF it prints line 0's pieces (each arc's side) and every
// riding update a rider spends off the track (where along the line, its
// offset, speed, riding state and the module that won its last decision);
// with TRACE_STEER=N rider N's every update (offset, speed, riding state,
// bike actions, slip angle, heading, brake and throttle) and every decision
// (winner, speed, flags, the steering test's k and tolerance, the buttons
// held), between TRACE_S0 and TRACE_S1 along the line when they are set.
//
// With TRACE_RIDER=N in the environment it also prints rider N's state each
// second, its packets and decisions over the first pictures: a rider that
// does not start or does not finish shows why.
//
// Status 1 when a rider does not finish within the bound (6 laps' way at a
// computer bike's settled top speed plus 10 s, the race tests' bound).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "game/ai/ai_stunt_dm.h"
#include "game/model/random.h"
#include "game/records/game_options.h"
#include "physics/vehicle/bike_suspension.h"
#include "rigs/game/ai_race_rig.h"
#include "rigs/game/ai_race_views.h"
#include "rigs/game/flight_watch.h"
#include "tools/qmbuild/tracks/heights.h"

namespace {

using ai_test::AiRaceRig;

constexpr int kLaps = 3;

// One race against the goals set for the computer riders (checked in main).
struct RaceReading {
  std::string code;
  TrackType type = TRACKTYPE_INDOOR;
  int level = 0;
  int seed = 0;
  bool allHome = true;
  int landed = 0, points = 0, riderLaps = 0, riders = 0, scored = 0, crashes = 0;
  std::vector<size_t> jumpCrashes, jumpPasses;  // each jump's crashes and passes
};
constexpr size_t kStuntModule = 2;  // load index
constexpr float kTicksPerSecond = 60.0f;

// TRACE_STEER=N: rider N's updates and decisions, within [TRACE_S0, TRACE_S1) along line 0 (units) when set.
bool steerTraced(size_t rider) {
  const char* r = std::getenv("TRACE_STEER");
  return r != nullptr && size_t(std::atoi(r)) == rider;
}
bool steerTracedAt(double s) {
  const char* s0 = std::getenv("TRACE_S0");
  const char* s1 = std::getenv("TRACE_S1");
  return (s0 == nullptr || s >= std::atof(s0)) && (s1 == nullptr || s < std::atof(s1));
}

// Where a bike is against line 0: s (wrapped) and the offset, positive to the left; s -1 when far from it.
void placeOnLine(const tracks::TrackPlan& plan, const PhysBike& b, double& s, double& offset) {
  s = -1.0;
  offset = 0.0;
  if (plan.line.projectNear(b.position.x, b.position.z, 100000.0, s, offset)) s = plan.wrap(s);
}

// TRACE_OFF: line 0's pieces, each arc with the side it turns to (the sign of the heading's turn, left
// being the offset's positive side).
void printPieces(const tracks::TrackPlan& plan) {
  for (const TrackLine::Span& sp : plan.line.spans()) {
    const char* kind = "straight";
    if (!sp.straight) {
      double ax, az, bx, bz, cx, cz, dx, dz;
      const double e = std::min(10.0, sp.length / 4.0);
      plan.line.at(sp.s0, 0.0, ax, az);
      plan.line.at(sp.s0 + e, 0.0, bx, bz);
      plan.line.at(sp.s0 + sp.length - e, 0.0, cx, cz);
      plan.line.at(sp.s0 + sp.length, 0.0, dx, dz);
      const double turn = (bx - ax) * (dz - cz) - (bz - az) * (dx - cx);
      kind = turn > 0.0 ? "arc left" : "arc right";
    }
    std::printf("  piece s %.0f length %.0f %s, half-width %.0f\n", sp.s0, sp.length, kind,
                plan.halfWidthAt(sp.s0 + sp.length / 2.0));
  }
}

class PickWatch : public IAIDecisionObserver {
 public:
  PickWatch(AiRaceRig& race, const tracks::TrackPlan& plan)
      : jumpPicks(plan.jumps.size(), 0),
        jumpPerformed(plan.jumps.size(), 0),
        race_(race),
        plan_(plan),
        seen_(race.ai.size(), 0) {
    pending.resize(race.ai.size());
    lastWinner.assign(race.ai.size(), -1);
    aiDecisionObserver = this;
  }
  ~PickWatch() override { aiDecisionObserver = nullptr; }
  void onDecision(const AIDecisionRecord& d) override {
    for (size_t i = 0; i < race_.ai.size(); ++i) {
      if (race_.rig.ids[i] != d.bikeID) continue;
      lastWinner[i] = d.winner;
      if (std::getenv("TRACE_RIDER") != nullptr && size_t(std::atoi(std::getenv("TRACE_RIDER"))) == i &&
          race_.pictures % 30 == 0 && race_.pictures < 300)
        std::printf(
            "    decision: winner %d speed %d flags %x move (%.2f %.2f %.2f) sent %d buttons %x accel %d last %d\n",
            d.winner, d.orders.speed, d.orders.aiFlags, d.orders.moveVec.x, d.orders.moveVec.y, d.orders.moveVec.z,
            d.packetsSent, race_.ai[i]->bikeControl.buttonFlags,
            int(race_.ai[i]->bikeControl.analogControl[PARM_ACCEL]), race_.ai[i]->bikeControl.lastSpeed);
      if (std::getenv("TRACE_FACE") != nullptr) {
        const PhysBike& b = *race_.rig.bikes[i];
        double s = -1.0, offset = 0.0;
        if (plan_.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset))
          for (const tracks::JumpPlan& jp : plan_.jumps)
            if (s >= jp.preload0 - 500 && s < jp.table0 + 200)
              std::printf("    decision: rider %zu s %.0f winner %d speed %d flags %x v %.1f\n", i, s, d.winner,
                          d.orders.speed, d.orders.aiFlags, b.linearVelocityMag);
      }
      if (steerTraced(i)) {
        const PhysBike& b = *race_.rig.bikes[i];
        double s, offset;
        placeOnLine(plan_, b, s, offset);
        // The steering test's k: how far the wanted direction lies to the right of the heading.
        const qmVector3d side{b.forwardDir.z, 0.0f, -b.forwardDir.x};
        if (steerTracedAt(s))
          std::printf("    decision: s %.0f winner %d speed %d flags %x k %.2f tolerance %.3f buttons %x\n", s,
                      d.winner, d.orders.speed, d.orders.aiFlags, side * d.orders.moveVec, d.orders.tolerance,
                      race_.ai[i]->bikeControl.buttonFlags);
      }
      auto* m = dynamic_cast<CAIStuntDM*>(race_.ai[i]->decisionMaker.decisionModules[kStuntModule]);
      if (m == nullptr || m->picks == seen_[i]) return;
      seen_[i] = m->picks;
      ++picks;
      if (m->pickPerformed) ++performed;
      longestPickTicks = std::max(longestPickTicks, m->pickLandTicks);
      // Held until the flight that follows ends: the estimate against the real time to touchdown.
      pending[i] = PendingPick{2u * race_.pictures, m->pickLandTicks, race_.rig.bikes[i]->inAir != 0, true};
      pending[i].collidedCounter = race_.rig.bikes[i]->collidedCounter;
      if (std::getenv("TRACE_PICKS") != nullptr) {
        // Where the estimate foresees the touchdown, and how the rider moves at the pick: a flight that lands
        // elsewhere, or one whose speed something changes on the way, shows beside its error.
        PhysBike& b = *race_.rig.bikes[i];
        PendingPick& p = pending[i];
        PhysBike::Touchdown t;
        PhysBike::FlightAsk ask;
        ask.byPitchRule = !m->pickPerformed;
        if (b.foreseeFlight(ask, t)) {
          p.foreseenAt = t.at;
          p.foreseen = true;
        }
        p.speed = b.linearVelocityMag;
        p.stunt = m->pickPerformed;
        p.jump = -1;
        double s = -1.0, offset = 0.0;
        if (plan_.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) {
          p.s = plan_.wrap(s);
          for (size_t j = 0; j < plan_.jumps.size(); ++j)
            if (p.s >= plan_.jumps[j].face0 - 300.0 && p.s < plan_.jumps[j].landing1) p.jump = int(j);
        }
      }
      {
        const PhysBike& b = *race_.rig.bikes[i];
        double s = -1.0, offset = 0.0;
        if (plan_.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset))
          for (size_t j = 0; j < plan_.jumps.size(); ++j)
            if (s >= plan_.jumps[j].face0 - 300.0 && s < plan_.jumps[j].landing1) {
              ++jumpPicks[j];
              if (m->pickPerformed) ++jumpPerformed[j];
            }
      }
      if (std::getenv("TRACE_PICKS") != nullptr) {
        const PhysBike& b = *race_.rig.bikes[i];
        std::printf(
            "  pick: rider %zu at (%.0f, %.0f) stunt %d, %d ticks to land, %s, bike inAir %d (wheels down %d%d, "
            "%u updates off the ground, %.0f above it, %.1f m/s up)\n",
            i, b.position.x, b.position.z, int(m->airType), m->pickLandTicks, m->pickPerformed ? "performed" : "refused",
            int(b.inAir), int(b.wheelInfo[0].m_isInContact), int(b.wheelInfo[1].m_isInContact), b.framesInAir,
            b.distToGround[0], -b.linearVelocity.y);
      }
    }
  }
  struct PendingPick {
    uint32_t tick = 0;
    int32_t estimate = 0;  // ticks
    bool inAir = false, open = false, crashed = false;
    // Any contact with another bike or an object on the way (the bike's collision counter starting again), and
    // for TRACE_PICKS the foreseen touchdown and the pick's place and speed.
    bool foreseen = false, stunt = false, collided = false;
    qmVector3d foreseenAt{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    double s = -1.0;
    int jump = -1;
    uint32_t collidedCounter = 0, collisionType = 0;
  };
  // The flight that followed rider i's last pick ended at `touchDown` (one the rider crashed in, or one that met
  // another bike or an object on the way, is not measured: no estimate foresees either).
  void flightEnded(size_t i, uint32_t touchDown) {
    PendingPick& p = pending[i];
    if (!p.open) return;
    p.open = false;
    if (p.crashed) {
      ++crashedChecks;
      if (std::getenv("TRACE_PICKS") != nullptr)
        std::printf("  crashed: rider %zu picked at tick %u, %d ticks estimated, crashed before touchdown\n", i, p.tick,
                    p.estimate);
      return;
    }
    if (p.collided) {
      ++collidedChecks;
      if (std::getenv("TRACE_PICKS") != nullptr)
        std::printf("  hit: rider %zu picked at tick %u, %d ticks estimated, %.0f real, %s on the way\n", i, p.tick,
                    p.estimate, double(touchDown - p.tick), p.collisionType == 2 ? "hit a bike" : "hit an object");
      return;
    }
    const float real = float(touchDown - p.tick);
    const float error = real > 0.0f ? (float(p.estimate) - real) / real : 0.0f;
    EstimateCheck& c = p.inAir ? inAirChecks : groundChecks;
    ++c.measured;
    if (std::fabs(error) <= 0.1f) ++c.within;
    if (std::fabs(error) > std::fabs(c.worst)) c.worst = error;
    if (std::getenv("TRACE_PICKS") != nullptr) {
      const PhysBike& b = *race_.rig.bikes[i];
      double s = -1.0, offset = 0.0;
      if (plan_.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) s = plan_.wrap(s);
      double fs = -1.0, foffset = 0.0;
      if (p.foreseen && plan_.line.projectNear(p.foreseenAt.x, p.foreseenAt.z, 3000.0, fs, foffset))
        fs = plan_.wrap(fs);
      std::printf("  landed: rider %zu picked %s at tick %u, %d ticks estimated, %.0f real (%+.0f %%)\n", i,
                  p.inAir ? "in the air" : "on the ground", p.tick, p.estimate, double(real), 100.0 * error);
      std::printf(
          "    flight: jump %d, %s, picked at s %.0f at %.1f m/s, touched down at s %.0f (foreseen %.0f) at %.1f m/s\n",
          p.jump, p.stunt ? "stunt" : "no stunt", p.s, double(p.speed), s, fs, double(b.linearVelocityMag));
    }
  }
  struct EstimateCheck {
    int measured = 0, within = 0;  // within 10 % of the real time
    float worst = 0.0f;            // (estimate - real) / real
  };
  EstimateCheck groundChecks, inAirChecks;
  int crashedChecks = 0;   // picks whose rider crashed before touching down
  int collidedChecks = 0;  // picks whose rider hit another bike or an object before touching down
  std::vector<PendingPick> pending;
  std::vector<int32_t> lastWinner;  // by rider, the winning module of its last decision
  int picks = 0, performed = 0;
  int32_t longestPickTicks = 0;
  std::vector<int> jumpPicks, jumpPerformed;  // by jump, where the rider picked

 private:
  AiRaceRig& race_;
  const tracks::TrackPlan& plan_;
  std::vector<uint32_t> seen_;
};

struct JumpAir {
  std::vector<float> feet;    // m/s where the rider reached the face's foot
  int overHelp = 0;           // of those, faster than the take-off help's threshold there
  std::vector<float> speeds;  // m/s at take-off
  std::vector<float> airs;    // seconds
  std::vector<float> lands;   // m from the landing's top (< 0 on the table)
  // m/s into the ground (along its normal) at the first update a wheel is down after half a second or more
  // with none, and the stunts landed off the jump (the racers' statistics' count rising at that landing).
  std::vector<float> into;
  int landed = 0;
  // Crashes from 3 m before the face's foot to 20 m past the landing's end (a rider down past the landing's
  // foot crashes on the flat beyond it): where (m past the foot) and the rider's speed at the foot and at
  // the crash.
  struct Crash {
    float past, foot, speed;
    char check;  // crashCheck()
  };
  std::vector<Crash> crashes;
};

// The check that ended a crash: the ground-crash factor's letter (game/bike/crash_detection.cpp), '1' the
// attitude in the air, '2' an object, '3' another bike or stuck, '4' the world's edge.
char crashCheck(const PhysBike& b) {
  if (b.crashType == 0) return b.groundCrashFactor != 0 ? b.groundCrashFactor : '0';
  return char('0' + std::min(b.crashType, 9u));
}

float median(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int32_t raceSeed = 0;

RaceReading raceOne(const tracks::TrackKind& kind, int level) {
  ResetRandom();
  if (raceSeed != 0) UpdateRandom(raceSeed);
  const tracks::TrackPlan& plan = tracks::trackPlan(kind);
  const bool traceOff = std::getenv("TRACE_OFF") != nullptr;
  if (traceOff) printPieces(plan);
  const float vTop = ai_test::settledTopSpeed(kind.startSurface, kind.type);
  // The reading's lists are made before the rig: whatever outlives the rig's heap guard must be there before it.
  RaceReading r;
  r.jumpCrashes.assign(plan.jumps.size(), 0);
  r.jumpPasses.assign(plan.jumps.size(), 0);
  // The game gives its computer riders the AI's level one above the difficulty chosen (1-3 for 0-2).
  AiRaceRig race(ai_test::generatedWorld(kind), kind.type, kind.tilesASide, level + 1);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  PickWatch watch(race, plan);
  // The rider views play the picked stunts and the racers' statistics score those landed, as in the game.
  ai_test::AiRaceViews views(race);
  const float L = race.lapLength();
  const float bound = 6.0f * L / vTop + 10.0f;
  const size_t n = race.ai.size();
  std::vector<float> finish(n, -1.0f), gainedAt(n, 0.0f), best(n, 0.0f);
  std::vector<uint8_t> wasCrashing(n, 0);
  std::vector<ai_test::FlightWatch> flights(n);
  int crashedFlights = 0;
  std::vector<std::vector<double>> crashes(n);
  std::vector<std::vector<float>> crashSpeeds(n);
  std::vector<float> lastSpeed(n, 0.0f);  // the update before: a crash sets the bike's speed itself
  std::vector<double> takeOffS(n, -1.0), lastS(n, -1.0);
  std::vector<float> takeOffSpeed(n, 0.0f);
  // A rider that misses a way point turns back for it: each rider's way along line 0 (unwrapped), the
  // farthest it got, and where it went 10 m or more back from there (a crash's reset not counted).
  std::vector<double> along(n, 0.0), farthest(n, 0.0), alongS(n, -1.0);
  std::vector<uint8_t> goingBack(n, 0);
  std::vector<std::vector<double>> wentBack(n);
  // Time each rider spends off the track (riding, not crashing), up to its finish.
  std::vector<float> offTrack(n, 0.0f), riding(n, 0.0f);
  // The game's own air (the racer's statistics, as the award judge reads them) beside the span of inAir.
  const bool traceAir = std::getenv("TRACE_AIR") != nullptr;
  std::vector<float> judgedAir(n, 0.0f);
  std::vector<uint32_t> lastTakeOff(n, 0), lastTouchDown(n, 0);
  std::vector<uint8_t> wasInAir(n, 0);
  float biggestJudged = 0.0f;
  std::vector<JumpAir> jumps(plan.jumps.size());
  const bool tracePicks = std::getenv("TRACE_PICKS") != nullptr;
  std::vector<int32_t> scoredStunts(n, 0);
  std::vector<int32_t> countedStunts(n, 0);
  std::vector<int> wheelsUp(n, 0);  // updates in a row with neither wheel down
  std::vector<qmVector3d> lastVelocity(n, qmVector3d(0.0f, 0.0f, 0.0f));
  // The jump (index into plan.jumps) whose face, lip or table s lies on; -1 for none.
  const auto jumpOff = [&](double s) {
    if (s < 0.0) return -1;
    s = plan.wrap(s);
    for (size_t j = 0; j < plan.jumps.size(); ++j) {
      const tracks::JumpPlan& jp = plan.jumps[j];
      if (s >= jp.face0 - 300.0 && s < std::max(jp.landing0, jp.table0 + 1000.0)) return int(j);
    }
    return -1;
  };
  std::vector<std::vector<float>> footSpeed(n, std::vector<float>(plan.jumps.size(), 0.0f));
  // TRACE_CRASH: each rider's last 16 updates, printed when it crashes.
  const bool traceCrash = std::getenv("TRACE_CRASH") != nullptr;
  std::vector<std::vector<std::string>> recent(n);
  uint32_t tick = 0;
  bool home = false;
  // A pick's flight ends on the first half-step a wheel is down after it (a hop too short to raise the bike's
  // airborne flag ends there too, not at the next jump's touchdown): watched after each half-step, so that the
  // real time is counted in the half-steps the estimate counts, not rounded up to a whole picture.
  uint32_t halfTick = 2u * race.pictures;
  race.afterHalfStep = [&] {
    ++halfTick;
    for (size_t i = 0; i < n; ++i) {
      PickWatch::PendingPick& p = watch.pending[i];
      if (!p.open) continue;
      const PhysBike& b = *race.rig.bikes[i];
      if (b.crashing) p.crashed = true;
      if (b.collidedCounter < p.collidedCounter) {
        p.collided = true;
        p.collisionType = b.collisionType;
      }
      p.collidedCounter = b.collidedCounter;
      if ((b.wheelInfo[0].m_isInContact || b.wheelInfo[1].m_isInContact) && halfTick > p.tick) {
        if (tracePicks) {
          const CRiderView& v = *views.riderViews[i];
          std::printf("  touchdown: rider %zu, %d stunts this jump, rider state %d, motion %u at frame %.2f of %.2f\n", i,
                      b.bikeStats.numStuntsThisJump, int(v.riderState), v.currentMotion, double(v.currentFrame),
                      double(v.motionFrames));
        }
        watch.flightEnded(i, halfTick);
      }
    }
  };
  while (!home && race.raceTime() < AiRaceRig::kGateTime + bound + 5.0f) {
    race.decide();
    if (std::getenv("TRACE_RIDER") != nullptr && race.pictures < 200) {
      const int id = race.rig.ids[size_t(std::atoi(std::getenv("TRACE_RIDER")))];
      for (const CPacket& p : race.packets)
        if (p._affectedObject == id)
          std::printf("    picture %u packet action %x accel %d\n", race.pictures, unsigned(p._action),
                      int(p._parms[0]));
    }
    race.stepModel();
    views.update();
    race.advance();
    race.trackWraps();
    tick += 2;
    const float t = race.raceTime();
    home = true;
    for (size_t i = 0; i < n; ++i) {
      const PhysBike& b = *race.rig.bikes[i];
      if (std::getenv("TRACE_RIDER") != nullptr && size_t(std::atoi(std::getenv("TRACE_RIDER"))) == i &&
          race.pictures % 30 == 0) {
        double s = -1.0, offset = 0.0;
        plan.line.projectNear(b.position.x, b.position.z, 100000.0, s, offset);
        std::printf(
            "    t %.1f progress %.0f s %.0f off %.0f pos (%.0f %.0f %.0f) v %.1f offtrack %d air %d throttle %.2f "
            "state %u packet %x start %d crashing %d rec %d\n",
            t, race.progress(i), s, offset, b.position.x, b.position.y, b.position.z, b.linearVelocityMag,
            int(b.isOffTrack), int(b.inAir), b.throttle, b.bikeState, b.bikePacket, int(b.startRace), int(b.crashing),
            int(b.recovering));
      }
      if (finish[i] < 0.0f && b.curLap >= kLaps) finish[i] = t - AiRaceRig::kGateTime;
      if (finish[i] < 0.0f) home = false;
      if (finish[i] < 0.0f && t > AiRaceRig::kGateTime && !b.crashing && !b.recovering) {
        riding[i] += 2.0f / kTicksPerSecond;
        if (b.isOffTrack) offTrack[i] += 2.0f / kTicksPerSecond;
        if ((traceOff && b.isOffTrack) || steerTraced(i)) {
          double s, offset;
          placeOnLine(plan, b, s, offset);
          const qmVector3d& v = b.linearVelocity;
          if (traceOff && b.isOffTrack)
            std::printf("    off the track: rider %zu t %.2f s %.0f offset %.0f v %.1f state %u winner %d\n", i, t, s,
                        offset, b.linearVelocityMag, b.bikeState, watch.lastWinner[i]);
          if (steerTraced(i) && steerTracedAt(s))
            std::printf(
                "    update: t %.2f lap %d s %.0f offset %.0f v %.1f state %u actions %05x slip %.0f heading %.0f "
                "braking scale %.2f brake step %.3f throttle %.2f off %d\n",
                t, b.curLap, s, offset, b.linearVelocityMag, b.bikeState, b.bikePacket,
                std::atan2(v * b.rightDir, v * b.forwardDir) * 57.29578f,
                std::atan2(b.forwardDir.x, b.forwardDir.z) * 57.29578f, b.brakingScale, b.brakeStep, b.throttle,
                int(b.isOffTrack));
        }
      }
      if (race.progress(i) > best[i] + 100.0f) {
        best[i] = race.progress(i);
        gainedAt[i] = t;
      }
      // The speed at each face's foot, against the take-off help's threshold (game/bike/jumps.cpp): a
      // rider faster than it there leaves the face at the help's speed.
      {
        double s = -1.0, offset = 0.0;
        if (plan.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) {
          s = plan.wrap(s);
          if (lastS[i] >= 0.0)
            for (size_t j = 0; j < plan.jumps.size(); ++j) {
              const double foot = plan.jumps[j].face0;
              if (lastS[i] < foot && s >= foot && s - lastS[i] < 1000.0) {
                const float help = (b.attributes.maximumSpeed - b.attributes.jumpSpeedTolerance) / 2.16f;
                jumps[j].feet.push_back(b.linearVelocityMag);
                footSpeed[i][j] = b.linearVelocityMag;
                if (b.linearVelocityMag > help) ++jumps[j].overHelp;
                if (std::getenv("TRACE_FEET") != nullptr)
                  std::printf("  foot: rider %zu at jump %zu, %.1f m/s (take-off help from %.1f)\n", i, j,
                              b.linearVelocityMag, help);
              }
            }
          lastS[i] = s;
          if (std::getenv("TRACE_FACE") != nullptr)
            for (const tracks::JumpPlan& jp : plan.jumps)
              if (s >= jp.preload0 - 500 && s < jp.table0 + 200)
                std::printf(
                    "  face: rider %zu s %.0f (pre %.0f face %.0f lip %.0f) v %.1f packet %x air %d fia %d assist %d "
                    "rightway %.2f\n",
                    i, s, jp.preload0, jp.face0, jp.table0, b.linearVelocityMag, unsigned(b.bikePacket), int(b.inAir),
                    int(b.framesInAir), int(b.jumpAssist), b.jumpSpeedRightWay);
        }
      }
      if (b.inAir && !wasInAir[i]) {
        double s = -1.0, offset = 0.0;
        if (!plan.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) s = -1.0;
        takeOffS[i] = s;
        takeOffSpeed[i] = b.linearVelocityMag;
        if (std::getenv("TRACE_FEET") != nullptr)
          std::printf(
              "  take-off: rider %zu at s %.0f tick %u, %.1f m/s (%.1f up), %.1f m above the ground's base, pre-load "
              "%u (push %d), nitro %d\n",
              i, s, tick, b.linearVelocityMag, -b.linearVelocity.y,
              -b.position.y / 100.0f - float(tracks::baseHeight(kind)) / 100.0f, b.preLoadReportState,
              b.preLoadForceCounter, int(b.nitroState));
        lastTakeOff[i] = tick;
      }
      if (tracePicks && (b.bikeStats.numStuntsPerformed != scoredStunts[i] || (b.crashing && !wasCrashing[i]))) {
        std::printf(
            "  %s%c: rider %zu at tick %u, %d stunts, %d points in all (pitch %.0f, relative %.0f, roll %.0f, ground "
            "%.0f, %.1f m/s)\n",
            b.crashing ? "crash " : "scored", b.crashing ? crashCheck(b) : ' ', i, tick, b.bikeStats.numStuntsPerformed, b.bikeStats.stuntScore,
            double(b.lastBikePitch[3]), double(b.lastBikeRelativePitch[3]), double(b.lastBikeRelativeRoll[3]),
            double(b.terrainPitchAvg), double(lastSpeed[i]));
        scoredStunts[i] = b.bikeStats.numStuntsPerformed;
      }
      const std::optional<ai_test::Flight> flight = flights[i].step(b.inAir != 0, b.crashing != 0, tick);
      // A flight the rider crashed in is the crash and its recovery, not air (the judge records none either).
      if (flight && flight->crashed) ++crashedFlights;
      if (flight && traceAir)
        std::printf("  flight: rider %zu from tick %u to %u (%.2f s), off s %.0f at %.1f m/s%s\n", i, flight->takeOff,
                    flight->touchDown, float(flight->touchDown - flight->takeOff) / kTicksPerSecond, takeOffS[i],
                    double(takeOffSpeed[i]), flight->crashed ? ", crashed" : "");
      if (flight && !flight->crashed && takeOffS[i] >= 0.0) {
        const double s = plan.wrap(takeOffS[i]);
        for (size_t j = 0; j < plan.jumps.size(); ++j) {
          const tracks::JumpPlan& jp = plan.jumps[j];
          if (s >= jp.face0 - 300.0 && s < std::max(jp.landing0, jp.table0 + 1000.0)) {
            jumps[j].speeds.push_back(takeOffSpeed[i]);
            jumps[j].airs.push_back(float(flight->touchDown - flight->takeOff) / kTicksPerSecond);
            double ls = -1.0, lo = 0.0;
            plan.line.projectNear(b.position.x, b.position.z, 100000.0, ls, lo);
            jumps[j].lands.push_back(float((ls - jp.landing0) / 100.0));
          }
        }
      }
      if (!b.inAir && wasInAir[i]) lastTouchDown[i] = tick;
      wasInAir[i] = b.inAir;
      if (b.bikeStats.jumpAirTime != judgedAir[i]) {
        judgedAir[i] = b.bikeStats.jumpAirTime;
        if (judgedAir[i] > 0.0f && traceAir) {
          double s = -1.0, offset = 0.0;
          plan.line.projectNear(b.position.x, b.position.z, 100000.0, s, offset);
          std::printf("  air: rider %zu judged %.2f s at tick %u (s %.0f); inAir from tick %u to %u (%.2f s)\n", i,
                      judgedAir[i], tick, s, lastTakeOff[i], lastTouchDown[i],
                      float(lastTouchDown[i] - lastTakeOff[i]) / kTicksPerSecond);
        }
      }
      biggestJudged = std::max(biggestJudged, b.bikeStats.biggestAirTime);
      {
        double s = -1.0, offset = 0.0;
        if (plan.line.projectNear(b.position.x, b.position.z, 2000.0, s, offset)) {
          s = plan.wrap(s);
          if (alongS[i] >= 0.0) {
            double step = s - alongS[i];
            if (step > plan.length / 2) step -= plan.length;
            if (step < -plan.length / 2) step += plan.length;
            along[i] += step;
          }
          alongS[i] = s;
          if (finish[i] >= 0.0f || b.crashing || b.recovering || along[i] >= farthest[i]) {
            farthest[i] = along[i];
            goingBack[i] = 0;
          } else if (!goingBack[i] && farthest[i] - along[i] > 1000.0) {
            goingBack[i] = 1;
            wentBack[i].push_back(s);
          }
        }
      }
      if (traceCrash) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "    tick %u air %d fia %u last %u wheels %d%d level %.0f/%.0f v (%.1f %.1f %.1f) %.1f pitch %.0f "
                      "ground %.0f stunt %d packet %x assist %d land %d susp %.2f/%.2f crash %d",
                      tick, int(b.inAir), b.framesInAir, b.lastFramesInAir, int(b.wheelInfo[0].m_isInContact),
                      int(b.wheelInfo[1].m_isInContact), double(b.distToGroundLevel[0]),
                      double(b.distToGroundLevel[1]), double(b.linearVelocity.x), double(b.linearVelocity.y),
                      double(b.linearVelocity.z), double(b.linearVelocityMag), double(b.bikePitch),
                      double(b.terrainPitchAvg), int(b.inStunt), unsigned(b.bikePacket), int(b.jumpConsistencyAssist),
                      int(b.landingSpeedCounter), double(b.m_suspension->suspensionCurrentLength[0]),
                      double(b.m_suspension->suspensionCurrentLength[1]), int(b.crashState));
        recent[i].emplace_back(line);
        if (recent[i].size() > 16) recent[i].erase(recent[i].begin());
        if (b.crashing && !wasCrashing[i]) {
          std::printf("  crash trace: rider %zu, check %c\n", i, crashCheck(b));
          for (const std::string& l : recent[i]) std::printf("%s\n", l.c_str());
        }
      }
      if (b.crashing && !wasCrashing[i]) {
        double s = -1.0, offset = 0.0;
        plan.line.projectNear(b.position.x, b.position.z, 100000.0, s, offset);
        crashes[i].push_back(s);
        crashSpeeds[i].push_back(lastSpeed[i]);
        const double w = plan.wrap(s);
        for (size_t j = 0; j < plan.jumps.size(); ++j) {
          const tracks::JumpPlan& jp = plan.jumps[j];
          if (w >= jp.face0 - 300.0 && w < std::max(jp.landing1, jp.table0 + 1000.0) + 2000.0) {
            jumps[j].crashes.push_back({float((w - jp.face0) / 100.0), footSpeed[i][j], lastSpeed[i], crashCheck(b)});
            break;
          }
        }
      }
      {
        const bool down = b.wheelInfo[0].m_isInContact || b.wheelInfo[1].m_isInContact;
        const int j = jumpOff(takeOffS[i]);
        if (down && wheelsUp[i] >= 30 && !b.crashing && j >= 0) {
          const qmVector3d n = (b.wheelNormVec[0] + b.wheelNormVec[1]) * 0.5f;
          jumps[size_t(j)].into.push_back(-(lastVelocity[i] * n) / std::sqrt(n * n));
        }
        wheelsUp[i] = down ? 0 : wheelsUp[i] + 1;
        if (b.bikeStats.numStuntsPerformed > countedStunts[i] && j >= 0)
          jumps[size_t(j)].landed += b.bikeStats.numStuntsPerformed - countedStunts[i];
        countedStunts[i] = b.bikeStats.numStuntsPerformed;
        lastVelocity[i] = b.linearVelocity;
      }
      wasCrashing[i] = b.crashing != 0;
      lastSpeed[i] = b.linearVelocityMag;
    }
  }
  float first = 1e9f, last = 0.0f;
  bool all = true;
  for (size_t i = 0; i < n; ++i) {
    if (finish[i] < 0.0f || finish[i] > bound) all = false;
    if (finish[i] >= 0.0f) first = std::min(first, finish[i]), last = std::max(last, finish[i]);
  }
  std::printf(
      "%s difficulty %d (seed %d): lap %.0f m, bound %.0f s, finish %.1f-%.1f s (spread %.1f s)%s, picks %d, performed "
      "%d (longest time to landing at a pick %d ticks), biggest air as the racers' statistics judge it %.2f s, "
      "%d flights ended in a crash (not counted as air)\n",
      kind.code, level, int(raceSeed), plan.length / 100.0, bound, first, last, last - first,
      all ? "" : " NOT ALL HOME", watch.picks, watch.performed, watch.longestPickTicks, biggestJudged, crashedFlights);
  for (const auto* c : {&watch.groundChecks, &watch.inAirChecks})
    std::printf("  time to land at a pick %s: %d of %d within 10 %% of the flight that followed, worst %+.0f %%\n",
                c == &watch.groundChecks ? "on the ground" : "in the air", c->within, c->measured, 100.0 * c->worst);
  std::printf("  picks whose rider crashed before touching down (not measured): %d\n", watch.crashedChecks);
  std::printf("  picks whose rider hit another bike or an object before touching down (not measured): %d\n",
              watch.collidedChecks);
  std::printf("  finish:");
  for (size_t i = 0; i < n; ++i) std::printf(" %.1f", finish[i]);
  std::printf("\n");
  std::printf("  crashes (s@m/s):");
  for (size_t i = 0; i < n; ++i) {
    std::printf(" [%zu]", i);
    for (size_t k = 0; k < crashes[i].size(); ++k) std::printf(" %.0f@%.1f", crashes[i][k], double(crashSpeeds[i][k]));
  }
  std::printf("\n");
  // What the game scores: the stunts of each jump landed whole, and their points (the racers' statistics).
  int landed = 0, scored = 0, riderLaps = 0, points = 0;
  std::printf("  landed stunts/points:");
  for (size_t i = 0; i < n; ++i) {
    const CStats& s = race.rig.bikes[i]->bikeStats;
    std::printf(" [%zu] %d/%d", i, s.numStuntsPerformed, s.stuntScore);
    landed += s.numStuntsPerformed;
    points += s.stuntScore;
    scored += s.numStuntsPerformed > 0 ? 1 : 0;
    riderLaps += std::min(race.rig.bikes[i]->curLap, kLaps);
  }
  std::printf("\n  landed %d stunts (%.2f a rider-lap), %d of %zu riders scored\n", landed,
              riderLaps > 0 ? double(landed) / riderLaps : 0.0, scored, n);
  // Stunts chained in one jump and landed together (the statistics' biggest combo).
  int chained = 0, longest = 0;
  for (size_t i = 0; i < n; ++i) {
    const int combo = race.rig.bikes[i]->bikeStats.biggestStuntCombo;
    chained += combo >= 2 ? 1 : 0;
    longest = std::max(longest, combo);
  }
  std::printf("  chains landed: %d of %zu riders landed two stunts or more off one jump (the longest %d)\n", chained, n,
              longest);
  float offAll = 0.0f, ridingAll = 0.0f;
  std::printf("  off the track (s):");
  for (size_t i = 0; i < n; ++i) {
    std::printf(" %.1f", offTrack[i]);
    offAll += offTrack[i];
    ridingAll += riding[i];
  }
  std::printf(" (%.1f %% of the riding)\n", ridingAll > 0.0f ? 100.0 * offAll / ridingAll : 0.0);
  std::printf("  went back 10 m or more (s):");
  for (size_t i = 0; i < n; ++i) {
    std::printf(" [%zu]", i);
    for (double w : wentBack[i]) std::printf(" %.0f", w);
  }
  std::printf("\n");
  for (size_t i = 0; i < n; ++i) {
    if (finish[i] >= 0.0f) continue;
    const PhysBike& b = *race.rig.bikes[i];
    double s = -1.0, offset = 0.0;
    plan.line.projectNear(b.position.x, b.position.z, 100000.0, s, offset);
    std::printf(
        "  rider %zu left: progress %.0f (%d wraps), checkpoint %u, lap %d, way time %.0f, at (%.0f, %.0f) s %.0f "
        "offset %.0f, last gained at %.1f s, "
        "crashing %d\n",
        i, race.progress(i), race.wraps[i], b.currentCheckPoint, b.curLap, b.curWayTime, b.position.x, b.position.z, s,
        offset, gainedAt[i], int(b.crashing));
  }
  for (size_t j = 0; j < plan.jumps.size(); ++j) {
    const tracks::JumpPlan& jp = plan.jumps[j];
    const JumpAir& a = jumps[j];
    std::printf(
        "  jump %zu (skill %d, s %.0f, height %.1f m, lip to landing foot %.1f m%s): at the face's foot %.1f m/s "
        "(fastest %.1f, %d of %zu over the take-off help's threshold), %zu take-offs, speed %.1f m/s, "
        "air median %.2f s, "
        "longest %.2f s, touchdown %.1f m past the landing's top (landing %.1f m, table %.1f m; %d past its foot), "
        "stunts %d/%d, landed %d, into the ground median %.1f m/s (hardest %.1f)\n",
        j, jp.skill, jp.face0, jp.height / 100.0, (jp.landing1 - jp.table0) / 100.0, jp.aiMarked ? ", AI" : "",
        median(a.feet), a.feet.empty() ? 0.0f : *std::max_element(a.feet.begin(), a.feet.end()), a.overHelp,
        a.feet.size(), a.airs.size(), median(a.speeds), median(a.airs),
        a.airs.empty() ? 0.0f : *std::max_element(a.airs.begin(), a.airs.end()), median(a.lands),
        (jp.landing1 - jp.landing0) / 100.0, (jp.landing0 - jp.table0) / 100.0,
        int(std::count_if(a.lands.begin(), a.lands.end(),
                          [&](float m) { return m > float((jp.landing1 - jp.landing0) / 100.0); })),
        watch.jumpPerformed[j], watch.jumpPicks[j], a.landed, median(a.into),
        a.into.empty() ? 0.0f : *std::max_element(a.into.begin(), a.into.end()));
    if (!a.crashes.empty()) {
      std::printf(
        "    crashes %zu of %zu passes (%.0f %%), m past the face's foot @ m/s at the foot/at the crash, the check "
        "that ended it:",
                  a.crashes.size(), a.feet.size(),
                  a.feet.empty() ? 0.0 : 100.0 * double(a.crashes.size()) / double(a.feet.size()));
      for (const JumpAir::Crash& c : a.crashes)
        std::printf(" %.1f@%.1f/%.1f%c", double(c.past), double(c.foot), double(c.speed), c.check);
      std::printf("\n");
    }
  }
  std::fflush(stdout);
  race.afterHalfStep = nullptr;  // it reads this function's locals
  r.code = kind.code;
  r.type = kind.type;
  r.level = level;
  r.seed = int(raceSeed);
  r.allHome = all;
  r.landed = landed;
  r.points = points;
  r.riderLaps = riderLaps;
  r.riders = int(n);
  r.scored = scored;
  for (const auto& c : crashes) r.crashes += int(c.size());
  for (size_t j = 0; j < jumps.size(); ++j) {
    r.jumpCrashes[j] = jumps[j].crashes.size();
    r.jumpPasses[j] = jumps[j].feet.size();
  }
  return r;
}

// The goals set for the computer riders, each race against them and each kind's levels against each other: landed
// stunts a rider-lap (half a stunt on a stadium, one elsewhere) and every rider scoring on the outdoor and Baja
// worlds, in each race; no jump crashing more than 5 % of its passes at a level and no more than 2 crashes a race on
// average, over each world's races at that level (one a seed: with one seed, the race itself); and over a kind's
// races (every world's, for every seed run), each harder level landing at least as many stunts a rider-lap, and as
// many points a rider-lap, as the level below. Points a landed stunt are printed beside them but not held to rising: a skilled
// rider also stunts off the small jumps an easy one lets pass, and chains the quickest stunts, so its average stunt
// may be smaller while its air scores more.
// Prints each goal missed; true when none is.
bool checkGoals(const std::vector<RaceReading>& races) {
  bool met = true;
  auto missed = [&](const RaceReading& r, const char* what) {
    std::printf("GOAL MISSED %s difficulty %d (seed %d): %s\n", r.code.c_str(), r.level, r.seed, what);
    met = false;
  };
  char text[160];
  for (const RaceReading& r : races) {
    const double rate = r.riderLaps > 0 ? double(r.landed) / r.riderLaps : 0.0;
    const double least = r.type == TRACKTYPE_INDOOR ? 0.5 : 1.0;
    if (rate < least) {
      std::snprintf(text, sizeof text, "%.2f landed stunts a rider-lap (at least %.1f)", rate, least);
      missed(r, text);
    }
    if ((r.type == TRACKTYPE_OUTDOOR || r.type == TRACKTYPE_BAJA) && r.scored < r.riders) {
      std::snprintf(text, sizeof text, "%d of %d riders scored stunt points (every one)", r.scored, r.riders);
      missed(r, text);
    }
  }
  // The crashes, over each world's races at a level: one race's luck at a jump it passes two dozen times is a
  // crash or two; the seeds' races together give a share that stands.
  struct Crashes {
    std::string seeds;
    int races = 0, crashes = 0;
    std::vector<size_t> jumpCrashes, jumpPasses;
  };
  std::map<std::pair<std::string, int>, Crashes> worlds;  // (world, level); the races' order is kept below
  std::vector<std::pair<std::string, int>> order;
  for (const RaceReading& r : races) {
    const std::pair<std::string, int> key{r.code, r.level};
    if (worlds.count(key) == 0) order.push_back(key);
    Crashes& w = worlds[key];
    w.seeds += (w.races > 0 ? ", " : "") + std::to_string(r.seed);
    ++w.races;
    w.crashes += r.crashes;
    w.jumpCrashes.resize(std::max(w.jumpCrashes.size(), r.jumpCrashes.size()));
    w.jumpPasses.resize(w.jumpCrashes.size());
    for (size_t j = 0; j < r.jumpCrashes.size(); ++j) {
      w.jumpCrashes[j] += r.jumpCrashes[j];
      w.jumpPasses[j] += r.jumpPasses[j];
    }
  }
  for (const auto& key : order) {
    const Crashes& w = worlds[key];
    const char* seedWord = w.races > 1 ? "seeds" : "seed";
    for (size_t j = 0; j < w.jumpCrashes.size(); ++j)
      if (w.jumpCrashes[j] * 100 > w.jumpPasses[j] * 5) {
        std::printf("GOAL MISSED %s difficulty %d (%s %s): jump %zu crashed %zu of %zu passes (at most 5 %%)\n",
                    key.first.c_str(), key.second, seedWord, w.seeds.c_str(), j, w.jumpCrashes[j], w.jumpPasses[j]);
        met = false;
      }
    if (w.crashes > 2 * w.races) {
      std::printf("GOAL MISSED %s difficulty %d (%s %s): %d crashes in %d races (at most 2 a race)\n",
                  key.first.c_str(), key.second, seedWord, w.seeds.c_str(), w.crashes, w.races);
      met = false;
    }
  }
  struct Sum {
    int landed = 0, points = 0, riderLaps = 0, races = 0;
  };
  std::map<std::pair<int, int>, Sum> kinds;                   // (track type, level), over every seed's races
  std::map<std::pair<int, std::pair<int, int>>, Sum> bySeed;  // (seed, (track type, level))
  constexpr const char* kKindNames[] = {"Baja", "stadium", "outdoor", "freestyle"};
  for (const RaceReading& r : races) {
    for (Sum* k : {&kinds[{int(r.type), r.level}], &bySeed[{r.seed, {int(r.type), r.level}}]}) {
      k->landed += r.landed;
      k->points += r.points;
      k->riderLaps += r.riderLaps;
      ++k->races;
    }
  }
  const auto line = [&kKindNames](const std::pair<int, int>& key, const Sum& k, const char* seed) {
    const double rate = k.riderLaps > 0 ? double(k.landed) / k.riderLaps : 0.0;
    const double size = k.landed > 0 ? double(k.points) / k.landed : 0.0;
    const double points = k.riderLaps > 0 ? double(k.points) / k.riderLaps : 0.0;
    std::printf("  %s%s difficulty %d (%d races): %.2f, %.0f, %.0f\n", seed, kKindNames[key.first], key.second, k.races,
                rate, points, size);
  };
  // With several seeds each seed's figures are printed first, for the spread between them; the levels are
  // compared over all the races, on each seed's passes together.
  std::printf("by kind and level: landed stunts a rider-lap, points a rider-lap, points a landed stunt\n");
  if (bySeed.size() > kinds.size()) {
    char seed[32];
    for (const auto& [key, k] : bySeed) {
      std::snprintf(seed, sizeof seed, "seed %d: ", key.first);
      line(key.second, k, seed);
    }
    std::printf("over all the seeds:\n");
  }
  for (const auto& [key, k] : kinds) {
    line(key, k, "");
    const auto below = kinds.find({key.first, key.second - 1});
    if (below == kinds.end() || below->second.races != k.races) continue;
    const Sum& b = below->second;
    // Cross-multiplied, so that equal figures compare equal.
    if (int64_t(k.landed) * b.riderLaps < int64_t(b.landed) * k.riderLaps ||
        int64_t(k.points) * b.riderLaps < int64_t(b.points) * k.riderLaps) {
      std::printf("GOAL MISSED %s difficulty %d: fewer landed stunts or points a rider-lap than difficulty %d\n",
                  kKindNames[key.first], key.second, key.second - 1);
      met = false;
    }
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  ai_test::AiRaceViews::prepare();
  // The race's console lines would drown the figures.
  x_DeviceTable()->FnPrint = [](const char*) {};
  std::vector<int> levels = {0, 1, 2};
  std::vector<int32_t> seeds = {0};
  std::vector<std::string> codes;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--levels") == 0 && a + 1 < argc) {
      levels.clear();
      for (const char* p = argv[++a]; *p != '\0'; ++p)
        if (*p >= '0' && *p <= '2') levels.push_back(*p - '0');
    } else if ((std::strcmp(argv[a], "--seed") == 0 || std::strcmp(argv[a], "--seeds") == 0) && a + 1 < argc) {
      seeds.clear();
      const char* p = argv[++a];
      while (*p != '\0') {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || (*end != ',' && *end != '\0')) {
          std::fprintf(stderr, "track_races: %s takes seeds as numbers separated by commas, not %s\n", argv[a - 1],
                       argv[a]);
          return 2;
        }
        seeds.push_back(int32_t(v));
        p = *end == ',' ? end + 1 : end;
      }
      if (seeds.empty()) {
        std::fprintf(stderr, "track_races: %s names no seed\n", argv[a - 1]);
        return 2;
      }
    } else {
      codes.emplace_back(argv[a]);
    }
  }
  if (codes.empty())
    for (const tracks::TrackKind& k : tracks::trackKinds()) codes.emplace_back(k.code);
  std::vector<const tracks::TrackKind*> kinds;
  for (const std::string& code : codes) {
    kinds.push_back(tracks::trackKindOf(code));
    if (kinds.back() == nullptr) {
      std::fprintf(stderr, "track_races: no world %s\n", code.c_str());
      return 2;
    }
  }
  bool all = true;
  std::vector<RaceReading> races;
  for (const int32_t seed : seeds) {
    raceSeed = seed;
    for (const tracks::TrackKind* kind : kinds)
      for (int level : levels) {
        races.push_back(raceOne(*kind, level));
        all = races.back().allHome && all;
      }
  }
  all = checkGoals(races) && all;
  return all ? 0 : 1;
}
