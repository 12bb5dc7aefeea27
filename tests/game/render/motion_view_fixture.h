// What the racers' view tests share: a race built on a generated track (the
// race fixture's console and common master), its racers' bike, rider and
// shadow views found in the players' 3D views, and the small fixture motions
// (tests/game/render/fixtures) whose poses tell motion, frame, mirror and
// blend weight: motion i's root stands at (i + 1, 60 t, 0).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/frame/engine_state.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"
#include "game/model/race_hooks.h"
#include "game/model/random.h"
#include "game/race/race.h"
#include "game/records/race_state.h"
#include "game/render/bike_view.h"
#include "game/render/motion_view.h"
#include "game/render/racer_views.h"
#include "game/render/shadow_view.h"
#include "game/world/world_model.h"
#include "tests/game/race/race_fixture.h"
#include "tests/game/render/fixtures/racer_model_fixtures.h"

namespace racer_view_test {

class RacerViewsRace : public race_test::RaceTest {
 public:
  // The n-th view object of type T in player p's 3D view (racer order).
  template <typename T>
  static T* viewOf(uint32_t racer, uint32_t p = 0) {
    uint32_t n = 0;
    for (CViewObject<C3DView>* o : CQmGame::view[p]->_objects) {
      auto* t = dynamic_cast<T*>(o);
      if (t == nullptr) continue;
      if (n++ == racer) return t;
    }
    return nullptr;
  }

 protected:
  void SetUp() override {
    RaceTest::SetUp();
    world("o01.bin", TRACKTYPE_OUTDOOR);
    savedPerformance_ = CQmGame::performance;
    savedWorldType_ = CWorldModel::worldType;
  }
  void TearDown() override {
    raceHooks.pauseSwitch = 0;
    CQmGame::performance = savedPerformance_;
    CWorldModel::worldType = savedWorldType_;
    RaceTest::TearDown();
  }

  // A race of `players` human players (computer riders fill the field).
  CQmGame& race(uint32_t players = 1) {
    gameOptions.numHumanPlayers = players;
    ResetRandom();  // every race from the same sequence
    return build();
  }

  static C3DView* view(uint32_t p = 0) { return CQmGame::view[p]; }
  static CModelObject* camera(uint32_t p = 0) { return CModel::modelPtr->getObject(CQmGame::view[p]->_cameraID); }

  // The fixture motions in a master file laid out as the common one (8-byte aligned).
  static void* fixtureMaster() {
    static std::vector<uint64_t> words = racer_fixtures::masterWords();
    return words.data();
  }

  // The index of racer r's bike view in player p's view list (its rider and shadow follow).
  static uint32_t bikeIndex(uint32_t r, uint32_t p) {
    const auto& list = CQmGame::view[p]->_objects;
    CPhysicsDebugView* want = viewOf<CPhysicsDebugView>(r, p);
    return static_cast<uint32_t>(std::find(list.begin(), list.end(), want) - list.begin());
  }

  // The root x of a pose: the motion's index + 1, negative when mirrored.
  static float rootX(const CMotionView& v) { return v.angleArray->rootPosition.x; }

  // Whether drawing `v` in view `p` sent a skinned model (a boned view record).
  static bool draws(C3DViewObject& v, uint32_t p = 0) {
    const uint8_t* before = ovBonedEngineViewsPtr;
    v.render(CQmGame::view[p]);
    return ovBonedEngineViewsPtr != before;
  }

 private:
  int32_t savedPerformance_ = 0;
  int32_t savedWorldType_ = 0;
};

}  // namespace racer_view_test
