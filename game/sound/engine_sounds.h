// The engine sound of a racer's bike, one class per engine class (125cc,
// 250cc, 400cc), in sound group 1.
//
// Five composites of the class's samples: toIdle (a decelerate clip falling
// into a looping idle), toMax (an acceleration clip, then looping sustain
// clips), toMaxShort (a short acceleration clip, then sustain), inAir (as
// toIdle) and revs (a rev clip, then an idle clip). Each update picks one
// from the bike's flags: before the start the throttle revs (releasing it
// keeps what plays); in the air a new throttle press revs, idle and revs
// carry on, anything else goes to inAir; on the ground the throttle
// accelerates (toMaxShort above 2 m/s) unless already accelerating, and
// deceleration or a crash falls back to idle. A change resets the old set so
// it starts from its beginning when chosen again. Whether the race has
// started is read through raceHooks.gameStarted (null: started).
#pragma once

#include <cstdint>
#include <vector>

#include "game/sound/complex_sound_reader.h"
#include "game/sound/sound_object.h"

class CBikeSoundObject : public CSoundObject {
 public:
  explicit CBikeSoundObject(int modelObjectId) : CSoundObject(modelObjectId, 1, 0) {}
  ~CBikeSoundObject() override = default;
  CSoundReader* getCurrentSound(CModelObject* obj) override;
  virtual void init() = 0;
  const char* className() const override { return "CBikeSoundObject"; }

  // A reader of the factory, noted in `cleanup`.
  CSoundReader* getReader(int soundId);

  std::vector<CSoundReader*> cleanup;  // a record only: the composites own the readers
  uint8_t accelOnLastFrame = 0;
  CComplexSoundReader toIdle, toMax, toMaxShort, inAir, revs;
  CSoundReader* current = nullptr;

 protected:
  // The five composites from the class's sample ids; decelPairs {a, b} and {c, d} (1-based).
  struct ClassIds {
    int idle[2], rev[2], accel[2], accelShort[2], decel[4], sust[7];
    int pairs[2][2];
  };
  void build(const ClassIds& ids);
};

class C125ccEngineSoundObject : public CBikeSoundObject {
 public:
  explicit C125ccEngineSoundObject(int modelObjectId);
  void init() override;
  const char* className() const override { return "C125ccEngineSoundObject"; }
};

class C250ccEngineSoundObject : public CBikeSoundObject {
 public:
  explicit C250ccEngineSoundObject(int modelObjectId);
  void init() override;
  const char* className() const override { return "C250ccEngineSoundObject"; }
};

class C400ccEngineSoundObject : public CBikeSoundObject {
 public:
  explicit C400ccEngineSoundObject(int modelObjectId);
  void init() override;
  const char* className() const override { return "C400ccEngineSoundObject"; }
};
