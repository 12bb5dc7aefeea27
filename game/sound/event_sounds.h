// The sound objects that are not engine sounds: ambience on track objects,
// one-shots fired by a bike's or rider's events, sounds fired at random
// (crowd, announcer) and impact sounds chosen by what the bike hit. Each owns
// its reader (or readers) and deletes it with itself.
//
// A triggered sound restarts its reader when its trigger fires (even while
// playing) and is heard until the reader finishes. A bike state sound fires on
// the rising edge of its bike flag bit (viewFlags bit f), unless the veto bit
// is on at that edge, which uses the edge up. Braking also needs the bike
// moving (100 x linearVelocityMag above 1); a landing takes its loudness from
// landingImpactScale; the rider-ground sound fires on the rising edge of the
// rider model's crashOnGround. A random sound draws rand() / 2^31 against its
// odds only while its last firing is not playing, with random pan, front-back
// and volume offsets of up to half its variations. An impact replaces any
// impact sound playing: the hit object's type record names a track slot
// (hitSoundId - 1; 0 silent), no record the generic collide sound, and the
// impact speed sets its loudness through envelope (3, 1).
#pragma once

#include <cstdint>

#include "game/sound/sound_object.h"

class CAmbientSound : public CSoundObject {
 public:
  // Takes the reader.
  CAmbientSound(int modelObjectId, int group, CSoundReader* reader);
  ~CAmbientSound() override;
  CSoundReader* getCurrentSound(CModelObject*) override { return snd; }
  const char* className() const override { return "CAmbientSound"; }

  CSoundReader* snd;
};

class CTriggeredSound : public CSoundObject {
 public:
  CTriggeredSound(int modelObjectId, int group, int unused) : CSoundObject(modelObjectId, group, unused) {}
  ~CTriggeredSound() override;
  CSoundReader* getCurrentSound(CModelObject* obj) override;
  virtual bool checkTrigger(CModelObject* obj) = 0;
  const char* className() const override { return "CTriggeredSound"; }

  CSoundReader* snd = nullptr;  // owned
  uint8_t triggered = 0;
};

class CBikeStateSound : public CTriggeredSound {
 public:
  CBikeStateSound(int modelObjectId, int group, int unused) : CTriggeredSound(modelObjectId, group, unused) {}
  bool checkTrigger(CModelObject* obj) override;
  const char* className() const override { return "CBikeStateSound"; }

  int32_t f = 0;      // the bike flag bit that fires it
  int32_t notf = -1;  // the bit that vetoes it, -1 none
  uint8_t lastState = 0;
};

class CBrakingSound : public CBikeStateSound {
 public:
  using CBikeStateSound::CBikeStateSound;
  bool checkTrigger(CModelObject* obj) override;
  const char* className() const override { return "CBrakingSound"; }
};

class CLandingSound : public CBikeStateSound {
 public:
  using CBikeStateSound::CBikeStateSound;
  bool checkTrigger(CModelObject* obj) override;
  float getVolume() override { return volume * volumeScale; }
  const char* className() const override { return "CLandingSound"; }

  float volumeScale = 0.0f;
};

class CRandomSound : public CTriggeredSound {
 public:
  using CTriggeredSound::CTriggeredSound;
  bool checkTrigger(CModelObject* obj) override;
  void getParams(CSoundView* view, CModelObject* obj, CModelObject* listener, CSoundParams& params) override;
  // Its volume with the firing's random offset, held to [0, 1]; a volume of 0 (the player
  // turned the effects off) stays silent whatever the offset.
  float getVolume() override;
  const char* className() const override { return "CRandomSound"; }

  float odds = 0.0f, volumeVariation = 0.0f, panVariation = 0.0f;
  float rvol = 0.0f, rpan = 0.0f, rfb = 0.0f;
  uint8_t triggeredOnce = 0;
  uint32_t firings = 0;  // times it fired
};

class CCollisionSound : public CSoundObject {
 public:
  CCollisionSound(int modelObjectId, int group) : CSoundObject(modelObjectId, group, 0) {}
  ~CCollisionSound() override;
  CSoundReader* getCurrentSound(CModelObject* obj) override;
  float getVolume() override { return volume * velocityVolumeScale; }
  const char* className() const override { return "CCollisionSound"; }

  CSoundReader* current = nullptr;  // the impact sound playing; owned
  float velocityVolumeScale = 0.0f;
};

class CRiderCollisionSound : public CTriggeredSound {
 public:
  CRiderCollisionSound(int modelObjectId, int group, int soundId);
  bool checkTrigger(CModelObject* obj) override;
  const char* className() const override { return "CRiderCollisionSound"; }

  uint8_t lastState = 0;
};
