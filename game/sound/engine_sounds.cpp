/*
 * Builds a bike's engine sound as nested composites and chooses among them from the bike's state.
 * Each class's constructor calls init, which hands its sample ids to build; build creates the
 * readers and gives them to the five member composites. getCurrentSound then moves the pointer
 * current between those members. A composite deletes its sub-readers, so a sound wanted in two
 * places is cloned.
 */
#include "game/sound/engine_sounds.h"

#include "game/bike/phys_bike.h"
#include "game/model/race_hooks.h"
#include "game/records/racer_bike.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"

namespace {

// The limit itself still counts as slow: a magnitude of 2.0 gives 200 and selects toMax.
constexpr float kShortAccelSpeed = 200.0f;  // 100 x linearVelocityMag

// n is a bit number, not a mask, and must be 0 to 31.
bool bit(uint32_t flags, int n) { return (flags & (1u << n)) != 0; }

bool raceStarted() { return raceHooks.gameStarted == nullptr || *raceHooks.gameStarted != 0; }

// Asking for random here would shuffle an empty list, which draws nothing. The callers in build
// therefore pass false and switch shuffling on after adding their readers.
CComplexSoundReader* composite(bool looping, bool random) {
  auto* c = new CComplexSoundReader();
  c->loop = looping ? 1 : 0;
  if (random) c->setRandomize(true);
  return c;
}

void fill(CComplexSoundReader& c, bool looping, bool random) {
  c.loop = looping ? 1 : 0;
  if (random) c.setRandomize(true);
}

}  // namespace

// May return null, which addSound ignores. The pointers in cleanup must not be deleted, as the
// composites do that.
CSoundReader* CBikeSoundObject::getReader(int soundId) {
  CSoundReader* r = CSoundFactory::getReader(soundId);
  if (r != nullptr) cleanup.push_back(r);
  return r;
}

// Call once per object: the member composites are appended to, so a second call would add a second
// set of readers.
void CBikeSoundObject::build(const ClassIds& ids) {
  // Sustain set: looping, shuffled.
  CComplexSoundReader* sustain = composite(true, false);
  for (int id : ids.sust) sustain->addSound(getReader(id));
  // A looping shuffled composite goes on drawing clips without finishing, so toMax and toMaxShort
  // stay on it once they reach it.
  sustain->setRandomize(true);

  // toMax = [accelerate, sustain]; toMaxShort = [short accelerate, sustain].
  CComplexSoundReader* accel = composite(false, false);
  for (int id : ids.accel) accel->addSound(getReader(id));
  // As a shuffled one-shot it plays a single acceleration clip per reset and then finishes, which
  // lets the parent move on to sustain.
  accel->setRandomize(true);
  CComplexSoundReader* accelShort = composite(false, false);
  for (int id : ids.accelShort) accelShort->addSound(getReader(id));
  accelShort->setRandomize(true);
  // toMaxShort needs its own sustain set, as both parents delete what they hold. Cloning after
  // setRandomize makes the copy shuffled too.
  CSoundReader* sustainCopy = sustain->clone();
  toMax.addSound(accel);
  toMax.addSound(sustain);
  toMaxShort.addSound(accelShort);
  toMaxShort.addSound(sustainCopy);

  // Idle tails: a decelerate pair falling into a looping idle sample.
  CComplexSoundReader* tails[2];
  CSoundReader* idles[2];
  for (int k = 0; k < 2; ++k) {
    CComplexSoundReader* decel = composite(false, false);
    // The pair numbers count from 1: {1, 4} takes decel[0] and decel[3].
    decel->addSound(getReader(ids.decel[ids.pairs[k][0] - 1]));
    decel->addSound(getReader(ids.decel[ids.pairs[k][1] - 1]));
    decel->setRandomize(true);
    idles[k] = getReader(ids.idle[k]);
    if (idles[k] != nullptr) idles[k]->loop = 1;
    tails[k] = composite(false, false);
    tails[k]->addSound(decel);
    tails[k]->addSound(idles[k]);
  }
  // Copied while the tails are complete, so toIdle and inAir each own their readers and keep
  // separate positions.
  CSoundReader* tailCopies[2] = {tails[0]->clone(), tails[1]->clone()};
  toIdle.addSound(tails[0]);
  toIdle.addSound(tails[1]);
  // Shuffled and not looping, so each reset picks one of the two tails.
  fill(toIdle, false, true);
  inAir.addSound(tailCopies[0]);
  inAir.addSound(tailCopies[1]);
  fill(inAir, false, true);

  // revs = [a rev clip, an idle clip].
  CComplexSoundReader* rev = composite(false, false);
  for (int id : ids.rev) rev->addSound(getReader(id));
  rev->setRandomize(true);
  CComplexSoundReader* idlePair = composite(false, false);
  // The originals belong to the tails, so revs gets clones; a missing idle must be skipped before
  // clone is called on it.
  for (CSoundReader* idle : idles)
    if (idle != nullptr) idlePair->addSound(idle->clone());
  idlePair->setRandomize(true);
  revs.addSound(rev);
  revs.addSound(idlePair);

  // Points at a member and owns nothing; it gives getCurrentSound a set to return from the first
  // update.
  current = &toIdle;
}

// Meant to run once per update, because a new press is found by comparing the throttle with the
// previous call. An object that is not a PhysBike gives null and leaves that memory unchanged.
CSoundReader* CBikeSoundObject::getCurrentSound(CModelObject* obj) {
  auto* bike = dynamic_cast<PhysBike*>(obj);
  if (bike == nullptr) return nullptr;
  const uint32_t flags = bike->viewFlags;
  const bool accel = bit(flags, BIKE_ACCEL);
  const bool newPress = accel && !accelOnLastFrame;
  accelOnLastFrame = accel ? 1 : 0;

  CSoundReader* choice = current;
  if (!raceStarted()) {
    if (accel) choice = &revs;
  } else if (bit(flags, BIKE_INAIR)) {
    if (newPress) {
      // Needed when revs is already current: the change test below would see no difference, and
      // the rev clip would not start again.
      revs.reset();
      choice = &revs;
    } else if (current != &toIdle && current != &revs) {
      // For example, a jump under steady throttle moves from toMax to inAir and stays there until
      // a new press or the landing.
      choice = &inAir;
    }
  } else {
    if (accel && current != &toMax && current != &toMaxShort)
      choice = 100.0f * bike->linearVelocityMag <= kShortAccelSpeed ? &toMax : &toMaxShort;
    if ((bit(flags, BIKE_DECEL) || bit(flags, BIKE_CRASH)) && current != &toIdle) choice = &toIdle;
  }
  // While the choice stays the same nothing is reset, so the set plays on from where it is.
  if (choice != current) {
    if (current != nullptr) current->reset();
    current = choice;
  }
  return current;
}

// init is called from here and not from the base constructor, where the derived version could not
// yet be reached.
C125ccEngineSoundObject::C125ccEngineSoundObject(int modelObjectId) : CBikeSoundObject(modelObjectId) { init(); }

void C125ccEngineSoundObject::init() {
  using I = CQMSoundIDs;
  // The groups must follow the order of ClassIds: idle, rev, accel, accelShort, decel, sust,
  // pairs. The pairs join decelerate clips 1 and 4 to the first idle, 2 and 3 to the second.
  build({{I::idle125_1Id, I::idle125_2Id},
         {I::rev125_1Id, I::rev125_2Id},
         {I::accel125_1Id, I::accel125_2Id},
         {I::accel125_1sId, I::accel125_2sId},
         {I::decel125_1Id, I::decel125_2Id, I::decel125_3Id, I::decel125_4Id},
         {I::sust125_1Id, I::sust125_2Id, I::sust125_3Id, I::sust125_4Id, I::sust125_5Id, I::sust125_6Id,
          I::sust125_7Id},
         {{1, 4}, {2, 3}}});
}

C250ccEngineSoundObject::C250ccEngineSoundObject(int modelObjectId) : CBikeSoundObject(modelObjectId) { init(); }

void C250ccEngineSoundObject::init() {
  using I = CQMSoundIDs;
  // The pairing differs from the 125cc set: clips 1 and 3 lead to the first idle, 2 and 4 to the
  // second.
  build({{I::idle250_1Id, I::idle250_2Id},
         {I::rev250_1Id, I::rev250_2Id},
         {I::accel250_1Id, I::accel250_2Id},
         {I::accel250_1sId, I::accel250_2sId},
         {I::decel250_1Id, I::decel250_2Id, I::decel250_3Id, I::decel250_4Id},
         {I::sust250_1Id, I::sust250_2Id, I::sust250_3Id, I::sust250_4Id, I::sust250_5Id, I::sust250_6Id,
          I::sust250_7Id},
         {{1, 3}, {2, 4}}});
}

C400ccEngineSoundObject::C400ccEngineSoundObject(int modelObjectId) : CBikeSoundObject(modelObjectId) { init(); }

void C400ccEngineSoundObject::init() {
  using I = CQMSoundIDs;
  // Pairs the decelerate clips as the 125cc set does.
  build({{I::idle400_1Id, I::idle400_2Id},
         {I::rev400_1Id, I::rev400_2Id},
         {I::accel400_1Id, I::accel400_2Id},
         {I::accel400_1sId, I::accel400_2sId},
         {I::decel400_1Id, I::decel400_2Id, I::decel400_3Id, I::decel400_4Id},
         {I::sust400_1Id, I::sust400_2Id, I::sust400_3Id, I::sust400_4Id, I::sust400_5Id, I::sust400_6Id,
          I::sust400_7Id},
         {{1, 4}, {2, 3}}});
}
