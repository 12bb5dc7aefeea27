// Event sounds: bike state edges and their veto, braking and landing, random
// sounds, impacts by what was hit, the rider hitting the ground, and the
// engine sound's choice of set from the bike's flags.
#include "game/sound/event_sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/model/object_info.h"
#include "game/records/racer_bike.h"
#include "game/sound/engine_sounds.h"
#include "tests/game/sound/sound_object_fixture.h"

namespace {

class EventSoundTest : public SoundObjectTest {
 protected:
  void SetUp() override {
    SoundObjectTest::SetUp();
    if (HasFatalFailure()) return;
    bike_ = new PhysBike(-1, -1, nullptr, 1, 0);
    bikeId_ = model_->addObject(bike_);
  }
  // Replaces the whole flag word, so a call states the full set of bits for the frame and a bit
  // not listed counts as released.
  void setFlags(std::initializer_list<int> bits) {
    bike_->viewFlags = 0;
    for (int b : bits) bike_->viewFlags |= 1u << b;
  }

  PhysBike* bike_ = nullptr;
  int bikeId_ = -1;
};

TEST_F(EventSoundTest, AStateBitFiresOnItsRisingEdgeAndAVetoedEdgeIsUsedUp) {
  CBikeStateSound s(bikeId_, 2, 0);
  s.f = BIKE_LAND;
  s.snd = new NotingReader();
  int fired = 0;
  // One call stands for one frame. The sound compares the bit with what it saw at its last check,
  // so a release counts only if a check is made while the bit is clear.
  auto frameWith = [&](std::initializer_list<int> bits) {
    setFlags(bits);
    fired += s.checkTrigger(bike_) ? 1 : 0;
  };
  for (int k = 0; k < 5; ++k) frameWith({BIKE_LAND});
  EXPECT_EQ(fired, 1) << "held for 5 frames";
  frameWith({});
  frameWith({BIKE_LAND});
  EXPECT_EQ(fired, 2) << "cleared, then set again";

  // LAND and CRASH rise in the same frame: the edge is seen, refused and remembered. In the next
  // two frames CRASH is gone but LAND is merely held, so there is no new edge and the count stays
  // at 2.
  s.notf = BIKE_CRASH;
  frameWith({});
  frameWith({BIKE_LAND, BIKE_CRASH});
  frameWith({BIKE_LAND});
  frameWith({BIKE_LAND});
  EXPECT_EQ(fired, 2) << "the vetoed edge does not fire later in the same press";
  EXPECT_FALSE(s.checkTrigger(listener_)) << "not a bike";
}

TEST_F(EventSoundTest, TriggeredSoundsRestartOnTheirTriggerAndEndWithTheirReader) {
  auto* reader = new NotingReader();
  reader->length = 3;
  CBikeStateSound s(bikeId_, 3, 0);
  s.f = BIKE_NITRO_BOOST;
  s.snd = reader;
  setFlags({BIKE_NITRO_BOOST});
  EXPECT_EQ(s.getCurrentSound(bike_), reader);
  EXPECT_EQ(reader->resets, 1);
  setFlags({});
  CSoundParams p;
  for (int k = 0; k < 3; ++k) reader->preMaintenance(p);
  // This call does two things: it finds the reader finished after its three steps, and it sees the
  // bit released. Without it the next press would not be a rising edge.
  EXPECT_EQ(s.getCurrentSound(bike_), nullptr) << "finished: no longer heard";
  setFlags({BIKE_NITRO_BOOST});
  EXPECT_EQ(s.getCurrentSound(bike_), reader);
  EXPECT_EQ(reader->resets, 2);
}

TEST_F(EventSoundTest, BrakingNeedsSpeedAndLandingTakesItsImpactScale) {
  CBrakingSound brake(bikeId_, 3, 0);
  brake.f = BIKE_BRAKING;
  brake.snd = new NotingReader();
  setFlags({BIKE_BRAKING});
  bike_->linearVelocityMag = 0.01f;
  // The limit itself is too slow; the speed must be above 0.01. The edge is used up even though
  // the brake stays silent, so gaining speed during the same press does not help.
  EXPECT_FALSE(brake.checkTrigger(bike_)) << "at 0.01 the brake is silent";
  bike_->linearVelocityMag = 0.02f;
  EXPECT_FALSE(brake.checkTrigger(bike_)) << "and stays so for the rest of the press";
  setFlags({});
  // Looks useless but is needed: the check has to see the bit clear before the next press counts
  // as new.
  EXPECT_FALSE(brake.checkTrigger(bike_));
  setFlags({BIKE_BRAKING});
  EXPECT_TRUE(brake.checkTrigger(bike_)) << "a new press at 0.02";

  CLandingSound landing(bikeId_, 2, 0);
  landing.f = BIKE_LAND;
  landing.snd = new NotingReader();
  landing.volume = 0.8f;
  bike_->landingImpactScale = 0.5f;
  setFlags({BIKE_LAND});
  EXPECT_TRUE(landing.checkTrigger(bike_));
  // The impact scale multiplies the sound's own volume: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(landing.getVolume(), 0.4f);
}

TEST_F(EventSoundTest, ARandomSoundDrawsOnlyWhenItsLastFiringHasEnded) {
  auto* reader = new NotingReader();
  CRandomSound s(-2, 3, 0);
  s.snd = reader;
  s.odds = 1.0f;
  s.volumeVariation = 0.3f;
  s.panVariation = 0.9f;
  s.volume = 0.6f;
  std::srand(7);
  ASSERT_TRUE(s.checkTrigger(nullptr));
  // A variation is the full width of the range around 0, so an offset reaches at most half of it:
  // 0.9 / 2 = 0.45 for the pans and 0.3 / 2 = 0.15 for the volume.
  EXPECT_LE(std::abs(s.rpan), 0.45f);
  EXPECT_LE(std::abs(s.rfb), 0.45f);
  EXPECT_LE(std::abs(s.rvol), 0.15f);
  EXPECT_FLOAT_EQ(s.getVolume(), 0.6f + s.rvol);

  reader->done = false;  // still playing
  std::srand(11);
  EXPECT_FALSE(s.checkTrigger(nullptr));
  // With the same seed, the first number after the check must equal the first number of a fresh
  // sequence. A draw inside checkTrigger would have moved this one on to the second.
  const int next = std::rand();
  std::srand(11);
  EXPECT_EQ(next, std::rand()) << "no draw while the last firing plays";

  reader->done = true;
  EXPECT_TRUE(s.checkTrigger(nullptr)) << "ended: odds 1.0 fire";
  s.odds = 0.0f;
  // Marked as ended again, so the refusal that follows comes from the odds of 0 and not from a
  // reader still playing.
  reader->done = true;
  EXPECT_FALSE(s.checkTrigger(nullptr));

  // Turned off stays off whatever the offset; never above full volume.
  s.rvol = 0.1f;
  // The offset is 0.1 here. A volume of 0 stays 0 instead of becoming 0.1, and 0.95 + 0.1 = 1.05
  // is held at 1.0.
  s.volume = 0.0f;
  EXPECT_EQ(s.getVolume(), 0.0f);
  s.volume = 0.95f;
  EXPECT_EQ(s.getVolume(), 1.0f);

  CSoundParams p{};
  p.pitchMultiplier = 1.0f;
  s.getParams(view_.get(), nullptr, nullptr, p);
  EXPECT_FLOAT_EQ(p.volume, 1.0f);
  // 0.5 is the centre. With offsets of at most 0.45 either way, the pans stay between 0.05 and
  // 0.95.
  EXPECT_FLOAT_EQ(p.pan, 0.5f + s.rpan);
  EXPECT_FLOAT_EQ(p.fbPan, 0.5f + s.rfb);
  EXPECT_EQ(p.useFilters, 0);
}

TEST_F(EventSoundTest, AnImpactSoundsByWhatWasHitAndANewImpactReplacesTheOld) {
  const std::vector<int> ids = loadAll(samplesImage(3), 3);
  CQMSoundIDs::collideId = ids[0];
  // A hitSoundId of n uses slot n - 1, so 3 finds ids[1] in slot 2. Slot 0 holds a sound that no
  // case expects, so a lookup that wrongly lands there is noticed.
  CQMSoundIDs::worldToGlobal[2] = ids[1];
  CQMSoundIDs::worldToGlobal[0] = ids[2];
  // The descriptions point at these two locals, so they must leave the shared store before the
  // test returns.
  _Info silent{}, slotted{};
  silent.hitSoundId = 0;
  slotted.hitSoundId = 3;
  auto* silentType = new CObjectDescription();
  silentType->typeInfo = &silent;
  auto* slottedType = new CObjectDescription();
  slottedType->typeInfo = &slotted;
  auto& store = CResourceStorage<CObjectDescription>::instance;
  // The store is shared between tests. Its size is kept so that the end of the test can remove
  // just what was added here.
  const size_t before = store.data.size();
  const int silentId = store.add(silentType);
  const int slottedId = store.add(slottedType);
  const int plainId = store.add(new CObjectDescription());
  auto hitObject = [&](int description) {
    auto* o = new CModelObject(description);
    model_->addObject(o);
    return o;
  };
  struct Case {
    const char* name;
    int description;
    int soundId;  // -1: silent
  };
  // A type record with 0 means silence, which differs from having no record or no description:
  // those two fall back to the general collision sound.
  const Case cases[] = {{"hitSoundId 0", silentId, -1},
                        {"hitSoundId 3", slottedId, ids[1]},
                        {"no type record", plainId, ids[0]},
                        {"no description", 9999, ids[0]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sound for each case, so neither a reader nor a flag state from the case before can
    // affect the result.
    CCollisionSound s(bikeId_, 2);
    bike_->collisionObject = hitObject(c.description);
    bike_->crashSpeed = 5.0f;
    setFlags({BIKE_COLLIDE});
    CSoundReader* r = s.getCurrentSound(bike_);
    if (c.soundId < 0) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->soundId, c.soundId);
      EXPECT_FLOAT_EQ(s.velocityVolumeScale, 0.5f) << "an empty impact envelope gives its default";
    }
  }

  CCollisionSound s(bikeId_, 2);
  s.volume = 0.8f;
  bike_->collisionObject = hitObject(plainId);
  setFlags({BIKE_COLLIDE});
  CSoundReader* first = s.getCurrentSound(bike_);
  setFlags({});
  EXPECT_EQ(s.getCurrentSound(bike_), first) << "plays on between impacts";
  // 0.8 times the velocity scale of 0.5 gives 0.4; the scale of the last impact still holds while
  // its sound plays on.
  EXPECT_FLOAT_EQ(s.getVolume(), 0.4f);
  console().clear();
  bike_->collisionObject = hitObject(slottedId);
  setFlags({BIKE_COLLIDE});
  CSoundReader* second = s.getCurrentSound(bike_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->soundId, ids[1]) << "the second hit replaces the first's sound";
  // The impact speed of 5 is still the one set on the bike in the loop above. The console was
  // cleared just before, so the line counted is that of the second hit.
  EXPECT_EQ(printed("Collision sound: DEBUG: nrv=5.000000, vvs=0.500000"), 1);
  // The collide bit is still set from the step before, with no release in between. A held bit is
  // therefore read as a hit again, and the missing object ends the sound.
  bike_->collisionObject = nullptr;
  EXPECT_EQ(s.getCurrentSound(bike_), nullptr) << "a hit with no object clears the sound";

  // Deletes the three descriptions and shortens the store to its old length, so that no later test
  // meets their pointers to this test's locals.
  for (size_t k = before; k < store.data.size(); ++k) delete store.data[k];
  store.data.resize(before);
}

TEST_F(EventSoundTest, TheRiderGroundSoundFiresWhenTheRiderModelLands) {
  const std::vector<int> ids = loadAll(samplesImage(1), 1);
  auto* rider = new CRiderModel(bikeId_, -1);
  model_->addObject(rider);
  CRiderCollisionSound s(-1, 2, ids[0]);
  ASSERT_NE(s.snd, nullptr);
  rider->crashOnGround = 1;
  EXPECT_TRUE(s.checkTrigger(rider));
  // Landing fires on the rise of crashOnGround: still 1 gives nothing, and the check made at 0
  // lets the next 1 fire.
  EXPECT_FALSE(s.checkTrigger(rider));
  rider->crashOnGround = 0;
  EXPECT_FALSE(s.checkTrigger(rider));
  rider->crashOnGround = 1;
  EXPECT_TRUE(s.checkTrigger(rider));
  bike_->crashOnGround = 1;
  // The bike has the same field set to 1, so the refusal comes from the kind of object and not
  // from its state.
  EXPECT_FALSE(s.checkTrigger(bike_)) << "a bike is not the rider";
}

// --- engine sounds ---

class EngineSoundTest : public EventSoundTest {
 protected:
  void SetUp() override {
    EventSoundTest::SetUp();
    if (HasFatalFailure()) return;
    // The engine reads the start of the race through this pointer, so a test can change started_
    // at will. It is 1 by default: the race is on.
    raceHooks.gameStarted = &started_;
    engine_ = std::make_unique<C250ccEngineSoundObject>(bikeId_);
  }
  // One call is one frame: it replaces the flags and the speed, then asks for the set to play. The
  // engine remembers its current set and the throttle between calls, so the order of calls
  // matters, and tests build a new engine to begin from idle.
  CSoundReader* choose(std::initializer_list<int> bits, float speed = 0.0f) {
    setFlags(bits);
    bike_->linearVelocityMag = speed;
    return engine_->getCurrentSound(bike_);
  }
  uint32_t started_ = 1;
  std::unique_ptr<CBikeSoundObject> engine_;
};

TEST_F(EngineSoundTest, BeforeTheStartTheThrottleRevsAndReleasingItKeepsWhatPlays) {
  started_ = 0;
  EXPECT_EQ(choose({}), &engine_->toIdle);
  EXPECT_EQ(choose({BIKE_ACCEL}), &engine_->revs);
  EXPECT_EQ(choose({}), &engine_->revs) << "released: kept";
  EXPECT_EQ(choose({BIKE_DECEL}), &engine_->revs);
  // With no flag to point at, the race counts as started, so the same DECEL that kept the revs a
  // line earlier now leads to idle.
  raceHooks.gameStarted = nullptr;
  EXPECT_EQ(choose({BIKE_DECEL}), &engine_->toIdle) << "no start sequence reads as started";
}

TEST_F(EngineSoundTest, AHeldThrottleAcceleratesOnceByItsStartingSpeed) {
  struct Case {
    float speed;
    CComplexSoundReader CBikeSoundObject::*set;
  };
  // 2.00 still takes the long acceleration and 2.01 the short one. The speed matters when the
  // throttle is opened: the later frames at 30 do not change the set.
  for (const Case& c : {Case{2.00f, &CBikeSoundObject::toMax}, Case{2.01f, &CBikeSoundObject::toMaxShort}}) {
    SCOPED_TRACE(c.speed);
    engine_ = std::make_unique<C250ccEngineSoundObject>(bikeId_);
    // unique_ptr has no ->* operator, so the member pointer is applied to the raw pointer.
    CComplexSoundReader* expected = &(engine_.get()->*c.set);
    ASSERT_EQ(choose({BIKE_ACCEL}, c.speed), expected);
    expected->curSnd = 0;  // a reset would set it back to -1
    for (int k = 0; k < 100; ++k) ASSERT_EQ(choose({BIKE_ACCEL}, 30.0f), expected);
    EXPECT_EQ(expected->curSnd, 0) << "never restarted while held";
  }
}

TEST_F(EngineSoundTest, OnTheGroundAndInTheAir) {
  EXPECT_EQ(choose({BIKE_ACCEL, BIKE_DECEL}), &engine_->toMax) << "idling: acceleration and deceleration together";
  engine_ = std::make_unique<C250ccEngineSoundObject>(bikeId_);
  choose({BIKE_ACCEL});
  // A marker: 0 is a sound in progress and a reset puts -1, so the check after the change shows
  // whether the set left behind was reset.
  engine_->toMax.curSnd = 0;
  EXPECT_EQ(choose({BIKE_DECEL}), &engine_->toIdle);
  EXPECT_EQ(engine_->toMax.curSnd, -1) << "the left set is reset";
  EXPECT_EQ(choose({BIKE_CRASH}), &engine_->toIdle);

  // In the air: a new press revs from the start; idle and revs carry on; anything else goes to inAir.
  engine_ = std::make_unique<C250ccEngineSoundObject>(bikeId_);
  engine_->revs.curSnd = 0;
  // The throttle was not held before this frame, so it counts as a new press in the air and the
  // revs start from the beginning.
  EXPECT_EQ(choose({BIKE_INAIR, BIKE_ACCEL}), &engine_->revs);
  EXPECT_EQ(engine_->revs.curSnd, -1) << "reset on the new press";
  engine_->revs.curSnd = 0;
  EXPECT_EQ(choose({BIKE_INAIR, BIKE_ACCEL}), &engine_->revs) << "held: kept";
  EXPECT_EQ(engine_->revs.curSnd, 0);
  engine_ = std::make_unique<C250ccEngineSoundObject>(bikeId_);
  EXPECT_EQ(choose({BIKE_INAIR}), &engine_->toIdle) << "idle carries on";
  // The throttle is opened on the ground first, so in the next frame it is held and not newly
  // pressed. The acceleration set cannot carry on in the air, and inAir takes over.
  choose({BIKE_ACCEL}, 0.0f);
  EXPECT_EQ(choose({BIKE_INAIR, BIKE_ACCEL}), &engine_->inAir) << "accelerating leaves for the air set";
}

// An idling computer bike whose listener goes out of earshot and back plays its engine again.
TEST_F(EngineSoundTest, AnIdlingEngineOutOfEarshotAndBackPlaysAgain) {
  const std::vector<int> ids = loadAll(samplesImage(60, true), 60);
  int k = 0;
  // The engine's sets are built from these ids, so they must be filled in before the engine object
  // is constructed.
  for (int* id : {&CQMSoundIDs::idle250_1Id, &CQMSoundIDs::idle250_2Id, &CQMSoundIDs::rev250_1Id,
                  &CQMSoundIDs::rev250_2Id, &CQMSoundIDs::accel250_1Id, &CQMSoundIDs::accel250_2Id,
                  &CQMSoundIDs::accel250_1sId, &CQMSoundIDs::accel250_2sId, &CQMSoundIDs::decel250_1Id,
                  &CQMSoundIDs::decel250_2Id, &CQMSoundIDs::decel250_3Id, &CQMSoundIDs::decel250_4Id,
                  &CQMSoundIDs::sust250_1Id, &CQMSoundIDs::sust250_2Id, &CQMSoundIDs::sust250_3Id,
                  &CQMSoundIDs::sust250_4Id, &CQMSoundIDs::sust250_5Id})
    *id = ids[static_cast<size_t>(k++)];
  bike_->position = qmVector3d(0, 0, 1000.0f);
  auto* engine = new C250ccEngineSoundObject(bikeId_);
  view_->insertObject(engine);
  setFlags({});
  // run returns the time it reached, which is passed to the next call so that the clock goes on
  // without jumping back.
  float t = run(10, 0.0f);
  EXPECT_EQ(usedVoices(), 1);
  // At 1000 units the engine takes one voice; at 20000 it is out of earshot and must give the
  // voice up.
  bike_->position = qmVector3d(0, 0, 20000.0f);
  t = run(10, t);
  EXPECT_EQ(usedVoices(), 0);
  bike_->position = qmVector3d(0, 0, 1000.0f);
  t = run(10, t);
  EXPECT_EQ(usedVoices(), 1) << "the idle plays again";
  // The set is still the idle one, so the sound came back without a change of set to restart it.
  EXPECT_EQ(engine->current, &engine->toIdle);
}

}  // namespace
