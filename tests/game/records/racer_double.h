// A racer's bike for the records' tests: a model object that implements
// IRacerBike over plain fields, owning its statistics as a bike does, and a
// fixture that builds a model to hold such bikes (and deletes it after).
#pragma once

#include <gtest/gtest.h>

#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/records/game_options.h"
#include "game/records/race_stats.h"
#include "game/records/racer_bike.h"
#include "game/records/track_bonus.h"

class RacerDouble : public CDynamicObject, public IRacerBike {
 public:
  RacerDouble() { position = qmVector3d(0.0f, 0.0f, 0.0f); }
  void doAction(const CPacket&, float) override {}

  const qmVector3d& racerPosition() const override { return position; }
  uint32_t& racerFlags() override { return flags; }
  bool racerIsCPU() const override { return isCPU; }
  int32_t& racerNitrosAvailable() override { return nitrosAvailable; }
  uint32_t racerCurrentCheckPoint() const override { return currentCheckPoint; }
  float racerCurWayTime() const override { return curWayTime; }
  float racerStuntAdvantageScale() const override { return stuntAdvantageScale; }
  float getDistToGround() override { return distToGround; }
  CStats& racerStats() override { return bikeStats; }

  uint32_t flags = 0;
  bool isCPU = false;
  int32_t nitrosAvailable = 0;
  uint32_t currentCheckPoint = 0;
  float curWayTime = 0.0f;
  float stuntAdvantageScale = 1.0f;
  float distToGround = 0.0f;  // game units
  CStats bikeStats;
  CTrackBonus trackBonus;
};

class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedOptions_ = gameOptions;
    model_ = CModel::getModelPtr();
  }
  void TearDown() override {
    delete CModel::modelPtr;  // and the bikes, which clear the shared statistics and the award table
    CTrackBonus::numTrackBonuses = 0;  // awards added with no bike to take them away
    CStats::pickupsCount = 0;
    gameOptions = savedOptions_;
  }
  // The bikes so far leave with their model, as at the end of a race; a new model for the next.
  void newRace() {
    delete CModel::modelPtr;
    model_ = CModel::getModelPtr();
  }
  // A bike in the model's table, its statistics knowing its index.
  RacerDouble& addBike() {
    auto* bike = new RacerDouble();
    bike->bikeStats.bikeId = model_->addObject(bike);
    return *bike;
  }

  CModel* model_ = nullptr;

 private:
  CGameOptions savedOptions_;
};
