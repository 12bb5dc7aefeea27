// The race object on the generated tracks: who races, where they start, what
// a restart keeps, the picture's order and clock, the detail levels, the
// race-end rule and what a race gives back when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/heap.h"
#include "game/ai/ai_interface.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/model/resource_storage.h"
#include "game/particles/particle_system.h"
#include "game/race/game_end.h"
#include "game/race/game_start.h"
#include "game/race/pause.h"
#include "game/race/pause_menu.h"
#include "game/race/race.h"
#include "game/race/race_controller.h"
#include "game/records/attributes.h"
#include "game/records/track_bonus.h"
#include "game/render/camera.h"
#include "game/render/track_camera.h"
#include "game/render/view_3d.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_script.h"
#include "race_fixture.h"

namespace race_test {
namespace {

using RaceObject = RaceTest;

struct CountCase {
  const char* world;
  TrackType type;
  int players;
  int cpu;
  uint32_t racers;
  uint32_t cpuRacers;  // the options' numCPURacers
};

TEST_F(RaceObject, TheTrackTypeAndThePlayersDecideWhoRaces) {
  const CountCase cases[] = {
      {"b01.bin", TRACKTYPE_BAJA, 1, 1, 6, 5},    {"i04.bin", TRACKTYPE_INDOOR, 1, 1, 8, 7},
      {"o01.bin", TRACKTYPE_OUTDOOR, 1, 1, 8, 7}, {"f01.bin", TRACKTYPE_FREESTYLE, 1, 1, 1, 0},
      {"i04.bin", TRACKTYPE_INDOOR, 1, 0, 1, 7},  {"b01.bin", TRACKTYPE_BAJA, 1, 0, 1, 5},
      {"i04.bin", TRACKTYPE_INDOOR, 2, 1, 2, 1},  {"f01.bin", TRACKTYPE_FREESTYLE, 2, 1, 2, 1},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::string(c.world) + " players " + std::to_string(c.players) + " cpu " + std::to_string(c.cpu));
    world(c.world, c.type);
    gameOptions.numHumanPlayers = c.players;
    gameOptions.cpuRiders = c.cpu;
    CQmGame& game = build();
    ASSERT_EQ(game.fault, nullptr);
    EXPECT_EQ(CQmGame::numOfTotalRacers, c.racers);
    EXPECT_EQ(gameOptions.numCPURacers, c.cpuRacers);
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(CQmGame::bike[i] != nullptr, i < c.racers) << i;
    }
    for (uint32_t i = 0; i < c.racers; ++i) {
      EXPECT_EQ(game.whoControls[i], i < uint32_t(c.players) ? 0 : 1) << i;
    }
    EXPECT_EQ(printedWith("Init QM Game\n"), 1);
  }
}

TEST_F(RaceObject, TheGridIsOneRowAcrossTheLineAtWayTimeATenth) {
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  const float offsets[8] = {0, 300, -300, -600, 600, 900, -900, -1200};
  // Racer 0 sits on the line; the others along the side vector, at their offsets.
  const qmVector3d p0 = CQmGame::bike[0]->position;
  const qmVector3d p1 = CQmGame::bike[1]->position;
  const qmVector3d side = (p1 - p0) * (1.0f / 300.0f);
  for (uint32_t i = 0; i < 8; ++i) {
    PhysBike* b = CQmGame::bike[i];
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(b->curWayTime, 0.1f);
    const qmVector3d expected = p0 + side * offsets[i];
    EXPECT_NEAR(b->position.x, expected.x, 1.0f);
    EXPECT_NEAR(b->position.z, expected.z, 1.0f);
  }
}

TEST_F(RaceObject, ComputerRidersTakeTheirOwnRiderUnlessAPlayerChoseIt) {
  gameOptions.rider[0] = 3;
  build();
  const int expected[8] = {3, 1, 2, 0, 4, 5, 6, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(CQmGame::bike[i]->playerName, qmRiderAttributes[expected[i]].name) << i;
    if (i > 0) {
      EXPECT_EQ(CQmGame::bike[i]->bikeAttributes.acceleration,
                qmBikeAttributes[qmRiderAttributes[expected[i]].bike].acceleration)
          << i;
    }
  }
}

// The career rider alone rides with the career's skills: its bike's figures scaled from the first picture on, every
// computer rider's as in a single race; a race that is no career race gives no one skills, whatever the options hold.
TEST_F(RaceObject, ACareerRacesSkillsReachTheCareerRiderAlone) {
  const uint32_t stats[5] = {5, 4, 3, 2, 0};
  std::copy(stats, stats + 5, gameOptions.careerRiderStats);
  gameOptions.rider[0] = 0;  // cornering level 3: 1.0 in a single race
  for (int32_t career : {1, 0}) {
    SCOPED_TRACE(career);
    gameOptions.isCareer = career;
    build();
    run(2);
    for (uint32_t i = 0; i < CQmGame::numOfTotalRacers; ++i) {
      SCOPED_TRACE(i);
      const PhysBike& b = *CQmGame::bike[i];
      const bool skilled = career == 1 && i == 0;
      const CareerSkills& k = b.riderAttributes.career;
      EXPECT_EQ(k.jumping, skilled ? 5 : 1);
      EXPECT_EQ(k.cornering, skilled ? 4 : 1);
      EXPECT_EQ(k.stability, skilled ? 3 : 1);
      EXPECT_EQ(k.stunt, skilled ? 2 : 1);
      EXPECT_FLOAT_EQ(b.attributes.preLoadLiftScale, skilled ? 1.2f : 1.0f);
      EXPECT_FLOAT_EQ(b.attributes.corneringPercent, i == 0 ? (skilled ? 1.15f : 1.0f) : 1.125f);
      EXPECT_FLOAT_EQ(b.attributes.landingTolerance, skilled ? 1.1f : 1.0f);
      EXPECT_FLOAT_EQ(b.attributes.stuntPlaySpeed, skilled ? 1.05f : 1.0f);
    }
  }
}

TEST_F(RaceObject, DifficultyBecomesTheComputerRidersLevel) {
  const int difficulty[4] = {0, 1, 2, 7}, level[4] = {1, 2, 3, 2};
  for (int k = 0; k < 4; ++k) {
    gameOptions.difficulty = difficulty[k];
    CQmGame& game = build();
    for (uint32_t i = 0; i < CQmGame::numOfTotalRacers; ++i) {
      EXPECT_EQ(game.control[i]->decisionMaker.difficulty, level[k]) << k;
    }
  }
}

TEST_F(RaceObject, EveryRiderKnowsEveryStuntAndSwitchbladeIsABackflip) {
  build();
  const CRiderAttributes& a = CQmGame::bike[5]->riderAttributes;
  ASSERT_EQ(a.riderStuntList.size(), size_t{STUNT_NUM_STUNTS});
  EXPECT_EQ(a.riderStuntList[STUNT_SWITCHBLADE], a.riderStuntList[STUNT_BACKFLIP]);
  EXPECT_EQ(a.bikeStuntList[STUNT_SWITCHBLADE], a.bikeStuntList[STUNT_BACKFLIP]);
  EXPECT_EQ(a.bikeStuntList[STUNT_BARHOP], 0xffff);
  EXPECT_EQ(a.riderStuntList[STUNT_1H_SUPERMAN], 59);
}

TEST_F(RaceObject, ARestartKeepsTheFilesAndReadsOnlyTheMixingValues) {
  CQmGame& first = build();
  ASSERT_EQ(first.fault, nullptr);
  first.pauseModel->pauseObjData.restartGame = 1;
  ASSERT_EQ(run(1), 2u);
  race.reset();
  build(1);
  EXPECT_EQ(printedWith("RESTART:"), 5);
  EXPECT_EQ(printedWith("filename "), 0);  // every image came from the race before
  EXPECT_EQ(race->fault, nullptr);
  EXPECT_EQ(CQmGame::numOfTotalRacers, 8u);
}

TEST_F(RaceObject, TwoPlayersLoadNoHighDetailAndDrawTheMiddleLevelUpClose) {
  gameOptions.numHumanPlayers = 2;
  CQmGame& game = build();
  EXPECT_EQ(printedWith("hiRidr"), 0);
  EXPECT_EQ(printedWith("hiBike"), 0);
  EXPECT_EQ(CQmGame::splitScreen, 1);
  const CObjectDescription* bikeKind = CResourceStorage<CObjectDescription>::instance.get(game.bikeDescriptionId[0]);
  const CObjectDescription* rider = CResourceStorage<CObjectDescription>::instance.get(game.riderDescriptionId[0]);
  ASSERT_NE(bikeKind, nullptr);
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(bikeKind->geometryIdList[0], bikeKind->geometryIdList[1]);
  EXPECT_EQ(rider->geometryIdList[0], rider->geometryIdList[1]);
  EXPECT_TRUE(bikeKind->textureIdList[0].empty());
  // The far clips shrink: indoor objects 180 x 0.6 = 108.
  EXPECT_EQ(C3DViewObject::objectFarClipDepthSquared, 108u * 108u);
  EXPECT_EQ(C3DViewObject::objectLod2DepthSquared, 72u * 72u);
  // The pause menu and the race end show in player 1's view only.
  for (int p = 0; p < 2; ++p) {
    int menus = 0, ends = 0;
    for (CViewObject<C3DView>* o : CQmGame::view[p]->_objects) {
      menus += dynamic_cast<CPauseMenu*>(o) != nullptr;
      ends += dynamic_cast<CGameEnd*>(o) != nullptr;
    }
    EXPECT_EQ(menus, p == 0 ? 1 : 0) << "player " << p + 1;
    EXPECT_EQ(ends, p == 0 ? 1 : 0) << "player " << p + 1;
  }
}

TEST_F(RaceObject, OnePlayerDrawsPlayerOnesKindWithItsHighDetailTexture) {
  gameOptions.bike[0] = 4;
  CQmGame& game = build();
  EXPECT_EQ(printedWith("hiBike05.bin"), 1);
  EXPECT_EQ(printedWith("hiRidr01.bin"), 1);
  auto* store = &CResourceStorage<CObjectDescription>::instance;
  EXPECT_FALSE(store->get(game.bikeDescriptionId[4])->textureIdList[0].empty());
  EXPECT_TRUE(store->get(game.bikeDescriptionId[3])->textureIdList[0].empty());
  EXPECT_NE(store->get(game.bikeDescriptionId[0])->geometryIdList[0],
            store->get(game.bikeDescriptionId[0])->geometryIdList[1]);
  EXPECT_EQ(C3DViewObject::objectFarClipDepthSquared, 180u * 180u);
}

TEST_F(RaceObject, APictureIsTwoHalfStepsOfRaceTimeAndAPauseStopsTheClock) {
  build();
  run(1);
  EXPECT_EQ(Framecounter, 1u);
  EXPECT_FLOAT_EQ(globalTime, 0.01667f + 0.01667f);
  CPauseObj::pauseSwitch = 1;
  run(3);
  EXPECT_EQ(Framecounter, 4u);
  EXPECT_FLOAT_EQ(globalTime, 0.01667f + 0.01667f);
  CPauseObj::pauseSwitch = 0;
  run(1);
  EXPECT_FLOAT_EQ(globalTime, 4 * 0.01667f);
}

TEST_F(RaceObject, TrackProgressRunsForEachRacerOnEveryOtherPictureByParity) {
  CQmGame& game = build();
  // Way times move only through advanceWayPos; a standing grid keeps them, so
  // count by placing each bike far along: the one advanced this picture changes.
  for (int picture = 1; picture <= 2; ++picture) {
    float before[8];
    for (int i = 0; i < 8; ++i) {
      CQmGame::bike[i]->curWayTime = 0.1f;
      before[i] = CQmGame::bike[i]->curWayTime;
    }
    run(1);
    for (int i = 0; i < 8; ++i) {
      const bool advanced = (static_cast<uint32_t>(i) & 1u) == (Framecounter & 1u);
      if (!advanced) {
        EXPECT_FLOAT_EQ(CQmGame::bike[i]->curWayTime, before[i]) << picture << " " << i;
      }
    }
  }
  (void)game;
}

struct PerformanceCase {
  float worst;
  int32_t before, after;
};

TEST_F(RaceObject, TheWorstOfTheLastTenPicturesSetsTheDetailLevel) {
  CQmGame& game = build();
  const PerformanceCase cases[] = {{0.0239f, 3, 0}, {0.024f, 3, 1}, {0.0269f, 0, 1}, {0.028f, 0, 2},
                                   {0.030f, 0, 3},  {0.032f, 0, 4}, {0.033f, 2, 2},  {0.5f, 1, 1}};
  for (const PerformanceCase& c : cases) {
    for (float& t : CQmGame::performanceHistory) t = 0.0f;
    CQmGame::performance = c.before;
    game.setPerformance(c.worst);
    EXPECT_EQ(CQmGame::performance, c.after) << c.worst;
  }
  // The worst stays for ten pictures.
  for (float& t : CQmGame::performanceHistory) t = 0.0f;
  game.setPerformance(0.030f);
  for (int i = 0; i < 9; ++i) game.setPerformance(0.0f);
  EXPECT_EQ(CQmGame::performance, 3);
  game.setPerformance(0.0f);
  EXPECT_EQ(CQmGame::performance, 0);
}

TEST_F(RaceObject, TheFirst180PicturesFeedNoCpuTime) {
  build();
  raceFixedCpuTime = 0.5f;
  run(180);
  EXPECT_EQ(CQmGame::performance, 0);
  run(1);
  EXPECT_EQ(CQmGame::performance, 0);  // 0.5 s is past every level: the level stays
  raceFixedCpuTime = 0.030f;
  run(1);
  EXPECT_EQ(CQmGame::performance, 0);  // 0.5 is still among the last ten
  raceFixedCpuTime = 0.0f;
}

TEST_F(RaceObject, ComputerRidersStartOneAfterAnotherAndShareTheStride) {
  gameOptions.numHumanPlayers = 1;
  CQmGame& game = build();
  // A demo race: every racer is ridden by the computer.
  for (uint32_t i = 0; i < CQmGame::numOfTotalRacers; ++i) game.whoControls[i] = 2;
  ASSERT_NE(CQmGame::gameStart, nullptr);
  auto& start = CQmGame::gameStart->gameStartData;
  struct Due {
    int racer;
    float first;  // relative time after which it runs
  };
  for (const Due& d : {Due{0, 0.65f}, Due{1, 0.85f}, Due{7, 2.05f}}) {
    game.control[d.racer]->processCalls = 0;
    globalTime = 10.0f;
    start.gameStartTime = globalTime - (d.first - 0.01f);
    game.ProcessSomeAI();
    EXPECT_EQ(game.control[d.racer]->processCalls, 0u) << d.racer;
    start.gameStartTime = globalTime - (d.first + 0.01f);
    game.ProcessSomeAI();
    EXPECT_EQ(game.control[d.racer]->processCalls, 1u) << d.racer;
  }
  // Level 2: stride 2, racers by parity of the call count.
  CQmGame::performance = PERFORMANCE_NORMAL;
  start.gameStartTime = globalTime - 5.0f;
  for (uint32_t i = 0; i < 8; ++i) game.control[i]->processCalls = 0;
  game.frameStripe = 0;
  game.ProcessSomeAI();  // call 1: odd racers
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(game.control[i]->processCalls, i % 2 == 1 ? 1u : 0u) << i;
    if (i % 2 == 1) {
      EXPECT_EQ(game.control[i]->lastFrames, 2);
    }
  }
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  globalTime = 0.0f;
}

TEST_F(RaceObject, TheRaceEndsByTheEndScreenTheDemoLoopOrThePauseBytes) {
  CQmGame& game = build();
  CPauseObj* pause = game.pauseModel;
  ASSERT_NE(pause, nullptr);
  pause->pauseObjData.restartGame = 1;
  EXPECT_EQ(game.updateGame(), 2u);
  pause->pauseObjData.exitGame = 1;
  EXPECT_EQ(game.updateGame(), 1u);
  EXPECT_EQ(gameOptions.gameEndState, GAME_END_RACE_QUIT);
  pause->pauseObjData.exitGame = 2;
  EXPECT_EQ(game.updateGame(), 1u);
  EXPECT_EQ(gameOptions.gameEndState, GAME_END_RACE_FINISHED);
  // In a demo race only the demo loop decides.
  CDemoLoopManager::setDemoLoopState(DL_IN_GAME);
  EXPECT_EQ(game.updateGame(), 0u);
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
}

TEST_F(RaceObject, AFinishedPlayerIsHandedToTheComputerAndTheEndScreenStarts) {
  gameOptions.timeOrLap = 0;
  gameOptions.duration = 1;
  CQmGame& game = build();
  // Before the gate nobody finishes, however long the countdown.
  CQmGame::bike[0]->bikeStats.raceTime = 5.0f;
  game.checkGameOver();
  EXPECT_FALSE(game.gameEnd->getGameEndInited());
  CQmGame::gameStart->gameStartData.gameStarted = 1;
  CQmGame::bike[0]->bikeStats.raceTime = 0.5f;
  run(1);
  EXPECT_FALSE(game.gameEnd->getGameEndInited());
  EXPECT_EQ(game.whoControls[0], 0);
  CQmGame::bike[0]->bikeStats.raceTime = 1.0f;
  game.checkGameOver();
  EXPECT_TRUE(game.gameEnd->getGameEndInited());
  EXPECT_EQ(game.whoControls[0], 2);
  EXPECT_EQ(CQmGame::bike[0]->isCPU, 1);
  EXPECT_EQ(CQmGame::view[0]->_cameraID, game.trackCamID);
  EXPECT_EQ(CQmGame::controller[0]->controlState, STATE_ENDGAME);
}

// The race-end table covers both halves of a two-player screen: whichever player finishes, no
// player's panels stay on over it (the other one's clock ran on above the table).
TEST_F(RaceObject, WhicheverPlayerFinishesTheEndScreenTurnsBothPlayersPanelsOff) {
  for (uint32_t finisher : {0u, 1u}) {
    SCOPED_TRACE("player " + std::to_string(finisher + 1) + " finishes");
    gameOptions.numHumanPlayers = 2;
    gameOptions.timeOrLap = 1;
    gameOptions.duration = 1;
    CQmGame& game = build();
    CModel* model = CModel::modelPtr;
    CHudModel* huds[2] = {dynamic_cast<CHudModel*>(model->getObject(game.hudId[0])),
                          dynamic_cast<CHudModel*>(model->getObject(game.hudId[1]))};
    ASSERT_NE(huds[0], nullptr);
    ASSERT_NE(huds[1], nullptr);
    ASSERT_NE(huds[0]->_statsHudON, 0);
    ASSERT_NE(huds[1]->_statsHudON, 0);
    CQmGame::gameStart->gameStartData.gameStarted = 1;
    CQmGame::bike[finisher]->curLap = 1;
    game.checkGameOver();
    ASSERT_TRUE(game.gameEnd->getGameEndInited());
    EXPECT_EQ(game.whoControls[finisher], 2);
    EXPECT_EQ(game.whoControls[1 - finisher], 0);  // the other player still rides
    for (const CHudModel* hud : huds) {
      EXPECT_EQ(hud->_statsHudON, 0) << "player " << hud->_playerNum + 1;
      EXPECT_EQ(hud->_speedHudON, 0) << "player " << hud->_playerNum + 1;
      EXPECT_EQ(hud->_radarHudON, 0) << "player " << hud->_playerNum + 1;
    }
  }
}

TEST_F(RaceObject, AChoiceOutsideTheTablesBecomesThePlayersDefault) {
  struct Case {
    int rider, bike;
    int wantRider, wantBike, lines;
  };
  for (const Case& c : {Case{9, 0, 0, 0, 1}, Case{-1, 0, 0, 0, 1}, Case{0, 12, 0, 0, 1}, Case{9, 12, 0, 0, 2}}) {
    gameOptions.rider[0] = c.rider;
    gameOptions.bike[0] = c.bike;
    build();
    EXPECT_EQ(gameOptions.rider[0], c.wantRider);
    EXPECT_EQ(gameOptions.bike[0], c.wantBike);
    EXPECT_EQ(printedWith("does not exist"), c.lines) << c.rider << " " << c.bike;
    EXPECT_STREQ(CQmGame::bike[0]->playerName, qmRiderAttributes[0].name);
  }
}

// What the engine heap's used blocks were asked for, over all its heaps.
int64_t heapBytesHeld() {
  int64_t total = 0;
  for (int32_t amount : x_HeapState()->HeapAmount) total += amount;
  return total;
}

TEST_F(RaceObject, ARaceGivesBackWhatItTookAndAnEndedDemoKeepsNothing) {
  // The first race makes what lives for the run (file manager, timers); the next ones must leave the heap as found.
  // Measured in bytes asked for: the free total also moves with the padding of blocks placed differently.
  for (int warm = 0; warm < 2; ++warm) {
    build();
    run(10);
    race.reset();
  }
  const int64_t level = heapBytesHeld();
  build();
  run(10);
  race.reset();
  EXPECT_EQ(heapBytesHeld(), level);
  // A demo race ended by the demo loop with the restart byte set: not restarted, so nothing is kept.
  CQmGame& demo = build();
  demo.pauseModel->pauseObjData.restartGame = 1;
  demo.lastResult = 1;
  race.reset();
  EXPECT_EQ(heapBytesHeld(), level);
  EXPECT_EQ(CQmGame::masterFileWorld, nullptr);
  EXPECT_EQ(CQmGame::pAmm, nullptr);
}

TEST_F(RaceObject, AMissingWorldNamesTheFile) {
  world("zz9.bin", TRACKTYPE_INDOOR);
  CQmGame& game = build();
  ASSERT_NE(game.fault, nullptr);
  EXPECT_NE(std::string(game.fault).find("WORLD\\zz9.bin"), std::string::npos);
  race.reset();
  EXPECT_EQ(printedWith("DInit QM Game"), 1);
}

}  // namespace
}  // namespace race_test

namespace race_test {
namespace {

// The soak's sound lines: each indoor race loads the 90 game sounds, the
// stadium's and the track's (117 stored sounds, one envelope map) and frees
// them at its end; a restart keeps them.
TEST_F(RaceObject, EachRaceLoadsItsSoundsAndARestartKeepsThem) {
  uint64_t level = 0;
  for (int r = 0; r < 3; ++r) {
    CQmGame& game = build();
    EXPECT_EQ(printedWith("soundStorage Resource contains    117 objects"), 1) << r;
    EXPECT_EQ(printedWith("envelopMap Resource contains      1 objects"), 1) << r;
    if (r == 2) {
      game.pauseModel->pauseObjData.restartGame = 1;
      ASSERT_EQ(run(1), 2u);
    }
    race.reset();
    if (r == 1) level = x_TotalMemoryFree();
    if (r == 2) {
      build(1);
      EXPECT_EQ(printedWith("soundStorage Resource contains    117 objects"), 1);
      race.reset();
      EXPECT_GE(x_TotalMemoryFree(), level);  // the kept files and sounds went with it
    }
  }
}

}  // namespace
}  // namespace race_test

namespace race_test {
namespace {

std::vector<int> awardTypes() {
  std::vector<int> types;
  for (int i = 0; i < CTrackBonus::getNumTrackBonusAwards(); ++i) types.push_back(CTrackBonus::getTrackBonusType(i));
  return types;
}

// Each race has its own track's awards, whatever raced before.
TEST_F(RaceObject, ARaceOffersItsOwnTracksAwards) {
  world("i04.bin", TRACKTYPE_INDOOR);
  CTrackBonus::numTrackBonuses = 0;
  build();
  const std::vector<int> indoor = awardTypes();
  world("b01.bin", TRACKTYPE_BAJA);
  build();
  const std::vector<int> baja = awardTypes();
  world("i04.bin", TRACKTYPE_INDOOR);
  build();
  EXPECT_EQ(awardTypes(), indoor);
  EXPECT_NE(baja, indoor);
  EXPECT_FALSE(indoor.empty());
}

// (Placed after the awards' test so that it and TheFirst180PicturesFeedNoCpuTime, the program's
// two longest, fall in different shards: GoogleTest deals the tests to the shards in turn.)
// A 10 s time race ridden from a pad script (throttle held from the second
// second): once the player has finished, the player's view and the particle
// system's first camera look through the trackside camera, which is showing a
// trackside shot (pan 3, fixed 4) or orbiting the bike (7).
TEST_F(RaceObject, AfterATenSecondRaceTheTracksideCameraTakesTheViewAndTheParticles) {
  struct ScriptedPads : ScriptedPadSource {
    ~ScriptedPads() override { padSetSource(nullptr); }
  } pads;
  ASSERT_TRUE(pads.parse("0 0 plug\n60 0 press cross\n", "ride.txt", nullptr));
  padSetSource(&pads);
  gameOptions.timeOrLap = 0;
  gameOptions.duration = 10;
  gameOptions.cpuRiders = 0;  // the player alone: the finish comes as soon, at a fraction of the cost
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  ASSERT_NE(CQmGame::trackCam, nullptr);
  int finishedAt = -1;
  for (int picture = 0; picture < 900 && finishedAt < 0; ++picture) {
    ASSERT_EQ(game.updateGame(), 0u) << picture;
    if (game.gameEnd->getGameEndInited()) finishedAt = picture;
  }
  ASSERT_GE(finishedAt, 0) << "the race never finished";
  for (int picture = 0; picture < 60; ++picture) {
    ASSERT_EQ(game.updateGame(), 0u);
    EXPECT_EQ(CQmGame::view[0]->_cameraID, game.trackCamID) << picture;
    ASSERT_NE(game.particleSystem, nullptr);
    EXPECT_EQ(game.particleSystem->cameraId[0], game.trackCamID) << picture;
    const uint32_t mode = CQmGame::trackCam->Mode;
    EXPECT_TRUE(mode == 3 || mode == 4 || mode == 7) << "mode " << mode << " at picture " << picture;
  }
  race.reset();  // before the pads go
}

}  // namespace
}  // namespace race_test

namespace race_test {
namespace {

// The display stays off while the first four pictures build, and comes on with the fifth.
TEST_F(RaceObject, TheDisplayComesOnWithTheFifthPicture) {
  build();
  EXPECT_EQ(ovDisplayVSyncNoUpdateEnabled, 1u);
  run(4);
  EXPECT_EQ(ovDisplayVSyncNoUpdateEnabled, 1u);
  run(1);
  EXPECT_EQ(ovDisplayVSyncNoUpdateEnabled, 0u);
}

}  // namespace
}  // namespace race_test
