// CSoundObject: one sound attached to a model object (a bike, a rider, a
// track object) or to none (model object id -2: crowd, announcer).
//
// Once per sound-view update it asks its subclass which reader is to be heard
// (getCurrentSound), takes the shared parameter record of its model object
// from parmCache (computed once per update time value for all sound objects on
// that object: distance volume, pan, front-back pan, Doppler pitch), applies
// its own volume and asks the view for a mixer channel with priority
// priorityMult x (1 - volume). A sound at or below 0.001 of full volume, or
// refused a channel, is stopped; when that object wants the same reader again
// it resets it first, so ambience and engines that went out of earshot (or
// lost a channel) start again instead of staying mute. Without a listener
// object positional sounds are silent. parmCache lives for the run and is
// emptied by clearParmCache at the race's end.
#pragma once

#include <cstdint>
#include <map>

#include "game/model/view.h"
#include "game/sound/sound_params.h"

class CModelObject;
class CSoundReader;
class CSoundView;

class CSoundObject : public CViewObject<CSoundView> {
 public:
  // The third argument is not used; a model object id of -2 means none.
  CSoundObject(int modelObjectId, int group, int unused);
  ~CSoundObject() override = default;
  CSoundObject(const CSoundObject&) = delete;
  CSoundObject& operator=(const CSoundObject&) = delete;

  void render(CSoundView* view) override;
  void update(CSoundView* view, float time) override;
  void modelObjectRemoved(CSoundView* view) override;
  virtual float getVolume() { return volume; }
  virtual void _update(CSoundView* view, CModelObject* obj, CModelObject* listener, float time);
  virtual void getParams(CSoundView* view, CModelObject* obj, CModelObject* listener, CSoundParams& params);
  virtual void _render(CSoundView*, CModelObject*, CModelObject*) {}
  virtual CSoundReader* getCurrentSound(CModelObject* obj) = 0;
  // The class name the view's log writes.
  virtual const char* className() const { return "CSoundObject"; }

  float volume = 1.0f;
  int32_t group;
  int32_t priorityMult = 1000;
  uint8_t filterEnabled = 1;
  uint8_t envelopesEnabled = 1;

  // The record of a model object (null: object-less sounds), made with its defaults when new.
  static CSoundParams& cacheRecord(CModelObject* obj);
  static void clearParmCache();
  static std::map<CModelObject*, CSoundParams> parmCache;
  static uint32_t parmCacheClears;

 protected:
  // The reader this object stopped last; reset before it is offered a channel again.
  CSoundReader* silenced = nullptr;
};

// The Doppler factor (times 1.05, within [0.1, 2.0]) for a source and a
// listener at those positions moving at those velocities (game units).
float soundDopplerPitch(const float source[3], const float sourceVelocity[3], const float listener[3],
                        const float listenerVelocity[3]);
