// The readers: the engine-sample reader against the sample layer, the stereo pair and
// the composite's orders, with the stolen-voice, abandoned-voice and missing-side mends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "game/sound/complex_sound_reader.h"
#include "game/sound/ovra_sound_reader.h"
#include "game/sound/stereo_sound_reader.h"
#include "game_sound_fixture.h"
#include "platform/spu/mix_clock.h"

namespace {

// A sub-reader that plays for one frame: finished after one preMaintenance until reset.
class ScriptReader : public CSoundReader {
 public:
  // The played list belongs to the test and is shared by the sub-readers, so it records the order
  // in which the composite ran them; the optional counter is shared in the same way.
  ScriptReader(char name, std::vector<char>* played, int* deleted = nullptr)
      : CSoundReader(-1), name_(name), played_(played), deleted_(deleted) {
    // The composite tests expect this same 7 back from the composite once its sub-readers are
    // added.
    flags = 7;
  }
  ~ScriptReader() override {
    // A null counter means the test does not care about deletions.
    if (deleted_ != nullptr) ++*deleted_;
  }
  void stop() override { done_ = true; }
  void reset() override { done_ = false; }
  bool finished() override { return done_; }
  // Logging and finishing in one call makes each frame of the composite worth one letter in the
  // list, so the list can be compared with an exact order.
  void preMaintenance(CSoundParams&) override {
    played_->push_back(name_);
    done_ = true;
  }
  void postMaintenance() override {}
  // The copy writes to the same list and counter as its source, but starts unfinished because
  // done_ is not passed on.
  CSoundReader* clone() override { return new ScriptReader(name_, played_, deleted_); }

 private:
  char name_;
  std::vector<char>* played_;
  int* deleted_;
  bool done_ = false;
};

// Drives only the pre-maintenance half of a frame and stops early once the composite has finished,
// so a frame count larger than needed is harmless. Tests read the outcome from their played list.
std::vector<char> run(CComplexSoundReader& c, int frames) {
  std::vector<char> before;
  CSoundParams p;
  for (int f = 0; f < frames && !c.finished(); ++f) c.preMaintenance(p);
  return before;
}

TEST(ComplexSoundReader, InOrderSkipsDisabledPairsAndWraps) {
  std::vector<char> played;
  CComplexSoundReader c;
  auto* a = new ScriptReader('a', &played);
  auto* b = new ScriptReader('b', &played);
  auto* cc = new ScriptReader('c', &played);
  c.addSound(a);
  c.addSound(b);
  c.addSound(cc);
  // Forbids b directly after a, and nothing else. From a the composite must step over b to c, and
  // from c it wraps to a again, which gives a, c, a, c in four frames.
  c.disableCombo(a, b);
  c.loop = 1;
  run(c, 4);
  EXPECT_EQ(played, (std::vector<char>{'a', 'c', 'a', 'c'}));
  EXPECT_EQ(c.flags, 7u);

  // The second composite writes to the same list, so the first one's letters have to go.
  played.clear();
  CComplexSoundReader once;
  once.addSound(new ScriptReader('x', &played));
  once.addSound(new ScriptReader('y', &played));
  // Five frames are offered for two sounds: without loop the list must end after y and not wrap to
  // x.
  run(once, 5);
  EXPECT_EQ(played, (std::vector<char>{'x', 'y'}));
  EXPECT_TRUE(once.finished()) << "a one-shot list ends after its last";
}

TEST(ComplexSoundReader, ALoopWithNoAllowedStepEnds) {
  std::vector<char> played;
  CComplexSoundReader c;
  auto* a = new ScriptReader('a', &played);
  auto* b = new ScriptReader('b', &played);
  c.addSound(a);
  c.addSound(b);
  // With both directions forbidden, a has no successor. The expected list holds a single a, so the
  // composite must neither repeat a nor search on without end, even though loop is set.
  c.disableCombo(a, b);
  c.disableCombo(b, a);
  c.loop = 1;
  run(c, 10);
  EXPECT_TRUE(c.finished());
  EXPECT_EQ(played, (std::vector<char>{'a'}));
}

TEST(ComplexSoundReader, RandomOneShotPlaysOnePerReset) {
  std::vector<char> played;
  CComplexSoundReader c;
  for (char n : {'a', 'b', 'c', 'd'}) c.addSound(new ScriptReader(n, &played));
  // A fixed seed makes the C library's random sequence the same on every run.
  std::srand(11);
  c.setRandomize(true);
  for (int reset = 0; reset < 5; ++reset) {
    played.clear();
    // Six frames are offered to four sounds, yet one play must finish a shuffled composite that
    // does not loop; only the reset below makes it playable again.
    run(c, 6);
    EXPECT_EQ(played.size(), 1u);
    EXPECT_TRUE(c.finished());
    c.reset();
  }
  // One sub-reader, shuffled: it plays, and shuffling leaves it alone.
  played.clear();
  // With one entry there is nothing to swap and no other sound to choose, the edge case for a
  // shuffle that leaves out the current sound.
  CComplexSoundReader single;
  single.addSound(new ScriptReader('s', &played));
  single.setRandomize(true);
  run(single, 3);
  EXPECT_EQ(played, (std::vector<char>{'s'}));
}

TEST(ComplexSoundReader, SeededShuffleNeverRepeatsWithinARefill) {
  for (unsigned seed : {1u, 7u, 2026u}) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    std::vector<char> played;
    CComplexSoundReader c;
    for (char n : {'a', 'b', 'c', 'd', 'e'}) c.addSound(new ScriptReader(n, &played));
    c.loop = 1;
    c.setRandomize(true);
    int previous = -1;
    int refills = 0;
    CSoundParams p;
    for (int f = 0; f < 40; ++f) {
      // The index is taken before the frame so that a step to another sound can be told from a
      // frame that changed nothing.
      const int before = c.curSnd;
      c.preMaintenance(p);
      // Position 1 together with a new current sound means that the first entry of a fresh order
      // has just been taken, so this is the frame in which to inspect the order.
      if (c.shufflePos == 1 && c.curSnd != before) {
        ++refills;
        // A set drops duplicates, so equal sizes prove that each index occurs once in the order.
        const std::set<int> distinct(c.shuffled.begin(), c.shuffled.end());
        EXPECT_EQ(distinct.size(), c.shuffled.size()) << "no repeat within a refill";
        // On the first frame no sound has played yet and previous is still -1, so a first order
        // has nothing to leave out. Later ones hold four of the five sounds.
        if (previous >= 0) {
          EXPECT_NE(c.shuffled.front(), previous) << "the one playing never comes first";
          EXPECT_EQ(c.shuffled.size(), 4u) << "the one playing is left out";
        }
      }
      previous = c.curSnd;
    }
    // One sound plays per frame and a later order lasts four frames, so 40 frames leave ample room
    // for five refills.
    EXPECT_GE(refills, 5);
    // Compares neighbours over the whole run, which also covers the seam between the last sound of
    // one order and the first of the next.
    for (size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]);
  }
}

TEST(ComplexSoundReader, ATwentyFirstSoundIsDeleted) {
  std::vector<char> played;
  int deleted = 0;
  {
    CComplexSoundReader c;
    // The composite holds 20 sounds. The 21st is deleted inside addSound, so the counter reads 1
    // while the composite is alive; its destructor adds the other 20 to make 21.
    for (int k = 0; k < 21; ++k) c.addSound(new ScriptReader('a', &played, &deleted));
    EXPECT_EQ(c.sounds.size(), 20u);
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 21) << "the composite deletes its sub-readers";
}

TEST(ComplexSoundReader, ACloneOutlivesItsOriginal) {
  std::vector<char> played;
  auto* original = new CComplexSoundReader();
  auto* a = new ScriptReader('a', &played);
  auto* b = new ScriptReader('b', &played);
  original->addSound(a);
  original->addSound(b);
  original->addSound(new ScriptReader('c', &played));
  original->disableCombo(a, b);
  original->loop = 1;
  original->priority = 42;
  original->group = 3;
  CSoundReader* copy = original->clone();
  // Deleting the original also deletes a, b and c. The copy must therefore have sub-readers of its
  // own, and its disabled pair must refer to those and not to the pointers given to disableCombo.
  delete original;
  auto* c = dynamic_cast<CComplexSoundReader*>(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->priority, 42);
  EXPECT_EQ(c->group, 3);
  EXPECT_EQ(c->flags, 7u);
  run(*c, 4);
  EXPECT_EQ(played, (std::vector<char>{'a', 'c', 'a', 'c'})) << "the disabled pair holds in the copy";
  delete copy;
}

using ReaderTest = GameSoundTest;

// The channel's parameters as the voice gets them.
TEST_F(ReaderTest, ParametersBecomeRateAndPan) {
  struct Case {
    int rate;
    float pitch, pan, samplePan, volume, scale;
    int expectRate;
    uint32_t expectRegister;
    float expectPanLR, expectPanVolume;
  };
  // Rate is sample rate times pitch, cut to a whole number: 22050 x 1.05 = 23152.5 gives 23152.
  // The register is rate x 4096 / 48000, also cut: 1975.6 gives 1975. Left-right pan is 2 x pan -
  // 1 plus the sample's own pan, so 0.75 with -1 gives -0.5. Volume is multiplied by its scale:
  // 0.5 x 0.8 = 0.4.
  for (const Case& c : {Case{22050, 1.05f, 0.5f, 0.0f, 1.0f, 1.0f, 23152, 1975, 0.0f, 1.0f},
                        Case{22050, 1.0f, 0.75f, -1.0f, 1.0f, 1.0f, 22050, 1881, -0.5f, 1.0f},
                        Case{48000, 0.5f, 0.0f, 0.0f, 0.5f, 0.8f, 24000, 2048, -1.0f, 0.4f}}) {
    SCOPED_TRACE(c.pitch);
    void* master = image(container({sampleSubFile(8, false, c.rate, c.samplePan)}));
    const int id = CSoundFactory::loadSound(master, 0, 1);
    ASSERT_GE(id, 0);
    COvraSoundReader r(id);
    CSoundParams p;
    p.pitchMultiplier = c.pitch;
    p.pan = c.pan;
    p.volume = c.volume;
    p.volumeScale = c.scale;
    r.preMaintenance(p);
    ASSERT_NE(r.instance, nullptr);
    EXPECT_TRUE(r.firstFrame);
    EXPECT_EQ(r.instance->currentSampleRate, c.expectRate);
    // Looks at the value still waiting in the queue, so it must come before frame() is called.
    EXPECT_EQ(queued(0, 1, voiceEntry(2, r.instance->channel, 0)), c.expectRegister);
    EXPECT_FLOAT_EQ(r.instance->currentPan.panLR, c.expectPanLR);
    EXPECT_FLOAT_EQ(r.instance->currentPan.panVolume, c.expectPanVolume);
    r.reset();
    frame();
  }
}

TEST_F(ReaderTest, AOneShotEndsAndALoopedOnePlaysOn) {
  void* master = image(container({sampleSubFile(4, false), sampleSubFile(4, true)}));
  COvraSoundReader once(CSoundFactory::loadSound(master, 0, 1));
  COvraSoundReader looped(CSoundFactory::loadSound(master, 1, 1));
  looped.loop = 1;
  CSoundParams p;
  p.volume = 1.0f;
  // The order matters: pre-maintenance sets the voices up, the frame lets them run, and
  // post-maintenance then sees what became of them.
  for (int f = 0; f < 20; ++f) {
    for (COvraSoundReader* r : {&once, &looped})
      if (!r->finished()) r->preMaintenance(p);
    frame();
    for (COvraSoundReader* r : {&once, &looped})
      if (!r->finished()) r->postMaintenance();
  }
  EXPECT_TRUE(once.finished());
  EXPECT_FALSE(looped.finished());
  EXPECT_TRUE(ovSoundState().instances[looped.instance->channel].sample->status & SAMPLE_LOOPED);
  // The looped voice does not end by itself, so it must be given back before the count can be
  // zero.
  looped.reset();
  EXPECT_EQ(usedVoices(), 0);
}

TEST_F(ReaderTest, NoFreeVoiceMeansTryAgainNextFrame) {
  void* master = samplesImage(1, true);
  const int id = CSoundFactory::loadSound(master, 0, 1);
  std::vector<_SampleInstance*> taken;
  // Takes every voice in the table, so the reader finds none.
  for (int k = 0; k < kSoundInstanceCount; ++k)
    taken.push_back(ovSoundCreateSampleInstance(&ovSoundState().samples[0], 22050, -1, nullptr));
  COvraSoundReader r(id);
  CSoundParams p;
  r.preMaintenance(p);
  // Post-maintenance has to cope with a reader that has no instance, and must not take that for
  // the end of the sound.
  r.postMaintenance();
  EXPECT_EQ(r.instance, nullptr);
  EXPECT_FALSE(r.finished());
  ovSoundDestroySampleInstance(taken.back());
  r.preMaintenance(p);
  EXPECT_NE(r.instance, nullptr);
  r.reset();
  // The last voice was already freed above, so the loop stops one short of the table's size.
  for (int k = 0; k + 1 < kSoundInstanceCount; ++k) ovSoundDestroySampleInstance(taken[size_t(k)]);
}

// A reader whose voice was freed and made again for another reader neither retunes nor stops it.
TEST_F(ReaderTest, AReusedVoiceIsLeftAloneByItsStaleReader) {
  void* master = samplesImage(1, true);
  const int id = CSoundFactory::loadSound(master, 0, 1);
  COvraSoundReader stale(id), owner(id);
  CSoundParams p;
  stale.preMaintenance(p);
  ASSERT_NE(stale.instance, nullptr);
  _SampleInstance* voice = stale.instance;
  ovSoundDestroySampleInstance(voice);  // freed behind the reader's back, as a lost channel's one-shot is
  owner.preMaintenance(p);
  // Both readers now hold the same pointer, so the pointer alone cannot tell the stale reader that
  // the voice is no longer its own.
  ASSERT_EQ(owner.instance, voice) << "the voice went to the next reader";
  const int rate = voice->currentSampleRate;
  // A doubled pitch would show in the voice's rate if the stale reader still applied its
  // parameters.
  p.pitchMultiplier = 2.0f;
  stale.preMaintenance(p);
  EXPECT_TRUE(stale.finished());
  EXPECT_EQ(voice->currentSampleRate, rate);
  stale.stop();
  stale.reset();
  // Masking both bits checks at once that the voice is in use and has not been marked finished.
  EXPECT_EQ(voice->status & (INSTANCE_USED | INSTANCE_FINISHED), INSTANCE_USED);
  frame();
  EXPECT_TRUE(voice->status & INSTANCE_USED);
  owner.reset();
}

// Stopped before any maintenance saw it playing, or deleted: the looped voice goes off.
TEST_F(ReaderTest, StoppedOrDeletedReadersLeaveNoVoicePlaying) {
  void* master = samplesImage(1, true);
  const int id = CSoundFactory::loadSound(master, 0, 1);
  for (bool deleteIt : {false, true}) {
    SCOPED_TRACE(deleteIt ? "deleted" : "stopped");
    auto* r = new COvraSoundReader(id);
    r->loop = 1;
    CSoundParams p;
    p.volume = 1.0f;
    r->preMaintenance(p);
    ASSERT_NE(r->instance, nullptr);
    // The channel number is kept because the reader may be gone when the voice is checked.
    const int voice = r->instance->channel;
    if (deleteIt) {
      frame();  // playing now
      delete r;
      // Makes the delete at the end of the loop body do nothing in this case.
      r = nullptr;
    } else {
      r->stop();
    }
    for (int f = 0; f < 4; ++f) frame();
    spuCatchUp();
    EXPECT_EQ(usedVoices(), 0);
    // A free entry in the voice table is not enough: the processor's own voice must be off too, or
    // the loop would still be heard.
    EXPECT_FALSE(spuVoiceSnapshot(spuProcessor(), 0, voice).on);
    delete r;
  }
}

TEST_F(ReaderTest, AStereoPairEndsWhenBothSidesHaveAndAMissingSideIsSkipped) {
  // The left side is 4 long and the right 200, so the left must finish well before the right.
  void* master = image(container({sampleSubFile(4, false, 22050, -1.0f), sampleSubFile(200, false, 22050, 1.0f)}));
  const int left = CSoundFactory::loadSound(master, 0, 1), right = CSoundFactory::loadSound(master, 1, 1);
  CStereoSoundReader pair(left, right);
  EXPECT_EQ(pair.flags, 7u);
  CSoundParams p;
  bool sawOneSideDone = false;
  for (int f = 0; f < 40 && !pair.finished(); ++f) {
    pair.preMaintenance(p);
    frame();
    pair.postMaintenance();
    // Once set the flag stays set; it proves that the pair went on while only its left side had
    // ended.
    sawOneSideDone = sawOneSideDone || (pair.left->finished() && !pair.right->finished());
  }
  EXPECT_TRUE(sawOneSideDone);
  EXPECT_TRUE(pair.finished());

  // Without the stadium file both ids are -1: nothing to play and nothing read from a null side.
  for (auto [l, r] : {std::pair{-1, right}, std::pair{left, -1}, std::pair{-1, -1}}) {
    CStereoSoundReader half(l, r);
    // The flags drop to 0 only when both sides are missing; one valid side is enough for 7.
    EXPECT_EQ(half.flags, l < 0 && r < 0 ? 0u : 7u);
    half.preMaintenance(p);
    frame();
    half.postMaintenance();
    half.stop();
    half.reset();
    CSoundReader* copy = half.clone();
    EXPECT_EQ(copy->flags, half.flags);
    delete copy;
  }
  frame();
  EXPECT_EQ(usedVoices(), 0);
}

}  // namespace
