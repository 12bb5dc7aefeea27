/*
 * Checks the attract loop that moves between the start screen, timed demo races and the credits,
 * on a clock the tests move by hand. Each test sets the start timer, advances the cycle counter to
 * just before and just after a limit, and polls the manager's update to see whether it changes
 * state. The loop state is static and the chosen world lands in the global gameOptions, so the
 * fixture sets the first and restores the second around every test. Two helpers play one idle wait
 * and one demo race, and the longer tests chain them to reach the world rotation and the credits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/frame/frame.h"
#include "engine/frame/prim.h"
#include "engine/text/font.h"
#include "game/frontend/frontend.h"
#include "game/model/file_manager.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "platform/kernel/perf_counter.h"
#include "tests/game/race/screens_fixture.h"

namespace {

constexpr double kCyclesPerSecond = 294912000.0;

// A demo-loop manager on the engine's virtual clock, from time 0 and the
// generator's start; the loop in its front-end state.
class DemoLoopTest : public ::testing::Test {
 protected:
  // The clock goes back to zero before the manager is built, because its constructor takes its
  // start time from that clock. Resetting the generator makes the choice of worlds the same on
  // every run.
  void SetUp() override {
    ovClockReset();
    ovClockMaintenance();  // starts the cycle counter
    x_srand_reset();
    savedOptions_ = gameOptions;
    manager_ = new CDemoLoopManager();
    CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
  }
  // The options are restored after the loop is disabled, since disabling it writes demoMode in
  // gameOptions.
  void TearDown() override {
    delete manager_;
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    gameOptions = savedOptions_;
    ovClockReset();
  }

  // Moves the engine clock on by `seconds`.
  static void advance(double seconds) {
    // Rounds to the nearest cycle. The total needs 64 bits: 29.9 s is 8,817,868,800 cycles, which
    // goes in as eight steps of 2^30 and a remainder. Each step fits the counter's 32-bit
    // argument, and maintenance after each one keeps the engine clock from meeting a jump larger
    // than that.
    auto cycles = static_cast<uint64_t>(seconds * kCyclesPerSecond + 0.5);
    while (cycles > 0) {
      const uint64_t step = cycles < (1u << 30) ? cycles : (1u << 30);
      pcAdvance(static_cast<uint32_t>(step));
      ovClockMaintenance();
      cycles -= step;
    }
  }
  // Idles on the start screen until a demo race starts; the world it chose.
  std::string nextDemo() {
    // Needs the front-end state. The two advances bracket the 30 s limit: the update at 29.9 s
    // returns 0, the one at 30.1 s returns 1 and has filled in gameOptions.
    manager_->setStartTimer();
    advance(29.9);
    EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
    advance(0.2);
    EXPECT_EQ(manager_->updateDemoLoopManager(), 1u);
    EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_IN_GAME);
    return gameOptions.WorldFile;
  }
  // Runs the demo race to its end at 90 s.
  void finishDemo() {
    // Brackets the 90 s limit in the same way. The state reached is left to the caller, because
    // every fifth race ends in the credits instead of the front end.
    manager_->setStartTimer();
    advance(89.9);
    EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
    advance(0.2);
    EXPECT_EQ(manager_->updateDemoLoopManager(), 1u);
  }

  CDemoLoopManager* manager_ = nullptr;
  CGameOptions savedOptions_;
};

TEST_F(DemoLoopTest, ConstructionNamesTheInstanceAndStartsItsClock) {
  advance(3.0);
  // The newest manager takes over DLManPtr while the fixture's still exists. Deleting it leaves
  // the pointer null and does not put the older one back, so the test goes on through manager_.
  auto* second = new CDemoLoopManager();
  EXPECT_EQ(CDemoLoopManager::DLManPtr, second);
  EXPECT_NEAR(second->startTime, 3.0f, 1e-4f);
  EXPECT_EQ(second->trackType, TRACKTYPE_INDOOR);
  EXPECT_EQ(second->lastIndoor, uint32_t{I02});
  EXPECT_EQ(second->lastBaja, uint32_t{B02});
  EXPECT_EQ(second->lastOutDoor, uint32_t{O01});
  EXPECT_EQ(second->fnt, nullptr);
  delete second;
  EXPECT_EQ(CDemoLoopManager::DLManPtr, nullptr);
  manager_->setStartTimer();
  EXPECT_NEAR(manager_->startTime, 3.0f, 1e-4f);
}

TEST_F(DemoLoopTest, WorldTable) {
  struct Case {
    Worlds_Enum world;
    const char* file;
    TrackType type;
  } const cases[] = {{B01, "b01.bin", TRACKTYPE_BAJA},      {B05, "b05.bin", TRACKTYPE_BAJA},
                     {F01, "f01.bin", TRACKTYPE_FREESTYLE}, {F04, "f04.bin", TRACKTYPE_FREESTYLE},
                     {I02, "i02.bin", TRACKTYPE_INDOOR},    {I07, "i07.bin", TRACKTYPE_INDOOR},
                     {I10, "i10.bin", TRACKTYPE_INDOOR},    {O01, "o01.bin", TRACKTYPE_OUTDOOR},
                     {O03, "o03.bin", TRACKTYPE_OUTDOOR},   {O09, "o09.bin", TRACKTYPE_OUTDOOR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_STREQ(CDemoLoopManager::getWorldString(c.world), c.file);
    EXPECT_EQ(CDemoLoopManager::getWorldType(c.world), c.type);
  }
}

TEST_F(DemoLoopTest, AWorldOutsideTheTableNamesNoFile) {
  // Just below the table, its end marker and far beyond. The type still reads as indoor here, so
  // only the null name tells a caller that the world is invalid.
  for (int w : {-1, int{END_WORLD_ENUMS}, 1000}) {
    EXPECT_EQ(CDemoLoopManager::getWorldString(static_cast<Worlds_Enum>(w)), nullptr);
    EXPECT_EQ(CDemoLoopManager::getWorldType(static_cast<Worlds_Enum>(w)), TRACKTYPE_INDOOR);
  }
}

TEST_F(DemoLoopTest, ADemoRaceStartsAfterThirtySecondsIdle) {
  advance(29.99);
  EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  EXPECT_EQ(gameOptions.demoMode, 0u);
  // A break asked for while idle must not outlive the update that starts the race, or it would end
  // that race at once.
  manager_->forceDemoLoopBreak();
  advance(0.01);
  EXPECT_EQ(manager_->updateDemoLoopManager(), 1u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_IN_GAME);
  EXPECT_EQ(manager_->forceDemoBreak, 0u);
  EXPECT_EQ(gameOptions.demoMode, 1u);
  EXPECT_EQ(gameOptions.trackType, TRACKTYPE_INDOOR);
}

TEST_F(DemoLoopTest, TrackTypesRotateAndNoWorldRepeatsWithinItsType) {
  // Demos 1, 4, 7, ... are indoor, 2, 5, ... Baja, 3, 6, ... outdoor; the first of
  // each type avoids the table's starting value, and no type repeats its last world.
  const TrackType rotation[3] = {TRACKTYPE_INDOOR, TRACKTYPE_BAJA, TRACKTYPE_OUTDOOR};
  std::string last[3] = {"i02.bin", "b02.bin", "o01.bin"};
  std::set<std::string> seen;
  for (int demo = 0; demo < 30; ++demo) {
    SCOPED_TRACE(demo);
    const std::string world = nextDemo();
    const TrackType type = rotation[demo % 3];
    EXPECT_EQ(gameOptions.trackType, type);
    // Indexes the literal by the demo's place in the rotation, so demo 4 (4 % 3 = 1) must be a
    // world whose name starts with 'b'.
    EXPECT_EQ(world[0], "ibo"[demo % 3]);
    EXPECT_NE(world, last[demo % 3]);
    last[demo % 3] = world;
    seen.insert(world);
    if (demo % 5 == 4) {
      finishDemo();  // the fifth goes to the credits; come back at once
      manager_->setCreditsDone();
      advance(7.0);
      // The return value is not checked because leaving the credits returns 0; the state assertion
      // below covers it, and the next round depends on it.
      manager_->updateDemoLoopManager();
    } else {
      finishDemo();
    }
    ASSERT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  }
  EXPECT_EQ(seen.count("f01.bin") + seen.count("f02.bin") + seen.count("f03.bin") + seen.count("f04.bin"), 0u);
  EXPECT_GT(seen.size(), 6u);
}

TEST_F(DemoLoopTest, ADemoRaceEndsAfterNinetySecondsOrAtAPausePress) {
  nextDemo();
  manager_->setStartTimer();
  advance(89.9);
  EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_IN_GAME);
  advance(0.2);
  EXPECT_EQ(manager_->updateDemoLoopManager(), 1u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  EXPECT_EQ(manager_->loopCount, 1u);

  nextDemo();
  manager_->setStartTimer();
  advance(5.0);
  // A break ends the race long before 90 s, is used up by that update, and still counts towards
  // the fifth demo.
  manager_->forceDemoLoopBreak();
  EXPECT_EQ(manager_->updateDemoLoopManager(), 1u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  EXPECT_EQ(manager_->forceDemoBreak, 0u);
  EXPECT_EQ(manager_->loopCount, 2u);
}

TEST_F(DemoLoopTest, TheFifthDemoEndsInTheCreditsWhichWaitForTheirEnd) {
  for (int demo = 1; demo <= 4; ++demo) {
    nextDemo();
    finishDemo();
    EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  }
  nextDemo();
  finishDemo();
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_CREDITS);
  EXPECT_EQ(manager_->loopCount, 0u);

  // However long the credits run, the 7 s start only when they report done.
  advance(60.0);
  // The credits ignore a break but clear it, so it cannot carry over into a later state.
  manager_->forceDemoLoopBreak();
  EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_CREDITS);
  EXPECT_EQ(manager_->forceDemoBreak, 0u);
  manager_->setCreditsDone();
  advance(6.9);
  EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_CREDITS);
  advance(0.2);
  // Unlike the other changes of state, the return to the front end is reported as 0.
  EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  EXPECT_EQ(manager_->creditsDone, 0u);

  // The count starts again: four more demos before the credits.
  for (int demo = 1; demo <= 4; ++demo) {
    nextDemo();
    finishDemo();
    EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  }
}

TEST_F(DemoLoopTest, SwitchedOffTheLoopDoesNothingAndClearsDemoMode) {
  nextDemo();
  ASSERT_EQ(gameOptions.demoMode, 1u);
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  EXPECT_EQ(gameOptions.demoMode, 0u);
  advance(1000.0);
  manager_->forceDemoLoopBreak();
  // An unchanged currentTime shows that a disabled update does not even take the new time.
  const float before = manager_->currentTime;
  EXPECT_EQ(manager_->updateDemoLoopManager(), 0u);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_DISABLED);
  EXPECT_EQ(manager_->currentTime, before);
}

TEST_F(DemoLoopTest, CaptionsShowInADemoRaceAndInTheCreditsOnly) {
  ASSERT_TRUE(startEngineOnce());
  WorldImage master(commonMasterImageBytes());
  CFileManager files;
  _font* font = ovFontCreateFromPointer("uni18.fnt", files.loadSubFile(master.data(), 152), 0, 0);
  ASSERT_NE(font, nullptr);
  f_fe = font;
  // The bytes one update puts into the 2D primitive buffer.
  auto drawn = [this] {
    ovEngineBeginFrame();
    // Measured inside a begun frame, around the update alone, so the difference counts only what
    // the manager draws.
    const uint8_t* before = ovPrimBuild->ptr;
    manager_->updateDemoLoopManager();
    const long bytes = ovPrimBuild->ptr - before;
    ovEngineEndFrame();
    return bytes;
  };
  const long captions = 24 * static_cast<long>(kOvPrimQuadBytes);  // 24 letters, a quad each

  EXPECT_EQ(drawn(), 0) << "front end";
  advance(30.0);
  EXPECT_EQ(drawn(), 0) << "the call that starts a demo race";
  ASSERT_EQ(CDemoLoopManager::getDemoLoopState(), DL_IN_GAME);
  EXPECT_GE(drawn(), captions) << "demo race";
  // Makes the race now running count as the fifth, so that breaking it leads straight to the
  // credits.
  manager_->loopCount = 4;
  manager_->forceDemoLoopBreak();
  EXPECT_EQ(drawn(), 0) << "the call that ends it";
  ASSERT_EQ(CDemoLoopManager::getDemoLoopState(), DL_CREDITS);
  EXPECT_GE(drawn(), captions) << "credits";

  // The loop is still in the credits, so the missing font alone accounts for the zero. Clearing
  // the global first also keeps it from pointing at the destroyed font.
  f_fe = nullptr;
  EXPECT_EQ(drawn(), 0) << "no front-end font, no captions";
  ovFontDestroy(font);
}

}  // namespace
