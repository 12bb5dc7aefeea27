// AiRaceRig: a race of eight computer riders on a generated world, without
// views, sound or pads. The bikes are built as the racer construction builds
// them (bike_rig.h), each with its CAIInterface bound, placed on the grid
// row, chasing racer 0 at the rig's level and listed in the AI's bike list.
// `picture` runs one picture in the race frame's order: the gate at 2.0 s,
// the AI step (each racer's start delay, the stride of the performance
// level), two model half-steps, then track progress for the racers of the
// picture's parity. The test sets CQmGame::performance for the stride.
// The race's stunt tree is the common master file's. The oval
// ("DEBUG\OVAL.BIN", by its writers) races as well as the generated worlds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/ai_interface.h"
#include "game/records/stunt_tree.h"
#include "game/records/race_state.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "rigs/game/bike_rig.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"
#include "tools/qmbuild/world/oval_track.h"

namespace ai_test {

inline WorldBuilder generatedWorld(const tracks::TrackKind& kind) {
  WorldBuilder b(2, 64, 1.0f);
  std::string error;
  EXPECT_TRUE(tracks::trackWorldBuilder(tracks::trackPlan(kind), b, &error)) << error;
  return b;
}

class AiRaceRig {
 public:
  static constexpr int kRacers = 8;
  static constexpr float kGateTime = 2.0f;
  static constexpr float kGridWayTime = 0.1f;

  AiRaceRig(const char* kindName, int level, int racers = kRacers)
      : AiRaceRig(generatedWorld(*tracks::trackKindOf(kindName)), tracks::trackKindOf(kindName)->type,
                  tracks::trackKindOf(kindName)->tilesASide, level, racers) {}
  // The oval: "oval" names it.
  static constexpr const char* kOval = "oval";
  static constexpr int kOvalTiles = 2;
  AiRaceRig(WorldBuilder world, TrackType type, int tilesASide, int level, int racers = kRacers)
      : rig(std::move(world), type) {
    splines = CSplineManager::getSplineManager();
    EXPECT_EQ(splines->loadSplines(rig.world.terrain.splines, rig.world.terrain.splineLength, 64.0f,
                                   tilesASide * tilesASide),
              nullptr);
    CRamps* ramps = getRamps();
    ramps->preProcessJumpRamps();
    ramps->preProcessCrashRamps();
    const float offsets[kRacers] = {0.0f, 300.0f, -300.0f, -600.0f, 600.0f, 900.0f, -900.0f, -1200.0f};
    bike_test::RacerSetup cpu;
    cpu.cpu = true;
    for (int i = 0; i < racers; ++i) rig.addRider(rig.addBike(cpu));
    for (int i = 0; i < racers; ++i) {
      ai.push_back(std::make_unique<CAIInterface>());
      CAIInterface& a = *ai.back();
      a.setActiveObject(rig.ids[size_t(i)]);
      a.startPos(kGridWayTime, offsets[i]);
      a.setChaseTarget(rig.ids[0]);
      a.setDifficulty(level);
      CAIBikeIter::getInstance()->addBike(rig.bikes[size_t(i)]);
    }
    const std::vector<uint8_t> tree = qmbuild::stuntTreeLayout(qmbuild::authoredStuntTree());
    CStuntMgr::initialize(tree.data(), static_cast<uint32_t>(tree.size()), static_cast<unsigned>(racers),
                          rig.ids.data());
  }
  ~AiRaceRig() {
    ai.clear();
    CAIBikeIter::destroy();
    delete CStuntMgr::theStuntMgr;
    CStuntMgr::theStuntMgr = nullptr;
  }
  AiRaceRig(const AiRaceRig&) = delete;
  AiRaceRig& operator=(const AiRaceRig&) = delete;

  static int strideOf(int performance) {
    switch (performance) {
      case PERFORMANCE_VERY_FAST:
      case PERFORMANCE_FAST:
        return 1;
      case PERFORMANCE_NORMAL:
      case PERFORMANCE_SLOW:
        return 2;
      case PERFORMANCE_VERY_SLOW:
        return 4;
      default:
        return 8;
    }
  }

  float raceTime() const { return static_cast<float>(pictures) * 2.0f * bike_test::kHalfStep; }

  void picture() {
    decide();
    stepModel();
    advance();
  }
  // The picture's parts, in order: the gate and the AI step; the model's two half-steps; track progress.
  void decide() {
    const float t = raceTime();
    if (t >= kGateTime && !gateOpen) {
      for (PhysBike* b : rig.bikes) b->startRace = 1;
      gateOpen = true;
    }
    ++frameStripe;
    const int stride = strideOf(static_cast<int>(CQmGame::performance));
    packets.clear();
    for (size_t i = 0; i < ai.size(); ++i) {
      const float due = 1.05f + 0.2f * (static_cast<float>(i) - 2.0f);
      if (t > due && frameStripe % stride == static_cast<int>(i) % stride) ai[i]->processAI(packets, stride);
    }
  }
  void stepModel() {
    halfStep(packets);
    packets.clear();
    halfStep(packets);
  }
  void advance() {
    for (size_t i = 0; i < ai.size(); ++i)
      if ((i & 1u) == (pictures & 1u)) ai[i]->advanceWayPos(*rig.bikes[i]);
    ++pictures;
  }

  // Way time plus L for every wrap, L the way-point line's lap length.
  float progress(size_t i) const { return rig.bikes[i]->curWayTime + static_cast<float>(wraps[i]) * lapLength(); }
  float lapLength() const {
    const CQMSpline& way = splines->arraySpline[WayPoint];
    return way.GetPointTime(way.m_curNumPoints - 1) - way.GetPointTime(way.m_LoopConnect);
  }
  // Tracks wraps of each racer's way time; call after every picture.
  void trackWraps() {
    if (lastWay.empty()) {
      lastWay.assign(ai.size(), kGridWayTime);
      wraps.assign(ai.size(), 0);
    }
    for (size_t i = 0; i < ai.size(); ++i) {
      const float w = rig.bikes[i]->curWayTime;
      if (w < lastWay[i] - 0.5f * lapLength()) ++wraps[i];
      lastWay[i] = w;
    }
  }

  bike_test::BikeRig rig;
  CSplineManager* splines = nullptr;
  std::vector<std::unique_ptr<CAIInterface>> ai;
  std::vector<CPacket> packets;
  std::vector<float> lastWay;
  std::vector<int> wraps;
  int frameStripe = 0;
  uint32_t pictures = 0;
  bool gateOpen = false;
  // Called after each model half-step, for a watcher that needs the half-step a thing happens on.
  std::function<void()> afterHalfStep;

 private:
  void halfStep(std::vector<CPacket>& p) {
    for (CRiderModel* r : rig.riders)
      if (r->riderState == 0)
        for (PhysBike* b : rig.bikes)
          if (b->rider == r) bike_test::BikeRig::seat(*r, *b);
    rig.world.model->processPackets(p, 0.0f);
    rig.world.model->update(globalTime);
    globalTime += bike_test::kHalfStep;
    if (afterHalfStep) afterHalfStep();
  }
};

// v_top: 100 x the speed a computer rider's bike settles at after 20 s at
// throttle 100 on flat ground of `surface`, from rest.
inline float settledTopSpeed(uint8_t surface, TrackType type) {
  WorldBuilder b(4, 128, 20.0f);
  b.flat(500.0);
  b.fill(surface);
  bike_test::BikeRig rig(std::move(b), type);
  bike_test::RacerSetup cpu;
  cpu.cpu = true;
  PhysBike* bike = rig.addBike(cpu);
  const qmVector3d start(3000.0f, 0.0f, 3000.0f), ahead(0.0f, 0.0f, 1.0f);
  bike->setStartPos(start, ahead);
  rig.ride(1);
  bike->setStartPos(start, ahead);
  rig.ride(30);
  bike->startRace = 1;
  rig.ride(20 * 60, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(100));
  return 100.0f * bike->linearVelocityMag;
}

}  // namespace ai_test
