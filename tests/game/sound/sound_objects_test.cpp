// Sound objects: the shared parameter record, the fixed centre parameters,
// distance, priority and Doppler, silence and channel refusal, and that a
// sound silenced by distance plays again when the listener comes back.
#include <gtest/gtest.h>

#include "game/sound/event_sounds.h"
#include "tests/game/sound/sound_object_fixture.h"

namespace {

// An ambient sound that counts its parameter computations.
class CountingSound : public CAmbientSound {
 public:
  // The counter belongs to the test and is shared by several sounds, so it gives their total.
  CountingSound(int object, int group, CSoundReader* r, int* computations)
      : CAmbientSound(object, group, r), computations_(computations) {}
  // Counts the call and leaves the result to the base class. A sound that finds a fresh record for
  // its model object does not get here, which is what makes sharing visible.
  void getParams(CSoundView* v, CModelObject* o, CModelObject* l, CSoundParams& p) override {
    ++*computations_;
    CAmbientSound::getParams(v, o, l, p);
  }

 private:
  int* computations_;
};

TEST_F(SoundObjectTest, ANewRecordIsSilentAtTimeZeroAndTwoObjectsOnOneBikeShareOneComputation) {
  int id;
  CModelObject* obj = source(10.0f, &id);
  int computations = 0;
  auto* a = new NotingReader();
  auto* b = new NotingReader();
  view_->insertObject(new CountingSound(id, 3, a, &computations));
  // Same model object as the first sound, so both look up one record.
  auto* second = new CountingSound(id, 3, b, &computations);
  second->volume = 0.5f;
  view_->insertObject(second);

  frame(0.0f);
  // The cache is keyed by the model object and not by the sound; at() throws if the frame made no
  // record.
  const CSoundParams& record = CSoundObject::parmCache.at(obj);
  EXPECT_EQ(computations, 0) << "a new record's timestamp 0 is not below time 0";
  EXPECT_FLOAT_EQ(record.volume, 0.0f);
  EXPECT_FLOAT_EQ(record.pan, 0.0f);
  EXPECT_FLOAT_EQ(record.pitchMultiplier, 1.0f);
  EXPECT_FLOAT_EQ(record.loCutoff, 22000.0f);
  // The new record's volume of 0 counts as silence, so each reader is stopped and gets no channel.
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(b->stops, 1);
  EXPECT_EQ(channelOf(a), -1);

  frame(0.01667f);
  EXPECT_EQ(computations, 1) << "the second object reuses the first one's record";
  ASSERT_NE(channelOf(a), -1);
  ASSERT_NE(channelOf(b), -1);
  // The distance envelope falls in a straight line from 1 to 0 over 150 m, so 10 m gives 1 -
  // 10/150 = 0.9333.
  EXPECT_NEAR(a->last.volume, 1.0f - 10.0f / 150.0f, 1e-5);
  EXPECT_FLOAT_EQ(a->last.volumeScale, 1.0f);
  EXPECT_FLOAT_EQ(b->last.volumeScale, 0.5f) << "only the object's own volume differs";
  EXPECT_EQ(a->resets, 1) << "the readers silenced at time 0 start afresh";
}

TEST_F(SoundObjectTest, FixedCentreParametersSilenceAndPriority) {
  int id;
  source(112.5f, &id);
  auto* fixed = new NotingReader();
  auto* centred = new CAmbientSound(id, 3, fixed);
  // Without envelopes the distance no longer counts: the sound gets full volume and centre pan
  // although its source is 112.5 m away.
  centred->envelopesEnabled = 0;
  centred->filterEnabled = 1;
  view_->insertObject(centred);
  auto* quiet = new NotingReader();
  auto* tooQuiet = new CAmbientSound(id, 3, quiet);
  tooQuiet->envelopesEnabled = 0;
  // Full volume times 0.001 lands exactly on the silence threshold, which still counts as silent.
  tooQuiet->volume = 0.001f;
  view_->insertObject(tooQuiet);
  int far;
  // A second model object at the same distance, because parameters are cached per object and the
  // fixed ones must not mix with the positional ones.
  source(112.5f, &far);
  auto* positional = new NotingReader();
  view_->insertObject(new CAmbientSound(far, 3, positional));

  // The frame at time 0 only creates silent records; the next one computes them.
  frame(0.0f);
  frame(0.01667f);
  const CSoundParams& p = fixed->last;
  EXPECT_FLOAT_EQ(p.volume, 1.0f);
  EXPECT_FLOAT_EQ(p.pan, 0.5f);
  EXPECT_FLOAT_EQ(p.fbPan, 0.2f);
  EXPECT_FLOAT_EQ(p.loCutoff, 4000.0f);
  EXPECT_FLOAT_EQ(p.hiCutoff, 1.0f);
  EXPECT_EQ(p.useFilters, 1);
  EXPECT_EQ(fixed->priority, 0);
  EXPECT_EQ(channelOf(quiet), -1) << "volume x scale of exactly 0.001 is silence";
  // One stop for each of the two frames: a silent sound is stopped again every time.
  EXPECT_EQ(quiet->stops, 2);
  EXPECT_NEAR(positional->last.volume, 0.25f, 1e-5);
  // The volume here is 1 - 112.5/150 = 0.25, and 1000 x (1 - 0.25) = 750. The full-volume sound
  // above gets 0, so a louder sound has the lower number.
  EXPECT_EQ(positional->priority, 750);
  EXPECT_EQ(positional->last.useFilters, 0);
  EXPECT_FLOAT_EQ(positional->last.pan, 0.5f) << "an empty pan envelope gives its default";
}

TEST_F(SoundObjectTest, DopplerPitchFromTheSpeedsOfSourceAndListener) {
  struct Case {
    const char* name;
    float sourceVz, listenerVz, pitch;
  };
  // The pitches fit a base of 1.05 and a sound speed of 340 m/s. An approaching source gives 1.05
  // x 340/306 = 1.16667, a receding one 1.05 x 340/374 = 0.954545, an approaching listener 1.05 x
  // 374/340 = 1.155. At 400 m/s the divisor would be negative, and the result is held at 0.1.
  const Case cases[] = {{"both at rest", 0, 0, 1.05f},
                        {"source 34 m/s towards", -34, 0, 1.16667f},
                        {"source 34 m/s away", 34, 0, 0.954545f},
                        {"listener 34 m/s towards", 0, 34, 1.155f},
                        {"source faster than sound", -400, 0, 0.1f}};
  // Starts above 0 so that a new record is computed in its very first frame.
  float t = 0.01667f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int id;
    MovingObject* obj = source(10.0f, &id);
    // Velocities are in metres per second, while positions are in hundredths of a metre. The
    // source lies on +z, so a negative speed brings it closer.
    obj->linearVelocity = qmVector3d(0, 0, c.sourceVz);
    listener_->linearVelocity = qmVector3d(0, 0, c.listenerVz);
    auto* r = new NotingReader();
    view_->insertObject(new CAmbientSound(id, 3, r));
    frame(t);
    EXPECT_NEAR(r->last.pitchMultiplier, c.pitch, 1e-4);
    t += 0.01667f;
    view_->render();  // the channels are emptied before the object (and its reader) goes
    view_->removeObject(view_->_objects.back());
  }
}

TEST_F(SoundObjectTest, WithoutAListenerPositionalSoundsAreSilentAndCentredOnesPlay) {
  // An id of -1 leaves the view without a listener object.
  view_->_cameraID = -1;
  int id;
  source(5.0f, &id);
  auto* positional = new NotingReader();
  view_->insertObject(new CAmbientSound(id, 3, positional));
  int other;
  source(5.0f, &other);
  auto* centred = new NotingReader();
  auto* fixed = new CAmbientSound(other, 3, centred);
  fixed->envelopesEnabled = 0;
  view_->insertObject(fixed);
  // Three frames, since the first at time 0 is silent for both sounds and would prove nothing.
  run(3, 0.0f);
  EXPECT_EQ(channelOf(positional), -1);
  EXPECT_NE(channelOf(centred), -1);
}

TEST_F(SoundObjectTest, ASoundWhoseObjectIsRemovedLeavesTheViewAndIsDeleted) {
  int id;
  source(5.0f, &id);
  int deleted = 0;
  auto* sound = new CAmbientSound(id, 3, new NotingReader(&deleted));
  view_->insertObject(sound);
  run(2, 0.0f);
  // Stands for the removal of the model object. The next frame deletes the sound and its reader,
  // so the pointer must not be used after it.
  sound->modelObjectId = -1;
  frame(1.0f);
  EXPECT_EQ(deleted, 1);
  // The entry is set to null and not erased, so code that walks the list has to expect nulls.
  EXPECT_EQ(view_->_objects.back(), nullptr);
  frame(1.1f);  // the empty entry is skipped with its line
  EXPECT_GE(printed("object not found"), 1);
}

// A sound silenced by distance (its reader stopped) plays again when the
// listener returns, on a real voice; before the mend it stayed mute.
TEST_F(SoundObjectTest, AnAmbientSoundOutOfEarshotAndBackRestartsItsVoice) {
  const std::vector<int> ids = loadAll(samplesImage(1, true), 1);
  int id;
  MovingObject* obj = source(10.0f, &id);
  view_->insertObject(new CAmbientSound(id, 3, CSoundFactory::getReader(ids[0])));
  // The returned time is carried into the later runs: records are recomputed only when time moves
  // on, so starting again at 0 would leave old volumes in force.
  float t = run(4, 0.0f);
  EXPECT_EQ(usedVoices(), 1);
  // Beyond the envelope's end at 150 m the volume is 0.
  obj->position = qmVector3d(0, 0, 20000.0f);  // 200 m
  t = run(4, t);
  EXPECT_EQ(usedVoices(), 0);
  obj->position = qmVector3d(0, 0, 1000.0f);
  t = run(4, t);
  EXPECT_EQ(usedVoices(), 1) << "the ambience plays again";
}

// Eight sounds of group 3 (limit 3) at equal loudness: three voices, and those
// refused play once a place is free.
TEST_F(SoundObjectTest, AGroupAtItsLimitHoldsItsVoicesAndARefusedSoundPlaysWhenAPlaceFrees) {
  const std::vector<int> ids = loadAll(samplesImage(1, true), 1);
  int id;
  MovingObject* obj = source(10.0f, &id);
  (void)obj;
  std::vector<CAmbientSound*> sounds;
  // All eight share one object and so one loudness, which leaves the group limit alone to decide
  // how many play.
  for (int k = 0; k < 8; ++k) {
    sounds.push_back(new CAmbientSound(id, 3, CSoundFactory::getReader(ids[0])));
    view_->insertObject(sounds.back());
  }
  float t = run(4, 0.0f);
  EXPECT_EQ(usedVoices(), 3);
  // Empties the channels first, so that none still points at a reader deleted with its sound.
  view_->render();
  // Five sounds remain for three places, so the group must fill up again.
  for (int k = 0; k < 3; ++k) view_->removeObject(sounds[static_cast<size_t>(k)]);
  t = run(4, t);
  EXPECT_EQ(usedVoices(), 3) << "three of the refused sounds take the freed places";
}

}  // namespace
